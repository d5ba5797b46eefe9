#pragma once

#include <QColor>

// A linear ramp of colours from a start to an end colour over a number of
// steps. The graphs shade a bar by drawing one pixel column per step.
class CColorGradient
{
public:
    CColorGradient() = default;
    CColorGradient(const QColor &start, const QColor &end, int steps);

    // Stores the ramp; the per-step increments are (end - start) / steps, all
    // zero when steps is 0.
    void setColors(const QColor &start, const QColor &end, int steps);
    // Keeps both colours and recomputes the increments for n steps.
    void setSteps(int n);

    // The colour of step i: k = i modulo the steps (negative for a negative
    // i), each component start + increment * k truncated, opaque. The end
    // colour itself is never reached. Without steps every index gives the
    // start colour.
    QColor colorAt(int i) const;

    QColor startColor() const { return m_start; }
    QColor endColor() const { return m_end; }
    int steps() const { return m_steps; }

private:
    QColor m_start = Qt::black;
    QColor m_end = Qt::black;
    int m_steps = 0;
    double m_redStep = 0.0;
    double m_greenStep = 0.0;
    double m_blueStep = 0.0;
};
