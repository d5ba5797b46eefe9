#include "Visualizer/Graphs/CPerNodeAggregateGraph.h"

CPerNodeAggregateGraph::CPerNodeAggregateGraph(QWidget *parent)
    : CSystemWideAggregateGraph(parent)
{
    setCaption(QStringLiteral("Per Node Aggregate Graph"));
    setNodeCount(1);
}

void CPerNodeAggregateGraph::processMetricValue(int node, int metric, double value, qint64 time, bool finished)
{
    // The end of the run comes addressed to node 0; it ends this node's
    // chart too, or its last point would never be committed.
    if (finished || node == nodeId())
        CSystemWideAggregateGraph::processMetricValue(node, metric, value, time, finished);
}
