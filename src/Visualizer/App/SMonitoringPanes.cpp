/*
 * Builds the panes around a running scenario: displays and a command line for the run, a tree of
 * scenario components with a property table, and a table for watched variables. The first pane
 * creates its widgets, places them on the run toolbar or in itself, and hands them to the main
 * window object. The tree pane reports the selected item and the expanded branches to the
 * scenario, so that this state does not live in the tree alone. Both depend on objects that may be
 * absent, the application for the first and the scenario for the second, and check for them.
 */
#include "Visualizer/App/SMonitoringPanes.h"

#include "Framework/BUFGUILayout.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Framework/BUFUIFramework.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigTreeItem.h"
#include "Visualizer/Scenario/SSimulationAlert.h"
#include "Visualizer/SimLink/SEventHandlers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

const char *const SRightAnimationFilterWidget::kInitialSimulationTime = "<center>000s:000ms:000us</center>";
const char *const SRightAnimationFilterWidget::kInitialRealTime = "<center>00hr:00m:00s</center>";

// The labels, the slider and the bar start without a parent; the toolbar or the layout below
// adopts them. Members are initialised in the order the class declares them, so m_commandFrame
// must be declared before the line edit and button that take it as parent.
SRightAnimationFilterWidget::SRightAnimationFilterWidget(QWidget *parent)
    : QWidget(parent)
    , m_simulationTime(new QLabel(QString::fromLatin1(kInitialSimulationTime)))
    , m_realTime(new QLabel(QString::fromLatin1(kInitialRealTime)))
    , m_speedSlider(new QSlider(Qt::Horizontal))
    , m_progressBar(new QProgressBar)
    , m_commandFrame(new QFrame(this))
    , m_commandLine(new QLineEdit(m_commandFrame))
    , m_sendButton(new QPushButton(QStringLiteral("Send"), m_commandFrame))
{
    m_simulationTime->setToolTip(QStringLiteral("Simulation time"));
    m_realTime->setToolTip(QStringLiteral("Elapsed real time"));
    m_speedSlider->setToolTip(QStringLiteral("Animation speed"));
    m_progressBar->setRange(0, kProgressMaximum);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);

    auto *commandLayout = new QHBoxLayout(m_commandFrame);
    commandLayout->setContentsMargins(2, 2, 2, 2);
    commandLayout->addWidget(m_commandLine, 1);
    commandLayout->addWidget(m_sendButton);
    // The command line stays unusable until setRunTimeFrameEnabled(true) is called.
    m_commandFrame->setEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    // The stretch takes the free height and holds the command frame at the bottom, also when the
    // displays are inserted above it.
    layout->addStretch(1);
    layout->addWidget(m_commandFrame);

    // The displays live on the run toolbar when the description has one,
    // otherwise at the top of the pane.
    QToolBar *runToolBar = nullptr;
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        runToolBar = app->guiLayout()->toolBar(QStringLiteral("V3D.TB.runToolBar"));
    // A toolbar without a name or a parent counts as absent, and the displays then go into the
    // pane.
    if (runToolBar && !runToolBar->objectName().isEmpty() && runToolBar->parent()) {
        runToolBar->addWidget(m_speedSlider);
        runToolBar->addWidget(m_progressBar);
        runToolBar->addWidget(m_simulationTime);
        runToolBar->addWidget(m_realTime);
    } else {
        // Each insert goes to position 0 and pushes the earlier ones down, so this reversed order
        // gives slider, bar, simulation time and real time from the top, the same sequence as on
        // the toolbar.
        layout->insertWidget(0, m_realTime);
        layout->insertWidget(0, m_simulationTime);
        layout->insertWidget(0, m_progressBar);
        layout->insertWidget(0, m_speedSlider);
    }

    // Done last, when each display already has its place. The window object gets plain pointers
    // here; the widgets stay owned by their parents.
    if (SVisualizerApp *app = SVisualizerApp::existingInstance()) {
        S3DGui *gui = app->gui();
        gui->setSimulationTimeLabel(m_simulationTime);
        gui->setRealTimeLabel(m_realTime);
        gui->setSpeedSlider(m_speedSlider);
        gui->setProgressBar(m_progressBar);
        gui->setSendCommandButton(m_sendButton);
        gui->setCommandLineEdit(m_commandLine);
    }
}

// The displays belong to the run toolbar or to the pane, whichever holds them.
SRightAnimationFilterWidget::~SRightAnimationFilterWidget() = default;

void SRightAnimationFilterWidget::setRunTimeFrameEnabled(bool enabled)
{
    m_commandFrame->setEnabled(enabled);
}

// Only "never" itself and texts starting with "never|" switch a filter off. "Never", "nevermore"
// and an empty reference count as enabled.
bool SRightAnimationFilterWidget::isFilterEnabled(const QString &reference) const
{
    // The fixed forms compare case-sensitively, as the simulator writes them.
    return !(reference == QLatin1String("never") || reference.startsWith(QLatin1String("never|")));
}

void SRightAnimationFilterWidget::addDynamicFilter(const QString &text, const QString &toolTip, bool state)
{
    // The panel has no tool box of filter pages yet, and a definition
    // without one is dropped.
    Q_UNUSED(text);
    Q_UNUSED(toolTip);
    Q_UNUSED(state);
}

SLeftScenarioPropertyWidget::SLeftScenarioPropertyWidget(QWidget *parent)
    : QWidget(parent)
{
    // A splitter lines up its children in the order they are created, so the tree sits above the
    // table.
    auto *splitter = new QSplitter(Qt::Vertical, this);
    m_tree = new QTreeWidget(splitter);
    m_tree->setHeaderLabel(QStringLiteral("Scenario Components"));
    m_tree->setSortingEnabled(false);
    m_tree->setColumnCount(1);
    m_table = new QTableWidget(0, 2, splitter);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    connectCurrentItem();
    connect(m_tree, &QTreeWidget::itemExpanded, this, &SLeftScenarioPropertyWidget::treeItemExpanded);
    connect(m_tree, &QTreeWidget::itemCollapsed, this, &SLeftScenarioPropertyWidget::treeItemCollapsed);
}

// The body runs before the child widgets are destroyed, so the scenario drops its pointers while
// the tree items still exist.
SLeftScenarioPropertyWidget::~SLeftScenarioPropertyWidget()
{
    // The scenario's item lists point into this tree.
    if (auto *scenario = qobject_cast<S3DVisualizerScenario *>(treeScenario()))
        scenario->forgetTreeItems();
}

// Kept apart from the constructor because selectItemQuietly() removes this connection and has to
// restore exactly the same one.
void SLeftScenarioPropertyWidget::connectCurrentItem()
{
    // Queued: a rebuild in the middle of the change is finished before the
    // table reads the tree.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            &SLeftScenarioPropertyWidget::preProcessNewTreeItemSelected, Qt::QueuedConnection);
}

// Selects an item from code. With the connection cut, setCurrentItem() queues no second notice,
// and the direct call has the selection path updated by the time this returns. The disconnect must
// name the same signal and slot as connectCurrentItem(), or the restored connection would be a
// duplicate.
void SLeftScenarioPropertyWidget::selectItemQuietly(QTreeWidgetItem *item)
{
    disconnect(m_tree, &QTreeWidget::currentItemChanged, this,
               &SLeftScenarioPropertyWidget::preProcessNewTreeItemSelected);
    m_tree->setCurrentItem(item);
    connectCurrentItem();
    newTreeItemSelected(item);
}

QString SLeftScenarioPropertyWidget::locateIconFile(const QString &name) const
{
    return SVisualizerApp::locateResourceFile(name);
}

QString SLeftScenarioPropertyWidget::appResourceFile(const QString &name) const
{
    return BUFUIFramework::instance()->appResourcePath(SVisualizerApp::instance(), name);
}

void SLeftScenarioPropertyWidget::preProcessNewTreeItemSelected(QTreeWidgetItem *)
{
    // The change arrives queued: the item it named may have gone with a
    // rebuild meanwhile, the tree's current item has not.
    newTreeItemSelected(m_tree->currentItem());
}

void SLeftScenarioPropertyWidget::newTreeItemSelected(QTreeWidgetItem *item)
{
    auto *scenario = qobject_cast<S3DVisualizerScenario *>(treeScenario());
    // An empty tree has no current item; the scenario then keeps its last selection path.
    if (!item || !scenario)
        return;
    // A queue is named with its interface and device, anything else by its
    // own text, so that the next rebuild selects the same item.
    QTreeWidgetItem *interfaceItem = item->parent();
    QTreeWidgetItem *deviceItem = interfaceItem ? interfaceItem->parent() : nullptr;
    // The cast gives null for a plain tree item, which is then named by its own text.
    auto *configItem = dynamic_cast<SConfigTreeItem *>(item);
    // Requiring deviceItem also guarantees interfaceItem, as the one is read from the other. A
    // queue "Queue 0" under "Interface 1" of "Host" gives "Host+Interface 1+Queue 0".
    const bool isQueue = configItem && scenario->queueItems().contains(configItem) && deviceItem;
    scenario->setSelectionPath(isQueue ? deviceItem->text(0) + u'+' + interfaceItem->text(0) + u'+' + item->text(0)
                                       : item->text(0));
}

void SLeftScenarioPropertyWidget::refreshTreeView()
{
}

void SLeftScenarioPropertyWidget::refreshQueueProperties(SQueue *)
{
}

void SLeftScenarioPropertyWidget::treeItemExpanded(QTreeWidgetItem *item)
{
    rememberExpanded(item, true);
}

void SLeftScenarioPropertyWidget::treeItemCollapsed(QTreeWidgetItem *item)
{
    rememberExpanded(item, false);
}

// Works out from an item's text and place what was opened or closed and stores it in the scenario.
// The three group headings have one flag each; devices and interfaces are stored per device, found
// by the index their tree item carries.
void SLeftScenarioPropertyWidget::rememberExpanded(QTreeWidgetItem *item, bool expanded)
{
    auto *scenario = qobject_cast<S3DVisualizerScenario *>(treeScenario());
    if (!item || !scenario)
        return;
    const QString text = item->text(0);
    // The headings are matched by part of the text, so the order of the tests counts: a text
    // holding both "Connections" and "Nodes" is taken as the connections group. Any item whose
    // text contains one of these words ends here, whatever its depth.
    if (text.contains(QLatin1String("Connections"))) {
        scenario->setConnectionsExpanded(expanded);
        return;
    }
    if (text.contains(QLatin1String("Subnets"))) {
        scenario->setSubnetsExpanded(expanded);
        return;
    }
    if (text.contains(QLatin1String("Nodes"))) {
        scenario->setNodesExpanded(expanded);
        return;
    }
    // Answers -1 for an item that is no SConfigTreeItem, and the tests below treat -1 as no
    // device.
    const auto number = [](const QTreeWidgetItem *it) {
        const auto *configItem = dynamic_cast<const SConfigTreeItem *>(it);
        return configItem ? configItem->index() : -1;
    };
    const QList<SNode3D *> &devices = scenario->nodes();
    QTreeWidgetItem *parent = item->parent();
    // A child of the nodes group carries its position in the scenario's node list. The upper bound
    // keeps an index beyond the list from being used; the -1 passed on stands for the device
    // itself, not one of its interfaces.
    if (parent && parent->text(0).contains(QLatin1String("Nodes")) && number(item) != -1
        && number(item) < devices.size())
        scenario->setItemExpanded(devices.at(number(item)), -1, expanded);
    // Here the device is the parent, so the parent's index is the one checked and used.
    if (text.contains(QLatin1String("Interface")) && parent && number(parent) != -1
        && number(parent) < devices.size()) {
        bool ok = false;
        // The number is the second word: "Interface 2" gives 2. If that word is missing or not a
        // whole number, ok stays false and nothing is stored.
        const int interfaceNumber = text.split(u' ', Qt::SkipEmptyParts).value(1).toInt(&ok);
        if (ok)
            scenario->setItemExpanded(devices.at(number(parent)), interfaceNumber, expanded);
    }
}

// Starts without rows; the column count has to match the three labels. The last column stretches
// over the remaining width.
S3DWatchVariableTable::S3DWatchVariableTable(QWidget *parent)
    : QTableWidget(0, 3, parent)
{
    setHorizontalHeaderLabels({QStringLiteral("Object"), QStringLiteral("Variable"), QStringLiteral("Value")});
    horizontalHeader()->setStretchLastSection(true);
}
