/*
 * Stores cell errors by set, row and column, and supplies the delegates that paint and edit a
 * table dialog's cells. Painting does not look into the store: the delegate asks its owner's
 * isCellValid(), which links the two. A time cell runs in a circle: a keystroke or unit choice
 * reaches updateModelData(), setModelData() writes the text to the model, and a view that answers
 * with setEditorData() finds the typed number already there and leaves it. A choice cell is
 * written only when setModelData() is called. Numbers use the C locale, so the user's language
 * does not change a cell's text.
 */
#include "Wizards/AbstractErrorMarkingWizard.h"

#include "Wizards/STimeUnits.h"
#include "Wizards/STimeWidgetWiz.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>

#include <cmath>

// ---- the error store ----

bool AbstractErrorMarkingWizard::hasError(int set, int row, int column) const
{
    return m_errors.count(Key(set, row, column)) != 0;
}

std::optional<AbstractErrorMarkingWizard::ErrorEntry> AbstractErrorMarkingWizard::findError(int set, int row,
                                                                                          int column) const
{
    const auto it = m_errors.find(Key(set, row, column));
    if (it == m_errors.end())
        return std::nullopt;
    return ErrorEntry(set, row, column, it->second);
}

void AbstractErrorMarkingWizard::addError(const ErrorEntry &entry)
{
    m_errors.emplace(Key(entry.set, entry.row, entry.column), entry.message);
}

void AbstractErrorMarkingWizard::clearError(int set, int row, int column)
{
    m_errors.erase(Key(set, row, column));
}

void AbstractErrorMarkingWizard::removeRowErrors(int set, int row)
{
    // Later errors wait here under their new row until the walk has taken the old ones out. With
    // errors in rows 1, 2 and 4, deleting row 2 leaves row 1 alone, drops row 2's error and turns
    // row 4 into row 3.
    std::map<Key, QString> moved;
    for (auto it = m_errors.begin(); it != m_errors.end();) {
        const auto [s, r, c] = it->first;
        if (s == set && r >= row) {
            // The message is copied before erase() destroys the entry that holds it.
            if (r > row)
                moved.emplace(Key(s, r - 1, c), it->second);
            // erase() returns the following entry, so this branch must not advance again.
            it = m_errors.erase(it);
        } else {
            ++it;
        }
    }
    for (auto &entry : moved)
        m_errors.insert(entry);
}

void AbstractErrorMarkingWizard::clearErrors()
{
    m_errors.clear();
}

QList<AbstractErrorMarkingWizard::ErrorEntry> AbstractErrorMarkingWizard::errorEntries() const
{
    QList<ErrorEntry> entries;
    entries.reserve(qsizetype(m_errors.size()));
    for (const auto &[key, message] : m_errors)
        entries.append(ErrorEntry(std::get<0>(key), std::get<1>(key), std::get<2>(key), message));
    return entries;
}

std::optional<AbstractErrorMarkingWizard::ErrorEntry> AbstractErrorMarkingWizard::firstError() const
{
    if (m_errors.empty())
        return std::nullopt;
    // Keys compare by set, then row, then column: (0, 5, 1) comes before (1, 0, 0).
    const auto &[key, message] = *m_errors.begin();
    return ErrorEntry(std::get<0>(key), std::get<1>(key), std::get<2>(key), message);
}

// ---- painting ----

ErrorMarkingDelegate::ErrorMarkingDelegate(QObject *parent, AbstractErrorMarkingWizard *owner)
    : QItemDelegate(parent)
    , m_owner(owner)
{
}

QStyleOptionViewItem ErrorMarkingDelegate::invalidCellOption(const QStyleOptionViewItem &option)
{
    QStyleOptionViewItem marked(option);
    // QPalette::All covers the active, inactive and disabled groups, so the marking stays when the
    // window loses focus.
    marked.palette.setBrush(QPalette::All, QPalette::Text, QBrush(Qt::red));
    marked.palette.setBrush(QPalette::All, QPalette::HighlightedText, QBrush(Qt::red));
    marked.palette.setBrush(QPalette::All, QPalette::Highlight, QBrush(Qt::yellow));
    return marked;
}

// Asks the owner anew at each paint, so a changed error shows only once the view repaints the
// cell. The owner is a bare pointer and must outlive the painting; without one, cells are painted
// plainly.
void ErrorMarkingDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!m_owner || m_owner->isCellValid(index.row(), index.column())) {
        QItemDelegate::paint(painter, option, index);
        return;
    }
    QItemDelegate::paint(painter, invalidCellOption(option), index);
}

void ErrorMarkingDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                const QModelIndex &) const
{
    if (editor)
        editor->setGeometry(option.rect);
}

// ---- time cells ----

namespace {

// Value and unit of a time cell text, split at the first blank; without a
// blank both are the whole text.
void timeDelegateSplit(const QString &text, QString &value, QString &unit)
{
    // Only the first blank counts: "5 min" gives "5" and "min", while a leading blank gives an
    // empty value.
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0) {
        value = text;
        unit = text;
        return;
    }
    value = text.left(blank);
    unit = text.mid(blank + 1);
}

} // namespace

double timeTextToSeconds(const QString &text)
{
    QString value;
    QString unit;
    timeDelegateSplit(text, value, unit);
    bool ok = false;
    // The parser also accepts "inf" and "nan", so a successful read alone is not enough.
    double number = QLocale::c().toDouble(value, &ok);
    if (!ok || !std::isfinite(number))
        number = 0.0;
    // A bare number is seconds, as in the ".member" file.
    if (!text.contains(QLatin1Char(' ')) || unit.trimmed().isEmpty())
        return number;
    // Reached only with a non-blank unit. For "5" the split gives "5" as the unit too, which is
    // why the test above looks for the blank in the text itself.
    return number * timeUnitToSeconds(unit);
}

TimeWidgetDelegate::TimeWidgetDelegate(QObject *parent, AbstractErrorMarkingWizard *owner, QWidget *ownerWidget,
                                       QAbstractItemModel *model)
    : ErrorMarkingDelegate(parent, owner)
    , m_ownerWidget(ownerWidget)
    , m_model(model)
{
}

QString TimeWidgetDelegate::cellText(double value, const QString &unit)
{
    if (!std::isfinite(value))
        value = 0.0;
    // Full precision: a stored time opened and applied must stay the same.
    const QString number = QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
    return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
}

QWidget *TimeWidgetDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *editor = new STimeWidgetWiz(parent, m_ownerWidget.data(), index);
    // Added before the connections below, so that filling the box cannot count as a unit choice
    // and write to the cell.
    editor->unitSelector()->addItems(m_extraUnitNames);
    m_openEditor = editor;
    auto *self = const_cast<TimeWidgetDelegate *>(this);
    connect(editor->numberField(), &QLineEdit::editingFinished, self,
            qOverload<>(&TimeWidgetDelegate::updateModelData));
    // textEdited comes from typing, not from setText(), so loading the field does not write back
    // through it.
    connect(editor->numberField(), &QLineEdit::textEdited, self,
            qOverload<const QString &>(&TimeWidgetDelegate::updateModelData));
    connect(editor->unitSelector(), &QComboBox::currentIndexChanged, self,
            [self, editor](int index) { self->updateModelData(editor->unitSelector()->itemText(index)); });
    // Also fires when the user picks the unit already shown, which currentIndexChanged does not
    // report.
    connect(editor->unitSelector(), &QComboBox::textActivated, self,
            qOverload<const QString &>(&TimeWidgetDelegate::updateModelData));
    return editor;
}

void TimeWidgetDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *timeEditor = qobject_cast<STimeWidgetWiz *>(editor);
    if (!timeEditor)
        return;
    QString value;
    QString unit;
    timeDelegateSplit(index.data(Qt::DisplayRole).toString(), value, unit);
    // Exact and case-sensitive; extra names such as "days" count when offered.
    const int unitIndex = timeEditor->unitSelector()->findText(unit, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Held until the method returns; otherwise showing the cell's unit would emit
    // currentIndexChanged and write the cell again.
    const QSignalBlocker blocker(timeEditor->unitSelector());
    // The cell following the field while the user types: a field that
    // already holds this value (such as "1." for 1) is left as typed.
    bool ok = false;
    const double shown = QLocale::c().toDouble(value, &ok);
    QLineEdit *field = timeEditor->numberField();
    bool fieldOk = false;
    const double typed = QLocale::c().toDouble(field->text().trimmed(), &fieldOk);
    // isModified() is set by typing and cleared by setText(), so a field nobody has typed in is
    // still filled.
    if (ok && fieldOk && typed == shown && timeEditor->unitSelector()->currentIndex() == unitIndex
        && field->isModified())
        return;
    // unitIndex is -1 for a unit the box does not offer; setModelData() then keeps the cell's own.
    timeEditor->setValueText(value, unitIndex);
}

void TimeWidgetDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *timeEditor = qobject_cast<STimeWidgetWiz *>(editor);
    if (!timeEditor || !model)
        return;
    QString unit = timeEditor->unitText();
    if (timeEditor->unitSelector()->currentIndex() < 0) {
        // No unit chosen: the cell keeps its own ("5 days" stays days).
        const QString text = model->data(index, Qt::DisplayRole).toString();
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        // Not split with timeDelegateSplit(), which would return "5" as the unit of a bare "5":
        // typing 7 there would store "7 5" instead of "7".
        unit = blank < 0 ? QString() : text.mid(blank + 1);
    }
    model->setData(index, cellText(timeEditor->value(), unit), Qt::EditRole);
    m_model = model;
}

void TimeWidgetDelegate::updateModelData()
{
    STimeWidgetWiz *editor = m_openEditor.data();
    if (!editor)
        return;
    // Writing the cell can make the view reload the field, which would move the cursor away while
    // the user types in the middle.
    const int cursor = editor->numberField()->cursorPosition();
    if (m_model && editor->index().isValid())
        setModelData(editor, m_model.data(), editor->index());
    editor->numberField()->setCursorPosition(cursor);
}

// The text goes unused: it lets text signals connect here, while value and unit are read from the
// editor.
void TimeWidgetDelegate::updateModelData(const QString &)
{
    updateModelData();
}

// ---- choice cells ----

ComboBoxDelegate::ComboBoxDelegate(const QStringList &items, AbstractErrorMarkingWizard *owner, QObject *parent)
    : ErrorMarkingDelegate(parent, owner)
    , m_items(items)
{
}

QWidget *ComboBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *box = new QComboBox(parent);
    box->addItems(m_items);
    auto *self = const_cast<ComboBoxDelegate *>(this);
    // Connected after the items are in, so filling the box emits nothing. The signal only
    // announces a choice; the cell changes through setModelData().
    connect(box, &QComboBox::currentIndexChanged, self,
            [self, box](int index) { emit self->currentIndexChanged(box->itemText(index)); });
    return box;
}

void ComboBoxDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *box = qobject_cast<QComboBox *>(editor);
    if (!box)
        return;
    // Exact match: "include" is not the item "INCLUDE".
    box->setCurrentIndex(box->findText(index.data(Qt::DisplayRole).toString(), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void ComboBoxDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *box = qobject_cast<QComboBox *>(editor);
    if (!box || !model)
        return;
    // Index -1 comes from a cell text not in the list, such as "include" beside the item
    // "INCLUDE"; without the flag an empty text would be stored.
    if (m_keepsUnlistedText && box->currentIndex() < 0)
        return;
    model->setData(index, box->currentText(), Qt::EditRole);
}
