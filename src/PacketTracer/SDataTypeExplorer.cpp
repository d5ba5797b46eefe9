/*
 * Shows data types and their nested fields as a tree, and opens a table of names and values when
 * an enum row is double-clicked. The setters store a list of types and call rebuild(), which makes
 * the rows anew. A map leads from a row to its field: nested rows point to fields of the group
 * types, top-level rows to fields made and owned here. Rows, map and owned fields therefore have
 * to be dropped together. Showing and hiding the pane can also rebuild or empty the tree, while
 * the type list stays.
 */
#include "PacketTracer/SDataTypeExplorer.h"

#include "PacketTracer/Readers/SDataType.h"
#include "PacketTracer/Readers/STraceDefinitions.h"
#include "PacketTracer/Readers/STraceGlobals.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QTableWidget>

QIcon tracerLogoIcon()
{
    // Read once, on the first call; later changes to the environment variable have no effect.
    static const QString home = qEnvironmentVariable("KELIO_HOME");
    return QIcon(QStringLiteral("%1%2").arg(home, QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png")));
}

struct SDataTypeExplorer::Private
{
    // Starts true so that the first show builds the tree if no setter has done so; rebuild()
    // clears it.
    bool dirty = true;
    bool elementInfo = true;
    bool clearOnHide = false;
    QList<SDataType *> types;
    QHash<QTreeWidgetItem *, SDataField *> elements;
    // The records made for top-level items, owned here.
    QList<SDataField *> ownFields;
    int rebuilds = 0;
    int items = 0;
};

SDataTypeExplorer::SDataTypeExplorer(QWidget *parent)
    : QTreeWidget(parent)
    , d(std::make_unique<Private>())
{
    setColumnCount(2);
    setHeaderLabels({tr("Group"), tr("Type")});
    // Names are what the pane is for: their column follows them, however
    // wide the pane, and the type column takes the rest.
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header()->setStretchLastSection(true);
    setRootIsDecorated(true);
    setSortingEnabled(false);
    // The signal is named through QTreeWidget because this class has a method of the same name,
    // which takes no column.
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item, int) { itemDoubleClicked(item); });
}

SDataTypeExplorer::~SDataTypeExplorer()
{
    qDeleteAll(d->ownFields);
}

// The map is emptied before the fields are deleted, so it never holds pointers to deleted fields.
void SDataTypeExplorer::clearElements()
{
    d->elements.clear();
    qDeleteAll(d->ownFields);
    d->ownFields.clear();
}

const QList<SDataType *> &SDataTypeExplorer::dataTypes() const
{
    return d->types;
}

int SDataTypeExplorer::rebuildCount() const
{
    return d->rebuilds;
}

void SDataTypeExplorer::setDataTypes(const SDataTypeRegistry *registry)
{
    // An unchanged list returns early, which spares the rebuild and keeps the user's expanded rows
    // and current item. A null registry empties the tree.
    if (registry && registry->types() == d->types)
        return;
    d->types = registry ? registry->types() : QList<SDataType *>();
    rebuild();
}

void SDataTypeExplorer::setTypeList(const QList<SDataType *> &types)
{
    if (types == d->types)
        return;
    d->types = types;
    rebuild();
}

void SDataTypeExplorer::rebuild()
{
    // Rows go before the fields, so no row is left whose field has been deleted.
    clear();
    clearElements();
    ++d->rebuilds;
    d->items = 0;
    // Rows are appended while the list is read backwards, so types A, B, C appear as C, B, A.
    // Single values are left out at the top level, as they have no fields to show.
    for (qsizetype i = d->types.size() - 1; i >= 0; --i) {
        SDataType *type = d->types.at(i);
        if (type && !type->isSingleValue())
            addDataType(type);
    }
    d->dirty = false;
}

void SDataTypeExplorer::showAllProtocols()
{
    STraceDefinitions definitions;
    // The type pointers stay in use after the local definitions object is gone, so the types have
    // to outlive it.
    setDataTypes(definitions.protocolHeaders());
}

void SDataTypeExplorer::showProtocols(const QStringList &names, bool lowerCase)
{
    STraceDefinitions definitions;
    QList<SDataType *> types;
    types.reserve(names.size());
    // With lowerCase set, "TCP" is looked up as "tcp". A name given twice gives two entries.
    for (const QString &name : names) {
        // A protocol the definitions do not know leaves no entry.
        if (SDataType *header = definitions.findProtocolHeader(lowerCase ? name.toLower() : name))
            types.append(header);
    }
    setTypeList(types);
}

void SDataTypeExplorer::enableElementInfo(bool on)
{
    if (on)
        clearElements();
    d->elementInfo = on;
}

void SDataTypeExplorer::enableClearOnHide(bool on)
{
    d->clearOnHide = on;
}

// Compares pointers, so a top-level row is found only by the field that elementOf() returned for
// it since the last rebuild. Without a match the current item stays.
void SDataTypeExplorer::setCurrentElement(SDataField *field)
{
    if (!field || !d->elementInfo)
        return;
    // In tree order, so the first of several items of one field wins.
    QTreeWidgetItemIterator it(this);
    for (; *it; ++it) {
        if (d->elements.value(*it) == field) {
            setCurrentItem(*it);
            return;
        }
    }
}

SDataField *SDataTypeExplorer::elementOf(QTreeWidgetItem *item) const
{
    if (!d->elementInfo || !item)
        return nullptr;
    return d->elements.value(item);
}

SDataField *SDataTypeExplorer::currentElement() const
{
    return elementOf(currentItem());
}

void SDataTypeExplorer::addDataType(SDataType *type)
{
    // The item count covers top-level and nested rows since the last rebuild; at MaxItems further
    // rows are silently left out.
    if (!type || d->items >= MaxItems)
        return;
    ++d->items;
    auto *item = new QTreeWidgetItem(this);
    item->setText(0, type->label());
    if (d->elementInfo) {
        // A type at the top level has no field of its own, so one is made from its texts. This
        // lets elementOf() answer for these rows as it does for nested ones.
        auto *field = new SDataField(type);
        field->setName(type->name());
        field->setLabel(type->label());
        field->setPostLabel(type->postLabel());
        field->setHelp(type->help());
        d->ownFields.append(field);
        d->elements.insert(item, field);
    }
    if (const auto *group = dynamic_cast<const SGroupType *>(type)) {
        for (int i = 0; i < group->fieldCount(); ++i)
            addElementAt(group->fieldAt(i), item, 1);
    }
}

void SDataTypeExplorer::addElement(SDataField *field, QTreeWidgetItem *parent)
{
    addElementAt(field, parent, 1);
}

void SDataTypeExplorer::addElementAt(SDataField *field, QTreeWidgetItem *parent, int depth)
{
    if (!field || !parent || d->items >= MaxItems)
        return;
    ++d->items;
    SDataType *type = field->type();
    auto *item = new QTreeWidgetItem(parent);
    item->setText(0, field->label());
    if (type) {
        if (type->isA(QStringLiteral("Group"))) {
            const auto *group = dynamic_cast<const SGroupType *>(type);
            // Plain groups leave the type column empty; only repeated ones are marked.
            item->setText(1, group && group->isRepeated() ? QStringLiteral("C. Repeat") : QString());
        } else {
            item->setText(1, type->typeName());
        }
    }
    if (d->elementInfo)
        d->elements.insert(item, field);
    // The depth limit ends the recursion for groups that contain themselves: a row at MaxDepth is
    // shown, but without children. MaxItems bounds the total where groups are wide as well as
    // deep.
    if (type && !type->isSingleValue() && depth < MaxDepth) {
        if (const auto *group = dynamic_cast<const SGroupType *>(type)) {
            for (int i = 0; i < group->fieldCount(); ++i)
                addElementAt(group->fieldAt(i), item, depth + 1);
        }
    }
}

void SDataTypeExplorer::showEvent(QShowEvent *event)
{
    // With clearOnHide set, hideEvent() has emptied the tree, so it is built again from the kept
    // type list before the base class handles the event.
    if (d->clearOnHide || d->dirty)
        rebuild();
    QTreeWidget::showEvent(event);
}

void SDataTypeExplorer::hideEvent(QHideEvent *event)
{
    if (d->clearOnHide) {
        clear();
        clearElements();
    }
    QTreeWidget::hideEvent(event);
}

void SDataTypeExplorer::itemDoubleClicked(QTreeWidgetItem *item)
{
    SDataField *field = elementOf(item);
    if (!field || !field->type() || field->type()->typeName() != QLatin1String("Enum"))
        return;
    // The cast is unchecked and relies on the type name "Enum" being used by SEnumType objects
    // only.
    const auto *enumType = static_cast<const SEnumType *>(field->type());
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("EnumerationDialog"));
    dialog.setWindowTitle(QStringLiteral("Enumeration for \"%1\"").arg(item->text(0)));
    dialog.setWindowIcon(tracerLogoIcon());
    auto *box = new QHBoxLayout(&dialog);
    auto *table = new QTableWidget(&dialog);
    box->addWidget(table);
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({tr("Name"), tr("Value")});
    table->setColumnWidth(0, 180);
    table->setColumnWidth(1, 180);
    table->setShowGrid(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(15);
    table->setRowCount(enumType->itemCount());
    for (int i = 0; i < enumType->itemCount(); ++i) {
        auto *name = new QTableWidgetItem(enumType->itemLabel(i));
        auto *value = new QTableWidgetItem(QString::number(enumType->itemValue(i)));
        // Enabled alone means that cells can be neither selected nor edited.
        name->setFlags(Qt::ItemIsEnabled);
        value->setFlags(Qt::ItemIsEnabled);
        table->setItem(i, 0, name);
        table->setItem(i, 1, value);
    }
    // Sorting is turned on only after filling. Otherwise setting a name could move its row, and
    // the value would then land beside another name.
    table->setSortingEnabled(true);
    dialog.resize(400, 300);
    dialog.exec();
}

// ---- SProtocolExplorer

SProtocolExplorer::SProtocolExplorer(QWidget *parent)
    : SDataTypeExplorer(parent)
{
    // Replaces the "Group" heading that the base constructor has set.
    headerItem()->setText(0, QStringLiteral("Protocol"));
}
