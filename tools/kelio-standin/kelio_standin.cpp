// A small honest generator of plausible animation records, standing in for
// the simulator: not a simulator. It answers the pre-parse switches, connects
// to the animation link, and plays a seeded run one communication interval
// per proceed command.
//
// Command line of a run: [<scenario>|-] -simulation|-emulation -interactive
// HOST PORT [-socketports "<ports>"] <run name>. Bad arguments: exit 2.
// Under mpirun, ranks other than 0 log their arguments and wait for rank 0.
//
// Environment controls (for tests):
//   KELIO_STANDIN_LOG=<file>       argv, folder, the scenario's nodes
//                                  ("nodes: id (x, y, z) ..."), every line received, the
//                                  flood's running count of records sent and
//                                  "node N off" / "node N on" for each
//                                  deactivate ("100 d N") and activate
//                                  ("100 a N") command taken
//                                  and "interval T", "layer N on|off" and
//                                  "event N on|off" for commands 1, 2/3 and
//                                  16/17
//   KELIO_STANDIN_MODE=<mode>      exit:N | crash | hang | silent | noconnect |
//                                  second | assert | error | flood:R |
//                                  script:<file> | noend
//   KELIO_STANDIN_SEED=<n>         seed of the generator (default 1)
//   KELIO_STANDIN_PREPARSE=off|silent|fail|slow|stale
//   KELIO_STANDIN_STAT=off         no "<run name>.stat" at the run end
//
// Besides the animation the run keeps what the monitoring panels ask for:
// each device's packet counts as dynamic objects "/node/<id>/packetsSent"
// and "/node/<id>/packetsReceived" (queried with command 10, listened to
// with 13 and 14) and as the metrics "Packets Sent" (1) and "Packets
// Received" (2); the details text of a device while its details are shown
// (20 and 21); the alerts defined with command 15, evaluated every interval
// over numbers and those object paths; and a two-entry legend.

#include "StandinStatWriter.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <arpa/inet.h>
#include <cmath>
#include <optional>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QFile *g_log = nullptr;

void logLine(const QString &text)
{
    if (!g_log)
        return;
    g_log->write(text.toUtf8());
    g_log->write("\n");
    g_log->flush();
}

struct Node
{
    quint32 id;
    double x, y, z;
};

// A connection with its own read buffer.
struct Link
{
    int fd = -1;
    QByteArray in;
    // Records written whole through sendRecord.
    qint64 recordsSent = 0;
    // Set once a write fails: the GUI has let go of the link.
    bool sendFailed = false;

    bool open(const QString &host, int port)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return false;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(quint16(port));
        if (::inet_pton(AF_INET, host.toLatin1().constData(), &addr.sin_addr) != 1)
            return false;
        if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
            return true;
        std::fprintf(stderr, "standin: connect to %s:%d failed: %s\n", host.toLatin1().constData(), port, std::strerror(errno));
        return false;
    }

    bool send(const QByteArray &line)
    {
        qsizetype done = 0;
        while (done < line.size()) {
            const ssize_t n = ::send(fd, line.constData() + done, size_t(line.size() - done), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                sendFailed = true;
                return false;
            }
            done += n;
        }
        return true;
    }

    bool sendRecord(const QString &record)
    {
        if (!send(record.toUtf8() + '\n'))
            return false;
        ++recordsSent;
        return true;
    }

    // One line without its line feed: 1 line, 0 timeout, -1 closed.
    int readLine(QByteArray *line, int timeoutMs)
    {
        for (;;) {
            const qsizetype lf = in.indexOf('\n');
            if (lf >= 0) {
                *line = in.left(lf);
                in.remove(0, lf + 1);
                logLine(QString::fromUtf8(*line));
                return 1;
            }
            pollfd p{fd, POLLIN, 0};
            const int rc = ::poll(&p, 1, timeoutMs);
            if (rc == 0)
                return 0;
            if (rc < 0) {
                if (errno == EINTR)
                    continue;
                return -1;
            }
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return -1;
            in.append(buffer, n);
        }
    }
};

quint64 timeTextToNs(const QString &text)
{
    static const struct
    {
        const char *suffix;
        double factor;
    } units[] = {{"NS", 1}, {"US", 1e3}, {"MS", 1e6}, {"S", 1e9}, {"M", 60e9}, {"H", 3600e9}, {"D", 86400e9}};
    const QString t = text.trimmed().toUpper();
    for (const auto &u : units) {
        if (t.endsWith(QLatin1String(u.suffix))) {
            bool ok = false;
            const double v = t.chopped(int(qstrlen(u.suffix))).toDouble(&ok);
            if (ok && v >= 0)
                return quint64(v * u.factor + 0.5);
        }
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && v >= 0 ? quint64(v * 1e9 + 0.5) : 0;
}

// Whether a node position file's time text is zero: digits and points,
// then an optional unit ("0", "0S", "0.0MS").
bool isInitialTime(const QString &text)
{
    if (text.isEmpty() || !text.at(0).isDigit())
        return false;
    qsizetype end = 0;
    while (end < text.size() && (text.at(end).isDigit() || text.at(end) == QLatin1Char('.')))
        ++end;
    bool ok = false;
    const double value = text.left(end).toDouble(&ok);
    return ok && value == 0.0;
}

// SIMULATION-TIME and the nodes of the scenario, from its keyword lines and
// its node position file. That file has one waypoint a line ("id time
// (x, y, z) [azimuth elevation]"), a node's lines in the order it passes
// them: a node is one node however many waypoints it has, placed where its
// time-0 line puts it (its first line when it has none).
void readScenario(const QString &path, quint64 *simulationTime, QList<Node> *nodes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QString nodesFile;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 2)
            continue;
        if (words.at(0) == QLatin1String("SIMULATION-TIME"))
            *simulationTime = timeTextToNs(words.at(1));
        else if (words.at(0) == QLatin1String("NODE-POSITION-FILE"))
            nodesFile = words.at(1);
    }
    if (nodesFile.isEmpty())
        return;
    QFile positions(QFileInfo(path).dir().filePath(nodesFile));
    if (!positions.open(QIODevice::ReadOnly))
        return;
    QHash<quint32, bool> initial; // whether the node's time-0 line was met
    while (!positions.atEnd()) {
        QString line = QString::fromUtf8(positions.readLine());
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        line.replace(QLatin1Char('('), QLatin1Char(' ')).replace(QLatin1Char(')'), QLatin1Char(' '));
        line.replace(QLatin1Char(','), QLatin1Char(' '));
        const QStringList w = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (w.size() < 4)
            continue;
        bool ok = false;
        const quint32 id = w.at(0).toUInt(&ok);
        if (!ok || id == 0)
            continue;
        const Node here{id, w.at(2).toDouble(), w.at(3).toDouble(), w.size() > 4 ? w.at(4).toDouble() : 0.0};
        const auto known = std::find_if(nodes->begin(), nodes->end(), [id](const Node &n) { return n.id == id; });
        if (known == nodes->end()) {
            nodes->append(here);
            initial.insert(id, isInitialTime(w.at(1)));
        } else if (!initial.value(id) && isInitialTime(w.at(1))) {
            *known = here;
            initial.insert(id, true);
        }
    }
}

const char kUsage[] =
    "Usage: kelio <scenario>.config -simulation|-emulation -interactive HOST PORT RUN-NAME\n"
    "       kelio <scenario>.config -checkmini\n"
    "       kelio <scenario>.config -onlymini\n"
    "\n"
    "A stand-in for the simulator, for trying the GUI without it: it answers the\n"
    "scenario loader's checks (-checkmini, -onlymini) and, for a run, connects to\n"
    "the GUI's animation link at HOST:PORT and plays seeded, plausible animation\n"
    "records for the scenario's nodes (from its node position file), one\n"
    "communication interval per proceed command; at the end it writes\n"
    "RUN-NAME.stat in the folder it runs in. It simulates nothing.\n"
    "\n"
    "  -h, --help   show this text and exit\n"
    "Exit status: 0 after a run, 1 when the link fails, 2 for bad arguments.\n";

int preParse(const QStringList &args)
{
    const QString mode = qEnvironmentVariable("KELIO_STANDIN_PREPARSE");
    if (mode == QLatin1String("fail"))
        return 3;
    if (mode == QLatin1String("slow"))
        QThread::sleep(30);
    if (args.contains(QLatin1String("-checkmini"))) {
        if (mode != QLatin1String("off"))
            std::printf("CONFIG PARSE ENABLED\n");
        return 0;
    }
    // <file> -onlymini: ".<file>" beside it, the scenario without comments.
    const QString file = args.first();
    const QFileInfo info(file);
    const QString out = info.dir().filePath(QLatin1Char('.') + info.fileName());
    if (mode == QLatin1String("silent") || (mode == QLatin1String("stale") && QFile::exists(out)))
        return 0;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    QFile target(out);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    while (!in.atEnd()) {
        QByteArray line = in.readLine();
        // A comment starts at a '#' outside double quotes.
        bool quoted = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (line.at(i) == '"') {
                quoted = !quoted;
            } else if (line.at(i) == '#' && !quoted) {
                line.truncate(i);
                break;
            }
        }
        if (!line.trimmed().isEmpty())
            target.write(line.trimmed() + '\n');
    }
    return 0;
}

class Run
{
public:
    Run(Link &link, QList<Node> nodes, quint64 simulationTime, quint32 seed)
        : m_link(link)
        , m_nodes(std::move(nodes))
        , m_end(simulationTime)
        , m_random(seed)
    {
        // Each node is the client of the next one and the server of the one
        // before, round the list.
        const int n = int(m_nodes.size());
        for (int k = 0; k < n; ++k) {
            StandinStat::NodeCounts counts;
            counts.id = m_nodes.at(k).id;
            counts.serverId = m_nodes.at((k + 1) % n).id;
            counts.clientId = m_nodes.at((k + n - 1) % n).id;
            m_counts.append(counts);
        }
    }

    bool start()
    {
        QByteArray first;
        if (m_link.readLine(&first, 10000) != 1 || first != "1 1S")
            return false;
        // The scenario header; its ninth part is the total time in ns.
        bool ok = m_link.sendRecord(QStringLiteral("2 0 0 0 0 0 0 1500 1500 0 %1 Kelio").arg(m_end));
        for (const Node &n : std::as_const(m_nodes)) {
            ok = ok && m_link.sendRecord(QStringLiteral("2 1 %1 %2 %3 %4 0 0 0 0 \"<no-icon>\" host%1")
                                             .arg(n.id)
                                             .arg(n.x)
                                             .arg(n.y)
                                             .arg(n.z));
        }
        // Metrics are defined per device: "7 0 <metric> <name> <node> <tag>".
        for (const Node &n : std::as_const(m_nodes)) {
            ok = ok && m_link.sendRecord(QStringLiteral("7 0 1 \"Packets Sent\" %1 0 0 0 0").arg(n.id))
                 && m_link.sendRecord(QStringLiteral("7 0 2 \"Packets Received\" %1 1 0 0 0").arg(n.id));
        }
        return ok && m_link.sendRecord(QStringLiteral("0 0"));
    }

    quint32 node(int i) const { return m_nodes.at(i % m_nodes.size()).id; }
    int nodeCount() const { return int(m_nodes.size()); }

    // One communication interval of records, ending with its time record.
    bool interval()
    {
        const quint64 from = m_now;
        m_now = qMin(m_end, m_now + m_interval);
        const int n = int(m_nodes.size());
        bool ok = true;
        for (int k = 0; k < n && ok; ++k) {
            Node &node = m_nodes[k];
            // A switched-off node neither moves nor sends.
            if (m_off.contains(node.id))
                continue;
            node.x += double(m_random.bounded(21) - 10);
            node.y += double(m_random.bounded(21) - 10);
            const quint64 t = from + (m_now - from) * quint64(k + 1) / quint64(n + 1);
            const quint32 a = node.id;
            const int bIndex = (k + 1 + int(m_random.bounded(n > 1 ? n - 1 : 1))) % n;
            const quint32 b = m_nodes.at(bIndex).id;
            ok = m_link.sendRecord(QStringLiteral("2 2 %1 %2 %3 %4 %5").arg(a).arg(node.x).arg(node.y).arg(node.z).arg(t))
                 && m_link.sendRecord(QStringLiteral("2 6 3 %1 0 0 %2").arg(a).arg(t))
                 && m_link.sendRecord(QStringLiteral("2 8 4 %1 %2 0 0 0 %3").arg(a).arg(b).arg(t))
                 && m_link.sendRecord(QStringLiteral("2 9 4 %1 %2 0 0 0 %3").arg(a).arg(b).arg(t));
            StandinStat::NodeCounts &from = m_counts[k];
            StandinStat::NodeCounts &to = m_counts[bIndex];
            from.broadcasts += 1;
            from.unicasts += 1;
            to.received += 1;
            ok = ok && m_link.sendRecord(QStringLiteral("7 2 %1 2 %2 %3").arg(b).arg(to.received).arg(t));
            if (bIndex == (k + 1) % n) {
                from.clientPackets += 1;
                to.serverPackets += 1;
            }
            if (ok && m_random.bounded(4) == 0) {
                ok = m_link.sendRecord(QStringLiteral("2 10 4 %1 %2 0 0 0 %3").arg(a).arg(b).arg(t));
                to.dropped += 1;
            }
            if (ok) {
                m_sent[a] += 1;
                ok = m_link.sendRecord(QStringLiteral("7 2 %1 1 %2 %3").arg(a).arg(m_sent[a]).arg(t));
            }
        }
        return ok && sendMonitoring() && m_link.sendRecord(QStringLiteral("0 %1").arg(m_now));
    }

    // Commands of the monitoring panels (types 10, 13, 14, 15, 20 and 21);
    // false for any other type.
    bool applyMonitorCommand(int type, const QString &text)
    {
        switch (type) {
        case 10:
            sendObjectValue(text);
            return true;
        case 13:
            m_listened.insert(text);
            sendObjectValue(text);
            return true;
        case 14:
            m_listened.remove(text);
            return true;
        case 15:
            applyAlertCommand(text);
            return true;
        case 20:
        case 21: {
            bool ok = false;
            const quint32 id = text.trimmed().toUInt(&ok);
            if (!ok || countsIndex(id) < 0)
                return true;
            if (type == 20) {
                m_details.insert(id);
                sendDetails(id);
            } else {
                m_details.remove(id);
            }
            return true;
        }
        default:
            return false;
        }
    }

    // The value of an alert formula: numbers, the object paths above, the
    // four operators and parentheses; nothing when the text is no formula
    // or divides by zero.
    std::optional<double> evaluate(const QString &formula) const
    {
        Parser parser{this, formula, 0};
        const std::optional<double> value = parser.sum();
        parser.skipBlanks();
        if (!value || parser.at < formula.size() || !std::isfinite(*value))
            return std::nullopt;
        return value;
    }

    bool finalize()
    {
        bool ok = true;
        for (const Node &n : std::as_const(m_nodes))
            ok = ok && m_link.sendRecord(QStringLiteral("12 0 %1").arg(n.id));
        return ok && m_link.sendRecord(QStringLiteral("1000"));
    }

    bool atEnd() const { return m_now >= m_end; }
    // The run's statistics, in the working folder.
    void writeStatistics(const QString &runName) const
    {
        if (qEnvironmentVariable("KELIO_STANDIN_STAT") == QLatin1String("off"))
            return;
        StandinStat::write(QDir::current().filePath(runName + QLatin1String(".stat")), m_counts, m_now);
    }
    void setInterval(quint64 ns) { m_interval = ns > 0 ? ns : m_interval; }
    // "d N" switches node N off, "a N" on again; other texts and unknown
    // nodes change nothing. True when the text was one of the two.
    bool applyNodeCommand(const QString &text)
    {
        const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() != 2 || (words.at(0) != QLatin1String("d") && words.at(0) != QLatin1String("a")))
            return false;
        bool ok = false;
        const quint32 id = words.at(1).toUInt(&ok);
        if (!ok)
            return false;
        const bool known = std::any_of(m_nodes.cbegin(), m_nodes.cend(), [id](const Node &n) { return n.id == id; });
        if (!known)
            return false;
        const bool off = words.at(0) == QLatin1String("d");
        if (off)
            m_off.insert(id);
        else
            m_off.remove(id);
        logLine(QStringLiteral("node %1 %2").arg(id).arg(off ? QStringLiteral("off") : QStringLiteral("on")));
        return true;
    }

private:
    struct Alert
    {
        QString name, formula, low, medium, high;
    };

    struct Parser
    {
        const Run *run;
        const QString &text;
        qsizetype at;

        void skipBlanks()
        {
            while (at < text.size() && text.at(at).isSpace())
                ++at;
        }
        bool take(QChar c)
        {
            skipBlanks();
            if (at < text.size() && text.at(at) == c) {
                ++at;
                return true;
            }
            return false;
        }
        std::optional<double> sum()
        {
            std::optional<double> v = product();
            while (v) {
                if (take(QLatin1Char('+'))) {
                    const std::optional<double> r = product();
                    v = r ? std::optional<double>(*v + *r) : std::nullopt;
                } else if (take(QLatin1Char('-'))) {
                    const std::optional<double> r = product();
                    v = r ? std::optional<double>(*v - *r) : std::nullopt;
                } else {
                    break;
                }
            }
            return v;
        }
        std::optional<double> product()
        {
            std::optional<double> v = factor();
            while (v) {
                if (take(QLatin1Char('*'))) {
                    const std::optional<double> r = factor();
                    v = r ? std::optional<double>(*v * *r) : std::nullopt;
                } else if (take(QLatin1Char('/'))) {
                    const std::optional<double> r = factor();
                    v = r && *r != 0 ? std::optional<double>(*v / *r) : std::nullopt;
                } else {
                    break;
                }
            }
            return v;
        }
        std::optional<double> factor()
        {
            if (take(QLatin1Char('-'))) {
                const std::optional<double> v = factor();
                return v ? std::optional<double>(-*v) : std::nullopt;
            }
            if (take(QLatin1Char('('))) {
                const std::optional<double> v = sum();
                return v && take(QLatin1Char(')')) ? v : std::nullopt;
            }
            skipBlanks();
            const qsizetype from = at;
            // An operand is a number, or a path: "/" where an operand is
            // due starts one, and it runs to the next blank, operator or
            // parenthesis other than its own separators.
            if (at < text.size() && text.at(at) == QLatin1Char('/')) {
                while (at < text.size()
                       && (text.at(at).isLetterOrNumber() || text.at(at) == QLatin1Char('/')
                           || text.at(at) == QLatin1Char('_') || text.at(at) == QLatin1Char('.')))
                    ++at;
                return run->objectValue(text.mid(from, at - from));
            }
            while (at < text.size() && (text.at(at).isDigit() || text.at(at) == QLatin1Char('.')))
                ++at;
            bool ok = false;
            const double v = text.mid(from, at - from).toDouble(&ok);
            return ok ? std::optional<double>(v) : std::nullopt;
        }
    };

    int countsIndex(quint32 id) const
    {
        for (int k = 0; k < m_counts.size(); ++k)
            if (m_counts.at(k).id == id)
                return k;
        return -1;
    }

    // "/node/<id>/packetsSent" and "/node/<id>/packetsReceived".
    std::optional<double> objectValue(const QString &path) const
    {
        const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.size() != 3 || parts.at(0) != QLatin1String("node"))
            return std::nullopt;
        bool ok = false;
        const int k = countsIndex(parts.at(1).toUInt(&ok));
        if (!ok || k < 0)
            return std::nullopt;
        if (parts.at(2) == QLatin1String("packetsSent"))
            return double(m_counts.at(k).unicasts);
        if (parts.at(2) == QLatin1String("packetsReceived"))
            return double(m_counts.at(k).received);
        return std::nullopt;
    }

    bool sendObjectValue(const QString &path)
    {
        const std::optional<double> value = objectValue(path);
        return !value || m_link.sendRecord(QStringLiteral("2 42 %1 %2").arg(path).arg(*value));
    }

    // "0,0,<name>,<formula>,<low>,<medium>,<high>" defines (or redefines) an
    // alert, "0,1,..." removes it; its value goes out at once and then with
    // every interval.
    void applyAlertCommand(const QString &text)
    {
        const QStringList f = text.split(QLatin1Char(','));
        if (f.size() != 7 || f.at(0) != QLatin1String("0"))
            return;
        const auto known = std::find_if(m_alerts.begin(), m_alerts.end(),
                                        [&f](const Alert &a) { return a.name == f.at(2); });
        if (known != m_alerts.end())
            m_alerts.erase(known);
        if (f.at(1) != QLatin1String("0"))
            return;
        m_alerts.append({f.at(2), f.at(3), f.at(4), f.at(5), f.at(6)});
        sendAlertValue(m_alerts.last());
    }

    bool sendAlertValue(const Alert &alert)
    {
        const std::optional<double> value = evaluate(alert.formula);
        int level = 0;
        if (value) {
            const auto reached = [&value](const QString &threshold) {
                bool ok = false;
                const double t = threshold.trimmed().toDouble(&ok);
                return ok && *value >= t;
            };
            level = reached(alert.high) ? 3 : reached(alert.medium) ? 2 : reached(alert.low) ? 1 : 0;
        }
        const QString shown = value ? QString::number(*value, 'g', 12) : QStringLiteral("\"invalid formula\"");
        return m_link.sendRecord(QStringLiteral("2 45 \"%1\" %2 %3").arg(alert.name).arg(level).arg(shown));
    }

    bool sendDetails(quint32 id)
    {
        const int k = countsIndex(id);
        const Node &node = m_nodes.at(k);
        const StandinStat::NodeCounts &c = m_counts.at(k);
        const QString lines[] = {QStringLiteral("Position: (%1, %2, %3)").arg(node.x).arg(node.y).arg(node.z),
                                 QStringLiteral("Packets sent: %1").arg(c.unicasts),
                                 QStringLiteral("Packets received: %1").arg(c.received)};
        bool ok = true;
        for (int i = 0; i < 3 && ok; ++i)
            ok = m_link.sendRecord(
                QStringLiteral("2 46 3 %1 details|%2|%3 %2 0 %3 \"%4\"").arg(m_now).arg(id).arg(i).arg(lines[i]));
        return ok;
    }

    // What the panels follow, before each interval's time record; with the
    // first, once the run animates, the legend and the devices' counters
    // as dynamic objects.
    bool sendMonitoring()
    {
        bool ok = true;
        if (!m_announced) {
            m_announced = true;
            ok = m_link.sendRecord(QStringLiteral("2 46 8 %1 #00a000 2 65535 1 0 1 \"Unicast\"").arg(m_now))
                 && m_link.sendRecord(QStringLiteral("2 46 7 %1 0 #ff0000 \"Dropped\"").arg(m_now));
            for (const Node &n : std::as_const(m_nodes)) {
                ok = ok && m_link.sendRecord(QStringLiteral("2 39 /node/%1/packetsSent r").arg(n.id))
                     && m_link.sendRecord(QStringLiteral("2 39 /node/%1/packetsReceived r").arg(n.id));
            }
        }
        QStringList paths(m_listened.cbegin(), m_listened.cend());
        paths.sort();
        for (const QString &path : std::as_const(paths))
            ok = ok && sendObjectValue(path);
        for (const Alert &alert : std::as_const(m_alerts))
            ok = ok && sendAlertValue(alert);
        QList<quint32> shown(m_details.cbegin(), m_details.cend());
        std::sort(shown.begin(), shown.end());
        for (quint32 id : std::as_const(shown))
            ok = ok && sendDetails(id);
        return ok;
    }

    Link &m_link;
    QList<Node> m_nodes;
    quint64 m_end;
    quint64 m_now = 0;
    quint64 m_interval = 1000000000ull;
    QRandomGenerator m_random;
    QHash<quint32, int> m_sent;
    QSet<quint32> m_off;
    QList<StandinStat::NodeCounts> m_counts;
    QSet<QString> m_listened;
    QList<Alert> m_alerts;
    QSet<quint32> m_details;
    bool m_announced = false;
};

// Lines of a script: "send <record>", "wait <ms>", "expect <prefix>",
// "exit <code>", "close".
int runScript(Link &link, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    QByteArray first;
    if (link.readLine(&first, 10000) != 1)
        return 1;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1String("send "))) {
            if (!link.sendRecord(line.mid(5)))
                return 1;
        } else if (line.startsWith(QLatin1String("sendraw "))) {
            // Sends the rest with "\n" escapes expanded and no line end added.
            QString raw = line.mid(8);
            raw.replace(QLatin1String("\\n"), QLatin1String("\n"));
            if (!link.send(raw.toUtf8()))
                return 1;
        } else if (line.startsWith(QLatin1String("wait "))) {
            QThread::msleep(line.mid(5).toULong());
        } else if (line.startsWith(QLatin1String("expect "))) {
            const QByteArray prefix = line.mid(7).toUtf8();
            QByteArray got;
            do {
                if (link.readLine(&got, 20000) != 1)
                    return 1;
            } while (!got.startsWith(prefix));
        } else if (line.startsWith(QLatin1String("exit "))) {
            return line.mid(5).toInt();
        } else if (line == QLatin1String("close")) {
            ::shutdown(link.fd, SHUT_RDWR);
        }
    }
    // Then read until the link ends.
    QByteArray rest;
    while (link.readLine(&rest, 60000) == 1) {
    }
    return 0;
}

// Broadcast records at <rate> a second, paced by a monotonic clock so that
// the time spent making and writing a chunk does not lower the rate; what a
// full socket held back is caught up afterwards. 1001 holds the flood, 1002
// resumes it, 1000 or the end of the link ends it. The number of records
// written so far (the run's opening records included) goes to the log every
// 100 ms, at every hold and at the end, with the monotonic clock's
// milliseconds (the same clock in every process of the machine), so that a
// reader can compare what it processed by a moment with what had really been
// sent by then.
int flood(Link &link, const Run &run, int rate)
{
    const qint64 catchUpLimit = qMax<qint64>(1, rate / 10);
    quint64 t = 0;
    qint64 sent = link.recordsSent;
    qint64 sentAtStart = sent;
    QElapsedTimer clock;
    clock.start();
    bool held = false;
    int next = 0;
    QElapsedTimer lastReport;
    const auto report = [&]() {
        lastReport.start();
        logLine(QStringLiteral("flood sent %1 at %2").arg(sent).arg(lastReport.msecsSinceReference()));
    };
    report();
    QByteArray chunk;
    for (;;) {
        qint64 waitMs = 200;
        if (!held) {
            const qint64 elapsed = clock.nsecsElapsed();
            const qint64 due = sentAtStart + qint64(double(rate) * double(elapsed) / 1e9);
            const qint64 count = qMin(due - sent, catchUpLimit);
            if (count > 0) {
                chunk.clear();
                for (qint64 i = 0; i < count; ++i) {
                    t += 1000;
                    chunk += "2 6 3 ";
                    chunk += QByteArray::number(run.node(next));
                    next = (next + 1) % run.nodeCount();
                    chunk += " 0 0 ";
                    chunk += QByteArray::number(t);
                    chunk += '\n';
                }
                if (!link.send(chunk)) {
                    report();
                    return 0;
                }
                sent += count;
            }
            if (lastReport.elapsed() >= 100)
                report();
            // Behind the clock (a full socket held the writes back): only
            // look for commands, then write on.
            waitMs = sent < due ? 0 : 10;
        }
        QByteArray line;
        const int rc = link.readLine(&line, int(waitMs));
        if (rc < 0 || (rc == 1 && line.startsWith("1000"))) {
            report();
            return 0;
        }
        if (rc == 1 && line.startsWith("1001") && !held) {
            held = true;
            report();
        } else if (rc == 1 && line.startsWith("1002") && held) {
            held = false;
            sentAtStart = sent;
            clock.restart();
        }
    }
}

} // namespace

// The host file mpirun was given: read from the command line of the
// launcher among this process's ancestors.
QString standinHostFile()
{
    qint64 pid = qint64(::getppid());
    for (int depth = 0; depth < 4 && pid > 1; ++depth) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> words = cmdline.readAll().split('\0');
            for (qsizetype i = 0; i + 1 < words.size(); ++i) {
                const QByteArray &w = words.at(i);
                if (w == "--hostfile" || w == "-hostfile" || w == "--machinefile" || w == "-machinefile")
                    return QString::fromLocal8Bit(words.at(i + 1));
            }
        }
        QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            break;
        // "pid (name) state ppid ...": the name may hold blanks.
        const QByteArray text = status.readAll();
        const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
        pid = rest.size() > 1 ? rest.at(1).toLongLong() : 0;
    }
    return QStringLiteral("(not named)");
}

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));

    QFile log(qEnvironmentVariable("KELIO_STANDIN_LOG"));
    if (!log.fileName().isEmpty() && log.open(QIODevice::Append)) {
        g_log = &log;
        logLine(QStringLiteral("argv: ") + args.join(QLatin1Char(' ')));
        logLine(QStringLiteral("cwd: ") + QDir::currentPath());
    }

    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.contains(QLatin1String("-checkmini")) || (args.size() == 2 && args.at(1) == QLatin1String("-onlymini")))
        return preParse(args);

    // "-socketports <list>": the bootstrap ports the run would read from.
    const qsizetype ports = args.indexOf(QLatin1String("-socketports"));
    if (ports >= 0) {
        if (ports + 1 >= args.size())
            return 2;
        logLine(QStringLiteral("socketports: ") + args.at(ports + 1));
        args.remove(ports, 2);
    }
    // Under mpirun only rank 0 speaks the animation link; the other ranks
    // show what they were given and wait for it to end.
    const int rank = qEnvironmentVariableIsSet("OMPI_COMM_WORLD_RANK") ? qEnvironmentVariableIntValue("OMPI_COMM_WORLD_RANK") : 0;
    const QString doneMark = QDir::temp().filePath(
        QStringLiteral("kelio-standin-%1.done").arg(QString::fromLocal8Bit(qgetenv("PMIX_NAMESPACE")).replace(QLatin1Char('/'), QLatin1Char('_'))));
    if (rank > 0) {
        logLine(QStringLiteral("rank %1 of %2 argv: %3").arg(rank).arg(qEnvironmentVariable("OMPI_COMM_WORLD_SIZE"), args.join(QLatin1Char(' '))));
        logLine(QStringLiteral("rank %1 hostfile: %2").arg(rank).arg(standinHostFile()));
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(doneMark) && waited.elapsed() < 120000)
            QThread::msleep(100);
        return 0;
    }
    struct DoneMark
    {
        QString path;
        bool on;
        ~DoneMark()
        {
            if (on) {
                QFile mark(path);
                mark.open(QIODevice::WriteOnly);
            }
        }
    } doneGuard{doneMark, qEnvironmentVariableIsSet("OMPI_COMM_WORLD_RANK")};
    if (doneGuard.on)
        logLine(QStringLiteral("rank 0 of %1 hostfile: %2").arg(qEnvironmentVariable("OMPI_COMM_WORLD_SIZE"), standinHostFile()));

    const qsizetype at = args.indexOf(QLatin1String("-interactive"));
    if (at < 0 || at + 3 >= args.size())
        return 2;
    bool portOk = false;
    const QString host = args.at(at + 1);
    const int port = args.at(at + 2).toInt(&portOk);
    // The scenario comes first; "-" (data from the bootstrap ports) or no
    // scenario at all runs the default nodes.
    QString scenario = args.first();
    if (scenario.startsWith(QLatin1Char('-')))
        scenario.clear();
    const QString runName = args.last();
    if (!portOk || port <= 0 || port > 65535)
        return 2;

    quint64 simulationTime = 10000000000ull;
    QList<Node> nodes;
    if (!scenario.isEmpty())
        readScenario(scenario, &simulationTime, &nodes);
    if (nodes.isEmpty()) {
        for (quint32 i = 0; i < 10; ++i)
            nodes.append({i + 1, 100.0 * (i % 5), 100.0 * (i / 5), 0.0});
    }
    if (g_log) {
        QStringList shown;
        for (const Node &n : std::as_const(nodes))
            shown << QStringLiteral("%1 (%2, %3, %4)").arg(n.id).arg(n.x).arg(n.y).arg(n.z);
        logLine(QStringLiteral("nodes: ") + shown.join(QLatin1Char(' ')));
    }

    const QString mode = qEnvironmentVariable("KELIO_STANDIN_MODE");
    const quint32 seed = qEnvironmentVariableIsSet("KELIO_STANDIN_SEED")
                             ? quint32(qEnvironmentVariableIntValue("KELIO_STANDIN_SEED"))
                             : 1u;
    if (mode == QLatin1String("noconnect")) {
        QThread::sleep(60);
        return 0;
    }
    Link link;
    if (!link.open(host, port))
        return 1;
    Link second;
    if (mode == QLatin1String("second") && !second.open(host, port))
        return 1;

    if (mode.startsWith(QLatin1String("script:")))
        return runScript(link, mode.mid(7));

    Run run(link, nodes, simulationTime, seed);
    if (mode == QLatin1String("silent")) {
        QByteArray line;
        while (link.readLine(&line, 60000) == 1) {
        }
        return 0;
    }
    if (!run.start()) {
        if (!link.sendFailed)
            return 1;
        // The GUI may drop the link while the opening records still go out:
        // read (and log) what it said last, and end as a dropped run ends.
        QByteArray line;
        while (link.readLine(&line, 1000) == 1) {
        }
        return 0;
    }
    if (mode == QLatin1String("second")) {
        QByteArray first;
        second.readLine(&first, 10000);
    }
    if (mode.startsWith(QLatin1String("exit:"))) {
        return mode.mid(5).toInt();
    }
    if (mode == QLatin1String("crash"))
        std::abort();
    if (mode == QLatin1String("assert") || mode == QLatin1String("error")) {
        link.sendRecord(mode == QLatin1String("assert") ? QStringLiteral("3 stand-in assertion failed")
                                                         : QStringLiteral("4 stand-in error"));
        QByteArray line;
        while (link.readLine(&line, 60000) == 1) {
        }
        return 0;
    }
    if (mode.startsWith(QLatin1String("flood:")))
        return flood(link, run, qMax(1, mode.mid(6).toInt()));

    const bool hang = mode == QLatin1String("hang");
    const bool noEnd = mode == QLatin1String("noend");
    bool held = false;
    bool proceedWaiting = false;
    QElapsedTimer idle;
    idle.start();
    for (;;) {
        QByteArray raw;
        const int rc = link.readLine(&raw, 100);
        if (rc < 0 || idle.elapsed() > 120000)
            return 0;
        // A second connection only listens: its commands are logged.
        if (second.fd >= 0) {
            QByteArray other;
            while (second.readLine(&other, 0) == 1) {
            }
        }
        if (rc == 0)
            continue;
        idle.restart();
        const QString line = QString::fromUtf8(raw);
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        const int type = (blank < 0 ? line : line.left(blank)).toInt();
        const QString text = blank < 0 ? QString() : line.mid(blank + 1);
        if (type == 1000) {
            if (hang)
                continue;
            if (text == QLatin1String("sendFinalizationCommand")) {
                run.writeStatistics(runName);
                run.finalize();
            }
            return 0;
        }
        if (type == 1001) {
            held = true;
            continue;
        }
        if (type == 1002) {
            held = false;
            if (!proceedWaiting)
                continue;
        } else if (type == 1) {
            run.setInterval(timeTextToNs(text));
            logLine(QStringLiteral("interval ") + text);
            continue;
        } else if (type == 2 || type == 3 || type == 16 || type == 17) {
            // The generator draws every layer and kind anyway; the log shows
            // the GUI's filter choices in the order they came.
            logLine(QStringLiteral("%1 %2 %3")
                        .arg(type <= 3 ? QStringLiteral("layer") : QStringLiteral("event"), text,
                             type == 2 || type == 16 ? QStringLiteral("on") : QStringLiteral("off")));
            continue;
        } else if (type == 100) {
            run.applyNodeCommand(text);
            continue;
        } else if (run.applyMonitorCommand(type, text)) {
            continue;
        } else if (type != 0) {
            continue;
        }
        if (held) {
            proceedWaiting = true;
            continue;
        }
        proceedWaiting = false;
        if (!run.interval())
            return 0;
        if (run.atEnd()) {
            if (noEnd)
                return 0;
            run.writeStatistics(runName);
            run.finalize();
            return 0;
        }
    }
}
