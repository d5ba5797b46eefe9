#pragma once

#include "Analyzer/SGraphRecords.h"

#include <QWidget>

#include <cmath>

#include <memory>

class QPainter;
class QRubberBand;
class QTreeWidgetItem;
class SLegendView;
class SToolWidget;

// The big graph of one graph tab. Owns its legend and display settings,
// zooms by rubber band and right click, and holds the frame, colour and
// Y-axis tick rules its subclasses draw with.
class SGraphView : public QWidget
{
    Q_OBJECT
public:
    // Coordinates are clamped this far beyond any widget before painting.
    static constexpr double kFar = 1e6;

    explicit SGraphView(QWidget *parent = nullptr);
    ~SGraphView() override;

    // One Y-axis tick: its height above the X axis in pixels and its value.
    struct YTick
    {
        double y = 0.0;
        double value = 0.0;
    };

    static double niceNumber(double v);
    // White, or black when the background's red + green + blue exceed 310.
    static QColor contrastColor(const QColor &background);
    // Every tick of the tick rule (the loop is bounded); none when the
    // origin lies beyond 10000 pixels.
    // wholeSteps: a label step above 1 is cut to its integer part first.
    static QVector<YTick> yTicks(double maxSum, double pixelsPerUnit, double yMin, double yLabelFactor,
                                 int height, bool wholeSteps = false);
    // The ticks that get a label: more than 15 pixels above the previous
    // labelled one, not below the X axis and below height - 160.
    static QVector<YTick> labelledTicks(const QVector<YTick> &ticks, int height);
    static QString tickLabel(double value);
    // What a log-scaled bar draws for a value: log10(1 + v), so that 0 stays
    // 0, a value of 1 still shows and every decade above takes one unit.
    static double logScaled(double v) { return v > 0 && std::isfinite(v) ? std::log10(1 + v) : 0.0; }
    // The ticks of a log-scaled axis, valued in the data's own units: 0, 1,
    // 10, 100 ..., with 2 and 5 between them when a decade has room.
    static QVector<YTick> logYTicks(double pixelsPerUnit, double yMin, double yLabelFactor, int height);
    // The largest sum of segment values over bars or histogram columns.
    template <class Columns>
    static double largestTotal(const Columns &columns)
    {
        double largest = 0.0;
        for (const auto &column : columns) {
            double sum = 0.0;
            for (const PortConData &seg : column.segments)
                sum += seg.value;
            if (sum > largest)
                largest = sum;
        }
        return largest;
    }
    // The metric part of a graph title: between its first ":" and ",".
    static QString titleMetric(const QString &title);
    // An X label as drawn: labels are short in practice, and one no screen
    // could show whole is cut rather than shaped in full at every paint.
    static QString shownLabel(const QString &label);

    virtual void setGraphTitle(const QString &title);
    virtual void setXAxisTitle(const QString &title);
    virtual void setYAxisTitle(const QString &title);
    virtual void setToolWidget(SToolWidget *widget);
    virtual SToolWidget *toolWidget() const;
    virtual void setCollapsed(bool on);
    virtual bool isCollapsed() const;
    virtual void setComparisonLabel(const QString &label);

    QString graphTitle() const { return m_title; }
    QString xAxisTitle() const { return m_xAxisTitle; }
    QString yAxisTitle() const { return m_yAxisTitle; }
    bool isExperimentAxis() const { return m_experimentAxis; }
    bool isByIpAddress() const { return m_byIpAddress; }
    bool showsNodeNames() const { return m_showNodeNames; }
    SLegendView *legend() const { return m_legend; }
    const SGraphViewSetting &settings() const { return *m_settings; }
    double xRange() const { return m_xRange; }
    double yRange() const { return m_yRange; }
    double yMin() const { return m_yMin; }
    double yLabelFactor() const { return m_yLabelFactor; }

    QSize sizeHint() const override { return QSize(700, 500); }

    void setMetricItem(QTreeWidgetItem *item);
    void setMetricItem();
    QTreeWidgetItem *metricItem() const;

signals:
    void rubberBandRegionSelected(QRect plot, QRect selection);
    void rightMouseClickedZoomOut();

public slots:
    virtual void drawGraph();
    virtual void drawAxisWithLabel(QPainter &painter) = 0;
    virtual void drawGrid(QPainter &painter) = 0;
    virtual void drawLegend() = 0;
    virtual void slotCreateGraphPixmap(QPixmap &pixmap) = 0;
    virtual void setLegendPos(QPoint p);
    virtual void setDisplayNodeNameFlag(bool on);
    virtual void setLegendData(const LegendDataVector &entries);
    virtual void updateGraphSettings(const SGraphViewSetting &settings);
    virtual void drawGraphPreview(QPainter &painter);

public:
    // The tooltip text for a widget position; empty when nothing is hit.
    virtual QString toolTipAt(QPoint pos) const;

protected:
    // Every view paints the same way: legend anchored, graph, then title.
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    void placeLegendAtTopRight();
    // Re-anchors the legend until the user has dragged it.
    void anchorLegend();
    void drawBackground(QPainter &painter);
    void drawGraphTitle(QPainter &painter);
    // Draws text with its baseline at (x, y) of the Y-up plot frame.
    static void drawUprightText(QPainter &painter, double x, double y, const QString &text);
    bool inZoomZone(QPoint p) const;
    // Axis colours: the contrast of the flat colour, or in gradient style of
    // the top colour (Y) and the bottom colour (X).
    QColor yAxisColor() const;
    QColor xAxisColor() const;
    // Y labels and tick marks, in the Y-up plot frame.
    void drawYLabels(QPainter &painter, double maxSum, bool wholeSteps);
    // The bold X-axis title centred below the plot, when it fits.
    void drawXAxisTitle(QPainter &painter, const QString &text);
    // A bold title rotated to read upwards at the left of the plot.
    void drawRotatedTitle(QPainter &painter, const QString &text, int boxWidth, bool wrapped);

    double m_xRange = -1.0;
    double m_yRange = -1.0;
    double m_yMin = 0.0;
    SLegendView *m_legend;
    std::unique_ptr<SGraphViewSetting> m_settings;
    double m_yLabelFactor = 1.0;
    bool m_showNodeNames = false;
    bool m_legendAnchorPending = true;
    QRubberBand *m_rubberBand = nullptr;
    QPoint m_rubberBandOrigin;
    bool m_rubberBandActive = false;
    QString m_title;
    QString m_xAxisTitle;
    QString m_yAxisTitle;
    bool m_experimentAxis = false;
    SToolWidget *m_toolWidget = nullptr;
    bool m_collapsed = false;
    bool m_byIpAddress = false;

private:
    struct MetricItemRef;
    std::unique_ptr<MetricItemRef> m_metricItem;
};
