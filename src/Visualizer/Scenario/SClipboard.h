#pragma once

#include <QHash>
#include <QList>

class SAbstractComponent;

// The copies of canvas elements a copy or a cut made, waiting for a paste.
// The mode owns it; the scenario side reaches it through the mode's host.
struct SClipboard
{
    // Links and applications.
    QList<SAbstractComponent *> components;
    // Every other copied element.
    QList<SAbstractComponent *> hierarchies;
    // Copies of devices and of subnets by the id of the element each was
    // copied from.
    QHash<int, SAbstractComponent *> nodesById;
    QHash<int, SAbstractComponent *> subnetsById;
};
