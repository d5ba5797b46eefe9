// Scenario root, scenario-level settings, the visualizer's scenario list and
// the device model library.

#include "support/TestSupport.h"

#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SAnnotation.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SNodeGroup.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/SSimulationAlert.h"
#include "Visualizer/SimLink/SEventHandlers.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"
#include "Visualizer/Views/SCentralTabWidget.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Wizards/SNodePlacementManagerWizard.h"
#include "Wizards/SRouterModelLibrary.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidgetItem>
#include <QRandomGenerator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>

namespace {
// The directory macro has to expand to a string literal, because it is joined to the path behind
// it before QStringLiteral sees it. Only the file name is added at run time.
QString dataPath(const QString &name)
{
    return QStringLiteral(KELIO_TEST_DATA_DIR "/Visualizer/data/") + name;
}

using KelioTest::openScenario;
using KelioTest::closeAll;

// Builds the device under the root hierarchy and registers it. The tests do not delete the result:
// it goes with the scenario or through removeComponent, and the returned pointer is invalid from
// then on. An id already in use is not refused, so two calls with id 5 give two devices.
SNode3D *addDevice(S3DVisualizerScenario *scenario, int id)
{
    auto *device = new SNode3D(id, scenario->rootHierarchy());
    scenario->addNode(device);
    return device;
}

// Drops getVariable's result, so a missing entry and an entry with an empty value both come back
// as an empty string. Where that difference matters, ask hasVariable. The index defaults to 0, and
// an entry stored under another index is not found without naming it.
QString variable(const SModVariables &list, const QString &keyword, int index = 0)
{
    QString value;
    list.getVariable(keyword, index, value);
    return value;
}
} // namespace

// Qt Test runs the private slots as test functions, in the order declared here. They share one
// application object with its scenario list, error log, clipboard and mode flags, so a test has to
// cope with what earlier ones left in the log, and cleanup resets the rest that matters between
// tests.
class TestModelScenario : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test recognises this name and the next one: this runs once before the first test, cleanup
    // after each test function and each data row, also when a check has failed.
    void initTestCase();
    void cleanup();

    void newScenario();
    void addNodeRefusesBadIds();
    void nodeIndexAndComponentIndex();
    void freeDeviceIds();
    void releasedIds();
    // The pairing goes by name. Qt Test calls the slot with the _data suffix to fill the table and
    // then runs the function of the same name once per row, so the two have to be renamed
    // together.
    void parameterListMatchesPlainList_data();
    void parameterListMatchesPlainList();
    void otherAllocators();
    void interfaceRegistry();
    void componentsInHierarchy();
    void hoverPreference();
    void batchErrorLog();
    void batchErrorLogCannotOpen();

    void defaultHeader();
    void latLonHeader();
    void headerTerrainTokens_data();
    void headerTerrainTokens();
    void headerBadInput_data();
    void headerBadInput();
    void backgroundImage();
    void parsePoint_data();
    void parsePoint();
    void settingsQueries();

    void scenarioDeletedOnce();
    void closingTouchesNoOtherScenario();
    void closingLinksAndNumbersNothing();
    void scenarioList();
    void clipboard();

    void memberListWriting_data();
    void memberListWriting();
    void memberListReading_data();
    void memberListReading();
    void memberSets();

    void nodeGroupListWriting_data();
    void nodeGroupListWriting();
    void nodeGroupListReading_data();
    void nodeGroupListReading();
    void nodeGroupPlacesMembers();
    void nodeGroupMembersLeaving_data();
    void nodeGroupMembersLeaving();
    void nodeGroupOwnScenario();
    void nodeGroupSettingsAndArea();
    void nodeGroupsAfterRemoval();
    void removeGroup_data();
    void removeGroup();
    void addGroupNamingAndMerging();
    void defaultNodePlacement_data();
    void defaultNodePlacement();
    void removedMemberReplacesGroup();

    void modelFileReading();
    void modelIndexBeyondSixteenBits();
    void modelWriteReadsBack();
    void installedModels();
    void applyModel();

    // ---- file state and alerts ----
    void tabTitles_data();
    void tabTitles();
    void modifiedOnlyInDesignMode();
    void recordLines_data();
    void recordLines();
    void recordFileCannotOpen();
    void displaySettingsFile();
    void loadFromFileHangsUnlinkedDevices();
    void findAlertIgnoresCase();
    void alertCommands();
    void alertFieldsThatBreakTheCommand_data();
    void alertFieldsThatBreakTheCommand();
    void resetAlerts();
    void alertLevelIcons_data();
    void alertLevelIcons();

private:
    // Each scenario opened for a tab-title test gets a tab of its own, in
    // the visualizer's order, and a view, so that it counts as shown.
    S3DVisualizerScenario *openShownScenario(const QString &path);
    // Owns the pages put into the tab widget. A page also serves as the split view of a root
    // hierarchy, so it must outlive that link; cleanup therefore detaches the views and removes
    // the tabs before it empties this list.
    std::vector<std::unique_ptr<QWidget>> m_pages;
    // Made by the first test that needs tabs and kept for the tests after it, since cleanup
    // empties the tab widget but leaves the canvas alone.
    std::unique_ptr<QWidget> m_canvas;
    // The test class is a friend of nobody here: commands are observed from outside, through the
    // signal the event receiver emits.
    QStringList sentCommands(S3DVisualizerScenario *scenario, const std::function<void()> &action);

    // Held as a member because a local in initTestCase would be destroyed before the first test
    // ran. Tests such as hoverPreference create and delete files below the home path long after
    // that.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

// The home and KELIO_HOME are set before the application object is first asked for, so that
// whatever it reads while it is created already comes from the test's own directories. applyModel
// later relies on KELIO_HOME being the stage directory.
void TestModelScenario::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    SVisualizerApp::instance();
}

// Puts the shared application back to a neutral state. A failed check returns from its test at
// once, so the lines at the end of a test that undo its changes may not have run; the steps here
// do not depend on them.
void TestModelScenario::cleanup()
{
    // The views belong to the tests, not to the hierarchies. They are detached first, while the
    // scenarios still exist, so that closing does not work with a widget that is about to go.
    for (const QPointer<S3DVisualizerScenario> &scenario : SVisualizerApp::instance()->scenarios())
        if (scenario && scenario->rootHierarchy())
            scenario->rootHierarchy()->setSplitView(nullptr);
    closeAll();
    // QTabWidget::removeTab takes a page out without deleting it. The pages themselves are
    // destroyed afterwards, by clearing m_pages.
    if (SCentralTabWidget *tabs = SVisualizerApp::instance()->gui()->centralTabWidget())
        while (tabs->count() > 0)
            tabs->removeTab(0);
    m_pages.clear();
    SVisualizerApp *app = SVisualizerApp::instance();
    // These flags are application-wide. A cut left in progress, for example, would make
    // nextFreeNodeId answer 0 in the tests that follow.
    app->setCutInProgress(false);
    app->setBatchExperimentRunning(false);
    app->gui()->setBatchMode(false);
}

// ---- scenario root -------------------------------------------------------

void TestModelScenario::newScenario()
{
    S3DVisualizerScenario *scenario = openScenario();
    SHierarchy *root = scenario->rootHierarchy();
    QVERIFY(root);
    // The root takes hierarchy id 0, which is why the first free hierarchy id checked further down
    // is 1.
    QCOMPARE(root->id(), 0);
    QCOMPARE(scenario->hierarchies().size(), 1);
    QCOMPARE(scenario->currentHierarchy().data(), root);
    // A new scenario already has one group, the default group with number 0, at the front of the
    // list. Later tests reach it with groups().first() and expect added groups behind it.
    QCOMPARE(scenario->groups().size(), 1);
    SGroupData *group = scenario->groups().first();
    QCOMPARE(group->groupName(), QStringLiteral("default"));
    QCOMPARE(group->groupIndex(), 0);
    QCOMPARE(group->groupNumber(), 0);
    QCOMPARE(variable(*group, QStringLiteral("NODE-PLACEMENT")), QStringLiteral("FILE"));
    QVERIFY(scenario->nodes().isEmpty() && scenario->links().isEmpty() && scenario->switches().isEmpty());
    // Walks the kinds by their numeric codes from 0 up to and including Unset. A kind given a code
    // above Unset would not be covered by this loop.
    for (int code = 0; code <= int(SComponentKind::Unset); ++code)
        QVERIFY(scenario->componentsOfType(SComponentKind(code)).isEmpty());
    QCOMPARE(scenario->configGlobal()->hierarchy(), root);
    QVERIFY(root->isTopLevel());
    QCOMPARE(root->bounds(), QRectF(0, 0, 1500, 1500));
    QCOMPARE(variable(*root, QStringLiteral("DUMMY-ALTITUDES")), QStringLiteral("0 1500"));
    QCOMPARE(scenario->nextFreeHierarchyId(), 1);
    // Creating the root, the default group and their parameters must not count as a change by the
    // user, so the scenario starts out unmodified.
    QVERIFY(scenario->isInteractive());
    QVERIFY(!scenario->isModified());
}

// An id of 0 or below is refused by addNode. The devices have no hierarchy, so the 0 stays a 0
// instead of being replaced by the next free id, and as the scenario does not take them over they
// can live on the stack.
void TestModelScenario::addNodeRefusesBadIds()
{
    S3DVisualizerScenario *scenario = openScenario();
    S3DGui *gui = SVisualizerApp::instance()->gui();
    // The log collects messages over the whole run. The size is noted here and only the lines
    // behind it are compared, so messages of earlier tests do not disturb the check.
    const qsizetype logged = gui->errorLogMessages().size();
    SNode3D device(0, nullptr);
    scenario->addNode(&device);
    SNode3D negative(-3, nullptr);
    scenario->addNode(&negative);
    QVERIFY(scenario->nodes().isEmpty());
    QVERIFY(scenario->componentsOfType(SComponentKind::Device).isEmpty());
    QCOMPARE(gui->errorLogMessages().mid(logged),
             (QStringList{QStringLiteral("Incorrect NodeId 0, The Node Id should be greater than 0.\n"),
                          QStringLiteral("Incorrect NodeId -3, The Node Id should be greater than 0.\n")}));
}

void TestModelScenario::nodeIndexAndComponentIndex()
{
    S3DVisualizerScenario *scenario = openScenario();
    SNode3D *first = addDevice(scenario, 5);
    // Two devices may carry the same id. The list keeps both, while the lookup by id answers with
    // the one added later.
    SNode3D *second = addDevice(scenario, 5);
    QCOMPARE(scenario->nodes().size(), 2);
    QCOMPARE(scenario->getNodeById(5), second);
    // Switches share the id space and the lookup with devices: id 9 counts as a used device id
    // although no device has it.
    auto *sw = new SSwitch3D(9, scenario->rootHierarchy());
    scenario->addSwitch(sw);
    QCOMPARE(scenario->getNodeById(9), sw);
    QVERIFY(scenario->isDeviceIdUsed(9));
    QVERIFY(scenario->indexedComponents().contains(sw));

    // Removing the later namesake leaves the earlier one findable.
    scenario->removeComponent(second);
    QCOMPARE(scenario->getNodeById(5), first);
    QVERIFY(scenario->isDeviceIdUsed(5));
    scenario->removeComponent(first);
    QVERIFY(!scenario->getNodeById(5));
    QVERIFY(!scenario->isDeviceIdUsed(5));

    S3DVisualizerScenario *other = openScenario();
    addDevice(other, 2);
    addDevice(other, 10);
    // Ids 2 and 10 were added in that order, yet 10 comes first. Code that walks the indexed
    // components cannot count on ascending numbers.
    const QList<SAbstractComponent *> indexed = other->indexedComponents();
    QCOMPARE(indexed.size(), 2);
    QCOMPARE(indexed.first()->id(), 10);
}

void TestModelScenario::freeDeviceIds()
{
    S3DVisualizerScenario *scenario = openScenario();
    for (int id : {1, 2, 4})
        addDevice(scenario, id);
    // Asking for an id also reserves it. With 1, 2 and 4 in use the first answer is 3 and the
    // second is 5, although no device 3 has been made in between.
    QCOMPARE(scenario->nextFreeNodeId(), 3);
    QCOMPARE(scenario->nextFreeNodeId(), 5);

    SVisualizerApp::instance()->setCutInProgress(true);
    // While a cut is in progress the answer is 0 and nothing is used up: the next call after it
    // gives 6, the number that was due anyway.
    QCOMPARE(scenario->nextFreeNodeId(), 0);
    SVisualizerApp::instance()->setCutInProgress(false);
    QCOMPARE(scenario->nextFreeNodeId(), 6);

    // A device placed without an id draws the next free one.
    auto *placed = new SNode3D(0, scenario->rootHierarchy());
    QCOMPARE(placed->id(), 7);
    scenario->addNode(placed);
}

void TestModelScenario::parameterListMatchesPlainList_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("pairs");
    // Few pairs keep a list short; many make it long enough to be indexed,
    // and the removals bring it back below that length again.
    for (quint32 seed : {1u, 2u, 3u}) {
        // With 12 pairs there are the keywords K0 to K11, all at index 0. An index move then
        // changes nothing, and removing array index 0 empties the list at one stroke.
        QTest::addRow("short, seed %u", seed) << seed << 12;
        // With 90 pairs there are 15 keywords at the indexes 0 to 5, so index moves can put two
        // entries on the same pair.
        QTest::addRow("long, seed %u", seed) << seed << 90;
    }
}

// Random stores, removals, index moves (which make duplicate pairs) and
// copies against a plain list where the first entry of a pair answers.
void TestModelScenario::parameterListMatchesPlainList()
{
    QFETCH(quint32, seed);
    QFETCH(int, pairs);
    // One entry of the reference list. Its position matters too: when two entries share a keyword
    // and an index, the one nearer the front answers.
    struct Plain
    {
        QString keyword;
        int index;
        QString value;
    };
    // The generator is seeded from the row, so a failing row repeats the same sequence of
    // operations on the next run.
    QRandomGenerator random(seed);
    auto list = std::make_unique<SModVariables>();
    QList<Plain> plain;
    // A pair number stands for a keyword and an index together. Pair 47, for example, is K2 at
    // index 3, since 47 % 15 is 2 and 47 / 15 is 3.
    auto keywordOf = [&](int pair) { return QStringLiteral("K%1").arg(pair % 15); };
    auto indexOf = [&](int pair) { return pair / 15; };
    auto firstOf = [&](const QString &keyword, int index) -> qsizetype {
        for (qsizetype i = 0; i < plain.size(); ++i)
            if (plain.at(i).keyword == keyword && plain.at(i).index == index)
                return i;
        return -1;
    };
    for (int step = 0; step < 1500; ++step) {
        const int pair = int(random.bounded(pairs));
        const QString keyword = keywordOf(pair);
        const int index = indexOf(pair);
        const int op = int(random.bounded(100));
        // Out of 100 draws, 55 store, 25 remove one pair, 5 remove a whole array index, 12 move an
        // entry to another index and 3 replace the list by a copy. Stores are the largest share,
        // so the list grows between the bigger removals.
        if (op < 55) {
            // About one store in twenty carries an empty value. Such a store is ignored by the
            // list: it adds no entry and leaves an existing value as it was, so the reference list
            // is not touched either.
            const QString value = random.bounded(20) == 0 ? QString() : QString::number(step);
            list->addVariable(keyword, value, index);
            if (!value.isEmpty()) {
                const qsizetype at = firstOf(keyword, index);
                if (at >= 0)
                    plain[at].value = value;
                else
                    plain.append({keyword, index, value});
            }
        } else if (op < 80) {
            // The keyword is passed in lower case although it was stored in upper case, which
            // shows that removal ignores case. Of two entries with the same pair only the first
            // goes, hence the break in the loop below.
            list->removeVariable(keyword.toLower(), index);
            for (qsizetype i = 0; i < plain.size(); ++i)
                if (plain.at(i).index == index && plain.at(i).keyword == keyword) {
                    plain.removeAt(i);
                    break;
                }
        } else if (op < 85) {
            list->removeArrayIndex(index);
            plain.removeIf([index](const Plain &p) { return p.index == index; });
        } else if (op < 97) {
            // An empty list has no entry to move. Skipping the rest of the step loses nothing, as
            // neither list has changed since the last comparison.
            if (plain.isEmpty())
                continue;
            const qsizetype at = random.bounded(plain.size());
            // A move changes the index of the entry but not its place in the list. That place
            // decides which of two entries with the same pair answers, so the reference entry is
            // changed in place as well.
            list->setEntryIndex(list->variables().at(at), index);
            plain[at].index = index;
        } else {
            // The source is destroyed as soon as the copy takes its place. The comparisons that
            // follow therefore fail if the copy still leans on entries of the old list.
            list = std::make_unique<SModVariables>(*list);
        }
        QCOMPARE(list->variables().size(), plain.size());
        for (int probe = 0; probe < pairs; ++probe) {
            const qsizetype at = firstOf(keywordOf(probe), indexOf(probe));
            // The marker text shows that getVariable leaves its output argument alone when the
            // pair is not found. A miss that cleared the text would be caught by the comparison
            // below.
            QString value = QStringLiteral("absent");
            const bool found = list->getVariable(keywordOf(probe), indexOf(probe), value);
            QCOMPARE(found, at >= 0);
            QCOMPARE(list->hasVariable(keywordOf(probe), indexOf(probe)), at >= 0);
            QCOMPARE(value, at >= 0 ? plain.at(at).value : QStringLiteral("absent"));
        }
    }
    // The probes see only the first entry of a pair. This last pass compares the entries one by
    // one, so the order and the hidden duplicates have to agree as well.
    for (qsizetype i = 0; i < plain.size(); ++i) {
        QCOMPARE(list->variables().at(i)->keyword, plain.at(i).keyword);
        QCOMPARE(list->variables().at(i)->index, plain.at(i).index);
        QCOMPARE(list->variables().at(i)->value, plain.at(i).value);
    }
}

void TestModelScenario::releasedIds()
{
    S3DVisualizerScenario *scenario = openScenario();
    // Released ids are handed out before fresh ones and the smallest goes first: 7 and 2 come back
    // as 2 and then 7, even though id 1 has not been used in this scenario.
    scenario->releaseComponentId(7);
    scenario->releaseComponentId(2);
    QCOMPARE(scenario->nextFreeNodeId(), 2);
    QCOMPARE(scenario->nextFreeNodeId(), 7);

    scenario->releaseComponentId(5);
    scenario->releaseComponentId(3);
    scenario->releaseComponentId(5);
    // The pool stays in ascending order whatever the order of release, and it does not merge
    // repeats: 5 released twice is held twice.
    QCOMPARE(scenario->releasedComponentIds(), (QList<int>{3, 5, 5}));

    // A released id that is in use again is skipped.
    S3DVisualizerScenario *other = openScenario();
    addDevice(other, 1);
    other->releaseComponentId(1);
    QCOMPARE(other->nextFreeNodeId(), 2);

    // Removing a device gives its id back.
    SNode3D *device = addDevice(other, 8);
    // Membership in the default group is set up by hand to show that removeComponent clears it
    // along with the device. The id goes back to the pool, so 8 is the next answer instead of the
    // fresh number 3.
    other->groups().first()->addMember(8);
    other->removeComponent(device);
    QVERIFY(!other->groups().first()->memberIds().contains(8));
    QCOMPARE(other->nextFreeNodeId(), 8);
}

void TestModelScenario::otherAllocators()
{
    S3DVisualizerScenario *scenario = openScenario();
    for (int i = 0; i < 3; ++i) {
        // A subnet made under a hierarchy draws its id in the constructor. The loop adds the
        // subnet before making the next, and the ids run 1, 2, 3.
        auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, scenario->rootHierarchy());
        QCOMPARE(subnet->id(), i + 1);
        scenario->addSubnet(subnet);
    }
    // The address manager's hidden subnet takes an id as well.
    S3DVisualizerScenario *fresh = openScenario();
    for (int id : {1, 2, 3}) {
        // Without a hierarchy there is no scenario to draw an id from, so the ids are set by hand
        // before the subnets are added.
        auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, nullptr);
        subnet->setId(id);
        fresh->addSubnet(subnet);
    }
    QCOMPARE(fresh->nextSubnetOrLinkId(), 4);
    // subnetAt takes a position counted from 0, not an id: position 1 holds the subnet with id 2.
    // A position past the end gives null instead of failing.
    QCOMPARE(fresh->subnetAt(1)->id(), 2);
    QVERIFY(!fresh->subnetAt(3));

    // The pool of AS ids has its own rules. Releasing 0 is ignored and a second release of 4 is
    // merged with the first, unlike the pool of component ids. After 2 and 4 are used up the fresh
    // count starts with 1.
    scenario->releaseAsId(0);
    scenario->releaseAsId(4);
    scenario->releaseAsId(4);
    scenario->releaseAsId(2);
    QCOMPARE(scenario->nextFreeAsId(), 2);
    QCOMPARE(scenario->nextFreeAsId(), 4);
    QCOMPARE(scenario->nextFreeAsId(), 1);
}

void TestModelScenario::interfaceRegistry()
{
    S3DVisualizerScenario *scenario = openScenario();
    SNode3D *a = addDevice(scenario, 1);
    auto *sw = new SSwitch3D(2, scenario->rootHierarchy());
    scenario->addSwitch(sw);
    SNode3D *b = addDevice(scenario, 3);
    auto *link = new SLink3D(sw, b, SComponentKind::Link);
    // A device comes with a default interface, but for the switch side of the link one is made by
    // hand here. It reaches the registry through the link that refers to it.
    auto *switchSide = new SInterface(sw, 0);
    link->setSourceInterface(switchSide);
    link->setDestinationInterface(b->defaultInterface());
    scenario->addLink(link, true);

    scenario->rebuildInterfaceRegistry();
    // The expected order is by origin, not by time of adding: the default interfaces of the
    // devices come first, then the one found on the link, although the switch was added before the
    // second device.
    const QList<SAbstractComponent *> expected{a->defaultInterface().data(), b->defaultInterface().data(),
                                                switchSide};
    QCOMPARE(scenario->componentsOfType(SComponentKind::Interface), expected);
    // The link lives on until the scenario closes. It has to let go of the interface before that
    // is deleted, or it would keep a dangling pointer.
    link->setSourceInterface(nullptr);
    delete switchSide;
}

void TestModelScenario::componentsInHierarchy()
{
    S3DVisualizerScenario *scenario = openScenario();
    SHierarchy *root = scenario->rootHierarchy();
    auto *child = new SHierarchy(-1, scenario, root);
    scenario->addHierarchy(child);
    SNode3D *outer = addDevice(scenario, 1);
    auto *inner = new SNode3D(2, child);
    scenario->addNode(inner);
    // The link joins a device in the root with one in the child hierarchy. One end inside is
    // enough for it to count as part of the child, as the list below shows.
    auto *link = new SLink3D(outer, inner, SComponentKind::Link);
    scenario->addLink(link, true);
    auto *note = new SAnnotation(child);
    scenario->addAnnotation(note);

    QList<SAbstractComponent *> inChild;
    scenario->componentsInHierarchy(child, inChild);
    // The result comes in a fixed order: devices, then annotations, then links.
    QCOMPARE(inChild, (QList<SAbstractComponent *>{inner, note, link}));

    QList<SAbstractComponent *> positioned;
    scenario->positionedElements(positioned);
    QVERIFY(positioned.contains(child) && positioned.contains(outer) && positioned.contains(note));
    QVERIFY(!positioned.contains(root));

    // Removing the child hierarchy takes its members and the crossing link.
    QPointer<SNode3D> watchInner(inner);
    QPointer<SLink3D> watchLink(link);
    scenario->removeComponent(child);
    QVERIFY(!watchInner && !watchLink);
    QCOMPARE(scenario->nodes(), QList<SNode3D *>{outer});
    // Left without links, the device hangs on the default wireless subnet.
    QCOMPARE(outer->links().size(), 1);
    QCOMPARE(outer->links().first()->destination(), scenario->subnetAddressManager()->existingPointToPointSubnet());
    QCOMPARE(scenario->hierarchies().size(), 1);
}

// The preference is read when a scenario is created. The first one is made before the file exists
// and reports no hovering; one created after the copy reports it.
void TestModelScenario::hoverPreference()
{
    S3DVisualizerScenario *plain = openScenario();
    QVERIFY(!plain->hoverWhileAnimating());
    const QString folder = QDir::homePath() + QStringLiteral("/.kelioUserDir/kelio_5_1");
    QVERIFY(QDir().mkpath(folder));
    // QFile::copy does not overwrite an existing file, so an old one has to go first. The copy is
    // removed at the end as well, or the scenarios of later tests would pick the preference up.
    QFile::remove(folder + QStringLiteral("/preferences.ini"));
    QVERIFY(QFile::copy(dataPath(QStringLiteral("preferences.ini")), folder + QStringLiteral("/preferences.ini")));
    S3DVisualizerScenario *hovering = openScenario();
    QVERIFY(hovering->hoverWhileAnimating());
    QFile::remove(folder + QStringLiteral("/preferences.ini"));
}

void TestModelScenario::batchErrorLog()
{
    QTemporaryDir work;
    const QString old = QDir::currentPath();
    // ErrorLog.txt is opened by its bare name, relative to the current directory. Moving to a
    // temporary directory keeps the log away from the place the tests were started in.
    QDir::setCurrent(work.path());
    {
        // The inner block closes the old log before batch mode opens the same name. Its text must
        // be gone at the end, so the first scenario of a batch run starts the file afresh.
        QFile stale(QStringLiteral("ErrorLog.txt"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("from an earlier run\n");
    }
    S3DGui *gui = SVisualizerApp::instance()->gui();
    gui->setBatchMode(true);
    openScenario();
    gui->writeToErrorLog(QStringLiteral("failure reason"));
    // A message of blanks alone does not reach the file: the expected content further down has two
    // lines for three messages.
    gui->writeToErrorLog(QStringLiteral("   "));
    // The fresh scenario made after a failed load keeps the reasons.
    openScenario();
    gui->writeToErrorLog(QStringLiteral("second scenario"));
    closeAll();
    gui->setBatchMode(false);

    QFile log(QStringLiteral("ErrorLog.txt"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(log.readAll()), QStringLiteral("failure reason\nsecond scenario\n"));
    // The directory is left before the QTemporaryDir object removes it at the end of the function.
    QDir::setCurrent(old);
}

void TestModelScenario::batchErrorLogCannotOpen()
{
    QTemporaryDir work;
    const QString old = QDir::currentPath();
    QDir::setCurrent(work.path());
    // A directory that bears the log's name makes opening it for writing fail, whatever rights the
    // user running the tests has.
    QVERIFY(QDir().mkdir(QStringLiteral("ErrorLog.txt")));
    S3DGui *gui = SVisualizerApp::instance()->gui();
    gui->setBatchMode(true);
    S3DVisualizerScenario *scenario = openScenario();
    // The failure is reported through the message list, and the scenario is still set up with its
    // root. Writing another message without an open file must then do no harm.
    QVERIFY(gui->errorLogMessages().contains(QStringLiteral("Could not open ErrorLog.txt file for writing.")));
    QVERIFY(scenario->hierarchies().size() == 1);
    gui->writeToErrorLog(QStringLiteral("still usable"));
    gui->setBatchMode(false);
    QDir::setCurrent(old);
}

// ---- scenario-level settings --------------------------------------------

void TestModelScenario::defaultHeader()
{
    // The header is read by position. Counting from 0, token 1 is the coordinate system, 2 and 3
    // the south-west corner, 5 and 6 the terrain size, 8 the simulation time and 9 the experiment
    // name. latLonHeader confirms the corner positions with values that are not zero.
    SConfigGlobal settings(QStringLiteral("0 0 0 0 0 1500 1500 0 3000 Borvale "));
    const SScenarioSettings *s = settings.settings();
    QCOMPARE(s->coordinateSystem, 0);
    QCOMPARE(s->terrainDimensions[0], 1500.0);
    QCOMPARE(s->terrainDimensions[1], 1500.0);
    // In a Cartesian scenario the corners in degrees are not taken from the zeros in the header.
    // They keep their defaults, 34, -120 and 35, -119, while the terrain size comes from the
    // header.
    QCOMPARE(s->southWestCorner[0], 34.0);
    QCOMPARE(s->southWestCorner[1], -120.0);
    QCOMPARE(s->northEastCorner[0], 35.0);
    QCOMPARE(s->northEastCorner[1], -119.0);
    QCOMPARE(*settings.terrainRect(), QRectF(0, 0, 1500, 1500));
    QCOMPARE(s->simulationTime, qint64(3000));
    QCOMPARE(s->experimentNameText, QStringLiteral("Borvale"));
    QCOMPARE(variable(settings, QStringLiteral("COORDINATE-SYSTEM")), QStringLiteral("CARTESIAN"));
    QCOMPARE(variable(settings, QStringLiteral("TERRAIN-DIMENSIONS")), QStringLiteral("(1500, 1500)"));
    QCOMPARE(s->nodePlacement, 4);
    QCOMPARE(s->seed, 1);
    QVERIFY(!s->hasBackgroundImage);
    QVERIFY(s->terrainFiles.isEmpty());
    QCOMPARE(s->terrainDataType, 4);
    QCOMPARE(s->terrainFeatureType, 2);
    QCOMPARE(settings.type(), SComponentKind::ScenarioLevel);
    QCOMPARE(settings.propertyType(), QStringLiteral("ScenarioLevel"));

    // Without a header the settings start with the same Cartesian terrain of 1500 by 1500 and the
    // same placement code as the header above gives.
    SConfigGlobal defaults;
    QCOMPARE(variable(defaults, QStringLiteral("COORDINATE-SYSTEM")), QStringLiteral("CARTESIAN"));
    QCOMPARE(*defaults.terrainRect(), QRectF(0, 0, 1500, 1500));
    QCOMPARE(defaults.settings()->nodePlacement, 4);
}

void TestModelScenario::latLonHeader()
{
    // In a latitude/longitude header the size tokens are extents in degrees added to the corner:
    // latitude 10 + 1 gives 11 and longitude 20 + 2 gives 22. Quotes keep the two words of the
    // name together.
    SConfigGlobal settings(QStringLiteral("0 1 10 20 0 1 2 0 5 \"My Run\""));
    const SScenarioSettings *s = settings.settings();
    QCOMPARE(s->coordinateSystem, 1);
    QCOMPARE(s->southWestCorner[0], 10.0);
    QCOMPARE(s->southWestCorner[1], 20.0);
    QCOMPARE(s->northEastCorner[0], 11.0);
    QCOMPARE(s->northEastCorner[1], 22.0);
    // The Cartesian size is left at its default here, since the tokens 1 and 2 went into the
    // corner instead.
    QCOMPARE(s->terrainDimensions[0], 1500.0);
    // The rectangle is in seconds of arc with longitude as x: 20 * 3600 = 72000 and 10 * 3600 =
    // 36000, and the size is 2 * 3600 by 1 * 3600. terrainBounds gives the same area in degrees.
    QCOMPARE(*settings.terrainRect(), QRectF(72000, 36000, 7200, 3600));
    QCOMPARE(settings.terrainBounds(), QRectF(20, 10, 2, 1));
    QCOMPARE(s->experimentNameText, QStringLiteral("My Run"));
    // The parameter text names latitude first, the reverse of the x and y order in the rectangles
    // above. Code that turns one into the other has to swap the two.
    QCOMPARE(variable(settings, QStringLiteral("TERRAIN-SOUTH-WEST-CORNER")), QStringLiteral("(10, 20)"));
    QCOMPARE(variable(settings, QStringLiteral("TERRAIN-NORTH-EAST-CORNER")), QStringLiteral("(11, 22)"));

    SConfigGlobal two(QStringLiteral("0 2 10 20 0 1 2 0 5"));
    QCOMPARE(two.settings()->coordinateSystem, 2);
    QCOMPARE(variable(two, QStringLiteral("COORDINATE-SYSTEM")), QStringLiteral("LATLONALT"));
}

void TestModelScenario::headerTerrainTokens_data()
{
    QTest::addColumn<QString>("tail");
    QTest::addColumn<int>("dataType");
    QTest::addColumn<QStringList>("terrainFiles");
    QTest::addColumn<int>("featureType");
    QTest::addColumn<QStringList>("featureFiles");
    QTest::addColumn<int>("attributeLists");

    const QString features = dataPath(QStringLiteral("terrain-features.list"));
    // The fixed part of the line has eleven tokens, so the keyword alone makes twelve. The codes 4
    // for terrain and 2 for features are what remains when the header names no files.
    QTest::newRow("twelve tokens") << "CARTESIAN" << 4 << QStringList() << 2 << QStringList() << 0;
    QTest::newRow("cartesian then file")
        << "CARTESIAN \"grid one.cart\" \"two.cart\" FILE \"city.xml\"" << 3
        << QStringList{"grid one.cart", "two.cart"} << 0 << QStringList{"city.xml"} << 0;
    // The keyword alone sets the terrain code to 3, but a file name without quotes is not taken.
    // The DEM and DTED rows accept such names.
    QTest::newRow("cartesian unquoted") << "CARTESIAN grid.cart" << 3 << QStringList() << 2 << QStringList() << 0;
    QTest::newRow("dem mixed") << "DEM \"a b.dem\" c.dem" << 0 << QStringList{"a b.dem", "c.dem"} << 2
                               << QStringList() << 0;
    QTest::newRow("dted") << "DTED x.dt1" << 1 << QStringList{"x.dt1"} << 2 << QStringList() << 0;
    // Words behind a shapefile are its attributes until the next quoted file. HEIGHT and NAME go
    // to roads.shp, and rivers.shp gets an empty list, so the two lists stay in step with the two
    // files.
    QTest::newRow("shapefile") << "SHAPEFILE \"roads.shp\" HEIGHT NAME \"rivers.shp\"" << 4 << QStringList() << 1
                               << QStringList{"roads.shp", "rivers.shp"} << 2;
    // The names come out of the list file, and the empty entry between them is kept. The next row
    // shows that a list that cannot be read still sets the feature code to 0, with no files.
    QTest::newRow("filelist") << QStringLiteral("FILELIST \"%1\"").arg(features) << 4 << QStringList() << 0
                              << QStringList{"features/block one.xml", "", "features/block two.xml"} << 0;
    QTest::newRow("filelist naming no file") << "FILELIST \"/no/such/list\"" << 4 << QStringList() << 0
                                             << QStringList() << 0;
    QTest::newRow("cartesian then filelist") << QStringLiteral("CARTESIAN \"g.cart\" FILELIST %1").arg(features) << 3
                                             << QStringList{"g.cart"} << 0
                                             << QStringList{"features/block one.xml", "", "features/block two.xml"}
                                             << 0;
    QTest::newRow("other keyword") << "NONE x" << 4 << QStringList() << 2 << QStringList() << 0;
}

void TestModelScenario::headerTerrainTokens()
{
    QFETCH(QString, tail);
    QFETCH(int, dataType);
    QFETCH(QStringList, terrainFiles);
    QFETCH(int, featureType);
    QFETCH(QStringList, featureFiles);
    QFETCH(int, attributeLists);
    // The quoted empty image name keeps its place as a token. Without it the tail would move up by
    // one and its keyword would be read as the image.
    SConfigGlobal settings(QStringLiteral("0 0 0 0 0 1500 1500 0 3000 \"Two Words\" \"\" ") + tail);
    const SScenarioSettings *s = settings.settings();
    QCOMPARE(s->experimentNameText, QStringLiteral("Two Words"));
    QCOMPARE(s->terrainDataType, dataType);
    QCOMPARE(s->terrainFiles, terrainFiles);
    QCOMPARE(s->terrainFeatureType, featureType);
    QCOMPARE(s->terrainFeatureFiles, featureFiles);
    QCOMPARE(s->shapefileAttributeLists.size(), attributeLists);
    if (attributeLists == 2) {
        QCOMPARE(s->shapefileAttributeLists.at(0), (QStringList{"HEIGHT", "NAME"}));
        QVERIFY(s->shapefileAttributeLists.at(1).isEmpty());
    }
}

void TestModelScenario::headerBadInput_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<double>("width");
    QTest::addColumn<qint64>("time");
    // Missing or unreadable tokens become 0, not the defaults of 1500 that a header-less
    // SConfigGlobal has.
    QTest::newRow("empty") << "" << 0.0 << qint64(0);
    QTest::newRow("missing tokens") << "0 0 0" << 0.0 << qint64(0);
    // Qt's number parsing accepts the words nan and inf, so these need a check of their own to end
    // up as 0 and not as a terrain of no usable size.
    QTest::newRow("nan and inf") << "0 0 0 0 0 nan inf 0 x" << 0.0 << qint64(0);
    // Tokens fail one by one: the unreadable width becomes 0, while the time behind it is still
    // read as 99.
    QTest::newRow("words") << "0 0 0 0 0 wide 7 0 99" << 0.0 << qint64(99);
    // The broken quote stands behind the numbers, so the width and the time are read before it can
    // do any damage.
    QTest::newRow("unterminated quote") << "0 0 0 0 0 10 10 0 1 \"open ended CARTESIAN \"x" << 10.0 << qint64(1);
    // 1e400 is beyond the range of a double and a row of twenty nines beyond that of a 64-bit
    // integer. Both give 0 instead of a clipped or wrapped value.
    QTest::newRow("huge") << "0 0 0 0 0 1e400 5 0 99999999999999999999" << 0.0 << qint64(0);
}

void TestModelScenario::headerBadInput()
{
    QFETCH(QString, line);
    QFETCH(double, width);
    QFETCH(qint64, time);
    SConfigGlobal settings(line);
    QCOMPARE(settings.settings()->terrainDimensions[0], width);
    QCOMPARE(settings.settings()->simulationTime, time);
}

void TestModelScenario::backgroundImage()
{
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("map.png"));
    QFile file(image);
    // The file is left empty. It still counts as a background image, so the flag depends on the
    // file being there and not on whether its content can be decoded.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    SConfigGlobal existing(QStringLiteral("0 0 0 0 0 100 100 0 1 Name \"%1\"").arg(image));
    QCOMPARE(existing.settings()->backgroundImage, image);
    QVERIFY(existing.settings()->hasBackgroundImage);
    // The path is kept even when nothing is there, and hasBackgroundImage alone tells whether it
    // can be used. A directory, tried below, exists but does not count either.
    SConfigGlobal missing(QStringLiteral("0 0 0 0 0 100 100 0 1 Name /no/such.png"));
    QCOMPARE(missing.settings()->backgroundImage, QStringLiteral("/no/such.png"));
    QVERIFY(!missing.settings()->hasBackgroundImage);
    SConfigGlobal folder(QStringLiteral("0 0 0 0 0 100 100 0 1 Name %1").arg(dir.path()));
    QVERIFY(!folder.settings()->hasBackgroundImage);
}

void TestModelScenario::parsePoint_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::newRow("pair") << "(34.5, -120)" << 34.5 << -120.0;
    QTest::newRow("blanks") << "  ( 1 ,   2 ) " << 1.0 << 2.0;
    // The text must have exactly two parts. With three, both results are 0 instead of the first
    // two numbers.
    QTest::newRow("three numbers") << "(1, 2, 3)" << 0.0 << 0.0;
    QTest::newRow("empty") << "" << 0.0 << 0.0;
    // With two parts each is read by itself: the word gives 0 and the 4 beside it survives.
    QTest::newRow("word") << "(x, 4)" << 0.0 << 4.0;
    QTest::newRow("commas only") << ",,," << 0.0 << 0.0;
}

void TestModelScenario::parsePoint()
{
    QFETCH(QString, text);
    QFETCH(double, a);
    QFETCH(double, b);
    const QPair<double, double> p = SConfigGlobal::parsePoint(text);
    QCOMPARE(p.first, a);
    QCOMPARE(p.second, b);
}

void TestModelScenario::settingsQueries()
{
    SConfigGlobal cartesian(QStringLiteral("0 0 0 0 0 100 50 0 1"));
    // The far edge belongs to the terrain, so a point exactly at 100, 50 is inside and one a
    // thousandth further out is not.
    QVERIFY(cartesian.containsPoint(100, 50));
    QVERIFY(!cartesian.containsPoint(100.001, 50));
    double cx = 0, cy = 0;
    cartesian.terrainCenter(cx, cy);
    QCOMPARE(cx, 50.0);
    QCOMPARE(cy, 25.0);

    SConfigGlobal latLon(QStringLiteral("0 1 10 20 0 1 2 0 5"));
    // Points are given as longitude, latitude, while the header above gives latitude first. The
    // terrain runs from 20 to 22 and from 10 to 11.
    QVERIFY(latLon.containsPoint(21, 10.5));
    // A point in degrees may miss the edge by a tiny amount and still be inside: 5e-9 passes and
    // 1e-6 does not. This absorbs the rounding of converted positions.
    QVERIFY(latLon.containsPoint(20 - 5e-9, 10 - 5e-9));
    QVERIFY(!latLon.containsPoint(20 - 1e-6, 10));

    // The grid unit is 3 until it is set, and an explicit 0 is kept and not replaced by that
    // default.
    QCOMPARE(cartesian.gridUnit(), 3.0);
    cartesian.setGridUnit(0);
    QCOMPARE(cartesian.gridUnit(), 0.0);

    latLon.resetDynamicHierarchy();
    QVERIFY(latLon.dynamicHierarchy());
    // The copy takes over the values but not the dynamic hierarchy, so two settings objects do not
    // end up sharing one.
    SConfigGlobal copy(latLon);
    QVERIFY(!copy.dynamicHierarchy());
    QCOMPARE(copy.settings()->coordinateSystem, 1);
    latLon.clearDynamicHierarchy();
    QVERIFY(!latLon.dynamicHierarchy());
}

// ---- the visualizer's scenario list --------------------------------------

void TestModelScenario::scenarioDeletedOnce()
{
    SVisualizerApp *app = SVisualizerApp::instance();
    int destroyed = 0;
    auto count = [&destroyed](S3DVisualizerScenario *s) {
        // The counter grows by one per destroyed scenario. The checks compare running totals, so a
        // scenario that survived its step shows up at once.
        QObject::connect(s, &QObject::destroyed, s, [&destroyed] { ++destroyed; });
    };

    // Through the list.
    S3DVisualizerScenario *a = openScenario();
    count(a);
    addDevice(a, 1);
    QPointer<SHierarchy> rootA = a->rootHierarchy();
    app->removeScenario(a);
    QCOMPARE(destroyed, 1);
    QVERIFY(!rootA);
    QVERIFY(app->scenarios().isEmpty());

    // Through its root hierarchy.
    S3DVisualizerScenario *b = openScenario();
    count(b);
    addDevice(b, 1);
    // Here the hierarchy goes first and takes its scenario along. The scenario must not try to
    // delete that same root again on its way out.
    delete b->rootHierarchy();
    QCOMPARE(destroyed, 2);
    QVERIFY(app->scenarios().isEmpty());

    // Deleted directly.
    S3DVisualizerScenario *c = openScenario();
    count(c);
    delete c;
    QCOMPARE(destroyed, 3);
    QVERIFY(app->scenarios().isEmpty());
    QVERIFY(!app->currentScenario());

    // A scenario whose simulator still runs only leaves the list.
    S3DVisualizerScenario *d = openScenario();
    count(d);
    // With this flag set, removeScenario takes the scenario out of the list but leaves it alive
    // for the run that still uses it. After that closeAll cannot reach it through the list, so the
    // test lowers the flag and deletes it by hand.
    d->setDeleteWhenRunEnds(true);
    app->removeScenario(d);
    QCOMPARE(destroyed, 3);
    d->setDeleteWhenRunEnds(false);
    delete d;
    QCOMPARE(destroyed, 4);
}

void TestModelScenario::closingTouchesNoOtherScenario()
{
    // A scenario closed while another is current: every element of it goes,
    // also those whose networks, links and hierarchy go in the same sweep,
    // and the other scenario's ids, registry and pool are left as they were.
    S3DVisualizerScenario *closing = openScenario();
    S3DVisualizerScenario *other = openScenario();
    SVisualizerApp *app = SVisualizerApp::instance();
    // The other scenario is made current on purpose. Clean-up code that asked the application for
    // the current scenario, and not the element for its own, would change the wrong one and fail
    // the checks below.
    app->setCurrentIndex(app->indexOfScenario(other));
    SNode3D *kept = addDevice(other, 1);
    addDevice(other, 2);
    // One id in each pool of the surviving scenario. The closing scenario has devices 1 to 7, and
    // none of their numbers may turn up here.
    other->releaseComponentId(9);
    other->releaseAsId(3);
    const QString keptAddress = kept->defaultInterface()->addressText();

    SHierarchy *root = closing->rootHierarchy();
    auto *child = new SHierarchy(-1, closing, root);
    closing->addHierarchy(child);
    QList<SNode3D *> devices;
    for (int id = 1; id <= 6; ++id)
        devices.append(addDevice(closing, id));
    devices.append(new SNode3D(7, child));
    closing->addNode(devices.last());
    devices.first()->setVariable(new SModVariableEntry(QStringLiteral("GSM-NODE-TYPE"), QStringLiteral("GSM-BS"), 0));
    devices.first()->setVariable(new SModVariableEntry(QStringLiteral("DUMMY-GSM-CELL-ID"), QStringLiteral("4"), 0));
    auto *sw = new SSwitch3D(8, root);
    closing->addSwitch(sw);
    auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, root);
    closing->addSubnet(subnet);
    QList<QPointer<SAbstractComponent>> watched{sw, subnet, child};
    QList<QPointer<SInterface>> interfaces;
    for (SNode3D *device : std::as_const(devices)) {
        watched.append(device);
        interfaces.append(device->defaultInterface());
    }
    // Three kinds of link: between two devices of the root, from the root into the child
    // hierarchy, and from a device to a switch. Their ends are destroyed in the same sweep as the
    // links themselves.
    for (auto [a, b] : {std::pair<SAbstractPoint *, SAbstractPoint *>{devices.at(0), devices.at(1)},
                        {devices.at(2), devices.at(6)},
                        {devices.at(4), sw}}) {
        auto *link = new SLink3D(a, b, SComponentKind::Link);
        closing->addLink(link);
        watched.append(link);
    }

    const QList<SAbstractComponent *> otherDevices = other->componentsOfType(SComponentKind::Device);
    app->removeScenario(closing);

    for (const QPointer<SAbstractComponent> &element : std::as_const(watched))
        QVERIFY(!element);
    for (const QPointer<SInterface> &interface : std::as_const(interfaces))
        QVERIFY(!interface);
    // The pool still holds just the 9 put there before, so the ids of the closed scenario have not
    // leaked into it.
    QCOMPARE(other->releasedComponentIds(), QList<int>{9});
    QCOMPARE(other->nextFreeAsId(), 3);
    QCOMPARE(other->componentsOfType(SComponentKind::Device), otherDevices);
    QCOMPARE(kept->defaultInterface()->addressText(), keptAddress);
    QCOMPARE(other->getNodeById(1), kept);
    // Removing an element of a scenario that stays still gives its id back.
    other->removeComponent(kept);
    QCOMPARE(other->releasedComponentIds(), (QList<int>{1, 9}));
}

void TestModelScenario::closingLinksAndNumbersNothing()
{
    // A tab closes by deleting its scenario's root hierarchy, which takes
    // every element along. Devices that lose their links on the way are
    // not hung on the default subnet again, no network is renumbered and
    // nothing is logged: the scenario is going.
    S3DVisualizerScenario *scenario = openScenario();
    SSubnetAddressManager *manager = scenario->subnetAddressManager();
    auto join = [scenario](SAbstractPoint *a, SAbstractPoint *b) {
        // A failed check in the lambda returns from the lambda alone. The test is marked as failed
        // but the set-up below carries on.
        QVERIFY(KelioTest::joinWithLink(scenario, a, b));
    };
    // The joins further down use positions in this list, which are one less than the device ids.
    // They form a pair, a chain of three and two devices on a wired subnet, so several kinds of
    // network lose members while closing.
    QList<SNode3D *> devices;
    for (int id = 1; id <= 7; ++id) {
        devices.append(addDevice(scenario, id));
        manager->assignPointAddress(devices.last());
    }
    join(devices.at(0), devices.at(1));
    join(devices.at(2), devices.at(3));
    join(devices.at(3), devices.at(4));
    auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, 0, scenario->rootHierarchy());
    manager->assignPointAddress(subnet);
    scenario->addSubnet(subnet);
    join(devices.at(5), subnet);
    join(devices.at(6), subnet);

    const qsizetype links = scenario->links().size();
    qsizetype mostLinks = links;
    QStringList changed;
    bool openWhileGoing = false;
    // The handlers below can run while the scenario itself is being destroyed. They return at once
    // when it has gone, since they need its link list and its address manager.
    QPointer<S3DVisualizerScenario> guard(scenario);
    const QList<QPointer<SNode3D>> watched(devices.cbegin(), devices.cend());
    // The links go first; from the first device on, the devices still
    // there keep the addresses they had then.
    QStringList addresses;
    for (SNode3D *device : std::as_const(devices)) {
        // destroyed is emitted from the QObject destructor, when the QPointer to that device is
        // already null. Each call can thus look at the devices that are still there and skip the
        // one that is dying. The lambdas refer to locals, so the devices have to be gone before
        // this function returns; the delete below sees to that.
        connect(device, &QObject::destroyed, this, [&] {
            if (!guard)
                return;
            // Keeps the largest number of links seen. A link added to the default subnet for a
            // device that lost its own would raise it above the count taken before closing.
            mostLinks = std::max(mostLinks, guard->links().size());
            openWhileGoing = openWhileGoing || !guard->subnetAddressManager()->closing();
            // The first device to go sets the baseline, with empty text for those already gone.
            // Later calls compare the remaining devices with it, so a renumbered network shows up
            // as a changed address.
            const bool first = addresses.isEmpty();
            for (qsizetype j = 0; j < watched.size(); ++j) {
                const QString now = watched.at(j) ? watched.at(j)->defaultInterface()->addressText() : QString();
                if (first)
                    addresses.append(now);
                else if (watched.at(j) && now != addresses.at(j))
                    changed.append(QString::number(j + 1));
            }
        });
    }
    S3DGui *gui = SVisualizerApp::instance()->gui();
    const qsizetype logged = gui ? gui->errorLogMessages().size() : 0;

    // The root is deleted directly instead of calling removeScenario, which is the path a closing
    // tab takes.
    delete scenario->rootHierarchy();
    QVERIFY(!guard);
    QCOMPARE(mostLinks, links);
    QVERIFY(!openWhileGoing);
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u' ')));
    if (gui)
        QCOMPARE(gui->errorLogMessages().mid(logged), QStringList());
}

void TestModelScenario::scenarioList()
{
    SVisualizerApp *app = SVisualizerApp::instance();
    QCOMPARE(app->nextUntitledNumber(), 1);
    S3DVisualizerScenario *first = openScenario();
    first->setFileName(QStringLiteral("untitled_3"));
    S3DVisualizerScenario *named = openScenario();
    named->setFileName(QStringLiteral("/tmp/Net.config"));
    QCOMPARE(named->tabTitle(), QStringLiteral("Net"));
    // The next number is one above the untitled_3 in the list. The scenario saved as Net has no
    // such number and does not count.
    QCOMPARE(app->nextUntitledNumber(), 4);
    S3DVisualizerScenario *odd = openScenario();
    odd->setFileName(QStringLiteral("untitled_x"));
    QCOMPARE(app->nextUntitledNumber(), 1);

    QVERIFY(!app->anyScenarioModified());
    QWidget view;
    // A scenario without a view does not accept the modified mark, so this one gets a widget
    // before setModified is called.
    named->rootHierarchy()->setSplitView(&view);
    named->setModified(true);
    QVERIFY(app->anyScenarioModified());
    QCOMPARE(named->tabTitle(), QStringLiteral("Net*"));

    // The path is compared without regard to case, and a match makes that scenario the current
    // one.
    QVERIFY(app->activateOpenScenario(QStringLiteral("/TMP/net.CONFIG")));
    QCOMPARE(app->currentScenario(), named);
    QVERIFY(!app->activateOpenScenario(QStringLiteral("/tmp/other.config")));
    // During a batch experiment no open scenario is activated, even when the path fits.
    app->setBatchExperimentRunning(true);
    QVERIFY(!app->activateOpenScenario(QStringLiteral("/tmp/Net.config")));
    app->setBatchExperimentRunning(false);

    first->setRecordedAnimationFile(QStringLiteral("/tmp/run.ani"));
    QVERIFY(app->activateOpenAnimation(QStringLiteral("/tmp/RUN.ani")));
    QCOMPARE(app->currentScenario(), first);
    QVERIFY(!app->activateOpenAnimation(QStringLiteral("/tmp/none.ani")));

    // Marking the current scenario as closing leaves the application without a current one, but
    // the list is unchanged: position 1 is still the scenario named Net.
    app->markCurrentScenarioClosing();
    QVERIFY(!app->currentScenario());
    app->setCurrentIndex(1);
    QCOMPARE(app->currentScenario(), named);
    // The view is a local widget that dies when this function returns, while the scenario stays
    // until cleanup. The link between them must be cut first.
    named->rootHierarchy()->setSplitView(nullptr);
}

void TestModelScenario::clipboard()
{
    // Every copy the clipboard holds is its own, whatever its kind.
    SVisualizerApp *app = SVisualizerApp::instance();
    QList<QPointer<SAbstractComponent>> held;
    // The list is passed by reference, so the copies land in the clipboard itself. Each object is
    // a plain SAbstractComponent that merely carries a kind, which lets the test try kinds that
    // deletion code might treat as special.
    auto add = [&](QList<SAbstractComponent *> &list, SComponentKind type) {
        auto *c = new SAbstractComponent;
        c->setType(type);
        list.append(c);
        held.append(c);
    };
    add(app->clipboardComponents(), SComponentKind::Link);
    add(app->clipboardComponents(), SComponentKind::Application);
    add(app->clipboardHierarchies(), SComponentKind::Device);
    add(app->clipboardHierarchies(), SComponentKind::WeatherPattern);
    add(app->clipboardHierarchies(), SComponentKind::Annotation);
    add(app->clipboardHierarchies(), SComponentKind::ScenarioLevel);
    app->clearClipboard();
    QVERIFY(app->clipboardComponents().isEmpty() && app->clipboardHierarchies().isEmpty());
    for (const auto &c : held)
        QVERIFY(!c);
}

// ---- subnet membership lists ---------------------------------------------

void TestModelScenario::memberListWriting_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QString>("text");
    // The ids are sorted first. A run of three or more is written with thru, while the pair in the
    // next row stays two single numbers.
    QTest::newRow("run and singles") << QList<int>{7, 1, 2, 3, 10} << "1 thru 3, 7, 10";
    QTest::newRow("pair") << QList<int>{4, 5} << "4, 5";
    QTest::newRow("gap") << QList<int>{1, 3} << "1, 3";
    QTest::newRow("single") << QList<int>{4} << "4";
    QTest::newRow("empty") << QList<int>{} << "";
    // The run ends at the largest int. Looking for its successor by adding 1 would overflow there,
    // so the writer has to find the end of a run without that.
    QTest::newRow("largest int") << QList<int>{2147483646, 2147483647, 2147483645} << "2147483645 thru 2147483647";
}

void TestModelScenario::memberListWriting()
{
    QFETCH(QList<int>, ids);
    QFETCH(QString, text);
    QCOMPARE(SSubnet3D::formatMemberList(ids), text);
    // Written and read back: the same ids, ascending.
    QList<int> back;
    // formatMemberList returns the list without braces, so they are added here to give the parser
    // the form it meets in a parameter value.
    SSubnet3D::parseMemberList(QLatin1Char('{') + text + QLatin1Char('}'), back);
    std::sort(ids.begin(), ids.end());
    QCOMPARE(back, ids);
}

void TestModelScenario::memberListReading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("ids");
    QTest::newRow("range and single") << "{ 1 thru 3 , 8 }" << QList<int>{1, 2, 3, 8};
    // A range that runs backwards gives nothing at all, not even its two ends. The parser of
    // SNodeGroup, tested further down, does keep the ends.
    QTest::newRow("backwards range") << "{5 thru 2}" << QList<int>{};
    // Only the lower-case word marks a range here. The whole item is dropped, including its
    // numbers.
    QTest::newRow("capital thru") << "{1 THRU 3}" << QList<int>{};
    QTest::newRow("junk and duplicates") << "{a, 4,, 4}" << QList<int>{4, 4};
    QTest::newRow("braces inside") << "1, {2}" << QList<int>{1, 2};
    QTest::newRow("order kept") << "{9, 1}" << QList<int>{9, 1};
    // A range too long to be expanded is skipped as a whole, which keeps a short text from filling
    // memory. Reading goes on with the next item, so the 5 arrives.
    QTest::newRow("huge range skipped") << "{1 thru 2147483647, 5}" << QList<int>{5};
    QTest::newRow("two thru") << "{1 thru 2 thru 3}" << QList<int>{};
    // The ranges of one text share the bound: the one that would pass it is
    // skipped, single ids still read.
    QList<int> bounded(SSubnet3D::maxRangeLength - 1);
    std::iota(bounded.begin(), bounded.end(), 1);
    bounded.append(7);
    QTest::newRow("ranges share the bound")
        << QStringLiteral("{1 thru %1, 1 thru 2, 7}").arg(SSubnet3D::maxRangeLength - 1) << bounded;
}

void TestModelScenario::memberListReading()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, ids);
    // The list starts with a -1 to show that the parser appends and does not clear what the caller
    // had. Taking the first entry off fails the comparison if it is not that marker.
    QList<int> out{-1};
    SSubnet3D::parseMemberList(text, out);
    out.removeFirst();
    QCOMPARE(out, ids);
}

void TestModelScenario::memberSets()
{
    S3DVisualizerScenario *scenario = openScenario();
    SNode3D *a = addDevice(scenario, 1);
    SNode3D *b = addDevice(scenario, 2);
    SNode3D *c = addDevice(scenario, 3);
    auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, scenario->rootHierarchy());
    subnet->assignNetworkOrderNumber();
    scenario->addSubnet(subnet);
    auto *other = new SSubnet3D(SComponentKind::WiredSubnet, scenario->rootHierarchy());
    other->assignNetworkOrderNumber();
    scenario->addSubnet(other);
    // Nobody adds members by hand: the link to a subnet makes the device its member. Device 1
    // therefore belongs to the first subnet and not to the second.
    scenario->addLink(new SLink3D(a, subnet, SComponentKind::SubnetLink), true);
    scenario->addLink(new SLink3D(b, other, SComponentKind::SubnetLink), true);
    QVERIFY(subnet->hasMember(1));
    QVERIFY(!subnet->hasMember(2));
    QCOMPARE(subnet->memberListText(), QStringLiteral("{1}"));

    // The default wireless subnet holds the devices without links.
    SSubnet3D *hidden = scenario->subnetAddressManager()->existingPointToPointSubnet();
    QVERIFY(hidden);
    QCOMPARE(hidden->typeName(), QStringLiteral("Default Wireless Subnet"));
    hidden->updateMembers();
    QCOMPARE(hidden->members(), QList<int>{c->id()});
    // An ATM device has no links either, but the default wireless subnet does not take it in.
    // After the update its only member is still device 3.
    auto *atm = new SNode3D(9, scenario->rootHierarchy());
    atm->setType(SComponentKind::AtmDevice);
    scenario->addNode(atm);
    hidden->updateMembers();
    QCOMPARE(hidden->members(), QList<int>{3});
}

// ---- node groups and placement groups ------------------------------------

namespace {
QSet<int> idSet(const QList<int> &ids)
{
    return QSet<int>(ids.cbegin(), ids.cend());
}

// The position is set after the device has joined the scenario, and the height stays 0. Tests that
// build a group compute its area from these x and y values.
SNode3D *deviceAt(S3DVisualizerScenario *scenario, int id, double x, double y)
{
    SNode3D *device = addDevice(scenario, id);
    device->setPosition(x, y, 0);
    return device;
}

// The keywords of the list that are among these, in the list's order.
QStringList keywordOrder(const SModVariables &list, const QStringList &among)
{
    QStringList order;
    for (const SModVariableEntry *entry : list.variables())
        if (among.contains(entry->keyword))
            order.append(entry->keyword);
    return order;
}

QStringList newLogLines(qsizetype from)
{
    return SVisualizerApp::instance()->gui()->errorLogMessages().mid(from);
}

// Taken before an action and passed to newLogLines after it, this cuts off the messages that were
// already in the application-wide log.
qsizetype logSize()
{
    return SVisualizerApp::instance()->gui()->errorLogMessages().size();
}
} // namespace

void TestModelScenario::nodeGroupListWriting_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QString>("text");
    QTest::newRow("pair") << QList<int>{3, 2} << "2, 3";
    QTest::newRow("run of three") << QList<int>{4, 2, 3} << "2 thru 4";
    QTest::newRow("mixed") << QList<int>{9, 1, 3, 4, 5} << "1, 3 thru 5, 9";
    QTest::newRow("run, single, pair") << QList<int>{1, 2, 3, 5, 7, 8} << "1 thru 3, 5, 7, 8";
    QTest::newRow("empty") << QList<int>{} << "";
    QTest::newRow("largest ids") << QList<int>{2147483647, 2147483646, 2147483645} << "2147483645 thru 2147483647";
    // A run wider than one range may be is written as ranges that read back.
    QList<int> wide(200003);
    std::iota(wide.begin(), wide.end(), 1);
    QTest::newRow("run wider than a range") << wide << "1 thru 100001, 100002 thru 200002, 200003";
}

void TestModelScenario::nodeGroupListWriting()
{
    QFETCH(QList<int>, ids);
    QFETCH(QString, text);
    // The members are a set, so the order in the row is lost and the text is ascending. Reading it
    // back must give the same set.
    QCOMPARE(SNodeGroup::formatMemberList(idSet(ids)), text);
    QCOMPARE(SNodeGroup::parseMemberList(text), idSet(ids));
}

void TestModelScenario::nodeGroupListReading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<bool>("tooLarge");
    QTest::newRow("range") << "5 thru 9" << QList<int>{5, 6, 7, 8, 9} << false;
    // A backwards range leaves its two ends as single members.
    QTest::newRow("backwards range") << "9 thru 5" << QList<int>{9, 5} << false;
    // A thru with no id in front of it stays pending. 3 is read as the first id, and the waiting
    // thru then joins it to 6, which gives 3, 4, 5, 6.
    QTest::newRow("range waits for an id") << "thru 3, 6" << QList<int>{3, 4, 5, 6} << false;
    QTest::newRow("junk") << "1, 2,, x 7" << QList<int>{1, 2, 7} << false;
    QTest::newRow("braces, capital THRU") << "{1, 2, 5 THRU 7}" << QList<int>{1, 2, 5, 6, 7} << false;
    QTest::newRow("empty") << "" << QList<int>{} << false;
    // 0 is not a valid id and is dropped. The signs are ignored, so -3 is read as 3.
    QTest::newRow("zero and signs") << "0, -3, +4" << QList<int>{3, 4} << false;
    // 4294967297 is 2^32 + 1. Cut to 32 bits it would turn into the valid id 1, so it is dropped
    // before such a cut can happen.
    QTest::newRow("past 32 bits") << "4294967297, 2" << QList<int>{2} << false;
    QTest::newRow("thru at the end") << "4 thru" << QList<int>{4} << false;
    QList<int> widest(100001);
    std::iota(widest.begin(), widest.end(), 1);
    QTest::newRow("widest range") << "1 thru 100001" << widest << false;
    // One id more than a range may have. The start of the range remains as a single member, the
    // rest is left out with an error in the log, and reading goes on with the 5.
    QTest::newRow("range too large") << "1 thru 100002, 5" << QList<int>{1, 5} << true;
    QTest::newRow("whole id space") << "1 thru 2147483647" << QList<int>{1} << true;
}

void TestModelScenario::nodeGroupListReading()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, ids);
    QFETCH(bool, tooLarge);
    openScenario();
    const qsizetype logged = logSize();
    SNodeGroup group;
    group.setName(QStringLiteral("Convoy"));
    // With true as its second argument the call stores the set without placing anyone. The ids
    // need no devices, and the log holds nothing but errors about the text.
    group.setMemberListText(text, true);
    QCOMPARE(group.members(), idSet(ids));
    const QStringList expected =
        tooLarge ? QStringList{QStringLiteral("Error: Range too large in node group 'Convoy': '%1'.").arg(text)}
                 : QStringList{};
    QCOMPARE(newLogLines(logged), expected);
}

void TestModelScenario::nodeGroupPlacesMembers()
{
    S3DVisualizerScenario *scenario = openScenario();
    SNode3D *lone = deviceAt(scenario, 1, 10, 20);
    SNode3D *far = deviceAt(scenario, 2, 110, 70);
    // The name is formed from the id when the group is created. Changing the id afterwards does
    // not rename it.
    SNodeGroup *group = scenario->getOrCreateNodeGroup(4);
    QCOMPARE(group->name(), QStringLiteral("Group4"));
    group->setId(5);
    QCOMPARE(group->name(), QStringLiteral("Group4"));
    group->setId(4);

    // One member at (10, 20): the area is the point with its margin.
    group->setMembersFromText(QStringLiteral("1"));
    // The area is the box around the members widened by 0.01 on each side. For one point at (10,
    // 20) it starts at (9.99, 19.99) and measures 0.02 both ways.
    QCOMPARE(variable(*lone, QStringLiteral("GROUP-AREA-ORIGIN")), QStringLiteral("(9.99, 19.99)"));
    // The size is the difference of two decimals that have no exact binary form, so it is compared
    // with a tolerance and not as text.
    const QPair<double, double> size = SConfigGlobal::parsePoint(variable(*lone, QStringLiteral("GROUP-AREA-DIMENSION")));
    QVERIFY(qFuzzyCompare(size.first, 0.02) && qFuzzyCompare(size.second, 0.02));

    // An id without a device is reported once per call and not kept; the
    // keys arrive in the order of placing.
    qsizetype logged = logSize();
    // Id 7 appears three times in the text and is reported once. The next call reports it again,
    // because the memory of reported ids lasts for one call.
    group->setMembersFromText(QStringLiteral("1, 2, 7, 7 thru 7"));
    QCOMPARE(group->members(), (QSet<int>{1, 2}));
    QCOMPARE(newLogLines(logged), QStringList{QStringLiteral("Unable to add node with ID: 7 to group: Group4.")});
    logged = logSize();
    group->setMembersFromText(QStringLiteral("7"));
    QCOMPARE(newLogLines(logged), QStringList{QStringLiteral("Unable to add node with ID: 7 to group: Group4.")});
    group->setMembersFromText(QStringLiteral("1, 2"));

    const QStringList keys{QStringLiteral("MOBILITY-GROUP"),
                           QStringLiteral("NODE-PLACEMENT"),
                           QStringLiteral("GROUP-AREA-ORIGIN"),
                           QStringLiteral("GROUP-AREA-DIMENSION"),
                           QStringLiteral("GROUP-TERRAIN-CONSTRAINT-LOWER-LEFT-CORNER"),
                           QStringLiteral("GROUP-TERRAIN-CONSTRAINT-UPPER-RIGHT-CORNER")};
    // A new member has none of the group's parameters yet, so the order of its keys shows the
    // order in which placing writes them. At (0, 0) it also stretches the common area down to the
    // origin.
    SNode3D *fresh = deviceAt(scenario, 3, 0, 0);
    group->setMembersFromText(QStringLiteral("1 thru 3"));
    QCOMPARE(keywordOrder(*fresh, keys), keys);
    for (SNode3D *device : {lone, far, fresh}) {
        QCOMPARE(variable(*device, QStringLiteral("MOBILITY-GROUP")), QStringLiteral("4"));
        QCOMPARE(variable(*device, QStringLiteral("NODE-PLACEMENT")), QStringLiteral("GROUP"));
        // One area for all: from (0, 0) to (110, 70), margins included.
        QCOMPARE(variable(*device, QStringLiteral("GROUP-AREA-ORIGIN")), QStringLiteral("(-0.01, -0.01)"));
        // The expected size is computed with the same steps as the area, (110 + 0.01) - (0 - 0.01)
        // and so on, so that rounding comes out alike and the texts can be compared.
        QCOMPARE(variable(*device, QStringLiteral("GROUP-AREA-DIMENSION")),
                 SNodeGroup::pairText((110 + 0.01) - (0 - 0.01), (70 + 0.01) - (0 - 0.01)));
        QCOMPARE(variable(*device, QStringLiteral("GROUP-TERRAIN-CONSTRAINT-LOWER-LEFT-CORNER")),
                 QStringLiteral("(0, 0)"));
        QCOMPARE(variable(*device, QStringLiteral("GROUP-TERRAIN-CONSTRAINT-UPPER-RIGHT-CORNER")),
                 QStringLiteral("(1500, 1500)"));
    }
    QCOMPARE(group->memberListText(), QStringLiteral("1 thru 3"));

    // Latitude/longitude scenarios get their own corners, lossless.
    SScenarioSettings *settings = scenario->configGlobal()->settings();
    // The settings are written directly, which does not refresh the stored bounds.
    // updateTerrainBounds has to follow before the group asks for its corners.
    settings->coordinateSystem = 1;
    settings->southWestCorner[0] = 34.125;
    settings->southWestCorner[1] = -120.3;
    settings->northEastCorner[0] = 35.1;
    settings->northEastCorner[1] = -119.05;
    scenario->configGlobal()->updateTerrainBounds();
    QPair<QString, QString> first;
    QPair<QString, QString> second;
    QVERIFY(group->constraintCorners(first, second));
    QCOMPARE(first.first, QStringLiteral("GROUP-TERRAIN-CONSTRAINT-SOUTH-WEST-CORNER"));
    QCOMPARE(second.first, QStringLiteral("GROUP-TERRAIN-CONSTRAINT-NORTH-EAST-CORNER"));
    const QRectF degrees = scenario->configGlobal()->terrainBounds();
    // The bounds keep longitude in x and latitude in y, and the corner text wants latitude first.
    // That is why top comes before left here.
    QCOMPARE(first.second, SNodeGroup::pairText(degrees.top(), degrees.left()));
    QCOMPARE(second.second, SNodeGroup::pairText(degrees.top() + degrees.height(), degrees.left() + degrees.width()));
    QCOMPARE(SConfigGlobal::parsePoint(first.second).first, 34.125);
}

void TestModelScenario::nodeGroupMembersLeaving_data()
{
    QTest::addColumn<QString>("mobility");
    QTest::addColumn<QString>("mobilityAfter");
    // A device that leaves the group loses the group's mobility, which makes no sense without it.
    // Another mobility is its own choice and stays, and the keyword has to match in case.
    QTest::newRow("group mobility") << "GROUP-MOBILITY" << "NONE";
    QTest::newRow("other mobility") << "RANDOM-WAYPOINT" << "RANDOM-WAYPOINT";
    QTest::newRow("group mobility, other case") << "group-mobility" << "group-mobility";
    QTest::newRow("none") << "" << "";
}

void TestModelScenario::nodeGroupMembersLeaving()
{
    QFETCH(QString, mobility);
    QFETCH(QString, mobilityAfter);
    S3DVisualizerScenario *scenario = openScenario();
    deviceAt(scenario, 1, 5, 5);
    SNode3D *leaving = deviceAt(scenario, 2, 50, 50);
    SNodeGroup *group = scenario->getOrCreateNodeGroup(1);
    group->setMembersFromText(QStringLiteral("1, 2"));
    if (!mobility.isEmpty())
        leaving->setVariable(new SModVariableEntry(QStringLiteral("MOBILITY"), mobility, 0));
    // Setting the members again replaces the set. Device 2 is no longer in it, so it falls back
    // from group placement to FILE.
    group->setMembersFromText(QStringLiteral("1"));
    QCOMPARE(variable(*leaving, QStringLiteral("NODE-PLACEMENT")), QStringLiteral("FILE"));
    QCOMPARE(variable(*leaving, QStringLiteral("MOBILITY")), mobilityAfter);
}

void TestModelScenario::nodeGroupOwnScenario()
{
    S3DVisualizerScenario *own = openScenario();
    // Both scenarios have a device with id 1. The group must find the one in its own scenario
    // although the other scenario is current.
    SNode3D *member = deviceAt(own, 1, 10, 10);
    SNodeGroup *group = own->getOrCreateNodeGroup(2);
    S3DVisualizerScenario *other = openScenario();
    SNode3D *stranger = deviceAt(other, 1, 10, 10);
    QCOMPARE(SVisualizerApp::instance()->currentScenario(), other);

    const qsizetype logged = logSize();
    group->setMembersFromText(QStringLiteral("1"));
    QCOMPARE(newLogLines(logged), QStringList{});
    QCOMPARE(variable(*member, QStringLiteral("MOBILITY-GROUP")), QStringLiteral("2"));
    QVERIFY(!stranger->hasVariable(QStringLiteral("MOBILITY-GROUP")));

    // Without a scenario at all the set is only stored.
    SVisualizerApp::instance()->removeScenario(other);
    SVisualizerApp::instance()->removeScenario(own);
    // A group that was not made by a scenario has no devices to look for, so ids without a device
    // are kept and not reported.
    SNodeGroup loose;
    loose.setMembersFromText(QStringLiteral("3 thru 5"));
    QCOMPARE(loose.members(), (QSet<int>{3, 4, 5}));
    QVERIFY(loose.settings().isEmpty());
    double x = 42;
    double y = 42;
    double w = 42;
    double h = 42;
    // Without an area the call returns false and leaves the four outputs as they were: 4 * 42 =
    // 168.
    QVERIFY(!loose.groupArea(x, y, w, h));
    QCOMPARE(x + y + w + h, 168.0);
}

void TestModelScenario::nodeGroupSettingsAndArea()
{
    S3DVisualizerScenario *scenario = openScenario();
    SNode3D *a = deviceAt(scenario, 1, 100, 100);
    SNode3D *b = deviceAt(scenario, 2, 200, 300);
    SNodeGroup *group = scenario->getOrCreateNodeGroup(3);
    // The scenario's corners are pending from the start.
    QCOMPARE(group->settings().keys(), (QStringList{QStringLiteral("GROUP-TERRAIN-CONSTRAINT-LOWER-LEFT-CORNER"),
                                                   QStringLiteral("GROUP-TERRAIN-CONSTRAINT-UPPER-RIGHT-CORNER")}));
    // Settings wait in the group until applyNodeGroupSettings hands them out, as happens when a
    // file is read before its devices are complete. Reading the members with true does not place
    // them either.
    group->setSetting(QStringLiteral("MOBILITY-GROUP-PAUSE"), QStringLiteral("20S"));
    group->setSetting(QStringLiteral("GROUP-SEED"), QStringLiteral("5"));
    // This origin is far from the real positions of the members. It can thus be told apart from an
    // area computed from them.
    group->setSetting(QStringLiteral("GROUP-AREA-ORIGIN"), QStringLiteral("(600, 600)"));
    group->setMemberListText(QStringLiteral("{1, 2, 8}"), true);
    QCOMPARE(group->members(), (QSet<int>{1, 2, 8}));
    QVERIFY(!a->hasVariable(QStringLiteral("MOBILITY-GROUP")));

    // A member moved while the file is read keeps the file's area.
    a->setDisplayPosition(1, 2, 0);
    QVERIFY(!a->hasVariable(QStringLiteral("GROUP-AREA-ORIGIN")));

    // Group 0's settings are the scenario level's: they reach no member.
    SNodeGroup *zero = scenario->getOrCreateNodeGroup(0);
    zero->setMemberListText(QStringLiteral("3"), true);
    SNode3D *third = deviceAt(scenario, 3, 9, 9);
    zero->setSetting(QStringLiteral("GROUP-SEED"), QStringLiteral("8"));

    const qsizetype logged = logSize();
    // Hands the waiting settings to the members and empties the group's own list. Id 8 has no
    // device and is passed over without a message.
    scenario->applyNodeGroupSettings();
    QCOMPARE(newLogLines(logged), QStringList{});
    QVERIFY(group->settings().isEmpty());
    QCOMPARE(zero->setting(QStringLiteral("GROUP-SEED")), QStringLiteral("8"));
    QVERIFY(!third->hasVariable(QStringLiteral("GROUP-SEED")));
    // These keys are in alphabetical order. The members receive them in that order and not in the
    // order in which they were set above.
    const QStringList keys{QStringLiteral("GROUP-AREA-ORIGIN"), QStringLiteral("GROUP-SEED"),
                           QStringLiteral("GROUP-TERRAIN-CONSTRAINT-LOWER-LEFT-CORNER"),
                           QStringLiteral("GROUP-TERRAIN-CONSTRAINT-UPPER-RIGHT-CORNER"),
                           QStringLiteral("MOBILITY-GROUP-PAUSE")};
    for (SNode3D *device : {a, b}) {
        QCOMPARE(keywordOrder(*device, keys), keys);
        QCOMPARE(variable(*device, QStringLiteral("GROUP-AREA-ORIGIN")), QStringLiteral("(600, 600)"));
    }

    // Moving a member now refreshes the area of every member.
    b->setDisplayPosition(b->displayPosition().x + 1, b->displayPosition().y, 0);
    const SVector3 pa = a->absolutePosition();
    const SVector3 pb = b->absolutePosition();
    QCOMPARE(variable(*b, QStringLiteral("GROUP-AREA-ORIGIN")),
             SNodeGroup::pairText(std::min(pa.x, pb.x) - 0.01, std::min(pa.y, pb.y) - 0.01));
    QCOMPARE(variable(*a, QStringLiteral("GROUP-AREA-ORIGIN")), variable(*b, QStringLiteral("GROUP-AREA-ORIGIN")));
}

void TestModelScenario::nodeGroupsAfterRemoval()
{
    S3DVisualizerScenario *scenario = openScenario();
    SNode3D *kept = deviceAt(scenario, 1, 0, 0);
    SNode3D *gone = deviceAt(scenario, 2, 40, 30);
    SNodeGroup *group = scenario->getOrCreateNodeGroup(1);
    group->setMembersFromText(QStringLiteral("1, 2"));
    // Removing a device also takes it out of its node group. The area shrinks at once to the
    // remaining point at (0, 0), without a further call on the group.
    scenario->removeComponent(gone);
    QCOMPARE(group->members(), QSet<int>{1});
    QCOMPARE(variable(*kept, QStringLiteral("GROUP-AREA-ORIGIN")), QStringLiteral("(-0.01, -0.01)"));
    QCOMPARE(variable(*kept, QStringLiteral("GROUP-AREA-DIMENSION")), SNodeGroup::pairText(0.02, 0.02));
}

void TestModelScenario::removeGroup_data()
{
    QTest::addColumn<int>("placementKind");
    QTest::addColumn<int>("counterBefore");
    QTest::addColumn<QString>("countAfter");
    // Removing a position group lowers the count, but not below 0. For a placement record the
    // count is left alone and the parameter is not written, which is the empty text in the last
    // row.
    QTest::newRow("position group") << 3 << 2 << "1";
    QTest::newRow("count stays at 0") << 3 << 0 << "0";
    QTest::newRow("placement record") << 2 << 2 << "";
}

void TestModelScenario::removeGroup()
{
    QFETCH(int, placementKind);
    QFETCH(int, counterBefore);
    QFETCH(QString, countAfter);
    S3DVisualizerScenario *scenario = openScenario();
    addDevice(scenario, 4);
    auto *sw = new SSwitch3D(9, scenario->rootHierarchy());
    scenario->addSwitch(sw);
    addDevice(scenario, 5);
    // Each of these groups has the default placement type and raises the count of mobility groups
    // by one, which gives the row its starting value.
    for (int i = 0; i < counterBefore; ++i) {
        auto *earlier = new SGroupData;
        earlier->setGroupNumber(i + 1);
        scenario->addGroup(earlier);
    }
    // Added as a record, so that the count is the row's whatever the kind.
    auto *group = new SGroupData;
    group->setPlacementType(2);
    group->setGroupNumber(-1);
    group->addMember(4);
    group->addMember(9);
    QVERIFY(scenario->addGroup(group));
    group->setPlacementType(placementKind);
    QCOMPARE(scenario->mobilityGroupCount(), counterBefore);
    const qsizetype before = scenario->groups().size();
    const qsizetype at = scenario->groups().indexOf(group);
    QVERIFY(at > 0);
    // The parameter is taken away first, so that finding it afterwards proves that removeGroup
    // wrote it.
    scenario->configGlobal()->removeVariable(QStringLiteral("NUM-MOBILITY-GROUPS"));

    // Positions outside the list are ignored. The first is one past the last group, the second is
    // negative.
    scenario->removeGroup(int(before));
    scenario->removeGroup(-1);
    QCOMPARE(scenario->groups().size(), before);

    QPointer<SGroupData> guard(group);
    // Removing a group deletes its members as well, switches included. Device 5 is not a member
    // and stays.
    scenario->removeGroup(int(at));
    QVERIFY(!guard);
    QCOMPARE(scenario->groups().size(), before - 1);
    QVERIFY(!scenario->getNodeById(4));
    QVERIFY(!scenario->getNodeById(9));
    QVERIFY(scenario->getNodeById(5));
    QCOMPARE(variable(*scenario->configGlobal(), QStringLiteral("NUM-MOBILITY-GROUPS")), countAfter);
    QCOMPARE(scenario->mobilityGroupCount(), placementKind == 3 ? std::max(counterBefore - 1, 0) : counterBefore);
}

void TestModelScenario::addGroupNamingAndMerging()
{
    S3DVisualizerScenario *own = openScenario();
    S3DVisualizerScenario *other = openScenario();
    QCOMPARE(SVisualizerApp::instance()->currentScenario(), other);

    auto *position = new SGroupData;
    QVERIFY(own->addGroup(position));
    // A group without a name gets one from a running number, starting with Group0. The second one
    // becomes Group1, and a name that was set before is kept.
    QCOMPARE(position->groupName(), QStringLiteral("Group0"));
    QCOMPARE(position->groupIndex(), 0);
    QCOMPARE(own->mobilityGroupCount(), 1);
    // The count goes to the scenario the group joins.
    QCOMPARE(variable(*own->configGlobal(), QStringLiteral("NUM-MOBILITY-GROUPS")), QStringLiteral("1"));
    QVERIFY(!other->configGlobal()->hasVariable(QStringLiteral("NUM-MOBILITY-GROUPS")));

    auto *random = new SGroupData;
    random->setGroupNumber(-1);
    random->setPlacementType(2);
    random->addMember(3);
    QVERIFY(own->addGroup(random));
    QCOMPARE(random->groupName(), QStringLiteral("Group1"));
    auto *named = new SGroupData;
    named->setName(QStringLiteral("Second"));
    QVERIFY(own->addGroup(named));
    // Position groups are kept together in front of the records. The group named Second is
    // inserted before the record, although it was added after it.
    QCOMPARE(own->groups(), (QList<SGroupData *>{own->groups().first(), position, named, random}));

    // A record of a kind already listed after the position groups joins it.
    auto *more = new SGroupData;
    more->setGroupNumber(-1);
    more->setPlacementType(2);
    more->addMember(8);
    // False means that the scenario has taken the members but not the object. The caller still
    // owns it, hence the delete at the end.
    QVERIFY(!own->addGroup(more));
    QCOMPARE(random->memberIds(), (QList<int>{3, 8}));
    QCOMPARE(own->groups().size(), 4);
    delete more;
}

void TestModelScenario::defaultNodePlacement_data()
{
    QTest::addColumn<QString>("scenarioValue");
    QTest::addColumn<QString>("ownValue");
    QTest::addColumn<bool>("given");
    QTest::addColumn<QString>("result");
    // The value is looked for in three places: the device's own, then the scenario's, then FILE as
    // a last resort. The result of the call tells whether the device was given one.
    QTest::newRow("nothing anywhere") << "" << "" << true << "FILE";
    QTest::newRow("scenario says grid") << "GRID" << "" << true << "GRID";
    QTest::newRow("device keeps its own") << "RANDOM" << "GRID" << false << "GRID";
}

void TestModelScenario::defaultNodePlacement()
{
    QFETCH(QString, scenarioValue);
    QFETCH(QString, ownValue);
    QFETCH(bool, given);
    QFETCH(QString, result);
    S3DVisualizerScenario *scenario = openScenario();
    // The parameter is removed first so that the row alone decides what the scenario says.
    scenario->configGlobal()->removeVariable(QStringLiteral("NODE-PLACEMENT"));
    if (!scenarioValue.isEmpty())
        scenario->configGlobal()->addVariable(QStringLiteral("NODE-PLACEMENT"), scenarioValue);
    SNode3D *device = addDevice(scenario, 1);
    if (!ownValue.isEmpty())
        device->addVariable(QStringLiteral("NODE-PLACEMENT"), ownValue);
    QCOMPARE(scenario->applyDefaultNodePlacement(device), given);
    QCOMPARE(variable(*device, QStringLiteral("NODE-PLACEMENT")), result);
}

void TestModelScenario::removedMemberReplacesGroup()
{
    // This list text has its braces included and keeps the order it is given: 4, 3 is not sorted.
    // A run of consecutive ids is joined with thru.
    QCOMPARE(SNodePlacementManagerWizard::mobilityGroupListText({10, 11, 12, 13, 20}),
             QStringLiteral("{10 thru 13, 20}"));
    QCOMPARE(SNodePlacementManagerWizard::mobilityGroupListText({4, 3}), QStringLiteral("{4, 3}"));
    QCOMPARE(SNodePlacementManagerWizard::mobilityGroupListText({}), QStringLiteral("{}"));

    S3DVisualizerScenario *scenario = openScenario();
    QList<SNode3D *> devices;
    for (int id = 1; id <= 4; ++id)
        devices.append(deviceAt(scenario, id, 5, 5));
    auto *group = new SGroupData;
    group->setGroupNumber(1);
    for (int id : {1, 2, 3})
        group->addMember(id);
    QVERIFY(scenario->addGroup(group));
    QCOMPARE(scenario->groupAt(1), group);
    // A group keeps its parameters under its own index. Reading or writing them with the default
    // index 0 would miss them when the group has another one.
    const int index = group->groupIndex();
    group->setVariable(new SModVariableEntry(QStringLiteral("GROUP-NODE-PLACEMENT"), QStringLiteral("RANDOM"), index));
    group->setVariable(new SModVariableEntry(QStringLiteral("GROUP-SEED"), QStringLiteral("7"), index));
    // The area starts at (100, 200) and is 50 by 60, so a member placed in it has x from 100 to
    // 150 and y from 200 to 260. The devices start at (5, 5), outside of it, and being inside
    // shows that they were moved.
    group->setVariable(new SModVariableEntry(QStringLiteral("GROUP-AREA-ORIGIN"), QStringLiteral("(100, 200)"), index));
    group->setVariable(new SModVariableEntry(QStringLiteral("GROUP-AREA-DIMENSION"), QStringLiteral("(50, 60)"), index));

    // Removing member 1 rewrites the group's member list and places the remaining members anew
    // with the group's settings.
    scenario->removeComponent(devices.at(0));
    QCOMPARE(group->memberIds(), (QList<int>{2, 3}));
    QCOMPARE(variable(*group, QStringLiteral("MOBILITY-GROUP"), index), QStringLiteral("{2, 3}"));
    QCOMPARE(variable(*group, QStringLiteral("GROUP-SEED"), index), QStringLiteral("7"));
    QCOMPARE(variable(*group, QStringLiteral("GROUP-NODE-PLACEMENT"), index), QStringLiteral("RANDOM"));
    for (SNode3D *member : {devices.at(1), devices.at(2)}) {
        const SVector3 p = member->absolutePosition();
        // The placement is random, so the check is for the area and not for one position. The
        // message shows the coordinates when it fails.
        QVERIFY2(p.x >= 100 && p.x <= 150 && p.y >= 200 && p.y <= 260,
                 qPrintable(QStringLiteral("%1 %2").arg(p.x).arg(p.y)));
        QCOMPARE(variable(*member, QStringLiteral("NODE-PLACEMENT"), index), QStringLiteral("GROUP"));
    }
    // Not a member: not moved.
    const SVector3 outside = devices.at(3)->absolutePosition();
    QCOMPARE(outside.x, 5.0);

    // The default group (number 0) is not re-placed.
    scenario->groups().first()->addMember(4);
    scenario->removeComponent(devices.at(3));
    QVERIFY(!scenario->groups().first()->memberIds().contains(4));
    QVERIFY(!scenario->groups().first()->hasVariable(QStringLiteral("MOBILITY-GROUP")));
}

// ---- device model library ------------------------------------------------

void TestModelScenario::modelFileReading()
{
    SRouterModelLibrary library;
    library.readModelFile(dataPath(QStringLiteral("sample.device-models")));
    QStringList names;
    for (SRouterModel *model : library.models())
        names.append(model->modelName());
    QCOMPARE(names, (QStringList{QString(), "a", "b", "wide"}));

    // Models are found without regard to case: the file calls this one a.
    SRouterModel *a = library.findModel(QStringLiteral("A"));
    QVERIFY(a);
    QCOMPARE(SRouterModelLibrary::modelTypeOf(a), SComponentKind::Device);
    QCOMPARE(variable(*a, QStringLiteral("X")), QStringLiteral("1"));
    SRouterModel *b = library.findModel(QStringLiteral("b"));
    QCOMPARE(SRouterModelLibrary::modelTypeOf(b), SComponentKind::Unset);
    QCOMPARE(variable(*b, QStringLiteral("Y")), QStringLiteral(" "));
    QCOMPARE(variable(*b, QStringLiteral("GUI-NODE-2D-ICON")), QStringLiteral("router.png"));
    QCOMPARE(variable(*b, QStringLiteral("QUEUE-SIZE"), 2), QStringLiteral("big queue"));
    // Just the last pair of brackets is the index. The earlier one remains part of the keyword, so
    // A[1] is stored at index 2.
    QCOMPARE(variable(*b, QStringLiteral("A[1]"), 2), QStringLiteral("nested"));
    QCOMPARE(b->filePath(), dataPath(QStringLiteral("sample.device-models")));
    QVERIFY(!library.findModel(QStringLiteral("missing")));
}

void TestModelScenario::modelIndexBeyondSixteenBits()
{
    S3DGui *gui = SVisualizerApp::instance()->gui();
    const qsizetype logged = gui->errorLogMessages().size();
    SRouterModelLibrary library;
    const QString path = dataPath(QStringLiteral("sample.device-models"));
    library.readModelFile(path);
    const QStringList messages = gui->errorLogMessages().mid(logged);
    // One line of the sample is refused with a message that names the file and the line. The model
    // it belongs to is still loaded with its other entries.
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.first().startsWith(QLatin1String("ERROR: ")));
    QVERIFY(messages.first().contains(path));
    QVERIFY(messages.first().contains(QLatin1String("line 17")));
    SRouterModel *wide = library.findModel(QStringLiteral("wide"));
    QVERIFY(wide);
    QCOMPARE(variable(*wide, QStringLiteral("W")), QStringLiteral("1"));
    QCOMPARE(wide->variables().size(), 2);
}

void TestModelScenario::modelWriteReadsBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mine.device-models"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
        file.write("ROUTER-MODEL one\nFLAG\nNODE-ICON x.png\nARR[3] v  w\n");
    }
    SRouterModelLibrary library;
    library.readModelFile(path);
    SRouterModel *model = library.models().first();
    // The index -1 marks an entry written without brackets, as the last line of the expected text
    // shows.
    model->addVariable(QStringLiteral("EDITOR"), QStringLiteral("new"), -1);
    // writeModel re-creates the files it read; this library read none.
    QFile::remove(path);
    library.writeModel();
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly | QIODevice::Text));
    // Reading has already brought the lines into one form: a keyword without a value holds a
    // single blank, NODE-ICON is renamed to GUI-NODE-2D-ICON, a missing index is 0 and a run of
    // blanks in a value is one blank.
    QCOMPARE(QString::fromUtf8(written.readAll()),
             QStringLiteral("ROUTER-MODEL[0] one\nFLAG[0]  \nGUI-NODE-2D-ICON[0] x.png\nARR[3] v w\nEDITOR new\n\n\n"));
    written.close();
    // The entry was added under -1 and is now found under index 0. Writing has given it the index
    // that a line without brackets gets when it is read, so the comparison with the second library
    // holds.
    QCOMPARE(variable(*model, QStringLiteral("EDITOR")), QStringLiteral("new"));

    SRouterModelLibrary again;
    again.readModelFile(path);
    SRouterModel *back = again.models().first();
    QCOMPARE(back->variables().size(), model->variables().size());
    for (qsizetype i = 0; i < back->variables().size(); ++i) {
        QCOMPARE(back->variables().at(i)->keyword, model->variables().at(i)->keyword);
        QCOMPARE(back->variables().at(i)->value, model->variables().at(i)->value);
        QCOMPARE(back->variables().at(i)->index, model->variables().at(i)->index);
    }
}

void TestModelScenario::installedModels()
{
    S3DVisualizerScenario *scenario = openScenario();
    SRouterModelLibrary *library = scenario->routerModelLibrary();
    // The second call gives the same library, so models found through an earlier pointer stay
    // valid.
    QCOMPARE(scenario->routerModelLibrary(), library);
    QSet<SComponentKind> kinds;
    for (SRouterModel *model : library->models())
        kinds.insert(SRouterModelLibrary::modelTypeOf(model));
    using K = SComponentKind;
    QCOMPARE(kinds, (QSet<K>{K::Device, K::Switch, K::Satellite, K::WiredSubnet, K::WirelessSubnet}));
    QVERIFY(library->files().contains(QString(KelioTest::stageDir() + QStringLiteral("/gui/devices/default.device-models"))));
}

void TestModelScenario::applyModel()
{
    S3DVisualizerScenario *scenario = openScenario();
    SRouterModelLibrary *library = scenario->routerModelLibrary();
    SRouterModel *router = library->findModel(QStringLiteral("edge-router"));
    QVERIFY(router);

    // The device has no hierarchy and is not registered anywhere. Applying a model needs its id
    // and its parameter list: the id 12 is appended to the host name.
    SNode3D device(12, nullptr);
    library->applyModel(router, &device);
    QCOMPARE(variable(device, QStringLiteral("HOSTNAME")), QStringLiteral("router12"));
    QCOMPARE(variable(device, QStringLiteral("ROUTING-PROTOCOL")), QStringLiteral("OSPFv2"));
    // The entries that describe the model itself, its name and its type, are not handed on to the
    // device.
    QVERIFY(!device.hasVariable(QStringLiteral("ROUTER-MODEL")));
    QVERIFY(!device.hasVariable(QStringLiteral("#%TYPE")));

    SRouterModel custom;
    // The variable is replaced in a file parameter but not in the free text of NOTE, which keeps
    // it letter by letter.
    custom.addVariable(QStringLiteral("TRACE-FILE"), QStringLiteral("$KELIO_HOME/trace.txt"));
    custom.addVariable(QStringLiteral("NOTE"), QStringLiteral("$KELIO_HOME stays"));
    library->applyModel(&custom, &device);
    QCOMPARE(variable(device, QStringLiteral("TRACE-FILE")), QString(KelioTest::stageDir() + QStringLiteral("/trace.txt")));
    QCOMPARE(variable(device, QStringLiteral("NOTE")), QStringLiteral("$KELIO_HOME stays"));

    // A device placed from a tool-set button that names a model gets it.
    scenario->guiStates()->setCurrentToolsetItem(QStringLiteral("device"));
    scenario->guiStates()->setCurrentToolsetItemDetail(QStringLiteral("Edge-Router"));
    auto *placed = new SNode3D(0, scenario->rootHierarchy());
    scenario->addNode(placed);
    QCOMPARE(variable(*placed, QStringLiteral("ROUTING-PROTOCOL")), QStringLiteral("OSPFv2"));
    QCOMPARE(variable(*placed, QStringLiteral("HOSTNAME")), QStringLiteral("router%1").arg(placed->id()));
    // Setting an empty detail switches it off but leaves the old text in place. Whoever reads the
    // detail has to ask hasToolsetItemDetail first.
    scenario->guiStates()->setCurrentToolsetItemDetail(QString());
    QVERIFY(!scenario->guiStates()->hasToolsetItemDetail());
    QCOMPARE(scenario->guiStates()->currentToolsetItemDetail(), QStringLiteral("Edge-Router"));
}

// ---- file state and alerts ----

S3DVisualizerScenario *TestModelScenario::openShownScenario(const QString &path)
{
    S3DGui *gui = SVisualizerApp::instance()->gui();
    // The tab widget comes with the canvas the window builds.
    if (!gui->centralTabWidget())
        m_canvas.reset(gui->createOpenGLCanvas(nullptr));
    S3DVisualizerScenario *scenario = openScenario();
    m_pages.push_back(std::make_unique<QWidget>());
    gui->centralTabWidget()->addTab(m_pages.back().get(), QStringLiteral("?"));
    scenario->rootHierarchy()->setSplitView(m_pages.back().get());
    scenario->setFileName(path);
    return scenario;
}

// Records the commands emitted while the action runs, each as its numeric type, a colon and its
// text. The event loop is not run in here, so a command that is sent later would not be seen.
QStringList TestModelScenario::sentCommands(S3DVisualizerScenario *scenario, const std::function<void()> &action)
{
    QSignalSpy spy(scenario->eventProcessor()->eventReceiver(), &SEventReceiver::signalCommandToSimulator);
    action();
    QStringList sent;
    for (const QList<QVariant> &call : spy)
        sent.append(QString::number(int(call.at(0).value<SEventReceiver::SCommandType>())) + QLatin1Char(':')
                    + call.at(1).toString());
    return sent;
}

void TestModelScenario::tabTitles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QString>("title");
    QTest::newRow("suffix dropped") << "/tmp/net.config" << false << "net";
    QTest::newRow("modified") << "/tmp/net.config" << true << "net*";
    // The suffix is dropped from the title only in lower case, unlike the search for an open
    // scenario, which ignores case.
    QTest::newRow("suffix case counts") << "/tmp/net.CONFIG" << false << "net.CONFIG";
    QTest::newRow("inner dots stay") << "/tmp/a.b.config" << true << "a.b*";
    QTest::newRow("other suffix") << "/tmp/net.config.bak" << false << "net.config.bak";
    QTest::newRow("untitled") << "untitled_2" << true << "untitled_2*";
}

void TestModelScenario::tabTitles()
{
    QFETCH(QString, path);
    QFETCH(bool, modified);
    QFETCH(QString, title);
    // A scenario before it shows where the tab text and its own list agree.
    openShownScenario(QStringLiteral("untitled_1"));
    S3DVisualizerScenario *scenario = openShownScenario(path);
    scenario->setModified(modified);
    SCentralTabWidget *tabs = SVisualizerApp::instance()->gui()->centralTabWidget();
    QCOMPARE(scenario->tabTitle(), title);
    QCOMPARE(tabs->tabText(1), title);
    // The tool tip shows the full path as it was given, without the mark for changes.
    QCOMPARE(tabs->tabToolTip(1), path);
    QCOMPARE(tabs->tabText(0), QStringLiteral("untitled_1"));
    // Saving clears the mark in the tab as well.
    scenario->setModified(false);
    QCOMPARE(tabs->tabText(1), QString(title).remove(QLatin1Char('*')));
}

void TestModelScenario::modifiedOnlyInDesignMode()
{
    S3DVisualizerScenario *scenario = openShownScenario(QStringLiteral("/tmp/net.config"));
    SCentralTabWidget *tabs = SVisualizerApp::instance()->gui()->centralTabWidget();
    QSignalSpy marks(SVisualizerHost::instance(), &SVisualizerHost::scenarioModifiedChanged);
    // Outside mode 1 a change is not recorded: the scenario stays unmodified, the tab keeps its
    // title and no signal goes out. The later check for exactly one signal depends on that.
    for (int mode : {0, 2, 3}) {
        scenario->guiStates()->setGuiMode(mode);
        scenario->setModified(true);
        QVERIFY(!scenario->isModified());
        QCOMPARE(tabs->tabText(0), QStringLiteral("net"));
    }
    QCOMPARE(marks.size(), 0);
    scenario->guiStates()->setGuiMode(1);
    scenario->setModified(true);
    QCOMPARE(tabs->tabText(0), QStringLiteral("net*"));
    QCOMPARE(marks.size(), 1);
    // Not shown: no view, no change.
    scenario->setModified(false);
    scenario->rootHierarchy()->setSplitView(nullptr);
    scenario->setModified(true);
    QVERIFY(!scenario->isModified());
    QCOMPARE(tabs->tabText(0), QStringLiteral("net"));
}

void TestModelScenario::recordLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("written");
    // A whole number at the start of the line and the one blank behind it are dropped. If the
    // first word is anything else, or no blank follows, the line is written as it is.
    QTest::newRow("number dropped") << "12 3 4 5" << "3 4 5";
    QTest::newRow("signed number") << "-3 x" << "x";
    QTest::newRow("word kept") << "move 3 4" << "move 3 4";
    QTest::newRow("decimal kept") << "1.5 x" << "1.5 x";
    QTest::newRow("number with letters kept") << "12a x" << "12a x";
    QTest::newRow("no blank") << "12" << "12";
    // Two blanks follow the number. One goes with it and the other is kept, as is the blank at the
    // end.
    QTest::newRow("only the first blank goes") << "7  x " << " x ";
    QTest::newRow("leading blank") << " 7 x" << " 7 x";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("not latin") << "4 \u00e9t\u00e9 \u4e2d" << "\u00e9t\u00e9 \u4e2d";
}

void TestModelScenario::recordLines()
{
    QFETCH(QString, line);
    QFETCH(QString, written);
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("run.ani"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old content is longer than the new one. If the file were not emptied on opening, the
        // rest of this line would still be there at the end.
        old.write("an earlier recording that is longer than the new one\n");
    }
    S3DVisualizerScenario *scenario = openScenario();
    scenario->openRecordFile(path);
    QVERIFY(scenario->isRecordFileOpen());
    // As the decoder writes: through the link state's outlet.
    SEventLinkState *state = scenario->eventProcessor()->linkState();
    state->recordLine(line);
    state->recordLine(QStringLiteral("0 end"));
    // Flushing ends the recording and closes the file. The line sent after it is dropped without
    // an error, and closing once more changes nothing.
    state->flushRecording();
    QVERIFY(!scenario->isRecordFileOpen());
    // After the run's end nothing more reaches the file.
    state->recordLine(QStringLiteral("lost"));
    scenario->closeRecordFile();

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), (written + QStringLiteral("\nend\n")).toUtf8());
}

void TestModelScenario::recordFileCannotOpen()
{
    QTemporaryDir work;
    S3DGui *gui = SVisualizerApp::instance()->gui();
    const qsizetype logged = gui->errorLogMessages().size();
    S3DVisualizerScenario *scenario = openScenario();
    // A directory cannot be opened for writing, so this fails whatever the access rights are.
    scenario->openRecordFile(work.path());
    QCOMPARE(gui->errorLogMessages().mid(logged), QStringList{QStringLiteral("Could not open file for writitng")});
    QVERIFY(!scenario->isRecordFileOpen());
    // Both ways of writing a line must cope with a file that is not open, since the decoder goes
    // on sending lines after a failed start.
    scenario->eventProcessor()->linkState()->recordLine(QStringLiteral("1 lost"));
    scenario->writeRecordLine(u"1 lost");
    scenario->closeRecordFile();

    // The same file object serves the next attempt.
    scenario->openRecordFile(work.filePath(QStringLiteral("next.ani")));
    QVERIFY(scenario->isRecordFileOpen());
    QCOMPARE(scenario->recordFileName(), work.filePath(QStringLiteral("next.ani")));
    scenario->closeRecordFile();
    QVERIFY(!scenario->isRecordFileOpen());
}

void TestModelScenario::displaySettingsFile()
{
    QTemporaryDir work;
    const QString old = QDir::currentPath();
    // An untitled scenario has no place for its settings. Working in an empty directory makes a
    // file written by mistake visible in the listing below.
    QDir::setCurrent(work.path());
    S3DVisualizerScenario *untitled = openScenario();
    untitled->setFileName(QStringLiteral("untitled_1"));
    QVERIFY(untitled->displaySettingsFilePath().isEmpty());
    QVERIFY(!untitled->writeDisplaySettings());
    QCOMPARE(QDir(work.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QDir::setCurrent(old);

    S3DVisualizerScenario *titled = openScenario();
    // Just the last suffix is exchanged: net.v2.config becomes net.v2.display, not net.display.
    titled->setFileName(work.filePath(QStringLiteral("net.v2.config")));
    const QString display = work.filePath(QStringLiteral("net.v2.display"));
    QCOMPARE(titled->displaySettingsFilePath(), display);
    {
        // QSettings writes its file at the latest when the object is destroyed, so the block makes
        // sure that the old key is there before the scenario writes. That key must be gone
        // afterwards, since the file is replaced and not merged.
        QSettings stale(display, QSettings::IniFormat);
        stale.setValue(QStringLiteral("stale/key"), 1);
    }
    const QString key = SGuiStates::displayKeys().first();
    titled->guiStates()->setDisplaySwitch(key, true);
    QVERIFY(titled->writeDisplaySettings());
    QSettings written(display, QSettings::IniFormat);
    QVERIFY(!written.contains(QStringLiteral("stale/key")));
    QCOMPARE(written.value(key).toBool(), true);
}

void TestModelScenario::loadFromFileHangsUnlinkedDevices()
{
    KelioTest::loadCatalogueWithoutSimulator();
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("hang.config"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Devices 1 to 4 are listed in subnets. Device 9 appears only in the COMPONENT line, so
        // reading the file gives it no link.
        file.write("VERSION 5.1\nEXPERIMENT-NAME hang\nCOORDINATE-SYSTEM CARTESIAN\n"
                   "TERRAIN-DIMENSIONS (1500, 1500)\nNODE-PLACEMENT UNIFORM\n"
                   "SUBNET N8-190.0.5.0 { 1, 2 } Default\nSUBNET N8-190.0.1.0 { 3, 4 }\n"
                   "COMPONENT 0 {9} 1 0 0 0 0 0 0\n");
    }
    const auto linksOf = [](S3DVisualizerScenario *scenario, int id) {
        // A missing device gives -1, which cannot be mistaken for a device without links.
        auto *device = qobject_cast<SNode3D *>(scenario->getNodeById(id));
        return device ? device->links().size() : qsizetype(-1);
    };

    // The file layer alone leaves the hierarchy-only device unlinked.
    S3DVisualizerScenario *plain = openScenario();
    plain->setFileName(path);
    QVERIFY(SFileIOHandler::instance()->loadScenario(path, plain));
    QCOMPARE(linksOf(plain, 9), 0);
    closeAll();

    S3DVisualizerScenario *scenario = openScenario();
    // loadFromFile goes one step further than the file layer: after reading, it hangs devices
    // without a link on the default wireless subnet. The four listed in subnets keep the single
    // link they have.
    QVERIFY(scenario->loadFromFile(path));
    QCOMPARE(scenario->fileName(), path);
    SSubnet3D *hidden = scenario->subnetAddressManager()->existingPointToPointSubnet();
    QVERIFY(hidden);
    QCOMPARE(linksOf(scenario, 9), 1);
    QVERIFY(hidden->members().contains(9));
    for (int id : {1, 2, 3, 4})
        QCOMPARE(linksOf(scenario, id), 1);

    // A file that does not load says so; the path is taken all the same.
    S3DVisualizerScenario *missing = openScenario();
    const QString none = work.filePath(QStringLiteral("none.config"));
    bool loaded = true;
    // A load may fail with an exception or with false, and both count as a failure here.
    try {
        loaded = missing->loadFromFile(none);
    } catch (...) {
        loaded = false;
    }
    QVERIFY(!loaded);
    QCOMPARE(missing->fileName(), none);
}

void TestModelScenario::findAlertIgnoresCase()
{
    S3DVisualizerScenario *scenario = openScenario();
    QVERIFY(!scenario->findAlert(QStringLiteral("load")));
    auto *first = new SSimulationAlert;
    first->name = QStringLiteral("Load");
    auto *second = new SSimulationAlert;
    second->name = QStringLiteral("LOAD");
    scenario->addAlert(first);
    scenario->addAlert(second);
    QCOMPARE(scenario->alerts(), (QList<SSimulationAlert *>{first, second}));
    // Two names that differ in case alone count as the same, and the alert added first answers.
    // The whole name has to match, so a beginning such as Loa finds nothing.
    QCOMPARE(scenario->findAlert(QStringLiteral("lOaD")), first);
    QVERIFY(!scenario->findAlert(QStringLiteral("Loa")));
}

void TestModelScenario::alertCommands()
{
    S3DVisualizerScenario *scenario = openScenario();
    auto *alert = new SSimulationAlert;
    alert->name = QStringLiteral("queue");
    alert->formula = QStringLiteral("a + b");
    alert->high = QStringLiteral("9");
    alert->medium = QStringLiteral("5");
    scenario->addAlert(alert);
    auto *other = new SSimulationAlert;
    other->name = QStringLiteral("other");
    scenario->addAlert(other);
    // Low, medium, high in that order; an empty low stays an empty field.
    QCOMPARE(sentCommands(scenario, [&] { scenario->sendAlert(alert); }),
             QStringList{QStringLiteral("15:0,0,queue,a + b,,5,9")});

    QTableWidgetItem cell;
    QTableWidgetItem otherCell;
    alert->valueCell = &cell;
    other->valueCell = &otherCell;
    QTableWidgetItem stranger;
    // The alert is found by the address of its table cell. A cell that belongs to none sends
    // nothing and removes nothing.
    QCOMPARE(sentCommands(scenario, [&] { scenario->removeAlertForItem(&stranger); }), QStringList());
    QCOMPARE(sentCommands(scenario, [&] { scenario->removeAlertForItem(&cell); }),
             QStringList{QStringLiteral("15:0,1,queue,a + b,,5,9")});
    QCOMPARE(scenario->alerts(), QList<SSimulationAlert *>{other});
    QVERIFY(!scenario->findAlert(QStringLiteral("queue")));
}

void TestModelScenario::alertFieldsThatBreakTheCommand_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");
    // Commas separate the fields of the command, so a comma inside one would shift those behind
    // it, and a line break would cut the command. The number picks the field to spoil and the
    // label is the name the message must use.
    QTest::newRow("comma in name") << 0 << "a,b" << "name";
    QTest::newRow("comma in formula") << 1 << "max(a, b)" << "formula";
    QTest::newRow("line feed in high") << 2 << "1\n2" << "high threshold";
    QTest::newRow("return in medium") << 3 << "1\r" << "medium threshold";
    QTest::newRow("comma in low") << 4 << "1,5" << "low threshold";
}

void TestModelScenario::alertFieldsThatBreakTheCommand()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, label);
    S3DVisualizerScenario *scenario = openScenario();
    auto *alert = new SSimulationAlert;
    alert->name = QStringLiteral("n");
    alert->formula = QStringLiteral("f");
    // The order here is that of the row numbers, with high before low. The command itself has the
    // thresholds the other way round.
    QString *fields[] = {&alert->name, &alert->formula, &alert->high, &alert->medium, &alert->low};
    *fields[field] = text;
    QTableWidgetItem cell;
    alert->valueCell = &cell;
    scenario->addAlert(alert);
    S3DGui *gui = SVisualizerApp::instance()->gui();
    const qsizetype logged = gui->errorLogMessages().size();

    QCOMPARE(sentCommands(scenario, [&] { scenario->sendAlert(alert); }), QStringList());
    QCOMPARE(sentCommands(scenario, [&] { scenario->resetAlerts(); }), QStringList());
    // The removal command cannot be sent either, but the alert still leaves the scenario's list.
    // Together with the two calls above this makes three messages.
    QCOMPARE(sentCommands(scenario, [&] { scenario->removeAlertForItem(&cell); }), QStringList());
    QVERIFY(scenario->alerts().isEmpty());
    const QStringList lines = gui->errorLogMessages().mid(logged);
    QCOMPARE(lines.size(), 3);
    for (const QString &line : lines) {
        QVERIFY2(line.startsWith(QStringLiteral("Error: The %1 \"%2\"").arg(label, text)), qPrintable(line));
        QVERIFY2(line.contains(QStringLiteral("comma or a line break")), qPrintable(line));
    }
}

void TestModelScenario::resetAlerts()
{
    S3DVisualizerScenario *scenario = openScenario();
    QCOMPARE(sentCommands(scenario, [&] { scenario->resetAlerts(); }), QStringList());

    auto *shown = new SSimulationAlert;
    shown->name = QStringLiteral("a");
    // This alert has no table cell. Resetting must still send its command and just skip the
    // display.
    auto *rowless = new SSimulationAlert;
    rowless->name = QStringLiteral("b");
    scenario->addAlert(shown);
    scenario->addAlert(rowless);
    QTableWidgetItem cell(QStringLiteral("17"));
    cell.setIcon(QIcon());
    shown->valueCell = &cell;
    // Resetting sends each alert again with the same command as setting it, in the order of the
    // list. Formula and thresholds are empty here, which leaves their commas standing side by
    // side.
    QCOMPARE(sentCommands(scenario, [&] { scenario->resetAlerts(); }),
             (QStringList{QStringLiteral("15:0,0,a,,,,"), QStringLiteral("15:0,0,b,,,,")}));
    QCOMPARE(cell.text(), QStringLiteral("0"));
    // Cell text and icon go back to level 0, which is blue. The picture is read back at the size
    // it was drawn in and checked at its centre, where the edge of the shape does not matter.
    const QImage icon = cell.icon().pixmap(24, 24).toImage();
    QCOMPARE(icon.size(), QSize(24, 24));
    QCOMPARE(QColor(icon.pixel(12, 12)), QColor(Qt::blue));
}

void TestModelScenario::alertLevelIcons_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("0") << "0" << QColor(Qt::blue);
    QTest::newRow("1") << "1" << QColor(Qt::green);
    QTest::newRow("2") << "2" << QColor(Qt::yellow);
    QTest::newRow("3") << "3" << QColor(Qt::red);
    // A text that is not a number is read as level 0 and gets the blue icon. A number outside 0 to
    // 3 leaves the icon alone, so the black one set before the call remains.
    QTest::newRow("no number is 0") << "x" << QColor(Qt::blue);
    QTest::newRow("7 keeps the icon") << "7" << QColor(Qt::black);
    QTest::newRow("-1 keeps the icon") << "-1" << QColor(Qt::black);
}

void TestModelScenario::alertLevelIcons()
{
    QFETCH(QString, level);
    QFETCH(QColor, colour);
    QTableWidgetItem cell;
    QPixmap black(24, 24);
    black.fill(Qt::black);
    cell.setIcon(QIcon(black));
    SStatsAlertEventHandler::setAlertLevelIcon(&cell, level);
    const QImage icon = cell.icon().pixmap(24, 24).toImage();
    QCOMPARE(icon.size(), QSize(24, 24));
    QCOMPARE(QColor(icon.pixel(12, 12)), colour);
    // A row may have no cell yet. The call with null has to return without doing anything, and the
    // test passes if it does not crash.
    SStatsAlertEventHandler::setAlertLevelIcon(nullptr, level);
}

// The test class is declared in this source file, so the output of moc has to be included here,
// below the class it refers to. Without it the signals and slots of the class would not link.
QTEST_MAIN(TestModelScenario)
#include "tst_modelscenario.moc"
