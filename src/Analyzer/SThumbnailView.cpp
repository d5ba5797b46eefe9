#include "Analyzer/SThumbnailView.h"

#include "Analyzer/SLegendView.h"
#include "Analyzer/CColorGradient.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTreeWidget>

#include <cmath>

namespace {

// The metric-tree item role that keeps a bar graph's settings.
constexpr int BarSettingsRole = Qt::UserRole + 1;

QColor contrast(const QColor &c)
{
    return c.red() + c.green() + c.blue() > 310 ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace

SThumbnailView *SThumbnailView::create(int type)
{
    if (type == 0)
        return new SThumbnailBarView;
    return nullptr;
}

SThumbnailView::SThumbnailView()
    : m_legendView(std::make_unique<SLegendView>())
{
    registerGraphMetaTypes();
    setMouseTracking(true);
    setMinimumSize(30, 30);
}

SThumbnailView::~SThumbnailView() = default;

QTreeWidgetItem *SThumbnailView::metricItem() const
{
    return m_metricTree ? m_metricItem : nullptr;
}

void SThumbnailView::layoutMarker()
{
    const int W = width();
    const int H = height();
    if (m_needsLayout) {
        m_marker = QRectF(10, 10, W - 19, H - 20);
        m_needsLayout = false;
        m_lastWidth = W;
        m_lastHeight = H;
        updateView();
        return;
    }
    if (W == m_lastWidth && H == m_lastHeight)
        return;
    if (m_lastWidth - 20 != 0 && m_lastHeight - 20 != 0) {
        const double sx = double(W - 20) / (m_lastWidth - 20);
        const double sy = double(H - 20) / (m_lastHeight - 20);
        m_marker = QRectF(sx * (m_marker.x() - 10) + 10, sy * (m_marker.y() - 10) + 10, m_marker.width() * sx,
                          m_marker.height() * sy);
    }
    m_lastWidth = W;
    m_lastHeight = H;
    updateView();
}

void SThumbnailView::setToolWidget(SToolWidget *widget)
{
    m_toolWidget = widget;
}

SToolWidget *SThumbnailView::toolWidget() const
{
    return m_toolWidget;
}

void SThumbnailView::setMetricItem(QTreeWidgetItem *item)
{
    m_metricItem = item;
    m_metricTree = item ? item->treeWidget() : nullptr;
}

void SThumbnailView::slotCollapseGraph(bool)
{
}

void SThumbnailView::slotGotoPrevNode()
{
}

void SThumbnailView::slotGotoFirstNode()
{
}

void SThumbnailView::slotGotoNextNode()
{
}

void SThumbnailView::slotGotoLastNode()
{
}

void SThumbnailView::slotGotoNode(const QString &)
{
}

void SThumbnailView::setLegendData(const LegendDataVector &entries)
{
    m_legendView->setLegendData(entries);
}

void SThumbnailView::slotUpdateGraphSettings(const SGraphViewSetting &settings)
{
    m_settings = settings;
    m_legendView->slotUpdateLegend(m_settings.legendData(), m_settings.legendBackground());
    emit updateGraphSetting(m_settings);
    renderImage();
    update();
}

void SThumbnailView::logScaleGraph(bool)
{
}

void SThumbnailView::slotRubberBandRegion(const QRect &view, const QRect &selection)
{
    layoutMarker();
    const QRectF before = m_marker;
    if (!(m_marker.width() > 0) || !(m_marker.height() > 0))
        return;
    const double sx = view.width() / m_marker.width();
    const double sy = view.height() / m_marker.height();
    bool changed = false;
    if (sx > 0 && selection.width() / sx > m_minMarkerWidth) {
        m_marker.setX(m_marker.x() + selection.x() / sx);
        m_marker.setWidth(selection.width() / sx);
        changed = true;
    }
    if (sy > 0 && selection.height() / sy > m_minMarkerWidth) {
        const double width = m_marker.width();
        m_marker.setY(m_marker.y() + selection.y() / sy);
        m_marker.setHeight(selection.height() / sy);
        m_marker.setWidth(width);
        changed = true;
    }
    if (!changed)
        return;
    m_zoomHistory.append(before);
    update();
    updateView();
}

void SThumbnailView::zoomOut()
{
    if (m_zoomHistory.isEmpty())
        m_marker = QRectF(10, 10, width() - 20, height() - 20);
    else
        m_marker = m_zoomHistory.takeLast();
    update();
    updateView();
}

void SThumbnailView::renderImage()
{
}

void SThumbnailView::paintEvent(QPaintEvent *)
{
    layoutMarker();
    QPainter painter(this);
    painter.drawPixmap(rect(), image());
    painter.setBrush(QColor(125, 125, 200, 50));
    painter.setPen(QPen(Qt::red, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawRect(m_marker);
}

void SThumbnailView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    renderImage();
}

SThumbnailBarView::SThumbnailBarView()
{
    setMinimumSize(30, 30);
}

SThumbnailBarView::~SThumbnailBarView()
{
    // A graph opened again for the same metric starts with these settings.
    if (QTreeWidgetItem *item = metricItem())
        item->setData(0, BarSettingsRole, QVariant::fromValue(m_settings));
}

void SThumbnailBarView::setMetricItem(QTreeWidgetItem *item)
{
    SThumbnailView::setMetricItem(item);
    if (!item)
        return;
    const QVariant stored = item->data(0, BarSettingsRole);
    if (stored.canConvert<SGraphViewSetting>() && stored.metaType() == QMetaType::fromType<SGraphViewSetting>())
        slotUpdateGraphSettings(stored.value<SGraphViewSetting>());
}

void SThumbnailBarView::setGraphData(const GraphDataVector &bars, const LegendDataVector &legend,
                                     const SGraphViewSetting &settings)
{
    m_settings = settings;
    m_settings.setLegendData(legend);
    emit updateGraphCompleteData(bars, legend, m_settings);
    m_shownBars = bars;
    m_allBars = bars;
    m_legendView->setLegendData(legend);
    computeYMax();
    updateView();
    renderImage();
    update();
}

void SThumbnailBarView::computeYMax()
{
    double largest = 0.0;
    for (const GraphData &bar : std::as_const(m_shownBars)) {
        double sum = 0.0;
        for (const PortConData &seg : bar.segments)
            sum += seg.value;
        if (sum > largest)
            largest = sum;
    }
    m_yMax = largest == 0.0 || !std::isfinite(largest) ? 1.0 : largest * 1.2;
}

double SThumbnailBarView::pitch() const
{
    const int n = int(m_shownBars.size());
    return n > 0 ? double(width() - 20) / n : double(width() - 20);
}

void SThumbnailBarView::updateView()
{
    const int W = width();
    const int H = height();
    const double p = pitch();
    const double scale = m_yMax / std::max(1, H - 20);
    double barWidth = p / 2;

    double left = m_marker.left();
    double right = m_marker.right();
    double rangeWidth = m_marker.width();
    double rangeHeight = m_marker.height();
    double bottom = m_marker.bottom();
    if (m_marker == QRectF(0, 0, 0, 0)) {
        left = 0;
        right = W - 10;
        rangeWidth = W - 10;
        rangeHeight = H - 20;
        bottom = H - 10;
    }

    GraphDataVector taken;
    for (int i = 0; i < m_shownBars.size(); ++i) {
        double t = i * p;
        double w = p / 2;
        if (w > 40) {
            t += p / 4 - 20;
            w = 40;
        }
        barWidth = w;
        if (10 + t + w >= left && 10 + t <= right) {
            GraphData bar = m_shownBars[i];
            bar.xPos = t - left + 10;
            for (PortConData &seg : bar.segments) {
                seg.drawValue /= scale;
                for (ClientValue &client : seg.clients)
                    client.value /= scale;
            }
            taken.append(bar);
        }
    }
    if (m_shownBars.isEmpty() && p / 2 > 40)
        barWidth = 40;
    m_minMarkerWidth = 10 + barWidth;

    Thumbnail2BarGraph handOver;
    handOver.data = taken;
    handOver.xRange = rangeWidth;
    handOver.yRange = rangeHeight;
    handOver.barWidth = barWidth;
    handOver.yMin = H - bottom - 10;
    handOver.yLabelFactor = scale;
    emit updateGraphViewData(handOver);
}

void SThumbnailBarView::renderImage()
{
    if (width() <= 0 || height() <= 0)
        return;
    m_image = QPixmap(size());
    m_image.fill(Qt::white);
    QPainter painter(&m_image);
    drawBackgroundAndGrid(painter);
    drawAxes(painter);
    drawBars(painter);
}

void SThumbnailBarView::drawBackgroundAndGrid(QPainter &painter)
{
    const int W = width();
    const int H = height();
    if (m_settings.backgroundShade() == 1) {
        QLinearGradient gradient(0, 0, 0, H);
        gradient.setColorAt(0, m_settings.topColor());
        gradient.setColorAt(1, m_settings.bottomColor());
        painter.fillRect(rect(), gradient);
    } else {
        painter.fillRect(rect(), m_settings.flatColor());
    }
    QColor gridColor = Qt::lightGray;
    if (m_settings.flatColor() == QColor(Qt::lightGray))
        gridColor = Qt::darkGray;
    painter.setPen(gridColor);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(10, 10, W - 20, H - 20));

    painter.save();
    painter.translate(10, H - 10);
    painter.scale(1, -1);
    const QFontMetrics metrics(painter.font());
    int labelWidth = metrics.horizontalAdvance(QStringLiteral("1"));
    if (!m_shownBars.isEmpty()) {
        bool ok = false;
        const int last = m_shownBars.last().label.toInt(&ok);
        if (ok && last != 0)
            labelWidth = metrics.horizontalAdvance(QString::number(qint64(last) + 1));
    }
    const double p = pitch();
    double previous = -1e9;
    for (int i = 0; i < m_shownBars.size(); ++i) {
        const double centre = i * p + p / 4;
        if (i > 0 && centre - previous < labelWidth + 10)
            continue;
        if (m_settings.showGrid())
            painter.drawLine(QPointF(centre, 0), QPointF(centre, H - 20));
        painter.drawLine(QPointF(centre, 0), QPointF(centre, -3));
        previous = centre;
    }
    const double D0 = std::ceil((H - 20) / m_yMax);
    const double D = (D0 > 20 && D0 <= 70) ? D0 : 20;
    if (D > -10000 && D < 10000 && m_settings.showGrid()) {
        for (double y = D; y < H - 20; y += D)
            painter.drawLine(QPointF(0, y), QPointF(W - 20, y));
    }
    for (double y = D; y < H - 20; y += D)
        painter.drawLine(QPointF(-3, y), QPointF(0, y));
    painter.restore();
}

void SThumbnailBarView::drawAxes(QPainter &painter)
{
    const int W = width();
    const int H = height();
    const bool gradient = m_settings.backgroundShade() == 1;
    const QColor xColor = contrast(gradient ? m_settings.bottomColor() : m_settings.flatColor());
    const QColor yColor = contrast(gradient ? m_settings.topColor() : m_settings.flatColor());
    painter.setPen(QPen(xColor, 2));
    painter.drawLine(QPointF(10, H - 9), QPointF(W - 10, H - 9));
    painter.setPen(QPen(yColor, 2));
    painter.drawLine(QPointF(10, 10), QPointF(10, H - 10));
}

void SThumbnailBarView::drawBars(QPainter &painter)
{
    const int H = height();
    m_barCentres.clear();
    const double p = pitch();
    const double scale = m_yMax / std::max(1, H - 20);
    const bool gradient = m_settings.backgroundShade() == 1;
    const QColor outline = contrast(gradient ? m_settings.topColor() : m_settings.flatColor());
    double width = p / 2;
    double offset = 0;
    if (width > 40) {
        offset = p / 4 - 20;
        width = 40;
    }
    m_halfBarWidth = width / 2;

    painter.save();
    painter.translate(10, H - 10);
    painter.scale(1, -1);
    for (int i = 0; i < m_shownBars.size(); ++i) {
        const double left = i * p + offset;
        m_barCentres.append(int(i * p + p / 4) + 10);
        double bottom = 0;
        for (const PortConData &seg : m_shownBars[i].segments) {
            if (!(seg.value > 0))
                continue;
            const double h = seg.value / scale;
            if (!std::isfinite(h))
                continue;
            const QColor colour = m_legendView->colorForId(seg.portConId);
            if (width < 1) {
                painter.setPen(outline);
                painter.drawLine(QPointF(left, bottom), QPointF(left, bottom + h));
            } else {
                const QRectF r(left, bottom, width, h);
                if (m_settings.barShade()) {
                    CColorGradient ramp;
                    ramp.setColors(colour, colour.darker(300), int(width));
                    for (int k = 0; k < int(width); ++k) {
                        painter.setPen(ramp.colorAt(k));
                        painter.drawLine(QPointF(left + k, bottom), QPointF(left + k, bottom + h));
                    }
                } else {
                    painter.fillRect(r, colour);
                }
                if (width > 1) {
                    painter.setPen(outline);
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(r);
                }
                if (seg.clients.size() > 1) {
                    const bool light = (colour.red() + colour.green() + colour.blue()) / 3.0 > 126;
                    painter.setPen(QPen(light ? Qt::black : Qt::white, 1, Qt::DashLine));
                    double running = 0;
                    for (int c = 0; c + 1 < seg.clients.size(); ++c) {
                        running += seg.clients[c].value / scale;
                        painter.drawLine(QPointF(left, bottom + running), QPointF(left + width, bottom + running));
                    }
                }
            }
            bottom += h;
        }
    }
    painter.restore();
}
