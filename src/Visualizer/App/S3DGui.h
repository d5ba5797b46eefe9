#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class BUFGUILayout;
class QAbstractButton;
class QAction;
class QButtonGroup;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QOpenGLWidget;
class QProgressBar;
class QProgressDialog;
class SKeyHelpDialog;
class QPushButton;
class QSlider;
class QToolBar;
class QTreeWidget;
class S3DSimulationAlertTable;
class S3DVisualizerScenario;
class S3DWatchVariableTable;
class SCentralTabWidget;
class SCustomTextBrowser;
class SKelioAdvancedEmulationWidget;
class SKelioPASWidget;
class SKelioVirtualNodeMappingWidget;
class SLeftScenarioPropertyWidget;
class SMessageBox;
class SRightAnimationFilterWidget;
class SSDBatchExperimentPropertyTableContainer;
class SSDCustomTabWidgetTableView;
class SCameraPreviewImages;
class SSDToolSetWidget;
class SSplitViewWidget;
class SHierarchy;

// The visualizer mode's window elements that no scenario owns: run actions,
// toolbar widgets, panes, the progress dialog, the error log and the warning
// box. Reached through SVisualizerApp::gui.
class S3DGui : public QObject
{
    Q_OBJECT
public:
    explicit S3DGui(QObject *parent = nullptr);
    ~S3DGui() override;

    // Every view shares the GL context of the hidden share widget; this must
    // run before the application object exists.
    static void prepareSharedOpenGL();
    // Whether this process can make a GL context at all: a batch run on a
    // machine without a display has none, and must then build no views.
    static bool openGLAvailable();

    void setDemoMode(bool on) { m_demoMode = on; }
    bool isDemoMode() const { return m_demoMode; }
    // Also the host's, where the scenarios read it.
    void setBatchMode(bool on);
    bool isBatchMode() const { return m_batchMode; }

    // ---- run-control actions, bound by the mode's initialisation ----------
    void setPlayAction(QAction *a);
    void setRewindAction(QAction *a);
    void setRewindToStartAction(QAction *a);
    void setStopAction(QAction *a);
    void setForwardAction(QAction *a);
    void setForwardToEndAction(QAction *a);
    // A null action is ignored; a bound one is disabled at once.
    void setAnalyzeStatFileAction(QAction *a);
    void setSwitchToDesignerAction(QAction *a);
    void setStepAction(QAction *a);
    void setLiveTraceAction(QAction *a);
    void setRecordTraceAction(QAction *a);
    void setToggleTimerAction(QAction *a);

    QAction *playAction() const;
    QAction *rewindAction() const;
    QAction *rewindToStartAction() const;
    QAction *stopAction() const;
    QAction *forwardAction() const;
    QAction *forwardToEndAction() const;
    QAction *analyzeStatFileAction() const;
    QAction *switchToDesignerAction() const;
    QAction *stepAction() const;
    QAction *liveTraceAction() const;
    QAction *recordTraceAction() const;
    QAction *toggleTimerAction() const;
    QAction *globalDynamicStatisticsAction() const;
    QAction *communicationIntervalAction() const;

    // ---- run-toolbar and filter-pane widgets, registered by the filter pane
    void setSimulationTimeLabel(QLabel *label);
    void setRealTimeLabel(QLabel *label);
    void setSpeedSlider(QSlider *slider);
    void setProgressBar(QProgressBar *bar);
    void setSendCommandButton(QAbstractButton *button);
    void setCommandLineEdit(QLineEdit *edit);
    QLabel *simulationTimeLabel() const;
    QLabel *realTimeLabel() const;
    QSlider *speedSlider() const;
    QProgressBar *progressBar() const;
    QAbstractButton *sendCommandButton() const;
    QLineEdit *commandLineEdit() const;
    void setCommandText(const QString &text);
    QString commandText() const;

    // ---- pane factories (each makes its pane once) -------------------------
    QWidget *createOpenGLCanvas(QWidget *parent);
    QWidget *createWatchWindow(QWidget *parent);
    QWidget *createAlertTable(QWidget *parent);
    QWidget *createTableView(QWidget *parent);
    QWidget *createBatchExperimentWidget(QWidget *parent);
    QWidget *createPropertyListView(QWidget *parent);
    QWidget *createToolSetWidget(QWidget *parent);
    QWidget *createAnimationFilterView(QWidget *parent);
    QWidget *createOutputWindow(QWidget *parent);
    QWidget *createErrorLog(QWidget *parent);

    QWidget *openGLCanvas() const;
    SCentralTabWidget *centralTabWidget() const;
    S3DWatchVariableTable *watchWindow() const;
    S3DSimulationAlertTable *alertTable() const;
    SSDCustomTabWidgetTableView *tableView() const;
    SSDBatchExperimentPropertyTableContainer *batchExperimentWidget() const;
    SLeftScenarioPropertyWidget *propertyListView() const;
    QTreeWidget *propertyTree() const;
    QTreeWidget *scenarioTreeWidget() const { return propertyTree(); }
    SSDToolSetWidget *toolSetWidget() const;
    SRightAnimationFilterWidget *animationFilterWidget() const;
    // The animation filter panel: the same widget, by the name drawn
    // objects ask it for their filter.
    SRightAnimationFilterWidget *animationFilterPanel() const { return animationFilterWidget(); }
    QWidget *outputWindow() const;
    SCustomTextBrowser *errorLog() const;
    QDoubleSpinBox *xSpinBox() const;
    QDoubleSpinBox *ySpinBox() const;
    QDoubleSpinBox *zSpinBox() const;
    // The saved camera views' preview pictures, made on first use.
    SCameraPreviewImages *cameraPreviewImages();
    // Shows a picked point in the X, Y and Z boxes; their edit handlers
    // stay quiet, as the user typed nothing. The current scenario keeps the
    // point, so that its tab shows it again.
    void showSelectionCoordinates(double x, double y, double z);

    // ---- toolbars -----------------------------------------------------------
    // Fills the view toolbar and builds the emulation toolbar; once.
    void buildToolBars(BUFGUILayout *layout);
    QComboBox *viewChooser() const;
    // The "Change view" selector; every split view follows its activation.
    QComboBox *viewCombo() const { return viewChooser(); }
    // The frame of the navigation map, null while the map is not shown.
    QWidget *planarViewFrame() const { return m_planarViewFrame.data(); }
    // The navigation map's frame, made on first use over the current split
    // view's main view; null without a split view showing one.
    QWidget *makePlanarViewFrame();
    // Deletes the navigation map's frame and forgets the map.
    void closePlanarView();
    QPushButton *resetViewButton() const;
    QPushButton *savedViewsButton() const;
    QPushButton *overviewButton() const;
    QToolBar *emulationToolBar() const;
    QComboBox *emulationStateCombo() const;
    SKelioPASWidget *packetSnifferWidget() const;

    // ---- action state for scenario and run -----------------------------------
    // Brings the run controls, menus and panes into line with the scenario's
    // run state; for a scenario that is not current only its own remembered
    // state changes. The scenario must not be null.
    void updateGuiForScenario(S3DVisualizerScenario *scenario);
    // The same, then every way to start a run locked until the simulator has
    // ended; nothing for a null scenario.
    void updateRunActions(S3DVisualizerScenario *scenario);
    // The run actions as the scenario's action states have them; with no
    // scenario nothing can be run, played or stopped.
    void syncRunActions(S3DVisualizerScenario *scenario);
    void setAnimationMenusEnabled(bool on);
    void updateOpenInTextEditorAction(S3DVisualizerScenario *scenario);
    QDoubleSpinBox *coordinateSpinBox(int axis) const;
    QLabel *coordinateLabel(int axis) const;

    // ---- small services -----------------------------------------------------
    // Modal, with a title bar but no system buttons and no cancel button.
    QProgressDialog *progressDialog() const;
    // The "Keyboard Shortcuts" dialog, made once and reused, so a second
    // request raises the same window.
    SKeyHelpDialog *keyHelpDialog();
    void setProgressText(const QString &text);
    void showStatusMessage(const QString &text);
    // Puts a scenario's output text into the output window pane.
    void showOutputText(QWidget *text);
    void setCurrentSplitView(SSplitViewWidget *view);
    SSplitViewWidget *currentSplitView() const;
    void setLastViewCommand(const QString &command, const QStringList &args);
    QString lastViewCommand() const { return m_lastViewCommand; }
    QStringList lastViewCommandArguments() const { return m_lastViewCommandArgs; }
    // Invokes the last view-toolbar command again on the view toolbar handler.
    void repeatViewCommand();
    // The object repeatViewCommand invokes on; the view toolbar handler
    // unless another is set (null restores the handler).
    void setViewCommandTarget(QObject *target);
    void setViewToolsChecked(bool checked);
    // The hidden GL widget whose context every view shares.
    QOpenGLWidget *shareGLWidget();
    QButtonGroup *toolButtonGroup();

    // ---- error log and warning box -------------------------------------------
    // Appends a message to the error log and makes its pane blink. Safe from
    // any thread: other threads' messages are queued to the GUI thread.
    void writeToErrorLog(const QString &message, bool isError = false);
    // Every message written to the log in this run, oldest first.
    const QStringList &errorLogMessages() const { return m_errorLogMessages; }
    // The colour of the error log's latest blink request.
    QString lastBlinkColor() const { return m_lastBlinkColor; }
    bool isErrorLogged() const { return m_errorLogged; }
    void clearErrorLogged() { m_errorLogged = false; }
    // Shows a text in the single reusable warning box; a warning raised while
    // the box is open is added below the text already shown.
    void showWarning(const QString &text, int unused = 0);
    SMessageBox *warningBox() const;
    // The escaping and wrapping of showWarning.
    static QString warningHtml(const QString &text);

    static const char *const kYellowBlink;
    static const char *const kRedBlink;

public slots:
    void slotPlanarViewClicked();
    void slotSpeedSliderMoved(int position);
    void slotSimulationProgressSliderMoved(int position);
    void slotResetViewClicked();
    void slotClearErrorLog();
    void slotXSpinBoxEditingFinish();
    void slotYSpinBoxEditingFinish();
    void slotZSpinBoxEditingFinish();
    void slotErrorLogClicked();
    void slotWriteToErrorLog(QString string);
    void changeButtonStateAccordingToView(int layoutCode);
    void slotSetStateOfActionsInTransformGroup(bool on);
    void slotProgressBarCanceled();
    void slotKelioStateChanged(int state);
    void slotSetKelioComboBoxEnabled(bool on);

private:
    void appendPending();

    // ---- coordinate boxes and clocks ----
public:
    // The position boxes in the scenario's coordinate system (X/Y/Z in
    // metres, or Lat/Lon/Alt in degrees and metres), showing the scenario's
    // remembered selection. The scenario must not be null.
    void updateCoordinateFields(S3DVisualizerScenario *scenario);
    void setXCoordinateLabel(const QString &text);
    void setYCoordinateLabel(const QString &text);
    void setZCoordinateLabel(const QString &text);
    void setZCoordinateValue(double z);
    void setCoordinateBoxesEnabled(bool on);
    // The wall-clock time of the scenario's run, in the real time label.
    void updateRealTimeLabel(S3DVisualizerScenario *scenario);
    // "<center>HHhr : MMm : SSs</center>"; hours take as many digits as
    // they need.
    static QString clockText(quint64 seconds);

public slots:
    void slotXSpinBoxValueChanged(double value);
    void slotYSpinBoxValueChanged(double value);
    void slotZSpinBoxValueChanged(double value);
    void slotSetSpinXYZMaxMinValues();
    void slotUpdateSimulationTime(S3DVisualizerScenario *scenario);
public:
    // The clocks and bar are the window's: only the current scenario's run
    // refreshes them. Safe without a running visualizer.
    static void refreshTimeDisplay(S3DVisualizerScenario *scenario);
public slots:

private:
    void moveSelectionAlong(int axis, double value);
    bool constrainedMoveAllowed(S3DVisualizerScenario *scenario, SHierarchy *hierarchy, int axis, double x,
                                double y);
    void showBoxValue(int axis, double value);

    QPointer<SLeftScenarioPropertyWidget> m_propertyListView;
    QPointer<SRightAnimationFilterWidget> m_animationFilterView;
    QPointer<SSplitViewWidget> m_currentSplitView;
    QPointer<SCentralTabWidget> m_centralTabWidget;
    QPointer<QProgressDialog> m_progressDialog;
    QPointer<SKeyHelpDialog> m_keyHelpDialog;

    QPointer<QAction> m_play;
    QPointer<QAction> m_rewind;
    QPointer<QAction> m_rewindToStart;
    QPointer<QAction> m_stop;
    QPointer<QAction> m_forward;
    QPointer<QAction> m_forwardToEnd;
    QPointer<QAction> m_step;
    QPointer<QAction> m_recordTrace;
    QPointer<QAction> m_liveTrace;
    QPointer<QAction> m_toggleTimer;
    QPointer<QAction> m_globalDynamicStatistics;
    QPointer<QAction> m_communicationInterval;
    QPointer<QAction> m_analyzeStatFile;
    QPointer<QAction> m_switchToDesigner;

    QPointer<QAbstractButton> m_sendCommandButton;
    QButtonGroup *m_toolButtonGroup = nullptr;
    QPointer<QDoubleSpinBox> m_xSpin;
    QPointer<QDoubleSpinBox> m_ySpin;
    QPointer<QDoubleSpinBox> m_zSpin;
    QPointer<QLabel> m_coordinateLabels[3];
    bool m_demoMode = false;
    bool m_batchMode = false;
    QPointer<QProgressBar> m_progressBar;
    QPointer<QSlider> m_speedSlider;
    QPointer<QLabel> m_simulationTimeLabel;
    QPointer<QLabel> m_realTimeLabel;
    QPointer<QPushButton> m_savedViewsButton;
    QPointer<QPushButton> m_overviewButton;
    QPointer<QPushButton> m_resetViewButton;
    QPointer<QLineEdit> m_commandLineEdit;
    QPointer<QComboBox> m_viewChooser;
    QPointer<QWidget> m_planarViewFrame;
    QPointer<QWidget> m_openGLCanvas;
    QPointer<QWidget> m_outputWindow;
    QPointer<SCustomTextBrowser> m_errorLog;
    QPointer<S3DWatchVariableTable> m_watchWindow;
    QPointer<S3DSimulationAlertTable> m_alertTable;
    QPointer<SSDToolSetWidget> m_toolSet;
    QPointer<SSDCustomTabWidgetTableView> m_tableView;
    SCameraPreviewImages *m_cameraPreviews = nullptr;
    QPointer<SSDBatchExperimentPropertyTableContainer> m_batchExperiment;
    QPointer<SMessageBox> m_warningBox;
    QOpenGLWidget *m_shareGLWidget = nullptr;
    QString m_lastViewCommand;
    QStringList m_lastViewCommandArgs;
    QPointer<QObject> m_viewCommandTarget;
    QPointer<QToolBar> m_emulationToolBar;
    QPointer<QComboBox> m_emulationStateCombo;
    QPointer<SKelioPASWidget> m_packetSniffer;
    bool m_errorLogged = false;
    bool m_warningOpen = false;
    QString m_lastBlinkColor;
    // Messages written before the error log pane exists.
    QStringList m_pendingMessages;
    QStringList m_errorLogMessages;

    // ---- emulation settings dialogs (made on first use) ----
public:
    SKelioAdvancedEmulationWidget *advancedEmulationWidget();
    SKelioVirtualNodeMappingWidget *virtualNodeMappingWidget();

private:
    QPointer<SKelioAdvancedEmulationWidget> m_advancedEmulationWidget;
    QPointer<SKelioVirtualNodeMappingWidget> m_virtualNodeMappingWidget;

    // ---- the run settings dialog: a fresh one at every opening ----
public:
    class SRunSettings *recreateRunSettings();

private:
    QPointer<class SRunSettings> m_runSettings;

    // ---- the alert dialog (made on first use) ----
public:
    class S3DAlertCreationWidget *alertCreationWidget();
    // Null until something asked for the dialog.
    class S3DAlertCreationWidget *existingAlertCreationWidget() const;

private:
    QPointer<class S3DAlertCreationWidget> m_alertCreationWidget;

    // ---- the three interval dialogs (made with the GUI, kept for good) ----
public:
    class SIntervalDialog *stepTimeDialog() const;
    class SIntervalDialog *stepCommandDialog() const;
    class SIntervalDialog *communicationIntervalDialog() const;

private:
    void createIntervalDialogs(QWidget *window);
    QPointer<class SIntervalDialog> m_stepTimeDialog;
    QPointer<class SIntervalDialog> m_stepCommandDialog;
    QPointer<class SIntervalDialog> m_communicationIntervalDialog;
};
