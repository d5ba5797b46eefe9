/*
 * Answers questions about the shown series by asking the data set, and passes the legend its
 * background. Element 0 of the shown list supplies the X range and the later elements the Y range.
 * Indexes go through hasSeries before use, which is also what guards against a missing data set.
 */
#include "Visualizer/Graphs/CGraph.h"

#include "Visualizer/Graphs/CGraphDataSet.h"
#include "Visualizer/Graphs/CLegendWidget.h"

#include <algorithm>

void CGraph::showAllSeries()
{
    int count = 0;
    if (m_dataSet)
        m_dataSet->dimensions(nullptr, &count);
    // The list is a snapshot: series added later are not shown until this runs again, and without
    // a data set it ends up empty.
    m_shownSeries.clear();
    for (int s = 0; s < count; ++s)
        m_shownSeries.append(s);
}

void CGraph::applyLegendBackground(CLegendWidget *legend) const
{
    if (!legend)
        return;
    if (m_legendPixmap.width() > 0 && m_legendPixmap.height() > 0) {
        legend->setBackgroundPixmap(m_legendPixmap);
    } else {
        legend->setBackgroundColorValue(m_legendColor);
        legend->setUseColor(true);
        legend->setUsePicture(false);
    }
    legend->update();
}

bool CGraph::hasSeries(int s) const
{
    int count = 0;
    if (m_dataSet)
        m_dataSet->dimensions(nullptr, &count);
    return s >= 0 && s < count;
}

void CGraph::xRange(double *min, double *max) const
{
    double lo = 0.0;
    double hi = 0.0;
    if (!m_shownSeries.isEmpty() && hasSeries(m_shownSeries.first()))
        m_dataSet->range(m_shownSeries.first(), &lo, &hi);
    if (min)
        *min = lo;
    if (max)
        *max = hi;
}

void CGraph::yRange(double *min, double *max) const
{
    double lo = 0.0;
    double hi = 0.0;
    bool any = false;
    for (int k = 1; k < m_shownSeries.size(); ++k) {
        const int s = m_shownSeries.at(k);
        if (!hasSeries(s))
            continue;
        double a = 0.0;
        double b = 0.0;
        m_dataSet->range(s, &a, &b);
        // The first range is taken as it is, so the initial zeros do not widen the result: 5 to 8
        // and 6 to 12 give 5 to 12, not 0 to 12.
        lo = any ? std::min(lo, a) : a;
        hi = any ? std::max(hi, b) : b;
        any = true;
    }
    if (min)
        *min = lo;
    if (max)
        *max = hi;
}

void CGraph::refreshIfComplete()
{
    if (!m_dataSet || m_shownSeries.size() < 2)
        return;
    int count = 0;
    m_dataSet->dimensions(nullptr, &count);
    if (count >= m_shownSeries.size())
        updateView();
}
