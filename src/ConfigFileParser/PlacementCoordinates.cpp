#include "ConfigFileParser/PlacementRecords.h"

#include "ConfigFileParser/ConfigLog.h"

#include <cmath>

// Points of terrain feature files come as local offsets from a reference
// point or as geodetic positions; these conversions bring them into the
// scenario's frame. The earth is a sphere here, as everywhere else in the
// terrain code, so a point converted and measured with
// COORD_ComputeDistance agrees with it.

namespace {

constexpr double kCoordEarthRadius = 6375000.0;
constexpr double kCoordRadiansPerDegree = 0.017453292519943295;

const char *coordTypeName(int type)
{
    switch (type) {
    case INVALID_COORDINATE_TYPE:
        return "INVALID_COORDINATE_TYPE";
    case UNREFERENCED_CARTESIAN:
        return "UNREFERENCED_CARTESIAN";
    case GEODETIC:
        return "GEODETIC";
    case GEOCENTRIC_CARTESIAN:
        return "GEOCENTRIC_CARTESIAN";
    case LTSE:
        return "LTSE";
    case JGIS:
        return "JGIS";
    default:
        return "UNKNOWN";
    }
}

// Every conversion computes all three values before writing any, so a point
// may be converted in place.
void coordSetValues(Coordinates &output, double c1, double c2, double c3)
{
    output.common.c1 = c1;
    output.common.c2 = c2;
    output.common.c3 = c3;
}

} // namespace

void COORD_ChangeCoordinateSystem(const Coordinates &input, int targetType, Coordinates &output)
{
    COORD_ConvertCoordinates(input.type, input, targetType, output);
}

void COORD_ConvertCoordinates(int sourceType, const Coordinates &input, int targetType, Coordinates &output)
{
    if (sourceType == targetType) {
        output = input;
        return;
    }
    if (sourceType == GEODETIC && targetType == GEOCENTRIC_CARTESIAN)
        COORD_GeodeticToGeocentric(input, output);
    else if (sourceType == GEOCENTRIC_CARTESIAN && targetType == GEODETIC)
        COORD_GeocentricToGeodetic(input, output);
    else if (sourceType == JGIS && targetType == UNREFERENCED_CARTESIAN)
        COORD_JgisToCartesian(input, output);
    else if (sourceType == JGIS && targetType == GEODETIC)
        COORD_JgisToGeodetic(input, output);
    else
        COORD_ReportUnsupportedChange(sourceType, targetType);
    output.type = targetType;
}

void COORD_JgisToCartesian(const Coordinates &input, Coordinates &output)
{
    // A point without its reference has no frame to leave; it stays where
    // it is rather than reading through a null pointer.
    const Coordinates origin = input.reference ? *input.reference : Coordinates();
    coordSetValues(output, input.common.c1 - origin.common.c1, input.common.c2 - origin.common.c2,
                   input.common.c3 - origin.common.c3);
}

void COORD_JgisToGeodetic(const Coordinates &input, Coordinates &output)
{
    const Coordinates origin = input.reference ? *input.reference : Coordinates();
    const double latitude = (input.common.c2 / kCoordEarthRadius) / kCoordRadiansPerDegree + origin.common.c1;
    const double longitude =
        (input.common.c1 / (kCoordEarthRadius * std::cos(latitude * kCoordRadiansPerDegree))) / kCoordRadiansPerDegree
        + origin.common.c2;
    coordSetValues(output, latitude, longitude, input.common.c3);
}

void COORD_GeocentricToGeodetic(const Coordinates &input, Coordinates &output)
{
    const double x = input.common.c1, y = input.common.c2, z = input.common.c3;
    const double axial = std::sqrt(x * x + y * y);
    coordSetValues(output, 90.0 - std::atan2(axial, z) / kCoordRadiansPerDegree,
                   std::atan2(y, x) / kCoordRadiansPerDegree, std::sqrt(x * x + y * y + z * z) - kCoordEarthRadius);
}

void COORD_GeodeticToGeocentric(const Coordinates &input, Coordinates &output)
{
    const double latitude = input.common.c1 * kCoordRadiansPerDegree;
    const double longitude = input.common.c2 * kCoordRadiansPerDegree;
    const double r = input.common.c3 + kCoordEarthRadius;
    coordSetValues(output, std::cos(longitude) * r * std::cos(latitude), std::sin(longitude) * r * std::cos(latitude),
                   r * std::sin(latitude));
}

void COORD_ReportUnsupportedChange(int sourceType, int targetType)
{
    ConfigLog::warning(QStringLiteral("COORD: coordinate system change not supported: %1 to %2\n")
                           .arg(QLatin1String(coordTypeName(sourceType)), QLatin1String(coordTypeName(targetType))));
}
