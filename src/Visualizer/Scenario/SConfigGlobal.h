#pragma once

#include "Visualizer/Elements/SAbstractComponent.h"

#include <QList>
#include <QPair>
#include <QPointF>
#include <QRectF>
#include <QStringList>

#include <memory>

class SAbstractPoint;
class SDHierarchy;
class S3DVisualizerScenario;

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

    // ---- scenario-level reactions ----
public:
    // Brings the scenario into line with a changed scenario-level value,
    // then stores it. A value the reactions refuse is logged and dropped
    // (the entry is deleted); nothing reacts while a file is being read.
    void setVariable(SModVariableEntry *entry) override;
    // The reaction to one keyword, run while the element still holds its
    // old values. False when the value is refused: nothing was changed.
    bool applyParameterChange(SModVariableEntry *entry);
    // Hands every non-comment line of the file to the application reader.
    void readApplicationFile(const QString &fileName);
    // Whether the NE corner lies north-east of the SW corner; an empty text
    // stands for the stored corner (LATLONALT) or the default one. Tells the
    // user when it does not.
    bool validateTerrainCorners(const QString &southWest, const QString &northEast);
    // Lowest -|second|, highest |first|, handed to every hierarchy.
    void setAltitudeRange(double first, double second);
    // Every positioned element to the terrain's SW corner at altitude 0.
    void moveElementsToTerrainOrigin();
    // Where a relocated element goes.
    enum class RelocationTarget { ClosestEdge, SouthWestCorner, NorthEastCorner };
    // The scenario's positioned elements (root hierarchy aside) outside the
    // terrain, and those inside with their first two coordinates, in list
    // order. terrain: scene units; bounds: as terrainBounds gives them.
    void findElementsOutsideTerrain(const QRectF &terrain, const QRectF &bounds, QList<SAbstractPoint *> &outside,
                                    QList<QPair<SAbstractPoint *, QPointF>> &inside);
    void relocateElements(const QList<SAbstractPoint *> &outside,
                          const QList<QPair<SAbstractPoint *, QPointF>> &inside, RelocationTarget target);
    // Drops the array parameters of the keyword's options not selected
    // (the DTED files while DEM is selected).
    void removeUnusedTerrainArrays(const QString &keyword);
    // Exactly two finite numbers in the "(a, b)" form; false otherwise.
    static bool readPair(const QString &text, double &first, double &second);

private:
    // The element's own scenario, the current one only without one.
    S3DVisualizerScenario *reactionScenario() const;
    void changeTerrainGeometry(const QString &keyword, double first, double second);
    void changeCoordinateSystem(const SModVariableEntry *entry);
    void changeTerrainFile(const QString &keyword, const QString &value, int index);
    void changeCartesianFile(const QString &value, int index);
    void changeTerrainFeatureFile(const QString &value, int index);
    void changeBackgroundImage(QString value);
    void copyMulticastGroupFile(SModVariableEntry *entry);
    void requestViewReset() const;
};
