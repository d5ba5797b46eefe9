// Node, interface, link and effect records applied to a scenario whose root
// scene is read through its object list, without views.

#include "support/TestSupport.h"

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scene/SLinkObject.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventGenerator.h"
#include "Visualizer/SimLink/SEventHandlers.h"
#include "Visualizer/SimLink/SEventProcessor.h"

#include <QPointer>
#include <QTest>

#include <memory>

// Feeds textual event records to a scenario and checks what they leave behind in nodes,
// interfaces, the scenario's link list and the root scene's object list. Before each test, and
// before each row of a data-driven one, init() provides an emptied root scene, two devices and run
// mode 3, so nothing carries over from one row to the next. A test then adjusts modes or switches,
// sends records through apply(), and reads results back from the scenario or through lines() and
// runMade(). The _data functions supply the rows that the functions of the same base name fetch,
// so their column names and types must agree.
class TestElementEvents : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void initNodeOverRunModes_data();
    void initNodeOverRunModes();
    void iconNamesChooseModelOrPicture_data();
    void iconNamesChooseModelOrPicture();
    void rangeInLatLonAltScenarios_data();
    void rangeInLatLonAltScenarios();
    void recordsSetTheirFieldAndTheTime();
    void recordsForMissingNodesDoNothing();
    void externalNodeColours_data();
    void externalNodeColours();
    void activationMarks();
    void changeAddressFamilies_data();
    void changeAddressFamilies();
    void initWirelessRange();

    void addLinkByRunMode_data();
    void addLinkByRunMode();
    void coverageSwitches_data();
    void coverageSwitches();
    void endCoverage_data();
    void endCoverage();
    void effectColours_data();
    void effectColours();
    void deleteRemovesFirstRunLinkAndItsLine();
    void deleteWiredLinkByCodeZero();
    void deleteSparesDesignedLinks();
    void applicationRecordsOnlyClearModified();
    void returnToDesignDropsRunLinks();

private:
    // A recorded file's line: the record kind, then its fields.
    void apply(const QString &record);
    // As the row names below use them, 0 is loading a file, 1 design, 2 playing a file and 3 a
    // live run. The mode must be set before a record is applied, since the same record has
    // different results in each.
    void setRunMode(int mode) { m_scenario->eventProcessor()->setRunMode(mode); }
    void setEffect(const QString &values);
    SEventProcessor *processor() const { return m_scenario->eventProcessor(); }
    // The node's drawn object, added as the scene builder would.
    S3DObject *drawNode(SNode3D *node);
    QList<SLinkObject *> lines() const;
    // The links records of a live run made, in list order.
    QList<SLink3D *> runMade() const;
    int runLinkCount() const { return int(runMade().size()); }

    // Set by init() and put back to null by cleanup(), so a pointer to a closed scenario is not
    // carried into the next test. The fixture itself never deletes it.
    S3DVisualizerScenario *m_scenario = nullptr;
    // Clears itself when the scene is destroyed, so cleanup() need not reset it.
    QPointer<S3DScene> m_scene;
    // The two devices are made anew for every test by init(). Their ids are read with id() when
    // records are built, never assumed.
    SNode3D *m_a = nullptr;
    SNode3D *m_b = nullptr;
};

void TestElementEvents::initTestCase()
{
    // Static, so the temporary home lasts until the program ends; as a plain local it would be
    // gone before the first test ran. It and KELIO_HOME are set up before the application object
    // is first asked for.
    static KelioTest::TemporaryHome home;
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    SVisualizerApp::instance();
}

void TestElementEvents::init()
{
    // The checks in here matter to the tests: when init() fails, Qt Test does not run the test
    // function, so tests can use the scenario and scene without checking them again.
    m_scenario = KelioTest::openScenario();
    QVERIFY(m_scenario);
    m_scenario->rootHierarchy()->createScene();
    m_scene = m_scenario->rootHierarchy()->scene();
    QVERIFY(m_scene);
    // Tests compare line counts with absolute numbers, so the scene has to start empty. Index 0 is
    // removed until the count reaches zero, because each removal moves the remaining objects down.
    while (m_scene->objectCount() > 0)
        m_scene->removeObjectAt(0);
    m_a = KelioTest::addDevice(m_scenario);
    m_b = KelioTest::addDevice(m_scenario);
    // A live run is the default for tests that don't choose a mode. It comes after the devices are
    // added, so they are not added under this setting.
    setRunMode(3);
}

void TestElementEvents::cleanup()
{
    KelioTest::closeAll();
    m_scenario = nullptr;
}

// Parses one record line and carries it out at once; the event is destroyed on return. An
// unreadable record fails the test, but QVERIFY2 returns only from this helper, so the calling
// test goes on to its own checks with the failure already recorded.
void TestElementEvents::apply(const QString &record)
{
    std::unique_ptr<SEvent> event(processor()->eventGenerator()->createEvent(record, false));
    QVERIFY2(event && event->isValid(), qPrintable(record));
    event->process();
}

// Builds the effect event straight from its values, without the generator and without the validity
// check that apply() makes.
void TestElementEvents::setEffect(const QString &values)
{
    SSetEffectEvent event(processor(), values);
    event.process();
}

// Gives the node a model object in the root scene, tied to it by id and component. Tests of colour
// records need one, and keep the returned pointer to read its colour stack.
S3DObject *TestElementEvents::drawNode(SNode3D *node)
{
    auto *object = new S3DModelObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::green, true, 8, 5, node->id(),
                                      QStringLiteral("model"));
    object->setComponent(node);
    m_scene->appendObject(object);
    return object;
}

// Picks the link lines out of the scene in object order. The cast yields null for other objects,
// so models added by drawNode() are not counted.
QList<SLinkObject *> TestElementEvents::lines() const
{
    QList<SLinkObject *> out;
    for (S3DObject *object : m_scene->objects())
        if (SLinkObject *line = SLinkObject::cast(object))
            out.append(line);
    return out;
}

// Filters by the event-link mark, because the scenario's list also holds designed links, such as
// those that tie the devices to the default subnet. This is a wider set than runLinks(), which
// leaves coverage links out.
QList<SLink3D *> TestElementEvents::runMade() const
{
    QList<SLink3D *> out;
    for (SLink3D *link : m_scenario->links())
        if (link->isEventLink())
            out.append(link);
    return out;
}

// ---- nodes ----

void TestElementEvents::initNodeOverRunModes_data()
{
    // The column nodesAdded is the growth of the node list, while refreshed tells whether the
    // existing device m_a took over the record's values.
    QTest::addColumn<int>("runMode");
    QTest::addColumn<bool>("knownId");
    QTest::addColumn<int>("nodesAdded");
    QTest::addColumn<bool>("refreshed");

    // Loading with an id not yet in use is the one case here that makes a node. A known id
    // refreshes the existing node in modes 0, 1 and 3, and an unknown id in a live run is dropped.
    QTest::newRow("loading, new id: made") << 0 << false << 1 << false;
    QTest::newRow("loading, repeated id: refreshed, no second") << 0 << true << 0 << true;
    QTest::newRow("live run, known id: refreshed") << 3 << true << 0 << true;
    QTest::newRow("live run, unknown id: nothing made") << 3 << false << 0 << false;
    QTest::newRow("design, known id: refreshed") << 1 << true << 0 << true;
}

void TestElementEvents::initNodeOverRunModes()
{
    QFETCH(int, runMode);
    QFETCH(bool, knownId);
    QFETCH(int, nodesAdded);
    QFETCH(bool, refreshed);

    S3DObject *object = drawNode(m_a);
    // A refresh empties the colour stack, so a colour is put there first to make that visible. In
    // rows without a refresh it must still be there.
    object->colorStack().append(Qt::red);
    // These tests take 900 as an id that no node has.
    const int id = knownId ? m_a->id() : 900;
    const qsizetype before = m_scenario->nodes().size();
    setRunMode(runMode);
    // Set beforehand so that the clearing of the flag by the record can be seen at the end.
    m_scenario->setModified(true);
    apply(QStringLiteral("1 %1 10 20 0 0 30 5 100 default.png Renamed").arg(id));

    QCOMPARE(m_scenario->nodes().size(), before + nodesAdded);
    if (nodesAdded) {
        auto *made = qobject_cast<SNode3D *>(m_scenario->getNodeById(id));
        QVERIFY(made);
        QCOMPARE(made->hierarchy(), m_scenario->rootHierarchy());
        QCOMPARE(made->name(), QStringLiteral("Renamed"));
        QVERIFY(made->findInterface(0));
    }
    // Both checks look at m_a even when the record names id 900, which also proves that a record
    // for another id leaves this device alone.
    QCOMPARE(m_a->name() == QStringLiteral("Renamed"), refreshed);
    QCOMPARE(object->colorStack().isEmpty(), refreshed);
    // While loading, the modified flag is left unchecked; in the other modes the record must have
    // cleared it.
    if (runMode != 0)
        QVERIFY(!m_scenario->isModified());
}

void TestElementEvents::iconNamesChooseModelOrPicture_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("model");

    // The match is case-sensitive and differs by format: .3ds must be lower case and .MAO upper
    // case. Every other spelling tried here is treated as a picture.
    QTest::newRow(".3ds") << "truck.3ds" << true;
    QTest::newRow(".MAO") << "truck.MAO" << true;
    QTest::newRow(".mao is a picture") << "truck.mao" << false;
    QTest::newRow(".3DS is a picture") << "truck.3DS" << false;
    QTest::newRow(".png") << "truck.png" << false;
}

void TestElementEvents::iconNamesChooseModelOrPicture()
{
    QFETCH(QString, file);
    QFETCH(bool, model);

    // Both old paths are kept because the record may change just one of them. For truck.mao the
    // icon path becomes the file name and the model path must stay as it was.
    const QString modelBefore = m_a->modelPath();
    const QString iconBefore = m_a->iconPath();
    apply(QStringLiteral("17 %1 \"%2\" 700").arg(m_a->id()).arg(file));
    QCOMPARE(m_a->modelPath(), model ? file : modelBefore);
    QCOMPARE(m_a->iconPath(), model ? iconBefore : file);
    QCOMPARE(m_scenario->currentSimulationTime(), qint64(700));
}

void TestElementEvents::rangeInLatLonAltScenarios_data()
{
    QTest::addColumn<int>("coordinateSystem");
    QTest::addColumn<double>("range");

    // Both rows send the same record with a range of 2800. In the Cartesian system the node takes
    // it as given, while with coordinate system 1 it ends at 100.
    QTest::newRow("Cartesian") << 0 << 2800.0;
    QTest::newRow("latitude/longitude/altitude") << 1 << 100.0;
}

void TestElementEvents::rangeInLatLonAltScenarios()
{
    QFETCH(int, coordinateSystem);
    QFETCH(double, range);

    // Has to be set before the record is applied, as the range depends on the scenario's
    // coordinate system.
    m_scenario->configGlobal()->settings()->coordinateSystem = coordinateSystem;
    apply(QStringLiteral("19 %1 0 2800 55").arg(m_a->id()));
    QCOMPARE(m_a->range(), range);
    QCOMPARE(m_scenario->currentSimulationTime(), qint64(55));
}

void TestElementEvents::recordsSetTheirFieldAndTheTime()
{
    // The records below carry rising times from 10 to 60, so a clock value left by an earlier step
    // cannot pass for the one a later step should set.
    const QString a = QString::number(m_a->id());
    SInterface *first = m_a->findInterface(0);
    QVERIFY(first);

    apply(QStringLiteral("18 %1 Relay 10").arg(a));
    QCOMPARE(m_a->name(), QStringLiteral("Relay"));
    QCOMPARE(m_scenario->currentSimulationTime(), qint64(10));

    {
        // Made directly from a list of fields, in the order node id, azimuth, elevation and time,
        // instead of going through apply().
        SNodeOrientationEvent event(processor(), {a, QStringLiteral("45.9"), QStringLiteral("-10"),
                                                  QStringLiteral("20")});
        event.process();
    }
    // The fraction is cut off, not rounded: 45.9 gives 45, where rounding would give 46.
    QCOMPARE(m_a->azimuth(), 45.0);
    QCOMPARE(m_a->elevation(), -10.0);
    QCOMPARE(m_scenario->currentSimulationTime(), qint64(20));

    // The address is sent as a decimal number. This one is above 2147483647, so it would not
    // survive being read as a signed 32-bit value.
    apply(QStringLiteral("27 %1 0 3232235777 30").arg(a));
    QCOMPARE(first->numericIpv4Address(), quint32(3232235777u));
    QCOMPARE(m_scenario->currentSimulationTime(), qint64(30));

    apply(QStringLiteral("29 %1 0 eth0 40").arg(a));
    QCOMPARE(first->name(), QStringLiteral("eth0"));

    // No such interface: nothing to name, but the time still moves.
    apply(QStringLiteral("29 %1 7 eth7 50").arg(a));
    QCOMPARE(m_scenario->currentSimulationTime(), qint64(50));

    // The type is not shown; only the time moves.
    apply(QStringLiteral("3 %1 2 60").arg(a));
    QCOMPARE(m_scenario->currentSimulationTime(), qint64(60));
}

void TestElementEvents::recordsForMissingNodesDoNothing()
{
    // Puts the clock at a known 10 first. The records that follow and carry a time all say 99, so
    // one comparison after the loop shows whether any of them moved it.
    apply(QStringLiteral("18 %1 Relay 10").arg(m_a->id()));
    // Each of these records is well formed and must pass the validity check in apply(). It is the
    // processing that finds no node 900 and leaves the scenario alone.
    for (const QString &record : {QStringLiteral("18 900 X 99"), QStringLiteral("19 900 0 50 99"),
                                  QStringLiteral("17 900 a.3ds 99"), QStringLiteral("3 900 1 99"),
                                  QStringLiteral("27 900 0 1 99"), QStringLiteral("29 900 0 x 99"),
                                  QStringLiteral("47 900 0"), QStringLiteral("48 900 0"),
                                  QStringLiteral("53 900 0 10.0.0.1 1"), QStringLiteral("50 900 1 99")})
        apply(record);
    QCOMPARE(m_scenario->currentSimulationTime(), qint64(10));
}

void TestElementEvents::externalNodeColours_data()
{
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QList<QColor>>("expected");

    const QColor orange(255, 128, 0, 100);
    // Kind 50 pushes a colour on the object's stack and kind 51 takes one matching colour off.
    // After "on 2, off 3" the orange stays, since the colour of 3 was never pushed.
    QTest::newRow("on 2, off 2: as it was") << QStringList{"50 %1 2 5", "51 %1 2 6"} << QList<QColor>{};
    QTest::newRow("on 2, off 3: nothing removed") << QStringList{"50 %1 2 5", "51 %1 3 6"}
                                                  << QList<QColor>{orange};
    QTest::newRow("on 0, on 3") << QStringList{"50 %1 0 5", "50 %1 3 6"}
                                << QList<QColor>{QColor(128, 0, 255, 100), QColor(0, 255, 0, 100)};
    // Repeated marks pile up, and one off record removes one of them: two pushes and one removal
    // leave a single entry.
    QTest::newRow("on 1, on 1, off 1: one left") << QStringList{"50 %1 1 5", "50 %1 1 5", "51 %1 1 6"}
                                                 << QList<QColor>{QColor(128, 0, 0, 100)};
    // An unknown number is not ignored. It still pushes an entry, an invalid colour, so the stack
    // has one element and is not empty.
    QTest::newRow("unknown kind: invalid colour") << QStringList{"50 %1 9 5"} << QList<QColor>{QColor()};
}

void TestElementEvents::externalNodeColours()
{
    QFETCH(QStringList, records);
    QFETCH(QList<QColor>, expected);

    S3DObject *object = drawNode(m_a);
    for (const QString &record : std::as_const(records))
        apply(record.arg(m_a->id()));
    QCOMPARE(object->colorStack(), expected);
    // The first record of each row carries time 5 and the last of several carries 6, so the
    // expected clock follows from the number of records.
    QCOMPARE(m_scenario->currentSimulationTime(), qint64(records.size() == 1 ? 5 : 6));

    // Without a drawn object nothing happens, not even the time.
    apply(QStringLiteral("50 %1 2 77").arg(m_b->id()));
    QVERIFY(m_scenario->currentSimulationTime() != 77);
}

void TestElementEvents::activationMarks()
{
    // Two links give the device two interfaces, 0 and 1.
    SNode3D *c = KelioTest::addDevice(m_scenario);
    QVERIFY(KelioTest::joinWithLink(m_scenario, m_a, m_b));
    QVERIFY(KelioTest::joinWithLink(m_scenario, m_a, c));
    QList<SInterface *> interfaces;
    // The index checks below are needed because the steps name interfaces by index, while the
    // expectations are read by position in this list.
    m_a->collectInterfaces(interfaces);
    QCOMPARE(interfaces.size(), 2);
    QCOMPARE(interfaces.at(0)->index(), 0);
    QCOMPARE(interfaces.at(1)->index(), 1);
    const QString a = QString::number(m_a->id());

    // One record and the state expected right after it. The steps build on each other, so their
    // order cannot be changed without working out the expectations again.
    struct Step
    {
        const char *record;
        bool active0, active1, partly, deactivated;
    };
    // Kind 48 switches an interface off and 47 switches it on. From both on, turning off 1 leaves
    // the node partly deactivated; turning off 0 as well sets both marks, so "partly" also holds
    // when everything is off. Turning 1 back on clears the full mark, and turning 0 on clears the
    // partial one.
    const Step steps[] = {
        {"48 %1 1", true, false, true, false},
        {"48 %1 0", false, false, true, true},
        {"47 %1 1", false, true, true, false},
        {"47 %1 0", true, true, false, false},
    };
    for (const Step &step : steps) {
        apply(QString::fromLatin1(step.record).arg(a));
        QCOMPARE(interfaces.at(0)->isActive(), step.active0);
        QCOMPARE(interfaces.at(1)->isActive(), step.active1);
        QCOMPARE(m_a->isPartlyDeactivated(), step.partly);
        QCOMPARE(m_a->isDeactivated(), step.deactivated);
    }
}

void TestElementEvents::changeAddressFamilies_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("ipv4");
    QTest::addColumn<QString>("ipv6");

    // The same address text is used in each row, so the family number alone decides the field: 1
    // fills the IPv4 one, 2 the IPv6 one, and 3 neither.
    QTest::newRow("IPv4") << 1 << "10.1.0.7" << "";
    QTest::newRow("IPv6") << 2 << "" << "10.1.0.7";
    QTest::newRow("other family") << 3 << "" << "";
}

void TestElementEvents::changeAddressFamilies()
{
    QFETCH(int, family);
    QFETCH(QString, ipv4);
    QFETCH(QString, ipv6);

    SInterface *first = m_a->findInterface(0);
    QVERIFY(first);
    // Both runtime addresses are cleared first, so a leftover value cannot be mistaken for one
    // written by the record.
    first->setRuntimeAddress(QString());
    first->setRuntimeIpv6Address(QString());
    const QString designed = first->ipv4Address();
    apply(QStringLiteral("53 %1 0 10.1.0.7 %2").arg(m_a->id()).arg(family));
    QCOMPARE(first->runtimeAddress(), ipv4);
    QCOMPARE(first->runtimeIpv6Address(), ipv6);
    // The designed address a save writes stays.
    QCOMPARE(first->ipv4Address(), designed);
}

void TestElementEvents::initWirelessRange()
{
    // The trailing fields are the same for both records, which leaves the fourth field, 7 or -1,
    // as the only difference between them.
    const QString tail = QStringLiteral(" 1 1 1 1 1 1 1 1 1 1 1 \"\" \"\" \"\"");
    const double before = m_a->range();
    // With 7 in the fourth field the 900 is not taken as the node's range; with -1 it is. Either
    // way an antenna is added, even though the second record names the same node and interface
    // again.
    apply(QStringLiteral("35 %1 0 900 7").arg(m_a->id()) + tail);
    QCOMPARE(m_a->range(), before);
    QCOMPARE(m_a->antennas().size(), 1);
    apply(QStringLiteral("35 %1 0 900 -1").arg(m_a->id()) + tail);
    QCOMPARE(m_a->range(), 900.0);
    QCOMPARE(m_a->antennas().size(), 2);
}

// ---- links ----

void TestElementEvents::addLinkByRunMode_data()
{
    // Here listed is the growth of the scenario's link list, drawn the number of lines in the
    // scene, and runLinks the full size of the animation list.
    QTest::addColumn<int>("runMode");
    QTest::addColumn<bool>("knownEnds");
    QTest::addColumn<int>("listed");
    QTest::addColumn<int>("drawn");
    QTest::addColumn<int>("runLinks");

    // Loading keeps the link whether or not its ends exist, but draws nothing. A live run needs a
    // source node, and then the link is listed, drawn and entered in the animation list. Modes 1
    // and 2 leave no link at all.
    QTest::newRow("loading a file: listed, not drawn") << 0 << true << 1 << 0 << 0;
    QTest::newRow("loading a file, no such ends: still listed") << 0 << false << 1 << 0 << 0;
    QTest::newRow("design: nothing left") << 1 << true << 0 << 0 << 0;
    QTest::newRow("file playing: nothing left") << 2 << true << 0 << 0 << 0;
    QTest::newRow("live run: listed and drawn") << 3 << true << 1 << 1 << 1;
    QTest::newRow("live run, no source node: discarded") << 3 << false << 0 << 0 << 0;
}

void TestElementEvents::addLinkByRunMode()
{
    QFETCH(int, runMode);
    QFETCH(bool, knownEnds);
    QFETCH(int, listed);
    QFETCH(int, drawn);
    QFETCH(int, runLinks);

    // The devices hang on the default subnet by links of their own.
    const qsizetype before = m_scenario->links().size();
    setRunMode(runMode);
    m_scenario->setModified(true);
    const int source = knownEnds ? m_a->id() : 900;
    const int destination = knownEnds ? m_b->id() : 901;
    // The fields after kind 4 are layer, source, destination, link code, two texts and the time.
    // In these tests code 0 makes a wired link, 1 a wireless link and 3 a coverage link.
    apply(QStringLiteral("4 3 %1 %2 1 a b 100").arg(source).arg(destination));
    QCOMPARE(int(m_scenario->links().size() - before), listed);
    QCOMPARE(int(lines().size()), drawn);
    QCOMPARE(int(m_scenario->runLinks().size()), runLinks);
    QVERIFY(!m_scenario->isModified());
    if (listed) {
        // New links go to the end of the list, so the last entry is the one this record made.
        SLink3D *link = m_scenario->links().last();
        QCOMPARE(link->type(), SComponentKind::WirelessLink);
        QCOMPARE(link->hierarchy(), m_scenario->rootHierarchy());
        QCOMPARE(link->isEventLink(), runMode == 3);
        // Ends that name no node are stored as null, so code walking the links after a load has to
        // allow for that.
        QCOMPARE(link->source(), knownEnds ? m_a : nullptr);
        QCOMPARE(link->destination(), knownEnds ? m_b : nullptr);
    }
    if (drawn) {
        SLinkObject *line = lines().first();
        QCOMPARE(line->component(), m_scenario->links().last());
        QCOMPARE(line->linkNumber(), 3);
        QVERIFY(line->isVisible());
        // All sixteen bits set means an unbroken line; coverage lines use a broken pattern
        // instead.
        QCOMPARE(line->stipplePattern(), quint16(0xFFFF));
    }
    // The add-link record's time is not the clock's.
    QVERIFY(m_scenario->currentSimulationTime() != 100);
}

void TestElementEvents::coverageSwitches_data()
{
    QTest::addColumn<bool>("network");
    QTest::addColumn<bool>("radio");
    QTest::addColumn<int>("layer");
    QTest::addColumn<bool>("kept");

    // Layer 2 follows the radio switch, while layers 3 and 4 follow the network switch. With
    // network on and radio off, layer 2 is dropped and layer 3 is drawn.
    QTest::newRow("radio off, layer 2: discarded") << true << false << 2 << false;
    QTest::newRow("radio off, layer 3: drawn") << true << false << 3 << true;
    QTest::newRow("network off, layer 4: discarded") << false << true << 4 << false;
    QTest::newRow("network off, layer 2: drawn") << false << true << 2 << true;
    QTest::newRow("both on, layer 4: drawn") << true << true << 4 << true;
}

void TestElementEvents::coverageSwitches()
{
    QFETCH(bool, network);
    QFETCH(bool, radio);
    QFETCH(int, layer);
    QFETCH(bool, kept);

    // The pair is network first, then radio. The switches act when the link is added: a refused
    // link is not listed at all, unlike the links in endCoverage(), which are drawn but hidden.
    m_scenario->guiStates()->setCoverageSwitches({network, radio});
    apply(QStringLiteral("4 %1 %2 %3 3 a b 100").arg(layer).arg(m_a->id()).arg(m_b->id()));
    QCOMPARE(runLinkCount(), kept ? 1 : 0);
    QCOMPARE(int(lines().size()), kept ? 1 : 0);
    // Coverage links are not run links of the animation list.
    QCOMPARE(int(m_scenario->runLinks().size()), 0);
    if (kept) {
        QCOMPARE(runMade().first()->type(), SComponentKind::CoverageLink);
        QCOMPARE(lines().first()->stipplePattern(), quint16(0x4444));
        QCOMPARE(lines().first()->color(),
                 m_scenario->guiStates()->layerEventColors(layer).colors[SEventColorSet::AddLink]);
    }
}

void TestElementEvents::endCoverage_data()
{
    QTest::addColumn<bool>("subnetShown");
    QTest::addColumn<bool>("sourceShown");
    QTest::addColumn<bool>("destinationShown");
    QTest::addColumn<bool>("shown");

    // The three settings combine as a logical and: turning off any one of them hides the line.
    QTest::newRow("all on") << true << true << true << true;
    QTest::newRow("subnet coverage off") << false << true << true << false;
    QTest::newRow("source coverage off") << true << false << true << false;
    QTest::newRow("destination coverage off") << true << true << false << false;
}

void TestElementEvents::endCoverage()
{
    QFETCH(bool, subnetShown);
    QFETCH(bool, sourceShown);
    QFETCH(bool, destinationShown);
    QFETCH(bool, shown);

    // The default wireless subnet the device hangs on.
    SSubnet3D *subnet = m_scenario->subnetOfMember(m_a->id());
    QVERIFY(subnet);
    // The settings run in opposite senses. The subnet shows coverage when checked, but for the
    // nodes 0 means shown and 1 means off.
    subnet->setSubnetCoverage(subnetShown ? Qt::Checked : Qt::Unchecked);
    m_a->setSourceCoverage(sourceShown ? 0 : 1);
    m_b->setDestinationCoverage(destinationShown ? 0 : 1);
    // Clears whatever was drawn since init(), so the line found below can only come from the
    // record.
    while (m_scene->objectCount() > 0)
        m_scene->removeObjectAt(0);

    apply(QStringLiteral("4 3 %1 %2 3 a b 100").arg(m_a->id()).arg(m_b->id()));
    // The line must exist in every row, and just its visibility changes.
    QCOMPARE(lines().size(), 1);
    QCOMPARE(lines().first()->isVisible(), shown);
}

void TestElementEvents::effectColours_data()
{
    QTest::addColumn<QStringList>("effects");
    QTest::addColumn<int>("layer");
    QTest::addColumn<QColor>("colour");

    // A link is yellow unless a matching effect is among the newest ones. The effect "4 3 0 18 10"
    // matches a link of layer 3 by its second value and needs 18 as its fourth.
    QTest::newRow("no effect: yellow") << QStringList{} << 3 << QColor(Qt::yellow);
    QTest::newRow("MAC effect: red") << QStringList{"4 3 0 18 10"} << 3 << QColor(Qt::red);
    QTest::newRow("other layer: yellow") << QStringList{"4 3 0 18 10"} << 4 << QColor(Qt::yellow);
    QTest::newRow("fourth value not 18: yellow") << QStringList{"4 3 0 17 10"} << 3 << QColor(Qt::yellow);
    // Both effects match layer 3, and the later one decides, so the line is blue and not red.
    QTest::newRow("newest match wins") << QStringList{"4 3 0 18 10", "4 3 9 18 1"} << 3 << QColor(Qt::blue);
    QTest::newRow("match among the five newest") << QStringList{"4 3 0 18 10", "1 1 1 1 1", "1 1 1 1 1",
                                                                "1 1 1 1 1", "1 1 1 1 1"}
                                                 << 3 << QColor(Qt::red);
    // Five fillers follow the matching effect, which makes it the sixth newest and puts it out of
    // reach. With four fillers, as in the row before, it is the fifth and still counts.
    QTest::newRow("match sixth newest: yellow") << QStringList{"4 3 0 18 10", "1 1 1 1 1", "1 1 1 1 1",
                                                               "1 1 1 1 1", "1 1 1 1 1", "1 1 1 1 1"}
                                                << 3 << QColor(Qt::yellow);
}

void TestElementEvents::effectColours()
{
    QFETCH(QStringList, effects);
    QFETCH(int, layer);
    QFETCH(QColor, colour);

    for (const QString &values : std::as_const(effects))
        setEffect(values);
    // Older effects are still stored and counted, six in the last row. The limit of five applies
    // when a colour is looked up, not when effects are added.
    QCOMPARE(m_scenario->animationEffectCount(), effects.size());
    apply(QStringLiteral("4 %1 %2 %3 1 a b 100").arg(layer).arg(m_a->id()).arg(m_b->id()));
    QCOMPARE(lines().size(), 1);
    QCOMPARE(lines().first()->color(), colour);
}

void TestElementEvents::deleteRemovesFirstRunLinkAndItsLine()
{
    const QString ends = QStringLiteral("%1 %2").arg(m_a->id()).arg(m_b->id());
    apply(QStringLiteral("4 3 %1 3 a b 100").arg(ends));
    apply(QStringLiteral("4 3 %1 3 a b 110").arg(ends));
    // Taken before the delete to know the order the links were made in. After it, only the second
    // entry is used, since the first link is no longer in the scenario.
    const QList<SLink3D *> made = runMade();
    QCOMPARE(made.size(), 2);
    QCOMPARE(lines().size(), 2);

    m_scenario->setModified(true);
    // The delete record puts the link code before the ends, while the add record puts it after
    // them: here layer 3, code 3, source, destination, time. Two links match, and only the one
    // made first is removed.
    apply(QStringLiteral("5 3 3 %1 200").arg(ends));
    QCOMPARE(runMade(), QList<SLink3D *>{made.at(1)});
    QCOMPARE(lines().size(), 1);
    QCOMPARE(lines().first()->component(), made.at(1));
    QCOMPARE(m_scenario->currentSimulationTime(), qint64(200));
    QVERIFY(!m_scenario->isModified());

    // Another layer or the reverse direction matches nothing; only the time moves.
    apply(QStringLiteral("5 4 3 %1 210").arg(ends));
    apply(QStringLiteral("5 3 3 %1 %2 220").arg(m_b->id()).arg(m_a->id()));
    QCOMPARE(runLinkCount(), 1);
    QCOMPARE(lines().size(), 1);
    QCOMPARE(m_scenario->currentSimulationTime(), qint64(220));
}

void TestElementEvents::deleteWiredLinkByCodeZero()
{
    // The total is compared only after the delete, because the wired link may change the devices'
    // own subnet links while it exists. In between, the test counts run-made links instead.
    const qsizetype before = m_scenario->links().size();
    const QString ends = QStringLiteral("%1 %2").arg(m_a->id()).arg(m_b->id());
    apply(QStringLiteral("4 3 %1 0 a b 100").arg(ends));
    QCOMPARE(runLinkCount(), 1);
    QCOMPARE(runMade().first()->type(), SComponentKind::Link);
    QCOMPARE(lines().size(), 1);
    QCOMPARE(lines().first()->linkType(), SComponentKind::Link);

    apply(QStringLiteral("5 3 0 %1 200").arg(ends));
    QCOMPARE(runLinkCount(), 0);
    // The devices hang on the default subnet again, as designed.
    QCOMPARE(m_scenario->links().size(), before);
    QVERIFY(m_scenario->subnetOfMember(m_a->id()) && m_scenario->subnetOfMember(m_b->id()));
    QCOMPARE(m_scenario->runLinks().size(), 0);
    QCOMPARE(lines().size(), 0);
}

void TestElementEvents::deleteSparesDesignedLinks()
{
    // A designed link and its line, then a coverage link a run adds
    // between the same devices with the same layer.
    auto *designed = new SLink3D(m_a, m_b, SComponentKind::CoverageLink, false);
    // The key and number equal those of the run's link, and the designed link comes first in the
    // list. A delete that took the first match without looking at the event-link mark would remove
    // the wrong one.
    designed->setRuntimeKey(3);
    designed->setLinkNumber(3);
    m_scenario->addLink(designed);
    // The designed link gets its own line, so the test also shows that the delete picks the right
    // line out of two with the same ends.
    m_scene->addColouredLinkEventObject(designed, 0, Qt::blue);
    apply(QStringLiteral("4 3 %1 %2 3 a b 100").arg(m_a->id()).arg(m_b->id()));
    QVERIFY(m_scenario->links().contains(designed));
    QCOMPARE(runLinkCount(), 1);
    QCOMPARE(lines().size(), 2);

    apply(QStringLiteral("5 3 3 %1 %2 200").arg(m_a->id()).arg(m_b->id()));
    QVERIFY(m_scenario->links().contains(designed));
    QCOMPARE(runLinkCount(), 0);
    QCOMPARE(lines().size(), 1);
    QCOMPARE(lines().first()->component(), designed);

    // Nothing of the run left: the designed link stays for good.
    apply(QStringLiteral("5 3 3 %1 %2 300").arg(m_a->id()).arg(m_b->id()));
    QVERIFY(m_scenario->links().contains(designed));
    QCOMPARE(lines().size(), 1);
}

void TestElementEvents::applicationRecordsOnlyClearModified()
{
    m_scenario->setModified(true);
    // A known clock value, so that the times 100 and 200 in the two records would show if either
    // were applied.
    m_scenario->setCurrentSimulationTime(5);
    const qsizetype links = m_scenario->links().size();
    const int objects = m_scene->objectCount();
    apply(QStringLiteral("13 %1 %2 CBR 1 100").arg(m_a->id()).arg(m_b->id()));
    apply(QStringLiteral("14 %1 %2 CBR 1 200").arg(m_a->id()).arg(m_b->id()));
    QVERIFY(!m_scenario->isModified());
    QCOMPARE(m_scenario->links().size(), links);
    QCOMPARE(m_scene->objectCount(), objects);
    QCOMPARE(m_scenario->currentSimulationTime(), qint64(5));
}

// A save after the run must not write what the run added.
void TestElementEvents::returnToDesignDropsRunLinks()
{
    // A designed link elsewhere stays; the devices' own default-subnet
    // links may be made anew as the run's wired link comes and goes.
    SNode3D *c = KelioTest::addDevice(m_scenario);
    SNode3D *d = KelioTest::addDevice(m_scenario);
    QVERIFY(KelioTest::joinWithLink(m_scenario, c, d));
    // Becomes null if the link is destroyed, so the check after the restore can tell a deleted
    // link from a kept one before searching the list.
    const QPointer<SLink3D> designed = m_scenario->links().last();
    const qsizetype before = m_scenario->links().size();
    const QString ends = QStringLiteral("%1 %2").arg(m_a->id()).arg(m_b->id());
    // Four link codes, one of them on layer 5, so the restore has to clear every sort of link and
    // not just those in the animation list.
    apply(QStringLiteral("4 3 %1 1 a b 100").arg(ends));
    apply(QStringLiteral("4 3 %1 0 a b 100").arg(ends));
    apply(QStringLiteral("4 5 %1 4 a b 100").arg(ends));
    apply(QStringLiteral("4 3 %1 3 a b 100").arg(ends));
    QCOMPARE(runLinkCount(), 4);
    QCOMPARE(lines().size(), 4);

    m_scenario->restoreDesignState();
    QCOMPARE(runLinkCount(), 0);
    QCOMPARE(lines().size(), 0);
    QVERIFY(designed && m_scenario->links().contains(designed.data()));
    // Only the total is compared, since the devices' subnet links may be new objects even when
    // their number is the same.
    QCOMPARE(m_scenario->links().size(), before);
}

// Supplies the program's main function. The moc output is included after it because the class with
// Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestElementEvents)
#include "tst_elementevents.moc"
