#pragma once

#include "Visualizer/Graphs/CSystemWidePerNodeTotalsGraph.h"

#include <QHash>
#include <QList>

#include <memory>

class C2DLineGraph;
class CGraphDataSet;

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

    // The chart, once built.
    C2DLineGraph *lineGraph() const { return m_lineGraph; }

    // Simulation nanoseconds as the chart's seconds.
    static double toSeconds(qint64 time) { return double(time) / 1e9; }

protected:
    // After the window fills: the first resampling, then a history of the
    // newest totals, and every fifth time stamp a resampling that stretches
    // the window to the newest time.
    void recordHistory(qint64 time, int metricIndex);
    void resampleWindow();
    void resampleWithHistory(int metricIndex);

private:
    // Appends a point holding the time and every current total.
    void appendPoint(double seconds);
    // Keeps the chart in time order after a point was appended.
    void sortNewestPoint();
    // The first of rows 0 .. W - 1 whose time exceeds x, one back unless it
    // is the first: the row a resampled point interpolates from. `later`
    // carries that first later row from one point to the next.
    unsigned rowBefore(double x, unsigned &later) const;
    // The W resampled rows replace the window; rows past it are dropped, as
    // the new window covers their times.
    void replaceWindow();

    QList<double> m_totals;
    QHash<quint64, double> m_nodeValues;
    QList<MetricHistory> m_histories;
    std::unique_ptr<CGraphDataSet> m_resampling;
    C2DLineGraph *m_lineGraph = nullptr;
    qint64 m_groupTime = 0;
    qint64 m_lastTime = 0;
    bool m_firstValue = true;
    unsigned m_window = 300;
    unsigned m_historyFill = 1;
    bool m_resampled = false;
};
