// Packet and queue records of a run: which objects each packet event puts
// into which scene, how queues follow their records, when the clock moves,
// and when the left pane's tree is refreshed. The scenes are read through
// their object lists; no view or GL context is needed.

#include "support/TestSupport.h"

#include "Framework/BUFGUILayout.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SMonitoringPanes.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SQueue.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scene/SPacketObjects.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventHandlers.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/Views/SSplitViewWidget.h"

#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// Empty parts are kept by the split, so a record needs exactly one space between fields. A doubled
// space would add an empty field and shift every later one.
QStringList fields(const QString &text)
{
    return text.split(QLatin1Char(' '));
}

// One current scenario whose hierarchies get scenes and split views on
// demand; the views' periodic refresh is what lets event objects in.
struct Run
{
    // Not owned here: the scenario comes from openScenario() and goes away through closeAll() in
    // the destructor.
    S3DVisualizerScenario *scenario = nullptr;
    // Members are destroyed after the destructor body, so the holder and the views parented to it
    // still exist while closeAll() takes the hierarchies down.
    std::unique_ptr<QWidget> viewHolder = std::make_unique<QWidget>();

    // The root gets its scene and a running refresh here, so a test can use scene() right away and
    // only has to call setRefresh() to change that state.
    Run()
    {
        scenario = KelioTest::openScenario();
        setRefresh(root(), true);
    }
    ~Run() { KelioTest::closeAll(); }

    SHierarchy *root() const { return scenario->rootHierarchy(); }
    SEventProcessor *processor() const { return scenario->eventProcessor(); }
    // Without an argument this is the root's scene. The result is null for a hierarchy that never
    // went through setRefresh() or createScene(), a state clockAndCountersPerRecord() relies on.
    S3DScene *scene(SHierarchy *h = nullptr) const { return (h ? h : root())->scene(); }

    // Scene and split view are created on the first call for a hierarchy and reused later, so
    // turning refresh off and on again acts on the same scene and keeps its objects.
    void setRefresh(SHierarchy *h, bool on)
    {
        if (!h->scene())
            h->createScene();
        auto *split = qobject_cast<SSplitViewWidget *>(h->splitView());
        if (!split) {
            // Parented here; a nested hierarchy deletes its own first.
            split = new SSplitViewWidget(viewHolder.get());
            h->setSplitView(split);
        }
        split->setAutoRefresh(on);
    }
    // Creates the node in the given hierarchy, or in the root for null, and registers it with the
    // scenario. Event records find it by this id, so ids must be distinct within one run.
    SNode3D *device(int id, SHierarchy *h = nullptr)
    {
        auto *d = new SNode3D(id, h ? h : root());
        scenario->addNode(d);
        return d;
    }
    // The new hierarchy has a scene and a running refresh when it is returned. Tests that need one
    // without a scene construct SHierarchy themselves.
    SHierarchy *child(SHierarchy *parent)
    {
        auto *h = new SHierarchy(-1, scenario, parent);
        scenario->addHierarchy(h);
        setRefresh(h, true);
        return h;
    }
    // Members come from the links that join devices to a subnet.
    SSubnet3D *subnet(SComponentKind type)
    {
        auto *s = new SSubnet3D(type, 0, root());
        scenario->subnetAddressManager()->assignPointAddress(s);
        scenario->addSubnet(s);
        return s;
    }
    // The device becomes a member of the subnet through this NoLink link. packetRoute() confirms
    // the effect with hasMember() before it shows any event.
    void join(SNode3D *device, SSubnet3D *subnet)
    {
        auto *l = new SLink3D(device, subnet, SComponentKind::NoLink);
        scenario->subnetAddressManager()->assignLinkAddress(l);
        scenario->addLink(l);
    }
    // Joins two points directly, unlike join(). An empty phy leaves LINK-PHY-TYPE unset
    // altogether, which is a case of its own in packetRoute(). The variable is set first so that
    // addLink() already receives the complete link.
    SLink3D *link(SAbstractPoint *a, SAbstractPoint *b, const QString &phy = QString())
    {
        auto *l = new SLink3D(a, b, SComponentKind::Link);
        if (!phy.isEmpty())
            l->addVariable(QStringLiteral("LINK-PHY-TYPE"), phy);
        scenario->addLink(l, true);
        return l;
    }
};

// Returns the scene's objects of type T in scene order, subclasses included: asking for
// STravellingPacketObject yields both receptions and unicasts. A null scene gives an empty list.
// The list is a snapshot, so it must be fetched again after an object is removed.
template <typename T>
QList<T *> objectsOf(S3DScene *scene)
{
    QList<T *> out;
    if (scene)
        for (S3DObject *object : scene->objects())
            if (auto *typed = qobject_cast<T *>(object))
                out.append(typed);
    return out;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Tests share only the application instance and the temporary home; each builds its
// own Run.
class TestPacketEvents : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    // Showing packet events in scenes.
    void eventObjectsNeedRunningRefresh();
    void lifetimesFollowAnimationSpeed();
    void collisionAndDropTextsArePositions();
    void oneBroadcastObjectPerNode();
    void packetRoute_data();
    void packetRoute();
    void emulatedTrafficColour_data();
    void emulatedTrafficColour();
    void endsLiftedAcrossHierarchies_data();
    void endsLiftedAcrossHierarchies();
    void liftingStopsWhereHierarchiesNeverMeet();

    // Handlers.
    void clockAndCountersPerRecord_data();
    void clockAndCountersPerRecord();
    void queueOccupancyDrainsToExactZero();
    void createQueueAgainResetsSameQueue();
    void queueRecordsWithoutQueueChangeNothing();
    void leftPaneRefreshesOnlyForShownNode_data();
    void leftPaneRefreshesOnlyForShownNode();

private:
    // Held by the fixture rather than by initTestCase(), so the temporary home lasts until the
    // last test has finished.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

// The temporary home and KELIO_HOME are in place before the application instance is requested, so
// whatever instance() starts already sees them.
void TestPacketEvents::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    SVisualizerApp::instance();
}

// Qt Test calls this after every test and every data row. The Run of that row has closed
// everything by then, so closeAll() must cope with a second call.
void TestPacketEvents::cleanup()
{
    KelioTest::closeAll();
}

void TestPacketEvents::eventObjectsNeedRunningRefresh()
{
    Run run;
    run.device(1);
    run.device(2);
    SEventProcessor *p = run.processor();
    S3DScene *scene = run.scene();
    // The events are locals of the lambda and are gone when the scene is examined, so the checks
    // below see only what the scene keeps by itself.
    const auto showAll = [&] {
        // As the tests here use them, records start with the layer and the node id and end with
        // the time. Two-node records carry sender and receiver next: "3 1 2 0 0 0 100" is layer 3,
        // node 1 to node 2, at time 100.
        SCollisionEvent collision(p, fields(QStringLiteral("3 1 100")));
        SDropEvent drop(p, fields(QStringLiteral("3 1 2 0 0 0 100")));
        SReceiveEvent receive(p, fields(QStringLiteral("3 1 2 0 0 0 100")));
        SUnicastEvent unicast(p, fields(QStringLiteral("3 1 2 0 0 0 100")));
        SBroadcastEvent broadcast(p, fields(QStringLiteral("3 1 0 0 100")));
        scene->showCollision(&collision);
        scene->showDrop(&drop);
        scene->showReceive(&receive);
        scene->showUnicast(&unicast);
        scene->showBroadcast(&broadcast);
    };

    run.setRefresh(run.root(), false);
    // Counted instead of assumed to be zero, since the scene may hold other objects. The value
    // stays valid for the second half because the stopped refresh adds nothing.
    const int before = scene->objectCount();
    showAll();
    QCOMPARE(scene->objectCount(), before);
    QVERIFY(!scene->broadcastObject(1));

    run.setRefresh(run.root(), true);
    showAll();
    QCOMPARE(scene->objectCount(), before + 5);
    QList<int> tags, kinds;
    // New objects are appended, so the five indexes from before onwards follow the order of the
    // calls in showAll(): collision, drop, receive, unicast, broadcast.
    for (int i = before; i < scene->objectCount(); ++i) {
        tags << scene->objectAt(i)->kind();
        kinds << scene->objectAt(i)->resourceKind();
    }
    // Both lists are needed to tell the objects apart. Collision and drop share kind 8 and differ
    // by resource kind, 12 against 13; the other three share resource kind 23 and differ by kind,
    // 5, 2 and 1.
    QCOMPARE(tags, QList<int>({8, 8, 5, 2, 1}));
    QCOMPARE(kinds, QList<int>({12, 13, 23, 23, 23}));
}

void TestPacketEvents::lifetimesFollowAnimationSpeed()
{
    Run run;
    run.device(1);
    run.device(2);
    // Set before anything is shown, so the objects are created under this speed.
    run.scenario->guiStates()->setAnimationSpeed(7);
    SEventProcessor *p = run.processor();
    S3DScene *scene = run.scene();
    SCollisionEvent collision(p, fields(QStringLiteral("3 1 100")));
    SDropEvent drop(p, fields(QStringLiteral("3 1 2 0 0 0 100")));
    SReceiveEvent receive(p, fields(QStringLiteral("3 1 2 0 0 0 100")));
    SBroadcastEvent broadcast(p, fields(QStringLiteral("3 1 0 0 100")));
    scene->showCollision(&collision);
    scene->showDrop(&drop);
    scene->showReceive(&receive);
    scene->showBroadcast(&broadcast);

    // value(0) yields null for an empty list, so an object that was not created fails the QVERIFY
    // below instead of causing an out-of-range access.
    S3DObject *c = objectsOf<SPacketCollisionObject>(scene).value(0);
    S3DObject *d = objectsOf<SPacketDropObject>(scene).value(0);
    S3DObject *r = objectsOf<SPacketReceiveObject>(scene).value(0);
    S3DObject *bc = objectsOf<SBroadcastObject>(scene).value(0);
    QVERIFY(c && d && r && bc);
    for (S3DObject *o : {c, r, bc}) {
        QCOMPARE(o->lifetime(), 7);
        QCOMPARE(o->animationFrames(), 7);
    }
    // A drop lasts five frames longer than a collision at the same speed: with speed 7 that is 12
    // against 7.
    QCOMPARE(d->lifetime(), c->lifetime() + 5);
    QCOMPARE(d->animationFrames(), c->animationFrames() + 5);
}

void TestPacketEvents::collisionAndDropTextsArePositions()
{
    Run run;
    SNode3D *a = run.device(1);
    SNode3D *b = run.device(2);
    // The coordinates cover a fraction, a negative number and zeros, so the expected texts also
    // pin the number format: 20.5 stays "20.5" and 10 becomes "10", without trailing decimals.
    a->setDisplayPosition(10, 20.5, 0);
    b->setDisplayPosition(-3.25, 0, 7);
    SEventProcessor *p = run.processor();
    SCollisionEvent collision(p, fields(QStringLiteral("3 1 100")));
    SDropEvent drop(p, fields(QStringLiteral("3 1 2 0 0 0 100")));
    // Node 9 does not exist. A drop towards it and a collision at it must add no object, which is
    // why both lists below still have size 1.
    SDropEvent dropToNobody(p, fields(QStringLiteral("3 1 9 0 0 0 100")));
    SCollisionEvent collisionOfNobody(p, fields(QStringLiteral("3 9 100")));
    run.scene()->showCollision(&collision);
    run.scene()->showDrop(&drop);
    run.scene()->showDrop(&dropToNobody);
    run.scene()->showCollision(&collisionOfNobody);

    const auto collisions = objectsOf<SPacketCollisionObject>(run.scene());
    const auto drops = objectsOf<SPacketDropObject>(run.scene());
    QCOMPARE(collisions.size(), 1);
    QCOMPARE(drops.size(), 1);
    QCOMPARE(collisions.at(0)->text(), QStringLiteral("10 20.5 0"));
    QCOMPARE(collisions.at(0)->position().y, 20.5);
    QCOMPARE(collisions.at(0)->nodeId(), 1);
    // The text is the sender's position followed by the receiver's, six numbers in all. Swapped
    // ends would start with -3.25.
    QCOMPARE(drops.at(0)->text(), QStringLiteral("10 20.5 0 -3.25 0 7"));
    QCOMPARE(drops.at(0)->fromNodeId(), 1);
    QCOMPARE(drops.at(0)->toNodeId(), 2);
}

void TestPacketEvents::oneBroadcastObjectPerNode()
{
    Run run;
    SNode3D *a = run.device(5);
    a->setRange(250);
    SEventProcessor *p = run.processor();
    S3DScene *scene = run.scene();
    SBroadcastEvent broadcast(p, fields(QStringLiteral("3 5 0 0 100")));
    // Same node as the broadcast before it. Shown while that ring still exists, the multicast must
    // not add a second one, so one node never has two rings.
    SMulticastEvent multicast(p, fields(QStringLiteral("3 5 0 0 100")));

    scene->showBroadcast(&broadcast);
    scene->showBroadcast(&multicast);
    auto shown = objectsOf<SBroadcastObject>(scene);
    QCOMPARE(shown.size(), 1);
    SBroadcastObject *ring = shown.at(0);
    // The lookup by node id must return the very object in the scene's list, since showBroadcast()
    // and the checks below depend on the two agreeing.
    QCOMPARE(scene->broadcastObject(5), ring);
    QCOMPARE(ring->range(), 250.0);
    QCOMPARE(ring->color(), QColor(157, 157, 197, 35));
    QCOMPARE(ring->source(), a);

    // Aged out by a view, or removed by the scenario by text: either way
    // the node may broadcast again.
    scene->removeObject(ring);
    // The entry for the node must vanish together with the object. A leftover would make the next
    // showBroadcast() look like a repeat and add nothing.
    QVERIFY(!scene->broadcastObject(5));
    scene->showBroadcast(&broadcast);
    QCOMPARE(objectsOf<SBroadcastObject>(scene).size(), 1);
    // The first argument equals the kind that eventObjectsNeedRunningRefresh() finds on broadcast
    // objects, 1, and the text ends with the node id, 5.
    scene->removeEventObjects(1, QStringLiteral("0 5"));
    QCOMPARE(objectsOf<SBroadcastObject>(scene).size(), 0);
    scene->showBroadcast(&broadcast);
    QCOMPARE(objectsOf<SBroadcastObject>(scene).size(), 1);
}

// How a reception or unicast between two devices is routed. Each device
// also has a subnet of its own, ahead of the one they may share.
void TestPacketEvents::packetRoute_data()
{
    QTest::addColumn<bool>("unicast");
    QTest::addColumn<QString>("shared");  // "wireless", "wired", "default" or ""
    QTest::addColumn<QString>("linkPhy"); // "" no link, "-" a link without PHY type
    QTest::addColumn<bool>("wirelessShown");
    // The expected index is derived in packetRoute() from the subnets actually present, so the
    // rows do not depend on how many subnets a new scenario starts with.
    QTest::addColumn<bool>("atSharedPlace"); // else at the number of subnets
    // True only for a unicast over a wired subnet or over a wireless one that is shown. Receptions
    // never set it, even when the subnet decides their medium.
    QTest::addColumn<bool>("viaSubnet");
    QTest::addColumn<int>("linkType");

    const int wired = int(SComponentKind::WiredLink);
    const int wireless = int(SComponentKind::WirelessLink);
    const int link = int(SComponentKind::Link);
    QTest::newRow("receive, wireless subnet") << false << "wireless" << "" << true << true << false << wireless;
    QTest::newRow("receive, wired subnet") << false << "wired" << "" << true << true << false << wired;
    QTest::newRow("receive, link phy wireless") << false << "" << "wireless" << true << false << false << wireless;
    QTest::newRow("receive, plain link") << false << "" << "-" << true << false << false << link;
    // With neither a common subnet nor a link, the medium falls back to wireless, for receptions
    // and unicasts alike.
    QTest::newRow("receive, nothing shared") << false << "" << "" << true << false << false << wireless;
    // The same link with a wireless PHY type makes a reception wireless but leaves a unicast on a
    // plain link: the PHY type counts for receptions only.
    QTest::newRow("unicast, link phy wireless") << true << "" << "wireless" << true << false << false << link;
    QTest::newRow("unicast, nothing shared") << true << "" << "" << true << false << false << wireless;
    // Here the devices also have a direct link, and the shared subnet wins over it. In the next
    // row wireless subnets are hidden: the link then gives the medium and the route no longer goes
    // through the subnet, yet the index still names the shared subnet.
    QTest::newRow("unicast, wireless subnet shown") << true << "wireless" << "-" << true << true << true << wireless;
    QTest::newRow("unicast, wireless subnet hidden") << true << "wireless" << "-" << false << true << false << link;
    QTest::newRow("unicast, wired subnet") << true << "wired" << "" << true << true << true << wired;
    // Devices without links share the hidden point-to-point subnet.
    QTest::newRow("unicast, hidden subnet") << true << "default" << "" << true << true << false << wireless;
    QTest::newRow("receive, hidden subnet") << false << "default" << "" << true << true << false << wireless;
}

void TestPacketEvents::packetRoute()
{
    QFETCH(bool, unicast);
    QFETCH(QString, shared);
    QFETCH(QString, linkPhy);
    QFETCH(bool, wirelessShown);
    QFETCH(bool, atSharedPlace);
    QFETCH(bool, viaSubnet);
    QFETCH(int, linkType);

    Run run;
    SNode3D *a = run.device(101);
    SNode3D *b = run.device(102);
    run.scenario->guiStates()->setShowWirelessSubnets(wirelessShown);
    // Stays -1 until one of the branches below knows the index. A row without a shared subnet gets
    // it last, from the subnet count.
    int place = -1;
    if (shared == QLatin1String("default")) {
        for (SSubnet3D *subnet : run.scenario->subnets())
            if (subnet->isDefaultSubnet())
                place = int(run.scenario->subnets().indexOf(subnet));
        QVERIFY(place >= 0);
    } else {
        // Each device gets a private wired subnet first. Code that took a device's first subnet,
        // instead of the one both share, would report the wrong index.
        run.join(a, run.subnet(SComponentKind::WiredSubnet));
        run.join(b, run.subnet(SComponentKind::WiredSubnet));
    }
    if (shared == QLatin1String("wireless") || shared == QLatin1String("wired")) {
        SSubnet3D *both = run.subnet(shared == QLatin1String("wireless") ? SComponentKind::WirelessSubnet
                                                                         : SComponentKind::WiredSubnet);
        run.join(a, both);
        run.join(b, both);
        place = int(run.scenario->subnets().indexOf(both));
        // At least the two private subnets must come before the shared one, otherwise the row
        // would not test the search past them.
        QVERIFY(place >= 2);
    }
    if (!linkPhy.isEmpty())
        run.link(a, b, linkPhy == QLatin1String("-") ? QString() : linkPhy);
    // When nothing is shared, the expected index is one past the last subnet. It is read only now
    // because every subnet() call above changes the count.
    if (!atSharedPlace)
        place = int(run.scenario->subnets().size());
    // Only the intended subnet holds both.
    int holdingBoth = 0;
    for (SSubnet3D *subnet : run.scenario->subnets())
        holdingBoth += subnet->hasMember(101) && subnet->hasMember(102) ? 1 : 0;
    // Checks the setup itself. In rows with no shared subnet, the joined devices must no longer
    // both belong to the hidden default one, or the row would test a different route than its name
    // says.
    QCOMPARE(holdingBoth, shared.isEmpty() ? 0 : 1);

    SEventProcessor *p = run.processor();
    // Both event types are built from the same record, so a differing result comes from the type
    // and not from the input.
    const QStringList record = fields(QStringLiteral("3 101 102 0 0 0 100"));
    if (unicast) {
        SUnicastEvent event(p, record);
        run.scene()->showUnicast(&event);
    } else {
        SReceiveEvent event(p, record);
        run.scene()->showReceive(&event);
    }

    const auto travelling = objectsOf<STravellingPacketObject>(run.scene());
    QCOMPARE(travelling.size(), 1);
    STravellingPacketObject *o = travelling.at(0);
    // Receptions and unicasts share the base class used for the list, so the cast is what shows
    // that the right kind was created.
    QCOMPARE(bool(qobject_cast<SUnicastObject *>(o)), unicast);
    QCOMPARE(o->subnetIndex(), place);
    QCOMPARE(o->viaSubnet(), viaSubnet);
    QCOMPARE(o->mediumType(), linkType);
    QCOMPARE(o->source(), a);
    QCOMPARE(o->destination(), b);
}

void TestPacketEvents::emulatedTrafficColour_data()
{
    QTest::addColumn<bool>("unicast");
    // The mark is the fourth field of the record. Receptions turn blue for 1 and 2, unicasts for 1
    // only, which is the single difference between the two groups of rows.
    QTest::addColumn<int>("mark");
    QTest::addColumn<bool>("blue");

    QTest::newRow("receive, mark 0") << false << 0 << false;
    QTest::newRow("receive, mark 1") << false << 1 << true;
    QTest::newRow("receive, mark 2") << false << 2 << true;
    QTest::newRow("unicast, mark 0") << true << 0 << false;
    QTest::newRow("unicast, mark 1") << true << 1 << true;
    QTest::newRow("unicast, mark 2") << true << 2 << false;
}

void TestPacketEvents::emulatedTrafficColour()
{
    QFETCH(bool, unicast);
    QFETCH(int, mark);
    QFETCH(bool, blue);

    Run run;
    run.device(1);
    run.device(2);
    SGuiStates *states = run.scenario->guiStates();
    // A layer set whose entries differ from each other and from blue.
    SEventColorSet set = states->layerEventColors(4);
    // The entries get red values 1, 11, 21 and so on, so reading the wrong entry gives a wrong
    // colour, and none of them can be mistaken for pure blue.
    for (int i = 0; i < SEventColorSet::Count; ++i)
        set.colors[size_t(i)] = QColor(10 * i + 1, 100, 20);
    // The set was edited as a local copy and takes effect only once it is stored. Layer 4 must
    // match the first field of the record below.
    states->setLayerEventColors(4, set);

    const QString text = QStringLiteral("4 1 2 %1 0 0 100").arg(mark);
    SEventProcessor *p = run.processor();
    if (unicast) {
        SUnicastEvent event(p, fields(text));
        run.scene()->showUnicast(&event);
    } else {
        SReceiveEvent event(p, fields(text));
        run.scene()->showReceive(&event);
    }
    const auto travelling = objectsOf<STravellingPacketObject>(run.scene());
    QCOMPARE(travelling.size(), 1);
    const QColor expected = blue ? QColor(0, 0, 255, 255)
                                 : set.colors.at(size_t(unicast ? SEventColorSet::Unicast : SEventColorSet::Receive));
    QCOMPARE(travelling.at(0)->color(), expected);
}

// Nodes A and B in hierarchies under the outermost one R. Each scene's
// travelling objects are written "from>to:type", an empty end as "-".
void TestPacketEvents::endsLiftedAcrossHierarchies_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("inR");
    QTest::addColumn<QString>("inC1");
    QTest::addColumn<QString>("inC2");

    // R contains neither node directly, so the hierarchies C1 and C2 stand in for them. Each inner
    // scene shows only its own node and leaves the far end empty.
    QTest::newRow("siblings C1 and C2") << "siblings" << "C1>C2:37"
                                        << "A>-:37"
                                        << "->B:37";
    // A lies directly in R and keeps its own place there; only B is replaced by C2. C1 has no part
    // in the transfer, so its scene stays empty.
    QTest::newRow("first in R, second in C2") << "root-child" << "A>C2:37"
                                              << ""
                                              << "->B:37";
    // Seen from R, both nodes are inside C1, so the packet starts and ends at C1. Inside C1 the
    // far end is left empty, although C2 is nested there.
    QTest::newRow("C2 nested in C1") << "nested" << "C1>C1:37"
                                     << "A>-:37"
                                     << "->B:37";
}

void TestPacketEvents::endsLiftedAcrossHierarchies()
{
    QFETCH(QString, layout);
    QFETCH(QString, inR);
    QFETCH(QString, inC1);
    QFETCH(QString, inC2);

    Run run;
    SHierarchy *r = run.root();
    SHierarchy *c1 = run.child(r);
    SHierarchy *c2 = run.child(layout == QLatin1String("nested") ? c1 : r);
    SNode3D *a = run.device(1, layout == QLatin1String("root-child") ? r : c1);
    SNode3D *b = run.device(2, c2);
    // Keyed by the common base QObject, because an end can be a node or a hierarchy. An object
    // outside this table is written "?" and fails the comparison.
    const QHash<const QObject *, QString> names{{a, QStringLiteral("A")}, {b, QStringLiteral("B")},
                                                {c1, QStringLiteral("C1")}, {c2, QStringLiteral("C2")},
                                                {r, QStringLiteral("R")}};
    // Several objects in one scene are joined with commas and an empty scene gives an empty
    // string, so each comparison also checks the number of objects.
    const auto describe = [&](S3DScene *scene) {
        QStringList out;
        for (STravellingPacketObject *o : objectsOf<STravellingPacketObject>(scene)) {
            const QString from = o->source() ? names.value(o->source(), QStringLiteral("?")) : QStringLiteral("-");
            const QString to = o->destination() ? names.value(o->destination(), QStringLiteral("?")) : QStringLiteral("-");
            out << from + u'>' + to + u':' +
                       QString::number(o->mediumType());
        }
        return out.join(u',');
    };

    // The reception is shown by the scene of the receiving node.
    SReceiveEvent receive(run.processor(), fields(QStringLiteral("3 1 2 0 0 0 100")));
    // Only C2's scene is asked, yet it must also fill the scenes of R and, where A is inside it,
    // C1.
    run.scene(c2)->showReceive(&receive);
    QCOMPARE(describe(run.scene(r)), inR);
    QCOMPARE(describe(run.scene(c1)), inC1);
    QCOMPARE(describe(run.scene(c2)), inC2);

    // The unicast makes the same objects from the sender's scene.
    for (SHierarchy *h : {r, c1, c2})
        while (!objectsOf<STravellingPacketObject>(run.scene(h)).isEmpty())
            run.scene(h)->removeObject(objectsOf<STravellingPacketObject>(run.scene(h)).first());
    // The scenes were emptied of travelling objects above, so the counts that follow belong to
    // this unicast alone.
    SUnicastEvent unicast(run.processor(), fields(QStringLiteral("3 1 2 0 0 0 100")));
    // The sender's scene is R's in the "root-child" layout and C1's in the other two.
    run.scene(a->hierarchy())->showUnicast(&unicast);
    QCOMPARE(objectsOf<SUnicastObject>(run.scene(r)).size(), 1);
    QCOMPARE(describe(run.scene(c2)), inC2);

    // A stopped refresh in one hierarchy keeps only that scene empty.
    run.setRefresh(c2, false);
    // The reception is requested through C1, which in the "root-child" layout holds neither node.
    // R must still get its object.
    run.scene(c1)->showReceive(&receive);
    // Counts receptions only, because the unicast shown before is still in C2's scene.
    QCOMPARE(objectsOf<SPacketReceiveObject>(run.scene(c2)).size(), 0);
    QCOMPARE(objectsOf<SPacketReceiveObject>(run.scene(r)).size(), 1);
}

void TestPacketEvents::liftingStopsWhereHierarchiesNeverMeet()
{
    Run run;
    // A second outermost hierarchy: no tree holds both ends.
    auto *island = new SHierarchy(-1, run.scenario, nullptr);
    // Added directly instead of through child(), which needs a parent. The island therefore has no
    // scene, and commonLevelEnds() has to work from the hierarchy tree alone.
    run.scenario->addHierarchy(island);
    SHierarchy *c1 = run.child(run.root());
    SNode3D *a = run.device(1, c1);
    SNode3D *b = run.device(2, island);
    QVERIFY(island->isOutermost());
    QVERIFY(!c1->isOutermost());

    QPointer<SAbstractComponent> liftedA, liftedB;
    S3DScene::commonLevelEnds(a, b, liftedA, liftedB);
    // A climbs as far as it can below the root, from the node to C1. B already lies directly in an
    // outermost hierarchy, so it stays the node itself.
    QCOMPARE(liftedA.data(), c1);
    QCOMPARE(liftedB.data(), b);
}

// Which records move the clock and the node counters, with the node's
// hierarchy showing a scene or not.
void TestPacketEvents::clockAndCountersPerRecord_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("withScene");
    QTest::addColumn<bool>("timeMoves");
    QTest::addColumn<int>("received"); // of node 2
    QTest::addColumn<int>("dropped");  // of node 1

    // Broadcast, multicast, collision and unicast move the clock either way. Drop and receive do
    // nothing without a scene: neither the clock nor the counter changes.
    for (bool scene : {true, false}) {
        const char *where = scene ? "with scene" : "without scene";
        QTest::addRow("broadcast, %s", where) << "broadcast" << scene << true << 0 << 0;
        QTest::addRow("multicast, %s", where) << "multicast" << scene << true << 0 << 0;
        QTest::addRow("collision, %s", where) << "collision" << scene << true << 0 << 0;
        QTest::addRow("unicast, %s", where) << "unicast" << scene << true << 0 << 0;
        QTest::addRow("drop, %s", where) << "drop" << scene << scene << 0 << (scene ? 1 : 0);
        QTest::addRow("receive, %s", where) << "receive" << scene << scene << (scene ? 1 : 0) << 0;
    }
    // A scene is present here, so only the unknown sender can be the reason that node 2 counts
    // nothing and the clock stands still.
    QTest::newRow("receive from unknown sender") << "receive-unknown" << true << false << 0 << 0;
}

void TestPacketEvents::clockAndCountersPerRecord()
{
    QFETCH(QString, record);
    QFETCH(bool, withScene);
    QFETCH(bool, timeMoves);
    QFETCH(int, received);
    QFETCH(int, dropped);

    Run run;
    // Without a scene: a nested hierarchy that never made one.
    SHierarchy *h = run.root();
    if (!withScene) {
        // Built by hand because child() would create a scene through setRefresh(), and the root
        // already has one from Run's constructor.
        h = new SHierarchy(-1, run.scenario, run.root());
        run.scenario->addHierarchy(h);
        QVERIFY(!h->scene());
    }
    SNode3D *a = run.device(1, h);
    SNode3D *b = run.device(2, h);
    // Differs from the 700 in the records, so the final time shows clearly whether the record
    // moved the clock.
    run.scenario->setCurrentSimulationTime(50);

    SEventProcessor *p = run.processor();
    const QStringList twoNodes = fields(QStringLiteral("3 1 2 0 0 0 700"));
    std::unique_ptr<SEvent> event;
    if (record == QLatin1String("broadcast"))
        event = std::make_unique<SBroadcastEvent>(p, fields(QStringLiteral("3 1 0 0 700")));
    else if (record == QLatin1String("multicast"))
        event = std::make_unique<SMulticastEvent>(p, fields(QStringLiteral("3 1 0 0 700")));
    else if (record == QLatin1String("collision"))
        event = std::make_unique<SCollisionEvent>(p, fields(QStringLiteral("3 1 700")));
    else if (record == QLatin1String("unicast"))
        event = std::make_unique<SUnicastEvent>(p, twoNodes);
    else if (record == QLatin1String("drop"))
        event = std::make_unique<SDropEvent>(p, twoNodes);
    else if (record == QLatin1String("receive"))
        event = std::make_unique<SReceiveEvent>(p, twoNodes);
    else
        event = std::make_unique<SReceiveEvent>(p, fields(QStringLiteral("3 9 2 0 0 0 700")));
    // Must hold for the unknown sender too. That row's unchanged state then comes from process()
    // and not from a record that failed to parse.
    QVERIFY(event->isValid());
    event->process();

    QCOMPARE(run.scenario->currentSimulationTime(), timeMoves ? 700 : 50);
    QCOMPARE(b->packetsReceived(), received);
    QCOMPARE(a->packetsDropped(), dropped);
    // The counters of the opposite roles must stay zero, which catches a reception credited to the
    // sender or a drop charged to the receiver.
    QCOMPARE(a->packetsReceived() + b->packetsDropped(), 0);
}

void TestPacketEvents::queueOccupancyDrainsToExactZero()
{
    Run run;
    SNode3D *node = run.device(4);
    SEventProcessor *p = run.processor();
    // Fields after the layer: node 4, interface 1, queue 0, capacity 1000, time 10.
    SCreateQueueEvent(p, fields(QStringLiteral("3 4 1 0 1000 10"))).process();
    SQueue *queue = node->findQueue(1, 0);
    QVERIFY(queue);
    QCOMPARE(queue->capacity(), 1000.0);

    // The last argument selects adding (true) or removing (false). Occupancy runs 500, 800, then
    // 300 after the first removal.
    SQueueAddRemoveEvent(p, fields(QStringLiteral("3 4 1 0 500 20")), true).process();
    SQueueAddRemoveEvent(p, fields(QStringLiteral("3 4 1 0 300 30")), true).process();
    SQueueAddRemoveEvent(p, fields(QStringLiteral("3 4 1 0 500 40")), false).process();
    QCOMPARE(queue->occupancy(), 300.0);
    QCOMPARE(run.scenario->currentSimulationTime(), 40);
    // The sizes do not add up; the counts do.
    SQueueAddRemoveEvent(p, fields(QStringLiteral("3 4 1 0 299 50")), false).process();
    // By size, 300 - 299 would leave 1. Two packets went in and two came out, so the queue counts
    // as empty and the remainder is dropped.
    QCOMPARE(queue->occupancy(), 0.0);
    QCOMPARE(queue->packetsAdded(), 2);
    QCOMPARE(queue->packetsRemoved(), 2);

    // Drop records carry no packet size; the time follows the queue index directly.
    SQueueDropEvent(p, fields(QStringLiteral("3 4 1 0 60"))).process();
    QCOMPARE(queue->packetsDropped(), 1);
    QVERIFY(queue->hasDropped());
    QCOMPARE(run.scenario->currentSimulationTime(), 60);
}

void TestPacketEvents::createQueueAgainResetsSameQueue()
{
    Run run;
    SNode3D *node = run.device(4);
    SEventProcessor *p = run.processor();
    SCreateQueueEvent(p, fields(QStringLiteral("3 4 1 3 1000 10"))).process();
    // The pointer becomes null if the queue is deleted, so the comparison further down proves that
    // the same object was reset and not replaced by a new one.
    QPointer<SQueue> queue = node->findQueue(1, 3);
    QVERIFY(queue);
    QCOMPARE(queue->caption(), QStringLiteral("Queue 3"));
    SQueueAddRemoveEvent(p, fields(QStringLiteral("3 4 1 3 500 20")), true).process();
    SQueueAddRemoveEvent(p, fields(QStringLiteral("3 4 1 3 100 20")), false).process();
    SQueueDropEvent(p, fields(QStringLiteral("3 4 1 3 30"))).process();

    run.scenario->setCurrentSimulationTime(35);
    // At this point the queue holds 500 - 100 = 400 and has one packet each added, removed and
    // dropped, so every value checked below has something to reset. The record's time, 99, must
    // not move the clock from 35.
    SCreateQueueEvent(p, fields(QStringLiteral("3 4 1 3 1000 99"))).process();
    QCOMPARE(node->queues().size(), 1);
    QCOMPARE(node->findQueue(1, 3), queue.data());
    QCOMPARE(queue->occupancy(), 0.0);
    QCOMPARE(queue->packetsAdded() + queue->packetsRemoved() + queue->packetsDropped(), 0);
    QVERIFY(!queue->hasDropped());
    QCOMPARE(run.scenario->currentSimulationTime(), 35);

    // Another queue index of the interface is a queue of its own.
    SCreateQueueEvent(p, fields(QStringLiteral("3 4 1 4 1000 99"))).process();
    QCOMPARE(node->queues().size(), 2);
}

void TestPacketEvents::queueRecordsWithoutQueueChangeNothing()
{
    Run run;
    SNode3D *node = run.device(4);
    SEventProcessor *p = run.processor();
    // Creating a queue on the unknown node 9 must be ignored. The next record makes the only queue
    // there is: node 4, interface 1, index 0.
    SCreateQueueEvent(p, fields(QStringLiteral("3 9 1 0 1000 10"))).process();
    SCreateQueueEvent(p, fields(QStringLiteral("3 4 1 0 1000 10"))).process();
    run.scenario->setCurrentSimulationTime(15);
    // Each record misses that queue in one way: wrong interface, wrong index, unknown node, and an
    // index of 4294967295, the largest unsigned 32-bit number, which must not match a queue
    // either.
    for (const char *record : {"3 4 2 0 500 20", "3 4 1 7 500 20", "3 9 1 0 500 20", "3 4 1 4294967295 500 20"}) {
        SQueueAddRemoveEvent(p, fields(QString::fromLatin1(record)), true).process();
        // The first four fields are kept and the size is left out, since drop records have none:
        // "3 4 2 0 500 20" becomes "3 4 2 0 20".
        SQueueDropEvent(p, fields(QString::fromLatin1(record).section(u' ', 0, 3) + QStringLiteral(" 20"))).process();
    }
    QCOMPARE(node->queues().size(), 1);
    QCOMPARE(node->queues().at(0)->packetsAdded() + node->queues().at(0)->packetsDropped(), 0);
    QCOMPARE(run.scenario->currentSimulationTime(), 15);
}

// The left pane shows, in its tree, a current item among "Node 7" with
// "Interface 0" and "Queue 0" under it, then "Node 8".
void TestPacketEvents::leftPaneRefreshesOnlyForShownNode_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("nodeId");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("collapsed");
    QTest::addColumn<bool>("refreshed");

    const QString list = QStringLiteral("V3D.CL.ListView");
    // A queue item stands for the node two levels above it, so a change of node 7 refreshes the
    // pane and one of node 8 does not.
    QTest::newRow("queue of node 7, node 7") << "Queue 0" << 7 << list << true << true;
    QTest::newRow("queue of node 7, node 8") << "Queue 0" << 8 << list << true << false;
    QTest::newRow("node 7 itself") << "Node 7" << 7 << list << true << true;
    QTest::newRow("node 8 shown, node 7") << "Node 8" << 7 << list << true << false;
    // An interface item does not count as showing its node, although the queue item below it does.
    QTest::newRow("interface item") << "Interface 0" << 7 << list << true << false;
    QTest::newRow("other page") << "Node 7" << 7 << "V3D.CL.ToolView" << true << false;
    QTest::newRow("region recorded expanded") << "Node 7" << 7 << list << false << false;
}

void TestPacketEvents::leftPaneRefreshesOnlyForShownNode()
{
    QFETCH(QString, current);
    QFETCH(int, nodeId);
    QFETCH(QString, page);
    QFETCH(bool, collapsed);
    QFETCH(bool, refreshed);

    Run run;
    // Only the node passed to the handler exists in the scenario. The tree is filled by hand, so
    // its items need no matching nodes.
    SNode3D *node = run.device(nodeId);
    SVisualizerApp *app = SVisualizerApp::instance();
    QVERIFY(app->gui());
    auto *pane = qobject_cast<SLeftScenarioPropertyWidget *>(app->gui()->createPropertyListView(nullptr));
    QVERIFY(pane);
    // The page is recognised by its object name, so a plain widget with the right name is enough.
    QWidget pageWidget;
    pageWidget.setObjectName(page);
    BUFCollapsibleState *regions = app->guiLayout()->collapsibleState();
    regions->setCurrentPage(BUFRegion::Left, &pageWidget);
    regions->setCollapsed(BUFRegion::Left, collapsed);

    QTreeWidget *tree = pane->tree();
    tree->clear();
    // Each item is attached to the tree or to its parent item on construction, and that owner
    // deletes it.
    auto *node7 = new QTreeWidgetItem(tree, {QStringLiteral("Node 7")});
    auto *interface0 = new QTreeWidgetItem(node7, {QStringLiteral("Interface 0")});
    auto *queue0 = new QTreeWidgetItem(interface0, {QStringLiteral("Queue 0")});
    auto *node8 = new QTreeWidgetItem(tree, {QStringLiteral("Node 8")});
    const QHash<QString, QTreeWidgetItem *> items{
        {node7->text(0), node7}, {interface0->text(0), interface0}, {queue0->text(0), queue0}, {node8->text(0), node8}};
    // Set after the whole tree is built. The row's text must be one of the four keys, as value()
    // would otherwise return null and leave no current item.
    tree->setCurrentItem(items.value(current));

    QCOMPARE(SPacketEventHandler::refreshShownNode(node), refreshed);
    // Deletes the items, so the pointers in the table above must not be used after this.
    tree->clear();
    // The region must let go of pageWidget, a local that is destroyed when the function returns.
    regions->setCurrentPage(BUFRegion::Left, nullptr);
}

// Generates main() with an application object for the widgets used here. The moc include after it
// is needed because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestPacketEvents)
#include "tst_packetevents.moc"
