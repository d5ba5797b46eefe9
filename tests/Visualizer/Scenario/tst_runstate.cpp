// The scenario's run state: coverage links, drawn objects, effects, metrics,
// snapshots, typed records, and leaving a run for the design state.

#include "support/TestSupport.h"

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SQueue.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SAnimationSnapshot.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scene/SLinkObject.h"
#include "Visualizer/SimLink/SAnimationTBEventHandler.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventHandlers.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventQueueHandler.h"

#include <QFile>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <memory>

using KelioTest::closeAll;
using KelioTest::openScenario;

namespace {

// Fills only the id and the name. simulationTimeAndMetrics() looks records up by id and tells them
// apart by name, so the other fields keep what the constructor gives them.
SMetricRecord metric(int id, const QString &name)
{
    SMetricRecord record;
    record.metricId = id;
    record.name = name;
    return record;
}

SScenarioMetric definition(int id, const QString &name)
{
    SScenarioMetric metric;
    metric.metricId = id;
    metric.name = name;
    return metric;
}


SNode3D *device(S3DVisualizerScenario *scenario)
{
    return KelioTest::addDevice(scenario);
}

// A coverage link of a layer between two devices, as a run adds one.
SLink3D *coverageLink(S3DVisualizerScenario *scenario, SNode3D *a, SNode3D *b, int layer)
{
    // The layer travels as the record's key and comes back as the link's runtimeKey(), which is
    // what coverageLayers() reads.
    SAddLinkRecord record;
    record.key = layer;
    record.sourceId = quint32(a->id());
    record.destinationId = quint32(b->id());
    record.type = SComponentKind::CoverageLink;
    auto *link = new SLink3D(&record, scenario);
    // The link is entered twice, in links() and in runLinks(). Tests compare both lists
    // afterwards, so a removal that cleared only one of them would show.
    scenario->addLink(link);
    scenario->addRunLink(link);
    return link;
}

// A drawing of a link of that layer and type between two devices that no
// element owns: what a scene draws from a run's records.
SLinkObject *drawLink(S3DScene *scene, SNode3D *a, SNode3D *b, int layer,
                      SComponentKind type = SComponentKind::CoverageLink)
{
    // Built straight from values, without a component. drawnLayers() relies on this to tell such
    // drawings from those that belong to an element.
    auto *object = new SLinkObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::blue, true, 0, 23, layer, a, b, 1,
                                   1, 0xFFFF, 0, type);
    scene->appendObject(object);
    return object;
}

// Keeps the order of links(), so callers compare order and duplicates as well as content. Designed
// links of other types are skipped.
QList<int> coverageLayers(const S3DVisualizerScenario *scenario)
{
    QList<int> layers;
    for (SLink3D *link : scenario->links())
        if (link->type() == SComponentKind::CoverageLink)
            layers.append(link->runtimeKey());
    return layers;
}

// Counts only lines without a component, whatever their type. The drawing of a designed link
// between the same devices therefore does not disturb the expected list, while a WirelessLink made
// by drawLink() does appear in it.
QList<int> drawnLayers(S3DScene *scene)
{
    QList<int> layers;
    for (S3DObject *object : scene->objects())
        if (const SLinkObject *line = SLinkObject::cast(object); line && !line->component())
            layers.append(line->layer());
    return layers;
}

// A drawn object that counts how often it was taken off what it is drawn on.
class CountingObject : public SVisualizationObject
{
public:
    // The counter is borrowed and written through on each detach(), so it has to outlive the last
    // such call on the object.
    CountingObject(const QString &name, int *detached) : SVisualizationObject(name), m_detached(detached) {}
    void detach() override { ++*m_detached; }

private:
    int *m_detached;
};

// A root hierarchy with a scene, its bounds holding (0, 0).
struct SceneFixture
{
    // The fixture opens the scenario but does not delete it. Closing is left to cleanup(), which
    // runs after the fixture has gone out of scope.
    S3DVisualizerScenario *scenario = nullptr;
    QWidget window;
    S3DScene *scene = nullptr;

    SceneFixture()
    {
        scenario = openScenario();
        SHierarchy *root = scenario->rootHierarchy();
        // The bounds and the split view are set before createScene(), and the scene pointer is
        // fetched only once the scene has been created.
        root->setBounds(-5000, -5000, 10000, 10000);
        root->setSplitView(&window);
        root->createScene();
        scene = root->scene();
    }
    ~SceneFixture()
    {
        // The window is a member and dies right after this body, while the scenario lives on until
        // cleanup(). Without the reset the root hierarchy would keep a pointer to a destroyed
        // widget. The root is tested first because it may be null by then.
        if (scenario->rootHierarchy())
            scenario->rootHierarchy()->setSplitView(nullptr);
    }
};

} // namespace

// QTest runs the private slots as tests, with initTestCase() once at the start and cleanup() after
// each test function and each data row. Every test opens its own scenario, directly or through
// SceneFixture, so no run state is carried from one to the next.
class TestRunState : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void removeCoverageLinks_data();
    void removeCoverageLinks();
    void coverageFlagReachesDrawings();
    void visualizationRegistry();
    void restoreSnapshot_data();
    void restoreSnapshot();
    void clearRunStateOfNodes();
    void runMovesOnlyTheDisplayPosition();
    void restoreDesignState();
    void rewindToStartLeavesTheRun();
    void simulationTimeAndMetrics();
    void recentAnimationEffects();
    void injectTestRecord_data();
    void injectTestRecord();

private:
    // Held by the test object rather than by initTestCase(), so the temporary home lasts for all
    // the tests.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

void TestRunState::initTestCase()
{
    // The home and KELIO_HOME are set up before the first call to SVisualizerApp::instance(), so
    // the application object starts with both already in place.
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    SVisualizerApp::instance();
}

void TestRunState::cleanup()
{
    // A failed QCOMPARE or QVERIFY returns from the test function at once. Closing here rather
    // than at the end of each test also covers that path.
    closeAll();
}

// ---- coverage links --------------------------------------------------------

void TestRunState::removeCoverageLinks_data()
{
    QTest::addColumn<QList<int>>("layers");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QList<int>>("left");
    QTest::newRow("radio of 2 4 2") << QList<int>{2, 4, 2} << 2 << QList<int>{4};
    QTest::newRow("network of 2 4 2") << QList<int>{2, 4, 2} << 4 << QList<int>{2, 2};
    // As an argument 8 means every layer, not just links whose own layer is 8. The later rows give
    // a link layer 8 as well: it stays when 2 or 4 is removed and goes when 8 is.
    QTest::newRow("every layer") << QList<int>{2, 4, 2} << 8 << QList<int>{};
    // Neighbouring matches catch a loop that steps on after erasing. Taking out index 1 of 4 2 2 4
    // moves the second 2 to index 1, where such a loop would miss it.
    QTest::newRow("two in a row") << QList<int>{4, 2, 2, 4} << 2 << QList<int>{4, 4};
    QTest::newRow("layer 8 stays for radio") << QList<int>{8, 2} << 2 << QList<int>{8};
    QTest::newRow("layer 8 stays for network") << QList<int>{8, 4} << 4 << QList<int>{8};
    QTest::newRow("layer 8 goes with every layer") << QList<int>{8, 4} << 8 << QList<int>{};
}

void TestRunState::removeCoverageLinks()
{
    QFETCH(QList<int>, layers);
    QFETCH(int, removed);
    QFETCH(QList<int>, left);
    SceneFixture f;
    S3DVisualizerScenario *s = f.scenario;
    SNode3D *a = device(s);
    SNode3D *b = device(s);
    // Gives the pair a designed link too, which the removal must leave alone. Its presence is
    // checked through the count taken on the next line.
    KelioTest::joinWithLink(s, a, b);
    const qsizetype designed = s->links().size();
    // A QPointer turns null when its object is deleted, so the last check can tell a deleted link
    // from one that was merely taken off the lists.
    QList<QPointer<SLink3D>> links;
    for (int layer : std::as_const(layers)) {
        links.append(coverageLink(s, a, b, layer));
        drawLink(f.scene, a, b, layer);
    }
    // A drawing of another kind between the same devices stays.
    drawLink(f.scene, a, b, removed, SComponentKind::WirelessLink);

    s->removeCoverageLinks(removed);

    QCOMPARE(coverageLayers(s), left);
    QCOMPARE(s->links().size(), designed + left.size());
    QCOMPARE(s->runLinks().size(), left.size());
    // The wireless drawing was appended last, with the removed layer as its own. Removing 2 from 2
    // 4 2 thus leaves the coverage drawing 4 and the wireless drawing 2, giving 4 2.
    QList<int> drawn = left;
    drawn.append(removed);
    QCOMPARE(drawnLayers(f.scene), drawn);
    // A link must live exactly when its layer was not asked for and the argument was not 8. For
    // layers 8 4 with 4 removed, the first pointer is still set and the second is null.
    for (int i = 0; i < layers.size(); ++i)
        QCOMPARE(bool(links.at(i)), layers.at(i) != removed && removed != 8);
}

void TestRunState::coverageFlagReachesDrawings()
{
    SceneFixture f;
    S3DVisualizerScenario *s = f.scenario;
    SNode3D *a = device(s);
    SNode3D *b = device(s);
    SNode3D *c = device(s);
    // Device a is the source of one link and the destination of the other, so each flag can be
    // seen to reach its own side and not the other.
    coverageLink(s, a, b, 2);
    coverageLink(s, c, a, 4);
    SLinkObject *fromA = drawLink(f.scene, a, b, 2);
    SLinkObject *toA = drawLink(f.scene, c, a, 4);

    s->setSourceCoverage(a->id(), int(SComponentKind::CoverageLink), false);
    QVERIFY(!fromA->isVisible());
    QVERIFY(toA->isVisible());
    s->setDestinationCoverage(a->id(), int(SComponentKind::CoverageLink), false);
    QVERIFY(!toA->isVisible());
    // Another type code touches no coverage drawing.
    s->setSourceCoverage(a->id(), int(SComponentKind::WirelessLink), true);
    QVERIFY(!fromA->isVisible());

    // A subnet's box passes its ticked state to its members as sources.
    auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, s->rootHierarchy());
    // The subnet is addressed, added and then linked to a. The link is what makes a a member, and
    // without a member the coverage call below would have no drawing to reach.
    s->subnetAddressManager()->assignPointAddress(subnet);
    s->addSubnet(subnet);
    s->addLink(new SLink3D(a, subnet, SComponentKind::SubnetLink));
    QVERIFY(subnet->hasMember(a->id()));
    // Both drawings are hidden by now. The subnet sets only the source side of its members, so the
    // drawing that starts at a returns and the one that ends at a stays hidden.
    subnet->setSubnetCoverage(2);
    QVERIFY(fromA->isVisible());
    QVERIFY(!toA->isVisible());
    s->clearSubnetCoverage();
    QVERIFY(!fromA->isVisible());
}

// ---- drawn objects -----------------------------------------------------------

void TestRunState::visualizationRegistry()
{
    S3DVisualizerScenario *s = openScenario();
    int detached = 0;
    // The map holds one object per name, so the second object called A is kept apart in twin.
    QMap<QString, QPointer<CountingObject>> made;
    for (const char *name : {"A", "A|1", "AB", "A1", "B"})
        made.insert(QString::fromLatin1(name), new CountingObject(QString::fromLatin1(name), &detached));
    QPointer<CountingObject> twin = new CountingObject(QStringLiteral("A"), &detached);
    for (CountingObject *object : std::as_const(made))
        s->addVisualizationObject(object);
    s->addVisualizationObject(twin);
    QCOMPARE(s->visualizationObjectCount(), 6);

    // A name matches when it is equal to the argument or continues it with a bar. Both objects
    // called A and the one called A|1 go, three in all, while AB and A1 only share the first
    // letter and stay.
    s->removeVisualizationObjects(QStringLiteral("A"));
    QVERIFY(!made.value(QStringLiteral("A")) && !twin && !made.value(QStringLiteral("A|1")));
    QVERIFY(made.value(QStringLiteral("AB")) && made.value(QStringLiteral("A1")) && made.value(QStringLiteral("B")));
    QCOMPARE(detached, 3);
    QCOMPARE(s->visualizationObjectCount(), 3);

    // Forgetting one of two objects that share a name leaves the other.
    auto *first = new CountingObject(QStringLiteral("B"), &detached);
    s->addVisualizationObject(first);
    // Forgetting takes the object off the registry without deleting or detaching it, so the caller
    // deletes it. The final count of 6 shows this: three for A, one for the other B, and two for
    // the reset.
    s->forgetVisualizationObject(first);
    delete first;
    QCOMPARE(s->visualizationObjectCount(), 3);
    s->removeVisualizationObjects(QStringLiteral("B"));
    QVERIFY(!made.value(QStringLiteral("B")));

    s->resetVisualization();
    QCOMPARE(s->visualizationObjectCount(), 0);
    QVERIFY(!made.value(QStringLiteral("AB")) && !made.value(QStringLiteral("A1")));
    QCOMPARE(detached, 6);
}

// ---- snapshots ---------------------------------------------------------------

void TestRunState::restoreSnapshot_data()
{
    QTest::addColumn<QList<int>>("queuesPerDevice");
    // The snapshot stores one queue count per device and a single flat list of values, which is
    // handed out device by device in that order.
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<int>("position");
    // Per device, its queues' occupancies after the restore (-1: untouched).
    QTest::addColumn<QList<QList<double>>>("expected");
    // Counts 2 0 3 split the values 1 to 5 as follows: the first device takes 1 and 2, the second
    // takes none, and the third takes 3, 4 and 5.
    QTest::newRow("unequal counts")
        << QList<int>{2, 0, 3} << QList<int>{2, 0, 3} << QList<double>{1, 2, 3, 4, 5} << -1
        << QList<QList<double>>{{1, 2}, {}, {3, 4, 5}};
    // The second device has two queues but the snapshot counted one. Its first queue gets the
    // value 2 and the newer one keeps its occupancy.
    QTest::newRow("a device gained a queue since")
        << QList<int>{1, 2} << QList<int>{1, 1} << QList<double>{1, 2} << 0
        << QList<QList<double>>{{1}, {2, -1}};
    QTest::newRow("values end early")
        << QList<int>{2, 2} << QList<int>{2, 2} << QList<double>{1, 2, 3} << -1
        << QList<QList<double>>{{1, 2}, {3, -1}};
    // The second device has no count, so it takes nothing even though the value 8 is left over.
    QTest::newRow("fewer counts than devices")
        << QList<int>{1, 1} << QList<int>{1} << QList<double>{7, 8} << -1 << QList<QList<double>>{{7}, {-1}};
}

void TestRunState::restoreSnapshot()
{
    QFETCH(QList<int>, queuesPerDevice);
    QFETCH(QList<int>, counts);
    QFETCH(QList<double>, values);
    QFETCH(int, position);
    QFETCH(QList<QList<double>>, expected);
    S3DVisualizerScenario *s = openScenario();
    s->rootHierarchy()->setBounds(-5000, -5000, 10000, 10000);
    // A recognisable time that stays in place as long as a restore is refused.
    s->setCurrentSimulationTimeString(QStringLiteral("77"));

    // With no snapshot nothing changes.
    s->restoreSnapshot(-1);
    QCOMPARE(s->currentSimulationTimeString(), QStringLiteral("77"));

    QList<SNode3D *> devices;
    for (int n : std::as_const(queuesPerDevice)) {
        SNode3D *d = device(s);
        // The queues start with an occupancy of -1, which no snapshot value in the rows uses, so a
        // queue that was not restored stands out.
        for (int q = 0; q < n; ++q)
            d->addQueue(new SQueue(0, 0, q, 100.0, -1.0));
        devices.append(d);
    }
    // The snapshot holds where the devices stood; then the run moved them.
    SAnimationSnapshot snapshot;
    for (int i = 0; i < devices.size(); ++i) {
        // Each device gets its own x, 100, 200 and so on, so positions restored to the wrong
        // device would not compare equal.
        devices.at(i)->setPosition(100.0 * (i + 1), 200.0, 0.0);
        snapshot.positions.append(devices.at(i)->displayPosition());
        s->eventProcessor()->nodeEventHandler()->moveNode(quint32(devices.at(i)->id()), 900, 800, 0);
        // Makes sure the move took effect. Otherwise the comparison after the restore would pass
        // even if nothing had been restored.
        QVERIFY(devices.at(i)->storedDisplayPosition() != snapshot.positions.last());
    }
    snapshot.queueCounts = counts;
    snapshot.queueValues = values;
    // Larger than 32 bits can hold, so a time cut down to an int on the way would show.
    snapshot.simulationTime = 5000000000LL;
    s->animationSnapshots().append(snapshot);

    // With one snapshot, position 1 is past the end and changes nothing. Position 0 and position
    // -1 both reach the single snapshot.
    s->restoreSnapshot(1);
    QCOMPARE(s->currentSimulationTimeString(), QStringLiteral("77"));
    s->restoreSnapshot(position);

    QCOMPARE(s->currentSimulationTimeString(), QStringLiteral("5000000000"));
    QCOMPARE(s->currentSimulationTime(), 5000000000LL);
    for (int i = 0; i < devices.size(); ++i) {
        QCOMPARE(devices.at(i)->storedDisplayPosition(), snapshot.positions.at(i));
        QList<double> got;
        for (SQueue *queue : devices.at(i)->queues())
            got.append(queue->occupancy());
        QCOMPARE(got, expected.at(i));
    }
    s->clearSnapshots();
    QVERIFY(s->animationSnapshots().isEmpty());
}

void TestRunState::clearRunStateOfNodes()
{
    S3DVisualizerScenario *s = openScenario();
    SNode3D *d = device(s);
    auto *queue = new SQueue(0, 0, 0, 100.0, 40.0);
    queue->setPacketsAdded(3);
    queue->setPacketsRemoved(2);
    queue->setPacketsDropped(1);
    queue->setHasDropped(true);
    d->addQueue(queue);
    // Clears the counters and the occupancy but keeps the queue object itself, which is why the
    // pointer can still be read below. The drop flag is not reset.
    s->clearRunStateOfNodes();
    QCOMPARE(d->queues().size(), 1);
    QCOMPARE(queue->packetsAdded(), 0);
    QCOMPARE(queue->packetsRemoved(), 0);
    QCOMPARE(queue->packetsDropped(), 0);
    QCOMPARE(queue->occupancy(), 0.0);
    QVERIFY(queue->hasDropped());
}

// ---- return to design ------------------------------------------------------------

void TestRunState::runMovesOnlyTheDisplayPosition()
{
    SceneFixture f;
    S3DVisualizerScenario *s = f.scenario;
    SNode3D *d = device(s);
    d->setPosition(100, 200, 0);
    // absolutePosition() is the designed place and displayPosition() the one shown. moveNode()
    // changes only the second, and restoreDesignState() sets it back from the design.
    const SVector3 designed = d->absolutePosition();
    const SVector3 shown = d->displayPosition();

    s->eventProcessor()->nodeEventHandler()->moveNode(quint32(d->id()), 900, 800, 0);
    QVERIFY(d->displayPosition() != shown);
    // What a save writes is still the designed position.
    QCOMPARE(d->absolutePosition(), designed);

    s->restoreDesignState();
    QCOMPARE(d->absolutePosition(), designed);
    QCOMPARE(d->displayPosition(), shown);
}

void TestRunState::restoreDesignState()
{
    SceneFixture f;
    S3DVisualizerScenario *s = f.scenario;
    SNode3D *atOrigin = device(s);
    // The origin is a designed position like any other. A device that stood at zero has to return
    // there and must not be taken for one without a position.
    atOrigin->setPosition(0, 0, 0);
    SNode3D *other = device(s);
    other->setPosition(300, 400, 0);
    SNode3D *third = device(s);
    KelioTest::joinWithLink(s, other, third);
    // Copied before the run's links are added. The later comparison covers the link pointers and
    // their order, not just the count.
    const QList<SLink3D *> designedLinks = s->links();
    const SVector3 originShown = atOrigin->displayPosition();
    const SVector3 otherShown = other->displayPosition();

    // What a run leaves behind.
    for (SNode3D *d : {atOrigin, other})
        s->eventProcessor()->nodeEventHandler()->moveNode(quint32(d->id()), 1000, 1000, 0);
    QVERIFY(atOrigin->displayPosition() != originShown);
    QPointer<SLink3D> coverage = coverageLink(s, atOrigin, other, 2);
    drawLink(f.scene, atOrigin, other, 2);
    auto *transient = new SLink3D(other, third, SComponentKind::NoLink, true);
    // Entered through addLink() alone, without addRunLink(). The restore therefore cannot rely on
    // the run's own list to find every link it has to delete.
    s->addLink(transient);
    transient->setTransient(true);
    QPointer<SLink3D> transientGuard = transient;
    int detached = 0;
    QPointer<CountingObject> drawnObject = new CountingObject(QStringLiteral("flow"), &detached);
    s->addVisualizationObject(drawnObject);
    // Set last, after the run's changes, so the restore itself has to clear the flag.
    s->setModified(true);

    s->restoreDesignState();

    QVERIFY(!coverage && !transientGuard && !drawnObject);
    QCOMPARE(s->links(), designedLinks);
    QVERIFY(s->runLinks().isEmpty());
    QCOMPARE(s->visualizationObjectCount(), 0);
    QVERIFY(drawnLayers(f.scene).isEmpty());
    QCOMPARE(atOrigin->displayPosition(), originShown);
    QCOMPARE(atOrigin->absolutePosition(), SVector3(0, 0, 0));
    QCOMPARE(other->displayPosition(), otherShown);
    QVERIFY(!s->isModified());
}

void TestRunState::rewindToStartLeavesTheRun()
{
    SceneFixture f;
    S3DVisualizerScenario *s = f.scenario;
    SNode3D *a = device(s);
    SNode3D *b = device(s);
    a->setPosition(10, 10, 0);
    const SVector3 shown = a->displayPosition();
    s->eventProcessor()->nodeEventHandler()->moveNode(quint32(a->id()), 700, 700, 0);
    QPointer<SLink3D> coverage = coverageLink(s, a, b, 4);
    s->setModified(true);

    // The rewind is given the event processor and has to reach its scenario from there. The checks
    // below are the effects of restoreDesignState(), seen without calling it here.
    SAnimationTBEventHandler::instance()->rewindStartOn(s->eventProcessor());

    QVERIFY(!coverage);
    QCOMPARE(a->displayPosition(), shown);
    QVERIFY(!s->isModified());
    QCOMPARE(s->eventProcessor()->runMode(), 1);
}

// ---- time, metrics, effects, typed records ----------------------------------------

void TestRunState::simulationTimeAndMetrics()
{
    S3DVisualizerScenario *s = openScenario();
    s->setCurrentSimulationTime(5000000000LL);
    QCOMPARE(s->currentSimulationTimeString(), QStringLiteral("5000000000"));
    QCOMPARE(s->currentSimulationTime(), 5000000000LL);
    // The text and the number are two views of one time. Text that is not a number reads as 0
    // instead of keeping the earlier time.
    s->setCurrentSimulationTimeString(QStringLiteral("soon"));
    QCOMPARE(s->currentSimulationTime(), 0LL);

    s->setStepEndTime(42);
    s->setStepEventCount(3);
    QCOMPARE(s->stepEndTime(), 42LL);
    QCOMPARE(s->stepEventCount(), 3);
    s->setSelectionCoordinates(1.5, -2, 3);
    QCOMPARE(s->selectionCoordinates(), SVector3(1.5, -2, 3));

    // The first record of a metric id wins, in each map.
    s->addMetricDefinition(definition(7, QStringLiteral("first")));
    s->addMetricDefinition(definition(7, QStringLiteral("second")));
    s->addMetricValue(metric(7, QStringLiteral("value")));
    s->addMetricDefinition(definition(3, QStringLiteral("other")));
    QCOMPARE(s->dynamicStatistics().value(7).name, QStringLiteral("first"));
    // The keys come back in ascending order, so 3 stands before 7 although it was added later.
    QCOMPARE(s->dynamicStatistics().keys(), (QList<int>{3, 7}));
    QCOMPARE(s->metricValues().value(7).name, QStringLiteral("value"));

    // Only the code 3 gives a coverage link here. Another number, a letter and empty text fall
    // back to a runtime link; for the empty text, *text is the terminating zero and so takes the
    // second branch.
    for (const char *text : {"7", "x", "", "3"})
        QCOMPARE(S3DVisualizerScenario::linkTypeFromCode(QString::fromLatin1(text)),
                 *text == '3' ? SComponentKind::CoverageLink : SComponentKind::RuntimeLink);
}

void TestRunState::recentAnimationEffects()
{
    S3DVisualizerScenario *s = openScenario();
    // Two matching effects, then five that do not: the matching ones are too
    // old to be found.
    s->addAnimationEffect(QStringLiteral("1 2 3 4 5"));
    s->addAnimationEffect(QStringLiteral("1 2 9 4 6"));
    // The fourth value runs from 10 to 14, so none of these matches the 4 asked for below. The
    // search compares the first, second and fourth values.
    for (int i = 0; i < 5; ++i)
        s->addAnimationEffect(QStringLiteral("1 2 3 %1 5").arg(10 + i));
    QList<SAnimationEffect> found;
    s->recentAnimationEffects(found, 1, 2, 4);
    QVERIFY(found.isEmpty());

    // Newest first, third value free.
    s->addAnimationEffect(QStringLiteral("1 2 30 4 8"));
    s->addAnimationEffect(QStringLiteral("1 2 31 4 9"));
    s->recentAnimationEffects(found, 1, 2, 4);
    QCOMPARE(found.size(), 2);
    QCOMPARE(found.at(0).values[2], 31);
    QCOMPARE(found.at(1).values[2], 30);

    // A short record repeats its last value, an empty one gives -1.
    s->addAnimationEffect(QString());
    // The search adds to the list it is given: the two effects found before stay and the empty
    // record becomes the third. The count of 10 below is two, five, two and one added effects.
    s->recentAnimationEffects(found, -1, -1, -1);
    QCOMPARE(found.size(), 3);
    QCOMPARE(found.last().values[4], -1);
    QCOMPARE(s->animationEffectCount(), qsizetype(10));
}

void TestRunState::injectTestRecord_data()
{
    // Each row gives the typed line and how many events it should add to the queue.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("queued");
    QTest::newRow("test and a record") << "test 6 1 2 3 4 5" << 1;
    QTest::newRow("blanks around the record") << "test   6 1 2 3 4 5  " << 1;
    QTest::newRow("the word in capitals") << "TEST 6 1 2 3 4 5" << 1;
    QTest::newRow("the word capitalised") << "Test 6 1 2 3 4 5" << 1;
    // The word has to be followed by a blank. Here test6 is read as one word, which is neither the
    // test word nor a record type.
    QTest::newRow("a longer first word is no test word") << "test6 1 2 3 4 5" << 0;
    QTest::newRow("test alone") << "test" << 0;
    QTest::newRow("test and a blank") << "test " << 0;
    QTest::newRow("no record type") << "test hello" << 0;
    QTest::newRow("a bare record") << "6 1 2 3 4 5" << 1;
    QTest::newRow("empty") << "" << 0;
}

void TestRunState::injectTestRecord()
{
    QFETCH(QString, typed);
    QFETCH(int, queued);
    S3DVisualizerScenario *s = openScenario();
    SEventQueueHandler *queue = s->eventProcessor()->eventQueueHandler();
    // Measured as a difference, so the check does not depend on the queue being empty in a newly
    // opened scenario.
    const int before = queue->queuedCount();
    s->injectTestRecord(typed);
    QCOMPARE(queue->queuedCount() - before, queued);
    queue->flushEventQueue();
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here, after the definition.
QTEST_MAIN(TestRunState)
#include "tst_runstate.moc"
