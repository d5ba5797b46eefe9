// How a flat view's box changes: zooms and their limits, the wheel, fitting
// to corners and to the scene, reset, and the glide to a point; and the
// three flat views with their axis picture fixed on screen.

#include "Visualizer/STestOrthoView.h"
#include "support/TestSupport.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Views/SFlatViews.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/STexture.h"
#include "Visualizer/Views/SViewRulers.h"
#include "Visualizer/App/SViewTBEventHandler.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {
// Counts the glide's steps and keeps the box after each one.
class GlideView : public STestOrthoView
{
public:
    explicit GlideView(int viewType = 0) : STestOrthoView(viewType) {}
    // The base queues each further step as another call to this override, so the direct call and
    // the queued ones are all recorded, in order. A call that the base ignores still adds a box.
    void moveViewToPosition(const SVector3 &position) override
    {
        SBaseView::moveViewToPosition(position);
        boxes.append(projectionState());
    }
    // One entry per call, never cleared by the view itself; a test that runs a second glide clears
    // it first so that the counts start at zero.
    QList<SProjectionState> boxes;
};

// The depth range is wide enough for the flat views here and is the same for each box, so tests
// differ only in the four edges.
SProjectionState box(double l, double r, double b, double t)
{
    SProjectionState s;
    s.left = l;
    s.right = r;
    s.bottom = b;
    s.top = t;
    s.nearPlane = -5e7;
    s.farPlane = 5e7;
    return s;
}

// Edges in the order left, right, bottom, top, the same order that box() and sameBox() take, so a
// failure message can be read against the expected row.
QString text(const SProjectionState &s)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(s.left).arg(s.right).arg(s.bottom).arg(s.top);
}

// Relative tolerance with an absolute floor: 1e-9 for expected values up to 1 in size, and 0.01 at
// 1e7. The second argument is the expected value, as it sets the scale. A NaN in either place
// compares false, so it can't pass as a match.
bool near(double a, double b)
{
    return std::fabs(a - b) < 1e-9 * std::max(1.0, std::fabs(b));
}

// Compares the four edges only; the near and far planes are not looked at.
bool sameBox(const SProjectionState &s, double l, double r, double b, double t)
{
    return near(s.left, l) && near(s.right, r) && near(s.bottom, b) && near(s.top, t);
}

double width(const SBaseView &view)
{
    const SProjectionState s = view.projectionState();
    return s.right - s.left;
}

// Runs the queued glide steps of a view until none is left.
void drainSteps(QObject *view)
{
    // Only queued calls to this one object are delivered, so no other posted event disturbs the
    // count. 200 passes are far more than the 21 steps of the longest glide in these tests.
    for (int i = 0; i < 200; ++i)
        QCoreApplication::sendPostedEvents(view, QEvent::MetaCall);
}

// Views are square in most tests, so the aspect fit leaves a square box alone and the expected
// numbers follow from the zoom or fit alone.
const int kSize = 400;
} // namespace

// Qt Test runs the private slots in the order they are declared, with init() and cleanup() around
// each test and initTestCase() once before them all. Each test therefore starts with a new
// scenario, an emptied scene and a new front view.
class TestViewNavigation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void zoomSteps();
    void zoomRefusedAtPrecisionLimit();
    void wheelDeltas();
    void zoomSlots();
    void fitToCorners();
    void fitToScene();
    void resetOnlyForShownCurrentView();
    void glideToVisiblePoint();
    void glideToFarPoint();
    void glideRepeatAndReset();
    void flatViews();
    void axisPictureFixedOnScreen();

private:
    void showView(SBaseView *view, int w, int h);

    // Held by the test object, so the temporary home outlasts every scenario opened by the tests.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    // Not owned here: KelioTest opens and closes the scenario, and the scene is taken from its
    // root hierarchy. Both are set to null after closing so that no test sees pointers from the
    // one before.
    S3DVisualizerScenario *m_scenario = nullptr;
    S3DScene *m_scene = nullptr;
    std::unique_ptr<GlideView> m_view;
};

void TestViewNavigation::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    // Set before the first scenario is opened, so everything the tests load is looked up in the
    // stage directory.
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
}

void TestViewNavigation::init()
{
    m_scenario = KelioTest::openScenario();
    QVERIFY(m_scenario);
    // The bounds are changed through the returned reference, and before the scene is created from
    // this hierarchy.
    SHierarchy *root = m_scenario->rootHierarchy();
    // Wide enough that neither size limit bites in the plain cases.
    root->bounds() = QRectF(-500, -500, 1000, 1000);
    root->createScene();
    m_scene = root->scene();
    // Removing at index 0 until the count is zero empties the scene whatever createScene() put
    // into it.
    while (m_scene->objectCount() > 0)
        m_scene->removeObjectAt(0);
    // View type 0 is the front view, which shows x across and y up.
    m_view = std::make_unique<GlideView>(0);
    showView(m_view.get(), kSize, kSize);
    m_view->setScene(m_scene);
}

void TestViewNavigation::cleanup()
{
    // The view goes before the scenario is closed, because it still points at the scene.
    m_view.reset();
    KelioTest::closeAll();
    m_scenario = nullptr;
    m_scene = nullptr;
}

void TestViewNavigation::showView(SBaseView *view, int w, int h)
{
    // Sized before it is shown. Waiting for exposure matters because tests read sizes and
    // framebuffers, and reset depends on the view being shown.
    view->resize(w, h);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
}

// ---- zoom ----

void TestViewNavigation::zoomSteps()
{
    // Same amount on both axes, then the square widget's aspect fit.
    struct Row
    {
        // Share of the box's width that each side moves: negative narrows, positive widens. -4
        // moves both sides in by 4 of 100, leaving 92; 5 moves them out, giving 110.
        int percent;
        double expected;
    };
    // At -50 both sides meet in the middle and the width is 0; at -60 they would cross, giving
    // -20. In both cases the old box of 100 has to come back.
    const Row rows[] = {{-4, 92}, {5, 110}, {-12, 76}, {0, 100}, {-50, 100} /* empty: undone */,
                        {-60, 100} /* inverted: undone */};
    for (const Row &row : rows) {
        m_view->setProjectionState(box(-50, 50, -50, 50));
        m_view->zoomBy(row.percent);
        QVERIFY2(near(width(*m_view), row.expected),
                 qPrintable(QStringLiteral("%1%: %2").arg(row.percent).arg(text(m_view->projectionState()))));
        // The box counts as explicitly set after each row, including the zero step and the two
        // that are undone.
        QVERIFY(m_view->isBoxExplicit());
    }
}

void TestViewNavigation::zoomRefusedAtPrecisionLimit()
{
    // Around a million units a 1000-pixel view cannot show less than 100.
    m_scenario->rootHierarchy()->bounds() = QRectF(1e6, 1e6, 100, 100);
    m_view->resize(1000, 1000);
    // The window system may apply the resize later, and the limit depends on the width in pixels,
    // so the test waits until the new width is in place.
    QTRY_COMPARE(m_view->width(), 1000);
    // 104 narrowed by 4 percent on each side would be 95.68, below the limit of 100, so the box
    // stays at 104.
    m_view->setProjectionState(box(1e6, 1e6 + 104, 1e6, 1e6 + 104));
    m_view->zoomBy(-4);
    QVERIFY2(near(width(*m_view), 104), qPrintable(text(m_view->projectionState())));
    // From 200 the same step gives 184, still above the limit, so it goes through.
    m_view->setProjectionState(box(1e6, 1e6 + 200, 1e6, 1e6 + 200));
    m_view->zoomBy(-4);
    QVERIFY2(near(width(*m_view), 184), qPrintable(text(m_view->projectionState())));
    // Widening is never refused.
    m_view->setProjectionState(box(1e6, 1e6 + 104, 1e6, 1e6 + 104));
    m_view->zoomBy(5);
    QVERIFY(width(*m_view) > 104);

    // Latitude/longitude: ranges in degrees, the box in arc seconds; the
    // same limit of 100 degrees is 360,000 arc seconds.
    m_scenario->configGlobal()->settings()->coordinateSystem = 1;
    // 3.6e9 arc seconds divided by 3600 is a million degrees, so the ranges have the same size as
    // in the first half of the test.
    m_scenario->rootHierarchy()->bounds() = QRectF(3.6e9, 3.6e9, 1e6, 1e6);
    // 370,000 would shrink to 340,400, under the 360,000 limit, and is refused. 800,000 below
    // shrinks to 736,000 and is allowed.
    m_view->setProjectionState(box(0, 370000, 0, 370000));
    m_view->zoomBy(-4);
    QVERIFY2(near(width(*m_view), 370000), qPrintable(text(m_view->projectionState())));
    m_view->setProjectionState(box(0, 800000, 0, 800000));
    m_view->zoomBy(-4);
    QVERIFY2(near(width(*m_view), 736000), qPrintable(text(m_view->projectionState())));
    m_scenario->configGlobal()->settings()->coordinateSystem = 0;
}

void TestViewNavigation::wheelDeltas()
{
    struct Row
    {
        const char *name;
        QList<int> deltas;
        double expected;
    };
    // Ten units of delta make one percent on each side: 120 gives 12 percent and a width of 76. A
    // single 5 is only half a percent and is kept until a second 5 in the same direction completes
    // it, which gives 98.
    const QList<Row> rows = {
        {"one notch forward narrows 24 %", {120}, 76},
        {"one notch back widens 24 %", {-120}, 124},
        {"a delta of 5 does nothing", {5}, 100},
        {"two touchpad deltas of 5 make one percent", {5, 5}, 98},
        {"a change of direction starts over", {5, -5}, 100},
        {"no delta", {0}, 100},
    };
    for (const Row &row : rows) {
        // A new view for each row, since the unused part of a delta is carried in the view and
        // would otherwise add to the next row's first delta.
        auto view = std::make_unique<STestOrthoView>(0);
        showView(view.get(), kSize, kSize);
        view->setScene(m_scene);
        view->setProjectionState(box(-50, 50, -50, 50));
        QSignalSpy changed(view.get(), &SBaseView::signalViewChanged);
        for (int delta : row.deltas)
            view->wheelZoom(delta);
        QVERIFY2(near(width(*view), row.expected),
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(row.name), text(view->projectionState()))));
        // The change signal must come exactly when the box changes: deltas that are merely
        // collected, or dropped on a change of direction, stay silent.
        QCOMPARE(changed.isEmpty(), row.expected == 100);
    }
}

void TestViewNavigation::zoomSlots()
{
    m_view->setProjectionState(box(-50, 50, -50, 50));
    QSignalSpy changed(m_view.get(), &SBaseView::signalViewChanged);
    // The view toolbar's signals reach the slots.
    emit SViewTBEventHandler::instance()->signalZoomIn();
    QVERIFY(near(width(*m_view), 92));
    // The box is set back to 100 so that zooming out is measured alone: 5 percent on each side
    // gives 110. Zooming in uses 4 percent, so the two steps are not inverses of each other.
    m_view->setProjectionState(box(-50, 50, -50, 50));
    emit SViewTBEventHandler::instance()->signalZoomOut();
    QVERIFY(near(width(*m_view), 110));
    // One signal for each zoom; setting the box in between adds none.
    QCOMPARE(changed.size(), 2);

    // Without a scene nothing happens.
    STestOrthoView bare(0);
    showView(&bare, kSize, kSize);
    bare.setProjectionState(box(-50, 50, -50, 50));
    bare.slotZoomIn();
    bare.slotZoomOut();
    bare.wheelZoom(120);
    QVERIFY(near(width(bare), 100));
}

// ---- fitting ----

void TestViewNavigation::fitToCorners()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row
    {
        const char *name;
        int viewType;
        // Opposite corners of the range to fit, in scene coordinates; the view type decides which
        // two of the three coordinates count.
        SVector3 a, b;
        // When false, the four expected edges are unused and the start box is expected instead.
        bool changes;
        double l, r, bo, t;
    };
    // The shorter range is widened about its centre to the longer one.
    const QList<Row> rows = {
        {"front uses x and y", 0, {0, 0, 7}, {100, 50, -3}, true, 0, 100, -25, 75},
        {"left uses y and z", 1, {9, 0, 0}, {-4, 100, 50}, true, 0, 100, -25, 75},
        {"top uses x and z", 2, {0, 9, 0}, {100, -4, 50}, true, 0, 100, -25, 75},
        {"corners in either order", 0, {100, 50, 0}, {0, 0, 0}, true, 0, 100, -25, 75},
        {"taller than wide", 0, {0, 0, 0}, {20, 100, 0}, true, -40, 60, 0, 100},
        {"not a number keeps the box", 0, {nan, 0, 0}, {100, 50, 0}, false, 0, 0, 0, 0},
        {"zero height keeps the box", 0, {0, 5, 0}, {100, 5, 0}, false, 0, 0, 0, 0},
        {"zero width keeps the box", 0, {5, 0, 0}, {5, 100, 0}, false, 0, 0, 0, 0},
        {"one point keeps the box", 0, {5, 5, 0}, {5, 5, 0}, false, 0, 0, 0, 0},
        {"infinite corner keeps the box", 0, {0, 0, 0}, {inf, 50, 0}, false, 0, 0, 0, 0},
    };
    for (const Row &row : rows) {
        GlideView view(row.viewType);
        showView(&view, kSize, kSize);
        view.setScene(m_scene);
        // No row expects this box as a fitted result, so a kept box can't be mistaken for a new
        // one.
        const SProjectionState start = box(-7, 7, -7, 7);
        view.setProjectionState(start);
        view.setPanOffset(SVector3(3, 4, 5));
        QSignalSpy changed(&view, &SBaseView::signalViewChanged);
        view.fitToBox(row.a, row.b);
        // The pan is cleared and one signal is sent even when the corners are refused and the box
        // stays as it was.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(view.panOffset(), SVector3());
        const SProjectionState s = view.projectionState();
        if (row.changes)
            QVERIFY2(sameBox(s, row.l, row.r, row.bo, row.t), qPrintable(QLatin1String(row.name) + text(s)));
        else
            QVERIFY2(sameBox(s, -7, 7, -7, 7), qPrintable(QLatin1String(row.name) + text(s)));
    }
}

void TestViewNavigation::fitToScene()
{
    // Only the view plane counts: the hidden coordinate may be anything.
    m_view->setProjectionState(box(-1, 1, -1, 1));
    // 600 across and 200 up: the height is widened about 0 to 600, so all four edges end at 300
    // from the centre.
    m_view->fitToSceneBounds(SVector3(-300, -100, -9e9), SVector3(300, 100, 9e9));
    QVERIFY2(sameBox(m_view->projectionState(), -300, 300, -300, 300), qPrintable(text(m_view->projectionState())));
    QVERIFY(!m_view->fitState().portrait && !m_view->fitState().landscape);
}

void TestViewNavigation::resetOnlyForShownCurrentView()
{
    const SVector3 *bounds = m_scene->bounds();
    // In a square view the shorter side is widened to the longer one, so the width after a reset
    // is the longer side of the scene's bounds.
    const double expected = std::max(bounds[1].x - bounds[0].x, bounds[1].y - bounds[0].y);
    QVERIFY(expected > 0);

    // A hidden view ignores the reset.
    m_view->setProjectionState(box(-5, 5, -5, 5));
    m_view->hide();
    m_view->slotResetView();
    // Still 10, the width of the box set above.
    QVERIFY(near(width(*m_view), 10));
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));

    // So does a view of a scenario that is not the current one.
    S3DVisualizerScenario *other = KelioTest::openScenario();
    QCOMPARE(SVisualizerApp::instance()->currentScenario(), other);
    emit SViewTBEventHandler::instance()->signalResetView();
    QVERIFY(near(width(*m_view), 10));

    SVisualizerApp *app = SVisualizerApp::instance();
    // With its scenario current again and the view shown, both conditions for a reset hold; the
    // pan is set first so that clearing it can be seen.
    app->setCurrentIndex(app->indexOfScenario(m_scenario));
    QCOMPARE(app->currentScenario(), m_scenario);
    m_view->setPanOffset(SVector3(1, 2, 3));
    m_view->slotResetView();
    QVERIFY2(near(width(*m_view), expected), qPrintable(text(m_view->projectionState())));
    QCOMPARE(m_view->panOffset(), SVector3());
}

// ---- glide ----

void TestViewNavigation::glideToVisiblePoint()
{
    m_view->setProjectionState(box(-100, 100, -100, 100));
    m_view->setPanOffset(SVector3(1, 1, 0));
    m_view->resetMoveAnimation();
    // The third coordinate lies outside the front view's plane, so 999 must have no effect on the
    // target.
    m_view->moveViewToPosition(SVector3(30, 40, 999));
    drainSteps(m_view.get());
    // One repaint per step, twenty steps, the last one exactly on the box.
    QCOMPARE(m_view->boxes.size(), 20);
    const SProjectionState first = m_view->boxes.first();
    // The target is the point with 20 units on each side: 10 to 50 across and 20 to 60 up. The
    // first step covers a twentieth of the way, so the left edge goes from -100 by 110/20 to
    // -94.5, and the top from 100 by -40/20 to 98.
    QVERIFY2(sameBox(first, -94.5, 97.5, -94, 98), qPrintable(text(first)));
    // Index 18 is the nineteenth step, which must still be short of the target.
    QVERIFY(!sameBox(m_view->boxes.at(18), 10, 50, 20, 60));
    QVERIFY2(sameBox(m_view->boxes.last(), 10, 50, 20, 60), qPrintable(text(m_view->boxes.last())));
    QCOMPARE(m_view->panOffset(), SVector3());
    // The finished glide keeps its state and its target until it is reset; a later move relies on
    // this.
    QVERIFY(m_view->isMoveAnimating() && m_view->isMoveTargetSet());

    // The other flat views glide in their own plane.
    struct Row
    {
        int viewType;
        double l, r, b, t;
    };
    // Type 1 shows y and z, so the point's 40 and 0 give 20 to 60 and -20 to 20. Type 2 shows x
    // and z, so 30 and 0 give 10 to 50 and -20 to 20.
    for (const Row &row : {Row{1, 20, 60, -20, 20}, Row{2, 10, 50, -20, 20}}) {
        GlideView view(row.viewType);
        showView(&view, kSize, kSize);
        view.setScene(m_scene);
        view.setProjectionState(box(-100, 100, -100, 100));
        view.moveViewToPosition(SVector3(30, 40, 0));
        drainSteps(&view);
        QCOMPARE(view.boxes.size(), 20);
        QVERIFY2(sameBox(view.boxes.last(), row.l, row.r, row.b, row.t), qPrintable(text(view.boxes.last())));
    }
}

void TestViewNavigation::glideToFarPoint()
{
    // Outside the box: one step grows the box to hold the point, then the
    // twenty glide steps.
    m_view->setProjectionState(box(-100, 100, -100, 100));
    m_view->moveViewToPosition(SVector3(3000, 0, 0));
    drainSteps(m_view.get());
    QCOMPARE(m_view->boxes.size(), 21);
    const SProjectionState grown = m_view->boxes.first();
    QVERIFY2(grown.left < 3000 && 3000 < grown.right, qPrintable(text(grown)));
    // The final box has the same 20 units around the point as in the near case; the enlarged box
    // in between doesn't change that.
    QVERIFY(sameBox(m_view->boxes.last(), 2980, 3020, -20, 20));

    // Farther than the largest box may reach: the steps stay bounded and
    // the glide still ends on the point.
    m_view->boxes.clear();
    // Needed before a new destination, because a move without a reset keeps the earlier target.
    m_view->resetMoveAnimation();
    m_view->setProjectionState(box(-100, 100, -100, 100));
    m_view->moveViewToPosition(SVector3(1e7, -1e7, 0));
    drainSteps(m_view.get());
    QCOMPARE(m_view->boxes.size(), 21);
    QVERIFY2(sameBox(m_view->boxes.last(), 1e7 - 20, 1e7 + 20, -1e7 - 20, -1e7 + 20),
             qPrintable(text(m_view->boxes.last())));

    // A point that is no point is ignored.
    m_view->boxes.clear();
    m_view->resetMoveAnimation();
    m_view->moveViewToPosition(SVector3(std::numeric_limits<double>::quiet_NaN(), 0, 0));
    m_view->moveViewToPosition(SVector3(std::numeric_limits<double>::infinity(), 0, 0));
    drainSteps(m_view.get());
    // Just the two direct calls: neither queued a further step, and the view is not left
    // animating.
    QCOMPARE(m_view->boxes.size(), 2);
    QVERIFY(!m_view->isMoveAnimating());
}

void TestViewNavigation::glideRepeatAndReset()
{
    m_view->setProjectionState(box(-100, 100, -100, 100));
    m_view->moveViewToPosition(SVector3(30, 40, 0));
    drainSteps(m_view.get());
    QCOMPARE(m_view->boxes.size(), 20);

    // Without a reset a second move keeps the old target and ends at once.
    m_view->boxes.clear();
    m_view->moveViewToPosition(SVector3(-60, -60, 0));
    drainSteps(m_view.get());
    QCOMPARE(m_view->boxes.size(), 1);
    // The box is still the one around (30, 40); the point passed in the second call was not taken
    // up.
    QVERIFY(sameBox(m_view->boxes.last(), 10, 50, 20, 60));

    // A reset starts afresh, and the steps the abandoned glide had queued
    // are dropped instead of fighting the new one.
    m_view->boxes.clear();
    QVERIFY(!m_view->resetMoveAnimation());
    QVERIFY(m_view->isMoveAnimationReset());
    QVERIFY(!m_view->isMoveAnimating() && !m_view->isMoveTargetSet());
    m_view->moveViewToPosition(SVector3(-60, -60, 0));
    // The reset mark lasts only until the next accepted move.
    QVERIFY(!m_view->isMoveAnimationReset());
    m_view->resetMoveAnimation();
    drainSteps(m_view.get());
    // The one box comes from the direct call. The step it had queued was discarded before reaching
    // the override, or a second box would have been recorded.
    QCOMPARE(m_view->boxes.size(), 1);
    m_view->boxes.clear();
    m_view->resetMoveAnimation();
    m_view->setProjectionState(box(-100, 100, -100, 100));
    m_view->moveViewToPosition(SVector3(-60, -60, 0));
    drainSteps(m_view.get());
    QCOMPARE(m_view->boxes.size(), 20);
    // The new target (-60, -60) with 20 units on each side, reached in the full twenty steps from
    // the start box.
    QVERIFY(sameBox(m_view->boxes.last(), -80, -40, -80, -40));
}

// ---- the flat views ----

void TestViewNavigation::flatViews()
{
    struct Row
    {
        int viewType;
        const char *picture;
    };
    for (const Row &row : {Row{0, "axisFront.tga"}, Row{1, "axisLeft.tga"}, Row{2, "axisTop.tga"}}) {
        SFlatView *view = nullptr;
        if (row.viewType == 0)
            view = new SFrontView(nullptr, nullptr);
        else if (row.viewType == 1)
            view = new SLeftView(nullptr, nullptr);
        else
            view = new STopView(nullptr, nullptr);
        // Becomes null by itself when the view is destroyed, which is how the test sees that
        // deleting the frame deleted the view too.
        QPointer<SFlatView> watch(view);
        QCOMPARE(view->viewType(), row.viewType);
        QCOMPARE(view->axisPictureName(), QString::fromLatin1(row.picture));
        // The view lives in its ruler frame; the frame takes it along.
        SViewFrame *frame = SViewFrame::frameOf(view);
        QVERIFY(frame);
        frame->resize(300, 300);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        // Forces the view to be drawn, so the check on the texture comes after a complete paint.
        view->grabFramebuffer();
        QCOMPARE(view->axisTexture()->width(), 128);
        delete frame;
        QVERIFY(!watch);
    }
}

void TestViewNavigation::axisPictureFixedOnScreen()
{
    // Axes are switched on in the scenario whose scene the views are given below, since the test
    // needs the picture drawn.
    m_scenario->guiStates()->setShowAxes(true);
    // The arrows' colours in the pictures: horizontal axis, vertical axis.
    const QColor red(220, 30, 30), green(30, 170, 30), blue(40, 60, 220);
    struct Row
    {
        int viewType;
        QColor horizontal, vertical;
    };
    // The colours go with the axes: x is red, y is blue and z is green. Each row names the colour
    // across and then the colour up for the plane that view shows.
    for (const Row &row : {Row{0, red, blue}, Row{1, blue, green}, Row{2, red, green}}) {
        // The casts give the branches one common type, which the conditional operator needs for
        // pointers to sibling classes.
        SFlatView *view = row.viewType == 0   ? static_cast<SFlatView *>(new SFrontView(nullptr, nullptr))
                          : row.viewType == 1 ? static_cast<SFlatView *>(new SLeftView(nullptr, nullptr))
                                              : static_cast<SFlatView *>(new STopView(nullptr, nullptr));
        // Owning the frame is enough, as it deletes the view with it, also when a check below
        // returns early.
        std::unique_ptr<SViewFrame> frame(SViewFrame::frameOf(view));
        frame->resize(520, 480);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        view->setScene(m_scene);

        // The bounding box of each arrow's pixels, in widget pixels.
        auto arrows = [&]() {
            const QImage image = view->grabFramebuffer();
            // Both start empty and grow by one pixel at a time; a colour that is never found
            // leaves its rectangle empty, which the first check catches.
            QRect h, v;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // The differences of the three channels may add up to 12, which allows for
                    // slight rounding in drawing but leaves out pixels blended with the
                    // background.
                    auto close = [&c](const QColor &k) {
                        return std::abs(c.red() - k.red()) + std::abs(c.green() - k.green()) +
                                   std::abs(c.blue() - k.blue()) <=
                               12;
                    };
                    if (close(row.horizontal))
                        h |= QRect(x, y, 1, 1);
                    else if (close(row.vertical))
                        v |= QRect(x, y, 1, 1);
                }
            return qMakePair(h, v);
        };
        const auto before = arrows();
        QVERIFY2(!before.first.isEmpty() && !before.second.isEmpty(), "both arrows are drawn");
        // The horizontal arrow points right, the vertical one up.
        QVERIFY(before.first.width() > before.first.height());
        QVERIFY(before.second.height() > before.second.width());
        // The picture is a tenth of the view wide, centred 55 pixels from
        // the left and bottom edges.
        const QRect all = before.first | before.second;
        const int w = view->width();
        const int h = view->height();
        // Half of a tenth of the width is w / 20, with one pixel to spare on each side. In a view
        // 400 pixels wide the arrows must lie between columns 34 and 76.
        QVERIFY2(all.left() >= 55 - w / 20 - 1 && all.right() <= 55 + w / 20 + 1,
                 qPrintable(QStringLiteral("%1..%2 in %3").arg(all.left()).arg(all.right()).arg(w)));
        // The arrows must span more than half the picture's width, so a picture drawn far too
        // small fails as well.
        QVERIFY(all.width() > w / 20);
        // Widget rows count from the top, so 55 pixels from the bottom is h - 55. The picture's
        // height follows the view's width too, hence w / 20 here and not h / 20.
        QVERIFY(all.top() >= h - 55 - w / 20 && all.bottom() <= h - 55 + w / 20);

        // Zooming and panning move the scene, not the picture.
        view->slotZoomIn();
        view->slotZoomIn();
        view->zoomBy(40);
        view->setPanOffset(SVector3(70, -30, 20));
        const auto after = arrows();
        // One pixel of play on each edge, for rounding between the two drawings.
        auto same = [](const QRect &a, const QRect &b) {
            return std::abs(a.left() - b.left()) <= 1 && std::abs(a.right() - b.right()) <= 1 &&
                   std::abs(a.top() - b.top()) <= 1 && std::abs(a.bottom() - b.bottom()) <= 1;
        };
        QVERIFY(same(after.first, before.first));
        QVERIFY(same(after.second, before.second));
    }
}

int main(int argc, char **argv)
{
    // Comes before the application object, because Qt needs settings for shared OpenGL contexts to
    // be in place when QApplication is constructed.
    S3DGui::prepareSharedOpenGL();
    QApplication app(argc, argv);
    TestViewNavigation test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewnavigation.moc"
