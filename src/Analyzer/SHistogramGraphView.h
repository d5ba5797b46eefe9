#pragma once

#include "Analyzer/SGraphView.h"

// The big histogram of a graph tab: a stacked column per bin, X labels in
// multiples of the bin width; its thumbnail decides what it shows.
class SHistogramGraphView : public SGraphView
{
    Q_OBJECT
public:
    explicit SHistogramGraphView(QWidget *parent = nullptr);

    // One X tick of the walk: its position in plot pixels, whether it is
    // labelled, and its label value.
    struct XTick
    {
        double x = 0.0;
        bool labelled = false;
        double value = 0.0;
    };

    const NewHistogramDataVector &completeData() const { return m_completeData; }
    const NewHistogramDataVector &shownData() const { return m_shownData; }
    double binWidth() const { return m_binWidth; }
    double maxSum() const { return m_maxSum; }
    double binCentre(int i) const;
    // The X ticks the axis and grid walk, bounded by pixels and bins.
    QVector<XTick> xTicks(const QFontMetrics &metrics) const;
    QString toolTipAt(QPoint pos) const override;

public slots:
    virtual void setCompleteGraphData(const NewHistogramDataVector &bins, const LegendDataVector &legend,
                                      const SGraphViewSetting &settings, double binWidth);
    virtual void setGraphViewData(const NewHistogramDataVector &bins);
    virtual void setThumbnailUpdatedGraphData(const Thumbnail2NewHistogramGraph &data);
    void drawAxisWithLabel(QPainter &painter) override;
    void drawGrid(QPainter &painter) override;
    void drawLegend() override;
    void slotCreateGraphPixmap(QPixmap &pixmap) override;
    void drawGraphPreview(QPainter &painter) override;

private:
    double m_maxSum = 0.0;
    double m_binWidth = 1.0;
    NewHistogramDataVector m_shownData;
    NewHistogramDataVector m_completeData;
    double m_binDrawWidth = 1.0;
    double m_xMin = 0.0;
    double m_xSpan = 1.0;
};
