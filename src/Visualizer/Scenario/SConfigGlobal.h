#pragma once

#include "Visualizer/Elements/SAbstractComponent.h"

#include <QList>
#include <QPair>
#include <QRectF>
#include <QStringList>

#include <memory>

class SDHierarchy;

// The decoded scenario-level values that views, placement tools, terrain
// loaders and the run control read directly.
struct SScenarioSettings
{
    int coordinateSystem = 0;
    double terrainDimensions[3] = {1500, 1500, 0};
    double southWestCorner[3] = {34, -120, 0};
    double northEastCorner[3] = {35, -119, 0};
    QString experimentNameText;
    QString runName;
    int nodePlacement = 4;
    qint64 simulationTime = 0;
    QRectF terrainRect;
    int seed = 0;
    double gridUnit = -1;
    bool hasBackgroundImage = false;
    bool mobilityGroundNode = false;
    bool readOnly = false;
    int terrainDataType = 4;
    bool terrainBoundaryCheck = false;
    QPair<double, double> altitudeRange{0, 1500};
    QStringList terrainFiles;
    QStringList terrainFeatureFiles;
    QString nodePositionFile;
    QString backgroundImage;
    int terrainFeatureType = 2;
    QList<QStringList> shapefileAttributeLists;
};

// The scenario-level element: every scenario-level keyword in its own
// parameter list, beside the decoded settings record.
class SConfigGlobal : public SAbstractComponent
{
    Q_OBJECT
public:
    SConfigGlobal();
    // From a scenario header line (a new scenario, or a live run's start).
    explicit SConfigGlobal(const QString &headerLine);
    // Copies everything but the dynamic-object tree.
    SConfigGlobal(const SConfigGlobal &other);
    ~SConfigGlobal() override;

    SScenarioSettings *settings() { return &m_settings; }
    const SScenarioSettings *settings() const { return &m_settings; }
    const QRectF *terrainRect() const { return &m_settings.terrainRect; }

    qint64 simulationTime() const { return m_settings.simulationTime; }
    void setSimulationTime(qint64 t) { m_settings.simulationTime = t; }
    void setExperimentNameText(const QString &text) { m_settings.experimentNameText = text; }
    QString runName() const { return m_settings.runName; }
    void setRunName(const QString &name) { m_settings.runName = name; }
    void setNodePlacement(int code) { m_settings.nodePlacement = code; }
    int seed() const { return m_settings.seed; }
    void setSeed(int seed) { m_settings.seed = seed; }
    void setGridUnit(double unit) { m_settings.gridUnit = unit; }
    void setHasBackgroundImage(bool on) { m_settings.hasBackgroundImage = on; }
    void setMobilityGroundNode(bool on) { m_settings.mobilityGroundNode = on; }
    bool isReadOnly() const { return m_settings.readOnly; }
    void setReadOnly(bool on) { m_settings.readOnly = on; }
    int terrainDataType() const { return m_settings.terrainDataType; }
    void setTerrainDataType(int t) { m_settings.terrainDataType = t; }
    void setTerrainBoundaryCheck(bool on) { m_settings.terrainBoundaryCheck = on; }
    const QPair<double, double> *altitudeRange() const { return &m_settings.altitudeRange; }
    QStringList &terrainFiles() { return m_settings.terrainFiles; }
    void addTerrainFile(const QString &file) { m_settings.terrainFiles.append(file); }
    void clearTerrainFiles() { m_settings.terrainFiles.clear(); }
    QStringList &terrainFeatureFiles() { return m_settings.terrainFeatureFiles; }
    const QString *nodePositionFile() const { return &m_settings.nodePositionFile; }
    void setNodePositionFile(const QString &f) { m_settings.nodePositionFile = f; }
    const QString *backgroundImage() const { return &m_settings.backgroundImage; }
    void setBackgroundImage(const QString &f) { m_settings.backgroundImage = f; }
    int terrainFeatureType() const { return m_settings.terrainFeatureType; }
    QList<QStringList> &shapefileAttributeLists() { return m_settings.shapefileAttributeLists; }
    SDHierarchy *dynamicHierarchy() const { return m_dynamicHierarchy.get(); }
    SDHierarchy *resetDynamicHierarchy();
    void clearDynamicHierarchy();

    void updateTerrainBounds();
    QRectF terrainBounds() const;
    void terrainExtent(double &left, double &top, double &right, double &bottom) const;
    void terrainCenter(double &cx, double &cy) const;
    bool containsPoint(double x, double y) const;
    void updateHierarchyBounds();
    double gridUnit();
    QString variableOrDefault(const QString &keyword) const;
    QString experimentName() const { return variableOrDefault(QStringLiteral("EXPERIMENT-NAME")); }
    static QPair<double, double> parsePoint(const QString &text);
    void readTerrainFeatureFileList(const QString &fileName);

    // The whitespace tokens of a header line; a token that begins with a
    // double quote runs to the next one and keeps both quotes.
    static QStringList headerTokens(const QString &line);

private:
    void readTerrainTokens(const QStringList &tokens);
    int readFeatureTokens(const QString &keyword, const QStringList &tokens, int from);

    SScenarioSettings m_settings;
    std::unique_ptr<SDHierarchy> m_dynamicHierarchy;

    // ---- the application file named by APP-CONFIG-FILE ----
public:
    // Stores the entry; a new APP-CONFIG-FILE value also reads its
    // application file into the scenario's applications.
    void setVariable(SModVariableEntry *entry) override;
    // Hands every non-comment line of the file to the application reader.
    void readApplicationFile(const QString &fileName);
};
