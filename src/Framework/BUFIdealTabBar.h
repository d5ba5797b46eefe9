#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QPainter;
class QTimeLine;
class QToolButton;

// One tab of a BUFIdealTabBar.
struct BUFIdealTab
{
    bool blinking = false;
    int id = -1;
    QString label;
    QPixmap icon;
};

// The strip of tabs along the window edge of a collapsible region: shaded
// tabs drawn into an off-screen strip, scrolled by two arrow buttons when the
// strip is longer than the bar, able to blink a tab until it is looked at.
class BUFIdealTabBar : public QWidget
{
    Q_OBJECT
public:
    BUFIdealTabBar(Qt::Orientation orientation, QWidget *parent, const QString &name = QString());
    ~BUFIdealTabBar() override;

    int addTab(const QString &label, const QPixmap &icon = QPixmap());
    int tabIdByLabel(const QString &label) const;
    int visibleTabCount() const;
    int currentTab() const { return m_current; }
    bool isTabHidden(int id) const { return m_hidden.contains(id); }
    bool isTabBlinking(int id) const;
    QPixmap tabIcon(int id) const;
    QList<int> tabIds() const;

    void setTabStyle(int style);
    int tabStyle() const { return m_style; }
    Qt::Orientation orientation() const { return m_orientation; }

    int scrollOffset() const { return m_offset; }
    int maximumScrollOffset() const;
    int stripLength() const;
    QToolButton *incrementButton() const { return m_increment; }
    QToolButton *decrementButton() const { return m_decrement; }
    QTimeLine *blinkTimeLine() const { return m_timeLine; }
    const QPixmap &stripPixmap() const { return m_strip; }

    // The colour the current blink uses.
    QColor blinkColor;

    virtual int tabLength(const QString &label, const QPixmap &icon, bool isCurrent, int minimumLength) const;
    virtual void drawTab(QPainter *painter, const QRect &rect, const QString &label, const QPixmap &icon,
                         bool isCurrent, bool isBlinking);

    // The built-in picture of tabs that are given none.
    static QPixmap defaultTabIcon();

signals:
    void collapseRequest();
    void expandRequest(int id);
    void selected(int id);
    void hidden(int id);
    void shown(int id);
    // A tab's blinking was stopped (or a stop was asked for any id): whoever
    // tracks unread errors may clear its flag.
    void blinkingStopped();

public slots:
    void hideTab(int id);
    void showTab(int id);
    void setCurrentTab(int id);
    void slotStartBlinking(int id, const QString &colorName);
    void slotStopBlinking(int id);
    void slotBlinkFrameChanged(int frame);
    void incrementScroll();
    void decrementScroll();
    void adjustScrolling();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int minimumLength() const;
    int barLength() const;
    int lineCount() const;
    BUFIdealTab *tab(int id);
    const BUFIdealTab *tab(int id) const;
    void updateTabs();
    void updateScrollButtons();

    Qt::Orientation m_orientation;
    QList<BUFIdealTab> m_tabs;
    QList<int> m_hidden;
    int m_current = -1;
    int m_lastId = -1;
    QPixmap m_strip;
    int m_offset = 0;
    QToolButton *m_increment = nullptr;
    QToolButton *m_decrement = nullptr;
    QTimeLine *m_timeLine = nullptr;
    double m_redStep = 0;
    double m_greenStep = 0;
    double m_blueStep = 0;
    int m_lines = 0;
    bool m_blinkPhase = false;
    QColor m_normalStart;
    QColor m_normalEnd;
    QColor m_blinkStart;
    QColor m_blinkEnd;
    int m_style = 1;
};
