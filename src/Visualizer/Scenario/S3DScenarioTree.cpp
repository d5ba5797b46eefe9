// The scenario as the left dock's tree shows it: the tree built from the
// devices, subnets and dynamic objects, the state kept between rebuilds,
// the canvas selection made current in the tree, and the watch entries.

#include "Visualizer/Scenario/S3DVisualizerScenario.h"

#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SQueue.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SConfigTreeItem.h"
#include "Visualizer/Scenario/SDHierarchy.h"
#include "Visualizer/Scenario/SScenarioTreePanel.h"
#include "Visualizer/Scenario/SWatchEntry.h"
#include "Visualizer/SimLink/SEventHandlers.h"
#include "Visualizer/SimLink/SEventProcessor.h"

#include <QHeaderView>
#include <QIcon>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

namespace {

// Fills the dock's tree widget from the scenario's devices, subnets and dynamic levels, and keeps
// lists of the created items so that a canvas selection can be turned into a current tree item.
// buildPropertyTree drives the rebuild: old pointers are dropped first, the devices are sorted,
// new items are made, and only then are expansion states and the selected path applied. Items
// carry positions in the scenario's lists rather than ids, so those positions hold only until the
// lists change order. The watch entries are a separate list that ties each watched level to its
// listening state and to the commands sent to the simulator.
QIcon scenarioTreeIcon(const SScenarioTreePanel *panel, const char *file)
{
    return QIcon(panel->locateIconFile(QString::fromLatin1(file)));
}

// Finds an item by its stored index, trying the expected position first and scanning the list only
// when that guess misses. Skipped subnets cause such misses: with a left-out subnet at 0 and A and
// B at 1 and 2, the list is root, A, B. Asking for A tries position 2, meets B with index 2, and
// the scan then looks for index 1. A position outside the list is allowed and simply leads to the
// scan.
SConfigTreeItem *scenarioTreeItemWithIndex(const QList<SConfigTreeItem *> &items, qsizetype position, int index)
{
    // Items are made in list order, so the item of a position usually
    // sits at that position.
    if (position >= 0 && position < items.size() && items.at(position) && items.at(position)->index() == index)
        return items.at(position);
    for (SConfigTreeItem *item : items)
        if (item && item->index() == index)
            return item;
    return nullptr;
}

// Drops all the rows and puts fresh header items in place. The table takes ownership of the header
// items it is given, so nothing has to be freed here. A null table is accepted because the panel
// may have none.
void resetScenarioPropertyTable(QTableWidget *table)
{
    if (!table)
        return;
    table->setRowCount(0);
    table->setHorizontalHeaderItem(0, new QTableWidgetItem(QObject::tr("Properties")));
    table->setHorizontalHeaderItem(1, new QTableWidgetItem(QObject::tr("Values")));
}

} // namespace

// ---- building the tree ----------------------------------------------------------

void S3DVisualizerScenario::forgetTreeItems()
{
    // The dynamic items belong to their levels: they leave the tree before
    // the tree is cleared.
    if (m_treeDynamicRoot)
        m_treeDynamicRoot->takeChildren();
    // Only the pointers are dropped here; no item is deleted. The items still in the widget are
    // deleted by the clear in buildPropertyTree, so this has to run before it or the lists would
    // dangle.
    m_treeNodeItems.clear();
    m_treeInterfaceItems.clear();
    m_treeQueueItems.clear();
    m_treeSubnetItems.clear();
    m_treeLinkItems.clear();
    m_treeDynamicRoot = nullptr;
    m_treeDynamicNodeLevel = nullptr;
}

// Goes from the remembered "node" level to the item that addDynamicLevelItem stored on it. Gives
// null when no such level is known or when the level has no item at the moment.
SConfigTreeItem *S3DVisualizerScenario::dynamicNodeItem() const
{
    const auto *level = static_cast<const SDLevel *>(m_treeDynamicNodeLevel.data());
    return level ? dynamic_cast<SConfigTreeItem *>(level->treeItem()) : nullptr;
}

// Stable, so devices with equal ids keep their relative order. The sort changes positions in
// m_nodes, and tree items store those positions, so it must come before the items are made. The
// comparison reads both pointers, so the list must hold no null device.
void S3DVisualizerScenario::sortNodesById()
{
    std::stable_sort(m_nodes.begin(), m_nodes.end(),
                     [](const SNode3D *a, const SNode3D *b) { return a->id() < b->id(); });
}

// Rebuilds the whole tree. Without a panel or tree it still forgets the old items and sorts the
// devices, then stops.
void S3DVisualizerScenario::buildPropertyTree()
{
    SScenarioTreePanel *panel = SScenarioTreePanel::instance();
    QTreeWidget *tree = panel ? panel->scenarioTree() : nullptr;
    // The lists of whichever scenario built the tree last point at items
    // the clear below deletes.
    if (panel && panel->treeScenario() && panel->treeScenario() != this)
        static_cast<S3DVisualizerScenario *>(panel->treeScenario())->forgetTreeItems();
    forgetTreeItems();
    sortNodesById();
    if (!tree)
        return;
    panel->setTreeScenario(this);

    tree->setCurrentItem(nullptr);
    if (QTableWidget *table = panel->scenarioPropertyTable()) {
        resetScenarioPropertyTable(table);
        table->setEnabled(false);
    }
    // The levels let go of their items before the widget is cleared, so that no level is left with
    // a pointer into the old tree.
    if (SDHierarchy *dynamic = m_configGlobal ? m_configGlobal->dynamicHierarchy() : nullptr)
        dynamic->dropTreeItems();
    tree->clear();

    // Filled while detached and put into the tree at the end, so that the
    // view takes in each root once.
    auto *nodesRoot = new SConfigTreeItem;
    nodesRoot->setText(0, QObject::tr("Nodes"));
    nodesRoot->setIcon(0, scenarioTreeIcon(panel, "groupnodeicon.png"));
    auto *subnetsRoot = new SConfigTreeItem;
    subnetsRoot->setText(0, QObject::tr("Subnets"));
    subnetsRoot->setIcon(0, scenarioTreeIcon(panel, "subnetsicon.png"));
    // Each root takes position 0 of its list, so the item of device i sits at i + 1. The restore
    // loop below starts at 1 for this reason, and selectNodeItem and selectSubnetItem add 1 to the
    // position they look up.
    m_treeNodeItems.append(nodesRoot);
    m_treeSubnetItems.append(subnetsRoot);

    QList<QTreeWidgetItem *> roots{nodesRoot, subnetsRoot};
    SDHierarchy *dynamic = m_configGlobal ? m_configGlobal->dynamicHierarchy() : nullptr;
    if (dynamic) {
        m_treeDynamicRoot = new SConfigTreeItem;
        m_treeDynamicRoot->setText(0, QObject::tr("Dynamic Parameters"));
        m_treeDynamicRoot->setIcon(0, scenarioTreeIcon(panel, "dynamichier.png"));
        roots.append(m_treeDynamicRoot);
        // The root's text is set before this call because addDynamicLevelItem reads the text of
        // the item above to choose an icon.
        addDynamicTree(m_treeDynamicRoot, dynamic);
    }

    const QIcon nodeIcon = scenarioTreeIcon(panel, "nodeicon.png");
    m_treeNodeItems.reserve(m_nodes.size() + 1);
    QList<SInterface *> interfaces;
    for (qsizetype i = 0; i < m_nodes.size(); ++i) {
        SNode3D *device = m_nodes.at(i);
        auto *item = new SConfigTreeItem(nodesRoot);
        item->setText(0, device->name());
        item->setIcon(0, nodeIcon);
        item->setIndex(int(i));
        m_treeNodeItems.append(item);
        const QList<SQueue *> &queues = device->queues();
        // A device without queues gets no interface items either, so it stays a leaf in the tree.
        if (queues.isEmpty())
            continue;
        // The list is shared by all the turns of the loop, so the previous device's interfaces are
        // removed first.
        interfaces.clear();
        device->collectInterfaces(interfaces);
        for (qsizetype k = 0; k < interfaces.size(); ++k) {
            auto *interfaceItem = new SConfigTreeItem(item);
            interfaceItem->setText(0, QStringLiteral("Interface ") + QString::number(k));
            interfaceItem->setIndex(int(k));
            m_treeInterfaceItems.append(interfaceItem);
            // Queues are matched by the interface's own index, which need not equal its place k in
            // the collected list.
            const int interfaceIndex = interfaces.at(k) ? interfaces.at(k)->index() : -1;
            int counter = 0;
            for (qsizetype m = 0; m < queues.size(); ++m) {
                if (!queues.at(m) || queues.at(m)->interfaceIndex() != interfaceIndex)
                    continue;
                auto *queueItem = new SConfigTreeItem(interfaceItem);
                // The label counts within the interface, while the stored index is the place in
                // the device's whole queue list. With queues on interface indexes 0, 0 and 1, the
                // last one is shown as "Queue 0" under its interface but stores index 2.
                queueItem->setText(0, QStringLiteral("Queue ") + QString::number(counter++));
                queueItem->setIndex(int(m));
                m_treeQueueItems.append(queueItem);
            }
        }
    }

    const QIcon satelliteIcon = scenarioTreeIcon(panel, "satelliteicon.png");
    const QIcon hubIcon = scenarioTreeIcon(panel, "hubicon.png");
    const QIcon cloudIcon = scenarioTreeIcon(panel, "cloudicon.png");
    // The address manager's point-to-point subnet, if there is one, is left out of the tree, which
    // makes item positions differ from positions in m_subnets.
    const SSubnet3D *hidden = m_addressManager ? m_addressManager->existingPointToPointSubnet() : nullptr;
    for (qsizetype i = 0; i < m_subnets.size(); ++i) {
        SSubnet3D *subnet = m_subnets.at(i);
        if (!subnet || subnet == hidden)
            continue;
        auto *item = new SConfigTreeItem(subnetsRoot);
        item->setText(0, QStringLiteral("Subnet ") + subnetAddressText(int(i)));
        // Stores the place in m_subnets, not the row in the tree, since skipped subnets make the
        // two differ.
        item->setIndex(int(i));
        switch (int(subnet->type())) {
        case 3:
            item->setIcon(0, satelliteIcon);
            break;
        case 5:
            item->setIcon(0, hubIcon);
            break;
        case 6:
            item->setIcon(0, cloudIcon);
            break;
        default:
            break;
        }
        m_treeSubnetItems.append(item);
    }

    tree->addTopLevelItems(roots);

    // Expansion is applied only now because an item has to be in a tree widget before setExpanded
    // has an effect.
    subnetsRoot->setExpanded(m_treeSubnetsExpanded);
    nodesRoot->setExpanded(m_treeNodesExpanded);
    // Each device's states are looked up by device, and its interface items
    // are its own children, so the restore stays linear in the devices.
    for (qsizetype i = 1; i < m_treeNodeItems.size(); ++i) {
        // The index was set from the same m_nodes order a moment ago, so it can be used directly.
        // Child n is interface n, because one item was appended for each interface in order; -1
        // stands for the device's own row.
        SConfigTreeItem *item = m_treeNodeItems.at(i);
        const SNode3D *device = m_nodes.at(item->index());
        item->setExpanded(isItemExpanded(device, -1));
        for (int n = 0, count = item->childCount(); n < count; ++n)
            item->child(n)->setExpanded(isItemExpanded(device, n));
    }

    // The path is either one text, for a device or subnet, or three texts joined by '+', such as
    // "Host+Interface 0+Queue 1". Any other number of parts restores no selection.
    const QStringList parts = m_treeSelectionPath.split(u'+', Qt::SkipEmptyParts);
    if (parts.size() == 1) {
        // Devices are searched before subnets, so a device wins when both show the same text.
        SConfigTreeItem *match = nullptr;
        for (qsizetype i = 1; i < m_treeNodeItems.size() && !match; ++i)
            if (m_treeNodeItems.at(i)->text(0) == parts.first())
                match = m_treeNodeItems.at(i);
        for (qsizetype i = 0; i < m_treeSubnetItems.size() && !match; ++i)
            if (m_treeSubnetItems.at(i)->text(0) == parts.first())
                match = m_treeSubnetItems.at(i);
        if (match)
            panel->selectItemQuietly(match);
    } else if (parts.size() == 3) {
        // Only queue items are walked; their parents supply the interface and device texts. All
        // three must match, because queue and interface labels repeat from device to device.
        for (SConfigTreeItem *item : std::as_const(m_treeQueueItems)) {
            QTreeWidgetItem *interfaceItem = item->parent();
            QTreeWidgetItem *deviceItem = interfaceItem ? interfaceItem->parent() : nullptr;
            if (deviceItem && item->text(0) == parts.at(2) && interfaceItem->text(0) == parts.at(1)
                && deviceItem->text(0) == parts.at(0)) {
                tree->setCurrentItem(item);
                break;
            }
        }
    }
}

// Empties the device part of the tree and the property table without rebuilding. The two roots'
// lists are cleared as well, so selecting from the canvas finds no item until the next build.
void S3DVisualizerScenario::resetPropertyPanel()
{
    // Both items are fetched before the members that lead to them are cleared. value(0) gives null
    // on an empty list, so this also works before any tree was built.
    SConfigTreeItem *nodesRoot = m_treeNodeItems.value(0);
    SConfigTreeItem *dynamicNode = dynamicNodeItem();
    m_treeNodeItems.clear();
    m_treeInterfaceItems.clear();
    m_treeQueueItems.clear();
    m_treeSubnetItems.clear();
    m_treeLinkItems.clear();
    m_treeDynamicNodeLevel = nullptr;
    // The device items belong to nobody once detached; the dynamic items
    // stay with their levels, which give them up at the next rebuild.
    if (nodesRoot)
        qDeleteAll(nodesRoot->takeChildren());
    if (dynamicNode)
        dynamicNode->takeChildren();

    SScenarioTreePanel *panel = SScenarioTreePanel::instance();
    if (!panel)
        return;
    if (QTreeWidget *tree = panel->scenarioTree())
        tree->setCurrentItem(nullptr);
    resetScenarioPropertyTable(panel->scenarioPropertyTable());
}

// ---- remembered state -------------------------------------------------------------

void S3DVisualizerScenario::setItemExpanded(const SAbstractComponent *component, int index, bool expanded)
{
    // The hash holds positions in m_treeExpansions, not copies of the entries, so entries may be
    // changed in place but must not be moved or removed without updating it.
    const auto key = qMakePair(component, index);
    const auto exact = m_treeExpansionAt.constFind(key);
    if (exact != m_treeExpansionAt.cend()) {
        m_treeExpansions[*exact].expanded = expanded;
        return;
    }
    if (index == -1) {
        // The device's own state takes over its first stored entry,
        // whichever interface that one was for.
        const auto first = m_treeFirstExpansionOf.constFind(component);
        if (first != m_treeFirstExpansionOf.cend()) {
            const qsizetype at = *first;
            TreeExpansion &entry = m_treeExpansions[at];
            // The entry changes its key but keeps its position. Without this removal the old
            // interface key would still lead to the entry, which now describes the device's own
            // row.
            m_treeExpansionAt.remove(qMakePair(component, entry.index));
            entry.index = -1;
            entry.expanded = expanded;
            m_treeExpansionAt.insert(key, at);
            return;
        }
    }
    // Taken before the append, so it is the position the new entry will have.
    const qsizetype at = m_treeExpansions.size();
    m_treeExpansions.append({component, index, expanded});
    m_treeExpansionAt.insert(key, at);
    m_treeFirstExpansionOf.insert(component, at);
}

bool S3DVisualizerScenario::isItemExpanded(const SAbstractComponent *component, int index) const
{
    // A pair that was never stored counts as collapsed.
    const auto at = m_treeExpansionAt.constFind(qMakePair(component, index));
    return at != m_treeExpansionAt.cend() && m_treeExpansions.at(*at).expanded;
}

// ---- dynamic objects --------------------------------------------------------------

void S3DVisualizerScenario::addDynamicTree(QTreeWidgetItem *parent, SDHierarchy *tree)
{
    // The hierarchy's own root gets no item: its children are placed straight under the given
    // parent.
    if (!parent || !tree)
        return;
    for (SDLevel *level : tree->root()->children())
        addDynamicLevelItem(parent, level);
}

// Makes items for a level and everything below it, parents before children, because each new item
// needs its parent item to exist. Without a panel the items are still made, with empty icons.
void S3DVisualizerScenario::addDynamicLevelItem(QTreeWidgetItem *parent, SDLevel *level)
{
    if (!parent || !level)
        return;
    SScenarioTreePanel *panel = SScenarioTreePanel::instance();
    QIcon nodeIcon;
    QIcon mountIcon;
    if (panel) {
        nodeIcon = scenarioTreeIcon(panel, "nodeicon.png");
        mountIcon = QIcon(panel->appResourceFile(QStringLiteral("mount.png")));
    }
    // Depth is the simulator's to choose: an explicit stack keeps it off
    // the call stack.
    QList<std::pair<QTreeWidgetItem *, SDLevel *>> pending{{parent, level}};
    while (!pending.isEmpty()) {
        auto [above, current] = pending.takeLast();
        auto *item = new SConfigTreeItem(above);
        // Dynamic items have no place in the scenario's lists, so they carry -1 and are identified
        // by their level.
        item->setIndex(-1);
        item->setDynamicLevel(current);
        // The tie goes both ways: the item knows its level, and the level knows its item, which
        // dynamicNodeItem relies on.
        current->setTreeItem(item);
        const QString aboveText = above->text(0);
        if (aboveText.compare(QLatin1String("node"), Qt::CaseInsensitive) == 0)
            item->setIcon(0, nodeIcon);
        else if (aboveText.compare(QLatin1String("partition"), Qt::CaseInsensitive) == 0)
            item->setIcon(0, mountIcon);
        // Only the first level named "node" in walk order is remembered; later ones leave it as it
        // is.
        if (!m_treeDynamicNodeLevel && current->name().compare(QLatin1String("node"), Qt::CaseInsensitive) == 0)
            m_treeDynamicNodeLevel = current;
        // A link shows where it finally leads and is not descended into, so a link back to a level
        // above cannot make the walk run forever.
        if (current->isLink()) {
            item->setText(0, current->name() + QStringLiteral(" --> ") + current->finalTarget()->path());
            continue;
        }
        item->setText(0, current->name());
        const QList<SDLevel *> &children = current->children();
        // Pushed in reverse because takeLast works from the end. For children A and B, B is pushed
        // first and A is taken first, so the tree shows them in their original order.
        for (qsizetype i = children.size(); i-- > 0;)
            pending.append({item, children.at(i)});
    }
}

// ---- canvas selection -----------------------------------------------------------

void S3DVisualizerScenario::selectNodeItem(SNode3D *device)
{
    if (!device)
        return;
    // An unknown device gives -1. The look-up tolerates that, and the test below returns before
    // anything is selected.
    const qsizetype position = m_nodes.indexOf(device);
    SConfigTreeItem *item = scenarioTreeItemWithIndex(m_treeNodeItems, position + 1, int(position));
    SScenarioTreePanel *panel = SScenarioTreePanel::instance();
    if (position < 0 || !item || !panel || !panel->scenarioTree())
        return;
    // Set before the current item changes, because the tree signals the change during
    // setCurrentItem and a handler can then already see that the selection came from the canvas.
    panel->setCanvasSelection(true);
    panel->scenarioTree()->setCurrentItem(item);
}

void S3DVisualizerScenario::selectLinkItem(SLink3D *link)
{
    if (!link)
        return;
    const qsizetype position = m_links.indexOf(link);
    SConfigTreeItem *item = scenarioTreeItemWithIndex(m_treeLinkItems, position, int(position));
    SScenarioTreePanel *panel = SScenarioTreePanel::instance();
    if (position < 0 || !item || !panel || !panel->scenarioTree())
        return;
    panel->scenarioTree()->setCurrentItem(item);
}

void S3DVisualizerScenario::selectSubnetItem(SSubnet3D *subnet)
{
    if (!subnet)
        return;
    const qsizetype position = m_subnets.indexOf(subnet);
    // The position is only a first guess here, as subnets left out of the tree shift the later
    // items; the stored index decides.
    SConfigTreeItem *item = scenarioTreeItemWithIndex(m_treeSubnetItems, position + 1, int(position));
    SScenarioTreePanel *panel = SScenarioTreePanel::instance();
    if (position < 0 || !item || !panel || !panel->scenarioTree())
        return;
    panel->setCanvasSelection(true);
    panel->scenarioTree()->setCurrentItem(item);
}

// ---- watch entries --------------------------------------------------------------

void S3DVisualizerScenario::SWatchListDeleter::operator()(SWatchList *list) const
{
    // Deletion is done where SWatchList is a complete type, so that its destructor runs.
    delete list;
}

QList<SWatchEntry *> &S3DVisualizerScenario::watchEntries()
{
    // The list is made on first use. The look-up and removal methods test the pointer instead of
    // calling this, so they do not create an empty list.
    if (!m_watchList)
        m_watchList.reset(new SWatchList);
    return m_watchList->entries;
}

SWatchEntry *S3DVisualizerScenario::findWatchEntry(const SDLevel *level) const
{
    if (!m_watchList || !level)
        return nullptr;
    for (SWatchEntry *entry : std::as_const(m_watchList->entries))
        if (entry->level == level)
            return entry;
    return nullptr;
}

// Keeps at most one entry for each level. Null is returned both for a null level and for one
// already watched, so the caller can tell that nothing was added.
SWatchEntry *S3DVisualizerScenario::addWatchEntry(SDLevel *level)
{
    if (!level || findWatchEntry(level))
        return nullptr;
    auto *entry = new SWatchEntry;
    entry->level = level;
    // A level that is already listening keeps its state, and no second listen command is sent for
    // it.
    if (!level->isListening()) {
        level->setListening(true);
        if (SEventProcessor *processor = eventProcessor())
            if (SDynamicAPIEventHandler *handler = processor->dynamicApiHandler())
                handler->sendListenCommand(level->path());
    }
    watchEntries().append(entry);
    return entry;
}

// The caller must make sure that the list exists and the position is valid; both removal methods
// below do so.
void S3DVisualizerScenario::removeWatchEntryAt(qsizetype position)
{
    // The entry leaves the list before it is deleted, so the list does not hold a dangling pointer
    // while the stop command is sent.
    SWatchEntry *entry = m_watchList->entries.takeAt(position);
    if (SDLevel *level = entry->level) {
        level->setListening(false);
        if (SEventProcessor *processor = eventProcessor())
            if (SDynamicAPIEventHandler *handler = processor->dynamicApiHandler())
                handler->sendStopListenCommand(level->path());
    }
    delete entry;
}

void S3DVisualizerScenario::removeWatchEntry(SDLevel *level)
{
    if (!m_watchList || !level)
        return;
    for (qsizetype i = 0; i < m_watchList->entries.size(); ++i)
        if (m_watchList->entries.at(i)->level == level) {
            // The loop ends right after the removal, since later positions have shifted. One match
            // is enough because addWatchEntry refuses duplicates.
            removeWatchEntryAt(i);
            return;
        }
}

void S3DVisualizerScenario::removeWatchEntryForItem(const QTableWidgetItem *item)
{
    if (!m_watchList || !item)
        return;
    // The cell is compared by address only and is not read.
    for (qsizetype i = 0; i < m_watchList->entries.size(); ++i)
        if (m_watchList->entries.at(i)->valueCell == item) {
            removeWatchEntryAt(i);
            return;
        }
}

void S3DVisualizerScenario::clearWatchEntries()
{
    if (!m_watchList)
        return;
    qDeleteAll(m_watchList->entries);
    // qDeleteAll frees the entries but leaves their pointers in the list, so the clear has to
    // follow. The list object itself stays for later use.
    m_watchList->entries.clear();
}
