/*
 * Draws a histogram into a pixmap and sends the bins within the visible range on through a signal.
 * Both setGraphData overloads run the same course: setBins converts the bars and sets the value
 * scale, a signal carries the complete data, renderImage redraws the picture and updateView sends
 * the excerpt. Drawing and excerpt share m_bins and m_yMax, so setBins has to come first.
 * Horizontal positions in both rest on unit(), inside a margin of 10 pixels on each side.
 */
#include "Analyzer/SThumbnailHistogramView.h"

#include "Analyzer/SGraphView.h"
#include "Analyzer/SLegendView.h"

#include <QPainter>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace {

// Zero, negative, infinite and NaN widths all become 1.0; NaN fails the first comparison.
double validWidth(double width)
{
    return width > 0 && std::isfinite(width) ? width : 1.0;
}

} // namespace

SThumbnailHistogramView::SThumbnailHistogramView(double binWidth)
    : m_binWidth(validWidth(binWidth))
{
    m_settings.setGraphType(1);
    // The margins take 20 pixels each way, so this minimum leaves at least 10 for the plot and
    // keeps the spans used as divisors positive.
    setMinimumSize(30, 30);
}

SThumbnailHistogramView::~SThumbnailHistogramView()
{
    // The metric opened again as a histogram starts from these.
    if (QTreeWidgetItem *item = metricItem()) {
        item->setData(0, SMetricItemRole::BinWidth, m_binWidth);
        item->setData(0, SMetricItemRole::HistogramSettings, QVariant::fromValue(m_settings));
    }
}

void SThumbnailHistogramView::setMetricItem(QTreeWidgetItem *item)
{
    SThumbnailView::setMetricItem(item);
    if (!item)
        return;
    const QVariant stored = item->data(0, SMetricItemRole::HistogramSettings);
    // An item without stored settings yields an invalid variant; the type check then keeps the
    // current settings instead of replacing them with default ones.
    if (stored.metaType() == QMetaType::fromType<SGraphViewSetting>())
        slotUpdateGraphSettings(stored.value<SGraphViewSetting>());
}

void SThumbnailHistogramView::setBins(const GraphDataVector &bars, double binWidth)
{
    m_binWidth = validWidth(binWidth);
    m_bins.clear();
    m_bins.reserve(bars.size());
    for (const GraphData &bar : bars) {
        NewHistogramData bin;
        bool ok = false;
        // The label holds the interval number, which alone decides where the bin is drawn. A label
        // that is not an unsigned integer puts its bin at interval 0.
        const qulonglong interval = bar.label.toULongLong(&ok);
        bin.interval = ok ? double(interval) : 0.0;
        bin.xPos = 0;
        bin.segments = bar.segments;
        m_bins.append(bin);
    }
    const double largest = SGraphView::largestTotal(bars);
    // Leaves a fifth of headroom above the tallest bar: a largest total of 50 gives 60. The
    // fallback of 1.0 keeps later divisions by m_yMax valid when all totals are zero.
    m_yMax = largest == 0.0 || !std::isfinite(largest) ? 1.0 : largest * 1.2;
}

void SThumbnailHistogramView::setGraphData(const GraphDataVector &bars, const LegendDataVector &legend,
                                           const SGraphViewSetting &settings, double binWidth)
{
    m_settings = settings;
    m_settings.setLegendData(legend);
    setBins(bars, binWidth);
    emit updateGraphCompleteData(m_bins, legend, settings, m_binWidth);
    m_legendView->setLegendData(legend);
    renderImage();
    // The picture is rendered before updateView() because drawBins may widen or shift the marker.
    update();
    updateView();
}

// Replaces the bars only; the settings and the legend entries already held are sent along again.
void SThumbnailHistogramView::setGraphData(const GraphDataVector &bars, double binWidth)
{
    setBins(bars, binWidth);
    emit updateGraphCompleteData(m_bins, m_legendView->entries(), m_settings, m_binWidth);
    renderImage();
    update();
    updateView();
}

double SThumbnailHistogramView::lastInterval() const
{
    return m_bins.isEmpty() ? -1.0 : m_bins.last().interval;
}

// Pixels per interval. With a width of 220 and a last interval of 9, 200 / 10 gives 20 pixels, so
// interval 3 starts at 60. The last bin must carry the highest interval, or earlier ones would run
// past the right edge. Without bins, lastInterval() + 1 would be 0, hence the separate case.
double SThumbnailHistogramView::unit() const
{
    const double span = width() - 20;
    return m_bins.isEmpty() ? span : span / (lastInterval() + 1);
}

double SThumbnailHistogramView::drawnBinWidth() const
{
    // A bin is drawn as wide as the interval it counts, so neighbouring bins
    // touch and each spans its two interval labels.
    return unit();
}

void SThumbnailHistogramView::updateView()
{
    const int W = width();
    const int H = height();
    const double u = unit();
    const double bw = drawnBinWidth();
    // Value units per pixel: m_yMax 60 on a widget 120 high gives 60 / 100 = 0.6, so a value of 30
    // stands 50 pixels tall.
    const double scale = m_yMax / std::max(1, H - 20);

    const Range range = visibleRange();
    const double left = range.left;
    const double right = range.right;

    NewHistogramDataVector taken;
    for (const NewHistogramData &bin : std::as_const(m_bins)) {
        const double x = bin.interval * u;
        const double l = x + 10;
        const double r = x + 10 + bw;
        // Either edge inside the range is enough, so bins cut by its border are passed on too.
        if ((l >= left && l <= right) || (r >= left && r <= right)) {
            NewHistogramData copy = bin;
            // Equals l - left, the offset from the range's left edge; it is negative for a bin
            // that starts before it.
            copy.xPos = x - left + 10;
            // Only the copy is converted to pixels. m_bins has to stay in value units, since
            // drawBins applies the scale itself and later calls start from it again.
            for (PortConData &seg : copy.segments)
                seg.drawValue /= scale;
            taken.append(copy);
        }
    }
    // Must match the width computed in drawBins.
    m_minMarkerWidth = 10 + std::min(bw, 40.0);

    Thumbnail2NewHistogramGraph handOver;
    handOver.data = taken;
    handOver.xRange = range.width;
    handOver.yRange = range.height;
    handOver.binDrawWidth = bw;
    // Widget y grows downwards; this turns the range's bottom into a height above the baseline, 0
    // when it lies 10 pixels above the widget's lower edge.
    handOver.yMin = H - range.bottom - 10;
    handOver.xMin = left - 10;
    handOver.xSpan = W - 20;
    // Multiplying a pixel height by this factor gives the value back.
    handOver.yLabelFactor = scale;
    emit updateGraphViewData(handOver);
}

void SThumbnailHistogramView::renderImage()
{
    if (width() <= 0 || height() <= 0)
        return;
    // A new pixmap has undefined content, so the background goes first and the bins end up on top.
    m_image = QPixmap(size());
    QPainter painter(&m_image);
    drawBackgroundAndGrid(painter);
    drawAxes(painter);
    drawBins(painter);
}

void SThumbnailHistogramView::drawBackgroundAndGrid(QPainter &painter)
{
    const int W = width();
    const int H = height();
    fillBackground(painter);
    painter.setPen(gridColor());
    painter.setBrush(Qt::NoBrush);

    painter.save();
    // Moves the origin to the plot's lower left corner with y pointing up, until restore().
    painter.translate(10, H - 10);
    painter.scale(1, -1);
    const QFontMetrics metrics(painter.font());
    const double u = unit();
    const double span = W - 20;
    // One candidate per bin width, but the walk jumps straight to the first
    // bin far enough from the last mark: its length follows the pixels, not
    // the number of bins.
    if (u > 0 && std::isfinite(u)) {
        // Far enough left that the mark at 0 passes the gap test.
        double previous = -1e9;
        double k = 0;
        for (int guard = 0; guard < 100000; ++guard) {
            const double x = k * u;
            if (!(x <= span))
                break;
            // The label is only measured here, to keep marks as far apart as their texts would
            // need.
            const int gap = metrics.horizontalAdvance(QString::number(k * m_binWidth, 'g', 6)) + 4;
            if (x - previous < gap) {
                // With u = 5, a mark at 0 and a gap of 24, k jumps from 1 to ceil(24 / 5) = 5, at
                // x = 25. Taking at least k + 1 guarantees progress.
                k = std::max(k + 1, std::ceil((previous + gap) / u));
                continue;
            }
            if (m_settings.showGrid())
                painter.drawLine(QPointF(x, 0), QPointF(x, H - 20));
            painter.drawLine(QPointF(x, 0), QPointF(x, -3));
            previous = x;
            k += 1;
        }
    }
    const double pixelsPerValue = (H - 20) / m_yMax;
    // Aims at a twentieth of m_yMax, rounded up to a whole value. For 60 over 100 pixels that is 3
    // units or 5 pixels, too dense, so the step becomes 50. The negated test also catches NaN, and
    // a positive step lets the loop end.
    double F = std::ceil(m_yMax / 20) * pixelsPerValue;
    if (!(F > 10 && F <= 100))
        F = 50;
    for (double y = F; y < H - 20; y += F) {
        if (m_settings.showGrid())
            painter.drawLine(QPointF(0, y), QPointF(W - 20, y));
        painter.drawLine(QPointF(-3, y), QPointF(0, y));
    }
    painter.restore();
    painter.drawRect(QRect(10, 10, W - 20, H - 20));
}

void SThumbnailHistogramView::drawAxes(QPainter &painter)
{
    drawThumbnailAxes(painter);
}

void SThumbnailHistogramView::drawBins(QPainter &painter)
{
    const int W = width();
    const int H = height();
    const double u = unit();
    const double bw = drawnBinWidth();
    const double scale = m_yMax / std::max(1, H - 20);
    const QColor outline = outlineColor();

    // Keep the marker wide enough to hold one bin.
    const double widest = 10 + std::min(bw, 40.0);
    if (m_marker.width() > 0 && m_marker.width() < widest) {
        m_marker.setWidth(widest);
        // Widening may push the marker over the right margin. At W = 220, one at 190 widened to 35
        // would end at 225, so it moves back to 175.
        if (m_marker.right() > W - 10)
            m_marker.moveLeft(W - 10 - widest);
    }

    painter.save();
    painter.translate(10, H - 10);
    painter.scale(1, -1);
    for (const NewHistogramData &bin : std::as_const(m_bins)) {
        const double x = bin.interval * u;
        if (!std::isfinite(x))
            continue;
        // Bins narrower than a pixel still show, one pixel wide.
        drawStack(painter, x, std::max(bw, 1.0), bin.segments, scale, outline, false);
    }
    painter.restore();
}
