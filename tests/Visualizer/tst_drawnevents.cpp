// What a run reports beyond its elements, applied headless: metric
// definitions and values (tables, time, live graphs), the drawn-object
// records (time, groups in the register, texts, legends) and alert values.

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SSimulationAlert.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scene/SHUDisplayDataComponent.h"
#include "Visualizer/Scene/SVisualizationObjects.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventHandlers.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SGlobalEventHandler.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "support/TestSupport.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTableWidgetItem>
#include <QtTest>

#include <memory>

namespace {

// A live graph as the split view sees it: a widget with the invokable
// that takes each metric value.
class FakeGraph : public QWidget
{
    Q_OBJECT
public:
    // The log is borrowed, not owned. Several graphs write to one list, which lets a test check
    // the order of delivery across graphs as well as the values, so the list has to outlive them
    // all.
    FakeGraph(const QString &name, QStringList *log) : m_name(name), m_log(log) {}
    // Q_INVOKABLE registers the method with the meta-object, so it can be called by name. Such a
    // call is matched on name and parameter types at run time, so a changed signature still
    // compiles but is no longer found.
    Q_INVOKABLE void processMetricValue(int nodeId, int metricId, double value, qint64 time, bool finished)
    {
        // Graph "first" with node 4, metric 7, value -1 and time 5000 logs "first:4/7=-1@5000".
        // The end of a run adds " end". The value is printed without decimals, so a fraction would
        // be rounded here.
        m_log->append(QStringLiteral("%1:%2/%3=%4@%5%6")
                          .arg(m_name)
                          .arg(nodeId)
                          .arg(metricId)
                          .arg(value, 0, 'f', 0)
                          .arg(time)
                          .arg(finished ? QStringLiteral(" end") : QString()));
    }

private:
    QString m_name;
    QStringList *m_log;
};

// Samples the middle of the cell's icon. A cell without an icon gives an invalid colour, which
// equals none of the expected ones, so a lost icon fails the comparison.
QColor iconColour(const QTableWidgetItem &cell)
{
    const QIcon icon = cell.icon();
    if (icon.isNull())
        return QColor();
    // An icon may return a smaller pixmap than the size asked for, and pixel (12, 12) exists only
    // from 13 by 13 upwards. The alert test therefore paints its starting icon at 24 by 24.
    return icon.pixmap(24, 24).toImage().pixelColor(12, 12);
}

QStringList splitFields(const QString &text)
{
    // Empty parts are kept so that "20 " yields "20" and an empty second field, which the legend
    // test uses as an empty id. It also means a doubled space in a record shifts the later fields
    // by one.
    return text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
}

} // namespace

// Qt Test runs the private slots in declared order, with init() and cleanup() around each test and
// each data row. Every test thus starts with a new scenario, one scene, two devices and the clock
// at 1, and may change them freely.
class TestDrawnEvents : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void metricDefinitions();
    void metricValuesReachLiveGraphsSigned();
    void metricValueForUnknownDeviceChangesNothing();
    void graphsOfEveryHierarchyHearTheRun();
    void recordsAndTheTime_data();
    void recordsAndTheTime();
    void deleteTakesTheGroupNotItsNeighbours();
    void textsReplacedByKeys();
    void clearDetailsSignalsAndLeavesOwnRegister();
    void legendsNeedTheRootDisplay();
    void alertValues_data();
    void alertValues();

private:
    // Builds an event from a space-separated record and runs it at once on m_scenario's processor,
    // even when another scenario is current. A record that does not parse is reported and not
    // processed, but QVERIFY2 returns from this helper only, so the calling test goes on.
    template<typename Event>
    void apply(const QString &fields)
    {
        Event event(m_scenario->eventProcessor(), splitFields(fields));
        QVERIFY2(event.isValid(), qPrintable(fields));
        event.process();
    }
    // The caller owns the returned event; the tests put it straight into a unique_ptr. Unlike
    // apply(), this neither checks nor processes it. The last argument is false for whole-number
    // values and true for the decimal kind.
    SMetricValueEvent *value(const QString &fields)
    {
        return new SMetricValueEvent(m_scenario->eventProcessor(), splitFields(fields), false);
    }
    QString id(const SNode3D *node) const { return QString::number(node->id()); }

    // Set by init() and cleared by cleanup() once the scenarios are closed; never deleted through
    // this pointer.
    S3DVisualizerScenario *m_scenario = nullptr;
    // Owned here, while the root hierarchy holds only a bare pointer to it.
    std::unique_ptr<SSplitViewWidget> m_split;
    // A QPointer turns null when the scene is destroyed, so it cannot dangle after the scenario
    // closes.
    QPointer<S3DScene> m_scene;
    SNode3D *m_a = nullptr;
    SNode3D *m_b = nullptr;
};

void TestDrawnEvents::initTestCase()
{
    // Static, so the temporary home lasts until the program ends and not just until this function
    // returns. It and KELIO_HOME are set up before the application object is requested below.
    static KelioTest::TemporaryHome home;
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    SVisualizerApp::instance();
}

void TestDrawnEvents::init()
{
    m_scenario = KelioTest::openScenario();
    QVERIFY(m_scenario);
    m_split = std::make_unique<SSplitViewWidget>();
    SHierarchy *root = m_scenario->rootHierarchy();
    // The split view is handed over before the scene is created, and the scene can be fetched only
    // after that.
    root->setSplitView(m_split.get());
    root->createScene();
    m_scene = root->scene();
    QVERIFY(m_scene);
    m_a = KelioTest::addDevice(m_scenario);
    m_b = KelioTest::addDevice(m_scenario);
    // The tests tell the devices apart by id in records and logs, so equal ids would make their
    // results meaningless.
    QVERIFY(m_a && m_b && m_a->id() != m_b->id());
    // A starting time of 1 differs both from 0 and from the times in the records. A test can
    // therefore tell an untouched clock from one that was reset or moved.
    m_scenario->setCurrentSimulationTime(1);
}

void TestDrawnEvents::cleanup()
{
    // Closing comes first because the root hierarchy still points at the split view, which is
    // freed on the next line.
    KelioTest::closeAll();
    m_split.reset();
    m_scenario = nullptr;
}

// ---- metrics ----

void TestDrawnEvents::metricDefinitions()
{
    // Fields: metric id, name, node id, tag, three unused numbers.
    apply<SDefineMetricEvent>(QStringLiteral("7 ghost 999 1 0 0 0"));
    // Device 999 does not exist, so its definition must not leave an entry in the scenario-wide
    // table either.
    QVERIFY(m_scenario->dynamicStatistics().isEmpty());

    // Both devices define metric 7 under different names. Each keeps its own name and tag, while
    // the scenario-wide entry keeps those of the first definition, "throughput" with tag 11.
    apply<SDefineMetricEvent>(QStringLiteral("7 throughput %1 11 0 0 0").arg(id(m_a)));
    apply<SDefineMetricEvent>(QStringLiteral("7 delay %1 22 0 0 0").arg(id(m_b)));
    apply<SDefineMetricEvent>(QStringLiteral("3 drops %1 5 0 0 0").arg(id(m_b)));
    QCOMPARE(m_a->metric(7).name, QStringLiteral("throughput"));
    QCOMPARE(m_b->metric(7).name, QStringLiteral("delay"));
    QCOMPARE(m_b->metric(7).tag, 22);
    // The keys come back in ascending order, 3 before 7, although 7 was defined first.
    QCOMPARE(m_scenario->dynamicStatistics().keys(), (QList<int>{3, 7}));
    QCOMPARE(m_scenario->dynamicStatistics().value(7).name, QStringLiteral("throughput"));
    QCOMPARE(m_scenario->dynamicStatistics().value(7).tag, 11);
    // Definitions bring no time.
    QCOMPARE(m_scenario->currentSimulationTime(), 1LL);

    // A redefinition after subscribing clears that device's entry only; the
    // scenario-wide flag stays.
    m_a->metric(7).subscribed = true;
    // A value other than 0 is needed here to show that the redefinition resets it.
    m_a->metric(7).value = 40;
    m_scenario->dynamicStatistics()[7].subscribed = true;
    apply<SDefineMetricEvent>(QStringLiteral("7 renamed %1 33 0 0 0").arg(id(m_a)));
    const SNodeMetric redefined = m_a->metric(7);
    QVERIFY(!redefined.subscribed);
    QCOMPARE(redefined.value, 0);
    QCOMPARE(redefined.name, QStringLiteral("renamed"));
    QVERIFY(m_scenario->dynamicStatistics().value(7).subscribed);
    QCOMPARE(m_scenario->dynamicStatistics().value(7).name, QStringLiteral("throughput"));

    // A new run's scenario record starts the scenario-wide table afresh.
    m_scenario->eventProcessor()->setRunMode(3);
    SInitializeEvent initialize(m_scenario->eventProcessor(), QStringLiteral("0 0 0 0 0 1500 1500 0 1000"));
    initialize.process();
    // The whole table goes, including the subscribed flag that survived the redefinition above.
    QVERIFY(m_scenario->dynamicStatistics().isEmpty());
}

void TestDrawnEvents::metricValuesReachLiveGraphsSigned()
{
    QStringList log;
    FakeGraph first(QStringLiteral("first"), &log);
    // On the heap so that it can be deleted halfway through the test, as when a user closes a
    // graph during a run.
    auto *closed = new FakeGraph(QStringLiteral("closed"), &log);
    FakeGraph last(QStringLiteral("last"), &log);
    m_split->addGraph(&first);
    m_split->addGraph(closed);
    m_split->addGraph(&last);
    // The deleted graph sat between two live ones, so delivery has to step over it and still reach
    // the last one.
    delete closed;

    apply<SDefineMetricEvent>(QStringLiteral("7 load %1 0 0 0 0").arg(id(m_a)));
    // Fields: node id, metric id, value, time.
    std::unique_ptr<SMetricValueEvent> event(value(QStringLiteral("%1 7 -1 5000").arg(id(m_a))));
    event->process();
    // The value must stay negative in the device's entry and in what the graphs receive; an
    // unsigned reading would turn -1 into a huge number.
    QCOMPARE(m_a->metric(7).value, -1);
    QCOMPARE(m_scenario->currentSimulationTime(), 5000LL);
    const QString seen = QStringLiteral("%1/7=-1@5000").arg(id(m_a));
    // Graphs are called in the order they were added, and "closed" is absent.
    QCOMPARE(log, (QStringList{QStringLiteral("first:") + seen, QStringLiteral("last:") + seen}));

    // A metric the device never defined files a nameless entry with id 0.
    event.reset(value(QStringLiteral("%1 9 12 6000").arg(id(m_b))));
    event->process();
    const SNodeMetric stray = m_b->metrics().value(9);
    // The entry is filed under key 9 although its own metricId is 0. Code that walks these entries
    // has to take the id from the key.
    QCOMPARE(m_b->metrics().keys(), (QList<qint32>{9}));
    QCOMPARE(stray.metricId, 0);
    QVERIFY(stray.name.isEmpty());
    QCOMPARE(stray.value, 12);

    // The kind that carries a decimal number is truncated.
    SMetricValueEvent decimal(m_scenario->eventProcessor(), splitFields(QStringLiteral("%1 7 2.9 7000").arg(id(m_a))),
                              true);
    decimal.process();
    // 2.9 is stored as 2, where rounding would give 3.
    QCOMPARE(m_a->metric(7).value, 2);
}

// A value for a device that does not exist is dropped whole: the clock stays at 1 instead of
// moving to 5000, no graph is called, and neither device gains an entry.
void TestDrawnEvents::metricValueForUnknownDeviceChangesNothing()
{
    QStringList log;
    FakeGraph graph(QStringLiteral("g"), &log);
    m_split->addGraph(&graph);
    std::unique_ptr<SMetricValueEvent> event(value(QStringLiteral("999 7 5 5000")));
    event->process();
    QCOMPARE(m_scenario->currentSimulationTime(), 1LL);
    QVERIFY(log.isEmpty());
    QVERIFY(m_a->metrics().isEmpty() && m_b->metrics().isEmpty());
}

// A graph opened while a sub-hierarchy's tab is current sits in that tab's
// view container; it hears the values and the end of the run as the root
// tab's graphs do, each container once.
void TestDrawnEvents::graphsOfEveryHierarchyHearTheRun()
{
    auto *inner = new SHierarchy(-1, m_scenario, m_scenario->rootHierarchy());
    m_scenario->addHierarchy(inner);
    SSplitViewWidget innerSplit;
    inner->setSplitView(&innerSplit);
    auto *sibling = new SHierarchy(-1, m_scenario, m_scenario->rootHierarchy());
    m_scenario->addHierarchy(sibling);
    // Two hierarchies now share one container. Visiting containers hierarchy by hierarchy would
    // meet it twice and deliver each value twice, so the list must hold it once, after the root's.
    sibling->setSplitView(&innerSplit);
    QCOMPARE(SSplitViewWidget::ofScenario(m_scenario),
             (QList<SSplitViewWidget *>{m_split.get(), &innerSplit}));

    QStringList log;
    FakeGraph rootGraph(QStringLiteral("root"), &log);
    FakeGraph innerGraph(QStringLiteral("inner"), &log);
    m_split->addGraph(&rootGraph);
    innerSplit.addGraph(&innerGraph);
    std::unique_ptr<SMetricValueEvent> event(value(QStringLiteral("%1 7 4 5000").arg(id(m_a))));
    event->process();
    const QString seen = QStringLiteral("%1/7=4@5000").arg(id(m_a));
    QCOMPARE(log, (QStringList{QStringLiteral("root:") + seen, QStringLiteral("inner:") + seen}));

    log.clear();
    m_scenario->eventProcessor()->globalEventHandler()->processGuiFinishedEvent();
    // The end of the run arrives through the same method as a value, with every number 0 and the
    // finished flag set.
    QCOMPARE(log, (QStringList{QStringLiteral("root:0/0=0@0 end"), QStringLiteral("inner:0/0=0@0 end")}));
    // innerSplit is a local and dies when this test returns, while both hierarchies live until
    // cleanup(). Without detaching it they would keep a dangling pointer.
    inner->setSplitView(nullptr);
    sibling->setSplitView(nullptr);
}

// ---- drawn objects ----

void TestDrawnEvents::recordsAndTheTime_data()
{
    // The kind picks the event class, and "registered" is the expected size of the register
    // afterwards. The first field is 900 in every row, so takesTime tells whether the record moves
    // the clock there or leaves it at 1.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<bool>("takesTime");
    QTest::addColumn<int>("registered");

    // %1 and %2 are the two devices, %3 a device in another hierarchy.
    QTest::newRow("filter without a window") << "filter" << "900 Routing|OSPF 0 tip" << true << 0;
    QTest::newRow("line") << "line" << "900 L %1 %2 #ff0000 2 1 65535 0 1" << true << 1;
    // A line that cannot be drawn still moves the clock; only the register stays empty. The same
    // holds for the rows that name device 999.
    QTest::newRow("line across hierarchies") << "line" << "900 L %1 %3 #ff0000 2 1 65535 0 1" << true << 0;
    QTest::newRow("line to no device") << "line" << "900 L %1 999 #ff0000 2 1 65535 0 1" << true << 0;
    QTest::newRow("shape") << "shape" << "900 S %1 1 7 #00ff00" << true << 1;
    QTest::newRow("shape of no device") << "shape" << "900 S 999 1 7 #00ff00" << true << 0;
    QTest::newRow("text") << "text" << "900 T %1 0 0 hello" << true << 1;
    QTest::newRow("flow line, in no register") << "flow" << "900 F %1 %2 #ff0000 2 1 65535 10 x" << true << 0;
    QTest::newRow("delete of nothing") << "delete" << "900 nothing" << true << 0;
    QTest::newRow("clear details") << "clear" << "900 %1" << false << 0;
    QTest::newRow("shape legend") << "shapeLegend" << "900 1 #ff0000 label" << false << 0;
    QTest::newRow("line legend") << "lineLegend" << "900 #ff0000 2 65535 1 0 1 label" << false << 0;
}

void TestDrawnEvents::recordsAndTheTime()
{
    QFETCH(QString, kind);
    QFETCH(QString, fields);
    QFETCH(bool, takesTime);
    QFETCH(int, registered);

    // The third device is created like the others and then moved to a second hierarchy, so that a
    // line from m_a to it crosses hierarchies.
    auto *other = new SHierarchy(-1, m_scenario, m_scenario->rootHierarchy());
    m_scenario->addHierarchy(other);
    SNode3D *elsewhere = KelioTest::addDevice(m_scenario);
    elsewhere->setHierarchy(other);
    QString text = fields;
    // Markers are replaced by their own text because arg() fills the lowest number present. In the
    // row with only %1 and %3 it would put the second device into %3, and the line would no longer
    // cross hierarchies.
    text.replace(QLatin1String("%1"), id(m_a)).replace(QLatin1String("%2"), id(m_b));
    text.replace(QLatin1String("%3"), id(elsewhere));

    // A kind not named in this chain falls through to the line legend, so a new kind needs its own
    // branch before the last else.
    if (kind == QLatin1String("filter"))
        apply<SAddFilterEvent>(text);
    else if (kind == QLatin1String("line"))
        apply<SDrawLineEvent>(text);
    else if (kind == QLatin1String("shape"))
        apply<SDrawShapeEvent>(text);
    else if (kind == QLatin1String("text"))
        apply<SDrawTextEvent>(text);
    else if (kind == QLatin1String("flow"))
        apply<SDrawFlowLineEvent>(text);
    else if (kind == QLatin1String("delete"))
        apply<SDeleteObjectsEvent>(text);
    else if (kind == QLatin1String("clear"))
        apply<SClearDetailsEvent>(text);
    else if (kind == QLatin1String("shapeLegend"))
        apply<SAddShapeLegendEvent>(text);
    else
        apply<SAddLineLegendEvent>(text);

    QCOMPARE(m_scenario->currentSimulationTime(), takesTime ? 900LL : 1LL);
    QCOMPARE(m_scenario->visualizationObjectCount(), registered);
}

void TestDrawnEvents::deleteTakesTheGroupNotItsNeighbours()
{
    // The scene may already hold other objects, so the count is compared with this starting point.
    const int before = m_scene->objectCount();
    const QString ends = QStringLiteral("%1 %2 #ff0000 2 1 65535 0 0").arg(id(m_a), id(m_b));
    // Group A is the name "A" itself plus names starting with "A|". In character order "A!" and
    // "AB" fall between "A" and "A|1", so a walk over sorted names that stopped at the first
    // stranger would miss part of the group.
    for (const char *name : {"A", "A", "A|1", "A|x|y", "AB", "B|A", "A!"})
        apply<SDrawLineEvent>(QStringLiteral("10 %1 %2").arg(QLatin1String(name), ends));
    apply<SDrawFlowLineEvent>(QStringLiteral("10 A %1 %2 #ff0000 2 1 65535 10 x").arg(id(m_a), id(m_b)));
    // Seven lines and one flow line; the two lines that are both named "A" count as separate
    // objects.
    QCOMPARE(m_scene->objectCount(), before + 8);

    // Takes four lines: both named "A", then "A|1" and "A|x|y". Of the eight objects four remain.
    apply<SDeleteObjectsEvent>(QStringLiteral("20 A"));
    QStringList left;
    for (S3DObject *object : m_scene->objects())
        if (auto *drawn = qobject_cast<SVisualizationObject *>(object))
            left.append(QStringLiteral("%1:%2").arg(QLatin1String(drawn->metaObject()->className()), drawn->name()));
    // The flow line survives although its name is exactly "A", because flow lines are not in the
    // register that the delete works from.
    QCOMPARE(left, (QStringList{QStringLiteral("SLineObject:AB"), QStringLiteral("SLineObject:B|A"),
                                QStringLiteral("SLineObject:A!"), QStringLiteral("SFlowLineObject:A")}));
    // Only the three remaining lines count; the flow line is in the scene but not here.
    QCOMPARE(m_scenario->visualizationObjectCount(), 3);

    // A shape and a text go from their device too.
    apply<SDrawShapeEvent>(QStringLiteral("30 G|s %1 1 7 #00ff00").arg(id(m_a)));
    apply<SDrawTextEvent>(QStringLiteral("30 G|t %1 0 0 hi").arg(id(m_a)));
    QCOMPARE(m_a->visualizationShapes().size(), 1);
    QCOMPARE(m_a->visualizationTexts().size(), 1);
    // Neither object is named plain "G"; both go because their names start with "G|". The register
    // then falls back to the three lines left from above.
    apply<SDeleteObjectsEvent>(QStringLiteral("40 G"));
    QVERIFY(m_a->visualizationShapes().isEmpty());
    QVERIFY(m_a->visualizationTexts().isEmpty());
    QCOMPARE(m_scenario->visualizationObjectCount(), 3);
}

void TestDrawnEvents::textsReplacedByKeys()
{
    QSignalSpy changed(m_a, &SNode3D::visualizationTextChanged);
    apply<SDrawTextEvent>(QStringLiteral("10 t1 %1 2 0 first").arg(id(m_a)));
    apply<SDrawTextEvent>(QStringLiteral("10 t2 %1 2 1 beside").arg(id(m_a)));
    // The two numbers after the device form the text's key. t3 has the same key as t1, 2 and 0,
    // and replaces it although the ids differ; t2 has 2 and 1 and stays beside it.
    apply<SDrawTextEvent>(QStringLiteral("10 t3 %1 2 0 second").arg(id(m_a)));
    QCOMPARE(m_a->visualizationTexts(), (QStringList{QStringLiteral("second"), QStringLiteral("beside")}));
    // The replaced text left the register as it went.
    QCOMPARE(m_scenario->visualizationObjectCount(), 2);
    // One signal for each record: replacing a text does not signal separately for the removal and
    // the addition.
    QCOMPARE(changed.count(), 3);
    // t1 went when t3 took its key, so its id now finds nothing and "second" must stay.
    apply<SDeleteObjectsEvent>(QStringLiteral("20 t1"));
    QCOMPARE(m_a->visualizationTexts().size(), 2);
}

void TestDrawnEvents::clearDetailsSignalsAndLeavesOwnRegister()
{
    QSignalSpy changed(m_b, &SNode3D::visualizationTextChanged);
    apply<SClearDetailsEvent>(QStringLiteral("10 %1").arg(id(m_b)));
    // The signal comes even though this device had no texts to clear.
    QCOMPARE(changed.count(), 1);

    // The device's texts leave its own scenario's register even while
    // another scenario is the current one.
    apply<SDrawTextEvent>(QStringLiteral("10 t %1 0 0 one").arg(id(m_a)));
    apply<SDrawTextEvent>(QStringLiteral("10 u %1 1 0 two").arg(id(m_a)));
    QCOMPARE(m_scenario->visualizationObjectCount(), 2);
    // Opening a second scenario makes it the current one, while apply() keeps sending events to
    // m_scenario. Clearing by way of the current scenario would leave two stale entries in the
    // first one's register.
    S3DVisualizerScenario *current = KelioTest::openScenario();
    QVERIFY(current && current != m_scenario);
    apply<SClearDetailsEvent>(QStringLiteral("10 %1").arg(id(m_a)));
    QVERIFY(m_a->visualizationTexts().isEmpty());
    QCOMPARE(m_scenario->visualizationObjectCount(), 0);
    // Deleting the ids now reaches nothing that was destroyed.
    apply<SDeleteObjectsEvent>(QStringLiteral("20 t"));
    apply<SDeleteObjectsEvent>(QStringLiteral("20 u"));
}

void TestDrawnEvents::legendsNeedTheRootDisplay()
{
    SHUDisplayObject *display = m_scene->headsUpDisplay();
    QVERIFY(display);
    QCOMPARE(m_scene->legendObject(), display);
    apply<SAddShapeLegendEvent>(QStringLiteral("10 1 #ff0000 Routers"));
    apply<SAddLineLegendEvent>(QStringLiteral("10 #0000ff 3 255 2 1 0 Routes"));
    // This copies the list but not the entries, so its pointers are good only as long as the
    // display lives.
    const QList<SHUDisplayDataComponent *> entries = display->components();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0)->label(), QStringLiteral("Routers"));
    auto *shape = qobject_cast<SShapeObject *>(entries.at(0)->symbol());
    QVERIFY(shape && entries.at(0)->hasSymbol());
    // The legend record carries a shape number, a colour and a label but no size, so the symbol
    // gets a fixed 7.
    QCOMPARE(shape->size(), 7.0);
    QCOMPARE(shape->shape(), 1);
    QVERIFY(!shape->node() && shape->name().isEmpty());
    auto *line = qobject_cast<SLineObject *>(entries.at(1)->symbol());
    QVERIFY(line);
    QCOMPARE(entries.at(1)->label(), QStringLiteral("Routes"));
    // The last two numbers before the label, 1 and 0, are the arrows at source and destination.
    QVERIFY(line->arrowAtSource() && !line->arrowAtDestination());
    QCOMPARE(line->stipplePattern(), quint16(255));
    // The label belongs to the legend entry; the line itself has no text and is tied to no device.
    QVERIFY(line->label().isEmpty() && !line->source());
    // Legend symbols are in no register: no delete reaches them.
    QCOMPARE(m_scenario->visualizationObjectCount(), 0);
    // The record ends in a space, so the id is empty, just like the name of the shape symbol.
    // Matching by name outside the register would catch it.
    apply<SDeleteObjectsEvent>(QStringLiteral("20 "));
    QCOMPARE(display->components().size(), 2);

    // The display owns its entries, and they their symbols.
    QPointer<SHUDisplayDataComponent> entry = entries.at(0);
    QPointer<S3DObject> symbol = entries.at(0)->symbol();
    // Destroys the display together with its entries and their symbols. From here on "display" and
    // the pointers in "entries" must not be used.
    m_scene->removeObject(display);
    QVERIFY(!entry && !symbol);

    // Without the display the records are dropped.
    apply<SAddShapeLegendEvent>(QStringLiteral("30 1 #ff0000 Late"));
    apply<SAddLineLegendEvent>(QStringLiteral("30 #0000ff 3 255 2 1 0 Late"));
    // The late records must not bring a new display into being either.
    QVERIFY(!m_scene->headsUpDisplay());
}

// ---- alerts ----

void TestDrawnEvents::alertValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");

    // No level in the table maps to magenta, so finding it afterwards proves that the icon was
    // left alone.
    const QColor kept(Qt::magenta);
    QTest::newRow("medium") << "load" << "2" << "12.50" << QColor(Qt::yellow);
    // The alert is called "load"; this row shows that names are matched without regard to case.
    QTest::newRow("high") << "LOAD" << "3" << "99" << QColor(Qt::red);
    QTest::newRow("low") << "load" << "1" << "1" << QColor(Qt::green);
    QTest::newRow("no number reads as 0") << "load" << "x" << "-" << QColor(Qt::blue);
    // The text is expected back exactly as sent, with its spaces and exponent, so it must not be
    // parsed and printed again.
    QTest::newRow("unknown level keeps the icon") << "load" << "7" << " 3.0e2 " << kept;
    QTest::newRow("unknown alert") << "other" << "3" << "5" << kept;
}

void TestDrawnEvents::alertValues()
{
    QFETCH(QString, name);
    QFETCH(QString, level);
    QFETCH(QString, text);
    QFETCH(QColor, colour);

    auto *alert = new SSimulationAlert;
    alert->name = QStringLiteral("load");
    m_scenario->addAlert(alert);
    QTableWidgetItem own(QStringLiteral("before"));
    // The test works with the cell the alert already has, or lends it a local one if there is
    // none.
    if (!alert->valueCell)
        alert->valueCell = &own;
    QTableWidgetItem *cell = alert->valueCell;
    QPixmap magenta(24, 24);
    magenta.fill(Qt::magenta);
    cell->setIcon(QIcon(magenta));
    cell->setText(QStringLiteral("before"));

    // The fields are passed as a ready list because one text contains spaces, which splitFields()
    // would break into extra fields.
    SStatsAlertValueEvent event(m_scenario->eventProcessor(), QStringList{name, level, text});
    QVERIFY(event.isValid());
    event.process();
    const bool known = name.compare(QLatin1String("load"), Qt::CaseInsensitive) == 0;
    QCOMPARE(cell->text(), known ? text : QStringLiteral("before"));
    QCOMPARE(iconColour(*cell), colour);
    // An icon that lists no sizes passes through the default value; if it lists some, the first
    // must be 24 by 24, whether the icon was kept or replaced.
    QCOMPARE(cell->icon().availableSizes().value(0, QSize(24, 24)), QSize(24, 24));
    // The lent cell is destroyed on return while the alert stays with the scenario, so the pointer
    // is taken back. A cell the alert already had is left in place.
    if (alert->valueCell == &own)
        alert->valueCell = nullptr;
}

// Supplies main() with the application object that widgets need. The include below is required
// because the Q_OBJECT classes are declared in a source file, so their generated code has to be
// compiled here.
QTEST_MAIN(TestDrawnEvents)
#include "tst_drawnevents.moc"
