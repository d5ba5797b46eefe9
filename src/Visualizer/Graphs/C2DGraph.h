#pragma once

#include "Visualizer/Graphs/CCustomWidgetForBackGround.h"
#include "Visualizer/Graphs/CGraph.h"

#include <QBrush>
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QStringList>

class QPainter;

// The common frame of the live 2D graphs: margins, a plot area, a cached
// background and grid, rounded axis scales with their labels, ticks, axis
// titles, the legend at the right edge and right-click tool tips. Subclasses
// draw the data and the X labels. Everything is painted into a back buffer
// and copied to the screen once.
class C2DGraph : public CCustomWidgetForBackGround, public CGraph
{
    Q_OBJECT
public:
    enum BackgroundMode { NoBackground = 0, ConstantBackground = 1, GradientBackground = 2 };

    explicit C2DGraph(QWidget *parent = nullptr);
    ~C2DGraph() override;

    void showLegend() override;
    void hideLegend() override;
    // The graph is not repainted here; callers repaint.
    void applySettings(const CGraphSettings &settings) override;
    void updateView() override { update(); }

    void setFillBrush(const QBrush &brush) { m_fillBrush = brush; }

    // Rounds [*min, *max] in place to a scale of `intervals` steps and
    // returns one label per grid line, from the bottom up: at most
    // intervals + 2 texts, none for fewer than 2 intervals or a range that
    // is not finite.
    static QStringList makeAxisLabels(int intervals, double *min, double *max);

    // Both only while tool tips are on. A slot past the end appends, one
    // within the list overwrites. A point covers a 4 by 4 square around it.
    void addPointToolTip(QPoint p, const QString &text, int slot);
    void addRectToolTip(QRect r, const QString &text, int slot);
    // The text of the first region containing p, edges included; empty when
    // none does.
    QString toolTipAt(QPoint p) const;

    // Interval counts: 0 or less draws no grid and no labels. Counts from a
    // settings file are held to at most maxIntervals, so a corrupt file can
    // not make a paint draw billions of lines.
    static constexpr int maxIntervals = 1000;
    void setIntervals(int x, int y);
    int xIntervals() const { return m_xIntervals; }
    int yIntervals() const { return m_yIntervals; }
    bool toolTipsEnabled() const { return m_toolTips; }
    void setToolTipsEnabled(bool on) { m_toolTips = on; }
    int backgroundMode() const { return m_backgroundMode; }
    void setBackgroundMode(int mode);
    void setBackgroundColors(const QColor &top, const QColor &bottom);

    // What the last paint laid out.
    QRect plotRect() const { return m_plotRect; }
    const QStringList &yLabels() const { return m_yLabels; }
    const QList<int> &xGridPositions() const { return m_xGrid; }
    const QList<int> &yGridPositions() const { return m_yGrid; }
    double xMin() const { return m_xMin; }
    double xMax() const { return m_xMax; }
    double yMin() const { return m_yMin; }
    double yMax() const { return m_yMax; }
    int leftMarginUsed() const { return m_leftMargin; }
    int rightMarginUsed() const { return m_rightMargin; }
    int bottomMarginUsed() const { return m_bottomMargin; }
    const QPixmap &gridPicture() const { return m_gridPicture; }
    bool gridPictureValid() const { return m_gridValid; }

protected:
    virtual void drawData(QPainter *painter, const QRect &plot) = 0;
    virtual void drawYLabels(QPainter *painter, const QRect &band);
    virtual void drawXLabels(QPainter *painter, const QRect &band) = 0;

    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    int leftMargin(QPainter *painter) const;
    int bottomMargin(QPainter *painter);
    void drawGrid(QPainter *painter, const QRect &plot);
    void drawAxes(QPainter *painter, const QRect &plot);
    // Height of a 10-point font of the widget's family: the axis titles.
    int titleFontHeight() const;
    // A scaled coordinate as a pixel; values far outside the plot (or not
    // numbers) are held a long way off it instead of overflowing the
    // conversion, and the painter clips them.
    static int toPixel(double v);
    // "(x, y)" with 15 significant digits, whatever the locale.
    static QString pointToolTip(double x, double y);
    // A subclass whose X labels round the X scale hands the rounded scale
    // back here, so its data and the accessors above agree with the labels.
    void setXScale(double min, double max)
    {
        m_xMin = min;
        m_xMax = max;
    }
    // The part of the widget the current paint covers, in widget
    // coordinates; the painter is clipped to it, so drawing may skip what
    // lies outside.
    QRect paintArea() const { return m_paintArea; }

private:
    struct ToolTipRegion
    {
        QRect region;
        QString text;
    };
    void storeToolTip(const QRect &r, const QString &text, int slot);
    void placeLegend();

    QStringList m_yLabels;
    QList<int> m_xGrid;
    QList<int> m_yGrid;
    double m_yMax = 0.0;
    double m_yMin = 0.0;
    double m_xMax = 0.0;
    double m_xMin = 0.0;
    int m_rightMargin = 0;
    int m_leftMargin = 0;
    int m_bottomMargin = 0;
    int m_xIntervals = 10;
    int m_yIntervals = 10;
    bool m_toolTips = false;
    QColor m_color1;
    QColor m_color2;
    QBrush m_fillBrush;
    int m_backgroundMode = NoBackground;
    QPixmap m_gridPicture;
    QRect m_gridPlot;
    QRect m_gridPart;
    QRect m_paintArea;
    bool m_gridValid = false;
    QRect m_plotRect;
    QPixmap m_backBuffer;
    QColor m_backBufferColor = Qt::white;
    QList<ToolTipRegion> m_toolTipRegions;
};
