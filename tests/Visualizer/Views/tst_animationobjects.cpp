// The run's packet objects: how they step, what they carry, and how the
// views draw broadcasts, packet arrows and queue bars.
#include "Visualizer/SCanvasFixture.h"

#include "Visualizer/Elements/SQueue.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Scene/SAntenna.h"
#include "Visualizer/Scene/SPacketObjects.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <GL/gl.h>

#include <cmath>
#include <memory>

using CanvasTest::Canvas;

namespace {

const SVector3 kOrigin;
const SVector3 kUnit(1, 1, 1);

// Compares the three colour channels separately and ignores alpha. The tolerance is inclusive:
// against a red of 200, values from 186 to 214 pass by default.
bool nearColour(QRgb a, const QColor &b, int tolerance = 14)
{
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

QString rgbText(QRgb c)
{
    return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// A smoothed one-pixel line blends into the background: magenta counts
// as seen where red and blue clearly lead green.
bool magentaAround(const QImage &image, double x, double y)
{
    // Searches the 3 by 3 block around the mapped pixel. The point has to lie at least one pixel
    // inside the image, as the neighbours are read without a bounds check.
    const QPoint p = Canvas::pixel(x, y);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QRgb c = image.pixel(p.x() + dx, p.y() + dy);
            // Half magenta over white gives about (255,128,255) and still passes, since 255
            // exceeds 128 + 60. White fails because green is as high as the rest, and pure red
            // fails on the blue test.
            if (qRed(c) > qGreen(c) + 60 && qBlue(c) > qGreen(c) + 60)
                return true;
        }
    return false;
}

// Whether any pixel of a small square around a scene point has the colour:
// one-pixel lines may land on either side of a pixel edge.
bool colourAround(const QImage &image, double x, double y, const QColor &colour)
{
    const QPoint p = Canvas::pixel(x, y);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (nearColour(image.pixel(p.x() + dx, p.y() + dy), colour))
                return true;
    return false;
}

// Builds a packet for the stepping tests, which need no canvas. Either end may be null. The frame
// count is set after construction and decides the step size, so it has to be in place before the
// first animate().
std::unique_ptr<SUnicastObject> unicast(SAbstractPoint *from, SAbstractPoint *to, bool via, int frames)
{
    auto packet = std::make_unique<SUnicastObject>(kOrigin, kOrigin, kUnit, Qt::green, true, 2, 23, from, to, via, 0,
                                                   37);
    packet->setAnimationFrames(frames);
    return packet;
}

// Counterpart of unicast() with the same frame handling, so that one data table can drive both
// classes and show where their stepping differs.
std::unique_ptr<SPacketReceiveObject> receive(SAbstractPoint *from, SAbstractPoint *to, bool via, int frames)
{
    auto packet = std::make_unique<SPacketReceiveObject>(kOrigin, kOrigin, kUnit, Qt::green, true, 5, 23, from, to,
                                                         via, 0, 37);
    packet->setAnimationFrames(frames);
    return packet;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so every drawn
// case starts on a fresh canvas. Drawn tests build nodes, step an object by hand with animate(),
// append it to the scene, paint and sample pixels. A paint shows the current state and then steps
// the object once, so values read after paint() are one step ahead of the image.
class TestAnimationObjects : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Headless.
    void broadcastGrowsThenFades();
    void travellingPacketSteps_data();
    void travellingPacketSteps();
    void lostEndSlowsThePacket();
    void effectObjectsAndLifetimes();
    void eventColours();

    // Drawn.
    void broadcastDiscInFlatView();
    void broadcastSphereClippedIn3D();
    void broadcastPatternOfTheSource();
    void broadcastCurvesFollowProgress();
    void broadcastArrow();
    void packetPaths_data();
    void packetPaths();
    void queueBars_data();
    void queueBars();
    void dropBoxForOnePaint();
    void valueBar();

private:
    SNode3D *node(double x, double y) { return m_canvas.addNode(SVector3(x, y, 0)); }
    // Adds a wired subnet at (x, y) to the open scenario and joins the given nodes to it by their
    // ids, so the nodes must have been created first.
    SSubnet3D *subnet(double x, double y, const QList<SNode3D *> &members);
    // Finds the position in the scenario's subnet list that packet objects take as their subnet
    // argument, or -1 if the subnet is not in the list.
    int subnetIndex(SSubnet3D *net) const;
    // Renders a new frame on every call, which also steps the objects in the scene. Tests
    // therefore keep the returned image and sample it repeatedly instead of painting again.
    QImage paint() { return m_canvas.view->grabFramebuffer(); }

    // Held as a member so that the temporary home lasts beyond initTestCase() and covers all the
    // tests.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    Canvas m_canvas;
};

void TestAnimationObjects::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    CanvasTest::registerSquares();
}

void TestAnimationObjects::init()
{
    // Decides by name which tests get a canvas. A new drawn test must match one of these prefixes
    // or names, otherwise it runs without an open scenario. The prefix "broadcast" also takes in
    // the headless broadcastGrowsThenFades, and eventColours is listed because it reads the
    // canvas's GUI states.
    const QString name = QString::fromLatin1(QTest::currentTestFunction());
    if (!name.startsWith(QLatin1String("broadcast")) && !name.startsWith(QLatin1String("packetPaths")) &&
        !name.startsWith(QLatin1String("queue")) && name != QLatin1String("dropBoxForOnePaint") &&
        name != QLatin1String("valueBar") && name != QLatin1String("eventColours"))
        return;
    // A failure here makes Qt Test skip the test function, so the drawn tests can use the canvas
    // without checking it again.
    QVERIFY(m_canvas.open(0));
    // Axes and hierarchy names would put extra pixels into the images that the tests sample.
    m_canvas.states()->setShowAxes(false);
    m_canvas.states()->setShowHierarchyNames(false);
}

void TestAnimationObjects::cleanup()
{
    // Headless tests leave init() before a scenario is opened, so there is nothing to close for
    // them.
    if (m_canvas.scenario)
        m_canvas.close();
}

SSubnet3D *TestAnimationObjects::subnet(double x, double y, const QList<SNode3D *> &members)
{
    auto *net = new SSubnet3D(SComponentKind::WiredSubnet, m_canvas.scenario->rootHierarchy());
    m_canvas.scenario->addSubnet(net);
    for (SNode3D *member : members)
        net->addMember(member->id());
    net->setDisplayPosition(x, y, 0);
    return net;
}

int TestAnimationObjects::subnetIndex(SSubnet3D *net) const
{
    // The scenario's own default subnet comes first.
    for (int i = 0; m_canvas.scenario->subnetAt(i); ++i)
        if (m_canvas.scenario->subnetAt(i) == net)
            return i;
    return -1;
}

// ---- headless ----

void TestAnimationObjects::broadcastGrowsThenFades()
{
    // With range 100 and 10 frames the radius grows by 2 × 100 / 10 = 20 a step, so it reaches the
    // range at half the frames. The fade spreads the initial alpha over the other half: 35 / 5 =
    // 7.
    SBroadcastObject broadcast(kOrigin, kOrigin, kUnit, SBroadcastObject::defaultColor(), true, 1, 23, nullptr, 0, 1,
                               37, 0, nullptr, 100.0);
    QCOMPARE(broadcast.radius(), 1.0);
    QCOMPARE(broadcast.initialAlpha(), 35);
    QVERIFY(broadcast.text().isEmpty());
    broadcast.setAnimationFrames(10);
    // Grows by 20 a step; the fifth (101) is clamped and starts the fade
    // of 7 a step, which stops at 0.
    const double radii[] = {21, 41, 61, 81, 100, 100, 100, 100, 100, 100};
    // The step that clamps the radius already fades, so alpha is 28 at the fifth step and 0 at the
    // ninth. The tenth shows that it stays at 0 and does not go negative.
    const int alphas[] = {35, 35, 35, 35, 28, 21, 14, 7, 0, 0};
    for (int step = 0; step < 10; ++step) {
        broadcast.animate();
        QCOMPARE(broadcast.radius(), radii[step]);
        QCOMPARE(broadcast.color().alpha(), alphas[step]);
        // Compared with a tolerance because tenths added up in binary floating point are not
        // exact.
        QVERIFY(std::fabs(broadcast.progress() - (step + 1) / 10.0) < 1e-12);
    }

    // An unset frame count must not make the sphere infinite.
    SBroadcastObject unset(kOrigin, kOrigin, kUnit, SBroadcastObject::defaultColor(), true, 1, 23, nullptr, 0, 1, 37,
                           0, nullptr, 50.0);
    // Zero frames would mean a division by zero in the step size. The expected result is a single
    // step that lands on the range, 50, with finite progress.
    unset.setAnimationFrames(0);
    unset.animate();
    QVERIFY(std::isfinite(unset.radius()) && std::isfinite(unset.progress()));
    QCOMPARE(unset.radius(), 50.0);
}

void TestAnimationObjects::travellingPacketSteps_data()
{
    QTest::addColumn<bool>("isReceive");
    QTest::addColumn<bool>("hasSource");
    QTest::addColumn<bool>("hasDestination");
    QTest::addColumn<bool>("viaSubnet");
    QTest::addColumn<int>("frames");
    QTest::addColumn<double>("start");
    // Progress after each step; a negative entry means "arrived" (inactive,
    // progress reset to 0).
    QTest::addColumn<QList<double>>("steps");

    // With both ends known a unicast packet moves 2 / frames a step, here 0.5. Reaching 1 on the
    // second step already counts as arrival.
    QTest::newRow("unicast, both ends") << false << true << true << false << 4 << 0.0 << QList<double>{0.5, -1};
    // The subnet does not change the unicast step: progress covers one leg at a time, again at 2 /
    // frames.
    QTest::newRow("unicast through a subnet") << false << true << true << true << 4 << 0.0 << QList<double>{0.5, -1};
    // Without a source the packet starts at 0.999 and creeps by 0.0002. Five steps add up to a
    // hair under 1 in floating point, so the packet is still active there and the sixth step makes
    // it arrive. The entry 0.9999999999 stands for that sum within the 1e-9 tolerance.
    QTest::newRow("unicast without source")
        << false << false << true << false << 4 << 0.999
        << QList<double>{0.9992, 0.9994, 0.9996, 0.9998, 0.9999999999, -1};
    // Without a destination the packet starts at 0 but moves at the same slow 0.0002 a step,
    // whatever the frame count.
    QTest::newRow("unicast without destination")
        << false << true << false << false << 4 << 0.0 << QList<double>{0.0002, 0.0004};
    // Strictly past 1: arriving at exactly 1 keeps the packet going.
    QTest::newRow("receive, both ends") << true << true << true << false << 4 << 0.0
                                        << QList<double>{0.25, 0.5, 0.75, 1.0, -1};
    // A direct receive packet moves 1 / frames a step, 0.25 here. Through a subnet it has two legs
    // to cover and moves at 2 / frames, 0.5.
    QTest::newRow("receive through a subnet") << true << true << true << true << 4 << 0.0
                                              << QList<double>{0.5, 1.0, -1};
    QTest::newRow("receive without source")
        << true << false << true << false << 4 << 0.999
        << QList<double>{0.9992, 0.9994, 0.9996, 0.9998, 0.9999999999, -1};
}

void TestAnimationObjects::travellingPacketSteps()
{
    QFETCH(bool, isReceive);
    QFETCH(bool, hasSource);
    QFETCH(bool, hasDestination);
    QFETCH(bool, viaSubnet);
    QFETCH(int, frames);
    QFETCH(double, start);
    QFETCH(QList<double>, steps);

    // Declared before the packet so that they are destroyed after it and the packet's ends stay
    // valid for its whole life.
    SAbstractPoint a;
    SAbstractPoint b;
    std::unique_ptr<STravellingPacketObject> packet;
    if (isReceive)
        packet = receive(hasSource ? &a : nullptr, hasDestination ? &b : nullptr, viaSubnet, frames);
    else
        packet = unicast(hasSource ? &a : nullptr, hasDestination ? &b : nullptr, viaSubnet, frames);
    // The starting progress is set by the constructor and depends on the missing source, so it is
    // checked before any step.
    QCOMPARE(packet->progress(), start);
    QVERIFY(packet->isActive());
    for (int i = 0; i < steps.size(); ++i) {
        packet->animate();
        const double expected = steps.at(i);
        // The sign of the entry selects the check. On arrival the packet must be both inactive and
        // back at 0, which lets a later step begin a new leg, as packetPaths uses.
        if (expected < 0) {
            QVERIFY2(!packet->isActive(), qPrintable(QStringLiteral("step %1").arg(i + 1)));
            QCOMPARE(packet->progress(), 0.0);
        } else {
            QVERIFY2(packet->isActive(), qPrintable(QStringLiteral("step %1").arg(i + 1)));
            // The message prints 17 significant digits, enough to tell apart doubles that differ
            // only in the last bit near 1.
            QVERIFY2(std::fabs(packet->progress() - expected) < 1e-9,
                     qPrintable(QStringLiteral("step %1: %2").arg(i + 1).arg(packet->progress(), 0, 'g', 17)));
        }
    }
}

void TestAnimationObjects::lostEndSlowsThePacket()
{
    SAbstractPoint from;
    // On the heap so that it can be deleted while the packet is under way.
    auto *to = new SAbstractPoint;
    auto packet = unicast(&from, to, false, 4);
    packet->animate();
    QCOMPARE(packet->progress(), 0.5);
    delete to;
    // The packet must notice the deletion and report null instead of keeping a dangling pointer.
    QVERIFY(!packet->destination());
    packet->animate();
    // Progress made so far is kept and only the step changes, from 0.5 to the 0.0002 of a packet
    // without destination: 0.5 + 0.0002.
    QVERIFY(std::fabs(packet->progress() - 0.5002) < 1e-12);
    QVERIFY(packet->isActive());
}

void TestAnimationObjects::effectObjectsAndLifetimes()
{
    const SVector3 at(1.5, -2, 30);
    SPacketCollisionObject collision(at, kOrigin, kUnit, Qt::red, true, 8, 12, SPacketCollisionObject::keyText(at), 7);
    // The drop's key joins two positions with spaces, while the collision's key holds one. The 1e6
    // checks that large values are written out as 1000000 and not in exponent form.
    SPacketDropObject drop(at, kOrigin, kUnit, Qt::yellow, true, 8, 13,
                           SPacketDropObject::keyText(at, SVector3(-0.25, 1e6, 0)), 7, 9);
    QCOMPARE(collision.kind(), 8);
    QCOMPARE(collision.resourceKind(), 12);
    QCOMPARE(collision.text(), QStringLiteral("1.5 -2 30"));
    QCOMPARE(collision.nodeId(), 7);
    QCOMPARE(drop.kind(), 8);
    QCOMPARE(drop.resourceKind(), 13);
    QCOMPARE(drop.text(), QStringLiteral("1.5 -2 30 -0.25 1000000 0"));
    QCOMPARE(drop.fromNodeId(), 7);
    QCOMPARE(drop.toNodeId(), 9);

    // Effects keep the base's empty step and its text handling.
    collision.animate();
    QCOMPARE(collision.text(), QStringLiteral("1.5 -2 30"));
    collision.setAttribute(QStringLiteral("4 5 6"));
    QCOMPARE(collision.text(), QStringLiteral("4 5 6"));

    SUnicastObject packet(kOrigin, kOrigin, kUnit, Qt::green, true, 2, 23, nullptr, nullptr, false, 0, 37);
    // The casts give the list one element type, since the three objects belong to different
    // classes.
    for (S3DObject *object : {static_cast<S3DObject *>(&collision), static_cast<S3DObject *>(&drop),
                              static_cast<S3DObject *>(&packet)})
        setPacketLifetime(object, 12);
    QCOMPARE(collision.lifetime(), 12);
    QCOMPARE(collision.animationFrames(), 12);
    QCOMPARE(packet.lifetime(), 12);
    // setPacketLifetime() gives a drop five more than the other kinds: 17 against 12 for the same
    // argument.
    QCOMPARE(drop.lifetime(), collision.lifetime() + 5);
}

void TestAnimationObjects::eventColours()
{
    SGuiStates *states = m_canvas.states();
    SEventColorSet set;
    // Each class takes its own slot: unicast index 1, receive 2, drop 3 and collision 4. The first
    // and last entries have colours that none of the checks expects, so an index off by one shows
    // up at either end.
    set.colors = {QColor(1, 1, 1), QColor(10, 20, 30), QColor(40, 50, 60), QColor(70, 80, 90),
                  QColor(100, 110, 120), QColor(5, 5, 5)};
    states->setLayerEventColors(3, set);
    QCOMPARE(SUnicastObject::eventColor(states, 3, false), QColor(10, 20, 30));
    QCOMPARE(SPacketReceiveObject::eventColor(states, 3, false), QColor(40, 50, 60));
    QCOMPARE(SPacketDropObject::eventColor(states, 3), QColor(70, 80, 90));
    QCOMPARE(SPacketCollisionObject::eventColor(states, 3), QColor(100, 110, 120));
    // Another layer keeps its own set.
    QVERIFY(SUnicastObject::eventColor(states, 2, false) != QColor(10, 20, 30));
    // With the last argument true the layer's set is bypassed and both classes return the same
    // opaque blue, even though layer 3 has colours of its own.
    QCOMPARE(SUnicastObject::eventColor(states, 3, true), QColor(0, 0, 255, 255));
    QCOMPARE(SPacketReceiveObject::eventColor(states, 3, true), QColor(0, 0, 255, 255));
    QCOMPARE(SBroadcastObject::defaultColor(), QColor(157, 157, 197, 35));
}

// ---- drawn ----

void TestAnimationObjects::broadcastDiscInFlatView()
{
    SNode3D *source = node(0, 0);
    // 30 wraps to 236 in the outline, 200 and 120 lose 50.
    auto *broadcast = new SBroadcastObject(kOrigin, kOrigin, kUnit, QColor(30, 200, 120, 255), true, 1, 23, source, 0,
                                           1, 37, 0, nullptr, 80.0);
    broadcast->setAnimationFrames(10);
    // Range 80 over 10 frames gives 16 a step: 1 + 3 × 16 = 49.
    for (int i = 0; i < 3; ++i)
        broadcast->animate(); // radius 49
    m_canvas.scene->appendObject(broadcast);
    const QImage image = paint();
    QVERIFY2(nearColour(image.pixel(Canvas::pixel(0, 0)), QColor(30, 200, 120)), qPrintable(rgbText(image.pixel(100, 100))));
    // This point is about 28 units from the centre, well inside 49, so it shows that the disc is
    // filled and not merely outlined.
    QVERIFY(nearColour(image.pixel(Canvas::pixel(20, 20)), QColor(30, 200, 120)));
    bool rim = false;
    // The outline near 49 may fall on either side of a pixel edge, so a short stretch along the x
    // axis is searched for the rim colour.
    for (int x = 45; x <= 52; ++x)
        rim = rim || nearColour(image.pixel(Canvas::pixel(x, 0)), QColor(236, 150, 70));
    QVERIFY(rim);
    QVERIFY(!nearColour(image.pixel(Canvas::pixel(65, 0)), QColor(30, 200, 120)));
    // One step per drawing view and paint: a second view of the scene
    // steps it once more.
    QCOMPARE(broadcast->radius(), 49.0 + 16.0);
    // Taken before the second window is shown, because showing it can repaint the first view and
    // so step the broadcast.
    const int firstBefore = m_canvas.view->paints;
    STestOrthoView second(0);
    second.resize(CanvasTest::kSize, CanvasTest::kSize);
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    // Taken after the window is exposed but before it gets the scene: its earlier paints had no
    // scene to draw and so did not step the broadcast.
    const int secondBefore = second.paints;
    second.setScene(m_canvas.scene.data());
    second.grabFramebuffer();
    // Showing a window may repaint the first view too: count every paint
    // that drew the scene. The first extra step reaches the range (alpha
    // 255 - 51), each later one fades by 51 more.
    const int steps = (m_canvas.view->paints - firstBefore) + (second.paints - secondBefore);
    QVERIFY(steps >= 1);
    QCOMPARE(broadcast->radius(), 80.0);
    // The first extra step takes 65 to 81, clamped to 80, and alpha to 204. Two steps leave 153,
    // and from the fifth on the maximum holds the expected value at 0.
    QCOMPARE(broadcast->color().alpha(), std::max(0, 255 - 51 * steps));
}

void TestAnimationObjects::broadcastSphereClippedIn3D()
{
    // The 3D routine drawn in a view turned so that z points up the
    // screen: only the upper half space may show.
    m_canvas.view->setViewType(3);
    SNode3D *source = node(0, 0);
    // Lives on the stack and is not appended to the scene, so extraDraw is the only thing that
    // draws it.
    SBroadcastObject broadcast(kOrigin, kOrigin, kUnit, QColor(200, 40, 40, 255), true, 1, 23, source, 0, 1, 37, 0,
                               nullptr, 200.0);
    broadcast.setAnimationFrames(10);
    for (int i = 0; i < 1; ++i)
        broadcast.animate(); // radius 41
    // Turning by -90 degrees about x maps +z to +y on the screen. The push and pop keep the turn
    // from affecting the rest of the frame.
    m_canvas.view->extraDraw = [&] {
        glPushMatrix();
        glRotated(-90, 1, 0, 0);
        m_canvas.view->drawAnimationObject(&broadcast, true);
        glPopMatrix();
    };
    const QImage image = paint();
    // The callback holds a reference to the local broadcast, so it has to be cleared before the
    // test returns.
    m_canvas.view->extraDraw = nullptr;
    // Either the fill or the outline colour is accepted. The outline takes 50 from each channel
    // with wrap-around: 200 becomes 150 and 40 becomes 246.
    QVERIFY2(colourAround(image, 0, 20, QColor(200, 40, 40)) || colourAround(image, 0, 20, QColor(150, 246, 246)),
             qPrintable(rgbText(image.pixel(Canvas::pixel(0, 20)))));
    QVERIFY(colourAround(image, 10, 10, QColor(200, 40, 40)) || colourAround(image, 10, 10, QColor(150, 246, 246)));
    QVERIFY2(!colourAround(image, 0, -20, QColor(200, 40, 40)) && !colourAround(image, 0, -20, QColor(150, 246, 246)),
             qPrintable(rgbText(image.pixel(Canvas::pixel(0, -20)))));
    // Range 200 over 10 frames gives 40 a step, so 41 has become 81. drawAnimationObject() steps
    // the object itself, without the scene's help.
    QCOMPARE(broadcast.radius(), 81.0);
}

void TestAnimationObjects::broadcastPatternOfTheSource()
{
    // Two-ray at height 1 with nothing else in the budget: reach is
    // 10^(gain / 20). 52 dB (about 398) over the eastern half turn, 0 dB
    // (1) over the western one.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray text = "NUMBER-OF-RADIATION-PATTERNS 1\n";
    // Writes one gain for every whole degree. Degrees 1 to 179 get 52 dB, while 0 and 180 belong
    // to the 0 dB half.
    for (int degree = 0; degree < 360; ++degree)
        text += "0 " + QByteArray::number(degree) + (degree > 0 && degree < 180 ? " 52\n" : " 0\n");
    QFile file(dir.filePath(QStringLiteral("half.pattern")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    // Closing flushes the text to disk, which must happen before the antenna reads the file by
    // name.
    file.close();

    SNode3D *source = node(0, 0);
    auto *antenna = new SAntenna(0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0);
    antenna->loadPatternFile(file.fileName());
    QVERIFY(antenna->hasBothPatterns());
    QCOMPARE(antenna->currentPattern(), 0);
    source->antennas().append(antenna);

    const QColor fill(30, 200, 120, 255);
    auto *broadcast =
        new SBroadcastObject(kOrigin, kOrigin, kUnit, fill, true, 1, 23, source, 0, 1, 37, 0, nullptr, 100.0);
    broadcast->setAnimationFrames(10);
    for (int i = 0; i < 5; ++i)
        broadcast->animate(); // full radius: the outline at a tenth of the reach
    m_canvas.scene->appendObject(broadcast);
    const QImage image = paint();
    // Degree 90 points along +x: about 40 units out east, nothing west.
    bool east = false;
    // A tenth of 398 is about 39.8 units, so the red outline is searched for between 36 and 44. To
    // the west the reach of 1 shrinks to 0.1 unit, which leaves -40 blank.
    for (int x = 36; x <= 44; ++x)
        east = east || colourAround(image, x, 0, QColor(255, 0, 0));
    QVERIFY(east);
    QVERIFY(!colourAround(image, -40, 0, QColor(255, 0, 0)));
    // The outline replaces the disc.
    QVERIFY(!colourAround(image, 20, 20, fill));
    QVERIFY(!colourAround(image, -20, -20, fill));

    // Without a current pattern the disc comes back.
    antenna->setCurrentPattern(-1);
    // The disc is checked only if the antenna accepted -1 as its current pattern; otherwise this
    // part is passed over.
    if (antenna->currentPattern() == -1) {
        const QImage disc = paint();
        QVERIFY(colourAround(disc, -20, -20, fill) || colourAround(disc, -30, -30, fill));
    }
}

void TestAnimationObjects::broadcastCurvesFollowProgress()
{
    SNode3D *east = node(60, 0);
    SNode3D *north = node(0, 60);
    const int index = subnetIndex(subnet(0, 0, {east, north}));
    // The argument after the 0 selects the drawing: 1 gives the disc or sphere, 2 these curves to
    // the subnet's members, and 3 the arrow to a given node. The subnet has to be in the scenario
    // first, because its index is passed here.
    auto *broadcast = new SBroadcastObject(kOrigin, kOrigin, kUnit, QColor(0, 0, 255, 35), true, 1, 23, east, 0, 2,
                                           36, index, nullptr, 100.0);
    broadcast->setAnimationFrames(10);
    for (int i = 0; i < 5; ++i)
        broadcast->animate(); // progress 0.5
    m_canvas.scene->appendObject(broadcast);
    const QImage image = paint();
    // Drawn opaque, to both members, up to half way.
    for (const auto &p : {QPointF(20, 0), QPointF(0, 20), QPointF(29, 0)})
        QVERIFY2(colourAround(image, p.x(), p.y(), QColor(0, 0, 255)), qPrintable(rgbText(image.pixel(Canvas::pixel(p.x(), p.y())))));
    QVERIFY(!colourAround(image, 45, 0, QColor(0, 0, 255)));
    QVERIFY(!colourAround(image, 0, 45, QColor(0, 0, 255)));
    QVERIFY(std::fabs(broadcast->progress() - 0.6) < 1e-12);

    // An index off the subnet list joins nobody and stays where it was.
    auto *stray = new SBroadcastObject(kOrigin, kOrigin, kUnit, QColor(255, 0, 255, 255), true, 1, 23, east, 0, 2, 36,
                                       5, nullptr, 100.0);
    stray->setAnimationFrames(10);
    m_canvas.scene->appendObject(stray);
    const QImage again = paint();
    QVERIFY(!colourAround(again, 20, 0, QColor(255, 0, 255)));
    // Unlike an object that is drawn, one with no valid subnet is not stepped by the paint.
    QCOMPARE(stray->progress(), 0.0);
}

void TestAnimationObjects::broadcastArrow()
{
    SNode3D *from = node(-60, 0);
    SNode3D *to = node(60, 0);
    auto *broadcast = new SBroadcastObject(kOrigin, kOrigin, kUnit, QColor(255, 0, 255, 255), true, 1, 23, from, 0, 3,
                                           37, 0, to, 100.0);
    broadcast->setAnimationFrames(10);
    broadcast->setLifetime(100);
    for (int i = 0; i < 5; ++i)
        broadcast->animate(); // half way
    m_canvas.scene->appendObject(broadcast);
    const QImage image = paint();
    // The arrow covers 120 units from x = -60, so progress 0.5 ends it at 0: -30 lies on it and 30
    // is still ahead.
    QVERIFY2(magentaAround(image, -30, 0), qPrintable(rgbText(image.pixel(Canvas::pixel(-30, 0)))));
    QVERIFY(!magentaAround(image, 30, 0));
    QVERIFY(std::fabs(broadcast->progress() - 0.6) < 1e-12);
}

void TestAnimationObjects::packetPaths_data()
{
    QTest::addColumn<bool>("isReceive");
    QTest::addColumn<bool>("viaSubnet");
    QTest::addColumn<int>("listIndex"); // -1: the test's own subnet
    QTest::addColumn<bool>("withDestination");
    QTest::addColumn<int>("stepsBefore");
    QTest::addColumn<QString>("drawnAt");   // scene points "x,y" in the packet colour
    QTest::addColumn<QString>("blankAt");   // and not
    QTest::addColumn<bool>("advances");

    // Nodes at (-60, 0) and (60, 0), the subnet at (0, 60); frames 10.
    QTest::newRow("unicast direct") << false << false << 0 << true << 4 << "-45,0 -15,0" << "-40,20 45,0" << true;
    // The leg runs along y = x + 60 and is 0.8 complete, ending at (-12,48). The blank point lies
    // on the direct line between the nodes.
    QTest::newRow("unicast to the subnet") << false << true << -1 << true << 4 << "-45,15 -35,25" << "-30,0" << true;
    // Arrived (five steps of 0.2), then one more: the leg from the subnet.
    QTest::newRow("unicast from the subnet") << false << true << -1 << true << 6 << "5,55 9,51" << "-45,15 30,30" << true;
    // Moves half as fast as a direct unicast, 0.1 a step, so eight steps are needed to reach the
    // same 0.8.
    QTest::newRow("receive direct") << true << false << 0 << true << 8 << "-45,0 -15,0" << "45,0" << true;
    QTest::newRow("via a subnet off the list") << false << true << 9 << true << 4 << "" << "-45,15 -45,0" << false;
    QTest::newRow("via a subnet without destination") << false << true << -1 << false << 4 << "" << "-45,15 -45,0"
                                                      << false;
}

void TestAnimationObjects::packetPaths()
{
    QFETCH(bool, isReceive);
    QFETCH(bool, viaSubnet);
    QFETCH(int, listIndex);
    QFETCH(bool, withDestination);
    QFETCH(int, stepsBefore);
    QFETCH(QString, drawnAt);
    QFETCH(QString, blankAt);
    QFETCH(bool, advances);

    SNode3D *from = node(-60, 0);
    SNode3D *to = node(60, 0);
    // The scenario's list starts with its default subnet, so the index is looked up rather than
    // assumed. The check further down that it is not negative covers a failed lookup.
    const int ownSubnet = subnetIndex(subnet(0, 60, {from, to}));
    STravellingPacketObject *packet = nullptr;
    const QColor colour(255, 0, 255);
    SNode3D *destination = withDestination ? to : nullptr;
    if (isReceive)
        packet = new SPacketReceiveObject(kOrigin, kOrigin, kUnit, colour, true, 5, 23, from, destination, viaSubnet,
                                          listIndex < 0 ? ownSubnet : listIndex, 37);
    else
        packet = new SUnicastObject(kOrigin, kOrigin, kUnit, colour, true, 2, 23, from, destination, viaSubnet,
                                    listIndex < 0 ? ownSubnet : listIndex, 37);
    packet->setAnimationFrames(10);
    packet->setLifetime(100);
    QVERIFY(ownSubnet >= 0);
    for (int i = 0; i < stepsBefore; ++i)
        packet->animate();
    // Read after the manual steps, so that a change seen after the paint can only come from the
    // paint.
    const double before = packet->progress();
    m_canvas.scene->appendObject(packet);
    const QImage image = paint();

    auto points = [](const QString &text) {
        QList<QPointF> out;
        // Skipping empty parts turns an empty column into an empty list, so rows where nothing is
        // drawn simply run no checks for drawn points.
        for (const QString &pair : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList xy = pair.split(QLatin1Char(','));
            out.append(QPointF(xy.at(0).toDouble(), xy.at(1).toDouble()));
        }
        return out;
    };
    for (const QPointF &p : points(drawnAt))
        QVERIFY2(magentaAround(image, p.x(), p.y()),
                 qPrintable(QStringLiteral("%1,%2 %3").arg(p.x()).arg(p.y()).arg(rgbText(image.pixel(Canvas::pixel(p.x(), p.y()))))));
    for (const QPointF &p : points(blankAt))
        QVERIFY2(!magentaAround(image, p.x(), p.y()), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
    // A packet whose path cannot be drawn must keep its progress, while the others move on by one
    // step.
    QCOMPARE(packet->progress() != before, advances);
}

void TestAnimationObjects::queueBars_data()
{
    QTest::addColumn<double>("capacity");
    QTest::addColumn<double>("occupancy");
    QTest::addColumn<bool>("showQueues");
    QTest::addColumn<bool>("queueExists");
    QTest::addColumn<int>("redTop"); // scene units above the node the red fill reaches, 0 for none

    // 1 pixel per unit, so k = 2: the box is 40 high, the fill 2 × 20 × share.
    QTest::newRow("half full") << 10.0 << 5.0 << true << true << 20;
    QTest::newRow("above capacity fills the box") << 10.0 << 15.0 << true << true << 40;
    // No share can be formed without a capacity. The box is still expected, but with no red in it.
    QTest::newRow("capacity 0") << 0.0 << 3.0 << true << true << 0;
    QTest::newRow("queues hidden") << 10.0 << 10.0 << false << true << 0;
    QTest::newRow("missing queue") << 10.0 << 10.0 << true << false << 0;
}

void TestAnimationObjects::queueBars()
{
    QFETCH(double, capacity);
    QFETCH(double, occupancy);
    QFETCH(bool, showQueues);
    QFETCH(bool, queueExists);
    QFETCH(int, redTop);

    SNode3D *owner = node(0, 0);
    owner->addQueue(new SQueue(0, 0, 0, capacity, occupancy));
    m_canvas.states()->setShowQueues(showQueues);
    // The object names its node and queue by id instead of holding pointers. Id 4 does not exist
    // on this node, whose only queue has id 0, which gives the missing-queue case.
    m_canvas.scene->appendObject(new SQueueObject(kOrigin, kOrigin, kUnit, QColor(220, 220, 0, 255), true, 3, 23,
                                                  owner->id(), 0, queueExists ? 0 : 4));
    const QImage image = paint();
    const QColor red(255, 0, 0);
    const QColor box(220, 220, 0);
    if (redTop > 0) {
        // Samples 4 units either side of the expected top, clear of the edge: for a half full
        // queue, red at 16 and box colour at 24. A full box has nothing above the fill to check.
        QVERIFY2(nearColour(image.pixel(Canvas::pixel(0, redTop - 4)), red),
                 qPrintable(rgbText(image.pixel(Canvas::pixel(0, redTop - 4)))));
        if (redTop < 40)
            QVERIFY2(nearColour(image.pixel(Canvas::pixel(0, redTop + 4)), box),
                     qPrintable(rgbText(image.pixel(Canvas::pixel(0, redTop + 4)))));
    } else {
        // Samples at 4, 12, 20, 28 and 36 cover the height of the box, so red at any of these
        // levels fails the row.
        for (int y = 4; y <= 36; y += 8)
            QVERIFY(!nearColour(image.pixel(Canvas::pixel(0, y)), red));
    }
    const bool boxShown = showQueues && queueExists;
    // Height 38 is just below the top of the box. It shows the box colour unless the box is hidden
    // or the fill reaches 40 and covers it.
    QCOMPARE(nearColour(image.pixel(Canvas::pixel(0, 38)), box), boxShown && redTop < 40);
    // The black frame of the box.
    if (boxShown && redTop < 40)
        QVERIFY(colourAround(image, 0, 40, Qt::black));
}

void TestAnimationObjects::dropBoxForOnePaint()
{
    SNode3D *owner = node(0, 0);
    auto *queue = new SQueue(0, 0, 0, 10, 5);
    owner->addQueue(queue);
    // The flag works for one paint: the view draws the red box beside the bar and clears the flag,
    // so the next paint has none.
    queue->setHasDropped(true);
    m_canvas.states()->setShowQueues(true);
    m_canvas.scene->appendObject(
        new SQueueObject(kOrigin, kOrigin, kUnit, QColor(220, 220, 0, 255), true, 3, 23, owner->id(), 0, 0));
    // Beside the bar and below the node: 3k to the right, 4k down.
    const QImage first = paint();
    QVERIFY2(nearColour(first.pixel(Canvas::pixel(6, -4)), QColor(255, 0, 0)), qPrintable(rgbText(first.pixel(Canvas::pixel(6, -4)))));
    QVERIFY(!queue->hasDropped());
    const QImage second = paint();
    QVERIFY(!nearColour(second.pixel(Canvas::pixel(6, -4)), QColor(255, 0, 0)));
}

void TestAnimationObjects::valueBar()
{
    SNode3D *owner = node(0, 0);
    owner->addQueue(new SQueue(0, 0, 0, 100, 0));
    m_canvas.states()->setShowQueues(true);
    m_canvas.scene->appendObject(
        new SQueueObject(kOrigin, kOrigin, kUnit, QColor(0, 200, 0, 255), true, 4, 23, owner->id(), 0, 0));
    const QImage image = paint();
    // Capacity / 10 = 10, times k = 2: 20 units high, 3.2 wide.
    QVERIFY2(nearColour(image.pixel(Canvas::pixel(0, 16)), QColor(0, 200, 0)), qPrintable(rgbText(image.pixel(Canvas::pixel(0, 16)))));
    QVERIFY(!nearColour(image.pixel(Canvas::pixel(0, 26)), QColor(0, 200, 0)));
    QVERIFY(!nearColour(image.pixel(Canvas::pixel(5, 10)), QColor(0, 200, 0)));
}

QTEST_MAIN(TestAnimationObjects)
#include "tst_animationobjects.moc"
