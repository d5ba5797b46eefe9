/*
 * Builds a link between two points and takes it apart again. The constructor turns the type number
 * into a property type, a point-to-point flag, an id and perhaps a name, and enters the link in
 * the lists of its ends. The destructor undoes those entries before it frees what the link owns.
 */
#include "Visualizer/SLink3D.h"

#include "Visualizer/S3DVisualizerScenario.h"
#include "Visualizer/SAbstractPoint.h"
#include "Visualizer/SFaults.h"
#include "Visualizer/SSubnetAddressManager.h"

SLink3D::SLink3D(SAbstractPoint *source, SAbstractPoint *destination, int type)
    : SAbstractLink(source, destination)
{
    setType(type);
    switch (type) {
    case 14: setPropertyType(QStringLiteral("ATMLink")); break;
    case 15: setPropertyType(QStringLiteral("BGPLink")); break;
    case 37: case 38: break;
    default: setPropertyType(QStringLiteral("PtPLink")); break;
    }
    m_pointToPoint = type == 13 || type == 14;
    if (source) {
        setHierarchy(source->hierarchy());
        source->links().append(this);
    }
    // A link from an element to itself is listed there once, not twice.
    if (destination && destination != source)
        destination->links().append(this);
    // Type 15 draws no component id here.
    if (type != 15)
        setId(newComponentId(type));
    setDefaultName();
}

SLink3D::~SLink3D()
{
    if (S3DVisualizerScenario *scenario = owningScenario())
        scenario->unregisterComponent(this);
    if (SSubnetAddress *network = m_linkAddress.data())
        network->removeLink(this);
    // Both ends drop the link, so neither list keeps a pointer to a deleted object.
    for (SAbstractComponent *end : {source(), destination()})
        if (auto *point = qobject_cast<SAbstractPoint *>(end))
            point->links().removeAll(this);
    qDeleteAll(m_faults);
    qDeleteAll(m_backgroundTraffic);
}

void SLink3D::setDefaultName()
{
    switch (type()) {
    case 13: case 14: case 16: case 17: case 18:
        SAbstractComponent::setDefaultName();
        break;
    default:
        break;
    }
}
