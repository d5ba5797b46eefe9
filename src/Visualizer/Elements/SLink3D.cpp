/*
 * Ties two points of a scenario together and undoes the tie when the link goes. A link enters
 * itself in its ends' link lists, takes or makes an interface at each, and stamps them with the
 * kind its type or a subnet end calls for. Designed links, links from a run's record and
 * duplicates share attachEnd for this; the destructor reverses it through releaseEndpoint.
 * Parameters set on a link reach its network and interfaces before they are stored. Faults,
 * traffic and their saved lists sit in a side block made on first use, and live and saved lists
 * share entries, so freeing one must check the other.
 */
#include "Visualizer/Elements/SLink3D.h"

#include "ConfigFileParser/AddressStrings.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Elements/SBgpNeighbor.h"
#include "Visualizer/Scenario/SFaults.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Elements/SSwitchPort.h"
#include "Visualizer/Scenario/SVisualizerHost.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {
// Null when there is no host, so callers need a fallback or must do without a scenario.
S3DVisualizerScenario *linkCurrentScenario()
{
    SVisualizerHost *host = SVisualizerHost::instance();
    return host ? host->currentScenario() : nullptr;
}

// A null interface is skipped, so callers can pass both ends without first checking that each has
// one. A fresh entry is made per call, because the two ends cannot share one.
void linkSetInterfaceValue(SInterface *interface, const QString &keyword, const QString &value)
{
    if (interface)
        interface->setVariable(new SModVariableEntry(keyword, value, 0));
}

// The match is exact and case-sensitive. IPv6 and DUAL-IP fall outside it and are handled
// separately by linkAddressText.
bool linkProtocolReadsIpv4(const QString &protocol)
{
    return protocol == QLatin1String("IP") || protocol == QLatin1String("GSM-LAYER3")
        || protocol == QLatin1String("CELLULAR-LAYER3") || protocol == QLatin1String("NONE");
}

// The number of a point's point-to-point links (plain) or of the others.
int linkCountOfKind(const SAbstractPoint *point, bool plain)
{
    // The callers run after the link was added to the point's list, so the count includes the new
    // link, and they subtract one to get a number starting at zero.
    int n = 0;
    for (const SLink3D *link : point->links())
        if ((link->type() == SComponentKind::Link) == plain)
            ++n;
    return n;
}

// Empties a backup, freeing the entries that only it still holds.
template<typename Entry>
void discardBackup(QList<Entry *> &saved, const QList<Entry *> &live)
{
    // An entry still in the live list is merely dropped from the saved one, since the live list
    // goes on using it; the others have no holder left and are deleted.
    while (!saved.isEmpty()) {
        Entry *entry = saved.takeLast();
        if (!live.contains(entry))
            delete entry;
    }
}
} // namespace

// The order matters: the type is settled first because the id, the name and the way of attaching
// depend on it, and the ends are attached before anything is written to their interfaces, which do
// not exist on the link until then.
SLink3D::SLink3D(SAbstractPoint *source, SAbstractPoint *destination, SComponentKind type, bool createBgpNeighbors)
    : SAbstractLink(source, destination)
{
    // NoLink asks for the type to be worked out from the two ends. The current scenario decides if
    // there is one; otherwise the static rule is used.
    if (type == SComponentKind::NoLink) {
        if (S3DVisualizerScenario *scenario = linkCurrentScenario())
            type = scenario->isLinkAllowed(source, destination);
        else
            type = S3DVisualizerScenario::linkTypeBetween(source, destination, false);
    }
    setType(type);
    if (source)
        setHierarchy(source->hierarchy());
    // A BGP link takes no id here, and setDefaultName gives its type no name either. For the other
    // types the id must be set before the name, which is built from it.
    if (type != SComponentKind::BgpLink)
        setId(newComponentId(type));
    setDefaultName();
    switch (type) {
    case SComponentKind::AtmLink: setPropertyType(QStringLiteral("ATMLink")); break;
    case SComponentKind::BgpLink: setPropertyType(QStringLiteral("BGPLink")); break;
    default: setPropertyType(QStringLiteral("PtPLink")); break;
    }
    setSource(source);
    setDestination(destination);

    // A BGP link is not put in the ends' ordinary link lists and gets no interfaces. It is held in
    // the devices' BGP lists instead, which is why the destructor also treats it apart.
    if (type != SComponentKind::BgpLink) {
        attachEnd(source, true);
        attachEnd(destination, false);
    } else {
        setUpBgpLink(createBgpNeighbors);
        for (SAbstractPoint *end : {source, destination})
            if (auto *device = qobject_cast<SNode3D *>(end))
                device->addBgpLink(this);
    }

    // A subnet end gives the interface at the other end its kind.
    auto subnetInterfaceType = [](SAbstractPoint *subnetEnd, SInterface *other) {
        // The other end may have no interface, as with a BGP link, and then there is nothing to
        // stamp.
        if (!subnetEnd || !other)
            return;
        if (subnetEnd->type() == SComponentKind::WiredSubnet) {
            linkSetInterfaceValue(other, QStringLiteral("DUMMY-INTERFACE-TYPE"), QStringLiteral("SUBNET-WIRED"));
        } else if (subnetEnd->type() == SComponentKind::WirelessSubnet) {
            // A wireless subnet that carries its own interface type passes that one on;
            // SUBNET-WIRELESS is used when it has none.
            QString value;
            if (!subnetEnd->getVariable(QStringLiteral("DUMMY-INTERFACE-TYPE"), 0, value))
                value = QStringLiteral("SUBNET-WIRELESS");
            linkSetInterfaceValue(other, QStringLiteral("DUMMY-INTERFACE-TYPE"), value);
        }
    };
    // The arguments are crossed on purpose: the subnet at one end decides the kind of the
    // interface at the opposite end.
    subnetInterfaceType(source, destinationInterface());
    subnetInterfaceType(destination, sourceInterface());

    if (S3DVisualizerScenario *scenario = owningScenario())
        for (SInterface *interface : {sourceInterface(), destinationInterface()})
            if (interface)
                scenario->addComponent(interface);

    // Plain and ATM links are marked point-to-point here; satellite and subnet links are not.
    if (type == SComponentKind::Link) {
        m_pointToPoint = true;
        linkSetInterfaceValue(sourceInterface(), QStringLiteral("DUMMY-INTERFACE-TYPE"), QStringLiteral("LINK-WIRED"));
        linkSetInterfaceValue(destinationInterface(), QStringLiteral("DUMMY-INTERFACE-TYPE"), QStringLiteral("LINK-WIRED"));
    } else if (type == SComponentKind::SatelliteLink) {
        linkSetInterfaceValue(sourceInterface(), QStringLiteral("DUMMY-INTERFACE-TYPE"), QStringLiteral("SUBNET-SATELLITE"));
        linkSetInterfaceValue(destinationInterface(), QStringLiteral("DUMMY-INTERFACE-TYPE"),
                              QStringLiteral("SUBNET-SATELLITE"));
    } else if (type == SComponentKind::AtmLink) {
        m_pointToPoint = true;
        nameAtmInterfaces();
    }

    // An ATM end system's plain side is an IP interface.
    if (source && S3DVisualizerScenario::isAtmEndSystem(source)
        && !(destination && destination->type() == SComponentKind::AtmDevice)) {
        if (SInterface *interface = sourceInterface()) {
            // This link is already in the list, so the number starts at zero: when it is the third
            // plain link of the end system, the count is 3 and the name becomes Interface2.
            const QString name = QStringLiteral("Interface%1").arg(linkCountOfKind(source, true) - 1);
            linkSetInterfaceValue(interface, QStringLiteral("INTERFACE-NAME"), name);
            interface->setName(name);
            interface->setPropertyType(QStringLiteral("Interface"));
            // Sets the field alone, so the interface takes on IP without a NETWORK-PROTOCOL
            // parameter being stored on it.
            interface->setNetworkProtocolField(QStringLiteral("IP"));
        }
        if (SInterface *interface = destinationInterface())
            interface->setNetworkProtocolField(QStringLiteral("IP"));
    }
    // The same naming for the other end. Both blocks can run for one link, when two ATM end
    // systems are joined and neither is an ATM device.
    if (destination && S3DVisualizerScenario::isAtmEndSystem(destination)
        && !(source && source->type() == SComponentKind::AtmDevice)) {
        if (SInterface *interface = destinationInterface()) {
            const QString name = QStringLiteral("Interface%1").arg(linkCountOfKind(destination, true) - 1);
            linkSetInterfaceValue(interface, QStringLiteral("INTERFACE-NAME"), name);
            interface->setName(name);
            interface->setPropertyType(QStringLiteral("Interface"));
        }
    }

    assignNetworkOrderNumber();

    // Two devices that both run CELLULAR-LAYER3 make the link run it too. Going through
    // setVariable also hands the protocol to both interfaces, by way of setNetworkProtocol. A
    // device without the parameter, or with another value, leaves the link as it is.
    if (type == SComponentKind::Link && sourceInterface() && destinationInterface()) {
        SAbstractPoint *a = sourceInterface()->node();
        SAbstractPoint *b = destinationInterface()->node();
        QString pa;
        QString pb;
        if (a && b && a->getVariable(QStringLiteral("NETWORK-PROTOCOL"), 0, pa)
            && b->getVariable(QStringLiteral("NETWORK-PROTOCOL"), 0, pb)
            && pa.compare(QLatin1String("CELLULAR-LAYER3"), Qt::CaseInsensitive) == 0
            && pb.compare(QLatin1String("CELLULAR-LAYER3"), Qt::CaseInsensitive) == 0)
            setVariable(new SModVariableEntry(QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("CELLULAR-LAYER3"), 0));
    }
}

// Makes a link that appears during a run. Ids that name no node leave that end null, and a null
// record leaves the link without ends, so fromAddLinkRecord checks the ids before it calls this.
SLink3D::SLink3D(const SAddLinkRecord *record, S3DVisualizerScenario *scenario)
{
    if (!scenario)
        scenario = linkCurrentScenario();
    if (record) {
        m_runtimeKey = record->key;
        SAbstractComponent *source = scenario ? scenario->getNodeById(int(record->sourceId)) : nullptr;
        SAbstractComponent *destination = scenario ? scenario->getNodeById(int(record->destinationId)) : nullptr;
        if (source)
            setHierarchy(source->hierarchy());
        setSource(source);
        setDestination(destination);
        setType(record->type);
        if (record->hasAddress) {
            Extras &side = extras();
            side.hasRuntimeAddress = true;
            RuntimeAddress &address = side.runtimeAddress;
            // A colon marks an IPv6 address. The two families use the array differently: IPv6
            // fills the front with the sixteen address bytes and puts the prefix length in element
            // 4, while IPv4 puts a mask in element 1 and the address in element 2. A reader must
            // know the family before it picks elements.
            if (record->addressText.contains(QLatin1Char(':'))) {
                unsigned char bytes[16] = {};
                IO_ParseIpv6AddressOnly(record->addressText.trimmed().toLatin1().constData(), bytes);
                std::memcpy(address.data(), bytes, 16);
                address[4] = record->prefixText.trimmed().toUInt();
            } else {
                // The remainder keeps the shift below 32, since shifting a 32-bit value by its
                // full width is undefined. The number says how many low bits the mask clears: 8
                // gives 0xFFFFFF00. Text that is no number counts as 0 and gives a mask of all
                // ones.
                const quint32 bits = record->prefixText.trimmed().toUInt() % 32u;
                address[1] = 0xFFFFFFFFu << bits;
                // The IPv4 address is read as one decimal number, not as dotted text.
                address[2] = record->addressText.trimmed().toUInt();
            }
        }
        m_pointToPoint = true;
        // A coverage link is not attached: its ends do not list it and it gets no interfaces.
        if (record->type == SComponentKind::CoverageLink) {
            setPropertyType(QStringLiteral("LinkCoverage"));
        } else if (record->type == SComponentKind::WiredLink) {
            // A wired link from a record is attached like a designed one and then retyped as Link,
            // so code that tests for plain links, such as linkCountOfKind, counts it too.
            attachEnd(qobject_cast<SAbstractPoint *>(source), true);
            attachEnd(qobject_cast<SAbstractPoint *>(destination), false);
            setPropertyType(QStringLiteral("PtPLink"));
            setType(SComponentKind::Link);
        }
        m_lineColorCode = GreenLine;
        setCaption(tr("Link ") + QString::number(scenario ? scenario->links().size() : 0));
        setKindLabel(tr("Link"));
    }
    assignNetworkOrderNumber();
}

// Refuses a record unless both ids name a node, because the constructor would accept null ends.
// The refusal is logged and gives null, which the caller must expect. The new link is not added to
// the scenario's own list of links here.
SLink3D *SLink3D::fromAddLinkRecord(const SAddLinkRecord &record, S3DVisualizerScenario *scenario)
{
    if (!scenario)
        scenario = linkCurrentScenario();
    const bool sourceKnown = scenario && scenario->getNodeById(int(record.sourceId));
    const bool destinationKnown = scenario && scenario->getNodeById(int(record.destinationId));
    if (!sourceKnown || !destinationKnown) {
        SVisualizerHost::log(QStringLiteral("ERROR: Add link record names no node: %1 %2")
                                 .arg(record.sourceId)
                                 .arg(record.destinationId),
                             true);
        return nullptr;
    }
    return new SLink3D(&record, scenario);
}

// The copy gets its own id and name. Its ends' interfaces, listing marks, network and network
// counts start out empty, so it is not usable as a connection until duplicate has attached it.
SLink3D::SLink3D(const SLink3D &other)
    : SAbstractLink(other)
    , m_pointToPoint(other.m_pointToPoint)
    , m_transient(other.m_transient)
    , m_lineColorCode(other.m_lineColorCode)
{
    setId(newComponentId(type()));
    setDefaultName();
    // OtherLine implies that the side block exists, because setLineColor makes the block before it
    // sets the code. The copy must store its colour too, or lineColor would read through a null
    // pointer.
    if (other.m_lineColorCode == OtherLine)
        extras().lineColor = other.m_extras->lineColor;
    // Faults and traffic are copied entry by entry, since each link deletes its own lists when it
    // goes and shared entries would be freed twice. Saved lists are left out: they belong to a
    // dialog open on the other link.
    for (SFaults *fault : other.faults())
        faults().append(new SFaults(*fault));
    for (SBackgroundTraffic *entry : other.backgroundTraffic()) {
        auto *copy = new SBackgroundTraffic(*entry);
        copy->setLink(this);
        backgroundTraffic().append(copy);
    }
    assignNetworkOrderNumber();
}

// The ends get interfaces from attachEnd as a new link would, not those of the link being copied.
// A BGP copy is attached to nothing here: no neighbours are made and no device's BGP list takes it
// in.
SLink3D *SLink3D::duplicate(SAbstractPoint *source, SAbstractPoint *destination) const
{
    auto *copy = new SLink3D(*this);
    copy->setSource(source);
    copy->setDestination(destination);
    if (type() != SComponentKind::BgpLink) {
        copy->attachEnd(source, true);
        copy->attachEnd(destination, false);
    }
    return copy;
}

// Works from the outside in: the scenario and the network let go of the link first, then the ends
// drop it from their lists, and the interfaces are released last. releaseEndpoint looks at whether
// a point has links left, so the lists must already be without this one.
SLink3D::~SLink3D()
{
    S3DVisualizerScenario *scenario = owningScenario();
    if (scenario)
        scenario->unregisterComponent(this);
    SSubnetAddressManager *manager = scenario ? scenario->subnetAddressManager() : nullptr;
    if (manager)
        manager->releaseLinkAddress(this);
    if (SSubnetAddress *network = m_linkAddress.data())
        network->removeLink(this);
    auto *source = qobject_cast<SAbstractPoint *>(this->source());
    auto *destination = qobject_cast<SAbstractPoint *>(this->destination());
    if (type() == SComponentKind::BgpLink) {
        // The neighbours are matched through source() and destination(), so both ends must still
        // be set at this point.
        removeBgpNeighbors();
        for (SAbstractPoint *end : {source, destination})
            if (auto *device = qobject_cast<SNode3D *>(end))
                device->removeBgpLink(this);
    }
    if (source)
        source->links().removeOne(this);
    // A link from a point to itself was appended once per end, and removeOne takes out a single
    // occurrence. The second branch therefore removes it again in that case too.
    if (destination && destination != source)
        destination->links().removeOne(this);
    else if (destination)
        destination->links().removeOne(this);
    // Listed nowhere now: its interfaces are no longer attached through it
    // while the ends settle who takes their place.
    m_listedAtSource = false;
    m_listedAtDestination = false;
    // An end left without links is attached to the default subnet by the
    // next removal in its scenario.
    for (SAbstractPoint *end : {source, destination})
        if (auto *device = qobject_cast<SNode3D *>(end); device && device->links().isEmpty())
            if (S3DVisualizerScenario *own = device->owningScenario())
                own->noteMaybeUnlinked(device);
    // A link that was never placed in a scenario leaves the interfaces to
    // their devices; its switch ports go in every case.
    if (type() != SComponentKind::BgpLink) {
        releaseEndpoint(source, scenario ? m_sourceInterface.data() : nullptr);
        // A link from a device to itself held two of its interfaces: the
        // device gets one fresh default interface, not one per end (the
        // first would be left without an owner).
        if (destination && destination == source && !m_dyingEndpoint)
            m_endpointDeleted = true;
        // Trace for a device linked to itself with no other links: the first call deletes one
        // interface, finds the flag set, clears it and stops. This call deletes the other
        // interface, finds the flag clear and makes the one fresh default interface.
        releaseEndpoint(destination, scenario ? m_destinationInterface.data() : nullptr);
    }
    if (Extras *side = m_extras.get()) {
        // Entries held only in the saved lists of an open dialog are freed too.
        discardBackup(side->savedFaults, side->faults);
        discardBackup(side->savedBackgroundTraffic, side->backgroundTraffic);
        // The saved lists were emptied first, leaving the shared entries to the live lists, so
        // each of those is freed once, here.
        qDeleteAll(side->faults);
        qDeleteAll(side->backgroundTraffic);
    }
    m_linkAddress = nullptr;
    // With the network pointer cleared, the recount takes back what this link added at both ends
    // and in the network. Without it the network would go on holding a link that no longer exists.
    recountNetwork();
}

// The side is found by comparing with source(), so for a link from a point to itself this picks
// the source end. Attaching the other end needs attachEnd with the side given.
void SLink3D::attachEndpoint(SAbstractPoint *point)
{
    attachEnd(point, point && point == source());
}

// Lists the link at the point and picks the interface for that end: the point's default one for
// its first link, a new one for later links. A point without a default interface is still listed,
// but the end stays without an interface.
void SLink3D::attachEnd(SAbstractPoint *point, bool asSource)
{
    if (!point)
        return;
    // Kept guarded throughout (see setSourceInterface).
    QPointer<SInterface> interface;
    bool &listed = asSource ? m_listedAtSource : m_listedAtDestination;
    if (point->type() == SComponentKind::Satellite) {
        // A satellite lists just its first link, though further links use the same default
        // interface. Those stay unlisted, and replaceEndInterface then leaves the interface's back
        // pointer with the listed link.
        if (point->links().isEmpty()) {
            point->links().append(this);
            listed = true;
        }
        interface = point->defaultInterface();
    } else {
        S3DVisualizerScenario *scenario = linkCurrentScenario();
        if (!scenario)
            scenario = point->lookupScenario();
        SSubnetAddressManager *manager = scenario ? scenario->subnetAddressManager() : nullptr;
        // Fetches the hidden point-to-point subnet only if it already exists. A device whose
        // single link leads there is joined by a placeholder, which gives way to the first real
        // link.
        const SAbstractComponent *hidden = manager ? manager->existingPointToPointSubnet() : nullptr;
        if (hidden && point != hidden && point->links().size() == 1) {
            SLink3D *placeholder = point->links().first();
            // When both ends are the same point, the second call finds this very link as the only
            // one listed, and it must not remove itself. The placeholder has to go before the
            // append below, so that the new link counts as the first and takes the default
            // interface.
            if (placeholder != this && (placeholder->source() == hidden || placeholder->destination() == hidden))
                scenario->removeLink(placeholder);
        }
        point->links().append(this);
        // Must be set before the interface is stored, because the interface learns its link only
        // at an end marked as listed.
        listed = true;
        const qsizetype n = point->links().size();
        // A switch gets one port per attached link. The port remembers the link, which is how
        // releaseEndpoint finds it again.
        if (point->type() == SComponentKind::Switch)
            if (auto *sw = qobject_cast<SSwitch3D *>(point)) {
                auto *port = new SSwitchPort;
                port->setLink(this);
                sw->addPort(port);
            }
        QPointer<SInterface> fallback = point->defaultInterface();
        if (fallback) {
            // The count already includes this link. With n at 1 the default interface is taken
            // over; the third link instead makes a new interface with 3 passed as its index.
            if (n <= 1)
                interface = std::move(fallback);
            else
                interface = new SInterface(point, int(n));
        }
    }
    if (asSource)
        setSourceInterface(std::move(interface));
    else
        setDestinationInterface(std::move(interface));
}

// Changes one end's interface and keeps the back pointers in step, so that an interface can name
// its link without a search through the device's links.
void SLink3D::replaceEndInterface(bool atSource, QPointer<SInterface> interface)
{
    QPointer<SInterface> &end = atSource ? m_sourceInterface : m_destinationInterface;
    // Both plain pointers are taken before the move, which overwrites the old interface and may
    // leave the argument empty.
    SInterface *previous = end.data();
    SInterface *next = interface.data();
    end = std::move(interface);
    // Steps on every call, even when the same interface is set again.
    ++s_endEdits;
    // The old interface loses its back pointer only if it still names this link and neither end
    // holds it any more. An interface that has since moved to another link keeps the pointer to
    // that one.
    if (previous && previous != next && previous->m_link.data() == this && m_sourceInterface.data() != previous
        && m_destinationInterface.data() != previous)
        previous->m_link = nullptr;
    // An end its point does not list (a satellite's further links) leaves
    // the interface to the link that point lists.
    if (next && (atSource ? m_listedAtSource : m_listedAtDestination))
        next->m_link = this;
}

// The two ends are tested separately because both can be the same point. Only the marks change:
// interfaces keep the back pointers they have.
void SLink3D::forgetListingAt(const SAbstractPoint *point)
{
    if (source() == point)
        m_listedAtSource = false;
    if (destination() == point)
        m_listedAtDestination = false;
}

// Undoes attachEnd for one end after the link has left the point's list. A satellite keeps its
// interface, as other links may share it. A null interface means that only the switch port is to
// go.
void SLink3D::releaseEndpoint(SAbstractPoint *point, SInterface *interface)
{
    if (!point || point->type() == SComponentKind::Satellite)
        return;
    if (point->type() == SComponentKind::Switch)
        if (auto *sw = qobject_cast<SSwitch3D *>(point))
            for (SSwitchPort *port : sw->ports())
                if (port->link() == this) {
                    // The loop ends right after the removal, as the list being walked may have
                    // changed. A link from a switch to itself has two ports, and the call for its
                    // second end takes the other.
                    sw->removePort(port);
                    break;
                }
    if (!interface)
        return;
    // The interface's addresses go with it.
    if (S3DVisualizerScenario *scenario = point->lookupScenario())
        if (SSubnetAddressManager *manager = scenario->subnetAddressManager(); manager && !manager->closing()) {
            // The addresses must be read before the interface is deleted. Reading them also
            // settles an address still owed by a pool, so what is released is the address the
            // interface really holds.
            manager->usedAddresses().remove(interface->ipv4Address());
            manager->usedAddresses().remove(interface->ipv6Address());
        }
    delete interface;
    if (point->links().isEmpty()) {
        // The dying end goes without a fresh interface; the other end of
        // its link still gets one.
        if (m_dyingEndpoint) {
            // The point that is itself going away gets no replacement. When the other end is the
            // dying one, this falls through and the surviving point gets its fresh interface.
            if (m_dyingEndpoint == point) {
                m_endpointDeleted = false;
                return;
            }
        } else if (m_endpointDeleted) {
            // The flag works once: it suppresses a single replacement and is cleared, so the next
            // release behaves normally.
            m_endpointDeleted = false;
            return;
        }
        auto *device = qobject_cast<SNode3D *>(point);
        if (!device)
            return;
        auto *fresh = new SInterface(device, 0);
        // A device without links still needs a default interface, because attachEnd gives the next
        // link none if it is missing.
        device->setDefaultInterface(fresh);
        if (device->type() != SComponentKind::Device)
            return;
        S3DVisualizerScenario *scenario = device->lookupScenario();
        SSubnetAddressManager *manager = scenario ? scenario->subnetAddressManager() : nullptr;
        // While the manager is closing no new address is drawn, just as none is given back above.
        if (!manager || manager->closing())
            return;
        QString ipv4;
        QString ipv6;
        // If the pool has no address to give, the fresh interface keeps the addresses it was made
        // with.
        if (manager->poolNetwork()->allocateHostAddress(ipv4, ipv6)) {
            fresh->setAddress(ipv4);
            fresh->setIpv6Address(ipv6);
        }
        return;
    }
    // Links remain, and the interface just deleted may have been the default one. The default is
    // therefore pointed at this point's end of its first remaining link, whichever interface went.
    SLink3D *first = point->links().first();
    if (first->source() == point)
        point->setDefaultInterface(first->sourceInterface());
    else if (first->destination() == point)
        point->setDefaultInterface(first->destinationInterface());
}

// True when a wireless subnet end is the hidden point-to-point subnet. If the source is a wireless
// subnet it alone decides, and the destination is not looked at. Without a hidden subnet the
// answer is false.
bool SLink3D::isPointToPointSubnetLink() const
{
    S3DVisualizerScenario *scenario = lookupScenario();
    SSubnetAddressManager *manager = scenario ? scenario->subnetAddressManager() : nullptr;
    const SAbstractComponent *hidden = manager ? manager->existingPointToPointSubnet() : nullptr;
    if (source() && source()->type() == SComponentKind::WirelessSubnet)
        return hidden && source() == hidden;
    if (destination() && destination()->type() == SComponentKind::WirelessSubnet)
        return hidden && destination() == hidden;
    return false;
}

// Adds an interface to a device of the current scenario and returns its index. The result is 0
// when the id names no device.
int SLink3D::newRuntimeInterface(int nodeId)
{
    S3DVisualizerScenario *scenario = linkCurrentScenario();
    auto *device = scenario ? qobject_cast<SNode3D *>(scenario->getNodeById(nodeId)) : nullptr;
    if (!device)
        return 0;
    device->addInterface();
    return device->lastInterfaceIndex();
}

// Types not listed here keep whatever name they have. The id must already be set.
void SLink3D::setDefaultName()
{
    switch (type()) {
    case SComponentKind::Link: case SComponentKind::AtmLink: case SComponentKind::SatelliteLink:
    case SComponentKind::SubnetLink: case SComponentKind::WirelessSubnetLink: {
        // Made in one text: every new link is named, and a scratch number
        // text would be one more allocation per link.
        char digits[16];
        // to_chars writes no end mark, so the length comes from the returned pointer. Id 42 gives
        // n = 2, room for 6 characters is reserved, and the name becomes Link42.
        const auto end = std::to_chars(digits, digits + sizeof digits, id()).ptr;
        const qsizetype n = end - digits;
        QString name;
        name.reserve(4 + n);
        name.append(QLatin1StringView("Link")).append(QLatin1StringView(digits, n));
        setName(name);
        break;
    }
    default:
        break;
    }
}

// Runs after both ends are attached. Numbers come from the count of links that are not plain ones,
// this link included, so they are kept apart from the plain Interface numbers: with two such links
// on a point, the second is named ATMInterface1.
void SLink3D::nameAtmInterfaces()
{
    auto name = [](SAbstractPoint *point, SInterface *interface) {
        if (!point || !interface)
            return;
        interface->setNetworkProtocolField(QStringLiteral("ATM"));
        const QString text = QStringLiteral("ATMInterface%1").arg(linkCountOfKind(point, false) - 1);
        linkSetInterfaceValue(interface, QStringLiteral("INTERFACE-NAME"), text);
        interface->setName(text);
    };
    name(qobject_cast<SAbstractPoint *>(source()), sourceInterface());
    name(qobject_cast<SAbstractPoint *>(destination()), destinationInterface());
}

// Fills a BGP link from an ordinary link that already joins the two devices, so that link has to
// exist first if the neighbours are to carry addresses.
void SLink3D::setUpBgpLink(bool createNeighbors)
{
    auto *source = qobject_cast<SNode3D *>(this->source());
    auto *destination = qobject_cast<SNode3D *>(this->destination());
    QString destinationSide;
    QString sourceSide;
    if (source) {
        for (SLink3D *link : source->links()) {
            // Only the first link from the source to the same destination is used. If there is
            // none, both address texts stay empty.
            if (link->destinationId() != destinationId())
                continue;
            if (SInterface *interface = link->destinationInterface())
                destinationSide = interface->addressText();
            if (SInterface *interface = link->sourceInterface())
                sourceSide = interface->addressText();
            break;
        }
    }
    // The entries are crossed: each device stores the id, address and element of the opposite one.
    // The element is what removeBgpNeighbors later matches on.
    if (createNeighbors && source && destination) {
        auto *toDestination = new SBgpNeighbor;
        toDestination->setPeerId(destination->id());
        toDestination->setNeighbor(destinationSide);
        toDestination->setPeerElement(destination);
        source->addBgpNeighbor(toDestination);
        auto *toSource = new SBgpNeighbor;
        toSource->setPeerId(source->id());
        toSource->setNeighbor(sourceSide);
        toSource->setPeerElement(source);
        destination->addBgpNeighbor(toSource);
    }
    // Stored whether or not neighbours were made, so the link's parameters name both ends by id.
    setVariable(new SModVariableEntry(QStringLiteral("SOURCE"), QString::number(sourceId()), 0));
    setVariable(new SModVariableEntry(QStringLiteral("DESTINATION"), QString::number(destinationId()), 0));
}

void SLink3D::removeBgpNeighbors()
{
    auto drop = [](SNode3D *device, SAbstractComponent *peer) {
        if (!device)
            return;
        // At most one entry per device is dropped, the first that names the peer. The return
        // follows at once, because the removal may change the list being walked.
        for (const QPointer<SBgpNeighbor> &entry : device->bgpNeighbors())
            if (entry && entry->peerElement() == peer) {
                device->removeBgpNeighbor(entry.data());
                return;
            }
    };
    drop(qobject_cast<SNode3D *>(source()), destination());
    drop(qobject_cast<SNode3D *>(destination()), source());
}

// Acts on the keywords that concern the network, the interfaces or the drawing, then stores the
// entry. Code that must not set off these effects uses storeValue or storeVariable instead, as
// setLinkAddress does.
void SLink3D::setVariable(SModVariableEntry *entry)
{
    if (!entry)
        return;
    const QString keyword = entry->keyword;
    const QString value = entry->value;
    // Without a network the network keywords are only stored.
    SSubnetAddress *network = m_linkAddress.data();
    if (keyword == QLatin1String("NETWORK-PROTOCOL")) {
        setNetworkProtocol(value);
    } else if (keyword == QLatin1String("IP-ADDRESS")) {
        if (network)
            network->setIpv4Address(value);
    } else if (keyword == QLatin1String("IP-SUBNET-MASK")) {
        if (network)
            network->setMask(value);
        // The interfaces take the mask even when the link has no network.
        linkSetInterfaceValue(sourceInterface(), QStringLiteral("IP-SUBNET-MASK"), value);
        linkSetInterfaceValue(destinationInterface(), QStringLiteral("IP-SUBNET-MASK"), value);
    } else if (keyword == QLatin1String("IPV6-ADDRESS")) {
        if (network)
            network->setIpv6Address(value);
    } else if (keyword == QLatin1String("LINK-PHY-TYPE")) {
        // The interface kinds and the drawn pattern change only if the link lies in a hierarchy
        // with a scene. Otherwise the value is just stored.
        SHierarchy *h = hierarchy();
        if (S3DScene *scene = h ? h->scene() : nullptr) {
            QString pattern = QStringLiteral("65535");
            QString kind;
            QString symmetric;
            if (value.compare(QLatin1String("WIRELESS"), Qt::CaseInsensitive) == 0) {
                pattern = QStringLiteral("17476");
                kind = QStringLiteral("LINK-WIRELESS");
                symmetric = QStringLiteral("YES");
            } else if (value.compare(QLatin1String("WIRED"), Qt::CaseInsensitive) == 0) {
                kind = QStringLiteral("LINK-WIRED");
                symmetric = QStringLiteral("YES");
            } else if (value.compare(QLatin1String("MICROWAVE"), Qt::CaseInsensitive) == 0) {
                kind = QStringLiteral("LINK-MICROWAVE");
                symmetric = QStringLiteral("NO");
            }
            // A value that is none of the three leaves the interfaces alone, but the scene is
            // still told to use the default pattern.
            if (!kind.isEmpty()) {
                linkSetInterfaceValue(sourceInterface(), QStringLiteral("DUMMY-INTERFACE-TYPE"), kind);
                linkSetInterfaceValue(destinationInterface(), QStringLiteral("DUMMY-INTERFACE-TYPE"), kind);
                linkSetInterfaceValue(sourceInterface(), QStringLiteral("DUMMY-GUI-SYMMETRIC-LINK"), symmetric);
                linkSetInterfaceValue(destinationInterface(), QStringLiteral("DUMMY-GUI-SYMMETRIC-LINK"), symmetric);
            }
            scene->updateComponentObject(23, QStringLiteral("Pattern ") + pattern, this);
        }
    } else if (keyword == QLatin1String("DUMMY-GUI-SYMMETRIC-LINK")) {
        linkSetInterfaceValue(sourceInterface(), keyword, value);
        linkSetInterfaceValue(destinationInterface(), keyword, value);
    }
    // Reached for every keyword, including those not handled above.
    SModVariables::setVariable(entry);
}

void SLink3D::setNetworkProtocol(const QString &protocol)
{
    if (SInterface *interface = sourceInterface())
        interface->setNetworkProtocol(protocol);
    if (SInterface *interface = destinationInterface())
        interface->setNetworkProtocol(protocol);
    SAbstractComponent::setNetworkProtocol(protocol);
}

// Brings the counts held by the ends and the network in line with the link's present state. The
// link counts for a network only if that network is its address and also lists it at least once.
// Repeating the call without a change does nothing.
void SLink3D::recountNetwork()
{
    SSubnetAddress *now = m_linkAddress.data();
    if (now && timesListedBy(now) <= 0)
        now = nullptr;
    if (now == m_countedNetwork)
        return;
    // Counts are taken back from the ends remembered when they were added, not from the present
    // source and destination, which may differ by now. An end that has been deleted reads as null
    // and is skipped.
    for (QPointer<SAbstractPoint> &end : m_countedEnds) {
        if (end && m_countedNetwork)
            end->countNetworkLink(m_countedNetwork, -1);
        end = nullptr;
    }
    if (m_countedNetwork)
        m_countedNetwork->dropCountingLink(this);
    m_countedNetwork = now;
    if (!now)
        return;
    now->addCountingLink(this);
    // Remembered so that the next recount can undo exactly what is added below.
    m_countedEnds[0] = qobject_cast<SAbstractPoint *>(source());
    m_countedEnds[1] = qobject_cast<SAbstractPoint *>(destination());
    for (const QPointer<SAbstractPoint> &end : m_countedEnds)
        if (end)
            end->countNetworkLink(now, +1);
}

// A slot never used holds generation 0, which no network has, and no
// count, so it reads as vacant: the same as a slot not there.
int SLink3D::timesListedBy(const SSubnetAddress *network) const
{
    // Networks are told apart by their generation number, not by pointer. The two slots in the
    // link itself are tried first, and the side block is searched only after them.
    const quint64 generation = network->m_listingGeneration;
    for (int i = 0; i < 2; ++i)
        if (m_listingGenerations[i] == generation)
            return m_listingTimes[i];
    if (m_extras)
        for (const Extras::Listing &listing : std::as_const(m_extras->listings))
            if (listing.generation == generation)
                return listing.times;
    return 0;
}

qsizetype SLink3D::listingCount() const
{
    // Counts the networks that list the link, not how often they do: slots of 2 and 0 with one
    // further listing of 1 give 2.
    qsizetype n = (m_listingTimes[0] > 0) + (m_listingTimes[1] > 0);
    if (m_extras)
        n += std::count_if(m_extras->listings.cbegin(), m_extras->listings.cend(),
                           [](const Extras::Listing &l) { return l.times > 0; });
    return n;
}

// Adds delta to the network's slot, or opens a slot for it. Two networks fit in the link itself.
// With both slots in use, +1 for a third network adds an entry with count 1 to the side block.
void SLink3D::countListing(const SSubnetAddress *network, int delta)
{
    const quint64 generation = network->m_listingGeneration;
    quint64 *vacantGeneration = nullptr;
    int *vacantTimes = nullptr;
    for (int i = 0; i < 2; ++i) {
        if (m_listingGenerations[i] == generation) {
            // The count does not go below zero. At zero the slot keeps its generation but counts
            // as vacant, so another network may take it over.
            m_listingTimes[i] = std::max(0, m_listingTimes[i] + delta);
            return;
        }
        // A vacant slot is only noted while the search goes on, since the network's own slot may
        // come later. Taking the vacant one at once could give a network two slots.
        if (!vacantTimes && m_listingTimes[i] <= 0) {
            vacantGeneration = &m_listingGenerations[i];
            vacantTimes = &m_listingTimes[i];
        }
    }
    if (m_extras) {
        for (Extras::Listing &listing : m_extras->listings) {
            if (listing.generation == generation) {
                listing.times = std::max(0, listing.times + delta);
                return;
            }
            if (!vacantTimes && listing.times <= 0) {
                vacantGeneration = &listing.generation;
                vacantTimes = &listing.times;
            }
        }
    }
    // Nothing is listed for this network, so there is nothing to take away and no slot is opened.
    if (delta <= 0)
        return;
    if (!vacantTimes) {
        Extras::Listing &added = extras().listings.emplace_back();
        vacantGeneration = &added.generation;
        vacantTimes = &added.times;
    }
    *vacantGeneration = generation;
    *vacantTimes = delta;
}

// The pointer is set before the recount, which reads it. Passing null ends the counting but leaves
// the stored address parameters as they were.
void SLink3D::setLinkAddress(SSubnetAddress *network)
{
    m_linkAddress = network;
    recountNetwork();
    if (!network)
        return;
    // A link made for a network holds no parameters yet: its list is made
    // at its final length rather than grown entry by entry.
    if (variables().isEmpty())
        reserveVariables(3);
    // Stored directly rather than through setVariable, which would write the values back into the
    // network they came from and push the mask to both interfaces.
    storeValue(QStringLiteral("IP-ADDRESS"), network->ipv4Address());
    storeValue(QStringLiteral("IPV6-ADDRESS"), network->ipv6Address());
    storeValue(QStringLiteral("IP-SUBNET-MASK"), network->mask());
}

// Changes only the link's own parameters. Network and interfaces are not touched, so the caller
// must have brought them up to date.
void SLink3D::updateIpv4Parameters(const QString &address, const QString &mask)
{
    storeVariable(new SModVariableEntry(QStringLiteral("IP-ADDRESS"), address, 0));
    storeVariable(new SModVariableEntry(QStringLiteral("IP-SUBNET-MASK"), mask, 0));
}

void SLink3D::takeExtendedMask(const QString &address, const QString &mask, bool marked)
{
    // Every widening of a growing network passes all its links, so what
    // is already held is not stored again: the network address stays, and
    // the extending network holds both values itself.
    if (!holdsValue(QStringLiteral("IP-ADDRESS"), 0, address))
        storeVariable(new SModVariableEntry(QStringLiteral("IP-ADDRESS"), address, 0));
    // Once the scenario shows itself modified there is nothing to mark
    // again, and a mask held is overwritten in place.
    if (!marked || !overwriteValue(QStringLiteral("IP-SUBNET-MASK"), 0, mask))
        storeVariable(new SModVariableEntry(QStringLiteral("IP-SUBNET-MASK"), mask, 0));
    // The setters are called only for a value that differs, so a network that already holds both
    // is not written to while it is widening.
    if (SSubnetAddress *network = m_linkAddress.data()) {
        if (network->ipv4Address() != address)
            network->setIpv4Address(address);
        if (network->mask() != mask)
            network->setMask(mask);
    }
    for (SInterface *interface : {sourceInterface(), destinationInterface()}) {
        if (!interface)
            continue;
        // The in-place overwrite relies on the scenario being marked modified already. Otherwise
        // the mask is set as a normal parameter.
        if (marked)
            interface->takeWidenedMask(mask);
        else
            linkSetInterfaceValue(interface, QStringLiteral("IP-SUBNET-MASK"), mask);
    }
}

// Only the address is stored; the second argument is ignored.
void SLink3D::updateIpv6Address(const QString &address, const QString &)
{
    storeVariable(new SModVariableEntry(QStringLiteral("IPV6-ADDRESS"), address, 0));
}

// The link's protocol chooses the text: IP gives the IPv4 address, and DUAL-IP gives both,
// separated by a comma. A link without a network, or with a protocol such as ATM, gets the fixed
// text.
QString SLink3D::linkAddressText() const
{
    const SSubnetAddress *network = m_linkAddress.data();
    const QString protocol = networkProtocol();
    if (network) {
        if (linkProtocolReadsIpv4(protocol))
            return network->ipv4Address();
        if (protocol == QLatin1String("IPv6"))
            return network->ipv6Address();
        if (protocol == QLatin1String("DUAL-IP"))
            return network->ipv4Address() + QStringLiteral(", ") + network->ipv6Address();
    }
    return QStringLiteral("No Link Address assigned");
}

// For writers, as it makes the block when it is missing. Code that merely reads tests m_extras
// first, so that plain links do not pay for a block.
SLink3D::Extras &SLink3D::extras()
{
    if (!m_extras)
        m_extras = std::make_unique<Extras>();
    return *m_extras;
}

// One constant, empty block shared by all links, so lists can be read from a link that has no
// block of its own.
const SLink3D::Extras &SLink3D::emptyExtras()
{
    static const Extras none;
    return none;
}

QColor SLink3D::lineColor() const
{
    switch (m_lineColorCode) {
    case RedLine: return QColor(Qt::red);
    case GreenLine: return QColor(Qt::green);
    // Reached with OtherLine, for which the side block has already been made.
    default: return m_extras->lineColor;
    }
}

void SLink3D::setLineColor(const QColor &c)
{
    // QColor's equality compares every component and the spec, so a colour
    // equal to one of the two coded ones reads back exactly as given.
    if (c == QColor(Qt::red)) {
        m_lineColorCode = RedLine;
    } else if (c == QColor(Qt::green)) {
        m_lineColorCode = GreenLine;
    } else {
        // The colour is stored before the code changes, which keeps the rule that OtherLine comes
        // with a side block.
        extras().lineColor = c;
        m_lineColorCode = OtherLine;
    }
}

// The saved list receives the same pointers, not copies. From here until the discard, an entry may
// be held by both lists. Without a side block there are no faults to save.
void SLink3D::backupFaults()
{
    if (m_extras)
        m_extras->savedFaults.append(m_extras->faults);
}

void SLink3D::backupBackgroundTraffic()
{
    if (m_extras)
        m_extras->savedBackgroundTraffic.append(m_extras->backgroundTraffic);
}

// An entry that is also in the saved list is only taken out of the live one, so that a restore can
// bring it back. An entry this link does not list is left alone and not deleted.
void SLink3D::removeBackgroundTraffic(SBackgroundTraffic *entry)
{
    if (!m_extras || !m_extras->backgroundTraffic.removeOne(entry))
        return;
    if (!m_extras->savedBackgroundTraffic.contains(entry))
        delete entry;
}

// The saved list keeps its entries after a restore. A discard that follows finds them all live,
// frees none and just empties the list.
void SLink3D::restoreBackgroundTraffic()
{
    if (!m_extras)
        return;
    m_extras->backgroundTraffic.clear();
    m_extras->backgroundTraffic.append(m_extras->savedBackgroundTraffic);
}

void SLink3D::discardBackgroundTrafficBackup()
{
    if (m_extras)
        discardBackup(m_extras->savedBackgroundTraffic, m_extras->backgroundTraffic);
}

// Rolls the live list back to the saved pointers. This works because removeFault does not delete a
// fault that the saved list still holds.
void SLink3D::restoreFaults()
{
    if (!m_extras)
        return;
    m_extras->faults.clear();
    m_extras->faults.append(m_extras->savedFaults);
}

// Follows the same ownership rule as removeBackgroundTraffic: the fault is deleted here only if no
// backup holds it.
void SLink3D::removeFault(SFaults *fault)
{
    if (!m_extras || !m_extras->faults.removeOne(fault))
        return;
    if (!m_extras->savedFaults.contains(fault))
        delete fault;
}

// Ends a backup. With A and B saved and A since removed, B is still live and is kept, while A is
// held by the saved list alone and is deleted.
void SLink3D::discardFaultBackup()
{
    if (m_extras)
        discardBackup(m_extras->savedFaults, m_extras->faults);
}
