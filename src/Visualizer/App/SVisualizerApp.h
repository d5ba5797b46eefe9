#pragma once

#include "Framework/BUFApplication.h"
#include "Visualizer/Scenario/SClipboard.h"

#include <QHash>
#include <QPointer>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QPoint>
#include <QStringList>

#include <functional>
#include <memory>

class QMenu;
class QPaintDevice;
class QPrinter;
class S3DGui;
class S3DVisualizerScenario;
class SSplitViewWidget;
class SAbstractComponent;
class SDeviceModelWizardCls;
class SFunctionProfile;
class SGuiStates;
class SVisualizerHost;

// The scenario designer and animator mode, and the hub through which the
// rest of the program reaches the open scenarios and the mode's panes.
class SVisualizerApp : public BUFApplication
{
    Q_OBJECT
public:
    // The single mode object, created on first use; it then watches every
    // event of the application.
    static SVisualizerApp *instance();
    // The mode object if it exists, without creating it.
    static SVisualizerApp *existingInstance();
    ~SVisualizerApp() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    QString fetchXMLFile() const override;
    bool isClosed() const override { return m_closed; }

    QString appResourceDirectory() const override;
    bool init() override;
    bool close() override;
    bool confirmClose() override;
    bool activate() override;
    bool deactivate() override;
    QWidget *fetchWidget(const QString &name, QWidget *parent) override;
    void updateDynamicMenu(const QString &menuName, QMenu *menu) override;
    void processDynamicMenuChoice(const QString &menuName, int id, const QString &text) override;
    // Opens a file as its recent-files entry does, at once; the menu's own
    // choice queues this. For callers already running from the event loop
    // (the command line, the file browser's queued open, a batch series).
    void openRecentScenario(const QString &path);
    QString errMsg() const override;

    // The mode's actions, panes and logs; never null.
    S3DGui *gui() const { return m_gui; }

    // Loads the batch scenario named on the command line and saves it again
    // under the mirror folder; returns the process's exit status (see
    // SVisualizerAppBatch.cpp).
    int runBatchScenario();
    // The same for a given argument list, with relative paths taken against
    // the folder the program started in.
    int runBatchScenario(const QStringList &arguments, const QString &startFolder);
    // The batch copy's path: "/scenarios_After_Save" inserted before the
    // first "/scenarios"; the path itself when it holds none.
    static QString batchMirrorPath(const QString &path);

    // ---- function profiles ---------------------------------------------------
    const QMap<QString, SFunctionProfile> &functionProfiles() const;
    // Writes the profiles as CSV; false (and a warning) when the file cannot
    // be written.
    bool writeFunctionProfiles(const QString &path);
    void resetFunctionProfiles();
    // The measured functions call this when they finish; it records nothing,
    // and is safe from any thread.
    static void recordFunctionProfile(const QString &function, int milliseconds)
    {
        Q_UNUSED(function)
        Q_UNUSED(milliseconds)
    }
    // The CSV text of a profile map.
    static QString functionProfileCsv(const QMap<QString, SFunctionProfile> &profiles);

    // ---- open scenarios, in view-tab order --------------------------------
    S3DVisualizerScenario *currentScenario() const;
    // The current scenario of the running visualizer; null without either.
    static S3DVisualizerScenario *activeScenario();
    // The view container of the current view tab; null without one.
    static SSplitViewWidget *activeSplitView();
    int indexOfScenario(S3DVisualizerScenario *scenario) const;
    void addScenario(S3DVisualizerScenario *scenario);
    // Takes the scenario out of the list and deletes it, unless its
    // simulator still runs or it is already being destroyed.
    void removeScenario(S3DVisualizerScenario *scenario);
    void setCurrentIndex(int index);
    void markCurrentScenarioClosing();
    const QList<S3DVisualizerScenario *> &scenarios() const { return m_scenarios; }
    // The number of scenarios; 0 while the only tab is the default scene.
    int scenarioCount() const;
    bool anyScenarioModified() const;
    int nextUntitledNumber() const;
    bool activateOpenScenario(const QString &path);
    bool activateOpenAnimation(const QString &path);
    S3DVisualizerScenario *previousScenario() const { return m_previousScenario; }
    void setPreviousScenario(S3DVisualizerScenario *scenario) { m_previousScenario = scenario; }

    // ---- clipboard of copied canvas elements, and run-wide flags -----------
    QList<SAbstractComponent *> &clipboardComponents() { return m_clipboard.components; }
    QList<SAbstractComponent *> &clipboardHierarchies() { return m_clipboard.hierarchies; }
    QHash<int, SAbstractComponent *> &clipboardNodesById() { return m_clipboard.nodesById; }
    QHash<int, SAbstractComponent *> &clipboardSubnetsById() { return m_clipboard.subnetsById; }
    void clearClipboard();
    // Kept in the host, where the elements being put back read them.
    bool isCutInProgress() const;
    void setCutInProgress(bool on);
    bool isPasteInProgress() const;
    void setPasteInProgress(bool on);
    bool isBatchExperimentRunning() const { return m_batchExperimentRunning; }
    void setBatchExperimentRunning(bool on) { m_batchExperimentRunning = on; }
    // Whether the animation server listens now.
    bool isServerStarted() const;
    void setServerStarted(bool on) { m_serverStarted = on; }
    void setClosed(bool closed) { m_closed = closed; }
    // The start of the current live run in seconds since 1970; live graphs
    // made in another run are told apart by it.
    qint64 runStamp() const { return m_runStamp; }
    // Strictly increasing, so two runs started within one second differ.
    void stampNewRun();
    void setRunStamp(qint64 stamp) { m_runStamp = stamp; }
    QPrinter *printer() const { return m_printer.get(); }

    bool isStandardToolBarVisible() const { return m_standardToolBarVisible; }
    bool isRunToolBarVisible() const { return m_runToolBarVisible; }
    bool isViewToolBarVisible() const { return m_viewToolBarVisible; }
    bool isVisualizationToolBarVisible() const { return m_visualizationToolBarVisible; }
    bool isEmulationToolBarVisible() const { return m_emulationToolBarVisible; }

    // ---- small services -----------------------------------------------------
    // Sets the progress dialog's value; false when there is none.
    bool setProgressValue(int value);
    static void setBusyCursor();
    static void restoreCursor();
    static void changeToFileDirectory(const QString &filePath);
    void setCloseActionsEnabled(bool enabled);
    void raiseOutputWindow();
    // Start folder of the file dialogs.
    QString lastScenarioPath() const { return m_lastScenarioPath; }
    void setLastScenarioPath(const QString &path) { m_lastScenarioPath = path; }
    QString lastAnimationFolder() const { return m_lastAnimationFolder; }
    // "hh:mm:ss" of a number of milliseconds; hours may take more digits.
    static QString formatDuration(int milliseconds);
    // Whether the installation holds an executable synchronizer tool
    // (KELIO_HOME/bin/rprsynch), read at each call.
    static bool rprsynchAvailable();
    QPoint lastContextMenuPos() const { return m_lastContextMenuPos; }

    // ---- resource files ------------------------------------------------------
    // An existing path for a file name found in a scenario, tool set,
    // catalogue or library file; the name itself when nothing is found.
    static QString locateResourceFile(const QString &name);
    // An existing icon file for the scene, or ":/default.png".
    static QString iconFilePath(const QString &path);
    static QString findIconFile(const QString &path);
    // A scenario was opened or saved: names not found before are looked for
    // again.
    static void forgetUnresolvedResources();

    // ---- start-up failure ----------------------------------------------------
    // The installation lacks what the mode needs: the critical box (in batch
    // mode "ErrorLog.txt" in the working folder and standard error instead),
    // then the process ends with status 1.
    static void quitForMissingResources(bool batch);
    static QString missingResourcesText();
    // Test seams: what ends the process, and what runs the "Help" popup.
    static void setExitHandler(std::function<void(int)> handler);
    static void setPopupRunner(std::function<void(QMenu &menu, const QPoint &pos)> runner);

    // The steps init ran, in order.
    const QStringList &initTrace() const { return m_initTrace; }

    // ---- scenario files (SVisualizerAppFile.cpp) ---------------------------
    void setLastAnimationFolder(const QString &folder) { m_lastAnimationFolder = folder; }
    // The absolute path of the ".config" file a save goes to, one folder per
    // scenario; empty when the user cancels or the folder cannot be made.
    QString chooseSaveFileName(const QString &caption);
    // Prints the current view's image on the shared printer, one page,
    // unscaled; a null image prints nothing. False when nothing was printed.
    bool printCurrentView();
    // A chosen file name made safe for the simulator: letters, digits, "_",
    // blank, "." and "-" stay, everything else becomes "_".
    static QString cleanScenarioFileName(const QString &name);
    // What opens a file, by its suffix in any letter case.
    enum class FileKind { Scenario, Animation, Statistics, Trace, Text };
    static FileKind fileKindOf(const QString &path);
    // Test seam: answers the file dialogs instead of a person. Arguments:
    // whether it is a save dialog, caption, start path, filter.
    using FileDialogRunner =
        std::function<QString(bool save, const QString &caption, const QString &start, const QString &filter)>;
    static void setFileDialogRunner(FileDialogRunner runner);
    // Test seam: where a print goes instead of the shared printer.
    static void setPrintTarget(QPaintDevice *device);

    // ---- menus and toolbars (SVisualizerAppMenus.cpp) ----------------------
    // The actions whose work comes with a later part of the program: they
    // stay disabled, saying so, whatever the run state.
    static const QStringList &unavailableActions();
    static bool isUnavailableAction(const QString &name);
    // The statistics file of a run in a folder: the file named after the run
    // when there is one, else the newest "*.stat" file whose name contains
    // the experiment name (equal times by name); empty when none.
    static QString pickStatFile(const QString &folder, const QString &runName, const QString &experimentName);
    // Test seam: receives the statistics file the analyze action chose
    // instead of the analyzer mode.
    static void setStatFileOpener(std::function<void(const QString &path)> opener);
    // The main window state saved in ":/initialguistate.vrk" is written and
    // read with this stream version only.
    static constexpr int kGuiStateStreamVersion = 20; // QDataStream::Qt_6_0

public slots:
    void slotShowAdvancedHelp(QString text = QString(), QWidget *widget = nullptr);

    void slotNewScenarioFile();
    void slotOpenScenarioFile();
    void slotOpenTraceFile();
    bool slotSaveScenarioFile();
    bool slotSaveFileAs();
    bool slotSaveFileAsPortable();
    void slotSaveAllFiles();
    void slotCloseCurrentFile();
    void slotCloseAllFiles(bool terminating = false);
    void slotPageSetup();
    void slotPrint();
    void slotOpenScenarioInTextEditor();

    // ---- view tools (SVisualizerAppViewTools.cpp): the toolbar's buttons
    // and the views' keys arm them on the current scenario's canvas ---------
public slots:
    void slotSelection();
    void slotPan();
    void slotZoom();
    void slotAreaSelectionZoom();
    void slotRotate();
    void slotFreeCamera();
    void slotLensView();
    void slotZoomIn();
    void slotZoomOut();
    void slotLassoSelection();
    // The toolbar's pause of the views' periodic refresh.
    void slotToggleTimer();
    // The run toolbar, on the current scenario's run or recording.
    // Starts a live run of the current scenario; the run stamp marks it.
    void slotLiveTraceExecuted();
    void slotPlayNonStepMode();
    void slotPlayStepMode();
    void slotStop();
    void slotRewindStart();
    void slotRewind();
    void slotForward();
    void slotForwardEnd();
    void slotSwitchToDesigner();

    // ---- canvas (SVisualizerAppCanvas.cpp) ----
public slots:
    // The scenario-level properties of the current scenario.
    void slotGlobalSettings();
    // "Modified Parameters": runs the overview of the current scenario.
    void slotScenarioOverview();
    // The Node Group Manager on the current scenario, run modally.
    void slotNodePlacementManager();
    // "Node Placement": the placement wizard on the current scenario, modal.
    void slotNodePlacement();
    // The weather pattern editor on the main window, showing the pattern
    // whose list text is the label (none for the empty text); modal.
    void slotWeatherEditor(QString patternLabel = QString());
    // "Customize Tool Set...": the Toolset Editor, run modally.
    void slotCustomizeToolsetEditor();
    // "Graph Properties...": the graph settings dialog, run modally; then the
    // stored settings go to every open graph, whatever the dialog ended with.
    void slotGraphProperties();
    // "System-wide Statistics...": the scenario's dynamic statistics dialog,
    // run modally; an information box instead while the run has defined no
    // metric. Nothing without a current scenario.
    void slotSetSystemWideStats();

    // ---- edit actions and action states (SVisualizerAppEdit.cpp) ------------
public slots:
    // Empty until the scene offers the work; their actions stay disabled.
    void slotCut();
    void slotCopy();
    void slotPaste();
    void slotDelete();
    void slotSelectAll();
    // Copy and cut follow a selection of point elements, delete any
    // selection; outside design mode a selection never enables them. While
    // their work is not offered the actions refuse to be enabled.
    void slotUpdateForSelection(bool nonEmpty);
    void slotUpdateStateForPasteButton();
    void slotSetStateForSomeActions(bool enable);

    // ---- menu and toolbar slots (SVisualizerAppMenus.cpp) -------------------
public slots:
    // Each flips its toolbar's flag, then shows or hides the toolbar by the
    // flag alone.
    void slotStandardToolbar();
    void slotRunToolbar();
    void slotVisualizationToolbar();
    void slotKelioEmulationToolbar();
    void slotTransformViewToolbar();
    // The left pane region for animation and for design; each shows what
    // the other hid.
    void slotHideEverythingRelatedToOnlyVisualizer();
    void slotHideEverythingRelatedToOnlyScenarioDesigner();
    // Restores the main window's toolbar and dock layout shipped with the
    // program.
    void slotSetGuiInitialState();
    // Opens the current scenario's latest statistics file in the analyzer.
    void slotAnalyzeStatFile();
    void slotCreateGroupMulticast();
    void slotCreateGroupALE();
    // File > Exit: the main window asks before the program ends.
    void slotConfirmAppQuit();
    void slotRecordTraceFile();
    void slotRecordTrace();
    void slotSynchronizerJoinFederation();
    void slotSynchronizerLeaveFederation();
    // Their dialogs and editors come later; the actions stay disabled.
    void slotRunSettings();
    void slotLiveExecutionSettings();
    void slotScenePressed();
    void slotCustomCameraPressed();
    void slotSetCommunicationInterval();
    void slotDynamicStatistics();
    void slotPreferences();
    void slot1AntennaButtonClicked();
    void slotNetworkObjectModelEditor();
    void slotHierarchyModelEditor();
    void slotSynchronizerScenWizard();
    void slotSynchronizerExistingScenWizard();
    void slotLanuchKelioVirtualNodeMappingWidget();
    void slotLaunchKelioAdvancedEmulationWidget();
    void slotUserManual();
    void slotKeyHelp();
    void slotAbout();

private:
    // Disables the actions whose work is not offered yet, for good.
    void disableUnavailableActions();
    // What the scenario side asks through the host reaches the window from
    // now on (SVisualizerAppHost.cpp).
    void connectHost();
    // The host's current scenario follows the list, the current index and
    // the closing mark after each change of one of them.
    void syncCurrentScenario();
    void applyModified(S3DVisualizerScenario *scenario, bool modified);
    void applyRunAction(int action, bool enabled);
    void adoptSavedCopy(S3DVisualizerScenario *scenario, const QString &newPath);
    SVisualizerApp();
    bool requiredPanesPresent() const;
    void raiseToolSetPage();

    S3DGui *m_gui;
    // Lives as long as the mode: the scenario side finds a host exactly
    // while there is a mode to serve it.
    SVisualizerHost *m_host = nullptr;

    QPoint m_lastContextMenuPos;
    bool m_firstActivation = true;
    QString m_lastScenarioPath;
    QString m_lastAnimationFolder;
    std::unique_ptr<QPrinter> m_printer;
    qint64 m_runStamp = 0;

    QList<S3DVisualizerScenario *> m_scenarios;
    // The Device Model Editor last opened; it lives until the next opening.
    QPointer<SDeviceModelWizardCls> m_deviceModelEditor;
    int m_currentIndex = 0;
    int m_closingIndex = -1;
    S3DVisualizerScenario *m_previousScenario = nullptr;
    bool m_standardToolBarVisible = true;
    bool m_runToolBarVisible = true;
    bool m_viewToolBarVisible = true;
    bool m_visualizationToolBarVisible = true;
    bool m_emulationToolBarVisible = true;
    bool m_batchExperimentRunning = false;
    bool m_serverStarted = false;
    QPointer<class SPreferencesDialog> m_preferencesDialog;
    bool m_closed = false;
    SClipboard m_clipboard;
    QStringList m_initTrace;
};
