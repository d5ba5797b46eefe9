#pragma once

#include "Visualizer/Elements/SComponentKind.h"
#include "Visualizer/Scenario/SNodeGroup.h"
#include "Visualizer/Elements/SVector3.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTextStream>
#include <QVarLengthArray>

#include <memory>
#include <vector>

class SAbstractComponent;
class SAbstractLink;
class SAbstractPoint;
class SAnnotation;
class SAntennaModelHandler;
class SConfigGlobal;
class SEventProcessor;
class SGroupData;
class SGuiControls;
class SGuiStates;
class SHierarchy;
class SInterface;
class SKelioAdvancedEmulationData;
class SKelioVirtualNodeData;
class SLink3D;
struct SLinkMembership;
class SNodeGroup;
class SNode3D;
class SRouterModelLibrary;
class SSubnet3D;
class SSubnetAddressManager;
class SSwitch3D;
class SWayPoint;
class SMulticast;
class SIpneConfiguration;
struct SMulticastMembership;
class SMulticastGroupTable;
class SWeather3D;
class SVisualizationObject;
class SAnimationEffect;
struct SAnimationSnapshot;
struct SMetricRecord;
struct SScenarioMetric;
class SConfigTreeItem;
class SDHierarchy;
class SDLevel;
struct SWatchEntry;
class SWatchList;
class QTableWidgetItem;
class QTreeWidgetItem;
struct SBatchExperimentRow;
class SSimulationAlert;
class QTableWidgetItem;

// The root of one open scenario: it lists and indexes the scenario's
// elements, hands out their ids and keeps the scenario's file state and the
// service objects of design and run.
class S3DVisualizerScenario : public QObject
{
    Q_OBJECT
public:
    explicit S3DVisualizerScenario(QObject *parent = nullptr);
    ~S3DVisualizerScenario() override;

    // Registration.
    void addNode(SNode3D *device);
    void addSwitch(SSwitch3D *sw);
    void addLink(SLink3D *link, bool noRefresh = false);
    void addSubnet(SSubnet3D *subnet);
    void addAnnotation(SAnnotation *annotation);
    void addApplicationLink(SAbstractLink *application);
    void addHierarchy(SHierarchy *hierarchy);
    void registerComponent(SAbstractComponent *component);
    void addComponent(SAbstractComponent *component) { registerComponent(component); }
    void unregisterComponent(SAbstractComponent *component);

    // Queries.
    const QList<SNode3D *> &nodes() const { return m_nodes; }
    const QList<SSwitch3D *> &switches() const { return m_switches; }
    const QList<SSubnet3D *> &subnets() const { return m_subnets; }
    const QList<SLink3D *> &links() const { return m_links; }
    const QList<QPointer<SHierarchy>> &hierarchies() const { return m_hierarchies; }
    const QList<QPointer<SAnnotation>> &annotations() const { return m_annotations; }
    const QList<QPointer<SAbstractLink>> &applicationLinks() const { return m_applicationLinks; }
    QList<SGroupData *> groups() const;
    SGroupData *groupAt(int position) const;
    // By reference: the Table View asks for it on every cell it paints.
    const QList<SAbstractComponent *> &componentsOfType(SComponentKind kind) const;
    void componentsInHierarchy(SHierarchy *hierarchy, QList<SAbstractComponent *> &out) const;
    void positionedElements(QList<SAbstractComponent *> &out) const;
    QList<SAbstractComponent *> indexedComponents() const;
    void removeFromComponentIndex(SAbstractComponent *component);
    void indexComponent(const QString &key, SAbstractComponent *component);
    void rebuildInterfaceRegistry();
    void refreshMemberships();
    SAbstractComponent *getNodeById(int id) const;
    // A record names a device by an unsigned id; ids past the int range
    // name none (a wrapped id could name another).
    SAbstractComponent *getNodeByRecordId(quint32 id) const;
    bool isDeviceIdUsed(int id) const;
    bool hasHierarchyWithId(int id) const;
    SSubnet3D *subnetAt(int position) const;
    static bool isAtmEndSystem(const SAbstractComponent *component);
    // The type code of the link to make between two components, NoLink when
    // none may be made; two ATM end systems are refused with a warning.
    SComponentKind isLinkAllowed(const SAbstractComponent *first, const SAbstractComponent *second) const;
    static SComponentKind linkTypeBetween(const SAbstractComponent *first, const SAbstractComponent *second,
                                          bool warn);
    // Counts every change of the devices, subnets and links, so that
    // member sets built from them know when they are stale.
    quint64 topologyVersion() const { return m_topologyVersion; }

    // Ids.
    int nextFreeNodeId();
    int nextFreeHierarchyId();
    int nextFreeAsId();
    int nextSubnetOrLinkId();
    int nextWeatherId();
    int nextSpecialLinkId() { return ++m_specialLinkIdCounter; }
    int nextNetworkOrderNumber() { return ++m_networkOrderCounter; }
    void releaseComponentId(int id);
    void releaseGsmCellId(int id);
    void releaseAsId(int id);
    void dropLastAsId();
    const QList<int> &releasedComponentIds() const { return m_releasedDeviceIds; }

    // Removal.
    void removeComponent(SAbstractComponent *component);
    void removeNode(SNode3D *device);
    void removeSwitch(SSwitch3D *sw);
    void removeSubnet(SSubnet3D *subnet);
    void removeLink(SLink3D *link);
    void removeHierarchy(SHierarchy *hierarchy);
    void removeAnnotation(SAnnotation *annotation);
    void removeApplicationLink(SAbstractLink *application);
    void removeWaypoint(SWayPoint *waypoint, bool force = false);
    void interfaceDestroyed(SInterface *interface);
    // A listed device that may have no link left (its last link went).
    void noteMaybeUnlinked(SNode3D *device);
    // A join refused before its link was built leaves the devices as the
    // built link's removal would: every listed device without links, the
    // refused one included, hangs on the default wireless subnet again.
    void settleRefusedJoin(SNode3D *device);

    // ---- removal, topology queries and selection ----
    // Weather numbers are never handed back: waypoints and records name a
    // pattern by its number, so a new pattern never repeats a live one.
    void removeWeather(SWeather3D *pattern);
    // Takes the pattern out of the list and its scene without deleting it,
    // so that an editor can put it back; the caller owns it then. False
    // when the pattern is not listed.
    bool takeWeather(SWeather3D *pattern);
    // The links a run added, in order; the scenario's clean-up removes them.
    const QList<SLink3D *> &runLinks() const { return m_runLinks; }
    void addRunLink(SLink3D *link);
    // Every run link from sourceId to destinationId (that direction only).
    void removeRunLinksBetween(int unused, int sourceId, int destinationId);
    // Every link added during a run.
    void removeTransientLinks();
    // The batch-experiment rows, made on first use; the scenario owns them.
    QList<SBatchExperimentRow *> &batchExperiments();
    // The first link between the two ids, in either direction; null if none.
    SLink3D *findLinkBetween(int firstId, int secondId) const;
    // The first link leaving the device at that source-end number.
    SLink3D *findLinkFromInterface(int deviceId, int endNumber) const;
    // The unit direction in which the device's link on that interface
    // leaves it; (1, 0, 0) when it has none or an end is missing.
    SVector3 linkDirectionAt(int deviceId, int interfaceIndex) const;
    // The first subnet whose member table holds the device id.
    SSubnet3D *subnetContainingNode(int deviceId) const;
    // The network of the subnet at that position: the run-time address when
    // it has one, else the designed one; "Invalid address" past the end.
    QString subnetAddressText(int position) const;
    SSubnet3D *findLink16Subnet() const;
    bool hasPedestrianMobilityNode() const;
    // Applications join default devices and ATM end systems only.
    static bool isApplicationAllowed(const SAbstractComponent *first, const SAbstractComponent *second);
    // Appends the selection of every hierarchy's scene, hierarchy by hierarchy.
    void selectedComponents(QList<SAbstractComponent *> &list) const;
    // Makes exactly these components the canvas selection.
    void selectComponents(const QList<SAbstractComponent *> &components);
    // Deletes the selection of the current hierarchy's scene when it is shown.
    void deleteSelection();
    // 0 while a cut is in progress (the counter stays); else the lowest
    // released id, else the next one; ids a device holds are skipped.
    int nextFreeGsmCellId();

private:
    // Redraws the batch-experiment pane from the current scenario's rows.
    void rebuildBatchTable();
    // Look-ups keyed by ids, built from the link and subnet lists when first
    // asked after a change: each keeps what the list walk finds first.
    struct TopologyIndex
    {
        quint64 version = ~quint64(0);
        qsizetype linkCount = -1;
        qsizetype subnetCount = -1;
        QHash<quint64, SLink3D *> byPair;
        QHash<quint64, SLink3D *> bySourceEnd;
        // Per device id, the links with an end there, in list order, with
        // what the direction look-up reads of them: kept here, a look-up
        // touches no link or interface.
        struct End
        {
            int source = 0;
            int destination = 0;
            int sourceIndex = 0;
            int destinationIndex = 0;
            bool pointToPoint = false;
        };
        QHash<int, QVarLengthArray<End, 2>> byEnd;
        quint64 indexEdits = 0;
        quint64 endEdits = 0;
        QHash<int, SSubnet3D *> subnetOfMember;
        bool subnetsKnown = false;
        quint64 memberEdits = 0;
    };
    mutable TopologyIndex m_topologyIndex;
    const TopologyIndex &topologyIndex(bool withSubnets) const;
    QList<SBatchExperimentRow *> *m_batchExperiments = nullptr;

public:

    // Services and state.
    SConfigGlobal *configGlobal();
    void setConfigGlobal(SConfigGlobal *settings);
    SHierarchy *rootHierarchy() const;
    QPointer<SHierarchy> currentHierarchy() const { return m_currentHierarchy; }
    void setCurrentHierarchy(SHierarchy *hierarchy);
    SGuiStates *guiStates() const { return m_guiStates.get(); }
    SGuiControls *guiControls() const { return m_guiControls.get(); }
    SEventProcessor *eventProcessor() const { return m_eventProcessor.get(); }
    SSubnetAddressManager *subnetAddressManager() const { return m_addressManager.get(); }
    SRouterModelLibrary *routerModelLibrary();
    // The library when something has asked for it; a save writes no
    // library nobody loaded.
    SRouterModelLibrary *loadedRouterModelLibrary() const { return m_routerModelLibrary.get(); }
    // Drops the library so that the next use reads the files again: after
    // another scenario's editor rewrote them, this scenario's older copy
    // must not write them back.
    void forgetRouterModelLibrary();

    // Positions after loading.
    void refreshNodeDisplayPositions(bool once = false);
    void applyPendingPedestrianPlacement();

    // File state.
    bool isModified() const { return m_modified; }
    void setModified(bool modified);
    QString fileName() const { return m_filePath; }
    void setFileName(const QString &path);
    void setTabTitle(const QString &name);
    QString tabTitle() const { return m_tabTitle; }
    // Never saved under a name of its own.
    bool isUntitled() const { return m_filePath.startsWith(QLatin1String("untitled")); }
    bool isUntitledAndClean() const;
    QString recordedAnimationFile() const { return m_recordedAnimationFile; }
    void setRecordedAnimationFile(const QString &name) { m_recordedAnimationFile = name; }
    QString traceFilePath() const { return m_recordedAnimationFile; }
    void writeErrorLog(const QString &message);
    void closeErrorLog();
    void loadPreferences();
    bool hoverWhileAnimating() const { return m_hoverWhileAnimating; }
    bool isLoadedFromFile() const { return m_loadedFromFile; }
    void setLoadedFromFile(bool on) { m_loadedFromFile = on; }
    bool isInteractive() const { return m_interactive; }
    void setInteractive(bool on) { m_interactive = on; }
    bool isCorrectedWhileLoading() const { return m_correctedWhileLoading; }
    void setCorrectedWhileLoading(bool on) { m_correctedWhileLoading = on; }
    bool isIncompleteSave() const { return m_incompleteSave; }
    void setIncompleteSave(bool on) { m_incompleteSave = on; }
    // Set by the writer when an application parameter still reads
    // "[Required]" or "[please specify]": the saved file needs more work, so
    // the scenario stays modified.
    bool hasUnspecifiedRequiredValues() const { return m_unspecifiedRequiredValues; }
    void setHasUnspecifiedRequiredValues(bool on) { m_unspecifiedRequiredValues = on; }
    bool isSimulatorRunning() const { return m_deleteWhenRunEnds; }
    void setDeleteWhenRunEnds(bool on) { m_deleteWhenRunEnds = on; }
    bool isFederationJoined() const { return m_federationHandle != 0; }

    // True while the destructor tears the scenario down.
    bool isBeingDestroyed() const { return m_beingDestroyed; }
    // From the moment the scenario starts to go (its root hierarchy's
    // destruction, or its own) removing an element hands back no ids,
    // links no device to the default subnet, renumbers no network and
    // renames no interface: everything left goes too.
    void markClosing();
    bool isClosing() const { return m_closing; }
    // A hierarchy that is being destroyed leaves the hierarchy list.
    void forgetHierarchy(SHierarchy *hierarchy);

public slots:
    void HLAtick() {}
    void slotDeleteScenario();

private:
    void openBatchErrorLog();

    QList<SNode3D *> m_nodes;
    QHash<int, SNode3D *> m_nodeIndex;
    QList<SSwitch3D *> m_switches;
    QList<SSubnet3D *> m_subnets;
    QList<SLink3D *> m_links;
    QList<SLink3D *> m_runLinks;
    // Written for every placed device and read only when listed or an
    // element leaves it, so entries are first appended, in order, and put
    // in the index when it is next read: a sorted insert per placed device
    // walked a tree far larger than the cache.
    mutable QMap<QString, QPointer<SAbstractComponent>> m_componentIndex;
    mutable QList<std::pair<QString, QPointer<SAbstractComponent>>> m_componentIndexPending;
    void settleComponentIndex() const;
    // The keys each component was indexed under, so that taking one out
    // needs no walk of the index (closing a scenario takes out every link).
    // Nearly every component has one key, held in place: a list per
    // component would be one more heap block per element to make and free.
    struct ComponentKeys
    {
        QString first;
        QList<QString> more;
        bool hasFirst = false;
        bool contains(const QString &key) const { return (hasFirst && first == key) || more.contains(key); }
    };
    mutable QHash<const SAbstractComponent *, ComponentKeys> m_componentKeys;
    QList<QPointer<SAnnotation>> m_annotations;
    QList<QPointer<SAbstractLink>> m_applicationLinks;
    QList<QPointer<SHierarchy>> m_hierarchies;
    QSet<int> m_hierarchyIds; // see addHierarchy
    QPointer<SHierarchy> m_currentHierarchy;
    QList<QPointer<SGroupData>> m_groups;
    // Type code -> registered components in order of registration. A
    // removed entry leaves a null hole, so that taking one out needs no
    // scan; the holes are squeezed out before a list is handed out and
    // whenever they make up half of it.
    mutable QMap<int, QList<SAbstractComponent *>> m_typeRegistry;
    mutable QHash<int, qsizetype> m_registryHoles;
    // Every element in the type registry carries this serial with its type
    // code and position (see SAbstractComponent); the serial is this
    // scenario's own, so an element that outlives a scenario is never taken
    // for registered with another one.
    quint64 m_registrySerial = 0;
    static quint64 s_registrySerials;
    bool isRegistered(const SAbstractComponent *component) const;
    void compactRegistry(int type) const;

    std::unique_ptr<SGuiStates> m_guiStates;
    std::unique_ptr<SGuiControls> m_guiControls;
    std::unique_ptr<SEventProcessor> m_eventProcessor;
    std::unique_ptr<SSubnetAddressManager> m_addressManager;
    std::unique_ptr<SRouterModelLibrary> m_routerModelLibrary;
    SConfigGlobal *m_configGlobal = nullptr;

    bool m_loadedFromFile = false;
    QString m_filePath;
    QString m_tabTitle;
    QString m_recordedAnimationFile;
    int m_mobilityGroupCounter = 0;
    int m_deviceIdCounter = 0;
    int m_subnetOrLinkIdCounter = 0;
    int m_gsmCellIdCounter = 0;
    int m_hierarchyIdCounter = -1;
    int m_asIdCounter = 0;
    QList<int> m_releasedDeviceIds;
    QList<int> m_releasedGsmCellIds;
    QList<int> m_releasedHierarchyIds;
    QList<int> m_releasedAsIds;
    int m_specialLinkIdCounter = 0;
    int m_weatherIdCounter = -1;
    int m_networkOrderCounter = 0;
    bool m_modified = false;
    bool m_interactive = true;
    QFile m_errorLogFile;
    QTextStream m_errorLogStream;
    QString m_errorLogName = QStringLiteral("ErrorLog.txt");
    bool m_correctedWhileLoading = false;
    bool m_incompleteSave = false;
    bool m_unspecifiedRequiredValues = false;
    bool m_deleteWhenRunEnds = false;
    bool m_hoverWhileAnimating = false;
    int m_federationHandle = 0;
    bool m_beingDestroyed = false;
    bool m_closing = false;
    bool m_positionsReapplied = false;
    quint64 m_topologyVersion = 0;
    // Devices and switches whose links changed since the last membership
    // refresh, complete up to m_renameTrackedVersion: while that is the
    // topology version, a refresh after a link change renames only their
    // interfaces instead of those of every device.
    QList<QPointer<SAbstractComponent>> m_renamePending;
    quint64 m_renameTrackedVersion = 0;
    void noteTopologyChangeAt(SAbstractComponent *first, SAbstractComponent *second);
    void refreshMembershipsAfterLinkChange();
    void refreshSubnetsAndRegistry(bool tracked);

    // ---- membership index ----
    // Kept in step with the link and device lists, so that a subnet's
    // member set comes from its own links and a refresh after one change
    // looks only at the ids that change touched, not at every link.
    friend class SSubnet3D;
    using LinkMembership = SLinkMembership;
    // How often this scenario lists the link (its entry is indexed while
    // the count is above 0); kept in the link.
    int linkUses(const SLink3D *link) const;
    void indexLinkMembership(SLink3D *link);
    void takeListedLink(SLink3D *link);
    QHash<int, int> m_subnetOrderNumbers;
    // Every listed plain device (type 0) without links is among these, so
    // that a removal hands the default subnet only them, in the order of
    // the device list (the order the devices were added in). Noting a
    // registered device appends it, with no look-up in a table of every
    // device; repeats, devices gone and devices linked again are squeezed
    // out whenever the list has doubled.
    QList<QPointer<SNode3D>> m_maybeUnlinked;
    qsizetype m_maybeUnlinkedSqueezed = 0;
    void noteUnlinkedCandidate(SNode3D *device);
    // Keeps each registered device without links once, in registry order.
    void squeezeUnlinkedCandidates();
    void attachUnlinkedDevices();
    void unindexLinkMembership(SLink3D *link);
    void touchHub(int key);
    // Device ids with at least one link whose other end is not the hub
    // with that order number.
    int deviceLinksAwayFrom(int id, int orderNumber) const
    {
        const DeviceRecord *record = m_deviceRecords.find(id);
        return record ? record->ends - record->endsTowards(orderNumber) : 0;
    }
    quint64 hubVersion(int orderNumber) const { return m_hubVersions.value(orderNumber); }
    QHash<int, QSet<SLink3D *>> m_hubLinks;
    QHash<int, QHash<int, int>> m_hubMemberCounts;
    QHash<int, quint64> m_hubVersions;
    quint64 m_hubVersionCounter = 0;
    // What the scenario keeps per device id, in one record: a link change or
    // a placed device reads and writes most of it at once, and one table per
    // item cost a cache miss each once a scenario outgrows the caches.
    struct DeviceRecord
    {
        // Listed devices (nodes and switches) with this id.
        int listed = 0;
        // Listed devices with this id that the default subnet takes when
        // they have no other link (every kind but ATM devices and
        // satellites).
        int plain = 0;
        // Link ends at a device (type 0) with this id, all and per network
        // order number across: a few kept inline, a table once there are
        // many. Kept small: records are paged by id, 512 to a page.
        int ends = 0;
        int fewCount = 0;
        std::pair<int, int> fewKeys[2] = {};
        QHash<int, int> manyKeys;
        // Its links, each once. Most devices have one link, held in place:
        // a heap block per linked device cost more than the larger record.
        QVarLengthArray<SLink3D *, 1> links;
        int endsTowards(int orderNumber) const;
        void countTowards(int orderNumber, int delta);
        bool isEmpty() const
        {
            return listed <= 0 && plain <= 0 && ends <= 0 && links.isEmpty() && fewCount == 0 && manyKeys.isEmpty();
        }
    };
    // The records by id. Ids are handed out from 1 upward, so most of them
    // sit in a vector at their id, where neighbouring devices share cache
    // lines and a look-up costs no probe of a table far larger than the
    // cache; an empty record there is an absent one. Other ids (zero,
    // negative or far beyond the rest, as a file may give) go to a table.
    class DeviceRecordTable
    {
    public:
        DeviceRecord *find(int id)
        {
            if (isDense(id)) {
                DeviceRecord *record = denseSlot(id);
                return record && !record->isEmpty() ? record : nullptr;
            }
            auto it = m_sparse.find(id);
            return it == m_sparse.end() ? nullptr : &*it;
        }
        const DeviceRecord *find(int id) const { return const_cast<DeviceRecordTable *>(this)->find(id); }
        // The record of the id, made empty when absent.
        DeviceRecord &obtain(int id);
        // Drops the record of the id, as found by the caller, once nothing
        // is kept in it.
        void squeeze(int id, DeviceRecord &record);
        void clear()
        {
            m_pages.clear();
            m_pages.shrink_to_fit();
            m_sparse.clear();
        }

    private:
        // Far enough for any id a scenario hands out, near enough that the
        // pages stay a few megabytes at most. Pages, so that growing never
        // moves the records made before.
        static constexpr int kDenseIds = 1 << 16;
        static constexpr int kPageBits = 9;
        static bool isDense(int id) { return id > 0 && id < kDenseIds; }
        DeviceRecord *denseSlot(int id) const
        {
            const size_t page = size_t(id) >> kPageBits;
            return page < m_pages.size() && m_pages[page] ? &m_pages[page][id & ((1 << kPageBits) - 1)] : nullptr;
        }
        std::vector<std::unique_ptr<DeviceRecord[]>> m_pages;
        QHash<int, DeviceRecord> m_sparse;
    };
    DeviceRecordTable m_deviceRecords;
    bool isPlainDeviceId(int id) const
    {
        const DeviceRecord *record = m_deviceRecords.find(id);
        return record && record->plain > 0;
    }
    // Ids whose membership of the default subnet may have changed since the
    // last refresh; complete while m_renameTrackedVersion is current.
    QList<int> m_memberPending;
    // Set when the interface registry may no longer list exactly the
    // interfaces of the devices; rebuilt when next read.
    mutable bool m_interfaceRegistryStale = false;
    void ensureInterfaceRegistry() const;
    void refreshDefaultMembership(bool tracked);

    // ---- device kinds and hierarchies (look-ups used by placement and
    // the web-server clean-up of applications) ----
public:
    // The scenario's current number of mobility groups.
    int mobilityGroupCount() const { return m_mobilityGroupCounter; }
    // Whether an interface of the scenario already has the address.
    bool interfaceAddressExists(const QString &address) const;
    // The interface at a link end whose address text is exactly the text.
    SInterface *findLinkEndByName(const QString &address) const;

    // ---- look-ups the scenes use (scene core) ----
public:
    // The simulator's link code as a link kind: 0 WiredLink, 1 WirelessLink,
    // 2 RuntimeAtmLink, 3 CoverageLink, anything else RuntimeLink.
    static SComponentKind linkTypeFromCode(const QString &text);
    // Whether one of the scenario's hierarchies has a scene with that id.
    bool hasScene(int sceneId) const;
    // A new scene for the root hierarchy, shown in the scenario's tab; after
    // loading or creating the scenario.
    void createRootScene();

    // ---- weather patterns (owned; deleted with the scenario) ----
public:
    const QList<QPointer<SWeather3D>> &weatherPatterns() const { return m_weatherPatterns; }
    void addWeatherPattern(SWeather3D *pattern);

private:
    QList<QPointer<SWeather3D>> m_weatherPatterns;

    // ---- ground and scene coordinates ----
public:
    // The display position an element is to take: an element that stays on
    // the ground is put on the terrain of this scenario's scenes (at
    // altitude 0 without terrain files), and its 3D models in the root scene
    // turn to face the move and, on a latitude/longitude terrain, lean with
    // the ground. An unusable ground answer leaves the position as given and
    // turns nothing.
    SVector3 alignToGround(const SVector3 &position, SAbstractPoint *element) const;
    // Scenario coordinates (metres, or latitude and longitude in degrees)
    // as display coordinates of the root scene, measured from the terrain
    // centre; the altitude is kept.
    SVector3 toSceneCoordinates(double a, double b, double altitude);
    // The parts of the resource cache's answers that count: exactly six
    // finite numbers (ground point, normal) and at least three numbers whose
    // first three are finite (a model's direction).
    static bool readGroundAnswer(const QString &answer, SVector3 &ground, SVector3 &normal);
    static bool readDirectionAnswer(const QString &answer, SVector3 &direction);

    // ---- load cancellation and emulation settings (scenario loader) ----
public:
    // Set by the progress dialog's cancel request; the loader polls it.
    bool isLoadAborted() const { return m_loadAborted; }
    void setLoadAborted(bool on) { m_loadAborted = on; }
    // The advanced emulation settings, created on first use.
    SKelioAdvancedEmulationData *advancedEmulationData();
    QString packetSnifferCommand() const { return m_packetSnifferCommand; }
    void setPacketSnifferCommand(const QString &command) { m_packetSnifferCommand = command; }
    // The working and the committed virtual node mappings, created on first use.
    SKelioVirtualNodeData *virtualNodeData();
    SKelioVirtualNodeData *committedVirtualNodeData();
    // ALE networks: name -> member texts.
    QHash<QString, QStringList> aleNetworks() const { return m_aleNetworks; }
    void setAleNetworks(const QHash<QString, QStringList> &networks) { m_aleNetworks = networks; }
    // The node group with that id, appended to the group list when absent.
    SNodeGroup *getOrCreateNodeGroup(int id);

private:
    bool m_loadAborted = false;
    QHash<QString, QStringList> m_aleNetworks;
    QString m_packetSnifferCommand;
    // shared_ptr keeps the deleter of the complete type made where created.
    std::shared_ptr<SKelioAdvancedEmulationData> m_advancedEmulationData;
    std::shared_ptr<SKelioVirtualNodeData> m_virtualNodeData;
    std::shared_ptr<SKelioVirtualNodeData> m_committedVirtualNodeData;
    // ---- node groups ----
public:
    // The scenario's node groups in order of creation; the list owns them.
    SNodeGroupList &nodeGroups() { return m_nodeGroups; }
    const SNodeGroupList &nodeGroups() const { return m_nodeGroups; }
    // Every node group's pending settings into its members (after a load).
    void applyNodeGroupSettings();
    // Every node group places its members again (after a device went).
    void reapplyNodeGroupMembers();
    // Every node group holding the device recomputes its area.
    void refreshNodeGroupAreas(int deviceId);
    // Removes the placement group at that position with every device and
    // switch among its members; a position outside the list does nothing.
    void removeGroup(int position);
    // Gives a device without its own NODE-PLACEMENT the scenario level's,
    // else "FILE"; false when it had one.
    bool applyDefaultNodePlacement(SAbstractComponent *device);

private:
    SNodeGroupList m_nodeGroups;
    // A removed device leaves its placement group, whose remaining members
    // are placed again by the group's stored settings.
    void replaceGroupOfRemovedDevice(int deviceId);
    void reapplyNodeGroupsAfterRemoval();

    // ---- side files the loader reads (multicast, IPNE, repaired values) ----
public:
    // The first subnet whose address text equals text, or null.
    SSubnet3D *findSubnetByAddress(const QString &text) const;
    // The multicast-group editor that read the scenario's member file; the
    // scenario keeps it and deletes it with itself.
    void setMulticastEditor(SMulticast *editor);
    SMulticast *multicastEditor() const;
    // Group address -> memberships; null until first set.
    const SMulticastGroupTable *multicastGroupTable() const { return m_multicastGroupTable.get(); }
    SMulticastGroupTable *multicastGroupTable() { return m_multicastGroupTable.get(); }
    // Replaces the table by copies (groups with an empty address skipped).
    void setMulticastGroupTable(const SMulticastGroupTable &table);
    // The IPNE settings (owned), null when the scenario names no IPNE file.
    void setIpneConfiguration(SIpneConfiguration *holder);
    SIpneConfiguration *ipneConfiguration() const { return m_ipneConfiguration.get(); }
    // Keeps the scenario marked modified after a load that repaired a value.
    void setKeepModifiedAfterLoad(bool on) { m_keepModifiedAfterLoad = on; }
    bool keepModifiedAfterLoad() const { return m_keepModifiedAfterLoad; }

private:
    QPointer<SMulticast> m_multicastEditor;
    std::shared_ptr<SMulticastGroupTable> m_multicastGroupTable;
    std::shared_ptr<SIpneConfiguration> m_ipneConfiguration;
    bool m_keepModifiedAfterLoad = false;

    // ---- placement groups, highest node id, antenna models, weather look-up
    // and the display settings file flag (scenario loader) ----
public:
    // Names an unnamed group "Group<c>"; a group numbered -1 joins the first
    // later placement group of its kind, or else is appended; any other is
    // inserted after the position groups. Kind 3 raises NUM-MOBILITY-GROUPS.
    // False when the group was merged (the caller keeps it).
    bool addGroup(SGroupData *group);
    // The highest node id in use; new node ids are counted from it.
    int highestNodeId() const { return m_deviceIdCounter; }
    void raiseHighestNodeId(int id)
    {
        if (id > m_deviceIdCounter)
            m_deviceIdCounter = id;
    }
    // Created empty on first use; never null.
    SAntennaModelHandler *antennaModelHandler();
    // Installs the handler (taken over); the one it replaces is released
    // with its models.
    void setAntennaModelHandler(SAntennaModelHandler *handler);
    // The first weather pattern with that pattern number, or null.
    SWeather3D *weatherById(int patternId) const;
    void addWeather(SWeather3D *pattern) { addWeatherPattern(pattern); }
    bool hasDisplaySettingsFile() const { return m_hasDisplaySettingsFile; }
    void setHasDisplaySettingsFile(bool on) { m_hasDisplaySettingsFile = on; }

private:
    std::shared_ptr<SAntennaModelHandler> m_antennaModelHandler;
    bool m_hasDisplaySettingsFile = false;

    // ---- file state and alerts ----
public:
    // Reads the configuration file into this scenario under that path (the
    // tab is left alone), then hangs every device that is linked to nothing
    // on the default wireless subnet. The loader's answer is returned
    // whatever the second step did; the loader's exceptions pass through.
    bool loadFromFile(const QString &path);

    // Recording a run: the decoder hands each live line over from the
    // reader thread, under the link state's lock, while the file is open.
    // A file that cannot be opened is reported and nothing is recorded.
    void openRecordFile(const QString &fileName);
    // Writes the line without its leading decimal number word, if it has
    // one, and a line break; no flush (the end of the run flushes).
    void writeRecordLine(QStringView line);
    void closeRecordFile();
    QString recordFileName() const { return m_recordFile.fileName(); }
    bool isRecordFileOpen() const { return m_recordFile.isOpen(); }

    // Plays back a recorded animation file in this scenario; false when the
    // file cannot be played, with the reason in the error log pane.
    bool openRecordedAnimation(const QString &fileName);
    // Gives the scenario fresh scenario-level settings and a reader of the
    // recorded file (replacing any earlier one); true when the file's
    // initialization part was found and more lines follow it.
    bool openRecordedFile(const QString &fileName);
    // Ends the reader at once; the scenario's destructor starts with it.
    void closeRecordedFile();
    class SRecordedFileReader *recordedFileReader() const;

private:
    QPointer<class SRecordedFileReader> m_recordedFileReader;

public:

    // The display settings file beside the configuration file, named after
    // its base name; empty for an untitled scenario, which writes none.
    QString displaySettingsFilePath() const;
    bool writeDisplaySettings();

    // Alerts, in the order they were made; the scenario owns them.
    const QList<SSimulationAlert *> &alerts() const { return m_alerts.items; }
    // The first alert of that name, ignoring case; null if none.
    SSimulationAlert *findAlert(const QString &name) const;
    // Takes the alert over and gives it its row in the alerts pane.
    void addAlert(SSimulationAlert *alert);
    // An alert was edited. Alerts live with the scenario only (nothing
    // reads an alerts file), so there is nothing to write.
    void alertChanged(SSimulationAlert *alert);
    // The simulator splits the definition at commas, so an alert with a
    // comma or a line break in a field is never sent; the error log pane
    // names the field instead.
    void sendAlert(SSimulationAlert *alert);
    // At a run's start: every value cell back to level 0 and "0", and every
    // definition sent again to the new simulator process.
    void resetAlerts();
    // Removes the alert whose value cell is the item and tells the
    // simulator; nothing when no alert has that cell.
    void removeAlertForItem(QTableWidgetItem *item);
    // Tells the simulator to drop the alert as it was last sent (before a
    // rename defines it under its new name); the alert itself stays.
    void sendAlertRemoval(SSimulationAlert *alert);

private:
    // Flushes and closes the record file; the decoder calls it through the
    // recording outlet at the run's end, holding the outlet's lock.
    void finishRecordFile();
    // Sends the alert's fields in command order after the head ("0,0," to
    // define, "0,1," to remove); nothing, and an error line, when one of
    // them would break the command apart.
    void sendAlertCommand(const SSimulationAlert *alert, const QString &head) const;

    struct AlertList
    {
        QList<SSimulationAlert *> items;
        AlertList() = default;
        AlertList(const AlertList &) = delete;
        AlertList &operator=(const AlertList &) = delete;
        ~AlertList();
    };
    AlertList m_alerts;
    QFile m_recordFile;
    QTextStream m_recordStream;

    // ---- property tree, tree panel state and watch entries ----
public:
    // Rebuilds the left dock's tree from this scenario; nothing without the
    // dock.
    void buildPropertyTree();
    void resetPropertyPanel();
    // Sorts the device list itself by ascending id.
    void sortNodesById();
    // Forgets the tree items without deleting them: the tree now belongs to
    // another scenario's rebuild.
    void forgetTreeItems();

    void setNodesExpanded(bool on) { m_treeNodesExpanded = on; }
    void setConnectionsExpanded(bool on) { m_treeConnectionsExpanded = on; }
    void setSubnetsExpanded(bool on) { m_treeSubnetsExpanded = on; }
    bool isNodesExpanded() const { return m_treeNodesExpanded; }
    bool isConnectionsExpanded() const { return m_treeConnectionsExpanded; }
    bool isSubnetsExpanded() const { return m_treeSubnetsExpanded; }
    // The state of a device's item (index -1) or of its interface item.
    void setItemExpanded(const SAbstractComponent *component, int index, bool expanded);
    bool isItemExpanded(const SAbstractComponent *component, int index) const;
    void setSelectionPath(const QString &path) { m_treeSelectionPath = path; }
    QString selectionPath() const { return m_treeSelectionPath; }

    void addDynamicTree(QTreeWidgetItem *parent, SDHierarchy *tree);
    void addDynamicLevelItem(QTreeWidgetItem *parent, SDLevel *level);
    SConfigTreeItem *dynamicRootItem() const { return m_treeDynamicRoot; }
    // The item of the first level named "node"; it follows the level, which
    // owns its item and may be removed by the simulator.
    SConfigTreeItem *dynamicNodeItem() const;

    void selectNodeItem(SNode3D *device);
    void selectLinkItem(SLink3D *link);
    void selectSubnetItem(SSubnet3D *subnet);

    const QList<SConfigTreeItem *> &nodeItems() const { return m_treeNodeItems; }
    const QList<SConfigTreeItem *> &interfaceItems() const { return m_treeInterfaceItems; }
    const QList<SConfigTreeItem *> &queueItems() const { return m_treeQueueItems; }
    const QList<SConfigTreeItem *> &subnetItems() const { return m_treeSubnetItems; }
    const QList<SConfigTreeItem *> &linkItems() const { return m_treeLinkItems; }

    // Created empty on first use.
    QList<SWatchEntry *> &watchEntries();
    SWatchEntry *findWatchEntry(const SDLevel *level) const;
    // Null when the level is watched already; the simulator is asked for
    // the level's values once.
    SWatchEntry *addWatchEntry(SDLevel *level);
    void removeWatchEntry(SDLevel *level);
    void removeWatchEntryForItem(const QTableWidgetItem *item);
    void clearWatchEntries();

private:
    struct SWatchListDeleter
    {
        void operator()(SWatchList *list) const;
    };
    struct TreeExpansion
    {
        const SAbstractComponent *component;
        int index;
        bool expanded;
    };
    void removeWatchEntryAt(qsizetype position);
    bool m_treeNodesExpanded = false;
    bool m_treeConnectionsExpanded = false;
    bool m_treeSubnetsExpanded = false;
    // In the order the states were first stored, with the look-ups a
    // rebuild makes per device beside them.
    QList<TreeExpansion> m_treeExpansions;
    QHash<QPair<const SAbstractComponent *, int>, qsizetype> m_treeExpansionAt;
    QHash<const SAbstractComponent *, qsizetype> m_treeFirstExpansionOf;
    QString m_treeSelectionPath;
    QList<SConfigTreeItem *> m_treeNodeItems;
    QList<SConfigTreeItem *> m_treeInterfaceItems;
    QList<SConfigTreeItem *> m_treeQueueItems;
    QList<SConfigTreeItem *> m_treeSubnetItems;
    QList<SConfigTreeItem *> m_treeLinkItems;
    SConfigTreeItem *m_treeDynamicRoot = nullptr;
    QPointer<QObject> m_treeDynamicNodeLevel;
    std::unique_ptr<SWatchList, SWatchListDeleter> m_watchList;

    // ---- run-time registries, run state and return to design ----
public:
    // Drops the registry entry of an object that is being destroyed with
    // its element; the object itself is not deleted.
    void forgetVisualizationObject(SVisualizationObject *object) { removeVisualizationObject(object); }
    // The coverage switch of a device as source or destination end, passed
    // to the drawing of its links of that type in every scene.
    void setSourceCoverage(int deviceId, int typeCode, bool shown);
    void setDestinationCoverage(int deviceId, int typeCode, bool shown);
    // Every member of the subnet, in member-list order, as source end.
    void setMembersCoverage(SSubnet3D *subnet, int typeCode, bool shown);

    // Simulation time reached by the animation and the step state; they
    // live on the event processor, which the reader and the drain share.
    void setCurrentSimulationTime(qint64 ns);
    void setCurrentSimulationTimeString(const QString &text);
    QString currentSimulationTimeString() const;
    // The time text read as a number; 0 when it is not one.
    qint64 currentSimulationTime() const;
    void setStepEventCount(int count);
    int stepEventCount() const;
    void setStepEndTime(qint64 ns);
    qint64 stepEndTime() const;
    void stopEventQueue();

    // Wall clock of the current run, in milliseconds.
    void startRunTimer();
    void resetRunTimer();
    void pauseRunTimer();
    void resumeRunTimer();
    qint64 elapsedRunTime() const;

    void setSelectionCoordinates(double x, double y, double z);
    SVector3 selectionCoordinates() const;

    // Metric definitions and values by metric id; the first record of an
    // id is kept.
    QMap<int, SScenarioMetric> &dynamicStatistics();
    // "<count><unit>", the unit one of MS, S, M, H, D; "100MS" at first.
    QString dynamicStatisticsInterval() const;
    void setDynamicStatisticsInterval(const QString &interval);
    QMap<int, SMetricRecord> &metricValues();
    void addMetricValue(const SMetricRecord &record);
    void addMetricDefinition(const SScenarioMetric &metric);

    // Set-effect records of the run, oldest first: the record's five values.
    void addEffect(const QString &recordText);
    // Of the five newest effects, newest first, those whose first, second
    // and fourth values are the given ones.
    void findEffects(QList<SAnimationEffect> &out, int first, int second, int fourth) const;
    void addAnimationEffect(const QString &recordText) { addEffect(recordText); }
    void recentAnimationEffects(QList<SAnimationEffect> &out, int first, int second, int fourth) const
    {
        findEffects(out, first, second, fourth);
    }
    qsizetype animationEffectCount() const;
    // The links add-link records made during a live run (coverage links
    // aside), in order; each is listed among the links as well.
    void addAnimationLink(SLink3D *link);
    // Every such link from sourceId to destinationId (that direction only)
    // leaves both lists and is deleted.
    void removeAnimationLinks(int sourceId, int destinationId);
    // Every link records made, before a new run's records arrive.
    void removeAllAnimationLinks();
    // Removes and deletes a link a run made. Its devices left without
    // links hang on the default subnet again, as before the run: a wired
    // run link took them off it.
    void removeRunLink(SLink3D *link);
    // A delete-link text "layer code source destination time": every scene
    // drops its first line left without its link that matches layer, type
    // (code 0 standing for a point-to-point link too), source and
    // destination. Lines of links still listed are never taken.
    void removeLinkEventObjects(const QString &text);
    // The first subnet, in list order, whose members include the device.
    SSubnet3D *subnetOfMember(int deviceId) const;

    // A record typed by the user, queued as if the simulator had sent it:
    // the text, or what follows its first word when that word is "test" in
    // any case. A text that decodes to no event queues nothing.
    void injectTestRecord(const QString &text);
    void startBatchRun(const QString &option);
    // A batch experiment's run: marked as such; " -noninteractive " also
    // makes it non-interactive, playing through with live trace off.
    void beginBatchRun(const QString &runMode);

    // Broadcasts over the hierarchies; those without a scene or split
    // view are skipped.
    void setAutoRefreshAll(bool on);
    void updateAllViews();
    void setViewRefreshTime(int interval);
    void removeTransientObjects();
    void createQueueObjects();
    void removeTaggedObjects();
    void clearNodeAnimationItems();
    void broadcastCoverageCommand(int mode, const QString &text);
    void clearSubnetCoverage();
    void clearHeadsUpDisplay();

    // Coverage links of one layer (2 radio, 4 network, 8 every layer) leave
    // the link list and every scene.
    void removeCoverageLinks(int layer);
    // Drawn objects of the run, by id in ascending order (an id may hold
    // several); the scenario owns them.
    void addVisualizationObject(SVisualizationObject *object);
    // Takes out the one entry that holds the object; the object stays.
    void removeVisualizationObject(SVisualizationObject *object);
    // Detaches and destroys what is filed under the id and under every id
    // that begins with the id and "|": a group and its members, found as
    // one range of the order.
    void deleteVisualizationObjects(const QString &id);
    void removeVisualizationObjects(const QString &name) { deleteVisualizationObjects(name); }
    int visualizationObjectCount() const;
    void resetVisualization();
    // Snapshots of the run (display positions, queue counts and values).
    QList<SAnimationSnapshot> &animationSnapshots();
    void clearSnapshots();
    void restoreSnapshot(int position);
    void clearRunStateOfNodes();
    // Leaves the run: positions, pictures and views as designed, every
    // run-time link and drawn object gone, the scenario unmarked.
    void restoreDesignState();

private:
    void broadcastCoverageState(const QString &text, bool shown);
    struct RunState;
    std::shared_ptr<RunState> m_runState;
    RunState &runState() const;
};
