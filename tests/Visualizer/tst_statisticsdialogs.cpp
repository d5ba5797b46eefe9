// The per-node and the system-wide statistics dialogs: the interval text and
// its units, the commands each Apply sends to the simulator and in which
// order, the live graphs they open below the views (and the ones they do not
// open twice), and the configure menu's command that runs the system-wide one.

#include "support/TestSupport.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Framework/BUFGUILayout.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Graphs/CGraphWidget.h"
#include "Visualizer/Graphs/CGraphWidgetTab.h"
#include "Visualizer/Graphs/CPerNodeAggregateGraph.h"
#include "Visualizer/Graphs/CSystemWideAggregateGraph.h"
#include "Visualizer/Graphs/CSystemWidePerNodeTotalsGraph.h"
#include "Visualizer/Graphs/SPerNodeStatisticsDialog.h"
#include "Visualizer/Graphs/SSystemWideStatisticsDialog.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"
#include "Visualizer/Views/SSplitViewWidget.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

using Command = std::pair<int, QString>;
using Commands = QList<Command>;

// Flattens the recorded emissions into (type, text) pairs, so that one QCOMPARE checks content,
// number and order together. The enum becomes an int because the expected lists below are written
// with plain numbers: 6 carries the interval text, 7 asks for one metric, and 0 is sent last while
// the run is animating.
Commands commandsOf(const QSignalSpy &spy)
{
    Commands sent;
    for (const QList<QVariant> &args : spy)
        sent.append({int(args.at(0).value<SEventReceiver::SCommandType>()), args.at(1).toString()});
    return sent;
}

// The tag is the third number of a subscription command: metric 5 with tag 2 on node 7 is asked
// for as "5 7 2". The subscribed flag keeps its default, which lets the tests see Apply set it.
SNodeMetric nodeMetric(qint32 id, int tag, const QString &name)
{
    SNodeMetric m;
    m.metricId = id;
    m.tag = tag;
    m.name = name;
    return m;
}

// Scenario-wide counterpart of nodeMetric. Its subscription carries 0 where the node id would
// stand, so id 1 with tag 10 becomes "1 0 10". Passing subscribed as true imitates a metric that
// an earlier dialog has asked for.
SScenarioMetric scenarioMetric(qint32 id, int tag, const QString &name, bool subscribed = false)
{
    SScenarioMetric m;
    m.metricId = id;
    m.tag = tag;
    m.name = name;
    m.subscribed = subscribed;
    return m;
}

// Finds a control by its object name at any depth of the dialog, so the names used in these tests
// must match those the dialogs set. The result is null when there is no such child, which
// systemWideWithoutScenario uses to show that no controls were built.
template <typename T>
T *child(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}

// The graphs of the pane in tab order, with their titles.
QList<std::pair<QString, CGraphWidget *>> tabsOf(SSplitViewWidget *view)
{
    QList<std::pair<QString, CGraphWidget *>> tabs;
    // The view has no graph tab until a first graph opens. The cast of a null pointer is null and
    // the loop tests it first, so the result is then an empty list.
    auto *tab = qobject_cast<CGraphWidgetTab *>(view->graphTab());
    for (int i = 0; tab && i < tab->count(); ++i) {
        // Each graph is expected inside a scroll area. A page built otherwise still gets an entry,
        // with a null graph, so that the indexes and the size of the list match the tabs.
        auto *scroll = qobject_cast<QScrollArea *>(tab->widget(i));
        tabs.append({tab->tabText(i), scroll ? qobject_cast<CGraphWidget *>(scroll->widget()) : nullptr});
    }
    return tabs;
}

// Works on its own copy. It is for comparisons where the set of metric ids matters and their order
// within the graph does not.
QList<unsigned> sorted(QList<unsigned> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, with init and cleanup around
// each test function and each data row. The application, the temporary home and the box recorder
// are shared by the whole class, while the scenario, the view and the spy are new for each test.
class TestStatisticsDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void intervalTextShownAndWritten_data();
    void intervalTextShownAndWritten();
    void perNodeControls();
    void perNodeApplySendsInOrderAndOpensOneGraph();
    void perNodeProceedOnlyWhileAnimating_data();
    void perNodeProceedOnlyWhileAnimating();
    void perNodeGraphOncePerRunAndMetricSet();
    void perNodeOkCancelAndNoScenario();
    void perNodeEntryWithoutDefinitionIsAskedForByItsKey();
    void perNodeRowsKeepTheirMetricsWhileTheTableGrows();

    void systemWideControls();
    void systemWideSplitsMetricsIntoTwoGraphs();
    void systemWideGraphsOncePerRunAndMetricSet();
    void systemWideStartsFromTheSubscribedFlags();
    void systemWideWithoutScenario();

    void menuCommand();

private:
    SNode3D *addNode(int id);
    // The returned spy belongs to m_spy and lives until the next call or until cleanup.
    QSignalSpy *spyCommands();

    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    SVisualizerApp *m_app = nullptr;
    // Not owned here: init opens it and closeAll in cleanup disposes of it. It stays usable after
    // markCurrentScenarioClosing, which only makes the application's currentScenario() null.
    S3DVisualizerScenario *m_scenario = nullptr;
    std::unique_ptr<SSplitViewWidget> m_view;
    std::unique_ptr<QSignalSpy> m_spy;
};

void TestStatisticsDialogs::initTestCase()
{
    // The environment variable, the temporary home and the box recorder are set up before the
    // visualizer starts, so that startup already runs with them in place.
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    KelioTest::startVisualizer();
    m_app = SVisualizerApp::existingInstance();
    QVERIFY(m_app);
}

void TestStatisticsDialogs::init()
{
    m_scenario = KelioTest::openScenario();
    // Run state 3 with step state 0 is the one combination in these tests for which Apply ends
    // with command 0. The expected command lists rely on it, and perNodeProceedOnlyWhileAnimating
    // overrides it.
    m_scenario->guiStates()->setRunState(3);
    m_scenario->guiStates()->setStepState(0);
    m_view = std::make_unique<SSplitViewWidget>();
    // The dialogs are never handed a view. They open their graphs in the gui's current split view,
    // so without this line the graphs would not appear in m_view, where the tests look for them.
    m_app->gui()->setCurrentSplitView(m_view.get());
    // Graphs remember the run stamp they were opened under. It is set again for each test because
    // two of them raise it, to 2000 and to 1001.
    m_app->setRunStamp(1000);
    // The recorder outlives the single test, so boxes from earlier tests or from opening the
    // scenario are dropped before the counts in menuCommand.
    m_boxes->clear();
}

void TestStatisticsDialogs::cleanup()
{
    // The order matters: the spy on the scenario's receiver goes first, then the gui lets go of
    // the view before the view is destroyed, so that it never holds a dangling pointer, and the
    // scenario is closed last.
    m_spy.reset();
    m_app->gui()->setCurrentSplitView(nullptr);
    m_view.reset();
    KelioTest::closeAll();
    m_scenario = nullptr;
}

void TestStatisticsDialogs::cleanupTestCase()
{
    m_boxes.reset();
}

SNode3D *TestStatisticsDialogs::addNode(int id)
{
    // The id given here shows up as the second number of per-node subscriptions and in the titles
    // "Node (7)". The node is registered with the scenario and the tests do not delete it. The
    // order of these calls is the scenario's node order, which
    // systemWideSplitsMetricsIntoTwoGraphs checks.
    auto *node = new SNode3D(id, m_scenario->rootHierarchy());
    m_scenario->addNode(node);
    return node;
}

QSignalSpy *TestStatisticsDialogs::spyCommands()
{
    // Replacing the spy destroys the former one, so a pointer from an earlier call must not be
    // used after this. A new spy records only what is emitted from here on, which is why the tests
    // call this after their setup and before Apply.
    m_spy = std::make_unique<QSignalSpy>(m_scenario->eventProcessor()->eventReceiver(),
                                         &SEventReceiver::signalCommandToSimulator);
    return m_spy.get();
}

// ---- the interval ----------------------------------------------------------------------

void TestStatisticsDialogs::intervalTextShownAndWritten_data()
{
    // "stored" is the scenario's text before the dialog opens, "value" and "unit" are what the two
    // controls then show, and "written" is the text OK leaves in the scenario and sends.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("written");
    QTest::newRow("new scenario") << "100MS" << 100 << "Milliseconds" << "100MS";
    QTest::newRow("seconds") << "5S" << 5 << "Seconds" << "5S";
    QTest::newRow("minutes") << "2M" << 2 << "Minutes" << "2M";
    QTest::newRow("hours") << "4H" << 4 << "Hours" << "4H";
    QTest::newRow("days") << "1D" << 1 << "Days" << "1D";
    // Opening and confirming normalises the text: "30" is shown as 30 Milliseconds and comes back
    // as "30MS".
    QTest::newRow("no unit keeps milliseconds") << "30" << 30 << "Milliseconds" << "30MS";
    // Number and unit are judged apart: the "x" gives 0, while the S is still recognised as
    // Seconds.
    QTest::newRow("no number") << "xS" << 0 << "Seconds" << "0S";
    // The lower-case letters do not count as a unit, so the unit falls back to Milliseconds. The
    // number is lost as well, unlike in the plain "30" above, and the result is "0MS".
    QTest::newRow("unit letters are case-sensitive") << "7ms" << 0 << "Milliseconds" << "0MS";
}

// Both dialogs read and write the scenario's text the same way; OK writes it
// back even when nothing was touched.
void TestStatisticsDialogs::intervalTextShownAndWritten()
{
    QFETCH(QString, stored);
    QFETCH(int, value);
    QFETCH(QString, unit);
    QFETCH(QString, written);
    SNode3D *node = addNode(7);
    m_scenario->addMetricDefinition(scenarioMetric(1, 0, QStringLiteral("m")));
    for (int which = 0; which < 2; ++which) {
        // Set anew for each dialog, and before it is built. OK in the first pass has already
        // rewritten the text, for example "30" to "30MS", so the second dialog would otherwise not
        // start from the row's stored text.
        m_scenario->setDynamicStatisticsInterval(stored);
        std::unique_ptr<QDialog> dialog;
        if (which == 0)
            dialog = std::make_unique<SPerNodeStatisticsDialog>(nullptr, Qt::WindowFlags(), node);
        else
            dialog = std::make_unique<SSystemWideStatisticsDialog>();
        auto *spin = child<QSpinBox>(dialog.get(), "StatIntervalSpinner");
        auto *units = child<QComboBox>(dialog.get(), "StatComboBox");
        QVERIFY(spin && units);
        QCOMPARE(spin->value(), value);
        QCOMPARE(units->currentText(), unit);
        QSignalSpy *spy = spyCommands();
        child<QPushButton>(dialog.get(), "okButton")->click();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(m_scenario->dynamicStatisticsInterval(), written);
        // No metric is checked, so no command 7 appears between the interval and the closing 0.
        QCOMPARE(commandsOf(*spy), (Commands{{6, written}, {0, QStringLiteral("0")}}));
    }
}

// ---- the per-node dialog ------------------------------------------------------------------

void TestStatisticsDialogs::perNodeControls()
{
    SNode3D *node = addNode(7);
    // The higher id is filed first and its name is padded, so the order and the trimming checked
    // below cannot come about by chance.
    node->setMetric(5, nodeMetric(5, 2, QStringLiteral("  Packets Dropped ")));
    node->setMetric(3, nodeMetric(3, 0, QStringLiteral("Packets Sent")));
    SPerNodeStatisticsDialog dialog(nullptr, Qt::WindowFlags(), node);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Node (7) : Dynamic Statistics"));
    QVERIFY(!dialog.windowIcon().isNull());
    auto *layout = child<QGridLayout>(&dialog, "systemWideMetricLayout");
    QVERIFY(layout);
    QCOMPARE(layout->spacing(), 6);
    QVERIFY(child<QGroupBox>(&dialog, "metricGroup"));

    // Ascending metric id, names trimmed, nothing checked.
    QStringList names;
    for (QCheckBox *box : dialog.checkBoxes()) {
        names << box->text();
        QVERIFY(!box->isChecked());
    }
    QCOMPARE(names, QStringList({"Packets Sent", "Packets Dropped"}));
    auto *units = child<QComboBox>(&dialog, "StatComboBox");
    QStringList unitTexts;
    for (int i = 0; i < units->count(); ++i)
        unitTexts << units->itemText(i);
    QCOMPARE(unitTexts, QStringList({"Milliseconds", "Seconds", "Minutes", "Hours", "Days"}));
    QCOMPARE(child<QSpinBox>(&dialog, "StatIntervalSpinner")->maximum(), 1000000);

    auto *apply = child<QPushButton>(&dialog, "applyButton");
    QCOMPARE(apply->text(), QStringLiteral("Apply"));
    QVERIFY(apply->isDefault());
    QVERIFY(!apply->isEnabled());
    QCOMPARE(child<QPushButton>(&dialog, "okButton")->shortcut(), QKeySequence(QStringLiteral("Alt+O")));
    QCOMPARE(child<QPushButton>(&dialog, "cancelButton")->shortcut(), QKeySequence(QStringLiteral("Alt+C")));
    // A box clicked, the count and the unit each enable Apply.
    dialog.checkBoxes().at(0)->click();
    QVERIFY(apply->isEnabled());
    // Apply is switched off by hand between the steps, because otherwise the first change would
    // hide whether the next control enables it too.
    apply->setEnabled(false);
    child<QSpinBox>(&dialog, "StatIntervalSpinner")->setValue(9);
    QVERIFY(apply->isEnabled());
    apply->setEnabled(false);
    // Index 3 is Hours. A new scenario's "100MS" starts the box at Milliseconds, so this is a real
    // change and the combo box signals it.
    units->setCurrentIndex(3);
    QVERIFY(apply->isEnabled());
}

void TestStatisticsDialogs::perNodeApplySendsInOrderAndOpensOneGraph()
{
    SNode3D *node = addNode(7);
    node->setMetric(3, nodeMetric(3, 0, QStringLiteral("Sent")));
    node->setMetric(4, nodeMetric(4, 1, QStringLiteral("Queued")));
    node->setMetric(5, nodeMetric(5, 2, QStringLiteral("Dropped")));
    SPerNodeStatisticsDialog dialog(nullptr, Qt::WindowFlags(), node);
    QSignalSpy *spy = spyCommands();
    // The rows follow the ascending metric id: box 0 is metric 3 and box 2 is metric 5. Metric 4
    // stays unchecked, to show that Apply leaves it out of the commands, the flags and the graph.
    dialog.checkBoxes().at(0)->click();
    dialog.checkBoxes().at(2)->click();
    child<QSpinBox>(&dialog, "StatIntervalSpinner")->setValue(2);
    // Index 1 is Seconds, which together with the 2 in the spin box gives the interval "2S".
    child<QComboBox>(&dialog, "StatComboBox")->setCurrentIndex(1);
    auto *apply = child<QPushButton>(&dialog, "applyButton");
    apply->click();

    // The interval comes first, then one subscription for each checked row, then command 0. The
    // text of a subscription is metric id, node id and tag, so "5 7 2" asks for metric 5 of node 7
    // with tag 2.
    QCOMPARE(commandsOf(*spy), (Commands{{6, QStringLiteral("2S")},
                                         {7, QStringLiteral("3 7 0")},
                                         {7, QStringLiteral("5 7 2")},
                                         {0, QStringLiteral("0")}}));
    QCOMPARE(m_scenario->dynamicStatisticsInterval(), QStringLiteral("2S"));
    QVERIFY(node->metrics().value(3).subscribed);
    QVERIFY(!node->metrics().value(4).subscribed);
    QVERIFY(node->metrics().value(5).subscribed);
    // Apply returns the dialog to an unchecked state with the button disabled. The later steps of
    // this test depend on that, since each must check its boxes again.
    for (QCheckBox *box : dialog.checkBoxes())
        QVERIFY(!box->isChecked());
    QVERIFY(!apply->isEnabled());

    // The pane stands below the views and holds one graph of node 7.
    auto *tab = qobject_cast<CGraphWidgetTab *>(m_view->graphTab());
    QVERIFY(tab);
    // A splitter lays its children out by index, so the last index means the pane stands below the
    // views.
    QCOMPARE(m_view->indexOf(tab), m_view->count() - 1);
    QVERIFY(!tab->isHidden());
    QCOMPARE(tab->minimumHeight(), 20);
    QVERIFY(!m_view->childrenCollapsible());
    const auto tabs = tabsOf(m_view.get());
    QCOMPARE(tabs.size(), 1);
    QCOMPARE(tabs.at(0).first, QStringLiteral("Node (7)"));
    auto *graph = qobject_cast<CPerNodeAggregateGraph *>(tabs.at(0).second);
    QVERIFY(graph);
    QCOMPARE(graph->nodeId(), 7);
    QCOMPARE(graph->runStamp(), qint64(1000));
    QCOMPARE(graph->metricIds(), QList<unsigned>({3, 5}));
    QCOMPARE(graph->metricName(0), QStringLiteral("Sent"));
    QCOMPARE(graph->metricName(1), QStringLiteral("Dropped"));
    QVERIFY(graph->isBuilt());
    QCOMPARE(m_view->graphWidgetList().size(), 1);
    QCOMPARE(m_view->graphWidgetList().at(0).data(), graph);

    // Only the interval changed: the simulator has both metrics already, and
    // an unchecked box asks for nothing (there is no unsubscription).
    spy->clear();
    // The change of value is also what enables Apply again: click() on a disabled button does
    // nothing, and no command would be sent.
    child<QSpinBox>(&dialog, "StatIntervalSpinner")->setValue(3);
    apply->click();
    QCOMPARE(commandsOf(*spy), (Commands{{6, QStringLiteral("3S")}, {0, QStringLiteral("0")}}));
    // Checking a metric this dialog has subscribed asks for it no second
    // time; its graph of one metric is new.
    spy->clear();
    dialog.checkBoxes().at(0)->click();
    apply->click();
    QCOMPARE(commandsOf(*spy), (Commands{{6, QStringLiteral("3S")}, {0, QStringLiteral("0")}}));
    // The set of metric 3 alone differs from the first graph's set of 3 and 5, so a second tab
    // opens although nothing new was subscribed.
    QCOMPARE(tabsOf(m_view.get()).size(), 2);
}

void TestStatisticsDialogs::perNodeProceedOnlyWhileAnimating_data()
{
    QTest::addColumn<int>("runMode");
    QTest::addColumn<int>("stepState");
    QTest::addColumn<bool>("proceed");
    // Only this row has both a live run and step state 0. The next two rows vary the step state
    // and the last two the run mode, so each condition is shown to block command 0 by itself.
    QTest::newRow("live run animating") << 3 << 0 << true;
    QTest::newRow("live run stepping") << 3 << 1 << false;
    QTest::newRow("live run paused") << 3 << 3 << false;
    QTest::newRow("designing") << 1 << 0 << false;
    QTest::newRow("run ended") << 5 << 0 << false;
}

void TestStatisticsDialogs::perNodeProceedOnlyWhileAnimating()
{
    QFETCH(int, runMode);
    QFETCH(int, stepState);
    QFETCH(bool, proceed);
    m_scenario->guiStates()->setRunState(runMode);
    m_scenario->guiStates()->setStepState(stepState);
    SNode3D *node = addNode(2);
    node->setMetric(1, nodeMetric(1, 4, QStringLiteral("a")));
    SPerNodeStatisticsDialog dialog(nullptr, Qt::WindowFlags(), node);
    QSignalSpy *spy = spyCommands();
    dialog.checkBoxes().at(0)->click();
    // Calls the slot directly, so the result does not depend on the button being enabled.
    dialog.applyDialog();
    // The interval and the subscription go out in every run state; only the closing command 0
    // depends on it. "1 2 4" is metric 1 of node 2 with tag 4.
    Commands expected{{6, QStringLiteral("100MS")}, {7, QStringLiteral("1 2 4")}};
    if (proceed)
        expected.append({0, QStringLiteral("0")});
    QCOMPARE(commandsOf(*spy), expected);
}

void TestStatisticsDialogs::perNodeGraphOncePerRunAndMetricSet()
{
    SNode3D *seven = addNode(7);
    SNode3D *eight = addNode(8);
    for (SNode3D *node : {seven, eight}) {
        node->setMetric(3, nodeMetric(3, 0, QStringLiteral("Sent")));
        node->setMetric(5, nodeMetric(5, 2, QStringLiteral("Dropped")));
    }
    // Checks the given boxes in a new dialog of the node and applies.
    const auto applyIn = [this](SNode3D *node, QList<int> boxes) {
        // Every call builds a new dialog, so nothing is checked at first and nothing is remembered
        // from the dialog before. It returns the commands of this one Apply, since the spy is new
        // as well.
        SPerNodeStatisticsDialog dialog(nullptr, Qt::WindowFlags(), node);
        for (int i : boxes)
            dialog.checkBoxes().at(i)->click();
        QSignalSpy *spy = spyCommands();
        dialog.applyDialog();
        return commandsOf(*spy);
    };
    applyIn(seven, {0, 1});
    QCOMPARE(tabsOf(m_view.get()).size(), 1);
    // A new dialog subscribes again, but the same graph stays the only one.
    QCOMPARE(applyIn(seven, {1, 0}), (Commands{{6, QStringLiteral("100MS")},
                                               {7, QStringLiteral("3 7 0")},
                                               {7, QStringLiteral("5 7 2")},
                                               {0, QStringLiteral("0")}}));
    QCOMPARE(tabsOf(m_view.get()).size(), 1);
    // Another node, another set, another run: each a graph of its own.
    applyIn(eight, {0, 1});
    // Box 1 is metric 5, so this is the set of 5 alone, a subset of the graph that node 7 already
    // has.
    applyIn(seven, {1});
    m_app->setRunStamp(2000);
    applyIn(seven, {0, 1});
    const auto tabs = tabsOf(m_view.get());
    QStringList titles;
    for (const auto &t : tabs)
        titles << t.first;
    // The tabs in order of opening: node 7 with metrics 3 and 5, node 8 with the same two, node 7
    // with 5 alone, and node 7 with 3 and 5 again under run stamp 2000. The title names just the
    // node, so three tabs share one.
    QCOMPARE(titles, QStringList({"Node (7)", "Node (8)", "Node (7)", "Node (7)"}));
    QCOMPARE(tabs.at(3).second->runStamp(), qint64(2000));
    // No box checked: commands, but no graph.
    applyIn(seven, {});
    QCOMPARE(tabsOf(m_view.get()).size(), 4);

    // A closed graph is gone from the list, so the same choice opens it anew.
    auto *tab = qobject_cast<CGraphWidgetTab *>(m_view->graphTab());
    // Index 3 is the graph of run 2000. The graph in tab 0 has the same node and metrics but
    // belongs to run 1000, so it does not stop the choice from opening a new one below.
    tab->setCurrentIndex(3);
    tab->slotClose();
    QCOMPARE(tabsOf(m_view.get()).size(), 3);
    applyIn(seven, {0, 1});
    QCOMPARE(tabsOf(m_view.get()).size(), 4);
}

void TestStatisticsDialogs::perNodeOkCancelAndNoScenario()
{
    SNode3D *node = addNode(7);
    node->setMetric(3, nodeMetric(3, 0, QStringLiteral("Sent")));
    {
        SPerNodeStatisticsDialog dialog(nullptr, Qt::WindowFlags(), node);
        QSignalSpy *spy = spyCommands();
        dialog.checkBoxes().at(0)->click();
        // Index 4 is Days. Both the unit and a box are changed, so that Cancel has something to
        // discard, and neither the scenario's text nor the metric's flag may show it.
        child<QComboBox>(&dialog, "StatComboBox")->setCurrentIndex(4);
        child<QPushButton>(&dialog, "cancelButton")->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(spy->isEmpty());
        QCOMPARE(m_scenario->dynamicStatisticsInterval(), QStringLiteral("100MS"));
        QVERIFY(!node->metrics().value(3).subscribed);
    }
    {
        SPerNodeStatisticsDialog dialog(nullptr, Qt::WindowFlags(), node);
        QSignalSpy *spy = spyCommands();
        dialog.checkBoxes().at(0)->click();
        child<QPushButton>(&dialog, "okButton")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(commandsOf(*spy), (Commands{{6, QStringLiteral("100MS")},
                                             {7, QStringLiteral("3 7 0")},
                                             {0, QStringLiteral("0")}}));
        QCOMPARE(tabsOf(m_view.get()).size(), 1);
    }
    // Without a current scenario Apply does nothing and keeps the choice.
    SPerNodeStatisticsDialog dialog(nullptr, Qt::WindowFlags(), node);
    QSignalSpy *spy = spyCommands();
    dialog.checkBoxes().at(0)->click();
    // The edits enable Apply, so the click below does reach the dialog and the silence that
    // follows comes from the missing scenario, not from a disabled button.
    child<QSpinBox>(&dialog, "StatIntervalSpinner")->setValue(5);
    // This comes after the dialog is built: its controls and the node still exist, and only the
    // application's current scenario is gone when Apply looks for it.
    m_app->markCurrentScenarioClosing();
    QVERIFY(!m_app->currentScenario());
    child<QPushButton>(&dialog, "applyButton")->click();
    QVERIFY(spy->isEmpty());
    QCOMPARE(m_scenario->dynamicStatisticsInterval(), QStringLiteral("100MS"));
    QVERIFY(dialog.checkBoxes().at(0)->isChecked());
    QVERIFY(child<QPushButton>(&dialog, "applyButton")->isEnabled());
    // The one tab is the graph that OK opened in the block before.
    QCOMPARE(tabsOf(m_view.get()).size(), 1);
}

// A value that came before any definition files an entry holding metric id
// 0 under its real key; the subscription and the graph name the key.
void TestStatisticsDialogs::perNodeEntryWithoutDefinitionIsAskedForByItsKey()
{
    SNode3D *node = addNode(7);
    // Reading through metric() creates the entry under key 9. Its name stays empty, so the row
    // below has a box without text.
    node->metric(9).value = 12;
    SPerNodeStatisticsDialog dialog(nullptr, Qt::WindowFlags(), node);
    QCOMPARE(dialog.checkBoxes().size(), 1);
    QCOMPARE(dialog.checkBoxes().at(0)->text(), QString());
    QSignalSpy *spy = spyCommands();
    dialog.checkBoxes().at(0)->click();
    dialog.applyDialog();
    // Index 1 is the command after the interval. value() returns a default pair when the list is
    // too short, so a missing subscription fails the comparison instead of reading out of range.
    QCOMPARE(commandsOf(*spy).value(1), Command(7, QStringLiteral("9 7 0")));
    const auto tabs = tabsOf(m_view.get());
    QCOMPARE(tabs.size(), 1);
    QCOMPARE(tabs.at(0).second->metricIds(), QList<unsigned>({9}));
}

// The run goes on while the dialog is open: a metric defined meanwhile, with
// a lower id, must not shift the boxes onto other metrics.
void TestStatisticsDialogs::perNodeRowsKeepTheirMetricsWhileTheTableGrows()
{
    SNode3D *node = addNode(7);
    node->setMetric(5, nodeMetric(5, 2, QStringLiteral("Dropped")));
    SPerNodeStatisticsDialog dialog(nullptr, Qt::WindowFlags(), node);
    // Filed after the dialog was built and sorted before metric 5. A dialog that looked its rows
    // up by position at Apply would now ask for "1 7 9" instead of "5 7 2".
    node->setMetric(1, nodeMetric(1, 9, QStringLiteral("Late")));
    QSignalSpy *spy = spyCommands();
    dialog.checkBoxes().at(0)->click();
    dialog.applyDialog();
    QCOMPARE(commandsOf(*spy).value(1), Command(7, QStringLiteral("5 7 2")));
    QVERIFY(!node->metrics().value(1).subscribed);
    QCOMPARE(tabsOf(m_view.get()).at(0).second->metricIds(), QList<unsigned>({5}));
}

// ---- the system-wide dialog -----------------------------------------------------------------

void TestStatisticsDialogs::systemWideControls()
{
    // Defined with the higher id first, so the rows checked below prove that the boxes are ordered
    // by metric id: Delay with 2, then Throughput with 4.
    m_scenario->addMetricDefinition(scenarioMetric(4, 0, QStringLiteral(" Throughput ")));
    m_scenario->addMetricDefinition(scenarioMetric(2, 0, QStringLiteral("Delay")));
    SSystemWideStatisticsDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Scenario Dynamic Statistics"));
    QVERIFY(child<QGridLayout>(&dialog, "systemWideMetricLayout"));
    QVERIFY(child<QGroupBox>(&dialog, "metricGroup"));
    QCOMPARE(dialog.checkBoxes().size(), 2);
    QCOMPARE(dialog.checkBoxes().at(0)->text(), QStringLiteral("Delay"));
    QCOMPARE(dialog.checkBoxes().at(1)->text(), QStringLiteral("Throughput"));
    for (QComboBox *mode : dialog.modeBoxes()) {
        QCOMPARE(mode->count(), 2);
        QCOMPARE(mode->itemText(0), QStringLiteral("Per Node"));
        QCOMPARE(mode->itemText(1), QStringLiteral("Aggregate"));
        QCOMPARE(mode->currentIndex(), 0);
    }
    auto *apply = child<QPushButton>(&dialog, "applyButton");
    QVERIFY(apply->isDefault() && !apply->isEnabled());
    // Checked by a program as much as by a click, and a mode change, each
    // enable Apply.
    dialog.checkBoxes().at(0)->setChecked(true);
    QVERIFY(apply->isEnabled());
    // Cleared by hand so that the mode change below has to enable Apply by itself.
    apply->setEnabled(false);
    dialog.modeBoxes().at(1)->setCurrentIndex(1);
    QVERIFY(apply->isEnabled());
}

void TestStatisticsDialogs::systemWideSplitsMetricsIntoTwoGraphs()
{
    // The ids are deliberately out of order, so that a totals graph which sorted its nodes would
    // fail the comparison with 7, 3, 5 below.
    addNode(7);
    addNode(3);
    addNode(5);
    m_scenario->addMetricDefinition(scenarioMetric(1, 10, QStringLiteral("Sent")));
    m_scenario->addMetricDefinition(scenarioMetric(2, 20, QStringLiteral("Delay")));
    m_scenario->addMetricDefinition(scenarioMetric(3, 30, QStringLiteral("Dropped")));
    SSystemWideStatisticsDialog dialog;
    QSignalSpy *spy = spyCommands();
    for (QCheckBox *box : dialog.checkBoxes())
        box->setChecked(true);
    // Row 1, metric 2, is switched to Aggregate while the other two stay on Per Node. That divides
    // the checked metrics into 1 and 3 for the totals graph and 2 for the aggregate graph.
    dialog.modeBoxes().at(1)->setCurrentIndex(1);
    auto *apply = child<QPushButton>(&dialog, "applyButton");
    apply->click();

    // The mode has no influence on the commands: all three metrics are asked for in the same form
    // and in row order. Only the graphs differ by mode.
    QCOMPARE(commandsOf(*spy), (Commands{{6, QStringLiteral("100MS")},
                                         {7, QStringLiteral("1 0 10")},
                                         {7, QStringLiteral("2 0 20")},
                                         {7, QStringLiteral("3 0 30")},
                                         {0, QStringLiteral("0")}}));
    for (int id : {1, 2, 3})
        QVERIFY(m_scenario->dynamicStatistics().value(id).subscribed);
    for (QCheckBox *box : dialog.checkBoxes())
        QVERIFY(!box->isChecked());
    for (QComboBox *mode : dialog.modeBoxes())
        QCOMPARE(mode->currentIndex(), 0);
    QVERIFY(!apply->isEnabled());

    const auto tabs = tabsOf(m_view.get());
    QCOMPARE(tabs.size(), 2);
    QCOMPARE(tabs.at(0).first, QStringLiteral("System Wide Per Node Totals"));
    QCOMPARE(tabs.at(1).first, QStringLiteral("System Wide Aggregate Graph"));
    auto *totals = qobject_cast<CSystemWidePerNodeTotalsGraph *>(tabs.at(0).second);
    QVERIFY(totals);
    // qobject_cast also accepts a derived class, so the meta object is compared to make sure the
    // graph is of exactly this kind.
    QCOMPARE(totals->metaObject(), &CSystemWidePerNodeTotalsGraph::staticMetaObject);
    QCOMPARE(totals->metricIds(), QList<unsigned>({1, 3}));
    QCOMPARE(totals->metricName(1), QStringLiteral("Dropped"));
    // Every node of the scenario, in the scenario's order.
    QCOMPARE(totals->nodeCount(), 3u);
    QCOMPARE(QList<int>({totals->nodeIdAt(0), totals->nodeIdAt(1), totals->nodeIdAt(2)}), QList<int>({7, 3, 5}));
    auto *aggregate = qobject_cast<CSystemWideAggregateGraph *>(tabs.at(1).second);
    QVERIFY(aggregate);
    QCOMPARE(aggregate->metaObject(), &CSystemWideAggregateGraph::staticMetaObject);
    QCOMPARE(aggregate->metricIds(), QList<unsigned>({2}));
    QCOMPARE(aggregate->metricName(0), QStringLiteral("Delay"));
    QCOMPARE(aggregate->runStamp(), qint64(1000));
    QVERIFY(totals->isBuilt() && aggregate->isBuilt());
    QCOMPARE(m_view->graphWidgetList().size(), 2);
}

void TestStatisticsDialogs::systemWideGraphsOncePerRunAndMetricSet()
{
    addNode(1);
    for (int id : {1, 2, 3})
        m_scenario->addMetricDefinition(scenarioMetric(id, 0, QStringLiteral("m%1").arg(id)));
    // One dialog serves all the choices. That works because each Apply unchecks every box and puts
    // the modes back to Per Node, so a choice consists of its own picks only.
    SSystemWideStatisticsDialog dialog;
    // Checks the metrics with their modes and applies; the tab titles after.
    const auto choose = [&](QList<std::pair<int, int>> picks) {
        // A pick is a row and a mode, where 0 is Per Node and 1 is Aggregate. Row r holds metric r
        // + 1, so {0, 1} and {2, 1} choose metrics 1 and 3 as aggregates.
        for (const auto &[row, mode] : picks) {
            dialog.checkBoxes().at(row)->setChecked(true);
            dialog.modeBoxes().at(row)->setCurrentIndex(mode);
        }
        dialog.applyDialog();
        QStringList titles;
        for (const auto &t : tabsOf(m_view.get()))
            titles << t.first;
        return titles;
    };
    const QString totals = QStringLiteral("System Wide Per Node Totals");
    const QString aggregate = QStringLiteral("System Wide Aggregate Graph");
    // Only aggregates: no totals graph.
    QCOMPARE(choose({{0, 1}, {2, 1}}), QStringList({aggregate}));
    // The same set in another order is the same graph.
    QCOMPARE(choose({{2, 1}, {0, 1}}), QStringList({aggregate}));
    // A per-node graph of the same set is another kind of graph.
    QCOMPARE(choose({{0, 0}, {2, 0}}), QStringList({aggregate, totals}));
    // Metric 1 alone is another set than 1 and 3, so this aggregate graph is new.
    QCOMPARE(choose({{0, 1}}), QStringList({aggregate, totals, aggregate}));
    m_app->setRunStamp(1001);
    // The same aggregate choice as the first one, but under run stamp 1001, so the graph of the
    // former run does not count as already open.
    QCOMPARE(choose({{0, 1}, {2, 1}}), QStringList({aggregate, totals, aggregate, aggregate}));
    QCOMPARE(sorted(tabsOf(m_view.get()).at(3).second->metricIds()), QList<unsigned>({1, 3}));
}

// A metric subscribed by an earlier dialog is not asked for again, checked
// or not; the graph still opens.
void TestStatisticsDialogs::systemWideStartsFromTheSubscribedFlags()
{
    addNode(1);
    m_scenario->addMetricDefinition(scenarioMetric(1, 5, QStringLiteral("old"), true));
    m_scenario->addMetricDefinition(scenarioMetric(2, 6, QStringLiteral("new")));
    SSystemWideStatisticsDialog dialog;
    QSignalSpy *spy = spyCommands();
    // Nothing is checked: metric 1 is already flagged as subscribed and metric 2 is not chosen, so
    // only the interval and command 0 are sent.
    dialog.applyDialog();
    QCOMPARE(commandsOf(*spy), (Commands{{6, QStringLiteral("100MS")}, {0, QStringLiteral("0")}}));
    // The tab is created with the first graph, so an Apply without a choice leaves the view
    // without one.
    QVERIFY(m_view->graphTab() == nullptr);
    spy->clear();
    dialog.checkBoxes().at(0)->setChecked(true);
    dialog.checkBoxes().at(1)->setChecked(true);
    dialog.applyDialog();
    QCOMPARE(commandsOf(*spy), (Commands{{6, QStringLiteral("100MS")},
                                         {7, QStringLiteral("2 0 6")},
                                         {0, QStringLiteral("0")}}));
    QCOMPARE(tabsOf(m_view.get()).size(), 1);
    // The graph holds both metrics, although only metric 2 had to be subscribed.
    QCOMPARE(tabsOf(m_view.get()).at(0).second->metricIds(), QList<unsigned>({1, 2}));

    // A new run empties the table while a dialog is open: its rows name
    // metrics that are gone and ask for nothing.
    m_scenario->addMetricDefinition(scenarioMetric(3, 7, QStringLiteral("third")));
    // Built while the table still has three entries, so it has three rows. Clearing the table
    // below takes the entries away but leaves the rows.
    SSystemWideStatisticsDialog open;
    m_scenario->dynamicStatistics().clear();
    spy->clear();
    // Row 2 is metric 3, the only one never subscribed. With row 0 or 1 the missing command could
    // be explained by the flags the dialog started from.
    open.checkBoxes().at(2)->setChecked(true);
    open.applyDialog();
    QCOMPARE(commandsOf(*spy), (Commands{{6, QStringLiteral("100MS")}, {0, QStringLiteral("0")}}));
    SSystemWideStatisticsDialog fresh;
    QVERIFY(fresh.checkBoxes().isEmpty());
}

void TestStatisticsDialogs::systemWideWithoutScenario()
{
    m_scenario->addMetricDefinition(scenarioMetric(1, 0, QStringLiteral("m")));
    QSignalSpy *spy = spyCommands();
    // The scenario goes before the dialog is built, unlike in the per-node test, so the dialog
    // comes up with its title but without any controls.
    m_app->markCurrentScenarioClosing();
    SSystemWideStatisticsDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Scenario Dynamic Statistics"));
    QVERIFY(dialog.checkBoxes().isEmpty());
    QVERIFY(!child<QSpinBox>(&dialog, "StatIntervalSpinner"));
    QVERIFY(!child<QPushButton>(&dialog, "applyButton"));
    // These are called directly, as there are no buttons to click. Each must cope with the
    // controls not having been created.
    dialog.SlotValueChanged();
    dialog.applyDialog();
    dialog.acceptDialog();
    QVERIFY(spy->isEmpty());
}

// ---- the configure menu's command ------------------------------------------------------------

void TestStatisticsDialogs::menuCommand()
{
    QAction *action = m_app->guiLayout()->action(QStringLiteral("V3D.MN.globalDynamicStatistics"));
    QVERIFY(action);
    QVERIFY(action->isEnabled());
    QVERIFY(action->toolTip() != QLatin1String("Not available yet"));

    // No metric defined yet: a box says so, and no dialog runs.
    bool dialogRan = false;
    // Running a modal dialog would block trigger(), so the check is queued beforehand and would
    // fire inside the dialog's own event loop. If a dialog did appear, rejecting it would let the
    // test go on and fail instead of hanging.
    QTimer::singleShot(0, m_app, [&dialogRan] {
        if (auto *dialog = qobject_cast<SSystemWideStatisticsDialog *>(QApplication::activeModalWidget())) {
            dialogRan = true;
            dialog->reject();
        }
    });
    action->trigger();
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().at(0).icon, QMessageBox::Information);
    QCOMPARE(m_boxes->boxes().at(0).title, QStringLiteral("Scenario Dynamic Statistics"));
    QCOMPARE(m_boxes->boxes().at(0).text, QStringLiteral("There are no dynamic statistics in the scenario."));
    QCOMPARE(m_boxes->boxes().at(0).buttons, QList<QMessageBox::StandardButton>({QMessageBox::Ok}));
    // Without a dialog nothing has run the event loop since the timer was started. This lets the
    // queued check run before its result is read.
    QCoreApplication::processEvents();
    QVERIFY(!dialogRan);

    // With metrics the dialog runs modally, with the icon, and is answered.
    m_scenario->addMetricDefinition(scenarioMetric(1, 0, QStringLiteral("m")));
    QSignalSpy *spy = spyCommands();
    bool answered = false;
    QTimer::singleShot(0, m_app, [&answered] {
        auto *dialog = qobject_cast<SSystemWideStatisticsDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The flag is checked after trigger() returns, which proves that the dialog was really
        // open and that the steps below were reached.
        answered = true;
        QVERIFY(!dialog->windowIcon().isNull());
        QCOMPARE(dialog->checkBoxes().size(), 1);
        dialog->checkBoxes().at(0)->setChecked(true);
        // This click ends the modal loop, so the trigger() below returns with the commands already
        // recorded and the graph open.
        dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    });
    action->trigger();
    QVERIFY(answered);
    // Still the one box from the first part: with a metric defined, the message is not shown
    // again.
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(commandsOf(*spy).value(1), Command(7, QStringLiteral("1 0 0")));
    QCOMPARE(tabsOf(m_view.get()).size(), 1);

    // Without a current scenario the command does nothing at all.
    m_app->markCurrentScenarioClosing();
    spy->clear();
    // Looks for any modal widget this time, not just the statistics dialog, because the command
    // must open nothing at all.
    QTimer::singleShot(0, m_app, [&dialogRan] {
        if (QApplication::activeModalWidget()) {
            dialogRan = true;
            QApplication::activeModalWidget()->close();
        }
    });
    action->trigger();
    QCoreApplication::processEvents();
    QVERIFY(!dialogRan);
    QCOMPARE(m_boxes->boxes().size(), 1);
    QVERIFY(spy->isEmpty());
}

QTEST_MAIN(TestStatisticsDialogs)
#include "tst_statisticsdialogs.moc"
