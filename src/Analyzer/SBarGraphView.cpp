/*
 * Paints a stacked bar graph and finds the segment at a widget position. Shown bars and axis
 * ranges arrive through setThumbnailUpdatedGraphData, the complete bars, legend and settings
 * through setCompleteGraphData, and both end by calling drawGraph. drawGraphPreview paints
 * background, grid, axes and bars in that order, with barCentre placing bars, labels and ticks
 * along x. The plot begins 120 pixels from the left and 80 from the top and bottom, and measures
 * width - 160 by height - 160; painting, ticks and toolTipAt repeat these numbers, so they have to
 * change together.
 */
#include "Analyzer/SBarGraphView.h"

#include "Analyzer/SAnalyzerApp.h"
#include "Analyzer/SLegendView.h"
#include "Analyzer/CColorGradient.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <limits>

SBarGraphView::SBarGraphView(QWidget *parent)
    : SGraphView(parent)
{
    // The margins take 160 pixels in each direction, so 185 still leaves a plot of 25 by 25
    // pixels.
    setMinimumSize(185, 185);
    setToolTip(QString());
    setAutoFillBackground(true);
}

// The ranges and bar width belong to the bars delivered with them, so drawGraph runs only after
// all of them are stored; drawing earlier would put new bars on the old scale.
void SBarGraphView::setThumbnailUpdatedGraphData(const Thumbnail2BarGraph &data)
{
    setGraphViewData(data.data);
    m_xRange = data.xRange;
    m_yRange = data.yRange;
    m_barWidth = data.barWidth;
    m_yMin = data.yMin;
    m_yLabelFactor = data.yLabelFactor;
    drawGraph();
}

void SBarGraphView::setGraphViewData(const GraphDataVector &bars)
{
    m_shownData = bars;
}

void SBarGraphView::setCompleteGraphData(const GraphDataVector &bars, const LegendDataVector &legend,
                                         const SGraphViewSetting &settings)
{
    m_completeData = bars;
    setLegendData(legend);
    *m_settings = settings;
    // Comes after the settings are copied, because the assignment would overwrite a legend stored
    // earlier.
    m_settings->setLegendData(legend);
    m_maxSum = largestTotal(bars);
    drawGraph();
}

// Scales the bar's left edge and width from data units to pixels. At a widget width of 560 and an
// x range of 10 one unit is 40 pixels, so a bar of width 1 at xPos 2 starts at 80 and has its
// centre at 100. A bad index, or an x range that is not above zero, gives 0.
double SBarGraphView::barCentre(int i) const
{
    const int W = width();
    if (i < 0 || i >= m_shownData.size() || !(m_xRange > 0))
        return 0.0;
    const double s = (W - 160) / m_xRange;
    const double p = s * m_shownData.at(i).xPos;
    const double c = s * m_barWidth;
    // Wider bars are painted as a 40 pixel strip around the returned centre, so the cases below
    // choose where that strip goes when the bar reaches past an edge.
    if (c <= 40)
        return p + c / 2;
    const double E = W - 81;
    const double d = p + c;
    if (p < E && d > E)
        return E;
    if (p < 0 && d > 0)
        return 0;
    if (m_shownData.size() == 1 && ((p > 0 && d < E) || (p < 0 && d > E)))
        return (W - 80) / 2;
    return p + c / 2 + m_barWidth / 2;
}

// Both drawGrid and drawAxisWithLabel take their ticks from here, so a change to the tick choice
// reaches grid lines and labels alike.
QVector<SGraphView::YTick> SBarGraphView::shownYTicks(double s, int height) const
{
    // The bars of a log-scaled graph arrive as logScaled values.
    return m_settings->logScale() ? logYTicks(s, m_yMin, m_yLabelFactor, height)
                                  : yTicks(m_maxSum, s, m_yMin, m_yLabelFactor, height);
}

bool SBarGraphView::nodeNamesDrawn() const
{
    auto *app = SAnalyzerApp::existingInstance();
    return m_showNodeNames && app && app->isNodeNameActionEnabled();
}

int SBarGraphView::referenceLabelWidth(const QFontMetrics &metrics) const
{
    if (m_shownData.isEmpty())
        return metrics.horizontalAdvance(QStringLiteral("1"));
    bool ok = false;
    const int last = m_shownData.last().label.toInt(&ok);
    if (!ok || last == 0)
        return metrics.horizontalAdvance(QStringLiteral("1"));
    // Measures the last number plus one: after 99 that is the width of 100. The sum is done in 64
    // bits so that the largest int does not overflow.
    return metrics.horizontalAdvance(QString::number(qint64(last) + 1));
}

void SBarGraphView::drawGrid(QPainter &painter)
{
    const int W = width();
    const int H = height();
    painter.save();
    painter.translate(80, 80);
    painter.setClipRect(QRect(QPoint(40, 0), QPoint(W - 123, H - 161)));
    painter.translate(40, 0);
    QColor gridColor = Qt::lightGray;
    if (m_settings->backgroundShade() == 0 && m_settings->flatColor() == QColor(Qt::lightGray))
        gridColor = Qt::darkGray;
    painter.setPen(QPen(gridColor, 1, Qt::SolidLine));

    const QFontMetrics metrics(painter.font());
    int lw = referenceLabelWidth(metrics);
    double previous = -1000;
    if (m_xRange > 0) {
        for (int i = 0; i < m_shownData.size(); ++i) {
            const int centre = int(barCentre(i));
            if (m_showNodeNames)
                lw = metrics.horizontalAdvance(shownLabel(m_shownData.at(i).nodeName));
            const double x = centre + (m_barWidth * (W - 160) / m_xRange) / 2 - lw / 2.0;
            // Keeps dense bars from filling the plot with lines: at a label width of 20 the next
            // line needs more than 30 pixels since the last one drawn. The start value of -1000
            // lets the first bar through.
            if (lw < x - previous - 10) {
                painter.drawLine(QPointF(centre, 0), QPointF(centre, H - 162));
                previous = x;
            }
        }
    }
    if (m_yRange > 0) {
        const double s = (H - 160) / m_yRange;
        for (const YTick &t : shownYTicks(s, H))
            painter.drawLine(QPointF(0, t.y), QPointF(W + 119, t.y));
    }
    painter.restore();
}

void SBarGraphView::drawAxisWithLabel(QPainter &painter)
{
    const int W = width();
    const int H = height();
    const bool gradient = m_settings->backgroundShade() == 1;
    const QColor yColor = contrastColor(gradient ? m_settings->topColor() : m_settings->flatColor());
    const QColor xColor = contrastColor(gradient ? m_settings->bottomColor() : m_settings->flatColor());

    painter.save();
    // Turns the y axis upwards with the origin in the plot's lower left corner. Text drawn
    // directly would come out mirrored here, so labels go through drawUprightText.
    painter.translate(0, H);
    painter.scale(1, -1);
    painter.translate(120, 80);

    painter.setPen(QPen(yColor, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(QPointF(-1, 0), QPointF(-1, H - 160));
    painter.setPen(QPen(xColor, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(QPointF(0, -1), QPointF(W - 160, -1));

    // X labels.
    const QFontMetrics metrics(painter.font());
    const bool names = nodeNamesDrawn();
    painter.save();
    painter.setClipRect(QRect(QPoint(-40, -60), QPoint(W - 121, H - 61)));
    painter.setPen(QPen(xColor, 1));
    const int reference = referenceLabelWidth(metrics);
    if (m_xRange > 0) {
        // Labels that fit, left to right, 10 pixels apart. Node ids always
        // show the last bar's: it replaces the labels it would overlap.
        struct Label
        {
            int bar;
            int left;
        };
        QList<Label> labels;
        int previousLeft = -1000;
        const int n = int(m_shownData.size());
        for (int i = 0; i < n; ++i) {
            const GraphData &bar = m_shownData.at(i);
            int w = m_byIpAddress ? metrics.horizontalAdvance(shownLabel(bar.label)) : reference;
            if (names)
                w = metrics.horizontalAdvance(shownLabel(bar.nodeName));
            const int left = int(barCentre(i)) - w / 2;
            // The distance is taken between left edges: with a width of 20 and the previous label
            // at 100, the next has to start at 131 or later.
            if (w + 10 < left - previousLeft) {
                labels.append({i, left});
                previousLeft = left;
            } else if (i == n - 1 && !m_showNodeNames && !m_byIpAddress) {
                // With labels at 0, 40 and 80, a width of 20 and the last bar's label at 95, the
                // one at 80 is dropped, while the one at 40 stays because 55 exceeds 30.
                while (!labels.isEmpty() && !(w + 10 < left - labels.last().left))
                    labels.removeLast();
                labels.append({i, left});
            }
        }
        qsizetype next = 0;
        int previousTick = std::numeric_limits<int>::min();
        for (int i = 0; i < n; ++i) {
            const double C = barCentre(i);
            const bool inside = C > 0 && C < W - 160;
            if (next < labels.size() && labels[next].bar == i) {
                const GraphData &bar = m_shownData.at(i);
                const int left = labels[next++].left;
                // Twice the distance from left edge to centre, hence an even number. The test
                // below thus comes down to int(C) > -5: a label is dropped once its centre is 5 or
                // more pixels left of the axis.
                const int w = 2 * (int(C) - left);
                if (left > -w / 2 - 5)
                    drawUprightText(painter, left, -25, shownLabel(m_showNodeNames ? bar.nodeName : bar.label));
                if (inside)
                    painter.drawLine(QPointF(C, -1), QPointF(C, -7));
                previousTick = int(C);
            } else if (inside && int(C) != previousTick) {
                // One short tick per pixel column, however many bars share it.
                painter.drawLine(QPointF(C, -1), QPointF(C, -3));
                previousTick = int(C);
            }
        }
    }
    painter.restore();

    // Y labels and ticks.
    if (m_yRange > 0) {
        painter.save();
        painter.setClipRect(QRect(QPoint(-80, -80), QPoint(W - 201, H - 81)));
        painter.setPen(QPen(yColor, 1));
        const double s = (H - 160) / m_yRange;
        for (const YTick &t : labelledTicks(shownYTicks(s, H), H)) {
            const QString label = tickLabel(t.value);
            drawUprightText(painter, -5 - metrics.horizontalAdvance(label), t.y - 2, label);
            painter.drawLine(QPointF(-3, t.y), QPointF(0, t.y));
        }
        painter.restore();
    }
    painter.restore();

    // Axis titles, in widget coordinates.
    QFont bold = painter.font();
    bold.setBold(true);
    const QString yTitle = titleMetric(m_title);
    m_yAxisTitle = yTitle;
    {
        painter.save();
        const int t = metrics.horizontalAdvance(yTitle);
        painter.translate(20, H / 2 + t / 2);
        painter.rotate(270);
        painter.setFont(bold);
        painter.setPen(yColor);
        const QFontMetrics boldMetrics(bold);
        const int tw = boldMetrics.horizontalAdvance(yTitle);
        painter.drawText(QRect(0, 0, 150, int(std::ceil(tw / 150.0)) * boldMetrics.lineSpacing() + 20),
                         Qt::AlignCenter | Qt::TextWordWrap, yTitle);
        painter.restore();
    }

    if (m_experimentAxis)
        m_xAxisTitle = QStringLiteral("Experiments");
    else if (m_byIpAddress)
        m_xAxisTitle = QStringLiteral("IP Address(s)");
    else if (names)
        m_xAxisTitle = QStringLiteral("Node Name");
    else
        m_xAxisTitle = QStringLiteral("Node Id");
    drawXAxisTitle(painter, m_xAxisTitle);
}

// Paints nothing, so the closing call in drawGraphPreview has no effect unless a subclass
// overrides this.
void SBarGraphView::drawLegend()
{
}

void SBarGraphView::slotCreateGraphPixmap(QPixmap &pixmap)
{
    pixmap = grab();
}

void SBarGraphView::drawGraphPreview(QPainter &painter)
{
    const int W = width();
    const int H = height();
    painter.save();
    const bool gradient = m_settings->backgroundShade() == 1;
    if (!gradient)
        painter.setPen(contrastColor(m_settings->flatColor()));
    drawBackground(painter);
    if (m_settings->showGrid())
        drawGrid(painter);
    drawAxisWithLabel(painter);

    // The grid and axis methods restore the painter, so the upward y axis has to be set up again
    // for the bars.
    painter.translate(0, H);
    painter.scale(1, -1);
    painter.translate(120, 80);
    const QColor outline = contrastColor(gradient ? m_settings->topColor() : m_settings->flatColor());
    if (m_xRange > 0 && m_yRange > 0) {
        const double s = (H - 160) / m_yRange;
        painter.setClipRect(QRect(0, 0, W - 161, H - 161));
        const double w = m_barWidth * (W - 80) / m_xRange;
        for (int i : drawnBars(w)) {
            // Shifts the stack down by the lowest shown value: at 2 pixels per unit and a minimum
            // of 10 it starts at -20, so a value of 10 just meets the axis. The clip hides the
            // part below.
            double bottom = -(s * m_yMin);
            const double centre = barCentre(i);
            for (const PortConData &seg : m_shownData.at(i).segments) {
                const QColor colour = m_legend->colorForId(seg.portConId);
                const double h = seg.drawValue * s;
                // Skips zero, negative, infinite and NaN heights before they are added to bottom,
                // where a NaN or infinity would spoil the later segments of the stack.
                if (!(h > 0) || !std::isfinite(h))
                    continue;
                double left;
                double width;
                if (w > 40) {
                    width = 40;
                    left = centre - 20;
                } else if (w < 1) {
                    // Narrower than a pixel: the column's tallest bar, one pixel wide.
                    width = 1;
                    left = std::floor(centre - w / 2);
                } else {
                    width = w;
                    left = centre - w / 2;
                }
                // Bounds the numbers before the conversion to int, which is undefined for values
                // out of its range. The running bottom stays unbounded, so later segments still
                // add up from the true position.
                const double clampedBottom = std::clamp(bottom, -1e6, 1e6);
                const QRect r(int(left), int(clampedBottom), int(width), int(std::min(h, 1e6)));
                if (m_settings->barShade()) {
                    if (r.width() >= 1) {
                        CColorGradient ramp;
                        ramp.setColors(colour, colour.darker(300), r.width());
                        for (int k = 0; k < r.width(); ++k) {
                            painter.setPen(ramp.colorAt(k));
                            painter.drawLine(r.left() + k, r.top(), r.left() + k, r.top() + r.height() - 1);
                        }
                    }
                } else {
                    painter.fillRect(r, colour);
                }
                // An outline on a bar one pixel wide would cover its colour.
                if (r.width() > 1) {
                    painter.setPen(outline);
                    painter.setBrush(Qt::transparent);
                    painter.drawRect(r);
                }
                painter.setBrush(QBrush(colour, Qt::SolidPattern));
                if (seg.clients.size() > 1) {
                    double running = 0.0;
                    const QColor brushColour = painter.brush().color();
                    // The mean of the three channels picks a dash colour that stands out: pure
                    // yellow gives 170 and black dashes, pure blue 85 and white ones.
                    const bool light = (brushColour.red() + brushColour.green() + brushColour.blue()) / 3.0 > 126;
                    painter.setPen(QPen(light ? Qt::black : Qt::white, 1, Qt::DashLine));
                    for (int c = 0; c + 1 < seg.clients.size(); ++c) {
                        running += seg.clients[c].value * s;
                        const double y = bottom + running;
                        painter.drawLine(QPointF(r.left(), y), QPointF(r.left() + r.width(), y));
                    }
                }
                bottom += h;
            }
        }
        painter.setClipping(false);
    }
    // The frame comes last so that the bars do not cover it.
    painter.setPen(QColor(Qt::gray));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(0, 0, W - 162, H - 161));
    painter.restore();
    drawLegend();
}

QList<int> SBarGraphView::drawnBars(double pixelWidth) const
{
    QList<int> drawn;
    drawn.reserve(m_shownData.size());
    if (pixelWidth >= 1) {
        for (int i = 0; i < m_shownData.size(); ++i)
            drawn.append(i);
        return drawn;
    }
    // Several bars share a pixel column: the one with the largest stack
    // stands for them, so a graph of many nodes still shows its values.
    int column = std::numeric_limits<int>::min();
    double tallest = 0;
    for (int i = 0; i < m_shownData.size(); ++i) {
        const double centre = barCentre(i);
        const int c = int(std::clamp(std::floor(centre - pixelWidth / 2), -1e6, 1e6));
        double total = 0;
        for (const PortConData &seg : m_shownData.at(i).segments)
            if (seg.drawValue > 0)
                total += seg.drawValue;
        // Only the latest kept bar is compared, so bars sharing a column have to be neighbours in
        // the shown data. Totals of 5, 9 and 9 in one column keep the second bar, as a tie does
        // not replace.
        if (c != column || drawn.isEmpty()) {
            drawn.append(i);
            column = c;
            tallest = total;
        } else if (total > tallest) {
            drawn.last() = i;
            tallest = total;
        }
    }
    return drawn;
}

// Finds the bar by x, then adds up its segments from the bottom until the running top passes the
// position. In a widget 400 high, y = 220 lies 100 above the axis; at 2 pixels per unit and a
// minimum of 0, clients of 30 and 40 reach 60 and then 140, so the second is hit.
QString SBarGraphView::toolTipAt(QPoint pos) const
{
    const int W = width();
    const int H = height();
    if (!QRect(120, 80, W - 160, H - 160).contains(pos) || !(m_xRange > 0) || !(m_yRange > 0))
        return {};
    const double s = (H - 160) / m_yRange;
    const double c = m_barWidth * (W - 160) / m_xRange;
    const QString prefix = m_experimentAxis ? QStringLiteral("Experiment: ")
                           : m_byIpAddress  ? QStringLiteral("IP Address: ")
                                            : QStringLiteral("Node: ");
    const auto number = [](double v) { return QString::number(v, 'g', 6); };
    for (int i = 0; i < m_shownData.size(); ++i) {
        const int centre = int(barCentre(i));
        const int left = c > 40 ? centre - 20 : int(centre - c / 2);
        const int x = pos.x() - 120;
        if (!(left < x && x < left + std::min(c, 40.0)))
            continue;
        const GraphData &bar = m_shownData.at(i);
        double barTotal = 0.0;
        for (const PortConData &seg : bar.segments)
            barTotal += seg.value;
        const double yPlot = H - 80 - pos.y();
        double top = -(s * m_yMin);
        for (int k = 0; k < bar.segments.size(); ++k) {
            const PortConData &seg = bar.segments[k];
            if (!seg.clients.isEmpty()) {
                for (int cl = 0; cl < seg.clients.size(); ++cl) {
                    top += seg.clients[cl].value * s;
                    if (top > yPlot) {
                        // Client texts and values come from the complete data:
                        // the shown data carries them scaled.
                        const GraphData *full = nullptr;
                        // Bars are matched by label and segments by index; where either finds no
                        // match, the shown segment's own values are reported.
                        for (const GraphData &b : m_completeData) {
                            if (b.label == bar.label) {
                                full = &b;
                                break;
                            }
                        }
                        const PortConData *fullSeg =
                            full && k < full->segments.size() ? &full->segments[k] : &seg;
                        const ClientValue &client =
                            cl < fullSeg->clients.size() ? fullSeg->clients[cl] : seg.clients[cl];
                        double portTotal = 0.0;
                        for (const ClientValue &cv : fullSeg->clients)
                            portTotal += cv.value;
                        QString text = prefix + bar.label + QLatin1String("\nPort/Con Id: ")
                                       + QString::number(seg.portConId);
                        if (client.client.trimmed() != QLatin1String("(0.0.0.0)"))
                            text += QLatin1String("\nClient: ") + client.client;
                        text += QLatin1String("\nMetric Value: ") + number(client.value)
                                + QLatin1String("\nTotal Port/Con Value: ") + number(portTotal)
                                + QLatin1String("\nTotal Metric Value: ") + number(barTotal);
                        return text;
                    }
                }
            } else {
                // The height uses drawValue, as the painting does, while the text reports value.
                top += seg.drawValue * s;
                if (top > yPlot) {
                    return prefix + bar.label + QLatin1String("\nMetric Value: ") + number(seg.value)
                           + QLatin1String("\nTotal Metric Value: ") + number(barTotal);
                }
            }
        }
        // The first bar that contains x decides: above its stack there is no text, and later bars
        // are not tried.
        return {};
    }
    return {};
}
