// The position boxes under the views (showing, editing, the constrained
// hierarchy's allowed range, limits by hierarchy), the run toolbar's clocks
// and progress bar, and the emulation selector.

#include "support/TestSupport.h"

#include "Framework/BUFGUILayout.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SEmulationPanes.h"
#include "Visualizer/App/SFileMenuEventHandler.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/Views/SCentralTabWidget.h"
#include "Visualizer/Views/SSplitViewWidget.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// Drives the visualizer's main window through its public slots, widgets and signals, then reads
// back labels, spin boxes, scenario state and recorded message boxes. One application serves the
// whole run, while the tests build their own scenarios with makeCanvas() and cleanup() closes them
// again. makeCanvas() hands back a scenario that is current, shown in the window and unmodified,
// so a later modified flag comes from the step under test. The paired _data methods supply rows,
// and a row that expects no effect matters as much as one that does. Simulation times are counted
// in nanoseconds, real run times in milliseconds.
constexpr qint64 kSecond = 1000000000LL;

// A new scenario from the file menu with, in its root, a constrained
// hierarchy and two devices. Cartesian: root 0..100 by 0..200, hierarchy 10
// by 20 centred at (50, 50): its centre may range over [5 - 95] by
// [10 - 190]. Latitude/longitude: root longitude 20..20.5 by latitude
// 10..10.5, hierarchy 0.1 degrees of longitude by 0.05 of latitude centred
// at (10.25, 20.25): [20.05 - 20.45] by [10.025 - 10.475].
struct Canvas
{
    // Plain pointers into the scenario just built. Nothing in the tests deletes them through this
    // struct, so it can be copied freely, but they must not be used once cleanup() has closed the
    // scenarios.
    S3DVisualizerScenario *scenario = nullptr;
    SHierarchy *root = nullptr;
    SHierarchy *box = nullptr;
    SNode3D *first = nullptr;
    SNode3D *second = nullptr;
    S3DScene *scene = nullptr;
};

// The order matters. The coordinate system is chosen before bounds and positions are given, since
// both are read in its terms. The objects exist before they are added to the scene, and the window
// is refreshed last, when there is a complete scenario to show.
Canvas makeCanvas(bool latLon)
{
    Canvas c;
    SFileMenuEventHandler::instance()->newScenarioFile();
    c.scenario = SVisualizerApp::instance()->currentScenario();
    c.scenario->configGlobal()->settings()->coordinateSystem = latLon ? 1 : 0;
    c.root = c.scenario->rootHierarchy();
    // Latitude/longitude bounds are seconds of arc, longitude first.
    c.root->bounds() = latLon ? QRectF(20 * 3600, 10 * 3600, 1800, 1800) : QRectF(0, 0, 100, 200);
    c.box = new SHierarchy(-1, c.scenario, c.root);
    c.scenario->addHierarchy(c.box);
    // This variable is what makes the hierarchy subject to the allowed range that
    // constrainedRange() tests; the root does not get it.
    c.box->addVariable(QStringLiteral("CONSTRAINED"), QStringLiteral("YES"));
    c.box->bounds() = latLon ? QRectF(20 * 3600 + 720, 10 * 3600 + 720, 360, 180) : QRectF(45, 40, 10, 20);
    // The argument order changes here: toLocalCoordinates() is given latitude first (10.25,
    // 20.25), whereas the bounds above put longitude first. Swapping the two would place the
    // centre outside the root.
    const SVector3 centre = latLon ? c.root->toLocalCoordinates(10.25, 20.25, 0) : c.root->toLocalCoordinates(50, 50, 0);
    // The qualified name runs the SAbstractPoint version, even if SHierarchy overrides the method.
    c.box->SAbstractPoint::setDisplayPosition(centre.x, centre.y, centre.z);
    c.first = KelioTest::addDevice(c.scenario);
    c.second = KelioTest::addDevice(c.scenario);
    const SVector3 a = latLon ? c.root->toLocalCoordinates(10.1, 20.1, 0) : c.root->toLocalCoordinates(30, 30, 0);
    const SVector3 b = latLon ? c.root->toLocalCoordinates(10.4, 20.4, 0) : c.root->toLocalCoordinates(70, 150, 0);
    c.first->setDisplayPosition(a.x, a.y, a.z);
    c.second->setDisplayPosition(b.x, b.y, b.z);
    c.scenario->setCurrentHierarchy(c.root);
    c.scene = c.root->scene();
    c.scene->addHierarchyObject(c.box);
    c.scene->addDeviceObject(c.first);
    c.scene->addDeviceObject(c.second);
    // Tests choose their own selection. A leftover one would turn the "nothing selected" row into
    // a single selection and the single-device rows into multiple ones.
    c.scene->clearAllSelections();
    SVisualizerApp::instance()->gui()->updateGuiForScenario(c.scenario);
    // Building the scenario may itself mark it modified, so the flag is cleared as the last step.
    // Anything added to this function that changes the scenario belongs above this line.
    c.scenario->setModified(false);
    return c;
}

// The expected warning, character for character, including the space before the line break. The
// first argument is the horizontal range: X, or longitude. In latitude/longitude mode that is the
// opposite order to the boxes, where latitude comes first.
QString rangeText(bool latLon, const QString &first, const QString &second)
{
    return latLon ? QStringLiteral("Specified value causing the constrained hierarchy to appear outside the canvas "
                                   "dimension. \nSpecified value must be under range %1 on Longitude axises and %2 on "
                                   "Latitude axises.")
                        .arg(first, second)
                  : QStringLiteral("Specified value causing the constrained hierarchy to appear outside the canvas "
                                   "dimension. \nSpecified value must be under range %1 on X axises and %2 on Y "
                                   "axises.")
                        .arg(first, second);
}

// A value typed into a box and the edit finished, as the user does it.
void typeInto(QDoubleSpinBox *box, double value)
{
    // setValue() clamps to the box's limits and rounds to its decimals, so 4.99 survives with two
    // decimals and 10.475 with six. It does not emit editingFinished, which is why the signal is
    // sent by hand.
    box->setValue(value);
    emit box->editingFinished();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, calling init() before and
// cleanup() after each data row. A slot ending in _data fills the table for the test of the same
// name and is not run as a test itself.
class TestCoordinatesClocks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void boxSettings_data();
    void boxSettings();
    void showingMovesNothing();
    void editMovesTheSingleSelection_data();
    void editMovesTheSingleSelection();
    void constrainedRange_data();
    void constrainedRange();
    void boundsThatAreNoNumbersRefuse();
    void limitsByHierarchy_data();
    void limitsByHierarchy();

    void simulationClock_data();
    void simulationClock();
    void realTimeClock_data();
    void realTimeClock();
    void viewSignalUpdatesOnlyTheCurrentScenario();

    void emulationSelector_data();
    void emulationSelector();
    void emulationStateIsPerScenario();

private:
    // Axis 0 is X or latitude, 1 is Y or longitude, 2 is Z or altitude, in the boxes and in the
    // axis columns of the tables.
    QDoubleSpinBox *spin(int axis) const { return m_gui->coordinateSpinBox(axis); }
    QAction *action(const char *name) const { return m_app->guiLayout()->action(QLatin1String(name)); }

    KelioTest::TemporaryHome m_home;
    // One recorder for the whole run, so its list has to be emptied between tests. The checks on
    // an exact count of boxes depend on that.
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    SVisualizerApp *m_app = nullptr;
    S3DGui *m_gui = nullptr;
};

void TestCoordinatesClocks::initTestCase()
{
    // The environment variable and the box recorder are both in place before the visualizer
    // starts, so that startup already runs with them.
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    KelioTest::startVisualizer();
    m_app = SVisualizerApp::existingInstance();
    QVERIFY(m_app);
    m_gui = m_app->gui();
    // A failed check here makes Qt Test skip all the tests, so they can use these widgets without
    // testing for null again.
    for (int axis = 0; axis < 3; ++axis) {
        QVERIFY(spin(axis));
        QVERIFY(m_gui->coordinateLabel(axis));
    }
    QVERIFY(m_gui->progressBar());
    QVERIFY(m_gui->simulationTimeLabel());
    QVERIFY(m_gui->realTimeLabel());
    QVERIFY(m_gui->emulationStateCombo());
}

void TestCoordinatesClocks::init()
{
    m_boxes->clear();
}

void TestCoordinatesClocks::cleanup()
{
    // The flags are cleared before any view is closed, so that closing does not meet a scenario
    // with unsaved changes.
    for (S3DVisualizerScenario *scenario : m_app->scenarios())
        scenario->setModified(false);
    SCentralTabWidget *tabs = m_gui->centralTabWidget();
    while (tabs->count() > 0 && m_app->currentScenario()) {
        // A view that refuses to close would leave the count unchanged and keep this loop going
        // for good, hence the break.
        if (!tabs->removeCurrentView(true))
            break;
    }
    KelioTest::closeAll();
    // Pages that outlived closeAll() are deleted directly. Deleting a page takes it out of the tab
    // widget, so widget(0) is a different page each time and the count falls to zero.
    while (tabs->count() > 0)
        delete tabs->widget(0);
}

// ---- coordinate boxes ----

void TestCoordinatesClocks::boxSettings_data()
{
    QTest::addColumn<bool>("latLon");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<double>>("limits");
    QTest::addColumn<QList<int>>("decimals");
    QTest::newRow("cartesian") << false << QStringList{"X: ", " Y: ", " Z: "}
                               << QList<double>{999999999.99, 999999999.99, 999999999.99} << QList<int>{2, 2, 2};
    QTest::newRow("latitude/longitude") << true << QStringList{"Lat: ", " Lon: ", " Alt: "}
                                        << QList<double>{90, 180, 999999999.99} << QList<int>{6, 6, 2};
}

void TestCoordinatesClocks::boxSettings()
{
    QFETCH(bool, latLon);
    QFETCH(QStringList, labels);
    QFETCH(QList<double>, limits);
    QFETCH(QList<int>, decimals);
    Canvas c = makeCanvas(latLon);
    c.scenario->setSelectionCoordinates(1.5, -2.25, 7);
    // makeCanvas() has already refreshed the window once, so a second refresh is needed for the
    // boxes to pick up the coordinates set on the line above.
    m_gui->updateGuiForScenario(c.scenario);
    for (int axis = 0; axis < 3; ++axis) {
        QCOMPARE(m_gui->coordinateLabel(axis)->text(), labels.at(axis));
        QCOMPARE(spin(axis)->minimum(), -limits.at(axis));
        QCOMPARE(spin(axis)->maximum(), limits.at(axis));
        QCOMPARE(spin(axis)->decimals(), decimals.at(axis));
    }
    // The scenario's remembered selection is what the boxes show.
    QCOMPARE(spin(0)->value(), 1.5);
    QCOMPARE(spin(1)->value(), -2.25);
    QCOMPARE(spin(2)->value(), 7.0);
    if (latLon) {
        // A latitude beyond the pole or a longitude beyond the date line
        // cannot be held.
        spin(0)->setValue(95);
        spin(1)->setValue(-200);
        QCOMPARE(spin(0)->value(), 90.0);
        QCOMPARE(spin(1)->value(), -180.0);
    }
    // Filling the boxes and clamping their values changes nothing in the scenario; an edit takes
    // effect on editingFinished, which this test does not send.
    QVERIFY(!c.scenario->isModified());
}

void TestCoordinatesClocks::showingMovesNothing()
{
    Canvas c = makeCanvas(false);
    c.scene->selectComponent(c.first);
    // The device was placed at (30, 30), well away from the 11, 12, 13 shown next. If showing were
    // mistaken for editing, the position would visibly change.
    const SVector3 before = c.first->absolutePosition();
    m_gui->showSelectionCoordinates(11, 12, 13);
    QCOMPARE(c.first->absolutePosition(), before);
    QVERIFY(!c.scenario->isModified());
    QCOMPARE(c.scenario->selectionCoordinates(), SVector3(11, 12, 13));
    QCOMPARE(spin(0)->value(), 11.0);
    QCOMPARE(spin(1)->value(), 12.0);
    QCOMPARE(spin(2)->value(), 13.0);
    // The scenario's own refresh shows its selection again without moving
    // anything either.
    m_gui->updateGuiForScenario(c.scenario);
    QCOMPARE(c.first->absolutePosition(), before);
    QVERIFY(!c.scenario->isModified());
    QVERIFY(m_boxes->boxes().isEmpty());
}

void TestCoordinatesClocks::editMovesTheSingleSelection_data()
{
    QTest::addColumn<int>("selected"); // 0 none, 1 the first device, 2 both
    QTest::addColumn<int>("axis");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("moved");
    // The new values differ from the device's starting point of (30, 30, 0) on their axis, so a
    // move that did not happen cannot pass for one that did.
    QTest::newRow("X of one device") << 1 << 0 << 60.0 << true;
    QTest::newRow("Y of one device") << 1 << 1 << 120.0 << true;
    QTest::newRow("Z of one device") << 1 << 2 << 25.0 << true;
    QTest::newRow("nothing selected") << 0 << 0 << 60.0 << false;
    QTest::newRow("two selected") << 2 << 0 << 60.0 << false;
    QTest::newRow("not a number") << 1 << 0 << std::numeric_limits<double>::quiet_NaN() << false;
    QTest::newRow("infinite") << 1 << 1 << std::numeric_limits<double>::infinity() << false;
}

void TestCoordinatesClocks::editMovesTheSingleSelection()
{
    QFETCH(int, selected);
    QFETCH(int, axis);
    QFETCH(double, value);
    QFETCH(bool, moved);
    Canvas c = makeCanvas(false);
    if (selected >= 1)
        c.scene->selectComponent(c.first);
    if (selected == 2)
        c.scene->selectComponent(c.second);
    const SVector3 first = c.first->absolutePosition();
    const SVector3 second = c.second->absolutePosition();
    // The boxes are given the device's real position first. Only the axis under test then differs
    // from it, as when a user edits a single box.
    m_gui->showSelectionCoordinates(first.x, first.y, first.z);
    // QDoubleSpinBox would clamp an infinite value to its limit, so these rows call the slots
    // directly to get the raw value through.
    if (std::isfinite(value)) {
        typeInto(spin(axis), value);
    } else {
        // No box holds such a value; a caller may still pass one.
        if (axis == 0)
            m_gui->slotXSpinBoxValueChanged(value);
        else
            m_gui->slotYSpinBoxValueChanged(value);
    }
    SVector3 expected = first;
    // The chained conditional yields a reference to one of the three fields, so the assignment
    // writes straight into expected. With axis 1 and 120 it turns (30, 30) into (30, 120). Without
    // a move, expected stays at the starting position.
    if (moved)
        (axis == 0 ? expected.x : axis == 1 ? expected.y : expected.z) = value;
    const SVector3 now = c.first->absolutePosition();
    QVERIFY2(qAbs(now.x - expected.x) < 1e-6 && qAbs(now.y - expected.y) < 1e-6,
             qPrintable(QStringLiteral("%1 %2 %3").arg(now.x).arg(now.y).arg(now.z)));
    // For Z the test asks that the height has changed, without comparing it with the typed number
    // as it does for X and Y.
    if (axis == 2 && moved)
        QVERIFY(qAbs(now.z - first.z) > 1e-6);
    QCOMPARE(c.second->absolutePosition(), second);
    // An edit that moves nothing, whether through the selection or a value that is not finite,
    // must also leave the scenario unmodified.
    QCOMPARE(c.scenario->isModified(), moved);
    QVERIFY(m_boxes->boxes().isEmpty());
}

// The limits keep the whole hierarchy inside the root, so they lie half its size in from each
// edge. It is 10 wide in a root of 0 to 100, giving 0 + 5 = 5 and 100 - 5 = 95. Both ends are
// allowed: 5.0 passes and 4.99 is refused.
void TestCoordinatesClocks::constrainedRange_data()
{
    QTest::addColumn<bool>("latLon");
    QTest::addColumn<int>("axis");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("refused");
    const QString cartesian = rangeText(false, QStringLiteral("[5 - 95]"), QStringLiteral("[10 - 190]"));
    // Longitude first, as the message has it: 20 + 0.1 / 2 = 20.05 and 20.5 - 0.05 = 20.45, then
    // latitude 10 + 0.05 / 2 = 10.025 and 10.5 - 0.025 = 10.475. The rows below use axis 0 for
    // latitude.
    const QString geographic = rangeText(true, QStringLiteral("[20.05 - 20.45]"), QStringLiteral("[10.025 - 10.475]"));
    QTest::addColumn<QString>("warning");
    QTest::newRow("X on the left edge") << false << 0 << 5.0 << false << QString();
    QTest::newRow("X on the right edge") << false << 0 << 95.0 << false << QString();
    QTest::newRow("X past the right edge") << false << 0 << 96.0 << true << cartesian;
    QTest::newRow("X short of the left edge") << false << 0 << 4.99 << true << cartesian;
    QTest::newRow("Y on the top edge") << false << 1 << 190.0 << false << QString();
    QTest::newRow("Y past the bottom edge") << false << 1 << 9.0 << true << cartesian;
    QTest::newRow("Z is never refused") << false << 2 << 5000.0 << false << QString();
    QTest::newRow("latitude on the edge") << true << 0 << 10.475 << false << QString();
    QTest::newRow("latitude past the edge") << true << 0 << 10.48 << true << geographic;
    QTest::newRow("longitude on the edge") << true << 1 << 20.05 << false << QString();
    QTest::newRow("longitude past the edge") << true << 1 << 20.46 << true << geographic;
    QTest::newRow("altitude is never refused") << true << 2 << 5000.0 << false << QString();
}

void TestCoordinatesClocks::constrainedRange()
{
    QFETCH(bool, latLon);
    QFETCH(int, axis);
    QFETCH(double, value);
    QFETCH(bool, refused);
    QFETCH(QString, warning);
    Canvas c = makeCanvas(latLon);
    c.scene->selectComponent(c.box);
    const SVector3 before = c.box->absolutePosition();
    m_gui->showSelectionCoordinates(before.x, before.y, before.z);
    typeInto(spin(axis), value);

    if (refused) {
        // Exactly one box: a refusal that puts the old value back must not set off a second check
        // and a second warning.
        QCOMPARE(m_boxes->boxes().size(), 1);
        const KelioTest::ShownBox &shown = m_boxes->boxes().first();
        QCOMPARE(shown.icon, QMessageBox::Warning);
        QCOMPARE(shown.title, QStringLiteral("Kelio"));
        QCOMPARE(shown.text, warning);
        // The hierarchy stays and the box shows where it stands.
        QCOMPARE(c.box->absolutePosition(), before);
        QCOMPARE(spin(axis)->value(), axis == 0 ? before.x : before.y);
    } else {
        QVERIFY(m_boxes->boxes().isEmpty());
        // For the third axis the check ends with no warning having appeared; the resulting height
        // is not compared.
        if (axis < 2) {
            const SVector3 now = c.box->absolutePosition();
            QVERIFY2(qAbs((axis == 0 ? now.x : now.y) - value) < 1e-6,
                     qPrintable(QStringLiteral("%1 %2").arg(now.x, 0, 'g', 12).arg(now.y, 0, 'g', 12)));
        }
    }
    // Refused or not, the edit counts as one.
    QVERIFY(c.scenario->isModified());
}

void TestCoordinatesClocks::boundsThatAreNoNumbersRefuse()
{
    Canvas c = makeCanvas(false);
    // bounds() returns a reference, so this alters the hierarchy itself. QRectF::setLeft() keeps
    // the right edge by adjusting the width, so the width becomes NaN along with the left edge.
    c.box->bounds().setLeft(std::numeric_limits<double>::quiet_NaN());
    c.scene->selectComponent(c.box);
    const SVector3 before = c.box->absolutePosition();
    m_gui->showSelectionCoordinates(before.x, before.y, before.z);
    // 50 lies well inside the normal range of 5 to 95, so the refusal can come only from the
    // bounds. Comparisons with NaN are false, and a check that merely asked whether the value is
    // too small or too large would let it through.
    typeInto(spin(0), 50);
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(c.box->absolutePosition(), before);
    QCOMPARE(spin(0)->value(), before.x);
}

void TestCoordinatesClocks::limitsByHierarchy_data()
{
    QTest::addColumn<bool>("latLon");
    QTest::addColumn<QList<double>>("xRange");
    QTest::addColumn<QList<double>>("yRange");
    QTest::newRow("cartesian") << false << QList<double>{0, 100} << QList<double>{0, 200};
    // Latitude is the X box and the bounds' second axis.
    QTest::newRow("latitude/longitude") << true << QList<double>{10, 10.5} << QList<double>{20, 20.5};
}

void TestCoordinatesClocks::limitsByHierarchy()
{
    QFETCH(bool, latLon);
    QFETCH(QList<double>, xRange);
    QFETCH(QList<double>, yRange);
    makeCanvas(latLon);
    // Read before the slot runs, to show that the slot leaves the lower Z limit as it was.
    const double zMin = spin(2)->minimum();
    m_gui->slotSetSpinXYZMaxMinValues();
    QCOMPARE(spin(0)->minimum(), xRange.at(0));
    QCOMPARE(spin(0)->maximum(), xRange.at(1));
    QCOMPARE(spin(1)->minimum(), yRange.at(0));
    QCOMPARE(spin(1)->maximum(), yRange.at(1));
    QCOMPARE(spin(2)->minimum(), zMin);
}

// ---- clocks ----

void TestCoordinatesClocks::simulationClock_data()
{
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("barBefore");
    QTest::addColumn<int>("barAfter");
    QTest::addColumn<QString>("text");
    // 3725 seconds are 3600 + 2 * 60 + 5. A total of 0 gives no fraction to show, so the bar keeps
    // its 7.
    QTest::newRow("an hour, two minutes, five seconds") << 3725 * kSecond << 0LL << 7 << 7
                                                        << "<center>01hr : 02m : 05s</center>";
    QTest::newRow("hours take three digits") << 360000 * kSecond << 0LL << 7 << 7
                                             << "<center>100hr : 00m : 00s</center>";
    QTest::newRow("the end fills the bar") << 1000 * kSecond << 1000 * kSecond << 3 << 30
                                           << "<center>00hr : 16m : 40s</center>";
    // The bar counts 30 steps for a full run: 500 / 1000 * 30 = 15, and 990 / 1000 * 30 = 29.7,
    // which becomes 29. Once the time is past the total, the bar stays put while the clock goes
    // on.
    QTest::newRow("half way") << 500 * kSecond << 1000 * kSecond << 3 << 15 << "<center>00hr : 08m : 20s</center>";
    QTest::newRow("29.7 is truncated") << 990 * kSecond << 1000 * kSecond << 3 << 29
                                       << "<center>00hr : 16m : 30s</center>";
    QTest::newRow("past the end") << 1001 * kSecond << 1000 * kSecond << 12 << 12
                                  << "<center>00hr : 16m : 41s</center>";
    // One nanosecond short of a second still shows zero, because the clock cuts off fractions and
    // does not round.
    QTest::newRow("under a second") << 999999999LL << 0LL << 4 << 4 << "<center>00hr : 00m : 00s</center>";
}

void TestCoordinatesClocks::simulationClock()
{
    QFETCH(qint64, now);
    QFETCH(qint64, total);
    QFETCH(int, barBefore);
    QFETCH(int, barAfter);
    QFETCH(QString, text);
    Canvas c = makeCanvas(false);
    c.scenario->configGlobal()->setSimulationTime(total);
    c.scenario->eventProcessor()->setCurrentSimulationTime(quint64(now));
    m_gui->progressBar()->setValue(barBefore);
    // What the run handler last heard of the bar.
    c.scenario->guiStates()->setProgressPosition(-1);
    m_gui->slotUpdateSimulationTime(c.scenario);
    QCOMPARE(m_gui->simulationTimeLabel()->text(), text);
    QCOMPARE(m_gui->progressBar()->value(), barAfter);
    // No row expects the bar at -1, so finding it still there proves the slot wrote nothing. The
    // remembered position is updated just when the bar's value changes.
    QCOMPARE(c.scenario->guiStates()->progressPosition(), barAfter == barBefore ? -1 : barAfter);
    QVERIFY(m_boxes->boxes().isEmpty());
}

void TestCoordinatesClocks::realTimeClock_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("frozen");
    QTest::addColumn<qint64>("finalMs");
    QTest::addColumn<QString>("text");
    // Step 2 is stopped and 0 is playing. The final time is shown if the run time is frozen,
    // whichever the step; otherwise these rows expect zero even though a final time is set. 61999
    // ms shows as 61 seconds, cut off and not rounded up.
    QTest::newRow("stopped") << 2 << false << 3725000LL << "<center>00hr : 00m : 00s</center>";
    QTest::newRow("stopped, run ended") << 2 << true << 3725000LL << "<center>01hr : 02m : 05s</center>";
    QTest::newRow("playing, run ended") << 0 << true << 61999LL << "<center>00hr : 01m : 01s</center>";
    QTest::newRow("playing, clock not started") << 0 << false << 3725000LL << "<center>00hr : 00m : 00s</center>";
}

void TestCoordinatesClocks::realTimeClock()
{
    QFETCH(int, step);
    QFETCH(bool, frozen);
    QFETCH(qint64, finalMs);
    QFETCH(QString, text);
    Canvas c = makeCanvas(false);
    SGuiStates *states = c.scenario->guiStates();
    states->setStepState(step);
    states->setRunTimeFrozen(frozen);
    states->setFinalRunTime(finalMs);
    m_gui->updateRealTimeLabel(c.scenario);
    QCOMPARE(m_gui->realTimeLabel()->text(), text);
}

void TestCoordinatesClocks::viewSignalUpdatesOnlyTheCurrentScenario()
{
    Canvas behind = makeCanvas(false);
    // The scenario created last becomes the current one, which leaves the first in a tab behind
    // it. The two get different times, so the label tells which of them was written.
    Canvas shown = makeCanvas(false);
    QCOMPARE(m_app->currentScenario(), shown.scenario);
    behind.scenario->eventProcessor()->setCurrentSimulationTime(quint64(3725 * kSecond));
    shown.scenario->eventProcessor()->setCurrentSimulationTime(quint64(61 * kSecond));
    auto *behindView = qobject_cast<SSplitViewWidget *>(behind.root->splitView());
    auto *shownView = qobject_cast<SSplitViewWidget *>(shown.root->splitView());
    // The casts give null if the split view is of another type, and emitting through a null
    // pointer would crash the run instead of failing the test.
    QVERIFY(behindView && shownView);

    emit shownView->signalUpdateTimeLabelString(shown.scenario);
    QCOMPARE(m_gui->simulationTimeLabel()->text(), QStringLiteral("<center>00hr : 01m : 01s</center>"));
    // A run in a tab behind keeps its clock to itself.
    emit behindView->signalUpdateTimeLabelString(behind.scenario);
    QCOMPARE(m_gui->simulationTimeLabel()->text(), QStringLiteral("<center>00hr : 01m : 01s</center>"));
}

// ---- emulation selector ----

void TestCoordinatesClocks::emulationSelector_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("run");
    QTest::addColumn<bool>("emulationTools");
    QTest::newRow("simulation") << 1 << "Run Simulation" << false;
    QTest::newRow("emulation") << 0 << "Run Emulation" << true;
}

void TestCoordinatesClocks::emulationSelector()
{
    QFETCH(int, index);
    QFETCH(QString, run);
    QFETCH(bool, emulationTools);
    Canvas c = makeCanvas(false);
    QComboBox *combo = m_gui->emulationStateCombo();
    // From the other choice, so that every change is seen.
    combo->setCurrentIndex(1 - index);
    combo->setCurrentIndex(index);
    QCOMPARE(c.scenario->guiStates()->emulationState(), index);
    QCOMPARE(m_gui->liveTraceAction()->toolTip(), run);
    // The menu entry keeps its text in both modes; the toolbar entry for the same feature changes
    // with the selector.
    QCOMPARE(action("V3D.MN.Tools.liveTrace")->text(), QStringLiteral("Live Execution Settings..."));
    QCOMPARE(action("V3D.TB.liveTrace")->text(), run);
    for (const char *name : {"V3D.TB.kelioVirtualNodeMap", "V3D.TB.kelioAdvancedEmulation"}) {
        QAction *tool = action(name);
        // An entry whose editor comes later stays disabled either way.
        if (tool->toolTip() != QLatin1String("Not available yet"))
            QCOMPARE(tool->isEnabled(), emulationTools);
        else
            QVERIFY(!tool->isEnabled());
    }
    // The sniffer widget may be absent, in which case there is nothing to check.
    if (SKelioPASWidget *sniffer = m_gui->packetSnifferWidget())
        QCOMPARE(sniffer->isEnabled(), emulationTools);
}

void TestCoordinatesClocks::emulationStateIsPerScenario()
{
    Canvas simulated = makeCanvas(false);
    m_gui->emulationStateCombo()->setCurrentIndex(1);
    Canvas emulated = makeCanvas(false);
    // A new scenario starts in emulation, index 0, even though the selector stood at 1 for the
    // previous one.
    QCOMPARE(emulated.scenario->guiStates()->emulationState(), 0);
    QCOMPARE(m_gui->emulationStateCombo()->currentIndex(), 0);
    // Moving the selector back to 0 for the new scenario must not be taken as a user's choice and
    // written into the old one.
    QCOMPARE(simulated.scenario->guiStates()->emulationState(), 1);

    m_app->setCurrentIndex(m_app->indexOfScenario(simulated.scenario));
    m_gui->updateGuiForScenario(simulated.scenario);
    QCOMPARE(m_gui->emulationStateCombo()->currentIndex(), 1);
    QCOMPARE(action("V3D.TB.liveTrace")->text(), QStringLiteral("Run Simulation"));
    // The same in the other direction: showing the first scenario again sets the selector to 1,
    // and the second must keep its 0.
    QCOMPARE(emulated.scenario->guiStates()->emulationState(), 0);
}

// QTEST_MAIN creates the application object before the test object and runs the slots. The moc
// file is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestCoordinatesClocks)
#include "tst_coordinatesclocks.moc"
