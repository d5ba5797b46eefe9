// The rulers of the orthographic views: the scale's steps, half-steps,
// tenths and decimals, the red hierarchy extent, ranges that paint
// nothing, the frame that leaves no margin without its rulers, and rulers
// that paint the box their view shows after every change of it.

#include "support/TestSupport.h"

#include "Visualizer/SRulerWatch.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Views/SBaseView.h"
#include "Visualizer/Views/SFlatViews.h"
#include "Visualizer/Views/SViewRulers.h"

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QOpenGLContext>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Marks without a label are skipped and don't count towards the limit, so the result is the first
// labels in mark order. With too few labels the list comes back short, and the caller's comparison
// fails.
QStringList labelsOf(const QVector<SRulerLayout::Mark> &marks, int count)
{
    QStringList out;
    for (int i = 0; i < marks.size() && out.size() < count; ++i)
        if (!marks.at(i).label.isEmpty())
            out << marks.at(i).label;
    return out;
}

// Columns (horizontal ruler) holding a pixel of the colour, in the row.
QList<int> columnsOf(const QImage &image, int row, QRgb colour)
{
    // Only an exact match counts, so a blended pixel is left out. Callers convert the image to
    // RGB32 first: its pixels read back fully opaque, as the values from qRgb are.
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, row) == colour)
            columns << x;
    return columns;
}

} // namespace

// QTest runs initTestCase first and then the test slots in the order declared here; a slot ending
// in _data fills the table for the test of the same name. The temporary home is a member so that
// it lasts until the last test has run.
class TestRulers : public QObject
{
    Q_OBJECT
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
private slots:
    void initTestCase()
    {
        m_home = std::make_unique<KelioTest::TemporaryHome>();
        qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    }
    void scale_data();
    void scale();
    void tenthsSkipTheHalves();
    void unpaintableRanges_data();
    void unpaintableRanges();
    void paintsMarksAndTheRedExtent();
    void hiddenRulersLeaveNoMargin();
    void rulersFollowTheScenarioSwitch();
    void rulersPaintTheBoxTheViewShows();
};

void TestRulers::scale_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("step");
    // Pixels between two major marks: step * length / (maximum - minimum). The 0.9 px row gives
    // 100 * 900 / 1000 = 90.
    QTest::addColumn<double>("pixelStep");
    // True in the rows whose major marks lie 200 px or more apart, false in those at 100 px or
    // less. It decides whether half-steps carry labels and whether there are tenths.
    QTest::addColumn<bool>("fine");
    // Only the leading labels are listed; scale() compares as many as a row names.
    QTest::addColumn<QStringList>("majors");
    QTest::addColumn<QStringList>("halves");

    QTest::newRow("1 px per unit") << 0.0 << 1000.0 << 1000.0 << 100.0 << 100.0 << false
                                   << QStringList{"0", "100", "200"} << QStringList{};
    QTest::newRow("0.9 px per unit") << 0.0 << 1000.0 << 900.0 << 100.0 << 90.0 << false
                                     << QStringList{"0", "100", "200"} << QStringList{};
    QTest::newRow("3 px per unit") << 0.0 << 300.0 << 900.0 << 100.0 << 300.0 << true
                                   << QStringList{"0", "100", "200"} << QStringList{"-50", "50", "150"};
    // A step of 1 is labelled with one decimal because its half-steps fall on 0.5. Steps of 100
    // need none, their halves being whole numbers.
    QTest::newRow("300 px per unit") << 0.0 << 3.0 << 900.0 << 1.0 << 300.0 << true
                                     << QStringList{"0.0", "1.0", "2.0"} << QStringList{"-0.5", "0.5", "1.5"};
    // A step of 100 is kept although its marks are only 40 px apart; a tenth of it would put them
    // 4 px apart.
    QTest::newRow("0.4 px per unit, exact decade") << 0.0 << 1000.0 << 400.0 << 100.0 << 40.0 << false
                                                   << QStringList{"0", "100"} << QStringList{};
    // The start is no multiple of the step, so the first major is the multiple below it: -300,
    // which lies at (-300 + 250) * 1 = -50 px.
    QTest::newRow("negative start") << -250.0 << 750.0 << 1000.0 << 100.0 << 100.0 << false
                                    << QStringList{"-300", "-200", "-100", "0"} << QStringList{};
    // Three decimals for a step of 0.01, again one more than the step itself needs, so that 0.005
    // is written exactly.
    QTest::newRow("hundredths") << 0.0 << 0.03 << 900.0 << 0.01 << 300.0 << true
                                << QStringList{"0.000", "0.010", "0.020"} << QStringList{"-0.005", "0.005", "0.015"};
    // Large values must be written out in full, not in exponent form, and neighbouring labels must
    // stay distinct.
    QTest::newRow("latitude seconds far from zero") << 1e6 << 1e6 + 500.0 << 1000.0 << 100.0 << 200.0 << true
                                                    << QStringList{"1000000", "1000100"}
                                                    << QStringList{"999950", "1000050"};
}

void TestRulers::scale()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, length);
    QFETCH(double, step);
    QFETCH(double, pixelStep);
    QFETCH(bool, fine);
    QFETCH(QStringList, majors);
    QFETCH(QStringList, halves);

    const SRulerLayout layout = SRulerLayout::compute(minimum, maximum, length);
    QVERIFY(layout.valid);
    QCOMPARE(layout.step, step);
    QVERIFY(std::fabs(layout.pixelStep - pixelStep) < 1e-6);
    QCOMPARE(layout.fine, fine);
    QCOMPARE(labelsOf(layout.major, int(majors.size())), majors);
    // Where half-steps have no labels the limit is 1, not the expected count of 0: with a limit of
    // 0 the helper would return an empty list even if labels were there, and the check would prove
    // nothing.
    QCOMPARE(labelsOf(layout.half, fine ? int(halves.size()) : 1), halves);
    QCOMPARE(layout.tenths.isEmpty(), !fine);
    // The first major tick lies at or before the start, never a step before.
    QVERIFY(layout.major.first().position <= 1e-9);
    QVERIFY(layout.major.first().position > -pixelStep);
    // The half-steps begin before the first major, as -50 does before 0, which makes them one more
    // than the majors.
    QCOMPARE(layout.half.size(), layout.major.size() + 1);
}

void TestRulers::tenthsSkipTheHalves()
{
    // 3 px per unit from 0: tenth ticks every 10 units, none at multiples
    // of 50 (those are the major and half-step ticks).
    const SRulerLayout layout = SRulerLayout::compute(0.0, 300.0, 900.0);
    QVERIFY(layout.valid);
    // The number of whole steps between the first and the last major.
    const int n = int(layout.major.size()) - 1;
    // From 90 units before the first major to 90 past the last there are 10n + 19 multiples of 10,
    // and 2n + 3 of them are multiples of 50. With n = 3 that leaves 49 - 9 = 40 tenths.
    QCOMPARE(layout.tenths.size(), qsizetype(10 * n + 19 - (2 * n + 3)));
    for (double q : layout.tenths) {
        // Tick positions are pixels from the ruler's start. As the range starts at 0, dividing by
        // 3 px per unit gives the value itself: 30 px is 10 units.
        const double units = q / 3.0;
        QVERIFY(std::fabs(units / 10.0 - std::round(units / 10.0)) < 1e-9);
        // A tick at 150 px would be 50 units, exactly 1.0 fifties, and fail here; one at 30 px is
        // 0.2 fifties and passes.
        QVERIFY(std::fabs(units / 50.0 - std::round(units / 50.0)) > 1e-9);
    }
}

void TestRulers::unpaintableRanges_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("length");

    QTest::newRow("zero width") << 5.0 << 5.0 << 500.0;
    QTest::newRow("reversed") << 10.0 << 5.0 << 500.0;
    // Comparisons with NaN are false, so a test for maximum <= minimum alone would let this row
    // through.
    QTest::newRow("NaN end") << 0.0 << nan << 500.0;
    QTest::newRow("infinite end") << -inf << 0.0 << 500.0;
    // Both ends are finite, but their difference of 2e308 exceeds the largest double and becomes
    // infinite.
    QTest::newRow("range overflows") << -1e308 << 1e308 << 500.0;
    QTest::newRow("no pixels") << 0.0 << 100.0 << 0.0;
    QTest::newRow("NaN length") << 0.0 << 100.0 << nan;
    // 1e-320 is a subnormal double: still greater than 0, so unlike the zero-width row this range
    // is in proper order.
    QTest::newRow("below the smallest step") << 0.0 << 1e-320 << 500.0;
}

void TestRulers::unpaintableRanges()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, length);
    const SRulerLayout layout = SRulerLayout::compute(minimum, maximum, length);
    QVERIFY(!layout.valid);
    // A rejected range must leave no marks either, so code that walks the lists finds nothing to
    // draw.
    QVERIFY(layout.major.isEmpty() && layout.half.isEmpty() && layout.tenths.isEmpty());
}

void TestRulers::paintsMarksAndTheRedExtent()
{
    SRuler ruler(1, nullptr);
    ruler.resize(400, 30);
    // 0 to 400 over 400 px: majors every 100 px; the hierarchy spans 50 to
    // 250, and a second case has it far beyond the ruler on one side.
    double from = 50.0;
    double to = 250.0;
    // The lambda reads from and to by reference, so assigning them later changes what the next
    // grab paints without setting a new source.
    ruler.setRangeSource([&](double &minimum, double &maximum, double &a, double &b) {
        minimum = 0.0;
        maximum = 400.0;
        a = from;
        b = to;
        return true;
    });
    QImage image = ruler.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb red = qRgb(255, 0, 0);
    const QRgb black = qRgb(0, 0, 0);
    // One pixel per unit makes values equal to columns, and a line at value v covers columns v - 1
    // and v. The list is compared whole, so no other red may appear in this row.
    QCOMPARE(columnsOf(image, 20, red), (QList<int>{49, 50, 249, 250}));
    const QList<int> blacks = columnsOf(image, 25, black);
    for (int x : {99, 100, 199, 200, 299, 300})
        QVERIFY2(blacks.contains(x), qPrintable(QString::number(x)));
    // Half-step ticks reach 12 px up from the bottom, not to the top.
    QVERIFY(columnsOf(image, 25, black).contains(150));
    // The ruler is 30 px high, so row 25 crosses a tick of 12 px and row 10 lies well above it.
    QVERIFY(!columnsOf(image, 10, black).contains(150));
    // The background is the ruler's grey.
    QCOMPARE(image.pixel(130, 5), qRgb(224, 224, 224));

    // The ends now lie off the ruler to the left and to the right. A line clamped to an edge would
    // show up as red in row 20.
    from = -5000.0;
    to = 9000.0;
    image = ruler.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(columnsOf(image, 20, red).isEmpty());

    // A view without a range paints nothing, not even the frame.
    ruler.setRangeSource([](double &, double &, double &, double &) { return false; });
    image = ruler.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(columnsOf(image, 20, black).isEmpty());
}

void TestRulers::hiddenRulersLeaveNoMargin()
{
    // Placed in the grid, the view becomes the frame's child.
    auto *viewWidget = new SBaseView(nullptr, nullptr);
    SBaseView &view = *viewWidget;
    SViewFrame frame(viewWidget);
    QCOMPARE(SViewFrame::frameOf(&view), &frame);
    QCOMPARE(frame.horizontalRuler()->axis(), 1);
    QCOMPARE(frame.verticalRuler()->axis(), 2);
    QCOMPARE(frame.grid()->itemAtPosition(1, 1)->widget(), &view);
    QCOMPARE(frame.grid()->itemAtPosition(0, 1)->widget(), frame.horizontalRuler());
    QCOMPARE(frame.grid()->itemAtPosition(1, 0)->widget(), frame.verticalRuler());
    frame.resize(400, 300);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));

    struct Case
    {
        bool on;
        int viewLeft; // the view's left edge at least / at most this
        int rowMinimum;
    };
    // Rulers go on, off and on again; the third case proves that the margin comes back after it
    // was removed.
    for (const Case &c : {Case{true, 41, 30}, Case{false, 2, 0}, Case{true, 41, 30}}) {
        frame.slotEnableRulers(c.on);
        // Qt otherwise lays out again only when a posted event is handled, and the positions read
        // below would be the old ones.
        frame.grid()->activate();
        QCOMPARE(frame.horizontalRuler()->isVisible(), c.on);
        QCOMPARE(frame.cornerPiece()->isVisible(), c.on);
        // A grid keeps a row's minimum height even when its widgets are hidden, so hiding the
        // rulers is not enough: the minimum must drop to 0 as well.
        QCOMPARE(frame.grid()->rowMinimumHeight(0), c.rowMinimum);
        QCOMPARE(frame.grid()->columnMinimumWidth(0), c.on ? 40 : 0);
        if (c.on) {
            QVERIFY(view.x() >= c.viewLeft);
            QVERIFY(view.y() >= 31);
        } else {
            QCOMPARE(view.x(), c.viewLeft);
            QCOMPARE(view.y(), 2);
            // The 400 px of the frame less 2 px on each side.
            QCOMPARE(view.width(), 396);
        }
    }
}

void TestRulers::rulersFollowTheScenarioSwitch()
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    QVERIFY(scenario);
    SGuiStates *states = scenario->guiStates();
    states->setShowRuler(false);
    S3DScene scene(scenario->rootHierarchy());
    auto *view = new SBaseView(nullptr, nullptr);
    SViewFrame frame(view);
    // No scene yet: the current scenario's switch.
    QVERIFY(frame.horizontalRuler()->isHidden());
    states->setShowRuler(true);
    view->setScene(&scene);
    // isHidden is used because this frame is never shown: isVisible would be false whatever the
    // switch says.
    QVERIFY(!frame.horizontalRuler()->isHidden());
    QCOMPARE(frame.grid()->rowMinimumHeight(0), 30);
    // With the scene set, changing the switch must be enough by itself to hide the rulers.
    states->setShowRuler(false);
    QVERIFY(frame.verticalRuler()->isHidden());
    QCOMPARE(frame.grid()->columnMinimumWidth(0), 0);

    // A frame made for a view that already has its scene starts from the
    // scenario's switch too.
    states->setShowRuler(false);
    auto *second = new SBaseView(nullptr, nullptr);
    second->setScene(&scene);
    SViewFrame secondFrame(second);
    QVERIFY(secondFrame.cornerPiece()->isHidden());
    // Deleting a child widget takes it out of its parent, so the frames destroyed at the end of
    // the function don't delete these views a second time.
    delete view;
    delete second;
}

void TestRulers::rulersPaintTheBoxTheViewShows()
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    QVERIFY(scenario);
    scenario->guiStates()->setShowRuler(true);
    scenario->rootHierarchy()->setBounds(0, 0, 1500, 1500);
    S3DScene scene(scenario->rootHierarchy());
    scene.resetViewBounds();

    for (int viewType : {0, 1, 2}) {
        // The casts give the three branches one type; pointers to sibling classes have no common
        // type for the conditional operator.
        SFlatView *view = viewType == 0   ? static_cast<SFlatView *>(new SFrontView(nullptr, nullptr))
                          : viewType == 1 ? static_cast<SFlatView *>(new SLeftView(nullptr, nullptr))
                                          : static_cast<SFlatView *>(new STopView(nullptr, nullptr));
        // No frame is made here, unlike in the tests with a plain base view: a flat view must
        // already have one once constructed.
        SViewFrame *frame = SViewFrame::frameOf(view);
        QVERIFY(frame);
        view->setScene(&scene);
        // The frame beside a pane below it that opens and closes, as the
        // designer's bottom panes do.
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        // The stretch gives the frame the spare height, so opening the fixed 150 px pane shrinks
        // the view and its vertical ruler.
        column->addWidget(frame, 1);
        auto *pane = new QWidget;
        pane->setFixedHeight(150);
        pane->hide();
        column->addWidget(pane);
        // Declared after the window, so it is destroyed before the rulers it watches. Watching
        // starts before the window is shown, which covers the first paint too.
        SRulerWatch rulers;
        rulers.watch(frame->horizontalRuler());
        rulers.watch(frame->verticalRuler());
        window.resize(640, 520);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (!view->context() || !view->context()->isValid())
            KELIO_SKIP_WITHOUT_GL();

        // The steps build on each other: the pan acts on the zoomed view and the glide starts from
        // the panned one. Reordering them changes what is tested.
        const QList<QPair<const char *, std::function<void()>>> steps = {
            {"shown", [] {}},
            {"pane opened", [&] { pane->show(); }},
            {"pane closed", [&] { pane->hide(); }},
            {"Reset View", [&] { view->slotResetView(); }},
            {"zoomed in", [&] { view->slotZoomIn(); }},
            {"panned", [&] { view->setPanOffset(SVector3(120, -80, 60)); }},
            {"glided to a point", [&] { view->moveViewToPosition(SVector3(400, 400, 400)); }},
        };
        for (const auto &step : steps) {
            step.second();
            // Once the resizes, repaints and glide steps the change set off
            // have run, however long a busy machine takes for them.
            for (SRuler *ruler : {frame->horizontalRuler(), frame->verticalRuler()}) {
                const QString where = QStringLiteral("view %1, %2: ").arg(viewType).arg(QLatin1String(step.first));
                // An empty text means the ruler agrees with its view. The check is repeated while
                // events are processed, until it holds or QTest's time limit runs out.
                QTRY_VERIFY2(rulers.mismatch(ruler).isEmpty(), qPrintable(where + rulers.mismatch(ruler)));
            }
        }
    }
    // By now each pass of the loop has destroyed its window, and with it the frame and view
    // inside.
    KelioTest::closeAll();
}

int main(int argc, char **argv)
{
    // Qt takes its setting for shared OpenGL contexts into account when the application object is
    // constructed, so this call has to stay ahead of it.
    S3DGui::prepareSharedOpenGL();
    QApplication app(argc, argv);
    TestRulers test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_rulers.moc"
