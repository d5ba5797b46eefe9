#pragma once

// Writes recorded animation files for tests and benchmarks: the lines a
// live simulator sends, without their category number, as a recording
// keeps them.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace KelioTest {

class SRecordedLineWriter
{
public:
    // A live line as the recording writes it: a leading number word (the
    // category) is dropped, anything else is kept as it stands.
    SRecordedLineWriter &live(const QString &line)
    {
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        bool number = false;
        if (blank > 0)
            static_cast<void>(QStringView(line).first(blank).toInt(&number));
        return text(number ? line.mid(blank + 1) : line);
    }
    SRecordedLineWriter &text(const QString &line)
    {
        m_bytes += line.toUtf8();
        m_bytes += '\n';
        ++m_lines;
        return *this;
    }
    // Bytes as they stand (a line in another encoding, a broken line).
    SRecordedLineWriter &raw(const QByteArray &bytes)
    {
        m_bytes += bytes;
        m_lines += int(bytes.count('\n'));
        return *this;
    }

    // Scenario header: coordinate system 0 Cartesian (width, height in m)
    // or 1 LATLONALT (south-west corner and extent in degrees).
    SRecordedLineWriter &initialize(int coordinateSystem, double a, double b, double w, double h, quint64 totalNs,
                                    const QString &name = QStringLiteral("recorded"))
    {
        return text(QStringLiteral("0 0 %1 %2 %3 0 %4 %5 0 %6 %7")
                        .arg(coordinateSystem)
                        .arg(a, 0, 'g', 12)
                        .arg(b, 0, 'g', 12)
                        .arg(w, 0, 'g', 12)
                        .arg(h, 0, 'g', 12)
                        .arg(totalNs)
                        .arg(name));
    }
    SRecordedLineWriter &initNode(int id, double x, double y, double z, const QString &name = {})
    {
        if (name.isEmpty())
            return text(QStringLiteral("1 %1 %2 %3 %4 0 0 0").arg(id).arg(x).arg(y).arg(z));
        return text(QStringLiteral("1 %1 %2 %3 %4 0 0 0 0 \"<no-icon>\" %5").arg(id).arg(x).arg(y).arg(z).arg(name));
    }
    SRecordedLineWriter &move(int id, double x, double y, double z, quint64 ns)
    {
        return text(QStringLiteral("2 %1 %2 %3 %4 %5").arg(id).arg(x).arg(y).arg(z).arg(ns));
    }
    SRecordedLineWriter &broadcast(int layer, int node, quint64 ns)
    {
        return text(QStringLiteral("6 %1 %2 0 0 %3").arg(layer).arg(node).arg(ns));
    }
    SRecordedLineWriter &unicast(int layer, int from, int to, quint64 ns)
    {
        return text(QStringLiteral("8 %1 %2 %3 0 0 0 %4").arg(layer).arg(from).arg(to).arg(ns));
    }
    SRecordedLineWriter &receive(int layer, int from, int to, quint64 ns)
    {
        return text(QStringLiteral("9 %1 %2 %3 0 0 0 %4").arg(layer).arg(from).arg(to).arg(ns));
    }
    SRecordedLineWriter &drop(int layer, int from, int to, quint64 ns)
    {
        return text(QStringLiteral("10 %1 %2 %3 0 0 0 %4").arg(layer).arg(from).arg(to).arg(ns));
    }
    SRecordedLineWriter &addLink(int layer, int from, int to, quint64 ns)
    {
        return text(QStringLiteral("4 %1 %2 %3 0 10.0.0.1 24 %4").arg(layer).arg(from).arg(to).arg(ns));
    }
    SRecordedLineWriter &deleteLink(int layer, int from, int to, quint64 ns)
    {
        return text(QStringLiteral("5 %1 0 %2 %3 %4").arg(layer).arg(from).arg(to).arg(ns));
    }
    SRecordedLineWriter &createQueue(int layer, int node, int queue, int capacity, quint64 ns)
    {
        return text(QStringLiteral("20 %1 %2 0 %3 %4 %5").arg(layer).arg(node).arg(queue).arg(capacity).arg(ns));
    }
    SRecordedLineWriter &enqueue(int layer, int node, int queue, int size, quint64 ns)
    {
        return text(QStringLiteral("21 %1 %2 0 %3 %4 %5").arg(layer).arg(node).arg(queue).arg(size).arg(ns));
    }
    SRecordedLineWriter &dequeue(int layer, int node, int queue, int size, quint64 ns)
    {
        return text(QStringLiteral("22 %1 %2 0 %3 %4 %5").arg(layer).arg(node).arg(queue).arg(size).arg(ns));
    }
    // An IPv4 subnet: kind (0 wired, 1 wireless), network number and host
    // bits, members; placed at the centre of its members.
    SRecordedLineWriter &createSubnet(int kind, quint32 network, int hostBits, const QList<int> &members)
    {
        return text(QStringLiteral("12 %1 %2 %3 {%4}").arg(kind).arg(network).arg(hostBits).arg(joined(members)));
    }
    // Members are node ids, or "H<id>" for a nested hierarchy; then the
    // seven placement values.
    SRecordedLineWriter &createHierarchy(int id, const QStringList &members, double x, double y, double w, double h)
    {
        return text(QStringLiteral("15 %1 {%2} 0 %3 %4 0 %5 %6 0")
                        .arg(id)
                        .arg(members.join(QLatin1Char(' ')))
                        .arg(x)
                        .arg(y)
                        .arg(w)
                        .arg(h));
    }
    SRecordedLineWriter &initializationCompleted() { return text(QStringLiteral("Initialization completed")); }
    SRecordedLineWriter &currentTime(double seconds)
    {
        return text(QStringLiteral("Current Sim Time[s] =  %1").arg(seconds, 0, 'g'));
    }

    int lineCount() const { return m_lines; }
    const QByteArray &bytes() const { return m_bytes; }
    bool save(const QString &path) const
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        return file.write(m_bytes) == m_bytes.size();
    }

private:
    static QString joined(const QList<int> &ids)
    {
        QStringList parts;
        for (int id : ids)
            parts << QString::number(id);
        return parts.join(QLatin1Char(' '));
    }

    QByteArray m_bytes;
    int m_lines = 0;
};

} // namespace KelioTest
