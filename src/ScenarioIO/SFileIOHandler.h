#pragma once

#include <QList>
#include <QString>

#include <functional>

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

private:
    SFileIOHandler();
    SFileIOHandler(const SFileIOHandler &) = delete;
    SFileIOHandler &operator=(const SFileIOHandler &) = delete;

    QList<PendingNodePosition> *m_pendingNodePositions = nullptr;
};
