/*
 * Keeps the left pane of a splitter at a remembered width and swaps the pages beside it. showPage
 * takes in a page it has not seen before, hides the others and lets applySplitterSizes share out
 * the widths from the position that slotSplitterMoved last stored. The page and the tree are held
 * through guarded pointers, so their getters give null once the widget is destroyed.
 */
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
    connect(m_splitter, &QSplitter::splitterMoved, this, &SSDCustomGroupBox::slotSplitterMoved);
}

void SSDCustomGroupBox::slotSplitterMoved(int position, int index)
{
    // Only a moved handle reports here: QSplitter::setSizes does not emit splitterMoved, so
    // applySplitterSizes leaves the stored width alone.
    Q_UNUSED(index)
    m_splitterPosition = position;
}

void SSDCustomGroupBox::showPage(QWidget *page)
{
    if (!page)
        return;
    if (m_splitter->count() < 2) {
        addWidget(page);
    } else {
        // Starts at 1 because pane 0 is the one that stays in view.
        for (int i = 1; i < m_splitter->count(); ++i)
            if (QWidget *other = m_splitter->widget(i); other != page)
                other->hide();
        if (m_splitter->indexOf(page) < 0)
            addWidget(page);
    }
    if (auto *area = qobject_cast<SSDCustomScrollArea *>(page)) {
        m_page = area;
        area->refreshTables();
    }
    page->show();
    applySplitterSizes(page);
}

void SSDCustomGroupBox::applySplitterSizes(QWidget *page)
{
    // Without this a page shown for the first time takes an equal share,
    // and the tree's width would jump with every page change.
    // A box not laid out yet has no width: the page then gets a token share
    // and, stretching alone, everything the box later gains.
    QList<int> sizes{m_splitterPosition};
    // At width 800 and position 200 the shown page gets 600, so three panes with the second shown
    // become 200, 600, 0. At width 0 the difference is -200 and the page gets 1.
    const int rest = qMax(1, width() - m_splitterPosition);
    m_splitter->setStretchFactor(0, 0);
    for (int i = 1; i < m_splitter->count(); ++i) {
        const bool shown = m_splitter->widget(i) == page;
        sizes.append(shown ? rest : 0);
        m_splitter->setStretchFactor(i, shown ? 1 : 0);
    }
    m_splitter->setSizes(sizes);
}

void SSDCustomGroupBox::setDomNode(const QDomNode &node)
{
    m_element = node.toElement();
    // The separate flag tells an attribute that is present but empty from one that is absent.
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
