/*
 * Arranges up to five regions around a workspace and lets the user drag the borders between them.
 * The side regions are children of the splitter, while the top region, the bottom region and the
 * workspace share a middle column and use its coordinates. A drag moves just the handle; on
 * release the neighbours are resized, handleReleased() stores the size where one is kept, and
 * updateLayout() computes the rectangles anew. The same layout runs when a child changes its size
 * hint or is shown or hidden. Handles and layout wait until the workspace has been set.
 */
#include "Framework/BUFCustomSplitter.h"

#include "Framework/BUFCollapsiblePane.h"

#include <QEvent>
#include <QMouseEvent>

BUFSplitterHandle::BUFSplitterHandle(BUFCustomSplitter *splitter, int orientation, QWidget *parent)
    : QFrame(parent)
    , m_orientation(orientation)
    , m_splitter(splitter)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(0);
    setMidLineWidth(0);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, p.color(QPalette::Mid));
    setPalette(p);
    // updateLayout() takes the handle's thickness from this minimum: 5 pixels of width for a
    // vertical handle, 7 of height for a horizontal one.
    setMinimumSize(5, 7);
    setAutoFillBackground(true);
    // The orientation names the bar, not its movement: a vertical handle is dragged sideways.
    if (orientation == Qt::Vertical) {
        setCursor(Qt::SplitHCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    } else {
        setCursor(Qt::SplitVCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

BUFSplitterHandle::~BUFSplitterHandle() = default;

void BUFSplitterHandle::setNeighbours(QWidget *before, QWidget *after)
{
    m_before = before;
    m_after = after;
}

bool BUFSplitterHandle::inert() const
{
    if (!m_before || !m_after)
        return true;
    // Next to a collapsed region only its tab strip is left: nothing to drag.
    if (m_orientation == Qt::Horizontal)
        return m_after->height() == BUFCustomSplitter::kCollapsedStrip;
    return m_before->width() == BUFCustomSplitter::kCollapsedStrip;
}

void BUFSplitterHandle::mousePressEvent(QMouseEvent *event)
{
    if (inert())
        return;
    const QPoint global = event->globalPosition().toPoint();
    m_press = global;
    m_last = global;
    m_pressOffset = global - pos();
    m_dragging = true;
    // dragStarted() waits for the first move, so a plain click emits neither of the drag signals.
    m_dragNotified = false;
}

void BUFSplitterHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || inert())
        return;
    if (!m_dragNotified) {
        m_dragNotified = true;
        emit m_splitter->dragStarted();
    }
    QPalette p = palette();
    p.setBrush(QPalette::Window, QBrush(p.color(QPalette::Mid), Qt::Dense4Pattern));
    setPalette(p);
    const QPoint global = event->globalPosition().toPoint();
    if (m_orientation == Qt::Horizontal) {
        // The neighbours keep their size during the drag, so the limit is tested with the whole
        // travel since the press: a lower neighbour 300 high and a travel of 120 leave 180 to
        // compare with kMinimumDraggedSize.
        const int travel = global.y() - m_press.y();
        if (m_after->height() - travel > BUFCustomSplitter::kMinimumDraggedSize)
            move(x(), y() + global.y() - m_last.y());
    } else {
        const int travel = global.x() - m_press.x();
        if (m_before->width() + travel > BUFCustomSplitter::kMinimumDraggedSize)
            move(x() + global.x() - m_last.x(), y());
    }
    m_last = global;
}

void BUFSplitterHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || inert()) {
        m_dragging = false;
        return;
    }
    // Emitted before release() applies the new sizes, so a directly connected listener still sees
    // the old ones.
    if (m_dragNotified)
        emit m_splitter->dragFinished();
    QPalette p = palette();
    p.setBrush(QPalette::Window, QBrush(p.color(QPalette::Midlight), Qt::SolidPattern));
    setPalette(p);
    const QPoint global = event->globalPosition().toPoint();
    // Measured from press to release and not from the handle's position, because the handle stops
    // at the limit while the pointer can go on.
    const int delta = m_orientation == Qt::Horizontal ? global.y() - m_press.y() : global.x() - m_press.x();
    release(delta);
}

// Has the effect of a finished drag, but without the drag signals and without the inert() test for
// a collapsed region.
void BUFSplitterHandle::moveBy(int delta)
{
    if (!m_before || !m_after)
        return;
    release(delta);
}

void BUFSplitterHandle::release(int delta)
{
    if (m_orientation == Qt::Horizontal) {
        // What one neighbour gains the other loses: heights of 300 and 100 with a delta of -20
        // become 280 and 120, and the lower one starts 20 pixels higher. A delta that would leave
        // the upper one no height changes neither.
        if (m_before->height() + delta > 0) {
            m_before->resize(m_before->width(), m_before->height() + delta);
            const QRect after = m_after->geometry();
            m_after->setGeometry(after.x(), after.y() + delta, after.width(), after.height() - delta);
        }
    } else {
        m_before->resize(m_before->width() + delta, m_before->height());
        const QRect after = m_after->geometry();
        m_after->setGeometry(after.x() + delta, after.y(), after.width() - delta, after.height());
    }
    m_press = m_last = m_pressOffset = QPoint();
    m_dragging = false;
    // The sizes set above are provisional; the splitter reads them from the region and lays
    // everything out again.
    m_splitter->handleReleased(this);
}

// ---------------------------------------------------------------------------

BUFCustomSplitter::BUFCustomSplitter(QWidget *parent, const QString &name)
    : QWidget(parent)
{
    setObjectName(name);
    updateHandles();
}

BUFCustomSplitter::~BUFCustomSplitter()
{
    // The children outlive this part of the object; they must not call back.
    for (const QPointer<QWidget> &w : m_widgets) {
        if (w) {
            w->removeEventFilter(this);
            disconnect(w, nullptr, this, nullptr);
        }
    }
    if (m_middle)
        m_middle->removeEventFilter(this);
}

QWidget *BUFCustomSplitter::widgetAt(int position) const
{
    return position >= 0 && position < 6 ? m_widgets[position].data() : nullptr;
}

void BUFCustomSplitter::setWidget(int position, QWidget *widget)
{
    // A position that still holds a widget is refused, not replaced.
    if (!widget || position < 0 || position > 5 || m_widgets[position])
        return;
    m_widgets[position] = widget;
    if (position <= RightRegion) {
        widget->setParent(this);
    } else {
        // The middle column is made when first needed. Its event filter lets the splitter see the
        // LayoutRequest events that Qt sends to the column.
        if (!m_middle) {
            m_middle = new QWidget(this);
            m_middle->setObjectName(QStringLiteral("MiddleColumn"));
            m_middle->installEventFilter(this);
            m_middle->show();
        }
        widget->setParent(m_middle);
    }
    widget->move(0, 0);
    widget->installEventFilter(this);
    connect(widget, &QObject::destroyed, this, &BUFCustomSplitter::widgetDeleted);
    // setParent() leaves a widget hidden, so it has to be shown explicitly.
    widget->show();
    updateHandles();
}

void BUFCustomSplitter::widgetDeleted(QObject *object)
{
    for (QPointer<QWidget> &w : m_widgets) {
        // The QPointer may already be cleared when destroyed is emitted, so an empty entry is
        // accepted as well as a match.
        if (w == object || !w)
            w = nullptr;
    }
    updateHandles();
}

BUFSplitterHandle *BUFCustomSplitter::handle(int position) const
{
    switch (position) {
    case LeftRegion:
        return m_handles[LeftHandle];
    case RightRegion:
        return m_handles[RightHandle];
    case TopRegion:
        return m_handles[TopHandle];
    case BottomRegion:
        return m_handles[BottomHandle];
    default:
        return nullptr;
    }
}

void BUFCustomSplitter::updateHandles()
{
    // Regions can be set in any order: they wait here for the workspace, and the call that brings
    // it makes the handles for all of them.
    if (!m_widgets[Workspace])
        return;
    struct Entry
    {
        HandleIndex index;
        Position region;
        int orientation;
    };
    // LLeftRegion has no entry, so it gets no handle and its width comes from its size hint alone.
    const Entry entries[] = {{LeftHandle, LeftRegion, Qt::Vertical},
                             {RightHandle, RightRegion, Qt::Vertical},
                             {TopHandle, TopRegion, Qt::Horizontal},
                             {BottomHandle, BottomRegion, Qt::Horizontal}};
    for (const Entry &e : entries) {
        BUFSplitterHandle *&h = m_handles[e.index];
        // A region that is gone takes its handle with it. Nulling the pointer lets a later widget
        // in that position get a new one.
        if (!m_widgets[e.region]) {
            delete h;
            h = nullptr;
            continue;
        }
        if (!h) {
            // Vertical handles stand beside the middle column and belong to the splitter;
            // horizontal ones lie inside the column.
            QWidget *parent = e.orientation == Qt::Vertical ? static_cast<QWidget *>(this) : m_middle;
            if (!parent)
                continue;
            h = new BUFSplitterHandle(this, e.orientation, parent);
        }
    }
    QWidget *workspace = m_widgets[Workspace];
    // Passed again on each call, because the widgets may have changed. The side handles border on
    // the whole middle column, the horizontal ones on the workspace.
    if (m_handles[LeftHandle])
        m_handles[LeftHandle]->setNeighbours(m_widgets[LeftRegion], m_middle);
    if (m_handles[RightHandle])
        m_handles[RightHandle]->setNeighbours(m_middle, m_widgets[RightRegion]);
    if (m_handles[TopHandle])
        m_handles[TopHandle]->setNeighbours(m_widgets[TopRegion], workspace);
    if (m_handles[BottomHandle])
        m_handles[BottomHandle]->setNeighbours(workspace, m_widgets[BottomRegion]);
    for (BUFSplitterHandle *h : m_handles) {
        // A child made after its parent became visible stays hidden until it is shown.
        // updateLayout() then hides the handles of hidden regions.
        if (h)
            h->show();
    }
    updateLayout();
}

void BUFCustomSplitter::handleReleased(BUFSplitterHandle *handle)
{
    if (handle == m_handles[BottomHandle] && m_widgets[BottomRegion]) {
        // From now on the region keeps the dragged height instead of following its hint. Nothing
        // is stored for the right and top regions; their layout goes on using sizeHint(), which an
        // expanded BUFCollapsiblePane updates from its own size.
        m_bottomFollowsHint = false;
        m_bottomHeight = m_widgets[BottomRegion]->height();
    } else if (handle == m_handles[LeftHandle] && m_widgets[LeftRegion]) {
        m_leftFollowsHint = false;
        m_leftWidth = m_widgets[LeftRegion]->width();
    }
    updateLayout();
}

bool BUFCustomSplitter::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
    // Qt posts this event to a parent without a layout object when a visible child calls
    // updateGeometry(). That is how a collapsed or expanded side region gets its new width.
    case QEvent::LayoutRequest:
        updateLayout();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool BUFCustomSplitter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::LayoutRequest:
        // Size hints of the middle column's children changed.
        if (watched == m_middle)
            updateLayout();
        break;
    case QEvent::ShowToParent:
    // Sent when a child itself is shown or hidden, so the space it frees or needs is shared out
    // again.
    case QEvent::HideToParent:
        if (watched != m_middle)
            updateLayout();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void BUFCustomSplitter::updateLayout()
{
    QWidget *workspace = m_widgets[Workspace];
    if (!workspace || m_layingOut)
        return;
    // Changing geometry and visibility below can cause events that lead back here; the flag turns
    // such nested calls away.
    m_layingOut = true;
    const int w = width();
    const int h = height();
    const auto isCollapsed = [](QWidget *region) {
        auto *pane = qobject_cast<BUFCollapsiblePane *>(region);
        return pane && pane->isCollapsed();
    };

    QWidget *lleft = m_widgets[LLeftRegion];
    QWidget *left = m_widgets[LeftRegion];
    QWidget *right = m_widgets[RightRegion];
    QWidget *top = m_widgets[TopRegion];
    QWidget *bottom = m_widgets[BottomRegion];
    BUFSplitterHandle *leftHandle = m_handles[LeftHandle];
    BUFSplitterHandle *rightHandle = m_handles[RightHandle];
    BUFSplitterHandle *topHandle = m_handles[TopHandle];
    BUFSplitterHandle *bottomHandle = m_handles[BottomHandle];

    const std::pair<QWidget *, BUFSplitterHandle *> pairs[] = {
        {bottom, bottomHandle}, {left, leftHandle}, {right, rightHandle}, {top, topHandle}};
    // Handles follow the visibility of their region. This has to come before place(), which asks
    // whether each handle is shown.
    for (const auto &[region, handle] : pairs) {
        if (region && handle)
            handle->setVisible(shown(region));
    }

    QRect lleftRect, leftRect, leftHandleRect, rightRect, rightHandleRect;
    // QRect::right() is the last pixel inside, so -1 means that nothing stands at the left and the
    // next item starts at 0. With an lleft hint of 30, a left width of 200 and a 5 pixel handle,
    // the spans are 0-29, 30-229 and 230-234, and the middle starts at 235.
    int lleftEdge = -1;
    if (shown(lleft)) {
        lleftRect = QRect(0, 0, lleft->sizeHint().width(), h);
        lleftEdge = lleftRect.right();
    }
    int middleStart = lleftEdge + 1;
    if (shown(left)) {
        int width = left->sizeHint().width();
        // The dragged width counts only while the region is expanded. A collapsed one takes its
        // hint, and m_leftWidth stays untouched for the next expansion.
        if (!m_leftFollowsHint && !isCollapsed(left)) {
            if (left->width() < kMinimumDraggedSize) {
                width = kMinimumDraggedSize;
                // The minimum also replaces the stored width, so later layouts do not fall back to
                // the smaller value.
                m_leftWidth = kMinimumDraggedSize;
            } else {
                width = m_leftWidth;
            }
        }
        leftRect = QRect(lleftEdge + 1, 0, width, h);
        middleStart = leftRect.right() + 1;
        if (leftHandle) {
            leftHandleRect = QRect(middleStart, 0, leftHandle->minimumWidth(), h);
            middleStart = leftHandleRect.right() + 1;
        }
    }
    int middleEnd = w - 1;
    if (shown(right)) {
        const int hint = right->sizeHint().width();
        // Counted back from the right edge: with w at 1000 and a hint of 150 the region spans
        // 850-999, its 5 pixel handle 845-849, and the middle ends at 844.
        rightRect = QRect(w - hint, 0, hint, h);
        middleEnd = rightRect.left() - 1;
        if (rightHandle) {
            rightHandleRect = QRect(rightRect.left() - rightHandle->minimumWidth(), 0,
                                    rightHandle->minimumWidth(), h);
            middleEnd = rightHandleRect.left() - 1;
        }
    }
    const QRect middleRect(QPoint(middleStart, 0), QPoint(middleEnd, h - 1));
    const int c = middleRect.width();

    // The rectangles from here on are relative to the middle column. It starts at y 0 and has the
    // full height, so h is used unchanged.
    QRect topRect, topHandleRect, bottomRect, bottomHandleRect;
    int workTop = 0;
    int workBottom = h - 1;
    if (shown(top)) {
        topRect = QRect(0, 0, c, top->sizeHint().height());
        workTop = topRect.bottom() + 1;
        if (topHandle) {
            topHandleRect = QRect(0, workTop, c, topHandle->minimumHeight());
            workTop = topHandleRect.bottom() + 1;
        }
    }
    if (shown(bottom)) {
        int height = bottom->sizeHint().height();
        if (!m_bottomFollowsHint && !isCollapsed(bottom)) {
            if (bottom->height() < kMinimumDraggedSize) {
                height = kMinimumDraggedSize;
                m_bottomHeight = kMinimumDraggedSize;
            } else {
                height = m_bottomHeight;
            }
        }
        // With h at 700, a height of 120 and a 7 pixel handle, the region spans 580-699, the
        // handle 573-579, and the workspace ends at 572.
        bottomRect = QRect(0, h - height, c, height);
        workBottom = bottomRect.top() - 1;
        if (bottomHandle) {
            bottomHandleRect = QRect(0, bottomRect.top() - bottomHandle->minimumHeight(), c,
                                     bottomHandle->minimumHeight());
            workBottom = bottomHandleRect.top() - 1;
        }
    }
    const QRect workRect(QPoint(0, workTop), QPoint(c - 1, workBottom));

    // A hidden widget gets an empty rectangle instead of keeping its old place.
    const auto place = [](QWidget *widget, const QRect &rect) {
        if (widget)
            widget->setGeometry(shown(widget) ? rect : QRect());
    };
    place(lleft, lleftRect);
    place(left, leftRect);
    place(right, rightRect);
    if (m_middle)
        m_middle->setGeometry(middleRect);
    place(top, topRect);
    place(bottom, bottomRect);
    place(workspace, workRect);
    place(leftHandle, leftHandleRect);
    place(rightHandle, rightHandleRect);
    place(topHandle, topHandleRect);
    place(bottomHandle, bottomHandleRect);
    m_layingOut = false;
}
