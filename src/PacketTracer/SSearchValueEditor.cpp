/*
 * Supplies the operand side of a search rule: one text box for a single value, two for a range, or
 * two tables between which choices are moved. createSearchValueEditor picks the kind from the
 * condition's class and operator code, and acceptsCondition later tells whether that kind still
 * fits once the operator has changed. The text boxes check typing through an SValidator made for
 * the field's type, while the list fills its table from the enum, the protocol map or the node
 * IDs. User edits are reported through changed, after which the owner reads the value or the list.
 */
#include "PacketTracer/SSearchValueEditor.h"

#include "PacketTracer/Readers/SDataType.h"
#include "PacketTracer/Readers/SSearchSpec.h"
#include "PacketTracer/Readers/STraceFile.h"
#include "PacketTracer/Readers/STraceFileData.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kValueMaxLength = 30;

QLineEdit *valueLineEdit(QWidget *parent, int width)
{
    auto *edit = new QLineEdit(parent);
    edit->setFixedWidth(width);
    edit->setMaxLength(kValueMaxLength);
    return edit;
}

QHBoxLayout *labelledRow(QWidget *parent, int spacerHeight, const QString &label, QLineEdit *edit)
{
    auto *row = new QHBoxLayout;
    row->addItem(new QSpacerItem(10, spacerHeight, QSizePolicy::Minimum, QSizePolicy::Minimum));
    row->addWidget(new QLabel(label, parent));
    row->addWidget(edit);
    return row;
}

// The class is checked before the code because string conditions number their operators
// separately, so the same code means something else there.
bool numericalCode(const SSearchCondition *condition, int code)
{
    return condition && condition->className() == QLatin1String("SNumericalSearchCondition")
           && condition->operatorCode == code;
}

} // namespace

// ---- SValidator

SValidator::SValidator(const SDataType *type, QObject *parent)
    : QValidator(parent)
    , m_type(type)
{
    // The type's family is looked up once here, since validate runs on each edit. A null type
    // leaves the flags false, and validate then rejects any input.
    const QString name = type ? type->typeName() : QString();
    m_numeric = name == QLatin1String("Basic") || name == QLatin1String("Enum") || name == QLatin1String("Float");
    m_floating = name == QLatin1String("Float");
    m_string = name == QLatin1String("String");
}

// QLineEdit refuses a keystroke that leads to Invalid but lets Intermediate stand, so Intermediate
// is the answer for text that may still grow into a valid value.
QValidator::State SValidator::validate(QString &input, int &pos) const
{
    if (!m_type || !m_type->isSingleValue())
        return Invalid;
    if (m_string) {
        // Only addresses have a shape to enforce; MAC addresses and free text
        // would otherwise never be searchable.
        if (m_type->name() != QLatin1String("ipv4addr"))
            return Acceptable;
        static const QRegularExpression address(
            QRegularExpression::anchoredPattern(QStringLiteral("\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}")));
        QRegularExpressionValidator pattern(address);
        return pattern.validate(input, pos);
    }
    // Empty text must pass, or the user could not clear the box.
    if (input.isEmpty() || m_type->isValid(input))
        return Acceptable;
    if (!m_numeric)
        return Intermediate;
    // The text is a number the type doesn't accept as it stands. It may be the start of one that
    // fits: if 10 is valid and 1 is not, "1" has to stay in the box. Text that is no number is
    // refused.
    bool ok = false;
    if (m_floating) {
        input.toDouble(&ok);
        return ok ? Intermediate : Invalid;
    }
    input.toLongLong(&ok, 10);
    // The second try covers numbers above the signed 64-bit range, such as 9223372036854775808.
    if (!ok)
        input.toULongLong(&ok, 10);
    return ok ? Intermediate : Invalid;
}

// ---- SSearchValueEditor

SSearchValueEditor::SSearchValueEditor(QWidget *parent, Qt::WindowFlags flags)
    : QFrame(parent, flags)
{
}

// ---- SSimpleSearchValueEditor

SSimpleSearchValueEditor::SSimpleSearchValueEditor(QWidget *parent, Qt::WindowFlags flags)
    : SSearchValueEditor(parent, flags)
    , m_edit(valueLineEdit(this, 290))
{
    auto *box = labelledRow(this, 300, QStringLiteral("Enter Value: "), m_edit);
    setLayout(box);
    connect(m_edit, &QLineEdit::textChanged, this, &SSimpleSearchValueEditor::textChanged);
}

// Safe to repeat: each run puts in a validator for the current type and removes the one before.
// Without a type it does nothing, which matters because the factory calls it before the type is
// set as well as after.
void SSimpleSearchValueEditor::setUp()
{
    if (!m_type)
        return;
    QValidator *old = const_cast<QValidator *>(m_edit->validator());
    m_edit->setValidator(new SValidator(m_type, m_edit));
    // setValidator doesn't delete the validator it replaces, which would otherwise stay a child of
    // the box until the box is gone.
    delete old;
}

// String conditions fit with any operator, numerical ones with codes below 6, which compare
// against one value. Going from "Equal to" to "Less than" therefore keeps this editor, while
// "Range" calls for another.
bool SSimpleSearchValueEditor::acceptsCondition() const
{
    if (!m_condition)
        return false;
    if (m_condition->className() == QLatin1String("SStringSearchCondition"))
        return true;
    return m_condition->className() == QLatin1String("SNumericalSearchCondition") && m_condition->operatorCode < 6;
}

void SSimpleSearchValueEditor::setValue(const QString &value)
{
    m_value = value;
    // setText would otherwise run textChanged and report a change the user didn't make.
    const QSignalBlocker block(m_edit);
    m_edit->setText(value);
}

void SSimpleSearchValueEditor::textChanged(const QString &text)
{
    m_value = text;
    emit changed();
}

// ---- SRangeSearchValueEditor

SRangeSearchValueEditor::SRangeSearchValueEditor(QWidget *parent, Qt::WindowFlags flags)
    : SSearchValueEditor(parent, flags)
    , m_min(valueLineEdit(this, 270))
    , m_max(valueLineEdit(this, 270))
{
    auto *box = new QVBoxLayout(this);
    box->addLayout(labelledRow(this, 200, QStringLiteral("Minimum Value: "), m_min));
    box->addLayout(labelledRow(this, 200, QStringLiteral("Maximum Value: "), m_max));
    // Signal to signal: the text is dropped, and the receiver fetches both bounds through
    // valueList.
    connect(m_min, &QLineEdit::textChanged, this, &SSearchValueEditor::changed);
    connect(m_max, &QLineEdit::textChanged, this, &SSearchValueEditor::changed);
}

void SRangeSearchValueEditor::setUp()
{
    if (!m_type)
        return;
    for (QLineEdit *edit : {m_min, m_max}) {
        QValidator *old = const_cast<QValidator *>(edit->validator());
        edit->setValidator(new SValidator(m_type, edit));
        delete old;
    }
}

bool SRangeSearchValueEditor::acceptsCondition() const
{
    return numericalCode(m_condition, SNumericalSearchCondition::Range);
}

// Returns two entries, minimum first. A bound not yet entered is a blank entry, which the dialog
// uses to keep OK disabled.
QStringList SRangeSearchValueEditor::valueList() const
{
    return {m_min->text(), m_max->text()};
}

// Takes the first two values as minimum and maximum; fewer than two clear both boxes. Nothing is
// emitted, so the caller has to read the result itself.
void SRangeSearchValueEditor::setValueList(const QStringList &values)
{
    const QSignalBlocker blockMin(m_min);
    const QSignalBlocker blockMax(m_max);
    if (values.size() >= 2) {
        m_min->setText(values.at(0));
        m_max->setText(values.at(1));
    } else {
        m_min->clear();
        m_max->clear();
    }
}

void SRangeSearchValueEditor::editingDone(const QString &text)
{
    if (m_min->text().isEmpty())
        return;
    const QString cut = m_min->text().left(text.size());
    if (text.toLongLong() < cut.toLongLong())
        m_max->clear();
}

// ---- SListSearchValueEditor

namespace {

QTableWidget *choiceTable(QWidget *parent)
{
    auto *table = new QTableWidget(parent);
    table->setMaximumWidth(140);
    table->setShowGrid(false);
    table->verticalHeader()->hide();
    return table;
}

QVBoxLayout *choiceColumn(QWidget *parent, const QString &label, QTableWidget *table)
{
    auto *column = new QVBoxLayout;
    column->addWidget(new QLabel(label, parent));
    column->addWidget(table);
    return column;
}

} // namespace

SListSearchValueEditor::SListSearchValueEditor(QWidget *parent, Qt::WindowFlags flags)
    : SSearchValueEditor(parent, flags)
    , m_all(choiceTable(this))
    , m_selected(choiceTable(this))
{
    auto *box = new QHBoxLayout(this);
    box->setContentsMargins(20, 20, 20, 20);
    box->addLayout(choiceColumn(this, QStringLiteral("All Choices"), m_all));
    auto *buttons = new QVBoxLayout;
    buttons->addItem(new QSpacerItem(10, 90, QSizePolicy::Minimum, QSizePolicy::Minimum));
    auto button = [&](const char *text, void (SListSearchValueEditor::*slot)()) {
        auto *b = new QPushButton(QString::fromLatin1(text), this);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
    };
    button(">", &SListSearchValueEditor::add);
    button("<", &SListSearchValueEditor::remove);
    button(">>", &SListSearchValueEditor::addAll);
    button("<<", &SListSearchValueEditor::removeAll);
    buttons->addItem(new QSpacerItem(10, 90, QSizePolicy::Minimum, QSizePolicy::Minimum));
    box->addLayout(buttons);
    box->addLayout(choiceColumn(this, QStringLiteral("Selected Choices"), m_selected));
    // The lambdas drop the clicked item; add and remove work on the table's current row.
    connect(m_all, &QTableWidget::itemDoubleClicked, this, [this] { add(); });
    connect(m_selected, &QTableWidget::itemDoubleClicked, this, [this] { remove(); });
}

// Builds new items from the text, so the caller's own items stay untouched and may be deleted
// afterwards.
void SListSearchValueEditor::appendRow(QTableWidget *to, const QString &id, const QString &text)
{
    const int row = to->rowCount();
    to->insertRow(row);
    for (int c = 0; c < 2; ++c) {
        auto *item = new QTableWidgetItem(c == 0 ? id : text);
        item->setFlags(Qt::ItemIsEnabled);
        to->setItem(row, c, item);
    }
    to->setRowHeight(row, 15);
}

// Refills the choices and empties the selection. The source is the enum's members, else the
// protocol map if the protocol flag is set, else the node IDs. Column 0 holds the ID, which is
// what valueList returns; column 1 is for display.
void SListSearchValueEditor::setUp()
{
    if (!m_type)
        return;
    QList<QPair<QString, QString>> rows;
    QStringList headers;
    if (m_type->typeName() == QLatin1String("Enum")) {
        headers = {tr("ID"), tr("Enum")};
        const auto *e = static_cast<const SEnumType *>(m_type);
        rows.reserve(e->itemCount());
        for (int i = 0; i < e->itemCount(); ++i)
            rows.append({QString::number(e->itemValue(i)), e->itemLabel(i)});
    } else if (m_protocol) {
        headers = {tr("ID"), tr("Protocol")};
        // The map lives in the data record: keep the record while reading it.
        const STraceFileData data = STraceFile().currentFileData();
        for (const auto &entry : data.protocolMap())
            rows.append({QString::number(entry.first), entry.second});
    } else {
        headers = {tr("Node")};
        const QList<int> ids = STraceFile().nodeIds();
        rows.reserve(ids.size());
        for (int id : ids)
            rows.append({QString::number(id), QString()});
    }
    for (QTableWidget *table : {m_all, m_selected}) {
        // With sorting on, setItem could move a row while its second cell is still to be filled.
        table->setSortingEnabled(false);
        table->setRowCount(0);
        table->setColumnCount(2);
        table->setHorizontalHeaderLabels(headers);
        // Nodes have no label. The second column is kept at zero width because the code that moves
        // rows handles two columns.
        if (headers.size() == 1) {
            table->setColumnWidth(0, 140);
            table->setColumnWidth(1, 0);
        } else {
            table->setColumnWidth(0, 30);
        }
    }
    // Filled in one go: inserting row by row would move every later row.
    m_all->setRowCount(int(rows.size()));
    // Rows that moveEveryRow adds through setRowCount take this default; it matches the height
    // appendRow sets.
    m_all->verticalHeader()->setDefaultSectionSize(15);
    m_selected->verticalHeader()->setDefaultSectionSize(15);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < 2; ++c) {
            auto *item = new QTableWidgetItem(c == 0 ? rows.at(r).first : rows.at(r).second);
            // Enabled but not editable: a cell can become current, and a double click moves its
            // row instead of opening an editor.
            item->setFlags(Qt::ItemIsEnabled);
            m_all->setItem(r, c, item);
        }
    }
}

bool SListSearchValueEditor::acceptsCondition() const
{
    return numericalCode(m_condition, SNumericalSearchCondition::SelectionList);
}

// The IDs from column 0 in the order shown. Nothing selected gives an empty list, not a blank
// entry.
QStringList SListSearchValueEditor::valueList() const
{
    QStringList values;
    values.reserve(m_selected->rowCount());
    for (int r = 0; r < m_selected->rowCount(); ++r) {
        const QTableWidgetItem *item = m_selected->item(r, 0);
        values.append(item ? item->text() : QString());
    }
    return values;
}

// The copy comes first because removeRow deletes the items being read. Emits nothing; that is left
// to the callers.
void SListSearchValueEditor::moveRow(QTableWidget *from, int row, QTableWidget *to)
{
    const QTableWidgetItem *id = from->item(row, 0);
    const QTableWidgetItem *text = from->item(row, 1);
    appendRow(to, id ? id->text() : QString(), text ? text->text() : QString());
    from->removeRow(row);
}

// Hands the items over instead of copying them: takeItem releases each from its table and setItem
// gives it to the other. With 2 rows in the target and 3 to move, they land in rows 2 to 4. The
// target is sized beforehand, and the source rows go last, when they are empty.
void SListSearchValueEditor::moveEveryRow(QTableWidget *from, QTableWidget *to)
{
    const int count = from->rowCount();
    const int base = to->rowCount();
    to->setRowCount(base + count);
    for (int r = 0; r < count; ++r) {
        for (int c = 0; c < 2; ++c) {
            QTableWidgetItem *item = from->takeItem(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                item->setFlags(Qt::ItemIsEnabled);
            }
            to->setItem(base + r, c, item);
        }
    }
    from->setRowCount(0);
}

// Without a current item it returns false and emits nothing. Otherwise the target is sorted by ID
// before changed goes out, so a listener reads the final order.
bool SListSearchValueEditor::moveCurrentRow(QTableWidget *from, QTableWidget *to)
{
    const int row = from->currentRow();
    if (row < 0 || !from->currentItem())
        return false;
    moveRow(from, row, to);
    to->sortItems(0, Qt::AscendingOrder);
    emit changed();
    return true;
}

void SListSearchValueEditor::add()
{
    moveCurrentRow(m_all, m_selected);
}

void SListSearchValueEditor::remove()
{
    moveCurrentRow(m_selected, m_all);
}

// Emits one changed for the whole move, even if there was nothing to move.
void SListSearchValueEditor::addAll()
{
    moveEveryRow(m_all, m_selected);
    emit changed();
}

void SListSearchValueEditor::removeAll()
{
    moveEveryRow(m_selected, m_all);
    emit changed();
}

// Starts from an empty selection and moves the rows whose IDs are given, in the order given and
// without sorting. IDs not in the table are skipped. The only changed signal comes from removeAll,
// while the selection is still empty, so a caller that needs the result reads it afterwards.
void SListSearchValueEditor::setValueList(const QStringList &values)
{
    removeAll();
    for (const QString &value : values) {
        for (int r = 0; r < m_all->rowCount(); ++r) {
            const QTableWidgetItem *item = m_all->item(r, 0);
            if (item && item->text() == value) {
                moveRow(m_all, r, m_selected);
                // The row count and positions have just changed, so the scan for this value must
                // end here.
                break;
            }
        }
    }
}

// ---- the factory

SSearchValueEditor *createSearchValueEditor(SSearchCondition *condition, bool protocolField, const SDataType *type,
                                            QWidget *parent, Qt::WindowFlags flags)
{
    if (!condition)
        return nullptr;
    SSearchValueEditor *editor = nullptr;
    if (condition->className() == QLatin1String("SNumericalSearchCondition")) {
        const int code = condition->operatorCode;
        if (code >= 0 && code <= 5) {
            editor = new SSimpleSearchValueEditor(parent, flags);
        } else if (code == SNumericalSearchCondition::Range) {
            editor = new SRangeSearchValueEditor(parent, flags);
        } else if (code == SNumericalSearchCondition::SelectionList) {
            auto *list = new SListSearchValueEditor(parent, flags);
            // Must be set before setUp, which reads the flag to choose between protocols and
            // nodes.
            list->setProtocolField(protocolField);
            editor = list;
        }
    } else if (condition->className() == QLatin1String("SStringSearchCondition")) {
        editor = new SSimpleSearchValueEditor(parent, flags);
    }
    if (!editor)
        return nullptr;
    editor->setCondition(condition);
    editor->setUp();
    editor->setDataType(type);
    // This second call does the type-dependent work, the validators or the list of choices, now
    // that the type is known.
    editor->setUp();
    return editor;
}
