#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// What a generated trace file holds. Records follow the layout the packet
// tracer's definitions describe: a record header of six words and an action
// group, then ipv4 with udp and cbr, OSPFv2 hellos and AODV route errors.
struct TraceGenOptions
{
    enum Broken {
        Intact,
        BadHeader,         // one record's header has a word too many
        NoQueueThreeWords, // one record's action has three words and no queue
        BadQueue,          // one record's queue has one word
        Unclosed,          // the file ends without "</body>"
        NoRecords,         // a well-formed file without records
        NotXml             // not a trace file at all
    };

    quint64 count = 100;
    quint32 seed = 7;
    bool crlf = false;
    bool queue = true;      // every third record is queued with a queue element
    bool multiline = false; // every fourth record spans two lines
    int fragmentEvery = 41; // every n-th record is an IPv4 fragment (0: none)
    bool control = true;    // OSPFv2 and AODV control records
    Broken broken = Intact;
    quint64 brokenRecord = 0;
    // A hole of this many bytes (a sparse region where the file system
    // allows it) between the head and the body, for files past 4 GiB.
    quint64 gapBytes = 0;
};

namespace TraceWriter {

// The text of record i (without a line end); t is the running time.
QByteArray record(quint64 i, const TraceGenOptions &options, double &t, quint64 &state);
// Writes the whole file; false with a reason on failure.
bool write(const QString &path, const TraceGenOptions &options, QString *error = nullptr);
// Parses "name=value" options as tracegen takes them; false on a bad one.
bool parseOption(const QString &text, TraceGenOptions &options);

} // namespace TraceWriter
