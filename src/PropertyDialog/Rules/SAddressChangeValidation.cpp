// Address checks of pending subnet and link changes, and of typed multicast
// group addresses.

#include "PropertyDialog/Rules/SAddressChangeValidation.h"

#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/SFileIOException.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Dialog/SSDPropertyMessage.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SAbstractLink.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Wizards/SMulticast.h"

#include <cmath>
#include <cstring>

namespace {

// A null element counts as no link, so the keyword tests below accept one; only the SUBNET-
// keywords then match.
bool addressChangeIsLink(const SAbstractComponent *element)
{
    return element && element->type() == SComponentKind::Link;
}

// A pending network address: the subnet keyword, or the host keyword of a
// link, whose address is its network's.
bool addressChangeIsIpv4NetworkEntry(const SAbstractComponent *element, const SModVariableEntry *entry)
{
    // The match is exact and case-sensitive. A pending IP-ADDRESS on anything but a link is not a
    // network address here, so the IPv4 checks pass over it and leave it in the pending list.
    return entry->keyword == QLatin1String("SUBNET-IP-ADDRESS")
           || (addressChangeIsLink(element) && entry->keyword == QLatin1String("IP-ADDRESS"));
}

// The IPv6 counterpart, shared by the subnet check and the multicast and loopback check, so that
// both look at the same entries.
bool addressChangeIsIpv6NetworkEntry(const SAbstractComponent *element, const SModVariableEntry *entry)
{
    return entry->keyword == QLatin1String("SUBNET-IP-V6-ADDRESS")
           || (addressChangeIsLink(element) && entry->keyword == QLatin1String("IPV6-ADDRESS"));
}

// Reads instance 0 of the keyword. A null element, or a variable that getVariable does not fill
// in, gives an empty string, which the callers take as "nothing stored".
QString addressChangeStoredValue(SAbstractComponent *element, const QString &keyword)
{
    QString value;
    if (element)
        element->getVariable(keyword, 0, value);
    return value;
}

quint32 addressChangePlainIpv4(const QString &text)
{
    uint32_t value = 0;
    IO_ParseIpv4Address(text.toLatin1().constData(), &value);
    return value;
}

// Goes through the general address string reader, whose host bit count, node id flag and validity
// flag are dropped here; only the 32-bit value serves the trailing zero counts and the mask test.
quint32 addressChangeIpv4AddressString(const QString &text)
{
    uint32_t value = 0;
    int hostBits = 0;
    bool isNodeId = false;
    bool valid = false;
    IO_ParseIpv4AddressString(text.toLatin1().constData(), &value, &hostBits, &isNodeId, &valid);
    return value;
}

// Warns, then takes the entries out of the pending list; a page takes them
// back, otherwise they go to rejected (or stay with whoever holds them).
bool addressChangeReject(const QString &message, QList<SModVariableEntry *> &pending, QList<SModVariableEntry *> entries,
            SSDPropertyDialogWidget *page, QList<SModVariableEntry *> *rejected)
{
    // The result is false on every path, so a check can warn, clean up and refuse in a single
    // return statement. The entries list is a copy, which keeps the loop below independent of the
    // changes made to pending.
    SSDPropertyMessage::warning(SSDPropertyMessage::mainWindow(), QStringLiteral("Kelio"), message);
    entries.removeAll(nullptr);
    // Callers may pass a null address next to a mask, hence the removal above. A pointer listed
    // twice is handled at its first position only, because the page deletes the entry it takes
    // back and a second pass would use a dead object.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        SModVariableEntry *entry = entries.at(i);
        if (entries.indexOf(entry) != i)
            continue;
        // Out of the list first: the take-back deletes the entry.
        pending.removeAll(entry);
        // The page has precedence over rejected. After revertChange the entry must not be touched
        // again, which is why the checks return straight after a refusal instead of going on with
        // their own lists.
        if (page)
            page->revertChange(entry);
        else if (rejected)
            rejected->append(entry);
    }
    return false;
}

} // namespace

// Joins the pending network and its prefix length into one network string and lets the
// configuration reader judge it. Only the network entry is taken out on refusal; a pending prefix
// length stays in the list.
bool validateIpv6SubnetChange(SAbstractComponent *element, QList<SModVariableEntry *> &pending,
                              QList<SModVariableEntry *> *rejected)
{
    SModVariableEntry *entry = nullptr;
    QString prefix;
    // The first matching network wins, but the last pending prefix length does, since each later
    // one overwrites the text.
    for (SModVariableEntry *candidate : std::as_const(pending)) {
        if (!entry && addressChangeIsIpv6NetworkEntry(element, candidate))
            entry = candidate;
        if (candidate->keyword.compare(QLatin1String("SUBNET-IP-V6-PREFIX-LENGTH"), Qt::CaseInsensitive) == 0)
            prefix = candidate->value;
    }
    if (!entry)
        return true;
    // The prefix length comes from the pending list, then from the element, and is 64 if neither
    // has one, so a network typed alone can still be checked.
    if (prefix.isEmpty())
        prefix = addressChangeStoredValue(element, QStringLiteral("SUBNET-IP-V6-PREFIX-LENGTH"));
    if (prefix.isEmpty())
        prefix = QStringLiteral("64");

    const QString network = entry->value.section(QLatin1Char(','), 0, 0).trimmed();
    if (!network.contains(QLatin1Char(':')))
        return addressChangeReject(QStringLiteral("Invalid IPv6 address format, address is not containing any colon in the address."),
                      pending, {entry}, nullptr, rejected);

    // A prefix that is not a number becomes 0, which yields N128- below and leaves the decision to
    // the reader.
    bool numeric = false;
    int prefixLength = prefix.toInt(&numeric, 10);
    if (!numeric)
        prefixLength = 0;
    // The reader expects the number of host bits, not the prefix length: prefix 64 and network
    // 2001:db8:: give N64-2001:db8::. The subtraction is done in 64 bits because a large negative
    // prefix would overflow an int.
    const QByteArray text = (QStringLiteral("N") + QString::number(128 - qint64(prefixLength)) + QLatin1Char('-')
                             + network)
                                .toLatin1();
    unsigned char address[16] = {};
    int readPrefix = 0;
    bool accepted = false;
    try {
        accepted = IO_CheckIpv6NetworkAddress(text.constData(), address, &readPrefix);
    } catch (const SFileIOException &) {
        // A text the network reader cannot take at all (too long, a dotted
        // part in the wrong place) is as wrong as one it refuses.
        accepted = false;
    }
    if (!accepted)
        return addressChangeReject(QStringLiteral("Invalid IpV6 Address, switching back to previous value."), pending, {entry},
                      nullptr, rejected);
    // The reader can accept the unspecified address ::, which names no usable network, so sixteen
    // zero bytes are refused separately.
    static const unsigned char zero[16] = {};
    if (std::memcmp(address, zero, 16) == 0)
        return addressChangeReject(QStringLiteral("Invalid IPv6 address format."), pending, {entry}, nullptr, rejected);
    return true;
}

// The tests run from the address alone, to the mask alone, to the two together. The later ones
// rely on the earlier: the room and alignment tests need a mask of contiguous ones. The first
// problem ends the check, so at most one warning appears per call.
bool validateIpv4AddressChange(SAbstractComponent *element, QList<SModVariableEntry *> &pending,
                               SSDPropertyDialogWidget *page)
{
    QList<SModVariableEntry *> addresses;
    SModVariableEntry *mask = nullptr;
    for (SModVariableEntry *entry : std::as_const(pending)) {
        // Empty values are skipped, so a cleared address or mask counts as not pending and the
        // stored mask may stand in for it below.
        if (entry->value.isEmpty())
            continue;
        if (addressChangeIsIpv4NetworkEntry(element, entry))
            addresses.append(entry);
        else if (entry->keyword == QLatin1String("IP-SUBNET-MASK"))
            mask = entry;
    }

    for (SModVariableEntry *entry : std::as_const(addresses)) {
        const quint32 value = addressChangePlainIpv4(entry->value);
        if (value >= 0xE0000000u && value <= 0xEFFFFFFFu)
            return addressChangeReject(QStringLiteral("Invalid IpV4 Address: Address specified falls under Multicast address range."),
                          pending, {entry}, page, nullptr);
    }
    for (SModVariableEntry *entry : std::as_const(addresses))
        if ((addressChangePlainIpv4(entry->value) >> 24) == 127)
            return addressChangeReject(QStringLiteral("Invalid IPv4 Address: Address specified falls under Loopback address range."),
                          pending, {entry}, page, nullptr);

    // Every pending address went through the range tests, but only the last is compared with the
    // mask.
    SModVariableEntry *address = addresses.isEmpty() ? nullptr : addresses.last();
    // A link keeps its network address under the host keyword, so the stored value has to be
    // looked up by the kind of element.
    const QString storedAddress =
        addressChangeStoredValue(element, addressChangeIsLink(element) ? QStringLiteral("IP-ADDRESS") : QStringLiteral("SUBNET-IP-ADDRESS"));
    const QString storedMask = addressChangeStoredValue(element, QStringLiteral("IP-SUBNET-MASK"));
    QString addressText = address ? address->value : QString();

    if (mask) {
        const quint32 m = addressChangeIpv4AddressString(mask->value);
        const int t = AddressMap_CountTrailingZeroBits(m);
        const quint64 step = t == 32 ? 1 : (quint64(1) << t);
        if (((quint64(m) + step) & 0xFFFFFFFFull) != 0)
            return addressChangeReject(QStringLiteral("Error: Invalid IPv4 Subnet Mask."), pending, {mask, address}, page, nullptr);
        if (!address)
            addressText = storedAddress;
        // The network is looked up under the stored mask, since the pending one has not been
        // written yet. Each link adds one for each end it has, so a complete link counts as two;
        // if no network is found, the count stays 0.
        qint64 ends = 0;
        if (SSubnetAddress *network = SFileIOHandler::instance()->getCorrectSubnetAddress(addressText, storedMask))
            for (SLink3D *link : network->links())
                if (link)
                    ends += (link->source() ? 1 : 0) + (link->destination() ? 1 : 0);
        const qint64 room = qint64(std::pow(2.0, double(t)) - 2.0);
        if (ends > room)
            return addressChangeReject(QStringLiteral("Error: Invalid IPv4 Subnet Mask. Existing nodes are more than the specified "
                                         "subnet mask."),
                          pending, {mask, address}, page, nullptr);
    }

    // Without an address or a mask to compare there is nothing to align or
    // to call a broadcast address: an element that stores no mask would
    // otherwise refuse every address as wider than "no mask".
    const QString maskText = mask ? mask->value : storedMask;
    if (addressText.isEmpty() || maskText.isEmpty())
        return true;

    const int maskZeros = AddressMap_CountTrailingZeroBits(addressChangeIpv4AddressString(maskText));
    const int addressZeros = AddressMap_CountTrailingZeroBits(addressChangeIpv4AddressString(addressText));
    if (maskZeros > addressZeros) {
        // The blame goes to the mask if one is pending, and its address is taken out with it;
        // otherwise the pending address is refused against the stored mask.
        if (mask)
            return addressChangeReject(QStringLiteral("Error: Invalid IPv4 subnet mask. Host bits for subnet mask can't be greater "
                                         "than network address host bits."),
                          pending, {mask, address}, page, nullptr);
        if (address)
            return addressChangeReject(QStringLiteral("Error: Invalid IPv4 subnet address. Host bits for subnet address can't be "
                                         "smaller than subnet mask host bits."),
                          pending, {address}, page, nullptr);
    }

    const quint32 hostBits = ~addressChangePlainIpv4(maskText);
    if ((addressChangePlainIpv4(addressText) & hostBits) == hostBits) {
        return addressChangeReject(QStringLiteral("Invalid IPv4 Address: Address specified falls under broadcast "
                                                  "address range."),
                                   pending, {address}, page, nullptr);
    }
    return true;
}

// Takes no page, so refused entries go to rejected, or stay with their holder if that is null. The
// prefix length plays no part here.
bool validateIpv6AddressChange(SAbstractComponent *element, QList<SModVariableEntry *> &pending,
                               QList<SModVariableEntry *> *rejected)
{
    QList<SModVariableEntry *> networks;
    for (SModVariableEntry *entry : std::as_const(pending))
        if (addressChangeIsIpv6NetworkEntry(element, entry))
            networks.append(entry);
    unsigned char address[16];
    for (SModVariableEntry *entry : std::as_const(networks)) {
        Ipv6StringToAddress(entry->value, address);
        // Every IPv6 multicast address starts with the byte FF.
        if (address[0] == 0xFF)
            return addressChangeReject(QStringLiteral("Invalid IPv6 Address: Address specified falls under Multicast address range."),
                          pending, {entry}, nullptr, rejected);
    }
    unsigned char loopback[16];
    // The loopback address is read by the same function as the entries, so the sixteen bytes
    // compare alike however the typed text was shortened.
    Ipv6StringToAddress(QStringLiteral("0:0:0:0:0:0:0:1"), loopback);
    for (SModVariableEntry *entry : std::as_const(networks)) {
        Ipv6StringToAddress(entry->value, address);
        if (std::memcmp(address, loopback, 16) == 0)
            return addressChangeReject(QStringLiteral("Invalid IPv6 Address: Address specified falls under Loopback address range."),
                          pending, {entry}, nullptr, rejected);
    }
    return true;
}

// ---------------------------------------------------------------- multicast

namespace {

// A dotted part: decimal digits only (no sign, no blank), read locale-free.
bool addressChangeDecimalPart(const QString &part, int &number)
{
    // Nine digits at most keep the number at or below 999999999, so the sum below cannot overflow
    // an int.
    if (part.isEmpty() || part.size() > 9)
        return false;
    number = 0;
    for (const QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        number = number * 10 + (c.unicode() - '0');
    }
    return true;
}

// Whether the address is the broadcast address of an IPv4 network on which
// the source of the element (a link or an application) has an interface.
bool addressChangeIsReachedBroadcast(quint32 address, SAbstractComponent *element)
{
    // qobject_cast gives null for a null element, so an element that is missing, is no link or has
    // no source point simply reaches no broadcast address.
    auto *link = qobject_cast<SAbstractLink *>(element);
    auto *source = link ? qobject_cast<SAbstractPoint *>(link->source()) : nullptr;
    if (!source)
        return false;
    QList<SInterface *> interfaces;
    source->collectInterfaces(interfaces);
    for (SInterface *interface : std::as_const(interfaces)) {
        SAbstractComponent *subnet = interface ? interface->connectedElement() : nullptr;
        if (!subnet || subnet->networkProtocol().compare(QLatin1String("IP"), Qt::CaseInsensitive) != 0)
            continue;
        SSubnetAddress *network = nullptr;
        if (subnet->type() == SComponentKind::WiredSubnet || subnet->type() == SComponentKind::WirelessSubnet) {
            if (auto *point = qobject_cast<SSubnet3D *>(subnet))
                network = point->subnetAddress();
        } else if (subnet->type() == SComponentKind::Link) {
            if (auto *ptp = qobject_cast<SLink3D *>(subnet))
                network = ptp->linkAddress();
        }
        // A subnet or link not yet given a network has no broadcast address.
        if (!network)
            continue;
        if (address == (addressChangePlainIpv4(network->ipv4Address()) | ~addressChangePlainIpv4(network->mask())))
            return true;
    }
    return false;
}

} // namespace

bool checkMulticastGroupAddress(QString &value, SAbstractComponent *element, QString &message)
{
    const QString text = value.trimmed();
    if (text.contains(QLatin1Char(':'))) {
        // The refusal text is set before the tests and cleared only on acceptance, so each early
        // return already carries its message. In this branch value is written only on success.
        message = QStringLiteral("Invalid IPv6 Multicast Group address!");
        unsigned char address[16] = {};
        QString canonical;
        try {
            if (!SFileIOHandler::readIpv6Address(text, address))
                return false;
            canonical = SFileIOHandler::formatIpv6Address(text);
        } catch (const SFileIOException &) {
            // Longer than any address text the reader takes.
            return false;
        }
        // The bytes are read again from the canonical text, so the permanent-group test judges the
        // same address that will be stored.
        Ipv6StringToAddress(canonical, address);
        if (!canonical.startsWith(QLatin1String("ff"), Qt::CaseInsensitive) || IO_IsPermanentIpv6Multicast(address))
            return false;
        SMulticast::expandIPv6Address(canonical);
        value = canonical;
        message.clear();
        return true;
    }

    if (!text.contains(QLatin1Char('.'))) {
        message = QStringLiteral("Invalid Multicast Group address!");
        return false;
    }
    message = QStringLiteral("Invalid IPv4 Multicast Group address!");
    QString padded = text;
    QStringList parts = padded.split(QLatin1Char('.'));
    while (parts.size() < 4) {
        padded.prepend(QStringLiteral("0."));
        parts = padded.split(QLatin1Char('.'));
    }
    // The padded text is what the parameter keeps, accepted or not.
    value = padded;
    // More than four parts are refused only here, after value has taken the trimmed text.
    if (parts.size() != 4)
        return false;
    int numbers[4];
    bool bytes = true;
    for (int i = 0; i < 4; ++i) {
        if (!addressChangeDecimalPart(parts.at(i), numbers[i]))
            return false;
        bytes = bytes && numbers[i] <= 255;
    }
    if (!bytes)
        return false;
    const bool multicast = numbers[0] >= 224 && numbers[0] <= 239;
    const bool allOnes = numbers[0] == 255 && numbers[1] == 255 && numbers[2] == 255 && numbers[3] == 255;
    // Each part is widened to quint32 before the shift, because 224 shifted left by 24 does not
    // fit a signed int.
    const quint32 address =
        (quint32(numbers[0]) << 24) | (quint32(numbers[1]) << 16) | (quint32(numbers[2]) << 8) | quint32(numbers[3]);
    // The interfaces of the source are walked only when the cheaper tests have failed.
    if (multicast || allOnes || addressChangeIsReachedBroadcast(address, element)) {
        message.clear();
        return true;
    }
    return false;
}
