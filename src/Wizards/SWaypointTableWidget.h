#pragma once

#include "Visualizer/Elements/SVector3.h"
#include "Wizards/AbstractErrorMarkingWizard.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QModelIndex;
class QPushButton;
class QLabel;
class QTableWidget;
class SAbstractPoint;
class SHierarchy;
class SWayPoint;

namespace Ui {
class SWaypointTable;
}

// One waypoint as the table edits it: the time as its number text and unit
// letters, the display position in the owner's hierarchy, the angles.
struct SWaypointTableRow
{
    QString timeText = QStringLiteral("0");
    QString timeUnit = QStringLiteral("S");
    SVector3 display;
    double azimuth = 0.0;
    double elevation = 0.0;
};

// One device or weather pattern whose waypoints the table edits. The
// waypoints are copied from the owner the first time they are asked for, so
// that a dialog listing many owners builds fast; for a device the first row
// is its present position and orientation at time 0.
struct SWaypointOwnerEntry
{
    QPointer<SAbstractPoint> owner;
    bool modified = false;
    // The device's present-state row changed: only then does Apply move
    // or turn the device.
    bool presentStateChanged = false;
    bool copied = false;
    QList<SWaypointTableRow> waypoints;
};

// The waypoint table shared by the weather pattern editor and the Mobility
// Waypoint Editor. It edits copies of the owners' waypoints, marks invalid
// cells in place and writes the modified owners back when its dialog
// applies; its four signals drive the dialog's Apply, OK, owner list and
// error label.
class SWaypointTableWidget : public QWidget, public AbstractErrorMarkingWizard
{
    Q_OBJECT
public:
    explicit SWaypointTableWidget(QWidget *parent = nullptr);
    ~SWaypointTableWidget() override;

    static QString outsideBoundsMessage();
    static QString timeOrderMessage();

    QTableWidget *tableWidget() const;
    QPushButton *addButton() const;
    QPushButton *removeButton() const;
    QLabel *idLabel() const;

    // ---- owner list ----
    void appendOwner(SAbstractPoint *owner);
    void appendOwnerEntry(SWaypointOwnerEntry entry) { m_owners.append(std::move(entry)); }
    // Empties the owner list and hands its entries over, pending edits
    // included (the rows are removed, the current owner is none).
    QList<SWaypointOwnerEntry> takeOwners();
    void clearOwners();
    int ownerCount() const { return int(m_owners.size()); }
    SWaypointOwnerEntry &ownerEntry(int index) { return m_owners[index]; }
    const SWaypointOwnerEntry &ownerEntry(int index) const { return m_owners.at(index); }
    // The entry's waypoints, copied from its owner on first use.
    QList<SWaypointTableRow> &entryWaypoints(int index);
    // How many waypoints the entry holds, without copying them.
    int entryWaypointCount(int index) const;
    int currentOwnerIndex() const { return m_currentOwner; }
    void setCurrentOwnerIndex(int index) { m_currentOwner = index; }
    // Shows the entry: sets the current owner, refills every row and
    // enables the delete button exactly when there are rows.
    void showOwner(int index);
    // Removes every row (not the copies).
    void removeAllRows();

    void fillRow(int row, const SWaypointTableRow &waypoint);
    // Writes every modified entry back to its owner (nothing while an error
    // stands); each affected split view repaints once.
    void applyWaypoints();
    // The hierarchy's split view repaints with the next applyWaypoints,
    // once, whatever else needs it.
    void noteRepaint(SHierarchy *hierarchy);
    void setScenarioModifiedFlag(bool on) { m_scenarioModified = on; }
    bool scenarioModifiedFlag() const { return m_scenarioModified; }

    bool isCellValid(int row, int column) const override;

public slots:
    void slotReAdjustColumnWidth();
    void slotOnAddWaypointClicked();
    void slotOnRemoveWaypointClicked();
    void slotDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void slotCellEntered(int row, int column);
    void slotEnableApplyButton(const QString &);
    void slotTableWidgetSet();

signals:
    void errorMsgChanged(const QString &message);
    void applyButtonEnabled(bool on);
    void okButtonEnabled(bool on);
    void listWidgetEnabled(bool on);

private:
    bool hasCurrentOwner() const;
    SHierarchy *ownerHierarchy(const SWaypointOwnerEntry &entry) const;
    SVector3 scenarioPosition(const SWaypointOwnerEntry &entry, const SVector3 &display) const;
    SVector3 displayPosition(const SWaypointOwnerEntry &entry, const SVector3 &scenario) const;
    void applyCellRule(int row, int column);
    void checkTimeOrder(int row);
    void markEdited(SWaypointOwnerEntry &entry, int row);
    void emitEnabled(bool on);
    void setCellText(int row, int column, const QString &text, bool editable);

    std::unique_ptr<Ui::SWaypointTable> m_ui;
    QList<SWaypointOwnerEntry> m_owners;
    int m_currentOwner = -1;
    int m_lastShownRow = -1;
    int m_lastShownColumn = -1;
    bool m_scenarioModified = false;
    QList<QPointer<QWidget>> m_pendingRepaints;
    // Set while the table fills cells itself: only user edits reach the
    // cell rules, and the views still see every change.
    bool m_filling = false;
};
