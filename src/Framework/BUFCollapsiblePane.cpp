/*
 * Builds the regions around a workspace: a content box beside a handle, able to shrink to the
 * handle and grow back to its last expanded size. The region variant puts a page stack in the box
 * and a tab strip in the handle's place, with one id naming both a tab and its page. Clicks arrive
 * as signals of the strip; the region then expands, switches the stack and emits its own signals.
 * Size changes reach the parent through the size hint. A region needs setCollapseDirection()
 * before addPage(), because that call creates the strip.
 */
#include "Framework/BUFCollapsiblePane.h"

#include "Framework/BUFIdealTabBar.h"
#include "Framework/BUFSimpleBox.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPolygon>
#include <QResizeEvent>
#include <QToolButton>

#include <algorithm>

BUFPageStack::BUFPageStack(QWidget *parent)
    : QStackedWidget(parent)
{
}

BUFPageStack::~BUFPageStack()
{
    // Pages are deleted after this part of the object; they must not call back.
    for (QWidget *page : std::as_const(m_pages))
        disconnect(page, nullptr, this, nullptr);
}

int BUFPageStack::addPage(QWidget *page, int id)
{
    // A negative id takes the next number, and an explicit id pushes the counter past itself:
    // after id 3 the counter is 4, so the next automatic page gets 4.
    if (id < 0)
        id = m_nextId;
    m_nextId = std::max(m_nextId, id + 1);
    m_pages.insert(id, page);
    addWidget(page);
    // Drops the entry when the page is deleted elsewhere, so that page() does not return a dead
    // widget.
    connect(page, &QObject::destroyed, this, [this, id] { m_pages.remove(id); });
    return id;
}

QWidget *BUFPageStack::page(int id) const
{
    return m_pages.value(id);
}

int BUFPageStack::pageId(QWidget *page) const
{
    // An empty stack has no current widget, so visiblePageId() ends here and gets -1.
    if (!page)
        return -1;
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
        if (it.value() == page)
            return it.key();
    }
    return -1;
}

int BUFPageStack::visiblePageId() const
{
    return pageId(currentWidget());
}

void BUFPageStack::raisePage(int id)
{
    QWidget *w = page(id);
    if (!w)
        return;
    setCurrentWidget(w);
    // A page hidden while its mode was switched out comes back with it.
    w->show();
}

// ---------------------------------------------------------------------------

BUFCollapsiblePane::BUFCollapsiblePane(QWidget *parent, const QString &name)
    : QWidget(parent)
{
    setObjectName(name);
    auto *button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setMinimumSize(10, 10);
    connect(button, &QToolButton::clicked, this, &BUFCollapsiblePane::toggleCollapseStatus);
    m_handle = button;
    m_content = new BUFSimpleBox(this, name);
    m_content->installEventFilter(this);
    // A constructor does not dispatch to derived overrides, so a BUFCollapsibleRegion starts with
    // this plain button and gets its tab strip only when setCollapseDirection() is called on it
    // later.
    BUFCollapsiblePane::setCollapseDirection(LLeft);
}

BUFCollapsiblePane::~BUFCollapsiblePane()
{
    if (m_content)
        m_content->removeEventFilter(this);
}

QSize BUFCollapsiblePane::sizeHint() const
{
    return m_sizeHint;
}

void BUFCollapsiblePane::setSizeHintValue(const QSize &size)
{
    if (size == m_sizeHint)
        return;
    m_sizeHint = size;
    // Qt does not poll sizeHint(); without this call the parent would go on using the old value.
    updateGeometry();
}

bool BUFCollapsiblePane::eventFilter(QObject *watched, QEvent *event)
{
    return QWidget::eventFilter(watched, event);
}

void BUFCollapsiblePane::setHandleWidget(QWidget *handle)
{
    if (handle == m_handle)
        return;
    // The pane owns its handle, so pointers obtained earlier from handle() or tabBar() are invalid
    // after this.
    delete m_handle;
    m_hasArrowIcon = false;
    m_handle = handle;
    const auto previous = CollapseDirection(m_direction);
    // Clearing the direction defeats the early return in setCollapseDirection(), which would
    // otherwise see no change and leave the new handle out of the layout.
    m_direction = None;
    BUFCollapsiblePane::setCollapseDirection(previous);
}

void BUFCollapsiblePane::setCollapseDirection(CollapseDirection direction)
{
    if ((m_layout && direction == m_direction) || !m_handle || !m_content)
        return;
    // A widget can have only one layout, so the old one goes first. Deleting it leaves the handle
    // and the content alive.
    delete m_layout;
    m_layout = nullptr;
    m_direction = direction;
    if (direction == None)
        return;

    const bool horizontal = direction == LLeft || direction == Left || direction == Right;
    m_layout = horizontal ? static_cast<QBoxLayout *>(new QHBoxLayout(this))
                          : static_cast<QBoxLayout *>(new QVBoxLayout(this));
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Left and Top put the handle ahead of the content; LLeft, Right and Bottom put it after, at
    // the right or lower edge.
    const bool handleFirst = direction == Left || direction == Top;
    if (handleFirst) {
        m_layout->addWidget(m_handle);
        m_layout->addWidget(m_content);
    } else {
        m_layout->addWidget(m_content);
        m_layout->addWidget(m_handle);
    }

    // Applies to the built-in button only: at most 10 pixels thick across the pane and practically
    // unlimited along it. A handle given to setHandleWidget() keeps its own maximum.
    if (m_hasArrowIcon) {
        m_handle->setMaximumSize(horizontal ? QSize(10, 30000) : QSize(30000, 10));
        updateArrowIcon();
    }
    const QSize handleMin = m_handle->minimumSize();
    const QSize contentMin = m_content->minimumSize();
    // Along the layout the two minimums add up, across it the handle's alone counts: a 10x10
    // handle and a 100x50 content minimum give 110x10 when horizontal and 10x60 when vertical.
    if (horizontal)
        setSizeHintValue(QSize(handleMin.width() + contentMin.width(), handleMin.height()));
    else
        setSizeHintValue(QSize(handleMin.width(), handleMin.height() + contentMin.height()));
}

void BUFCollapsiblePane::updateArrowIcon()
{
    auto *button = qobject_cast<QToolButton *>(m_handle);
    if (!button)
        return;
    QPolygon points(3);
    switch (m_direction) {
    case Left:
        points.setPoints(3, 0, 2, 5, 0, 5, 5);
        break;
    case Right:
        points.setPoints(3, 5, 2, 0, 5, 0, 0);
        break;
    case Top:
        points.setPoints(3, 2, 0, 5, 5, 0, 5);
        break;
    case Bottom:
        points.setPoints(3, 2, 5, 5, 0, 0, 0);
        break;
    default:
        points.setPoints(3, 0, 0, 0, 0, 0, 0);
        break;
    }
    // Mirroring the points in the 5x5 box turns the arrow round: for Left, (0,2), (5,0), (5,5)
    // become (5,3), (0,5), (0,0), which points right.
    if (m_collapsed) {
        for (QPoint &p : points)
            p = QPoint(5 - p.x(), 5 - p.y());
    }
    QPixmap arrow(5, 5);
    arrow.fill(palette().color(QPalette::Active, QPalette::Window));
    QPainter painter(&arrow);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(Qt::black, Qt::SolidPattern));
    painter.drawPolygon(points, Qt::OddEvenFill);
    painter.end();
    button->setIcon(QIcon(arrow));
}

void BUFCollapsiblePane::collapse()
{
    if (m_collapsed)
        return;
    // Set before the resize, because recordSize() ignores a collapsed pane. Otherwise the size of
    // the bare handle would overwrite m_expandedSize and expand() could not restore it.
    m_collapsed = true;
    m_content->hide();
    if (m_direction == Top || m_direction == Bottom) {
        // A top or bottom pane only announces its new height and leaves the resizing to the
        // parent; a side pane also resizes itself at once.
        setSizeHintValue(QSize(width(), m_handle->minimumHeight()));
    } else {
        const QSize size(m_handle->minimumWidth(), height());
        resize(size);
        setSizeHintValue(size);
    }
    if (m_hasArrowIcon)
        updateArrowIcon();
    emit collapsed();
}

void BUFCollapsiblePane::expand()
{
    // Cleared first so that recordSize() accepts the resize below. Calling this on an expanded
    // pane runs the steps again and emits expanded() again.
    m_collapsed = false;
    m_content->show();
    // A pane never resized while expanded has no size to return to; it keeps
    // the one it has.
    if (!m_expandedSize.isValid())
        m_expandedSize = size();
    if (m_direction != Top)
        resize(m_expandedSize);
    setSizeHintValue(m_expandedSize);
    if (m_hasArrowIcon)
        updateArrowIcon();
    emit expanded();
}

void BUFCollapsiblePane::toggleCollapseStatus()
{
    if (m_collapsed)
        expand();
    else
        collapse();
}

void BUFCollapsiblePane::disableHandle()
{
    m_handle->setEnabled(false);
}

void BUFCollapsiblePane::enableHandle()
{
    m_handle->setEnabled(true);
}

void BUFCollapsiblePane::recordSize(const QSize &size)
{
    if (m_collapsed)
        return;
    // A missing hint is -1 and counts as 0. The sum is a lower bound on both axes: with content
    // 200x100 and a 20x20 handle, a size of 150x400 is stored as 220x400.
    const QSize content = m_content->sizeHint().expandedTo(QSize(0, 0));
    const QSize handle = m_handle->sizeHint().expandedTo(QSize(0, 0));
    m_expandedSize = size.expandedTo(QSize(content.width() + handle.width(), content.height() + handle.height()));
    setSizeHintValue(m_expandedSize);
}

void BUFCollapsiblePane::resizeEvent(QResizeEvent *event)
{
    recordSize(event->size());
    QWidget::resizeEvent(event);
}

void BUFCollapsiblePane::resizeTo(const QSize &size)
{
    resize(size);
    // The size is read back because resize() clamps it to the pane's minimum and maximum.
    recordSize(this->size());
}

// ---------------------------------------------------------------------------

BUFCollapsibleRegion::BUFCollapsibleRegion(QWidget *parent, const QString &name)
    : BUFCollapsiblePane(parent, name)
    , m_stack(new BUFPageStack(content()))
{
    setAutoFillBackground(true);
}

BUFCollapsibleRegion::~BUFCollapsibleRegion() = default;

BUFIdealTabBar *BUFCollapsibleRegion::tabBar() const
{
    // Null while the handle is still the plain tool button, which is why callers test the result.
    return qobject_cast<BUFIdealTabBar *>(handle());
}

QWidget *BUFCollapsibleRegion::visiblePage() const
{
    return m_stack->currentWidget();
}

bool BUFCollapsibleRegion::holdsPage(QWidget *page) const
{
    return m_stack->pageId(page) >= 0;
}

void BUFCollapsibleRegion::setCollapseDirection(BUFCollapsiblePane::CollapseDirection direction)
{
    const bool vertical = direction == LLeft || direction == Left || direction == Right;
    auto *bar = new BUFIdealTabBar(vertical ? Qt::Vertical : Qt::Horizontal, this);
    if (direction == LLeft) {
        setPalette(QPalette(QColor(216, 232, 255, 120)));
        bar->setTabStyle(0);
    } else {
        bar->setTabStyle(3);
    }
    // Deleting the previous strip also drops its connections, so the slots below are not left
    // connected to two strips.
    setHandleWidget(bar);
    connect(bar, &BUFIdealTabBar::collapseRequest, this, &BUFCollapsibleRegion::collapse);
    connect(bar, &BUFIdealTabBar::expandRequest, this, qOverload<int>(&BUFCollapsibleRegion::expand));
    connect(bar, &BUFIdealTabBar::selected, this, &BUFCollapsibleRegion::tabSelected);
    connect(bar, &BUFIdealTabBar::hidden, this, &BUFCollapsibleRegion::tabHidden);
    connect(bar, &BUFIdealTabBar::shown, this, &BUFCollapsibleRegion::tabShown);
    connect(bar, &BUFIdealTabBar::blinkingStopped, this, &BUFCollapsibleRegion::blinkingStopped);
    BUFCollapsiblePane::setCollapseDirection(direction);
}

void BUFCollapsibleRegion::addPage(QWidget *page, const QString &label, const QPixmap &icon)
{
    if (!page || holdsPage(page) || !tabBar())
        return;
    // The strip chooses the id and the stack takes it over, which keeps one number valid for both.
    const int id = tabBar()->addTab(label, icon);
    m_stack->addPage(page, id);
    updateVisibility();
}

void BUFCollapsibleRegion::collapse()
{
    BUFCollapsiblePane::collapse();
    // No page has the id -1. The stack keeps its current page, so a later expand() can return to
    // it.
    if (BUFIdealTabBar *bar = tabBar())
        bar->setCurrentTab(-1);
}

void BUFCollapsibleRegion::expandTo(int id)
{
    // The qualified call is needed: the virtual expand() is overridden to call expand(-2), which
    // would lead back here without end.
    BUFCollapsiblePane::expand();
    // -2 asks for the page the stack still holds as current; with an empty stack this becomes -1.
    if (id == -2)
        id = m_stack->visiblePageId();
    if (BUFIdealTabBar *bar = tabBar())
        bar->setCurrentTab(id);
}

void BUFCollapsibleRegion::expand(int id)
{
    expandTo(id);
}

void BUFCollapsibleRegion::raisePage(QWidget *page)
{
    const int id = m_stack->pageId(page);
    if (id < 0)
        return;
    // The stack is not switched here; tabSelected() does that when the strip emits its selected
    // signal.
    expandTo(id);
    if (BUFIdealTabBar *bar = tabBar())
        bar->setCurrentTab(id);
    updateVisibility();
}

void BUFCollapsibleRegion::hideTabId(int id)
{
    BUFIdealTabBar *bar = tabBar();
    if (!bar)
        return;
    bar->hideTab(id);
    // Without a visible tab there is nothing to expand, so the region collapses and its handle is
    // disabled until showPage() brings a tab back.
    if (bar->visibleTabCount() == 0) {
        collapse();
        disableHandle();
    }
    updateVisibility();
}

void BUFCollapsibleRegion::hidePage(QWidget *page)
{
    const int id = m_stack->pageId(page);
    if (id >= 0)
        hideTabId(id);
}

void BUFCollapsibleRegion::hidePage(const QString &label)
{
    BUFIdealTabBar *bar = tabBar();
    const int id = bar ? bar->tabIdByLabel(label) : -1;
    if (id >= 0)
        hideTabId(id);
}

void BUFCollapsibleRegion::showPage(QWidget *page)
{
    BUFIdealTabBar *bar = tabBar();
    if (!bar)
        return;
    // Counted before showTab() can change it: 0 means that hideTabId() may have disabled the
    // handle, so it is enabled again below.
    const int visibleBefore = bar->visibleTabCount();
    const int id = m_stack->pageId(page);
    if (id < 0)
        return;
    expandTo(id);
    bar->showTab(id);
    if (visibleBefore == 0) {
        enableHandle();
        expand(id);
    }
    updateVisibility();
}

void BUFCollapsibleRegion::startBlinkingPagePane(QWidget *page, const QString &colorName)
{
    const int id = m_stack->pageId(page);
    if (id >= 0 && tabBar())
        tabBar()->slotStartBlinking(id, colorName);
}

void BUFCollapsibleRegion::tabSelected(int id)
{
    expandTo(id);
    QWidget *page = m_stack->page(id);
    if (!page)
        return;
    page->show();
    m_stack->raisePage(id);
    emit raised(page);
}

void BUFCollapsibleRegion::tabShown(int id)
{
    expandTo(id);
    if (BUFIdealTabBar *bar = tabBar())
        bar->setCurrentTab(id);
    emit shown(m_stack->page(id));
}

void BUFCollapsibleRegion::tabHidden(int id)
{
    emit hidden(m_stack->page(id));
}

void BUFCollapsibleRegion::updateVisibility()
{
    BUFIdealTabBar *bar = tabBar();
    const bool anyTab = bar && bar->visibleTabCount() > 0;
    // isHidden() reports the region's own state, whereas isVisible() is also false while a parent
    // is not shown. Inside a BUFCustomSplitter, the show or hide arrives there as a ShowToParent
    // or HideToParent event and starts a new layout.
    if (anyTab && isHidden())
        show();
    else if (!anyTab && !isHidden())
        hide();
}
