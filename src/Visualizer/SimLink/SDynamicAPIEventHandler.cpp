/*
 * Carries traffic both ways between one scenario and its running simulation. Outgoing, a query,
 * write, execute or listen text goes to the processor's event receiver. Incoming,
 * processDynamicEvent passes a record to the handler for its type, which turns the record's path
 * into a level of the hierarchy held by the scenario's settings and then updates that level. The
 * hierarchy changes whether or not the scenario's tab is in front, while the watch pane, dock and
 * tree items belong to the current tab and are touched only when isCurrentScenario() holds.
 */
#include "Visualizer/SimLink/SEventHandlers.h"

#include "Visualizer/App/SMonitoringPanes.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SConfigTreeItem.h"
#include "Visualizer/Scenario/SDHierarchy.h"
#include "Visualizer/Scenario/SScenarioTreePanel.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Visualizer/Scenario/SWatchEntry.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventProcessor.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Monitoring/S3DWatchVariableTable.h"

#include <QIcon>
#include <QSet>

// ---- commands ----------------------------------------------------------------------

namespace {

void sendDynamicCommand(const SDynamicAPIEventHandler *handler, SEventReceiver::SCommandType type,
                        const QString &text)
{
    // With no processor the command is dropped silently; the caller gets no sign that nothing was
    // sent.
    if (SEventProcessor *p = handler->processor())
        p->eventReceiver()->slotCommandForSimulator(type, text);
}

} // namespace

void SDynamicAPIEventHandler::sendQueryCommand(const QString &path)
{
    sendDynamicCommand(this, SEventReceiver::DynamicQuery, path);
}

void SDynamicAPIEventHandler::sendWriteCommand(const QString &text)
{
    sendDynamicCommand(this, SEventReceiver::DynamicWrite, text);
}

void SDynamicAPIEventHandler::sendExecuteCommand(const QString &text)
{
    sendDynamicCommand(this, SEventReceiver::DynamicExecute, text);
}

void SDynamicAPIEventHandler::sendListenCommand(const QString &path)
{
    sendDynamicCommand(this, SEventReceiver::DynamicListen, path);
}

void SDynamicAPIEventHandler::sendStopListenCommand(const QString &path)
{
    sendDynamicCommand(this, SEventReceiver::DynamicStopListening, path);
}

// ---- helpers -----------------------------------------------------------------------

QByteArray SDynamicAPIEventHandler::rebuildPath(const QStringList &elements)
{
    // Element 0 is skipped because it is the empty text before the leading slash: "/a/b" splits
    // into "", "a", "b" and comes back as "/a/b". A list of one element or none gives "/". A list
    // without that empty first element would lose its first name.
    QByteArray path("/");
    for (qsizetype i = 1; i < elements.size(); ++i) {
        if (i > 1)
            path += '/';
        path += elements.at(i).toUtf8();
    }
    return path;
}

// Null without a scenario or its settings. When there is no tree yet, one is set up whatever the
// flag says; useNew only decides whether this call hands it out. Callers passing false therefore
// drop a record that arrives before there is a tree.
SDHierarchy *SDynamicAPIEventHandler::hierarchy(bool useNew) const
{
    SConfigGlobal *settings = m_scenario ? m_scenario->configGlobal() : nullptr;
    if (!settings)
        return nullptr;
    if (SDHierarchy *tree = settings->dynamicHierarchy())
        return tree;
    SDHierarchy *tree = settings->resetDynamicHierarchy();
    return useNew ? tree : nullptr;
}

bool SDynamicAPIEventHandler::isCurrentScenario() const
{
    SVisualizerHost *host = SVisualizerHost::instance();
    return m_scenario && host && host->currentScenario() == m_scenario;
}

// Guards the adding of tree items in makeTreeItem; without a processor the answer is false.
bool SDynamicAPIEventHandler::isAnimated() const
{
    SEventProcessor *p = processor();
    return p && p->runMode() == 3;
}

void SDynamicAPIEventHandler::dropWatch(SDLevel *level)
{
    if (!m_scenario || !level || !m_scenario->findWatchEntry(level))
        return;
    // The pane drops its row and the entry; a background tab's entry goes
    // without the pane, which shows another scenario.
    if (isCurrentScenario())
        if (SVisualizerApp *app = SVisualizerApp::existingInstance())
            if (S3DGui *gui = app->gui())
                if (S3DWatchVariableTable *pane = gui->watchWindow()) {
                    pane->removeWatchedLevel(level);
                    // The pane has already dropped the entry, so falling through would remove it a
                    // second time.
                    return;
                }
    // Reached for a background tab, and also for the current one when the application, its window
    // or the watch pane does not exist.
    m_scenario->removeWatchEntry(level);
}

// The text replaces all three flags, so a letter left out clears its flag: "rw" makes the object
// readable and writable but not executable, and an empty text clears everything. Losing "r" also
// ends any watch on the level. Levels without an object are left alone.
void SDynamicAPIEventHandler::applyPermissions(SDLevel *level, const QString &text)
{
    SDObject *object = level ? level->object() : nullptr;
    if (!object)
        return;
    object->readable = text.contains(QLatin1Char('r'));
    object->writable = text.contains(QLatin1Char('w'));
    object->executable = text.contains(QLatin1Char('x'));
    if (object->readable)
        return;
    dropWatch(level);
    // A background tab's dock shows another scenario; this one's tree is
    // rebuilt when its tab comes back.
    if (isCurrentScenario())
        if (auto *dock = dynamic_cast<SLeftScenarioPropertyWidget *>(SScenarioTreePanel::instance()))
            dock->refreshTreeView();
}

// Adds the level's item to the visible tree, with text as its label. A level that already has an
// item is skipped, so a repeated record adds no second row, and the root never gets one.
void SDynamicAPIEventHandler::makeTreeItem(SDLevel *level, const QString &text)
{
    if (!level || level->treeItem() || !level->parentLevel() || !isAnimated() || !isCurrentScenario())
        return;
    // A record may make several levels on its way down; each needs its item
    // for the last one to show, so the chain starts below the nearest level
    // that has one.
    QList<SDLevel *> chain{level};
    QTreeWidgetItem *parentItem = nullptr;
    for (SDLevel *above = level->parentLevel(); above; above = above->parentLevel()) {
        // The root has no item of its own; its children hang under the scenario's dynamic root
        // item.
        if (!above->parentLevel()) {
            parentItem = m_scenario->dynamicRootItem();
            if (!parentItem) {
                // The tree was built before the run announced its first
                // object, so it has no "Dynamic Parameters" to hang items
                // under; a rebuild adds it with every level so far.
                m_scenario->buildPropertyTree();
                return;
            }
            break;
        }
        // The assignment is intended: the climb stops at the first ancestor with an item, which
        // becomes the parent.
        if ((parentItem = above->treeItem()))
            break;
        // A link shows nothing below it.
        if (above->isLink())
            return;
        chain.append(above);
    }
    if (!parentItem)
        return;
    SScenarioTreePanel *panel = SScenarioTreePanel::instance();
    // The chain runs from the deepest level upwards, so it is walked backwards to create parents
    // first. For /a/b/c where only a has an item, the chain is c, b: b goes under a, then c under
    // b.
    for (qsizetype i = chain.size(); i-- > 0;) {
        SDLevel *current = chain.at(i);
        auto *item = new SConfigTreeItem(parentItem);
        // Only the requested level takes the caller's text, which for a link includes its target;
        // the levels filled in above it show their plain names.
        item->setText(0, i == 0 ? text : current->name());
        item->setIndex(-1);
        item->setDynamicLevel(current);
        // Level and item refer to each other from here on; treeItem() is what stops a later record
        // from adding the same level again.
        current->setTreeItem(item);
        const QString parentText = parentItem->text(0);
        if (panel) {
            if (parentText.compare(QLatin1String("node"), Qt::CaseInsensitive) == 0)
                item->setIcon(0, QIcon(panel->locateIconFile(QStringLiteral("nodeicon.png"))));
            else if (parentText.compare(QLatin1String("partition"), Qt::CaseInsensitive) == 0)
                item->setIcon(0, QIcon(panel->appResourceFile(QStringLiteral("mount.png"))));
        }
        parentItem = item;
    }
}

// ---- records -----------------------------------------------------------------------

void SDynamicAPIEventHandler::processDynamicEvent(SDynamicObjectEvent *event)
{
    // A null event or one of another type matches no branch and is ignored.
    if (auto *e = dynamic_cast<SDynamicAddObjectEvent *>(event))
        processAddObjectEvent(e);
    else if (auto *e = dynamic_cast<SDynamicObjectPermissionEvent *>(event))
        processPermissionEvent(e);
    else if (auto *e = dynamic_cast<SDynamicAddLinkEvent *>(event))
        processAddLinkEvent(e);
    else if (auto *e = dynamic_cast<SDynamicRemoveObjectEvent *>(event))
        processRemoveObjectEvent(e);
    else if (auto *e = dynamic_cast<SDynamicObjectValueEvent *>(event))
        processObjectValueEvent(e);
    else if (auto *e = dynamic_cast<SDynamicExecuteResultEvent *>(event))
        processExecuteResultEvent(e);
}

void SDynamicAPIEventHandler::processAddObjectEvent(SDynamicAddObjectEvent *event)
{
    SDHierarchy *tree = event ? hierarchy(true) : nullptr;
    if (!tree || event->path.isEmpty())
        return;
    SDLevel *level = tree->ensurePath(rebuildPath(event->path), false);
    if (!level)
        return;
    // The item comes before the permissions, since an object announced without "r" makes
    // applyPermissions refresh the dock's tree.
    makeTreeItem(level, level->name());
    applyPermissions(level, event->value);
}

void SDynamicAPIEventHandler::processPermissionEvent(SDynamicObjectPermissionEvent *event)
{
    SDHierarchy *tree = event ? hierarchy(false) : nullptr;
    if (!tree || event->path.isEmpty())
        return;
    // An unknown path may yield a null level here, which applyPermissions ignores.
    applyPermissions(tree->findLevel(rebuildPath(event->path), true), event->value);
}

void SDynamicAPIEventHandler::processAddLinkEvent(SDynamicAddLinkEvent *event)
{
    SDHierarchy *tree = event ? hierarchy(false) : nullptr;
    if (!tree || event->path.isEmpty())
        return;
    // The target arrives as one text, unlike the link's own path, which is already split. Keeping
    // empty parts preserves the empty first element that rebuildPath skips; without it "/a/b"
    // would become "/b". A link named c to that target is labelled "c --> /a/b".
    const QByteArray targetPath = rebuildPath(event->value.split(QLatin1Char('/'), Qt::KeepEmptyParts));
    SDLevel *link = tree->addLink(targetPath, rebuildPath(event->path));
    if (link)
        makeTreeItem(link, link->name() + QStringLiteral(" --> ") + QString::fromUtf8(targetPath));
}

void SDynamicAPIEventHandler::processRemoveObjectEvent(SDynamicRemoveObjectEvent *event)
{
    SDHierarchy *tree = event ? hierarchy(false) : nullptr;
    if (!tree || event->path.isEmpty())
        return;
    SDLevel *level = tree->findLevel(rebuildPath(event->path), true);
    if (!level)
        return;
    // The watches go before their levels, so that each stop command still
    // names its object's path.
    if (!m_scenario->watchEntries().isEmpty()) {
        // Removing one level can take others with it, so watches are checked against the whole set
        // and not just the named level.
        const QList<SDLevel *> going = tree->levelsRemovedWith(level);
        const QSet<SDLevel *> goingSet(going.cbegin(), going.cend());
        QList<SDLevel *> watched;
        for (const SWatchEntry *entry : std::as_const(m_scenario->watchEntries()))
            if (entry->level && goingSet.contains(entry->level.data()))
                watched.append(entry->level.data());
        // The watched levels are collected first because dropWatch changes the entry list, which
        // must not happen while the loop above is iterating over it.
        for (SDLevel *gone : std::as_const(watched))
            dropWatch(gone);
    }
    tree->removeLevel(level);
}

void SDynamicAPIEventHandler::processObjectValueEvent(SDynamicObjectValueEvent *event)
{
    SDHierarchy *tree = event ? hierarchy(false) : nullptr;
    if (!tree || event->path.isEmpty())
        return;
    SDLevel *level = tree->findLevel(rebuildPath(event->path), true);
    // Only an announced object takes a value: the root or a level that is
    // only part of a longer path has none to show.
    if (level && level->object())
        level->setValue(event->value.toUtf8());
}

void SDynamicAPIEventHandler::processExecuteResultEvent(SDynamicExecuteResultEvent *event)
{
    SDHierarchy *tree = event ? hierarchy(true) : nullptr;
    if (!tree || event->path.isEmpty())
        return;
    SDLevel *level = tree->findLevel(rebuildPath(event->path), true);
    // A result never creates its object: one for an unknown path, or for a level without an
    // object, is discarded.
    if (!level || !level->object())
        return;
    // A record holds no line breaks; the simulator marks them.
    QString result = event->value;
    result.replace(QStringLiteral("<br>"), QStringLiteral("\n"));
    level->setExecuteResult(result);
}
