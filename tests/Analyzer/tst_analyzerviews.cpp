/*
 * Drives the analyzer's graph widgets off screen and checks the pixels, geometry, texts and
 * signals they produce. Most tests follow the data path of the program: a thumbnail strip receives
 * the data, scales it to its own size, and passes the complete data and the part under its marker
 * to a big view by signals. Bar, histogram and line graphs each have such a pair, and the legend,
 * the bin width field and the property dialog are exercised beside them. The last three tests run
 * on one shared application object with loaded statistics files, so they close their graphs and
 * return to bar mode for whatever runs next.
 */
#include "Analyzer/SAnalyzerApp.h"
#include "Analyzer/SAnalyzerWidgets.h"
#include "Analyzer/SBarGraphView.h"
#include "Analyzer/SBinWidth.h"
#include "Analyzer/SGraphBuilder.h"
#include "Analyzer/SGraphPropertyDialog.h"
#include "Analyzer/SGraphRecords.h"
#include "Analyzer/SHistogramGraphView.h"
#include "Analyzer/SLegendView.h"
#include "Analyzer/SLineGraphView.h"
#include "Analyzer/SThumbnailHistogramView.h"
#include "Analyzer/SThumbnailLineView.h"
#include "Analyzer/SThumbnailView.h"
#include "Analyzer/CColorGradient.h"
#include "Framework/BUFDialogSeam.h"
#include "Framework/BUFGUILayout.h"
#include "Manager/SMessageBox.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTabWidget>
#include <QToolBox>
#include <QTreeWidget>
#include <QtTest>

#include <cmath>

namespace {

// The third value of each entry is the id that bar segments refer to: a segment starting with 0 is
// drawn red, 1 green and 2 blue. The pixel probes in the tests rely on these pure colours.
LegendDataVector threeColours()
{
    return {{QStringLiteral("[0]"), QColor(255, 0, 0), 0},
            {QStringLiteral("[1]"), QColor(0, 255, 0), 1},
            {QStringLiteral("[2]"), QColor(0, 0, 255), 2}};
}

// Label and node name are set to the same text. Tests that feed a strip pass -1 as position,
// because the strip works out the positions itself; tests that feed a view directly pass a real
// pixel offset.
GraphData bar(const QString &label, double xPos, QVector<PortConData> segments)
{
    GraphData b;
    b.label = b.nodeName = label;
    b.xPos = xPos;
    b.segments = segments;
    return b;
}

// A view whose data units are plot pixels: 700 x 500, plot from x 120 to
// 660 and from y 80 to 420 in widget coordinates.
struct PixelView
{
    SBarGraphView view;

    // Plays the part of the strip by filling its hand-over record by hand. The ranges 540 and 340
    // equal the plot size in pixels and the label factor is 1, so a segment of 50 is drawn 50
    // pixels tall and a bar at 100 starts 100 pixels right of the plot's left edge.
    PixelView(const GraphDataVector &bars, double barWidth, const SGraphViewSetting &settings = SGraphViewSetting())
    {
        view.resize(700, 500);
        view.setGraphTitle(QStringLiteral("CBR Server :  Bytes, Comparison Type: Node "));
        view.setComparisonLabel(QStringLiteral("Node"));
        view.setCompleteGraphData(bars, threeColours(), settings);
        Thumbnail2BarGraph t;
        t.data = bars;
        t.xRange = 540;
        t.yRange = 340;
        t.barWidth = barWidth;
        t.yMin = 0;
        t.yLabelFactor = 1;
        view.setThumbnailUpdatedGraphData(t);
    }

    QImage render()
    {
        // A new QImage has uninitialised memory, so it is filled before rendering; otherwise a
        // probe on an unpainted spot would read random colours.
        QImage image(view.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        view.render(&image);
        return image;
    }
};

QColor at(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

// The button that caused the event and the buttons held afterwards are separate arguments, so a
// test can press the right button while the left one is still down. For a release, the released
// button must not be in the held set.
void send(QWidget *w, QEvent::Type type, Qt::MouseButton button, QPoint p, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

} // namespace

// Qt Test runs the private slots in the order they are declared and uses each slot ending in _data
// to fill the table of the test of the same name. The application object is made on first use and
// then shared, so tests that need it depend on the state their predecessors leave behind.
class TestAnalyzerViews : public QObject
{
    Q_OBJECT
private slots:
    void colorGradient();
    void settingsRecord();
    void niceNumber_data();
    void niceNumber();
    void ticks();
    void barViewRender();
    void barCapAndClientSeparators();
    void contrastColours();
    void axisTitles();
    void toolTips();
    void rubberBandAndZoomOut();
    void legend();
    void thumbnailMarker();
    void thumbnailHandOver();
    void thumbnailPointer_data();
    void thumbnailPointer();
    void barPaging();
    void logScaleAndCollapse();
    void manyBarsShowTheirValues();
    void binWidth_data();
    void binWidth();
    void histogramStrip();
    void histogramView();
    void lineStripAndView();
    void nonFiniteValuesDraw();
    void propertyDialogOptions();
    void propertyDialogApplyAndCancel();
    void propertyDialogColours();
    void histogramTabs();
    void mergeGraphs();
    void mergeRefusals();

private:
    // Creates and initialises the application on the first call and returns the same object
    // afterwards. Go through this and not through m_app, which is null until then.
    SAnalyzerApp *app();
    bool load(const QStringList &paths);
    QTreeWidgetItem *metric(const QString &layer, const QString &protocol, const QString &name);
    // Goes through app(), so asking for an action also starts the application when no test has
    // done so yet.
    QAction *action(const char *name) { return app()->guiLayout()->action(QLatin1String(name)); }

    // Declared before the other members and therefore destroyed after them, so the temporary home
    // outlives m_parent.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    SAnalyzerApp *m_app = nullptr;
    // Handed to fetchWidget() as the parent argument when the application is set up.
    QWidget m_parent;
};

// A ramp divides the way from start to end colour into a number of steps; an index picks one step
// and wraps around at the step count.
void TestAnalyzerViews::colorGradient()
{
    CColorGradient ramp;
    ramp.setColors(QColor(0, 0, 0), QColor(100, 200, 50), 10);
    QCOMPARE(ramp.colorAt(0), QColor(0, 0, 0));
    // Step 5 of 10 is half way: half of 100, 200 and 50 gives 50, 100 and 25.
    QCOMPARE(ramp.colorAt(5), QColor(50, 100, 25));
    // Index 12 wraps to 12 - 10 = 2.
    QCOMPARE(ramp.colorAt(12), ramp.colorAt(2));
    QCOMPARE(ramp.colorAt(5).alpha(), 255);
    // With zero steps there is nothing to divide by, and the index is ignored: the start colour
    // comes back.
    ramp.setColors(QColor(10, 20, 30), QColor(200, 200, 200), 0);
    QCOMPARE(ramp.colorAt(7), QColor(10, 20, 30));
    // Four steps from black to white: 63.75 * k truncated; step 4 wraps to
    // step 0 and the end colour is never reached.
    CColorGradient grey(QColor(0, 0, 0), QColor(255, 255, 255), 4);
    const int expected[] = {0, 63, 127, 191, 0};
    for (int k = 0; k < 5; ++k)
        QCOMPARE(grey.colorAt(k), QColor(expected[k], expected[k], expected[k]));
    // A negative index steps backwards from the start; components stay in
    // range.
    CColorGradient down(QColor(100, 100, 100), QColor(200, 0, 100), 4);
    // One step is a quarter of the way, +25 for red, -25 for green and 0 for blue. Going back one
    // step from 100, 100, 100 gives 75, 125, 100.
    QCOMPARE(down.colorAt(-1), QColor(75, 125, 100));
    // One step back from black would be -63.75 for each component, so this checks the clamp at 0.
    QCOMPARE(grey.colorAt(-1), QColor(0, 0, 0));
    // New steps keep both colours.
    grey.setSteps(2);
    // With two steps, step 1 is 255 / 2 = 127.5, truncated to 127.
    QCOMPARE(grey.colorAt(1), QColor(127, 127, 127));
    QCOMPARE(grey.endColor(), QColor(255, 255, 255));
}

void TestAnalyzerViews::settingsRecord()
{
    // Shade 2 on an otherwise untouched record: both gradient ends read light grey.
    SGraphViewSetting odd;
    odd.setBackgroundShade(2);
    QCOMPARE(odd.topColor(), QColor(Qt::lightGray));
    QCOMPARE(odd.bottomColor(), QColor(Qt::lightGray));

    SGraphViewSetting flat;
    flat.setFlatColor(QColor(1, 2, 3));
    flat.setTopColor(QColor(9, 9, 9));
    // Built as type 1 on purpose, so that the graph type of 0 checked below can only come from the
    // assignment.
    SGraphViewSetting copy(1);
    copy = flat;
    // After the switch to shade 1 both gradient ends read the flat colour (1, 2, 3), and the top
    // colour (9, 9, 9) set on the source does not show.
    copy.setBackgroundShade(1);
    QCOMPARE(copy.topColor(), QColor(1, 2, 3));
    QCOMPARE(copy.bottomColor(), QColor(1, 2, 3));
    QCOMPARE(copy.graphType(), 0);

    // An invalid colour is not kept; white takes its place.
    flat.setLegendBackground(QColor());
    QCOMPARE(flat.legendBackground(), QColor(Qt::white));

    // A graph type that is not known yields a record of type 0, the bar graph, and not a null
    // pointer.
    std::unique_ptr<SGraphData> data(createGraphData(7));
    QCOMPARE(data->graphType(), 0);
    // The settings travel as signal arguments, and the spies read arguments back as QVariant, so
    // the type has to be usable in one.
    QVariant v = QVariant::fromValue(flat);
    QCOMPARE(QString::fromLatin1(v.metaType().name()), QStringLiteral("SGraphViewSetting"));
}

// The rows fit rounding the magnitude up to the next 1, 2 or 5 times a power of ten and keeping
// the sign: 12 becomes 20, 0.15 becomes 0.2 and -7 becomes -10. Zero and infinity both give 0, so
// callers must be ready for a step of zero.
void TestAnalyzerViews::niceNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("zero") << 0.0 << 0.0;
    QTest::newRow("one") << 1.0 << 1.0;
    QTest::newRow("three") << 3.0 << 5.0;
    QTest::newRow("twelve") << 12.0 << 20.0;
    QTest::newRow("small") << 0.15 << 0.2;
    QTest::newRow("negative") << -7.0 << -10.0;
    QTest::newRow("infinite") << qInf() << 0.0;
}

void TestAnalyzerViews::niceNumber()
{
    QFETCH(double, value);
    QFETCH(double, expected);
    QCOMPARE(SGraphView::niceNumber(value), expected);
}

// Checks the tick positions without any widget, through the static functions of the view. The
// later cases make sure that odd ranges end in an empty or bounded list instead of an endless
// walk.
void TestAnalyzerViews::ticks()
{
    // maxSum 80: step niceNumber(4) = 5, five pixels apart; labels need more
    // than 15 pixels between them.
    const auto ticks = SGraphView::yTicks(80, 1, 0, 1, 500);
    QCOMPARE(ticks.first().y, 0.0);
    QCOMPARE(ticks[1].value, 5.0);
    // Ticks at 5, 10 and 15 lie at most 15 pixels above the label at 0, so the next label is the
    // one at 20.
    const auto labelled = SGraphView::labelledTicks(ticks, 500);
    QCOMPARE(labelled[0].value, 0.0);
    QCOMPARE(labelled[1].value, 20.0);
    // 340 is the plot height of a widget 500 pixels tall, so no label sits at or above the top of
    // the plot.
    QVERIFY(labelled.last().y < 340);

    // A spacing above 100 pixels is redone for about 50.
    const auto wide = SGraphView::yTicks(80, 100, 0, 1, 500);
    QVERIFY(wide[1].y - wide[0].y <= 100);

    // An axis shifted 20000 pixels either way leaves no tick in the plot. The cases after it use
    // an infinite maximum, a zero scale and extreme factors, where the number of ticks has to stay
    // below 20001 or be zero.
    QVERIFY(SGraphView::yTicks(80, 1, -20000, 1, 500).isEmpty());
    QVERIFY(SGraphView::yTicks(80, 1, 20000, 1, 500).isEmpty());
    QVERIFY(SGraphView::yTicks(qInf(), 1, 0, 1, 500).size() < 20001);
    QVERIFY(SGraphView::yTicks(80, 0, 0, 1, 500).isEmpty());
    QVERIFY(SGraphView::yTicks(0, 1e-300, 0, 1e300, 500).size() < 20001);

    QCOMPARE(SGraphView::tickLabel(3), QStringLiteral("3"));

    // A log-scaled axis is valued in the data's units: decades, with 2 and 5
    // between them only when a decade is at least 60 pixels tall.
    const auto values = [](const QVector<SGraphView::YTick> &ticks) {
        QList<double> out;
        for (const auto &t : ticks)
            out << t.value;
        return out;
    };
    // A value v sits at 20 * log10(1 + v) pixels here. 100 lands at about 40 and is kept, while
    // 1000 would land just above 60, the height limit, and is left out. A decade of 20 pixels is
    // too short for ticks at 2 and 5.
    QCOMPARE(values(SGraphView::logYTicks(20, 0, 1, 60)), (QList<double>{0, 1, 10, 100}));
    // With 100 pixels per decade the ticks at 2 and 5 appear. 10 lies at about 104 pixels, still
    // below 110, and 20 would lie at about 132.
    const auto fine = SGraphView::logYTicks(100, 0, 1, 110);
    QCOMPARE(values(fine), (QList<double>{0, 1, 2, 5, 10}));
    // The tick for 1 is placed at log10(1 + 1) and not at log10(1) = 0, the same shift that the
    // strips apply to the bar values, so ticks and bars line up.
    QCOMPARE(fine[1].y, 100 * std::log10(2.0));
    QVERIFY(SGraphView::logYTicks(100, 20000, 1, 500).isEmpty());
}

// Probes single pixels of a rendered bar graph. Screen y runs downwards, so 420 - n is the pixel n
// units above the baseline.
void TestAnalyzerViews::barViewRender()
{
    PixelView v({bar(QStringLiteral("1"), 100, {{0, 50, 50, {}}, {1, 0, 0, {}}, {2, 30, 30, {}}}),
                 bar(QStringLiteral("2"), 200, {{1, -5, -5, {}}, {0, 10, 10, {}}})},
                20);
    // The bar starts at 100 and is 20 wide, so its centre is 100 + 10 = 110 in plot coordinates.
    QCOMPARE(v.view.barCentre(0), 110.0);
    const QImage image = v.render();
    const int x0 = 120 + 110;
    // Red covers 0 to 50 and blue 50 to 80, so the probes at 25 and 65 lie well inside one segment
    // each.
    QCOMPARE(at(image, x0, 420 - 25), QColor(255, 0, 0));
    // The zero segment leaves no trace and lifts nothing: blue follows red.
    QCOMPARE(at(image, x0, 420 - 65), QColor(0, 0, 255));
    // Probes off the grid: horizontal lines every 5 plot pixels, vertical
    // lines at the bar centres.
    QCOMPARE(at(image, x0 - 5, 420 - 92), QColor(Qt::white));
    // A negative segment leaves no trace either.
    const int x1 = 120 + 210;
    // The red segment of 10 starts at the baseline in spite of the -5 listed before it: 4 is
    // inside it and 13 is above it.
    QCOMPARE(at(image, x1, 420 - 4), QColor(255, 0, 0));
    QCOMPARE(at(image, x1 - 5, 420 - 13), QColor(Qt::white));
    // The grey frame around the plot.
    bool frame = false;
    // Three neighbouring columns at the right edge are tried, so the test does not depend on the
    // exact column of the frame line. Row 252 is 168 above the baseline, between two grid lines.
    for (int x = 120 + 537; x <= 120 + 539; ++x)
        frame = frame || at(image, x, 252) == QColor(Qt::gray);
    QVERIFY(frame);
}

// Checks the limit on the bar width and the dashed lines that divide a segment between its
// clients.
void TestAnalyzerViews::barCapAndClientSeparators()
{
    // One segment of 50 is split into client shares of 20 and 30, and the record asks for a bar
    // 100 pixels wide.
    PixelView v({bar(QStringLiteral("7"), 200,
                     {{0, 50, 50, {{QStringLiteral("1 (10.0.0.1)"), 20}, {QStringLiteral(" (0.0.0.0)"), 30}}}})},
                100);
    // A single bar wider than 40 pixels inside the plot sits in its middle.
    QCOMPARE(v.view.barCentre(0), 310.0);
    const QImage image = v.render();
    // The bar is drawn only 40 wide, from 290 to 330 around the centre 310, although the record
    // asks for 100.
    const int left = 120 + 290;
    // Row 412 is 8 above the baseline, clear of the grid lines and of the separator. The fill
    // starts right inside the outline, the outline is black on both edges, and two pixels further
    // out the background shows.
    QCOMPARE(at(image, left + 1, 412), QColor(255, 0, 0));
    QCOMPARE(at(image, left + 39, 412), QColor(255, 0, 0));
    QCOMPARE(at(image, left, 412), QColor(Qt::black));
    QCOMPARE(at(image, left + 40, 412), QColor(Qt::black));
    QCOMPARE(at(image, left + 42, 412), QColor(Qt::white));
    // The dashed separator sits on top of the first client's share, white on
    // a dark segment.
    int whiteOnLine = 0;
    int whiteOffLine = 0;
    // The scan skips the outline columns. The line is dashed, so the test asks for more than 5
    // white pixels in the 36 columns and not for a full row; the row 8 above the baseline must
    // have none.
    for (int x = left + 2; x < left + 38; ++x) {
        whiteOnLine += at(image, x, 420 - 20) == QColor(Qt::white);
        whiteOffLine += at(image, x, 420 - 8) == QColor(Qt::white);
    }
    QVERIFY(whiteOnLine > 5);
    QCOMPARE(whiteOffLine, 0);
}

// The axes take a colour that contrasts with the background, black on light and white on dark.
void TestAnalyzerViews::contrastColours()
{
    QCOMPARE(SGraphView::contrastColor(QColor(Qt::white)), QColor(Qt::black));
    QCOMPARE(SGraphView::contrastColor(QColor(100, 100, 100)), QColor(Qt::white));
    SGraphViewSetting dark;
    dark.setFlatColor(Qt::black);
    PixelView v({bar(QStringLiteral("1"), 100, {{0, 50, 50, {}}})}, 20, dark);
    const QImage image = v.render();
    // Column 119 and row 421 lie one pixel outside the plot, where the left and bottom axes are
    // drawn. On a black background both must be white.
    QCOMPARE(at(image, 119, 300), QColor(Qt::white));
    QCOMPARE(at(image, 400, 421), QColor(Qt::white));
    PixelView light({bar(QStringLiteral("1"), 100, {{0, 50, 50, {}}})}, 20);
    const QImage lightImage = light.render();
    QCOMPARE(at(lightImage, 119, 300), QColor(Qt::black));
}

// The titles are read after a render each time a label changes.
void TestAnalyzerViews::axisTitles()
{
    PixelView v({bar(QStringLiteral("1"), 100, {{0, 5, 5, {}}})}, 20);
    v.render();
    QCOMPARE(v.view.xAxisTitle(), QStringLiteral("Node Id"));
    // The y title is cut out of the graph title, between the colon and the comma, and keeps both
    // leading blanks.
    QCOMPARE(v.view.yAxisTitle(), QStringLiteral("  Bytes"));
    // The comparison label decides the x title: "Node" gives "Node Id", and this one gives a text
    // of its own.
    v.view.setComparisonLabel(QStringLiteral("IPAddress"));
    v.render();
    QCOMPARE(v.view.xAxisTitle(), QStringLiteral("IP Address(s)"));
    // A title set explicitly wins over the one derived from the comparison label.
    v.view.setXAxisTitle(QStringLiteral("Experiments"));
    v.render();
    QCOMPARE(v.view.xAxisTitle(), QStringLiteral("Experiments"));
}

// The tool tip is found from the position alone: the column picks the bar, the height picks the
// segment and, when the segment is split, the client.
void TestAnalyzerViews::toolTips()
{
    PixelView v({bar(QStringLiteral("3"), 100, {{0, 50, 50, {}}, {2, 30, 30, {}}}),
                 bar(QStringLiteral("7"), 300,
                     {{4, 50, 50, {{QStringLiteral("1 (10.0.0.1)"), 20}, {QStringLiteral(" (0.0.0.0)"), 30}}}})},
                20);
    // x 230 is 120 + 110, the centre of the first bar, and 60 above the baseline falls in the
    // second segment, 50 to 80. A segment without client shares gets no port or client line.
    QCOMPARE(v.view.toolTipAt(QPoint(230, 420 - 60)),
             QStringLiteral("Node: 3\nMetric Value: 30\nTotal Metric Value: 80"));
    // x 430 is the centre of the second bar, 120 + 300 + 10. A height of 10 is inside the first
    // client's share of 20.
    QCOMPARE(v.view.toolTipAt(QPoint(430, 420 - 10)),
             QStringLiteral("Node: 7\nPort/Con Id: 4\nClient: 1 (10.0.0.1)\nMetric Value: 20\n"
                            "Total Port/Con Value: 50\nTotal Metric Value: 50"));
    QCOMPARE(v.view.toolTipAt(QPoint(430, 420 - 40)),
             QStringLiteral("Node: 7\nPort/Con Id: 4\nMetric Value: 30\nTotal Port/Con Value: 50\n"
                            "Total Metric Value: 50"));
    // Above the bar, and outside the plot altogether, the text is empty.
    QCOMPARE(v.view.toolTipAt(QPoint(230, 420 - 200)), QString());
    QCOMPARE(v.view.toolTipAt(QPoint(20, 20)), QString());
}

// The left button draws a selection and the right button zooms out. A selection is reported on
// release, together with the area it was drawn in.
void TestAnalyzerViews::rubberBandAndZoomOut()
{
    SBarGraphView view;
    view.resize(700, 500);
    QSignalSpy zoomIn(&view, &SGraphView::rubberBandRegionSelected);
    QSignalSpy zoomOut(&view, &SGraphView::rightMouseClickedZoomOut);

    send(&view, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(100, 100), Qt::LeftButton);
    send(&view, QEvent::MouseMove, Qt::NoButton, QPoint(200, 150), Qt::LeftButton);
    send(&view, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(200, 150), Qt::NoButton);
    QCOMPARE(zoomIn.count(), 1);
    // The area is the widget size less 80 pixels on each side, 540 x 340, and the selection is
    // given relative to it: the press at (100, 100) becomes (20, 20) and the release at (200, 150)
    // becomes (120, 70).
    QCOMPARE(zoomIn[0][0].toRect(), QRect(0, 0, 540, 340));
    QCOMPARE(zoomIn[0][1].toRect(), QRect(QPoint(20, 20), QPoint(120, 70)));

    send(&view, QEvent::MouseButtonPress, Qt::RightButton, QPoint(300, 300), Qt::RightButton);
    QCOMPARE(zoomOut.count(), 1);

    // A right click during a drag only cancels the drag.
    send(&view, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(100, 100), Qt::LeftButton);
    // Both buttons are reported as held, as on a real mouse when the right one goes down during a
    // drag. The left release that follows must not report a selection either.
    send(&view, QEvent::MouseButtonPress, Qt::RightButton, QPoint(150, 150), Qt::LeftButton | Qt::RightButton);
    send(&view, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(150, 150), Qt::NoButton);
    QCOMPARE(zoomOut.count(), 1);
    QCOMPARE(zoomIn.count(), 1);

    // A drag begun outside the zoom zone does nothing.
    send(&view, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 10), Qt::LeftButton);
    send(&view, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(200, 200), Qt::NoButton);
    QCOMPARE(zoomIn.count(), 1);
}

// Covers the order of the entries, the lookup of colours by id, the size limits and the case in
// which the legend hides itself.
void TestAnalyzerViews::legend()
{
    QWidget parent;
    parent.resize(400, 300);
    SLegendView legend(&parent);
    // Given out of order, and expected in the order 1, 2, 3.
    legend.setLegendData({{QStringLiteral("[3]"), Qt::red, 3}, {QStringLiteral("[1]"), Qt::green, 1},
                          {QStringLiteral("[2]"), Qt::blue, 2}});
    QStringList order;
    for (const LegendData &e : legend.entries())
        order << e.text;
    QCOMPARE(order, (QStringList{"[1]", "[2]", "[3]"}));
    QCOMPARE(legend.colorForId(3), QColor(Qt::red));
    // An id without an entry yields black, not an invalid colour.
    QCOMPARE(legend.colorForId(99), QColor(Qt::black));

    // The width taken for a long text is kept when shorter entries replace it, so the legend does
    // not shrink between updates.
    legend.setLegendData({{QStringLiteral("a much longer legend text"), Qt::red, 0}});
    const int wide = legend.contentsWidth();
    legend.setLegendData({{QStringLiteral("[x]"), Qt::red, 0}, {QStringLiteral("[y]"), Qt::red, 1}});
    QCOMPARE(legend.contentsWidth(), wide);

    LegendDataVector seven;
    for (int i = 0; i < 7; ++i)
        seven.append({QStringLiteral("(%1)").arg(i), Qt::red, i});
    legend.setLegendData(seven);
    // Seven entries need 150 pixels, but the widget itself stays at 65.
    QCOMPARE(legend.contentsSize().height(), 150);
    QCOMPARE(legend.height(), 65);

    // Shown first, because a new child widget counts as hidden until then; only so does isHidden()
    // prove that the data hid it.
    legend.show();
    legend.setLegendData({{QStringLiteral("No Interface"), Qt::red, 0}});
    QVERIFY(legend.isHidden());
    QVERIFY(SLegendView::isEmptyLegend({}));
}

// The marker is the rectangle on the strip that tells which part the big view shows. Zooming puts
// the current marker on a history and zooming out takes the last one back.
void TestAnalyzerViews::thumbnailMarker()
{
    std::unique_ptr<SThumbnailView> strip(SThumbnailView::create(0));
    QVERIFY(strip);
    // Types 0, 1 and 2 have strips; for an unknown type the factory returns null, so callers must
    // check.
    QVERIFY(!SThumbnailView::create(5));
    strip->resize(220, 120);
    // Before the first layout there is no marker. The first layout covers the drawing area inside
    // the 10-pixel margins and is one pixel wider than the area that a zoom-out restores, 201
    // against 200.
    QCOMPARE(strip->marker(), QRectF());
    strip->layoutMarker();
    QCOMPARE(strip->marker(), QRectF(10, 10, 201, 100));
    strip->zoomOut();
    QCOMPARE(strip->marker(), QRectF(10, 10, 200, 100));

    // The strip's drawing area doubles from 200 x 100 to 400 x 200, and the marker scales with it
    // measured from the margin: x becomes 10 + (60 - 10) * 2 = 110 and the size becomes 200 x 100.
    strip->setMarker(QRectF(60, 10, 100, 50));
    strip->resize(420, 220);
    strip->layoutMarker();
    QCOMPARE(strip->marker(), QRectF(110, 10, 200, 100));

    // Three zooms, then four zoom-outs: the markers come back in reverse.
    strip->setMarker(QRectF(10, 10, 400, 200));
    QList<QRectF> seen;
    for (int i = 0; i < 3; ++i) {
        // Prepended, so that the list is already in the order in which zooming out must return the
        // markers.
        seen.prepend(strip->marker());
        // The selection covers three quarters of the area in both directions, and the marker
        // shrinks by the same share: 400 wide becomes 300, then 225.
        strip->slotRubberBandRegion(QRect(0, 0, 400, 200), QRect(0, 0, 300, 150));
    }
    QCOMPARE(strip->zoomDepth(), 3);
    for (const QRectF &expected : seen) {
        strip->zoomOut();
        QCOMPARE(strip->marker(), expected);
    }
    // The history is empty now, so one more zoom-out falls back to the whole area.
    strip->zoomOut();
    QCOMPARE(strip->marker(), QRectF(10, 10, 400, 200));

    // A selection too small in both directions changes nothing.
    strip->slotRubberBandRegion(QRect(0, 0, 400, 200), QRect(5, 5, 1, 1));
    QCOMPARE(strip->zoomDepth(), 0);
}

// Follows the numbers from the raw bars to the record that the big view receives.
void TestAnalyzerViews::thumbnailHandOver()
{
    SThumbnailBarView strip;
    strip.resize(700, 200);
    QSignalSpy handOver(&strip, &SThumbnailBarView::updateGraphViewData);
    QSignalSpy complete(&strip, &SThumbnailBarView::updateGraphCompleteData);
    GraphDataVector bars;
    for (double total : {5.0, 0.0, 20.0, 1.0})
        bars.append(bar(QString::number(bars.size() + 1), -1, {{0, total, total, {}}}));
    strip.setGraphData(bars, threeColours(), SGraphViewSetting());
    QCOMPARE(complete.count(), 1);
    // The axis maximum is the tallest bar plus a fifth: 20 * 1.2 = 24.
    QCOMPARE(strip.yMax(), 24.0);

    strip.layoutMarker();
    // The record is read from the last emission, after layoutMarker() has set the marker that
    // decides which part is passed on.
    const auto record = handOver.last()[0].value<Thumbnail2BarGraph>();
    QCOMPARE(record.data.size(), 4);
    QCOMPARE(record.barWidth, 40.0);
    // The drawing area is 700 - 20 = 680 wide, which gives each of the four bars a slot of 170. A
    // bar's centre is a quarter slot, 42.5, into its slot, so a bar 40 wide starts at 22.5 and the
    // fourth at 3 * 170 + 22.5.
    QCOMPARE(record.data[0].xPos, 22.5);
    QCOMPARE(record.data[3].xPos, 3 * 170 + 22.5);
    QCOMPARE(record.xRange, 681.0);
    QCOMPARE(record.yRange, 180.0);
    QCOMPARE(record.yMin, 0.0);
    // Data units per pixel: 24 units over 180 pixels. Dividing by it turns the value 20 into a
    // drawn height of 150 pixels, while the value itself is passed on unchanged for labels and
    // tool tips.
    QCOMPARE(record.yLabelFactor, 24.0 / 180);
    QCOMPARE(record.data[2].segments[0].drawValue, 20 / (24.0 / 180));
    QCOMPARE(record.data[2].segments[0].value, 20.0);
    QCOMPARE(strip.minMarkerWidth(), 50.0);

    strip.renderImage();
    // Centres in strip coordinates: 10 for the margin plus 42.5 gives 52.5, truncated to 52, and
    // then steps of 170.
    QCOMPARE(strip.barCentres(), (QList<double>{52, 222, 392, 562}));

    // The big view draws what the strip hands over.
    SBarGraphView view;
    view.resize(700, 500);
    connect(&strip, &SThumbnailBarView::updateGraphViewData, &view, &SBarGraphView::setThumbnailUpdatedGraphData);
    // Zooming out emits the record again, which is how a view connected late gets its bars.
    strip.zoomOut();
    QCOMPARE(view.shownData().size(), 4);
}


namespace {

// A simpler relative of send(): one button serves as cause and as held button, and a release holds
// none. Fractional positions are kept, which the tests for the thin marker edges need.
void mouse(QWidget *w, QEvent::Type type, QPointF p, Qt::MouseButton button = Qt::NoButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, p, w->mapToGlobal(p), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// One bar per value with a single segment of id 0, labelled "1", "2" and so on. The label is built
// from the size before the append, so counting starts at 1.
GraphDataVector totals(std::initializer_list<double> values)
{
    GraphDataVector bars;
    for (double total : values)
        bars.append(bar(QString::number(bars.size() + 1), -1, {{0, total, total, {}}}));
    return bars;
}

// The x of each point is -1, because the line strip places points by their label.
LineData line(std::initializer_list<std::pair<const char *, double>> points)
{
    LineData l;
    for (const auto &[label, y] : points)
        l.points.append({QString::fromLatin1(label), -1.0, y});
    return l;
}

// Counts exact matches only, so pixels blended by antialiasing are left out and tests should ask
// for a minimum and not an exact number. QRect's bottom() and right() are the last row and column
// inside, hence the <= in both loops; the area must lie inside the image.
int countColour(const QImage &image, const QColor &colour, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

// Does for any widget what PixelView::render() does for its own view, with the same fill to get
// rid of uninitialised pixels.
QImage renderWidget(QWidget &w)
{
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    w.render(&image);
    return image;
}

// Answers every message box with OK and keeps its text.
struct BoxTexts
{
    QStringList texts;
    BoxTexts()
    {
        // The responder is global and holds a pointer to this object, so only one such object
        // should be alive at a time and it must not be copied or moved.
        SMessageBox::setResponder([this](QMessageBox &box) {
            texts.append(box.text());
            return int(QMessageBox::Ok);
        });
    }
    // Taken out before the member it writes to is gone.
    ~BoxTexts() { SMessageBox::setResponder(nullptr); }
};

// Answers every colour chooser with the next colour of a list (an invalid
// one cancels) and counts the choosers opened.
struct ColourAnswers
{
    // Used up from the front, one for each chooser opened.
    QList<QColor> answers;
    int asked = 0;
    ColourAnswers()
    {
        BUFDialogSeam::setAnswerer([this](const BUFDialogSeam::Request &r) {
            // Requests of other kinds get this default answer and are not counted.
            BUFDialogSeam::Answer a;
            if (r.kind == BUFDialogSeam::Kind::Colour) {
                ++asked;
                // Once the list is used up, the invalid colour makes the answer a cancel, so an
                // empty list means that every chooser is cancelled.
                a.colour = answers.isEmpty() ? QColor() : answers.takeFirst();
                a.accepted = a.colour.isValid();
            }
            return a;
        });
    }
    ~ColourAnswers() { BUFDialogSeam::setAnswerer(nullptr); }
};

} // namespace

// The macro specialises a template of Qt and so has to stand at global scope, ahead of the first
// use of the type in a test column.
Q_DECLARE_METATYPE(QList<QPointF>)

void TestAnalyzerViews::thumbnailPointer_data()
{
    QTest::addColumn<QRectF>("marker");
    QTest::addColumn<QRect>("zoom"); // a rubber band first, when not null
    QTest::addColumn<QList<QPointF>>("path"); // hover, then press, moves and release
    QTest::addColumn<QRectF>("expected");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("history");

    // A 220 x 120 strip of four bars: the narrowest marker is 35 wide.
    const QRectF m(60, 20, 100, 60);
    using P = QList<QPointF>;
    QTest::newRow("hover top-left corner") << m << QRect() << P{{61, 21}} << m << int(Qt::SizeFDiagCursor) << 0;
    QTest::newRow("hover top-right corner") << m << QRect() << P{{158, 21}} << m << int(Qt::SizeBDiagCursor) << 0;
    QTest::newRow("hover bottom-left corner") << m << QRect() << P{{61, 78}} << m << int(Qt::SizeBDiagCursor) << 0;
    QTest::newRow("hover top edge") << m << QRect() << P{{100, 20.5}} << m << int(Qt::SizeVerCursor) << 0;
    QTest::newRow("hover left edge") << m << QRect() << P{{60.5, 50}} << m << int(Qt::SizeHorCursor) << 0;
    QTest::newRow("hover inside") << m << QRect() << P{{100, 50}} << m << int(Qt::PointingHandCursor) << 0;
    QTest::newRow("hover outside") << m << QRect() << P{{5, 5}} << m << int(Qt::ArrowCursor) << 0;
    // The pointer asks for a shift of 300, but the marker stops with its right edge at 212 and
    // keeps its size. The last position is repeated in these rows so that the release itself moves
    // nothing.
    QTest::newRow("move against the right side")
        << m << QRect() << P{{100, 50}, {100, 50}, {400, 50}, {400, 50}} << QRectF(112, 20, 100, 60)
        << int(Qt::ArrowCursor) << 0;
    // Both coordinates stop at the margin of 10. The release at (20, 20) is inside the moved
    // marker, hence the hand cursor.
    QTest::newRow("move against the top left")
        << m << QRect() << P{{100, 50}, {100, 50}, {0, 0}, {20, 20}} << QRectF(10, 10, 100, 60)
        << int(Qt::PointingHandCursor) << 0;
    // The left edge follows the pointer to 30, so the width becomes 160 - 30 = 130. The bottom
    // stops at 110, the end of the area, and the height becomes 90.
    QTest::newRow("bottom-left corner below the bottom")
        << m << QRect() << P{{61, 78}, {61, 78}, {30, 500}, {30, 500}} << QRectF(30, 20, 130, 90)
        << int(Qt::ArrowCursor) << 0;
    // A right edge at 62 would leave a width of 2, below the minimum of 35, so the marker is left
    // as it was.
    QTest::newRow("right edge narrower than the minimum")
        << m << QRect() << P{{159, 50}, {159, 50}, {62, 50}, {62, 50}} << m << int(Qt::PointingHandCursor) << 0;
    // The right edge stops at 210, which makes the width 210 - 60 = 150.
    QTest::newRow("right edge past the limit")
        << m << QRect() << P{{159, 50}, {159, 50}, {300, 50}, {300, 50}} << QRectF(60, 20, 150, 60)
        << int(Qt::ArrowCursor) << 0;
    // The top stops at 10 while the bottom stays at 80, so the height is 70.
    QTest::newRow("top edge above the area")
        << m << QRect() << P{{100, 20.5}, {100, 20.5}, {100, -50}, {100, -50}} << QRectF(60, 10, 100, 70)
        << int(Qt::ArrowCursor) << 0;
    // The selection takes half of the area, so the marker shrinks to 100 x 50. The drag then
    // shifts it by 30 and 10, and the zoom history keeps its one entry.
    QTest::newRow("move after a zoom")
        << QRectF(10, 10, 200, 100) << QRect(0, 0, 200, 100) << P{{50, 30}, {50, 30}, {80, 40}, {80, 40}}
        << QRectF(40, 20, 100, 50) << int(Qt::PointingHandCursor) << 1;
}

// Replays one row of the table. The first point is a plain hover; if there are more, the second is
// the press, the last the release and those between are moves with the button held.
void TestAnalyzerViews::thumbnailPointer()
{
    QFETCH(QRectF, marker);
    QFETCH(QRect, zoom);
    QFETCH(QList<QPointF>, path);
    QFETCH(QRectF, expected);
    QFETCH(int, cursor);
    QFETCH(int, history);

    SThumbnailBarView strip;
    strip.resize(220, 120);
    strip.setGraphData(totals({1, 2, 3, 4}), threeColours(), SGraphViewSetting());
    strip.layoutMarker();
    QCOMPARE(strip.minMarkerWidth(), 35.0);
    strip.setMarker(marker);
    if (!zoom.isNull())
        strip.slotRubberBandRegion(QRect(0, 0, 400, 200), zoom);
    // The spies start after the set-up, so they count only what the pointer causes.
    QSignalSpy handOver(&strip, &SThumbnailBarView::updateGraphViewData);
    QSignalSpy dragged(&strip, &SThumbnailView::thumbnailUpdated);

    mouse(&strip, QEvent::MouseMove, path[0]);
    if (path.size() > 1) {
        mouse(&strip, QEvent::MouseButtonPress, path[1], Qt::LeftButton);
        QVERIFY(strip.isDragging());
        for (int i = 2; i + 1 < path.size(); ++i) {
            mouse(&strip, QEvent::MouseMove, path[i], Qt::LeftButton);
            // While the marker is moved as a whole the cursor is a cross; the other handles keep
            // their resize cursors, which the table checks after a hover.
            if (SThumbnailView::currentHandle() == SThumbnailView::Inside)
                QCOMPARE(strip.cursor().shape(), Qt::CrossCursor);
        }
        mouse(&strip, QEvent::MouseButtonRelease, path.last(), Qt::LeftButton);
        QVERIFY(!strip.isDragging());
        // One signal for each move during the drag: the path size less the hover, the press and
        // the release.
        QCOMPARE(dragged.count(), path.size() - 3);
    }
    QCOMPARE(strip.marker(), expected);
    QCOMPARE(int(strip.cursor().shape()), cursor);
    QCOMPARE(strip.zoomDepth(), history);
    if (path.size() > 1) {
        // The view is handed exactly the part under the marker.
        const auto record = handOver.last()[0].value<Thumbnail2BarGraph>();
        QCOMPARE(record.xRange, expected.width());
        QCOMPARE(record.yRange, expected.height());
        // The lower bound is measured in pixels from the bottom of the drawing area, at 110. A
        // marker ending at 70 gives 120 - 70 - 10 = 40.
        QCOMPARE(record.yMin, 120 - expected.bottom() - 10);
    } else {
        // Moving over the strip without a button must not make the big view redraw.
        QCOMPARE(handOver.count(), 0);
    }
}

// Paging centres the marker on a bar: its x becomes the bar's centre less half the marker width,
// here 50.
void TestAnalyzerViews::barPaging()
{
    SThumbnailBarView strip;
    strip.resize(700, 200);
    strip.setGraphData(totals({5, 1, 20, 1}), threeColours(), SGraphViewSetting());
    strip.layoutMarker();
    // Renders before asking for the bar centres that the paging targets are compared with.
    strip.renderImage();
    QCOMPARE(strip.barCentres(), (QList<double>{52, 222, 392, 562}));
    const auto x = [&] { return strip.marker().x(); };
    strip.setMarker(QRectF(300, 10, 100, 180));

    strip.slotGotoFirstNode();
    QCOMPARE(x(), 10.0); // 52 - 50 would lie left of the area
    strip.slotGotoLastNode();
    // 562 - 50 = 512. Each step back lowers it by the slot width of 170, to 342 and 172.
    QCOMPARE(x(), 512.0);
    strip.slotGotoNextNode();
    QCOMPARE(x(), 512.0); // already at the last bar
    strip.slotGotoPrevNode();
    QCOMPARE(x(), 342.0);
    strip.slotGotoPrevNode();
    QCOMPARE(x(), 172.0);
    strip.slotGotoNextNode();
    QCOMPARE(x(), 342.0);
    strip.slotGotoNode(QStringLiteral("1"));
    QCOMPARE(x(), 2.0); // a named node is shown whatever the limits

    BoxTexts boxes;
    // An unknown node brings up a message and leaves the marker where it is.
    strip.slotGotoNode(QStringLiteral("99"));
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("Node ID OR IP Address does not Exist")});
    QCOMPARE(x(), 2.0);

    // A marker wider than the first bar's offset still starts at 10.
    strip.setMarker(QRectF(50, 10, 600, 180));
    strip.slotGotoFirstNode();
    QCOMPARE(x(), 10.0);
}

// Two switches change the bars the strip shows: collapsing drops the bars with a total of zero,
// and log scale redraws the values. Both work from the bars as received, so either can be undone
// in any order.
void TestAnalyzerViews::logScaleAndCollapse()
{
    SThumbnailBarView strip;
    strip.resize(400, 150);
    SBarGraphView view;
    view.resize(700, 500);
    connect(&strip, &SThumbnailBarView::updateGraphCompleteData, &view, &SBarGraphView::setCompleteGraphData);
    const GraphDataVector bars = totals({5, 0, 20});
    strip.setGraphData(bars, threeColours(), SGraphViewSetting());
    strip.layoutMarker();
    QCOMPARE(strip.yMax(), 24.0);

    strip.setMarker(QRectF(50, 30, 100, 50));
    strip.slotCollapseGraph(true);
    // The bar with 0 goes and the others keep their own labels, so the second bar shown is "3",
    // not "2".
    QCOMPARE(strip.shownBars().size(), 2);
    QCOMPARE(strip.shownBars()[1].label, QStringLiteral("3"));
    // The marker set above belonged to the old arrangement. After the collapse a layout covers the
    // whole area again, 381 x 130 in a strip of 400 x 150.
    strip.layoutMarker();
    QCOMPARE(strip.marker(), QRectF(10, 10, 381, 130));
    strip.slotCollapseGraph(false);
    QCOMPARE(strip.shownBars(), bars);

    // Log scale through the settings: a value v is drawn as log10(1 + v),
    // so 1 stays visible and 0 stays 0; switching it off brings the bars
    // back as received.
    const GraphDataVector small = {bar("1", -1, {{0, 0.5, 0.5, {}}}), bar("2", -1, {{0, 99, 99, {}}}),
                                   bar("3", -1, {{0, 1, 1, {}}}), bar("4", -1, {{0, 0, 0, {}}})};
    strip.setGraphData(small, threeColours(), SGraphViewSetting());
    SGraphViewSetting log;
    log.setLogScale(true);
    strip.slotUpdateGraphSettings(log);
    // 0.5 becomes log10(1.5), 99 becomes log10(100) = 2, 1 becomes about 0.301 and 0 becomes
    // log10(1) = 0.
    QCOMPARE(strip.shownBars()[0].segments[0].value, std::log10(1.5));
    QCOMPARE(strip.shownBars()[1].segments[0].value, 2.0);
    QCOMPARE(strip.shownBars()[1].segments[0].drawValue, 2.0);
    QVERIFY(strip.shownBars()[2].segments[0].value > 0.3);
    QCOMPARE(strip.shownBars()[3].segments[0].value, 0.0);
    // The view is connected to the complete data only, so this shows that the changed values and
    // the new settings are sent again when the settings change.
    QCOMPARE(view.completeData()[1].segments[0].value, 2.0);
    QVERIFY(view.settings().logScale());

    // Collapse keeps hiding empty bars under log scale, switched in either order.
    strip.slotCollapseGraph(true);
    // The fourth bar is 0 on either scale, so it is the one that goes.
    QCOMPARE(strip.shownBars().size(), 3);
    strip.slotUpdateGraphSettings(SGraphViewSetting());
    // Leaving log scale brings back the values as received, less the bar still hidden by the
    // collapse.
    QCOMPARE(strip.shownBars(), small.mid(0, 3));
    strip.slotUpdateGraphSettings(log);
    QCOMPARE(strip.shownBars().size(), 3);
    QCOMPARE(strip.shownBars()[1].segments[0].value, 2.0);
    strip.slotCollapseGraph(false);
    QCOMPARE(strip.shownBars().size(), 4);
    strip.slotUpdateGraphSettings(SGraphViewSetting());
    QCOMPARE(strip.shownBars(), small);
}

// Guards the drawing of crowded graphs, where many bars share one pixel column and the last one
// painted must not win.
void TestAnalyzerViews::manyBarsShowTheirValues()
{
    // Far more bars than pixels: every pixel column shows its tallest bar in
    // the legend's colour, in the strip and in the big view alike.
    GraphDataVector bars;
    // Every seventh bar is 4 and the others are 1. About 52 bars share a column of the strip, so
    // each column holds at least one tall bar.
    for (int i = 0; i < 20000; ++i)
        bars.append(bar(QString::number(i + 1), -1, {{0, i % 7 == 3 ? 4.0 : 1.0, i % 7 == 3 ? 4.0 : 1.0, {}}}));
    SThumbnailBarView strip;
    strip.resize(400, 150);
    SBarGraphView view;
    view.resize(700, 500);
    view.setComparisonLabel(QStringLiteral("Node"));
    connect(&strip, &SThumbnailBarView::updateGraphViewData, &view, &SBarGraphView::setThumbnailUpdatedGraphData);
    connect(&strip, &SThumbnailBarView::updateGraphCompleteData, &view, &SBarGraphView::setCompleteGraphData);
    strip.setGraphData(bars, threeColours(), SGraphViewSetting());
    strip.layoutMarker();
    strip.renderImage();
    const QImage thumbnail = strip.renderedImage().toImage();
    const QColor red(255, 0, 0);
    // The tallest value, 4, reaches 4 / 4.8 of the 130-pixel drawing area.
    const int high = 140 - 100;
    int redColumns = 0;
    for (int x = 11; x < 389; ++x)
        redColumns += thumbnail.pixelColor(x, high) == red;
    QCOMPARE(redColumns, 389 - 11);

    QImage image(view.size(), QImage::Format_ARGB32);
    view.render(&image);
    // Plot from x 120 to 660, y from 80 to 420; the value 4 spans most of it.
    int shown = 0;
    // Row 200 is 220 above the baseline. A bar of 4 reaches about 283 of the 340 pixels and a bar
    // of 1 about 71. Nine tenths of the columns are enough here, while the strip above must show
    // red in all of them.
    for (int x = 121; x < 655; ++x)
        shown += image.pixelColor(x, 200) == red;
    QVERIFY2(shown > (655 - 121) * 9 / 10, qPrintable(QString::number(shown)));
}

// A null QString in the columns for the emitted text and the message stands for "nothing
// happened". It is told apart from an empty text by isNull(), so the empty literal in the typed
// column is not the same.
void TestAnalyzerViews::binWidth_data()
{
    QTest::addColumn<double>("maximum");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("emitted"); // empty: refused
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("field");

    const QString upTo10 = QStringLiteral("Invalid bin width range. Valid range[0.0001 - 10.0000]");
    QTest::newRow("accepted") << 10.0 << "0.5" << "0.5" << QString() << "0.5";
    QTest::newRow("blanks trimmed") << 10.0 << "  2 " << "2" << QString() << "2";
    // The signal carries the text as typed, "2.50"; the field is rewritten from the number
    // afterwards and shows "2.5".
    QTest::newRow("normalised after") << 10.0 << "2.50" << "2.50" << QString() << "2.5";
    // A refused width leaves the field at 1, the width the test's owner starts with.
    QTest::newRow("below the lower bound") << 10.0 << "0.00005" << QString() << upTo10 << "1";
    QTest::newRow("lower bound") << 10.0 << "0.0001" << "0.0001" << QString() << "0.0001";
    QTest::newRow("maximum") << 10.0 << "10" << "10" << QString() << "10";
    QTest::newRow("above the maximum") << 10.0 << "10.0001" << QString() << upTo10 << "1";
    // The upper bound is compared as shown in the message, with four decimals. 3.14159 becomes
    // 3.1416, so typing 3.1416 is accepted although it is slightly larger.
    QTest::newRow("maximum cut to four decimals") << 3.14159 << "3.1416" << "3.1416" << QString() << "3.1416";
    QTest::newRow("above the cut maximum")
        << 3.14159 << "3.1417" << QString() << "Invalid bin width range. Valid range[0.0001 - 3.1416]" << "1";
    // With a maximum of 0 the only width accepted is 0, and the lower bound in the message becomes
    // 0 as well.
    QTest::newRow("no maximum: zero only") << 0.0 << "0" << "0" << QString() << "0";
    QTest::newRow("no maximum refuses one")
        << 0.0 << "1" << QString() << "Invalid bin width range. Valid range[0 - 0.0000]" << "1";
    QTest::newRow("empty") << 10.0 << "" << QString() << upTo10 << "1";
    QTest::newRow("not a number") << 10.0 << "abc" << QString() << upTo10 << "1";
    QTest::newRow("negative") << 10.0 << "-1" << QString() << upTo10 << "1";
    // Only plain decimal notation with a point is taken: a comma and an exponent are both refused.
    QTest::newRow("comma decimal") << 10.0 << "1,5" << QString() << upTo10 << "1";
    QTest::newRow("exponent") << 10.0 << "1e-1" << QString() << upTo10 << "1";
    QTest::newRow("wide maximum") << 1000000005.0 << "0.0001" << "0.0001" << QString() << "0.0001";
}

// The control checks and reports a width but does not keep it: its owner does, and writes the
// width in force back on request. The test plays the owner.
void TestAnalyzerViews::binWidth()
{
    QFETCH(double, maximum);
    QFETCH(QString, typed);
    QFETCH(QString, emitted);
    QFETCH(QString, message);
    QFETCH(QString, field);

    BoxTexts boxes;
    QWidget owner;
    SBinWidth control(&owner);
    control.setMaximum(maximum);
    // The owner's part: the width in force goes back into the field.
    double inForce = 1.0;
    QStringList accepted;
    QStringList order;
    connect(&control, &SBinWidth::binWidthChanged, &owner, [&](const QString &text) {
        accepted.append(text);
        order.append(QStringLiteral("changed"));
        inForce = text.toDouble();
    });
    // Runs after a good and after a bad entry. After a bad one it puts the old width back, after a
    // good one it writes the new number in its normal form.
    connect(&control, &SBinWidth::setPrevBinWidth, &owner, [&] {
        order.append(QStringLiteral("previous"));
        control.setValue(inForce);
    });
    auto *edit = control.findChild<QLineEdit *>();
    QVERIFY(edit);
    edit->setText(typed);
    QTest::keyClick(edit, Qt::Key_Return);

    QCOMPARE(accepted, emitted.isNull() ? QStringList() : QStringList{emitted});
    QCOMPARE(boxes.texts, message.isNull() ? QStringList() : QStringList{message});
    // The request to restore has to come last; before the change signal it would bring back the
    // old width.
    QCOMPARE(order.last(), QStringLiteral("previous"));
    QCOMPARE(edit->text(), field);
    // The whole text is selected, so the next typing replaces it.
    QCOMPARE(edit->selectedText(), field);
}

// Bars come in with the bin number as label, and the strip turns that into an interval and a
// position. The label is the number of the bin, not the value at its edge.
void TestAnalyzerViews::histogramStrip()
{
    std::unique_ptr<SThumbnailView> created(SThumbnailView::create(1));
    auto *byCreate = qobject_cast<SThumbnailHistogramView *>(created.get());
    QVERIFY(byCreate);
    QCOMPARE(byCreate->binWidth(), 1.0);
    // Zero and negative widths are replaced by 1, so code that divides by the width does not meet
    // a zero.
    QCOMPARE(SThumbnailHistogramView(0).binWidth(), 1.0);
    QCOMPARE(SThumbnailHistogramView(-2).binWidth(), 1.0);

    SThumbnailHistogramView strip(1);
    strip.resize(420, 120);
    QSignalSpy complete(&strip, &SThumbnailHistogramView::updateGraphCompleteData);
    QSignalSpy handOver(&strip, &SThumbnailHistogramView::updateGraphViewData);
    GraphDataVector bars = {bar("0", -1, {{0, 2, 2, {}}}), bar("1", -1, {{0, 4, 4, {}}}),
                            bar("9", -1, {{0, 1, 1, {}}, {1, 1, 1, {}}})};
    strip.setGraphData(bars, threeColours(), SGraphViewSetting(1), 0.5);
    QCOMPARE(complete.count(), 1);
    // The fourth argument of the signal is the bin width, here the 0.5 given above.
    QCOMPARE(complete.last()[3].toDouble(), 0.5);
    // Bins 0 to 9 make ten intervals on a drawing area of 420 - 20 = 400 pixels, 40 each. The
    // empty bins 2 to 8 take up room but are not in the record, which has three entries.
    QCOMPARE(strip.unit(), 40.0);
    // A bin is as wide as its interval: neighbours touch.
    QCOMPARE(strip.drawnBinWidth(), 40.0);
    // The tallest bin has 4, and 4 * 1.2 = 4.8; bin 9 adds up its two segments to 2.
    QCOMPARE(strip.yMax(), 4.8);
    strip.layoutMarker();
    const auto record = handOver.last()[0].value<Thumbnail2NewHistogramGraph>();
    QCOMPARE(record.data.size(), 3);
    QCOMPARE(record.data[2].interval, 9.0);
    QCOMPARE(record.data[2].xPos, 9 * 40.0);
    QCOMPARE(record.data[1].xPos - record.data[0].xPos, record.binDrawWidth);
    QCOMPARE(record.binDrawWidth, 40.0);
    QCOMPARE(record.xSpan, 400.0);
    QCOMPARE(record.xMin, 0.0);
    QCOMPARE(strip.minMarkerWidth(), 50.0);

    // A label that is not a number starts at 0; a new width re-bins.
    strip.setGraphData({bar("x", -1, {{0, 1, 1, {}}})}, -3);
    QCOMPARE(strip.bins().first().interval, 0.0);
    QCOMPARE(strip.binWidth(), 1.0);
    QCOMPARE(complete.count(), 2);

    // Few bins in a wide strip: bins as wide as their intervals, and the
    // marker never gets narrower than 50 nor passes the right limit.
    SThumbnailHistogramView wide(1);
    wide.resize(720, 120);
    wide.setGraphData({bar("0", -1, {{0, 1, 1, {}}}), bar("1", -1, {{0, 1, 1, {}}})}, threeColours(),
                      SGraphViewSetting(1), 1);
    wide.layoutMarker();
    // Two intervals share 720 - 20 = 700 pixels.
    QCOMPARE(wide.drawnBinWidth(), 350.0);
    wide.setMarker(QRectF(680, 10, 20, 100));
    wide.renderImage();
    // The marker grows from 20 to the minimum of 50 and is then pushed left until its right edge
    // is at 710, the end of the area.
    QCOMPARE(wide.marker(), QRectF(660, 10, 50, 100));

    // Closing keeps the width and settings in the metric item for the next
    // histogram of the metric.
    QTreeWidget tree;
    // The metric item needs a parent, as in the program's tree, where a metric hangs below its
    // protocol.
    auto *protocol = new QTreeWidgetItem(&tree, {QStringLiteral("IP")});
    auto *item = new QTreeWidgetItem(protocol, {QStringLiteral("Packets Received")});
    SGraphViewSetting noGrid(1);
    noGrid.setShowGrid(false);
    {
        SThumbnailHistogramView first(1);
        first.setMetricItem(item);
        first.setGraphData(bars, threeColours(), SGraphViewSetting(1), 1);
        first.setGraphData(bars, 5);
        first.slotUpdateGraphSettings(noGrid);
    }
    // The last width set, 5, is the one stored, and the changed settings are back as soon as a new
    // strip is given the item.
    QCOMPARE(item->data(0, Qt::UserRole + 3).toDouble(), 5.0);
    SThumbnailHistogramView again(1);
    again.setMetricItem(item);
    QVERIFY(!again.settings().showGrid());
}

void TestAnalyzerViews::histogramView()
{
    SHistogramGraphView view;
    view.resize(700, 500);
    QCOMPARE(view.sizeHint(), QSize(700, 500));
    NewHistogramData stack;
    stack.interval = 0;
    stack.xPos = 100;
    // Each segment has the value 1 but a drawn height of 1.5, so rounding to whole pixels can be
    // told from plain stacking.
    for (int i = 0; i < 10; ++i)
        stack.segments.append({0, 1, 1.5, {}});
    SGraphViewSetting noGrid(1);
    noGrid.setShowGrid(false);
    view.setCompleteGraphData({stack}, threeColours(), noGrid, 2.0);
    // The total is summed from the values, 10 * 1, and not from the drawn heights, which add up to
    // 15.
    QCOMPARE(view.maxSum(), 10.0);
    Thumbnail2NewHistogramGraph t;
    t.data = {stack};
    t.xRange = 540;
    t.yRange = 340;
    t.binDrawWidth = 40;
    t.yMin = 0;
    t.xMin = 0;
    t.xSpan = 540;
    t.yLabelFactor = 1;
    view.setThumbnailUpdatedGraphData(t);
    // The bin starts at 100 and is drawn 40 wide, so its centre is at 120, which is x 240 in the
    // widget.
    QCOMPARE(view.binCentre(0), 120.0);

    // Ten segments of 1.5 pixels stand on whole pixels: 10 high, not 15.
    const QImage image = renderWidget(view);
    // Row 415 is 5 above the baseline, inside the stack. Row 407 is 13 above, which would be
    // coloured if the stack were 15 high. The grid is off so that its lines cannot be hit.
    QVERIFY(at(image, 240, 415) != QColor(Qt::white));
    QCOMPARE(at(image, 240, 407), QColor(Qt::white));

    QCOMPARE(view.toolTipAt(QPoint(240, 419)), QStringLiteral("Interval: 0\nFrequency : 1\nTotal Value: 10"));
    // The bin ends at widget x 260, so x 300 has no tip.
    QCOMPARE(view.toolTipAt(QPoint(300, 419)), QString());

    // The first tick stands for minus the bin width.
    const QFontMetrics metrics(view.font());
    QVector<SHistogramGraphView::XTick> ticks = view.xTicks(metrics);
    QVERIFY(!ticks.isEmpty());
    QCOMPARE(ticks.first().value, -2.0);
    QVERIFY(ticks.first().labelled);

    // Beyond 5000 bins only every (N / 1000)-th position is walked; however
    // wide the bin numbers, the walk stays short.
    for (double last : {6000.0, 1e13}) {
        NewHistogramData far;
        far.interval = last;
        view.setCompleteGraphData({far}, threeColours(), SGraphViewSetting(1), 1.0);
        t.xRange = 1;
        view.setThumbnailUpdatedGraphData(t);
        ticks = view.xTicks(metrics);
        const double k = std::floor((last + 1) / 1000);
        QVERIFY(ticks.size() >= 2 && ticks.size() <= 1100);
        QCOMPARE(ticks[1].value - ticks[0].value, k);
    }
}

// The strip merges the labels of all its lines into one sorted axis and places each point by its
// label. The big view receives the result and also sorts labels itself when it is fed directly.
void TestAnalyzerViews::lineStripAndView()
{
    std::unique_ptr<SThumbnailView> created(SThumbnailView::create(2));
    QVERIFY(qobject_cast<SThumbnailLineView *>(created.get()));

    SThumbnailLineView strip;
    strip.resize(420, 120);
    SLineGraphView view;
    view.resize(700, 500);
    connect(&strip, &SThumbnailLineView::updateGraphViewData, &view, &SLineGraphView::setThumbnailUpdatedGraphData);
    connect(&strip, &SThumbnailLineView::updateGraphCompleteData, &view, &SLineGraphView::setCompleteGraphData);
    strip.setGraphData({line({{"10", 4}, {"2", 8}, {"1", 2}}), line({{"2", 1}})}, threeColours(),
                       SGraphViewSetting(2));
    // Sorted as numbers: as text, "10" would come before "2".
    QCOMPARE(strip.xLabels(), (QStringList{"1", "2", "10"}));
    // The number of gaps between the three labels, not of the labels. The area of 400 pixels is
    // thus split into steps of 200.
    QCOMPARE(strip.xCount(), 2);
    // The highest single point counts, 8 * 1.2 = 9.6; lines are not added up as bar segments are.
    QCOMPARE(strip.yMax(), 9.6);
    QCOMPARE(strip.minMarkerWidth(), 10.0);
    strip.layoutMarker();
    // Every point goes over, at its label's place, inside the marker or not.
    const QList<LineData> shown = view.shownLines();
    QCOMPARE(shown.size(), 2);
    // The points keep the order in which they were given: the first is "10", at the third label,
    // and the last is "1", at the left edge.
    QCOMPARE(shown[0].points[0].x, 2 * 200.0);
    QCOMPARE(shown[0].points[2].x, 0.0);
    QCOMPARE(view.xLabels(), (QStringList{"1", "2", "10"}));
    QCOMPARE(view.maxSum(), 8.0);

    QImage image = renderWidget(view);
    // Counted left of the legend, which shows the same colours.
    const QRect plot(120, 80, 420, 340);
    QVERIFY(countColour(image, QColor(255, 0, 0), plot) > 20);
    // The green line has a single point, so no segment can be drawn and these pixels come from the
    // mark of the point itself.
    QVERIFY(countColour(image, QColor(0, 255, 0), plot) > 5);

    // A second call adds its labels; the earlier ones stay.
    strip.setGraphData({line({{"5", 1}, {"name", 1}})}, threeColours(), SGraphViewSetting(2));
    // A label that is not a number goes before the numbers.
    QCOMPARE(strip.xLabels(), (QStringList{"name", "1", "2", "5", "10"}));

    SThumbnailLineView same;
    same.resize(420, 120);
    same.setGraphData({line({{"7", -1}, {"7", -3}})}, threeColours(), SGraphViewSetting(2));
    // Two points with the same label make no gap, yet the count is 1 and not 0. With negative
    // values only, the axis maximum falls back to 1.
    QCOMPARE(same.xCount(), 1);
    QCOMPARE(same.yMax(), 1.0);

    // The view orders its own labels; a point without a position draws
    // nothing, and nothing of the lines is drawn without a range.
    LineData labelled;
    // The point "11" has no usable x, but its label still belongs to the axis, as the list below
    // shows.
    labelled.points = {{"10", 10, 1}, {"9", 20, 1}, {"name", 30, 1}, {"11", std::nan(""), 1}};
    view.setCompleteGraphData({}, threeColours(), SGraphViewSetting(2));
    QCOMPARE(view.maxSum(), 1.0);
    view.setGraphViewData({labelled});
    QCOMPARE(view.xLabels(), (QStringList{"name", "9", "10", "11"}));
    Thumbnail2LineGraph none;
    none.data = {labelled};
    // With a range of zero there is no scale to place the points by, and the view must leave the
    // lines out.
    none.xRange = 0;
    none.yRange = 340;
    view.setThumbnailUpdatedGraphData(none);
    image = renderWidget(view);
    QCOMPARE(countColour(image, QColor(255, 0, 0), plot), 0);
}

// Sends NaN, infinity and values near the limit of double through the three pairs of strip and
// view and renders each. There are no expected pixels; the check is that no warning is printed.
void TestAnalyzerViews::nonFiniteValuesDraw()
{
    // Values no painter coordinate can hold: drawing them warns of nothing.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The third bar has two segments of 1e308, whose sum overflows to infinity although each is
    // finite. The last one has odd client shares below a normal segment.
    GraphDataVector bars = {bar("1", -1, {{0, nan, nan, {}}}), bar("2", -1, {{0, inf, inf, {}}}),
                            bar("3", -1, {{0, 1e308, 1e308, {}}, {1, 1e308, 1e308, {}}}),
                            bar("4", -1, {{0, -5, -5, {}}}), bar("5", -1, {{0, 3, 3, {{"a", 1e308}, {"b", nan}}}})};
    // Set before the first widget is made; from here on a warning with any text fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    // The small size leaves a drawing area of only 10 x 10 pixels inside the margins, and its view
    // of 30 x 90 is smaller than the borders around a plot.
    for (const QSize size : {QSize(700, 200), QSize(30, 30)}) {
        SThumbnailBarView barStrip;
        SBarGraphView barView;
        barStrip.resize(size);
        barView.resize(size.width(), size.height() * 3);
        connect(&barStrip, &SThumbnailBarView::updateGraphViewData, &barView,
                &SBarGraphView::setThumbnailUpdatedGraphData);
        connect(&barStrip, &SThumbnailBarView::updateGraphCompleteData, &barView,
                &SBarGraphView::setCompleteGraphData);
        barStrip.setGraphData(bars, threeColours(), SGraphViewSetting());
        barStrip.layoutMarker();
        renderWidget(barStrip);
        renderWidget(barView);

        SThumbnailHistogramView histogramStrip(1);
        SHistogramGraphView histogramView;
        histogramStrip.resize(size);
        histogramView.resize(size.width(), size.height() * 3);
        connect(&histogramStrip, &SThumbnailHistogramView::updateGraphViewData, &histogramView,
                &SHistogramGraphView::setThumbnailUpdatedGraphData);
        connect(&histogramStrip, &SThumbnailHistogramView::updateGraphCompleteData, &histogramView,
                &SHistogramGraphView::setCompleteGraphData);
        // The tiny bin width adds a near-zero divisor to the odd bar values.
        histogramStrip.setGraphData(bars, threeColours(), SGraphViewSetting(1), 1e-300);
        histogramStrip.layoutMarker();
        renderWidget(histogramStrip);
        renderWidget(histogramView);

        SThumbnailLineView lineStrip;
        SLineGraphView lineView;
        lineStrip.resize(size);
        lineView.resize(size.width(), size.height() * 3);
        connect(&lineStrip, &SThumbnailLineView::updateGraphViewData, &lineView,
                &SLineGraphView::setThumbnailUpdatedGraphData);
        LineData wild;
        wild.points = {{"1", 0, nan}, {"2", 0, inf}, {"3", 0, -inf}, {"4", 0, 1e308}, {"5", 0, -1e308}};
        lineStrip.setGraphData({wild}, threeColours(), SGraphViewSetting(2));
        lineStrip.layoutMarker();
        renderWidget(lineStrip);
        renderWidget(lineView);
    }
}

// The dialog enables only what suits the graph kind and the legend, and keeps Apply off until
// something has been changed.
void TestAnalyzerViews::propertyDialogOptions()
{
    // Which options a graph kind offers.
    for (int type : {0, 1, 2}) {
        SGraphPropertyDialog dialog;
        SGraphViewSetting s(type);
        s.setBarShade(true);
        s.setLogScale(true);
        dialog.setGraphSetting(s);
        // Shading is for bars and histograms and log scale for bars alone. An option that does not
        // apply is shown unchecked even though the settings have it on.
        QCOMPARE(dialog.barShadeBox()->isEnabled(), type != 2);
        QCOMPARE(dialog.logScaleBox()->isEnabled(), type == 0);
        QCOMPARE(dialog.barShadeBox()->isChecked(), type != 2);
        QCOMPARE(dialog.logScaleBox()->isChecked(), type == 0);
        QVERIFY(!dialog.applyButton()->isEnabled());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Graph Property Dialog"));
        QCOMPARE(dialog.size(), QSize(500, 600));
    }

    // No legend to show: "Show Legend" is greyed out.
    SBarGraphView view;
    view.resize(700, 500);
    // An empty legend and the single entry "No Interface" count as no legend alike.
    for (const LegendDataVector &legend : {LegendDataVector{}, LegendDataVector{{"No Interface", Qt::red, 0}}}) {
        SGraphPropertyDialog dialog;
        dialog.setPreviewView(&view);
        SGraphViewSetting s;
        s.setLegendData(legend);
        dialog.setGraphSetting(s);
        QVERIFY(!dialog.showLegendBox()->isEnabled());
    }

    // A tall legend is cut to 65 pixels in the preview.
    LegendDataVector tall;
    for (int i = 0; i < 12; ++i)
        tall.append({QStringLiteral("[%1]").arg(i), QColor(20 * i, 0, 0), i});
    view.setLegendData(tall);
    SGraphPropertyDialog dialog;
    dialog.setPreviewView(&view);
    SGraphViewSetting s;
    s.setLegendData(tall);
    dialog.setGraphSetting(s);
    QVERIFY(dialog.showLegendBox()->isEnabled());
    // The same 65 pixels as the legend widget's own height limit; the table still lists all twelve
    // entries.
    QCOMPARE(dialog.legendPixmapHeight(), 65);
    QCOMPARE(dialog.legendTable()->rowCount(), 12);
    QCOMPARE(dialog.legendTable()->horizontalHeaderItem(1)->text(), QStringLiteral("Legend String"));

    // The background style switches its colour buttons.
    dialog.slotGraphBgOptionChanged(1);
    QVERIFY(!dialog.flatColorButton()->isEnabled());
    QVERIFY(dialog.backgroundOptions()->isEnabled());
    QVERIFY(dialog.applyButton()->isEnabled());
    dialog.slotGraphBgOptionChanged(0);
    QVERIFY(dialog.flatColorButton()->isEnabled());
    QVERIFY(!dialog.backgroundOptions()->isEnabled());
}

// Settings go from the dialog to the strip, which passes them on to the view. The dialog's preview
// works on its own copy until Apply or OK, and Cancel sends the opening settings again.
void TestAnalyzerViews::propertyDialogApplyAndCancel()
{
    SThumbnailBarView strip;
    strip.resize(700, 200);
    SBarGraphView view;
    view.resize(700, 500);
    connect(&strip, &SThumbnailBarView::updateGraphViewData, &view, &SBarGraphView::setThumbnailUpdatedGraphData);
    connect(&strip, &SThumbnailBarView::updateGraphCompleteData, &view, &SBarGraphView::setCompleteGraphData);
    connect(&strip, &SThumbnailView::updateGraphSetting, &view, &SGraphView::updateGraphSettings);
    strip.setGraphData(totals({5, 1, 20}), threeColours(), SGraphViewSetting());
    strip.layoutMarker();

    // Wires a dialog as the program would. The connection ends with the dialog, so each block
    // below starts from the settings the strip holds at that time.
    const auto open = [&](SGraphPropertyDialog &dialog) {
        dialog.setPreviewView(&view);
        connect(&dialog, &SGraphPropertyDialog::updateGraphSetting, &strip, &SThumbnailView::slotUpdateGraphSettings);
        dialog.setGraphSetting(*strip.getGraphSettings());
    };
    {
        SGraphPropertyDialog dialog;
        open(dialog);
        // The preview shows the change; the real graph keeps the last
        // applied settings.
        const QImage before = dialog.previewPixmap().toImage();
        dialog.showGridBox()->setChecked(false);
        QVERIFY(dialog.applyButton()->isEnabled());
        QVERIFY(dialog.previewPixmap().toImage() != before);
        QVERIFY(view.settings().showGrid());
        QVERIFY(strip.settings().showGrid());
        dialog.apply();
        QVERIFY(!dialog.applyButton()->isEnabled());
        QVERIFY(!view.settings().showGrid());
        // Changed but not applied, so the view still shows its legend.
        dialog.showLegendBox()->setChecked(false);
        QVERIFY(view.settings().showLegend());
        // Cancel after Apply: back to the opening settings.
        dialog.reject();
        QVERIFY(view.settings().showGrid());
        QVERIFY(view.settings().showLegend());
        QVERIFY(strip.settings().showGrid());
    }
    {
        SGraphPropertyDialog dialog;
        open(dialog);
        dialog.showGridBox()->setChecked(false);
        dialog.apply();
        dialog.backgroundCombo()->setCurrentIndex(1);
        dialog.slotGraphBgOptionChanged(1);
        // The new background is still pending; accept() applies it together with closing, without
        // a separate Apply.
        QCOMPARE(view.settings().backgroundShade(), 0);
        dialog.accept();
        QVERIFY(!view.settings().showGrid());
        QCOMPARE(view.settings().backgroundShade(), 1);
        QCOMPARE(strip.settings().backgroundShade(), 1);
    }
}

// Answers the colour choosers from a list, so the order of the clicks has to match the order of
// the answers.
void TestAnalyzerViews::propertyDialogColours()
{
    SBarGraphView view;
    view.resize(700, 500);
    view.setLegendData(threeColours());
    SGraphPropertyDialog dialog;
    dialog.setPreviewView(&view);
    SGraphViewSetting s;
    s.setLegendData(threeColours());
    dialog.setGraphSetting(s);

    ColourAnswers colours;
    // Cancelled: nothing changes, Apply stays as it was.
    dialog.flatColorButton()->click();
    QCOMPARE(colours.asked, 1);
    QVERIFY(!dialog.applyButton()->isEnabled());
    QCOMPARE(dialog.currentSetting().flatColor(), QColor(Qt::white));

    // Used in this order: flat colour, top, bottom, legend background.
    colours.answers = {QColor(Qt::darkBlue), QColor(10, 20, 30), QColor(Qt::yellow), QColor(Qt::cyan)};
    dialog.flatColorButton()->click();
    QVERIFY(dialog.applyButton()->isEnabled());
    // Switched to the shaded style first, because a click on a disabled button does nothing and
    // would leave an answer in the list.
    dialog.slotGraphBgOptionChanged(1);
    dialog.backgroundCombo()->setCurrentIndex(1);
    dialog.topColorButton()->click();
    dialog.bottomColorButton()->click();
    dialog.legendBackgroundButton()->click();
    const SGraphViewSetting chosen = dialog.currentSetting();
    QCOMPARE(chosen.topColor(), QColor(10, 20, 30));
    QCOMPARE(chosen.bottomColor(), QColor(Qt::yellow));
    QCOMPARE(chosen.legendBackground(), QColor(Qt::cyan));
    // Back to the plain style: the flat colour chosen earlier has survived the detour.
    dialog.backgroundCombo()->setCurrentIndex(0);
    QCOMPARE(dialog.currentSetting().flatColor(), QColor(Qt::darkBlue));

    // Legend colours: only the colour column opens the chooser.
    dialog.slotCellClicked(1, 1);
    // One cancelled chooser and four answered ones make five; the click in the text column added
    // none.
    QCOMPARE(colours.asked, 5);
    colours.answers = {QColor(Qt::magenta)};
    dialog.slotCellClicked(1, 0);
    QCOMPARE(colours.asked, 6);
    QCOMPARE(dialog.currentSetting().legendData()[1].color, QColor(Qt::magenta));
    QCOMPARE(dialog.legendTable()->item(1, 0)->background().color(), QColor(Qt::magenta));
}

// Sets up the environment variable and the home directory before the application object is first
// asked for, then fetches the named widgets and calls init() last. This order has to stay as it
// is.
SAnalyzerApp *TestAnalyzerViews::app()
{
    if (m_app)
        return m_app;
    qputenv("KELIO_HOME", KelioTest::stageDir().toUtf8());
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    QDir().mkpath(m_home->path() + QLatin1String("/.kelioUserDir/kelio_5_1"));
    m_app = SAnalyzerApp::instance();
    for (const char *name : {"Analyzer.WS.GraphTabWidget", "Analyzer.CB.ThumbnailLabel", "Analyzer.CB.StatFileLabel",
                             "Analyzer.CB.ParseErrorLogLabel", "Analyzer.CR.GraphMetricToolBox",
                             "Analyzer.CR.AnalyzedFileListWidget"})
        m_app->fetchWidget(QLatin1String(name), &m_parent);
    m_app->init();
    return m_app;
}

// The spy is made before the load starts, so a signal sent early is not missed. When nothing is
// loading and no signal came, there is nothing to wait for and the result is true; otherwise the
// first argument of the signal, awaited for up to 20 seconds, decides.
bool TestAnalyzerViews::load(const QStringList &paths)
{
    QSignalSpy finished(app(), &SAnalyzerApp::loadFinished);
    app()->loadStatFiles(paths);
    if (!app()->isLoading() && finished.isEmpty())
        return true;
    return finished.wait(20000) && finished.first().first().toBool();
}

// Searches the page of the layer for the protocol and, below it, the metric. The page found is
// also made the current one. Returns null when nothing matches.
QTreeWidgetItem *TestAnalyzerViews::metric(const QString &layer, const QString &protocol, const QString &name)
{
    QToolBox *box = app()->metricToolBox();
    for (int i = 0; box && i < box->count(); ++i) {
        if (box->itemText(i) != layer)
            continue;
        box->setCurrentIndex(i);
        auto *tree = qobject_cast<QTreeWidget *>(box->widget(i));
        for (int p = 0; tree && p < tree->topLevelItemCount(); ++p) {
            QTreeWidgetItem *item = tree->topLevelItem(p);
            // The protocol is tested in the loop condition, so the children of other protocols are
            // skipped without a further level of nesting.
            for (int m = 0; item->text(0) == protocol && m < item->childCount(); ++m)
                if (item->child(m)->text(0) == name)
                    return item->child(m);
        }
    }
    return nullptr;
}

namespace {

// Sample data from the staged installation, in contrast to fixture(), which reads the data kept
// with the tests.
QString sample(const char *name)
{
    return KelioTest::stageDir() + QLatin1String("/scenarios/analyzer-sample/") + QLatin1String(name);
}

QString fixture(const char *name)
{
    return QLatin1String(KELIO_TEST_DATA_DIR "/Analyzer/data/") + QLatin1String(name);
}

// Picks an item as a click in its tree does: it becomes current.
void pick(QTreeWidgetItem *item)
{
    // The item must not be null and must be in a tree. The current item is cleared first because
    // Qt reports a change only when the item differs, and the tests pick the same metric several
    // times.
    QTreeWidget *tree = item->treeWidget();
    tree->setCurrentItem(nullptr);
    tree->setCurrentItem(item);
}

} // namespace

// Runs the histogram through the whole application: opening by a pick, re-binning, closing with
// its settings kept, the property dialog, and very wide bin numbers.
void TestAnalyzerViews::histogramTabs()
{
    SAnalyzerApp *a = app();
    // The application is shared, so graphs and files left by an earlier test are closed first.
    a->slotCloseAllStatFile();
    QVERIFY(load({sample("run1.stat")}));
    // setChecked() does not emit triggered(), so the slot behind the action is called by hand. The
    // same pair of calls is used for the other mode switches below.
    action("Analyzer.MN.HistogramGraph")->setChecked(true);
    a->slotHistogram();
    QTreeWidgetItem *received = metric(QStringLiteral("Network"), QStringLiteral("IP"),
                                       QStringLiteral("Packets Received"));
    QVERIFY(received);
    pick(received);
    auto *tabs = a->graphTabs();
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->tabText(0), QStringLiteral("[IP :  Packets Received] Compare By : Node ID"));
    QCOMPARE(tabs->tabToolTip(0), QStringLiteral("Histogram - ByNode"));
    QVERIFY(qobject_cast<SHistogramGraphView *>(tabs->widget(0)));
    // Tabs and strips are kept in step, so index 0 of the stack belongs to the first tab.
    auto *strip = qobject_cast<SThumbnailHistogramView *>(a->thumbnailStack()->widget(0));
    QVERIFY(strip);
    QCOMPARE(a->state().graphs.first()->graphType(), 1);
    QVERIFY(a->binWidthControl()->isEnabled());
    QVERIFY(!action("Analyzer.MN.DisplayNodeName")->isEnabled());
    QCOMPARE(strip->binWidth(), 1.0);

    // A typed width re-bins the current histogram.
    auto *edit = a->binWidthControl()->findChild<QLineEdit *>();
    edit->setText(QStringLiteral("100"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(a->lastStatus(), QStringLiteral("Graph Updated according to new bin width."));
    QCOMPARE(strip->binWidth(), 100.0);
    // The new width has to reach the strip, the graph's record and the field.
    QCOMPARE(a->state().graphs.first()->binWidth(), 100.0);
    QCOMPARE(edit->text(), QStringLiteral("100"));
    SGraphViewSetting noGrid(1);
    noGrid.setShowGrid(false);
    strip->slotUpdateGraphSettings(noGrid);

    // Closed and picked again: its width and settings come back.
    a->slotCloseTab();
    QCOMPARE(tabs->count(), 0);
    pick(received);
    // The old strip went with its tab, so the pointer has to be fetched again after each close.
    strip = qobject_cast<SThumbnailHistogramView *>(a->thumbnailStack()->widget(0));
    QVERIFY(strip);
    QCOMPARE(strip->binWidth(), 100.0);
    QCOMPARE(a->binWidthControl()->value(), 100.0);
    QVERIFY(!strip->settings().showGrid());
    a->slotCloseTab();

    // Bar graphs keep their settings likewise.
    action("Analyzer.MN.BarGraph")->setChecked(true);
    a->slotBarGraph();
    pick(received);
    auto *barStrip = qobject_cast<SThumbnailBarView *>(a->thumbnailStack()->widget(0));
    QVERIFY(barStrip);
    SGraphViewSetting shaded;
    shaded.setBarShade(true);
    barStrip->slotUpdateGraphSettings(shaded);
    a->slotCloseTab();
    pick(received);
    barStrip = qobject_cast<SThumbnailBarView *>(a->thumbnailStack()->widget(0));
    QVERIFY(barStrip->settings().barShade());

    // The property dialog edits the current graph: OK leaves its values.
    bool shown = false;
    // slotShowGraphProp() opens a modal dialog and does not return until it is closed. The timer
    // fires inside the dialog's event loop, where the lambda can work on it and close it.
    QTimer::singleShot(0, a, [&] {
        auto *dialog = qobject_cast<SGraphPropertyDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        shown = true;
        QCOMPARE(a->lastStatus(), QStringLiteral("Modify Graph Properties."));
        QVERIFY(dialog->barShadeBox()->isChecked());
        dialog->showGridBox()->setChecked(false);
        // The box has been cleared, but the graph keeps its grid until the dialog is accepted.
        QVERIFY(barStrip->settings().showGrid());
        dialog->accept();
    });
    a->slotShowGraphProp();
    // A failed check inside the lambda only leaves the lambda, so this flag proves that it got as
    // far as finding the dialog.
    QVERIFY(shown);
    QVERIFY(!barStrip->settings().showGrid());
    QVERIFY(!qobject_cast<SGraphView *>(tabs->widget(0))->settings().showGrid());
    a->slotCloseTab();

    // Wide values at a narrow width: bin numbers past the int range.
    QVERIFY(load({fixture("wide.stat")}));
    action("Analyzer.MN.HistogramGraph")->setChecked(true);
    a->slotHistogram();
    QTreeWidgetItem *wide = metric(QStringLiteral("Network"), QStringLiteral("IP"), QStringLiteral("Packets Received"));
    QVERIFY(wide);
    pick(wide);
    strip = qobject_cast<SThumbnailHistogramView *>(a->thumbnailStack()->currentWidget());
    QVERIFY(strip);
    // At a width of 1 the bin number equals the value, 1000000005, which still fits an int.
    QCOMPARE(strip->bins().last().interval, 1000000005.0);
    edit->setText(QStringLiteral("0.0001"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(strip->binWidth(), 0.0001);
    QCOMPARE(strip->bins().size(), 4);
    // Dividing by 0.0001 multiplies the bin numbers by 10000: 1000000005 becomes 10000000050000,
    // far beyond 2147483647. The smallest, 1, becomes 10000. Only the four occupied bins are
    // stored, so the wide range costs no memory.
    QCOMPARE(strip->bins().last().interval, 10000000050000.0);
    QCOMPARE(strip->bins().first().interval, 10000.0);
    a->slotCloseAllStatFile();
    action("Analyzer.MN.BarGraph")->setChecked(true);
    a->slotBarGraph();
}

// Merging turns the open bar graphs into one line graph with a line for each of them, shown in a
// tab of its own next to its sources.
void TestAnalyzerViews::mergeGraphs()
{
    SAnalyzerApp *a = app();
    a->slotCloseAllStatFile();
    // In this mode each pick adds a tab, which is needed to have two graphs open for merging.
    action("Analyzer.MN.MultipleGraph")->setChecked(true);
    a->slotMultipleGraph();
    QVERIFY(load({sample("run1.stat")}));
    pick(metric(QStringLiteral("Network"), QStringLiteral("IP"), QStringLiteral("Packets Received")));
    pick(metric(QStringLiteral("Network"), QStringLiteral("IP"), QStringLiteral("Packets Dropped")));
    auto *tabs = a->graphTabs();
    QCOMPARE(tabs->count(), 2);
    QVERIFY(action("Analyzer.MN.MergedGraph")->isEnabled());

    a->slotMergeGraph();
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(2), QStringLiteral("Compare BarGraph : By Node ID"));
    QCOMPARE(tabs->tabToolTip(2), QStringLiteral("Compare BarGraph : By Node ID"));
    QCOMPARE(a->lastStatus(), QStringLiteral("Graph Merged"));
    auto *view = qobject_cast<SLineGraphView *>(tabs->widget(2));
    QVERIFY(view);
    QCOMPARE(tabs->currentIndex(), 2);
    QVERIFY(qobject_cast<SThumbnailLineView *>(a->thumbnailStack()->currentWidget()));
    QCOMPARE(a->state().graphs.size(), 3);
    // The merged graph is recorded as type 2, the line graph, although its tab text speaks of a
    // bar graph.
    QCOMPARE(a->state().graphs[2]->graphType(), 2);
    QCOMPARE(view->completeLines().size(), 2);
    QCOMPARE(view->completeLines()[0].points.size(), 6);
    const LegendDataVector legend = view->legend()->entries();
    QCOMPARE(legend.size(), 2);
    QCOMPARE(legend[0].text, QStringLiteral("[IP : Packets Received]"));
    QCOMPARE(legend[1].text, QStringLiteral("[IP : Packets Dropped]"));
    QCOMPARE(legend[1].id, 1);
    QVERIFY(countColour(renderWidget(*view), legend[0].color, QRect(120, 80, view->width() - 160,
                                                                     view->height() - 160)) > 0);

    // Merging again replaces the merged tab.
    pick(metric(QStringLiteral("Network"), QStringLiteral("IP"), QStringLiteral("Packets Forwarded")));
    // Three tabs plus the new bar graph. The merge then removes the old merged tab and appends a
    // new one, so the count stays at 4 and the merged tab is at index 3.
    QCOMPARE(tabs->count(), 4);
    a->slotMergeGraph();
    QCOMPARE(tabs->count(), 4);
    int merged = 0;
    for (int i = 0; i < tabs->count(); ++i)
        merged += tabs->tabText(i) == QLatin1String("Compare BarGraph : By Node ID");
    QCOMPARE(merged, 1);
    // The old pointer belongs to the tab that was replaced and must not be used any more.
    view = qobject_cast<SLineGraphView *>(tabs->widget(3));
    QVERIFY(view);
    // Three lines from three bar graphs: the earlier merged graph is not taken as a source.
    QCOMPARE(view->completeLines().size(), 3);
    // The records, the tabs and the strips are parallel lists addressed by one index, so their
    // sizes must stay equal.
    QCOMPARE(a->state().graphs.size(), tabs->count());
    QCOMPARE(a->thumbnailStack()->count(), tabs->count());
    a->slotCloseAllStatFile();
}

// Checks which graphs may not be merged, and that a refusal shows a message and leaves the tabs as
// they were.
void TestAnalyzerViews::mergeRefusals()
{
    SAnalyzerApp *a = app();
    a->slotCloseAllStatFile();
    action("Analyzer.MN.MultipleGraph")->setChecked(true);
    a->slotMultipleGraph();
    // In place before the files are loaded, so a message box at any later point is answered and
    // does not block the run.
    BoxTexts boxes;
    QVERIFY(load({sample("run1.stat"), sample("run2.stat"), fixture("run3.stat")}));
    pick(metric(QStringLiteral("Network"), QStringLiteral("IP"), QStringLiteral("Packets Received")));
    pick(metric(QStringLiteral("Network"), QStringLiteral("IP"), QStringLiteral("Packets Dropped")));
    auto *tabs = a->graphTabs();
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabToolTip(0), QStringLiteral("Average per node BarChart - ByNode"));
    // A reference, so later merges and picks are seen through it without fetching the list again.
    QList<SGraphData *> &graphs = a->state().graphs;
    // Three files are loaded as one entry, and their graphs show averages over the files; the flag
    // marks such an experiment graph.
    QVERIFY(graphs[0]->secondFlag());

    // Changing the entry closes the graphs, so graphs of two entries meet
    // only through the records: an experiment graph merges with graphs of
    // its own entry alone.
    SToolWidget *own = graphs[1]->toolWidget();
    SToolWidget other;
    graphs[1]->setToolWidget(&other);
    a->slotMergeGraph();
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("Graphs Could not be merged")});
    QCOMPARE(a->lastStatus(), QStringLiteral("Error Occurred While Merging"));
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(graphs.size(), 2);

    // Single-file graphs of two entries merge.
    graphs[0]->setSecondFlag(false);
    graphs[1]->setSecondFlag(false);
    a->slotMergeGraph();
    // Still the one message from the refusal above.
    QCOMPARE(boxes.texts.size(), 1);
    QCOMPARE(a->lastStatus(), QStringLiteral("Graph Merged"));
    QCOMPARE(tabs->count(), 3);
    graphs[1]->setToolWidget(own);

    // A histogram never merges with bar graphs.
    action("Analyzer.MN.HistogramGraph")->setChecked(true);
    a->slotHistogram();
    pick(metric(QStringLiteral("Network"), QStringLiteral("IP"), QStringLiteral("Packets Forwarded")));
    QCOMPARE(graphs.last()->graphType(), 1);
    // The question and the action must agree: the merge is refused and adds a second message.
    QVERIFY(!a->canMergeGraphs());
    a->slotMergeGraph();
    QCOMPARE(boxes.texts.size(), 2);
    QCOMPARE(a->lastStatus(), QStringLiteral("Error Occurred While Merging"));
    // Two bar graphs, the merged one and the histogram; the refused merge has removed nothing.
    QCOMPARE(tabs->count(), 4);

    a->slotCloseAllStatFile();
    QCOMPARE(tabs->count(), 0);
    // Back to bar graphs and to single graph mode, since the application object outlives this
    // test.
    action("Analyzer.MN.BarGraph")->setChecked(true);
    a->slotBarGraph();
    action("Analyzer.MN.SingleGraph")->setChecked(true);
    a->slotSingleGraph();
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestAnalyzerViews)
#include "tst_analyzerviews.moc"
