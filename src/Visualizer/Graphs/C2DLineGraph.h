#pragma once

#include "Visualizer/Graphs/C2DGraph.h"

// Each shown Y series as a polyline against the X series, a small square at
// every point; the aggregate graphs plot metric totals over time with it.
class C2DLineGraph : public C2DGraph
{
    Q_OBJECT
public:
    explicit C2DLineGraph(QWidget *parent = nullptr);

protected:
    void drawData(QPainter *painter, const QRect &plot) override;
    void drawXLabels(QPainter *painter, const QRect &band) override;
};
