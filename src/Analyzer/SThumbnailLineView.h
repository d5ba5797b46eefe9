#pragma once

#include "Analyzer/SThumbnailView.h"

#include <QHash>
#include <QStringList>

// The thumbnail of a line graph: every line over one x axis of the point
// labels, ordered by their numeric value.
class SThumbnailLineView : public SThumbnailView
{
    Q_OBJECT
public:
    SThumbnailLineView();

    const QStringList &xLabels() const { return m_xLabels; }
    int xCount() const { return m_xCount; }
    double yMax() const { return m_yMax; }
    const QList<LineData> &lines() const { return m_lines; }

    // Labels ordered stably by their integer value; a label that is not an
    // integer counts as 0.
    static void orderLabels(QStringList &labels);

signals:
    void updateGraphViewData(const Thumbnail2LineGraph &data);
    void updateGraphCompleteData(const QList<LineData> &lines, const LegendDataVector &legend,
                                 const SGraphViewSetting &settings);

public slots:
    void setGraphData(const QList<LineData> &lines, const LegendDataVector &legend,
                      const SGraphViewSetting &settings);
    void updateView() override;
    void renderImage() override;

protected:
    QPixmap image() const override { return m_image; }

private:
    double pitch() const;
    void drawBackgroundAndGrid(QPainter &painter);
    void drawLines(QPainter &painter);

    QPixmap m_image;
    QList<LineData> m_lines;
    QStringList m_xLabels;
    // Label to its index in m_xLabels.
    QHash<QString, int> m_labelIndex;
    int m_xCount = 1;
    double m_yMax = 1.0;
};
