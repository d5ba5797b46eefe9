#pragma once

#include "Visualizer/Graphs/C2DGraph.h"

#include <QList>

// Each shown Y series as a polyline against the X series, a small square at
// every point; the aggregate graphs plot metric totals over time with it.
class C2DLineGraph : public C2DGraph
{
    Q_OBJECT
public:
    explicit C2DLineGraph(QWidget *parent = nullptr);

    // Where the X labels go along a band, label i centred on i * dx from the
    // band's left edge: the first and the last always, a middle one only
    // where it keeps more than 5 pixels from the label drawn before it and
    // clears the last one. middleLimit bounds the middle indexes (the grid
    // lines there are to tick). In drawing order: first, last, then the
    // middle ones left to right.
    struct XLabelPlace
    {
        int index;
        int left;
    };
    static QList<XLabelPlace> placeXLabels(const QList<int> &widths, double dx, int bandLeft, int bandRight,
                                           int middleLimit);

protected:
    void drawData(QPainter *painter, const QRect &plot) override;
    void drawXLabels(QPainter *painter, const QRect &band) override;
};
