/*
 * Drives the conversion of the numbered shapefiles of a configuration. EsriShpInitBody fills a
 * template with the terrain rectangle, then for each instance reads the parameters into a fresh
 * copy, runs the Shptoxml steps in order and collects the path written. The first instance without
 * a path ends the loop. Errors leave as exceptions through EsriShpError, and the shapefile's
 * handles are closed on that path as well as on success.
 */
#include "EsriShape/src/esri_shp_main.h"

#include "ConfigFileParser/ParameterLookup.h"
#include "ConfigFileParser/PlacementRecords.h"
#include "ConfigFileParser/SFileIOException.h"
#include "EsriShape/src/shptoxml_main.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Column names longer than dBase allows cannot name a column.
constexpr qsizetype esriShpFieldNameLimit = 32;

// value is written only when the parameter is found, so callers can tell absence from the result
// and keep their defaults. The text ends at the first zero byte of the buffer.
bool esriShpReadText(const NodeInput *store, const char *name, int instance, bool fallback, QByteArray &value)
{
    std::vector<char> buffer(size_t(IO_ScratchValueSize), '\0');
    bool found = false;
    IO_ReadStringInstance(IO_AnyNode, IO_AnyAddress, store, name, instance, fallback, &found, buffer.data(),
                          IO_ScratchValueSize);
    if (found)
        value = QByteArray(buffer.data());
    return found;
}

// "FEET" or "METERS"; anything else is refused with message.
void esriShpReadUnit(const NodeInput *store, const char *name, int instance, int &unit, const char *message)
{
    // An absent parameter leaves unit as it came in. The comparison is exact, so lower-case
    // spellings are refused.
    QByteArray text;
    if (!esriShpReadText(store, name, instance, true, text))
        return;
    if (text == "FEET")
        unit = SHPTOXML_FEET;
    else if (text == "METERS")
        unit = SHPTOXML_METERS;
    else
        EsriShpError(QLatin1String(message));
}

void esriShpReadFieldName(const NodeInput *store, const char *name, int instance, QByteArray &field,
                          const QString &message)
{
    QByteArray text;
    if (!esriShpReadText(store, name, instance, true, text))
        return;
    // The limit itself is excluded: 31 bytes pass, 32 are refused.
    EsriShpCheck(text.size() < esriShpFieldNameLimit, message);
    field = text;
}

} // namespace

// The reading order matters: the shape type selects which height and tag parameters are read, and
// the default unit must be known before the height is converted. Values that are not configured
// keep what sxData already held.
bool EsriShpReadParameters(const NodeInput *nodeInput, ShptoxmlData &sxData, int instance)
{
    QByteArray path;
    // Read without fallback because its absence ends the loop in EsriShpInitBody. With a fallback
    // to instance 0, each later instance would seem to exist and the loop would not stop.
    if (!esriShpReadText(nodeInput, "SHAPEFILE-PATH", instance, false, path))
        return false;
    ShptoxmlSetPaths(sxData, QFile::decodeName(path));

    QByteArray type;
    if (esriShpReadText(nodeInput, "SHAPEFILE-DEFAULT-SHAPE-TYPE", instance, true, type)) {
        if (type == "BUILDING")
            sxData.m_featureType = SHPTOXML_BUILDING;
        else if (type == "FOLIAGE")
            sxData.m_featureType = SHPTOXML_FOLIAGE;
        else
            EsriShpError(QStringLiteral("SHAPEFILE-DEFAULT-SHAPE-TYPE invalid"));
    }
    const bool foliage = sxData.m_featureType == SHPTOXML_FOLIAGE;
    const QString kind = foliage ? QStringLiteral("FOLIAGE") : QStringLiteral("BLDG");

    esriShpReadUnit(nodeInput, "SHAPEFILE-DEFAULT-MSMT-UNIT", instance, sxData.m_defaultUnit,
                    "SHAPEFILE-DEFAULT-MSMT-UNIT invalid");

    const QByteArray heightName = foliage ? "SHAPEFILE-DEFAULT-FOLIAGE-HEIGHT" : "SHAPEFILE-DEFAULT-BLDG-HEIGHT";
    bool found = false;
    int height = 0;
    IO_ReadIntInstance(IO_AnyNode, IO_AnyAddress, nodeInput, heightName.constData(), instance, true, &found,
                       &height);
    if (found) {
        EsriShpCheck(height >= 0, QStringLiteral("SHAPEFILE-DEFAULT-%1-HEIGHT invalid").arg(kind));
        sxData.m_defaultHeight = height;
        // The metre value is cut to a whole number: 35 feet is 10.668 and becomes 10. The
        // configured figure is kept beside it.
        sxData.m_defaultHeightMeters = sxData.m_defaultUnit == SHPTOXML_FEET ? int(height * 0.3048) : height;
    }

    if (foliage) {
        double density = 0.0;
        IO_ReadDoubleInstance(IO_AnyNode, IO_AnyAddress, nodeInput, "SHAPEFILE-DEFAULT-FOLIAGE-DENSITY", instance,
                              true, &found, &density);
        // The coverage percentage is consulted only when no density is given. It reuses found, so
        // the store below happens if either was present; 40 percent becomes 0.4.
        if (!found) {
            double percent = 0.0;
            IO_ReadDoubleInstance(IO_AnyNode, IO_AnyAddress, nodeInput, "SHAPEFILE-DEFAULT-FOLIAGE-COVERAGE-PCT",
                                  instance, true, &found, &percent);
            density = percent / 100.0;
        }
        if (found) {
            // 1.0 is excluded, so a coverage of 100 percent is refused too.
            EsriShpCheck(density >= 0.0 && density < 1.0, QStringLiteral("SHAPEFILE-DEFAULT-FOLIAGE-DENSITY invalid"));
            sxData.m_defaultDensity = density;
        }
    }

    esriShpReadUnit(nodeInput, "SHAPEFILE-DBF-FILE-MSMT-UNIT", instance, sxData.m_dbfUnit,
                    "SHAPEFILE-DBF-FILE-MSMT-UNIT invalid");
    const QByteArray tagName = foliage ? "SHAPEFILE-DBF-FOLIAGE-HEIGHT-TAG-NAME" : "SHAPEFILE-DBF-BLDG-HEIGHT-TAG-NAME";
    esriShpReadFieldName(nodeInput, tagName.constData(), instance, sxData.m_heightFieldName,
                         QStringLiteral("SHAPEFILE-DBF-%1-HEIGHT-TAG-NAME too long").arg(kind));
    // Read for buildings as well, though ShptoxmlReadDbfFieldNames looks the column up only for
    // foliage.
    esriShpReadFieldName(nodeInput, "SHAPEFILE-DBF-FOLIAGE-DENSITY-TAG-NAME", instance, sxData.m_densityFieldName,
                         QStringLiteral("SHAPEFILE-DBF-FOLIAGE-DENSITY-TAG-NAME too long"));

    // Becomes the prefix of the feature ids, which keeps the ids of different instances apart.
    sxData.m_fileIndex = instance;
    return true;
}

// The results are cleared first and set only at the very end, so an exception leaves the caller
// with a count of 0 and a null array, and nothing to free.
void EsriShpInitBody(const TerrainData *terrainData, const NodeInput *nodeInput, int *xmlFileCount,
                     char ***xmlFileNames)
{
    *xmlFileCount = 0;
    *xmlFileNames = nullptr;
    std::fputs("\n", stdout);

    ShptoxmlData templateData;
    ShptoxmlInitData(templateData);
    const Coordinates &origin = terrainData->origin;
    const Coordinates &span = terrainData->dimensions;
    // c1 is used as latitude and c2 as longitude. An origin latitude of 10 with a span of 2 gives
    // bounds of 10 and 12.
    templateData.m_terrainBounds[SHPTOXML_MIN_LAT] = origin.common.c1;
    templateData.m_terrainBounds[SHPTOXML_MAX_LAT] = origin.common.c1 + span.common.c1;
    templateData.m_terrainBounds[SHPTOXML_MIN_LON] = origin.common.c2;
    templateData.m_terrainBounds[SHPTOXML_MAX_LON] = origin.common.c2 + span.common.c2;

    std::vector<QByteArray> written;
    for (int n = 0;; ++n) {
        // A fresh copy per instance keeps the bounds, counts and handles of one shapefile out of
        // the next.
        ShptoxmlData sxData = templateData;
        if (!EsriShpReadParameters(nodeInput, sxData, n))
            break;
        try {
            // The order is fixed: the info step stores the shape count that the .dbf check
            // compares, and it checks the records before either pass reads them.
            ShptoxmlOpenShapefile(sxData);
            ShptoxmlReadShapefileInfo(sxData);
            if (sxData.m_hDbf) {
                ShptoxmlReadDbfFieldNames(sxData);
                ShptoxmlCheckShpDbfRecordCountConsistency(sxData);
            }
            ShptoxmlPrintInfo(sxData);
            // Pass 0 measures the bounds and counts the features; pass 1 writes them, and needs
            // both results for its header and its final check.
            ShptoxmlReadShapefile(sxData, 0);
            ShptoxmlReadShapefile(sxData, 1);
            ShptoxmlPrintFeatureCount(sxData);
            std::fputs("\n", stdout);
        } catch (...) {
            // Works whichever step failed, because ShptoxmlClose skips handles that are null.
            ShptoxmlClose(sxData);
            throw;
        }
        ShptoxmlClose(sxData);
        // Reached only after a complete conversion, so the list holds finished files.
        written.push_back(QFile::encodeName(sxData.m_outputPath));
    }
    EsriShpCheck(!written.empty(), QStringLiteral("SHAPEFILE-PATH must be specified"));

    // The caller frees these with free(): plain C buffers, each at least the
    // 256 bytes a file name was once limited to.
    char **names = static_cast<char **>(std::malloc(sizeof(char *) * written.size()));
    if (!names)
        throw std::bad_alloc();
    for (size_t i = 0; i < written.size(); ++i) {
        const size_t length = size_t(written[i].size());
        names[i] = static_cast<char *>(std::malloc(std::max<size_t>(256, length + 1)));
        if (!names[i]) {
            // Frees the names made so far before the array, since the caller has not been given
            // either.
            for (size_t j = 0; j < i; ++j)
                std::free(names[j]);
            std::free(names);
            throw std::bad_alloc();
        }
        // The extra byte copies the terminator that QByteArray keeps after its data.
        std::memcpy(names[i], written[i].constData(), length + 1);
    }
    *xmlFileCount = int(written.size());
    *xmlFileNames = names;
}

// The prefixed text goes to standard error first, then into the exception, so it is printed even
// if a caller swallows the exception.
void EsriShpError(const QString &message)
{
    const QString text = QStringLiteral("esri_shp error: ") + message;
    const QByteArray line = text.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    throw SFileIOException(text, SFileIOException::CorruptFile);
}

void EsriShpCheck(bool condition, const QString &message)
{
    if (!condition)
        EsriShpError(message);
}
