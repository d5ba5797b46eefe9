#include "Analyzer/CColorGradient.h"

#include <algorithm>

CColorGradient::CColorGradient(const QColor &start, const QColor &end, int steps)
{
    setColors(start, end, steps);
}

void CColorGradient::setColors(const QColor &start, const QColor &end, int steps)
{
    m_start = start;
    m_end = end;
    setSteps(steps);
}

void CColorGradient::setSteps(int n)
{
    m_steps = n;
    if (n == 0) {
        m_redStep = m_greenStep = m_blueStep = 0.0;
        return;
    }
    m_redStep = double(m_end.red() - m_start.red()) / n;
    m_greenStep = double(m_end.green() - m_start.green()) / n;
    m_blueStep = double(m_end.blue() - m_start.blue()) / n;
}

QColor CColorGradient::colorAt(int i) const
{
    // A ramp without steps has nowhere to go: every index is its start.
    const int k = m_steps != 0 ? i % m_steps : 0;
    // A negative step can leave the colour range; the component is held at
    // its bound rather than giving an invalid colour.
    const auto channel = [k](int base, double increment) { return std::clamp(int(base + increment * k), 0, 255); };
    return QColor(channel(m_start.red(), m_redStep), channel(m_start.green(), m_greenStep),
                  channel(m_start.blue(), m_blueStep), 255);
}
