// The node placement wizard: the form and its model switch, the area fields
// and their checks, Apply's checks and what it hands to the scene, and the
// guard that swallows a press whose focus change made a field complain.

#include "ConfigFileParser/SNodePlacementEngine.h"
#include "PropertyDialog/Editors/SSDFileDialogSeam.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Wizards/SNodePlacementWizard.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

// Drives the node placement wizard through its child widgets, found by object name, and checks
// form, messages and placements. openScenario comes before each wizard, since the form takes its
// seed, terrain and grid unit from the open scenario. Typed text passes through field checks, then
// Apply's checks, then the engine, whose records end in the placement service; recordPlacements
// replaces that service with one that only records. Message boxes are caught by a BoxRecorder.
// Tests that depend on focus or field checks make the wizard's window active first, and the last
// tests let the real scene create the devices.
constexpr double kMetresPerDegree = 111264.73981463851;

template<typename T>
T *child(const QWidget &w, const char *name)
{
    T *found = w.findChild<T *>(QLatin1String(name));
    // An object name that has changed stops the whole run here with the name in the output,
    // instead of a crash on a null pointer somewhere in a test. The widget still belongs to the
    // wizard and goes with it.
    if (!found)
        qFatal("no child %s", name);
    return found;
}

QLineEdit *field(const QWidget &w, const char *name)
{
    return child<QLineEdit>(w, name);
}

// The values also appear as plain 0, 1 and 2 in the data tables. Meridian exists only for these
// tests: the scenario itself gets coordinate system 1 for it, the same as LatLon.
enum System { Cartesian = 0, LatLon = 1, Meridian = 2 };

// Cartesian 1500 by 1500; latitude/longitude (34, -120) to (35, -119); or
// one across the 180th meridian, (10, 170) to (11, -170). Seed 7, grid 3.
S3DVisualizerScenario *openScenario(int system)
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SScenarioSettings *settings = scenario->configGlobal()->settings();
    settings->coordinateSystem = system == Cartesian ? 0 : 1;
    settings->terrainDimensions[0] = 1500;
    settings->terrainDimensions[1] = 1500;
    // For the terrain across the meridian, west (170) is the larger number and east is -170; the
    // width is -170 + 360 - 170 = 20 degrees. A Cartesian scenario takes the other branch and gets
    // corners too, next to its 1500 by 1500 dimensions.
    if (system == Meridian) {
        settings->southWestCorner[0] = 10;
        settings->southWestCorner[1] = 170;
        settings->northEastCorner[0] = 11;
        settings->northEastCorner[1] = -170;
    } else {
        settings->southWestCorner[0] = 34;
        settings->southWestCorner[1] = -120;
        settings->northEastCorner[0] = 35;
        settings->northEastCorner[1] = -119;
    }
    // Seed 7 and grid unit 3 differ from each other, so a test can tell from the field's text
    // which of the two the form has put there.
    scenario->configGlobal()->setSeed(7);
    scenario->configGlobal()->setGridUnit(3);
    return scenario;
}

// What the wizard handed to the scene, one record per Apply.
struct Placement
{
    QList<int> ids;
    QList<int> kinds;
    QList<QPointF> positions;
    QString kind;
    // The three flags start as the opposite of what applyHandsTheEngineEntriesToTheScene expects,
    // so a flag that is not passed on makes that test fail.
    bool createGroup = true;
    bool ground = false;
    bool groupMobility = true;
};

// The stored callback refers to calls, so the list must live as long as the wizard may apply. No
// device is created, which means the scenario's device list stays as it was while the wizard goes
// on as after a real placement.
void recordPlacements(SNodePlacementWizard &wizard, QList<Placement> &calls)
{
    SNodePlacementWizard::Services services;
    services.applyNodePlacement = [&calls](const NodePlacementRecord *entries, int count, const QString &kind,
                                           bool group, bool ground, bool mobility) {
        Placement p;
        for (int i = 0; i < count; ++i) {
            p.ids.append(entries[i].nodeId);
            p.kinds.append(entries[i].placementKind);
            const Coordinates &c = entries[i].mobility.current.position;
            p.positions.append(QPointF(c.common.c1, c.common.c2));
        }
        p.kind = kind;
        p.createGroup = group;
        p.ground = ground;
        p.groupMobility = mobility;
        calls.append(p);
        // The wizard treats the returned ids as the devices created and adds them to a group, so
        // this must return the same ids the entries carry.
        return p.ids;
    };
    wizard.setServices(services);
}

// The area fields check nothing while another window is active, and focusWidget() needs an active
// window too, so tests on either one call this first. It returns false if the window cannot be
// made active within the waiting times, and the caller's QVERIFY then ends the test.
bool makeActive(QWidget &w)
{
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return false;
    w.raise();
    w.activateWindow();
    if (QTest::qWaitForWindowActive(&w, 2000))
        return true;
    // With no window manager and a loaded machine the server may not hand
    // the focus over in time; the dialog reads the application's own
    // notion of the active window, which this sets directly.
    QApplication::setActiveWindow(&w);
    return QTest::qWaitFor([&w] { return QApplication::activeWindow() == &w; }, 2000);
}

// Turns a validator into text so that one string column can describe every field: "int 0..5000"
// for a whole-number range, the bare pattern for an expression, "none" for a field that takes
// anything.
QString validatorText(const QLineEdit *edit)
{
    const QValidator *v = edit->validator();
    if (!v)
        return QStringLiteral("none");
    if (auto *i = qobject_cast<const QIntValidator *>(v))
        return QStringLiteral("int %1..%2").arg(i->bottom()).arg(i->top());
    if (auto *r = qobject_cast<const QRegularExpressionValidator *>(v))
        return r->regularExpression().pattern();
    return QStringLiteral("other");
}

QStringList boxTexts(const KelioTest::BoxRecorder &boxes)
{
    QStringList texts;
    for (const KelioTest::ShownBox &box : boxes.boxes())
        texts.append(box.text);
    return texts;
}

} // namespace

class TestPlacementWizard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void opensWithDefaults();
    void modelSwitch_data();
    void modelSwitch();
    void gridFieldInDegreesTakesOnePoint();
    void pedestrianFallsBack_data();
    void pedestrianFallsBack();
    void nodeCountLimit();
    void fileButtonStartsWhereTheFieldPoints();

    void areaFields_data();
    void areaFields();
    void areaChecks_data();
    void areaChecks();
    void areaChecksSilentForCancelAndInactiveWindow();

    void applyChecks_data();
    void applyChecks();
    void gridUnitInDegreesIsMetresForCheckAndEngine();
    void applyHandsTheEngineEntriesToTheScene();
    void pedestrianDevicesJoinOnePlacementRecord();
    void fileImportDialogSide();
    void okClosesOnlyOnSuccess();
    void pressGuard_data();
    void pressGuard();
    void slotRunsTheWizardModally();
    void applyCreatesDevicesInTheScene();
    void applyLeavesExistingAddressesAlone();

private:
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    // Holds the position file that fileImportDialogSide writes. The folder is deleted together
    // with the test object.
    QTemporaryDir m_files;
};

void TestPlacementWizard::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    KelioTest::loadCatalogueWithoutSimulator();
    // The wizard reads its model list from the installation.
    qputenv("KELIO_HOME", KelioTest::stageDir().toUtf8());
}

// The file dialog answerer set in fileButtonStartsWhereTheFieldPoints refers to local variables of
// that test. It has to be dropped here, or a later file dialog would call into variables that no
// longer exist. This also runs when the test has stopped at a failed check.
void TestPlacementWizard::cleanup()
{
    SSDFileDialogSeam::setAnswerer({});
    KelioTest::closeAll();
}

void TestPlacementWizard::opensWithDefaults()
{
    openScenario(Cartesian);
    SNodePlacementWizard wizard;
    QCOMPARE(wizard.objectName(), QStringLiteral("NodePlacementWizard"));
    QCOMPARE(wizard.windowTitle(), QStringLiteral("Node Placement"));
    QCOMPARE(field(wizard, "numNodesLineEdit")->text(), QStringLiteral("0"));
    QCOMPARE(validatorText(field(wizard, "numNodesLineEdit")), QStringLiteral("int 0..5000"));
    auto *models = child<QComboBox>(wizard, "selectPlacementTypeCombo");
    QStringList names;
    for (int i = 0; i < models->count(); ++i)
        names.append(models->itemText(i));
    // The catalogue's "Group" option belongs to the group manager.
    QCOMPARE(names, (QStringList{"Random", "Uniform", "Grid", "File", "Pedestrian", "External"}));
    QCOMPARE(models->currentText(), QStringLiteral("Random"));
    QCOMPARE(wizard.placementKey(), QStringLiteral("RANDOM"));
    QCOMPARE(child<QLabel>(wizard, "seedLabel")->text(), QStringLiteral("Seed     "));
    QCOMPARE(field(wizard, "seedLineEdit")->text(), QStringLiteral("7"));
    QVERIFY(!child<QPushButton>(wizard, "applyButton")->isEnabled());
    QVERIFY(child<QPushButton>(wizard, "okButton")->isEnabled());
    // The wizard is not shown here, so isVisible() would be false for every child. isHidden()
    // tells whether the widget itself was hidden, and that is what the form decides.
    QVERIFY(child<QToolButton>(wizard, "fileToolButton")->isHidden());
    for (const char *name : {"CretNewGrpcheckBox", "groupNameLabel", "groupNameLineEdit", "specifyMobCheckBox",
                             "setMobilityParamPushButton"})
        QVERIFY2(child<QWidget>(wizard, name)->isHidden(), name);
    QVERIFY(child<QComboBox>(wizard, "selectDeviceCombo")->count() > 0);
}

// Entry × coordinate system → key, label, field, validator, enabled controls.
void TestPlacementWizard::modelSwitch_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("system");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("validator");
    // node count enabled, seed field shown, seed field enabled, file button
    // shown, area box enabled, Apply enabled
    QTest::addColumn<QString>("controls");

    // The same 0..5000 validator is expected on the seed field and on a Cartesian grid unit; only
    // the grid unit in degrees takes a fraction, and the file name has no validator.
    const QString integer = QStringLiteral("int 0..5000");
    QTest::newRow("Random") << "Random" << 0 << "RANDOM" << "Seed     " << "7" << integer << "111011";
    QTest::newRow("Uniform, lat/lon") << "Uniform" << 1 << "UNIFORM" << "Seed     " << "7" << integer << "111011";
    // Cartesian Grid shows 150, not the scenario's grid unit of 3, while the latitude/longitude
    // row shows that 3.
    QTest::newRow("Grid, Cartesian") << "Grid" << 0 << "GRID" << "Grid Unit (meters)" << "150" << integer
                                     << "111011";
    QTest::newRow("Grid, lat/lon") << "Grid" << 1 << "GRID" << "Grid Unit (degrees)" << "3"
                                   << "\\A(?:\\d*\\.?\\d*)\\z" << "111011";
    // Reading 011111 from the left: the count is disabled, since the file decides how many nodes
    // there are, and the seed field is shown and enabled to take the file name. The file button,
    // area box and Apply are available too.
    QTest::newRow("File") << "File" << 0 << "FILE" << "Node Placement File to Import" << "" << "none"
                          << "011111";
    // In 101010 the seed field is hidden but not disabled, and Apply stays off after the switch,
    // unlike in the other rows.
    QTest::newRow("External") << "External" << 0 << "External" << "Seed" << "7" << integer << "101010";
    // In 110001 the seed is shown but disabled and the area box is off, while the count and Apply
    // can be used.
    QTest::newRow("Pedestrian") << "Pedestrian" << 0 << "PEDESTRIAN" << "Seed" << "7" << integer << "110001";
}

void TestPlacementWizard::modelSwitch()
{
    QFETCH(QString, entry);
    QFETCH(int, system);
    QFETCH(QString, key);
    QFETCH(QString, label);
    QFETCH(QString, text);
    QFETCH(QString, validator);
    QFETCH(QString, controls);

    S3DVisualizerScenario *scenario = openScenario(system);
    // Pedestrian needs a terrain feature file and at least one station. Without both, the switch
    // would show a message and fall back to Random, and its row could not be checked.
    scenario->configGlobal()->terrainFeatureFiles().append(QStringLiteral("city.xml"));
    KelioTest::BoxRecorder boxes;
    SNodePlacementWizard wizard;
    // A combo box sends no signal when its current index is set again, and Random is current from
    // the start. The first switch below therefore goes to a different model, so that choosing the
    // row's entry is a real change.
    wizard.setPedestrianStations({QPointF(1, 2)});
    auto *models = child<QComboBox>(wizard, "selectPlacementTypeCombo");
    // From another model, with Apply off again, so the switch itself shows.
    models->setCurrentIndex(models->findText(entry == QLatin1String("Uniform") ? "Grid" : "Uniform"));
    child<QPushButton>(wizard, "applyButton")->setEnabled(false);
    models->setCurrentIndex(models->findText(entry));
    QVERIFY(boxes.boxes().isEmpty());
    QCOMPARE(wizard.placementKey(), key);
    QCOMPARE(child<QLabel>(wizard, "seedLabel")->text(), label);
    QLineEdit *seed = field(wizard, "seedLineEdit");
    QCOMPARE(seed->text(), text);
    QCOMPARE(validatorText(seed), validator);
    // Each control adds one digit, 1 or 0, in the order given above the controls column. One
    // comparison then shows the state of all six.
    const QString actual = QString::number(int(field(wizard, "numNodesLineEdit")->isEnabled()))
        + QString::number(int(!seed->isHidden())) + QString::number(int(seed->isEnabled()))
        + QString::number(int(!child<QToolButton>(wizard, "fileToolButton")->isHidden()))
        + QString::number(int(child<QGroupBox>(wizard, "groupBoxPlacementData")->isEnabled()))
        + QString::number(int(child<QPushButton>(wizard, "applyButton")->isEnabled()));
    QCOMPARE(actual, controls);

    // Back to Random: the node count is usable again, the seed is back.
    models->setCurrentIndex(models->findText(QStringLiteral("Random")));
    QVERIFY(field(wizard, "numNodesLineEdit")->isEnabled());
    QCOMPARE(field(wizard, "numNodesLineEdit")->text(), QStringLiteral("0"));
    QCOMPARE(seed->text(), QStringLiteral("7"));
    QVERIFY(!seed->isHidden());
    QVERIFY(child<QToolButton>(wizard, "fileToolButton")->isHidden());
}

void TestPlacementWizard::gridFieldInDegreesTakesOnePoint()
{
    openScenario(LatLon);
    SNodePlacementWizard wizard;
    auto *models = child<QComboBox>(wizard, "selectPlacementTypeCombo");
    models->setCurrentIndex(models->findText(QStringLiteral("Grid")));
    QLineEdit *seed = field(wizard, "seedLineEdit");
    seed->clear();
    // The keys arrive one at a time and the validator sees each of them. 0, the point and 2 pass,
    // the second point is refused, 5 passes, and the minus and x are refused, which leaves 0.25.
    QTest::keyClicks(seed, QStringLiteral("0.2.5-x"));
    QCOMPARE(seed->text(), QStringLiteral("0.25"));
}

void TestPlacementWizard::pedestrianFallsBack_data()
{
    QTest::addColumn<bool>("featureFile");
    QTest::addColumn<QString>("message");
    // The feature file is checked before the stations. The first row has neither, yet only the
    // message about the file appears.
    QTest::newRow("no terrain feature file")
        << false << "Load Terrain feature file before placing the nodes using Pedestrian placement.";
    QTest::newRow("no stations") << true << "There are no stations to place the nodes using Pedestrian placement.";
}

void TestPlacementWizard::pedestrianFallsBack()
{
    QFETCH(bool, featureFile);
    QFETCH(QString, message);
    S3DVisualizerScenario *scenario = openScenario(Cartesian);
    if (featureFile)
        scenario->configGlobal()->terrainFeatureFiles().append(QStringLiteral("city.xml"));
    KelioTest::BoxRecorder boxes;
    SNodePlacementWizard wizard;
    auto *models = child<QComboBox>(wizard, "selectPlacementTypeCombo");
    // Starting from Uniform shows where the fallback goes: to the first entry of the list and not
    // to the model chosen before.
    models->setCurrentIndex(models->findText(QStringLiteral("Uniform")));
    models->setCurrentIndex(models->findText(QStringLiteral("Pedestrian")));
    QCOMPARE(boxTexts(boxes), QStringList{message});
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("Kelio"));
    QCOMPARE(boxes.boxes().first().buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    // Back on the list's first model, with its form.
    QCOMPARE(models->currentIndex(), 0);
    QCOMPARE(wizard.placementKey(), QStringLiteral("RANDOM"));
    QVERIFY(child<QGroupBox>(wizard, "groupBoxPlacementData")->isEnabled());
    QVERIFY(field(wizard, "seedLineEdit")->isEnabled());
}

void TestPlacementWizard::nodeCountLimit()
{
    openScenario(Cartesian);
    SNodePlacementWizard wizard;
    QLineEdit *count = field(wizard, "numNodesLineEdit");
    count->clear();
    QTest::keyClicks(count, QStringLiteral("6000"));
    // No 5 was typed, so the wizard itself writes the limit once the number goes past it. The text
    // is still a usable count, and Apply becomes available.
    QCOMPARE(count->text(), QStringLiteral("5000"));
    QVERIFY(child<QPushButton>(wizard, "applyButton")->isEnabled());
}

void TestPlacementWizard::fileButtonStartsWhereTheFieldPoints()
{
    openScenario(Cartesian);
    SNodePlacementWizard wizard;
    auto *models = child<QComboBox>(wizard, "selectPlacementTypeCombo");
    models->setCurrentIndex(models->findText(QStringLiteral("File")));
    QList<SSDFileDialogSeam::Request> asked;
    QString answer = QStringLiteral("/data/a.nodes");
    // The callback refers to asked and answer, so changing answer later in the test changes the
    // next reply without setting the callback again.
    SSDFileDialogSeam::setAnswerer([&](const SSDFileDialogSeam::Request &r) {
        asked.append(r);
        return answer;
    });
    auto *button = child<QToolButton>(wizard, "fileToolButton");
    button->click();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].caption, QStringLiteral("Open Nodes File"));
    QCOMPARE(asked[0].filter, QStringLiteral("Node File (*.nodes)"));
    // With no file name in the field, the dialog starts in the scenarios folder of the
    // installation set through KELIO_HOME.
    QCOMPARE(asked[0].folder, KelioTest::stageDir() + QStringLiteral("/scenarios"));
    QVERIFY(!asked[0].parent);
    QCOMPARE(field(wizard, "seedLineEdit")->text(), QStringLiteral("/data/a.nodes"));
    // A full path in the field is where the next choice starts; a cancelled
    // choice leaves the field.
    answer.clear();
    button->click();
    QCOMPARE(asked[1].folder, QStringLiteral("/data/a.nodes"));
    QCOMPARE(field(wizard, "seedLineEdit")->text(), QStringLiteral("/data/a.nodes"));
}

// ---- the area fields --------------------------------------------------------------

void TestPlacementWizard::areaFields_data()
{
    // The six labels and four texts of a row follow the order of the name lists in areaFields, so
    // a widget added there needs an entry at the same place in each row.
    QTest::addColumn<int>("system");
    // Origin label, dimension label, axis labels.
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("toolTips");
    QTest::addColumn<QString>("validator");
    QTest::addColumn<double>("extentY");

    // The Cartesian pattern takes digits only, so neither a fraction nor a minus can be typed. The
    // fields hold an origin and dimensions, not two corners.
    QTest::newRow("Cartesian")
        << 0 << QStringList{"Origin :", "Dimensions (meters) :", "X Axis", "Y Axis", "X Axis", "Y Axis"}
        << QStringList{"0", "0", "1500", "1500"}
        << QStringList{"Enter X coordinate of origin(range 0 - 1500)", "Enter Y coordinate of origin(range 0 - 1500)",
                       "Enter X coordinate of dimension(range 0 - 1500)",
                       "Enter y coordinate of dimension(range 0 - 1500)"}
        << "\\A(?:\\d*\\d*)\\z" << 1500.0;
    // The texts are corners in degrees, while the area behind them keeps its dimensions in metres.
    // One degree of longitude is expected as 111264.74 metres.
    QTest::newRow("lat/lon")
        << 1 << QStringList{"SW Corner :", "NE Corner :", "Latitude", "Longitude", "Latitude", "Longitude"}
        << QStringList{"34.000000", "-120.000000", "35.000000", "-119.000000"}
        << QStringList{"Enter latitude of SW Corner(range 34.000000 - 35.000000)",
                       "Enter longitude of SW Corner(range -120.000000 - -119.000000)",
                       "Enter latitude of NE Corner(range 34.000000 - 35.000000)",
                       "Enter longitude of NE Corner(range -120.000000 - -119.000000)"}
        << "\\A(?:\\-?\\d*\\.?\\d*)\\z" << kMetresPerDegree;
    // The tool tips count on past 180: -170 + 360 gives the 190 at the end of the range. The field
    // itself still shows -170. The width is 190 - 170 = 20 degrees, about 2225295 metres.
    QTest::newRow("across the 180th meridian")
        << 2 << QStringList{"SW Corner :", "NE Corner :", "Latitude", "Longitude", "Latitude", "Longitude"}
        << QStringList{"10.000000", "170.000000", "11.000000", "-170.000000"}
        << QStringList{"Enter latitude of SW Corner(range 10.000000 - 11.000000)",
                       "Enter longitude of SW Corner(range 170.000000 - 190.000000)",
                       "Enter latitude of NE Corner(range 10.000000 - 11.000000)",
                       "Enter longitude of NE Corner(range 170.000000 - 190.000000)"}
        << "\\A(?:\\-?\\d*\\.?\\d*)\\z" << 20 * kMetresPerDegree;
}

void TestPlacementWizard::areaFields()
{
    QFETCH(int, system);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, toolTips);
    QFETCH(QString, validator);
    QFETCH(double, extentY);
    openScenario(system);
    SNodePlacementWizard wizard;
    QStringList shownLabels;
    for (const char *name : {"OriginLabel", "DimensionLabel", "XfieldOriginLabel", "YfieldOriginLabel",
                             "XfieldDimLabel", "YfieldDimLabel"})
        shownLabels.append(child<QLabel>(wizard, name)->text());
    QCOMPARE(shownLabels, labels);
    QStringList shownTexts;
    QStringList shownTips;
    for (const char *name :
         {"XfieldOriginLineEdit", "YfieldOriginLineEdit", "XfieldDimLineEdit", "YfieldDimLineEdit"}) {
        shownTexts.append(field(wizard, name)->text());
        shownTips.append(field(wizard, name)->toolTip());
        QCOMPARE(validatorText(field(wizard, name)), validator);
    }
    QCOMPARE(shownTexts, texts);
    QCOMPARE(shownTips, toolTips);
    QCOMPARE(wizard.placementArea().coordinateSystem, system == Cartesian ? 0 : 1);
    // The metres come from a calculation with degrees, so they are compared with a small tolerance
    // instead of exactly.
    QVERIFY(qAbs(wizard.placementArea().dimensions.common.c2 - extentY) < 1e-6);
}

// Each check's message, bound and order. Fields not named keep the reset's
// values; "typed" goes into the checked field, then its editing finishes.
void TestPlacementWizard::areaChecks_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<QStringList>("before"); // name=value set first, unchecked
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("after"); // name=value expected afterwards

    // The origin is pulled back to 1500, which leaves 1500 - 1500 = 0 for the dimension. One
    // message reports both corrections. An entry with # checks a tool tip, one with = checks a
    // text.
    QTest::newRow("origin X beyond the terrain")
        << 0 << QStringList{} << "XfieldOriginLineEdit" << "2000"
        << QStringList{"The value Origin:X Axis must be less than 1500 and \nDimension:X Axis must not be greater than "
                       "0."}
        << QStringList{"XfieldOriginLineEdit=1500", "XfieldDimLineEdit=0",
                       "XfieldDimLineEdit#Enter X coordinate of dimension(range 0 - 0)"};
    // The origin 500 is allowed by itself, but only 1500 - 500 = 1000 is left for the dimension.
    // The message therefore speaks of the other field, and the origin keeps its value and range.
    QTest::newRow("origin Y pulls the dimension in")
        << 0 << QStringList{} << "YfieldOriginLineEdit" << "500"
        << QStringList{"The value Dimension:Y Axis must not be greater than 1000."}
        << QStringList{"YfieldDimLineEdit=1000", "YfieldDimLineEdit#Enter Y coordinate of dimension(range 0 - 1000)",
                       "YfieldOriginLineEdit#Enter Y coordinate of origin(range 0 - 1500)"};
    QTest::newRow("origin cleared") << 0 << QStringList{} << "XfieldOriginLineEdit" << ""
                                    << QStringList{"The value Origin:X Axis is invalid."}
                                    << QStringList{"XfieldOriginLineEdit=0"};
    // 1500 - 300 leaves 1200, and the dimension of 1000 fits, so nothing is shown and the text
    // stays. The dimension's tool tip still has to follow the new limit.
    QTest::newRow("origin within") << 0 << QStringList{"XfieldDimLineEdit=1000"} << "XfieldOriginLineEdit" << "300"
                                   << QStringList{}
                                   << QStringList{"XfieldOriginLineEdit=300", "XfieldDimLineEdit=1000",
                                                  "XfieldDimLineEdit#Enter X coordinate of dimension(range 0 - 1200)"};
    // The limit comes from the origin field, not from the whole terrain: 1500 - 700 = 800.
    QTest::newRow("dimension X beyond the rest of the terrain")
        << 0 << QStringList{"XfieldOriginLineEdit=700"} << "XfieldDimLineEdit" << "1000"
        << QStringList{"The value Dimension:X Axis must not be greater than 800."}
        << QStringList{"XfieldDimLineEdit=800"};
    // An empty dimension goes back to the largest value that fits, 1500 - 200 = 1300, whereas an
    // empty origin goes back to 0.
    QTest::newRow("dimension Y cleared")
        << 0 << QStringList{"YfieldOriginLineEdit=200"} << "YfieldDimLineEdit" << ""
        << QStringList{"The value Dimension:Y Axis is invalid."} << QStringList{"YfieldDimLineEdit=1300"};

    // The typed latitude is 0.0000005 above the limit and passes with its text unchanged. In the
    // next row the excess is 0.00001, which is refused and replaced by the limit. The tolerance
    // lies between the two.
    QTest::newRow("SW latitude within the tolerance")
        << 1 << QStringList{} << "XfieldOriginLineEdit" << "35.0000005" << QStringList{}
        << QStringList{"XfieldOriginLineEdit=35.0000005"};
    QTest::newRow("SW latitude too high")
        << 1 << QStringList{} << "XfieldOriginLineEdit" << "35.00001"
        << QStringList{"The value SW Corner:latitude must be less than 35.000000."}
        << QStringList{"XfieldOriginLineEdit=35.000000"};
    QTest::newRow("SW latitude too low")
        << 1 << QStringList{} << "XfieldOriginLineEdit" << "33.9"
        << QStringList{"The value SW Corner:latitude must be greater than 34.000000."}
        << QStringList{"XfieldOriginLineEdit=34.000000"};
    // A lone minus gets past the pattern, because each of its parts may be missing, so the check
    // itself has to notice that it is no number.
    QTest::newRow("SW longitude unreadable")
        << 1 << QStringList{} << "YfieldOriginLineEdit" << "-"
        << QStringList{"The value SW Corner:longitude is invalid."} << QStringList{"YfieldOriginLineEdit=-120.000000"};
    QTest::newRow("SW longitude too high")
        << 1 << QStringList{} << "YfieldOriginLineEdit" << "-118.5"
        << QStringList{"The value SW Corner:longitude must be less than -119.000000."}
        << QStringList{"YfieldOriginLineEdit=-119.000000"};
    // The lower limit of the north-east corner is the value in the south-west field, 34.5, and not
    // the terrain's own 34.
    QTest::newRow("NE latitude below the SW field")
        << 1 << QStringList{"XfieldOriginLineEdit=34.5"} << "XfieldDimLineEdit" << "34.2"
        << QStringList{"The value NE Corner:latitude must be greater than 34.500000."}
        << QStringList{"XfieldDimLineEdit=34.500000"};
    QTest::newRow("NE latitude unreadable")
        << 1 << QStringList{} << "XfieldDimLineEdit" << "."
        << QStringList{"The value NE Corner:latitude is invalid."} << QStringList{"XfieldDimLineEdit=35.000000"};
    QTest::newRow("NE longitude too high")
        << 1 << QStringList{} << "YfieldDimLineEdit" << "-118"
        << QStringList{"The value NE Corner:longitude must be less than -119.000000."}
        << QStringList{"YfieldDimLineEdit=-119.000000"};
    // -175 counts as 185 here, between the south-west 170 and the terrain's 190. Compared as plain
    // numbers it would be far below 170 and wrongly refused.
    QTest::newRow("NE longitude past the meridian")
        << 2 << QStringList{} << "YfieldDimLineEdit" << "-175" << QStringList{}
        << QStringList{"YfieldDimLineEdit=-175"};
    QTest::newRow("NE longitude west of the SW field")
        << 2 << QStringList{"YfieldOriginLineEdit=175"} << "YfieldDimLineEdit" << "172"
        << QStringList{"The value NE Corner:longitude must be greater than 175.000000."}
        << QStringList{"YfieldDimLineEdit=175.000000"};
    // -160 counts as 200 and is beyond 190. The correction writes the limit as -170, the way it is
    // entered, not as 190.
    QTest::newRow("NE longitude beyond the terrain past the meridian")
        << 2 << QStringList{} << "YfieldDimLineEdit" << "-160"
        << QStringList{"The value NE Corner:longitude must be less than -170.000000."}
        << QStringList{"YfieldDimLineEdit=-170.000000"};
    QTest::newRow("SW longitude past the meridian")
        << 2 << QStringList{} << "YfieldOriginLineEdit" << "-175" << QStringList{}
        << QStringList{"YfieldOriginLineEdit=-175"};
}

void TestPlacementWizard::areaChecks()
{
    QFETCH(int, system);
    QFETCH(QStringList, before);
    QFETCH(QString, checked);
    QFETCH(QString, typed);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, after);
    openScenario(system);
    KelioTest::BoxRecorder boxes;
    SNodePlacementWizard wizard;
    QVERIFY(makeActive(wizard));
    // setText does not emit editingFinished, so these values go in without being checked or
    // corrected.
    for (const QString &pair : before) {
        const QStringList parts = pair.split(u'=');
        field(wizard, parts[0].toLatin1().constData())->setText(parts[1]);
    }
    QLineEdit *edit = field(wizard, checked.toLatin1().constData());
    edit->setText(typed);
    // The signal is sent by hand, so the check runs without any focus change or mouse press. Only
    // what follows from the field's own check can show up here.
    emit edit->editingFinished();
    QCOMPARE(boxTexts(boxes), messages);
    for (const KelioTest::ShownBox &box : boxes.boxes()) {
        QCOMPARE(box.title, QStringLiteral("Kelio"));
        QCOMPARE(box.icon, QMessageBox::Warning);
    }
    // A complaint arms the guard for the press that moved the focus.
    QCOMPARE(wizard.pressGuard(), !messages.isEmpty());
    for (const QString &expected : after) {
        const bool tip = expected.contains(u'#');
        const QStringList parts = expected.split(tip ? u'#' : u'=');
        QLineEdit *target = field(wizard, parts[0].toLatin1().constData());
        QCOMPARE(tip ? target->toolTip() : target->text(), parts[1]);
    }
}

void TestPlacementWizard::areaChecksSilentForCancelAndInactiveWindow()
{
    openScenario(Cartesian);
    KelioTest::BoxRecorder boxes;
    {
        // The click on Cancel takes the focus from a field holding 9999, and that alone would
        // bring up a complaint. Someone who is leaving the dialog must not be stopped by it.
        SNodePlacementWizard wizard;
        QVERIFY(makeActive(wizard));
        QLineEdit *origin = field(wizard, "XfieldOriginLineEdit");
        QTest::mouseClick(origin, Qt::LeftButton);
        origin->selectAll();
        QTest::keyClicks(origin, QStringLiteral("9999"));
        QTest::mouseClick(child<QPushButton>(wizard, "cancelButton"), Qt::LeftButton);
        QCOMPARE(wizard.result(), int(QDialog::Rejected));
        QVERIFY(!wizard.isVisible());
    }
    {
        SNodePlacementWizard wizard;
        QVERIFY(makeActive(wizard));
        QLineEdit *origin = field(wizard, "XfieldOriginLineEdit");
        origin->setText(QStringLiteral("9999"));
        // A second active window makes the field finish editing while the wizard is in the
        // background. The value must then stay as typed: no box and no correction.
        QWidget other;
        QVERIFY(makeActive(other));
        emit origin->editingFinished();
        QCOMPARE(origin->text(), QStringLiteral("9999"));
    }
    QVERIFY(boxes.boxes().isEmpty());
}

// ---- Apply ---------------------------------------------------------------------------

// Apply's checks in order: message, text left in the seed field, focus.
void TestPlacementWizard::applyChecks_data()
{
    // The texts are put in with setText, which accepts what the validators would refuse from the
    // keyboard. That is how "4x" and "1.5.0" reach Apply's own checks. An empty message column
    // marks a row that must succeed.
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("seed");
    QTest::addColumn<QString>("dimension"); // X dimension field
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("seedAfter");
    QTest::addColumn<QString>("focus");

    // The seed is unusable too, but the count is checked first, so only its message appears and
    // the x is left alone.
    QTest::newRow("empty node count") << "Random" << "" << "x" << "1500"
                                      << "The Number of Nodes field has an invalid value." << "x"
                                      << "numNodesLineEdit";
    // A refused seed is replaced by the scenario's seed, 7, and the field gets the focus.
    QTest::newRow("Random, bad seed") << "Random" << "5" << "4x" << "1500" << "The Seed has an invalid value."
                                      << "7" << "seedLineEdit";
    QTest::newRow("Uniform, empty seed") << "Uniform" << "5" << "" << "1500" << "The Seed has an invalid value."
                                         << "7" << "seedLineEdit";
    // The Cartesian form opened with 150, but a refused unit is replaced by the scenario's grid
    // unit, 3.
    QTest::newRow("Grid, bad unit") << "Grid" << "5" << "1.5.0" << "1500" << "The Grid Unit has an invalid value."
                                    << "3" << "seedLineEdit";
    // A count of 0 is no obstacle here, because the nodes come from the file. The missing name is
    // what is reported.
    QTest::newRow("File, no file name") << "File" << "0" << "" << "1500" << "Please specify the file name." << ""
                                        << "seedLineEdit";
    // Ten nodes need a grid of 4 by 4, as 3 by 3 holds only nine. Four in a row have three gaps, 3
    // * 150 = 450 metres, which 449 cannot hold and 450 just can. The unit stays in the field
    // because it is a valid number.
    QTest::newRow("Grid, 10 nodes at 150 in 449") << "Grid" << "10" << "150" << "449"
                                                  << "Grid unit is too large to fit in the specified terrain "
                                                     "dimensions."
                                                  << "150" << "";
    QTest::newRow("Grid, 10 nodes at 150 in 450") << "Grid" << "10" << "150" << "450" << "" << "7" << "";
    // zz would be refused for Random. External places without looking at the hidden field, and the
    // 7 afterwards comes from the reset.
    QTest::newRow("External never reads the seed") << "External" << "2" << "zz" << "1500" << "" << "7" << "";
}

void TestPlacementWizard::applyChecks()
{
    QFETCH(QString, model);
    QFETCH(QString, count);
    QFETCH(QString, seed);
    QFETCH(QString, dimension);
    QFETCH(QString, message);
    QFETCH(QString, seedAfter);
    QFETCH(QString, focus);
    openScenario(Cartesian);
    KelioTest::BoxRecorder boxes;
    SNodePlacementWizard wizard;
    QList<Placement> calls;
    recordPlacements(wizard, calls);
    QVERIFY(makeActive(wizard));
    auto *models = child<QComboBox>(wizard, "selectPlacementTypeCombo");
    // The model is chosen before the fields are filled, because switching models rewrites the seed
    // field.
    models->setCurrentIndex(models->findText(model));
    field(wizard, "numNodesLineEdit")->setText(count);
    field(wizard, "seedLineEdit")->setText(seed);
    field(wizard, "XfieldDimLineEdit")->setText(dimension);
    const TerrainData areaBefore = wizard.placementArea();
    child<QPushButton>(wizard, "applyButton")->click();
    QCOMPARE(boxTexts(boxes), message.isEmpty() ? QStringList{} : QStringList{message});
    QCOMPARE(wizard.applySucceeded(), message.isEmpty());
    QCOMPARE(calls.size(), message.isEmpty() ? 1 : 0);
    // A success resets the form (Random, seed 7); a failure leaves it.
    QCOMPARE(field(wizard, "seedLineEdit")->text(), seedAfter);
    // The row about the grid size names no field, so the focus is not compared there. For the
    // others the wizard has to be the active window, or focusWidget() would be null.
    if (!focus.isEmpty())
        QCOMPARE(QApplication::focusWidget(), field(wizard, focus.toLatin1().constData()));
    // The area is the scenario's again, whatever Apply read.
    QCOMPARE(wizard.placementArea().dimensions.common.c1, areaBefore.dimensions.common.c1);
}

void TestPlacementWizard::gridUnitInDegreesIsMetresForCheckAndEngine()
{
    openScenario(LatLon);
    KelioTest::BoxRecorder boxes;
    SNodePlacementWizard wizard;
    QList<Placement> calls;
    recordPlacements(wizard, calls);
    auto *models = child<QComboBox>(wizard, "selectPlacementTypeCombo");
    models->setCurrentIndex(models->findText(QStringLiteral("Grid")));
    // 4 nodes at 0.6 degrees need 0.6 of the 1 degree terrain: they fit.
    field(wizard, "numNodesLineEdit")->setText(QStringLiteral("4"));
    // 0.6 degrees are about 66759 metres. If the degrees reached the engine unconverted, its grid
    // would step 0.6 metres and the differences checked below would be close to zero.
    field(wizard, "seedLineEdit")->setText(QStringLiteral("0.6"));
    child<QPushButton>(wizard, "applyButton")->click();
    QVERIFY(boxes.boxes().isEmpty());
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].positions.size(), 4);
    // The engine got metres: its grid steps 0.6 degrees (to its whole metre).
    const QPointF first = calls[0].positions[0];
    const QPointF last = calls[0].positions[3];
    QVERIFY2(qAbs(last.x() - first.x() - 0.6) < 1e-4, qPrintable(QString::number(last.x() - first.x())));
    QVERIFY(qAbs(last.y() - first.y() - 0.6) < 1e-4);
    QCOMPARE(first, QPointF(34, -120));

    // 9 nodes at 0.6 degrees need 1.2 degrees: too large.
    models->setCurrentIndex(models->findText(QStringLiteral("Grid")));
    field(wizard, "numNodesLineEdit")->setText(QStringLiteral("9"));
    field(wizard, "seedLineEdit")->setText(QStringLiteral("0.6"));
    child<QPushButton>(wizard, "applyButton")->click();
    QCOMPARE(boxTexts(boxes),
             QStringList{"Grid unit is too large to fit in the specified terrain dimensions."});
    QCOMPARE(field(wizard, "seedLineEdit")->text(), QStringLiteral("0.6"));
    // Still the one call from the first Apply: a refused grid does not get as far as the placement
    // service.
    QCOMPARE(calls.size(), 1);
}

void TestPlacementWizard::applyHandsTheEngineEntriesToTheScene()
{
    S3DVisualizerScenario *scenario = openScenario(Cartesian);
    // Read before Apply, as the new ids must start right after the highest one in use.
    const int highest = scenario->highestNodeId();
    const QList<int> membersBefore = scenario->groups().first()->memberIds();
    KelioTest::BoxRecorder boxes;
    SNodePlacementWizard wizard;
    QList<Placement> calls;
    recordPlacements(wizard, calls);
    field(wizard, "numNodesLineEdit")->setText(QStringLiteral("25"));
    field(wizard, "seedLineEdit")->setText(QStringLiteral("11"));
    // Origin 100 and dimension 200 bound x to 100..300, while y keeps the whole terrain, 0..1500.
    // Passing the dimension on as a far edge would end x at 200.
    field(wizard, "XfieldOriginLineEdit")->setText(QStringLiteral("100"));
    field(wizard, "XfieldDimLineEdit")->setText(QStringLiteral("200"));
    child<QCheckBox>(wizard, "useAltFrmTerFile")->setChecked(true);
    child<QPushButton>(wizard, "applyButton")->click();
    QVERIFY(boxes.boxes().isEmpty());
    QCOMPARE(calls.size(), 1);
    const Placement &p = calls[0];
    QCOMPARE(p.ids.size(), 25);
    QCOMPARE(p.ids.first(), highest + 1);
    QCOMPARE(p.kind, QStringLiteral("Device"));
    // No new group and no group mobility are asked for, in line with those controls being hidden
    // in the form. The ground flag follows the check box ticked above.
    QVERIFY(!p.createGroup);
    QVERIFY(p.ground);
    QVERIFY(!p.groupMobility);
    for (int i = 0; i < p.positions.size(); ++i) {
        QCOMPARE(p.kinds[i], int(PLACEMENT_RANDOM));
        QVERIFY(p.positions[i].x() >= 100 && p.positions[i].x() <= 300);
        QVERIFY(p.positions[i].y() >= 0 && p.positions[i].y() <= 1500);
    }
    // The 11 typed for this placement is used for it alone; the scenario's own seed stays 7.
    QCOMPARE(wizard.scenarioSeed(), 7);
    // The new devices join the default group in creation order.
    QCOMPARE(scenario->groups().first()->memberIds(), membersBefore + p.ids);
    // A fresh form.
    QCOMPARE(field(wizard, "numNodesLineEdit")->text(), QStringLiteral("0"));
    QCOMPARE(field(wizard, "XfieldOriginLineEdit")->text(), QStringLiteral("0"));
    QVERIFY(!child<QPushButton>(wizard, "applyButton")->isEnabled());
    // The area is back to the whole terrain, so the 200 typed above has no effect on a next Apply.
    QCOMPARE(wizard.placementArea().dimensions.common.c1, 1500.0);
}

void TestPlacementWizard::pedestrianDevicesJoinOnePlacementRecord()
{
    S3DVisualizerScenario *scenario = openScenario(Cartesian);
    scenario->configGlobal()->terrainFeatureFiles().append(QStringLiteral("city.xml"));
    const int groupsBefore = int(scenario->groups().size());
    // Pedestrian devices must not end up in the default group as well, so its members are noted
    // here and compared at the end.
    const QList<int> defaultBefore = scenario->groups().first()->memberIds();
    KelioTest::BoxRecorder boxes;
    SNodePlacementWizard wizard;
    wizard.setPedestrianStations({QPointF(10, 20), QPointF(30, 40)});
    QList<Placement> calls;
    recordPlacements(wizard, calls);
    auto *models = child<QComboBox>(wizard, "selectPlacementTypeCombo");
    QList<int> all;
    for (const char *count : {"3", "2"}) {
        // Each successful Apply returns the form to Random, so the model has to be chosen again
        // before the second round.
        models->setCurrentIndex(models->findText(QStringLiteral("Pedestrian")));
        field(wizard, "numNodesLineEdit")->setText(QLatin1String(count));
        child<QPushButton>(wizard, "applyButton")->click();
        QVERIFY(boxes.boxes().isEmpty());
        all += calls.last().ids;
        for (int kind : calls.last().kinds)
            QCOMPARE(kind, int(PLACEMENT_PEDESTRIAN));
    }
    QCOMPARE(all.size(), 5);
    // Two rounds of 3 and 2 devices add one group record, not two. The second Apply finds the
    // record of the first and appends to it, so the members are all five ids in the order they
    // were placed.
    QCOMPARE(int(scenario->groups().size()), groupsBefore + 1);
    SGroupData *record = scenario->groups().last();
    QCOMPARE(record->groupNumber(), -1);
    QCOMPARE(record->placementType(), 5);
    QCOMPARE(record->memberIds(), all);
    QString placement;
    record->getVariable(QStringLiteral("NODE-PLACEMENT"), 0, placement);
    QCOMPARE(placement, QStringLiteral("PEDESTRIAN"));
    QCOMPARE(scenario->groups().first()->memberIds(), defaultBefore);
}

void TestPlacementWizard::fileImportDialogSide()
{
    openScenario(Cartesian);
    const QString file = m_files.filePath(QStringLiteral("three.nodes"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Text));
        // The engine reads this file for real, even though the import pass is replaced below. 9
        // has x = 700, beyond the dimension of 500 typed later. The second line for 6 has a time
        // of 10S and must not count as a further device.
        out.write("5 0 (10, 20, 0)\n6 0 (30, 40, 0)\n9 0 (700, 40, 0)\n6 10S (50, 60, 0)\n");
    }
    // Boxes are answered No unless another answer is queued, which the success case at the end
    // does.
    KelioTest::BoxRecorder boxes(QMessageBox::No);
    SNodePlacementWizard wizard;
    QList<Placement> calls;
    recordPlacements(wizard, calls);
    // The replaced import pass returns whatever next holds at that moment, so each case below sets
    // it before calling applyFile. Fields left alone must be cleared with next = {} first, or the
    // case before would carry over.
    SNodePositionFile::ImportResult next;
    QList<TerrainData> areas;
    QList<bool> answers;
    QList<QList<int>> detailIds;
    SNodePlacementWizard::Services services;
    services.applyNodePlacement = [&calls](const NodePlacementRecord *e, int n, const QString &, bool, bool, bool) {
        Placement p;
        for (int i = 0; i < n; ++i) {
            p.ids.append(e[i].nodeId);
            p.kinds.append(e[i].placementKind);
        }
        calls.append(p);
        return p.ids;
    };
    services.importPass = [&](const QString &name, S3DVisualizerScenario *, const TerrainData &area,
                              const SNodePositionFile::Ask &ask) {
        areas.append(area);
        // Only the file written above leads to a question. The other names return next at once, so
        // those cases record no answer.
        if (name == file)
            answers.append(ask(QStringLiteral("Do you want to place the remaining nodes[5, 6]?"), true));
        return next;
    };
    services.applyDetails = [&](const QString &, const QList<int> &ids, S3DVisualizerScenario *) {
        detailIds.append(ids);
    };
    wizard.setServices(services);
    QVERIFY(makeActive(wizard));
    auto *models = child<QComboBox>(wizard, "selectPlacementTypeCombo");
    QLineEdit *name = field(wizard, "seedLineEdit");
    QPushButton *apply = child<QPushButton>(wizard, "applyButton");
    // The order matters: choosing the model rewrites the field that takes the file name, so the
    // name goes in after it. Dimension and model are set on each call, because a success resets
    // them.
    const auto applyFile = [&](const QString &fileName) {
        models->setCurrentIndex(models->findText(QStringLiteral("File")));
        field(wizard, "XfieldDimLineEdit")->setText(QStringLiteral("500"));
        name->setText(fileName);
        apply->click();
    };

    // A missing file: no Apply, an empty field with the focus.
    next = {};
    next.fileMissing = true;
    applyFile(QStringLiteral("/nowhere.nodes"));
    QVERIFY(!wizard.applySucceeded());
    QVERIFY(!apply->isEnabled());
    QVERIFY(name->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), name);
    // The import pass receives the area as typed in the fields, 500 wide, and not the terrain's
    // 1500.
    QCOMPARE(areas.last().dimensions.common.c1, 500.0);

    // The question is a warning with Yes and No, on the wizard; No ends it.
    next = {};
    // ok stays false here, so clearFileName only decides what becomes of the field, and no
    // placement follows.
    next.clearFileName = true;
    applyFile(file);
    QCOMPARE(answers, QList<bool>{false});
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].icon, QMessageBox::Warning);
    QCOMPARE(boxes.boxes()[0].buttons, (QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::No}));
    QVERIFY(name->text().isEmpty());
    QVERIFY(wizard.excludedNodeIds().isEmpty());

    // Nothing to place.
    boxes.clear();
    next = {};
    // A pass may succeed and still have nothing to place, as with a file of comments only. The
    // wizard has to notice the empty list itself and stop before the engine.
    next.ok = true;
    applyFile(QStringLiteral("/empty.nodes"));
    QCOMPARE(boxTexts(boxes), QStringList{"File does not have nodes to import."});
    QVERIFY(calls.isEmpty());

    // Success: 9 lies outside and is left out; 5 and 6 keep their ids.
    boxes.clear();
    boxes.queueAnswer(QMessageBox::Yes);
    next = {};
    next.ok = true;
    next.toPlace = {5, 6};
    next.excluded = {9};
    applyFile(file);
    QCOMPARE(answers.last(), true);
    QVERIFY(wizard.applySucceeded());
    QCOMPARE(calls.size(), 1);
    // One call in the whole test: none of the earlier cases reached the placement service. The ids
    // are those of the file and not the next free ones.
    QCOMPARE(calls[0].ids, (QList<int>{5, 6}));
    QCOMPARE(calls[0].kinds, (QList<int>{PLACEMENT_FILE, PLACEMENT_FILE}));
    // The details pass ran once and got the placed ids only, without the excluded 9.
    QCOMPARE(detailIds, QList<QList<int>>{(QList<int>{5, 6})});
    // The reset empties the excluded list for the next Apply.
    QVERIFY(wizard.excludedNodeIds().isEmpty());
}

void TestPlacementWizard::okClosesOnlyOnSuccess()
{
    openScenario(Cartesian);
    KelioTest::BoxRecorder boxes;
    SNodePlacementWizard wizard;
    QList<Placement> calls;
    recordPlacements(wizard, calls);
    QVERIFY(makeActive(wizard));
    // An empty count is refused by Apply's first check. OK goes through the same checks, and a
    // failure must leave the dialog open with one message shown.
    field(wizard, "numNodesLineEdit")->clear();
    child<QPushButton>(wizard, "okButton")->click();
    QVERIFY(wizard.isVisible());
    QCOMPARE(boxes.boxes().size(), 1);
    field(wizard, "numNodesLineEdit")->setText(QStringLiteral("2"));
    child<QPushButton>(wizard, "okButton")->click();
    QVERIFY(!wizard.isVisible());
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
    QCOMPARE(calls.size(), 1);
}

// Real clicks: the field check runs as the press takes the focus.
void TestPlacementWizard::pressGuard_data()
{
    // placedByFirstClick is the number of placements after one click on the button. A field that
    // complains uses up that click, so the user sees the corrected value before anything is
    // placed.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("origin"); // typed into the X origin field
    QTest::addColumn<bool>("viaCountField"); // focus goes to the count field first
    QTest::addColumn<int>("placedByFirstClick");

    QTest::newRow("Apply, field complains") << "applyButton" << "9999" << false << 0;
    QTest::newRow("Apply, field fine") << "applyButton" << "100" << false << 1;
    QTest::newRow("OK, field complains") << "okButton" << "9999" << false << 0;
    QTest::newRow("OK, field fine") << "okButton" << "100" << false << 1;
    // The complaint comes up when the count field is clicked, before Apply is touched. The guard
    // stays armed, so the next click on Apply is still swallowed.
    QTest::newRow("complaint on the way to the count field") << "applyButton" << "9999" << true << 0;
}

void TestPlacementWizard::pressGuard()
{
    QFETCH(QString, button);
    QFETCH(QString, origin);
    QFETCH(bool, viaCountField);
    QFETCH(int, placedByFirstClick);
    openScenario(Cartesian);
    KelioTest::BoxRecorder boxes;
    SNodePlacementWizard wizard;
    QList<Placement> calls;
    recordPlacements(wizard, calls);
    QVERIFY(makeActive(wizard));
    field(wizard, "numNodesLineEdit")->setText(QStringLiteral("3"));
    // With the default dimension of 1500 even an origin of 100 would complain, as only 1400 would
    // be left. At 1000 the valid rows stay silent, and 9999 still breaks the limit.
    field(wizard, "XfieldDimLineEdit")->setText(QStringLiteral("1000"));
    QLineEdit *edit = field(wizard, "XfieldOriginLineEdit");
    // Focus and text must come from real events. editingFinished has to be sent by the focus
    // change of the next click, since the test is about the order of that signal and the press.
    QTest::mouseClick(edit, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), edit);
    edit->selectAll();
    QTest::keyClicks(edit, origin);
    if (viaCountField)
        QTest::mouseClick(field(wizard, "numNodesLineEdit"), Qt::LeftButton);
    auto *pressed = child<QPushButton>(wizard, button.toLatin1().constData());
    QTest::mouseClick(pressed, Qt::LeftButton);
    // The field check runs in the middle of the press, so whether the button still acts is settled
    // before the mouse is released.
    QCOMPARE(calls.size(), placedByFirstClick);
    QCOMPARE(boxes.boxes().size(), placedByFirstClick ? 0 : 1);
    // The guard serves for one press only, and the button must not stay drawn as held down. If the
    // guard remained set, the second click below would be lost as well.
    QVERIFY(!wizard.pressGuard());
    QVERIFY(!pressed->isDown());
    if (placedByFirstClick)
        return;
    // The corrected value is in view; the next press places.
    QCOMPARE(edit->text(), QStringLiteral("1500"));
    QVERIFY(wizard.isVisible());
    // Nothing is edited between the two clicks, so no check complains this time. The origin of
    // 1500 leaves a dimension of 0, which Random accepts.
    QTest::mouseClick(pressed, Qt::LeftButton);
    QCOMPARE(calls.size(), 1);
}

void TestPlacementWizard::slotRunsTheWizardModally()
{
    openScenario(Cartesian);
    bool seen = false;
    // slotNodePlacement does not return until the dialog has closed, so the timer must be started
    // before it. It fires inside the dialog's own event loop. If another modal widget is up
    // instead, it gets closed, so that the test fails and does not hang.
    QTimer::singleShot(0, this, [&seen] {
        auto *wizard = qobject_cast<SNodePlacementWizard *>(QApplication::activeModalWidget());
        seen = wizard != nullptr;
        if (wizard)
            wizard->reject();
        else if (QWidget *other = QApplication::activeModalWidget())
            other->close();
    });
    SVisualizerApp::instance()->slotNodePlacement();
    QVERIFY(seen);
    // No wizard may be left among the top-level widgets, so the slot has to delete the dialog and
    // not merely hide it.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<SNodePlacementWizard *>(w));
}

// The devices themselves come from the scene's placement.
void TestPlacementWizard::applyCreatesDevicesInTheScene()
{
    S3DVisualizerScenario *scenario = openScenario(Cartesian);
    // Placing devices needs a scene for the root hierarchy, and a scenario opened by the test
    // support may not have one yet.
    if (!scenario->rootHierarchy()->scene())
        scenario->rootHierarchy()->createScene();
    KelioTest::BoxRecorder boxes;
    // No services are replaced here, so Apply runs through to the real placement, unlike in the
    // tests that record it.
    SNodePlacementWizard wizard;
    field(wizard, "numNodesLineEdit")->setText(QStringLiteral("25"));
    child<QPushButton>(wizard, "applyButton")->click();
    QVERIFY(boxes.boxes().isEmpty());
    QCOMPARE(scenario->nodes().size(), 25);
    for (SNode3D *node : scenario->nodes()) {
        QString placement;
        node->getVariable(QStringLiteral("NODE-PLACEMENT"), 0, placement);
        // The variable reads FILE although the positions came from the Random model.
        QCOMPARE(placement, QStringLiteral("FILE"));
        QVERIFY(scenario->groups().first()->memberIds().contains(node->id()));
    }
}

// The addresses of the devices' interfaces, as "node: IPv4 IPv6".
static QStringList interfaceAddresses(const QList<SNode3D *> &devices)
{
    QStringList out;
    for (SNode3D *device : devices) {
        QList<SInterface *> interfaces;
        device->collectInterfaces(interfaces);
        for (SInterface *end : std::as_const(interfaces))
            out << QString::number(device->id()) + QStringLiteral(": ") + end->ipv4Address() + QLatin1Char(' ')
                    + end->ipv6Address();
    }
    return out;
}

// Placement only adds devices: a linked pair and a subnet's member keep the
// addresses their networks gave them.
void TestPlacementWizard::applyLeavesExistingAddressesAlone()
{
    S3DVisualizerScenario *scenario = openScenario(Cartesian);
    if (!scenario->rootHierarchy()->scene())
        scenario->rootHierarchy()->createScene();
    S3DScene *scene = scenario->rootHierarchy()->scene();
    SNode3D *a = scene->placeNode(100, 100, 0, true, -1);
    SNode3D *b = scene->placeNode(200, 100, 0, true, -1);
    scene->createLink(a, b, false);
    auto *wired = new SSubnet3D(SComponentKind::WiredSubnet, 0, scenario->rootHierarchy());
    scenario->subnetAddressManager()->assignPointAddress(wired);
    scenario->addSubnet(wired);
    SNode3D *member = scene->placeNode(300, 100, 0, true, -1);
    scene->createLink(member, wired, false);
    const QList<SNode3D *> existing{a, b, member};
    const QStringList before = interfaceAddresses(existing);
    // Each device has exactly one interface: a and b from the link between them, member from its
    // link to the subnet. The entries therefore match the order of existing.
    QCOMPARE(before.size(), 3);
    // Shows that the first address had really been assigned. If the addresses were empty, the
    // comparison at the end would pass without proving anything.
    QVERIFY(before.at(0).contains(QLatin1String(" 190.")));

    KelioTest::BoxRecorder boxes;
    SNodePlacementWizard wizard;
    field(wizard, "numNodesLineEdit")->setText(QStringLiteral("10"));
    child<QPushButton>(wizard, "applyButton")->click();
    QVERIFY(boxes.boxes().isEmpty());
    // The three devices placed by hand and the ten from the wizard.
    QCOMPARE(scenario->nodes().size(), 13);
    QCOMPARE(interfaceAddresses(existing), before);
}

// Builds main and runs the slots in the order of their declaration. Because the class is defined
// in this source file, its moc output has to be included here, after the class.
QTEST_MAIN(TestPlacementWizard)
#include "tst_placementwizard.moc"
