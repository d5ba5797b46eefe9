#include "ConfigFileParser/PlacementRecords.h"

#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/TextUtilities.h"
#include "Visualizer/Elements/SVector3.h"
#include "Visualizer/Terrain/SDemReader.h"
#include "Visualizer/Terrain/SDtedTerrain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace {
constexpr std::uint64_t kPlacementRandomMultiplier = 0x5DEECE66DULL;
constexpr std::uint64_t kPlacementRandomAddend = 11;
constexpr std::uint64_t kPlacementRandomMask = (std::uint64_t(1) << 48) - 1;
constexpr int kPlacementSeedTableSize = 10000;
constexpr int kPlacementDrawsPerEntry = 10000;

std::uint64_t placementStateValue(const RandomState &state)
{
    return (std::uint64_t(state.words[2]) << 32) | (std::uint64_t(state.words[1]) << 16) | state.words[0];
}

void placementStoreValue(RandomState &state, std::uint64_t x)
{
    state.words[0] = std::uint16_t(x & 0xFFFF);
    state.words[1] = std::uint16_t((x >> 16) & 0xFFFF);
    state.words[2] = std::uint16_t((x >> 32) & 0xFFFF);
}

// The generator step as an affine map x -> a x + c (mod 2^48); stepping
// 10000 times at once keeps building the table cheap.
struct PlacementAffineStep
{
    std::uint64_t a;
    std::uint64_t c;
};

// First `first`, then `second`.
PlacementAffineStep placementCompose(const PlacementAffineStep &first, const PlacementAffineStep &second)
{
    return {(second.a * first.a) & kPlacementRandomMask, (second.a * first.c + second.c) & kPlacementRandomMask};
}

PlacementAffineStep placementStepPower(int n)
{
    PlacementAffineStep result{1, 0};
    PlacementAffineStep base{kPlacementRandomMultiplier, kPlacementRandomAddend};
    while (n > 0) {
        if (n & 1)
            result = placementCompose(result, base);
        base = placementCompose(base, base);
        n >>= 1;
    }
    return result;
}

const std::vector<RandomState> &placementSeedTable()
{
    static std::vector<RandomState> table;
    static std::once_flag once;
    std::call_once(once, [] {
        table.resize(kPlacementSeedTableSize);
        RandomState first;
        first.words[0] = 5862;
        first.words[1] = 43706;
        first.words[2] = 41186;
        table[0] = first;
        const PlacementAffineStep jump = placementStepPower(kPlacementDrawsPerEntry);
        std::uint64_t x = placementStateValue(first);
        for (int i = 1; i < kPlacementSeedTableSize; ++i) {
            x = (jump.a * x + jump.c) & kPlacementRandomMask;
            placementStoreValue(table[size_t(i)], x);
        }
    });
    return table;
}
} // namespace

namespace {
constexpr MobilityHistory kFirstHistory;
} // namespace

const MobilityHistory &MobilityData::hist() const
{
    return history ? *history : kFirstHistory;
}

MobilityHistory &MobilityData::editHist()
{
    if (!history)
        history.emplace();
    return *history;
}

const MobilityElement &MobilityData::next() const { return hist().next; }
MobilityElement &MobilityData::editNext() { return editHist().next; }
const MobilityElement &MobilityData::past(int i) const { return hist().past[i == 1 ? 1 : 0]; }
MobilityElement &MobilityData::editPast(int i) { return editHist().past[i == 1 ? 1 : 0]; }

double RANDOM_UniformDraw(RandomState &state)
{
    std::uint64_t x = placementStateValue(state);
    x = (kPlacementRandomMultiplier * x + kPlacementRandomAddend) & kPlacementRandomMask;
    placementStoreValue(state, x);
    return double(x >> 16) / 4294967295.0;
}

const RandomState &RANDOM_SeedTableEntry(int index)
{
    const std::vector<RandomState> &table = placementSeedTable();
    if (index < 0 || index >= kPlacementSeedTableSize)
        index = 0;
    return table[size_t(index)];
}

void RANDOM_SeedFromTable(RandomState &state, unsigned a, unsigned b, unsigned c, unsigned d)
{
    const std::uint32_t sum = std::uint32_t(a) + 7u * std::uint32_t(b) + 17u * std::uint32_t(c) + 89u * std::uint32_t(d);
    state = RANDOM_SeedTableEntry(int(sum % kPlacementSeedTableSize));
}

void AddMobilityDestination(MobilityData &data, std::int64_t time, Coordinates position, Orientation orientation)
{
    if (data.destinationCount > 0) {
        const std::int64_t last = data.destinations[size_t(data.destinationCount - 1)].time;
        if (time == last)
            ConfigLog::warning(QStringLiteral("Multiple destinations are specified with the same timestamp.\n"));
        else if (time < last)
            ConfigLog::warning(QStringLiteral("Destinations are not specified in timestamp order.\n"));
    }
    // The room grows geometrically (doubling): a long run gives a node up to
    // a million destinations, and growing by a fixed step would copy them
    // all again every step, while most nodes have only one, held in place.
    MobilityElement &element = data.destinations.appendDefault();
    element.sequenceNumber = 0;
    element.time = time;
    element.position = position;
    element.orientation = orientation;
    element.speed = 0.0;
    ++data.destinationCount;
}

static_assert(std::is_trivially_copyable_v<MobilityElement>, "destinations are moved as bytes");

void MobilityDestinations::reserve(size_t room)
{
    if (room <= capacity())
        return;
    if (room > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("MobilityDestinations::reserve");
    auto *heap = static_cast<MobilityElement *>(::operator new(room * sizeof(MobilityElement)));
    std::memcpy(static_cast<void *>(heap), data(), m_size * sizeof(MobilityElement));
    ::operator delete(m_heap);
    m_heap = heap;
    m_capacity = std::uint32_t(room);
}

void MobilityDestinations::resize(size_t count)
{
    if (count <= 1 && m_heap) {
        const bool keepFirst = count == 1 && m_size > 0;
        if (keepFirst)
            m_first = m_heap[0];
        release();
        m_size = keepFirst ? 1 : 0;
    }
    reserve(count);
    for (size_t i = m_size; i < count; ++i)
        data()[i] = MobilityElement();
    m_size = std::uint32_t(count);
}

void MobilityDestinations::assign(size_t count, const MobilityElement &element)
{
    // The element may be one of ours.
    const MobilityElement copy = element;
    if (count <= 1)
        release();
    else
        m_size = 0;
    reserve(count);
    for (size_t i = 0; i < count; ++i)
        data()[i] = copy;
    m_size = std::uint32_t(count);
}

void MobilityDestinations::append(const MobilityElement *elements, size_t count)
{
    reserve(m_size + count);
    std::memcpy(static_cast<void *>(data() + m_size), elements, count * sizeof(MobilityElement));
    m_size += std::uint32_t(count);
}

void MobilityDestinations::take(MobilityDestinations &other)
{
    m_heap = other.m_heap;
    m_size = other.m_size;
    m_capacity = other.m_capacity;
    m_first = other.m_first;
    other.m_heap = nullptr;
    other.m_size = 0;
    other.m_capacity = 0;
}

void MobilityDestinations::release()
{
    ::operator delete(m_heap);
    m_heap = nullptr;
    m_size = 0;
    m_capacity = 0;
}

void SetGroundAltitude(const TerrainData &terrain, Coordinates &position)
{
    if (!terrain.elevationData)
        return;
    switch (terrain.terrainDataType) {
    case ELEVATION_NONE:
        position.common.c3 = 0.0;
        break;
    case ELEVATION_DEM:
    case ELEVATION_DTED: {
        // c1 is the latitude and c2 the longitude; every look-up starts
        // from the first file.
        SVector3 point(position.common.c1, position.common.c2, position.common.c3);
        int fileIndex = 0;
        if (terrain.terrainDataType == ELEVATION_DEM)
            DEM_GetElevation(&terrain, &point, &fileIndex);
        else
            SDtedTerrain::instance()->getElevation(&terrain, &point, &fileIndex);
        position.common.c3 = point.z;
        break;
    }
    default:
        // No other source exists; the altitude stays as it was.
        break;
    }
}

void ParseCoordinateTriple(const char *text, Coordinates &position)
{
    if (!text)
        return;
    std::string token;
    const char *next = text;
    double values[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < 3; ++i) {
        const char *source = next;
        if (!GetDelimitedToken(&token, source, "(,) ", &next))
            break;
        if (token.size() > 9999)
            token.resize(9999);
        values[i] = IO_ReadLeadingDouble(token.c_str());
    }
    position.common.c1 = values[0];
    position.common.c2 = values[1];
    position.common.c3 = values[2];
}

bool COORD_ComputeDistance(int coordinateSystem, const Coordinates &a, const Coordinates &b, double &distance)
{
    const bool swapped = b.common.c1 < a.common.c1 || (b.common.c1 == a.common.c1 && b.common.c2 < a.common.c2);
    const Coordinates &p = swapped ? b : a;
    const Coordinates &q = swapped ? a : b;
    if (coordinateSystem == 1) {
        constexpr double k = 0.017453292519943295;
        const double s1 = std::sin((p.common.c1 - q.common.c1) * k / 2);
        const double s2 = std::sin((p.common.c2 - q.common.c2) * k / 2);
        const double h = s1 * s1 + std::cos(p.common.c1 * k) * std::cos(q.common.c1 * k) * s2 * s2;
        const double c = 2 * std::asin(std::min(std::sqrt(h), 1.0));
        const double ground = 6375000.0 * c;
        const double dz = p.common.c3 - q.common.c3;
        distance = std::sqrt(ground * ground + dz * dz);
    } else {
        const double dx = p.common.c1 - q.common.c1;
        const double dy = p.common.c2 - q.common.c2;
        const double dz = p.common.c3 - q.common.c3;
        distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    return swapped;
}
