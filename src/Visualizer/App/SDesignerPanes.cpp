#include "Visualizer/App/SDesignerPanes.h"

#include "Visualizer/Designer/SNodeGroupTableView.h"

#include <QTableWidget>
#include <QTimer>

#include <algorithm>


SSDCustomTabWidgetTableView::SSDCustomTabWidgetTableView(QWidget *parent)
    : QTabWidget(parent)
{
    // ---- the Groups tab ----
    // It follows the current scenario when the tabs are rebuilt.
    m_groupTable = new SNodeGroupTableView(this);
    addTab(m_groupTable, QStringLiteral("Groups"));
    connect(this, &SSDCustomTabWidgetTableView::signalRefreshDue, m_groupTable, &SNodeGroupTableView::refresh);
}

// ---- deferred rebuild of the table view (asked for by the property dialogs)

bool SSDCustomTabWidgetTableView::isRefreshScheduled() const
{
    return m_refreshTimer && m_refreshTimer->isActive();
}

void SSDCustomTabWidgetTableView::scheduleRefresh()
{
    m_tabsOutOfDate = true;
    QWidget *current = currentWidget();
    if (!current || current->isHidden())
        return;
    if (!m_refreshTimer) {
        m_refreshTimer = new QTimer(this);
        m_refreshTimer->setSingleShot(true);
        connect(m_refreshTimer, &QTimer::timeout, this, [this] {
            m_tabsOutOfDate = false;
            emit signalRefreshDue();
        });
    }
    int delay = 0;
    if (tabText(currentIndex()).compare(QLatin1String("Groups"), Qt::CaseInsensitive) == 0) {
        delay = 200;
    } else {
        QTableWidget *table = qobject_cast<QTableWidget *>(current);
        if (!table)
            table = current->findChild<QTableWidget *>();
        const qint64 cells = table ? qint64(table->rowCount()) * table->columnCount() : 0;
        delay = int(std::min<qint64>(2 * cells, 10000));
    }
    m_refreshTimer->start(delay);
}
