// The scenario's node groups and placement groups: node groups by id, their
// settings, members and areas; removing a placement group; the placement a
// new device starts with.

#include "Visualizer/Scenario/S3DVisualizerScenario.h"

#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Visualizer/Scenario/SNodeGroup.h"
#include "Wizards/SNodePlacementManagerWizard.h"

#include <QSet>

#include <algorithm>

SNodeGroup *S3DVisualizerScenario::getOrCreateNodeGroup(int id)
{
    SNodeGroup *found = nullptr;
    for (SNodeGroup *group : std::as_const(m_nodeGroups))
        if (group && group->id() == id)
            found = group;
    if (found)
        return found;
    auto *group = new SNodeGroup(this);
    group->setId(id);
    m_nodeGroups.append(group);
    return group;
}

void S3DVisualizerScenario::applyNodeGroupSettings()
{
    // A copy: a member's parameter reaction must not see the list change.
    const QList<SNodeGroup *> groups = m_nodeGroups;
    for (SNodeGroup *group : groups) {
        if (!group)
            continue;
        // A file states group 0's settings with the lines of the scenario
        // level ("[0]" and unindexed lines read as one value there), and
        // the scenario level writes them back. Written into the members as
        // well they would come back twice, and the next read could not tell
        // which is which; they stay with the scenario level.
        if (group->id() == 0)
            group->keepSettingsPending();
        else
            group->applySettings();
    }
}

void S3DVisualizerScenario::reapplyNodeGroupMembers()
{
    const QList<SNodeGroup *> groups = m_nodeGroups;
    for (SNodeGroup *group : groups)
        if (group)
            group->reapplyMembers();
}

void S3DVisualizerScenario::refreshNodeGroupAreas(int deviceId)
{
    const QList<SNodeGroup *> groups = m_nodeGroups;
    for (SNodeGroup *group : groups)
        if (group && group->members().contains(deviceId))
            group->refreshArea();
}

void S3DVisualizerScenario::removeGroup(int position)
{
    if (position < 0 || position >= m_groups.size())
        return;
    const QPointer<SGroupData> group = m_groups.at(position);
    if (!group)
        return;
    // The group goes with its members: emptied first, so that removing
    // each member does not place the rest of a group being deleted again.
    const QList<int> ids = group->memberIds();
    group->memberIds().clear();
    const QSet<int> wanted(ids.cbegin(), ids.cend());
    QList<SNode3D *> devices;
    QSet<int> found;
    for (SNode3D *device : std::as_const(m_nodes))
        if (device && wanted.contains(device->id())) {
            devices.append(device);
            found.insert(device->id());
        }
    // A switch goes only when no device has its id.
    for (SSwitch3D *sw : std::as_const(m_switches))
        if (sw && wanted.contains(sw->id()) && !found.contains(sw->id()) && !devices.contains(sw))
            devices.append(sw);
    for (const QPointer<SNode3D> device : std::as_const(devices))
        if (device)
            removeComponent(device);
    // Removing the members may have re-placed the group, never moved it in
    // the list; looked up again all the same.
    const qsizetype at = group ? m_groups.indexOf(group) : -1;
    if (at < 0)
        return;
    m_groups.removeAt(at);
    // Only position groups are counted, and the count never goes negative.
    if (group->placementType() == 3) {
        if (m_mobilityGroupCounter > 0)
            --m_mobilityGroupCounter;
        configGlobal()->setVariable(new SModVariableEntry(QStringLiteral("NUM-MOBILITY-GROUPS"),
                                                          QString::number(m_mobilityGroupCounter), 0));
    }
    // The list owned the group.
    delete group.data();
}

bool S3DVisualizerScenario::applyDefaultNodePlacement(SAbstractComponent *device)
{
    if (!device)
        return false;
    QString value;
    if (device->getVariable(QStringLiteral("NODE-PLACEMENT"), 0, value))
        return false;
    if (!configGlobal()->getVariable(QStringLiteral("NODE-PLACEMENT"), 0, value))
        value = QStringLiteral("FILE");
    device->setVariable(new SModVariableEntry(QStringLiteral("NODE-PLACEMENT"), value, 0));
    return true;
}

void S3DVisualizerScenario::replaceGroupOfRemovedDevice(int deviceId)
{
    // A scenario that is going deletes its groups anyway, and scanning them
    // for every device would make closing it quadratic.
    if (m_closing)
        return;
    for (const QPointer<SGroupData> &entry : std::as_const(m_groups)) {
        SGroupData *group = entry.data();
        if (!group || !group->memberIds().contains(deviceId))
            continue;
        group->memberIds().removeAll(deviceId);
        // Only a numbered group is re-placed; the default one keeps its
        // members where they are, and building the manager (which reads the
        // placement catalogue) for it cost a file parse per removed device.
        if (group->groupNumber() <= 0)
            return;
        // The device's own scenario's group is re-placed, whichever tab is
        // current.
        SNodePlacementManagerWizard manager(nullptr, this);
        manager.loadGroup(group->groupNumber());
        manager.applyToGroup(group);
        return;
    }
}

void S3DVisualizerScenario::reapplyNodeGroupsAfterRemoval()
{
    if (!m_closing)
        reapplyNodeGroupMembers();
}
