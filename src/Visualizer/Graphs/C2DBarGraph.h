#pragma once

#include "Visualizer/Graphs/C2DGraph.h"

// A group of bars per row of the X series, one bar per shown Y series, flat
// or shaded; the per-node totals graph draws node ids as X with it.
class C2DBarGraph : public C2DGraph
{
    Q_OBJECT
public:
    enum ShadeMode { Flat = 0, VerticalGradient = 1, HorizontalGradient = 2, VerticalPipe = 3, HorizontalPipe = 4 };

    explicit C2DBarGraph(QWidget *parent = nullptr);

    // The frame's settings, then the shade mode the settings ask for (flat
    // unless bar shades are on).
    void applySettings(const CGraphSettings &settings) override;

    void setShadeMode(int mode);
    int shadeMode() const { return m_shadeMode; }
    int gap() const { return m_gap; }
    double shadeFactor() const { return m_shadeFactor; }

    // Fills r line by line from the light colour a to the dark colour d,
    // columns when across, rows otherwise; a pipe is light at both edges and
    // darkest in the middle. Then a black outline.
    static void drawShadedRect(QPainter *painter, const QRect &r, const QColor &a, const QColor &d, bool across,
                               bool pipe);

protected:
    void drawData(QPainter *painter, const QRect &plot) override;
    void drawXLabels(QPainter *painter, const QRect &band) override;

private:
    int m_gap = 5;
    int m_shadeMode = Flat;
    double m_shadeFactor = 0.5;
};
