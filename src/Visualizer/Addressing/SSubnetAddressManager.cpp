/*
 * Gives a scenario's networks and the hosts on them their IPv4 and IPv6 addresses and takes them
 * back. The manager hands out networks and merges or splits them as links come and go; a network
 * numbers its interfaces upward from 1. Devices without a link wait in one pool network:
 * assignLinkAddress takes a link's ends out of it, and releaseLinkAddress returns a device that
 * loses its last link. Networks share the manager's set of used addresses. The pool may put off
 * writing addresses after a removal, so they are settled before single ones are freed.
 */
#include "Visualizer/Addressing/SSubnetAddressManager.h"

#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/NodeInput.h"
#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSatellite.h"
#include "Visualizer/Elements/SSubnet3D.h"

#include <QCoreApplication>
#include <QScopedValueRollback>

#include <algorithm>
#include <cstring>

namespace {

// The last counter value of the byte-wise IPv6 network sequence, and the
// last of the sequence that continues it in the third group. The byte-wise
// run stops before it reaches bytes 14 and 15: those carry the host index, so
// a network with either set would hand out another network's host addresses.
constexpr int kSubnetAddressLastByteStep = 6 * 255 + 254;
// 1784 + 65535 = 67319. The continuation counts from 1 to 65535, which is what bytes 4 and 5 can
// hold; one step more would wrap to 0 and repeat an earlier network.
constexpr int kSubnetAddressLastGroupStep = kSubnetAddressLastByteStep + 65535;

// Network counters shared by every scenario of the process.
int g_subnetAddressIpv4Counter = 0;
// Both counters only move forward, past networks found taken, until a reset sets them back to 0.
int g_subnetAddressIpv6Counter = 0;

// Null when there is no host or it has no current scenario, so the result has to be tested before
// use.
S3DVisualizerScenario *subnetAddressCurrentScenario()
{
    SVisualizerHost *host = SVisualizerHost::instance();
    return host ? host->currentScenario() : nullptr;
}

void subnetAddressLog(const QString &message, bool error = false)
{
    SVisualizerHost::log(message, error);
}

void subnetAddressWarning(const QString &text)
{
    SMessageBox::warning(BUFMainWindow::existingInstance(), QStringLiteral("Kelio"), text, QMessageBox::Ok,
                         QMessageBox::NoButton);
}

bool subnetAddressIsSubnetType(SComponentKind type)
{
    return type == SComponentKind::WiredSubnet || type == SComponentKind::WirelessSubnet;
}

bool subnetAddressIsSubnet(const SAbstractComponent *c)
{
    return c && subnetAddressIsSubnetType(c->type());
}

// The subnet at a link's ends, the source first. The link holds its ends'
// type codes, so a walk over a network's links reads the element at an end
// only when it is a subnet.
SAbstractPoint *subnetAddressSubnetEnd(const SLink3D *link)
{
    if (subnetAddressIsSubnetType(link->sourceType()))
        if (auto *source = qobject_cast<SAbstractPoint *>(link->source()))
            return source;
    // Also reached when the source is of a subnet type but is no SAbstractPoint; the answer is
    // then whatever the destination gives, null included.
    if (subnetAddressIsSubnetType(link->destinationType()))
        return qobject_cast<SAbstractPoint *>(link->destination());
    return nullptr;
}

// Hubs are the points through which one network runs on from link to link. releaseLinkAddress
// walks only through these when it asks whether a network has come apart.
bool subnetAddressIsHub(const SAbstractComponent *c)
{
    return c && (c->type() == SComponentKind::Switch || c->type() == SComponentKind::WiredSubnet);
}

// The lowest set bit of a value, 32 for 0.
int subnetAddressLowestBit(quint32 value)
{
    // Without this the loop below would never end, since a value of 0 has no set bit to shift
    // down.
    if (value == 0)
        return 32;
    int n = 0;
    while (!(value & 1u)) {
        value >>= 1;
        ++n;
    }
    return n;
}

// A coarse filter, not a parser: it turns away the empty text, "INVALID" and ATM texts such as
// "ICD-91.AID-0.PTP-3", which hold both '-' and '.'. Callers still have to parse what passes.
bool subnetAddressIsPlainIpv4(const QString &text)
{
    return !text.isEmpty() && text != QLatin1String("INVALID") && !(text.contains(QLatin1Char('-')) && text.contains(QLatin1Char('.')));
}

// Hands a network's new address to its links and to the subnets at their
// ends (update takes either), then renumbers the hosts.
template<typename Update>
void subnetAddressSpreadNetworkAddress(SSubnetAddress *network, Update update)
{
    for (SLink3D *link : network->links())
        update(link);
    // Gathered only after the links have the new address. A subnet at the end of several links is
    // listed once, so it is updated once.
    QList<SAbstractPoint *> subnets;
    network->collectSubnets(subnets);
    for (SAbstractPoint *point : std::as_const(subnets))
        if (auto *subnet = qobject_cast<SSubnet3D *>(point))
            update(subnet);
    // A full renumbering and not one of the members alone, because the interfaces on the links
    // also hold hosts of the old network address.
    network->readdress(false);
}

} // namespace

// ---- address texts ---------------------------------------------------------

bool ParseNodeAddressString(const QString &text, quint32 &value)
{
    // On failure the caller's value stays as it was. Callers use this to preset a default, as
    // validateNetworkAddress does with 0xFFFFFF00 for a mask that cannot be read.
    const QByteArray bytes = text.toLatin1();
    // ATM texts hold both '-' and '.', but so does the network form
    // "N<host bits>-<address>", which the IPv4 reader takes.
    const bool networkForm = text.startsWith(QLatin1Char('N')) || text.startsWith(QLatin1Char('n'));
    // An ATM text has no IPv4 value, so it ends in false whatever the ATM reader makes of it.
    if (!networkForm && text.contains(QLatin1Char('-')) && text.contains(QLatin1Char('.'))) {
        AtmAddress atm;
        bool isAtm = false;
        uint32_t nodeId = 0;
        IO_ParseNodeIdOrAtmAddress(bytes.constData(), &atm, &isAtm, &nodeId);
        return false;
    }
    // The reader works on a copy, so a text it gives up on halfway cannot leave a partial result
    // in the caller's value.
    uint32_t result = value;
    int hostBits = 0;
    bool isNodeId = false;
    if (!IO_ReadIpv4Text(bytes.constData(), &result, &hostBits, &isNodeId))
        return false;
    value = result;
    return true;
}

void Ipv6StringToAddress(const QString &text, unsigned char *address)
{
    // The caller must provide room for 16 bytes; they are stored in network order, the first group
    // of the text in bytes 0 and 1.
    const Ipv6Address bytes = IO_QStringToIpv6Address(text);
    std::memcpy(address, bytes.data(), 16);
}

// Appends to the text and does not replace it, as does the IPv6 counterpart. Code that reuses a
// string in a loop has to clear it first, or two addresses run together.
void AppendIpv4AddressText(quint32 value, QString &text)
{
    char buffer[16];
    IO_ConvertIpv4AddressToString(value, buffer);
    text += QString::fromLatin1(buffer);
}

void AppendIpv6AddressText(const unsigned char *address, QString &text)
{
    // Room for eight groups of four digits with seven colons between them, 39 characters, and the
    // closing zero.
    char buffer[40];
    IO_ConvertIpv6AddressToString(address, buffer, false);
    text += QString::fromLatin1(buffer);
}

// A range set is an ascending list of boundaries: even positions start a range, odd ones hold the
// value just past its end. {1, 4, 6, 7} holds 1, 2, 3 and 6. The result is therefore even for a
// value in the set, odd for one outside and -1 for one below the first range.
int FindRangeBoundary(const QList<int> &list, int value)
{
    // Position of the last boundary not above the value.
    const auto it = std::upper_bound(list.begin(), list.end(), value);
    // In {1, 4, 6, 7} the value 5 finds 6 at position 2, so the answer is 1, odd: 5 is not in the
    // set.
    return int(it - list.begin()) - 1;
}

// Adds one value and joins ranges that come to touch, so that no two boundaries are ever equal.
// Both functions rely on this and on the list having an even length.
void InsertIntoRangeSet(QList<int> &list, int value)
{
    // An even position means the value is already inside a range, and a second insertion changes
    // nothing.
    const int p = FindRangeBoundary(list, value);
    if (p >= 0 && p % 2 == 0)
        return;
    // Computed in 64 bits so that the largest int does not overflow. That value is not taken at
    // all, because its range would need an end one past it.
    const qint64 next = qint64(value) + 1;
    if (next > std::numeric_limits<int>::max())
        return;
    // The value is where the range before it ends, so that range grows by one: {1, 4} plus 4
    // becomes {1, 5}. If the next range starts right after, both boundaries go: {1, 3, 4, 6} plus
    // 3 becomes {1, 6}.
    if (p >= 0 && list.at(p) == value) {
        if (p + 1 < list.size() && list.at(p + 1) == next)
            list.remove(p, 2);
        else
            list[p] = int(next);
        return;
    }
    // The value lies just under the next range, whose start moves down: {5, 7} plus 4 becomes {4,
    // 7}.
    if (p + 1 < list.size() && list.at(p + 1) == next) {
        list[p + 1] = value;
        return;
    }
    // It touches no range and gets one of its own: {1, 3} plus 8 becomes {1, 3, 8, 9}.
    list.insert(p + 1, value);
    list.insert(p + 2, int(next));
}

// The reverse of the insertion; a value that is not in the set is ignored. Inside a range the
// position is even, so the boundary after it, the range's end, is there to read.
void RemoveFromRangeSet(QList<int> &list, int value)
{
    const int p = FindRangeBoundary(list, value);
    if (p < 0 || p % 2 != 0)
        return;
    const qint64 next = qint64(value) + 1;
    // The first value of a range: {1, 5} less 1 becomes {2, 5}, and a range of one value such as
    // {1, 2} disappears.
    if (list.at(p) == value) {
        if (list.at(p + 1) == next)
            list.remove(p, 2);
        else
            list[p] = int(next);
        return;
    }
    // The last value of a range: {1, 5} less 4 becomes {1, 4}.
    if (list.at(p + 1) == next) {
        list[p + 1] = value;
        return;
    }
    // A value in the middle splits the range: {1, 5} less 3 becomes {1, 3, 4, 5}, which holds 1, 2
    // and 4.
    list.insert(p + 1, value);
    list.insert(p + 2, int(next));
}

// ---- used addresses --------------------------------------------------------

SUsedAddressSet::Form SUsedAddressSet::keyOf(const QString &text, quint32 &ipv4, Ipv6Key &ipv6)
{
    // Sorts a text into one of three forms, and the set files it by that form. A colon decides
    // between the families, so the two parsers never see each other's texts.
    if (text.contains(QLatin1Char(':'))) {
        // Read as the canonical IPv6 text is made; a text the reader
        // refuses as a whole stays a text. A text longer than the reader's
        // buffer is no address either: the copy into it would refuse the
        // text by raising a file error, which no caller of a set expects.
        if (text.size() >= 100)
            return Form::Other;
        unsigned char address[16] = {};
        if (!SFileIOHandler::readIpv6Address(text, address))
            return Form::Other;
        // Bytes 0 to 7 fill the high half and 8 to 15 the low half, the first byte on top. The
        // lowest byte of the low half is thus byte 15, which later picks the bit within a block.
        for (int i = 0; i < 8; ++i) {
            ipv6.high = (ipv6.high << 8) | address[i];
            ipv6.low = (ipv6.low << 8) | address[i + 8];
        }
        return Form::Ipv6;
    }
    // Only the canonical dotted form (no sign, no leading zero, four
    // groups up to 255) is a value: any other spelling was a different
    // text, and stays one.
    const qsizetype n = text.size();
    quint32 value = 0;
    int groups = 0;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype start = i;
        uint group = 0;
        // At most four digits are read, which is enough to see that a group is too long and keeps
        // the sum small, however long the run of digits is.
        while (i < n && i - start < 4 && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'))
            group = group * 10 + uint(text.at(i++).unicode() - '0');
        const qsizetype digits = i - start;
        if (digits == 0 || digits > 3 || group > 255 || (digits > 1 && text.at(start) == QLatin1Char('0')))
            return Form::Other;
        value = (value << 8) | group;
        ++groups;
        if (i == n)
            break;
        // Refuses anything but a dot after a group, a fifth group, and a dot that ends the text,
        // as in "1.2.3.".
        if (text.at(i) != QLatin1Char('.') || groups == 4 || ++i == n)
            return Form::Other;
    }
    // Too few groups end here, and so does the empty text, for which the loop never ran.
    if (groups != 4)
        return Form::Other;
    // Written only once the whole text has passed, so the caller's value is untouched for the
    // other forms.
    ipv4 = value;
    return Form::Ipv4;
}

// Must lay out the bytes exactly as keyOf does, as the same address is often inserted by value and
// later removed by its text.
SUsedAddressSet::Ipv6Key SUsedAddressSet::ipv6KeyOf(const unsigned char bytes[16])
{
    Ipv6Key key;
    for (int i = 0; i < 8; ++i) {
        key.high = (key.high << 8) | bytes[i];
        key.low = (key.low << 8) | bytes[i + 8];
    }
    return key;
}

void SUsedAddressSet::insertIpv4(quint32 value)
{
    if (insertBit(m_ipv4[value >> 8], value & 0xff))
        ++m_ipv4Count;
}

// Removing an address that is not there changes neither the block nor the count.
void SUsedAddressSet::removeIpv4(quint32 value)
{
    if (removeBit(m_ipv4, quint32(value >> 8), value & 0xff))
        --m_ipv4Count;
}

// Looks the block up with constFind, so that asking about an address does not create an empty
// block for it.
bool SUsedAddressSet::containsIpv4(quint32 value) const
{
    const auto it = m_ipv4.constFind(value >> 8);
    return it != m_ipv4.constEnd() && it->test(value & 0xff);
}

// The low byte of the key is the bit number, and blockKey makes the hash key of the block, as for
// IPv4 but with 128-bit addresses.
void SUsedAddressSet::insertIpv6(const Ipv6Key &key)
{
    if (insertBit(m_ipv6[blockKey(key)], uint(key.low & 0xff)))
        ++m_ipv6Count;
}

void SUsedAddressSet::removeIpv6(const Ipv6Key &key)
{
    if (removeBit(m_ipv6, blockKey(key), uint(key.low & 0xff)))
        --m_ipv6Count;
}

bool SUsedAddressSet::containsIpv6(const Ipv6Key &key) const
{
    const auto it = m_ipv6.constFind(blockKey(key));
    return it != m_ipv6.constEnd() && it->test(uint(key.low & 0xff));
}

// The result tells whether the bit was clear before, which is what the callers need to keep their
// counts true.
bool SUsedAddressSet::insertBit(Block &block, uint low)
{
    if (block.test(low))
        return false;
    block.set(low);
    return true;
}

// Works on the table and not on a block, because it also has to drop the block once it is empty.
// The result tells whether the address was there.
template<typename Key>
bool SUsedAddressSet::removeBit(QHash<Key, Block> &blocks, const Key &key, uint low)
{
    const auto it = blocks.find(key);
    if (it == blocks.end() || !it->test(low))
        return false;
    it->reset(low);
    // An empty block is erased so that the table does not grow with blocks of addresses long
    // released, which texts() would then have to walk.
    if (it->none())
        blocks.erase(it);
    return true;
}

void SUsedAddressSet::insert(const QString &text)
{
    quint32 ipv4 = 0;
    Ipv6Key ipv6;
    switch (keyOf(text, ipv4, ipv6)) {
    case Form::Ipv4:
        if (insertBit(m_ipv4[ipv4 >> 8], ipv4 & 0xff))
            ++m_ipv4Count;
        break;
    case Form::Ipv6:
        if (insertBit(m_ipv6[blockKey(ipv6)], uint(ipv6.low & 0xff)))
            ++m_ipv6Count;
        break;
    case Form::Other: m_other.insert(text); break;
    }
}

// The text is read in the same way as on insertion, so an address put in by value or in another
// IPv6 spelling is found and removed here.
void SUsedAddressSet::remove(const QString &text)
{
    quint32 ipv4 = 0;
    Ipv6Key ipv6;
    switch (keyOf(text, ipv4, ipv6)) {
    case Form::Ipv4:
        if (removeBit(m_ipv4, quint32(ipv4 >> 8), ipv4 & 0xff))
            --m_ipv4Count;
        break;
    case Form::Ipv6:
        if (removeBit(m_ipv6, blockKey(ipv6), uint(ipv6.low & 0xff)))
            --m_ipv6Count;
        break;
    case Form::Other: m_other.remove(text); break;
    }
}

// Needs no lock-step with the spelling used on insertion, except for texts that are no address,
// which must match as they are.
bool SUsedAddressSet::contains(const QString &text) const
{
    quint32 ipv4 = 0;
    Ipv6Key ipv6;
    switch (keyOf(text, ipv4, ipv6)) {
    case Form::Ipv4: {
        const auto it = m_ipv4.constFind(ipv4 >> 8);
        return it != m_ipv4.constEnd() && it->test(ipv4 & 0xff);
    }
    case Form::Ipv6: {
        const auto it = m_ipv6.constFind(blockKey(ipv6));
        return it != m_ipv6.constEnd() && it->test(uint(ipv6.low & 0xff));
    }
    case Form::Other: return m_other.contains(text);
    }
    return false;
}

void SUsedAddressSet::reserve(qsizetype size)
{
    // A network holds a handful of hosts or hundreds; a few per block is a
    // fair guess, and the tables grow as they must.
    m_ipv4.reserve(size / 8 + 1);
    m_ipv6.reserve(size / 8 + 1);
}

// Writes the addresses out anew, in the order of the hash tables and not of insertion. An IPv6
// address may therefore come back in another spelling than the one it was inserted with.
QStringList SUsedAddressSet::texts() const
{
    QStringList out;
    out.reserve(size());
    for (auto it = m_ipv4.constBegin(); it != m_ipv4.constEnd(); ++it)
        for (uint low = 0; low < 256; ++low)
            if (it->test(low)) {
                QString text;
                AppendIpv4AddressText((it.key() << 8) | low, text);
                out.append(text);
            }
    for (auto it = m_ipv6.constBegin(); it != m_ipv6.constEnd(); ++it)
        for (uint low = 0; low < 256; ++low) {
            if (!it->test(low))
                continue;
            // The key of a block and the bit number together give the full address back, the bit
            // number being byte 15.
            const Ipv6Key key{it.key().high, it.key().low | low};
            unsigned char address[16];
            for (int i = 0; i < 8; ++i) {
                // The shift runs from 56 for the top byte down to 0 for the last, undoing the
                // packing in keyOf.
                address[i] = static_cast<unsigned char>(key.high >> (56 - 8 * i));
                address[i + 8] = static_cast<unsigned char>(key.low >> (56 - 8 * i));
            }
            char printed[101] = {};
            IO_ConvertIpv6AddressToString(address, printed, true);
            out.append(QString::fromLatin1(printed));
        }
    for (const QString &text : m_other)
        out.append(text);
    return out;
}

// ---- SSubnetAddress --------------------------------------------------------

SSubnetAddress::SSubnetAddress() = default;

SSubnetAddress::SSubnetAddress(const QString &ipv4Address, const QString &ipv6Address)
    : m_ipv4Address(ipv4Address)
    , m_ipv6Address(ipv6Address)
{
}

// Takes the network out of the static pool counts, the excluding devices' lists, the manager's
// books and the links' counts. Nothing is settled on the way, since the members may already be
// gone.
SSubnetAddress::~SSubnetAddress()
{
    // Dropping what was put off comes first: with nothing pending and nothing stale, the counts
    // can be given back without an address being written.
    m_pendingRemovals.clear();
    m_staleFrom = std::numeric_limits<qsizetype>::max();
    updateHoldingBack();
    setDense(false);
    const QList<QPointer<SNode3D>> excluding = m_excludingNodes;
    m_excludingNodes.clear();
    // The text reads the first link or member, which a closing scenario
    // may have deleted by now: it is made only for a device still there.
    QString text;
    bool textMade = false;
    for (const QPointer<SNode3D> &device : excluding) {
        if (!device)
            continue;
        if (!textMade) {
            text = addressText();
            textMade = true;
        }
        device->excludedNetworks().removeAll(text);
    }
    // The manager's own destructor clears this pointer before it deletes its networks, and the
    // lists below are then left alone while they are being taken down.
    if (m_manager) {
        m_manager->deactivate(this);
        // The set answers first, so the list of free networks is searched only when the network is
        // really in it.
        if (m_manager->m_freeSet.remove(this))
            m_manager->m_freeNetworks.removeAll(this);
        m_manager->m_freeAtmNetworks.removeAll(this);
        m_manager->m_loadedNetworks.removeAll(this);
        if (m_manager->m_loadedSet.remove(this))
            m_manager->m_loadedIndex.add(this, -1);
        // Without this the manager's destructor would delete the network a second time.
        m_manager->m_made.remove(this);
        for (SAbstractPoint *point : std::as_const(m_members))
            m_manager->memberRemoved(this, point);
    }
    // The ends of the links stop counting this network.
    clearLinks();
}

// A network that no manager has adopted yet works with the manager of the current scenario; the
// result can still be null.
SSubnetAddressManager *SSubnetAddress::addressManager() const
{
    if (m_manager)
        return m_manager;
    S3DVisualizerScenario *scenario = subnetAddressCurrentScenario();
    return scenario ? scenario->subnetAddressManager() : nullptr;
}

// Tells whether the scenario is interactive. While it is not, address changes are only stored, and
// a full network does not refuse hosts.
bool SSubnetAddress::isLoaded() const
{
    S3DVisualizerScenario *scenario = m_manager ? m_manager->scenario() : nullptr;
    if (!scenario)
        scenario = subnetAddressCurrentScenario();
    return scenario && scenario->isInteractive();
}

// The manager counts its active ATM networks, as these use up none of the IP network sequence. A
// kind that changes while the network is active has to move that count, or nextNetworkAddressPair
// would start from a wrong number.
void SSubnetAddress::setKind(int kind)
{
    if (m_manager && kind != m_kind && m_manager->m_activeOrder.contains(this)) {
        if (m_kind == AtmNetwork)
            --m_manager->m_activeAtmCount;
        if (kind == AtmNetwork)
            ++m_manager->m_activeAtmCount;
    }
    m_kind = kind;
}

// The same link may be added twice and is then listed and counted twice; removeLink takes off one
// entry at a time. The link's own address is set last, when list and count already agree.
void SSubnetAddress::addLink(SLink3D *link)
{
    if (!link)
        return;
    m_links.append(link);
    link->countListing(this, +1);
    link->setLinkAddress(this);
}

void SSubnetAddress::removeLink(SLink3D *link)
{
    // A dying link is taken off by the manager and then by itself: the
    // second time must not walk the whole list to find nothing.
    if (!listsLink(link) || !m_links.removeOne(link))
        return;
    // Has to follow the removal from the list, as listsLink trusts this count and does not search.
    link->countListing(this, -1);
    link->recountNetwork();
}

// Answers from the count the link keeps for this network, which costs the same however many links
// the network has.
bool SSubnetAddress::listsLink(const SLink3D *link) const
{
    return link && link->timesListedBy(this) > 0;
}

// Forgets the links without touching those in the list, some of which may be deleted already. The
// new generation number makes the counts they hold for this network out of date; only links that
// are known to count it are called.
void SSubnetAddress::clearLinks()
{
    m_links.clear();
    m_listingGeneration = ++s_listingGenerations;
    // Walked as a copy, so a link that takes itself out of m_countingLinks during its recount does
    // not disturb the loop.
    const QList<SLink3D *> counting = m_countingLinks;
    for (SLink3D *link : counting)
        link->recountNetwork();
}

// For use while the listed links still exist, as in a merge; the destructor has to use clearLinks
// instead.
void SSubnetAddress::clearLiveLinks()
{
    // A new generation alone would leave each link's count of this round
    // held for good, one more per merge; given back, its place is reused.
    for (SLink3D *link : std::as_const(m_links))
        link->countListing(this, -1);
    clearLinks();
}

// The link remembers its place in the list, which lets dropCountingLink find it without a search.
// A link can therefore stand in this list only once.
void SSubnetAddress::addCountingLink(SLink3D *link)
{
    link->m_countingPlace = int(m_countingLinks.size());
    m_countingLinks.append(link);
}

// The order of the list is not kept. With five links, dropping the one at place 1 moves the link
// from place 4 there and sets its place to 1.
void SSubnetAddress::dropCountingLink(SLink3D *link)
{
    // The last link takes the leaving one's place: it was added last, so
    // it is likely still in the cache.
    const qsizetype at = link->m_countingPlace;
    link->m_countingPlace = -1;
    Q_ASSERT(at >= 0 && at < m_countingLinks.size() && m_countingLinks.at(at) == link);
    SLink3D *last = m_countingLinks.constLast();
    m_countingLinks.removeLast();
    // When the leaving link is itself the last, taking off the end was all there was to do.
    if (last != link) {
        m_countingLinks[at] = last;
        last->m_countingPlace = int(at);
    }
}

// A member's position decides its host index, so new ones go to the end. The numbering stays valid
// for those before, and the next members-only readdress continues with the new ones. Null and
// points already held are ignored.
void SSubnetAddress::addMember(SAbstractPoint *point)
{
    if (!point)
        return;
    // The manager knows the networks of each point, so that a large pool
    // needs no scan of its members.
    if (holdsMember(point))
        return;
    m_members.append(point);
    if (m_manager)
        m_manager->memberAdded(this, point);
}

// Takes a member out in one of two ways: from a densely numbered pool by noting the gap it leaves,
// otherwise by removing it and having the next renumbering start over.
void SSubnetAddress::removeMember(SAbstractPoint *point)
{
    // Link ends that are not members are asked about all the time; the
    // manager's index answers without a walk of a large pool.
    if (m_manager && !holdsMember(point))
        return;
    const qsizetype i = m_members.indexOf(point);
    if (i < 0)
        return;
    // The limit of eight keeps indexAt cheap, since it walks the pending removals. With eight gaps
    // open, the next leaving member ends the dense numbering.
    if (m_dense && i < m_numberedMembers && m_pendingRemovals.size() < 8) {
        // The leaving member shows the address the numbering gives it, for
        // whoever releases it next; the members after it move down at the
        // next renumbering, counted rather than readdressed.
        settleAt(i);
        // Read before the member is taken out, while its position still counts. With indexes 1 to
        // 5 and index 2 already gone, position 2 holds index 4.
        const int index = indexAt(i);
        m_members.removeAt(i);
        --m_numberedMembers;
        // The first stale position moves down with the members when one before it leaves; the
        // largest value means that nothing is stale and must stay as it is.
        if (i < m_staleFrom && m_staleFrom != std::numeric_limits<qsizetype>::max())
            --m_staleFrom;
        // Kept in ascending order, which indexAt needs for its count and shiftDown for its binary
        // search.
        m_pendingRemovals.insert(std::lower_bound(m_pendingRemovals.begin(), m_pendingRemovals.end(), index)
                                     - m_pendingRemovals.begin(),
                                 index);
        updateHoldingBack();
        if (m_manager)
            m_manager->memberRemoved(this, point);
        return;
    }
    // Settles the addresses while the leaving member is still in the list, so that it too ends up
    // with the one it was given.
    if (m_dense && i < m_numberedMembers)
        leaveDenseNumbering();
    m_members.removeAt(i);
    // A gap among the numbered members makes the stopping point of the last run useless. A member
    // that had no number yet leaves no gap.
    if (i < m_numberedMembers)
        invalidateNumbering();
    if (m_manager)
        m_manager->memberRemoved(this, point);
}

// Drops the members the predicate picks and returns how many there were. Unlike removeMember it
// writes no address, neither to those leaving nor to those staying.
qsizetype SSubnetAddress::dropMembersKeepingAddresses(const std::function<bool(const SAbstractPoint *)> &leaves)
{
    QList<SAbstractPoint *> kept;
    QList<SAbstractPoint *> gone;
    kept.reserve(m_members.size());
    for (SAbstractPoint *point : std::as_const(m_members))
        (leaves(point) ? gone : kept).append(point);
    // Nothing leaves, so the numbering and what is still to be settled stay in force.
    if (gone.isEmpty())
        return 0;
    m_members = std::move(kept);
    // Settling would write numbered addresses over the ones shown; the
    // members left are renumbered in full when the pool next changes.
    m_pendingRemovals.clear();
    m_staleFrom = std::numeric_limits<qsizetype>::max();
    invalidateNumbering();
    setDense(false);
    updateHoldingBack();
    // Told only after the new member list is in place, so the manager's index and the list agree
    // once this is done.
    if (m_manager)
        for (SAbstractPoint *point : std::as_const(gone))
            m_manager->memberRemoved(this, point);
    return gone.size();
}

// The leaving members first get any address still held back, as after this the network no longer
// knows who they were.
void SSubnetAddress::clearMembers()
{
    leaveDenseNumbering();
    // The list is emptied before the manager is told, so the walk has to go over a copy.
    const QList<SAbstractPoint *> members = m_members;
    m_members.clear();
    invalidateNumbering();
    if (m_manager)
        for (SAbstractPoint *point : members)
            m_manager->memberRemoved(this, point);
}

QList<SNode3D *> SSubnetAddress::excludingNodes() const
{
    QList<SNode3D *> out;
    for (const QPointer<SNode3D> &device : m_excludingNodes)
        if (device)
            out.append(device.data());
    return out;
}

// Devices deleted in the meantime leave null pointers behind; they are swept out here, so the list
// does not grow with them.
void SSubnetAddress::addExcludingNode(SNode3D *device)
{
    m_excludingNodes.removeAll(QPointer<SNode3D>());
    if (device && !m_excludingNodes.contains(QPointer<SNode3D>(device)))
        m_excludingNodes.append(device);
}

void SSubnetAddress::removeExcludingNode(SNode3D *device)
{
    m_excludingNodes.removeOne(QPointer<SNode3D>(device));
    m_excludingNodes.removeAll(QPointer<SNode3D>());
}

// Adds to the caller's list without duplicates. A link gives at most one subnet, the one at its
// source if both ends are subnets.
void SSubnetAddress::collectSubnets(QList<SAbstractPoint *> &subnets) const
{
    for (const SLink3D *link : m_links)
        if (SAbstractPoint *subnet = subnetAddressSubnetEnd(link); subnet && !subnets.contains(subnet))
            subnets.append(subnet);
}

// The protocol is not stored but read off the first link, or off the first member when there are
// no links. It can therefore change as links are added and removed.
QString SSubnetAddress::networkProtocol() const
{
    if (!m_links.isEmpty()) {
        const SLink3D *link = m_links.first();
        const SAbstractComponent *source = link->source();
        const SAbstractComponent *destination = link->destination();
        // An end without an interface decides: if it is a subnet its protocol counts, and anything
        // else there means plain IP. The same holds for the source below.
        if (!link->destinationInterface())
            return subnetAddressIsSubnet(destination) ? destination->networkProtocol() : QStringLiteral("IP");
        if (!link->sourceInterface())
            return subnetAddressIsSubnet(source) ? source->networkProtocol() : QStringLiteral("IP");
        // With interfaces at both ends a satellite's own protocol goes before that of the link.
        if (destination && destination->type() == SComponentKind::Satellite)
            return destination->networkProtocol();
        if (source && source->type() == SComponentKind::Satellite)
            return source->networkProtocol();
        return link->networkProtocol();
    }
    if (!m_members.isEmpty()) {
        const SAbstractPoint *first = m_members.first();
        if (first->type() == SComponentKind::WiredSubnet || first->type() == SComponentKind::WirelessSubnet
            || first->type() == SComponentKind::Satellite)
            return first->networkProtocol();
    }
    return QStringLiteral("IP");
}

QString SSubnetAddress::addressText() const
{
    const QString protocol = networkProtocol();
    if (protocol == QLatin1String("IP") || protocol == QLatin1String("GSM-LAYER3")
        || protocol == QLatin1String("CELLULAR-LAYER3") || protocol == QLatin1String("NONE"))
        return m_ipv4Address;
    if (protocol == QLatin1String("IPv6"))
        return m_ipv6Address;
    if (protocol == QLatin1String("DUAL-IP"))
        return m_ipv4Address + QStringLiteral(", ") + m_ipv6Address;
    return QStringLiteral("No Link Address assigned");
}

int SSubnetAddress::hostBitCount(const QString &address, int family)
{
    if (family == 0) {
        // An address that cannot be read leaves 0 here and so counts as 32 host bits.
        quint32 value = 0;
        ParseNodeAddressString(address, value);
        return subnetAddressLowestBit(value);
    }
    unsigned char bytes[16];
    Ipv6StringToAddress(address, bytes);
    int zeroBytes = 0;
    for (int i = 15; i >= 0 && bytes[i] == 0; --i)
        ++zeroBytes;
    // Also keeps the index in the last line in range: with sixteen zero bytes it would read
    // bytes[-1].
    if (zeroBytes == 16) {
        subnetAddressWarning(tr("Ipv6 Network Mask Is Incorrect!"));
        return 0;
    }
    return 8 * zeroBytes + subnetAddressLowestBit(bytes[15 - zeroBytes]);
}

bool SSubnetAddress::validateMask(const QString &mask) const
{
    quint32 value = 0;
    ParseNodeAddressString(mask, value);
    // The lowest set bit of 0 is reported as 32, and shifting a 32-bit value by that much is
    // undefined, hence the 0.
    const int b = value == 0 ? 0 : subnetAddressLowestBit(value);
    if (value != 0 && (value >> b) != (0xFFFFFFFFu >> b)) {
        subnetAddressWarning(tr("Invalid Mask Value"));
        return false;
    }
    if (hostBitCount(m_ipv4Address, 0) < b) {
        subnetAddressWarning(tr("The Mask Value Doesn't Match The Network Address,Update Network Address First!"));
        return false;
    }
    return true;
}

bool SSubnetAddress::validateNetworkAddress(const QString &text) const
{
    // Hosts are numbered upward from the network address: a group above
    // 255 or a host bit under the mask would number them past the network.
    const QStringList groups = text.trimmed().split(QLatin1Char('.'));
    bool valid = groups.size() == 4;
    quint32 value = 0;
    for (const QString &group : groups) {
        if (!valid)
            break;
        bool ok = false;
        const uint g = group.toUInt(&ok, 10);
        // The length is checked as well as the value, so "0001" is refused although it reads as 1.
        valid = ok && g <= 255 && !group.isEmpty() && group.size() <= 3;
        value = (value << 8) | g;
    }
    if (valid) {
        // A mask that cannot be read leaves this default in place, as for a network of 254 hosts.
        quint32 maskValue = 0xFFFFFF00u;
        ParseNodeAddressString(m_mask, maskValue);
        valid = (value & ~maskValue) == 0;
    }
    if (!valid)
        subnetAddressWarning(tr("Invalid Network Address"));
    return valid;
}

// Called from hostAddress with m_mask already widened and m_extending set. When the links hand the
// network its address again, it is then only stored and no renumbering starts in the middle of
// another. The capacity is used for the message alone.
void SSubnetAddress::extendMask(const QString &oldMask, const QString &newMask, qint64 capacity)
{
    if (const SSubnetAddressManager *manager = addressManager(); !manager || !manager->isReadingFile())
        subnetAddressLog(QStringLiteral("<b>Information: </b>Number of nodes attached to network <b>[ %1 ]</b> is "
                                        "exceeding its upper limit of %2 nodes. GUI auto extending the subnet mask "
                                        "from <b>[ %3 ]</b> to <b>[ %4 ]</b>")
                             .arg(m_ipv4Address)
                             .arg(capacity)
                             .arg(oldMask, newMask));
    // The members numbered so far hold the old mask, so the next renumbering has to begin with the
    // first one again.
    invalidateNumbering();
    // Each widening passes every link of a network that keeps doubling: one
    // walk both hands out the mask and gathers the subnets as
    // collectSubnets does, without visiting the devices at the ends.
    QList<SAbstractPoint *> subnets;
    // Walked as a copy, since the links call back into the network as they take the mask.
    const QList<SLink3D *> links = m_links;
    // Once the scenario shows the change, the later links need not mark it
    // again and take the mask in place.
    S3DVisualizerScenario *scenario = m_manager ? m_manager->scenario() : nullptr;
    bool marked = false;
    for (SLink3D *link : links) {
        link->takeExtendedMask(m_ipv4Address, newMask, marked);
        marked = marked || (scenario && scenario->isModified());
        if (SAbstractPoint *subnet = subnetAddressSubnetEnd(link); subnet && !subnets.contains(subnet))
            subnets.append(subnet);
    }
    for (SAbstractPoint *point : std::as_const(subnets))
        if (auto *subnet = qobject_cast<SSubnet3D *>(point))
            subnet->updateIpv4Parameters(m_ipv4Address, newMask);
}

// Turns a host index into both address texts and appends them to the arguments, which callers pass
// empty. An index above the capacity first widens the mask by one bit, if the network address
// leaves room; when it does not, an interactive scenario gets false and a message.
bool SSubnetAddress::hostAddress(QString &ipv4, QString &ipv6, int index)
{
    // The index has to fit the last two bytes of an IPv6 address.
    if (index > 65535 || index < 0)
        return false;
    // Copies: a widening below changes the mask the numbers came from.
    const HostNumbers &before = hostNumbers();
    const quint32 maskValue = before.maskValue;
    const int m = before.maskBits;
    // 32 host bits do not fit an int: the capacity is 64-bit.
    const qint64 capacity = (qint64(1) << m) - 2;
    // How many bits the network address leaves free at its end. A mask with fewer host bits than
    // this can widen without running into the network's own bits.
    const int r = before.networkBits;
    if (index > capacity) {
        if (m < r) {
            // Members still to take their addresses store the mask of their
            // renumbering, not the wider one.
            if (isHoldingBackAddresses())
                settleMemberAddresses();
            const QString oldMask = m_mask;
            QString newMask;
            // Shifting left by one turns the lowest network bit into a host bit: 0xFFFFFF00
            // becomes 0xFFFFFE00.
            AppendIpv4AddressText(quint32(maskValue << 1), newMask);
            m_mask = newMask;
            invalidateHostNumbers();
            // The network address stays: the links only take the new mask,
            // without renumbering what they hold.
            const QScopedValueRollback<bool> guard(m_extending, true);
            extendMask(oldMask, newMask, capacity);
        } else if (isLoaded()) {
            reportNoRoom(capacity);
            return false;
        }
    }
    // Read after a widening, as the network's addresses are then.
    const HostNumbers &numbers = hostNumbers();
    AppendIpv4AddressText(numbers.networkValue + quint32(index), ipv4);
    unsigned char bytes[16];
    std::memcpy(bytes, numbers.ipv6Bytes, sizeof bytes);
    // Nothing is carried from byte 15 into byte 14, so the network address must leave both of them
    // 0 for the indexes to stay distinct.
    bytes[15] = static_cast<unsigned char>(bytes[15] + (index % 256));
    bytes[14] = static_cast<unsigned char>(bytes[14] + (index / 256));
    AppendIpv6AddressText(bytes, ipv6);
    return true;
}

// Parses mask and addresses once and keeps the numbers until invalidateHostNumbers is called,
// which each setter of mask or address does. The reference points into the network, so values
// needed across a change of the mask have to be copied.
const SSubnetAddress::HostNumbers &SSubnetAddress::hostNumbers() const
{
    HostNumbers &n = m_hostNumbers;
    if (n.valid)
        return n;
    // Preset to 0, because a text that cannot be read leaves the value alone.
    n.maskValue = 0;
    ParseNodeAddressString(m_mask, n.maskValue);
    n.maskBits = subnetAddressLowestBit(n.maskValue);
    n.networkBits = hostBitCount(m_ipv4Address, 0);
    n.networkValue = 0;
    ParseNodeAddressString(m_ipv4Address, n.networkValue);
    Ipv6StringToAddress(m_ipv6Address, n.ipv6Bytes);
    n.valid = true;
    return n;
}

void SSubnetAddress::reportNoRoom(qint64 capacity) const
{
    const QString text = QStringLiteral("<b>Information: </b>Number of nodes that can attached to network "
                                        "<b>[ %1 ]</b> reached to its maximum limit %2, cannot create link.")
                             .arg(m_ipv4Address)
                             .arg(capacity);
    subnetAddressLog(text, true);
    subnetAddressWarning(text);
}

bool SSubnetAddress::refuseNextHostWithoutRoom() const
{
    // The index the next allocation starts from, as allocateHostAddress
    // picks it; it is refused before any address is looked at when the
    // network is full and its mask cannot widen.
    int b = 1;
    // A first range that starts at 0 or 1 ends at the first free index: {1, 6} gives 6. If the
    // first range starts higher, as in {3, 5}, index 1 itself is free.
    if (!m_usedHostIndexes.isEmpty() && m_usedHostIndexes.first() <= 1)
        b = m_usedHostIndexes.at(1);
    // These are the cases in which the allocation would not stop for lack of room, so there is
    // nothing to refuse in advance.
    if (b > 65535 || !isLoaded())
        return false;
    const HostNumbers &numbers = hostNumbers();
    const int m = numbers.maskBits;
    const qint64 capacity = (qint64(1) << m) - 2;
    // With host bits left in the network address the mask would widen instead, and the host would
    // get its address.
    if (b <= capacity || m < numbers.networkBits)
        return false;
    reportNoRoom(capacity);
    return true;
}

// Gives the first free host of this network to the caller and enters it in the used set. A text
// passed in that is not empty is kept and entered in place of the generated one, for each family
// on its own. False means that no address could be made.
bool SSubnetAddress::allocateHostAddress(QString &ipv4, QString &ipv6)
{
    // Single allocations open and fill gaps, which the dense numbering cannot express.
    leaveDenseNumbering();
    int b = 1;
    if (!m_usedHostIndexes.isEmpty() && m_usedHostIndexes.first() <= 1)
        b = m_usedHostIndexes.at(1);
    // Marked before the address is tried. An index whose address another network holds thus stays
    // marked, and the next allocation does not try it again.
    InsertIntoRangeSet(m_usedHostIndexes, b);
    SSubnetAddressManager *manager = addressManager();
    QString a4;
    QString a6;
    // The used set reads any form of an IPv6 text as its address.
    QString key6;
    // Where no widening is due, the used set is asked by value and only the
    // chosen address is written out.
    bool byValue = false;
    quint32 value4 = 0;
    unsigned char bytes6[16];
    for (;;) {
        a4.clear();
        a6.clear();
        // hostValues succeeds only if the index fits the present mask. When it fails, the text
        // path below widens the mask or reports that there is no room.
        if (manager && hostValues(b, value4, bytes6)) {
            const SUsedAddressSet &used = manager->usedAddresses();
            if (!used.containsIpv6(SUsedAddressSet::ipv6KeyOf(bytes6)) && !used.containsIpv4(value4)) {
                // Cannot widen the mask here, as hostValues has just found the index within the
                // capacity; it only writes the texts.
                if (!hostAddress(a4, a6, b))
                    return false;
                key6 = a6;
                byValue = true;
                break;
            }
        } else {
            if (!hostAddress(a4, a6, b))
                return false;
            if (!manager)
                break;
            key6 = a6;
            // Both families have to be free, as one index stands for the pair.
            if (!manager->usedAddresses().contains(key6) && !manager->usedAddresses().contains(a4))
                break;
        }
        // The pair is taken by some other interface, so the next index is tried and marked as
        // well.
        ++b;
        InsertIntoRangeSet(m_usedHostIndexes, b);
    }
    // The values found above may stand for the address only where the caller gave no text of its
    // own; otherwise the given text is what has to be entered.
    const bool value4Kept = byValue && ipv4.isEmpty();
    const bool value6Kept = byValue && ipv6.isEmpty();
    if (!ipv4.isEmpty())
        a4 = ipv4;
    if (!ipv6.isEmpty()) {
        a6 = ipv6;
        if (manager)
            key6 = a6;
    }
    if (manager) {
        if (value4Kept)
            manager->usedAddresses().insertIpv4(value4);
        else
            manager->usedAddresses().insert(a4);
        if (value6Kept)
            manager->usedAddresses().insertIpv6(SUsedAddressSet::ipv6KeyOf(bytes6));
        else
            manager->usedAddresses().insert(key6);
    }
    ipv4 = a4;
    ipv6 = a6;
    return true;
}

void SSubnetAddress::releaseInterfaceAddress(SInterface *interface)
{
    if (!interface)
        return;
    releaseAddressTexts(interface, interface->ipv4Address(), interface->ipv6Address());
}

// Frees both addresses in the used set and then the host index they stand for in this network. The
// texts are passed in because the interface may still show an older address than the one it holds.
void SSubnetAddress::releaseAddressTexts(SInterface *interface, const QString &ipv4, const QString &ipv6)
{
    // An interface that was never numbered has nothing to give back.
    if (ipv4 == QLatin1String("INVALID") && ipv6 == QLatin1String("INVALID"))
        return;
    // Done before anything is freed, since settling writes the members' addresses and counts on
    // the used set as it is.
    leaveDenseNumbering();
    if (SSubnetAddressManager *manager = addressManager()) {
        manager->usedAddresses().remove(ipv6);
        manager->usedAddresses().remove(ipv4);
    }
    // For an IPv6 interface the index comes from the last two bytes of its address: 1 and 44 give
    // 1 * 256 + 44 = 300. The network part is not compared.
    if (interface->networkProtocolText() == QLatin1String("IPv6")) {
        if (!ipv6.contains(QLatin1Char(':')))
            return;
        unsigned char bytes[16];
        Ipv6StringToAddress(ipv6, bytes);
        RemoveFromRangeSet(m_usedHostIndexes, int(bytes[14]) * 256 + int(bytes[15]));
        return;
    }
    // ATM texts and "INVALID" stand for no host index, so only the used set was concerned.
    if (!subnetAddressIsPlainIpv4(ipv4) || !subnetAddressIsPlainIpv4(m_ipv4Address))
        return;
    quint32 host = 0;
    quint32 network = 0;
    if (!ParseNodeAddressString(ipv4, host) || !ParseNodeAddressString(m_ipv4Address, network))
        return;
    const qint64 index = qint64(host) - qint64(network);
    // The difference of two 32-bit addresses may not fit an int, so it is checked before it is
    // narrowed.
    if (index >= std::numeric_limits<int>::min() && index <= std::numeric_limits<int>::max())
        RemoveFromRangeSet(m_usedHostIndexes, int(index));
}

// Does the arithmetic of hostAddress without texts and without side effects. It returns false
// where hostAddress would widen the mask or refuse, and callers then fall back to the text path.
bool SSubnetAddress::hostValues(int index, quint32 &ipv4, unsigned char ipv6[16]) const
{
    if (index > 65535 || index < 0)
        return false;
    const HostNumbers &numbers = hostNumbers();
    if (index > (qint64(1) << numbers.maskBits) - 2)
        return false;
    ipv4 = numbers.networkValue + quint32(index);
    std::memcpy(ipv6, numbers.ipv6Bytes, 16);
    ipv6[15] = static_cast<unsigned char>(ipv6[15] + (index % 256));
    ipv6[14] = static_cast<unsigned char>(ipv6[14] + (index / 256));
    return true;
}

// Follows releaseAddressTexts step by step, but from numbers, and must free the same index. The
// caller gets the numbers from hostValues.
void SSubnetAddress::releaseHostValues(SInterface *interface, quint32 ipv4, const unsigned char ipv6[16])
{
    // The texts of host values are a plain dotted IPv4 and an IPv6 text
    // that reads back to its bytes.
    leaveDenseNumbering();
    if (SSubnetAddressManager *manager = addressManager()) {
        manager->usedAddresses().removeIpv6(SUsedAddressSet::ipv6KeyOf(ipv6));
        manager->usedAddresses().removeIpv4(ipv4);
    }
    if (interface->networkProtocolText() == QLatin1String("IPv6")) {
        RemoveFromRangeSet(m_usedHostIndexes, int(ipv6[14]) * 256 + int(ipv6[15]));
        return;
    }
    quint32 network = 0;
    if (!subnetAddressIsPlainIpv4(m_ipv4Address) || !ParseNodeAddressString(m_ipv4Address, network))
        return;
    const qint64 index = qint64(ipv4) - qint64(network);
    if (index >= std::numeric_limits<int>::min() && index <= std::numeric_limits<int>::max())
        RemoveFromRangeSet(m_usedHostIndexes, int(index));
}

// A pair counts as taken when either half of it is, since both halves are given out together.
bool SSubnetAddress::isAddressInUse(const QString &ipv4, const QString &ipv6) const
{
    const SSubnetAddressManager *manager = addressManager();
    if (!manager)
        return false;
    return manager->usedAddresses().contains(ipv6)
        || manager->usedAddresses().contains(ipv4);
}

// For each end with an interface, releases the old address and allocates a new one on this
// network. The first failure ends it: if the source gets no address, the destination is left as it
// was.
bool SSubnetAddress::moveLinkInterfaces(SLink3D *link)
{
    if (!link)
        return false;
    auto moveOne = [this, link](SInterface *interface) {
        // A satellite has one address for all its links, so it is neither released nor renumbered
        // when a link is added.
        SAbstractPoint *device = interface->node();
        if (device && device->type() == SComponentKind::Satellite)
            return true;
        SSubnetAddressManager::LeavingPoolAddress leaving;
        SSubnetAddressManager *manager = addressManager();
        // An end that has just left the pool may show an outdated address. The kept entry knows
        // the index it really had, and that is the address to free.
        const bool kept = manager && !manager->m_leavingAddresses.isEmpty()
            && manager->takeLeavingAddress(interface, leaving);
        // The callers add the link to this network first, so this may be the network itself and
        // not the one the address came from. The used set is shared, so the address is freed there
        // all the same.
        if (SSubnetAddress *current = link->linkAddress()) {
            quint32 ipv4 = 0;
            unsigned char ipv6[16];
            // Tried from cheap to dear: by value, then by text if the index needs a wider mask,
            // and last with whatever the interface shows.
            if (kept && leaving.pool->hostValues(leaving.index, ipv4, ipv6)) {
                current->releaseHostValues(interface, ipv4, ipv6);
            } else if (kept) {
                QString a4;
                QString a6;
                if (leaving.pool->hostAddress(a4, a6, leaving.index))
                    current->releaseAddressTexts(interface, a4, a6);
                else
                    current->releaseInterfaceAddress(interface);
            } else
                current->releaseInterfaceAddress(interface);
        }
        QString ipv4;
        QString ipv6;
        if (!allocateHostAddress(ipv4, ipv6)) {
            // The pool address that was held back is written after all, so the interface does not
            // go on showing one it no longer had.
            if (kept)
                SSubnetAddressManager::writeLeavingAddress(leaving);
            return false;
        }
        interface->setAddress(ipv4);
        interface->setIpv6Address(ipv6);
        return true;
    };
    if (SInterface *source = link->sourceInterface())
        if (!moveOne(source))
            return false;
    if (SInterface *destination = link->destinationInterface())
        return moveOne(destination);
    return true;
}

// Renumbers from index 1 upward. A full run takes satellites first, then the other interfaces on
// the links, then the members; with membersOnly just the members are numbered, going on from the
// last such run if it is still valid.
void SSubnetAddress::readdress(bool membersOnly)
{
    if (m_kind == AtmNetwork) {
        assignAtmAddressToLinks();
        return;
    }
    const bool pool = isPoolNetwork();
    // Only the pool is numbered densely; for other networks the steps tied to it are passed over.
    if (pool) {
        // A renumbering after members left moves the later ones down: when
        // the numbering is dense that is a count, else it is done in full.
        if (!(membersOnly && m_dense && (m_pendingRemovals.isEmpty() || shiftDown())))
            leaveDenseNumbering();
    }
    // Read after the step above, so it is true only if the numbering of the earlier members still
    // stands.
    const bool wasDense = m_dense;
    // Raised for the time the pool itself works on its members' interfaces, and lowered again on
    // each way out.
    const QScopedValueRollback<int> writing(s_writingPoolAddresses, s_writingPoolAddresses + (pool ? 1 : 0));
    SSubnetAddressManager *manager = addressManager();
    SUsedAddressSet *used = manager ? &manager->usedAddresses() : nullptr;
    // Index 0 would be the network address itself, so hosts start at 1.
    int next = 1;
    bool failed = false;
    auto reportFailure = [this, &failed]() {
        if (!failed)
            subnetAddressLog(QStringLiteral("ERROR: Could not renumber network %1: no host address left.")
                                 .arg(m_ipv4Address),
                             true);
        failed = true;
    };

    if (!membersOnly) {
        invalidateNumbering();
        // A satellite on several links of the network is listed once and gets one index.
        QList<SAbstractPoint *> satellites;
        for (SLink3D *link : std::as_const(m_links))
            for (SInterface *interface : {link->sourceInterface(), link->destinationInterface()})
                if (interface && interface->node() && interface->node()->type() == SComponentKind::Satellite
                    && !satellites.contains(interface->node()))
                    satellites.append(interface->node());
        for (SAbstractPoint *satellite : std::as_const(satellites)) {
            if (failed)
                break;
            QPointer<SInterface> interface = satellite->defaultInterface();
            if (!interface)
                continue;
            QString a4;
            QString a6;
            if (!hostAddress(a4, a6, next)) {
                reportFailure();
                break;
            }
            ++next;
            interface->setAddress(a4);
            interface->setIpv6Address(a6);
        }
        // A copy, because hostAddress may widen the mask, which calls the links while this loop is
        // running.
        const QList<SLink3D *> links = m_links;
        for (SLink3D *link : links) {
            if (failed)
                break;
            for (SInterface *interface : {link->sourceInterface(), link->destinationInterface()}) {
                if (!interface || (interface->node() && interface->node()->type() == SComponentKind::Satellite))
                    continue;
                QString a4;
                QString a6;
                if (!hostAddress(a4, a6, next)) {
                    reportFailure();
                    break;
                }
                ++next;
                // An address already in use is not handed out again. On an unchanged network it is
                // the interface's own, which is then left as it is; the index counts as spent
                // either way.
                if (!used || !used->contains(a4)) {
                    if (used) {
                        // The old address is freed before the new one is entered, so that the used
                        // set keeps one entry for the interface.
                        used->remove(interface->ipv4Address());
                        used->insert(a4);
                    }
                    interface->setAddress(a4);
                }
                const QString &b = a6;
                if (!used || !used->contains(b)) {
                    if (used) {
                        used->remove(interface->ipv6Address());
                        used->insert(b);
                    }
                    interface->setIpv6Address(a6);
                }
            }
        }
    }

    // A pool that only grew since its last renumbering continues where
    // that one stopped: the members before keep what they were given.
    qsizetype first = 0;
    if (membersOnly && m_numberedMembers >= 0 && m_numberedMembers <= m_members.size()) {
        // After five members were numbered and a sixth was added, the run starts at position 5
        // with index 6.
        first = m_numberedMembers;
        next = m_nextMemberIndex;
    }
    for (qsizetype i = first; i < m_members.size() && !failed; ++i) {
        QPointer<SInterface> interface = m_members.at(i)->defaultInterface();
        if (!interface)
            continue;
        // The member's own pair is free for it again, so that renumbering
        // an unchanged network gives every member what it had.
        const QString old4 = interface->ipv4Address();
        const QString old6 = interface->ipv6Address();
        if (used) {
            used->remove(old4);
            used->remove(old6);
        }
        QString a4;
        QString a6;
        QString key6;
        for (;;) {
            a4.clear();
            a6.clear();
            if (!hostAddress(a4, a6, next)) {
                reportFailure();
                break;
            }
            // The index is spent even if its address turns out to be taken. Such a skip leaves a
            // gap, and the numbering then does not count as dense.
            ++next;
            if (!used)
                break;
            key6 = a6;
            if (!used->contains(key6) && !used->contains(a4))
                break;
        }
        // The member keeps its old pair, so that pair goes back into the used set from which it
        // was taken above.
        if (failed) {
            if (used && old4 != QLatin1String("INVALID")) {
                used->insert(old4);
                used->insert(old6);
            }
            break;
        }
        if (used) {
            used->insert(a4);
            used->insert(key6);
        }
        // Written only when it differs, so renumbering an unchanged network does not report
        // changes.
        if (interface->ipv4Address() != a4)
            interface->setAddress(a4);
        if (interface->ipv6Address() != a6)
            interface->setIpv6Address(a6);
    }
    if (failed) {
        // The run stopped partway, so no later one may continue from it.
        invalidateNumbering();
    } else if (membersOnly) {
        // Noted only for members-only runs. After a full run the first indexes belong to the
        // links, and the next members-only run starts again from the first member.
        m_numberedMembers = m_members.size();
        m_nextMemberIndex = next;
    }
    if (pool) {
        // Dense when every member holds index position + 1.
        const bool contiguous = !failed && next == m_members.size() + 1 && (membersOnly || m_links.isEmpty());
        // A run that continued has looked only at the new members, so the result is dense only if
        // the earlier ones were. Five members numbered without a skip leave next at 6.
        setDense(contiguous && (first == 0 || wasDense));
    }
    // Rebuilt from the outcome: next = 6 gives {1, 6}, that is 1 to 5 in use, and a network
    // without hosts leaves the set empty.
    m_usedHostIndexes.clear();
    if (next > 1) {
        m_usedHostIndexes.append(1);
        m_usedHostIndexes.append(next);
    }
}

// All ends on an ATM network carry the network's own text, in both address fields; hosts are not
// numbered here.
void SSubnetAddress::assignAtmAddressToLinks()
{
    for (SLink3D *link : std::as_const(m_links))
        for (SInterface *interface : {link->sourceInterface(), link->destinationInterface()})
            if (interface) {
                interface->setAddress(m_ipv4Address);
                interface->setIpv6Address(m_ipv4Address);
            }
}

// Addresses held back are written first, because an interface takes over the mask in force when
// its address is written.
void SSubnetAddress::setMask(const QString &mask)
{
    if (isHoldingBackAddresses())
        settleMemberAddresses();
    m_mask = mask;
    invalidateHostNumbers();
}

void SSubnetAddress::setIpv4Address(const QString &text)
{
    leaveDenseNumbering();
    // A mask extension hands every link of the network its unchanged
    // address again; the address index then has nothing to move.
    if (m_manager && text != m_ipv4Address) {
        // The index counts networks by address, so the old text must be taken out while it is
        // still set and the new one entered after the change.
        m_manager->networkAddressChanging(this, -1);
        m_ipv4Address = text;
        m_manager->networkAddressChanging(this, +1);
    } else {
        m_ipv4Address = text;
    }
    invalidateNumbering();
    invalidateHostNumbers();
    // While the scenario is not interactive, or during a mask extension, the address is stored and
    // goes no further. Otherwise links and subnets take it and the hosts are renumbered.
    if (!isLoaded() || m_extending)
        return;
    subnetAddressSpreadNetworkAddress(this, [&](auto *item) { item->updateIpv4Parameters(text, m_mask); });
}

void SSubnetAddress::setIpv6Address(const QString &text)
{
    leaveDenseNumbering();
    // A mask extension hands every link of the network its unchanged
    // address again; the address index then has nothing to move.
    if (m_manager && text != m_ipv6Address) {
        // Taken out under the old pair and entered under the new one, as for IPv4; the entry
        // covers both families at once.
        m_manager->networkAddressChanging(this, -1);
        m_ipv6Address = text;
        m_manager->networkAddressChanging(this, +1);
    } else {
        m_ipv6Address = text;
    }
    invalidateNumbering();
    invalidateHostNumbers();
    if (!isLoaded() || m_extending)
        return;
    subnetAddressSpreadNetworkAddress(this, [&](auto *item) { item->updateIpv6Address(text, m_prefixLength); });
}

// ---- dense pool numbering ----------------------------------------------------

int SSubnetAddress::s_holdingBackPools = 0;
// Counts the dense pools of all scenarios. Each network remembers in m_countedDense whether it is
// included, so repeated calls of setDense do not count it twice.
int SSubnetAddress::s_densePools = 0;
// A depth and not a flag, since writing an address may happen inside another such write.
int SSubnetAddress::s_writingPoolAddresses = 0;
// When this is false, setDense never turns the dense numbering on, and a removal leads to a
// renumbering in full.
bool SSubnetAddress::s_denseAllowed = true;

bool SSubnetAddress::isPoolNetwork() const
{
    return m_manager && m_manager->m_poolNetwork == this;
}

void SSubnetAddress::setDense(bool on)
{
    on = on && s_denseAllowed;
    m_dense = on;
    if (on != m_countedDense) {
        s_densePools += on ? 1 : -1;
        m_countedDense = on;
    }
}

// Has to be called after each change to the pending removals or the stale position, so that the
// static count of pools holding back follows.
void SSubnetAddress::updateHoldingBack()
{
    const bool on = isHoldingBackAddresses();
    if (on != m_countedHoldingBack) {
        s_holdingBackPools += on ? 1 : -1;
        m_countedHoldingBack = on;
    }
    // What the user may look at next settles from the event loop; code
    // that reads addresses at once settles them through the interfaces.
    if (on && !m_settleQueued && QCoreApplication::instance()) {
        // Keeps a burst of removals down to one queued call.
        m_settleQueued = true;
        // The network is the context object of the call, so Qt drops it if the network is deleted
        // before the event loop gets there.
        QMetaObject::invokeMethod(
            this,
            [this]() {
                // Cleared before the settling, which calls updateHoldingBack in turn and must be
                // able to queue a new call.
                m_settleQueued = false;
                settleMemberAddresses();
            },
            Qt::QueuedConnection);
    }
}

// Gives the index a member holds at present, counting the gaps of those who left. With 2 and 4
// pending, positions 0, 1 and 2 hold the indexes 1, 3 and 5. The removals must be in ascending
// order.
int SSubnetAddress::indexAt(qsizetype position) const
{
    // The index before the pending removals close their gaps.
    int index = int(position) + 1;
    for (int removed : m_pendingRemovals)
        if (removed <= index)
            ++index;
    return index;
}

// Brings one member up to date. Positions before m_staleFrom already show their address, and those
// from m_numberedMembers on have none from the numbering yet.
void SSubnetAddress::settleAt(qsizetype position)
{
    if (position < m_staleFrom || position >= m_numberedMembers)
        return;
    // While assignLinkAddress takes the ends out of the pool, the address is noted and not
    // written, as the link will most likely replace it at once.
    if (m_manager && m_manager->m_deferLeavingAddresses && m_manager->deferLeavingAddress(this, position))
        return;
    writeMemberAddress(position);
}

// The member's address follows from its position alone, so this can be done at any time before the
// list changes.
void SSubnetAddress::writeMemberAddress(qsizetype position)
{
    const QScopedValueRollback<int> writing(s_writingPoolAddresses, s_writingPoolAddresses + 1);
    QPointer<SInterface> interface = m_members.at(position)->defaultInterface();
    if (!interface)
        return;
    QString a4;
    QString a6;
    if (!hostAddress(a4, a6, indexAt(position)))
        return;
    if (interface->ipv4Address() != a4)
        interface->setAddress(a4);
    if (interface->ipv6Address() != a6)
        interface->setIpv6Address(a6);
}

void SSubnetAddress::settleMemberAddresses()
{
    const qsizetype from = m_staleFrom;
    // Reset before the writing starts, so that a call that comes back here, for instance through a
    // widened mask, finds nothing left to settle.
    m_staleFrom = std::numeric_limits<qsizetype>::max();
    // Gaps stay open here: indexAt still counts them, so members keep their present indexes until
    // the next renumbering closes up.
    for (qsizetype p = from; p < m_numberedMembers && p < m_members.size(); ++p)
        writeMemberAddress(p);
    updateHoldingBack();
}

// With a manager the answer comes from the networks it lists for the point, of which there are
// few, and not from the member list, which may be long.
bool SSubnetAddress::holdsMember(const SAbstractPoint *point) const
{
    if (!m_manager)
        return m_members.contains(const_cast<SAbstractPoint *>(point));
    const auto it = m_manager->m_memberOf.constFind(const_cast<SAbstractPoint *>(point));
    return it != m_manager->m_memberOf.constEnd() && it->contains(const_cast<SSubnetAddress *>(this));
}

// Null for anything but a device, for a device without a scenario or manager, and for one that is
// not in the pool.
SSubnetAddress *SSubnetAddress::poolHolding(const SAbstractPoint *device)
{
    if (!device || device->type() != SComponentKind::Device)
        return nullptr;
    S3DVisualizerScenario *scenario = device->lookupScenario();
    SSubnetAddressManager *manager = scenario ? scenario->subnetAddressManager() : nullptr;
    SSubnetAddress *pool = manager ? manager->poolNetwork() : nullptr;
    return pool && pool->holdsMember(device) ? pool : nullptr;
}

// Brings the pool to the plain state in which each member shows its own address and single ones
// may be taken or freed. It does nothing for a network that is not dense, so it can be called
// freely.
void SSubnetAddress::leaveDenseNumbering()
{
    if (!m_dense)
        return;
    // Must come before the pending removals are cleared, as they are needed to work out which
    // index each position holds.
    settleMemberAddresses();
    if (!m_pendingRemovals.isEmpty()) {
        // As a removal does outside the dense numbering: the next
        // renumbering starts from the first member.
        m_pendingRemovals.clear();
        invalidateNumbering();
    }
    setDense(false);
    updateHoldingBack();
}

// Closes the gaps by exchanging entries in the used set instead of renumbering. If 2 and 5 left a
// pool of six, four members remain: index 6 is freed, 2 is taken, and 5 was freed on leaving.
// False sends the caller to the full renumbering.
bool SSubnetAddress::shiftDown()
{
    // The full renumbering would give the remaining members 1 … k in order
    // when no index a leaving member held is taken again by now; its only
    // effect on the used set is then the indexes that change hands.
    const qsizetype remaining = m_members.size();
    SSubnetAddressManager *manager = addressManager();
    // Members added since the last numbering have no index yet, so counting alone does not give
    // the result.
    if (!manager || m_numberedMembers != remaining)
        return false;
    if (shiftDownByValues(manager->usedAddresses()))
        return true;
    QString a4;
    QString a6;
    for (int removed : std::as_const(m_pendingRemovals)) {
        // Indexes above the number of remaining members are not needed again, and the list is
        // ascending, so the loop can stop.
        if (removed > remaining)
            break;
        a4.clear();
        a6.clear();
        // Someone else holds the address by now. The full renumbering would step over it, and the
        // result would no longer be 1 to k.
        if (!hostAddress(a4, a6, removed) || isAddressInUse(a4, a6))
            return false;
    }
    SUsedAddressSet &used = manager->usedAddresses();
    const int top = int(remaining + m_pendingRemovals.size());
    for (int index = int(remaining) + 1; index <= top; ++index) {
        // The address of a member that left is no longer this pool's to free; another interface
        // may hold it.
        if (std::binary_search(m_pendingRemovals.cbegin(), m_pendingRemovals.cend(), index))
            continue;
        a4.clear();
        a6.clear();
        if (!hostAddress(a4, a6, index))
            return false;
        used.remove(a4);
        used.remove(a6);
    }
    for (int removed : std::as_const(m_pendingRemovals)) {
        if (removed > remaining)
            break;
        a4.clear();
        a6.clear();
        hostAddress(a4, a6, removed);
        used.insert(a4);
        used.insert(a6);
    }
    finishShiftDown(remaining);
    return true;
}

// Marks the members whose address changed as stale instead of writing them. At least one removal
// must be pending. If index 2 was the first to go, everything from position 1 on has moved.
void SSubnetAddress::finishShiftDown(qsizetype remaining)
{
    const qsizetype firstMoved = qsizetype(m_pendingRemovals.first()) - 1;
    // If only the last members left, nobody behind them moved and nothing becomes stale.
    if (firstMoved < remaining)
        m_staleFrom = std::min(m_staleFrom, firstMoved);
    m_pendingRemovals.clear();
    m_numberedMembers = remaining;
    m_nextMemberIndex = int(remaining) + 1;
    updateHoldingBack();
}

// Returns false before it has changed anything, so the text steps can take over from the same
// state.
bool SSubnetAddress::shiftDownByValues(SUsedAddressSet &used)
{
    // As the text steps of shiftDown, for indexes whose texts need no
    // widening: the same looks, removals and insertions by value.
    if (m_pendingRemovals.isEmpty())
        return false;
    const qsizetype remaining = m_members.size();
    const int top = int(remaining + m_pendingRemovals.size());
    quint32 a4 = 0;
    unsigned char a6[16];
    // Tries the highest index first: if that one fits the mask, the smaller ones used below do
    // too, and no step fails halfway.
    if (!hostValues(std::max(top, m_pendingRemovals.last()), a4, a6))
        return false;
    for (int removed : std::as_const(m_pendingRemovals)) {
        if (removed > remaining)
            break;
        if (!hostValues(removed, a4, a6))
            return false;
        if (used.containsIpv6(SUsedAddressSet::ipv6KeyOf(a6)) || used.containsIpv4(a4))
            return false;
    }
    for (int index = int(remaining) + 1; index <= top; ++index) {
        if (std::binary_search(m_pendingRemovals.cbegin(), m_pendingRemovals.cend(), index))
            continue;
        if (!hostValues(index, a4, a6))
            return false;
        used.removeIpv4(a4);
        used.removeIpv6(SUsedAddressSet::ipv6KeyOf(a6));
    }
    for (int removed : std::as_const(m_pendingRemovals)) {
        if (removed > remaining)
            break;
        hostValues(removed, a4, a6);
        used.insertIpv4(a4);
        used.insertIpv6(SUsedAddressSet::ipv6KeyOf(a6));
    }
    finishShiftDown(remaining);
    return true;
}

// ---- SSubnetAddressManager -------------------------------------------------

namespace {
// IPv4 network texts compared lower-cased; only the canonical dotted form
// is a value.
bool subnetAddressIpv4Value(const QString &text, quint32 &value)
{
    // The key is only there to satisfy keyOf. The colon test before it spares IPv6 texts the
    // longer parse.
    SUsedAddressSet::Ipv6Key unused;
    return !text.contains(QLatin1Char(':'))
        && SUsedAddressSet::keyOf(text, value, unused) == SUsedAddressSet::Form::Ipv4;
}

// IPv6 network texts compared in canonical form: the bytes of a text the
// reader takes, else the text itself.
bool subnetAddressIpv6Value(const QString &text, SUsedAddressSet::Ipv6Key &value)
{
    quint32 unused = 0;
    return text.contains(QLatin1Char(':'))
        && SUsedAddressSet::keyOf(text, unused, value) == SUsedAddressSet::Form::Ipv6;
}

} // namespace

// Counts each address instead of just listing it, as several networks may carry the same one. A
// network must be taken out with the texts it was entered with, so this is called before and after
// a change of address.
void SSubnetAddressManager::AddressIndex::add(const SSubnetAddress *network, int delta)
{
    const QString &ipv4Text = network->ipv4Address();
    if (!ipv4Text.isEmpty()) {
        quint32 value = 0;
        if (subnetAddressIpv4Value(ipv4Text, value))
            AddToCount(ipv4Values, value, delta);
        else
            AddToCount(ipv4Texts, ipv4Text.toLower(), delta);
    }
    const QString &ipv6Text = network->ipv6Address();
    if (!ipv6Text.isEmpty()) {
        SUsedAddressSet::Ipv6Key value;
        if (subnetAddressIpv6Value(ipv6Text, value))
            AddToCount(ipv6Values, value, delta);
        else
            AddToCount(ipv6Texts, ipv6Text, delta);
    }
}

// Must choose between value and text just as add does, or an address would be looked for in the
// wrong table.
bool SSubnetAddressManager::AddressIndex::holdsIpv4(const QString &text) const
{
    quint32 value = 0;
    return subnetAddressIpv4Value(text, value) ? ipv4Values.contains(value) : ipv4Texts.contains(text.toLower());
}

bool SSubnetAddressManager::AddressIndex::holdsIpv6(const QString &text) const
{
    SUsedAddressSet::Ipv6Key value;
    return subnetAddressIpv6Value(text, value) ? ipv6Values.contains(value) : ipv6Texts.contains(text);
}

SSubnetAddressManager::SSubnetAddressManager(S3DVisualizerScenario *scenario)
    : m_scenario(scenario)
    // The pool's network is 269.0.0.0 read without a range check; the
    // address reader refuses groups above 255, so the value is held as is.
    , m_poolNetwork(new SSubnetAddress(QStringLiteral("13.0.0.0"), QStringLiteral("4000:0:0:0:0:0:0:0")))
{
    // Set directly and not through registerNetwork: the pool is not among the active networks and
    // does not count in the search for the next network address.
    m_poolNetwork->m_manager = this;
}

SSubnetAddressManager::~SSubnetAddressManager()
{
    // Set first, so that nothing released during the clean-up renumbers the pool.
    m_closing = true;
    delete m_pointToPointSubnet.data();
    // A set, because a network may be both made here and loaded, and must be deleted once.
    QSet<SSubnetAddress *> owned = m_made;
    for (SSubnetAddress *network : std::as_const(m_loadedNetworks))
        owned.insert(network);
    owned.insert(m_poolNetwork);
    // Cut loose all of them before the first is deleted; a network's destructor would otherwise
    // change the sets this one is working through.
    for (SSubnetAddress *network : std::as_const(owned))
        network->m_manager = nullptr;
    qDeleteAll(owned);
}

// A network may be active, loaded, both or neither, and each index is corrected only if it counts
// the network.
void SSubnetAddressManager::networkAddressChanging(SSubnetAddress *network, int delta)
{
    if (m_activeOrder.contains(network))
        m_activeIndex.add(network, delta);
    if (m_loadedSet.contains(network))
        m_loadedIndex.add(network, delta);
}

// The first manager keeps a network; one that belongs to another manager is left there. Members it
// got before now are entered in the index, as addMember had no manager to tell.
void SSubnetAddressManager::adopt(SSubnetAddress *network)
{
    if (network->m_manager == this)
        return;
    if (!network->m_manager) {
        network->m_manager = this;
        for (SAbstractPoint *point : std::as_const(network->m_members))
            memberAdded(network, point);
    }
}

void SSubnetAddressManager::activate(SSubnetAddress *network)
{
    if (!network || m_activeOrder.contains(network))
        return;
    // Order numbers only grow and are not reused, so the smaller one is the older network.
    // networkOf and the merge both decide by that, and the binary search in deactivate depends on
    // it.
    const qint64 order = m_nextActiveOrder++;
    m_activeNetworks.append(network);
    m_activeOrders.append(order);
    m_activeOrder.insert(network, order);
    m_activeIndex.add(network, +1);
    // Networks of another manager are counted apart, since their changes of kind are reported to
    // that manager and not to this one.
    if (network->m_manager != this)
        ++m_activeForeignCount;
    else if (network->kind() == SSubnetAddress::AtmNetwork)
        ++m_activeAtmCount;
}

void SSubnetAddressManager::deactivate(SSubnetAddress *network)
{
    const auto order = m_activeOrder.constFind(network);
    if (order == m_activeOrder.constEnd())
        return;
    // The list is in activation order, which the order numbers beside it
    // follow: a scenario retiring thousands of networks (merging a chain of
    // links, or closing) would otherwise search the list once for each, and
    // taking each out of the middle moved half of the list every time.
    const auto at = std::lower_bound(m_activeOrders.cbegin(), m_activeOrders.cend(), *order);
    const qsizetype position = at - m_activeOrders.cbegin();
    if (at != m_activeOrders.cend() && *at == *order && m_activeNetworks.at(position) == network) {
        // The place is emptied and not closed, which keeps the two lists in step and their order
        // intact. Loops over m_activeNetworks in this class therefore have to skip null entries.
        m_activeNetworks[position] = nullptr;
        ++m_activeHoles;
    }
    m_activeOrder.erase(order);
    m_activeIndex.add(network, -1);
    if (network->m_manager != this)
        --m_activeForeignCount;
    else if (network->kind() == SSubnetAddress::AtmNetwork)
        --m_activeAtmCount;
    // Squeezing only when more than half the places are empty spreads its cost over the many
    // removals before it.
    if (m_activeHoles * 2 > m_activeNetworks.size())
        squeezeActiveNetworks();
}

void SSubnetAddressManager::squeezeActiveNetworks() const
{
    if (m_activeHoles == 0)
        return;
    // Moves the remaining entries forward in place. The write position never passes the read
    // position, so nothing is overwritten before it is read.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < m_activeNetworks.size(); ++i) {
        if (!m_activeNetworks.at(i))
            continue;
        m_activeNetworks[kept] = m_activeNetworks.at(i);
        m_activeOrders[kept] = m_activeOrders.at(i);
        ++kept;
    }
    m_activeNetworks.resize(kept);
    m_activeOrders.resize(kept);
    m_activeHoles = 0;
}

// Callers get a list without null entries, but only until the next network is retired; they must
// not change the networks while walking it.
const QList<SSubnetAddress *> &SSubnetAddressManager::activeNetworks() const
{
    squeezeActiveNetworks();
    return m_activeNetworks;
}

// The ATM number is given back first, while the network still has its text. An ATM network is then
// dropped by addFreeNetwork, as only IP networks are reused from that list.
void SSubnetAddressManager::retire(SSubnetAddress *network)
{
    releaseAtmAddress(network);
    deactivate(network);
    addFreeNetwork(network);
}

void SSubnetAddressManager::addFreeNetwork(SSubnetAddress *network)
{
    if (network->kind() == SSubnetAddress::AtmNetwork || m_freeSet.contains(network))
        return;
    m_freeNetworks.append(network);
    m_freeSet.insert(network);
    // Sorting waits until newNetwork needs the list, so retiring many networks in a row costs one
    // sort.
    m_freeSorted = false;
}

// Does not look for duplicates; addMember and adopt make sure that a point is entered once per
// network.
void SSubnetAddressManager::memberAdded(SSubnetAddress *network, SAbstractPoint *point)
{
    m_memberOf[point].append(network);
}

void SSubnetAddressManager::memberRemoved(SSubnetAddress *network, SAbstractPoint *point)
{
    auto it = m_memberOf.find(point);
    if (it == m_memberOf.end())
        return;
    it->removeOne(network);
    // An emptied entry is erased, so the table keeps no keys for points that may be deleted soon
    // after.
    if (it->isEmpty())
        m_memberOf.erase(it);
}

void SSubnetAddressManager::registerNetwork(SSubnetAddress *network)
{
    if (!network)
        return;
    adopt(network);
    activate(network);
}

// A loaded network is known by its address but not activated, which blocks the address for new
// networks. The list may name it twice, while the index counts it once.
void SSubnetAddressManager::addLoadedNetwork(SSubnetAddress *network)
{
    if (!network)
        return;
    adopt(network);
    m_loadedNetworks.append(network);
    if (!m_loadedSet.contains(network)) {
        m_loadedSet.insert(network);
        m_loadedIndex.add(network, +1);
    }
}

QString SSubnetAddressManager::ipv4NetworkAddress(int n)
{
    QString text;
    AppendIpv4AddressText(quint32(0xBE000000u) + quint32(n) * 256u, text);
    return text;
}

QString SSubnetAddressManager::ipv6NetworkAddress(int n)
{
    // An empty text is how the end of the sequence is reported, and callers have to test for it.
    if (n < 0 || n > kSubnetAddressLastGroupStep)
        return {};
    unsigned char bytes[16];
    Ipv6StringToAddress(QStringLiteral("2000:0:0:0:0:0:0:0"), bytes);
    if (n <= kSubnetAddressLastByteStep) {
        // n = 0 sets byte 7 to 1, giving 2000:0:0:1:0:0:0:0, and n = 254 sets it to 255. With n =
        // 255 byte 7 stays full and byte 8 becomes 1, and so on up to byte 13.
        const int q = n / 255;
        const int r = n % 255;
        for (int i = 7; i < 7 + q; ++i)
            bytes[i] = 255;
        bytes[7 + q] = static_cast<unsigned char>(bytes[7 + q] + r + 1);
    } else {
        // Past the byte-wise sequence the third group counts on; no earlier
        // value sets it.
        const int k = n - kSubnetAddressLastByteStep;
        // n = 1785 is the first one here: k = 1 gives 2000:0:1:0:0:0:0:0.
        bytes[4] = static_cast<unsigned char>(k >> 8);
        bytes[5] = static_cast<unsigned char>(k & 0xFF);
    }
    QString text;
    AppendIpv6AddressText(bytes, text);
    expandIpv6Compression(text);
    return text;
}

void SSubnetAddressManager::networkAddressPair(int n, QString &ipv4, QString &ipv6)
{
    ipv4 = ipv4NetworkAddress(n);
    ipv6 = ipv6NetworkAddress(n);
}

// Writes the zero groups out so that the text has eight groups; a text without "::" stays as it
// is.
void SSubnetAddressManager::expandIpv6Compression(QString &text)
{
    const qsizetype at = text.indexOf(QLatin1String("::"));
    if (at < 0)
        return;
    if (text == QLatin1String("::")) {
        text = QStringLiteral("0:0:0:0:0:0:0:0");
        return;
    }
    // The number of colons tells how many groups are missing. "2000::" has two and gets 9 - 2 = 7
    // zeros, and "2000::1:0" has three and gets 8 - 3 = 5 between its halves.
    const int c = int(text.count(QLatin1Char(':')));
    if (text.startsWith(QLatin1String("::"))) {
        text.replace(at, 2, QStringLiteral("0:").repeated(std::max(0, 9 - c)));
    } else if (text.endsWith(QLatin1String("::"))) {
        text.replace(text.size() - 2, 2, QStringLiteral(":0").repeated(std::max(0, 9 - c)));
    } else {
        text.replace(at, 2, QLatin1Char(':') + QStringLiteral("0:").repeated(std::max(0, 8 - c)));
    }
}

QString SSubnetAddressManager::canonicalIpv6(const QString &text)
{
    if (!text.contains(QLatin1Char(':')))
        return text;
    return SFileIOHandler::formatIpv6Address(text);
}

bool SSubnetAddressManager::addressPairTaken(const QString &ipv4, const QString &ipv6) const
{
    return m_loadedIndex.holds(ipv4, ipv6) || m_activeIndex.holds(ipv4, ipv6);
}

// Starts near the number of active IP networks and goes up to the first pair that neither an
// active nor a loaded network holds. At the end of the sequence it returns with an empty IPv6
// text.
void SSubnetAddressManager::nextNetworkAddressPair(QString &ipv4, QString &ipv6)
{
    const qsizetype active = m_activeNetworks.size() - m_activeHoles;
    int f = int(active - m_activeAtmCount);
    // The ATM count covers this manager's networks only, so with foreign ones among them the kinds
    // have to be looked at one by one.
    if (m_activeForeignCount > 0) {
        f = 0;
        for (const SSubnetAddress *network : std::as_const(m_activeNetworks))
            if (network && network->kind() != SSubnetAddress::AtmNetwork)
                ++f;
    }
    // With three active IP networks the search begins at n = 2, that is 190.0.2.0. The start is
    // only a guess that saves steps; the loop decides.
    if (active > 1)
        --f;
    for (;;) {
        networkAddressPair(f, ipv4, ipv6);
        if (ipv6.isEmpty() || !addressPairTaken(ipv4, ipv6))
            return;
        ++f;
    }
}

// The counter is not moved past the address returned, so a second call gives the same one until a
// network with it has been registered or loaded.
QString SSubnetAddressManager::nextFreeIpv4Network()
{
    for (;;) {
        const QString text = ipv4NetworkAddress(g_subnetAddressIpv4Counter);
        if (!m_loadedIndex.holdsIpv4(text) && !m_activeIndex.holdsIpv4(text))
            return text;
        ++g_subnetAddressIpv4Counter;
    }
}

QString SSubnetAddressManager::nextFreeIpv6Network()
{
    for (;;) {
        const QString text = ipv6NetworkAddress(g_subnetAddressIpv6Counter);
        // The sequence has run out; going on would repeat the empty text without end.
        if (text.isEmpty())
            return text;
        if (!m_loadedIndex.holdsIpv6(text) && !m_activeIndex.holdsIpv6(text))
            return text;
        ++g_subnetAddressIpv6Counter;
    }
}

// The counter is shared, so this also affects the other scenarios of the process. Addresses still
// in use are skipped again by the search.
void SSubnetAddressManager::resetIpv4NetworkCounter()
{
    g_subnetAddressIpv4Counter = 0;
}

void SSubnetAddressManager::resetIpv6NetworkCounter()
{
    g_subnetAddressIpv6Counter = 0;
}

// Compares the parsed values of the active networks and leaves out the one given as skip, so that
// a network may be checked against all others while its own address is being edited. Loaded
// networks are not looked at.
bool SSubnetAddressManager::isIpv4NetworkInUse(const QString &text, const SSubnetAddress *skip) const
{
    uint32_t value = 0;
    IO_ParseIpv4Address(text.toLatin1().constData(), &value);
    for (const SSubnetAddress *network : m_activeNetworks) {
        if (!network || network == skip)
            continue;
        uint32_t other = 0;
        IO_ParseIpv4Address(network->ipv4Address().toLatin1().constData(), &other);
        if (other == value)
            return true;
    }
    return false;
}

bool SSubnetAddressManager::isIpv6NetworkInUse(const QString &text, const SSubnetAddress *skip) const
{
    unsigned char value[16];
    Ipv6StringToAddress(text, value);
    for (const SSubnetAddress *network : m_activeNetworks) {
        if (!network || network == skip)
            continue;
        // Compared as bytes, so that a compressed and a written-out text of one address match.
        unsigned char other[16];
        Ipv6StringToAddress(network->ipv6Address(), other);
        if (std::memcmp(value, other, 16) == 0)
            return true;
    }
    return false;
}

// Takes the lowest number that is free: with 0, 1 and 3 in use it is 2. The number stays taken
// until releaseAtmAddress clears it.
QString SSubnetAddressManager::nextAtmAddress()
{
    qsizetype i = 0;
    while (i < m_atmNumbers.size() && m_atmNumbers.testBit(i))
        ++i;
    // The new bits start out clear, so position i, the first of them, is free.
    if (i == m_atmNumbers.size())
        m_atmNumbers.resize(m_atmNumbers.size() + 10);
    m_atmNumbers.setBit(i);
    return QStringLiteral("ICD-91.AID-0.PTP-") + QString::number(i);
}

void SSubnetAddressManager::releaseAtmAddress(SSubnetAddress *network)
{
    if (!network || network->kind() != SSubnetAddress::AtmNetwork)
        return;
    const QString text = network->addressText();
    const QLatin1String prefix("ICD-91.AID-0.PTP-");
    const qsizetype at = text.indexOf(prefix);
    if (at < 0)
        return;
    bool ok = false;
    const int number = text.mid(at + prefix.size()).toInt(&ok, 10);
    // The number is read from a text, which may name one that was never given out here, so it is
    // held against the size first.
    if (ok && number >= 0 && number < m_atmNumbers.size())
        m_atmNumbers.clearBit(number);
}

// Reuses the retired network with the lowest IPv4 address or makes a new one, and returns it
// active. Null means that no address pair is left, which callers must handle.
SSubnetAddress *SSubnetAddressManager::newNetwork()
{
    auto fresh = [this]() -> SSubnetAddress * {
        QString ipv4;
        QString ipv6;
        nextNetworkAddressPair(ipv4, ipv6);
        // The IPv4 sequence gives no sign of its end, so the IPv6 text is the one to test.
        if (ipv6.isEmpty()) {
            subnetAddressLog(QStringLiteral("ERROR: No network address is left for a new network."), true);
            return nullptr;
        }
        auto *network = new SSubnetAddress(ipv4, ipv6);
        m_made.insert(network);
        return network;
    };
    SSubnetAddress *candidate = nullptr;
    if (m_freeNetworks.isEmpty()) {
        candidate = fresh();
    } else {
        if (!m_freeSorted) {
            // Networks with equal addresses stay in the order in which they were retired.
            std::stable_sort(m_freeNetworks.begin(), m_freeNetworks.end(),
                             [](const SSubnetAddress *a, const SSubnetAddress *b) {
                                 quint32 va = 0;
                                 quint32 vb = 0;
                                 ParseNodeAddressString(a->ipv4Address(), va);
                                 ParseNodeAddressString(b->ipv4Address(), vb);
                                 return va < vb;
                             });
            m_freeSorted = true;
        }
        candidate = m_freeNetworks.takeFirst();
        m_freeSet.remove(candidate);
        // A recycled pair that an active network holds again is not reused.
        if (m_activeIndex.holds(candidate->ipv4Address(), candidate->ipv6Address()))
            candidate = fresh();
    }
    if (!candidate)
        return nullptr;
    adopt(candidate);
    // A recycled network may come with a mask that was widened in its earlier use, so it goes back
    // to room for 254 hosts.
    if (candidate->mask() != QLatin1String("255.255.255.0"))
        candidate->setMask(QStringLiteral("255.255.255.0"));
    if (candidate->prefixLength() != QLatin1String("64"))
        candidate->setPrefixLength(QStringLiteral("64"));
    activate(candidate);
    return candidate;
}

// The kind is left to the caller, which sets it after this returns; setKind then corrects the
// count of active ATM networks.
SSubnetAddress *SSubnetAddressManager::newAtmNetwork()
{
    SSubnetAddress *network = nullptr;
    if (m_freeAtmNetworks.isEmpty()) {
        network = new SSubnetAddress(nextAtmAddress(), QStringLiteral("ATM-NO-Ipv6"));
        m_made.insert(network);
    } else {
        network = m_freeAtmNetworks.takeLast();
    }
    adopt(network);
    activate(network);
    return network;
}

// Returns the active network that has been active longest among those the point belongs to, by
// link or as a member. Devices give null, since they have an interface and a network for each
// link.
SSubnetAddress *SSubnetAddressManager::networkOf(SAbstractPoint *point) const
{
    if (!point || point->type() == SComponentKind::Device || point->type() == SComponentKind::AtmDevice)
        return nullptr;
    SSubnetAddress *best = nullptr;
    qint64 bestOrder = 0;
    auto consider = [&](SSubnetAddress *network) {
        const auto it = m_activeOrder.constFind(network);
        if (it == m_activeOrder.constEnd())
            return;
        // The smallest order number wins, so the answer does not depend on the order in which the
        // networks are visited.
        if (!best || *it < bestOrder) {
            best = network;
            bestOrder = *it;
        }
    };
    // Every end but a satellite lists all its links, so the networks its
    // links are on are counted at the end; a satellite lists only its first
    // link and is asked about that one alone.
    if (point->type() != SComponentKind::Satellite) {
        point->networkLinks().forEachNetwork(consider);
        const auto members = m_memberOf.constFind(point);
        if (members != m_memberOf.constEnd())
            for (SSubnetAddress *network : *members)
                consider(network);
        return best;
    }
    for (SLink3D *link : point->links()) {
        SSubnetAddress *network = link->linkAddress();
        if (!network || network == best)
            continue;
        const auto order = m_activeOrder.constFind(network);
        if (order == m_activeOrder.constEnd() || (best && *order >= bestOrder))
            continue;
        // The list of links is searched last, as that is the costly test; the ones before it drop
        // most candidates that could not win.
        if ((link->source() == point || link->destination() == point) && network->links().contains(link))
            consider(network);
    }
    const auto it = m_memberOf.constFind(point);
    if (it != m_memberOf.constEnd())
        for (SSubnetAddress *network : *it)
            consider(network);
    return best;
}

// True means that nothing is left to write, either because the address was noted or because the
// member has no interface. With false the caller writes it at once.
bool SSubnetAddressManager::deferLeavingAddress(SSubnetAddress *pool, qsizetype position)
{
    // As writeMemberAddress decides what it writes, without the writing.
    const QScopedValueRollback<int> writing(SSubnetAddress::s_writingPoolAddresses,
                                            SSubnetAddress::s_writingPoolAddresses + 1);
    QPointer<SInterface> interface = pool->m_members.at(position)->defaultInterface();
    if (!interface)
        return true;
    LeavingPoolAddress entry;
    entry.index = pool->indexAt(position);
    quint32 ipv4 = 0;
    unsigned char ipv6[16];
    // A widening or a refusal happens where it did.
    if (!pool->hostValues(entry.index, ipv4, ipv6))
        return false;
    entry.pool = pool;
    // The mask is noted too, since the pool's may have widened by the time the address is written.
    entry.mask = interface->addressMask();
    entry.interface = interface;
    m_leavingAddresses.append(entry);
    return true;
}

// The entry is taken off the list, so an address is either used here or written by the flush, but
// not both.
bool SSubnetAddressManager::takeLeavingAddress(const SInterface *interface, LeavingPoolAddress &out)
{
    for (qsizetype i = 0; i < m_leavingAddresses.size(); ++i) {
        if (m_leavingAddresses.at(i).interface.data() == interface) {
            out = m_leavingAddresses.takeAt(i);
            return true;
        }
    }
    return false;
}

void SSubnetAddressManager::writeLeavingAddress(const LeavingPoolAddress &entry)
{
    SInterface *interface = entry.interface.data();
    // Interface or pool may have gone since the entry was made.
    if (!interface || !entry.pool)
        return;
    const QScopedValueRollback<int> writing(SSubnetAddress::s_writingPoolAddresses,
                                            SSubnetAddress::s_writingPoolAddresses + 1);
    QString a4;
    QString a6;
    if (!entry.pool->hostAddress(a4, a6, entry.index))
        return;
    if (interface->ipv4Address() != a4)
        interface->setAddressAndMask(a4, entry.mask);
    if (interface->ipv6Address() != a6)
        interface->setIpv6Address(a6);
}

// Each entry is taken off before it is written, so a call that comes back here does not write it
// twice.
void SSubnetAddressManager::flushLeavingAddresses()
{
    while (!m_leavingAddresses.isEmpty())
        writeLeavingAddress(m_leavingAddresses.takeFirst());
}

// Devices that joined get their address and gaps are closed; this has no effect while the manager
// is closing.
void SSubnetAddressManager::renumberPool()
{
    if (!m_closing)
        m_poolNetwork->readdress(true);
}

// Gives a new point its first address: a device joins the pool, a satellite or subnet gets a
// network of its own. Other types are only noted, if they are nodes.
void SSubnetAddressManager::assignPointAddress(SAbstractPoint *point)
{
    if (!point)
        return;
    if (qobject_cast<SNode3D *>(point))
        noteDevice(point);
    switch (point->type()) {
    case SComponentKind::Device:
        m_poolNetwork->addMember(point);
        break;
    case SComponentKind::Satellite:
    case SComponentKind::WiredSubnet:
    case SComponentKind::WirelessSubnet: {
        // A point that already holds its network (a satellite placed by a
        // hierarchy model) keeps it: a second one would keep the point as a
        // member after it is gone.
        if (networkOf(point))
            break;
        SSubnetAddress *network = newNetwork();
        if (!network)
            break;
        network->setKind(SSubnetAddress::SubnetNetwork);
        // The point has to be a member before the renumbering, which hands its interface index 1
        // as the first host.
        network->addMember(point);
        network->readdress(false);
        if (auto *subnet = qobject_cast<SSubnet3D *>(point))
            subnet->setSubnetAddress(network);
        else if (auto *satellite = qobject_cast<SSatellite *>(point))
            satellite->setSubnetAddress(network);
        break;
    }
    default:
        break;
    }
    renumberPool();
}

SSubnet3D *SSubnetAddressManager::existingPointToPointSubnet() const
{
    return m_pointToPointSubnet.data();
}

// Only the pointer is dropped; the subnet itself is not deleted.
void SSubnetAddressManager::forgetPointToPointSubnet()
{
    m_pointToPointSubnet = nullptr;
}

// Makes the hidden subnet on first use and returns the same one afterwards. Null without a
// scenario.
SSubnet3D *SSubnetAddressManager::pointToPointSubnet()
{
    if (m_pointToPointSubnet)
        return m_pointToPointSubnet.data();
    if (!subnetAddressCurrentScenario() || !m_scenario)
        return nullptr;
    SHierarchy *root = m_scenario->rootHierarchy();
    auto *subnet = new SSubnet3D(SComponentKind::WirelessSubnet, 0, nullptr);
    // Stored before the set-up calls below, so one that asks for the subnet meanwhile gets this
    // one and does not make a second.
    m_pointToPointSubnet = subnet;
    subnet->setVariable(new SModVariableEntry(QStringLiteral("LINK-MAC-PROTOCOL"), QStringLiteral("None"), 0));
    subnet->setHierarchy(root);
    assignPointAddress(subnet);
    m_scenario->addSubnet(subnet);
    subnet->setVariable(new SModVariableEntry(QStringLiteral("SUBNET-IP-ADDRESS"), QStringLiteral("169.0.0.0"), 0));
    subnet->setVariable(
        new SModVariableEntry(QStringLiteral("SUBNET-IP-V6-ADDRESS"), QStringLiteral("3000:0:0:0:0:0:0:0"), 0));
    subnet->setDefaultName();
    return subnet;
}

void SSubnetAddressManager::attachToPointToPointSubnet(SNode3D *device)
{
    SSubnet3D *subnet = m_pointToPointSubnet.data();
    // Only a device without links is attached, and only when the subnet exists already; this does
    // not create it.
    if (!subnet || !device || device->type() != SComponentKind::Device || !device->links().isEmpty() || m_closing)
        return;
    S3DVisualizerScenario *scenario = subnetAddressCurrentScenario();
    auto *link = new SLink3D(device, subnet, SComponentKind::NoLink, true);
    // The addresses are given out before the scenario learns of the link.
    assignLinkAddress(link);
    subnet->addMember(device->id());
    if (scenario)
        scenario->addLink(link);
    else if (m_scenario)
        m_scenario->addLink(link);
}

// Decides which network a new link belongs to: a new one if neither end has any, the one at an end
// if only one has, and a merged one if the two differ. It returns false for a link without
// addresses or an end that got none.
bool SSubnetAddressManager::assignLinkAddress(SLink3D *link)
{
    if (!link || link->type() == SComponentKind::BgpLink)
        return false;
    auto *source = qobject_cast<SAbstractPoint *>(link->source());
    auto *destination = qobject_cast<SAbstractPoint *>(link->destination());
    {
        // The block ends the deferral right after the two removals, so later removals from the
        // pool write their addresses at once again.
        const QScopedValueRollback<bool> defer(m_deferLeavingAddresses, true);
        m_poolNetwork->removeMember(source);
        m_poolNetwork->removeMember(destination);
    }
    // Whatever the paths below leave of the kept addresses is written as
    // the leaving would have written it.
    struct Flush
    {
        // Runs on each return below. Paths that have flushed already leave the list empty, and it
        // then does nothing.
        SSubnetAddressManager *manager;
        ~Flush() { manager->flushLeavingAddresses(); }
    } flushAtEnd{this};

    if (source && destination && source->type() == SComponentKind::AtmDevice
        && destination->type() == SComponentKind::AtmDevice) {
        flushLeavingAddresses();
        SSubnetAddress *network = newAtmNetwork();
        network->setKind(SSubnetAddress::AtmNetwork);
        network->addLink(link);
        network->readdress(false);
        return true;
    }
    SSubnetAddress *r = networkOf(source);
    SSubnetAddress *s = networkOf(destination);
    if (!r && !s) {
        SSubnetAddress *network = newNetwork();
        if (!network)
            return false;
        network->setKind(SSubnetAddress::LinkNetwork);
        // The link is added before its interfaces move, so that the network is already the link's
        // own when the hosts are allocated.
        network->addLink(link);
        const bool result = network->moveLinkInterfaces(link);
        // Has to come before the pool is renumbered, as the kept indexes refer to its numbering up
        // to now.
        flushLeavingAddresses();
        renumberPool();
        return result;
    }
    if (!r || !s) {
        SSubnetAddress *network = r ? r : s;
        network->addLink(link);
        const bool result = network->moveLinkInterfaces(link);
        flushLeavingAddresses();
        // A network without links was kept by its point as a member; now the link keeps it, and
        // the member entry is no longer needed.
        network->clearMembers();
        renumberPool();
        return result;
    }
    // Only a link's own network takes its ends' kept addresses back.
    flushLeavingAddresses();
    if (r == s) {
        r->addLink(link);
        const bool result = r->moveLinkInterfaces(link);
        r->clearMembers();
        return result;
    }
    SSubnetAddress *survivor = nullptr;
    SSubnetAddress *absorbed = nullptr;
    // A subnet's network goes before a plain link network, and between two of the same kind the
    // one active longer survives. This keeps the addresses of the older part.
    const bool r1 = r->kind() == SSubnetAddress::SubnetNetwork;
    const bool s1 = s->kind() == SSubnetAddress::SubnetNetwork;
    if (r1 != s1) {
        survivor = r1 ? r : s;
    } else if ((r1 && s1) || (r->kind() == SSubnetAddress::LinkNetwork && s->kind() == SSubnetAddress::LinkNetwork)) {
        survivor = m_activeOrder.value(r) <= m_activeOrder.value(s) ? r : s;
    } else {
        return true;
    }
    absorbed = survivor == r ? s : r;
    mergeNetworks(absorbed, survivor, link);
    s->removeMember(destination);
    r->removeMember(source);
    return true;
}

// When this is false the check below is passed over, and a link to a full network is built first
// and fails on allocation.
bool SSubnetAddressManager::s_earlyRefusal = true;

// Finds out before a link is built whether joining the subnet would fail for lack of room. True
// means refused, with the user told. Any case that is not plain gives false and leaves the
// decision to assignLinkAddress.
bool SSubnetAddressManager::refuseJoinWithoutRoom(SAbstractPoint *first, SAbstractPoint *second)
{
    if (!s_earlyRefusal || m_closing || !m_scenario || !first || !second)
        return false;
    // The two ends may come in either order; the other one must be an ordinary device.
    SAbstractPoint *subnet = subnetAddressIsSubnet(first) ? first : second;
    auto *device = qobject_cast<SNode3D *>(subnet == first ? second : first);
    const SSubnet3D *hidden = m_pointToPointSubnet.data();
    if (!subnetAddressIsSubnet(subnet) || subnet == hidden || !device || device->type() != SComponentKind::Device)
        return false;
    // Only a device whose one link is its placeholder, or that has none,
    // joins the subnet's network alone: anything else merges networks,
    // and only the link itself can tell.
    const QList<SLink3D *> &links = device->links();
    SLink3D *placeholder = nullptr;
    SSubnetAddress *placeholderNetwork = nullptr;
    if (!hidden)
        return false;
    if (!links.isEmpty()) {
        placeholder = links.first();
        if (links.size() != 1 || (placeholder->source() != hidden && placeholder->destination() != hidden))
            return false;
        placeholderNetwork = placeholder->linkAddress();
    }
    // The device may be counted on no network but that of its placeholder link.
    const SNetworkLinkCounts &counted = device->networkLinks();
    if (counted.size() > 1 || (counted.size() == 1 && counted.value(placeholderNetwork) == 0))
        return false;
    const auto memberships = m_memberOf.constFind(device);
    if (memberships != m_memberOf.constEnd())
        for (SSubnetAddress *network : *memberships)
            if (network != m_poolNetwork)
                return false;
    SSubnetAddress *network = networkOf(subnet);
    if (!network || network == m_poolNetwork || network->kind() == SSubnetAddress::AtmNetwork)
        return false;
    // A refused link leaves the subnet's network as it found it only while
    // the subnet is its one member, if any.
    const QList<SAbstractPoint *> &members = network->members();
    if (members.size() > 1 || (members.size() == 1 && members.first() != subnet))
        return false;
    // The link would first release the device's pool address on this
    // network, which frees a host index here for an IPv6 interface or an
    // IPv4 network under the pool's.
    QPointer<SInterface> interface = device->defaultInterface();
    if (!interface || interface->networkProtocolText() == QLatin1String("IPv6")
        || device->networkProtocol() == QLatin1String("IPv6"))
        return false;
    quint32 networkValue = 0;
    if (!subnetAddressIsPlainIpv4(network->ipv4Address()) || !ParseNodeAddressString(network->ipv4Address(), networkValue)
        || networkValue <= 0x0DFFFFFFu)
        return false;
    // This reports the missing room when it returns true, so nothing after it may turn the answer
    // back to false.
    if (!network->refuseNextHostWithoutRoom())
        return false;
    // A device on its placeholder link keeps it, with its id and address.
    if (placeholder)
        return true;
    // An unlinked device ends as the built link's removal left it: the link
    // took an id and an order number, which later links and subnets would
    // otherwise take, and the device hangs on the hidden subnet in its turn
    // with every device that waits there.
    S3DVisualizerScenario *current = subnetAddressCurrentScenario();
    // The type the link would have had decides which of the two id counters moves on.
    const SComponentKind type = current ? current->isLinkAllowed(first, second)
                                        : S3DVisualizerScenario::linkTypeBetween(first, second, false);
    if (type == SComponentKind::WiredSubnet || type == SComponentKind::WirelessSubnet || type == SComponentKind::Link)
        m_scenario->nextSubnetOrLinkId();
    else if (type == SComponentKind::AtmLink
             || (type >= SComponentKind::SatelliteLink && type <= SComponentKind::WirelessSubnetLink))
        m_scenario->nextSpecialLinkId();
    m_scenario->nextNetworkOrderNumber();
    m_scenario->settleRefusedJoin(device);
    return true;
}

// Moves the links of one network to another, giving each interface a new host there, and then adds
// the joining link. The result speaks only for that last link.
bool SSubnetAddressManager::mergeNetworks(SSubnetAddress *absorbed, SSubnetAddress *survivor, SLink3D *link)
{
    if (!absorbed || !survivor)
        return false;
    const QList<SLink3D *> links = absorbed->links();
    for (SLink3D *l : links) {
        // Wired subnets at the ends are pointed to the survivor before the hosts move, as they
        // keep a pointer to their network.
        if (auto *subnet = qobject_cast<SSubnet3D *>(l->source());
            subnet && subnet->type() == SComponentKind::WiredSubnet)
            subnet->setSubnetAddress(survivor);
        else if (auto *other = qobject_cast<SSubnet3D *>(l->destination());
                 other && other->type() == SComponentKind::WiredSubnet)
            other->setSubnetAddress(survivor);
        survivor->addLink(l);
        survivor->moveLinkInterfaces(l);
    }
    // For the moment the links are listed in both networks. Clearing the old list only now lets
    // the loop release addresses while the books of both still stand.
    absorbed->clearLiveLinks();
    for (SAbstractPoint *member : absorbed->members())
        if (auto *subnet = qobject_cast<SSubnet3D *>(member); subnet && subnet->type() == SComponentKind::WiredSubnet)
            subnet->setSubnetAddress(survivor);
    absorbed->clearMembers();
    deactivate(absorbed);
    // The emptied network goes on the free list, where newNetwork may pick up its address pair
    // again.
    addFreeNetwork(absorbed);
    survivor->addLink(link);
    return survivor->moveLinkInterfaces(link);
}

// Only for a point without links. Its network is retired when nothing else uses it, which frees
// the address pair for a later one.
void SSubnetAddressManager::releasePointAddress(SAbstractPoint *point)
{
    if (!point || !point->links().isEmpty())
        return;
    if (point->type() == SComponentKind::Device && m_poolNetwork->holdsMember(point)) {
        m_poolNetwork->removeMember(point);
        return;
    }
    const auto it = m_memberOf.constFind(point);
    if (it == m_memberOf.constEnd())
        return;
    SSubnetAddress *network = nullptr;
    qint64 order = 0;
    // Chooses the longest active network among the point's memberships, by the same rule as
    // networkOf.
    for (SSubnetAddress *candidate : *it) {
        const auto o = m_activeOrder.constFind(candidate);
        if (o != m_activeOrder.constEnd() && (!network || *o < order)) {
            network = candidate;
            order = *o;
        }
    }
    if (!network)
        return;
    network->removeMember(point);
    // A subnet that is still a member and still points to this network keeps it alive.
    for (SAbstractPoint *member : network->members())
        if (auto *subnet = qobject_cast<SSubnet3D *>(member); subnet && subnet->subnetAddress() == network)
            return;
    retire(network);
}

void SSubnetAddressManager::releaseLoadedLinkedDevices()
{
    // A loaded link's ends keep the file's addresses; left in the pool, the
    // next device the pool takes would renumber them into the pool's network.
    m_poolNetwork->dropMembersKeepingAddresses([](const SAbstractPoint *point) {
        if (!point)
            return true;
        // BGP links carry no addresses, so a device that has only such links stays in the pool.
        for (const SLink3D *link : point->links())
            if (link && link->type() != SComponentKind::BgpLink)
                return true;
        return false;
    });
}

// Must run while the link is still in its ends' link lists, as it looks there for ends that lose
// their last link. It frees the addresses, puts lone ends back, and then checks whether the
// network has come apart without this link.
void SSubnetAddressManager::releaseLinkAddress(SLink3D *link)
{
    if (!link || link->type() == SComponentKind::BgpLink || link->type() == SComponentKind::CoverageLink)
        return;
    SSubnetAddress *n = link->linkAddress();
    if (!n)
        return;
    auto *s = qobject_cast<SAbstractPoint *>(link->source());
    auto *d = qobject_cast<SAbstractPoint *>(link->destination());
    // Satellites are left out because their address serves their other links too. While closing
    // nothing is freed, since all of it goes away.
    auto releaseOn = [this, n](SLink3D *l) {
        if (m_closing)
            return;
        for (SInterface *interface : {l->sourceInterface(), l->destinationInterface()})
            if (interface && !(interface->node() && interface->node()->type() == SComponentKind::Satellite))
                n->releaseInterfaceAddress(interface);
    };
    releaseOn(link);

    if (s && ((s->type() == SComponentKind::WiredSubnet) || (d && d->type() == SComponentKind::WiredSubnet))) {
        bool switchLinked = false;
        for (SLink3D *l : s->links())
            if ((l->source() && l->source()->type() == SComponentKind::Switch)
                || (l->destination() && l->destination()->type() == SComponentKind::Switch))
                switchLinked = true;
        SAbstractPoint *switchEnd = (s && s->type() == SComponentKind::Switch)
                                        ? s
                                        : ((d && d->type() == SComponentKind::Switch) ? d : nullptr);
        if (switchLinked && switchEnd)
            for (SLink3D *l : switchEnd->links())
                releaseOn(l);
    }

    for (SAbstractPoint *end : {s, d}) {
        // This link is the end's only one, so the end has to get a place without it.
        if (!end || !(end->links().size() == 1 && end->links().first() == link))
            continue;
        if (end->type() == SComponentKind::Device) {
            m_poolNetwork->addMember(end);
            renumberPool();
        } else if (end->type() == SComponentKind::Satellite || end->type() == SComponentKind::WiredSubnet
                   || end->type() == SComponentKind::WirelessSubnet) {
            // As a member the point keeps the network alive and its own address in it, although no
            // link is left on its side.
            n->addMember(end);
        }
    }

    // Unless both ends are hubs, nothing beyond the link hangs on it, and the network cannot fall
    // into two parts.
    if (n->links().size() <= 1 || !(subnetAddressIsHub(s) && subnetAddressIsHub(d))) {
        n->removeLink(link);
        if (n->links().isEmpty() && n->members().isEmpty())
            retire(n);
        return;
    }
    n->removeLink(link);
    auto moveTo = [](SSubnetAddress *from, SSubnetAddress *to, SLink3D *l) {
        // A wired subnet has to point to the network its links are on, and it makes that network
        // one of the subnet kind. One subnet per link is enough, hence the break.
        for (SAbstractComponent *end : {l->source(), l->destination()})
            if (auto *subnet = qobject_cast<SSubnet3D *>(end);
                subnet && subnet->type() == SComponentKind::WiredSubnet) {
                to->setKind(SSubnetAddress::SubnetNetwork);
                subnet->setSubnetAddress(to);
                break;
            }
        // Added before it is removed, so the link is never without a network in between.
        to->addLink(l);
        from->removeLink(l);
    };
    // An end that lost its last link has just become a member and stays with the old network. All
    // remaining links lie on the other side and move to a new one.
    if (!n->members().isEmpty()) {
        SSubnetAddress *m = newNetwork();
        if (!m)
            return;
        m->setKind(SSubnetAddress::LinkNetwork);
        const QList<SLink3D *> remaining = n->links();
        for (SLink3D *l : remaining)
            moveTo(n, m, l);
        if (!m_closing)
            m->readdress(false);
        return;
    }
    // Does another path through hubs still join the two ends? Every link
    // the walk marks is unmarked again before leaving.
    const QList<SLink3D *> remaining = n->links();
    QList<SLink3D *> marked = remaining;
    marked.append(link);
    for (SLink3D *l : remaining)
        l->setVisited(false);
    // Marked as visited from the start, so the walk cannot cross the very link that is going away.
    link->setVisited(true);
    auto clearMarks = [&marked]() {
        for (SLink3D *l : std::as_const(marked))
            l->setVisited(false);
    };
    SLink3D *start = nullptr;
    if (s)
        for (SLink3D *l : s->links())
            if (!l->isVisited()) {
                start = l;
                break;
            }
    if (!start) {
        clearMarks();
        return;
    }
    // A depth-first walk from the source side. A link is marked when it is put on the stack, so
    // circles of hubs do not keep it going.
    QList<SLink3D *> stack{start};
    start->setVisited(true);
    marked.append(start);
    bool connected = false;
    while (!stack.isEmpty()) {
        SLink3D *l = stack.takeLast();
        // A link that touches the other end proves a second path, and the network stays whole.
        if (l->source() == d || l->destination() == d) {
            connected = true;
            break;
        }
        for (SAbstractComponent *end : {l->source(), l->destination()}) {
            auto *point = qobject_cast<SAbstractPoint *>(end);
            // Devices and other points do not pass a network on, so the walk stops there.
            if (!subnetAddressIsHub(point))
                continue;
            for (SLink3D *next : point->links())
                if (!next->isVisited()) {
                    next->setVisited(true);
                    marked.append(next);
                    stack.append(next);
                }
        }
    }
    if (connected) {
        clearMarks();
        return;
    }
    // The walk has covered the source's side, which keeps the old network. The links it did not
    // reach belong to the destination's side and get a new one.
    SSubnetAddress *t = newNetwork();
    if (t) {
        t->setKind(SSubnetAddress::LinkNetwork);
        for (SLink3D *l : remaining)
            if (!l->isVisited())
                moveTo(n, t, l);
    }
    // Only now, because the loop above tells the two sides apart by these marks.
    clearMarks();
    if (t && !m_closing)
        t->readdress(false);
    // With no wired subnet left the network is a plain link network again. The kind matters at the
    // next merge, where a subnet's network would win over an older one.
    bool subnetLeft = false;
    for (SLink3D *l : n->links())
        if ((l->source() && l->source()->type() == SComponentKind::WiredSubnet)
            || (l->destination() && l->destination()->type() == SComponentKind::WiredSubnet))
            subnetLeft = true;
    if (!subnetLeft)
        n->setKind(SSubnetAddress::LinkNetwork);
}

// ---- devices in address order ----------------------------------------------------

void SSubnetAddressManager::noteDevice(SAbstractPoint *point)
{
    // The place is compared with the point as well: a new device may be created at the address of
    // a deleted one, whose entry has become null by then.
    const auto it = m_devicePlaces.constFind(point);
    if (it != m_devicePlaces.constEnd() && m_deviceList.at(*it).data() == point)
        return;
    m_devicePlaces.insert(point, m_deviceList.size());
    m_deviceList.append(point);
}

// Returns the devices in the order in which they were first noted and leaves out those deleted
// since, so a position here need not be the one in m_devicePlaces.
QList<SAbstractPoint *> SSubnetAddressManager::deviceList() const
{
    QList<SAbstractPoint *> out;
    out.reserve(m_deviceList.size());
    for (const QPointer<SAbstractPoint> &device : m_deviceList)
        if (device)
            out.append(device.data());
    return out;
}
