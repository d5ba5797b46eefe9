/*
 * Implements the drawable items of a scene: a common base with a serial, a placement, a text and a
 * resource kind, thin variants that add their own numbers, and the legend box. An object listed by
 * a scene reports changes of its element or resource kind to that scene, whose lookups depend on
 * them. The legend box places itself in draw(), which compares the view's size and the box's
 * position with those of the last frame; hitTest() relies on the size stored there.
 */
#include "Visualizer/Scene/S3DObject.h"

#include "Visualizer/Elements/SAbstractComponent.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scene/SHUDisplayDataComponent.h"
#include "Visualizer/Scene/SHUDisplayView.h"

#include <QOpenGLWidget>

#include <GL/gl.h>

#include <cmath>
#include <utility>

namespace {
// Counts up before returning, so the first object gets 1.
quint64 s3dObjectNextSerial()
{
    static quint64 counter = 0;
    return ++counter;
}
} // namespace

S3DObject::S3DObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                     const QColor &color, bool visible, int kind, const QString &text, int resourceKind)
    : m_kind(kind),
      m_resourceKind(resourceKind),
      m_visible(visible),
      m_text(text),
      m_serial(s3dObjectNextSerial()),
      m_position(position),
      m_orientation(orientation),
      m_scale(scale),
      m_color(color)
{
}

S3DObject::~S3DObject() = default;

// Returns true even when the text is unchanged, so each call asks for the resource to be
// refreshed.
bool S3DObject::setAttribute(const QString &text)
{
    m_text = text;
    return true;
}

void S3DObject::animate() {}

void S3DObject::setResourceKind(int kind)
{
    if (kind == m_resourceKind)
        return;
    // The scene keeps its model objects by element id and resource kind.
    if (m_scene)
        m_scene->indexModelObject(this, m_resourceKind, false);
    // Changed between the two index calls: the entry has to be taken out under the old kind and
    // filed under the new one. Going from 3 to 5 removes it under 3 and adds it under 5; changing
    // the kind first would leave the old entry behind.
    m_resourceKind = kind;
    if (m_scene)
        m_scene->indexModelObject(this, m_resourceKind, true);
}

SAbstractComponent *S3DObject::component() const
{
    return m_component.data();
}

void S3DObject::setComponent(SAbstractComponent *component)
{
    // The old element is given back before m_component is overwritten, as it is read from there.
    // Setting the same element again takes one off and adds one, so its count ends where it was.
    if (m_scene)
        m_scene->noteDrawnElement(m_component.data(), -1);
    m_component = component;
    if (m_scene) {
        m_scene->noteDrawnElement(component, 1);
        m_scene->forgetElementsDrawnTwice();
    }
}

S3DModelObject::S3DModelObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                               const QColor &color, bool visible, int kind, int resourceKind, int componentId,
                               const QString &text)
    : S3DObject(position, orientation, scale, color, visible, kind, text, resourceKind),
      m_componentId(componentId)
{
    setLifetime(-1);
}

SSubnetObject::SSubnetObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                             const QColor &color, bool visible, int kind, int resourceKind, int number,
                             const QString &text)
    : S3DObject(position, orientation, scale, color, visible, kind, text, resourceKind),
      m_number(number)
{
}

SWeatherObject::SWeatherObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                               const QColor &color, bool visible, int kind, int resourceKind, int number,
                               const QString &text)
    : S3DObject(position, orientation, scale, color, visible, kind, text, resourceKind),
      m_number(number)
{
    setLifetime(-1);
}

SAntennaObject::SAntennaObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                               const QColor &color, bool visible, int kind, int resourceKind, int number,
                               const QString &text)
    : S3DObject(position, orientation, scale, color, visible, kind, text, resourceKind),
      m_number(number)
{
}

bool SAntennaObject::setAttribute(const QString &text)
{
    // The text is dropped, yet the result still asks for a resource refresh.
    Q_UNUSED(text);
    return true;
}

SEnvironmentObject::SEnvironmentObject(const SVector3 &position, const SVector3 &orientation,
                                       const SVector3 &scale, const QColor &color, bool visible, int kind,
                                       int resourceKind, const QString &text)
    : S3DObject(position, orientation, scale, color, visible, kind, text, resourceKind)
{
}

SQueueObject::SQueueObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                           const QColor &color, bool visible, int kind, int resourceKind, int nodeId,
                           int interfaceIndex, int queueIndex)
    : S3DObject(position, orientation, scale, color, visible, kind, QString(), resourceKind),
      m_nodeId(nodeId),
      m_interfaceIndex(interfaceIndex),
      m_queueIndex(queueIndex)
{
}

bool SQueueObject::setAttribute(const QString &)
{
    // As with the antenna, true asks for a refresh although nothing is stored.
    return true;
}

SHUDisplayObject::SHUDisplayObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                                   const QColor &color, bool visible, int kind, int resourceKind,
                                   const QString &text)
    : S3DObject(position, orientation, scale, color, visible, kind, text, resourceKind)
    , m_view(new SHUDisplayView(this))
{
}

// The entries are children and go with the display.
SHUDisplayObject::~SHUDisplayObject() = default;

QString SHUDisplayObject::title() const
{
    return m_view->title();
}

void SHUDisplayObject::setTitle(const QString &title)
{
    m_view->setTitle(title);
}

void SHUDisplayObject::addComponent(SHUDisplayDataComponent *component)
{
    // Null and an entry already listed are ignored, so no entry is drawn or measured twice.
    if (!component || m_components.contains(component))
        return;
    // Owned as a child: the entries and their symbols go with the display,
    // which lives as long as its scene.
    component->setParent(this);
    m_components.append(component);
}

void SHUDisplayObject::clearComponents()
{
    // The list is emptied first, so components() returns none of the entries while they are being
    // deleted.
    const QList<QPointer<SHUDisplayDataComponent>> entries = std::exchange(m_components, {});
    for (const QPointer<SHUDisplayDataComponent> &entry : entries)
        delete entry.data();
}

QList<SHUDisplayDataComponent *> SHUDisplayObject::components() const
{
    // An entry destroyed elsewhere leaves a null pointer in the list; it is left out here, and the
    // others keep their order.
    QList<SHUDisplayDataComponent *> out;
    out.reserve(m_components.size());
    for (const QPointer<SHUDisplayDataComponent> &component : m_components)
        if (component)
            out.append(component.data());
    return out;
}

void SHUDisplayObject::moveBy(double dx, double dy, double dz)
{
    setPosition(position() + SVector3(dx, dy, dz));
    // Without this flag a size change is not needed to lose track of the move: draw() would have
    // to infer it from the position. Setting it makes draw() leave the box where it is.
    m_placed = true;
}

bool SHUDisplayObject::hitTest(double x, double y, double &distance) const
{
    // The width stays at -1 until the first draw().
    if (m_lastWidth < 0)
        return false;
    S3DScene *scene = owningScene();
    // Without a scene or its states the legend counts as shown.
    if (SGuiStates *states = scene ? scene->guiStates() : nullptr; states && !states->showLegend())
        return false;
    // Measured afresh from the current entries, so the area follows entries that come and go.
    const QSizeF size = m_view->measure(components());
    const SVector3 corner = position();
    // The position is the top-right corner, so the box extends left and down from it, edges
    // included. With the corner at (380, 280) and a size of 100 by 50, x runs from 280 to 380 and
    // y from 230 to 280.
    if (x < corner.x - size.width() || x > corner.x || y < corner.y - size.height() || y > corner.y)
        return false;
    // The corner's z counts as well: the point (377, 276) against a corner at (380, 280, 0) gives
    // 5.
    distance = std::sqrt((x - corner.x) * (x - corner.x) + (y - corner.y) * (y - corner.y) + corner.z * corner.z);
    return true;
}

void SHUDisplayObject::draw(QOpenGLWidget *view, bool picking)
{
    if (!view)
        return;
    const int width = view->width();
    const int height = view->height();
    // The stored size starts at -1 by -1, so the first frame lands here and puts the box in its
    // corner. A later resize does the same and gives up a dragged place.
    if (width != m_lastWidth || height != m_lastHeight) {
        m_lastWidth = width;
        m_lastHeight = height;
        m_placed = false;
    } else if (!m_placed && position() != m_cornerPosition) {
        // The view drags by setting the position.
        m_placed = true;
    }
    if (!m_placed) {
        // The origin is the view's centre, so half the size reaches the edge: 800 by 600 gives
        // (380, 280). The place is remembered so that the next frame can tell a drag, such as a
        // position of (300, 200), from the box's own placing. z is kept.
        m_cornerPosition = SVector3(width / 2 - 20, height / 2 - 20, position().z);
        setPosition(m_cornerPosition);
    }
    const SVector3 at = position();
    // The shift is added to the current matrix and not undone here, so saving and restoring the
    // matrix is up to the caller.
    glTranslated(at.x, at.y, at.z);
    m_view->draw(view, components(), picking);
}

void SHUDisplayObject::fade(bool on)
{
    m_view->fade(on);
}
