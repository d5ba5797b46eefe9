#pragma once

#include "ConfigFileParser/AddressMap.h"
#include "ConfigFileParser/PlacementRecords.h"
#include "Visualizer/Elements/SComponentKind.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QDomNode;
class QProcess;
class S3DVisualizerScenario;
class SAbstractComponent;
class SAbstractPoint;
class SAbstractPoint;
class SLink3D;
class SSDCustomTableWidgetPropEditor;
class SSatellite;
class SSubnet3D;
class SSubnetAddress;
class SSwitch3D;
class SHierarchy;
class SModVariableEntry;
class SVariable;
class SVariableOption;
struct NodeInput;

// The terrain description handed to the placement engine, with the
// boundary check the scenario asks for.
struct TerrainRecord
{
    TerrainData terrain;
    bool boundaryCheck = true;
};

// Side-file readers.
class SApplicationLink;
class SBackgroundTraffic;
class SFaults;
class SInterface;
struct SFileInputSideFileState;

// The loader of one ".config" file: caches it into its parameter store,
// groups the lines by name, indexes them for the file layer and numbers the
// network declarations in the address map.
class SFileInputHandler : public QObject
{
    Q_OBJECT

public:
    explicit SFileInputHandler(const QString &configFilePath, QObject *parent = nullptr);
    ~SFileInputHandler() override;

    // Loads the file into scenario; false on failure (reported here).
    virtual bool loadConfigurationFiles(S3DVisualizerScenario *scenario);

    // The scenario being filled (null before the load starts).
    S3DVisualizerScenario *scenario() const { return m_scenario; }
    // Binds the scenario for readers called outside a whole load.
    void attachScenario(S3DVisualizerScenario *scenario) { m_scenario = scenario; }
    // Whether the file read is the simulator's pre-parse output.
    bool usesPreParsedFile() const { return m_usesPreParsedFile; }

    // ---- load steps (a test hook sees each step number as it starts) ----
    // Every step of the load sequence reports its number here first.
    void recordStep(int step);
    // Starts a step (recording it); false once a roll-back has ended the load.
    bool beginStep(int step);
    using StepRecorder = std::function<void(int step)>;
    // Installs the hook and returns the previous one (empty: none).
    static StepRecorder setStepRecorder(StepRecorder recorder);

    // Appends a line to the visualizer's error log (the parsing core's log
    // while there is no visualizer window).
    static void writeToErrorLog(const QString &text, bool isError = false);

    // ---- progress, cancellation and roll-back ----
    void setFileProgress(int percentage);
    // Lets pending GUI events run (at most every 50 ms) and throws
    // SFileIOException (code 1) when the user cancelled the load.
    void checkFileAbortStatus();
    // Off, checkFileAbortStatus does nothing: what the checks cost a load is
    // measured against a load without them. On by default.
    static void setAbortChecksEnabled(bool on);
    // Releases what the loader owns, leaves the file layer's reference to it
    // empty and empties the parameters of the scenario level, the nodes,
    // switches, subnets, links and interfaces. Runs at most once.
    void processRollBackLoadingForCrash();
    bool isRolledBack() const { return m_rolledBack; }
    // True while loadConfigurationFiles runs (the loader must not be deleted).
    bool isLoading() const { return m_loadDepth > 0; }

    // ---- simulator pre-parse ----
    // Whether the installed simulator offers the pre-parse; path receives
    // the executable ("<KELIO_HOME>/bin/kelio", empty when there is none).
    // Asked once per run.
    static bool miniParserExists(QString &path);
    // Test seams: forget the cached answer; shorten the 30 s time-outs.
    static void resetMiniParserAnswer();
    static void setPreParseTimeout(int milliseconds);

    // Sets every instance of -1 to 0 unless keepUnindexed is set.
    void intializeNodeInputInstances(bool keepUnindexed);

    // ---- qualifiers ----
    // Qualifier kinds of parseQualifiers.
    enum QualifierKind { QualifierNodeList = 0, QualifierNetworkList = 1, QualifierInterfaceList = 2 };
    // Classifies and expands a qualifier (trimmed in place); items must be
    // empty. sameNetwork and networkText are set for interface lists only.
    // Cached per trimmed text for the whole load.
    int parseQualifiers(char *qualifier, QStringList &items, bool *sameNetwork = nullptr,
                        QString *networkText = nullptr);
    int parseQualifiers(QByteArray &qualifier, QStringList &items, bool *sameNetwork = nullptr,
                        QString *networkText = nullptr);
    // Appends the node ids of a node list ("1 2 5 thru 7", "3,4"), then
    // empties text. Braces must be stripped first.
    static void calcNumberOfNodes(QString &text, QList<int> &ids);
    // Replaces items by the interface addresses the qualifier lists.
    static void findAllInterfaces(const QString &qualifier, QStringList &items);
    // Appends the entries whose keyword equals key (case-sensitive).
    static void paramsWithParticularKey(const QList<SModVariableEntry *> &entries,
                                        QList<SModVariableEntry *> &out, const QString &key);
    // The largest range a qualifier may expand to.
    static constexpr qint64 MaxQualifierRange = 100000;

    // ---- device- and scenario-wide retrieval ----
    // index -1: any line. level receives 1 (unqualified), 2 (node id),
    // 3 (network), 4 (interface) or 5 (router model); value is replaced
    // only when found. variable is not consulted.
    bool retriveParameterForGlobalLevel(const QString &keyword, int index, QString &value,
                                        const SVariable *variable, int &level, bool fallback);
    // device: a device, ATM device, switch or satellite (its id is the node
    // id). variable (may be null) is used for ROUTING-PROTOCOL-IPv6 only.
    bool retriveParameterForDeviceLevel(const SAbstractComponent *device, const QString &keyword, int index,
                                        QString &value, const SVariable *variable, int &level, bool fallback);
    // NETWORK-PROTOCOL of a node from its interfaces in the address map.
    bool addNodesNetworkProtocol(int nodeId, int &level, char *value, int size, bool &found);
    // Whether an option's value equals value (case ignored); null: false.
    static bool isValueAvaiableInOptions(const QList<SVariableOption *> *options, const QString &value);

    // ---- level existence tests ----
    // Whether the built dialog of typeKey holds keyword or an enclosing
    // keyed parameter of element.
    static bool parameterExistsAtThisLevel(const QString &typeKey, const QString &keyword,
                                           const QDomNode &element);
    // True when neither the "Device" nor the "Switch" dialog claims it.
    static bool parameterExistsAtThisAndOnlyAtThisLevel(const QString &keyword, const QDomNode &element);

    // ---- catalogue tests ----
    static bool isInvisibility(const SVariable *variable, const QString &typeKey);
    static bool isMacLayerParameter(const SVariable *variable);

    // ---- hierarchies ----
    // Reads every COMPONENT statement into nested hierarchies.
    void parseComponentStatement();
    // Devices that only a COMPONENT statement names (a designed device on
    // no subnet or link): made after the subnet and link pass, in id order,
    // so that the component pass gives them their parameters.
    void createHierarchyOnlyDevices();
    // The hierarchy whose statement lists member (a node id, "H<id>" or a
    // canonical network text); the scenario's root when none does.
    SHierarchy *findParentHierarchy(const QString &member) const;
    // The hierarchy an element belongs to by the statements (hierarchies by
    // "H<id>", subnets by their address text, others by id); never null
    // while the scenario has a root.
    SHierarchy *findParentHierarchy(const SAbstractComponent *element) const;
    // Moves router into the hierarchy of asNumber, made (under the root,
    // at the router's display position, AS-SYSTEM YES) when none has it.
    SHierarchy *createHierarchyForRouter(SAbstractPoint *router, int asNumber);
    // The same without a router to move or to take the position from; the
    // caller moves the router. parent is not used: a new hierarchy goes
    // where the statements place it.
    SHierarchy *createHierarchyForRouter(SHierarchy *parent, int asNumber);
    // The next token of text at or after position ('"' quotes, '=' a token
    // of its own); false only when position is already at the end.
    static bool nextQuotedToken(QString &out, const QString &text, int &position);
    // Moves each link into the hierarchy of its endpoints.
    void addLinksToRespectiveHierarchies();
    QMap<QString, int> &memberHierarchy() { return m_memberHierarchy; }
    const QMap<int, QSet<QString>> &hierarchyMembers() const { return m_hierarchyMembers; }
    QStringList &asNumberLines() { return m_asNumberLines; }

    // ---- scenario level and terrain ----
    // Reads the scenario-level keys; false (after its error-log line) when a
    // NODE-PLACEMENT or MOBILITY-GROUND-NODE value is refused.
    bool processConfigGlobalInfo();
    // The value of key for no node and no interface into buffer.
    static bool returnCurrentLine(const NodeInput *store, char *buffer, const char *key, int size);
    // One of the 17 group-mobility keys (case ignored).
    static bool isGroupMobilityParam(const QString &name);
    // An unindexed "MOBILITY-GROUP 0": the devices' default group number
    // (no group), which the writer states among the device defaults.
    static bool isDefaultGroupNumber(const QString &name, int instance, const QString &value);
    // The terrain files of the scenario's terrain data type, up to the first
    // missing one, and NUM-DEM-FILES / NUM-DTED-FILES.
    void findTerrainFileNames(S3DVisualizerScenario *scenario);
    // Stores the coordinate system and terrain extent, then the canvas bounds.
    void preprocessCoordinate(const QString &coordinateSystem, S3DVisualizerScenario *scenario);
    // corner: 0 south-west, 1 north-east (code 1 only); code 0 stores the
    // dimensions.
    static void coordinatePropertyInit(int code, double x, double y, double z, int unused1, int unused2, int corner,
                                       S3DVisualizerScenario *scenario);
    // Fills the placement engine's terrain record from the store, starting
    // the DEM or DTED reader; inconsistencies and reader refusals (code 3)
    // are logged, a corrupt value or a cancellation is thrown on.
    void terrainInitialize(TerrainRecord &record, const NodeInput *store);
    bool defaultSubnetHandled() const { return m_defaultSubnetHandled; }
    void setDefaultSubnetHandled(bool on) { m_defaultSubnetHandled = on; }

    // Reorders the cached lines so that the lines of one name stand together
    // (names in code-unit order, a name's later lines first); the SUBNET,
    // LINK and ATM-LINK slots keep the declarations in file order.
    bool groupLinesByName();
    // Maps each name to the first slot of its (last) run in the file layer's
    // index; the index is not emptied first.
    bool buildParameterIndex();

    const QString &configFilePath() const { return m_configFilePath; }
    NodeInput *nodeInput() const { return m_nodeInput.get(); }
    const AddressMap &addressMap() const { return m_addressMap; }
    const AddressMapNodeList &nodeIds() const { return m_nodeIds; }

    // One slot of the store, as it is (texts are not copied).
    struct LineRecord
    {
        char *rawLine = nullptr;
        char *prefixGroup = nullptr;
        char *qualifier = nullptr;
        char *name = nullptr;
        int32_t instance = -1;
        char *value = nullptr;
    };

    // ---- Devices, subnets, links, ATM elements and switches ----
    // Load step 12 before the component pass: ATM devices and switches of
    // the ATM-NODE and SWITCH lines, then the ATM-END-SYSTEM marks. True.
    bool parseNonDefaultNodes();
    // Builds the property dialog of every element kind once (sample elements).
    void generateTableWidgetVariableList();
    // With an element: the first table of each title of its dialog; without:
    // every table of the dialog cached for key (empty when none is cached).
    void getTableListFromDummy(const QString &key, SAbstractComponent *element,
                               QList<QPointer<SSDCustomTableWidgetPropEditor>> &tables);

    // The subnet, link and ATM pass (always true) and its reservation step.
    bool parseSubnetLinkInfo();
    bool preprocessSubnetAddressInfo();
    // head: the parameter name of an unqualified line, "[" and the qualifier
    // of a qualified one. False only for a line of the reader's own keyword
    // that failed.
    bool parseSubnetInfo(const char *head, int line, NodeInput *store);
    bool parseLinkInfo(const char *head, int line, NodeInput *store);
    bool parseATMInfo(const char *head, int line);
    // Throws SFileIOException (code 0) when the node list is not two ids.
    void createAtmLinks(const QString &value);
    bool createPointToPointLinks(SAbstractPoint *source, SAbstractPoint *destination, SSwitch3D *sourceSwitch,
                                 SSwitch3D *destinationSwitch, SLink3D *&link, NodeInput *store, int line);
    // True on its first call in the loader's life only.
    bool isDefaultOrShadowSubnet();
    bool isNodeAlreadyInserted(int nodeId) const;
    // The first registered network with (IPv4 network, mask) or (IPv6
    // network, prefix length) equal to the pair, case ignored.
    SSubnetAddress *getCorrectSubnetAddress(const QString &network, const QString &mask);

    // Subnet kind of a MAC protocol: satellite, bent-pipe, wired or wireless.
    static SComponentKind subnetType(const QString &macProtocol);
    // The subnet's MAC-PROTOCOL (qualified lines, router model, then the
    // unqualified line) and its kind; false (kind untouched) when none.
    bool getCorrectMacProtocolForSubnet(const QString &address, QString &macProtocol, int memberCount,
                                        const QString *secondAddress, const QList<int> &nodeIds,
                                        SComponentKind &kind, int size);
    bool searchMacProtocolFromNodeInputStruct(NodeInput *store, const QString &address, QString &macProtocol,
                                              int memberCount, const QString *secondAddress,
                                              const QList<int> &nodeIds, int size);
    // Network type of an address-map protocol code (8 "NONE" counts as IPv4).
    static int GetNetworkType(int protocolCode);
    bool setNetworkProtocolForComponent(SAbstractComponent *component, int networkType, int index);
    QPointer<SSwitch3D> switchExists(int nodeId) const;
    bool noLinkBetween(SAbstractComponent *container, SAbstractComponent *element) const;
    // The number of the scenario's links that end at the node (the node's
    // next interface index); false when there is no such node.
    bool GetInterfaceIndex(int nodeId, int &count);
    QString findInterfaceForNode(int nodeId, uint32_t ipv4Network, int unused, unsigned char *ipv6Network,
                                 int prefixLength, int subnetNetworkType, int nodeNetworkType);
    // The container and addressing of one subnet or satellite.
    struct SubnetJoin
    {
        SSatellite *satellite = nullptr;
        SSubnet3D *subnet = nullptr;
        SSubnetAddress *network = nullptr;
        bool dual = false;
        int firstFamily = 0;
        int secondFamily = 0;
        uint32_t ipv4NetworkA = 0;
        uint32_t ipv4NetworkB = 0;
        unsigned char ipv6NetworkA[16] = {};
        unsigned char ipv6NetworkB[16] = {};
        int prefixLengthA = -1;
        int prefixLengthB = -1;
    };
    // Joins a member to its subnet or satellite by a member link; true only
    // when a link was made.
    bool createInterfacesAndNodeUsingSubnetInfo(int nodeId, const SubnetJoin &join);

    // Adds the keys the catalogue marks issatellitekey="yes"; -1.
    int parseSatelliteNodeInfo(const QList<SVariable *> &variables, QSet<QString> &keys);
    // Gives the satellite every usable line whose qualifier ids hold one of texts.
    void parseMissedSatelliteParams(SSatellite *satellite, QSet<QString> texts);
    // Load step 20: every satellite of the node list from one re-read.
    void parseMissedSatellites();
    // Load step 21: group mobility for the members of every node group.
    void parseMissedInterfaces();

    // Load step 16: switch lines, VLAN tables, port identifiers and port
    // parameters; false when some port interface found no map entry.
    bool checkSwitchValidity();
    void addSwitchParam();
    void createVLanInfo(SSwitch3D *sw);

    // ---- Parameter retrieval and the component pass ----
    // Fills every element's parameters from the cached lines (load step 12).
    void parseConfigurationFile();
    // Test seam: the load steps the component pass stands on (cache, group,
    // index, address map) for scenario, whose elements the caller made.
    bool prepareParameterStore(S3DVisualizerScenario *scenario);

    // Interface level. subnet and node receive the interface's network
    // element and node whatever the outcome; value and level are written
    // when a value is found (a ParameterLevel as the look-ups report).
    bool retriveParameterForInterfaceLevel(SInterface *interface, SAbstractComponent *&subnet,
                                           SAbstractPoint *&node, const QString &key, int index, QString &value,
                                           const SVariable *variable, bool ipv6, int &level, bool useIndex);
    // Whether an option value equals text exactly (case-sensitive).
    static bool hasExactOptionValue(const SVariable *variable, const QString &text);
    // NETWORK-PROTOCOL of an interface from the network it connects to.
    bool addInterfaceNetworkProtocol(SAbstractComponent *component, int &level, QString &value, bool &found);

    // Network level (subnets, satellites, links): LevelUnqualified or LevelNetwork.
    bool retriveParameterForNetworkLevel(SAbstractComponent *network, const QString &key, int index, QString &value,
                                         const SVariable *variable, int &level, bool useIndex);
    bool RetrieveSubnetParameterFromNodeInput(SAbstractComponent *network, const QByteArray &key, bool useIndex,
                                              int index, bool &found, QString &value, int &level,
                                              const SVariable *variable);
    static SVariable *getTopLevelParentVariable(SVariable *variable);
    // Whether an interface-address qualifier names exactly the interfaces of
    // a link or wired subnet (cached per element).
    void interfacesBelongsLinkOrWiredSubnet(const QString &qualifier, SAbstractComponent *element, bool &belongs,
                                            QStringList items);
    // Test seam: look-ups of the network level walk a name's whole run
    // instead of its qualifier sub-index (same winner, slower).
    static void setParametersPlainRunWalk(bool on);
    // Test seam: the component pass looks up every row of a template run
    // itself instead of reusing the first row's answer (same result, slower).
    static void setParametersLookUpEveryRow(bool on);

    // Template traversal.
    bool traverseSubCategoryLevelForComponent(SAbstractComponent *element,
                                              const QList<QPointer<SSDCustomTableWidgetPropEditor>> &tables,
                                              SComponentKind type, bool skipInterfaceZero);
    void traverseXMLParametersForComponents(const QList<SVariable *> *parameters, SComponentKind type,
                                            SAbstractComponent *element);
    void traverseXMLParametersForSatellite(const QList<SVariable *> *parameters, SComponentKind type,
                                           SAbstractComponent *satellite);

    // Level rules: where a found value is stored (value may be rewritten).
    void applyParameterForInterfaceLevelTraversal(int level, const QString &keyword, int index, QString &value,
                                                  SInterface *interface, SAbstractComponent *subnet,
                                                  SAbstractPoint *node, const SVariable *parameter);
    void applyParameterForDeviceLevelTraversal(int level, const QString &keyword, int index, QString &value,
                                               SAbstractComponent *device, const SVariable *parameter,
                                               bool macLayer, const QByteArray &keywordBytes);
    void applyParameterForNetworkLevelTraversal(int level, const QString &keyword, int index, QString &value,
                                                SAbstractComponent *element, const SVariable *parameter);
    void applyParameterForGlobalLevelTraversal(int level, const QString &keyword, int index, QString &value,
                                               const SVariable *parameter);
    void applyParameterForGroupLevelTraversal(int level, const QString &keyword, int index, QString &value,
                                              SAbstractComponent *group, const SVariable *parameter);
    bool hasParameterWithoutInterfaceIndex(const QString &keyword, const SVariable *parameter);
    QString applyBestMatchForDummyParameter(bool &found, const SVariable *parameter,
                                            const QList<SVariableOption *> *options, SComponentKind type,
                                            SAbstractComponent *element, bool macLayer);

    // Propagation channels and channel masks (after all elements exist).
    void processPropagationChannels();
    int resolveChannelMaskForInterface(const QString &maskKeyword, SInterface *interface, int position,
                                       SAbstractPoint *node, SModVariableEntry *&entry);
    static SModVariableEntry *createChannelListEntry(const QString &maskKeyword, bool isMask, const QString &value);

    // Array elements.
    void parseXMLArrayVariableForComponents(const QDomNode &node, SAbstractComponent *element, int index,
                                            const QDomNode &arrayElement);
    static bool isMacLayerNode(const QDomNode &element);
    bool applyParameterForInterfaceLevelTraversalForArray(int level, const QString &keyword, int index,
                                                          QString &value, SInterface *interface,
                                                          SAbstractComponent *network, SAbstractPoint *node,
                                                          const QDomNode &member);
    bool applyParameterForDeviceLevelTraversalForArray(int level, const QString &keyword, int index, QString &value,
                                                       SAbstractComponent *device, const QDomNode &member,
                                                       bool macLayer, const QDomNode &arrayElement,
                                                       const QString &arrayKey);
    bool applyParameterForNetworkLevelTraversalForArray(int level, const QString &keyword, int index,
                                                        QString &value, SAbstractComponent *element,
                                                        const QDomNode &member, const QDomNode &arrayElement,
                                                        const QString &arrayKey);
    bool applyParameterForGlobalLevelTraversalForArray(int level, const QString &keyword, int index, QString &value,
                                                       const QDomNode &member, const QDomNode &arrayElement,
                                                       const QString &arrayKey);

    // Option best match and dummy keys.
    QString retriveBestMatchFromDummyChildOptions(bool &found, const QList<SVariableOption *> *options,
                                                  SComponentKind type,
                                                  SAbstractComponent *element, bool macLayer, QDomNode &bestElement,
                                                  int &bestLevel, QString &bestValue);
    bool isArrayParameterPresent(const SVariable *variable, QString &value, int &level, SAbstractComponent *element);
    static QString getCorrespondingOptionValueToDummyKey(const QDomNode &element, const QString &dummyKey);
    bool retriveDummyAntennaModelFileSpecify(SAbstractComponent *element, SAbstractComponent *&network,
                                             SAbstractPoint *&node, const QString &keyword, int index,
                                             QString &value, const SVariable *variable, int &level);

    // Highest array index: the number of elements the file gives element.
    int RetriveHighestIndex(const QList<SVariable *> &variables, SAbstractComponent *element, int &levelFound,
                            bool ipv6);
    int RetriveHighestIndexAtInterfaceLevel(const QList<SVariable *> &variables, SAbstractComponent *element,
                                            int &levelFound, int highest);
    int RetriveHighestIndexAtNetworkLevel(const QList<SVariable *> &variables, SAbstractComponent *element,
                                          int &levelFound, int highest);
    int RetriveHighestIndexAtNodeLevel(const QList<SVariable *> &variables, SAbstractComponent *element,
                                       int &levelFound, int highest);
    int RetriveHighestIndexAtGlobalLevel(const QList<SVariable *> &variables, SAbstractComponent *element,
                                         int &levelFound, int highest);

    // ---- Node placement, positions, mobility and canvas side files ----
    // Load step 9: the antenna model library that the last unqualified
    // ANTENNA-MODEL-CONFIG-FILE line names, installed even when its file is
    // missing; 0.
    int loadAntennaModels();
    // Load step 13: weather patterns and their waypoints, annotations and
    // the scenario's own display settings.
    bool parseWeatherInfo();
    void loadWeatherFile(const QString &fileName);
    // False when the named annotation file cannot be opened.
    bool parseAnnotations();
    void parseDisplaySettings();
    // Load step 14: the placement run, then the node position file.
    void processNodePositions();
    // Places every node and switch by its NODE-PLACEMENT kind, the seed, the
    // terrain and its mobility up to the end time.
    void placeNodesRandomOrGridOrUniform();
    // Classifies the devices and prepares one record each for those of a
    // known kind (`placed` receives the device of each record); both
    // outputs stay empty when a parameter could not be read.
    void allocateNodePositions(const QList<SAbstractComponent *> &devices, const std::vector<int> &nodeIds,
                               std::vector<NodePlacementRecord> &records, std::unique_ptr<int32_t[]> &counts,
                               const NodeInput *store, uint32_t seed, QList<SAbstractComponent *> &placed);
    static void preInitialize(int nodeId, MobilityData &record, const NodeInput *store, uint32_t seed);
    // Row (seed + 7a + 17b + 89c) mod 10000 of the seed table, in unsigned
    // 32-bit arithmetic.
    static void randomSetSeed(RandomState &out, uint32_t seed, uint32_t a, uint32_t b, uint32_t c);

    // ---- Applications, faults, traffic and protocol side files ----
    // Reads the fault, background-traffic, multicast-group, IPNE, BGP and GSM
    // files that unqualified "-FILE" lines name; always true.
    bool parseOtherFiles();
    // Reads the application file through, so that a missing one is reported
    // (the scenario level builds the applications); false when the scenario
    // level names no APP-CONFIG-FILE.
    bool parseApplicationInfo();
    // Hands every non-comment line of one side file to the reader of key.
    void parseFile(const QString &path, const QString &key);
    // The value of the first unqualified line of key in store order (the
    // last in the file); empty when there is none.
    QString sideFilePathForKey(const QString &key) const;

    // One line of an application file into an application of scenario.
    static void parseAppString(const QString &line, S3DVisualizerScenario *scenario, const QString &fileName,
                               int lineNumber);
    // Maps application tokens onto template variables from position on.
    static void parseVariables(const QList<SVariable *> &variables, QStringList &tokens,
                               const QPointer<SApplicationLink> &application, int &position, int bound);
    // Removes from tokens what the application's stored parameters account
    // for; ok is cleared when a keyword or value is missing.
    static void removeAppliedTokens(const QList<SVariable *> &variables, QStringList &tokens,
                                    const QPointer<SApplicationLink> &application, bool &ok);

    void parseFaultInfo(const QString &line, const QString &fileName);
    void parseFaultVariables(const QList<SVariable *> &variables, const QStringList &tokens,
                             const QPointer<SFaults> &fault, int &consumed, int &position, int bound,
                             const QString &line, const QString &fileName);
    void parseBackgroundTrafficInfo(const QString &line);
    void parseBackgroundTrafficVariables(const QList<SVariable *> &variables, const QStringList &tokens,
                                         const QPointer<SBackgroundTraffic> &element, int &consumed, int &position,
                                         int bound);
    void parseGsmFile(const QString &line);

    // BGP: the ROUTER pre-pass (false when the file cannot be opened) and
    // the full read of one ROUTER block.
    bool readBgpRouterStatements(const QString &path);
    void parseBgpInfo(const QStringList &lines);

    // Moves the nodes and subnets of the kept AS-NUMBER lines into the
    // hierarchies of their autonomous systems.
    void parseAsNumberStatements();
    // Reads the NPG lines of the configuration file into the Link 16 subnets.
    void parseLink16Npg();

    // The interface at a link end whose address reads as text (first in
    // link order), through a per-load cache; null when none.
    SInterface *sideFileLinkEnd(const QString &text);

private:
    struct ParsedQualifier
    {
        QStringList items;
        bool sameNetwork = false;
        QString networkText;
        int kind = QualifierNodeList;
        // The flag and network text answer only for interface lists.
        bool fromInterfaceList = false;
    };
    void releaseOwned(bool keepEmptyStore);
    void runPreParse(const QString &givenPath);
    int analyseInterfaceQualifier(const QString &text, ParsedQualifier &parsed) const;
    SHierarchy *getReadHierarchy(int id, QHash<int, SHierarchy *> &table, SHierarchy *parent);
    void placeHierarchy(SHierarchy *hierarchy, const double numbers[7], const QHash<int, SHierarchy *> &table);
    void applyHierarchySetting(SHierarchy *hierarchy, const QString &key, const QString &value);
    SHierarchy *hierarchyById(int id) const;
    bool readNetworkQualifier(const QString &text, QStringList &items) const;

    QString m_configFilePath;
    std::unique_ptr<NodeInput> m_nodeInput;
    // When a file declares position groups, an unindexed look-up of a group
    // key can meet a group's indexed line. The scenario level takes only the
    // file's unindexed value; a device only a line qualified for devices.
    bool m_positionGroupsDeclared = false;
    QHash<QString, QString> m_positionGroupScenarioValues;
    QSet<QString> m_positionGroupDeviceKeys;
    AddressMap m_addressMap;
    AddressMapNodeList m_nodeIds;
    std::vector<LineRecord> m_linesByName;
    S3DVisualizerScenario *m_scenario = nullptr;
    QStringList m_asNumberLines;
    bool m_defaultSubnetHandled = false;
    QHash<QString, ParsedQualifier> m_qualifierCache;
    QMap<int, QSet<QString>> m_hierarchyMembers;
    QMap<QString, int> m_memberHierarchy;
    bool m_usesPreParsedFile = false;
    // What the simulator's pre-parse wrote beside the scenario; it is of no
    // use once this load is over and goes with the loader.
    QString m_preParseOutput;
    bool m_rolledBack = false;
    int m_loadDepth = 0;
    qint64 m_lastEventPoll = -1;
    // The index generation this loader's index left; 0 when it built none.
    quint64 m_indexGeneration = 0;
    // Hierarchies by id, first in list order, rebuilt when the list grows.
    mutable QHash<int, QPointer<SHierarchy>> m_hierarchyById;
    mutable qsizetype m_hierarchyByIdCount = -1;

    // ---- Devices, subnets, links, ATM elements and switches ----
    SHierarchy *networksParentOf(SAbstractComponent *element) const;
    void networksLog(const QString &text) const;
    void networksSetProgressTitle(const QString &title) const;
    SSatellite *networksFindSatellite(const QString &subnetText, const QString &value, const QString &macProtocol,
                                     bool &found);
    bool networksSatelliteKeys(QSet<QString> &keys);
    // Link-interface counts per node id, kept in step with the link list.
    QHash<int, int> m_networksInterfaceCounts;
    qsizetype m_networksCountedLinks = 0;
    const SLink3D *m_networksLastCountedLink = nullptr;
    // While the subnet and link pass runs, member links join the scenario
    // without the membership refresh; the pass refreshes once at its end.
    bool m_deferMemberRefresh = false;
    bool m_memberRefreshOwed = false;
    // The first link (in list order) of each network address text, for a
    // LINK line that names one family only; kept in step with the link list
    // as the counts above are.
    SSubnetAddress *networksFirstLinkNetwork(bool byIpv4, const QString &text);
    QHash<QString, QPointer<SLink3D>> m_networksFirstLinkByIpv4;
    QHash<QString, QPointer<SLink3D>> m_networksFirstLinkByIpv6;
    qsizetype m_networksIndexedLinks = 0;
    const SLink3D *m_networksLastIndexedLink = nullptr;
    QSet<QString> m_networksSatelliteKeys;
    bool m_networksSatelliteKeysRead = false;

    // ---- Parameter retrieval and the component pass ----
    struct ParametersRunIndex;
    // The sub-index of the run that starts at slot start (built on demand).
    const ParametersRunIndex &parametersRunIndex(int start);
    // The run's lines that can match node id, in store order.
    std::vector<int> parametersNodeLines(int start, int nodeId);
    // Every slot where a run of name (case ignored) begins.
    const QList<int> &parametersFoldedRuns(const QByteArray &name);
    void parametersInvalidateRuns();
    void parametersLog(const QString &text, bool isError = false) const;
    // The first slot of name's run, -1 when the store has no such line.
    int parametersRunStart(const char *name) const;
    int parametersHighestScan(const QList<SVariable *> &variables, int levelCode, int highest, int &levelFound,
                              const std::function<bool(int line)> &counts, bool exactName);
    QString parametersChannelMaskValue(const char *name, uint32_t nodeId, const MappedAddress &address,
                                       bool &found, int &score);
    void parametersReadGroupMembers(SAbstractComponent *group, const QString &value);
    // The position groups a file declares with NUM-MOBILITY-GROUPS, built from
    // their keys at each group's array index.
    void readPositionGroups();
    // True when a position-group key found by an unindexed look-up is not the
    // scenario's (scenarioLevel) or a device's to keep; a scenario-level
    // value is replaced by the file's unindexed one.
    bool positionGroupKeyOff(const QString &key, bool scenarioLevel, QString &value) const;
    void parametersArrayElements(const SVariable *parameter, SComponentKind type, SAbstractComponent *element,
                                 const QString &value, SAbstractComponent *subnet, SAbstractPoint *node,
                                 bool macLayer);
    int parametersArrayCount(const QString &keyword, const QString &text) const;
    QPointer<SAbstractComponent> m_membershipCacheOwner;
    QHash<QString, bool> m_membershipCache;
    std::shared_ptr<QHash<int, ParametersRunIndex>> m_parametersRuns;
    QHash<QByteArray, QList<int>> m_parametersFoldedRuns;
    quint64 m_parametersRunsGeneration = ~quint64(0);
    QByteArray m_parametersValueBuffer;

    // ---- Node placement, positions, mobility and canvas side files ----

    // ---- Applications, faults, traffic and protocol side files ----
    // Catalogue templates and address caches of one load (see
    // SFileInputSideFiles.cpp); shared_ptr so that this header need not
    // know the type.
    std::shared_ptr<SFileInputSideFileState> m_sideFileState;
    SFileInputSideFileState &sideFileState();
};

// ---- Node placement, positions, mobility and canvas side files ----
// Splits a time text such as "30MS" into its number ("30": every digit and
// point, in order) and its unit ("MS": every other character, in order; "S"
// when there is none). Both outputs are appended to.
void splitNumberAndUnit(const QString &text, QString &number, QString &unit);
// The tokens of a ".weather" line: runs of anything but "[", ",", "]", blank,
// ";", "(", ")", line feed and tab. The loader and the weather editor's
// import read the file alike.
QList<QByteArray> weatherFileTokens(const QByteArray &text);
