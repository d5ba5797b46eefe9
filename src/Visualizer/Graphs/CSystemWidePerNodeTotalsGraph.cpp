/*
 * Keeps the node and metric lists of a chart and draws the latest value of each metric as a bar
 * per node. Configuration comes first: the counts create the entries, the ids and names fill them,
 * and build() turns them into series, sorted rows and a row lookup. Values arrive as text through
 * processRecordText() or directly at processMetricValue(), which is virtual, so a subclass can
 * reuse the lists and the parsing with its own charting.
 */
#include "Visualizer/Graphs/CSystemWidePerNodeTotalsGraph.h"

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Graphs/C2DBarGraph.h"
#include "Visualizer/Graphs/CGraphDataSet.h"

#include <QStackedWidget>
#include <QVariant>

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
    // Ids default to 0 up to n - 1. The entries must exist before setNodeId() can replace one, so
    // the count is set first.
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
    // Metric ids default to 1 up to n, with an empty name each, which keeps the two lists the same
    // length.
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
    // An unknown id gives 0, which is also the first metric's index, so callers check hasMetric()
    // first.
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

void CSystemWidePerNodeTotalsGraph::processRecordText(const QString &record)
{
    // A record left over from an earlier run says nothing about this one.
    const SVisualizerApp *app = SVisualizerApp::existingInstance();
    // Without an application the expected stamp is 0, the value a widget has until setRunStamp()
    // is called.
    if (runStamp() != (app ? app->runStamp() : qint64(0)))
        return;
    // The record "3 1 42.5 2000000000" means node 3, metric 1, value 42.5 at 2 s. A field that is
    // absent or not a number converts to 0.
    const auto field = [&record](int i) { return QVariant(record.section(QLatin1Char(' '), i, i)); };
    const unsigned node = field(0).toUInt();
    const unsigned metric = field(1).toUInt();
    const double value = field(2).toDouble();
    const qint64 time = field(3).toLongLong();
    processMetricValue(int(node), int(metric), value, time, false);
}

void CSystemWidePerNodeTotalsGraph::processMetricValue(int node, int metric, double value, qint64, bool finished)
{
    // A bar shows the latest value; the end of the run changes none.
    if (finished || !hasMetric(unsigned(metric)))
        return;
    const auto row = m_rowOfNode.constFind(node);
    if (row == m_rowOfNode.constEnd())
        return;
    // Column 0 holds the node ids, hence the + 1: with metric ids 5 and 7, a value for 7 goes to
    // column 2.
    dataSet()->setValue(row.value(), metricIndex(unsigned(metric)) + 1, value);
    // The value is stored in any case; only the repaint is saved while another page is in front.
    if (m_barGraph && pageStack()->currentWidget() == m_barGraph)
        m_barGraph->refreshIfComplete();
}

void CSystemWidePerNodeTotalsGraph::build()
{
    CGraphDataSet *data = dataSet();
    data->addSeries(m_nodeCount, QStringLiteral("NodeID"), Qt::black);
    for (unsigned i = 0; i < m_nodeCount; ++i)
        data->setValue(i, 0, nodeIdAt(i));
    for (unsigned i = 0; i < m_metricCount; ++i)
        data->addSeries(m_nodeCount, metricName(int(i)), seriesColor(int(i)), int(i) + 1);
    // Nodes configured as 7, 2, 5 end up in rows 2, 5, 7. Sorting moves rows, so it must come
    // before the lookup is filled.
    data->sortRows(0, true);

    // The first row of an id wins, as a search from the top would find it:
    // walked from the bottom, earlier rows overwrite later ones.
    m_rowOfNode.clear();
    m_rowOfNode.reserve(int(m_nodeCount));
    // For sorted ids 4, 4, 9 the rows are visited as 2, 1, 0, and id 4 ends at row 0. The
    // condition also copes with a count of 0, where the loop never runs.
    for (unsigned r = m_nodeCount; r-- > 0;)
        m_rowOfNode.insert(data->series(0)->intAt(int(r)), r);

    m_barGraph = new C2DBarGraph(this);
    m_barGraph->setDataSet(data);
    m_barGraph->showAllSeries();
    m_barGraph->setBackgroundColorValue(Qt::white);
    m_barGraph->setUseColor(true);
    m_barGraph->setShadeMode(C2DBarGraph::HorizontalPipe);
    addGraph(m_barGraph);
    addPage(m_barGraph);
    m_barGraph->setXAxisTitle(QStringLiteral("Node IDs"));
    m_barGraph->setYAxisTitle(QStringLiteral("Metric Value"));
}

QColor CSystemWidePerNodeTotalsGraph::seriesColor(int i)
{
    static const Qt::GlobalColor palette[16] = {
        Qt::red,       Qt::green,      Qt::blue,       Qt::cyan,     Qt::magenta,   Qt::darkCyan,
        Qt::darkMagenta, Qt::darkYellow, Qt::yellow,   Qt::darkRed,  Qt::darkGreen, Qt::darkBlue,
        Qt::white,     Qt::darkGray,   Qt::gray,       Qt::lightGray};
    // The remainder of a negative number is negative in C++, so 16 is added before the second one:
    // 17 gives entry 1 and -1 gives entry 15.
    return QColor(palette[(i % 16 + 16) % 16]);
}
