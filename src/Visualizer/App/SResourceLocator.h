#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

// Turns a file name found in a scenario, tool set, catalogue or library file
// into an existing path: the scenario's folder first, then installation
// folders chosen by the name's suffix. Answers are remembered; every file
// system probe goes through one existence test, so the number of probes per
// request is bounded (at most fourteen).
class SResourceLocator
{
public:
    using ExistsFunction = std::function<bool(const QString &path)>;

    SResourceLocator();

    // home: the installation folder (may be empty); scenarioFolder: the
    // absolute folder of the current scenario's file, empty when none.
    QString locate(const QString &name, const QString &home, const QString &scenarioFolder);
    // An existing icon file or ":/default.png"; no cache.
    QString iconFilePath(const QString &path, const QString &home, const QString &scenarioFolder) const;
    QString findIconFile(const QString &path, const QString &home) const;

    // Names that were not found are looked for again: a scenario that is
    // opened or saved may bring them.
    void forgetMisses();
    void clear();

    // The existence test; QFileInfo::exists unless set (tests count probes).
    void setExistsFunction(ExistsFunction exists);

    // The folder tried first for a name, from its suffix.
    static QString firstFolderFor(const QString &name);
    static const QStringList &fallbackFolders();
    static const QStringList &iconFolders();
    static const char *const kDefaultIcon;

private:
    bool exists(const QString &path) const { return m_exists(path); }

    ExistsFunction m_exists;
    struct Answer
    {
        QString path;
        bool miss = false;
    };
    // Answers that do not depend on the scenario, misses included (answered
    // by the name as written), so a repeated request costs one look-up.
    QHash<QString, Answer> m_answers;
    // Answers found in a scenario's folder, per folder.
    QHash<QString, QHash<QString, QString>> m_folderAnswers;
};
