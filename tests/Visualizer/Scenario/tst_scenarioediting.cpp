// Editing a scenario: removing elements of every kind and what follows from
// it, the topology look-ups, the link and application rules, GSM cell ids
// and the canvas selection's deletion.

#include "support/TestSupport.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SEmulationPanes.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SATM.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SQueue.h"
#include "Visualizer/Elements/SSatellite.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SAnnotation.h"
#include "Visualizer/Scenario/SBatchExperimentRow.h"
#include "Visualizer/App/SSDBatchExperimentPropertyTableContainer.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scenario/SWeather3D.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"

#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QTableWidget>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>

using KelioTest::closeAll;
using KelioTest::openScenario;

namespace {

SNode3D *device(S3DVisualizerScenario *scenario)
{
    return KelioTest::addDevice(scenario);
}

// Reads the new link back as the last entry of links(), so it counts on a successful join being
// appended there. Gives null when the join is refused or the list is empty.
SLink3D *join(S3DVisualizerScenario *scenario, SAbstractPoint *a, SAbstractPoint *b)
{
    if (!KelioTest::joinWithLink(scenario, a, b))
        return nullptr;
    return scenario->links().isEmpty() ? nullptr : scenario->links().last();
}

// The address is assigned before the subnet is added. topologyQueries() leaves that step out on
// purpose for one subnet, whose address text then reads "No Subnet Address Assigned".
SSubnet3D *subnet(S3DVisualizerScenario *scenario, SComponentKind kind = SComponentKind::WiredSubnet)
{
    auto *made = new SSubnet3D(kind, scenario->rootHierarchy());
    scenario->subnetAddressManager()->assignPointAddress(made);
    scenario->addSubnet(made);
    return made;
}

// Does both steps, adding the pattern to the weather list and registering it as a component, so
// that a removal has both places to clear. The caller gets a pointer it must not use after
// removing the pattern.
SWeather3D *weather(S3DVisualizerScenario *scenario)
{
    auto *pattern = new SWeather3D(scenario->rootHierarchy());
    scenario->addWeatherPattern(pattern);
    scenario->registerComponent(pattern);
    return pattern;
}

// The two overloads let registries() walk lists of plain pointers and lists of QPointer with the
// same code. This one hands on the stored address even if its element is already deleted.
template <typename T>
const SAbstractComponent *addressOf(T *entry)
{
    return entry;
}

// A QPointer turns null when its object is destroyed, and registries() drops nulls. A guarded list
// therefore never shows a gone element; only a list of plain pointers can.
template <typename T>
const SAbstractComponent *addressOf(const QPointer<T> &entry)
{
    return entry.data();
}

// Each list and registry of a scenario, by name, as the addresses it holds.
// Only addresses are taken: a registry may hold an element that is gone.
using Registries = QMap<QString, QList<const SAbstractComponent *>>;

// The snapshots taken before and after a removal are compared name by name, so both must be asked
// for the same kind: the "of its kind" entry depends on it.
Registries registries(const S3DVisualizerScenario *s, SComponentKind kind)
{
    Registries out;
    const auto add = [&](const char *name, const auto &list) {
        // operator[] makes the entry even when the list is empty, so every name is present in each
        // snapshot. The reference stays good through the loop because the map is not changed
        // meanwhile.
        QList<const SAbstractComponent *> &addresses = out[QLatin1String(name)];
        for (const auto &entry : list)
            if (const SAbstractComponent *address = addressOf(entry))
                addresses.append(address);
    };
    add("of its kind", s->componentsOfType(kind));
    add("nodes", s->nodes());
    add("switches", s->switches());
    add("subnets", s->subnets());
    add("links", s->links());
    add("index", s->indexedComponents());
    add("hierarchies", s->hierarchies());
    add("weather", s->weatherPatterns());
    add("annotations", s->annotations());
    add("applications", s->applicationLinks());
    return out;
}

// An element as a registry lists it: its kind and id.
using Listed = QPair<int, int>;

// Reads the element, so it may be called only on one that surely exists. Kind and id are kept as
// values because an address alone proves little: a new element can be placed where a deleted one
// was.
Listed listed(const SAbstractComponent *element)
{
    return {int(element->type()), element->id()};
}

// Compares addresses only and does not read the element. The first object that stands for it
// settles the answer.
bool drawn(S3DScene *scene, const SAbstractComponent *element)
{
    for (S3DObject *object : scene->objects())
        if (object->component() == element)
            return true;
    return false;
}

// Gives an element a scene object made by hand, so a test can put a guard on that very object and
// see whether the removal takes it away. The link from object to element is set after the object
// is in the scene.
S3DModelObject *drawObject(S3DScene *scene, SAbstractComponent *element)
{
    auto *object = new S3DModelObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 8, 7,
                                      element->id(), QStringLiteral("default.3ds\tdefault.png\tfalse"));
    scene->appendObject(object);
    object->setComponent(element);
    return object;
}

// What each list walk of the look-ups gives, to hold the indexed answers to.
SLink3D *walkLinkBetween(const S3DVisualizerScenario *scenario, int a, int b)
{
    // The first match in list order wins, and both directions are tried on each link before the
    // next one. An earlier link from b to a therefore beats a later one from a to b, which is the
    // tie rule the indexed look-up must keep.
    for (SLink3D *link : scenario->links())
        if ((link->sourceId() == a && link->destinationId() == b)
            || (link->sourceId() == b && link->destinationId() == a))
            return link;
    return nullptr;
}

// A device may be a member of several subnets; the one earliest in the list is the answer, as
// topologyQueries() also expects.
SSubnet3D *walkSubnetContaining(const S3DVisualizerScenario *scenario, int id)
{
    for (SSubnet3D *subnet : scenario->subnets())
        if (subnet->hasMember(id))
            return subnet;
    return nullptr;
}

} // namespace

// Every test opens its own scenario and cleanup() closes it, so ids and counters start afresh and
// the tests do not lean on each other. A slot whose name ends in _data fills the table for the
// slot it is named after, which then runs once per row.
class TestScenarioEditing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void removalLeavesNoTrace_data();
    void removalLeavesNoTrace();
    void removalEdgeCases();
    void batchRowsFollowRemoval();
    void weatherNumbersNeverRepeat();
    void waypointRemoval();
    void runAndTransientLinks();

    void topologyQueries();
    void linkDirection();
    void indexedLookupsFollowChanges();
    void linkRules_data();
    void linkRules();
    void applicationRule_data();
    void applicationRule();
    void gsmCellIds();

    void deleteSelection();

private:
    // Held by the fixture rather than by initTestCase(), so that it lasts through all the tests.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

// The temporary home and KELIO_HOME are set up before the application instance is asked for here,
// so whatever it reads at its start finds them in place. Moving the instance() call up would undo
// that.
void TestScenarioEditing::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    SVisualizerApp::instance();
}

// Qt Test runs this after every test and every data row, also after a failed one. A failed check
// returns at once, so gsmCellIds() could leave the cut flag set; it belongs to the shared
// application and would make later tests get cell id 0.
void TestScenarioEditing::cleanup()
{
    closeAll();
    SVisualizerApp::instance()->setCutInProgress(false);
}

// ---- removal ---------------------------------------------------------------

using Maker = std::function<SAbstractComponent *(S3DVisualizerScenario *)>;
// Lets a data row carry a function. The elements themselves cannot be in the table, since the
// table is filled before the test opens the scenario they belong to, so each row holds the recipe
// and the test calls it.
Q_DECLARE_METATYPE(Maker)

void TestScenarioEditing::removalLeavesNoTrace_data()
{
    QTest::addColumn<Maker>("make");
    // The kind travels as an int, which Qt Test can store and print without further declarations.
    QTest::addColumn<int>("kind");

    // The device at the other end of the link is not returned: it is a survivor, and the test
    // checks that it stays listed while the link between the two goes.
    QTest::newRow("linked device") << Maker([](S3DVisualizerScenario *s) -> SAbstractComponent * {
        SNode3D *a = device(s);
        join(s, a, device(s));
        return a;
    }) << int(SComponentKind::Device);
    QTest::newRow("switch") << Maker([](S3DVisualizerScenario *s) -> SAbstractComponent * {
        auto *sw = new SSwitch3D(0, s->rootHierarchy());
        s->addSwitch(sw);
        join(s, sw, device(s));
        return sw;
    }) << int(SComponentKind::Switch);
    QTest::newRow("ATM device") << Maker([](S3DVisualizerScenario *s) -> SAbstractComponent * {
        auto *atm = new SATM(0, s->rootHierarchy());
        s->addNode(atm);
        return atm;
    }) << int(SComponentKind::AtmDevice);
    // The satellite is the destination of one link and the source of the other, so links have to
    // be cleaned up at both kinds of end.
    QTest::newRow("satellite with links") << Maker([](S3DVisualizerScenario *s) -> SAbstractComponent * {
        auto *satellite = new SSatellite(0, s->rootHierarchy());
        s->addNode(satellite);
        join(s, device(s), satellite);
        join(s, satellite, device(s));
        return satellite;
    }) << int(SComponentKind::Satellite);
    // The link to the subnet is built directly with its kind instead of through join().
    QTest::newRow("wired subnet") << Maker([](S3DVisualizerScenario *s) -> SAbstractComponent * {
        SSubnet3D *wired = subnet(s);
        s->addLink(new SLink3D(device(s), wired, SComponentKind::SubnetLink));
        return wired;
    }) << int(SComponentKind::WiredSubnet);
    QTest::newRow("wireless subnet") << Maker([](S3DVisualizerScenario *s) -> SAbstractComponent * {
        return subnet(s, SComponentKind::WirelessSubnet);
    }) << int(SComponentKind::WirelessSubnet);
    // Only the link is removed here; both devices have to outlive it and stay in every list that
    // held them.
    QTest::newRow("link") << Maker([](S3DVisualizerScenario *s) -> SAbstractComponent * {
        return join(s, device(s), device(s));
    }) << int(SComponentKind::Link);
    QTest::newRow("hierarchy") << Maker([](S3DVisualizerScenario *s) -> SAbstractComponent * {
        QRectF bounds(10, 10, 50, 50);
        auto *h = new SHierarchy(-1, s, s->rootHierarchy(), &bounds);
        s->addHierarchy(h);
        return h;
    }) << int(SComponentKind::Hierarchy);
    QTest::newRow("weather") << Maker([](S3DVisualizerScenario *s) -> SAbstractComponent * {
        return weather(s);
    }) << int(SComponentKind::WeatherPattern);
    QTest::newRow("annotation") << Maker([](S3DVisualizerScenario *s) -> SAbstractComponent * {
        auto *note = new SAnnotation(s->rootHierarchy());
        s->addAnnotation(note);
        return note;
    }) << int(SComponentKind::Annotation);
    // The application runs between two devices that are not joined by a link, and both must
    // survive its removal.
    QTest::newRow("application") << Maker([](S3DVisualizerScenario *s) -> SAbstractComponent * {
        auto *application = new SApplicationLink(device(s), device(s), QStringLiteral("Traffic"));
        s->addApplicationLink(application);
        return application;
    }) << int(SComponentKind::Application);
}

// Whatever its kind, a removed element is deleted, drawn nowhere, and in
// no list or registry of its scenario; the scenario is modified.
void TestScenarioEditing::removalLeavesNoTrace()
{
    QFETCH(Maker, make);
    QFETCH(int, kind);
    S3DVisualizerScenario *s = openScenario();
    SHierarchy *root = s->rootHierarchy();
    QWidget window;
    root->setSplitView(&window);
    root->createScene();
    S3DScene *scene = root->scene();
    QVERIFY(scene);

    // Held through a QPointer, which turns null on deletion; this is how the test sees that the
    // element was really deleted and not just taken out of the lists.
    QPointer<SAbstractComponent> element = make(s);
    QVERIFY(element);
    QCOMPARE(int(element->type()), kind);
    // The icon an element is drawn with by default is installed.
    if (auto *point = qobject_cast<SAbstractPoint *>(element.data()); point && !point->iconPath().isEmpty())
        QVERIFY2(QFile::exists(point->iconPath()), qPrintable(point->iconPath()));
    QPointer<S3DModelObject> object = drawObject(scene, element.data());
    // Taken now because the kind and id cannot be read once the element is deleted.
    const Listed removed = listed(element.data());
    // Building the element may have marked the scenario modified, so the flag is cleared last;
    // whatever sets it afterwards is the removal.
    s->setModified(false);

    // Every element listed before the removal, with its kind and id, read
    // while it surely exists; a guard tells afterwards which ones went.
    const Registries before = registries(s, SComponentKind(kind));
    // The plain address is the key and the guard is the value: after a deletion the key can still
    // be looked up while the guard reads null. An element found in several lists is entered again
    // with the same contents, which changes nothing.
    QHash<const SAbstractComponent *, QPointer<const SAbstractComponent>> guards;
    QHash<const SAbstractComponent *, Listed> listedBefore;
    for (const QList<const SAbstractComponent *> &addresses : before)
        for (const SAbstractComponent *address : addresses) {
            guards.insert(address, address);
            listedBefore.insert(address, listed(address));
        }

    s->removeComponent(element.data());

    QVERIFY(!element);
    QVERIFY(s->isModified());
    QVERIFY2(!object, "its object left the scene");
    // What surely exists after the removal: the survivors, whatever the
    // guarded lists hold, and the links those elements hold (the removal may
    // make a placeholder link, which the allocator may put at a freed
    // address). An entry outside that is an element that is gone: it is
    // reported, never read.
    const Registries after = registries(s, SComponentKind(kind));
    // Filled in three steps: survivors whose guard is still set, entries of the lists that hold
    // guards themselves, then the links of every point found so far. The last step is what admits
    // a placeholder link that no snapshot has seen.
    QSet<const SAbstractComponent *> existing;
    for (auto it = guards.cbegin(); it != guards.cend(); ++it)
        if (it.value())
            existing.insert(it.key());
    for (const char *guarded : {"index", "hierarchies", "weather", "annotations", "applications"})
        for (const SAbstractComponent *address : after.value(QLatin1String(guarded)))
            existing.insert(address);
    // Walks a copy of the set, because the body inserts into the original and that would upset a
    // running iteration.
    for (const SAbstractComponent *element : QSet<const SAbstractComponent *>(existing))
        if (const auto *point = qobject_cast<const SAbstractPoint *>(element))
            for (const SLink3D *link : point->links())
                existing.insert(link);
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        QList<Listed> listedAfter;
        for (const SAbstractComponent *address : it.value()) {
            // Has to come before listed(), which reads the element. A failed check leaves the test
            // here, so a stale address is reported by the name of its list and not followed.
            QVERIFY2(existing.contains(address), qPrintable(it.key() + QLatin1String(" still holds a gone element")));
            listedAfter.append(listed(address));
        }
        // Compared by kind and id, not by address. A placeholder link put at the freed address is
        // thus not mistaken for the removed element, while a leftover entry with the same kind and
        // id is caught.
        QVERIFY2(!listedAfter.contains(removed), qPrintable(it.key() + QLatin1String(" still lists the element")));
        // Every survivor is still listed, as what it was.
        for (const SAbstractComponent *address : before.value(it.key()))
            if (guards.value(address))
                QVERIFY2(listedAfter.contains(listedBefore.value(address)),
                         qPrintable(it.key() + QLatin1String(" lost a survivor")));
    }
    // No link is left with an end that went.
    for (SLink3D *link : s->links())
        QVERIFY(link->source() && link->destination());
}

// All the blocks share one scenario, so its counters and returned ids carry over from one block to
// the next. An element added to an earlier block can change the numbers a later one expects.
void TestScenarioEditing::removalEdgeCases()
{
    S3DVisualizerScenario *s = openScenario();

    // A base station gives its cell id back, whatever the letter case of
    // its kind; a cell id that is no number gives nothing back.
    SNode3D *station = device(s);
    station->setVariable(new SModVariableEntry(QStringLiteral("GSM-NODE-TYPE"), QStringLiteral("gsm-Bs"), 0));
    station->setVariable(new SModVariableEntry(QStringLiteral("DUMMY-GSM-CELL-ID"), QStringLiteral("4"), 0));
    SNode3D *odd = device(s);
    odd->setVariable(new SModVariableEntry(QStringLiteral("GSM-NODE-TYPE"), QStringLiteral("GSM-BS"), 0));
    odd->setVariable(new SModVariableEntry(QStringLiteral("DUMMY-GSM-CELL-ID"), QStringLiteral("four"), 0));
    // Read before the removal deletes the station. By the time it is compared, two device ids have
    // been freed, and the station's, freed last, must be the one handed out first.
    const int stationId = station->id();
    s->removeComponent(odd);
    s->removeComponent(station);
    // Returned ids are used before the counter: the station gave back 4, so 4 comes first, and the
    // untouched counter then gives 1. Had "four" put anything back, one of these two calls would
    // show it.
    QCOMPARE(s->nextFreeGsmCellId(), 4);
    QCOMPARE(s->nextFreeGsmCellId(), 1);
    // Its device id comes back first as well.
    QCOMPARE(s->nextFreeNodeId(), stationId);

    // The hierarchy counter steps back by one, whatever the id removed; the
    // AS counter never below 0.
    QRectF bounds(10, 10, 20, 20);
    auto *first = new SHierarchy(-1, s, s->rootHierarchy(), &bounds);
    s->addHierarchy(first);
    auto *second = new SHierarchy(-1, s, s->rootHierarchy(), &bounds);
    s->addHierarchy(second);
    // Asking for an id also moves the counter on. If next is 3, the counter then stands at 4,
    // removing a hierarchy brings it back to 3, and the following call gives 3 again, although the
    // id that was freed is that of the first hierarchy.
    const int next = s->nextFreeHierarchyId();
    s->removeHierarchy(first);
    QCOMPARE(s->nextFreeHierarchyId(), next);

    // The last application takes APP-CONFIG-FILE with it.
    s->configGlobal()->setVariable(
        new SModVariableEntry(QStringLiteral("APP-CONFIG-FILE"), QStringLiteral("x.app"), 0));
    // Two applications are needed: after the first removal one is left and the variable must stay,
    // and only the second removal empties the list and takes it away.
    auto *application = new SApplicationLink(device(s), device(s), QStringLiteral("Traffic"));
    s->addApplicationLink(application);
    auto *other = new SApplicationLink(device(s), device(s), QStringLiteral("Traffic"));
    s->addApplicationLink(other);
    s->removeComponent(application);
    QVERIFY(s->configGlobal()->hasVariable(QStringLiteral("APP-CONFIG-FILE")));
    s->removeComponent(other);
    QVERIFY(!s->configGlobal()->hasVariable(QStringLiteral("APP-CONFIG-FILE")));

    // A BGP link leaves its ends' links alone.
    SNode3D *a = device(s);
    SNode3D *b = device(s);
    SLink3D *plain = join(s, a, b);
    // Shares both ends with the plain link, so a removal that matched links by their ends instead
    // of by identity would take the plain one too.
    auto *bgp = new SLink3D(a, b, SComponentKind::BgpLink, false);
    s->addLink(bgp);
    s->removeComponent(bgp);
    QVERIFY(s->links().contains(plain));
    QVERIFY(a->links().contains(plain));

    // Removing a null component, or one the scenario does not list, does nothing.
    s->removeComponent(nullptr);
    // Lives on the stack, so a removal that went on to delete it would be an error in memory and
    // not just a wrong count. The scenario has to notice that the switch is not in its list first.
    SSwitch3D unlisted(0, nullptr);
    const qsizetype switches = s->switches().size();
    s->removeSwitch(&unlisted);
    QCOMPARE(s->switches().size(), switches);
}

void TestScenarioEditing::batchRowsFollowRemoval()
{
    S3DVisualizerScenario *s = openScenario();
    SNode3D *a = device(s);
    SNode3D *b = device(s);
    // The queue is a local object, so the test also counts on removeComponent() dropping only the
    // rows that name it and not deleting the queue itself.
    SQueue queue(1, 0, 0, 10, 0);
    // The rows name a, the queue, b and a again. Removing the queue leaves three of the four, and
    // removing a takes two more, which are not next to each other, leaving only b with the value
    // 4.
    s->batchExperiments() << new SBatchExperimentRow{nullptr, a, nullptr, QStringLiteral("1,2")}
                          << new SBatchExperimentRow{nullptr, &queue, nullptr, QStringLiteral("3")}
                          << new SBatchExperimentRow{nullptr, b, nullptr, QStringLiteral("4")}
                          << new SBatchExperimentRow{nullptr, a, nullptr, QStringLiteral("5")};
    S3DGui *gui = SVisualizerApp::instance()->gui();
    // The pane is made while all four rows exist, so the checks at the end show that it follows
    // removals rather than that it was filled correctly. The test owns the widget and deletes it
    // on return.
    std::unique_ptr<QWidget> pane(gui->createBatchExperimentWidget(nullptr));
    QTableWidget *table = gui->batchExperimentWidget()->table();

    // A queue is removed from nothing but the rows that name it.
    const qsizetype nodes = s->nodes().size();
    s->removeComponent(&queue);
    QCOMPARE(s->nodes().size(), nodes);
    QCOMPARE(s->batchExperiments().size(), 3);

    s->removeComponent(a);
    QCOMPARE(s->batchExperiments().size(), 1);
    QCOMPARE(s->batchExperiments().first()->component.data(), b);
    // The pane shows the rows that are left.
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), b->name());
    // The third column holds a widget with the row's values. Its stored index must be renewed as
    // well as its text: the row for b began at index 2 and has to end at 0 once the rows ahead of
    // it are gone.
    auto *cell = qobject_cast<SSDCustomTableCellWidget *>(table->cellWidget(0, 2));
    QVERIFY(cell);
    QCOMPARE(cell->lineEdit()->text(), QStringLiteral("4"));
    QCOMPARE(cell->index(), 0);
}

// A removed pattern's number is not handed out again while another pattern
// has it, nor ever after: waypoints and records name patterns by number.
void TestScenarioEditing::weatherNumbersNeverRepeat()
{
    S3DVisualizerScenario *s = openScenario();
    SWeather3D *p0 = weather(s);
    SWeather3D *p1 = weather(s);
    SWeather3D *p2 = weather(s);
    QCOMPARE(QList<int>({p0->patternNumber(), p1->patternNumber(), p2->patternNumber()}), QList<int>({0, 1, 2}));
    s->removeComponent(p1);
    SWeather3D *p3 = weather(s);
    QCOMPARE(p3->patternNumber(), 3);
    // Found by number, not by place in the list: with 1 gone the patterns are 0, 2 and 3, so place
    // 2 would give p3 instead.
    QCOMPARE(s->weatherById(2), p2);
    // Now the highest number is removed. The next pattern gets 4, not 3, so the number cannot be
    // worked out as one above the highest still in use.
    s->removeComponent(p3);
    QCOMPARE(weather(s)->patternNumber(), 4);
    // A number a file gave is skipped when the counter reaches it.
    auto *loaded = new SWeather3D(s->rootHierarchy());
    // The counter has just given out 4 and would give 5 next. This pattern takes 5 by hand, so the
    // next new one has to pass over it and get 6.
    loaded->setPatternNumber(5);
    s->addWeatherPattern(loaded);
    QCOMPARE(weather(s)->patternNumber(), 6);
}

void TestScenarioEditing::waypointRemoval()
{
    S3DVisualizerScenario *s = openScenario();
    SHierarchy *root = s->rootHierarchy();
    QWidget window;
    root->setSplitView(&window);
    root->createScene();
    S3DScene *scene = root->scene();

    SNode3D *mobile = device(s);
    SWeather3D *pattern = weather(s);
    // Devices and weather patterns each keep waypoints of their own, so the same steps are run for
    // both kinds of owner.
    for (SAbstractComponent *owner : QList<SAbstractComponent *>{mobile, pattern}) {
        auto *first = new SWayPoint;
        auto *second = new SWayPoint;
        QVERIFY2(QFile::exists(first->iconPath()), qPrintable(first->iconPath()));
        first->setHierarchy(root);
        second->setHierarchy(root);
        if (owner == mobile) {
            mobile->addWaypoint(first);
            mobile->addWaypoint(second);
        } else {
            pattern->addWaypoint(first);
            pattern->addWaypoint(second);
        }
        QPointer<S3DModelObject> object = drawObject(scene, first);
        QPointer<SWayPoint> guard = first;
        // Cleared after the waypoints are added and drawn, so that the flag checked below can come
        // only from the removal.
        s->setModified(false);
        s->removeComponent(first);
        QVERIFY2(!guard, "the waypoint is deleted");
        QVERIFY(s->isModified());
        const auto &left = owner == mobile ? mobile->waypoints() : pattern->waypoints();
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().data(), second);
        // The waypoint that is left is numbered 0, so ids follow the place in the owner's list. An
        // id noted before a removal may name another waypoint afterwards.
        QCOMPARE(second->id(), 0);
        QVERIFY(!object);
    }

    // A waypoint no listed owner holds is not taken out unless forced.
    SWayPoint stray;
    s->setModified(false);
    s->removeWaypoint(&stray);
    QVERIFY(!s->isModified());

    // The owner's own destruction forces the call and deletes the waypoint
    // itself, once.
    QPointer<SWayPoint> kept = mobile->waypoints().first().data();
    s->removeComponent(mobile);
    QVERIFY(!kept);
}

void TestScenarioEditing::runAndTransientLinks()
{
    S3DVisualizerScenario *s = openScenario();
    // The removal below is asked by device id, so the devices are looked up by id and not by the
    // order they were made in.
    QHash<int, SNode3D *> byId;
    for (int i = 0; i < 6; ++i) {
        SNode3D *d = device(s);
        byId.insert(d->id(), d);
    }
    // Looking up an unknown id gives null, so this stops the test before a missing device could be
    // passed to join().
    QVERIFY(byId.value(3) && byId.value(5));
    // Four links join the same two devices. Two are run links from 3 to 5, one is a run link from
    // 5 to 3, and one from 3 to 5 is never registered as a run link. Only the first two meet both
    // conditions, direction and registration, so only they may go.
    QPointer<SLink3D> firstRun = join(s, byId.value(3), byId.value(5));
    QPointer<SLink3D> secondRun = join(s, byId.value(3), byId.value(5));
    QPointer<SLink3D> reverse = join(s, byId.value(5), byId.value(3));
    QPointer<SLink3D> designed = join(s, byId.value(3), byId.value(5));
    for (SLink3D *link : {firstRun.data(), secondRun.data(), reverse.data()})
        s->addRunLink(link);
    s->removeRunLinksBetween(0, 3, 5);
    QVERIFY(!firstRun && !secondRun);
    QVERIFY(reverse);
    QVERIFY(designed);
    // The run link list is checked as well as the links, since it must drop the two deleted links
    // and keep the reverse one.
    QCOMPARE(s->runLinks(), QList<SLink3D *>{reverse.data()});

    // Transient links go, the others stay.
    QPointer<SLink3D> transientA = join(s, byId.value(1), byId.value(2));
    // Made right after the first transient link, so the two stand side by side in the link list. A
    // walk that skipped the entry following a removed one would leave this one behind.
    QPointer<SLink3D> transientB = join(s, byId.value(2), byId.value(4));
    transientA->setTransient(true);
    transientB->setTransient(true);
    s->removeTransientLinks();
    QVERIFY(!transientA && !transientB);
    QVERIFY(reverse && designed);
}

// ---- topology queries --------------------------------------------------------

void TestScenarioEditing::topologyQueries()
{
    S3DVisualizerScenario *s = openScenario();
    QList<SNode3D *> d;
    for (int i = 0; i < 8; ++i)
        d.append(device(s));
    // Two links join the same pair in opposite directions. The earlier one must be found whichever
    // way round the ids are given.
    SLink3D *from7to3 = join(s, d.at(6), d.at(2));
    SLink3D *again = join(s, d.at(2), d.at(6));
    SSubnet3D *wired = subnet(s);
    s->addLink(new SLink3D(d.at(0), wired, SComponentKind::SubnetLink));
    // The first device is a member of both subnets, so the order of the subnet list decides which
    // one is found for it.
    SSubnet3D *other = subnet(s);
    s->addLink(new SLink3D(d.at(0), other, SComponentKind::SubnetLink));
    auto *unaddressed = new SSubnet3D(SComponentKind::WiredSubnet, s->rootHierarchy());
    s->addSubnet(unaddressed);
    QCOMPARE(unaddressed->subnetAddressText(), QStringLiteral("No Subnet Address Assigned"));

    struct Case
    {
        const char *name;
        bool holds;
    };
    const int id3 = d.at(2)->id();
    const int id7 = d.at(6)->id();
    // Every answer is worked out while this array is filled, before the variables further down are
    // set. That is why the Link 16 and pedestrian rows expect nothing here. Device 7 has two links
    // but only one leaves it, so end number 0 has an answer and 1 has none.
    const Case cases[] = {
        {"link between 3 and 7 is the earlier one, either order",
         s->findLinkBetween(id3, id7) == from7to3 && s->findLinkBetween(id7, id3) == from7to3 && again},
        {"no link between unlinked devices", !s->findLinkBetween(d.at(4)->id(), d.at(5)->id())},
        {"end number 0 finds the first link leaving the device", s->findLinkFromInterface(id7, 0) == from7to3},
        {"end number 1 finds nothing", !s->findLinkFromInterface(id7, 1)},
        {"the subnet holding a device is the first in the list", s->subnetContainingNode(d.at(0)->id()) == wired},
        {"no subnet holds an unknown id", !s->subnetContainingNode(9999)},
        {"position past the subnets", s->subnetAddressText(int(s->subnets().size())) == QLatin1String("Invalid address")},
        {"negative position", s->subnetAddressText(-1) == QLatin1String("Invalid address")},
        {"designed address text", s->subnetAddressText(int(s->subnets().indexOf(wired))) == wired->subnetAddressText()},
        {"address found", s->findSubnetByAddress(wired->subnetAddressText()) == wired},
        {"address text found ignoring case",
         s->findSubnetByAddress(QStringLiteral("no subnet ADDRESS assigned")) == unaddressed},
        {"no Link 16 subnet", !s->findLink16Subnet()},
        {"no pedestrian", !s->hasPedestrianMobilityNode()},
    };
    for (const Case &c : cases)
        QVERIFY2(c.holds, c.name);

    // Set on a subnet that is not the first, so the search has to go on past the ones without this
    // protocol.
    other->setVariable(new SModVariableEntry(QStringLiteral("MAC-PROTOCOL"), QStringLiteral("MAC-LINK-16"), 0));
    QCOMPARE(s->findLink16Subnet(), other);

    d.at(3)->setVariable(new SModVariableEntry(QStringLiteral("MOBILITY"), QStringLiteral("pedestrian-mobility"), 0));
    QVERIFY2(!s->hasPedestrianMobilityNode(), "the value is compared exactly");
    d.at(4)->setVariable(new SModVariableEntry(QStringLiteral("MOBILITY"), QStringLiteral("PEDESTRIAN-MOBILITY"), 0));
    QVERIFY(s->hasPedestrianMobilityNode());
}

void TestScenarioEditing::linkDirection()
{
    S3DVisualizerScenario *s = openScenario();
    SNode3D *a = device(s);
    SNode3D *b = device(s);
    SNode3D *lone = device(s);
    // The two devices differ along x only, so the unit direction from a to b is exactly (1, 0, 0)
    // and the way back is (-1, 0, 0).
    a->setDisplayPosition(0, 0, 0);
    b->setDisplayPosition(10, 0, 0);
    SLink3D *link = join(s, a, b);
    QVERIFY(link);
    // The interface numbers are read from the link itself, and 0 stands in where an end has no
    // interface.
    const int ka = link->sourceInterface() ? link->sourceInterface()->index() : 0;
    const int kb = link->destinationInterface() ? link->destinationInterface()->index() : 0;

    struct Case
    {
        const char *name;
        int id;
        int index;
        SVector3 expected;
    };
    // The last three rows give the look-up no link to go by, and it must answer (1, 0, 0) instead
    // of failing. Index ka + 7 is one the source device does not have.
    const Case cases[] = {
        {"source end points at the destination", a->id(), ka, SVector3(1, 0, 0)},
        {"destination end of a point-to-point link points back", b->id(), kb, SVector3(-1, 0, 0)},
        {"no link on that interface", a->id(), ka + 7, SVector3(1, 0, 0)},
        {"device without links", lone->id(), 0, SVector3(1, 0, 0)},
        {"unknown device", 9999, 0, SVector3(1, 0, 0)},
    };
    link->setPointToPoint(true);
    for (const Case &c : cases) {
        const SVector3 got = s->linkDirectionAt(c.id, c.index);
        // qFuzzyCompare works relative to the size of its values and is of no use around 0. Adding
        // 2 moves components from -1 to 1 into the range 1 to 3: a tiny rounding error against 0
        // would fail, while 2 plus that error against 2 passes.
        QVERIFY2(qFuzzyCompare(got.x + 2, c.expected.x + 2) && qFuzzyCompare(got.y + 2, c.expected.y + 2)
                     && qFuzzyCompare(got.z + 2, c.expected.z + 2),
                 c.name);
    }
}

// The look-ups answer from tables made after a change; each answer must be
// the list walk's, also after links come and go.
void TestScenarioEditing::indexedLookupsFollowChanges()
{
    S3DVisualizerScenario *s = openScenario();
    QList<SNode3D *> d;
    for (int i = 0; i < 5; ++i)
        d.append(device(s));
    SLink3D *first = join(s, d.at(0), d.at(1));
    // Asked before the links change, so that an answer already exists which the next steps make
    // out of date.
    QCOMPARE(s->findLinkBetween(d.at(0)->id(), d.at(1)->id()), first);
    // Runs the other way. Once the first link is gone this one must be found for the pair, and as
    // a link leaving d.at(1), while d.at(0) has no leaving link any more.
    SLink3D *second = join(s, d.at(1), d.at(0));
    s->removeLink(first);
    QCOMPARE(s->findLinkBetween(d.at(0)->id(), d.at(1)->id()), second);
    QCOMPARE(s->findLinkFromInterface(d.at(1)->id(), 0), second);
    QVERIFY(!s->findLinkFromInterface(d.at(0)->id(), 0));
    // The id is noted first, since the removal deletes the device. d.at(1) must not be used from
    // then on, and the loops at the end skip it.
    const int goneId = d.at(1)->id();
    s->removeComponent(d.at(1));
    QVERIFY(!s->findLinkBetween(d.at(0)->id(), goneId));

    // A subnet joined later, a member added by hand and a subnet gone are
    // seen at once.
    SSubnet3D *wired = subnet(s);
    const int id2 = d.at(2)->id();
    const int id3 = d.at(3)->id();
    // Asks only that it is not this subnet, which leaves room for another one to hold the device;
    // the list walk on the next step settles which.
    QVERIFY(s->subnetContainingNode(id2) != wired);
    QCOMPARE(s->subnetContainingNode(id2), walkSubnetContaining(s, id2));
    s->addLink(new SLink3D(d.at(2), wired, SComponentKind::SubnetLink));
    QCOMPARE(s->subnetContainingNode(id2), wired);
    QCOMPARE(s->subnetContainingNode(id2), walkSubnetContaining(s, id2));
    // Changes the subnet directly without going through the scenario, so the look-up has to notice
    // changes in membership as well as in its own lists.
    wired->addMember(id3);
    QCOMPARE(s->subnetContainingNode(id3), walkSubnetContaining(s, id3));
    s->removeComponent(wired);
    // The subnet is deleted by now; the pointer is only compared as an address and not read.
    QVERIFY(s->subnetContainingNode(id2) != wired);
    QCOMPARE(s->subnetContainingNode(id2), walkSubnetContaining(s, id2));

    for (int i = 0; i < d.size(); ++i)
        for (int j = 0; j < d.size(); ++j) {
            // The device at place 1 was deleted above, and reading its id would follow a dangling
            // pointer. All other pairs are asked in both orders, and each device with itself.
            if (i == 1 || j == 1)
                continue;
            QCOMPARE(s->findLinkBetween(d.at(i)->id(), d.at(j)->id()),
                     walkLinkBetween(s, d.at(i)->id(), d.at(j)->id()));
        }
}

// ---- link and application rules ---------------------------------------------

using Pair = std::function<QPair<SAbstractComponent *, SAbstractComponent *>(S3DVisualizerScenario *)>;
// As with Maker, a row holds a function that builds its two ends once the test has a scenario to
// put them in.
Q_DECLARE_METATYPE(Pair)

namespace {
// A device counts as an end system through this variable alone. For a plain one it is left unset
// rather than given another value.
SATM *atm(S3DVisualizerScenario *s, bool endSystem)
{
    auto *made = new SATM(0, s->rootHierarchy());
    s->addNode(made);
    if (endSystem)
        made->setVariable(new SModVariableEntry(QStringLiteral("ATM-END-SYSTEM"), QStringLiteral("YES"), 0));
    return made;
}

SSwitch3D *switchOf(S3DVisualizerScenario *s)
{
    auto *sw = new SSwitch3D(0, s->rootHierarchy());
    s->addSwitch(sw);
    return sw;
}

SSatellite *satelliteOf(S3DVisualizerScenario *s)
{
    auto *made = new SSatellite(0, s->rootHierarchy());
    s->addNode(made);
    return made;
}

// Feeds both rule tests from one list, so a pair added here is checked for links and for
// applications. The caller declares the columns first, and the flag must match them: link kind and
// warnings, or just the application answer.
void addPairs(bool withExpectedLink)
{
    using P = QPair<SAbstractComponent *, SAbstractComponent *>;
    const auto row = [withExpectedLink](const char *name, Pair pair, SComponentKind link, bool application,
                                        int warnings) {
        // Streaming into a row gives back a reference to that row, which the table owns, so the
        // remaining columns can be added to it below.
        auto &r = QTest::newRow(name) << pair;
        // The values go in by position, so the link kind must come before the warning count, just
        // as linkRules_data() declares them.
        if (withExpectedLink)
            r << int(link) << warnings;
        else
            r << application;
    };
    using K = SComponentKind;
    row("device, hierarchy", Pair([](S3DVisualizerScenario *s) { return P(device(s), s->rootHierarchy()); }),
        K::NoLink, false, 0);
    // The device is held in a variable so that both ends are the very same one; two calls to
    // device() would make two.
    row("device, itself", Pair([](S3DVisualizerScenario *s) {
            SNode3D *d = device(s);
            return P(d, d);
        }),
        K::Link, true, 0);
    row("two switches", Pair([](S3DVisualizerScenario *s) { return P(switchOf(s), switchOf(s)); }), K::Link, false, 0);
    row("device, switch", Pair([](S3DVisualizerScenario *s) { return P(device(s), switchOf(s)); }), K::Link, false, 0);
    row("wired subnet, switch", Pair([](S3DVisualizerScenario *s) { return P(subnet(s), switchOf(s)); }),
        K::SubnetLink, false, 0);
    row("wireless subnet, device",
        Pair([](S3DVisualizerScenario *s) { return P(subnet(s, K::WirelessSubnet), device(s)); }),
        K::WirelessSubnetLink, false, 0);
    row("wireless subnet, switch",
        Pair([](S3DVisualizerScenario *s) { return P(subnet(s, K::WirelessSubnet), switchOf(s)); }), K::NoLink,
        false, 0);
    // The ends are given the other way round from the row's name, which makes no difference
    // because the tests ask each pair in both orders.
    row("satellite, device", Pair([](S3DVisualizerScenario *s) { return P(device(s), satelliteOf(s)); }),
        K::SatelliteLink, false, 0);
    row("satellite, switch", Pair([](S3DVisualizerScenario *s) { return P(satelliteOf(s), switchOf(s)); }),
        K::NoLink, false, 0);
    row("ATM, ATM end system", Pair([](S3DVisualizerScenario *s) { return P(atm(s, false), atm(s, true)); }),
        K::AtmLink, false, 0);
    // An end system is treated like an ordinary device here: it gets a plain link to a device and
    // may carry an application, while a plain ATM device gets an ATM link and no application.
    row("device, ATM end system", Pair([](S3DVisualizerScenario *s) { return P(device(s), atm(s, true)); }),
        K::Link, true, 0);
    row("ATM end system, wireless subnet",
        Pair([](S3DVisualizerScenario *s) { return P(atm(s, true), subnet(s, K::WirelessSubnet)); }),
        K::WirelessSubnetLink, false, 0);
    // The one pair that shows a warning. The link is refused, yet an application between the two
    // is allowed.
    row("two ATM end systems", Pair([](S3DVisualizerScenario *s) { return P(atm(s, true), atm(s, true)); }),
        K::NoLink, true, 1);
    // Refused like two different end systems, but without a warning, so the rule must tell one
    // device given twice from two devices.
    row("ATM end system, itself", Pair([](S3DVisualizerScenario *s) {
            SATM *a = atm(s, true);
            return P(a, a);
        }),
        K::NoLink, true, 0);
    row("plain ATM devices", Pair([](S3DVisualizerScenario *s) { return P(atm(s, false), atm(s, false)); }),
        K::AtmLink, false, 0);
    // A null end must be refused, by both rules and on either side, without being read.
    row("missing end", Pair([](S3DVisualizerScenario *s) { return P(device(s), nullptr); }), K::NoLink, false, 0);
}
} // namespace

void TestScenarioEditing::linkRules_data()
{
    QTest::addColumn<Pair>("pair");
    QTest::addColumn<int>("link");
    QTest::addColumn<int>("warnings");
    addPairs(true);
}

void TestScenarioEditing::linkRules()
{
    QFETCH(Pair, pair);
    QFETCH(int, link);
    QFETCH(int, warnings);
    S3DVisualizerScenario *s = openScenario();
    const auto ends = pair(s);
    // Made after the ends are built, so only boxes shown by the two questions below are recorded.
    KelioTest::BoxRecorder recorder;
    QCOMPARE(int(s->isLinkAllowed(ends.first, ends.second)), link);
    QCOMPARE(int(s->isLinkAllowed(ends.second, ends.first)), link);
    // Once per question.
    QCOMPARE(recorder.boxes().size(), 2 * warnings);
    for (const KelioTest::ShownBox &box : recorder.boxes())
        QCOMPARE(box.text, QStringLiteral("Link is not allowed between two ATM End Systems"));
}

void TestScenarioEditing::applicationRule_data()
{
    QTest::addColumn<Pair>("pair");
    QTest::addColumn<bool>("allowed");
    addPairs(false);
}

void TestScenarioEditing::applicationRule()
{
    QFETCH(Pair, pair);
    QFETCH(bool, allowed);
    S3DVisualizerScenario *s = openScenario();
    const auto ends = pair(s);
    // The rule is a static function and judges by the two ends alone; the scenario is opened only
    // to build them in.
    QCOMPARE(S3DVisualizerScenario::isApplicationAllowed(ends.first, ends.second), allowed);
    QCOMPARE(S3DVisualizerScenario::isApplicationAllowed(ends.second, ends.first), allowed);
}

// ---- GSM cell ids ---------------------------------------------------------------

void TestScenarioEditing::gsmCellIds()
{
    S3DVisualizerScenario *s = openScenario();
    QCOMPARE(s->nextFreeGsmCellId(), 1);
    QCOMPARE(s->nextFreeGsmCellId(), 2);
    // An id that was given back is used before the counter goes on: after 1 and 2, releasing 1
    // gives 1 again and then 3.
    s->releaseGsmCellId(1);
    QCOMPARE(s->nextFreeGsmCellId(), 1);
    QCOMPARE(s->nextFreeGsmCellId(), 3);

    // During a cut the answer is 0 and no id is used up, as the 4 that follows the 3 given before
    // shows.
    SVisualizerApp::instance()->setCutInProgress(true);
    QCOMPARE(s->nextFreeGsmCellId(), 0);
    SVisualizerApp::instance()->setCutInProgress(false);
    QCOMPARE(s->nextFreeGsmCellId(), 4);

    // Ids devices hold, on the device or on an interface, are skipped,
    // released or counted.
    SNode3D *station = device(s);
    station->setVariable(new SModVariableEntry(QStringLiteral("DUMMY-GSM-CELL-ID"), QStringLiteral("5"), 0));
    SNode3D *peer = device(s);
    QVERIFY(join(s, station, peer));
    // The station was joined as the source, so the source interface of its first link is its own.
    SInterface *interface = station->links().first()->sourceInterface();
    QVERIFY(interface);
    interface->setVariable(new SModVariableEntry(QStringLiteral("DUMMY-GSM-CELL-ID"), QStringLiteral("7"), 0));
    // The interface still holds 7, so releasing it must not make it the next answer. The counter
    // stands at 5, which the station holds, so 6 comes next; then 7 is passed over and 8 follows.
    s->releaseGsmCellId(7);
    QCOMPARE(s->nextFreeGsmCellId(), 6);
    QCOMPARE(s->nextFreeGsmCellId(), 8);
}

// ---- the canvas selection -------------------------------------------------------

void TestScenarioEditing::deleteSelection()
{
    S3DVisualizerScenario *s = openScenario();
    SHierarchy *root = s->rootHierarchy();
    QWidget window;
    root->setSplitView(&window);
    root->createScene();
    S3DScene *scene = root->scene();
    QPointer<SNode3D> a = device(s);
    QPointer<SNode3D> b = device(s);
    QPointer<SNode3D> c = device(s);
    QPointer<SLink3D> ab = join(s, a, b);
    QPointer<SLink3D> bc = join(s, b, c);
    // An element that already has an object is left as it is, so that no element ends up drawn
    // twice.
    for (SAbstractComponent *element : QList<SAbstractComponent *>{a, b, c})
        if (!drawn(scene, element))
            drawObject(scene, element);

    // Plain addresses are kept because the guards read null after the deletion, and null would
    // match any object without an element. They are only compared, never followed.
    const SAbstractComponent *rawA = a.data();
    const SAbstractComponent *rawAb = ab.data();
    // Only the two outer devices are selected. Neither link is, so both must go because they lose
    // an end, and b must stay although it loses both its links.
    s->selectComponents({a.data(), c.data()});
    QList<SAbstractComponent *> selected;
    s->selectedComponents(selected);
    QCOMPARE(selected.size(), 2);
    QVERIFY(selected.contains(a.data()) && selected.contains(c.data()));

    // Not shown: nothing goes.
    s->setCurrentHierarchy(root);
    s->deleteSelection();
    QVERIFY(a && c);

    // While a run is on, nothing goes either.
    window.show();
    // Deletion depends on the canvas being shown, so the test waits for the window to be on screen
    // before the next attempts; otherwise nothing would be deleted for the earlier reason.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The selection is still in place and the window is shown, so the run state alone holds the
    // deletion back. With state 1 below, the same call goes through.
    s->guiStates()->setRunState(2);
    s->deleteSelection();
    QVERIFY(a && c);

    s->guiStates()->setRunState(1);
    s->deleteSelection();
    QVERIFY(!a && !c);
    QVERIFY(!ab && !bc);
    QVERIFY(b);
    QVERIFY(drawn(scene, b));
    const int before = scene->objectCount();
    for (S3DObject *object : scene->objects())
        QVERIFY2(object->component() != rawA && object->component() != rawAb, "no object of a deleted element");
    QCOMPARE(scene->objectCount(), before);
    // The list still holds the addresses of the two deleted devices, so it is emptied before it is
    // filled again.
    selected.clear();
    s->selectedComponents(selected);
    QVERIFY(selected.isEmpty());
}

// Supplies main() and runs the slots in the order they are declared. The moc output is included
// after it because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestScenarioEditing)
#include "tst_scenarioediting.moc"
