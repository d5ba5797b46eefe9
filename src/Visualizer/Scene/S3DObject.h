#pragma once

#include "Visualizer/Elements/SVector3.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QOpenGLWidget;
class S3DScene;
class SAbstractComponent;
class SHUDisplayDataComponent;
class SHUDisplayView;

// One drawable item of a scene. Objects never own their resource: they
// keep its id and draw through the resource cache. Each object carries a
// serial that stays the same for its whole life; the resource users an
// object registers are (scene id, serial), so a user survives the index
// shifts of its scene's object list.
class S3DObject : public QObject
{
    Q_OBJECT
public:
    S3DObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale, const QColor &color,
              bool visible, int kind, const QString &text, int resourceKind);
    ~S3DObject() override;

    // Stores the text; reports whether the resource must be refreshed.
    virtual bool setAttribute(const QString &text);
    // One animation frame; nothing in the base.
    virtual void animate();

    quint64 serial() const { return m_serial; }

    SVector3 position() const { return m_position; }
    void setPosition(const SVector3 &p) { m_position = p; }
    SVector3 orientation() const { return m_orientation; }
    void setOrientation(const SVector3 &o) { m_orientation = o; }
    SVector3 scale() const { return m_scale; }
    void setScale(const SVector3 &s) { m_scale = s; }
    QColor color() const { return m_color; }
    void setColor(const QColor &c) { m_color = c; }
    QList<QColor> &colorStack() { return m_colorStack; }

    int resourceId() const { return m_resourceId; }
    void setResourceId(int id) { m_resourceId = id; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool on) { m_selected = on; }
    int lifetime() const { return m_lifetime; }
    void setLifetime(int steps) { m_lifetime = steps; }
    int animationFrames() const { return m_animationFrames; }
    void setAnimationFrames(int frames) { m_animationFrames = frames; }
    // The tag (object kind code).
    int kind() const { return m_kind; }
    int tag() const { return m_kind; }
    QString text() const { return m_text; }
    int resourceKind() const { return m_resourceKind; }
    void setResourceKind(int kind);
    // Whether this is a link's line (SLinkObject); false again once the
    // line's own part is destroyed.
    bool isLinkObject() const { return m_linkObject; }

    // The element, or null once it has been destroyed.
    SAbstractComponent *component() const;
    // Tells the scene listing the object, whose selection query knows which
    // elements its objects draw.
    void setComponent(SAbstractComponent *component);

protected:
    // The scene listing the object, null while none does.
    S3DScene *owningScene() const { return m_scene; }

private:
    // The scene that lists the object; it sets this as it takes the object
    // in and deletes the object when it lets it go.
    friend class S3DScene;
    S3DScene *m_scene = nullptr;

    // Only a line says it is one, for as long as its own part lives.
    friend class SLinkObject;
    void markAsLinkObject() { m_linkObject = true; }
    void unmarkLinkObject() { m_linkObject = false; }

    QPointer<SAbstractComponent> m_component;
    int m_kind;
    int m_resourceKind;
    int m_lifetime = -1;
    int m_resourceId = 0;
    int m_animationFrames = -1;
    bool m_selected = false;
    bool m_visible;
    bool m_linkObject = false;
    QString m_text;
    QList<QColor> m_colorStack;
    quint64 m_serial;
    SVector3 m_position;
    SVector3 m_orientation;
    SVector3 m_scale;
    QColor m_color;
};

// The 3D model (or icon) of one element.
class S3DModelObject : public S3DObject
{
    Q_OBJECT
public:
    S3DModelObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                   const QColor &color, bool visible, int kind, int resourceKind, int componentId,
                   const QString &text);

    int componentId() const { return m_componentId; }

private:
    int m_componentId;
};

// A subnet's figure; the number is the subnet's place in the scenario list.
class SSubnetObject : public S3DObject
{
    Q_OBJECT
public:
    SSubnetObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                  const QColor &color, bool visible, int kind, int resourceKind, int number, const QString &text);
    int number() const { return m_number; }
    int subnetIndex() const { return m_number; }

private:
    int m_number;
};

// A weather pattern's polygon; the number is the pattern's id. Lives as
// long as its pattern is shown.
class SWeatherObject : public S3DObject
{
    Q_OBJECT
public:
    SWeatherObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                   const QColor &color, bool visible, int kind, int resourceKind, int number, const QString &text);
    int number() const { return m_number; }
    int weatherId() const { return m_number; }

private:
    int m_number;
};

// A device's antenna pattern; the number is the device id.
class SAntennaObject : public S3DObject
{
    Q_OBJECT
public:
    SAntennaObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                   const QColor &color, bool visible, int kind, int resourceKind, int number, const QString &text);
    int number() const { return m_number; }
    int componentId() const { return m_number; }
    // The text stays the device id it was made with.
    bool setAttribute(const QString &text) override;

private:
    int m_number;
};

// Grid, terrain and urban terrain; the key tells terrain files apart.
class SEnvironmentObject : public S3DObject
{
    Q_OBJECT
public:
    SEnvironmentObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                       const QColor &color, bool visible, int kind, int resourceKind, const QString &text);
    int key() const { return m_key; }
    void setKey(int key) { m_key = key; }

private:
    int m_key = 0;
};

// The occupancy mark of one queue of a device interface; the position is
// relative to the device.
class SQueueObject : public S3DObject
{
    Q_OBJECT
public:
    SQueueObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale, const QColor &color,
                 bool visible, int kind, int resourceKind, int nodeId, int interfaceIndex, int queueIndex);
    int nodeId() const { return m_nodeId; }
    int interfaceIndex() const { return m_interfaceIndex; }
    int queueIndex() const { return m_queueIndex; }
    // Queues take no attributes; the (empty) text stays as made.
    bool setAttribute(const QString &text) override;

private:
    int m_nodeId;
    int m_interfaceIndex;
    int m_queueIndex;
};

// A heads-up display object drawn in window coordinates (the legend): a
// box that hangs 20 pixels in from the view's top-right corner until the
// user drags it, and there until the view's size changes.
class SHUDisplayObject : public S3DObject
{
    Q_OBJECT
public:
    SHUDisplayObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                     const QColor &color, bool visible, int kind, int resourceKind, const QString &text);
    ~SHUDisplayObject() override;
    QString title() const;
    void setTitle(const QString &title);
    // Appends a legend entry; the display takes it over and destroys it
    // with itself or when it is cleared.
    void addComponent(SHUDisplayDataComponent *component);
    // Destroys every entry (a new run brings its own).
    void clearComponents();
    // The legend entries in order of arrival.
    QList<SHUDisplayDataComponent *> components() const;
    // Moves the box by a drag's offsets (pixels, y up); it stays there
    // until the view's size changes.
    void moveBy(double dx, double dy, double dz);
    bool isPlaced() const { return m_placed; }
    SHUDisplayView *view() const { return m_view; }
    // Whether a window point (origin at the widget's centre, y up) lies on
    // the box, with the distance to its corner to rank overlapping objects.
    // A box no view has drawn yet, or hidden by the legend switch, is
    // nowhere on screen.
    virtual bool hitTest(double x, double y, double &distance) const;
    // Places the box for the view's size and draws it in the window-
    // coordinate projection the view has set.
    virtual void draw(QOpenGLWidget *view, bool picking);
    virtual void fade(bool on);

private:
    QList<QPointer<SHUDisplayDataComponent>> m_components;
    SHUDisplayView *m_view;
    bool m_placed = false;
    int m_lastWidth = -1;
    int m_lastHeight = -1;
    // Where the box was last put by itself; elsewhere means dragged.
    SVector3 m_cornerPosition;
};

// An object a running simulation asked the views to draw (kind 7). The
// name is the one the drawing records give it.
class SVisualizationObject : public S3DObject
{
    Q_OBJECT
public:
    explicit SVisualizationObject(const QString &name = QString())
        : S3DObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 7, QString(), 23),
          m_name(name)
    {
    }
    QString name() const { return m_name; }
    // Takes the object off what it is drawn on (its device, its scene),
    // before the scenario deletes it.
    virtual void detach() {}
    // Draws the object into the view; legend samples are drawn with legend
    // set. Nothing in the base.
    virtual void draw(QOpenGLWidget *view, bool legend, int alpha)
    {
        Q_UNUSED(view);
        Q_UNUSED(legend);
        Q_UNUSED(alpha);
    }

private:
    QString m_name;
};
