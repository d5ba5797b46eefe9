// The view tools armed from the visualizer's slots and from the 3D view's
// keys: which switch each one sets, the action it checks, the free camera's
// and the lens's camera alignment, the lens picture, and the toolbar's
// refresh pause.

#include "support/TestSupport.h"

#include "Framework/BUFGUILayout.h"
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

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>

#include <memory>

namespace {
// The eight tool switches as letters, in a fixed order, so that a row can
// say exactly which are on: r otate, p an, z oom, s election, f irst person,
// l ens, a rea zoom, o lasso.
QString switchesOf(const SGuiStates *states)
{
    QString on;
    const bool flags[8] = {states->isRotateMode(),      states->isPanMode(),  states->isZoomMode(),
                           states->isSelectionMode(),   states->isFirstPersonMode(), states->isLensView(),
                           states->isAreaZoomMode(),    states->isLassoMode()};
    const char letters[8] = {'r', 'p', 'z', 's', 'f', 'l', 'a', 'o'};
    for (int i = 0; i < 8; ++i) {
        if (flags[i])
            on.append(QLatin1Char(letters[i]));
    }
    return on;
}
} // namespace

class TestViewTools : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void toolsFromSlotsAndKeys_data();
    void toolsFromSlotsAndKeys();
    void firstPersonToolsAlignTheCamera_data();
    void firstPersonToolsAlignTheCamera();
    void lensCapturesThroughTheSplitView();
    void toggleTimerFlipsThePause();
    void noScenarioComplains();

private:
    QAction *action(const char *name) { return m_app->guiLayout()->action(QLatin1String(name)); }
    SGuiStates *states() { return m_scenario->guiStates(); }

    KelioTest::TemporaryHome m_home;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    SVisualizerApp *m_app = nullptr;
    S3DVisualizerScenario *m_scenario = nullptr;
    QPointer<SSplitViewWidget> m_split;
    S3DView *m_view = nullptr;
};

void TestViewTools::initTestCase()
{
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
    m_scenario->rootHierarchy()->setSplitView(m_split);
    m_scenario->rootHierarchy()->createScene();
    QVERIFY(m_scenario->rootHierarchy()->scene());
    m_split->changeView(3);
    m_split->show();
    m_view = m_split->perspectiveView();
    QVERIFY(m_view);
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    m_app->gui()->setCurrentSplitView(m_split);
    m_view->scene()->camera().set(SVector3(0, -400, 50), SVector3(0, 0, 50), SVector3(0, 0, 1));
    states()->setRunState(1);
    m_boxes->clear();
}

void TestViewTools::cleanup()
{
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
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("switches");
    QTest::newRow("pan") << "slotPan" << int(Qt::Key_P) << "V3D.TB.pan" << "Pan" << "p";
    QTest::newRow("rotate") << "slotRotate" << int(Qt::Key_R) << "V3D.TB.rotate" << "Rotate" << "r";
    QTest::newRow("zoom") << "slotZoom" << int(Qt::Key_Z) << "V3D.TB.zoom" << "Zoom" << "z";
    QTest::newRow("selection") << "slotSelection" << int(Qt::Key_S) << "V3D.TB.selection" << "Select" << "s";
    QTest::newRow("free camera") << "slotFreeCamera" << int(Qt::Key_F) << "V3D.TB.freeCamera" << "FreeCamera"
                                 << "f";
    QTest::newRow("lens") << "slotLensView" << int(Qt::Key_B) << "V3D.TB.magnify" << "LensView" << "fl";
    QTest::newRow("area zoom") << "slotAreaSelectionZoom" << 0 << "V3D.TB.areaZoom" << "Area Zoom" << "a";
}

void TestViewTools::toolsFromSlotsAndKeys()
{
    QFETCH(QString, slot);
    QFETCH(int, key);
    QFETCH(QString, actionName);
    QFETCH(QString, tool);
    QFETCH(QString, switches);
    QAction *toolAction = action(actionName.toLatin1().constData());
    QVERIFY(toolAction);

    auto armSomethingElse = [this] {
        SGuiStates *s = states();
        s->clearToolModes();
        s->setLassoMode(true);
        s->setCurrentTool(QStringLiteral("Devices"));
        s->setPlacingComponent(true);
        for (QAction *a : m_app->guiLayout()->actions())
            if (a->isCheckable() && a->objectName().startsWith(QLatin1String("V3D.TB.")))
                a->setChecked(false);
    };
    auto check = [&](const char *how) {
        QVERIFY2(switchesOf(states()) == switches, how);
        QVERIFY2(states()->currentTool() == tool, how);
        QVERIFY2(!states()->isPlacingComponent(), how);
        QVERIFY2(toolAction->isChecked(), how);
    };

    armSomethingElse();
    QVERIFY(QMetaObject::invokeMethod(m_app, slot.toLatin1().constData()));
    check("slot");
    QVERIFY(m_boxes->boxes().isEmpty());

    if (key == 0)
        return;
    armSomethingElse();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(m_view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(m_view, &release);
    check("key");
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
    QVERIFY(!m_view->hasLensImage());
    states()->setLensView(true);
    QVERIFY(m_view->hasLensImage());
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
    SGuiStates *s = states();
    s->clearToolModes();
    s->setLassoMode(true);
    KelioTest::closeAll();
    m_scenario = nullptr;
    for (const char *slot : {"slotPan", "slotRotate", "slotZoom", "slotSelection", "slotAreaSelectionZoom",
                             "slotFreeCamera", "slotLensView"}) {
        m_boxes->clear();
        QVERIFY(QMetaObject::invokeMethod(m_app, slot));
        QCOMPARE(m_boxes->boxes().size(), 1);
        QCOMPARE(m_boxes->boxes().first().text, QStringLiteral("Scenario file not specified."));
        QCOMPARE(m_boxes->boxes().first().icon, QMessageBox::Critical);
    }
}

QTEST_MAIN(TestViewTools)
#include "tst_viewtools.moc"
