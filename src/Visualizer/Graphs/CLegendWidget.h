#pragma once

#include "Visualizer/Graphs/CCustomWidgetForBackGround.h"

#include <QSize>

class CGraph;

// The legend at the right edge of a 2D graph: one row per shown Y series, a
// colour swatch and the series name, the rows centred vertically.
class CLegendWidget : public CCustomWidgetForBackGround
{
    Q_OBJECT
public:
    CLegendWidget(CGraph *graph, QWidget *parent = nullptr);

    // Rows of the font's height, at least 20 pixels, one per Y series.
    int legendHeight() const;
    // The widest Y series name plus 30; 0 without Y series.
    int legendWidth() const;
    QSize preferredSize() const { return QSize(legendWidth(), legendHeight()); }

    QColor textColor() const { return m_textColor; }
    QColor borderColor() const { return m_borderColor; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int rowHeight() const;

    CGraph *m_graph = nullptr;
    QColor m_textColor = Qt::black;
    QColor m_borderColor = Qt::black;
};
