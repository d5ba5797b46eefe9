#pragma once

#include "Visualizer/Scene/S3DObject.h"

#include <QPointer>

class S3DScene;
class SAbstractPoint;
class SNode3D;

// Whether the animation filter lets objects of this filter reference be
// drawn. Without a visualizer window or its animation filter panel every
// reference is let through.
bool visualizationFilterLets(const QString &reference);
// The file a simulator's record names as a device's picture, looked for as
// the visualizer finds its resources; empty or missing when there is none.
QString locateRunTimePicture(const QString &name);

// One line of a device's details, as a drawn-text record gives it. The line
// is the object's text; the device keeps one text per (interface, line)
// pair and shows them in its details.
class STextObject : public SVisualizationObject
{
    Q_OBJECT
public:
    STextObject(const QString &name, SNode3D *node, const QString &text, int interfaceIndex, int lineIndex);

    SNode3D *node() const { return m_node.data(); }
    int interfaceIndex() const { return m_interfaceIndex; }
    int lineIndex() const { return m_lineIndex; }
    // The name: the filter reference the animation filter panel answers for.
    QString filterReference() const { return name(); }

    // Asks the device to drop the line, before the object goes.
    void detach() override;

private:
    // The device may go first (its removal, its scenario closing); the line
    // then has no one to detach from.
    QPointer<SNode3D> m_node;
    int m_interfaceIndex;
    int m_lineIndex;
};

// A small mark a simulation asks to show beside a device's icon: 0 circle,
// 1 triangle, 2 square (other numbers show nothing). A legend sample has
// no device.
class SShapeObject : public SVisualizationObject
{
    Q_OBJECT
public:
    SShapeObject(const QString &name, SNode3D *node, int shape, double size, const QColor &color);

    SNode3D *node() const { return m_node.data(); }
    int shape() const { return m_shape; }
    double size() const { return m_size; }
    QString filterReference() const { return name(); }

    // Asks the device to drop the shape, before the object goes.
    void detach() override;
    // In pixels at the window point the current model-view origin projects
    // to; the filter test applies to legend samples too.
    void draw(QOpenGLWidget *view, bool legend, int alpha) override;
    // The filled shape at the current model-view origin, size units across.
    void drawShape(double size, int alpha);

private:
    QPointer<SNode3D> m_node;
    int m_shape;
    double m_size;
};

// A line a simulation draws between two devices, permanent until a delete
// names it. A legend sample has no ends and is drawn between two fixed
// points.
class SLineObject : public SVisualizationObject
{
    Q_OBJECT
public:
    SLineObject(const QString &name, SAbstractPoint *source, SAbstractPoint *destination, const QColor &color,
                float lineWidth, int stippleFactor, quint16 stipplePattern, bool arrowAtSource,
                bool arrowAtDestination, const QString &label);

    SAbstractPoint *source() const { return m_source.data(); }
    SAbstractPoint *destination() const { return m_destination.data(); }
    float lineWidth() const { return m_lineWidth; }
    int stippleFactor() const { return m_stippleFactor; }
    quint16 stipplePattern() const { return m_stipplePattern; }
    bool arrowAtSource() const { return m_arrowAtSource; }
    bool arrowAtDestination() const { return m_arrowAtDestination; }
    QString label() const { return m_label; }
    // The two points the line runs between in the pass given.
    void ends(bool legend, SVector3 &first, SVector3 &second) const;
    // The scene the line was added to; detach takes it out of there.
    void setOwnerScene(S3DScene *scene);

    void draw(QOpenGLWidget *view, bool legend, int alpha) override;
    void detach() override;

private:
    QPointer<SAbstractPoint> m_source;
    QPointer<SAbstractPoint> m_destination;
    QPointer<S3DScene> m_ownerScene;
    float m_lineWidth;
    int m_stippleFactor;
    quint16 m_stipplePattern;
    bool m_arrowAtSource;
    bool m_arrowAtDestination;
    QString m_label;
};

// A line that grows from its first device to its second over its lifetime
// (draw passes), then leaves the scene with the other transient objects.
// Never recorded under its name: nothing can delete it early.
class SFlowLineObject : public SVisualizationObject
{
    Q_OBJECT
public:
    SFlowLineObject(const QString &name, SAbstractPoint *source, SAbstractPoint *destination, const QColor &color,
                    float lineWidth, int stippleFactor, quint16 stipplePattern, int lifetime, const QString &label);

    SAbstractPoint *source() const { return m_source.data(); }
    SAbstractPoint *destination() const { return m_destination.data(); }
    QString label() const { return m_label; }
    // The first end and the tip the current lifetime reaches.
    void growth(bool legend, SVector3 &first, SVector3 &tip) const;

    void draw(QOpenGLWidget *view, bool legend, int alpha) override;

private:
    QPointer<SAbstractPoint> m_source;
    QPointer<SAbstractPoint> m_destination;
    float m_lineWidth;
    int m_stippleFactor;
    quint16 m_stipplePattern;
    QString m_label;
};
