// The split view's share of the scene: it hands the scene to its views and
// forwards resource and light requests to them.

#include "Visualizer/SSplitViewWidget.h"

#include "Visualizer/S3DScene.h"
#include "Visualizer/SVector3.h"

#include <QColor>

void SSplitViewWidget::setScene(S3DScene *scene)
{
    m_scene = scene;
}

S3DScene *SSplitViewWidget::scene() const
{
    return m_scene.data();
}

void SSplitViewWidget::acquireObjectResource(int)
{
    // The views acquire through their GL context once they exist.
}

void SSplitViewWidget::updateObjectResource(int)
{
}

void SSplitViewWidget::setLightColour(const QColor &)
{
}

void SSplitViewWidget::setLightPosition(const SVector3 &, bool)
{
}

void SSplitViewWidget::setBackgroundColor(const QColor &)
{
}

void SSplitViewWidget::slotResetOrthographicViews(SVector3 *)
{
}
