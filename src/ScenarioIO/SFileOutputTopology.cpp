// The topology block (subnets, satellites, point-to-point and ATM links in
// network order) and the hierarchy section of the ".config" file.

#include "ScenarioIO/SFileOutputHandler.h"

#include "Visualizer/Elements/SModVariableEntry.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSatellite.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SSwitch3D.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A dotted IPv4 text of four decimal parts 0 to 255, as a 32-bit value.
bool topologyParseDottedQuad(const QString &text, quint32 &value)
{
    // The split keeps empty parts, so "1..2.3" yields four parts and is refused by the empty-part
    // test below, not by this count.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint32 result = 0;
    for (const QString &part : parts) {
        // At most three characters per part keeps the conversion below far from overflow. Leading
        // zeros pass and are read as decimal, so "010" counts as 10.
        if (part.isEmpty() || part.size() > 3)
            return false;
        // toUInt() alone would also take a plus sign or surrounding blanks, so the digits are
        // checked one by one first.
        for (QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        const uint octet = part.toUInt();
        if (octet > 255)
            return false;
        result = (result << 8) | octet;
    }
    // The output is set only on success; a refused text leaves the caller's value as it was.
    value = result;
    return true;
}

// Host bits of a contiguous IPv4 mask (32 for 0.0.0.0); -1 for a text that
// is no such mask.
int topologyMaskHostBits(const QString &mask)
{
    quint32 value = 0;
    if (!topologyParseDottedQuad(mask.trimmed(), value))
        return -1;
    const quint32 hosts = ~value;
    // Contiguous: the host part is a run of low bits.
    if ((hosts & (hosts + 1)) != 0)
        return -1;
    int bits = 0;
    for (quint32 h = hosts; h; h >>= 1)
        ++bits;
    return bits;
}

// An IPv6 text that stays one token: hexadecimal digits, ":" and "."
// (an embedded IPv4 tail), at least one ":".
bool topologyIsIpv6Text(const QString &text)
{
    if (!text.contains(QLatin1Char(':')))
        return false;
    for (QChar c : text) {
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!hex && c != QLatin1Char(':') && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

// Whether an interface address can stand in a qualifier: one word with no
// bracket or comment sign.
bool topologyIsQualifierWord(const QString &text)
{
    if (text.isEmpty())
        return false;
    // A qualifier is written as "[ a b ] ", with blanks between its words, so a blank or bracket
    // inside an address would change where a word or the qualifier ends.
    for (QChar c : text)
        if (c.isSpace() || c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('#')
            || c == QLatin1Char('"') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

// A name or path that the COMPONENT reader can take back between quotes.
bool topologyIsQuotable(const QString &text)
{
    // The line and paragraph separators 0x2028 and 0x2029 are not in the control category, so they
    // are named separately. An empty text passes.
    for (QChar c : text)
        if (c == QLatin1Char('"') || c == QLatin1Char('#') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
            || c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029))
            return false;
    return true;
}

QString topologyIdText(int id)
{
    // Ids are written as unsigned 32-bit values, so -1 comes out as 4294967295. Member lists built
    // through formatIdRanges() use the same view, which keeps an id spelled alike in both.
    return QString::number(quint32(id));
}

// How the hierarchy section names a hierarchy in its messages.
QString topologyHierarchyLabel(const SHierarchy *hierarchy)
{
    return QStringLiteral("Hierarchy %1 (%2)").arg(hierarchy->name(), topologyIdText(hierarchy->id()));
}

} // namespace

// ---- shared texts -------------------------------------------------------------

QString SFileOutputHandler::formatIdRanges(QList<quint32> ids)
{
    // The list is a copy, so sorting it leaves the caller's list alone. Duplicates must go before
    // the runs are sought, since a repeated id would break a run; writeSatellites() relies on this
    // because it adds the satellite once per link.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    QString text;
    qsizetype i = 0;
    while (i < ids.size()) {
        qsizetype j = i;
        // Both sides are widened to 64 bits so that adding 1 to the largest id cannot wrap to 0.
        while (j + 1 < ids.size() && quint64(ids.at(j + 1)) == quint64(ids.at(j)) + 1)
            ++j;
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        // Only runs of three or more ids are shortened; a pair is written as two ids. For example
        // 6, 1, 3, 2, 5 becomes "1 thru 3, 5, 6".
        if (j - i >= 2) {
            text += QString::number(ids.at(i)) + QStringLiteral(" thru ") + QString::number(ids.at(j));
        } else {
            text += QString::number(ids.at(i));
            if (j > i)
                text += QStringLiteral(", ") + QString::number(ids.at(j));
        }
        i = j + 1;
    }
    return text;
}

QString SFileOutputHandler::formatIdSet(const QSet<qint32> &ids)
{
    // A QSet has no fixed order, so the ids are sorted to make equal sets give equal text. There
    // are no ranges here and the ids stay signed: {3, 1, 2} becomes "1,2,3".
    QList<qint32> sorted(ids.cbegin(), ids.cend());
    std::sort(sorted.begin(), sorted.end());
    QStringList parts;
    parts.reserve(sorted.size());
    for (qint32 id : std::as_const(sorted))
        parts.append(QString::number(id));
    return parts.join(QLatin1Char(','));
}

bool SFileOutputHandler::networkToken(const QString &addressText, const QString &mask, const QString &prefixLength,
                                      QString &token, QString &error)
{
    // Both outputs are reset first. The callers in this file ignore the return value and test
    // whether the error text is empty, so every failing path has to fill it; the token is set only
    // at the very end.
    token.clear();
    error.clear();
    QString ipv4;
    QString ipv6;
    const QStringList parts = addressText.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &raw : parts) {
        const QString part = raw.trimmed();
        if (part.isEmpty())
            continue;
        if (part.contains(QLatin1Char(':'))) {
            // One address per family is allowed, in either order. A second IPv6 address is refused
            // just like a malformed one, and the IPv4 branch does the same.
            if (!ipv6.isEmpty() || !topologyIsIpv6Text(part)) {
                error = QStringLiteral("\"%1\" is no network address").arg(addressText);
                return false;
            }
            ipv6 = part;
        } else {
            quint32 value = 0;
            if (!ipv4.isEmpty() || !topologyParseDottedQuad(part, value)) {
                error = QStringLiteral("\"%1\" is no network address").arg(addressText);
                return false;
            }
            ipv4 = part;
        }
    }
    if (ipv4.isEmpty() && ipv6.isEmpty()) {
        // The error texts are clauses without a capital or full stop, because the callers place
        // them in the middle of their own sentences.
        error = addressText.trimmed().isEmpty() ? QStringLiteral("it has no network address")
                                                : QStringLiteral("\"%1\" is no network address").arg(addressText);
        return false;
    }
    QStringList tokens;
    if (!ipv4.isEmpty()) {
        // The mask is looked at only when there is an IPv4 address, and the prefix length only
        // when there is an IPv6 one, so a single-stack network may leave the other field empty.
        const int hostBits = topologyMaskHostBits(mask);
        if (hostBits < 0) {
            error = QStringLiteral("the mask \"%1\" is no contiguous IPv4 mask").arg(mask);
            return false;
        }
        tokens.append(QStringLiteral("N%1-%2").arg(hostBits).arg(ipv4));
    }
    if (!ipv6.isEmpty()) {
        bool ok = false;
        const QString trimmed = prefixLength.trimmed();
        // An empty or non-numeric prefix length clears ok and is reported with the same message as
        // a number out of range.
        const int prefix = trimmed.toInt(&ok);
        if (!ok || prefix < 0 || prefix > 128) {
            error = QStringLiteral("the prefix length \"%1\" lies outside 0 to 128").arg(prefixLength);
            return false;
        }
        // The prefix length is turned into host bits to match the IPv4 form: 64 gives "N64-", 128
        // gives "N0-".
        tokens.append(QStringLiteral("N%1-%2").arg(128 - prefix).arg(ipv6));
    }
    // The IPv4 word comes first whatever the order in the address text. A blank in the token
    // therefore means that both families are present, which writeLinks() tests for.
    token = tokens.join(QLatin1Char(' '));
    return true;
}

QString SFileOutputHandler::exactNumberText(double v)
{
    // A NaN never equals itself, so the round-trip search below could not succeed for it;
    // non-finite values are formatted directly.
    if (!std::isfinite(v))
        return QString::number(v, 'g', 6);
    // Takes the fewest digits, from six upwards, that read back as the same double. 0.1 is done at
    // six digits, while 1234567.5 fails at six and seven and is written in full at eight. This
    // keeps repeated saves and loads from shifting a value.
    for (int precision = 6; precision <= std::numeric_limits<double>::max_digits10; ++precision) {
        const QString text = QString::number(v, 'g', precision);
        if (text.toDouble() == v)
            return text;
    }
    return QString::number(v, 'g', std::numeric_limits<double>::max_digits10);
}

// ---- topology pass --------------------------------------------------------------

void SFileOutputHandler::writeSubnetsAndLinks(QTextStream &out)
{
    S3DVisualizerScenario *scenario = m_scenario.data();
    if (!scenario)
        return;
    // Guarded pointers are used because writing one element calls into other code; an element
    // destroyed in the meantime reads as null and is skipped in the loop.
    QList<QPointer<SAbstractComponent>> elements;
    // Of the nodes only satellites take part here, because a satellite writes a SUBNET line of its
    // own.
    for (SNode3D *node : scenario->nodes())
        if (qobject_cast<SSatellite *>(node))
            elements.append(node);
    for (SLink3D *link : scenario->links())
        elements.append(link);
    for (SSubnet3D *subnet : scenario->subnets())
        elements.append(subnet);
    // A stable sort keeps elements with the same order number in the order gathered above:
    // satellites, then links, then subnets. A null pointer sorts as 0.
    std::stable_sort(elements.begin(), elements.end(),
                     [](const QPointer<SAbstractComponent> &a, const QPointer<SAbstractComponent> &b) {
                         const int na = a ? a->networkOrderNumber() : 0;
                         const int nb = b ? b->networkOrderNumber() : 0;
                         return na < nb;
                     });
    // The list of networks whose parameters are already out belongs to one pass. Entries left from
    // an earlier save would make writeSubnets() skip parameters that the new file needs.
    m_writtenSubnets.clear();
    for (const QPointer<SAbstractComponent> &element : std::as_const(elements)) {
        if (!element)
            continue;
        advanceProgress();
        switch (element->type()) {
        case SComponentKind::Satellite:
            writeSatellites(qobject_cast<SSatellite *>(element.data()), out);
            break;
        case SComponentKind::WiredSubnet:
        case SComponentKind::WirelessSubnet:
            writeSubnets(qobject_cast<SSubnet3D *>(element.data()), out);
            break;
        case SComponentKind::Link:
        case SComponentKind::AtmLink:
            writeLinks(qobject_cast<SLink3D *>(element.data()), out);
            break;
        default:
            break;
        }
    }
}

// ---- subnets --------------------------------------------------------------------

bool SFileOutputHandler::writeSubnetLine(QPointer<SSubnet3D> subnet, QString &token, QTextStream &out)
{
    // Writes the start of a subnet's line and hands its token back for the qualifier. On failure
    // the token is empty, nothing has been written by this method, and the caller must leave out
    // the rest of the subnet.
    token.clear();
    if (!subnet)
        return false;
    SSubnetAddress *network = subnet->subnetAddress();
    QString error;
    if (!network) {
        error = QStringLiteral("it has no network");
    } else {
        // The return value is not needed: the error text is empty exactly when the token is valid,
        // and it also covers the case without a network above.
        networkToken(subnet->subnetAddressText(), network->mask(), network->prefixLength(), token, error);
    }
    if (!error.isEmpty()) {
        token.clear();
        reportError(QStringLiteral("%1: no SUBNET line, %2; its lines are left out.")
                        .arg(elementLabel(subnet.data()), error));
        return false;
    }
    // updateMembers() has to come before memberListText() so that the list is taken after the
    // update; writeSubnets() keeps the same order for its own emptiness test.
    subnet->updateMembers();
    const QString members = subnet->memberListText();
    if (network->kind() == SSubnetAddress::Unclassified)
        out << "#----------------Default Subnet -----------------\n";
    // The prefix has no trailing blank, so it joins the keyword below into "DUMMY-SUBNET" for a
    // subnet without links.
    if (subnet->links().isEmpty())
        out << "DUMMY-";
    // The line is left open on purpose: the caller ends it with "Default", with a position, or
    // with just the line break.
    out << "SUBNET " << token << ' ' << members << ' ';
    return true;
}

void SFileOutputHandler::writeSubnets(QPointer<SSubnet3D> subnet, QTextStream &out)
{
    S3DVisualizerScenario *scenario = m_scenario.data();
    if (!subnet || !scenario)
        return;
    // The hidden point-to-point subnet is only ever asked for, never made
    // here: a save leaves the model's element lists as they are.
    SSubnet3D *pointToPoint = scenario->subnetAddressManager()
        ? scenario->subnetAddressManager()->existingPointToPointSubnet()
        : nullptr;
    // Without an address manager or a point-to-point subnet the pointer is null, and since the
    // subnet was checked above the comparison is then false.
    const bool isPointToPoint = subnet.data() == pointToPoint;
    writeSectionComment(out, QStringLiteral(" [%1] ").arg(SAbstractComponent::typeNameOf(subnet->type())));

    QString token;
    QString qualifier;
    if (isPointToPoint) {
        // The point-to-point subnet gets lines only when it has both links and members; "{}" is
        // the text of an empty member list.
        if (subnet->links().isEmpty())
            return;
        subnet->updateMembers();
        if (subnet->memberListText() == QLatin1String("{}"))
            return;
        if (!writeSubnetLine(subnet, token, out))
            return;
        out << "Default\n";
        // A dual-IP subnet passes its two-word token bare, any other one passes it in brackets.
        // The trailing blank separates the qualifier from the key that follows.
        qualifier = subnet->networkProtocol() == QLatin1String("DUAL-IP") ? token
                                                                           : QStringLiteral("[ %1 ] ").arg(token);
        // Noting the token here means that a later subnet on the same network still gets its
        // SUBNET line but not a second set of parameters.
        m_writtenSubnets.append(token);
        SFileIOHandler::instance()->showStatusMessage(
            QStringLiteral("Saving: \t Default subnet [ %1 ] information.Global level information").arg(qualifier));
        writeLevelParameters(QStringLiteral("WirelessSubnet"), subnet->variables(), qualifier, out, subnet.data());
    } else {
        if (!writeSubnetLine(subnet, token, out))
            return;
        SSubnetAddress *network = subnet->subnetAddress();
        // An unclassified network gets no position; its line ends after the member list.
        if (network && network->kind() != SSubnetAddress::Unclassified) {
            const SVector3 position = subnet->absolutePosition();
            out << exactNumberText(position.x) << ' ' << exactNumberText(position.y) << ' '
                << exactNumberText(position.z);
        }
        out << '\n';
        qualifier = subnet->networkProtocol() == QLatin1String("DUAL-IP") ? token
                                                                           : QStringLiteral("[ %1 ] ").arg(token);
        // Several subnets can share one network token. Each writes its SUBNET line, but the
        // parameters come only from the first in network order, since they are qualified by the
        // token and not by the subnet.
        if (!m_writtenSubnets.contains(token)) {
            m_writtenSubnets.append(token);
            const bool wired = subnet->type() == SComponentKind::WiredSubnet;
            const QString typeKey = wired ? QStringLiteral("WiredSubnet") : QStringLiteral("WirelessSubnet");
            const QString typeName = wired ? QStringLiteral("Wired Subnet") : QStringLiteral("Wireless Subnet");
            SFileIOHandler::instance()->showStatusMessage(
                QStringLiteral("Saving: \t %1 [ %2 ] information.").arg(typeName, qualifier));
            writeLevelParameters(typeKey, subnet->variables(), qualifier, out, subnet.data());
        }
        out << "\n\n";
    }

    // The earlier returns guarantee a valid token at this point. The subnet is tested again
    // because it is a guarded pointer and other code has run since the first test.
    if (subnet && subnet->isLink16Subnet()) {
        // NPG lines always carry a bracketed qualifier, also for a dual-IP
        // subnet and for one whose token was written before.
        const QString npgQualifier = QStringLiteral("[ %1 ] ").arg(token);
        const QMap<qint32, QSet<qint32>> table = subnet->npgMembers();
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            if (it.value().isEmpty())
                continue;
            // Table keys start at 0 and the file's numbers at 1, so key 0 is written as "NPG[1]".
            // The key is widened before the addition so that the largest 32-bit key cannot
            // overflow. The map iterates in ascending key order, which keeps the lines in a fixed
            // order.
            out << npgQualifier << "NPG[" << QString::number(qint64(it.key()) + 1) << "] {"
                << formatIdSet(it.value()) << "}\n";
        }
        out << "\n\n";
    }
}

// ---- satellites -------------------------------------------------------------------

void SFileOutputHandler::writeSatellites(QPointer<SSatellite> satellite, QTextStream &out)
{
    if (!satellite)
        return;
    writeSectionComment(out, QStringLiteral(" [%1] ").arg(satellite->typeName()));
    SSubnetAddress *network = satellite->subnetAddress();
    QString token;
    QString error;
    // Same scheme as in writeSubnetLine(): a non-empty error text covers both a missing network
    // and a token that cannot be formed, and nothing but the section comment is written then.
    if (!network)
        error = QStringLiteral("it has no network");
    else
        networkToken(network->addressText(), network->mask(), network->prefixLength(), token, error);
    if (!error.isEmpty()) {
        reportError(QStringLiteral("%1: no SUBNET line, %2; its lines are left out.")
                        .arg(elementLabel(satellite.data()), error));
        return;
    }

    const int ownId = satellite->id();
    QList<quint32> members;
    for (SLink3D *link : network->links()) {
        if (!link)
            continue;
        SInterface *source = link->sourceInterface();
        SInterface *destination = link->destinationInterface();
        if (!source || !destination)
            continue;
        // The network's links may include some that do not touch this satellite; those are passed
        // over so that only its direct partners become members.
        if (source->nodeId() != ownId && destination->nodeId() != ownId)
            continue;
        members.append(quint32(source->nodeId()));
        members.append(quint32(destination->nodeId()));
    }
    // The satellite is added even when no link qualified, so its member list is never empty. The
    // repeats are removed by formatIdRanges(): satellite 5 with links to 2, 3 and 4 gives "{ 2
    // thru 5 } 5".
    members.append(quint32(ownId));
    const QString idText = topologyIdText(ownId);
    out << "\nSUBNET " << token << " { " << formatIdRanges(members) << " } " << idText << '\n';

    // These keys must name the satellite's current id, so they are set on the satellite itself
    // before its variables are handed to writeLevelParameters() below. The save thus changes the
    // satellite's variables.
    for (const char *key : {"SATCOM-SATELLITE-NODE", "MAC-TRD-WIN-T-NCW-SATELLITE-NODE",
                            "MAC-TRD-WIN-T-GBS-SATELLITE-NODE"})
        satellite->setVariable(new SModVariableEntry(QLatin1String(key), idText, 0));

    const QString qualifier = QStringLiteral("[ %1 ] ").arg(token);
    SFileIOHandler::instance()->showStatusMessage(
        QStringLiteral("Saving: \t Satellite information [ %1 ].").arg(qualifier));
    writeLevelParameters(QStringLiteral("Satellite"), satellite->variables(), qualifier, out, satellite.data());
    // The loader tells a satellite network from a wireless subnet by the
    // network's MAC protocol, which the satellite's own pages do not carry:
    // without this line a reload takes the scenario's protocol and makes
    // the satellite a plain device.
    QString mac;
    // Looking the token up creates an empty entry if there is none. The line is written only when
    // the key is not yet noted for this network, and is noted before it goes out, so one token
    // gets it at most once from here.
    QHash<QString, QString> &written = m_writtenKeys[token];
    if (satellite->getVariable(QStringLiteral("MAC-PROTOCOL"), 0, mac) && !mac.trimmed().isEmpty()
        && !written.contains(QStringLiteral("MAC-PROTOCOL"))
        && checkWritableValue(QStringLiteral("MAC-PROTOCOL"), mac, satellite.data())) {
        written.insert(QStringLiteral("MAC-PROTOCOL"), mac);
        out << qualifier << "MAC-PROTOCOL " << mac << '\n';
    }
    out << '\n';
}

// ---- links ------------------------------------------------------------------------

void SFileOutputHandler::writeLinks(QPointer<SLink3D> link, QTextStream &out)
{
    if (!link)
        return;
    const QString address = link->linkAddressText();
    writeSectionComment(out, QStringLiteral(" [%1] ").arg(link->typeName()));
    if (address.trimmed().isEmpty()) {
        reportError(QStringLiteral("Fail to create the Link"));
        return;
    }

    SAbstractComponent *sourceElement = link->source();
    SAbstractComponent *destinationElement = link->destination();
    // The id of the connected element is preferred; the id stored in the link serves only when the
    // element pointer is null.
    const QString sourceId = topologyIdText(sourceElement ? sourceElement->id() : link->sourceId());
    const QString destinationId =
        topologyIdText(destinationElement ? destinationElement->id() : link->destinationId());
    SInterface *sourceInterface = link->sourceInterface();
    SInterface *destinationInterface = link->destinationInterface();
    // A missing interface yields an empty address, which the later checks turn into a link without
    // parameter lines.
    QString a = sourceInterface ? sourceInterface->addressText() : QString();
    QString b = destinationInterface ? destinationInterface->addressText() : QString();

    if (link->type() == SComponentKind::AtmLink) {
        // The line is named after the source interface's address: without
        // one there is nothing to name it by.
        const QString name = sourceInterface ? sourceInterface->ipv4Address().trimmed() : QString();
        if (!sourceInterface || !topologyIsQualifierWord(name)) {
            reportError(QStringLiteral("%1: %2; its lines are left out.")
                            .arg(elementLabel(link.data()),
                                 sourceInterface ? QStringLiteral("its source interface has no usable address")
                                                 : QStringLiteral("it has no source interface")));
            return;
        }
        // When the addresses cannot form a qualifier, as with a missing destination interface, the
        // ATM-LINK line is still written so that the connection is kept; only the parameters are
        // dropped.
        if (!topologyIsQualifierWord(a) || !topologyIsQualifierWord(b)) {
            out << "ATM-LINK " << name << " { " << sourceId << ", " << destinationId << " }\n";
            reportError(QStringLiteral("%1: interface addresses \"%2\" and \"%3\" cannot form a qualifier; its "
                                       "parameter lines are left out.")
                            .arg(elementLabel(link.data()), a, b));
            return;
        }
        const QString qualifier = QStringLiteral("[ %1 %2 ] ").arg(a, b);
        out << "ATM-LINK " << name << " { " << sourceId << ", " << destinationId << " }\n";
        SFileIOHandler::instance()->showStatusMessage(
            QStringLiteral("Saving: \t ATM Link [ %1 ] information.").arg(qualifier));
        writeLevelParameters(QStringLiteral("ATMLink"), link->variables(), qualifier, out, link.data());
        return;
    }

    SSubnetAddress *network = link->linkAddress();
    QString token;
    QString error;
    if (!network)
        error = QStringLiteral("it has no network");
    else
        networkToken(address, network->mask(), network->prefixLength(), token, error);
    if (!error.isEmpty()) {
        reportError(QStringLiteral("%1: no LINK line, %2; its lines are left out.")
                        .arg(elementLabel(link.data()), error));
        return;
    }
    // The line goes out before the interface addresses are examined. Every return below therefore
    // loses only the parameters, not the link itself.
    out << "LINK " << token << " { " << sourceId << ", " << destinationId << " }\n";

    // The family of the qualifier: IPv6 for a single-stack IPv6 link, and
    // where one end has both addresses and the other only an IPv6 one.
    const bool dual = link->networkProtocol() == QLatin1String("DUAL-IP");
    // A token with a blank holds both families, so a colon in the address of a one-word token
    // means a pure IPv6 link.
    const bool ipv6Only = !dual && !token.contains(QLatin1Char(' ')) && address.contains(QLatin1Char(':'));
    const bool aBoth = a.contains(QLatin1Char(','));
    const bool bBoth = b.contains(QLatin1Char(','));
    const bool ipv6Family = ipv6Only || (aBoth && !bBoth && b.contains(QLatin1Char(':')))
        || (!aBoth && a.contains(QLatin1Char(':')) && bBoth);
    // Cuts a two-address text down to one family so that both ends match. It relies on the IPv4
    // address standing first and the IPv6 address second. If one end has both and the other only
    // IPv6, the second part is taken; if both ends have both on a dual-IP link, both are cut to
    // IPv4.
    auto reduce = [ipv6Family](QString &text) {
        if (!text.contains(QLatin1Char(',')))
            return;
        const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (!ipv6Family && !parts.isEmpty())
            text = parts.at(0).trimmed();
        else if (ipv6Family && parts.size() >= 2)
            text = parts.at(1).trimmed();
    };
    reduce(a);
    reduce(b);
    // An IPv6 address may end in a dotted IPv4 tail, so a dot alone does not prove IPv4; the text
    // must also have no colon.
    const bool mixed = (a.contains(QLatin1Char(':')) && b.contains(QLatin1Char('.')) && !b.contains(QLatin1Char(':')))
        || (b.contains(QLatin1Char(':')) && a.contains(QLatin1Char('.')) && !a.contains(QLatin1Char(':')));
    if (mixed) {
        reportError(QStringLiteral("Incorrect Link [%1] both interface are having incorrect network protocols.")
                        .arg(token));
        return;
    }
    // An interface without an address is passed over without a message, unlike the malformed
    // addresses reported below.
    if (a == QLatin1String("N/A") || b == QLatin1String("N/A") || a.isEmpty() || b.isEmpty())
        return;
    if (!topologyIsQualifierWord(a) || !topologyIsQualifierWord(b)) {
        reportError(QStringLiteral("%1: interface addresses \"%2\" and \"%3\" cannot form a qualifier; its "
                                   "parameter lines are left out.")
                        .arg(elementLabel(link.data()), a, b));
        return;
    }
    // A link's parameters are qualified by its two interface addresses, not by the network token
    // that a subnet uses.
    const QString qualifier = QStringLiteral("[ %1 %2 ] ").arg(a, b);
    SFileIOHandler::instance()->showStatusMessage(QStringLiteral("Saving: \t Ptp Link [ %1 ] information.").arg(qualifier));
    writeLevelParameters(QStringLiteral("PtPLink"), link->variables(), qualifier, out, link.data());
}

// ---- hierarchies ------------------------------------------------------------------

QString SFileOutputHandler::copyHierarchyFile(const QString &path)
{
    QString source = path;
    // Qt takes a backslash as a separator only on Windows, so without this a Windows path would
    // count as one long file name elsewhere.
    source.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString name = QFileInfo(source).fileName();
    // An empty path or one ending in a slash has no file name; nothing is copied and the empty
    // name is returned.
    if (name.isEmpty())
        return name;
    const QString absolute = resolveAgainstPreviousFolder(source);
    const QString target = newFolder() + QLatin1Char('/') + name;
    const QFileInfo info(absolute);
    // A file of that name already in the new folder is kept and not overwritten. The bare name is
    // returned whether or not a copy was made, so a missing source file does not stop the save.
    if (info.isFile() && !QFileInfo::exists(target))
        QFile::copy(absolute, target);
    return name;
}

void SFileOutputHandler::writeHierarchyConfiguration(QTextStream &out)
{
    S3DVisualizerScenario *scenario = m_scenario.data();
    SFileIOHandler::instance()->showStatusMessage(QStringLiteral("Saving: \t Hierarchy Information"));
    writeSectionComment(out, QStringLiteral("Hierarchy Configuration"));
    if (!scenario)
        return;
    const int coordinateSystem = scenario->configGlobal()->settings()->coordinateSystem;

    // Members of every hierarchy gathered in one pass over the lists.
    struct Members
    {
        QStringList words;
        // Raised once with every word appended, so it equals the number of words; it becomes the
        // number written after the closing brace.
        int count = 0;
    };
    // The hash has no fixed order, but it is only looked up by hierarchy. The order of the words
    // comes from the order of filling: nodes, switches, subnets, then child hierarchies.
    QHash<const SHierarchy *, Members> members;
    for (SNode3D *node : scenario->nodes()) {
        if (SHierarchy *h = node->hierarchy()) {
            Members &m = members[h];
            m.words.append(topologyIdText(node->id()));
            ++m.count;
        }
    }
    for (SSwitch3D *sw : scenario->switches()) {
        if (SHierarchy *h = sw->hierarchy()) {
            Members &m = members[h];
            m.words.append(topologyIdText(sw->id()));
            ++m.count;
        }
    }
    for (SSubnet3D *subnet : scenario->subnets()) {
        SHierarchy *h = subnet->hierarchy();
        // Hierarchy 0 is the root, whose line at the end lists lone devices only, so its subnets
        // need not be gathered. Subnets without links are not listed either.
        if (!h || h->id() == 0 || subnet->links().isEmpty())
            continue;
        // The IPv4 network when there is one, else the IPv6 network.
        const QStringList parts = subnet->subnetAddressText().split(QLatin1Char(','));
        QString ipv4 = parts.value(0).trimmed();
        // With a single address both variables hold it, and the test for a dot below decides which
        // of them is used. Passing just one address keeps the token to one word, so one member
        // stays one word.
        QString ipv6 = parts.size() > 1 ? parts.value(1).trimmed() : ipv4;
        SSubnetAddress *network = subnet->subnetAddress();
        QString token;
        QString error;
        if (!network)
            error = QStringLiteral("it has no network");
        else if (ipv4.contains(QLatin1Char('.')))
            networkToken(ipv4, network->mask(), network->prefixLength(), token, error);
        else
            networkToken(ipv6, network->mask(), network->prefixLength(), token, error);
        // Only this member is dropped; the hierarchy's line is still written with the others, and
        // the count matches what is listed.
        if (!error.isEmpty()) {
            reportError(QStringLiteral("%1: %2 is left out of its COMPONENT line, %3.")
                            .arg(topologyHierarchyLabel(h), elementLabel(subnet), error));
            continue;
        }
        Members &m = members[h];
        m.words.append(token);
        ++m.count;
    }
    // Each hierarchy is kept once, in scenario order, so that a repeated entry adds no second
    // COMPONENT line and no second word to its parent.
    QList<SHierarchy *> hierarchies;
    QSet<const SHierarchy *> seen;
    for (const QPointer<SHierarchy> &h : scenario->hierarchies()) {
        if (!h || seen.contains(h.data()))
            continue;
        seen.insert(h.data());
        hierarchies.append(h.data());
    }
    for (SHierarchy *h : std::as_const(hierarchies)) {
        SHierarchy *parent = h->hierarchy();
        if (!parent || parent == h)
            continue;
        Members &m = members[parent];
        // The "H" tells a child hierarchy from a node or switch with the same number: child 7 is
        // listed as "H7".
        m.words.append(QStringLiteral("H%1").arg(topologyIdText(h->id())));
        ++m.count;
    }

    for (SHierarchy *h : std::as_const(hierarchies)) {
        if (h->id() == 0)
            continue;
        // A hierarchy without members is not in the hash and gets an empty default, which gives
        // "{} 0".
        const Members m = members.value(h);
        QString line = QStringLiteral("COMPONENT %1 {").arg(topologyIdText(h->id()));
        // Each word is followed by a blank, the last one too: hierarchy 2 with nodes 4 and 5 and
        // child 3 starts as "COMPONENT 2 {4 5 H3 } 3".
        for (const QString &word : m.words)
            line += word + QLatin1Char(' ');
        line += QStringLiteral("} ") + QString::number(m.count);
        const SVector3 position = h->absolutePosition();
        double width = 0.0;
        double height = 0.0;
        // In coordinate system 0 the sizes are taken as they are; in system 1 they change places
        // and are divided by 3600. Any other value leaves both at 0.
        if (coordinateSystem == 0) {
            width = h->bounds().width();
            height = h->bounds().height();
        } else if (coordinateSystem == 1) {
            // The scenario extents (the display ones exchanged) straight from
            // the stored arc-second sizes: taken as right less left, every
            // save lost a few bits and the box crept smaller.
            width = h->bounds().height() / 3600;
            height = h->bounds().width() / 3600;
        }
        // Degrees pass through arc-seconds and the display axes in the
        // model, which leaves noise in their last bits: written exactly, it
        // moved the box a little at every save. Twelve digits keep far
        // below a millimetre.
        auto number = [coordinateSystem](double v) {
            if (coordinateSystem == 1 && std::isfinite(v))
                v = QString::number(v, 'g', 12).toDouble();
            return exactNumberText(v);
        };
        line += QLatin1Char(' ') + number(position.x) + QLatin1Char(' ') + number(position.y) + QLatin1Char(' ')
            + number(position.z) + QLatin1Char(' ') + number(width) + QLatin1Char(' ') + number(height)
            + QStringLiteral(" 3000");

        // Says whether an option's text can stand between quotes and reports it if not. A refusal
        // costs only that option; the rest of the line goes on.
        auto quotable = [this, h](const QString &option, const QString &text) {
            if (topologyIsQuotable(text))
                return true;
            reportError(QStringLiteral("%1: the %2 option holds a double quote, \"#\" or a line break; the option "
                                       "is left out.")
                            .arg(topologyHierarchyLabel(h), option));
            return false;
        };
        if (h->isConstrained())
            line += QStringLiteral(" CONSTRAINED ");
        const QString background = h->backgroundImage();
        if (!background.isEmpty() && quotable(QStringLiteral("BG"), background))
            line += QStringLiteral(" BG=\"%1\"").arg(background);
        if (h->hasVariable(QStringLiteral("GUI-NODE-2D-ICON"))) {
            // A portable save copies the file beside the new scenario and writes its bare name;
            // any other save keeps the path as it is. The model file below is handled alike.
            const QString icon = isPortableSave() ? copyHierarchyFile(h->iconPath()) : h->iconPath();
            if (quotable(QStringLiteral("GUI-NODE-2D-ICON"), icon))
                line += QStringLiteral(" GUI-NODE-2D-ICON=\"%1\" ").arg(icon);
        }
        if (h->hasVariable(QStringLiteral("GUI-NODE-3D-ICON"))) {
            const QString model = isPortableSave() ? copyHierarchyFile(h->modelPath()) : h->modelPath();
            if (quotable(QStringLiteral("GUI-NODE-3D-ICON"), model))
                line += QStringLiteral(" GUI-NODE-3D-ICON=\"%1\" ").arg(model);
        }
        // The factor is written as a percentage: 1.5 becomes 150.
        if (h->hasVariable(QStringLiteral("GUI-SCALE-FACTOR-3D")))
            line += QStringLiteral(" GUI-SCALE-FACTOR-3D=") + exactNumberText(h->scaleFactor() * 100.0);
        if (h->isAsSystem()) {
            // The AS number as an unsigned 32-bit value, all ones when it
            // is absent or no number.
            QString text;
            h->getVariable(QStringLiteral("AS"), 0, text);
            bool ok = false;
            const uint asNumber = text.trimmed().toUInt(&ok);
            line += QStringLiteral(" AS=%1 ").arg(ok ? asNumber : std::numeric_limits<quint32>::max());
        }
        // A name equal to the default built from the id, such as "Hierarchy7" for id 7, is left
        // out; blanks around it do not count as a difference.
        const QString name = h->name();
        if (name.trimmed() != QStringLiteral("Hierarchy%1").arg(h->id()).trimmed()
            && quotable(QStringLiteral("HOSTNAME"), name))
            line += QStringLiteral(" HOSTNAME=\"%1\" ").arg(name);
        out << line << '\n';
    }

    // A plain device on no subnet or link is named by no other line: the
    // root's statement lists it so that a reload makes it again (the root's
    // numbers and settings are not read).
    QStringList lone;
    // The comparison below is by pointer, so if there is no root hierarchy it matches the devices
    // that have no hierarchy.
    SHierarchy *root = scenario->rootHierarchy();
    for (SNode3D *node : scenario->nodes())
        if (node && node->type() == SComponentKind::Device && node->hierarchy() == root && node->links().isEmpty())
            lone.append(topologyIdText(node->id()));
    // Without lone devices no root line is written at all. Devices 4 and 9 give "COMPONENT 0 {4 9
    // } 2 0 0 0 0 0 3000", with zeros for the position and size.
    if (!lone.isEmpty())
        out << "COMPONENT 0 {" << lone.join(QLatin1Char(' ')) << " } " << lone.size() << " 0 0 0 0 0 3000\n";
}
