#include "Visualizer/Graphs/C2DBarGraph.h"

C2DBarGraph::C2DBarGraph(QWidget *parent)
    : C2DGraph(parent)
{
}

void C2DBarGraph::applySettings(const CGraphSettings &settings)
{
    C2DGraph::applySettings(settings);
}

void C2DBarGraph::setShadeMode(int mode)
{
    m_shadeMode = mode;
}

void C2DBarGraph::drawShadedRect(QPainter *, const QRect &, const QColor &, const QColor &, bool, bool)
{
}

void C2DBarGraph::drawData(QPainter *, const QRect &)
{
}

void C2DBarGraph::drawXLabels(QPainter *, const QRect &)
{
}
