/*
 * Draws a small line graph into a pixmap and hands the part under the marker, converted to pixels,
 * to whoever listens to its signals. New data goes through setGraphData, which indexes the point
 * labels, finds the y range, renders the pixmap and then calls updateView. Drawing and hand-over
 * both place a point by its label's index times pitch() and by the same value-per-pixel scale, so
 * the index, m_xCount and m_yMax must be current before either runs. Marker handling, painting and
 * resizing come from the base class.
 */
#include "Analyzer/SThumbnailLineView.h"

#include "Analyzer/SLegendView.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

SThumbnailLineView::SThumbnailLineView()
{
    m_settings.setGraphType(2);
    m_minMarkerWidth = 10;
    setMinimumSize(30, 30);
}

// Sorts pairs of number and label, then writes the labels back in place. {"10", "x", "2", "-1"}
// gets the keys 10, 0, 2, -1 and becomes "-1", "x", "2", "10".
void SThumbnailLineView::orderLabels(QStringList &labels)
{
    // Each label's number is read once, not at every comparison.
    QList<std::pair<qlonglong, QString>> keyed;
    keyed.reserve(labels.size());
    for (const QString &label : std::as_const(labels)) {
        bool ok = false;
        const qlonglong value = label.toLongLong(&ok);
        keyed.append({ok ? value : 0, label});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (qsizetype i = 0; i < keyed.size(); ++i)
        labels[i] = keyed[i].second;
}

// Labels met in earlier calls stay in the index, so the axis can gain positions here but not lose
// them.
void SThumbnailLineView::setGraphData(const QList<LineData> &lines, const LegendDataVector &legend,
                                      const SGraphViewSetting &settings)
{
    m_settings = settings;
    m_settings.setLegendData(legend);
    emit updateGraphCompleteData(lines, legend, settings);
    m_lines = lines;
    m_legendView->setLegendData(legend);

    bool added = false;
    for (const LineData &line : lines) {
        for (const LinePoint &point : line.points) {
            if (!m_labelIndex.contains(point.label)) {
                // The -1 only marks the label as seen, so a repeat is not appended twice; the real
                // index is known after sorting.
                m_labelIndex.insert(point.label, -1);
                m_xLabels.append(point.label);
                added = true;
            }
        }
    }
    // One new label can shift all those behind it, so the whole index is rewritten.
    if (added) {
        orderLabels(m_xLabels);
        for (int i = 0; i < m_xLabels.size(); ++i)
            m_labelIndex[m_xLabels[i]] = i;
    }
    // Counts the gaps between labels, not the labels: five labels give 4. The minimum of 1 keeps
    // pitch() from dividing by zero.
    m_xCount = std::max(1, int(m_xLabels.size()) - 1);

    double largest = 0.0;
    for (const LineData &line : std::as_const(m_lines))
        for (const LinePoint &point : line.points)
            if (point.y > largest && std::isfinite(point.y))
                largest = point.y;
    // A fifth of headroom above the highest point: 50 gives 60. Without a positive finite value
    // the range is 1.0, so the scale stays above zero.
    m_yMax = largest > 0 ? largest * 1.2 : 1.0;

    renderImage();
    update();
    updateView();
}

// At width 220 with five labels this is 200 / 4 = 50 pixels.
double SThumbnailLineView::pitch() const
{
    return double(width() - 20) / m_xCount;
}

// Sends all lines, also the points outside the marker, with x counted from the marker's left edge.
// With a pitch of 50 and the marker at 60, label index 2 lands at 100 - 60 + 10 = 50.
void SThumbnailLineView::updateView()
{
    const int H = height();
    const double p = pitch();
    const double scale = m_yMax / std::max(1, H - 20);

    const Range range = visibleRange();
    const double left = range.left;

    QList<LineData> copied;
    copied.reserve(m_lines.size());
    for (const LineData &line : std::as_const(m_lines)) {
        LineData out;
        out.points.reserve(line.points.size());
        for (const LinePoint &point : line.points) {
            const int k = m_labelIndex.value(point.label, -1);
            if (k < 0)
                continue;
            out.points.append({point.label, k * p - left + 10, point.y / scale});
        }
        // A line without points is appended too, so list positions still match m_lines.
        copied.append(out);
    }

    Thumbnail2LineGraph handOver;
    handOver.data = copied;
    handOver.xRange = range.width;
    handOver.yRange = range.height;
    // Height of the marker's lower edge above the x axis, in pixels: H = 120 and bottom = 90 give
    // 20.
    handOver.yMin = H - range.bottom - 10;
    handOver.yLabelFactor = scale;
    emit updateGraphViewData(handOver);
}

void SThumbnailLineView::renderImage()
{
    if (width() <= 0 || height() <= 0)
        return;
    m_image = QPixmap(size());
    QPainter painter(&m_image);
    drawBackgroundAndGrid(painter);
    drawThumbnailAxes(painter);
    drawLines(painter);
}

void SThumbnailLineView::drawBackgroundAndGrid(QPainter &painter)
{
    const int W = width();
    const int H = height();
    fillBackground(painter);
    painter.setPen(gridColor());
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(10, 10, W - 20, H - 20));
    painter.save();
    // Moves the origin to the plot's lower left corner and turns y upwards, until restore().
    painter.translate(10, H - 10);
    painter.scale(1, -1);
    const double p = pitch();
    // Positions closer than a pixel share one line.
    double previous = -1;
    for (int k = 0; k < m_xLabels.size(); ++k) {
        const double x = k * p;
        if (k > 0 && x - previous < 1)
            continue;
        if (m_settings.showGrid())
            painter.drawLine(QPointF(x, 0), QPointF(x, H - 20));
        painter.drawLine(QPointF(x, 0), QPointF(x, -3));
        // Advances only when a line was drawn: at a pitch of 0.4, indexes 0 and 3 are drawn, 1 and
        // 2 skipped.
        previous = x;
    }
    // The pixels per unit of value serve as grid step if they fall in 21 to 50, otherwise 20 does.
    // H = 120 and m_yMax = 3 give 34.
    double D = std::ceil((H - 20) / m_yMax);
    if (!(D > 20 && D <= 50))
        D = 20;
    for (double y = D; y < H - 20; y += D) {
        if (m_settings.showGrid())
            painter.drawLine(QPointF(0, y), QPointF(W - 20, y));
        painter.drawLine(QPointF(-3, y), QPointF(0, y));
    }
    painter.restore();
}

void SThumbnailLineView::drawLines(QPainter &painter)
{
    const int H = height();
    const double p = pitch();
    const double scale = m_yMax / std::max(1, H - 20);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(10, H - 10);
    painter.scale(1, -1);
    for (int i = 0; i < m_lines.size(); ++i) {
        const QColor colour = m_legendView->colorForId(i);
        painter.setPen(colour);
        painter.setBrush(colour);
        QPointF previous;
        bool havePrevious = false;
        for (const LinePoint &point : m_lines.at(i).points) {
            const int k = m_labelIndex.value(point.label, -1);
            const double y = point.y / scale;
            if (k < 0 || !std::isfinite(y)) {
                // A point that can't be placed breaks the line, so its neighbours are not joined
                // across the gap.
                havePrevious = false;
                continue;
            }
            // Far beyond the widget is as good as infinitely far.
            const QPointF here(k * p, std::clamp(y, -1e6, 1e6));
            painter.drawEllipse(here, 2.5, 2.5);
            if (havePrevious)
                painter.drawLine(previous, here);
            previous = here;
            havePrevious = true;
        }
    }
    painter.restore();
}
