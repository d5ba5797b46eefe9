#pragma once

#include "Visualizer/Elements/SAbstractComponent.h"

#include <QHash>
#include <QSet>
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
    // The per-user folder that holds the user's file and the changed copies
    // of installation files.
    static QString userFolder();

protected:
    // A model belongs to the library files, not to a scenario: reading or
    // editing one leaves the open scenario unmodified.
    S3DVisualizerScenario *scenarioToMarkModified() const override { return nullptr; }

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
    // opened is skipped (and is never written).
    void readModelFile(const QString &path);
    // Builds one model from a block of trimmed, non-empty lines; the line
    // numbers, when given, name the lines in error messages. False when the
    // block gave no model (empty, or its name is taken).
    bool readModelBlock(const QStringList &lines, const QString &filePath,
                        const QList<int> &lineNumbers = QList<int>());
    SRouterModel *findModel(const QString &name) const;
    static SComponentKind modelTypeOf(const SRouterModel *model);
    void applyModel(const SRouterModel *model, SAbstractComponent *element) const;
    // The name of the model of the element's kind whose parameters the
    // element still carries with the model's values (what applyModel
    // copied, the host name aside), the one with the most such parameters
    // when several do; empty when none does.
    QString modelBuiltFrom(const SAbstractComponent *element) const;
    // Rewrites, atomically, each file whose models changed since it was
    // read or written; blocks that were not loaded come back verbatim in
    // place. An installation file goes to its relative path under the
    // per-user folder, read in its place from then on. False when a file
    // could not be written (it keeps its old content); errors, when given,
    // receive one line per failure.
    bool writeModel(QStringList *errors = nullptr);
    void removeFiles();

    QList<SRouterModel *> &models() { return m_models; }
    const QStringList &files() const { return m_files; }
    // False once a file could not be read: a model missing from the
    // library may then still exist.
    bool allFilesRead() const;

    // Where a changed installation file is written (and read from then
    // on); the path itself for any other file.
    static QString writablePathOf(const QString &path);

private:
    // One piece of a library file in file order: a block that became a
    // model (written from memory) or one that did not (kept as read).
    struct Segment
    {
        bool model = false;
        QString text;
    };
    struct FileRecord
    {
        bool readable = true;
        QList<Segment> segments;
        // A digest of the models as last read or written (index -1 counted
        // as 0), so that an unchanged file is told apart cheaply.
        size_t signature = 0;
    };
    static size_t signatureOf(const QList<SRouterModel *> &models);
    QHash<QString, QList<SRouterModel *>> modelsByFile() const;
    void addFile(const QString &path);

    QList<SRouterModel *> m_models;
    QStringList m_files;
    QHash<QString, FileRecord> m_records;
    // Case-folded names of the models; rebuilt when the model list was
    // changed from outside (its size no longer matches).
    QSet<QString> m_nameIndex;
};
