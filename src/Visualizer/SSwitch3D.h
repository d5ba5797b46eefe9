#pragma once

#include "Visualizer/SNode3D.h"

// A switch: a device of type 1 whose links end at its ports.
class SSwitch3D : public SNode3D
{
    Q_OBJECT
public:
    explicit SSwitch3D(int id = 0, SHierarchy *hierarchy = nullptr);
    SSwitch3D(const SSwitch3D &other);
};
