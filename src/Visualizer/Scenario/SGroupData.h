#pragma once

#include "Visualizer/Elements/SAbstractComponent.h"
#include "Visualizer/Elements/SVector3.h"

#include <QList>
#include <QStringList>

// The group-level element of one placement group of devices.
class SGroupData : public SAbstractComponent
{
    Q_OBJECT
public:
    SGroupData();

    int groupNumber() const { return m_groupNumber; }
    void setGroupNumber(int n) { m_groupNumber = n; }
    int groupIndex() const { return m_groupIndex; }
    void setGroupIndex(int i) { m_groupIndex = i; }
    int mobilityType() const { return m_mobilityType; }
    void setMobilityType(int t) { m_mobilityType = t; }
    int placementType() const { return m_placementType; }
    void setPlacementType(int t) { m_placementType = t; }
    QString groupName() const { return m_groupName; }
    void setName(const QString &name) { m_groupName = name; }
    QList<int> &memberIds() { return m_memberIds; }
    void addMember(int id) { m_memberIds.append(id); }

    // The keys a position group owns in a scenario file, each at the
    // group's array index: its member list, area, placement and movement.
    static const QStringList &positionGroupKeys();
    // A MOBILITY-GROUP value: ids in list order, runs of three or more as
    // "a thru b", in braces.
    static QString memberListText(const QList<int> &ids);

    virtual void setAreaPoint(double, double, double) {}
    virtual SVector3 areaPoint() const { return {}; }

private:
    int m_groupNumber = 0;
    QString m_groupName;
    QList<int> m_memberIds;
    int m_groupIndex = 0;
    int m_mobilityType = 0;
    int m_placementType = 3;
};
