/*
 * Generates a synthetic packet trace as tagged text whose content depends only on the options, so
 * equal options give equal bytes. Option strings fill a TraceGenOptions, which then steers the
 * writer. The writer emits a head, an optional gap, the protocol table and the records. It owns
 * the running time and the generator state and lends both to the record builder, so records must
 * be built in ascending order from zero.
 */
#include "TraceWriter.h"

#include <QFile>

namespace {

// The tracing and originating protocol numbers put into record headers all appear in this table; a
// new number there needs an entry here.
const char *const kTraceGenProtocols[] = {"1 cbr", "6 tcp", "17 udp", "89 ospfv2", "100 ipv4", "120 aodv", "200 mac802_3"};

// A small, fixed generator so that files are the same on every platform.
quint64 traceGenNext(quint64 &state)
{
    // Xorshift step: a nonzero state never becomes zero, and changing a shift or the order changes
    // the times in every generated file.
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

QByteArray traceGenIp(quint64 n)
{
    return "192.0.0." + QByteArray::number(n);
}

} // namespace

// Apart from the time, everything in a record follows from its index and the options, so a test
// can predict record i without generating the earlier ones.
QByteArray TraceWriter::record(quint64 i, const TraceGenOptions &o, double &t, quint64 &state)
{
    // Advances by 1 to 5000 microseconds, so times strictly increase.
    t += double(1 + traceGenNext(state) % 5000) / 1e6;
    // Kinds 5 and 6 are the control records. Modulo 5 can't reach them, which is how switching
    // control off works.
    const quint64 kind = o.control ? i % 7 : i % 5;
    const quint64 node = 1 + (i * 3) % 5;
    const quint64 src = 1 + i % 5;
    // The offset of 2 modulo 5 keeps the destination different from the source: i = 4 gives source
    // 5 and destination 2.
    const quint64 dst = 1 + (i + 2) % 5;
    // Wraps to fit the 16-bit IPv4 identification field; record 65536 gets 0 again.
    const QByteArray id = QByteArray::number(i % 65536);
    QByteArray body;
    int tracing = 100;
    int origin = 1;
    if (kind == 5) {
        body = "<ipv4> 4 5 192 64 " + id + " <flags> 0 0 0</flags> 0 1 89 0 " + traceGenIp(src)
               + " 224.0.0.5</ipv4><ospfv2> 2 1 44 " + traceGenIp(src) + " 0.0.0.0</ospfv2>";
        origin = 89;
    } else if (kind == 6) {
        body = "<ipv4> 4 5 0 60 " + id + " <flags> 0 0 0</flags> 0 1 17 0 " + traceGenIp(src)
               + " 255.255.255.255</ipv4><udp> 654 654 40 0</udp><aodv> 3 0 <destinations> " + traceGenIp(dst)
               + ' ' + QByteArray::number(i) + ' ' + traceGenIp(1 + dst % 5) + ' ' + QByteArray::number(i + 1)
               + "</destinations></aodv>";
        origin = 120;
    } else {
        // The first test prevents a modulo by zero. Only data records get here: with 41 and
        // control on, record 0 is flagged, while record 41 is of kind 6 and skips this.
        const bool fragment = o.fragmentEvery > 0 && i % quint64(o.fragmentEvery) == 0;
        body = "<ipv4> 4 5 0 552 " + id + " <flags> 0 0 " + (fragment ? "1" : "0") + "</flags> 0 64 17 0 "
               + traceGenIp(src) + ' ' + traceGenIp(dst) + "</ipv4><udp> 1024 1024 532 0</udp><cbr> "
               + QByteArray::number(i) + " 512 " + QByteArray::number(t, 'f', 6) + "</cbr>";
        tracing = kind % 2 ? 17 : 100;
    }
    const bool broken = o.broken != TraceGenOptions::Intact && i == o.brokenRecord;
    // The broken forms are tested first, so they override the queue option. Otherwise record 4
    // gives action 2 with queue words 1 and 0.
    QByteArray action;
    if (broken && o.broken == TraceGenOptions::NoQueueThreeWords)
        action = "<action> 1 2 3</action>";
    else if (broken && o.broken == TraceGenOptions::BadQueue)
        action = "<action> 2 <queue> 1</queue></action>";
    else if (o.queue && i % 3 == 1)
        action = "<action> " + QByteArray::number(2 + i % 2) + " <queue> " + QByteArray::number(i % 3) + ' '
                 + QByteArray::number(i % 4) + "</queue></action>";
    else
        action = "<action> " + QByteArray::number(i % 2) + ' ' + QByteArray::number(1 + i % 3) + "</action>";
    QByteArray header = "<rechdr> " + QByteArray::number(node) + ' ' + QByteArray::number(tracing) + ' '
                        + QByteArray::number(t, 'f', 9) + ' ' + QByteArray::number(src) + ' ' + QByteArray::number(i)
                        + ' ' + QByteArray::number(origin) + ' ';
    if (broken && o.broken == TraceGenOptions::BadHeader)
        header += "9 ";
    header += action + "</rechdr>";
    const QByteArray nl = o.crlf ? "\r\n" : "\n";
    const QByteArray sep = o.multiline && i % 4 == 0 ? nl : QByteArray();
    return "<rec>" + header + sep + "<recbody>" + body + "</recbody></rec>";
}

bool TraceWriter::write(const QString &path, const TraceGenOptions &o, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray nl = o.crlf ? "\r\n" : "\n";
    if (o.broken == TraceGenOptions::NotXml) {
        file.write("This is not a trace file." + nl);
        return true;
    }
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + nl + "<trace_file>" + nl + "<head>" + nl
                     + "<scenario>tracegen</scenario>" + nl + "<version>5.1</version>" + nl
                     + "<comments>Generated with seed " + QByteArray::number(o.seed) + "</comments>" + nl + "</head>"
                     + nl;
    file.write(out);
    // Seeking alone doesn't lengthen the file; the line end written after the gap does.
    if (o.gapBytes > 0) {
        // Nothing is written into the gap: the file system keeps it as a hole.
        if (!file.seek(file.pos() + qint64(o.gapBytes)) || file.write(nl) != nl.size()) {
            if (error)
                *error = file.errorString();
            return false;
        }
    }
    out = "<body>" + nl;
    for (const char *p : kTraceGenProtocols)
        out += "<protocol_map>" + QByteArray(p) + "</protocol_map>" + nl;
    const quint64 count = o.broken == TraceGenOptions::NoRecords ? 0 : o.count;
    double t = 0.0;
    quint64 state = 0x9E3779B97F4A7C15ull ^ o.seed;
    // Xorshift maps zero to zero, which would fix every time step at 1 microsecond.
    if (state == 0)
        state = 1;
    for (quint64 i = 0; i < count; ++i) {
        out += record(i, o, t, state) + nl;
        // Flushing past 1 MiB keeps memory bounded however large the count is.
        if (out.size() > (1 << 20)) {
            if (file.write(out) != out.size()) {
                if (error)
                    *error = file.errorString();
                return false;
            }
            out.clear();
        }
    }
    if (o.broken != TraceGenOptions::Unclosed)
        out += "</body>" + nl + "</trace_file>" + nl;
    if (file.write(out) != out.size()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// A failed number conversion still stores 0 in its field, so discard the options when this returns
// false. Repeated options overwrite earlier ones.
bool TraceWriter::parseOption(const QString &text, TraceGenOptions &o)
{
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    const QString name = eq < 0 ? text : text.left(eq);
    const QString value = eq < 0 ? QString() : text.mid(eq + 1);
    // Stays true for plain switches, which ignore any value given.
    bool ok = true;
    if (name == QLatin1String("count"))
        o.count = value.toULongLong(&ok);
    else if (name == QLatin1String("seed"))
        o.seed = value.toUInt(&ok);
    else if (name == QLatin1String("crlf"))
        o.crlf = true;
    else if (name == QLatin1String("noqueue"))
        o.queue = false;
    else if (name == QLatin1String("multiline"))
        o.multiline = true;
    else if (name == QLatin1String("fragments"))
        o.fragmentEvery = value.toInt(&ok);
    else if (name == QLatin1String("nocontrol"))
        o.control = false;
    else if (name == QLatin1String("gap"))
        o.gapBytes = value.toULongLong(&ok);
    else if (name == QLatin1String("broken")) {
        const QStringList parts = value.split(QLatin1Char(':'));
        const QString kind = parts.value(0);
        // Without a number the damage goes to record 0; "header:12" selects record 12.
        o.brokenRecord = parts.size() > 1 ? parts.at(1).toULongLong(&ok) : 0;
        if (kind == QLatin1String("header"))
            o.broken = TraceGenOptions::BadHeader;
        else if (kind == QLatin1String("action"))
            o.broken = TraceGenOptions::NoQueueThreeWords;
        else if (kind == QLatin1String("queue"))
            o.broken = TraceGenOptions::BadQueue;
        else if (kind == QLatin1String("unclosed"))
            o.broken = TraceGenOptions::Unclosed;
        else if (kind == QLatin1String("norecords"))
            o.broken = TraceGenOptions::NoRecords;
        else if (kind == QLatin1String("notxml"))
            o.broken = TraceGenOptions::NotXml;
        else
            ok = false;
    } else {
        ok = false;
    }
    return ok;
}
