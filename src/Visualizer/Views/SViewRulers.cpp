/*
 * Draws the rulers along a view's edges and builds the frame that holds them.
 * SRulerLayout::compute turns a visible range into mark positions in pixels from the axis's low
 * end. SRuler asks for that layout anew at every paint, so it keeps no marks that could go stale,
 * and paintEvent alone turns positions upside down for the vertical ruler. SViewFrame repaints
 * both rulers when its view reports a change and shows or hides them as the GUI states say.
 */
#include "Visualizer/Views/SViewRulers.h"

#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Views/SBaseView.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QPainter>

#include <cmath>

namespace {

// A ruler is never longer than a screen; more marks than this mean the
// numbers have lost their precision, and nothing useful can be drawn.
constexpr double kMaxMajorTicks = 100000.0;

QString rulerLabel(double value, int decimals)
{
    // Adding zero turns a negative zero into "0" rather than "-0".
    return QString::number(value + 0.0, 'f', decimals);
}

} // namespace

// Takes 0 to 1000 over 500 pixels as follows: half a pixel per unit, so 40 pixels span 80 units;
// the next power of ten is 100, which is 50 pixels long, and eleven major marks result. Any input
// that cannot be laid out returns a default layout.
SRulerLayout SRulerLayout::compute(double minimum, double maximum, double length, double extentFrom,
                                   double extentTo, bool withExtent)
{
    SRulerLayout layout;
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || !std::isfinite(length) || length <= 0.0)
        return layout;
    const double range = maximum - minimum;
    // Written as a negated comparison so that NaN is refused together with empty and reversed
    // ranges.
    if (!(range > 0.0) || !std::isfinite(range))
        return layout;
    const double s = length / range;
    if (!(s > 0.0) || !std::isfinite(s))
        return layout;
    // The smallest power of ten at least 40 pixels long; the small nudge
    // keeps an exact power (40 / s = 100) from rounding up a whole decade.
    const double ratio = std::log10(40.0 / s);
    if (!std::isfinite(ratio))
        return layout;
    int e = int(std::ceil(ratio - 1e-12));
    const double step = std::pow(10.0, e);
    const double p = step * s;
    if (!(step > 0.0) || !std::isfinite(step) || !(p > 0.0) || !std::isfinite(p))
        return layout;
    // Above 100 pixels a step has room for labelled midpoints and tenths. Lowering the exponent
    // gives those labels a further decimal: with a step of 1 the midpoint reads 0.5, not a rounded
    // whole number.
    const bool fine = p > 100.0;
    if (fine)
        --e;
    const int d = qMax(0, -e);
    // The first mark lies at or below the minimum, so its offset is zero or negative: a minimum of
    // 130 with step 100 and half a pixel per unit starts at 100, 15 pixels before the edge. The
    // painter's clipping removes what falls outside.
    const double first = std::floor(minimum / step) * step;
    const double o = (first - minimum) * s;
    // The count is checked while still a double, because converting one too large for an int is
    // undefined.
    const double nReal = std::ceil(range / step);
    if (!std::isfinite(first) || !std::isfinite(o) || !(nReal >= 0.0) || nReal > kMaxMajorTicks)
        return layout;
    const int n = int(nReal);

    layout.valid = true;
    layout.minimum = minimum;
    layout.maximum = maximum;
    layout.pixelsPerUnit = s;
    layout.step = step;
    layout.pixelStep = p;
    layout.decimals = d;
    layout.fine = fine;
    layout.major.reserve(n + 1);
    for (int k = 0; k <= n; ++k)
        layout.major.append({o + k * p, rulerLabel(first + k * step, d)});
    layout.half.reserve(n + 2);
    // Runs from half a step before the first major mark to half a step after the last, so the
    // partly visible steps at both ends get their midpoint.
    for (int k = 0; k <= n + 1; ++k)
        layout.half.append({o + (k - 0.5) * p, fine ? rulerLabel(first + (k - 0.5) * step, d) : QString()});
    if (fine) {
        for (int j = -9; j <= 10 * n + 9; ++j) {
            // Multiples of five coincide with the major and half marks, which are already there.
            if (j % 5 == 0)
                continue;
            layout.tenths.append(o + (j / 10.0) * p);
        }
    }
    if (withExtent) {
        for (double end : {extentFrom, extentTo}) {
            const double q = (end - minimum) * s;
            // An end that is not finite is left out, so the list may hold fewer than two
            // positions.
            if (std::isfinite(q))
                layout.extent.append(q);
        }
    }
    return layout;
}

// ---- SRuler ----

SRuler::SRuler(int axis, SBaseView *view, QWidget *parent) : QFrame(parent), m_axis(axis), m_view(view)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(224, 224, 224));
    setPalette(colours);
    setAutoFillBackground(true);
}

SRuler::~SRuler() = default;

SRulerLayout SRuler::currentLayout() const
{
    double minimum = 0.0;
    double maximum = 0.0;
    double a = 0.0;
    double b = 0.0;
    // A range source replaces the view altogether and may refuse by returning false. Without
    // either, the default layout comes back and paintEvent draws nothing.
    if (m_rangeSource) {
        if (!m_rangeSource(minimum, maximum, a, b))
            return {};
    } else {
        if (!m_view)
            return {};
        m_view->visibleAxisRange(m_axis, minimum, maximum);
        if (minimum == maximum)
            return {};
        m_view->sceneAxisRange(m_axis, a, b);
    }
    const double length = m_axis == 1 ? width() : height();
    return SRulerLayout::compute(minimum, maximum, length, a, b, true);
}

void SRuler::paintEvent(QPaintEvent *event)
{
    const SRulerLayout layout = currentLayout();
    // Returning before the base class paints also leaves out the frame's border, so only the
    // filled background shows.
    if (!layout.valid)
        return;
    QFrame::paintEvent(event);

    QPainter painter(this);
    const int fw = frameWidth();
    painter.setClipRect(rect().adjusted(fw, fw, -fw, -fw));
    const double W = width();
    const double H = height();
    const bool horizontal = m_axis == 1;
    const QFontMetrics metrics(font());
    const int charWidth = metrics.averageCharWidth();

    // Widget y grows downwards while layout positions grow upwards from the low end, hence H - q
    // on the vertical ruler.
    auto across = [&](double q) {
        if (horizontal)
            painter.drawLine(QLineF(q, 0.0, q, H));
        else
            painter.drawLine(QLineF(0.0, H - q, W, H - q));
    };
    // Ticks grow from the bottom edge of the horizontal ruler and the right edge of the vertical
    // one, the sides that face the view in SViewFrame's grid.
    auto tick = [&](double q, double horizontalLength, double verticalLength) {
        if (horizontal)
            painter.drawLine(QLineF(q, H - horizontalLength, q, H));
        else
            painter.drawLine(QLineF(W - verticalLength, H - q, W, H - q));
    };
    auto label = [&](double q, const QString &text) {
        if (horizontal)
            painter.drawText(int(charWidth / 2.0 + q + 2.0), height() / 2, text);
        else
            painter.drawText(charWidth, int(H - q - metrics.descent() - metrics.leading()), text);
    };

    painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    for (const SRulerLayout::Mark &mark : layout.major) {
        across(mark.position);
        label(mark.position, mark.label);
    }
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    for (const SRulerLayout::Mark &mark : layout.half) {
        tick(mark.position, 12.0, 15.0);
        if (!mark.label.isEmpty())
            label(mark.position, mark.label);
    }
    for (double q : layout.tenths)
        tick(q, 6.0, 8.0);
    // The scene's extent is drawn last so that its red lines lie over the black marks.
    painter.setPen(QPen(Qt::red, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    for (double q : layout.extent)
        across(q);
}

// ---- SViewFrame ----

SViewFrame::SViewFrame(SBaseView *view)
    : QFrame(nullptr), m_corner(new QFrame), m_horizontalRuler(new SRuler(1, view)),
      m_verticalRuler(new SRuler(2, view)), m_view(view), m_grid(new QGridLayout(this))
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    QPalette colours = m_corner->palette();
    colours.setColor(QPalette::Window, QColor(192, 192, 192));
    m_corner->setPalette(colours);
    m_corner->setAutoFillBackground(true);
    m_corner->setFrameStyle(QFrame::Box | QFrame::Plain);

    m_grid->setContentsMargins(1, 1, 1, 1);
    m_grid->setSpacing(0);
    // Adding a widget to the grid makes this frame its parent. That holds for the view as well,
    // and frameOf depends on it.
    m_grid->addWidget(m_corner, 0, 0);
    m_grid->addWidget(m_verticalRuler, 1, 0);
    m_grid->addWidget(m_horizontalRuler, 0, 1);
    if (view)
        m_grid->addWidget(view, 1, 1);
    m_grid->setColumnMinimumWidth(0, 40);
    m_grid->setColumnStretch(0, 0);
    m_grid->setColumnStretch(1, 1);
    m_grid->setRowMinimumHeight(0, 30);
    m_grid->setRowStretch(0, 0);
    m_grid->setRowStretch(1, 1);

    // Rulers are on unless GUI states say otherwise. The view's own states come first, then those
    // of the current scenario, which are read just once here and not followed.
    bool on = true;
    SGuiStates *states = view ? view->guiStates() : nullptr;
    if (!states) {
        SVisualizerApp *app = SVisualizerApp::instance();
        S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
        states = scenario ? scenario->guiStates() : nullptr;
    }
    if (states)
        on = states->showRuler();
    slotEnableRulers(on);
    if (view && view->guiStates())
        followGuiStates(view->guiStates());

    if (view) {
        // QWidget::update has several overloads, so the one without arguments has to be picked by
        // hand.
        connect(view, &SBaseView::signalViewChanged, m_horizontalRuler, qOverload<>(&QWidget::update));
        connect(view, &SBaseView::signalViewChanged, m_verticalRuler, qOverload<>(&QWidget::update));
    }
}

SViewFrame::~SViewFrame()
{
    // Deleting a child takes it off its parent's list, so the base class does not delete these
    // again. The view is not deleted here, but goes with the frame if it is still its child.
    delete m_corner;
    delete m_verticalRuler;
    delete m_horizontalRuler;
}

SViewFrame *SViewFrame::frameOf(const SBaseView *view)
{
    return view ? qobject_cast<SViewFrame *>(view->parentWidget()) : nullptr;
}

void SViewFrame::followGuiStates(SGuiStates *states)
{
    // Dropping the earlier connection first keeps the frame listening to one states object at a
    // time. With null it then follows none and the rulers stay as they are.
    disconnect(m_rulerSwitch);
    if (!states)
        return;
    m_rulerSwitch = connect(states, &SGuiStates::signalRulerStatusChange, this, &SViewFrame::slotEnableRulers);
    // The signal reports later changes only, so the present setting is applied at once.
    slotEnableRulers(states->showRuler());
}

void SViewFrame::slotEnableRulers(bool on)
{
    m_corner->setVisible(on);
    m_horizontalRuler->setVisible(on);
    m_verticalRuler->setVisible(on);
    // Hiding the widgets is not enough: the minimum sizes would still hold a blank strip open. The
    // values 30 and 40 must match those in the constructor.
    m_grid->setRowMinimumHeight(0, on ? 30 : 0);
    m_grid->setColumnMinimumWidth(0, on ? 40 : 0);
}
