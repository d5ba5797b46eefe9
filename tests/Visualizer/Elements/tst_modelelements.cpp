// Element model: parameter lists, components, positions, hierarchies,
// devices, interfaces, links and the vector math.

#include "support/TestSupport.h"

#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SAnnotation.h"
#include "Visualizer/Elements/SBgpNeighbor.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SFaults.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SQueue.h"
#include "Visualizer/Elements/SSatellite.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Elements/SVector3.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/App/SMonitoringPanes.h"
#include "Visualizer/App/SVisualizationDetailsDialog.h"
#include "Visualizer/Scene/SAntenna.h"
#include "Visualizer/Scene/SVisualizationObjects.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventHandlers.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Wizards/SAnnotationDialog.h"

#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTemporaryFile>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <memory>

namespace {
// A scenario that is open and current, shown in a (headless) view so that
// its modified flag can change.
struct OpenScenario
{
    OpenScenario()
    {
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        scenario->rootHierarchy()->setSplitView(&view);
    }
    ~OpenScenario()
    {
        if (scenario)
            SVisualizerApp::instance()->removeScenario(scenario);
    }
    SHierarchy *root() const { return scenario->rootHierarchy(); }

    QWidget view;
    QPointer<S3DVisualizerScenario> scenario;
};

// Puts another interface on the link's source end and hands back the one
// it replaces.
SInterface *replaceSource(SLink3D *link, SInterface *interface)
{
    SInterface *replaced = link->sourceInterface();
    link->setSourceInterface(interface);
    return replaced;
}

bool near(double a, double b)
{
    return std::fabs(a - b) < 1e-9;
}
} // namespace

class TestModelElements : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void parameterLookups();
    void networkProtocolCommas();
    void storingMarksModified();
    void hasVariableValue_data();
    void hasVariableValue();
    void mixedValuesAndArrayRemoval();
    void copiesAreDeep();

    void typeNames_data();
    void typeNames();
    void defaultNames();
    void idsWithoutScenario();

    void positionCache();
    void positionsOutsideRefused();
    void groundNodesKeepAltitude();
    void registryHoldsLivePoints();
    void effectiveValueChain();

    void linkTexts();
    void destroyedEndReadsMissing();
    void annotationHtml();
    void annotationEditor();
    void noteEditor_data();
    void noteEditor();
    void faultEdits();
    void backgroundTrafficGuards();

    void vectorMath();
    void pointInPolygon_data();
    void pointInPolygon();
    void quaternions();
    void matrices();

    void cartesianTransforms();
    void latLonBoundsAndTransforms();
    void altitudeMultiplier_data();
    void altitudeMultiplier();
    void childBounds();
    void constructionWithBounds();
    void pathBetween();
    void hierarchyWithoutScenario();

    void newDevice();
    void deviceCopies();
    void waypointsAndQueues();
    void interfaceNamingAndIds();
    void interfaceNamesFollowNetworkOrder();
    void interfaceRenumberingByLinkOrSubnet();
    void interfaceFollowsItsLink();
    void interfaceChainAndTexts();
    void interfaceAddressesStoredInPlace();
    void interfaceLabel();
    void bgpNeighbors();

    void runTimeSwitches();
    void initRecordIcons_data();
    void initRecordIcons();
    void initRecordPositions_data();
    void initRecordPositions();
    void initRecordResetsRunAndSavesDesignOnce();
    void restoreWithoutRecord();
    void drawnTexts();
    void drawnShapes();
    void animationFilterReferences_data();
    void animationFilterReferences();
    void detailsDialogFollowsTexts();
    void initNodeEvents();

private:
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

void TestModelElements::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    qunsetenv("VRK_ALTITUDE_MULTIPLIER");
    SVisualizerApp::instance();
}

void TestModelElements::cleanup()
{
    SVisualizerApp *app = SVisualizerApp::instance();
    app->setCutInProgress(false);
    app->setPasteInProgress(false);
    qunsetenv("VRK_ALTITUDE_MULTIPLIER");
}

// ---- parameter list ------------------------------------------------------

void TestModelElements::parameterLookups()
{
    SModVariables list;
    list.addVariable(QStringLiteral("IP-ADDRESS"), QStringLiteral("10.0.0.1"), 0);
    list.addVariable(QStringLiteral("IP-ADDRESS"), QStringLiteral("10.0.0.2"), 1);
    list.addVariable(QStringLiteral("EMPTY"), QString(), 0);
    QCOMPARE(list.variables().size(), 2);

    QString value = QStringLiteral("untouched");
    QVERIFY(!list.getVariable(QStringLiteral("IP-ADDRESS"), 2, value));
    QVERIFY(!list.getVariable(QStringLiteral("ip-address"), 0, value));
    QVERIFY(!list.getVariable(QStringLiteral("IP-ADDRESS"), 65536, value));
    QCOMPARE(value, QStringLiteral("untouched"));
    QVERIFY(list.getVariable(QStringLiteral("IP-ADDRESS"), 1, value));
    QCOMPARE(value, QStringLiteral("10.0.0.2"));

    // Replacing keeps the entry's place; new pairs append.
    list.addVariable(QStringLiteral("A"), QStringLiteral("x"), 0);
    list.addVariable(QStringLiteral("IP-ADDRESS"), QStringLiteral("10.0.0.9"), 0);
    QCOMPARE(list.variables().at(0)->value, QStringLiteral("10.0.0.9"));
    QCOMPARE(list.variables().at(2)->keyword, QStringLiteral("A"));

    QList<SModVariableEntry *> found;
    list.variablesWithKeyword(QStringLiteral("ip-address"), found);
    QCOMPARE(found.size(), 2);

    list.removeVariable(QStringLiteral("ip-address"), 0);
    QVERIFY(!list.hasVariable(QStringLiteral("IP-ADDRESS"), 0));
    QVERIFY(list.hasVariable(QStringLiteral("IP-ADDRESS"), 1));
    // After a removal the index still answers the remaining entries.
    list.addVariable(QStringLiteral("IP-ADDRESS"), QStringLiteral("10.0.0.3"), 0);
    QVERIFY(list.getVariable(QStringLiteral("IP-ADDRESS"), 0, value));
    QCOMPARE(value, QStringLiteral("10.0.0.3"));
    QCOMPARE(list.variables().last()->value, QStringLiteral("10.0.0.3"));
}

void TestModelElements::networkProtocolCommas()
{
    SModVariables list;
    list.addVariable(QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("DUAL,-IP"));
    list.addVariable(QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral(",,,"), 1);
    list.setVariable(new SModVariableEntry(QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral(","), 2));
    list.setVariable(nullptr);
    QCOMPARE(list.variables().size(), 1);
    QCOMPARE(list.variables().first()->value, QStringLiteral("DUAL-IP"));
}

void TestModelElements::storingMarksModified()
{
    OpenScenario open;
    SNode3D *device = new SNode3D(0, open.root());
    open.scenario->addNode(device);
    // Construction stored parameters already; start from a clean state.
    open.scenario->setModified(false);
    QVERIFY(!open.scenario->isModified());

    device->addVariable(QStringLiteral("X"), QString());
    QVERIFY(!open.scenario->isModified());

    QString name;
    device->getVariable(QStringLiteral("HOSTNAME"), 0, name);
    device->addVariable(QStringLiteral("HOSTNAME"), name);  // unchanged value
    QVERIFY(open.scenario->isModified());
    QCOMPARE(open.scenario->tabTitle().endsWith(QLatin1Char('*')), true);

    open.scenario->setModified(false);
    device->removeVariable(QStringLiteral("HOSTNAME"));
    QVERIFY(!open.scenario->isModified());

    // Outside the design mode nothing is marked.
    open.scenario->guiStates()->setGuiMode(2);
    device->addVariable(QStringLiteral("Y"), QStringLiteral("1"));
    QVERIFY(!open.scenario->isModified());
    open.scenario->guiStates()->setGuiMode(1);

    // A list that is no element marks nothing.
    SModVariables plain;
    plain.addVariable(QStringLiteral("Y"), QStringLiteral("1"));
    QVERIFY(!open.scenario->isModified());
}

void TestModelElements::hasVariableValue_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("expected");
    QTest::newRow("all equal, all") << "MACDOT11" << -2 << true;
    QTest::newRow("all equal, any") << "MACDOT11" << -1 << true;
    QTest::newRow("one differs, all") << "CSMA" << -2 << false;
    QTest::newRow("one differs, any") << "CSMA" << -1 << true;
    QTest::newRow("index 1 differs") << "CSMA" << 1 << false;
    QTest::newRow("index 0 equal") << "CSMA" << 0 << true;
    QTest::newRow("absent index") << "CSMA" << 5 << false;
}

void TestModelElements::hasVariableValue()
{
    QFETCH(QString, second);
    QFETCH(int, mode);
    QFETCH(bool, expected);
    SModVariables list;
    list.addVariable(QStringLiteral("MAC-PROTOCOL"), QStringLiteral("MACDOT11"), 0);
    list.addVariable(QStringLiteral("MAC-PROTOCOL"), second, 1);
    QCOMPARE(list.hasVariableValue(QStringLiteral("MAC_PROTOCOL"), QStringLiteral("MACDOT11"), mode), expected);
    for (int m : {-1, -2, 0})
        QVERIFY(!list.hasVariableValue(QStringLiteral("ABSENT"), QStringLiteral("MACDOT11"), m));
}

void TestModelElements::mixedValuesAndArrayRemoval()
{
    SModVariables list;
    QVERIFY(list.hasMixedValues(QStringLiteral("K"), QStringLiteral("[array_index]"), {0}));
    QVERIFY(!list.hasMixedValues(QStringLiteral("K"), QStringLiteral("a"), {0}));
    list.addVariable(QStringLiteral("K"), QStringLiteral("A"), 1);
    QVERIFY(!list.hasMixedValues(QStringLiteral("K"), QStringLiteral("a"), {0, 1}));
    QVERIFY(list.hasMixedValues(QStringLiteral("K"), QStringLiteral("b"), {0, 1}));

    for (int i = 0; i < 5; ++i) {
        list.addVariable(QStringLiteral("ARR"), QString::number(i), i);
        list.addVariable(QStringLiteral("OTHER"), QString::number(i), i);
    }
    list.removeArrayIndex(3);
    QString v;
    QVERIFY(!list.getVariable(QStringLiteral("ARR"), 3, v));
    QVERIFY(!list.getVariable(QStringLiteral("OTHER"), 3, v));
    for (int i : {0, 1, 2, 4})
        QVERIFY(list.getVariable(QStringLiteral("ARR"), i, v) && list.getVariable(QStringLiteral("OTHER"), i, v));
}

void TestModelElements::copiesAreDeep()
{
    SModVariables list;
    list.addVariable(QStringLiteral("A"), QStringLiteral("1"));
    list.addVariable(QStringLiteral("B"), QStringLiteral("2"));
    SModVariables copy(list);
    copy.addVariable(QStringLiteral("A"), QStringLiteral("changed"));
    copy.removeVariable(QStringLiteral("B"));
    QString v;
    QVERIFY(list.getVariable(QStringLiteral("A"), 0, v));
    QCOMPARE(v, QStringLiteral("1"));
    QCOMPARE(list.variables().size(), 2);
    QCOMPARE(list.variables().at(1)->keyword, QStringLiteral("B"));
    QVERIFY(list.variables().first() != copy.variables().first());
}

// ---- components ----------------------------------------------------------

void TestModelElements::typeNames_data()
{
    using K = SComponentKind;
    QTest::addColumn<K>("type");
    QTest::addColumn<QString>("text");
    QTest::newRow("device") << K::Device << "Default Device";
    QTest::newRow("wireless") << K::WirelessSubnet << "Wireless Subnet";
    QTest::newRow("link") << K::Link << "Link";
    QTest::newRow("atm 14") << K::AtmLink << "ATM Link";
    QTest::newRow("atm 39") << K::RuntimeAtmLink << "ATM Link";
    QTest::newRow("scenario level") << K::ScenarioLevel << "ScenarioLevel";
    for (K t : {K::WeatherPattern, K::Waypoint, K::Queue, K::Annotation, K::Application, K::SwitchPort,
                K::BackgroundTraffic, K::BgpNeighbor, K::Unset})
        QTest::newRow(qPrintable(QStringLiteral("empty %1").arg(int(t)))) << t << QString();
}

void TestModelElements::typeNames()
{
    QFETCH(SComponentKind, type);
    QFETCH(QString, text);
    SAbstractComponent component;
    component.setType(type);
    QCOMPARE(component.typeName(), text);

    SAbstractComponent fresh;
    QCOMPARE(fresh.type(), SComponentKind::Unset);
    QCOMPARE(fresh.id(), 0);
    QCOMPARE(fresh.networkProtocol(), QStringLiteral("IP"));
    QCOMPARE(fresh.propertyType(), QStringLiteral("AbstractComponent"));
    QVERIFY(!fresh.hierarchy());
    QVERIFY(!fresh.isDeactivated());
}

void TestModelElements::defaultNames()
{
    OpenScenario open;
    SVisualizerApp *app = SVisualizerApp::instance();
    auto *existing = new SNode3D(0, open.root());
    open.scenario->addNode(existing);
    existing->setName(QStringLiteral("Gateway"));

    SAbstractComponent device;
    device.setType(SComponentKind::Device);
    device.setId(7);
    device.setName(QStringLiteral("mine"));
    device.setDefaultName();
    QCOMPARE(device.name(), QStringLiteral("host7"));

    app->setPasteInProgress(true);
    device.setName(QStringLiteral("gateway"));
    device.setDefaultName();
    QCOMPARE(device.name(), QStringLiteral("host7"));
    device.setName(QStringLiteral("unique"));
    device.setDefaultName();
    QCOMPARE(device.name(), QStringLiteral("unique"));
    app->setPasteInProgress(false);

    app->setCutInProgress(true);
    device.setDefaultName();
    QCOMPARE(device.name(), QStringLiteral("unique"));
    device.setName(QString());
    device.setDefaultName();
    QCOMPARE(device.name(), QStringLiteral("host7"));
    app->setCutInProgress(false);

    SAbstractComponent weather;
    weather.setType(SComponentKind::WeatherPattern);
    weather.setId(3);
    weather.setName(QStringLiteral("storm"));
    weather.setDefaultName();
    QCOMPARE(weather.name(), QStringLiteral("Weather3"));
    SAbstractComponent port;
    port.setType(SComponentKind::SwitchPort);
    port.setId(4);
    port.setDefaultName();
    QCOMPARE(port.name(), QStringLiteral("Port4"));
}

void TestModelElements::idsWithoutScenario()
{
    SAbstractComponent component;
    using K = SComponentKind;
    for (K type : {K::Device, K::Switch, K::Satellite, K::WiredSubnet, K::WeatherPattern, K::Link, K::AtmLink,
                   K::Unset})
        QCOMPARE(component.newComponentId(type), 0);

    // No current scenario: only a hierarchy with id 0 is named.
    SVisualizerApp *app = SVisualizerApp::instance();
    app->setCurrentIndex(-1);
    SAbstractComponent h0;
    h0.setType(SComponentKind::Hierarchy);
    h0.setDefaultName();
    QCOMPARE(h0.name(), QStringLiteral("Hierarchy0"));
    SAbstractComponent h2;
    h2.setType(SComponentKind::Hierarchy);
    h2.setId(2);
    h2.setName(QStringLiteral("kept"));
    h2.setDefaultName();
    QCOMPARE(h2.name(), QStringLiteral("kept"));
}

// ---- positions -----------------------------------------------------------

void TestModelElements::positionCache()
{
    SAnnotation loose(nullptr);
    QCOMPARE(loose.cacheState(), 1);
    loose.setDisplayPosition(1, 2, 3);
    QCOMPARE(loose.absolutePosition(), SVector3(1, 2, 3));
    QCOMPARE(loose.cacheState(), 0);
    loose.setPosition(7, 8, 9);
    QCOMPARE(loose.displayPosition(), SVector3(1, 2, 3));
    QCOMPARE(loose.cacheState(), 2);

    OpenScenario open;  // 1500 x 1500 CARTESIAN, centre (750, 750)
    SAnnotation placed(open.root());
    placed.setPosition(800, 900, 5);
    QCOMPARE(placed.cacheState(), 2);
    QCOMPARE(placed.displayPosition(), SVector3(50, 150, 5));
    QCOMPARE(placed.cacheState(), 0);

    // A move without committing leaves the scenario position in state 0.
    placed.moveBy(10, 10, 0);
    QCOMPARE(placed.absolutePosition(), SVector3(800, 900, 5));
    QCOMPARE(placed.displayPosition(), SVector3(60, 160, 5));
}

void TestModelElements::positionsOutsideRefused()
{
    OpenScenario open;
    SAnnotation placed(open.root());
    placed.setPosition(100, 100, 0);
    placed.displayPosition();
    placed.setPosition(5000, 100, 0);
    QCOMPARE(placed.cacheState(), 0);
    QCOMPARE(placed.absolutePosition(), SVector3(100, 100, 0));

    placed.setDisplayPosition(10, 10, 0);
    placed.setDisplayPosition(9000, 0, 0);
    QCOMPARE(placed.storedDisplayPosition(), SVector3(10, 10, 0));
    QCOMPARE(placed.cacheState(), 1);
    // Edges are inside.
    placed.setPosition(1500, 0, 0);
    QCOMPARE(placed.absolutePosition(), SVector3(1500, 0, 0));
}

void TestModelElements::groundNodesKeepAltitude()
{
    OpenScenario open;
    auto *device = new SNode3D(0, open.root());
    open.scenario->addNode(device);
    device->setPosition(100, 100, 50);
    QCOMPARE(device->absolutePosition().z, 50.0);
    device->addVariable(QStringLiteral("MOBILITY-GROUND-NODE"), QStringLiteral("yes"));
    device->setPosition(200, 200, 999);
    QCOMPARE(device->absolutePosition(), SVector3(200, 200, 50));

    SAnnotation satelliteLike(open.root());
    satelliteLike.setType(SComponentKind::Satellite);
    satelliteLike.addVariable(QStringLiteral("MOBILITY-GROUND-NODE"), QStringLiteral("YES"));
    satelliteLike.setPosition(10, 10, 7);
    QCOMPARE(satelliteLike.absolutePosition().z, 7.0);
}

void TestModelElements::registryHoldsLivePoints()
{
    const auto contains = [](SAbstractPoint *p) {
        const auto &all = SAbstractPoint::allPoints();
        return std::find(all.begin(), all.end(), p) != all.end();
    };
    const qsizetype before = SAbstractPoint::allPoints().size();
    auto *a = new SAnnotation(nullptr);
    auto *copy = new SAnnotation(*a);
    QCOMPARE(SAbstractPoint::allPoints().size(), before + 2);
    QVERIFY(contains(a) && contains(copy));
    delete a;
    QVERIFY(!contains(a));
    QVERIFY(contains(copy));
    delete copy;
    QCOMPARE(SAbstractPoint::allPoints().size(), before);
}

void TestModelElements::effectiveValueChain()
{
    OpenScenario open;
    auto *device = new SNode3D(0, open.root());
    open.scenario->addNode(device);
    QCOMPARE(device->effectiveVariable(QStringLiteral("MOBILITY-GROUND-NODE")), QStringLiteral("NO"));
    QCOMPARE(device->effectiveVariable(QStringLiteral("UNKNOWN-KEY")), QString());
    open.scenario->configGlobal()->addVariable(QStringLiteral("MAC-PROTOCOL"), QStringLiteral("CSMA"));
    QCOMPARE(device->effectiveVariable(QStringLiteral("MAC-PROTOCOL")), QStringLiteral("CSMA"));
    device->addVariable(QStringLiteral("MAC-PROTOCOL"), QStringLiteral("TDMA"));
    QCOMPARE(device->effectiveVariable(QStringLiteral("MAC-PROTOCOL")), QStringLiteral("TDMA"));

    // A waypoint reads its owner before the scenario level.
    SWayPoint waypoint;
    waypoint.setHierarchy(open.root());
    device->addWaypoint(&waypoint);
    QCOMPARE(waypoint.effectiveVariable(QStringLiteral("MAC-PROTOCOL")), QStringLiteral("TDMA"));
    device->removeWaypoint(&waypoint);
    waypoint.setOwner(nullptr);

    // Links: own value, scenario level; no ground-node rule.
    SLink3D link(nullptr, nullptr, SComponentKind::Link);
    link.setHierarchy(open.root());
    QCOMPARE(link.effectiveVariable(QStringLiteral("MOBILITY-GROUND-NODE")), QString());
    QCOMPARE(link.effectiveVariable(QStringLiteral("MAC-PROTOCOL")), QStringLiteral("CSMA"));

    // An element of another (not current) scenario reads that scenario.
    OpenScenario other;
    QCOMPARE(SVisualizerApp::instance()->currentScenario(), other.scenario.data());
    QCOMPARE(device->effectiveVariable(QStringLiteral("NOT-OWN")), QString());
    open.scenario->configGlobal()->addVariable(QStringLiteral("NOT-OWN"), QStringLiteral("first"));
    other.scenario->configGlobal()->addVariable(QStringLiteral("NOT-OWN"), QStringLiteral("second"));
    QCOMPARE(device->effectiveVariable(QStringLiteral("NOT-OWN")), QStringLiteral("first"));

    // Without a hierarchy the current scenario answers.
    SAnnotation loose(nullptr);
    QCOMPARE(loose.effectiveVariable(QStringLiteral("NOT-OWN")), QStringLiteral("second"));
}

// ---- links, annotations, faults -----------------------------------------

void TestModelElements::linkTexts()
{
    SAbstractComponent a, b;
    a.setId(3);
    b.setId(7);
    SAbstractLink link(&a, &b);
    QCOMPARE(link.membershipText(), QStringLiteral("{3, 7}"));
    QCOMPARE(link.sourceText(), QStringLiteral("3"));
    QCOMPARE(link.destinationText(), QStringLiteral("7"));
    a.setId(30);
    QCOMPARE(link.membershipText(), QStringLiteral("{3, 7}"));
    QCOMPARE(link.sourceText(), QStringLiteral("30"));

    SAbstractLink copy(link);
    QCOMPARE(copy.membershipText(), QStringLiteral("{0, 0}"));
    QCOMPARE(copy.sourceText(), QString());
    QCOMPARE(copy.destinationText(), QStringLiteral("N/A"));

    SAbstractLink application;
    application.addVariable(QStringLiteral("MULTICAST-GROUP-ADDRESS"), QString());
    application.addVariable(QStringLiteral("DESTINATION-URL"), QStringLiteral("http://example.test"));
    QCOMPARE(application.destinationText(), QStringLiteral("http://example.test"));
    application.addVariable(QStringLiteral("MULTICAST-GROUP-ADDRESS"), QStringLiteral("225.0.0.1"));
    QCOMPARE(application.destinationText(), QStringLiteral("225.0.0.1"));
}

void TestModelElements::destroyedEndReadsMissing()
{
    auto *a = new SAbstractComponent;
    auto *b = new SAbstractComponent;
    a->setId(1);
    b->setId(2);
    SAbstractLink link(a, b);
    delete b;
    QVERIFY(!link.destination());
    QCOMPARE(link.destinationText(), QStringLiteral("N/A"));
    QCOMPARE(link.membershipText(), QStringLiteral("{1, 2}"));
    delete a;
    QCOMPARE(link.sourceText(), QString());
}

void TestModelElements::annotationHtml()
{
    SAnnotation note(nullptr);
    const QString text = QStringLiteral("a < b & c >\nnext &amp;");
    note.setText(text);
    QCOMPARE(note.text(), text);
    QCOMPARE(note.htmlText(), QStringLiteral("<html>a &lt; b &amp; c &gt;<br>next &amp;amp;</html>"));
    QCOMPARE(note.type(), SComponentKind::Annotation);
    QCOMPARE(note.propertyType(), QStringLiteral("Annotation"));
    QVERIFY(note.iconPath().endsWith(QLatin1String("/gui/icons/3Dvisualizer/icons/note.png")));
}

void TestModelElements::annotationEditor()
{
    QString shown;
    SAnnotationDialog::setRunner([&shown](SAnnotationDialog *dialog) {
        shown = dialog->editorText();
        dialog->textEdit()->setPlainText(QStringLiteral("edited\n\n"));
        dialog->okButton()->click();
        return dialog->result();
    });
    auto *note = new SAnnotation(nullptr);
    note->setText(QStringLiteral("first"));
    SAnnotation copy(*note);
    QVERIFY(!copy.editor());
    note->openEditor();
    QCOMPARE(shown, QStringLiteral("first"));
    QCOMPARE(note->text(), QStringLiteral("edited"));
    QPointer<SAnnotationDialog> editor = note->editor();
    QVERIFY(editor);
    QCOMPARE(editor->windowTitle(), QStringLiteral("Note Editor"));
    // Reopening loads the stored note, without the line feeds.
    note->openEditor();
    QCOMPARE(shown, QStringLiteral("edited"));
    delete note;
    QVERIFY(!editor);
    SAnnotationDialog::setRunner({});
}

// Each row: the steps typed and pressed on a note holding "before"; then
// the note's text, the editor's text and whether Apply is on.
void TestModelElements::noteEditor_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("noteText");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("applyOn");
    QTest::newRow("ok drops trailing line feeds only") << QStringList{"type:a b \n\n", "ok"} << "a b " << "a b \n\n" << false;
    QTest::newRow("apply keeps the editor open") << QStringList{"type:x", "apply"} << "x" << "x" << false;
    QTest::newRow("a change after apply turns it on") << QStringList{"type:x", "apply", "type:y"} << "x" << "y" << true;
    QTest::newRow("cancel after apply keeps the applied") << QStringList{"type:x", "apply", "type:y", "cancel"} << "x" << "x" << false;
    QTest::newRow("cancel drops the edits") << QStringList{"type:gone", "cancel"} << "before" << "before" << false;
    QTest::newRow("the close box drops them too") << QStringList{"type:gone", "close"} << "before" << "before" << true;
    QTest::newRow("markup is kept as typed") << QStringList{"type:<b>&amp;</b>", "ok"} << "<b>&amp;</b>" << "<b>&amp;</b>" << false;
    QTest::newRow("a line feed inside stays") << QStringList{"type:one\ntwo\n", "ok"} << "one\ntwo" << "one\ntwo\n" << false;
}

void TestModelElements::noteEditor()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, noteText);
    QFETCH(QString, shown);
    QFETCH(bool, applyOn);
    SAnnotation note(nullptr);
    note.setText(QStringLiteral("before"));
    SAnnotationDialog dialog(&note);
    dialog.setText(note.text());
    QVERIFY(!dialog.applyButton()->isEnabled());
    for (const QString &step : std::as_const(steps)) {
        if (step.startsWith(QLatin1String("type:"))) {
            dialog.textEdit()->setPlainText(step.mid(5));
            QVERIFY(dialog.applyButton()->isEnabled());
        } else if (step == QLatin1String("ok")) {
            dialog.okButton()->click();
        } else if (step == QLatin1String("apply")) {
            dialog.applyButton()->click();
        } else if (step == QLatin1String("cancel")) {
            dialog.cancelButton()->click();
        } else if (step == QLatin1String("close")) {
            dialog.show();
            dialog.close();
        }
    }
    QCOMPARE(note.text(), noteText);
    QCOMPARE(dialog.editorText(), shown);
    QCOMPARE(dialog.applyButton()->isEnabled(), applyOn);
}

void TestModelElements::faultEdits()
{
    SAnnotation element(nullptr);
    auto *kept = new SFaults;
    auto *removed = new SFaults;
    QPointer<SFaults> watchRemoved(removed);
    element.addFault(kept);
    element.addFault(removed);

    // Dropped edit: the removed fault comes back.
    element.clearTempFaults();
    element.copyFaultsToTemp();
    element.removeFault(removed);
    QCOMPARE(element.faults().size(), 1);
    QVERIFY(watchRemoved);
    element.restoreFaultsFromTemp();
    QCOMPARE(element.faults(), (QList<SFaults *>{kept, removed}));

    // A fault added during the edit and removed again goes at once.
    element.clearTempFaults();
    element.copyFaultsToTemp();
    auto *added = new SFaults;
    QPointer<SFaults> watchAdded(added);
    element.addFault(added);
    element.removeFault(added);
    QVERIFY(!watchAdded);

    // Accepted edit: the removed fault is deleted.
    element.removeFault(removed);
    element.clearTempFaults();
    QVERIFY(!watchRemoved);
    QCOMPARE(element.faults(), QList<SFaults *>{kept});

    // A copy carries copies of the faults, with their parameters.
    kept->addVariable(QStringLiteral("FAULT-TYPE"), QStringLiteral("INTERFACE"));
    SAnnotation copy(element);
    QCOMPARE(copy.faults().size(), 1);
    QVERIFY(copy.faults().first() != kept);
    QString v;
    QVERIFY(copy.faults().first()->getVariable(QStringLiteral("FAULT-TYPE"), 0, v));
    QVERIFY(!copy.faults().first()->interface());
}

void TestModelElements::backgroundTrafficGuards()
{
    SBackgroundTraffic traffic;
    QCOMPARE(traffic.type(), SComponentKind::BackgroundTraffic);
    auto *link = new SLink3D(nullptr, nullptr, SComponentKind::Link);
    traffic.setLink(link);
    SBackgroundTraffic copy(traffic);
    QVERIFY(!copy.link() && !copy.interface());
    delete link;
    QVERIFY(!traffic.link());
}

// ---- math ----------------------------------------------------------------

void TestModelElements::vectorMath()
{
    QCOMPARE(crossProduct({1, 0, 0}, {0, 1, 0}), SVector3(0, 0, 1));
    QCOMPARE(planeNormal({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), SVector3(0, 0, -1));
    QCOMPARE(angleBetweenVectors({1, 2, 3}, {1, 2, 3}), 0.0);
    QVERIFY(near(angleBetweenVectors({1, 0, 0}, {-1, 0, 0}), M_PI));
    QVERIFY(std::isnan(normalizedVector({0, 0, 0}).x));
    QCOMPARE(pointDistance({0, 0, 0}, {3, 4, 0}), 5.0);

    SVector3 n;
    double d = 0;
    QVERIFY(!segmentCrossesPlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 5}, n, d));
    QVERIFY(segmentCrossesPlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 5}, n, d));
    QCOMPARE(linePlaneIntersection({0, 0, 1}, {1, 2, 3}, {5, 2, 3}, 0), SVector3(1, 2, 3));
    QCOMPARE(linePlaneIntersection({0, 0, 1}, {0, 0, -1}, {0, 0, 1}, 0), SVector3(0, 0, 0));

    const SVector3 p0(0, 0, 0), p1(1, 1, 1), p2(2, 2, 2), p3(3, 0, 3);
    QCOMPARE(cubicBezierPoint(p0, p1, p2, p3, 0), p0);
    QCOMPARE(cubicBezierPoint(p0, p1, p2, p3, 1), p3);
    QCOMPARE(triangleTopZ(p0, p3, p1), 3.0);
    QCOMPARE(SVector3(1, 2, 3) / 2, SVector3(0.5, 1, 1.5));
}

void TestModelElements::pointInPolygon_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<bool>("inside");
    QTest::newRow("centre") << 1.0 << 1.0 << true;
    QTest::newRow("outside right") << 3.0 << 1.0 << false;
    QTest::newRow("outside below") << 1.0 << -1.0 << false;
}

void TestModelElements::pointInPolygon()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(bool, inside);
    const SVector3 square[] = {{0, 0, 5}, {2, 0, -5}, {2, 2, 0}, {0, 2, 9}};
    QCOMPARE(::pointInPolygon({x, y, 100}, square, 4), inside);
    QVERIFY(!::pointInPolygon({x, y, 0}, square, 0));
}

void TestModelElements::quaternions()
{
    const SQuaternion q = SQuaternion::fromAxisAngle(0, 0, 1, 90);
    QVERIFY(near(q.w, std::cos(M_PI / 4)));
    double m[16];
    QVERIFY(q.toMatrix(m) == m);
    const SVector3 r = transformPoint({1, 0, 0}, m);
    QVERIFY(near(r.x, 0) && near(r.y, 1) && near(r.z, 0));
    QVERIFY(!q.toMatrix(nullptr));

    SQuaternion q1{0, 0, 0, -1};
    const SQuaternion q0{0, 0, 0, 1};
    SQuaternion::slerp(q0, q1, 0.5);
    QCOMPARE(q1.w, 1.0);
}

void TestModelElements::matrices()
{
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double out[16];
    invertMatrix4(identity, out);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(out[i], identity[i]);

    const double m[16] = {2, 0, 0, 1, 0, 3, 0, 2, 0, 0, 4, 3, 0, 0, 0, 1};
    double inverse[16];
    invertMatrix4(m, inverse);
    double product[16];
    multiplyMatrix4(m, inverse, product);
    for (int i = 0; i < 16; ++i)
        QVERIFY(near(product[i], identity[i]));
    QCOMPARE(determinant4(m), 24.0);

    // A zero row: the target stays as it was and the notice is printed.
    const double singular[16] = {1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 9, 1, 2, 3};
    double untouched[16];
    for (double &v : untouched)
        v = 42;
    QTemporaryFile captured;
    QVERIFY(captured.open());
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(captured.handle(), STDOUT_FILENO);
    invertMatrix4(singular, untouched);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    ::close(saved);
    captured.seek(0);
    QCOMPARE(captured.readAll(), QByteArray("Inverse not Possible determinant is 0\n"));
    for (double v : untouched)
        QCOMPARE(v, 42.0);

    double t[16];
    transposeMatrix4(m, t);
    QCOMPARE(t[1], m[4]);
    QCOMPARE(t[3], m[12]);
}

// ---- hierarchies ---------------------------------------------------------

void TestModelElements::cartesianTransforms()
{
    OpenScenario open;
    SHierarchy *root = open.root();
    root->writeBoundsVariables(500, 500, 400, 400);
    QCOMPARE(root->toLocalCoordinates(600, 700, 5), SVector3(400, 500, 5));
    QCOMPARE(root->toScenarioCoordinates(400, 500, 5), SVector3(600, 700, 5));
    QVERIFY(root->containsPoint(900, 900, 0));
    QVERIFY(!root->containsPoint(901, 900, 0));

    root->writeBoundsVariables(10, 10, -4, 6);
    QCOMPARE(root->bounds(), QRectF(6, 10, 4, 6));
    QString corner, dims;
    root->getVariable(QStringLiteral("HIERARCHY-UPPER-RIGHT-CORNER"), 0, corner);
    root->getVariable(QStringLiteral("HIERARCHY-DIMENSIONS"), 0, dims);
    QCOMPARE(corner, QStringLiteral("10 16"));
    QCOMPARE(dims, QStringLiteral("4 6"));

    root->writeBoundsVariables(0, 0, 1234567.0, 0.1234567);
    root->getVariable(QStringLiteral("HIERARCHY-DIMENSIONS"), 0, dims);
    QCOMPARE(dims, QStringLiteral("1.23457e+06 0.123457"));
}

void TestModelElements::latLonBoundsAndTransforms()
{
    OpenScenario open;
    open.scenario->configGlobal()->settings()->coordinateSystem = 1;
    SHierarchy *root = open.root();
    root->setBounds(10, 20, 1, 2);
    QCOMPARE(root->bounds(), QRectF(72000, 36000, 7200, 3600));
    QString corner, dims;
    root->getVariable(QStringLiteral("HIERARCHY-UPPER-RIGHT-CORNER"), 0, corner);
    root->getVariable(QStringLiteral("HIERARCHY-DIMENSIONS"), 0, dims);
    QCOMPARE(corner, QStringLiteral("11 22"));
    QCOMPARE(dims, QStringLiteral("2 1"));
    QCOMPARE(root->displayBounds(), QRectF(20, 10, 2, 1));
    QCOMPARE(root->scenarioBounds(), QRectF(20, 10, 1, 2));

    QVERIFY(root->containsPoint(10.5, 21, 0));
    QVERIFY(root->containsPoint(11, 22, 0));
    QVERIFY(!root->containsPoint(21, 10.5, 0));

    const SVector3 local = root->toLocalCoordinates(10.25, 20.5, 100);
    QCOMPARE(local.z, 10.0);
    const SVector3 back = root->toScenarioCoordinates(local.x, local.y, local.z);
    QVERIFY(near(back.x, 10.25) && near(back.y, 20.5) && near(back.z, 100));
}

void TestModelElements::altitudeMultiplier_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<double>("multiplier");
    QTest::newRow("unset") << QByteArray() << 1.0;
    QTest::newRow("two") << QByteArray("2") << 2.0;
    QTest::newRow("zero") << QByteArray("0") << 0.1;
    QTest::newRow("negative") << QByteArray("-5") << 0.1;
    QTest::newRow("threshold") << QByteArray("0.00001") << 0.1;
    QTest::newRow("huge") << QByteArray("5000") << 1000.0;
    QTest::newRow("no number") << QByteArray("tall") << 1.0;
}

void TestModelElements::altitudeMultiplier()
{
    QFETCH(QByteArray, value);
    QFETCH(double, multiplier);
    if (value.isNull())
        qunsetenv("VRK_ALTITUDE_MULTIPLIER");
    else
        qputenv("VRK_ALTITUDE_MULTIPLIER", value);
    QCOMPARE(SHierarchy::altitudeMultiplier(), multiplier);

    OpenScenario open;
    open.scenario->configGlobal()->settings()->coordinateSystem = 1;
    open.root()->setBounds(10, 20, 1, 1);
    const SVector3 local = open.root()->toLocalCoordinates(10.5, 20.5, 100);
    QVERIFY(near(local.z, 10 * multiplier));
    QVERIFY(near(open.root()->toScenarioCoordinates(local.x, local.y, local.z).z, 100));
}

void TestModelElements::childBounds()
{
    OpenScenario open;
    SHierarchy *root = open.root();
    auto *free = new SHierarchy(-1, open.scenario, root);
    open.scenario->addHierarchy(free);
    auto *constrained = new SHierarchy(-1, open.scenario, root);
    open.scenario->addHierarchy(constrained);
    constrained->addVariable(QStringLiteral("CONSTRAINED"), QStringLiteral("True"));
    constrained->writeBoundsVariables(1000, 1000, 400, 2000);
    QCOMPARE(free->id(), 1);
    QCOMPARE(constrained->id(), 2);
    QCOMPARE(free->name(), QStringLiteral("Hierarchy1"));

    root->writeBoundsVariables(0, 0, 1200, 900);
    QCOMPARE(free->bounds(), root->bounds());
    QCOMPARE(constrained->bounds(), QRectF(800, 0, 400, 900));

    // A constrained child inside its parent stays where it is.
    constrained->writeBoundsVariables(100, 100, 50, 50);
    root->writeBoundsVariables(0, 0, 1000, 1000);
    QCOMPARE(constrained->bounds(), QRectF(100, 100, 50, 50));
    QCOMPARE(free->bounds(), QRectF(0, 0, 1000, 1000));
}

void TestModelElements::constructionWithBounds()
{
    OpenScenario open;
    const QRectF region(100, 200, 300, 400);
    auto *child = new SHierarchy(-1, open.scenario, open.root(), &region);
    open.scenario->addHierarchy(child);
    QCOMPARE(child->bounds(), region);
    QCOMPARE(child->storedDisplayPosition(), SVector3(250, 400, 0));
    QString value;
    child->getVariable(QStringLiteral("HIERARCHY-UPPER-RIGHT-CORNER"), 0, value);
    QCOMPARE(value, QStringLiteral("400 600"));
    child->getVariable(QStringLiteral("DUMMY-ALTITUDES"), 0, value);
    QCOMPARE(value, QStringLiteral("0 1500"));
    child->getVariable(QStringLiteral("ModelName"), 0, value);
    QCOMPARE(value, QStringLiteral("Hierarchy"));
    QCOMPARE(child->hierarchy(), open.root());
}

void TestModelElements::pathBetween()
{
    OpenScenario open;
    SHierarchy *root = open.root();
    auto *a = new SHierarchy(-1, open.scenario, root);
    auto *b = new SHierarchy(-1, open.scenario, root);
    auto *c = new SHierarchy(-1, open.scenario, a);
    open.scenario->addHierarchy(a);
    open.scenario->addHierarchy(b);
    open.scenario->addHierarchy(c);
    QCOMPARE(SHierarchy::pathBetween(a, a), QList<SHierarchy *>{a});
    QCOMPARE(SHierarchy::pathBetween(a, b), (QList<SHierarchy *>{a, root, b}));
    QCOMPARE(SHierarchy::pathBetween(c, b), (QList<SHierarchy *>{c, a, root, b}));
    QCOMPARE(SHierarchy::pathBetween(nullptr, b), QList<SHierarchy *>{b});
    SHierarchy stranger(0, nullptr);
    QVERIFY(SHierarchy::pathBetween(c, &stranger).isEmpty());
}

void TestModelElements::hierarchyWithoutScenario()
{
    SHierarchy h(0, nullptr);
    QCOMPARE(h.bounds(), QRectF(0, 0, 1500, 1500));
    QString altitudes, as;
    h.getVariable(QStringLiteral("DUMMY-ALTITUDES"), 0, altitudes);
    h.getVariable(QStringLiteral("AS"), 0, as);
    QCOMPARE(altitudes, QStringLiteral("-1 100"));
    // The constructor's AS "-1" goes through the hierarchy's own reaction,
    // which keeps no AS below 1.
    QVERIFY(as.isEmpty());
    QVERIFY(!h.hasVariable(QStringLiteral("AS")));
    QCOMPARE(h.storedDisplayPosition(), SVector3(750, 750, 0));
    QCOMPARE(h.asNumber(), -1);
    QVERIFY(!h.isTopLevel());
    QCOMPARE(h.type(), SComponentKind::Hierarchy);
    QCOMPARE(h.propertyType(), QStringLiteral("Hierarchy"));

    h.addVariable(QStringLiteral("AS"), QStringLiteral("7"));
    QCOMPARE(h.asNumber(), 7);
    h.addVariable(QStringLiteral("AS"), QStringLiteral("x"));
    QCOMPARE(h.asNumber(), 7);
    for (const char *yes : {"yes", "YES", "True", "TRUE"}) {
        h.addVariable(QStringLiteral("CONSTRAINED"), QLatin1String(yes));
        QVERIFY(h.isConstrained());
    }
    for (const char *no : {"1", "no"}) {
        h.addVariable(QStringLiteral("CONSTRAINED"), QLatin1String(no));
        QVERIFY(!h.isConstrained());
    }
    QVERIFY(h.backgroundImage().isNull());
}

// ---- devices and interfaces ---------------------------------------------

void TestModelElements::newDevice()
{
    OpenScenario open;
    SNode3D loose(0, nullptr);
    QCOMPARE(loose.id(), 0);

    auto *device = new SNode3D(0, open.root());
    open.scenario->addNode(device);
    QCOMPARE(device->id(), 1);
    QCOMPARE(device->name(), QStringLiteral("host1"));
    QString hostname;
    QVERIFY(device->getVariable(QStringLiteral("HOSTNAME"), 0, hostname));
    QCOMPARE(hostname, QStringLiteral("host1"));
    QCOMPARE(device->propertyType(), QStringLiteral("Device"));
    QCOMPARE(device->typeName(), QStringLiteral("Default Device"));
    QCOMPARE(device->caption(), QStringLiteral("Node 1"));
    const QString home = KelioTest::stageDir();
    QCOMPARE(device->modelPath(), QString(home + QStringLiteral("/gui/icons/3Dmodels/default.3ds")));
    QCOMPARE(device->iconPath(), QString(home + QStringLiteral("/gui/icons/default.png")));
    QPointer<SInterface> interface = device->defaultInterface();
    QVERIFY(interface);
    QCOMPARE(interface->name(), QStringLiteral("Interface0"));
    QCOMPARE(interface->id(), 0);
    // A device without links is numbered in the pool.
    QCOMPARE(interface->addressText(), QStringLiteral("13.0.0.1"));
    QVERIFY(open.scenario->componentsOfType(SComponentKind::Interface).contains(interface.data()));
    QVERIFY(device->networkOrderNumber() > 0);
    QVERIFY(device->allSwitchesOn());
    QVERIFY(!device->hasOnlyPointToPointSubnetLink());

    // Closing the scenario while another one is current deletes the
    // device, its interface and its queues, and nothing of the other.
    device->addQueue(new SQueue(0, 0, 0, 10, 0));
    OpenScenario other;
    QPointer<SNode3D> watch(device);
    SVisualizerApp::instance()->removeScenario(open.scenario);
    QVERIFY(!watch);
    QVERIFY(!interface);
    QVERIFY(other.scenario->nodes().isEmpty());
}

void TestModelElements::deviceCopies()
{
    OpenScenario open;
    SVisualizerApp *app = SVisualizerApp::instance();
    auto *device = new SNode3D(0, open.root());
    open.scenario->addNode(device);
    device->setAzimuth(30);
    auto *waypoint = new SWayPoint;
    device->addWaypoint(waypoint);

    app->setCutInProgress(true);
    SNode3D cut(*device);
    app->setCutInProgress(false);
    QCOMPARE(cut.id(), device->id());
    QCOMPARE(cut.name(), device->name());

    SNode3D copied(*device);
    QCOMPARE(copied.id(), 2);
    QCOMPARE(copied.name(), QStringLiteral("host2"));
    QCOMPARE(copied.azimuth(), 30.0);
    QVERIFY(copied.allSwitchesOn());
    QCOMPARE(copied.waypoints().size(), 1);
    QVERIFY(copied.waypoints().first() != waypoint);
    QCOMPARE(copied.waypoints().first()->owner(), &copied);
    QVERIFY(copied.defaultInterface() && copied.defaultInterface() != device->defaultInterface());
    QCOMPARE(copied.defaultInterface()->node(), &copied);
}

void TestModelElements::waypointsAndQueues()
{
    SNode3D device(0, nullptr);
    QList<SWayPoint *> points;
    for (int i = 0; i < 3; ++i) {
        points.append(new SWayPoint);
        device.addWaypoint(points.last());
    }
    QCOMPARE(points.at(2)->id(), 2);
    delete points.at(1);
    QCOMPARE(device.waypoints().size(), 2);
    QCOMPARE(points.at(0)->id(), 0);
    QCOMPARE(points.at(2)->id(), 1);

    device.addQueue(new SQueue(0, 1, 0, 1000.9, 0));
    device.addQueue(new SQueue(0, 0, 1, 10, 0));
    QCOMPARE(device.findQueue(1, 0)->capacity(), 1000.0);
    QCOMPARE(device.findQueue(0, 1)->capacity(), 10.0);
    QVERIFY(!device.findQueue(1, 1));
    SQueue *queue = device.findQueue(1, 0);
    queue->packetAdded(100);
    queue->packetAdded(50);
    queue->packetRemoved(100);
    QCOMPARE(queue->occupancy(), 50.0);
    queue->packetRemoved(49);
    QCOMPARE(queue->occupancy(), 0.0);

    // Run-time interfaces count up from 0.
    QCOMPARE(device.addInterface()->index(), 0);
    QCOMPARE(device.addInterface()->index(), 1);

    // Orientation keeps the design angle only in design mode.
    OpenScenario open;
    auto *placed = new SNode3D(0, open.root());
    open.scenario->addNode(placed);
    placed->setAzimuth(10);
    open.scenario->guiStates()->setGuiMode(2);
    placed->setAzimuth(90);
    QCOMPARE(placed->initialAzimuth(), 10.0);
    QCOMPARE(placed->azimuth(), 90.0);
}

void TestModelElements::interfaceNamingAndIds()
{
    SNode3D device(0, nullptr);
    SInterface third(&device, 3);
    QCOMPARE(third.name(), QStringLiteral("Interface2"));
    QCOMPARE(third.id(), 2);
    SInterface first(&device, 0);
    QCOMPARE(first.name(), QStringLiteral("Interface0"));
    QString value;
    QVERIFY(third.getVariable(QStringLiteral("INTERFACE-NAME"), 0, value));
    QCOMPARE(value, QStringLiteral("Interface2"));

    SNode3D atm(0, nullptr);
    atm.setType(SComponentKind::AtmDevice);
    SInterface atmInterface(&atm, 3);
    QCOMPARE(atmInterface.name(), QStringLiteral("ATMInterface2"));
    QCOMPARE(atmInterface.propertyType(), QStringLiteral("ATMInterface"));

    third.addVariable(QStringLiteral("IP-ADDRESS"), QStringLiteral("10.0.0.5"));
    QVERIFY(third.isAddressModified());
    third.setAddress(QStringLiteral("10.0.0.6"));
    QVERIFY(!third.isAddressModified());

    QVERIFY(!third.isUnnumbered());
    third.addVariable(QStringLiteral("UNNUMBERED"), QStringLiteral("yes"));
    QVERIFY(third.isUnnumbered());

    auto *fault = new SFaults;
    third.faults().append(fault);
    third.savedFaults().append(fault);
    third.removeFault(fault);
    QVERIFY(third.faults().isEmpty());
    third.savedFaults().clear();
    delete fault;
}

void TestModelElements::interfaceNamesFollowNetworkOrder()
{
    OpenScenario open;
    auto *device = new SNode3D(0, open.root());
    open.scenario->addNode(device);
    auto *peerA = new SNode3D(0, open.root());
    open.scenario->addNode(peerA);
    auto *peerB = new SNode3D(0, open.root());
    open.scenario->addNode(peerB);

    // The later link was numbered first, so its interface comes first.
    auto *later = new SLink3D(device, peerB, SComponentKind::Link);
    auto *earlier = new SLink3D(device, peerA, SComponentKind::Link);
    later->setSourceInterface(device->defaultInterface());
    auto *second = new SInterface(device, 0);
    // The interface the link made for that end is replaced, and so is ours.
    delete replaceSource(earlier, second);
    later->assignNetworkOrderNumber();
    earlier->assignNetworkOrderNumber();
    open.scenario->addLink(later, true);
    open.scenario->addLink(earlier, true);

    device->updateInterfaceNames();
    QCOMPARE(device->defaultInterface()->name(), QStringLiteral("Interface0"));
    QCOMPARE(second->name(), QStringLiteral("Interface1"));
    QString value;
    second->getVariable(QStringLiteral("INTERFACE-NAME"), 0, value);
    QCOMPARE(value, QStringLiteral("Interface1"));

    QList<SInterface *> collected;
    device->collectInterfaces(collected);
    QCOMPARE(collected, (QList<SInterface *>{device->defaultInterface().data(), second}));
    // The link deletes the interfaces at its ends.
    open.scenario->removeLink(earlier);
}

void TestModelElements::interfaceRenumberingByLinkOrSubnet()
{
    OpenScenario open;
    auto *device = new SNode3D(0, open.root());
    open.scenario->addNode(device);
    auto *peer = new SNode3D(0, open.root());
    open.scenario->addNode(peer);
    SSwitch3D *sw = new SSwitch3D(0, open.root());
    open.scenario->addSwitch(sw);
    // Subnets and links share one id counter: made first, the subnet holds
    // an id below both links'.
    auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, open.root());

    auto *toSwitch = new SLink3D(device, sw, SComponentKind::Link);
    auto *toPeer = new SLink3D(device, peer, SComponentKind::Link);
    auto *a = new SInterface(device, 0);
    auto *b = new SInterface(device, 0);
    // The device's default interface, left to no link, stays the device's.
    QPointer<SInterface> unlinkedDefault = device->defaultInterface();
    toSwitch->setSourceInterface(a);
    delete replaceSource(toPeer, b);
    QVERIFY(toSwitch->id() < toPeer->id());
    device->updateInterfaces();
    QCOMPARE(a->name(), QStringLiteral("Interface0"));
    QCOMPARE(b->name(), QStringLiteral("Interface1"));

    // Subnet ends key by the subnet's id, ahead of a higher link id.
    open.scenario->addSubnet(subnet);
    auto *toSubnet = new SLink3D(device, subnet, SComponentKind::SubnetLink);
    auto *c = new SInterface(device, 0);
    delete replaceSource(toSubnet, c);
    QVERIFY(subnet->id() < toSwitch->id());
    device->updateInterfaces();
    QCOMPARE(c->name(), QStringLiteral("Interface0"));
    QCOMPARE(a->name(), QStringLiteral("Interface1"));
    QCOMPARE(b->name(), QStringLiteral("Interface2"));
    open.scenario->addLink(toSubnet, true);
    open.scenario->removeLink(toSubnet);

    // A switch collects no default interface while it has no links.
    SSwitch3D lonely(0, nullptr);
    QList<SInterface *> none;
    lonely.collectInterfaces(none);
    QVERIFY(none.isEmpty());

    open.scenario->addLink(toSwitch, true);
    open.scenario->addLink(toPeer, true);
    open.scenario->removeLink(toSwitch);
    // The remaining link's interface becomes the default; the one it
    // replaces, held by no link, is freed rather than lost.
    QCOMPARE(device->defaultInterface().data(), b);
    QVERIFY(!unlinkedDefault);
    open.scenario->removeLink(toPeer);
}

void TestModelElements::interfaceFollowsItsLink()
{
    OpenScenario open;
    auto device = [&open] {
        auto *node = new SNode3D(0, open.root());
        open.scenario->addNode(node);
        return node;
    };
    auto link = [&open](SAbstractPoint *a, SAbstractPoint *b, SComponentKind kind) {
        auto *made = new SLink3D(a, b, kind);
        open.scenario->addLink(made, true);
        return made;
    };
    SNode3D *hub = device();
    SNode3D *first = device();
    SNode3D *second = device();
    SLink3D *toFirst = link(hub, first, SComponentKind::Link);
    SLink3D *toSecond = link(hub, second, SComponentKind::Link);
    QCOMPARE(toFirst->sourceInterface()->attachedLink(), toFirst);
    QCOMPARE(toSecond->sourceInterface()->attachedLink(), toSecond);
    QCOMPARE(toSecond->destinationInterface()->connectedElement(), toSecond);

    // An interface put on an end takes the link over; the one it replaces
    // is left attached to nothing.
    auto *replacement = new SInterface(hub, 0);
    SInterface *replaced = replaceSource(toSecond, replacement);
    QCOMPARE(replacement->attachedLink(), toSecond);
    QCOMPARE(replaced->attachedLink(), nullptr);
    QCOMPARE(replaced->connectedElement(), nullptr);
    delete replaced;

    // Removing the first link makes the other link's interface the hub's
    // default, still attached there; the peer's fresh one is attached to
    // nothing, and a new link to it gets an interface of its own.
    open.scenario->removeLink(toFirst);
    QCOMPARE(hub->defaultInterface().data(), replacement);
    QCOMPARE(replacement->attachedLink(), toSecond);
    QCOMPARE(first->defaultInterface()->attachedLink(), nullptr);
    SLink3D *again = link(hub, first, SComponentKind::Link);
    QVERIFY(again->sourceInterface() != replacement);
    QCOMPARE(again->sourceInterface()->attachedLink(), again);
    QCOMPARE(again->destinationInterface()->attachedLink(), again);
    QCOMPARE(replacement->attachedLink(), toSecond);

    // A satellite lists only its first link: every link holds its one
    // interface, which stays attached to the first.
    auto *satellite = new SSatellite(0, open.root());
    open.scenario->addNode(satellite);
    SLink3D *up = link(first, satellite, SComponentKind::SatelliteLink);
    SLink3D *alsoUp = link(second, satellite, SComponentKind::SatelliteLink);
    SInterface *shared = satellite->defaultInterface();
    QCOMPARE(alsoUp->destinationInterface(), shared);
    QCOMPARE(shared->attachedLink(), up);
    QCOMPARE(shared->connectedElement(), satellite);

    // The hub going takes its links along: each peer's remaining link
    // gives it its default interface, attached to that link.
    open.scenario->removeNode(hub);
    QCOMPARE(second->links(), QList<SLink3D *>{alsoUp});
    QCOMPARE(second->defaultInterface()->attachedLink(), alsoUp);
    QCOMPARE(first->defaultInterface()->attachedLink(), up);
    QCOMPARE(second->defaultInterface()->connectedElement(), satellite);
}

void TestModelElements::interfaceAddressesStoredInPlace()
{
    OpenScenario open;
    auto *device = new SNode3D(0, open.root());
    open.scenario->addNode(device);
    QPointer<SInterface> interface = device->defaultInterface();
    auto entryOf = [&](const QString &keyword) -> const SModVariableEntry * {
        const qsizetype at = interface->positionOf(keyword, 0);
        return at < 0 ? nullptr : interface->variables().at(at);
    };

    // A held address is overwritten where it is, and still marks the
    // scenario modified.
    interface->setAddressAndMask(QStringLiteral("10.1.0.5"), QStringLiteral("255.255.0.0"));
    const SModVariableEntry *address = entryOf(QStringLiteral("IP-ADDRESS"));
    const SModVariableEntry *mask = entryOf(QStringLiteral("IP-SUBNET-MASK"));
    QVERIFY(address && mask);
    const qsizetype addressAt = interface->positionOf(QStringLiteral("IP-ADDRESS"), 0);
    const qsizetype count = interface->variables().size();
    open.scenario->setModified(false);
    interface->setAddressAndMask(QStringLiteral("10.1.0.6"), QStringLiteral("255.255.255.0"));
    QVERIFY(open.scenario->isModified());
    QCOMPARE(interface->variables().size(), count);
    QCOMPARE(entryOf(QStringLiteral("IP-ADDRESS")), address);
    QCOMPARE(interface->positionOf(QStringLiteral("IP-ADDRESS"), 0), addressAt);
    QCOMPARE(address->value, QStringLiteral("10.1.0.6"));
    QCOMPARE(mask->value, QStringLiteral("255.255.255.0"));
    QCOMPARE(interface->ipv4Address(), QStringLiteral("10.1.0.6"));

    // An empty address leaves the parameter as it was; an empty mask
    // stores none.
    interface->setAddressAndMask(QString(), QString());
    QCOMPARE(address->value, QStringLiteral("10.1.0.6"));
    QCOMPARE(mask->value, QStringLiteral("255.255.255.0"));
    QCOMPARE(interface->ipv4Address(), QString());

    // A pair not held yet is appended, also to a list long enough to keep
    // an index of its pairs.
    interface->removeVariable(QStringLiteral("IPV6-ADDRESS"));
    for (int i = 0; i < 40; ++i)
        interface->addVariable(QStringLiteral("FILLER-%1").arg(i), QStringLiteral("x"));
    interface->setIpv6Address(QStringLiteral("2000::7"));
    QCOMPARE(interface->variables().last()->keyword, QStringLiteral("IPV6-ADDRESS"));
    QString value;
    QVERIFY(interface->getVariable(QStringLiteral("IPV6-ADDRESS"), 0, value));
    QCOMPARE(value, QStringLiteral("2000::7"));
    interface->setIpv6Address(QStringLiteral("2000::8"));
    QVERIFY(interface->getVariable(QStringLiteral("IPV6-ADDRESS"), 0, value));
    QCOMPARE(value, QStringLiteral("2000::8"));
    QCOMPARE(interface->variables().last()->value, QStringLiteral("2000::8"));
}

void TestModelElements::interfaceChainAndTexts()
{
    OpenScenario open;
    auto *device = new SNode3D(0, open.root());
    open.scenario->addNode(device);
    auto *peer = new SNode3D(0, open.root());
    open.scenario->addNode(peer);
    QPointer<SInterface> interface = device->defaultInterface();

    QCOMPARE(interface->macProtocolText(), QStringLiteral("N/A"));
    QCOMPARE(interface->phyModelText(), QStringLiteral("N/A"));
    open.scenario->configGlobal()->addVariable(QStringLiteral("MAC-PROTOCOL"), QStringLiteral("LEVEL"));
    QCOMPARE(interface->macProtocolText(), QStringLiteral("LEVEL"));
    device->addVariable(QStringLiteral("MAC-PROTOCOL"), QStringLiteral("DEVICE"));
    QCOMPARE(interface->macProtocolText(), QStringLiteral("DEVICE"));

    auto *link = new SLink3D(device, peer, SComponentKind::Link);
    link->setSourceInterface(interface);
    open.scenario->addLink(link, true);
    QCOMPARE(interface->attachedLink(), link);
    QCOMPARE(interface->connectedElement(), link);
    link->addVariable(QStringLiteral("LINK-MAC-PROTOCOL"), QStringLiteral("ON-LINK"));
    QCOMPARE(interface->macProtocolText(), QStringLiteral("ON-LINK"));
    link->addVariable(QStringLiteral("PHY-MODEL"), QStringLiteral("PHY-ABSTRACT"));
    QCOMPARE(interface->phyModelText(), QStringLiteral("N/A"));

    open.scenario->configGlobal()->addVariable(QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("DUAL-IP"));
    // An unlinked device holds its pool addresses.
    QCOMPARE(interface->addressText(), QStringLiteral("13.0.0.1, 4000::1"));
    interface->setAddress(QStringLiteral("190.0.0.1"));
    interface->setIpv6Address(QStringLiteral("2000:0:0:1::1"));
    QCOMPARE(interface->addressText(), QStringLiteral("190.0.0.1, 2000:0:0:1::1"));
    interface->addVariable(QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("IPv6"));
    QCOMPARE(interface->addressText(), QStringLiteral("2000:0:0:1::1"));
    interface->addVariable(QStringLiteral("ROUTING-PROTOCOL-IPv6"), QStringLiteral("RIPng"));
    QCOMPARE(interface->routingProtocolText(), QStringLiteral("RIPng"));

    // ATM interfaces are counted apart from the others.
    {
        SNode3D atmDevice(0, nullptr);
        atmDevice.setType(SComponentKind::AtmDevice);
        SNode3D p1(0, nullptr), p2(0, nullptr), p3(0, nullptr);
        SLink3D l1(&atmDevice, &p1, SComponentKind::AtmLink), l2(&atmDevice, &p2, SComponentKind::Link),
            l3(&atmDevice, &p3, SComponentKind::AtmLink);
        SInterface i1(&atmDevice, 0), i2(&atmDevice, 0), i3(&atmDevice, 0);
        l1.setSourceInterface(&i1);
        delete replaceSource(&l2, &i2);
        delete replaceSource(&l3, &i3);
        for (SLink3D *l : {&l1, &l2, &l3})
            l->assignNetworkOrderNumber();
        atmDevice.updateInterfaceNames();
        QCOMPARE(i1.name(), QStringLiteral("ATMInterface0"));
        QCOMPARE(i2.name(), QStringLiteral("Interface0"));
        QCOMPARE(i3.name(), QStringLiteral("ATMInterface1"));
        for (SLink3D *l : {&l1, &l2, &l3})
            l->setSourceInterface(nullptr);
    }

    // An ATM interface on an ATM link shows its address and the device id.
    SNode3D atm(0, nullptr);
    atm.setType(SComponentKind::AtmDevice);
    atm.setId(7);
    SNode3D other(0, nullptr);
    SLink3D atmLink(&atm, &other, SComponentKind::AtmLink);
    SInterface atmInterface(&atm, 1);
    atmLink.setSourceInterface(&atmInterface);
    atmInterface.addVariable(QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("IP"));
    atmInterface.setAddress(QStringLiteral("ICD-91.AID-0.PTP-1"));
    atmInterface.addVariable(QStringLiteral("IP-ADDRESS"), QStringLiteral("10.1.1.1"));
    QCOMPARE(atmInterface.ipv4Address(), QStringLiteral("ICD-91.AID-0.PTP-1"));
    QCOMPARE(atmInterface.addressText(), QStringLiteral("ICD-91.AID-0.PTP-1:7"));
    atmLink.setSourceInterface(nullptr);

    // A switch's interface without a link takes no pool mask.
    SSwitch3D sw(0, nullptr);
    SInterface switchInterface(&sw, 0);
    switchInterface.setAddress(QStringLiteral("10.0.0.1"));
    QVERIFY(!switchInterface.hasVariable(QStringLiteral("IP-SUBNET-MASK")));
}

void TestModelElements::interfaceLabel()
{
    OpenScenario open;
    auto *device = new SNode3D(0, open.root());
    open.scenario->addNode(device);
    SInterface *interface = device->defaultInterface();
    interface->setAddress(QStringLiteral("13.0.0.1"));
    SGuiStates *states = open.scenario->guiStates();
    QCOMPARE(interface->labelText(states), QString());
    states->setShowIpAddresses(true);
    states->setShowInterfaceNames(true);
    QCOMPARE(interface->labelText(states), QStringLiteral("[13.0.0.1][Interface0]"));
    interface->setRuntimeAddress(QStringLiteral("13.0.0.99"));
    states->setGuiMode(2);
    QCOMPARE(interface->labelText(states), QStringLiteral("[13.0.0.99][Interface0]"));
}

void TestModelElements::bgpNeighbors()
{
    SBgpNeighbor entry;
    QCOMPARE(entry.type(), SComponentKind::BgpNeighbor);
    QCOMPARE(entry.propertyType(), QStringLiteral("bgpNeighbor"));
    entry.setNeighbor(QString());
    QCOMPARE(entry.neighbor(), QString());
    entry.setNeighbor(QStringLiteral("10.0.0.1"));
    entry.setNeighbor(QStringLiteral("10.0.0.2"));
    QCOMPARE(entry.variables().size(), 1);
    QCOMPARE(entry.neighbor(), QStringLiteral("10.0.0.2"));

    SNode3D device(0, nullptr);
    auto *mine = new SBgpNeighbor;
    QPointer<SBgpNeighbor> watch(mine);
    device.addBgpNeighbor(mine);
    device.removeBgpNeighbor(mine);
    QVERIFY(!watch);
    QVERIFY(device.bgpNeighbors().isEmpty());
    auto *stray = new SBgpNeighbor;
    QPointer<SBgpNeighbor> watchStray(stray);
    device.removeBgpNeighbor(stray);
    QVERIFY(!watchStray);

    // An entry still listed when its device goes (one read from a BGP file,
    // no link to take it back) goes with it.
    auto *closing = new SNode3D(0, nullptr);
    auto *kept = new SBgpNeighbor;
    QPointer<SBgpNeighbor> watchKept(kept);
    closing->addBgpNeighbor(kept);
    delete closing;
    QVERIFY(!watchKept);
}

// ---- run-time state of devices ------------------------------------------

namespace {
SNode3D::InitRecord initRecord(int id, const QString &icon = QString(), const QString &name = QString())
{
    SNode3D::InitRecord record;
    record.id = id;
    record.x = 10;
    record.y = 20;
    record.z = 0;
    record.azimuth = 30;
    record.elevation = 40;
    record.icon = icon;
    record.name = name;
    return record;
}

QString defaultIcon()
{
    return KelioTest::stageDir() + QStringLiteral("/gui/icons/default.png");
}

// A placed device whose design pictures are not the defaults, so that a
// restore can be told from a default.
SNode3D *designedDevice(OpenScenario &open)
{
    auto *device = new SNode3D(0, open.root());
    open.scenario->addNode(device);
    device->setIconPath(QStringLiteral("/design/router.png"));
    device->setModelPath(QStringLiteral("/design/router.3ds"));
    return device;
}

void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}
} // namespace

void TestModelElements::runTimeSwitches()
{
    OpenScenario open;
    SNode3D *device = designedDevice(open);
    SEventLinkState *state = open.scenario->eventProcessor()->linkState();
    struct Row
    {
        const char *slot;
        bool (SNode3D::*field)() const;
        std::atomic<bool> SEventNodeSwitches::*decoder;
    };
    const Row rows[] = {
        {"setBroadcastStatus", &SNode3D::broadcastStatus, &SEventNodeSwitches::broadcast},
        {"setMulticastStatus", &SNode3D::multicastStatus, &SEventNodeSwitches::multicast},
        {"setUnicastStatus", &SNode3D::unicastStatus, &SEventNodeSwitches::unicast},
        {"setPacketReceiveStatus", &SNode3D::packetReceiveStatus, &SEventNodeSwitches::packetReceive},
        {"setNodeOrientationStatus", &SNode3D::nodeOrientationStatus, &SEventNodeSwitches::orientation},
        {"setAntennaStatus", &SNode3D::antennaStatus, &SEventNodeSwitches::antenna},
        {"setNodeStatus", &SNode3D::nodeStatus, &SEventNodeSwitches::node},
        {"setSourceCoverage", &SNode3D::sourceCoverage, nullptr},
        {"setDestinationCoverage", &SNode3D::destinationCoverage, nullptr},
    };
    for (const Row &row : rows) {
        // The combo box's "No" is index 1, "Yes" index 0; the reader thread
        // sees the same switch.
        for (const int index : {1, 0}) {
            QVERIFY(QMetaObject::invokeMethod(device, row.slot, Q_ARG(int, index)));
            QCOMPARE((device->*row.field)(), index == 0);
            if (row.decoder) {
                const auto switches = state->node(quint32(device->id()));
                QVERIFY2(switches, row.slot);
                QCOMPARE(((*switches).*(row.decoder)).load(), index == 0);
            }
        }
    }
}

void TestModelElements::initRecordIcons_data()
{
    QTest::addColumn<QString>("icon");
    QTest::addColumn<int>("guiMode");
    // design, default, or a file made under the temporary folder
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("modelRestored");

    QTest::newRow("no icon restores the design") << "<no-icon>" << 3 << "design" << true;
    QTest::newRow("quoted default.png is default.png") << "\"default.png\"" << 3 << "design" << true;
    QTest::newRow("file found") << "@/pics/plane.png" << 3 << "@/pics/plane.png" << false;
    QTest::newRow("backslashes read as slashes") << "@\\pics\\plane.png" << 3 << "@/pics/plane.png" << false;
    QTest::newRow("quoted file found") << "\"@/pics/plane.png\"" << 3 << "@/pics/plane.png" << false;
    QTest::newRow("missing file") << "@/pics/none.png" << 3 << "default" << false;
    QTest::newRow("default.gif in lower case") << "@/pics/default.gif" << 3 << "default" << false;
    QTest::newRow("DEFAULT.GIF in a folder name") << "@/DEFAULT.GIF/plane.png" << 3 << "default" << false;
}

void TestModelElements::initRecordIcons()
{
    QFETCH(QString, icon);
    QFETCH(int, guiMode);
    QFETCH(QString, expected);
    QFETCH(bool, modelRestored);

    QTemporaryDir folder;
    for (const char *made : {"/pics/plane.png", "/pics/default.gif", "/DEFAULT.GIF/plane.png"})
        touch(folder.path() + QLatin1String(made));
    icon.replace(QLatin1Char('@'), folder.path());
    expected.replace(QLatin1Char('@'), folder.path());

    OpenScenario open;
    open.scenario->guiStates()->setGuiMode(guiMode);
    SNode3D *device = designedDevice(open);
    // The run's first record saves the design; a node icon record then
    // changes the pictures before the record under test.
    device->applyInitRecord(initRecord(device->id()));
    device->setIconPath(QStringLiteral("/run/other.png"));
    device->setModelPath(QStringLiteral("/run/other.3ds"));
    device->applyInitRecord(initRecord(device->id(), icon, QStringLiteral("n")));

    if (expected == QLatin1String("design"))
        expected = QStringLiteral("/design/router.png");
    else if (expected == QLatin1String("default"))
        expected = defaultIcon();
    QCOMPARE(device->iconPath(), expected);
    QCOMPARE(device->modelPath(), modelRestored ? QStringLiteral("/design/router.3ds") : QStringLiteral("/run/other.3ds"));
}

void TestModelElements::initRecordPositions_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("z");
    QTest::addColumn<bool>("moves");

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("plain") << 100.0 << 200.0 << 5.0 << true;
    QTest::newRow("origin is a position") << 0.0 << 0.0 << 0.0 << true;
    QTest::newRow("x not a number") << nan << 200.0 << 5.0 << false;
    QTest::newRow("y infinite") << 100.0 << inf << 5.0 << false;
    QTest::newRow("z minus infinite") << 100.0 << 200.0 << -inf << false;
    QTest::newRow("huge") << 1.0e300 << 200.0 << 5.0 << false;
    QTest::newRow("huge negative") << 100.0 << -1.0e15 << 5.0 << false;
}

void TestModelElements::initRecordPositions()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, z);
    QFETCH(bool, moves);

    // Without a hierarchy nothing else refuses the position.
    SNode3D device(7, nullptr);
    device.setPosition(1, 2, 3);
    SNode3D::InitRecord record = initRecord(7);
    record.x = x;
    record.y = y;
    record.z = z;
    device.applyInitRecord(record);
    const SVector3 at = device.absolutePosition();
    const SVector3 expected = moves ? SVector3(x, y, z) : SVector3(1, 2, 3);
    QCOMPARE(at.x, expected.x);
    QCOMPARE(at.y, expected.y);
    QCOMPARE(at.z, expected.z);
    // The rest of the record applies.
    QCOMPARE(device.azimuth(), 30.0);
}

void TestModelElements::initRecordResetsRunAndSavesDesignOnce()
{
    OpenScenario open;
    open.scenario->guiStates()->setGuiMode(3);
    SNode3D *device = designedDevice(open);
    device->setName(QStringLiteral("router"));
    device->setAzimuth(5);
    device->setElevation(6);
    const double azimuth = device->initialAzimuth();
    const double elevation = device->initialElevation();
    const auto switches = open.scenario->eventProcessor()->linkState()->registerNode(quint32(device->id()));
    device->setPosition(123.456789, -7.25, 3);
    const SVector3 designed = device->absolutePosition();

    // What a run leaves behind.
    for (const char *slot : {"setBroadcastStatus", "setNodeStatus", "setSourceCoverage"})
        QVERIFY(QMetaObject::invokeMethod(device, slot, Q_ARG(int, 1)));
    switches->unicastThinning = 3;
    switches->receiveThinning = 2;
    switches->broadcastThinning = 1;
    switches->orientationThinning = 4;
    switches->receivedCount = 9;
    device->countPacketReceived();
    device->countPacketReceived();
    device->countPacketDropped();
    QCOMPARE(device->packetsReceived(), 2);
    QCOMPARE(device->packetsDropped(), 1);
    SNodeMetric record;
    record.metricId = 4;
    record.name = QStringLiteral("throughput");
    device->setMetric(record.metricId, record);
    record.name = QStringLiteral("delay");
    device->setMetric(record.metricId, record);
    QCOMPARE(device->metrics().size(), 1);
    QCOMPARE(device->metric(4).name, QStringLiteral("delay"));
    QVERIFY(device->metric(9).name.isEmpty());
    QCOMPARE(device->metrics().size(), 2);
    QPointer<SAntenna> antenna = new SAntenna(1);
    device->addAntenna(antenna);
    QCOMPARE(device->antenna(1), antenna.data());
    QVERIFY(!device->antenna(0));
    device->setRange(12);
    device->setJoinsDefaultGroup(true);
    device->setDeactivated(true);
    device->setCommandFlag(true);
    device->defaultInterface()->setActive(false);

    device->applyInitRecord(initRecord(device->id(), QStringLiteral("<no-icon>"), QStringLiteral("plane")));
    QCOMPARE(device->absolutePosition(), SVector3(10, 20, 0));
    QCOMPARE(device->name(), QStringLiteral("plane"));
    QCOMPARE(device->azimuth(), 30.0);
    QCOMPARE(device->elevation(), 40.0);
    QCOMPARE(device->initialAzimuth(), azimuth);
    QCOMPARE(device->range(), 370.0);
    QVERIFY(device->allSwitchesOn());
    QVERIFY(device->broadcastStatus() && device->nodeStatus() && device->sourceCoverage());
    QVERIFY(switches->broadcast && switches->node);
    QCOMPARE(switches->unicastThinning.load(), 0);
    QCOMPARE(switches->receiveThinning.load(), 0);
    QCOMPARE(switches->broadcastThinning.load(), 0);
    QCOMPARE(switches->orientationThinning.load(), 0);
    QCOMPARE(switches->receivedCount.load(), 0u);
    QCOMPARE(device->packetsReceived(), 0);
    QCOMPARE(device->packetsDropped(), 0);
    QCOMPARE(device->lastInterfaceIndex(), -1);
    QVERIFY(device->metrics().isEmpty());
    QVERIFY(device->antennas().isEmpty());
    QVERIFY(!antenna);
    QVERIFY(!device->joinsDefaultGroup());
    QVERIFY(!device->isDeactivated());
    QVERIFY(!device->commandFlag());
    QVERIFY(device->defaultInterface()->isActive());
    QCOMPARE(device->designIconPath(), QStringLiteral("/design/router.png"));
    QCOMPARE(device->designName(), QStringLiteral("router"));

    // A second record of the run keeps what the first one saved.
    QTemporaryDir folder;
    touch(folder.path() + QStringLiteral("/ship.png"));
    device->applyInitRecord(initRecord(device->id(), folder.path() + QStringLiteral("/ship.png"), QStringLiteral("ship")));
    QCOMPARE(device->iconPath(), folder.path() + QStringLiteral("/ship.png"));
    QCOMPARE(device->designIconPath(), QStringLiteral("/design/router.png"));
    QCOMPARE(device->designModelPath(), QStringLiteral("/design/router.3ds"));
    QCOMPARE(device->designName(), QStringLiteral("router"));

    device->setDeactivated(true);
    device->restoreDesignState();
    QCOMPARE(device->iconPath(), QStringLiteral("/design/router.png"));
    QCOMPARE(device->modelPath(), QStringLiteral("/design/router.3ds"));
    QCOMPARE(device->name(), QStringLiteral("router"));
    // The run's positions were the simulator's: the designed one is back.
    QCOMPARE(device->absolutePosition(), designed);
    QCOMPARE(device->azimuth(), azimuth);
    QCOMPARE(device->elevation(), elevation);
    QVERIFY(!device->isDeactivated());
    QVERIFY(device->designIconPath().isEmpty() && device->designModelPath().isEmpty()
            && device->designName().isEmpty());
}

void TestModelElements::restoreWithoutRecord()
{
    OpenScenario open;
    SNode3D *device = designedDevice(open);
    device->setName(QStringLiteral("router"));
    device->setAzimuth(15);
    device->setIconPath(QStringLiteral("/run/other.png"));
    device->setName(QStringLiteral("renamed"));
    device->setDeactivated(true);
    device->setCommandFlag(true);
    device->defaultInterface()->setActive(false);
    device->restoreDesignState();
    QCOMPARE(device->iconPath(), QStringLiteral("/run/other.png"));
    QCOMPARE(device->modelPath(), QStringLiteral("/design/router.3ds"));
    QCOMPARE(device->name(), QStringLiteral("renamed"));
    QCOMPARE(device->azimuth(), device->initialAzimuth());
    QVERIFY(!device->isDeactivated());
    QVERIFY(!device->commandFlag());
    QVERIFY(device->defaultInterface()->isActive());
}

void TestModelElements::animationFilterReferences_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("never") << "never" << false;
    QTest::newRow("never with parts") << "never|Routing|OSPF" << false;
    QTest::newRow("never with an empty part") << "never|" << false;
    QTest::newRow("case counts") << "Never" << true;
    QTest::newRow("never inside") << "Routing|never" << true;
    QTest::newRow("always") << "always" << true;
    QTest::newRow("always with parts") << "always|x" << true;
    QTest::newRow("unknown filter") << "Routing|OSPF" << true;
    QTest::newRow("empty") << "" << true;
}

void TestModelElements::animationFilterReferences()
{
    QFETCH(QString, reference);
    QFETCH(bool, enabled);
    S3DGui *gui = SVisualizerApp::instance()->gui();
    gui->createAnimationFilterView(nullptr);
    QCOMPARE(gui->animationFilterPanel()->isFilterEnabled(reference), enabled);
    QCOMPARE(visualizationFilterLets(reference), enabled);
}

void TestModelElements::drawnTexts()
{
    OpenScenario open;
    SNode3D *device = designedDevice(open);
    QSignalSpy changed(device, &SNode3D::visualizationTextChanged);
    QVERIFY(device->detailsText().isEmpty());

    QPointer<STextObject> first = new STextObject(QStringLiteral("a"), device, QStringLiteral("old"), 2, 1);
    device->addVisualizationText(first);
    QPointer<STextObject> second = new STextObject(QStringLiteral("a"), device, QStringLiteral("rx 5"), 2, 1);
    device->addVisualizationText(second);
    // Same pair: one text left, the first one deleted.
    QVERIFY(!first);
    QVERIFY(second);
    device->addVisualizationText(new STextObject(QStringLiteral("a"), device, QStringLiteral("tx 3"), 2, 0));
    device->addVisualizationText(new STextObject(QStringLiteral("b"), device, QStringLiteral("up"), 0, 7));
    QPointer<STextObject> hidden = new STextObject(QStringLiteral("never|x"), device, QStringLiteral("hid"), 0, 9);
    device->addVisualizationText(hidden);
    QCOMPARE(changed.count(), 5);

    // Without the window's animation filter panel every text is shown.
    S3DGui *gui = SVisualizerApp::instance()->gui();
    if (!gui->animationFilterPanel()) {
        QCOMPARE(device->visualizationTexts().size(), 4);
        gui->createAnimationFilterView(nullptr);
    }
    QVERIFY(gui->animationFilterPanel());
    QCOMPARE(device->visualizationTexts(), QStringList({QStringLiteral("up"), QStringLiteral("tx 3"), QStringLiteral("rx 5")}));
    QCOMPARE(device->detailsText(), QStringLiteral("Interface 0:\nup\nhid\n\nInterface 2:\ntx 3\nrx 5\n"));

    // Taken off through the object: the pair is free again.
    hidden->detach();
    delete hidden.data();
    QCOMPARE(device->detailsText(), QStringLiteral("Interface 0:\nup\n\nInterface 2:\ntx 3\nrx 5\n"));
    QCOMPARE(changed.count(), 6);
    // A replaced text detaching late leaves its successor alone.
    STextObject stale(QStringLiteral("a"), device, QStringLiteral("stale"), 2, 1);
    stale.detach();
    QVERIFY(device->visualizationTexts().contains(QStringLiteral("rx 5")));

    device->clearVisualizationTexts();
    QVERIFY(!second);
    QVERIFY(device->visualizationTexts().isEmpty());
    QVERIFY(device->detailsText().isEmpty());
    QCOMPARE(changed.count(), 7);

    // The device takes its texts with it.
    QPointer<STextObject> left = new STextObject(QStringLiteral("a"), device, QStringLiteral("x"), 0, 0);
    device->addVisualizationText(left);
    open.scenario->removeNode(device);
    QVERIFY(!left);
}

void TestModelElements::drawnShapes()
{
    OpenScenario open;
    SNode3D *device = designedDevice(open);
    SVisualizerApp::instance()->gui()->createAnimationFilterView(nullptr);
    auto *b1 = new SShapeObject(QStringLiteral("b"), device, 0, 7, Qt::red);
    auto *b2 = new SShapeObject(QStringLiteral("b"), device, 1, 7, Qt::green);
    auto *a = new SShapeObject(QStringLiteral("a"), device, 2, 7, Qt::blue);
    auto *off = new SShapeObject(QStringLiteral("never"), device, 2, 7, Qt::blue);
    for (SShapeObject *shape : {b1, b2, a, off})
        device->addVisualizationShape(shape);
    const auto listed = [&] {
        QList<SShapeObject *> out;
        for (const QPointer<SShapeObject> &shape : device->visualizationShapes())
            out.append(shape.data());
        return out;
    };
    QCOMPARE(listed(), QList<SShapeObject *>({a, b1, b2}));

    // Never filed: nothing changes, also for a shape sharing a reference.
    SShapeObject stranger(QStringLiteral("b"), device, 0, 7, Qt::red);
    device->removeVisualizationShape(&stranger);
    QCOMPARE(listed(), QList<SShapeObject *>({a, b1, b2}));

    b1->detach();
    QCOMPARE(listed(), QList<SShapeObject *>({a, b2}));
    delete b1;
    delete a;
    QCOMPARE(listed(), QList<SShapeObject *>({b2}));
    QPointer<SShapeObject> kept(b2);
    open.scenario->removeNode(device);
    QVERIFY(!kept);
}

void TestModelElements::detailsDialogFollowsTexts()
{
    OpenScenario open;
    SNode3D *device = designedDevice(open);
    device->addVisualizationText(new STextObject(QStringLiteral("a"), device, QStringLiteral("one"), 1, 0));
    device->showDetailsDialog();
    QPointer<SVisualizationDetailsDialog> dialog = device->detailsDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Node %1 Details").arg(device->id()));
    QCOMPARE(dialog->textEdit()->toPlainText(), QStringLiteral("Interface 1:\none\n"));
    device->addVisualizationText(new STextObject(QStringLiteral("a"), device, QStringLiteral("two"), 1, 1));
    QCOMPARE(dialog->textEdit()->toPlainText(), QStringLiteral("Interface 1:\none\ntwo\n"));

    // Hidden, it no longer follows; shown again, it reads afresh.
    dialog->reject();
    device->addVisualizationText(new STextObject(QStringLiteral("a"), device, QStringLiteral("three"), 1, 2));
    QCOMPARE(dialog->textEdit()->toPlainText(), QStringLiteral("Interface 1:\none\ntwo\n"));
    device->showDetailsDialog();
    QCOMPARE(device->detailsDialog(), dialog.data());
    QCOMPARE(dialog->textEdit()->toPlainText(), QStringLiteral("Interface 1:\none\ntwo\nthree\n"));

    device->deleteDetailsDialog();
    QVERIFY(!dialog);
    QVERIFY(!device->detailsDialog());
    device->deleteDetailsDialog();
}

void TestModelElements::initNodeEvents()
{
    OpenScenario open;
    SNode3D *device = designedDevice(open);
    SEventProcessor *processor = open.scenario->eventProcessor();
    const auto fields = [](int id, const QString &name) {
        return QStringList({QString::number(id), QStringLiteral("11"), QStringLiteral("22"), QStringLiteral("0"),
                            QStringLiteral("0"), QStringLiteral("90"), QStringLiteral("10"), QStringLiteral("5"),
                            QStringLiteral("<no-icon>"), name});
    };

    // During a run: the device that exists is refilled, the design is
    // unmarked; a record for a missing id creates nothing.
    processor->setRunMode(3);
    open.scenario->setModified(true);
    SInitNodeEvent(processor, fields(device->id(), QStringLiteral("plane"))).process();
    QCOMPARE(device->name(), QStringLiteral("plane"));
    QCOMPARE(device->azimuth(), 90.0);
    QVERIFY(!open.scenario->isModified());
    const qsizetype count = open.scenario->nodes().size();
    open.scenario->setModified(true);
    SInitNodeEvent(processor, fields(77, QStringLiteral("ghost"))).process();
    QCOMPARE(open.scenario->nodes().size(), count);
    QVERIFY(!open.scenario->getNodeById(77));
    QVERIFY(!open.scenario->isModified());

    // Loading a recorded file: the records build the devices.
    processor->setRunMode(0);
    SInitNodeEvent(processor, fields(77, QStringLiteral("ghost"))).process();
    auto *made = qobject_cast<SNode3D *>(open.scenario->getNodeById(77));
    QVERIFY(made);
    QCOMPARE(made->name(), QStringLiteral("ghost"));
    QCOMPARE(made->hierarchy(), open.root());
    QCOMPARE(made->absolutePosition().x, 11.0);
    QCOMPARE(made->elevation(), 10.0);
    QVERIFY(made->defaultInterface());
    processor->setRunMode(1);
}

QTEST_MAIN(TestModelElements)
#include "tst_modelelements.moc"
