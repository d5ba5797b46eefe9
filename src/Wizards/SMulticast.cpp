/*
 * Keeps multicast group memberships in step between the editor's groups, the scenario's group
 * table and the ".member" text file. loadScenarioNodes() first builds a catalogue of node ids,
 * interface addresses and IGMP versions; the look-ups, the reader and the writer all rest on it,
 * so it has to be run before them. Reading checks each line against the catalogue and hands the
 * result over only after the last line has passed. Writing applies matching rules in the other
 * direction and reports what it leaves out. The remaining code proposes free group addresses and
 * drops memberships when nodes or interfaces go.
 */
#include "Wizards/SMulticast.h"
#include "ui_MulticastEditor.h"

#include "ConfigFileParser/AddressStrings.h"
#include "Framework/BUFSaveFile.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Wizards/STimeUnits.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLineEdit>
#include <QSet>
#include <QRegularExpression>
#include <QTextStream>
#include <QVBoxLayout>

#include <cmath>
#include <tuple>

namespace {

double multicastUnitSeconds(const QString &name)
{
    // Only unit names reach here; a name that is none counts as seconds.
    return timeUnitNames().contains(name) ? timeUnitToSeconds(name) : 1.0;
}

// Reads a time field; false when its unit is unknown.
bool multicastReadTime(const QString &field, double &number, QString &unit)
{
    // The first code found anywhere in the field decides, whatever its case, so the order of
    // timeUnitCodes() matters when one code is part of another. What is left after removing the
    // code must be the number; if it does not parse, the time counts as 0 in that unit and the
    // field is still accepted.
    for (const QString &code : timeUnitCodes()) {
        if (field.contains(code, Qt::CaseInsensitive)) {
            QString rest = field;
            rest.remove(code, Qt::CaseInsensitive);
            bool ok = false;
            number = rest.toDouble(&ok);
            if (!ok || !std::isfinite(number))
                number = 0.0;
            unit = timeSuffixToUnit(code);
            return true;
        }
    }
    // Without a unit code only digits and dots are accepted, so a sign or an unknown unit makes
    // the field fail. An empty quoted field passes this loop, does not parse, and is read as 0
    // seconds.
    for (QChar c : field)
        if (!c.isDigit() && c != QLatin1Char('.'))
            return false;
    bool ok = false;
    number = field.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        number = 0.0;
    unit = QStringLiteral("seconds");
    return true;
}

// Fields separated by blanks; a field that begins with a double quote runs
// to the next one and keeps its blanks.
QStringList multicastSplitFields(const QString &line)
{
    QStringList fields;
    int i = 0;
    const int n = int(line.size());
    while (i < n) {
        while (i < n && line.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        // A quote counts only at the start of a field; inside one it is an ordinary character. The
        // text 5 "a b"c gives the three fields 5, a b and c, because the closing quote ends its
        // field even with no blank after it. Without a closing quote the field takes the rest of
        // the line.
        if (line.at(i) == QLatin1Char('"')) {
            const int close = int(line.indexOf(QLatin1Char('"'), i + 1));
            const int end = close < 0 ? n : close;
            fields.append(line.mid(i + 1, end - i - 1));
            i = close < 0 ? n : close + 1;
            continue;
        }
        const int start = i;
        while (i < n && !line.at(i).isSpace())
            ++i;
        fields.append(line.mid(start, i - start));
    }
    return fields;
}

QString multicastCanonicalIpv4(const QString &text)
{
    // Works on a copy, so the caller's text keeps its form while two spellings of one address can
    // be compared.
    QString padded = text;
    SMulticast::padIpv4Address(padded);
    return padded;
}

} // namespace

void SMulticast::setScenario(S3DVisualizerScenario *scenario)
{
    m_scenario = scenario;
    // This flag, not the pointer, decides in targetScenario(). Once a scenario has been set, the
    // application's current one is not used in its place, even when m_scenario has become null;
    // setting a null scenario brings the fallback back.
    m_hasScenario = scenario != nullptr;
}

S3DVisualizerScenario *SMulticast::targetScenario() const
{
    if (m_hasScenario)
        return m_scenario.data();
    // Without an application there is no scenario either, so callers must be ready for null.
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

void SMulticast::logError(const QString &text)
{
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        app->gui()->writeToErrorLog(text, false);
}

void SMulticast::refuse(const QString &text)
{
    // Batch runs show no boxes: the refusal goes to the error log instead.
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    // Refusing only reports; the caller still has to give up and return false itself. When no
    // application exists the message box is used.
    if (app && app->gui()->isBatchMode()) {
        app->gui()->writeToErrorLog(text, false);
        return;
    }
    SMessageBox::critical(this, QStringLiteral("Kelio"), text);
}

bool SMulticast::isValidMulticastAddress(const QString &text)
{
    if (text.contains(QLatin1Char(':'))) {
        // The mixed notation that ends in a dotted IPv4 part is turned down. The other functions
        // here can therefore tell the family of a valid group by its "." or ":" alone.
        if (!text.startsWith(QLatin1String("ff"), Qt::CaseInsensitive) || text.contains(QLatin1Char('.')))
            return false;
        const Ipv6Address bytes = IO_QStringToIpv6Address(text);
        // The scope is the low half of the second byte: "ff12::1" has 0x12 there, which gives 2
        // and is accepted, while "ff13::1" gives 3 and is not. nextIpv6GroupAddress() holds the
        // same list of scopes and must be changed together with this one.
        const int scope = bytes[1] & 0x0f;
        return scope == 1 || scope == 2 || scope == 4 || scope == 5 || scope == 8 || scope == 14;
    }
    static const QRegularExpression dotted(QRegularExpression::anchoredPattern(QStringLiteral("\\d+\\.\\d+\\.\\d+\\.\\d+")));
    if (!dotted.match(text).hasMatch())
        return false;
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (parts.at(i).isEmpty() || parts.at(i).size() > 9)
            return false;
        const int value = parts.at(i).toInt();
        // The first part must lie in 224 to 239, the other three in 0 to 255.
        if (i == 0 ? (value < 224 || value > 239) : value > 255)
            return false;
    }
    return true;
}

int SMulticast::groupAddressKind(const QString &text)
{
    // The result is 0 for an invalid address, 1 for IPv4 and 2 for IPv6; the writer and
    // removeInterface() compare with these numbers.
    if (!isValidMulticastAddress(text))
        return 0;
    if (text.contains(QLatin1Char('.')))
        return 1;
    return text.contains(QLatin1Char(':')) ? 2 : 0;
}

void SMulticast::padIpv4Address(QString &text)
{
    QStringList parts = text.split(QLatin1Char('.'));
    for (QString &part : parts)
        while (part.size() < 3)
            part.prepend(QLatin1Char('0'));
    text = parts.join(QLatin1Char('.'));
}

void SMulticast::expandIPv6Address(QString &text)
{
    const QStringList halves = text.split(QStringLiteral("::"));
    if (halves.size() == 2) {
        // Eight groups need seven colons, and the rebuilt text puts one after the left half. For
        // "ff12::1" both halves hold no colon, so n is 6: "ff12:", six times "0000:" and "1" make
        // eight groups.
        const int n = 6 - int(halves.at(0).count(QLatin1Char(':'))) - int(halves.at(1).count(QLatin1Char(':')));
        QString rebuilt = halves.at(0) + QLatin1Char(':');
        for (int i = 0; i < n; ++i)
            rebuilt += QStringLiteral("0000:");
        rebuilt += halves.at(1);
        text = rebuilt;
    }
    QStringList parts = text.split(QLatin1Char(':'));
    // Text that does not come to eight groups is left without padding. For "ff12::" the last group
    // is empty at this point and becomes "0000". Letter case is kept, so callers that need it
    // lower the text themselves.
    if (parts.size() == 8) {
        for (QString &part : parts)
            while (part.size() < 4)
                part.prepend(QLatin1Char('0'));
        text = parts.join(QLatin1Char(':'));
    }
}

void SMulticast::loadScenarioNodes()
{
    // Emptied before the scenario is looked up, so that without one the catalogue is empty and
    // holds nothing of an earlier scenario.
    m_ipv4NodeIds.clear();
    m_ipv6NodeIds.clear();
    m_nodeInterfaceVersions.clear();
    S3DVisualizerScenario *scenario = targetScenario();
    if (!scenario)
        return;
    const QList<SAbstractComponent *> devices = scenario->componentsOfType(SComponentKind::Device);
    for (SAbstractComponent *component : devices) {
        auto *node = qobject_cast<SNode3D *>(component);
        if (!node)
            continue;
        const QString id = QString::number(node->id());
        // A node or interface without an IGMP version counts as version 2. No version in the
        // catalogue is therefore empty, and an empty answer from interfaceIgmpVersion() means that
        // the node or address is unknown.
        QString nodeVersion = node->effectiveVariable(QStringLiteral("IGMP-VERSION"));
        if (nodeVersion.isEmpty())
            nodeVersion = QStringLiteral("2");
        // One map per address family, from interface address to IGMP version. Two interfaces with
        // the same address text share an entry, and the later one sets its version.
        QMap<QString, QString> v4;
        QMap<QString, QString> v6;
        QList<SInterface *> interfaces;
        node->collectInterfaces(interfaces);
        for (SInterface *interface : std::as_const(interfaces)) {
            if (!interface)
                continue;
            // An interface without a protocol belongs to neither family and stays out of the
            // catalogue.
            const QString protocol = interface->effectiveVariable(QStringLiteral("NETWORK-PROTOCOL"));
            if (protocol.isEmpty())
                continue;
            QString version = interface->effectiveVariable(QStringLiteral("IGMP-VERSION"));
            if (version.isEmpty())
                version = QStringLiteral("2");
            const QString address = interface->addressText();
            auto addId = [&id](QStringList &list) {
                // Interfaces of one node come together: the last id is the
                // only one that can repeat.
                if (list.isEmpty() || list.constLast() != id)
                    list.append(id);
            };
            if (protocol == QLatin1String("IP") || protocol == QLatin1String("NONE")) {
                addId(m_ipv4NodeIds);
                v4.insert(address, version);
            } else if (protocol == QLatin1String("IPv6")) {
                addId(m_ipv6NodeIds);
                v6.insert(address, version);
            } else if (protocol == QLatin1String("DUAL-IP")) {
                // The address text of a dual interface holds the IPv4 part first and the IPv6 part
                // after a comma. split() returns at least one part, so the first can be read
                // without a check.
                const QStringList parts = address.split(QLatin1Char(','));
                addId(m_ipv4NodeIds);
                v4.insert(parts.at(0).trimmed(), version);
                // Without a second part the interface has no IPv6 address.
                if (parts.size() > 1 && !parts.at(1).trimmed().isEmpty()) {
                    addId(m_ipv6NodeIds);
                    v6.insert(parts.at(1).trimmed(), version);
                }
            }
        }
        // Adds the entry that stands for the whole node. It has the node's own version unless none
        // of the interfaces uses it: node version 2 with interfaces at 3 and 3 gives 3, but with
        // interfaces at 2 and 3 it stays 2. A family without interfaces gets no entry, so its map
        // stays empty and is not stored.
        auto allInterfaces = [&nodeVersion](QMap<QString, QString> &map) {
            if (map.isEmpty())
                return;
            // Taken before the new entry goes in, so that entry does not count among the
            // interfaces.
            const QStringList versions = map.values();
            QString all = nodeVersion;
            if (nodeVersion == QLatin1String("2") && !versions.contains(QStringLiteral("2")))
                all = QStringLiteral("3");
            else if (nodeVersion == QLatin1String("3") && !versions.contains(QStringLiteral("3")))
                all = QStringLiteral("2");
            map.insert(QStringLiteral("All Interfaces"), all);
        };
        allInterfaces(v4);
        allInterfaces(v6);
        // A multi-map answers the last insertion first: IPv6 before IPv4.
        if (!v4.isEmpty())
            m_nodeInterfaceVersions.insert(id, v4);
        if (!v6.isEmpty())
            m_nodeInterfaceVersions.insert(id, v6);
    }
}

QString SMulticast::interfaceIgmpVersion(const QString &nodeId, const QString &address) const
{
    // values() lists the most recent insertion (the IPv6 map) first.
    const QList<QMap<QString, QString>> maps = m_nodeInterfaceVersions.values(nodeId);
    for (const QMap<QString, QString> &map : maps)
        if (map.contains(address))
            return map.value(address);
    return QString();
}

bool SMulticast::readMemberFile(const QString &path)
{
    // A missing file ends the read without a message; the other refusals below are logged or
    // shown.
    if (!QFile::exists(path))
        return false;
    if (!path.contains(QLatin1String(".member"))) {
        logError(QStringLiteral("ERROR: Invalid file type selected"));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        logError(QStringLiteral("ERROR: Not able to open member file"));
        return false;
    }
    S3DVisualizerScenario *scenario = targetScenario();
    // Refreshed on each read, so the lines are checked against the scenario as it is now.
    loadScenarioNodes();

    // Working table: the editor's groups in order, then the file's new ones.
    QList<SMulticastGroup> working = m_groups;
    // Look-ups made once, so a long file over many nodes stays linear.
    QHash<QString, QString> known;
    // Turns the catalogue round, from address to node id, so that a line can name an interface by
    // its address alone. Empty addresses and "N/A" identify no interface and are left out. When
    // several nodes have the same address, the first one met keeps it.
    for (auto it = m_nodeInterfaceVersions.cbegin(); it != m_nodeInterfaceVersions.cend(); ++it)
        for (auto a = it.value().cbegin(); a != it.value().cend(); ++a)
            if (!a.key().isEmpty() && a.key() != QLatin1String("N/A") && !known.contains(a.key()))
                known.insert(a.key(), it.key());
    const QSet<QString> ipv4Ids(m_ipv4NodeIds.cbegin(), m_ipv4NodeIds.cend());
    const QSet<QString> ipv6Ids(m_ipv6NodeIds.cbegin(), m_ipv6NodeIds.cend());
    QSet<int> scenarioIds;
    if (scenario)
        for (SNode3D *node : scenario->nodes())
            if (node)
                scenarioIds.insert(node->id());

    // Per working group: member (case-folded) -> positions, built on first use.
    QList<QHash<QString, QList<qsizetype>>> memberIndex(working.size());
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = multicastSplitFields(line);
        // The member and the group are needed for the checks that follow; the count of four fields
        // is checked later, after the family.
        if (f.size() < 2) {
            logError(QStringLiteral("ERROR: Invalid .member file"));
            return false;
        }
        const QString &member = f.at(0);
        const QString &group = f.at(1);
        if (!isValidMulticastAddress(group)) {
            refuse(group.contains(QLatin1Char(':'))
                       ? QStringLiteral("Multicast IPv6 address should have the prefix FF and should not be a "
                                        "reserved address")
                       : QStringLiteral("Multicast IPv4 address should be in the range of 224.0.0.0 - "
                                        "239.255.255.255."));
            m_fileLineEdit->clear();
            return false;
        }
        QString nodeId;
        QString interfaceAddress;
        bool isId = false;
        const int memberId = member.toInt(&isId);
        bool found = false;
        // A node id is tried before an interface address and stands for all interfaces of that
        // node. The id should be written as the scenario writes it: "05" is found here as 5, but
        // the family sets below hold "5" and the line is then refused.
        if (isId && scenarioIds.contains(memberId)) {
            nodeId = member;
            interfaceAddress = QStringLiteral("All Interfaces");
            found = true;
        }
        if (!found && known.contains(member)) {
            interfaceAddress = member;
            nodeId = known.value(member);
            found = true;
        }
        if (!found) {
            refuse(QStringLiteral("Node ID/Interface Address is not valid or number of nodes are less in the "
                                  "scenario than in the .member file"));
            return false;
        }
        // Decides how the fourth field is read: as a leave time for version 2, as a filter mode
        // for version 3.
        const QString version = interfaceIgmpVersion(nodeId, interfaceAddress);
        if (group.contains(QLatin1Char(':'))) {
            if (m_ipv6NodeIds.isEmpty()) {
                refuse(QStringLiteral("There is no Ipv6/Dual-IP Node in the Scenario."));
                return false;
            }
            // A node id passes only if the node has at least one interface of the group's family,
            // since the id list was filled from such interfaces.
            if (!ipv6Ids.contains(member) && !known.contains(member)) {
                refuse(QStringLiteral("%1 must be an Ipv6/DualIP Node/Interface Address to join an \nIpv6 "
                                      "multicast group.")
                           .arg(member));
                return false;
            }
        } else if (group.contains(QLatin1Char('.'))) {
            if (m_ipv4NodeIds.isEmpty()) {
                refuse(QStringLiteral("There is no Ipv4 Node in the Scenario."));
                return false;
            }
            if (!ipv4Ids.contains(member) && !known.contains(member)) {
                refuse(QStringLiteral("%1 must be an Ipv4 Node/Interface Address to join an \nIpv4 multicast group.")
                           .arg(member));
                return false;
            }
        }
        if (f.size() < 4) {
            refuse(QStringLiteral("Incorrect Format in the the .member File"));
            return false;
        }
        double join = 0.0;
        QString joinUnit;
        if (!multicastReadTime(f.at(2), join, joinUnit)) {
            refuse(QStringLiteral("Incorrect Time Unit in the the .member File"));
            return false;
        }
        // Seconds serve only for comparing. The membership itself keeps the number and unit as the
        // file gives them.
        const double joinSeconds = join * multicastUnitSeconds(joinUnit);
        double leave = 0.0;
        QString leaveUnit = QStringLiteral("seconds");
        QString filter = QStringLiteral("Select Filter Mode");
        QString sources;
        const bool version2 = version.isEmpty() || version == QLatin1String("2");
        // Version 2 takes exactly four fields, the last one a leave time. A version 2 line with
        // more fields goes to the other branch and is refused there, because sources need version
        // 3.
        if (f.size() == 4 && version2) {
            if (!multicastReadTime(f.at(3), leave, leaveUnit)) {
                refuse(QStringLiteral("Incorrect Time Unit in the the .member File"));
                return false;
            }
            const double leaveSeconds = leave * multicastUnitSeconds(leaveUnit);
            // A leave time of 0 is exempt from the order check. With a join at 10 seconds, a leave
            // at 5 is refused and a leave at 0 is accepted.
            if (leaveSeconds < joinSeconds && leaveSeconds != 0.0) {
                refuse(QStringLiteral("'Leave Time' is 'Less Than' 'Join Time in the the .member File"));
                return false;
            }
        } else {
            const QString mode = f.at(3).toUpper();
            if (version != QLatin1String("3") || (mode != QLatin1String("INCLUDE") && mode != QLatin1String("EXCLUDE"))) {
                refuse(QStringLiteral("Incorrect Format in the .member File."));
                return false;
            }
            filter = mode;
            // The sources may be spread over several fields or joined by commas; both end up
            // separated by blanks, so "a,b" and "a b" are stored alike, each with a blank at the
            // end.
            for (int i = 4; i < f.size(); ++i)
                sources += f.at(i) + QLatin1Char(' ');
            sources.replace(QLatin1Char(','), QLatin1Char(' '));
        }
        // For a version 3 line the leave time is still 0 here, so the duplicate check below
        // compares such lines by their join time alone.
        const double leaveSeconds = leave * multicastUnitSeconds(leaveUnit);

        QString key = group;
        int position = -1;
        if (group.contains(QLatin1Char('.'))) {
            // The key is the padded form, and the stored addresses are padded for the comparison
            // too, so a group matches however its zeros are written.
            key = multicastCanonicalIpv4(group);
            for (int i = 0; i < working.size(); ++i)
                if (multicastCanonicalIpv4(working.at(i).address) == key) {
                    position = i;
                    break;
                }
        } else {
            // IPv6 groups are kept expanded, so "ff12::1" finds a group stored with its eight full
            // parts. The stored address is compared as it stands.
            expandIPv6Address(key);
            for (int i = 0; i < working.size(); ++i)
                if (working.at(i).address == key) {
                    position = i;
                    break;
                }
        }
        const SMulticastMembership membership(join, leave, nodeId, interfaceAddress, joinUnit, leaveUnit, version,
                                              filter, sources);
        if (position >= 0) {
            bool duplicate = false;
            // Only the memberships of this member can be duplicates.
            QHash<QString, QList<qsizetype>> &byMember = memberIndex[position];
            // Filled the first time a line meets this group, from the memberships it already has.
            // Later additions are entered by hand below, so the positions stay right as long as
            // memberships are only appended.
            if (byMember.isEmpty())
                for (qsizetype k = 0; k < working.at(position).memberships.size(); ++k)
                    byMember[working.at(position).memberships.at(k).nodeId.toCaseFolded()].append(k);
            for (qsizetype k : byMember.value(member.toCaseFolded())) {
                const SMulticastMembership &m = working.at(position).memberships.at(k);
                const double mJoin = m.joinTime * multicastUnitSeconds(m.joinUnit);
                const double mLeave = m.leaveTime * multicastUnitSeconds(m.leaveUnit);
                // Times are compared in seconds with a small tolerance, so the same moment given
                // in two units counts as equal. A duplicate is skipped without a message, and
                // memberFileText() follows the same rule.
                if (m.nodeId.compare(member, Qt::CaseInsensitive) == 0 && std::fabs(mJoin - joinSeconds) < 1e-9
                    && std::fabs(mLeave - leaveSeconds) < 1e-9) {
                    duplicate = true;
                    break;
                }
            }
            if (!duplicate) {
                // The size before the append is the position the new membership will have, so this
                // line must come before the next one.
                byMember[nodeId.toCaseFolded()].append(working.at(position).memberships.size());
                working[position].memberships.append(membership);
            }
        } else {
            SMulticastGroup added;
            added.address = key;
            added.addressKind = groupAddressKind(group);
            added.memberships.append(membership);
            working.append(added);
            // Both lists must grow together, because a position in one is used in the other. The
            // hash may start empty: the first later line for this group fills it from the
            // membership just added.
            memberIndex.append(QHash<QString, QList<qsizetype>>());
        }
    }

    // Nothing before this point has touched the scenario's table or m_groups, so a refused file
    // leaves both as they were. From here on the read can no longer fail.
    SMulticastGroupTable table;
    for (const SMulticastGroup &g : std::as_const(working))
        table.insert(g.address, g.memberships);
    if (scenario)
        scenario->setMulticastGroupTable(table);
    m_groups = working;
    m_ui->multicastAddressLineEdit->setEnabled(true);
    m_ui->configureFrame->setEnabled(true);
    m_ui->memberTableWidget->setEnabled(true);
    m_ui->addRowButton->setEnabled(true);
    m_ui->deleteRowButton->setEnabled(true);
    m_ui->deleteGroupButton->setEnabled(true);
    if (m_ui->memberTableWidget->rowCount() > 0)
        m_ui->memberTableWidget->selectRow(m_ui->memberTableWidget->rowCount() - 1);
    return true;
}

// ---- the ordered table ----

void SMulticastGroupTable::insert(const QString &address, const QList<SMulticastMembership> &memberships)
{
    // A known address keeps its place in the order and only has its list replaced; a second entry
    // in m_keys would make loops over the keys visit the group twice.
    if (!m_lists.contains(address))
        m_keys.append(address);
    m_lists.insert(address, memberships);
}

QList<SMulticastMembership> *SMulticastGroupTable::find(const QString &address)
{
    const auto it = m_lists.find(address);
    // Null for an unknown address. The pointer leads into the table, so use it before the table is
    // next changed.
    return it == m_lists.end() ? nullptr : &it.value();
}

void SMulticastGroupTable::remove(const QString &address)
{
    // The key goes only when a list was removed, which keeps m_keys and m_lists holding the same
    // addresses.
    if (m_lists.remove(address))
        m_keys.removeOne(address);
}

void SMulticastGroupTable::clear()
{
    m_keys.clear();
    m_lists.clear();
}

// ---- catalogue look-up ----

void SMulticast::nodeInterfaceAddresses(const QString &nodeId, const QString &groupText, QStringList &out) const
{
    // A node's IPv6 map holds an address with ":", its IPv4 map one with ".".
    const QList<QMap<QString, QString>> maps = m_nodeInterfaceVersions.values(nodeId);
    // The first address with a ":" or "." settles the family: 2 for IPv6, 1 for IPv4. A map whose
    // addresses have neither gives 0 and is judged by its position below.
    auto familyOf = [](const QMap<QString, QString> &map) {
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it.key() == QLatin1String("All Interfaces"))
                continue;
            if (it.key().contains(QLatin1Char(':')))
                return 2;
            if (it.key().contains(QLatin1Char('.')))
                return 1;
        }
        return 0;
    };
    int wanted = 0;
    // The text need not be a whole address: memberFileText() passes just "ff" or "." to ask for a
    // family. Text with neither sign adds nothing to the output.
    if (groupText.contains(QLatin1String("ff"), Qt::CaseInsensitive))
        wanted = 2;
    else if (groupText.contains(QLatin1Char('.')))
        wanted = 1;
    if (wanted == 0)
        return;
    // values() lists the IPv6 map (inserted last) first.
    for (qsizetype i = 0; i < maps.size(); ++i) {
        const int family = familyOf(maps.at(i));
        // A map of unknown family counts as IPv6 only when it is the first of two; on its own it
        // is taken as IPv4.
        const bool isIpv6Map = family == 2 || (family == 0 && maps.size() == 2 && i == 0);
        if ((wanted == 2) == isIpv6Map) {
            // The keys include "All Interfaces", so the caller gets that entry together with the
            // addresses.
            out.append(maps.at(i).keys());
            return;
        }
    }
}

// ---- proposals ----

bool SMulticast::nextIpv4GroupAddress(QString &text)
{
    // The search begins at the given address itself, which is therefore the answer when it is
    // free. Empty text begins at 224.0.1.0.
    QString start = text.isEmpty() ? QStringLiteral("224.0.1.0") : text;
    const QStringList parts = start.split(QLatin1Char('.'));
    quint64 number = 0;
    if (parts.size() == 4) {
        for (const QString &part : parts)
            number = (number << 8) | (part.toUInt() & 0xff);
    }
    // Below the multicast range (or unreadable) the search starts where Add does.
    if (parts.size() != 4 || number < (224ULL << 24))
        number = (224ULL << 24) | (1ULL << 8);
    auto padded = [](quint64 n) {
        QString t = QStringLiteral("%1.%2.%3.%4").arg((n >> 24) & 0xff).arg((n >> 16) & 0xff).arg((n >> 8) & 0xff).arg(n & 0xff);
        padIpv4Address(t);
        return t;
    };
    // Candidates are in padded form and these addresses are compared as stored, so both lists must
    // hold IPv4 groups padded for a taken one to be recognised.
    QSet<QString> taken;
    for (const QString &address : std::as_const(m_groupAddresses))
        taken.insert(address.toLower());
    for (const SMulticastGroup &group : std::as_const(m_groups))
        taken.insert(group.address.toLower());
    constexpr quint64 last = (239ULL << 24) | 0xffffffULL;
    while (number <= last) {
        const QString candidate = padded(number);
        if (!taken.contains(candidate.toLower())) {
            text = candidate;
            return true;
        }
        ++number;
    }
    refuse(QStringLiteral("No more IPV4 multicast group address left to add"));
    return false;
}

bool SMulticast::nextIpv6GroupAddress(QString &text)
{
    Ipv6Address bytes = IO_QStringToIpv6Address(text.isEmpty() ? QStringLiteral("ff12::") : text);
    auto scopeOk = [](unsigned char second) {
        const int scope = second & 0x0f;
        return scope == 1 || scope == 2 || scope == 4 || scope == 5 || scope == 8 || scope == 14;
    };
    // Writes eight groups of four lower-case hex digits, the form that expandIPv6Address() and
    // toLower() give the taken addresses, so plain text comparison works. The bytes 0xff and 0x12
    // become "ff12".
    auto format = [](const Ipv6Address &a) {
        QString t;
        for (int i = 0; i < 16; i += 2) {
            if (i)
                t += QLatin1Char(':');
            t += QStringLiteral("%1").arg((a[i] << 8) | a[i + 1], 4, 16, QLatin1Char('0'));
        }
        return t;
    };
    QSet<QString> taken;
    for (const QString &address : std::as_const(m_groupAddresses)) {
        QString expanded = address;
        expandIPv6Address(expanded);
        taken.insert(expanded.toLower());
    }
    for (const SMulticastGroup &group : std::as_const(m_groups)) {
        QString expanded = group.address;
        expandIPv6Address(expanded);
        taken.insert(expanded.toLower());
    }
    // The step past an invalid scope moves the second byte on, so every
    // candidate is tried once; the loop ends at the last flags and scope.
    for (;;) {
        if (bytes[0] == 0xff && scopeOk(bytes[1])) {
            const QString candidate = format(bytes);
            if (!taken.contains(candidate)) {
                text = candidate;
                return true;
            }
            // Adds 1 to the last 14 bytes taken as one number. A byte that wraps to 0 passes the
            // carry to the one before it: an ending of 00ff becomes 0100. The first two bytes are
            // not touched, so i falls below 2 only when the whole range of this scope is used up.
            int i = 15;
            while (i >= 2 && ++bytes[i] == 0)
                --i;
            if (i >= 2)
                continue;
        }
        // The carry reached the second byte (or the start had no valid
        // scope): step flags and scope on to the next valid scope.
        for (;;) {
            // A start outside ff00::/8 cannot be stepped into the range, and after 0xff there is
            // no further second byte. Both end the search.
            if (bytes[0] != 0xff || bytes[1] == 0xff) {
                refuse(QStringLiteral("No more IPV6 multicast group address left to add"));
                return false;
            }
            const int scope = bytes[1] & 0x0f;
            const int flags = bytes[1] >> 4;
            // Scope 15 moves on to scope 0 of the next flags, any other scope to the next one.
            // From 0x12 the step gives 0x13, which is not valid, and then 0x14, which is.
            bytes[1] = scope == 15 ? (unsigned char)(((flags + 1) << 4) | 0) : (unsigned char)((flags << 4) | (scope + 1));
            // A new scope is searched from its lowest address, so the bytes left over from the old
            // one are cleared.
            for (int k = 2; k < 16; ++k)
                bytes[k] = 0;
            if (scopeOk(bytes[1]))
                break;
        }
    }
}

// ---- upkeep ----

void SMulticast::removeNode(SMulticastGroupTable *table, SNode3D *node)
{
    if (!table || !node)
        return;
    const QString id = QString::number(node->id());
    for (const QString &address : table->keys()) {
        QList<SMulticastMembership> *list = table->find(address);
        // Runs backwards, so that removing an entry does not shift those still to be looked at. A
        // group that loses its last membership stays in the table with an empty list.
        for (qsizetype i = list->size() - 1; i >= 0; --i)
            if (list->at(i).nodeId == id)
                list->removeAt(i);
    }
}

void SMulticast::removeInterface(SMulticastGroupTable *table, SInterface *interface)
{
    if (!table || !interface || !interface->node())
        return;
    SAbstractPoint *node = interface->node();
    const QString id = QString::number(node->id());
    // Only a node that still has memberships is looked at: a node being
    // torn down has had its memberships removed already.
    bool member = false;
    for (const QList<SMulticastMembership> &list : std::as_const(*table))
        for (const SMulticastMembership &m : list)
            member = member || m.nodeId == id;
    if (!member)
        return;
    bool ipv4 = false;
    bool ipv6 = false;
    QList<SInterface *> interfaces;
    node->collectInterfaces(interfaces);
    for (SInterface *other : std::as_const(interfaces)) {
        // The interface being removed may still be in the node's list; it must not count, or its
        // family would seem to remain.
        if (!other || other == interface)
            continue;
        const QString protocol = other->effectiveVariable(QStringLiteral("NETWORK-PROTOCOL"));
        if (protocol == QLatin1String("IP") || protocol == QLatin1String("NONE"))
            ipv4 = true;
        else if (protocol == QLatin1String("IPv6"))
            ipv6 = true;
        else if (protocol == QLatin1String("DUAL-IP"))
            ipv4 = ipv6 = true;
    }
    for (const QString &address : table->keys()) {
        const int kind = groupAddressKind(address);
        // The node stays in a group while another of its interfaces has the group's family. If a
        // node has one "IP" and one "IPv6" interface and the latter goes, its memberships in IPv6
        // groups are removed and those in IPv4 groups stay. A group with an invalid address has
        // kind 0 and does not keep the node.
        const bool stays = (kind == 1 && ipv4) || (kind == 2 && ipv6);
        if (stays)
            continue;
        QList<SMulticastMembership> *list = table->find(address);
        for (qsizetype i = list->size() - 1; i >= 0; --i)
            if (list->at(i).nodeId == id)
                list->removeAt(i);
    }
}

// ---- writing ----

QString SMulticast::memberTimeText(double value)
{
    // Shortest round trip, in the C locale: the reader gives back the very
    // value (a fixed six digits would turn 1234567 into 1234570).
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString SMulticast::memberFileText(QStringList &errors, QStringList &warnings)
{
    S3DVisualizerScenario *scenario = targetScenario();
    const SMulticastGroupTable *table = scenario ? scenario->multicastGroupTable() : nullptr;
    // Empty text without an error: writeMemberFile() takes that as having no memberships to write.
    if (!table)
        return QString();
    // The checks below need the catalogue as it is now, since nodes and interfaces may have
    // changed after the memberships were made.
    loadScenarioNodes();
    QSet<QString> nodeIds;
    for (SNode3D *node : scenario->nodes())
        if (node)
            nodeIds.insert(QString::number(node->id()));
    const QSet<QString> ipv4Ids(m_ipv4NodeIds.cbegin(), m_ipv4NodeIds.cend());
    const QSet<QString> ipv6Ids(m_ipv6NodeIds.cbegin(), m_ipv6NodeIds.cend());
    auto unitCode = [](const QString &name) -> QString {
        return timeUnitNames().contains(name) ? timeUnitToSuffix(name) : QString();
    };
    // The reader splits lines at blanks and gives quotes a meaning, so a member or group holding
    // either would come back as different fields.
    auto plainField = [](const QString &text) {
        for (QChar c : text)
            if (c.isSpace() || c == QLatin1Char('"') || c.unicode() < 0x20)
                return false;
        return !text.isEmpty();
    };
    QString text;
    for (const QString &group : table->keys()) {
        const QList<SMulticastMembership> memberships = table->value(group);
        const int kind = groupAddressKind(group);
        // The reader's duplicate rule, so a dropped line is no surprise;
        // kept by member so a large group stays linear.
        QHash<QString, QList<std::pair<double, double>>> seen;
        for (const SMulticastMembership &m : memberships) {
            const bool wholeNode = m.interfaceAddress == QLatin1String("All Interfaces");
            // The reverse of the reader's choice: a bare node id is read back as "All Interfaces",
            // an address as that one interface.
            const QString member = wholeNode ? m.nodeId : m.interfaceAddress;
            // Only records the reason; each caller must continue with the next membership. One
            // such error makes writeMemberFile() return false, although the remaining lines are
            // still written.
            auto leaveOut = [&](const QString &why) {
                errors.append(QStringLiteral("Error: multicast membership of %1 in group %2 was not written: %3")
                                  .arg(member, group, why));
            };
            if (!plainField(member) || !plainField(group)) {
                leaveOut(QStringLiteral("the member or the group is empty or holds a blank, a quote or a line break."));
                continue;
            }
            if (kind == 0) {
                leaveOut(QStringLiteral("the group address is not a valid multicast address."));
                continue;
            }
            // A whole node needs its id in the scenario. A single interface needs its address in
            // the node's catalogue entry, where an empty version means that it is not there.
            if (wholeNode ? !nodeIds.contains(m.nodeId) : (member == QLatin1String("N/A") || interfaceIgmpVersion(m.nodeId, member).isEmpty())) {
                leaveOut(QStringLiteral("the node or interface is no longer in the scenario or has no address."));
                continue;
            }
            if (wholeNode) {
                bool ok = false;
                member.toInt(&ok);
                // The reader refuses a node id that is not a number or has no interface of the
                // group's family, so such a line is kept out of the file.
                const QSet<QString> &family = kind == 2 ? ipv6Ids : ipv4Ids;
                if (!ok || !family.contains(member)) {
                    leaveOut(QStringLiteral("the node has no interface of the group's family."));
                    continue;
                }
            } else {
                QStringList addresses;
                // Only the family of the group matters here, so "ff" or "." is passed in place of
                // the address.
                nodeInterfaceAddresses(m.nodeId, kind == 2 ? QStringLiteral("ff") : QStringLiteral("."), addresses);
                if (!addresses.contains(member)) {
                    leaveOut(QStringLiteral("the interface is not of the group's family."));
                    continue;
                }
            }
            const QString joinCode = unitCode(m.joinUnit);
            const QString leaveCode = unitCode(m.leaveUnit);
            if (joinCode.isEmpty() || !std::isfinite(m.joinTime)) {
                leaveOut(QStringLiteral("the join time or its unit is not valid."));
                continue;
            }
            // The line follows the version the scenario gives now, not the one stored in the
            // membership, because the reader will judge it by the scenario's. A difference only
            // causes a warning, and an empty stored version counts as 2.
            const QString version = interfaceIgmpVersion(m.nodeId, m.interfaceAddress);
            const bool version3 = version == QLatin1String("3");
            const QString recorded = m.igmpVersion.isEmpty() ? QStringLiteral("2") : m.igmpVersion;
            if (recorded != (version3 ? QStringLiteral("3") : QStringLiteral("2")))
                warnings.append(QStringLiteral("Warning: multicast membership of %1 in group %2 is written for IGMP "
                                               "version %3, which the scenario now gives it.")
                                    .arg(member, group, version3 ? QStringLiteral("3") : QStringLiteral("2")));
            const double joinSeconds = m.joinTime * multicastUnitSeconds(m.joinUnit);
            // Version 3 lines carry no leave time; it stays 0 for the duplicate check, as it does
            // when the line is read back.
            double leaveSeconds = 0.0;
            QString line = member + QLatin1Char(' ') + group + QLatin1Char(' ') + memberTimeText(m.joinTime) + joinCode
                + QLatin1Char(' ');
            if (!version3) {
                if (leaveCode.isEmpty() || !std::isfinite(m.leaveTime)) {
                    leaveOut(QStringLiteral("the leave time or its unit is not valid."));
                    continue;
                }
                leaveSeconds = m.leaveTime * multicastUnitSeconds(m.leaveUnit);
                // The same order rule as in the reader, with 0 exempt, because a single refused
                // line would make it reject the whole file.
                if (leaveSeconds < joinSeconds && leaveSeconds != 0.0) {
                    leaveOut(QStringLiteral("the leave time is before the join time."));
                    continue;
                }
                line += memberTimeText(m.leaveTime) + leaveCode + QLatin1Char(' ');
            } else {
                QString filter = m.filterMode.toUpper();
                QString sources = m.sources;
                if (filter != QLatin1String("INCLUDE") && filter != QLatin1String("EXCLUDE")) {
                    warnings.append(QStringLiteral("Warning: multicast membership of %1 in group %2 has no filter mode; "
                                                   "it is written as EXCLUDE without sources.")
                                        .arg(member, group));
                    // The reader accepts only INCLUDE or EXCLUDE for version 3. In IGMPv3, EXCLUDE
                    // with no sources accepts traffic from any source, which is what a version 2
                    // join does. The sources are cleared because with this mode they would be shut
                    // out.
                    filter = QStringLiteral("EXCLUDE");
                    sources.clear();
                }
                // Blanks are fine here, as the reader joins the remaining fields again. A quote
                // would change how they are split, and a line break would start a new line.
                if (sources.contains(QLatin1Char('"')) || sources.contains(QLatin1Char('\n'))
                    || sources.contains(QLatin1Char('\r'))) {
                    leaveOut(QStringLiteral("the sources hold a quote or a line break."));
                    continue;
                }
                line += filter + QLatin1Char(' ') + sources;
            }
            bool duplicate = false;
            // As the reader: the line's member against the node ids of the
            // memberships before it.
            for (const auto &[join, leave] : seen.value(member.toCaseFolded()))
                if (std::fabs(join - joinSeconds) < 1e-9 && std::fabs(leave - leaveSeconds) < 1e-9)
                    duplicate = true;
            // Dropped without an error or warning, since the reader would skip the line anyway.
            if (duplicate)
                continue;
            seen[m.nodeId.toCaseFolded()].append({joinSeconds, leaveSeconds});
            text += line + QLatin1Char('\n');
        }
    }
    return text;
}

bool SMulticast::writeMemberFile(const QString &basePath, QStringList *errors)
{
    // The memberships follow the scenario's nodes and versions first.
    refreshAndApply();
    QStringList problems;
    QStringList warnings;
    const QString text = memberFileText(problems, warnings);
    const QString path = basePath + QStringLiteral(".member");
    // Taken before the file is touched: memberships left out already make the result false, while
    // warnings do not. The file is still written with the lines that passed.
    bool ok = problems.isEmpty();
    if (text.isEmpty()) {
        // With no lines left, a file from an earlier save is removed, so its old memberships are
        // not read again. When there is no such file, nothing needs doing.
        if (QFileInfo::exists(path) && !QFile::remove(path)) {
            problems.append(QStringLiteral("Error: %1 could not be removed.").arg(path));
            ok = false;
        }
    } else {
        BUFSaveFile file(path);
        const QByteArray bytes = text.toUtf8();
        // Opening, writing the full length and committing must all succeed; a short write counts
        // as a failure and the commit is then not tried.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            problems.append(QStringLiteral("Error: %1 could not be written: %2").arg(path, file.errorString()));
            ok = false;
        }
    }
    // A caller that passes a list gets the errors first and then the warnings, and must show them
    // itself; otherwise they go to the error log.
    if (errors)
        *errors << problems << warnings;
    else
        for (const QString &line : std::as_const(problems) + warnings)
            logError(line);
    return ok;
}

void SMulticast::removeMemberFile(const QString &basePath)
{
    // Takes the path without its suffix, as writeMemberFile() does. A missing file is no error,
    // and the result of the removal is not reported.
    const QString path = basePath + QStringLiteral(".member");
    if (QFileInfo::exists(path))
        QFile::remove(path);
}
