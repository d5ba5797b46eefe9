// Collision and drop bursts, the bomb blast with its camera-facing
// explosion, and the weather areas' precipitation.

#include "Visualizer/SGLScope.h"
#include "support/TestSupport.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SSharedRandom.h"
#include "Visualizer/Elements/SVector3.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scene/SBillboardOrientation.h"
#include "Visualizer/Scene/SEffectResources.h"
#include "Visualizer/Scene/SEnvironmentResources.h"
#include "Visualizer/Scene/SWeatherPatternResource.h"
#include "Visualizer/Views/SCamera.h"

#include <QFile>
#include <QImage>
#include <QTest>

#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {
// Exercises short-lived scene effects as resources built from texts of blank-separated numbers,
// some constructed directly and some fetched from the shared resource cache under a scene and
// index pair. Their animation has no clock here: bursts, flights and picture frames move on when
// drawn, while rain moves on through explicit steps. Checks of parsed values and geometry
// therefore run without GL, and the drawing checks skip when a GLScope cannot start. initTestCase
// must run first to prepare the application and register the kinds that cache lookups need. The
// constant is 180 / pi, for comparing asin results with angles in degrees.
constexpr double kEffectsDegrees = 57.29577951308232;

// One instance serves the whole program, so an entry a test leaves behind is still there for the
// next one. Tests that fetch from it end by releasing what they fetched.
S3DResourceManager *effectsCache()
{
    return S3DResourceManager::instance();
}

// The particles' distances, to see a burst advance.
QVector<double> burstDistances(const SParticleBurst &burst)
{
    // Copies the values out, so the snapshot stays put while later draws move the burst it came
    // from.
    QVector<double> out;
    for (const SParticleBurst::Particle &p : burst.particles)
        out.append(p.distance);
    return out;
}

// Expects distance = old distance + steps * the particle's own speed, within 1e-9. With speed 2.5,
// two steps from 0 must give 5. It reads the speed as it is now, so it relies on draws leaving
// speeds unchanged.
bool burstAdvancedBy(const SParticleBurst &burst, const QVector<double> &before, int steps)
{
    // before must hold ParticleCount entries, as burstDistances delivers, because at() asserts on
    // an index outside the list.
    for (int i = 0; i < SParticleBurst::ParticleCount; ++i)
        if (std::abs(burst.particles[size_t(i)].distance - (before.at(i) + steps * burst.particles[size_t(i)].speed))
            > 1e-9)
            return false;
    return true;
}
} // namespace

// Qt Test runs the private slots in the order declared here, with initTestCase once before them
// and cleanupTestCase once after. A slot ending in _data fills the table for the slot it is named
// after, which then runs once per row.
class TestEffects : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void keyTextsReadMissingNumbersAsZero();
    void kindsAreRegistered();
    void collisionBurstIsSharedAndSpreadsPerDraw();
    void collisionBurstDrawsInCurrentColour();
    void burstUnderTwoPixelsDrawsPoints_data();
    void burstUnderTwoPixelsDrawsPoints();
    void dropFliesFiveDrawsThenBursts();
    void bombRocketFliesElevenDrawsThenFramesCycle();
    void bombPicturesAreDecodedOnce();
    void bombExplosionShowsItsPicture();
    void bombFacesRootSceneCamera();
    void billboardAngles();

    void weatherTextAndBounds();
    void weatherEmitsOnlyInside();
    void weatherParticlesFallAndExpire();
    void weatherBufferIsBounded();
    void weatherSetAttributeResets();
    void weatherDrawsOutlineAndFill();

private:
    // Lives as long as the test object. bombPicturesAreDecodedOnce also uses its path as a folder
    // without explosion pictures.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

// The order matters: the environment is settled before the application instance is asked for, and
// the resource kinds are registered last, when that instance exists.
void TestEffects::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    // Comes after the temporary home is set up, so this value of KELIO_HOME is the one in force,
    // and before SVisualizerApp::instance(), so that anything read from the environment during
    // creation sees the stage directory.
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    SVisualizerApp::instance();
    registerModelAndEnvironmentResources();
}

void TestEffects::cleanupTestCase()
{
    // Scenarios are closed while the kinds are still registered; the loop then replaces the makers
    // of kinds 0 to 23 with empty ones, a range that includes the kinds used here (7, 11, 12, 13
    // and 15).
    KelioTest::closeAll();
    for (int kind = 0; kind < 24; ++kind)
        S3DResourceManager::registerKind(kind, {});
}

// ---- effects ----------------------------------------------------------------------

void TestEffects::keyTextsReadMissingNumbersAsZero()
{
    struct Case
    {
        const char *text;
        QVector<double> numbers;
    };
    // The second argument of effectKeyNumbers fixes the length of the result at 3: short texts are
    // padded with zeros and a fourth number is dropped. A part that is no finite number becomes 0
    // but keeps its place, so "1 x 3" gives 1, 0, 3 and does not move the 3 forward. 1e999 is too
    // large for a double and counts as not finite.
    const Case cases[] = {
        {"1 2 3", {1, 2, 3}},
        {"", {0, 0, 0}},
        {"7", {7, 0, 0}},
        {"1 x 3", {1, 0, 3}},
        // An empty part between two blanks is a number of its own.
        {"1  3", {1, 0, 3}},
        {"inf nan 1e999", {0, 0, 0}},
        {"-2.5 4e2 0.125 99", {-2.5, 400, 0.125}},
    };
    for (const Case &c : cases)
        QCOMPARE(effectKeyNumbers(QString::fromLatin1(c.text), 3), c.numbers);

    // A short text leaves the rest of a resource at zero.
    SPacketDropResource drop(1, 1, "5 6");
    // The six numbers of a drop are start x, y, z and then end x, y, z, so two numbers fill only
    // part of the start.
    QCOMPARE(drop.from(), SVector3(5, 6, 0));
    QCOMPARE(drop.to(), SVector3());
    SBombBlastResource bomb(1, 1, "1 2 3 4");
    // The fourth number is the end's x, so it lands in to(), while the pitches and rises behind it
    // stay at zero.
    QCOMPARE(bomb.to(), SVector3(4, 0, 0));
    QCOMPARE(bomb.fromPitch(), 0.0);
    QCOMPARE(bomb.rise2(), 0.0);
    // A null string is accepted like an empty one and puts the burst at the origin.
    SPacketCollisionResource collision(1, 1, QString());
    QCOMPARE(collision.burst().position, SVector3());
}

// Fetches one resource of each kind through the cache and checks the class its registered maker
// produced, then that releasing the sole user removes the entry.
void TestEffects::kindsAreRegistered()
{
    S3DResourceManager *cache = effectsCache();
    struct Case
    {
        int kind;
        const char *text;
        const char *className;
    };
    const Case cases[] = {
        {11, "0 0 0 10 0 0 0 90 5 5", "SBombBlastResource"},
        {12, "1 2 3", "SPacketCollisionResource"},
        {13, "0 0 0 1 1 1", "SPacketDropResource"},
        {15, "0 0 0 10 0 0 10 10 0", "SWeatherPatternResource"},
    };
    for (const Case &c : cases) {
        // The kind doubles as the user's index, so the cases use different users of scene 3.
        const int id = cache->getResource(c.kind, QString::fromLatin1(c.text), 3, c.kind);
        S3DResource *r = cache->resource(id);
        QVERIFY2(r, c.className);
        // QCOMPARE compares two const char pointers by their text, not by address.
        QCOMPARE(r->metaObject()->className(), c.className);
        QCOMPARE(r->kind(), c.kind);
        cache->releaseResource(id, 3, c.kind);
        // Once the last user has let go, the id no longer resolves to a resource.
        QVERIFY(!cache->resource(id));
    }
}

// Checks sharing, the random starting values and the advance per draw. The GL part sits in an if
// instead of skipping early, so that without GL the other checks still run and the three users are
// still released.
void TestEffects::collisionBurstIsSharedAndSpreadsPerDraw()
{
    // A fixed seed makes the random angles and speeds the same from run to run.
    seedSharedRandom(7);
    S3DResourceManager *cache = effectsCache();
    const int a = cache->getResource(12, "10 20 30", 4, 1);
    const int b = cache->getResource(12, "10 20 30", 4, 2);
    // One differing number in the text is enough for a separate resource, whereas a and b have
    // equal text and share one.
    const int other = cache->getResource(12, "10 20 31", 4, 3);
    QCOMPARE(a, b);
    QVERIFY(other != a);
    auto *collision = qobject_cast<SPacketCollisionResource *>(cache->resource(a));
    QVERIFY(collision);
    const SParticleBurst &burst = collision->burst();
    QCOMPARE(burst.position, SVector3(10, 20, 30));
    QCOMPARE(burst.flags, 4);
    QVERIFY(burst.spin >= -35 && burst.spin <= 34);
    bool anglesVary = false;
    for (const SParticleBurst::Particle &p : burst.particles) {
        // Angles are whole degrees in one full turn, 0 to 359.
        QVERIFY(p.angle >= 0 && p.angle <= 359 && p.angle == std::floor(p.angle));
        QVERIFY(p.speed >= 0 && p.speed <= 9.99);
        QCOMPARE(p.distance, 0.0);
        // Guards against a burst that flies off in a single direction: at least one angle must
        // differ from the first particle's.
        anglesVary = anglesVary || p.angle != burst.particles[0].angle;
    }
    QVERIFY(anglesVary);

    // A re-keying keeps the burst as it is.
    collision->setAttribute("0 0 0");
    QCOMPARE(collision->text(), QStringLiteral("10 20 30"));
    QCOMPARE(burst.position, SVector3(10, 20, 30));

    GLScope gl;
    if (gl.start()) {
        const QVector<double> before = burstDistances(burst);
        // Each user's draw advances the shared burst once.
        cache->drawResource(a, 3, 0);
        cache->drawResource(b, 0, 0);
        // Both calls went to the same id, in different view modes, so a particle that began at 0
        // is now at twice its speed.
        QVERIFY(burstAdvancedBy(burst, before, 2));
    }
    cache->releaseResource(a, 4, 1);
    cache->releaseResource(b, 4, 2);
    cache->releaseResource(other, 4, 3);
    QVERIFY(!cache->resource(a));
    // The scope is still alive here, so a current context means the GL part ran. The skip is
    // reported only after the releases above.
    if (!QOpenGLContext::currentContext())
        KELIO_SKIP_WITHOUT_GL();
}

void TestEffects::collisionBurstDrawsInCurrentColour()
{
    GLScope gl;
    if (!gl.start())
        KELIO_SKIP_WITHOUT_GL();
    // A unit sphere per particle, all at the centre on the first draw; the
    // spread then leaves the centre empty where no particle is slow.
    glScaled(0.1, 0.1, 0.1);
    // Built without the cache, so the burst is new and its distances are still 0 when it is first
    // drawn.
    SPacketCollisionResource collision(1, 1, "0 0 0");
    glColor3d(1, 0, 0);
    collision.draw(1, 0);
    QCOMPARE(gl.centre(), QColor(255, 0, 0));
    // The scaled spheres reach just 0.1 from the centre, so a probe halfway out still shows the
    // background.
    QCOMPARE(gl.at(0.5, 0.5), QColor(0, 0, 0));
}

// What a burst hands to GL, read back through feedback mode: a point per
// particle once its spheres would be under two pixels across, else the
// spheres' triangles.
void TestEffects::burstUnderTwoPixelsDrawsPoints_data()
{
    // The scope's 64 pixels span 2 units: a unit is 32 pixels unscaled.
    QTest::addColumn<double>("scale");
    // A unit sphere is 2 units across, which makes 64 * scale pixels. 1/30 gives about 2.13 and
    // keeps the spheres, 1/40 gives 1.6 and turns to points, so these two rows bracket the limit
    // of two pixels.
    QTest::addColumn<bool>("points");
    QTest::newRow("a tenth: 6.4 pixels across") << 0.1 << false;
    QTest::newRow("1/30: over 2 pixels across") << 1.0 / 30 << false;
    QTest::newRow("1/40: 1.6 pixels across") << 1.0 / 40 << true;
    QTest::newRow("a thousandth") << 0.001 << true;
}

void TestEffects::burstUnderTwoPixelsDrawsPoints()
{
    QFETCH(double, scale);
    QFETCH(bool, points);
    GLScope gl;
    if (!gl.start())
        KELIO_SKIP_WITHOUT_GL();
    glScaled(scale, scale, scale);
    SPacketCollisionResource collision(1, 1, "0 0 0");
    // Room for 4194304 values. If the output did not fit, glRenderMode would return a negative
    // count and the used > 0 check would fail.
    std::vector<GLfloat> feedback(1 << 22);
    // GL wants the buffer before feedback mode is entered. GL_3D makes each vertex three floats,
    // which the parsing below relies on.
    glFeedbackBuffer(GLsizei(feedback.size()), GL_3D, feedback.data());
    glRenderMode(GL_FEEDBACK);
    const QVector<double> before = burstDistances(collision.burst());
    collision.draw(1, 0);
    // Leaving feedback mode is what yields the number of values written.
    const GLint used = glRenderMode(GL_RENDER);
    QVERIFY(used > 0);
    int pointCount = 0;
    int polygonCount = 0;
    // The records differ in length, so the loop steps by what it finds. A point is its token and 3
    // coordinates, 4 values. A polygon is its token, a vertex count n and 3 * n coordinates, so a
    // triangle takes 11. An unknown token has no known length, hence the failure.
    for (GLint i = 0; i < used;) {
        const auto token = GLint(feedback[size_t(i)]);
        if (token == GL_POINT_TOKEN) {
            ++pointCount;
            i += 1 + 3;
        } else if (token == GL_POLYGON_TOKEN) {
            ++polygonCount;
            i += 2 + 3 * GLint(feedback[size_t(i) + 1]);
        } else {
            QFAIL("unexpected feedback token");
        }
    }
    // On the first draw the particles are together at the centre and inside the view, so none is
    // clipped away and the number of points must match exactly.
    QCOMPARE(pointCount, points ? SParticleBurst::ParticleCount : 0);
    QCOMPARE(polygonCount > 0, !points);
    // Either way the particles move on.
    QVERIFY(burstAdvancedBy(collision.burst(), before, 1));
}

// A drop has two phases: the packet flies for five draws with the burst at rest, then each further
// draw moves the burst. The path itself is checked first because flightPoint needs no GL.
void TestEffects::dropFliesFiveDrawsThenBursts()
{
    GLScope gl;
    const bool haveGl = gl.start();
    SPacketDropResource drop(1, 1, "0 0 0 100 0 50");
    QCOMPARE(drop.from(), SVector3(0, 0, 0));
    QCOMPARE(drop.to(), SVector3(100, 0, 50));
    QCOMPARE(drop.burst().position, SVector3(100, 0, 50));
    QCOMPARE(drop.flightPoint(0), drop.from());
    QCOMPARE(drop.flightPoint(1), drop.to());

    // The packet keeps its start's height over the first part of the way.
    SPacketDropResource high(1, 1, "0 10 0 90 0 0");
    // Height falls with the cube of the way covered: at 0.2 it is 10 * (1 - 0.008) = 9.92, at 0.5
    // it is 8.75, where a straight fall would be at 5. The x coordinate stays linear, so halfway
    // to 90 is 45.
    QCOMPARE(high.flightPoint(0.2).y, 10 * (1 - std::pow(0.2, 3)));
    QVERIFY(high.flightPoint(0.5).y > 8.5);
    QVERIFY(std::abs(high.flightPoint(0.5).x - 45) < 1e-9);

    if (!haveGl)
        KELIO_SKIP_WITHOUT_GL();
    const QVector<double> rest = burstDistances(drop.burst());
    for (int i = 0; i < 5; ++i) {
        QVERIFY2(drop.isFlying(), qPrintable(QString::number(i)));
        drop.draw(1, 0);
        // During the flight no particle may move, or the burst would open already spread out.
        QCOMPARE(burstDistances(drop.burst()), rest);
    }
    QVERIFY(!drop.isFlying());
    // The sixth draw is the first to advance the burst; the mode passed in changes from here on
    // without affecting the count.
    drop.draw(2, 0);
    QVERIFY(burstAdvancedBy(drop.burst(), rest, 1));
    drop.draw(3, 0);
    QVERIFY(burstAdvancedBy(drop.burst(), rest, 2));
}

void TestEffects::bombRocketFliesElevenDrawsThenFramesCycle()
{
    S3DResourceManager *cache = effectsCache();
    // Ten numbers: start, end, start and end pitch, and two rises. This rocket flies 100 along x
    // while pitching from 0 to 90 degrees.
    const int id = cache->getResource(11, "0 0 0 100 0 0 0 90 20 20", 5, 1);
    auto *bomb = qobject_cast<SBombBlastResource *>(cache->resource(id));
    QVERIFY(bomb);
    // The rocket model is the cache's, under the blast's own user.
    S3DResource *model = cache->resource(bomb->modelId());
    QVERIFY(model);
    QCOMPARE(model->kind(), 7);
    QVERIFY(model->text().endsWith(QLatin1String("rocket.3ds")));
    QVERIFY(QFile::exists(model->text()));
    // The model is held under the same scene and index as the blast, which lets the release at the
    // end free both.
    QVERIFY(model->hasUser(5, 1));

    // Arc ends, and the pitch blended from 0 to 90 degrees about x.
    double m[16];
    // The matrix is in GL's column order: m[12] to m[14] hold the position and m[4] to m[6] the
    // turned y axis. m[5] is therefore the cosine of the pitch: 1 at the start, 0 at the end and
    // sqrt(0.5) at 45 degrees halfway.
    bomb->rocketMatrix(0, m);
    QCOMPARE(SVector3(m[12], m[13], m[14]), SVector3(0, 0, 0));
    QVERIFY(std::abs(m[5] - 1) < 1e-9);
    bomb->rocketMatrix(1, m);
    QCOMPARE(SVector3(m[12], m[13], m[14]), SVector3(100, 0, 0));
    // The model's y axis is turned up onto z.
    QVERIFY(std::abs(m[4]) < 1e-9 && std::abs(m[5]) < 1e-9 && std::abs(m[6] - 1) < 1e-9);
    bomb->rocketMatrix(0.5, m);
    QVERIFY(std::abs(m[5] - std::sqrt(0.5)) < 1e-9);
    // Both ends are at height 0, so only the two rises of 20 can lift the middle of the path.
    QVERIFY(bomb->rocketPoint(0.5).y > 10);

    GLScope gl;
    if (gl.start()) {
        // Not in the flat views.
        for (int mode : {0, 1, 2})
            bomb->draw(mode, 0);
        QCOMPARE(bomb->t(), 0.0);
        // t is still below 1 before each of the eleven draws and reaches 1 with the last. The
        // picture number waits at 1 meanwhile, so the explosion starts from its first frame.
        for (int i = 0; i < 11; ++i) {
            QCOMPARE(bomb->frame(), 1);
            QVERIFY2(bomb->t() < 1, qPrintable(QString::number(i)));
            bomb->draw(3, 0);
        }
        QVERIFY(bomb->t() >= 1);
        QCOMPARE(bomb->frame(), 1);
        // The path is read before the draw, as each draw moves on to the next picture. After
        // picture 45 the number wraps to 1.
        for (int frame = 1; frame <= 45; ++frame) {
            QCOMPARE(bomb->frame(), frame);
            QVERIFY(bomb->framePicturePath().endsWith(QStringLiteral("explo/exp%1.tga").arg(frame)));
            QVERIFY(QFile::exists(bomb->framePicturePath()));
            bomb->draw(3, 0);
        }
        QCOMPARE(bomb->frame(), 1);
    }
    // Copied before the release, which destroys the blast and with it the accessor.
    const int modelId = bomb->modelId();
    cache->releaseResource(id, 5, 1);
    QVERIFY(!cache->resource(id));
    // The model had no other user, so it leaves the cache together with the blast.
    QVERIFY(!cache->resource(modelId));
    if (!QOpenGLContext::currentContext())
        KELIO_SKIP_WITHOUT_GL();
}

void TestEffects::bombPicturesAreDecodedOnce()
{
    GLScope gl;
    if (!gl.start())
        KELIO_SKIP_WITHOUT_GL();
    // The error log is shared by the whole program, so the checks below compare against its
    // present length.
    const int errors = SVisualizerApp::instance()->gui()->errorLogMessages().size();
    SBombBlastResource first(6, 1, "0 0 0 0 0 0 0 0 0 0");
    SBombBlastResource second(6, 2, "0 0 0 0 0 0 0 0 0 0");
    const int readsBefore = SBombBlastResource::explosionPictureReads();
    // 11 draws of flight and then two rounds of 45 pictures. Two blasts show 180 pictures between
    // them, yet at most 45 may be read. The limit is not an exact count because an earlier test
    // may already have loaded them.
    for (int i = 0; i < 11 + 2 * 45; ++i) {
        first.draw(3, 0);
        second.draw(3, 0);
    }
    QVERIFY(SBombBlastResource::explosionPictureReads() - readsBefore <= 45);
    const int readsAfterCycle = SBombBlastResource::explosionPictureReads();
    // Another full round must come entirely from the decoded pictures.
    for (int i = 0; i < 45; ++i)
        second.draw(3, 0);
    QCOMPARE(SBombBlastResource::explosionPictureReads(), readsAfterCycle);
    QVERIFY2(SVisualizerApp::instance()->gui()->errorLogMessages().size() == errors,
             qPrintable(SVisualizerApp::instance()->gui()->errorLogMessages().mid(errors).join('|')));

    // Each shipped picture is a 32-bit frame.
    for (int frame : {1, 23, 45}) {
        const STgaImage *picture = SBombBlastResource::explosionPicture(SBombBlastResource::explosionPicturePath(frame));
        QVERIFY(picture);
        QCOMPARE(picture->components, 4);
        QVERIFY(picture->width >= 16 && picture->height >= 16);
    }
    // A missing picture is reported once, and the frame then has none.
    const QString missing = m_home->path() + "/explo/exp1.tga";
    // Asked for twice on purpose: both calls return null, but the failed path is remembered and
    // logged a single time.
    QVERIFY(!SBombBlastResource::explosionPicture(missing));
    QVERIFY(!SBombBlastResource::explosionPicture(missing));
    const QStringList log = SVisualizerApp::instance()->gui()->errorLogMessages().mid(errors);
    QCOMPARE(log.size(), 1);
    QVERIFY(log.first().contains(missing));
}

void TestEffects::bombExplosionShowsItsPicture()
{
    GLScope gl;
    if (!gl.start(64))
        KELIO_SKIP_WITHOUT_GL();
    // With no scenario open there is no camera to face, so the blast keeps the orientation of a
    // new one and the rotation below alone turns it to the viewer.
    KelioTest::closeAll();
    SBombBlastResource bomb(6, 3, "0 0 0 0 0 0 0 0 0 0");
    for (int i = 0; i < 11; ++i)
        bomb.draw(3, 0);
    // Removes what the rocket's draws left in the picture.
    gl.clear();
    // Turned to face the viewer; frame 1's octagon then covers the view,
    // which shows the middle half of the picture: the fireball in the
    // centre, clear ground towards the corners.
    glRotated(90, 1, 0, 0);
    glColor3d(1, 1, 1);
    bomb.draw(3, 0);
    glDisable(GL_LIGHTING);
    const QColor centre = gl.centre();
    QVERIFY2(centre.red() > 200 && centre.green() > 150, qPrintable(centre.name()));
    QCOMPARE(gl.at(0.9, 0.9), QColor(0, 0, 0));
    // The draw must hand GL state back: depth testing on, blending and texturing off, or whatever
    // is drawn next would inherit them.
    QVERIFY(glIsEnabled(GL_DEPTH_TEST));
    QVERIFY(!glIsEnabled(GL_BLEND) && !glIsEnabled(GL_TEXTURE_2D));
}

void TestEffects::bombFacesRootSceneCamera()
{
    GLScope gl;
    if (!gl.start())
        KELIO_SKIP_WITHOUT_GL();
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    scenario->rootHierarchy()->createScene();
    S3DScene *scene = scenario->rootHierarchy()->scene();
    QVERIFY(scene);
    // The camera is 1400 back and 700 up, so the line of sight climbs by asin(700 / sqrt(1400 *
    // 1400 + 700 * 700)) = asin(1 / sqrt(5)), about 26.57 degrees.
    scene->camera().set(SVector3(0, -1400, 700), SVector3(0, 0, 0), SVector3(0, 0, 1));
    // The blast ends away from the point looked at. The expected angles come from the camera's
    // direction alone, not from where the blast lies.
    SBombBlastResource bomb(7, 1, "0 0 0 500 500 0 0 0 0 0");
    for (int i = 0; i < 11; ++i)
        bomb.draw(3, 0);
    // The flight leaves the facing untouched; the first explosion draw sets it.
    QCOMPARE(bomb.facing().tiltAngle(), 0.0);
    bomb.draw(3, 0);
    QVERIFY(std::abs(bomb.facing().tiltAngle() - std::asin(1 / std::sqrt(5.0)) * kEffectsDegrees) < 1e-9);
    QVERIFY(std::abs(bomb.facing().turnAngle()) < 1e-9);
    // Frame by frame the blast follows the camera.
    scene->camera().set(SVector3(300, -400, 0), SVector3(0, 0, 0), SVector3(0, 0, 1));
    bomb.draw(3, 0);
    QVERIFY(std::abs(bomb.facing().turnAngle() - std::asin(0.6) * kEffectsDegrees) < 1e-9);
    QVERIFY(std::abs(bomb.facing().tiltAngle()) < 1e-9);
    KelioTest::closeAll();
}

void TestEffects::billboardAngles()
{
    SBillboardOrientation fresh;
    QCOMPARE(fresh.normal, SVector3(0, 1, 0));
    QCOMPARE(fresh.sideAxis, SVector3(1, 0, 0));
    QCOMPARE(fresh.upAxis, SVector3(0, 0, 1));
    QCOMPARE(fresh.tiltAngle(), 0.0);
    QCOMPARE(fresh.turnAngle(), 0.0);

    struct Case
    {
        SVector3 eye, lookAt;
        double tilt, turn;
    };
    const double slope = std::asin(1 / std::sqrt(5.0)) * kEffectsDegrees;
    // Only eye minus lookAt counts. {50, -1350, 720} from {50, 50, 20} is again (0, -1400, 700),
    // and {310, -390, 5} from {10, 10, 5} is (300, -400, 0). Looking from straight above or below
    // gives a tilt of 90 or -90 and no turn.
    const Case cases[] = {
        {{0, -1400, 700}, {0, 0, 0}, slope, 0},
        // Farther along the line of sight, and both moved together.
        {{0, -2800, 1400}, {0, 0, 0}, slope, 0},
        {{50, -1350, 720}, {50, 50, 20}, slope, 0},
        {{0, 0, 500}, {0, 0, 0}, 90, 0},
        {{0, 0, -500}, {0, 0, 0}, -90, 0},
        {{500, 0, 0}, {0, 0, 0}, 0, 90},
        {{-500, 0, 0}, {0, 0, 0}, 0, -90},
        {{310, -390, 5}, {10, 10, 5}, 0, std::asin(0.6) * kEffectsDegrees},
    };
    for (const Case &c : cases) {
        SBillboardOrientation o;
        o.faceViewer(c.eye, c.lookAt);
        QVERIFY2(std::abs(o.tiltAngle() - c.tilt) < 1e-9, qPrintable(QString::number(o.tiltAngle())));
        QVERIFY2(std::abs(o.turnAngle() - c.turn) < 1e-9, qPrintable(QString::number(o.turnAngle())));
    }

    // No direction, or no scenario to take a camera from: the last angles stay.
    SBillboardOrientation kept;
    kept.faceViewer(SVector3(500, 0, 0), SVector3());
    // Eye and target coincide, which leaves no direction to work from, so the turn of 90 set just
    // before has to survive.
    kept.faceViewer(SVector3(3, 3, 3), SVector3(3, 3, 3));
    QCOMPARE(kept.turnAngle(), 90.0);
    QCOMPARE(kept.tiltAngle(), 0.0);
    KelioTest::closeAll();
    kept.faceViewer();
    QCOMPARE(kept.turnAngle(), 90.0);

    // A nested hierarchy's scene has a camera of its own; the root's counts.
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    scenario->rootHierarchy()->createScene();
    S3DScene *root = scenario->rootHierarchy()->scene();
    QVERIFY(root);
    // The view goes straight down z, so y serves as the up vector; z would be parallel to it. A
    // tilt of 90 replacing the kept turn shows that this camera was used.
    root->camera().set(SVector3(0, 0, 900), SVector3(), SVector3(0, 1, 0));
    kept.faceViewer();
    QVERIFY(std::abs(kept.tiltAngle() - 90) < 1e-9);
    KelioTest::closeAll();
}

// ---- weather --------------------------------------------------------------------------

void TestEffects::weatherTextAndBounds()
{
    struct Case
    {
        const char *text;
        int corners;
        SVector3 min, max;
    };
    // Corners are taken three numbers at a time. The lower bound's z is fixed at 0, the ground, so
    // with heights of -5, -7 and -1 the upper z of -1 lies below it. Text without a full corner
    // leaves the bounds at their inverted starting values, a box that contains nothing.
    const Case cases[] = {
        // The seventh number is ignored.
        {"1 2 3 -4 5 6 7", 2, {-4, 2, 0}, {1, 5, 6}},
        {"10 20 -5 30 -40 -7 0 0 -1", 3, {0, -40, 0}, {30, 20, -1}},
        {"1 2", 0, {439403940343.0, 439403940343.0, 0}, {-439403940343.0, -439403940343.0, -439403940343.0}},
    };
    for (const Case &c : cases) {
        SWeatherPatternResource w(1, 1, QString::fromLatin1(c.text));
        QCOMPARE(w.kind(), 15);
        QCOMPARE(int(w.polygon().size()), c.corners);
        QCOMPARE(w.boundsMin(), c.min);
        QCOMPARE(w.boundsMax(), c.max);
        // count is the capacity of the buffer, which stands ready with 200 slots although nothing
        // is alive yet.
        QCOMPARE(w.precipitation().count, 200);
        QCOMPARE(w.precipitation().liveCount(), 0);
        QCOMPARE(w.precipitation().maxLife, 75.0);
        QCOMPARE(w.precipitation().area, w.polygon());
    }
    SWeatherPatternResource two(1, 1, "1 2 3 -4 5 6 7");
    QCOMPARE(two.polygon().at(1), SVector3(-4, 5, 6));
}

void TestEffects::weatherEmitsOnlyInside()
{
    // A U of height 50: the notch between the arms lies inside the bounds
    // but outside the area.
    const QString u = "0 0 50 30 0 50 30 30 50 20 30 50 20 10 50 10 10 50 10 30 50 0 30 50";
    SWeatherPatternResource w(1, 1, u);
    SParticleSystem &rain = w.precipitation();
    seedSharedRandom(11);
    bool anyHigh = false;
    for (int round = 0; round < 20; ++round) {
        rain.emitWithin(w.boundsMin(), w.boundsMax(), 6, 150);
        // Emitting inside the area must not leave a random start point behind in emitPosition.
        QCOMPARE(rain.emitPosition, SVector3());
        // The buffer also holds free slots, recognised by a life of 0 or less; their positions
        // mean nothing.
        for (const SParticleSystem::Particle &p : rain.particles()) {
            if (p.life <= 0)
                continue;
            QVERIFY(pointInPolygon(p.position, w.polygon().constData(), int(w.polygon().size())));
            QVERIFY(!(p.position.x > 10 && p.position.x < 20 && p.position.y > 10));
            // Not stepped yet: still at its random start height.
            if (p.velocity.z == -6) {
                QVERIFY(p.position.z >= 0 && p.position.z <= 50);
                // At least one start well above the ground shows that heights are spread and not
                // all 0.
                anyHigh = anyHigh || p.position.z > 1;
            }
            QVERIFY(p.life <= 75);
            // Born at -6 a step, slowed by 0.0001 a step since.
            QVERIFY(p.velocity.x == 0 && p.velocity.y == 0 && p.velocity.z >= -6 && p.velocity.z < -5.99);
            QVERIFY(p.position.z <= 50);
        }
        // One step per round, so later rounds see new particles beside older ones that are already
        // falling.
        rain.step();
    }
    QVERIFY(anyHigh);

    // Height 0: every particle starts on the ground.
    SWeatherPatternResource flat(1, 1, "0 0 0 10 0 0 10 10 0 0 10 0");
    flat.precipitation().emitWithin(flat.boundsMin(), flat.boundsMax(), 6, 150);
    QVERIFY(flat.precipitation().liveCount() > 0);
    for (const SParticleSystem::Particle &p : flat.precipitation().particles())
        if (p.life > 0)
            QCOMPARE(p.position.z, 0.0);
}

void TestEffects::weatherParticlesFallAndExpire()
{
    SParticleSystem rain;
    QVERIFY(rain.allocate(3));
    rain.maxLife = 75;
    rain.acceleration = SVector3(0, 0, 0.0001);
    rain.emitPosition = SVector3(1, 2, 100);
    // The life is drawn at random when a particle is born, up to maxLife. The huge limit makes
    // this first one outlast the steps below; setting 75 again afterwards affects later births and
    // does not shorten it.
    rain.maxLife = 1e9;
    seedSharedRandom(3);
    rain.emitOne(SVector3(0, 0, -6));
    const SParticleSystem::Particle born = rain.particles().at(0);
    QVERIFY2(born.life > 2, qPrintable(QString::number(born.life)));
    rain.maxLife = 75;
    rain.step();
    // Refers to the slot itself, so the values checked after the second step are the updated ones.
    const SParticleSystem::Particle &p = rain.particles().at(0);
    // The position moves by the old velocity before the acceleration is added: 100 - 6 = 94, and
    // the next step uses -5.9999 and reaches 88.0001.
    QCOMPARE(p.position, SVector3(1, 2, 94));
    QCOMPARE(p.velocity, SVector3(0, 0, -6 + 0.0001));
    QCOMPARE(p.life, born.life - 1);
    rain.step();
    QVERIFY(std::abs(p.position.z - (94 - 6 + 0.0001)) < 1e-12);
    // Dead after at most 75 steps.
    for (int i = 0; i < 3; ++i)
        rain.emitOne(SVector3(0, 0, -6));
    // One particle was alive already, so of these three births the last finds no free slot and is
    // dropped.
    QCOMPARE(rain.liveCount(), 3);
    for (int i = 0; i < 75; ++i)
        rain.step();
    // The two later ones had at most 75 steps to live. The first keeps its slot, after 2 + 75 = 77
    // steps in total.
    QCOMPARE(rain.liveCount(), 1);
    QCOMPARE(rain.particles().at(0).life, born.life - 77);
}

void TestEffects::weatherBufferIsBounded()
{
    SWeatherPatternResource w(1, 1, "0 0 0 100 0 0 100 100 0 0 100 0");
    SParticleSystem &rain = w.precipitation();
    rain.maxLife = 1e9; // none die while the buffer fills
    seedSharedRandom(5);
    // Twice as many births as there are slots; the surplus must neither grow the buffer nor be
    // counted.
    for (int i = 0; i < 400; ++i) {
        rain.emitPosition = SVector3(1, 1, 0);
        rain.emitOne(SVector3(0, 0, -6));
    }
    QCOMPARE(rain.liveCount(), 200);
    QCOMPARE(int(rain.particles().size()), 200);

    // Counts past the memory bound, or below zero, are refused and reported.
    const int errors = SVisualizerApp::instance()->gui()->errorLogMessages().size();
    SParticleSystem huge;
    QVERIFY(!huge.allocate(SParticleSystem::MaxCount + 1));
    QVERIFY(!huge.allocate(-1));
    QCOMPARE(huge.count, 0);
    // After a refusal the system is empty, and emitting and stepping have to cope with zero slots.
    huge.emitOne(SVector3());
    huge.step();
    QCOMPARE(huge.liveCount(), 0);
    const QStringList log = SVisualizerApp::instance()->gui()->errorLogMessages().mid(errors);
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.first(), QStringLiteral("Could not allocate memory for the particle buffer"));
}

void TestEffects::weatherSetAttributeResets()
{
    S3DResourceManager *cache = effectsCache();
    const QString square = "0 0 0 10 0 0 10 10 0 0 10 0";
    const QString other = "0 0 5 40 0 5 40 40 5";
    const int id = cache->getResource(15, square, 8, 1);
    auto *w = qobject_cast<SWeatherPatternResource *>(cache->resource(id));
    QVERIFY(w);
    w->precipitation().emitWithin(w->boundsMin(), w->boundsMax(), 6, 150);
    QVERIFY(w->precipitation().liveCount() > 0);

    // The cache hands back the same id because this resource has one user and can be changed in
    // place. Its particles belong to the old area, so they are dropped while the capacity of 200
    // stays.
    QCOMPARE(cache->updateResource(id, other, 8, 1, 15), id);
    QCOMPARE(w->polygon().size(), 3);
    QCOMPARE(w->boundsMax(), SVector3(40, 40, 5));
    QCOMPARE(w->precipitation().liveCount(), 0);
    QCOMPARE(w->precipitation().count, 200);
    // The cache finds it under the polygon it shows, never under the old.
    int found = 0;
    QVERIFY(cache->findResource(15, other, found));
    QCOMPARE(found, id);
    // The old text no longer leads to the changed resource, so asking for it creates another one
    // with the square's four corners.
    const int fresh = cache->getResource(15, square, 8, 2);
    QVERIFY(fresh != id);
    QCOMPARE(qobject_cast<SWeatherPatternResource *>(cache->resource(fresh))->polygon().size(), 4);
    cache->releaseResource(fresh, 8, 2);
    cache->releaseResource(id, 8, 1);
}

void TestEffects::weatherDrawsOutlineAndFill()
{
    GLScope gl;
    if (!gl.start(64))
        KELIO_SKIP_WITHOUT_GL();
    // A square of half the view, at a height the points stay clear of.
    SWeatherPatternResource w(1, 1, "-0.5 -0.5 0 0.5 -0.5 0 0.5 0.5 0 -0.5 0.5 0");
    glColor4d(1, 0, 0, 1);
    w.draw(1, 0);
    QCOMPARE(w.precipitation().drawnCount, w.precipitation().liveCount());
    QVERIFY(w.precipitation().drawnCount > 0);
    // glReadPixels delivers rows from the bottom up; mirroring puts row 0 at the top, as QImage
    // expects.
    const QImage image = [&] {
        glFinish();
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        QImage out(viewport[2], viewport[3], QImage::Format_RGBA8888);
        glReadPixels(0, 0, viewport[2], viewport[3], GL_RGBA, GL_UNSIGNED_BYTE, out.bits());
        return out.mirrored();
    }();
    int blue = 0;
    int red = 0;
    int outside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The square covers about pixels 16 to 48 of 64. The inner test takes 18 to 45, 28
            // pixels a side, and the outer test begins at 13 and 50, so edge rounding falls in
            // neither.
            const bool inSquare = x > 17 && x < 46 && y > 17 && y < 46;
            const bool farOut = x < 14 || x > 49 || y < 14 || y > 49;
            if (c == QColor(0, 0, 255))
                ++blue;
            else if (inSquare && c.red() > 200 && c.green() < 60 && c.blue() < 60)
                ++red;
            if (farOut && c != QColor(0, 0, 0))
                ++outside;
        }
    }
    // At least two sides' worth of blue outline, 56 pixels. The red fill may lose up to 200 of its
    // 784 pixels to points drawn over it.
    QVERIFY2(blue >= 2 * 28, qPrintable(QString::number(blue)));
    QVERIFY2(red >= 28 * 28 - 200, qPrintable(QString::number(red)));
    QCOMPARE(outside, 0);
    // The draw leaves lighting on and blending off.
    QVERIFY(glIsEnabled(GL_LIGHTING));
    QVERIFY(!glIsEnabled(GL_BLEND));
    glDisable(GL_LIGHTING);
}

// Supplies main(). The .moc include after it is needed because a Q_OBJECT class is defined in this
// source file.
QTEST_MAIN(TestEffects)
#include "tst_effects.moc"
