// Fault and background-traffic entries of the bound element: their list
// pages, and the baselines that Apply commits, OK drops and Cancel restores.
//
// The entry lists change the element's own lists at once, so the edit can
// only be undone against a copy taken at binding.

#include "PropertyDialog/Pages/SSDCustomListWidget.h"
#include "PropertyDialog/Pages/SSDCustomScrollArea.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget_p.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Scenario/SFaults.h"

#include <QLayout>

#include <functional>

namespace {

// An empty key matches none of the literals this is called with, so a missing component simply
// fails each type test.
bool SSDEntrySame(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// These three types keep their fault baseline in the temp list of SAbstractPoint, while interfaces
// and links use a backup and restore pair. That is why the fault methods here branch on the key.
bool SSDEntryIsNodeKey(const QString &key)
{
    return SSDEntrySame(key, "Device") || SSDEntrySame(key, "Switch") || SSDEntrySame(key, "ATM");
}

// A null component gives an empty string instead of a crash. The baseline methods rely on this:
// when the owner is null, no branch of their type chain runs.
QString SSDEntryKey(SAbstractComponent *component)
{
    return component ? component->propertyType() : QString();
}

// Every entry list on the page's widgets that lists the entries of owner.
QList<SSDCustomListWidget *> SSDEntryListsOf(const QWidget *page, SAbstractComponent *owner)
{
    QList<SSDCustomListWidget *> out;
    // window() returns the page itself when it has no window above it. Both searches then find the
    // same lists, and the contains() test keeps a list from being returned twice.
    const QWidget *dialog = page->window();
    for (SSDCustomListWidget *list : dialog->findChildren<SSDCustomListWidget *>())
        if (list->component() == owner)
            out.append(list);
    // A list whose page is not on the dialog yet (a tree page never shown)
    // is still a child of the page.
    for (SSDCustomListWidget *list : page->findChildren<SSDCustomListWidget *>())
        if (list->component() == owner && !out.contains(list))
            out.append(list);
    return out;
}

// Takes out of the list widgets every item that shows one of the entries.
template<typename Entry>
void SSDEntryDropItems(const QList<SSDCustomListWidget *> &lists, const QList<Entry *> &entries)
{
    // Rows are walked from last to first, so a removal shifts only rows already visited. With five
    // rows, deleting row 3 moves old row 4 into its place, and the loop goes on safely with row 2.
    for (SSDCustomListWidget *list : lists)
        for (int row = list->count() - 1; row >= 0; --row) {
            SSDCustomListWidgetItemPropEditor *item = list->item(row);
            // A list may show entries of the other kind: only a real Entry
            // can be one of these.
            if (item && entries.contains(dynamic_cast<Entry *>(item->entry())))
                delete item;
        }
}

} // namespace

// The live entries added since the baseline was taken: their items, pending
// edits and objects go; the caller then restores the baseline.
template<typename Entry>
static void SSDEntryDropAdded(SSDPropertyDialogWidget *page, SAbstractComponent *owner, const QList<Entry *> &live,
                              const QList<Entry *> &saved, const std::function<void(Entry *)> &remove)
{
    // Entries are compared by pointer, not by content. With live entries A, B, C and a baseline of
    // A, B, only C counts as added; with an empty baseline all three would, so a baseline must be
    // in place before this runs. Collecting them in a separate list also lets remove() shrink the
    // owner's live list without disturbing the loop below.
    QList<Entry *> added;
    for (Entry *entry : live)
        if (!saved.contains(entry))
            added.append(entry);
    if (added.isEmpty())
        return;
    // Items go first, while the entries still exist: the lookup runs a dynamic_cast on each item's
    // entry, which must not be done on a destroyed object.
    SSDEntryDropItems(SSDEntryListsOf(page, owner), added);
    for (Entry *entry : std::as_const(added)) {
        // Pending edits are dropped before the entry itself, so that none is left referring to a
        // removed entry.
        page->dropPendingEntries(entry);
        remove(entry);
    }
}

void SSDPropertyDialogWidget::loadFaultPages()
{
    // Rebuilds the fault page from nothing and takes a fresh baseline, so calling it again makes
    // the current faults the state that Cancel returns to. Without an element, template or page it
    // leaves before touching the existing widgets or baseline.
    SAbstractComponent *bound = d->boundComponent.data();
    if (!bound || !d->hasFaultTemplate || !d->faultPage)
        return;
    d->faultPage->clearListPage();
    // Pruning follows the clearing because the tables recorded in tableWidgetList further down are
    // children of the page widget being emptied here.
    pruneTableWidgetList();

    auto *list = new SSDCustomListWidget;
    list->setOwnerDialog(d->owner.data());
    // SSDEntryListsOf matches on this component, so Cancel can find the list and take out the
    // items of added faults.
    list->setComponent(bound);
    list->setupUi(SSDCustomListWidget::Faults);
    d->faultPage->widget()->layout()->addWidget(list);
    list->setPageArea(d->faultPage);

    const QString key = SSDEntryKey(bound);
    QList<SFaults *> faults;
    // The key chooses how the baseline is kept and the cast confirms the class. Any older copy is
    // discarded before the new one is made, and the owner is recorded only once a baseline exists.
    // Other element types get a list with no entries.
    if (SSDEntryIsNodeKey(key)) {
        if (auto *point = qobject_cast<SAbstractPoint *>(bound)) {
            faults = point->faults();
            point->clearTempFaults();
            point->copyFaultsToTemp();
            d->faultBaselineOwner = bound;
        }
    } else if (SSDEntrySame(key, "Interface")) {
        if (auto *interface = qobject_cast<SInterface *>(bound)) {
            faults = interface->faults();
            interface->discardFaultBackup();
            interface->backupFaults();
            d->faultBaselineOwner = bound;
        }
    } else if (SSDEntrySame(key, "PtPLink")) {
        if (auto *link = qobject_cast<SLink3D *>(bound)) {
            faults = link->faults();
            link->discardFaultBackup();
            link->backupFaults();
            d->faultBaselineOwner = bound;
        }
    }

    for (int number = 0; number < faults.size(); ++number) {
        d->faultsVariableList.clear();
        // createVariable receives no fault as an argument, so the flag and currentFault carry that
        // context. Both must be set before the template's variables are created.
        d->buildingFault = true;
        d->currentFault = faults.at(number);
        // Numbering starts at zero: two faults appear as "Fault 0" and "Fault 1", with tables
        // titled "Fault 0 Properties" and "Fault 1 Properties".
        const QString title = QStringLiteral("Fault %1").arg(number);
        auto *item = new SSDCustomListWidgetItemPropEditor(title);
        // This link from item to fault is what SSDEntryDropItems compares when added faults are
        // rolled back.
        item->setEntry(faults.at(number));
        auto *table = new SSDCustomTableWidgetPropEditor;
        table->setTitle(title + QStringLiteral(" Properties"));
        table->setOwnerDialog(d->owner.data());
        table->setDomNode(d->faultTemplate);
        item->addWidget(d->faultPage);
        item->addWidget(table);
        item->setShowTable(true);
        // Only direct children of the template tagged "variable" produce rows; other nodes,
        // including nested ones, are passed over here.
        for (QDomNode child = d->faultTemplate.firstChild(); !child.isNull(); child = child.nextSibling())
            if (SDomDocumentHolder::isTag(child, QStringLiteral("variable")))
                createVariable(child, table, nullptr, nullptr, 0, false);
        list->addItem(item);
        d->buildingFault = false;
        // Shown on the fault page while its entry is selected.
        table->setParent(d->faultPage->widget());
        table->hide();
        d->tableWidgetList.append(table);
    }
    // Reset after the loop so that variables created later are not tied to the last fault listed.
    d->currentFault = nullptr;
}

void SSDPropertyDialogWidget::loadBackgroundTrafficPages()
{
    // Follows the same steps as loadFaultPages, but only a point-to-point link supplies entries
    // and a baseline. Its tables are not recorded in tableWidgetList, so no pruning is needed
    // after the page is cleared.
    SAbstractComponent *bound = d->boundComponent.data();
    if (!bound || !d->hasBgTrafficTemplate || !d->bgTrafficPage)
        return;
    d->bgTrafficPage->clearListPage();

    auto *list = new SSDCustomListWidget;
    list->setOwnerDialog(d->owner.data());
    list->setComponent(bound);
    list->setupUi(SSDCustomListWidget::BackgroundTraffic);
    d->bgTrafficPage->widget()->layout()->addWidget(list);
    list->setPageArea(d->bgTrafficPage);

    QList<SBackgroundTraffic *> entries;
    if (SSDEntrySame(SSDEntryKey(bound), "PtPLink")) {
        if (auto *link = qobject_cast<SLink3D *>(bound)) {
            entries = link->backgroundTraffic();
            link->discardBackgroundTrafficBackup();
            link->backupBackgroundTraffic();
            // Recorded only after the cast succeeds, so the Apply, OK and Cancel methods can rely
            // on the owner being a link and need no key test.
            d->trafficBaselineOwner = bound;
        }
    }

    for (int number = 0; number < entries.size(); ++number) {
        // Emptied before each entry, as for faults: the loader and writer
        // read one entry's template variables from the list.
        d->bgTrafficVariableList.clear();
        d->buildingBgTraffic = true;
        d->currentBgTraffic = entries.at(number);
        const QString title = QStringLiteral("Background Traffic %1").arg(number);
        auto *item = new SSDCustomListWidgetItemPropEditor(title);
        item->setEntry(entries.at(number));
        auto *table = new SSDCustomTableWidgetPropEditor;
        table->setTitle(title + QStringLiteral(" Properties"));
        table->setOwnerDialog(d->owner.data());
        table->setDomNode(d->bgTrafficTemplate);
        item->addWidget(d->bgTrafficPage);
        item->addWidget(table);
        item->setShowTable(true);
        for (QDomNode child = d->bgTrafficTemplate.firstChild(); !child.isNull(); child = child.nextSibling())
            if (SDomDocumentHolder::isTag(child, QStringLiteral("variable")))
                createVariable(child, table, nullptr, nullptr, 0, false);
        list->addItem(item);
        d->buildingBgTraffic = false;
        table->setParent(d->bgTrafficPage->widget());
        table->hide();
    }
    d->currentBgTraffic = nullptr;
}

void SSDPropertyDialogWidget::addFaultPage(SSDCustomTableWidgetPropEditor *table, SAbstractComponent *entry,
                                           const QString &typeKey)
{
    // Picks the template by typeKey. "Switch" takes faultTemplate, but if that is null and
    // componentKey is "ATM", it falls back to interfaceFaultTemplate. A typeKey of "ATM" itself is
    // not in the list and goes straight to interfaceFaultTemplate.
    QDomNode description;
    if (SSDEntrySame(typeKey, "Device") || SSDEntrySame(typeKey, "Switch") || SSDEntrySame(typeKey, "PtPLink")
        || SSDEntrySame(typeKey, "Interface")) {
        description = d->faultTemplate;
        if (description.isNull() && SSDEntrySame(d->componentKey, "ATM"))
            description = d->interfaceFaultTemplate;
    } else {
        description = d->interfaceFaultTemplate;
    }
    // Takes no baseline, so a fault created after binding stays outside the saved copy, and that
    // is how Cancel recognises it as added.
    d->faultsVariableList.clear();
    d->buildingFault = true;
    d->currentFault = entry;
    if (table)
        table->setDomNode(description);
    // A null description has no children, so the loop does not run and the table gets no rows from
    // here.
    for (QDomNode child = description.firstChild(); !child.isNull(); child = child.nextSibling())
        if (SDomDocumentHolder::isTag(child, QStringLiteral("variable")))
            createVariable(child, table, nullptr, nullptr, 0, false);
    d->buildingFault = false;
    d->currentFault = nullptr;
    // The cast yields null when the owner is absent or is another kind of dialog, and the button
    // is then left alone.
    if (auto *dialog = qobject_cast<SSDPropertyDialog *>(d->owner.data()))
        dialog->slotSetApplyButtonEnabled(true);
    if (table)
        d->tableWidgetList.append(table);
}

void SSDPropertyDialogWidget::addBackgroundTrafficPage(SSDCustomTableWidgetPropEditor *table,
                                                       SAbstractComponent *entry)
{
    // Fills the table for a single entry with the same flag and current-entry protocol as the
    // loader. Unlike addFaultPage, it touches neither the Apply button nor tableWidgetList.
    d->bgTrafficVariableList.clear();
    d->buildingBgTraffic = true;
    d->currentBgTraffic = entry;
    if (table)
        table->setDomNode(d->bgTrafficTemplate);
    for (QDomNode child = d->bgTrafficTemplate.firstChild(); !child.isNull(); child = child.nextSibling())
        if (SDomDocumentHolder::isTag(child, QStringLiteral("variable")))
            createVariable(child, table, nullptr, nullptr, 0, false);
    d->buildingBgTraffic = false;
    d->currentBgTraffic = nullptr;
}

// Returns a reference to the live list, which is emptied whenever another entry is built. Copy it
// if the contents must outlast that.
const QList<SVariable *> &SSDPropertyDialogWidget::bgTrafficVariableList() const { return d->bgTrafficVariableList; }

// ---- Apply ----

void SSDPropertyDialogWidget::updateTempFaultList()
{
    // Moves the baseline forward to the applied state. For example, with two faults at binding,
    // one added and applied, then another added, Cancel goes back to three faults, not two.
    SAbstractComponent *owner = d->faultBaselineOwner.data();
    const QString key = SSDEntryKey(owner);
    if (auto *interface = SSDEntrySame(key, "Interface") ? qobject_cast<SInterface *>(owner) : nullptr) {
        interface->discardFaultBackup();
        interface->backupFaults();
    } else if (auto *point = SSDEntryIsNodeKey(key) ? qobject_cast<SAbstractPoint *>(owner) : nullptr) {
        point->clearTempFaults();
        point->copyFaultsToTemp();
    } else if (auto *link = SSDEntrySame(key, "PtPLink") ? qobject_cast<SLink3D *>(owner) : nullptr) {
        link->discardFaultBackup();
        link->backupFaults();
    }
    // These interfaces hold baselines of their own besides the owner's. They must move forward
    // too, or a later Cancel would take back faults already applied.
    for (const auto &entry : std::as_const(d->interfaceFaultBaselines))
        if (auto *interface = qobject_cast<SInterface *>(entry.data())) {
            interface->discardFaultBackup();
            interface->backupFaults();
        }
}

void SSDPropertyDialogWidget::updateTempBackgroundTrafficList()
{
    if (auto *link = qobject_cast<SLink3D *>(d->trafficBaselineOwner.data())) {
        link->discardBackgroundTrafficBackup();
        link->backupBackgroundTraffic();
    }
}

// ---- OK ----

void SSDPropertyDialogWidget::clearTempFaultList()
{
    // Only the saved copies go; the live faults stay as edited.
    SAbstractComponent *owner = d->faultBaselineOwner.data();
    const QString key = SSDEntryKey(owner);
    if (auto *interface = SSDEntrySame(key, "Interface") ? qobject_cast<SInterface *>(owner) : nullptr)
        interface->discardFaultBackup();
    else if (auto *point = SSDEntryIsNodeKey(key) ? qobject_cast<SAbstractPoint *>(owner) : nullptr)
        point->clearTempFaults();
    else if (auto *link = SSDEntrySame(key, "PtPLink") ? qobject_cast<SLink3D *>(owner) : nullptr)
        link->discardFaultBackup();
    for (const auto &entry : std::as_const(d->interfaceFaultBaselines))
        if (auto *interface = qobject_cast<SInterface *>(entry.data()))
            interface->discardFaultBackup();
    d->interfaceFaultBaselines.clear();
    // With the owner and the interface list cleared, a later clearFaultList finds nothing to roll
    // back and cannot undo accepted edits.
    d->faultBaselineOwner = nullptr;
}

void SSDPropertyDialogWidget::clearTempBackgroundTrafficList()
{
    if (auto *link = qobject_cast<SLink3D *>(d->trafficBaselineOwner.data()))
        link->discardBackgroundTrafficBackup();
    d->trafficBaselineOwner = nullptr;
}

// ---- Cancel ----

void SSDPropertyDialogWidget::clearFaultList()
{
    SAbstractComponent *owner = d->faultBaselineOwner.data();
    const QString key = SSDEntryKey(owner);
    auto rollBackInterface = [this](SInterface *interface) {
        // The order matters: added faults are found by comparing with the saved list, so the saved
        // list may be emptied only after both the removal and the restore. Naming SFaults
        // explicitly lets the lambda convert to std::function, which could not be deduced from it.
        SSDEntryDropAdded<SFaults>(this, interface, interface->faults(), interface->savedFaults(),
                                   [interface](SFaults *fault) { interface->removeFault(fault); });
        interface->restoreFaults();
        interface->savedFaults().clear();
    };
    if (auto *interface = SSDEntrySame(key, "Interface") ? qobject_cast<SInterface *>(owner) : nullptr) {
        rollBackInterface(interface);
    } else if (auto *point = SSDEntryIsNodeKey(key) ? qobject_cast<SAbstractPoint *>(owner) : nullptr) {
        // Same sequence as for interfaces, with the temp list as baseline, so clearTempFaults has
        // to stay last.
        SSDEntryDropAdded<SFaults>(this, point, point->faults(), point->tempFaults(),
                                   [point](SFaults *fault) { point->removeFault(fault); });
        point->restoreFaultsFromTemp();
        point->clearTempFaults();
    } else if (auto *link = SSDEntrySame(key, "PtPLink") ? qobject_cast<SLink3D *>(owner) : nullptr) {
        SSDEntryDropAdded<SFaults>(this, link, link->faults(), link->savedFaults(),
                                   [link](SFaults *fault) { link->removeFault(fault); });
        link->restoreFaults();
        link->discardFaultBackup();
    }
    for (const auto &entry : std::as_const(d->interfaceFaultBaselines))
        if (auto *interface = qobject_cast<SInterface *>(entry.data()))
            rollBackInterface(interface);
    d->interfaceFaultBaselines.clear();
    d->faultBaselineOwner = nullptr;
    // Runs after the rollback, once the items of added faults have been deleted.
    pruneTableWidgetList();
}

void SSDPropertyDialogWidget::clearBackgroundTrafficList()
{
    if (auto *link = qobject_cast<SLink3D *>(d->trafficBaselineOwner.data())) {
        // Must come before the restore and the discard, since it needs the saved list to tell
        // added entries from those present when the baseline was taken.
        SSDEntryDropAdded<SBackgroundTraffic>(
            this, link, link->backgroundTraffic(), link->savedBackgroundTraffic(),
            [link](SBackgroundTraffic *entry) { link->removeBackgroundTraffic(entry); });
        link->restoreBackgroundTraffic();
        link->discardBackgroundTrafficBackup();
    }
    // Forgetting the owner makes a repeated call skip the rollback, as the cast of a null pointer
    // fails.
    d->trafficBaselineOwner = nullptr;
    pruneTableWidgetList();
}
