#pragma once

#include "Analyzer/SGraphView.h"

#include <QHash>

// The big line graph of a merged tab: one polyline per merged graph over
// the shared X labels; its thumbnail decides what it shows.
class SLineGraphView : public SGraphView
{
    Q_OBJECT
public:
    explicit SLineGraphView(QWidget *parent = nullptr);

    const QList<LineData> &completeLines() const { return m_completeLines; }
    const QList<LineData> &shownLines() const { return m_shownLines; }
    double maxSum() const { return m_maxSum; }
    // The distinct labels of the shown lines, ordered by integer value, and
    // each label's X value (of its first point).
    QStringList xLabels() const;

public slots:
    virtual void setCompleteGraphData(const QList<LineData> &lines, const LegendDataVector &legend,
                                      const SGraphViewSetting &settings);
    virtual void setGraphViewData(const QList<LineData> &lines);
    virtual void setThumbnailUpdatedGraphData(const Thumbnail2LineGraph &data);
    void drawAxisWithLabel(QPainter &painter) override;
    void drawGrid(QPainter &painter) override;
    void drawLegend() override;
    void slotCreateGraphPixmap(QPixmap &pixmap) override;
    void drawGraphPreview(QPainter &painter) override;

private:
    void orderLabels();

    double m_maxSum = 1.0;
    QList<LineData> m_completeLines;
    QList<LineData> m_shownLines;
    QStringList m_labels;
    QHash<QString, double> m_labelX;
};
