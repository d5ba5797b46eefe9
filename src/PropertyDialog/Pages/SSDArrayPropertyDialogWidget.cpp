/*
 * Records one edit of an array element's parameter for all selected indices and holds the edits
 * until they are applied or dropped. Each edit is kept twice: as a staged value by index and key,
 * which is what the page reads back when the selection moves, and as a pending entry handed to the
 * base class for writing. The selection must be filled before an edit arrives, because an edit
 * without a selected index is taken back. Applying and discarding end in the same cleanup, and
 * indices that are removed have both records erased.
 */
#include "PropertyDialog/Pages/SSDArrayPropertyDialogWidget.h"

#include "PropertyDialog/Rules/SPropagationChannelNames.h"
#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"
#include "PropertyDialog/Pages/SSDArrayPropertyEditor.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget_p.h"
#include "PropertyDialog/Dialog/SSDPropertyMessage.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/Elements/SAbstractComponent.h"
#include "Visualizer/Elements/SModVariableEntry.h"

#include <QVector>

SSDArrayPropertyDialogWidget::SSDArrayPropertyDialogWidget(SVariable *arrayVariable, QWidget *parent, QWidget *owner,
                                                           const QDomNode &description, const QString &componentKey)
    : SSDPropertyDialogWidget(parent, owner, componentKey)
    , m_arrayVariable(arrayVariable)
{
    // The page starts on index 0 in the mode for a single index, but its list of selected indices
    // is still empty, so the array editor has to add one before edits can be recorded.
    setArraySelectionMode(1);
    setCurrentArrayIndex(0);
    setArrayIndexChanged(false);
    buildCategory(description);
    // This creates the array editor if there is none yet, and lets this page's change signal drive
    // its Apply button.
    SSDArrayPropertyEditor::instance()->connectApplyButton(this);
}

SSDArrayPropertyDialogWidget::~SSDArrayPropertyDialogWidget() = default;

void SSDArrayPropertyDialogWidget::clearSelectedArrayIndices()
{
    m_selectedIndices.clear();
}

void SSDArrayPropertyDialogWidget::addSelectedArrayIndex(int index)
{
    m_selectedIndices.append(index);
}

// When nothing is staged, value is left untouched, so callers must look at the result first.
bool SSDArrayPropertyDialogWidget::findStagedArrayValue(const QString &key, int index, QString &value) const
{
    const SSDChangedValue *staged = std::as_const(privateData()->stagedValues).find(index, key);
    if (!staged)
        return false;
    value = staged->value;
    return true;
}

void SSDArrayPropertyDialogWidget::stageValue(int index, const QString &key, const QString &value)
{
    privateData()->stagedValues.stage(index, key, value);
}

bool SSDArrayPropertyDialogWidget::differsAcrossArraySelection(const QString &key, const QString &defaultValue,
                                                               SAbstractComponent *component)
{
    // Callers pass the default as the variable shows it, with its own index
    // filled in; a default that is the index differs by nature.
    if (m_selectedIndices.size() > 1)
        if (const QList<SVariable *> *variables = variablesOfKey(key))
            if (!variables->isEmpty()
                && variables->first()->element().attribute(QStringLiteral("default")) == QLatin1String("[array_index]"))
                return true;
    // Each index counts with its staged value, else its stored one, else the default. With "5"
    // stored at index 0 and "5" staged at index 1 the two agree, and "On" agrees with "on" because
    // case is ignored.
    QString first;
    for (qsizetype i = 0; i < m_selectedIndices.size(); ++i) {
        const int index = m_selectedIndices.at(i);
        QString value;
        if (!findStagedArrayValue(key, index, value)) {
            QString stored;
            value = component && component->getVariable(key, index & 0xffff, stored) ? stored : defaultValue;
        }
        if (i == 0)
            first = value;
        else if (value.compare(first, Qt::CaseInsensitive) != 0)
            return true;
    }
    if (!component)
        return false;
    // When the values seen here agree, the component has the last word.
    return component->hasMixedValues(key, defaultValue, QVector<int>(m_selectedIndices.cbegin(), m_selectedIndices.cend()));
}

// The entry belongs to this method from the call on: it is either deleted here or passed on to the
// base class.
void SSDArrayPropertyDialogWidget::valueChanged(SVariable *variable, SModVariableEntry *entry)
{
    if (!entry)
        return;
    if (!variable) {
        delete entry;
        return;
    }
    // An edit with no index to go to would vanish while Apply offered to
    // write it: it is taken back instead, and Apply stays as it was.
    if (m_selectedIndices.isEmpty()) {
        delete entry;
        const QString shown = effectiveValue(variable, currentComponent());
        // An editor widget takes the value silently; a variable without one is set directly.
        if (SSDAbstractCustomWidgetPropEditor *editor = variable->editor())
            editor->setValueSilently(shown);
        variable->setValue(shown);
        return;
    }
    // Copied before the loop, because the first pass gives the entry away and it must not be read
    // afterwards.
    const SModVariableEntry copy(*entry);
    for (qsizetype i = 0; i < m_selectedIndices.size(); ++i) {
        const int index = m_selectedIndices.at(i);
        // The first index uses the entry itself and each further index gets a new one, so three
        // selected indices need two copies.
        SModVariableEntry *one = i == 0 ? entry : new SModVariableEntry(copy);
        one->index = index;
        variable->setArrayIndex(index);
        // Staged first, so that a rebinding for another selection shows it.
        stageValue(index, variable->key(), copy.value);
        SSDPropertyDialogWidget::valueChanged(variable, one);
    }
    // Sent once after all indices are recorded, and not once per index.
    emit signalArrayPropertiesChanged(true);
}

bool SSDArrayPropertyDialogWidget::applyArrayEdits()
{
    if (!validateForApply())
        return false;
    // What was applied must not stay pending, or the next Apply would handle it again.
    discardArrayEdits();
    return true;
}

void SSDArrayPropertyDialogWidget::discardArrayEdits()
{
    // The components are held in a list of their own, so that dropping entries does not disturb
    // the loop.
    const QList<SAbstractComponent *> pending = pendingComponents();
    for (SAbstractComponent *component : pending)
        dropPendingEntries(component);
    clearArrayValues();
}

bool SSDArrayPropertyDialogWidget::checkChannelFrequencies()
{
    SAbstractComponent *element = currentComponent();
    if (!element)
        return true;
    // The values about to be written count as much as those stored.
    QList<SModVariableEntry *> entries = element->variables();
    if (const QList<SModVariableEntry *> *pending = pendingEntries(element))
        entries.append(*pending);
    return warnListenedChannelFrequencies(element, entries);
}

bool SSDArrayPropertyDialogWidget::confirmRemoveArrayIndex(int index)
{
    QSet<QString> asked;
    return confirmRemoveArrayIndex(index, asked);
}

// The check fills in the message, which also serves as the key for questions already asked. It is
// noted before the user answers, so callers must stop at the first refusal instead of asking
// again.
bool SSDArrayPropertyDialogWidget::confirmRemoveArrayIndex(int index, QSet<QString> &asked)
{
    QString message;
    if (checkChannelRemoval(currentComponent(), index, message) || asked.contains(message))
        return true;
    asked.insert(message);
    return SSDPropertyMessage::confirmWarning(this, QStringLiteral("Kelio"), message);
}

void SSDArrayPropertyDialogWidget::forgetArrayIndices(const QSet<int> &indices)
{
    if (indices.isEmpty())
        return;
    SSDPropertyDialogWidgetPrivate *d = privateData();
    for (SSDPendingList &list : d->pendingChanges) {
        const qsizetype before = list.entries.size();
        // The page owns its pending entries, so each one is deleted as it leaves the list.
        list.entries.removeIf([&indices](SModVariableEntry *entry) {
            if (!indices.contains(entry->index))
                return false;
            delete entry;
            return true;
        });
        // Removing entries shifts those behind them, so positions remembered for this list no
        // longer hold.
        if (list.entries.size() != before)
            list.forgetPositions();
    }
    QList<SSDChangedValue> kept;
    for (const SSDChangedValue &value : d->stagedValues.values())
        if (!indices.contains(value.index))
            kept.append(value);
    // Equal sizes mean that nothing was dropped, and the staged values need no rebuilding.
    if (kept.size() == d->stagedValues.values().size())
        return;
    d->stagedValues.clear();
    for (const SSDChangedValue &value : std::as_const(kept))
        d->stagedValues.stage(value.index, value.key, value.value);
}
