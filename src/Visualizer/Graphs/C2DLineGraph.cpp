/*
 * Scales the rows of the shown series to pixels, joins them with lines, and places the X labels
 * with their ticks. drawXLabels rounds the X scale and stores it through setXScale, while drawData
 * reads xMin and xMax as they stand when it runs, so the labels have to come first for points and
 * labels to agree. Which labels fit is worked out in placeXLabels from text widths alone, without
 * a painter.
 */
#include "Visualizer/Graphs/C2DLineGraph.h"

#include "Visualizer/Graphs/CGraphDataSet.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

C2DLineGraph::C2DLineGraph(QWidget *parent)
    : C2DGraph(parent)
{
}

void C2DLineGraph::drawData(QPainter *painter, const QRect &p)
{
    const QList<int> &shown = shownSeries();
    if (!dataSet() || shown.size() < 2 || !hasSeries(shown.first()))
        return;
    // A scale without a span (fewer than two Y intervals and one value
    // throughout) has no place for the points: the frame stays empty.
    const double xSpan = xMax() - xMin();
    const double ySpan = yMax() - yMin();
    // The negated tests also catch NaN, for which every comparison is false.
    if (!(xSpan > 0) || !(ySpan > 0) || !std::isfinite(xSpan) || !std::isfinite(ySpan))
        return;
    // Pixels per unit: a plot 200 wide from left edge 50 with a scale of 0 to 10 gives sx = 20, so
    // x = 5 lands on pixel 150. Y runs upwards, so yMin maps to bottom + 1 and yMax to top.
    const double sx = (p.right() - p.left() + 1) / xSpan;
    const double sy = (p.bottom() - p.top() + 1) / ySpan;
    const int xSeries = shown.first();

    painter->setBrush(Qt::NoBrush);
    // Counts on across all series, so the points of one do not overwrite the tool tips of another.
    int slot = 0;
    for (int k = 1; k < shown.size(); ++k) {
        const int s = shown.at(k);
        if (!hasSeries(s))
            continue;
        const QColor colour = dataSet()->seriesColor(s);
        painter->setPen(QPen(colour));
        const unsigned rows = dataSet()->series(s)->length();
        QPoint previous;
        for (unsigned g = 0; g < rows; ++g) {
            const double xv = dataSet()->value(g, xSeries);
            const double yv = dataSet()->value(g, s);
            const QPoint point(toPixel((xv - xMin()) * sx + p.left()), toPixel(p.bottom() + 1 - (yv - yMin()) * sy));
            if (g > 0)
                painter->drawLine(previous, point);
            painter->fillRect(QRect(point.x() - 1, point.y() - 1, 3, 3), colour);
            addPointToolTip(point, pointToolTip(xv, yv), slot++);
            previous = point;
        }
    }
}

void C2DLineGraph::drawXLabels(QPainter *painter, const QRect &b)
{
    const QList<int> &xGrid = xGridPositions();
    const QList<int> &yGrid = yGridPositions();
    if (xGrid.size() < xIntervals() || yGrid.size() < yIntervals())
        return;
    double low = xMin();
    double high = xMax();
    const QStringList labels = makeAxisLabels(xIntervals(), &low, &high);
    // Stored before the early return below, so the scale is kept even when no labels are drawn.
    setXScale(low, high);
    if (labels.isEmpty() || xGrid.isEmpty())
        return;

    const QFontMetrics metrics = painter->fontMetrics();
    QList<int> widths;
    for (const QString &label : labels)
        widths.append(metrics.horizontalAdvance(label));
    // Labels exist only for two or more intervals, so this never divides by zero.
    const double dx = double(b.width() - 1) / xIntervals();
    const int n = int(labels.size());
    // Ticks hang below the bottom grid line; without horizontal lines they
    // hang below the plot.
    const int base = yGrid.isEmpty() ? plotRect().bottom() : yGrid.last();
    for (const XLabelPlace &place : placeXLabels(widths, dx, b.left(), b.right(), int(xGrid.size()) - 1)) {
        const int w = widths.at(place.index);
        painter->drawText(QRect(QPoint(place.left, b.top()), QPoint(place.left + w - 1, b.bottom())),
                          Qt::AlignHCenter, labels.at(place.index));
        const int x = place.index == 0 ? xGrid.first() : place.index == n - 1 ? xGrid.last() : xGrid.at(place.index);
        painter->drawLine(x, base, x, base + 3);
    }
}

QList<C2DLineGraph::XLabelPlace> C2DLineGraph::placeXLabels(const QList<int> &widths, double dx, int bandLeft,
                                                          int bandRight, int middleLimit)
{
    QList<XLabelPlace> places;
    const int n = int(widths.size());
    if (n == 0)
        return places;
    const int w0 = widths.first();
    places.append({0, bandLeft - w0 / 2});
    int used = w0 / 2 + 5;
    if (n == 1)
        return places;
    const int wl = widths.last();
    places.append({n - 1, toPixel((n - 1) * dx + bandLeft - wl / 2)});
    const int reserved = wl / 2 + 5;

    for (int i = 1; i <= n - 2 && i < middleLimit; ++i) {
        const int wi = widths.at(i);
        const int x = toPixel(i * dx + bandLeft - wi / 2);
        // With widths of 20, dx 25 and a band from 0 to 100, label 1 would start at 15, which is
        // not past used = 15, and is skipped. Label 2 starts at 40 and fits, used becomes 65, and
        // label 3 at 65 is skipped.
        if (bandLeft + used < x && x + wi < bandRight - reserved + 1) {
            places.append({i, x});
            used = (x + wi - 1) + 6 - bandLeft;
        }
    }
    return places;
}
