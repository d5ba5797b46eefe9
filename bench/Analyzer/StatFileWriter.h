// Writes synthetic ".stat" files for the analyzer benchmarks: per node a
// host name, values on five layers for a few interfaces and a client and
// server pair, in the shape a simulator run leaves. Seeded, so every run of
// a benchmark reads the same file.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <numeric>
#include <vector>

namespace StatFileWriter {

inline QByteArray nodeLines(int node, int interfaces, QRandomGenerator &rng)
{
    QByteArray out;
    const QByteArray n = QByteArray::number(node);
    out += n + ", , , Miscellaneous, Node, Hostname = host-" + n + '\n';
    for (int i = 0; i < interfaces; ++i) {
        const QByteArray address = "190." + QByteArray::number(i) + '.' + QByteArray::number(node / 250) + '.'
                                   + QByteArray::number(node % 250 + 1);
        const QByteArray head = n + ", " + address + ", [" + QByteArray::number(i) + "], ";
        out += head + "Physical, 802.11b, Signals transmitted = " + QByteArray::number(rng.bounded(1000, 5000)) + '\n';
        out += head + "MAC, 802.11DCF, Packets sent to channel = " + QByteArray::number(rng.bounded(1000, 5000)) + '\n';
        out += head + "Network, IP, Packets Received = " + QByteArray::number(rng.bounded(100, 900)) + '\n';
        out += head + "Transport, UDP, Datagrams Sent = " + QByteArray::number(rng.bounded(100, 300)) + '\n';
        out += head + "Application, CBR Client, Total Bytes Sent = " + QByteArray::number(rng.bounded(1000, 90000)) + '\n';
        out += head + "Application, CBR Server, Client Address = 190.0.0." + QByteArray::number(rng.bounded(1, 250)) + '\n';
        out += head + "Application, CBR Server, Total Bytes Received = " + QByteArray::number(rng.bounded(1000, 90000))
               + '\n';
    }
    return out;
}

// Nodes in shuffled order until the file holds at least bytes; returns the
// number of nodes written.
inline int write(const QString &path, qint64 bytes, int interfaces = 4, quint32 seed = 7)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    QRandomGenerator rng(seed);
    const QByteArray sample = nodeLines(1, interfaces, rng);
    const int nodes = int(std::max<qint64>(1, bytes / std::max<qsizetype>(1, sample.size())));
    std::vector<int> order(static_cast<size_t>(nodes));
    std::iota(order.begin(), order.end(), 1);
    std::shuffle(order.begin(), order.end(), rng);
    QByteArray chunk;
    for (int node : order) {
        chunk += nodeLines(node, interfaces, rng);
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    chunk += "0, , , Miscellaneous, Simulation, Simulation End Time (seconds) = 100\n";
    file.write(chunk);
    return nodes;
}

} // namespace StatFileWriter
