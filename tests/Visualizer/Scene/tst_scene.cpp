// The scene of a hierarchy: objects, look-ups, removal, updates, the view
// box, selection, environment objects and scene building.

#include "support/TestSupport.h"

#include "Framework/BUFGUILayout.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DResource.h"
#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scene/S3DSceneObjectList.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SAbstractLink.h"
#include "Visualizer/Scenario/SAnnotation.h"
#include "Visualizer/Scene/SAntenna.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Scene/SLinkObject.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SQueue.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/SWayPoint.h"

#include <QAction>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// One open scenario, current in the visualizer, closed at the end.
struct OpenScenario
{
    // The fixture never deletes this pointer itself; its destructor only asks the application to
    // remove the scenario. Tests reach the GUI states, the global settings and the address manager
    // through it.
    S3DVisualizerScenario *scenario;

    // The index is looked up after the scenario is added, because indexOfScenario() can only place
    // one the application already lists. Tests declare this object before their S3DScene locals,
    // so reverse destruction order takes those scenes down while the scenario is still open.
    OpenScenario()
    {
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
    }
    // Closes every scenario the application holds, not just the one opened here, and re-reads the
    // list on each turn because removal changes it. Two of these objects alive at once would
    // therefore interfere: the first to go closes the other's scenario as well.
    ~OpenScenario()
    {
        SVisualizerApp *app = SVisualizerApp::instance();
        while (!app->scenarios().isEmpty())
            app->removeScenario(app->scenarios().last());
    }
    SHierarchy *root() const { return scenario->rootHierarchy(); }
    // Places the device in the root hierarchy unless another is given, then registers it with the
    // scenario. The id is the caller's to choose, and several look-ups are made by it, so a test
    // should not use one id twice.
    SNode3D *device(int id, SHierarchy *h = nullptr)
    {
        auto *d = new SNode3D(id, h ? h : root());
        scenario->addNode(d);
        return d;
    }
    // The number is set before the link is handed to the scenario, so whatever reads it from then
    // on sees the final value. With no number given the link carries 0, which suits tests that
    // never compare numbers.
    SLink3D *link(SAbstractPoint *a, SAbstractPoint *b, SComponentKind type, int number = 0)
    {
        auto *l = new SLink3D(a, b, type);
        l->setLinkNumber(number);
        scenario->addLink(l, true);
        return l;
    }
    // Each child is constructed with -1 as its first argument, so that value cannot tell two
    // children apart; tests keep the returned pointer instead.
    SHierarchy *child(SHierarchy *parent)
    {
        auto *h = new SHierarchy(-1, scenario, parent);
        scenario->addHierarchy(h);
        return h;
    }
};

// Builds an object at the origin with unit scale, no text and no element; a test that needs an
// element calls setComponent() itself. The caller owns the result until it is appended to a scene,
// which deletes it on removal, as broadcastRemovalDeletes() checks.
S3DObject *plainObject(const QString &name, int tag, int resourceKind)
{
    auto *o = new S3DObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, tag, QString(), resourceKind);
    o->setObjectName(name);
    return o;
}

// Joins the object names in list order, so one string comparison checks both which objects are
// left and their order: removing c from a,b,c,d must give "a,b,d" exactly.
QString names(const S3DScene &scene)
{
    QStringList out;
    for (S3DObject *o : scene.objects())
        out << o->objectName();
    return out.join(QLatin1Char(','));
}

// The action belongs to the application's layout rather than to a scene, so its enabled state is
// shared. selectAll() reads it back after each change to its scene to see whether the scene kept
// it up to date.
QAction *selectAllAction()
{
    return SVisualizerApp::instance()->guiLayout()->action(QStringLiteral("V3D.MN.Edit.SelectAll"));
}
} // namespace

class TestScene : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() once before the tests, then the remaining slots in the order
    // declared here. A slot whose name ends in _data is not a test of its own: it fills the table
    // that the slot of the same name runs through, once per row.
    void initTestCase();
    void idsAreNeverReused();
    void removal_data();
    void removal();
    void linkGroupDropsWithLastObject_data();
    void linkGroupDropsWithLastObject();
    void lineAloneBetweenItsEnds_data();
    void lineAloneBetweenItsEnds();
    void lineAloneShownOnceItsKindIs();
    void lineFiledAgainLeavesNoStaleEntry();
    void eventTexts_data();
    void eventTexts();
    void broadcastRemovalDeletes();
    void componentUpdates();
    void viewBounds_data();
    void viewBounds();
    void queueLevels();
    void selectFirstObjectOnly();
    void clearEmitsOncePerScene();
    void selectAll();
    void selectionListsEachElementOnce();
    void selectAllPerObjectState_data();
    void selectAllPerObjectState();
    void selectionFollowsObjectChanges();
    void destroyedElementsLeaveTheSelection();
    void elementsDrawnTwiceListedOnce_data();
    void elementsDrawnTwiceListedOnce();
    void objectListKeepsOrder();
    void objectsForgetDestroyedElements();
    void editableSelection_data();
    void editableSelection();
    void linkSelectionMirrors_data();
    void linkSelectionMirrors();
    void environmentTexts();
    void terrainFeatureTexts_data();
    void terrainFeatureTexts();
    void buildOrderAndObjects();
    void linkAppearance_data();
    void linkAppearance();
    void inheritedLinkPhyType();
    void modelTextsOfManyKinds();
    void applications_data();
    void applications();
    void queueOffsets();
    void hierarchyDisplayOff();
    void destructorReleasesUsers();
    void linkEndsOfManyClasses();
    void builtAndAddedObjectsRemoveAlike();
    void sceneLeavesNoDrawingRecords();

private:
    // Held as a member so that the temporary home lasts for the whole run. environmentTexts()
    // compares a generated texture path with it, long after initTestCase() has returned.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

// The home is put in place before any scenario is opened. KELIO_HOME points at the staged
// installation, and applications() reads the variable back to form the icon paths it expects and
// to check that the files exist.
void TestScene::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
}

// Ids go on counting after a scene is destroyed. If first gets 5, second gets 6; with second gone,
// third must get 7, sceneById(7) must find it and sceneById(6) must give null, so an id kept from
// a dead scene can never lead to a new one.
void TestScene::idsAreNeverReused()
{
    OpenScenario open;
    auto first = std::make_unique<S3DScene>(open.root());
    auto second = std::make_unique<S3DScene>(open.root());
    QCOMPARE(second->id(), first->id() + 1);
    // Copied out while the scene still exists; after the reset there is no object left to ask.
    const int last = second->id();
    second.reset();
    S3DScene third(open.root());
    QCOMPARE(third.id(), last + 1);
    QCOMPARE(S3DScene::sceneById(third.id()), &third);
    QVERIFY(!S3DScene::sceneById(last));
}

// What "argument" means depends on the operation: an index for "at", "object" and "gap", a tag for
// "tag", and a resource kind for "env". The key matters to "env" alone, where -1 stands for any
// key.
void TestScene::removal_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("argument");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("remaining");

    // Objects: a tag 8 terrain (key 1), b tag 8 terrain (key 2), c tag 3,
    // d tag 3, e tag 0 grid, f tag 8 terrain (key 2).
    QTest::newRow("index -1") << "at" << -1 << 0 << "a,b,c,d,e,f";
    // Six objects occupy indexes 0 to 5, so 6 is the first index past the end. Like -1, it must
    // leave the list as it was.
    QTest::newRow("index = count") << "at" << 6 << 0 << "a,b,c,d,e,f";
    QTest::newRow("index 2") << "at" << 2 << 0 << "a,b,d,e,f";
    // Objects c and d share tag 3 and are neighbours. A loop that stepped on after removing c
    // would pass over d, which has just moved into its place.
    QTest::newRow("adjacent tags") << "tag" << 3 << 0 << "a,b,e,f";
    QTest::newRow("tag absent") << "tag" << 5 << 0 << "a,b,c,d,e,f";
    QTest::newRow("all terrain") << "env" << 2 << -1 << "c,d,e";
    // Both b and f have key 2, yet b alone goes: a definite key ends the search at its first
    // match. With key -1, as in the row before, all three terrain objects go.
    QTest::newRow("terrain key stops at first") << "env" << 2 << 2 << "a,c,d,e,f";
    QTest::newRow("terrain key absent") << "env" << 2 << 9 << "a,b,c,d,e,f";
    // The grid e is a plain S3DObject, not an SEnvironmentObject, and its tag is 0, so it can be
    // found by resource kind 4 alone. Removal by kind must not depend on the class or the tag.
    QTest::newRow("grid by kind") << "env" << 4 << -1 << "a,b,c,d,f";
    // By object, the one at the argument's place before any removal; with
    // "gap", c is removed by index first, which leaves a gap in the list.
    QTest::newRow("object, last") << "object" << 5 << 0 << "a,b,c,d,e";
    QTest::newRow("object, first") << "object" << 0 << 0 << "b,c,d,e,f";
    QTest::newRow("gap, first") << "gap" << 0 << 0 << "b,d,e,f";
    QTest::newRow("gap, just before it") << "gap" << 1 << 0 << "a,d,e,f";
    // Argument 3 names d by its place before any removal. Once c has gone, d sits at index 2,
    // directly behind the gap, so removal by pointer has to find it at its new place.
    QTest::newRow("gap, just after it") << "gap" << 3 << 0 << "a,b,e,f";
    QTest::newRow("gap, last") << "gap" << 5 << 0 << "a,b,d,e";
}

// Builds the six objects described in the table, performs a single operation on them, and compares
// the names that remain. In the "gap" rows that operation is preceded by a removal by index.
void TestScene::removal()
{
    QFETCH(QString, operation);
    QFETCH(int, argument);
    QFETCH(int, key);
    QFETCH(QString, remaining);

    OpenScenario open;
    S3DScene scene(open.root());
    // The name serves both as the object's text and as its object name; only the latter is read by
    // names(). The key is set separately, after construction.
    auto terrain = [](const QString &name, int k) {
        auto *o = new SEnvironmentObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 8, 2, name);
        o->setObjectName(name);
        o->setKey(k);
        return o;
    };
    scene.appendObject(terrain(QStringLiteral("a"), 1));
    scene.appendObject(terrain(QStringLiteral("b"), 2));
    scene.appendObject(plainObject(QStringLiteral("c"), 3, 23));
    scene.appendObject(plainObject(QStringLiteral("d"), 3, 23));
    scene.appendObject(plainObject(QStringLiteral("e"), 0, 4));
    scene.appendObject(terrain(QStringLiteral("f"), 2));

    // The target is fetched before c is removed, so the argument counts places in the untouched
    // list. Fetched afterwards, argument 3 would give e instead of d, and argument 5 would lie
    // past the end.
    if (operation == QLatin1String("object") || operation == QLatin1String("gap")) {
        S3DObject *target = scene.objectAt(argument);
        if (operation == QLatin1String("gap"))
            scene.removeObjectAt(2);
        scene.removeObject(target);
    } else if (operation == QLatin1String("at"))
        scene.removeObjectAt(argument);
    else if (operation == QLatin1String("tag"))
        scene.removeObjectsByTag(argument);
    else
        scene.removeEnvironmentObjects(argument, key);
    QCOMPARE(names(scene), remaining);
}

void TestScene::linkGroupDropsWithLastObject_data()
{
    QTest::addColumn<bool>("reversedFirst");
    QTest::newRow("filed pair removed first") << false;
    QTest::newRow("reversed pair removed first") << true;
}

// Two links between the same devices in opposite directions share one group, whichever way round
// the ends are named. The group must outlive the first removal with its count corrected, and
// disappear with the second; the two rows swap which line goes first.
void TestScene::linkGroupDropsWithLastObject()
{
    QFETCH(bool, reversedFirst);
    OpenScenario open;
    SNode3D *a = open.device(1);
    SNode3D *b = open.device(2);
    SLink3D *forward = open.link(a, b, SComponentKind::Link, 1);
    SLink3D *backward = open.link(b, a, SComponentKind::Link, 2);
    S3DScene scene(open.root());
    scene.createLinkObjects();
    QCOMPARE(scene.linkGroupCount(), 1);
    SLinkObjectGroup *group = scene.linkGroup(b, a);
    QVERIFY(group);
    QCOMPARE(group->count(), 2);

    int index = -1;
    // The index parameter is an output of the look-up. It is ignored here, since removal goes by
    // the object itself.
    S3DObject *first = scene.findObjectForComponent(reversedFirst ? backward : forward, index);
    QVERIFY(first);
    scene.removeObject(first);
    QCOMPARE(scene.linkGroupCount(), 1);
    QCOMPARE(scene.linkGroup(a, b)->count(), 1);
    // Whichever line has just gone, the group must still name one to show. If it kept pointing at
    // the removed line, the remaining link would never be drawn.
    QVERIFY(scene.linkGroup(a, b)->shownLink());

    S3DObject *second = scene.findObjectForComponent(reversedFirst ? forward : backward, index);
    scene.removeObject(second);
    QCOMPARE(scene.linkGroupCount(), 0);
    QVERIFY(!scene.linkGroup(a, b));
    // createLinkObjects() adds nothing but lines, unlike a full build, so removing both leaves an
    // empty scene.
    QCOMPARE(scene.objectCount(), 0);
}

// The four rows are all combinations of two conditions: whether the group is asked for before the
// line is removed, and whether the hierarchy display is switched off by then.
void TestScene::lineAloneBetweenItsEnds_data()
{
    QTest::addColumn<bool>("askGroup");
    QTest::addColumn<bool>("endsShowOtherwise");
    QTest::newRow("group asked for, then removed") << true << false;
    QTest::newRow("removed without a group") << false << false;
    QTest::newRow("ends shown otherwise since") << false << true;
    QTest::newRow("group asked for, ends shown otherwise") << true << true;
}

// A line that has its ends to itself behaves as the only line of a group,
// and leaves no entry behind, whether or not its group was ever asked for
// and however its ends show by the time it goes.
void TestScene::lineAloneBetweenItsEnds()
{
    QFETCH(bool, askGroup);
    QFETCH(bool, endsShowOtherwise);
    OpenScenario open;
    // Device b lives in this nested hierarchy. While the hierarchy display is on, the root scene
    // shows inner in place of b, so the line from a to b runs between a and inner there.
    SHierarchy *inner = open.child(open.root());
    SNode3D *a = open.device(1);
    SNode3D *b = open.device(2, inner);
    SNode3D *c = open.device(3);
    // Filed under a and the hierarchy that holds b.
    SLink3D *alone = open.link(a, b, SComponentKind::Link, 1);
    // Shares the end a with the first link but has c at its other end, so it forms a second group.
    // It acts as the control: removing the first line must not disturb it.
    SLink3D *other = open.link(c, a, SComponentKind::Link, 2);
    S3DScene scene(open.root());
    scene.createLinkObjects();
    QCOMPARE(scene.linkGroupCount(), 2);
    int index = -1;
    auto *line = SLinkObject::cast(scene.findObjectForComponent(alone, index));
    auto *otherLine = SLinkObject::cast(scene.findObjectForComponent(other, index));
    QVERIFY(line && otherLine);
    QVERIFY(line->isVisible());

    if (askGroup) {
        // Asked for with the ends in one order here and in the opposite order a few lines below;
        // both must give the same group. Asking must not raise the group count either, so it stays
        // at 2.
        SLinkObjectGroup *group = scene.linkGroup(inner, a);
        QVERIFY(group);
        QCOMPARE(group->count(), 1);
        QCOMPARE(group->shownLink(), line);
        QCOMPARE(line->group(), group);
        QCOMPARE(scene.linkGroup(a, inner), group);
        QCOMPARE(scene.linkGroupCount(), 2);
    }
    // With the hierarchy display off, b shows as itself: the line's entry
    // is no longer under the ends as they show.
    if (endsShowOtherwise)
        open.scenario->guiStates()->setShowHierarchyDisplay(false);
    scene.removeObject(line);
    // The display is restored before the look-ups, so that the pair a and inner again means what
    // it meant when the line was filed. With the display still off, a missing entry would prove
    // little.
    open.scenario->guiStates()->setShowHierarchyDisplay(true);
    QCOMPARE(scene.linkGroupCount(), 1);
    QVERIFY(!scene.linkGroup(a, inner));
    SLinkObjectGroup *left = scene.linkGroup(a, c);
    QVERIFY(left);
    QCOMPARE(left->count(), 1);
    QCOMPARE(left->shownLink(), otherLine);
    QVERIFY(otherLine->isVisible());

    // A second line between the same ends joins the first's group.
    SLink3D *second = open.link(a, c, SComponentKind::Link, 3);
    // The line is made by hand rather than with createLinkObjects(), so the existing lines are
    // left alone and exactly one newcomer has to join the group already there.
    auto *secondLine = new SLinkObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::blue, true, 0, 23, 3, a, c, 2,
                                       5, 0xFFFF, 1, SComponentKind::Link);
    secondLine->setComponent(second);
    // Two separate steps: appendObject() lists the object in the scene, and addToLinkGroup() files
    // it under its ends. Without the second call the new line would not be counted in the group.
    scene.appendObject(secondLine);
    scene.addToLinkGroup(secondLine);
    QCOMPARE(scene.linkGroupCount(), 1);
    QCOMPARE(scene.linkGroup(c, a), left);
    QCOMPARE(left->count(), 2);
    // The newcomer takes over as the shown line and the earlier one is hidden, so that lines
    // between the same ends are not drawn on top of each other. The earlier line stays a member,
    // which is why the count is 2.
    QCOMPARE(left->shownLink(), secondLine);
    QCOMPARE(otherLine->group(), left);
    QVERIFY(!otherLine->isVisible());
}

// A line that starts out hidden because its kind is switched off must appear when the kind is
// switched on again and the groups are refreshed, although its group has never been asked for up
// to then.
void TestScene::lineAloneShownOnceItsKindIs()
{
    OpenScenario open;
    SNode3D *a = open.device(1);
    SNode3D *b = open.device(2);
    SLink3D *link = open.link(a, b, SComponentKind::Link, 1);
    SGuiStates *states = open.scenario->guiStates();
    QVERIFY(states);
    // Switched off before the line is created, so the line goes through creation in the hidden
    // state. A line of kind Link falls under this wired switch.
    states->setShowWiredLinks(false);
    S3DScene scene(open.root());
    scene.createLinkObjects();
    int index = -1;
    auto *line = SLinkObject::cast(scene.findObjectForComponent(link, index));
    QVERIFY(line);
    // The selection serves as a marker. Showing a line through its group clears its own selection,
    // so a flag that survives the next refresh proves that refresh did not touch the line.
    line->setSelected(true);

    // Its kind still hidden: nothing changes.
    scene.refreshLinkGroups();
    QVERIFY(line->isSelected());

    states->setShowWiredLinks(true);
    // Changing the state does not by itself update the lines for this test; the refresh applies
    // it. It runs before linkGroup() is called, so the refresh has to deal with a line whose group
    // nobody has asked for.
    scene.refreshLinkGroups();
    SLinkObjectGroup *group = scene.linkGroup(a, b);
    QVERIFY(group);
    QCOMPARE(group->shownLink(), line);
    QVERIFY(line->isVisible());
    // Shown as the group shows a line: without a selection of its own.
    QVERIFY(!line->isSelected());
}

// A line filed a second time, under the ends as they show since, stays
// listed under the first ends too, guarded as a group guards its lines:
// once it is gone, no entry names it (a sanitizer build sees any read).
void TestScene::lineFiledAgainLeavesNoStaleEntry()
{
    // Files one line under two pairs of ends, first a and inner, then a and b, and removes it.
    // Neither entry may go on naming the deleted line.
    OpenScenario open;
    SHierarchy *inner = open.child(open.root());
    SNode3D *a = open.device(1);
    SNode3D *b = open.device(2, inner);
    SLink3D *link = open.link(a, b, SComponentKind::Link, 1);
    S3DScene scene(open.root());
    scene.createLinkObjects();
    int index = -1;
    auto *line = SLinkObject::cast(scene.findObjectForComponent(link, index));
    QVERIFY(line);

    // With the display off, b shows as itself, so filing the line again puts it under a and b. The
    // entry under a and inner is not withdrawn, which is why the count becomes 2 for a single
    // line.
    open.scenario->guiStates()->setShowHierarchyDisplay(false);
    scene.addToLinkGroup(line);
    QCOMPARE(scene.linkGroupCount(), 2);
    QVERIFY(scene.linkGroup(a, b));
    QCOMPARE(scene.linkGroup(a, b)->shownLink(), line);

    scene.removeObject(line);
    open.scenario->guiStates()->setShowHierarchyDisplay(true);
    // The refresh visits the entries after the line has been deleted. An entry that still held a
    // bare pointer to it would be read at this point.
    scene.refreshLinkGroups();
    QVERIFY(!scene.linkGroup(a, b));
    const SLinkObjectGroup *first = scene.linkGroup(a, inner);
    // Two outcomes are accepted: the first entry is gone, or it is still there but shows no line.
    QVERIFY(!first || !first->shownLink());
}

// Each text is put to two operations. "hidden" is the number of objects that updateEnvironment()
// makes invisible and "removed" the number that removeEventObjects() takes away, so the two
// columns may differ for the same text.
void TestScene::eventTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("hidden");

    // Two coverage objects: link 4, type code 36 (text 0), ends 1 and 2.
    QTest::newRow("match") << "4 0 1 2 0" << 1 << 2;
    // Leading, trailing and repeated blanks must not produce empty parts, otherwise the fields
    // would shift and nothing would match.
    QTest::newRow("blank runs") << "  4  0 1   2 0 " << 1 << 2;
    // One part short. The text must be ignored as a whole rather than matched on the parts it does
    // have.
    QTest::newRow("four parts") << "4 0 1 2" << 0 << 0;
    QTest::newRow("other type") << "4 1 1 2 0" << 0 << 0;
    // The ends are matched in order: a line from 1 to 2 is not the one that "2 1" names, unlike in
    // the link groups, where direction does not matter.
    QTest::newRow("ends swapped") << "4 0 2 1 0" << 0 << 0;
    // "4x" must be rejected as a number. A lenient parse that stopped at the x would read 4 and
    // match both objects.
    QTest::newRow("bad number") << "4x 0 1 2 0" << 0 << 0;
    QTest::newRow("negative end") << "4 0 -1 2 0" << 0 << 0;
    QTest::newRow("empty") << "" << 0 << 0;
}

// Two identical lines tell "all matches" from "first match": for "4 0 1 2 0" hiding reaches both
// of them, while removal takes one and leaves 3 - 1 = 2 objects.
void TestScene::eventTexts()
{
    QFETCH(QString, text);
    QFETCH(int, removed);
    QFETCH(int, hidden);

    OpenScenario open;
    SNode3D *a = open.device(1);
    SNode3D *b = open.device(2);
    S3DScene scene(open.root());
    for (int i = 0; i < 2; ++i)
        scene.appendObject(new SLinkObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::blue, true, 0, 23, 4, a, b,
                                           2, 5, 0xFFFF, 1, SComponentKind::WiredLink));
    // Differs from the other two in its link number alone, 5 instead of 4. It must stay visible
    // and listed in every row.
    scene.appendObject(new SLinkObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::blue, true, 0, 23, 5, a, b, 2,
                                       5, 0xFFFF, 1, SComponentKind::WiredLink));

    // The final false asks for the matches to be hidden. They stay in the list, so the removal
    // below still finds the three objects it starts from.
    scene.updateEnvironment(0, text, false);
    int invisible = 0;
    for (S3DObject *o : scene.objects())
        invisible += o->isVisible() ? 0 : 1;
    QCOMPARE(invisible, hidden);

    scene.removeEventObjects(0, text);
    QCOMPARE(scene.objectCount(), 3 - removed);
    // The same text under event code 7 must remove nothing, so the code has a say in the result as
    // well as the text.
    scene.removeEventObjects(7, text);
    QCOMPARE(scene.objectCount(), 3 - removed);
}

// The second number of the text is compared with the id of the element an object draws: "5 8"
// leaves node 7 alone and "5 7" removes it. The object x has the same tag but no element, so the
// search has to get past it without reading an id.
void TestScene::broadcastRemovalDeletes()
{
    OpenScenario open;
    SNode3D *node = open.device(7);
    S3DScene scene(open.root());
    S3DObject *broadcast = plainObject(QStringLiteral("b"), 1, 23);
    broadcast->setComponent(node);
    // A QPointer becomes null when its object is destroyed, which tells a deleted object from one
    // that was merely taken off the list and leaked.
    QPointer<S3DObject> guard(broadcast);
    scene.appendObject(plainObject(QStringLiteral("x"), 1, 23));
    scene.appendObject(broadcast);
    scene.removeEventObjects(1, QStringLiteral("5 8"));
    QCOMPARE(scene.objectCount(), 2);
    scene.removeEventObjects(1, QStringLiteral("5 7"));
    QCOMPARE(names(scene), QStringLiteral("x"));
    QVERIFY(!guard);
}

// The scene holds the grid at index 0, the device's model at 1 and a second model of the same
// device at 2. The indexes below rely on that order of creation.
void TestScene::componentUpdates()
{
    OpenScenario open;
    SNode3D *node = open.device(3);
    S3DScene scene(open.root());
    scene.createGridObject();
    scene.addDeviceObject(node);
    // Same element and same resource kind 7 as the object before it. An update addresses the first
    // match, so this one has to keep its text.
    auto *other = new S3DModelObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 8, 7, 3,
                                     QStringLiteral("second"));
    other->setComponent(node);
    scene.appendObject(other);

    // Empty fields are dropped and the rest joined again with single tabs: "model.3ds", "",
    // "icon.png", "" becomes two fields with one tab between them.
    scene.updateComponentObject(7, QStringLiteral("model.3ds\t\ticon.png\t"), node);
    QCOMPARE(scene.objectAt(1)->text(), QStringLiteral("model.3ds\ticon.png"));
    QCOMPARE(other->text(), QStringLiteral("second"));

    // With no element given, kind 4 alone picks out the grid. Its text is taken over unchanged.
    scene.updateComponentObject(4, QStringLiteral("10\t20\tbg.png"), nullptr);
    QCOMPARE(scene.objectAt(0)->text(), QStringLiteral("10\t20\tbg.png"));

    // The name is compared without regard to case, so "grid" hides the object and "GRID" shows it
    // again. The whole name has to match, though: "Grids" must have no effect, and the object
    // stays visible.
    scene.updateEnvironment(8, QStringLiteral("grid"), false);
    QVERIFY(!scene.objectAt(0)->isVisible());
    scene.updateEnvironment(8, QStringLiteral("GRID"), true);
    QVERIFY(scene.objectAt(0)->isVisible());
    scene.updateEnvironment(8, QStringLiteral("Grids"), false);
    QVERIFY(scene.objectAt(0)->isVisible());
}

// The bounds give a centre and a size. For 400 x 200 around (100, 200), each half size is widened
// by 6 %: 200 becomes 212 and 100 becomes 106, so x runs from -112 to 312 and y from 94 to 306.
void TestScene::viewBounds_data()
{
    QTest::addColumn<bool>("nested");
    QTest::addColumn<QRectF>("bounds");
    QTest::addColumn<SVector3>("low");
    QTest::addColumn<SVector3>("high");
    QTest::addColumn<SVector3>("eye");
    QTest::addColumn<SVector3>("lookAt");

    // In z the low corner carries the greater altitude. The margin is 6 % of the highest one, 90
    // for 1500, which gives 1590 and -90; the nested row has 100 + 6 = 106 and 10 - 6 = 4. The eye
    // stands two widened half heights before the centre, 0 - 2 * 318 = -636, and as high as the
    // widened half width, 530.
    QTest::newRow("top level, scenario altitudes") << false << QRectF(0, 0, 1000, 600) << SVector3(-530, -318, 1590)
                                                   << SVector3(530, 318, -90) << SVector3(0, -636, 530)
                                                   << SVector3(0, 0, 0);
    QTest::newRow("nested, own altitudes") << true << QRectF(100, 200, 400, 200) << SVector3(-112, 94, 106)
                                           << SVector3(312, 306, 4) << SVector3(100, -12, 212)
                                           << SVector3(100, 200, 0);
}

void TestScene::viewBounds()
{
    QFETCH(bool, nested);
    QFETCH(QRectF, bounds);
    QFETCH(SVector3, low);
    QFETCH(SVector3, high);
    QFETCH(SVector3, eye);
    QFETCH(SVector3, lookAt);

    OpenScenario open;
    SHierarchy *h = open.root();
    if (nested) {
        h = open.child(open.root());
        // The range only narrows: (0, 1500) inherited from the scenario
        // becomes (10, 100).
        h->setAltitudeRange(10, 100);
    }
    // bounds() returns a reference, so this writes into the hierarchy itself. It has to happen
    // before resetViewBounds(), which works out the box from it.
    h->bounds() = bounds;
    S3DScene scene(h);
    scene.resetViewBounds();
    // Adds 1 to both sides because qFuzzyCompare() compares relative to the size of its operands
    // and cannot usefully compare with 0, a value that several expected coordinates have.
    auto near = [](const SVector3 &a, const SVector3 &b) {
        return qFuzzyCompare(1 + a.x, 1 + b.x) && qFuzzyCompare(1 + a.y, 1 + b.y) && qFuzzyCompare(1 + a.z, 1 + b.z);
    };
    QVERIFY(near(scene.sceneBox(0), low));
    QVERIFY(near(scene.sceneBox(1), high));
    // Comes after the box has been reset, so the camera is placed with the new bounds in force.
    // The camera looks at the centre with z pointing up.
    scene.resetCamera();
    QVERIFY(near(scene.camera().position(), eye));
    QVERIFY(near(scene.camera().lookAt(), lookAt));
    QVERIFY(near(scene.camera().upVector(), SVector3(0, 0, 1)));
}

// Nothing has been built in this scene, so the level comes from the node's own queue and not from
// a drawn object. The two numbers after the node id must both match: 1 and 2 give 37.5, while 1
// and 3 give 0.
void TestScene::queueLevels()
{
    OpenScenario open;
    SNode3D *node = open.device(4);
    node->addQueue(new SQueue(0, 1, 2, 100, 37.5));
    S3DScene scene(open.root());
    QCOMPARE(scene.nodeQueueLevel(4, 1, 2), 37.5);
    QCOMPARE(scene.nodeQueueLevel(4, 1, 3), 0.0);
    // An unknown node id gives a level of 0 and a null queue, not a failure, so a caller cannot
    // tell "no such queue" from "empty queue" by the level alone.
    QCOMPARE(scene.nodeQueueLevel(99, 1, 2), 0.0);
    QVERIFY(!scene.nodeQueue(99, 1, 2));
}

// Selecting or deselecting an element through the scene works on the first object that draws it.
// The test draws one device twice and follows the flag of each object and the signals in between.
void TestScene::selectFirstObjectOnly()
{
    OpenScenario open;
    SNode3D *node = open.device(5);
    S3DScene scene(open.root());
    scene.addDeviceObject(node);
    scene.addDeviceObject(node);
    QSignalSpy spy(&scene, &S3DScene::signalSelectionChanged);

    scene.selectComponent(node);
    QVERIFY(scene.objectAt(0)->isSelected());
    QVERIFY(!scene.objectAt(1)->isSelected());
    // Set directly on the object, which sends no scene signal: the two signals counted below come
    // from selectComponent() and deselectComponent().
    scene.objectAt(1)->setSelected(true);
    scene.deselectComponent(node);
    QVERIFY(!scene.objectAt(0)->isSelected());
    QVERIFY(scene.objectAt(1)->isSelected());
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    // The argument says whether anything is selected after the change, not whether the change was
    // a selection. Object 1 still has its flag, so the deselection also reports true.
    QCOMPARE(spy.at(1).at(0).toBool(), true);

    // The element exists in the scenario but has no object in this scene. Selecting it changes
    // nothing, so no signal may follow.
    SNode3D *undrawn = open.device(6);
    scene.selectComponent(undrawn);
    QCOMPARE(spy.count(), 2);
}

// Clearing goes beyond the scene it is called on: asked of the child's scene, it also deselects
// the device drawn in the root scene. Each scene reports once, with false, even the child's, where
// nothing had been selected.
void TestScene::clearEmitsOncePerScene()
{
    OpenScenario open;
    SNode3D *node = open.device(5);
    SHierarchy *child = open.child(open.root());
    open.root()->createScene();
    child->createScene();
    S3DScene *rootScene = open.root()->scene();
    int index = -1;
    // Selected before the spies are attached, so that they count nothing but what the clearing
    // itself causes.
    rootScene->findObjectForComponent(node, index)->setSelected(true);
    QSignalSpy rootSpy(rootScene, &S3DScene::signalSelectionChanged);
    QSignalSpy childSpy(child->scene(), &S3DScene::signalSelectionChanged);

    child->scene()->clearAllSelections();
    QCOMPARE(rootSpy.count(), 1);
    QCOMPARE(rootSpy.at(0).at(0).toBool(), false);
    QCOMPARE(childSpy.count(), 1);
    QCOMPARE(childSpy.at(0).at(0).toBool(), false);
    QVERIFY(!rootScene->findObjectForComponent(node, index)->isSelected());
}

// Follows the shared select-all action while objects come and go: a grid alone leaves it disabled,
// and adding the legend enables it. Select-all still selects neither of the two.
void TestScene::selectAll()
{
    OpenScenario open;
    S3DScene scene(open.root());
    QSignalSpy spy(&scene, &S3DScene::signalSelectionChanged);
    scene.createGridObject();
    QVERIFY(!selectAllAction()->isEnabled());
    scene.createLegend();
    QVERIFY(selectAllAction()->isEnabled());

    // The signal is sent even when select-all finds nothing to select; its argument is then false.
    scene.slotSelectAll();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    QVERIFY(!scene.objectAt(0)->isSelected());
    QVERIFY(!scene.objectAt(1)->isSelected());

    SNode3D *node = open.device(8);
    scene.addDeviceObject(node);
    scene.slotSelectAll();
    QCOMPARE(spy.at(1).at(0).toBool(), true);
    QList<QPointer<SAbstractComponent>> selected;
    scene.selectedComponents(selected);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().data(), node);
    // With exactly one device selected, the single-selection queries must agree with the list: the
    // same element from one, and true from the other.
    QCOMPARE(scene.singleSelectedPoint(), node);
    QVERIFY(scene.isSingleNodeSelected());

    // Removed from the back, so the index of the legend still holds once the device has gone. What
    // remains is the grid, and the action must be disabled again.
    scene.removeObjectAt(2);
    scene.removeObjectAt(1);
    QVERIFY(!selectAllAction()->isEnabled());
}

// Elements are reported once each, in the order in which they are first drawn, even when several
// objects draw them and the caller's list already has entries.
void TestScene::selectionListsEachElementOnce()
{
    OpenScenario open;
    S3DScene scene(open.root());
    QSignalSpy spy(&scene, &S3DScene::signalSelectionChanged);
    // A grid the user had selected counts for the signal, though select-all
    // itself leaves grids alone.
    scene.createGridObject();
    scene.objectAt(0)->setSelected(true);
    scene.slotSelectAll();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    // Cleared again so that the later check can show that select-all itself never sets the flag of
    // a grid.
    scene.objectAt(0)->setSelected(false);

    // Enough elements to outgrow any small table, each drawn twice.
    QList<SNode3D *> devices;
    // Gives 300 objects for 150 elements, far more than a handful, so a look-up that slips on
    // duplicates or when it has to grow would show here.
    for (int id = 1; id <= 150; ++id) {
        devices.append(open.device(id));
        scene.addDeviceObject(devices.last());
        scene.addDeviceObject(devices.last());
    }
    // An object whose element has gone lists nothing.
    auto *doomed = new SWayPoint;
    scene.appendObject(plainObject(QStringLiteral("gone"), 8, 18));
    scene.objectAt(scene.objectCount() - 1)->setComponent(doomed);
    scene.slotSelectAll();
    QVERIFY(!scene.objectAt(0)->isSelected());
    // Deleted after select-all has run, so the object still carries its selection flag while its
    // element no longer exists. It must add no entry to the list.
    delete doomed;

    // The caller's own entries, a gone one among them, are searched too.
    QList<QPointer<SAbstractComponent>> selected{devices.at(40), nullptr, devices.at(7)};
    scene.selectedComponents(selected);
    // The three entries passed in stay in place, the null one included. Of the 150 devices, two
    // are already present, so 148 are added: 3 + 148 = 151.
    QCOMPARE(selected.size(), 3 + 148);
    QCOMPARE(selected.at(0).data(), devices.at(40));
    QCOMPARE(selected.at(2).data(), devices.at(7));
    QList<SNode3D *> expected = devices;
    expected.removeAll(devices.at(40));
    expected.removeAll(devices.at(7));
    // Starts at offset 3, behind the caller's entries, and expects the remaining devices in
    // drawing order.
    for (qsizetype i = 0; i < expected.size(); ++i)
        QCOMPARE(selected.at(3 + i).data(), expected.at(i));
}

// One object before select-all: whether it was selected, whether it is the
// grid (resource kind 4), and whether its element is live, gone, or absent.
void TestScene::selectAllPerObjectState_data()
{
    QTest::addColumn<bool>("selectedBefore");
    QTest::addColumn<int>("resourceKind");
    QTest::addColumn<QString>("element");
    QTest::addColumn<bool>("selectedAfter");
    QTest::addColumn<bool>("signalled");

    QTest::newRow("live, unselected") << false << 8 << "live" << true << true;
    QTest::newRow("live, selected") << true << 8 << "live" << true << true;
    QTest::newRow("grid, unselected") << false << 4 << "live" << false << false;
    // A grid that was selected beforehand keeps its flag and makes the signal true. An unselected
    // grid stays as it is, so select-all neither adds nor removes a grid's selection.
    QTest::newRow("grid, selected") << true << 4 << "live" << true << true;
    // A gone element neither gains a selection nor loses one, and an object
    // drawing it does not count as a selection.
    QTest::newRow("gone, unselected") << false << 8 << "gone" << false << false;
    QTest::newRow("gone, selected") << true << 8 << "gone" << true << false;
    QTest::newRow("none, unselected") << false << 8 << "none" << false << false;
    QTest::newRow("none, selected") << true << 8 << "none" << true << false;
}

// The signal must come exactly once in every row, including those where nothing changes. A second
// object with a live element is then added, and one such object is enough to turn the signal to
// true.
void TestScene::selectAllPerObjectState()
{
    QFETCH(bool, selectedBefore);
    QFETCH(int, resourceKind);
    QFETCH(QString, element);
    QFETCH(bool, selectedAfter);
    QFETCH(bool, signalled);

    OpenScenario open;
    S3DScene scene(open.root());
    QSignalSpy spy(&scene, &S3DScene::signalSelectionChanged);
    scene.appendObject(plainObject(QStringLiteral("object"), 8, resourceKind));
    S3DObject *object = scene.objectAt(0);
    // Created in every row, whether or not the object gets it, and deleted exactly once: either
    // here for "gone", or at the end of the test for the other two.
    auto *waypoint = new SWayPoint;
    if (element != QLatin1String("none"))
        object->setComponent(waypoint);
    if (element == QLatin1String("gone"))
        delete waypoint;
    // Set after the element has been attached and possibly destroyed, so in the "gone" row the
    // object is selected with its element already missing.
    object->setSelected(selectedBefore);

    scene.slotSelectAll();
    QCOMPARE(object->isSelected(), selectedAfter);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), signalled);

    // An object listed later still decides the signal when the earlier ones
    // do not.
    scene.appendObject(plainObject(QStringLiteral("later"), 8, 8));
    scene.objectAt(1)->setComponent(open.device(3));
    scene.slotSelectAll();
    QCOMPARE(spy.at(1).at(0).toBool(), true);
    QVERIFY(scene.objectAt(1)->isSelected());
    // Skipped for "gone", where the waypoint was deleted above; a second delete would be undefined
    // behaviour. In the "live" row the object is left without its element until the scene goes.
    if (element != QLatin1String("gone"))
        delete waypoint;
}

// Changes made on the objects directly show in the selection queries.
void TestScene::selectionFollowsObjectChanges()
{
    // The scene hears nothing from most of these changes except through the objects themselves.
    // Each query has to notice a flag or an element that was changed since the query before it.
    OpenScenario open;
    S3DScene scene(open.root());
    SNode3D *a = open.device(1);
    SNode3D *b = open.device(2);
    SNode3D *c = open.device(3);
    scene.addDeviceObject(a);
    scene.addDeviceObject(b);
    scene.slotSelectAll();
    QCOMPARE(scene.selectedComponentList(), (QList<SAbstractComponent *>{a, b}));

    // A view's pick and a regrouped link set flags on the objects.
    scene.objectAt(0)->setSelected(false);
    QCOMPARE(scene.selectedComponentList(), (QList<SAbstractComponent *>{b}));
    // An object given another element.
    scene.objectAt(1)->setComponent(c);
    QCOMPARE(scene.selectedComponentList(), (QList<SAbstractComponent *>{c}));
    int index = -1;
    // Giving the object another element must also change the look-up: b is no longer found at all,
    // and c leads to the object that used to draw b.
    QCOMPARE(scene.findObjectForComponent(b, index), nullptr);
    QCOMPARE(scene.findObjectForComponent(c, index), scene.objectAt(1));
    // An object selected before it is listed, and one listed in front.
    S3DObject *first = plainObject(QStringLiteral("first"), 8, 18);
    // Both the element and the flag are set while the object is not yet in a scene, so appending
    // has to take over its present state. It cannot rely on being told about changes.
    first->setComponent(a);
    first->setSelected(true);
    scene.appendObject(first);
    // The element a is also drawn by object 0, which is not selected. Its place therefore comes
    // from the last object, the selected one, and it is listed behind c.
    QCOMPARE(scene.selectedComponentList(), (QList<SAbstractComponent *>{c, a}));
    scene.removeObjectAt(1);
    QCOMPARE(scene.selectedComponentList(), (QList<SAbstractComponent *>{a}));
    // Deselecting touches the first object drawing the element only.
    scene.deselectComponent(a);
    QCOMPARE(scene.selectedComponentList(), (QList<SAbstractComponent *>{a}));
    // After object 1 was removed, the object appended above has moved to this index. It is the one
    // that kept a selected when deselectComponent() reached object 0 only.
    scene.objectAt(1)->setSelected(false);
    QVERIFY(scene.selectedComponentList().isEmpty());

    // Another scene drawing the same elements keeps its own answers while
    // the first one's objects change, and follows changes to its own.
    S3DScene other(open.root());
    // The same two elements in the opposite order, so an answer taken from the wrong scene would
    // show at once.
    other.addDeviceObject(b);
    other.addDeviceObject(a);
    other.slotSelectAll();
    scene.objectAt(0)->setSelected(true);
    QCOMPARE(other.selectedComponentList(), (QList<SAbstractComponent *>{b, a}));
    QCOMPARE(scene.selectedComponentList(), (QList<SAbstractComponent *>{a}));
    other.objectAt(0)->setSelected(false);
    other.objectAt(1)->setComponent(c);
    QCOMPARE(other.selectedComponentList(), (QList<SAbstractComponent *>{c}));
    QCOMPARE(scene.selectedComponentList(), (QList<SAbstractComponent *>{a}));
}

// However the element goes (before or after a query, or from a receiver of
// the selection signal), it never comes back from the selection.
void TestScene::destroyedElementsLeaveTheSelection()
{
    // Elements are destroyed at three moments: after a query, inside a receiver of the signal, and
    // while nothing is selected. The list must leave each of them out, whether it is asked for
    // bare or guarded pointers.
    OpenScenario open;
    S3DScene scene(open.root());
    // Guarded pointers let the test itself see which devices still exist, and data() gives null
    // for those that have gone.
    QList<QPointer<SNode3D>> devices;
    for (int id = 1; id <= 6; ++id) {
        devices.append(open.device(id));
        scene.addDeviceObject(devices.last());
    }
    scene.slotSelectAll();
    QCOMPARE(scene.selectedComponentList().size(), 6);

    // Taken out of the scenario first and deleted second, so that the scenario is not left listing
    // a destroyed node. The scene's object for it remains.
    open.scenario->removeNode(devices.at(1));
    delete devices.at(1).data();
    QList<SAbstractComponent *> bare;
    scene.selectedComponents(bare);
    QCOMPARE(bare, (QList<SAbstractComponent *>{devices.at(0), devices.at(2), devices.at(3), devices.at(4),
                                               devices.at(5)}));

    // A receiver of the signal removes an element, then reads the selection
    // both ways; so does the caller after the signal.
    QList<SAbstractComponent *> seenBare;
    QList<QPointer<SAbstractComponent>> seenGuarded;
    // The lambda refers to local variables and is therefore disconnected before the later steps.
    // Passing the test object as context is what allows that disconnect to name it.
    connect(&scene, &S3DScene::signalSelectionChanged, this, [&] {
        // Deletes the device the first time only; should the signal come again, the guarded
        // pointer is null and there is nothing left to delete.
        if (devices.at(3)) {
            open.scenario->removeNode(devices.at(3));
            delete devices.at(3).data();
        }
        // Bare pointers are read after the deletion and within the same signal. Were the answer
        // put together before the receivers ran, the deleted device would still be in it.
        scene.selectedComponents(seenBare);
        scene.selectedComponents(seenGuarded);
    });
    scene.slotSelectAll();
    const QList<SAbstractComponent *> left{devices.at(0), devices.at(2), devices.at(4), devices.at(5)};
    QCOMPARE(seenBare, left);
    QCOMPARE(seenGuarded.size(), left.size());
    for (qsizetype i = 0; i < left.size(); ++i)
        QCOMPARE(seenGuarded.at(i).data(), left.at(i));
    QCOMPARE(scene.selectedComponentList(), left);

    // Selecting a gone element's object again finds nothing to select.
    disconnect(&scene, &S3DScene::signalSelectionChanged, this, nullptr);
    // Starts from a clean slate: with every flag cleared, any selection seen below must come from
    // the next select-all.
    for (int i = 0; i < scene.objectCount(); ++i)
        scene.objectAt(i)->setSelected(false);
    open.scenario->removeNode(devices.at(5));
    delete devices.at(5).data();
    scene.slotSelectAll();
    QCOMPARE(scene.selectedComponentList(), (QList<SAbstractComponent *>{devices.at(0), devices.at(2), devices.at(4)}));
    // The object is still listed at index 5, but with its element gone before select-all ran it
    // gains no selection.
    QVERIFY(!scene.objectAt(5)->isSelected());
}

// Objects 0..3 draw elements A, B, A, C in that order (A twice); which of
// them are selected, and how the scene came to know the second A.
void TestScene::elementsDrawnTwiceListedOnce_data()
{
    // Three ways of bringing in the second A times four selections give twelve rows. With {false,
    // true, true, true} the first A is not selected, so A takes its place from object 2 and the
    // result reads "BAC", not "ABC".
    QTest::addColumn<QList<bool>>("selected");
    QTest::addColumn<QString>("secondA");
    QTest::addColumn<QString>("expected");

    for (const QString &way : {QStringLiteral("listed"), QStringLiteral("appended after a query"),
                              QStringLiteral("element changed after a query")}) {
        QTest::addRow("both A, %s", qPrintable(way)) << QList<bool>{true, true, true, true} << way << "ABC";
        QTest::addRow("second A only, %s", qPrintable(way)) << QList<bool>{false, true, true, true} << way << "BAC";
        QTest::addRow("first A only, %s", qPrintable(way)) << QList<bool>{true, true, false, false} << way << "AB";
        QTest::addRow("no A, %s", qPrintable(way)) << QList<bool>{false, true, false, true} << way << "BC";
    }
}

// All three ways lead to the same four objects, so the same selection must give the same list,
// whatever the scene had worked out before the second A appeared.
void TestScene::elementsDrawnTwiceListedOnce()
{
    QFETCH(QList<bool>, selected);
    QFETCH(QString, secondA);
    QFETCH(QString, expected);

    OpenScenario open;
    S3DScene scene(open.root());
    SNode3D *a = open.device(1);
    SNode3D *b = open.device(2);
    SNode3D *c = open.device(3);
    a->setObjectName(QStringLiteral("A"));
    b->setObjectName(QStringLiteral("B"));
    c->setObjectName(QStringLiteral("C"));
    scene.addDeviceObject(a);
    scene.addDeviceObject(b);
    if (secondA == QLatin1String("listed")) {
        scene.addDeviceObject(a);
        scene.addDeviceObject(c);
    } else if (secondA == QLatin1String("appended after a query")) {
        // The query comes before the second A is added, so anything the scene keeps from an
        // earlier answer is already in place and has to be brought up to date.
        scene.slotSelectAll();
        QCOMPARE(scene.selectedComponentList().size(), 2);
        scene.addDeviceObject(a);
        scene.addDeviceObject(c);
    } else {
        // Object 2 draws C at first, so the scene sees C twice and A once: A, B, C, which makes 3.
        // Pointing object 2 at A afterwards turns the order into A, B, A, C.
        scene.addDeviceObject(c);
        scene.addDeviceObject(c);
        scene.slotSelectAll();
        QCOMPARE(scene.selectedComponentList().size(), 3);
        scene.objectAt(2)->setComponent(a);
    }
    // Overrides the flags that select-all may have left behind, so all three ways continue from
    // the same state.
    for (qsizetype i = 0; i < selected.size(); ++i)
        scene.objectAt(int(i))->setSelected(selected.at(i));

    QString listed;
    for (SAbstractComponent *element : scene.selectedComponentList())
        listed += element->objectName();
    QCOMPARE(listed, expected);
    // The caller's entries count as listed already.
    QList<SAbstractComponent *> withEntry{a};
    // With A already in the list, the scene adds only the others: for "BAC" the result is "A"
    // followed by "BC". The expected text is copied first because remove() changes the string it
    // is called on.
    scene.selectedComponents(withEntry);
    QString rest;
    for (SAbstractComponent *element : std::as_const(withEntry))
        rest += element->objectName();
    QCOMPARE(rest, QStringLiteral("A") + QString(expected).remove(QLatin1Char('A')));
}

// The list moves its gap with every change far from the last one; the
// order must come out as a plain list's. Random changes against a plain list.
void TestScene::objectListKeepsOrder()
{
    // Stand-in addresses: the list never reads through them.
    std::vector<quint64> storage(256);
    // Each number yields a distinct address. A slot is used for one object at most, so there are
    // 256 insertions at the most in a run.
    auto objectAt = [&](int i) { return reinterpret_cast<S3DObject *>(&storage[size_t(i)]); };

    S3DSceneObjectList list;
    QList<S3DObject *> model;
    // Compares the whole list by size, by index, by conversion and by iteration. A failing
    // QCOMPARE returns from this lambda only and not from the test, which is why the caller looks
    // at currentTestFailed() afterwards.
    auto check = [&] {
        QCOMPARE(list.size(), model.size());
        for (qsizetype i = 0; i < model.size(); ++i)
            QCOMPARE(list.at(i), model.at(i));
        QCOMPARE(list.toList(), model);
        qsizetype walked = 0;
        for (S3DObject *object : list)
            QCOMPARE(object, model.at(walked++));
        QCOMPARE(walked, model.size());
    };
    // A fixed seed makes each run take the same steps, so a failure can be repeated.
    quint32 seed = 12345;
    // A linear congruential generator whose product is meant to wrap at 32 bits. The low 8 bits
    // are dropped because they repeat after short periods in such generators, and would make the
    // remainder taken here follow a pattern.
    auto next = [&seed](quint32 bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    int made = 0;
    for (int step = 0; step < 2000; ++step) {
        // Out of ten values, 0 to 4 insert, 5 to 7 remove, 8 looks an object up and 9 takes a
        // group out. An empty list inserts whatever the value, and once the 256 slots are used up,
        // 0 to 4 remove instead.
        const quint32 what = next(10);
        if ((what < 5 || model.isEmpty()) && made < 256) {
            // 0 inserts in front, 1 and 2 at the end, and the rest at a random place. The bound is
            // size + 1 because the place behind the last object is a valid one too; for an empty
            // list it leaves 0.
            const qsizetype at = what == 0 ? 0 : what < 3 ? model.size() : qsizetype(next(quint32(model.size() + 1)));
            S3DObject *object = objectAt(made++);
            list.insert(at, object);
            model.insert(at, object);
        } else if (what < 8 && !model.isEmpty()) {
            const qsizetype at = qsizetype(next(quint32(model.size())));
            list.removeAt(at);
            model.removeAt(at);
        } else if (what == 8 && !model.isEmpty()) {
            // An address is inserted only once, so searching from the front and from the back must
            // both give the index it was drawn from.
            const qsizetype at = qsizetype(next(quint32(model.size())));
            QCOMPARE(list.lastIndexOf(model.at(at)), at);
            QCOMPARE(list.indexOf(model.at(at)), at);
        } else {
            // Every third object goes in one pass.
            const QList<S3DObject *> taken = list.takeIf([&](const S3DObject *o) {
                return (reinterpret_cast<const quint64 *>(o) - storage.data()) % 3 == 0;
            });
            QList<S3DObject *> expected;
            // The plain list goes through the same removal one object at a time. The index moves
            // on only when nothing was removed, since removal brings the next object to the same
            // place.
            for (qsizetype i = 0; i < model.size();) {
                if ((reinterpret_cast<const quint64 *>(model.at(i)) - storage.data()) % 3 == 0) {
                    expected.append(model.at(i));
                    model.removeAt(i);
                } else {
                    ++i;
                }
            }
            QCOMPARE(taken, expected);
        }
        check();
        // Stops at the first step that differs. Going on would repeat the failure for up to 2000
        // steps and bury the one that caused it.
        if (QTest::currentTestFailed())
            return;
    }
}

// Objects made, re-pointed, cleared and deleted while elements go must all
// come out right (the address sanitizer reports a deleted object still
// listed).
void TestScene::objectsForgetDestroyedElements()
{
    // Unique pointers let the test destroy one element or one object at a chosen moment. Being
    // declared first, the elements left at the end outlive the objects that refer to them.
    std::vector<std::unique_ptr<SAbstractComponent>> elements;
    for (int i = 0; i < 6; ++i)
        elements.push_back(std::make_unique<SAbstractComponent>());
    std::vector<std::unique_ptr<S3DObject>> objects;
    for (int i = 0; i < 6; ++i) {
        objects.push_back(std::unique_ptr<S3DObject>(plainObject(QString::number(i), 8, 18)));
        objects.back()->setComponent(elements.at(size_t(i)).get());
    }
    // The object goes while its element lives on, so nothing may try to reach the object when that
    // element is destroyed later.
    objects.at(1).reset();
    // Object 2 leaves element 2 and shares element 5 with object 5 from here on. Destroying
    // element 5 must clear both of them.
    objects.at(2)->setComponent(elements.at(5).get());
    objects.at(3)->setComponent(nullptr);
    // Sets the element it already has. Doing so must not drop the tie between the two.
    objects.at(4)->setComponent(elements.at(4).get());

    // Only object 0 drew this element. The checks that follow make sure that the others keep
    // theirs, including the one whose element was cleared by hand.
    elements.at(0).reset();
    QCOMPARE(objects.at(0)->component(), nullptr);
    QCOMPARE(objects.at(2)->component(), elements.at(5).get());
    QCOMPARE(objects.at(3)->component(), nullptr);
    QCOMPARE(objects.at(4)->component(), elements.at(4).get());
    QCOMPARE(objects.at(5)->component(), elements.at(5).get());

    // Guarded ones and one set after the destruction, then another goes.
    auto later = std::unique_ptr<S3DObject>(plainObject(QStringLiteral("later"), 8, 18));
    // Element 2 has had no object since object 2 moved away. An object tied to it now, after
    // another element was destroyed, must still be told when it goes.
    later->setComponent(elements.at(2).get());
    elements.at(5).reset();
    QCOMPARE(objects.at(2)->component(), nullptr);
    QCOMPARE(objects.at(5)->component(), nullptr);
    QCOMPARE(objects.at(4)->component(), elements.at(4).get());
    QCOMPARE(later->component(), elements.at(2).get());
    elements.at(2).reset();
    QCOMPARE(later->component(), nullptr);

    // A line's ends are guarded the same way, also when the line is given a
    // new element after an element went.
    auto ends = std::make_unique<SNode3D>(1, nullptr);
    auto otherEnd = std::make_unique<SNode3D>(2, nullptr);
    auto line = std::make_unique<SLinkObject>(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::blue, true, 0, 23, 0,
                                              ends.get(), otherEnd.get(), 2, 5, 0xFFFF, 1, SComponentKind::Link);
    QCOMPARE(line->sourceNode(), ends.get());
    // Belongs neither to the line nor to its ends, so its destruction must leave both ends as they
    // are.
    elements.at(3).reset();
    QCOMPARE(line->sourceNode(), ends.get());
    QCOMPARE(line->destinationNode(), otherEnd.get());
    // One end goes first, and then the line receives an element that goes as well. The three ties
    // must be kept apart: element and destination become null, while the source stays until it is
    // destroyed itself.
    otherEnd.reset();
    line->setComponent(elements.at(4).get());
    elements.at(4).reset();
    QCOMPARE(line->component(), nullptr);
    QCOMPARE(line->sourceNode(), ends.get());
    QCOMPARE(line->destinationNode(), nullptr);
    ends.reset();
    QCOMPARE(line->sourceNode(), nullptr);
}

// Several elements of one type can be edited together, as the two links of type 36 show. A mixture
// cannot, nor can an empty selection, and types 16 and 18 are refused even for a single link.
void TestScene::editableSelection_data()
{
    using K = SComponentKind;
    QTest::addColumn<QList<K>>("types");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("singleNode");
    QTest::newRow("nothing") << QList<K>{} << false << false;
    QTest::newRow("two links 36") << QList<K>{K::WiredLink, K::WiredLink} << true << false;
    QTest::newRow("one link 18") << QList<K>{K::WirelessSubnetLink} << false << false;
    QTest::newRow("one link 16") << QList<K>{K::SatelliteLink} << false << false;
    QTest::newRow("device and link") << QList<K>{K::Device, K::Link} << false << false;
    QTest::newRow("one device") << QList<K>{K::Device} << true << true;
}

// The elements are plain components that carry nothing but a type, so the answers have to come
// from the type value and not from the C++ class of an element.
void TestScene::editableSelection()
{
    QFETCH(QList<SComponentKind>, types);
    QFETCH(bool, editable);
    QFETCH(bool, singleNode);
    OpenScenario open;
    S3DScene scene(open.root());
    std::vector<std::unique_ptr<SAbstractComponent>> elements;
    for (SComponentKind type : types) {
        elements.push_back(std::make_unique<SAbstractComponent>());
        elements.back()->setType(type);
        S3DObject *o = plainObject(QString(), 8, 7);
        o->setComponent(elements.back().get());
        o->setSelected(true);
        scene.appendObject(o);
    }
    QCOMPARE(scene.isSelectionOfOneEditableType(), editable);
    QCOMPARE(scene.isSingleNodeSelected(), singleNode);
    // No row contains a hierarchy, so this must be null for all of them, even when a single
    // element is selected.
    QVERIFY(!scene.singleSelectedHierarchy());
}

// With the display on, the link leads from hierarchy 3 up through 1 to the root and down to 2, so
// selecting it in one scene marks it in all four. With the display off, the root scene alone shows
// it as selected.
void TestScene::linkSelectionMirrors_data()
{
    QTest::addColumn<bool>("hierarchyDisplay");
    QTest::addColumn<QList<int>>("selectedIn");
    // Hierarchies: 0 root, 1 child A of root, 2 child B of root, 3 grand
    // child of A. The link joins a device of 3 and one of B.
    QTest::newRow("display on: the path between") << true << QList<int>{3, 1, 0, 2};
    QTest::newRow("display off: root only") << false << QList<int>{0};
}

// Selects the line in one scene and expects the scenes along its path to follow, then deselects it
// the same way. A scene that does not draw the link counts as not selected.
void TestScene::linkSelectionMirrors()
{
    QFETCH(bool, hierarchyDisplay);
    QFETCH(QList<int>, selectedIn);
    OpenScenario open;
    // Set before the scenes are created, because it decides which of them draw the link.
    open.scenario->guiStates()->setShowHierarchyDisplay(hierarchyDisplay);
    QList<SHierarchy *> h{open.root()};
    h << open.child(open.root()) << open.child(open.root());
    // Needs its own statement, as the parent is read from the list that the statement before has
    // just filled.
    h << open.child(h.at(1));
    SNode3D *x = open.device(11, h.at(3));
    SNode3D *y = open.device(12, h.at(2));
    SLink3D *link = open.link(x, y, SComponentKind::Link);
    for (SHierarchy *each : h)
        each->createScene();

    int index = -1;
    SLinkObject *object = nullptr;
    // Keeps the line from the last scene that has one. Which scene it comes from does not matter
    // to the result, since the mirroring has to work from any of them.
    for (SHierarchy *each : h)
        if (auto *o = qobject_cast<SLinkObject *>(each->scene()->findObjectForComponent(link, index)))
            object = o;
    QVERIFY(object);
    S3DScene *owner = nullptr;
    for (SHierarchy *each : h)
        if (each->scene()->indexOfObject(object) >= 0)
            owner = each->scene();
    // Goes through the scene rather than the object's own setSelected(), since it is the scene
    // that passes the selection on to the others.
    owner->setObjectSelected(object, true);
    for (int i = 0; i < h.size(); ++i) {
        S3DObject *drawn = h.at(i)->scene()->findObjectForComponent(link, index);
        const bool selected = drawn && drawn->isSelected();
        QCOMPARE(selected, selectedIn.contains(i));
    }
    owner->setObjectSelected(object, false);
    for (SHierarchy *each : h) {
        S3DObject *drawn = each->scene()->findObjectForComponent(link, index);
        QVERIFY(!drawn || !drawn->isSelected());
    }
}

// The texts are tab-separated fields, compared literally here, so a changed order or number format
// fails the test.
void TestScene::environmentTexts()
{
    OpenScenario open;
    SHierarchy *root = open.root();
    root->bounds() = QRectF(0, 0, 2000, 1000);
    S3DScene scene(root);
    // Half the width, half the height and the background image: 2000 x 1000 gives 1000 and 500.
    // Without an image the last tab stays, so the number of fields does not vary.
    QCOMPARE(scene.gridText(), QStringLiteral("1000\t500\t"));
    // The same scene is asked again after its hierarchy has changed, so the text must be worked
    // out at each call. The halves 500.5 and 0.25 show that fractions are kept and not padded with
    // zeros.
    root->bounds() = QRectF(0, 0, 1001, 0.5);
    open.scenario->configGlobal()->setBackgroundImage(QStringLiteral("sky.png"));
    QCOMPARE(scene.gridText(), QStringLiteral("500.5\t0.25\tsky.png"));

    SHierarchy *child = open.child(root);
    // The hierarchy's own variable takes precedence over the image in the scenario's settings: the
    // nested scene must show inner.png and not sky.png.
    child->addVariable(QStringLiteral("HIERARCHY-BACKGROUND-IMAGE"), QStringLiteral("inner.png"));
    child->bounds() = QRectF(0, 0, 300, 200);
    S3DScene inner(child);
    QCOMPARE(inner.gridText(), QStringLiteral("150\t100\tinner.png"));

    SGuiStates *states = open.scenario->guiStates();
    states->setShowFog(true);
    states->setFogDepth(33);
    states->setTerrainGranularity(7);
    open.scenario->configGlobal()->setTerrainDataType(3);
    scene.createGridObject();
    // With false as the last argument the terrain goes in front of the grid created just before,
    // so it is found at index 0. The call with true further down adds its object at the end.
    scene.createTerrainObject(QStringLiteral("hills.dem"), -1, false);
    QCOMPARE(scene.objectAt(0)->resourceKind(), 2);
    QCOMPARE(qobject_cast<SEnvironmentObject *>(scene.objectAt(0))->key(), -1);
    const QStringList fields = scene.objectAt(0)->text().split(QLatin1Char('\t'));
    QCOMPARE(fields.size(), 11);
    // A key of -1 is written as 0 in the text although the object itself keeps -1. A key of 2,
    // tested below, is written as it is.
    QCOMPARE(fields.at(0), QStringLiteral("0"));
    QCOMPARE(fields.at(1), QStringLiteral("3"));
    QCOMPARE(fields.at(2), QStringLiteral("hills.dem"));
    QCOMPARE(fields.at(3), QStringLiteral("7"));
    QVERIFY(fields.at(4).endsWith(QStringLiteral("/.kelioUserDir/kelio_5_1/genTexture0.bmp")));
    QVERIFY(fields.at(4).startsWith(m_home->path()));
    // The 33 is the fog depth set above. The list as a whole fixes the order and number of the
    // fields that follow the texture path.
    QCOMPARE(fields.mid(5), (QStringList{"1", "33", "0", "120", "1", "0"}));
    QCOMPARE(scene.objectAt(0)->tag(), 8);

    scene.createTerrainObject(QStringLiteral("b.dem"), 2, true);
    QCOMPARE(scene.objectAt(scene.objectCount() - 1)->text().section(QLatin1Char('\t'), 0, 0), QStringLiteral("2"));

    open.scenario->configGlobal()->settings()->terrainFeatureType = 0;
    scene.createEnvironmentObject(QStringLiteral("city.xml"), 4, true);
    QCOMPARE(scene.objectAt(scene.objectCount() - 1)->text(), QStringLiteral("city.xml\t0"));
    open.scenario->configGlobal()->settings()->terrainFeatureType = 1;
    // The text stays empty for feature type 1 when the object is made by this call, but the key is
    // still stored. Although false is passed, the object is looked for at the end of the list,
    // unlike the terrain above.
    scene.createEnvironmentObject(QStringLiteral("city.shp"), 5, false);
    QCOMPARE(scene.objectAt(scene.objectCount() - 1)->text(), QString());
    QCOMPARE(qobject_cast<SEnvironmentObject *>(scene.objectAt(scene.objectCount() - 1))->key(), 5);
}

void TestScene::terrainFeatureTexts_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("file") << 0 << QStringList{"a.xml\t0", "b.xml\t0"};
    // One attribute list for two files: the first file gets its parameters after the type, and the
    // second, with no list at its index, is left with its bare name.
    QTest::newRow("shapefile, parameters for the first only") << 1 << QStringList{"a.xml\t1\tp\tq", "b.xml"};
    QTest::newRow("none") << 2 << QStringList{"a.xml", "b.xml"};
}

// One object is made per file, in file order and without an element. The accessors used here
// return references, so the assignments change the scenario's own settings.
void TestScene::terrainFeatureTexts()
{
    QFETCH(int, source);
    QFETCH(QStringList, texts);
    OpenScenario open;
    SConfigGlobal *global = open.scenario->configGlobal();
    global->settings()->terrainFeatureType = source;
    global->terrainFeatureFiles() = QStringList{"a.xml", "b.xml"};
    global->shapefileAttributeLists() = QList<QStringList>{{"p", "q"}};
    S3DScene scene(open.root());
    scene.createTerrainFeatureObjects();
    QCOMPARE(scene.objectCount(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(scene.objectAt(i)->text(), texts.at(i));
        QCOMPARE(scene.objectAt(i)->resourceKind(), 16);
        QCOMPARE(scene.objectAt(i)->tag(), 8);
        QVERIFY(!scene.objectAt(i)->component());
    }
}

// Fills a scenario with one of nearly everything and checks the order in which a build lists the
// objects. Later parts of the test fetch objects by index, so the order is part of what they rely
// on.
void TestScene::buildOrderAndObjects()
{
    OpenScenario open;
    SHierarchy *root = open.root();
    open.scenario->configGlobal()->terrainFiles() = QStringList{"t0.dem", "t1.dem"};
    SNode3D *device = open.device(1);
    device->setModelPath(QStringLiteral("m.3ds"));
    device->setIconPath(QStringLiteral("i.png"));
    device->setDisplayPosition(10, 20, 0);
    auto *waypoint = new SWayPoint;
    // As the loader does: a waypoint belongs to its device's hierarchy.
    waypoint->setHierarchy(root);
    device->addWaypoint(waypoint);
    auto *sw = new SSwitch3D(2, root);
    open.scenario->addSwitch(sw);
    SHierarchy *nested = open.child(root);
    nested->addVariable(QStringLiteral("CONSTRAINED"), QStringLiteral("True"));
    auto *wired = new SSubnet3D(SComponentKind::WiredSubnet, root);
    open.scenario->addSubnet(wired);
    auto *wireless = new SSubnet3D(SComponentKind::WirelessSubnet, root);
    open.scenario->addSubnet(wireless);
    auto *antennaDevice = open.device(3);
    // Both antennas get their tables from a one-pattern table file.
    QTemporaryDir patternDir;
    const QString patternFile = patternDir.filePath(QStringLiteral("one.pattern"));
    {
        // The inner block closes the file before the antennas load it. While it was still open,
        // the written line could sit in a buffer and be missed.
        QFile file(patternFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("NUMBER-OF-RADIATION-PATTERNS 1\n0 0 3\n");
    }
    auto *a0 = new SAntenna(0);
    a0->loadPatternFile(patternFile);
    // An antenna without its tables might yield no object, and the comparison of the order below
    // would then fail for an unrelated reason.
    QVERIFY(a0->hasBothPatterns());
    antennaDevice->addAntenna(a0);
    // Number 1 on the first device, as against number 0 on the other. Only the antenna numbered 0
    // is expected among the built objects.
    auto *a1 = new SAntenna(1);
    a1->loadPatternFile(patternFile);
    device->addAntenna(a1);
    auto *annotation = new SAnnotation(root);
    open.scenario->addAnnotation(annotation);

    // Called last, once the scenario is complete, because a build draws what is there at that
    // moment.
    root->createScene();
    S3DScene *scene = root->scene();
    QVERIFY(scene);
    QStringList order;
    for (S3DObject *o : scene->objects())
        order << QStringLiteral("%1/%2/%3").arg(QLatin1String(o->metaObject()->className())).arg(o->tag()).arg(
            o->resourceKind());
    // The point-to-point subnet is listed in the scenario but has no object in the scene. Its
    // index is kept to show below that it still counts when the subnets are numbered.
    const int hidden = int(open.scenario->subnets().indexOf(open.scenario->subnetAddressManager()->existingPointToPointSubnet()));
    QVERIFY(hidden >= 0);
    QCOMPARE(order, (QStringList{
                        "SEnvironmentObject/8/2", "SEnvironmentObject/8/2",  // terrain files
                        "S3DModelObject/8/7", "S3DModelObject/8/18",         // device, its waypoint
                        "S3DModelObject/8/7", "S3DModelObject/8/7",          // antenna device, switch
                        "S3DModelObject/6/17",                               // constrained nested hierarchy
                        "SSubnetObject/8/8", "SSubnetObject/8/9",            // subnets
                        "SAntennaObject/8/14",                               // interface 0 antenna only
                        "S3DModelObject/8/22",                               // annotation
                        "SHUDisplayObject/9/23",                             // legend
                    }));

    int index = -1;
    auto *model = qobject_cast<S3DModelObject *>(scene->findObjectForComponent(device, index));
    QCOMPARE(model->text(), QStringLiteral("m.3ds\ti.png\tfalse"));
    QCOMPARE(model->componentId(), 1);
    QCOMPARE(model->position(), device->displayPosition());
    QCOMPARE(model->color(), QColor(Qt::white));
    QCOMPARE(model->lifetime(), -1);

    auto *wiredObject = qobject_cast<SSubnetObject *>(scene->findObjectForComponent(wired, index));
    auto *wirelessObject = qobject_cast<SSubnetObject *>(scene->findObjectForComponent(wireless, index));
    // The number is the subnet's index in the scenario's list and not its place among the drawn
    // ones. With the undrawn subnet ahead of it, the wired one has a number greater than "hidden".
    QCOMPARE(wiredObject->number(), int(open.scenario->subnets().indexOf(wired)));
    QCOMPARE(wirelessObject->number(), int(open.scenario->subnets().indexOf(wireless)));
    QVERIFY(wiredObject->number() > hidden);

    // Index 9 follows from the expected order: two terrains, two for the device and its waypoint,
    // antenna device, switch, nested hierarchy and two subnets come before it.
    auto *antenna = qobject_cast<SAntennaObject *>(scene->objectAt(9));
    // The number and the text both give the id of the device that carries the antenna, 3, and not
    // the antenna's own number, which is 0.
    QCOMPARE(antenna->number(), 3);
    QCOMPARE(antenna->text(), QStringLiteral("3"));
    QVERIFY(!antenna->isVisible());
    QCOMPARE(antenna->color(), QColor(Qt::green));
    QVERIFY(!antenna->component());

    QCOMPARE(scene->legendObject(), scene->objectAt(scene->objectCount() - 1));
    QCOMPARE(scene->legendObject()->title(), QStringLiteral("Legend"));
    QCOMPARE(scene->builtObjectCount(), scene->objectCount());

    // The scene's look-ups and selection answer from what it noted while it
    // built: they agree with the objects themselves.
    for (int i = 0; i < scene->objectCount(); ++i) {
        SAbstractComponent *element = scene->objectAt(i)->component();
        int first = 0;
        while (scene->objectAt(first)->component() != element)
            ++first;
        int index = -1;
        QCOMPARE(scene->findObjectForComponent(element, index), scene->objectAt(first));
    }
    scene->slotSelectAll();
    QList<SAbstractComponent *> expected;
    // Rebuilds the expected list the slow way from the flags and elements themselves, keeping the
    // first occurrence of each element, so it does not depend on anything the scene has noted.
    for (int i = 0; i < scene->objectCount(); ++i) {
        S3DObject *object = scene->objectAt(i);
        if (object->isSelected() && object->component() && !expected.contains(object->component()))
            expected.append(object->component());
    }
    // Guards against an empty success: if select-all had chosen nothing, the two lists would agree
    // without proving anything.
    QVERIFY(expected.size() > 5);
    QCOMPARE(scene->selectedComponentList(), expected);
    // Every built object reports its own changes to the scene.
    for (int i = 0; i < scene->objectCount(); ++i)
        scene->objectAt(i)->setSelected(false);
    QVERIFY(scene->selectedComponentList().isEmpty());
}

// A link can be drawn by a full build or added on its own, and the two do not always agree. A
// wireless link of type 37 is built with 0x4444, which sets one bit in four, but added with
// 0xFFFF, a solid line.
void TestScene::linkAppearance_data()
{
    QTest::addColumn<SComponentKind>("type");
    QTest::addColumn<QString>("phy");
    QTest::addColumn<int>("builtPattern");
    QTest::addColumn<int>("addedPattern");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("addedLineFlag");

    const QColor purple(139, 0, 255);
    const QColor blue(Qt::blue);
    QTest::newRow("13 point-to-point") << SComponentKind::Link << "" << 0xFFFF << 0xFFFF << blue << 1;
    QTest::newRow("16 satellite") << SComponentKind::SatelliteLink << "" << 0xFFFF << 0xFFFF << purple << 0;
    QTest::newRow("17 subnet link") << SComponentKind::SubnetLink << "" << 0xFFFF << 0xFFFF << blue << 0;
    QTest::newRow("18 wireless subnet link") << SComponentKind::WirelessSubnetLink << "" << 0x4444 << 0x4444 << blue << 0;
    QTest::newRow("36 wired") << SComponentKind::WiredLink << "" << 0xFFFF << 0xFFFF << blue << 1;
    QTest::newRow("37 wireless") << SComponentKind::WirelessLink << "" << 0x4444 << 0xFFFF << blue << 1;
    QTest::newRow("39 other") << SComponentKind::RuntimeAtmLink << "" << 0x4444 << 0xFFFF << blue << 1;
    QTest::newRow("36 with WIRELESS phy") << SComponentKind::WiredLink << "WIRELESS" << 0x4444 << 0xFFFF << blue << 1;
    // The value is compared with regard to case, so "wireless" leaves the line solid where
    // "WIRELESS" makes the build stipple it.
    QTest::newRow("36 with lower-case phy") << SComponentKind::WiredLink << "wireless" << 0xFFFF << 0xFFFF << blue << 1;
}

// Checks the line of a full build first, then has the scene add the same link again, which must
// replace the line and not put a second one beside it.
void TestScene::linkAppearance()
{
    QFETCH(SComponentKind, type);
    QFETCH(QString, phy);
    QFETCH(int, builtPattern);
    QFETCH(int, addedPattern);
    QFETCH(QColor, colour);
    QFETCH(int, addedLineFlag);

    OpenScenario open;
    SNode3D *a = open.device(1);
    SNode3D *b = open.device(2);
    SLink3D *link = open.link(a, b, type, 9);
    // Set before the build, which reads it while the line is being made. Rows without a value add
    // no variable at all instead of an empty one.
    if (!phy.isEmpty())
        link->addVariable(QStringLiteral("LINK-PHY-TYPE"), phy);
    open.root()->createScene();
    S3DScene *scene = open.root()->scene();
    int index = -1;
    auto *built = qobject_cast<SLinkObject *>(scene->findObjectForComponent(link, index));
    QVERIFY(built);
    QCOMPARE(int(built->stipplePattern()), builtPattern);
    QCOMPARE(built->color(), colour);
    QCOMPARE(built->linkNumber(), 9);
    QCOMPARE(built->lineWidth(), 2);
    QCOMPARE(built->stippleFactor(), 5);
    QCOMPARE(built->tag(), 0);
    QCOMPARE(built->resourceKind(), 23);
    // The link keeps one record for each drawing. It must still be one after the replacement, or
    // the record of the deleted line would have been left behind.
    QCOMPARE(link->drawing().size(), 1);

    // Guarded: the new line may take the freed line's address.
    const QPointer<SLinkObject> replaced(built);
    scene->addLinkObject(link, true);
    QCOMPARE(link->drawing().size(), 1);
    auto *added = qobject_cast<SLinkObject *>(scene->findObjectForComponent(link, index));
    QVERIFY(added && !replaced);
    QCOMPARE(int(added->stipplePattern()), addedPattern);
    QCOMPARE(added->color(), colour);
    // An added line carries the number 4 whatever the link's own number is; the built line above
    // took over the link's 9.
    QCOMPARE(added->linkNumber(), 4);
    QCOMPARE(int(added->lineFlag()), addedLineFlag);
}

// The expected value is found in two ways, from the table and from the link's effectiveVariable(),
// and the built line must agree with both. Mixing own, inherited and default values in one build
// would expose an answer carried over from one link to the next.
void TestScene::inheritedLinkPhyType()
{
    // Links without a value of their own take the scenario's, else their
    // property type's default; the build must agree with the link's own
    // answer for every mix of those, in any order.
    OpenScenario open;
    open.scenario->configGlobal()->addVariable(QStringLiteral("LINK-PHY-TYPE"), QStringLiteral("WIRELESS"));
    struct Case
    {
        const char *own;
        const char *propertyType;
        bool stippled;
    };
    // An own value decides first, so "WIRED" and the lower-case "wireless" both give a solid line
    // despite the scenario's WIRELESS. Rows repeat the same property type with different own
    // values in between.
    const Case cases[] = {
        {"", "PtPLink", true},      {"WIRED", "PtPLink", false}, {"", "ATMLink", true},
        {"", "PtPLink", true},      {"WIRELESS", "Custom", true}, {"", "Custom", true},
        {"wireless", "PtPLink", false},
    };
    QList<SLink3D *> links;
    int id = 1;
    for (const Case &c : cases) {
        // Each link gets two devices of its own, 1 and 2, then 3 and 4 and so on, so no two links
        // share a group and hide one another.
        SLink3D *link = open.link(open.device(id), open.device(id + 1), SComponentKind::Link);
        id += 2;
        link->setPropertyType(QLatin1String(c.propertyType));
        // An empty entry means that the variable is left out, which is what lets the scenario's
        // value come through. An empty value of its own would be a different case.
        if (*c.own)
            link->addVariable(QStringLiteral("LINK-PHY-TYPE"), QLatin1String(c.own));
        links.append(link);
    }
    open.root()->createScene();
    S3DScene *scene = open.root()->scene();
    for (qsizetype i = 0; i < links.size(); ++i) {
        int index = -1;
        auto *object = SLinkObject::cast(scene->findObjectForComponent(links.at(i), index));
        QVERIFY(object);
        const bool wireless = links.at(i)->effectiveVariable(QStringLiteral("LINK-PHY-TYPE")) == "WIRELESS";
        QCOMPARE(wireless, cases[i].stippled);
        QCOMPARE(object->stipplePattern(), quint16(wireless ? 0x4444 : 0xFFFF));
    }
}

// Checks a build against S3DScene::modelText(), which works out the text of an element without a
// scene. The two must agree for each device and each waypoint.
void TestScene::modelTextsOfManyKinds()
{
    // More distinct model and icon pairs than a build keeps at hand, coming
    // back in turn: every object still carries its own element's text.
    OpenScenario open;
    QList<SAbstractPoint *> elements;
    for (int i = 0; i < 12; ++i) {
        SNode3D *device = open.device(i + 1);
        // Six model names and five icon names have no common factor, so the twelve pairs are all
        // different even though names recur: devices 0 and 6 share m0.3ds but have i0.png and
        // i1.png.
        device->setModelPath(QStringLiteral("m%1.3ds").arg(i % 6));
        device->setIconPath(QStringLiteral("i%1.png").arg(i % 5));
        auto *waypoint = new SWayPoint;
        waypoint->setHierarchy(open.root());
        device->addWaypoint(waypoint);
        elements << device << waypoint;
    }
    open.root()->createScene();
    S3DScene *scene = open.root()->scene();
    for (SAbstractPoint *element : std::as_const(elements)) {
        int index = -1;
        S3DObject *object = scene->findObjectForComponent(element, index);
        QVERIFY(object);
        QCOMPARE(object->text(), S3DScene::modelText(element));
    }
    // Outside a build the text is made afresh.
    SNode3D *late = open.device(99);
    // Added once the build is over, so its text cannot come from anything the build had prepared.
    // The expected model path is checked literally too, in case both ways were wrong alike.
    late->setModelPath(QStringLiteral("late.3ds"));
    scene->addDeviceObject(late);
    int index = -1;
    QCOMPARE(scene->findObjectForComponent(late, index)->text(), S3DScene::modelText(late));
    QVERIFY(S3DScene::modelText(late).startsWith(QLatin1String("late.3ds\t")));
}

// The shape and the key together settle the resource kind and the icon. Kind 23 marks the plain
// case, which is drawn as a line and therefore has no icon.
void TestScene::applications_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("icon");

    // shape 0: plain between two devices; 1: loopback; 2: no destination.
    const QString dynamic = QStringLiteral("Dynamic Address Applications");
    QTest::newRow("plain: a line") << 0 << "" << 23 << "";
    QTest::newRow("loopback") << 1 << "" << 20 << "loopbackApplication.png";
    QTest::newRow("multicast") << 2 << "" << 19 << "multicastPacket.png";
    QTest::newRow("dynamic address") << 0 << dynamic << 21 << "star-icon.png";
    // The icon prefers loopback, the kind prefers the dynamic address.
    QTest::newRow("dynamic loopback") << 1 << dynamic << 21 << "loopbackApplication.png";
    // A missing destination outranks the dynamic address for the kind, which is 19, while the icon
    // still follows the dynamic address. Kind and icon are thus decided separately, each by its
    // own order of precedence.
    QTest::newRow("dynamic without destination") << 2 << dynamic << 19 << "star-icon.png";
}

void TestScene::applications()
{
    QFETCH(int, shape);
    QFETCH(QString, key);
    QFETCH(int, kind);
    QFETCH(QString, icon);

    OpenScenario open;
    SNode3D *a = open.device(5);
    SNode3D *b = open.device(6);
    a->setDisplayPosition(1, 2, 3);
    // The three shapes differ in their second end alone: the other device, the source itself for a
    // loopback, or none at all.
    auto *application = new SApplicationLink(a, shape == 0 ? b : shape == 1 ? a : nullptr, key);
    open.scenario->addApplicationLink(application);
    open.root()->createScene();
    S3DScene *scene = open.root()->scene();
    int index = -1;
    S3DObject *object = scene->findObjectForComponent(application, index);
    QVERIFY(object);
    QCOMPARE(object->resourceKind(), kind);
    // A plain application is a line and not a model, so the checks below, which expect an icon
    // text and a position, do not apply to it.
    if (kind == 23) {
        auto *line = qobject_cast<SLinkObject *>(object);
        QCOMPARE(line->color(), QColor(139, 0, 255));
        QCOMPARE(line->linkNumber(), 4);
        QCOMPARE(line->linkType(), SComponentKind::Application);
        return;
    }
    auto *model = qobject_cast<S3DModelObject *>(object);
    QCOMPARE(model->text(),
             qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3Dvisualizer/") + icon + "\tfalse");
    // The first tab-separated field is the path of the icon. Checking for the file catches an icon
    // name that is spelled alike in code and test but missing from the staged installation.
    QVERIFY(QFile::exists(model->text().section(QLatin1Char('\t'), 0, 0)));
    // The icon stands at the source device and carries its id, here 5, also in the rows where
    // there is no destination.
    QCOMPARE(model->componentId(), 5);
    QCOMPARE(model->position(), a->displayPosition());
}

// Queue positions are offsets from the device and not scene coordinates: the device stands at x =
// 100, but the expected values lie around 0.
void TestScene::queueOffsets()
{
    OpenScenario open;
    SNode3D *device = open.device(1);
    SNode3D *west = open.device(2);
    device->setDisplayPosition(100, 0, 0);
    west->setDisplayPosition(0, 0, 0);
    SLink3D *link = open.link(device, west, SComponentKind::Link);
    // Ties the link to the device's default interface, so that the queues there can be lined up
    // with the link. The other queues have no link to follow.
    link->setSourceInterface(device->defaultInterface());
    device->addQueue(new SQueue(0, 0, 0, 10, 0));
    device->addQueue(new SQueue(0, 0, 1, 10, 0));
    device->addQueue(new SQueue(0, 12, 0, 10, 0));
    device->addQueue(new SQueue(0, -3, 0, 10, 0));
    device->addQueue(new SQueue(0, 150, 0, 10, 0));
    S3DScene scene(open.root());
    scene.createQueueObjects();
    QCOMPARE(scene.objectCount(), 5);
    // The link leads from x = 100 to x = 0, so its queues lie on the negative side, the first at
    // -14 and the next 9 further, at -23. The queues created with 12, -3 and 150 have no link and
    // all fall back to +9.
    const QList<SVector3> expected{{-14, 0, 0}, {-23, 0, 0}, {9, 0, 0}, {9, 0, 0}, {9, 0, 0}};
    for (int i = 0; i < 5; ++i) {
        auto *queue = qobject_cast<SQueueObject *>(scene.objectAt(i));
        QVERIFY(queue);
        QVERIFY2(std::abs(queue->position().x - expected.at(i).x) < 1e-9
                     && std::abs(queue->position().y - expected.at(i).y) < 1e-9,
                 qPrintable(QString::number(i)));
        QCOMPARE(queue->tag(), 3);
        QCOMPARE(queue->color(), QColor(220, 220, 0, 100));
        QCOMPARE(queue->nodeId(), 1);
    }
    // Rebuilding replaces the queue objects.
    scene.createQueueObjects();
    QCOMPARE(scene.objectCount(), 5);
}

// With the display off, the root scene draws the devices of nested hierarchies itself, at places
// converted into its own coordinates, and draws no object for the nested hierarchy.
void TestScene::hierarchyDisplayOff()
{
    OpenScenario open;
    open.scenario->guiStates()->setShowHierarchyDisplay(false);
    SHierarchy *nested = open.child(open.root());
    // Moved away from the root's origin, so that a position copied from the device without
    // conversion would differ from the expected one.
    nested->bounds() = QRectF(500, 500, 200, 200);
    SNode3D *a = open.device(1, nested);
    SNode3D *b = open.device(2, nested);
    a->setDisplayPosition(10, 10, 0);
    open.root()->createScene();
    nested->createScene();
    S3DScene *top = open.root()->scene();
    int index = -1;
    S3DObject *object = top->findObjectForComponent(a, index);
    QVERIFY(object);
    QVERIFY(top->findObjectForComponent(b, index));
    // Drawing never changes the owner.
    QCOMPARE(a->hierarchy(), nested);
    QCOMPARE(b->hierarchy(), nested);
    // The device's position is taken to scenario coordinates first and from there into the root's
    // own, the same two steps the drawn object has to reflect.
    const SVector3 scenarioPoint = a->absolutePosition();
    QCOMPARE(object->position(), open.root()->toLocalCoordinates(scenarioPoint.x, scenarioPoint.y, scenarioPoint.z));
    QCOMPARE(top->nodePosition(1), object->position());
    // Kind 17 is what a nested hierarchy is drawn with, as buildOrderAndObjects() shows. None may
    // be present here, or the devices would appear beside their closed container.
    for (S3DObject *o : top->objects())
        QVERIFY(o->resourceKind() != 17);
}

namespace {
// A resource that records its users; kind 7, like the model resources.
class TestSceneResource : public S3DResource
{
public:
    // The kind is set here to match the number under which destructorReleasesUsers() registers and
    // requests the resource.
    TestSceneResource(int scene, int index, const QString &text)
        : S3DResource(scene, index, text)
    {
        setKind(7);
    }
    // Draws nothing, as the test is about who uses a resource and never about its picture.
    void draw(int, double) override {}
    void setAttribute(const QString &text) override { setText(text); }
};
} // namespace

// Two objects share one resource, and the count of its users must fall with each object that goes:
// 2, then 1 on removal, then none when the scene is destroyed, at which point the manager must
// drop the resource.
void TestScene::destructorReleasesUsers()
{
    S3DResourceManager::registerKind(7, [](int s, int i, const QString &t) { return new TestSceneResource(s, i, t); });
    OpenScenario open;
    SNode3D *node = open.device(1);
    // Declared outside the block because it is needed after the scene has gone, to ask the manager
    // whether the resource still exists.
    int id = 0;
    {
        S3DScene scene(open.root());
        // Occupies index 0 for the moment, so the two device objects start at 1 and 2 and move
        // down when it is removed.
        scene.createTerrainObject(QStringLiteral("x"), 0, true);
        scene.addDeviceObject(node);
        scene.addDeviceObject(node);
        S3DResourceManager *cache = S3DResourceManager::instance();
        for (int i = 1; i < 3; ++i) {
            S3DObject *o = scene.objectAt(i);
            // The same kind and text give the same resource both times. The user is registered
            // under the object's serial and not its index, so a shift in the list cannot credit a
            // user to the wrong object.
            o->setResourceId(cache->getResource(7, QStringLiteral("shared-model"), scene.id(), int(o->serial())));
        }
        id = scene.objectAt(1)->resourceId();
        QVERIFY(id > 0);
        QCOMPARE(scene.objectAt(2)->resourceId(), id);
        QCOMPARE(cache->resource(id)->userCount(), 2);
        // Removing the terrain at the front shifts every index; the users
        // stay the objects' own.
        scene.removeObjectAt(0);
        QCOMPARE(cache->resource(id)->userCount(), 2);
        // Index 0 now holds the first device object, so this is the removal that gives up a user.
        // The second object still needs the resource, which therefore has to stay.
        scene.removeObjectAt(0);
        QCOMPARE(cache->resource(id)->userCount(), 1);
    }
    QVERIFY(!S3DResourceManager::instance()->resource(id));
    // Registers an empty factory in place of the test's own, because the registry belongs to the
    // process and would otherwise go on making test resources in other tests.
    S3DResourceManager::registerKind(7, {});
}

// A device, a switch and a subnet are different classes and turn up as source and as destination
// in changing order. An assumption about the class of an end that was carried over from the
// previous link would show as a wrong end.
void TestScene::linkEndsOfManyClasses()
{
    // One build meets ends of several element classes, in no order: every
    // line joins its own link's ends.
    OpenScenario open;
    SHierarchy *root = open.root();
    SNode3D *a = open.device(1);
    SNode3D *b = open.device(2);
    auto *sw = new SSwitch3D(3, root);
    open.scenario->addSwitch(sw);
    auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, root);
    open.scenario->addSubnet(subnet);
    // The elements of a braced list are evaluated from left to right, so the links are created in
    // exactly this order, with the classes of their ends changing from one to the next.
    const QList<SLink3D *> drawn{open.link(a, sw, SComponentKind::Link), open.link(sw, subnet, SComponentKind::Link), open.link(b, a, SComponentKind::Link),
                                 open.link(subnet, b, SComponentKind::Link), open.link(a, subnet, SComponentKind::Link), open.link(sw, b, SComponentKind::Link)};
    root->createScene();
    S3DScene *scene = root->scene();
    for (SLink3D *link : drawn) {
        int index = -1;
        const SLinkObject *line = SLinkObject::cast(scene->findObjectForComponent(link, index));
        QVERIFY(line);
        // Both sides are brought to the common base class before the comparison, since a line's
        // ends and a link's ends need not be declared with the same type.
        QCOMPARE(static_cast<SAbstractComponent *>(line->sourceNode()), link->source());
        QCOMPARE(static_cast<SAbstractComponent *>(line->destinationNode()), link->destination());
    }
}

// Objects a build made and one made outside it are removed alike; a new
// scene over the same elements builds alike.
void TestScene::builtAndAddedObjectsRemoveAlike()
{
    // Forty devices with a waypoint each and 39 links in a chain give well over 80 objects.
    // Removing one object of each origin must work, and destroying the scene must release the
    // others without disturbing the elements.
    OpenScenario open;
    QList<SNode3D *> devices;
    for (int i = 1; i <= 40; ++i) {
        devices << open.device(i);
        devices.last()->addWaypoint(new SWayPoint);
    }
    // Links each device to the next, so 40 devices give 39 links. No two of them join the same
    // pair, which makes 39 groups as well.
    for (int i = 0; i + 1 < devices.size(); ++i)
        open.link(devices.at(i), devices.at(i + 1), SComponentKind::Link);
    // Made outside building, before the scene exists.
    S3DObject *earlier = plainObject(QStringLiteral("earlier"), 8, 23);
    {
        S3DScene scene(open.root());
        scene.buildScene();
        // A copy of the list, taken before the next object is appended, so its size still tells
        // how many objects the build itself made.
        const QList<S3DObject *> objects = scene.objects();
        QVERIFY(objects.size() > 80);
        scene.appendObject(earlier);
        QCOMPARE(scene.objectCount(), int(objects.size()) + 1);
        // Removes an object the build made, and the next line removes the one made outside it.
        // Neither is a line with a group, so the number of groups must remain 39.
        scene.removeObjectAt(1);
        scene.removeObject(earlier);
        QCOMPARE(scene.linkGroupCount(), 39);
    }
    // A new scene over the same elements builds alike.
    S3DScene again(open.root());
    // The first scene has been destroyed by now. Anything it had left behind on the shared
    // elements would get in the way of this build.
    again.buildScene();
    QCOMPARE(again.linkGroupCount(), 39);
    int index = -1;
    QVERIFY(again.findObjectForComponent(devices.last(), index));
}

// A link remembers which scenes draw it. Two scenes over one hierarchy leave two records in the
// order of building, and destroying one scene must take away its record alone.
void TestScene::sceneLeavesNoDrawingRecords()
{
    OpenScenario open;
    SNode3D *a = open.device(1);
    SNode3D *b = open.device(2);
    SLink3D *link = open.link(a, b, SComponentKind::Link);
    // Reads the link's records afresh on each call and returns the scenes as plain addresses,
    // which can be compared with the expected scenes in one step.
    auto scenesIn = [link] {
        QList<QObject *> out;
        for (const SAbstractLink::Drawing &entry : link->drawing())
            out << entry.scene.data();
        return out;
    };
    // Held by a unique pointer so that it can be destroyed while the second scene is still alive.
    auto first = std::make_unique<S3DScene>(open.root());
    first->buildScene();
    S3DScene second(open.root());
    second.buildScene();
    QCOMPARE(scenesIn(), (QList<QObject *>{first.get(), &second}));
    // The scene that goes takes its own entry with it, not the other's.
    first.reset();
    QCOMPARE(scenesIn(), (QList<QObject *>{&second}));
    int index = -1;
    // The surviving record must also name the right line: the one the second scene finds for this
    // link, not a leftover of the first.
    QCOMPARE(link->drawing().first().object.data(), second.findObjectForComponent(link, index));
}

QTEST_MAIN(TestScene)
#include "tst_scene.moc"
