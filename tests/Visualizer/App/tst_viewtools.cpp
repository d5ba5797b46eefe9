// The view tools armed from the visualizer's slots and from the 3D view's
// keys: which switch each one sets, the action it checks, the hint, the
// tool name, mouse tracking, how the camera is prepared and the command a
// repeat invokes; zoom steps, palette items, the planar overview, the lens
// picture, and the toolbar's refresh pause.

#include "support/TestSupport.h"

#include "Framework/BUFGUILayout.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUIFramework.h"
#include "Manager/BorvaleManagerApp.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Views/S3DView.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Views/SCamera.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/App/SViewTBEventHandler.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {
// The eight tool switches as letters, in a fixed order, so that a row can
// say exactly which are on: r otate, p an, z oom, s election, f irst person,
// l ens, a rea zoom, o lasso.
QString switchesOf(const SGuiStates *states)
{
    // Holds the letters of the switches that are on, in table order. The lens tool, which also
    // turns on first person, reads "fl" and not "lf", because f sits at index 4 and l at index 5.
    // No tool on gives an empty string.
    QString on;
    const bool flags[8] = {states->isRotateMode(),      states->isPanMode(),  states->isZoomMode(),
                           states->isSelectionMode(),   states->isFirstPersonMode(), states->isLensView(),
                           states->isAreaZoomMode(),    states->isLassoMode()};
    // Paired with flags by index, so a switch added, removed or moved in one array needs the same
    // change in the other, and the expected strings in the data rows follow this order.
    const char letters[8] = {'r', 'p', 'z', 's', 'f', 'l', 'a', 'o'};
    for (int i = 0; i < 8; ++i) {
        if (flags[i])
            on.append(QLatin1Char(letters[i]));
    }
    return on;
}
} // namespace

// Each test, and each row of a table-driven one, gets its own scenario and split view from init().
// The visualizer, the temporary home and the box recorder last for the whole run, so what a test
// leaves in the application's gui is still there for the next one unless cleanup() or the test
// resets it.
class TestViewTools : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test runs init() and cleanup() around each data row too, not just around each test
    // function.
    void init();
    void cleanup();
    void cleanupTestCase();

    void toolsFromSlotsAndKeys_data();
    void toolsFromSlotsAndKeys();
    void zoomStepsFollowTheZoomTool_data();
    void zoomStepsFollowTheZoomTool();
    void rotateAndZoomKeepATrackedNodesPicture();
    void paletteItemArmsAndRepeats();
    void planarOverviewLooksDownAndComesBack();
    void resetHidesTheOverviewFirst();
    void firstPersonToolsAlignTheCamera_data();
    void firstPersonToolsAlignTheCamera();
    void lensCapturesThroughTheSplitView();
    void toggleTimerFlipsThePause();
    void noScenarioComplains();

private:
    // Looks a toolbar action up by its name. The tests verify the result before they use it, so a
    // renamed action shows up as a failed check and not as a crash.
    QAction *action(const char *name) { return m_app->guiLayout()->action(QLatin1String(name)); }
    // Goes through m_scenario, so it must not be called once a test has closed the scenario and
    // set that pointer to null. noScenarioComplains() fetches its states before closing for this
    // reason.
    SGuiStates *states() { return m_scenario->guiStates(); }

    KelioTest::TemporaryHome m_home;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    SVisualizerApp *m_app = nullptr;
    S3DVisualizerScenario *m_scenario = nullptr;
    // Guarded pointer: if the widget is destroyed by someone else first, it reads as null and the
    // delete in cleanup() does nothing.
    QPointer<SSplitViewWidget> m_split;
    // Belongs to the split view and is not guarded, so cleanup() sets it to null right after
    // deleting m_split.
    S3DView *m_view = nullptr;
};

void TestViewTools::initTestCase()
{
    // The environment has to be set before the visualizer starts, as a value set later would miss
    // whatever is read during the start. The recorder is in place before the start as well.
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    KelioTest::startVisualizer();
    m_app = SVisualizerApp::existingInstance();
    QVERIFY(m_app);
    QVERIFY(m_app->gui());
}

void TestViewTools::init()
{
    m_scenario = KelioTest::openScenario();
    m_split = new SSplitViewWidget;
    m_split->resize(300, 240);
    // The hierarchy is given its split view first and then creates the scene. The perspective view
    // is fetched further down, after the layout has been chosen.
    m_scenario->rootHierarchy()->setSplitView(m_split);
    m_scenario->rootHierarchy()->createScene();
    QVERIFY(m_scenario->rootHierarchy()->scene());
    m_split->changeView(3);
    m_split->show();
    m_view = m_split->perspectiveView();
    QVERIFY(m_view);
    // The pan step and the overview's position are computed from real widget sizes, so the test
    // goes on when the window is exposed and fails if that does not happen in time.
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    m_app->gui()->setCurrentSplitView(m_split);
    // The common starting pose: the eye 400 units back along y and 50 up, looking level along +y
    // with z up. The true right vector is therefore (1, 0, 0), the value the pan check expects.
    m_view->scene()->camera().set(SVector3(0, -400, 50), SVector3(0, 0, 50), SVector3(0, 0, 1));
    states()->setRunState(1);
    // Drops boxes recorded while the scenario was being set up, so a test that expects none counts
    // its own.
    m_boxes->clear();
}

void TestViewTools::cleanup()
{
    // A map left over by a failed check must not outlive its views.
    m_app->gui()->closePlanarView();
    // The gui lets go of the split view before it is deleted; the other way round it would hold a
    // dangling pointer for a moment.
    m_app->gui()->setCurrentSplitView(nullptr);
    delete m_split.data();
    m_view = nullptr;
    KelioTest::closeAll();
    m_scenario = nullptr;
}

void TestViewTools::cleanupTestCase()
{
    m_boxes.reset();
}

void TestViewTools::toolsFromSlotsAndKeys_data()
{
    QTest::addColumn<QString>("slot");
    // Zero marks a tool for which no key is tried; the test then ends after the slot and the
    // repeat.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("switches");
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("tool");
    // The current tool while the views choose their cursor.
    QTest::addColumn<QString>("toolAtCursorCheck");
    QTest::addColumn<bool>("keepsTracking");
    // Names one of four camera treatments that check() tells apart: "vectors and pan step",
    // "centre", "first person" and "none". A misspelt value would be treated like "none".
    QTest::addColumn<QString>("preparation");
    QTest::addColumn<QString>("command");
    const QString before = QStringLiteral("Devices");
    const QString pan = QStringLiteral("Pan your View by moving the mouse while keeping the left mouse button pressed");
    const QString rotate =
        QStringLiteral("Rotate your View by moving the mouse while keeping the left mouse button pressed");
    const QString zoom = QStringLiteral(
        "Zoom your View by moving the mouse up and down while keeping the left mouse button pressed");
    QTest::newRow("pan") << "slotPan" << int(Qt::Key_P) << "p" << "V3D.TB.pan" << pan << "Pan" << before << false
                         << "vectors and pan step" << "panButtonClicked";
    QTest::newRow("rotate") << "slotRotate" << int(Qt::Key_R) << "r" << "V3D.TB.rotate" << rotate << "Rotate"
                            << before << false << "centre" << "rotateButtonClicked";
    QTest::newRow("zoom") << "slotZoom" << int(Qt::Key_Z) << "z" << "V3D.TB.zoom" << zoom << "Zoom" << before
                          << false << "centre" << "zoomButtonClicked";
    // The two zoom steps record the same command as the plain zoom, so repeating them arms the
    // tool without stepping again.
    QTest::newRow("zoom in") << "slotZoomIn" << 0 << "z" << "V3D.TB.zoom" << zoom << "Zoom" << before << false
                             << "centre" << "zoomButtonClicked";
    QTest::newRow("zoom out") << "slotZoomOut" << 0 << "z" << "V3D.TB.zoom" << zoom << "Zoom" << before << false
                              << "centre" << "zoomButtonClicked";
    // The one row whose tool name differs at the cursor check: the views are asked while it reads
    // "Select", and it ends up as "Selection". In the other rows the previous tool's name is still
    // set at that moment, so the new name is stored after the signal.
    QTest::newRow("selection") << "slotSelection" << int(Qt::Key_S) << "s" << "V3D.TB.selection"
                               << "Select a node by clicking on it inside the 3D View" << "Selection" << "Select"
                               << false << "none" << "selectionButtonClicked";
    // Two switches go on together here, and the camera is prepared as for the free camera. Unlike
    // the free camera, the lens leaves mouse tracking on.
    QTest::newRow("lens") << "slotLensView" << int(Qt::Key_B) << "fl" << "V3D.TB.magnify" << "Binocular enabled"
                          << "LensView" << before << true << "first person" << "lensViewButtonClicked";
    QTest::newRow("area zoom") << "slotAreaSelectionZoom" << 0 << "a" << "V3D.TB.areaZoom"
                               << "For zooming select area by clicking and dragging the mouse inside the 2D View"
                               << "AreaZoom" << before << false << "none" << "areaZoomButtonClicked";
    QTest::newRow("free camera") << "slotFreeCamera" << int(Qt::Key_F) << "f" << "V3D.TB.freeCamera"
                                 << "Free Camera is selected, now your camera will behave like a Game Camera"
                                 << "FreeCamera" << before << false << "first person" << "freeCameraButtonClicked";
    QTest::newRow("lasso") << "slotLassoSelection" << 0 << "o" << "V3D.TB.lassoSelection"
                           << "Select components by creating a selection area inside the 2D View" << "Lasso"
                           << before << true << "none" << "lassoSelectionClicked";
}

// Arms the same tool in up to three ways, by slot, by repeated command and by key, and puts the
// same check() after each. Before each way a different state is set up, so a result left by the
// previous one cannot pass.
void TestViewTools::toolsFromSlotsAndKeys()
{
    QFETCH(QString, slot);
    QFETCH(int, key);
    QFETCH(QString, switches);
    QFETCH(QString, actionName);
    QFETCH(QString, hint);
    QFETCH(QString, tool);
    QFETCH(QString, toolAtCursorCheck);
    QFETCH(bool, keepsTracking);
    QFETCH(QString, preparation);
    QFETCH(QString, command);
    QAction *toolAction = action(actionName.toLatin1().constData());
    QVERIFY(toolAction);
    SCamera &camera = m_view->scene()->camera();
    S3DGui *gui = m_app->gui();

    // Another tool armed, a palette item placing, the camera's derived
    // vectors stale and the split view tracking the mouse.
    auto armSomethingElse = [&] {
        SGuiStates *s = states();
        s->clearToolModes();
        s->setRotateMode(true);
        s->setCurrentTool(QStringLiteral("Devices"));
        s->setPlacingComponent(true);
        // Qt's setChecked() emits toggled() but not triggered(), so clearing the buttons does not
        // run the slots behind triggered(). The name prefix keeps the loop to the view toolbar.
        for (QAction *a : m_app->guiLayout()->actions())
            if (a->isCheckable() && a->objectName().startsWith(QLatin1String("V3D.TB.")))
                a->setChecked(false);
        camera.set(SVector3(0, -400, 50), SVector3(0, 0, 50), SVector3(0, 0, 1));
        // Set after the pose and deliberately impossible, since it runs parallel to the up vector.
        // If (0, 0, 7) is still there afterwards, the vectors were not refreshed; (1, 0, 0) shows
        // that they were.
        camera.setRightVector(SVector3(0, 0, 7));
        m_split->setMouseTracking(true);
        // Emptied so that the command and the hint found later must come from the way being
        // tested.
        gui->setLastViewCommand(QString(), QStringList());
        BUFMainWindow::instance()->statusBar()->clearMessage();
    };
    QString seenAtCursorCheck;
    QObject probe;
    // The probe is the connection's context object. It is destroyed before the string the lambda
    // writes to, and the connection ends with it, so later signals cannot reach dead locals.
    connect(SViewTBEventHandler::instance(), &SViewTBEventHandler::signalCheckForCursor, &probe,
            [&] { seenAtCursorCheck = states()->currentTool(); });

    // A failed QVERIFY or QCOMPARE returns from this lambda and not from the test function, so the
    // steps after the call still run. The text in how tells which way failed.
    auto check = [&](const char *how, bool fromSlot) {
        QVERIFY2(switchesOf(states()) == switches, how);
        QVERIFY2(toolAction->isChecked(), how);
        QCOMPARE(BUFMainWindow::instance()->statusBar()->currentMessage(), hint);
        QVERIFY2(states()->currentTool() == tool, how);
        QVERIFY2(seenAtCursorCheck == toolAtCursorCheck, how);
        QVERIFY2(!states()->isPlacingComponent(), how);
        QVERIFY2(m_split->hasMouseTracking() == keepsTracking, how);
        QCOMPARE(gui->lastViewCommand(), command);
        QVERIFY2(gui->lastViewCommandArguments().isEmpty(), how);

        // Only the pan refreshes the derived vectors and sizes its step.
        const bool panning = preparation == QLatin1String("vectors and pan step");
        QVERIFY2(pointDistance(camera.rightVector(), panning ? SVector3(1, 0, 0) : SVector3(0, 0, 7)) < 1e-9, how);
        if (panning) {
            // Nothing is drawn under the centre: the distance is the eye's
            // from the origin.
            const double d = pointDistance(SVector3(0, -400, 50), SVector3());
            // The height seen at distance d with a half angle of 30 degrees is 2 * d * tan(30°),
            // and dividing by the pixel height gives units per pixel. Here d is sqrt(400² + 50²),
            // about 403.1, so the height is about 465.5 units. In the x formula the width cancels
            // out, so both scales come to the same value.
            const double w = m_view->width();
            const double h = m_view->height();
            QVERIFY2(qAbs(m_view->panScaleY() - 2 * d * std::tan(M_PI / 6) / h) < 1e-6, how);
            QVERIFY2(qAbs(m_view->panScaleX() - 2 * d * std::tan(M_PI / 6) * (w / h) / w) < 1e-6, how);
        }
        // Rotate and zoom turn about the point under the view centre (the
        // origin over an empty canvas); the walkers look one unit ahead.
        SVector3 lookAt(0, 0, 50);
        // Starting from the eye at (0, -400, 50), "centre" moves the look-at point down to the
        // origin, while "first person" pulls it to y = -399, one unit along the view direction.
        // The other treatments leave it at (0, 0, 50).
        if (preparation == QLatin1String("centre"))
            lookAt = SVector3(0, 0, 0);
        else if (preparation == QLatin1String("first person"))
            lookAt = SVector3(0, -399, 50);
        QVERIFY2(pointDistance(camera.lookAt(), lookAt) < 1e-6, how);
        // A zoom step moves the eye towards or away from what it looks at;
        // a repeat arms the zoom tool only.
        const double reach = pointDistance(camera.position(), camera.lookAt());
        // Measured to the new look-at point, because the zoom tools move that first. For "centre"
        // it is about 403.1, so a step in must end below 402.1 and a step out above 404.1.
        const double before = pointDistance(SVector3(0, -400, 50), lookAt);
        if (fromSlot && slot == QLatin1String("slotZoomIn"))
            QVERIFY2(reach < before - 1, how);
        else if (fromSlot && slot == QLatin1String("slotZoomOut"))
            QVERIFY2(reach > before + 1, how);
        else
            QVERIFY2(pointDistance(camera.position(), SVector3(0, -400, 50)) < 1e-9, how);
    };

    armSomethingElse();
    // invokeMethod() returns false for an unknown slot name, so a typing error in a row fails
    // here. On the same thread the call has finished when it returns, and the result can be
    // checked at once.
    QVERIFY(QMetaObject::invokeMethod(m_app, slot.toLatin1().constData()));
    check("slot", true);
    QVERIFY(m_boxes->boxes().isEmpty());

    // The recorded command is a slot of the handler that a new or reloaded
    // scenario runs again.
    armSomethingElse();
    // armSomethingElse() has just emptied the recorded command, so it is put back before the
    // repeat.
    gui->setLastViewCommand(command, QStringList());
    gui->repeatViewCommand();
    // The repeat is deferred: right after the call the old tool is still current, and the new one
    // appears once events are processed.
    QCOMPARE(states()->currentTool(), QStringLiteral("Devices"));
    // Both conditions are needed. In the rotate row the switches read "r" from the start, so it is
    // the tool name that makes the wait last until the repeat has run.
    QTRY_VERIFY(switchesOf(states()) == switches && states()->currentTool() == tool);
    check("repeat", false);

    if (key == 0)
        return;
    armSomethingElse();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // sendEvent() delivers straight to the view, whichever widget has the focus, and does not take
    // ownership, so the events can live on the stack.
    QCoreApplication::sendEvent(m_view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(m_view, &release);
    check("key", false);
}

void TestViewTools::zoomStepsFollowTheZoomTool_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<bool>("in");
    QTest::newRow("in") << "slotZoomIn" << true;
    QTest::newRow("out") << "slotZoomOut" << false;
}

void TestViewTools::zoomStepsFollowTheZoomTool()
{
    QFETCH(QString, slot);
    QFETCH(bool, in);
    SViewTBEventHandler *handler = SViewTBEventHandler::instance();
    QStringList heard;
    QObject probe;
    connect(handler, &SViewTBEventHandler::signalZoomIn, &probe,
            [&] { heard << QStringLiteral("in %1").arg(states()->isZoomMode()); });
    connect(handler, &SViewTBEventHandler::signalZoomOut, &probe,
            [&] { heard << QStringLiteral("out %1").arg(states()->isZoomMode()); });
    // Starting from the pan tool means the slot itself has to turn zoom mode on before it signals
    // the step. Were the signal sent first, the entry would read "in 0". Comparing the whole list
    // also rules out a second step or one in the wrong direction.
    states()->clearToolModes();
    states()->setPanMode(true);
    QVERIFY(QMetaObject::invokeMethod(m_app, slot.toLatin1().constData()));
    // One step, in the right direction, once the zoom tool is active.
    QCOMPARE(heard, QStringList{in ? QStringLiteral("in 1") : QStringLiteral("out 1")});
}

void TestViewTools::rotateAndZoomKeepATrackedNodesPicture()
{
    SCamera &camera = m_view->scene()->camera();
    states()->setTrackedNode(4);
    for (const char *slot : {"slotRotate", "slotZoom"}) {
        // The pose is set again for each slot, so a look-at point moved by the first cannot affect
        // the second.
        camera.set(SVector3(0, -400, 50), SVector3(0, 0, 50), SVector3(0, 0, 1));
        QVERIFY(QMetaObject::invokeMethod(m_app, slot));
        QVERIFY2(pointDistance(camera.lookAt(), SVector3(0, 0, 50)) < 1e-9, slot);
    }
    // Outside the 3D layouts there is no centre pixel to turn about.
    states()->setTrackedNode(-1);
    // Tracking was switched off just before, so the layout alone accounts for the look-at point
    // staying where it is. The tool is still armed.
    m_split->changeView(2);
    camera.set(SVector3(0, -400, 50), SVector3(0, 0, 50), SVector3(0, 0, 1));
    m_app->slotRotate();
    QVERIFY(pointDistance(camera.lookAt(), SVector3(0, 0, 50)) < 1e-9);
    QVERIFY(states()->isRotateMode());
}

void TestViewTools::paletteItemArmsAndRepeats()
{
    S3DGui *gui = m_app->gui();
    SViewTBEventHandler *handler = SViewTBEventHandler::instance();
    QSignalSpy cursor(handler, &SViewTBEventHandler::signalCheckForCursor);
    // A detail left over from an earlier item. Choosing an item with an empty detail has to clear
    // it, which hasToolsetItemDetail() shows below.
    states()->setCurrentToolsetItemDetail(QStringLiteral("Earlier Model"));
    m_app->slotPan();
    // slotPan() makes the views check their cursor too; without this the count of 1 below would
    // include that signal.
    cursor.clear();

    handler->slotComponentToolsetButtonClicked(QStringLiteral("Devices"), QStringLiteral("Router"), QString());
    QCOMPARE(switchesOf(states()), QString());
    QCOMPARE(states()->currentTool(), QStringLiteral("Devices"));
    QCOMPARE(states()->currentToolsetItem(), QStringLiteral("Router"));
    QVERIFY(!states()->hasToolsetItemDetail());
    QVERIFY(states()->isPlacingComponent());
    QCOMPARE(cursor.count(), 1);
    QCOMPARE(gui->lastViewCommand(), QStringLiteral("slotComponentToolsetButtonClicked"));
    QCOMPARE(gui->lastViewCommandArguments(), (QStringList{"Devices", "Router", ""}));

    // The repeat arms the same item, its three texts included.
    m_app->slotLassoSelection();
    // Arming the lasso has ended the placing, so the wait below can be satisfied by the repeat
    // alone. The arguments differ from the item chosen above, which proves they come from the
    // recorded list.
    gui->setLastViewCommand(QStringLiteral("slotComponentToolsetButtonClicked"),
                            QStringList{"Network Components", "Hub", "Model A"});
    gui->repeatViewCommand();
    QTRY_VERIFY(states()->isPlacingComponent());
    QCOMPARE(states()->currentToolsetItem(), QStringLiteral("Hub"));
    QVERIFY(states()->hasToolsetItemDetail());
    QVERIFY(!states()->isLassoMode());

    // Without a scenario nothing happens and nobody is told.
    KelioTest::closeAll();
    m_scenario = nullptr;
    cursor.clear();
    m_boxes->clear();
    handler->slotComponentToolsetButtonClicked(QStringLiteral("Devices"), QStringLiteral("Router"), QString());
    QCOMPARE(cursor.count(), 0);
    QVERIFY(m_boxes->boxes().isEmpty());
}

void TestViewTools::planarOverviewLooksDownAndComesBack()
{
    S3DGui *gui = m_app->gui();
    SCamera &camera = m_view->scene()->camera();
    const SVector3 initialEye = camera.initialPosition();
    camera.set(SVector3(30, -300, 90), SVector3(30, 40, 50), SVector3(0, 0, 1));
    QVERIFY(!gui->planarViewFrame());

    // The toolbar's button reaches the handler.
    QVERIFY(gui->overviewButton());
    gui->overviewButton()->click();
    QVERIFY(states()->isPlanarViewShown());
    // The map takes x and y from the old look-at point (30, 40, 50): the camera now looks at (30,
    // 40, 0) from a height of 400, two units back in y. That small offset keeps the view direction
    // from being parallel to the up vector, which would leave the picture without a defined
    // orientation.
    QVERIFY(pointDistance(camera.position(), SVector3(30, 38, 400)) < 1e-9);
    QVERIFY(pointDistance(camera.lookAt(), SVector3(30, 40, 0)) < 1e-9);
    QVERIFY(pointDistance(camera.upVector(), SVector3(0, 0, 1)) < 1e-9);
    QWidget *frame = gui->planarViewFrame();
    QVERIFY(frame);
    QVERIFY(!frame->isHidden());
    // The frame is placed from the right edge and from the bottom of the split view's first pane.
    // A width of 300 puts it at x = 20; after the resize to 640 it belongs at x = 360.
    QCOMPARE(frame->pos(), QPoint(m_split->width() - 280, m_split->sizes().first() - 260));

    // A resize of the 3D view takes the frame along.
    m_split->resize(640, 500);
    // The new position may arrive with later events, hence the retrying comparison.
    QTRY_COMPARE(frame->pos(), QPoint(640 - 280, m_split->sizes().first() - 260));

    // Hidden: the map is gone and the camera is where the scene started,
    // not where it was before the map.
    gui->overviewButton()->click();
    QVERIFY(!states()->isPlanarViewShown());
    QVERIFY(!gui->planarViewFrame());
    QVERIFY(pointDistance(camera.position(), initialEye) < 1e-9);
    QVERIFY(pointDistance(camera.lookAt(), camera.initialLookAt()) < 1e-9);
    // Makes sure the two poses really differ; otherwise returning to the initial one would prove
    // nothing.
    QVERIFY(pointDistance(camera.position(), SVector3(30, -300, 90)) > 1);
    QVERIFY(m_boxes->boxes().isEmpty());
}

void TestViewTools::resetHidesTheOverviewFirst()
{
    S3DGui *gui = m_app->gui();
    SViewTBEventHandler::instance()->planarViewClicked();
    QVERIFY(gui->planarViewFrame());
    QStringList atReset;
    QObject probe;
    // Records the state at the moment the reset is signalled, not after it, which is how the order
    // of hiding and resetting becomes visible.
    connect(SViewTBEventHandler::instance(), &SViewTBEventHandler::signalResetView, &probe, [&] {
        atReset << QStringLiteral("shown %1, map %2")
                       .arg(states()->isPlanarViewShown())
                       .arg(gui->planarViewFrame() != nullptr);
    });
    gui->slotResetViewClicked();
    QCOMPARE(atReset, QStringList{QStringLiteral("shown 0, map 0")});
    // Without the overview the reset only resets.
    gui->slotResetViewClicked();
    // The second call signals again, making two entries, and must not bring the map up, as a plain
    // toggle would.
    QCOMPARE(atReset.size(), 2);
    QVERIFY(!states()->isPlanarViewShown());
}

void TestViewTools::firstPersonToolsAlignTheCamera_data()
{
    QTest::addColumn<QString>("slot");
    QTest::newRow("free camera") << "slotFreeCamera";
    QTest::newRow("lens") << "slotLensView";
}

void TestViewTools::firstPersonToolsAlignTheCamera()
{
    QFETCH(QString, slot);
    SCamera &camera = m_view->scene()->camera();
    // The look-at point starts 400 units ahead along +y, so shortening that distance to one unit
    // gives y = -299 with x and z unchanged.
    camera.set(SVector3(10, -300, 80), SVector3(10, 100, 80), SVector3(0, 0, 1));
    QVERIFY(QMetaObject::invokeMethod(m_app, slot.toLatin1().constData()));
    // The eye stays; the look-at point comes one unit in front of it, in the
    // direction the camera looked.
    QVERIFY(pointDistance(camera.position(), SVector3(10, -300, 80)) < 1e-9);
    QVERIFY(pointDistance(camera.lookAt(), SVector3(10, -299, 80)) < 1e-9);
}

void TestViewTools::lensCapturesThroughTheSplitView()
{
    QVERIFY(!m_view->hasLensImage());
    // The switch alone, as the toolbar sets it, reaches the 3D view.
    states()->setLensView(false);
    // Setting the switch to off must not take a picture; turning it on does, within the call
    // itself.
    QVERIFY(!m_view->hasLensImage());
    states()->setLensView(true);
    QVERIFY(m_view->hasLensImage());
    // The picture has a fixed square size that does not follow the size of the view.
    QCOMPARE(m_view->lensImage().size(), QSize(256, 256));
}

void TestViewTools::toggleTimerFlipsThePause()
{
    QAction *toggle = action("V3D.TB.toggleTimer");
    QVERIFY(toggle);
    QVERIFY(toggle->isCheckable());
    QVERIFY(!states()->isTimerToggled());
    m_app->slotToggleTimer();
    QVERIFY(states()->isTimerToggled());
    // The button itself reaches the slot.
    toggle->setEnabled(true);
    toggle->trigger();
    QVERIFY(!states()->isTimerToggled());
    QVERIFY(m_boxes->boxes().isEmpty());
}

void TestViewTools::noScenarioComplains()
{
    // Fetched while the scenario is still open, and not used again after closeAll().
    SGuiStates *s = states();
    s->clearToolModes();
    s->setLassoMode(true);
    S3DGui *gui = m_app->gui();
    // This command and the checked lasso button are markers: a refused call has to leave both as
    // they are.
    gui->setLastViewCommand(QStringLiteral("panButtonClicked"), QStringList());
    QAction *lasso = action("V3D.TB.lassoSelection");
    QVERIFY(lasso);
    lasso->setChecked(true);
    KelioTest::closeAll();
    m_scenario = nullptr;
    // The spies confirm that a refused zoom step or reset also sends no signal to the views.
    QSignalSpy zoomed(SViewTBEventHandler::instance(), &SViewTBEventHandler::signalZoomIn);
    QSignalSpy reset(SViewTBEventHandler::instance(), &SViewTBEventHandler::signalResetView);
    SViewTBEventHandler *handler = SViewTBEventHandler::instance();
    const std::pair<const char *, std::function<void()>> calls[] = {
        {"slotPan", [this] { m_app->slotPan(); }},
        {"slotRotate", [this] { m_app->slotRotate(); }},
        {"slotZoom", [this] { m_app->slotZoom(); }},
        {"slotZoomIn", [this] { m_app->slotZoomIn(); }},
        {"slotZoomOut", [this] { m_app->slotZoomOut(); }},
        {"slotSelection", [this] { m_app->slotSelection(); }},
        {"slotAreaSelectionZoom", [this] { m_app->slotAreaSelectionZoom(); }},
        {"slotFreeCamera", [this] { m_app->slotFreeCamera(); }},
        {"slotLensView", [this] { m_app->slotLensView(); }},
        {"slotLassoSelection", [this] { m_app->slotLassoSelection(); }},
        {"resetView", [handler] { handler->resetView(); }},
        {"planarViewClicked", [handler] { handler->planarViewClicked(); }},
    };
    for (const auto &[name, call] : calls) {
        // Cleared for each call, so the size of 1 means one box per refused call and not a running
        // total.
        m_boxes->clear();
        call();
        QCOMPARE(m_boxes->boxes().size(), 1);
        QCOMPARE(m_boxes->boxes().first().text, QStringLiteral("Scenario file not specified."));
        QCOMPARE(m_boxes->boxes().first().icon, QMessageBox::Critical);
        QVERIFY2(lasso->isChecked(), name);
        QCOMPARE(gui->lastViewCommand(), QStringLiteral("panButtonClicked"));
    }
    QCOMPARE(zoomed.count(), 0);
    QCOMPARE(reset.count(), 0);
    // The map's placement needs a scenario too, but says nothing.
    m_boxes->clear();
    handler->positionPlanarView();
    QVERIFY(m_boxes->boxes().isEmpty());
}

// Creates the application object, then runs the private slots in the order they are declared, with
// initTestCase() first and cleanupTestCase() last.
QTEST_MAIN(TestViewTools)
#include "tst_viewtools.moc"
