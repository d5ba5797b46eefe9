/*
 * Keeps an array's element variables and their table rows in step with a typed element count. A
 * text change passes through slotLineTextChanged, which queues counts that arrive during a
 * rebuild, to slotTextChanged, which drops the old elements, has the page create new ones and
 * reports the count. Folding hides or shows the rows and leaves the variables alone. The table,
 * description node and variable must be set before a count can produce rows. A rebuild can let
 * events through that delete this editor, so the longer steps hold a QPointer to it and test it
 * before going on.
 */
#include "PropertyDialog/Editors/SSDArrayTagPropEditor.h"

#include "PropertyDialog/Editors/SSDFoldedRows.h"

#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Editors/SSDAbstractPropEditorWidgetContainer.h"
#include "PropertyDialog/Editors/SSDCustomLineEditPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "Visualizer/Elements/SAbstractComponent.h"

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLocale>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>

#include <limits>

namespace {

using SSDFoldedRows::hiddenMarker;
using SSDFoldedRows::shownMarker;

// Goes before the name of an array without element rows, where the fold marker would otherwise be.
const QString kArrayIndent = QStringLiteral("     ");

bool SSDArrayIsVariableTag(const QDomNode &node)
{
    return node.isElement() && node.nodeName().compare(QLatin1String("variable"), Qt::CaseInsensitive) == 0;
}

} // namespace

SSDArrayTagPropEditor::SSDArrayTagPropEditor(QWidget *parent)
    : m_countField(new SSDCustomLineEditPropEditor(this))
    , m_validator(new QIntValidator(this))
{
    // The base class is constructed without a parent, so it is set here.
    if (parent)
        setParent(parent);
    m_validator->setLocale(QLocale::c());
    m_validator->setRange(0, kLargestCount);
    m_countField->setValidator(m_validator);
    m_countField->setRangeValidator(m_validator, QMetaType::Int);
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_countField);
    layout->addWidget(defaultButton());
    setLayoutQuietly(layout);
    connect(m_countField, &QLineEdit::textChanged, this, &SSDArrayTagPropEditor::slotLineTextChanged);
    connect(m_countField, &QLineEdit::editingFinished, this, &SSDArrayTagPropEditor::slotEditingFinished);

    m_progress = new QProgressDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    // setValue on a visible modal progress dialog processes pending events. That is how another
    // count, or the deletion of this editor, can arrive in the middle of a rebuild, and why m_busy
    // and the QPointer tests exist.
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setWindowTitle(QStringLiteral("Kelio"));
    m_progress->setAutoClose(true);
    m_progress->setLabelText(QStringLiteral("Updating Property List"));
    m_progress->setCancelButton(nullptr);
    // The dialog is shown by the size of a rebuild alone: it neither shows
    // itself after its few seconds' wait nor from an estimate of the time
    // left.
    m_progress->setMinimumDuration(std::numeric_limits<int>::max());
    // The constructor of QProgressDialog starts a timer that would show the dialog by itself;
    // reset stops it.
    m_progress->reset();
    m_progress->hide();
}

SSDArrayTagPropEditor::~SSDArrayTagPropEditor()
{
    // Made with the table as its parent, it would otherwise stay as long as
    // the table does.
    delete m_progress.data();
}

void SSDArrayTagPropEditor::setTable(SSDCustomTableWidgetPropEditor *table)
{
    // The former table is let go first, or its progress signals and mouse presses would still
    // reach this editor. A null table just detaches.
    if (m_table) {
        disconnect(m_table, nullptr, this, nullptr);
        if (m_table->viewport())
            m_table->viewport()->removeEventFilter(this);
    }
    m_table = table;
    if (!table)
        return;
    connect(table, qOverload<bool>(&SSDCustomTableWidgetPropEditor::signalIncreementProgressBar), this,
            qOverload<bool>(&SSDArrayTagPropEditor::slotIncreementProgressBar));
    // Mouse presses in a table are delivered to its viewport, not to the table widget.
    table->viewport()->installEventFilter(this);
}

void SSDArrayTagPropEditor::setDescriptionNode(const QDomNode &node)
{
    m_description = node;
}

void SSDArrayTagPropEditor::slotSetActualText(const QString &text)
{
    m_rowName = text;
}

void SSDArrayTagPropEditor::setVariable(SVariable *variable)
{
    SSDAbstractCustomWidgetPropEditor::setVariable(variable);
    const QString max = variable ? variable->attribute(QStringLiteral("max")).trimmed() : QString();
    int top = kLargestCount;
    bool ok = false;
    // Parsed as 64 bits so that a "max" beyond int is clamped rather than refused: "3000000000"
    // gives 65536 and "-5" gives 0. A missing or unreadable "max" leaves the largest count.
    const qlonglong given = max.toLongLong(&ok);
    if (ok)
        top = int(qBound(qlonglong(0), given, qlonglong(kLargestCount)));
    m_validator->setRange(0, top);
    m_countField->setInvalidMessage(QStringLiteral("Invalid range, allowed range is: %1 to %2")
                                        .arg(QString::number(m_validator->bottom()), QString::number(top)));
}

void SSDArrayTagPropEditor::setValue(const QString &value)
{
    // setText runs the whole rebuild through textChanged before it returns, with reporting off so
    // that the load does not count as an edit by that flag. Setting the text already shown emits
    // no signal, so the existing elements stay.
    setReportChanges(false);
    m_countField->setText(value);
    setCurrentValue(value);
    updateDefaultButton();
    setReportChanges(true);
}

void SSDArrayTagPropEditor::setEditorFocus()
{
    // A second call while the field has the focus moves on to the default button.
    if (m_countField->hasFocus())
        defaultButton()->setFocus(Qt::TabFocusReason);
    else
        m_countField->setFocus(Qt::TabFocusReason);
}

// Empty text, "12a" and, with a top of 10, "11" are all refused, and count is then left untouched.
// Callers that only want the test pass no pointer.
bool SSDArrayTagPropEditor::isCount(const QString &text, int *count) const
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < m_validator->bottom() || value > m_validator->top())
        return false;
    if (count)
        *count = value;
    return true;
}

SSDAbstractPropEditorWidgetContainer *SSDArrayTagPropEditor::page() const
{
    // A dialog passes the work on to its current page; other holders serve it themselves. The
    // result can be null, so callers test it.
    SSDAbstractPropEditorWidgetContainer *holder = container();
    if (auto *dialog = dynamic_cast<SSDPropertyDialog *>(holder))
        return dialog->page();
    return holder;
}

int SSDArrayTagPropEditor::ownRow() const
{
    SVariable *owner = variable();
    QTableWidgetItem *label = owner ? owner->labelItem() : nullptr;
    // Gives -1 when the label is missing or sits in another table. The row is looked up anew each
    // time because insertions and removals above it shift it.
    return label && m_table && label->tableWidget() == m_table.data() ? label->row() : -1;
}

// Runs on each keystroke, so typing "12" into an empty field first builds one element and then
// replaces it with twelve.
void SSDArrayTagPropEditor::slotLineTextChanged(const QString &text)
{
    // A count out of range is the field's to answer when it loses the focus.
    if (!isCount(text))
        return;
    if (m_busy) {
        m_pending.append(text);
        return;
    }
    // Members may be touched after a rebuild only while this pointer is still set, and that
    // includes clearing m_busy.
    QPointer<SSDArrayTagPropEditor> alive(this);
    m_busy = true;
    slotTextChanged(text);
    // Counts typed while a rebuild let events through, in the order typed;
    // one that arrives while these are applied joins the queue too.
    while (alive && !m_pending.isEmpty())
        slotTextChanged(m_pending.takeFirst());
    if (alive)
        m_busy = false;
}

void SSDArrayTagPropEditor::slotTextChanged(const QString &text)
{
    int count = 0;
    if (!isCount(text, &count))
        return;
    SVariable *array = variable();
    const int a = array && array->arrayElements() ? int(array->arrayElements()->size()) : 0;
    // Held in 64 bits because the count times the number of child nodes can exceed an int.
    const qlonglong n = m_description.childNodes().count();
    QPointer<SSDArrayTagPropEditor> alive(this);
    if (m_progress) {
        m_progress->setRange(0, a + count);
        m_progress->setValue(0);
        // The work is estimated as the array's present elements plus the new count times the
        // description's child nodes. With 4 present and 3 child nodes, a count of 8 gives 28 and
        // stays quiet, while 9 gives 31 and shows the dialog.
        if (a + qlonglong(count) * n > 30)
            m_progress->show();
    }
    removeElements();
    if (!alive)
        return;
    buildElements(text);
    if (!alive)
        return;
    if (m_progress) {
        m_progress->setValue(a + count);
        m_progress->hide();
    }
    setCurrentValue(text);
    // The report goes out once the new elements are in place. The modified flag set here is what
    // makes slotEditingFinished validate later; a plain setValue with reporting off leaves it
    // alone.
    if (reportChanges() || userChange() || silent()) {
        setModified(true);
        reportToContainer(text);
    }
    updateDefaultButton();
}

void SSDArrayTagPropEditor::removeElements()
{
    SVariable *array = variable();
    // The rows go first, while the array still has its children; the steps below take those away
    // and delete them.
    if (m_table && array)
        m_table->removeArrayElementRows(array);
    // The array's fields, with those an earlier editor of the same row made,
    // and the parameters of their chosen options.
    QList<QPointer<SVariable>> doomed = m_elements;
    m_elements.clear();
    if (array)
        for (SVariable *element : array->takeChildren())
            doomed.append(element);
    SSDAbstractPropEditorWidgetContainer *holder = page();
    QMap<QString, SVariable *> *required = m_table ? &m_table->requiredValues() : nullptr;
    // A nested array's elements go with their array; the page forgets them
    // first.
    const auto forget = [&](const auto &self, SVariable *element, int depth) -> void {
        // Stops the recursion should the nesting ever loop back on itself.
        if (depth > 64)
            return;
        if (const QList<SVariable *> *nested = element->arrayElements())
            for (SVariable *inner : *nested)
                self(self, inner, depth + 1);
        if (holder)
            holder->removeVariable(element);
        // The map holds plain pointers, so entries for this element must go before it is deleted
        // or they would dangle.
        if (required)
            required->removeIf([element](const auto &entry) { return entry.value() == element; });
    };
    QSet<SVariable *> deleted;
    for (const QPointer<SVariable> &element : std::as_const(doomed)) {
        SVariable *e = element.data();
        // A field's variable is usually listed twice, once from m_elements and once from the
        // array's children. Its QPointer is null after the first deletion, so the second entry is
        // passed over.
        if (!e || deleted.contains(e))
            continue;
        deleted.insert(e);
        forget(forget, e, 0);
        delete e;
    }
}

void SSDArrayTagPropEditor::buildElements(const QString &countText)
{
    int count = 0;
    if (!isCount(countText, &count))
        return;
    SVariable *array = variable();
    if (!array)
        return;
    QPointer<SSDArrayTagPropEditor> alive(this);
    QPointer<SSDCustomTableWidgetPropEditor> table = m_table;
    SSDAbstractPropEditorWidgetContainer *holder = page();
    SAbstractComponent *component = array->component();
    // With -1 here the element variables are still made, but none of them gets a row.
    const int row = ownRow();
    const int firstRow = row + 1;
    int insertRow = firstRow;
    QList<QDomNode> fields;
    for (QDomNode child = m_description.firstChild(); !child.isNull(); child = child.nextSibling())
        if (SSDArrayIsVariableTag(child))
            fields.append(child);

    QList<SVariable *> made;
    // The fields that get rows, in row order: their rows are inserted in one
    // go once all are known. Inserted one at a time, each insertion would
    // move every row, and every editor's place, below it.
    QList<QPointer<SVariable>> shown;
    // Goes element by element, so two elements with fields A and B give the order A0, B0, A1, B1.
    // Without a holder nothing is made.
    for (int i = 0; i < count && holder && alive; ++i) {
        for (const QDomNode &field : std::as_const(fields)) {
            const qsizetype before = made.size();
            SVariable *t = holder->createVariable(field, table, &made, component, i, false);
            // One call may add several variables to the list, or none, in which case the field is
            // skipped. If the call returns null although it added some, the first one added is
            // taken as the field.
            if (made.size() == before)
                continue;
            if (!t)
                t = made.at(before);
            // Everything added is remembered for removeElements, while only the field itself
            // becomes a child of the array.
            for (qsizetype k = before; k < made.size(); ++k)
                m_elements.append(made.at(k));
            // An edit not yet applied is what Apply will write, so it is
            // what the row shows; else the element's stored value.
            const QString key = t->key();
            QString value = holder->pendingValue(component, key, i);
            if (value.isEmpty() && component)
                component->getVariable(key, i, value);
            // An empty result leaves the variable with whatever value it was created with.
            if (!value.isEmpty())
                t->setValue(value);
            array->addChild(t);
            t->setArrayParent(array);
            // A field whose requirements are not met keeps its variable but gets no row.
            if (table && row >= 0 && t->checkRequires())
                shown.append(t);
        }
        // Painted, not run through the event loop: this runs inside the
        // expand button's click.
        if (alive && m_progress && m_progress->isVisible()) {
            m_progress->setValue(m_progress->value() + 1);
            m_progress->repaint();
        }
    }
    if (!alive || !table)
        return;
    table->beginRowInsertion();
    // The array's row is checked again because it may have moved while the variables were made,
    // and the rows would then land in the wrong place. With the array in row 4 and 6 fields shown,
    // rows 5 to 10 are inserted.
    if (!shown.isEmpty() && ownRow() == row)
        table->model()->insertRows(firstRow, int(shown.size()));
    else
        shown.clear();
    for (const QPointer<SVariable> &t : std::as_const(shown)) {
        if (!t || !table)
            break;
        // The row for this field already exists, so any growth during createEditor comes from a
        // nested array. If row 5 holds one that adds 3 rows, the next field goes to row 5 + 1 + 3
        // = 9.
        const int rowsBefore = table->rowCount();
        table->createEditor(t, insertRow);
        // A nested array puts its own rows right below.
        insertRow += 1 + (table ? table->rowCount() - rowsBefore : 0);
    }
    // Closes the insertion even if this editor is gone, since the table can outlive it and must
    // not be left in that state.
    if (table)
        table->endRowInsertion();
    if (!alive || !table)
        return;
    // Counts the rows of nested arrays too, not just one for each field.
    m_elementRowCount = insertRow - firstRow;
    QTableWidgetItem *label = array->labelItem();
    if (!label || label->tableWidget() != table.data())
        return;
    if (m_elementRowCount != 0) {
        m_expanded = true;
        label->setText(SSDFoldedRows::withMarker(m_rowName, shownMarker()));
    } else {
        label->setText(kArrayIndent + m_rowName);
    }
}

void SSDArrayTagPropEditor::slotEditingFinished()
{
    if (!modified())
        return;
    // Cleared before validating, so a further editingFinished, such as the one on losing the focus
    // after Return, does nothing until the count is edited again.
    setModified(false);
    if (SVariable *v = variable())
        v->validateValue();
}

void SSDArrayTagPropEditor::slotExpandButtonClicked()
{
    slotExpandButtonClicked(false);
}

void SSDArrayTagPropEditor::slotExpandButtonClicked(bool fromProgram)
{
    QPointer<SSDArrayTagPropEditor> alive(this);
    QPointer<SSDCustomTableWidgetPropEditor> table = m_table;
    int row = ownRow();
    if (row < 0 || !table)
        return;
    // A user's click counts only when this row's label is the current item; calls from the program
    // skip that test.
    if (!fromProgram && table->currentItem() != table->item(row, 0))
        return;
    if (m_elementRowCount == 0)
        return;
    m_expanded = !m_expanded;
    QTableWidgetItem *label = table->item(row, 0);
    if (m_expanded) {
        if (label && SSDFoldedRows::isMarked(label->text()) && table->cellWidget(row, 1) == this)
            label->setText(SSDFoldedRows::withMarker(label->text(), shownMarker()));
    } else if (label && SSDFoldedRows::isMarked(label->text())) {
        label->setText(SSDFoldedRows::withMarker(label->text(), hiddenMarker()));
    }
    // Counted afresh because a nested array may have gained or lost rows since this array was
    // built.
    m_elementRowCount = table->countDescendantRows(variable());
    const int count = m_elementRowCount;
    // With the array in row 4 and 6 rows below it, the table needs at least 4 + 1 + 6 = 11 rows.
    if (table->rowCount() < row + 1 + count)
        return;
    // The row is passed as a function, not a number, so that it can be looked up again during the
    // work; it gives -1 once this editor is gone.
    SSDFoldedRows::showOrHide(
        table, [alive] { return alive ? alive->ownRow() : -1; }, count, m_expanded, [](QWidget *cellWidget) {
            if (auto *nested = qobject_cast<SSDArrayTagPropEditor *>(cellWidget))
                nested->m_expanded = true;
        });
}

bool SSDArrayTagPropEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && m_table && watched == m_table->viewport()) {
        // Only the position is noted here; the event still goes on to the base class.
        m_lastPress = static_cast<QMouseEvent *>(event)->position().toPoint();
        m_hasPress = true;
    }
    return SSDAbstractCustomWidgetPropEditor::eventFilter(watched, event);
}

void SSDArrayTagPropEditor::slotExpandButtonClicked(QTableWidgetItem *item)
{
    SVariable *owner = variable();
    // Clicks on items other than this array's own label are ignored.
    if (!item || !m_table || !owner || item != owner->labelItem())
        return;
    const QString text = item->text();
    if (!SSDFoldedRows::isMarked(text))
        return;
    // The hit area is the text up to the character after the first "]",
    // from the cell's left edge.
    const int close = int(text.indexOf(QLatin1Char(']')));
    // Without a recorded press the present cursor position is used. A press serves for one click
    // only, so an old position cannot decide a later one.
    const QPoint at = m_hasPress ? m_lastPress : m_table->viewport()->mapFromGlobal(QCursor::pos());
    m_hasPress = false;
    // For "[-] Name" the bracket is at index 2, so the first 4 characters, "[-] ", are the part
    // that reacts.
    if (SSDFoldedRows::hitsPrefix(m_table, item, close + 2, at))
        slotExpandButtonClicked(false);
}

void SSDArrayTagPropEditor::slotExpandItem()
{
    // Passing true unfolds the rows even when another item is current.
    if (!m_expanded)
        slotExpandButtonClicked(true);
}

void SSDArrayTagPropEditor::slotIncreementProgressBar()
{
    slotIncreementProgressBar(true);
}

void SSDArrayTagPropEditor::slotIncreementProgressBar(bool step)
{
    if (!m_progress)
        return;
    QPointer<SSDArrayTagPropEditor> alive(this);
    // False means the work is finished: reaching the maximum resets and closes the dialog, so the
    // step below normally finds it hidden. The pointers are tested again because setValue can
    // process events.
    if (!step) {
        m_progress->setValue(m_progress->maximum());
        if (!alive || !m_progress)
            return;
    }
    if (m_progress->isVisible()) {
        m_progress->setValue(m_progress->value() + 1);
        m_progress->repaint();
    }
}
