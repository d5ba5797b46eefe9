// The Node Group Manager: the three bands of the group list, what a
// selected group shows, the strategy switch, the area checks, both delete
// choices, moves on the working lists and what Apply and OK write.

#include "ConfigFileParser/LogCapture.h"
#include "ConfigFileParser/SNodePlacementEngine.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Wizards/SNodePlacementManagerWizard.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Reads one setting by keyword and array index. The found flag of getVariable is dropped, so a
// test that has to prove a key is missing calls getVariable or hasVariable itself and checks the
// flag.
QString variable(const SModVariables &list, const QString &keyword, int index = 0)
{
    QString value;
    list.getVariable(keyword, index, value);
    return value;
}

// Puts a device under the root hierarchy and registers it with the scenario, so getNodeById finds
// it by this id. It joins no group here; tests that need a member call addMember with the id.
SNode3D *deviceAt(S3DVisualizerScenario *scenario, int id, double x = 5, double y = 5)
{
    auto *device = new SNode3D(id, scenario->rootHierarchy());
    scenario->addNode(device);
    device->setPosition(x, y, 0);
    return device;
}

// A position group (kind 3) with the members and stored settings given.
SGroupData *positionGroup(S3DVisualizerScenario *scenario, const QString &name, const QList<int> &members,
                          const QMap<QString, QString> &keys = {})
{
    auto *group = new SGroupData;
    group->setName(name);
    // A second group gets number 1 as well, so correct numbers in a test come from the manager's
    // load and not from this helper.
    group->setGroupNumber(1);
    for (int id : members)
        group->addMember(id);
    // The group joins the scenario before its keys are stored, because each key is filed under
    // groupIndex() and is later looked up at that index.
    scenario->addGroup(group);
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        group->setVariable(new SModVariableEntry(it.key(), it.value(), group->groupIndex()));
    return group;
}

// A record carries group number -1 and a kind other than 3. In the expected rows kind 0 is listed
// as Uniform, 2 as Random and 5 as Pedestrian.
SGroupData *placementRecord(S3DVisualizerScenario *scenario, int kind, const QList<int> &members)
{
    auto *group = new SGroupData;
    group->setGroupNumber(-1);
    // Set before addGroup, so the scenario receives the group as a record and not as a position
    // group.
    group->setPlacementType(kind);
    for (int id : members)
        group->addMember(id);
    scenario->addGroup(group);
    return group;
}

// Finds a widget of the manager by type and object name at any depth. A wrong name ends the whole
// run through qFatal: QVERIFY returns without a value and can't be used in a function that returns
// a pointer, and a null result would crash the caller. The names must match the form letter for
// letter, as with "MoveAllToLefttButton".
template <typename T>
T *child(QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// Texts of the first column from top to bottom. A cell without an item gives an empty string, so
// the length still equals the row count and a comparison shows the gap.
QStringList column(QTableWidget *table)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts.append(table->item(row, 0) ? table->item(row, 0)->text() : QString());
    return texts;
}

// Messages logged since a size taken earlier with logSize. The log belongs to the application
// instance, so it may still hold messages of earlier tests, and only the tail can be checked.
QStringList errorLog(qsizetype from)
{
    return SVisualizerApp::instance()->gui()->errorLogMessages().mid(from);
}

// Taken before the step under test and handed to errorLog afterwards.
qsizetype logSize()
{
    return SVisualizerApp::instance()->gui()->errorLogMessages().size();
}

// Acts as a user who types a value and leaves the field. setText alone does not emit
// editingFinished, so the range check would not run; emitting it by hand also lets text through
// that a validator would hold back.
void leave(QLineEdit *field, const QString &text)
{
    field->setText(text);
    emit field->editingFinished();
}

} // namespace

// Drives the manager through its widgets and compares the result with the scenario behind it. Qt
// Test calls initTestCase once, then init and cleanup around each test function, and for a
// function with a _data partner around each of its rows. Every row therefore starts with a newly
// opened scenario, and a test adds its devices and groups before it builds the manager, which
// reads them on construction.
class TestNodeGroupManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void threeBandsAndStrategies();
    void selectedGroupShows_data();
    void selectedGroupShows();
    void defaultGroupAndRecordSelection();
    void strategySwitch_data();
    void strategySwitch();
    void pedestrianWithoutTerrainFeatures();
    void areaClamps_data();
    void areaClamps();
    void deleteChoices_data();
    void deleteChoices();
    void movesOnWorkingLists();
    void applyWritesKeys_data();
    void applyWritesKeys();
    void applyPlacesMembersInListOrder();
    void applySetsAndRemovesMobility();
    void recordBecomesGroupWhereAddGroupPutsIt();
    void addButtonMakesAGroupOfThePlaced_data();
    void addButtonMakesAGroupOfThePlaced();
    void formShowsItsTextsWhole_data();
    void formShowsItsTextsWhole();
    void membershipApplyAndOk();
    void unknownStrategyLeavesGroupUnplaced();
    void mobilityParametersKeepKindUntilApply();
    void sampleScenarioLoadsCleanly();
    void menuSlotOpensManagerOnCurrentScenario();

private:
    // Made once in initTestCase and kept until the fixture is destroyed, so all tests share it.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    // Records message boxes. Tests clear it just before the step whose boxes they count.
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    // Set by init for each row and not deleted here; closeAll in cleanup ends its use, so no test
    // may keep it for the next one.
    S3DVisualizerScenario *m_scenario = nullptr;
};

// Runs once before the first test. What is set up here stays for the whole process.
void TestNodeGroupManager::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    KelioTest::loadCatalogueWithoutSimulator();
    // The manager reads its strategies and icons from the installation.
    qputenv("KELIO_HOME", KelioTest::stageDir().toUtf8());
}

// Gives each test the same known scenario. The seed 3 and grid unit 40 differ from the values the
// tests store in groups (7 and 25, or 5), so a shown number tells whether it came from the group
// or from the scenario.
void TestNodeGroupManager::init()
{
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    m_scenario = KelioTest::openScenario();
    SScenarioSettings *settings = m_scenario->configGlobal()->settings();
    // System 0 is Cartesian, 1 is latitude and longitude; areaClamps and formShowsItsTextsWhole
    // switch it for some rows.
    settings->coordinateSystem = 0;
    // The terrain is 1500 by 1000, which is also the area expected wherever a group has no usable
    // dimension of its own.
    settings->terrainDimensions[0] = 1500;
    settings->terrainDimensions[1] = 1000;
    m_scenario->configGlobal()->setSeed(3);
    m_scenario->configGlobal()->setGridUnit(40);
}

// The three hooks are static and outlive a test, while the lambdas set by the tests capture local
// variables by reference. They have to be emptied here, or a later test would call into a stack
// frame that is gone.
void TestNodeGroupManager::cleanup()
{
    SNodePlacementManagerWizard::setItemChooser({});
    SNodePlacementManagerWizard::setDialogRunner({});
    SNodePlacementManagerWizard::setPlacementRunner({});
    KelioTest::closeAll();
    // Released after closeAll, so the recorder is still in place while the scenario closes.
    m_boxes.reset();
}

// Row 0 the default group, then the position groups, then the records;
// the load renumbers them. Strategies come from the catalogue, without
// the group option.
void TestNodeGroupManager::threeBandsAndStrategies()
{
    // The record is added between the two position groups, so the expected row order can only come
    // from sorting into bands and not from the order of creation.
    SGroupData *g1 = positionGroup(m_scenario, QStringLiteral("G1"), {});
    SGroupData *random = placementRecord(m_scenario, 2, {4});
    SGroupData *g2 = positionGroup(m_scenario, QStringLiteral("G2"), {});
    // A deliberately wrong index; the load has to bring it back to 0, as checked below.
    random->setGroupIndex(7);
    SNodePlacementManagerWizard manager(nullptr, m_scenario);
    const QStringList rows{QStringLiteral("default"), QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("Random")};
    for (const char *name : {"GroupsTableWidget", "GroupsLeftTableWidget", "GroupsRightTableWidget"})
        QCOMPARE(column(child<QTableWidget>(&manager, name)), rows);
    // Position groups are numbered from 1 and indexed from 0 in list order. G2 was created with
    // number 1 and has to end with number 2 and index 1, while a record keeps number -1.
    QCOMPARE(g1->groupNumber(), 1);
    QCOMPARE(g2->groupNumber(), 2);
    QCOMPARE(g2->groupIndex(), 1);
    QCOMPARE(random->groupNumber(), -1);
    QCOMPARE(random->groupIndex(), 0);

    auto *combo = child<QComboBox>(&manager, "placementType");
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries.append(combo->itemText(i));
    // Compares the order as well as the names.
    QCOMPARE(entries, (QStringList{"Random", "Uniform", "Grid", "File", "Pedestrian", "External"}));
    QVERIFY(child<QLineEdit>(&manager, "lineEditNodes")->isReadOnly());
    QCOMPARE(manager.windowTitle(), QStringLiteral("Node Group Manager"));
    QVERIFY(!child<QPushButton>(&manager, "AddGroupButton")->icon().isNull());
    QVERIFY(child<QTabWidget>(&manager, "tabWidget")->tabText(1).contains(QLatin1String("Group Membership")));
}

// Each row gives the placement, origin and dimension stored in a group and then what the form has
// to show: combo entry, seed, grid unit, the four area fields, and whether an unreadable pair is
// logged.
void TestNodeGroupManager::selectedGroupShows_data()
{
    QTest::addColumn<QString>("placement");
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("dimension");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("seed");
    QTest::addColumn<QString>("gridUnit");
    QTest::addColumn<QStringList>("area");
    QTest::addColumn<bool>("logged");
    // Stored seed 7 and grid unit 25; the scenario's are 3 and 40.
    QTest::newRow("grid keeps its unit") << "GRID" << "(100, 200)" << "(50, 60)" << "Grid" << "3" << "25"
                                         << QStringList{"100", "200", "50", "60"} << false;
    // The fraction is cut off and not rounded: 100.7 shows as 100.
    QTest::newRow("random keeps its seed") << "RANDOM" << "(100.7, 200.2)" << "(50, 60)" << "Random" << "7" << "40"
                                           << QStringList{"100", "200", "50", "60"} << false;
    QTest::newRow("file shows the scenario's") << "FILE" << "(1, 2)" << "(3, 4)" << "File" << "3" << "40"
                                               << QStringList{"1", "2", "3", "4"} << false;
    // Origin and dimension are judged separately. The origin with three numbers falls back to 0,
    // 0, while the valid dimension 50, 60 is still shown.
    QTest::newRow("three numbers read as absent") << "UNIFORM" << "(1, 2, 3)" << "(50, 60)" << "Uniform" << "7"
                                                  << "40" << QStringList{"0", "0", "50", "60"} << true;
    // Here the origin is kept and the unreadable dimension falls back to the whole terrain, 1500
    // by 1000.
    QTest::newRow("words read as absent") << "RANDOM" << "(10, 20)" << "(wide, 60)" << "Random" << "7" << "40"
                                          << QStringList{"10", "20", "1500", "1000"} << true;
    // With no entry selected the combo text is empty. The area is still read from the group, but
    // seed and grid unit are the scenario's, since neither belongs to a known strategy here.
    QTest::newRow("unknown strategy selects none") << "WARP" << "(1, 2)" << "(3, 4)" << "" << "3" << "40"
                                                   << QStringList{"1", "2", "3", "4"} << false;
}

void TestNodeGroupManager::selectedGroupShows()
{
    QFETCH(QString, placement);
    QFETCH(QString, origin);
    QFETCH(QString, dimension);
    QFETCH(QString, entry);
    QFETCH(QString, seed);
    QFETCH(QString, gridUnit);
    QFETCH(QStringList, area);
    QFETCH(bool, logged);
    deviceAt(m_scenario, 1);
    positionGroup(m_scenario, QStringLiteral("G1"), {1},
                  {{"GROUP-NODE-PLACEMENT", placement},
                   {"GROUP-SEED", "7"},
                   {"GROUP-GRID-UNIT", "25"},
                   {"GROUP-AREA-ORIGIN", origin},
                   {"GROUP-AREA-DIMENSION", dimension}});
    SNodePlacementManagerWizard manager(nullptr, m_scenario);
    // Taken after the manager is built, so only messages from the two passes below are counted.
    const qsizetype before = logSize();
    // Both ways of showing a group: the table selection and the load.
    for (int pass = 0; pass < 2; ++pass) {
        // Selecting a cell that is already current emits no signal, so the second pass calls the
        // load directly instead of selecting row 1 again.
        if (pass == 0)
            child<QTableWidget>(&manager, "GroupsTableWidget")->setCurrentCell(1, 0);
        else
            manager.loadGroupSettings(1);
        QCOMPARE(child<QComboBox>(&manager, "placementType")->currentText(), entry);
        QCOMPARE(child<QLineEdit>(&manager, "lineEditSeed")->text(), seed);
        QCOMPARE(child<QLineEdit>(&manager, "lineEditGridUnit")->text(), gridUnit);
        QCOMPARE((QStringList{child<QLineEdit>(&manager, "XfieldLineEdit")->text(),
                              child<QLineEdit>(&manager, "YfieldLineEdit")->text(),
                              child<QLineEdit>(&manager, "XfieldDimLineEdit")->text(),
                              child<QLineEdit>(&manager, "YfieldDimLineEdit")->text()}),
                 area);
        QCOMPARE(child<QLineEdit>(&manager, "lineEditNodes")->text(), QStringLiteral("1"));
    }
    // An unreadable pair is reported each time the group is shown, hence two messages for two
    // passes.
    QCOMPARE(errorLog(before).filter(QStringLiteral("is not two numbers")).size(), logged ? 2 : 0);
}

// Neither the default group nor a record lets its strategy or area be edited, but they are locked
// differently: mobility is off for the default group and stays available for a record.
void TestNodeGroupManager::defaultGroupAndRecordSelection()
{
    deviceAt(m_scenario, 1);
    m_scenario->groupAt(0)->addMember(1);
    // No devices 2 and 3 exist. The node count shown further down is still 2, because it counts
    // the member list and not the devices found.
    placementRecord(m_scenario, 2, {2, 3});
    SNodePlacementManagerWizard manager(nullptr, m_scenario);
    auto *table = child<QTableWidget>(&manager, "GroupsTableWidget");
    auto *combo = child<QComboBox>(&manager, "placementType");
    auto *mobility = child<QCheckBox>(&manager, "GroupMobilitycheckBox");

    // Row 0 is the default group. It shows File together with the scenario's seed and terrain, all
    // of it disabled.
    table->setCurrentCell(0, 0);
    QCOMPARE(combo->currentText(), QStringLiteral("File"));
    QVERIFY(!combo->isEnabled());
    QVERIFY(!child<QGroupBox>(&manager, "PlacementDataGroupBox")->isEnabled());
    QVERIFY(!mobility->isEnabled());
    QVERIFY(!child<QPushButton>(&manager, "pushButtonModifyMobilityParams")->isEnabled());
    QCOMPARE(child<QLineEdit>(&manager, "lineEditSeed")->text(), QStringLiteral("3"));
    QCOMPARE(child<QLineEdit>(&manager, "XfieldDimLineEdit")->text(), QStringLiteral("1500"));

    // With no position group present the record follows directly in row 1. Its strategy is locked
    // through the surrounding group box.
    table->setCurrentCell(1, 0);
    QCOMPARE(combo->currentText(), QStringLiteral("Random"));
    QVERIFY(!child<QGroupBox>(&manager, "PlacementStrategygroupBox")->isEnabled());
    QVERIFY(!child<QGroupBox>(&manager, "PlacementDataGroupBox")->isEnabled());
    QVERIFY(mobility->isEnabled());
    QCOMPARE(child<QLineEdit>(&manager, "lineEditNodes")->text(), QStringLiteral("2"));
    QCOMPARE(child<QLineEdit>(&manager, "YfieldDimLineEdit")->text(), QStringLiteral("1000"));
}

// Which inputs a strategy opens: a seed for Random and Uniform, a grid unit for Grid, neither for
// File. The area stays open for all four rows.
void TestNodeGroupManager::strategySwitch_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("seed");
    QTest::addColumn<bool>("gridUnit");
    QTest::addColumn<bool>("area");
    QTest::newRow("Random") << "Random" << true << false << true;
    QTest::newRow("Uniform") << "Uniform" << true << false << true;
    QTest::newRow("Grid") << "Grid" << false << true << true;
    QTest::newRow("File") << "File" << false << false << true;
}

void TestNodeGroupManager::strategySwitch()
{
    QFETCH(QString, entry);
    QFETCH(bool, seed);
    QFETCH(bool, gridUnit);
    QFETCH(bool, area);
    SNodePlacementManagerWizard manager(nullptr, m_scenario);
    auto *combo = child<QComboBox>(&manager, "placementType");
    // Starts from External because setCurrentIndex emits no change when the index stays the same;
    // from here each row's entry is a real switch.
    combo->setCurrentIndex(combo->findText(QStringLiteral("External")));
    // A typed value that must not survive the switch: the seed has to read 3 again and not 99.
    child<QLineEdit>(&manager, "lineEditSeed")->setText(QStringLiteral("99"));
    combo->setCurrentIndex(combo->findText(entry));
    QCOMPARE(child<QLineEdit>(&manager, "lineEditSeed")->isEnabled(), seed);
    QCOMPARE(child<QLabel>(&manager, "seedLabel")->isEnabled(), seed);
    QCOMPARE(child<QLineEdit>(&manager, "lineEditGridUnit")->isEnabled(), gridUnit);
    QCOMPARE(child<QLabel>(&manager, "gridLabel")->isEnabled(), gridUnit);
    QCOMPARE(child<QGroupBox>(&manager, "PlacementDataGroupBox")->isEnabled(), area);
    // Every switch shows the scenario's values.
    QCOMPARE(child<QLineEdit>(&manager, "lineEditSeed")->text(), QStringLiteral("3"));
    QCOMPARE(child<QLineEdit>(&manager, "lineEditGridUnit")->text(), QStringLiteral("40"));
}

// Choosing Pedestrian in a scenario without terrain features is refused: one warning appears and
// the combo returns to the strategy stored in the group. Mobility is unchecked and disabled as
// well, although the group had it on.
void TestNodeGroupManager::pedestrianWithoutTerrainFeatures()
{
    deviceAt(m_scenario, 1);
    SGroupData *group = positionGroup(m_scenario, QStringLiteral("G1"), {1}, {{"GROUP-NODE-PLACEMENT", "GRID"}});
    // Mobility kind 3 is what the checked box stands for, so the box starts checked and the later
    // unchecking can be seen.
    group->setMobilityType(3);
    SNodePlacementManagerWizard manager(nullptr, m_scenario);
    child<QTableWidget>(&manager, "GroupsTableWidget")->setCurrentCell(1, 0);
    auto *mobility = child<QCheckBox>(&manager, "GroupMobilitycheckBox");
    QVERIFY(mobility->isChecked());
    // Drops anything recorded so far, so the count of 1 covers the switch alone.
    m_boxes->clear();
    auto *combo = child<QComboBox>(&manager, "placementType");
    combo->setCurrentIndex(combo->findText(QStringLiteral("Pedestrian")));
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().first().icon, QMessageBox::Warning);
    QCOMPARE(m_boxes->boxes().first().title, QStringLiteral("Kelio"));
    QCOMPARE(m_boxes->boxes().first().text,
             QStringLiteral("Load Terrain feature file before placing the nodes using Pedestrian placement."));
    QCOMPARE(combo->currentText(), QStringLiteral("Grid"));
    QVERIFY(!mobility->isEnabled());
    QVERIFY(!mobility->isChecked());
}

// A row types an origin value and expects the corrected text, the range in the tool tip, and what
// that origin leaves for the matching dimension. The largest dimension is the distance from the
// origin to the far edge of the terrain.
void TestNodeGroupManager::areaClamps_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<QList<double>>("corners"); // SW lat, SW lon, NE lat, NE lon (lat/lon)
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("dimensionField");
    QTest::addColumn<QString>("dimension");
    QTest::addColumn<QString>("dimensionToolTip");
    const QList<double> none;
    // 2000 is cut to the terrain edge at 1500, which leaves 1500 - 1500 = 0 for the dimension.
    QTest::newRow("x beyond the terrain") << 0 << none << "XfieldLineEdit" << "2000" << "1500"
                                          << "X coordinate of origin(range 0 - 1500)" << "XfieldDimLineEdit" << "0"
                                          << "X coordinate of dimension(range 0 - 0)";
    // The number does not fit a 32-bit integer. It has to count as too large and end at 1500, not
    // as unreadable or zero.
    QTest::newRow("digits past the integer range") << 0 << none << "XfieldLineEdit" << "99999999999" << "1500"
                                                   << "X coordinate of origin(range 0 - 1500)" << "XfieldDimLineEdit"
                                                   << "0" << "X coordinate of dimension(range 0 - 0)";
    // 400 lies inside and stays as typed; the dimension is cut to 1000 - 400 = 600.
    QTest::newRow("y inside, dimension cut") << 0 << none << "YfieldLineEdit" << "400" << "400"
                                             << "Y coordinate of origin(range 0 - 1000)" << "YfieldDimLineEdit"
                                             << "600" << "Y coordinate of dimension(range 0 - 600)";
    const QList<double> plain{10, 20, 10.1, 20.1};
    // In this system the X field holds the latitude. 9.5 is raised to the south edge 10, so the
    // full 0.1 degree up to 10.1 remains, 11126 meters. A corrected value is written with six
    // decimals.
    QTest::newRow("latitude below the corner")
        << 1 << plain << "XfieldLineEdit" << "9.5" << "10.000000"
        << "Latitude of origin(range 10.000000 - 10.100000)" << "XfieldDimLineEdit" << "11126"
        << "Dimension along latitude in meters(range 0 - 11126)";
    // 21 is cut to the east edge 20.1, so nothing is left for the dimension.
    QTest::newRow("longitude above the edge")
        << 1 << plain << "YfieldLineEdit" << "21" << "20.100000"
        << "Longitude of origin(range 20.000000 - 20.100000)" << "YfieldDimLineEdit" << "0"
        << "Dimension along longitude in meters(range 0 - 0)";
    // An area from 179.95 east to 179.95 west, 0.1 degree wide. Its west edge is numerically
    // greater than its east edge, so a plain minimum and maximum check would reject values that
    // lie inside.
    const QList<double> meridian{0, 179.95, 0.1, -179.95};
    // -179.97 is the same as 180.03, which is 0.08 degree past the west edge. The remaining 0.02
    // degree gives 2225 meters, a fifth of the full width. The text stays as typed because it lies
    // in range.
    QTest::newRow("east of the 180th meridian is inside")
        << 1 << meridian << "YfieldLineEdit" << "-179.97" << "-179.97"
        << "Longitude of origin(range 179.950000 - -179.950000)" << "YfieldDimLineEdit" << "2225"
        << "Dimension along longitude in meters(range 0 - 2225)";
    // 179.9 is 0.05 degree west of the area and moves to the near edge, 179.95, not to the far
    // one. The full 0.1 degree is then left.
    QTest::newRow("west of the area across the meridian")
        << 1 << meridian << "YfieldLineEdit" << "179.9" << "179.950000"
        << "Longitude of origin(range 179.950000 - -179.950000)" << "YfieldDimLineEdit" << "11126"
        << "Dimension along longitude in meters(range 0 - 11126)";
}

void TestNodeGroupManager::areaClamps()
{
    QFETCH(int, system);
    QFETCH(QList<double>, corners);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, toolTip);
    QFETCH(QString, dimensionField);
    QFETCH(QString, dimension);
    QFETCH(QString, dimensionToolTip);
    // The system and corners are set before the manager is built, so it opens with them.
    SScenarioSettings *settings = m_scenario->configGlobal()->settings();
    settings->coordinateSystem = system;
    if (system == 1) {
        settings->southWestCorner[0] = corners.at(0);
        settings->southWestCorner[1] = corners.at(1);
        settings->northEastCorner[0] = corners.at(2);
        settings->northEastCorner[1] = corners.at(3);
    }
    SNodePlacementManagerWizard manager(nullptr, m_scenario);
    auto *dim = child<QLineEdit>(&manager, qPrintable(dimensionField));
    // Larger than any range in the table, so the text after the check is exactly the largest
    // dimension allowed.
    dim->setText(QStringLiteral("999999"));
    leave(child<QLineEdit>(&manager, qPrintable(field)), typed);
    QCOMPARE(child<QLineEdit>(&manager, qPrintable(field))->text(), shown);
    QCOMPARE(child<QLineEdit>(&manager, qPrintable(field))->toolTip(), toolTip);
    QCOMPARE(dim->text(), dimension);
    QCOMPARE(dim->toolTip(), dimensionToolTip);
}

// The last row names the destructive choice but reports it as cancelled, which proves that the ok
// flag decides and not the returned text.
void TestNodeGroupManager::deleteChoices_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("move nodes") << "Move nodes to default group" << true;
    QTest::newRow("delete permanently") << "Delete permanently" << true;
    QTest::newRow("cancelled") << "Delete permanently" << false;
}

// Builds a default group {5, 1} and a group {4, 2, 3}, leaves a move pending, then deletes the
// group with the answer of the row. The members' placement keys differ on purpose: node 2 has
// GROUP, nodes 3 and 4 have none, node 1 has EXTERNAL.
void TestNodeGroupManager::deleteChoices()
{
    QFETCH(QString, choice);
    QFETCH(bool, accepted);
    for (int id : {1, 2, 3, 4, 5})
        deviceAt(m_scenario, id);
    SGroupData *defaultGroup = m_scenario->groupAt(0);
    for (int id : {5, 1})
        defaultGroup->addMember(id);
    m_scenario->getNodeById(1)->setVariable(new SModVariableEntry("NODE-PLACEMENT", "EXTERNAL", 0));
    SGroupData *group = positionGroup(m_scenario, QStringLiteral("G1"), {4, 2, 3}, {{"GROUP-NODE-PLACEMENT", "RANDOM"}});
    m_scenario->getNodeById(2)->setVariable(new SModVariableEntry("NODE-PLACEMENT", "GROUP", 0));
    SNodePlacementManagerWizard manager(nullptr, m_scenario);
    QStringList asked;
    // Answers the question without opening a dialog and records the texts it was asked with.
    // cleanup removes it again.
    SNodePlacementManagerWizard::setItemChooser(
        [&](QWidget *, const QString &title, const QString &label, const QStringList &items, bool *ok) {
            asked << title << label << items;
            *ok = accepted;
            return choice;
        });
    // A pending move goes once the group list changes.
    child<QTabWidget>(&manager, "tabWidget")->setCurrentIndex(1);
    // No group is chosen on either side in this test, yet the click alone marks the membership as
    // edited, which is all that is needed here.
    child<QPushButton>(&manager, "MoveAllToRightButton")->click();
    QVERIFY(manager.membershipEdited());
    child<QTabWidget>(&manager, "tabWidget")->setCurrentIndex(0);
    // The delete button acts on the selected row; row 1 is G1.
    child<QTableWidget>(&manager, "GroupsTableWidget")->setCurrentCell(1, 0);
    m_boxes->clear();
    child<QPushButton>(&manager, "DeleteGroupButton")->click();

    QCOMPARE(asked, (QStringList{"Delete group", "Specify action to be taken with group nodes:    ",
                                 "Move nodes to default group", "Delete permanently"}));
    // An accepted delete drops the pending edit, because the working lists no longer match the
    // groups. A cancelled one has to keep it.
    QCOMPARE(manager.membershipEdited(), !accepted);
    // A carried out delete reports with one box, a cancelled one stays silent.
    QCOMPARE(m_boxes->boxes().size(), accepted ? 1 : 0);
    if (!accepted) {
        QCOMPARE(m_scenario->groups().size(), 2);
        QCOMPARE(group->memberIds(), (QList<int>{4, 2, 3}));
        return;
    }
    // This choice removes the group together with its devices, so the group pointer is not read in
    // this branch. Node 1 of the default group must survive.
    if (choice == QLatin1String("Delete permanently")) {
        QCOMPARE(m_scenario->groups().size(), 1);
        for (int id : {2, 3, 4})
            QVERIFY(!m_scenario->getNodeById(id));
        QVERIFY(m_scenario->getNodeById(1));
        QCOMPARE(column(child<QTableWidget>(&manager, "GroupsTableWidget")), QStringList{"default"});
        return;
    }
    // Moving the nodes empties the group but keeps it in the list. The default group takes the
    // members and is sorted: {5, 1} and {4, 2, 3} become {1, 2, 3, 4, 5}.
    QCOMPARE(m_scenario->groups().size(), 2);
    QVERIFY(group->memberIds().isEmpty());
    QCOMPARE(defaultGroup->memberIds(), (QList<int>{1, 2, 3, 4, 5}));
    // The stored member list has to follow the group and is rewritten as an empty one.
    QCOMPARE(variable(*group, QStringLiteral("MOBILITY-GROUP"), group->groupIndex()), QStringLiteral("{}"));
    QCOMPARE(child<QLineEdit>(&manager, "lineEditNodes")->text(), QStringLiteral("0"));
    // Placed by a group or not at all: now from the file; an external one stays.
    QCOMPARE(variable(*m_scenario->getNodeById(2), QStringLiteral("NODE-PLACEMENT")), QStringLiteral("FILE"));
    QCOMPARE(variable(*m_scenario->getNodeById(3), QStringLiteral("NODE-PLACEMENT")), QStringLiteral("FILE"));
    QCOMPARE(variable(*m_scenario->getNodeById(1), QStringLiteral("NODE-PLACEMENT")), QStringLiteral("EXTERNAL"));
}

// Moves change only the manager's working copies of the member lists. The test follows those
// copies through several moves and finally checks that the scenario's own groups are unchanged. It
// creates no devices, since the lists hold plain ids.
void TestNodeGroupManager::movesOnWorkingLists()
{
    m_scenario->groupAt(0)->addMember(5);
    m_scenario->groupAt(0)->addMember(1);
    SGroupData *group = positionGroup(m_scenario, QStringLiteral("G1"), {7, 3, 9});
    SNodePlacementManagerWizard manager(nullptr, m_scenario);
    auto *tabs = child<QTabWidget>(&manager, "tabWidget");
    auto *left = child<QTableWidget>(&manager, "GroupsLeftTableWidget");
    auto *right = child<QTableWidget>(&manager, "GroupsRightTableWidget");
    auto *leftNodes = child<QTableWidget>(&manager, "NodesLeftTable");
    auto *rightNodes = child<QTableWidget>(&manager, "NodesRightTable");
    tabs->setCurrentIndex(1);
    // The copies start in the stored member order, not sorted.
    QCOMPARE(manager.workingGroups(), (QList<QList<int>>{{5, 1}, {7, 3, 9}}));

    // One side only: nothing moves, but the lists are no longer rebuilt.
    left->setCurrentCell(0, 0);
    child<QPushButton>(&manager, "MoveAllToRightButton")->click();
    QCOMPARE(manager.workingGroups(), (QList<QList<int>>{{5, 1}, {7, 3, 9}}));
    QVERIFY(manager.membershipEdited());

    // The same group on both sides: nothing moves.
    right->setCurrentCell(0, 0);
    child<QPushButton>(&manager, "MoveAllToRightButton")->click();
    QCOMPARE(manager.workingGroups().first(), (QList<int>{5, 1}));

    // Row 1 is G1, so the two sides now show different groups and a move can take place.
    right->setCurrentCell(1, 0);
    QCOMPARE(column(rightNodes), (QStringList{"7", "3", "9"}));
    // Row 0 on the left is node 5, the first in stored order and not the lowest id.
    leftNodes->setCurrentCell(0, 0);
    child<QPushButton>(&manager, "MoveSingleToRightButton")->click();
    // The receiving list is sorted as a whole after a move: {7, 3, 9} with 5 becomes 3, 5, 7, 9.
    QCOMPARE(column(rightNodes), (QStringList{"3", "5", "7", "9"}));
    QCOMPARE(column(leftNodes), QStringList{"1"});

    // Edits survive a switch away and back; the scenario waits for Apply.
    tabs->setCurrentIndex(0);
    tabs->setCurrentIndex(1);
    QCOMPARE(manager.workingGroups(), (QList<QList<int>>{{1}, {3, 5, 7, 9}}));
    child<QPushButton>(&manager, "MoveAllToLefttButton")->click();
    QCOMPARE(column(leftNodes), (QStringList{"1", "3", "5", "7", "9"}));
    // An emptied node table loses its column too, not just its rows.
    QCOMPARE(rightNodes->columnCount(), 0);
    // Both groups still have their original members in their original order, because nothing was
    // applied.
    QCOMPARE(group->memberIds(), (QList<int>{7, 3, 9}));
    QCOMPARE(m_scenario->groupAt(0)->memberIds(), (QList<int>{5, 1}));
}

// Each row names one key that Apply has to write, the element that holds it, the array index it is
// filed under and its value.
void TestNodeGroupManager::applyWritesKeys_data()
{
    QTest::addColumn<QString>("element"); // "group", a device id, or "scenario"
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("value");
    // The second position group: array index 1.
    QTest::newRow("area origin") << "group" << "GROUP-AREA-ORIGIN" << 1 << "(100, 200)";
    QTest::newRow("area dimension") << "group" << "GROUP-AREA-DIMENSION" << 1 << "(50, 60)";
    QTest::newRow("strategy") << "group" << "GROUP-NODE-PLACEMENT" << 1 << "RANDOM";
    QTest::newRow("seed") << "group" << "GROUP-SEED" << 1 << "5";
    // The group stores no grid unit of its own, so Apply writes the scenario's 40.
    QTest::newRow("grid unit") << "group" << "GROUP-GRID-UNIT" << 1 << "40";
    // The member's placement key is looked up under the group's index 1, while its mobility key
    // below is looked up at index 0.
    QTest::newRow("member placement") << "12" << "NODE-PLACEMENT" << 1 << "GROUP";
    QTest::newRow("member mobility") << "11" << "MOBILITY" << 0 << "GROUP-MOBILITY";
    // Counts G1 and G2; the default group is not included.
    QTest::newRow("count") << "scenario" << "NUM-MOBILITY-GROUPS" << 0 << "2";
}

// G2 is the second position group and sits in row 2. Its members are out of order and its stored
// settings are complete except for the grid unit, so the rows cover both values kept and values
// filled in.
void TestNodeGroupManager::applyWritesKeys()
{
    QFETCH(QString, element);
    QFETCH(QString, key);
    QFETCH(int, index);
    QFETCH(QString, value);
    for (int id : {10, 11, 12})
        deviceAt(m_scenario, id);
    positionGroup(m_scenario, QStringLiteral("G1"), {});
    SGroupData *group = positionGroup(m_scenario, QStringLiteral("G2"), {12, 10, 11},
                                      {{"GROUP-NODE-PLACEMENT", "RANDOM"},
                                       {"GROUP-SEED", "5"},
                                       {"GROUP-AREA-ORIGIN", "(100, 200)"},
                                       {"GROUP-AREA-DIMENSION", "(50, 60)"}});
    SNodePlacementManagerWizard manager(nullptr, m_scenario);
    child<QTableWidget>(&manager, "GroupsTableWidget")->setCurrentCell(2, 0);
    child<QCheckBox>(&manager, "GroupMobilitycheckBox")->setChecked(true);
    child<QPushButton>(&manager, "pushButtonApply")->click();
    // Group, scenario and device all keep their settings as SModVariables, so one pointer serves
    // every row.
    const SModVariables *list = element == QLatin1String("group") ? static_cast<SModVariables *>(group)
        : element == QLatin1String("scenario")                    ? m_scenario->configGlobal()
                                                                  : m_scenario->getNodeById(element.toInt());
    QCOMPARE(variable(*list, key, index), value);
    // The checked mobility box becomes kind 3 once applied.
    QCOMPARE(group->mobilityType(), 3);
}

// Member i of the list goes to the engine's i-th position.
void TestNodeGroupManager::applyPlacesMembersInListOrder()
{
    // All devices start at (1, 1), outside the group's area, so a member that was not placed is
    // noticed.
    for (int id : {10, 11, 12, 20})
        deviceAt(m_scenario, id, 1, 1);
    // A device of another placement keeps it when the group is placed again.
    m_scenario->getNodeById(20)->setVariable(new SModVariableEntry("NODE-PLACEMENT", "UNIFORM", 0));
    m_scenario->getNodeById(12)->setVariable(new SModVariableEntry("NODE-PLACEMENT", "GROUP", 0));
    SGroupData *group = positionGroup(m_scenario, QStringLiteral("G1"), {12, 10, 11},
                                      {{"GROUP-NODE-PLACEMENT", "RANDOM"},
                                       {"GROUP-SEED", "5"},
                                       {"GROUP-AREA-ORIGIN", "(100, 200)"},
                                       {"GROUP-AREA-DIMENSION", "(50, 60)"}});
    SNodePlacementManagerWizard manager(nullptr, m_scenario);
    child<QTableWidget>(&manager, "GroupsTableWidget")->setCurrentCell(1, 0);
    child<QPushButton>(&manager, "pushButtonApply")->click();

    // Runs the engine again with the inputs Apply should have used: three nodes, seed 5, the
    // group's area and the scenario's grid unit 40. The same seed gives the same positions, so
    // they can be compared one by one.
    std::vector<NodePlacementRecord> records;
    TerrainData area;
    area.origin.common = {100, 200, 0};
    area.dimensions.common = {50, 60, 0};
    int count = 3;
    int seed = 5;
    double unit = 40;
    SNodePlacementEngine engine(m_scenario);
    engine.placeNodes(count, QString(), seed, QStringLiteral("RANDOM"), unit, records, &area, 1, QString());
    // Checked before the loop, because a failed QCOMPARE leaves the function and so prevents
    // reading past the end of the records.
    QCOMPARE(records.size(), size_t(3));
    // The list is {12, 10, 11}. Record 0 belongs to node 12; pairing records with sorted ids would
    // give node 10 the wrong position.
    const QList<int> members = group->memberIds();
    for (int i = 0; i < 3; ++i) {
        const Coordinates &p = records[size_t(i)].mobility.current.position;
        // The engine returns positions in the scenario's coordinates, while displayPosition is
        // local to the hierarchy, so they are converted before the comparison.
        const SVector3 expected = m_scenario->rootHierarchy()->toLocalCoordinates(p.common.c1, p.common.c2, p.common.c3);
        auto *member = static_cast<SNode3D *>(m_scenario->getNodeById(members.at(i)));
        QCOMPARE(member->displayPosition().x, expected.x);
        QCOMPARE(member->displayPosition().y, expected.y);
        // The area starts at x = 100 and is 50 wide, so x lies between 100 and 150.
        QVERIFY(member->absolutePosition().x >= 100 && member->absolutePosition().x <= 150);
    }
    QCOMPARE(variable(*m_scenario->getNodeById(20), QStringLiteral("NODE-PLACEMENT")), QStringLiteral("UNIFORM"));
}

// Applies mobility to a group, takes it away again, and then gives a second group the pedestrian
// kind. Removing has to clear the members' mobility keys as well as the group's kind.
void TestNodeGroupManager::applySetsAndRemovesMobility()
{
    for (int id : {1, 2, 3})
        deviceAt(m_scenario, id);
    // Stored in lower case and under index 2, so the removal is only complete if it ignores both
    // the case and the index.
    m_scenario->getNodeById(2)->setVariable(new SModVariableEntry("mobility", "FILE", 2));
    SGroupData *group = positionGroup(m_scenario, QStringLiteral("G1"), {1, 2}, {{"GROUP-NODE-PLACEMENT", "FILE"}});
    SGroupData *walkers = positionGroup(m_scenario, QStringLiteral("Walkers"), {3}, {{"GROUP-NODE-PLACEMENT", "FILE"}});
    SNodePlacementManagerWizard manager(nullptr, m_scenario);
    auto *table = child<QTableWidget>(&manager, "GroupsTableWidget");
    auto *mobility = child<QCheckBox>(&manager, "GroupMobilitycheckBox");
    auto *apply = child<QPushButton>(&manager, "pushButtonApply");

    table->setCurrentCell(1, 0);
    mobility->setChecked(true);
    apply->click();
    QCOMPARE(variable(*m_scenario->getNodeById(1), QStringLiteral("MOBILITY")), QStringLiteral("GROUP-MOBILITY"));
    table->setCurrentCell(1, 0);
    QVERIFY(mobility->isChecked());
    mobility->setChecked(false);
    apply->click();
    QCOMPARE(group->mobilityType(), 0);
    // Walks through all variables instead of asking for one key, since a leftover could sit under
    // any index or spelling.
    for (int id : {1, 2})
        for (const SModVariableEntry *entry : m_scenario->getNodeById(id)->variables())
            QVERIFY2(entry->keyword.compare(QLatin1String("MOBILITY"), Qt::CaseInsensitive) != 0,
                     qPrintable(entry->keyword));

    // The pedestrian strategy gives pedestrian mobility with the box unchecked.
    table->setCurrentCell(2, 0);
    auto *combo = child<QComboBox>(&manager, "placementType");
    {
        // Without terrain features the combo's change handler would warn and put the old strategy
        // back, as pedestrianWithoutTerrainFeatures shows. With signals blocked the entry stays
        // for Apply to read.
        const QSignalBlocker quiet(combo);
        combo->setCurrentIndex(combo->findText(QStringLiteral("Pedestrian")));
    }
    apply->click();
    // Kind 4, not the 3 of the checked box, and the members get a mobility value of their own.
    QCOMPARE(walkers->mobilityType(), 4);
    QCOMPARE(variable(*m_scenario->getNodeById(3), QStringLiteral("MOBILITY")), QStringLiteral("PEDESTRIAN-MOBILITY"));
}

// With a position group present, the turned record is placed after it with
// index 1, and its keys are found there.
void TestNodeGroupManager::addButtonMakesAGroupOfThePlaced_data()
{
    QTest::addColumn<QString>("placement"); // default group, pedestrian, nothing
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("placed into the default group") << "default" << QStringList{"default", "G1", "Group1"};
    QTest::newRow("pedestrian placement keeps its record")
        << "pedestrian" << QStringList{"default", "G1", "Pedestrian"};
    QTest::newRow("wizard cancelled") << "nothing" << QStringList{"default", "G1"};
}

// The add button starts the placement wizard and then looks at what was placed. Devices that
// landed in the default group are moved into a new position group; a record made by the wizard
// stays a record, and a cancelled wizard changes nothing.
void TestNodeGroupManager::addButtonMakesAGroupOfThePlaced()
{
    QFETCH(QString, placement);
    QFETCH(QStringList, rows);
    deviceAt(m_scenario, 1);
    // Device 1 was in the default group before the wizard ran. It must stay there and not be swept
    // into the new group.
    m_scenario->groups().first()->addMember(1);
    positionGroup(m_scenario, QStringLiteral("G1"), {});
    const QList<int> placed{7, 8};
    // Takes the place of the wizard and runs during the click below. It sees the scenario with G1
    // and device 1 already in it.
    SNodePlacementManagerWizard::setPlacementRunner([&] {
        if (placement == QLatin1String("nothing"))
            return;
        for (int id : placed)
            deviceAt(m_scenario, id, 20 * id, 10);
        if (placement == QLatin1String("default")) {
            for (int id : placed)
                m_scenario->groups().first()->addMember(id);
        } else {
            placementRecord(m_scenario, 5, placed);
        }
    });
    SNodePlacementManagerWizard manager(nullptr, m_scenario);
    child<QPushButton>(&manager, "AddGroupButton")->click();

    QCOMPARE(column(child<QTableWidget>(&manager, "GroupsTableWidget")), rows);
    // Holds for all three rows: the default group ends with only its earlier member.
    QCOMPARE(m_scenario->groups().first()->memberIds(), QList<int>{1});
    if (placement != QLatin1String("default"))
        return;
    // The new group holds the placed devices where the wizard put them,
    // and is the one shown.
    SGroupData *group = m_scenario->groups().at(2);
    QCOMPARE(group->memberIds(), placed);
    // G1 and the new group; the default group is not counted.
    QCOMPARE(m_scenario->mobilityGroupCount(), 2);
    QString value;
    QVERIFY(group->getVariable(QStringLiteral("GROUP-NODE-PLACEMENT"), group->groupIndex(), value));
    // The File strategy takes positions as they are, so the devices stay where the wizard put
    // them.
    QCOMPARE(value, QStringLiteral("FILE"));
    QVERIFY(group->getVariable(QStringLiteral("MOBILITY-GROUP"), group->groupIndex(), value));
    // Looks only for the two ids, so the check does not depend on how the list is written.
    QVERIFY(value.contains(QLatin1String("7")) && value.contains(QLatin1String("8")));
    for (int id : placed) {
        QVERIFY(m_scenario->getNodeById(id)->getVariable(QStringLiteral("NODE-PLACEMENT"), 0, value));
        QCOMPARE(value, QStringLiteral("GROUP"));
    }
    QCOMPARE(child<QTableWidget>(&manager, "GroupsTableWidget")->currentRow(), 2);
    QCOMPARE(child<QComboBox>(&manager, "placementType")->currentText(), QStringLiteral("File"));
}

void TestNodeGroupManager::formShowsItsTextsWhole_data()
{
    QTest::addColumn<int>("coordinateSystem");
    QTest::newRow("Cartesian") << 0;
    QTest::newRow("latitude and longitude") << 1;
}

void TestNodeGroupManager::formShowsItsTextsWhole()
{
    QFETCH(int, coordinateSystem);
    m_scenario->configGlobal()->settings()->coordinateSystem = coordinateSystem;
    // Every label (its blanks aside, which only pad the form) and both tab
    // titles fit the dialog as it opens: nothing is cut short and the tab
    // strip needs no scrolling.
    SNodePlacementManagerWizard manager(nullptr, m_scenario);
    // The dialog must really be on screen: before that, the layout is not final and isVisible is
    // false for its labels.
    manager.show();
    QVERIFY(QTest::qWaitForWindowExposed(&manager));
    auto *tabs = child<QTabWidget>(&manager, "tabWidget");
    for (int i = 0; i < tabs->count(); ++i) {
        // Labels on a page that is not current count as invisible and would be skipped, so each
        // page is brought to the front before its labels are measured.
        tabs->setCurrentIndex(i);
        QVERIFY2(tabs->tabBar()->tabRect(i).right() <= tabs->width(), qPrintable(tabs->tabText(i)));
        for (QLabel *label : tabs->currentWidget()->findChildren<QLabel *>())
            if (label->isVisible() && !label->text().isEmpty())
                QVERIFY2(label->fontMetrics().horizontalAdvance(label->text().trimmed()) <= label->contentsRect().width(),
                         qPrintable(label->text()));
    }
}

// Applying a selected record turns it into a position group. It moves up in the list behind the
// last position group, takes the next index and number, and its keys are written under that new
// index. The group list keeps its length, since the record itself is converted.
void TestNodeGroupManager::recordBecomesGroupWhereAddGroupPutsIt()
{
    for (int id : {1, 2, 3, 4, 6})
        deviceAt(m_scenario, id);
    // Both records are added before G1, so G1 in row 1 already shows the order by bands.
    placementRecord(m_scenario, 0, {6});
    placementRecord(m_scenario, 2, {3, 1, 2, 4});
    SGroupData *existing = positionGroup(m_scenario, QStringLiteral("G1"), {});
    SNodePlacementManagerWizard manager(nullptr, m_scenario);
    auto *table = child<QTableWidget>(&manager, "GroupsTableWidget");
    QCOMPARE(column(table), (QStringList{"default", "G1", "Uniform", "Random"}));
    // Row 3 is the Random record with members 3, 1, 2, 4.
    table->setCurrentCell(3, 0);
    auto *mobility = child<QCheckBox>(&manager, "GroupMobilitycheckBox");
    mobility->setChecked(true);
    child<QPushButton>(&manager, "pushButtonApply")->click();

    // Position 2 is directly behind G1 and in front of the Uniform record, which moves down one
    // row.
    SGroupData *random = m_scenario->groupAt(2);
    QCOMPARE(random->placementType(), 3);
    QCOMPARE(random->memberIds(), (QList<int>{3, 1, 2, 4}));
    QCOMPARE(m_scenario->groups().size(), 4);
    // The second position group has index 1 and number 2, while G1 keeps index 0.
    QCOMPARE(random->groupIndex(), 1);
    QCOMPARE(random->groupNumber(), 2);
    QCOMPARE(existing->groupIndex(), 0);
    QCOMPARE(variable(*random, QStringLiteral("GROUP-NODE-PLACEMENT"), 1), QStringLiteral("RANDOM"));
    // The seed written here is 1, not the 3 that init gives the scenario.
    QCOMPARE(variable(*random, QStringLiteral("GROUP-SEED"), 1), QStringLiteral("1"));
    // The member order is kept, so the ids are written singly; a consecutive run such as 1, 2, 3
    // is written as "{1 thru 3}" in membershipApplyAndOk.
    QCOMPARE(variable(*random, QStringLiteral("MOBILITY-GROUP"), 1), QStringLiteral("{3, 1, 2, 4}"));
    // The record has no area of its own, so the whole terrain is written: origin (0, 0) and 1500
    // by 1000.
    QCOMPARE(variable(*random, QStringLiteral("GROUP-AREA-ORIGIN"), 1), QStringLiteral("(0, 0)"));
    QCOMPARE(variable(*random, QStringLiteral("GROUP-AREA-DIMENSION"), 1), QStringLiteral("(1500, 1000)"));
    // Index 0 belongs to G1. A key of the new group must not be left there.
    QVERIFY(!random->hasVariable(QStringLiteral("GROUP-NODE-PLACEMENT"), 0));
    QCOMPARE(variable(*m_scenario->getNodeById(4), QStringLiteral("NODE-PLACEMENT")), QStringLiteral("GROUP"));
    QCOMPARE(variable(*m_scenario->getNodeById(4), QStringLiteral("MOBILITY")), QStringLiteral("GROUP-MOBILITY"));
    QCOMPARE(variable(*m_scenario->configGlobal(), QStringLiteral("NUM-MOBILITY-GROUPS")), QStringLiteral("2"));
    QCOMPARE(m_scenario->mobilityGroupCount(), 2);
    // The new name is read from the group, because this test does not fix what the group is
    // called.
    QCOMPARE(column(table), (QStringList{"default", "G1", random->groupName(), "Uniform"}));
    // The turned group stays selected at its new row and reads its own keys.
    QCOMPARE(table->currentRow(), 2);
    manager.loadGroupSettings(2);
    QCOMPARE(child<QComboBox>(&manager, "placementType")->currentText(), QStringLiteral("Random"));
    QCOMPARE(child<QLineEdit>(&manager, "lineEditSeed")->text(), QStringLiteral("1"));
}

// Writes working lists back in two ways. The first pass moves node 1 from G1 to the default group
// and uses Apply; the second moves it back and uses OK. Both work on the same scenario, so the
// second depends on the state the first leaves.
void TestNodeGroupManager::membershipApplyAndOk()
{
    for (int id : {1, 2, 3, 4})
        deviceAt(m_scenario, id, 1, 1);
    SGroupData *defaultGroup = m_scenario->groupAt(0);
    defaultGroup->addMember(4);
    SGroupData *group = positionGroup(m_scenario, QStringLiteral("G1"), {1, 2, 3},
                                      {{"GROUP-NODE-PLACEMENT", "RANDOM"},
                                       {"GROUP-SEED", "5"},
                                       {"GROUP-AREA-ORIGIN", "(100, 200)"},
                                       {"GROUP-AREA-DIMENSION", "(50, 60)"}});
    for (int id : {1, 2, 3})
        m_scenario->getNodeById(id)->setVariable(new SModVariableEntry("NODE-PLACEMENT", "GROUP", 0));

    for (const bool viaOk : {false, true}) {
        SNodePlacementManagerWizard manager(nullptr, m_scenario);
        auto *tabs = child<QTabWidget>(&manager, "tabWidget");
        tabs->setCurrentIndex(1);
        // The left side is the source: G1 in row 1 on the first pass, the default group in row 0
        // on the second.
        child<QTableWidget>(&manager, "GroupsLeftTableWidget")->setCurrentCell(viaOk ? 0 : 1, 0);
        child<QTableWidget>(&manager, "GroupsRightTableWidget")->setCurrentCell(viaOk ? 1 : 0, 0);
        // Row 0 is node 1 both times: G1 starts as {1, 2, 3}, and the default group is {1, 4}
        // after the first pass.
        child<QTableWidget>(&manager, "NodesLeftTable")->setCurrentCell(0, 0);
        child<QPushButton>(&manager, "MoveSingleToRightButton")->click();
        // Read after the move but before Apply, to show that leaving the group does not shift the
        // device.
        const SVector3 before = static_cast<SNode3D *>(m_scenario->getNodeById(1))->absolutePosition();
        if (!viaOk) {
            // Node 1 goes to the default group: from the file, where it is.
            child<QPushButton>(&manager, "pushButtonApply")->click();
            QCOMPARE(defaultGroup->memberIds(), (QList<int>{1, 4}));
            QCOMPARE(group->memberIds(), (QList<int>{2, 3}));
            QCOMPARE(variable(*m_scenario->getNodeById(1), QStringLiteral("NODE-PLACEMENT")), QStringLiteral("FILE"));
            QCOMPARE(static_cast<SNode3D *>(m_scenario->getNodeById(1))->absolutePosition().x, before.x);
            // Two neighbouring ids are listed singly, whereas the three in the second pass become
            // "{1 thru 3}".
            QCOMPARE(variable(*group, QStringLiteral("MOBILITY-GROUP"), 0), QStringLiteral("{2, 3}"));
            // The nodes left in the group are placed again. They began at (1, 1) and must now lie
            // within 100 to 150 and 200 to 260, the stored origin plus dimension.
            for (int id : {2, 3}) {
                const SVector3 p = static_cast<SNode3D *>(m_scenario->getNodeById(id))->absolutePosition();
                QVERIFY(p.x >= 100 && p.x <= 150 && p.y >= 200 && p.y <= 260);
            }
            // Apply hands the edits over, so nothing is pending any more.
            QVERIFY(!manager.membershipEdited());
        } else {
            // Node 1 back into the group, then OK from the other tab.
            tabs->setCurrentIndex(0);
            // OK has to write the pending membership although the other tab is in front.
            child<QPushButton>(&manager, "pushButtonOk")->click();
            QCOMPARE(group->memberIds(), (QList<int>{1, 2, 3}));
            QCOMPARE(defaultGroup->memberIds(), (QList<int>{4}));
            QCOMPARE(variable(*group, QStringLiteral("MOBILITY-GROUP"), 0), QStringLiteral("{1 thru 3}"));
            QCOMPARE(manager.result(), int(QDialog::Accepted));
        }
    }
    // Cancel drops what was moved.
    SNodePlacementManagerWizard manager(nullptr, m_scenario);
    child<QTabWidget>(&manager, "tabWidget")->setCurrentIndex(1);
    child<QTableWidget>(&manager, "GroupsLeftTableWidget")->setCurrentCell(1, 0);
    child<QTableWidget>(&manager, "GroupsRightTableWidget")->setCurrentCell(0, 0);
    child<QPushButton>(&manager, "MoveAllToRightButton")->click();
    child<QPushButton>(&manager, "pushButtonCancel")->click();
    QCOMPARE(group->memberIds(), (QList<int>{1, 2, 3}));
}

// Covers a group with no stored strategy and one with a name that is not in the list. Neither may
// be placed by guesswork: the device stays put, gets no placement key and the log says so once,
// but the member list is still written.
void TestNodeGroupManager::unknownStrategyLeavesGroupUnplaced()
{
    for (const QString &stored : {QString(), QStringLiteral("WARP")}) {
        // (7, 8) lies outside the area that starts at (100, 200), so any placement would show as a
        // changed position.
        deviceAt(m_scenario, 1, 7, 8);
        SGroupData *group = positionGroup(m_scenario, QStringLiteral("G1"), {1}, {{"GROUP-AREA-ORIGIN", "(100, 200)"}});
        if (!stored.isEmpty())
            group->setVariable(new SModVariableEntry("GROUP-NODE-PLACEMENT", stored, group->groupIndex()));
        const qsizetype before = logSize();
        SNodePlacementManagerWizard manager(nullptr, m_scenario);
        manager.loadGroupSettings(1);
        // Called directly and not through Apply, since only the placing of one group is under
        // test.
        manager.reapplyGroup(group);
        QCOMPARE(static_cast<SNode3D *>(m_scenario->getNodeById(1))->absolutePosition().x, 7.0);
        QVERIFY(!m_scenario->getNodeById(1)->hasVariable(QStringLiteral("NODE-PLACEMENT"), group->groupIndex()));
        QCOMPARE(errorLog(before).filter(QStringLiteral("has no known placement strategy")).size(), 1);
        QCOMPARE(variable(*group, QStringLiteral("MOBILITY-GROUP"), group->groupIndex()), QStringLiteral("{1}"));
        // The framework runs these two only around the whole function. Calling them here gives the
        // second value an empty scenario, and after the last value it leaves an open one for the
        // framework's own cleanup.
        cleanup();
        init();
    }
}

// Opening the mobility parameters must not change the group. With the box checked and the dialog
// cancelled, the kind is still 0; only Apply turns it into 3.
void TestNodeGroupManager::mobilityParametersKeepKindUntilApply()
{
    deviceAt(m_scenario, 1);
    SGroupData *group = positionGroup(m_scenario, QStringLiteral("G1"), {1}, {{"GROUP-NODE-PLACEMENT", "FILE"}});
    SNodePlacementManagerWizard manager(nullptr, m_scenario);
    int runs = 0;
    // Replaces the modal run of the dialog, counts it and answers as if the user had cancelled, so
    // the test does not wait for input.
    SNodePlacementManagerWizard::setDialogRunner([&](QDialog *dialog) {
        ++runs;
        dialog->reject();
        return int(QDialog::Rejected);
    });
    child<QTableWidget>(&manager, "GroupsTableWidget")->setCurrentCell(1, 0);
    child<QCheckBox>(&manager, "GroupMobilitycheckBox")->setChecked(true);
    auto *button = child<QPushButton>(&manager, "pushButtonModifyMobilityParams");
    QVERIFY(button->isEnabled());
    button->click();
    QCOMPARE(runs, 1);
    QCOMPARE(group->mobilityType(), 0);
    child<QPushButton>(&manager, "pushButtonApply")->click();
    QCOMPARE(group->mobilityType(), 3);
}

// The shipped sample: its groups reach the manager and it loads without a
// message.
void TestNodeGroupManager::sampleScenarioLoadsCleanly()
{
    const QString path = QStringLiteral(KELIO_TEST_DATA_DIR "/../data/scenarios/node-groups/node-groups.config");
    const QString previous = QDir::currentPath();
    // Relative file names resolve against the current directory, so the load runs from the
    // sample's own folder.
    QDir::setCurrent(QFileInfo(path).absolutePath());
    const qsizetype before = logSize();
    // No simulator pre-parse: the installation is pointed away for the load.
    const QByteArray home = qgetenv("KELIO_HOME");
    qputenv("KELIO_HOME", QByteArray("/nonexistent-kelio-home"));
    bool loaded = false;
    QStringList log;
    {
        // Lives only for the load; its texts are copied out before it goes at the end of the
        // block.
        LogCapture capture;
        loaded = SFileIOHandler::instance()->loadScenario(path, m_scenario);
        log = capture.texts();
    }
    // Environment and directory are put back before the first QVERIFY, because a failed check
    // returns at once and would leave both changed for the following tests.
    qputenv("KELIO_HOME", home);
    QDir::setCurrent(previous);
    // Joins both sources, captured log output and the application's error log, so a message in
    // either one fails the test and is printed.
    log += errorLog(before);
    QVERIFY(loaded);
    QVERIFY2(log.isEmpty(), qPrintable(log.join(QLatin1Char('\n'))));
    QCOMPARE(m_scenario->nodes().size(), 12);
    QCOMPARE(static_cast<SNode3D *>(m_scenario->getNodeById(11))->waypoints().size(), 2);

    SNodePlacementManagerWizard manager(nullptr, m_scenario);
    const QStringList rows = column(child<QTableWidget>(&manager, "GroupsTableWidget"));
    // The loaded file gives the same three bands: the default group, two position groups, then the
    // records.
    QCOMPARE(rows, (QStringList{"default", "Group0", "Group1", "Random", "Uniform"}));
    QCOMPARE(m_scenario->mobilityGroupCount(), 2);
    // Both position groups and their mobility come from the file: the first group has kind 3, the
    // second none.
    QCOMPARE(m_scenario->groupAt(1)->memberIds(), (QList<int>{5, 6, 7}));
    QCOMPARE(m_scenario->groupAt(1)->mobilityType(), 3);
    QCOMPARE(m_scenario->groupAt(2)->memberIds(), (QList<int>{9, 10}));
    QCOMPARE(m_scenario->groupAt(2)->mobilityType(), 0);
    // The second group's placement as the manager shows it.
    child<QTableWidget>(&manager, "GroupsTableWidget")->setCurrentCell(2, 0);
    QCOMPARE(child<QComboBox>(&manager, "placementType")->currentText(), QStringLiteral("Uniform"));
    QCOMPARE(child<QLineEdit>(&manager, "XfieldLineEdit")->text(), QStringLiteral("900"));
    QCOMPARE(child<QLineEdit>(&manager, "YfieldDimLineEdit")->text(), QStringLiteral("300"));
    QCOMPARE(child<QLineEdit>(&manager, "lineEditSeed")->text(), QStringLiteral("2"));
    // Node 12 is a member of the default group after the load.
    QVERIFY(m_scenario->groupAt(0)->memberIds().contains(12));
}

// The slot runs the manager modally and does not return until it is closed, so the checks have to
// be queued beforehand and run from within the dialog's own event loop.
void TestNodeGroupManager::menuSlotOpensManagerOnCurrentScenario()
{
    deviceAt(m_scenario, 1);
    positionGroup(m_scenario, QStringLiteral("Mine"), {1});
    QStringList shown;
    QTimer::singleShot(0, this, [&shown] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // If no dialog is open the list stays empty, and the comparison at the end fails instead
        // of the test crashing.
        if (!dialog)
            return;
        // The "1" records that the dialog has no parent.
        shown << dialog->objectName() << QString::number(dialog->parent() == nullptr);
        if (auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("GroupsTableWidget")))
            shown << column(table);
        // Closes the dialog so the slot can return; without it the test would hang.
        dialog->reject();
    });
    SVisualizerApp::instance()->slotNodePlacementManager();
    QCOMPARE(shown, (QStringList{"NodePlacementManagerWizard", "1", "default", "Mine"}));
}

// Supplies main with a QApplication, which the widgets need. The moc file is included afterwards
// because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(TestNodeGroupManager)
#include "tst_nodegroupmanager.moc"
