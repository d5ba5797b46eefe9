// Link objects and their groups (attributes, the shown link, the links
// menu, removal), the link line as the views draw it, and the queue and
// subnet objects.
#include "Visualizer/STestOrthoView.h"
#include "support/TestSupport.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFMainWindow.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DResource.h"
#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Scene/SLinkObject.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSatellite.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QTest>

#include <memory>

namespace {

// Covers link lines between devices, from their attributes and grouping to the pixels, labels and
// pick records they leave in a view. A fresh scenario with two devices is opened for each test,
// makeObject wraps a link element in a line object, and an SLinkObjectGroup decides which of
// several parallel lines is shown. Picture tests draw a line through the view's extraDraw hook and
// probe the 200 by 200 frame, whose middle is pixel 100. Links given to the scenario are left to
// it, while application links stay with the test, which deletes them after their line objects.
const int kSize = 200;

// Builds a line of width 2 and stipple factor 5, the values attributeTexts expects to find
// unchanged. The caller owns the result and has to delete it, which most tests do through a
// unique_ptr.
SLinkObject *makeObject(SAbstractLink *link, quint16 pattern = 0xFFFF, const QColor &colour = QColor(200, 200, 0))
{
    auto *first = qobject_cast<SAbstractPoint *>(link->source());
    auto *second = qobject_cast<SAbstractPoint *>(link->destination());
    auto *object = new SLinkObject(SVector3(), SVector3(), SVector3(1, 1, 1), colour, true, 0, 23, 4, first, second,
                                   2, 5, pattern, 1, link->type());
    // The constructor receives the two ends but not the link itself. The link menu leaves out
    // objects without a component, so this step is needed.
    object->setComponent(link);
    return object;
}

// Counts the draws of kinds 8 and 9 (wired and wireless subnet models).
class CountingResource : public S3DResource
{
public:
    // Remembers the kind it was made for and uses that as the key when counting draws.
    CountingResource(int kind, int scene, int index, const QString &text)
        : S3DResource(scene, index, text),
          m_requested(kind)
    {
        setKind(kind);
    }
    void draw(int, double) override { ++draws[m_requested]; }
    void setAttribute(const QString &text) override { setText(text); }
    QString answerQuery(const QString &) const override { return QString(); }
    int m_requested;
    // Shared by the instances of both kinds and kept between frames, so a test clears it before
    // the frame it wants to count.
    static QHash<int, int> draws;
};
QHash<int, int> CountingResource::draws;

// Compares channel by channel and ignores alpha. With the default tolerance, (200, 200, 0) matches
// red and green from 160 to 240 and blue up to 40.
bool colourNear(QRgb a, const QColor &b, int tolerance = 40)
{
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// Whether some pixel of the rows around y, between x0 and x1, shows the
// colour (a dashed line leaves gaps, so one probe point is not enough).
bool rowShows(const QImage &image, int y, int x0, int x1, const QColor &colour)
{
    // Checks three rows, as the line's exact row may be off by one. The range has to stay inside
    // the image, since pixel() needs valid coordinates.
    for (int yy = y - 1; yy <= y + 1; ++yy)
        for (int x = x0; x <= x1; ++x)
            if (colourNear(image.pixel(x, yy), colour))
                return true;
    return false;
}

// Takes pixel (2, 2) as the background, so that corner must be free of drawing. The match is exact
// over five rows, with the alpha byte masked out.
bool rowBlank(const QImage &image, int y, int x0, int x1)
{
    const QRgb background = image.pixel(2, 2);
    for (int yy = y - 2; yy <= y + 2; ++yy)
        for (int x = x0; x <= x1; ++x)
            if ((image.pixel(x, yy) & 0xFFFFFF) != (background & 0xFFFFFF))
                return false;
    return true;
}

} // namespace

// Qt Test calls init and cleanup around each test, and around each row of a test that has a _data
// table, so no state carries over from one row to the next.
class TestLinkObjects : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void attributeTexts_data();
    void attributeTexts();
    void removingFromGroup_data();
    void removingFromGroup();
    void addingKeepsHiddenKindsOut();
    void groupsAndObjectsGoInEitherOrder();
    void castTellsLinesApart();
    void linkEndsFollowChangesAndDeaths();
    void setShownLinkCarriesSelection();
    void ensureShownKindAfterSwitches();
    void endsInNestedHierarchies();
    void menuTextsAndStates();
    void menuActivationAndBadSenders();
    void menuDoesNotGrowWithUse();
    void removeLinkObjectsEmptiesEveryScene();

    void lineColoursAndSwitches_data();
    void lineColoursAndSwitches();
    void namesPlusMarksAndArrowhead();
    void noLinksInSideSelectionPasses_data();
    void noLinksInSideSelectionPasses();

    void subnetObjectsAndWirelessSwitch();
    void queueObjectKeepsItsText();

private:
    // Grabbing renders the view anew, which runs extraDraw and refreshes the painted labels. Tests
    // therefore call it even when they do not need the image.
    QImage frame() { return m_view->grabFramebuffer(); }

    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    // Not owned here: closeAll ends the scenario, and the devices below go with it. Between
    // cleanup and the next init these device pointers must not be used.
    S3DVisualizerScenario *m_scenario = nullptr;
    SNode3D *m_a = nullptr;
    SNode3D *m_b = nullptr;
    // Declared before the view, so that on destruction the view goes first and does not outlast
    // the scene it was given.
    std::unique_ptr<S3DScene> m_scene;
    std::unique_ptr<STestOrthoView> m_view;
};

void TestLinkObjects::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    // Set after the temporary home exists, so this value of KELIO_HOME is the one the tests run
    // with.
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
}

// Puts the devices at x -50 and 50 on the same height, which makes their line run level through
// the middle of the front view, where the pixel probes look.
void TestLinkObjects::init()
{
    m_scenario = KelioTest::openScenario();
    QVERIFY(m_scenario);
    m_a = KelioTest::addDevice(m_scenario);
    m_b = KelioTest::addDevice(m_scenario);
    m_a->setDisplayPosition(-50, 0, 0);
    m_b->setDisplayPosition(50, 0, 0);
    SGuiStates *states = m_scenario->guiStates();
    // Texts beside the devices could cover probed pixels or turn up among the painted labels,
    // which one test compares as a complete list.
    states->setShowNodeIds(false);
    states->setShowHostNames(false);
    states->setShowIpAddresses(false);
    states->setShowInterfaceNames(false);
}

// The view goes first because its extraDraw hook still refers to locals of the finished test, so
// no further frame may run. The scene follows, and the scenario it was built on closes last.
void TestLinkObjects::cleanup()
{
    m_view.reset();
    m_scene.reset();
    KelioTest::closeAll();
    m_scenario = nullptr;
}

// ---- attributes ----

void TestLinkObjects::attributeTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<uint>("width");
    QTest::addColumn<int>("factor");
    QTest::addColumn<int>("pattern");

    // Each row starts from width 2, factor 5 and pattern 0xFFFF, so a row shows both the value
    // that changes and the ones that must not. 17476 is 0x4444.
    QTest::newRow("width") << "Width 4" << true << 4u << 5 << 0xFFFF;
    QTest::newRow("factor") << "Factor 3" << true << 2u << 3 << 0xFFFF;
    QTest::newRow("pattern dashes") << "Pattern 17476" << true << 2u << 5 << 0x4444;
    // A refused text leaves the line as it was. The word must match exactly, including its
    // capital, and needs a value after it.
    QTest::newRow("word alone") << "Width" << false << 2u << 5 << 0xFFFF;
    QTest::newRow("small letters") << "width 4" << false << 2u << 5 << 0xFFFF;
    QTest::newRow("unknown word") << "Colour 4" << false << 2u << 5 << 0xFFFF;
    QTest::newRow("empty") << "" << false << 2u << 5 << 0xFFFF;
    QTest::newRow("not a number is 0") << "Factor x" << true << 2u << 0 << 0xFFFF;
    // Two blanks enclose an empty part. That part is taken as the value and reads as 0, and the 4
    // after it counts as an extra part.
    QTest::newRow("double blank reads empty") << "Width  4" << true << 0u << 5 << 0xFFFF;
    QTest::newRow("extra parts ignored") << "Pattern 1 2" << true << 2u << 5 << 1;
    // 70000 exceeds 65535, the largest 16-bit value; it becomes 0 and is not cut down to its low
    // bits.
    QTest::newRow("pattern past 16 bits is 0") << "Pattern 70000" << true << 2u << 5 << 0;
}

void TestLinkObjects::attributeTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(uint, width);
    QFETCH(int, factor);
    QFETCH(int, pattern);
    auto *link = new SLink3D(m_a, m_b, SComponentKind::Link);
    m_scenario->addLink(link, true);
    std::unique_ptr<SLinkObject> object(makeObject(link));
    // The return value tells whether the word was understood, not whether the number was sensible:
    // "Factor x" is accepted and sets 0.
    QCOMPARE(object->setAttribute(text), accepted);
    QCOMPARE(object->width(), width);
    QCOMPARE(object->stippleFactor(), factor);
    QCOMPARE(int(object->stipplePattern()), pattern);
    // Attribute texts are turned into fields and not stored as the object's text.
    QVERIFY(object->text().isEmpty());
}

// ---- groups ----

void TestLinkObjects::removingFromGroup_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("shownAfter"); // index in the original list, -1 none

    // When the shown line is removed, the one after it takes over, and if there is none, the one
    // before it. Taking index 1 out of three shows 2; taking index 2 out shows 1.
    QTest::newRow("shown middle of three") << 3 << 1 << 1 << 2;
    QTest::newRow("shown last of three") << 3 << 2 << 2 << 1;
    QTest::newRow("only object") << 1 << 0 << 0 << -1;
    QTest::newRow("other than shown") << 3 << 2 << 0 << 2;
}

void TestLinkObjects::removingFromGroup()
{
    QFETCH(int, size);
    QFETCH(int, shown);
    QFETCH(int, removed);
    QFETCH(int, shownAfter);
    SLinkObjectGroup group;
    std::vector<std::unique_ptr<SLinkObject>> objects;
    for (int i = 0; i < size; ++i) {
        auto *link = new SLink3D(m_a, m_b, SComponentKind::Link);
        m_scenario->addLink(link, true);
        objects.emplace_back(makeObject(link));
        group.addLinkObject(objects.back().get());
    }
    // Adding makes the newest line the shown one, so the row's choice has to be set explicitly.
    group.setShownLink(objects[size_t(shown)].get());
    QCOMPARE(group.shownLink(), objects[size_t(shown)].get());
    group.removeLinkObject(objects[size_t(removed)].get());
    QCOMPARE(group.count(), size - 1);
    // A removed line no longer names the group and is hidden, whether or not it was the shown one.
    QVERIFY(!objects[size_t(removed)]->group());
    QVERIFY(!objects[size_t(removed)]->isVisible());
    if (shownAfter < 0) {
        QVERIFY(!group.shownLink());
    } else {
        QCOMPARE(group.shownLink(), objects[size_t(shownAfter)].get());
        QVERIFY(group.shownLink()->isVisible());
    }
    // A second removal of the same object finds nothing and changes nothing.
    SLinkObject *before = group.shownLink();
    group.removeLinkObject(objects[size_t(removed)].get());
    QCOMPARE(group.count(), size - 1);
    QCOMPARE(group.shownLink(), before);
}

// A group normally switches to the line just added. A line whose kind is switched off is listed
// without taking over, and without being hidden itself.
void TestLinkObjects::addingKeepsHiddenKindsOut()
{
    m_scenario->guiStates()->setShowAppLinks(false);
    auto *wired = new SLink3D(m_a, m_b, SComponentKind::Link);
    m_scenario->addLink(wired, true);
    auto *application = new SApplicationLink(m_a, m_b, QString());
    std::unique_ptr<SLinkObject> first(makeObject(wired));
    std::unique_ptr<SLinkObject> app(makeObject(application));
    std::unique_ptr<SLinkObject> second(makeObject(wired));
    // The application link is not handed to the scenario through addLink, so its hierarchy is set
    // by hand.
    application->setHierarchy(m_scenario->rootHierarchy());

    SLinkObjectGroup group;
    group.addLinkObject(first.get());
    QCOMPARE(group.shownLink(), first.get());
    group.addLinkObject(app.get());
    // Hidden kind: appended, nothing else touched.
    QCOMPARE(group.shownLink(), first.get());
    QVERIFY(first->isVisible());
    QVERIFY(app->isVisible());
    QCOMPARE(app->group(), &group);
    // The kind is shown this time, so the new line takes over and the previous one is hidden.
    group.addLinkObject(second.get());
    QCOMPARE(group.shownLink(), second.get());
    QVERIFY(!first->isVisible());
    // Lines stay in the order they were added, with the hidden kind in between.
    QCOMPARE(group.links(), (QList<SLinkObject *>{first.get(), app.get(), second.get()}));

    // An object deleted while listed leaves its group.
    second.reset();
    QCOMPARE(group.count(), 2);
    // The deleted line was the last in the list, so the one before it follows. That is the
    // application line, even though its kind is switched off: removal goes by position, not by
    // kind.
    QCOMPARE(group.shownLink(), app.get());
    first.reset();
    // The line object goes before the element it points to, and the element is deleted by the test
    // because no scenario holds it.
    app.reset();
    delete application;
}

// Lines and groups refer to each other and either may be deleted first. The cases cover a group
// that goes before its line, and a line listed by two groups while it names the second.
void TestLinkObjects::groupsAndObjectsGoInEitherOrder()
{
    auto *link = new SLink3D(m_a, m_b, SComponentKind::Link);
    m_scenario->addLink(link, true);
    // A group that goes first leaves its objects without a group, so their
    // own deletion later touches nothing of it.
    std::unique_ptr<SLinkObject> object(makeObject(link));
    auto first = std::make_unique<SLinkObjectGroup>();
    first->addLinkObject(object.get());
    QCOMPARE(object->group(), first.get());
    first.reset();
    QVERIFY(!object->group());
    object.reset();

    // Moved to a second group while the first still lists it: each group
    // may go first, and the object leaves only the group it names.
    object.reset(makeObject(link));
    auto a = std::make_unique<SLinkObjectGroup>();
    auto b = std::make_unique<SLinkObjectGroup>();
    a->addLinkObject(object.get());
    b->addLinkObject(object.get());
    QCOMPARE(object->group(), b.get());
    // The end of the first group must not clear a line that has since come to name another group.
    a.reset();
    QCOMPARE(object->group(), b.get());
    object.reset();
    // The line's destructor took it out of the group it named.
    QCOMPARE(b->count(), 0);

    object.reset(makeObject(link));
    a = std::make_unique<SLinkObjectGroup>();
    b = std::make_unique<SLinkObjectGroup>();
    a->addLinkObject(object.get());
    b->addLinkObject(object.get());
    b.reset();
    // This time the group it names goes first, so the line ends up without a group although the
    // other one still lists it.
    QVERIFY(!object->group());
    object.reset();
    // The other group was not told of the deletion. Its entry stays and reads as null, so code
    // that walks links() has to expect null entries.
    QCOMPARE(a->count(), 1);
    QCOMPARE(a->links(), QList<SLinkObject *>{nullptr});
}

// Follows the two ends of a link as one is replaced, deleted and put back. currentEnds fills both
// pointers at once and must reflect the state at the moment of the call.
void TestLinkObjects::linkEndsFollowChangesAndDeaths()
{
    auto *link = new SLink3D(m_a, m_b, SComponentKind::Link);
    m_scenario->addLink(link, true);
    SAbstractComponent *source = nullptr;
    SAbstractComponent *destination = nullptr;
    link->currentEnds(source, destination);
    QCOMPARE(source, static_cast<SAbstractComponent *>(m_a));
    QCOMPARE(destination, static_cast<SAbstractComponent *>(m_b));

    // A new end is seen at once. (Not listed in the scenario, so that
    // deleting it below touches nothing else.)
    auto *c = new SNode3D(0, m_scenario->rootHierarchy());
    link->setDestination(c);
    link->currentEnds(source, destination);
    QCOMPARE(destination, static_cast<SAbstractComponent *>(c));

    // The dead end reads as missing and the live one stays.
    delete c;
    link->currentEnds(source, destination);
    QCOMPARE(source, static_cast<SAbstractComponent *>(m_a));
    QVERIFY(!destination);
    QCOMPARE(destination, link->destination());

    // A scene built now draws no line for the link with a missing end.
    {
        // A local scene, gone again before the link gets its old end back. The search must find no
        // object for the link.
        S3DScene scene(m_scenario->rootHierarchy());
        scene.buildScene();
        int index = -1;
        QVERIFY(!scene.findObjectForComponent(link, index));
    }
    // Back to the end the link is attached to, which closing the scenario
    // detaches it from.
    link->setDestination(m_b);
    link->currentEnds(source, destination);
    QCOMPARE(destination, static_cast<SAbstractComponent *>(m_b));
}

// SLinkObject::cast has to give the same answer as qobject_cast for a line, for other objects and
// for null, in its const form too.
void TestLinkObjects::castTellsLinesApart()
{
    auto *link = new SLink3D(m_a, m_b, SComponentKind::Link);
    m_scenario->addLink(link, true);
    std::unique_ptr<SLinkObject> line(makeObject(link));
    // Carries the same 0 and 23 that makeObject passes for lines, so those numbers alone must not
    // make it one.
    S3DObject plain(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 0, QString(), 23);
    // A model object: tag 0 like a line, but no line.
    S3DModelObject model(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 0, 7, 1, QString());
    const QList<QPair<S3DObject *, bool>> cases{{line.get(), true}, {&plain, false}, {&model, false}, {nullptr, false}};
    for (const auto &[object, isLine] : cases) {
        QCOMPARE(SLinkObject::cast(object) != nullptr, isLine);
        QCOMPARE(SLinkObject::cast(object), qobject_cast<SLinkObject *>(object));
        QCOMPARE(SLinkObject::cast(static_cast<const S3DObject *>(object)),
                 qobject_cast<const SLinkObject *>(object));
    }
}

// At most one line of the group is to be seen, and a selection moves with it: the line that is
// hidden loses its selection and the one that appears gains it.
void TestLinkObjects::setShownLinkCarriesSelection()
{
    SLinkObjectGroup group;
    std::vector<std::unique_ptr<SLinkObject>> objects;
    for (int i = 0; i < 2; ++i) {
        auto *link = new SLink3D(m_a, m_b, SComponentKind::Link);
        m_scenario->addLink(link, true);
        objects.emplace_back(makeObject(link));
        group.addLinkObject(objects.back().get());
    }
    SLinkObject *a = objects[0].get();
    SLinkObject *b = objects[1].get();
    // The second line was added last and is therefore the one shown.
    QCOMPARE(group.shownLink(), b);
    b->setSelected(true);
    group.setShownLink(a);
    QCOMPARE(group.shownLink(), a);
    QVERIFY(a->isVisible() && a->isSelected());
    QVERIFY(!b->isVisible() && !b->isSelected());

    // Already shown, or not a member: nothing happens.
    a->setSelected(false);
    // Made visible by hand as a marker. Had the repeated call done its usual work, it would have
    // hidden this line again.
    b->setVisible(true);
    group.setShownLink(a);
    QVERIFY(b->isVisible());
    // Belongs to the same link element as a member but was not added to the group, so it can be
    // neither shown nor adopted.
    std::unique_ptr<SLinkObject> stranger(makeObject(qobject_cast<SAbstractLink *>(a->component())));
    group.setShownLink(stranger.get());
    QCOMPARE(group.shownLink(), a);
    QVERIFY(!stranger->group());
}

// After a kind is switched off the group has to look for a line of a kind that is still shown. It
// moves only when the present one is hidden by the switches and another can take its place.
void TestLinkObjects::ensureShownKindAfterSwitches()
{
    auto *application = new SApplicationLink(m_a, m_b, QString());
    application->setHierarchy(m_scenario->rootHierarchy());
    auto *wired = new SLink3D(m_a, m_b, SComponentKind::Link);
    m_scenario->addLink(wired, true);
    std::unique_ptr<SLinkObject> app(makeObject(application));
    std::unique_ptr<SLinkObject> line(makeObject(wired));
    SLinkObjectGroup group;
    // The application line goes in first, so the wired line, added after it, is the shown one at
    // the start.
    group.addLinkObject(app.get());
    group.addLinkObject(line.get());
    QCOMPARE(group.shownLink(), line.get());

    SGuiStates *states = m_scenario->guiStates();
    group.ensureShownKind();
    QCOMPARE(group.shownLink(), line.get()); // still a shown kind

    // The switch itself does not touch the group; the change comes with the call to
    // ensureShownKind.
    states->setShowWiredLinks(false);
    group.ensureShownKind();
    QCOMPARE(group.shownLink(), app.get());
    QVERIFY(!line->isVisible());

    states->setShowAppLinks(false);
    group.ensureShownKind();
    QCOMPARE(group.shownLink(), app.get()); // nothing shown: left as it is
    app.reset();
    delete application;
}

// The tree is root with outer and sibling inside, inner inside outer, and the device deep inside
// inner. Seen from a hierarchy, an end is the point directly in it that is or contains the device:
// deep appears as outer in root, as inner in outer and as itself in inner.
void TestLinkObjects::endsInNestedHierarchies()
{
    SHierarchy *root = m_scenario->rootHierarchy();
    auto *outer = new SHierarchy(-1, m_scenario, root);
    m_scenario->addHierarchy(outer);
    auto *inner = new SHierarchy(-1, m_scenario, outer);
    m_scenario->addHierarchy(inner);
    auto *sibling = new SHierarchy(-1, m_scenario, root);
    m_scenario->addHierarchy(sibling);
    auto *deep = new SNode3D(0, inner);
    m_scenario->addNode(deep);
    auto *link = new SLink3D(m_a, deep, SComponentKind::Link);
    m_scenario->addLink(link, true);
    std::unique_ptr<SLinkObject> object(makeObject(link));

    QCOMPARE(object->sourceVisibleIn(root), static_cast<SAbstractPoint *>(m_a));
    QCOMPARE(object->destinationVisibleIn(root), static_cast<SAbstractPoint *>(outer));
    QCOMPARE(object->destinationVisibleIn(outer), static_cast<SAbstractPoint *>(inner));
    QCOMPARE(object->destinationVisibleIn(inner), static_cast<SAbstractPoint *>(deep));
    // The device is not below this hierarchy, so there is nothing to draw towards.
    QVERIFY(!object->destinationVisibleIn(sibling));
    QVERIFY(!object->sourceVisibleIn(outer)); // a root device is not inside
    QVERIFY(!object->sourceVisibleIn(nullptr));
    // The draw pass asks for both ends at once and must see the same.
    const auto sameBothWays = [&object](SHierarchy *h) {
        SAbstractPoint *first = nullptr;
        SAbstractPoint *second = nullptr;
        object->visibleEnds(h, first, second);
        return first == object->sourceVisibleIn(h) && second == object->destinationVisibleIn(h);
    };
    for (SHierarchy *h : {root, outer, inner, sibling, static_cast<SHierarchy *>(nullptr)})
        QVERIFY(sameBothWays(h));

    // A free end takes the destination away at every level, while the source is found as before.
    object->setHasFreeEnd(true);
    for (SHierarchy *h : {root, outer, inner, sibling}) {
        QVERIFY(!object->destinationVisibleIn(h));
        QVERIFY(sameBothWays(h));
    }
    QCOMPARE(object->sourceVisibleIn(root), static_cast<SAbstractPoint *>(m_a));
}

// ---- the links menu ----

void TestLinkObjects::menuTextsAndStates()
{
    // A hidden kind still gets its entry, but disabled, as the first value in the enabled list
    // expects.
    m_scenario->guiStates()->setShowAppLinks(false);
    auto *application = new SApplicationLink(m_a, m_b, QString());
    application->setHierarchy(m_scenario->rootHierarchy());
    application->setName(QStringLiteral("ftp"));
    auto *bgp = new SLink3D(m_a, m_b, SComponentKind::BgpLink);
    m_scenario->addLink(bgp, true);
    auto *plain = new SLink3D(m_a, m_b, SComponentKind::Link);
    m_scenario->addLink(plain, true);
    auto *wired = new SLink3D(m_a, m_b, SComponentKind::WiredLink);
    m_scenario->addLink(wired, true);
    std::vector<std::unique_ptr<SLinkObject>> objects;
    SLinkObjectGroup group;
    // The order of adding becomes the order of entries and of their index data.
    for (SAbstractLink *l : std::initializer_list<SAbstractLink *>{application, bgp, plain, wired}) {
        objects.emplace_back(makeObject(l));
        group.addLinkObject(objects.back().get());
    }
    // An object whose element has gone gets no entry.
    auto *gone = new SLink3D(m_a, m_b, SComponentKind::Link);
    m_scenario->addLink(gone, true);
    std::unique_ptr<SLinkObject> orphan(makeObject(gone));
    group.addLinkObject(orphan.get());
    // Cleared after adding, so the group still lists five lines while the menu has four entries.
    // The orphan is last, so leaving it out does not shift the indexes before it.
    orphan->setComponent(nullptr);
    // The orphan took over when it was added. Index 2 is chosen here so that the check mark falls
    // on the plain link.
    group.setShownLink(objects[2].get());

    // The caller owns the menu that buildContextMenu returns.
    std::unique_ptr<QMenu> menu(group.buildContextMenu());
    QCOMPARE(menu->title(), QStringLiteral("Links and Applications"));
    const QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.size(), 4);
    // An application shows its name and the ids of its two ends. Of the last two, the Link kind
    // carries a network address text, while the WiredLink kind has nothing after the colon.
    const QStringList texts{QStringLiteral("ftp { %1, %2 }").arg(m_a->id()).arg(m_b->id()), QStringLiteral("BGP link"),
                            QStringLiteral("Link: ") + linkNetworkAddressText(plain), QStringLiteral("Link: ")};
    const QList<bool> checked{false, false, true, false};
    const QList<bool> enabled{false, true, true, true};
    for (int i = 0; i < 4; ++i) {
        QAction *a = actions.at(i);
        QCOMPARE(a->text(), texts.at(i));
        QCOMPARE(a->objectName(), texts.at(i));
        QCOMPARE(a->statusTip(), QStringLiteral("Applications and links"));
        // The data is the line's position in the group, which slotActivateLink reads back.
        QCOMPARE(a->data().toInt(), i);
        QVERIFY(a->isCheckable());
        QCOMPARE(a->isChecked(), checked.at(i));
        QCOMPARE(a->isEnabled(), enabled.at(i));
    }
    // The application's line object goes first, then the element it refers to.
    objects.front().reset();
    delete application;
}

void TestLinkObjects::menuActivationAndBadSenders()
{
    SLinkObjectGroup group;
    std::vector<std::unique_ptr<SLinkObject>> objects;
    for (int i = 0; i < 3; ++i) {
        auto *link = new SLink3D(m_a, m_b, SComponentKind::Link);
        m_scenario->addLink(link, true);
        objects.emplace_back(makeObject(link));
        group.addLinkObject(objects.back().get());
    }
    std::unique_ptr<QMenu> menu(group.buildContextMenu());
    // Triggering reaches slotActivateLink, which takes the index from the action that sent the
    // signal.
    menu->actions().at(0)->trigger();
    QCOMPARE(group.shownLink(), objects[0].get());
    QVERIFY(objects[0]->isVisible() && !objects[2]->isVisible());
    menu->actions().at(0)->trigger(); // already shown
    QCOMPARE(group.shownLink(), objects[0].get());

    // Not an action, no sender, or an index out of range: nothing.
    group.slotActivateLink();
    QObject notAnAction;
    connect(&notAnAction, &QObject::objectNameChanged, &group, &SLinkObjectGroup::slotActivateLink);
    notAnAction.setObjectName(QStringLiteral("x"));
    // With three lines the valid indexes are 0 to 2, so 3 and -1 lie just outside either limit,
    // and the text is not a number.
    for (const QVariant &data : {QVariant(3), QVariant(-1), QVariant(QStringLiteral("one"))}) {
        QAction stray;
        stray.setData(data);
        connect(&stray, &QAction::triggered, &group, &SLinkObjectGroup::slotActivateLink);
        stray.trigger();
    }
    QCOMPARE(group.shownLink(), objects[0].get());
}

// Opening the menu again and again must reuse the group's actions. The test counts them where they
// could pile up: below the main window, or the group if there is none, and in the layout's list
// when there is a layout.
void TestLinkObjects::menuDoesNotGrowWithUse()
{
    SLinkObjectGroup group;
    std::vector<std::unique_ptr<SLinkObject>> objects;
    for (int i = 0; i < 3; ++i) {
        auto *link = new SLink3D(m_a, m_b, SComponentKind::Link);
        m_scenario->addLink(link, true);
        objects.emplace_back(makeObject(link));
        group.addLinkObject(objects.back().get());
    }
    QObject *parent = BUFMainWindow::existingInstance() ? static_cast<QObject *>(BUFMainWindow::existingInstance())
                                                        : static_cast<QObject *>(&group);
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    BUFGUILayout *layout = app ? app->guiLayout() : nullptr;
    auto counts = [&] {
        return QPair<int, int>(int(parent->findChildren<QAction *>().size()),
                               layout ? int(layout->actions().size()) : 0);
    };
    // The first opening may create the actions, so the reference count is taken after it.
    delete group.buildContextMenu();
    const auto first = counts();
    for (int i = 0; i < 50; ++i) {
        std::unique_ptr<QMenu> menu(group.buildContextMenu());
        QCOMPARE(menu->actions().size(), 3);
        // One activation in the middle makes index 1 the shown line and checks that using an entry
        // adds no action either.
        if (i == 10)
            menu->actions().at(1)->trigger();
    }
    QCOMPARE(counts(), first);
    QCOMPARE(group.menuActionCount(), 3);
    // The checked state follows the shown link at every opening.
    std::unique_ptr<QMenu> menu(group.buildContextMenu());
    QVERIFY(menu->actions().at(1)->isChecked());
    QVERIFY(!menu->actions().at(2)->isChecked());
}

// A link records the line objects drawn for it. The test follows that record through an explicit
// removal, through the deletion of the link and through the closing of the scenario.
void TestLinkObjects::removeLinkObjectsEmptiesEveryScene()
{
    SHierarchy *root = m_scenario->rootHierarchy();
    root->createScene();
    S3DScene *scene = root->scene();
    QVERIFY(scene);
    auto *link = new SLink3D(m_a, m_b, SComponentKind::Link);
    m_scenario->addLink(link, true);
    scene->addLinkObject(link, false);
    QCOMPARE(link->drawing().size(), 1);
    // A QPointer turns null when its object is deleted, which lets the later checks see the
    // deletion without touching freed memory.
    QPointer<QObject> object = link->drawing().first().object;
    QVERIFY(object);
    QVERIFY(scene->indexOfObject(qobject_cast<S3DObject *>(object.data())) >= 0);
    link->removeLinkObjects();
    QVERIFY(link->drawing().isEmpty());
    QVERIFY(!object); // removed and deleted by its scene
    link->removeLinkObjects(); // an empty record is fine

    // Deleting the element takes its lines with it.
    scene->addLinkObject(link, false);
    object = link->drawing().first().object;
    // Counted with the line in place; removing the link must lower it by exactly that one object.
    const int before = scene->objectCount();
    m_scenario->removeLink(link);
    QVERIFY(!object);
    QCOMPARE(scene->objectCount(), before - 1);

    // Left drawn on purpose: closing the scenario tears down links and
    // scenes in its own order, which must hold under the sanitizers.
    auto *kept = new SLink3D(m_a, m_b, SComponentKind::Link);
    m_scenario->addLink(kept, true);
    scene->addLinkObject(kept, false);
    QCOMPARE(kept->drawing().size(), 1);
}

// ---- the line in pictures ----

void TestLinkObjects::lineColoursAndSwitches_data()
{
    using K = SComponentKind;
    QTest::addColumn<K>("type");
    QTest::addColumn<int>("pattern");
    QTest::addColumn<bool>("eventLink");
    QTest::addColumn<QString>("switchOff");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("state"); // selected, hover, hover+selection, freeEnd
    QTest::addColumn<QColor>("expected"); // invalid: nothing drawn

    // The colour makeObject gives its lines. A row that expects it says that the view applied no
    // colour of its own.
    const QColor own(200, 200, 0);
    // A default-constructed QColor is invalid, which the test takes to mean that nothing may be
    // drawn.
    const QColor none;
    const QColor blue(0, 0, 255);
    const QColor green(0, 128, 0);
    QTest::newRow("wired") << K::Link << 0xFFFF << false << "" << "" << "" << own;
    QTest::newRow("wired hidden") << K::Link << 0xFFFF << false << "wired" << "" << "" << none;
    // A link marked as coming from a run is drawn even with its kind switched off, and keeps its
    // own colour. The wireless row further down expects that colour and not blue.
    QTest::newRow("wired from a run") << K::Link << 0xFFFF << true << "wired" << "" << "" << own;
    QTest::newRow("wireless is blue") << K::WirelessSubnetLink << 0x4444 << false << "" << "" << "" << blue;
    QTest::newRow("wireless hidden") << K::WirelessSubnetLink << 0x4444 << false << "wireless" << "" << "" << none;
    QTest::newRow("wireless from a run") << K::WirelessSubnetLink << 0x4444 << true << "wireless" << "" << "" << own;
    // Satellite links have a switch of their own, so turning wired links off does not hide them.
    QTest::newRow("satellite") << K::SatelliteLink << 0xFFFF << false << "wired" << "" << "" << own;
    QTest::newRow("satellite hidden") << K::SatelliteLink << 0xFFFF << false << "satellite" << "" << "" << none;
    QTest::newRow("bgp is orange") << K::BgpLink << 0xFFFF << false << "" << "" << "" << QColor(240, 150, 44);
    QTest::newRow("application is green") << K::Application << 0xFFFF << false << "" << "" << "" << green;
    QTest::newRow("application hidden") << K::Application << 0xFFFF << false << "apps" << "" << "" << none;
    QTest::newRow("type 41 ignores switches") << K::CoverageLink << 0x4444 << false << "all" << "" << "" << own;
    QTest::newRow("selected is red") << K::WirelessSubnetLink << 0x4444 << false << "" << "" << "selected" << QColor(255, 0, 0);
    QTest::newRow("hover") << K::Link << 0xFFFF << false << "" << "" << "hover" << QColor(255, 120, 120);
    // While something is selected, the line under the pointer is not highlighted.
    QTest::newRow("hover with a selection") << K::Link << 0xFFFF << false << "" << "" << "hover+selection" << own;
    // Under these four tools the pointer over a line does not highlight it, so the application
    // keeps its green. The Select row after the loop shows the contrast.
    for (const char *tool : {"Links", "Applications", "Single Host Applications", "Dynamic Address Applications"})
        QTest::newRow(qPrintable(QStringLiteral("hover under %1").arg(QLatin1String(tool))))
            << K::Application << 0xFFFF << false << "" << tool << "hover" << green;
    QTest::newRow("hover under select") << K::Application << 0xFFFF << false << "" << "Select" << "hover" << QColor(255, 120, 120);
    QTest::newRow("free end is grey") << K::Link << 0xFFFF << false << "" << "" << "freeEnd" << QColor(151, 151, 151);
}

// Sets switches, tool and state from the row, draws the one line and looks for the expected colour
// on the middle row of the picture.
void TestLinkObjects::lineColoursAndSwitches()
{
    QFETCH(SComponentKind, type);
    QFETCH(int, pattern);
    QFETCH(bool, eventLink);
    QFETCH(QString, switchOff);
    QFETCH(QString, tool);
    QFETCH(QString, state);
    QFETCH(QColor, expected);

    SGuiStates *states = m_scenario->guiStates();
    const bool all = switchOff == QLatin1String("all");
    if (all || switchOff == QLatin1String("wired"))
        states->setShowWiredLinks(false);
    if (all || switchOff == QLatin1String("wireless"))
        states->setShowWirelessSubnets(false);
    if (all || switchOff == QLatin1String("satellite"))
        states->setShowSatelliteLinks(false);
    if (all || switchOff == QLatin1String("apps"))
        states->setShowAppLinks(false);
    if (!tool.isEmpty())
        states->setCurrentTool(tool);

    // Declared before the line object, so it is destroyed after it, also on the early return for
    // rows where nothing is drawn.
    std::unique_ptr<SAbstractLink> application;
    SAbstractLink *element = nullptr;
    if (type == SComponentKind::Application) {
        application = std::make_unique<SApplicationLink>(m_a, m_b, QString());
        application->setHierarchy(m_scenario->rootHierarchy());
        element = application.get();
    } else {
        // The element for the coverage row is an ordinary link. The line object made for it below
        // is given the coverage type in its constructor, since that argument decides how it is
        // drawn.
        auto *link = new SLink3D(m_a, m_b, type == SComponentKind::CoverageLink ? SComponentKind::Link : type);
        link->setEventLink(eventLink);
        m_scenario->addLink(link, true);
        element = link;
    }
    std::unique_ptr<SLinkObject> object(makeObject(element, quint16(pattern)));
    if (type == SComponentKind::CoverageLink) {
        object.reset(new SLinkObject(SVector3(), SVector3(), SVector3(1, 1, 1), QColor(200, 200, 0), true, 0, 23, 4,
                                     m_a, m_b, 2, 5, quint16(pattern), 1, SComponentKind::CoverageLink));
        object->setComponent(element);
    }
    // Four pixels wide, so the three rows that rowShows examines are well covered.
    QVERIFY(object->setAttribute(QStringLiteral("Width 4")));

    m_scene = std::make_unique<S3DScene>(m_scenario->rootHierarchy());
    m_view = std::make_unique<STestOrthoView>(0);
    m_view->resize(kSize, kSize);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    m_view->setScene(m_scene.get());
    // The line is in no scene list; the hook draws it directly in each frame. It captures by
    // reference, so the object must outlive the frames that use it.
    m_view->extraDraw = [&] { m_view->drawLinkObject(object.get(), true); };

    if (state == QLatin1String("selected"))
        object->setSelected(true);
    // Matches both hover states; what sets them apart is the selection flag two lines further
    // down.
    if (state.startsWith(QLatin1String("hover")))
        m_view->setHoverKey(m_view->linkKey(object.get()));
    states->setHasSelection(state == QLatin1String("hover+selection"));
    int x1 = 140;
    if (state == QLatin1String("freeEnd")) {
        object->setHasFreeEnd(true);
        object->setFreeEnd(SVector3(0, 0, 0));
        // The free end at the origin falls on pixel 100, so the search for the colour stops short
        // of it, and the part from 115 on must be blank.
        x1 = 95; // the line stops at the middle
    }

    const QImage image = frame();
    if (!expected.isValid()) {
        QVERIFY(rowBlank(image, 100, 60, 140));
        return;
    }
    // On failure the message gives the colour found at pixel (70, 100) in hex.
    QVERIFY2(rowShows(image, 100, 60, x1, expected),
             qPrintable(QString::number(image.pixel(70, 100) & 0xFFFFFF, 16)));
    if (state == QLatin1String("freeEnd"))
        QVERIFY(rowBlank(image, 100, 115, 140));
    object.reset();
}

// Checks what is painted besides the line: the application's name, a plus mark when the group has
// more lines, and the arrowhead of applications.
void TestLinkObjects::namesPlusMarksAndArrowhead()
{
    auto *application = new SApplicationLink(m_a, m_b, QString());
    application->setHierarchy(m_scenario->rootHierarchy());
    application->setName(QStringLiteral("cbr"));
    auto *wired = new SLink3D(m_a, m_b, SComponentKind::Link);
    m_scenario->addLink(wired, true);
    std::unique_ptr<SLinkObject> app(makeObject(application));
    std::unique_ptr<SLinkObject> line(makeObject(wired));
    // Same element as the grouped wired line but in no group, which gives the case without a mark.
    std::unique_ptr<SLinkObject> lone(makeObject(wired));
    SLinkObjectGroup pair;
    pair.addLinkObject(app.get());
    pair.addLinkObject(line.get());

    m_scene = std::make_unique<S3DScene>(m_scenario->rootHierarchy());
    m_view = std::make_unique<STestOrthoView>(0);
    m_view->resize(kSize, kSize);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    m_view->setScene(m_scene.get());
    // Writes each label as text@x,y with rounded pixels, so text and place are compared together.
    auto labels = [&] {
        QStringList texts;
        for (const SQueuedLabel &label : m_view->paintedLabels())
            texts.append(QStringLiteral("%1@%2,%3").arg(label.text).arg(qRound(label.x)).arg(qRound(label.y)));
        return texts;
    };
    QList<SLinkObject *> drawn;
    // Reads the list at drawing time, so a test step just assigns other lines to drawn and grabs a
    // frame. drawLinkObject is called directly, so a line that is not its group's shown one can be
    // drawn too.
    m_view->extraDraw = [&] {
        for (SLinkObject *o : std::as_const(drawn))
            m_view->drawLinkObject(o, true);
    };

    drawn = {lone.get()};
    frame();
    QVERIFY(labels().isEmpty()); // a group of one: no mark
    drawn = {line.get()};
    frame();
    // The wired line has no name, so its label is the mark alone, at the middle of the line.
    QCOMPARE(labels(), QStringList{QStringLiteral("+@100,100")});
    drawn = {app.get()};
    QImage image = frame();
    QCOMPARE(labels(), QStringList{QStringLiteral("cbr+@100,100")});
    // The arrowhead sits at the second end, wider than the line.
    QVERIFY(colourNear(image.pixel(138, 97), QColor(0, 128, 0)));
    QVERIFY(!colourNear(image.pixel(62, 97), QColor(0, 128, 0)));
    // The group is down to one line, so the plus goes and the name stays.
    pair.removeLinkObject(line.get());
    frame();
    QCOMPARE(labels(), QStringList{QStringLiteral("cbr@100,100")});

    // The navigation map's pass puts both ends at z = 5; the line still shows.
    m_view->extraDraw = [&] { m_view->drawLinkObject(lone.get(), false); };
    QVERIFY(rowShows(frame(), 100, 60, 140, QColor(200, 200, 0)));
    app.reset();
    delete application;
}

void TestLinkObjects::noLinksInSideSelectionPasses_data()
{
    // View type 0 is the front view, 1 the left and 2 the top. The line is expected to be found by
    // picking in the front view alone.
    QTest::addColumn<int>("viewType");
    QTest::addColumn<int>("hits");
    QTest::newRow("front") << 0 << 1;
    QTest::newRow("left") << 1 << 0;
    QTest::newRow("top") << 2 << 0;
}

void TestLinkObjects::noLinksInSideSelectionPasses()
{
    QFETCH(int, viewType);
    QFETCH(int, hits);
    // A diagonal through the origin crosses the middle of every view.
    m_a->setDisplayPosition(-50, -50, -50);
    m_b->setDisplayPosition(50, 50, 50);
    auto *link = new SLink3D(m_a, m_b, SComponentKind::Link);
    m_scenario->addLink(link, true);
    std::unique_ptr<SLinkObject> object(makeObject(link));
    QVERIFY(object->setAttribute(QStringLiteral("Width 6")));
    m_scene = std::make_unique<S3DScene>(m_scenario->rootHierarchy());
    m_view = std::make_unique<STestOrthoView>(viewType);
    m_view->resize(kSize, kSize);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    m_view->setScene(m_scene.get());
    m_view->extraDraw = [&] { m_view->drawLinkObject(object.get(), true); };
    const QImage image = frame();
    // The line is visible in each of the three views, so a count of 0 below comes from the
    // selection pass and not from an empty spot.
    QVERIFY(colourNear(image.pixel(100, 100), QColor(200, 200, 0), 80)); // drawn in normal paints
    QList<SHitRecord> records;
    // Runs a pick at the centre and collects its records; the wide line makes sure the pixel is
    // hit.
    m_view->hitRecordsAt(records, 100, 100);
    QCOMPARE(int(records.size()), hits);
}

// ---- queue and subnet objects ----

void TestLinkObjects::subnetObjectsAndWirelessSwitch()
{
    // The counting makers have to be in place before the scene is created, since its subnet
    // objects get their models by kind.
    for (int kind : {8, 9})
        S3DResourceManager::registerKind(kind, [kind](int s, int i, const QString &t) {
            return new CountingResource(kind, s, i, t);
        });
    SHierarchy *root = m_scenario->rootHierarchy();
    // A satellite joins the scenario as a point of its own, not as a subnet.
    auto *satellite = new SSatellite(40, root);
    m_scenario->addNode(satellite);
    for (SComponentKind type : {SComponentKind::WiredSubnet, SComponentKind::WirelessSubnet}) {
        auto *subnet = new SSubnet3D(type, root);
        m_scenario->addSubnet(subnet);
    }
    root->createScene();
    S3DScene *scene = root->scene();
    QVERIFY(scene);
    // Gathered in the scene's order. The wired subnet was added first, so kind 8 comes before 9,
    // and a third entry would mean the satellite had been taken for a subnet.
    QList<int> kinds;
    for (S3DObject *o : scene->objects())
        if (auto *subnet = qobject_cast<SSubnetObject *>(o)) {
            kinds.append(subnet->resourceKind());
            // The index refers to the scenario's list of subnets, so the satellite does not shift
            // it.
            QCOMPARE(subnet->subnetIndex(), int(m_scenario->subnets().indexOf(qobject_cast<SSubnet3D *>(subnet->component()))));
            QVERIFY(subnet->component() != satellite);
        }
    QCOMPARE(kinds, (QList<int>{8, 9})); // the satellite has none

    m_view = std::make_unique<STestOrthoView>(0);
    m_view->resize(kSize, kSize);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    m_view->setScene(scene);
    for (bool on : {true, false}) {
        m_scenario->guiStates()->setShowWirelessSubnets(on);
        // Cleared for each setting so that the counts belong to a single frame.
        CountingResource::draws.clear();
        frame();
        QCOMPARE(CountingResource::draws.value(8), 1);
        // The switch affects the wireless model alone; the wired one is drawn once either way.
        // value() gives 0 for a kind that was not drawn.
        QCOMPARE(CountingResource::draws.value(9), on ? 1 : 0);
    }
    // The view goes before the kinds get empty makers, so no frame can ask for a model in between.
    m_view.reset();
    for (int kind : {8, 9})
        S3DResourceManager::registerKind(kind, {});
}

void TestLinkObjects::queueObjectKeepsItsText()
{
    SQueueObject queue(SVector3(), SVector3(), SVector3(1, 1, 1), QColor(220, 220, 0, 100), true, 3, 23, 1, 2, 3);
    QCOMPARE(queue.lifetime(), -1);
    for (const QString &text : {QStringLiteral("Width 4"), QStringLiteral("anything"), QString()}) {
        // A queue object accepts whatever text it is given but does not keep it, in contrast to
        // the subnet object below, which stores the new text as it stands.
        QVERIFY(queue.setAttribute(text));
        QVERIFY(queue.text().isEmpty());
    }
    SSubnetObject subnet(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 8, 8, 4, QStringLiteral("a\tb"));
    subnet.setAttribute(QStringLiteral("c\td"));
    QCOMPARE(subnet.text(), QStringLiteral("c\td"));
    // New text changes neither the index given at construction nor the lifetime.
    QCOMPARE(subnet.subnetIndex(), 4);
    QCOMPARE(subnet.lifetime(), -1);
}

// Supplies main() for this test program. The .moc include that follows completes the Q_OBJECT
// class defined above.
QTEST_MAIN(TestLinkObjects)
#include "tst_linkobjects.moc"
