/*
 * Draws merged graphs as coloured polylines with axes, labels and grid, scaled to the window that
 * a thumbnail selects. The complete lines supply the legend, the settings and the largest Y value,
 * while the shown lines and the ranges supply what is plotted. Each painting method flips the
 * painter so that Y grows upwards and puts the origin 120 pixels from the left and 80 from the
 * bottom, leaving a plot of width - 160 by height - 160. Grid, axis and curves must keep these
 * same offsets, or they no longer line up.
 */
#include "Analyzer/SLineGraphView.h"

#include "Analyzer/SAnalyzerApp.h"
#include "Analyzer/SLegendView.h"
#include "Analyzer/SThumbnailLineView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Rejects NaN, infinite and very distant pixel positions, which come from bad values or extreme
// zoom, before they reach the painter.
bool drawable(const QPointF &p)
{
    constexpr double far = SGraphView::kFar;
    return std::isfinite(p.x()) && std::isfinite(p.y()) && std::fabs(p.x()) < far && std::fabs(p.y()) < far;
}

} // namespace

SLineGraphView::SLineGraphView(QWidget *parent)
    : SGraphView(parent)
{
    m_settings->setGraphType(2);
    setMinimumSize(185, 185);
}

void SLineGraphView::setThumbnailUpdatedGraphData(const Thumbnail2LineGraph &data)
{
    // This already requests a drawing with the previous ranges, so the drawGraph at the end is
    // needed for lines and ranges to be used together.
    setGraphViewData(data.data);
    m_xRange = data.xRange;
    m_yRange = data.yRange;
    m_yMin = data.yMin;
    m_yLabelFactor = data.yLabelFactor;
    drawGraph();
}

void SLineGraphView::setGraphViewData(const QList<LineData> &lines)
{
    m_shownLines = lines;
    orderLabels();
    drawGraph();
}

void SLineGraphView::setCompleteGraphData(const QList<LineData> &lines, const LegendDataVector &legend,
                                          const SGraphViewSetting &settings)
{
    m_completeLines = lines;
    *m_settings = settings;
    setLegendData(legend);
    m_maxSum = 0.0;
    // Takes the largest finite Y value over all lines. NaN fails the comparison and infinity fails
    // isfinite. If nothing is above zero, the maximum becomes 1, so the Y ticks never work from a
    // zero maximum.
    for (const LineData &line : lines)
        for (const LinePoint &point : line.points)
            if (point.y > m_maxSum && std::isfinite(point.y))
                m_maxSum = point.y;
    if (m_maxSum == 0.0)
        m_maxSum = 1.0;
    drawGraph();
}

void SLineGraphView::orderLabels()
{
    m_labels.clear();
    m_labelX.clear();
    for (const LineData &line : std::as_const(m_shownLines)) {
        for (const LinePoint &point : line.points) {
            // The first point with a label fixes its X position; later points with that label, in
            // this or another line, do not move it.
            if (!m_labelX.contains(point.label)) {
                m_labelX.insert(point.label, point.x);
                m_labels.append(point.label);
            }
        }
    }
    // Sorting changes only the list; positions are looked up by label in m_labelX, so they stay
    // correct.
    SThumbnailLineView::orderLabels(m_labels);
}

QStringList SLineGraphView::xLabels() const
{
    return m_labels;
}

void SLineGraphView::drawAxisWithLabel(QPainter &painter)
{
    const int W = width();
    const int H = height();
    const QColor xColor = xAxisColor();
    const QFontMetrics metrics(painter.font());

    painter.save();
    // Set before the flip, so this is in widget coordinates and cuts off the rightmost 30 pixels.
    painter.setClipRect(QRect(0, 0, W - 30, H));
    painter.translate(0, H);
    painter.scale(1, -1);
    painter.translate(120, 80);
    painter.setPen(QPen(yAxisColor(), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(QPointF(-1, 0), QPointF(-1, H - 160));
    painter.setPen(QPen(xColor, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(QPointF(0, -1), QPointF(W, -1));

    if (m_xRange != 0 && !m_labels.isEmpty()) {
        painter.setPen(QPen(xColor, 1));
        // The last label after sorting serves as the width for every label, both for centring and
        // for the overlap test.
        const int lw = metrics.horizontalAdvance(shownLabel(m_labels.last()));
        const double s = (W - 160) / m_xRange;
        double previous = -1000;
        for (int i = 0; i < m_labels.size(); ++i) {
            const double x = m_labelX.value(m_labels[i]) * s;
            // Written as a negated range test so that a NaN position is skipped too.
            if (!(x >= 0 && x <= W - 160))
                continue;
            // A label needs its width plus more than 10 pixels from the last accepted one. With a
            // width of 30 and the previous label at 100, x must exceed 140. Otherwise only a short
            // tick is drawn, except that the last label is written regardless. The start value of
            // -1000 lets the first label through.
            if (lw < x - previous - 10) {
                drawUprightText(painter, x - lw / 2.0, -25, shownLabel(m_labels[i]));
                previous = x;
                painter.drawLine(QPointF(x, -1), QPointF(x, -7));
            } else {
                if (i == m_labels.size() - 1)
                    drawUprightText(painter, x - lw / 2.0, -25, shownLabel(m_labels[i]));
                painter.drawLine(QPointF(x, -1), QPointF(x, -3));
            }
        }
    }
    drawYLabels(painter, m_maxSum, false);
    painter.restore();

    drawRotatedTitle(painter, tr("Trends for multiple metrics"), 0, false);

    auto *app = SAnalyzerApp::existingInstance();
    // Checked in order of priority: experiments, then addresses, then node names. Node names also
    // need a running application with that action enabled; otherwise the title is the node id.
    if (m_experimentAxis)
        m_xAxisTitle = tr("Experiments");
    else if (m_byIpAddress)
        m_xAxisTitle = tr("IP Address(s)");
    else if (m_showNodeNames && app && app->isNodeNameActionEnabled())
        m_xAxisTitle = tr("Node Name");
    else
        m_xAxisTitle = tr("Node Id");
    drawXAxisTitle(painter, m_xAxisTitle);
}

void SLineGraphView::drawGrid(QPainter &painter)
{
    const int W = width();
    const int H = height();
    painter.save();
    painter.translate(0, H);
    painter.scale(1, -1);
    painter.translate(80, 80);
    // The clip is set 40 pixels before the final origin, so after the next translate it starts at
    // X 0 of the plot.
    painter.setClipRect(QRect(QPoint(40, 0), QPoint(W - 111, H - 161)));
    painter.translate(40, 0);
    QColor gridColor = Qt::lightGray;
    // A light gray grid would vanish on a light gray background.
    if (m_settings->flatColor() == QColor(Qt::lightGray))
        gridColor = Qt::darkGray;
    painter.setPen(QPen(gridColor, 1));
    if (m_xRange != 0) {
        const double s = (W - 160) / m_xRange;
        // One line per distinct pixel column: points sharing a label share
        // their line.
        QList<int> columns;
        for (const LineData &line : std::as_const(m_shownLines))
            for (const LinePoint &point : line.points) {
                const double x = point.x * s;
                // The bound comes before the conversion to int, which a huge value would overflow.
                // Points at 9.8 and 10.2 both round to column 10 and give one line.
                if (std::isfinite(x) && x > -SGraphView::kFar && x < SGraphView::kFar)
                    columns.append(int(std::lround(x)));
            }
        std::sort(columns.begin(), columns.end());
        columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
        for (int x : std::as_const(columns))
            painter.drawLine(QPointF(x, 0), QPointF(x, H - 162));
    }
    if (m_yRange > 0) {
        const double s = (H - 160) / m_yRange;
        for (const YTick &t : yTicks(m_maxSum, s, m_yMin, m_yLabelFactor, H))
            painter.drawLine(QPointF(0, t.y), QPointF(W + 119, t.y));
    }
    painter.restore();
}

void SLineGraphView::drawLegend()
{
}

void SLineGraphView::slotCreateGraphPixmap(QPixmap &pixmap)
{
    // grab() renders the widget with its visible child widgets.
    pixmap = grab();
}

void SLineGraphView::drawGraphPreview(QPainter &painter)
{
    const int W = width();
    const int H = height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::black);
    drawBackground(painter);
    if (m_settings->showGrid())
        drawGrid(painter);
    // Grid and axis restore the painter they change, so the transform below starts from widget
    // coordinates again.
    drawAxisWithLabel(painter);

    if (m_xRange != 0 && m_yRange != 0) {
        painter.translate(0, H);
        painter.scale(1, -1);
        painter.translate(120, 80);
        const double sx = (W - 160) / m_xRange;
        const double sy = (H - 160) / m_yRange;
        painter.setClipRect(QRect(0, 0, W - 151, H - 161));
        // Only Y is shifted by a minimum; X values must already be relative to the left edge of
        // the window. With H 560, a Y range of 40 and a minimum of 10, the scale is 10 and a Y of
        // 25 lands at 150.
        const auto map = [&](const LinePoint &p) { return QPointF(p.x * sx, p.y * sy - sy * m_yMin); };
        for (int i = 0; i < m_shownLines.size(); ++i) {
            // The colour is looked up by position in the list, so legend ids must match the order
            // of the shown lines; a line without an entry is black.
            const QColor colour = m_legend->colorForId(i);
            painter.setPen(QPen(colour, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            painter.setBrush(colour);
            const QVector<LinePoint> &points = m_shownLines.at(i).points;
            for (int k = 0; k < points.size(); ++k) {
                if (std::isnan(points[k].x))
                    continue;
                const QPointF here = map(points[k]);
                if (!drawable(here))
                    continue;
                painter.drawEllipse(QRectF(here.x() - 2, here.y() - 2, 5, 5));
                if (k + 1 < points.size()) {
                    const QPointF next = map(points[k + 1]);
                    // A segment needs both ends drawable, so a bad point leaves a gap instead of
                    // joining its neighbours.
                    if (drawable(next))
                        painter.drawLine(here, next);
                }
            }
        }
        // Clipping ends here so that the frame is not cut by the curve area.
        painter.setClipping(false);
        painter.setPen(QColor(Qt::gray));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(0, 0, W - 152, H - 161));
    }
    painter.restore();
    drawLegend();
}

