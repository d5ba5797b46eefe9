#pragma once

#include "Visualizer/SAbstractComponent.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// One antenna model: a named set of antenna parameters.
class SAntennaModel : public SAbstractComponent
{
    Q_OBJECT
public:
    SAntennaModel();

    // The value of its "ANTENNA-MODEL-NAME" entry; empty without one.
    QString modelName() const;
    // The folder (ending in "/") of the file the model was read from.
    QString sourceFolder() const { return m_sourceFolder; }
    void setSourceFolder(const QString &folder) { m_sourceFolder = folder; }

private:
    QString m_sourceFolder;
};

// The antenna models of one ".antenna-models" file; owns its models.
class SAntennaModelHandler : public QObject
{
    Q_OBJECT
public:
    explicit SAntennaModelHandler(const QString &filePath);
    ~SAntennaModelHandler() override;

    // Adds the models of the handler's file to those already held.
    void readFile();
    // Appends the model unless one of the same name is held; a model not
    // appended is not taken over (false).
    bool addModel(SAntennaModel *model);
    const QList<SAntennaModel *> &models() const { return m_models; }
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &path) { m_filePath = path; }

private:
    void readModelBlock(const QStringList &lines);

    QList<SAntennaModel *> m_models;
    QString m_filePath;

    // ---- writing (scenario writer) ----
public:
    // Writes every model to basePath + ".antenna-models", replacing the file
    // only once complete; files the models name are copied beside it (never
    // over a file) and named bare. Writes nothing without models; false
    // (nothing written) when a model has no name or the file cannot be
    // written.
    bool writeFile(const QString &basePath);
};
