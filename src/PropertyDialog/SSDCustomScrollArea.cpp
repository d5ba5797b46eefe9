/*
 * Stacks property tables on a scrolling page, each below a title label, and refreshes them
 * together. Tables are held by guarded pointers, so one that is destroyed elsewhere drops out of
 * tables and refreshTables.
 */
#include "PropertyDialog/SSDCustomScrollArea.h"

#include "PropertyDialog/SSDCustomTableWidgetPropEditor.h"

#include <QLabel>
#include <QVBoxLayout>

// The layout is built on m_content, which therefore has to be initialized, and declared, before
// m_layout.
SSDCustomScrollArea::SSDCustomScrollArea(QWidget *parent)
    : QScrollArea(parent)
    , m_content(new QWidget)
    , m_layout(new QVBoxLayout(m_content))
{
    setWidgetResizable(true);
    setWidget(m_content);
}

void SSDCustomScrollArea::setDomNode(const QDomNode &node)
{
    m_element = node.toElement();
}

void SSDCustomScrollArea::addTable(SSDCustomTableWidgetPropEditor *table)
{
    auto *title = new QLabel(QStringLiteral("<center><b>%1</b></center>").arg(table->title().toHtmlEscaped()), m_content);
    m_layout->addWidget(title);
    m_layout->addWidget(table);
    // Lets a later setTitle on the table update this label too.
    table->setTitleLabel(title);
    m_tables.append(table);
}

QList<SSDCustomTableWidgetPropEditor *> SSDCustomScrollArea::tables() const
{
    QList<SSDCustomTableWidgetPropEditor *> out;
    for (const auto &table : m_tables)
        if (table)
            out.append(table.data());
    return out;
}

QWidget *SSDCustomScrollArea::firstWidget() const
{
    // An empty page has no item 0, and the result is null.
    QLayoutItem *item = m_layout->itemAt(0);
    return item ? item->widget() : nullptr;
}

void SSDCustomScrollArea::refreshTables()
{
    for (const auto &table : std::as_const(m_tables))
        if (table) {
            table->refresh();
            table->show();
        }
}
