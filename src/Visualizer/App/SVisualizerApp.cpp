/*
 * Runs the visualizer mode: it owns the GUI and the host, keeps the list of open scenarios and
 * answers the framework's requests for panes, menus, activation and closing. The constructor
 * publishes the object before it builds the GUI, and init() later binds actions and loads the
 * catalogue once the needed panes exist. The current scenario is derived from the list, the
 * current index and a closing mark, and changes to these are passed on to the host. The exit
 * handler, the popup runner and the resource locator are kept outside the object, so they do not
 * depend on its lifetime.
 */
#include "Visualizer/App/SVisualizerApp.h"

#include "CodeView/SCodeViewApp.h"
#include "ConfigFileParser/ConfigLog.h"
#include "Framework/BUFCustomSplitter.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUIFramework.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"
#include "Manager/StartUp.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SAbstractComponent.h"
#include "Visualizer/Views/SCentralTabWidget.h"
#include "Visualizer/App/SFileMenuEventHandler.h"
#include "Visualizer/App/SConfigureMenuEventHandler.h"
#include "Visualizer/App/SDesignerPanes.h"
#include "Visualizer/Scene/SEnvironmentResources.h"
#include "Visualizer/App/SResourceLocator.h"
#include "Visualizer/SimLink/SSocketHandler.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Visualizer/Views/SSplitViewWidget.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPrinter>
#include <QProgressDialog>

#include <cstdio>
#include <cstdlib>

namespace {
// Set inside the constructor and cleared at the end of the destructor, so existingInstance() gives
// null before the mode is made and after it is gone.
SVisualizerApp *s_visualizerInstance = nullptr;

// Built on first use, so a handler can be stored before the mode exists. While it is empty,
// quitForMissingResources() ends the process itself.
std::function<void(int)> &visualizerExitHandler()
{
    static std::function<void(int)> handler;
    return handler;
}

// When filled, it takes the place of the blocking menu.exec() in the event filter and receives the
// menu and the cursor position.
std::function<void(QMenu &, const QPoint &)> &visualizerPopupRunner()
{
    static std::function<void(QMenu &, const QPoint &)> runner;
    return runner;
}

// One locator serves all the lookups at the end of this file, so whatever it remembers from one
// call is there for the next.
SResourceLocator &visualizerLocator()
{
    static SResourceLocator locator;
    return locator;
}

// Empty when there is no mode, no current scenario or no file name. A relative name such as
// "untitled_2" gives the process's working directory, because absolutePath() resolves against it.
QString visualizerScenarioFolder()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    if (!scenario || scenario->fileName().isEmpty())
        return {};
    return QFileInfo(scenario->fileName()).absolutePath();
}

// The run actions, in the order the mode binds them.
struct VisualizerRunAction
{
    const char *name;
    void (S3DGui::*bind)(QAction *);
};

const VisualizerRunAction kVisualizerRunActions[] = {
    {"V3D.TB.play", &S3DGui::setPlayAction},
    {"V3D.TB.rewind", &S3DGui::setRewindAction},
    {"V3D.TB.rewindToStart", &S3DGui::setRewindToStartAction},
    {"V3D.TB.stop", &S3DGui::setStopAction},
    {"V3D.TB.forward", &S3DGui::setForwardAction},
    {"V3D.TB.forwardToEnd", &S3DGui::setForwardToEndAction},
    {"V3D.TB.analyzeStatFile", &S3DGui::setAnalyzeStatFileAction},
    {"V3D.TB.switchToDesigner", &S3DGui::setSwitchToDesignerAction},
    {"V3D.TB.step", &S3DGui::setStepAction},
    {"V3D.TB.liveTrace", &S3DGui::setLiveTraceAction},
    {"V3D.MN.Tools.RecordTrace", &S3DGui::setRecordTraceAction},
    {"V3D.TB.toggleTimer", &S3DGui::setToggleTimerAction},
};
} // namespace

// The constructor has already stored the same pointer, so code it runs can find the mode without
// coming back here and building a second one. The event filter is installed only on creation, and
// thus once, provided the application object exists by then.
SVisualizerApp *SVisualizerApp::instance()
{
    if (!s_visualizerInstance) {
        s_visualizerInstance = new SVisualizerApp;
        if (QCoreApplication *app = QCoreApplication::instance())
            app->installEventFilter(s_visualizerInstance);
    }
    return s_visualizerInstance;
}

SVisualizerApp *SVisualizerApp::existingInstance()
{
    return s_visualizerInstance;
}

SVisualizerApp::SVisualizerApp()
    : BUFApplication(false)
    , m_gui(nullptr)
    , m_printer(std::make_unique<QPrinter>(QPrinter::ScreenResolution))
{
    // The GUI object's panes look the mode up while they are built.
    s_visualizerInstance = this;
    // The host gets the address of the member clipboard. The destructor deletes the host in its
    // body, before members are destroyed, so that address stays valid for the host's whole life.
    m_host = new SVisualizerHost(this);
    m_host->setClipboard(&m_clipboard);
    connectHost();
    // Models, icons and the environment make their resources once the mode exists.
    registerModelAndEnvironmentResources();
    m_gui = new S3DGui;
    // The parsing core's messages belong in the error log pane (and, in a
    // batch run, in the scenario's "ErrorLog.txt"), like the loader's own. The
    // GUI is looked up per message, so a message met while the mode is torn
    // down still reaches standard error; one from another thread is queued to
    // the GUI thread by the log itself.
    ConfigLog::setDefaultSink([](const QString &text, bool isError) {
        SVisualizerApp *app = SVisualizerApp::existingInstance();
        if (S3DGui *gui = app ? app->gui() : nullptr) {
            gui->writeToErrorLog(text, isError);
            return;
        }
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    });
    const QString userScenarios = kelioHome() + QLatin1String("/scenarios/user");
    const QFileInfo folder(userScenarios);
    if (folder.isDir() && folder.isWritable()) {
        m_lastScenarioPath = userScenarios;
    } else {
        // The installation is read-only: the dialogs start in the user's own
        // scenario folder.
        const QString own =
            QDir::cleanPath(BorvaleManagerApp::userFilePath(QString()) + QLatin1String("scenarios/user"));
        QDir().mkpath(own);
        m_lastScenarioPath = own;
    }
    m_lastAnimationFolder = userScenarios;
}

// The order matters. The event filter goes first, so no application event enters a half-destroyed
// mode. The socket handler is deleted while the GUI and the host still exist, and the log sink is
// reset before the GUI it writes to disappears. The instance pointer is cleared last, so
// destructors of the GUI and the host can still look the mode up.
SVisualizerApp::~SVisualizerApp()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
    delete SSocketHandler::existingInstance();
    ConfigLog::setDefaultSink({});
    delete m_gui;
    m_gui = nullptr;
    delete m_host;
    m_host = nullptr;
    if (s_visualizerInstance == this)
        s_visualizerInstance = nullptr;
}

QString SVisualizerApp::appResourceDirectory() const
{
    return QStringLiteral("/gui/icons/3Dvisualizer");
}

QString SVisualizerApp::fetchXMLFile() const
{
    return QStringLiteral("Visualizer.xml");
}

// ---- event filter -----------------------------------------------------------

bool SVisualizerApp::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the application object and therefore sees events for objects of every
    // kind; whatever is no widget leaves here at once.
    if (!watched || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    // Returning true swallows the press of the Alt key itself. A press of F with Alt held has the
    // key F, not Alt, and goes on to its widget.
    if (type == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Alt)
        return true;
    if (type != QEvent::ContextMenu)
        return false;
    // Without a help database the event is passed on, and the widget can open its own context
    // menu.
    if (!BorvaleManagerApp::isHelpDatabasePresent())
        return false;
    const QPoint globalPos = static_cast<QContextMenuEvent *>(event)->globalPos();
    // Kept because the menu entry below calls slotShowAdvancedHelp() without a text, and that slot
    // then finds the widget again by this position.
    m_lastContextMenuPos = globalPos;
    QWidget *under = QApplication::widgetAt(globalPos);
    if (!under || under->whatsThis().isEmpty())
        return false;
    static const char *const helpClasses[] = {"QToolButton", "QToolBar", "SSDToolSetToolButton", "QPushButton",
                                               "QComboBox"};
    // This is the widget's exact class, compared by name and not by inheritance. A subclass of a
    // listed class counts only if it is listed itself, as SSDToolSetToolButton is.
    const QByteArray className = under->metaObject()->className();
    bool helpful = false;
    for (const char *name : helpClasses)
        helpful = helpful || className == name;
    if (!helpful)
        return false;
    QMenu menu(BUFMainWindow::instance());
    QAction *help = menu.addAction(QStringLiteral("Help"));
    connect(help, &QAction::triggered, this, [this] { slotShowAdvancedHelp(); });
    if (visualizerPopupRunner())
        visualizerPopupRunner()(menu, QCursor::pos());
    else
        menu.exec(QCursor::pos());
    // The event is consumed, so the widget's own context menu does not follow the help menu.
    return true;
}

// An empty text is replaced by the "What's This" text of the widget at the last context menu
// position. If that is empty as well, a warning is shown and the manager is not asked.
void SVisualizerApp::slotShowAdvancedHelp(QString text, QWidget *widget)
{
    if (text.isEmpty()) {
        if (QWidget *under = QApplication::widgetAt(m_lastContextMenuPos))
            text = under->whatsThis();
    }
    if (text.isEmpty()) {
        m_gui->showWarning(QStringLiteral("No Help text is set."));
        return;
    }
    BorvaleManagerApp *manager = BorvaleManagerApp::instance();
    // The slot is called by name at run time. Checking its signature first means a manager without
    // it is passed over quietly, where invokeMethod() alone would print a Qt warning.
    if (manager && manager->metaObject()->indexOfSlot("slotShowAdvancedHelp(QString,QWidget*)") >= 0)
        QMetaObject::invokeMethod(manager, "slotShowAdvancedHelp", Q_ARG(QString, text), Q_ARG(QWidget *, widget));
}

// ---- mode interface ----------------------------------------------------------

bool SVisualizerApp::requiredPanesPresent() const
{
    // init() depends on this check: afterwards it uses the central tab widget and the tool set
    // widget without testing them for null.
    return m_gui->centralTabWidget() && m_gui->tableView() && m_gui->toolSetWidget()
           && m_gui->animationFilterWidget();
}

QString SVisualizerApp::missingResourcesText()
{
    return QStringLiteral("Current KELIO_HOME [%1] does not contain all the resources required to run the "
                          "application, Application will quit now.")
        .arg(kelioHome());
}

// A batch run appends the message to "ErrorLog.txt" in the working directory and prints it, since
// a message box would wait for a click. With an exit handler installed the function returns to its
// caller; otherwise it does not return.
void SVisualizerApp::quitForMissingResources(bool batch)
{
    const QString text = missingResourcesText();
    if (batch) {
        QFile log(QStringLiteral("ErrorLog.txt"));
        if (log.open(QIODevice::Append | QIODevice::Text))
            log.write(text.toUtf8() + '\n');
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
    } else {
        SMessageBox::critical(BUFMainWindow::instance(), QStringLiteral("Kelio"), text, QMessageBox::Ok);
    }
    if (visualizerExitHandler()) {
        visualizerExitHandler()(1);
        return;
    }
    // quit() only asks a running event loop to end and has no effect before one has started, so
    // std::exit() is what ends the process here, with code 1.
    QCoreApplication::quit();
    std::exit(1);
}

// The handler is called with 1 instead of ending the process, after which init() returns false.
// Passing an empty function brings the default exit back.
void SVisualizerApp::setExitHandler(std::function<void(int)> handler)
{
    visualizerExitHandler() = std::move(handler);
}

void SVisualizerApp::setPopupRunner(std::function<void(QMenu &, const QPoint &)> runner)
{
    visualizerPopupRunner() = std::move(runner);
}

// Each step writes its name to the trace before it runs, so the last entry tells how far the start
// got. The only early return is for missing panes, and it comes before anything is connected or
// loaded.
bool SVisualizerApp::init()
{
    m_initTrace.clear();
    m_initTrace << QStringLiteral("requiredPanes");
    if (!requiredPanesPresent()) {
        quitForMissingResources(m_gui->isBatchMode());
        return false;
    }

    SDomDocumentHolder *catalogue = SDomDocumentHolder::instance();
    if (!m_gui->isBatchMode()) {
        m_initTrace << QStringLiteral("connectKeywordDatabase");
        SCodeViewApp *codeView = SCodeViewApp::instance();
        // Connected before the load below is started, so the end of a load that completes within
        // that call is still noticed. A batch run goes without this connection.
        connect(catalogue, &SDomDocumentHolder::signalLoadingFinished, codeView, &SCodeViewApp::slotCreateSmartDB);
    }
    m_initTrace << QStringLiteral("loadCatalogue");
    catalogue->slotLoadAllXmlFiles();

    m_initTrace << QStringLiteral("connectCommandLine");
    if (BorvaleManagerApp *manager = BorvaleManagerApp::instance()) {
        // The command line's scenario opens once both the catalogue and the
        // command line are ready; the manager's handler decides.
        if (manager->metaObject()->indexOfSlot("slotCheckForAnyConfigFile()") >= 0) {
            // The manager is also the context object of the connection, so Qt drops the connection
            // with the manager and the captured pointer is not used after that.
            connect(catalogue, &SDomDocumentHolder::signalLoadingFinished, manager,
                    [manager] { QMetaObject::invokeMethod(manager, "slotCheckForAnyConfigFile"); });
        }
    }

    m_initTrace << QStringLiteral("bindRunActions");
    BUFGUILayout *layout = guiLayout();
    // The setter is called through its member pointer: for the first row this amounts to
    // m_gui->setPlayAction() with the action named "V3D.TB.play".
    for (const VisualizerRunAction &entry : kVisualizerRunActions)
        (m_gui->*entry.bind)(layout->action(QLatin1String(entry.name)));

    m_initTrace << QStringLiteral("disableUnavailableActions");
    disableUnavailableActions();

    m_initTrace << QStringLiteral("setGuiInitialState");
    slotSetGuiInitialState();

    m_initTrace << QStringLiteral("buildToolBars");
    m_gui->buildToolBars(layout);

    m_initTrace << QStringLiteral("toolSetTitle");
    m_gui->toolSetWidget()->setToolsetTitle(QStringLiteral("Standard"));

    m_initTrace << QStringLiteral("raiseToolSet");
    raiseToolSetPage();

    m_initTrace << QStringLiteral("moveLeftHandle");
    if (BUFMainWindow *window = BUFMainWindow::existingInstance()) {
        if (BUFCustomSplitter *splitter = window->centralSplitter()) {
            if (BUFSplitterHandle *handle = splitter->handle(1))
                handle->moveBy(-150);
        }
    }

    // The help viewer starts on all manuals, once the main window has settled.
    m_initTrace << QStringLiteral("searchFilterTimer");
    if (BorvaleManagerApp *manager = BorvaleManagerApp::instance())
        QTimer::singleShot(1000, manager, &BorvaleManagerApp::slotSearchFilterChanged);

    m_initTrace << QStringLiteral("updateCloseButton");
    m_gui->centralTabWidget()->updateCloseButton();
    return true;
}

void SVisualizerApp::raiseToolSetPage()
{
    if (BUFUIFramework::exists())
        raisePage(guiLayout()->widget(QStringLiteral("V3D.CL.ToolSet")));
}

bool SVisualizerApp::confirmClose()
{
    // A running batch experiment keeps its scenario, so the program stays:
    // said before any other mode closes.
    bool batch = m_batchExperimentRunning;
    // One running batch is enough to refuse, whether it shows in the mode's own flag or in any
    // open scenario. A scenario without GUI states counts as idle.
    for (const S3DVisualizerScenario *scenario : std::as_const(m_scenarios))
        batch = batch || (scenario->guiStates() && scenario->guiStates()->isBatchRunning());
    if (!batch)
        return true;
    SMessageBox::critical(BUFMainWindow::existingInstance(), QStringLiteral("Kelio"),
                          QStringLiteral("Scenario can't be closed as Batch Experiment is in progress."),
                          QMessageBox::Ok);
    return false;
}

// Simulator connections are deleted before the views are removed one by one. The closed flag is
// set first, so code called during the removals already sees it. The result is true even when a
// view stays; the flag, set back to false, records that the close stopped early.
bool SVisualizerApp::close()
{
    m_closed = true;
    if (SSocketHandler *handler = SSocketHandler::existingInstance()) {
        for (S3DVisualizerScenario *scenario : std::as_const(m_scenarios))
            handler->deleteConnection(scenario->eventProcessor(), false);
    }
    while (!m_scenarios.isEmpty() && m_gui->centralTabWidget()) {
        const qsizetype before = m_scenarios.size();
        // Progress is measured by the list's size. With three scenarios, a removal that leaves two
        // lets the loop go on, while one that reports success but leaves three ends it.
        if (!m_gui->centralTabWidget()->removeCurrentView(true) || m_scenarios.size() >= before) {
            // A view that cannot go (a batch experiment runs) keeps the mode
            // open instead of repeating the removal for ever.
            m_closed = false;
            break;
        }
    }
    return true;
}

bool SVisualizerApp::activate()
{
    if (SSplitViewWidget *view = m_gui->currentSplitView())
        m_gui->changeButtonStateAccordingToView(view->layoutCode());
    // Switching the mode in has enabled every one of its actions.
    if (SCentralTabWidget *tabs = m_gui->centralTabWidget())
        tabs->updateCloseButton();
    // ... the run actions included: they follow the current scenario again,
    // and so does the per-node entry, which needs a live run and one device.
    m_gui->syncRunActions(currentScenario());
    SConfigureMenuEventHandler::instance()->updateDynamicStatisticsAction();
    // The counterpart of deactivate(), which closes the current scenario's shown views when the
    // mode is left.
    SHierarchy::reopenMarkedViews(currentScenario());
    // Only the first activation raises the tool set page; later ones leave the page that is in
    // front alone.
    if (m_firstActivation) {
        raiseToolSetPage();
        m_firstActivation = false;
    }
    return true;
}

bool SVisualizerApp::deactivate()
{
    SHierarchy::closeShownViews(currentScenario());
    return true;
}

// Turns a layout name into its pane. An existing canvas is handed out again, while the other names
// call their create function on each request. An unknown name gives null.
QWidget *SVisualizerApp::fetchWidget(const QString &name, QWidget *parent)
{
    S3DGui *g = m_gui;
    if (name == QLatin1String("V3D.WS.OpenGLCanvas"))
        return g->openGLCanvas() ? g->openGLCanvas() : g->createOpenGLCanvas(parent);
    if (name == QLatin1String("V3D.WS.WatchWindow"))
        return g->createWatchWindow(parent);
    if (name == QLatin1String("V3D.WS.AlertWindow"))
        return g->createAlertTable(parent);
    if (name == QLatin1String("V3D.CB.TableView"))
        return g->createTableView(parent);
    if (name == QLatin1String("V3D.WS.BatchExperiment"))
        return g->createBatchExperimentWidget(parent);
    if (name == QLatin1String("V3D.CL.PropertyListView"))
        return g->createPropertyListView(parent);
    if (name == QLatin1String("V3D.CL.ToolSet"))
        return g->createToolSetWidget(parent);
    if (name == QLatin1String("V3D.CL.AnimationFilterView"))
        return g->createAnimationFilterView(parent);
    if (name == QLatin1String("V3D.CB.OutputWindow"))
        return g->createOutputWindow(parent);
    if (name == QLatin1String("V3D.CB.ErrorLog"))
        return g->createErrorLog(parent);
    return nullptr;
}

// The recent files come first, then the configure menus, whose handler returns true for a menu
// that needs nothing further here. Only a menu that is still empty after both gets the disabled
// placeholder entry.
void SVisualizerApp::updateDynamicMenu(const QString &menuName, QMenu *menu)
{
    if (!menu)
        return;
    if (menuName == QLatin1String("V3D.MN.recentFileMenu")) {
        SFileMenuEventHandler::instance()->fillRecentFileMenu(menu);
        return;
    }
    // The configure menus stay empty without a scenario, once the box has
    // said why.
    if (SConfigureMenuEventHandler::instance()->fillMenu(menuName, menu))
        return;
    // The window menu lists nothing of its own. An empty menu would open
    // nothing at all, so it says so instead.
    if (menu->isEmpty()) {
        QAction *entry = menu->addAction(QStringLiteral("No windows to list"));
        entry->setEnabled(false);
    }
}

void SVisualizerApp::processDynamicMenuChoice(const QString &menuName, int id, const QString &text)
{
    Q_UNUSED(id)
    // Opened from the event loop: the menu is rebuilt on every show, and the
    // load runs pending events to paint its progress, which could delete the
    // entry whose action is still on the stack.
    if (menuName == QLatin1String("V3D.MN.recentFileMenu")) {
        // The text is captured by value, because the menu entry it came from may be gone by the
        // time the queued call runs.
        QMetaObject::invokeMethod(this, [this, text] { openRecentScenario(text); }, Qt::QueuedConnection);
        return;
    }
    SConfigureMenuEventHandler::instance()->menuTriggered(menuName, text);
}

void SVisualizerApp::openRecentScenario(const QString &path)
{
    SFileMenuEventHandler::instance()->openRecentFile(path);
    m_lastScenarioPath = QFileInfo(path).absoluteFilePath();
}

QString SVisualizerApp::errMsg() const
{
    return {};
}

// ---- scenario list -------------------------------------------------------

S3DVisualizerScenario *SVisualizerApp::currentScenario() const
{
    // Besides an index outside the list, the entry marked as closing also gives null. With index 2
    // and closing index 2, the third scenario is still in the list but is no longer offered as
    // current.
    if (m_currentIndex < 0 || m_currentIndex >= m_scenarios.size() || m_currentIndex == m_closingIndex)
        return nullptr;
    return m_scenarios.at(m_currentIndex);
}

int SVisualizerApp::indexOfScenario(S3DVisualizerScenario *scenario) const
{
    return int(m_scenarios.indexOf(scenario));
}

// The current index stays as it is, yet the current scenario can change: with index 0 and an empty
// list there is none, and the first scenario appended becomes current at once. Hence the sync.
void SVisualizerApp::addScenario(S3DVisualizerScenario *scenario)
{
    if (!scenario)
        return;
    m_scenarios.append(scenario);
    syncCurrentScenario();
}

// The entry leaves the list and the host is updated before anything is deleted. After
// markCurrentScenarioClosing() the closing mark still stands, so the neighbour that slides into
// the freed position is not taken for current until setCurrentIndex() lifts the mark. A scenario
// whose simulator is running is taken off the list but not deleted here.
void SVisualizerApp::removeScenario(S3DVisualizerScenario *scenario)
{
    if (!scenario)
        return;
    m_scenarios.removeAll(scenario);
    syncCurrentScenario();
    if (m_previousScenario == scenario)
        m_previousScenario = nullptr;
    // A scenario that is already tearing itself down only leaves the list;
    // deleting it here as well would delete it twice.
    if (!scenario->isSimulatorRunning() && !scenario->isBeingDestroyed())
        delete scenario;
}

// From here on currentScenario() gives null for this position, although the scenario is still
// listed. setCurrentIndex() removes the mark.
void SVisualizerApp::markCurrentScenarioClosing()
{
    m_closingIndex = m_currentIndex;
    syncCurrentScenario();
}

// The host is handed the scenario itself and does not follow the list, so this has to run after
// each change to the list, the current index or the closing mark.
void SVisualizerApp::syncCurrentScenario()
{
    m_host->setCurrentScenario(currentScenario());
}

bool SVisualizerApp::isCutInProgress() const
{
    return m_host->isCutInProgress();
}

void SVisualizerApp::setCutInProgress(bool on)
{
    m_host->setCutInProgress(on);
}

bool SVisualizerApp::isPasteInProgress() const
{
    return m_host->isPasteInProgress();
}

void SVisualizerApp::setPasteInProgress(bool on)
{
    m_host->setPasteInProgress(on);
}

// Asks for the existing mode only, so a call before the mode is made, or after it is gone, returns
// null instead of creating it.
S3DVisualizerScenario *SVisualizerApp::activeScenario()
{
    SVisualizerApp *app = existingInstance();
    return app ? app->currentScenario() : nullptr;
}

SSplitViewWidget *SVisualizerApp::activeSplitView()
{
    SVisualizerApp *app = existingInstance();
    return app && app->gui() ? app->gui()->currentSplitView() : nullptr;
}

// Keeps the stamps strictly rising even if two runs start within one second or the clock is set
// back. With a stamp of 1000, a clock reading 1000 or 990 gives 1001, and one reading 1005 gives
// 1005.
void SVisualizerApp::stampNewRun()
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    m_runStamp = now > m_runStamp ? now : m_runStamp + 1;
}

// After a close the same index can stand for a different scenario, so the mark is cleared and the
// host updated even if the number is unchanged. The range is not checked here; an index such as -1
// makes currentScenario() return null.
void SVisualizerApp::setCurrentIndex(int index)
{
    const bool changed = index != m_currentIndex;
    m_currentIndex = index;
    m_closingIndex = -1;
    syncCurrentScenario();
    // Paste depends on the new tab's run state.
    if (changed)
        slotUpdateStateForPasteButton();
}

// A lone scenario whose first tab is titled "Default Scene" counts as none and gives 0. Next to a
// second scenario it does count, and the result is 2.
int SVisualizerApp::scenarioCount() const
{
    const int count = int(m_scenarios.size());
    if (count == 1) {
        SCentralTabWidget *tabs = m_gui->centralTabWidget();
        if (tabs && tabs->count() > 0 && tabs->tabText(0) == QLatin1String("Default Scene"))
            return 0;
    }
    return count;
}

bool SVisualizerApp::anyScenarioModified() const
{
    for (const S3DVisualizerScenario *scenario : m_scenarios)
        if (scenario->isModified())
            return true;
    return false;
}

// Searches from the newest entry backwards and uses the first name that starts with the prefix,
// not the highest number. The names "untitled_1", "a.config" and "untitled_2" give 3; without any
// such name, or if no plain number follows the prefix, the result is 1.
int SVisualizerApp::nextUntitledNumber() const
{
    const QString prefix = QStringLiteral("untitled_");
    for (qsizetype i = m_scenarios.size() - 1; i >= 0; --i) {
        QString path = m_scenarios.at(i)->fileName();
        if (!path.startsWith(prefix))
            continue;
        path.remove(prefix);
        bool ok = false;
        const int number = path.toInt(&ok);
        return ok ? number + 1 : 1;
    }
    return 1;
}

// Compares paths without regard to case and makes the matching scenario current. While a batch
// experiment runs the result is false even for a match, although the index has been switched by
// then.
bool SVisualizerApp::activateOpenScenario(const QString &path)
{
    const QList<S3DVisualizerScenario *> scenarios = m_scenarios;
    for (qsizetype i = 0; i < scenarios.size(); ++i) {
        if (scenarios.at(i)->fileName().compare(path, Qt::CaseInsensitive) != 0)
            continue;
        setCurrentIndex(int(i));
        return !m_batchExperimentRunning;
    }
    return false;
}

// Matches the trace file instead of the scenario file, and a running batch experiment does not
// alter the result.
bool SVisualizerApp::activateOpenAnimation(const QString &path)
{
    const QList<S3DVisualizerScenario *> scenarios = m_scenarios;
    for (qsizetype i = 0; i < scenarios.size(); ++i) {
        if (scenarios.at(i)->traceFilePath().compare(path, Qt::CaseInsensitive) != 0)
            continue;
        setCurrentIndex(int(i));
        return true;
    }
    return false;
}

void SVisualizerApp::clearClipboard()
{
    // The lists are copied and the clipboard emptied before the first delete, so code reached from
    // a destructor finds an empty clipboard and no pointers to freed copies.
    const QList<SAbstractComponent *> components = m_clipboard.components;
    const QList<SAbstractComponent *> hierarchies = m_clipboard.hierarchies;
    m_clipboard.components.clear();
    m_clipboard.hierarchies.clear();
    // The copies by id are among the lists' copies, deleted below.
    m_clipboard.nodesById.clear();
    m_clipboard.subnetsById.clear();
    // Every copy is the clipboard's, annotations and the scenario level as
    // well; links and applications go before the ends they list at.
    for (SAbstractComponent *c : components)
        delete c;
    for (SAbstractComponent *c : hierarchies)
        delete c;
}

// ---- small services ------------------------------------------------------------

bool SVisualizerApp::setProgressValue(int value)
{
    QProgressDialog *dialog = m_gui->progressDialog();
    if (!dialog)
        return false;
    // The direct connection runs the slot within this call, so the dialog has the new value when
    // the function returns.
    QMetaObject::invokeMethod(dialog, "setValue", Qt::DirectConnection, Q_ARG(int, value));
    return true;
}

// Qt stacks override cursors, so each call needs its own restoreCursor(). After two calls and one
// restore the busy cursor is still shown.
void SVisualizerApp::setBusyCursor()
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void SVisualizerApp::restoreCursor()
{
    QApplication::restoreOverrideCursor();
}

// This changes the directory of the whole process: relative paths used later, such as that of
// "ErrorLog.txt" above, resolve against the file's folder.
void SVisualizerApp::changeToFileDirectory(const QString &filePath)
{
    QDir::setCurrent(QFileInfo(filePath).absolutePath());
}

void SVisualizerApp::setCloseActionsEnabled(bool enabled)
{
    // Both names must be known to the layout, because the actions found are used directly.
    for (const char *name : {"V3D.MN.close", "V3D.MN.File.CloseAll"})
        guiLayout()->action(QLatin1String(name))->setEnabled(enabled);
}

void SVisualizerApp::raiseOutputWindow()
{
    if (BUFUIFramework::exists())
        raisePage(m_gui->outputWindow());
}

// Gives hours, minutes and seconds with at least two digits each, dropping the rest of the
// milliseconds. For 3725999 the hours are 1, the minutes 62 - 60 = 2 and the seconds 3725 - 3720 =
// 5, which reads "01:02:05". From 100 hours on, the first part simply grows to three digits.
QString SVisualizerApp::formatDuration(int milliseconds)
{
    const int hours = milliseconds / 3600000;
    const int minutes = milliseconds / 60000 - 60 * hours;
    const int seconds = milliseconds / 1000 - 60 * (milliseconds / 60000);
    const auto part = [](int value) {
        return value < 10 ? QStringLiteral("0") + QString::number(value) : QString::number(value);
    };
    return part(hours) + u':' + part(minutes) + u':' + part(seconds);
}

// ---- resource files ----------------------------------------------------------------

QString SVisualizerApp::locateResourceFile(const QString &name)
{
    // The current scenario's folder is worked out anew on each call, so the same name can lead to
    // another file after a tab switch.
    return visualizerLocator().locate(name, kelioHome(), visualizerScenarioFolder());
}

QString SVisualizerApp::iconFilePath(const QString &path)
{
    return visualizerLocator().iconFilePath(path, kelioHome(), visualizerScenarioFolder());
}

QString SVisualizerApp::findIconFile(const QString &path)
{
    // Only the home folder is passed on here, so unlike iconFilePath() this search is given
    // nothing from the current scenario.
    return visualizerLocator().findIconFile(path, kelioHome());
}

void SVisualizerApp::forgetUnresolvedResources()
{
    visualizerLocator().forgetMisses();
}
