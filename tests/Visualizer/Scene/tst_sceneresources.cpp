// The resource cache, TGA decoding and textures.

#include "Visualizer/STestOrthoView.h"
#include "support/TestSupport.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DResource.h"
#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/STexture.h"
#include "Visualizer/Elements/SVector3.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <utility>

namespace {
// Records what the cache asks of it; stores the kind it is made with.
class RecordingResource : public S3DResource
{
public:
    // The base constructor takes no kind, so the stored kind is set separately here. It may differ
    // from the kind the cache was asked for, which lets a test request kind 18, say, and have the
    // resource filed under 7.
    RecordingResource(int storedKind, int scene, int index, const QString &text)
        : S3DResource(scene, index, text)
    {
        setKind(storedKind);
        // Paired with the decrement in the destructor, this makes the counter a leak check: tests
        // end by comparing it with 0, or with a value noted beforehand, to show that the cache
        // really deleted what it let go.
        ++alive;
    }
    // Whether GL objects could be made when the cache made this resource.
    const bool madeInContext = QOpenGLContext::currentContext() != nullptr;
    ~RecordingResource() override { --alive; }
    // Nothing is rendered. The call is counted and its arguments kept, so a test can tell a draw
    // the cache passed on from one it held back.
    void draw(int mode, double value) override
    {
        ++draws;
        lastMode = mode;
        lastValue = value;
    }
    // Stands in for a reload: the new text is taken over and the call counted. A resource re-keyed
    // in place by an update therefore shows one reload, while rename() changes the text and leaves
    // the count alone.
    void setAttribute(const QString &text) override
    {
        setText(text);
        ++reloads;
    }
    // A text change the resource makes on its own, outside an update.
    void rename(const QString &text) { setText(text); }
    // Answers whatever key it is given, with "0 0 0" for those it does not know. An empty reply in
    // queries() therefore means the answer did not come from a resource.
    QString answerQuery(const QString &key) const override
    {
        if (key == QLatin1String("Model_Dimension"))
            return QStringLiteral("1 2 3");
        return QStringLiteral("0 0 0");
    }
    // A negative x plays the part of a point with no ground beneath it; ground and normal are then
    // left untouched. Otherwise x and y are kept and the height becomes 12.5, a value unlike the
    // queried z of 3, so the reply visibly comes from here.
    bool groundPoint(const SVector3 &p, SVector3 &ground, SVector3 &normal) const override
    {
        if (p.x < 0)
            return false;
        ground = SVector3(p.x, p.y, 12.5);
        normal = SVector3(0, 0, 1);
        return true;
    }

    // Shared by all the tests in the process. A failing check leaves its test function at once and
    // skips the releases below it, so one failure can make later comparisons of this counter fail
    // as well.
    static int alive;
    int draws = 0;
    // -1 is the value before the first draw, so it cannot be confused with the mode 2 that
    // drawByStoredKind() passes.
    int lastMode = -1;
    double lastValue = 0;
    int reloads = 0;
};
int RecordingResource::alive = 0;

// Loading its new text ends in its own release, as a load that lets the
// last user go (a failed file, a scene closed from a nested event loop)
// would; nothing of the resource may be touched after that.
class SelfReleasingResource : public RecordingResource
{
public:
    using RecordingResource::RecordingResource;
    // The text is set before the release, so the cache meets a resource whose key has just changed
    // at the moment it has to drop it. The release takes away user (1, 1), the last one, and
    // deletes this object, so it must remain the last statement.
    void setAttribute(const QString &text) override
    {
        setText(text);
        S3DResourceManager::instance()->releaseResource(ownId, 1, 1);
    }
    // The id is known only after getResource() has returned, so the test fills this in between the
    // get and the update. It is static because the constructor receives no id.
    static int ownId;
};
int SelfReleasingResource::ownId = 0;

// Builds a factory that ignores which kind it is registered under and makes resources storing
// storedKind. registerKind(18, storing(7)) thus gives resources requested as 18 and looked up as
// 7.
S3DResourceManager::Factory storing(int storedKind)
{
    return [storedKind](int s, int i, const QString &t) { return new RecordingResource(storedKind, s, t.isNull() ? i : i, t); };
}

// The cast is unchecked. It holds because the tests that call this register factories making
// RecordingResource objects; a factory for another type would make the result invalid. The cache
// gives null for an id that is gone, and null comes back here too.
RecordingResource *recorded(int id)
{
    return static_cast<RecordingResource *>(S3DResourceManager::instance()->resource(id));
}

// Fills in the header fields the tests vary and leaves the other bytes zero. The id field follows
// the 18 header bytes as filler, so a decoder has to skip idLength bytes before the first pixel.
QByteArray tgaHeader(int type, int width, int height, int bits, int idLength = 0)
{
    QByteArray h(18, '\0');
    h[0] = char(idLength);
    // Type 2 is an uncompressed true-colour picture, type 10 its run-length form.
    h[2] = char(type);
    // Sizes are stored low byte first: a height of 0xF7FE puts 0xFE at offset 14 and 0xF7 at
    // offset 15.
    h[12] = char(width & 0xFF);
    h[13] = char(width >> 8);
    h[14] = char(height & 0xFF);
    h[15] = char(height >> 8);
    h[16] = char(bits);
    return h + QByteArray(idLength, 'i');
}

// Takes ints so that values such as 0xFF can be written plainly in the braces; a list of char
// would reject them as narrowing where char is signed.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}
} // namespace

class TestSceneResources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    // Has to stay the first test. Qt Test runs the slots in the order they are declared, and this
    // one expects id 1, which holds only while nothing else in the process has taken an id from
    // the shared cache.
    void idsStartAtOneAndAreNeverReused();
    void sharingByKind_data();
    void sharingByKind();
    void unregisteredKindsGiveZero_data();
    void unregisteredKindsGiveZero();
    void updateWithOneAndTwoUsers();
    void updateMovesToAnExistingResource();
    void resourceReleasedWhileReloading();
    void releaseOfUnlistedUserChangesNothing();
    void userTexts_data();
    void userTexts();
    void userOrderSurvivesReleases();
    void sameKeyFindsLowestId_data();
    void sameKeyFindsLowestId();
    void reKeyedResourceTakesItsIdPlace();
    void textChangedByTheResourceIsFoundUnderTheNewText();
    void resourcesOfKindInIdOrder();
    void resourceDeletedOutsideTheCacheLeavesNoTrace();
    void findAgreesWithAWalkOfTheCache();
    void drawByStoredKind_data();
    void drawByStoredKind();
    void queries_data();
    void queries();
    void groundQueryCountsCurrentScenesOnly();
    void tgaDecoding_data();
    void tgaDecoding();
    void tgaRefusals_data();
    void tgaRefusals();
    void candidatePaths();
    void missingImageMessages();
    void textureUpload();
    void acquiredBeforeFirstPaint();

private:
    // Held by the test object rather than by initTestCase(), so that it lasts through all the
    // tests.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

void TestSceneResources::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    // Texture lookups build their fallback folder from this variable, and candidatePaths() and
    // missingImageMessages() read it back to form the paths they expect.
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
}

void TestSceneResources::cleanup()
{
    // Runs after every test function and every data row. Factories are registered per process, so
    // an empty one is put back for kinds 0 to 23; otherwise a factory from one test would still
    // answer in the next. A test using a kind of 24 or above needs this bound raised.
    for (int kind = 0; kind < 24; ++kind)
        S3DResourceManager::registerKind(kind, {});
}

void TestSceneResources::idsStartAtOneAndAreNeverReused()
{
    S3DResourceManager *cache = S3DResourceManager::instance();
    S3DResourceManager::registerKind(7, storing(7));
    const int first = cache->getResource(7, QStringLiteral("ids"), 1, 1);
    // Nothing was made before in this process.
    QCOMPARE(first, 1);
    // The only user leaves, so the resource is deleted and its id stops resolving.
    cache->releaseResource(first, QStringLiteral("1 1"));
    QVERIFY(!cache->resource(first));
    const int again = cache->getResource(7, QStringLiteral("ids"), 1, 1);
    // The same kind and text are asked for again, yet a higher id comes back. An id kept by
    // somebody after the release can therefore not come to mean another resource.
    QVERIFY(again > first);
    cache->releaseResource(again, QStringLiteral("1 1"));
    QCOMPARE(RecordingResource::alive, 0);
}

void TestSceneResources::sharingByKind_data()
{
    // The rows differ in whether a second request with the same text joins the first resource or
    // gets one of its own. That is decided by the requested kind, since the factory stores kind 7
    // in each row.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("shared");
    QTest::newRow("7 shares per text") << 7 << true;
    QTest::newRow("8 one per request") << 8 << false;
    QTest::newRow("10 one per request") << 10 << false;
    QTest::newRow("17 one per request") << 17 << false;
    QTest::newRow("18 one per request") << 18 << false;
    QTest::newRow("22 one per request") << 22 << false;
}

void TestSceneResources::sharingByKind()
{
    QFETCH(int, kind);
    QFETCH(bool, shared);
    S3DResourceManager *cache = S3DResourceManager::instance();
    // Every model kind makes a resource that stores kind 7.
    S3DResourceManager::registerKind(kind, storing(7));
    // Two users, (3, 1) and (3, 2), ask for the same text. A sharing kind gives both the same id
    // with two users; the others give two ids with one user apiece.
    const int a = cache->getResource(kind, QStringLiteral("tank.3ds\tfalse"), 3, 1);
    const int b = cache->getResource(kind, QStringLiteral("tank.3ds\tfalse"), 3, 2);
    QVERIFY(a > 0 && b > 0);
    QCOMPARE(a == b, shared);
    QCOMPARE(recorded(a)->kind(), 7);
    QCOMPARE(recorded(a)->userCount(), shared ? 2 : 1);
    int found = 0;
    // The lookup goes by the stored kind 7, not by the kind requested. With two matching resources
    // the lower id wins, and the match is case-sensitive, as the upper-case name below shows.
    QVERIFY(cache->findResource(7, QStringLiteral("tank.3ds\tfalse"), found));
    QCOMPARE(found, std::min(a, b));
    QVERIFY(!cache->findResource(7, QStringLiteral("TANK.3ds\tfalse"), found));

    cache->releaseResource(a, QStringLiteral("3 1"));
    // With sharing, user (3, 2) still holds the resource after the first release; without it, a
    // had one user and is gone already.
    QCOMPARE(bool(cache->resource(a)), shared);
    cache->releaseResource(b, QStringLiteral("3 2"));
    QVERIFY(!cache->resource(a));
    QVERIFY(!cache->resource(b));
    QCOMPARE(RecordingResource::alive, 0);
}

void TestSceneResources::unregisteredKindsGiveZero_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("registered");
    // This row counts on no factory being registered for kind 2, which is why cleanup() has to
    // clear what other tests register.
    QTest::newRow("not landed") << 2 << false;
    // For 14 and 23 a factory is put in place and the request must still give 0, so the refusal
    // does not depend on a missing factory.
    QTest::newRow("14 even when registered") << 14 << true;
    QTest::newRow("23 even when registered") << 23 << true;
}

void TestSceneResources::unregisteredKindsGiveZero()
{
    QFETCH(int, kind);
    QFETCH(bool, registered);
    if (registered)
        S3DResourceManager::registerKind(kind, storing(kind));
    S3DResourceManager *cache = S3DResourceManager::instance();
    const int before = cache->resourceCount();
    QCOMPARE(cache->getResource(kind, QStringLiteral("x"), 1, 1), 0);
    // Id 0 is what a refused request returns, and callers may pass it on. Update, draw and release
    // must all accept it without creating or removing anything, which the unchanged count
    // confirms.
    QCOMPARE(cache->updateResource(0, QStringLiteral("y"), 1, 1, kind), 0);
    cache->drawResource(0, 3, 1.0);
    cache->releaseResource(0, QStringLiteral("1 1"));
    QCOMPARE(cache->resourceCount(), before);
    int id = -1;
    QVERIFY(!cache->findResource(kind, QStringLiteral("x"), id));
}

void TestSceneResources::updateWithOneAndTwoUsers()
{
    S3DResourceManager *cache = S3DResourceManager::instance();
    S3DResourceManager::registerKind(7, storing(7));

    // One user, a text no resource has: re-keyed in place.
    const int single = cache->getResource(7, QStringLiteral("a.3ds"), 1, 1);
    QCOMPARE(cache->updateResource(single, QStringLiteral("b.3ds"), 1, 1, 7), single);
    QCOMPARE(recorded(single)->text(), QStringLiteral("b.3ds"));
    // One reload shows that the existing object took the new text, rather than being replaced
    // under the same id.
    QCOMPARE(recorded(single)->reloads, 1);
    int found = 0;
    QVERIFY(cache->findResource(7, QStringLiteral("b.3ds"), found));
    QCOMPARE(found, single);
    // The old key has to go along with the re-keying, or a request for "a.3ds" would be handed a
    // resource that now holds "b.3ds".
    QVERIFY(!cache->findResource(7, QStringLiteral("a.3ds"), found));

    // Two users: the updating user moves to a new resource.
    cache->getResource(7, QStringLiteral("b.3ds"), 1, 2);
    // Re-keying in place would change the text under user (1, 1) too. So user (1, 2) is taken off
    // the old resource and gets a new one, with a higher id.
    const int moved = cache->updateResource(single, QStringLiteral("c.3ds"), 1, 2, 7);
    QVERIFY(moved > single);
    QCOMPARE(recorded(single)->userCount(), 1);
    QVERIFY(recorded(single)->hasUser(1, 1));
    QCOMPARE(recorded(moved)->text(), QStringLiteral("c.3ds"));

    cache->releaseResource(single, QStringLiteral("1 1"));
    cache->releaseResource(moved, QStringLiteral("1 2"));
    QCOMPARE(RecordingResource::alive, 0);
}

void TestSceneResources::updateMovesToAnExistingResource()
{
    S3DResourceManager *cache = S3DResourceManager::instance();
    S3DResourceManager::registerKind(7, storing(7));
    const int mine = cache->getResource(7, QStringLiteral("m1"), 2, 1);
    const int other = cache->getResource(7, QStringLiteral("m2"), 2, 2);
    // The wanted text already has a resource, so user (2, 1) joins it instead of re-keying its
    // own. The caller has to go on with the returned id, as the old one no longer lists it.
    QCOMPARE(cache->updateResource(mine, QStringLiteral("m2"), 2, 1, 7), other);
    QCOMPARE(recorded(other)->userCount(), 2);
    // The old resource stays cached without users and is found again.
    QVERIFY(cache->resource(mine));
    QCOMPARE(recorded(mine)->userCount(), 0);
    QCOMPARE(cache->getResource(7, QStringLiteral("m1"), 2, 3), mine);
    // The user just added, (2, 3), is the only one on this resource, so its release finally
    // deletes it. Being left without users by the update did not.
    cache->releaseResource(mine, QStringLiteral("2 3"));
    cache->releaseResource(other, QStringLiteral("2 1"));
    cache->releaseResource(other, QStringLiteral("2 2"));
    QCOMPARE(RecordingResource::alive, 0);
}

void TestSceneResources::resourceReleasedWhileReloading()
{
    S3DResourceManager *cache = S3DResourceManager::instance();
    S3DResourceManager::registerKind(9, [](int s, int i, const QString &t) { return new SelfReleasingResource(9, s, i, t); });
    const int before = cache->resourceCount();
    const int id = cache->getResource(9, QStringLiteral("old"), 1, 1);
    SelfReleasingResource::ownId = id;
    // The resource is deleted inside this call: setAttribute() releases the last user before the
    // update has finished. The id still comes back as the return value, although it no longer
    // resolves.
    QCOMPARE(cache->updateResource(id, QStringLiteral("new"), 1, 1, 9), id);
    QCOMPARE(RecordingResource::alive, 0);
    QVERIFY(!cache->resource(id));
    QCOMPARE(cache->resourceCount(), before);
    int found = 0;
    // Neither key may survive. The text changed from "old" to "new" just before the deletion, so
    // an entry left under either one would point to a deleted object.
    QVERIFY(!cache->findResource(9, QStringLiteral("new"), found));
    QVERIFY(!cache->findResource(9, QStringLiteral("old"), found));
    // The text of the deleted resource can be asked for again and yields a fresh id, so nothing of
    // the interrupted update stands in its way.
    const int again = cache->getResource(9, QStringLiteral("new"), 2, 1);
    QVERIFY(again > id);
    cache->releaseResource(again, 2, 1);
    QCOMPARE(cache->resourceCount(), before);
}

void TestSceneResources::releaseOfUnlistedUserChangesNothing()
{
    S3DResourceManager *cache = S3DResourceManager::instance();
    S3DResourceManager::registerKind(18, storing(7));
    const int id = cache->getResource(18, QStringLiteral("w.png"), 4, 10);
    // In turn: a wrong index, a wrong scene, one field, three fields, a field that is no number,
    // and a null text. None names the listed user (4, 10), so the count has to stay at 1 each
    // time.
    for (const QString &stray : {QStringLiteral("4 11"), QStringLiteral("5 10"), QStringLiteral("4"),
                                 QStringLiteral("4 10 1"), QStringLiteral("x 10"), QString()}) {
        cache->releaseResource(id, stray);
        QVERIFY2(cache->resource(id), qPrintable(stray));
        QCOMPARE(recorded(id)->userCount(), 1);
    }
    // An id the cache does not know is ignored, even with a user text that is listed elsewhere.
    cache->releaseResource(id + 1000, QStringLiteral("4 10"));
    cache->releaseResource(id, QStringLiteral("4 10"));
    QVERIFY(!cache->resource(id));

    // The numeric form names users as the text form does: a negative field
    // names nobody, even a user listed with it.
    S3DResourceManager::registerKind(19, storing(19));
    const int odd = cache->getResource(19, QStringLiteral("odd.png"), -1, 7);
    // Kind 19 shares by text, so (-1, 7) and (7, -1) both end up on the same resource. The
    // mirrored pair also shows that scene and index are not mixed up.
    QCOMPARE(cache->getResource(19, QStringLiteral("odd.png"), 7, -1), odd);
    for (const auto &[scene, index] : {std::pair(-1, 7), std::pair(7, -1), std::pair(7, 1), std::pair(1, 7)}) {
        cache->releaseResource(odd, scene, index);
        QCOMPARE(recorded(odd)->userCount(), 2);
    }
    cache->releaseResource(odd, QStringLiteral("-1 7"));
    QCOMPARE(recorded(odd)->userCount(), 2);
    // An ordinary user can still come and go beside the two odd ones: the count rises to 3 and the
    // numeric release brings it back to 2.
    cache->getResource(19, QStringLiteral("odd.png"), 4, 10);
    cache->releaseResource(odd, 4, 10);
    QCOMPARE(recorded(odd)->userCount(), 2);
    // Users no release can name leave only by deletion.
    delete recorded(odd);
    QVERIFY(!cache->resource(odd));
}

void TestSceneResources::userTexts_data()
{
    QTest::addColumn<int>("scene");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << 3 << 12 << "3 12";
    QTest::newRow("zero") << 0 << 0 << "0 0";
    QTest::newRow("negative") << -1 << 7 << "-1 7";
    // The smallest int is written as a subtraction because 2147483648 does not fit a 32-bit int,
    // so its negation would not be an int literal. The row covers the longest text a pair can
    // give, 22 characters.
    QTest::newRow("extremes") << 2147483647 << int(-2147483647 - 1) << "2147483647 -2147483648";
}

void TestSceneResources::userTexts()
{
    QFETCH(int, scene);
    QFETCH(int, index);
    QFETCH(QString, text);
    QCOMPARE(S3DResourceManager::userText(scene, index), text);
}

void TestSceneResources::userOrderSurvivesReleases()
{
    // The ground query asks users in the order they were added, so that
    // order must hold however users come and go.
    S3DResourceManager *cache = S3DResourceManager::instance();
    S3DResourceManager::registerKind(7, storing(7));
    const int id = cache->getResource(7, QStringLiteral("order"), 1, 1);
    cache->getResource(7, QStringLiteral("order"), 1, 2);
    cache->getResource(7, QStringLiteral("order"), 1, 3);
    using Users = QList<QPair<int, int>>;
    cache->releaseResource(id, QStringLiteral("1 1"));
    // Taking out the first user must move the others up without reordering them. Filling the gap
    // with the last user would give (1, 3), (1, 2) and fail here.
    QCOMPARE(recorded(id)->users(), (Users{{1, 2}, {1, 3}}));
    cache->getResource(7, QStringLiteral("order"), 1, 4);
    QCOMPARE(recorded(id)->users(), (Users{{1, 2}, {1, 3}, {1, 4}}));
    // A removal from the middle, after the front one above: (1, 2), (1, 3), (1, 4) becomes (1, 2),
    // (1, 4).
    cache->releaseResource(id, QStringLiteral("1 3"));
    QCOMPARE(recorded(id)->users(), (Users{{1, 2}, {1, 4}}));
    cache->releaseResource(id, QStringLiteral("1 2"));
    QCOMPARE(recorded(id)->users(), (Users{{1, 4}}));
    // Moved away by an update, the last user leaves the resource cached
    // and empty; refilled, the first comes first again.
    const int other = cache->getResource(7, QStringLiteral("elsewhere"), 2, 9);
    // "elsewhere" exists already, so user (1, 4) moves over to it and the first resource is left
    // with an empty list.
    QCOMPARE(cache->updateResource(id, QStringLiteral("elsewhere"), 1, 4, 7), other);
    QCOMPARE(recorded(id)->users(), Users{});
    QCOMPARE(recorded(id)->userCount(), 0);
    // The empty resource is found again by its text and takes the new users. Its former user (1,
    // 4) must not reappear in the list.
    cache->getResource(7, QStringLiteral("order"), 3, 1);
    cache->getResource(7, QStringLiteral("order"), 3, 2);
    QCOMPARE(recorded(id)->users(), (Users{{3, 1}, {3, 2}}));
    QVERIFY(!recorded(id)->hasUser(1, 4));
    cache->releaseResource(id, QStringLiteral("3 2"));
    cache->releaseResource(id, QStringLiteral("3 1"));
    cache->releaseResource(other, QStringLiteral("2 9"));
    cache->releaseResource(other, QStringLiteral("1 4"));
    QCOMPARE(RecordingResource::alive, 0);
}

void TestSceneResources::sameKeyFindsLowestId_data()
{
    // Positions (0 = lowest id) in the order they are released.
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("lowest first") << QList<int>{0, 1, 2, 3};
    QTest::newRow("highest first") << QList<int>{3, 2, 1, 0};
    QTest::newRow("middle first") << QList<int>{1, 2, 0, 3};
    QTest::newRow("ends first") << QList<int>{0, 3, 1, 2};
}

void TestSceneResources::sameKeyFindsLowestId()
{
    QFETCH(QList<int>, order);
    S3DResourceManager *cache = S3DResourceManager::instance();
    // One resource per request, all stored under the same kind and text.
    S3DResourceManager::registerKind(18, storing(7));
    const QString text = QStringLiteral("waypoint.png\tfalse");
    QList<int> ids;
    for (int i = 0; i < 4; ++i)
        ids.append(cache->getResource(18, text, 6, i));
    // Kept in ascending order, because ids rise with each request and removeOne() preserves the
    // order. Its first element is therefore the id the lookup should give.
    QList<int> left = ids;
    for (int position : order) {
        int found = 0;
        QVERIFY(cache->findResource(7, text, found));
        QCOMPARE(found, left.first());
        // With the order 1, 2, 0, 3 the first two releases leave the lowest id in place, so the
        // same id must be found three times before the answer changes to the last one.
        cache->releaseResource(ids.at(position), S3DResourceManager::userText(6, position));
        left.removeOne(ids.at(position));
        // A newcomer goes after every id still there.
        if (left.size() == 2) {
            // Asked for when two of the four are gone. The newcomer has the highest id, so the
            // lookup must still give the lowest of the two left, not the latest arrival.
            const int newcomer = cache->getResource(18, text, 6, 9);
            QVERIFY(newcomer > ids.last());
            QVERIFY(cache->findResource(7, text, found));
            QCOMPARE(found, left.first());
            cache->releaseResource(newcomer, QStringLiteral("6 9"));
        }
    }
    int found = 0;
    QVERIFY(!cache->findResource(7, text, found));
    QCOMPARE(RecordingResource::alive, 0);
}

void TestSceneResources::reKeyedResourceTakesItsIdPlace()
{
    S3DResourceManager *cache = S3DResourceManager::instance();
    S3DResourceManager::registerKind(7, storing(7));
    S3DResourceManager::registerKind(18, storing(7));
    const QString text = QStringLiteral("flag.png");
    // The four ids rise in the order of these requests. Two carry the text from the start, and the
    // two re-keyed below belong before and between them.
    const int front = cache->getResource(7, QStringLiteral("front"), 1, 1);
    const int a = cache->getResource(18, text, 1, 2);
    const int middle = cache->getResource(7, QStringLiteral("middle"), 1, 3);
    const int b = cache->getResource(18, text, 1, 4);
    // Under kind 18 nothing is ever found, so both are re-keyed in place.
    QCOMPARE(cache->updateResource(middle, text, 1, 3, 18), middle);
    QCOMPARE(cache->updateResource(front, text, 1, 1, 18), front);
    int found = 0;
    QVERIFY(!cache->findResource(7, QStringLiteral("front"), found));
    const QList<std::pair<int, int>> expected{{front, 1}, {a, 2}, {middle, 3}, {b, 4}};
    for (const auto &[id, user] : expected) {
        QVERIFY(cache->findResource(7, text, found));
        QCOMPARE(found, id);
        // Releasing the resource just found uncovers the next id, so the loop reads out the whole
        // order: front, a, middle, b.
        cache->releaseResource(id, S3DResourceManager::userText(1, user));
    }
    QVERIFY(!cache->findResource(7, text, found));
    QCOMPARE(RecordingResource::alive, 0);
}

void TestSceneResources::textChangedByTheResourceIsFoundUnderTheNewText()
{
    S3DResourceManager *cache = S3DResourceManager::instance();
    S3DResourceManager::registerKind(7, storing(7));
    const int first = cache->getResource(7, QStringLiteral("old.3ds"), 1, 1);
    const int second = cache->getResource(7, QStringLiteral("new.3ds"), 1, 2);
    // The cache is not called here, yet its next lookup must already know the change. Both
    // resources now hold "new.3ds", and first wins because its id is lower.
    recorded(first)->rename(QStringLiteral("new.3ds"));
    int found = 0;
    QVERIFY(!cache->findResource(7, QStringLiteral("old.3ds"), found));
    QVERIFY(cache->findResource(7, QStringLiteral("new.3ds"), found));
    QCOMPARE(found, first);
    cache->releaseResource(first, QStringLiteral("1 1"));
    QVERIFY(cache->findResource(7, QStringLiteral("new.3ds"), found));
    QCOMPARE(found, second);
    // The old text makes a new resource; nothing stale is handed out.
    const int fresh = cache->getResource(7, QStringLiteral("old.3ds"), 1, 3);
    QVERIFY(fresh > second);
    cache->releaseResource(fresh, QStringLiteral("1 3"));
    cache->releaseResource(second, QStringLiteral("1 2"));
    QCOMPARE(RecordingResource::alive, 0);
}

void TestSceneResources::resourcesOfKindInIdOrder()
{
    S3DResourceManager *cache = S3DResourceManager::instance();
    S3DResourceManager::registerKind(5, storing(5));
    S3DResourceManager::registerKind(6, storing(6));
    const int before = cache->resourceCount();
    // Enough ids to span several pages of the id table; every page but the
    // first ends up with gaps, and the last ones empty out completely.
    QList<int> ids;
    for (int i = 0; i < 300; ++i)
        ids.append(cache->getResource(i % 3 == 0 ? 6 : 5, QStringLiteral("r%1").arg(i), 1, i));
    QList<S3DResource *> expected;
    for (int i = 0; i < 300; ++i) {
        // Ids from position 200 on go completely; between 64 and 199 every fourth goes, starting
        // at 65. Only the survivors of kind 5 are noted as expected, in id order.
        if ((i >= 64 && i % 4 == 1) || i >= 200)
            cache->releaseResource(ids.at(i), S3DResourceManager::userText(1, i));
        else if (i % 3 != 0)
            expected.append(cache->resource(ids.at(i)));
    }
    QCOMPARE(cache->resourcesOfKind(5), expected);
    // Of the first 200, positions 65, 69 and so on up to 197 were released, which makes 34 and
    // leaves 166.
    QCOMPARE(cache->resourceCount(), before + 200 - 34);
    // Every key left is still found after the ones around it went.
    for (int i = 0; i < 300; ++i) {
        int found = 0;
        const bool gone = (i >= 64 && i % 4 == 1) || i >= 200;
        QCOMPARE(cache->findResource(i % 3 == 0 ? 6 : 5, QStringLiteral("r%1").arg(i), found), !gone);
        if (!gone)
            QCOMPARE(found, ids.at(i));
    }
    // Goes over positions released above as well. Their ids no longer resolve, so these repeated
    // releases do nothing.
    for (int i = 0; i < 200; ++i)
        cache->releaseResource(ids.at(i), S3DResourceManager::userText(1, i));
    QCOMPARE(cache->resourceCount(), before);
    QVERIFY(cache->resourcesOfKind(5).isEmpty());
    // Ids go on from where they were, whatever pages were emptied.
    const int next = cache->getResource(5, QStringLiteral("r0"), 1, 0);
    // The number follows directly on the highest id given out, although that resource and its
    // neighbours are long gone.
    QCOMPARE(next, ids.last() + 1);
    QCOMPARE(cache->resourcesOfKind(5), QList<S3DResource *>{cache->resource(next)});
    cache->releaseResource(next, QStringLiteral("1 0"));
    QCOMPARE(RecordingResource::alive, 0);
}

void TestSceneResources::resourceDeletedOutsideTheCacheLeavesNoTrace()
{
    S3DResourceManager *cache = S3DResourceManager::instance();
    S3DResourceManager::registerKind(18, storing(7));
    const int before = cache->resourceCount();
    const int first = cache->getResource(18, QStringLiteral("gone.png"), 1, 1);
    const int second = cache->getResource(18, QStringLiteral("gone.png"), 1, 2);
    // Deletes the object behind the cache's back. Id, count and key must all follow at once: the
    // id gives null, one resource fewer is counted, and the lookup passes on to second.
    delete recorded(first);
    QVERIFY(!cache->resource(first));
    QCOMPARE(cache->resourceCount(), before + 1);
    int found = 0;
    QVERIFY(cache->findResource(7, QStringLiteral("gone.png"), found));
    QCOMPARE(found, second);
    // The holder of the deleted resource may still release it later; this must neither fail nor
    // touch second.
    cache->releaseResource(first, QStringLiteral("1 1"));
    cache->releaseResource(second, QStringLiteral("1 2"));
    QVERIFY(!cache->findResource(7, QStringLiteral("gone.png"), found));
    QCOMPARE(cache->resourceCount(), before);
    QCOMPARE(RecordingResource::alive, 0);
}

void TestSceneResources::findAgreesWithAWalkOfTheCache()
{
    // Gets, releases, updates and renames at random over few texts, so that
    // keys are shared, re-keyed and emptied in every order; the find must
    // give what a walk in id order gives.
    S3DResourceManager *cache = S3DResourceManager::instance();
    S3DResourceManager::registerKind(7, storing(7));
    S3DResourceManager::registerKind(18, storing(7));
    // A fixed seed gives the same run each time, so a failing step can be reproduced. Adding or
    // removing a draw from the generator changes everything after it.
    std::mt19937 random(2026);
    std::map<int, int> idOfUser; // user index -> id
    // Ids stay in this set after their resource is gone; the walk skips those that no longer
    // resolve. As the set is sorted, the first match in it is the lowest id, which is what the
    // lookup promises.
    std::set<int> ids;
    int nextUser = 0;
    for (int step = 0; step < 3000; ++step) {
        const QString text = QStringLiteral("t%1").arg(random() % 12);
        const int kind = random() % 2 ? 7 : 18;
        // With no user left there is nothing to release, update or rename, so the step has to be a
        // get. This also keeps the modulo below from dividing by zero.
        const int op = idOfUser.empty() ? 0 : int(random() % 4);
        auto user = idOfUser.begin();
        if (op != 0)
            std::advance(user, random() % idOfUser.size());
        if (op == 0) {
            const int id = cache->getResource(kind, text, 1, nextUser);
            idOfUser[nextUser++] = id;
            ids.insert(id);
        } else if (op == 1) {
            cache->releaseResource(user->second, S3DResourceManager::userText(1, user->first));
            idOfUser.erase(user);
        } else if (op == 2) {
            // The update may return another id, so the map has to take it over; the user's later
            // release would otherwise name a resource that does not list it.
            user->second = cache->updateResource(user->second, text, 1, user->first, kind);
            ids.insert(user->second);
        } else {
            // The rename hits everyone sharing the resource, and the cache is not told through a
            // call. It can also give a kind 7 resource a text another one already has.
            recorded(user->second)->rename(text);
        }
        // Looking only now and then lets new resources wait in numbers.
        if (step % 5 != 4)
            continue;
        for (int t = 0; t < 12; ++t) {
            const QString key = QStringLiteral("t%1").arg(t);
            int expected = 0;
            for (int id : ids) {
                // Comparing the text is enough, since both registered factories store kind 7.
                if (const S3DResource *r = cache->resource(id); r && r->text() == key) {
                    expected = id;
                    break;
                }
            }
            int found = 0;
            // The lookup must also say no when the walk finds nothing, so texts without a resource
            // are covered as well.
            QCOMPARE(cache->findResource(7, key, found), expected != 0);
            if (expected)
                QCOMPARE(found, expected);
        }
    }
    for (const auto &[user, id] : idOfUser)
        cache->releaseResource(id, S3DResourceManager::userText(1, user));
    // Resources left without users by updates stay cached; nothing else.
    // They cannot be released, so they go the direct way.
    for (int id : ids) {
        if (S3DResource *r = cache->resource(id)) {
            QCOMPARE(r->userCount(), 0);
            delete r;
        }
    }
    QCOMPARE(RecordingResource::alive, 0);
    QVERIFY(cache->resourcesOfKind(7).isEmpty());
}

void TestSceneResources::drawByStoredKind_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("drawn");
    // The cache decides by the stored kind whether a draw reaches the resource. The request goes
    // to kind 5 throughout, so the different outcomes come from the stored kind alone.
    QTest::newRow("0") << 0 << true;
    QTest::newRow("7") << 7 << true;
    QTest::newRow("14") << 14 << false;
    QTest::newRow("16") << 16 << true;
    QTest::newRow("17") << 17 << false;
}

void TestSceneResources::drawByStoredKind()
{
    QFETCH(int, stored);
    QFETCH(bool, drawn);
    S3DResourceManager *cache = S3DResourceManager::instance();
    S3DResourceManager::registerKind(5, storing(stored));
    const int id = cache->getResource(5, QStringLiteral("d"), 1, 1);
    cache->drawResource(id, 2, 0.5);
    QCOMPARE(recorded(id)->draws, drawn ? 1 : 0);
    if (drawn) {
        QCOMPARE(recorded(id)->lastMode, 2);
        QCOMPARE(recorded(id)->lastValue, 0.5);
    }
    // Undrawn kinds are cached like the others: the resource is listed under the kind it stores,
    // even when that is 14 or 17.
    QCOMPARE(cache->resourcesOfKind(stored).size(), 1);
    cache->releaseResource(id, QStringLiteral("1 1"));
}

void TestSceneResources::queries_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("answer");
    // For kinds 6 and 7 the text starts with the key, and what follows the first tab is the text
    // of the resource to ask. Here that is "jeep.3ds\tfalse", with the key Model_Dimension.
    QTest::newRow("7 dimension") << 7 << "Model_Dimension\tjeep.3ds\tfalse" << "1 2 3";
    QTest::newRow("7 unknown key") << 7 << "Colour\tjeep.3ds\tfalse" << "0 0 0";
    QTest::newRow("7 no resource") << 7 << "Model_Dimension\tcar.3ds\tfalse" << "";
    // Without a tab there is no resource text to look for, so the answer is empty.
    QTest::newRow("7 key only") << 7 << "Model_Dimension" << "";
    QTest::newRow("6 direction") << 6 << "Dir_Vec\tplane.mao\t1" << "0 0 0";
    // The flag is part of the resource's text: "plane.mao\t0" does not match the cached
    // "plane.mao\t1".
    QTest::newRow("6 other flag") << 6 << "Dir_Vec\tplane.mao\t0" << "";
    QTest::newRow("other kind") << 9 << "Dir_Vec\tplane.mao\t1" << "";
}

void TestSceneResources::queries()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, answer);
    S3DResourceManager *cache = S3DResourceManager::instance();
    S3DResourceManager::registerKind(7, storing(7));
    S3DResourceManager::registerKind(6, storing(6));
    const int model = cache->getResource(7, QStringLiteral("jeep.3ds\tfalse"), 1, 1);
    const int mao = cache->getResource(6, QStringLiteral("plane.mao\t1"), 1, 2);
    // Rows that expect "" also accept a null string, since the two compare equal in Qt.
    QCOMPARE(cache->queryResources(kind, text), answer);
    cache->releaseResource(model, QStringLiteral("1 1"));
    cache->releaseResource(mao, QStringLiteral("1 2"));
}

void TestSceneResources::groundQueryCountsCurrentScenesOnly()
{
    S3DResourceManager *cache = S3DResourceManager::instance();
    S3DResourceManager::registerKind(2, storing(2));
    auto *scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(scenario);
    // The ground query looks at the scenes of the current scenario, so it has to be added and made
    // current before its scene id means anything to the cache.
    app->setCurrentIndex(app->indexOfScenario(scenario));
    scenario->rootHierarchy()->createScene();
    const int sceneId = scenario->rootHierarchy()->scene()->id();

    // A user whose scene id is 500 above the real one stands for a scene that is not current. With
    // it as the only user, the query must find no ground.
    const int stray = cache->getResource(2, QStringLiteral("terrain"), sceneId + 500, 1);
    QCOMPARE(cache->queryResources(2, QStringLiteral("1 2 3")), QString());
    cache->getResource(2, QStringLiteral("terrain"), sceneId, 7);
    // The reply is the ground point followed by its normal, with 14 decimals each: x and y as
    // asked, height 12.5 from groundPoint(), then 0 0 1.
    QCOMPARE(cache->queryResources(2, QStringLiteral("1 2 3")),
             QStringLiteral("1.00000000000000 2.00000000000000 12.50000000000000 0.00000000000000 0.00000000000000 "
                            "1.00000000000000"));
    // Three ways to get no answer: the resource reports no ground for a negative x, a coordinate
    // is missing, and a field is not a number.
    QCOMPARE(cache->queryResources(2, QStringLiteral("-1 2 3")), QString());
    QCOMPARE(cache->queryResources(2, QStringLiteral("1 2")), QString());
    QCOMPARE(cache->queryResources(2, QStringLiteral("1 b 3")), QString());

    // The application object is shared by the whole process, so the scenario is taken out again
    // before later tests run.
    while (!app->scenarios().isEmpty())
        app->removeScenario(app->scenarios().last());
    // This user's scene id belongs to no scene made here, so it is released by hand.
    cache->releaseResource(stray, QStringLiteral("%1 1").arg(sceneId + 500));
}

void TestSceneResources::tgaDecoding_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("components");
    QTest::addColumn<QByteArray>("pixels");

    // A 16-bit pixel is stored low byte first with five bits per channel. 0xFF 0x7F is 0x7FFF, so
    // each channel is 31, and shifted up by three bits that gives 0xF8. The result has three
    // components.
    QTest::newRow("type 2, 16 bits") << tgaHeader(2, 2, 1, 16) + bytes({0xFF, 0x7F, 0x00, 0x00}) << 3
                                     << bytes({0xF8, 0xF8, 0xF8, 0, 0, 0});
    // 0x00 0x7C is 0x7C00, where only the top five colour bits are set. They are red, which must
    // come out first.
    QTest::newRow("type 2, 16 bits, one channel") << tgaHeader(2, 1, 1, 16) + bytes({0x00, 0x7C}) << 3
                                                  << bytes({0xF8, 0, 0});
    // The file holds blue, green, red; the decoder gives red, green, blue. So 1, 2, 3 turns into
    // 3, 2, 1, and the pixels keep their order in the file.
    QTest::newRow("type 2, 24 bits") << tgaHeader(2, 1, 2, 24) + bytes({1, 2, 3, 4, 5, 6}) << 3
                                     << bytes({3, 2, 1, 6, 5, 4});
    // Three filler bytes lie between header and pixel. If they were not skipped, the letter i
    // would turn up as colour. Alpha stays last when red and blue change places.
    QTest::newRow("type 2, 32 bits, id field") << tgaHeader(2, 1, 1, 32, 3) + bytes({1, 2, 3, 4}) << 4
                                               << bytes({3, 2, 1, 4});
    // The high bit of a packet byte marks a run and the low seven bits hold the length less one:
    // 0x83 repeats the single pixel that follows 3 + 1 = 4 times.
    QTest::newRow("type 10, 24 bits, run 0x83") << tgaHeader(10, 4, 1, 24) + bytes({0x83, 1, 2, 3}) << 3
                                                << bytes({3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1});
    // With the high bit clear, 0x03 announces 4 separate pixels. The packet covers both rows of
    // the 2 by 2 picture, so packets may cross the end of a row.
    QTest::newRow("type 10, 24 bits, raw 0x03")
        << tgaHeader(10, 2, 2, 24) + bytes({0x03, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) << 3
        << bytes({3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10});
    // 0x81 repeats one pixel twice and 0x00 brings one single pixel, together the width of 3. The
    // decoder has to go on right behind the first packet's four value bytes.
    QTest::newRow("type 10, 32 bits, run then raw")
        << tgaHeader(10, 3, 1, 32) + bytes({0x81, 1, 2, 3, 4, 0x00, 5, 6, 7, 8}) << 4
        << bytes({3, 2, 1, 4, 3, 2, 1, 4, 7, 6, 5, 8});
}

void TestSceneResources::tgaDecoding()
{
    QFETCH(QByteArray, file);
    QFETCH(int, components);
    QFETCH(QByteArray, pixels);
    STgaImage image;
    QCOMPARE(STexture::decodeTga(file, image), STexture::TgaResult::Ok);
    QCOMPARE(image.components, components);
    QCOMPARE(image.pixels, pixels);
    // Ties the reported size to the data: width times height times components must be the exact
    // number of bytes decoded.
    QCOMPARE(image.width * image.height * components, int(pixels.size()));
}

void TestSceneResources::tgaRefusals_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("result");
    const int malformed = int(STexture::TgaResult::Malformed);
    // One byte less than the 18 of a header.
    QTest::newRow("short header") << QByteArray(17, '\0') << malformed;
    QTest::newRow("zero width") << tgaHeader(2, 0, 1, 24) << malformed;
    // The first byte announces an id field of 0x40, or 64, bytes, but the file ends with the
    // header.
    QTest::newRow("id field past the end") << tgaHeader(2, 1, 1, 24).left(18).replace(0, 1, "\x40") << malformed;
    QTest::newRow("truncated raw") << tgaHeader(2, 2, 2, 24) + bytes({1, 2, 3}) << malformed;
    // 0x83 stands for 4 pixels where the picture has 2; writing them all would run past the end of
    // the pixel buffer.
    QTest::newRow("run past the last pixel") << tgaHeader(10, 2, 1, 24) + bytes({0x83, 1, 2, 3}) << malformed;
    QTest::newRow("raw packet past the last pixel")
        << tgaHeader(10, 1, 1, 24) + bytes({0x01, 1, 2, 3, 4, 5, 6}) << malformed;
    // 0x80 supplies one pixel of the three needed. A picture that is only partly filled counts as
    // malformed.
    QTest::newRow("packets end early") << tgaHeader(10, 3, 1, 24) + bytes({0x80, 1, 2, 3}) << malformed;
    // The run needs three value bytes and only two are left in the file.
    QTest::newRow("run value cut") << tgaHeader(10, 2, 1, 24) + bytes({0x81, 1, 2}) << malformed;
    QTest::newRow("16-bit run-length") << tgaHeader(10, 1, 1, 16) + bytes({0x80, 1, 2}) << malformed;
    // The header claims 65535 by 63486 pixels of 4 bytes, over 16 billion bytes and more than 32
    // bits can count, while the packets supply two pixels. The refusal must hold however large the
    // claimed size is.
    QTest::newRow("run-length picture larger than its packets")
        << tgaHeader(10, 0xFFFF, 0xF7FE, 32) + bytes({0x81, 1, 2, 3, 4}) << malformed;
    // The data is complete for its size, so the fault lies in the depth alone. That is reported as
    // Unsupported, apart from the malformed files.
    QTest::newRow("8 bits raw") << tgaHeader(2, 1, 1, 8) + bytes({1}) << int(STexture::TgaResult::Unsupported);
}

void TestSceneResources::tgaRefusals()
{
    QFETCH(QByteArray, file);
    QFETCH(int, result);
    STgaImage image;
    QCOMPARE(int(STexture::decodeTga(file, image)), result);
    // A refusal must leave no partial result behind, including for files whose first packets could
    // be decoded.
    QVERIFY(image.pixels.isEmpty());
    QCOMPARE(image.width, 0);
}

void TestSceneResources::candidatePaths()
{
    const QString models = qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3Dmodels/");
    // The path is tried as given, then its bare file name in the models folder, then that name in
    // lower case. Backslashes count as separators too, so a Windows path yields "Wood.BMP" on
    // other platforms as well.
    QCOMPARE(STexture::candidatePaths(QStringLiteral("C:\\old\\Tex\\Wood.BMP")),
             (QStringList{"C:\\old\\Tex\\Wood.BMP", models + "Wood.BMP", models + "wood.bmp"}));
    QCOMPARE(STexture::candidatePaths(QStringLiteral("/tmp/a/Grass.png")),
             (QStringList{"/tmp/a/Grass.png", models + "Grass.png", models + "grass.png"}));
}

void TestSceneResources::missingImageMessages()
{
    S3DGui *gui = SVisualizerApp::instance()->gui();
    // The log belongs to the shared application object and may hold entries from earlier tests, so
    // only what is added after this point is compared.
    const qsizetype before = gui->errorLogMessages().size();
    STexture texture;
    QVERIFY(!texture.loadImage(QStringLiteral("/nowhere/Missing.PNG")));
    const QStringList messages = gui->errorLogMessages().mid(before);
    const QString models = qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3Dmodels/");
    // One message for each place tried, in the order candidatePaths() gives them.
    QCOMPARE(messages, (QStringList{"File Does not exist /nowhere/Missing.PNG", "File Does not exist " + models + "Missing.PNG",
                                     "File Does not exist " + models + "missing.png"}));
}

void TestSceneResources::textureUpload()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    // Uploading needs a current context. Where none can be made, the test ends here through the
    // macro.
    if (!context.create() || !context.makeCurrent(&surface))
        KELIO_SKIP_WITHOUT_GL();

    QTemporaryDir dir;
    // A quoted name finds the same file as the bare one; a missing image
    // leaves load() false.
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString png = dir.filePath(QStringLiteral("red.png"));
    QVERIFY(image.save(png));
    STexture texture;
    QVERIFY(texture.load(QLatin1Char('"') + png + QLatin1Char('"')));
    // The stored name is the bare path, without the quotes it was loaded with.
    QCOMPARE(texture.fileName(), png);
    QCOMPARE(texture.width(), 4);
    QCOMPARE(texture.height(), 2);
    QVERIFY(texture.isValid());
    QCOMPARE(texture.bind(), 0u);
    QVERIFY(!texture.load(dir.filePath(QStringLiteral("none.png"))));

    // TGA: a good file uploads; a broken one is refused with its message and
    // leaves the texture empty.
    const QString good = dir.filePath(QStringLiteral("good.tga"));
    QFile g(good);
    QVERIFY(g.open(QIODevice::WriteOnly));
    g.write(tgaHeader(10, 4, 1, 24) + bytes({0x83, 1, 2, 3}));
    g.close();
    STexture tga;
    QVERIFY(tga.loadTga(good));
    QVERIFY(tga.isValid());
    QCOMPARE(tga.width(), 4);

    const QString bad = dir.filePath(QStringLiteral("bad.tga"));
    QFile b(bad);
    QVERIFY(b.open(QIODevice::WriteOnly));
    // The run 0x85 asks for 6 pixels in a picture of 2, so the decoder refuses the file after it
    // has been opened.
    b.write(tgaHeader(10, 2, 1, 24) + bytes({0x85, 1, 2, 3}));
    b.close();
    S3DGui *gui = SVisualizerApp::instance()->gui();
    const qsizetype before = gui->errorLogMessages().size();
    // The same object held a good picture a moment ago. A failed load must drop it, so that the
    // old image is not shown under the new name.
    QVERIFY(!tga.loadTga(bad));
    QVERIFY(!tga.hasTexture());
    QVERIFY(!tga.loadTga(dir.filePath(QStringLiteral("absent.tga"))));
    // A file that is malformed and one that does not exist are logged with the same wording, one
    // message per failed load.
    QCOMPARE(gui->errorLogMessages().mid(before),
             (QStringList{"Unable to load file: " + bad, "Unable to load file: " + dir.filePath("absent.tga")}));
    // Done before doneCurrent(), because deleting a GL texture needs its context to be current.
    texture.release();
    QVERIFY(!texture.hasTexture());
    context.doneCurrent();
}

void TestSceneResources::acquiredBeforeFirstPaint()
{
    S3DResourceManager::registerKind(5, storing(5));
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    QVERIFY(scenario);
    // Taken after the scenario is open, so the comparisons below count only what this scene and
    // view add.
    const int aliveBefore = RecordingResource::alive;
    {
        // Declared before the view and therefore destroyed after it, so the view does not outlive
        // the scene it was given. Both end with this block, and the count afterwards shows that
        // their resources went with them.
        S3DScene scene(scenario->rootHierarchy());
        // Appends the new object at the end of the scene, which is why the calls below can name it
        // by objectCount() - 1.
        auto object = [&scene](const QString &text) {
            auto *o = new S3DModelObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 8, 5, 0, text);
            scene.appendObject(o);
            return o;
        };
        // Handed to the view with the scene, asked for one by one, and one
        // gone again: all before the view has ever been shown.
        S3DObject *handed = object(QStringLiteral("handed"));
        STestOrthoView view;
        view.resize(64, 64);
        view.setScene(&scene);
        S3DObject *asked = object(QStringLiteral("asked"));
        view.acquireObjectResource(scene.objectCount() - 1);
        S3DObject *gone = object(QStringLiteral("gone"));
        // The request is for an object that is removed before the view has a context. It must be
        // forgotten or skipped later, and must not reach a deleted object.
        view.acquireObjectResource(scene.objectCount() - 1);
        scene.removeObject(gone);
        // Nothing may be made so far, neither for the scene handed over nor for the two requests:
        // resources are built with GL objects, and there is no context yet.
        QCOMPARE(RecordingResource::alive, aliveBefore);

        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // By the time the frame has been grabbed, the waiting requests must have been served.
        view.grabFramebuffer();
        for (S3DObject *o : {handed, asked}) {
            QVERIFY(o->resourceId() > 0);
            // Having an id is not enough: the resource must have been constructed while a GL
            // context was current.
            QVERIFY(recorded(o->resourceId())->madeInContext);
            QCOMPARE(recorded(o->resourceId())->text(), o->text());
        }
        // Exactly two were made, for handed and asked; the removed object got none.
        QCOMPARE(RecordingResource::alive, aliveBefore + 2);

        // Once the view has its context, a request is served at once.
        S3DObject *later = object(QStringLiteral("later"));
        view.acquireObjectResource(scene.objectCount() - 1);
        // Checked with no paint or event loop in between, so the id has to be set by the call
        // itself.
        QVERIFY(later->resourceId() > 0);
        QVERIFY(recorded(later->resourceId())->madeInContext);
    }
    QCOMPARE(RecordingResource::alive, aliveBefore);
    // Comes after the block because the scene was built on this scenario's hierarchy and has to be
    // gone first.
    KelioTest::closeAll();
}

QTEST_MAIN(TestSceneResources)
#include "tst_sceneresources.moc"
