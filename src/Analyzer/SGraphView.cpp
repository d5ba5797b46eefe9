/*
 * Gives graph views their shared painting, tick arithmetic, zoom gestures and legend placement. A
 * paint re-anchors the legend, hands the painter to the subclass through drawGraphPreview and then
 * adds the title. Inside that call the subclass uses the drawing helpers here, which read the
 * ranges the subclass has stored; a Y range that is not positive means there is nothing to scale.
 * The layout assumes margins of 160 pixels in each direction, a figure that recurs in the scales,
 * the zoom zone and the emitted plot rectangle, so these must change together. Zooming is only
 * reported by signals and never applied here.
 */
#include "Analyzer/SGraphView.h"

#include "Analyzer/SAnalyzerApp.h"
#include "Analyzer/SLegendView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRubberBand>
#include <QToolTip>
#include <QTreeWidget>

#include <cmath>
#include <span>

// Pairs an entry with its tree because a QTreeWidgetItem is not a QObject and cannot be tracked
// itself. The QPointer turns null when the tree is destroyed, which tells metricItem() that the
// raw pointer is stale.
struct SGraphView::MetricItemRef
{
    QTreeWidgetItem *item = nullptr;
    QPointer<QTreeWidget> tree;
};

SGraphView::SGraphView(QWidget *parent)
    : QWidget(parent)
    , m_legend(new SLegendView(this))
    , m_settings(std::make_unique<SGraphViewSetting>(0))
    , m_metricItem(std::make_unique<MetricItemRef>())
{
    // The application object may not exist, in which case the default from the class, no node
    // names, stands.
    if (auto *app = SAnalyzerApp::existingInstance())
        m_showNodeNames = app->isShowingNodeNames();
    // The margins take 160 pixels each way, so this minimum leaves at least 25 pixels of plot and
    // keeps width() - 160 and height() - 160 positive for the scales.
    setMinimumSize(185, 185);
}

// Defaulted here rather than in the header, because unique_ptr needs the complete MetricItemRef to
// delete it.
SGraphView::~SGraphView() = default;

// Rounds the magnitude up to 1, 2, 5 or 10 times a power of ten and keeps the sign. For 37 the
// exponent e is 1 and the fraction f is 3.7, which becomes 5, so the result is 50; 0.03 gives
// 0.05. Zero and non-finite input give 0, which yTicks then treats as an unusable step.
double SGraphView::niceNumber(double v)
{
    if (v == 0 || !std::isfinite(v))
        return 0;
    const double l = std::log10(std::fabs(v));
    const double e = std::floor(l);
    const double f = std::pow(10.0, l - e);
    double nice = 10;
    if (f <= 1)
        nice = 1;
    else if (f <= 2)
        nice = 2;
    else if (f <= 5)
        nice = 5;
    return std::copysign(nice * std::pow(10.0, e), v);
}

QColor SGraphView::contrastColor(const QColor &background)
{
    return background.red() + background.green() + background.blue() > 310 ? QColor(Qt::black)
                                                                           : QColor(Qt::white);
}

// Works with two units: label values and pixels, where one label unit takes s / factor pixels.
// With maxSum 100, s 3.4 and factor 1 the step is 5 and the spacing 17 pixels, giving ticks
// labelled 0, 5, 10 and so on.
QVector<SGraphView::YTick> SGraphView::yTicks(double maxSum, double s, double yMin, double factor, int height,
                                              bool wholeSteps)
{
    QVector<YTick> ticks;
    // Written as !(x > 0) so that NaN is refused along with zero and negative values.
    if (!(s > 0) || !std::isfinite(s) || !(factor > 0) || !std::isfinite(factor) || !std::isfinite(yMin))
        return ticks;
    const double step = niceNumber(maxSum / 20);
    double spacing = step * s / factor;
    // A step derived from maxSum is useless when it is zero or when zooming has spread it past 100
    // pixels. The fallback starts from u, the label value that covers 50 pixels, and rounds that
    // instead.
    if (!(spacing > 0 && spacing <= 100) || !std::isfinite(spacing)) {
        double u = factor * 50 / s;
        if (!(u > 0) || !std::isfinite(u))
            return ticks;
        double n;
        if (u > 1) {
            n = niceNumber(u);
        } else {
            double m = 1;
            // Shifts a small u up to at least 1 before rounding and divides the shift out again:
            // 0.03 becomes 3 with m at 100, so n is 5 / 100 = 0.05. The guard ends the loop for
            // extremely small values.
            for (int guard = 0; u < 1 && guard < 400; ++guard) {
                u *= 10;
                m *= 10;
            }
            n = niceNumber(u) / m;
        }
        spacing = n * s / factor;
    }
    if (!(spacing > 0) || !std::isfinite(spacing))
        return ticks;
    // Pixel height of the value zero, where the first tick stands. A positive yMin puts it below
    // the X axis, so the leading ticks can have a negative y.
    const double y0 = -(s * yMin);
    if (y0 < -10000 || y0 > 10000)
        return ticks;
    double labelStep = spacing * factor / s;
    if (wholeSteps && labelStep > 1) {
        labelStep = std::floor(labelStep);
        // The spacing has to follow the cut label step, otherwise the ticks would no longer stand
        // at the values they show.
        spacing = labelStep * s / factor;
    }
    // Bounded: the origin lies within 10000 pixels, so a sane spacing gives
    // a few hundred ticks at most; a degenerate one stops at the cap.
    for (int k = 0; k < 20000; ++k) {
        const double y = y0 + k * spacing;
        if (y >= height)
            break;
        ticks.append({y, k * labelStep});
    }
    return ticks;
}

QVector<SGraphView::YTick> SGraphView::labelledTicks(const QVector<YTick> &ticks, int height)
{
    QVector<YTick> out;
    // Far enough below zero for a tick right on the X axis to be accepted as the first label. With
    // ticks every 10 pixels, those at 0, 20 and 40 are kept.
    double previous = -100;
    for (const YTick &t : ticks) {
        if (t.y > previous + 15 && t.y >= 0 && t.y < height - 160) {
            out.append(t);
            previous = t.y;
        }
    }
    return out;
}

QString SGraphView::tickLabel(double value)
{
    return QString::number(value, 'g', 6);
}

// Here s / factor is the height of one log unit. At 100 pixels per unit the value 1 stands at
// log10(2) * 100, about 30 pixels above the origin, and 10 at about 104, so the lowest intervals
// are not equally spaced.
QVector<SGraphView::YTick> SGraphView::logYTicks(double s, double yMin, double factor, int height)
{
    QVector<YTick> ticks;
    if (!(s > 0) || !std::isfinite(s) || !(factor > 0) || !std::isfinite(factor) || !std::isfinite(yMin))
        return ticks;
    const double y0 = -(s * yMin);
    if (y0 < -10000 || y0 > 10000)
        return ticks;
    const double decade = s / factor; // pixels per log unit
    static constexpr double Coarse[] = {1};
    static constexpr double Fine[] = {1, 2, 5};
    const bool fine = decade >= 60;
    // Zero has no place in the decade loop, which starts at 1, so it is added by hand.
    ticks.append({y0, 0.0});
    // 308 decades reach the largest double.
    for (int d = 0; d < 308; ++d) {
        for (double m : fine ? std::span<const double>(Fine) : std::span<const double>(Coarse)) {
            const double v = m * std::pow(10.0, d);
            const double y = y0 + logScaled(v) * decade;
            // Values ascend through both loops, so the first tick past the widget height ends them
            // together.
            if (y >= height)
                return ticks;
            ticks.append({y, v});
        }
    }
    return ticks;
}

// The comma is searched for only after the colon, so one in the leading part does no harm. "Run:
// Bytes, all" gives " Bytes" with its leading space; without a colon the text is taken from the
// start.
QString SGraphView::titleMetric(const QString &title)
{
    const int colon = title.indexOf(QLatin1Char(':'));
    QString text = title.mid(colon < 0 ? 0 : colon + 1);
    const int comma = text.indexOf(QLatin1Char(','));
    return comma >= 0 ? text.left(comma) : text;
}

QString SGraphView::shownLabel(const QString &label)
{
    constexpr qsizetype Longest = 256;
    return label.size() > Longest ? label.left(Longest) : label;
}

void SGraphView::setGraphTitle(const QString &title)
{
    m_title = title;
}

void SGraphView::setXAxisTitle(const QString &title)
{
    m_xAxisTitle = title;
    // Calling this marks the view as having an experiment axis whatever the title is, even an
    // empty one, and nothing in this class resets the mark.
    m_experimentAxis = true;
}

void SGraphView::setYAxisTitle(const QString &title)
{
    m_yAxisTitle = title;
}

void SGraphView::setToolWidget(SToolWidget *widget)
{
    m_toolWidget = widget;
}

SToolWidget *SGraphView::toolWidget() const
{
    return m_toolWidget;
}

void SGraphView::setCollapsed(bool on)
{
    m_collapsed = on;
}

bool SGraphView::isCollapsed() const
{
    return m_collapsed;
}

void SGraphView::setComparisonLabel(const QString &label)
{
    m_byIpAddress = label != QLatin1String("Node");
}

// An item that belongs to no tree leaves the tree pointer null, so metricItem() reports none.
// Deleting an item while its tree lives goes unnoticed, so the caller must clear it here first.
void SGraphView::setMetricItem(QTreeWidgetItem *item)
{
    m_metricItem->item = item;
    m_metricItem->tree = item ? item->treeWidget() : nullptr;
}

void SGraphView::setMetricItem()
{
    setMetricItem(nullptr);
}

QTreeWidgetItem *SGraphView::metricItem() const
{
    // The tree goes with its entry; an item of a deleted tree is no item.
    return m_metricItem->tree ? m_metricItem->item : nullptr;
}

void SGraphView::drawGraph()
{
    update();
}

// Takes p only if both top corners of the legend would lie inside the widget; its height is not
// considered. Otherwise a legend already strictly inside stays where it is, and any other is moved
// to 10 pixels from the right edge at its present height.
void SGraphView::setLegendPos(QPoint p)
{
    const QRect area = rect();
    if (area.contains(p) && area.contains(QPoint(p.x() + m_legend->width() - 1, p.y()))) {
        m_legend->placeLegend(p);
        return;
    }
    const QRect own = m_legend->geometry();
    if (own.left() > area.left() && own.top() > area.top() && own.right() < area.right()
        && own.bottom() < area.bottom())
        return;
    m_legend->placeLegend(QPoint(width() - m_legend->width() - 10, m_legend->y()));
}

void SGraphView::setDisplayNodeNameFlag(bool on)
{
    m_showNodeNames = on;
    drawGraph();
}

void SGraphView::setLegendData(const LegendDataVector &entries)
{
    m_legend->setLegendData(entries);
}

void SGraphView::updateGraphSettings(const SGraphViewSetting &settings)
{
    *m_settings = settings;
    m_legend->slotUpdateLegend(settings.legendData(), settings.legendBackground());
    m_legend->setVisible(settings.showLegend());
    // Comes after setVisible so that an empty legend stays hidden even when the settings ask for
    // one.
    if (SLegendView::isEmptyLegend(settings.legendData()))
        m_legend->hide();
    drawGraph();
}

// Draws nothing by default; a subclass overrides it to paint its graph from paintEvent.
void SGraphView::drawGraphPreview(QPainter &)
{
}

void SGraphView::placeLegendAtTopRight()
{
    setLegendPos(QPoint(width() - m_legend->contentsWidth() - 10, 10));
}

// Runs at every paint, so the legend follows the corner as its size or the widget changes. The
// first drag seen clears the flag for good, and from then on only setLegendPos calls move it.
void SGraphView::anchorLegend()
{
    if (m_legendAnchorPending && m_legend->wasDraggedByUser())
        m_legendAnchorPending = false;
    if (m_legendAnchorPending)
        placeLegendAtTopRight();
}

void SGraphView::drawBackground(QPainter &painter)
{
    const int W = width();
    const int H = height();
    if (m_settings->backgroundShade() == 1) {
        QLinearGradient gradient(W / 2, 0, W / 2, H);
        gradient.setColorAt(0, m_settings->topColor());
        gradient.setColorAt(1, m_settings->bottomColor());
        painter.setBrush(gradient);
    } else {
        painter.setBrush(m_settings->flatColor());
    }
    // The outline uses the pen the caller has set and reaches one pixel beyond the rectangle,
    // hence W - 2 and H - 2. The brush stays changed, so callers should save the painter around
    // this.
    painter.drawRect(QRect(QPoint(0, 0), QPoint(W - 2, H - 2)));
}

void SGraphView::drawGraphTitle(QPainter &painter)
{
    const int W = width();
    painter.save();
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(contrastColor(m_settings->topColor()));
    const int titleWidth = QFontMetrics(font).horizontalAdvance(m_title);
    if (titleWidth < W - 20) {
        painter.drawText(W / 2 - titleWidth / 2, 66, m_title);
    } else {
        font.setPixelSize(11);
        painter.setFont(font);
        const QFontMetrics metrics(font);
        // A title too long for one line is wrapped into a box that ends at y = 80 and grows
        // upwards. Text 700 pixels wide in a 340 pixel box needs 3 lines; at 13 pixels each the
        // box is 44 high and starts at 36. A box over 90 high starts at 10 instead.
        const int boxWidth = std::max(1, W - 160);
        const int wide = metrics.horizontalAdvance(m_title);
        const int boxHeight = int(std::ceil(double(wide) / boxWidth)) * metrics.lineSpacing() + 5;
        int top = 80 - boxHeight;
        if (top < -10)
            top = 10;
        painter.drawText(QRect(80, top, boxWidth, boxHeight), Qt::TextWrapAnywhere, m_title);
    }
    painter.restore();
}

void SGraphView::drawUprightText(QPainter &painter, double x, double y, const QString &text)
{
    painter.save();
    painter.translate(x, y);
    // The plot frame has Y pointing up, which would mirror the glyphs; this second flip turns them
    // upright again.
    painter.scale(1, -1);
    painter.drawText(QPointF(0, 0), text);
    painter.restore();
}

bool SGraphView::inZoomZone(QPoint p) const
{
    return QRect(QPoint(80, 80), QPoint(width() - 81, height() - 81)).contains(p);
}

void SGraphView::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (inZoomZone(p)) {
            m_rubberBandOrigin = p;
            // Created on first use and then reused; as a child of this widget it is deleted with
            // it.
            if (!m_rubberBand)
                m_rubberBand = new QRubberBand(QRubberBand::Rectangle, this);
            m_rubberBand->setGeometry(QRect(m_rubberBandOrigin, p).normalized());
            m_rubberBandActive = true;
            m_rubberBand->show();
        } else {
            m_rubberBandActive = false;
        }
    } else if (event->button() == Qt::RightButton) {
        // A right press during a drag cancels the selection instead of zooming out, and clearing
        // the flag keeps the following release from emitting a region.
        if (!m_rubberBandActive)
            emit rightMouseClickedZoomOut();
        m_rubberBandActive = false;
        if (m_rubberBand)
            m_rubberBand->hide();
    }
}

void SGraphView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // Positions outside the zone are ignored, so the band keeps its last shape inside and the
    // selection cannot leave the plot area.
    if (m_rubberBandActive && m_rubberBand && inZoomZone(p))
        m_rubberBand->setGeometry(QRect(m_rubberBandOrigin, p).normalized());
}

void SGraphView::mouseReleaseEvent(QMouseEvent *)
{
    if (m_rubberBand)
        m_rubberBand->hide();
    if (m_rubberBandActive && m_rubberBand) {
        m_rubberBandActive = false;
        // Both rectangles have their origin at the corner of the zoom zone. A drag from (100, 120)
        // to (200, 180) is reported as running from (20, 40) to (120, 100). A click without
        // movement emits too, so receivers must expect a tiny selection.
        emit rubberBandRegionSelected(QRect(0, 0, width() - 160, height() - 160),
                                      m_rubberBand->geometry().normalized().translated(-80, -80));
    }
    m_rubberBandActive = false;
}

void SGraphView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::ControlModifier) {
        event->ignore();
        if (QWidget *parent = parentWidget()) {
            QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
            QApplication::sendEvent(parent, &copy);
        }
        return;
    }
    // Accepting the other keys stops Qt from passing them on to the parent.
    event->accept();
}

void SGraphView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The first resize has no valid old width to scale from. Later ones keep the legend's relative
    // x: 300 in a width of 500 becomes 600 in a width of 1000.
    const int oldWidth = event->oldSize().width();
    if (oldWidth > 0)
        setLegendPos(QPoint(int(double(m_legend->x()) * width() / oldWidth), m_legend->y()));
}

QColor SGraphView::yAxisColor() const
{
    return contrastColor(m_settings->backgroundShade() == 1 ? m_settings->topColor() : m_settings->flatColor());
}

QColor SGraphView::xAxisColor() const
{
    return contrastColor(m_settings->backgroundShade() == 1 ? m_settings->bottomColor() : m_settings->flatColor());
}

// Expects the painter in the plot frame, origin at the plot's lower left corner. Labels end 5
// pixels left of the axis because their own width is subtracted.
void SGraphView::drawYLabels(QPainter &painter, double maxSum, bool wholeSteps)
{
    if (!(m_yRange > 0))
        return;
    const int H = height();
    const QFontMetrics metrics(painter.font());
    painter.save();
    painter.setPen(QPen(yAxisColor(), 1));
    const double s = (H - 160) / m_yRange;
    for (const YTick &t : labelledTicks(yTicks(maxSum, s, m_yMin, m_yLabelFactor, H, wholeSteps), H)) {
        const QString label = tickLabel(t.value);
        drawUprightText(painter, -5 - metrics.horizontalAdvance(label), t.y - 2, label);
        painter.drawLine(QPointF(-3, t.y), QPointF(0, t.y));
    }
    painter.restore();
}

void SGraphView::drawRotatedTitle(QPainter &painter, const QString &text, int boxWidth, bool wrapped)
{
    const int H = height();
    painter.save();
    const int t = QFontMetrics(painter.font()).horizontalAdvance(text);
    QFont bold = painter.font();
    bold.setBold(true);
    // After the rotation text runs up the screen, so it starts half its length below the middle of
    // the widget.
    painter.translate(20, H / 2 + t / 2);
    painter.rotate(270);
    painter.setFont(bold);
    painter.setPen(yAxisColor());
    if (wrapped) {
        const QFontMetrics boldMetrics(bold);
        const int tw = boldMetrics.horizontalAdvance(text);
        painter.drawText(QRect(0, 0, boxWidth, int(std::ceil(double(tw) / boxWidth)) * boldMetrics.lineSpacing() + 5),
                         Qt::AlignCenter | Qt::TextWordWrap, text);
    } else {
        painter.drawText(QPointF(0, 0), text);
    }
    painter.restore();
}

void SGraphView::drawXAxisTitle(QPainter &painter, const QString &text)
{
    const int W = width();
    QFont bold = painter.font();
    bold.setBold(true);
    const int xw = QFontMetrics(bold).horizontalAdvance(text);
    // A title wider than the plot is left out rather than cut.
    if (xw >= W - 160)
        return;
    painter.save();
    painter.setFont(bold);
    painter.setPen(xAxisColor());
    painter.drawText(W / 2 - xw / 2, height() - 25, text);
    painter.restore();
}

QString SGraphView::toolTipAt(QPoint) const
{
    return {};
}

void SGraphView::paintEvent(QPaintEvent *)
{
    anchorLegend();
    QPainter painter(this);
    // The title is placed in widget coordinates, so any transform or clip a subclass leaves behind
    // must be undone first.
    painter.save();
    drawGraphPreview(painter);
    painter.restore();
    drawGraphTitle(painter);
}

bool SGraphView::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        const QString text = toolTipAt(help->pos());
        if (!text.isEmpty())
            QToolTip::showText(help->globalPos(), text, this);
    }
    return QWidget::event(e);
}
