#include "Visualizer/Scene/SVisualizationObjects.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SMonitoringPanes.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"

bool visualizationFilterLets(const QString &reference)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DGui *gui = app ? app->gui() : nullptr;
    SRightAnimationFilterWidget *panel = gui ? gui->animationFilterPanel() : nullptr;
    return !panel || panel->isFilterEnabled(reference);
}

QString locateRunTimePicture(const QString &name)
{
    return SVisualizerApp::locateResourceFile(name);
}

STextObject::STextObject(const QString &name, SNode3D *node, const QString &text, int interfaceIndex,
                         int lineIndex)
    : SVisualizationObject(name)
    , m_node(node)
    , m_interfaceIndex(interfaceIndex)
    , m_lineIndex(lineIndex)
{
    setColor(Qt::black);
    // The line is the object's text: nothing parses it, the details show it.
    setAttribute(text);
}

void STextObject::detach()
{
    if (SNode3D *device = m_node.data())
        device->removeVisualizationText(this);
}

SShapeObject::SShapeObject(const QString &name, SNode3D *node, int shape, double size, const QColor &color)
    : SVisualizationObject(name)
    , m_node(node)
    , m_shape(shape)
    , m_size(size)
{
    setColor(color);
}

void SShapeObject::detach()
{
    if (SNode3D *device = m_node.data())
        device->removeVisualizationShape(this);
}
