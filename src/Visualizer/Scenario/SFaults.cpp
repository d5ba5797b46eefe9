/*
 * Constructs fault and background-traffic entries; both copy constructors pass on only the base
 * part, so a copy's guarded interface and link pointers start null.
 */
#include "Visualizer/Scenario/SFaults.h"

#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"

SFaults::SFaults() = default;

SFaults::SFaults(const SFaults &other)
    : SAbstractComponent(other)
{
}

SBackgroundTraffic::SBackgroundTraffic()
{
    setType(SComponentKind::BackgroundTraffic);
}

SBackgroundTraffic::SBackgroundTraffic(const SBackgroundTraffic &other)
    : SAbstractComponent(other)
{
}

SBackgroundTraffic::~SBackgroundTraffic() = default;
