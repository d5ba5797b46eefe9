/*
 * Derives which nodes belong to a wired or wireless subnet and converts the membership to and from
 * text. updateMembers() rebuilds the list from the scenario's links and recognises the subnet by
 * its network order number, not by its pointer. memberListText() prints whatever the last rebuild
 * left, while hasMember() rebuilds first and then searches the parsed text. For the default
 * wireless subnet a rebuild can also remove links from the scenario, so even a membership query
 * may change the model.
 */
#include "Visualizer/SSubnet3D.h"

#include "Visualizer/S3DGui.h"
#include "Visualizer/S3DVisualizerScenario.h"
#include "Visualizer/SInterface.h"
#include "Visualizer/SLink3D.h"
#include "Visualizer/SNode3D.h"
#include "Visualizer/SVisualizerApp.h"

#include <QScopedValueRollback>
#include <QSet>
#include "Visualizer/SSubnetAddressManager.h"

#include <algorithm>

SSubnet3D::SSubnet3D(int type, SHierarchy *hierarchy)
{
    // Any type but 6 becomes 5. The id is requested with the stored type, so a passed 9 gets an id
    // for type 5; this-> is needed because the parameter hides the method.
    setType(type == 6 ? 6 : 5);
    setPropertyType(type == 6 ? QStringLiteral("WirelessSubnet") : QStringLiteral("WiredSubnet"));
    setHierarchy(hierarchy);
    setId(newComponentId(this->type()));
    assignNetworkOrderNumber();
}

SSubnet3D::~SSubnet3D() = default;

void SSubnet3D::setDefaultName()
{
    // Subnets are named after their network, which the address manager
    // gives them; without one they keep their name.
}

// Ids stay unique, so a node joined to the subnet by two links is listed once.
void SSubnet3D::addMember(int id)
{
    if (!m_memberIds.contains(id))
        m_memberIds.append(id);
}

void SSubnet3D::updateMembers()
{
    // Removing a placeholder link refreshes every subnet again; the outer
    // update finishes the work.
    if (m_updatingMembers)
        return;
    // The rollback clears the flag again on every way out, including the early returns; a flag
    // left set would block all later updates.
    const QScopedValueRollback<bool> guard(m_updatingMembers, true);
    S3DVisualizerScenario *scenario = lookupScenario();
    // Clearing comes before the scenario check, so a subnet outside any scenario ends up with no
    // members instead of old ones.
    m_memberIds.clear();
    if (!scenario)
        return;

    // Starts with all nodes except those of types 2 and 3. The first pass strikes out devices
    // linked to another network; what remains is added to the default subnet at the end.
    QList<int> unlinked;
    for (const SNode3D *node : scenario->nodes())
        if (node->type() != 3 && node->type() != 2)
            unlinked.append(node->id());
    QSet<int> linkedElsewhere;
    SSubnetAddressManager *manager = scenario->subnetAddressManager();
    // Uses the look-up that does not create the default subnet, so refreshing members never brings
    // one into being.
    const SSubnet3D *hidden = manager ? manager->existingPointToPointSubnet() : nullptr;
    const bool isDefault = hidden && hidden->networkOrderNumber() == networkOrderNumber();
    auto same = [this](const SAbstractComponent *c) { return c && c->networkOrderNumber() == networkOrderNumber(); };
    auto isHub = [](const SAbstractComponent *c) { return c->type() == 5 || c->type() == 6 || c->type() == 3; };

    // Removing links below can change the scenario's own list and delete links. The copy keeps the
    // iteration valid, and its guarded pointers turn null for deleted links.
    QList<QPointer<SLink3D>> snapshot;
    for (SLink3D *link : scenario->links())
        snapshot.append(link);
    for (const QPointer<SLink3D> &link : std::as_const(snapshot)) {
        if (!link)
            continue;
        SAbstractComponent *source = link->source();
        SAbstractComponent *destination = link->destination();
        if (!source || !destination)
            continue;
        // The member is the node at the far end of a link whose hub carries this subnet's number;
        // nodes of type 3 count as hubs as well as the two subnet types.
        if (isHub(source)) {
            if (same(source))
                addMember(destination->id());
        } else if (isHub(destination) && same(destination)) {
            addMember(source->id());
        }
        // A type 0 device counts as linked elsewhere when the other end has a different network
        // number. If this subnet is number 1 and device 4 has a link to subnet 2, device 4 leaves
        // the unlinked list and is remembered for the second pass.
        if (destination->type() == 0 && !same(source)) {
            unlinked.removeAll(destination->id());
            linkedElsewhere.insert(destination->id());
        }
        if (source->type() == 0 && !same(destination)) {
            unlinked.removeAll(source->id());
            linkedElsewhere.insert(source->id());
        }
    }
    if (!isDefault)
        return;

    // Needs its own pass, because only after all links are seen is it known which devices have
    // another one. In the example of device 4, its link to the default subnet is a placeholder:
    // the device is dropped from the members and that link is removed.
    for (const QPointer<SLink3D> &link : std::as_const(snapshot)) {
        if (!link)
            continue;
        SAbstractComponent *source = link->source();
        SAbstractComponent *destination = link->destination();
        SInterface *si = link->sourceInterface();
        SInterface *di = link->destinationInterface();
        if (!source || !destination || !si || !di || !si->node() || !di->node())
            continue;
        if (source->type() == 0 && same(destination) && linkedElsewhere.contains(si->nodeId())) {
            m_memberIds.removeAll(si->nodeId());
            scenario->removeLink(link);
        } else if (destination->type() == 0 && same(source) && linkedElsewhere.contains(di->nodeId())) {
            m_memberIds.removeAll(di->nodeId());
            scenario->removeLink(link);
        }
    }
    // These devices belong to the default subnet without needing a link; ids already added through
    // a link are not repeated.
    for (int id : std::as_const(unlinked))
        addMember(id);
}

// Sorts its own copy, then extends each run as far as the ids are consecutive. The ids 5, 1, 2, 3,
// 8, 9 become "1 thru 3, 5, 8, 9": a run of two is written as two single ids.
QString SSubnet3D::formatMemberList(QList<int> ids)
{
    std::sort(ids.begin(), ids.end());
    QString text;
    qsizetype i = 0;
    while (i < ids.size()) {
        const int start = ids.at(i);
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        text += QString::number(start);
        qsizetype end = i;
        // The 64-bit sum keeps the comparison from overflowing when an id is the largest int.
        while (end + 1 < ids.size() && qint64(ids.at(end + 1)) == qint64(ids.at(end)) + 1)
            ++end;
        if (end == i + 1)
            text += QStringLiteral(", ") + QString::number(ids.at(end));
        else if (end > i + 1)
            text += QStringLiteral(" thru ") + QString::number(ids.at(end));
        i = end + 1;
    }
    return text;
}

QString SSubnet3D::memberListText() const
{
    return QLatin1Char('{') + formatMemberList(m_memberIds) + QLatin1Char('}');
}

// Reads each comma-separated piece by itself, so a malformed one is skipped and the rest still
// count. "{1 thru 3, 7}" appends 1, 2, 3, 7, while "{}" appends nothing. Existing contents of the
// output list stay.
void SSubnet3D::parseMemberList(const QString &text, QList<int> &out)
{
    QString t = text;
    t.remove(QLatin1Char('{'));
    t.remove(QLatin1Char('}'));
    t = t.simplified();
    const QStringList pieces = t.split(QLatin1Char(','));
    for (const QString &piece : pieces) {
        if (piece.contains(QLatin1String("thru"))) {
            const QStringList parts = piece.split(QStringLiteral("thru"));
            if (parts.size() != 2)
                continue;
            bool okFirst = false, okLast = false;
            const int first = parts.at(0).trimmed().toInt(&okFirst);
            const int last = parts.at(1).trimmed().toInt(&okLast);
            if (!okFirst || !okLast || last < first)
                continue;
            // The length is counted in 64 bits, since the span of two ints may not fit an int. "1
            // thru 1048576" is just accepted; "0 thru 1048576" is one id too long.
            if (qint64(last) - qint64(first) + 1 > maxRangeLength) {
                if (SVisualizerApp *app = SVisualizerApp::existingInstance())
                    if (app->gui())
                        app->gui()->writeToErrorLog(
                            QStringLiteral("ERROR: Node range too long, skipped: %1").arg(piece.trimmed()), true);
                continue;
            }
            // A 64-bit counter can pass the largest int, so the loop also ends when the range runs
            // up to it.
            for (qint64 id = first; id <= last; ++id)
                out.append(int(id));
            continue;
        }
        bool ok = false;
        const int id = piece.trimmed().toInt(&ok);
        if (ok)
            out.append(id);
    }
}

bool SSubnet3D::hasMember(int id)
{
    updateMembers();
    QList<int> ids;
    parseMemberList(memberListText(), ids);
    return ids.contains(id);
}
