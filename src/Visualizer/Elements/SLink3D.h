#pragma once

#include "Visualizer/Elements/SAbstractLink.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QVarLengthArray>

#include <array>
#include <memory>

class SAbstractPoint;
class SBackgroundTraffic;
class SFaults;
class SInterface;
class SSubnetAddress;
class SSwitchPort;

// What a scenario's membership index holds for one listed link: the hub
// end's network order number and the id it makes a member, and the device
// (kind Device) ends' ids with the order number across each.
struct SLinkMembership
{
    bool hub = false;
    int hubKey = 0;
    int hubMember = 0;
    int deviceEnds = 0;
    int deviceId[2] = {0, 0};
    int otherKey[2] = {0, 0};
};

// The fields of an add-link record that a run-time link reads: key, end
// ids, link type code, and the address and host-bit or prefix texts (none
// when the record carries no address).
struct SAddLinkRecord
{
    qint32 key = 0;
    quint32 sourceId = 0;
    quint32 destinationId = 0;
    SComponentKind type = SComponentKind::WiredLink;
    bool hasAddress = false;
    QString addressText;
    QString prefixText;
};

// A link between two positioned elements: the interface at each end, the
// link's network, its fault and background-traffic entries.
class SLink3D : public SAbstractLink
{
    Q_OBJECT
    Q_PROPERTY(QString NetworkAddress READ linkAddressText)
public:
    using RuntimeAddress = std::array<quint32, 6>;

    // A link of the given kind (NoLink: the kind the link rules give for
    // the two ends) between two points; each end lists the link and gives
    // it an interface. A BGP link makes neighbour entries when asked.
    SLink3D(SAbstractPoint *source, SAbstractPoint *destination, SComponentKind type = SComponentKind::Link,
            bool createBgpNeighbors = true);
    // A link an add-link record adds during a run; a null scenario means
    // the current one.
    SLink3D(const SAddLinkRecord *record, S3DVisualizerScenario *scenario);
    // The run-time link of a record, or null (with an error-log message)
    // when an end id names no node of the scenario.
    static SLink3D *fromAddLinkRecord(const SAddLinkRecord &record, S3DVisualizerScenario *scenario);
    // Copies parameters, faults and background traffic; no ends, no network.
    SLink3D(const SLink3D &other);
    ~SLink3D() override;

    // A copy of this link between two other points.
    SLink3D *duplicate(SAbstractPoint *source, SAbstractPoint *destination) const;

    void setVariable(SModVariableEntry *entry) override;
    void setDefaultName() override;
    void setNetworkProtocol(const QString &protocol) override;

    void attachEndpoint(SAbstractPoint *point);
    void releaseEndpoint(SAbstractPoint *point, SInterface *interface);
    bool isPointToPointSubnetLink() const;
    bool isOnPointToPointSubnet() const { return isPointToPointSubnetLink(); }
    static int newRuntimeInterface(int nodeId);

    SInterface *sourceInterface() const { return m_sourceInterface.data(); }
    SInterface *destinationInterface() const { return m_destinationInterface.data(); }
    // Taken as a guard: a caller handing over a guard it holds spares the
    // reading of the interface's private data that guarding a bare pointer
    // costs, cold in a large scenario. The interface given learns that it
    // is attached here when this end lists the link; the one it replaces
    // forgets it.
    void setSourceInterface(QPointer<SInterface> interface) { replaceEndInterface(true, std::move(interface)); }
    void setDestinationInterface(QPointer<SInterface> interface) { replaceEndInterface(false, std::move(interface)); }
    // Whether the point lists the link as one of its own at an end it is.
    bool isListedAt(const SAbstractPoint *point) const
    {
        return point
            && ((m_listedAtSource && source() == point) || (m_listedAtDestination && destination() == point));
    }
    // A point going takes the link out of its list at every end it is.
    void forgetListingAt(const SAbstractPoint *point);
    // Steps whenever a link's end interface or its point-to-point flag is
    // set, which the scenario's topology version does not count.
    static quint64 endEdits() { return s_endEdits; }

    // The network; binding stores its three parameters without reactions.
    SSubnetAddress *linkAddress() const { return m_linkAddress.data(); }
    void setLinkAddress(SSubnetAddress *network);
    // Brings the ends' network counts in line with the network this link
    // names, counted while that network lists the link.
    void recountNetwork();
    // How many networks' listing rounds still count the link; a check that
    // ended rounds give their places back.
    qsizetype listingCount() const;
    void updateIpv4Parameters(const QString &address, const QString &mask);
    // What storing the network's address and a widened mask does, for a
    // network extending its mask over all its links at once: the second
    // store of each value would only repeat the first.
    // With marked, the scenario already shows itself modified, and values
    // held are overwritten in place.
    void takeExtendedMask(const QString &address, const QString &mask, bool marked = false);
    void updateIpv6Address(const QString &address, const QString &prefix);
    QString linkAddressText() const;

    bool isEndpointDeleted() const { return m_endpointDeleted; }
    void setEndpointDeleted(bool on) { m_endpointDeleted = on; }
    // The end that is being destroyed: it gets no fresh default interface.
    void setDyingEndpoint(SAbstractPoint *point) { m_dyingEndpoint = point; }
    bool isTransient() const { return m_transient; }
    void setTransient(bool on) { m_transient = on; }
    bool isVisited() const { return m_visited; }
    void setVisited(bool on) { m_visited = on; }
    bool isPointToPoint() const { return m_pointToPoint; }
    void setPointToPoint(bool on)
    {
        m_pointToPoint = on;
        ++s_endEdits;
    }
    int runtimeKey() const { return m_runtimeKey; }
    void setRuntimeKey(int key) { m_runtimeKey = key; }
    QColor lineColor() const;
    void setLineColor(const QColor &c);
    RuntimeAddress runtimeAddress() const
    {
        return m_extras && m_extras->hasRuntimeAddress ? m_extras->runtimeAddress : RuntimeAddress{};
    }

    // The lists for changing; reading through the const ones makes no
    // side block for a link that has none.
    QList<SFaults *> &faults() { return extras().faults; }
    const QList<SFaults *> &faults() const { return m_extras ? m_extras->faults : emptyExtras().faults; }
    QList<SBackgroundTraffic *> &backgroundTraffic() { return extras().backgroundTraffic; }
    const QList<SBackgroundTraffic *> &backgroundTraffic() const
    {
        return m_extras ? m_extras->backgroundTraffic : emptyExtras().backgroundTraffic;
    }
    const QList<SFaults *> &savedFaults() const { return m_extras ? m_extras->savedFaults : emptyExtras().savedFaults; }
    const QList<SBackgroundTraffic *> &savedBackgroundTraffic() const
    {
        return m_extras ? m_extras->savedBackgroundTraffic : emptyExtras().savedBackgroundTraffic;
    }
    void backupFaults();
    void backupBackgroundTraffic();
    void removeBackgroundTraffic(SBackgroundTraffic *entry);
    void restoreBackgroundTraffic();
    void discardBackgroundTrafficBackup();
    void discardFaultBackup();
    void restoreFaults();
    // Takes the entry off the live list; it is freed unless the saved list
    // still holds it.
    void removeFault(SFaults *fault);

private:
    void attachEnd(SAbstractPoint *point, bool asSource);
    void replaceEndInterface(bool atSource, QPointer<SInterface> interface);
    void setUpBgpLink(bool createNeighbors);
    void removeBgpNeighbors();
    void nameAtmInterfaces();

    // What few links have: kept apart and made on first use, so that the
    // many links drawn by hand are that much smaller (every line of a new
    // link is written while it is made, cold once scenarios grow large).
    struct Extras
    {
        QList<SBackgroundTraffic *> backgroundTraffic;
        QList<SFaults *> faults;
        QList<SFaults *> savedFaults;
        QList<SBackgroundTraffic *> savedBackgroundTraffic;
        // Only a link a run adds from a record with an address has one.
        bool hasRuntimeAddress = false;
        RuntimeAddress runtimeAddress{};
        // A line colour other than the two kept as a code.
        QColor lineColor;
        // The listing counts past the two held in the link.
        struct Listing
        {
            quint64 generation = 0;
            int times = 0;
        };
        QList<Listing> listings;
    };
    Extras &extras();
    static const Extras &emptyExtras();
    std::unique_ptr<Extras> m_extras;
    // The link's place in its counted network's list of counting links,
    // so that leaving the list needs no search; it sits ahead of the
    // network so that a recount reads one run of lines and the network
    // stays next to the interfaces for the mask walk.
    int m_countingPlace = -1;
    // Here, where it fills what would be padding.
    int m_runtimeKey = 0;
    // How often each network lists the link, per listing generation (see
    // SSubnetAddress). A generation names one network and one round of its
    // list, so no network pointer is kept that could outlive the network.
    // A link is listed by one network but while it moves; a count that
    // fell to 0 is vacant, and one of an ended generation stays (only a
    // deleted network ends a generation without giving its counts back).
    // The first two are held here, any further ones in the side block.
    quint64 m_listingGenerations[2] = {0, 0};
    int m_listingTimes[2] = {0, 0};
    int timesListedBy(const SSubnetAddress *network) const;
    void countListing(const SSubnetAddress *network, int delta);
    friend class SSubnetAddress;
    QPointer<SSubnetAddress> m_linkAddress;
    // The network the ends count this link on, and the ends counted.
    SSubnetAddress *m_countedNetwork = nullptr;
    QPointer<SAbstractPoint> m_countedEnds[2];
    QPointer<SInterface> m_sourceInterface;
    QPointer<SInterface> m_destinationInterface;
    // Only compared, never dereferenced.
    const SAbstractPoint *m_dyingEndpoint = nullptr;
    // How often the scenario with this registry serial lists the link, and
    // its membership entry there: kept with the link, which every change
    // of the listing touches anyway, rather than in tables keyed by link.
    friend class S3DVisualizerScenario;
    quint64 m_listingSerial = 0;
    int m_listingUses = 0;
    SLinkMembership m_listingEntry;

    // What the scene draws a link with (scene core).
public:
    int linkNumber() const { return m_linkNumber; }
    void setLinkNumber(int number) { m_linkNumber = number; }
    uchar lineFlag() const { return m_lineFlag; }
    void setLineFlag(uchar flag) { m_lineFlag = flag; }
    // Made by an animation event of a run.
    bool isEventLink() const { return m_eventLink; }
    void setEventLink(bool on) { m_eventLink = on; }

private:
    int m_linkNumber = 0;
    uchar m_lineFlag = 1;
    bool m_eventLink = false;
    // The flags last, where they fill what would be the object's padding.
    bool m_pointToPoint = false;
    static inline quint64 s_endEdits = 0;
    bool m_endpointDeleted = false;
    bool m_transient = false;
    bool m_visited = false;
    // Whether each end's point lists the link among its own: a satellite
    // lists only its first link, though every one holds its interface.
    bool m_listedAtSource = false;
    bool m_listedAtDestination = false;
    // The line colour: red, green, or the one in the side block.
    enum : uchar { RedLine, GreenLine, OtherLine };
    uchar m_lineColorCode = RedLine;
};
