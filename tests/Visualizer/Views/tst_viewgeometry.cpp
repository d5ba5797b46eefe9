// The view maths that needs no GL context: the resize box and its
// normalisation, coordinates, distances, label texts and the frame counter.

#include "Visualizer/Views/SViewGeometry.h"
#include "support/TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QRegularExpression>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QTest>

#include <cmath>
#include <cstring>

namespace {
using Box = std::array<double, 4>; // left, right, bottom, top

// Copies the four edges in the order left, right, bottom, top. The near and far planes stay as
// SProjectionState's default construction leaves them.
SProjectionState boxOf(const Box &b)
{
    SProjectionState s;
    s.left = b[0];
    s.right = b[1];
    s.bottom = b[2];
    s.top = b[3];
    return s;
}

// The tolerance is relative to b, with a floor of 1e-9 for values below 1, so b has to be the
// expected value. For b = 15000 it is 1.5e-5, for b = 0.0055 it is 1e-9. A NaN in a compares false
// and so fails.
bool near(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
}
} // namespace

// QTest moves column values through the meta-type system, so types used in addColumn and QFETCH
// are declared here. The Box alias also keeps the comma of std::array<double, 4> out of the
// macro's argument.
Q_DECLARE_METATYPE(SVector3)
Q_DECLARE_METATYPE(Box)

class TestViewGeometry : public QObject
{
    Q_OBJECT
private slots:
    // QTest pairs a slot with the one of the same name plus _data and runs it once for each row
    // that one adds. Slots without such a partner run once.
    void pixelGridBox_data();
    void pixelGridBox();
    void fitBox_data();
    void fitBox();
    void portraitThenLandscapeKeepsWidth();
    void squareRectangle();
    void coordinates_data();
    void coordinates();
    void axisSelection();
    void distance_data();
    void distance();
    void labelTexts();
    void labelOffset_data();
    void labelOffset();
    void applicationPoints();
    void annotationElision();
    void hierarchyBox();
    void shortArrowHasNoHead();
    void antennaIndexStaysInRow();
    void frustum();
    void frameCounterCoversAllViews();
    void defaultArtworkIsInstalled();
};

// The expected edges are half the size in integer arithmetic on either side of zero, so an odd
// size loses its last pixel.
void TestViewGeometry::pixelGridBox_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<Box>("expected");
    QTest::newRow("even") << 200 << 100 << Box{-100, 100, -50, 50};
    // 101 / 2 is 50 and 51 / 2 is 25, so the box spans 100 by 50 units for 101 by 51 pixels.
    QTest::newRow("odd width truncates") << 101 << 51 << Box{-50, 50, -25, 25};
    // The height becomes 1, and 1 / 2 is 0, so bottom and top coincide.
    QTest::newRow("height 0 counts as 1") << 10 << 0 << Box{-5, 5, 0, 0};
    QTest::newRow("height 3") << 10 << 3 << Box{-5, 5, -1, 1};
}

void TestViewGeometry::pixelGridBox()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(Box, expected);
    SProjectionState s;
    SViewGeometry::pixelGridBox(s, w, h);
    QCOMPARE(s.left, expected[0]);
    QCOMPARE(s.right, expected[1]);
    QCOMPARE(s.bottom, expected[2]);
    QCOMPARE(s.top, expected[3]);
    // The depth range is a constant and does not follow the widget size.
    QCOMPARE(s.nearPlane, -50000000.0);
    QCOMPARE(s.farPlane, 50000000.0);
}

// Each row gives the widget size, the box before the fit and the box after it. The side that is
// kept sets the scale; the other one is recomputed around its old centre, which is why several
// rows can start it with equal edges.
void TestViewGeometry::fitBox_data()
{
    // Hierarchy ranges: x 0..1000, y 0..500 (E = 1000, S = 1e-4).
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("viewType");
    QTest::addColumn<bool>("latLon");
    QTest::addColumn<Box>("start");
    QTest::addColumn<Box>("expected");
    QTest::addColumn<bool>("portrait");

    // Height 100 stays and the aspect is 200 / 100 = 2, so the width becomes 200 around the old
    // centre 5: -95 to 105.
    QTest::newRow("landscape keeps height") << 200 << 100 << 0 << false << Box{0, 10, 0, 100}
                                            << Box{-95, 105, 0, 100} << false;
    // Equal sides count as landscape: the height 100 is kept and the width is stretched from 10 to
    // 100 around 5.
    QTest::newRow("square is landscape") << 100 << 100 << 0 << false << Box{0, 10, 0, 100} << Box{-45, 55, 0, 100}
                                         << false;
    // The height 40000 is cut to 10 * 1000 = 10000 around its centre 10000. The width follows from
    // the clamped height: 20000 around 5.
    QTest::newRow("landscape zoom-out clamp 10E") << 200 << 100 << 0 << false << Box{0, 10, -10000, 30000}
                                                  << Box{-9995, 10005, 5000, 15000} << false;
    // The height 0.001 is raised to 0.01 around 0.0005, and the width becomes twice that around 5.
    QTest::newRow("landscape zoom-in clamp") << 200 << 100 << 0 << false << Box{0, 10, 0, 0.001}
                                             << Box{4.99, 5.01, -0.0045, 0.0055} << false;
    // Width 100 stays and the height becomes 100 * 300 / 100 = 300 around 5: -145 to 155.
    QTest::newRow("portrait keeps width") << 100 << 300 << 0 << false << Box{0, 100, 0, 10} << Box{0, 100, -145, 155}
                                          << true;
    // The width 40000 is cut to 10000 before the height is derived, which gives 20000 around 0.
    QTest::newRow("portrait zoom-out clamp") << 100 << 200 << 2 << false << Box{-20000, 20000, 0, 0}
                                             << Box{-5000, 5000, -10000, 10000} << true;
    // The same floor of 0.01 as in landscape, here on the width; the height is 0.02 around 0.
    QTest::newRow("portrait zoom-in clamp") << 100 << 200 << 0 << false << Box{0, 0.001, 0, 0}
                                            << Box{-0.0045, 0.0055, -0.01, 0.01} << true;
    // Lat/lon: S and E are times 3600; a side view scales the ratio.
    QTest::newRow("portrait lat/lon side view") << 100 << 200 << 1 << true << Box{0, 100, 0, 0}
                                                << Box{0, 100, -100 * 0.03235526372503472, 100 * 0.03235526372503472}
                                                << true;
    // View type 0 takes no extra ratio in lat/lon: a width of 100 at 100 by 200 pixels gives a
    // height of 200.
    QTest::newRow("portrait lat/lon front view") << 100 << 200 << 0 << true << Box{0, 100, 0, 0}
                                                 << Box{0, 100, -100, 100} << true;
    // The side view's factor belongs to the portrait branch. In landscape the width is plainly 100
    // * 2 = 200, even for view type 1.
    QTest::newRow("landscape lat/lon no factor") << 200 << 100 << 1 << true << Box{0, 0, 0, 100}
                                                 << Box{-100, 100, 0, 100} << false;
}

// Runs one fit from a fresh SBoxFitState, so no earlier orientation influences the row. Sequences
// of fits are covered by portraitThenLandscapeKeepsWidth().
void TestViewGeometry::fitBox()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, viewType);
    QFETCH(bool, latLon);
    QFETCH(Box, start);
    QFETCH(Box, expected);
    QFETCH(bool, portrait);
    SProjectionState s = boxOf(start);
    SBoxFitState fit;
    SViewGeometry::fitBoxToWidget(s, fit, w, h, viewType, latLon, 0, 1000, 0, 500);
    const Box got{s.left, s.right, s.bottom, s.top};
    // The edges are derived by multiplication and division, so they are compared with a tolerance
    // and reported by index: 0 left, 1 right, 2 bottom, 3 top.
    for (int i = 0; i < 4; ++i)
        QVERIFY2(near(got[i], expected[i]),
                 qPrintable(QStringLiteral("%1: %2 != %3").arg(i).arg(got[i], 0, 'g', 12).arg(expected[i], 0, 'g', 12)));
    QCOMPARE(fit.portrait, portrait);
    QCOMPARE(fit.landscape, !portrait);
    // The fit also records the widget width it was made for.
    QCOMPARE(fit.fitWidth, double(w));
}

// The fit state carries the orientation from one call to the next. The same box and state
// therefore pass through all the calls here, and their order matters.
void TestViewGeometry::portraitThenLandscapeKeepsWidth()
{
    SProjectionState s = boxOf({0, 100, 0, 0});
    SBoxFitState fit;
    // A portrait fit keeps the width 100 and sets the height to 200.
    SViewGeometry::fitBoxToWidget(s, fit, 100, 200, 0, false, 0, 1000, 0, 500);
    QVERIFY(fit.portrait);
    // Coming from portrait, this landscape fit still keeps the width: 100 units over 400 pixels
    // make 0.25 per pixel, so 100 pixels of height become 25. Keeping the height of 200 would have
    // widened the box to 800.
    SViewGeometry::fitBoxToWidget(s, fit, 400, 100, 0, false, 0, 1000, 0, 500);
    QCOMPARE(s.left, 0.0);
    QCOMPARE(s.right, 100.0);
    QCOMPARE(s.top - s.bottom, 25.0);
    QVERIFY(!fit.portrait);
    QVERIFY(fit.landscape);
    // The next landscape fit keeps the height instead.
    SViewGeometry::fitBoxToWidget(s, fit, 200, 100, 0, false, 0, 1000, 0, 500);
    QCOMPARE(s.top - s.bottom, 25.0);
    // The height 25 times the aspect 200 / 100 gives 50.
    QCOMPARE(s.right - s.left, 50.0);

    // A zero-sized widget leaves box and state alone.
    const SProjectionState before = s;
    SViewGeometry::fitBoxToWidget(s, fit, 0, 100, 0, false, 0, 1000, 0, 500);
    // A byte comparison notices a change in any member of the box, not just in the four edges.
    QCOMPARE(std::memcmp(&before, &s, sizeof s), 0);
}

void TestViewGeometry::squareRectangle()
{
    // The shorter side grows around its centre to the length of the longer one: 4 becomes 10
    // around 2, so -3 to 7.
    auto r = SViewGeometry::squareRectangle(0, 10, 0, 4);
    QCOMPARE(r, (std::array<double, 4>{0, 10, -3, 7}));
    // Edges given in descending order stay descending, so a rectangle dragged from right to left
    // keeps its direction.
    r = SViewGeometry::squareRectangle(10, 0, 4, 0);
    QCOMPARE(r, (std::array<double, 4>{10, 0, 7, -3}));
    // The lengths compare without their sign: 6 downwards beats 2, so x grows to 6 around 1 while
    // y keeps its order 0, -6.
    r = SViewGeometry::squareRectangle(0, 2, 0, -6);
    QCOMPARE(r, (std::array<double, 4>{-2, 4, 0, -6}));
    // A side of length zero has no direction to grow in, and the bottom edge comes out as NaN. NaN
    // is unequal to itself, hence isnan instead of a comparison of the whole array.
    r = SViewGeometry::squareRectangle(0, 5, 1, 1);
    QVERIFY(std::isnan(r[2]));
}

// The view codes are 0 front, 1 left, 2 top and 3 for 3D. The large values on the other axes would
// show up in the result if a flat view read the wrong component.
void TestViewGeometry::coordinates_data()
{
    QTest::addColumn<int>("viewType");
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<double>("dz");
    QTest::addColumn<double>("perPixels");
    QTest::newRow("front |dx|") << 0 << -3.0 << 9.0 << 9.0 << 3.0;
    QTest::newRow("top |dx|") << 2 << 4.0 << 9.0 << 9.0 << 4.0;
    QTest::newRow("left |dy|") << 1 << 9.0 << -2.0 << 9.0 << 2.0;
    // The 3D view takes the largest of the three: 7 out of 1, -2 and 7.
    QTest::newRow("3D largest") << 3 << 1.0 << -2.0 << 7.0 << 7.0;
    QTest::newRow("unknown code") << 5 << 3.0 << 3.0 << 3.0 << 0.5;
    // The front view reads dx alone. It is 0 here, and a scale of 0 is replaced by 0.5 although dy
    // and dz are 1.
    QTest::newRow("zero falls back") << 0 << 0.0 << 1.0 << 1.0 << 0.5;
}

// One set of rows drives three functions that depend on the view code; the deltas matter to
// worldPerPixels alone.
void TestViewGeometry::coordinates()
{
    QFETCH(int, viewType);
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(double, dz);
    QFETCH(double, perPixels);
    QCOMPARE(SViewGeometry::worldPerPixels(viewType, SVector3(dx, dy, dz)), perPixels);

    // Depth under a pixel: only the 3D view reads it, and empty sky (1.0)
    // uses the origin's depth.
    QCOMPARE(SViewGeometry::pickDepth(viewType, 0.25f, 0.5), viewType == 3 ? 0.25 : 0.5);
    QCOMPARE(SViewGeometry::pickDepth(viewType, 1.0f, 0.5), 0.5);

    // The argument -6800 doubles the size in the 3D view, while the flat views keep 1.
    const SVector3 scale = SViewGeometry::objectScale3D(viewType, -6800);
    QCOMPARE(scale.x, viewType == 3 ? 2.0 : 1.0);
    QCOMPARE(scale.z, viewType == 3 ? 2.0 : 1.0);
}

void TestViewGeometry::axisSelection()
{
    // view: horizontal, vertical display axis; scenario index (cartesian,
    // lat/lon) for both.
    struct Row
    {
        // h and v are the scene axes, hc and vc the scenario indices in cartesian coordinates, hl
        // and vl the same in lat/lon.
        int view, h, v, hc, vc, hl, vl;
    };
    // Lat/lon exchanges indices 0 and 1 and leaves 2 alone: the front view's 0, 1 becomes 1, 0 and
    // the left view's 1, 2 becomes 0, 2. The 3D view uses the same axes as the top view.
    const Row rows[] = {{0, 0, 1, 0, 1, 1, 0}, {1, 1, 2, 1, 2, 0, 2}, {2, 0, 2, 0, 2, 1, 2}, {3, 0, 2, 0, 2, 1, 2}};
    for (const Row &r : rows) {
        // The second argument picks the display axis: 1 is horizontal, 2 is vertical.
        QCOMPARE(SViewGeometry::sceneAxisOf(r.view, 1), r.h);
        QCOMPARE(SViewGeometry::sceneAxisOf(r.view, 2), r.v);
        QCOMPARE(SViewGeometry::scenarioCoordinateOf(r.view, 1, false), r.hc);
        QCOMPARE(SViewGeometry::scenarioCoordinateOf(r.view, 2, false), r.vc);
        QCOMPARE(SViewGeometry::scenarioCoordinateOf(r.view, 1, true), r.hl);
        QCOMPARE(SViewGeometry::scenarioCoordinateOf(r.view, 2, true), r.vl);
    }
}

// Swapped is the return value for a to b, swappedBack the one for b to a. The points are ordered
// by x and then by y, and true means that they had to be exchanged.
void TestViewGeometry::distance_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<SVector3>("a");
    QTest::addColumn<SVector3>("b");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("swapped");
    QTest::addColumn<bool>("swappedBack");
    // sqrt(9 + 16 + 144) = 13.
    QTest::newRow("cartesian 3-4-12") << 0 << SVector3(0, 0, 0) << SVector3(3, 4, 12) << 13.0 << false << true;
    QTest::newRow("cartesian reversed") << 0 << SVector3(3, 4, 12) << SVector3(0, 0, 0) << 13.0 << true << false;
    // With x equal, y decides: 5 is greater than 2, so the pair is exchanged.
    QTest::newRow("equal x orders by y") << 0 << SVector3(1, 5, 0) << SVector3(1, 2, 0) << 3.0 << true << false;
    QTest::newRow("identical points") << 1 << SVector3(10, 20, 5) << SVector3(10, 20, 5) << 0.0 << false << false;
    // Half a great circle on a sphere of radius 6375000, about 20027653.
    QTest::newRow("antipodes") << 1 << SVector3(0, 0, 0) << SVector3(0, 180, 0) << 6375000.0 * M_PI << false
                               << true;
    QTest::newRow("pole to pole") << 1 << SVector3(90, 0, 0) << SVector3(-90, 0, 0) << 6375000.0 * M_PI << true
                                  << false;
    // Same x and y: neither order exchanges, only z differs.
    QTest::newRow("altitude only") << 1 << SVector3(10, 10, 0) << SVector3(10, 10, 300) << 300.0 << false << false;
    // One 360th of the full circle, about 111265.
    QTest::newRow("one degree of latitude") << 1 << SVector3(0, 0, 0) << SVector3(1, 0, 0)
                                            << 6375000.0 * M_PI / 180.0 << false << true;
}

void TestViewGeometry::distance()
{
    QFETCH(int, system);
    QFETCH(SVector3, a);
    QFETCH(SVector3, b);
    QFETCH(double, expected);
    QFETCH(bool, swapped);
    QFETCH(bool, swappedBack);
    // A distance cannot be negative, so -1 reveals a call that leaves its output unwritten.
    double ab = -1;
    double ba = -1;
    QCOMPARE(COORD_ComputeDistance(system, a, b, ab), swapped);
    // The reversed call must end at the same ordered pair. That is what makes the exact comparison
    // of the two results possible: without a fixed order, rounding could differ between the
    // directions.
    const bool back = COORD_ComputeDistance(system, b, a, ba);
    QCOMPARE(back, swappedBack);
    QCOMPARE(std::memcmp(&ab, &ba, sizeof ab), 0); // bit-identical
    // The tolerance is one millionth of the expected distance, and 1e-6 for distances below 1.
    // Between antipodes that allows about 20.
    QVERIFY2(std::fabs(ab - expected) <= 1e-6 * std::max(1.0, expected), qPrintable(QString::number(ab, 'g', 17)));
}

void TestViewGeometry::labelTexts()
{
    // An empty name is replaced by host followed by the id. The two flags switch the id and the
    // name part on separately.
    QCOMPARE(SViewGeometry::nodeIdLine(7, QString(), true, true), QStringLiteral("[7][host7]"));
    QCOMPARE(SViewGeometry::nodeIdLine(7, QString(), false, true), QStringLiteral("[host7]"));
    QCOMPARE(SViewGeometry::nodeIdLine(7, QStringLiteral("gw"), true, false), QStringLiteral("[7]"));
    QCOMPARE(SViewGeometry::nodeIdLine(7, QStringLiteral("gw"), true, true), QStringLiteral("[7][gw]"));

    struct Row
    {
        bool isAs, names, asIds;
        const char *expected;
    };
    // The two leading spaces appear only together with some text. The AS part needs both isAs and
    // asIds. 4000000000 lies above the largest signed 32-bit value, so a signed conversion on the
    // way would print a negative number.
    const Row rows[] = {
        {false, false, true, ""},         {false, true, true, "  [core]"}, {true, false, true, "  [AS4000000000]"},
        {true, true, true, "  [core][AS4000000000]"}, {true, true, false, "  [core]"}, {true, false, false, ""},
    };
    for (const Row &r : rows)
        QCOMPARE(SViewGeometry::hierarchyLabel(QStringLiteral("core"), r.isAs, 4000000000u, r.names, r.asIds),
                 QString::fromLatin1(r.expected));
}

// The offset is the third number of a three-number answer. Up to and including 2 it is doubled,
// above that it is used as given.
void TestViewGeometry::labelOffset_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("viewType");
    QTest::addColumn<double>("offset");
    QTest::newRow("1.5 doubled") << "4 6 1.5" << 0 << 3.0;
    QTest::newRow("exactly 2 doubled") << "4 6 2" << 1 << 4.0;
    QTest::newRow("above 2 kept") << "4 6 2.5" << 2 << 2.5;
    // An answer that does not consist of exactly three numbers gives 2. This covers the empty
    // text, too few, too many and a word in the last place.
    QTest::newRow("no answer") << "" << 0 << 2.0;
    QTest::newRow("two numbers") << "4 6" << 0 << 2.0;
    QTest::newRow("four numbers") << "4 6 1 1" << 0 << 2.0;
    QTest::newRow("not a number") << "4 6 x" << 0 << 2.0;
    // The 3D view returns 0 even for a well-formed answer.
    QTest::newRow("3D view") << "4 6 1.5" << 3 << 0.0;
}

void TestViewGeometry::labelOffset()
{
    QFETCH(QString, answer);
    QFETCH(int, viewType);
    QFETCH(double, offset);
    QCOMPARE(SViewGeometry::labelOffset(answer, viewType), offset);
}

void TestViewGeometry::applicationPoints()
{
    struct Row
    {
        // ix and iy are the expected icon position, tx and ty the expected name position.
        int view, k;
        double ix, iy, tx, ty;
    };
    // Projection (100, 200); ascent 11 lowers the name by 5.
    const Row rows[] = {{0, 2, 130, 230, 140, 225}, {3, 2, 125, 230, 145, 225}, {1, -1, 130, 200, 140, 195},
                        {3, 0, 125, 200, 145, 195}};
    // Each step of k above 0 raises the icon by 15, so k = 2 gives 200 + 30; 0 and -1 both stay at
    // 200. The icon sits 30 to the right in flat views and 25 in 3D, with the name another 10 or
    // 20 further on.
    for (const Row &r : rows) {
        SVector3 icon;
        SVector3 name;
        // The depth 0.5 has to come through unchanged in both points.
        SViewGeometry::applicationIconPoints(r.view, SVector3(100, 200, 0.5), r.k, 11, icon, name);
        QCOMPARE(icon, SVector3(r.ix, r.iy, 0.5));
        QCOMPARE(name, SVector3(r.tx, r.ty, 0.5));
    }
}

void TestViewGeometry::annotationElision()
{
    QFont font(QStringLiteral("Arial"), 11, QFont::Normal);
    QFontMetrics metrics(font);
    // Starts as true so that the call for the empty text has to clear it.
    bool shortened = true;
    QCOMPARE(SViewGeometry::annotationLabel(QString(), metrics, shortened), QString());
    QVERIFY(!shortened);
    // The line break turns into a space and the brackets are added, but neither counts as
    // shortening.
    QCOMPARE(SViewGeometry::annotationLabel(QStringLiteral("a\nb"), metrics, shortened), QStringLiteral("[a b]"));
    QVERIFY(!shortened);

    // Grow a note until its label passes 100 pixels: the last that fits is
    // whole, the first beyond is elided to fit.
    QString note;
    // Measuring with one more letter makes the loop stop at the longest note that still fits. The
    // limit is found from the metrics themselves, so it holds for whichever font stands in for
    // Arial.
    while (metrics.horizontalAdvance(QStringLiteral("[%1]").arg(note + QLatin1Char('m'))) <= 100)
        note += QLatin1Char('m');
    QCOMPARE(SViewGeometry::annotationLabel(note, metrics, shortened), QStringLiteral("[%1]").arg(note));
    QVERIFY(!shortened);
    // One more letter would already pass 100 pixels, so three more surely do.
    const QString longer = note + QStringLiteral("mmm");
    const QString label = SViewGeometry::annotationLabel(longer, metrics, shortened);
    QVERIFY(shortened);
    // U+2026 is the ellipsis that marks the cut.
    QVERIFY(label.contains(QChar(0x2026)));
    QVERIFY(metrics.horizontalAdvance(label) <= 100);

    // Hostile notes: very long, multi-line, right-to-left.
    const QString huge(10000, QLatin1Char('x'));
    QVERIFY(metrics.horizontalAdvance(SViewGeometry::annotationLabel(huge, metrics, shortened)) <= 100);
    QVERIFY(shortened);
    const QString rtl = QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd\n").repeated(40);
    const QString rtlLabel = SViewGeometry::annotationLabel(rtl, metrics, shortened);
    QVERIFY(shortened);
    QVERIFY(!rtlLabel.contains(QLatin1Char('\n')));
}

void TestViewGeometry::hierarchyBox()
{
    SVector3 centre;
    SVector3 half;
    SViewGeometry::hierarchyBoxExtents(SVector3(100, 200, 0), SVector3(300, 600, 0), 0, 1500, centre, half);
    // x and y are midpoint and half length of the two corners. In z the box runs from 0 to 75, so
    // both values are 37.5.
    QCOMPARE(centre, SVector3(200, 400, 37.5));
    QCOMPARE(half, SVector3(100, 200, 37.5));
    SViewGeometry::hierarchyBoxExtents(SVector3(0, 0, 0), SVector3(10, 10, 0), 100, 300, centre, half);
    QCOMPARE(centre.z, 55.0); // zTop 10, lower 100
    // (10 - 100) / 2 = -45: a lower edge above the top gives a negative half height, not its
    // absolute value.
    QCOMPARE(half.z, -45.0);
}

void TestViewGeometry::shortArrowHasNoHead()
{
    // sqrt(81 + 141.61) is about 14.92, just below the limit of 15; the next line reaches 15
    // exactly and shows the head.
    QVERIFY(!SViewGeometry::arrowHeadVisible(SVector3(0, 0, 0), SVector3(9, 11.9, 0)));
    QVERIFY(SViewGeometry::arrowHeadVisible(SVector3(0, 0, 0), SVector3(9, 12, 0)));
    QVERIFY(!SViewGeometry::arrowHeadVisible(SVector3(5, 5, 0), SVector3(5, 5, 1)));
}

void TestViewGeometry::antennaIndexStaysInRow()
{
    QCOMPARE(SViewGeometry::antennaGainIndex(0, 0), 0);
    // The azimuth is subtracted and the result wrapped: 10 - 30 = -20, which becomes 340.
    QCOMPARE(SViewGeometry::antennaGainIndex(10, 30), 340);
    QCOMPARE(SViewGeometry::antennaGainIndex(359, 0), 359);
    // Negative, fractional, more than one turn, far outside the range of int, and NaN. Converting
    // the last three straight to int would be undefined, so the index has to be reduced before it
    // becomes an integer.
    for (double az : {-720.5, -1.0, 360.0, 725.25, 1e12, -1e12, std::nan("")}) {
        for (int i = 0; i < 360; ++i) {
            const int k = SViewGeometry::antennaGainIndex(i, az);
            QVERIFY2(k >= 0 && k < 360, qPrintable(QStringLiteral("%1 at %2").arg(k).arg(az)));
        }
    }
    QCOMPARE(SViewGeometry::antennaGainIndex(10, 390), SViewGeometry::antennaGainIndex(10, 30));
}

void TestViewGeometry::frustum()
{
    // glOrtho(-10, 10, -5, 5, -1, 1) as projection, identity model-view.
    double projection[16] = {0.1, 0, 0, 0, 0, 0.2, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    // Matrices are in OpenGL's column order, so elements 12 to 14 hold the translation.
    double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    SViewFrustum f;
    f.update(projection, identity);
    QVERIFY(f.contains(0, 0, 0));
    QVERIFY(f.contains(9.9, -4.9, 0.5));
    QVERIFY(!f.contains(10, 0, 0)); // on the plane is outside
    QVERIFY(!f.contains(0, 5.1, 0));
    QVERIFY(!f.contains(0, 0, 1.5));
    // Right plane: x < 10, unit normal pointing inside.
    QCOMPARE(f.plane(0)[0], -1.0);
    // With a unit normal this term is a distance: the origin lies 10 inside the right plane. The
    // unscaled plane would be -0.1 and 1.
    QCOMPARE(f.plane(0)[3], 10.0);

    // A model-view translation moves the volume.
    double moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 0, 0, 1};
    // The model-view adds 100 to x, so the world point -100 lands in the middle of the volume and
    // the old centre falls outside.
    f.update(projection, moved);
    QVERIFY(f.contains(-100, 0, 0));
    QVERIFY(!f.contains(0, 0, 0));
}

void TestViewGeometry::frameCounterCoversAllViews()
{
    // Two views painting 30 times a second each: about 60 in one of them.
    SFrameClock clock;
    // Each view keeps its own elapsed time and rate, while the clock is shared by both.
    double seconds[2] = {0, 0};
    int rate[2] = {0, 0};
    // 95 frames at 30 per second last about 3.2 seconds, with two ticks in each frame.
    for (int frame = 1; frame <= 95; ++frame) {
        const double t = frame / 30.0;
        clock.tick(t, seconds[0], rate[0]);
        clock.tick(t + 0.01, seconds[1], rate[1]);
    }
    // The rate goes to the view whose tick completes a count, so either entry may hold it.
    const int reported = std::max(rate[0], rate[1]);
    QVERIFY2(reported >= 58 && reported <= 62, qPrintable(QString::number(reported)));
    // Elapsed time is measured from the previous tick of either view. The second view ticks 0.01
    // after the first, not 1/30 after its own last tick.
    QVERIFY(std::fabs(seconds[1] - 0.01) < 1e-9);
}

namespace {
// Sum of the face counts of every 0x4120 chunk under the given range, or -1
// when a chunk runs past its parent.
int countTriangles(const QByteArray &data, qsizetype from, qsizetype to)
{
    int total = 0;
    // A chunk starts with a two-byte id and a four-byte length, both with the low byte first.
    // Fewer than six bytes left cannot hold a header and end the walk.
    while (from + 6 <= to) {
        const quint16 id = quint16(uchar(data[from]) | uchar(data[from + 1]) << 8);
        quint32 length = 0;
        // Runs from the highest byte down: 10 01 00 00 in hexadecimal gives 0x110 = 272.
        for (int k = 3; k >= 0; --k)
            length = (length << 8) | uchar(data[from + 2 + k]);
        // The length includes the header. A value below 6 is refused because a length of 0 would
        // keep the loop on the same chunk forever.
        if (length < 6 || from + qsizetype(length) > to)
            return -1;
        const qsizetype body = from + 6;
        if (id == 0x4120) {
            total += uchar(data[body]) | uchar(data[body + 1]) << 8;
        } else if (id == 0x3D3D || id == 0x4100) {
            // These two kinds hold their children directly after the header, so the walk descends
            // at once. A -1 from inside is handed up and not added to the sum.
            const int inner = countTriangles(data, body, from + length);
            if (inner < 0)
                return -1;
            total += inner;
        } else if (id == 0x4000) {
            // An object chunk starts with a name ending in a zero byte, and its children follow
            // that byte.
            const qsizetype name = data.indexOf('\0', body);
            if (name < 0)
                return -1;
            const int inner = countTriangles(data, name + 1, from + length);
            if (inner < 0)
                return -1;
            total += inner;
        }
        // Steps over the whole chunk, children included. Kinds not handled above are skipped this
        // way.
        from += length;
    }
    return total;
}
} // namespace

void TestViewGeometry::defaultArtworkIsInstalled()
{
    const QString home = KelioTest::stageDir();

    // Every icon the catalogue's device models name by default is installed.
    QStringList missing;
    QDirIterator models(home, {QStringLiteral("*.device-models")}, QDir::Files, QDirIterator::Subdirectories);
    int named = 0;
    while (models.hasNext()) {
        QFile file(models.next());
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString text = QString::fromUtf8(file.readAll());
        // Accepts the 2D and the 3D key, with or without an index in brackets, and captures the
        // value up to the next white space. A line such as GUI-NODE-2D-ICON[1] dir/a.png yields
        // dir/a.png.
        static const QRegularExpression icon(QStringLiteral("GUI-NODE-[23]D-ICON(?:\\[\\d+\\])?\\s+(\\S+)"));
        for (auto match = icon.globalMatch(text); match.hasNext();) {
            // The folder part is dropped, since the file is looked up by name in the three icon
            // folders below.
            const QString name = QFileInfo(match.next().captured(1)).fileName();
            ++named;
            bool found = false;
            for (const char *folder : {"/gui/icons/devices/", "/gui/icons/", "/gui/icons/3Dmodels/"})
                found = found || QFile::exists(home + QLatin1String(folder) + name);
            if (!found)
                missing.append(name);
        }
    }
    // Without this, a catalogue that names no icon would leave the list empty and pass.
    QVERIFY(named > 0);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));

    // The elements' own models are well-formed and small; their icons fit a
    // 42-pixel cursor.
    for (const char *model : {"default", "switch", "atm", "satellite", "cloud", "hub", "armybase"}) {
        QFile file(home + QStringLiteral("/gui/icons/3Dmodels/%1.3ds").arg(QLatin1String(model)));
        QVERIFY2(file.open(QIODevice::ReadOnly), model);
        const QByteArray data = file.readAll();
        QVERIFY(data.size() > 6);
        QCOMPARE(uchar(data[0]) | uchar(data[1]) << 8, 0x4D4D);
        // Starts behind the main chunk's six-byte header. Malformed data returns -1 and fails the
        // lower bound below.
        const int triangles = countTriangles(data, 6, data.size());
        QVERIFY2(triangles > 0 && triangles < 500, model);
    }
    for (const char *name : {"switch", "atm", "satellite", "wireless", "hub", "hierarchy"}) {
        const QImage image(home + QStringLiteral("/gui/icons/3Dvisualizer/icons/%1.png").arg(QLatin1String(name)));
        // An image is null when the file does not exist or cannot be decoded, so this covers both
        // besides the size.
        QVERIFY2(!image.isNull() && image.width() <= 42 && image.height() <= 42, name);
    }
    for (const char *name : {"zoomcursor.png", "rotatecursor.png", "hitl-orange.png", "hitl-red.png"})
        QVERIFY2(!QImage(home + QStringLiteral("/gui/icons/3Dvisualizer/") + QLatin1String(name)).isNull(), name);
    QVERIFY(!QImage(home + QStringLiteral("/gui/icons/3DGUI/watermark.png")).isNull());
}

int main(int argc, char **argv)
{
    // Font measures need a GUI application but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen while the application is constructed, so the variable must be
    // set before this line. Fonts in turn need the application to exist before the slots run.
    QGuiApplication app(argc, argv);
    TestViewGeometry test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_viewgeometry.moc"
