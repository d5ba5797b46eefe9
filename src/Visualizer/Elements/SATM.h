#pragma once

#include "Visualizer/Elements/SNode3D.h"

// An ATM device (type 2): an ATM switch, or an ATM end system when its
// ATM-END-SYSTEM parameter is "YES".
class SATM : public SNode3D
{
    Q_OBJECT
public:
    explicit SATM(int id = 0, SHierarchy *hierarchy = nullptr);
    SATM(const SATM &other);

    // ATM-END-SYSTEM is exactly "YES".
    bool isEndSystem() const;

    // ---- ATM device kind: links and the ATM default interface ----
public:
    // An end system with at least one plain link (type 13).
    bool hasPlainLink() const;
    int plainLinkCount() const;
    int otherLinkCount() const;

private:
    void makeAtmInterface();
};
