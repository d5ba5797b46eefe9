#pragma once

#include <QMap>
#include <QPixmap>
#include <QSize>
#include <QStackedWidget>
#include <QWidget>

class BUFIdealTabBar;
class BUFSimpleBox;
class QBoxLayout;

// A widget stack whose pages are keyed by the integer ids their tabs carry.
class BUFPageStack : public QStackedWidget
{
    Q_OBJECT
public:
    explicit BUFPageStack(QWidget *parent = nullptr);
    ~BUFPageStack() override;

    // Adds the page under the id (a fresh one, counted from 0, when id < 0);
    // returns the id used.
    int addPage(QWidget *page, int id = -1);
    QWidget *page(int id) const;
    int pageId(QWidget *page) const;
    int visiblePageId() const;
    void raisePage(int id);

private:
    QMap<int, QWidget *> m_pages;
    int m_nextId = 0;
};

// A handle beside a content box, laid out by a collapse direction; it
// collapses to its handle and expands back to the size it had.
class BUFCollapsiblePane : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(CollapseDirection CollapseDirection READ collapseDirection WRITE setCollapseDirection)
public:
    enum CollapseDirection { None = 0, LLeft = 1, Left = 2, Top = 3, Right = 4, Bottom = 5 };
    Q_ENUM(CollapseDirection)

    BUFCollapsiblePane(QWidget *parent, const QString &name = QString());
    ~BUFCollapsiblePane() override;

    CollapseDirection collapseDirection() const { return CollapseDirection(m_direction); }
    bool isCollapsed() const { return m_collapsed; }
    QWidget *handle() const { return m_handle; }
    BUFSimpleBox *content() const { return m_content; }
    QSize expandedSize() const { return m_expandedSize; }
    QSize sizeHint() const override;

    // Resizes the pane and records the size at once, also while the pane is
    // not visible (when Qt holds the resize event back until it is shown).
    void resizeTo(const QSize &size);

    virtual void setHandleWidget(QWidget *handle);

signals:
    void collapsed();
    void expanded();

public slots:
    virtual void setCollapseDirection(CollapseDirection direction);
    virtual void collapse();
    virtual void expand();
    virtual void disableHandle();
    virtual void enableHandle();
    void toggleCollapseStatus();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void setSizeHintValue(const QSize &size);

private:
    void updateArrowIcon();
    void recordSize(const QSize &size);

    bool m_hasArrowIcon = true;
    QWidget *m_handle = nullptr;
    int m_direction = None;
    BUFSimpleBox *m_content = nullptr;
    QBoxLayout *m_layout = nullptr;
    bool m_collapsed = false;
    QSize m_expandedSize{-1, -1};
    QSize m_sizeHint{-1, -1};
};

// One pane region of the main window: pages in a stack and a tab strip along
// the window edge. A click on a tab raises its page and expands the region; a
// click on the current tab collapses it.
class BUFCollapsibleRegion : public BUFCollapsiblePane
{
    Q_OBJECT
public:
    BUFCollapsibleRegion(QWidget *parent, const QString &name = QString());
    ~BUFCollapsibleRegion() override;

    void addPage(QWidget *page, const QString &label, const QPixmap &icon = QPixmap());
    bool holdsPage(QWidget *page) const;
    BUFIdealTabBar *tabBar() const;
    BUFPageStack *pageStack() const { return m_stack; }
    QWidget *visiblePage() const;

signals:
    void raised(QWidget *page);
    void hidden(QWidget *page);
    void shown(QWidget *page);
    // Forwarded from the tab strip.
    void blinkingStopped();

public slots:
    void setCollapseDirection(BUFCollapsiblePane::CollapseDirection direction) override;
    void collapse() override;
    void expand(int id);
    void expand() override { expand(-2); }
    void raisePage(QWidget *page);
    void hidePage(QWidget *page);
    void hidePage(const QString &label);
    void showPage(QWidget *page);
    void startBlinkingPagePane(QWidget *page, const QString &colorName);
    void tabShown(int id);
    void tabHidden(int id);
    void tabSelected(int id);
    virtual void updateVisibility();

private:
    void expandTo(int id);
    void hideTabId(int id);

    BUFPageStack *m_stack;
};
