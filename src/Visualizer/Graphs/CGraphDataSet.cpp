/*
 * Stores the graph's table as separately growing columns and offers whole-table operations on
 * them. Single writes may leave columns with different lengths, so operations that work on
 * complete rows call equalizeLengths first, which pads the short ones with zeros. The set owns its
 * series and keeps series, names and colours in three parallel lists that share one index.
 */
#include "Visualizer/Graphs/CGraphDataSet.h"

#include <QVariant>

#include <algorithm>
#include <cmath>
#include <numeric>

void CGraphSeries::resize(unsigned n)
{
    if (n == m_values.size())
        return;
    if (n == 0) {
        // Swapping with an empty temporary releases the memory, which clear() would not promise.
        std::vector<double>().swap(m_values);
        return;
    }
    m_values.resize(n, 0.0);
}

void CGraphSeries::setAt(unsigned i, double v)
{
    // The spare slots count towards the length: writing index 0 of an empty series makes it 10
    // long, with nine zeros after the value.
    if (i >= m_values.size())
        resize(i + 10);
    m_values[i] = v;
}

double CGraphSeries::at(unsigned i) const
{
    return i < m_values.size() ? m_values[i] : 0.0;
}

int CGraphSeries::intAt(int i) const
{
    return i < 0 ? 0 : QVariant(at(unsigned(i))).toInt();
}

unsigned CGraphSeries::indexOf(double v, bool *found) const
{
    // Compares with ==, so a NaN is never found.
    const auto it = std::find(m_values.begin(), m_values.end(), v);
    const bool hit = it != m_values.end();
    if (found)
        *found = hit;
    return hit ? unsigned(it - m_values.begin()) : 0;
}

void CGraphSeries::swap(unsigned i, unsigned j)
{
    if (i < m_values.size() && j < m_values.size())
        std::swap(m_values[i], m_values[j]);
}

CGraphDataSet::~CGraphDataSet()
{
    qDeleteAll(m_series);
}

void CGraphDataSet::addSeries(unsigned length, const QString &name, const QColor &colour, int position)
{
    auto *series = new CGraphSeries;
    series->resize(length);
    if (position < 0 || position > m_series.size()) {
        m_series.append(series);
        m_names.append(name);
        m_colours.append(colour);
        return;
    }
    // Inserting moves later series up by one, so indexes held elsewhere then refer to other
    // series; position 0 makes this the X column. All three lists must change together.
    m_series.insert(position, series);
    m_names.insert(position, name);
    m_colours.insert(position, colour);
}

void CGraphDataSet::setValue(unsigned row, int series, double v)
{
    if (validSeries(series))
        m_series.at(series)->setAt(row, v);
}

double CGraphDataSet::value(unsigned row, int series) const
{
    return validSeries(series) ? m_series.at(series)->at(row) : 0.0;
}

unsigned CGraphDataSet::maxLength() const
{
    unsigned longest = 0;
    for (const CGraphSeries *series : m_series) {
        if (series)
            longest = std::max(longest, series->length());
    }
    return longest;
}

void CGraphDataSet::dimensions(unsigned *maxLength, int *count) const
{
    if (maxLength)
        *maxLength = this->maxLength();
    if (count)
        *count = int(m_series.size());
}

void CGraphDataSet::equalizeLengths()
{
    const unsigned longest = maxLength();
    for (CGraphSeries *series : m_series) {
        if (series)
            series->resize(longest);
    }
}

unsigned CGraphDataSet::appendRows(int k)
{
    // Makes the first new row the same in every series. Lengths 3 and 5 with k = 2 become 5 and 5,
    // then 7 and 7, and 5 is returned; k of 0 or less only equalizes.
    equalizeLengths();
    const unsigned first = maxLength();
    const unsigned grown = k > 0 ? first + unsigned(k) : first;
    for (CGraphSeries *series : m_series) {
        if (series)
            series->resize(grown);
    }
    return first;
}

void CGraphDataSet::range(int s, double *min, double *max) const
{
    double lo = 0.0;
    double hi = 0.0;
    if (validSeries(s) && m_series.at(s)->length() > 0) {
        const std::vector<double> &values = m_series.at(s)->m_values;
        lo = hi = values.front();
        for (size_t i = 1; i < values.size(); ++i) {
            if (values[i] < lo)
                lo = values[i];
            else if (values[i] > hi)
                hi = values[i];
        }
    }
    if (min)
        *min = lo;
    if (max)
        *max = hi;
}

void CGraphDataSet::sortRows(int s, bool ascending)
{
    // The gather below indexes every series with the same row numbers, so all need the length of
    // the key series.
    equalizeLengths();
    if (!validSeries(s))
        return;
    const std::vector<double> &keys = m_series.at(s)->m_values;
    const size_t n = keys.size();
    if (n == 0)
        return;

    // A stable sort of row indexes, then one gather per series: the graphs
    // sort every repaint, and an exchange sort is quadratic in the rows. A
    // NaN key would break the ordering the sort relies on, so NaNs go last
    // in either direction.
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&keys, ascending](size_t a, size_t b) {
        const double ka = keys[a];
        const double kb = keys[b];
        if (std::isnan(ka) || std::isnan(kb))
            return !std::isnan(ka) && std::isnan(kb);
        return ascending ? ka < kb : ka > kb;
    });

    std::vector<double> reordered(n);
    for (CGraphSeries *series : m_series) {
        if (!series)
            continue;
        // order[i] is the old row that moves to row i: keys 3, 1, 2 ascending give order 1, 2, 0,
        // and a column 30, 10, 20 becomes 10, 20, 30.
        for (size_t i = 0; i < n; ++i)
            reordered[i] = series->m_values[order[i]];
        // The old values become the scratch buffer for the next series. This also rewrites the key
        // column, which is harmless because the order is already fixed.
        series->m_values.swap(reordered);
    }
}

void CGraphDataSet::copyValuesFrom(const CGraphDataSet &other)
{
    // Equal lengths first: writing a short series row by row would grow it
    // ten slots past the table.
    equalizeLengths();
    const unsigned rows = maxLength();
    for (int s = 0; s < m_series.size(); ++s) {
        if (!validSeries(s))
            continue;
        std::vector<double> &values = m_series.at(s)->m_values;
        // Only this table's rows are filled; extra rows in the other set are left out, and a
        // series it lacks reads as 0.
        for (unsigned row = 0; row < rows; ++row)
            values[row] = other.value(row, s);
    }
}
