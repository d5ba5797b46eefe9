// What the scenes need of the element model: the hierarchy's scene, the
// device's antennas and the scenario's look-ups.

#include "Visualizer/S3DScene.h"
#include "Visualizer/S3DVisualizerScenario.h"
#include "Visualizer/SAntenna.h"
#include "Visualizer/SHierarchy.h"
#include "Visualizer/SInterface.h"
#include "Visualizer/SLink3D.h"
#include "Visualizer/SNode3D.h"
#include "Visualizer/SSplitViewWidget.h"

#include <QWidget>

void SHierarchy::createScene()
{
    // The hierarchy is the scene's only owner; the scene releases the
    // resource users its objects still hold when it is deleted.
    delete m_scene.data();
    // The member takes the new scene before buildScene() runs, so anything the build reaches
    // through this hierarchy finds the new scene and not the deleted one.
    auto *scene = new S3DScene(this);
    scene->setParent(this);
    m_scene = scene;
    scene->buildScene();
    // The cast gives null for a null view as well as for another widget class; then only the
    // hand-over is skipped, and bounds and camera are still reset.
    if (auto *view = qobject_cast<SSplitViewWidget *>(splitView()))
        view->setScene(scene);
    scene->resetViewBounds();
    scene->resetCamera();
}

// Qt reports a widget as visible only while its window is shown too, so this turns false once
// closeView() has hidden the window.
bool SHierarchy::isViewVisible() const
{
    return m_splitView && m_splitView->isVisible();
}

void SHierarchy::closeView(bool reopen)
{
    // The reopen wish is stored even when nothing gets hidden. Only a hierarchy with a parent
    // hides its window, and hiding keeps the split view and its contents for showView() or
    // openView().
    m_reopenOnActivate = reopen;
    if (m_splitView && parentHierarchy())
        m_splitView->window()->hide();
}

void SHierarchy::showView()
{
    if (m_splitView && parentHierarchy())
        m_splitView->window()->show();
}

void SHierarchy::openView(bool show)
{
    if (!show || !m_splitView || !parentHierarchy())
        return;
    QWidget *window = m_splitView->window();
    window->show();
    window->raise();
}

void SNode3D::addAntenna(SAntenna *antenna)
{
    // Each antenna is listed at most once; null and repeated ones are ignored before the parent is
    // changed.
    if (!antenna || m_antennas.contains(antenna))
        return;
    antenna->setParent(this);
    m_antennas.append(antenna);
}

// The first antenna in the order of adding wins when several share an interface index; null means
// that none has it.
SAntenna *SNode3D::antennaForIndex(int index) const
{
    for (SAntenna *antenna : m_antennas)
        if (antenna && antenna->interfaceIndex() == index)
            return antenna;
    return nullptr;
}

// Looks for the first link that ends at this device on the given interface, whichever end of the
// link that is, and returns the unit vector computed from the two display positions. An unknown
// device or an interface without a usable link gives a default vector.
SVector3 S3DVisualizerScenario::interfaceLinkDirection(int deviceId, int interfaceIndex) const
{
    auto *device = qobject_cast<SAbstractPoint *>(getNodeById(deviceId));
    if (!device)
        return {};
    for (SLink3D *link : device->links()) {
        if (!link)
            continue;
        SAbstractComponent *other = nullptr;
        if (link->source() == device && link->sourceInterface() && link->sourceInterface()->index() == interfaceIndex)
            other = link->destination();
        else if (link->destination() == device && link->destinationInterface()
                 && link->destinationInterface()->index() == interfaceIndex)
            other = link->source();
        auto *end = qobject_cast<SAbstractPoint *>(other);
        if (!end)
            continue;
        const SVector3 d = vectorDifference(end->displayPosition(), device->displayPosition());
        // Two ends at the same position have no direction, and normalizing would divide by a
        // length of zero.
        if (d.x == 0 && d.y == 0 && d.z == 0)
            return {};
        return normalizedVector(d);
    }
    return {};
}

// Maps the code as text to a link type: "2" gives 39 and "3" gives 41. Text that is no number and
// codes outside 0 to 3 both fall back to 40.
int S3DVisualizerScenario::linkTypeFromCode(const QString &text)
{
    bool ok = false;
    const int code = text.toInt(&ok);
    if (!ok)
        return 40;
    switch (code) {
    case 0:
        return 36;
    case 1:
        return 37;
    case 2:
        return 39;
    case 3:
        return 41;
    default:
        return 40;
    }
}

bool S3DVisualizerScenario::hasScene(int sceneId) const
{
    // The list holds guarded pointers, so a deleted hierarchy reads as null and is passed over, as
    // is one without a scene.
    for (const QPointer<SHierarchy> &h : m_hierarchies)
        if (h && h->scene() && h->scene()->id() == sceneId)
            return true;
    return false;
}
