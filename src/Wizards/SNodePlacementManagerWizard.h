#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

class S3DVisualizerScenario;
class SGroupData;

// The node group manager. Here only what placing a group again needs: the
// form's values as plain fields, loaded from a group's stored settings and
// written back into the group and its members. The scenario uses one that is
// never shown when a device leaves a placement group.
class SNodePlacementManagerWizard : public QDialog
{
    Q_OBJECT
public:
    // Works on the given scenario's groups; the current one's without one.
    explicit SNodePlacementManagerWizard(QWidget *parent = nullptr, S3DVisualizerScenario *scenario = nullptr);
    ~SNodePlacementManagerWizard() override;

    // Loads the group at that position of the group list (its number) into
    // the form.
    void loadGroup(int groupNumber) { loadGroupSettings(groupNumber); }
    // Writes the form into the group and places its remaining members.
    void applyToGroup(SGroupData *group) { reapplyGroup(group); }

    void loadGroupSettings(int row);
    void reapplyGroup(SGroupData *group);
    void applyGroupPlacement(SGroupData *group);
    void writeMobilityGroupList(SGroupData *group);
    // "{a thru c, e}" of the ids in list order.
    static QString mobilityGroupListText(const QList<int> &ids);

    // ---- the form ----
    QStringList placementModels() const { return m_placementModels; }
    QString placementText() const { return m_placementText; }
    QString seedText() const { return m_seedText; }
    QString gridUnitText() const { return m_gridUnitText; }
    QString originXText() const { return m_originXText; }
    QString originYText() const { return m_originYText; }
    QString dimensionXText() const { return m_dimensionXText; }
    QString dimensionYText() const { return m_dimensionYText; }
    QString nodesText() const { return m_nodesText; }

private:
    S3DVisualizerScenario *scenario() const;
    void fillPlacementModels();
    void selectPlacementContaining(const QString &value);

    QPointer<S3DVisualizerScenario> m_scenario;
    // The placement area: coordinate system code, terrain origin and extent.
    int m_coordinateSystem = 0;
    double m_originX = 0;
    double m_originY = 0;
    double m_extentX = 0;
    double m_extentY = 0;
    int m_scenarioSeed = 0;
    int m_scenarioGridUnit = 0;

    QStringList m_placementModels;
    QString m_placementText;
    QString m_seedText;
    QString m_gridUnitText;
    QString m_originXText;
    QString m_originYText;
    QString m_dimensionXText;
    QString m_dimensionYText;
    QString m_nodesText;
};
