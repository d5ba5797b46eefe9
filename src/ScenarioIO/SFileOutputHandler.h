#pragma once

#include <QDomElement>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <set>

class BUFSaveFile;
class QTextStream;
class S3DVisualizerScenario;
class SAbstractComponent;
class SFaults;
class SInterface;
class SLink3D;
class SNodeAddressListIndex;
class SModVariableEntry;
class SSatellite;
class SSubnet3D;
class SSDPropertyDialogWidget;
class SVariable;
struct NodeInput;

// The writer of one save: writes a scenario's ".config" file and its side
// files to the new path. One object per save; nothing of it outlives it but
// what it wrote, copied and changed in the model.
class SFileOutputHandler : public QObject
{
    Q_OBJECT

public:
    // Line texts of one address family mapped to the interface addresses
    // that share them, in line-text order so that the file never depends on
    // hash seeds.
    using LineGroups = QMap<QString, QStringList>;

    SFileOutputHandler(const QString &newPath, const QString &oldPath, S3DVisualizerScenario *scenario,
                       QObject *parent = nullptr);
    ~SFileOutputHandler() override;

    // Writes the configuration file through a temporary that replaces the
    // old file only once complete. True when the file was committed and
    // nothing was left out; every failure is logged as an "Error: " line.
    virtual bool writeConfigurationFile();

    const QString &newPath() const { return m_newPath; }
    const QString &oldPath() const { return m_oldPath; }
    S3DVisualizerScenario *scenario() const;
    // The configuration path cut before its last "." (a leading "." removed).
    const QString &basePath() const { return m_basePath; }
    // The configuration file name cut before its first ".".
    const QString &baseName() const { return m_baseName; }

    // ---- save outcome and messages ----
    // Logs "Error: <message>" and marks the save incomplete.
    void reportError(const QString &message);
    // Logs "Warning: <message>"; with incomplete set the save is marked so.
    void reportWarning(const QString &message, bool incomplete = false);
    void setSaveIncomplete() { m_saveIncomplete = true; }
    bool isSaveIncomplete() const { return m_saveIncomplete; }
    // Every message this writer logged, in order, with its prefix.
    const QStringList &messages() const { return m_messages; }

    // ---- file layout ----
    // "\n#", the title right-aligned in 36 columns filled with "*", 35 "*"
    // and a newline, then an empty line.
    void writeSectionComment(QTextStream &out, const QString &title);
    // The last path component; empty for empty.
    static QString fileNameOf(const QString &path);
    // "ALENET name {a,b}" per network, sorted by name.
    void writeAlenetStatements(QTextStream &out);
    // Takes the first (sorted) external file containing text out of the
    // copy set; false for an empty text or no match.
    bool removeExternalFile(const QString &text);
    // "KEY <file name of basePath + extension>\n".
    void writeSideFileKeyLine(QTextStream &out, const QString &key, const QString &extension);
    const std::set<QString> &folderFiles() const { return m_folderFiles; }
    const std::set<QString> &externalFiles() const { return m_externalFiles; }
    const QHash<QString, QString> &writtenFileValues() const { return m_writtenFileValues; }

    // ---- parameter lines and values ----
    // The next line attempt opens its subcategory's comment block.
    void beginParameterBlock() { m_parameterWritten = true; }
    // One parameter as at most one line (comment, unit, coordinates, the
    // qualifier's duplicate check). component names the element in error
    // messages; a value that would break the line format is refused.
    void writeParameterLine(SVariable *variable, const QString &key, int index, const QString &value,
                            const QString &qualifier, QTextStream &out, SAbstractComponent *component = nullptr);
    // "<number> <unit word>" as a base-unit number; other texts unchanged.
    // ok receives whether the number could be read (only for two parts).
    QString formatValueWithUnit(const QString &value, bool *ok = nullptr);
    // Rewrites a file value for this save (side-file name, bare name in a
    // portable save, absolute path) and records the file for copying.
    void resolveFileValue(const QString &key, QString &value, const QDomElement &element);
    static bool isSideFileKey(const QString &key);
    // Side-file keys whose line the save driver writes, after the side file
    // was written, and the scenario level therefore never does.
    static bool isDriverKeyLine(const QString &key);
    static bool isOutsideScenarioFolder(const QString &path);
    // Keyword/value pairs of a parameter list on the current line.
    void writeVariableValues(const QList<SVariable *> &variables, const QList<SModVariableEntry *> &entries,
                             QTextStream &out, SAbstractComponent *component = nullptr);
    // False when the global level wrote key with this value (case ignored).
    bool differsFromScenarioLevel(const QString &key, const QString &value) const;
    static SVariable *outermostArrayParent(SVariable *variable);
    // False (with an "Error: " line naming element and keyword, and the
    // save marked incomplete) for a value holding a line break, NUL or "#".
    bool checkWritableValue(const QString &key, const QString &value, const SAbstractComponent *component);
    // How error messages name an element.
    static QString elementLabel(const SAbstractComponent *component);
    // Whether this save copies outside files beside the configuration file
    // (taken from the file layer at construction).
    bool isPortableSave() const { return m_portableSave; }
    void setPortableSave(bool on) { m_portableSave = on; }

    // ---- write filters ----
    bool mayWriteToConfig(SVariable *variable, SAbstractComponent *component, const QString &key, int index);
    bool isHiddenForComponent(SVariable *variable, SAbstractComponent *component, const QString &key, int index);
    bool isVisibleForComponent(SVariable *variable, SAbstractComponent *component, const QString &key, int index);
    static bool isPedestrianMobilityKey(const QString &key);
    // The scenario's answer, asked once per save: every parameter of every
    // element asks it.
    bool pedestrianMobilityNodeExists();

    // ---- router model keys ----
    // Appends the keywords the named model's block defines in the file that
    // the scenario level's ROUTER-MODEL-CONFIG-FILE names.
    void readRouterModelKeys(const QString &modelName, QStringList &keys);

    // ---- template walkers ----
    void writeParameterTree(const QDomElement &node, const QList<SModVariableEntry *> &entries,
                            const QString &qualifier, QTextStream &out, int index, bool writeDefaults,
                            SAbstractComponent *component, SSDPropertyDialogWidget *widget);
    bool writeArrayParameter(SVariable *variable, SAbstractComponent *component,
                             const QList<SModVariableEntry *> &entries, const QString &key, int index,
                             const QString &defaultCount, const QString &qualifier, QTextStream &out,
                             bool writeDefaults);
    void writeParameterList(const QList<SVariable *> &variables, const QList<SModVariableEntry *> &entries,
                            const QString &qualifier, QTextStream &out, SAbstractComponent *component,
                            bool writeDefaults);
    bool chooseLineQualifier(QString &lineQualifier, const QString &qualifier, const QString &key,
                             const QString &value, SVariable *variable, SAbstractComponent *component);
    QString dualIpRoutingQualifier(const QString &lineQualifier, const QString &key, SAbstractComponent *component);
    void markGroupParameter(bool &writeMark, SAbstractComponent *component);
    bool appendIndexToKey(QString &key, int index, SAbstractComponent *component);
    // Appends newly made entries to out; the caller owns them.
    void collectComponentParameters(const QDomElement &node, const QList<SModVariableEntry *> &entries,
                                    QList<SModVariableEntry *> &out, int index, bool writeDefaults,
                                    SAbstractComponent *component, SSDPropertyDialogWidget *widget);
    // entries: the caller's working copy (entries added here are owned by
    // the writer until the save ends); out: newly made entries the caller owns.
    void writeInterfaceParameterTree(const QList<SVariable *> &variables, SInterface *interface,
                                     QList<SModVariableEntry *> &entries, QList<SModVariableEntry *> &out,
                                     bool writeDefaults);

    // ---- scenario, group and interface sections ----
    void writeGlobalLevel(QTextStream &out);
    void writeLevelParameters(const QString &levelKey, const QList<SModVariableEntry *> &entries,
                              const QString &qualifier, QTextStream &out, SAbstractComponent *element);
    void writeTypeDefaults(const QString &typeKey, QTextStream &out);
    void writeParameterDefaults(const QList<SVariable *> &variables, QTextStream &out);
    static bool isNumberedInterfaceCategory(const QString &text);
    bool recordGlobalValue(const QString &key, const QString &value, SVariable *variable);
    void writeIpQueueDefaults(QTextStream &out);
    void setSideFilePaths();
    void writeGroupLevel(QTextStream &out);
    void writeInterfaceConfiguration(QTextStream &out);
    void writeInterfaceLineGroup(const LineGroups &groups, QTextStream &out);

    // ---- interface addresses ----
    void writeNodeInterfaceAddresses();
    void writeInterfaceAddresses(const QString &typeKey, SInterface *interface, LineGroups &groups1,
                                 LineGroups &groups2, LineGroups &groups3);
    void registerAddressLines(LineGroups &groups);
    const QStringList &interfaceConfigurationLines() const { return m_interfaceConfigurationLines; }
    const LineGroups &interfaceLineGroups(int which) const;
    // Adds the save's progress step and shows the progress.
    void advanceProgress();
    // The address kind of a whole text (1 IPv4, 2 IPv6, 3 ATM, 0 node id);
    // -1 for text outside Latin-1.
    static int addressKind(const QString &text);
    // "File", "SlotFile", "Link16GatewayFile" or "Icon", case ignored.
    static bool isFileValuedType(const QString &type);
    // The channel mask text written for a channel-mask key of an element.
    QString channelMaskValue(const QString &key, SAbstractComponent *component, const QString &current);

    // ---- Satellites, links, subnets, node and hierarchy sections ----
    // One row of a node table: the element's id, the line keyword (with
    // its index suffix) and the value.
    struct NodeTableRow
    {
        quint32 id = 0;
        QString keyword;
        QString value;
    };
    // Line keyword -> rows in filing order; written in keyword order.
    using NodeTable = QMap<QString, QList<NodeTableRow>>;

    // The topology block: satellites, links and subnets stably sorted by
    // NetworkOrderNumber, each handed to its writer.
    void writeSubnetsAndLinks(QTextStream &out);
    void writeSubnets(QPointer<SSubnet3D> subnet, QTextStream &out);
    // The SUBNET line of a subnet without its line end; false (nothing
    // written, an "Error: " line logged) when the subnet has no network
    // token to give.
    bool writeSubnetLine(QPointer<SSubnet3D> subnet, QString &token, QTextStream &out);
    void writeSatellites(QPointer<SSatellite> satellite, QTextStream &out);
    void writeLinks(QPointer<SLink3D> link, QTextStream &out);
    // Ascending ids, ", " between, runs of three or more as "a thru b".
    static QString formatIdRanges(QList<quint32> ids);
    // Ascending ids joined by "," with no blanks.
    static QString formatIdSet(const QSet<qint32> &ids);
    // "N<host bits>-<network>" for the IPv4 part and/or the IPv6 part of an
    // address text ("a, b" for both); false with the reason in error when a
    // part is no network address, the mask is not a contiguous IPv4 mask or
    // the prefix length lies outside 0 to 128.
    static bool networkToken(const QString &addressText, const QString &mask, const QString &prefixLength,
                             QString &token, QString &error);
    // The shortest text from six significant digits on that reads back to v.
    static QString exactNumberText(double v);

    // Collects a device-like element's parameters of one dialog category.
    void writeRouterModelParameters(const QList<SVariable *> &variables, QList<SModVariableEntry *> &entries,
                                    QList<SModVariableEntry *> &out, SAbstractComponent *component,
                                    bool writeDefaults);
    // Keeps one entry per keyword and index: the element's stored value, or
    // none when it stores none. Removed entries are deleted.
    void removeDuplicateEntries(QList<SModVariableEntry *> &list, SAbstractComponent *element);
    void writeNodeConfiguration(QTextStream &out);
    // Group name, member and group placement lines; takes the rows that a
    // group line states out of the table.
    void writeGroups(QTextStream &out, NodeTable &deviceTable);
    static bool isGroupPlacementKey(const QString &key);
    // The rows of a table keyword by keyword, consecutive ids with equal
    // values sharing one qualifier padded to 16 columns.
    void writeNodeTable(QTextStream &out, const NodeTable &table, bool deviceTable);
    void writeHierarchyConfiguration(QTextStream &out);

    // ---- Side files ----
    // Each writer builds its file's text in memory and stages it in a
    // temporary beside its target; commitSideFiles() replaces the targets,
    // before the ".config" is committed, and removeStaleSideFiles() removes,
    // after it, the side files whose content is gone. A side file that
    // cannot be staged or committed fails the whole save ("Error: " line).
    void writeApplicationFile();
    // kindKey: the application's type key in upper case; record: appended to.
    void writeApplicationTables(QString kindKey, const QList<SModVariableEntry *> &entries, QString qualifier,
                                QString &record, SAbstractComponent *application = nullptr);
    void writeApplicationParameters(const QList<SVariable *> &parameters, const QList<SModVariableEntry *> &entries,
                                    QString qualifier, QString &record, SAbstractComponent *application = nullptr);
    void writeFaultFile();
    void writeInterfaceFaults(QPointer<SInterface> interface, const QList<SFaults *> &faults, QTextStream &out);
    void writeLinkFaults(QPointer<SLink3D> link, const QList<SFaults *> &faults, QTextStream &out);
    void writeBackgroundTrafficFile();
    // counters: interface address -> last index written on this link.
    void writeLinkBackgroundTraffic(const QList<SVariable *> &parameters, const QList<SModVariableEntry *> &entries,
                                    QTextStream &out, QHash<QString, int> &counters);
    // True when at least one initial-position row was made.
    bool writeNodePositionFile();
    bool writeWeatherFile();
    bool writeAnnotationFile();
    void writeDisplaySettingsFile();
    bool writeBgpFile();
    // True when the scenario has GSM content.
    bool writeGsmFile();
    // The extension (with its ".") of the side file this save wrote for a
    // key line keyword; empty when this save wrote none.
    QString writtenSideFileExtension(const QString &key) const;
    // The key line of a side file this save wrote, naming exactly that file;
    // nothing when it wrote none.
    void writeWrittenSideFileKeyLine(QTextStream &out, const QString &key);
    bool hasSideFileFailure() const { return m_sideFileFailed; }
    // Replaces every staged side file; false (with an "Error: " line) when
    // one could not be committed.
    bool commitSideFiles();
    // Drops the staged temporaries; the old files stay as they were.
    void discardSideFiles();
    // After the ".config" was committed: removes stale side files (a failed
    // removal is a warning) and applies the model changes of this save.
    void removeStaleSideFiles();
    // Scenario-level changes that wait for a successful save.
    void deferScenarioLevelRemoval(const QString &keyword);
    void deferScenarioLevelValue(const QString &keyword, const QString &value, bool quiet = false);
    // An annotation text as the ".ann" file carries it, quotes included.
    static QString escapeAnnotationText(const QString &text);

private:
    // The gateway line a written BGP file brings with it.
    static constexpr const char *kBgpGatewayKey = "EXTERIOR-GATEWAY-PROTOCOL";
    static constexpr const char *kBgpGatewayValue = "BGPv4";
    // Whether this save's BGP file has a router block: a device with a
    // neighbour in a hierarchy with a usable AS number.
    bool hasBgpRouters() const;
    bool writeConfigurationBody(QTextStream &out);
    // text less its lines that repeat a line written without qualifier in
    // this save, with the same value.
    QString withoutGlobalRepeats(const QString &text) const;
    void copyReferencedFiles(const std::set<QString> &files);
    void handleBatchErrorLog();
    void copyFromPreviousFolder();
    void logMessage(const QString &text, bool isError);
    void setVariableArrayIndex(SVariable *variable, int index);
    // Whether the scenario's antenna model handler holds a model.
    bool scenarioHasAntennaModels() const;
    // Whether an array member may be written, judged on a parameter made
    // from its catalogue element (array walks have no dialog widget).
    bool mayWriteArrayMember(const QDomElement &member, SAbstractComponent *component, const QString &key,
                             int index);
    QString previousFolder() const;
    QString newFolder() const;
    QString resolveAgainstPreviousFolder(const QString &path) const;

    QString m_newPath;
    QString m_oldPath;
    QPointer<S3DVisualizerScenario> m_scenario;
    NodeInput *m_nodeInput = nullptr;
    QString m_baseName;
    QString m_basePath;
    // Side files of this save (empty: none).
    QString m_backgroundTrafficFile;
    QString m_faultFile;
    QString m_nodePositionFile;
    QString m_applicationFile;
    QString m_bgpFile;
    QString m_slotFile;
    QString m_memberFile;
    // Copy sets, sorted so that copies and removals never follow a hash seed.
    std::set<QString> m_folderFiles;
    std::set<QString> m_externalFiles;
    QStringList m_writtenSubnets;
    QStringList m_interfaceConfigurationLines;
    LineGroups m_interfaceLineGroups2;
    LineGroups m_interfaceLineGroups3;
    LineGroups m_interfaceLineGroups1;
    // qualifier token -> line key -> value; never iterated into the file.
    QHash<QString, QHash<QString, QString>> m_writtenKeys;
    float m_progress = 0.0f;
    QStringList m_scenarioLevelKeys;
    QHash<QString, QString> m_globalValues;
    QHash<QString, QString> m_writtenFileValues;
    QStringList m_placeholderValues;
    QString m_routerModelName;
    bool m_parameterWritten = false;
    bool m_saveIncomplete = false;
    bool m_portableSave = false;
    QStringList m_messages;
    // Router-model files read in this save: absolute path -> model -> keys
    // (a path that could not be read maps to an empty table).
    QHash<QString, QHash<QString, QStringList>> m_routerModelFiles;
    int m_pedestrianNode = -1;
    // Above 0 while an array parameter's elements are walked.
    int m_arrayWalkDepth = 0;
    // Entries the interface walk adds to working copies; freed with the writer.
    QList<SModVariableEntry *> m_ownedEntries;

    // ---- Satellites, links, subnets, node and hierarchy sections ----
    // Collects one element's categories of a dialog into list.
    void collectNodeCategories(const QString &typeKey, SAbstractComponent *element,
                               QList<SModVariableEntry *> &entries, QList<SModVariableEntry *> &list,
                               bool skipMacAndRepeats, bool skipPorts);
    // Copies an icon or model file beside the configuration file (never
    // over a file) and gives the bare name to write.
    QString copyHierarchyFile(const QString &path);
    // Whether a template has neither options, children nor array elements
    // and a placeholder default (cached for the save).
    bool isInertTemplate(const SVariable *variable);
    QHash<const SVariable *, bool> m_inertTemplates;
    // How many inert rows of the same template follow a row (for the save).
    QHash<const SVariable *, qsizetype> m_inertRunLengths;
    // A page's title with its keywords, by page (for the node pass).
    QHash<const void *, QString> m_tableIdentities;
    // The scenario level's keywords while the node section is written.
    const QSet<QString> *m_nodePassGlobalKeywords = nullptr;

    // ---- Side files ----
    struct StagedSideFile
    {
        QString key;
        QString path;
        BUFSaveFile *file = nullptr;
    };
    struct StaleSideFile
    {
        QString path;
        QString warning;
    };
    struct DeferredLevelChange
    {
        QString keyword;
        QString value;
        bool remove = false;
        // Stored as a plain value, without the scenario level's reaction to
        // a changed one.
        bool quiet = false;
    };
    // The path this save writes the key's file to; the previous file under
    // its recorded suffix no longer counts as an outside file.
    QString claimSideFilePath(const QString &key, const QString &defaultSuffix);
    QString sideFilePath(const QString &key, const QString &defaultSuffix, QString *suffix);
    void stageSideFile(const QString &key, const QString &path, const QString &text);
    // A referenced file's bytes, copied in the same transaction.
    void stageCopiedFile(const QString &source, const QString &destination);
    // Antenna models: their file and copies in this save's transaction.
    void writeAntennaModelFile();
    void noteStaleSideFile(const QString &path, const QString &warning);
    bool sideFileFieldOk(const QString &element, const QString &field, const QString &text);
    bool sideFileNumberOk(const QString &element, const QString &field, double value);
    const QList<SVariable *> &sideFileTemplateVariables(const QString &componentKey, const QStringList &names);
    QString gsmCatalogueDefault(const QString &keyword);
    QList<StagedSideFile> m_stagedSideFiles;
    QList<StaleSideFile> m_staleSideFiles;
    QList<DeferredLevelChange> m_deferredLevelChanges;
    // Entry values that change once the save has succeeded.
    QList<QPair<SModVariableEntry *, QString>> m_deferredEntryValues;
    // key line keyword -> extension written by this save (looked up only).
    QHash<QString, QString> m_writtenSideFileExtensions;
    bool m_sideFileFailed = false;
    bool m_applicationSkipped = false;
    // Variables made from catalogue templates for this save, by component
    // key and template name (looked up only); owned by the writer.
    QHash<QString, QList<SVariable *>> m_sideFileTemplates;
    QHash<QString, QString> m_gsmDefaults;
    // Interfaces whose own faults the hierarchy pass wrote.
    QHash<const SInterface *, bool> m_faultInterfacesWritten;
    // The addresses the application file's node lists are checked against,
    // read once per application file: nothing readdresses while it is
    // written, and thousands of lists each reading every interface made the
    // save grow with their product.
    std::unique_ptr<SNodeAddressListIndex> m_addressIndex;
};
