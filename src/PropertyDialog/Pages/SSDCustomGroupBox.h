#pragma once

#include <QDomElement>
#include <QPointer>
#include <QWidget>

class QSplitter;
class SSDCustomScrollArea;
class SSDCustomTreeWidgetPropEditor;

// One tab page of a property page: a splitter holding either a page of
// tables or a category tree with the pages of its items.
class SSDCustomGroupBox : public QWidget
{
    Q_OBJECT

public:
    explicit SSDCustomGroupBox(QWidget *parent = nullptr);

    void setDomNode(const QDomNode &node);
    QDomElement domNode() const { return m_element; }
    bool hasVisibilityRequires() const { return m_hasVisibilityRequires; }
    QString visibilityRequires() const { return m_visibilityRequires; }

    // Adds a page or a tree to the splitter and shows it; the latest of
    // each kind is the box's page or tree.
    void addWidget(QWidget *widget);
    SSDCustomScrollArea *page() const;
    bool hasTreeWidget() const;
    SSDCustomTreeWidgetPropEditor *treeWidget() const;
    QSplitter *splitter() const { return m_splitter; }

    // Makes the page the one shown beside the tree: the other pages are
    // hidden, the page's tables refreshed, and the tree keeps its width.
    void showPage(QWidget *page);
    // The tree pane at splitterPosition(), the rest of the width to the page,
    // nothing to the hidden pages.
    void applySplitterSizes(QWidget *page);
    // The width of the left pane, 200 until the user drags the splitter.
    int splitterPosition() const { return m_splitterPosition; }

public slots:
    void slotSplitterMoved(int position, int index);

private:
    QSplitter *m_splitter = nullptr;
    int m_splitterPosition = 200;
    QDomElement m_element;
    bool m_hasVisibilityRequires = false;
    QString m_visibilityRequires;
    QPointer<SSDCustomScrollArea> m_page;
    QPointer<SSDCustomTreeWidgetPropEditor> m_tree;
};
