/*
 * Turns a stream of metric values into rows of totals, one row per time stamp. Values that share a
 * stamp are accumulated, and the first value with a different stamp commits the finished group,
 * since only that shows it is complete. Once the chart has a full window of rows, recordHistory()
 * resamples it into a second data set, which is then copied back over the shown one. Totals,
 * histories and series keep the same metric order, with metric i in column i + 1 because column 0
 * holds the time.
 */
#include "Visualizer/Graphs/CSystemWideAggregateGraph.h"

#include "Visualizer/Graphs/C2DLineGraph.h"
#include "Visualizer/Graphs/CGraphDataSet.h"

#include <algorithm>
#include <cmath>

namespace {

// The node fills the upper 32 bits and the metric index the lower: node 2, metric 1 gives
// 0x200000001. Going through quint32 keeps a negative index from spreading its sign bits into the
// node's half.
quint64 nodeValueKey(int node, int metricIndex)
{
    return (quint64(quint32(node)) << 32) | quint32(metricIndex);
}

// Linear interpolation between (ta, a) and (tb, b) at x; the left value
// when the two times coincide, and 0 for what is not a number.
double interpolate(double ta, double a, double tb, double b, double x)
{
    // Between (10, 4) and (20, 8), x = 15 gives 4 + 4 / 10 * 5 = 6. The equality test avoids a
    // division by zero when two rows share a time.
    const double v = ta == tb ? a : a + (b - a) / (tb - ta) * (x - ta);
    return std::isnan(v) ? 0.0 : v;
}

} // namespace

CSystemWideAggregateGraph::CSystemWideAggregateGraph(QWidget *parent)
    : CSystemWidePerNodeTotalsGraph(parent)
    , m_resampling(std::make_unique<CGraphDataSet>())
{
    setCaption(QStringLiteral("System Aggregate Graph"));
}

CSystemWideAggregateGraph::~CSystemWideAggregateGraph() = default;

void CSystemWideAggregateGraph::build()
{
    CGraphDataSet *shown = dataSet();
    CGraphDataSet *work = m_resampling.get();
    // Both data sets get the same columns in the same order, because replaceWindow() copies them
    // by index.
    shown->addSeries(1, QStringLiteral("Time"), Qt::black);
    work->addSeries(1, QStringLiteral("Time"), Qt::black);
    m_totals.clear();
    m_histories.clear();
    for (unsigned i = 0; i < m_metricCount; ++i) {
        shown->addSeries(1, metricName(int(i)), seriesColor(int(i)), int(i) + 1);
        work->addSeries(1, metricName(int(i)), seriesColor(int(i)), int(i) + 1);
        m_totals.append(0.0);
        m_histories.append(MetricHistory());
    }
    m_historyFill = 1;

    m_lineGraph = new C2DLineGraph(this);
    m_lineGraph->setDataSet(shown);
    m_lineGraph->showAllSeries();
    m_lineGraph->setBackgroundColorValue(Qt::white);
    m_lineGraph->setUseColor(true);
    addGraph(m_lineGraph);
    addPage(m_lineGraph);
    m_lineGraph->setXAxisTitle(QStringLiteral("Time (in seconds)"));
    m_lineGraph->setYAxisTitle(QStringLiteral("Metric Value"));
}

double CSystemWideAggregateGraph::replaceNodeValue(int node, int metricIndex, double value)
{
    // A key not seen before is inserted as 0, so a node's first value enters the total in full.
    double &stored = m_nodeValues[nodeValueKey(node, metricIndex)];
    const double old = stored;
    stored = value;
    return old;
}

void CSystemWideAggregateGraph::accumulate(int node, int metricIndex, double value)
{
    const double old = replaceNodeValue(node, metricIndex, value);
    // Only the change counts: with a total of 20, a node going from 5 to 8 makes it 23. A node
    // silent at some stamp keeps contributing its last value.
    if (metricIndex >= 0 && metricIndex < m_totals.size())
        m_totals[metricIndex] = (m_totals.at(metricIndex) - old) + value;
}

double CSystemWideAggregateGraph::total(int metricIndex) const
{
    return metricIndex >= 0 && metricIndex < m_totals.size() ? m_totals.at(metricIndex) : 0.0;
}

void CSystemWideAggregateGraph::appendPoint(double seconds)
{
    CGraphDataSet *shown = dataSet();
    // The resampling set grows along with the shown one, so both have the same number of rows when
    // a resampling starts.
    const unsigned row = shown->appendRows(1);
    m_resampling->appendRows(1);
    shown->setValue(row, 0, seconds);
    for (int i = 0; i < m_totals.size(); ++i)
        shown->setValue(row, i + 1, m_totals.at(i));
}

void CSystemWideAggregateGraph::sortNewestPoint()
{
    // The rows before the newest are in order already, and stamps nearly
    // always come in order: sorting then would change nothing.
    CGraphDataSet *shown = dataSet();
    unsigned rows = 0;
    shown->dimensions(&rows, nullptr);
    // The row count is tested first, since rows - 2 would wrap around for an unsigned count below
    // 2.
    if (rows >= 2 && shown->value(rows - 1, 0) < shown->value(rows - 2, 0))
        shown->sortRows(0, true);
}

void CSystemWideAggregateGraph::processMetricValue(int node, int metric, double value, qint64 time, bool finished)
{
    // Values reach a chart only once its series exist.
    if (!isBuilt())
        return;
    // Tested before the metric id, so the end of the run is handled whatever metric it names.
    if (finished) {
        // The stamp in progress has no successor to commit it. Shown at
        // once: nothing else repaints the chart once the run has ended.
        appendPoint(toSeconds(m_lastTime));
        sortNewestPoint();
        refreshCurrentGraph();
        return;
    }
    if (!hasMetric(unsigned(metric)))
        return;
    // The first value opens its own group; otherwise it would commit a point for a stamp that
    // never had values.
    if (m_firstValue) {
        m_groupTime = time;
        m_firstValue = false;
    }
    m_lastTime = time;
    const int m = metricIndex(unsigned(metric));
    if (time == m_groupTime) {
        accumulate(node, m, value);
        return;
    }

    // A new stamp: the previous one is complete.
    appendPoint(toSeconds(m_groupTime));
    sortNewestPoint();
    refreshCurrentGraph();
    accumulate(node, m, value);
    recordHistory(time, m);
    m_groupTime = time;
}

void CSystemWideAggregateGraph::recordHistory(qint64 time, int m)
{
    CGraphDataSet *shown = dataSet();
    unsigned rows = 0;
    shown->dimensions(&rows, nullptr);
    if (rows < m_window)
        return;
    const double s = toSeconds(time);
    // Slots 1 to 4 take the totals of four successive stamps, and the fifth stamp goes on to the
    // stretch below. The plain resampling of the window happens once, on the first of these
    // stamps.
    if (m_historyFill < 5) {
        if (!m_resampled)
            resampleWindow();
        for (int i = 0; i < m_histories.size(); ++i) {
            m_histories[i].times[m_historyFill] = s;
            m_histories[i].totals[m_historyFill] = m_totals.at(i);
        }
        ++m_historyFill;
        return;
    }
    const unsigned last = m_window - 1;
    for (int i = 0; i < m_histories.size(); ++i) {
        MetricHistory &h = m_histories[i];
        // Slot 0 repeats the window's last row and slot 5 takes the newest stamp, so the history
        // joins the window without a gap.
        h.times[0] = shown->value(last, 0);
        h.totals[0] = shown->value(last, i + 1);
        h.times[5] = s;
        h.totals[5] = m_totals.at(i);
    }
    resampleWithHistory(m);
    m_historyFill = 1;
    // The new window rises with its row unless the clock went backwards.
    const CGraphSeries *times = shown->series(0);
    for (unsigned r = 1; r < times->length(); ++r) {
        if (times->at(r) < times->at(r - 1)) {
            shown->sortRows(0, true);
            break;
        }
    }
    refreshCurrentGraph();
}

unsigned CSystemWideAggregateGraph::rowBefore(double x, unsigned &later) const
{
    // The window's rows are in ascending time and the resampled times rise
    // with the row, so the first row later than x moves only forward: a
    // walk from where the previous point stopped. Should x fall back (a run
    // whose clock went backwards), a binary search finds the place again.
    const CGraphSeries *times = dataSet()->series(0);
    if (later > 0 && times->at(later - 1) > x) {
        unsigned lo = 0;
        unsigned hi = later;
        while (lo < hi) {
            const unsigned mid = lo + (hi - lo) / 2;
            if (times->at(mid) > x)
                hi = mid;
            else
                lo = mid + 1;
        }
        later = lo;
    }
    // With times 0, 10, 20, 30 and x = 15 the walk stops at later = 2 and row 1 is returned. The
    // position is kept for the next point, so one resampling passes over the window about once.
    while (later < m_window && !(times->at(later) > x))
        ++later;
    return later > 0 ? later - 1 : 0;
}

void CSystemWideAggregateGraph::resampleWindow()
{
    m_resampled = true;
    const CGraphDataSet *shown = dataSet();
    const unsigned w = m_window;
    const double t0 = shown->value(0, 0);
    const double t1 = shown->value(w - 1, 0);
    const int metrics = int(m_totals.size());
    unsigned later = 0;
    for (unsigned i = 0; i < w; ++i) {
        // Dividing by w - 1 keeps both ends: a window of 300 rows from 0 to 29.9 s gets steps of
        // 0.1 s, and row 299 lands on 29.9.
        const double x = t0 + (t1 - t0) / (w - 1) * i;
        const unsigned r = rowBefore(x, later);
        // Results go to the second data set because later points still interpolate from the old
        // rows of the shown one.
        m_resampling->setValue(i, 0, x);
        const double ta = shown->value(r, 0);
        const double tb = shown->value(r + 1, 0);
        for (int j = 1; j <= metrics; ++j)
            m_resampling->setValue(i, j, interpolate(ta, shown->value(r, j), tb, shown->value(r + 1, j), x));
    }
    replaceWindow();
}

void CSystemWideAggregateGraph::resampleWithHistory(int f)
{
    if (f < 0 || f >= m_histories.size())
        return;
    const CGraphDataSet *shown = dataSet();
    // All histories carry the same times, so f only picks whose copy is read.
    const MetricHistory &newest = m_histories.at(f);
    const unsigned w = m_window;
    const double tEnd = newest.times[5];
    const double t0 = shown->value(0, 0);
    const double tOld = shown->value(w - 1, 0);
    const int metrics = int(m_totals.size());
    unsigned later = 0;
    for (unsigned i = 0; i < w; ++i) {
        // The same number of rows now spans up to the newest stamp. For a window of 0 to 299 s and
        // a newest stamp of 304 s, row 294 falls at about 298.9 and comes from the window, while
        // row 295 at about 299.9 comes from the history.
        const double x = t0 + i * (tEnd - t0) / (w - 1);
        m_resampling->setValue(i, 0, x);
        if (x <= tOld) {
            const unsigned r = rowBefore(x, later);
            const double ta = shown->value(r, 0);
            const double tb = shown->value(r + 1, 0);
            for (int j = 1; j <= metrics; ++j)
                m_resampling->setValue(i, j, interpolate(ta, shown->value(r, j), tb, shown->value(r + 1, j), x));
            continue;
        }
        // Past the window: from the history of the newest totals.
        int k = 0;
        while (k < 5 && !(newest.times[k] > x))
            ++k;
        // Steps back to the slot at or before x. If no slot is later, k goes from 5 to 4, so k + 1
        // stays within the filled slots.
        if (k > 0)
            --k;
        for (int m = 0; m < metrics; ++m) {
            const MetricHistory &h = m_histories.at(m);
            m_resampling->setValue(i, m + 1, interpolate(h.times[k], h.totals[k], h.times[k + 1], h.totals[k + 1], x));
        }
    }
    replaceWindow();
}

void CSystemWideAggregateGraph::replaceWindow()
{
    CGraphDataSet *shown = dataSet();
    int count = 0;
    shown->dimensions(nullptr, &count);
    for (int s = 0; s < count; ++s) {
        CGraphSeries *target = shown->series(s);
        const CGraphSeries *source = m_resampling->series(s);
        // Values are copied into the existing series, so the graph keeps its data set, names and
        // colours. Both sets end at the window's length and can grow in step again.
        target->resize(m_window);
        for (unsigned r = 0; r < m_window; ++r)
            target->setAt(r, source->at(r));
        m_resampling->series(s)->resize(m_window);
    }
}
