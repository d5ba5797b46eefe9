/*
 * Builds nodes with type 1 and the property type "Switch"; copying is left to SNode3D.
 */
#include "Visualizer/SSwitch3D.h"

SSwitch3D::SSwitch3D(int id, SHierarchy *hierarchy)
    : SNode3D(id, hierarchy)
{
    setType(1);
    setPropertyType(QStringLiteral("Switch"));
}

SSwitch3D::SSwitch3D(const SSwitch3D &other)
    : SNode3D(other)
{
}
