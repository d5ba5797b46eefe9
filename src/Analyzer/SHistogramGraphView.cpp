/*
 * Paints a histogram whose bins are stacks of coloured segments, and answers tooltips for them.
 * Two data sets meet here: the complete one fixes the tick numbering and step, while the shown
 * one, delivered with its ranges, fixes the bars and the zoom. Both setters only store and request
 * a repaint, which runs background, grid, axes, bars and frame in that order. Grid and axes take
 * their ticks from the same functions, so lines and labels agree. The plot origin lies 120 pixels
 * from the left and 80 from the bottom, and the tooltip code repeats that geometry.
 */
#include "Analyzer/SHistogramGraphView.h"

#include "Analyzer/CColorGradient.h"
#include "Analyzer/SLegendView.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// Limits a coordinate to the drawable range. NaN passes through std::clamp unchanged, so callers
// check for finite values first.
double bounded(double v)
{
    return std::clamp(v, -SGraphView::kFar, SGraphView::kFar);
}

} // namespace

SHistogramGraphView::SHistogramGraphView(QWidget *parent)
    : SGraphView(parent)
{
    m_settings->setGraphType(1);
    setMinimumSize(185, 185);
    setToolTip(QString());
}

// Bars and ranges belong together: positions in the data are scaled by xRange and yRange, so all
// are replaced before the repaint is requested.
void SHistogramGraphView::setThumbnailUpdatedGraphData(const Thumbnail2NewHistogramGraph &data)
{
    setGraphViewData(data.data);
    m_xRange = data.xRange;
    m_yRange = data.yRange;
    m_binDrawWidth = data.binDrawWidth;
    m_yMin = data.yMin;
    m_xMin = data.xMin;
    m_xSpan = data.xSpan;
    m_yLabelFactor = data.yLabelFactor;
    drawGraph();
}

void SHistogramGraphView::setGraphViewData(const NewHistogramDataVector &bins)
{
    m_shownData = bins;
}

void SHistogramGraphView::setCompleteGraphData(const NewHistogramDataVector &bins, const LegendDataVector &legend,
                                               const SGraphViewSetting &settings, double binWidth)
{
    m_completeData = bins;
    m_binWidth = binWidth;
    setLegendData(legend);
    *m_settings = settings;
    // Must follow the assignment above, which would otherwise overwrite the legend with the one in
    // the settings.
    m_settings->setLegendData(legend);
    // Taken over the complete bins, not the shown ones, so zooming leaves the Y step alone until
    // its ticks stand more than 100 pixels apart.
    m_maxSum = largestTotal(bins);
    drawGraph();
}

// Returns pixels from the Y axis, reading xPos as the left edge of the bin. With a width of 660
// and an xRange of 100 the scale is 5, so xPos 10 and a draw width of 4 give 50 + 10 = 60. A bad
// index or range gives 0.
double SHistogramGraphView::binCentre(int i) const
{
    const int W = width();
    if (i < 0 || i >= m_shownData.size() || !(m_xRange > 0))
        return 0.0;
    const double s = (W - 160) / m_xRange;
    const double d = s * m_shownData.at(i).xPos;
    const double c = s * m_binDrawWidth;
    return d + c / 2;
}

QVector<SHistogramGraphView::XTick> SHistogramGraphView::xTicks(const QFontMetrics &metrics) const
{
    QVector<XTick> ticks;
    const int W = width();
    if (!(m_xRange > 0))
        return ticks;
    // Takes the count from the last bin, which relies on the bins being ordered by interval.
    const double N = m_completeData.isEmpty() ? 1.0 : m_completeData.last().interval + 1;
    if (!(N > 0) || !std::isfinite(N))
        return ticks;
    // Large histograms are walked in strides: 12345 intervals give k = 12 and about a thousand
    // steps.
    const double k = N > 5000 ? std::floor(N / 1000) : 1.0;
    const double s = (W - 160) / m_xRange;
    const double advance = s * m_xSpan / N * k;
    // Position of the first tick, negative when the view is zoomed in past the start. Ticks left
    // of the axis are walked over but not stored.
    double A = -(m_xMin * s);
    if (!std::isfinite(A) || !std::isfinite(advance))
        return ticks;
    // One width, that of the largest number, is reserved for every label. drawAxisWithLabel
    // repeats this formula to centre the text, so the two must stay equal.
    const int lw = metrics.horizontalAdvance(QString::number(N, 'g', 6)) + 4;
    double lastConsidered = -1e300;
    double previousLabelLeft = -1000;
    // At most about 5000 steps: k grows with N beyond 5000 bins.
    for (double u = 0; u <= N; u += k) {
        if (A > W - 80)
            break;
        if (A >= 0 && A > lastConsidered + 10) {
            XTick tick;
            tick.x = A;
            tick.value = (u - 1) * m_binWidth;
            // A label needs its own width plus 10 pixels after the previous label's left edge.
            // With lw 30 and ticks every 20 pixels, those at 0 and 60 are labelled and 20 and 40
            // stay short marks.
            if (lw < (A - lw / 2.0) - previousLabelLeft - 10) {
                tick.labelled = true;
                previousLabelLeft = A - lw / 2.0;
            }
            ticks.append(tick);
            lastConsidered = A;
        }
        A += advance;
        // Without forward movement every later tick would fall on the same spot, so one pass is
        // enough.
        if (!(advance > 0))
            break;
    }
    return ticks;
}

void SHistogramGraphView::drawAxisWithLabel(QPainter &painter)
{
    const int W = width();
    const int H = height();
    const QColor yColor = yAxisColor();
    const QColor xColor = xAxisColor();
    const QFontMetrics metrics(painter.font());

    painter.save();
    // Set before the transforms, so it is in widget coordinates; it also cuts the X axis line,
    // which is drawn longer than the widget.
    painter.setClipRect(QRect(0, 0, W - 30, H));
    // These three steps put the origin at the lower left corner of the plot with Y pointing up.
    // Tick and label positions below are in that frame.
    painter.translate(0, H);
    painter.scale(1, -1);
    painter.translate(120, 80);
    painter.setPen(QPen(yColor, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(QPointF(-1, 0), QPointF(-1, H - 160));
    painter.setPen(QPen(xColor, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(QPointF(0, -1), QPointF(W + 130, -1));

    painter.setPen(QPen(xColor, 1));
    const int lw = metrics.horizontalAdvance(QString::number(
                       m_completeData.isEmpty() ? 1.0 : m_completeData.last().interval + 1, 'g', 6))
                   + 4;
    for (const XTick &tick : xTicks(metrics)) {
        if (tick.labelled) {
            drawUprightText(painter, tick.x - lw / 2.0, -25, QString::number(tick.value, 'g', 6));
            painter.drawLine(QPointF(tick.x, -1), QPointF(tick.x, -7));
        } else {
            painter.drawLine(QPointF(tick.x, -1), QPointF(tick.x, -3));
        }
    }
    drawYLabels(painter, m_maxSum, true);
    painter.restore();

    // Both titles are rebuilt at every paint, replacing whatever the title setters stored. They
    // are drawn after the restore because their helpers use widget coordinates.
    m_yAxisTitle = titleMetric(m_title) + QLatin1String(" count");
    drawRotatedTitle(painter, m_yAxisTitle, 160, true);
    m_xAxisTitle = tr("Interval(s)");
    drawXAxisTitle(painter, m_xAxisTitle);
}

void SHistogramGraphView::drawGrid(QPainter &painter)
{
    const int W = width();
    const int H = height();
    painter.save();
    painter.translate(0, H);
    painter.scale(1, -1);
    painter.translate(120, 80);
    painter.setClipRect(QRect(0, 0, W - 150, H - 160));
    QColor gridColor = Qt::lightGray;
    // Light grey lines would vanish on a flat background of the same colour.
    if (m_settings->backgroundShade() == 0 && m_settings->flatColor() == QColor(Qt::lightGray))
        gridColor = Qt::darkGray;
    painter.setPen(QPen(gridColor, 1, Qt::SolidLine));
    for (const XTick &tick : xTicks(QFontMetrics(painter.font())))
        if (tick.labelled)
            painter.drawLine(QPointF(tick.x, 0), QPointF(tick.x, H - 161));
    if (m_yRange > 0) {
        const double s = (H - 160) / m_yRange;
        // Every Y tick gets a line, including those too close together to carry a label, whereas
        // vertical lines follow labelled ticks only.
        for (const YTick &t : yTicks(m_maxSum, s, m_yMin, m_yLabelFactor, H, true))
            painter.drawLine(QPointF(0, t.y), QPointF(W - 152, t.y));
    }
    painter.restore();
}

// The legend is a child widget that paints itself, so nothing is added here.
void SHistogramGraphView::drawLegend()
{
}

void SHistogramGraphView::slotCreateGraphPixmap(QPixmap &pixmap)
{
    // Renders the widget with its visible children, the legend included, and replaces the caller's
    // pixmap.
    pixmap = grab();
}

void SHistogramGraphView::drawGraphPreview(QPainter &painter)
{
    const int W = width();
    const int H = height();
    painter.save();
    const bool gradient = m_settings->backgroundShade() == 1;
    // Set before drawBackground, which outlines the widget with the current pen.
    painter.setPen(gradient ? QColor(Qt::white) : contrastColor(m_settings->flatColor()));
    drawBackground(painter);
    if (m_settings->showGrid())
        drawGrid(painter);
    drawAxisWithLabel(painter);

    painter.translate(0, H);
    painter.scale(1, -1);
    painter.translate(120, 80);
    const QColor outline = yAxisColor();
    if (m_xRange > 0 && m_yRange > 0) {
        const double s = (H - 160) / m_yRange;
        // Bins span their interval on the scale of the X ticks, so a bin
        // stands between the two labels that bound it; at least a pixel wide.
        const double w = m_binDrawWidth * (W - 160) / m_xRange;
        painter.setClipRect(QRect(0, 0, W - 151, H - 161));
        for (int i = 0; i < m_shownData.size(); ++i) {
            // Starts at the height of the value zero, below the axis when yMin is positive; the
            // clip cuts off what lies outside the plot.
            double bottom = -(s * m_yMin);
            const double left = binCentre(i) - w / 2;
            const double width = std::max(w, 1.0);
            if (!std::isfinite(left) || !std::isfinite(width) || !std::isfinite(bottom)
                || std::fabs(left) > SGraphView::kFar)
                continue;
            for (const PortConData &seg : m_shownData.at(i).segments) {
                const double exact = seg.drawValue * s;
                // A segment under one pixel is skipped and does not raise the stack. Others are
                // cut to whole pixels, so 3.7 is drawn 3 high and the next segment starts at 3.
                if (!std::isfinite(exact) || !(exact >= 1))
                    continue;
                const double h = std::floor(std::min(exact, SGraphView::kFar));
                const QColor colour = m_legend->colorForId(seg.portConId);
                const QRectF r(left, bounded(bottom), width, h);
                if (width < 1) {
                    painter.setPen(outline);
                    painter.drawLine(QPointF(left, r.top()), QPointF(left, r.top() + h));
                } else {
                    if (m_settings->barShade()) {
                        // The shaded bar is a row of vertical lines, one for each whole pixel of
                        // width, running from the segment colour to a darker one.
                        const int steps = int(width);
                        CColorGradient ramp;
                        ramp.setColors(colour, colour.darker(300), steps);
                        for (int k = 0; k < steps; ++k) {
                            painter.setPen(ramp.colorAt(k));
                            const double x = std::floor(left + k + 1);
                            painter.drawLine(QPointF(x, r.top()), QPointF(x, r.top() + h));
                        }
                    } else {
                        painter.fillRect(r, colour);
                    }
                    // On a bar one pixel wide the outline would cover the colour.
                    if (width > 1) {
                        painter.setPen(outline);
                        painter.setBrush(Qt::transparent);
                        painter.drawRect(r);
                        painter.setBrush(QBrush(colour, Qt::SolidPattern));
                    }
                }
                bottom += h;
            }
        }
        // The frame comes last and unclipped, so it lies over the bar edges; it is drawn even when
        // there are no valid ranges.
        painter.setClipping(false);
    }
    painter.setPen(QColor(Qt::gray));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(0, 0, W - 152, H - 161));
    painter.restore();
    drawLegend();
}

// Repeats the bar layout in numbers instead of asking the painter, so changes to the origin or
// scales in drawGraphPreview must be made here too.
QString SHistogramGraphView::toolTipAt(QPoint pos) const
{
    const int W = width();
    const int H = height();
    if (!QRect(120, 80, W - 160, H - 160).contains(pos) || !(m_xRange > 0) || !(m_yRange > 0))
        return {};
    const double s = (W - 160) / m_xRange;
    const double vs = (H - 160) / m_yRange;
    const double x = pos.x();
    // Height above the X axis: with H 500 and a pointer at y 300 this is 120.
    const double yPlot = H - pos.y() - 80;
    const auto number = [](double v) { return QString::number(v, 'g', 6); };
    for (const NewHistogramData &bin : m_shownData) {
        const double p = bin.xPos * s;
        const double w = m_binDrawWidth * s;
        // The right edge is excluded, so a pointer on the border of two adjoining bins hits one of
        // them. The one pixel minimum matches the drawn width.
        const bool hit = p + 120 <= x && x < p + std::max(w, 1.0) + 120;
        if (!hit)
            continue;
        double top = -(vs * m_yMin);
        double total = 0.0;
        for (const PortConData &seg : bin.segments)
            total += seg.value;
        for (const PortConData &seg : bin.segments) {
            top += seg.drawValue * vs;
            // The first segment whose top passes the pointer is the one under it. With heights of
            // 50 and 40 and a pointer at 70, the tops are 50 and 90, so the second is reported. A
            // pointer above the whole stack finds nothing in this bin.
            if (top > yPlot)
                return QLatin1String("Interval: ") + number(bin.interval) + QLatin1String("\nFrequency : ")
                       + number(seg.value) + QLatin1String("\nTotal Value: ") + number(total);
        }
    }
    return {};
}
