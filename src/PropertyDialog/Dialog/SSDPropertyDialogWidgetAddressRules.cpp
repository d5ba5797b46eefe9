// The address rules of Apply: syntax, membership and duplicates of the
// network and interface addresses of subnets, links and interfaces.
//
// The rules only check. The scenario's table of interface addresses in use
// changes when an address is written (addressEntryWritten), so that an
// Apply refused by any later check leaves the table as it was.

#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget_p.h"

#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/SFileIOException.h"
#include "PropertyDialog/Rules/SAddressChangeValidation.h"
#include "PropertyDialog/Dialog/SSDPropertyMessage.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"

#include <bit>
#include <cstring>

namespace {

const QString kAddressRulesSubnetIpv4 = QStringLiteral("SUBNET-IP-ADDRESS");
const QString kAddressRulesMask = QStringLiteral("IP-SUBNET-MASK");
const QString kAddressRulesIpv4 = QStringLiteral("IP-ADDRESS");
const QString kAddressRulesSubnetIpv6 = QStringLiteral("SUBNET-IP-V6-ADDRESS");
const QString kAddressRulesIpv6 = QStringLiteral("IPV6-ADDRESS");

SSubnetAddressManager *addressRulesManager()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    return scenario ? scenario->subnetAddressManager() : nullptr;
}

bool addressRulesIsKind(const SAbstractComponent *component, SComponentKind kind)
{
    return component && component->type() == kind;
}

bool addressRulesIsInterface(const SAbstractComponent *component)
{
    return addressRulesIsKind(component, SComponentKind::Interface);
}

// Elements whose host keyword is examined by the duplicate rules.
bool addressRulesHasCheckedHostAddress(const SAbstractComponent *component)
{
    return addressRulesIsKind(component, SComponentKind::Link) || addressRulesIsKind(component, SComponentKind::SatelliteLink)
           || addressRulesIsInterface(component);
}

// Whether the text reads as one IPv6 address, as the configuration file's
// reader takes it; the address's bytes when it does.
bool addressRulesReadsAsIpv6(const QString &text, unsigned char address[16])
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !trimmed.contains(QLatin1Char(':')))
        return false;
    // The reader fills a gap for each "::"; a second one has no place.
    const qsizetype gap = trimmed.indexOf(QLatin1String("::"));
    if (gap >= 0 && trimmed.indexOf(QLatin1String("::"), gap + 1) >= 0)
        return false;
    for (const QChar c : trimmed)
        if (!(c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f') || c == u':' || c == u'.'))
            return false;
    try {
        return SFileIOHandler::readIpv6Address(trimmed, address);
    } catch (const SFileIOException &) {
        return false;
    }
}

void addressRulesWarning(const QString &text)
{
    SSDPropertyMessage::warning(SSDPropertyMessage::mainWindow(), QStringLiteral("Kelio"), text);
}

quint32 addressRulesPlainIpv4(const QString &text)
{
    uint32_t value = 0;
    IO_ParseIpv4Address(text.toLatin1().constData(), &value);
    return value;
}

// An interface address as the address editors write it: four dotted
// decimal groups up to 255, the form the table of addresses in use keys.
bool addressRulesDottedIpv4(const QString &text, quint32 &value)
{
    SUsedAddressSet::Ipv6Key unused;
    return !text.contains(QLatin1Char(':')) && SUsedAddressSet::keyOf(text, value, unused) == SUsedAddressSet::Form::Ipv4;
}

// The most specific IPv4 network of the manager that holds the address
// under its own mask, or null.
SSubnetAddress *addressRulesNetworkHolding(SSubnetAddressManager *manager, quint32 address)
{
    if (!manager)
        return nullptr;
    SSubnetAddress *best = nullptr;
    int bestBits = -1;
    for (SSubnetAddress *network : manager->activeNetworks()) {
        if (!network || network->ipv4Address().isEmpty())
            continue;
        const quint32 mask = addressRulesPlainIpv4(network->mask());
        if ((address & mask) != (addressRulesPlainIpv4(network->ipv4Address()) & mask))
            continue;
        const int bits = std::popcount(mask);
        if (bits > bestBits) {
            best = network;
            bestBits = bits;
        }
    }
    return best;
}

// The IPv6 prefix length of a network, 64 when its text is no length.
int addressRulesPrefixLengthOf(const SSubnetAddress *network)
{
    bool ok = false;
    const int length = network->prefixLength().trimmed().toInt(&ok, 10);
    return ok && length >= 0 && length <= 128 ? length : 64;
}

// Two address texts naming the same address (IPv6 in any of its forms).
bool addressRulesSameAddress(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    quint32 ipv4a = 0, ipv4b = 0;
    SUsedAddressSet::Ipv6Key ipv6a, ipv6b;
    const SUsedAddressSet::Form fa = SUsedAddressSet::keyOf(a, ipv4a, ipv6a);
    const SUsedAddressSet::Form fb = SUsedAddressSet::keyOf(b, ipv4b, ipv6b);
    if (fa != fb)
        return false;
    if (fa == SUsedAddressSet::Form::Ipv4)
        return ipv4a == ipv4b;
    if (fa == SUsedAddressSet::Form::Ipv6)
        return ipv6a == ipv6b;
    return false;
}

// The first still pending non-empty entry of the keyword.
SModVariableEntry *addressRulesFirstPending(const QList<SModVariableEntry *> &entries, const QString &keyword)
{
    for (SModVariableEntry *entry : entries)
        if (entry->keyword == keyword && !entry->value.isEmpty())
            return entry;
    return nullptr;
}

// The record of an interface's addresses before Apply; a record left by an
// element that is gone is started afresh.
template<typename Table>
auto &addressRulesAddressBefore(Table &table, SAbstractComponent *component)
{
    auto &record = table[component];
    if (record.interface != component)
        record = {component, QString(), QString()};
    return record;
}

// The canonical IPv6 text the table of addresses in use is written with.
QString addressRulesTableIpv6(const QString &text)
{
    try {
        return SFileIOHandler::formatIpv6Address(text);
    } catch (const SFileIOException &) {
        return text;
    }
}

} // namespace

bool SSDPropertyDialogWidget::checkIpv6Subnets(SAbstractComponent *component, QList<SModVariableEntry *> &entries)
{
    const bool link = addressRulesIsKind(component, SComponentKind::Link);
    // Rules take entries out and delete them as they go: only those still
    // pending are looked at.
    SSDPendingWalk walk(entries);
    for (SModVariableEntry *entry : walk.snapshot()) {
        if (!walk.pending(entry) || !(entry->keyword == kAddressRulesSubnetIpv6 || (link && entry->keyword == kAddressRulesIpv6)))
            continue;
        // A second "::" is looked for first: the network reader cannot
        // place either gap and would refuse the text with a vaguer message.
        const qsizetype first = entry->value.indexOf(QLatin1String("::"));
        if (first >= 0 && entry->value.indexOf(QLatin1String("::"), first + 1) >= 0) {
            addressRulesWarning(QStringLiteral(
                "Invalid IPv6 Address, address should not contain more that one double colon ('::')."));
            takeBack(entries, entry);
            return false;
        }
        QList<SModVariableEntry *> rejected;
        if (!validateIpv6SubnetChange(component, entries, &rejected)) {
            for (SModVariableEntry *refused : std::as_const(rejected))
                revertChange(refused);
            return false;
        }
    }
    return true;
}

bool SSDPropertyDialogWidget::checkIpv4Addresses(SAbstractComponent *component, QList<SModVariableEntry *> &entries)
{
    const bool link = addressRulesIsKind(component, SComponentKind::Link);
    SSDPendingWalk walk(entries);
    for (SModVariableEntry *entry : walk.snapshot()) {
        // A mask refused with its address takes both: the other one may be
        // gone (and deleted) by the time the walk reaches it.
        if (!walk.pending(entry) || entry->value.isEmpty())
            continue;
        if (entry->keyword == kAddressRulesSubnetIpv4 || entry->keyword == kAddressRulesMask || (link && entry->keyword == kAddressRulesIpv4))
            validateIpv4AddressChange(component, entries, this);
    }
    return true;
}

bool SSDPropertyDialogWidget::checkIpv6Addresses(SAbstractComponent *component, QList<SModVariableEntry *> &entries)
{
    const bool link = addressRulesIsKind(component, SComponentKind::Link);
    SSDPendingWalk walk(entries);
    for (SModVariableEntry *entry : walk.snapshot()) {
        if (!walk.pending(entry) || entry->value.isEmpty())
            continue;
        if (!(entry->keyword == kAddressRulesSubnetIpv6 || (link && entry->keyword == kAddressRulesIpv6)))
            continue;
        QList<SModVariableEntry *> rejected;
        if (!validateIpv6AddressChange(component, entries, &rejected))
            for (SModVariableEntry *refused : std::as_const(rejected))
                revertChange(refused);
    }
    return true;
}

bool SSDPropertyDialogWidget::checkInterfaceAddress(SAbstractComponent *component, QList<SModVariableEntry *> &entries)
{
    if (!addressRulesIsInterface(component))
        return true;
    SModVariableEntry *entry = addressRulesFirstPending(entries, kAddressRulesIpv4);
    if (!entry)
        return true;
    quint32 address = 0;
    bool valid = addressRulesDottedIpv4(entry->value, address);
    if (valid) {
        if (SSubnetAddress *network = addressRulesNetworkHolding(addressRulesManager(), address)) {
            // The network's own address (host bits all 0) names the network,
            // not a host on it; the broadcast address (all 1) is left to the
            // simulator, as it always was.
            const quint32 hostBits = ~addressRulesPlainIpv4(network->mask());
            valid = hostBits == 0 || (address & hostBits) != 0;
        } else {
            // No network holds the address, so there is no mask to read host
            // bits under: the last group alone decides here, as for the /24
            // networks the designer hands out, and the membership rule then
            // refuses the address for lying outside every network.
            valid = entry->value.section(QLatin1Char('.'), 3, 3) != QLatin1String("0");
        }
    }
    if (valid)
        return true;
    addressRulesWarning(QStringLiteral("Not a valid Interface Address."));
    takeBack(entries, entry);
    return false;
}

bool SSDPropertyDialogWidget::checkIpv4Membership(SAbstractComponent *component, QList<SModVariableEntry *> &entries)
{
    if (!addressRulesIsInterface(component))
        return true;
    SModVariableEntry *entry = addressRulesFirstPending(entries, kAddressRulesIpv4);
    if (!entry)
        return true;
    quint32 address = 0;
    if (addressRulesDottedIpv4(entry->value, address) && addressRulesNetworkHolding(addressRulesManager(), address))
        return true;
    addressRulesWarning(QStringLiteral("Address does not belongs to a valid subnet."));
    takeBack(entries, entry);
    return false;
}

bool SSDPropertyDialogWidget::checkIpv6Membership(SAbstractComponent *component, QList<SModVariableEntry *> &entries)
{
    if (!addressRulesIsInterface(component))
        return true;
    SModVariableEntry *entry = addressRulesFirstPending(entries, kAddressRulesIpv6);
    if (!entry)
        return true;
    unsigned char address[16];
    // A text the file's reader does not take for an IPv6 address, or one on
    // an interface that speaks IPv4 only, would be gone after the next
    // save: it is refused here rather than kept in the dialog.
    if (!addressRulesReadsAsIpv6(entry->value, address)) {
        addressRulesWarning(QStringLiteral("Invalid value for %1 field.").arg(fieldName(component, entry->keyword)));
        takeBack(entries, entry);
        return false;
    }
    // The protocol as this Apply leaves it, set on the interface or its node.
    auto *interface = qobject_cast<SInterface *>(component);
    QString protocol = pendingValue(component, QStringLiteral("NETWORK-PROTOCOL"), 0);
    if (protocol.isEmpty() && interface && interface->node())
        protocol = pendingValue(interface->node(), QStringLiteral("NETWORK-PROTOCOL"), 0);
    if (protocol.isEmpty() && interface)
        protocol = interface->effectiveVariable(QStringLiteral("NETWORK-PROTOCOL"));
    if (!protocol.isEmpty() && protocol.compare(QLatin1String("IPv6"), Qt::CaseInsensitive) != 0
        && protocol.compare(QLatin1String("DUAL-IP"), Qt::CaseInsensitive) != 0) {
        addressRulesWarning(QStringLiteral("Invalid value for %1 field: the interface's network protocol is %2, "
                                           "which has no IPv6 address.")
                                .arg(fieldName(component, entry->keyword), protocol));
        takeBack(entries, entry);
        return false;
    }
    if (SSubnetAddressManager *manager = addressRulesManager())
        for (SSubnetAddress *network : manager->activeNetworks()) {
            if (!network || network->ipv6Address().isEmpty())
                continue;
            // Under the network's own prefix, not a fixed 64 bits.
            const int length = addressRulesPrefixLengthOf(network);
            unsigned char networkBytes[16];
            Ipv6StringToAddress(network->ipv6Address(), networkBytes);
            unsigned char networkPrefix[16];
            IO_CopyIpv6Prefix(networkBytes, networkPrefix, length);
            if (AddressMap_IsIpv6AddressInNetwork(address, networkPrefix, length))
                return true;
        }
    addressRulesWarning(QStringLiteral("Address does not belongs to a valid subnet."));
    takeBack(entries, entry);
    return false;
}

bool SSDPropertyDialogWidget::isAddressPendingElsewhere(SAbstractComponent *component, const SModVariableEntry &entry,
                                                        bool ipv6) const
{
    const bool host = addressRulesIsInterface(component);
    SSubnetAddress *ownNetwork = networkAddressOf(component);
    const QString &networkKeyword = ipv6 ? kAddressRulesSubnetIpv6 : kAddressRulesSubnetIpv4;
    const QString &hostKeyword = ipv6 ? kAddressRulesIpv6 : kAddressRulesIpv4;
    for (SAbstractComponent *other : pendingComponents()) {
        if (!other || other == component || addressRulesIsInterface(other) != host)
            continue;
        // Subnets of one network share it and take its changes together.
        if (!host && ownNetwork && networkAddressOf(other) == ownNetwork)
            continue;
        const QList<SModVariableEntry *> *list = pendingEntries(other);
        if (!list)
            continue;
        for (const SModVariableEntry *candidate : *list) {
            const bool sameKind = host ? candidate->keyword == hostKeyword
                                       : candidate->keyword == networkKeyword
                                             || (addressRulesHasCheckedHostAddress(other) && candidate->keyword == hostKeyword);
            if (sameKind && !candidate->value.isEmpty() && addressRulesSameAddress(candidate->value, entry.value))
                return true;
        }
    }
    return false;
}

bool SSDPropertyDialogWidget::checkDuplicateAddresses(SAbstractComponent *component,
                                                     QList<SModVariableEntry *> &entries, bool ipv6)
{
    SSubnetAddressManager *manager = addressRulesManager();
    const bool host = addressRulesHasCheckedHostAddress(component);
    const QString &networkKeyword = ipv6 ? kAddressRulesSubnetIpv6 : kAddressRulesSubnetIpv4;
    const QString &hostKeyword = ipv6 ? kAddressRulesIpv6 : kAddressRulesIpv4;
    SSDPendingWalk walk(entries);
    for (SModVariableEntry *entry : walk.snapshot()) {
        if (!walk.pending(entry) || entry->value.isEmpty())
            continue;
        if (!(entry->keyword == networkKeyword || (host && entry->keyword == hostKeyword)))
            continue;
        bool duplicate = false;
        if (auto *interface = addressRulesIsInterface(component) ? qobject_cast<SInterface *>(component) : nullptr) {
            const QString current = ipv6 ? interface->ipv6Address() : interface->ipv4Address();
            duplicate = manager && manager->usedAddresses().contains(entry->value) && !addressRulesSameAddress(entry->value, current);
            if (!duplicate) {
                SSDAddressBefore &before = addressRulesAddressBefore(d->addressesBefore, component);
                (ipv6 ? before.ipv6 : before.ipv4) = current;
            }
        } else if (manager) {
            SSubnetAddress *own = networkAddressOf(component);
            duplicate = ipv6 ? manager->isIpv6NetworkInUse(entry->value, own) : manager->isIpv4NetworkInUse(entry->value, own);
        }
        duplicate = duplicate || isAddressPendingElsewhere(component, *entry, ipv6);
        if (duplicate) {
            addressRulesWarning(QStringLiteral("Duplicate address not allowed."));
            takeBack(entries, entry);
            return false;
        }
    }
    return true;
}

bool SSDPropertyDialogWidget::checkDuplicateIpv4(SAbstractComponent *component, QList<SModVariableEntry *> &entries)
{
    return checkDuplicateAddresses(component, entries, false);
}

bool SSDPropertyDialogWidget::checkDuplicateIpv6(SAbstractComponent *component, QList<SModVariableEntry *> &entries)
{
    return checkDuplicateAddresses(component, entries, true);
}

void SSDPropertyDialogWidget::addressEntryWritten(SAbstractComponent *element, const SModVariableEntry &entry)
{
    const bool ipv4 = entry.keyword == kAddressRulesIpv4;
    if (!addressRulesIsInterface(element) || !(ipv4 || entry.keyword == kAddressRulesIpv6) || entry.value.isEmpty())
        return;
    SSubnetAddressManager *manager = addressRulesManager();
    if (!manager)
        return;
    SUsedAddressSet &used = manager->usedAddresses();
    // An interface the checks did not see (a group member's copy) has no
    // recorded address: only the new one goes in.
    auto before = d->addressesBefore.find(element);
    if (before != d->addressesBefore.end() && before->interface == element) {
        const QString old = ipv4 ? before->ipv4 : before->ipv6;
        if (!old.isEmpty())
            used.remove(ipv4 ? old : addressRulesTableIpv6(old));
        (ipv4 ? before->ipv4 : before->ipv6).clear();
        if (before->ipv4.isEmpty() && before->ipv6.isEmpty())
            d->addressesBefore.erase(before);
    }
    used.insert(ipv4 ? entry.value : addressRulesTableIpv6(entry.value));
}
