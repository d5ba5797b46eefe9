#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <vector>

// One growable column of a graph's table. Slots never written read as 0, and
// reading past the end is allowed and also gives 0, so the graphs can write
// values in whatever order the simulator sends them.
class CGraphSeries
{
public:
    CGraphSeries() = default;

    // Keeps the values below both lengths; new slots are 0; 0 frees them.
    void resize(unsigned n);
    // Grows to i + 10 first when i is at or past the end.
    void setAt(unsigned i, double v);
    double at(unsigned i) const;
    // Rounded to the nearest integer, as a variant would convert it.
    int intAt(int i) const;
    // The first exact match, or 0 with *found false.
    unsigned indexOf(double v, bool *found) const;
    // Nothing unless both indexes are below the length.
    void swap(unsigned i, unsigned j);

    unsigned length() const { return unsigned(m_values.size()); }

private:
    friend class CGraphDataSet;
    std::vector<double> m_values;
};

// The table a live graph draws: series 0 is the X column, the others are Y
// values drawn against it row by row. Not a QObject: graphs notice changes
// when they repaint.
class CGraphDataSet
{
public:
    CGraphDataSet() = default;
    ~CGraphDataSet();
    CGraphDataSet(const CGraphDataSet &) = delete;
    CGraphDataSet &operator=(const CGraphDataSet &) = delete;

    // position -1 appends; 0 or more inserts the series, name and colour there.
    void addSeries(unsigned length, const QString &name, const QColor &colour, int position = -1);
    void setValue(unsigned row, int series, double v);
    double value(unsigned row, int series) const;

    CGraphSeries *series(int s) const { return m_series.at(s); }
    QString seriesName(int s) const { return m_names.at(s); }
    QColor seriesColor(int s) const { return m_colours.at(s); }

    // Either pointer may be null.
    void dimensions(unsigned *maxLength, int *count) const;
    void equalizeLengths();
    // Returns the index of the first new row.
    unsigned appendRows(int k);
    // 0 and 0 for an empty series; either pointer may be null.
    void range(int s, double *min, double *max) const;
    // Reorders all rows by series s, keeping rows with equal keys in their
    // order; an invalid s is ignored.
    void sortRows(int s, bool ascending);
    // Rows past the end of the other set's series copy 0.
    void copyValuesFrom(const CGraphDataSet &other);

private:
    bool validSeries(int s) const { return s >= 0 && s < m_series.size() && m_series.at(s); }
    unsigned maxLength() const;

    QList<CGraphSeries *> m_series;
    QList<QString> m_names;
    QList<QColor> m_colours;
};
