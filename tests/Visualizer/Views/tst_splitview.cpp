// The split view of a hierarchy: its five layouts from the view selector,
// the four-view arrangement, the first fit of the flat views, the refresh
// timer with its repaint rules, and the end of a run seen by the timer.

#include "support/TestSupport.h"

#include "Framework/BUFUIFramework.h"
#include "Manager/BorvaleManagerApp.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Views/S3DView.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventQueueHandler.h"
#include "Visualizer/Views/SFlatViews.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLayout>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>

#include <memory>

namespace {

// A stand-in view that counts its paints.
class PaintCounter : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

S3DObject *sceneObject(int lifetime)
{
    auto *object = new S3DObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 2,
                                 QStringLiteral("object"), 9);
    object->setLifetime(lifetime);
    return object;
}

// The widget the container shows now.
QWidget *shownArrangement(SSplitViewWidget *split)
{
    QLayout *layout = split->container()->layout();
    return layout && layout->count() > 0 ? layout->itemAt(0)->widget() : nullptr;
}

} // namespace

class TestSplitView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void layouts_data();
    void layouts();
    void splitScreenArrangement();
    void firstFourViewArrangementFitsTheBoxes();
    void newViewsTakeTheMainViewsCursor();
    void refreshTimer();
    void refreshTickPaintsOnlyAfterAChange();
    void selectorSwitchesTheRefresh_data();
    void selectorSwitchesTheRefresh();
    void runEndsWhenNoTransientObjectRemains();

private:
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    SVisualizerApp *m_app = nullptr;
    S3DVisualizerScenario *m_scenario = nullptr;
    S3DScene *m_scene = nullptr;
    QPointer<SSplitViewWidget> m_split;
};

void TestSplitView::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    KelioTest::startVisualizer();
    m_app = SVisualizerApp::existingInstance();
    QVERIFY(m_app);
    QVERIFY(m_app->gui()->viewCombo());
    QVERIFY(m_app->gui()->toggleTimerAction());
    QVERIFY(m_app->gui()->toggleTimerAction()->isCheckable());
    QStringList items;
    for (int i = 0; i < m_app->gui()->viewCombo()->count(); ++i)
        items << m_app->gui()->viewCombo()->itemText(i);
    QCOMPARE(items, (QStringList{"X-Y View", "Y-Z View", "X-Z View", "3D View", "Split Screen"}));
    KelioTest::closeAll();
}

void TestSplitView::init()
{
    m_scenario = KelioTest::openScenario();
    auto *settings = new SConfigGlobal(QStringLiteral("0 0 0 0 0 1500 1500 0 3000 Borvale "));
    settings->setHierarchy(m_scenario->rootHierarchy());
    m_scenario->setConfigGlobal(settings);
    m_split = new SSplitViewWidget;
    m_split->resize(400, 300);
    m_scenario->rootHierarchy()->setSplitView(m_split);
    m_scenario->rootHierarchy()->createScene();
    m_scene = m_scenario->rootHierarchy()->scene();
    QVERIFY(m_scene);
    QCOMPARE(m_split->scene(), m_scene);
}

void TestSplitView::cleanup()
{
    delete m_split.data();
    KelioTest::closeAll();
    m_scenario = nullptr;
    m_scene = nullptr;
}

void TestSplitView::cleanupTestCase()
{
    m_boxes.reset();
}

// ---- layouts ------------------------------------------------------------------------------

void TestSplitView::layouts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("built");
    QTest::newRow("X-Y") << 0 << "SFrontView" << QStringList{"SFrontView"};
    QTest::newRow("Y-Z") << 1 << "SLeftView" << QStringList{"SLeftView"};
    QTest::newRow("X-Z") << 2 << "STopView" << QStringList{"STopView"};
    QTest::newRow("3D") << 3 << "S3DView" << QStringList{"S3DView"};
    QTest::newRow("Split Screen") << 4 << "S3DView"
                                  << QStringList{"SFrontView", "SLeftView", "STopView", "S3DView"};
    QTest::newRow("unknown code") << 7 << "" << QStringList{};
}

void TestSplitView::layouts()
{
    QFETCH(int, code);
    QFETCH(QString, current);
    QFETCH(QStringList, built);
    QCOMPARE(m_split->layoutCode(), -1);
    m_split->changeView(code);
    QCOMPARE(m_split->layoutCode(), code);
    QStringList made;
    for (int slot = 0; slot < 4; ++slot) {
        if (QWidget *view = m_split->view(slot))
            made << QString::fromLatin1(view->metaObject()->className());
    }
    QCOMPARE(made, built);
    QCOMPARE(m_split->currentView() ? QString::fromLatin1(m_split->currentView()->metaObject()->className())
                                    : QString(),
             current);
    // Every view the split view made draws its scene.
    for (int slot = 0; slot < 4; ++slot) {
        if (auto *view = qobject_cast<SBaseView *>(m_split->view(slot)))
            QCOMPARE(view->scene(), m_scene);
    }
    if (code == 7)
        QVERIFY(!shownArrangement(m_split));
    // A code without a view of its own falls back to the 3D view.
    if (code == 7) {
        m_split->changeView(3);
        m_split->changeView(7);
        QCOMPARE(m_split->currentView(), static_cast<SBaseView *>(m_split->perspectiveView()));
    }
}

void TestSplitView::splitScreenArrangement()
{
    m_split->changeView(4);
    auto *both = qobject_cast<QSplitter *>(shownArrangement(m_split));
    QVERIFY(both);
    QCOMPARE(both->orientation(), Qt::Horizontal);
    QCOMPARE(both->count(), 2);
    auto *left = qobject_cast<QSplitter *>(both->widget(0));
    auto *right = qobject_cast<QSplitter *>(both->widget(1));
    QVERIFY(left && right);
    QCOMPARE(left->orientation(), Qt::Vertical);
    QCOMPARE(right->orientation(), Qt::Vertical);
    // Top upper left, front lower left, left upper right, 3D lower right.
    auto holds = [](QWidget *frame, QWidget *view) { return frame && view && frame->isAncestorOf(view); };
    QVERIFY(holds(left->widget(0), m_split->topView()));
    QVERIFY(holds(left->widget(1), m_split->frontView()));
    QVERIFY(holds(right->widget(0), m_split->leftView()));
    QVERIFY(holds(right->widget(1), m_split->perspectiveView()));

    // Again: a new set of splitters around the same four views.
    const QList<QWidget *> views{m_split->view(0), m_split->view(1), m_split->view(2), m_split->view(3)};
    m_split->changeView(4);
    auto *again = qobject_cast<QSplitter *>(shownArrangement(m_split));
    QVERIFY(again && again != both);
    QCOMPARE((QList<QWidget *>{m_split->view(0), m_split->view(1), m_split->view(2), m_split->view(3)}), views);
    QVERIFY(holds(again, m_split->topView()));
    QVERIFY(both->isHidden());

    // Back to one view: the view built before is reused.
    m_split->changeView(0);
    QCOMPARE(m_split->view(0), views.at(0));
    QVERIFY(shownArrangement(m_split)->isAncestorOf(m_split->frontView()));
}

void TestSplitView::firstFourViewArrangementFitsTheBoxes()
{
    const SVector3 minimum = m_scene->sceneBox(0);
    const SVector3 maximum = m_scene->sceneBox(1);
    QVERIFY(maximum.x > minimum.x);
    m_split->changeView(3);
    m_split->changeView(4);
    SFrontView *front = m_split->frontView();
    QVERIFY(front);
    const SProjectionState fitted = front->projectionState();
    QVERIFY(fitted.right > fitted.left);
    QVERIFY(fitted.left <= std::min(minimum.x, maximum.x) + 1e-6);
    QVERIFY(fitted.right >= std::max(minimum.x, maximum.x) - 1e-6);
    QVERIFY(fitted.bottom <= std::min(minimum.y, maximum.y) + 1e-6);
    QVERIFY(fitted.top >= std::max(minimum.y, maximum.y) - 1e-6);
    const SProjectionState left = m_split->leftView()->projectionState();
    QVERIFY(left.right > left.left);

    // A box the user chose survives going back to a view that exists.
    SProjectionState chosen = fitted;
    chosen.left = 10;
    chosen.right = 20;
    front->setProjectionState(chosen);
    m_split->changeView(0);
    m_split->changeView(4);
    QCOMPARE(front->projectionState().left, 10.0);
    QCOMPARE(front->projectionState().right, 20.0);
}

void TestSplitView::newViewsTakeTheMainViewsCursor()
{
    m_split->changeView(0);
    m_split->frontView()->setCursor(Qt::CrossCursor);
    m_scenario->guiStates()->setRotateMode(true);
    m_split->changeView(3);
    QCOMPARE(m_split->perspectiveView()->cursor().shape(), Qt::CrossCursor);
    m_split->perspectiveView()->setCursor(Qt::PointingHandCursor);
    // With the rotate tool the flat views keep their own cursor.
    m_split->changeView(2);
    QVERIFY(m_split->topView()->cursor().shape() != Qt::PointingHandCursor);
    m_scenario->guiStates()->setRotateMode(false);
    m_split->changeView(1);
    QCOMPARE(m_split->leftView()->cursor().shape(), Qt::PointingHandCursor);
}

// ---- refresh ------------------------------------------------------------------------------

void TestSplitView::refreshTimer()
{
    QAction *toggle = m_app->gui()->toggleTimerAction();
    QSignalSpy toggled(toggle, &QAction::toggled);
    auto *counter = new PaintCounter;
    m_split->setView(SSplitViewWidget::Perspective, counter);
    m_split->changeView(3);
    m_split->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_split));
    QVERIFY(counter->isVisible());

    QCOMPARE(m_split->refreshInterval(), 35);
    m_split->slotSetViewRefreshTime(3);
    QCOMPARE(m_split->refreshInterval(), 21);
    QVERIFY(!m_split->isRefreshTimerActive());

    // The main view is a flat view here: it removes the transient objects.
    auto *flat = new SFrontView(nullptr, nullptr);
    m_split->setView(SSplitViewWidget::Front, flat);
    flat->setScene(m_scene);
    const int permanent = m_scene->objectCount();
    m_scene->appendObject(sceneObject(5));
    m_scene->appendObject(sceneObject(-1));

    m_split->setAutoRefresh(true);
    QVERIFY(m_split->isRefreshTimerActive());
    QVERIFY(toggle->isChecked());
    QCOMPARE(toggled.size(), 0);
    // The timer repaints the shown view.
    counter->paints = 0;
    QTRY_VERIFY(counter->paints > 2);

    // An interval given while running applies at once; a slow one shows
    // that updateViews itself paints nothing while the timer runs.
    m_split->slotSetViewRefreshTime(100000);
    QCOMPARE(m_split->refreshInterval(), 700000);
    QApplication::processEvents();
    counter->paints = 0;
    m_split->updateViews();
    QApplication::processEvents();
    QCOMPARE(counter->paints, 0);

    m_split->setAutoRefresh(false);
    QVERIFY(!m_split->isRefreshTimerActive());
    QVERIFY(!toggle->isChecked());
    QCOMPARE(toggled.size(), 0);
    QCOMPARE(m_scene->objectCount(), permanent + 1);
    m_split->updateViews();
    QTRY_COMPARE(counter->paints, 1);
    m_split->setAutoRefresh(false);
    m_split->setView(SSplitViewWidget::Front, nullptr);
    delete flat->parentWidget();
}

// A tick of the refresh timer repaints the shown views only when what they
// show changed since the last tick, or while transient objects still age:
// a paused run, or one waiting for its simulator, leaves the main thread
// free for menus.
void TestSplitView::refreshTickPaintsOnlyAfterAChange()
{
    auto *counter = new PaintCounter;
    m_split->setView(SSplitViewWidget::Perspective, counter);
    auto *flat = new SFrontView(nullptr, nullptr);
    m_split->setView(SSplitViewWidget::Front, flat);
    flat->setScene(m_scene);
    m_split->changeView(3);
    // Ticks are driven here, one at a time.
    m_split->slotSetViewRefreshTime(100000);
    const auto tick = [this] {
        const int before = m_split->repaintRequestCount();
        m_split->slotTimerElapsed();
        return m_split->repaintRequestCount() - before;
    };

    m_split->setAutoRefresh(true);
    QCOMPARE(tick(), 1);
    QCOMPARE(tick(), 0);
    QCOMPARE(tick(), 0);

    // Whatever changes the picture goes through updateViews; several
    // changes between two ticks make one repaint.
    m_split->updateViews();
    m_scenario->updateAllViews();
    QCOMPARE(tick(), 1);
    QCOMPARE(tick(), 0);

    // Records applied by a drain of the event queue.
    SEventProcessor *processor = m_scenario->eventProcessor();
    m_scenario->injectTestRecord(QStringLiteral("0 1000"));
    QCOMPARE(tick(), 0);
    processor->eventQueueHandler()->slotGetEvent();
    QCOMPARE(processor->currentSimulationTime(), 1000u);
    QCOMPARE(tick(), 1);
    processor->eventQueueHandler()->slotGetEvent();
    QCOMPARE(tick(), 0);

    // A transient object ages at every paint, so it is painted every tick
    // until it has gone.
    S3DObject *transient = sceneObject(3);
    m_scene->appendObject(transient);
    QCOMPARE(tick(), 1);
    QCOMPARE(tick(), 1);
    m_scene->removeObject(transient);
    QCOMPARE(tick(), 0);

    // Switching the refresh on again paints the current picture once.
    m_split->setAutoRefresh(false);
    m_split->setAutoRefresh(true);
    QCOMPARE(tick(), 1);
    QCOMPARE(tick(), 0);
    m_split->setAutoRefresh(false);
    m_split->setView(SSplitViewWidget::Front, nullptr);
    delete flat->parentWidget();
}

void TestSplitView::selectorSwitchesTheRefresh_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("runState");
    QTest::addColumn<bool>("toggled");
    QTest::addColumn<bool>("expected");
    QTest::newRow("Split Screen in the designer") << 4 << 1 << false << true;
    QTest::newRow("one view in the designer") << 0 << 1 << false << false;
    QTest::newRow("one view, live run") << 0 << 3 << false << true;
    QTest::newRow("one view, playback") << 1 << 2 << false << true;
    QTest::newRow("one view, run ended") << 2 << 5 << false << false;
    QTest::newRow("one view, timer toggled") << 3 << 1 << true << true;
}

void TestSplitView::selectorSwitchesTheRefresh()
{
    QFETCH(int, code);
    QFETCH(int, runState);
    QFETCH(bool, toggled);
    QFETCH(bool, expected);
    m_split->changeView(3);
    auto *nested = new SHierarchy(-1, m_scenario, m_scenario->rootHierarchy());
    m_scenario->addHierarchy(nested);
    auto *window = new SSplitViewWidget;
    nested->setSplitView(window);
    window->changeView(3);
    m_scenario->guiStates()->setRunState(runState);
    m_scenario->guiStates()->setTimerToggled(toggled);
    m_split->setAutoRefresh(!expected);
    window->setAutoRefresh(!expected);

    m_app->gui()->viewCombo()->setCurrentIndex(code);
    emit m_app->gui()->viewCombo()->activated(code);

    QCOMPARE(m_split->isAutoRefresh(), expected);
    QCOMPARE(window->isAutoRefresh(), expected);
    // Split views that are not shown keep their layout.
    QCOMPARE(m_split->layoutCode(), 3);
    QCOMPARE(window->layoutCode(), 3);

    m_split->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_split));
    emit m_app->gui()->viewCombo()->activated(code);
    QCOMPARE(m_split->layoutCode(), code);
    QCOMPARE(window->layoutCode(), 3);

    m_split->setAutoRefresh(false);
    nested->setSplitView(nullptr);
    delete window;
    m_scenario->guiStates()->setTimerToggled(false);
    m_scenario->guiStates()->setRunState(1);
}

void TestSplitView::runEndsWhenNoTransientObjectRemains()
{
    m_split->changeView(3);
    SEventProcessor *p = m_scenario->eventProcessor();
    m_scenario->configGlobal()->setSimulationTime(5000);
    p->setCurrentSimulationTime(5000);
    QSignalSpy ended(p, &SEventProcessor::signalRunStateChanged);

    // In the designer the timer reports no end of a run.
    m_split->slotTimerElapsed();
    QVERIFY(!p->isRunFinished());

    p->setPlaybackMode(1);
    p->setRunMode(2);
    S3DObject *transient = sceneObject(3);
    m_scene->appendObject(transient);
    // The run also added objects for good: they do not hold the end back.
    m_scene->appendObject(sceneObject(-1));
    m_split->slotTimerElapsed();
    QVERIFY(!p->isRunFinished());
    QCOMPARE(ended.size(), 0);

    m_scene->removeObject(transient);
    m_split->slotTimerElapsed();
    QVERIFY(p->isRunFinished());
    QCOMPARE(ended.size(), 1);
    m_split->slotTimerElapsed();
    QCOMPARE(ended.size(), 1);
}

int main(int argc, char **argv)
{
    S3DGui::prepareSharedOpenGL();
    QApplication app(argc, argv);
    TestSplitView test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_splitview.moc"
