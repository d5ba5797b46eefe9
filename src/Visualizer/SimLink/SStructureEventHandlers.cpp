// The records that build what is not a single device: subnets with their
// members and member links, nested hierarchies, weather patterns, and the
// moves of hierarchies and weather patterns during a run.

#include "Visualizer/SimLink/SEventHandlers.h"

#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/TextUtilities.h"
#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Elements/SVector3.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Visualizer/Scenario/SWeather3D.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventProcessor.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Without a processor the answer is false, so the records that build subnets and hierarchies are
// then ignored, and a weather record is taken as an index instead of a new pattern.
bool loadingRecordedFile(const SBaseEventHandler *handler)
{
    const SEventProcessor *p = handler->processor();
    return p && p->runMode() == 0;
}

// A device (or switch) of the scenario by a record's id.
SAbstractPoint *nodeOf(const S3DVisualizerScenario *scenario, qint64 id)
{
    // The id comes in as 64 bits so that it can be checked before it is narrowed; zero, negative
    // and too large ids give null. The cast below also gives null for an object of another type,
    // so callers test only the pointer.
    if (id <= 0 || id > std::numeric_limits<int>::max())
        return nullptr;
    return qobject_cast<SAbstractPoint *>(scenario->getNodeById(int(id)));
}

bool isFiniteNumber(double v)
{
    return std::isfinite(v);
}

// What each subnet kind of the record is built as.
struct SubnetKind
{
    SComponentKind type;
    const char *model;
    const char *icon;
    SComponentKind linkType;
    // Null where the kind sets no property type; processCreateSubnet then leaves the subnet's own
    // value alone.
    const char *propertyType;
};

// Indexed directly by the kind number of the record, so the order of the rows is part of the
// format: 0 wired, 1 wireless, 2 satellite. A new row also needs the range check in
// processCreateSubnet widened.
const SubnetKind subnetKinds[] = {
    {SComponentKind::WiredSubnet, "/gui/icons/3Dmodels/hub.3ds", "/gui/icons/3Dvisualizer/icons/hub.png",
     SComponentKind::WiredLink, "WiredSubnet"},
    {SComponentKind::WirelessSubnet, "/gui/icons/3Dmodels/cloud.3ds", "/gui/icons/3Dvisualizer/icons/wireless.png",
     SComponentKind::WirelessLink, "WirelessSubnet"},
    {SComponentKind::Satellite, "/gui/icons/3Dmodels/satellite.3ds", "/gui/icons/3Dvisualizer/icons/satellite.png",
     SComponentKind::SatelliteLink, nullptr},
};

QString installationPath(const char *path)
{
    // The table's paths start with a slash and are appended as they are, so an unset KELIO_HOME
    // leaves a path from the file system root.
    return qEnvironmentVariable("KELIO_HOME") + QLatin1String(path);
}

// How many ids the ranges of a member list name together. The list reader
// bounds each range; a text of many ranges would still name far more ids
// than one range may, so the whole list is held to that bound.
qint64 rangeIdsOf(const QString &members)
{
    // Braces, commas and blanks all separate, so "{1 thru 5, 8}" becomes 1, thru, 5, 8. Each range
    // adds its end minus its start and single ids add nothing, which gives 4 for this list.
    static const QRegularExpression separators(QStringLiteral("[{},\\s]+"));
    const QStringList tokens = members.split(separators, Qt::SkipEmptyParts);
    const auto value = [](const QString &t) -> qint64 {
        // The reader takes the leading digits of a token, at most 2^32 - 1.
        qint64 v = 0;
        for (QChar c : t) {
            if (c < u'0' || c > u'9')
                break;
            // Capping at every digit keeps the product far inside 64 bits, however long the token
            // is. A token without leading digits counts as 0.
            v = std::min<qint64>(v * 10 + (c.unicode() - u'0'), 0xFFFFFFFFll);
        }
        return v;
    };
    qint64 total = 0;
    qint64 last = tokens.isEmpty() ? 0 : value(tokens.first());
    for (qsizetype i = 1; i < tokens.size(); ++i) {
        if (tokens.at(i).startsWith(QLatin1String("thru"))) {
            // Steps on to the range's end, so that it is not read again as a single id. A "thru"
            // with nothing after it ends the count.
            if (++i >= tokens.size())
                break;
            const qint64 end = value(tokens.at(i));
            // A range that runs backwards adds nothing rather than lowering the total.
            if (end > last)
                total += end - last;
            // The end serves as the start of a directly following range: "1 thru 5 thru 9" counts
            // 4 and 4.
            last = end;
            continue;
        }
        last = value(tokens.at(i));
    }
    return total;
}

// The canonical form of an IPv6 address text, or a null text when the
// parsing core does not take it whole. Its own messages are held back, so
// that a bad text is reported once.
QString canonicalIpv6(const QString &text, unsigned char bytes[16])
{
    bool complained = false;
    // The temporary sink writes to a local variable, so the previous one must be back in place
    // before this function returns. Any message at all during the parse marks the text as bad.
    const ConfigLog::Sink previous = ConfigLog::setSink([&complained](const QString &, bool) { complained = true; });
    bool isIpv6Text = false;
    quint32 nodeId = 0;
    const QByteArray latin = text.toLatin1();
    IO_ParseIpv6AddressString(latin.constData(), bytes, &isIpv6Text, &nodeId);
    ConfigLog::setSink(previous);
    // The parser may also accept texts of another form, hence the demand for a colon. The caller
    // must test for the null text before it uses the bytes, which the parser may have touched even
    // when it failed.
    if (!isIpv6Text || complained || !text.contains(QLatin1Char(':')))
        return {};
    char buffer[64] = {};
    IO_ConvertIpv6AddressToString(bytes, buffer, false);
    return QString::fromLatin1(buffer);
}

} // namespace

// ---- subnets ----------------------------------------------------------------------

void SSubnetEventHandler::processCreateSubnet(SCreateSubnetEvent *event)
{
    if (!event || !m_scenario || !loadingRecordedFile(this))
        return;
    const QString &text = event->text;
    // The word anywhere in the record is enough to skip it, before any field is read.
    if (text.contains(QLatin1String("Default")))
        return;

    // Only the part before the brace is split into fields: the kind, the address, then the prefix
    // length or host bits. A record without a brace is all head and has no members.
    const qsizetype open = text.indexOf(QLatin1Char('{'));
    const QString head = open >= 0 ? text.left(open) : text;
    const QStringList fields = head.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    bool kindOk = false;
    const int kind = fields.value(0).toInt(&kindOk);
    // A missing field reads as an empty text and fails the conversion, so it ends here too. The
    // range check is what keeps the table index below valid.
    if (!kindOk || kind < 0 || kind > 2) {
        // Nothing is built: a subnet without a kind has no type, model or
        // member links that any later step could use.
        SMessageBox::warning(BUFMainWindow::existingInstance(), QStringLiteral("Kelio"),
                             QStringLiteral("Improper Subnet Type"), QMessageBox::Ok);
        return;
    }
    const SubnetKind &shape = subnetKinds[kind];

    SSubnet3D::RuntimeAddress words{};
    // Family 1 is IPv4 and 2 is IPv6. The choice decides what the fifth address word holds: the
    // mask for IPv4, the prefix length for IPv6.
    int family = 1;
    QString addressText;
    quint32 network = 0;
    if (head.contains(QLatin1Char(':'))) {
        family = 2;
        unsigned char bytes[16] = {};
        const QString canonical = canonicalIpv6(fields.value(1), bytes);
        if (canonical.isNull()) {
            SVisualizerHost::log(QStringLiteral("ERROR: Bad IPv6 subnet address, subnet not created: %1")
                                     .arg(fields.value(1)),
                                 true);
            return;
        }
        // Four bytes go into each word, the first one highest: 20 01 0d b8 in hexadecimal becomes
        // 0x20010DB8.
        for (int w = 0; w < 4; ++w)
            words[w] = quint32(bytes[w * 4]) << 24 | quint32(bytes[w * 4 + 1]) << 16 | quint32(bytes[w * 4 + 2]) << 8
                | quint32(bytes[w * 4 + 3]);
        // A prefix that cannot be read becomes 0, and one above 128 becomes 128.
        const qint64 prefix = std::clamp<qint64>(fields.value(2).toLongLong(), 0, 128);
        words[4] = quint32(prefix);
        addressText = QStringLiteral("N%1-%2").arg(prefix).arg(canonical);
    } else {
        // The IPv4 network is written as one decimal number, not dotted; an unreadable one becomes
        // 0.
        network = fields.value(1).toUInt();
        // The mask is all ones shifted by the host bits, which count modulo
        // 32 as a shift of a 32-bit word does.
        const qint64 hostBits = fields.value(2).toLongLong();
        // The remainder is taken twice because it is negative for negative input: -1 gives 31 and
        // 40 gives 8. The result stays within 0 to 31, the range in which shifting a 32-bit word
        // is defined.
        const int shift = int(((hostBits % 32) + 32) % 32);
        words[0] = network;
        // With 8 host bits the mask is 0xFFFFFF00.
        words[4] = 0xFFFFFFFFu << shift;
        char dotted[32] = {};
        IO_ConvertIpv4AddressToString(network, dotted);
        // This text is both the subnet's name and the key under which a hierarchy record lists it,
        // so its form must match the recorded members exactly. The number after N is the host bits
        // here, but the prefix length for IPv6.
        addressText = QStringLiteral("N%1-%2").arg(shift).arg(QString::fromLatin1(dotted));
    }

    // The members, within the bound of one range.
    QList<uint32_t> ids;
    if (open >= 0) {
        const qsizetype close = text.indexOf(QLatin1Char('}'), open);
        // Without a closing brace the list runs to the end of the text.
        const QString list = close >= 0 ? text.mid(open, close - open + 1) : text.mid(open);
        // The count is made before the list is expanded, so an oversized list never produces its
        // ids. The subnet is still built, but with no members and no member links.
        if (rangeIdsOf(list) > IO_MaxRangeIds)
            SVisualizerHost::log(QStringLiteral("ERROR: Subnet member list names more than %1 ids; members ignored")
                                     .arg(IO_MaxRangeIds),
                                 true);
        else
            NodeInputHolder::instance()->parseNodeList(list, ids);
    }

    SHierarchy *root = m_scenario->rootHierarchy();
    auto *subnet = new SSubnet3D(SSubnet3D::Runtime{});
    // The root is the default owner; a nested hierarchy that lists this subnet replaces it further
    // down.
    subnet->setHierarchy(root);
    subnet->setModelPath(installationPath(shape.model));
    subnet->setIconPath(installationPath(shape.icon));
    if (shape.propertyType)
        subnet->setPropertyType(QLatin1String(shape.propertyType));
    subnet->setRuntimeAddress(words);
    subnet->setRuntimeAddressFamily(family);
    subnet->setRuntimeAddressText(addressText);
    subnet->setType(shape.type);
    subnet->setId(subnet->newComponentId(shape.type));
    for (qsizetype i = 0; i < ids.size(); ++i) {
        SSubnet3D::RuntimeMember record{};
        record[SSubnet3D::MemberNodeId] = qint32(ids.at(i));
        // IPv4 hosts are numbered by their place in the list, not by node id: the first member
        // gets the network plus 1, the second plus 2. The sum wraps at 32 bits and is stored as
        // the same bits in a signed field. For IPv6 the field stays 0.
        if (family == 1)
            record[SSubnet3D::MemberHost] = qint32(network + quint32(i) + 1u);
        subnet->addRuntimeMember(record);
    }

    // The lookup succeeds only if the hierarchy's record came before this one; otherwise the
    // subnet stays in the root. It is done before the address is assigned and the subnet is added.
    if (SEventProcessor *p = processor())
        if (SHierarchyEventHandler *hierarchies = p->hierarchyEventHandler())
            if (SHierarchy *owner = hierarchies->hierarchyOfMember(addressText))
                subnet->setHierarchy(owner);

    if (SSubnetAddressManager *manager = m_scenario->subnetAddressManager())
        manager->assignPointAddress(subnet);
    m_scenario->addSubnet(subnet);
    // Known by the recorded address, not by the network the scenario's
    // numbering handed it.
    subnet->setName(addressText);

    // Placement: the tokens after the closing brace and one character.
    QStringList placement;
    if (open >= 0) {
        const qsizetype close = text.indexOf(QLatin1Char('}'), open);
        // "{1 2} 10 20 30 0" leaves four tokens. If the brace ends the text, the start lies past
        // the end and the list is empty.
        if (close >= 0)
            placement = text.mid(close + 2).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    }
    SAbstractPoint *carrier = nullptr;
    SVector3 at;
    bool placed = false;
    // Two tokens name a node that carries the subnet. The subnet takes over that node's id and
    // position, and the node is given the satellite model and icon.
    if (placement.size() == 2) {
        carrier = nodeOf(m_scenario, placement.at(0).toLongLong());
        if (carrier) {
            subnet->setId(carrier->id());
            carrier->setModelPath(installationPath("/gui/icons/3Dmodels/satellite.3ds"));
            carrier->setIconPath(installationPath("/gui/icons/3Dvisualizer/icons/satellite.png"));
            at = carrier->absolutePosition();
        }
        // Set even when no such node exists, so the members' centre is not used in that case and
        // the default position applies.
        placed = true;
    } else if (placement.size() == 4) {
        // Of four tokens the first three are the coordinates. If one is unreadable or not finite,
        // the subnet falls back to the centre of its members.
        bool okX = false, okY = false, okZ = false;
        const SVector3 given(placement.at(0).toDouble(&okX), placement.at(1).toDouble(&okY),
                             placement.at(2).toDouble(&okZ));
        if (okX && okY && okZ && isFiniteNumber(given.x) && isFiniteNumber(given.y) && isFiniteNumber(given.z)) {
            at = given;
            subnet->setPlacementMark(false);
            placed = true;
        }
    }
    // Works from the members recorded on the subnet above, so it must come after they are added.
    if (!placed)
        at = memberCentre(subnet);
    if (isFiniteNumber(at.x) && isFiniteNumber(at.y) && isFiniteNumber(at.z))
        subnet->setPosition(at.x, at.y, at.z);

    // Member links: from the subnet, or for a satellite subnet from the
    // node that carries it (none without one).
    SAbstractPoint *hub = shape.type == SComponentKind::Satellite ? carrier : subnet;
    // The subnet itself has already been added and placed by now; only its links are left out.
    if (!hub)
        return;
    SSubnetAddressManager *manager = m_scenario->subnetAddressManager();
    for (uint32_t id : std::as_const(ids)) {
        SAbstractPoint *member = nodeOf(m_scenario, id);
        // Ids that match no device are skipped, and a carrier listed among its own members gets no
        // link to itself.
        if (!member || member == hub)
            continue;
        auto *link = new SLink3D(hub, member, shape.linkType);
        // A run-time link's key is its layer: the network layer.
        link->setRuntimeKey(4);
        if (manager)
            manager->assignLinkAddress(link);
        m_scenario->addLink(link, true);
        // Links follow the subnet into a nested hierarchy, so this relies on its owner having been
        // settled above.
        link->setHierarchy(subnet->hierarchy());
    }
}

// Returns the middle of the members' bounds in x and y, above the highest of them, not an average.
// Members at (0, 0, 5) and (100, 40, 10) give (50, 20, 60) for a subnet that is not a switch.
// Without a usable member the default vector is returned.
SVector3 SSubnetEventHandler::memberCentre(SSubnet3D *subnet) const
{
    if (!subnet || !m_scenario)
        return {};
    // Seeded from the first member found, so any coordinates give their
    // true bounds.
    bool seeded = false;
    double leastX = 0, greatestX = 0, leastY = 0, greatestY = 0, greatestZ = 0;
    for (const SSubnet3D::RuntimeMember &record : subnet->runtimeMembers()) {
        SAbstractPoint *node = nodeOf(m_scenario, record[SSubnet3D::MemberNodeId]);
        if (!node)
            continue;
        const SVector3 p = node->absolutePosition();
        // One NaN would make the bounds depend on the order of the members, so such a node is left
        // out.
        if (!isFiniteNumber(p.x) || !isFiniteNumber(p.y) || !isFiniteNumber(p.z))
            continue;
        if (!seeded) {
            leastX = greatestX = p.x;
            leastY = greatestY = p.y;
            greatestZ = p.z;
            seeded = true;
            continue;
        }
        leastX = std::min(leastX, p.x);
        greatestX = std::max(greatestX, p.x);
        leastY = std::min(leastY, p.y);
        greatestY = std::max(greatestY, p.y);
        greatestZ = std::max(greatestZ, p.z);
    }
    if (!seeded)
        return {};
    // Raises the symbol 50 above the highest member, except for a switch, which stays level with
    // it.
    const double lift = subnet->type() == SComponentKind::Switch ? 0.0 : 50.0;
    return SVector3(leastX + (greatestX - leastX) * 0.5, leastY + (greatestY - leastY) * 0.5, greatestZ + lift);
}

// ---- hierarchies ------------------------------------------------------------------

void SHierarchyEventHandler::processCreateHierarchyRecord(SCreateHierarchyEvent *event)
{
    if (!event || !m_scenario || !loadingRecordedFile(this))
        return;
    processCreateHierarchy(event->text);
}

// Looks in the handler's own table, then in the scenario, and only then makes a new hierarchy. The
// parent counts only when one is made; a hierarchy that already exists keeps its place. Null comes
// back for a negative id or without a scenario.
SHierarchy *SHierarchyEventHandler::hierarchyForId(int id, SHierarchy *parent)
{
    if (!m_scenario || id < 0)
        return nullptr;
    if (SHierarchy *known = m_hierarchies.value(id))
        return known;
    // One the scenario already holds is taken over rather than doubled.
    for (const QPointer<SHierarchy> &existing : m_scenario->hierarchies())
        if (existing && existing->id() == id) {
            m_hierarchies.insert(id, existing);
            return existing;
        }
    auto *made = new SHierarchy(id, m_scenario, parent);
    m_scenario->addHierarchy(made);
    m_hierarchies.insert(id, made);
    return made;
}

// Null for a text that no hierarchy record has listed, which the subnet handler takes to mean the
// root.
SHierarchy *SHierarchyEventHandler::hierarchyOfMember(const QString &text) const
{
    return m_memberHierarchies.value(text).data();
}

// Reads an id, a member list in braces, seven numbers and then keywords with optional values. A
// record without both braces or a numeric id changes no hierarchy.
void SHierarchyEventHandler::processCreateHierarchy(const QString &text)
{
    if (!m_scenario)
        return;
    // Id 0 stands for the root, so it is entered first; a record for 0 then describes the existing
    // root.
    if (!m_hierarchies.value(0))
        m_hierarchies.insert(0, m_scenario->rootHierarchy());
    const qsizetype open = text.indexOf(QLatin1Char('{'));
    const qsizetype close = open >= 0 ? text.indexOf(QLatin1Char('}'), open) : -1;
    if (open < 0 || close < 0)
        return;

    static const QRegularExpression idEnd(QStringLiteral("[\\s{]"));
    // The id may touch the brace, as in "3{1 2}". Trimming matters because a leading blank would
    // make the first section empty.
    const QString idText = text.trimmed().section(idEnd, 0, 0);
    bool ok = false;
    const int id = idText.toInt(&ok);
    if (!ok)
        return;
    SHierarchy *hierarchy = hierarchyForId(id, m_scenario->rootHierarchy());
    if (!hierarchy)
        return;

    static const QRegularExpression memberSeparators(QStringLiteral("[\\s{}]+"));
    const QStringList members = text.mid(open + 1, close - open - 1).split(memberSeparators, Qt::SkipEmptyParts);
    for (const QString &member : members) {
        // "H3" names hierarchy 3, while a lone "H" or a text such as "Hub" is an ordinary member.
        if (member.size() > 1 && (member.at(0) == u'H' || member.at(0) == u'h')) {
            bool isNumber = false;
            const int child = member.mid(1).toInt(&isNumber);
            if (isNumber) {
                // Makes the child now, so that it gets this hierarchy as its parent; its own
                // record later finds it by id.
                hierarchyForId(child, hierarchy);
                continue;
            }
        }
        // A member listed again by a later record belongs to that later hierarchy.
        m_memberHierarchies.insert(member, hierarchy);
    }

    const QString rest = text.mid(close + 1);
    // Shared by both token loops: the keywords are read from where the numbers stop.
    qsizetype position = 0;
    double values[7] = {};
    for (double &value : values) {
        QString token;
        if (!nextAttributeToken(rest, position, token))
            break;
        bool numeric = false;
        // A token that is not a number still uses up its place and counts as 0, as do missing ones
        // at the end.
        value = token.toDouble(&numeric);
        if (!numeric)
            value = 0;
    }
    const double x = values[1], y = values[2], z = values[3], width = values[4], height = values[5];
    if (isFiniteNumber(x) && isFiniteNumber(y) && isFiniteNumber(z) && isFiniteNumber(width) && isFiniteNumber(height)) {
        // The record gives the centre while the bounds want a corner: x 100 with width 40 starts
        // at 80.
        hierarchy->writeBoundsVariables(x - width * 0.5, y - height * 0.5, width, height);
        hierarchy->setPosition(x, y, z);
    }

    QStringList tokens;
    for (QString token; nextAttributeToken(rest, position, token);)
        if (!token.isEmpty())
            tokens.append(token);
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens.at(i) == QLatin1String("="))
            continue;
        const QString keyword = tokens.at(i).toUpper();
        QString value;
        // Only a keyword followed by "=" and another token takes a value, and all three are then
        // consumed. Otherwise the value stays empty and the next token is a keyword of its own.
        if (i + 2 < tokens.size() && tokens.at(i + 1) == QLatin1String("=")) {
            value = tokens.at(i + 2);
            i += 2;
        }
        // The presence of this keyword is what counts; a value written after it is replaced.
        if (keyword == QLatin1String("CONSTRAINED"))
            value = QStringLiteral("True");
        hierarchy->setVariable(new SModVariableEntry(keyword, value, 0));
    }
    // The records describe the recorded scenario; nothing was edited.
    m_scenario->setModified(false);
}

// Cuts one token at the position and moves it on. NAME="Site A" gives NAME, =, and Site A: quotes
// are dropped and protect blanks and equals signs. Every call that returns true consumes at least
// one character, so loops over it end.
bool SHierarchyEventHandler::nextAttributeToken(const QString &text, qsizetype &position, QString &token)
{
    token.clear();
    if (position < 0)
        position = 0;
    if (position >= text.size())
        return false;
    while (position < text.size() && text.at(position).isSpace())
        ++position;
    bool quoted = false;
    while (position < text.size()) {
        const QChar c = text.at(position);
        // Inside quotes only the closing quote is special; an unclosed one runs to the end of the
        // text.
        if (quoted) {
            ++position;
            if (c == u'"')
                quoted = false;
            else
                token.append(c);
            continue;
        }
        if (c.isSpace())
            break;
        if (c == u'"') {
            quoted = true;
            ++position;
            continue;
        }
        if (c == u'=') {
            // An equals sign is a token only at the start. After other characters it ends their
            // token and is left for the next call.
            if (token.isEmpty()) {
                token = QStringLiteral("=");
                ++position;
            }
            break;
        }
        token.append(c);
        ++position;
    }
    // The token may be empty here, as when only blanks were left; false is kept for a position at
    // or past the end.
    return true;
}

void SHierarchyEventHandler::processMoveHierarchy(SMoveHierarchyEvent *event)
{
    if (!event || !event->isValid() || !m_scenario)
        return;
    // Checked before the conversion to int below, where a larger number could turn negative and
    // match a wrong id.
    if (event->hierarchyId > quint32(std::numeric_limits<int>::max()))
        return;
    for (const QPointer<SHierarchy> &hierarchy : m_scenario->hierarchies()) {
        if (!hierarchy || hierarchy->id() != int(event->hierarchyId))
            continue;
        if (isFiniteNumber(event->x) && isFiniteNumber(event->y) && isFiniteNumber(event->z)) {
            SHierarchy *root = m_scenario->rootHierarchy();
            // The record's coordinates are converted into the root's own system, or used as they
            // are without a root. Only the display position changes, unlike at creation.
            const SVector3 shown =
                root ? root->toLocalCoordinates(event->x, event->y, event->z) : SVector3(event->x, event->y, event->z);
            hierarchy->setDisplayPosition(shown.x, shown.y, shown.z);
        }
        // The time is taken even when the coordinates were unusable, but not for an unknown
        // hierarchy.
        takeRecordTime(event);
        return;
    }
}

// ---- weather ----------------------------------------------------------------------

void SWeatherEventHandler::processCreateWeatherPattern(SCreateWeatherPatternEvent *event)
{
    if (!event || !m_scenario)
        return;
    // The same record has two meanings: while loading it describes a new pattern, otherwise its
    // text starts with the index of one to put back to its start.
    if (loadingRecordedFile(this)) {
        m_scenario->addWeather(new SWeather3D(event->text, m_scenario));
        return;
    }
    // The index as "%d" reads it: blanks, a sign, digits.
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch match = leading.match(event->text);
    if (!match.hasMatch())
        return;
    bool ok = false;
    // The pattern allows any number of digits, so the conversion can still overflow; ok is then
    // false and the record is dropped. " 2 rest" gives index 2, the third pattern in the list.
    const int index = match.captured(1).toInt(&ok);
    const QList<QPointer<SWeather3D>> &patterns = m_scenario->weatherPatterns();
    if (!ok || index < 0 || index >= patterns.size() || !patterns.at(index))
        return;
    patterns.at(index)->resetPosition();
}

void SWeatherEventHandler::processMoveWeatherPattern(SMoveWeatherPatternEvent *event)
{
    if (!event || !event->isValid() || !m_scenario)
        return;
    const QList<QPointer<SWeather3D>> &patterns = m_scenario->weatherPatterns();
    // The id is unsigned, so the upper bound is enough. An entry may also be null once its pattern
    // has been destroyed.
    if (event->weatherId >= quint32(patterns.size()) || !patterns.at(qsizetype(event->weatherId)))
        return;
    // Time advances even if the coordinates are not finite and the pattern stays where it is.
    takeRecordTime(event);
    if (isFiniteNumber(event->x) && isFiniteNumber(event->y))
        patterns.at(qsizetype(event->weatherId))->moveTo(event->x, event->y);
}
