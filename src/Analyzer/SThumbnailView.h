#pragma once

#include "Analyzer/SGraphRecords.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <memory>

class QTreeWidget;
class QTreeWidgetItem;
class SLegendView;
class SToolWidget;

// The miniature of a graph with a marker over the part its big view shows.
// After every change of the marker the part under it is handed to the view.
class SThumbnailView : public QWidget
{
    Q_OBJECT
public:
    // 0 a bar thumbnail, 1 a histogram thumbnail (bin width 1), 2 a line
    // thumbnail; any other type gives null.
    static SThumbnailView *create(int type);

    // The marker handle under the pointer, shared by every thumbnail:
    // 0 none, 1 inside, 2 top-left, 3 top, 4 top-right, 5 right,
    // 6 bottom-right, 7 bottom, 8 bottom-left, 9 left.
    enum Handle { NoHandle = 0, Inside, TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };
    static int currentHandle() { return s_handle; }
    bool isDragging() const { return m_dragging; }

    ~SThumbnailView() override;

    QRectF marker() const { return m_marker; }
    void setMarker(const QRectF &marker) { m_marker = marker; }
    double minMarkerWidth() const { return m_minMarkerWidth; }
    int zoomDepth() const { return int(m_zoomHistory.size()); }
    const SGraphViewSetting &settings() const { return m_settings; }
    SLegendView *legendView() const { return m_legendView.get(); }
    QTreeWidgetItem *metricItem() const;

    QSize sizeHint() const override { return QSize(700, 200); }

    // Places or rescales the marker for the widget's size.
    void layoutMarker();

signals:
    void thumbnailUpdated();
    void updateGraphSetting(const SGraphViewSetting &settings);

public slots:
    virtual void updateView() = 0;
    virtual void setToolWidget(SToolWidget *widget);
    virtual SToolWidget *toolWidget() const;
    virtual void setMetricItem(QTreeWidgetItem *item);
    virtual void slotCollapseGraph(bool on);
    virtual void slotGotoPrevNode();
    virtual void slotGotoFirstNode();
    virtual void slotGotoNextNode();
    virtual void slotGotoLastNode();
    virtual void slotGotoNode(const QString &node);
    virtual void setLegendData(const LegendDataVector &entries);
    virtual void slotUpdateGraphSettings(const SGraphViewSetting &settings);
    SGraphViewSetting *getGraphSettings() { return &m_settings; }
    virtual void logScaleGraph(bool on);
    virtual void slotRubberBandRegion(const QRect &view, const QRect &selection);
    virtual void zoomOut();
    virtual void renderImage();

protected:
    SThumbnailView();

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // The part of the drawing area the marker spans; an all-zero marker
    // (before the first layout) spans the whole area.
    struct Range
    {
        double left = 0;
        double right = 0;
        double width = 0;
        double height = 0;
        double bottom = 0;
    };
    Range visibleRange() const;
    // Picks the handle and cursor for a pointer position while not dragging.
    void hoverAt(QPointF p);
    void dragTo(QPointF p);
    // Background fill and grid colour, shared by the three miniatures.
    void fillBackground(QPainter &painter) const;
    QColor gridColor() const;
    // One stacked column from the axis up, in the legend's colours.
    void drawStack(QPainter &painter, double left, double width, const PortConList &segments, double scale,
                   const QColor &outline, bool clientLines) const;
    QColor outlineColor() const;
    // The two axes in their contrast colours.
    void drawThumbnailAxes(QPainter &painter) const;
    // The rendered miniature that painting stretches over the widget.
    virtual QPixmap image() const = 0;

    static int s_handle;
    QPointF m_dragOffset;
    bool m_dragging = false;
    bool m_needsLayout = true;
    int m_lastWidth = -1;
    int m_lastHeight = -1;
    std::unique_ptr<SLegendView> m_legendView;
    SGraphViewSetting m_settings{0};
    QRectF m_marker;
    double m_minMarkerWidth = 0.0;
    SToolWidget *m_toolWidget = nullptr;
    QList<QRectF> m_zoomHistory;
    QTreeWidgetItem *m_metricItem = nullptr;
    QPointer<QTreeWidget> m_metricTree;
};

// The thumbnail of a bar graph.
class SThumbnailBarView : public SThumbnailView
{
    Q_OBJECT
public:
    SThumbnailBarView();
    ~SThumbnailBarView() override;

    double yMax() const { return m_yMax; }
    const GraphDataVector &shownBars() const { return m_shownBars; }
    const QList<double> &barCentres() const { return m_barCentres; }
    // The pixmap as last rendered.
    QPixmap renderedImage() const { return m_image; }

signals:
    void updateGraphViewData(const Thumbnail2BarGraph &data);
    void updateGraphCompleteData(const GraphDataVector &bars, const LegendDataVector &legend,
                                 const SGraphViewSetting &settings);

public slots:
    void setGraphData(const GraphDataVector &bars, const LegendDataVector &legend,
                      const SGraphViewSetting &settings);
    void updateView() override;
    void renderImage() override;
    void setMetricItem(QTreeWidgetItem *item) override;
    void slotUpdateGraphSettings(const SGraphViewSetting &settings) override;
    void slotCollapseGraph(bool on) override;
    void slotGotoPrevNode() override;
    void slotGotoFirstNode() override;
    void slotGotoNextNode() override;
    void slotGotoLastNode() override;
    void slotGotoNode(const QString &node) override;
    void logScaleGraph(bool on) override;

protected:
    QPixmap image() const override { return m_image; }

private:
    // The index of the bar centre nearest the marker's centre.
    int nearestCentre() const;
    // shownBars from allBars under the collapse and log-scale switches.
    void rebuildShownBars();
    void moveMarkerTo(double x);
    void computeYMax();
    void drawBackgroundAndGrid(QPainter &painter);
    void drawAxes(QPainter &painter);
    void drawBars(QPainter &painter);
    double pitch() const;

    QPixmap m_image;
    double m_yMax = 1.0;
    double m_halfBarWidth = 0.0;
    GraphDataVector m_shownBars;
    GraphDataVector m_allBars;
    bool m_logScaleOn = false;
    bool m_collapsed = false;
    QList<double> m_barCentres;
};
