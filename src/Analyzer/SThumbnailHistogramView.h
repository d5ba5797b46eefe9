#pragma once

#include "Analyzer/SThumbnailView.h"

// The thumbnail of a histogram: the bins of the bars it is given (a bar's
// label is its bin number), drawn in miniature; keeps its settings and its
// bin width in the metric item.
class SThumbnailHistogramView : public SThumbnailView
{
    Q_OBJECT
public:
    explicit SThumbnailHistogramView(double binWidth);
    ~SThumbnailHistogramView() override;

    double binWidth() const { return m_binWidth; }
    const NewHistogramDataVector &bins() const { return m_bins; }
    double yMax() const { return m_yMax; }
    // Pixels per bin number.
    double unit() const;
    // The drawn width of one bin, in pixels.
    double drawnBinWidth() const;

signals:
    void updateGraphViewData(const Thumbnail2NewHistogramGraph &data);
    void updateGraphCompleteData(const NewHistogramDataVector &bins, const LegendDataVector &legend,
                                 const SGraphViewSetting &settings, double binWidth);

public slots:
    void setGraphData(const GraphDataVector &bars, const LegendDataVector &legend, const SGraphViewSetting &settings,
                      double binWidth);
    void setGraphData(const GraphDataVector &bars, double binWidth);
    void updateView() override;
    void renderImage() override;
    void setMetricItem(QTreeWidgetItem *item) override;

protected:
    QPixmap image() const override { return m_image; }

private:
    void setBins(const GraphDataVector &bars, double binWidth);
    void drawBackgroundAndGrid(QPainter &painter);
    void drawAxes(QPainter &painter);
    void drawBins(QPainter &painter);
    double lastInterval() const;

    QPixmap m_image;
    NewHistogramDataVector m_bins;
    double m_binWidth = 1.0;
    double m_yMax = 1.0;
};
