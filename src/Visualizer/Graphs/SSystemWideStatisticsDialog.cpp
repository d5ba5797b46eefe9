/*
 * Offers the scenario's metrics for subscription across the whole system, each with a choice
 * between a per-node totals graph and an aggregate graph. The constructor copies the scenario's
 * metric table into parallel lists, one row per metric; Apply and OK then send the interval and
 * the new subscriptions and open up to two graphs, one per chosen kind. It shares its frame,
 * interval text and simulator commands with the per-node dialog. Without a scenario at
 * construction it stays an empty window whose control pointers are null.
 */
#include "Visualizer/Graphs/SSystemWideStatisticsDialog.h"

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Graphs/CGraphWidgetTab.h"
#include "Visualizer/Graphs/CSystemWideAggregateGraph.h"
#include "Visualizer/Graphs/CSystemWidePerNodeTotalsGraph.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Views/SSplitViewWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>

#include <memory>

using namespace SDynamicStatistics;

namespace {

// Gives a new graph of the metrics its run stamp, metric ids and names, in
// list order; the names come from the scenario's table as it stands now.
void describeMetrics(CSystemWidePerNodeTotalsGraph *graph, const QList<unsigned> &ids,
                     S3DVisualizerScenario *scenario)
{
    // Both graph kinds pass through here, since the aggregate graph converts to the totals graph.
    // A metric that has left the table gets a default entry's name instead of failing.
    graph->setMetricCount(unsigned(ids.size()));
    for (int k = 0; k < ids.size(); ++k) {
        graph->setMetricId(k, ids.at(k));
        graph->setMetricName(unsigned(k), scenario->dynamicStatistics().value(int(ids.at(k))).name);
    }
}

} // namespace

SSystemWideStatisticsDialog::SSystemWideStatisticsDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setWindowTitle(tr("Scenario Dynamic Statistics"));
    S3DVisualizerScenario *scenario = SVisualizerApp::activeScenario();
    // Leaves before the frame is built, so the buttons and the interval row stay null;
    // SlotValueChanged() and apply() check for that.
    if (!scenario)
        return;

    QGroupBox *group = SDynamicStatistics::buildFrame(this, Qt::AlignTop, &m_buttons);
    auto *metrics = static_cast<QGridLayout *>(group->layout());

    int row = 0;
    const QMap<int, SScenarioMetric> &table = scenario->dynamicStatistics();
    for (auto it = table.cbegin(); it != table.cend(); ++it, ++row) {
        auto *box = new QCheckBox(it.value().name.trimmed(), group);
        auto *mode = new QComboBox(group);
        mode->addItems({tr("Per Node"), tr("Aggregate")});
        // Set before the signals are connected, so building the rows does not report changes.
        mode->setCurrentIndex(PerNode);
        mode->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
        metrics->addWidget(box, row, 0);
        metrics->addWidget(mode, row, 1);
        // Unlike clicked, stateChanged also fires on setChecked(), which is why applyDialog() has
        // to disable Apply after its resets.
        connect(box, &QCheckBox::stateChanged, this, &SSystemWideStatisticsDialog::SlotValueChanged);
        connect(mode, &QComboBox::currentIndexChanged, this, &SSystemWideStatisticsDialog::SlotValueChanged);
        m_metricIds.append(it.key());
        m_checkBoxes.append(box);
        m_modeBoxes.append(mode);
        // Starts from the scenario's own record, so a metric subscribed through an earlier dialog
        // is not asked for again but can still be checked and graphed.
        m_subscribed.append(it.value().subscribed);
    }
    // Comes after the last metric row, and is filled before connectControls() so that its starting
    // values do not enable Apply.
    m_interval.build(group, metrics, row, tr("Update Interval Time"), scenario->dynamicStatisticsInterval());
    SDynamicStatistics::connectControls(this, m_buttons, m_interval);
}

SSystemWideStatisticsDialog::~SSystemWideStatisticsDialog() = default;

void SSystemWideStatisticsDialog::SlotValueChanged()
{
    if (m_buttons.apply)
        m_buttons.apply->setEnabled(true);
}

void SSystemWideStatisticsDialog::applyDialog()
{
    // Without a scenario nothing was sent: the choices stay for a later try.
    if (!apply())
        return;
    for (QCheckBox *box : std::as_const(m_checkBoxes))
        box->setChecked(false);
    for (QComboBox *mode : std::as_const(m_modeBoxes))
        mode->setCurrentIndex(PerNode);
    // Last: resetting the boxes reports changes of its own.
    m_buttons.apply->setEnabled(false);
}

// The dialog closes even when apply() could do nothing.
void SSystemWideStatisticsDialog::acceptDialog()
{
    apply();
    accept();
}

// Works in a fixed order: interval, subscriptions, proceed, graphs. The graphs come from the boxes
// as they stand, so the caller may reset them only after this returns.
bool SSystemWideStatisticsDialog::apply()
{
    S3DVisualizerScenario *scenario = SVisualizerApp::activeScenario();
    // A dialog made without a scenario has no controls to read.
    if (!scenario || !m_interval.spinBox)
        return false;
    const QString interval = m_interval.text();
    scenario->setDynamicStatisticsInterval(interval);
    sendCommand(scenario, SEventReceiver::StatisticsInterval, interval);

    // The simulator knows no unsubscription: a metric is asked for once, and
    // an unchecked box sends nothing.
    QMap<int, SScenarioMetric> &table = scenario->dynamicStatistics();
    for (int i = 0; i < m_checkBoxes.size(); ++i) {
        if (!m_checkBoxes.at(i)->isChecked() || m_subscribed.at(i))
            continue;
        // The table may have been emptied since the rows were made; a metric no longer in it is
        // skipped and stays unmarked.
        auto entry = table.find(m_metricIds.at(i));
        if (entry == table.end())
            continue;
        // The same three numbers as in the per-node dialog, with 0 in the node's place: key 7 with
        // tag 2 is sent as "7 0 2".
        sendCommand(scenario, SEventReceiver::StatisticsSubscription,
                    QString::asprintf("%d %d %d", entry.key(), 0, entry.value().tag));
        m_subscribed[i] = true;
        // Written through the reference into the scenario's table, where the next dialog reads it
        // when it fills m_subscribed.
        entry.value().subscribed = true;
    }
    sendProceedWhenAnimating(scenario);
    openGraphs(scenario);
    return true;
}

// Sorts the checked metrics by their mode box into two lists, and each list that is not empty
// becomes one graph. Metrics 1 and 4 on Per Node and 6 on Aggregate give a totals graph of 1 and 4
// and an aggregate graph of 6.
void SSystemWideStatisticsDialog::openGraphs(S3DVisualizerScenario *scenario)
{
    QList<unsigned> totals;
    QList<unsigned> aggregate;
    for (int i = 0; i < m_checkBoxes.size(); ++i) {
        if (!m_checkBoxes.at(i)->isChecked())
            continue;
        (m_modeBoxes.at(i)->currentIndex() == Aggregate ? aggregate : totals).append(unsigned(m_metricIds.at(i)));
    }
    if (totals.isEmpty() && aggregate.isEmpty())
        return;
    SSplitViewWidget *view = SVisualizerApp::activeSplitView();
    CGraphWidgetTab *tab = ensureGraphTab(view);
    if (!tab)
        return;

    const qint64 stamp = SVisualizerApp::existingInstance()->runStamp();
    // An open graph with the same metrics from this run is kept rather than doubled; a different
    // run stamp makes it count as another graph.
    if (!totals.isEmpty() && !hasEquivalentGraph(CSystemWidePerNodeTotalsGraph::staticMetaObject, stamp, totals)) {
        auto *graph = new CSystemWidePerNodeTotalsGraph;
        graph->setRunStamp(stamp);
        view->addGraph(graph);
        const QList<SNode3D *> &nodes = scenario->nodes();
        graph->setNodeCount(unsigned(nodes.size()));
        // Slots follow the scenario's node order, and a null node keeps its slot with id 0, so the
        // slots after it do not shift.
        for (int k = 0; k < nodes.size(); ++k)
            graph->setNodeId(unsigned(k), nodes.at(k) ? nodes.at(k)->id() : 0);
        // The metrics are filled in before ensureBuilt(), as in the per-node dialog.
        describeMetrics(graph, totals, scenario);
        graph->ensureBuilt();
        tab->addGraphTab(graph, QStringLiteral("System Wide Per Node Totals"));
    }
    if (!aggregate.isEmpty()
        && !hasEquivalentGraph(CSystemWideAggregateGraph::staticMetaObject, stamp, aggregate)) {
        auto *graph = new CSystemWideAggregateGraph;
        graph->setRunStamp(stamp);
        view->addGraph(graph);
        describeMetrics(graph, aggregate, scenario);
        graph->ensureBuilt();
        tab->addGraphTab(graph, QStringLiteral("System Wide Aggregate Graph"));
    }
    // Reached even when both graphs existed already, so Apply still brings a hidden pane back into
    // view.
    tab->show();
}
