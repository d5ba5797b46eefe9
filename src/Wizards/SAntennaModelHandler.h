#pragma once

#include "Visualizer/Elements/SAbstractComponent.h"

#include <QList>
#include <QPair>
#include <QObject>
#include <QString>
#include <QStringList>

// One antenna model: a named set of antenna parameters.
class SModVariableEntry;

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

public:
    // Whether a read of the file failed or refused a block: such a file is
    // never deleted or overwritten by a save.
    bool readDamaged() const { return m_readDamaged; }

    // ---- writing (scenario writer) ----
public:
    // One catalogue parameter of the "Antenna" template: its default (when
    // it has one) and the parameters each option brings in.
    struct Default
    {
        QString key;
        bool hasDefault = false;
        QString text;
        QList<QPair<QString, QList<Default>>> options;
    };
    // One line to write: a model entry (origin) or a default (no origin).
    struct Line
    {
        QString keyword;
        QString value;
        int index = 0;
        const SModVariableEntry *origin = nullptr;
    };
    // A referenced file to copy beside the written file.
    struct Copy
    {
        QString source;
        QString destination;
    };
    // What a save of the handler makes, before anything is committed.
    struct Prepared
    {
        QString target;
        QString text;
        QList<Copy> copies;
        // Entries whose value becomes the bare name once the copies are in.
        QList<QPair<SModVariableEntry *, QString>> renames;
        QStringList errors;
        QStringList warnings;
    };
    // The "Antenna" template's parameters, read once per save.
    static QList<Default> catalogueDefaults();
    // Appends to lines the defaults the model lacks: "[Required]" and empty
    // defaults are never added; an option's parameters follow its value.
    static void fillDefaults(const QList<Default> &parameters, QList<Line> &lines);
    // Builds base + ".antenna-models" and its copies: unnamed models are
    // left out (warning), bad "-FILE" values are errors (left as they are).
    // scenarioFolder resolves values of models read from no file.
    Prepared prepareFile(const QString &basePath, const QString &scenarioFolder, const QList<Default> &defaults);
    // Writes what prepareFile makes, atomically (copies first); false when
    // something failed or was left out. Outside a save.
    bool writeFile(const QString &basePath);

private:
    bool m_readDamaged = false;
};