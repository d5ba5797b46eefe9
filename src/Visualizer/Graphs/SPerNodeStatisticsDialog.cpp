/*
 * Lets the user pick metrics of one node, and supplies the helpers that the system-wide dialog
 * shares. The constructor copies the node's metric ids into lists that run parallel to the check
 * boxes, and connects the controls last. Apply and OK both go through apply(), which stores and
 * sends the interval, subscribes to newly checked metrics, sends the proceed command if the run
 * state calls for it, and then graphs the checked metrics. The interval travels as text such as
 * "100MS" between the controls, the scenario and the simulator command.
 */
#include "Visualizer/Graphs/SPerNodeStatisticsDialog.h"

#include "Manager/StartUp.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Graphs/CGraphWidget.h"
#include "Visualizer/Graphs/CGraphWidgetTab.h"
#include "Visualizer/Graphs/CPerNodeAggregateGraph.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/Views/SSplitViewWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>

#include <algorithm>

namespace SDynamicStatistics {

namespace {

// An entry's position in kUnits is the unit number used by Interval, intervalUnitSuffix() and the
// combo box, so reordering the table changes all three together.
struct Unit
{
    const char *text;
    const char *suffix;
};

// Combo order; "MS" comes before "S" and "M" so that milliseconds are never
// read as seconds or minutes.
constexpr Unit kUnits[] = {
    {"Milliseconds", "MS"}, {"Seconds", "S"}, {"Minutes", "M"}, {"Hours", "H"}, {"Days", "D"}};
constexpr int kUnitCount = int(std::size(kUnits));

} // namespace

QStringList intervalUnitTexts()
{
    QStringList texts;
    for (const Unit &unit : kUnits)
        texts << QString::fromLatin1(unit.text);
    return texts;
}

// A unit outside the table, such as the -1 of a combo box without a selection, gives an empty
// suffix instead of reading past the array.
QString intervalUnitSuffix(int unit)
{
    return unit >= 0 && unit < kUnitCount ? QString::fromLatin1(kUnits[unit].suffix) : QString();
}

// The first suffix found in table order decides the unit, and its length is cut from the end
// before the rest is read as a number. "100MS" matches "MS" at once and gives 100 with unit 0;
// "5S" fails on "MS", matches "S" and gives 5 with unit 1.
Interval parseInterval(const QString &text)
{
    Interval interval;
    QString count = text;
    for (int unit = 0; unit < kUnitCount; ++unit) {
        const QString suffix = QString::fromLatin1(kUnits[unit].suffix);
        if (text.contains(suffix)) {
            interval.unit = unit;
            count.chop(suffix.size());
            break;
        }
    }
    bool ok = false;
    const int value = count.toInt(&ok);
    interval.value = ok ? value : 0;
    return interval;
}

// The inverse of parseInterval(): 5 and unit 1 give "5S".
QString intervalText(int value, int unit)
{
    return QString::number(value) + intervalUnitSuffix(unit);
}

CGraphWidgetTab *ensureGraphTab(SSplitViewWidget *view)
{
    if (!view)
        return nullptr;
    // The cast yields null when the view has no graph pane yet, and only then is a new one made,
    // so repeated calls return the same pane.
    if (auto *tab = qobject_cast<CGraphWidgetTab *>(view->graphTab()))
        return tab;
    auto *tab = new CGraphWidgetTab;
    // The container places the pane in its splitter, below the views.
    view->setGraphTab(tab);
    tab->setMinimumHeight(20);
    view->setChildrenCollapsible(false);
    // Counted after the pane went in, so that it gets an equal share of the height: 600 pixels and
    // two children give 300 each.
    const int children = view->count();
    if (children > 0)
        view->setSizes(QList<int>(children, view->height() / children));
    return tab;
}

// The id list is taken by value because it is sorted here; the caller's order, which sets the
// order of metrics in its graph, stays as it was.
bool hasEquivalentGraph(const QMetaObject &graphClass, qint64 runStamp, QList<unsigned> metricIds, int node)
{
    std::sort(metricIds.begin(), metricIds.end());
    for (const QPointer<CGraphWidget> &graph : graphWidgetList()) {
        // Comparing meta objects demands the exact class. A cast would also accept derived
        // classes, and the aggregate graph would then pass for the totals graph it can be
        // converted to.
        if (!graph || graph->metaObject() != &graphClass || graph->runStamp() != runStamp)
            continue;
        if (node >= 0) {
            auto *perNode = qobject_cast<CPerNodeAggregateGraph *>(graph.data());
            if (!perNode || perNode->nodeId() != node)
                continue;
        }
        // Both lists are sorted before the comparison, so 4, 1 equals 1, 4, while a graph that
        // shows only part of the metrics, or more of them, does not match.
        QList<unsigned> shown = graph->metricIds();
        std::sort(shown.begin(), shown.end());
        if (shown == metricIds)
            return true;
    }
    return false;
}

// Each link on the way to the receiver may be missing, in which case the command is dropped
// without a report to the caller.
void sendCommand(S3DVisualizerScenario *scenario, SEventReceiver::SCommandType type, const QString &text)
{
    SEventProcessor *processor = scenario ? scenario->eventProcessor() : nullptr;
    if (SEventReceiver *receiver = processor ? processor->eventReceiver() : nullptr)
        receiver->slotCommandForSimulator(type, text);
}

void sendProceedWhenAnimating(S3DVisualizerScenario *scenario)
{
    const SGuiStates *states = scenario ? scenario->guiStates() : nullptr;
    if (states && states->runMode() == 3 && states->stepState() == 0)
        sendCommand(scenario, SEventReceiver::Proceed, QStringLiteral("0"));
}

// Sets the starting values before connectControls() hooks up the signals, so filling the row does
// not count as a change by the user.
void IntervalRow::build(QWidget *owner, QGridLayout *grid, int row, const QString &label, const QString &interval)
{
    grid->addWidget(new QLabel(label, owner), row, 0);
    spinBox = new QSpinBox(owner);
    spinBox->setObjectName(QStringLiteral("StatIntervalSpinner"));
    // The spin box clamps what it is given: a stored count of 2000000 would show, and be sent
    // again, as 1000000.
    spinBox->setRange(0, 1000000);
    grid->addWidget(spinBox, row, 1);
    unitBox = new QComboBox(owner);
    unitBox->setObjectName(QStringLiteral("StatComboBox"));
    unitBox->addItems(intervalUnitTexts());
    grid->addWidget(unitBox, row, 2);
    const Interval parsed = parseInterval(interval);
    unitBox->setCurrentIndex(parsed.unit);
    spinBox->setValue(parsed.value);
}

QString IntervalRow::text() const
{
    return intervalText(spinBox->value(), unitBox->currentIndex());
}

// The returned group already carries a QGridLayout, which both dialogs rely on when they cast
// group->layout() without a check.
QGroupBox *buildFrame(QDialog *owner, Qt::Alignment metricAlignment, ButtonRow *buttons)
{
    auto *layout = new QGridLayout(owner);
    layout->setObjectName(QStringLiteral("systemWideMetricLayout"));
    layout->setContentsMargins(11, 11, 11, 11);
    layout->setSpacing(6);

    auto *scroll = new QScrollArea(owner);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *group = new QGroupBox(scroll);
    group->setObjectName(QStringLiteral("metricGroup"));
    group->setFlat(false);
    group->setCheckable(false);
    auto *metrics = new QGridLayout(group);
    metrics->setSpacing(10);
    metrics->setAlignment(metricAlignment);
    // The group needs its layout before the scroll area takes it over; with a layout added later
    // the contents would not show.
    scroll->setWidget(group);
    layout->addWidget(scroll, 0, 0);
    layout->addLayout(buttons->build(owner), 1, 0);
    return group;
}

// The row starts without a parent and is adopted when buildFrame() adds it to the dialog's layout.
// The buttons belong to the owner from the start.
QHBoxLayout *ButtonRow::build(QWidget *owner)
{
    auto *row = new QHBoxLayout;
    row->addStretch(200);
    apply = new QPushButton(QStringLiteral("Apply"), owner);
    apply->setObjectName(QStringLiteral("applyButton"));
    apply->setDefault(true);
    apply->setEnabled(false);
    ok = new QPushButton(QDialog::tr("&OK"), owner);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setShortcut(QKeySequence(QStringLiteral("Alt+O")));
    cancel = new QPushButton(QDialog::tr("&Cancel"), owner);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setShortcut(QKeySequence(QStringLiteral("Alt+C")));
    row->addWidget(apply);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

} // namespace SDynamicStatistics

using namespace SDynamicStatistics;

// The node id is copied because the title, the commands and the graph need it, while the node
// itself may vanish. Without a node the id is 0 and the dialog holds just the interval row.
SPerNodeStatisticsDialog::SPerNodeStatisticsDialog(QWidget *parent, Qt::WindowFlags flags, SNode3D *node)
    : QDialog(parent, flags)
    , m_node(node)
    , m_nodeId(node ? node->id() : 0)
{
    setWindowTitle(QStringLiteral("Node (") + QString::number(m_nodeId) + QStringLiteral(") : Dynamic Statistics"));
    setWindowIcon(QIcon(kelioHome() + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png")));

    QGroupBox *group = SDynamicStatistics::buildFrame(this, Qt::AlignLeft, &m_buttons);
    auto *metrics = static_cast<QGridLayout *>(group->layout());

    int row = 0;
    if (node) {
        for (auto it = node->metrics().cbegin(); it != node->metrics().cend(); ++it, ++row) {
            auto *box = new QCheckBox(it.value().name.trimmed(), group);
            metrics->addWidget(box, row, 0);
            // The clicked signal comes from the user alone, not from setChecked(), so clearing the
            // boxes after Apply does not enable the button again.
            connect(box, &QCheckBox::clicked, this, &SPerNodeStatisticsDialog::SlotValueChanged);
            // Index i must mean the same metric in the three lists, so they grow together here and
            // nowhere else.
            m_metricIds.append(it.key());
            m_checkBoxes.append(box);
            m_subscribed.append(false);
        }
    }
    S3DVisualizerScenario *scenario = SVisualizerApp::activeScenario();
    // The loop has left row one past the last metric, which puts the interval below them. Without
    // a scenario the row starts at 100 milliseconds.
    m_interval.build(group, metrics, row, tr("Update Interval"),
                     scenario ? scenario->dynamicStatisticsInterval() : QStringLiteral("100MS"));
    SDynamicStatistics::connectControls(this, m_buttons, m_interval);
}

SPerNodeStatisticsDialog::~SPerNodeStatisticsDialog() = default;

SNode3D *SPerNodeStatisticsDialog::node() const
{
    return m_node.data();
}

void SPerNodeStatisticsDialog::SlotValueChanged()
{
    m_buttons.apply->setEnabled(true);
}

void SPerNodeStatisticsDialog::applyDialog()
{
    // Without a scenario nothing was sent: the choices stay for a later try.
    if (!apply())
        return;
    for (QCheckBox *box : std::as_const(m_checkBoxes))
        box->setChecked(false);
    m_buttons.apply->setEnabled(false);
}

// Closes the dialog whatever apply() returns, unlike applyDialog(), which keeps the choices when
// there was no scenario.
void SPerNodeStatisticsDialog::acceptDialog()
{
    apply();
    accept();
}

bool SPerNodeStatisticsDialog::apply()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    if (!scenario)
        return false;
    const QString interval = m_interval.text();
    // Stored in the scenario as well as sent, so the next dialog opens with this interval.
    scenario->setDynamicStatisticsInterval(interval);
    sendCommand(scenario, SEventReceiver::StatisticsInterval, interval);

    // The simulator knows no unsubscription: a box asks for its metric only
    // once per dialog, and an unchecked box sends nothing.
    for (int i = 0; i < m_checkBoxes.size(); ++i) {
        if (!m_checkBoxes.at(i)->isChecked() || m_subscribed.at(i) || !m_node)
            continue;
        // The table is looked up anew because it may have changed since the boxes were made. A
        // metric not found is skipped without being marked, so a later Apply can still ask for it.
        auto entry = m_node->metrics().find(m_metricIds.at(i));
        if (entry == m_node->metrics().end())
            continue;
        // The key, not the entry's own id: an entry filed by a value before
        // any definition holds id 0, yet the simulator reports it by its key.
        sendCommand(scenario, SEventReceiver::StatisticsSubscription,
                    QString::asprintf("%d %d %d", int(entry.key()), m_nodeId, entry.value().tag));
        m_subscribed[i] = true;
        entry.value().subscribed = true;
    }
    sendProceedWhenAnimating(scenario);
    openGraph(scenario);
    return true;
}

// Graphs the checked boxes, including metrics subscribed earlier, so a metric can be graphed again
// in a new combination. It must run before applyDialog() clears the boxes.
void SPerNodeStatisticsDialog::openGraph(S3DVisualizerScenario *scenario)
{
    if (!scenario || m_metricIds.isEmpty())
        return;
    // Holds positions in the parallel lists, not metric ids: with boxes 0 and 2 checked, graph
    // slots 0 and 1 take their ids from m_metricIds at 0 and 2.
    QList<int> checked;
    for (int i = 0; i < m_checkBoxes.size(); ++i)
        if (m_checkBoxes.at(i)->isChecked())
            checked.append(i);
    if (checked.isEmpty())
        return;
    SSplitViewWidget *view = SVisualizerApp::activeSplitView();
    CGraphWidgetTab *tab = ensureGraphTab(view);
    if (!tab)
        return;

    const qint64 stamp = SVisualizerApp::existingInstance()->runStamp();
    // Owned here until it proves to be new. The graph is described first because the duplicate
    // check reads its metric ids, and the early return below then frees it.
    auto graph = std::make_unique<CPerNodeAggregateGraph>();
    graph->setRunStamp(stamp);
    graph->setFirstNodeId(m_nodeId);
    graph->setMetricCount(unsigned(checked.size()));
    for (int k = 0; k < checked.size(); ++k) {
        const qint32 id = m_metricIds.at(checked.at(k));
        graph->setMetricId(k, unsigned(id));
        graph->setMetricName(unsigned(k), m_node ? m_node->metrics().value(id).name : QString());
    }
    if (hasEquivalentGraph(CPerNodeAggregateGraph::staticMetaObject, stamp, graph->metricIds(), m_nodeId))
        return;

    // From here on the graph is handed to the view and the tab, so the local owner must let go of
    // it.
    CPerNodeAggregateGraph *shown = graph.release();
    view->addGraph(shown);
    shown->ensureBuilt();
    tab->addGraphTab(shown, QStringLiteral("Node (") + QString::number(m_nodeId) + QLatin1Char(')'));
    tab->show();
}
