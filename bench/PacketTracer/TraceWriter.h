#pragma once

// Writes trace files of a given size for the packet tracer benchmarks.

#include "PacketTracer/Readers/STraceFile.h"
#include "PacketTracer/Readers/STraceFileData.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>
#include <map>

namespace TraceBench {

// A trace of `records` records in the temporary folder, written once per run.
inline QString traceFile(long records, bool crlf)
{
    const QString path = QDir::temp().filePath(QStringLiteral("kelio-bench-%1%2.trace").arg(records).arg(crlf ? "-crlf" : ""));
    if (QFile::exists(path))
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    const char *nl = crlf ? "\r\n" : "\n";
    QByteArray out;
    out.reserve(1 << 22);
    auto flush = [&] {
        file.write(out);
        out.clear();
    };
    out += QByteArray("<?xml version=\"1.0\"?>") + nl + "<trace_file>" + nl + "<head><scenario>bench</scenario>"
           "<version>5.1</version><comments>generated</comments></head>" + nl + "<body>" + nl;
    for (const char *p : {"1 cbr", "17 udp", "100 ipv4"})
        out += QByteArray("<protocol_map>") + p + "</protocol_map>" + nl;
    char line[512];
    for (long i = 0; i < records; ++i) {
        const int n = std::snprintf(line, sizeof line,
                                    "<rec><rechdr> %ld 100 %ld.%06ld %ld %ld 1 <action> %ld %ld</action></rechdr>"
                                    "<recbody><ipv4> 4 5 0 552 %ld <flags> 0 0 0</flags> 0 64 17 0 192.0.0.%ld 192.0.0.%ld</ipv4>"
                                    "<udp> 1024 1024 532 0</udp><cbr> %ld 512 0.5</cbr></recbody></rec>%s",
                                    1 + i % 50, i / 1000, i % 1000000, 1 + i % 7, i, i % 2, 1 + i % 3, i % 65536,
                                    1 + i % 200, 1 + (i + 3) % 200, i, nl);
        out.append(line, n);
        if (out.size() > (1 << 22))
            flush();
    }
    out += QByteArray("</body>") + nl + "</trace_file>" + nl;
    flush();
    return path;
}

// The baseline of the open and index benchmarks: the same block reads as the
// line index, counting line feeds and nothing else.
inline qint64 plainLineCount(const QString &path, qint64 blockSize)
{
    QByteArray buffer(int(blockSize), Qt::Uninitialized);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    qint64 lines = 0;
    qint64 got;
    while ((got = file.read(buffer.data(), buffer.size())) > 0) {
        const char *p = buffer.constData();
        const char *end = p + got;
        while ((p = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p))))) {
            ++lines;
            ++p;
        }
    }
    return lines;
}

// One registry entry per trace size, written and loaded on first use; the
// benchmarks over the open-file registry share them.
struct RegistryTrace
{
    QString path;
    bool written = false; // made by this run, so removed at its end
    int entry = -1;
};

inline std::map<long, RegistryTrace> &registryTraces()
{
    static std::map<long, RegistryTrace> files;
    return files;
}

// Makes the entry of a trace of `records` records current.
inline bool openRegistryTrace(long records)
{
    RegistryTrace &f = registryTraces()[records];
    STraceFile file;
    if (f.entry < 0) {
        const QString expected = QDir::temp().filePath(QStringLiteral("kelio-bench-%1.trace").arg(records));
        const bool existed = QFile::exists(expected);
        f.path = traceFile(records, false);
        f.written = !existed && !f.path.isEmpty();
        file.addFile();
        f.entry = file.fileCount() - 1;
        file.setCurrentIndex(f.entry);
        if (!file.load(f.path))
            return false;
    }
    file.setCurrentIndex(f.entry);
    return file.hasRecords();
}

// Closes every entry and removes the traces this run wrote.
inline void closeRegistryTraces()
{
    STraceFile file;
    while (file.fileCount() > 0) {
        file.setCurrentIndex(0);
        file.clearCurrentFile();
        file.removeFile(0);
    }
    for (const auto &entry : registryTraces()) {
        if (entry.second.written)
            QFile::remove(entry.second.path);
    }
}

// The baseline of the rule and table benchmarks: every record's stored text
// read through the index and split into words.
inline qsizetype readAndSplitAll(const STraceFileData &data)
{
    qsizetype words = 0;
    const quint64 count = data.recordCount();
    for (quint64 i = 0; i < count; ++i) {
        QString text = data.recordText(i);
        text.remove(QLatin1Char('\n'));
        words += text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
    }
    return words;
}

// Resident memory of the process in bytes.
inline double residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * 4096.0 : 0;
}

} // namespace TraceBench
