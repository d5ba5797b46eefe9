/*
 * Draws the legend of a graph from its list of shown series and the names and colours in its data
 * set. The first shown entry is taken as the X series, so the loops start at 1 and the height
 * counts one row fewer. Painting relies on the size methods, so row spacing must change in both
 * places together.
 */
#include "Visualizer/Graphs/CLegendWidget.h"

#include "Visualizer/Graphs/CGraph.h"
#include "Visualizer/Graphs/CGraphDataSet.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

CLegendWidget::CLegendWidget(CGraph *graph, QWidget *parent)
    : CCustomWidgetForBackGround(parent)
    , m_graph(graph)
{
}

int CLegendWidget::rowHeight() const
{
    return std::max(QFontMetrics(font()).height(), 20);
}

int CLegendWidget::legendHeight() const
{
    if (!m_graph)
        return 0;
    // Four shown series give three rows, 60 pixels high at the minimum row height. An empty list
    // gives -1 and so a height of 0.
    const int rows = int(m_graph->shownSeries().size()) - 1;
    return rows > 0 ? rowHeight() * rows : 0;
}

int CLegendWidget::legendWidth() const
{
    if (!m_graph || m_graph->shownSeries().size() <= 1)
        return 0;
    const CGraphDataSet *data = m_graph->dataSet();
    int count = 0;
    if (data)
        data->dimensions(nullptr, &count);
    const QFontMetrics metrics(font());
    int widest = 0;
    const QList<int> &shown = m_graph->shownSeries();
    for (int k = 1; k < shown.size(); ++k) {
        if (shown.at(k) >= 0 && shown.at(k) < count)
            widest = std::max(widest, metrics.horizontalAdvance(data->seriesName(shown.at(k))));
    }
    return widest + 30;
}

void CLegendWidget::paintEvent(QPaintEvent *)
{
    if (!m_graph || m_graph->shownSeries().size() < 2)
        return;
    QPainter painter(this);
    paintBackground(painter);

    const CGraphDataSet *data = m_graph->dataSet();
    // Without a data set the count stays 0, so the range check in the loop skips each series
    // before data is used.
    int count = 0;
    if (data)
        data->dimensions(nullptr, &count);
    const int h = QFontMetrics(font()).height();
    const int row = std::max(h, 20);
    const int right = legendWidth() + 8;
    int top = (height() - legendHeight()) / 2;
    const QList<int> &shown = m_graph->shownSeries();
    for (int k = 1; k < shown.size(); ++k, top += row) {
        const int s = shown.at(k);
        // A skipped series still uses up its row, which keeps the drawing in line with
        // legendHeight().
        if (s < 0 || s >= count)
            continue;
        const QRect swatch(QPoint(5, top), QPoint(h + 4, top + h - 1));
        painter.fillRect(swatch, QBrush(data->seriesColor(s), Qt::SolidPattern));
        painter.setPen(m_borderColor);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(swatch);
        painter.setPen(m_textColor);
        painter.drawText(QRect(QPoint(h + 11, top), QPoint(right, top + h - 1)), Qt::AlignLeft | Qt::AlignVCenter,
                         data->seriesName(s));
    }
}
