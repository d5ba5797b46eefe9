// The live graphs, headless: the data set, the graph interface, the
// background widgets, the legend, the 2D frame with its axis scale, grid
// cache and tool tips, and the line and bar graphs drawn on it, rendered into
// images and probed.

#include "Analyzer/CColorGradient.h"
#include "Visualizer/Graphs/C2DBarGraph.h"
#include "Visualizer/Graphs/C2DGraph.h"
#include "Visualizer/Graphs/C2DLineGraph.h"
#include "Visualizer/Graphs/CCustomWidgetForBackGround.h"
#include "Visualizer/Graphs/CGraphDataSet.h"
#include "Visualizer/Graphs/CGraphSettings.h"
#include "Visualizer/Graphs/CLegendWidget.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// Probed by exact equality, so the colour must differ from the white plot, the near-black grid
// lines and the label text.
const QColor kDataColour(200, 30, 40);

// The frame with the smallest data drawing: a 3 by 3 mark per row of each Y
// series, and a tool tip per mark.
class TestGraph : public C2DGraph
{
public:
    using C2DGraph::C2DGraph;
    // Raised on entry to drawData, before the data set is checked, so a paint without data counts
    // too.
    int dataDraws = 0;
    int views = 0;
    // Records the call and does nothing else, which lets a test see whether refreshIfComplete got
    // past its checks without having to look at a picture.
    void updateView() override { ++views; }

protected:
    // Places a value by its share of the scale's span, times the plot's size less one, so the two
    // ends of the scale fall on the first and last pixel. The result is cut to whole pixels, and
    // tests that probe a mark must repeat the same arithmetic.
    void drawData(QPainter *painter, const QRect &plot) override
    {
        ++dataDraws;
        if (!dataSet())
            return;
        // The row count is that of the longest series. A shorter series reads 0 past its end and
        // so still gets marks there.
        unsigned rows = 0;
        dataSet()->dimensions(&rows, nullptr);
        // The slot runs on from one series to the next, so no two marks of a paint share one. It
        // starts at 0 again at the next paint, which then overwrites the earlier regions.
        int slot = 0;
        // Starts at 1 because the first shown series supplies the X values.
        for (int k = 1; k < shownSeries().size(); ++k) {
            for (unsigned r = 0; r < rows; ++r) {
                const double x = dataSet()->value(r, shownSeries().first());
                const double y = dataSet()->value(r, shownSeries().at(k));
                // Values far outside the scale (or not numbers) land off the
                // plot instead of overflowing the conversion.
                const auto pixel = [](double v) { return std::isfinite(v) ? int(std::clamp(v, -1e6, 1e6)) : 0; };
                const int px = plot.left() + pixel((x - xMin()) / (xMax() - xMin()) * (plot.width() - 1));
                // Subtracted because pixel rows grow downward while values grow upward: yMin lands
                // on the bottom row, yMax on the top one.
                const int py = plot.bottom() - pixel((y - yMin()) / (yMax() - yMin()) * (plot.height() - 1));
                painter->fillRect(px - 1, py - 1, 3, 3, kDataColour);
                addPointToolTip(QPoint(px, py), QString::number(y, 'g', 15), slot++);
            }
        }
    }
    // Left empty so that no X label adds ink to the pictures the frame tests probe.
    void drawXLabels(QPainter *, const QRect &) override {}
};

// Shown off screen first: a widget never shown gets its pending resize
// event again at every grab, which would hide whether the grid was reused.
QImage render(QWidget &w)
{
    if (!w.isVisible()) {
        // Has to be set before show(), which would otherwise put a real window on the display.
        w.setAttribute(Qt::WA_DontShowOnScreen);
        w.show();
    }
    // The fixed format drops transparency, so pixelColor gives opaque colours that compare equal
    // to a QColor built from red, green and blue.
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A two-row set: X 0 and 10, one Y series.
void fillSmallSet(CGraphDataSet &data)
{
    data.addSeries(2, QStringLiteral("Time"), Qt::black);
    data.addSeries(2, QStringLiteral("Throughput"), Qt::red);
    // The arguments are row, series, value, in that order. The Y values 2 and 8 are what the scale
    // and pixel numbers of the frame tests are worked out from.
    data.setValue(0, 0, 0);
    data.setValue(1, 0, 10);
    data.setValue(0, 1, 2);
    data.setValue(1, 1, 8);
}

// Matches the exact colour, so a pixel blended with its neighbour is not counted.
int countColour(const QImage &image, const QColor &colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour;
    }
    return n;
}

// One series a row, series 0 the X column.
void fillSet(CGraphDataSet &data, const QList<QPair<QColor, QList<double>>> &series)
{
    for (int s = 0; s < series.size(); ++s) {
        // The series is created at its final length, so the writes below stay inside it and do not
        // trigger growth, which would add rows of zeros. The set must be empty on entry, or s
        // would not be the new series' index.
        data.addSeries(unsigned(series[s].second.size()), QStringLiteral("s%1").arg(s), series[s].first);
        for (int r = 0; r < series[s].second.size(); ++r)
            data.setValue(unsigned(r), s, series[s].second[r]);
    }
}

// Reads as many rows as the longest series has, so a shorter one comes back padded with zeros.
// Expected lists must include that padding.
QList<double> column(const CGraphDataSet &data, int s)
{
    unsigned rows = 0;
    data.dimensions(&rows, nullptr);
    QList<double> out;
    for (unsigned r = 0; r < rows; ++r)
        out.append(data.value(r, s));
    return out;
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data fills
// a table first, and the slot of the same name without the ending then runs once per row, reading
// it with QFETCH. A failed QCOMPARE or QVERIFY leaves the function it stands in, so the checks
// after it are skipped. Each test builds its own graphs and data sets, so nothing carries over
// except the application-wide tool tip.
class TestGraphFrame : public QObject
{
    Q_OBJECT

private slots:
    void seriesGrowthAndReads();
    void dataSetRowsAndRanges();
    void sortRowsKeepsEqualKeysInOrder_data();
    void sortRowsKeepsEqualKeysInOrder();
    void graphRangesAndRefresh();
    void legendSizeAndPainting();
    void backgroundSwatches();
    void axisLabels_data();
    void axisLabels();
    void axisLabelsOnBadInput();
    void frameMarginsAndLayout();
    void gridPictureCachedUntilInvalidated();
    void gridBackgroundsAndLines();
    void zeroIntervalsDrawDataOnly();
    void emptySpanAndTinyWidgetPaintFrame();
    void toolTipsOnRightClickOnly();
    void settingsReachTheFrame();
    void lineGraphMarksAndTips();
    void lineGraphXLabelsSkipOverlaps_data();
    void lineGraphXLabelsSkipOverlaps();
    void barGraphGroupsTopsAndGaps();
    void barGraphMinimumWidth();
    void barGraphPaintsOnlyWhatIsSeen();
    void shadedRects_data();
    void shadedRects();
    void barShadingFromSettings();
    void emptySpanDrawsNoData();
};

// Follows one series through growth, shrinking, rounding, searching and swapping. The steps build
// on each other, so a value checked late may have been written much earlier.
void TestGraphFrame::seriesGrowthAndReads()
{
    CGraphSeries s;
    s.setAt(5, 4.5);
    // Writing index 5 of an empty series leaves a length of 15, beyond the written index. The
    // slots nobody wrote read as 0.
    QCOMPARE(s.length(), 15u);
    QCOMPARE(s.at(5), 4.5);
    QCOMPARE(s.at(4), 0.0);
    QCOMPARE(s.at(14), 0.0);
    QCOMPARE(s.at(100), 0.0); // past the end

    // Shrinking to 3 drops the 4.5 at index 5. Growing to 8 must bring back a zero there and not
    // the old value.
    s.resize(3); // keeps what lies below both lengths
    s.resize(8);
    QCOMPARE(s.at(5), 0.0);
    s.setAt(2, -2.6);
    s.setAt(1, 2.6);
    // Rounds to the nearest integer on both sides of zero. The negative value matters: cutting off
    // -2.6 + 0.5 would give -2, not -3.
    QCOMPARE(s.intAt(1), 3);
    QCOMPARE(s.intAt(2), -3);

    // Set to true first, so the check below proves that a failed search writes the flag. The
    // returned index is 0 then, the same as for a match in the first slot, so a caller has to look
    // at the flag.
    bool found = true;
    QCOMPARE(s.indexOf(7.0, &found), 0u);
    QVERIFY(!found);
    // Puts a second 2.6 behind the one at index 1, so the search has two candidates.
    s.setAt(6, 2.6);
    QCOMPARE(s.indexOf(2.6, &found), 1u); // the first match
    QVERIFY(found);

    // The length is 8 here, so index 50 does not exist, and the value at index 1 must stay where
    // it is.
    s.swap(1, 50); // out of range: nothing
    QCOMPARE(s.at(1), 2.6);
    s.swap(1, 2);
    QCOMPARE(s.at(1), -2.6);

    s.resize(0);
    QCOMPARE(s.length(), 0u);
}

void TestGraphFrame::dataSetRowsAndRanges()
{
    CGraphDataSet data;
    data.addSeries(3, QStringLiteral("a"), Qt::red);
    data.addSeries(5, QStringLiteral("b"), Qt::green);
    // The last argument is the position. Inserting at 0 moves "a" to index 1 and "b" to index 2,
    // and later reads by index depend on that.
    data.addSeries(0, QStringLiteral("first"), Qt::blue, 0); // inserted before both
    QCOMPARE(data.seriesName(0), QStringLiteral("first"));
    QCOMPARE(data.seriesName(1), QStringLiteral("a"));
    QCOMPARE(data.seriesColor(2), QColor(Qt::green));
    QCOMPARE(data.series(2)->length(), 5u);

    unsigned longest = 0;
    int count = 0;
    data.dimensions(&longest, &count);
    QCOMPARE(longest, 5u);
    QCOMPARE(count, 3);
    // Either output may be null. Other tests pass null for the one they do not need.
    data.dimensions(nullptr, nullptr);

    // Returns the index of the first new row, which equals the old row count, 5. The series of
    // lengths 0, 3 and 5 are all brought to 6, so the new row exists in every one of them.
    QCOMPARE(data.appendRows(1), 5u);
    for (int s = 0; s < 3; ++s)
        QCOMPARE(data.series(s)->length(), 6u);

    data.setValue(0, 1, 3);
    data.setValue(1, 1, 1);
    data.setValue(2, 1, 7);
    // Cuts off the zero rows that appendRows added. With them the minimum would be 0 instead of 1.
    data.series(1)->resize(3);
    double lo = -1, hi = -1;
    data.range(1, &lo, &hi);
    QCOMPARE(lo, 1.0);
    QCOMPARE(hi, 7.0);
    // An empty series has the range 0 to 0. Both variables still hold 1 and 7 from the call above,
    // so the zeros must really be written.
    data.series(0)->resize(0);
    data.range(0, &lo, &hi);
    QCOMPARE(lo, 0.0);
    QCOMPARE(hi, 0.0);
    data.range(1, nullptr, &hi);
    QCOMPARE(hi, 7.0);

    // Copying from a shorter set reads 0 past its end and keeps the length.
    CGraphDataSet other;
    other.addSeries(2, QString(), Qt::black);
    other.addSeries(2, QString(), Qt::black);
    other.addSeries(2, QString(), Qt::black);
    other.setValue(0, 1, 42);
    other.setValue(1, 2, 9);
    // The target's series 1 still holds 3, 1 and 7. The copy replaces them with 42, 0 and 0: rows
    // the source lacks are overwritten with zeros, not left alone.
    data.copyValuesFrom(other);
    data.dimensions(&longest, nullptr);
    QCOMPARE(longest, 6u);
    QCOMPARE(column(data, 1), QList<double>({42, 0, 0, 0, 0, 0}));
    QCOMPARE(column(data, 2), QList<double>({0, 9, 0, 0, 0, 0}));
}

void TestGraphFrame::sortRowsKeepsEqualKeysInOrder_data()
{
    QTest::addColumn<QList<double>>("x");
    QTest::addColumn<QList<double>>("y");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QList<double>>("sortedX");
    QTest::addColumn<QList<double>>("sortedY");

    QTest::newRow("ascending") << QList<double>{5, 1, 3} << QList<double>{50, 10, 30} << true
                               << QList<double>{1, 3, 5} << QList<double>{10, 30, 50};
    // The rows with key 1 carry Y 2 and 4, those with key 2 carry 1, 3 and 5. Within a key the Y
    // values keep their original order.
    QTest::newRow("equal keys ascending") << QList<double>{2, 1, 2, 1, 2} << QList<double>{1, 2, 3, 4, 5} << true
                                          << QList<double>{1, 1, 2, 2, 2} << QList<double>{2, 4, 1, 3, 5};
    // Descending is not the ascending result read backward: that would give Y 4, 2, 3, 1, with the
    // equal keys reversed.
    QTest::newRow("equal keys descending") << QList<double>{1, 2, 1, 2} << QList<double>{1, 2, 3, 4} << false
                                           << QList<double>{2, 2, 1, 1} << QList<double>{2, 4, 1, 3};
    // Y has one row against three in X. The 7 belongs to key 3 and moves to the last row, so the
    // sort has to lengthen the Y series, and the rows it lacked count as 0.
    QTest::newRow("short Y column") << QList<double>{3, 2, 1} << QList<double>{7} << true << QList<double>{1, 2, 3}
                                    << QList<double>{0, 0, 7};
}

void TestGraphFrame::sortRowsKeepsEqualKeysInOrder()
{
    QFETCH(QList<double>, x);
    QFETCH(QList<double>, y);
    QFETCH(bool, ascending);
    QFETCH(QList<double>, sortedX);
    QFETCH(QList<double>, sortedY);

    CGraphDataSet data;
    // Both series start empty and grow as they are written, so X and Y can have different lengths.
    data.addSeries(0, QStringLiteral("x"), Qt::black);
    data.addSeries(0, QStringLiteral("y"), Qt::red);
    for (int i = 0; i < x.size(); ++i)
        data.setValue(unsigned(i), 0, x.at(i));
    for (int i = 0; i < y.size(); ++i)
        data.setValue(unsigned(i), 1, y.at(i));
    // Trim the ten slots of growth so the rows are exactly the table's.
    data.series(0)->resize(unsigned(x.size()));
    data.series(1)->resize(unsigned(y.size()));

    data.sortRows(7, ascending); // an invalid key series is ignored
    data.sortRows(0, ascending);
    QCOMPARE(column(data, 0), sortedX);
    QCOMPARE(column(data, 1), sortedY);
}

// Checks the defaults of a new graph, then the ranges it takes from its shown series, then the
// conditions under which refreshIfComplete calls updateView.
void TestGraphFrame::graphRangesAndRefresh()
{
    TestGraph graph;
    QCOMPARE(graph.xAxisTitle(), QStringLiteral("X Axis"));
    QCOMPARE(graph.yAxisTitle(), QStringLiteral("Y Axis"));
    QCOMPARE(graph.legendColor(), QColor(Qt::white));
    QVERIFY(graph.legendPixmap().isNull());
    QVERIFY(!graph.legend());

    graph.refreshIfComplete(); // no data set
    QCOMPARE(graph.views, 0);

    CGraphDataSet data;
    data.addSeries(2, QStringLiteral("x"), Qt::black);
    data.addSeries(2, QStringLiteral("a"), Qt::red);
    data.addSeries(2, QStringLiteral("b"), Qt::green);
    data.setValue(0, 0, 4);
    data.setValue(1, 0, 9);
    data.setValue(1, 1, 10); // a: 0 .. 10
    data.setValue(0, 2, -5);
    data.setValue(1, 2, 20); // b: -5 .. 20
    graph.setDataSet(&data);
    graph.showAllSeries();
    QCOMPARE(graph.shownSeries(), QList<int>({0, 1, 2}));

    // Series 1 spans 0 to 10 and series 2 spans -5 to 20. Trying both orders shows that the Y
    // range covers the two together, whichever comes first.
    for (const QList<int> &shown : {QList<int>{0, 1, 2}, QList<int>{0, 2, 1}}) {
        graph.setShownSeries(shown);
        double lo = 0, hi = 0;
        graph.yRange(&lo, &hi);
        QCOMPARE(lo, -5.0);
        QCOMPARE(hi, 20.0);
    }
    double lo = 1, hi = 1;
    graph.xRange(&lo, &hi);
    QCOMPARE(lo, 4.0);
    QCOMPARE(hi, 9.0);
    // With the X series alone there is no Y series to measure. The variables hold 4 and 9 from the
    // call above, so the zeros come from this call.
    graph.setShownSeries({0});
    graph.yRange(&lo, &hi); // no Y series: 0 to 0
    QCOMPARE(lo, 0.0);
    QCOMPARE(hi, 0.0);

    graph.refreshIfComplete(); // one shown series
    QCOMPARE(graph.views, 0);
    // Four shown against three held must not refresh, since index 3 names no series. Together with
    // the cases above, a refresh needs a data set, more than one shown series and no more shown
    // than the set has.
    graph.setShownSeries({0, 1, 2, 3}); // more shown than the set holds
    graph.refreshIfComplete();
    QCOMPARE(graph.views, 0);
    graph.showAllSeries();
    graph.refreshIfComplete();
    QCOMPARE(graph.views, 1);
}

void TestGraphFrame::legendSizeAndPainting()
{
    // A legend without a graph has no names to measure and must report an empty size.
    CLegendWidget orphan(nullptr);
    QCOMPARE(orphan.preferredSize(), QSize(0, 0));

    TestGraph graph;
    CGraphDataSet data;
    data.addSeries(1, QStringLiteral("Time"), Qt::black);
    data.addSeries(1, QStringLiteral("Short"), QColor(0, 160, 0));
    data.addSeries(1, QStringLiteral("A much longer series name"), QColor(0, 0, 200));
    graph.setDataSet(&data);
    graph.setShownSeries({0});

    CLegendWidget legend(&graph);
    QFont font = legend.font();
    // A pixel size ties the font height to a known value. The row arithmetic below relies on the
    // font being lower than 20 pixels, which is checked before it is used.
    font.setPixelSize(13);
    legend.setFont(font);
    QCOMPARE(legend.legendWidth(), 0); // one shown series
    QCOMPARE(legend.legendHeight(), 0);

    graph.showAllSeries();
    const QFontMetrics metrics(font);
    QVERIFY(metrics.height() < 20);
    // The X series gets no row, so there are two rows of 20.
    QCOMPARE(legend.legendHeight(), 40);
    // The widest name decides the width, and 30 pixels are added to it.
    QCOMPARE(legend.legendWidth(), metrics.horizontalAdvance(QStringLiteral("A much longer series name")) + 30);

    // A picture that failed to load leaves the legend on its colour; rows
    // are centred, the swatches filled with the series colours.
    graph.setLegendColor(QColor(255, 255, 200));
    graph.setLegendPixmap(QPixmap(QStringLiteral("/nonexistent/legend.png")));
    graph.applyLegendBackground(&legend);
    QVERIFY(legend.useColor());
    QVERIFY(!legend.usePicture());
    // Higher than the 40 pixels of rows, so that centring shows: the rows begin at (100 - 40) / 2
    // = 30.
    legend.resize(legend.legendWidth(), 100);
    const QImage image = render(legend);
    const int top = (100 - 40) / 2;
    const int h = metrics.height();
    QCOMPARE(image.pixelColor(2, 2), QColor(255, 255, 200));
    // The swatch is a square as high as the font, starting at x = 5, so half that height further
    // in is its centre. The second row lies 20 pixels lower.
    QCOMPARE(image.pixelColor(5 + h / 2, top + h / 2), QColor(0, 160, 0));
    QCOMPARE(image.pixelColor(5 + h / 2, top + 20 + h / 2), QColor(0, 0, 200));
    QCOMPARE(image.pixelColor(5, top), QColor(Qt::black)); // swatch outline

    // A picture with a size replaces the colour.
    QPixmap picture(4, 4);
    picture.fill(QColor(10, 20, 30));
    graph.setLegendPixmap(picture);
    graph.applyLegendBackground(&legend);
    QVERIFY(legend.usePicture());
    // Near the top right corner, above the rows, where neither a swatch nor a name covers the
    // background.
    QCOMPARE(render(legend).pixelColor(legend.width() - 2, 2), QColor(10, 20, 30));
}

// The label starts out with a colour stored but not in use. Setting a colour turns it on, and
// setting a picture turns the colour off again.
void TestGraphFrame::backgroundSwatches()
{
    CCustomLabelForBackGround swatch;
    swatch.resize(20, 20);
    QCOMPARE(swatch.backgroundColor(), QColor(Qt::red));
    QVERIFY(!swatch.useColor());
    QVERIFY(!swatch.usePicture());
    QVERIFY(render(swatch).pixelColor(10, 10) != QColor(Qt::red));

    // No separate switch is needed: the next render already shows the colour.
    swatch.setBackgroundColor(QColor(0, 128, 255));
    QCOMPARE(render(swatch).pixelColor(10, 10), QColor(0, 128, 255));

    QPixmap picture(2, 2);
    picture.fill(QColor(90, 60, 30));
    swatch.setBackgroundPixmap(picture); // scaled over the whole label
    QVERIFY(!swatch.useColor());
    const QImage image = render(swatch);
    QCOMPARE(image.pixelColor(0, 0), QColor(90, 60, 30));
    // A picture of 2 by 2 drawn at its own size would not reach this corner of the 20 by 20 label.
    QCOMPARE(image.pixelColor(19, 19), QColor(90, 60, 30));

    CCustomWidgetForBackGround widget;
    widget.resize(10, 10);
    widget.setBackgroundColorValue(Qt::white);
    // Here the value and the switch that puts it to use are set by two separate calls.
    widget.setUseColor(true);
    QCOMPARE(render(widget).pixelColor(5, 5), QColor(Qt::white));
}

void TestGraphFrame::axisLabels_data()
{
    QTest::addColumn<int>("intervals");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("roundedMin");
    QTest::addColumn<double>("roundedMax");
    QTest::addColumn<QStringList>("labels");

    // Without a span the scale is taken one unit wide, 0 to 1, so that it can be divided at all.
    // The row below does the same from 7.
    QTest::newRow("0 to 0") << 5 << 0.0 << 0.0 << 0.0 << 1.0
                            << QStringList{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"};
    QTest::newRow("7 to 7") << 5 << 7.0 << 7.0 << 7.0 << 8.0
                            << QStringList{"7.0", "7.2", "7.4", "7.6", "7.8", "8.0"};
    // 0.007 over 5 intervals is 0.0014, rounded up to 0.002. Five such steps from 0.002 end at
    // 0.012.
    QTest::newRow("0.002 to 0.009") << 5 << 0.002 << 0.009 << 0.002 << 0.012
                                    << QStringList{"0.002", "0.004", "0.006", "0.008", "0.010", "0.012"};
    QTest::newRow("0 to 2.5") << 5 << 0.0 << 2.5 << 0.0 << 5.0
                              << QStringList{"0.0", "1.0", "2.0", "3.0", "4.0", "5.0"};
    // 10 over 5 gives exactly 2, yet the expected step is the next one, 3. The scale starts at the
    // multiple of 3 at or below -5, which is -6, and ends at -6 + 15 = 9.
    QTest::newRow("-5 to 5") << 5 << -5.0 << 5.0 << -6.0 << 9.0
                             << QStringList{"-6", "-3", "0.0", "3", "6", "9"};
    QTest::newRow("3 to 97") << 5 << 3.0 << 97.0 << 0.0 << 100.0
                             << QStringList{"0.0", "20", "40", "60", "80", "100"};
    // The ends are exchanged first, so the outcome is that of the row above.
    QTest::newRow("swapped 97 to 3") << 5 << 97.0 << 3.0 << 0.0 << 100.0
                                     << QStringList{"0.0", "20", "40", "60", "80", "100"};
    // The step is 50000. With one significant digit 150000 and 200000 both read 2e+05, so
    // neighbouring labels may be the same text.
    QTest::newRow("exponent at 200000") << 5 << 0.0 << 200000.0 << 0.0 << 250000.0
                                        << QStringList{"0.0", "5e+04", "1e+05", "2e+05", "2e+05", "3e+05"};
    // Fewer than two intervals give no labels and leave min and max as they were, unrounded.
    QTest::newRow("1 interval") << 1 << 3.0 << 97.0 << 3.0 << 97.0 << QStringList{};
    QTest::newRow("0 intervals") << 0 << 3.0 << 97.0 << 3.0 << 97.0 << QStringList{};
}

void TestGraphFrame::axisLabels()
{
    QFETCH(int, intervals);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, roundedMin);
    QFETCH(double, roundedMax);
    QFETCH(QStringList, labels);

    // The call rounds min and max in place, so it must come before the two checks on them.
    // QCOMPARE allows doubles a tiny relative error, which a value such as 0.012 needs.
    QCOMPARE(C2DGraph::makeAxisLabels(intervals, &min, &max), labels);
    QCOMPARE(min, roundedMin);
    QCOMPARE(max, roundedMax);
}

void TestGraphFrame::axisLabelsOnBadInput()
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        double min, max;
        int intervals;
    } cases[] = {{nan, 1, 5}, {0, inf, 5}, {-inf, inf, 10}, {1e308, 1e308, 5}, {-1e308, 1e308, 7},
                 {1e300, 1e300 + 1e284, 4}, {4.9e-324, 4.9e-324, 5}, {1e-320, 2e-320, 3}, {5, 6, 400}};
    for (const auto &c : cases) {
        // Copies, because the call writes through the pointers and the original limits are still
        // needed for the checks.
        double lo = c.min, hi = c.max;
        const QStringList labels = C2DGraph::makeAxisLabels(c.intervals, &lo, &hi);
        // n intervals normally give n + 1 labels. One more is tolerated for rounding, and the
        // bound also catches a loop whose step is too small to advance.
        QVERIFY2(labels.size() <= c.intervals + 2, qPrintable(QString::number(c.min)));
        if (!std::isfinite(c.min) || !std::isfinite(c.max))
            QVERIFY(labels.isEmpty());
        for (const QString &label : labels)
            QVERIFY2(!label.contains(QLatin1String("inf")) && !label.contains(QLatin1String("nan")), qPrintable(label));
    }
}

void TestGraphFrame::frameMarginsAndLayout()
{
    TestGraph graph;
    CGraphDataSet data;
    fillSmallSet(data);
    graph.setDataSet(&data);
    graph.showAllSeries();
    // Rendering delivers the resize and paints, so the scale and margins read below belong to 400
    // by 300.
    graph.resize(400, 300);
    render(graph);

    // Y 2 .. 8 rounds to steps of 1 from 2 with 10 intervals; X 0 .. 10
    // gives 0 .. 11.
    QCOMPARE(graph.yMin(), 2.0);
    QCOMPARE(graph.yMax(), 12.0);
    QCOMPARE(graph.xMin(), 0.0);
    QCOMPARE(graph.xMax(), 11.0);
    QCOMPARE(graph.rightMarginUsed(), 20);

    const QFontMetrics app{QFont()};
    const int f10 = QFontMetrics(QFont(graph.font().family(), 10)).height();
    int widest = 0;
    for (const QString &label : graph.yLabels())
        widest = std::max(widest, app.horizontalAdvance(label));
    // The bottom margin takes the larger of the widest X label's width and the font height, then
    // adds the height of the 10 point title font and 10 pixels.
    const int bottom = std::max(app.horizontalAdvance(QStringLiteral("11")), app.height()) + f10 + 10;
    QCOMPARE(graph.bottomMarginUsed(), bottom);
    // The left margin has room for the widest Y label, a line of text and 10 pixels, but is at
    // least as large as the bottom margin.
    QCOMPARE(graph.leftMarginUsed(), std::max(widest + app.height() + 10, bottom));
    // Built from two corners, which QRect counts as inside: the last column is 400 - 20 - 2 = 378,
    // the width less the right margin and 2.
    QCOMPARE(graph.plotRect(), QRect(QPoint(graph.leftMarginUsed(), 10), QPoint(400 - 20 - 2, 300 + 8 - bottom)));

    // The marks land inside the plot where the scale puts them.
    const QImage image = render(graph);
    const QRect p = graph.plotRect();
    const int px = p.left() + int(10.0 / 11.0 * (p.width() - 1));
    // The value 8 on the scale 2 to 12 lies at (8 - 2) / 10 = 0.6 of the height, and X 10 on 0 to
    // 11 at 10 / 11 of the width.
    const int py = p.bottom() - int(0.6 * (p.height() - 1));
    QCOMPARE(image.pixelColor(px, py), kDataColour);

    // A legend takes its width + 10 instead of 20 and sits at the right edge.
    graph.showLegend();
    QVERIFY(graph.legend());
    render(graph);
    QCOMPARE(graph.rightMarginUsed(), graph.legend()->legendWidth() + 10);
    QCOMPARE(graph.legend()->geometry(), QRect(400 - graph.legend()->legendWidth(), 0, graph.legend()->legendWidth(), 300));
    // The legend must follow the new right edge and take the new height without being shown again.
    graph.resize(500, 320);
    render(graph);
    QCOMPARE(graph.legend()->geometry(), QRect(500 - graph.legend()->legendWidth(), 0, graph.legend()->legendWidth(), 320));
    graph.hideLegend();
    QVERIFY(!graph.legend());
}

void TestGraphFrame::gridPictureCachedUntilInvalidated()
{
    TestGraph graph;
    CGraphDataSet data;
    fillSmallSet(data);
    graph.setDataSet(&data);
    graph.showAllSeries();
    graph.resize(300, 200);
    render(graph);
    QVERIFY(graph.gridPictureValid());
    // Qt gives a pixmap a new cache key when its content changes, so an equal key later means the
    // grid was not painted again.
    const qint64 first = graph.gridPicture().cacheKey();

    data.setValue(1, 1, 7); // data changes reuse the picture
    render(graph);
    QCOMPARE(graph.gridPicture().cacheKey(), first);

    qint64 previous = first;
    // Call it right after a change and before any other render: it first expects the picture to be
    // marked stale, then renders and expects a new key. It keeps that key, so each change is
    // compared with the one before it and not with the first picture.
    const auto rebuilt = [&](const char *what) {
        QVERIFY2(!graph.gridPictureValid(), what);
        render(graph);
        QVERIFY2(graph.gridPicture().cacheKey() != previous, what);
        previous = graph.gridPicture().cacheKey();
    };
    graph.showLegend();
    rebuilt("legend shown");
    graph.hideLegend();
    rebuilt("legend hidden");
    graph.resize(320, 200);
    rebuilt("resize");
    graph.setBackgroundMode(C2DGraph::ConstantBackground);
    rebuilt("background");
    graph.setIntervals(4, 4);
    rebuilt("intervals");
}

// No data set is given here: the frame and its grid are painted without one.
void TestGraphFrame::gridBackgroundsAndLines()
{
    TestGraph graph;
    graph.resize(300, 200);
    graph.setIntervals(4, 5);
    render(graph);
    const QRect p = graph.plotRect();
    // Lines every (size - 1) / intervals from the top-left corner to the far
    // edge, drawn in the near-black grid colour.
    QCOMPARE(graph.xGridPositions().size(), 5);
    QCOMPARE(graph.yGridPositions().size(), 6);
    QCOMPARE(graph.xGridPositions().first(), p.left());
    QCOMPARE(graph.yGridPositions().first(), p.top());
    // The offset is cut to whole pixels after the multiplication. Adding up steps already cut
    // would drift: with 251 pixels and 4 intervals the second line would come at 124 instead of
    // 125.
    QCOMPARE(graph.xGridPositions().at(2), p.left() + int(2 * (p.width() - 1) / 4.0));
    QVERIFY(std::abs(graph.yGridPositions().last() - p.bottom()) <= 1);
    const QImage plain = render(graph);
    QCOMPARE(plain.pixelColor(graph.xGridPositions().at(1), p.center().y()), QColor(0, 0, 5));
    // Three pixels right of a line and three below the top edge lies between the grid lines, so
    // the probe sees the background. The colour probes below use the same spot.
    QCOMPARE(plain.pixelColor(graph.xGridPositions().at(1) + 3, p.top() + 3), QColor(Qt::white));

    graph.setFillBrush(QBrush(QColor(240, 220, 0)));
    graph.setBackgroundMode(C2DGraph::ConstantBackground);
    QCOMPARE(render(graph).pixelColor(graph.xGridPositions().at(1) + 3, p.top() + 3), QColor(240, 220, 0));

    // The gradient runs from colour 1 on the top row toward colour 2.
    graph.setBackgroundColors(QColor(0, 0, 0), QColor(200, 200, 200));
    graph.setBackgroundMode(C2DGraph::GradientBackground);
    const QImage shaded = render(graph);
    const int x = graph.xGridPositions().at(1) + 3;
    // One row below the top the shade has moved by a single level, so the gradient is spread over
    // the plot's height in small steps.
    QCOMPARE(shaded.pixelColor(x, p.top() + 1), QColor(1, 1, 1));
    QVERIFY(shaded.pixelColor(x, p.bottom() - 2).red() > 150);
}

void TestGraphFrame::zeroIntervalsDrawDataOnly()
{
    TestGraph graph;
    CGraphDataSet data;
    fillSmallSet(data);
    graph.setDataSet(&data);
    graph.showAllSeries();
    graph.resize(300, 200);
    // No X intervals switch off the whole grid and the outline, while the five Y intervals still
    // give six labels.
    graph.setIntervals(0, 5);
    graph.dataDraws = 0;
    const QImage image = render(graph);
    QVERIFY(graph.yLabels().size() == 6);
    QVERIFY(graph.xGridPositions().isEmpty());
    QVERIFY(graph.dataDraws > 0);
    const QRect p = graph.plotRect();
    // With a grid this pixel would carry the outline in the near-black line colour.
    QCOMPARE(image.pixelColor(p.left(), p.center().y()), QColor(Qt::white)); // no outline

    // The other way round: without Y intervals there are no Y labels either, and the outline is
    // again left out.
    graph.setIntervals(5, 0);
    const QImage noLabels = render(graph);
    QVERIFY(graph.yLabels().isEmpty());
    QCOMPARE(noLabels.pixelColor(graph.plotRect().left(), graph.plotRect().center().y()), QColor(Qt::white));
}

void TestGraphFrame::emptySpanAndTinyWidgetPaintFrame()
{
    TestGraph graph;
    CGraphDataSet data;
    data.addSeries(3, QStringLiteral("x"), Qt::black); // all zero: no span
    data.addSeries(3, QStringLiteral("y"), Qt::red);
    graph.setDataSet(&data);
    graph.showAllSeries();
    graph.resize(300, 200);
    render(graph);
    // The values have no span, so the scale must be widened, or placing a point would divide by
    // zero.
    QVERIFY(graph.yMax() > graph.yMin());
    QVERIFY(graph.xMax() > graph.xMin());

    // X values past the int range keep the scale in range and finite.
    data.setValue(0, 0, 1e300);
    data.setValue(1, 0, std::numeric_limits<double>::quiet_NaN());
    render(graph);
    QVERIFY(std::isfinite(graph.xMax()));

    // None of these sizes leaves room for a plot. At 40 pixels the right edge falls at 40 - 20 - 2
    // = 18, left of where the plot would start, so its width is negative.
    for (const QSize size : {QSize(1, 1), QSize(5, 5), QSize(40, 60), QSize(120, 2)}) {
        graph.resize(size);
        render(graph); // returns: no division by zero, no endless grid loop
    }
}

void TestGraphFrame::toolTipsOnRightClickOnly()
{
    TestGraph graph;
    graph.resize(200, 150);
    graph.addPointToolTip(QPoint(20, 20), QStringLiteral("off"), 0);
    QCOMPARE(graph.toolTipAt(QPoint(20, 20)), QString()); // not stored while off

    graph.setToolTipsEnabled(true);
    // The region reaches 2 pixels left and up and 1 pixel right and down from the point.
    graph.addPointToolTip(QPoint(20, 20), QStringLiteral("point"), 0); // 18..21 both ways
    graph.addRectToolTip(QRect(10, 10, 30, 30), QStringLiteral("rect"), 1);
    // Two regions are stored, so slot 9 lies past the end. The region goes to the next free place,
    // and the later write to slot 2 replaces it.
    graph.addRectToolTip(QRect(100, 100, 5, 5), QStringLiteral("far"), 9); // appended as slot 2
    QCOMPARE(graph.toolTipAt(QPoint(18, 18)), QStringLiteral("point"));
    QCOMPARE(graph.toolTipAt(QPoint(21, 21)), QStringLiteral("point"));
    // This spot is just outside the point's region but inside the rectangle. At (18, 18) both
    // contain the position and the lower slot wins.
    QCOMPARE(graph.toolTipAt(QPoint(22, 22)), QStringLiteral("rect")); // first containing region
    QCOMPARE(graph.toolTipAt(QPoint(104, 104)), QStringLiteral("far"));
    QCOMPARE(graph.toolTipAt(QPoint(150, 20)), QString());
    // Text and region are replaced together, so the old place at (104, 104) stops answering.
    graph.addRectToolTip(QRect(150, 10, 20, 20), QStringLiteral("moved"), 2); // overwrites
    QCOMPARE(graph.toolTipAt(QPoint(104, 104)), QString());
    QCOMPARE(graph.toolTipAt(QPoint(160, 20)), QStringLiteral("moved"));

    render(graph); // shown off screen: no window takes the shared display's focus
    QTest::mouseClick(&graph, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(QToolTip::text().isEmpty());
    QTest::mouseClick(&graph, Qt::RightButton, {}, QPoint(20, 20));
    QCOMPARE(QToolTip::text(), QStringLiteral("point"));
    QToolTip::hideText();
    // A tool tip may stay for a moment after hideText, so this waits for it. Otherwise the next
    // check could read the old text.
    QTRY_VERIFY(QToolTip::text().isEmpty());
    QTest::mouseClick(&graph, Qt::RightButton, {}, QPoint(60, 100)); // outside every region
    QVERIFY(QToolTip::text().isEmpty());
    graph.setToolTipsEnabled(false);
    QTest::mouseClick(&graph, Qt::RightButton, {}, QPoint(20, 20));
    QVERIFY(QToolTip::text().isEmpty());
}

// Writes settings into a temporary directory, applies them to a graph and checks both the stored
// values and the painted result.
void TestGraphFrame::settingsReachTheFrame()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QPixmap picture(3, 3);
    picture.fill(QColor(1, 2, 3));
    const QString picturePath = dir.filePath(QStringLiteral("legend.png"));
    // The settings hold the picture's path, not the picture, so the file must exist before
    // applySettings loads it.
    QVERIFY(picture.save(picturePath));

    CGraphSettings settings(dir.filePath(QStringLiteral("GraphSettings")));
    settings.saveFlag = false;
    settings.setValue(CGraphSettings::ShowLegend, true);
    settings.setValue(CGraphSettings::LegendColor, QColor(9, 9, 9));
    settings.setValue(CGraphSettings::LegendPicture, picturePath);
    settings.setValue(CGraphSettings::ShowToolTips, true);
    settings.setValue(CGraphSettings::GridIntervalsX, 7);
    settings.setValue(CGraphSettings::GridIntervalsY, 3);
    settings.setValue(CGraphSettings::BackgroundMode, 1);
    settings.setValue(CGraphSettings::BackgroundColor1, QColor(0, 200, 0));

    TestGraph graph;
    CGraphDataSet data;
    fillSmallSet(data);
    graph.setDataSet(&data);
    graph.showAllSeries();
    graph.resize(300, 200);
    graph.applySettings(settings);
    QVERIFY(graph.legend());
    // A colour and a picture are both set. The picture is the one in use, while the colour is
    // still stored.
    QVERIFY(graph.legend()->usePicture());
    QCOMPARE(graph.legendColor(), QColor(9, 9, 9));
    QVERIFY(graph.toolTipsEnabled());
    QCOMPARE(graph.xIntervals(), 7);
    QCOMPARE(graph.yIntervals(), 3);
    QCOMPARE(graph.backgroundMode(), 1);
    const QImage image = render(graph);
    // Background mode 1 fills the plot with the first background colour.
    QCOMPARE(image.pixelColor(graph.xGridPositions().at(1) + 3, graph.plotRect().top() + 3), QColor(0, 200, 0));

    // A corrupt interval count cannot make a paint draw billions of lines.
    settings.setValue(CGraphSettings::GridIntervalsX, 2000000000);
    settings.setValue(CGraphSettings::ShowLegend, false);
    // Changed settings reach the graph through this call. It also takes away the legend that the
    // first call had put up.
    graph.applySettings(settings);
    QVERIFY(!graph.legend());
    QCOMPARE(graph.xIntervals(), C2DGraph::maxIntervals);
    render(graph);
}

// Draws three Y series of different lengths, then compares marks, lines, tool tips and X labels
// with positions worked out again from the scale.
void TestGraphFrame::lineGraphMarksAndTips()
{
    const QColor red(220, 0, 0), blue(0, 0, 220), green(0, 160, 0);
    CGraphDataSet data;
    fillSet(data, {{Qt::black, {0, 5, 10}},
                   {red, {2, 8, 4}},
                   {blue, {6}}, // one row: its mark and no line
                   {green, {}}}); // empty: nothing at all
    C2DLineGraph graph;
    graph.setDataSet(&data);
    graph.showAllSeries();
    graph.setIntervals(5, 5);
    graph.setToolTipsEnabled(true);
    graph.resize(400, 300);
    const QImage image = render(graph);

    // The X labels round the scale the points are placed on: 0 .. 11 from
    // the frame becomes 0 .. 15; Y 0 .. 8 becomes 0 .. 10.
    QCOMPARE(graph.xMin(), 0.0);
    // 11 over 5 intervals is 2.2, rounded up to 3, and 5 * 3 = 15. For Y, 8 / 5 = 1.6 becomes 2,
    // which gives 10.
    QCOMPARE(graph.xMax(), 15.0);
    QCOMPARE(graph.yMin(), 0.0);
    QCOMPARE(graph.yMax(), 10.0);
    const QRect p = graph.plotRect();
    // Must repeat the graph's own arithmetic, cuts to whole pixels included. Unlike the marks of
    // TestGraph it uses the full width and height, not those less one, and measures Y from one row
    // below the plot.
    const auto at = [&](double x, double y) {
        return QPoint(int(x * (p.width() / 15.0) + p.left()), int(p.bottom() + 1 - y * (p.height() / 10.0)));
    };

    const QList<QPair<QPoint, QColor>> marks = {
        {at(0, 2), red}, {at(5, 8), red}, {at(10, 4), red}, {at(0, 6), blue}};
    // Each mark is probed as a full 3 by 3 square, so a line drawn over it in another colour would
    // be noticed.
    for (const auto &[centre, colour] : marks) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx)
                QCOMPARE(image.pixelColor(centre + QPoint(dx, dy)), colour);
        }
    }
    // A line joins consecutive points of a series.
    const QPoint middle = (at(0, 2) + at(5, 8)) / 2;
    bool onLine = false;
    // The middle is rounded and the line's pixels depend on its slope, so a hit one pixel away
    // counts as well.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx)
            onLine = onLine || image.pixelColor(middle + QPoint(dx, dy)) == red;
    }
    QVERIFY(onLine);
    // Nine pixels are exactly one 3 by 3 mark. Rows that the series lacks must not be drawn as
    // zeros.
    QCOMPARE(countColour(image, blue), 9);
    QCOMPARE(countColour(image, green), 0);

    QCOMPARE(graph.toolTipAt(at(5, 8)), QStringLiteral("(5, 8)"));
    QCOMPARE(graph.toolTipAt(at(10, 4) + QPoint(1, 1)), QStringLiteral("(10, 4)"));
    QCOMPARE(graph.toolTipAt(at(0, 6)), QStringLiteral("(0, 6)"));
    QCOMPARE(graph.toolTipAt(at(2.5, 9)), QString());

    // The first and last X labels are always drawn, centred under the ends.
    const QRect band(QPoint(p.left(), 300 - 30), QPoint(p.right(), 300 - 16));
    // Looks for a dark pixel within 3 pixels of x over the height of the label band. Text edges
    // are blended, so a lightness limit is used and not an exact colour.
    const auto inked = [&](int x) {
        for (int y = band.top(); y <= band.bottom(); ++y) {
            for (int dx = -3; dx <= 3; ++dx) {
                if (image.pixelColor(x + dx, y).lightness() < 128)
                    return true;
            }
        }
        return false;
    };
    QVERIFY(inked(band.left()));
    QVERIFY(inked(band.right()));
}

// Each row lists label widths, the distance between label centres, a limit on the middle labels,
// and the expected indexes with their left edges. The first and last labels are placed before the
// middle ones, so the expected order is 0, last, 1, 2 and so on.
void TestGraphFrame::lineGraphXLabelsSkipOverlaps_data()
{
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<double>("dx");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QList<int>>("drawn");
    QTest::addColumn<QList<int>>("lefts");
    const QList<int> wide(11, 30);
    const QList<int> narrow(11, 10);
    // Band 0 .. 300; label i is centred on i * dx.
    QTest::newRow("crowded: every other middle label")
        << wide << 30.0 << 10 << QList<int>{0, 10, 2, 4, 6, 8} << QList<int>{-15, 285, 45, 105, 165, 225};
    // Label 1 is 10 wide and centred on 30, so it covers 25 to 35 and stays clear of the first,
    // which ends at 5. The others follow at the same distance.
    QTest::newRow("roomy: all") << narrow << 30.0 << 10 << QList<int>{0, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9}
                                << QList<int>{-5, 295, 25, 55, 85, 115, 145, 175, 205, 235, 265};
    // With a limit of 3 the middle labels stop after index 2, although there is room for more.
    QTest::newRow("middle limited by the grid") << narrow << 30.0 << 3 << QList<int>{0, 10, 1, 2}
                                                << QList<int>{-5, 295, 25, 55};
    QTest::newRow("wide middle fits") << QList<int>{10, 200, 10} << 150.0 << 2 << QList<int>{0, 2, 1}
                                      << QList<int>{-5, 295, 50};
    // 280 pixels centred on 150 cover 10 to 290. That leaves 5 pixels to each neighbour, which is
    // not enough, so the label is dropped.
    QTest::newRow("middle would touch the first") << QList<int>{10, 280, 10} << 150.0 << 2 << QList<int>{0, 2}
                                                  << QList<int>{-5, 295};
    // The last label is 200 wide and centred on 300, so it begins at 200, exactly where the middle
    // one would end.
    QTest::newRow("middle would reach the last") << QList<int>{10, 100, 200} << 150.0 << 2 << QList<int>{0, 2}
                                                 << QList<int>{-5, 200};
}

void TestGraphFrame::lineGraphXLabelsSkipOverlaps()
{
    QFETCH(QList<int>, widths);
    QFETCH(double, dx);
    QFETCH(int, limit);
    QFETCH(QList<int>, drawn);
    QFETCH(QList<int>, lefts);
    QList<int> indexes;
    QList<int> placed;
    // A static function working on plain numbers, so the placement is tested without fonts or
    // painting.
    for (const C2DLineGraph::XLabelPlace &place : C2DLineGraph::placeXLabels(widths, dx, 0, 300, limit)) {
        indexes << place.index;
        placed << place.left;
    }
    QCOMPARE(indexes, drawn);
    QCOMPARE(placed, lefts);
}

void TestGraphFrame::barGraphGroupsTopsAndGaps()
{
    const QColor red(220, 0, 0), blue(0, 0, 220), outline(0, 0, 11);
    CGraphDataSet data;
    fillSet(data, {{Qt::black, {1, 2, 3}}, {red, {10, 0, 30}}, {blue, {20, 20, 0}}});
    C2DBarGraph graph;
    graph.setDataSet(&data);
    graph.showAllSeries();
    graph.setIntervals(5, 5);
    graph.setToolTipsEnabled(true);
    graph.resize(400, 300);
    const QImage image = render(graph);

    QCOMPARE(graph.yMin(), 0.0);
    // 30 over 5 intervals is exactly 6 and the step taken is 7, so the scale ends at 35.
    QCOMPARE(graph.yMax(), 35.0);
    const QRect p = graph.plotRect();
    const double step = p.width() / 3.0;
    // Each group loses 5 pixels at both sides, and its two bars share the rest.
    const double bw = (step - 10) / 2;
    struct Bar
    {
        int t, i;
        double v;
        QColor colour;
    };
    // The full-height column of one bar, where t is the group and i the Y series. The position is
    // cut to whole pixels after the sum, as the painted bars require.
    const auto box = [&](int t, int i) {
        const int left = p.left() + int(step * t + 5 + bw * i);
        return QRect(QPoint(left, p.top()), QPoint(left + int(bw) - 1, p.bottom()));
    };
    for (const Bar &bar : {Bar{0, 0, 10, red}, Bar{0, 1, 20, blue}, Bar{1, 1, 20, blue}, Bar{2, 0, 30, red}}) {
        const QRect q = box(bar.t, bar.i);
        const int top = p.bottom() - int(p.height() / 35.0 * bar.v);
        const int x = q.center().x();
        QCOMPARE(image.pixelColor(x, top), outline);
        QCOMPARE(image.pixelColor(x, top + 2), bar.colour);
        QCOMPARE(image.pixelColor(x, p.bottom() - 2), bar.colour);
        // Two rows above the top must not have the bar's colour, which pins the height from above.
        // A grid line may pass here, so no particular colour is expected.
        QVERIFY(image.pixelColor(x, top - 2) != bar.colour);
        QCOMPARE(image.pixelColor(q.left(), (top + p.bottom()) / 2), outline);
        // The text holds the group's X value and the bar's value. X runs 1, 2, 3, hence t + 1.
        QCOMPARE(graph.toolTipAt(QPoint(x, (top + p.bottom()) / 2)),
                 QStringLiteral("(%1, %2)").arg(bar.t + 1).arg(bar.v));
    }
    // A zero leaves its place empty and without a tool tip.
    for (const QPoint gap : {box(1, 0).center(), box(2, 1).center()}) {
        QVERIFY(image.pixelColor(gap.x(), p.bottom() - 3) != red);
        QVERIFY(image.pixelColor(gap.x(), p.bottom() - 3) != blue);
        QCOMPARE(graph.toolTipAt(QPoint(gap.x(), p.bottom() - 3)), QString());
    }

    // A tick at the left of each label box and one closing the last.
    const QRect band(QPoint(p.left(), 300 - 30), QPoint(p.right(), 300 - 16));
    const double labelStep = band.width() / 3.0;
    for (int d = 0; d <= 3; ++d) {
        // The closing tick is the last box's left edge plus a box width cut to whole pixels on its
        // own, which can differ by a pixel from three full steps.
        const int x = d < 3 ? int(labelStep * d + band.left()) : int(labelStep * 2 + band.left()) + int(labelStep);
        QCOMPARE(image.pixelColor(x, band.top() + 1), QColor(0, 0, 5));
    }
}

void TestGraphFrame::barGraphMinimumWidth()
{
    // Room for 10 pixels per bar and the gap at both ends.
    for (const auto &[groups, series, width] : {std::tuple{3, 2, 130}, std::tuple{20, 3, 1210}, std::tuple{0, 1, 10}}) {
        CGraphDataSet data;
        data.addSeries(unsigned(groups), QStringLiteral("x"), Qt::black);
        for (int s = 0; s < series; ++s) {
            data.addSeries(unsigned(groups), QStringLiteral("y"), Qt::red);
            for (int r = 0; r < groups; ++r)
                data.setValue(unsigned(r), s + 1, r + 1);
        }
        C2DBarGraph graph;
        graph.setDataSet(&data);
        graph.showAllSeries();
        graph.resize(200, 150);
        render(graph);
        // The expected widths follow 20 pixels per bar plus 10: 3 * 2 * 20 + 10 = 130 and 20 * 3 *
        // 20 + 10 = 1210. Without groups the 10 remain.
        QCOMPARE(graph.minimumWidth(), width);
    }
}

// Draws the bars and labels on any painter, as a buffer of the visible part
// of a scroll area would.
class BarProbe : public C2DBarGraph
{
public:
    using C2DBarGraph::C2DBarGraph;
    // Uses the plot rectangle of the last render, so the widget has to be rendered at its size
    // first.
    void paintData(QPainter *painter) { drawData(painter, plotRect()); }
    void paintLabels(QPainter *painter, const QRect &band) { drawXLabels(painter, band); }
};

void TestGraphFrame::barGraphPaintsOnlyWhatIsSeen()
{
    CGraphDataSet data;
    QList<double> x, a, b;
    for (int r = 0; r < 60; ++r) {
        x << r + 1;
        // Heights repeat every 7 rows here and every 5 in the other series, whose value is 0 at
        // each fifth row. A bar painted in the wrong place or left out therefore changes the
        // picture.
        a << (r % 7) * 3 + 1;
        b << (r % 5) * 2;
    }
    fillSet(data, {{Qt::black, x}, {QColor(220, 0, 0), a}, {QColor(0, 0, 220), b}});
    BarProbe graph;
    graph.setDataSet(&data);
    graph.showAllSeries();
    graph.setShadeMode(C2DBarGraph::VerticalPipe);
    graph.resize(2600, 200);
    render(graph);
    const QRect band(QPoint(graph.plotRect().left(), 200 - 30), QPoint(graph.plotRect().right(), 200 - 16));

    // Paints bars and labels into a white image. setUp changes the painter before anything is
    // drawn, and the painter ends with the lambda, so the image is complete when it is read.
    const auto paint = [&](QImage &image, const std::function<void(QPainter &)> &setUp) {
        image.fill(Qt::white);
        QPainter painter(&image);
        setUp(painter);
        graph.paintData(&painter);
        graph.paintLabels(&painter, band);
    };
    QImage whole(2600, 200, QImage::Format_RGB32);
    paint(whole, [](QPainter &) {});
    // Shifted by one pixel: a translated painter rounds rectangle corners as
    // the buffer's painter below does.
    QImage wholeShifted(2601, 200, QImage::Format_RGB32);
    paint(wholeShifted, [](QPainter &painter) { painter.translate(1, 0); });

    // A buffer of ten groups from the 25th, and a clip to the same part. The
    // part begins and ends between groups: Qt rounds the corners of a
    // rectangle cut by the device's edge differently.
    const double step = graph.plotRect().width() / 60.0;
    // Group 25 has index 24, so the part runs from the left edge of group 24 up to that of group
    // 34.
    const int from = graph.plotRect().left() + int(step * 24);
    const int to = graph.plotRect().left() + int(step * 34);
    QImage part(to - from, 200, QImage::Format_RGB32);
    paint(part, [from](QPainter &painter) { painter.translate(-from, 0); });
    QImage clipped(2600, 200, QImage::Format_RGB32);
    paint(clipped, [&](QPainter &painter) { painter.setClipRect(from, 0, to - from, 200); });
    int inked = 0;
    for (int y = 0; y < 200; ++y) {
        for (int xp = from; xp < to; ++xp) {
            // Column xp of the widget is column xp - from in the buffer and xp + 1 in the shifted
            // picture.
            QCOMPARE(part.pixelColor(xp - from, y), wholeShifted.pixelColor(xp + 1, y));
            QCOMPARE(clipped.pixelColor(xp, y), whole.pixelColor(xp, y));
            inked += whole.pixelColor(xp, y) != QColor(Qt::white);
        }
    }
    // Demands an average of more than 20 painted pixels per column, since two blank pictures would
    // also compare equal.
    QVERIFY(inked > (to - from) * 20);
}

void TestGraphFrame::shadedRects_data()
{
    QTest::addColumn<bool>("across");
    QTest::addColumn<bool>("pipe");
    QTest::addColumn<int>("gradientSteps");
    QTest::addColumn<QList<int>>("steps");
    const QList<int> ramp{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Ten lines from six colours: six lines go up to the darkest, and the four left come back from
    // 3, skipping 4.
    const QList<int> pipe{0, 1, 2, 3, 4, 5, 3, 2, 1, 0};
    QTest::newRow("vertical gradient") << false << false << 10 << ramp;
    QTest::newRow("horizontal gradient") << true << false << 10 << ramp;
    QTest::newRow("vertical pipe") << false << true << 6 << pipe;
    QTest::newRow("horizontal pipe") << true << true << 6 << pipe;
}

void TestGraphFrame::shadedRects()
{
    QFETCH(bool, across);
    QFETCH(bool, pipe);
    QFETCH(int, gradientSteps);
    QFETCH(QList<int>, steps);
    const QColor light(200, 100, 50);
    const QColor dark = scaleColor(light, 0.5);
    const QRect r(10, 10, 10, 10);
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The block ends the painter before the image is read.
        QPainter painter(&image);
        C2DBarGraph::drawShadedRect(&painter, r, light, dark, across, pipe);
    }
    // Line i of ten, across (columns) or down (rows); the outline covers the
    // first and closes one past the last.
    const CColorGradient gradient(light, dark, gradientSteps);
    for (int i = 1; i < 10; ++i) {
        const QPoint at = across ? QPoint(r.left() + i, r.center().y()) : QPoint(r.center().x(), r.top() + i);
        QVERIFY2(image.pixelColor(at) == gradient.colorAt(steps[i]), qPrintable(QString::number(i)));
    }
    // The right and bottom outline lie at right() + 1 and bottom() + 1, since a one pixel outline
    // drawn by Qt covers one column and row more than the rectangle's size.
    for (const QPoint edge : {QPoint(r.left(), r.center().y()), QPoint(r.right() + 1, r.center().y()),
                              QPoint(r.center().x(), r.top()), QPoint(r.center().x(), r.bottom() + 1)})
        QCOMPARE(image.pixelColor(edge), QColor(Qt::black));
}

void TestGraphFrame::barShadingFromSettings()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    CGraphSettings settings(dir.filePath(QStringLiteral("GraphSettings")));
    settings.saveFlag = false;
    settings.setValue(CGraphSettings::ShowLegend, false);
    settings.setValue(CGraphSettings::BackgroundMode, 0);
    // Stored as a number: 4 must arrive as HorizontalPipe.
    settings.setValue(CGraphSettings::BarShadeMode, 4);

    const QColor red(200, 40, 40);
    CGraphDataSet data;
    fillSet(data, {{Qt::black, {1, 2}}, {red, {10, 30}}});
    C2DBarGraph graph;
    graph.setDataSet(&data);
    graph.showAllSeries();
    graph.resize(300, 200);
    graph.applySettings(settings);
    QCOMPARE(graph.shadeMode(), int(C2DBarGraph::HorizontalPipe));

    // The second of two groups, one bar each: a horizontal pipe is light at
    // both sides and dark in the middle.
    QImage image = render(graph);
    const QRect p = graph.plotRect();
    const double step = p.width() / 2.0;
    // One Y series means the bar fills its group less the 5 pixel gaps, so it is step - 10 wide.
    const int left = p.left() + int(step + 5);
    const int right = left + int(step - 10) - 2;
    const int y = p.bottom() - 5;
    const int mid = (left + right) / 2;
    QVERIFY(image.pixelColor(left + 1, y).red() > image.pixelColor(mid, y).red());
    QVERIFY(image.pixelColor(right - 1, y).red() > image.pixelColor(mid, y).red());
    QVERIFY(image.pixelColor(mid, y).red() < 120);

    // Shades off: flat bars whatever the mode.
    settings.setValue(CGraphSettings::BarShadesEnabled, false);
    graph.applySettings(settings);
    QCOMPARE(graph.shadeMode(), int(C2DBarGraph::Flat));
    image = render(graph);
    QCOMPARE(image.pixelColor(left + 1, y), red);
    QCOMPARE(image.pixelColor(mid, y), red);

    // An empty rectangle draws nothing, outline included.
    QImage blank(20, 20, QImage::Format_RGB32);
    blank.fill(Qt::white);
    {
        QPainter painter(&blank);
        // The right edge 4 lies left of the left edge 5, so the width is 0 although the height is
        // 8.
        C2DBarGraph::drawShadedRect(&painter, QRect(QPoint(5, 5), QPoint(4, 12)), red, Qt::black, true, true);
    }
    // 20 * 20 = 400, so not a single pixel was touched.
    QCOMPARE(countColour(blank, Qt::white), 400);
}

void TestGraphFrame::emptySpanDrawsNoData()
{
    // Fewer than two Y intervals leave the Y scale unrounded: one value
    // throughout has no span. The frame is drawn and the data is not.
    const QColor red(220, 0, 0);
    CGraphDataSet data;
    fillSet(data, {{Qt::black, {1, 2, 3}}, {red, {5, 5, 5}}});
    C2DLineGraph line;
    C2DBarGraph bar;
    for (C2DGraph *graph : {static_cast<C2DGraph *>(&line), static_cast<C2DGraph *>(&bar)}) {
        graph->setDataSet(&data);
        graph->showAllSeries();
        // One Y interval keeps the scale at 5 to 5, and any placement on it would divide by zero.
        graph->setIntervals(5, 1);
        graph->resize(300, 200);
        const QImage image = render(*graph);
        QCOMPARE(graph->yMin(), graph->yMax());
        QCOMPARE(countColour(image, red), 0);
        const QRect p = graph->plotRect();
        // The near-black outline shows that the frame was painted although the data was left out.
        QCOMPARE(image.pixelColor(p.left(), p.center().y()), QColor(0, 0, 5));

        // Any size, however small, paints without faults.
        graph->setIntervals(5, 5);
        for (const QSize size : {QSize(1, 1), QSize(5, 5), QSize(40, 60), QSize(120, 2)}) {
            graph->resize(size);
            render(*graph);
        }
    }
    // No rows at all.
    CGraphDataSet empty;
    fillSet(empty, {{Qt::black, {}}, {red, {}}});
    bar.setDataSet(&empty);
    line.setDataSet(&empty);
    // The loop above left both graphs at 120 by 2, so they need a real size again before painting
    // an empty set can show anything.
    bar.resize(300, 200);
    line.resize(300, 200);
    QCOMPARE(countColour(render(bar), red), 0);
    QCOMPARE(countColour(render(line), red), 0);
}

// Supplies main() with a QApplication, which widgets and pixmaps need. The include after it brings
// in the meta-object code that Q_OBJECT requires for a class defined in a source file.
QTEST_MAIN(TestGraphFrame)
#include "tst_graphframe.moc"
