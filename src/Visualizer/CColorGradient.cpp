/*
 * Spreads the way from one colour to another over a number of steps and reads a colour back by
 * index, wrapping the index round.
 */
#include "Visualizer/CColorGradient.h"

#include <algorithm>

void CColorGradient::setColors(const QColor &start, const QColor &end, int steps)
{
    m_start = start;
    m_end = end;
    m_steps = steps;
    if (steps <= 0) {
        m_redStep = m_greenStep = m_blueStep = 0.0;
        return;
    }
    m_redStep = double(end.red() - start.red()) / steps;
    m_greenStep = double(end.green() - start.green()) / steps;
    m_blueStep = double(end.blue() - start.blue()) / steps;
}

QColor CColorGradient::colorAt(int i) const
{
    // A ramp without steps has nowhere to go: every index is its start.
    const int step = m_steps > 0 ? ((i % m_steps) + m_steps) % m_steps : 0;
    // With red going from 0 to 255 in 10 steps, index -1 wraps to 9 and gives 229, while index 10
    // is the start again.
    const auto channel = [step](int base, double increment) {
        return std::clamp(int(base + step * increment), 0, 255);
    };
    return QColor(channel(m_start.red(), m_redStep), channel(m_start.green(), m_greenStep),
                  channel(m_start.blue(), m_blueStep), 255);
}
