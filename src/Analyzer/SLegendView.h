#pragma once

#include "Analyzer/SGraphRecords.h"

#include <QHash>
#include <QScrollArea>

class QPainter;
class SLegendView;

// The scrolled widget of a legend: it paints through its legend.
class LegendContentsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LegendContentsWidget(SLegendView *legend);

signals:
    void paintRequested(QPainter &painter);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SLegendView *m_legend;
};

// The small floating legend of a graph: a coloured square and a text per
// entry. It also answers the colour of each segment or line id.
class SLegendView : public QScrollArea
{
    Q_OBJECT
public:
    explicit SLegendView(QWidget *parent = nullptr);

    QColor colorForId(int id) const;
    void placeLegend(QPoint p);
    int contentsWidth() const;
    QSize contentsSize() const;
    bool wasDraggedByUser() const { return m_userDragged; }
    LegendDataVector entries() const { return m_entries; }
    QPoint position() const { return m_position; }
    QColor background() const { return m_background; }
    // True when the entries stand for no legend at all.
    static bool isEmptyLegend(const LegendDataVector &entries);

public slots:
    void setLegendData(const LegendDataVector &entries);
    void drawLegend();
    void slotUpdateLegend(const LegendDataVector &entries, const QColor &background);
    void drawLegendPreview(QPainter &painter);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    LegendDataVector m_entries;
    QPoint m_position;
    QHash<int, QColor> m_colors;
    QString m_longestText;
    bool m_dragging = false;
    QPoint m_pressPoint;
    QColor m_background = QColor(255, 255, 255, 255);
    bool m_userDragged = false;
    LegendContentsWidget *m_contents;
};
