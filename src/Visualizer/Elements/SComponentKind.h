#pragma once

#include <QHashFunctions>

// The type code of a scenario element. The values are the codes the
// scenario files, the simulator's records and the property catalogue use;
// they never change, only the names are ours. Codes without a name here are
// not used.
enum class SComponentKind : int {
    Device = 0,
    Switch = 1,
    AtmDevice = 2,
    Satellite = 3,
    Hierarchy = 4,
    WiredSubnet = 5,
    WirelessSubnet = 6,
    WeatherPattern = 7,
    Waypoint = 8,
    Queue = 9,
    // No element of ours takes these two; the link rules still refuse them
    // as link ends, like hierarchies and waypoints.
    RefusedLinkEnd10 = 10,
    RefusedLinkEnd11 = 11,
    Annotation = 12,
    // A point-to-point link.
    Link = 13,
    AtmLink = 14,
    BgpLink = 15,
    SatelliteLink = 16,
    SubnetLink = 17,
    WirelessSubnetLink = 18,
    Application = 19,
    ScenarioLevel = 20,
    SwitchPort = 22,
    Interface = 23,
    BackgroundTraffic = 24,
    BgpNeighbor = 26,
    AntennaModel = 32,
    // The link rules' answer when no link may join two ends; a new link
    // asked to be of this kind takes the kind the rules give for its ends.
    NoLink = 33,
    NodeGroup = 34,
    // The subnet kind of a bent-pipe satellite MAC protocol; such a subnet
    // is made a wireless one.
    BentPipeSubnet = 35,
    // Links the simulator adds during a run, by its link code: 0 wired,
    // 1 wireless, 2 ATM, 3 coverage, any other code RuntimeLink.
    WiredLink = 36,
    WirelessLink = 37,
    MicrowaveLink = 38,
    RuntimeAtmLink = 39,
    RuntimeLink = 40,
    CoverageLink = 41,
    // An element whose kind is not set yet.
    Unset = 42,
};

// Kinds key hashes and sets as their numbers do.
inline size_t qHash(SComponentKind kind, size_t seed = 0) noexcept
{
    return qHash(int(kind), seed);
}
