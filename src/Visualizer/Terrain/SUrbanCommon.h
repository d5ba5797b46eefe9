#pragma once

#include <QString>

struct TerrainData;

// The urban terrain's frame and features as the scenario configuration
// names them. The record made by load belongs to this object: it is freed,
// features included, when the object goes or loads again.
class SUrbanCommon
{
public:
    explicit SUrbanCommon(const QString &fileName);
    virtual ~SUrbanCommon();
    SUrbanCommon(const SUrbanCommon &) = delete;
    SUrbanCommon &operator=(const SUrbanCommon &) = delete;

    void setConfigFile(const QString &configFile);

    // Reads the terrain frame and the configured features of configFile,
    // once fileName is known to exist. True also when no features are
    // configured (terrainData then has no feature set); false, with no
    // record, when the file is missing or a reader refused.
    virtual bool load();

    QString fileName;
    QString configFile;
    TerrainData *terrainData = nullptr;

    // Whether the text names the optional file, which may be missing
    // without a word.
    static bool isOptionalName(const QString &text);

    enum BoxKind { WarningBox, ErrorBox };
    // A box, never from inside a paint: while a view paints (a GL context
    // is current) it is held until the paint has returned. In a batch run
    // the text goes to the error log instead.
    static void showBox(BoxKind kind, const QString &text);

protected:
    // Frees the record and its feature set.
    void releaseTerrainData();
};
