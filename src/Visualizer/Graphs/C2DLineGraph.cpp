#include "Visualizer/Graphs/C2DLineGraph.h"

C2DLineGraph::C2DLineGraph(QWidget *parent)
    : C2DGraph(parent)
{
}

void C2DLineGraph::drawData(QPainter *, const QRect &)
{
}

void C2DLineGraph::drawXLabels(QPainter *, const QRect &)
{
}
