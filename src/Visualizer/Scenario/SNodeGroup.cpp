/*
 * Keeps a set of device ids and writes the group's number, placement, area and terrain corners
 * into those devices as variables. setMembers looks up each id in the scenario, keeps those that
 * have a device, gathers their bounds, writes the shared values and last sends the leavers back to
 * placement from file. A member list read from a file can instead be stored untouched;
 * m_awaitingSettings then holds refreshArea back until the pending settings are applied or
 * deliberately kept. Devices are looked up by id through scenario() at each use, so no pointer to
 * one is stored here.
 */
#include "Visualizer/Scenario/SNodeGroup.h"

#include "Visualizer/Elements/SNumberText.h"
#include "ConfigFileParser/TextUtilities.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SVisualizerHost.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {
const QString nodeGroupPlacementKey = QStringLiteral("NODE-PLACEMENT");
const QString nodeGroupOriginKey = QStringLiteral("GROUP-AREA-ORIGIN");
const QString nodeGroupDimensionKey = QStringLiteral("GROUP-AREA-DIMENSION");

// Ascending, so that what the devices receive and what the log says never
// follows the order of a hash.
QList<int> nodeGroupSortedIds(const QSet<int> &ids)
{
    QList<int> list(ids.cbegin(), ids.cend());
    std::sort(list.begin(), list.end());
    return list;
}

// Makes a fresh entry per call, so two devices given the same value do not share one entry object.
void nodeGroupSet(SAbstractComponent *device, const QString &keyword, const QString &value)
{
    device->setVariable(new SModVariableEntry(keyword, value, 0));
}

} // namespace

// The members' extremes with their margin. Applying the margin only when a
// new extreme is met made the result depend, by less than the margin, on
// the order of a set, which is no order.
struct SNodeGroup::AreaBounds
{
    // The limits start inverted, minimum huge and maximum hugely negative, so the first point
    // replaces all four.
    double minX = 3.40282e38;
    double minY = 3.40282e38;
    double maxX = -3.40282e38;
    double maxY = -3.40282e38;
    bool any = false;

    void add(SAbstractPoint *point)
    {
        // Callers pass the result of a qobject_cast straight in: an id without a device, or a
        // device that is no point, arrives as null and leaves the bounds alone.
        if (!point)
            return;
        const SVector3 p = point->absolutePosition();
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
        any = true;
    }
    void result(double &x, double &y, double &width, double &height) const
    {
        // The margin goes on every side once, after all points are in, so a lone member still gets
        // an area with some extent: a device at (10, 20) gives the origin (9.99, 19.99) and a size
        // of 0.02 by 0.02.
        const double margin = any ? 0.01 : 0.0;
        x = minX - margin;
        y = minY - margin;
        width = std::fabs((maxX + margin) - (minX - margin));
        height = std::fabs((maxY + margin) - (minY - margin));
    }
};

SNodeGroup::SNodeGroup(S3DVisualizerScenario *scenario)
    : m_scenario(scenario)
{
    // The corners are taken as the terrain stands now; without a scenario or its global
    // configuration the group starts with no pending settings.
    QPair<QString, QString> first;
    QPair<QString, QString> second;
    if (constraintCorners(first, second)) {
        m_settings.insert(first.first, first.second);
        m_settings.insert(second.first, second.second);
    }
}

void SNodeGroup::setId(int id)
{
    m_id = id;
    // Only an empty name is filled in, so a later change of id keeps the first name: setId(3) and
    // then setId(5) leaves "Group3".
    if (m_name.isEmpty())
        m_name = QStringLiteral("Group%1").arg(id);
}

void SNodeGroup::setScenario(S3DVisualizerScenario *scenario)
{
    m_scenario = scenario;
}

S3DVisualizerScenario *SNodeGroup::scenario() const
{
    // The pointer is a QPointer and turns null when its scenario is destroyed, so a group that
    // outlives its scenario falls back to the current one as well.
    if (m_scenario)
        return m_scenario.data();
    SVisualizerHost *host = SVisualizerHost::instance();
    return host ? host->currentScenario() : nullptr;
}

QString SNodeGroup::pairText(double a, double b)
{
    return shortestPairText(a, b);
}

QString SNodeGroup::formatMemberList(const QSet<int> &ids)
{
    const QList<int> sorted = nodeGroupSortedIds(ids);
    QString text;
    qsizetype i = 0;
    // Each pass writes one run of consecutive ids, from i to end. The set {1, 2, 3, 5, 6, 9}
    // becomes "1 thru 3, 5, 6, 9": the run 5, 6 has only two ids and is written out singly.
    while (i < sorted.size()) {
        qsizetype j = i;
        while (j + 1 < sorted.size() && qint64(sorted.at(j + 1)) == qint64(sorted.at(j)) + 1)
            ++j;
        // A run wider than a range may be is written as several, so that
        // the text reads back as the same ids.
        const qsizetype end = std::min<qsizetype>(j, i + qsizetype(IO_MaxRangeIds));
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        if (end - i >= 2) {
            text += QString::number(sorted.at(i)) + QStringLiteral(" thru ") + QString::number(sorted.at(end));
        } else {
            text += QString::number(sorted.at(i));
            if (end > i)
                text += QStringLiteral(", ") + QString::number(sorted.at(end));
        }
        i = end + 1;
    }
    return text;
}

QSet<int> SNodeGroup::parseMemberList(const QString &text, const QString &groupName)
{
    // Anything but letters, digits and underscores separates, so commas, blanks and brackets
    // around the ids are all accepted.
    static const QRegularExpression separators(QStringLiteral("\\W+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    const QStringList pieces = text.split(separators, Qt::SkipEmptyParts);
    QSet<int> ids;
    qint64 previous = -1;
    bool rangePending = false;
    for (const QString &piece : pieces) {
        bool ok = false;
        const int n = piece.toInt(&ok);
        // Zero, numbers too large for an int and words other than "thru" are passed over without a
        // message.
        if (ok && n > 0) {
            if (rangePending && previous > 0) {
                rangePending = false;
                // The same bound as the loader's node lists: "1 thru
                // 2000000000" would otherwise fill memory id by id.
                if (qint64(n) - previous > IO_MaxRangeIds) {
                    SVisualizerHost::log(
                        QStringLiteral("Error: Range too large in node group '%1': '%2'.").arg(groupName, text), true);
                    // The refused upper id is not added, but a following "thru" counts from it.
                    // The lower id was stored on its own turn and stays.
                    previous = n;
                    continue;
                }
                // For "3 thru 6" this adds 3, 4 and 5, and the insert below adds 6. With the ends
                // reversed, as in "6 thru 3", the loop does not run and just the two ends are
                // members.
                for (qint64 v = previous; v < n; ++v)
                    ids.insert(int(v));
            }
            ids.insert(n);
            previous = n;
        } else if (piece.compare(QLatin1String("thru"), Qt::CaseInsensitive) == 0) {
            rangePending = true;
        }
    }
    return ids;
}

void SNodeGroup::setMemberListText(const QString &text, bool keepAsIs)
{
    const QSet<int> ids = parseMemberList(text, m_name);
    if (keepAsIs) {
        // The ids are not checked against the scenario here, so that a list can be taken in before
        // its devices exist.
        m_members = ids;
        m_awaitingSettings = true;
    } else {
        setMembers(ids);
    }
}

void SNodeGroup::setMembers(const QSet<int> &ids)
{
    // The old set is kept for releaseLeavers, because m_members is rebuilt below from the ids that
    // have a device.
    const QSet<int> previous = m_members;
    m_members.clear();
    S3DVisualizerScenario *scenario = this->scenario();
    if (!scenario) {
        // With no scenario to look in, the ids are kept unchecked and no device is written.
        m_members = ids;
        return;
    }
    const QString groupId = QString::number(m_id);
    QList<SAbstractComponent *> devices;
    devices.reserve(ids.size());
    QList<int> missing;
    // The bounds are gathered on the way: one visit per member for the
    // lookup, its group number and its position.
    AreaBounds bounds;
    // Each device is written alone, so the set's order is good enough;
    // only the log lines, which a reader compares, are put in order.
    for (int id : ids) {
        SAbstractComponent *device = scenario->getNodeById(id);
        if (!device) {
            missing.append(id);
            continue;
        }
        nodeGroupSet(device, QStringLiteral("MOBILITY-GROUP"), groupId);
        m_members.insert(id);
        devices.append(device);
        bounds.add(qobject_cast<SAbstractPoint *>(device));
    }
    std::sort(missing.begin(), missing.end());
    for (int id : std::as_const(missing))
        SVisualizerHost::log(QStringLiteral("Unable to add node with ID: %1 to group: %2.").arg(id).arg(m_name));
    if (devices.isEmpty()) {
        // No new member was found, so there is no area to write, but the former members still have
        // to be released.
        releaseLeavers(scenario, previous);
        return;
    }

    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bounds.result(x, y, width, height);
    QPair<QString, QString> first;
    QPair<QString, QString> second;
    const bool haveCorners = constraintCorners(first, second);
    const QString origin = pairText(x, y);
    const QString dimension = pairText(width, height);
    const QString placement = QStringLiteral("GROUP");
    // A second pass is needed because the area is known only after every member's position has
    // been seen; all members receive the same texts.
    for (SAbstractComponent *device : std::as_const(devices)) {
        nodeGroupSet(device, nodeGroupPlacementKey, placement);
        nodeGroupSet(device, nodeGroupOriginKey, origin);
        nodeGroupSet(device, nodeGroupDimensionKey, dimension);
        if (haveCorners) {
            nodeGroupSet(device, first.first, first.second);
            nodeGroupSet(device, second.first, second.second);
        }
    }
    // Has to follow the rebuilding of m_members, which decides who has left.
    releaseLeavers(scenario, previous);
}

void SNodeGroup::releaseLeavers(S3DVisualizerScenario *scenario, const QSet<int> &previous)
{
    for (int id : previous) {
        if (m_members.contains(id))
            continue;
        SAbstractComponent *device = scenario->getNodeById(id);
        if (!device)
            continue;
        QString mobility;
        // Only mobility that depends on the group is switched off; a device with a mobility model
        // of its own keeps it.
        if (device->getVariable(QStringLiteral("MOBILITY"), 0, mobility) && mobility == QLatin1String("GROUP-MOBILITY"))
            nodeGroupSet(device, QStringLiteral("MOBILITY"), QStringLiteral("NONE"));
        nodeGroupSet(device, nodeGroupPlacementKey, QStringLiteral("FILE"));
    }
}

void SNodeGroup::reapplyMembers()
{
    // The copy is needed: setMembers takes its argument by reference and clears m_members before
    // reading it, so passing m_members itself would empty the group.
    setMembers(QSet<int>(m_members));
}

void SNodeGroup::applySettings()
{
    // From here on refreshArea may write a computed area again.
    m_awaitingSettings = false;
    S3DVisualizerScenario *scenario = this->scenario();
    if (scenario) {
        for (int id : std::as_const(m_members)) {
            SAbstractComponent *device = scenario->getNodeById(id);
            if (!device)
                continue;
            for (auto it = m_settings.cbegin(); it != m_settings.cend(); ++it)
                nodeGroupSet(device, it.key(), it.value());
        }
    }
    m_settings.clear();
}

void SNodeGroup::refreshArea()
{
    // A group read from a file takes its area from the file; members placed
    // while the file is read would only write one that is then replaced.
    if (m_awaitingSettings)
        return;
    S3DVisualizerScenario *scenario = this->scenario();
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    // The test for members comes first because an empty group would leave the bounds at their
    // inverted start values.
    if (!scenario || m_members.isEmpty() || !groupArea(x, y, width, height))
        return;
    const QString origin = pairText(x, y);
    const QString dimension = pairText(width, height);
    for (int id : std::as_const(m_members)) {
        if (SAbstractComponent *device = scenario->getNodeById(id)) {
            nodeGroupSet(device, nodeGroupOriginKey, origin);
            nodeGroupSet(device, nodeGroupDimensionKey, dimension);
        }
    }
}

bool SNodeGroup::groupArea(double &x, double &y, double &width, double &height) const
{
    S3DVisualizerScenario *scenario = this->scenario();
    if (!scenario)
        return false;
    AreaBounds bounds;
    for (int id : std::as_const(m_members))
        bounds.add(qobject_cast<SAbstractPoint *>(scenario->getNodeById(id)));
    bounds.result(x, y, width, height);
    return true;
}

bool SNodeGroup::constraintCorners(QPair<QString, QString> &first, QPair<QString, QString> &second) const
{
    // Uses scenario(), so a group without a scenario of its own gets the corners of the current
    // one.
    S3DVisualizerScenario *scenario = this->scenario();
    SConfigGlobal *global = scenario ? scenario->configGlobal() : nullptr;
    if (!global)
        return false;
    const QRectF terrain = global->terrainBounds();
    // The order within a pair differs by system. Here latitude comes first: left -10, top 40,
    // width 5 and height 3 give "(40, -10)" and "(43, -5)". In the other branch x comes first, and
    // the same numbers give "(-10, 40)" and "(-5, 43)".
    if (global->settings()->coordinateSystem == 1) {
        // Degrees: left is the west longitude, top the south latitude.
        first = {QStringLiteral("GROUP-TERRAIN-CONSTRAINT-SOUTH-WEST-CORNER"), pairText(terrain.top(), terrain.left())};
        second = {QStringLiteral("GROUP-TERRAIN-CONSTRAINT-NORTH-EAST-CORNER"),
                  pairText(terrain.top() + terrain.height(), terrain.left() + terrain.width())};
    } else {
        first = {QStringLiteral("GROUP-TERRAIN-CONSTRAINT-LOWER-LEFT-CORNER"), pairText(terrain.left(), terrain.top())};
        second = {QStringLiteral("GROUP-TERRAIN-CONSTRAINT-UPPER-RIGHT-CORNER"),
                  pairText(terrain.left() + terrain.width(), terrain.top() + terrain.height())};
    }
    return true;
}

SNodeGroupList::~SNodeGroupList()
{
    // Groups taken out of the list earlier are not deleted here. A copied list would delete the
    // same groups twice, hence the deleted copy operations.
    qDeleteAll(*this);
}
