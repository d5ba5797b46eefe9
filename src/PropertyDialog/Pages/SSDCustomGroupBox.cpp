#include "PropertyDialog/Pages/SSDCustomGroupBox.h"

#include "PropertyDialog/Pages/SSDCustomScrollArea.h"
#include "PropertyDialog/Pages/SSDCustomTreeWidgetPropEditor.h"

#include <QSplitter>
#include <QVBoxLayout>

SSDCustomGroupBox::SSDCustomGroupBox(QWidget *parent)
    : QWidget(parent)
    , m_splitter(new QSplitter(Qt::Horizontal, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);
}

void SSDCustomGroupBox::setDomNode(const QDomNode &node)
{
    m_element = node.toElement();
    if (m_element.hasAttribute(QStringLiteral("visibilityrequires"))) {
        m_hasVisibilityRequires = true;
        m_visibilityRequires = m_element.attribute(QStringLiteral("visibilityrequires"));
    }
}

void SSDCustomGroupBox::addWidget(QWidget *widget)
{
    m_splitter->addWidget(widget);
    widget->show();
    if (auto *page = qobject_cast<SSDCustomScrollArea *>(widget))
        m_page = page;
    else if (auto *tree = qobject_cast<SSDCustomTreeWidgetPropEditor *>(widget))
        m_tree = tree;
}

SSDCustomScrollArea *SSDCustomGroupBox::page() const
{
    return m_page.data();
}

bool SSDCustomGroupBox::hasTreeWidget() const
{
    return !m_tree.isNull();
}

SSDCustomTreeWidgetPropEditor *SSDCustomGroupBox::treeWidget() const
{
    return m_tree.data();
}
