#include "Visualizer/App/SDesignerPanes.h"
#include "Visualizer/App/SEmulationPanes.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"

#include "Visualizer/Designer/SNodeGroupTableView.h"
#include "Visualizer/Designer/SSDCustomTableWidgetTableView.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>

namespace {

struct ColumnSpec
{
    const char *title;
    const char *property;
};

} // namespace

SSDCustomTabWidgetTableView::SSDCustomTabWidgetTableView(QWidget *parent)
    : QTabWidget(parent)
{
    setWindowTitle(tr("Table View"));
    m_progressBar = new SSDCustomTableViewProgressBar(this);
    setCornerWidget(m_progressBar, Qt::TopRightCorner);
    m_progressBar->hide();

    auto makeTable = [this](std::initializer_list<SComponentKind> types, std::initializer_list<ColumnSpec> columns) {
        auto *table = new SSDCustomTableWidgetTableView(this);
        for (SComponentKind type : types)
            table->addComponentType(type);
        for (const ColumnSpec &column : columns)
            table->addColumn(QString::fromLatin1(column.title), QByteArray(column.property));
        return table;
    };
    m_tables[NodesTab] = makeTable(
        {SComponentKind::Device, SComponentKind::Satellite, SComponentKind::Switch, SComponentKind::AtmDevice},
        {{"Node ID", "ComponentId"}, {"Name", "ComponentName"}, {"Device Type", "DeviceType"}});
    m_tables[InterfacesTab] = makeTable({SComponentKind::Interface}, {{"Address", "Address"},
                                                                      {"Node ID", "NodeId"},
                                                                      {"Name", "ComponentName"},
                                                                      {"PHY Model", "PHYModel"},
                                                                      {"MAC Protocol", "MacProtocol"},
                                                                      {"Network Protocol", "NetworkProtocol"},
                                                                      {"Routing Protocol", "RoutingProtocol"}});
    m_tables[NetworksTab] = makeTable(
        {SComponentKind::WiredSubnet, SComponentKind::WirelessSubnet, SComponentKind::AtmLink, SComponentKind::Link},
        {{"Network Address", "NetworkAddress"}, {"Type", "ComponentType"}, {"Member Nodes", "Membership"}});
    m_tables[ApplicationsTab] = makeTable({SComponentKind::Application}, {{"Type", "ApplicationName"},
                                                                          {"Source ID", "SourceId"},
                                                                          {"Destination ID", "Destination"},
                                                                          {"Start Time", "StartTime"},
                                                                          {"End Time", "EndTime"}});
    m_tables[HierarchiesTab] =
        makeTable({SComponentKind::Hierarchy}, {{"Hierarchy ID", "ComponentId"}, {"Name", "ComponentName"}});
    m_groupTable = new SNodeGroupTableView(this);

    addTab(m_tables[NodesTab], tr("Nodes"));
    addTab(m_groupTable, tr("Groups"));
    addTab(m_tables[InterfacesTab], tr("Interfaces"));
    addTab(m_tables[NetworksTab], tr("Networks"));
    addTab(m_tables[ApplicationsTab], tr("Applications"));
    addTab(m_tables[HierarchiesTab], tr("Hierarchies"));

    // The group table follows whenever a requested rebuild is due, current
    // or not: it is cheap and other panes read it.
    connect(this, &SSDCustomTabWidgetTableView::signalRefreshDue, m_groupTable, &SNodeGroupTableView::refresh);
    connect(this, &QTabWidget::currentChanged, this, &SSDCustomTabWidgetTableView::slotRefreshView);
    m_refreshTimer.setSingleShot(true);
    // Exact, so that an earlier deadline compares as asked (a coarse timer
    // may run late by a twentieth).
    m_refreshTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_refreshTimer, &QTimer::timeout, this, &SSDCustomTabWidgetTableView::refreshTimedOut);
}

SSDCustomTabWidgetTableView::~SSDCustomTabWidgetTableView() = default;

SSDCustomTableWidgetTableView *SSDCustomTabWidgetTableView::table(int tab) const
{
    return tab >= 0 && tab < TabCount ? m_tables[size_t(tab)] : nullptr;
}

void SSDCustomTabWidgetTableView::scheduleRefresh()
{
    // The sniffer's node list follows the same edits as the tables.
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (SKelioPASWidget *sniffer = app && app->gui() ? app->gui()->packetSnifferWidget() : nullptr)
        sniffer->slotRefreshPASNodeList();
    m_outOfDate.fill(true);
    int delay = 0;
    const int tab = currentIndex();
    if (tab == GroupsTab) {
        if (!m_groupTable->isVisible())
            return;
        delay = 200;
    } else {
        SSDCustomTableWidgetTableView *current = table(tab);
        if (!current || !current->isVisible())
            return;
        const SSDCustomTableWidgetTableModel *model = current->tableModel();
        const qint64 cells = qint64(model->rowCount()) * model->columnCount();
        delay = int(std::min<qint64>(2 * cells, 10000));
    }
    // A deadline already set stands when it comes first.
    if (m_refreshTimer.isActive() && m_refreshTimer.remainingTime() <= delay)
        return;
    m_refreshTimer.start(delay);
}

void SSDCustomTabWidgetTableView::refreshTimedOut()
{
    // The group table follows through the signal; the rest is the tab's own.
    emit signalRefreshDue();
    if (currentIndex() != GroupsTab)
        slotRefreshView();
}

void SSDCustomTabWidgetTableView::slotRefreshView()
{
    const int tab = currentIndex();
    if (tab == GroupsTab) {
        m_groupTable->refresh();
        return;
    }
    SSDCustomTableWidgetTableView *current = table(tab);
    if (!current)
        return;
    if (!m_outOfDate[size_t(tab)]) {
        current->syncSelectionFromScene();
        return;
    }
    // Pending events run while the bar shows; a tab change or timer among
    // them must not start the same rebuild again inside this one.
    if (m_rebuilding)
        return;
    m_rebuilding = true;
    QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    m_progressBar->setValue(0);
    m_progressBar->show();
    // Painted at once; running the event loop here would let a click or a
    // timer reach the table being rebuilt.
    m_progressBar->repaint();
    current->tableModel()->refresh();
    QApplication::restoreOverrideCursor();
    current->syncSelectionFromScene();
    m_outOfDate[size_t(tab)] = false;
    m_progressBar->slotProcessFinish();
    m_rebuilding = false;
    // A tab made current meanwhile had its own rebuild refused above.
    if (currentIndex() != tab)
        slotRefreshView();
}

void SSDCustomTabWidgetTableView::syncSelectionFromScene()
{
    if (SSDCustomTableWidgetTableView *current = table(currentIndex()))
        current->syncSelectionFromScene();
}

void SSDCustomTabWidgetTableView::showEvent(QShowEvent *event)
{
    scheduleRefresh();
    QTabWidget::showEvent(event);
}
