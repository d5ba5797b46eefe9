#pragma once

#include "Visualizer/Graphs/CGraphWidget.h"

#include <QColor>
#include <QHash>
#include <QStringList>

class C2DBarGraph;

// A live bar chart of the latest value of each chosen metric, one group of
// bars per node. The base of the aggregate graphs, which share its node and
// metric lists and its record parsing.
class CSystemWidePerNodeTotalsGraph : public CGraphWidget
{
    Q_OBJECT
public:
    explicit CSystemWidePerNodeTotalsGraph(QWidget *parent = nullptr);

    // Configuration; ignored once built.
    void setNodeCount(unsigned n);
    void setNodeId(unsigned i, int id);
    void setFirstNodeId(int id) { setNodeId(0, id); }
    void setMetricCount(unsigned n);
    void setMetricId(int i, unsigned id);
    void setMetricName(unsigned i, const QString &name);

    unsigned nodeCount() const { return m_nodeCount; }
    int nodeIdAt(unsigned i) const;
    unsigned metricCount() const { return m_metricCount; }
    unsigned metricId(int i) const;
    QString metricName(int i) const;
    // 0 when no metric has the id.
    int metricIndex(unsigned id) const;
    bool hasMetric(unsigned id) const;

    QList<unsigned> metricIds() const override;
    void processRecordText(const QString &record) override;
    void processMetricValue(int node, int metric, double value, qint64 time, bool finished) override;
    void build() override;

    // The colour of metric i: sixteen, then over again.
    static QColor seriesColor(int i);

    // The chart, once built.
    C2DBarGraph *barGraph() const { return m_barGraph; }

protected:
    QList<unsigned> m_metricIds;
    QList<int> m_nodeIds;
    QStringList m_metricNames;
    unsigned m_nodeCount = 0;
    unsigned m_metricCount = 0;

private:
    C2DBarGraph *m_barGraph = nullptr;
    // Node id to its row, filled once the rows are sorted: a value finds its
    // bar without walking every node.
    QHash<int, unsigned> m_rowOfNode;
};
