/*
 * Turns the network lines of the stored configuration into subnets, links, devices, interfaces and
 * addresses of the scenario. parseSubnetLinkInfo first reserves the networks the lines name, then
 * walks the store again and offers each line to the subnet, link and ATM parsers, which ignore
 * heads that are not theirs. ATM nodes and switches have to exist before that walk, because an
 * unknown number on a SUBNET or LINK line becomes a plain device. The link index and the interface
 * counts are shared by these parsers and follow the scenario's link list as it grows. Later passes
 * read the file again for satellite parameters and group mobility.
 */
#include "ScenarioIO/SFileInputHandler.h"

#include "ConfigFileParser/AddressMap.h"
#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/ParameterLookup.h"
#include "ConfigFileParser/SConfigLine.h"
#include "ConfigFileParser/TextUtilities.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SATM.h"
#include "Visualizer/Elements/SBgpNeighbor.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SFaults.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSatellite.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Elements/SSwitchPort.h"
#include "Visualizer/Scenario/SVisualizerHost.h"

#include <QDomElement>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace {

// Reads the configuration file again, line by line as written (the cached
// store has lost the lines these passes need), handing each parsed line to
// visit. False when the file cannot be opened.
template<typename Visit>
bool sfileNetForEachFileLine(const QString &path, Visit visit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream stream(&file);
    int number = 0;
    while (!stream.atEnd()) {
        QString text = stream.readLine();
        text.remove(QLatin1Char('\r'));
        // Lines are counted from 0, and blank lines and comments count as well, so the number is
        // the line's place in the file.
        visit(SConfigLine(text, number++));
    }
    return true;
}

// The separators of SUBNET, LINK and ATM-LINK values and of ATM-NODE and
// SWITCH qualifiers.
bool sfileNetIsSeparator(QChar c)
{
    return c == QLatin1Char('{') || c == QLatin1Char(',') || c == QLatin1Char('}') || c == QLatin1Char(' ')
           || c == QLatin1Char('\n') || c == QLatin1Char('\t');
}

QStringList sfileNetTokens(const QString &text)
{
    // A run of separators counts as one and the braces vanish: N8-net { 1, 2 } Default gives
    // N8-net, 1, 2 and Default. A caller that has to know what stood inside the braces uses
    // sfileNetNodeListText.
    QStringList out;
    QString current;
    for (QChar c : text) {
        if (sfileNetIsSeparator(c)) {
            if (!current.isEmpty())
                out.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        out.append(current);
    return out;
}

// The node list of a value: after the first "{" that follows the value's
// first character, up to the next "}" (or the end). listEnd receives the
// position after the closing brace (the value's length without one); -1
// when the value has no such "{".
QString sfileNetNodeListText(const QString &value, qsizetype &listEnd)
{
    listEnd = -1;
    const qsizetype open = value.indexOf(QLatin1Char('{'), 1);
    if (open < 0)
        return QString();
    const qsizetype close = value.indexOf(QLatin1Char('}'), open + 1);
    if (close < 0) {
        listEnd = value.size();
        return value.mid(open + 1);
    }
    // For the value N1 {2 3} x the braces stand at 3 and 7, so the list is 2 3 and listEnd is 8,
    // where the trailing tokens begin.
    listEnd = close + 1;
    return value.mid(open + 1, close - open - 1);
}

// The leading decimal integer of a text (optional sign), 0 when none;
// clamped to the int range.
int sfileNetLeadingInt(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 v = 0;
    for (; i < text.size() && text.at(i).isDigit(); ++i) {
        v = v * 10 + text.at(i).digitValue();
        // Held at one above the largest int, so that further digits cannot overflow the 64-bit
        // value. The clamp at the end brings it back into range, and the smallest int is still
        // reached exactly when the sign is negative. 12abc gives 12, and 99999999999 gives
        // 2147483647.
        if (v > std::numeric_limits<int>::max())
            v = qint64(std::numeric_limits<int>::max()) + 1;
    }
    if (negative)
        v = -v;
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString sfileNetIpv4Text(uint32_t address)
{
    // The highest byte is printed first, so the address is expected as a plain number and not in
    // network byte order on a little-endian machine.
    return QString::asprintf("%u.%u.%u.%u", (address >> 24) & 0xFFu, (address >> 16) & 0xFFu, (address >> 8) & 0xFFu,
                             address & 0xFFu);
}

QString sfileNetIpv6Text(const unsigned char *address)
{
    char text[64] = {};
    IO_ConvertIpv6AddressToString(address, text, false);
    return QString::fromLatin1(text);
}

void sfileNetRangeMessage(const QString &text)
{
    SFileInputHandler::writeToErrorLog(QStringLiteral("Error: Range too large in qualifier '%1'.").arg(text), false);
}

// Whether a node list (blank or comma separated, "thru" ranges) holds a
// range longer than the loader allows; such a list creates nothing.
bool sfileNetListHasHugeRange(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[ ,]"));
    const QStringList pieces = text.split(separators, Qt::SkipEmptyParts);
    // next is the number a following thru continues from, one above the last id or range end. In 5
    // thru 8 it is 6 when the end is read, and the range counts 8 - 6 + 1 = 3 numbers, the ones it
    // adds to the 5.
    qint64 next = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString &piece = pieces.at(i);
        if (piece == QLatin1String("thru")) {
            if (i + 1 >= pieces.size())
                break;
            // Read with 64 bits, so an end beyond the int range is measured as a long range and
            // not turned into 0 by a failed conversion.
            const qint64 end = pieces.at(++i).toLongLong();
            if (end - next + 1 > SFileInputHandler::MaxQualifierRange)
                return true;
            // A range that runs backwards adds nothing and leaves next where it was.
            if (end >= next)
                next = end + 1;
            continue;
        }
        bool ok = false;
        const int id = piece.toInt(&ok);
        next = ok ? qint64(id) + 1 : 1;
    }
    return false;
}

// The node ids of a SUBNET, LINK or ATM-LINK node list; false (with the
// range message) when a range is too long.
bool sfileNetNodeIds(const QString &listText, QList<int> &ids)
{
    // The length is checked before the list is expanded, so an enormous range costs neither time
    // nor memory. On false, ids is left as it was.
    if (sfileNetListHasHugeRange(listText)) {
        sfileNetRangeMessage(listText);
        return false;
    }
    QString text = listText;
    SFileInputHandler::calcNumberOfNodes(text, ids);
    return true;
}

// The token-list grammar of ATM-NODE, SWITCH and ATM-END-SYSTEM qualifiers:
// a token beginning with "thru" joins the previous id and the next token.
bool sfileNetTokenListIds(const QString &qualifier, QList<int> &ids)
{
    const QStringList tokens = sfileNetTokens(qualifier);
    QList<int> out;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const int id = sfileNetLeadingInt(tokens.at(i));
        out.append(id);
        // The start is already in the list, so 5 thru 8 appends 6, 7 and 8 to it. An end below the
        // start adds nothing. Moving on by two tokens passes thru and the end, which would
        // otherwise be read as an id once more.
        if (i + 2 < tokens.size() && tokens.at(i + 1).startsWith(QLatin1String("thru"))) {
            const int end = sfileNetLeadingInt(tokens.at(i + 2));
            if (qint64(end) - qint64(id) > SFileInputHandler::MaxQualifierRange) {
                sfileNetRangeMessage(qualifier);
                return false;
            }
            // Counting with 64 bits lets the end be the largest int without the counter wrapping
            // around.
            for (qint64 v = qint64(id) + 1; v <= end; ++v)
                out.append(int(v));
            i += 2;
        }
    }
    // Written only on success and replacing what was there, so a refused qualifier leaves the
    // caller's list untouched.
    ids = out;
    return true;
}

// The blank-separated grammar of ATM-END-SYSTEM with "thru": the ids it
// marks, in the order they are marked.
bool sfileNetEndSystemIds(const QString &qualifier, QList<int> &ids)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = qualifier.split(space, Qt::SkipEmptyParts);
    // Fewer than three words cannot hold a range. That is no error: the caller simply gets no ids.
    if (words.size() < 3)
        return true;
    // Gives -1 for a place outside the list or a word that is no number, so a thru at either edge
    // of the qualifier needs no special case.
    auto number = [&words](qsizetype i, bool &ok) -> int {
        ok = false;
        if (i < 0 || i >= words.size())
            return -1;
        const int v = words.at(i).toInt(&ok);
        return ok ? v : -1;
    };
    int low = -1;
    int high = -1;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words.at(i).compare(QLatin1String("thru"), Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        low = number(i - 1, ok);
        high = number(i + 1, ok);
    }
    if (qint64(high) - qint64(low) + 1 > SFileInputHandler::MaxQualifierRange) {
        sfileNetRangeMessage(qualifier);
        return false;
    }
    // In 1 2 thru 4 the loop above found 2 and 4. This one appends 1 and passes over the two ends,
    // because the range loop that follows adds 2, 3 and 4; without the test the ends would be
    // listed twice.
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words.at(i).compare(QLatin1String("thru"), Qt::CaseInsensitive) == 0)
            continue;
        bool ok = false;
        const int v = number(i, ok);
        if (!ok)
            continue;
        if (v > 0 && (v == low || v == high))
            continue;
        ids.append(v);
    }
    for (qint64 v = low; v <= high; ++v)
        ids.append(int(v));
    return true;
}

// One network token of a SUBNET or LINK line, parsed.
struct SFileNetNetwork
{
    // The token as it stood in the file. It has to be set before sfileNetParseNetwork is called,
    // which derives the other fields from it.
    QByteArray written;
    QString text;
    // The address type the classifier reports. It decides whether ipv4 and hostBits or the ipv6
    // bytes are meaningful.
    int form = 0;
    uint32_t ipv4 = 0;
    // Host bits of an IPv4 network, the 8 of an N8- prefix. The mask and the number of members
    // that fit follow from it.
    int hostBits = 0;
    unsigned char ipv6[16] = {};
    // Prefix length, -1 until one is known. It stays -1 for an IPv4 network unless the caller
    // asked for 96.
    int prefix = -1;
};

// Parses a network token and rewrites its text to the canonical form: a
// form-1 text as IPv4 (prefix length 96 when asked), any other text as
// IPv6 (SLA numbers or a prefixed network; the parser throws for a bad one).
void sfileNetParseNetwork(SFileNetNetwork &n, bool ipv4Prefix96)
{
    n.form = AddressMap_GetAddressStringType(n.written.constData());
    if (n.form == AddressIpv4) {
        IO_ParseIpv4NetworkAddress(n.written.constData(), &n.ipv4, &n.hostBits);
        if (ipv4Prefix96)
            n.prefix = 96;
        n.text = sfileNetIpv4Text(n.ipv4);
        return;
    }
    // The three SLA numbers have to be turned into address bytes and a prefix length first. The
    // letters are found in either case and anywhere in the token.
    if (IO_FindCaseInsensitive(n.written.constData(), "SLA") >= 0) {
        uint32_t tla = 0;
        uint32_t nla = 0;
        uint32_t sla = 0;
        IO_ParseIpv6NetworkAddress(n.written.constData(), &tla, &nla, &sla);
        AddressMap_MakeSlaAddress(tla, nla, sla, &n.prefix, n.ipv6);
    } else {
        IO_ParseNetworkAddress(n.written.constData(), n.ipv6, &n.prefix);
    }
    n.text = sfileNetIpv6Text(n.ipv6);
}

QString sfileNetMaskText(int hostBits)
{
    // Host bits are counted from the right, so 8 host bits leave the last octet of the mask zero.
    return sfileNetIpv4Text(AddressMap_HostBitsToMask(hostBits));
}

// Registers a network the loader filled: the manager finds it, and owns it
// when nobody does yet.
void sfileNetRegister(SSubnetAddressManager *manager, SSubnetAddress *network)
{
    if (!manager || !network)
        return;
    // The two calls differ: registerNetwork is the one that lets getCorrectSubnetAddress find the
    // network again. preprocessSubnetAddressInfo uses addLoadedNetwork alone, which only keeps the
    // address from being handed out.
    manager->registerNetwork(network);
    manager->addLoadedNetwork(network);
}

// The slots of a name's lines in store order: through the file layer's
// index when it covers the store (the loader's own, while indexed), else
// by a walk of every line.
QList<int> sfileNetNameLines(const NodeInput *store, bool indexed, const char *name)
{
    QList<int> out;
    if (!store || !name)
        return out;
    SFileIOHandler *io = SFileIOHandler::instance();
    if (indexed && io->parameterIndexCount() > 0) {
        // The index knows the first slot of a name, and the lines of that name follow it directly,
        // so the run ends at the first slot with another name. A negative start means the name
        // does not occur and gives an empty list.
        const int32_t start = io->parameterIndexOf(name);
        for (int i = start; i >= 0 && i < store->lineCount; ++i) {
            if (!store->parameterNames[i] || std::strcmp(store->parameterNames[i], name) != 0)
                break;
            out.append(i);
        }
        return out;
    }
    // Without the index the lines of a name may lie anywhere in the store, so nothing can end this
    // walk early.
    for (int i = 0; i < store->lineCount; ++i)
        if (store->parameterNames[i] && std::strcmp(store->parameterNames[i], name) == 0)
            out.append(i);
    return out;
}

int sfileNetPower(int hostBits)
{
    // Number of addresses the host bits leave, 256 for 8. From 31 on the shift would not fit an
    // int and the largest int is returned instead; a negative count is treated as 0 bits and gives
    // 1.
    return hostBits >= 31 ? std::numeric_limits<int>::max() : (1 << std::max(hostBits, 0));
}

} // namespace

// ---- helpers ---------------------------------------------------------------

SHierarchy *SFileInputHandler::networksParentOf(SAbstractComponent *element) const
{
    if (!element)
        return findParentHierarchy(QString());
    const SComponentKind type = element->type();
    // The member text depends on the kind: hierarchy 3 is asked for as H3, a device by its bare
    // number, a subnet by its network address.
    if (type == SComponentKind::Hierarchy)
        return findParentHierarchy(QStringLiteral("H") + QString::number(element->id()));
    if (type == SComponentKind::WiredSubnet || type == SComponentKind::WirelessSubnet) {
        // The subnet must have its network by now, since the address text is the key of the
        // look-up. parseSubnetInfo therefore sets the network before the hierarchy.
        if (auto *subnet = qobject_cast<SSubnet3D *>(element))
            return findParentHierarchy(subnet->subnetAddressText());
        return findParentHierarchy(QStringLiteral("-1"));
    }
    // Links share no numbers with the statements' node ids.
    if (qobject_cast<SAbstractLink *>(element))
        return findParentHierarchy(static_cast<const SAbstractComponent *>(element));
    return findParentHierarchy(QString::number(element->id()));
}

void SFileInputHandler::networksLog(const QString &text) const
{
    writeToErrorLog(text, false);
}

void SFileInputHandler::networksSetProgressTitle(const QString &title) const
{
    if (SVisualizerHost *host = SVisualizerHost::instance())
        emit host->loadStepChanged(title);
}

// ---- non-default nodes -----------------------------------------------------

bool SFileInputHandler::parseNonDefaultNodes()
{
    // Walks the store twice. ATM nodes are created in the first walk, so that an ATM-END-SYSTEM
    // line in the second finds its node even when it stands above the ATM-NODE line.
    checkFileAbortStatus();
    NodeInput *store = m_nodeInput.get();
    S3DVisualizerScenario *scenario = m_scenario;
    if (!store || !scenario)
        return true;
    // Accepts only a line with a qualifier and the exact value YES; without a qualifier it would
    // name no node.
    auto lineIs = [store](int i, const char *name) {
        return store->parameterNames[i] && store->valueTexts[i] && store->qualifierTexts[i]
               && std::strcmp(store->parameterNames[i], name) == 0 && std::strcmp(store->valueTexts[i], "YES") == 0;
    };
    // One element per id the line names; the scenario takes none with an id
    // of 0 or below, so those are freed again.
    auto addEachId = [&](int i, auto create, auto add) {
        QList<int> ids;
        if (!sfileNetTokenListIds(QString::fromLatin1(store->qualifierTexts[i]), ids))
            return;
        // The hierarchy is set before the element is added, and only for a positive id, as only
        // those are looked up by number.
        for (int id : std::as_const(ids)) {
            auto *element = create(id);
            if (id > 0)
                element->setHierarchy(networksParentOf(element));
            add(element);
            if (id <= 0)
                delete element;
        }
    };
    for (int i = 0; i < store->lineCount; ++i) {
        if (lineIs(i, "ATM-NODE"))
            addEachId(i, [](int id) { return new SATM(id, nullptr); },
                      [scenario](SATM *atm) { scenario->addNode(atm); });
    }
    // ATM devices by id, for the end-system marks.
    QHash<int, QList<SNode3D *>> atmById;
    // Built between the two walks, because the ATM-NODE lines of the first add to the nodes. Each
    // id keeps a list, so every ATM device with that number receives the mark.
    for (SNode3D *node : scenario->nodes())
        if (node && node->type() == SComponentKind::AtmDevice)
            atmById[node->id()].append(node);
    for (int i = 0; i < store->lineCount; ++i) {
        if (lineIs(i, "SWITCH")) {
            addEachId(i, [](int id) { return new SSwitch3D(id, nullptr); },
                      [scenario](SSwitch3D *sw) { scenario->addSwitch(sw); });
        } else if (lineIs(i, "ATM-END-SYSTEM")) {
            // The blank-separated reader serves only qualifiers that contain thru, since it gives
            // nothing for fewer than three words. A plain list such as 1, 2 goes through the token
            // reader.
            const QString qualifier = QString::fromLatin1(store->qualifierTexts[i]);
            QList<int> ids;
            const bool ok = qualifier.contains(QLatin1String("thru"), Qt::CaseInsensitive)
                                ? sfileNetEndSystemIds(qualifier, ids)
                                : sfileNetTokenListIds(qualifier, ids);
            if (!ok)
                continue;
            // A number that belongs to no ATM device has an empty list here and is passed over
            // without a message.
            for (int id : std::as_const(ids))
                for (SNode3D *node : atmById.value(id))
                    node->setVariable(new SModVariableEntry(QStringLiteral("ATM-END-SYSTEM"), QStringLiteral("YES"), 0));
        }
    }
    return true;
}

// ---- property tables of every element kind ----------------------------------

void SFileInputHandler::generateTableWidgetVariableList()
{
    // Makes a short-lived sample of each element kind, gives it a hierarchy and asks the registry
    // for its property dialog. The returned dialog is not used here; the call matters for what the
    // registry builds. Ids of 0 are enough, as no sample enters the scenario.
    SPropertyDialogRegistry *registry = SPropertyDialogRegistry::instance();
    auto request = [this, registry](SAbstractComponent *sample) {
        sample->setHierarchy(networksParentOf(sample));
        registry->getPropertyDialogForComponent(sample);
    };
    {
        // Entries and ports are not the element's to delete: they go
        // through their own removal, as a BGP link or a link end would.
        auto *device = new SNode3D(0, nullptr);
        auto *neighbor = new SBgpNeighbor;
        device->addBgpNeighbor(neighbor);
        request(device);
        device->removeBgpNeighbor(neighbor);
        delete device;
    }
    {
        auto *sw = new SSwitch3D(0, nullptr);
        // The sample gets a port and a fault as well as an empty VLAN table, so the switch has
        // something of each kind when its dialog is requested.
        auto *port = new SSwitchPort;
        sw->addPort(port);
        sw->addFault(new SFaults);
        sw->setVlanInfo(SSwitch3D::VlanTable());
        request(sw);
        sw->removePort(port);
        delete sw;
    }
    {
        auto *satellite = new SSatellite(0, nullptr);
        satellite->addFault(new SFaults);
        request(satellite);
        delete satellite;
    }
    for (SComponentKind kind : {SComponentKind::WirelessSubnet, SComponentKind::WiredSubnet}) {
        auto *subnet = new SSubnet3D(kind, 0, nullptr);
        auto *network = new SSubnetAddress;
        subnet->setSubnetAddress(network);
        request(subnet);
        // The subnet refers to the network, so it is deleted first and the network after it.
        delete subnet;
        delete network;
    }
    {
        auto *a = new SAbstractPoint;
        auto *b = new SAbstractPoint;
        auto *link = new SLink3D(a, b, SComponentKind::NoLink, true);
        link->faults().append(new SFaults);
        request(link);
        // A link refers to both of its ends, so it goes before them. The ATM sample below keeps
        // the same order.
        delete link;
        delete a;
        delete b;
    }
    {
        auto *a = new SATM(0, nullptr);
        auto *b = new SATM(0, nullptr);
        auto *link = new SLink3D(a, b, SComponentKind::NoLink, true);
        request(link);
        delete link;
        delete a;
        delete b;
    }
    {
        auto *point = new SAbstractPoint;
        auto *owner = new SAbstractPoint;
        auto *node = new SNode3D(0, nullptr);
        // The interface is built on one point, then given another as its node and attached to a
        // third. It is deleted before all three of them.
        auto *interface = new SInterface(point, 0);
        interface->setNode(owner);
        interface->attachToNode(node, 0);
        interface->faults().append(new SFaults);
        request(interface);
        delete interface;
        delete node;
        delete owner;
        delete point;
    }
    {
        // Here the dialog is requested by name, so the device only has to exist with an interface
        // at hand. An interface is made and freed separately just when the device already has more
        // than one; otherwise defaultInterface serves and extra stays null, which delete accepts.
        auto *atm = new SATM(0, nullptr);
        atm->setHierarchy(networksParentOf(atm));
        SInterface *extra = nullptr;
        if (atm->interfaces().size() > 1)
            extra = new SInterface(atm, int(atm->interfaces().size()));
        else
            atm->defaultInterface();
        registry->getPropertyDialog(QStringLiteral("ATMInterface"));
        delete extra;
        delete atm;
    }
    {
        auto *atm = new SATM(0, nullptr);
        atm->addFault(new SFaults);
        auto *neighbor = new SBgpNeighbor;
        atm->addBgpNeighbor(neighbor);
        request(atm);
        atm->removeBgpNeighbor(neighbor);
        delete atm;
    }
    // The global configuration is the scenario's own object, so it is passed as it is and not
    // deleted.
    if (m_scenario)
        registry->getPropertyDialogForComponent(m_scenario->configGlobal());
}

void SFileInputHandler::getTableListFromDummy(const QString &key, SAbstractComponent *element,
                                              QList<QPointer<SSDCustomTableWidgetPropEditor>> &tables)
{
    // With an element, the tables of its dialog are collected and key is not used; without one,
    // the registry's list for key is copied. The list is emptied first, so a dialog or key that is
    // not found gives an empty result. The entries are guarded pointers and have to be tested
    // before use.
    tables.clear();
    SPropertyDialogRegistry *registry = SPropertyDialogRegistry::instance();
    if (element) {
        SSDPropertyDialog *dialog = registry->getPropertyDialogForComponent(element);
        if (!dialog)
            return;
        QList<SSDCustomTableWidgetPropEditor *> distinct;
        dialog->page()->distinctTables(distinct);
        for (SSDCustomTableWidgetPropEditor *table : std::as_const(distinct))
            tables.append(table);
        return;
    }
    if (const auto *cached = registry->getTableWidgetList(key))
        tables = *cached;
}

// ---- the subnet and link pass -----------------------------------------------

bool SFileInputHandler::parseSubnetLinkInfo()
{
    checkFileAbortStatus();
    // Has to come before the walk below: an early line may ask for a free network, and the
    // generator must already know the networks that later lines name.
    preprocessSubnetAddressInfo();
    NodeInput *store = m_nodeInput.get();
    QString title = QStringLiteral("Initializing Loading");
    // GetInterfaceIndex starts counting again from the first link. The three members describe one
    // state and are reset together.
    m_networksInterfaceCounts.clear();
    m_networksCountedLinks = 0;
    m_networksLastCountedLink = nullptr;
    // One membership refresh for the whole pass rather than one per member
    // link: each walks every subnet and link, so a refresh per link made
    // the pass quadratic and worse.
    struct RefreshAtEnd
    {
        SFileInputHandler *loader;
        ~RefreshAtEnd()
        {
            // Runs on every way out of the method, also when a LINK or ATM-LINK line throws, so
            // the deferral cannot stay switched on for later callers. It is switched off before
            // the refresh itself.
            loader->m_deferMemberRefresh = false;
            if (loader->m_memberRefreshOwed && loader->m_scenario)
                loader->m_scenario->refreshMemberships();
            loader->m_memberRefreshOwed = false;
        }
    } refreshAtEnd{this};
    // From here on, createInterfacesAndNodeUsingSubnetInfo adds its links without a refresh and
    // notes that one is owed.
    m_deferMemberRefresh = true;
    // Each member interface asks for its NETWORK-PROTOCOL: without a scope
    // (the load has one already) every such search would walk the store.
    std::optional<IO_NameLinesScope> nameLines;
    if (store && !IO_ScopedNameLines(store, "NETWORK-PROTOCOL"))
        nameLines.emplace(store);
    // Every device takes a hidden-subnet address and every member interface
    // its own, each in both families: growing the set of used addresses
    // once, not by doubling, spares the big scenarios repeated rehashes.
    if (SSubnetAddressManager *manager = m_scenario ? m_scenario->subnetAddressManager() : nullptr) {
        SUsedAddressSet &used = manager->usedAddresses();
        // Two addresses in each of two families make four entries per node: with 1000 node ids,
        // room for 4000 more is reserved.
        used.reserve(used.size() + 4 * qsizetype(m_nodeIds.size()));
    }
    for (int i = 0; store && i < store->lineCount; ++i) {
        // Every tenth slot adds a dot. The fifth dot starts the title over, so at most four are
        // shown.
        if (i % 10 == 0) {
            title += tr(".");
            if (title == QLatin1String("Initializing Loading....."))
                title = QStringLiteral("Initializing Loading");
            networksSetProgressTitle(title);
        }
        if (!store->parameterNames[i])
            continue;
        // The line head: the name of an unqualified line, "[" for a
        // qualified one (never equal to a keyword).
        const char *head = store->qualifierTexts[i] ? "[" : store->parameterNames[i];
        // A parser returns true for a head that is not its own and also after a line it has
        // finished; false means it refused the line, and the parsers behind it are skipped. A
        // keyword belongs to one parser only, so going on after a finished line does nothing.
        if (parseSubnetInfo(head, i, store) && parseLinkInfo(head, i, store))
            parseATMInfo(head, i);
    }
    return true;
}

// Reads the unqualified SUBNET, DUMMY-SUBNET and LINK lines ahead of the real pass and gives the
// manager one network object for each. These objects hold addresses only, without mask or members;
// parseSubnetInfo and parseLinkInfo make the networks that elements belong to.
bool SFileInputHandler::preprocessSubnetAddressInfo()
{
    SFileIOHandler::instance()->showStatusMessage(
        QStringLiteral("Loading: \t Preprocessing subnet and link level information."));
    // The generators count from the start again, before the first free network of this pass is
    // asked for.
    SSubnetAddressManager::resetIpv4NetworkCounter();
    SSubnetAddressManager::resetIpv6NetworkCounter();
    NodeInput *store = m_nodeInput.get();
    SSubnetAddressManager *manager = m_scenario ? m_scenario->subnetAddressManager() : nullptr;
    if (!store || !manager)
        return true;
    // The first link of each IPv4 and IPv6 network, for links that name one
    // family only.
    QHash<QString, SLink3D *> firstLinkByIpv4;
    QHash<QString, SLink3D *> firstLinkByIpv6;
    for (SLink3D *link : m_scenario->links()) {
        SSubnetAddress *n = link ? link->linkAddress() : nullptr;
        if (!n)
            continue;
        // The keys are in lower case because IPv6 texts may differ in case. Testing before
        // inserting keeps the first link of a network when several share it.
        if (!firstLinkByIpv4.contains(n->ipv4Address().toLower()))
            firstLinkByIpv4.insert(n->ipv4Address().toLower(), link);
        if (!firstLinkByIpv6.contains(n->ipv6Address().toLower()))
            firstLinkByIpv6.insert(n->ipv6Address().toLower(), link);
    }

    for (int i = 0; i < store->lineCount; ++i) {
        const char *name = store->parameterNames[i];
        // A qualified line of the same name is not a network statement and is left alone.
        if (!name || store->qualifierTexts[i])
            continue;
        const bool subnet = std::strcmp(name, "SUBNET") == 0 || std::strcmp(name, "DUMMY-SUBNET") == 0;
        const bool link = std::strcmp(name, "LINK") == 0;
        if (!subnet && !link)
            continue;
        const QString value = QString::fromLatin1(store->valueTexts[i] ? store->valueTexts[i] : "");
        const QStringList tokens = sfileNetTokens(value);
        // An empty SUBNET value is reported, an empty LINK value is passed over here without a
        // message; parseLinkInfo reports it later.
        if (tokens.isEmpty()) {
            if (subnet)
                networksLog(QStringLiteral("Subnet Cannot Exist Without Subnet Address"));
            continue;
        }
        if (link && tokens.size() < 2)
            continue;
        SFileNetNetwork first;
        first.written = tokens.at(0).toLatin1();
        {
            char buffer[81];
            // A SUBNET network token has 80 bytes, a LINK one 10000.
            if (subnet)
                IO_SafeStringCopy(buffer, 79, first.written.constData());
            else if (first.written.size() > 9999)
                IO_SafeStringCopy(buffer, 9999, first.written.constData());
        }
        SFileNetNetwork second;
        bool hasSecond = false;
        if (tokens.size() > 1) {
            const QByteArray token = tokens.at(1).toLatin1();
            char buffer[81];
            IO_SafeStringCopy(buffer, 79, token.constData());
            // Only a token that begins with N is a second network. In N2-net { 1, 2 } the second
            // token is 1, the first node of the list, and hasSecond stays false.
            if (token.startsWith('N')) {
                hasSecond = true;
                second.written = token;
            }
        }
        sfileNetParseNetwork(first, subnet);
        if (hasSecond)
            sfileNetParseNetwork(second, subnet);
        auto *network = new SSubnetAddress;
        auto apply = [network](const SFileNetNetwork &n) {
            if (n.form == AddressIpv4)
                network->setIpv4Address(n.text);
            else if (n.form == AddressIpv6)
                network->setIpv6Address(n.text);
        };
        if (subnet) {
            // For a subnet the second network counts only when it is of the other family; with two
            // of the same family the first is kept.
            if (first.form == AddressIpv4) {
                network->setIpv4Address(first.text);
                if (hasSecond && second.form == AddressIpv6)
                    network->setIpv6Address(second.text);
            } else if (first.form == AddressIpv6) {
                network->setIpv6Address(first.text);
                if (hasSecond && second.form == AddressIpv4)
                    network->setIpv4Address(second.text);
            }
        } else {
            apply(first);
            if (hasSecond) {
                // A link line with a single family takes the other one from a link that was
                // already in the scenario before this pass and lies on the same network. If there
                // is none, the other address stays unset here.
                apply(second);
            } else if (first.form == AddressIpv4) {
                if (SLink3D *l = firstLinkByIpv4.value(first.text.toLower()))
                    network->setIpv6Address(l->linkAddress()->ipv6Address());
            } else if (first.form == AddressIpv6) {
                if (SLink3D *l = firstLinkByIpv6.value(first.text.toLower()))
                    network->setIpv4Address(l->linkAddress()->ipv4Address());
            }
        }
        // Reserved: the generators skip it, the network look-up never
        // finds it.
        manager->addLoadedNetwork(network);
    }
    return true;
}

// Answers true for the first call and remembers it, so only one SUBNET line becomes the default
// subnet. Asking uses up the answer, which is why the caller asks only for a line that carries the
// word Default.
bool SFileInputHandler::isDefaultOrShadowSubnet()
{
    if (m_defaultSubnetHandled)
        return false;
    m_defaultSubnetHandled = true;
    return true;
}

bool SFileInputHandler::isNodeAlreadyInserted(int nodeId) const
{
    return m_scenario && m_scenario->getNodeById(nodeId);
}

// Address and mask have to agree: the same address with another mask is another network. For IPv6
// the second argument is the prefix length as text, such as 64. Null tells the caller to make the
// network itself.
SSubnetAddress *SFileInputHandler::getCorrectSubnetAddress(const QString &network, const QString &mask)
{
    SSubnetAddressManager *manager = m_scenario ? m_scenario->subnetAddressManager() : nullptr;
    if (!manager)
        return nullptr;
    for (SSubnetAddress *candidate : manager->activeNetworks()) {
        if (!candidate)
            continue;
        const bool ipv4 = candidate->ipv4Address().compare(network, Qt::CaseInsensitive) == 0
                          && candidate->mask().compare(mask, Qt::CaseInsensitive) == 0;
        const bool ipv6 = candidate->ipv6Address().compare(network, Qt::CaseInsensitive) == 0
                          && candidate->prefixLength().compare(mask, Qt::CaseInsensitive) == 0;
        if (ipv4 || ipv6)
            return candidate;
    }
    return nullptr;
}

// ---- SUBNET lines --------------------------------------------------------------

bool SFileInputHandler::networksSatelliteKeys(QSet<QString> &keys)
{
    // The keys are collected once and kept, also when none are found, because the flag is set
    // before reading. The satellite, the device and the interface exist only so that their
    // property tables can be asked for, and they are deleted again below.
    if (!m_networksSatelliteKeysRead) {
        m_networksSatelliteKeysRead = true;
        auto *satellite = new SSatellite(0, nullptr);
        satellite->addFault(new SFaults);
        auto *device = new SNode3D(0, nullptr);
        auto *interface = new SInterface(device, 0);
        interface->faults().append(new SFaults);
        QList<QPointer<SSDCustomTableWidgetPropEditor>> tables;
        getTableListFromDummy(QStringLiteral("Satellite"), satellite, tables);
        QList<QPointer<SSDCustomTableWidgetPropEditor>> interfaceTables;
        getTableListFromDummy(QStringLiteral("Interface"), interface, interfaceTables);
        tables.append(interfaceTables);
        // A table may have gone or may hold no variables; both are skipped. parseSatelliteNodeInfo
        // adds to the same set for each table.
        for (const QPointer<SSDCustomTableWidgetPropEditor> &table : std::as_const(tables))
            if (table && table->variables())
                parseSatelliteNodeInfo(*table->variables(), m_networksSatelliteKeys);
        // The interface was built on the device, so it is deleted before it.
        delete satellite;
        delete interface;
        delete device;
    }
    keys = m_networksSatelliteKeys;
    return !keys.isEmpty();
}

// Searches the lines of the satellite keys first and, for SATCOM alone, falls back to the text
// behind the node list. On success a new satellite is already in the scenario when it is returned.
// found reports that some text was matched, even when it held no usable number and the result is
// null.
SSatellite *SFileInputHandler::networksFindSatellite(const QString &subnetText, const QString &value,
                                                     const QString &macProtocol, bool &found)
{
    found = false;
    QSet<QString> keys;
    networksSatelliteKeys(keys);
    NodeInput *store = m_nodeInput.get();
    QString id;
    // Only the lines of the satellite keys can name the satellite: walk
    // their runs in store order.
    QList<int> keyLines;
    for (const QString &key : std::as_const(keys)) {
        const QByteArray name = key.toLatin1();
        for (int i : sfileNetNameLines(store, true, name.constData()))
            if (store->qualifierTexts[i])
                keyLines.append(i);
    }
    // The keys come from a set and their lines were gathered key by key, so the slots are sorted
    // back into store order. The first match wins, and that has to be the first in the store.
    std::sort(keyLines.begin(), keyLines.end());
    for (int i : std::as_const(keyLines)) {
        QStringList items;
        const int kind = parseQualifiers(store->qualifierTexts[i], items);
        const QString lineValue = QString::fromLatin1(store->valueTexts[i] ? store->valueTexts[i] : "");
        // This form names the network in the qualifier and the satellite's number in the value.
        if (kind == QualifierNetworkList && !items.isEmpty() && items.first() == subnetText) {
            id = lineValue;
            found = true;
            break;
        }
        // This form is the other way round: the qualifier is the node number and the value is the
        // word SATELLITE.
        if (kind == QualifierNodeList && lineValue == QLatin1String("SATELLITE")) {
            id = QString::fromLatin1(store->qualifierTexts[i]);
            found = true;
            break;
        }
    }
    if (!found && macProtocol.compare(QLatin1String("SATCOM"), Qt::CaseInsensitive) == 0) {
        // In N8-net { 1, 2 } 7 the text behind the last brace is 7, which becomes the satellite's
        // number.
        const qsizetype close = value.lastIndexOf(QLatin1Char('}'));
        id = (close >= 0 ? value.mid(close + 1) : value).trimmed();
        found = true;
        networksLog(QStringLiteral("Warning: Parameter 'SATCOM-SATELLITE-NODE' is missing for SUBNET "
                                   "configuration:%1, GUI auto-configuring current subnet to SATCOM Satellite")
                        .arg(value));
    }
    if (!found)
        return nullptr;
    bool ok = false;
    int number = id.trimmed().toInt(&ok);
    if (!ok)
        number = 0;
    auto *satellite = new SSatellite(number, nullptr);
    if (number > 0)
        satellite->setHierarchy(networksParentOf(satellite));
    m_scenario->addNode(satellite);
    // Without a positive number the scenario does not keep the satellite. It is deleted, and the
    // null result later makes parseSubnetInfo report the line at its first member.
    if (number <= 0) {
        delete satellite;
        return nullptr;
    }
    satellite->setVariable(
        new SModVariableEntry(QStringLiteral("DUMMY-INTERFACE-TYPE"), QStringLiteral("SUBNET-SATELLITE"), 0));
    return satellite;
}

// Handles one SUBNET line: it reads the networks and the node list, picks the element kind from
// the MAC protocol, finds or fills the network, finishes the element, joins the members and sets
// the position. A line without tokens or with an overlong range is refused before anything is
// created. True is returned for a finished line and also for a head that is not a subnet.
bool SFileInputHandler::parseSubnetInfo(const char *head, int line, NodeInput *store)
{
    if (!head || (std::strcmp(head, "SUBNET") != 0 && std::strcmp(head, "DUMMY-SUBNET") != 0))
        return true;
    S3DVisualizerScenario *scenario = m_scenario;
    if (!scenario || !store)
        return true;
    const QString value = QString::fromLatin1(store->valueTexts[line] ? store->valueTexts[line] : "");
    SFileIOHandler::instance()->showStatusMessage(
        QStringLiteral("Loading: \t Processing addressing information for Subnet[ %1 ]").arg(value));
    const QStringList tokens = sfileNetTokens(value);
    if (tokens.isEmpty()) {
        networksLog(QStringLiteral("Subnet Cannot Exist Without Subnet Address"));
        return false;
    }
    SFileNetNetwork first;
    first.written = tokens.at(0).toLatin1();
    SFileNetNetwork second;
    bool hasSecond = false;
    if (tokens.size() > 1) {
        const QString token = tokens.at(1);
        // Besides the N prefix, the TLA, NLA and SLA spellings mark a second network here. Any
        // other token is already the first node number.
        if (token.startsWith(QLatin1Char('N')) || token.contains(QLatin1String("SLA"))
            || token.contains(QLatin1String("TLA")) || token.contains(QLatin1String("NLA"))) {
            char buffer[81];
            second.written = token.toLatin1();
            IO_SafeStringCopy(buffer, 79, second.written.constData());
            hasSecond = true;
        }
    }
    qsizetype listEnd = -1;
    const QString listText = sfileNetNodeListText(value, listEnd);
    QList<int> nodeIds;
    if (!sfileNetNodeIds(listText, nodeIds))
        return false;
    const int memberCount = int(nodeIds.size());

    sfileNetParseNetwork(first, true);
    if (hasSecond)
        sfileNetParseNetwork(second, true);

    QString macProtocol;
    // Wireless is the assumption until a MAC protocol is found, because
    // getCorrectMacProtocolForSubnet leaves the kind alone when its search fails.
    SComponentKind kind = SComponentKind::WirelessSubnet;
    getCorrectMacProtocolForSubnet(first.text, macProtocol, memberCount, hasSecond ? &second.text : nullptr, nodeIds,
                                   kind, 10000);

    // Tokens after the node list: "Default" and the position.
    const QStringList after = listEnd >= 0 ? sfileNetTokens(value.mid(listEnd)) : QStringList();
    bool isDefault = false;
    if (!after.isEmpty() && after.first().compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0)
        isDefault = isDefaultOrShadowSubnet();

    SSubnetAddressManager *manager = scenario->subnetAddressManager();
    SSubnet3D *subnet = nullptr;
    SSatellite *satellite = nullptr;
    if (kind == SComponentKind::Satellite) {
        bool found = false;
        satellite = networksFindSatellite(first.text, value, macProtocol, found);
    } else if (isDefault) {
        // The default subnet is not created here: the manager's point-to-point subnet is taken
        // over and entered in the scenario's index under its address.
        subnet = manager->pointToPointSubnet();
        if (subnet) {
            subnet->setDefaultSubnetFlag(true);
            scenario->indexComponent(subnet->subnetAddressText(), subnet);
        }
    } else {
        // A bent-pipe subnet is built as a wireless one. After this only the variable set below
        // tells it apart.
        subnet = new SSubnet3D(kind == SComponentKind::BentPipeSubnet ? SComponentKind::WirelessSubnet : kind, 0,
                               nullptr);
        if (kind == SComponentKind::BentPipeSubnet)
            subnet->setVariable(new SModVariableEntry(QStringLiteral("DUMMY-INTERFACE-TYPE"),
                                                      QStringLiteral("SUBNET-ADVANCE-SATELLITE"), 0));
        scenario->addSubnet(subnet);
    }
    // At most one of the two is set. Both are null when no satellite could be made or the manager
    // has no point-to-point subnet; the steps below test for that, and the first member then ends
    // the line with an error.
    SAbstractPoint *element = subnet ? static_cast<SAbstractPoint *>(subnet) : satellite;

    // The network.
    SSubnetAddress *network = nullptr;
    SSubnetAddress *ownNetwork = subnet ? subnet->subnetAddress() : (satellite ? satellite->subnetAddress() : nullptr);
    auto tooSmall = [memberCount](const SFileNetNetwork &n) {
        // Only reports, the subnet is still built. With 2 host bits four members fit, so five are
        // reported. The limit in the message is computed as a floating point number, because with
        // many host bits it no longer fits an int.
        if (memberCount > sfileNetPower(n.hostBits))
            SFileInputHandler::writeToErrorLog(
                QStringLiteral("Total Number of nodes in subnet %1 are %2 where as it should be less than %3")
                    .arg(QStringLiteral("[N") + QString::number(n.hostBits) + QLatin1Char('-') + n.text
                         + QLatin1Char(']'))
                    .arg(memberCount)
                    .arg(QString::number(std::ldexp(1.0, n.hostBits), 'g', 6)));
    };
    if (isDefault && subnet) {
        SSubnetAddress *own = subnet->subnetAddress();
        // The default subnet keeps its own network object, which is given the addresses of the
        // line. A family the line does not name comes from the generator.
        if (own) {
            if (first.form == AddressIpv4) {
                own->setIpv4Address(first.text);
                own->setMask(sfileNetMaskText(first.hostBits));
                own->setIpv6Address(hasSecond && second.form == AddressIpv6 ? second.text
                                                                             : manager->nextFreeIpv6Network());
            } else if (first.form == AddressIpv6) {
                own->setIpv6Address(first.text);
                own->setIpv4Address(hasSecond && second.form == AddressIpv4 ? second.text
                                                                            : manager->nextFreeIpv4Network());
            }
        }
        // An empty network for the member links to join. It is not registered with the manager,
        // and as a child of the loader it is freed together with it.
        network = new SSubnetAddress;
        network->setParent(this);
    } else if (element && (first.form == AddressIpv4 || first.form == AddressIpv6)) {
        const bool v4 = first.form == AddressIpv4;
        if (v4)
            tooSmall(first);
        // IPv4 networks are matched by mask and IPv6 networks by prefix length. A second line that
        // names the same network joins its element to the existing object instead of making
        // another.
        network = getCorrectSubnetAddress(first.text, v4 ? sfileNetMaskText(first.hostBits)
                                                         : QString::number(first.prefix));
        if (network) {
            network->addMember(element);
        } else {
            // A new object is made only when the element has no network of its own to fill.
            network = ownNetwork ? ownNetwork : new SSubnetAddress;
            network->setKind(SSubnetAddress::SubnetNetwork);
            if (v4) {
                network->setIpv4Address(first.text);
                network->setMask(sfileNetMaskText(first.hostBits));
            } else {
                network->setIpv6Address(first.text);
                network->setPrefixLength(QString::number(first.prefix));
            }
            network->addMember(element);
        }
        // The network ends up with both families, whichever the line names. A generated network
        // does not collide with those of later lines, since preprocessSubnetAddressInfo has
        // reserved them.
        if (v4) {
            if (hasSecond && second.form == AddressIpv6) {
                network->setIpv6Address(second.text);
                network->setPrefixLength(QString::number(second.prefix));
            } else {
                network->setIpv6Address(manager->nextFreeIpv6Network());
            }
        } else {
            if (hasSecond && second.form == AddressIpv4) {
                tooSmall(second);
                network->setIpv4Address(second.text);
                network->setMask(sfileNetMaskText(second.hostBits));
            } else {
                network->setIpv4Address(manager->nextFreeIpv4Network());
            }
        }
    }

    // Finish the element.
    auto setDual = [](SAbstractComponent *c) {
        c->setNetworkProtocol(QStringLiteral("DUAL-IP"));
        c->setVariable(new SModVariableEntry(QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("DUAL-IP"), 0));
    };
    if (isDefault && subnet) {
        if (hasSecond)
            setDual(subnet);
        else
            setNetworkProtocolForComponent(subnet, first.form, 0);
    } else if (subnet) {
        // The network is complete at this point. The order below matters: the address first,
        // because the owner is looked up by address text, then the hierarchy, then the id.
        if (network)
            sfileNetRegister(manager, network);
        if (network)
            subnet->setSubnetAddress(network);
        if (hasSecond)
            setDual(subnet);
        else
            setNetworkProtocolForComponent(subnet, first.form, 0);
        subnet->setHierarchy(networksParentOf(subnet));
        // The subnet was made with id 0 and receives its number only now, counted by its type.
        subnet->setId(subnet->newComponentId(subnet->type()));
    } else if (satellite) {
        if (network) {
            sfileNetRegister(manager, network);
            satellite->setSubnetAddress(network);
            network->addMember(satellite);
        }
        setNetworkProtocolForComponent(satellite, first.form, 0);
    }

    // Members.
    SubnetJoin join;
    // Gathers what is the same for every member, so createInterfacesAndNodeUsingSubnetInfo does
    // not parse the line again.
    join.satellite = satellite;
    join.subnet = subnet;
    join.network = network;
    join.dual = hasSecond;
    join.firstFamily = first.form;
    join.secondFamily = hasSecond ? second.form : 0;
    // A line with both families fills both A addresses, in whichever order it names them. The B
    // fields serve lines that begin with IPv6, and for a single IPv6 network they are the only
    // ones filled. createInterfacesAndNodeUsingSubnetInfo chooses between the two sets by the dual
    // flag.
    if (first.form == AddressIpv4) {
        join.ipv4NetworkA = first.ipv4;
        join.prefixLengthA = first.prefix;
        if (hasSecond) {
            std::memcpy(join.ipv6NetworkA, second.ipv6, 16);
            join.prefixLengthA = second.prefix;
        }
    } else {
        std::memcpy(join.ipv6NetworkB, first.ipv6, 16);
        join.prefixLengthB = first.prefix;
        if (hasSecond) {
            join.ipv4NetworkB = second.ipv4;
            std::memcpy(join.ipv6NetworkA, first.ipv6, 16);
            join.ipv4NetworkA = second.ipv4;
        }
    }
    for (int id : std::as_const(nodeIds)) {
        // A member that nothing has created yet becomes a plain device. A number of 0 or below is
        // offered to the scenario, not kept by it, and therefore deleted again.
        if (!isNodeAlreadyInserted(id)) {
            auto *device = new SNode3D(id, nullptr);
            if (id > 0)
                device->setHierarchy(networksParentOf(device));
            scenario->addNode(device);
            if (id <= 0) {
                delete device;
            } else if (QPointer<SInterface> interface = device->defaultInterface()) {
                interface->setHierarchy(device->hierarchy());
            }
        }
        // Reached when the line asked for a satellite or for the default subnet and neither was to
        // be had. A line with an empty node list never gets here and passes without this message.
        if (!subnet && !satellite) {
            networksLog(QStringLiteral("Error: Incorrect subnet configuration found for SUBNET ") + value);
            return false;
        }
        // The result is not looked at: a member that is refused does not keep the others from
        // joining.
        createInterfacesAndNodeUsingSubnetInfo(id, join);
    }

    // Position.
    if (!after.isEmpty() && subnet) {
        double x = 0;
        double y = 0;
        double z = 0;
        // A line that ends in 10 20 5 gives x 10, y 20 and z 5. With a single token behind the
        // node list all three stay 0.
        if (after.size() > 1)
            x = after.at(0).toDouble();
        for (qsizetype i = 1; i < after.size(); i += 2) {
            y = after.at(i).toDouble();
            z = i + 1 < after.size() ? after.at(i + 1).toDouble() : 0.0;
        }
        const SScenarioSettings *settings = scenario->configGlobal()->settings();
        // In this coordinate system a position is a latitude and a longitude. Values inside the
        // terrain corners are taken as that; others are read as distances from the south-west
        // corner and converted.
        if (settings->coordinateSystem == 1) {
            const double *sw = settings->southWestCorner;
            const double *ne = settings->northEastCorner;
            // The smaller and the larger corner value are worked out for each axis, so the test
            // holds whichever way round the corners are given.
            const bool inside = x >= std::min(sw[0], ne[0]) && x <= std::max(sw[0], ne[0])
                                && y >= std::min(sw[1], ne[1]) && y <= std::max(sw[1], ne[1]);
            if (!inside) {
                const double degrees = 180.0 / M_PI;
                // y runs north: divided by the radius it is an angle in radians, so 111265 comes
                // to about one degree. x runs east and is divided by the cosine of the corner's
                // latitude as well, since circles of latitude shrink towards the poles.
                const double latitude = sw[0] + y / 6375000.0 * degrees;
                const double longitude = sw[1] + x / (6375000.0 * std::cos(sw[0] / degrees)) * degrees;
                x = latitude;
                y = longitude;
            }
        }
        subnet->setPosition(x, y, z);
    }
    return true;
}

// ---- LINK lines ------------------------------------------------------------------

bool SFileInputHandler::parseLinkInfo(const char *head, int line, NodeInput *store)
{
    // Handles one LINK line: a network and exactly two nodes, with a plain device made for each
    // number not in the scenario yet. The steps run in a set order, because the interface index of
    // each end has to be read before the link enters the scenario's list.
    if (!head || std::strcmp(head, "LINK") != 0)
        return true;
    S3DVisualizerScenario *scenario = m_scenario;
    if (!scenario || !store)
        return true;
    const QString value = QString::fromLatin1(store->valueTexts[line] ? store->valueTexts[line] : "");
    const QStringList tokens = sfileNetTokens(value);
    if (tokens.isEmpty()) {
        networksLog(QStringLiteral("Error: No nodes exists in Point to Point Link: %1").arg(value));
        return false;
    }
    SFileIOHandler::instance()->showStatusMessage(
        QStringLiteral("Loading: \t Processing addressing information for LINK[ %1 ]").arg(value));
    SFileNetNetwork first;
    first.written = tokens.at(0).toLatin1();
    {
        QByteArray buffer(10001, '\0');
        IO_SafeStringCopy(buffer.data(), 9999, first.written.constData());
    }
    SFileNetNetwork second;
    bool hasSecond = false;
    if (tokens.size() > 1) {
        const QByteArray token = tokens.at(1).toLatin1();
        char buffer[81];
        IO_SafeStringCopy(buffer, 79, token.constData());
        if (token.startsWith('N')) {
            hasSecond = true;
            second.written = token;
        }
    }
    qsizetype listEnd = -1;
    const QString listText = sfileNetNodeListText(value, listEnd);
    QList<int> ids;
    if (!sfileNetNodeIds(listText, ids))
        return false;
    // Checked before any network or device is made, so nothing is left half built. The exception
    // ends the whole pass and not just this line.
    if (ids.size() != 2) {
        const QString networks = hasSecond ? QString::fromLatin1(first.written) + QLatin1Char(' ')
                                                 + QString::fromLatin1(second.written)
                                           : QString::fromLatin1(first.written);
        const QString message =
            QStringLiteral("ERROR: Link [%1] should have exact two nodes attached with it. Rolling back...").arg(networks);
        networksLog(message);
        throw SFileIOException(message, SFileIOException::CorruptFile);
    }
    // No prefix length of 96 is asked for here, so an IPv4 link network keeps -1. Only a network
    // of one of the two families goes on.
    sfileNetParseNetwork(first, false);
    if (first.form != AddressIpv4 && first.form != AddressIpv6)
        return false;
    SSubnetAddressManager *manager = scenario->subnetAddressManager();
    SSubnetAddress *network = nullptr;
    // Tells a network created here from one found in the manager. On failure only the first may be
    // deleted, as the other already serves other elements.
    bool madeHere = false;
    if (first.form == AddressIpv4) {
        const QString mask = sfileNetMaskText(first.hostBits);
        network = getCorrectSubnetAddress(first.text, mask);
        if (!network) {
            network = new SSubnetAddress;
            madeHere = true;
            network->setIpv4Address(first.text);
            network->setMask(mask);
        }
    } else {
        network = getCorrectSubnetAddress(first.text, QString::number(first.prefix));
        if (!network) {
            network = new SSubnetAddress;
            madeHere = true;
            network->setIpv6Address(first.text);
            network->setPrefixLength(QString::number(first.prefix));
        }
    }
    if (hasSecond) {
        sfileNetParseNetwork(second, false);
        if (second.form == AddressIpv4) {
            network->setIpv4Address(second.text);
            network->setMask(sfileNetMaskText(second.hostBits));
        } else if (second.form == AddressIpv6) {
            network->setIpv6Address(second.text);
            network->setPrefixLength(QString::number(second.prefix));
        }
    } else if (first.form == AddressIpv4) {
        // A line that names one family takes the other from the first link on the same network, so
        // several links there agree on the pair. The generator is asked only when no such link
        // exists or its address is empty.
        const SSubnetAddress *n = networksFirstLinkNetwork(true, first.text);
        const QString ipv6 = n ? n->ipv6Address() : QString();
        network->setIpv6Address(ipv6.isEmpty() ? manager->nextFreeIpv6Network() : ipv6);
    } else {
        const SSubnetAddress *n = networksFirstLinkNetwork(false, first.text);
        const QString ipv4 = n ? n->ipv4Address() : QString();
        network->setIpv4Address(ipv4.isEmpty() ? manager->nextFreeIpv4Network() : ipv4);
    }
    network->setKind(SSubnetAddress::LinkNetwork);

    // The two ends.
    SAbstractPoint *ends[2] = {nullptr, nullptr};
    // One type for each end, because a node may run another protocol on its interface than the
    // link's network suggests.
    int guiTypes[2] = {0, 0};
    uint32_t protocolIpv4 = 0;
    const unsigned char *protocolIpv6 = nullptr;
    // The protocol look-up is given the IPv4 network whenever the line has one; the IPv6 network
    // is passed only when it is the single network.
    if (hasSecond) {
        if (first.form == AddressIpv4 && second.form == AddressIpv6)
            protocolIpv4 = first.ipv4;
        else if (first.form == AddressIpv6 && second.form == AddressIpv4)
            protocolIpv4 = second.ipv4;
    } else if (first.form == AddressIpv4) {
        protocolIpv4 = first.ipv4;
    } else {
        protocolIpv6 = first.ipv6;
    }
    for (int e = 0; e < 2; ++e) {
        const int id = ids.at(e);
        if (isNodeAlreadyInserted(id)) {
            ends[e] = qobject_cast<SAbstractPoint *>(scenario->getNodeById(id));
        } else {
            auto *device = new SNode3D(id, nullptr);
            if (id > 0)
                device->setHierarchy(networksParentOf(device));
            scenario->addNode(device);
            if (id <= 0) {
                delete device;
                device = nullptr;
            }
            ends[e] = device;
        }
        int index = 0;
        // The number of interfaces the node has so far, which is also the index of the one this
        // link brings. The count comes from the scenario's links, and this link is not among them
        // yet.
        GetInterfaceIndex(id, index);
        int level = 0;
        guiTypes[e] = GetNetworkType(
            AddressMap_GetNetworkProtocol(uint32_t(id), index, protocolIpv4, protocolIpv6, store, &level));
    }
    // An end is null when its number is 0 or below or when the element found is no point. There is
    // no link yet, so only the network has to be given back.
    if (!ends[0] || !ends[1]) {
        if (madeHere)
            delete network;
        return false;
    }
    SLink3D *link = nullptr;
    if (!createPointToPointLinks(ends[0], ends[1], switchExists(ids.at(0)), switchExists(ids.at(1)), link, store,
                                 line)
        || !link) {
        if (madeHere)
            delete network;
        return false;
    }
    network->addLink(link);

    // Address texts of the two ends.
    unsigned char ipv6Network[16] = {};
    int prefixLength = -1;
    // Uses the type numbers findInterfaceForNode expects: 1 for IPv4, 2 for IPv6 and 4 for both.
    int networkType = first.form;
    if (hasSecond) {
        networkType = 4;
        if (second.form == AddressIpv6) {
            std::memcpy(ipv6Network, second.ipv6, 16);
            prefixLength = second.prefix;
        }
    } else if (first.form == AddressIpv6) {
        std::memcpy(ipv6Network, first.ipv6, 16);
        prefixLength = first.prefix;
    }
    // All ones fills the place when the line begins with IPv6. findInterfaceForNode reads this
    // argument only for a pure IPv4 network, and then it holds the real one.
    const uint32_t ipv4Network = first.form == AddressIpv4 ? first.ipv4 : 0xFFFFFFFFu;
    QString texts[2];
    for (int e = 0; e < 2; ++e) {
        unsigned char scratch[16];
        // Each end gets a fresh copy, because findInterfaceForNode may write a derived network
        // into the buffer. The calls also have to come before addLink: once the link is in the
        // scenario's list, the interface index would be one too high.
        std::memcpy(scratch, ipv6Network, 16);
        texts[e] = findInterfaceForNode(ids.at(e), ipv4Network, first.hostBits, scratch, prefixLength, networkType,
                                        guiTypes[e]);
    }
    scenario->addLink(link, true);

    if (hasSecond) {
        link->setNetworkProtocol(QStringLiteral("DUAL-IP"));
        link->setVariable(new SModVariableEntry(QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("DUAL-IP"), 0));
    } else {
        setNetworkProtocolForComponent(link, first.form, 0);
    }
    SInterface *interfaces[2] = {link->sourceInterface(), link->destinationInterface()};
    // The ends take their own type and not that of the link. A type of 0, or an interface that is
    // null, is refused inside the call and changes nothing.
    for (int e = 0; e < 2; ++e)
        setNetworkProtocolForComponent(interfaces[e], guiTypes[e], 0);

    for (int e = 0; e < 2; ++e) {
        SInterface *interface = interfaces[e];
        if (!interface)
            continue;
        // findInterfaceForNode returns one address, or an IPv4 and an IPv6 address joined by a
        // comma.
        const QStringList parts = texts[e].split(QLatin1Char(','), Qt::SkipEmptyParts);
        auto applyOne = [interface](const QString &text) {
            const QString t = text.trimmed();
            // A colon occurs in IPv6 texts only, so it decides which of the two addresses is set
            // and what the caller learns.
            if (t.contains(QLatin1Char(':')))
                interface->setIpv6Address(t);
            else
                interface->setAddress(t);
            return t.contains(QLatin1Char(':'));
        };
        const bool gotIpv6 = applyOne(parts.isEmpty() ? texts[e] : parts.first());
        if (parts.size() == 2) {
            applyOne(parts.at(1));
        } else {
            // Only one family came from the address map, so the network hands out a pair and the
            // half of the other family is used: the IPv4 address if an IPv6 one was given, else
            // the IPv6 address.
            QString pairIpv4;
            QString pairIpv6;
            if (network->allocateHostAddress(pairIpv4, pairIpv6)) {
                if (gotIpv6)
                    interface->setAddress(pairIpv4);
                else
                    interface->setIpv6Address(pairIpv6);
            }
        }
    }
    // Registered only after everything has succeeded; until then the failure branches above are
    // free to delete a network made here.
    sfileNetRegister(manager, network);
    return true;
}

// Makes the link object and gives it a hierarchy; adding it to the scenario is left to the caller.
// link is null whenever false is returned, since it is created after the last check, so the caller
// has no link to free. A switch takes the place of an end only when the point is null.
bool SFileInputHandler::createPointToPointLinks(SAbstractPoint *source, SAbstractPoint *destination,
                                                SSwitch3D *sourceSwitch, SSwitch3D *destinationSwitch, SLink3D *&link,
                                                NodeInput *store, int line)
{
    link = nullptr;
    SAbstractPoint *a = source ? source : sourceSwitch;
    SAbstractPoint *b = destination ? destination : destinationSwitch;
    if (!a || !b)
        return false;
    QString text = QString::fromLatin1(store && store->parameterNames[line] ? store->parameterNames[line] : "LINK");
    if (store && store->valueTexts[line])
        text += QLatin1Char(' ') + QString::fromLatin1(store->valueTexts[line]);
    for (SAbstractPoint *end : {a, b}) {
        auto *atm = qobject_cast<SATM *>(end);
        // An ATM device may end a point-to-point link only when it is marked as an end system, so
        // parseNonDefaultNodes must have set the marks before.
        if (end->type() == SComponentKind::AtmDevice && atm && !atm->isEndSystem()) {
            networksLog(QStringLiteral("Error: ATM node cannot exist in Point to Point Link: %1").arg(text));
            return false;
        }
    }
    link = new SLink3D(a, b, SComponentKind::Link, true);
    link->setHierarchy(networksParentOf(link));
    return true;
}

// ---- ATM elements ------------------------------------------------------------------

bool SFileInputHandler::parseATMInfo(const char *head, int line)
{
    if (!head)
        return true;
    NodeInput *store = m_nodeInput.get();
    if (std::strcmp(head, "ATM-LINK") == 0) {
        // An ATM-LINK without a value is refused. The line is read from the loader's own store,
        // unlike the subnet and link parsers, which are handed one.
        const char *value = store ? store->valueTexts[line] : nullptr;
        if (!value || !*value)
            return false;
        SFileIOHandler::instance()->showStatusMessage(
            QStringLiteral("Loading: \t Processing addressing information for ATM LINK[ %1 ]")
                .arg(QString::fromLatin1(value)));
        createAtmLinks(QString::fromLatin1(value));
    } else if (std::strcmp(head, "ATM-LOGICAL-SUBNET") == 0 && m_scenario) {
        // Nothing of the line's content is kept here; the global configuration only notes that
        // logical subnets are configured.
        m_scenario->configGlobal()->setVariable(
            new SModVariableEntry(QStringLiteral("ATM-LOGICAL-SUBNET-CONFIGURED"), QStringLiteral("YES"), 0));
    }
    return true;
}

// Joins the two nodes of an ATM-LINK line. A number that is unknown becomes an ATM device here,
// while a LINK line would make a plain one. The first token serves as the address of the network
// and of both interfaces, unchanged.
void SFileInputHandler::createAtmLinks(const QString &value)
{
    S3DVisualizerScenario *scenario = m_scenario;
    if (!scenario)
        return;
    const QStringList tokens = sfileNetTokens(value);
    const QString address = tokens.isEmpty() ? QString() : tokens.first();
    {
        const QByteArray bytes = address.toLatin1();
        QByteArray buffer(10001, '\0');
        IO_SafeStringCopy(buffer.data(), 9999, bytes.constData());
        AtmAddress parsed{};
        bool isAtm = false;
        uint32_t nodeId = 0;
        IO_ParseNodeIdOrAtmAddress(bytes.constData(), &parsed, &isAtm, &nodeId);
    }
    qsizetype listEnd = -1;
    QList<int> ids;
    if (!sfileNetNodeIds(sfileNetNodeListText(value, listEnd), ids))
        return;
    // As for a LINK line, a wrong number of nodes ends the whole pass with an exception, before
    // any element is made.
    if (ids.size() != 2) {
        const QString message = QStringLiteral("ERROR: Link [%1] should have exact two nodes attached")
                                + QString(32, QLatin1Char(' ')) + QStringLiteral("with it. Rolling back...");
        const QString text = message.arg(address);
        networksLog(text);
        throw SFileIOException(text, SFileIOException::CorruptFile);
    }
    SAbstractPoint *ends[2] = {nullptr, nullptr};
    for (int e = 0; e < 2; ++e) {
        const int id = ids.at(e);
        if (isNodeAlreadyInserted(id)) {
            ends[e] = qobject_cast<SAbstractPoint *>(scenario->getNodeById(id));
            continue;
        }
        auto *atm = new SATM(id, nullptr);
        if (id > 0)
            atm->setHierarchy(networksParentOf(atm));
        scenario->addNode(atm);
        if (id <= 0) {
            delete atm;
            atm = nullptr;
        }
        ends[e] = atm;
    }
    // An end is null for a number of 0 or below, or when the element with that number is no point.
    if (!ends[0] || !ends[1])
        return;
    // Two ATM end systems may not be joined; during a load this is a line
    // of the error log, not a box.
    if (ends[0] != ends[1] && S3DVisualizerScenario::isAtmEndSystem(ends[0])
        && S3DVisualizerScenario::isAtmEndSystem(ends[1])) {
        networksLog(QStringLiteral("Error: Link is not allowed between two ATM End Systems: ATM-LINK %1").arg(value));
        return;
    }
    // The network and the link are made after the last check, so the returns above have neither to
    // free.
    auto *network = new SSubnetAddress;
    const SComponentKind type = S3DVisualizerScenario::linkTypeBetween(ends[0], ends[1], false);
    auto *link = new SLink3D(ends[0], ends[1], type, true);
    link->setHierarchy(networksParentOf(link));
    network->setKind(SSubnetAddress::AtmNetwork);
    scenario->addLink(link, true);
    network->addLink(link);
    if (SInterface *s = link->sourceInterface())
        s->setAddress(address);
    if (SInterface *d = link->destinationInterface())
        d->setAddress(address);
    // The address is stored as written in the IPv4 field; it is the network's kind that marks it
    // as an ATM one.
    network->setIpv4Address(address);
    sfileNetRegister(scenario->subnetAddressManager(), network);
}

// ---- interfaces and nodes from subnet data --------------------------------------

SComponentKind SFileInputHandler::subnetType(const QString &macProtocol)
{
    // The names are compared exactly, in upper case. A protocol not listed here, also a misspelt
    // one, gives a wireless subnet.
    if (macProtocol == QLatin1String("SATCOM") || macProtocol == QLatin1String("MAC-TRD-WIN-T-NCW")
        || macProtocol == QLatin1String("MAC-TRD-WIN-T-GBS"))
        return SComponentKind::Satellite;
    if (macProtocol == QLatin1String("ANE") || macProtocol == QLatin1String("SATELLITE-BENTPIPE"))
        return SComponentKind::BentPipeSubnet;
    if (macProtocol == QLatin1String("MAC802.3") || macProtocol == QLatin1String("SWITCHED-ETHERNET"))
        return SComponentKind::WiredSubnet;
    return SComponentKind::WirelessSubnet;
}

// Asks three places in turn and stops at the first hit: the qualified lines of the configuration,
// those of the router model store, and at last the value that holds for any node. When all fail,
// macProtocol and kind keep what the caller put there. size limits the length of the copied text.
bool SFileInputHandler::getCorrectMacProtocolForSubnet(const QString &address, QString &macProtocol, int memberCount,
                                                       const QString *secondAddress, const QList<int> &nodeIds,
                                                       SComponentKind &kind, int size)
{
    NodeInput *store = m_nodeInput.get();
    bool found = searchMacProtocolFromNodeInputStruct(store, address, macProtocol, memberCount, secondAddress, nodeIds,
                                                      size);
    if (!found && store && store->routerModelStore)
        found = searchMacProtocolFromNodeInputStruct(store->routerModelStore, address, macProtocol, memberCount,
                                                     secondAddress, nodeIds, size);
    if (!found && store) {
        QByteArray value(2049, '\0');
        bool qualified = false;
        int level = LevelNone;
        // Asks for any node and any address, so only a value not tied to a particular one is
        // wanted. Its buffer is one byte longer than the limit passed, which leaves room for the
        // terminating zero.
        IO_FindIndexedParameterIpv4(IO_AnyNode, IO_AnyAddress, store, "MAC-PROTOCOL", -1, true, &found, &qualified,
                                    value.data(), &level, 2048);
        if (found) {
            QByteArray out(size + 1, '\0');
            IO_SafeStringCopy(out.data(), size, value.constData());
            macProtocol = QString::fromLatin1(out.constData());
        }
    }
    if (found)
        kind = subnetType(macProtocol);
    return found;
}

bool SFileInputHandler::searchMacProtocolFromNodeInputStruct(NodeInput *store, const QString &address,
                                                             QString &macProtocol, int memberCount,
                                                             const QString *secondAddress, const QList<int> &nodeIds,
                                                             int size)
{
    if (!store)
        return false;
    // Copies at most size characters and always returns true, so a match can end the search in a
    // single statement. A null value becomes an empty text.
    auto take = [&macProtocol, size](const char *value) {
        QByteArray out(size + 1, '\0');
        IO_SafeStringCopy(out.data(), size, value ? value : "");
        macProtocol = QString::fromLatin1(out.constData());
        return true;
    };
    // The first fitting line in store order wins. A network qualifier fits when its first entry is
    // the address. A list of interfaces fits only when its entries share one network and that
    // network is one of the subnet's two.
    for (int i : sfileNetNameLines(store, store == m_nodeInput.get(), "MAC-PROTOCOL")) {
        if (!store->qualifierTexts[i])
            continue;
        QStringList items;
        bool sameNetwork = false;
        QString networkText;
        const int kind = parseQualifiers(store->qualifierTexts[i], items, &sameNetwork, &networkText);
        if (kind == QualifierNetworkList) {
            if (!items.isEmpty() && items.first() == address)
                return take(store->valueTexts[i]);
            continue;
        }
        if (kind != QualifierInterfaceList || !sameNetwork)
            continue;
        // With exactly two members, a list of interfaces counts only when one of the two nodes is
        // a switch, and the addresses are compared with their case. With any other number of
        // members the network alone decides.
        if (memberCount == 2) {
            if (networkText != address && !(secondAddress && networkText == *secondAddress))
                continue;
            if ((nodeIds.size() > 0 && switchExists(nodeIds.at(0)))
                || (nodeIds.size() > 1 && switchExists(nodeIds.at(1))))
                return take(store->valueTexts[i]);
            continue;
        }
        if (networkText.compare(address, Qt::CaseInsensitive) == 0
            || (secondAddress && !secondAddress->isEmpty()
                && networkText.compare(*secondAddress, Qt::CaseInsensitive) == 0))
            return take(store->valueTexts[i]);
    }
    return false;
}

// Translates the protocol codes of the address map into the type numbers used in these methods: 1
// for IPv4, 2 for IPv6, 4 for both, and 5 and 6 unchanged. Code 3 therefore becomes 4. The result
// 0 means no usable protocol and is refused by setNetworkProtocolForComponent.
int SFileInputHandler::GetNetworkType(int protocolCode)
{
    switch (protocolCode) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    case 5: return 5;
    case 6: return 6;
    case 8: return 1;
    default: return 0;
    }
}

// The type is the index into the text table, so 4 sets DUAL-IP. A null component or a type outside
// 1 to 6 changes nothing and returns false, which lets callers pass an interface or a type without
// testing it first. index is stored with the variable and tells the interfaces of a node apart.
bool SFileInputHandler::setNetworkProtocolForComponent(SAbstractComponent *component, int networkType, int index)
{
    if (!component || networkType < 1 || networkType > 6)
        return false;
    static const char *const texts[] = {"", "IP", "IPv6", "IP", "DUAL-IP", "GSM-LAYER3", "CELLULAR-LAYER3"};
    const QString text = QString::fromLatin1(texts[networkType]);
    component->setNetworkProtocol(text);
    component->setVariable(new SModVariableEntry(QStringLiteral("NETWORK-PROTOCOL"), text, index));
    return true;
}

// The look-up by id comes first, and the list of switches is searched only when it returns
// something that is no switch. If nothing has the number, the result is null without a search.
QPointer<SSwitch3D> SFileInputHandler::switchExists(int nodeId) const
{
    if (!m_scenario)
        return nullptr;
    SAbstractComponent *found = m_scenario->getNodeById(nodeId);
    if (!found)
        return nullptr;
    if (auto *sw = qobject_cast<SSwitch3D *>(found))
        return sw;
    // A device with the same id hides the switch from the id look-up.
    for (SSwitch3D *sw : m_scenario->switches())
        if (sw && sw->id() == nodeId)
            return sw;
    return nullptr;
}

// True also when the question does not apply: without a container, for a container that is neither
// satellite nor subnet, or for a satellite that has no network yet. The direction of a link does
// not matter.
bool SFileInputHandler::noLinkBetween(SAbstractComponent *container, SAbstractComponent *element) const
{
    if (!container)
        return true;
    const QList<SLink3D *> *links = nullptr;
    if (container->type() == SComponentKind::Satellite) {
        // A satellite's member links are read from its network and not from the satellite itself.
        auto *satellite = qobject_cast<SSatellite *>(container);
        SSubnetAddress *network = satellite ? satellite->subnetAddress() : nullptr;
        if (!network)
            return true;
        links = &network->links();
    } else if (container->type() == SComponentKind::WiredSubnet || container->type() == SComponentKind::WirelessSubnet
               || container->type() == SComponentKind::BentPipeSubnet) {
        auto *point = qobject_cast<SAbstractPoint *>(container);
        if (!point)
            return true;
        links = &point->links();
        // A device's own list holds every link it ends, and is short where a
        // big subnet's is long: walking the subnet's once per member made
        // reading a subnet quadratic. A satellite keeps only its first link.
        auto *member = qobject_cast<SAbstractPoint *>(element);
        if (member && member->type() != SComponentKind::Satellite && member->links().size() < links->size())
            links = &member->links();
    } else {
        return true;
    }
    for (SLink3D *link : *links) {
        if (!link)
            continue;
        if ((link->source() == container && link->destination() == element)
            || (link->source() == element && link->destination() == container))
            return false;
    }
    return true;
}

// Returns the network of the first link in list order whose IPv4 or IPv6 text equals the given
// one, without regard to case. parseLinkInfo uses it to give links on one network the same pair of
// families.
SSubnetAddress *SFileInputHandler::networksFirstLinkNetwork(bool byIpv4, const QString &text)
{
    if (!m_scenario)
        return nullptr;
    const QList<SLink3D *> &links = m_scenario->links();
    auto networkText = [byIpv4](const SSubnetAddress *n) { return byIpv4 ? n->ipv4Address() : n->ipv6Address(); };
    auto scan = [&]() -> SSubnetAddress * {
        for (SLink3D *l : links) {
            SSubnetAddress *n = l ? l->linkAddress() : nullptr;
            if (n && networkText(n).compare(text, Qt::CaseInsensitive) == 0)
                return n;
        }
        return nullptr;
    };
    // A walk of every link per LINK line made the pass quadratic; the index
    // takes each link once. A list that shrank or changed below the indexed
    // part is indexed again.
    if (links.size() < m_networksIndexedLinks
        || (m_networksIndexedLinks > 0 && links.at(m_networksIndexedLinks - 1) != m_networksLastIndexedLink)) {
        m_networksFirstLinkByIpv4.clear();
        m_networksFirstLinkByIpv6.clear();
        m_networksIndexedLinks = 0;
    }
    for (qsizetype i = m_networksIndexedLinks; i < links.size(); ++i) {
        SLink3D *link = links.at(i);
        const SSubnetAddress *n = link ? link->linkAddress() : nullptr;
        if (!n)
            continue;
        // Both families are entered for each link, so one pass over the list serves either kind of
        // question. A key already present is kept, because the earlier link has to win.
        for (auto [index, key] : {std::pair{&m_networksFirstLinkByIpv4, n->ipv4Address().toCaseFolded()},
                                  std::pair{&m_networksFirstLinkByIpv6, n->ipv6Address().toCaseFolded()}}) {
            if (!index->contains(key))
                index->insert(key, link);
        }
    }
    m_networksIndexedLinks = links.size();
    // Remembers which link stood at the end of the indexed part. As long as that slot still holds
    // it, only the links behind it are read on the next call.
    m_networksLastIndexedLink = links.isEmpty() ? nullptr : links.last();
    const QHash<QString, QPointer<SLink3D>> &index = byIpv4 ? m_networksFirstLinkByIpv4 : m_networksFirstLinkByIpv6;
    const auto found = index.constFind(text.toCaseFolded());
    if (found == index.constEnd())
        return nullptr;
    // A link gone, or whose network changed, since it was indexed: the plain
    // walk.
    SSubnetAddress *n = found.value() ? found.value()->linkAddress() : nullptr;
    if (!n || networkText(n).compare(text, Qt::CaseInsensitive) != 0)
        return scan();
    return n;
}

// Counts the interfaces that the scenario's links have given the node so far; the result is the
// index of the next one, 0 for a node without links. An unknown number gives 0 and false. Callers
// have to ask before they add their own link.
bool SFileInputHandler::GetInterfaceIndex(int nodeId, int &count)
{
    count = 0;
    if (!m_scenario || !m_scenario->getNodeById(nodeId))
        return false;
    const QList<SLink3D *> &links = m_scenario->links();
    // The counts follow the link list; a list that shrank or changed below
    // the counted part is counted again.
    if (links.size() < m_networksCountedLinks
        || (m_networksCountedLinks > 0 && links.at(m_networksCountedLinks - 1) != m_networksLastCountedLink)) {
        m_networksInterfaceCounts.clear();
        m_networksCountedLinks = 0;
    }
    for (qsizetype i = m_networksCountedLinks; i < links.size(); ++i) {
        const SLink3D *link = links.at(i);
        // ATM links are left out of the numbering altogether.
        if (!link || link->type() == SComponentKind::AtmLink)
            continue;
        const SInterface *source = link->sourceInterface();
        const SInterface *destination = link->destinationInterface();
        // A link with both interfaces counts once for each end, but only once when both belong to
        // the same node. A satellite link, or one without a source interface, counts for its
        // destination alone.
        if (source && destination && link->type() != SComponentKind::SatelliteLink) {
            ++m_networksInterfaceCounts[source->nodeId()];
            if (destination->nodeId() != source->nodeId())
                ++m_networksInterfaceCounts[destination->nodeId()];
        } else if (destination) {
            ++m_networksInterfaceCounts[destination->nodeId()];
        }
    }
    m_networksCountedLinks = links.size();
    m_networksLastCountedLink = links.isEmpty() ? nullptr : links.last();
    count = m_networksInterfaceCounts.value(nodeId);
    return true;
}

// Picks the address texts for the node's next interface from the address map, led by the types of
// the network and of the node. The result is one address, an IPv4 and an IPv6 address joined by a
// comma, or nothing when the types do not go together, as with an IPv4 network and an IPv6 node. A
// node without interfaces in the map is logged, and the search still goes on.
QString SFileInputHandler::findInterfaceForNode(int nodeId, uint32_t ipv4Network, int unused,
                                                unsigned char *ipv6Network, int prefixLength, int subnetNetworkType,
                                                int nodeNetworkType)
{
    Q_UNUSED(unused)
    if (AddressMap_GetNumInterfaces(&m_addressMap, uint32_t(nodeId)) <= 0)
        networksLog(QStringLiteral("No interface found correspoding to :") + QString::number(nodeId));
    int n = 0;
    GetInterfaceIndex(nodeId, n);
    const MappedAddress v4 = AddressMap_GetInterfaceAddress(&m_addressMap, uint32_t(nodeId), MappedIpv4, n);
    const MappedAddress v6 = AddressMap_GetInterfaceAddress(&m_addressMap, uint32_t(nodeId), MappedIpv6, n);
    // The kind of the answer is tested, so an interface that has no address of a family leaves
    // that text empty.
    const QString ipv4Text = v4.kind == MappedIpv4 ? sfileNetIpv4Text(MappedAddress_ipv4(v4)) : QString();
    const QString ipv6Text = v6.kind == MappedIpv6 ? sfileNetIpv6Text(v6.value) : QString();
    const int s = subnetNetworkType;
    const int d = nodeNetworkType;
    const bool nodeV4 = d == 1 || d == 5 || d == 6;
    // Types 5 and 6 are addressed like an IPv4 node on an IPv4 or dual network, but on a pure IPv6
    // network they get the IPv6 text.
    if ((s == 1 || s == 4) && nodeV4)
        return ipv4Text;
    if ((s == 2 && (d == 2 || d == 4 || d == 5 || d == 6)) || (s == 4 && d == 2))
        return ipv6Text;
    if (s == 4 && d == 4)
        return ipv4Text + QLatin1Char(',') + ipv6Text;
    if (s == 1 && d == 4) {
        // An IPv4 network with a node that runs both families: the matching IPv6 network is
        // derived from the IPv4 one and the node's address inside it is preferred. If the map has
        // none there, the address of the counted interface is used. The derived network is written
        // into the caller's buffer, so callers pass a copy.
        char text[64] = {};
        AddressMap_Ipv4ToIpv6NetworkString(ipv4Network, text, int(sizeof(text)));
        unsigned char scratch[16] = {};
        unsigned char *network = ipv6Network ? ipv6Network : scratch;
        int length = prefixLength;
        IO_ParseNetworkAddress(text, network, &length);
        unsigned char address[16] = {};
        int offset = 0;
        if (AddressMap_FindIpv6AddressInNetwork(&m_addressMap, uint32_t(nodeId), network, length, address, &offset, 0))
            return ipv4Text + QLatin1Char(',') + sfileNetIpv6Text(address);
        return ipv4Text + QLatin1Char(',') + ipv6Text;
    }
    return QString();
}

// Joins one node to a subnet or satellite through a new link and addresses the interface at the
// node's end. False means that no link was made, which is not always an error: the node may be
// linked already, or be the satellite itself.
bool SFileInputHandler::createInterfacesAndNodeUsingSubnetInfo(int nodeId, const SubnetJoin &join)
{
    S3DVisualizerScenario *scenario = m_scenario;
    if (!scenario)
        return false;
    QPointer<SAbstractComponent> node = scenario->getNodeById(nodeId);
    QPointer<SSwitch3D> sw = switchExists(nodeId);
    SAbstractPoint *member = qobject_cast<SAbstractPoint *>(node.data());
    // If the element found by id is no point, a switch of the same number serves as the member.
    if (!member)
        member = sw.data();
    SAbstractPoint *container = join.satellite ? static_cast<SAbstractPoint *>(join.satellite) : join.subnet;
    // The next three tests refuse pairs that cannot be linked: an ATM device with a satellite, a
    // switch with a wireless subnet, and an ATM device that is no end system with a wireless
    // subnet. Each writes a log line and drops this member only.
    if (member && member->type() == SComponentKind::AtmDevice && join.satellite
        && (join.satellite->type() == SComponentKind::Satellite
            || join.satellite->type() == SComponentKind::BentPipeSubnet)) {
        networksLog(QStringLiteral("Link cannot exist's between ATM %1 and Satellite Subnet %2.")
                        .arg(nodeId)
                        .arg(join.satellite->id()));
        return false;
    }
    if (member && member->type() == SComponentKind::Switch && join.subnet
        && join.subnet->type() == SComponentKind::WirelessSubnet) {
        networksLog(QStringLiteral("Link cannot exist's between Switch %1 and Wireless Subnet.").arg(nodeId));
        return false;
    }
    if (auto *atm = qobject_cast<SATM *>(node.data());
        atm && atm->type() == SComponentKind::AtmDevice && !atm->isEndSystem() && join.subnet
        && join.subnet->type() == SComponentKind::WirelessSubnet) {
        networksLog(QStringLiteral("Error: Link cannot exist for ATM %1 and Subnet.").arg(nodeId));
        return false;
    }

    const int subnetType = join.dual ? 4 : join.firstFamily;
    uint32_t protocolIpv4 = 0;
    const unsigned char *protocolIpv6 = nullptr;
    // A family the line does not name stays 0 or null, so the protocol is looked up under the
    // networks that the line does name.
    if (!join.dual) {
        if (join.firstFamily == 1)
            protocolIpv4 = join.ipv4NetworkA;
        else if (join.firstFamily == 2)
            protocolIpv6 = join.ipv6NetworkB;
    } else if (join.firstFamily == 1 && join.secondFamily == 2) {
        protocolIpv4 = join.ipv4NetworkA;
        protocolIpv6 = join.ipv6NetworkA;
    } else if (join.firstFamily == 2 && join.secondFamily == 1) {
        protocolIpv4 = join.ipv4NetworkB;
        protocolIpv6 = join.ipv6NetworkB;
    }
    int n = 0;
    // Has to be asked before the link is added below, so that n is the index of the interface the
    // link will bring.
    GetInterfaceIndex(nodeId, n);
    int level = 0;
    const int nodeType = GetNetworkType(
        AddressMap_GetNetworkProtocol(uint32_t(nodeId), n, protocolIpv4, protocolIpv6, m_nodeInput.get(), &level));
    unsigned char scratch[16];
    // A copy, since findInterfaceForNode may overwrite the buffer while join is shared by all
    // members of the line.
    std::memcpy(scratch, join.dual ? join.ipv6NetworkA : join.ipv6NetworkB, 16);
    const QString addressText = findInterfaceForNode(nodeId, join.ipv4NetworkA, 0, scratch,
                                                     join.dual ? join.prefixLengthA : join.prefixLengthB,
                                                     subnetType, nodeType);
    const bool nodeV4 = nodeType == 1 || nodeType == 5 || nodeType == 6;
    SSubnetAddressManager *manager = scenario->subnetAddressManager();
    // Enters addresses taken from the file as used, so that the network does not hand them to
    // another interface. IPv6 texts go through formatIpv6Address first, so the set holds them in
    // one form.
    auto markUsed = [manager](const QString &ipv4, const QString &ipv6) {
        if (!manager)
            return;
        if (!ipv4.isEmpty())
            manager->usedAddresses().insert(ipv4);
        if (!ipv6.isEmpty())
            manager->usedAddresses().insert(SFileIOHandler::formatIpv6Address(ipv6));
    };

    // A satellite that lists itself is addressed on its default interface.
    if (join.satellite && member == join.satellite) {
        QPointer<SInterface> interface = join.satellite->defaultInterface();
        SSubnetAddress *network = join.satellite->subnetAddress();
        QString ipv4;
        QString ipv6;
        const QString fileAddress = addressText.split(QLatin1Char(','), Qt::SkipEmptyParts).value(0).trimmed();
        if ((subnetType == 1 || subnetType == 4) && nodeV4 && network && !fileAddress.isEmpty()) {
            // The address the file gives the satellite's own interface: a
            // fresh one would move with every save and reload.
            ipv4 = fileAddress;
            markUsed(ipv4, QString());
            network->allocateHostAddress(ipv4, ipv6);
        } else if (((subnetType == 1 || subnetType == 4) && nodeV4)
                   || ((subnetType == 2 || subnetType == 4) && nodeType == 2) || (subnetType == 2 && nodeType == 4)) {
            if (network)
                network->allocateHostAddress(ipv4, ipv6);
        } else if ((subnetType == 1 || subnetType == 4) && nodeType == 4) {
            const QStringList parts = addressText.split(QLatin1Char(','), Qt::SkipEmptyParts);
            if (parts.isEmpty()) {
                if (network)
                    network->allocateHostAddress(ipv4, ipv6);
            } else {
                ipv4 = parts.at(0).trimmed();
                if (parts.size() == 2)
                    ipv6 = parts.at(1).trimmed();
                markUsed(ipv4, ipv6);
            }
        }
        // A family for which no address was found keeps what the interface already had.
        if (interface) {
            if (!ipv4.isEmpty())
                interface->setAddress(ipv4);
            if (!ipv6.isEmpty())
                interface->setIpv6Address(ipv6);
        }
        // No link joins the satellite to itself; the addressing above was all there was to do.
        return false;
    }
    // The last test lets a node be listed twice, on one line or on two lines of one subnet, and
    // still get a single link.
    if (!member || !container || !noLinkBetween(container, member))
        return false;

    auto *link = new SLink3D(container, member, SComponentKind::NoLink, true);
    link->setHierarchy(networksParentOf(link));
    if (join.satellite)
        link->setVariable(
            new SModVariableEntry(QStringLiteral("NETWORK-PROTOCOL"), join.satellite->networkProtocol(), 0));
    const bool pointToPoint = join.subnet && join.subnet->isDefaultSubnet();
    if (pointToPoint)
        link->setPointToPoint(true);
    SInterface *destination = link->destinationInterface();
    // The interface's own id is passed as the index, so the protocol variable is stored for that
    // interface of the node.
    if (destination)
        setNetworkProtocolForComponent(destination, nodeType, destination->id());
    if (join.network)
        join.network->addLink(link);
    if (pointToPoint && manager) {
        // For the default subnet, join.network is the empty network made by parseSubnetInfo. The
        // address of such a link comes from the manager instead, and it has to be assigned before
        // linkAddress is read below.
        manager->assignLinkAddress(link);
        join.subnet->addMember(nodeId);
    }
    scenario->addLink(link, m_deferMemberRefresh);
    // The flag stays set once a link has been added without a refresh, until parseSubnetLinkInfo
    // makes up for it at its end. Outside that pass the refresh is not deferred and none is owed.
    m_memberRefreshOwed = m_memberRefreshOwed || m_deferMemberRefresh;

    SSubnetAddress *network = link->linkAddress();
    if (destination) {
        // The node's type decides which family the file's address belongs to. Here the text is
        // IPv4, and only the IPv6 half of the pair the network allocates is used.
        if ((subnetType == 1 || subnetType == 4) && nodeV4) {
            destination->setAddress(addressText);
            QString ipv4;
            QString ipv6;
            if (network && network->allocateHostAddress(ipv4, ipv6))
                destination->setIpv6Address(ipv6);
        } else if (((subnetType == 2 || subnetType == 4) && nodeType == 2) || (subnetType == 2 && nodeType == 4)) {
            // The mirror case: the text is the IPv6 address and the IPv4 half of the allocated
            // pair is added.
            destination->setIpv6Address(addressText);
            QString ipv4;
            QString ipv6;
            if (network && network->allocateHostAddress(ipv4, ipv6))
                destination->setAddress(ipv4);
        } else if ((subnetType == 1 || subnetType == 4) && nodeType == 4) {
            // A node with both families gets the two addresses in one text, split at the comma.
            // They are marked as used, because the network was not asked and could give them away.
            // With no text at all, the network's pair supplies the IPv6 address.
            const QStringList parts = addressText.split(QLatin1Char(','), Qt::SkipEmptyParts);
            if (parts.isEmpty()) {
                destination->setAddress(QString());
                QString ipv4;
                QString ipv6;
                if (network && network->allocateHostAddress(ipv4, ipv6))
                    destination->setIpv6Address(ipv6);
            } else {
                destination->setAddress(parts.at(0).trimmed());
                if (parts.size() > 1)
                    destination->setIpv6Address(parts.at(1).trimmed());
                markUsed(parts.at(0).trimmed(), parts.size() > 1 ? parts.at(1).trimmed() : QString());
            }
        }
    }
    return true;
}

// ---- missed interfaces and satellites ------------------------------------------------

int SFileInputHandler::parseSatelliteNodeInfo(const QList<SVariable *> &variables, QSet<QString> &keys)
{
    // An option of a variable may bring further variables of its own, so the search goes down
    // through them and gathers all keys marked as satellite keys in one set. The result is carried
    // by keys alone; the return value is the same -1 for any input.
    for (SVariable *variable : variables) {
        if (!variable)
            continue;
        if (variable->element().attribute(QStringLiteral("issatellitekey")) == QLatin1String("yes"))
            keys.insert(variable->key());
        if (const QList<SVariableOption *> *options = variable->options())
            for (SVariableOption *option : *options)
                if (option && option->dependents && !option->dependents->isEmpty())
                    parseSatelliteNodeInfo(*option->dependents, keys);
    }
    return -1;
}

namespace {

// Whether a line addressed to a satellite is to reach it. Interface
// addresses belong to its interface, which the address map addressed
// already; a line that restates a value the satellite holds (its network's
// address lines, which a save writes under its id) would only renumber
// its network, moving its own address at every reload.
bool sfileNetSatelliteTakes(SSatellite *satellite, const SConfigLine &line)
{
    if (line.key() == QLatin1String("IP-ADDRESS") || line.key() == QLatin1String("IPV6-ADDRESS"))
        return false;
    // A key the satellite does not hold yet is taken, an equal value is not. A differing value is
    // taken too, unless both are spellings of one IPv6 address.
    QString held;
    if (!satellite->getVariable(line.key(), line.index(), held))
        return true;
    if (held == line.value())
        return false;
    // An IPv6 network reads back in another spelling than the one held.
    return !(held.contains(QLatin1Char(':'))
             && SSubnetAddressManager::canonicalIpv6(held) == SSubnetAddressManager::canonicalIpv6(line.value()));
}

} // namespace

// Reads the whole file for a single satellite and sets every valid line whose qualifier contains
// one of the texts and which sfileNetSatelliteTakes lets through. parseMissedSatellites does the
// same for all satellites with one reading.
void SFileInputHandler::parseMissedSatelliteParams(SSatellite *satellite, QSet<QString> texts)
{
    checkFileAbortStatus();
    if (!satellite)
        return;
    sfileNetForEachFileLine(m_configFilePath, [&](const SConfigLine &line) {
        if (!line.isValid())
            return;
        const QSet<QString> ids = line.qualifierIds();
        for (const QString &t : std::as_const(texts))
            if (ids.contains(t) && sfileNetSatelliteTakes(satellite, line))
                satellite->setVariable(new SModVariableEntry(line.key(), line.value(), line.index()));
    });
}

// Sets on each satellite the lines addressed to its number or to its network. Doing so can
// renumber the network, so the interface addresses are noted beforehand and put back at the end.
void SFileInputHandler::parseMissedSatellites()
{
    if (!m_scenario)
        return;
    // One re-read of the file serves every satellite: each qualifier id
    // names the satellites it reaches.
    QHash<QString, QList<SSatellite *>> byText;
    QList<SSatellite *> satellites;
    for (SNode3D *node : m_scenario->nodes()) {
        auto *satellite = qobject_cast<SSatellite *>(node);
        if (!satellite || node->type() != SComponentKind::Satellite)
            continue;
        satellites.append(satellite);
        SSubnetAddress *network = satellite->subnetAddress();
        const QString address = network ? network->addressText() : QString();
        // The N8- spelling is tried for every satellite, whatever its mask; the spelling with the
        // real number of host bits is added below when it differs. A mask that ends in four zero
        // bits adds an N4- text.
        QStringList texts{QStringLiteral("N8-") + address, QString::number(satellite->id())};
        // A qualifier may also name the network by its real host bits.
        if (network && !network->ipv4Address().isEmpty()) {
            const QByteArray mask = network->mask().toLatin1();
            uint32_t value = 0;
            IO_ParseIpv4Address(mask.constData(), &value);
            const QString own = QStringLiteral("N%1-").arg(AddressMap_CountTrailingZeroBits(value)) + address;
            // With eight host bits the text is the N8- one again. Without this test the satellite
            // would stand twice under the same key.
            if (!texts.contains(own))
                texts.append(own);
        }
        for (const QString &text : std::as_const(texts))
            byText[text].append(satellite);
    }
    if (satellites.isEmpty())
        return;
    struct OwnAddress
    {
        QString ipv4;
        QString network;
    };
    QList<OwnAddress> own;
    // Noted before the file is read and in the order of the satellite list, because the last loop
    // pairs the two lists by position.
    for (SSatellite *satellite : std::as_const(satellites)) {
        SInterface *interface = satellite->defaultInterface();
        SSubnetAddress *network = satellite->subnetAddress();
        own.append({interface ? interface->ipv4Address() : QString(), network ? network->ipv4Address() : QString()});
    }
    checkFileAbortStatus();
    sfileNetForEachFileLine(m_configFilePath, [&](const SConfigLine &line) {
        if (!line.isValid())
            return;
        const QSet<QString> ids = line.qualifierIds();
        if (ids.isEmpty())
            return;
        // Per satellite in list order, its two texts in order: the same
        // entries, in the same order, as one re-read per satellite.
        QList<SSatellite *> reached;
        // The ids come from a set without a dependable order, so this loop only gathers who is
        // reached. The loop over satellites below then works in list order.
        for (const QString &id : ids)
            for (SSatellite *s : byText.value(id))
                if (!reached.contains(s))
                    reached.append(s);
        if (reached.isEmpty())
            return;
        for (SSatellite *s : std::as_const(satellites))
            if (reached.contains(s) && sfileNetSatelliteTakes(s, line))
                s->setVariable(new SModVariableEntry(line.key(), line.value(), line.index()));
    });
    // The lines give a satellite network its IPv6 network (its SUBNET line
    // names the IPv4 one only), which renumbers the network. The satellite's
    // own interface keeps the IPv4 address the file gave it while the IPv4
    // network stays.
    for (int i = 0; i < satellites.size(); ++i) {
        SSatellite *satellite = satellites.at(i);
        SInterface *interface = satellite->defaultInterface();
        SSubnetAddress *network = satellite->subnetAddress();
        const OwnAddress &before = own.at(i);
        // The address is put back only when there was one, the network still has the same IPv4
        // address, and the interface has really changed. On a network that moved, the old address
        // would no longer belong.
        if (!interface || !network || before.ipv4.isEmpty() || network->ipv4Address() != before.network
            || interface->ipv4Address() == before.ipv4)
            continue;
        interface->setAddress(before.ipv4);
        // Entered as used again, so that the network does not give the restored address to another
        // interface.
        if (SSubnetAddressManager *manager = m_scenario->subnetAddressManager())
            manager->usedAddresses().insert(before.ipv4);
    }
}

// Marks the members of mobility groups with the MOBILITY variable, but only when the file holds an
// unqualified NODE-PLACEMENT line with the value GROUP. Without such a line, or when the file
// cannot be opened, nothing changes.
void SFileInputHandler::parseMissedInterfaces()
{
    checkFileAbortStatus();
    bool apply = false;
    const bool opened = sfileNetForEachFileLine(m_configFilePath, [&apply](const SConfigLine &line) {
        // One such line is enough: a later NODE-PLACEMENT line with another value does not take
        // the mark back. Qualified lines are not considered.
        if (line.qualifierIds().isEmpty() && line.key() == QLatin1String("NODE-PLACEMENT")
            && line.value() == QLatin1String("GROUP"))
            apply = true;
    });
    if (!opened || !apply)
        return;
    // The groups come from the loader's scenario, while their members are looked up in the
    // scenario the host shows at the moment. The loader's own is used when the host has none.
    SVisualizerHost *host = SVisualizerHost::instance();
    S3DVisualizerScenario *current = host ? host->currentScenario() : nullptr;
    if (!current)
        current = m_scenario;
    if (!current || !m_scenario)
        return;
    for (SGroupData *group : m_scenario->groups()) {
        // The default group holds every device placed from the file; it is
        // no mobility group.
        if (!group || group->groupNumber() == 0)
            continue;
        // A member number without an element is passed over.
        for (int id : std::as_const(group->memberIds()))
            if (SAbstractComponent *node = current->getNodeById(id))
                node->setVariable(
                    new SModVariableEntry(QStringLiteral("MOBILITY"), QStringLiteral("GROUP-MOBILITY"), 0));
    }
}
