#pragma once

#include "Visualizer/Elements/SATM.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSatellite.h"
#include "Visualizer/Elements/SSwitch3D.h"

// Copies a device through the copy constructor of its concrete kind:
// make(T *) gets the element as that kind and returns the copy. Null for an
// element that is no device or whose kind and class disagree.
template <typename Make>
SNode3D *copyDeviceAs(SAbstractComponent *element, Make &&make)
{
    if (!element)
        return nullptr;
    switch (element->type()) {
    case SComponentKind::Switch:
        if (auto *sw = qobject_cast<SSwitch3D *>(element))
            return make(sw);
        return nullptr;
    case SComponentKind::AtmDevice:
        if (auto *atm = qobject_cast<SATM *>(element))
            return make(atm);
        return nullptr;
    case SComponentKind::Satellite:
        if (auto *satellite = qobject_cast<SSatellite *>(element))
            return make(satellite);
        return nullptr;
    case SComponentKind::Device:
        if (auto *node = qobject_cast<SNode3D *>(element))
            return make(node);
        return nullptr;
    default:
        return nullptr;
    }
}
