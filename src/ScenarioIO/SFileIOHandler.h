#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QProgressDialog;
class S3DVisualizerScenario;
class SFileInputHandler;
class SFileOutputHandler;
class SInterface;
class SLink3D;
class SModVariableEntry;
class SSubnetAddress;
struct NodeInput;
struct NodePlacementRecord;

// The file layer's single instance: the one road for loading and saving
// scenarios, and the state the reader, loader and writer share meanwhile.
class SFileIOHandler
{
public:
    // Created on first use, never deleted.
    static SFileIOHandler *instance();

    // Shows a loading or saving step on the main window's status line, with
    // no time-out; nothing while the visualizer's window does not exist.
    void showStatusMessage(const QString &text);

    // Replaces where status texts go (an empty one restores the status bar)
    // and returns the previous one.
    using StatusSink = std::function<void(const QString &)>;
    static StatusSink setStatusSink(StatusSink sink);

    // Node positions a load left for the scenario to place: one row per
    // device in device-list order, with its placement kind (6 pedestrian).
    // The scenario takes the table over and deletes it.
    struct PendingNodePosition
    {
        int placementKind = 0;
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
    };
    QList<PendingNodePosition> *pendingNodePositions() const { return m_pendingNodePositions; }
    void setPendingNodePositions(QList<PendingNodePosition> *table) { m_pendingNodePositions = table; }
    QList<PendingNodePosition> *takePendingNodePositions()
    {
        QList<PendingNodePosition> *table = m_pendingNodePositions;
        m_pendingNodePositions = nullptr;
        return table;
    }

    // ---- loading and saving ----
    // Loads a ".config" file into scenario through a loader made for this
    // call; false without a scenario, while another load or save runs (the
    // status line says so), or when the loader fails.
    bool loadScenario(const QString &path, S3DVisualizerScenario *scenario);
    // Writes scenario to newPath through a writer made for this call and
    // returns the writer's result. A scenario that moves takes its README
    // and "*.expected.stat" files along (never overwriting). False without a
    // scenario and while another load or save runs.
    bool saveScenario(const QString &newPath, const QString &oldPath, S3DVisualizerScenario *scenario,
                      bool portable);
    // Test seams: what makes the loader and the writer (empty: the real ones).
    using LoaderFactory = std::function<SFileInputHandler *(const QString &path)>;
    using WriterFactory = std::function<SFileOutputHandler *(const QString &newPath, const QString &oldPath,
                                                             S3DVisualizerScenario *scenario)>;
    static LoaderFactory setLoaderFactory(LoaderFactory factory);
    static WriterFactory setWriterFactory(WriterFactory factory);

    // The loader and writer of the load or save in progress (null outside).
    QPointer<SFileInputHandler> currentInputHandler() const;
    // A loader that rolled itself back leaves the reference empty.
    void forgetInputHandler(const SFileInputHandler *loader);
    QPointer<SFileOutputHandler> currentOutputHandler() const;
    bool isBusy() const { return m_busy; }
    // Set by every save from its argument, kept afterwards.
    bool isPortableSave() const { return m_portableSave; }

    // Sets the progress step from the current scenario: 100 / (items + 1).
    void computeProgressStep();
    float progressStep() const { return m_progressStep; }

    // The value of the first entry whose trimmed keyword equals the trimmed
    // name (case-sensitive) and whose index equals index.
    static bool findVariableValue(const QList<SModVariableEntry *> &list, const QString &name, qint16 index,
                                  QString &value);
    // The same, and the entry found leaves the list (its owner keeps it).
    static bool takeVariableValue(QList<SModVariableEntry *> &list, const QString &name, qint16 index,
                                  QString &value);
    // (formatIpv6Address: see the addressing block at the end. The empty
    // text and a text the reader refuses come back unchanged; a text longer
    // than 100 characters throws SFileIOException, code 0.)
    // sideFilesOnly: releases the lines of each cached side-file store;
    // otherwise the store's own lines, arrays and side-file names. The
    // stores themselves stay.
    static void freeNodeInput(NodeInput *store, bool sideFilesOnly);

    // ---- parameter-name index of the file being loaded ----
    void setParameterIndex(const QByteArray &name, int32_t position)
    {
        m_parameterIndex.insert(name, position);
        ++m_parameterIndexGeneration;
    }
    // The first line of the name's run, -1 when the name is not indexed.
    int32_t parameterIndexOf(const char *name) const;
    void clearParameterIndex()
    {
        m_parameterIndex.clear();
        ++m_parameterIndexGeneration;
    }
    // Changes whenever the index does; what is derived from it is stale then.
    quint64 parameterIndexGeneration() const { return m_parameterIndexGeneration; }
    int parameterIndexCount() const { return int(m_parameterIndex.size()); }

    // ---- node placement results of the last placement run (owned) ----
    const NodePlacementRecord *placementRecords() const { return m_placementRecords.data(); }
    int placementRecordCount() const { return m_placementRecordCount; }
    const int32_t *placementCounts() const { return m_placementCounts.get(); }
    // Takes both arrays over, releasing the previous ones (counts: 8 entries).
    void setPlacementResults(std::vector<NodePlacementRecord> records, std::unique_ptr<int32_t[]> counts);
    void releasePlacementResults();

    // ---- address services ----
    // The first interface (source before destination, links in order) whose
    // address reads as the same address as text; null when none.
    QPointer<SInterface> findComponentByAddress(const QList<SLink3D *> &links, const QString &text) const;
    // The current scenario's network with these texts (case ignored).
    SSubnetAddress *getCorrectSubnetAddress(const QString &network, const QString &mask) const;

    // ---- CONDITIONS of a SUPER-APPLICATION line ----
    // Walks words[first..last] (last inclusive) as a CONDITIONS expression.
    // The caller clears error, message and usedWords first; the walk only
    // ever sets error, adds the words it took to usedWords and writes message
    // for the three texts it knows (a malformed CHAIN-ID condition sets error
    // and leaves message alone). A SUPER-APPLICATION keyword ends the
    // expression without error.
    static void checkConditionsExpression(QStringList &words, int first, int last, int &usedWords,
                                          bool &error, QString &message);
    // True for a keyword of a SUPER-APPLICATION line (case ignored).
    static bool isSuperApplicationKeyword(const QString &word);

private:
    SFileIOHandler();
    SFileIOHandler(const SFileIOHandler &) = delete;
    SFileIOHandler &operator=(const SFileIOHandler &) = delete;

    ~SFileIOHandler();
    void setFileActionsEnabled(bool enabled);

    QList<PendingNodePosition> *m_pendingNodePositions = nullptr;
    QPointer<SFileOutputHandler> m_currentWriter;
    QPointer<SFileInputHandler> m_currentLoader;
    bool m_portableSave = false;
    bool m_busy = false;
    QHash<QByteArray, int32_t> m_parameterIndex;
    quint64 m_parameterIndexGeneration = 0;
    std::vector<NodePlacementRecord> m_placementRecords;
    int m_placementRecordCount = 0;
    std::unique_ptr<int32_t[]> m_placementCounts;
    float m_progressStep = 0.0f;
    QList<QPointer<QObject>> m_disabledActions;

    // ---- IPv6 address texts (addressing) ----
public:
    // The canonical text of an IPv6 address (parsed and printed again);
    // empty in, empty out.
    static QString formatIpv6Address(const QString &text);
    // The 16 bytes of an IPv6 address text, as the address reader takes
    // it; false when the reader refuses the text as a whole.
    static bool readIpv6Address(const QString &text, unsigned char address[16]);
};

// The address part of a "Link" (type 13) line: its networks and end ids.
QString linkNetworkAddressText(SLink3D *link);
