#pragma once

#include <QTabWidget>
#include <QWidget>

// The palette lives with the other designer tools.
#include "Wizards/SSDToolSetWidget.h"

class SNodeGroupTableView;

// The table view pane: one tab per kind of scenario element.
class SSDCustomTabWidgetTableView : public QTabWidget
{
    Q_OBJECT
public:
    explicit SSDCustomTabWidgetTableView(QWidget *parent = nullptr);

    // ---- deferred rebuild, asked for by the property dialogs ----
public:
    // Marks every tab out of date and starts the rebuild timer: 200 ms on
    // the Groups tab, else 2 ms per cell of the current table, at most
    // 10000 ms; no timer while the current table is hidden.
    void scheduleRefresh();
    bool isRefreshScheduled() const;
    bool tabsOutOfDate() const { return m_tabsOutOfDate; }
signals:
    // The timer ran out: the tabs are due to be rebuilt.
    void signalRefreshDue();
private:
    class QTimer *m_refreshTimer = nullptr;
    bool m_tabsOutOfDate = false;

    // ---- the Groups tab ----
public:
    SNodeGroupTableView *groupTableView() const { return m_groupTable; }
private:
    SNodeGroupTableView *m_groupTable = nullptr;
};
