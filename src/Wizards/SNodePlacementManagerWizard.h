#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLineEdit;
class QTableWidget;
class S3DVisualizerScenario;
class SAbstractComponent;
class SGroupData;

namespace Ui {
class NodePlacementManagerWizard;
}

// The Node Group Manager: the placement, mobility and membership of the
// scenario's node groups. Rows of its group tables are positions in the
// scenario's group list: 0 the default group, 1..N the position groups,
// later rows the placement records. The scenario also builds one it never
// shows when a device leaves a placement group, to place the remaining
// members again by the group's stored settings.
class SNodePlacementManagerWizard : public QDialog
{
    Q_OBJECT
public:
    // Works on the given scenario's groups; the current one's without one.
    explicit SNodePlacementManagerWizard(QWidget *parent = nullptr, S3DVisualizerScenario *scenario = nullptr);
    ~SNodePlacementManagerWizard() override;

    // The scenario's removal path: load the group of that number, then
    // place it again.
    void loadGroup(int groupNumber) { loadGroupSettings(groupNumber); }
    void applyToGroup(SGroupData *group) { reapplyGroup(group); }

    // One group's stored settings into the form; enables nothing.
    void loadGroupSettings(int row);
    // applyGroupPlacement, then writeMobilityGroupList; a position group
    // whose stored strategy is empty or unknown is left where it is.
    void reapplyGroup(SGroupData *group);
    // Writes the form's area and strategy into the group and places its
    // members (position groups); the default group's members placed by
    // their group get placement from file.
    void applyGroupPlacement(SGroupData *group);
    // Sets (by the group's mobility kind) or removes MOBILITY on the members.
    void applyMemberMobility(SGroupData *group, bool on);
    // MOBILITY-GROUP of the group's members in list order.
    void writeMobilityGroupList(SGroupData *group);
    // "{a thru c, e}" of the ids in list order.
    static QString mobilityGroupListText(const QList<int> &ids);

    // The working member lists of the membership tab, one per group.
    const QList<QList<int>> &workingGroups() const { return m_workingGroups; }
    bool membershipEdited() const { return m_membershipEdited; }

    // Test seams. The delete button's choice of action: returns the chosen
    // item and sets *ok as QInputDialog::getItem would.
    using ItemChooser = std::function<QString(QWidget *parent, const QString &title, const QString &label,
                                              const QStringList &items, bool *ok)>;
    static void setItemChooser(ItemChooser chooser);
    // What runs a modal dialog (the mobility parameters); returns its result.
    using DialogRunner = std::function<int(QDialog *dialog)>;
    static void setDialogRunner(DialogRunner runner);
    // What the create button runs instead of the node placement wizard.
    using PlacementRunner = std::function<void()>;
    static void setPlacementRunner(PlacementRunner runner);

private slots:
    void slotUpdateNodePlacementWizard();
    void slotComboDataChanged();
    void slotOnXfieldLineEdit();
    void slotOnYfieldLineEdit();
    void slotOnXfieldDimLineEditChanged();
    void slotOnYfieldDimLineEditChanged();
    void slotGroupMobCheckBoxChanged();
    void slotModifyMobilityParamsButtonClicked();
    void slotAddGroupButtonClicked();
    void slotDeleteGroupButtonClicked();
    void slotTabSelectionChanged();
    void slotSelectGroupFromLeftTable();
    void slotSelectGroupFromRightTable();
    void slotMoveOneNodeToRightGroup();
    void slotMoveOneNodeToLeftGroup();
    void slotMoveAllNodesToRightGroup();
    void slotMoveAllNodesToLeftGroup();
    void slotPushButtonApplyClicked();
    void slotPushButtonOkClicked();

private:
    S3DVisualizerScenario *scenario() const;
    QString installationHome();
    void fillPlacementModels();
    void loadGroupTables();
    void showGroupMembers(QTableWidget *groupTable, QTableWidget *nodeTable);
    void refreshMemberTables();
    int currentGroupRow() const;
    bool isMembershipTabCurrent() const;
    // Selects the first strategy entry containing the value (ignoring
    // case); none when no entry does.
    void selectPlacementContaining(const QString &value);
    // The stored seed, grid unit and area of a group of that strategy.
    void showStoredStrategy(SGroupData *group, const QString &placement);
    bool isKnownPlacement(const QString &value) const;
    void showTerrainArea();
    // Shows a stored "(a, b)" value in the two fields; anything but two
    // numbers reads as absent and is logged.
    bool showStoredPair(SGroupData *group, const QString &keyword, QLineEdit *first, QLineEdit *second,
                        bool wholeNumbers);
    void applyProperties();
    void applyMembership();
    // Makes a placement record a position group where the scenario puts a
    // new one and writes its group keys there; returns the position group.
    SGroupData *turnRecordIntoGroup(SGroupData *record);
    // Makes the devices just placed into the default group a position group
    // of their own, placed where they are ("FILE"); null when none were.
    SGroupData *groupOfPlacedDevices(const QList<int> &defaultMembersBefore);
    // GROUP-AREA-ORIGIN and GROUP-AREA-DIMENSION covering the whole terrain.
    void writeTerrainArea(SGroupData *group);
    void moveNodes(bool toRight, bool all);
    // Pending moves no longer match the group list: dropped, with a notice.
    void dropPendingMoves();
    void pedestrianCheck();
    void scheduleTableRefresh();
    // Longitude offset of v from the area's west edge, across the 180th
    // meridian when the area crosses it.
    double longitudeOffset(double v) const;

    std::unique_ptr<Ui::NodePlacementManagerWizard> m_ui;
    QPointer<S3DVisualizerScenario> m_scenario;
    // The placement area: coordinate system code, terrain origin and extent.
    int m_coordinateSystem = 0;
    double m_originX = 0;
    double m_originY = 0;
    double m_extentX = 0;
    double m_extentY = 0;
    int m_scenarioSeed = 0;
    int m_scenarioGridUnit = 0;
    QList<QList<int>> m_workingGroups;
    bool m_membershipEdited = false;
    // Set while the pedestrian check puts the stored strategy back.
    bool m_inPedestrianCheck = false;
};
