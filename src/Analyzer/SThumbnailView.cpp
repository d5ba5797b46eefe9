/*
 * Keeps a miniature of a whole graph with a movable marker over it, and sends what the marker
 * covers to a larger view through signals. The base class owns the marker: painting lays it out,
 * hovering picks a handle, dragging, rubber band and zoom change it, and each change ends in the
 * virtual updateView. The bar thumbnail derives its shown bars from an untouched full list, then
 * the y range, then the pixmap. Rendering also records the bar centres that the node navigation
 * steps through, so navigation depends on a finished renderImage.
 */
#include "Analyzer/SThumbnailView.h"

#include "Analyzer/SGraphView.h"
#include "Analyzer/SLegendView.h"
#include "Analyzer/CColorGradient.h"
#include "Analyzer/SThumbnailHistogramView.h"
#include "Analyzer/SThumbnailLineView.h"
#include "Manager/SMessageBox.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The channel sum runs from 0 to 765: mid grey (128 each, sum 384) gets black, pure red (255) gets
// white.
QColor contrast(const QColor &c)
{
    return c.red() + c.green() + c.blue() > 310 ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace

// One handle shared by all thumbnails: hoverAt sets it and dragTo reads it.
int SThumbnailView::s_handle = SThumbnailView::NoHandle;

// An unknown type gives a null pointer, which the caller has to check for. No parent is passed on,
// so the caller must also take care of ownership.
SThumbnailView *SThumbnailView::create(int type)
{
    switch (type) {
    case 0:
        return new SThumbnailBarView;
    case 1:
        return new SThumbnailHistogramView(1.0);
    case 2:
        return new SThumbnailLineView;
    default:
        return nullptr;
    }
}

SThumbnailView::SThumbnailView()
    : m_legendView(std::make_unique<SLegendView>())
{
    registerGraphMetaTypes();
    // Without tracking, move events arrive only while a button is down, and hoverAt could not pick
    // a handle before the press.
    setMouseTracking(true);
    setMinimumSize(30, 30);
}

// Defined here, where SLegendView is a complete type, as its deletion requires.
SThumbnailView::~SThumbnailView() = default;

// The item is handed out only while its tree is known. An item that was in no tree when it was set
// therefore counts as none.
QTreeWidgetItem *SThumbnailView::metricItem() const
{
    return m_metricTree ? m_metricItem : nullptr;
}

// Runs at the start of each paint, so the marker fits the current size before it is drawn. The
// first layout covers the whole plot; later ones stretch the marker with the plot area inside the
// 10 pixel margins. From width 220 to 420 the factor is 2, and a marker at x = 60 with width 50
// moves to 110 with width 100.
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
    // An unchanged size ends here, so ordinary repaints don't send the view data again.
    if (W == m_lastWidth && H == m_lastHeight)
        return;
    // An old plot area of zero width or height has no ratio to scale by; the marker then stays as
    // it is.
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

// This slot, the node navigation and logScaleGraph do nothing here. The bar thumbnail has its own
// versions, while the line thumbnail lives with these.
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
    // The legend comes first, because renderImage takes the segment and line colours from it.
    m_legendView->slotUpdateLegend(m_settings.legendData(), m_settings.legendBackground());
    emit updateGraphSetting(m_settings);
    renderImage();
    update();
}

void SThumbnailView::logScaleGraph(bool)
{
}

// Maps a selection in the large view back onto the marker. With the marker at x = 60 and 100 wide,
// a view 800 wide has sx = 8, so a selection at 200 of width 400 gives a marker at 85 of width 50.
// Each direction is applied by itself and skipped if the result would not exceed m_minMarkerWidth.
void SThumbnailView::slotRubberBandRegion(const QRect &view, const QRect &selection)
{
    // The marker may still belong to an earlier widget size; both factors need the current one.
    layoutMarker();
    const QRectF before = m_marker;
    if (!(m_marker.width() > 0) || !(m_marker.height() > 0))
        return;
    const double sx = view.width() / m_marker.width();
    const double sy = view.height() / m_marker.height();
    bool changed = false;
    if (sx > 0 && selection.width() / sx > m_minMarkerWidth) {
        // QRectF::setX moves the left edge and leaves the right one, which changes the width, so
        // the width is set afterwards.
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
    // A rejected selection leaves no history entry, so each zoomOut undoes a real step.
    if (!changed)
        return;
    m_zoomHistory.append(before);
    update();
    updateView();
}

// Takes back the latest rubber band zoom; with none left, the marker returns to the whole plot.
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

// The graph is a ready pixmap and the marker a translucent layer over it, so moving the marker
// needs a repaint but no new rendering.
void SThumbnailView::paintEvent(QPaintEvent *)
{
    layoutMarker();
    QPainter painter(this);
    painter.drawPixmap(rect(), image());
    painter.setBrush(QColor(125, 125, 200, 50));
    painter.setPen(QPen(Qt::red, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawRect(m_marker);
}

// Renders the pixmap at the new size; the marker follows in layoutMarker at the next paint.
void SThumbnailView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    renderImage();
}

SThumbnailView::Range SThumbnailView::visibleRange() const
{
    // An all-zero marker has not been laid out yet, so the range of the whole widget stands in for
    // it.
    if (m_marker == QRectF(0, 0, 0, 0))
        return {0, double(width() - 10), double(width() - 10), double(height() - 20), double(height() - 10)};
    return {m_marker.left(), m_marker.right(), m_marker.width(), m_marker.height(), m_marker.bottom()};
}

// Corners are 4 pixel squares and edges strips 2 pixels thick. The areas overlap and the first hit
// wins, so corners come before edges and the marker itself last. With the marker at (60, 10), the
// point (61, 11) lies in the corner, the left edge and the marker, and counts as TopLeft.
void SThumbnailView::hoverAt(QPointF p)
{
    const double x = m_marker.x();
    const double y = m_marker.y();
    const double w = m_marker.width();
    const double h = m_marker.height();
    struct Area
    {
        QRectF rect;
        Handle handle;
        Qt::CursorShape cursor;
    };
    const Area areas[] = {
        {QRectF(x, y, 4, 4), TopLeft, Qt::SizeFDiagCursor},
        {QRectF(x + w - 4, y, 4, 4), TopRight, Qt::SizeBDiagCursor},
        {QRectF(x + w - 4, y + h - 4, 4, 4), BottomRight, Qt::SizeFDiagCursor},
        {QRectF(x, y + h - 4, 4, 4), BottomLeft, Qt::SizeBDiagCursor},
        {QRectF(x + 4, y, w - 8, 2), Top, Qt::SizeVerCursor},
        {QRectF(x, y, 2, h - 8), Left, Qt::SizeHorCursor},
        {QRectF(x + 4, y + h - 2, w - 8, 2), Bottom, Qt::SizeVerCursor},
        {QRectF(x + w - 2, y + 4, 2, h - 8), Right, Qt::SizeHorCursor},
        {m_marker, Inside, Qt::PointingHandCursor},
    };
    for (const Area &area : areas) {
        if (area.rect.contains(p)) {
            s_handle = area.handle;
            setCursor(area.cursor);
            return;
        }
    }
    s_handle = NoHandle;
    unsetCursor();
}

// A press outside the marker starts nothing. The handle is not chosen here but is the one the last
// hover found.
void SThumbnailView::mousePressEvent(QMouseEvent *event)
{
    const QPointF p = event->position();
    if (!m_marker.contains(p))
        return;
    m_dragging = true;
    // The grip point within the marker, so that a move doesn't make it jump to the pointer.
    m_dragOffset = p - m_marker.topLeft();
}

void SThumbnailView::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    if (m_marker.contains(event->position()))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

// Hover detection rests during a drag, so the handle stays the same even when the pointer runs
// ahead of the edge.
void SThumbnailView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        dragTo(event->position());
    else
        hoverAt(event->position());
}

// Works on copies of the marker's geometry and writes them back once at the end. The lambdas move
// one edge and leave the opposite one in place; a step that would make the marker too small leaves
// that edge where it was.
void SThumbnailView::dragTo(QPointF pointer)
{
    emit thumbnailUpdated();
    const int W = width();
    const int H = height();
    const double right = W - 10;
    const double bottom = H - 10;
    double px = pointer.x();
    double py = pointer.y();
    const double x0 = m_marker.x();
    const double y0 = m_marker.y();
    const double w0 = m_marker.width();
    const double h0 = m_marker.height();
    double x = x0;
    double y = y0;
    double w = w0;
    double h = h0;

    // The edges a handle drags, each with the limits of its side.
    const auto dragLeft = [&] {
        // With the marker at 60 and 100 wide, a pointer at 90 gives x = 90 and width 70, so the
        // right edge stays at 160.
        px = std::max(px, 10.0);
        if (x0 + w0 - px > m_minMarkerWidth) {
            x = px;
            w = x0 + w0 - px;
        }
    };
    const auto dragTop = [&] {
        py = std::max(py, 10.0);
        if (y0 + h0 - py > 10) {
            y = py;
            h = y0 + h0 - py;
        }
    };
    // The slack lets the right corners go 2 pixels narrower than the right edge: with a minimum of
    // 30, a corner accepts widths above 28.
    const auto dragRight = [&](double slack) {
        px = std::min(px, right);
        if (px - x0 > m_minMarkerWidth - slack)
            w = px - x0;
    };
    const auto dragBottom = [&] {
        py = std::min(py, bottom);
        if (py - y0 > 10)
            h = py - y0;
    };

    switch (s_handle) {
    case Inside:
        setCursor(Qt::CrossCursor);
        // Moving keeps the marker's size; the position is held back at the sides of the plot.
        x = px - m_dragOffset.x();
        if (x < 10)
            x = 10;
        else if (x + w0 + 12 > W)
            x = W - w0 - 8;
        y = py - m_dragOffset.y();
        if (y < 10)
            y = 10;
        else if (y + h0 + 10 > H)
            y = H - h0 - 10;
        break;
    case TopLeft:
        dragLeft();
        dragTop();
        break;
    case Top:
        dragTop();
        break;
    case TopRight:
        dragRight(2);
        dragTop();
        break;
    case Right:
        dragRight(0);
        break;
    case BottomRight:
        dragRight(2);
        dragBottom();
        break;
    case Bottom:
        dragBottom();
        break;
    case BottomLeft:
        dragLeft();
        dragBottom();
        break;
    case Left:
        dragLeft();
        break;
    // Without a handle the marker stays and no view data is sent.
    default:
        return;
    }
    m_marker = QRectF(x, y, w, h);
    update();
    updateView();
}

void SThumbnailView::fillBackground(QPainter &painter) const
{
    if (m_settings.backgroundShade() == 1) {
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, m_settings.topColor());
        gradient.setColorAt(1, m_settings.bottomColor());
        painter.fillRect(rect(), gradient);
    } else {
        painter.fillRect(rect(), m_settings.flatColor());
    }
}

QColor SThumbnailView::gridColor() const
{
    // Light grey lines would vanish on a light grey background, so that one gets dark grey.
    return m_settings.flatColor() == QColor(Qt::lightGray) ? QColor(Qt::darkGray) : QColor(Qt::lightGray);
}

void SThumbnailView::drawThumbnailAxes(QPainter &painter) const
{
    const int W = width();
    const int H = height();
    const bool gradient = m_settings.backgroundShade() == 1;
    // With a gradient the x axis lies on its bottom colour and the y axis starts at its top
    // colour, so each takes its contrast from there.
    const QColor xColor = contrast(gradient ? m_settings.bottomColor() : m_settings.flatColor());
    const QColor yColor = contrast(gradient ? m_settings.topColor() : m_settings.flatColor());
    painter.setPen(QPen(xColor, 2));
    painter.drawLine(QPointF(10, H - 9), QPointF(W - 10, H - 9));
    painter.setPen(QPen(yColor, 2));
    painter.drawLine(QPointF(10, 10), QPointF(10, H - 10));
}

SThumbnailBarView::SThumbnailBarView()
{
    setMinimumSize(30, 30);
}

SThumbnailBarView::~SThumbnailBarView()
{
    // A graph opened again for the same metric starts with these settings.
    if (QTreeWidgetItem *item = metricItem())
        item->setData(0, SMetricItemRole::BarSettings, QVariant::fromValue(m_settings));
}

// Counterpart of the destructor: settings stored under the item by an earlier thumbnail are
// applied again.
void SThumbnailBarView::setMetricItem(QTreeWidgetItem *item)
{
    SThumbnailView::setMetricItem(item);
    if (!item)
        return;
    const QVariant stored = item->data(0, SMetricItemRole::BarSettings);
    // canConvert alone would also accept other types that merely convert, so the exact type is
    // checked too. An item with nothing stored leaves the current settings in place.
    if (stored.canConvert<SGraphViewSetting>() && stored.metaType() == QMetaType::fromType<SGraphViewSetting>())
        slotUpdateGraphSettings(stored.value<SGraphViewSetting>());
}

// m_allBars keeps the bars as given, the source for collapse and log scale, while m_shownBars is
// what gets drawn. The y range must be computed before updateView and renderImage, which both
// scale by it.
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

// Works on the shown bars, so it has to run again after each rebuild. The tallest bar gets a fifth
// of headroom; a zero or non-finite total falls back to 1.0 to keep the scale usable.
void SThumbnailBarView::computeYMax()
{
    const double largest = SGraphView::largestTotal(m_shownBars);
    m_yMax = largest == 0.0 || !std::isfinite(largest) ? 1.0 : largest * 1.2;
}

// At width 420, ten bars stand 40 pixels apart. Without bars the whole plot width is returned
// instead of dividing by zero.
double SThumbnailBarView::pitch() const
{
    const int n = int(m_shownBars.size());
    return n > 0 ? double(width() - 20) / n : double(width() - 20);
}

// Copies the bars the marker touches and converts them to pixels for the large view. Ten bars at a
// pitch of 40 are 20 wide; a marker from 100 to 200 gives the index range 1 to 5, of which bars 2,
// 3 and 4 really touch it.
void SThumbnailBarView::updateView()
{
    const int H = height();
    const double p = pitch();
    const double scale = m_yMax / std::max(1, H - 20);
    double barWidth = p / 2;

    const Range range = visibleRange();
    const double left = range.left;
    const double right = range.right;

    double offset = 0;
    // Bars are at most 40 pixels wide, and the offset keeps the centre at a quarter of the pitch.
    // A pitch of 100 gives offset 5, so the bar spans 5 to 45 around 25. drawBars repeats this
    // rule, and the two must agree.
    if (barWidth > 40) {
        offset = p / 4 - 20;
        barWidth = 40;
    }
    // Bars stand at a fixed pitch, so the visible ones are an index range:
    // a drag step costs what the marker covers, not the whole strip.
    const int n = int(m_shownBars.size());
    int from = 0;
    int to = n - 1;
    if (p > 0) {
        // Clamped while still a double, since converting a value outside int's range is undefined.
        from = int(std::clamp(std::floor((left - 10 - barWidth - offset) / p), -1.0, double(n))) ;
        to = int(std::clamp(std::ceil((right - 10 - offset) / p), -1.0, double(n - 1)));
        from = std::max(from, 0);
    }
    GraphDataVector taken;
    for (int i = from; i <= to; ++i) {
        const double t = i * p + offset;
        // Rounding outwards can let in a bar at either end that misses the marker, so each one is
        // tested exactly.
        if (10 + t + barWidth >= left && 10 + t <= right) {
            GraphData bar = m_shownBars[i];
            // Negative for a bar that begins left of the marker: bar 2 of the example above gets
            // 80 - 100 + 10 = -10.
            bar.xPos = t - left + 10;
            for (PortConData &seg : bar.segments) {
                // Only the copy is scaled, and value keeps the original number beside the pixel
                // height.
                seg.drawValue /= scale;
                for (ClientValue &client : seg.clients)
                    client.value /= scale;
            }
            taken.append(bar);
        }
    }
    // Ties the narrowest marker to the bar width, which dragTo and the rubber band then respect.
    m_minMarkerWidth = 10 + barWidth;

    Thumbnail2BarGraph handOver;
    handOver.data = taken;
    handOver.xRange = range.width;
    handOver.yRange = range.height;
    handOver.barWidth = barWidth;
    // Distance of the marker's lower edge from the x axis, in pixels upwards.
    handOver.yMin = H - range.bottom - 10;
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
    fillBackground(painter);
    painter.setPen(gridColor());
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
        // The number after the last label sets the tick spacing. Adding 1 in 64 bits avoids
        // overflow at the largest int.
        if (ok && last != 0)
            labelWidth = metrics.horizontalAdvance(QString::number(qint64(last) + 1));
    }
    const double p = pitch();
    double previous = -1e9;
    for (int i = 0; i < m_shownBars.size(); ++i) {
        const double centre = i * p + p / 4;
        // Measured from the last tick drawn: at a pitch of 4 and a label width of 14, ticks need
        // 24 pixels, so every sixth bar gets one.
        if (i > 0 && centre - previous < labelWidth + 10)
            continue;
        if (m_settings.showGrid())
            painter.drawLine(QPointF(centre, 0), QPointF(centre, H - 20));
        painter.drawLine(QPointF(centre, 0), QPointF(centre, -3));
        previous = centre;
    }
    const double D0 = std::ceil((H - 20) / m_yMax);
    // The pixels per unit of value are the step when they lie in 21 to 70, otherwise 20 is. Either
    // way the step is positive, so the loops below end.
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
    drawThumbnailAxes(painter);
}

// Besides drawing, records one centre per bar in widget coordinates, in both branches. The
// navigation slots use these as indexes into m_shownBars, so a bar must not be left out even when
// it isn't painted.
void SThumbnailBarView::drawBars(QPainter &painter)
{
    const int H = height();
    m_barCentres.clear();
    const double p = pitch();
    const double scale = m_yMax / std::max(1, H - 20);
    const QColor outline = outlineColor();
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
    m_barCentres.reserve(m_shownBars.size());
    if (width >= 1) {
        for (int i = 0; i < m_shownBars.size(); ++i) {
            // The 10 adds the left margin, because the marker is in widget coordinates while the
            // painter is shifted: bar 2 at a pitch of 40 gives 80 + 10 + 10 = 100.
            m_barCentres.append(int(i * p + p / 4) + 10);
            drawStack(painter, i * p + offset, width, m_shownBars.at(i).segments, scale, outline, true);
        }
    } else {
        // Bars narrower than a pixel: each pixel column shows its tallest
        // bar in the legend's colours, one pixel wide, so many nodes still
        // read as values and not as a block of outlines.
        int column = std::numeric_limits<int>::min();
        int tallestBar = -1;
        double tallest = -1;
        // Paints the winner of the finished column; before the first bar tallestBar is -1 and
        // nothing is drawn.
        const auto flush = [&] {
            if (tallestBar >= 0)
                drawStack(painter, column, 1, m_shownBars.at(tallestBar).segments, scale, outline, false);
        };
        for (int i = 0; i < m_shownBars.size(); ++i) {
            m_barCentres.append(int(i * p + p / 4) + 10);
            // At a pitch of 0.2, bars 0 to 4 fall into column 0 and bar 5 opens column 1.
            const int c = int(std::floor(i * p + offset));
            double total = 0;
            // Adds up positive values only, as drawStack draws no others.
            for (const PortConData &seg : m_shownBars.at(i).segments)
                if (seg.value > 0)
                    total += seg.value;
            if (c != column) {
                flush();
                column = c;
                tallestBar = i;
                tallest = total;
            } else if (total > tallest) {
                tallestBar = i;
                tallest = total;
            }
        }
        // No later bar follows to trigger the last column, so it is painted here.
        flush();
    }
    painter.restore();
}

// Stacks the segments upwards from the axis in a painter whose y axis already points up; scale is
// the value per pixel.
void SThumbnailView::drawStack(QPainter &painter, double left, double width, const PortConList &segments,
                               double scale, const QColor &outline, bool clientLines) const
{
    // Heights are clamped to far beyond the widget: huge values still show
    // as full columns, and no coordinate the painter sees is out of range.
    constexpr double Limit = 1e6;
    double bottom = 0;
    for (const PortConData &seg : segments) {
        // Written as a negation so that NaN is skipped along with zero and negative values.
        if (!(seg.value > 0))
            continue;
        const double h = std::min(seg.value / scale, Limit);
        if (!std::isfinite(h) || !(bottom < Limit))
            continue;
        const QColor colour = m_legendView->colorForId(seg.portConId);
        if (width < 1) {
            painter.setPen(outline);
            painter.drawLine(QPointF(left, bottom), QPointF(left, bottom + h));
        } else {
            const QRectF r(left, bottom, width, h);
            if (m_settings.barShade()) {
                CColorGradient ramp;
                // Shades from the segment's colour to a third of its brightness, one vertical line
                // per pixel of width.
                ramp.setColors(colour, colour.darker(300), int(width));
                for (int k = 0; k < int(width); ++k) {
                    painter.setPen(ramp.colorAt(k));
                    painter.drawLine(QPointF(left + k, bottom), QPointF(left + k, bottom + h));
                }
            } else {
                painter.fillRect(r, colour);
            }
            // On a bar one pixel wide the outline would hide the colour.
            if (width > 1) {
                painter.setPen(outline);
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
            }
            if (clientLines && seg.clients.size() > 1) {
                const bool light = (colour.red() + colour.green() + colour.blue()) / 3.0 > 126;
                painter.setPen(QPen(light ? Qt::black : Qt::white, 1, Qt::DashLine));
                double running = 0;
                // The last client is left out because its upper end is the segment's own. Clients
                // of 10, 20 and 30 pixels get lines at 10 and 30.
                for (int c = 0; c + 1 < seg.clients.size(); ++c) {
                    running += seg.clients[c].value / scale;
                    if (!std::isfinite(running))
                        break;
                    const double y = bottom + std::clamp(running, 0.0, h);
                    painter.drawLine(QPointF(left, y), QPointF(left + width, y));
                }
            }
        }
        bottom += h;
    }
}

QColor SThumbnailView::outlineColor() const
{
    return contrast(m_settings.backgroundShade() == 1 ? m_settings.topColor() : m_settings.flatColor());
}

void SThumbnailBarView::slotUpdateGraphSettings(const SGraphViewSetting &settings)
{
    SThumbnailView::slotUpdateGraphSettings(settings);
    // The base call has already stored the settings and rendered. The bars are rebuilt only when
    // the log switch really changes.
    if (settings.logScale() != m_logScaleOn) {
        logScaleGraph(settings.logScale());
        m_logScaleOn = settings.logScale();
    }
}

// The order matters: the bars decide the y range, and the range decides the picture. The complete
// data goes out again because the values themselves have changed.
void SThumbnailBarView::logScaleGraph(bool on)
{
    m_logScaleOn = on;
    rebuildShownBars();
    computeYMax();
    emit updateGraphCompleteData(m_shownBars, m_legendView->entries(), m_settings);
    renderImage();
    update();
    updateView();
}

void SThumbnailBarView::slotCollapseGraph(bool on)
{
    m_collapsed = on;
    rebuildShownBars();
    computeYMax();
    // Hiding or showing bars changes the pitch, so the old marker would cover other nodes; the
    // next paint sets it back to the whole plot.
    m_needsLayout = true;
    renderImage();
    update();
    updateView();
}

// Starts from m_allBars each time, so the log is not applied twice and switching either option off
// brings the original values back.
void SThumbnailBarView::rebuildShownBars()
{
    // Collapse and log scale are independent: either one may be switched
    // while the other is on.
    GraphDataVector shown;
    shown.reserve(m_allBars.size());
    for (const GraphData &bar : std::as_const(m_allBars)) {
        // Collapsing drops the bars without a single positive segment.
        if (m_collapsed
            && std::none_of(bar.segments.begin(), bar.segments.end(), [](const PortConData &s) { return s.value > 0; }))
            continue;
        shown.append(bar);
        if (m_logScaleOn) {
            for (PortConData &seg : shown.last().segments) {
                seg.value = SGraphView::logScaled(seg.value);
                // updateView scales drawValue while drawStack reads value, so both need the log
                // value.
                seg.drawValue = seg.value;
            }
        }
    }
    m_shownBars = shown;
}

// Returns -1 when there are no bars. With centres 20, 60, 100 and the marker's centre at 75, the
// search stops at 100; its distance of 25 loses to the 15 of 60, so the result is 1. On a tie the
// lower index stays.
int SThumbnailBarView::nearestCentre() const
{
    const double centre = m_marker.center().x();
    // The centres rise with the index: the nearest is next to the first
    // centre at or beyond the marker's centre.
    const auto it = std::lower_bound(m_barCentres.begin(), m_barCentres.end(), centre);
    int k = int(it - m_barCentres.begin());
    int best = -1;
    double distance = 10000;
    for (int i = std::max(0, k - 1); i <= std::min(int(m_barCentres.size()) - 1, k); ++i) {
        const double d = std::fabs(m_barCentres[i] - centre);
        if (d < distance) {
            distance = d;
            best = i;
        }
    }
    return best;
}

// Shifts the marker without changing its size; limits are up to the caller.
void SThumbnailBarView::moveMarkerTo(double x)
{
    m_marker.moveLeft(x);
    update();
    updateView();
}

void SThumbnailBarView::slotGotoFirstNode()
{
    if (m_barCentres.isEmpty())
        return;
    // Centres the marker on the first bar, but not left of the plot's edge.
    moveMarkerTo(std::max(10.0, m_barCentres.first() - m_marker.width() / 2));
}

void SThumbnailBarView::slotGotoLastNode()
{
    if (m_barCentres.isEmpty())
        return;
    moveMarkerTo(std::min(width() - 10 - m_marker.width(), m_barCentres.last() - m_marker.width() / 2));
}

// Centres the marker on the bar before the one it shows. With centres 20, 60, 100, half width 10
// and a marker at 85 of width 30, bar 2 is nearest and reaches to 110, past 85, so the step goes
// to bar 1 and x = 60 - 15 = 45.
void SThumbnailBarView::slotGotoPrevNode()
{
    const double x = m_marker.x();
    if (x <= 10)
        return;
    int k = nearestCentre();
    if (k < 0)
        return;
    // The first bar already lies wholly right of the marker's left edge, so there is nothing to go
    // back to.
    if (k == 0 && m_barCentres[0] - m_halfBarWidth > x)
        return;
    // If the nearest bar ends left of the marker, it is itself the previous one and no index is
    // subtracted.
    if (m_barCentres[k] + m_halfBarWidth > x)
        k = std::max(0, k - 1);
    moveMarkerTo(std::max(10.0, m_barCentres[k] - m_marker.width() / 2));
}

// Mirror image of slotGotoPrevNode: a nearest bar whose centre is beyond the right edge is the
// target itself, otherwise the one after it, at most the last.
void SThumbnailBarView::slotGotoNextNode()
{
    const double x = m_marker.x();
    const double w = m_marker.width();
    if (x + w > width() - 10)
        return;
    int k = nearestCentre();
    if (k < 0)
        return;
    const int last = int(m_barCentres.size()) - 1;
    if (k == last && m_barCentres[k] + m_halfBarWidth < x)
        return;
    if (!(m_barCentres[k] > x + w))
        k = std::min(last, k + 1);
    moveMarkerTo(std::min(width() - 10 - w, m_barCentres[k] - w / 2));
}

// Takes the first shown bar whose label matches exactly, so a bar hidden by collapsing is reported
// as not found. Both sizes bound the loop, since the centres date from the latest rendering.
void SThumbnailBarView::slotGotoNode(const QString &node)
{
    for (int i = 0; i < m_shownBars.size() && i < m_barCentres.size(); ++i) {
        if (m_shownBars.at(i).label == node) {
            moveMarkerTo(m_barCentres[i] - m_marker.width() / 2);
            return;
        }
    }
    SMessageBox::information(this, QStringLiteral("Kelio"), tr("Node ID OR IP Address does not Exist"),
                             QMessageBox::Ok);
}
