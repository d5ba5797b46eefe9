#include "Visualizer/Graphs/CSystemWideAggregateGraph.h"

CSystemWideAggregateGraph::CSystemWideAggregateGraph(QWidget *parent)
    : CSystemWidePerNodeTotalsGraph(parent)
{
    setCaption(QStringLiteral("System Aggregate Graph"));
}

CSystemWideAggregateGraph::~CSystemWideAggregateGraph() = default;

void CSystemWideAggregateGraph::processMetricValue(int, int, double, qint64, bool)
{
}

void CSystemWideAggregateGraph::build()
{
}

double CSystemWideAggregateGraph::replaceNodeValue(int, int, double)
{
    return 0.0;
}

void CSystemWideAggregateGraph::accumulate(int, int, double)
{
}

double CSystemWideAggregateGraph::total(int) const
{
    return 0.0;
}
