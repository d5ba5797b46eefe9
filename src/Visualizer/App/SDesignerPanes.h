#pragma once

#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <array>

// The palette lives with the other designer tools.
#include "Wizards/SSDToolSetWidget.h"

class SNodeGroupTableView;
class SSDCustomTableViewProgressBar;
class SSDCustomTableWidgetTableView;

// The Table View: the open scenario's elements by kind, one tab each. The
// tables are rebuilt late, after a delay that grows with their size, so that
// a burst of edits on a large scenario costs one rebuild.
class SSDCustomTabWidgetTableView : public QTabWidget
{
    Q_OBJECT
public:
    enum Tab { NodesTab = 0, GroupsTab, InterfacesTab, NetworksTab, ApplicationsTab, HierarchiesTab, TabCount };

    explicit SSDCustomTabWidgetTableView(QWidget *parent = nullptr);
    ~SSDCustomTabWidgetTableView() override;

    // Marks every tab out of date and asks for a rebuild: after 200 ms on
    // the Groups tab, else after 2 ms per cell of the current table, at most
    // 10000 ms; nothing while the current tab is hidden (showing it asks
    // again). One timer serves every request, set to the earliest deadline
    // asked for, so a burst never postpones a rebuild already due.
    void scheduleRefresh();
    bool isRefreshScheduled() const { return m_refreshTimer.isActive(); }
    const QTimer &refreshTimer() const { return m_refreshTimer; }
    // The milliseconds left until the pending rebuild, -1 when none is.
    int refreshDueIn() const { return m_refreshTimer.isActive() ? m_refreshTimer.remainingTime() : -1; }
    bool isOutOfDate(int tab) const { return tab >= 0 && tab < TabCount && m_outOfDate[size_t(tab)]; }
    // Unless the Groups tab is current, the current table selects the rows
    // of the components selected on the canvas.
    void syncSelectionFromScene();

    // The table of a tab; null for the Groups tab and past the tabs.
    SSDCustomTableWidgetTableView *table(int tab) const;
    SNodeGroupTableView *groupTableView() const { return m_groupTable; }
    SSDCustomTableViewProgressBar *progressBar() const { return m_progressBar; }

public slots:
    // Rebuilds the current tab when it is out of date, else only follows the
    // canvas selection.
    void slotRefreshView();

signals:
    // A requested rebuild is due (the scenario's element tree follows too).
    void signalRefreshDue();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshTimedOut();

    std::array<SSDCustomTableWidgetTableView *, TabCount> m_tables{};
    std::array<bool, TabCount> m_outOfDate{};
    SNodeGroupTableView *m_groupTable = nullptr;
    SSDCustomTableViewProgressBar *m_progressBar = nullptr;
    QTimer m_refreshTimer;
    bool m_rebuilding = false;
};
