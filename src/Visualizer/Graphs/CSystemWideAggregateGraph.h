#pragma once

#include "Visualizer/Graphs/CSystemWidePerNodeTotalsGraph.h"

// A live line chart of each chosen metric summed over the nodes' latest
// values, one point per simulation time stamp. Past a window of points the
// chart is resampled onto evenly spaced times, so long runs stay cheap to
// draw.
class CSystemWideAggregateGraph : public CSystemWidePerNodeTotalsGraph
{
    Q_OBJECT
public:
    struct MetricHistory
    {
        double times[8] = {};
        double totals[8] = {};
    };

    explicit CSystemWideAggregateGraph(QWidget *parent = nullptr);
    ~CSystemWideAggregateGraph() override;

    void processMetricValue(int node, int metric, double value, qint64 time, bool finished) override;
    void build() override;

    // Stores the node's new value of the metric and returns the old one (0
    // for the first).
    double replaceNodeValue(int node, int metricIndex, double value);
    void accumulate(int node, int metricIndex, double value);

    unsigned window() const { return m_window; }
    bool isResampled() const { return m_resampled; }
    double total(int metricIndex) const;

private:
    unsigned m_window = 300;
    bool m_resampled = false;
};
