/*
 * Paints the frame of a 2D graph (background, grid, axis labels, titles, legend) into an
 * off-screen buffer and leaves the data to drawData of a subclass. paintEvent fixes the order: Y
 * range and labels, margins measured from them, plot rectangle, grid, axes, data, each step
 * reading members set by earlier ones. The grid is kept as a picture until m_gridValid is cleared
 * or the plot or its painted part changes. Tool tip regions are stored by slot through the add
 * methods and searched on a right click.
 */
#include "Visualizer/Graphs/C2DGraph.h"

#include "Analyzer/CColorGradient.h"
#include "Visualizer/Graphs/CGraphSettings.h"
#include "Visualizer/Graphs/CLegendWidget.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// 10^k by squaring; a negative k gives the reciprocal, so 10^-1 is the
// nearest double to 0.1 and not the product of inexact tenths.
double powerOfTen(int k)
{
    double result = 1.0;
    double base = 10.0;
    // Adding 1 before negating keeps the smallest int from overflowing: k = -3 gives 2 + 1 = 3.
    unsigned n = k < 0 ? unsigned(-(k + 1)) + 1u : unsigned(k);
    while (n) {
        if (n & 1u)
            result *= base;
        base *= base;
        n >>= 1;
    }
    return k < 0 ? 1.0 / result : result;
}

// The decade of x: trunc(log10 x), one lower when that is negative.
int decadeOf(double x)
{
    const double l = std::trunc(std::log10(x));
    // The logarithm of 0 is minus infinity and that of a negative number NaN; both read as decade
    // 0.
    if (!std::isfinite(l))
        return 0;
    const int e = int(std::clamp(l, -2000.0, 2000.0));
    // 250 gives 2 and 0.05 gives -2, but 0.5 gives 0, because -0.301 truncates to 0 before the
    // sign is tested.
    return e < 0 ? e - 1 : e;
}

// Doubles from data or scales as ints without undefined conversions.
int toInt(double v)
{
    // Infinities become 0 like NaN; only finite values are held at the int limits.
    if (!std::isfinite(v))
        return 0;
    return int(std::clamp(v, double(INT_MIN), double(INT_MAX)));
}

const QColor kGridColour(0, 0, 5);
const QColor kAxisColour(0, 0, 6);
} // namespace

C2DGraph::C2DGraph(QWidget *parent)
    : CCustomWidgetForBackGround(parent)
{
}

C2DGraph::~C2DGraph()
{
    // The legend was given this graph in showLegend, so it is deleted while the graph's members
    // still exist.
    delete m_legend;
    m_legend = nullptr;
}

// Needs an existing legend. It takes the right edge at full height, and paintEvent keeps the plot
// clear of it through the right margin.
void C2DGraph::placeLegend()
{
    const int w = m_legend->preferredSize().width();
    m_legend->move(width() - w, 0);
    m_legend->resize(w, height());
}

void C2DGraph::showLegend()
{
    // A repeated call keeps the present legend, so applySettings can call this each time.
    if (m_legend)
        return;
    m_legend = new CLegendWidget(this, this);
    placeLegend();
    m_legend->show();
    m_legend->update();
    applyLegendBackground(m_legend);
    m_gridValid = false;
}

void C2DGraph::hideLegend()
{
    if (!m_legend)
        return;
    m_legend->hide();
    delete m_legend;
    m_legend = nullptr;
    m_gridValid = false;
}

void C2DGraph::applySettings(const CGraphSettings &s)
{
    if (s.value(CGraphSettings::ShowLegend).toBool()) {
        // Colour and picture come before showLegend, which calls applyLegendBackground on a newly
        // made legend.
        setLegendColor(s.value(CGraphSettings::LegendColor).value<QColor>());
        setLegendPixmap(QPixmap(s.value(CGraphSettings::LegendPicture).toString()));
        showLegend();
    } else {
        hideLegend();
    }
    m_toolTips = s.value(CGraphSettings::ShowToolTips).toBool();
    setIntervals(s.value(CGraphSettings::GridIntervalsX).toInt(), s.value(CGraphSettings::GridIntervalsY).toInt());
    setBackgroundMode(s.value(CGraphSettings::BackgroundMode).toInt());
    const QColor top = s.value(CGraphSettings::BackgroundColor1).value<QColor>();
    // setBackgroundColors does not touch this brush, so the constant background gets its colour
    // here.
    m_fillBrush = QBrush(top, Qt::SolidPattern);
    setBackgroundColors(top, s.value(CGraphSettings::BackgroundColor2).value<QColor>());
    m_gridValid = false;
}

void C2DGraph::setIntervals(int x, int y)
{
    // Only the upper end is bounded. Zero or less passes through, and drawGrid then draws nothing.
    m_xIntervals = std::min(x, maxIntervals);
    m_yIntervals = std::min(y, maxIntervals);
    m_gridValid = false;
}

void C2DGraph::setBackgroundMode(int mode)
{
    m_backgroundMode = mode;
    m_gridValid = false;
}

void C2DGraph::setBackgroundColors(const QColor &top, const QColor &bottom)
{
    m_color1 = top;
    m_color2 = bottom;
    m_gridValid = false;
}

// Widens the range at minp and maxp to whole steps and returns the label texts from bottom to top.
// The widened range is what the data is later scaled by, so it has to match the labels. With fewer
// than two intervals or a non-finite end there are no labels, and the range is merely put in
// order.
QStringList C2DGraph::makeAxisLabels(int n, double *minp, double *maxp)
{
    double min = *minp;
    double max = *maxp;
    if (max < min)
        std::swap(min, max);
    *minp = min;
    *maxp = max;
    if (n < 2 || !std::isfinite(min) || !std::isfinite(max))
        return {};

    double step = 1.0 / n;
    double precision = 3;
    if (min == 0.0 && max == 0.0) {
        max = 1.0;
    } else if (min == max) {
        // A single value gets the decade unit around it: for 250, m is 0.01 and o is 2, so the
        // range is 200 to 300. For -250 it is -300 to -200.
        const double m = powerOfTen(-decadeOf(std::fabs(max)));
        const double o = std::trunc(m * max);
        if (max > 0) {
            max = (o + 1) / m;
            min = o / m;
        } else {
            max = o / m;
            min = (o - 1) / m;
        }
        step = 1.0 / (m * n);
        precision = 4;
    } else {
        const double share = (max - min) / max;
        // A positive minimum below 5% of the maximum is pulled down to 0: 1 to 100 has a share of
        // 0.99 and starts at 0.
        if (0.95 < share && share < 1)
            min = 0.0;
        const double s = (max - min) / n;
        const double m = powerOfTen(-decadeOf(s));
        double c = std::trunc(m * s);
        // Rounds the raw step up to one leading digit: 0 to 47 in 5 intervals has s = 9.4, so c is
        // 9 and the step 10.
        step = (c + 1) / m;
        // Starting at a multiple of the step can leave the top uncovered. For 18 to 66 in 5
        // intervals, step 10 covers only 10 to 60, so the step becomes 11 and the range 11 to 66.
        if (std::floor(min / step) * step + step * n < max) {
            c += 1;
            step = (c + 1) / m;
        }
        min = std::floor(min / step) * step;
        max = min + step * n;
        precision = c + 2;
    }
    // A range at the edge of the doubles can round to infinity or a step of
    // nothing; such a scale has no labels to show.
    if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(step) || !(step > 0.0))
        return {};
    *minp = min;
    *maxp = max;

    // Wide ranges need fewer decimals; a span below 1 keeps the precision chosen by its case
    // above.
    const double span = max - min;
    if (span >= 10)
        precision = 0;
    else if (span >= 1)
        precision = n < 10 ? 1 : 2;
    const int digits = int(std::clamp(precision, 0.0, 17.0));
    const char format = (std::fabs(max) >= 100000 || std::fabs(max) <= 0.001) ? 'e' : 'f';

    // Repeated addition as the grid lines are spaced; the count bound keeps
    // a step lost in the rounding of a huge value from looping forever.
    QStringList labels;
    const qint64 most = qint64(n) + 2;
    // Half a step of slack keeps the top label when the additions drift slightly past max.
    for (double v = min; v <= max + step / 2 && labels.size() < most; v += step)
        labels.append(v == 0.0 ? QStringLiteral("0.0") : QString::number(v, format, digits));
    return labels;
}

void C2DGraph::storeToolTip(const QRect &r, const QString &text, int slot)
{
    if (!m_toolTips || slot < 0)
        return;
    // A slot past the end is appended at the next index, whatever its number, so callers count up
    // from 0. Restarting at 0 on each paint, as C2DBarGraph::drawData does, reuses the entries.
    if (slot >= m_toolTipRegions.size())
        m_toolTipRegions.append({r, text});
    else
        m_toolTipRegions[slot] = {r, text};
}

void C2DGraph::addPointToolTip(QPoint p, const QString &text, int slot)
{
    // QRect includes both corners, so the region is 4 by 4 pixels.
    storeToolTip(QRect(QPoint(p.x() - 2, p.y() - 2), QPoint(p.x() + 1, p.y() + 1)), text, slot);
}

void C2DGraph::addRectToolTip(QRect r, const QString &text, int slot)
{
    storeToolTip(r, text, slot);
}

QString C2DGraph::toolTipAt(QPoint p) const
{
    // Where regions overlap, the one in the lowest slot wins.
    for (const ToolTipRegion &r : m_toolTipRegions) {
        if (r.region.contains(p))
            return r.text;
    }
    return {};
}

void C2DGraph::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton || !m_toolTips)
        return;
    const QString text = toolTipAt(event->position().toPoint());
    if (!text.isEmpty())
        QToolTip::showText(event->globalPosition().toPoint(), text, this);
}

// drawAxes sets its titles in the same size, so the margins reserved with this height fit them.
int C2DGraph::titleFontHeight() const
{
    return QFontMetrics(QFont(font().family(), 10)).height();
}

int C2DGraph::leftMargin(QPainter *painter) const
{
    // Measures m_yLabels, so makeAxisLabels has to run first.
    const QFontMetrics metrics = painter->fontMetrics();
    int widest = 0;
    for (const QString &label : m_yLabels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    return widest + QFontMetrics(QFont()).height() + 10;
}

int C2DGraph::bottomMargin(QPainter *painter)
{
    double a = 0.0;
    double b = 0.0;
    // Besides measuring, this sets the X scale. The upper end moves to the next whole number even
    // from a whole one: 0.4 to 9.7 becomes 0 to 10, and so does 0 to 9.
    xRange(&a, &b);
    // Through int as the scale is whole units; an int at its limit stays
    // there rather than wrapping.
    const int low = toInt(std::floor(a));
    const int high = toInt(std::floor(b));
    m_xMin = low;
    m_xMax = high == INT_MAX ? double(high) : double(high + 1);
    const QFontMetrics metrics = painter->fontMetrics();
    const int text = std::max(metrics.horizontalAdvance(QString::number(int(m_xMax))), metrics.height());
    return text + titleFontHeight() + 10;
}

void C2DGraph::paintEvent(QPaintEvent *event)
{
    setAutoFillBackground(false);
    // Only the part on screen is painted: a graph with thousands of bar
    // groups is far wider than its scroll area, and a buffer of its whole
    // width would cost memory and time out of all proportion to the view.
    QRect area = event->rect() & rect();
    // A widget rendered while hidden has no visible region to go by and keeps the event's
    // rectangle.
    if (isVisible()) {
        const QRect onScreen = visibleRegion().boundingRect();
        if (!onScreen.isEmpty())
            area &= onScreen;
    }
    if (area.isEmpty())
        return;
    m_paintArea = area;
    if (m_backBuffer.size() != area.size())
        m_backBuffer = QPixmap(area.size());
    if (m_backBuffer.isNull())
        return;
    m_backBuffer.fill(m_backBufferColor);
    {
        QPainter painter(&m_backBuffer);
        // Lets the grid and axis labels be drawn in widget coordinates: if the area starts at x =
        // 300, that column lands in column 0 of the buffer.
        painter.translate(-area.topLeft());
        painter.setClipRect(area);
        m_rightMargin = m_legend ? m_legend->legendWidth() + 10 : 20;
        yRange(&m_yMin, &m_yMax);
        // Replaces the data's Y range with the widened one before anything is scaled by it.
        m_yLabels = makeAxisLabels(m_yIntervals, &m_yMin, &m_yMax);
        m_leftMargin = leftMargin(&painter);
        m_bottomMargin = bottomMargin(&painter);
        if (m_leftMargin < m_bottomMargin)
            m_leftMargin = m_bottomMargin;
        // Margins larger than the widget put the corners in reverse order, which makes the
        // rectangle invalid; drawGrid and the check before drawData rely on that.
        m_plotRect = QRect(QPoint(m_leftMargin, 10), QPoint(width() - m_rightMargin - 2, height() + 8 - m_bottomMargin));
        // The grid comes first because its background would cover the rest, and because
        // drawYLabels reads the line positions it stores.
        drawGrid(&painter, m_plotRect);
        drawAxes(&painter, m_plotRect);
        // A widget too small for a plot area still shows its frame.
        if (m_plotRect.isValid())
            drawData(&painter, m_plotRect);
    }
    // The buffer's painter has ended with its block, so the finished pixmap can be drawn on the
    // widget.
    QPainter screen(this);
    screen.drawPixmap(area.topLeft(), m_backBuffer);
    if (m_legend)
        applyLegendBackground(m_legend);
}

void C2DGraph::resizeEvent(QResizeEvent *event)
{
    CCustomWidgetForBackGround::resizeEvent(event);
    if (m_legend) {
        placeLegend();
        m_legend->update();
    }
    m_gridValid = false;
}

void C2DGraph::drawGrid(QPainter *painter, const QRect &p)
{
    if (m_xIntervals <= 0 || m_yIntervals <= 0 || !p.isValid())
        return;
    // The picture covers the part of the plot being painted; scrolling to
    // another part rebuilds it.
    QRect part = p & m_paintArea;
    // If the painted area misses the plot, the whole plot is drawn, so the pixmap has a size and
    // the line positions are still worked out for the labels.
    if (part.isEmpty())
        part = p;
    // On a hit m_xGrid and m_yGrid keep the positions of the last build, which belong to the same
    // plot.
    if (m_gridValid && m_gridPlot == p && m_gridPart == part) {
        painter->drawPixmap(part.topLeft(), m_gridPicture);
        return;
    }

    m_gridPlot = p;
    m_gridPart = part;
    m_gridPicture = QPixmap(part.size());
    m_gridPicture.fill(Qt::white);
    {
        QPainter grid(&m_gridPicture);
        grid.translate(-part.topLeft());
        if (m_backgroundMode == ConstantBackground) {
            grid.fillRect(p, m_fillBrush);
        } else if (m_backgroundMode == GradientBackground) {
            const CColorGradient gradient(m_color1, m_color2, p.height());
            for (int y = p.top(); y <= p.bottom(); ++y) {
                grid.setPen(gradient.colorAt(y - p.top()));
                grid.drawLine(p.left(), y, p.right() + 1, y);
            }
        }
        grid.setPen(kGridColour);
        grid.setBrush(Qt::NoBrush);
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size; the
        // adjustment keeps the frame inside the plot.
        grid.drawRect(p.adjusted(0, 0, -1, -1));

        // A plot one pixel wide or high has no room between lines; a zero
        // spacing would never reach the far edge.
        const double dx = double(p.width() - 1) / m_xIntervals;
        m_xGrid.clear();
        if (dx > 0) {
            // Both edges get a line: a plot 101 pixels wide from x = 40 with 4 intervals has lines
            // at 40, 65, 90, 115 and 140.
            for (double x = p.left(); x < p.right() + 1; x += dx) {
                grid.drawLine(int(x), p.top(), int(x), p.bottom() + 1);
                m_xGrid.append(int(x));
            }
        }
        const double dy = double(p.height() - 1) / m_yIntervals;
        // Filled from top to bottom, so the last entry is the line of the lowest label.
        m_yGrid.clear();
        if (dy > 0) {
            for (double y = p.top(); y < p.bottom() + 1; y += dy) {
                grid.drawLine(p.left(), int(y), p.right() + 1, int(y));
                m_yGrid.append(int(y));
            }
        }
    }
    m_gridValid = true;
    painter->drawPixmap(part.topLeft(), m_gridPicture);
}

void C2DGraph::drawAxes(QPainter *painter, const QRect &p)
{
    const int h = height();
    const int f10 = titleFontHeight();
    const QRect xLabels(QPoint(p.left(), h - 30), QPoint(p.right(), h - 16));
    const QRect yLabelBand(QPoint(f10, p.top()), QPoint(p.left() - 4, p.bottom()));
    const QRect xTitle(QPoint(p.left(), h - f10), QPoint(p.right(), h - 1));

    painter->setPen(kAxisColour);
    drawXLabels(painter, xLabels);
    // Set again because drawXLabels may change the pen, as C2DBarGraph does for its ticks.
    painter->setPen(kAxisColour);
    drawYLabels(painter, yLabelBand);

    painter->setFont(QFont(painter->font().family(), 10));
    painter->setPen(kAxisColour);
    const int w = QFontMetrics(QFont(font().family(), 10)).horizontalAdvance(yAxisTitle());
    painter->save();
    painter->rotate(-90);
    // After the turn by -90 degrees, x runs up the widget and is the negative of its y. With h =
    // 300 and w = 100 the text starts at height 200 and ends at 100, which centres it.
    painter->drawText(QPoint(-((h - w) / 2 + w), f10), yAxisTitle());
    painter->restore();
    painter->resetTransform();
    painter->drawText(xTitle, Qt::AlignHCenter, xAxisTitle());
}

void C2DGraph::drawYLabels(QPainter *painter, const QRect &b)
{
    const int n = int(m_yLabels.size());
    // Without labels or a full set of grid lines there is nothing to align to; the lookups below
    // need non-empty lists.
    if (m_xGrid.size() < m_xIntervals || m_yGrid.size() < m_yIntervals || n == 0 || m_xGrid.isEmpty()
        || m_yGrid.isEmpty() || m_yIntervals <= 0)
        return;
    const int H = b.height();
    const double step = double(H) / m_yIntervals;
    const int fh = std::max(painter->fontMetrics().height(), 1);
    const int fit = std::clamp(H / fh, 1, n);
    // Rounded up so the labels do not overlap: 11 labels in 100 pixels at font height 16 have fit
    // = 6 and stride = 2.
    const int stride = (n + fit - 1) / fit;
    const int tickX = m_xGrid.first();
    const int gridCount = int(m_yGrid.size());

    // Label k sits on the k-th grid line from the bottom.
    auto drawLabel = [&](int k) {
        const double y = b.top() + H - k * step;
        const int top = int(y - fh / 2.0);
        painter->drawText(QRect(QPoint(b.left(), top), QPoint(b.right(), top + fh - 1)),
                          Qt::AlignRight | Qt::AlignVCenter, m_yLabels.at(k));
        // Labels count from the bottom and grid lines from the top, hence the reversed index; the
        // clamp covers differing counts.
        const int g = m_yGrid.at(std::clamp(gridCount - 1 - k, 0, gridCount - 1));
        painter->drawLine(tickX, g, tickX - 3, g);
    };
    for (int k = 0; k < gridCount - 1 && k < n - 1; k += stride)
        drawLabel(k);
    // The top label is drawn whatever the stride, so the end of the scale can be read.
    drawLabel(n - 1);
}

int C2DGraph::toPixel(double v)
{
    // The bound leaves room to add pixel values without int overflow; fractions are cut towards 0,
    // and NaN or infinity gives 0.
    return std::isfinite(v) ? int(std::clamp(v, -1e6, 1e6)) : 0;
}

QString C2DGraph::pointToolTip(double x, double y)
{
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
    return QLatin1Char('(') + QString::number(x, 'g', 15) + QStringLiteral(", ") + QString::number(y, 'g', 15)
        + QLatin1Char(')');
}
