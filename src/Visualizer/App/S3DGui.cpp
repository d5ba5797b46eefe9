/*
 * Keeps the widgets, actions and dialogs of the main window in one place and carries user input on
 * them to the current scenario, and the scenario's state back to them. Panes are made on first
 * request by the create functions, toolbar pieces by buildToolBars from a layout description, and
 * other controls are handed in through setters, so an accessor may return null until its step has
 * run. Log text written before the log pane exists is held back and replayed once the pane is
 * made. Coordinate edits pass from the boxes through moveSelectionAlong to the one selected point,
 * while values the program writes into the boxes go in with signals blocked. The application and
 * its scenario are looked up at the time of each call, and handlers that find neither do nothing
 * with them.
 */
#include "Visualizer/App/S3DGui.h"

#include "Framework/BUFGUILayout.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUIFramework.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Visualizer/App/SActionStates.h"
#include "Visualizer/App/SKeyHelpDialog.h"
#include "Visualizer/SimLink/SAnimationTBEventHandler.h"
#include "Visualizer/Views/SCameraPreviewImages.h"
#include "Visualizer/Views/SCameraPreviewMenu.h"
#include "Visualizer/Views/SCentralTabWidget.h"
#include "Visualizer/App/SDesignerPanes.h"
#include "Visualizer/App/SEmulationPanes.h"
#include "Visualizer/App/SLogPanes.h"
#include "Visualizer/App/SMonitoringPanes.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/Views/SPlanarView.h"
#include "Visualizer/App/SViewTBEventHandler.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/App/SConfigureMenuEventHandler.h"
#include "Visualizer/App/SIntervalDialog.h"

#include <QAction>
#include <QPointer>
#include <QOpenGLContext>
#include <QActionGroup>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QSignalBlocker>
#include <QHBoxLayout>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QOpenGLWidget>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QSurfaceFormat>
#include <QThread>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

// writeToErrorLog picks between these two: yellow for ordinary messages as long as no error has
// been logged, red otherwise.
const char *const S3DGui::kYellowBlink = "#EEC900";
const char *const S3DGui::kRedBlink = "#CA2E32";

namespace {
// Parent for dialogs and message boxes. Callers that need more than a QWidget cast the result and
// skip their step when the cast gives null.
QWidget *s3dGuiMainWindow()
{
    return BUFMainWindow::instance();
}

// A looked-up object counts only when the description made it; the layout's
// placeholders for unknown names do not.
bool s3dGuiIsDescribed(BUFGUILayout *layout, QToolBar *toolBar)
{
    return layout && toolBar && layout->toolBars().contains(toolBar);
}
} // namespace

S3DGui::S3DGui(QObject *parent)
    : QObject(parent)
{
    QWidget *window = s3dGuiMainWindow();
    // The hints leave a title bar without a close button, and the cancel button is taken away
    // below, so the dialog offers no visible control for stopping.
    m_progressDialog =
        new QProgressDialog(window, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    m_progressDialog->setModal(true);
    m_progressDialog->setCancelButton(nullptr);
    m_progressDialog->setRange(0, 100);
    // With auto-reset on, reaching the maximum of 100 resets the dialog, and auto-close then hides
    // it; a caller that reports 100 needs no separate hide.
    m_progressDialog->setAutoClose(true);
    m_progressDialog->setAutoReset(true);
    m_progressDialog->setMinimumWidth(250);
    // The dialog shows itself only when a caller asks for it, never on the
    // timer QProgressDialog starts at construction.
    m_progressDialog->reset();
    m_progressDialog->hide();
    // Even without a cancel button, QProgressDialog emits canceled when it receives a close event,
    // and the running load is then told to abort.
    connect(m_progressDialog, &QProgressDialog::canceled, this, &S3DGui::slotProgressBarCanceled);

    if (auto *mainWindow = qobject_cast<BUFMainWindow *>(window))
        connect(mainWindow, &BUFMainWindow::tabBlinkingStopped, this, &S3DGui::clearErrorLogged);
    createIntervalDialogs(window);
}

// The flag changes two things here: writeToErrorLog also echoes to the scenario's log and standard
// error, and showWarning logs its text instead of opening a box. The host is told only if it
// exists at the time of the call.
void S3DGui::setBatchMode(bool on)
{
    m_batchMode = on;
    if (SVisualizerHost *host = SVisualizerHost::instance())
        host->setBatchMode(on);
}

// The panes and dialogs were made with a parent that may have destroyed them already. Their
// guarded pointers are null in that case, and deleting null does nothing. The camera previews, the
// shared GL widget and the button group were created without a parent, so this is where they are
// released.
S3DGui::~S3DGui()
{
    delete m_keyHelpDialog.data();
    delete m_stepTimeDialog.data();
    delete m_stepCommandDialog.data();
    delete m_communicationIntervalDialog.data();
    delete m_cameraPreviews;
    delete m_batchExperiment.data();
    delete m_tableView.data();
    delete m_toolSet.data();
    delete m_alertTable.data();
    delete m_watchWindow.data();
    delete m_errorLog.data();
    delete m_animationFilterView.data();
    delete m_propertyListView.data();
    delete m_shareGLWidget;
    delete m_toolButtonGroup;
}

// Made on first request and kept; if the dialog has been destroyed in the meantime, the guarded
// pointer is null and the next request makes a new one.
SKeyHelpDialog *S3DGui::keyHelpDialog()
{
    if (!m_keyHelpDialog)
        m_keyHelpDialog = new SKeyHelpDialog(s3dGuiMainWindow());
    return m_keyHelpDialog;
}

// Must run before the application object is constructed: Qt reads the sharing attribute while
// creating its global share context, and that context takes the default format set here. Set
// later, both would come too late for it.
void S3DGui::prepareSharedOpenGL()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    // The compatibility profile keeps the older fixed-function OpenGL calls usable next to the
    // newer ones; a core profile would reject them.
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    // Depth for the 3D view, stencil for the lens, alpha for the snapshots;
    // no multisampling, so read-back pixels are the drawn colours.
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setSamples(0);
    QSurfaceFormat::setDefaultFormat(format);
}

bool S3DGui::openGLAvailable()
{
    // The probe runs once, on the first call, and its answer is kept for the rest of the process.
    // Creating a context needs a running QGuiApplication, so the first call has to come after that
    // exists.
    static const bool available = [] {
        QOpenGLContext context;
        return context.create();
    }();
    return available;
}

// ---- accessors ----

QAction *S3DGui::playAction() const
{
    // The plain accessors return the stored pointer unchecked. Callers have to expect null before
    // the matching setter, factory or toolbar step has run.
    return m_play;
}

QAction *S3DGui::rewindAction() const
{
    return m_rewind;
}

QAction *S3DGui::rewindToStartAction() const
{
    return m_rewindToStart;
}

QAction *S3DGui::stopAction() const
{
    return m_stop;
}

QAction *S3DGui::forwardAction() const
{
    return m_forward;
}

QAction *S3DGui::forwardToEndAction() const
{
    return m_forwardToEnd;
}

QAction *S3DGui::analyzeStatFileAction() const
{
    return m_analyzeStatFile;
}

QAction *S3DGui::switchToDesignerAction() const
{
    return m_switchToDesigner;
}

QAction *S3DGui::stepAction() const
{
    return m_step;
}

QAction *S3DGui::liveTraceAction() const
{
    return m_liveTrace;
}

QAction *S3DGui::recordTraceAction() const
{
    return m_recordTrace;
}

QAction *S3DGui::toggleTimerAction() const
{
    return m_toggleTimer;
}

// Found in the layout by buildToolBars rather than bound by a setter, so it is null until the
// toolbars are built. The same holds for the communication interval action below.
QAction *S3DGui::globalDynamicStatisticsAction() const
{
    return m_globalDynamicStatistics;
}

QAction *S3DGui::communicationIntervalAction() const
{
    return m_communicationInterval;
}

QLabel *S3DGui::simulationTimeLabel() const
{
    return m_simulationTimeLabel;
}

QLabel *S3DGui::realTimeLabel() const
{
    return m_realTimeLabel;
}

QSlider *S3DGui::speedSlider() const
{
    return m_speedSlider;
}

QProgressBar *S3DGui::progressBar() const
{
    return m_progressBar;
}

QAbstractButton *S3DGui::sendCommandButton() const
{
    return m_sendCommandButton;
}

QLineEdit *S3DGui::commandLineEdit() const
{
    return m_commandLineEdit;
}

QWidget *S3DGui::openGLCanvas() const
{
    return m_openGLCanvas;
}

SCentralTabWidget *S3DGui::centralTabWidget() const
{
    return m_centralTabWidget;
}

S3DWatchVariableTable *S3DGui::watchWindow() const
{
    return m_watchWindow;
}

S3DSimulationAlertTable *S3DGui::alertTable() const
{
    return m_alertTable;
}

SSDCustomTabWidgetTableView *S3DGui::tableView() const
{
    return m_tableView;
}

SSDBatchExperimentPropertyTableContainer *S3DGui::batchExperimentWidget() const
{
    return m_batchExperiment;
}

SLeftScenarioPropertyWidget *S3DGui::propertyListView() const
{
    return m_propertyListView;
}

SSDToolSetWidget *S3DGui::toolSetWidget() const
{
    return m_toolSet;
}

SRightAnimationFilterWidget *S3DGui::animationFilterWidget() const
{
    return m_animationFilterView;
}

QWidget *S3DGui::outputWindow() const
{
    return m_outputWindow;
}

// Null until createErrorLog has run. Messages logged before that wait in m_pendingMessages and
// cannot be read through this accessor.
SCustomTextBrowser *S3DGui::errorLog() const
{
    // Whoever asks for the pane reads what has been written so far.
    if (m_errorLog)
        m_errorLog->flushMessages();
    return m_errorLog;
}

QDoubleSpinBox *S3DGui::xSpinBox() const
{
    return m_xSpin;
}

QDoubleSpinBox *S3DGui::ySpinBox() const
{
    return m_ySpin;
}

QDoubleSpinBox *S3DGui::zSpinBox() const
{
    return m_zSpin;
}

QComboBox *S3DGui::viewChooser() const
{
    return m_viewChooser;
}

QPushButton *S3DGui::resetViewButton() const
{
    return m_resetViewButton;
}

// Created on demand and without a parent, so the destructor deletes it. buildToolBars asks for it
// to fill the menu of saved views, which makes it exist from then on.
SCameraPreviewImages *S3DGui::cameraPreviewImages()
{
    if (!m_cameraPreviews)
        m_cameraPreviews = new SCameraPreviewImages;
    return m_cameraPreviews;
}

QPushButton *S3DGui::savedViewsButton() const
{
    return m_savedViewsButton;
}

QPushButton *S3DGui::overviewButton() const
{
    return m_overviewButton;
}

QToolBar *S3DGui::emulationToolBar() const
{
    return m_emulationToolBar;
}

QComboBox *S3DGui::emulationStateCombo() const
{
    return m_emulationStateCombo;
}

SKelioPASWidget *S3DGui::packetSnifferWidget() const
{
    return m_packetSniffer;
}

QProgressDialog *S3DGui::progressDialog() const
{
    return m_progressDialog;
}

SSplitViewWidget *S3DGui::currentSplitView() const
{
    return m_currentSplitView;
}

// Null until showWarning has had to open a box for the first time; in batch mode that does not
// happen.
SMessageBox *S3DGui::warningBox() const
{
    return m_warningBox;
}

// ---- bindings ----

void S3DGui::setPlayAction(QAction *a)
{
    // The plain setters store the pointer and connect nothing, unlike setSpeedSlider and
    // setProgressBar further down. Passing null clears the binding.
    m_play = a;
}

void S3DGui::setRewindAction(QAction *a)
{
    m_rewind = a;
}

void S3DGui::setRewindToStartAction(QAction *a)
{
    m_rewindToStart = a;
}

void S3DGui::setStopAction(QAction *a)
{
    m_stop = a;
}

void S3DGui::setForwardAction(QAction *a)
{
    m_forward = a;
}

void S3DGui::setForwardToEndAction(QAction *a)
{
    m_forwardToEnd = a;
}

void S3DGui::setSwitchToDesignerAction(QAction *a)
{
    m_switchToDesigner = a;
}

void S3DGui::setStepAction(QAction *a)
{
    m_step = a;
}

void S3DGui::setLiveTraceAction(QAction *a)
{
    m_liveTrace = a;
}

void S3DGui::setRecordTraceAction(QAction *a)
{
    m_recordTrace = a;
}

void S3DGui::setToggleTimerAction(QAction *a)
{
    m_toggleTimer = a;
}

void S3DGui::setSimulationTimeLabel(QLabel *label)
{
    m_simulationTimeLabel = label;
}

void S3DGui::setRealTimeLabel(QLabel *label)
{
    m_realTimeLabel = label;
}

void S3DGui::setSendCommandButton(QAbstractButton *button)
{
    m_sendCommandButton = button;
}

void S3DGui::setCommandLineEdit(QLineEdit *edit)
{
    m_commandLineEdit = edit;
}

// The object on which repeatViewCommand calls the remembered command by name. While it is null,
// SViewTBEventHandler takes its place.
void S3DGui::setViewCommandTarget(QObject *target)
{
    m_viewCommandTarget = target;
}

// Null is ignored, so an action bound earlier stays bound. Binding disables the action, and
// binding the same one again would disable it again.
void S3DGui::setAnalyzeStatFileAction(QAction *a)
{
    if (!a)
        return;
    m_analyzeStatFile = a;
    a->setEnabled(false);
}

// Bind a given slider once: each call adds a connection, so a second call with the same slider
// would report every move twice.
void S3DGui::setSpeedSlider(QSlider *slider)
{
    m_speedSlider = slider;
    if (slider)
        connect(slider, &QSlider::valueChanged, this, &S3DGui::slotSpeedSliderMoved);
}

// Every change of the bar's value is passed on, including the ones slotUpdateSimulationTime makes
// itself, so the run handler hears of both through the same slot.
void S3DGui::setProgressBar(QProgressBar *bar)
{
    m_progressBar = bar;
    if (bar)
        connect(bar, &QProgressBar::valueChanged, this, &S3DGui::slotSimulationProgressSliderMoved);
}

void S3DGui::setCommandText(const QString &text)
{
    if (m_commandLineEdit)
        m_commandLineEdit->setText(text);
}

// Gives an empty string when no command line is bound, so a caller cannot tell that from an empty
// line.
QString S3DGui::commandText() const
{
    return m_commandLineEdit ? m_commandLineEdit->text() : QString();
}

// Maps axis 0, 1, 2 to the x, y and z box and anything else to null. With geographic coordinates
// the same boxes hold latitude, longitude and altitude, in that order. The result can be null for
// a valid axis too, before the canvas exists.
QDoubleSpinBox *S3DGui::coordinateSpinBox(int axis) const
{
    switch (axis) {
    case 0: return m_xSpin.data();
    case 1: return m_ySpin.data();
    case 2: return m_zSpin.data();
    default: return nullptr;
    }
}

// The range check comes before the array access, so an axis outside 0 to 2 gives null like a label
// that has not been made yet.
QLabel *S3DGui::coordinateLabel(int axis) const
{
    return axis >= 0 && axis < 3 ? m_coordinateLabels[axis].data() : nullptr;
}

// ---- pane factories ----------------------------------------------------------

QWidget *S3DGui::createOpenGLCanvas(QWidget *parent)
{
    // Repeated calls return the first canvas and ignore their parent argument; making the boxes
    // anew would leave the rest of the class pointing at widgets outside the visible row.
    if (m_openGLCanvas)
        return m_openGLCanvas;
    // The boxes start without a parent. They get their owner when the finished layout is set on
    // the canvas below.
    const auto makeBox = [] {
        auto *box = new QDoubleSpinBox;
        box->setRange(-999999999.99, 999999999.99);
        box->setDecimals(2);
        box->setMinimumWidth(80);
        return box;
    };
    m_xSpin = makeBox();
    m_ySpin = makeBox();
    m_zSpin = makeBox();
    auto *coordinates = new QHBoxLayout;
    coordinates->setSpacing(3);
    coordinates->setContentsMargins(0, 0, 0, 0);
    // The stretch takes up the free width on the left and pushes labels and boxes to the right
    // edge.
    coordinates->addStretch(10);
    m_coordinateLabels[0] = new QLabel(QStringLiteral(" X: "));
    m_coordinateLabels[1] = new QLabel(QStringLiteral(" Y: "));
    m_coordinateLabels[2] = new QLabel(QStringLiteral(" Z: "));
    coordinates->addWidget(m_coordinateLabels[0]);
    coordinates->addWidget(m_xSpin);
    coordinates->addWidget(m_coordinateLabels[1]);
    coordinates->addWidget(m_ySpin);
    coordinates->addWidget(m_coordinateLabels[2]);
    coordinates->addWidget(m_zSpin);
    // editingFinished comes on Enter or when the box loses focus. With valueChanged, a half-typed
    // number such as the 1 of 150 would already move the selected point.
    connect(m_xSpin, &QDoubleSpinBox::editingFinished, this, &S3DGui::slotXSpinBoxEditingFinish);
    connect(m_ySpin, &QDoubleSpinBox::editingFinished, this, &S3DGui::slotYSpinBoxEditingFinish);
    connect(m_zSpin, &QDoubleSpinBox::editingFinished, this, &S3DGui::slotZSpinBoxEditingFinish);

    if (!m_centralTabWidget)
        m_centralTabWidget = new SCentralTabWidget(parent);
    auto *column = new QVBoxLayout;
    column->setSpacing(1);
    column->setContentsMargins(1, 1, 1, 1);
    column->addWidget(m_centralTabWidget);
    column->addLayout(coordinates);
    m_openGLCanvas = new QWidget(parent);
    // Setting the layout makes the canvas the parent of everything in it, the nested row of boxes
    // and the tab widget included, so they live and die with the canvas.
    m_openGLCanvas->setLayout(column);
    return m_openGLCanvas;
}

QWidget *S3DGui::createWatchWindow(QWidget *parent)
{
    // This factory and the ones below make their pane once. A later call returns the existing pane
    // and ignores its parent argument.
    if (!m_watchWindow)
        m_watchWindow = new S3DWatchVariableTable(parent);
    return m_watchWindow;
}

QWidget *S3DGui::createAlertTable(QWidget *parent)
{
    if (!m_alertTable)
        m_alertTable = new S3DSimulationAlertTable(parent);
    return m_alertTable;
}

QWidget *S3DGui::createTableView(QWidget *parent)
{
    if (!m_tableView) {
        m_tableView = new SSDCustomTabWidgetTableView(parent);
        // Elements were added or removed: the scenario tree follows too.
        connect(m_tableView, &SSDCustomTabWidgetTableView::signalRefreshDue, this, [] {
            // The scenario is looked up when the signal arrives instead of being captured, because
            // the table outlives a change of the current scenario.
            SVisualizerApp *app = SVisualizerApp::existingInstance();
            if (S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr) {
                scenario->resetPropertyPanel();
                scenario->buildPropertyTree();
            }
        });
    }
    return m_tableView;
}

QWidget *S3DGui::createBatchExperimentWidget(QWidget *parent)
{
    if (!m_batchExperiment)
        m_batchExperiment = new SSDBatchExperimentPropertyTableContainer(parent);
    return m_batchExperiment;
}

QWidget *S3DGui::createPropertyListView(QWidget *parent)
{
    if (!m_propertyListView)
        m_propertyListView = new SLeftScenarioPropertyWidget(parent);
    return m_propertyListView;
}

QWidget *S3DGui::createToolSetWidget(QWidget *parent)
{
    if (!m_toolSet)
        m_toolSet = new SSDToolSetWidget(parent, 0);
    return m_toolSet;
}

QWidget *S3DGui::createAnimationFilterView(QWidget *parent)
{
    if (!m_animationFilterView)
        m_animationFilterView = new SRightAnimationFilterWidget(parent);
    return m_animationFilterView;
}

QWidget *S3DGui::createOutputWindow(QWidget *parent)
{
    if (!m_outputWindow) {
        m_outputWindow = new QWidget(parent);
        // showOutputText relies on this layout being present and puts one widget at a time into
        // it.
        auto *layout = new QVBoxLayout(m_outputWindow);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    return m_outputWindow;
}

QWidget *S3DGui::createErrorLog(QWidget *parent)
{
    if (!m_errorLog) {
        m_errorLog = new SCustomTextBrowser(parent);
        m_errorLog->ensureCursorVisible();
        // Runs after m_errorLog is assigned, because the replay writes through that member. It
        // also runs before any new message can reach the pane directly, which keeps the order of
        // arrival.
        appendPending();
    }
    // The pane handed out is read as it stands.
    m_errorLog->flushMessages();
    return m_errorLog;
}

// The tree belongs to the property pane, so there is none before createPropertyListView has run.
QTreeWidget *S3DGui::propertyTree() const
{
    return m_propertyListView ? m_propertyListView->tree() : nullptr;
}

// ---- toolbars ------------------------------------------------------------------

void S3DGui::buildToolBars(BUFGUILayout *layout)
{
    // Can be called again with another layout: the two menu actions are looked up anew and
    // disabled, while the view tools and the emulation toolbar are built a single time.
    if (!layout)
        return;
    const QString toolbarHelp = QStringLiteral("Dadorirov Toolbars");
    QToolBar *viewToolBar = layout->toolBar(QStringLiteral("V3D.TB.viewToolBar"));
    m_globalDynamicStatistics = layout->action(QStringLiteral("V3D.MN.globalDynamicStatistics"));
    m_communicationInterval = layout->action(QStringLiteral("V3D.MN.communicationInterval"));
    if (m_globalDynamicStatistics)
        m_globalDynamicStatistics->setEnabled(false);
    if (m_communicationInterval)
        m_communicationInterval->setEnabled(false);

    if (viewToolBar && !m_viewChooser) {
        m_viewChooser = new QComboBox;
        m_viewChooser->setToolTip(QStringLiteral("Change view"));
        m_viewChooser->setStatusTip(QStringLiteral("Change view type"));
        m_viewChooser->setWhatsThis(toolbarHelp);
        // Without focus the chooser does not take arrow keys and typed letters away from the
        // widget the user was working in.
        m_viewChooser->setFocusPolicy(Qt::NoFocus);
        viewToolBar->addWidget(m_viewChooser);
        // The order of these entries is a contract: the index is the layout code.
        // setCurrentSplitView and changeButtonStateAccordingToView pass the code straight to
        // setCurrentIndex, so code 3 selects the 3D view and code 4 the split screen. Inserting an
        // entry in the middle would shift the codes after it.
        m_viewChooser->addItems({QStringLiteral("X-Y View"), QStringLiteral("Y-Z View"), QStringLiteral("X-Z View"),
                                 QStringLiteral("3D View"), QStringLiteral("Split Screen")});
        m_viewChooser->setCurrentIndex(0);

        m_resetViewButton = new QPushButton(QStringLiteral("Reset View"));
        m_resetViewButton->setStatusTip(QStringLiteral("Resets the current view to the initial view"));
        m_resetViewButton->setWhatsThis(toolbarHelp);
        m_resetViewButton->setToolTip(QStringLiteral("Reset current view"));
        viewToolBar->addWidget(m_resetViewButton);
        m_resetViewButton->setMinimumWidth(90);
        connect(m_resetViewButton, &QPushButton::clicked, this, &S3DGui::slotResetViewClicked);

        m_savedViewsButton = new QPushButton(QStringLiteral("Saved Views"));
        m_savedViewsButton->setWhatsThis(toolbarHelp);
        m_savedViewsButton->setStatusTip(QStringLiteral("Allows user to change the current view to the selected view"));
        m_savedViewsButton->setToolTip(QStringLiteral("Change current camera view"));
        viewToolBar->addWidget(m_savedViewsButton);
        m_savedViewsButton->setMinimumWidth(90);
        // QPushButton::setMenu does not take ownership, so the button is passed as the menu's
        // parent to have the menu deleted along with it.
        m_savedViewsButton->setMenu(new SCameraPreviewMenu(cameraPreviewImages(), m_savedViewsButton));

        m_overviewButton = new QPushButton(QStringLiteral("Overview"));
        m_overviewButton->setWhatsThis(toolbarHelp);
        m_overviewButton->setToolTip(QStringLiteral("Toggle planar view On/Off"));
        m_overviewButton->setStatusTip(QStringLiteral("Toggles planar view On/Off"));
        viewToolBar->addWidget(m_overviewButton);
        m_overviewButton->setMinimumWidth(90);
        connect(m_overviewButton, &QPushButton::clicked, this, &S3DGui::slotPlanarViewClicked);
    }

    if (m_emulationToolBar)
        return;
    QToolBar *emulation = layout->toolBar(QStringLiteral("V3D.TB.kelioEmulationToolBar"));
    // The layout answers an unknown name with a placeholder toolbar. Stopping here keeps that out
    // of the window and leaves the emulation toolbar, its combo box and the packet sniffer null,
    // which the slots further down test for.
    if (!s3dGuiIsDescribed(layout, emulation))
        return;
    m_emulationToolBar = emulation;
    if (auto *window = qobject_cast<QMainWindow *>(s3dGuiMainWindow()))
        window->addToolBar(emulation);
    m_emulationStateCombo = new QComboBox;
    // Emulation has to stay at index 0 and Simulation at 1, since slotKelioStateChanged receives
    // the index and takes 0 for emulation.
    m_emulationStateCombo->addItem(QIcon(SVisualizerApp::locateResourceFile(QStringLiteral("dropdown_E.png"))),
                                   QStringLiteral("Emulation"));
    m_emulationStateCombo->addItem(QIcon(SVisualizerApp::locateResourceFile(QStringLiteral("dropdown_S.png"))),
                                   QStringLiteral("Simulation"));
    m_emulationStateCombo->setWhatsThis(toolbarHelp);
    m_packetSniffer = new SKelioPASWidget(emulation);
    emulation->addWidget(m_emulationStateCombo);
    emulation->addWidget(m_packetSniffer);
    emulation->addAction(layout->action(QStringLiteral("V3D.TB.kelioVirtualNodeMap")));
    emulation->addAction(layout->action(QStringLiteral("V3D.TB.kelioAdvancedEmulation")));
    emulation->addSeparator();
    // Connected after the entries are in: adding the first entry to an empty combo box moves its
    // index from -1 to 0, which would already call the slot during set-up.
    connect(m_emulationStateCombo, &QComboBox::currentIndexChanged, this, &S3DGui::slotKelioStateChanged);
}

// ---- small services ----------------------------------------------------------------

void S3DGui::setProgressText(const QString &text)
{
    // The tags make the label show rich text, so a '<' or '&' in the given text is read as markup.
    m_progressDialog->setLabelText(QLatin1String("<center>") + text + QLatin1String("</center>"));
}

void S3DGui::showStatusMessage(const QString &text)
{
    // statusBar() creates a status bar if the window has none yet. No timeout is given, so the
    // message stays until it is replaced or cleared.
    if (auto *window = qobject_cast<QMainWindow *>(s3dGuiMainWindow()))
        window->statusBar()->showMessage(text);
}

// Swaps the widget shown in the output pane; null just empties it. The previous widget is hidden
// and taken out of the layout but not deleted, so whoever owns it can show it again later. Looking
// at item 0 is enough, because this method removes the old widget before adding a new one.
void S3DGui::showOutputText(QWidget *text)
{
    if (!m_outputWindow)
        return;
    QLayout *layout = m_outputWindow->layout();
    if (QLayoutItem *item = layout->itemAt(0)) {
        if (QWidget *shown = item->widget()) {
            shown->hide();
            layout->removeWidget(shown);
        }
    }
    if (text) {
        layout->addWidget(text);
        text->show();
    }
}

void S3DGui::setCurrentSplitView(SSplitViewWidget *view)
{
    // Selecting the entry here leaves the chooser's signals on, so its listeners hear of the
    // change; changeButtonStateAccordingToView does the same step silently.
    m_currentSplitView = view;
    // A split view without a layout yet leaves the selector as it is.
    if (view && view->layoutCode() >= 0 && m_viewChooser && m_viewChooser->currentIndex() != view->layoutCode())
        m_viewChooser->setCurrentIndex(view->layoutCode());
}

QWidget *S3DGui::makePlanarViewFrame()
{
    // One frame exists at a time and is handed out again until closePlanarView deletes it. Null
    // comes back when no split view is current or it has no main view, so callers have to test the
    // result.
    if (m_planarViewFrame)
        return m_planarViewFrame.data();
    SSplitViewWidget *split = currentSplitView();
    SBaseView *main = split ? split->mainView() : nullptr;
    if (!main)
        return nullptr;
    QWidget *holder = centralTabWidget();
    // The tab widget is the preferred parent, with the split view as the fallback when the canvas
    // has not been made. The frame is not shown here; that is left to the caller.
    auto *frame = new QFrame(holder ? holder : static_cast<QWidget *>(split));
    frame->setFrameStyle(QFrame::WinPanel | QFrame::Raised);
    frame->setBackgroundRole(QPalette::Window);
    frame->setAutoFillBackground(true);
    auto *box = new QHBoxLayout(frame);
    box->setContentsMargins(4, 4, 4, 4);
    box->addWidget(new SPlanarView(main, main));
    m_planarViewFrame = frame;
    return frame;
}

void S3DGui::closePlanarView()
{
    // Does nothing harmful when no frame is open. After the deletion, the next makePlanarViewFrame
    // builds a new frame around whichever main view is current then.
    delete m_planarViewFrame.data();
    m_planarViewFrame = nullptr;
}

// The command is the name of a method that can be invoked through Qt's meta-object system, and the
// arguments are strings. repeatViewCommand knows two forms, with three arguments and with none.
void S3DGui::setLastViewCommand(const QString &command, const QStringList &args)
{
    m_lastViewCommand = command;
    m_lastViewCommandArgs = args;
}

void S3DGui::repeatViewCommand()
{
    if (m_lastViewCommand.isEmpty())
        return;
    // Held in a guarded pointer because the call is queued: if the target is destroyed before the
    // event loop gets to it, the pointer is null and the lambda returns.
    QPointer<QObject> target = m_viewCommandTarget ? m_viewCommandTarget.data() : SViewTBEventHandler::instance();
    // Name and arguments are copied into the lambda, so a later setLastViewCommand does not alter
    // a repeat that is already waiting.
    const QByteArray name = m_lastViewCommand.toLatin1();
    const QStringList args = m_lastViewCommandArgs;
    // Queued, as the view that asks is still being set up. By the time it
    // runs, its scenario may have been closed too (closing the last tabs
    // makes each next one current on the way): a tool then has nothing to
    // act on, and its "no scenario" box would answer a question nobody
    // asked.
    QMetaObject::invokeMethod(
        this,
        [target, name, args] {
            if (!target || !SVisualizerApp::activeScenario())
                return;
            // Three strings select the overload with three parameters. A list of any other length
            // is not passed on, and the method is invoked without arguments.
            if (args.size() == 3)
                QMetaObject::invokeMethod(target.data(), name.constData(), Qt::DirectConnection,
                                          Q_ARG(QString, args.at(0)), Q_ARG(QString, args.at(1)),
                                          Q_ARG(QString, args.at(2)));
            else
                QMetaObject::invokeMethod(target.data(), name.constData(), Qt::DirectConnection);
        },
        Qt::QueuedConnection);
}

void S3DGui::setViewToolsChecked(bool checked)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (!app)
        return;
    for (const char *name : {"V3D.TB.pan", "V3D.TB.rotate", "V3D.TB.zoom", "V3D.TB.areaZoom", "V3D.TB.selection",
                             "V3D.TB.freeCamera"}) {
        // setChecked emits toggled but not triggered, so code attached to triggered does not run
        // as if the user had picked the tool.
        if (QAction *action = app->guiLayout()->action(QLatin1String(name)))
            action->setChecked(checked);
    }
}

QOpenGLWidget *S3DGui::shareGLWidget()
{
    if (!m_shareGLWidget) {
        // Has no parent, so the destructor deletes it, and it is hidden because a parentless
        // widget would otherwise appear as a window of its own.
        m_shareGLWidget = new QOpenGLWidget;
        m_shareGLWidget->hide();
    }
    return m_shareGLWidget;
}

QButtonGroup *S3DGui::toolButtonGroup()
{
    if (!m_toolButtonGroup)
        m_toolButtonGroup = new QButtonGroup;
    return m_toolButtonGroup;
}

// ---- error log and warning box ----------------------------------------------------------

void S3DGui::writeToErrorLog(const QString &message, bool isError)
{
    // Widgets and the message lists may be touched only on the thread this object lives in. A
    // caller on another thread gets control back before its message is logged, and the lambda
    // holds its own copies of the arguments.
    if (QThread::currentThread() != thread()) {
        // Another thread's message is appended on the GUI thread, not lost.
        QMetaObject::invokeMethod(
            this, [this, message, isError] { writeToErrorLog(message, isError); }, Qt::QueuedConnection);
        return;
    }
    // This list keeps every message. m_pendingMessages holds just those that arrived while there
    // was no pane and is emptied by appendPending.
    m_errorLogMessages.append(message);
    if (m_errorLog)
        m_errorLog->appendMessage(message);
    else
        m_pendingMessages.append(message);

    if (m_batchMode) {
        if (SVisualizerApp *app = SVisualizerApp::existingInstance()) {
            if (S3DVisualizerScenario *scenario = app->currentScenario())
                scenario->writeErrorLog(message);
        }
        // Whoever runs the batch reads its messages from standard error.
        if (!message.trimmed().isEmpty()) {
            // The message is passed as an argument to "%s", not as the format itself, so a percent
            // sign in it is printed as it stands. Flushing at once lets a reading process see each
            // line without delay.
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
            std::fflush(stderr);
        }
    }

    // Once an error has been logged, later ordinary messages blink red too, so that the error's
    // signal is not overwritten. A message, an error and another message give yellow, red, red, as
    // long as m_errorLogged is not cleared in between.
    const bool yellow = !isError && !m_errorLogged;
    m_lastBlinkColor = QLatin1String(yellow ? kYellowBlink : kRedBlink);
    if (m_errorLog && BUFUIFramework::exists()) {
        if (SVisualizerApp *app = SVisualizerApp::existingInstance())
            app->startBlinkingPage(m_errorLog, m_lastBlinkColor);
    }
    // Set after the colour has been chosen; the error itself is red through isError, and the flag
    // matters for the messages that follow.
    if (isError)
        m_errorLogged = true;
}

void S3DGui::appendPending()
{
    // The list is emptied before the first append, so no message can be replayed twice. The
    // messages go out in the order they came in, and m_errorLog must already be set.
    const QStringList pending = std::exchange(m_pendingMessages, {});
    for (const QString &message : pending)
        m_errorLog->appendMessage(message);
}

// Shows text literally except for its line breaks. The breaks are parked under a marker while the
// angle brackets are escaped: "a<b<br>c" becomes "a<b$br$c", then "a&lt;b$br$c", and finally
// "a&lt;b<br>c" inside the html tags. Escaping first would turn the breaks into visible text. An
// '&' is left alone, so an entity in the text still counts as one.
QString S3DGui::warningHtml(const QString &text)
{
    QString html = text;
    html.replace(QLatin1String("<br>"), QLatin1String("$br$"));
    html.replace(u'<', QLatin1String("&lt;"));
    html.replace(u'>', QLatin1String("&gt;"));
    html.replace(QLatin1String("$br$"), QLatin1String("<br>"));
    return QLatin1String("<html>") + html + QLatin1String("</html>");
}

void S3DGui::showWarning(const QString &text, int unused)
{
    Q_UNUSED(unused)
    if (m_batchMode) {
        // Nobody is present to answer a box in a batch run; the log also
        // echoes it to standard error.
        writeToErrorLog(text);
        return;
    }
    QString html = warningHtml(text);
    // One box is made and reused for later warnings, which is why its text is cleared after each
    // run.
    if (!m_warningBox) {
        m_warningBox = new SMessageBox(QMessageBox::Warning, QStringLiteral("Kelio"), QString(),
                                       QMessageBox::Ok | QMessageBox::Cancel, s3dGuiMainWindow(),
                                       Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
        m_warningBox->setModal(true);
    }
    // The open box runs its own event loop, from which this method can be entered again. The new
    // text is then added to the box on screen instead of stacking a second one: "A" followed by
    // "B" gives the two html pieces with a <br> between them. This inner call returns at once,
    // without waiting for an answer.
    if (m_warningOpen) {
        const QString current = m_warningBox->text();
        if (!current.isEmpty())
            html.prepend(QLatin1String("<br>"));
        m_warningBox->setText(current + html);
        return;
    }
    m_warningBox->setText(html);
    // Set before the box runs and cleared after it, so that a call arriving in between takes the
    // appending branch above.
    m_warningOpen = true;
    SMessageBox::run(*m_warningBox);
    m_warningOpen = false;
    // The pointer is tested again because the main window, and the box with it, may have been
    // destroyed while the box was open.
    if (m_warningBox)
        m_warningBox->setText(QString());
}

// ---- slots ------------------------------------------------------------------------------------

void S3DGui::slotPlanarViewClicked()
{
    SViewTBEventHandler::instance()->planarViewClicked();
}

void S3DGui::slotSpeedSliderMoved(int position)
{
    SAnimationTBEventHandler::instance()->speedSliderMoved(position);
}

void S3DGui::slotSimulationProgressSliderMoved(int position)
{
    SAnimationTBEventHandler::instance()->simulationProgressSliderMoved(position);
}

void S3DGui::slotResetViewClicked()
{
    SViewTBEventHandler::instance()->resetView();
}

// Empties the pane; the messages collected in m_errorLogMessages stay.
void S3DGui::slotClearErrorLog()
{
    if (m_errorLog)
        m_errorLog->clearLog();
}

// The boxes round to their decimals and clamp to their range, while the scenario keeps the values
// as given. updateCoordinateFields relies on that to fill the boxes again after their format
// changes.
void S3DGui::showSelectionCoordinates(double x, double y, double z)
{
    showBoxValue(0, x);
    showBoxValue(1, y);
    showBoxValue(2, z);
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr)
        scenario->setSelectionCoordinates(x, y, z);
}

void S3DGui::slotXSpinBoxEditingFinish()
{
    if (m_xSpin)
        slotXSpinBoxValueChanged(m_xSpin->value());
}

void S3DGui::slotYSpinBoxEditingFinish()
{
    if (m_ySpin)
        slotYSpinBoxValueChanged(m_ySpin->value());
}

void S3DGui::slotZSpinBoxEditingFinish()
{
    if (m_zSpin)
        slotZSpinBoxValueChanged(m_zSpin->value());
}

void S3DGui::slotErrorLogClicked() {}

// Logs the text as an ordinary message, so it does not set the error flag.
void S3DGui::slotWriteToErrorLog(QString string)
{
    writeToErrorLog(string, false);
}

void S3DGui::changeButtonStateAccordingToView(int layoutCode)
{
    // The actions are updated for whatever code is passed; the chooser below follows only when the
    // code names one of its entries.
    SActionStates::applyView(this, layoutCode);
    if (!m_viewChooser || layoutCode < 0 || layoutCode >= m_viewChooser->count()
        || m_viewChooser->currentIndex() == layoutCode)
        return;
    // The chooser is following a view that has already changed. With its signals on, this would
    // look like the user choosing a view and could start the change again.
    const QSignalBlocker blocker(m_viewChooser);
    m_viewChooser->setCurrentIndex(layoutCode);
}

void S3DGui::slotSetStateOfActionsInTransformGroup(bool on)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (!app)
        return;
    QActionGroup *group = app->guiLayout()->actionGroup(QStringLiteral("V3D.TB.transformGroup"));
    if (!group)
        return;
    const QActionGroup::ExclusionPolicy policy = group->exclusionPolicy();
    // In an exclusive group, checking each action would uncheck the one before it, and only the
    // last would stay checked. The policy is lifted while all of them are set and then put back as
    // it was found.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (QAction *action : group->actions())
        action->setChecked(on);
    group->setExclusionPolicy(policy);
}

void S3DGui::slotProgressBarCanceled()
{
    // The loader polls the flag between its steps and rolls the load back.
    if (SVisualizerApp *app = SVisualizerApp::existingInstance()) {
        if (S3DVisualizerScenario *scenario = app->currentScenario())
            scenario->setLoadAborted(true);
    }
}

void S3DGui::slotKelioStateChanged(int state)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    // Without a scenario there is nowhere to record the state, so tool tips, texts and enabled
    // states stay as they are too.
    if (!scenario || !scenario->guiStates())
        return;
    scenario->guiStates()->setEmulationState(state);
    // The state is the index in the combo box. 0 enables the node map, the advanced emulation
    // action and the packet sniffer, and names the run "Run Emulation"; 1 disables the three and
    // names it "Run Simulation".
    const bool emulation = state == 0;
    const QString run = emulation ? QStringLiteral("Run Emulation") : QStringLiteral("Run Simulation");
    if (m_liveTrace)
        m_liveTrace->setToolTip(run);
    BUFGUILayout *layout = app->guiLayout();
    // Only what the mode's description made counts; the layout answers
    // unknown names with placeholders.
    const auto described = [layout](const char *name) -> QAction * {
        QAction *action = layout ? layout->action(QLatin1String(name)) : nullptr;
        return action && layout->actions().contains(action) ? action : nullptr;
    };
    // The Tools menu's entry of the same name opens the live-execution
    // settings: only the tool bar's Run says what a run will be.
    if (QAction *action = described("V3D.TB.liveTrace"))
        action->setText(run);
    for (const char *name : {"V3D.TB.kelioVirtualNodeMap", "V3D.TB.kelioAdvancedEmulation"}) {
        if (QAction *action = described(name))
            action->setEnabled(emulation);
    }
    if (m_packetSniffer)
        m_packetSniffer->setEnabled(emulation);
}

void S3DGui::slotSetKelioComboBoxEnabled(bool on)
{
    if (m_emulationStateCombo)
        m_emulationStateCombo->setEnabled(on);
}

// ---- coordinate boxes --------------------------------------------------------------------------

void S3DGui::updateCoordinateFields(S3DVisualizerScenario *scenario)
{
    // Switches labels, decimals and ranges of the three boxes to the scenario's coordinate system,
    // then shows the stored selection again. Without a scenario or its configuration the boxes
    // keep their present format.
    if (!scenario || !scenario->configGlobal())
        return;
    const bool cartesian = scenario->configGlobal()->settings()->coordinateSystem == 0;
    static const char *const cartesianLabels[3] = {"X: ", " Y: ", " Z: "};
    static const char *const geographicLabels[3] = {"Lat: ", " Lon: ", " Alt: "};
    // Latitude and longitude have their natural ranges; altitudes and
    // metres keep the canvas-wide one.
    static const double geographicLimits[3] = {90, 180, 999999999.99};
    static const int geographicDecimals[3] = {6, 6, 2};
    for (int axis = 0; axis < 3; ++axis) {
        if (QLabel *label = m_coordinateLabels[axis].data())
            label->setText(QLatin1String(cartesian ? cartesianLabels[axis] : geographicLabels[axis]));
        QDoubleSpinBox *box = coordinateSpinBox(axis);
        if (!box)
            continue;
        const double limit = cartesian ? 999999999.99 : geographicLimits[axis];
        // Changing decimals or range can round or clamp the value in the box, which would be
        // reported as a change of value.
        const QSignalBlocker quiet(box);
        // Decimals come before the range because QDoubleSpinBox rounds its limits to the decimals
        // in force.
        box->setDecimals(cartesian ? 2 : geographicDecimals[axis]);
        box->setRange(-limit, limit);
    }
    // The boxes may have lost digits, so the values come from the scenario and not from the boxes.
    // A stored 48.137154 shows as 48.14 with two decimals and comes back in full once the box has
    // six.
    const SVector3 stored = scenario->selectionCoordinates();
    showSelectionCoordinates(stored.x, stored.y, stored.z);
}

void S3DGui::setXCoordinateLabel(const QString &text)
{
    // A text set this way lasts until updateCoordinateFields next runs, which writes the labels of
    // the coordinate system over it.
    if (m_coordinateLabels[0])
        m_coordinateLabels[0]->setText(text);
}

void S3DGui::setYCoordinateLabel(const QString &text)
{
    if (m_coordinateLabels[1])
        m_coordinateLabels[1]->setText(text);
}

void S3DGui::setZCoordinateLabel(const QString &text)
{
    if (m_coordinateLabels[2])
        m_coordinateLabels[2]->setText(text);
}

void S3DGui::setZCoordinateValue(double z)
{
    // Changes the display alone: the selected point does not move, and the scenario's stored
    // coordinates stay as they were.
    showBoxValue(2, z);
}

void S3DGui::setCoordinateBoxesEnabled(bool on)
{
    for (int axis = 0; axis < 3; ++axis)
        if (QDoubleSpinBox *box = coordinateSpinBox(axis))
            box->setEnabled(on);
}

void S3DGui::showBoxValue(int axis, double value)
{
    QDoubleSpinBox *box = coordinateSpinBox(axis);
    if (!box)
        return;
    // The program writing a box is no edit: nothing may move.
    const QSignalBlocker quiet(box);
    // The box rounds to its decimals and clamps to its range, so what it shows can differ from the
    // value passed in.
    box->setValue(value);
}

void S3DGui::slotXSpinBoxValueChanged(double value)
{
    // The value is passed along instead of being read from the box, so a caller may give one that
    // the box does not hold.
    moveSelectionAlong(0, value);
}

void S3DGui::slotYSpinBoxValueChanged(double value)
{
    moveSelectionAlong(1, value);
}

void S3DGui::slotZSpinBoxValueChanged(double value)
{
    moveSelectionAlong(2, value);
}

void S3DGui::moveSelectionAlong(int axis, double value)
{
    // Each link of this chain may be missing, and the null runs through to the last test. Without
    // exactly one point to move, the edit has no effect.
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    SHierarchy *current = scenario ? scenario->currentHierarchy().data() : nullptr;
    S3DScene *scene = current ? current->scene() : nullptr;
    SAbstractPoint *point = scene ? scene->singleSelectedPoint() : nullptr;
    if (!point)
        return;
    // A position needs all three coordinates, so the other two are read from their boxes and the
    // edited axis is then replaced. Boxes showing 10, 20, 5 and a call for axis 1 with 25 give 10,
    // 25, 5. A missing box counts as 0.
    double at[3];
    for (int i = 0; i < 3; ++i) {
        QDoubleSpinBox *box = coordinateSpinBox(i);
        at[i] = box ? box->value() : 0.0;
    }
    at[axis] = value;
    SHierarchy *owner = point->hierarchy();
    // The boxes hold absolute coordinates, while the point is placed relative to the hierarchy
    // that owns it. A point without an owner takes the numbers unchanged.
    const SVector3 display = owner ? owner->toLocalCoordinates(at[0], at[1], at[2]) : SVector3(at[0], at[1], at[2]);
    // A position no number names (typed by a caller, or made by bounds
    // gone infinite) moves nothing, and the box shows where it stands.
    if (!std::isfinite(at[0]) || !std::isfinite(at[1]) || !std::isfinite(at[2]) || !std::isfinite(display.x)
        || !std::isfinite(display.y) || !std::isfinite(display.z)) {
        const SVector3 there = point->absolutePosition();
        showBoxValue(axis, axis == 0 ? there.x : axis == 1 ? there.y : there.z);
        return;
    }
    bool allowed = true;
    // Only the first two axes are limited by the parent's bounds; the height of a constrained
    // hierarchy is not checked.
    if (axis < 2 && point->type() == SComponentKind::Hierarchy) {
        auto *hierarchy = qobject_cast<SHierarchy *>(point);
        if (hierarchy && hierarchy->isConstrained())
            allowed = constrainedMoveAllowed(scenario, hierarchy, axis, at[0], at[1]);
    }
    if (allowed)
        point->setDisplayPosition(display.x, display.y, display.z);
    // Views are redrawn through the split view of the current hierarchy; if it has none, there is
    // nothing to redraw here.
    if (auto *split = qobject_cast<SSplitViewWidget *>(current->splitView()))
        split->updateViews();
    scenario->setModified(true);
}

// Tests whether the hierarchy's centre may go to x, y without any part of it leaving the parent.
// On refusal it tells the user the permitted ranges, puts the box of the edited axis back to the
// present position and returns false, so the caller only has to skip the move.
bool S3DGui::constrainedMoveAllowed(S3DVisualizerScenario *scenario, SHierarchy *hierarchy, int axis, double x,
                                    double y)
{
    if (!scenario)
        return false;
    SHierarchy *parent = hierarchy->parentHierarchy();
    // A hierarchy without a parent has nothing to stay inside, so every position is allowed.
    if (!parent)
        return true;
    const bool latLon = scenario->configGlobal() && scenario->configGlobal()->settings()->coordinateSystem == 1;
    const QRectF b = latLon ? hierarchy->displayBounds() : hierarchy->bounds();
    const QRectF p = latLon ? parent->displayBounds() : parent->bounds();
    // The centre keeps the whole hierarchy inside its parent.
    const double left = p.x() + b.width() / 2;
    // The limits apply to the centre, so they lie half the hierarchy's size inside the parent's
    // edges. With a parent from 0 to 100 and a hierarchy 20 wide, left is 10 and width is 80,
    // which lets the centre run from 10 to 90.
    const double top = p.y() + b.height() / 2;
    // Becomes negative when the hierarchy is wider than its parent. The upper limit is then below
    // the lower one, and no position passes the test.
    const double width = p.width() - b.width();
    const double height = p.height() - b.height();
    // Bounds run with longitude along x and latitude along y, but the first box holds latitude.
    // The two are swapped here: latitude 48 and longitude 11 arrive as x = 48, y = 11 and are
    // tested as px = 11, py = 48.
    const double px = latLon ? y : x;
    const double py = latLon ? x : y;
    // Bounds that are no numbers, or infinite, allow no position at all.
    const auto finiteRect = [](const QRectF &r) {
        return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
    };
    // The sums are tested as well as their parts, since adding two finite numbers can still
    // overflow to infinity.
    const bool finite = finiteRect(b) && finiteRect(p) && std::isfinite(left) && std::isfinite(top) && std::isfinite(width) && std::isfinite(height)
        && std::isfinite(left + width) && std::isfinite(top + height);
    // Both ends are included, so a hierarchy may touch the edge of its parent.
    if (finite && px >= left && px <= left + width && py >= top && py <= top + height)
        return true;
    const QString text = latLon
        ? QStringLiteral("Specified value causing the constrained hierarchy to appear outside the canvas dimension. "
                         "\nSpecified value must be under range [%1 - %2] on Longitude axises and [%3 - %4] on "
                         "Latitude axises.")
        : QStringLiteral("Specified value causing the constrained hierarchy to appear outside the canvas dimension. "
                         "\nSpecified value must be under range [%1 - %2] on X axises and [%3 - %4] on Y axises.");
    // The limits go in as px range and then py range, which matches the longitude-first wording of
    // the geographic text. They are printed with six significant digits, so the figures shown can
    // be rounded.
    SMessageBox::warning(s3dGuiMainWindow(), QStringLiteral("Kelio"),
                         text.arg(left, 0, 'g', 6)
                             .arg(left + width, 0, 'g', 6)
                             .arg(top, 0, 'g', 6)
                             .arg(top + height, 0, 'g', 6),
                         QMessageBox::Ok);
    const SVector3 there = hierarchy->absolutePosition();
    // Two axes are enough here, because moveSelectionAlong does not ask for axis 2.
    showBoxValue(axis, axis == 0 ? there.x : there.y);
    return false;
}

// Narrows the first two boxes to the extent of the current hierarchy, so that a position outside
// it cannot be typed in. The altitude box keeps its range, since the bounds are flat.
void S3DGui::slotSetSpinXYZMaxMinValues()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    SHierarchy *current = scenario ? scenario->currentHierarchy().data() : nullptr;
    if (!current || !m_xSpin || !m_ySpin)
        return;
    // A scenario without a configuration is treated as cartesian.
    const bool cartesian = !scenario->configGlobal() || scenario->configGlobal()->settings()->coordinateSystem == 0;
    const QRectF b = cartesian ? current->bounds() : current->displayBounds();
    // Minimum and maximum along each axis of the bounds: x = -50 with a width of 200 gives -50 to
    // 150.
    const double first[2] = {b.x(), b.x() + b.width()};
    const double second[2] = {b.y(), b.y() + b.height()};
    // Bounds that are no numbers would make a box that holds nothing.
    for (double v : {first[0], first[1], second[0], second[1]})
        if (!std::isfinite(v))
            return;
    // Latitude is the first box and the second axis of the bounds.
    QDoubleSpinBox *alongFirst = cartesian ? m_xSpin.data() : m_ySpin.data();
    QDoubleSpinBox *alongSecond = cartesian ? m_ySpin.data() : m_xSpin.data();
    // A new range clamps the value already in the box, for example 600 to 500 when the maximum
    // drops to 500. With signals on, that would be announced as a change of value.
    const QSignalBlocker quietFirst(alongFirst);
    const QSignalBlocker quietSecond(alongSecond);
    alongFirst->setRange(first[0], first[1]);
    alongSecond->setRange(second[0], second[1]);
}

// ---- clocks ----------------------------------------------------------------------------------------

QString S3DGui::clockText(quint64 seconds)
{
    // Splits whole seconds into hours, minutes and seconds: 3725 gives 1, 2 and 5 and reads "01hr
    // : 02m : 05s". Hours do not wrap at a day, so 90000 seconds show as 25hr. Parts below 10 get
    // a leading zero.
    const quint64 parts[3] = {seconds / 3600, (seconds / 60) % 60, seconds % 60};
    static const QLatin1String units[3] = {QLatin1String("hr : "), QLatin1String("m : "), QLatin1String("s")};
    QString text;
    text.reserve(40);
    text += QLatin1String("<center>");
    for (int i = 0; i < 3; ++i) {
        if (parts[i] < 10)
            text += u'0';
        text += QString::number(parts[i]);
        text += units[i];
    }
    text += QLatin1String("</center>");
    return text;
}

// Lets through the current scenario alone, so that a run in another tab does not write its time
// over the clocks on screen.
void S3DGui::refreshTimeDisplay(S3DVisualizerScenario *scenario)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (scenario && app && app->gui() && scenario == app->currentScenario())
        app->gui()->slotUpdateSimulationTime(scenario);
}

void S3DGui::slotUpdateSimulationTime(S3DVisualizerScenario *scenario)
{
    if (!scenario)
        return;
    SEventProcessor *processor = scenario->eventProcessor();
    // Simulation time counts in nanoseconds, as the division for the label below shows, and the
    // total has to be in the same unit for the share to be right. Without an event processor the
    // time is 0.
    const quint64 t = processor ? processor->currentSimulationTime() : 0;
    // The total the simulator announced for this run, else the scenario's.
    qint64 total = processor ? qint64(processor->linkState()->totalSimulationTime()) : 0;
    // A total of zero or less means the run has announced none, and the configured time is used.
    // If that is missing too, the bar stays where it is, which also avoids dividing by zero.
    if (total <= 0)
        total = scenario->configGlobal() ? scenario->configGlobal()->simulationTime() : 0;
    if (m_progressBar && total > 0 && t <= quint64(total)) {
        // Thirty steps stand for the whole run: 45 of 90 seconds give 15. The fraction is cut off
        // when the bar is set, and since QProgressBar reports only real changes of its value, many
        // small advances in time pass without a signal.
        const double share = double(t) / double(total) * 30.0;
        if (share >= 0.0 && share <= 30.0)
            // Unblocked: the run handler follows the bar as it follows a
            // move by the user.
            m_progressBar->setValue(int(share));
    }
    // Dividing by 1000 three times turns nanoseconds into whole seconds, rounding down.
    if (m_simulationTimeLabel)
        m_simulationTimeLabel->setText(clockText(t / 1000 / 1000 / 1000));
    updateRealTimeLabel(scenario);
}

void S3DGui::updateRealTimeLabel(S3DVisualizerScenario *scenario)
{
    SGuiStates *states = scenario ? scenario->guiStates() : nullptr;
    if (!states || !m_realTimeLabel)
        return;
    // In step states 0, 1 and 3 the label follows the scenario's elapsed run time; in other states
    // it shows zero. A frozen run time overrides both, so the final figure stays on display.
    const int step = states->stepState();
    qint64 ms = step == 0 || step == 1 || step == 3 ? scenario->elapsedRunTime() : 0;
    if (states->isRunTimeFrozen())
        ms = states->finalRunTime();
    // A negative time is raised to 0 before the conversion to unsigned, which would otherwise turn
    // it into an enormous number of hours. Milliseconds are cut to whole seconds, so 61999 shows
    // as 1 minute and 1 second.
    m_realTimeLabel->setText(clockText(quint64(qMax<qint64>(0, ms)) / 1000));
}

// ---- interval dialogs ------------------------------------------------------

void S3DGui::createIntervalDialogs(QWidget *window)
{
    // The three dialogs differ in title, label and the last flag, which is true just for the
    // command interval: that dialog is made without a unit.
    const auto make = [window](const QString &title, const QString &label, bool withoutUnit) {
        auto *dialog = new SIntervalDialog(window, {}, title, withoutUnit);
        dialog->setLabelText(label);
        dialog->setMaximumSize(230, 90);
        return dialog;
    };
    m_stepTimeDialog = make(tr("Step Interval Time"), tr("Set Step Time"), false);
    m_stepCommandDialog = make(tr("Step Command Interval"), tr("Set Command Interval"), true);
    m_communicationIntervalDialog = make(tr("Communication Interval"), tr("Communication Interval"), false);
    // Comes last so that the three accessors below already return a dialog when the handler
    // receives this object, which is still inside its constructor at that moment.
    SConfigureMenuEventHandler::instance()->connectIntervalDialogs(this);
}

SIntervalDialog *S3DGui::stepTimeDialog() const
{
    return m_stepTimeDialog;
}

SIntervalDialog *S3DGui::stepCommandDialog() const
{
    return m_stepCommandDialog;
}

SIntervalDialog *S3DGui::communicationIntervalDialog() const
{
    return m_communicationIntervalDialog;
}
