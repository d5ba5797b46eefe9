#pragma once

#include <QFrame>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>

class QGridLayout;
class SBaseView;
class SGuiStates;

// Where a ruler's marks go, in pixels along the ruler from its start
// (left edge, or bottom edge for the vertical ruler), for a visible range
// [minimum, maximum] of scenario units shown over `length` pixels.
struct SRulerLayout
{
    struct Mark
    {
        double position = 0.0;
        QString label; // empty: a tick without a label
    };

    bool valid = false;
    // The visible range the marks were laid out for.
    double minimum = 0.0;
    double maximum = 0.0;
    double pixelsPerUnit = 0.0;
    double step = 0.0;      // scenario units between major ticks
    double pixelStep = 0.0; // pixels between major ticks
    int decimals = 0;
    bool fine = false; // half-step labels and tenth ticks drawn
    QVector<Mark> major;
    QVector<Mark> half;
    QVector<double> tenths;
    QVector<double> extent; // the hierarchy's two ends

    // Zero, reversed, non-finite or overflowing ranges give an invalid
    // layout, which paints nothing.
    static SRulerLayout compute(double minimum, double maximum, double length, double extentFrom = 0.0,
                                double extentTo = 0.0, bool withExtent = false);
};

// A scale along one screen axis of an orthographic view: axis code 1 the
// horizontal ruler above the view, 2 the vertical ruler to its left.
class SRuler : public QFrame
{
    Q_OBJECT
public:
    SRuler(int axis, SBaseView *view, QWidget *parent = nullptr);
    ~SRuler() override;

    int axis() const { return m_axis; }
    SBaseView *view() const { return m_view.data(); }
    // The layout the next paint draws.
    SRulerLayout currentLayout() const;
    // Test seam: the visible range and the hierarchy's extent from here
    // instead of the view; false means no range.
    using RangeSource = std::function<bool(double &minimum, double &maximum, double &from, double &to)>;
    void setRangeSource(RangeSource source) { m_rangeSource = std::move(source); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_axis;
    QPointer<SBaseView> m_view;
    RangeSource m_rangeSource;
};

// The boxed frame of an orthographic view: the horizontal ruler above it,
// the vertical ruler to its left and a grey corner piece between them.
class SViewFrame : public QFrame
{
    Q_OBJECT
public:
    explicit SViewFrame(SBaseView *view);
    ~SViewFrame() override;

    QFrame *cornerPiece() const { return m_corner; }
    SRuler *horizontalRuler() const { return m_horizontalRuler; }
    SRuler *verticalRuler() const { return m_verticalRuler; }
    SBaseView *view() const { return m_view; }
    QGridLayout *grid() const { return m_grid; }
    // The frame a view was placed in; null for a view without one.
    static SViewFrame *frameOf(const SBaseView *view);
    // Follows the ruler switch of these display states from now on and
    // applies its current value (called when the view gets its scene).
    void followGuiStates(SGuiStates *states);

public slots:
    void slotEnableRulers(bool on);

private:
    QFrame *m_corner;
    SRuler *m_horizontalRuler;
    SRuler *m_verticalRuler;
    SBaseView *m_view;
    QGridLayout *m_grid;
    QMetaObject::Connection m_rulerSwitch;
};
