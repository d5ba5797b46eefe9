/*
 * Starts the real application once and checks the visualizer mode from start-up to its help
 * dialog. initTestCase stores pointers to the manager, the visualizer app and its GUI, and the
 * test slots work on these same live objects, so state left by one slot is met by the next. Qt
 * Test runs the slots in the order they are declared, and the checks that expect no scenario rely
 * on running before the tests that open one. Where a test swaps a hook such as the popup runner or
 * the URL opener, it puts an empty one back before its captured locals go out of scope. A slot
 * ending in _data fills the rows for the slot of the same name without that ending.
 */
#include "support/Conditions.h"
#include "support/TestSupport.h"

#include "CodeView/SCodeViewApp.h"
#include "Framework/BUFCollapsiblePane.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUIFramework.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/ManagerCentralCanvas.h"
#include "Manager/SFileSystemWidget.h"
#include "Manager/SCustomDirectoryView.h"
#include "Manager/SMessageBox.h"
#include "Framework/BUFUrlOpener.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SKeyHelpDialog.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Visualizer/Views/SCentralTabWidget.h"
#include "Visualizer/App/SDesignerPanes.h"
#include "Visualizer/App/SEmulationPanes.h"
#include "Visualizer/App/SLogPanes.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSplashScreen>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextDocument>
#include <QTest>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace {
// Counts the key presses that reach it.
class KeyCounter : public QWidget
{
public:
    int presses = 0;

protected:
    // The base handler is not called, so the event stays accepted and is not passed on to a parent
    // widget; one press gives a count of exactly one.
    void keyPressEvent(QKeyEvent *) override { ++presses; }
};

// Stands in for the view toolbar handler: records which overload ran.
class ViewCommandTarget : public QObject
{
    Q_OBJECT
public:
    // Holds one entry per call in call order: "none" for the overload without arguments, "three:"
    // plus the arguments for the other. An empty list means that neither overload ran.
    QStringList calls;
    // Q_INVOKABLE lets the meta-object system find the method from its name as a string, which is
    // how setLastViewCommand receives it. Both overloads share that name, so only the arguments
    // decide which one runs.
    Q_INVOKABLE void panButtonClicked() { calls << QStringLiteral("none"); }
    Q_INVOKABLE void panButtonClicked(QString a, QString b, QString c)
    {
        // The three-argument form of arg() replaces all placeholders in one pass, so a "%2" inside
        // the first argument would stay as text. "Devices", "Router" and "x" give
        // "three:Devices,Router,x".
        calls << QStringLiteral("three:%1,%2,%3").arg(a, b, c);
    }
};
} // namespace

class TestVisualizerMode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void normalStart();
    void managerWidgets();
    void launchers_data();
    void launchers();
    void panesCreatedOnce_data();
    void panesCreatedOnce();
    void initOrderAndRunActions();
    void viewToolBar();
    void emulationToolBar();
    void toolSetPageRaised();
    void noScenarioOpen();
    void formatDuration_data();
    void formatDuration();
    void altAndHelpPopup();
    void errorLogBlinking_data();
    void errorLogBlinking();
    void errorLogFromWorkerThread();
    void clearLogEntry();
    void outputTextKeepsLastLines();
    void warningEscaping_data();
    void warningEscaping();
    void warningPilesUp();
    void batchWarningShowsNoBox();
    void progressDialog();
    void showOutputTextSwaps();
    void splitViewChooser();
    void batchPaneOnce();
    void repeatViewCommand_data();
    void repeatViewCommand();
    void hostFollowsCurrentScenario();
    void dynamicMenusOpen_data();
    void dynamicMenusOpen();
    void helpMenu();
    void shortcutText();

private:
    KelioTest::TemporaryHome m_home;
    // Held by pointer because warningPilesUp has to destroy the recorder and build a new one at a
    // chosen moment.
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    // These three pointers are filled by initTestCase and never deleted here. If that slot fails,
    // Qt Test does not run the test slots, so they can use the pointers without a null check.
    BorvaleManagerApp *m_manager = nullptr;
    SVisualizerApp *m_app = nullptr;
    S3DGui *m_gui = nullptr;
};

void TestVisualizerMode::initTestCase()
{
    // Set before the start-up runs, so that the application sees the stage directory from the
    // beginning. emulationToolBar later expects icon paths below this same directory. encodeName
    // turns the path into the platform's file name encoding.
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    // Installed before the start-up, so that a message box raised there is recorded instead of
    // waiting for a click that no one makes.
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    // The start-up sequence, as the entry point runs it.
    m_manager = KelioTest::startVisualizer(true);
    m_app = SVisualizerApp::existingInstance();
    // QVERIFY returns from the slot on failure, so gui() is not called on a null pointer.
    QVERIFY(m_app);
    m_gui = m_app->gui();
}

void TestVisualizerMode::cleanupTestCase()
{
    // Takes out whatever responder a test set last, before the recorder itself goes.
    SMessageBox::setResponder({});
    m_boxes.reset();
}

// Checks the state right after start-up, before another test switches the mode. It has to stay the
// first test, because launchers registers further applications and changes the active one.
void TestVisualizerMode::normalStart()
{
    BUFUIFramework *framework = BUFUIFramework::instance();
    const QList<BUFApplication *> apps = framework->registeredApps();
    QVERIFY(apps.size() >= 3);
    // QCOMPARE needs the same type on both sides, hence the cast to the base class here and in the
    // later comparisons of derived pointers.
    QCOMPARE(apps.at(0), static_cast<BUFApplication *>(m_manager));
    const qsizetype visualizer = apps.indexOf(m_app);
    const qsizetype codeView = apps.indexOf(SCodeViewApp::existingInstance());
    // indexOf gives -1 for an application that is not registered. A result above 0 therefore
    // proves both that the visualizer is registered and that it comes after the manager at index
    // 0; the next line does the same for the code viewer relative to the visualizer.
    QVERIFY(visualizer > 0);
    QVERIFY(codeView > visualizer);
    QCOMPARE(framework->activeApp(), static_cast<BUFApplication *>(m_app));
    QVERIFY(m_manager->guiLayout()->action(QStringLiteral("MAN.MT.Visualizer"))->isChecked());
    QWidget *canvas = m_manager->guiLayout()->widget(QStringLiteral("MAN.WS.CentralCanvas"));
    // The canvas has to be known to the layout and also sit inside the workspace in the widget
    // tree; either one alone would not show that the start page is in place.
    QVERIFY(m_manager->guiLayout()->widgets().contains(canvas));
    QVERIFY(m_manager->guiLayout()->workspace()->isAncestorOf(canvas));
    QVERIFY(m_app->isInitialized());
}

void TestVisualizerMode::managerWidgets()
{
    QWidget parent;
    QWidget *canvas = m_manager->fetchWidget(QStringLiteral("MAN.WS.CentralCanvas"), &parent);
    QVERIFY(canvas);
    QCOMPARE(m_manager->fetchWidget(QStringLiteral("MAN.WS.CentralCanvas"), &parent), canvas);
    // The start page holds the logo canvas and a thin strip beside it.
    QVERIFY(canvas->findChild<ManagerCentralCanvas *>(QStringLiteral("CentralCanvas")));
    // findChild without a name returns the first label it meets, so this holds as long as the thin
    // strip is that label.
    QCOMPARE(canvas->findChild<QLabel *>()->maximumWidth(), 5);
    QVERIFY(!m_manager->fetchWidget(QStringLiteral("MAN.CLL.ChoiceMenu"), &parent));
    // The file browser is built once, with the manager's GUI.
    QWidget *browser = m_manager->fetchWidget(QStringLiteral("MAN.CL.FileSytemView"), &parent);
    QVERIFY(qobject_cast<SFileSystemWidget *>(browser));
    QCOMPARE(m_manager->fetchWidget(QStringLiteral("MAN.CL.FileSytemView"), &parent), browser);
    // The qobject_cast above has already proved the type, so a static_cast is enough to reach
    // view().
    QCOMPARE(m_manager->directoryView(), static_cast<SFileSystemWidget *>(browser)->view());
    QVERIFY(!m_manager->fetchWidget(QStringLiteral("MAN.WS.Unknown"), &parent));
}

void TestVisualizerMode::launchers_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("action");
    QTest::newRow("code viewer") << "slotOpenCodeView" << "MAN.MT.SourceEditor";
    QTest::newRow("visualizer") << "slotOpen3DVisualizer" << "MAN.MT.Visualizer";
    // Two different slots lead to the same mode: this row expects the same action to be checked,
    // and launchers then compares the active application with m_app.
    QTest::newRow("scenario app is the visualizer") << "slotOpenScenarioApp" << "MAN.MT.Visualizer";
    QTest::newRow("analyzer") << "slotOpenAnalyzer" << "MAN.MT.Analyzer";
    QTest::newRow("tracer") << "slotOpenPacketTracer" << "MAN.MT.Tracer";
    // Besides repeating a launch after other modes were opened, this last row leaves the
    // visualizer as the active application for the tests that follow.
    QTest::newRow("visualizer again") << "slotOpen3DVisualizer" << "MAN.MT.Visualizer";
}

// Launches the mode twice through the manager's slot and checks after each launch that its action
// is checked and its application is active. The rows build on each other, since applications
// registered by one row stay registered for the next.
void TestVisualizerMode::launchers()
{
    QFETCH(QString, slot);
    QFETCH(QString, action);
    BUFUIFramework *framework = BUFUIFramework::instance();
    const qsizetype before = framework->registeredApps().size();
    // Called by name, as the slot comes from the data table. invokeMethod returns false when no
    // slot of that name exists, so a wrong name fails here and not later.
    QVERIFY(QMetaObject::invokeMethod(m_manager, slot.toLatin1().constData()));
    QAction *launcher = m_manager->guiLayout()->action(action);
    QVERIFY(launcher->isChecked());
    BUFApplication *active = framework->activeApp();
    QVERIFY(active && active != m_manager);
    QVERIFY(framework->registeredApps().contains(active));
    // A second launch registers nothing new and keeps the mode active.
    QVERIFY(QMetaObject::invokeMethod(m_manager, slot.toLatin1().constData()));
    QVERIFY(launcher->isChecked());
    QCOMPARE(framework->activeApp(), active);
    // The first launch may register one application and the second may add none. For a mode that
    // is already registered the count simply stays at its old value.
    QVERIFY(framework->registeredApps().size() <= before + 1);
    // Only the visualizer has an instance stored in the test, so only its rows can be compared
    // with an exact object.
    if (action == QLatin1String("MAN.MT.Visualizer"))
        QCOMPARE(active, static_cast<BUFApplication *>(m_app));
}

void TestVisualizerMode::panesCreatedOnce_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"V3D.WS.OpenGLCanvas", "V3D.WS.WatchWindow", "V3D.WS.AlertWindow", "V3D.CB.TableView",
                             "V3D.WS.BatchExperiment", "V3D.CL.PropertyListView", "V3D.CL.ToolSet",
                             "V3D.CL.AnimationFilterView", "V3D.CB.OutputWindow", "V3D.CB.ErrorLog"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Takes the pane already held by the layout and then asks for it by name with a foreign parent.
// Getting the same pointer back twice shows that fetchWidget returns the existing pane and does
// not build one for the new parent. An unknown name has to give null.
void TestVisualizerMode::panesCreatedOnce()
{
    QFETCH(QString, name);
    QWidget *built = m_app->guiLayout()->widget(name);
    QVERIFY(m_app->guiLayout()->widgets().contains(built));
    // A parent on the stack: a pane moved below it would be destroyed with it when the slot
    // returns, and the later tests would lose that pane.
    QWidget other;
    QCOMPARE(m_app->fetchWidget(name, &other), built);
    QCOMPARE(m_app->fetchWidget(name, &other), built);
    QVERIFY(!m_app->fetchWidget(QStringLiteral("V3D.WS.NoSuchPane"), &other));
}

void TestVisualizerMode::initOrderAndRunActions()
{
    const QStringList expected = {"requiredPanes", "connectKeywordDatabase", "loadCatalogue", "connectCommandLine",
                                  "bindRunActions", "disableUnavailableActions", "setGuiInitialState", "buildToolBars",
                                  "toolSetTitle", "raiseToolSet",
                                  "moveLeftHandle", "searchFilterTimer", "updateCloseButton"};
    // The whole list is compared, so a step that is added, dropped or moved makes the test fail. A
    // deliberate change of the initialisation order has to be made in the expected list as well.
    QCOMPARE(m_app->initTrace(), expected);

    BUFGUILayout *layout = m_app->guiLayout();
    // Ties each action name to the accessor that should return that action, so an action bound to
    // the wrong accessor shows up. The name also serves as the failure message, which tells which
    // entry of the loop went wrong.
    const QList<QPair<const char *, QAction *>> bound = {
        {"V3D.TB.play", m_gui->playAction()},
        {"V3D.TB.rewind", m_gui->rewindAction()},
        {"V3D.TB.rewindToStart", m_gui->rewindToStartAction()},
        {"V3D.TB.stop", m_gui->stopAction()},
        {"V3D.TB.forward", m_gui->forwardAction()},
        {"V3D.TB.forwardToEnd", m_gui->forwardToEndAction()},
        {"V3D.TB.analyzeStatFile", m_gui->analyzeStatFileAction()},
        {"V3D.TB.switchToDesigner", m_gui->switchToDesignerAction()},
        {"V3D.TB.step", m_gui->stepAction()},
        {"V3D.TB.liveTrace", m_gui->liveTraceAction()},
        {"V3D.MN.Tools.RecordTrace", m_gui->recordTraceAction()},
        {"V3D.TB.toggleTimer", m_gui->toggleTimerAction()},
    };
    for (const auto &entry : bound) {
        QVERIFY2(entry.second, entry.first);
        // Being non-null and having the right name is not enough: an action created apart from the
        // layout would pass both of those checks but be missing from this list.
        QVERIFY2(layout->actions().contains(entry.second), entry.first);
        QCOMPARE(entry.second->objectName(), QString::fromLatin1(entry.first));
    }
    QVERIFY(m_gui->globalDynamicStatisticsAction());
    QVERIFY(m_gui->communicationIntervalAction());
    QVERIFY(layout->actions().contains(m_gui->globalDynamicStatisticsAction()));
    QVERIFY(layout->actions().contains(m_gui->communicationIntervalAction()));
    // Switching the mode in enables every action of its layout, but the run
    // actions follow the current scenario again: with none open they stay
    // greyed.
    QVERIFY(!m_app->currentScenario());
    QVERIFY(!m_gui->analyzeStatFileAction()->isEnabled());
    QVERIFY(!m_gui->playAction()->isEnabled());
    QVERIFY(!m_gui->liveTraceAction()->isEnabled());

    // Binding disables the three actions at once; a null analyze action is
    // ignored and keeps the bound one.
    QAction analyze;
    // The locals are destroyed in reverse order, so the spare GUI and the spare layout go before
    // the three actions they point to. Keep the actions declared first.
    QAction statistics;
    QAction interval;
    // The names are set before the actions are registered. buildToolBars has to pick these two out
    // of the layout and hand them back through the accessors checked below.
    statistics.setObjectName(QStringLiteral("V3D.MN.globalDynamicStatistics"));
    interval.setObjectName(QStringLiteral("V3D.MN.communicationInterval"));
    BUFGUILayout spareLayout(nullptr);
    spareLayout.registerAction(&statistics);
    spareLayout.registerAction(&interval);
    S3DGui spare;
    // Null on a GUI that has nothing bound yet: the accessor stays null and the call does no harm
    // to the later binding.
    spare.setAnalyzeStatFileAction(nullptr);
    QVERIFY(!spare.analyzeStatFileAction());
    spare.setAnalyzeStatFileAction(&analyze);
    QCOMPARE(spare.analyzeStatFileAction(), &analyze);
    // A new QAction starts out enabled, so finding it disabled proves that the binding did it. The
    // same goes for the two actions checked after buildToolBars.
    QVERIFY(!analyze.isEnabled());
    spare.setAnalyzeStatFileAction(nullptr);
    QCOMPARE(spare.analyzeStatFileAction(), &analyze);
    spare.buildToolBars(&spareLayout);
    QCOMPARE(spare.globalDynamicStatisticsAction(), &statistics);
    QCOMPARE(spare.communicationIntervalAction(), &interval);
    QVERIFY(!statistics.isEnabled());
    QVERIFY(!interval.isEnabled());
}

void TestVisualizerMode::viewToolBar()
{
    QComboBox *chooser = m_gui->viewChooser();
    QVERIFY(chooser);
    QCOMPARE(chooser->count(), 5);
    // The order matters as well as the texts, because the index stands for the view:
    // splitViewChooser relies on 3 being "3D View" and 4 being "Split Screen".
    const QStringList items = {"X-Y View", "Y-Z View", "X-Z View", "3D View", "Split Screen"};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(chooser->itemText(i), items.at(i));
    QCOMPARE(chooser->toolTip(), QStringLiteral("Change view"));
    QCOMPARE(chooser->statusTip(), QStringLiteral("Change view type"));
    QCOMPARE(chooser->whatsThis(), QStringLiteral("Dadorirov Toolbars"));
    // Without a focus policy the box does not take the keyboard focus on a click or by Tab, so key
    // presses keep going to the widget that had it.
    QCOMPARE(chooser->focusPolicy(), Qt::NoFocus);

    struct Button
    {
        QPushButton *button;
        const char *text, *tip, *status;
    };
    const Button buttons[] = {
        {m_gui->resetViewButton(), "Reset View", "Reset current view", "Resets the current view to the initial view"},
        {m_gui->savedViewsButton(), "Saved Views", "Change current camera view",
         "Allows user to change the current view to the selected view"},
        {m_gui->overviewButton(), "Overview", "Toggle planar view On/Off", "Toggles planar view On/Off"},
    };
    QToolBar *toolBar = m_app->guiLayout()->toolBar(QStringLiteral("V3D.TB.viewToolBar"));
    for (const Button &b : buttons) {
        QVERIFY(b.button);
        QCOMPARE(b.button->text(), QString::fromLatin1(b.text));
        QCOMPARE(b.button->toolTip(), QString::fromLatin1(b.tip));
        QCOMPARE(b.button->statusTip(), QString::fromLatin1(b.status));
        QCOMPARE(b.button->whatsThis(), QStringLiteral("Dadorirov Toolbars"));
        QCOMPARE(b.button->minimumWidth(), 90);
        // isAncestorOf also accepts a button nested in a container inside the toolbar, so this
        // does not fix how the toolbar arranges its content.
        QVERIFY(toolBar->isAncestorOf(b.button));
    }
}

void TestVisualizerMode::emulationToolBar()
{
    QToolBar *toolBar = m_gui->emulationToolBar();
    QVERIFY(toolBar);
    QCOMPARE(toolBar->objectName(), QStringLiteral("V3D.TB.kelioEmulationToolBar"));
    const QList<QAction *> actions = toolBar->actions();
    // Checked before the positions below are used, since at() with an index outside the list is
    // not allowed.
    QCOMPARE(actions.size(), 5);
    // A plain widget in a toolbar is represented by a QWidgetAction that wraps it. The first two
    // entries are of that kind, so they are cast and then compared through defaultWidget().
    auto *combo = qobject_cast<QWidgetAction *>(actions.at(0));
    auto *sniffer = qobject_cast<QWidgetAction *>(actions.at(1));
    QVERIFY(combo && sniffer);
    QCOMPARE(combo->defaultWidget(), static_cast<QWidget *>(m_gui->emulationStateCombo()));
    QCOMPARE(sniffer->defaultWidget(), static_cast<QWidget *>(m_gui->packetSnifferWidget()));
    QCOMPARE(actions.at(2)->objectName(), QStringLiteral("V3D.TB.kelioVirtualNodeMap"));
    QCOMPARE(actions.at(3)->objectName(), QStringLiteral("V3D.TB.kelioAdvancedEmulation"));
    QVERIFY(actions.at(4)->isSeparator());

    QComboBox *state = m_gui->emulationStateCombo();
    QCOMPARE(state->count(), 2);
    QCOMPARE(state->itemText(0), QStringLiteral("Emulation"));
    QCOMPARE(state->itemText(1), QStringLiteral("Simulation"));
    QVERIFY(!state->itemIcon(0).isNull());
    QVERIFY(!state->itemIcon(1).isNull());
    // The expected path is built from the absolute stage directory, so locateResourceFile has to
    // return a full path and not one relative to the working directory.
    const QString icons = QDir(KelioTest::stageDir()).absolutePath() + QLatin1String("/gui/icons/3Dvisualizer/");
    QCOMPARE(SVisualizerApp::locateResourceFile(QStringLiteral("dropdown_E.png")),
             icons + QLatin1String("dropdown_E.png"));
}

// Checks the outcome of the raiseToolSet step seen in the initialisation trace: the page currently
// on top of the region's stack has to be the one that contains the tool set.
void TestVisualizerMode::toolSetPageRaised()
{
    QCOMPARE(m_gui->toolSetWidget()->toolsetTitle(), QStringLiteral("Standard"));
    BUFCollapsibleRegion *left = BUFMainWindow::instance()->collapsibleRegion(1);
    QWidget *page = left->pageStack()->currentWidget();
    QVERIFY(page);
    // isAncestorOf is false for the widget itself, so the tool set has to lie inside the page and
    // may not be the page.
    QVERIFY(page->isAncestorOf(m_gui->toolSetWidget()));
}

// The tab widget has to exist even while it has no tabs, since it is built with the GUI and not
// with the first scenario.
void TestVisualizerMode::noScenarioOpen()
{
    QVERIFY(!m_app->currentScenario());
    QCOMPARE(m_app->scenarioCount(), 0);
    QVERIFY(m_gui->centralTabWidget());
    QCOMPARE(m_gui->centralTabWidget()->count(), 0);
}

// Covers the split into hours, minutes and seconds. 3723000 ms is 3600000 + 120000 + 3000, hence
// "01:02:03". Milliseconds are cut off, not rounded: 999 gives zero seconds, and 3599999 stays at
// "00:59:59" although one more millisecond would make a full hour.
void TestVisualizerMode::formatDuration_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << "00:00:00";
    QTest::newRow("1h 2m 3s") << 3723000 << "01:02:03";
    QTest::newRow("under a second") << 999 << "00:00:00";
    QTest::newRow("59m 59s") << 3599999 << "00:59:59";
    // The hours are not wrapped into days and the field grows past two digits. The product is
    // 360000000, which still fits a 32-bit int.
    QTest::newRow("100 hours") << 100 * 3600000 << "100:00:00";
}

void TestVisualizerMode::formatDuration()
{
    QFETCH(int, ms);
    QFETCH(QString, text);
    QCOMPARE(SVisualizerApp::formatDuration(ms), text);
}

void TestVisualizerMode::altAndHelpPopup()
{
    KeyCounter target;
    target.show();
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    // sendEvent delivers at once and passes the application's event filters first. A count of zero
    // means that the Alt press was taken before it reached the widget.
    QApplication::sendEvent(&target, &alt);
    QCOMPARE(target.presses, 0);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // The counterpart to the Alt press: an ordinary key has to get through, which also proves that
    // the counter works and the zero above means something.
    QApplication::sendEvent(&target, &letter);
    QCOMPARE(target.presses, 1);

    QToolButton button;
    button.setWhatsThis(QStringLiteral("Run"));
    button.resize(60, 30);
    button.show();
    // The button has to be on screen before its position is mapped and before the platform is
    // asked which widget lies under that point.
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    const QPoint global = button.mapToGlobal(QPoint(10, 10));
    QStringList popups;
    // The runner notes the entries and returns, so no menu waits for a choice. It captures a local
    // list by reference and therefore has to be replaced before this slot ends.
    SVisualizerApp::setPopupRunner([&popups](QMenu &menu, const QPoint &) {
        for (QAction *a : menu.actions())
            popups << a->text();
    });

    const QByteArray home = qgetenv("KELIO_HOME");
    QTemporaryDir install;
    // Calls the filter directly instead of sending the event, so its return value can be read:
    // true means that the event was consumed and the widget's own menu would not appear.
    const auto rightClick = [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), global);
        return m_app->eventFilter(&button, &event);
    };
    // No help database: the widget's own menu works as usual.
    qputenv("KELIO_HOME", QFile::encodeName(install.path()));
    QVERIFY(!rightClick());
    QVERIFY(popups.isEmpty());
    // With the database the "Help" entry pops up instead.
    QVERIFY(QDir().mkpath(install.path() + QLatin1String("/documentation/HelpResource/Database")));
    QFile db(install.path() + QLatin1String("/documentation/HelpResource/Database/help.db"));
    // An empty file is enough, because the entry depends on the file being there and not on its
    // content.
    QVERIFY(db.open(QIODevice::WriteOnly));
    db.close();
    // The result is only stored here. The environment and the popup runner are restored first, so
    // a failure or a skip in the lines below does not leak this test's temporary directory into
    // later tests.
    const bool consumed = rightClick();
    qputenv("KELIO_HOME", home);
    SVisualizerApp::setPopupRunner({});
    if (QApplication::widgetAt(global) != &button)
        KELIO_SKIP_UNLESS_PROMISED("The platform cannot tell the widget under a point");
    QVERIFY(consumed);
    QCOMPARE(popups, QStringList{QStringLiteral("Help")});
}

// The rows spell out the colour rule. A note blinks yellow and an error red; once red, a later
// note does not turn it back, so "note, error, note" gives yellow, red, red. Only the signal that
// blinking has stopped resets this, as in the last row, where the note after the reset is yellow
// again.
void TestVisualizerMode::errorLogBlinking_data()
{
    QTest::addColumn<QList<bool>>("errors");
    QTest::addColumn<bool>("clearBeforeLast");
    QTest::addColumn<QStringList>("colours");
    const QString y = QString::fromLatin1(S3DGui::kYellowBlink);
    const QString r = QString::fromLatin1(S3DGui::kRedBlink);
    QTest::newRow("three notes") << QList<bool>{false, false, false} << false << QStringList{y, y, y};
    QTest::newRow("error then note") << QList<bool>{true, false} << false << QStringList{r, r};
    QTest::newRow("note, error, note") << QList<bool>{false, true, false} << false << QStringList{y, r, r};
    QTest::newRow("tab made current") << QList<bool>{true, false} << true << QStringList{r, y};
}

void TestVisualizerMode::errorLogBlinking()
{
    QFETCH(QList<bool>, errors);
    QFETCH(bool, clearBeforeLast);
    QFETCH(QStringList, colours);
    // The GUI is shared, so the colour left by an earlier row or test has to be reset. Without
    // this, the row of three notes could start out red.
    emit BUFMainWindow::instance()->tabBlinkingStopped();
    QStringList seen;
    for (qsizetype i = 0; i < errors.size(); ++i) {
        if (clearBeforeLast && i == errors.size() - 1)
            emit BUFMainWindow::instance()->tabBlinkingStopped();
        m_gui->writeToErrorLog(QStringLiteral("message %1").arg(i), errors.at(i));
        seen << m_gui->lastBlinkColor();
    }
    QCOMPARE(seen, colours);
    // Only the end of the log is compared, since it still holds the messages of earlier rows.
    QVERIFY(m_gui->errorLog()->toPlainText().endsWith(QStringLiteral("message %1").arg(errors.size() - 1)));
}

void TestVisualizerMode::errorLogFromWorkerThread()
{
    const QString text = QStringLiteral("Received 7 event with an invalid format.");
    QThread *worker = QThread::create([gui = m_gui, text] { gui->writeToErrorLog(text, false); });
    worker->start();
    // Waiting here blocks the GUI thread, so its event loop does not run meanwhile. The worker
    // finishes only if writeToErrorLog returns without waiting for the GUI thread; otherwise this
    // would time out after five seconds.
    QVERIFY(worker->wait(5000));
    // Deleting a QThread that is still running aborts the program. The successful wait above rules
    // that out.
    delete worker;
    // Queued to the GUI thread, not dropped.
    QTRY_VERIFY(m_gui->errorLog()->toPlainText().endsWith(text));
}

// The menu is built anew for each opening and its last entry reflects the log at that moment. That
// is why the test creates one menu while the log is empty and a second one after writing to it.
void TestVisualizerMode::clearLogEntry()
{
    m_gui->slotClearErrorLog();
    std::unique_ptr<QMenu> empty(m_gui->errorLog()->createLogMenu());
    QCOMPARE(empty->actions().constLast()->text(), QStringLiteral("Clear Log"));
    QVERIFY(!empty->actions().constLast()->isEnabled());
    m_gui->writeToErrorLog(QStringLiteral("something"));
    std::unique_ptr<QMenu> filled(m_gui->errorLog()->createLogMenu());
    QVERIFY(filled->actions().constLast()->isEnabled());
    filled->actions().constLast()->trigger();
    QVERIFY(m_gui->errorLog()->toPlainText().isEmpty());
}

void TestVisualizerMode::outputTextKeepsLastLines()
{
    SOutputText output;
    for (int i = 0; i < SOutputText::kMaximumLines + 150; ++i)
        output.append(QStringLiteral("line %1").arg(i));
    QCOMPARE(output.document()->blockCount(), SOutputText::kMaximumLines);
    QCOMPARE(output.document()->firstBlock().text(), QStringLiteral("line 150"));
    std::unique_ptr<QMenu> menu(output.createOutputMenu());
    // As in the error log, clearing is the last entry of the menu, so an entry added after it
    // would break this line.
    menu->actions().constLast()->trigger();
    QVERIFY(output.toPlainText().isEmpty());
}

// Gives the rule for turning a message into rich text: angle brackets are escaped, then the two
// accepted spellings of a line break come out as a real one, and the result is wrapped once in
// html tags. Other tags stay visible as text, and only the lower-case break is recognised.
void TestVisualizerMode::warningEscaping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");
    QTest::newRow("plain") << "Done" << "<html>Done</html>";
    QTest::newRow("angle brackets") << "a <b> c" << "<html>a &lt;b&gt; c</html>";
    QTest::newRow("both breaks") << "one<br>two$br$three" << "<html>one<br>two<br>three</html>";
    QTest::newRow("ampersand kept") << "x & y" << "<html>x & y</html>";
    QTest::newRow("script") << "<script>" << "<html>&lt;script&gt;</html>";
    QTest::newRow("upper-case BR stays text") << "<BR>" << "<html>&lt;BR&gt;</html>";
}

void TestVisualizerMode::warningEscaping()
{
    QFETCH(QString, text);
    QFETCH(QString, html);
    QCOMPARE(S3DGui::warningHtml(text), html);
}

void TestVisualizerMode::warningPilesUp()
{
    QStringList shown;
    // Replaces the recorder's responder for this test and captures a local list by reference, so
    // it must be gone before the slot returns. Each call stands for one box that waits for an
    // answer.
    SMessageBox::setResponder([this, &shown](QMessageBox &box) -> int {
        shown << box.text();
        // Limits the nested warning to the first box. If the second warning opened a box of its
        // own, this responder would run again and add further texts, so the count of two checked
        // below would fail.
        if (shown.size() == 1) {
            // Raised while the first is still waiting: added, no second box.
            m_gui->showWarning(QStringLiteral("second"));
            // Reads the same box a second time. The first entry is the text at opening, this one
            // the text after the nested warning was added to it.
            shown << box.text();
        }
        return QMessageBox::Ok;
    });
    m_gui->showWarning(QStringLiteral("first <1>"));
    // The old recorder goes first: its destructor clears the responder the
    // new one sets, and a later box would wait for a click.
    m_boxes.reset();
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0), QStringLiteral("<html>first &lt;1&gt;</html>"));
    QCOMPARE(shown.at(1), QStringLiteral("<html>first &lt;1&gt;</html><br><html>second</html>"));
    QVERIFY(m_gui->warningBox());
    QCOMPARE(m_gui->warningBox()->windowTitle(), QStringLiteral("Kelio"));
    QCOMPARE(m_gui->warningBox()->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
    QVERIFY(m_gui->warningBox()->isModal());
    // The box object is kept for reuse, so its text has to be emptied once it was answered.
    // Otherwise the next warning would be appended to these two.
    QVERIFY(m_gui->warningBox()->text().isEmpty());
}

void TestVisualizerMode::batchWarningShowsNoBox()
{
    // Drops boxes recorded by earlier tests, so that an empty list below speaks for this warning
    // alone.
    m_boxes->clear();
    m_gui->setBatchMode(true);
    m_gui->showWarning(QStringLiteral("Port in use"));
    // Switched back before the checks, so a failure does not leave the shared GUI in batch mode
    // for the following tests. In batch mode the text is still kept, but in the error log.
    m_gui->setBatchMode(false);
    QVERIFY(m_boxes->boxes().isEmpty());
    QVERIFY(m_gui->errorLog()->toPlainText().endsWith(QStringLiteral("Port in use")));
}

void TestVisualizerMode::progressDialog()
{
    QProgressDialog *dialog = m_gui->progressDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isModal());
    // Without a push button and without the close button tested below, the dialog offers no
    // control for cancelling; the program decides when it goes away.
    QVERIFY(dialog->findChildren<QPushButton *>().isEmpty());
    QVERIFY(dialog->windowFlags() & Qt::CustomizeWindowHint);
    QVERIFY(!(dialog->windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(dialog->parentWidget(), static_cast<QWidget *>(BUFMainWindow::instance()));
    QCOMPARE(dialog->maximum(), 100);
    QVERIFY(m_app->setProgressValue(40));
    QCOMPARE(dialog->value(), 40);
    // The dialog is modal and shared. Resetting and hiding it keeps it from blocking the windows
    // used by later tests.
    dialog->reset();
    dialog->hide();
    m_gui->setProgressText(QStringLiteral("Loading File"));
    QCOMPARE(dialog->labelText(), QStringLiteral("<center>Loading File</center>"));
}

void TestVisualizerMode::showOutputTextSwaps()
{
    QWidget *window = m_gui->outputWindow();
    // Both outputs are created without a parent and deleted by this test at the end. A replaced
    // output is only hidden and taken out of the layout, not destroyed, which is why the first one
    // can be shown again later.
    auto *first = new SOutputText;
    auto *second = new SOutputText;
    m_gui->showOutputText(first);
    m_gui->showOutputText(second);
    QCOMPARE(window->layout()->count(), 1);
    QCOMPARE(window->layout()->itemAt(0)->widget(), static_cast<QWidget *>(second));
    QVERIFY(first->isHidden());
    // The widget already shown goes out and comes back shown.
    m_gui->showOutputText(second);
    QCOMPARE(window->layout()->count(), 1);
    QVERIFY(!second->isHidden());
    m_gui->showOutputText(first);
    QCOMPARE(window->layout()->itemAt(0)->widget(), static_cast<QWidget *>(first));
    // Deleting a widget also removes it from its parent's layout, so the output window is left
    // without this one although it was on display.
    delete first;
    delete second;
}

void TestVisualizerMode::splitViewChooser()
{
    QComboBox *chooser = m_gui->viewChooser();
    // Set before the spy is created, so this change is not counted.
    chooser->setCurrentIndex(3);
    QSignalSpy changed(chooser, &QComboBox::currentIndexChanged);
    SSplitViewWidget same;
    // The view matches what the chooser already shows. A combo box does not report a change when
    // the index stays the same, so the count has to remain zero.
    same.changeView(3);
    m_gui->setCurrentSplitView(&same);
    QCOMPARE(changed.size(), 0);
    SSplitViewWidget other;
    // Needs the chooser to move from index 3 to 4, the "Split Screen" entry, and this single move
    // has to be reported once.
    other.changeView(SSplitViewWidget::All);
    m_gui->setCurrentSplitView(&other);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(chooser->currentIndex(), 4);
    // Both split views live on the stack, so the GUI has to let go of them before the slot
    // returns.
    m_gui->setCurrentSplitView(nullptr);
}

void TestVisualizerMode::batchPaneOnce()
{
    QWidget parent;
    // Called directly and with a foreign parent, yet it has to return the pane that already
    // exists, the one batchExperimentWidget() knows.
    QWidget *pane = m_gui->createBatchExperimentWidget(&parent);
    QCOMPARE(m_gui->createBatchExperimentWidget(&parent), pane);
    QCOMPARE(static_cast<QWidget *>(m_gui->batchExperimentWidget()), pane);
}

void TestVisualizerMode::repeatViewCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("scenario");
    QTest::newRow("three arguments") << "panButtonClicked" << QStringList{"Devices", "Router", "x"}
                                     << QStringList{"three:Devices,Router,x"} << true;
    // Only exactly three arguments select the overload that takes them. With two, the arguments
    // are dropped and the plain overload runs, just as with none.
    QTest::newRow("two arguments") << "panButtonClicked" << QStringList{"a", "b"} << QStringList{"none"} << true;
    QTest::newRow("none") << "panButtonClicked" << QStringList{} << QStringList{"none"} << true;
    // Three arguments without a command name: nothing is called, so the name is decisive before
    // the arguments are looked at.
    QTest::newRow("empty name") << "" << QStringList{"a", "b", "c"} << QStringList{} << true;
    // Closed before the repeat came round: nothing to act on.
    QTest::newRow("scenario gone") << "panButtonClicked" << QStringList{} << QStringList{} << false;
}

void TestVisualizerMode::repeatViewCommand()
{
    QFETCH(QString, command);
    QFETCH(QStringList, args);
    QFETCH(QStringList, calls);
    QFETCH(bool, scenario);
    QVERIFY(KelioTest::openScenario());
    ViewCommandTarget target;
    m_gui->setViewCommandTarget(&target);
    m_gui->setLastViewCommand(command, args);
    m_gui->repeatViewCommand();
    QCOMPARE(target.calls, QStringList{}); // queued, not immediate
    // Closes the scenario between queuing and delivery. The repeat was accepted while a scenario
    // was open, so this shows that the check is made again when the call is delivered.
    if (!scenario)
        KelioTest::closeAll();
    QCoreApplication::processEvents();
    QCOMPARE(target.calls, calls);
    // The target is a local object, so the GUI must forget it before the slot ends. Clearing the
    // last command as well keeps a later repeat from finding this test's command.
    m_gui->setViewCommandTarget(nullptr);
    m_gui->setLastViewCommand(QString(), {});
    KelioTest::closeAll();
}

void TestVisualizerMode::hostFollowsCurrentScenario()
{
    // The elements know the current scenario only from the host, so it has to
    // follow every change of the list, the current index and the closing mark.
    SVisualizerHost *host = SVisualizerHost::instance();
    QVERIFY(host);
    QCOMPARE(host->parent(), static_cast<QObject *>(m_app));
    auto *first = new S3DVisualizerScenario;
    auto *second = new S3DVisualizerScenario;
    // Asks the application and the host together, so every step below fails if one of them has
    // moved on without the other.
    const auto current = [&](S3DVisualizerScenario *expected) {
        return m_app->currentScenario() == expected && host->currentScenario() == expected;
    };
    // The index is already 0 while the list is empty, so there is no current scenario. As soon as
    // one is added, index 0 becomes valid and that scenario is current without another call.
    m_app->setCurrentIndex(0);
    QVERIFY(current(nullptr));
    // The first tab is current before its scenario is listed.
    m_app->addScenario(first);
    QVERIFY(current(first));
    m_app->addScenario(second);
    m_app->setCurrentIndex(1);
    QVERIFY(current(second));
    // The second scenario stays in the list, but the mark hides it from both sides. Setting the
    // index again lifts the mark, even though the value 1 does not change.
    m_app->markCurrentScenarioClosing();
    QVERIFY(current(nullptr));
    m_app->setCurrentIndex(1);
    QVERIFY(current(second));
    // Taking out the first leaves the index past the end of the list.
    m_app->removeScenario(first);
    QVERIFY(current(nullptr));
    // The list now holds only the second scenario, at position 0, while the index still was 1.
    // Moving the index back makes it current again.
    m_app->setCurrentIndex(0);
    QVERIFY(current(second));
    // A scenario deleted on its own leaves the list through the host.
    delete second;
    QVERIFY(m_app->scenarios().isEmpty());
    QVERIFY(current(nullptr));
}

// ---- dynamic menus ------------------------------------------------------------------------

void TestVisualizerMode::dynamicMenusOpen_data()
{
    // Entries are written the way dynamicMenusOpen reads them: a submenu as "menu:" plus its
    // title, a disabled entry with its tooltip in square brackets, and other entries as their
    // plain text. Separators and hidden entries are left out.
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("Configure") << "V3D.MN.configureMenu"
                               << QStringList{"System-wide Statistics...",
                                              "Communication Interval...",
                                              "Dynamic Statistics [Dynamic statistics are available during a live run]",
                                              "menu:Step Time",
                                              "menu:Animation",
                                              "menu:Layers",
                                              "menu:Colours"};
    // The text appears twice because a QAction without a tooltip of its own returns its text as
    // the tooltip, and a disabled entry is written with both.
    QTest::newRow("Window") << "V3D.MN.windowMenu" << QStringList{QStringLiteral("No windows to list [No windows to list]")};
    QTest::newRow("Step Time") << "V3D.MN.stepMenu" << QStringList{"By Time...", "By Command..."};
    QTest::newRow("Animation") << "V3D.MN.animationMenu"
                               << QStringList{"All", "Node Mobility", "Broadcast Packet", "Multicast Packet",
                                              "Unicast Packet", "Packet Received", "Packet Dropped",
                                              "Packet Collision", "Packet Queuing", "Node Orientation"};
    QTest::newRow("Layers") << "V3D.MN.layerMenu"
                            << QStringList{"All", "Channel", "Radio", "MAC", "Network", "Routing", "Transport",
                                           "Application"};
    QTest::newRow("Colours") << "V3D.MN.colorMenu"
                             << QStringList{"menu:Channel", "menu:Radio",   "menu:MAC",        "menu:Network",
                                            "menu:Transport", "menu:Routing", "menu:Application"};
    QTest::newRow("MAC colours") << "V3D.MN.macLayerMenu"
                                 << QStringList{"AddLink", "Unicast", "Receive", "Drop", "Collision"};
}

// Each menu opened as the user opens it, twice, since a dynamic menu is
// filled anew every time: from the menu bar when it stands there, as a
// submenu's popup otherwise.
void TestVisualizerMode::dynamicMenusOpen()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, entries);
    // The configure menus show a scenario's switches.
    QVERIFY(KelioTest::openScenario());
    // Set up right after the scenario is opened, because a failing check leaves the slot early;
    // the scenario is closed on that path too.
    const auto closeScenario = qScopeGuard([] { KelioTest::closeAll(); });
    QMenu *target = m_app->guiLayout()->menu(menu);
    QVERIFY(m_app->guiLayout()->menus().contains(target));
    QMenuBar *bar = BUFMainWindow::instance()->mainMenuBar();
    // Stays null when the menu is not directly in the menu bar, which selects the second way of
    // opening it below.
    QAction *barEntry = nullptr;
    for (QAction *entry : bar->actions())
        if (entry->menu() == target)
            barEntry = entry;
    // Removes the mnemonic marks, so "&Window" reads "Window". The string is taken by value, since
    // remove() changes it in place.
    const auto plain = [](QString text) { return text.remove(QLatin1Char('&')); };
    for (int opening = 0; opening < 2; ++opening) {
        if (barEntry) {
            QVERIFY(barEntry->isVisible());
            // Making the entry active drops its menu down, as a click would. popup() in the other
            // branch returns at once, unlike exec(), so the entries can be read while the menu is
            // open.
            bar->setActiveAction(barEntry);
        } else {
            target->popup(QPoint(10, 10));
        }
        QVERIFY2(target->isVisible(), "no popup opened");
        QStringList shown;
        for (QAction *entry : target->actions()) {
            if (!entry->isVisible() || entry->isSeparator())
                continue;
            // Submenus are handled before the enabled check, so a disabled submenu is listed by
            // its title only and its state is not tested.
            if (entry->menu()) {
                shown << QStringLiteral("menu:") + plain(entry->menu()->title());
                continue;
            }
            QString line = plain(entry->text());
            if (!entry->isEnabled())
                line += QStringLiteral(" [") + entry->toolTip() + QLatin1Char(']');
            shown << line;
        }
        target->hide();
        // With no entry active, the second round opens the menu afresh. Closing it before the
        // comparison also means that a mismatch leaves no popup behind. A menu that appended its
        // entries instead of refilling them would show them doubled in that round.
        bar->setActiveAction(nullptr);
        QCOMPARE(shown, entries);
    }
}

// The help menu's three entries, as the user picks them.
void TestVisualizerMode::helpMenu()
{
    // Counts the key help dialogs among all top-level widgets, visible or hidden, by adding 1 for
    // each cast that succeeds.
    const auto countOf = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += qobject_cast<SKeyHelpDialog *>(w) != nullptr;
        return n;
    };
    QAction *keys = m_app->guiLayout()->action(QStringLiteral("V3D.MN.Help.KeyHelp"));
    QVERIFY(keys && keys->isEnabled());
    keys->trigger();
    SKeyHelpDialog *dialog = m_app->gui()->keyHelpDialog();
    QVERIFY(dialog->isVisible());
    // Closing only hides the dialog. The second trigger has to show the same object again, which
    // the count of one and the unchanged pointer confirm.
    dialog->close();
    keys->trigger();
    QVERIFY(dialog->isVisible());
    QCOMPARE(countOf(), 1);
    QCOMPARE(m_app->gui()->keyHelpDialog(), dialog);
    dialog->close();

    // A desktop without a browser: the warning, and the cursor back.
    QList<QUrl> opened;
    bool waitCursor = false;
    // Stands in for the desktop's browser and reports failure by returning false. It also notes
    // whether the wait cursor was set at the moment of the call, since afterwards it is gone
    // again. It captures locals by reference and so has to be replaced before the slot ends.
    BUFUrlOpener::setOpener([&opened, &waitCursor](const QUrl &url) {
        opened << url;
        waitCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        return false;
    });
    {
        // Kept in a block of its own so that this recorder is gone before the next one is created;
        // a recorder's destructor clears the responder, including one set by a newer recorder.
        KelioTest::BoxRecorder boxes;
        m_app->guiLayout()->action(QStringLiteral("V3D.MN.Help.UserManual"))->trigger();
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().first().text, QStringLiteral("Cannot open online documentation website."));
        QCOMPARE(boxes.boxes().first().icon, QMessageBox::Warning);
    }
    QVERIFY(waitCursor);
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(opened.size(), 1);
    // The prefix covers both http and https.
    QVERIFY(opened.first().scheme().startsWith(QLatin1String("http")));
    BUFUrlOpener::setOpener([](const QUrl &) { return true; });
    {
        KelioTest::BoxRecorder boxes;
        m_app->slotUserManual();
        QVERIFY(boxes.boxes().isEmpty());
    }
    BUFUrlOpener::setOpener({});

    // The about splash stays above the windows until a click hides it, and
    // is released then.
    m_app->guiLayout()->action(QStringLiteral("V3D.MN.Help.About"))->trigger();
    // A QPointer becomes null when its object is deleted, which lets the last line of this test
    // see the release without touching a dead object.
    QPointer<QSplashScreen> splash;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<QSplashScreen *>(w); s && s->isVisible())
            splash = s;
    QVERIFY(splash);
    QVERIFY(splash->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!splash->pixmap().isNull());
    // QSplashScreen hides itself on a mouse press. The release may come later through the event
    // loop, so the next line keeps processing events until the pointer is null or the time runs
    // out.
    QTest::mouseClick(splash, Qt::LeftButton);
    QTRY_VERIFY(!splash);
}

// The dialog's text as the users of each mode know it, line by line.
void TestVisualizerMode::shortcutText()
{
    const QString text = SKeyHelpDialog::shortcutText();
    QVERIFY(text.endsWith(QLatin1Char('\n')));
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The sum is 70, so the lines run from 0 to 69. The first block shows the pattern: title,
    // empty line, 14 entries at 2 to 15, an empty line at 16 and the next title at 17. The final 1
    // is the empty piece that split() yields after the closing newline.
    QCOMPARE(lines.size(), 4 * 2 + 14 + 16 + 2 + 26 + 3 + 1);
    QCOMPARE(lines.at(0), QStringLiteral("General Shortcuts: "));
    QCOMPARE(lines.at(1), QString());
    QCOMPARE(lines.at(2), QStringLiteral("Ctrl + N\t   - New"));
    QCOMPARE(lines.at(16), QString());
    QCOMPARE(lines.at(17), QStringLiteral("Dadorirov Shortcuts: "));
    QVERIFY(lines.contains(QStringLiteral("S or Esc    \t   - Select Mode")));
    QVERIFY(lines.contains(QStringLiteral("Up Arrow   \t   - Move Camera Forward")));
    QVERIFY(lines.contains(QStringLiteral("Right Arrow\t   - Move Camera to Right")));
    QVERIFY(lines.contains(QStringLiteral("Ctrl + Shift + O     - Reload Trace File")));
    QVERIFY(lines.contains(QStringLiteral("Ctrl + Alt + U        - Unmark All")));
    // The same key appears with two meanings, so each is looked up as a whole line, wherever it
    // stands in the list.
    QVERIFY(lines.contains(QStringLiteral("Down\t   - Next Record")));
    QVERIFY(lines.contains(QStringLiteral("Down\t   - Page Down")));
    // The last entry is at index 68, one before the empty piece at the end.
    QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("Alt + End\t   - Last Related"));

    SKeyHelpDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Keyboard Shortcuts"));
    QCOMPARE(dialog.textView()->toPlainText(), text);
    QVERIFY(dialog.textView()->isReadOnly());
    // Lower bounds and not exact sizes, because the layout or the platform may make the dialog
    // larger.
    QVERIFY(dialog.width() >= 415 && dialog.height() >= 365);
}

// Creates the QApplication before the test object and then runs the slots. The moc file has to be
// included below because the classes with Q_OBJECT are defined in this source file and not in a
// header.
QTEST_MAIN(TestVisualizerMode)
#include "tst_visualizermode.moc"
