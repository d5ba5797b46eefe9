/*
 * Turns a list of decoded values into tree rows and keeps the expansion state of a row in its data
 * type. setDataInstances() first builds all rows through the recursive addDataInstance(), which
 * notes the type behind each row, then walks the finished tree to expand and shade it. When the
 * user opens or closes a row, slotOpenFlag() writes the new state to the noted type, from where
 * the next setDataInstances() call reads it.
 */
#include "PacketTracer/SDataInstanceView.h"

#include "PacketTracer/Readers/SDataType.h"

#include <QApplication>
#include <QPalette>

SDataInstanceViewItem::SDataInstanceViewItem(QTreeWidget *view, QTreeWidgetItem *after)
    : QTreeWidgetItem(view, after)
{
}

SDataInstanceViewItem::SDataInstanceViewItem(QTreeWidgetItem *parent, QTreeWidgetItem *after)
    : QTreeWidgetItem(parent, after)
{
}

SDataInstanceView::SDataInstanceView(QWidget *parent, const char *)
    : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderLabels({tr("Protocol Header Data")});
    setRootIsDecorated(true);
    // Rows must stay in the order in which they are inserted, which is that of the values.
    setSortingEnabled(false);
    connect(this, &QTreeWidget::itemExpanded, this, &SDataInstanceView::slotOpenFlag);
    connect(this, &QTreeWidget::itemCollapsed, this, &SDataInstanceView::slotOpenFlag);
}

SDataInstanceView::~SDataInstanceView() = default;

QSize SDataInstanceView::sizeHint() const
{
    return {300, 250};
}

void SDataInstanceView::setDataInstances(const QList<SDataInstance> &values)
{
    clear();
    if (values.isEmpty())
        return;
    m_itemTypes.clear();
    QTreeWidgetItem *previous = nullptr;
    for (const SDataInstance &value : values)
        previous = addDataInstance(value, this, nullptr, previous);
    // Values without a field and skipped ones make no row, so the tree can be empty even for a
    // filled list.
    if (topLevelItemCount() == 0)
        return;
    const QColor midlight = QApplication::palette().color(QPalette::Midlight);
    // Pre-order walk: expand by type, shade the rows that have children.
    QList<QTreeWidgetItem *> stack;
    // Pushed last to first, so that the stack hands the rows out from top to bottom.
    for (int i = topLevelItemCount() - 1; i >= 0; --i)
        stack.append(topLevelItem(i));
    while (!stack.isEmpty()) {
        QTreeWidgetItem *item = stack.takeLast();
        // Expanding emits itemExpanded, so slotOpenFlag() runs here too; it stores the value just
        // read, which changes nothing.
        if (SDataType *type = m_itemTypes.value(item))
            item->setExpanded(type->isExpanded());
        if (item->childCount() > 0)
            item->setBackground(0, midlight);
        for (int i = item->childCount() - 1; i >= 0; --i)
            stack.append(item->child(i));
    }
}

// The new row goes under view if that is given, else under parent, right behind after; a null
// after puts it first. The result is the row to pass as after for the next sibling.
QTreeWidgetItem *SDataInstanceView::addDataInstance(const SDataInstance &value, QTreeWidget *view,
                                                    QTreeWidgetItem *parent, QTreeWidgetItem *after)
{
    // Handing back after keeps the chain of siblings whole when a value makes no row.
    if (!value.hasField() || value.isSkipped())
        return after;
    QTreeWidgetItem *item = view ? static_cast<QTreeWidgetItem *>(new SDataInstanceViewItem(view, after))
                                 : static_cast<QTreeWidgetItem *>(new SDataInstanceViewItem(parent, after));
    m_itemTypes.insert(item, value.type());
    QString text = value.label();
    if (value.isSingleValue()) {
        if (!text.isEmpty())
            text += QStringLiteral(" = ");
        // An enum shows its raw value and its text, as in "Kind = 3 (Reply)"; other types show the
        // text and the post label, as in "Length = 20 (bytes)".
        if (value.type() && value.type()->typeName() == QLatin1String("Enum")) {
            text += value.value() + QStringLiteral(" (") + value.displayText() + QLatin1Char(')');
        } else {
            text += value.displayText();
            if (!value.postLabel().isEmpty())
                text += QStringLiteral(" (") + value.postLabel() + QLatin1Char(')');
        }
        item->setText(0, text);
        return item;
    }
    item->setText(0, text);
    const QStringList names = value.childNames();
    QTreeWidgetItem *last = nullptr;
    if (value.isRepeated()) {
        // The count of the first name sets the number of rounds for all names. Names a and b with
        // two rounds give a:0, b:0, a:1, b:1.
        const int n = names.isEmpty() ? 0 : value.occurrenceCount(names.first());
        for (int i = 0; i < n; ++i) {
            for (const QString &name : names) {
                const SDataInstance child = value.lookup(name + QLatin1Char(':') + QString::number(i));
                if (!child.isSkipped())
                    last = addDataInstance(child, nullptr, item, last);
            }
        }
    } else {
        for (const QString &name : names) {
            const int k = value.occurrenceCount(name);
            if (k < 1)
                continue;
            // The first occurrence is looked up by the plain name and later ones with an index:
            // three of a are a, a:1 and a:2.
            last = addDataInstance(value.lookup(name), nullptr, item, last);
            for (int i = 1; i < k; ++i)
                last = addDataInstance(value.lookup(name + QLatin1Char(':') + QString::number(i)), nullptr, item, last);
        }
    }
    return item;
}

void SDataInstanceView::slotOpenFlag(QTreeWidgetItem *item)
{
    if (SDataType *type = m_itemTypes.value(item))
        type->setExpanded(item->isExpanded());
}
