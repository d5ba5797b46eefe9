// The animation-object dispatch, hierarchy boxes, the canvas grid, the
// antenna sphere and the view overlays (watermark, heads-up items,
// waypoint paths, weather polygon, hierarchy pictures).
#include "Visualizer/SCanvasFixture.h"

#include "Visualizer/Views/SCanvasGrid.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scene/SPacketObjects.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <GL/gl.h>

#include <climits>
#include <cmath>

using CanvasTest::Canvas;

namespace {

// Compares the colour channels one by one and ignores alpha. The limit holds for the worst
// channel, not for the sum: with the default of 12, (12, 243, 0) still passes for pure green while
// (13, 255, 0) does not.
bool near(QRgb a, const QColor &b, int tolerance = 12)
{
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// Formats a pixel for failure messages, so that a failed colour check shows what was really
// painted.
QString rgb(QRgb c)
{
    return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// The darkest grey of a small square around (x, y): one-pixel lines may
// land on either side of a pixel edge.
int darkest(const QImage &image, int x, int y)
{
    // Starts at white and reads the green channel alone, which is enough because the lines looked
    // for are grey. The 3 by 3 square means x and y must lie at least one pixel inside the image.
    int least = 255;
    for (int yy = y - 1; yy <= y + 1; ++yy)
        for (int xx = x - 1; xx <= x + 1; ++xx)
            least = std::min(least, qGreen(image.pixel(xx, yy)));
    return least;
}

// Records which packet and queue routine the dispatch chose.
class RecordingView : public STestOrthoView
{
public:
    using STestOrthoView::STestOrthoView;
    // Routine names in call order. An empty list after a dispatch means that none of the
    // overridden routines ran.
    QStringList calls;
    // Written by the unicast and receive overrides only, since the line width they are called with
    // differs from the one left behind afterwards.
    float lineWidthInside = 0.0f;
    void setPickingPass(bool on) { setPicking(on); }

    void drawBroadcastObject(S3DObject *) override { calls << QStringLiteral("broadcast"); }
    void drawBroadcastCurves(S3DObject *) override { calls << QStringLiteral("curves"); }
    void drawBroadcastArrow(S3DObject *, bool explicitEnds, const SVector3 &, const SVector3 &) override
    {
        // A bool passed to arg() prints as 0 or 1, so the table rows spell it "arrow(0)".
        calls << QStringLiteral("arrow(%1)").arg(explicitEnds);
    }
    void drawUnicastObject(S3DObject *, bool viaSubnet) override
    {
        // Read from GL inside the callback, because by the time the dispatch has returned the
        // width has been put back.
        glGetFloatv(GL_LINE_WIDTH, &lineWidthInside);
        calls << QStringLiteral("unicast(%1)").arg(viaSubnet);
    }
    void drawReceiveObject(S3DObject *, bool viaSubnet) override
    {
        glGetFloatv(GL_LINE_WIDTH, &lineWidthInside);
        calls << QStringLiteral("receive(%1)").arg(viaSubnet);
    }
    void drawQueueObject(S3DObject *) override { calls << QStringLiteral("queue"); }
    void drawQueueValueBar(S3DObject *) override { calls << QStringLiteral("bar"); }
};

// Stands in for an object that draws itself. It logs the arguments it is handed, so the test can
// check the view, legend flag and alpha passed on by the dispatch.
class RecordingDrawn : public SVisualizationObject
{
public:
    // Borrowed, not owned. It must be set before the first draw() and must outlive this object, as
    // draw() dereferences it unchecked.
    QStringList *calls = nullptr;
    void draw(QOpenGLWidget *view, bool legend, int alpha) override
    {
        *calls << QStringLiteral("drawn(%1,%2,%3)").arg(view != nullptr).arg(legend).arg(alpha);
    }
};

// A heads-up item that counts its draws and is hit inside a 20-pixel square
// around the widget centre.
class CountingHud : public SHUDisplayObject
{
public:
    // The 9 is the same kind number that the dispatch table lists as the heads-up item.
    CountingHud()
        : SHUDisplayObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 9, 23, QString())
    {
    }
    int draws = 0;
    // First entry of the projection matrix at the last draw, which is the horizontal scale. An
    // orthographic projection 200 units wide gives 2 / 200 = 0.01.
    double projectionScale = 0.0;
    void draw(QOpenGLWidget *, bool) override
    {
        ++draws;
        // GL fills sixteen values column by column, so m[0] is the x scale in either reading
        // order.
        double m[16];
        glGetDoublev(GL_PROJECTION_MATRIX, m);
        projectionScale = m[0];
    }
    bool hitTest(double x, double y, double &distance) const override
    {
        // The distance is written on a miss as well, so only the return value tells whether the
        // point was inside. The square's edges count as hits.
        distance = std::hypot(x, y);
        return std::fabs(x) <= 10 && std::fabs(y) <= 10;
    }
};

// The kind-4 picture of a canvas: a red square of 100 units at the origin.
class RedPicture : public S3DResource
{
public:
    // Has the signature the kind-4 factory needs, so a test can register it in place of the normal
    // picture resource and recognise its plain red in the frame.
    RedPicture(int scene, int index, const QString &text)
        : S3DResource(scene, index, text)
    {
        setKind(4);
    }
    void draw(int, double) override
    {
        glColor3ub(255, 0, 0);
        // The corners run counter-clockwise seen from positive z, which is a front face by
        // OpenGL's default, so back-face culling leaves the square alone. Both draw arguments are
        // ignored.
        glBegin(GL_QUADS);
        glVertex2d(-50, -50);
        glVertex2d(50, -50);
        glVertex2d(50, 50);
        glVertex2d(-50, 50);
        glEnd();
    }
    void setAttribute(const QString &text) override { setText(text); }
};

} // namespace

// Each slot ending in _data fills the table for the slot of the same name, and Qt Test runs init()
// and cleanup() around every row. Most tests paint one frame of a fresh canvas with
// grabFramebuffer() and probe its pixels. At the default scale one scene unit is one pixel, so
// scene (x, y) lies at pixel (100 + x, 100 - y) in the front view, and scenario coordinates are
// scene coordinates plus 100.
class TestViewOverlays : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void gridLevels_data();
    void gridLevels();
    void gridLinePositions_data();
    void gridLinePositions();
    void sideViewExponent();

    void dispatchByKind_data();
    void dispatchByKind();
    void canvasAndGrid_data();
    void canvasAndGrid();
    void backgroundPictureInFrontViewOnly_data();
    void backgroundPictureInFrontViewOnly();
    void hierarchyBoxColours_data();
    void hierarchyBoxColours();
    void wireSphereWithoutPatterns();

    void watermarkInFlatViewsOnly_data();
    void watermarkInFlatViewsOnly();
    void watermarkNeverPicked();
    void watermarkNeverHidesElements();
    void hudItemsOnlyWithLegend();
    void waypointPath_data();
    void waypointPath();
    void weatherPolygon_data();
    void weatherPolygon();
    void hierarchyPictureCapturedOnce();
    void hierarchyPictureClipsToWindow();

    void measureBoxText_data();
    void measureBoxText();
    void measureBoxDrawnWhileDragging();
    void measureBoxTextStaysPutWhenZoomed();
    void measureBoxWithoutTextIn3D();

private:
    // Adds a hierarchy below the root; the bounds are scenario coordinates, so 120 to 180 becomes
    // scene 20 to 80.
    SHierarchy *nested(const QRectF &bounds);
    // Adds the box object that makes a hierarchy visible, tied to that hierarchy.
    S3DObject *addHierarchyObject(SHierarchy *hierarchy, int resourceKind = 17);
    S3DObject *addCanvasObject();

    // Created in initTestCase() and held until the test object itself is destroyed, so it covers
    // all the tests.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    // Shared by the tests but opened and closed around each row, so nothing added to its scene is
    // meant to carry over.
    Canvas m_canvas;
};

void TestViewOverlays::initTestCase()
{
    // The temporary home comes first and the installation folder is set after it. Views created
    // later find their files through this variable; watermarkNeverHidesElements() changes it for a
    // moment and puts it back.
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    CanvasTest::registerSquares();
}

void TestViewOverlays::init()
{
    // These tests call only static grid arithmetic and need no window. The check goes by name, so
    // a new test whose name starts with "grid" gets no open canvas either.
    if (QString::fromLatin1(QTest::currentTestFunction()).startsWith(QLatin1String("grid")) ||
        QString::fromLatin1(QTest::currentTestFunction()) == QLatin1String("sideViewExponent"))
        return;
    // A failure here makes Qt Test skip the test function for this row, so the tests may use the
    // canvas without checking it again.
    QVERIFY(m_canvas.open(0));
    // Axes, names and ids would paint over pixels that the tests compare with exact colours or
    // with the bare background.
    m_canvas.states()->setShowAxes(false);
    m_canvas.states()->setShowHierarchyNames(false);
    m_canvas.states()->setShowAsIds(false);
}

void TestViewOverlays::cleanup()
{
    // Also runs after the grid tests, for which init() opened nothing, so close() has to cope with
    // a canvas that was never opened.
    m_canvas.close();
}

// Make all hierarchies before adding box objects. The removal by tag 6 clears boxes from the
// scene, and addHierarchyObject() builds its own with the same number, so a later call here could
// take them out again.
SHierarchy *TestViewOverlays::nested(const QRectF &bounds)
{
    SHierarchy *root = m_canvas.scenario->rootHierarchy();
    auto *h = new SHierarchy(-1, m_canvas.scenario, root, &bounds);
    m_canvas.scenario->addHierarchy(h);
    // Only the tests' own box objects.
    m_canvas.scene->removeObjectsByTag(6);
    return h;
}

// The yellow given here is the colour that hierarchyBoxColours() looks for in the middle of an
// unselected box with an icon.
S3DObject *TestViewOverlays::addHierarchyObject(SHierarchy *hierarchy, int resourceKind)
{
    auto *object = new S3DModelObject(SVector3(), SVector3(), SVector3(1, 1, 1), QColor(255, 255, 0), true, 6,
                                      resourceKind, hierarchy->id(), QStringLiteral("box"));
    m_canvas.scene->appendObject(object);
    object->setComponent(hierarchy);
    // The resource is requested by index, so the object has to be appended first; the last index
    // is then its own. The component is set before this too, so the hierarchy is already known
    // when the resource is chosen.
    m_canvas.view->acquireObjectResource(m_canvas.scene->objectCount() - 1);
    return object;
}

// Adds the object that stands for the canvas ground, tied to the root hierarchy. Its resource kind
// is 4, so a factory registered for kind 4 must be in place before this call.
S3DObject *TestViewOverlays::addCanvasObject()
{
    auto *object = new SEnvironmentObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 8, 4,
                                          QStringLiteral("canvas"));
    m_canvas.scene->appendObject(object);
    object->setComponent(m_canvas.scenario->rootHierarchy());
    m_canvas.view->acquireObjectResource(m_canvas.scene->objectCount() - 1);
    return object;
}

// ---- grid arithmetic ----

void TestViewOverlays::gridLevels_data()
{
    QTest::addColumn<double>("pixelsPerUnit");
    QTest::addColumn<QString>("levels"); // spacing:opacity, finest first

    // The opacity depends only on how many pixels lie between two lines: 10 pixels give 16, 20
    // give 33, 100 give 71, 200 give 88, and from 1000 on it stays at 127. Here 10 units are 20
    // pixels, 100 units are 200 and 1000 units are 2000, hence 33, 88 and 127.
    QTest::newRow("2 px per unit") << 2.0 << "10:33 100:88 1000:127";
    // Lines one unit apart would be 5 pixels apart, closer than the 10 pixels of the densest level
    // in this table, so the list starts at 10 units, which is 50 pixels.
    QTest::newRow("5 px per unit skips the 1-unit level") << 5.0 << "10:55 100:110 1000:127";
    QTest::newRow("1 px per unit") << 1.0 << "10:16 100:71 1000:127";
    // 0.1 units are 40 pixels here, while 0.01 units would be only 4, so the finest level has a
    // negative exponent.
    QTest::newRow("fine scale") << 400.0 << "0.1:49 1:105 10:127";
    QTest::newRow("huge canvas") << 0.001 << "10000:16 100000:71 1e+06:127";
    QTest::newRow("exponent 35 still drawn") << 2e-34 << "1e+35:33 1e+36:88 1e+37:127";
    QTest::newRow("exponent above 35") << 2e-35 << "";
    QTest::newRow("zero scale") << 0.0 << "";
    // Both this and a zero scale must give an empty list. The loop in gridLevels() then never
    // runs, so its division by the scale is not reached.
    QTest::newRow("not a number") << std::nan("") << "";
}

void TestViewOverlays::gridLevels()
{
    QFETCH(double, pixelsPerUnit);
    QFETCH(QString, levels);
    const int e = SCanvasGrid::finestExponent(pixelsPerUnit);
    QStringList got;
    for (const SCanvasGrid::Level &level : SCanvasGrid::levels(pixelsPerUnit, e)) {
        // arg() writes a double with six significant digits, which is why a million appears as
        // 1e+06 in the table.
        got << QStringLiteral("%1:%2").arg(level.spacing).arg(level.opacity);
        // The finest drawn level always fits the buffer sized from the
        // screen (a 1280-pixel canvas here).
        const double extent = 1280 / pixelsPerUnit;
        // Counts with the tenth lines kept, which is the larger number. The densest case is 10
        // pixels between lines: 1280 units at one pixel per unit, spacing 10, gives the positions
        // 0 to 1280, or 129 lines.
        const int lines = int(SCanvasGrid::linePositions(0, extent, level.spacing, true).size());
        QVERIFY2(lines <= SCanvasGrid::lineCapacity(1280, 0), qPrintable(QString::number(lines)));
    }
    // Joining the levels into one string checks their number, order, spacing and opacity together;
    // no levels gives the empty string.
    QCOMPARE(got.join(QLatin1Char(' ')), levels);
}

void TestViewOverlays::gridLinePositions_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("spacing");
    // When false, multiples of ten spacings are left out, because the next coarser level draws a
    // line in the same place and the two would add up to a darker one.
    QTest::addColumn<bool>("keepTenth");
    QTest::addColumn<QString>("positions");

    // The first multiple at or above 3 is 5 and the last at or below 47 is 45. The nearest tenth
    // lines, 0 and 50, lie outside, so nothing is left out although the flag is false.
    QTest::newRow("inside one block") << 3.0 << 47.0 << 5.0 << false << "5 10 15 20 25 30 35 40 45";
    // Zero is a multiple of 50, ten spacings of 5, so it drops out; the neighbours on both sides
    // of it stay.
    QTest::newRow("across zero, tenth left out") << -12.0 << 12.0 << 5.0 << false << "-10 -5 5 10";
    QTest::newRow("across zero, opaque level keeps it") << -12.0 << 12.0 << 5.0 << true << "-10 -5 0 5 10";
    // A line that falls exactly on either end of the range belongs to the result.
    QTest::newRow("ends included") << 100.0 << 300.0 << 100.0 << true << "100 200 300";
    QTest::newRow("reversed range") << 10.0 << 0.0 << 1.0 << true << "";
    // A spacing of zero has no multiples to step through and must come back empty, not loop or
    // divide.
    QTest::newRow("no spacing") << 0.0 << 10.0 << 0.0 << true << "";
}

void TestViewOverlays::gridLinePositions()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, spacing);
    QFETCH(bool, keepTenth);
    QFETCH(QString, positions);
    QStringList got;
    for (double v : SCanvasGrid::linePositions(from, to, spacing, keepTenth))
        got << QString::number(v);
    QCOMPARE(got.join(QLatin1Char(' ')), positions);
}

void TestViewOverlays::sideViewExponent()
{
    // The lines along the altitude axis take the exponent that altitude's
    // own scale gives, whatever the horizontal scale is.
    for (double py : {0.02, 2.0, 200.0, 7.5}) {
        // The horizontal exponent stays the one for 2.0 while the altitude scale varies. Against
        // 2.0 the factors are 0.01, 1, 100 and 3.75; the last is no power of ten, so the result
        // cannot be had by shifting whole decades of the ratio alone.
        const int e = SCanvasGrid::finestExponent(2.0);
        QCOMPARE(SCanvasGrid::sideExponent(e, 2.0, py), SCanvasGrid::finestExponent(py));
    }
    // INT_MAX goes through unchanged, even with equal scales, so it can serve as a mark that
    // survives the conversion without being added to.
    QCOMPARE(SCanvasGrid::sideExponent(INT_MAX, 2.0, 2.0), INT_MAX);
    // An altitude scale of zero has to end in no lines at all, whatever exponent the horizontal
    // scale had.
    QVERIFY(SCanvasGrid::levels(2.0, SCanvasGrid::sideExponent(1, 2.0, 0.0)).isEmpty());
}

// ---- dispatch ----

void TestViewOverlays::dispatchByKind_data()
{
    QTest::addColumn<int>("kind");
    // Used for kind 1 only, just as viaSubnet below is used for kinds 2 and 5 only; the other rows
    // carry zero and false.
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("viaSubnet");
    QTest::addColumn<bool>("picking");
    QTest::addColumn<QString>("expected");

    QTest::newRow("broadcast style 1") << 1 << 1 << false << false << "broadcast";
    QTest::newRow("broadcast style 2") << 1 << 2 << false << false << "curves";
    QTest::newRow("broadcast style 3, no explicit ends") << 1 << 3 << false << false << "arrow(0)";
    QTest::newRow("broadcast style 0 draws nothing") << 1 << 0 << false << false << "";
    QTest::newRow("broadcast style 4 draws nothing") << 1 << 4 << false << false << "";
    // Broadcast, unicast and receive objects are left out of a selection pass, so packets in
    // flight cannot be picked. Queues are still drawn there and stay pickable.
    QTest::newRow("broadcast in a selection pass") << 1 << 1 << false << true << "";
    QTest::newRow("unicast direct") << 2 << 0 << false << false << "unicast(0)";
    QTest::newRow("unicast through a subnet") << 2 << 0 << true << false << "unicast(1)";
    QTest::newRow("unicast in a selection pass") << 2 << 0 << false << true << "";
    QTest::newRow("queue") << 3 << 0 << false << false << "queue";
    QTest::newRow("queue in a selection pass") << 3 << 0 << false << true << "queue";
    QTest::newRow("value bar") << 4 << 0 << false << false << "bar";
    QTest::newRow("receive through a subnet") << 5 << 0 << true << false << "receive(1)";
    QTest::newRow("receive in a selection pass") << 5 << 0 << false << true << "";
    // The object gets a view pointer, no legend and full alpha.
    QTest::newRow("simulator-drawn") << 7 << 0 << false << false << "drawn(1,0,255)";
    // For kinds 8 and 9 the expectation is that the dispatch calls none of the recorded routines.
    QTest::newRow("element model") << 8 << 0 << false << false << "";
    QTest::newRow("heads-up item") << 9 << 0 << false << false << "";
}

void TestViewOverlays::dispatchByKind()
{
    QFETCH(int, kind);
    QFETCH(int, style);
    QFETCH(bool, viaSubnet);
    QFETCH(bool, picking);
    QFETCH(QString, expected);

    // Declared before the object on purpose of lifetime: locals are destroyed in reverse order, so
    // the list that RecordingDrawn points to outlives it. The view must be exposed before its GL
    // context can be made current below.
    RecordingView view(0);
    view.resize(CanvasTest::kSize, CanvasTest::kSize);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    std::unique_ptr<S3DObject> object;
    if (kind == 7) {
        auto *drawn = new RecordingDrawn;
        drawn->calls = &view.calls;
        object.reset(drawn);
    } else if (kind == 1) {
        // The style reaches the dispatch through the object, which is what selects between plain
        // broadcast, curves and arrow.
        object = std::make_unique<SBroadcastObject>(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, kind,
                                                    23, nullptr, 0, style, 36, 0, nullptr, 100.0);
    } else if (kind == 2) {
        object = std::make_unique<SUnicastObject>(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, kind,
                                                  23, nullptr, nullptr, viaSubnet, 0, 37);
    } else if (kind == 5) {
        object = std::make_unique<SPacketReceiveObject>(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true,
                                                        kind, 23, nullptr, nullptr, viaSubnet, 0, 37);
    } else if (kind == 3 || kind == 4) {
        // Kinds 3 and 4 share one class, so the dispatch has to tell queue and value bar apart by
        // the kind number.
        object = std::make_unique<SQueueObject>(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, kind, 23,
                                                1, 0, 0);
    } else {
        object = std::make_unique<S3DObject>(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, kind,
                                             QString(), 23);
    }

    // The dispatch is called directly and not from a paint event, so the context must be made
    // current by hand for it and for the GL queries around it.
    view.makeCurrent();
    GLfloat range[2] = {1, 1};
    // The smallest supported width varies with the driver, so the expected widths are taken from
    // it. The initial {1, 1} is what remains if the query writes nothing.
    glGetFloatv(GL_LINE_WIDTH_RANGE, range);
    view.setPickingPass(picking);
    view.drawAnimationObject(object.get(), true);
    // Switched off again at once, so a later ordinary paint of this view is not treated as a
    // selection pass.
    view.setPickingPass(false);
    GLfloat after = 0;
    glGetFloatv(GL_LINE_WIDTH, &after);
    view.doneCurrent();

    QCOMPARE(view.calls.join(QLatin1Char(' ')), expected);
    if (expected.startsWith(QLatin1String("unicast")) || expected.startsWith(QLatin1String("receive"))) {
        // Packets are drawn three times as wide as the smallest line, and the width must be back
        // at the smallest afterwards, or objects drawn next would inherit the thick lines. With a
        // smallest width of 1 this means 3 inside and 1 after.
        QCOMPARE(view.lineWidthInside, 3 * range[0]);
        QCOMPARE(after, range[0]);
    }
}

// ---- canvas ----

void TestViewOverlays::canvasAndGrid_data()
{
    // The root spans (0, 0) to (200, 200); the box sets the scale.
    QTest::addColumn<double>("boxHalf");  // half the box side, scene units
    // The box spans twice this value over a 200-pixel view: 100 gives one pixel per unit, 200
    // gives half a pixel per unit.
    QTest::addColumn<double>("boxShift"); // moves the box right
    QTest::addColumn<bool>("grid");
    QTest::addColumn<QString>("probes"); // x,y=grey (or "bg")

    // 1 pixel per unit: 10-unit lines (grey 239), the 100-unit line (184);
    // between lines white.
    QTest::newRow("1 px per unit") << 100.0 << 0.0 << true << "55,55=255 50,55=239 100,55=184 55,100=184";
    // The same places as in the row before, now white, so the greys there came from the grid and
    // from nothing else.
    QTest::newRow("grid off") << 100.0 << 0.0 << false << "55,55=255 50,55=255 100,55=255";
    // Half a pixel per unit: the 10-unit level is too faint, 100 units is
    // grey 200; the canvas sits in the middle with its shadow to the right
    // and below and the outline in black.
    QTest::newRow("half scale") << 200.0 << 0.0 << true
                                << "75,75=255 100,75=200 153,120=128 120,153=128 20,20=bg 49,100=0";
    // The canvas ends 3 units left of the view: only its 5-pixel shadow
    // still reaches in, so it is not left out.
    QTest::newRow("only the shadow in view") << 100.0 << 203.0 << true << "1,100=128 5,100=bg 100,100=bg";
    // The shadow is far outside as well, so the whole canvas may be left out and only the
    // background remains.
    QTest::newRow("scrolled out of view") << 100.0 << 1000.0 << true << "1,100=bg 100,100=bg 195,195=bg";
}

void TestViewOverlays::canvasAndGrid()
{
    QFETCH(double, boxHalf);
    QFETCH(double, boxShift);
    QFETCH(bool, grid);
    QFETCH(QString, probes);

    m_canvas.states()->setShowGrid(grid);
    addCanvasObject();
    // Starts from the current state and changes only the four edges, so the other projection
    // values stay as the view set them.
    SProjectionState box = m_canvas.view->projectionState();
    box.left = -boxHalf + boxShift;
    box.right = boxHalf + boxShift;
    box.bottom = -boxHalf;
    box.top = boxHalf;
    m_canvas.view->setBoxExplicit(false);
    m_canvas.view->setProjectionState(box);
    const QImage image = m_canvas.view->grabFramebuffer();
    // Serves the "bg" probes only. In the unshifted rows at one pixel per unit this corner lies on
    // the canvas itself, but those rows have no such probe.
    const QRgb background = image.pixel(1, 1);
    for (const QString &probe : probes.split(QLatin1Char(' '))) {
        const QStringList parts = probe.split(QLatin1Char('='));
        const QStringList xy = parts.at(0).split(QLatin1Char(','));
        const int x = xy.at(0).toInt();
        const int y = xy.at(1).toInt();
        if (parts.at(1) == QLatin1String("bg")) {
            QVERIFY2(image.pixel(x, y) == background, qPrintable(probe + QLatin1Char(' ') + rgb(image.pixel(x, y))));
            continue;
        }
        const int grey = parts.at(1).toInt();
        // White must hold at the exact pixel, as a search for the darkest one nearby could only
        // make it stricter by catching a line. Lines get the search, since they may be rasterised
        // one pixel to either side.
        const int got = grey == 255 ? qGreen(image.pixel(x, y)) : darkest(image, x, y);
        QVERIFY2(std::abs(got - grey) <= 3, qPrintable(probe + QLatin1Char(' ') + QString::number(got)));
    }
}

void TestViewOverlays::backgroundPictureInFrontViewOnly_data()
{
    QTest::addColumn<int>("viewType");
    QTest::addColumn<bool>("picture");
    QTest::newRow("front view") << 0 << true;
    QTest::newRow("left view") << 1 << false;
}

void TestViewOverlays::backgroundPictureInFrontViewOnly()
{
    QFETCH(int, viewType);
    QFETCH(bool, picture);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("picture.png"));
    // The file only has to exist as a valid picture. Its pixels do not matter, because RedPicture
    // paints its square whatever the picture holds.
    QImage(4, 4, QImage::Format_RGB32).save(file);
    m_canvas.scenario->configGlobal()->setBackgroundImage(file);
    // Has to come before addCanvasObject(), which requests the kind-4 resource straight away.
    S3DResourceManager::registerKind(4, [](int s, int i, const QString &t) { return new RedPicture(s, i, t); });
    m_canvas.view->setViewType(viewType);
    addCanvasObject();
    const QImage image = m_canvas.view->grabFramebuffer();
    // Centre of the canvas: the picture there (front view), white otherwise.
    const QRgb centre = image.pixel(95, 95);
    if (picture) {
        QVERIFY2(near(centre, QColor(255, 0, 0)), qPrintable(rgb(centre)));
        // Over the picture the 100-unit line is black with alpha 71, not grey.
        const QRgb line = image.pixel(100, 85);
        const QRgb line2 = image.pixel(99, 85);
        const QRgb dark = qRed(line) < qRed(line2) ? line : line2;
        // Black at alpha 71 leaves 255 - 71 = 184 of the red and adds no green or blue. A line in
        // opaque grey would bring green and blue with it and fail here.
        QVERIFY2(near(dark, QColor(255 - 71, 0, 0), 6), qPrintable(rgb(dark)));
    } else {
        QVERIFY2(qRed(centre) == qGreen(centre), qPrintable(rgb(centre)));
    }
    // The registration is static and outlasts the canvas, so an empty factory replaces this one
    // before later tests request kind 4.
    S3DResourceManager::registerKind(4, {});
}

// ---- hierarchy box ----

void TestViewOverlays::hierarchyBoxColours_data()
{
    // Several entries may be joined by commas. The keyword "path" sets the icon path; others
    // become variables of the hierarchy.
    QTest::addColumn<QString>("icon"); // keyword=value set on the hierarchy
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("look"); // green, faint or dark-green; then the centre

    QTest::newRow("plain") << "" << false << "green none";
    QTest::newRow("plain selected") << "" << true << "dark-green none";
    QTest::newRow("node icon") << "NODE-ICON=a.png" << false << "faint yellow";
    QTest::newRow("close icon") << "CLOSE-ICON-IMAGE=b.png" << false << "faint yellow";
    QTest::newRow("2D icon") << "GUI-NODE-2D-ICON=c.png" << false << "faint yellow";
    // An icon variable that is present but empty does not count as an icon and must not stop the
    // search through the remaining keywords.
    QTest::newRow("empty value goes on to the next") << "NODE-ICON=,GUI-NODE-2D-ICON=c.png" << false
                                                     << "faint yellow";
    QTest::newRow("icon path") << "path=d.png" << false << "faint yellow";
    // Selection outweighs the icon in the look of the faces: they turn green instead of faint
    // grey, and the icon itself turns blue.
    QTest::newRow("icon, selected") << "NODE-ICON=a.png" << true << "dark-green blue";
}

void TestViewOverlays::hierarchyBoxColours()
{
    QFETCH(QString, icon);
    QFETCH(bool, selected);
    QFETCH(QString, look);

    SHierarchy *h = nested(QRectF(120, 120, 60, 60)); // scene 20..80
    // Clears any path the hierarchy started with, so that the plain rows really have no icon.
    h->setIconPath(QString());
    for (const QString &entry : icon.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString keyword = entry.section(QLatin1Char('='), 0, 0);
        const QString value = entry.section(QLatin1Char('='), 1);
        if (keyword == QLatin1String("path"))
            h->setIconPath(value);
        else
            h->addVariable(keyword, value);
    }
    S3DObject *object = addHierarchyObject(h);
    object->setSelected(selected);
    // Confirms that the test's box is alone in the scene, which the later calls to objectAt(0)
    // rely on.
    QCOMPARE(m_canvas.scene->objectCount(), 1);
    const QImage image = m_canvas.view->grabFramebuffer();
    const QRgb background = image.pixel(1, 1);
    const QRgb face = image.pixel(165, 25); // inside the box, off the icon
    const QString faceLook = look.section(QLatin1Char(' '), 0, 0);
    const QString centreLook = look.section(QLatin1Char(' '), 1, 1);
    // Sum of the green and red differences from the background: a measure of opacity, since a more
    // opaque face moves further from what lies behind it.
    const int distance = std::abs(qGreen(face) - qGreen(background)) + std::abs(qRed(face) - qRed(background));
    if (faceLook == QLatin1String("faint")) {
        // Grey at a quarter: the hue stays grey.
        QVERIFY2(std::abs(qRed(face) - qGreen(face)) <= 6 && face != background, qPrintable(rgb(face)));
    } else {
        QVERIFY2(qGreen(face) > qRed(face) + 30 && qGreen(face) > qBlue(face) + 20, qPrintable(rgb(face)));
        // The selected box is more opaque: further from the background.
        m_canvas.scene->objectAt(0)->setSelected(!selected);
        const QRgb other = m_canvas.view->grabFramebuffer().pixel(165, 25);
        const int otherDistance =
            std::abs(qGreen(other) - qGreen(background)) + std::abs(qRed(other) - qRed(background));
        QVERIFY2(selected ? distance > otherDistance : distance < otherDistance,
                 qPrintable(rgb(face) + rgb(other)));
        // Put back because the centre is read from a new frame below and compared with the face
        // colour of the first one.
        m_canvas.scene->objectAt(0)->setSelected(selected);
    }
    // Middle of the box: scene (50, 50), where the icon sits if there is one. Without an icon it
    // must match the face exactly.
    const QRgb centre = m_canvas.view->grabFramebuffer().pixel(150, 50);
    if (centreLook == QLatin1String("none"))
        QVERIFY2(centre == face, qPrintable(rgb(centre) + rgb(face)));
    else if (centreLook == QLatin1String("yellow"))
        QVERIFY2(near(centre, QColor(255, 255, 0), 30), qPrintable(rgb(centre)));
    else
        QVERIFY2(qBlue(centre) > qRed(centre) + 60 && qBlue(centre) > qGreen(centre) + 40, qPrintable(rgb(centre)));
}

void TestViewOverlays::wireSphereWithoutPatterns()
{
    // The node has no antenna patterns set, which is the case where a plain wire sphere is drawn
    // instead.
    SNode3D *node = m_canvas.addNode(SVector3(0, 0, 0));
    m_canvas.view->extraDraw = [&] { m_canvas.view->drawNodeAntennaPatterns(node->id()); };
    // A radius of 100 units fills the 200-pixel view: its wires cross the
    // middle rows in the pattern colour.
    const QImage image = m_canvas.view->grabFramebuffer();
    int cyan = 0;
    for (int x = 0; x < image.width(); ++x)
        if (near(image.pixel(x, 60), QColor(0, 200, 200), 40))
            ++cyan;
    QVERIFY2(cyan >= 4, qPrintable(QString::number(cyan)));
    // Wire, not a solid ball: most of that row is not sphere.
    QVERIFY(cyan < image.width() / 2);
}

// ---- watermark ----

void TestViewOverlays::watermarkInFlatViewsOnly_data()
{
    QTest::addColumn<int>("viewType");
    QTest::addColumn<bool>("shown");
    QTest::newRow("front") << 0 << true;
    QTest::newRow("left") << 1 << true;
    QTest::newRow("top") << 2 << true;
    QTest::newRow("perspective type") << 3 << false;
}

void TestViewOverlays::watermarkInFlatViewsOnly()
{
    QFETCH(int, viewType);
    QFETCH(bool, shown);
    m_canvas.view->setViewType(viewType);
    const QImage image = m_canvas.view->grabFramebuffer();
    const QRgb background = image.pixel(1, 1);
    // Root 200 wide: 40 units (pixels) wide, 10 high, from the centre to the
    // right, 20 pixels above the bottom edge.
    int differing = 0;
    // The place is 40 by 10 pixels, from column 100 and row 170; one column is left off at either
    // side, so 380 pixels are compared.
    for (int y = 170; y < 180; ++y)
        for (int x = 101; x < 139; ++x)
            if (image.pixel(x, y) != background)
                ++differing;
    // One comparison serves both outcomes: the flat views need more than 20 changed pixels, and
    // the perspective type must not exceed that.
    QCOMPARE(differing > 20, shown);
    // Nothing of it outside that place.
    for (int x = 0; x < 99; ++x)
        QCOMPARE(image.pixel(x, 175), background);
}

void TestViewOverlays::watermarkNeverPicked()
{
    // Scene (-80, 80) is pixel (20, 20), far from the watermark, so the two picks below cannot
    // touch the same thing.
    SNode3D *node = m_canvas.addNode(SVector3(-80, 80, 0));
    QVERIFY(node);
    // Paints once first, so the watermark has been drawn before picking is tried on it.
    m_canvas.view->grabFramebuffer();
    // Pixel (120, 175) lies inside the watermark's place. -1 means nothing was hit, and the node
    // is the first object, index 0.
    QCOMPARE(m_canvas.view->pickObject(120, 175), -1);
    QCOMPARE(m_canvas.view->pickObject(20, 20), 0);
    // The hit pass under the cursor does not clear the loaded flag.
    QList<SHitRecord> hits;
    m_canvas.view->hitRecordsAt(hits, 120, 175);
    QCOMPARE(hits.size(), 0);
}

void TestViewOverlays::watermarkNeverHidesElements()
{
    // A device's 20-pixel icon straddling the watermark's place (pixels
    // 101 to 140 across, 170 to 180 down).
    QVERIFY(m_canvas.addNode(SVector3(20, -75, 0)));
    // The same view over a picture of solid black ink, read from an
    // installation of its own.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("gui/icons/3DGUI"))));
    // Four times as wide as high, like the 40 by 10 place it is drawn in. Solid black is the worst
    // case for hiding what lies below.
    QImage ink(128, 32, QImage::Format_ARGB32);
    ink.fill(Qt::black);
    QVERIFY(ink.save(home.filePath(QStringLiteral("gui/icons/3DGUI/watermark.png"))));
    const QByteArray stage = qgetenv("KELIO_HOME");
    // The variable must point to the temporary folder until the new view has painted its first
    // frame, as that is when it reads the picture.
    qputenv("KELIO_HOME", QFile::encodeName(home.path()));
    STestOrthoView inked(0);
    inked.resize(CanvasTest::kSize, CanvasTest::kSize);
    inked.show();
    const bool exposed = QTest::qWaitForWindowExposed(&inked);
    inked.grabFramebuffer();
    // Restored before the exposure is verified. QVERIFY returns on failure, so checking first
    // would leave later tests with a folder that no longer exists.
    qputenv("KELIO_HOME", stage);
    QVERIFY(exposed);
    // Both views now show the same scene and differ only in the watermark picture they loaded.
    inked.setScene(m_canvas.scene.data());

    struct Case
    {
        const char *picture;
        STestOrthoView *view;
    };
    for (const Case &c : {Case{"the installed picture", m_canvas.view.get()}, Case{"solid ink", &inked}}) {
        const QImage image = c.view->grabFramebuffer();
        const QRgb background = image.pixel(1, 1);
        int marked = 0;
        // The range goes ten pixels beyond the watermark on each side, so marks outside its place
        // are held to the same limit.
        for (int y = 160; y < 190; ++y) {
            for (int x = 90; x < 150; ++x) {
                // The icon covers 110 to 130 both ways from 165 down; its
                // edge pixels may go either way.
                const bool edge = ((x == 110 || x == 130) && y >= 165 && y <= 185) ||
                                  ((y == 165 || y == 185) && x >= 110 && x <= 130);
                if (edge)
                    continue;
                const bool icon = x > 110 && x < 130 && y > 165 && y < 185;
                // What the pixel would show without a watermark: the device's green square or the
                // bare background.
                const QColor under = icon ? QColor(Qt::green) : QColor(background);
                const QRgb seen = image.pixel(x, y);
                // The largest change over the three channels, so a tint in just one of them counts
                // in full.
                const int change = std::max({std::abs(qRed(seen) - under.red()), std::abs(qGreen(seen) - under.green()),
                                             std::abs(qBlue(seen) - under.blue())});
                // Faint: an eighth of the range at most, wherever it lies.
                QVERIFY2(change <= 32, qPrintable(QStringLiteral("%1 at (%2, %3): %4 over %5")
                                                      .arg(QLatin1String(c.picture))
                                                      .arg(x)
                                                      .arg(y)
                                                      .arg(rgb(seen), rgb(under.rgb()))));
                // A change below 8 is taken as too weak to see. Together with the limit above, a
                // visible mark changes a pixel by 8 to 32 steps.
                if (change >= 8)
                    ++marked;
            }
        }
        // Yet there to be seen.
        QVERIFY2(marked >= 40, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.picture)).arg(marked)));
    }
}

// ---- heads-up items ----

void TestViewOverlays::hudItemsOnlyWithLegend()
{
    auto *hud = new CountingHud;
    m_canvas.scene->appendObject(hud);
    auto *hidden = new CountingHud;
    hidden->setVisible(false);
    m_canvas.scene->appendObject(hidden);

    m_canvas.states()->setShowLegend(true);
    m_canvas.view->grabFramebuffer();
    // Exactly one draw for one frame; the hidden item stays at zero although the legend is on.
    QCOMPARE(hud->draws, 1);
    QCOMPARE(hidden->draws, 0);
    // Window coordinates centred on the widget: 2 / 200.
    QVERIFY2(std::fabs(hud->projectionScale - 0.01) < 1e-6, qPrintable(QString::number(hud->projectionScale)));

    // Without the legend another frame must not raise the count, so it stays at 1.
    m_canvas.states()->setShowLegend(false);
    m_canvas.view->grabFramebuffer();
    QCOMPARE(hud->draws, 1);
    int index = -1;
    // Items can still be hit while the legend is off. The widget centre lies in the squares of
    // both items, and the visible one at index 0 is found, not the hidden one at index 1.
    QVERIFY(m_canvas.view->hitHudAt(100, 100, index) >= 1);
    QCOMPARE(index, 0);
}

// ---- waypoint paths ----

void TestViewOverlays::waypointPath_data()
{
    QTest::addColumn<bool>("ownHeight");
    QTest::addColumn<bool>("showWaypoint");
    // In the top view a height z is drawn at row 100 - z, so altitude 5 gives row 95 and altitude
    // 50 gives row 50.
    QTest::addColumn<int>("row"); // widget row of the dashes; -1 none

    // Top view: altitude up. Waypoints at altitude 50; flat paths at 5.
    QTest::newRow("flat at 5") << false << true << 95;
    QTest::newRow("own heights") << true << true << 50;
    QTest::newRow("switched off") << true << false << -1;
}

void TestViewOverlays::waypointPath()
{
    QFETCH(bool, ownHeight);
    QFETCH(bool, showWaypoint);
    QFETCH(int, row);
    m_canvas.view->setViewType(2);
    m_canvas.states()->setShowWaypoint(showWaypoint);
    SNode3D *node = KelioTest::addDevice(m_canvas.scenario);
    // The path runs from x = -80 over -20 to 80, which is column 20 to 180. The search from 30 to
    // 170 stays clear of both ends.
    node->setDisplayPosition(-80, 0, 50);
    for (double x : {-20.0, 80.0}) {
        auto *waypoint = new SWayPoint;
        node->addWaypoint(waypoint);
        waypoint->setDisplayPosition(x, 0, 50);
    }
    m_canvas.view->extraDraw = [&] { m_canvas.view->drawMobilityPath(node, ownHeight); };
    const QImage image = m_canvas.view->grabFramebuffer();
    // Counts bluish pixels in three rows, as the line may be rasterised one row off. The wide
    // tolerance of 60 accepts softened dash ends.
    auto blueIn = [&](int y, int x0, int x1) {
        int blue = 0;
        for (int yy = y - 1; yy <= y + 1; ++yy)
            for (int x = x0; x <= x1; ++x)
                if (near(image.pixel(x, yy), QColor(0, 0, 255), 60))
                    ++blue;
        return blue;
    };
    // With the switch off, neither the flat row nor the row at the waypoints' own height may show
    // a path.
    if (row < 0) {
        QCOMPARE(blueIn(95, 30, 170) + blueIn(50, 30, 170), 0);
        return;
    }
    // Dashed: blue dashes with gaps between them along the row.
    const int blue = blueIn(row, 30, 170);
    QVERIFY2(blue > 10, qPrintable(QString::number(blue)));
    // Three rows of 141 columns are 423 pixels, and the limit is half of them, 211.
    QVERIFY2(blue < 3 * 141 / 2, qPrintable(QString::number(blue)));
    // The path must follow one height only, so the row belonging to the other setting has to be
    // empty.
    QCOMPARE(blueIn(ownHeight ? 95 : 50, 30, 170), 0);
}

// ---- weather polygon ----

void TestViewOverlays::weatherPolygon_data()
{
    QTest::addColumn<int>("corners");
    QTest::addColumn<bool>("collecting");
    QTest::addColumn<bool>("outline");
    QTest::addColumn<QString>("fill"); // colour inside, "bg" for none

    // Two points enclose no area, so the inside keeps the background colour, but the line between
    // them still shows.
    QTest::newRow("two points: points and a line, no fill") << 2 << true << true << "bg";
    QTest::newRow("square while collecting") << 4 << true << true << "grey";
    QTest::newRow("square while editing") << 4 << false << false << "blue-grey";
}

void TestViewOverlays::weatherPolygon()
{
    QFETCH(int, corners);
    QFETCH(bool, collecting);
    QFETCH(bool, outline);
    QFETCH(QString, fill);
    const QVector<SVector3> square{{-50, -50, 0}, {50, -50, 0}, {50, 50, 0}, {-50, 50, 0}};
    // polygonVertices() gives a reference, so the assignment changes the scene's own list. The
    // two-point case is the square's bottom edge, which lets both cases use the same outline
    // check.
    m_canvas.scene->polygonVertices() = corners == 2 ? QVector<SVector3>{{-50, -50, 0}, {50, -50, 0}} : square;
    m_canvas.scene->setDrawingPolygon(collecting);
    bool cullingAfter = false;
    // While corners are being collected the view paints the polygon by itself, and the hook only
    // reads the culling state. Otherwise the hook draws the polygon and then checks that culling
    // was switched on again.
    m_canvas.view->extraDraw = [&] {
        if (!collecting)
            m_canvas.view->drawWeatherPolygon();
        cullingAfter = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    };
    const QImage image = m_canvas.view->grabFramebuffer();
    // Later drawing of the frame (and of later frames) still culls.
    QVERIFY(cullingAfter);
    m_canvas.scene->setDrawingPolygon(false);
    const QRgb background = image.pixel(1, 1);
    // The bottom edge runs along row 150.
    int blue = 0;
    // Searches 81 columns well inside the edge, which runs from column 50 to 150. More than 40
    // strongly blue pixels count as an outline.
    for (int y = 149; y <= 151; ++y)
        for (int x = 60; x <= 140; ++x)
            if (qBlue(image.pixel(x, y)) > qRed(image.pixel(x, y)) + 100)
                ++blue;
    QCOMPARE(blue > 40, outline);
    const QRgb inside = image.pixel(100, 100);
    if (fill == QLatin1String("bg")) {
        QCOMPARE(inside, background);
    } else if (fill == QLatin1String("grey")) {
        // (120, 120, 120) at alpha 120 over the background grey.
        const double a = 120.0 / 255;
        // Ordinary alpha blending: 120 / 255 is about 0.47, so a background of 192, for example,
        // would give 192 * 0.53 + 120 * 0.47, about 158.
        const int expected = int(qRed(background) * (1 - a) + 120 * a);
        QVERIFY2(near(inside, QColor(expected, expected, expected), 4), qPrintable(rgb(inside)));
    } else {
        // The fill is (120, 120, 200) at alpha 60, about 0.24. A background of 192 would give
        // about 175 in red and green and 193 in blue, hence the bluish grey.
        const double a = 60.0 / 255;
        const QColor expected(int(qRed(background) * (1 - a) + 120 * a), int(qGreen(background) * (1 - a) + 120 * a),
                              int(qBlue(background) * (1 - a) + 200 * a));
        QVERIFY2(near(inside, expected, 4), qPrintable(rgb(inside)));
    }
}

// ---- hierarchy pictures ----

void TestViewOverlays::hierarchyPictureCapturedOnce()
{
    SHierarchy *h = nested(QRectF(120, 120, 40, 40)); // scene 20..60, window 120..160
    // Width zero: a region without area, for which no texture may be made.
    SHierarchy *flat = nested(QRectF(20, 20, 0, 30));
    addHierarchyObject(h);
    addHierarchyObject(flat);
    // Red over the region, then the capture, as a front view's pass does.
    m_canvas.view->extraDraw = [&] {
        // Lighting would change the plain red, and the depth test could let objects already drawn
        // hide the square.
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glColor3ub(255, 0, 0);
        glBegin(GL_QUADS);
        // The square reaches 5 units beyond the region of 20 to 60 on all sides, so the captured
        // picture is red right up to its edge.
        glVertex2d(15, 15);
        glVertex2d(65, 15);
        glVertex2d(65, 65);
        glVertex2d(15, 65);
        glEnd();
        m_canvas.view->captureHierarchyThumbnails();
    };
    m_canvas.view->grabFramebuffer();
    QVERIFY(h->hasSnapshotTexture());
    const unsigned int first = h->snapshotTexture();
    QVERIFY(first != 0);
    // No picture of an empty region.
    QVERIFY(!flat->hasSnapshotTexture());

    // The texture belongs to the view's context, and outside a paint that context is not current
    // by itself.
    m_canvas.view->makeCurrent();
    GLint w = 0;
    GLint hgt = 0;
    glBindTexture(GL_TEXTURE_2D, first);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &hgt);
    QVERIFY(w > 0 && hgt > 0);
    // Four bytes for a pixel. The texture's size is queried and not assumed, and the check above
    // keeps an empty one from reaching the index below.
    QVector<uchar> pixels(w * hgt * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    m_canvas.view->doneCurrent();
    // Byte offset of the middle pixel: for a texture of 64 by 64 it would be (32 * 64 + 32) * 4 =
    // 8320.
    const int middle = ((hgt / 2) * w + w / 2) * 4;
    QVERIFY2(pixels[middle] > 200 && pixels[middle + 1] < 40 && pixels[middle + 2] < 40,
             qPrintable(QStringLiteral("%1 %2 %3").arg(pixels[middle]).arg(pixels[middle + 1]).arg(pixels[middle + 2])));

    // Later paints keep it.
    m_canvas.view->grabFramebuffer();
    // The same texture name after another paint means that the valid picture was reused and not
    // captured afresh.
    QCOMPARE(h->snapshotTexture(), first);

    // Marked stale: captured again, and the old texture freed.
    h->setSnapshotValid(false);
    m_canvas.view->grabFramebuffer();
    QVERIFY(h->hasSnapshotTexture());
    m_canvas.view->makeCurrent();
    // GL may hand out a freed name again for the new texture. So the old one counts as alive only
    // if its name is still a texture and the hierarchy now uses a different one.
    const bool oldAlive = glIsTexture(first) == GL_TRUE && h->snapshotTexture() != first;
    m_canvas.view->doneCurrent();
    QVERIFY(!oldAlive);
}

void TestViewOverlays::hierarchyPictureClipsToWindow()
{
    // Half of it lies right of the window: scene 60..140, window 160..240.
    SHierarchy *h = nested(QRectF(160, 60, 80, 80));
    addHierarchyObject(h);
    m_canvas.view->extraDraw = [&] {
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glColor3ub(0, 255, 0);
        // Green covers the right half of the scene up to the window's edge at x = 100, so the
        // visible part of the region is green throughout.
        glBegin(GL_QUADS);
        glVertex2d(0, -100);
        glVertex2d(100, -100);
        glVertex2d(100, 100);
        glVertex2d(0, 100);
        glEnd();
        m_canvas.view->captureHierarchyThumbnails();
    };
    m_canvas.view->grabFramebuffer();
    QVERIFY(h->hasSnapshotTexture());
    m_canvas.view->makeCurrent();
    GLint w = 0;
    GLint hgt = 0;
    glBindTexture(GL_TEXTURE_2D, h->snapshotTexture());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &hgt);
    QVector<uchar> pixels(w * hgt * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    m_canvas.view->doneCurrent();
    // Left quarter: what the window showed (green); right quarter: clear.
    const int row = hgt / 2;
    // A quarter of the way across the region is window column 180, inside the view. Three quarters
    // is column 220, past the edge at 200, where there is nothing to copy.
    const uchar *left = &pixels[(row * w + w / 4) * 4];
    const uchar *right = &pixels[(row * w + 3 * w / 4) * 4];
    QVERIFY2(left[1] > 200 && left[0] < 40, qPrintable(QStringLiteral("%1 %2").arg(left[0]).arg(left[1])));
    // Alpha must be zero as well as green, so the part beyond the window is transparent and not
    // black or left-over pixels.
    QVERIFY2(right[3] == 0 && right[1] == 0, qPrintable(QStringLiteral("%1 %2").arg(right[1]).arg(right[3])));
}

// ---- the measuring box ----

void TestViewOverlays::measureBoxText_data()
{
    QTest::addColumn<int>("viewType");
    QTest::addColumn<bool>("latLon");
    QTest::addColumn<SVector3>("start");
    QTest::addColumn<SVector3>("end");
    QTest::addColumn<QStringList>("lines");

    // W and H are 3 and 4 and the diagonal D is 5. The depth values 30 and 99 do not enter,
    // because the front view shows only X and Y.
    QTest::newRow("front: X and Y") << 0 << false << SVector3(10, 20, 30) << SVector3(13, 24, 99)
                                   << QStringList{"Start:(X=10 m, Y=20 m)", "  End:(X=13 m, Y=24 m)",
                                                  " Size:(W=3 m, H=4 m, D=5 m)"};
    // Y runs from 0 to -5 and still gives a width of 5: sizes have no sign. The height is 18 - 6 =
    // 12 and the diagonal 13.
    QTest::newRow("left: Y and Z") << 1 << false << SVector3(7, 0, 6) << SVector3(9, -5, 18)
                                  << QStringList{"Start:(Y=0 m, Z=6 m)", "  End:(Y=-5 m, Z=18 m)",
                                                 " Size:(W=5 m, H=12 m, D=13 m)"};
    QTest::newRow("top: X and Z") << 2 << false << SVector3(-8, 1, 0) << SVector3(0, 2, -15)
                                 << QStringList{"Start:(X=-8 m, Z=0 m)", "  End:(X=0 m, Z=-15 m)",
                                                " Size:(W=8 m, H=15 m, D=17 m)"};
    // Large and small values are cut to six digits, switching to exponent form where needed, and
    // equal corners give a size of zero.
    QTest::newRow("six significant digits") << 0 << false << SVector3(1234567.0, 0.1234567, 0)
                                           << SVector3(1234567.0, 0.1234567, 0)
                                           << QStringList{"Start:(X=1.23457e+06 m, Y=0.123457 m)",
                                                          "  End:(X=1.23457e+06 m, Y=0.123457 m)",
                                                          " Size:(W=0 m, H=0 m, D=0 m)"};
    // The vector's parts are latitude, longitude and altitude, and all three are printed even
    // though the view type would leave one out in metres.
    QTest::newRow("lat/lon zero size") << 2 << true << SVector3(45.5, -73.25, 12) << SVector3(45.5, -73.25, 12)
                                      << QStringList{"Start:(Lat=45.5, Lng=-73.25, Alt=12)",
                                                     "  End:(Lat=45.5, Lng=-73.25, Alt=12)",
                                                     " Size:(W=0 m, H=0 m, D=0 m)"};
    // Both sides keep the second corner's altitude, so a box that only
    // climbs is as wide and as high as it is long.
    QTest::newRow("lat/lon altitude in every size")
        << 0 << true << SVector3(10, 20, 0) << SVector3(10, 20, 1000)
        << QStringList{"Start:(Lat=10, Lng=20, Alt=0)", "  End:(Lat=10, Lng=20, Alt=1000)",
                       " Size:(W=1000 m, H=1000 m, D=1000 m)"};
    QTest::newRow("perspective: none") << 3 << false << SVector3(0, 0, 0) << SVector3(1, 1, 1) << QStringList{};
}

void TestViewOverlays::measureBoxText()
{
    QFETCH(int, viewType);
    QFETCH(bool, latLon);
    QFETCH(SVector3, start);
    QFETCH(SVector3, end);
    QFETCH(QStringList, lines);
    QCOMPARE(SBaseView::measureBoxText(viewType, latLon, start, end), lines);
}

void TestViewOverlays::measureBoxDrawnWhileDragging()
{
    STestOrthoView *view = m_canvas.view.get();
    // The hook updates the area box during the frame, so the grab below paints the box for the
    // drag as it stands.
    view->extraDraw = [view] { view->updateAreaBox(); };
    QTest::mousePress(view, Qt::LeftButton, {}, Canvas::pixel(-50, -50));
    // In a move event the changed button is NoButton, and the held left button is given in the set
    // of pressed buttons. That set is what makes it a drag and not plain hovering.
    QMouseEvent move(QEvent::MouseMove, QPointF(Canvas::pixel(30, 10)),
                     QPointF(view->mapToGlobal(Canvas::pixel(30, 10))), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QVERIFY(view->isAreaBoxValid());
    // Taken before the release, because the box belongs to a drag that is still going on.
    const QImage image = view->grabFramebuffer();
    QTest::mouseRelease(view, Qt::LeftButton, {}, Canvas::pixel(30, 10));

    // Half-transparent blue over the grey ground inside, the ground outside.
    const QRgb inside = image.pixel(Canvas::pixel(-10, -20));
    QVERIFY2(qBlue(inside) > qRed(inside) + 60, qPrintable(rgb(inside)));
    const QRgb outside = image.pixel(Canvas::pixel(60, 60));
    QVERIFY2(std::abs(qBlue(outside) - qRed(outside)) < 20, qPrintable(rgb(outside)));

    const QVector<SQueuedLabel> labels = view->paintedLabels();
    QStringList texts;
    for (const SQueuedLabel &label : labels) {
        // Labels without a font of their own are other scene text and not lines of the measuring
        // box.
        if (!label.font)
            continue;
        texts << label.text;
        QCOMPARE(label.x, 20.0);
        // The text was appended just above, so size() counts this line too: the three lines sit at
        // 20, 40 and 60.
        QCOMPARE(label.y, 20.0 * texts.size());
        QCOMPARE(label.font->family(), QStringLiteral("Courier"));
        QCOMPARE(label.color, QColor(Qt::black));
    }
    // Scenario points are scene points plus (100, 100); the front view's
    // box lies one unit toward the viewer.
    QCOMPARE(texts, (QStringList{"Start:(X=50 m, Y=50 m)", "  End:(X=130 m, Y=110 m)",
                                 " Size:(W=80 m, H=60 m, D=100 m)"}));
}

void TestViewOverlays::measureBoxTextStaysPutWhenZoomed()
{
    STestOrthoView *view = m_canvas.view.get();
    // The box has fixed scene corners, so zooming changes its size on screen while its text must
    // keep its widget position.
    view->extraDraw = [view] { view->drawMeasureBox(-20, -20, 1, 20, 20, 1, false); };
    const auto positions = [view] {
        view->grabFramebuffer();
        QList<QPointF> at;
        for (const SQueuedLabel &label : view->paintedLabels())
            if (label.font)
                at << QPointF(label.x, label.y);
        return at;
    };
    const QList<QPointF> before = positions();
    // Makes sure that three lines were found; otherwise the comparisons below would also hold for
    // empty lists.
    QCOMPARE(before.size(), 3);
    // Zooms one way and then further the other way, so the text is checked on both sides of the
    // starting scale.
    view->zoomBy(50);
    QCOMPARE(positions(), before);
    view->zoomBy(-300);
    QCOMPARE(positions(), before);
}

void TestViewOverlays::measureBoxWithoutTextIn3D()
{
    STestOrthoView *view = m_canvas.view.get();
    view->setViewType(3);
    view->extraDraw = [view] { view->drawMeasureBox(-20, -20, 1, 20, 20, 1, false); };
    view->grabFramebuffer();
    // Looks for the first line's prefix only, and other labels are allowed. A frame without labels
    // passes too.
    for (const SQueuedLabel &label : view->paintedLabels())
        QVERIFY2(!label.text.contains(QLatin1String("Start:")), qPrintable(label.text));
}


// Supplies a main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestViewOverlays)
#include "tst_viewoverlays.moc"
