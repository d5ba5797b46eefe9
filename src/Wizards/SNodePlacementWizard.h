#pragma once

#include "ConfigFileParser/PlacementRecords.h"
#include "Wizards/SNodePositionFile.h"

#include <QDialog>
#include <QList>
#include <QMetaObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class NodePlacementWizard;
}
class QLineEdit;
class QValidator;
class S3DVisualizerScenario;

// "Node Placement": creates many devices of one palette type at once,
// placed by a strategy (Random, Uniform, Grid, File, Pedestrian, External)
// inside an area of the scenario's terrain. Runs modally over the designer;
// Apply places and leaves a fresh form, OK places and closes on success.
class SNodePlacementWizard : public QDialog
{
    Q_OBJECT
public:
    // Works on the given scenario; the current one without it.
    explicit SNodePlacementWizard(QWidget *parent = nullptr, S3DVisualizerScenario *scenario = nullptr);
    ~SNodePlacementWizard() override;

    // The form back to its defaults for the scenario: node count, seed,
    // area, device and model.
    void resetForm();

    QString deviceTypeName() const { return m_deviceTypeName; }
    QString placementKey() const { return m_placementKey; }
    int nodeCount() const { return m_nodeCount; }
    int scenarioSeed() const { return m_scenarioSeed; }
    double scenarioGridUnit() const { return m_scenarioGridUnit; }
    const TerrainData &placementArea() const { return m_placementArea; }
    const QList<int> &excludedNodeIds() const { return m_excludedNodeIds; }
    bool applySucceeded() const { return m_applySucceeded; }
    bool pressGuard() const { return m_pressGuard; }
    // The positions of the last Apply, and which of them the engine placed.
    const std::vector<NodePlacementRecord> &positionTable() const { return m_positionTable; }
    const std::vector<int> &placedIndices() const { return m_placedIndices; }

    // KELIO_HOME; empty (after a critical box) when it is not set.
    QString installationHome();

    // The dialog side of the position file's import pass: asks through
    // message boxes, and on success hands the ids to place to Apply.
    bool importNodePositionFile(const QString &fileName);
    void applyNodePositionFileDetails(const QString &fileName, const QList<int> &placedIds);
    // Reads the form into the members and the area and runs the engine.
    void computeNodePositions();
    // New devices join the default group, pedestrian ones the pedestrian
    // placement record.
    void joinPlacementGroup(const QList<int> &ids);

    // What Apply asks of the scene and of the position file reader. A test
    // puts its own in place to see what is asked; an empty member is the
    // program's own.
    struct Services
    {
        std::function<QList<int>(const NodePlacementRecord *entries, int count, const QString &deviceType,
                                 bool createGroup, bool groundNodes, bool groupMobility)>
            applyNodePlacement;
        std::function<SNodePositionFile::ImportResult(const QString &fileName, S3DVisualizerScenario *scenario,
                                                      const TerrainData &area, const SNodePositionFile::Ask &ask)>
            importPass;
        std::function<void(const QString &fileName, const QList<int> &placedIds, S3DVisualizerScenario *scenario)>
            applyDetails;
    };
    void setServices(Services services) { m_services = std::move(services); }
    // Stations to use instead of those of the loaded urban terrain.
    void setPedestrianStations(const QList<QPointF> &stations)
    {
        m_stations = stations;
        m_stationsGiven = true;
    }

public slots:
    void slotOnLineEditTxtChanged();
    void slotOnXfieldOriginLineEdit();
    void slotOnYfieldOriginLineEdit();
    void slotOnXfieldDimLineEdit();
    void slotOnYfieldDimLineEdit();
    void slotOnApplyClicked();
    void slotApplyUpdate();
    void slotOkUpdate();
    void slotOnOkClicked();
    void slotSetNodePlacementComboData();
    void slotSetDeviceTypeData();
    void slotOnFileSelectClicked();
    void slotOnuseAltFrmTerFClicked(int state);

private:
    enum class AreaField { XOrigin, YOrigin, XDim, YDim };

    S3DVisualizerScenario *scenario() const;
    void fillDeviceTypes();
    void fillPlacementModels();
    void setAreaLabelsAndValidator();
    void setAreaFromScenario();
    bool pedestrianCheck();
    int stationCount() const;
    // The area the four fields give: origin, and extent in metres.
    TerrainData areaFromFields() const;

    QLineEdit *areaField(AreaField field) const;
    void connectAreaCheck(AreaField field, bool on);
    // Shows a field problem and arms the press guard.
    void warnField(const QString &text);
    void warn(const QString &text);
    bool skipAreaCheck() const;
    void checkCartesianOrigin(bool xAxis);
    void checkCartesianDimension(bool xAxis);
    void checkLatLon(AreaField field);
    void failApply(const QString &text, QLineEdit *focus);

    std::unique_ptr<Ui::NodePlacementWizard> m_ui;
    QPointer<S3DVisualizerScenario> m_scenario;
    QValidator *m_areaValidator = nullptr;
    QValidator *m_seedValidator = nullptr;
    QMetaObject::Connection m_areaChecks[4];

    QString m_deviceTypeName = QStringLiteral("Default");
    QString m_placementKey = QStringLiteral("Random");
    int m_scenarioSeed = 0;
    double m_scenarioGridUnit = 0.0;
    TerrainData m_placementArea;
    QList<int> m_excludedNodeIds;
    QList<int> m_importedIds;
    int m_nodeCount = 0;
    bool m_applySucceeded = true;
    bool m_pressGuard = false;
    std::vector<NodePlacementRecord> m_positionTable;
    std::vector<int> m_placedIndices;

    Services m_services;
    QList<QPointF> m_stations;
    bool m_stationsGiven = false;
};
