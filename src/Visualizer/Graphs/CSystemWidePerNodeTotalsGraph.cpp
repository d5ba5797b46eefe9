#include "Visualizer/Graphs/CSystemWidePerNodeTotalsGraph.h"

CSystemWidePerNodeTotalsGraph::CSystemWidePerNodeTotalsGraph(QWidget *parent)
    : CGraphWidget(parent)
{
    setCaption(QStringLiteral("System Wide Per Node Totals Graph"));
}

void CSystemWidePerNodeTotalsGraph::setNodeCount(unsigned n)
{
    if (isBuilt())
        return;
    m_nodeCount = n;
    for (unsigned i = 0; i < n; ++i)
        m_nodeIds.append(int(i));
}

void CSystemWidePerNodeTotalsGraph::setNodeId(unsigned i, int id)
{
    if (!isBuilt() && i < m_nodeCount && i < unsigned(m_nodeIds.size()))
        m_nodeIds[i] = id;
}

void CSystemWidePerNodeTotalsGraph::setMetricCount(unsigned n)
{
    if (isBuilt())
        return;
    m_metricCount = n;
    for (unsigned i = 1; i <= n; ++i) {
        m_metricIds.append(i);
        m_metricNames.append(QString());
    }
}

void CSystemWidePerNodeTotalsGraph::setMetricId(int i, unsigned id)
{
    if (!isBuilt() && i >= 0 && i < m_metricIds.size())
        m_metricIds[i] = id;
}

void CSystemWidePerNodeTotalsGraph::setMetricName(unsigned i, const QString &name)
{
    if (!isBuilt() && i < unsigned(m_metricNames.size()))
        m_metricNames[i] = name;
}

int CSystemWidePerNodeTotalsGraph::nodeIdAt(unsigned i) const
{
    return i < m_nodeCount && i < unsigned(m_nodeIds.size()) ? m_nodeIds.at(i) : 0;
}

unsigned CSystemWidePerNodeTotalsGraph::metricId(int i) const
{
    return i >= 0 && i < m_metricIds.size() ? m_metricIds.at(i) : 0;
}

QString CSystemWidePerNodeTotalsGraph::metricName(int i) const
{
    return i >= 0 && i < m_metricNames.size() ? m_metricNames.at(i) : QString();
}

int CSystemWidePerNodeTotalsGraph::metricIndex(unsigned id) const
{
    const int i = m_metricIds.indexOf(id);
    return i < 0 ? 0 : i;
}

bool CSystemWidePerNodeTotalsGraph::hasMetric(unsigned id) const
{
    for (unsigned i = 0; i < m_metricCount && i < unsigned(m_metricIds.size()); ++i) {
        if (m_metricIds.at(i) == id)
            return true;
    }
    return false;
}

QList<unsigned> CSystemWidePerNodeTotalsGraph::metricIds() const
{
    return m_metricIds;
}

void CSystemWidePerNodeTotalsGraph::processRecordText(const QString &)
{
}

void CSystemWidePerNodeTotalsGraph::processMetricValue(int, int, double, qint64, bool)
{
}

void CSystemWidePerNodeTotalsGraph::build()
{
}

QColor CSystemWidePerNodeTotalsGraph::seriesColor(int i)
{
    static const Qt::GlobalColor palette[16] = {
        Qt::red,       Qt::green,      Qt::blue,       Qt::cyan,     Qt::magenta,   Qt::darkCyan,
        Qt::darkMagenta, Qt::darkYellow, Qt::yellow,   Qt::darkRed,  Qt::darkGreen, Qt::darkBlue,
        Qt::white,     Qt::darkGray,   Qt::gray,       Qt::lightGray};
    return QColor(palette[(i % 16 + 16) % 16]);
}
