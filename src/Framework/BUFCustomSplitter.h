#pragma once

#include <QFrame>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <array>

class BUFCustomSplitter;

// The thin bar between a pane region and its neighbour that the user drags to
// resize the region.
class BUFSplitterHandle : public QFrame
{
    Q_OBJECT
public:
    BUFSplitterHandle(BUFCustomSplitter *splitter, int orientation, QWidget *parent);
    ~BUFSplitterHandle() override;

    void setNeighbours(QWidget *before, QWidget *after);
    QWidget *before() const { return m_before; }
    QWidget *after() const { return m_after; }
    int handleOrientation() const { return m_orientation; }

    // Moves the handle as a drag released after delta pixels would.
    void moveBy(int delta);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    bool inert() const;
    void release(int delta);

    QPointer<QWidget> m_before;
    QPointer<QWidget> m_after;
    int m_orientation;
    QPoint m_last;
    QPoint m_press;
    QPoint m_pressOffset;
    bool m_dragging = false;
    bool m_dragNotified = false;
    BUFCustomSplitter *m_splitter;
};

// The main window's central widget: lays the workspace and the five pane
// regions out by a fixed rule, with drag handles between them.
class BUFCustomSplitter : public QWidget
{
    Q_OBJECT
public:
    enum Position { LLeftRegion = 0, LeftRegion = 1, RightRegion = 2, Workspace = 3, TopRegion = 4, BottomRegion = 5 };

    BUFCustomSplitter(QWidget *parent, const QString &name = QString());
    ~BUFCustomSplitter() override;

    void setWidget(int position, QWidget *widget);
    QWidget *widgetAt(int position) const;
    BUFSplitterHandle *handle(int position) const;
    QWidget *middleColumn() const { return m_middle; }
    void updateHandles();

    bool leftFollowsHint() const { return m_leftFollowsHint; }
    bool bottomFollowsHint() const { return m_bottomFollowsHint; }
    int storedLeftWidth() const { return m_leftWidth; }
    int storedBottomHeight() const { return m_bottomHeight; }

    // Called by the handles when a drag ends or a move is applied.
    void handleReleased(BUFSplitterHandle *handle);

    static constexpr int kMinimumDraggedSize = 210;
    static constexpr int kCollapsedStrip = 25;

signals:
    // A handle drag began to move, or ended: views that repaint expensively
    // may pause meanwhile.
    void dragStarted();
    void dragFinished();

public slots:
    void updateLayout();
    void widgetDeleted(QObject *object);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum HandleIndex { TopHandle = 0, BottomHandle = 1, LeftHandle = 2, RightHandle = 3 };
    static bool shown(const QWidget *w) { return w && !w->isHidden(); }

    std::array<QPointer<QWidget>, 6> m_widgets;
    QWidget *m_middle = nullptr;
    std::array<BUFSplitterHandle *, 4> m_handles{};
    bool m_leftFollowsHint = true;
    bool m_bottomFollowsHint = true;
    int m_leftWidth = 0;
    int m_bottomHeight = 0;
    bool m_layingOut = false;
};
