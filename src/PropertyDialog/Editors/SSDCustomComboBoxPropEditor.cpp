/*
 * Lets the user choose one option of a parameter and keeps the table rows below the editor in step
 * with that choice. Picks in the box and values set by the program both end in
 * slotComboItemChanged, which swaps the rows of the old option for those of the new one, stores
 * the value and reports it to the container. A second path starts at the row label: a mouse press
 * noted by the event filter decides whether a click hit the marker, and toggleRows then folds or
 * unfolds the rows. Both paths look up the editor's row anew through ownRow, because rows move
 * whenever others are added or removed. The variable and the table have to be set before child
 * rows can appear.
 */
#include "PropertyDialog/Editors/SSDCustomComboBoxPropEditor.h"

#include "PropertyDialog/Editors/SSDFoldedRows.h"

#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Dialog/SSDPropertyMessage.h"
#include "PropertyDialog/Editors/SSDAbstractPropEditorWidgetContainer.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SAbstractComponent.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QElapsedTimer>

namespace {

// Goes in front of the label text in place of the marker when the chosen option brings no rows.
const QString kComboIndent = QStringLiteral("     ");

bool SSDComboSame(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

S3DVisualizerScenario *SSDComboScenario()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

// An AS id the scenario hands out; never below 1.
int SSDComboNextAsId(S3DVisualizerScenario *scenario)
{
    int id = scenario->nextFreeAsId();
    for (int tries = 0; id < 1 && tries < 1024; ++tries)
        id = scenario->nextFreeAsId();
    return id;
}

// Picture with `offset` half-transparent white columns in front of it.
QIcon SSDComboOffsetIcon(const QString &file, int offset)
{
    const QImage loaded(SVisualizerApp::locateResourceFile(file));
    if (loaded.isNull())
        return {};
    // A negative offset counts as 0. A picture 16 pixels wide with offset 4 becomes 20 wide and is
    // drawn from x = 4.
    const int extra = qMax(0, offset);
    QImage wide(loaded.width() + extra, loaded.height(), QImage::Format_ARGB32);
    wide.fill(QColor(255, 255, 255, 100));
    QPainter painter(&wide);
    // Source mode copies the picture's pixels as they are, transparent ones included; the default
    // mode would let the white fill show through them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(extra, 0, loaded.convertToFormat(QImage::Format_ARGB32));
    painter.end();
    return QIcon(QPixmap::fromImage(wide));
}

} // namespace

SSDCustomComboBoxPropEditor::SSDCustomComboBoxPropEditor()
    : m_combo(new QComboBox(this))
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_combo);
    layout->addWidget(defaultButton());
    setLayoutQuietly(layout);
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_quiet)
            slotComboItemChanged(index < 0 ? QString() : m_combo->itemText(index));
    });
}

SSDCustomComboBoxPropEditor::~SSDCustomComboBoxPropEditor() = default;

void SSDCustomComboBoxPropEditor::setTable(SSDCustomTableWidgetPropEditor *table)
{
    // Mouse presses in a table arrive at its viewport, so the filter sits there. It is taken off
    // the former table before the new one gets it.
    if (m_table && m_table->viewport())
        m_table->viewport()->removeEventFilter(this);
    m_table = table;
    if (table)
        table->viewport()->installEventFilter(this);
}

void SSDCustomComboBoxPropEditor::slotSetActualText(const QString &text)
{
    m_actualText = text;
}

void SSDCustomComboBoxPropEditor::setVariable(SVariable *variable)
{
    // loadOptions works on variable(), so the base has to take the variable first.
    SSDAbstractCustomWidgetPropEditor::setVariable(variable);
    loadOptions();
}

void SSDCustomComboBoxPropEditor::selectQuietly(int index)
{
    // The former state is put back rather than cleared, so a call made during a quiet stretch does
    // not end that stretch early.
    const bool was = m_quiet;
    m_quiet = true;
    m_combo->setCurrentIndex(index);
    m_quiet = was;
}

void SSDCustomComboBoxPropEditor::loadOptions()
{
    SVariable *owner = variable();
    if (!owner || !owner->options())
        return;
    // The selection is kept by name, because sorting and changed visibility can give the same
    // option another index. If its name is no longer listed, indexOf returns -1 and the box shows
    // nothing.
    const QString remembered = m_combo->currentText();
    const bool was = m_quiet;
    m_quiet = true;
    m_combo->clear();
    m_optionsByName.clear();
    QStringList names;
    for (SVariableOption *option : *owner->options()) {
        if (option->hasVisibilityRequires && !owner->evaluateCondition(option->visibilityRequiresText))
            continue;
        // The first option of a name is the one the name stands for.
        if (!m_optionsByName.contains(option->name))
            m_optionsByName.insert(option->name, option);
        names.append(option->name);
    }
    names.sort();
    m_combo->addItems(names);
    m_combo->setCurrentIndex(names.indexOf(remembered));
    m_quiet = was;
}

SVariableOption *SSDCustomComboBoxPropEditor::optionByValue(const QString &value) const
{
    SVariable *owner = variable();
    if (!owner || !owner->options())
        return nullptr;
    for (SVariableOption *option : *owner->options())
        if (option->value.compare(value, Qt::CaseInsensitive) == 0)
            return option;
    return nullptr;
}

void SSDCustomComboBoxPropEditor::setValue(const QString &value)
{
    setCurrentValue(value);
    setReportChanges(false);
    SVariableOption *option = optionByValue(value);
    if (!option) {
        // A value that no option carries stays the current value; the box goes blank and no option
        // handling runs.
        selectQuietly(-1);
        setReportChanges(true);
        updateDefaultButton();
        return;
    }
    for (int i = 0; i < m_combo->count(); ++i) {
        if (m_combo->itemText(i).compare(option->name, Qt::CaseInsensitive) != 0)
            continue;
        // Handled once, here, whether or not the combo box moves.
        selectQuietly(i);
        slotComboItemChanged(m_combo->itemText(i));
        break;
    }
    setReportChanges(true);
}

void SSDCustomComboBoxPropEditor::setEditorFocus()
{
    // Asked again while the box has the focus, this passes it on to the default button, so
    // repeated calls go back and forth between the two.
    if (m_combo->hasFocus())
        defaultButton()->setFocus(Qt::TabFocusReason);
    else
        m_combo->setFocus();
}

// Finds the editor's row through the variable's label item, which moves along when rows above it
// come or go. The result is -1 without a variable, a label or a table, or when the label sits in
// another table; a row number kept across an insertion or removal would be stale.
int SSDCustomComboBoxPropEditor::ownRow() const
{
    SVariable *owner = variable();
    QTableWidgetItem *label = owner ? owner->labelItem() : nullptr;
    return label && m_table && label->tableWidget() == m_table.data() ? label->row() : -1;
}

// Looks for the page in the container first, which may be the page itself or a dialog holding one,
// and then in the dialog the table belongs to. The result can be null, so callers have to check
// it.
SSDPropertyDialogWidget *SSDCustomComboBoxPropEditor::dialogWidget() const
{
    if (auto *page = dynamic_cast<SSDPropertyDialogWidget *>(container()))
        return page;
    if (auto *dialog = dynamic_cast<SSDPropertyDialog *>(container()))
        return dialog->page();
    if (!m_table)
        return nullptr;
    if (auto *dialog = qobject_cast<SSDPropertyDialog *>(m_table->propertyDialog()))
        return dialog->page();
    return qobject_cast<SSDPropertyDialogWidget *>(m_table->propertyDialog());
}

// Makes the named option the current one. The order matters: its condition is checked before
// anything is touched, the old option's rows go before the new ones are inserted, and value and
// option name are stored before the report, because the container may call back into this editor.
// A name without an option is ignored.
void SSDCustomComboBoxPropEditor::slotComboItemChanged(const QString &name)
{
    SVariableOption *option = m_optionsByName.value(name, nullptr);
    SVariable *owner = variable();
    if (!option || !owner)
        return;

    if (option->hasRequires && !owner->evaluateCondition(option->requiresText)) {
        // The option chosen before stays, rows and all: nothing was changed.
        if (!m_currentOptionName.isEmpty())
            selectQuietly(m_combo->findText(m_currentOptionName));
        SSDPropertyMessage::warning(SSDPropertyMessage::mainWindow(), QStringLiteral("Kelio"),
                                    QStringLiteral("New value should satisfy condition: %1").arg(option->requiresText));
        return;
    }

    bool markerRemoved = false;
    int row = ownRow();
    if (!m_currentOptionName.isEmpty() && m_table) {
        if (SVariableOption *previous = m_optionsByName.value(m_currentOptionName, nullptr)) {
            // When the new option has the same value as the old one, as when setValue repeats the
            // current choice, the pending values are left alone.
            if (previous->dependents && !previous->dependents->isEmpty() && previous->value != option->value)
                if (SSDPropertyDialogWidget *page = dialogWidget())
                    page->discardPendingValues(option->dependents);
            m_table->removeOptionRows(previous);
            m_childRowCount = 0;
            // The row is looked up again after the removal, as are the label item and its text.
            row = ownRow();
            if (QTableWidgetItem *label = row >= 0 ? m_table->item(row, 0) : nullptr) {
                const QString text = label->text();
                // The label loses its marker here. It gets a new one below if the new option
                // brings rows, otherwise the plain indent, which is why the removal is remembered.
                if (text.contains(SSDFoldedRows::shownMarker()) || text.contains(SSDFoldedRows::hiddenMarker())) {
                    label->setText(SSDFoldedRows::unmarked(text));
                    markerRemoved = true;
                }
            }
        }
    }

    bool marked = false;
    if (option->dependents && !option->dependents->isEmpty() && m_table && row >= 0) {
        int position = row + 1;
        int inserted = 0;
        m_table->beginRowInsertion();
        // Ends the insertion on every way out of this block. The captured pointer is a guarded
        // copy, so a table deleted in the meantime reads as null and is not called.
        const auto insertionDone = qScopeGuard([table = m_table] {
            if (table)
                table->endRowInsertion();
        });
        for (SVariable *child : *option->dependents) {
            if (!child || !child->checkRequires())
                continue;
            // createEditor may add rows of its own below the child, so the growth is measured
            // instead of counted as one. With this editor in row 4 the first child goes to row 5;
            // if the table grows by 3 rows, the next child goes to row 8.
            const int before = m_table->rowCount();
            m_table->insertRow(position);
            m_table->createEditor(child, position);
            const int added = m_table->rowCount() - before;
            position += added;
            inserted += added;
        }
        m_childRowCount = inserted;
        if (inserted > 0) {
            m_expanded = true;
            row = ownRow();
            if (QTableWidgetItem *label = row >= 0 ? m_table->item(row, 0) : nullptr)
                label->setText(SSDFoldedRows::withMarker(m_actualText, SSDFoldedRows::shownMarker()));
            marked = true;
        }
    }
    // Only a label that lost its marker above is rewritten; one that had none keeps its text.
    if (!marked && markerRemoved) {
        row = ownRow();
        if (QTableWidgetItem *label = row >= 0 ? m_table->item(row, 0) : nullptr)
            label->setText(kComboIndent + m_actualText);
    }

    setCurrentValue(option->value);
    // The rows are the new option's from here on, whatever the report does.
    m_currentOptionName = name;
    // Example: this handling takes number 7. If the report makes the container call setValue and
    // that handles an option, the counter reaches 8, and the comparison after the report ends this
    // call without touching the newer result.
    const quint64 change = ++m_changeSerial;

    if ((reportChanges() || userChange()) && !silent()) {
        if (SModVariableEntry *entry = SModVariableEntry::create(owner->key(), option->value, owner->arrayIndex())) {
            // The AS numbers are settled before the AS-SYSTEM choice itself is reported, and only
            // for the parameter's first array entry.
            if (SSDComboSame(owner->key(), "AS-SYSTEM") && owner->arrayIndex() == 0)
                applyAsRules(option);
            setModified(true);
            QPointer<SSDCustomComboBoxPropEditor> alive(this);
            // The entry is handed to the container; without one it has to be deleted here.
            if (SSDAbstractPropEditorWidgetContainer *target = container())
                target->valueChanged(owner, entry);
            else
                delete entry;
            // The dialog may refuse the value and put the old one back (a
            // change of its own, already finished), or drop the row.
            if (!alive || m_changeSerial != change)
                return;
        }
    }

    updateDefaultButton();
    // The list is refilled last, so the visibility conditions are evaluated with the new choice
    // already stored and reported.
    loadOptions();
}

// Carries out what the AS-SYSTEM choice means for the "AS" parameters. With YES, each "AS"
// parameter under a YES option of a single element gets an id, which is also shown and reported;
// any other value gives back the id still pending for the element. The id is looked for among the
// pending values, then among the element's stored ones, and only then asked from the scenario.
void SSDCustomComboBoxPropEditor::applyAsRules(SVariableOption *chosen)
{
    SVariable *owner = variable();
    SSDPropertyDialogWidget *page = dialogWidget();
    const bool group = page && page->groupEditor() && page->groupCompList();
    SAbstractComponent *component = owner->component();

    if (SSDComboSame(chosen->value, "YES")) {
        if (!owner->options())
            return;
        for (SVariableOption *option : *owner->options()) {
            if (!SSDComboSame(option->value, "YES") || !option->dependents)
                continue;
            for (SVariable *child : *option->dependents) {
                if (!SSDComboSame(child->attribute(QStringLiteral("key")), "AS"))
                    continue;
                // Cleared first, so the parameter stays empty when the checks below skip it.
                child->setValue(QString());
                // A group's members get their ids when Apply writes the
                // choice: each keeps the one it holds, the others take the
                // next free ones then. Until then nothing is handed out, so
                // Cancel has nothing to give back.
                if (group || !component)
                    continue;
                S3DVisualizerScenario *scenario = SSDComboScenario();
                if (!scenario)
                    continue;
                // An id this element holds, or one this edit already took,
                // is kept rather than replaced by a further one.
                bool ok = false;
                QString text = page ? page->pendingValue(component, QStringLiteral("AS"), child->arrayIndex())
                                    : QString();
                int id = text.trimmed().toInt(&ok);
                // Text that is empty, not a number or below 1 does not count as an id. Pending ""
                // and stored "12" give 12; pending "" and stored "0" take a fresh id from the
                // scenario.
                if (!ok || id < 1) {
                    QString stored;
                    component->getVariable(QStringLiteral("AS"), child->arrayIndex(), stored);
                    id = stored.trimmed().toInt(&ok);
                }
                if (!ok || id < 1)
                    id = SSDComboNextAsId(scenario);
                text = QString::number(id);
                child->setValue(text);
                if (SSDAbstractCustomWidgetPropEditor *editor = child->editor())
                    editor->setValue(text);
                if (SSDAbstractPropEditorWidgetContainer *target = container())
                    if (SModVariableEntry *entry =
                            SModVariableEntry::create(QStringLiteral("AS"), text, child->arrayIndex()))
                        target->valueChanged(child, entry);
            }
        }
        return;
    }

    // Another value: the element's AS goes when Apply writes the choice; an
    // id this edit took for it goes back at once.
    if (!component || group || !page)
        return;
    page->releasePendingAsId(component, 0);
}

void SSDCustomComboBoxPropEditor::slotExpandButtonClicked()
{
    slotExpandButtonClicked(false);
}

void SSDCustomComboBoxPropEditor::slotExpandButtonClicked(bool fromCode)
{
    const int row = ownRow();
    if (row < 0)
        return;
    // A click counts only while this row's label is the table's current item; calls from code skip
    // that test.
    if (!fromCode && m_table->currentItem() != m_table->item(row, 0))
        return;
    if (!m_optionsByName.value(m_combo->currentText(), nullptr) || m_childRowCount == 0)
        return;
    // Reached when events handled during a running toggle bring another request. Running it at
    // once would change m_expanded under the loop that is still working on the rows, so it is only
    // counted.
    if (m_toggling) {
        ++m_waitingToggles;
        return;
    }
    QPointer<SSDCustomComboBoxPropEditor> alive(this);
    m_toggling = true;
    toggleRows();
    // The kept requests run one by one, so two of them cancel each other out. `alive` is tested
    // first because a toggle may end with this editor deleted, and its members must not be read
    // then.
    while (alive && m_waitingToggles > 0) {
        --m_waitingToggles;
        toggleRows();
    }
    if (alive)
        m_toggling = false;
}

void SSDCustomComboBoxPropEditor::toggleRows()
{
    QPointer<SSDCustomComboBoxPropEditor> alive(this);
    QPointer<SSDCustomTableWidgetPropEditor> table = m_table;
    int row = ownRow();
    if (row < 0 || !table)
        return;
    m_expanded = !m_expanded;
    QTableWidgetItem *label = table->item(row, 0);
    if (m_expanded) {
        if (label && SSDFoldedRows::isMarked(label->text()) && table->cellWidget(row, 1) == this)
            label->setText(SSDFoldedRows::withMarker(label->text(), SSDFoldedRows::shownMarker()));
    } else if (label && SSDFoldedRows::isMarked(label->text())) {
        label->setText(SSDFoldedRows::withMarker(label->text(), SSDFoldedRows::hiddenMarker()));
    }
    // Counted anew, because nested editors may have added or removed rows since the last count. If
    // the table is shorter than this count calls for, no row is shown or hidden.
    m_childRowCount = table->countDescendantRows(variable());
    const int count = m_childRowCount;
    if (table->rowCount() < row + 1 + count)
        return;
    // The row is passed as a function rather than a number, since it can change between two steps;
    // it yields -1 once this editor is gone.
    SSDFoldedRows::showOrHide(
        table, [alive] { return alive ? alive->ownRow() : -1; }, count, m_expanded, [](QWidget *cellWidget) {
            if (auto *nested = qobject_cast<SSDCustomComboBoxPropEditor *>(cellWidget))
                nested->m_expanded = true;
        });
}

bool SSDCustomComboBoxPropEditor::eventFilter(QObject *watched, QEvent *event)
{
    // The press is only noted here; the base class decides what becomes of the event.
    if (event->type() == QEvent::MouseButtonPress && m_table && watched == m_table->viewport()) {
        m_lastPress = static_cast<QMouseEvent *>(event)->position().toPoint();
        m_hasPress = true;
    }
    return SSDAbstractCustomWidgetPropEditor::eventFilter(watched, event);
}

void SSDCustomComboBoxPropEditor::slotExpandButtonClicked(QTableWidgetItem *item)
{
    SVariable *owner = variable();
    if (!item || !m_table || !owner || item != owner->labelItem())
        return;
    const QString text = item->text();
    if (!SSDFoldedRows::isMarked(text))
        return;
    // Measures the clickable prefix. In "[-] Mode" the bracket closes at 2 and the blank is at 3,
    // so the first 4 characters count; without a blank the prefix ends right after the bracket.
    const int close = text.indexOf(QLatin1Char(']'));
    const int blank = text.indexOf(QLatin1Char(' '), close);
    // Without a noted press the cursor's present position stands in. The noted press is used up by
    // one click, so a later one is not judged by an old position.
    const QPoint at = m_hasPress ? m_lastPress : m_table->viewport()->mapFromGlobal(QCursor::pos());
    m_hasPress = false;
    if (SSDFoldedRows::hitsPrefix(m_table, item, blank < 0 ? close + 1 : blank + 1, at))
        slotExpandButtonClicked(false);
}

void SSDCustomComboBoxPropEditor::slotExpandItem()
{
    if (!m_expanded)
        slotExpandButtonClicked(true);
}

void SSDCustomComboBoxPropEditor::slotOffsetImages(int offset)
{
    m_addIcon = SSDComboOffsetIcon(QStringLiteral("addButton.png"), offset);
    m_removeIcon = SSDComboOffsetIcon(QStringLiteral("removeButton.png"), offset);
}
