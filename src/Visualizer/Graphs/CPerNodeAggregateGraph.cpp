#include "Visualizer/Graphs/CPerNodeAggregateGraph.h"

CPerNodeAggregateGraph::CPerNodeAggregateGraph(QWidget *parent)
    : CSystemWideAggregateGraph(parent)
{
    setCaption(QStringLiteral("Per Node Aggregate Graph"));
    setNodeCount(1);
}

void CPerNodeAggregateGraph::processMetricValue(int node, int metric, double value, qint64 time, bool finished)
{
    if (node == nodeId())
        CSystemWideAggregateGraph::processMetricValue(node, metric, value, time, finished);
}
