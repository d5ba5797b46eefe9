#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QString>

class CGraphDataSet;
class CGraphSettings;
class CLegendWidget;

// What every 2D graph carries beside its widget base: the data set it draws,
// the series it shows (element 0 is X, the rest are Y in drawing order), its
// axis titles and its legend. Graph owners and the properties form talk to
// graphs only through this interface.
class CGraph
{
public:
    CGraph() = default;
    virtual ~CGraph() = default;
    CGraph(const CGraph &) = delete;
    CGraph &operator=(const CGraph &) = delete;

    virtual void showLegend() = 0;
    virtual void hideLegend() = 0;
    virtual void applySettings(const CGraphSettings &settings) = 0;
    virtual void updateView() = 0;

    void setDataSet(CGraphDataSet *dataSet) { m_dataSet = dataSet; }
    CGraphDataSet *dataSet() const { return m_dataSet; }
    // Shows series 0 .. n - 1 of the data set.
    void showAllSeries();
    const QList<int> &shownSeries() const { return m_shownSeries; }
    void setShownSeries(const QList<int> &series) { m_shownSeries = series; }

    void setXAxisTitle(const QString &title) { m_xAxisTitle = title; }
    void setYAxisTitle(const QString &title) { m_yAxisTitle = title; }
    QString xAxisTitle() const { return m_xAxisTitle; }
    QString yAxisTitle() const { return m_yAxisTitle; }

    void setLegendPixmap(const QPixmap &picture) { m_legendPixmap = picture; }
    void setLegendColor(const QColor &colour) { m_legendColor = colour; }
    QPixmap legendPixmap() const { return m_legendPixmap; }
    QColor legendColor() const { return m_legendColor; }
    CLegendWidget *legend() const { return m_legend; }

    // The picture when it has a size, else the colour; then a repaint.
    void applyLegendBackground(CLegendWidget *legend) const;

    // The range of the X series; 0 and 0 without one.
    void xRange(double *min, double *max) const;
    // The union of the ranges of the shown Y series; 0 and 0 without any.
    void yRange(double *min, double *max) const;
    // Repaints only once the data set holds every shown series.
    void refreshIfComplete();

protected:
    bool hasSeries(int s) const;

    CLegendWidget *m_legend = nullptr;

private:
    CGraphDataSet *m_dataSet = nullptr;
    QList<int> m_shownSeries;
    QPixmap m_legendPixmap;
    QColor m_legendColor = Qt::white;
    QString m_xAxisTitle = QStringLiteral("X Axis");
    QString m_yAxisTitle = QStringLiteral("Y Axis");
};
