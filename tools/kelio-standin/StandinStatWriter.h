// The ".stat" file the stand-in leaves at a normal run end: per node a host
// name, values on five layers of interface [0] and a client and server pair,
// then the simulation end time. Header-only, so that tests and tools that
// need a realistic statistics file can write one the same way.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace StandinStat {

// What one node did during the run, counted from the records it streamed.
struct NodeCounts
{
    quint32 id = 0;
    int broadcasts = 0;
    int unicasts = 0;
    int received = 0;
    int dropped = 0;
    // Application client of the node: its server and the packets sent there.
    quint32 serverId = 0;
    int clientPackets = 0;
    // Application server of the node: its client and the packets received
    // from it.
    quint32 clientId = 0;
    int serverPackets = 0;
};

inline QByteArray address(quint32 id)
{
    return "190.0." + QByteArray::number(id / 250) + '.' + QByteArray::number(id % 250 + 1);
}

inline QByteArray nodeLines(const NodeCounts &n)
{
    const QByteArray id = QByteArray::number(n.id);
    const QByteArray head = id + ", " + address(n.id) + ", [0], ";
    // The result type is spelled out: with string builders on, a deduced one
    // would keep references to the temporaries of the return expression.
    const auto line = [&head](const char *layer, const char *protocol, const char *metric,
                              qint64 value) -> QByteArray {
        return head + layer + ", " + protocol + ", " + metric + " = " + QByteArray::number(value) + '\n';
    };
    QByteArray out = id + ", , , Miscellaneous, Node, Hostname = host" + id + '\n';
    out += line("Physical", "Radio", "Signals transmitted", n.broadcasts + n.unicasts);
    out += line("Physical", "Radio", "Signals received", n.received);
    out += line("MAC", "CSMA", "Packets sent to channel", n.broadcasts + n.unicasts);
    out += line("MAC", "CSMA", "Packets received from channel", n.received);
    out += line("Network", "IP", "Packets Received", n.received);
    out += line("Network", "IP", "Packets Dropped", n.dropped);
    out += line("Transport", "UDP", "Datagrams Sent", n.unicasts);
    out += line("Transport", "UDP", "Datagrams Received", n.received);
    out += head + "Application, CBR Client, Server Address = " + address(n.serverId) + '\n';
    out += line("Application", "CBR Client", "Total Packets Sent", n.clientPackets);
    out += head + "Application, CBR Server, Client Address = " + address(n.clientId) + '\n';
    out += line("Application", "CBR Server", "Total Packets Received", n.serverPackets);
    return out;
}

// Writes the whole file; false when it cannot be written.
inline bool write(const QString &path, const QList<NodeCounts> &nodes, quint64 endTimeNs)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray out;
    for (const NodeCounts &n : nodes)
        out += nodeLines(n);
    // Seconds with the locale-independent shortest form.
    out += "0, , , Miscellaneous, Simulation, Simulation End Time (seconds) = "
           + QByteArray::number(double(endTimeNs) / 1e9, 'g', 12) + '\n';
    return file.write(out) == out.size();
}

} // namespace StandinStat
