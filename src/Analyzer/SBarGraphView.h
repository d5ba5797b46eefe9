#pragma once

#include "Analyzer/SGraphView.h"

// The big bar graph of a graph tab: stacked segments per node, address or
// experiment, with tooltips; its thumbnail decides what it shows.
class SBarGraphView : public SGraphView
{
    Q_OBJECT
public:
    explicit SBarGraphView(QWidget *parent = nullptr);

    const GraphDataVector &completeData() const { return m_completeData; }
    const GraphDataVector &shownData() const { return m_shownData; }
    double barWidth() const { return m_barWidth; }
    double maxSum() const { return m_maxSum; }

    // The x position, in plot pixels, of the centre of shown bar i.
    double barCentre(int i) const;
    // The tooltip text for a widget position; empty when nothing is hit.
    QString toolTipAt(QPoint pos) const override;

public slots:
    virtual void setThumbnailUpdatedGraphData(const Thumbnail2BarGraph &data);
    virtual void setCompleteGraphData(const GraphDataVector &bars, const LegendDataVector &legend,
                                      const SGraphViewSetting &settings);
    virtual void setGraphViewData(const GraphDataVector &bars);
    void drawAxisWithLabel(QPainter &painter) override;
    void drawGrid(QPainter &painter) override;
    void drawLegend() override;
    void slotCreateGraphPixmap(QPixmap &pixmap) override;
    void drawGraphPreview(QPainter &painter) override;

private:
    // The reference label width: the text of the last bar's number + 1.
    int referenceLabelWidth(const QFontMetrics &metrics) const;
    bool nodeNamesDrawn() const;
    QVector<YTick> shownYTicks(double pixelsPerUnit, int height) const;
    // The shown bars that are drawn: all of them, or when a bar is narrower
    // than a pixel the tallest of each pixel column.
    QList<int> drawnBars(double pixelWidth) const;

    GraphDataVector m_completeData;
    GraphDataVector m_shownData;
    double m_barWidth = 0.0;
    double m_maxSum = 0.0;
};
