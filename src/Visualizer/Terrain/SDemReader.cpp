/*
 * Parses USGS DEM text files into DemFile objects and interpolates elevations from a table of
 * them. The readers share one stream position, so they must run in file order: DEM_ReadFile takes
 * the type A record and sizes the profile table, DEM_ReadProfile fills one profile per call, and
 * DEM_ReadTypeC reads the closing integers. DEM_FillVoids comes after the last profile, because it
 * averages neighbours on both sides. DEM_GetElevation then picks a file through DEM_ContainsPoint
 * and blends the samples around the point. Fields that break a requirement throw through
 * demRefuse, while lesser gaps are only logged.
 */
#include "Visualizer/Terrain/SDemReader.h"

#include "ConfigFileParser/PlacementRecords.h"
#include "ConfigFileParser/SFileIOException.h"
#include "Visualizer/Elements/SVector3.h"
#include "Visualizer/Terrain/STerrainFile.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Profiles and elevations come from six-digit fields; a count past these
// is a corrupt file, never a reason to allocate gigabytes.
constexpr long long DemMaxProfiles = 1 << 16;
constexpr long long DemMaxElevations = 1 << 20;

// Shared by the whole program: DEM_ReadFile resets it and DEM_ReadProfile raises it, so it speaks
// only for the file read last.
int s_longestProfile = 0;

[[noreturn]] void demRefuse(const QString &text)
{
    throw SFileIOException(text, SFileIOException::OutputWindow);
}

// Up to `count` characters into buffer (which holds count + 1), stopping
// after a line end as fgets does; the text is terminated. Returns how
// many were read.
int demReadField(std::FILE *file, char *buffer, int count)
{
    // The line end counts as a character and stays in the buffer, so "AB" and its line end return
    // 3; only the end of the file returns 0.
    int read = 0;
    while (read < count) {
        const int c = terrainGetc(file);
        if (c == EOF)
            break;
        buffer[read++] = char(c);
        if (c == '\n')
            break;
    }
    buffer[read] = '\0';
    return read;
}

bool demIsBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A free-format integer as scanf reads one: blanks skipped, an optional
// sign, at least one digit. The value saturates instead of overflowing.
// The character that ends it is put back, unless `dropBlank` says the next
// read skips blanks anyway and the ending character is one: elevations
// are read back to back, millions of them, and a put-back each costs more
// than the digits.
bool demReadFreeInteger(std::FILE *file, long long &value, bool dropBlank = false)
{
    int c = terrainGetc(file);
    while (c != EOF && demIsBlank(c))
        c = terrainGetc(file);
    bool negative = false;
    if (c == '-' || c == '+') {
        negative = c == '-';
        c = terrainGetc(file);
    }
    // A sign without a digit behind it stays consumed; only the character that stopped the read
    // goes back. On failure the caller's value is left as it was.
    if (c < '0' || c > '9') {
        if (c != EOF)
            std::ungetc(c, file);
        return false;
    }
    long long v = 0;
    while (c >= '0' && c <= '9') {
        // Further digits are consumed but no longer added. The last multiplication starts below
        // 2^40, so v stays under about 1.1e13: far inside a long long, yet large enough for
        // demReadFreeInt to clamp to the int limit.
        if (v < (1LL << 40))
            v = v * 10 + (c - '0');
        c = terrainGetc(file);
    }
    // DEM_ReadProfile needs this put-back after its column count, because the 24-byte fields that
    // follow are counted from the very next character.
    if (c != EOF && !(dropBlank && demIsBlank(c)))
        std::ungetc(c, file);
    value = negative ? -v : v;
    return true;
}

bool demReadFreeInt(std::FILE *file, int &value)
{
    long long v = 0;
    // Returning before the assignment keeps the caller's default, which DEM_ReadProfile then tests
    // like a value that was read.
    if (!demReadFreeInteger(file, v))
        return false;
    value = int(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    return true;
}

// A double as a 16-bit elevation, truncated toward zero; values out of
// range (or not numbers) are pinned instead of being undefined.
std::int16_t demToShort(double value)
{
    // NaN fails both comparisons and gives 0; the infinities give 32767 and -32768.
    if (!std::isfinite(value))
        return value > 0 ? std::numeric_limits<std::int16_t>::max()
                         : (value < 0 ? std::numeric_limits<std::int16_t>::min() : 0);
    // The limits are applied before the cast, as casting an out-of-range double is undefined. 12.9
    // gives 12, -12.9 gives -12 and 40000.0 gives 32767.
    return std::int16_t(qBound(-32768.0, std::trunc(value), 32767.0));
}

// Locale-free: the application sets the C locale from the environment,
// and a comma locale would cut "1.5E+02" at the point.
double demToDouble(const char *text)
{
    while (demIsBlank(static_cast<unsigned char>(*text)))
        ++text;
    if (*text == '+')
        ++text;
    const char *end = text + std::strlen(text);
    double value = 0.0;
    const auto result = std::from_chars(text, end, value);
    // Parsing ends at the first character that is not part of the number, so trailing blanks do
    // not matter. A field without a number reads as 0.0, the same as a written zero.
    return result.ec == std::errc() ? value : 0.0;
}

} // namespace

int DEM_LongestProfile()
{
    return s_longestProfile;
}

double DEM_ReadReal(std::FILE *file, int width)
{
    char buffer[64];
    // Width includes the terminator, as with fgets: 25 reads a field of 24 characters. The cap of
    // 63 keeps the terminator inside the buffer.
    const int count = qBound(0, width - 1, int(sizeof buffer) - 1);
    demReadField(file, buffer, count);
    // Fortran may write the exponent with a D, which from_chars does not accept: 0.15D+03 becomes
    // 0.15E+03 and reads as 150.
    if (char *d = std::strpbrk(buffer, "Dd"))
        *d = 'E';
    return demToDouble(buffer);
}

// Returns 1 when the field holds a digit, else -1 with *value untouched. A caller that ignores the
// result therefore goes on with the default that DemFile gave the member.
int DEM_ReadInt(int *value, std::FILE *file, int width)
{
    char buffer[64];
    const int count = qBound(0, width - 1, int(sizeof buffer) - 1);
    if (demReadField(file, buffer, count) == 0)
        return -1;
    bool digit = false;
    for (const char *p = buffer; *p; ++p)
        digit = digit || std::isdigit(static_cast<unsigned char>(*p));
    if (!digit)
        return -1;
    const char *p = buffer;
    while (demIsBlank(static_cast<unsigned char>(*p)))
        ++p;
    if (*p == '+')
        ++p;
    long long v = 0;
    // from_chars leaves v alone on overflow, so the limit is chosen by the sign and then clamped
    // to an int like other values.
    if (std::from_chars(p, buffer + std::strlen(buffer), v).ec == std::errc::result_out_of_range)
        v = *p == '-' ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    *value = int(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    return 1;
}

double DEM_ReadFixedReal(int width, std::FILE *file)
{
    char buffer[64];
    const int count = qBound(0, width, int(sizeof buffer) - 1);
    // Unlike demReadField, this does not stop at a line end, so fields packed back to back keep
    // their byte positions. After a short read the terminator goes right behind what arrived.
    const size_t read = std::fread(buffer, 1, size_t(count), file);
    buffer[read] = '\0';
    return demToDouble(buffer);
}

bool DEM_ReadFile(std::FILE *file, DemFile *dem)
{
    s_longestProfile = 0;
    *dem = DemFile();

    // The quadrangle name fills the first 144 characters; a line that ends
    // sooner is no type A record.
    const int nameLength = demReadField(file, dem->name, 144);
    if (nameLength == 0)
        terrainLogWarning(QStringLiteral("TERRAIN-DEM: Unable to read Quadrangle name from type A record \n"));
    // A carriage return ends a line as well, so a CRLF file whose first
    // line is short is refused like its LF twin.
    if (nameLength < 144 || std::memchr(dem->name, '\n', size_t(nameLength))
        || std::memchr(dem->name, '\r', size_t(nameLength))) {
        terrainLogWarning(
            QStringLiteral("Incorrect DEM file: Quadrangle file name not found. Please provide correct file."));
        return false;
    }
    for (int i = 143; i >= 0 && dem->name[i] == ' '; --i)
        dem->name[i] = '\0';

    // These results go untested because the codes start at 0: a blank pattern code stays 0 and is
    // refused below, while a blank planimetric or zone code passes as 0.
    DEM_ReadInt(&dem->levelCode, file, 7);
    DEM_ReadInt(&dem->patternCode, file, 7);
    DEM_ReadInt(&dem->planimetricCode, file, 7);
    DEM_ReadInt(&dem->zoneCode, file, 7);
    if (dem->patternCode != 1)
        demRefuse(QStringLiteral("Incorrect DEM file: Pattern Code should be equal to 1."));
    if (dem->planimetricCode != 0)
        demRefuse(QStringLiteral("Incorrect DEM file: Planimetric Code should be equal to 0."));
    if (dem->zoneCode != 0)
        demRefuse(QStringLiteral("Incorrect DEM file: Zone Code should be equal to 0"));

    for (double &parameter : dem->projection) {
        parameter = DEM_ReadReal(file, 25);
        if (float(parameter) != 0.0f)
            demRefuse(QStringLiteral("Incorrect DEM file: Map projection parameters must be equal to 0."));
    }

    if (DEM_ReadInt(&dem->groundUnitCode, file, 7) < 0)
        demRefuse(QStringLiteral("Grid unit not found"));
    if (dem->groundUnitCode != 3)
        demRefuse(QStringLiteral("Incorrect DEM file: Unit code must be 3 arc-seconds."));
    if (DEM_ReadInt(&dem->elevationUnitCode, file, 7) < 0)
        demRefuse(QStringLiteral("Elevation unit not found"));
    if (dem->elevationUnitCode != 2)
        demRefuse(QStringLiteral("Incorrect DEM file: Elvation unit must be equal to 2 meter."));
    if (DEM_ReadInt(&dem->sides, file, 7) < 0) {
        terrainLogWarning(QStringLiteral("Numsides not found"));
        demRefuse(QStringLiteral("Numsides not found"));
    }
    if (dem->sides != 4)
        demRefuse(QStringLiteral("Incorrect DEM file: Number of sides in the polygon must be equal to 4."));

    // South-west, north-west, north-east, south-east, each as (x, y).
    double corner[4][2];
    for (auto &point : corner) {
        point[0] = DEM_ReadReal(file, 25);
        point[1] = DEM_ReadReal(file, 25);
    }
    // The four checks make the quadrangle a rectangle in latitude and longitude, so the four
    // bounds stored below describe it fully and DEM_ContainsPoint needs nothing else.
    if (corner[3][1] != corner[0][1])
        demRefuse(QStringLiteral(
            "Incorrect DEM file: Latitude of SouthWest corner and EastSouth corner should be same."));
    if (corner[2][1] != corner[1][1])
        demRefuse(QStringLiteral("Incorrect DEM file: Latitude of WestNorth and NorthEast corner should be same."));
    if (corner[1][0] != corner[0][0])
        demRefuse(QStringLiteral("Incorrect DEM file: Longitude of SouthWest and WestNorth corner should be same."));
    if (corner[3][0] != corner[2][0])
        demRefuse(QStringLiteral("Incorrect DEM file: Longitude of NorthEast and EastSouth corner should be same."));
    dem->southLatitude = corner[0][1];
    dem->westLongitude = corner[0][0];
    dem->northLatitude = corner[2][1];
    dem->eastLongitude = corner[2][0];

    dem->minElevation = DEM_ReadReal(file, 25);
    dem->maxElevation = DEM_ReadReal(file, 25);
    dem->angle = DEM_ReadReal(file, 25);
    if (dem->angle != 0.0)
        demRefuse(QStringLiteral(
            "Incorrect DEM file: Angle from the primary axis of ground planimetric should be equal to 0.0 "));

    if (DEM_ReadInt(&dem->accuracyCode, file, 7) < 0)
        terrainLogWarning(QStringLiteral("Accuracy not found"));
    for (double &resolution : dem->resolution)
        resolution = DEM_ReadFixedReal(12, file);

    if (DEM_ReadInt(&dem->rows, file, 7) < 0)
        demRefuse(QStringLiteral("Num Rows not found"));
    if (DEM_ReadInt(&dem->columns, file, 7) < 0)
        demRefuse(QStringLiteral("Number of Columns not found"));
    // Widened before multiplying, since 100000 x 100000 overflows an int. The signs are tested
    // separately because two negative counts have a positive product.
    const long long profiles = (long long)dem->rows * dem->columns;
    if (dem->rows < 0 || dem->columns < 0 || profiles > DemMaxProfiles)
        demRefuse(QStringLiteral("Unable to allocate memory."));
    dem->profiles.resize(size_t(profiles));

    // The rest of the 1024-byte record and the leading blanks of the first
    // type B record.
    char skipped[165];
    // The fields so far take 864 bytes when no line end cuts one short, which leaves 160 of the
    // 1024; the other 5 are the blanks before the first row number. A short read is only logged,
    // as DEM_ReadProfile refuses a missing record itself.
    if (std::fread(skipped, 1, sizeof skipped, file) != sizeof skipped)
        terrainLogWarning(QStringLiteral("TERRAIN-DEM: Unable to skip blank space before type B record \n"));
    return true;
}

bool DEM_ReadProfile(std::FILE *file, int number, DemProfile *profile, float zResolution)
{
    *profile = DemProfile();
    // A failed read leaves the 0 set above. Neither number may be 0, so a missing field is refused
    // by the checks below.
    demReadFreeInt(file, profile->rowNumber);
    demReadFreeInt(file, profile->columnNumber);
    if (profile->rowNumber != 1)
        demRefuse(QStringLiteral("Incorrect DEM file: Number of rows in the profile should be equal to 1"));
    // Profiles must come in order, because DEM_GetElevation takes a profile's position in the
    // table for its longitude.
    if (profile->columnNumber != number)
        demRefuse(QStringLiteral("Incorrect DEM file: Number of columns in the profile should be equal to %1")
                      .arg(number));

    const bool haveCount = demReadFreeInt(file, profile->elevationCount);
    const bool haveColumns = haveCount && demReadFreeInt(file, profile->columnCount);
    if (!haveColumns)
        terrainLogWarning(QStringLiteral(
            "TERRAIN-DEM: Unable to read number of rows and number of columns of type B record \n"));
    if (profile->columnCount != 1)
        demRefuse(QStringLiteral("Incorrect DEM file: Each profile should have number of column equals to 1."));
    // Every elevation takes a digit and a blank at least: a count the rest
    // of the file cannot hold is refused before anything is allocated.
    if (profile->elevationCount < 0 || profile->elevationCount > DemMaxElevations
        || profile->elevationCount > terrainBytesLeft(file) / 2)
        demRefuse(QStringLiteral("Unable to allocate memory."));
    s_longestProfile = std::max(s_longestProfile, profile->elevationCount);

    profile->firstX = DEM_ReadFixedReal(24, file);
    profile->firstY = DEM_ReadFixedReal(24, file);
    profile->localDatum = DEM_ReadFixedReal(24, file);
    if (profile->localDatum != 0.0)
        demRefuse(QStringLiteral(
            "Incorrect DEM file: Elevation of local datum for the profile should be equal to 0.0 "));
    profile->minElevation = DEM_ReadFixedReal(24, file);
    profile->maxElevation = DEM_ReadFixedReal(24, file);

    profile->elevations.resize(size_t(profile->elevationCount));
    for (std::int16_t &elevation : profile->elevations) {
        long long value = 0;
        // The ending blank can be dropped because whatever is read next, another elevation, a
        // profile or the type C record, skips blanks itself.
        if (!demReadFreeInteger(file, value, true))
            demRefuse(QStringLiteral("Incorrect DEM file: Profile %1 ends before its %2 elevations.")
                          .arg(number)
                          .arg(profile->elevationCount));
        // Read as a short, as the format stores it.
        const auto sample = std::int16_t(std::uint16_t(value));
        // Voids are tested before scaling, so the marker reaches DEM_FillVoids unchanged whatever
        // the resolution. At a resolution of 0.5 a stored 125 becomes 62 and -125 becomes -62.
        elevation = sample == DEM_VoidElevation ? sample : demToShort(double(zResolution) * sample);
    }
    return true;
}

void DEM_ReadTypeC(std::FILE *file, int values[10])
{
    // A value that cannot be read keeps what the array held. A letter in the way is put back each
    // time, so the reads after it fail and are logged too.
    for (int i = 0; i < 10; ++i)
        if (!demReadFreeInt(file, values[i]))
            terrainLogWarning(QStringLiteral("TERRAIN-DEM: Unable to read type C record \n"));
}

int DEM_GetNeighbours(const DemFile *dem, int profile, int index, int values[8])
{
    int found = 0;
    // Neighbours are matched by index, and each profile's own length is checked because lengths
    // may differ. An inner sample has up to 8 neighbours and a corner sample up to 3; only the
    // first found entries of values are set.
    const int count = int(dem->profiles.size());
    for (int p = profile - 1; p <= profile + 1; ++p) {
        if (p < 0 || p >= count)
            continue;
        const std::vector<std::int16_t> &line = dem->profiles[size_t(p)].elevations;
        for (int k = index - 1; k <= index + 1; ++k) {
            if ((p == profile && k == index) || k < 0 || k >= int(line.size()))
                continue;
            if (line[size_t(k)] != DEM_VoidElevation)
                values[found++] = line[size_t(k)];
        }
    }
    return found;
}

void DEM_FillVoids(DemFile *dem)
{
    const std::int16_t fallback = demToShort(dem->minElevation);
    for (int p = 0; p < int(dem->profiles.size()); ++p) {
        std::vector<std::int16_t> &line = dem->profiles[size_t(p)].elevations;
        for (int k = 0; k < int(line.size()); ++k) {
            if (line[size_t(k)] != DEM_VoidElevation)
                continue;
            int values[8];
            const int found = DEM_GetNeighbours(dem, p, k, values);
            int sum = 0;
            for (int i = 0; i < found; ++i)
                sum += values[i];
            // The division truncates toward zero: neighbours 10, 11, 12 and 14 sum to 47 and give
            // 11. Eight 16-bit values cannot overflow the int sum.
            line[size_t(k)] = found ? std::int16_t(sum / found) : fallback;
        }
    }
}

DemFileTable::~DemFileTable()
{
    // Goes through the whole array and not just the first count, because DEM_Initialize sets count
    // last: after a throw there are files to free while count is still 0.
    for (DemFile *&file : files) {
        delete file;
        file = nullptr;
    }
}

void DEM_FreeTable(const void *table)
{
    delete static_cast<const DemFileTable *>(table);
}

bool DEM_ContainsPoint(const TerrainData *terrain, const SVector3 *position, int file)
{
    const auto *table = terrain ? static_cast<const DemFileTable *>(terrain->elevationData) : nullptr;
    // A table whose loading threw still has a count of 0 and so contains no point. position itself
    // must not be null.
    if (!table || file < 0 || file >= table->count || !table->files[file])
        return false;
    const DemFile &dem = *table->files[file];
    const double latitude = position->x * 3600.0;
    const double longitude = position->y * 3600.0;
    return dem.southLatitude <= latitude && latitude <= dem.northLatitude && dem.westLongitude <= longitude
           && longitude <= dem.eastLongitude;
}

void DEM_GetElevation(const TerrainData *terrain, SVector3 *position, int *fileIndex)
{
    const auto *table = terrain ? static_cast<const DemFileTable *>(terrain->elevationData) : nullptr;
    if (!table || !position || !fileIndex)
        return;
    if (*fileIndex < 0 || *fileIndex >= DemFileTable::MaxFiles)
        demRefuse(QStringLiteral("Number of Dem files should not be greater than %1.").arg(DemFileTable::MaxFiles));
    // The remembered file wins over an earlier one where files overlap. When no file covers the
    // point, z becomes 0 and *fileIndex keeps its value.
    if (!DEM_ContainsPoint(terrain, position, *fileIndex)) {
        int found = -1;
        for (int i = 0; i < table->count && found < 0; ++i)
            if (DEM_ContainsPoint(terrain, position, i))
                found = i;
        if (found < 0) {
            position->z = 0.0;
            return;
        }
        *fileIndex = found;
    }
    const DemFile &dem = *table->files[*fileIndex];
    // h and v count samples from the south-west corner. With h = 10.25 and v = 7.4 the cell's
    // north-west sample is profile 10, index 8; a = 0.6 is the distance south of it and b = 0.25
    // the distance east, both in cells.
    const double h = (position->y * 3600.0 - dem.westLongitude) / dem.resolution[0];
    const double v = (position->x * 3600.0 - dem.southLatitude) / dem.resolution[1];
    const double fp = std::floor(h);
    const double fq = std::ceil(v);
    const double a = fq - v;
    const double b = h - fp;
    if (!(a >= 0.0 && a < 1.0))
        demRefuse(QStringLiteral("Incorrect DEM file: Latitude value should between 0.0 to 1.0, in terrainData."));
    if (!(b >= 0.0 && b < 1.0))
        demRefuse(QStringLiteral("Incorrect DEM file: Longitude value should between 0.0 to 1.0 ."));
    const int columns = std::min(dem.columns, int(dem.profiles.size()));
    // A one-degree file at 3 arc seconds has 1201 profiles; its east border gives h = 1200, the
    // last valid profile, with b = 0.
    if (!(fp >= 0.0 && fp < double(columns)))
        demRefuse(QStringLiteral("Incorrect DEM file: NorthWestLongitude value should between 0 to %1.").arg(dem.columns));
    const int p = int(fp);
    const std::vector<std::int16_t> &west = dem.profiles[size_t(p)].elevations;
    if (!(fq >= 0.0 && fq < double(west.size())))
        demRefuse(QStringLiteral("Incorrect DEM file: NorthWestLatitude value should between 0 to %1.")
                      .arg(dem.profiles[size_t(p)].elevationCount));
    const int q = int(fq);
    const bool lastProfile = p + 1 >= columns;
    if ((lastProfile || q == 0) && a != 0.0 && b != 0.0)
        demRefuse(QStringLiteral("Incorrect DEM file: Either difference between NorthWest Latitude and normalize "
                                 "Latitude Or                      NorthWest Longitude and normalize Longitude "
                                 "should be equal to 0.0 "));
    // A sample outside the file is never read: its weight is 0 anyway.
    const std::vector<std::int16_t> *east = lastProfile ? nullptr : &dem.profiles[size_t(p) + 1].elevations;
    auto sample = [](const std::vector<std::int16_t> *line, int index) {
        return line && index >= 0 && index < int(line->size()) ? double((*line)[size_t(index)]) : 0.0;
    };
    const double nw = sample(&west, q);
    const double sw = sample(&west, q - 1);
    const double ne = sample(east, q);
    const double se = q == 0 ? 0.0 : sample(east, q - 1);
    // a > b is the south-west half, where nw weighs 1 - a, sw weighs a - b and se weighs b. With a
    // = 0.6, b = 0.25 and samples of 100, 110 and 130 the result is 100 + 6 + 5 = 111. On the
    // diagonal both formulas agree, so the surface has no step there.
    position->z = a > b ? nw + a * (sw - nw) + b * (se - sw) : nw + b * (ne - nw) + a * (se - ne);
}
