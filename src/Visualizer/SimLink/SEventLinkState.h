#pragma once

#include "Visualizer/Monitoring/SDynamicFilterIndex.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QReadWriteLock>
#include <QSet>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

// The animation switches, thinning counters and received-packet count of one
// node, as the record decoder sees them. The decoder reads and writes these
// on the reader thread while the GUI thread flips the switches, so every
// value is atomic.
struct SEventNodeSwitches
{
    std::atomic<bool> node{true};
    std::atomic<bool> unicast{true};
    std::atomic<bool> broadcast{true};
    std::atomic<bool> multicast{true};
    std::atomic<bool> packetReceive{true};
    std::atomic<bool> antenna{true};
    std::atomic<bool> orientation{true};

    std::atomic<int> broadcastThinning{0};
    std::atomic<int> unicastThinning{0};
    std::atomic<int> receiveThinning{0};
    std::atomic<int> orientationThinning{0};
    std::atomic<unsigned> receivedCount{0};

    // Adds one to the counter; passes (and resets it) once it reaches n.
    static bool thin(std::atomic<int> &counter, int n);
    void resetCounters();
};

// A node position decoded from a move record, waiting to be applied on the
// GUI thread before any later queued event.
struct SPendingMove
{
    quint32 nodeId = 0;
    double x = 0;
    double y = 0;
    double z = 0;
    quint64 time = 0;
};

// What the record decoder shares with the GUI thread: the scenario's event
// and layer switches, thinning count, run and recording modes, the node
// table, the moves waiting for the GUI thread and the recording outlet. Every
// member may be read on a reader thread while the GUI thread writes it.
class SEventLinkState
{
public:
    enum EventSwitch {
        AllEvents = 0,
        NodeMobility,
        NodeLink,
        BroadcastPacket,
        MulticastPacket,
        UnicastPacket,
        PacketReceived,
        PacketDropped,
        PacketCollision,
        PacketQueuing,
        NodeOrientation,
        NodeRadioRange,
        EventSwitchCount
    };

    SEventLinkState();

    bool eventSwitch(int which) const;
    void setEventSwitch(int which, bool on);
    // Protocol layer numbers 0 (none) to 8 (the all-layers switch); any other
    // layer is off.
    bool isLayerAnimationEnabled(int layer) const;
    void setLayerAnimationEnabled(int layer, bool on);

    // The thinning count N; 0 unless the run is an emulation.
    int animationThinning() const;
    void setAnimationThinning(int n) { m_thinning = n; }
    bool isEmulation() const { return m_emulation; }
    void setEmulation(bool on) { m_emulation = on; }

    int runMode() const { return m_runMode; }
    void setRunMode(int mode) { m_runMode = mode; }
    int recordingMode() const { return m_recordingMode; }
    void setRecordingMode(int mode) { m_recordingMode = mode; }
    bool isBatchRunning() const { return m_batchRunning; }
    void setBatchRunning(bool on) { m_batchRunning = on; }
    // The lifetime in frames of packet animations (speed slider), and the
    // frames per second the current view measured; their ratio is the
    // playback rate-limit window in seconds (0 until a rate is known).
    int animationSpeed() const { return m_animationSpeed; }
    void setAnimationSpeed(int speed);
    void setMeasuredFrameRate(double framesPerSecond);
    double animationSpeedRatio() const;
    void setAnimationSpeedRatio(double ratio);
    quint64 totalSimulationTime() const { return m_totalTime; }
    void setTotalSimulationTime(quint64 ns) { m_totalTime = ns; }

    // Simulator-defined filters as the animation filter panel has them: the
    // panel sets each key it switches and hands over its whole index when
    // pages go, so a reference answers here as it does there ("never" and
    // "always" forms included).
    bool isDynamicFilterEnabled(const QString &reference) const;
    void setDynamicFilterEnabled(const QString &reference, bool on);
    void setDynamicFilters(const SDynamicFilterIndex &filters);

    // Node table.
    std::shared_ptr<SEventNodeSwitches> node(quint32 id) const;
    std::shared_ptr<SEventNodeSwitches> registerNode(quint32 id);
    void unregisterNode(quint32 id);
    // Makes the table hold exactly these ids; switches of kept ids stay.
    void syncNodes(const QList<quint32> &ids);
    int nodeCount() const;

    // Moves decoded on a reader thread, applied on the GUI thread, at most
    // one waiting per node (the latest). True when the move is the first
    // one waiting.
    bool addPendingMove(const SPendingMove &move);
    QList<SPendingMove> takePendingMoves();
    bool hasPendingMoves() const { return m_pendingCount.load() > 0; }

    // Recording of the live lines: the scenario installs the outlet; the
    // decoder writes through it from the reader thread, one line at a time.
    using LineSink = std::function<void(const QString &)>;
    using FlushSink = std::function<void()>;
    void setRecordingSink(LineSink line, FlushSink flush);
    void recordLine(const QString &line);
    void flushRecording();

private:
    std::array<std::atomic<bool>, EventSwitchCount> m_events;
    std::array<std::atomic<bool>, 9> m_layers;
    std::atomic<int> m_thinning{0};
    std::atomic<bool> m_emulation{false};
    std::atomic<int> m_runMode{1};
    std::atomic<int> m_recordingMode{2};
    std::atomic<bool> m_batchRunning{false};
    std::atomic<quint64> m_speedRatioBits{0};
    std::atomic<int> m_animationSpeed{20};
    double m_frameRate = 0;
    std::atomic<quint64> m_totalTime{0};

    mutable QMutex m_filtersMutex;
    SDynamicFilterIndex m_dynamicFilters;

    mutable QReadWriteLock m_nodesLock;
    QHash<quint32, std::shared_ptr<SEventNodeSwitches>> m_nodes;

    mutable QMutex m_movesMutex;
    QList<SPendingMove> m_moves;
    QHash<quint32, qsizetype> m_moveIndex;
    std::atomic<int> m_pendingCount{0};

    QMutex m_recordMutex;
    LineSink m_lineSink;
    FlushSink m_flushSink;
};
