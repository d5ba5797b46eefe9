#pragma once

#include <QBitArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <bitset>
#include <cstdint>
#include <functional>
#include <limits>

class S3DVisualizerScenario;
class SAbstractPoint;
class SInterface;
class SLink3D;
class SNode3D;
class SSubnet3D;
class SSubnetAddressManager;

// Address texts of the addressing code. An ATM text ("ICD-…", holding both
// '-' and '.') yields no value and leaves the output alone.
bool ParseNodeAddressString(const QString &text, quint32 &value);
void Ipv6StringToAddress(const QString &text, unsigned char *address);
void AppendIpv4AddressText(quint32 value, QString &text);
void AppendIpv6AddressText(const unsigned char *address, QString &text);

// Adds delta to a key's count; a count that falls to 0 or below leaves the
// hash, and a key absent is only entered by a positive delta.
template<typename Key>
void AddToCount(QHash<Key, int> &counts, const Key &key, int delta)
{
    auto it = counts.find(key);
    if (it == counts.end()) {
        if (delta > 0)
            counts.insert(key, delta);
        return;
    }
    *it += delta;
    if (*it <= 0)
        counts.erase(it);
}

// A sorted list of boundaries b0 < b1 < …: the half-open ranges [b0, b1),
// [b2, b3) … of member values; adjacent ranges are always merged.
int FindRangeBoundary(const QList<int> &list, int value);
void InsertIntoRangeSet(QList<int> &list, int value);
void RemoveFromRangeSet(QList<int> &list, int value);

// The addresses a scenario's interfaces hold, in both families. A
// scenario holds several per device, so the set keeps an IPv4 text in its
// canonical dotted form as its value and an IPv6 text as its 16 bytes:
// no text is hashed or kept, and every form of an IPv6 address is the
// same entry, as its canonical text was. Any other text is kept as is.
class SUsedAddressSet
{
public:
    void insert(const QString &text);
    void remove(const QString &text);
    bool contains(const QString &text) const;
    void reserve(qsizetype size);
    qsizetype size() const { return m_ipv4Count + m_ipv6Count + m_other.size(); }
    // The entries as canonical texts, in no particular order.
    QStringList texts() const;

    struct Ipv6Key
    {
        quint64 high = 0;
        quint64 low = 0;
        friend bool operator==(const Ipv6Key &a, const Ipv6Key &b) { return a.high == b.high && a.low == b.low; }
        friend size_t qHash(const Ipv6Key &key, size_t seed = 0) { return qHashMulti(seed, key.high, key.low); }
    };

    // How a text is held: a canonical dotted IPv4 text as its value, a
    // text the IPv6 reader takes whole as its bytes, any other as a text.
    enum class Form { Ipv4, Ipv6, Other };
    static Form keyOf(const QString &text, quint32 &ipv4, Ipv6Key &ipv6);
    static Ipv6Key ipv6KeyOf(const unsigned char bytes[16]);
    // By value, as the canonical texts of the values would be.
    void insertIpv4(quint32 value);
    void removeIpv4(quint32 value);
    bool containsIpv4(quint32 value) const;
    void insertIpv6(const Ipv6Key &key);
    void removeIpv6(const Ipv6Key &key);
    bool containsIpv6(const Ipv6Key &key) const;

private:
    // Hosts are numbered in runs within their network, so the values are
    // kept in blocks of 256 neighbours, one bit each, keyed by the value
    // without its last byte: the addresses of one network share one entry,
    // which stays in the cache while they are handed out, where a set of
    // single values put each of them in a far corner of a large table.
    using Block = std::bitset<256>;
    static bool insertBit(Block &block, uint low);
    template<typename Key>
    static bool removeBit(QHash<Key, Block> &blocks, const Key &key, uint low);
    static Ipv6Key blockKey(const Ipv6Key &key) { return Ipv6Key{key.high, key.low & ~quint64(0xff)}; }
    QHash<quint32, Block> m_ipv4;
    QHash<Ipv6Key, Block> m_ipv6;
    qsizetype m_ipv4Count = 0;
    qsizetype m_ipv6Count = 0;
    QSet<QString> m_other;
};

// One IP network of a scenario: its network addresses, mask and prefix,
// the links and points on it and the host indexes handed out on it.
class SSubnetAddress : public QObject
{
    Q_OBJECT
public:
    // Kinds: a link network, a subnet (or satellite) network, an ATM
    // network, or unclassified.
    enum Kind { LinkNetwork = 0, SubnetNetwork = 1, AtmNetwork = 2, Unclassified = 3 };

    SSubnetAddress();
    SSubnetAddress(const QString &ipv4Address, const QString &ipv6Address);
    ~SSubnetAddress() override;

    int kind() const { return m_kind; }
    void setKind(int kind);
    QString mask() const { return m_mask; }
    void setMask(const QString &mask);
    QString prefixLength() const { return m_prefixLength; }
    void setPrefixLength(const QString &prefix) { m_prefixLength = prefix; }
    QString ipv4Address() const { return m_ipv4Address; }
    QString ipv6Address() const { return m_ipv6Address; }
    // Store the network address; while the scenario is interactive the
    // links and subnets take the new parameters and the hosts are
    // renumbered.
    void setIpv4Address(const QString &text);
    void setIpv6Address(const QString &text);
    const QList<SLink3D *> &links() const { return m_links; }
    const QList<SAbstractPoint *> &members() const { return m_members; }
    QList<SNode3D *> excludingNodes() const;
    const QList<int> &usedHostIndexes() const { return m_usedHostIndexes; }
    SSubnetAddressManager *manager() const { return m_manager; }

    void addLink(SLink3D *link);
    void removeLink(SLink3D *link);
    // Whether the link is in links(), without a walk of the list.
    bool listsLink(const SLink3D *link) const;
    void clearLinks();
    void addMember(SAbstractPoint *point);
    void removeMember(SAbstractPoint *point);
    void clearMembers();
    // Takes the members for which leaves answers true out in one pass and
    // writes no address to anyone: what they show stays as it is. The next
    // renumbering is done in full.
    qsizetype dropMembersKeepingAddresses(const std::function<bool(const SAbstractPoint *)> &leaves);
    void addExcludingNode(SNode3D *device);
    void removeExcludingNode(SNode3D *device);
    // Appends the subnets at the ends of this network's links, at most one
    // per link, each once.
    void collectSubnets(QList<SAbstractPoint *> &subnets) const;

    QString networkProtocol() const;
    QString addressText() const;
    // Trailing zero bits of an IPv4 (family 0) or IPv6 (family 1) address.
    static int hostBitCount(const QString &address, int family);
    // Property dialog checks; both warn in a "Kelio" box and change nothing
    // when they refuse.
    bool validateMask(const QString &mask) const;
    bool validateNetworkAddress(const QString &text) const;

    // Host addressing.
    bool hostAddress(QString &ipv4, QString &ipv6, int index);
    bool allocateHostAddress(QString &ipv4, QString &ipv6);
    void releaseInterfaceAddress(SInterface *interface);
    bool isAddressInUse(const QString &ipv4, const QString &ipv6) const;
    // Whether the next host allocation would be refused for want of room
    // (a full network whose mask cannot widen, interactive scenario); the
    // refusal is then reported as the allocation reports it.
    bool refuseNextHostWithoutRoom() const;
    bool moveLinkInterfaces(SLink3D *link);
    void readdress(bool membersOnly);
    void assignAtmAddressToLinks();

    // The pool of unlinked devices numbers its members 1, 2, 3 … in order,
    // so a member leaving moves every later one down one address. While
    // the numbering stays that dense, the moves are only counted and the
    // later members' interfaces take their addresses when read (or from the
    // event loop), which keeps joining thousands of pool devices linear.
    // The used-address set is kept exact all along.
    bool isHoldingBackAddresses() const { return m_staleFrom < m_numberedMembers; }
    // Gives every member the address the numbering gives it now.
    void settleMemberAddresses();
    // Pools that hold back member addresses, and pools whose numbering is
    // dense: a quick test for the interfaces before they look further.
    static int holdingBackPools() { return s_holdingBackPools; }
    static int densePools() { return s_densePools; }
    // True while the pool writes its own members' addresses.
    static bool isWritingPoolAddresses() { return s_writingPoolAddresses > 0; }
    // Off, every renumbering is done in full at once; the comparison the
    // dense numbering is checked against.
    static void setDenseNumberingAllowed(bool on) { s_denseAllowed = on; }
    // An address of a member was changed or its interface replaced by
    // someone else: the numbering is worked out in full again.
    void leaveDenseNumbering();
    bool isPoolNetwork() const;
    bool holdsMember(const SAbstractPoint *point) const;
    // The pool network of the device's scenario when the device is one of
    // its members.
    static SSubnetAddress *poolHolding(const SAbstractPoint *device);

private:
    friend class SSubnetAddressManager;
    // The manager whose used-address set applies: the own one, else that of
    // the current scenario.
    SSubnetAddressManager *addressManager() const;
    bool isLoaded() const;
    void extendMask(const QString &oldMask, const QString &newMask, qint64 capacity);
    void reportNoRoom(qint64 capacity) const;
    // The used-set and host-index bookkeeping of releasing the interface's
    // address, for the texts it shows or would show.
    void releaseAddressTexts(SInterface *interface, const QString &ipv4, const QString &ipv6);
    // The values hostAddress gives the index the texts of, without making
    // them; false (nothing set) where hostAddress would widen the mask or
    // refuse.
    bool hostValues(int index, quint32 &ipv4, unsigned char ipv6[16]) const;
    // releaseAddressTexts for the texts of host values.
    void releaseHostValues(SInterface *interface, quint32 ipv4, const unsigned char ipv6[16]);
    // What host addressing reads from the mask and the network addresses,
    // read again after one of them is set: every host address used to parse
    // all three afresh.
    struct HostNumbers
    {
        quint32 maskValue = 0;
        quint32 networkValue = 0;
        int maskBits = 0;
        int networkBits = 0;
        unsigned char ipv6Bytes[16] = {};
        bool valid = false;
    };
    const HostNumbers &hostNumbers() const;
    mutable HostNumbers m_hostNumbers;
    void invalidateHostNumbers() { m_hostNumbers.valid = false; }
    void invalidateNumbering() { m_numberedMembers = -1; }

    int m_kind = Unclassified;
    QString m_mask = QStringLiteral("255.255.255.0");
    QString m_prefixLength = QStringLiteral("64");
    QString m_ipv4Address;
    QString m_ipv6Address;
    QList<SLink3D *> m_links;
    // How often each link is in m_links is kept in the link, which the
    // caller holds anyway: a table of a large network's links costs a cache
    // miss per look-up. A link's count belongs to one listing generation;
    // emptying the list starts a new one, so that no link needs a visit.
    // Generations come from one counter, so a network made where a deleted
    // one was never takes over the old network's counts.
    static inline quint64 s_listingGenerations = 0;
    quint64 m_listingGeneration = ++s_listingGenerations;
    // The links whose ends count this network (see SLink3D::recountNetwork),
    // each at the place it keeps; each leaves before it is deleted.
    QList<SLink3D *> m_countingLinks;
    void addCountingLink(SLink3D *link);
    void dropCountingLink(SLink3D *link);
    // clearLinks for links known to be alive, which first give back their
    // counts of this network.
    void clearLiveLinks();
    friend class SLink3D;
    QList<SAbstractPoint *> m_members;
    // Guarded: a device can go while a list it left out still names it (its
    // hierarchy may be gone first and no longer lead it to this network).
    QList<QPointer<SNode3D>> m_excludingNodes;
    QList<int> m_usedHostIndexes;
    SSubnetAddressManager *m_manager = nullptr;
    // Members renumbered by the last members-only renumbering, and the next
    // index it would have used: a pool that only grew since continues there.
    qsizetype m_numberedMembers = -1;
    int m_nextMemberIndex = 1;
    // True while a full network widens its mask from inside a host
    // allocation: the links take the new mask without a renumbering.
    bool m_extending = false;

    // Dense pool numbering (see isHoldingBackAddresses): numbered member p
    // holds index p + 1, once the pending removals (the indexes of numbered
    // members that left since the last renumbering, ascending) are counted
    // in; members from m_staleFrom on may still show older addresses.
    bool m_dense = false;
    qsizetype m_staleFrom = std::numeric_limits<qsizetype>::max();
    QList<int> m_pendingRemovals;
    bool m_settleQueued = false;
    bool m_countedHoldingBack = false;
    bool m_countedDense = false;
    int indexAt(qsizetype position) const;
    void settleAt(qsizetype position);
    void writeMemberAddress(qsizetype position);
    bool shiftDown();
    bool shiftDownByValues(SUsedAddressSet &used);
    // What either shift ends with: the removals taken in, the members from
    // the first moved one stale.
    void finishShiftDown(qsizetype remaining);
    void setDense(bool on);
    void updateHoldingBack();
    static int s_holdingBackPools;
    static int s_densePools;
    static int s_writingPoolAddresses;
    static bool s_denseAllowed;
};

// The per-scenario allocator of networks, with the hidden pool network of
// unlinked devices and the hidden default wireless subnet.
class SSubnetAddressManager
{
public:
    explicit SSubnetAddressManager(S3DVisualizerScenario *scenario = nullptr);
    ~SSubnetAddressManager();
    SSubnetAddressManager(const SSubnetAddressManager &) = delete;
    SSubnetAddressManager &operator=(const SSubnetAddressManager &) = delete;

    S3DVisualizerScenario *scenario() const { return m_scenario; }
    SSubnetAddress *poolNetwork() const { return m_poolNetwork; }
    // The default wireless subnet, made on first request; null without a
    // scenario.
    SSubnet3D *pointToPointSubnet();
    SSubnet3D *existingPointToPointSubnet() const;
    void forgetPointToPointSubnet();
    void attachToPointToPointSubnet(SNode3D *device);

    void registerNetwork(SSubnetAddress *network);
    void addLoadedNetwork(SSubnetAddress *network);
    // In activation order.
    const QList<SSubnetAddress *> &activeNetworks() const;
    const QList<SSubnetAddress *> &loadedNetworks() const { return m_loadedNetworks; }
    const QList<SSubnetAddress *> &freeNetworks() const { return m_freeNetworks; }

    // Network address sequences (counter values shared by all scenarios).
    static QString ipv4NetworkAddress(int n);
    static QString ipv6NetworkAddress(int n);
    static void networkAddressPair(int n, QString &ipv4, QString &ipv6);
    // Expands "::" in place; "::" alone gives eight zero groups.
    static void expandIpv6Compression(QString &text);
    // The canonical IPv6 form used for comparisons and the used set.
    static QString canonicalIpv6(const QString &text);
    void nextNetworkAddressPair(QString &ipv4, QString &ipv6);
    QString nextFreeIpv4Network();
    QString nextFreeIpv6Network();
    static void resetIpv4NetworkCounter();
    static void resetIpv6NetworkCounter();
    bool isIpv4NetworkInUse(const QString &text, const SSubnetAddress *skip) const;
    bool isIpv6NetworkInUse(const QString &text, const SSubnetAddress *skip) const;

    QString nextAtmAddress();
    void releaseAtmAddress(SSubnetAddress *network);
    const QBitArray &atmNumbers() const { return m_atmNumbers; }

    // A network with a fresh or recycled address pair, appended to the
    // active list; null when the address sequence is exhausted.
    SSubnetAddress *newNetwork();
    SSubnetAddress *newAtmNetwork();
    SSubnetAddress *networkOf(SAbstractPoint *point) const;

    void assignPointAddress(SAbstractPoint *point);
    bool assignLinkAddress(SLink3D *link);
    bool mergeNetworks(SSubnetAddress *absorbed, SSubnetAddress *survivor, SLink3D *link);
    // A plain device (unlinked, or on its placeholder link only) joined to
    // a subnet whose network is full: refused with the messages the link's
    // address assignment gives, before the link is built. A device on its
    // placeholder link keeps it as it is; an unlinked one gets it as after
    // a built link's removal. False whenever only the link can tell.
    bool refuseJoinWithoutRoom(SAbstractPoint *first, SAbstractPoint *second);
    // Off, such joins build the link and are refused by its address
    // assignment; the comparison the early refusal is checked against.
    static void setEarlyRefusalAllowed(bool on) { s_earlyRefusal = on; }
    void releasePointAddress(SAbstractPoint *point);
    void releaseLinkAddress(SLink3D *link);
    // After a load: devices the file linked leave the pool of unlinked ones
    // with the addresses the file gave them.
    void releaseLoadedLinkedDevices();

    bool closing() const { return m_closing; }
    void setClosing(bool on) { m_closing = on; }
    // Set by the central tab widget while it closes the scenario's view, so
    // that a save asked for meanwhile knows a cancel means "close anyway".
    bool isViewClosing() const { return m_viewClosing; }
    void setViewClosing(bool on) { m_viewClosing = on; }
    // Set by the scenario loader while it reads a file: the networks the
    // devices pass through on their way to the file's own may widen their
    // masks then, which is no news to the user.
    bool isReadingFile() const { return m_readingFile; }
    void setReadingFile(bool on) { m_readingFile = on; }
    SUsedAddressSet &usedAddresses() { return m_usedAddresses; }
    const SUsedAddressSet &usedAddresses() const { return m_usedAddresses; }

private:
    friend class SSubnetAddress;
    void activate(SSubnetAddress *network);
    void deactivate(SSubnetAddress *network);
    void retire(SSubnetAddress *network);
    // Lists a network as free once (ATM networks are numbered apart).
    void addFreeNetwork(SSubnetAddress *network);
    void adopt(SSubnetAddress *network);
    void memberAdded(SSubnetAddress *network, SAbstractPoint *point);
    void memberRemoved(SSubnetAddress *network, SAbstractPoint *point);
    bool addressPairTaken(const QString &ipv4, const QString &ipv6) const;
    void renumberPool();

    // A pool device joining a network by a link would be shown its pool
    // address on leaving, only for the link to release it at once: while a
    // link's ends leave the pool, that address is kept here instead, and the
    // link's address assignment releases it (or, on any other path, writes
    // it to the interface as the leaving would have).
    struct LeavingPoolAddress
    {
        QPointer<SInterface> interface;
        // The pool and the host index the address comes from.
        SSubnetAddress *pool = nullptr;
        int index = 0;
        // The mask the interface would have stored with the address then.
        QString mask;
    };
    bool deferLeavingAddress(SSubnetAddress *pool, qsizetype position);
    // The kept address of the interface, taken off the list; false if none.
    bool takeLeavingAddress(const SInterface *interface, LeavingPoolAddress &out);
    static void writeLeavingAddress(const LeavingPoolAddress &entry);
    void flushLeavingAddresses();
    bool m_deferLeavingAddresses = false;
    QList<LeavingPoolAddress> m_leavingAddresses;

    S3DVisualizerScenario *m_scenario;
    bool m_viewClosing = false;
    SUsedAddressSet m_usedAddresses;
    SSubnetAddress *m_poolNetwork;
    QPointer<SSubnet3D> m_pointToPointSubnet;
    // In activation order, with the activation order numbers alongside. A
    // network leaving leaves a null hole, so that it needs no move of the
    // later entries; the holes are squeezed out before the list is handed
    // out and whenever they make up half of it.
    mutable QList<SSubnetAddress *> m_activeNetworks;
    mutable QList<qint64> m_activeOrders;
    mutable qsizetype m_activeHoles = 0;
    void squeezeActiveNetworks() const;
    QList<SSubnetAddress *> m_loadedNetworks;
    QList<SSubnetAddress *> m_freeNetworks;
    // The same networks as m_freeNetworks: whether one is listed is asked
    // per retired network, and a list search made freeing thousands of
    // links quadratic.
    QSet<SSubnetAddress *> m_freeSet;
    QList<SSubnetAddress *> m_freeAtmNetworks;
    QString m_ipv6Base = QStringLiteral("2000:0:0:0:0:0:0:0");
    QBitArray m_atmNumbers = QBitArray(255);
    bool m_closing = false;
    bool m_readingFile = false;
    bool m_freeSorted = true;
    static bool s_earlyRefusal;

    // Indexes that keep the searches flat: the order of each active
    // network, the networks each point is a member of, and the network
    // addresses of the active and of the loaded networks (IPv4 lower-cased,
    // IPv6 canonical) with their counts.
    // Keys as the used-address set makes them, which compare as the
    // lower-cased IPv4 and the canonical IPv6 texts did.
    struct AddressIndex
    {
        QHash<quint32, int> ipv4Values;
        QHash<QString, int> ipv4Texts;
        QHash<SUsedAddressSet::Ipv6Key, int> ipv6Values;
        QHash<QString, int> ipv6Texts;
        void add(const SSubnetAddress *network, int delta);
        bool holdsIpv4(const QString &text) const;
        bool holdsIpv6(const QString &text) const;
        bool holds(const QString &ipv4, const QString &ipv6) const { return holdsIpv4(ipv4) || holdsIpv6(ipv6); }
    };
    void networkAddressChanging(SSubnetAddress *network, int delta);
    QHash<SSubnetAddress *, qint64> m_activeOrder;
    qint64 m_nextActiveOrder = 0;
    // Active ATM networks of this manager, kept as kinds change, so that
    // the next network address needs no count over the active list; a
    // network another manager owns makes the count fall back to the list.
    qsizetype m_activeAtmCount = 0;
    qsizetype m_activeForeignCount = 0;
    QSet<SSubnetAddress *> m_loadedSet;
    // Nearly every point is a member of one network, so that one is held
    // in the entry: asking a large pool about a member then reads no list
    // kept elsewhere in memory.
    QHash<SAbstractPoint *, QVarLengthArray<SSubnetAddress *, 1>> m_memberOf;
    AddressIndex m_activeIndex;
    AddressIndex m_loadedIndex;
    // Every network this manager made, so that the ones no list owns are
    // deleted with it.
    QSet<SSubnetAddress *> m_made;

    // ---- devices in the order they received their addresses ----
public:
    // The live devices (nodes and switches) registered with this manager,
    // each once, in the order of their first address assignment.
    QList<SAbstractPoint *> deviceList() const;

private:
    void noteDevice(SAbstractPoint *point);
    QList<QPointer<SAbstractPoint>> m_deviceList;
    // Device -> its place in m_deviceList; a stale place is re-checked.
    QHash<const SAbstractPoint *, qsizetype> m_devicePlaces;
};
