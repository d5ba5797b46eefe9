/*
 * Draws a legend box with fixed-function OpenGL and works out how large it must be. The draw call
 * keeps the entries and the widget, takes the box size from measure, paints title bar, outline,
 * body and rows, and measures the text last, so a frame is laid out with sizes found in an earlier
 * one. The class is also the animation of its own fadeAmount property, and that value is taken off
 * the alpha of the box's colours.
 */
#include "Visualizer/Scene/SHUDisplayView.h"

#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scene/SHUDisplayDataComponent.h"
#include "Visualizer/Views/SBaseView.h"

#include <QEasingCurve>
#include <QOpenGLWidget>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// At least as wide as the longest fixed entry the simulator sends.
constexpr int kMinimumLabelLength = 10;
constexpr double kEmptySize = 42.0;

// Only alpha changes, and the clamp keeps it in the range setAlpha accepts: alpha 150 with a fade
// of 200 gives 0, not -50.
QColor faded(const QColor &colour, int fade)
{
    QColor out = colour;
    out.setAlpha(std::clamp(colour.alpha() - fade, 0, 255));
    return out;
}

void glColour(const QColor &c)
{
    glColor4ub(GLubyte(c.red()), GLubyte(c.green()), GLubyte(c.blue()), GLubyte(c.alpha()));
}
} // namespace

SHUDisplayView::SHUDisplayView(QObject *parent)
    : QPropertyAnimation(parent)
{
    setTargetObject(this);
    setPropertyName("fadeAmount");
    setEasingCurve(QEasingCurve::Linear);
}

SHUDisplayView::~SHUDisplayView() = default;

void SHUDisplayView::fade(bool on)
{
    if (!on) {
        m_fade = 0;
        return;
    }
    if (state() != QAbstractAnimation::Stopped || m_fade != 0)
        return;
    setDuration(400);
    setStartValue(0);
    setEndValue(0);
    start();
}

// Takes the place of the base class's property write. The guarded m_widget is null before the
// first draw and after the view is destroyed, and then there is nothing to repaint.
void SHUDisplayView::updateCurrentValue(const QVariant &value)
{
    m_fade = value.toInt();
    if (m_widget)
        m_widget->update();
}

// Width counts characters: title plus longest label plus 4; height counts rows, the title being
// one. With a 6-character title, labels of 8 and 12, a character width of 0.5 and a row height of
// 1.5, the box is 0.5 * 22 = 11 wide and 3 * 1.5 = 4.5 high.
QSizeF SHUDisplayView::measure(const QList<SHUDisplayDataComponent *> &components)
{
    if (components.isEmpty())
        return QSizeF(kEmptySize, kEmptySize);
    qsizetype longest = kMinimumLabelLength;
    for (const SHUDisplayDataComponent *component : components)
        longest = std::max(longest, component->label().size());
    m_widestLabel = int(std::min<qsizetype>(longest, std::numeric_limits<int>::max()));
    const double characters = std::max<double>(kMinimumLabelLength, double(m_title.size()) + double(longest) + 4.0);
    return QSizeF(m_characterWidth * characters, double(components.size() + 1) * m_rowHeight);
}

void SHUDisplayView::measureText(QOpenGLWidget *widget)
{
    if (!widget)
        return;
    const int width = widget->width();
    const int height = widget->height();
    bool cameraMoved = false;
    auto *base = qobject_cast<SBaseView *>(widget);
    if (base)
        cameraMoved = !std::equal(m_cachedCamera, m_cachedCamera + 16, base->modelView());
    // A row height below 20 is measured again in every frame, which also covers the first, when it
    // is still 0.
    if (width == m_cachedWidth && height == m_cachedHeight && !cameraMoved && m_rowHeight >= 20.0)
        return;

    double modelView[16];
    double projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    double ax = 0, ay = 0, az = 0, bx = 0, by = 0, bz = 0;
    // Only the difference counts, so the box's own translation drops out.
    gluUnProject(0, 0, 0, modelView, projection, viewport, &ax, &ay, &az);
    gluUnProject(15, 45, 0, modelView, projection, viewport, &bx, &by, &bz);
    // The points lie 15 pixels apart in x, so in an unturned view a character is 7.5 pixels wide:
    // at 0.2 units a pixel, 3.0 / 2 = 1.5, and a row is three times that, 4.5.
    double characterWidth = std::fabs(bx - ax) / 2.0;
    double rowHeight = 0.0;
    // The negated test also catches NaN. Matrices that cannot be inverted leave both points at 0,
    // which ends here too.
    if (!(characterWidth > 0.0) || !std::isfinite(characterWidth)) {
        characterWidth = 0.5;
        rowHeight = 1.5;
    } else {
        rowHeight = (45.0 / 15.0) * characterWidth;
    }

    m_cachedWidth = width;
    m_cachedHeight = height;
    if (base)
        std::copy(base->modelView(), base->modelView() + 16, m_cachedCamera);
    // Equal matrices give equal numbers, so the extra frame finds no change and asks for no
    // further one.
    const bool changed = characterWidth != m_characterWidth || rowHeight != m_rowHeight;
    m_characterWidth = characterWidth;
    m_rowHeight = rowHeight;
    // The frame just drawn used the old sizes: one more shows the new ones.
    if (changed) {
        ++m_repaintRequests;
        // Queued, so that the update is asked for after the current paint has returned.
        QMetaObject::invokeMethod(widget, qOverload<>(&QWidget::update), Qt::QueuedConnection);
    }
}

void SHUDisplayView::draw(QOpenGLWidget *widget, const QList<SHUDisplayDataComponent *> &components, bool flag)
{
    m_components = components;
    m_widget = widget;
    if (m_components.isEmpty())
        return;
    const QColor lower = faded(m_lowerBackground, m_fade);
    const QColor upper = faded(m_upperBackground, m_fade);
    const QColor entryText = faded(m_entryText, m_fade);
    const QColor titleText = faded(m_titleText, m_fade);
    const QColor outline = faded(m_outline, m_fade);

    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (!flag)
        glDisable(GL_DEPTH_TEST);
    // Symbols switch the depth test on for themselves; over the scene's
    // depths they would be cut by whatever lies nearer.
    glDepthFunc(GL_ALWAYS);
    const double depth = flag ? 10.0 : m_depth;

    const QSizeF size = measure(m_components);
    const double w = size.width();
    const double h = size.height();
    const int n = int(m_components.size());
    // n is at least 1 here. For h = 4.5 and n = 2, title and spacing are both 1.5, and firstRow is
    // 2.25 - 2.325 = -0.075, just under the middle of the first row.
    const double title = h / (n + 1);
    const double spacing = (h - title) / n;
    const double half = spacing / 3.0;
    const double symbolX = -w / 2.0 + 0.15 * w;
    const double firstRow = h / 2.0 - 1.55 * title;

    glPushMatrix();
    // Moves the centre down and left by half the box, so that coordinates from -w/2 to w/2 end at
    // the caller's origin.
    glTranslated(-w / 2.0, -h / 2.0, 0);

    // Counter-clockwise, so that face culling keeps them.
    glBegin(GL_QUADS);
    glColour(upper);
    glVertex3d(-w / 2.0, h / 2.0, 2.0);
    glColour(lower);
    glVertex3d(-w / 2.0, h / 2.0 - title, 2.0);
    glVertex3d(w / 2.0, h / 2.0 - title, 2.0);
    glColour(upper);
    glVertex3d(w / 2.0, h / 2.0, 2.0);
    glEnd();

    glPushMatrix();
    glScaled(1.005, 1.005, 1.0);
    glColour(outline);
    glBegin(GL_LINE_LOOP);
    glVertex3d(-w / 2.0, h / 2.0, depth);
    glVertex3d(-w / 2.0, -h / 2.0, depth);
    glVertex3d(w / 2.0, -h / 2.0, depth);
    glVertex3d(w / 2.0, h / 2.0, depth);
    glEnd();
    glPopMatrix();

    auto *base = qobject_cast<SBaseView *>(widget);
    if (base)
        base->renderLabel(SVector3(-double(m_title.size() / 2) * m_characterWidth, h / 2.0 - 0.6 * title, depth),
                          m_title, titleText);

    glBegin(GL_QUADS);
    glColour(upper);
    glVertex3d(-w / 2.0, h / 2.0 - title, depth);
    glColour(lower);
    glVertex3d(-w / 2.0, -h / 2.0, depth);
    glVertex3d(w / 2.0, -h / 2.0, depth);
    glColour(upper);
    glVertex3d(w / 2.0, h / 2.0 - title, depth);
    glEnd();

    for (int i = 0; i < n; ++i) {
        const SHUDisplayDataComponent *component = m_components.at(i);
        const double row = firstRow - i * spacing;
        if (base)
            base->renderLabel(SVector3(symbolX + 3.4 * half, row - half / 2.0, depth), component->label(), entryText);
        auto *symbol = qobject_cast<SVisualizationObject *>(component->symbol());
        if (!symbol)
            continue;
        glPushMatrix();
        glTranslated(symbolX, row, 2.0);
        symbol->draw(widget, true, 255 - m_fade);
        glPopMatrix();
    }

    glPopMatrix();
    glPopAttrib();
    // Only now, after both pops, is the current matrix again the one the box hangs from.
    measureText(widget);
}
