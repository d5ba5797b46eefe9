/*
 * Composes one rule in a dialog: a field picked in a tree gives the key, an operator box fills in
 * the condition, and a value editor supplies the operand. A pick emits newSearchKey, which drops
 * the old condition with its two editors and builds new ones for the field's type. Operator
 * changes go through conditionChanged, which clears the entry and swaps the value editor if it
 * can't serve the new operator. Edits go through valueChanged, which copies them out and sets the
 * OK button. The dialog owns the condition while both editors hold plain pointers to it, so the
 * editors must go first.
 */
#include "PacketTracer/SSearchSpecEditor.h"

#include "PacketTracer/Readers/SDataType.h"
#include "PacketTracer/Readers/SSearchSpec.h"
#include "PacketTracer/Readers/STraceDefinitions.h"
#include "PacketTracer/Readers/STraceFile.h"
#include "PacketTracer/SSearchValueEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Types are compared by pointer, not by name, so this relies on separate STraceDefinitions objects
// returning the same record header.
bool isRecordHeader(const SDataField *field)
{
    return field && field->type() && field->type() == STraceDefinitions().recordHeader();
}

bool isProtocolFieldName(const QString &name)
{
    return name == QLatin1String("tracing_protocol") || name == QLatin1String("orig_protocol");
}

// Fields for which the list value editor has choices to show: enum members, protocols or nodes.
// The type is dereferenced at once and must not be null.
bool offersList(const SDataType *type, const QString &name)
{
    return type->typeName() == QLatin1String("Enum") || isProtocolFieldName(name)
           || name == QLatin1String("tracing_node") || name == QLatin1String("orig_node");
}

} // namespace

// ---- SSearchKeyGenerator

struct SSearchKeyGenerator::Private
{
    // Names as the found headers spell them, not as the caller passed them.
    QStringList names;
    QString key;
};

SSearchKeyGenerator::SSearchKeyGenerator(QWidget *parent)
    : SDataTypeExplorer(parent)
    , d(std::make_unique<Private>())
{
    header()->hide();
    hideColumn(1);
    // Called with its class name because this class overrides enableElementInfo with an empty
    // body; an unqualified call would do nothing.
    SDataTypeExplorer::enableElementInfo(true);
    // Without a registry the tree starts with just the record header.
    setDataTypes(nullptr);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { currentItemChanged(current); });
}

SSearchKeyGenerator::~SSearchKeyGenerator() = default;

QStringList SSearchKeyGenerator::protocolNames() const
{
    return d->names;
}

QString SSearchKeyGenerator::searchKey() const
{
    return d->key;
}

void SSearchKeyGenerator::setDataTypes(const SDataTypeRegistry *registry)
{
    QList<SDataType *> types;
    if (registry)
        types = registry->types();
    types.append(STraceDefinitions().recordHeader());
    setTypeList(types);
}

// Rebuilds the tree from the names that resolve to a header. Other names are dropped without
// notice and are missing from protocolNames() too. With lowerCase set, "TCP" is looked up as
// "tcp".
void SSearchKeyGenerator::setProtocolNames(const QStringList &names, bool lowerCase)
{
    d->names.clear();
    STraceDefinitions definitions;
    QList<SDataType *> types;
    for (const QString &name : names) {
        if (SProtocolHeader *header = definitions.findProtocolHeader(lowerCase ? name.toLower() : name)) {
            types.append(header);
            d->names.append(header->name());
        }
    }
    types.append(definitions.recordHeader());
    setTypeList(types);
}

void SSearchKeyGenerator::setProtocolNames(const QStringList &names)
{
    setProtocolNames(names, true);
}

// Walks from the item up to its root, putting each label in front of those collected so far, and
// adds the section last. For an item "src" under a header named "ip" the key grows from "{src}" to
// "{ip}{src}" to "{Body}{ip}{src}". The record header adds no label of its own, so "src" directly
// below it gives "{Header}{src}".
QString SSearchKeyGenerator::keyOf(QTreeWidgetItem *item) const
{
    QString key;
    QTreeWidgetItem *top = item;
    for (QTreeWidgetItem *i = item; i; i = i->parent()) {
        top = i;
        SDataField *field = elementOf(i);
        if (!field || isRecordHeader(field))
            continue;
        // Headers go by name, which is what key resolution looks them up by.
        const QString part = i->parent() ? i->text(0) : field->name();
        key.prepend(QLatin1Char('{') + part + QLatin1Char('}'));
    }
    key.prepend(isRecordHeader(elementOf(top)) ? QStringLiteral("{Header}") : QStringLiteral("{Body}"));
    return key;
}

// A null item keeps the last key and emits nothing.
void SSearchKeyGenerator::currentItemChanged(QTreeWidgetItem *item)
{
    if (!item)
        return;
    d->key = keyOf(item);
    emit newSearchKey(d->key);
}

// Selects the field the key resolves to and announces the key once. If the key resolves to no
// field, or the field has no item below the top level, the selection and the stored key stay as
// they are and nothing is emitted.
void SSearchKeyGenerator::setSearchKey(const QString &key)
{
    QStringList path;
    bool group = false;
    SDataField *field = nullptr;
    resolveSearchKey(key, path, group, &field);
    if (!field)
        return;
    // One group definition can sit under several headers: prefer the item
    // whose own key is the one given.
    QTreeWidgetItem *found = nullptr;
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if (!(*it)->parent() || elementOf(*it) != field)
            continue;
        if (!found)
            found = *it;
        if (keyOf(*it) == key) {
            found = *it;
            break;
        }
    }
    if (!found)
        return;
    {
        // Unblocked, the selection change would emit newSearchKey here and again below, and the
        // dialog would build its editors twice. The scope ends before the emit, which the blocker
        // would swallow as well.
        const QSignalBlocker block(this);
        setCurrentItem(found);
    }
    d->key = key;
    emit newSearchKey(key);
}

// ---- condition editors

SSearchConditionEditor::SSearchConditionEditor(QWidget *parent, Qt::WindowFlags flags)
    : QFrame(parent, flags)
    , m_box(new QComboBox(this))
{
    m_box->setFixedWidth(290);
    m_box->setEnabled(false);
}

// Stores the pointer without taking ownership. The flag is cleared last, so showing a condition
// doesn't count as an edit.
void SSearchConditionEditor::setCondition(SSearchCondition *condition)
{
    m_condition = condition;
    showCondition();
    m_modified = false;
}

namespace {

// Gives both editors the same operator row and returns the outer layout, to which the string
// editor adds its check box.
QVBoxLayout *conditionLayout(QFrame *frame, QComboBox *box)
{
    auto *main = new QVBoxLayout(frame);
    main->setContentsMargins(20, 20, 20, 20);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Condition: "), frame), 0);
    row->addWidget(box, 1);
    main->addLayout(row);
    return main;
}

const QString kListEntry = QStringLiteral("List");

} // namespace

SNumericalSearchConditionEditor::SNumericalSearchConditionEditor(QWidget *parent, Qt::WindowFlags flags)
    : SSearchConditionEditor(parent, flags)
{
    conditionLayout(this, m_box);
    // An entry's position is its operator code: slotActivated stores the index unchanged and
    // showCondition selects by code. The order must stay as it is, with "Range" at 6 and "List" at
    // 7.
    m_box->addItems({QStringLiteral("Equal to"), QStringLiteral("Greater than"), QStringLiteral("Less than"),
                     QStringLiteral("Greater than or equal to"), QStringLiteral("Less than or equal to"),
                     QStringLiteral("Not equal to"), QStringLiteral("Range"), kListEntry});
    // activated fires for the user's choice but not for setCurrentIndex, so showCondition can set
    // the box without reporting a change.
    connect(m_box, &QComboBox::activated, this, &SNumericalSearchConditionEditor::slotActivated);
}

void SNumericalSearchConditionEditor::showCondition()
{
    if (!m_condition) {
        m_box->setEnabled(false);
        return;
    }
    m_box->setEnabled(true);
    const int list = m_box->findText(kListEntry);
    // Removing the entry first keeps repeated calls from adding it twice; adding it at the end
    // keeps its index at 7. For a numerical condition caseSensitive means that a list may be
    // chosen, as newSearchKey sets it.
    if (list >= 0)
        m_box->removeItem(list);
    if (m_condition->caseSensitive)
        m_box->addItem(kListEntry);
    if (m_condition->operatorCode >= 0 && m_condition->operatorCode <= 7)
        m_box->setCurrentIndex(m_condition->operatorCode);
}

// newSearchKey also calls this directly to force the list operator. changed is emitted even if the
// same operator is picked again.
void SNumericalSearchConditionEditor::slotActivated(int index)
{
    if (!m_condition)
        return;
    if (index >= 0 && index <= 6) {
        m_condition->operatorCode = index;
    } else if (index == 7) {
        // After a direct call the box still shows the old operator, so it is moved here.
        m_box->setCurrentIndex(7);
        m_condition->operatorCode = 7;
    }
    m_modified = true;
    emit changed();
}

SStringSearchConditionEditor::SStringSearchConditionEditor(QWidget *parent, Qt::WindowFlags flags)
    : SSearchConditionEditor(parent, flags)
    , m_case(new QCheckBox(QStringLiteral("Case Sensitive"), this))
{
    QVBoxLayout *main = conditionLayout(this, m_box);
    // Positions are operator codes here too, but with their own meaning: 1 is "Contains" here and
    // "Greater than" in the numerical box.
    m_box->addItems({QStringLiteral("Equal To"), QStringLiteral("Contains"), QStringLiteral("Begins With"),
                     QStringLiteral("Ends With"), QStringLiteral("Not Equal To")});
    auto *row = new QHBoxLayout;
    row->setContentsMargins(6, 6, 6, 6);
    row->addWidget(m_case);
    main->addLayout(row);
    m_case->setEnabled(false);
    connect(m_box, &QComboBox::activated, this, &SStringSearchConditionEditor::slotActivated);
    connect(m_case, &QCheckBox::toggled, this, &SStringSearchConditionEditor::slotToggled);
}

void SStringSearchConditionEditor::showCondition()
{
    if (!m_condition) {
        m_box->setEnabled(false);
        m_case->setEnabled(false);
        return;
    }
    if (m_condition->operatorCode >= 0 && m_condition->operatorCode <= 4)
        m_box->setCurrentIndex(m_condition->operatorCode);
    {
        // Unlike activated, toggled also fires for setChecked; unblocked, showing a condition
        // would be reported as an edit.
        const QSignalBlocker block(m_case);
        m_case->setChecked(m_condition->caseSensitive);
    }
    m_box->setEnabled(true);
    m_case->setEnabled(true);
}

void SStringSearchConditionEditor::slotActivated(int index)
{
    if (!m_condition)
        return;
    if (index >= 0 && index <= 4)
        m_condition->operatorCode = index;
    m_modified = true;
    emit changed();
}

void SStringSearchConditionEditor::slotToggled(bool on)
{
    if (!m_condition)
        return;
    m_condition->caseSensitive = on;
    m_modified = true;
    emit changed();
}

// Returns null for a missing type or one that holds no single value. Single-value types that
// aren't strings get the numerical editor.
SSearchConditionEditor *createSearchConditionEditor(const SDataType *type, QWidget *parent, Qt::WindowFlags flags)
{
    if (!type || !type->isSingleValue())
        return nullptr;
    SSearchConditionEditor *editor = nullptr;
    if (type->isA(QStringLiteral("String")))
        editor = new SStringSearchConditionEditor(parent, flags);
    else
        editor = new SNumericalSearchConditionEditor(parent, flags);
    editor->setDataType(type);
    return editor;
}

// ---- SSearchSpecEditor

struct SSearchSpecEditor::Private
{
    SSearchKeyGenerator *generator = nullptr;
    SSearchConditionEditor *conditionEditor = nullptr;
    SSearchValueEditor *valueEditor = nullptr;
    QGroupBox *conditionGroup = nullptr;
    QGroupBox *valueGroup = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;

    QString key;
    std::unique_ptr<SSearchCondition> condition;
    QString value;
    QStringList valueList;
    bool isValueList = false;
    bool protocolField = false;
    const SDataType *fieldType = nullptr;

    // The editors go before the condition they point to. Deleting a child widget also takes it out
    // of its group box, which leaves room for the next pair.
    void dropEditors()
    {
        delete conditionEditor;
        conditionEditor = nullptr;
        delete valueEditor;
        valueEditor = nullptr;
        condition.reset();
    }
};

SSearchSpecEditor::SSearchSpecEditor(QWidget *parent)
    : QDialog(parent)
    , d(std::make_unique<Private>())
{
    setWindowTitle(QStringLiteral("Rule Editor"));
    setWindowIcon(tracerLogoIcon());
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(11, 11, 11, 11);
    main->setSpacing(6);

    auto *horizontal = new QSplitter(Qt::Horizontal, this);
    d->generator = new SSearchKeyGenerator(horizontal);
    d->generator->setMinimumSize(200, 150);
    auto *vertical = new QSplitter(Qt::Vertical, horizontal);
    d->conditionGroup = new QGroupBox(tr("Search Condition"), vertical);
    d->conditionGroup->setMaximumSize(400, 100);
    new QVBoxLayout(d->conditionGroup);
    d->valueGroup = new QGroupBox(tr("Search Value"), vertical);
    d->valueGroup->setMinimumSize(400, 200);
    new QVBoxLayout(d->valueGroup);
    vertical->setStretchFactor(0, 2);
    vertical->setStretchFactor(1, 2);
    main->addWidget(horizontal);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    main->addWidget(line);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    buttons->addItem(new QSpacerItem(321, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    d->ok = new QPushButton(tr("&OK"), this);
    d->ok->setShortcut(QKeySequence(tr("Alt+k")));
    d->cancel = new QPushButton(tr("&Cancel"), this);
    d->cancel->setShortcut(QKeySequence(tr("Alt+C")));
    buttons->addWidget(d->ok);
    buttons->addWidget(d->cancel);
    main->addLayout(buttons);

    connect(d->generator, &SSearchKeyGenerator::newSearchKey, this, &SSearchSpecEditor::newSearchKey);
    connect(d->ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(d->cancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(650, 450);

    d->generator->setProtocolNames(STraceFile().protocolNames(), true);
    {
        // Keeps the preset key from reaching newSearchKey, which would build editors before the
        // user has picked a field.
        const QSignalBlocker block(d->generator);
        d->generator->setSearchKey(QString());
    }
    d->ok->setEnabled(false);
}

// d is released before QDialog deletes its children, so without this call the editors would
// outlive their condition.
SSearchSpecEditor::~SSearchSpecEditor()
{
    d->dropEditors();
}

QString SSearchSpecEditor::searchKey() const { return d->key; }
// The dialog keeps ownership: the pointer is dead once another field is picked or the dialog is
// destroyed.
SSearchCondition *SSearchSpecEditor::condition() const { return d->condition.get(); }
QString SSearchSpecEditor::value() const { return d->value; }
QStringList SSearchSpecEditor::valueList() const { return d->valueList; }
bool SSearchSpecEditor::isValueList() const { return d->isValueList; }
const SDataType *SSearchSpecEditor::fieldType() const { return d->fieldType; }
SSearchKeyGenerator *SSearchSpecEditor::keyGenerator() const { return d->generator; }
SSearchConditionEditor *SSearchSpecEditor::conditionEditor() const { return d->conditionEditor; }
SSearchValueEditor *SSearchSpecEditor::valueEditor() const { return d->valueEditor; }
QGroupBox *SSearchSpecEditor::conditionGroup() const { return d->conditionGroup; }
QPushButton *SSearchSpecEditor::okButton() const { return d->ok; }

void SSearchSpecEditor::connectValueEditor()
{
    d->valueGroup->layout()->addWidget(d->valueEditor);
    d->valueEditor->show();
    connect(d->valueEditor, &SSearchValueEditor::changed, this, &SSearchSpecEditor::valueChanged);
}

// Starts the rule over for the picked field. If the field yields no type, condition or editor, the
// method stops there with OK disabled; otherwise OK waits for valueChanged to find an entry.
void SSearchSpecEditor::newSearchKey(const QString &key)
{
    setWindowTitle(QStringLiteral("Rule Editor: ") + key);
    SDataField *element = d->generator->currentElement();
    if (!element)
        return;
    d->key = key;
    d->value.clear();
    d->valueList.clear();
    d->isValueList = false;
    d->ok->setEnabled(false);
    d->dropEditors();
    d->fieldType = element->type();
    d->protocolField = false;
    if (!d->fieldType)
        return;
    d->condition.reset(createDefaultCondition(d->fieldType));
    if (!d->condition)
        return;
    // Must come before setCondition, which reads the flag to decide whether to offer "List".
    if (d->condition->className() == QLatin1String("SNumericalSearchCondition"))
        d->condition->caseSensitive = offersList(d->fieldType, element->name());
    d->conditionEditor = createSearchConditionEditor(d->fieldType, d->conditionGroup);
    if (!d->conditionEditor)
        return;
    d->conditionEditor->setCondition(d->condition.get());
    d->protocolField = isProtocolFieldName(element->name());
    d->valueEditor = createSearchValueEditor(d->condition.get(), d->protocolField, d->fieldType, d->valueGroup);
    if (!d->valueEditor)
        return;
    d->conditionGroup->layout()->addWidget(d->conditionEditor);
    d->conditionEditor->show();
    connect(d->conditionEditor, &SSearchConditionEditor::changed, this, &SSearchSpecEditor::conditionChanged);
    connectValueEditor();
    d->isValueList = d->valueEditor->isValueList();
    // A protocol is chosen from a list, not typed. The slot stores the list operator and emits
    // changed; conditionChanged, connected above, then replaces a value editor that can't take
    // that operator. Disabling the group keeps the user from switching back.
    if (d->protocolField) {
        d->conditionGroup->setEnabled(false);
        if (auto *numerical = qobject_cast<SNumericalSearchConditionEditor *>(d->conditionEditor))
            numerical->slotActivated(SNumericalSearchCondition::SelectionList);
    } else {
        // Lifts the lock that an earlier protocol field may have left.
        d->conditionGroup->setEnabled(true);
    }
}

// Drops the entered value on each operator change, even from "Equal to" to "Less than", where the
// editor itself is kept.
void SSearchSpecEditor::conditionChanged()
{
    if (!d->valueEditor)
        return;
    d->valueEditor->setValue(QString());
    // A single blank entry empties either multi-value editor: the range needs two values and
    // clears both boxes, and the list finds no such ID and ends with nothing selected.
    d->valueEditor->setValueList({QString()});
    // Called directly because the simple and range editors block their signals while being set.
    valueChanged();
    if (d->valueEditor->acceptsCondition())
        return;
    delete d->valueEditor;
    d->valueEditor = nullptr;
    SDataField *element = d->generator->currentElement();
    if (!element)
        return;
    d->valueEditor = createSearchValueEditor(d->condition.get(), d->protocolField, element->type(), d->valueGroup);
    if (!d->valueEditor)
        return;
    d->isValueList = d->valueEditor->isValueList();
    connectValueEditor();
}

// A non-empty list overrides the test on the single value: a range of "5" and "" disables OK, "5"
// and "9" enables it. With an empty list the single value decides.
void SSearchSpecEditor::valueChanged()
{
    if (!d->valueEditor)
        return;
    d->isValueList = d->valueEditor->isValueList();
    d->value = d->valueEditor->value();
    d->valueList = d->valueEditor->valueList();
    d->ok->setEnabled(!d->value.isEmpty());
    if (!d->valueList.isEmpty())
        d->ok->setEnabled(!d->valueList.contains(QString()));
}
