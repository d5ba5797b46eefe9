#include "Analyzer/SBarGraphView.h"
#include "Analyzer/SGraphRecords.h"
#include "Analyzer/SLegendView.h"
#include "Analyzer/SThumbnailView.h"
#include "Analyzer/CColorGradient.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

namespace {

LegendDataVector threeColours()
{
    return {{QStringLiteral("[0]"), QColor(255, 0, 0), 0},
            {QStringLiteral("[1]"), QColor(0, 255, 0), 1},
            {QStringLiteral("[2]"), QColor(0, 0, 255), 2}};
}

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

void send(QWidget *w, QEvent::Type type, Qt::MouseButton button, QPoint p, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

} // namespace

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
};

void TestAnalyzerViews::colorGradient()
{
    CColorGradient ramp;
    ramp.setColors(QColor(0, 0, 0), QColor(100, 200, 50), 10);
    QCOMPARE(ramp.colorAt(0), QColor(0, 0, 0));
    QCOMPARE(ramp.colorAt(5), QColor(50, 100, 25));
    QCOMPARE(ramp.colorAt(12), ramp.colorAt(2));
    QCOMPARE(ramp.colorAt(5).alpha(), 255);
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
    QCOMPARE(down.colorAt(-1), QColor(75, 125, 100));
    QCOMPARE(grey.colorAt(-1), QColor(0, 0, 0));
    // New steps keep both colours.
    grey.setSteps(2);
    QCOMPARE(grey.colorAt(1), QColor(127, 127, 127));
    QCOMPARE(grey.endColor(), QColor(255, 255, 255));
}

void TestAnalyzerViews::settingsRecord()
{
    SGraphViewSetting odd;
    odd.setBackgroundShade(2);
    QCOMPARE(odd.topColor(), QColor(Qt::lightGray));
    QCOMPARE(odd.bottomColor(), QColor(Qt::lightGray));

    SGraphViewSetting flat;
    flat.setFlatColor(QColor(1, 2, 3));
    flat.setTopColor(QColor(9, 9, 9));
    SGraphViewSetting copy(1);
    copy = flat;
    copy.setBackgroundShade(1);
    QCOMPARE(copy.topColor(), QColor(1, 2, 3));
    QCOMPARE(copy.bottomColor(), QColor(1, 2, 3));
    QCOMPARE(copy.graphType(), 0);

    flat.setLegendBackground(QColor());
    QCOMPARE(flat.legendBackground(), QColor(Qt::white));

    std::unique_ptr<SGraphData> data(createGraphData(7));
    QCOMPARE(data->graphType(), 0);
    QVariant v = QVariant::fromValue(flat);
    QCOMPARE(QString::fromLatin1(v.metaType().name()), QStringLiteral("SGraphViewSetting"));
}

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

void TestAnalyzerViews::ticks()
{
    // maxSum 80: step niceNumber(4) = 5, five pixels apart; labels need more
    // than 15 pixels between them.
    const auto ticks = SGraphView::yTicks(80, 1, 0, 1, 500);
    QCOMPARE(ticks.first().y, 0.0);
    QCOMPARE(ticks[1].value, 5.0);
    const auto labelled = SGraphView::labelledTicks(ticks, 500);
    QCOMPARE(labelled[0].value, 0.0);
    QCOMPARE(labelled[1].value, 20.0);
    QVERIFY(labelled.last().y < 340);

    // A spacing above 100 pixels is redone for about 50.
    const auto wide = SGraphView::yTicks(80, 100, 0, 1, 500);
    QVERIFY(wide[1].y - wide[0].y <= 100);

    QVERIFY(SGraphView::yTicks(80, 1, -20000, 1, 500).isEmpty());
    QVERIFY(SGraphView::yTicks(80, 1, 20000, 1, 500).isEmpty());
    QVERIFY(SGraphView::yTicks(qInf(), 1, 0, 1, 500).size() < 20001);
    QVERIFY(SGraphView::yTicks(80, 0, 0, 1, 500).isEmpty());
    QVERIFY(SGraphView::yTicks(0, 1e-300, 0, 1e300, 500).size() < 20001);

    QCOMPARE(SGraphView::tickLabel(0, true), QStringLiteral("0"));
    QCOMPARE(SGraphView::tickLabel(1, true), QStringLiteral("1"));
    QCOMPARE(SGraphView::tickLabel(3, true), QStringLiteral("1000"));
    QCOMPARE(SGraphView::tickLabel(3, false), QStringLiteral("3"));
}

void TestAnalyzerViews::barViewRender()
{
    PixelView v({bar(QStringLiteral("1"), 100, {{0, 50, 50, {}}, {1, 0, 0, {}}, {2, 30, 30, {}}}),
                 bar(QStringLiteral("2"), 200, {{1, -5, -5, {}}, {0, 10, 10, {}}})},
                20);
    QCOMPARE(v.view.barCentre(0), 110.0);
    const QImage image = v.render();
    const int x0 = 120 + 110;
    QCOMPARE(at(image, x0, 420 - 25), QColor(255, 0, 0));
    // The zero segment leaves no trace and lifts nothing: blue follows red.
    QCOMPARE(at(image, x0, 420 - 65), QColor(0, 0, 255));
    // Probes off the grid: horizontal lines every 5 plot pixels, vertical
    // lines at the bar centres.
    QCOMPARE(at(image, x0 - 5, 420 - 92), QColor(Qt::white));
    // A negative segment leaves no trace either.
    const int x1 = 120 + 210;
    QCOMPARE(at(image, x1, 420 - 4), QColor(255, 0, 0));
    QCOMPARE(at(image, x1 - 5, 420 - 13), QColor(Qt::white));
    // The grey frame around the plot.
    bool frame = false;
    for (int x = 120 + 537; x <= 120 + 539; ++x)
        frame = frame || at(image, x, 252) == QColor(Qt::gray);
    QVERIFY(frame);
}

void TestAnalyzerViews::barCapAndClientSeparators()
{
    PixelView v({bar(QStringLiteral("7"), 200,
                     {{0, 50, 50, {{QStringLiteral("1 (10.0.0.1)"), 20}, {QStringLiteral(" (0.0.0.0)"), 30}}}})},
                100);
    // A single bar wider than 40 pixels inside the plot sits in its middle.
    QCOMPARE(v.view.barCentre(0), 310.0);
    const QImage image = v.render();
    const int left = 120 + 290;
    QCOMPARE(at(image, left + 1, 412), QColor(255, 0, 0));
    QCOMPARE(at(image, left + 39, 412), QColor(255, 0, 0));
    QCOMPARE(at(image, left, 412), QColor(Qt::black));
    QCOMPARE(at(image, left + 40, 412), QColor(Qt::black));
    QCOMPARE(at(image, left + 42, 412), QColor(Qt::white));
    // The dashed separator sits on top of the first client's share, white on
    // a dark segment.
    int whiteOnLine = 0;
    int whiteOffLine = 0;
    for (int x = left + 2; x < left + 38; ++x) {
        whiteOnLine += at(image, x, 420 - 20) == QColor(Qt::white);
        whiteOffLine += at(image, x, 420 - 8) == QColor(Qt::white);
    }
    QVERIFY(whiteOnLine > 5);
    QCOMPARE(whiteOffLine, 0);
}

void TestAnalyzerViews::contrastColours()
{
    QCOMPARE(SGraphView::contrastColor(QColor(Qt::white)), QColor(Qt::black));
    QCOMPARE(SGraphView::contrastColor(QColor(100, 100, 100)), QColor(Qt::white));
    SGraphViewSetting dark;
    dark.setFlatColor(Qt::black);
    PixelView v({bar(QStringLiteral("1"), 100, {{0, 50, 50, {}}})}, 20, dark);
    const QImage image = v.render();
    QCOMPARE(at(image, 119, 300), QColor(Qt::white));
    QCOMPARE(at(image, 400, 421), QColor(Qt::white));
    PixelView light({bar(QStringLiteral("1"), 100, {{0, 50, 50, {}}})}, 20);
    const QImage lightImage = light.render();
    QCOMPARE(at(lightImage, 119, 300), QColor(Qt::black));
}

void TestAnalyzerViews::axisTitles()
{
    PixelView v({bar(QStringLiteral("1"), 100, {{0, 5, 5, {}}})}, 20);
    v.render();
    QCOMPARE(v.view.xAxisTitle(), QStringLiteral("Node Id"));
    QCOMPARE(v.view.yAxisTitle(), QStringLiteral("  Bytes"));
    v.view.setComparisonLabel(QStringLiteral("IPAddress"));
    v.render();
    QCOMPARE(v.view.xAxisTitle(), QStringLiteral("IP Address(s)"));
    v.view.setXAxisTitle(QStringLiteral("Experiments"));
    v.render();
    QCOMPARE(v.view.xAxisTitle(), QStringLiteral("Experiments"));
}

void TestAnalyzerViews::toolTips()
{
    PixelView v({bar(QStringLiteral("3"), 100, {{0, 50, 50, {}}, {2, 30, 30, {}}}),
                 bar(QStringLiteral("7"), 300,
                     {{4, 50, 50, {{QStringLiteral("1 (10.0.0.1)"), 20}, {QStringLiteral(" (0.0.0.0)"), 30}}}})},
                20);
    QCOMPARE(v.view.toolTipAt(QPoint(230, 420 - 60)),
             QStringLiteral("Node: 3\nMetric Value: 30\nTotal Metric Value: 80"));
    QCOMPARE(v.view.toolTipAt(QPoint(430, 420 - 10)),
             QStringLiteral("Node: 7\nPort/Con Id: 4\nClient: 1 (10.0.0.1)\nMetric Value: 20\n"
                            "Total Port/Con Value: 50\nTotal Metric Value: 50"));
    QCOMPARE(v.view.toolTipAt(QPoint(430, 420 - 40)),
             QStringLiteral("Node: 7\nPort/Con Id: 4\nMetric Value: 30\nTotal Port/Con Value: 50\n"
                            "Total Metric Value: 50"));
    QCOMPARE(v.view.toolTipAt(QPoint(230, 420 - 200)), QString());
    QCOMPARE(v.view.toolTipAt(QPoint(20, 20)), QString());
}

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
    QCOMPARE(zoomIn[0][0].toRect(), QRect(0, 0, 540, 340));
    QCOMPARE(zoomIn[0][1].toRect(), QRect(QPoint(20, 20), QPoint(120, 70)));

    send(&view, QEvent::MouseButtonPress, Qt::RightButton, QPoint(300, 300), Qt::RightButton);
    QCOMPARE(zoomOut.count(), 1);

    // A right click during a drag only cancels the drag.
    send(&view, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(100, 100), Qt::LeftButton);
    send(&view, QEvent::MouseButtonPress, Qt::RightButton, QPoint(150, 150), Qt::LeftButton | Qt::RightButton);
    send(&view, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(150, 150), Qt::NoButton);
    QCOMPARE(zoomOut.count(), 1);
    QCOMPARE(zoomIn.count(), 1);

    // A drag begun outside the zoom zone does nothing.
    send(&view, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 10), Qt::LeftButton);
    send(&view, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(200, 200), Qt::NoButton);
    QCOMPARE(zoomIn.count(), 1);
}

void TestAnalyzerViews::legend()
{
    QWidget parent;
    parent.resize(400, 300);
    SLegendView legend(&parent);
    legend.setLegendData({{QStringLiteral("[3]"), Qt::red, 3}, {QStringLiteral("[1]"), Qt::green, 1},
                          {QStringLiteral("[2]"), Qt::blue, 2}});
    QStringList order;
    for (const LegendData &e : legend.entries())
        order << e.text;
    QCOMPARE(order, (QStringList{"[1]", "[2]", "[3]"}));
    QCOMPARE(legend.colorForId(3), QColor(Qt::red));
    QCOMPARE(legend.colorForId(99), QColor(Qt::black));

    legend.setLegendData({{QStringLiteral("a much longer legend text"), Qt::red, 0}});
    const int wide = legend.contentsWidth();
    legend.setLegendData({{QStringLiteral("[x]"), Qt::red, 0}, {QStringLiteral("[y]"), Qt::red, 1}});
    QCOMPARE(legend.contentsWidth(), wide);

    LegendDataVector seven;
    for (int i = 0; i < 7; ++i)
        seven.append({QStringLiteral("(%1)").arg(i), Qt::red, i});
    legend.setLegendData(seven);
    QCOMPARE(legend.contentsSize().height(), 150);
    QCOMPARE(legend.height(), 65);

    legend.show();
    legend.setLegendData({{QStringLiteral("No Interface"), Qt::red, 0}});
    QVERIFY(legend.isHidden());
    QVERIFY(SLegendView::isEmptyLegend({}));
}

void TestAnalyzerViews::thumbnailMarker()
{
    std::unique_ptr<SThumbnailView> strip(SThumbnailView::create(0));
    QVERIFY(strip);
    QVERIFY(!SThumbnailView::create(5));
    strip->resize(220, 120);
    QCOMPARE(strip->marker(), QRectF());
    strip->layoutMarker();
    QCOMPARE(strip->marker(), QRectF(10, 10, 201, 100));
    strip->zoomOut();
    QCOMPARE(strip->marker(), QRectF(10, 10, 200, 100));

    strip->setMarker(QRectF(60, 10, 100, 50));
    strip->resize(420, 220);
    strip->layoutMarker();
    QCOMPARE(strip->marker(), QRectF(110, 10, 200, 100));

    // Three zooms, then four zoom-outs: the markers come back in reverse.
    strip->setMarker(QRectF(10, 10, 400, 200));
    QList<QRectF> seen;
    for (int i = 0; i < 3; ++i) {
        seen.prepend(strip->marker());
        strip->slotRubberBandRegion(QRect(0, 0, 400, 200), QRect(0, 0, 300, 150));
    }
    QCOMPARE(strip->zoomDepth(), 3);
    for (const QRectF &expected : seen) {
        strip->zoomOut();
        QCOMPARE(strip->marker(), expected);
    }
    strip->zoomOut();
    QCOMPARE(strip->marker(), QRectF(10, 10, 400, 200));

    // A selection too small in both directions changes nothing.
    strip->slotRubberBandRegion(QRect(0, 0, 400, 200), QRect(5, 5, 1, 1));
    QCOMPARE(strip->zoomDepth(), 0);
}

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
    QCOMPARE(strip.yMax(), 24.0);

    strip.layoutMarker();
    const auto record = handOver.last()[0].value<Thumbnail2BarGraph>();
    QCOMPARE(record.data.size(), 4);
    QCOMPARE(record.barWidth, 40.0);
    QCOMPARE(record.data[0].xPos, 22.5);
    QCOMPARE(record.data[3].xPos, 3 * 170 + 22.5);
    QCOMPARE(record.xRange, 681.0);
    QCOMPARE(record.yRange, 180.0);
    QCOMPARE(record.yMin, 0.0);
    QCOMPARE(record.yLabelFactor, 24.0 / 180);
    QCOMPARE(record.data[2].segments[0].drawValue, 20 / (24.0 / 180));
    QCOMPARE(record.data[2].segments[0].value, 20.0);
    QCOMPARE(strip.minMarkerWidth(), 50.0);

    strip.renderImage();
    QCOMPARE(strip.barCentres(), (QList<double>{52, 222, 392, 562}));

    // The big view draws what the strip hands over.
    SBarGraphView view;
    view.resize(700, 500);
    connect(&strip, &SThumbnailBarView::updateGraphViewData, &view, &SBarGraphView::setThumbnailUpdatedGraphData);
    strip.zoomOut();
    QCOMPARE(view.shownData().size(), 4);
}

QTEST_MAIN(TestAnalyzerViews)
#include "tst_analyzerviews.moc"
