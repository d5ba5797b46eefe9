#include "Visualizer/Graphs/C2DBarGraph.h"

#include "Analyzer/CColorGradient.h"
#include "Visualizer/Graphs/CGraphDataSet.h"
#include "Visualizer/Graphs/CGraphSettings.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const QColor kFlatOutline(0, 0, 11);
const QColor kLabelColour(0, 0, 6);
const QColor kTickColour(0, 0, 5);

// The rows [first, last) whose groups can reach the painter's device and
// clip: a graph of thousands of nodes in a scroll area, painted through a
// buffer of the visible part, draws only what can be seen.
void visibleRows(QPainter *painter, double left, double step, unsigned count, unsigned *first, unsigned *last)
{
    *first = 0;
    *last = count;
    const QPaintDevice *device = painter->device();
    bool invertible = false;
    const QTransform toLogical = painter->combinedTransform().inverted(&invertible);
    if (!device || !invertible || !(step > 0))
        return;
    QRectF area = toLogical.mapRect(QRectF(0, 0, device->width(), device->height()));
    if (painter->hasClipping())
        area = area.intersected(painter->clipBoundingRect());
    const double from = std::floor((area.left() - left) / step) - 1;
    const double to = std::ceil((area.right() - left) / step) + 1;
    if (!std::isfinite(from) || !std::isfinite(to))
        return;
    *first = unsigned(std::clamp(from, 0.0, double(count)));
    *last = unsigned(std::clamp(to, double(*first), double(count)));
}
} // namespace

C2DBarGraph::C2DBarGraph(QWidget *parent)
    : C2DGraph(parent)
{
}

void C2DBarGraph::applySettings(const CGraphSettings &settings)
{
    C2DGraph::applySettings(settings);
    m_shadeMode = settings.value(CGraphSettings::BarShadesEnabled).toBool()
        ? settings.value(CGraphSettings::BarShadeMode).toInt()
        : Flat;
}

void C2DBarGraph::setShadeMode(int mode)
{
    m_shadeMode = mode;
}

void C2DBarGraph::drawShadedRect(QPainter *painter, const QRect &r, const QColor &a, const QColor &d, bool across,
                                 bool pipe)
{
    const int s = across ? r.right() - r.left() : r.bottom() - r.top();
    if (s < 0)
        return;
    const int n = s + 1;
    // A pipe ramps over half the lines and back, so both edges are light and
    // the middle darkest.
    const int half = n / 2 + 1;
    const CColorGradient gradient(a, d, pipe ? half : n);
    for (int i = 0; i < n; ++i) {
        painter->setPen(gradient.colorAt(!pipe || i < half ? i : n - 1 - i));
        if (across)
            painter->drawLine(r.left() + i, r.top(), r.left() + i, r.bottom());
        else
            painter->drawLine(r.left(), r.top() + i, r.right(), r.top() + i);
    }
    painter->setPen(Qt::black);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(r);
}

void C2DBarGraph::drawData(QPainter *painter, const QRect &p)
{
    const QList<int> &shown = shownSeries();
    if (!dataSet() || shown.isEmpty() || !hasSeries(shown.first()))
        return;
    const unsigned c = dataSet()->series(shown.first())->length();
    const int m = int(shown.size()) - 1;

    // Room for every group, so a scroll area around the graph scrolls when
    // there are many of them.
    const qint64 wanted = 2 * (qint64(m_gap) + 10 * qint64(c) * m);
    const int minimum = int(std::min<qint64>(wanted, QWIDGETSIZE_MAX));
    if (minimumWidth() != minimum)
        setMinimumWidth(minimum);

    // No groups, or a Y scale without a span (fewer than two Y intervals and
    // one value throughout): the frame stays empty.
    const double ySpan = yMax() - yMin();
    if (c == 0 || m < 1 || !(ySpan > 0) || !std::isfinite(ySpan))
        return;
    const double step = double(p.right() - p.left() + 1) / c;
    const double bw = (step - 2 * m_gap) / m;
    const int xSeries = shown.first();
    const int height = p.bottom() - p.top() + 1;

    unsigned first = 0;
    unsigned last = c;
    visibleRows(painter, p.left(), step, c, &first, &last);
    int slot = 0;
    for (unsigned t = first; t < last; ++t) {
        const double xv = dataSet()->value(t, xSeries);
        for (int i = 0; i < m; ++i) {
            const int s = shown.at(i + 1);
            if (!hasSeries(s))
                continue;
            const double v = dataSet()->value(t, s);
            // A zero leaves its place in the group empty, without a tool tip.
            if (v == 0 || !std::isfinite(v))
                continue;
            const int left = p.left() + toPixel(step * t + m_gap + bw * i);
            const int right = left + toPixel(bw) - 1;
            const int top = p.bottom() - toPixel(height / ySpan * (v - yMin()));
            const QRect bar(QPoint(left, top), QPoint(right - 1, p.bottom() - 1));
            // Groups too narrow for a bar of a pixel draw nothing.
            if (bar.width() <= 0)
                continue;
            const QColor colour = dataSet()->seriesColor(s);
            if (m_shadeMode >= VerticalGradient && m_shadeMode <= HorizontalPipe) {
                drawShadedRect(painter, bar, colour, scaleColor(colour, m_shadeFactor),
                               m_shadeMode == HorizontalGradient || m_shadeMode == HorizontalPipe,
                               m_shadeMode == VerticalPipe || m_shadeMode == HorizontalPipe);
            } else {
                painter->fillRect(bar, colour);
                painter->setPen(kFlatOutline);
                painter->setBrush(Qt::NoBrush);
                painter->drawRect(bar);
            }
            addRectToolTip(bar, pointToolTip(xv, v), slot++);
        }
    }
}

void C2DBarGraph::drawXLabels(QPainter *painter, const QRect &b)
{
    const QList<int> &shown = shownSeries();
    if (!dataSet() || shown.isEmpty() || !hasSeries(shown.first()))
        return;
    const CGraphSeries *x = dataSet()->series(shown.first());
    const unsigned c = x->length();
    if (c == 0)
        return;
    const double step = double(b.right() - b.left() + 1) / c;
    const int tickLength = (b.bottom() - b.top() + 1) / 2;

    unsigned first = 0;
    unsigned last = c;
    visibleRows(painter, b.left(), step, c, &first, &last);
    for (unsigned d = first; d < last; ++d) {
        const int left = toPixel(step * d + b.left());
        const QRect box(QPoint(left, b.top()), QPoint(left + toPixel(step) - 1, b.bottom()));
        painter->setPen(kLabelColour);
        painter->drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, QString::number(x->intAt(int(d))));
        painter->setPen(kTickColour);
        painter->drawLine(box.left(), b.top(), box.left(), b.top() + tickLength);
    }
    // Closes the last box.
    const int end = toPixel(step * (c - 1) + b.left()) + toPixel(step);
    painter->setPen(kTickColour);
    painter->drawLine(end, b.top(), end, b.top() + tickLength);
}
