#pragma once

#include "Visualizer/Scene/S3DObject.h"

#include <QPointer>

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

private:
    QPointer<SNode3D> m_node;
    int m_shape;
    double m_size;
};
