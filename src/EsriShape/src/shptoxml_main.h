#pragma once

#include <QByteArray>
#include <QString>

#include <shapefil.h>

// What the polygons of one shapefile become.
enum ShptoxmlFeatureType { SHPTOXML_BUILDING = 0, SHPTOXML_FOLIAGE = 1 };
// Units of the configured and the DBF heights.
enum ShptoxmlUnit { SHPTOXML_FEET = 0, SHPTOXML_METERS = 1 };
// Slots of the bounds arrays.
enum ShptoxmlBound { SHPTOXML_MIN_LAT = 0, SHPTOXML_MAX_LAT = 1, SHPTOXML_MIN_LON = 2, SHPTOXML_MAX_LON = 3 };

// The working record of one conversion (named sxData where it is used):
// parameters, the open shapelib handles and what the bounds pass found.
// A plain value: a template is set up once and copied per shapefile.
struct ShptoxmlData
{
    QString m_shpPath;
    // The shapefile path with its extension replaced by ".xml".
    QString m_xmlPath;
    int m_featureType = SHPTOXML_BUILDING;
    int m_defaultUnit = SHPTOXML_FEET;
    // Only polygons inside these are converted.
    double m_terrainBounds[4] = {-90.0, 90.0, -180.0, 180.0};
    int m_featureCount = 0;
    // Of the accepted polygons; starts inverted so the first one sets it.
    double m_featureBounds[4] = {90.0, -90.0, 180.0, -180.0};
    SHPHandle m_hShp = nullptr;
    int m_shapeCount = 0;
    int m_shapeType = 0;
    double m_shpMinBound[4] = {};
    double m_shpMaxBound[4] = {};
    // Null when the shapefile has no ".dbf".
    DBFHandle m_hDbf = nullptr;
    int m_dbfUnit = SHPTOXML_FEET;
    // In the default unit, as configured.
    int m_defaultHeight = 35;
    // Written for polygons without a DBF height.
    int m_defaultHeightMeters = 10;
    QByteArray m_heightFieldName = QByteArrayLiteral("LV");
    bool m_heightFieldFound = false;
    int m_heightFieldIndex = -1;
    double m_defaultDensity = 0.15;
    QByteArray m_densityFieldName = QByteArrayLiteral("DENSITY");
    bool m_densityFieldFound = false;
    int m_densityFieldIndex = -1;
    // Index of the SHAPEFILE-PATH instance; the first part of feature ids.
    int m_fileIndex = 0;
    // Where the writing pass put the features: m_xmlPath, or a file in the
    // per-user folder when m_xmlPath holds a file this converter did not
    // write or cannot be written. Empty until the pass has finished.
    QString m_outputPath;
};

void ShptoxmlInitData(ShptoxmlData &sxData);
// Sets the shapefile path (backslashes become slashes, trailing carriage
// returns go) and the XML path beside it.
void ShptoxmlSetPaths(ShptoxmlData &sxData, const QString &shapefilePath);
// Opens the ".shp"/".shx" pair and, when there is one, the ".dbf", after
// checking their headers. Throws when the pair cannot be opened or a header
// is damaged.
void ShptoxmlOpenShapefile(ShptoxmlData &sxData);
// Shape count, type and bounds from the header; every record's place and
// its part and point counts are checked against the file before shapelib
// is asked to read it.
void ShptoxmlReadShapefileInfo(ShptoxmlData &sxData);
void ShptoxmlReadDbfFieldNames(ShptoxmlData &sxData);
void ShptoxmlCheckShpDbfRecordCountConsistency(const ShptoxmlData &sxData);
// The summary ShptoxmlPrintInfo writes to standard output.
QByteArray ShptoxmlInfoText(const ShptoxmlData &sxData);
void ShptoxmlPrintInfo(const ShptoxmlData &sxData);
// Pass 0 finds the accepted polygons' bounds and count; pass 1 writes the
// XML file (see m_outputPath), all or nothing.
void ShptoxmlReadShapefile(ShptoxmlData &sxData, int pass);
void ShptoxmlPrintFeatureCount(const ShptoxmlData &sxData);
void ShptoxmlClose(ShptoxmlData &sxData);
// Cuts the path at the last '.' of its file name, if any, and appends the
// extension (which carries its own dot).
void ShptoxmlReplaceExtension(QString &path, const QString &extension);

// Whether the file at path starts with the two lines this converter writes
// first.
bool ShptoxmlIsOwnOutput(const QString &path);
// The per-user file that holds the features of a shapefile whose beside
// file cannot be used: a name made from the shapefile's full path.
QString ShptoxmlUserOutputName(const QString &shapefilePath);

// "Shptoxml error: <message>" on standard error, then SFileIOException
// with the message and code 0.
[[noreturn]] void ShptoxmlError(const QString &message);
void ShptoxmlCheck(bool condition, const QString &message);
