// Objects a running simulation draws: the records make lines, flow lines,
// shapes and texts where their devices are, deletes remove them by name,
// and a flat view under a real GL context shows them in pixels.

#include "Visualizer/SCanvasFixture.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scene/SVisualizationObjects.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventGenerator.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/Views/SSplitViewWidget.h"

#include <QImage>
#include <QPointer>

#include <cmath>
#include <memory>

using CanvasTest::Canvas;

namespace {

// Pixels of about that colour inside the rectangle of the image.
int colourPixels(const QImage &image, const QRect &area, const QColor &colour)
{
    int count = 0;
    // Clipping keeps pixelColor inside the image. An area wholly outside gives an empty rectangle,
    // whose bottom lies above its top, so the loops don't run and the count is 0.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may be off by up to 59, so blended edge pixels still count: for pure
            // red, (196, 59, 59) is taken and (195, 0, 0) is not.
            if (std::abs(c.red() - colour.red()) < 60 && std::abs(c.green() - colour.green()) < 60 &&
                std::abs(c.blue() - colour.blue()) < 60)
                ++count;
        }
    return count;
}

QPointF colourCentre(const QImage &image, const QColor &colour)
{
    // Averages the positions of exact matches. Unlike colourPixels it has no tolerance, so blended
    // edge pixels can't pull the centre to one side.
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour) {
                sx += x;
                sy += y;
                ++n;
            }
    // With no match the result is a point outside the image, which avoids a division by zero and
    // makes the callers' distance checks fail.
    return n ? QPointF(sx / n, sy / n) : QPointF(-1, -1);
}

const QColor kRed(255, 0, 0);

} // namespace

// Runs each test on a fresh canvas with two devices, feeding it record lines and then reading
// either the scene's objects or the grabbed pixels. World units map one to one to pixels around
// the centre (100, 100), with y pointing up, so the devices at x -60 and 60 stand at columns 40
// and 160.
class TestDrawnObjects : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void recordsMakeObjectsWhereTheirDevicesAre();
    void deleteRemovesTheNameAndItsParts();
    void textsReplacedPerInterfaceAndLine();
    void flowLineGrowsThenLeaves();
    void shapesInPixels_data();
    void shapesInPixels();
    void statusShapesBesideTheIcon();
    void filterHidesSceneObjectsNotLegendLines();
    void arrowsAndLabelOnlyWithCurrentView();

private:
    void apply(const QString &record);
    // Grabbing the framebuffer renders the view again, so each call is also one painting pass.
    // That matters for flow lines, which age with every pass.
    QImage paint() { return m_canvas.view->grabFramebuffer(); }

    Canvas m_canvas;
    // Borrowed from the canvas: init sets both again for each test, and they must not be used
    // after cleanup has closed it.
    SNode3D *m_a = nullptr;
    SNode3D *m_b = nullptr;
};

void TestDrawnObjects::initTestCase()
{
    // Static, so the temporary home outlives this function and serves the tests that follow. It
    // and KELIO_HOME are set up before the first call for the application instance.
    static KelioTest::TemporaryHome home;
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    SVisualizerApp::instance();
    CanvasTest::registerSquares();
}

void TestDrawnObjects::init()
{
    // If opening fails, the macro returns before a node is added, and Qt Test skips the test body.
    QVERIFY(m_canvas.open());
    m_a = m_canvas.addNode(SVector3(-60, 0, 0));
    m_b = m_canvas.addNode(SVector3(60, 0, 0));
}

void TestDrawnObjects::cleanup()
{
    m_canvas.close();
}

void TestDrawnObjects::cleanupTestCase()
{
    CanvasTest::unregisterSquares();
}

// A recorded file's line: the kind first, then its fields.
void TestDrawnObjects::apply(const QString &record)
{
    // The event is freed when this helper returns, while the objects it made stay in the scene or
    // on their devices. A failed check below leaves only this helper, not the calling test.
    std::unique_ptr<SEvent> event(m_canvas.scenario->eventProcessor()->eventGenerator()->createEvent(record, false));
    QVERIFY2(event && event->isValid(), qPrintable(record));
    event->process();
}

void TestDrawnObjects::recordsMakeObjectsWhereTheirDevicesAre()
{
    // The scene may already hold objects, so later counts and indices are taken relative to this
    // number.
    const int before = m_canvas.scene->objectCount();
    const QString a = QString::number(m_a->id());
    const QString b = QString::number(m_b->id());
    // The second field picks the kind: 1 line, 2 shape, 3 text, 4 delete, 5 flow line. Here the 0
    // and 1 before the label come back as no arrow at the source and one at the destination.
    apply(QStringLiteral("46 1 5 L %1 %2 #ff0000 2 1 65535 0 1 hello").arg(a, b));
    apply(QStringLiteral("46 5 5 F %1 %2 #ff0000 2 1 65535 10 flow").arg(a, b));
    apply(QStringLiteral("46 2 5 S %1 1 7 #ff0000").arg(a));
    apply(QStringLiteral("46 3 5 T %1 0 0 \"rx 5\"").arg(b));
    // Missing devices make nothing.
    apply(QStringLiteral("46 1 5 L2 %1 999 #ff0000 2 1 65535 0 1 x").arg(a));
    apply(QStringLiteral("46 5 5 F2 999 %1 #ff0000 2 1 65535 10 x").arg(b));
    apply(QStringLiteral("46 2 5 S2 999 1 7 #ff0000"));
    apply(QStringLiteral("46 3 5 T2 999 0 0 x"));

    // Two of the four valid records add scene objects, the line and then the flow line. The shape
    // and the text hang on their device instead and are checked there.
    QCOMPARE(m_canvas.scene->objectCount(), before + 2);
    auto *line = qobject_cast<SLineObject *>(m_canvas.scene->objectAt(before));
    QVERIFY(line);
    QCOMPARE(line->source(), m_a);
    QCOMPARE(line->destination(), m_b);
    QCOMPARE(line->label(), QStringLiteral("hello"));
    QVERIFY(line->arrowAtDestination() && !line->arrowAtSource());
    // A plain line has no countdown and reports -1, while the flow line below takes its lifetime
    // and its frame count from the record's 10.
    QCOMPARE(line->lifetime(), -1);
    auto *flow = qobject_cast<SFlowLineObject *>(m_canvas.scene->objectAt(before + 1));
    QVERIFY(flow);
    QCOMPARE(flow->lifetime(), 10);
    QCOMPARE(flow->animationFrames(), 10);
    QCOMPARE(m_a->visualizationShapes().size(), 1);
    QCOMPARE(m_a->visualizationShapes().first()->shape(), 1);
    QCOMPARE(m_b->visualizationTexts(), QStringList{QStringLiteral("rx 5")});
    // The line, the shape and the text are recorded; the flow line never.
    QCOMPARE(m_canvas.scenario->visualizationObjectCount(), 3);
}

void TestDrawnObjects::deleteRemovesTheNameAndItsParts()
{
    const QString a = QString::number(m_a->id());
    const QString b = QString::number(m_b->id());
    const int before = m_canvas.scene->objectCount();
    // The bar separates a name from its parts: "A|1" and "A|x|y" belong to A, while "AB" merely
    // starts with the same letter and must survive. Five lines, three shapes and one text make the
    // nine registered objects.
    for (const char *name : {"A", "A|1", "A|x|y", "AB", "B"})
        apply(QStringLiteral("46 1 5 %1 %2 %3 #ff0000 1 1 65535 0 0").arg(QLatin1String(name), a, b));
    for (const char *name : {"A", "A|s", "AB"})
        apply(QStringLiteral("46 2 5 %1 %2 0 7 #ff0000").arg(QLatin1String(name), a));
    apply(QStringLiteral("46 3 5 A|t %1 0 0 gone").arg(a));
    QCOMPARE(m_canvas.scenario->visualizationObjectCount(), 9);

    apply(QStringLiteral("46 4 6 A"));
    // Collects the names of the lines that are left, in scene order. With the shape "AB" on the
    // device they make up the three objects still registered.
    QStringList left;
    for (int i = before; i < m_canvas.scene->objectCount(); ++i)
        if (auto *line = qobject_cast<SLineObject *>(m_canvas.scene->objectAt(i)))
            left << line->name();
    QCOMPARE(left, (QStringList{QStringLiteral("AB"), QStringLiteral("B")}));
    QCOMPARE(m_a->visualizationShapes().size(), 1);
    QCOMPARE(m_a->visualizationShapes().first()->name(), QStringLiteral("AB"));
    QVERIFY(m_a->visualizationTexts().isEmpty());
    QCOMPARE(m_canvas.scenario->visualizationObjectCount(), 3);
    // Painting after the delete touches nothing that went.
    paint();
    apply(QStringLiteral("46 4 7 nothing-by-this-name"));
    QCOMPARE(m_canvas.scenario->visualizationObjectCount(), 3);
}

void TestDrawnObjects::textsReplacedPerInterfaceAndLine()
{
    const QString a = QString::number(m_a->id());
    apply(QStringLiteral("46 3 1 T %1 2 1 old").arg(a));
    apply(QStringLiteral("46 3 1 T %1 2 0 first").arg(a));
    apply(QStringLiteral("46 3 1 U %1 2 1 new").arg(a));
    apply(QStringLiteral("46 3 1 T %1 0 4 up").arg(a));
    // Sorted by interface and then by line, not by arrival: "up" came last but is listed first.
    QCOMPARE(m_a->detailsText(), QStringLiteral("Interface 0:\nup\n\nInterface 2:\nfirst\nnew\n"));
    // The same lines run down beside the icon, to its right.
    paint();
    QStringList beside;
    // The device's centre is at pixel (40, 100), so this keeps what is painted to its right, from
    // just above the centre downwards.
    for (const SQueuedLabel &label : m_canvas.view->paintedLabels())
        if (label.x > 40 && label.y >= 90)
            beside << label.text;
    QCOMPARE(beside, (QStringList{QStringLiteral("up"), QStringLiteral("first"), QStringLiteral("new")}));
    // The replaced text left the register with its device.
    QCOMPARE(m_canvas.scenario->visualizationObjectCount(), 3);
    // Deleting U clears the slot it had taken over. The replaced "old" doesn't come back.
    apply(QStringLiteral("46 4 2 U"));
    QCOMPARE(m_a->detailsText(), QStringLiteral("Interface 0:\nup\n\nInterface 2:\nfirst\n"));
}

void TestDrawnObjects::flowLineGrowsThenLeaves()
{
    const int before = m_canvas.scene->objectCount();
    apply(QStringLiteral("46 5 1 F %1 %2 #ff0000 3 1 65535 10 \"\"").arg(m_a->id()).arg(m_b->id()));
    // A QPointer turns null when the object is destroyed, which lets the test see the line go
    // during a paint without touching freed memory.
    QPointer<SFlowLineObject> flow = qobject_cast<SFlowLineObject *>(m_canvas.scene->objectAt(before));
    QVERIFY(flow);
    // Pass k draws the tip a tenth further than pass k - 1; the eleventh
    // (lifetime 0) draws it whole, then the line goes.
    for (int pass = 0; pass <= 10; ++pass) {
        QVERIFY(flow);
        SVector3 first;
        SVector3 tip;
        // Read before painting, because the paint moves the tip on. The 120 units between the
        // devices over 10 frames give 12 per pass: pass 3 has its tip at -60 + 36 = -24, which is
        // column 76.
        flow->growth(false, first, tip);
        QCOMPARE(first.x, -60.0);
        QVERIFY2(std::abs(tip.x - (-60.0 + 12.0 * pass)) < 1e-9, qPrintable(QString::number(tip.x)));
        const QImage image = paint();
        // Red reaches the tip's pixel column, not beyond it.
        const int tipColumn = int(100 + tip.x);
        // In the first two and last two passes the sampled strips would run into the device icons,
        // which reach 10 pixels either side of columns 40 and 160.
        if (pass >= 2 && pass <= 8) {
            QVERIFY(colourPixels(image, QRect(tipColumn - 6, 95, 5, 10), kRed) > 0);
            QCOMPARE(colourPixels(image, QRect(tipColumn + 4, 95, 6, 10), kRed), 0);
        }
    }
    QVERIFY(!flow);
    QCOMPARE(m_canvas.scene->objectCount(), before);
}

void TestDrawnObjects::shapesInPixels_data()
{
    QTest::addColumn<int>("shape");
    // The expected counts are the areas of the figures: 10 * 100 * sin(18°) is about 309, 0.433 *
    // 22.5 * 22.5 about 219, and 17 * 17 is 289.
    QTest::addColumn<int>("area");
    // Size 10: a 20-gon of radius 10, a triangle of side 22.5, a square of
    // side 17; any other number draws nothing.
    QTest::newRow("circle") << 0 << 309;
    QTest::newRow("triangle") << 1 << 219;
    QTest::newRow("square") << 2 << 289;
    QTest::newRow("none") << 3 << 0;
}

void TestDrawnObjects::shapesInPixels()
{
    QFETCH(int, shape);
    QFETCH(int, area);
    // Made without a device, so the place comes from the translation below: 40 units up puts the
    // centre at pixel (100, 60).
    SShapeObject object(QStringLiteral("s"), nullptr, shape, 10, kRed);
    m_canvas.view->extraDraw = [&] {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glTranslated(0, 40, 0);
        object.draw(m_canvas.view.get(), false, 255);
        glPopMatrix();
    };
    const QImage image = paint();
    // The lambda refers to the local object, so it has to be cleared before this function returns
    // and a later paint calls it.
    m_canvas.view->extraDraw = nullptr;
    const int drawn = colourPixels(image, QRect(80, 40, 40, 40), kRed);
    // An eighth of the area plus two pixels is allowed for rasterised edges: 40 pixels for the
    // circle, and 2 where nothing should be drawn.
    QVERIFY2(std::abs(drawn - area) <= area / 8 + 2, qPrintable(QString::number(drawn)));
    if (area)
        QVERIFY(QLineF(colourCentre(image, kRed), QPointF(100, 60)).length() < 3);
}

void TestDrawnObjects::statusShapesBesideTheIcon()
{
    apply(QStringLiteral("46 2 1 S %1 2 7 #ff0000").arg(m_a->id()));
    apply(QStringLiteral("46 2 1 S|2 %1 2 7 #0000ff").arg(m_a->id()));
    const QImage image = paint();
    // The icon's centre is pixel (40, 100); the first shape sits one row
    // (15 pixels) above the second, both 32.5 pixels to the right.
    const QPointF red = colourCentre(image, kRed);
    const QPointF blue = colourCentre(image, QColor(0, 0, 255));
    QVERIFY2(QLineF(red, QPointF(72.5, 100 - 22.5)).length() < 1.5,
             qPrintable(QStringLiteral("%1 %2").arg(red.x()).arg(red.y())));
    QVERIFY2(QLineF(blue, QPointF(72.5, 100 - 7.5)).length() < 1.5,
             qPrintable(QStringLiteral("%1 %2").arg(blue.x()).arg(blue.y())));
}

void TestDrawnObjects::filterHidesSceneObjectsNotLegendLines()
{
    S3DGui *gui = SVisualizerApp::instance()->gui();
    // The application is shared by the tests, so the panel is made only if it isn't there yet.
    if (!gui->animationFilterPanel())
        gui->createAnimationFilterView(nullptr);
    QVERIFY(gui->animationFilterPanel());

    // One drawing to try: how to draw, what to draw (not owned) and whether red should appear at
    // the centre.
    struct Case
    {
        std::function<void(SVisualizationObject *)> draw;
        SVisualizationObject *object;
        bool shown;
    };
    SLineObject hiddenLine(QStringLiteral("never|x"), m_a, m_b, kRed, 3, 1, 0xffff, false, false, QString());
    SLineObject shownLine(QStringLiteral("x"), m_a, m_b, kRed, 3, 1, 0xffff, false, false, QString());
    SShapeObject hiddenShape(QStringLiteral("never"), nullptr, 2, 10, kRed);
    // Without both ends a line runs from -20 to 20 on the x axis.
    SLineObject looseLine(QStringLiteral("x"), m_a, nullptr, kRed, 3, 1, 0xffff, false, false, QString());
    const auto scene = [this](SVisualizationObject *o) { o->draw(m_canvas.view.get(), false, 255); };
    const auto legend = [this](SVisualizationObject *o) { o->draw(m_canvas.view.get(), true, 255); };
    // The same line is hidden in the scene but drawn as a legend entry. The fourth case shows that
    // this exception doesn't extend to shapes, which stay hidden in the legend too.
    const Case cases[] = {{scene, &hiddenLine, false},
                          {legend, &hiddenLine, true},
                          {scene, &shownLine, true},
                          {legend, &hiddenShape, false},
                          {scene, &looseLine, true}};
    for (const Case &c : cases) {
        m_canvas.view->extraDraw = [&] { c.draw(c.object); };
        const QImage image = paint();
        // A legend line runs from -20 to 20 through the centre.
        QCOMPARE(colourPixels(image, QRect(85, 95, 30, 10), kRed) > 0, c.shown);
    }
    m_canvas.view->extraDraw = nullptr;
}

void TestDrawnObjects::arrowsAndLabelOnlyWithCurrentView()
{
    apply(QStringLiteral("46 1 1 L %1 %2 #ff0000 1 1 65535 0 1 middle").arg(m_a->id()).arg(m_b->id()));
    // The head lies on the line's last 15 pixels before the second device
    // (centre 160, its icon from 150): the line alone is one or two rows
    // there.
    const QRect head(140, 90, 10, 20);
    QImage image = paint();
    // The baseline without a current view: just the line's own pixels, with no head and no label.
    const int lineOnly = colourPixels(image, head, kRed);
    QVERIFY(lineOnly > 0);
    QVERIFY(m_canvas.view->paintedLabels().isEmpty());

    // Views of the hierarchy, one of them current.
    auto split = std::make_unique<SSplitViewWidget>();
    auto current = new STestOrthoView(0);
    split->setView(SSplitViewWidget::Perspective, current);
    m_canvas.scenario->rootHierarchy()->setSplitView(split.get());
    QVERIFY(split->currentView());
    image = paint();
    const int withHead = colourPixels(image, head, kRed);
    // The head widens towards the device and so covers more rows than the line. The margin of 15
    // keeps small raster differences from passing as a head.
    QVERIFY2(withHead > lineOnly + 15, qPrintable(QString::number(withHead)));
    bool labelled = false;
    for (const SQueuedLabel &label : m_canvas.view->paintedLabels())
        if (label.text == QLatin1String("middle")) {
            labelled = true;
            QCOMPARE(label.color, kRed);
            // The label belongs at the line's midpoint, world (0, 0), which is pixel (100, 100).
            QVERIFY(std::abs(label.x - 100) < 2 && std::abs(label.y - 100) < 2);
        }
    QVERIFY(labelled);
    // The local split view is destroyed at the end of this function, so the hierarchy gets the
    // canvas's own window back first.
    m_canvas.scenario->rootHierarchy()->setSplitView(m_canvas.rootWindow.get());
}

QTEST_MAIN(TestDrawnObjects)
#include "tst_drawnobjects.moc"
