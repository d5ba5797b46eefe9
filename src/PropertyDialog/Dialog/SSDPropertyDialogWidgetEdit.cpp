// The edit side of a property page: binding to elements, pending edits and
// their rules, and the checks and writes of Apply.

#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"

#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"
#include "PropertyDialog/Pages/SSDCustomGroupBox.h"
#include "PropertyDialog/Pages/SSDCustomScrollArea.h"
#include "PropertyDialog/Pages/SSDCustomTabWidget.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Pages/SSDCustomTreeWidgetPropEditor.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget_p.h"
#include "PropertyDialog/Dialog/SSDPropertyMessage.h"
#include "PropertyDialog/Rules/SPropagationChannelNames.h"
#include "PropertyDialog/Pages/SSDArrayPropertyEditor.h"
#include "PropertyDialog/Editors/SSDCustomTimeEditPropEditor.h"
#include "ConfigFileParser/SFileIOException.h"
#include "Wizards/SAntennaModelHandler.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SAnnotation.h"
#include "Visualizer/Elements/SAbstractLink.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SFaults.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QFileInfo>
#include <QLabel>
#include <QMetaObject>
#include <QScopeGuard>
#include <QSet>
#include <QTableWidgetItem>
#include <QTreeWidgetItemIterator>

namespace {

// Placeholder text of a required field that has no value yet. checkRequiredFields treats an entry
// holding it as empty, in upper or lower case.
const QString kSSDEditRequired = QStringLiteral("[Required]");

// Compares without regard to case, since keywords, attribute values and settings such as "YES" are
// matched that way through most of these rules. The second argument is read as Latin-1, so it must
// be a plain literal.
bool SSDEditSame(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Null when there is no application instance or it has no scenario open. Callers test the result
// before using it and then skip their scenario rule.
S3DVisualizerScenario *SSDEditCurrentScenario()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

// Reads what the element itself holds at index 0, leaving pending edits out. Code that wants the
// value the user sees asks pendingValue first and comes here when that is empty. A null component
// gives an empty string.
QString SSDEditStored(SAbstractComponent *component, const QString &keyword)
{
    QString value;
    if (component)
        component->getVariable(keyword, 0, value);
    return value;
}

// Whether the scenario holds anything besides its root hierarchy.
bool SSDEditScenarioHasElements(S3DVisualizerScenario *scenario)
{
    if (!scenario->nodes().isEmpty() || !scenario->switches().isEmpty() || !scenario->links().isEmpty())
        return true;
    // The default subnet is there without the user having placed anything, so it must not count as
    // content.
    for (SSubnet3D *subnet : scenario->subnets())
        if (subnet && !subnet->isDefaultSubnet())
            return true;
    // One hierarchy is the root itself; a second one means something was added.
    if (scenario->hierarchies().size() > 1)
        return true;
    for (const auto &annotation : scenario->annotations())
        if (annotation)
            return true;
    for (const auto &application : scenario->applicationLinks())
        if (application)
            return true;
    return false;
}

// The number after "Port " in a port item's label; false when there is none.
bool SSDEditPortNumber(const QString &label, qlonglong &number)
{
    if (!label.startsWith(QLatin1String("Port ")))
        return false;
    bool ok = false;
    // Skips the five characters of "Port " and reads the rest as a whole number: "Port 07" gives
    // 7, while "Port A" sets ok to false and the label counts as having no number.
    number = label.mid(5).trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

// ---------------------------------------------------------------- pending

SModVariableEntry *SSDPendingList::find(const QString &keyword, int index) const
{
    // A remembered position is only a hint, because entries can be edited directly without the
    // table knowing. It counts only if the entry now at that place still has the wanted keyword
    // and index.
    const auto matches = [&](qsizetype at) {
        return at >= 0 && at < entries.size() && entries.at(at)->keyword == keyword && entries.at(at)->index == index;
    };
    const qsizetype known = m_positions.value({keyword, index}, -1);
    if (matches(known))
        return entries.at(known);
    // An unknown key in a list of unchanged length is taken as absent, without a new scan. An
    // exchange that leaves the length as it was goes unnoticed here, so code that both adds and
    // removes entries directly has to call forgetPositions afterwards, as validateForApply does.
    if (known < 0 && m_indexedLength == entries.size())
        return nullptr;
    // Reached when the hint is stale or the length has changed. If the entry at position 1 was
    // removed, a key remembered at 3 now sits at 2; the hint fails the match and the rebuilt table
    // gives 2.
    indexPositions();
    const qsizetype at = m_positions.value({keyword, index}, -1);
    return at >= 0 ? entries.at(at) : nullptr;
}

// Adds without looking for an entry of the same keyword and index, so the caller must have tried
// find first, as valueChanged does. The list then owns the entry until it is written, reverted or
// cleared.
void SSDPendingList::append(SModVariableEntry *entry)
{
    // Indexing first makes the table vouch for the list it grows with.
    if (m_indexedLength != entries.size())
        indexPositions();
    // The size before the append is the position the new entry will get: with two entries in the
    // list it is recorded at 2.
    m_positions.insert({entry->keyword, entry->index}, entries.size());
    entries.append(entry);
    m_indexedLength = entries.size();
}

// Rebuilds the lookup table from the list as it stands. It is const because it changes only the
// cached positions and length, which lets find call it.
void SSDPendingList::indexPositions() const
{
    m_positions.clear();
    m_positions.reserve(entries.size());
    // Backwards, so that the first entry of a key is the one found.
    for (qsizetype at = entries.size() - 1; at >= 0; --at)
        m_positions.insert({entries.at(at)->keyword, entries.at(at)->index}, at);
    m_indexedLength = entries.size();
}

// Takes a copy to loop over and keeps the list itself to compare with, so that entries may be
// removed and deleted in the middle of a walk.
SSDPendingWalk::SSDPendingWalk(const QList<SModVariableEntry *> &entries)
    : m_entries(entries)
    , m_snapshot(entries)
{
}

// Tells whether an entry of the snapshot is still in the list. It compares pointers and never
// reads through them, so it may be asked about an entry that has been deleted; callers must ask
// before they touch the entry.
bool SSDPendingWalk::pending(SModVariableEntry *entry)
{
    // The set is rebuilt only when the length has changed, which keeps a long walk from searching
    // the whole list at each step. Removals during the walk change the length and are therefore
    // seen.
    if (m_seenLength != m_entries.size()) {
        m_pending = QSet<SModVariableEntry *>(m_entries.cbegin(), m_entries.cend());
        m_seenLength = m_entries.size();
    }
    return m_pending.contains(entry);
}

// The pointer leads into the value list and holds only until the next stage of a new key or the
// next clear, since appending may move the values.
SSDChangedValue *SSDStagedValues::find(int index, const QString &key)
{
    const auto at = m_positions.constFind({index, key});
    return at == m_positions.cend() ? nullptr : &m_values[*at];
}

const SSDChangedValue *SSDStagedValues::find(int index, const QString &key) const
{
    const auto at = m_positions.constFind({index, key});
    return at == m_positions.cend() ? nullptr : &m_values.at(*at);
}

// Keeps one value per array index and key. Staging the same pair again overwrites the value where
// it stands, so the order of first edits is kept.
void SSDStagedValues::stage(int index, const QString &key, const QString &value)
{
    if (SSDChangedValue *staged = find(index, key)) {
        staged->value = value;
        return;
    }
    // The size is read before the append, so it is the position of the value about to be added.
    m_positions.insert({index, key}, m_values.size());
    m_values.append(SSDChangedValue(index, key, value));
}

// Both containers must be emptied together: a position left behind would point past the end of the
// empty value list at the next find.
void SSDStagedValues::clear()
{
    m_values.clear();
    m_positions.clear();
}

// Finds the element's list or starts an empty one. The component has to be non-null, as a list
// without a live component is never matched. Adding a list may move the others, so a reference
// from here must not be kept across a call that can record an edit for another element.
SSDPendingList &SSDPropertyDialogWidget::pendingListOf(SAbstractComponent *component)
{
    // The raw key alone is not enough. Once an element is deleted its guarded pointer is null, and
    // a new element may be given the same address; testing both keeps it from inheriting the old
    // one's edits.
    for (SSDPendingList &list : d->pendingChanges)
        if (list.key == component && list.component)
            return list;
    SSDPendingList &list = d->pendingChanges.emplace_back();
    list.component = component;
    list.key = component;
    return list;
}

// Unlike pendingListOf this never creates a list: an element without edits gives null, and a list
// that has been emptied gives an empty list.
const QList<SModVariableEntry *> *SSDPropertyDialogWidget::pendingEntries(SAbstractComponent *component) const
{
    for (const SSDPendingList &list : d->pendingChanges)
        if (list.key == component && list.component)
            return &list.entries;
    return nullptr;
}

// Lists whose element has been deleted meanwhile are left out, so the result holds no dangling
// pointers.
QList<SAbstractComponent *> SSDPropertyDialogWidget::pendingComponents() const
{
    QList<SAbstractComponent *> out;
    for (const SSDPendingList &list : d->pendingChanges)
        if (list.component)
            out.append(list.component.data());
    return out;
}

// The lists own their entries, so these are deleted here, including those of elements that no
// longer exist. Any entry pointer or list reference held elsewhere is dead afterwards.
void SSDPropertyDialogWidget::clearPending()
{
    for (SSDPendingList &list : d->pendingChanges)
        qDeleteAll(list.entries);
    d->pendingChanges.clear();
}

// An empty result can mean that nothing is pending or that an empty value is. Callers in this file
// take it as nothing pending and go on to the stored value.
QString SSDPropertyDialogWidget::pendingValue(SAbstractComponent *component, const QString &keyword, int index) const
{
    for (const SSDPendingList &list : d->pendingChanges)
        if (list.key == component && list.component)
            if (const SModVariableEntry *entry = list.find(keyword, index))
                return entry->value;
    return {};
}

// Tells whether a sub-component has a value of its own, so that valueChanged does not overwrite it
// with one passed on from another element. Stored values are looked up at index 0.
bool SSDPropertyDialogWidget::isParameterSet(SVariable *variable, SAbstractComponent *component) const
{
    if (!variable || !component)
        return false;
    const QString key = variable->key();
    QString value;
    if (component->getVariable(key, 0, value))
        return true;
    // Only interfaces go further than their own stored values: they also count what their
    // connected element has set and what is pending for them.
    if (component->type() != SComponentKind::Interface)
        return false;
    if (auto *interface = qobject_cast<SInterface *>(component))
        if (SAbstractComponent *subnet = interface->connectedElement())
            if (subnet->getVariable(key, 0, value))
                return true;
    // A pending entry counts whatever its index, in contrast to the stored lookups above.
    if (const QList<SModVariableEntry *> *entries = pendingEntries(component))
        for (const SModVariableEntry *entry : *entries)
            if (entry->keyword == key)
                return true;
    return false;
}

// Finds the address record of a subnet or a link. Other kinds of element have none and give null,
// so callers use the result as the test of whether address handling applies.
SSubnetAddress *SSDPropertyDialogWidget::networkAddressOf(SAbstractComponent *component)
{
    if (!component)
        return nullptr;
    if (component->type() == SComponentKind::WiredSubnet || component->type() == SComponentKind::WirelessSubnet)
        if (auto *subnet = qobject_cast<SSubnet3D *>(component))
            return subnet->subnetAddress();
    if (component->type() == SComponentKind::Link)
        if (auto *link = qobject_cast<SLink3D *>(component))
            return link->linkAddress();
    return nullptr;
}

QHash<SAbstractComponent *, SSDPropertyDialogWidget::KeyTable> SSDPropertyDialogWidget::componentKeyHash() const
{
    return d->componentKeyHash;
}

// Looks in the key table of the element now being applied, so it depends on applyingComponent
// having been set first. Null means no element, no table for it or no such keyword. The pointer
// leads into the table and dies when that table is changed or cleared.
const QList<SVariable *> *SSDPropertyDialogWidget::subComponentVariablesOfKey(const QString &key) const
{
    if (d->componentKeyHash.isEmpty() || !d->applyingComponent)
        return nullptr;
    const auto table = d->componentKeyHash.constFind(d->applyingComponent.data());
    if (table == d->componentKeyHash.cend())
        return nullptr;
    const auto it = table->constFind(key);
    return it == table->cend() ? nullptr : &it.value();
}

// Tables whose titles differ only in case count as one, and the first in the list is kept. Results
// are added to out, which is not cleared beforehand.
void SSDPropertyDialogWidget::distinctTables(QList<SSDCustomTableWidgetPropEditor *> &out) const
{
    QStringList seen;
    for (const auto &table : tableWidgetList()) {
        if (!table)
            continue;
        const QString name = table->title().toLower();
        if (seen.contains(name))
            continue;
        seen.append(name);
        out.append(table.data());
    }
}

// validateForApply sets this element before it runs the checks and writes for it, which lets code
// called from there learn whose entries are in hand.
SAbstractComponent *SSDPropertyDialogWidget::elementBeingApplied() const
{
    return d->applyingComponent.data();
}

// Matches on the raw key and not on the guarded pointer, so it also finds the list of an element
// whose guarded pointer is already null. The entries are deleted and the element's key table goes
// with them.
void SSDPropertyDialogWidget::dropPendingEntries(SAbstractComponent *component)
{
    for (qsizetype i = 0; i < d->pendingChanges.size(); ++i) {
        if (d->pendingChanges.at(i).key != component)
            continue;
        qDeleteAll(d->pendingChanges[i].entries);
        d->pendingChanges.removeAt(i);
        break;
    }
    d->componentKeyHash.remove(component);
}

// Takes back pending edits of the given variables and shows their defaults instead. A parameter
// without a default has nothing to fall back on, so its entry stays pending.
void SSDPropertyDialogWidget::discardPendingValues(const QList<SVariable *> *variables)
{
    if (!variables)
        return;
    for (SVariable *variable : *variables) {
        if (!variable)
            break;
        QList<SModVariableEntry *> *entries = nullptr;
        for (SSDPendingList &list : d->pendingChanges)
            if (list.key == variable->component() && list.component) {
                entries = &list.entries;
                break;
            }
        if (!entries)
            continue;
        const QString defaultValue = variable->attribute(QStringLiteral("default"));
        // Stops at the first entry with the variable's keyword, whatever its index. The break also
        // matters because takeAt has shifted the entries behind it.
        for (qsizetype i = 0; i < entries->size(); ++i) {
            if (entries->at(i)->keyword != variable->key())
                continue;
            if (!defaultValue.isEmpty()) {
                SModVariableEntry *dropped = entries->takeAt(i);
                // An AS id handed out for the dropped value is free again.
                if (SSDEditSame(dropped->keyword, "AS"))
                    if (S3DVisualizerScenario *scenario = SSDEditCurrentScenario()) {
                        bool ok = false;
                        const int number = dropped->value.trimmed().toInt(&ok);
                        if (ok)
                            scenario->releaseAsId(number);
                    }
                delete dropped;
                variable->setValue(defaultValue);
            }
            break;
        }
    }
}

// Removes guarded pointers that went null when their tables were deleted. It runs backwards so
// that a removal does not shift positions still to be visited.
void SSDPropertyDialogWidget::pruneTableWidgetList()
{
    for (qsizetype i = d->tableWidgetList.size() - 1; i >= 0; --i)
        if (!d->tableWidgetList.at(i))
            d->tableWidgetList.removeAt(i);
}

// Deletes the tables that setComponent noted as made for the current binding; the other tables
// stay for the next element.
void SSDPropertyDialogWidget::deleteBindingTables()
{
    QList<QPointer<SSDCustomTableWidgetPropEditor>> doomed;
    for (qsizetype i = d->bindingTables.size() - 1; i >= 0; --i)
        doomed.append(d->bindingTables.at(i));
    // The member list is emptied before the first delete, so code that runs during the destruction
    // cannot reach a half-deleted table through it.
    d->bindingTables.clear();
    // The copies are guarded pointers: if deleting one table takes another down with it, that
    // pointer is null by its turn and the delete does nothing.
    for (const auto &table : doomed)
        delete table.data();
    pruneTableWidgetList();
}

namespace {
// Resets a variable and then, through the dependents of its options, those below it, whether or
// not their option is chosen. With values false only the colour goes back to black and the edited
// value stays.
void SSDEditResetTree(SVariable *variable, bool values)
{
    if (values)
        variable->setValue(variable->attribute(QStringLiteral("default")));
    variable->setColour(QColor(0, 0, 0));
    if (const QList<SVariableOption *> *options = variable->options())
        for (SVariableOption *option : *options)
            if (option->dependents)
                for (SVariable *dependent : *option->dependents)
                    if (dependent != variable)
                        SSDEditResetTree(dependent, values);
}

// Every variable shown in the dialog's tables, as SSDEditResetTree resets it.
void SSDEditResetTables(const SSDPropertyDialogWidgetPrivate *d, bool values)
{
    for (const auto &table : std::as_const(d->tableWidgetList)) {
        if (!table || !table->variables())
            continue;
        for (SVariable *variable : *table->variables())
            SSDEditResetTree(variable, values);
    }
}
} // namespace

// Puts the shown values back to their defaults and frees the AS ids held by pending entries. The
// entries stay in their lists; deleting them is the work of clearPending.
void SSDPropertyDialogWidget::revertPendingEdits()
{
    // The reset walks the tables in tableWidgetList, so they have to be there before it starts.
    ensureAllTables();
    SSDEditResetTables(d, true);
    S3DVisualizerScenario *scenario = SSDEditCurrentScenario();
    for (const SSDPendingList &list : std::as_const(d->pendingChanges))
        for (const SModVariableEntry *entry : list.entries)
            if (scenario && SSDEditSame(entry->keyword, "AS")) {
                // Only text that reads as a whole number stands for an id to give back; an empty
                // or other value is passed over.
                bool ok = false;
                const int number = entry->value.trimmed().toInt(&ok);
                if (ok)
                    scenario->releaseAsId(number);
            }
}

// Covers every variable in the key table rather than those reached through tables. It records no
// pending entry, so on its own it leaves nothing for Apply to write.
void SSDPropertyDialogWidget::resetVariablesToDefaults()
{
    for (auto it = d->variablesByKey.cbegin(); it != d->variablesByKey.cend(); ++it)
        for (SVariable *variable : it.value())
            variable->setValue(variable->attribute(QStringLiteral("default")));
}

// Turns the shown parameters black again, undoing the red that marks values differing across a
// selection, and leaves the values alone.
void SSDPropertyDialogWidget::slotToResetColor()
{
    ensureAllTables();
    SSDEditResetTables(d, false);
}

// Refuses one pending entry: takes it out of the lists, shows the effective value again and
// deletes it. The caller's pointer is dead afterwards, which is why validateForApply walks a
// snapshot and asks pending before each use.
void SSDPropertyDialogWidget::revertChange(SModVariableEntry *entry)
{
    if (!entry)
        return;
    // The entry must leave the lists before the delete below, or clearPending would delete it a
    // second time. During the write pass it is in no list any more, and this simply finds nothing.
    for (SSDPendingList &list : d->pendingChanges)
        list.entries.removeAll(entry);
    // The bound element's parameters are in the general key table, those of a sub-component in the
    // table of the element being applied. Without an applying element the bound one is meant.
    const QList<SVariable *> *variables = d->applyingComponent.data() == d->boundComponent.data() || !d->applyingComponent
                                              ? variablesOfKey(entry->keyword)
                                              : subComponentVariablesOfKey(entry->keyword);
    // Variables of all indexes of the keyword are read again, not just the one the entry was for;
    // each gets the effective value of its own component.
    if (variables)
        for (SVariable *variable : *variables) {
            variable->setValue(effectiveValue(variable, variable->component()));
            if (SSDAbstractCustomWidgetPropEditor *editor = variable->editor())
                editor->setValueSilently(variable->value());
        }
    delete entry;
}

// For checks that work on a list handed to them. The entry is taken out of that list first, since
// revertChange deletes it and the list may not be one of the pending lists that revertChange
// cleans.
void SSDPropertyDialogWidget::takeBack(QList<SModVariableEntry *> &entries, SModVariableEntry *entry)
{
    entries.removeAll(entry);
    revertChange(entry);
}

// Refreshes the variables of one array index of the bound element. Unlike revertChange it neither
// removes nor deletes the entry, which stays with the caller.
void SSDPropertyDialogWidget::revertArrayElement(SModVariableEntry *entry)
{
    if (!entry)
        return;
    if (const QList<SVariable *> *variables = variablesOfKey(entry->keyword))
        for (SVariable *variable : *variables) {
            if (variable->arrayIndex() != entry->index)
                continue;
            variable->setValue(effectiveValue(variable, variable->component()));
            if (SSDAbstractCustomWidgetPropEditor *editor = variable->editor())
                editor->setValueSilently(variable->value());
        }
}

// ---------------------------------------------------------------- edits

void SSDPropertyDialogWidget::registerVariable(SVariable *variable)
{
    if (!variable)
        return;
    auto it = d->variablesByKey.find(variable->key());
    // The variable joins a keyword that is already in the table and is added once only. An unknown
    // keyword is left unknown; no new row is made for it.
    if (it != d->variablesByKey.end() && !it->contains(variable))
        it->append(variable);
}

// Looks up the staged array value by the variable's index and key. The pointer holds only until
// another value is staged or the staged values are cleared.
SSDChangedValue *SSDPropertyDialogWidget::findChangedValue(SVariable *variable)
{
    if (!variable)
        return nullptr;
    return d->stagedValues.find(variable->arrayIndex(), variable->key());
}

// The owner may be gone or be a window of another kind; then there is no Apply button to switch
// and nothing happens.
void SSDPropertyDialogWidget::enableApply()
{
    if (auto *dialog = qobject_cast<SSDPropertyDialog *>(d->owner.data()))
        dialog->slotSetApplyButtonEnabled(true);
}

// Decides whether a new switch port identifier may be recorded, and renames the port's tree item
// and page heading to match. False makes valueChanged drop the entry, be it for a duplicate, an
// unchanged number or an edit still in progress.
bool SSDPropertyDialogWidget::switchPortRule(SVariable *variable, SModVariableEntry *entry, SAbstractComponent *port)
{
    // While the user is still typing, a half-finished number such as the 1 of 12 must not be
    // reported as a duplicate or rename the port.
    if (SSDAbstractCustomWidgetPropEditor *editor = variable->editor())
        if (editor->isEditing())
            return false;
    // An earlier edit that is still pending has already renamed the tree item, so its number and
    // not the stored one gives the label to look for.
    const QString pending = pendingValue(port, QStringLiteral("SWITCH-PORT-IDENTIFIER"), 0);
    const qlonglong oldIdentifier = !pending.isEmpty() ? pending.toLongLong()
                                                        : SSDEditStored(port, QStringLiteral("SWITCH-PORT-IDENTIFIER")).toLongLong();
    const QString oldLabel = QStringLiteral("Port %1").arg(oldIdentifier);
    // Identifiers are numbers: "07" names the port that "7" names.
    bool numeric = false;
    const qlonglong newIdentifier = entry->value.trimmed().toLongLong(&numeric);
    const QString newLabel = numeric ? QStringLiteral("Port %1").arg(newIdentifier) : QStringLiteral("Port ") + entry->value;
    // Typing "07" for port 7 gives "Port 7" on both sides, so there is nothing to record.
    if (newLabel == oldLabel)
        return false;
    QTreeWidget *tree = d->portBox ? d->portBox->treeWidget() : nullptr;
    QTreeWidgetItem *oldItem = nullptr;
    if (tree) {
        // The whole tree is searched before anything is renamed, so a clash found in the last item
        // still leaves all the labels as they were.
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const QString text = (*it)->text(0);
            qlonglong number = 0;
            // Numbers are compared as numbers, so a new 7 clashes with an item labelled "Port 07".
            // A value that is no number can only be compared as text. The port's own item is let
            // through by the test against its old label.
            const bool clash = numeric ? (SSDEditPortNumber(text, number) && number == newIdentifier) : text == newLabel;
            if (clash && text != oldLabel) {
                SSDPropertyMessage::critical(SSDPropertyMessage::mainWindow(), QStringLiteral("Kelio"),
                                             QStringLiteral("Duplicate port identifier"));
                if (SSDAbstractCustomWidgetPropEditor *editor = variable->editor())
                    editor->undoEdit();
                return false;
            }
            if (!oldItem && text == oldLabel)
                oldItem = *it;
        }
    }
    if (oldItem) {
        oldItem->setText(0, newLabel);
        // The page belonging to the item repeats the label in its first widget, which has to
        // follow the new name.
        if (auto *portTree = qobject_cast<SSDCustomTreeWidgetPropEditor *>(tree))
            if (auto *page = qobject_cast<SSDCustomScrollArea *>(portTree->pageOf(oldItem)))
                if (auto *title = qobject_cast<QLabel *>(page->firstWidget()))
                    title->setText(QStringLiteral("<center><b>") + newLabel + QStringLiteral("</b></center>"));
    }
    return true;
}

// The entry point for an edit. It takes ownership of the entry, which ends up in a pending list,
// is merged into one already there or is deleted, so the caller must not use it afterwards. The
// special rules come first and may refuse the value; then it is recorded and passed on to the
// other variables that show it.
void SSDPropertyDialogWidget::valueChanged(SVariable *variable, SModVariableEntry *entry)
{
    if (!entry)
        return;
    if (!variable || !SModVariableEntry::isStorableIndex(entry->index)) {
        delete entry;
        return;
    }

    // Array bookkeeping: the array parameter itself is recorded first, and
    // the element's value is staged for the array editor.
    if (SVariable *array = variable->arrayParent()) {
        if (SSDEditSame(array->attribute(QStringLiteral("type")), "Array")) {
            SAbstractComponent *owner = variable->component();
            QString stored;
            const QString pending = pendingValue(owner, array->key(), array->arrayIndex());
            // The array parameter is recorded only if the element does not hold it yet and the
            // same value is not pending already. With an array value of 3, the first edited
            // element records it, and the second finds 3 pending and skips it. The recursion
            // climbs through nested arrays in the same way.
            if (owner && !owner->getVariable(array->key(), array->arrayIndex(), stored) && pending != array->value())
                if (SModVariableEntry *arrayEntry =
                        SModVariableEntry::create(array->key(), array->value(), array->arrayIndex()))
                    valueChanged(array, arrayEntry);
        }
        bool belowArray = false;
        int steps = 0;
        // Looks for an array at any level above the variable, not just its direct parent. The
        // limit of 64 steps ends the climb even if the parent chain should loop.
        for (SVariable *p = array; p && steps < 64; p = p->arrayParent(), ++steps)
            if (SSDEditSame(p->attribute(QStringLiteral("type")), "Array")) {
                belowArray = true;
                break;
            }
        if (belowArray) {
            d->stagedValues.stage(variable->arrayIndex(), variable->key(), entry->value);
        }
    }

    SAbstractComponent *component = variable->component();
    // Without an element there is nobody to write to, but a value staged above stays available to
    // the array editor.
    if (!component) {
        delete entry;
        return;
    }

    // This refers into the entry and dies with it. After the merge below, the entry may have been
    // deleted, so the code there reads the keyword from recorded.
    const QString &keyword = entry->keyword;
    if (SSDEditSame(keyword, "SWITCH-PORT-IDENTIFIER") && component->type() == SComponentKind::SwitchPort) {
        if (!switchPortRule(variable, entry, component)) {
            delete entry;
            return;
        }
    } else if (SSDEditSame(keyword, "COORDINATE-SYSTEM")) {
        S3DVisualizerScenario *scenario = SSDEditCurrentScenario();
        // The coordinate system is fixed once anything is placed in the scenario. The editor then
        // gets the stored value back and no entry is recorded.
        if (scenario && SSDEditScenarioHasElements(scenario)) {
            SSDPropertyMessage::critical(SSDPropertyMessage::mainWindow(), QStringLiteral("Kelio"),
                                         QStringLiteral("Cannot change coordinate system after objects have been "
                                                        "placed on the canvas."));
            if (SSDAbstractCustomWidgetPropEditor *editor = variable->editor())
                editor->setValueSilently(SSDEditStored(component, keyword));
            // Queued so that the table is refreshed after this call has returned to the event
            // loop, not while the editor that reported the change is still in its own code.
            QMetaObject::invokeMethod(this, &SSDPropertyDialogWidget::slotRefreshCurrentTable, Qt::QueuedConnection);
            delete entry;
            return;
        }
    } else if (SSDEditSame(keyword, "MAC-PROTOCOL") && SSDEditSame(entry->value, "MAC-LINK-16")
               && (component->type() == SComponentKind::WiredSubnet
                   || component->type() == SComponentKind::WirelessSubnet)) {
        // A scenario may hold one subnet with this protocol. The search goes by the stored values
        // of the subnets, index 0, and stops at the first one found.
        S3DVisualizerScenario *scenario = SSDEditCurrentScenario();
        SAbstractComponent *existing = nullptr;
        if (scenario)
            for (SSubnet3D *subnet : scenario->subnets())
                if (subnet && SSDEditSame(SSDEditStored(subnet, QStringLiteral("MAC-PROTOCOL")), "MAC-LINK-16")) {
                    existing = subnet;
                    break;
                }
        // The subnet that already has the protocol may be given it again; only another one is
        // refused, and its editor goes back to the stored protocol.
        if (existing && existing != component) {
            SSDPropertyMessage::critical(SSDPropertyMessage::mainWindow(), QStringLiteral("Kelio"),
                                         QStringLiteral("Cannot specify two link16 subnets in a scenario"));
            if (SSDAbstractCustomWidgetPropEditor *editor = variable->editor())
                editor->setValueSilently(SSDEditStored(component, QStringLiteral("MAC-PROTOCOL")));
            QMetaObject::invokeMethod(this, &SSDPropertyDialogWidget::slotRefreshCurrentTable, Qt::QueuedConnection);
            delete entry;
            return;
        }
    }

    // One pending entry per keyword and index.
    SSDPendingList &pending = pendingListOf(component);
    // If the user changes one field from 1 to 2 and then to 3, a single entry holding 3 is left.
    // From here on recorded is the entry that survives, whichever of the two it is.
    SModVariableEntry *recorded = pending.find(entry->keyword, entry->index);
    if (recorded) {
        recorded->value = entry->value;
        delete entry;
    } else {
        pending.append(entry);
        recorded = entry;
    }
    const QString value = recorded->value;
    const int index = recorded->index;

    // Passes the value on to sub-components that show the same keyword. Others of the same type
    // are skipped, so an edit on one interface does not spread to its siblings.
    for (auto sub = d->componentKeyHash.cbegin(); sub != d->componentKeyHash.cend(); ++sub) {
        SAbstractComponent *subComponent = sub.key();
        if (subComponent != component && subComponent->type() == component->type())
            continue;
        const auto list = sub->constFind(recorded->keyword);
        if (list == sub->cend())
            continue;
        // A sub-component with a value of its own keeps it; the rest follow the new value, at the
        // same array index only.
        for (SVariable *other : *list)
            if (other->arrayIndex() == index && !isParameterSet(other, subComponent))
                other->setValue(value);
    }
    // The same keyword can appear several times on the bound element's pages, and these copies
    // have to agree. An edit on a sub-component of another type does not touch them.
    if (d->boundComponent && component->type() == d->boundComponent->type())
        if (const QList<SVariable *> *same = variablesOfKey(recorded->keyword))
            for (SVariable *other : *same)
                if (other->arrayIndex() == index)
                    other->setValue(value);
    // Set directly as well, because the variable need not be in either of the tables just walked.
    variable->setValue(value);

    if (SSDEditSame(recorded->keyword, "ATM-END-SYSTEM") && component->type() == SComponentKind::AtmDevice
        && d->atmInterfaceBox && d->tabWidget->indexOf(d->atmInterfaceBox) >= 0) {
        if (SSDEditSame(value, "YES")) {
            // The page opens only if the stored value is YES too and the device has a plain link.
            // Changing NO to YES therefore does not open it before the value has been written,
            // whereas NO closes it at once.
            bool linked = SSDEditSame(SSDEditStored(component, recorded->keyword), "YES");
            bool hasLink = false;
            if (auto *point = qobject_cast<SAbstractPoint *>(component))
                for (SLink3D *link : point->links())
                    if (link && link->type() == SComponentKind::Link)
                        hasLink = true;
            if (linked && hasLink)
                d->tabWidget->setTabEnabledForPage(d->atmInterfaceBox, true);
        } else if (SSDEditSame(value, "NO")) {
            d->tabWidget->setTabEnabledForPage(d->atmInterfaceBox, false);
        }
    }

    // Reached only when an edit was really recorded, so a refused one does not wake the Apply
    // button or report a modification.
    enableApply();
    emit valueModified(true);
    // Some parameters decide which other rows are shown; these ask for a refresh through their
    // refreshtable attribute.
    if (SSDEditSame(variable->attribute(QStringLiteral("refreshtable")), "true"))
        QMetaObject::invokeMethod(this, &SSDPropertyDialogWidget::slotRefreshCurrentTable, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- checks

bool SSDPropertyDialogWidget::checkChangedConditions(const QList<SModVariableEntry *> &entries)
{
    bool anyRows = false;
    for (const auto &table : tableWidgetList())
        if (table && table->variables() && !table->variables()->isEmpty())
            anyRows = true;
    // Without a table holding variables there are no rows to judge the entries by, so they pass.
    if (!anyRows)
        return true;
    QWidget *parent = SSDPropertyMessage::mainWindow();
    for (const SModVariableEntry *entry : entries) {
        const QList<SVariable *> *variables = variablesOfKey(entry->keyword);
        if (!variables)
            continue;
        // Works on a copy, so that the loop does not depend on the keyword table staying unchanged
        // while conditions are evaluated.
        const QList<SVariable *> copy = *variables;
        for (SVariable *variable : copy) {
            bool failed = false;
            QString shown;
            // A variable whose own condition starts with its value is judged by that. Only
            // otherwise are the conditions of its dependents tried, as far as they start with this
            // value too.
            if (variable->hasRequires() && variable->requiresStartsWithThisValue()) {
                if (!variable->evaluateCondition(variable->requiresText(), &shown)) {
                    SSDPropertyMessage::warning(parent, QStringLiteral("Kelio"),
                                                QStringLiteral("New value should satisfy condition: %1").arg(shown));
                    failed = true;
                }
            } else if (const QList<SVariable *> *dependents = variable->dependents()) {
                for (SVariable *dependent : *dependents) {
                    if (!dependent->requiresStartsWithThisValue())
                        continue;
                    if (!dependent->evaluateCondition(dependent->requiresText(), &shown)) {
                        SSDPropertyMessage::warning(parent, QStringLiteral("Kelio"),
                                                    QStringLiteral("New value for %1 should satisfy condition: %2")
                                                        .arg(dependent->name(), shown));
                        failed = true;
                        break;
                    }
                }
            }
            if (!failed)
                if (const QList<SVariableOption *> *options = variable->dependentOptions())
                    for (SVariableOption *option : *options) {
                        SVariable *owner = option->owner;
                        // The condition of an option matters only while its owner has that option
                        // chosen; conditions of the other choices are passed over.
                        if (!owner || owner->value() != option->value)
                            continue;
                        if (!owner->evaluateCondition(option->requiresText, &shown)) {
                            SSDPropertyMessage::warning(parent, QStringLiteral("Kelio"),
                                                        QStringLiteral("New value should satisfy condition: %1").arg(shown));
                            failed = true;
                            break;
                        }
                    }
            if (!failed && variable->hasOptions())
                if (SVariableOption *chosen = variable->findOption(variable->value()))
                    if (chosen->hasRequires && !variable->evaluateCondition(chosen->requiresText, &shown)) {
                        SSDPropertyMessage::warning(parent, QStringLiteral("Kelio"),
                                                    QStringLiteral("New value should satisfy condition: %1").arg(shown));
                        // A refused choice would leave the variable showing an option that cannot
                        // stand, so it goes back to its effective value, unless that is empty.
                        const QString committed = variable->effectiveValue();
                        if (!committed.isEmpty())
                            variable->setValue(committed);
                        failed = true;
                    }
            if (failed) {
                // The highlight searches by label, so the text shown in the table is preferred and
                // the plain name serves where no label item exists.
                const QString label = variable->labelItem() ? variable->labelItem()->text() : variable->name();
                slotHighLightParameter(label.trimmed());
                return false;
            }
        }
    }
    return true;
}

// Refuses Apply as long as a visible required field of the element being applied has no usable
// value among the entries. Fields that are settled are struck from the table's own list, so they
// are not asked about again.
bool SSDPropertyDialogWidget::checkRequiredFields(const QList<SModVariableEntry *> &entries)
{
    ensureAllTables();
    for (const auto &table : std::as_const(d->tableWidgetList)) {
        if (!table)
            continue;
        QMap<QString, SVariable *> &rows = table->requiredValues();
        // The labels are copied first, because rows are removed from the map inside the loop.
        const QStringList labels = rows.keys();
        for (const QString &label : labels) {
            SVariable *variable = rows.value(label);
            if (!variable) {
                rows.remove(label);
                continue;
            }
            // A hidden field is not demanded now but keeps its row, so that it is checked once it
            // becomes visible.
            if (!variable->isVisible())
                continue;
            bool satisfied = false;
            for (const SModVariableEntry *entry : entries) {
                const QString value = entry->value.trimmed();
                // Keyword and index must both match, and a blank value or the "[Required]"
                // placeholder does not count as input.
                if (entry->keyword == variable->key() && entry->index == variable->arrayIndex() && !value.isEmpty()
                    && value.compare(kSSDEditRequired, Qt::CaseInsensitive) != 0) {
                    satisfied = true;
                    break;
                }
            }
            // The row also goes when the field has no editor to type into or belongs to another
            // element than the one being applied, since neither can be asked for here.
            if (satisfied || !variable->editor() || variable->component() != d->applyingComponent.data()) {
                rows.remove(label);
                continue;
            }
            SSDPropertyMessage::criticalWithOkButton(this, QStringLiteral("Input value required for %1 field.")
                                                               .arg(label.trimmed()));
            slotHighLightParameter(label.trimmed());
            return false;
        }
    }
    return true;
}

// Checks the CONDITIONS expression of an application; other elements pass untouched.
bool SSDPropertyDialogWidget::checkApplicationConditions(SAbstractComponent *component,
                                                         QList<SModVariableEntry *> &entries)
{
    if (!component || component->type() != SComponentKind::Application)
        return true;
    for (SModVariableEntry *entry : std::as_const(entries)) {
        if (!SSDEditSame(entry->keyword, "CONDITIONS"))
            continue;
        // The entry itself is trimmed, so it is the trimmed text that will be written later.
        entry->value = entry->value.trimmed();
        if (SSDEditSame(entry->value, "[Optional]"))
            continue;
        QStringList words = entry->value.split(QLatin1Char(' '));
        int used = 0;
        bool error = false;
        QString message;
        // The last word is given by its own position and not by the count: an expression of three
        // words is checked from 0 to 2.
        SFileIOHandler::checkConditionsExpression(words, 0, int(words.size()) - 1, used, error, message);
        if (error) {
            SSDPropertyMessage::critical(SSDPropertyMessage::mainWindow(), QStringLiteral("Kelio"),
                                         QStringLiteral("Incorrect Conditions: %1").arg(entry->value));
            return false;
        }
    }
    return true;
}

// Finds the name to show in a message. The first variable with a non-empty name wins, and the bare
// keyword stands in when there is none.
QString SSDPropertyDialogWidget::fieldName(SAbstractComponent *component, const QString &keyword) const
{
    const QList<SVariable *> *variables = component == d->boundComponent.data() ? variablesOfKey(keyword)
                                                                                  : subComponentVariablesOfKey(keyword);
    if (variables)
        for (const SVariable *variable : *variables)
            if (variable && !variable->name().isEmpty())
                return variable->name();
    return keyword;
}

// Compares the start and end of a fault when at least one of them has changed. A reversed pair
// takes back whichever entries were given and refuses Apply.
bool SSDPropertyDialogWidget::checkFaultTimes(SAbstractComponent *component, QList<SModVariableEntry *> &entries)
{
    if (!qobject_cast<SFaults *>(component))
        return true;
    SModVariableEntry *start = nullptr;
    SModVariableEntry *end = nullptr;
    for (SModVariableEntry *entry : std::as_const(entries)) {
        if (SSDEditSame(entry->keyword, "START-TIME"))
            start = entry;
        else if (SSDEditSame(entry->keyword, "END-TIME"))
            end = entry;
    }
    if (!start && !end)
        return true;
    // A time not changed now is the fault's own, else the field's default.
    const auto timeOf = [&](SModVariableEntry *entry, const QString &keyword) {
        // A time changed now comes from its entry, since the stored value would still be the old
        // one.
        if (entry)
            return entry->value;
        QString text;
        if (component->getVariable(keyword, 0, text))
            return text;
        const QList<SVariable *> *variables = component == d->boundComponent.data()
                                                  ? variablesOfKey(keyword)
                                                  : subComponentVariablesOfKey(keyword);
        return variables && !variables->isEmpty() ? variables->first()->value() : QString();
    };
    uint64_t from = 0;
    uint64_t to = 0;
    using Reading = SSDCustomTimeEditPropEditor::Reading;
    // The rule applies only if both times can be read. An end equal to the start is accepted: 20 s
    // to 20 s passes, 20 s to 10 s is refused. Text that is no valid time is left to
    // entryPassesChecks.
    if (SSDCustomTimeEditPropEditor::readNanoseconds(timeOf(start, QStringLiteral("START-TIME")), &from) != Reading::Valid
        || SSDCustomTimeEditPropEditor::readNanoseconds(timeOf(end, QStringLiteral("END-TIME")), &to) != Reading::Valid
        || to >= from)
        return true;
    // The simulator would take a fault that is repaired before it happens.
    SSDPropertyMessage::criticalWithOkButton(
        this, QStringLiteral("Invalid value for %1 field: the fault would end before its %2.")
                  .arg(fieldName(component, QStringLiteral("END-TIME")),
                       fieldName(component, QStringLiteral("START-TIME"))));
    // The list holds null for a time that was not changed, hence the test. The message has been
    // built before this, as taking an entry back deletes it.
    for (SModVariableEntry *entry : {end, start})
        if (entry)
            takeBack(entries, entry);
    return false;
}

// When an ATM device becomes an end system, its links to devices stored as end systems are
// removed. It never refuses: the result is true so that it fits into the chain of rules.
bool SSDPropertyDialogWidget::removeEndSystemLinks(SAbstractComponent *component, QList<SModVariableEntry *> &entries)
{
    if (!component || component->type() != SComponentKind::AtmDevice)
        return true;
    auto *device = qobject_cast<SAbstractPoint *>(component);
    S3DVisualizerScenario *scenario = SSDEditCurrentScenario();
    if (!device || !scenario)
        return true;
    for (const SModVariableEntry *entry : std::as_const(entries)) {
        if (entry->keyword != QLatin1String("ATM-END-SYSTEM") || !SSDEditSame(entry->value, "YES"))
            continue;
        // Loops over a copy, since removing a link from the scenario can change the device's own
        // list.
        const QList<SLink3D *> links = device->links();
        for (SLink3D *link : links) {
            if (!link || !link->source() || !link->destination())
                continue;
            SAbstractComponent *other = link->source() == component ? link->destination() : link->source();
            if (SSDEditSame(SSDEditStored(other, QStringLiteral("ATM-END-SYSTEM")), "YES"))
                scenario->removeLink(link);
        }
    }
    return true;
}

// Evaluation stops at the first rule that returns false, so the later ones may rely on the earlier
// ones having passed.
bool SSDPropertyDialogWidget::checkComponentRules(SAbstractComponent *component, QList<SModVariableEntry *> &entries)
{
    // Each rule may change, take back or drop entries before the next runs,
    // so the order is part of the rules.
    return removeEndSystemLinks(component, entries) && checkIpv6Subnets(component, entries)
           && checkIpv4Addresses(component, entries) && checkIpv6Addresses(component, entries)
           && checkInterfaceAddress(component, entries) && checkIpv4Membership(component, entries)
           && checkIpv6Membership(component, entries) && checkDuplicateIpv4(component, entries)
           && checkDuplicateIpv6(component, entries) && checkServerLists(component, entries)
           && checkApplicationConditions(component, entries) && checkFaultTimes(component, entries);
}

// Must follow each setVariable of an apply, for the element that was written, so that address,
// server and AS handling can react. It gets a copy of the entry, because setVariable may already
// have deleted the original.
void SSDPropertyDialogWidget::entryWritten(SAbstractComponent *element, const SModVariableEntry &entry)
{
    addressEntryWritten(element, entry);
    serverEntryWritten(element, entry);
    asSystemEntryWritten(element, entry);
}

namespace {
// The value of the last entry of a keyword (any index), or empty.
QString SSDEditLastEntryValue(const QList<SModVariableEntry *> &entries, const char *keyword)
{
    QString value;
    for (const SModVariableEntry *entry : entries)
        if (SSDEditSame(entry->keyword, keyword))
            value = entry->value;
    return value;
}
} // namespace

// Checks that concern the scenario as a whole. Bad terrain corners do not refuse Apply; they are
// reported through cornersValid, and entryPassesChecks then drops just the corner entries. A bad
// channel name does refuse it.
bool SSDPropertyDialogWidget::checkScenarioLevel(SAbstractComponent *element, QList<SModVariableEntry *> &entries,
                                                 bool &cornersValid)
{
    cornersValid = true;
    if (element->type() != SComponentKind::ScenarioLevel)
        return true;
    // A coordinate system changed in the same Apply is not stored yet, so the pending value takes
    // precedence.
    QString system = pendingValue(element, QStringLiteral("COORDINATE-SYSTEM"), 0);
    if (system.isEmpty())
        system = SSDEditStored(element, QStringLiteral("COORDINATE-SYSTEM"));
    if (SSDEditSame(system, "LATLONALT")) {
        const QString southWest = SSDEditLastEntryValue(entries, "TERRAIN-SOUTH-WEST-CORNER");
        const QString northEast = SSDEditLastEntryValue(entries, "TERRAIN-NORTH-EAST-CORNER");
        // The corners are validated only if one of them has changed; an unchanged one is handed
        // over as an empty string.
        if (!southWest.isEmpty() || !northEast.isEmpty())
            if (auto *global = qobject_cast<SConfigGlobal *>(element))
                cornersValid = global->validateTerrainCorners(southWest, northEast);
    }
    QString message;
    QString channel;
    int index = 0;
    if (!validatePropagationChannelNames(element, &entries, message, channel, index)) {
        SSDPropertyMessage::criticalWithOkButton(this, message);
        // Moves the array editor to the offending index first, so that the row highlighted below
        // is the one meant.
        SSDArrayPropertyEditor::instance()->setCurrentIndexRow(index);
        // The check names the offending channel, which is no parameter label:
        // the row to point at is the channel-name parameter's.
        QString label = channel;
        if (const QList<SVariable *> *names = variablesOfKey(QStringLiteral("PROPAGATION-CHANNEL-NAME")))
            if (!names->isEmpty())
                label = names->first()->name();
        slotHighLightParameter(label);
        return false;
    }
    return true;
}

// Judges a single entry. False makes validateForApply revert this entry and carry on with the
// rest, unlike the checks before it, which stop the whole Apply.
bool SSDPropertyDialogWidget::entryPassesChecks(SAbstractComponent *element, SModVariableEntry *entry,
                                                bool cornersValid)
{
    const QList<SVariable *> *variables = element == d->boundComponent.data() ? variablesOfKey(entry->keyword)
                                                                               : subComponentVariablesOfKey(entry->keyword);
    // Only the entry's own index: a bad value elsewhere in the array is not
    // this entry's fault.
    if (variables)
        for (SVariable *variable : *variables) {
            if (variable->arrayIndex() != entry->index
                || !SSDEditSame(variable->attribute(QStringLiteral("type")), "Time"))
                continue;
            if (SSDCustomTimeEditPropEditor::isInRange(variable, entry->value))
                break;
            SSDPropertyMessage::criticalWithOkButton(this, QStringLiteral("Invalid value for %1 field.").arg(variable->name()));
            slotHighLightParameter(variable->name());
            return false;
        }
    // The mask and terrain rules go by the kind of the bound element, not of the element whose
    // entry this is.
    SAbstractComponent *bound = d->boundComponent.data();
    const SComponentKind kind = bound ? bound->type() : SComponentKind::Unset;
    if (SSDEditSame(entry->keyword, "IP-SUBNET-MASK")
        && (kind == SComponentKind::WiredSubnet || kind == SComponentKind::WirelessSubnet || kind == SComponentKind::Link))
        if (SSubnetAddress *network = networkAddressOf(element))
            return network->validateMask(entry->value);
    if (kind == SComponentKind::ScenarioLevel && !cornersValid
        && (SSDEditSame(entry->keyword, "TERRAIN-SOUTH-WEST-CORNER") || SSDEditSame(entry->keyword, "TERRAIN-NORTH-EAST-CORNER")))
        return false;
    return true;
}

// True if the user has chosen to specify an antenna model and the scenario has models to choose
// from, but none is named. With no models on offer nothing can be demanded.
bool SSDPropertyDialogWidget::antennaModelMissing() const
{
    SAbstractComponent *bound = d->boundComponent.data();
    if (!bound)
        return false;
    // Pending values count as if written: the check runs before anything is.
    auto value = [&](const QString &keyword) {
        QString text = pendingValue(bound, keyword, 0);
        if (text.isEmpty())
            bound->getVariable(keyword, 0, text);
        return text;
    };
    if (!SSDEditSame(value(QStringLiteral("DUMMY-ANTENNA-MODEL-CONFIG-FILE-SPECIFY")), "YES"))
        return false;
    S3DVisualizerScenario *scenario = SSDEditCurrentScenario();
    SAntennaModelHandler *models = scenario ? scenario->antennaModelHandler() : nullptr;
    if (!models || models->models().isEmpty())
        return false;
    return value(QStringLiteral("ANTENNA-MODEL")).isEmpty();
}

// The work of Apply in two passes: the first runs the checks over the pending lists, the second
// writes what is left. False means a check has refused and the dialog keeps its pending edits;
// true means the lists are used up.
bool SSDPropertyDialogWidget::validateForApply()
{
    if (!d->boundComponent)
        return false;
    // The checks put entries into the lists as well as take them out.
    const auto forgetPositions = qScopeGuard([this] {
        // Runs on every way out, refusals included. A check that takes out one entry and puts in
        // another leaves the length unchanged, which find would not notice by itself.
        for (const SSDPendingList &list : std::as_const(d->pendingChanges))
            list.forgetPositions();
    });
    // Every element's entries are checked before any is written, so that a
    // refusal leaves the scenario as it was. Checks that only take an entry
    // back do so here too; what is left is then written as it stands.
    for (SSDPendingList &list : d->pendingChanges) {
        if (!list.component)
            continue;
        SAbstractComponent *element = list.component.data();
        // Must be set before the checks: the required fields are matched against this element, and
        // its parameters are looked up through it.
        d->applyingComponent = element;
        try {
            checkTerrainOnApply(element, list.entries);
        } catch (const SFileIOException &) {
            // A terrain file that cannot be processed is reported, but the remaining checks still
            // run and Apply may go on.
            SSDPropertyMessage::warning(SSDPropertyMessage::mainWindow(), QStringLiteral("Kelio"),
                                        QStringLiteral("Exception caught while preprocessing the terrain information."));
        }
        // The order counts: missing input is reported before conditions are tested, and the
        // component rules, which may change the list, come last.
        if (!checkRequiredFields(list.entries) || !checkChangedConditions(list.entries)
            || !checkComponentRules(element, list.entries))
            return false;
        checkAsValues(element, list.entries);
        bool cornersValid = true;
        if (!checkScenarioLevel(element, list.entries, cornersValid))
            return false;
        SSDPendingWalk walk(list.entries);
        // revertChange deletes entries while the loop runs. The snapshot keeps the loop steady,
        // and pending has to be asked before the entry is read.
        for (SModVariableEntry *entry : walk.snapshot())
            if (walk.pending(entry) && !entryPassesChecks(element, entry, cornersValid))
                revertChange(entry);
    }
    if (antennaModelMissing()) {
        SSDPropertyMessage::criticalWithOkButton(this, QStringLiteral("Input value required for %1 field.")
                                                           .arg(QStringLiteral("Antenna Model")));
        slotHighLightParameter(QStringLiteral("Antenna Model"));
        return false;
    }
    for (SSDPendingList &list : d->pendingChanges) {
        SAbstractComponent *element = list.component.data();
        if (!element)
            continue;
        d->applyingComponent = element;
        // The loop takes the entries over from the list. From here each is handed to setVariable,
        // reverted or deleted exactly once; left in the list, they would be deleted again by
        // clearPending.
        const QList<SModVariableEntry *> entries = list.entries;
        list.entries.clear();
        for (SModVariableEntry *entry : entries) {
            if (d->groupEditor && d->groupCompList) {
                for (SAbstractComponent *member : std::as_const(*d->groupCompList)) {
                    // Each member may refuse the value for itself only.
                    if (!member || !member->validateVariable(entry->keyword, entry->value, entry->index))
                        continue;
                    // setVariable takes the entry it is given, so each member needs a copy of its
                    // own. The original is deleted after the last member.
                    auto *copy = new SModVariableEntry(*entry);
                    if (SSDEditSame(copy->keyword, "AS")) {
                        // correctAsIds works on a list, so the single copy is wrapped in one. It
                        // runs per member because the AS value is settled for each member
                        // separately.
                        QList<SModVariableEntry *> one{copy};
                        correctAsIds(member, one);
                    }
                    // Copied before setVariable, which may merge the entry into one the member
                    // holds and delete it.
                    const SModVariableEntry written(*copy);
                    member->setVariable(copy);
                    entryWritten(member, written);
                }
                // The members were given one common value, so the red that setComponents uses for
                // differing values is cleared.
                if (const QList<SVariable *> *variables = variablesOfKey(entry->keyword))
                    for (SVariable *variable : *variables)
                        variable->setColour(QColor(0, 0, 0));
                delete entry;
                continue;
            }
            // The element has the last word on a value. A refusal costs only this entry; the
            // others are still written.
            if (!element->validateVariable(entry->keyword, entry->value, entry->index)) {
                revertChange(entry);
                continue;
            }
            if (element->type() == SComponentKind::WiredSubnet)
                if (SSubnetAddress *network = networkAddressOf(element)) {
                    // A change on a wired subnet is repeated on the other wired subnets that its
                    // address record collects, each with its own copy. The element itself is left
                    // out here, since it is written just below.
                    QList<SAbstractPoint *> subnets;
                    network->collectSubnets(subnets);
                    for (SAbstractPoint *other : std::as_const(subnets))
                        if (other && other != element && other->type() == SComponentKind::WiredSubnet) {
                            other->setVariable(new SModVariableEntry(*entry));
                            entryWritten(other, *entry);
                        }
                }
            // The element may merge the entry into one it holds and delete it.
            const SModVariableEntry written(*entry);
            element->setVariable(entry);
            entryWritten(element, written);
        }
    }
    d->applyingComponent = nullptr;
    // The entries have been handed on already, so this only removes the emptied lists.
    clearPending();
    // The title can contain an address that has just been changed.
    renewWindowTitle();
    return true;
}

// ---------------------------------------------------------------- binding

void SSDPropertyDialogWidget::appendComponentLabel(SAbstractComponent *component, QString &text)
{
    if (!component)
        return;
    switch (component->type()) {
    case SComponentKind::Interface:
        if (auto *interface = qobject_cast<SInterface *>(component)) {
            text += QStringLiteral("%1 %2").arg(component->typeName(), interface->addressText());
            return;
        }
        // A component whose cast fails is not left without a label: it gets the type name and id
        // after the switch, like the kinds not listed. The subnet and link cases do the same when
        // there is no address record.
        break;
    case SComponentKind::WiredSubnet:
    case SComponentKind::WirelessSubnet:
    case SComponentKind::Link:
        if (SSubnetAddress *network = networkAddressOf(component)) {
            text += QStringLiteral("%1 %2").arg(component->typeName(), network->addressText());
            return;
        }
        break;
    case SComponentKind::ScenarioLevel:
        if (S3DVisualizerScenario *scenario = SSDEditCurrentScenario())
            text += QFileInfo(scenario->fileName()).fileName();
        // Without an open scenario nothing is added, and the caller's brackets stay empty.
        return;
    case SComponentKind::Application:
        return;
    default:
        break;
    }
    text += QStringLiteral("%1 %2").arg(component->typeName()).arg(component->id());
}

// Builds the title from the category and the element's label. A category "Device" with an element
// of type name "Host" and id 3 gives "Device (Host 3)". Nothing happens without a window or a
// bound element.
void SSDPropertyDialogWidget::renewWindowTitle()
{
    SAbstractComponent *component = d->boundComponent.data();
    if (!d->owner || !component)
        return;
    QString title = d->categoryName;
    if (component->type() == SComponentKind::Application) {
        // The category name alone.
    } else if (component->type() == SComponentKind::NodeGroup) {
        // A group keeps its name in its own record, not as the element name.
        auto *group = qobject_cast<SGroupData *>(component);
        title += QStringLiteral("(%1)").arg(group ? group->groupName() : component->name());
    } else {
        title += QStringLiteral(" (");
        appendComponentLabel(component, title);
        title += QLatin1Char(')');
    }
    d->owner->setWindowTitle(title);
}

// Switches the parts that deal with the interfaces of an element: the tab and the fault page.
// setComponents turns them off for a group, setComponent turns them on again.
void SSDPropertyDialogWidget::setInterfacesEnabled(bool enabled)
{
    SAbstractComponent *component = d->boundComponent.data();
    // An interface's own page must stay usable, so nothing is switched when an interface is bound.
    if (component && component->type() == SComponentKind::Interface)
        return;
    for (int i = 0; i < d->tabWidget->count(); ++i)
        if (SSDEditSame(d->tabWidget->tabText(i), "Interfaces")) {
            d->tabWidget->setTabEnabled(i, enabled);
            break;
        }
    if (d->faultPage && d->faultTree) {
        // The tree item leading to the fault page is hidden as well, so that the user cannot
        // select a disabled page.
        for (QTreeWidgetItemIterator it(d->faultTree); *it; ++it)
            if (d->faultTree->pageOf(*it) == d->faultPage.data())
                (*it)->setHidden(!enabled);
        d->faultPage->setEnabled(enabled);
    }
}

// Cuts the dialog loose from its element so that the page can be kept and bound again. Unsaved
// edits are discarded, and each variable in the key table loses its component, so none is left
// pointing at an element that may be deleted.
void SSDPropertyDialogWidget::releaseComponent()
{
    d->searchHits.clear();
    d->currentSearchHit = 0;
    clearPending();
    clearArrayValues();
    if (d->groupEditor)
        releaseGroupComponents();
    d->groupEditor = false;
    clearComponentKeyHash();
    d->boundComponent = nullptr;
    for (auto it = d->variablesByKey.cbegin(); it != d->variablesByKey.cend(); ++it)
        for (SVariable *variable : it.value())
            variable->setComponent(nullptr);
}

// Binds the page to one element: loads the variables with its values, then replaces the tables and
// sub-pages made for the last element. The order matters, since the new pages are built on the
// freshly bound variables and the tables remaining after the clean-up.
void SSDPropertyDialogWidget::setComponent(SAbstractComponent *component)
{
    // The hits point at tree items and parameters that binding may delete.
    d->searchHits.clear();
    d->currentSearchHit = 0;
    delete d->groupCompList;
    d->groupCompList = nullptr;
    if (d->neighbourItem)
        d->neighbourItem->setHidden(false);
    if (d->networkAddressItem)
        d->networkAddressItem->setHidden(false);
    // When only the array index has changed, the same element is bound again to show another row,
    // and the edits made so far must survive that.
    if (!d->arrayIndexChanged) {
        clearPending();
        clearArrayValues();
    }
    d->groupEditor = false;
    d->boundComponent = component;
    renewWindowTitle();

    for (auto it = d->variablesByKey.cbegin(); it != d->variablesByKey.cend(); ++it) {
        for (SVariable *variable : it.value()) {
            variable->setComponent(component);
            // Mode 1 shows a single array index, so the variable is moved to it before its value
            // is read. In mode 2 a parameter that differs across the selected indexes is shown
            // empty and red instead of with one arbitrary value.
            if (d->selectionMode == 1) {
                variable->setArrayIndex(d->currentArrayIndex);
            } else if (d->selectionMode == 2
                       && differsAcrossArraySelection(variable->key(), variable->attribute(QStringLiteral("default")),
                                                      component)) {
                variable->setValue(QString());
                variable->setColour(QColor(255, 0, 0));
                continue;
            }
            variable->setValue(effectiveValue(variable, component));
            variable->setColour(QColor(0, 0, 0));
        }
    }

    // Tables of the last binding go first, then the variables they showed
    // (the sub-component key tables with them).
    deleteBindingTables();
    dropNetworkAddressRows();
    dropSubComponentVariables();
    setInterfacesEnabled(true);

    // Notes the tables that outlive a binding. What appears in the list afterwards with a negative
    // build order belongs to this element and is put into bindingTables, for deletion at the next
    // binding.
    QSet<const SSDCustomTableWidgetPropEditor *> before;
    for (const auto &table : std::as_const(d->tableWidgetList))
        before.insert(table.data());
    QString marker;
    // Only the presence of the variable counts; its value is never looked at. A device model gets
    // no interface, port, fault or neighbour pages, and the matching tabs are disabled by its
    // property type.
    const bool deviceModel =
        component && component->getVariable(QStringLiteral("isDeviceModelComponent"), 0, marker);
    if (deviceModel) {
        const QString key = component->propertyType();
        if (SSDEditSame(key, "Device")) {
            d->tabWidget->setTabEnabledForPage(d->interfaceBox, false);
        } else if (SSDEditSame(key, "ATM")) {
            d->tabWidget->setTabEnabledForPage(d->atmInterfaceBox, false);
        } else if (SSDEditSame(key, "Switch")) {
            d->tabWidget->setTabEnabledForPage(d->portBox, false);
            d->tabWidget->setTabEnabledForPage(d->interfaceBox, false);
        }
    } else {
        // Cleared before the pages are rebuilt, so that nothing noted for the last element is
        // carried over to this one.
        d->interfaceFaultBaselines.clear();
        buildInterfacePages();
        loadFaultPages();
        buildNeighbourPages();
        buildSwitchPortPages();
    }
    loadBackgroundTrafficPages();
    for (const auto &table : std::as_const(d->tableWidgetList))
        if (table && table->buildOrder() < 0 && !before.contains(table.data()))
            d->bindingTables.append(table);

    if (d->tabWidget->count() > 0) {
        d->tabWidget->setCurrentIndex(0);
        // Changing to the tab that is already current sends no signal in Qt, so the slot is called
        // directly to bring the first tab up to date.
        d->tabWidget->slotCurrentTabChanged(0);
    }

    if (component && d->currentGroupBox && d->currentGroupBox->hasTreeWidget()
        && (SSDEditSame(d->componentKey, "Interface") || SSDEditSame(d->componentKey, "ATMInterface"))) {
        SSDCustomTreeWidgetPropEditor *tree = d->currentGroupBox->treeWidget();
        // The pages of interfaces are reused for different elements, so the first tree item and
        // the heading of its page get the number of the one now bound: id 2 gives "Interface 2".
        if (QTreeWidgetItem *first = tree->topLevelItem(0)) {
            const QString text = (SSDEditSame(d->componentKey, "Interface") ? QStringLiteral("Interface %1")
                                                                             : QStringLiteral("ATM Interface %1"))
                                     .arg(component->id());
            first->setText(0, text);
            if (auto *page = qobject_cast<SSDCustomScrollArea *>(tree->pageOf(first)))
                if (auto *title = qobject_cast<QLabel *>(page->firstWidget()))
                    title->setText(QStringLiteral("<center><b>") + text + QStringLiteral("</b></center>"));
        }
    }
}

// Binds the page to several elements at once. The first stands for the group wherever a single
// element is needed, as with the component of the variables; validateForApply later writes to each
// member in the list. An empty selection leaves the present binding as it is.
void SSDPropertyDialogWidget::setComponents(const QList<SAbstractComponent *> &components)
{
    if (components.isEmpty())
        return;
    // The hits point at tree items and parameters that binding may delete.
    d->searchHits.clear();
    d->currentSearchHit = 0;
    if (d->neighbourItem)
        d->neighbourItem->setHidden(true);
    if (d->networkAddressItem)
        d->networkAddressItem->setHidden(true);
    // No sub-component pages are built for a group, so the tables of the last element must not
    // receive edits any more.
    d->componentKeyHash.clear();
    if (!d->arrayIndexChanged) {
        clearPending();
        clearArrayValues();
    }
    d->groupEditor = true;
    delete d->groupCompList;
    // The private data owns this copy. It is deleted by the next binding or by
    // releaseGroupComponents.
    d->groupCompList = new QList<SAbstractComponent *>(components);
    SAbstractComponent *first = components.first();
    d->boundComponent = first;
    if (first->type() == SComponentKind::AtmDevice) {
        d->tabWidget->setTabEnabledForPage(d->atmInterfaceBox, false);
        d->tabWidget->setTabEnabledForPage(d->interfaceBox, false);
    } else if (first->type() == SComponentKind::Switch) {
        d->tabWidget->setTabEnabledForPage(d->portBox, false);
    }

    for (auto it = d->variablesByKey.cbegin(); it != d->variablesByKey.cend(); ++it) {
        for (SVariable *variable : it.value()) {
            auto valueFor = [&](SAbstractComponent *element) {
                // effectiveValue is given only the variable and the element, so the array index is
                // set on the variable for the lookup and put back afterwards.
                const int kept = variable->arrayIndex();
                if (d->selectionMode == 1)
                    variable->setArrayIndex(d->currentArrayIndex);
                const QString value = effectiveValue(variable, element);
                variable->setArrayIndex(kept);
                return value;
            };
            variable->setComponent(first);
            const QString common = valueFor(first);
            bool differs = false;
            // Each further member is compared with the first, without regard to case, so "YES" and
            // "yes" count as equal. The first difference settles it.
            for (qsizetype i = 1; i < components.size(); ++i)
                if (valueFor(components.at(i)).compare(common, Qt::CaseInsensitive) != 0) {
                    differs = true;
                    break;
                }
            if (differs) {
                // Empty and red tells the user that the members disagree. No pending entry is
                // made, so the differing values stay as they are unless the field is edited.
                variable->setValue(QString());
                variable->setColour(QColor(255, 0, 0));
            } else {
                variable->setValue(common);
                variable->setColour(QColor(0, 0, 0));
            }
        }
    }
    setInterfacesEnabled(false);

    if (d->owner) {
        // Lists the labels of the members: two hosts in the category "Device" give "Group Device
        // (Host 1, Host 2)". For applications the category alone is shown, as they have no label.
        QString title = QStringLiteral("Group ") + d->categoryName;
        if (first->type() != SComponentKind::Application) {
            QStringList labels;
            for (SAbstractComponent *element : components) {
                QString label;
                appendComponentLabel(element, label);
                labels.append(label);
            }
            title += QStringLiteral(" (") + labels.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        d->owner->setWindowTitle(title);
    }
    if (d->tabWidget->count() > 0) {
        d->tabWidget->setCurrentIndex(0);
        d->tabWidget->slotCurrentTabChanged(0);
    }
}

// Frees the list only; the elements in it belong to others. The pointer is set to null so that a
// second call or the next binding does not delete it again.
void SSDPropertyDialogWidget::releaseGroupComponents()
{
    delete d->groupCompList;
    d->groupCompList = nullptr;
}

void SSDPropertyDialogWidget::clearComponentKeyHash()
{
    d->componentKeyHash.clear();
}

// ---------------------------------------------------------------- arrays

void SSDPropertyDialogWidget::setArraySelectionMode(int mode) { d->selectionMode = mode; }
int SSDPropertyDialogWidget::arraySelectionMode() const { return d->selectionMode; }
// Takes effect at the next binding and only in selection mode 1, where setComponent and
// setComponents read it.
void SSDPropertyDialogWidget::setCurrentArrayIndex(int index) { d->currentArrayIndex = index; }
// Has to be set before binding again for another array index, as it is what keeps the pending and
// staged values from being cleared.
void SSDPropertyDialogWidget::setArrayIndexChanged(bool changed) { d->arrayIndexChanged = changed; }
bool SSDPropertyDialogWidget::arrayIndexChanged() const { return d->arrayIndexChanged; }
// Drops the values staged for the array editor; the pending entries recorded for the same edits
// stay.
void SSDPropertyDialogWidget::clearArrayValues() { d->stagedValues.clear(); }
const QList<SSDChangedValue> &SSDPropertyDialogWidget::stagedArrayValues() const { return d->stagedValues.values(); }
