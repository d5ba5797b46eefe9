/*
 * Converts one shapefile, with its optional .dbf table, into an XML file of buildings or foliage.
 * The state travels in ShptoxmlData: the paths are set, the files opened, the records checked and
 * the columns looked up, then ShptoxmlReadShapefile runs twice, first to measure and count, then
 * to write. Headers, index and records are checked on the raw bytes before shapelib reads the
 * shapes. Failures are thrown by ShptoxmlError, after which the caller has to call ShptoxmlClose.
 */
#include "EsriShape/src/shptoxml_main.h"

#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/SFileIOException.h"
#include "Framework/BUFSaveFile.h"
#include "Manager/BorvaleManagerApp.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

// The first two lines of every file this converter writes; a file beside a
// shapefile that starts otherwise is someone else's and is never replaced.
constexpr char shptoxmlXmlLine[] = "<?xml version=\"1.0\"?>\n";
// ShptoxmlIsOwnOutput compares this text byte for byte, so changing it makes files written earlier
// count as foreign, and they are then no longer replaced.
constexpr char shptoxmlSiteLine[] =
    "<Site Name=\"Site0\" id=\"Site0\" ReferencePoint=\"0.0 0.0 0.0\" CoordinateType=\"geodetic\" part=\"1\" "
    "totalParts=\"01\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xsi:noNamespaceSchemaLocation=\"file:borvale-road.xsd\">\n";

// The writer's buffer goes to the file whenever it passes this size.
constexpr qsizetype shptoxmlFlushSize = 1 << 20;

// Numbers as "%.<decimals>lf" prints them in the C locale, whatever locale
// the program runs in.
void shptoxmlAppendFixed(QByteArray &out, double value, int decimals)
{
    char text[400]; // the widest double in fixed notation fits
    // to_chars ignores the locale and writes no terminator, so the length comes from the returned
    // pointer. The largest double has 309 digits before the point, which leaves ample room for a
    // sign and six decimals.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (result.ec == std::errc())
        out.append(text, result.ptr - text);
}

void shptoxmlAppendInt(QByteArray &out, long long value)
{
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr - text);
}

// "%03d"
void shptoxmlAppendPadded(QByteArray &out, int value)
{
    // Only the missing zeros are added here: 7 becomes 007 and 42 becomes 042, while 1234 stays as
    // it is.
    if (value >= 0 && value < 100)
        out.append(value < 10 ? "00" : "0");
    shptoxmlAppendInt(out, value);
}

// x is the longitude and comes first, y the latitude. The height is a whole number of metres.
void shptoxmlAppendPosition(QByteArray &out, double x, double y, int height)
{
    out.append("<position>");
    shptoxmlAppendFixed(out, x, 6);
    out.append(' ');
    shptoxmlAppendFixed(out, y, 6);
    out.append(' ');
    shptoxmlAppendInt(out, height);
    out.append("</position>\n");
}

void shptoxmlAppendFaceTag(QByteArray &out, int index)
{
    out.append("<face Name=\"F");
    shptoxmlAppendInt(out, index);
    out.append("\" id=\"F");
    shptoxmlAppendInt(out, index);
    out.append("\">\n");
}

// For the file code, the lengths and the index entries, which the format stores with the high byte
// first. Widening to unsigned before the shift keeps a set top bit out of a signed int's sign bit.
std::uint32_t shptoxmlBigEndian32(const uchar *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// For record contents and the .dbf header, which store the low byte first. Building the value from
// bytes works for any alignment and host byte order.
std::int32_t shptoxmlLittleEndian32(const uchar *p)
{
    return std::int32_t(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
                        | (std::uint32_t(p[3]) << 24));
}

unsigned shptoxmlLittleEndian16(const uchar *p)
{
    return unsigned(p[0]) | (unsigned(p[1]) << 8);
}

// The bytes of one file, mapped where the system allows it.
class ShptoxmlFileBytes
{
public:
    // An empty path fails, which is how a sibling that shptoxmlSibling did not find ends up as a
    // failed open. An empty file succeeds with null data and size 0, so callers have to test the
    // size before they touch the bytes.
    bool open(const QString &path)
    {
        if (path.isEmpty())
            return false;
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::ReadOnly))
            return false;
        const qint64 size = m_file.size();
        if (size > 0) {
            m_data = m_file.map(0, size);
            if (m_data) {
                m_size = size;
            } else {
                // Without a mapping the contents are read into memory, and the size is what was
                // actually read.
                m_copy = m_file.readAll();
                m_data = reinterpret_cast<const uchar *>(m_copy.constData());
                m_size = m_copy.size();
            }
        }
        return true;
    }
    const uchar *data() const { return m_data; }
    qint64 size() const { return m_size; }
    QString path() const { return m_file.fileName(); }

private:
    // The mapping lives as long as this object and the fallback pointer refers to m_copy, so
    // data() must not be used after the ShptoxmlFileBytes is gone.
    QFile m_file;
    QByteArray m_copy;
    const uchar *m_data = nullptr;
    qint64 m_size = 0;
};

// The sibling shapelib opens for a path: the extension of the file name
// replaced by the lower-case one, else by the upper-case one. Empty when
// neither exists.
QString shptoxmlSibling(const QString &path, const char *lowerExtension, const char *upperExtension)
{
    QString base = path;
    // Searches backwards and stops at a separator, so the dot in "maps.v2/town" is not taken for
    // an extension.
    for (qsizetype i = base.size() - 1; i >= 0; --i) {
        const QChar c = base.at(i);
        if (c == u'/' || c == u'\\')
            break;
        if (c == u'.') {
            base.truncate(i);
            break;
        }
    }
    for (const char *extension : {lowerExtension, upperExtension}) {
        const QString candidate = base + QLatin1String(extension);
        // A folder that happens to carry the name does not count.
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return QString();
}

// The number in the first four bytes of both the .shp and the .shx.
constexpr std::uint32_t shptoxmlFileCode = 9994;
constexpr qint64 shptoxmlHeaderSize = 100;

bool shptoxmlHeaderIntact(const ShptoxmlFileBytes &file)
{
    // The size test comes first; an empty file has null data.
    return file.size() >= shptoxmlHeaderSize && shptoxmlBigEndian32(file.data()) == shptoxmlFileCode;
}

// Whether one record's content (its bytes after the record header) holds
// everything its shape type and its counts promise, so that shapelib never
// reads past it.
bool shptoxmlRecordContentIntact(const uchar *content, qint64 length)
{
    // The first four bytes are the shape type, which decides everything that follows.
    if (length < 4)
        return false;
    const std::int32_t type = shptoxmlLittleEndian32(content);
    const auto needs = [length](qint64 bytes) { return bytes <= length; };
    switch (type) {
    case SHPT_NULL:
        return true;
    case SHPT_POINT:
    case SHPT_POINTM:
        // Four bytes of type and two 8-byte coordinates.
        return needs(20);
    case SHPT_POINTZ:
        // One more 8-byte value, the z coordinate.
        return needs(28);
    case SHPT_MULTIPOINT:
    case SHPT_MULTIPOINTZ:
    case SHPT_MULTIPOINTM: {
        // Type 4, bounding box 32 and point count 4 must be there before the count is read.
        if (!needs(40))
            return false;
        const qint64 points = shptoxmlLittleEndian32(content + 36);
        if (points < 0)
            return false;
        // 64-bit arithmetic, so even the highest count cannot overflow. Three points need 40 + 48
        // = 88 bytes.
        qint64 bytes = 40 + 16 * points;
        // The z block is a range of two doubles and one double per point: three points bring the
        // 88 bytes to 128.
        if (type == SHPT_MULTIPOINTZ)
            bytes += 16 + 8 * points;
        return needs(bytes);
    }
    case SHPT_ARC:
    case SHPT_POLYGON:
    case SHPT_ARCZ:
    case SHPT_POLYGONZ:
    case SHPT_ARCM:
    case SHPT_POLYGONM:
    case SHPT_MULTIPATCH: {
        // Type 4, bounding box 32, part count 4 and point count 4.
        if (!needs(44))
            return false;
        const qint64 parts = shptoxmlLittleEndian32(content + 36);
        const qint64 points = shptoxmlLittleEndian32(content + 40);
        if (parts < 0 || points < 0)
            return false;
        // A part start takes four bytes and a point sixteen, so a polygon of one part and five
        // points needs 44 + 4 + 80 = 128 bytes.
        qint64 bytes = 44 + 4 * parts;
        if (type == SHPT_MULTIPATCH)
            bytes += 4 * parts; // the part types
        bytes += 16 * points;
        // Only the z block is added. Measures are optional for these types in the format, so their
        // absence does not make a record damaged.
        if (type == SHPT_ARCZ || type == SHPT_POLYGONZ || type == SHPT_MULTIPATCH)
            bytes += 16 + 8 * points;
        // Must precede the loop, which reads the array of part starts.
        if (!needs(bytes))
            return false;
        for (qint64 p = 0; p < parts; ++p) {
            const qint64 start = shptoxmlLittleEndian32(content + 44 + 4 * p);
            // A start equal to the point count is accepted: it describes an empty part at the end
            // and reads no point.
            if (start < 0 || start > points)
                return false;
        }
        return true;
    }
    default:
        // An unknown type has no known layout to check, so it is refused.
        return false;
    }
}

// A dBase header whose records and field widths lie inside the file.
bool shptoxmlDbfHeaderIntact(const ShptoxmlFileBytes &file)
{
    const uchar *d = file.data();
    if (file.size() < 32)
        return false;
    // Taken as unsigned: a set top bit then gives a huge count that fails the size test, where a
    // negative one would pass it.
    const qint64 records = std::uint32_t(shptoxmlLittleEndian32(d + 4));
    const qint64 headerLength = shptoxmlLittleEndian16(d + 8);
    const qint64 recordLength = shptoxmlLittleEndian16(d + 10);
    if (headerLength < 32 || headerLength > file.size() || recordLength < 1)
        return false;
    // With a header of 97 bytes, ten records of 21 bytes need 307 bytes.
    if (headerLength + records * recordLength > file.size())
        return false;
    qint64 offset = 1; // the deletion flag
    for (qint64 slot = 32; slot + 32 <= headerLength; slot += 32) {
        // This byte ends the list of field descriptors before the header does.
        if (d[slot] == 0x0D)
            break;
        const uchar kind = d[slot + 11];
        // For numeric fields the second byte is the number of decimals, not part of the width.
        // Other types use both bytes, low byte first.
        const qint64 width =
            (kind == 'N' || kind == 'F') ? qint64(d[slot + 16]) : qint64(d[slot + 16]) + 256 * qint64(d[slot + 17]);
        offset += width;
        // Tested after each field, so the fields together with the deletion flag cannot reach past
        // one record.
        if (offset > recordLength)
            return false;
    }
    return true;
}

// Every index entry of the ".shx" and the record it points at in the ".shp"
// are checked before shapelib reads any record: offsets, lengths, and the
// part and point counts inside.
void shptoxmlCheckRecords(const QString &shpPath, int count)
{
    const QString shxPath = shptoxmlSibling(shpPath, ".shx", ".SHX");
    ShptoxmlFileBytes shp;
    ShptoxmlFileBytes shx;
    if (!shp.open(shptoxmlSibling(shpPath, ".shp", ".SHP")) || !shx.open(shxPath))
        ShptoxmlError(QStringLiteral("Unable to open shapefile (.shp and .shx)"));
    ShptoxmlCheck(shptoxmlHeaderIntact(shp) && shptoxmlHeaderIntact(shx),
                  QStringLiteral("Damaged shapefile header: %1").arg(shpPath));
    // An index entry takes eight bytes, so ten records need 180 bytes with the header. This has to
    // hold before the loop reads the entries.
    ShptoxmlCheck(shptoxmlHeaderSize + 8 * qint64(count) <= shx.size(),
                  QStringLiteral("Damaged shapefile index: %1").arg(shxPath));
    for (int i = 0; i < count; ++i) {
        const uchar *entry = shx.data() + shptoxmlHeaderSize + 8 * qint64(i);
        // The index counts in 16-bit words, hence the doubling: a stored offset of 50 is byte 100,
        // the first one after the header.
        const qint64 offset = 2 * qint64(shptoxmlBigEndian32(entry));
        const qint64 length = 2 * qint64(shptoxmlBigEndian32(entry + 4));
        // The 8 bytes are the record header in front of the content. The content is looked at only
        // when inside holds, because the check below stops at a false left side.
        const bool inside = offset >= shptoxmlHeaderSize && offset + 8 + length <= shp.size();
        ShptoxmlCheck(inside && shptoxmlRecordContentIntact(shp.data() + offset + 8, length),
                      QStringLiteral("Damaged shape record %1 in %2").arg(i).arg(shp.path()));
    }
}

// Lets unique_ptr release a shape on each way out of the loop body, including continue and
// exceptions.
struct ShptoxmlShapeRelease
{
    void operator()(SHPObject *shape) const { SHPDestroyObject(shape); }
};

const char *shptoxmlUnitName(int unit)
{
    // Any value other than metres is shown as feet.
    return unit == SHPTOXML_METERS ? "Meters" : "Feet";
}

void shptoxmlWriteStdout(const QByteArray &text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    // Flushed at once so the text is out before a later step can fail.
    std::fflush(stdout);
}

// The output of the writing pass: beside the shapefile when that is free
// or holds an earlier output, else in the per-user folder. Written to a
// temporary file that replaces the target only when the pass succeeds.
class ShptoxmlOutput
{
public:
    // Reports no failure itself: when neither place can be opened, m_path stays empty and isOpen()
    // returns false. A foreign file is left unopened.
    explicit ShptoxmlOutput(const ShptoxmlData &sxData)
    {
        const QString &beside = sxData.m_xmlPath;
        const bool foreign = QFileInfo::exists(beside) && !ShptoxmlIsOwnOutput(beside);
        if (!foreign) {
            m_file.setFileName(beside);
            if (m_file.open(QIODevice::WriteOnly)) {
                m_path = beside;
                return;
            }
        }
        const QString user = BorvaleManagerApp::userFilePath(ShptoxmlUserOutputName(sxData.m_shpPath));
        if (user.isEmpty())
            return;
        // Remembered before the open, so the destructor can remove an empty file even when opening
        // it fails.
        m_userFile = user;
        m_file.setFileName(user);
        if (!m_file.open(QIODevice::WriteOnly))
            return;
        m_path = user;
        // The two reasons for using the per-user folder get different texts. ShptoxmlReadShapefile
        // logs the text only after a successful commit.
        m_warning = foreign ? QStringLiteral("%1 was not written by the shapefile converter and is kept; the "
                                             "features of %2 were written to %3\n")
                                  .arg(beside, sxData.m_shpPath, user)
                            : QStringLiteral("%1 cannot be written; the features of %2 were written to %3\n")
                                  .arg(beside, sxData.m_shpPath, user);
    }

    // Also runs while an exception unwinds the writing pass. Only a file of size 0 is removed, so
    // an earlier output with content survives a failed run.
    ~ShptoxmlOutput()
    {
        // The per-user folder hands out an empty file for a new name; one
        // left empty by a failed pass is removed rather than read later.
        if (!m_committed && !m_userFile.isEmpty() && QFileInfo(m_userFile).size() == 0)
            QFile::remove(m_userFile);
    }

    bool isOpen() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    QString warning() const { return m_warning; }

    // The buffer is emptied only when it is written, so the caller can keep appending to it. The
    // last call has to force, or the remainder would be lost.
    void write(QByteArray &buffer, bool force)
    {
        if (force || buffer.size() >= shptoxmlFlushSize) {
            m_file.write(buffer);
            buffer.clear();
        }
    }

    bool commit()
    {
        m_committed = m_file.commit();
        return m_committed;
    }

private:
    BUFSaveFile m_file;
    QString m_path;
    QString m_userFile;
    QString m_warning;
    bool m_committed = false;
};

} // namespace

void ShptoxmlInitData(ShptoxmlData &sxData)
{
    // Drops the handles without closing them, so data that is still open needs ShptoxmlClose
    // first.
    sxData = ShptoxmlData();
}

void ShptoxmlSetPaths(ShptoxmlData &sxData, const QString &shapefilePath)
{
    QString path = shapefilePath;
    // ShptoxmlReplaceExtension looks only for forward slashes, so the separators have to be
    // unified before it runs. "maps\town.shp" gives "maps/town.xml".
    path.replace(u'\\', u'/');
    // Line ends left over from a configuration line would otherwise become part of the file name.
    while (path.endsWith(u'\r') || path.endsWith(u'\n'))
        path.chop(1);
    sxData.m_shpPath = path;
    sxData.m_xmlPath = path;
    ShptoxmlReplaceExtension(sxData.m_xmlPath, QStringLiteral(".xml"));
}

void ShptoxmlReplaceExtension(QString &path, const QString &extension)
{
    // A dot in a folder name is no extension.
    const qsizetype slash = path.lastIndexOf(u'/');
    // For "a.b/town" the dot is at 1 and the slash at 3, so nothing is cut and the result is
    // "a.b/town.xml". With neither present both are -1, and the extension is simply appended.
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot > slash)
        path.truncate(dot);
    path += extension;
}

// Needs the paths from ShptoxmlSetPaths. On return the shape handle is open; the table handle may
// be null, which the later steps take as no .dbf.
void ShptoxmlOpenShapefile(ShptoxmlData &sxData)
{
    const QString &path = sxData.m_shpPath;
    ShptoxmlFileBytes shp;
    ShptoxmlFileBytes shx;
    if (!shp.open(shptoxmlSibling(path, ".shp", ".SHP")) || !shx.open(shptoxmlSibling(path, ".shx", ".SHX")))
        ShptoxmlError(QStringLiteral("Unable to open shapefile (.shp and .shx)"));
    // shapelib takes the record count from the index header and reads that
    // many entries: the header has to be whole and within the file.
    const bool indexFits = shptoxmlHeaderIntact(shx)
                           && 2 * qint64(shptoxmlBigEndian32(shx.data() + 24)) >= shptoxmlHeaderSize
                           && 2 * qint64(shptoxmlBigEndian32(shx.data() + 24)) <= shx.size();
    // The length at byte 24 counts 16-bit words: a stored 90 means 180 bytes, the header and ten
    // entries. It is read only after the header test has shown that the bytes exist.
    ShptoxmlCheck(shptoxmlHeaderIntact(shp) && indexFits, QStringLiteral("Damaged shapefile header: %1").arg(path));
    const QByteArray encoded = QFile::encodeName(path);
    sxData.m_hShp = SHPOpen(encoded.constData(), "rb");
    if (!sxData.m_hShp)
        ShptoxmlError(QStringLiteral("Unable to open shapefile (.shp and .shx)"));

    const QString dbfPath = shptoxmlSibling(path, ".dbf", ".DBF");
    ShptoxmlFileBytes dbf;
    // The table is optional. Without it the features take the default height and density.
    if (dbfPath.isEmpty() || !dbf.open(dbfPath))
        return;
    if (!shptoxmlDbfHeaderIntact(dbf)) {
        // The caller may close again after the exception; the handles are null by then.
        ShptoxmlClose(sxData);
        ShptoxmlError(QStringLiteral("Damaged .dbf file header: %1").arg(dbfPath));
    }
    sxData.m_hDbf = DBFOpen(encoded.constData(), "rb");
}

void ShptoxmlReadShapefileInfo(ShptoxmlData &sxData)
{
    SHPGetInfo(sxData.m_hShp, &sxData.m_shapeCount, &sxData.m_shapeType, sxData.m_shpMinBound,
               sxData.m_shpMaxBound);
    ShptoxmlCheck(sxData.m_shapeCount >= 0, QStringLiteral("Negative number of shapes"));
    // Must run before the reading passes, which hand the record numbers to shapelib without
    // further checks.
    shptoxmlCheckRecords(sxData.m_shpPath, sxData.m_shapeCount);
}

void ShptoxmlReadDbfFieldNames(ShptoxmlData &sxData)
{
    // Needs an open table. The index is negative when there is no such column, and the default
    // height then applies.
    sxData.m_heightFieldIndex = DBFGetFieldIndex(sxData.m_hDbf, sxData.m_heightFieldName.constData());
    sxData.m_heightFieldFound = sxData.m_heightFieldIndex >= 0;
    if (sxData.m_featureType == SHPTOXML_FOLIAGE) {
        sxData.m_densityFieldIndex = DBFGetFieldIndex(sxData.m_hDbf, sxData.m_densityFieldName.constData());
        sxData.m_densityFieldFound = sxData.m_densityFieldIndex >= 0;
    }
}

void ShptoxmlCheckShpDbfRecordCountConsistency(const ShptoxmlData &sxData)
{
    // Rows and shapes are matched by position, row i describing shape i, so differing counts would
    // leave the attributes unreliable.
    ShptoxmlCheck(DBFGetRecordCount(sxData.m_hDbf) == sxData.m_shapeCount,
                  QStringLiteral("Shape count doesn't match between .shp and .dbf files"));
}

// Reports what the earlier steps have stored, so it belongs after the .dbf columns have been
// looked up.
QByteArray ShptoxmlInfoText(const ShptoxmlData &sxData)
{
    const bool foliage = sxData.m_featureType == SHPTOXML_FOLIAGE;
    QByteArray t;
    t += "Shapefile .shp file         = " + QFile::encodeName(sxData.m_shpPath) + '\n';
    t += QByteArray("Shapefile feature type      = ") + (foliage ? "Foliage" : "Building") + '\n';
    t += "Feature height (default)    = ";
    // Shown in metres whatever unit the default was given in; the unit line after it names the
    // configured one.
    shptoxmlAppendInt(t, sxData.m_defaultHeightMeters);
    t += " meter(s)\n";
    t += QByteArray("Non-.dbf file units         = ") + shptoxmlUnitName(sxData.m_defaultUnit) + '\n';
    t += QByteArray(".dbf file found             = ") + (sxData.m_hDbf ? "Yes" : "No") + '\n';
    t += ".dbf height field name      = " + sxData.m_heightFieldName + '\n';
    t += QByteArray(".dbf units                  = ") + shptoxmlUnitName(sxData.m_dbfUnit) + '\n';
    t += QByteArray(".dbf height field found     = ") + (sxData.m_heightFieldFound ? "Yes" : "No") + '\n';
    if (foliage) {
        t += "Foliage density             = ";
        shptoxmlAppendFixed(t, sxData.m_defaultDensity, 6);
        t += '\n';
    }
    // Printed as latitude, longitude, whereas the positions in the XML have the longitude first.
    t += "User boundaries             = (";
    shptoxmlAppendFixed(t, sxData.m_terrainBounds[SHPTOXML_MIN_LAT], 6);
    t += ", ";
    shptoxmlAppendFixed(t, sxData.m_terrainBounds[SHPTOXML_MIN_LON], 6);
    t += ")\n                              (";
    shptoxmlAppendFixed(t, sxData.m_terrainBounds[SHPTOXML_MAX_LAT], 6);
    t += ", ";
    shptoxmlAppendFixed(t, sxData.m_terrainBounds[SHPTOXML_MAX_LON], 6);
    t += ")\nNumber of shapes            = ";
    shptoxmlAppendInt(t, sxData.m_shapeCount);
    t += '\n';
    return t;
}

void ShptoxmlPrintInfo(const ShptoxmlData &sxData)
{
    shptoxmlWriteStdout(ShptoxmlInfoText(sxData));
}

// Pass 0 gathers the bounds and the feature count, pass 1 writes the file. Both run the same
// selection, so a change to the tests affects the region in the header and the features alike.
// Pass 0 has to come first.
void ShptoxmlReadShapefile(ShptoxmlData &sxData, int pass)
{
    const bool writing = pass == 1;
    const bool foliage = sxData.m_featureType == SHPTOXML_FOLIAGE;
    const char *element = foliage ? "Foliage" : "Building";
    const char letter = foliage ? 'F' : 'B';
    const double *terrain = sxData.m_terrainBounds;
    double *bounds = sxData.m_featureBounds;

    std::unique_ptr<ShptoxmlOutput> output;
    QByteArray text;
    if (writing) {
        // Until the commit the target keeps its old content: an exception from here on destroys
        // the output uncommitted.
        output = std::make_unique<ShptoxmlOutput>(sxData);
        ShptoxmlCheck(output->isOpen(), QStringLiteral("Can't write .xml file"));
        text += shptoxmlXmlLine;
        text += shptoxmlSiteLine;
        text += "<Region id=\"Region0\" CoordinateType=\"geodetic\">\n";
        // Walks round the measured rectangle from the south-west corner by north-west and
        // north-east to south-east. These are the bounds of the accepted features, not those of
        // the terrain.
        const double corners[4][2] = {{bounds[SHPTOXML_MIN_LON], bounds[SHPTOXML_MIN_LAT]},
                                      {bounds[SHPTOXML_MIN_LON], bounds[SHPTOXML_MAX_LAT]},
                                      {bounds[SHPTOXML_MAX_LON], bounds[SHPTOXML_MAX_LAT]},
                                      {bounds[SHPTOXML_MAX_LON], bounds[SHPTOXML_MIN_LAT]}};
        for (const auto &corner : corners) {
            text += "<position>";
            shptoxmlAppendFixed(text, corner[0], 6);
            text += ' ';
            shptoxmlAppendFixed(text, corner[1], 6);
            text += " 0.0</position>\n";
        }
        text += "</Region>\n";
    }

    const int dbfRecords = sxData.m_hDbf ? DBFGetRecordCount(sxData.m_hDbf) : 0;
    int accepted = 0;
    for (int i = 0; i < sxData.m_shapeCount; ++i) {
        const std::unique_ptr<SHPObject, ShptoxmlShapeRelease> shape(SHPReadObject(sxData.m_hShp, i));
        if (!shape)
            continue;
        const int vertices = shape->nVertices;
        // The shape's whole bounding box must lie in the terrain, edges included. A polygon that
        // crosses the border is left out, not clipped.
        const bool inside = terrain[SHPTOXML_MIN_LAT] <= shape->dfYMin && terrain[SHPTOXML_MIN_LON] <= shape->dfXMin
                            && terrain[SHPTOXML_MAX_LAT] >= shape->dfYMax
                            && terrain[SHPTOXML_MAX_LON] >= shape->dfXMax;
        // Fewer than three vertices enclose no area. This also skips null shapes, which have none.
        if (!inside || vertices < 3)
            continue;
        const bool hasRecord = sxData.m_hDbf && i < dbfRecords;

        int height = sxData.m_defaultHeightMeters;
        if (sxData.m_heightFieldFound && hasRecord) {
            const int value = DBFReadIntegerAttribute(sxData.m_hDbf, i, sxData.m_heightFieldIndex);
            // 0 stands for no entry, so the default height stays.
            if (value != 0) {
                if (sxData.m_dbfUnit == SHPTOXML_FEET) {
                    // A building lower than a metre is still a building.
                    height = int(value * 0.3048);
                    // 2 feet is 0.6096, cut to 0 and raised to 1, while 35 feet gives 10.
                    if (height == 0)
                        height = 1;
                } else {
                    height = value;
                }
            }
        }
        double density = sxData.m_defaultDensity;
        if (foliage && sxData.m_densityFieldFound && hasRecord) {
            const double value = DBFReadDoubleAttribute(sxData.m_hDbf, i, sxData.m_densityFieldIndex);
            // As with the height, 0 leaves the default in place.
            if (value != 0.0)
                density = value;
        }

        const double *x = shape->padfX;
        const double *y = shape->padfY;
        if (!writing) {
            // The last vertex is left out because it repeats the first. The bounds are only
            // widened, so what they held before the pass counts too.
            for (int v = 0; v < vertices - 1; ++v) {
                bounds[SHPTOXML_MIN_LON] = std::min(bounds[SHPTOXML_MIN_LON], x[v]);
                bounds[SHPTOXML_MAX_LON] = std::max(bounds[SHPTOXML_MAX_LON], x[v]);
                bounds[SHPTOXML_MIN_LAT] = std::min(bounds[SHPTOXML_MIN_LAT], y[v]);
                bounds[SHPTOXML_MAX_LAT] = std::max(bounds[SHPTOXML_MAX_LAT], y[v]);
            }
        } else {
            // Ids are the file index, the kind's letter and the number among
            // the accepted polygons: 0B007 is the eighth building of file 0.
            QByteArray id;
            shptoxmlAppendInt(id, unsigned(sxData.m_fileIndex));
            id += letter;
            // Counts accepted polygons rather than shapes, so the numbers run on without gaps.
            shptoxmlAppendPadded(id, accepted);
            text += '<';
            text += element;
            text += " id=\"" + id + "\" Name=\"" + id + '"';
            if (foliage) {
                text += " density=\"";
                shptoxmlAppendFixed(text, density, 2);
                text += '"';
            }
            text += ">\n";
            // The last vertex repeats the first: one wall per edge, then
            // the roof over the distinct vertices.
            for (int v = 0; v < vertices - 1; ++v) {
                // The corners go along the ground and back at full height. A square has five
                // vertices, which gives the walls F0 to F3; v + 1 reaches the closing vertex at
                // most.
                shptoxmlAppendFaceTag(text, v);
                shptoxmlAppendPosition(text, x[v], y[v], 0);
                shptoxmlAppendPosition(text, x[v + 1], y[v + 1], 0);
                shptoxmlAppendPosition(text, x[v + 1], y[v + 1], height);
                shptoxmlAppendPosition(text, x[v], y[v], height);
                text += "</face>\n";
            }
            // The roof takes the next free number, F4 for the square.
            shptoxmlAppendFaceTag(text, vertices - 1);
            for (int v = 0; v < vertices - 1; ++v)
                shptoxmlAppendPosition(text, x[v], y[v], height);
            text += "</face>\n</";
            text += element;
            text += ">\n";
            // Writes only once the buffer has passed the flush size, so memory holds little more
            // than that and one feature.
            output->write(text, false);
        }
        ++accepted;
    }

    if (!writing) {
        sxData.m_featureCount = accepted;
        return;
    }
    // The region in the header came from pass 0. If the passes disagree, this throws before the
    // commit and the target is not replaced.
    ShptoxmlCheck(accepted == sxData.m_featureCount, QStringLiteral("Wrong number of features"));
    text += "</Site>\n";
    output->write(text, true);
    ShptoxmlCheck(output->commit(), QStringLiteral("Can't write .xml file"));
    // Set only after the commit, because EsriShpInitBody passes this path on as a finished file.
    sxData.m_outputPath = output->path();
    if (!output->warning().isEmpty())
        ConfigLog::warning(output->warning());
}

void ShptoxmlPrintFeatureCount(const ShptoxmlData &sxData)
{
    QByteArray t("Features output             = ");
    shptoxmlAppendInt(t, sxData.m_featureCount);
    t += '\n';
    shptoxmlWriteStdout(t);
}

void ShptoxmlClose(ShptoxmlData &sxData)
{
    if (sxData.m_hShp)
        SHPClose(sxData.m_hShp);
    if (sxData.m_hDbf)
        DBFClose(sxData.m_hDbf);
    // Clearing the handles makes a second call harmless.
    sxData.m_hShp = nullptr;
    sxData.m_hDbf = nullptr;
}

bool ShptoxmlIsOwnOutput(const QString &path)
{
    QFile file(path);
    // A file that cannot be read is not recognised as an own output, so ShptoxmlOutput keeps it.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // sizeof counts the terminator, which is not in the file. A shorter file yields fewer bytes
    // and so does not match.
    const qsizetype xmlLength = qsizetype(sizeof shptoxmlXmlLine) - 1;
    const qsizetype siteLength = qsizetype(sizeof shptoxmlSiteLine) - 1;
    return file.read(xmlLength + siteLength) == QByteArray(shptoxmlXmlLine) + shptoxmlSiteLine;
}

QString ShptoxmlUserOutputName(const QString &shapefilePath)
{
    const QFileInfo info(shapefilePath);
    // The absolute path gives one shapefile the same name whether it was named relatively or in
    // full, so a later run finds its earlier output.
    const QString full = info.absoluteFilePath();
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(full), QCryptographicHash::Sha1).toHex();
    // The file's own name keeps the folder readable; the digest of the full
    // path keeps two shapefiles of one name in different folders apart.
    QString name = info.completeBaseName().left(64);
    // Characters other than ASCII letters, digits, '-', '_' and '.' become '_'. "old town.shp"
    // gives "shapefile-old_town-", 16 hex digits and ".xml".
    for (QChar &c : name) {
        if (!(c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.') || c.unicode() > 0x7f)
            c = u'_';
    }
    return QStringLiteral("shapefile-%1-%2.xml").arg(name, QLatin1String(digest.left(16)));
}

void ShptoxmlError(const QString &message)
{
    // The prefix goes to standard error only; the exception carries the bare message.
    const QByteArray line = "Shptoxml error: " + message.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    throw SFileIOException(message, SFileIOException::CorruptFile);
}

void ShptoxmlCheck(bool condition, const QString &message)
{
    if (!condition)
        ShptoxmlError(message);
}
