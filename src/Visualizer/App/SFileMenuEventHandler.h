#pragma once

#include "Visualizer/SimLink/SEventHandlers.h"

#include <QString>
#include <QStringList>

class QMenu;

// The file operations that give a scenario a view tab of its own: a new
// untitled scenario, opening a ".config" or ".ani" file, and the list of
// recently opened files. A single object without parent, never destroyed.
class SFileMenuEventHandler : public SGuiBaseEventHandler
{
    Q_OBJECT
public:
    static SFileMenuEventHandler *instance();

    // A fresh untitled scenario in a new tab, made current.
    void newScenarioFile();
    // Opens the configuration file in a new tab. Afterwards the loaded
    // scenario is current, or, when the load failed, threw or was cancelled,
    // a fresh untitled one.
    void loadScenarioFile(const QString &path);
    // The same load, started from the event loop once the caller has
    // returned. A menu, button or dialog slot opens files this way: the load
    // keeps its progress box painted by running pending events, which must
    // not happen while the triggering action (a recent-files entry is rebuilt
    // on every show) is still on the stack.
    void queueLoadScenarioFile(const QString &path);
    // Opens a recorded animation in a new tab; a file the reader cannot open
    // leaves no tab behind.
    void loadAnimationFile(const QString &path);
    // The choice of a recent-files menu entry: opens it by its suffix, or
    // drops it from the list when it is gone.
    void openRecentFile(const QString &path);
    void fillRecentFileMenu(QMenu *menu);
    void addRecentFile(const QString &path);
    void removeRecentFile(const QString &path);
    // Tells the trace side where the scenario's trace file goes.
    void sendTraceFileName(const QString &configPath);

    // ---- the recent-files list, free of widgets and files ------------------
    static constexpr int kMaxRecentFiles = 5;
    // Absolute against the current folder, with "/" as separator.
    static QString normalisedRecentPath(const QString &path);
    // The list after adding an already normalised path: the path on top,
    // no other line equal to it, at most kMaxRecentFiles lines.
    static QStringList recentListWithAdded(const QStringList &lines, const QString &normalised);
    // The list without the lines equal to the normalised path.
    static QStringList recentListWithRemoved(const QStringList &lines, const QString &normalised);
    // The path of the list file in the per-user folder.
    static QString recentFilesPath();
    // The lines of the list file, empty when it cannot be read.
    static QStringList readRecentFiles();
    // The trace file path that goes with a configuration file path.
    static QString traceFilePathFor(const QString &configPath);

private:
    SFileMenuEventHandler() = default;
    // Writes the list file in one step; false when it could not be written.
    static bool writeRecentFiles(const QStringList &lines);
    // After a load: the terrain textures the scenario's display settings
    // remember, applied through an unseen "Display Settings" dialog.
    static void reapplyRememberedTextures(class S3DVisualizerScenario *scenario);
};
