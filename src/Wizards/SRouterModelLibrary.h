#pragma once

#include "Visualizer/SAbstractComponent.h"

#include <QList>
#include <QStringList>

// One device model: a named set of parameters copied onto new elements.
class SRouterModel : public SAbstractComponent
{
    Q_OBJECT
public:
    SRouterModel();

    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &path) { m_filePath = path; }
    // The ROUTER-MODEL value at index 0; empty for a model without name.
    QString modelName() const;

    // The user's own model file.
    static QString userModelFile();

private:
    QString m_filePath;
};

// The device models of a scenario, read from the installation's and the
// user's ".device-models" files.
class SRouterModelLibrary
{
public:
    explicit SRouterModelLibrary(const QString &defaultFile = QString());
    ~SRouterModelLibrary();
    SRouterModelLibrary(const SRouterModelLibrary &) = delete;
    SRouterModelLibrary &operator=(const SRouterModelLibrary &) = delete;

    void load();
    void findModelFiles(const QString &folder);
    // Reads one file's blocks into the library; a file that cannot be
    // opened is skipped.
    void readModelFile(const QString &path);
    // Builds one model from a block of trimmed, non-empty lines; the line
    // numbers, when given, name the lines in error messages.
    void readModelBlock(const QStringList &lines, const QString &filePath,
                        const QList<int> &lineNumbers = QList<int>());
    SRouterModel *findModel(const QString &name) const;
    static int modelTypeOf(const SRouterModel *model);
    void applyModel(const SRouterModel *model, SAbstractComponent *element) const;
    void writeModel();
    void removeFiles();

    QList<SRouterModel *> &models() { return m_models; }
    const QStringList &files() const { return m_files; }

private:
    QList<SRouterModel *> m_models;
    QStringList m_files;
};
