#pragma once

#include "Visualizer/Graphs/CSystemWideAggregateGraph.h"

// The aggregate chart of one node: values of other nodes are ignored.
class CPerNodeAggregateGraph : public CSystemWideAggregateGraph
{
    Q_OBJECT
public:
    explicit CPerNodeAggregateGraph(QWidget *parent = nullptr);

    int nodeId() const { return nodeIdAt(0); }
    void processMetricValue(int node, int metric, double value, qint64 time, bool finished) override;
};
