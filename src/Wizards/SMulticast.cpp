#include "Wizards/SMulticast.h"

#include "ConfigFileParser/AddressStrings.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/S3DGui.h"
#include "Visualizer/S3DVisualizerScenario.h"
#include "Visualizer/SInterface.h"
#include "Visualizer/SNode3D.h"
#include "Visualizer/SVisualizerApp.h"

#include <QFile>
#include <QLineEdit>
#include <QSet>
#include <QRegularExpression>
#include <QTextStream>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Letter codes in the order the reader tries them, with unit names and
// their length in seconds.
struct SMulticastUnit
{
    const char *code;
    const char *name;
    double seconds;
};
constexpr SMulticastUnit kMulticastUnits[] = {
    {"NS", "nano-seconds", 1e-9}, {"US", "micro-seconds", 1e-6}, {"MS", "milli-seconds", 1e-3},
    {"S", "seconds", 1.0},        {"M", "minutes", 60.0},        {"H", "hours", 3600.0},
    {"D", "days", 86400.0}};

double multicastUnitSeconds(const QString &name)
{
    for (const SMulticastUnit &u : kMulticastUnits)
        if (name == QLatin1String(u.name))
            return u.seconds;
    return 1.0;
}

// Reads a time field; false when its unit is unknown.
bool multicastReadTime(const QString &field, double &number, QString &unit)
{
    for (const SMulticastUnit &u : kMulticastUnits) {
        const QString code = QLatin1String(u.code);
        if (field.contains(code, Qt::CaseInsensitive)) {
            QString rest = field;
            rest.remove(code, Qt::CaseInsensitive);
            bool ok = false;
            number = rest.toDouble(&ok);
            if (!ok || !std::isfinite(number))
                number = 0.0;
            unit = QLatin1String(u.name);
            return true;
        }
    }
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
    QString padded = text;
    SMulticast::padIpv4Address(padded);
    return padded;
}

} // namespace

SMulticast::SMulticast(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Multicast Group Editor"));
    auto *layout = new QVBoxLayout(this);
    m_fileLineEdit = new QLineEdit(this);
    m_fileLineEdit->setObjectName(QStringLiteral("MulticastFile_lineEdit"));
    m_fileLineEdit->setReadOnly(true);
    layout->addWidget(m_fileLineEdit);
}

SMulticast::~SMulticast() = default;

void SMulticast::setScenario(S3DVisualizerScenario *scenario)
{
    m_scenario = scenario;
    m_hasScenario = scenario != nullptr;
}

S3DVisualizerScenario *SMulticast::targetScenario() const
{
    if (m_hasScenario)
        return m_scenario.data();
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
    if (app && app->gui()->isBatchMode()) {
        app->gui()->writeToErrorLog(text, false);
        return;
    }
    SMessageBox::critical(this, QStringLiteral("Kelio"), text);
}

bool SMulticast::isValidMulticastAddress(const QString &text)
{
    if (text.contains(QLatin1Char(':'))) {
        if (!text.startsWith(QLatin1String("ff"), Qt::CaseInsensitive) || text.contains(QLatin1Char('.')))
            return false;
        const Ipv6Address bytes = IO_QStringToIpv6Address(text);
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
        if (i == 0 ? (value < 224 || value > 239) : value > 255)
            return false;
    }
    return true;
}

int SMulticast::groupAddressKind(const QString &text)
{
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
        const int n = 6 - int(halves.at(0).count(QLatin1Char(':'))) - int(halves.at(1).count(QLatin1Char(':')));
        QString rebuilt = halves.at(0) + QLatin1Char(':');
        for (int i = 0; i < n; ++i)
            rebuilt += QStringLiteral("0000:");
        rebuilt += halves.at(1);
        text = rebuilt;
    }
    QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() == 8) {
        for (QString &part : parts)
            while (part.size() < 4)
                part.prepend(QLatin1Char('0'));
        text = parts.join(QLatin1Char(':'));
    }
}

void SMulticast::loadScenarioNodes()
{
    m_ipv4NodeIds.clear();
    m_ipv6NodeIds.clear();
    m_nodeInterfaceVersions.clear();
    S3DVisualizerScenario *scenario = targetScenario();
    if (!scenario)
        return;
    const QList<SAbstractComponent *> devices = scenario->componentsOfType(0);
    for (SAbstractComponent *component : devices) {
        auto *node = qobject_cast<SNode3D *>(component);
        if (!node)
            continue;
        const QString id = QString::number(node->id());
        QString nodeVersion = node->effectiveVariable(QStringLiteral("IGMP-VERSION"));
        if (nodeVersion.isEmpty())
            nodeVersion = QStringLiteral("2");
        QMap<QString, QString> v4;
        QMap<QString, QString> v6;
        QList<SInterface *> interfaces;
        node->collectInterfaces(interfaces);
        for (SInterface *interface : std::as_const(interfaces)) {
            if (!interface)
                continue;
            const QString protocol = interface->effectiveVariable(QStringLiteral("NETWORK-PROTOCOL"));
            if (protocol.isEmpty())
                continue;
            QString version = interface->effectiveVariable(QStringLiteral("IGMP-VERSION"));
            if (version.isEmpty())
                version = QStringLiteral("2");
            const QString address = interface->addressText();
            auto addId = [&id](QStringList &list) {
                if (!list.contains(id))
                    list.append(id);
            };
            if (protocol == QLatin1String("IP") || protocol == QLatin1String("NONE")) {
                addId(m_ipv4NodeIds);
                v4.insert(address, version);
            } else if (protocol == QLatin1String("IPv6")) {
                addId(m_ipv6NodeIds);
                v6.insert(address, version);
            } else if (protocol == QLatin1String("DUAL-IP")) {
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
        auto allInterfaces = [&nodeVersion](QMap<QString, QString> &map) {
            if (map.isEmpty())
                return;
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
    loadScenarioNodes();

    // Working table: the editor's groups in order, then the file's new ones.
    QList<SMulticastGroup> working = m_groups;
    QSet<QString> known;
    for (auto it = m_nodeInterfaceVersions.cbegin(); it != m_nodeInterfaceVersions.cend(); ++it)
        for (auto a = it.value().cbegin(); a != it.value().cend(); ++a)
            known.insert(a.key());

    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = multicastSplitFields(line);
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
        if (isId && scenario) {
            for (SNode3D *node : scenario->nodes()) {
                if (node && node->id() == memberId) {
                    nodeId = member;
                    interfaceAddress = QStringLiteral("All Interfaces");
                    found = true;
                    break;
                }
            }
        }
        if (!found && known.contains(member)) {
            interfaceAddress = member;
            for (auto it = m_nodeInterfaceVersions.cbegin(); it != m_nodeInterfaceVersions.cend(); ++it)
                if (it.value().contains(member)) {
                    nodeId = it.key();
                    break;
                }
            found = true;
        }
        if (!found) {
            refuse(QStringLiteral("Node ID/Interface Address is not valid or number of nodes are less in the "
                                  "scenario than in the .member file"));
            return false;
        }
        const QString version = interfaceIgmpVersion(nodeId, interfaceAddress);
        if (group.contains(QLatin1Char(':'))) {
            if (m_ipv6NodeIds.isEmpty()) {
                refuse(QStringLiteral("There is no Ipv6/Dual-IP Node in the Scenario."));
                return false;
            }
            if (!m_ipv6NodeIds.contains(member) && !known.contains(member)) {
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
            if (!m_ipv4NodeIds.contains(member) && !known.contains(member)) {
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
        const double joinSeconds = join * multicastUnitSeconds(joinUnit);
        double leave = 0.0;
        QString leaveUnit = QStringLiteral("seconds");
        QString filter = QStringLiteral("Select Filter Mode");
        QString sources;
        const bool version2 = version.isEmpty() || version == QLatin1String("2");
        if (f.size() == 4 && version2) {
            if (!multicastReadTime(f.at(3), leave, leaveUnit)) {
                refuse(QStringLiteral("Incorrect Time Unit in the the .member File"));
                return false;
            }
            const double leaveSeconds = leave * multicastUnitSeconds(leaveUnit);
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
            for (int i = 4; i < f.size(); ++i)
                sources += f.at(i) + QLatin1Char(' ');
            sources.replace(QLatin1Char(','), QLatin1Char(' '));
        }
        const double leaveSeconds = leave * multicastUnitSeconds(leaveUnit);

        QString key = group;
        int position = -1;
        if (group.contains(QLatin1Char('.'))) {
            key = multicastCanonicalIpv4(group);
            for (int i = 0; i < working.size(); ++i)
                if (multicastCanonicalIpv4(working.at(i).address) == key) {
                    position = i;
                    break;
                }
        } else {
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
            for (const SMulticastMembership &m : std::as_const(working.at(position).memberships)) {
                const double mJoin = m.joinTime * multicastUnitSeconds(m.joinUnit);
                const double mLeave = m.leaveTime * multicastUnitSeconds(m.leaveUnit);
                if (m.nodeId.compare(member, Qt::CaseInsensitive) == 0 && std::fabs(mJoin - joinSeconds) < 1e-9
                    && std::fabs(mLeave - leaveSeconds) < 1e-9) {
                    duplicate = true;
                    break;
                }
            }
            if (!duplicate)
                working[position].memberships.append(membership);
        } else {
            SMulticastGroup added;
            added.address = key;
            added.addressKind = groupAddressKind(group);
            added.memberships.append(membership);
            working.append(added);
        }
    }

    SMulticastGroupTable table;
    for (const SMulticastGroup &g : std::as_const(working))
        table.insert(g.address, g.memberships);
    if (scenario)
        scenario->setMulticastGroupTable(table);
    m_groups = working;
    return true;
}
