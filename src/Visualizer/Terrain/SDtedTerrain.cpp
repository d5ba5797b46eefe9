/*
 * Loads the DEM or DTED files named in a NodeInput into a terrain record, answers DTED elevation
 * look-ups and releases either kind of table. DEM_Initialize drives the DEM readers, while
 * SDtedTerrain::initialize runs its own record readers in file order. readElevations decodes the
 * samples, gives voids a value and, if the preferences allow it, has dtedCorrect replace samples
 * far below the mean. Both loaders hang their table on terrain->elevationData, whose real type
 * only terrainDataType tells, and set its count last, so look-ups find nothing in a table whose
 * loading threw.
 */
#include "Visualizer/Terrain/SDtedTerrain.h"

#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/ParameterLookup.h"
#include "ConfigFileParser/PlacementRecords.h"
#include "ConfigFileParser/SFileIOException.h"
#include "Manager/BorvaleManagerApp.h"
#include "Visualizer/Elements/SVector3.h"
#include "Visualizer/Terrain/SDemReader.h"
#include "Visualizer/Terrain/STerrainFile.h"

#include <QFile>
#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The names of a "-FILENAME" key by instance, up to the first missing one;
// more than limit of them are refused.
QStringList terrainReaderFileNames(const NodeInput *store, const char *key, int limit, const QString &tooMany)
{
    std::vector<char> buffer(10000);
    // Asks for one name more than allowed, so that a list that is too long shows up and is refused
    // instead of being cut to the limit.
    const QStringList names = terrainIndexedNames(store, key, buffer, limit + 1);
    if (names.size() > limit)
        throw SFileIOException(tooMany, SFileIOException::OutputWindow);
    return names;
}

void terrainReaderCheckReadable(const QStringList &names, const char *key, QIODevice::OpenMode mode)
{
    // Each file is only opened and closed again, so an unreadable name anywhere in the list is
    // refused before the first file is parsed.
    for (const QString &name : names) {
        QFile file(name);
        if (!file.open(mode))
            throw SFileIOException(QString::asprintf("Cannot open %s: %s", key, name.toLocal8Bit().constData()),
                                   SFileIOException::OutputWindow);
    }
}

} // namespace

namespace {

[[noreturn]] void terrainReaderRefuse(const QString &text)
{
    throw SFileIOException(text, SFileIOException::OutputWindow);
}

// A spacing the look-ups divide by: zero, negative or not a number cannot
// place a sample.
void terrainReaderCheckStep(double value, const QString &fileKind, const char *field)
{
    // Written as a negation because NaN would pass a test for value <= 0.0; infinity needs the
    // second test.
    if (!(value > 0.0) || !std::isfinite(value))
        terrainReaderRefuse(
            QStringLiteral("Incorrect %1 file: %2 must be greater than 0.").arg(fileKind, QLatin1String(field)));
}

} // namespace

void DEM_Initialize(TerrainData *terrain, const NodeInput *store)
{
    if (!terrain || terrain->terrainDataType != ELEVATION_DEM)
        throw SFileIOException(QStringLiteral("Unknown file type found, DEM file type expected."),
                               SFileIOException::OutputWindow);
    const QStringList names = terrainReaderFileNames(
        store, "DEM-FILENAME", SDtedTerrain::MaxFiles,
        QStringLiteral("Number of files mentioned should be less than %1").arg(SDtedTerrain::MaxFiles));
    terrain->elevationData = nullptr;
    terrainReaderCheckReadable(names, "DEM-FILENAME", QIODevice::ReadOnly | QIODevice::Text);

    auto *table = new DemFileTable;
    // The table is attached before anything is read, and each DemFile goes into its slot before it
    // is filled, so TERRAIN_ReleaseElevationData can still free everything after a throw.
    terrain->elevationData = table;
    for (int i = 0; i < names.size(); ++i) {
        STerrainFile file = openTerrainFile(names.at(i));
        if (!file) {
            DEM_FreeTable(table);
            terrain->elevationData = nullptr;
            terrainReaderRefuse(
                QString::asprintf("Cannot open DEM-FILENAME: %s", names.at(i).toLocal8Bit().constData()));
        }
        DemFile *dem = new DemFile;
        table->files[i] = dem;
        if (!DEM_ReadFile(file.get(), dem))
            terrainReaderRefuse(
                QStringLiteral("Incorrect DEM file: Quadrangle file name not found. Please provide correct file."));
        terrainReaderCheckStep(dem->resolution[0], QStringLiteral("DEM"), "Spatial resolution x");
        terrainReaderCheckStep(dem->resolution[1], QStringLiteral("DEM"), "Spatial resolution y");
        // With a row count of 0 the profile table is empty whatever the column count, and the loop
        // below would index past its end.
        if (dem->columns > int(dem->profiles.size()))
            terrainReaderRefuse(QStringLiteral("Incorrect DEM file: Num Rows should be equal to 1"));
        for (int k = 1; k <= dem->columns; ++k)
            DEM_ReadProfile(file.get(), k, &dem->profiles[size_t(k - 1)], float(dem->resolution[2]));
        // The type C record follows the last profile and is read only for an accuracy code of 1;
        // otherwise typeC keeps its zeros.
        if (dem->accuracyCode == 1)
            DEM_ReadTypeC(file.get(), dem->typeC);
        // Has to wait for the last profile, as the neighbours of a void include samples of the
        // profile to its east.
        DEM_FillVoids(dem);
    }
    table->count = int(names.size());
}

void TERRAIN_ReleaseElevationData(TerrainData *terrain)
{
    if (!terrain || !terrain->elevationData)
        return;
    // Only the record's type tells what the untyped pointer refers to, so terrainDataType must not
    // change between loading and release. For any other type the pointer is just dropped.
    if (terrain->terrainDataType == ELEVATION_DEM) {
        DEM_FreeTable(terrain->elevationData);
    } else if (terrain->terrainDataType == ELEVATION_DTED) {
        auto *table = static_cast<DtedFileTable *>(const_cast<void *>(terrain->elevationData));
        SDtedTerrain::instance()->clear(table);
        delete table;
    }
    // Makes a second call return early instead of freeing the table twice.
    terrain->elevationData = nullptr;
}

SDtedTerrain *SDtedTerrain::instance()
{
    static SDtedTerrain terrain;
    return &terrain;
}

void SDtedTerrain::initialize(TerrainData *terrain, const NodeInput *store)
{
    if (!terrain || terrain->terrainDataType != ELEVATION_DTED)
        throw SFileIOException(QStringLiteral("No DTED terrain data found."), SFileIOException::OutputWindow);
    auto *table = new DtedFileTable;
    // Attached before the names are even checked, so a throw from here on leaves a table with a
    // count of 0 for TERRAIN_ReleaseElevationData to free.
    terrain->elevationData = table;
    const QStringList names = terrainReaderFileNames(
        store, "DTED-FILENAME", MaxFiles, QStringLiteral("Number of DTED Files should be less than %1").arg(MaxFiles));
    terrainReaderCheckReadable(names, "DTED-FILENAME", QIODevice::ReadOnly);

    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        STerrainFile file = openTerrainFile(name);
        if (!file)
            terrainReaderRefuse(QString::asprintf("Cannot open DTED-FILENAME: %s", name.toLocal8Bit().constData()));
        auto *dted = new DtedFile;
        table->files[i] = dted;
        // The readers go through the file without seeking: 80 bytes of user header, 648 of data
        // set identification and 2700 of accuracy description, so 3428 bytes precede the first
        // data record. Their calls must stay in this order.
        if (!readUserHeader(file.get(), dted))
            terrainReaderRefuse(QStringLiteral("File '%1' has invalid DTED file format.").arg(name));
        terrainReaderCheckStep(dted->longitudeInterval, QStringLiteral("DTED"), "Longitude interval");
        terrainReaderCheckStep(dted->latitudeInterval, QStringLiteral("DTED"), "Latitude interval");
        // A blank count field reads as 0 and is refused here, before readElevations sizes anything
        // by it.
        terrainReaderCheckStep(dted->lineCount, QStringLiteral("DTED"), "Number of longitude lines");
        terrainReaderCheckStep(dted->pointCount, QStringLiteral("DTED"), "Number of latitude points");
        readDataSetIdentification(file.get(), dted);
        readAccuracyDescription(file.get());
        readElevations(file.get(), dted);

        // Optional trailers: an EOF1 label, then a UTL1 label, nothing more.
        char label[80];
        const char *markers[2] = {"EOF1", "UTL1"};
        for (const char *marker : markers) {
            const size_t read = std::fread(label, 1, sizeof label, file.get());
            // The file may end after the last data record or after EOF1. A partial label is
            // refused, and so is even one byte behind UTL1.
            if (read == 0)
                break;
            if (read != sizeof label)
                terrainReaderRefuse(
                    QStringLiteral("Incorrect DTED file: Unable to read User Header Label information"));
            if (std::memcmp(label, marker, 4) != 0)
                terrainReaderRefuse(QStringLiteral("Incorrect DTED file: %1 marker found missing in User Header "
                                                   "Label information")
                                        .arg(QLatin1String(marker)));
            if (marker == markers[1] && std::fread(label, 1, 1, file.get()) != 0)
                terrainReaderRefuse(QStringLiteral("Incorrect DTED file: Corrupt User Header Label information."));
        }
    }
    table->count = int(names.size());
}

void SDtedTerrain::clear(void *table)
{
    auto *files = static_cast<DtedFileTable *>(table);
    if (!files)
        return;
    // Covers the whole array, since count is still 0 after a failed load. The table itself stays
    // with the caller; TERRAIN_ReleaseElevationData deletes it afterwards.
    for (DtedFile *&dted : files->files) {
        if (!dted)
            continue;
        dted->release();
        delete dted;
        dted = nullptr;
    }
    files->count = 0;
}

void SDtedTerrain::getElevation(const TerrainData *terrain, SVector3 *position, int *fileIndex)
{
    const auto *table = terrain ? static_cast<const DtedFileTable *>(terrain->elevationData) : nullptr;
    if (!table || !position || !fileIndex)
        return;
    if (*fileIndex > MaxFiles - 1)
        terrainReaderRefuse(QStringLiteral("Number of file should be less than %1").arg(MaxFiles));
    const double latitude = position->x * 3600.0;
    const double longitude = position->y * 3600.0;
    const DtedFile *chosen = nullptr;
    // Unlike DEM_GetElevation, this looks at all loaded files on each call and does not start from
    // *fileIndex, which receives the chosen file and stays as it was when none covers the point.
    for (int i = 0; i < table->count; ++i) {
        const DtedFile *dted = table->files[i];
        if (!dted || !(dted->southLatitude <= latitude && latitude <= dted->northLatitude
                       && dted->westLongitude <= longitude && longitude <= dted->eastLongitude))
            continue;
        // A later file wins only when it is finer in both directions: 1 x 1 replaces 3 x 3, but 1
        // x 3 does not replace 3 x 1, and equal spacings keep the first file.
        if (!chosen
            || (dted->longitudeInterval < chosen->longitudeInterval
                && dted->latitudeInterval < chosen->latitudeInterval)) {
            chosen = dted;
            *fileIndex = i;
        }
    }
    if (!chosen) {
        position->z = 0.0;
        return;
    }
    const DtedFile &dted = *chosen;
    const double h = (longitude - dted.westLongitude) / dted.longitudeInterval;
    const double v = (latitude - dted.southLatitude) / dted.latitudeInterval;
    const double fp = std::floor(h);
    const double fq = std::ceil(v);
    const double a = fq - v;
    const double b = h - fp;
    if (!(a >= 0.0 && a < 1.0))
        terrainReaderRefuse(QStringLiteral("Incorrect DTED file: Latitude value must be between 0.0 and 1.0"));
    if (!(b >= 0.0 && b < 1.0))
        terrainReaderRefuse(QStringLiteral("Incorrect DTED file: Longitude value must be between 0.0 and 1.0"));
    const int lineCount = std::min(dted.lineCount, int(dted.lines.size()));
    if (!(fp >= 0.0 && fp < double(lineCount)))
        terrainReaderRefuse(
            QStringLiteral("Incorrect DTED file: NorthWest Longitude value must be between 0.0 and %1").arg(dted.lineCount));
    const int p = int(fp);
    const std::vector<std::int16_t> &west = dted.lines[size_t(p)];
    if (!(fq >= 0.0 && fq < double(std::min(dted.pointCount, int(west.size())))))
        terrainReaderRefuse(
            QStringLiteral("Incorrect DTED file: NorthWest Latitude value must be between 0.0 and %1").arg(dted.pointCount));
    const int q = int(fq);
    const bool lastLine = p + 1 >= lineCount;
    // There is no full cell east of the last line or south of the first point, so a point there
    // may be off the grid lines in one direction at most.
    if ((lastLine || q == 0) && a != 0.0 && b != 0.0)
        terrainReaderRefuse(QStringLiteral("Incorrect DTED file: Either Latitude or Longitude value must not be equal to 0.0 "));
    // A sample outside the file is never read: its weight is 0 anyway.
    const std::vector<std::int16_t> *east = lastLine ? nullptr : &dted.lines[size_t(p) + 1];
    auto sample = [](const std::vector<std::int16_t> *line, int index) {
        return line && index >= 0 && index < int(line->size()) ? double((*line)[size_t(index)]) : 0.0;
    };
    const double nw = sample(&west, q);
    const double sw = sample(&west, q - 1);
    // On the last line a point with a = 0 can still have b above 0. Taking nw for ne makes the
    // result nw there, instead of blending with a sample that does not exist.
    const double ne = lastLine ? nw : sample(east, q);
    const double se = q == 0 ? 0.0 : sample(east, q - 1);
    // a <= b is the north-east half, where nw weighs 1 - b, ne weighs b - a and se weighs a. With
    // a = 0.25, b = 0.5 and samples of 100, 120 and 140 the result is 100 + 10 + 5 = 115.
    position->z = a > b ? nw + a * (sw - nw) + b * (se - sw) : nw + b * (ne - nw) + a * (se - ne);
}

// ---------------------------------------------------------------- records

namespace {

[[noreturn]] void dtedRefuse(const QString &text)
{
    throw SFileIOException(text, SFileIOException::OutputWindow);
}

// The C library's integer reading of a fixed field: leading blanks
// skipped, stopping at the first other character.
int dtedFieldInt(const unsigned char *record, int offset, int length)
{
    // Fields in a record have no terminator, so the digits are copied out first; otherwise atoi
    // would run on into the next field. A blank field gives 0.
    char text[16];
    length = std::min(length, int(sizeof text) - 1);
    std::memcpy(text, record + offset, size_t(length));
    text[length] = '\0';
    return std::atoi(text);
}

// A DDMMSSH latitude (3 degree digits for a longitude) in arc seconds;
// false for a hemisphere letter that does not belong to the kind.
bool dtedCorner(const unsigned char *record, int offset, bool longitude, double &value)
{
    const int degreeDigits = longitude ? 3 : 2;
    const int degrees = dtedFieldInt(record, offset, degreeDigits);
    const int minutes = dtedFieldInt(record, offset + degreeDigits, 2);
    const int seconds = dtedFieldInt(record, offset + degreeDigits + 2, 2);
    const char hemisphere = char(record[offset + degreeDigits + 4]);
    const char positive = longitude ? 'E' : 'N';
    const char negative = longitude ? 'W' : 'S';
    if (hemisphere != positive && hemisphere != negative)
        return false;
    // The sign is applied to the whole sum, so minutes and seconds count in the same direction as
    // the degrees, even when those are 0: 343000N gives 124200 and 0003000W gives -1800.
    value = degrees * 3600.0 + minutes * 60.0 + seconds;
    if (hemisphere == negative)
        value = -value;
    return true;
}

// The byte size of one data record; refused when the header's point count
// cannot make one.
size_t dtedRecordSize(const DtedFile *dted)
{
    if (dted->pointCount < 0 || dted->lineCount < 0)
        dtedRefuse(QStringLiteral("Incorrect DTED file: Unable to read Elevation data information."));
    // Each sample takes 2 bytes, with 8 bytes before the samples and 4 after them that are read
    // but not used: 1201 points make 2414 bytes.
    return size_t(dted->pointCount) * 2 + 12;
}

// A header whose counts the rest of the file cannot hold is refused before
// anything is allocated for them.
void dtedCheckRecordsFit(std::FILE *file, const DtedFile *dted)
{
    // dtedRecordSize refuses negative counts first, so the product cannot be negative. Two counts
    // of 9999 need 200079990 bytes.
    if ((long long)dtedRecordSize(dted) * dted->lineCount > terrainBytesLeft(file))
        dtedRefuse(QStringLiteral("Incorrect DTED file: Unable to read Elevation data information."));
}

void dtedReadRecord(std::FILE *file, std::vector<unsigned char> &record)
{
    if (std::fread(record.data(), 1, record.size(), file) != record.size())
        dtedRefuse(QStringLiteral("Incorrect DTED file: Unable to read Elevation data information."));
}

// The range of one record's samples, 0 included; voids skipped.
void dtedWidenRange(const std::vector<unsigned char> &record, DtedFile *dted)
{
    for (int k = 0; k < dted->pointCount; ++k) {
        const int value = SDtedTerrain::decodeElevation(record[size_t(8 + 2 * k)], record[size_t(9 + 2 * k)]);
        if (value == SDtedTerrain::DtedVoid)
            continue;
        // The range starts at 0 on both ends, so a sample above the maximum cannot also be below
        // the minimum and the else loses nothing.
        if (value > dted->maxElevation)
            dted->maxElevation = std::int16_t(value);
        else if (value < dted->minElevation)
            dted->minElevation = std::int16_t(value);
    }
}

std::int16_t dtedClamp(double value)
{
    // Casting a double outside the 16-bit range is undefined. A lowest sample of -32766 puts the
    // void value at -32776, which becomes -32768 here.
    return std::int16_t(std::clamp(value, -32768.0, 32767.0));
}

// Replaces every sample below the threshold by the mean of its nearest
// samples not below it in the four directions (the overall mean where a
// direction has none), in place, so later samples see replaced values.
void dtedCorrect(DtedFile *dted, double threshold, double mean)
{
    auto &lines = dted->lines;
    const int lineCount = int(lines.size());
    for (int i = 0; i < lineCount; ++i) {
        const int pointCount = int(lines[size_t(i)].size());
        for (int k = 0; k < pointCount; ++k) {
            if (lines[size_t(i)][size_t(k)] >= threshold)
                continue;
            auto sampleAt = [&](int line, int point) { return double(lines[size_t(line)][size_t(point)]); };
            // Each search walks outward and stops at its first usable sample; a direction without
            // one keeps the mean. With 100, 120 and 110 found and a mean of 90 on the fourth side,
            // the sample becomes 420 / 4 = 105.
            double a = mean, b = mean, c = mean, d = mean;
            for (int l = i - 1; l >= 0; --l)
                if (k < int(lines[size_t(l)].size()) && sampleAt(l, k) >= threshold) {
                    a = sampleAt(l, k);
                    break;
                }
            for (int p = k - 1; p >= 0; --p)
                if (sampleAt(i, p) >= threshold) {
                    b = sampleAt(i, p);
                    break;
                }
            for (int p = k + 1; p < pointCount; ++p)
                if (sampleAt(i, p) >= threshold) {
                    c = sampleAt(i, p);
                    break;
                }
            for (int l = i + 1; l < lineCount; ++l)
                if (k < int(lines[size_t(l)].size()) && sampleAt(l, k) >= threshold) {
                    d = sampleAt(l, k);
                    break;
                }
            lines[size_t(i)][size_t(k)] = dtedClamp(std::trunc((a + b + c + d) / 4));
        }
    }
}

} // namespace

void DtedFile::clear()
{
    release();
    lineCount = pointCount = 0;
    minElevation = maxElevation = 0;
}

void DtedFile::release()
{
    lines.clear();
    // clear() alone keeps the vector's capacity, so this asks for the memory to be given back as
    // well.
    lines.shrink_to_fit();
}

int SDtedTerrain::decodeElevation(unsigned char high, unsigned char low)
{
    if (high == 0xFF && low == 0xFF)
        return DtedVoid;
    // Elevations are stored high byte first as sign and magnitude, not in two's complement: 0x01
    // 0x2C is 300 and 0x80 0x0A is -10. The void pattern has to be tested first, as it would come
    // out of this as -32767.
    const int magnitude = ((high & 0x7F) << 8) | low;
    return (high & 0x80) ? -magnitude : magnitude;
}

bool SDtedTerrain::readUserHeader(std::FILE *file, DtedFile *dted)
{
    unsigned char record[80];
    // Failures return false instead of throwing, so that initialize can name the file in its
    // message.
    if (std::fread(record, 1, sizeof record, file) != sizeof record)
        return false;
    if (std::memcmp(record, "UHL1", 4) != 0)
        return false;
    // The interval fields hold tenths of an arc second: 0030 gives 3.0.
    dted->longitudeInterval = dtedFieldInt(record, 20, 4) / 10.0;
    dted->latitudeInterval = dtedFieldInt(record, 24, 4) / 10.0;
    dted->lineCount = dtedFieldInt(record, 47, 4);
    dted->pointCount = dtedFieldInt(record, 51, 4);
    return true;
}

void SDtedTerrain::readDataSetIdentification(std::FILE *file, DtedFile *dted)
{
    unsigned char record[648];
    if (std::fread(record, 1, sizeof record, file) != sizeof record)
        dtedRefuse(QStringLiteral("Incorrect DTED file: Data Set Indentification record not found"));
    if (std::memcmp(record, "DSI", 3) != 0)
        dtedRefuse(QStringLiteral("Incorrect DTED file: Data Set Indentification record found corrupt"));
    // South-west latitude and longitude, the north-west corner (skipped),
    // north-east latitude and longitude.
    if (!dtedCorner(record, 204, false, dted->southLatitude))
        dtedRefuse(QStringLiteral("Incorrect DTED file: South hemisphere data is not found. "));
    if (!dtedCorner(record, 211, true, dted->westLongitude))
        dtedRefuse(QStringLiteral("Incorrect DTED file: West hemisphere data not found. "));
    // A latitude takes 7 characters and a longitude 8, so the skipped corner fills offsets 219 to
    // 233 and this one starts at 234.
    if (!dtedCorner(record, 234, false, dted->northLatitude))
        dtedRefuse(QStringLiteral("Incorrect DTED file: Data of south hemisphere not found. "));
    if (!dtedCorner(record, 241, true, dted->eastLongitude))
        dtedRefuse(QStringLiteral("Incorrect DTED file: Data of West hemisphere not found. "));
}

void SDtedTerrain::readAccuracyDescription(std::FILE *file)
{
    std::vector<unsigned char> record(2700);
    // Only the marker is looked at, but the whole record must be read to bring the stream to the
    // first data record.
    if (std::fread(record.data(), 1, record.size(), file) != record.size())
        dtedRefuse(QStringLiteral("Incorrect DTED file: Accuracy Description Record not found."));
    if (std::memcmp(record.data(), "ACC", 3) != 0)
        dtedRefuse(QStringLiteral("Incorrect DTED file: Accuracy Description Record found corrupt."));
}

void SDtedTerrain::scanElevationRange(std::FILE *file, DtedFile *dted)
{
    // Starting at 0 keeps 0 inside the range whatever the samples are. The scan leaves the stream
    // behind the last data record, so the samples cannot be read after it without seeking back.
    dted->minElevation = dted->maxElevation = 0;
    dtedCheckRecordsFit(file, dted);
    std::vector<unsigned char> record(dtedRecordSize(dted));
    for (int line = 0; line < dted->lineCount; ++line) {
        dtedReadRecord(file, record);
        dtedWidenRange(record, dted);
    }
}

void SDtedTerrain::readElevations(std::FILE *file, DtedFile *dted)
{
    // The range has to be known before a void is given its value (10 below
    // the lowest sample). Rather than reading the records twice, each one
    // is decoded as read, with voids marked, and the marks are replaced in
    // memory once the last record has widened the range: one pass over the
    // file, and a second over the samples only when there are voids.
    dted->minElevation = dted->maxElevation = 0;
    dtedCheckRecordsFit(file, dted);
    std::vector<unsigned char> record(dtedRecordSize(dted));
    try {
        dted->lines.assign(size_t(dted->lineCount), std::vector<std::int16_t>(size_t(dted->pointCount)));
    } catch (const std::bad_alloc &) {
        // Drops whatever is still held, then turns the failure into the same exception type as the
        // other refusals.
        dted->release();
        dtedRefuse(QStringLiteral("Unable to allocate memory."));
    }
    // 0xFFFF, the void pattern, decodes to -32767, a value no sample can
    // have otherwise (sign-magnitude reaches -32767 only through it): the
    // decoded value marks the void until the range, and with it the void's
    // value, is known. The range lives in locals, since the stores could
    // otherwise alias it and force a reload per sample.
    constexpr int voidDecoded = -0x7FFF;
    int lowest = 0;
    int highest = 0;
    // Whole metres add up exactly in an integer (13 million samples of at
    // most 32767 stay far below 2^53), so the mean is the one a sum of
    // doubles gives; the voids join the sum once their value is known.
    long long total = 0;
    long long voids = 0;
    for (std::vector<std::int16_t> &line : dted->lines) {
        dtedReadRecord(file, record);
        const unsigned char *bytes = record.data() + 8;
        std::int16_t *out = line.data();
        const size_t count = line.size();
        // A line holds at most 9999 samples (four header digits): its sum
        // fits an int, which keeps the loop's arithmetic narrow.
        int lineTotal = 0;
        int lineVoids = 0;
        for (size_t k = 0; k < count; ++k) {
            const int high = bytes[2 * k];
            const int magnitude = ((high & 0x7F) << 8) | bytes[2 * k + 1];
            const int value = (high & 0x80) ? -magnitude : magnitude;
            const bool isVoid = value == voidDecoded;
            out[k] = std::int16_t(value);
            // Voids need no exclusion here: their -32767 can never exceed highest, which starts at
            // 0.
            highest = std::max(highest, value);
            // Counting a void as 0 leaves the minimum unchanged, since lowest is never above 0.
            lowest = std::min(lowest, isVoid ? 0 : value);
            lineTotal += isVoid ? 0 : value;
            lineVoids += isVoid;
        }
        total += lineTotal;
        voids += lineVoids;
    }
    dted->minElevation = std::int16_t(lowest);
    dted->maxElevation = std::int16_t(highest);
    // lowest is at most 0, so voids end up at -10 or less: a lowest sample of -25 gives -35.
    // minElevation is not lowered to match.
    const std::int16_t voidValue = dtedClamp(double(lowest) - 10);
    if (voids > 0) {
        for (std::vector<std::int16_t> &line : dted->lines)
            for (std::int16_t &value : line)
                if (value == voidDecoded)
                    value = voidValue;
        total += voids * voidValue;
    }
    const double sum = double(total);

    const QSettings preferences(BorvaleManagerApp::userFilePath(QStringLiteral("preferences.ini")),
                                QSettings::IniFormat);
    // Samples and range are complete by now, so returning here skips only the correction. Without
    // the keys in the file the correction is on, with a multiplier of 1.0.
    if (!preferences.value(QStringLiteral("terrain/enable_terrain_correction"), true).toBool())
        return;
    const double multiplier = preferences.value(QStringLiteral("terrain/standard_deviation_multiplier"), 1.0).toDouble();
    const double count = double(dted->lineCount) * dted->pointCount;
    if (count <= 0)
        return;
    const double mean = sum / count;
    double squares = 0.0;
    for (const std::vector<std::int16_t> &line : dted->lines)
        for (std::int16_t value : line)
            squares += (value - mean) * (value - mean);
    // With a mean of 500, a standard deviation of 40 and a multiplier of 1, samples below 460 are
    // replaced. A threshold of 0 or less changes nothing, so terrain near or below sea level keeps
    // its samples, filled voids included.
    const double threshold = mean - multiplier * std::sqrt(squares / count);
    if (threshold > 0)
        dtedCorrect(dted, threshold, mean);
}
