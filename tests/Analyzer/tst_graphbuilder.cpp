/*
 * Tests that write short statistics texts to disk, read them back with the parser and check the
 * bars, legends, histograms and metric trees built from them. Results are mostly compared as
 * compact strings made by dumpBars, so a data row shows its input next to its expected bars.
 * Besides the hand-written rows, files from a seeded random generator go through SGraphBuilder and
 * through referenceBars, which builds the same bars a plainer way from the series' text form.
 * Files come from parse, which needs the temporary directory that initTestCase checks before the
 * other slots run. Further tests work on the shared segment lists directly, since bars of one
 * build see parts of one block.
 */
#include "Analyzer/SGraphBuilder.h"
#include "Analyzer/SMetricTree.h"
#include "Analyzer/SStatFileData.h"
#include "Analyzer/SStatFileParser.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QRandomGenerator>
#include <QToolBox>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>

namespace {

// Writes bars as label/nodeName@xPos[id:value ...], joined by blanks, and leaves out what has its
// usual value. In "1!/one[0:99(draw 10) 1:5]" the label is "1!", the node name "one", and segment
// 0 is drawn as 10 although its value is 99. No bars give an empty string, which the row for a
// missing metric expects.
QString dumpBars(const GraphDataVector &bars)
{
    QStringList out;
    for (const GraphData &bar : bars) {
        QStringList segments;
        for (const PortConData &seg : bar.segments) {
            QString s = QStringLiteral("%1:%2").arg(seg.portConId).arg(seg.value);
            // Only a differing draw value is printed, so an expected text without "(draw ...)"
            // also checks that the two values are equal.
            if (seg.drawValue != seg.value)
                s += QStringLiteral("(draw %1)").arg(seg.drawValue);
            QStringList clients;
            // QString::number gives six significant digits by default, so close values can print
            // alike. Where exact values matter, compare the bars themselves and not this text.
            for (const ClientValue &c : seg.clients)
                clients << c.client + u'=' + QString::number(c.value);
            if (!clients.isEmpty())
                s += u'{' + clients.join(u'|') + u'}';
            segments << s;
        }
        QString name = bar.label;
        if (bar.nodeName != bar.label)
            name += u'/' + bar.nodeName;
        // A position of -1 counts as not set. An expected text without "@" therefore checks that
        // the builder left the position alone.
        if (bar.xPos != -1.0)
            name += QStringLiteral("@%1").arg(bar.xPos);
        out << name + u'[' + segments.join(u' ') + u']';
    }
    return out.join(QLatin1Char(' '));
}

// The bars of one file as the series' text form gives them: a bar per label,
// made or merged series by series, each new one inserted after the bars of
// no larger number (node order) or appended (address order).
GraphDataVector referenceBars(const SStatFileData &file, int compareBy, const QString &layer, const QString &protocol,
                              const QString &metric, QStringList &legendKeys)
{
    GraphDataVector bars;
    // The protocol name alone decides whether a series may hold client pairs, in any letter case:
    // "CBR Server" does, "CBR Client" does not.
    const bool server = protocol.contains(QLatin1String("server"), Qt::CaseInsensitive);
    const auto number = [](const QString &element) {
        const qsizetype cut = element.lastIndexOf(u'_');
        bool ok = false;
        const double v = (cut < 0 ? element : element.left(cut)).toDouble(&ok);
        return ok ? v : 0.0;
    };
    for (const StatSeries &series : file.series(compareBy, layer, protocol, metric)) {
        const QString key = series.value(0);
        const qsizetype blank = key.lastIndexOf(u' ');
        const QString label = key.left(blank);
        const QString iface = key.mid(blank + 1);
        // Legend keys keep the full interface text in order of first appearance, while segments
        // carry only the number read from it below.
        if (!legendKeys.contains(iface))
            legendKeys.append(iface);
        // The first and last characters are dropped, so "[2]" gives 2. Both "[-1]" and a text
        // without a number, such as "[a]", give 0, so their values land in the same segment as
        // those of "[0]", although the legend lists the texts apart.
        bool ok = false;
        int id = iface.mid(1, iface.size() - 2).toInt(&ok);
        if (!ok || id == -1)
            id = 0;
        qsizetype at = -1;
        // Bars are merged by label text, not by number: "7" and "07" stay two bars even though
        // they sort as equals.
        for (qsizetype i = 0; i < bars.size() && at < 0; ++i) {
            if (bars[i].label == label)
                at = i;
        }
        // Segments are gathered in a plain vector and put back whole, so that the expected bars do
        // not depend on the segment list's own append, which is under test elsewhere.
        QVector<PortConData> segments = at >= 0 ? bars[at].segments.toVector() : QVector<PortConData>();
        // After the key come pairs of value and client address. At least four elements are needed,
        // so a series with a single value takes the plain branch. A series read as pairs gets a
        // new segment even if the bar already has one with this id, whereas plain values are
        // summed.
        if (server && series.size() >= 4) {
            PortConData seg;
            seg.portConId = id;
            // The condition j + 1 < size leaves out a last value that has no address after it and
            // keeps series[j + 1] in range.
            for (qsizetype j = 1; j + 1 < series.size(); j += 2) {
                const QString &address = series[j + 1];
                ClientValue cv{file.addressNodeMap.value(address) + QLatin1String(" (") + address + u')',
                               number(series[j])};
                seg.clients.append(cv);
                seg.value += cv.value;
            }
            seg.drawValue = seg.value;
            segments.append(seg);
        } else {
            for (qsizetype j = 1; j < series.size(); ++j) {
                const double v = number(series[j]);
                // Values of one interface add up in the first segment with its id: 1 and then 4 on
                // "[0]" make one segment of 5. A new id is appended, which keeps segments in order
                // of first appearance.
                auto it = std::find_if(segments.begin(), segments.end(),
                                       [&](const PortConData &seg) { return seg.portConId == id; });
                if (it != segments.end()) {
                    it->value += v;
                    it->drawValue += v;
                } else {
                    segments.append(PortConData{id, v, v, {}});
                }
            }
        }
        if (at >= 0) {
            // A merged bar keeps its place and its node name; only its segments change, so the
            // insertion below is skipped.
            bars[at].segments = segments;
            continue;
        }
        GraphData bar;
        bar.label = label;
        bar.nodeName = label;
        // The first host name for exactly this label wins, and without one the label itself stands
        // in. The match is by text, so a name given to "07" does not reach "7".
        for (const auto &pair : file.hostNames()) {
            if (pair.first == label) {
                bar.nodeName = pair.second;
                break;
            }
        }
        bar.segments = segments;
        // The bars made so far are always in node order, so the count is also the insertion place.
        // Equal numbers are counted too, which puts a new bar behind its ties: "07", "+7" and "7"
        // stay in the order in which they appeared.
        if (compareBy == 0)
            bars.insert(SGraphBuilder::countNodesUpTo(bars, label), bar);
        else
            bars.append(bar);
    }
    return bars;
}

// A file of random lines in the shapes that decide how bars come out: node
// ids that read as the same number, shared and empty addresses, interface
// texts with blanks or without a number, repeated keys, server series with
// their clients, host names anywhere, values whole and not.
QByteArray randomStatFile(QRandomGenerator &rng)
{
    static const QByteArrayList ids = {"1", "2", "3", "07", "+7", "7", "12", "-2", "300", "40"};
    static const QByteArrayList addresses = {"10.0.0.1", "10.0.0.2", "", "10.0.0.3", "10.0.0.1 x", "7"};
    static const QByteArrayList ports = {"[0]", "[1]", "", "[2]", "x [0]", "[a]", "[0]"};
    static const QByteArrayList values = {"1", "20", "2.5", "0.1", "1e3", "7", "0", "3.25", "1000000"};
    // Entries listed twice are picked twice as often. IP packets and CBR Server bytes each take
    // two fifths of these picks, which makes repeated keys and server series common.
    static const QByteArrayList parts = {"Network, IP, Packets", "Network, IP, Packets", "MAC, 802.11, Frames",
                                         "Application, CBR Server, Bytes", "Application, CBR Server, Bytes"};
    const auto pick = [&](const QByteArrayList &list) { return list[int(rng.bounded(list.size()))]; };
    QByteArray out;
    // The turns number 20 to 99, since the upper bound of bounded is left out. A turn that writes
    // a client pair adds two lines, so a file may be longer than this.
    const int lines = 20 + int(rng.bounded(80));
    for (int i = 0; i < lines; ++i) {
        const QByteArray head = pick(ids) + ", " + pick(addresses) + ", " + pick(ports) + ", ";
        const int kind = int(rng.bounded(10));
        // One turn in ten names a host, one in ten writes a client pair, and the other eight write
        // a single value.
        if (kind == 0) {
            out += pick(ids) + ", , , Misc, Node, Hostname = host-" + QByteArray::number(rng.bounded(50)) + '\n';
        } else if (kind == 1) {
            out += head + "Application, CBR Server, Client Address = 10.0.0." + QByteArray::number(rng.bounded(1, 5))
                   + '\n';
            out += head + "Application, CBR Server, Bytes = " + pick(values) + '\n';
        } else {
            out += head + pick(parts) + " = " + pick(values) + '\n';
        }
    }
    return out;
}

// Nodes 1 to n in shuffled order (or ascending), each with four interfaces
// and now and then a second value (unless repeats is false) or a client
// pair, and a few host names, some of nodes that have nothing else.
QByteArray bigStatFile(QRandomGenerator &rng, int nodes, bool repeats = true, bool shuffled = true)
{
    QList<int> ids(nodes);
    std::iota(ids.begin(), ids.end(), 1);
    // The shuffle is seeded from rng, so it repeats with the caller's seed. Ascending files skip
    // this draw.
    if (shuffled)
        std::shuffle(ids.begin(), ids.end(), std::mt19937(rng.generate()));
    QByteArray out;
    for (const int id : std::as_const(ids)) {
        const QByteArray node = QByteArray::number(id);
        // About one node in forty also writes a host name for id + nodes, a number that has no
        // values: with 1500 nodes, node 3 names 1503. Such a name must not make a bar.
        if (rng.bounded(40) == 0) {
            const QByteArray named = QByteArray::number(id + nodes);
            out += named + ", , , Misc, Node, Hostname = h" + named + '\n';
        }
        const QByteArray address = "10.1." + QByteArray::number(id / 250) + '.' + QByteArray::number(id % 250);
        if (rng.bounded(20) == 0)
            out += node + ", , , Misc, Node, Hostname = h" + node + '\n';
        for (int port = 0; port < 4; ++port) {
            const QByteArray head = node + ", " + address + ", [" + QByteArray::number(port) + "], ";
            // With repeats off, each interface has exactly one IP value. Otherwise about one in
            // eight has two, which have to be summed. The values are quarters from 0 to 249.75,
            // which a double holds exactly, so rounding cannot blur the comparison.
            const int values = repeats && rng.bounded(8) == 0 ? 2 : 1;
            for (int r = 0; r < values; ++r)
                out += head + "Network, IP, Packets = " + QByteArray::number(rng.bounded(1000) / 4.0) + '\n';
            if (rng.bounded(10) == 0) {
                out += head + "Application, CBR Server, Client Address = 10.1.0." + QByteArray::number(rng.bounded(1, 9))
                       + '\n';
                out += head + "Application, CBR Server, Bytes = " + QByteArray::number(rng.bounded(100)) + '\n';
            }
        }
    }
    return out;
}

} // namespace

// Qt Test runs the private slots in the order of declaration, initTestCase first, and calls a slot
// ending in _data to fill the rows for the slot of the same name. A helper must stay out of the
// slots section or it would be run as a test, which is why parse is declared below it.
class TestGraphBuilder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void bars_data();
    void bars();
    void builderNeedsEmptyOutputs();
    void barsMatchTheSeriesReadAsText();
    void barsOutliveTheirFile();
    void segmentListsCopyOnWrite();
    void hostNamesFollowTheRecord();
    void seriesOfKeysInRange();
    void histogram_data();
    void histogram();
    void legend();
    void countNodesUpTo();
    void layerOrder_data();
    void layerOrder();
    void protocolOrder();
    void metricTree();

private:
    std::unique_ptr<SStatFileData> parse(const QString &name, const QByteArray &content);

    KelioTest::TemporaryHome m_home;
    // Holds the files parse writes and is removed together with the test object.
    QTemporaryDir m_dir;
};

void TestGraphBuilder::initTestCase()
{
    // A failure here makes Qt Test skip the remaining slots, so they can rely on the directory.
    QVERIFY(m_dir.isValid());
}

// Writes content to a file of this name in the temporary directory and returns the record read
// from it, owned by the caller. An existing file of that name is replaced, so the random test can
// use one name for all its rounds. The result is null if the file can't be opened for writing.
std::unique_ptr<SStatFileData> TestGraphBuilder::parse(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(content);
    // Closing flushes the buffered bytes; the parser opens the file by its path and might
    // otherwise find it incomplete.
    f.close();
    auto data = std::make_unique<SStatFileData>();
    // The parser is given nothing but the record, so the path has to be set before parse is
    // called.
    data->setFilePath(path);
    SStatFileParser parser;
    parser.parse(data.get());
    return data;
}

// Each row gives the file texts, the order (0 by node, 1 by address), how values of several files
// are combined (0 averaged, 1 summed), the layer, protocol and metric, and the expected bars and
// legend keys. One file gives a bar per owner, several give a bar per file. Values in a row must
// follow the order of these columns.
void TestGraphBuilder::bars_data()
{
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<int>("compareBy");
    QTest::addColumn<int>("combineMode");
    QTest::addColumn<QStringList>("key");
    QTest::addColumn<QString>("expectedBars");
    QTest::addColumn<QStringList>("expectedKeys");

    const QStringList ip = {QStringLiteral("Network"), QStringLiteral("IP"), QStringLiteral("Packets")};
    // The nodes come as 3, 1, 2 and the host name stands last, so node order has to sort, address
    // order must not, and the name has to be found after its node's values.
    const QByteArray shuffled = "3, 10.0.0.3, [0], Network, IP, Packets = 30\n"
                                "1, 10.0.0.1, [0], Network, IP, Packets = 10\n"
                                "2, 10.0.0.2, [0], Network, IP, Packets = 20\n"
                                "1, , , Misc, Node, Hostname = one\n";
    QTest::newRow("node order, host names") << QByteArrayList{shuffled} << 0 << 0 << ip
                                            << QStringLiteral("1/one[0:10] 2[0:20] 3[0:30]")
                                            << QStringList{QStringLiteral("[0]")};
    // Owners that read as the same number keep their order of appearance;
    // a node's first host name wins, wherever its line stands.
    QTest::newRow("node order by number, ties and host names")
        << QByteArrayList{"300, 10.0.1.44, [0], Network, IP, Packets = 16\n"
                          "07, 10.0.0.7, [0], Network, IP, Packets = 1\n"
                          "+7, 10.0.0.8, [0], Network, IP, Packets = 2\n"
                          "7, 10.0.0.9, [0], Network, IP, Packets = 4\n"
                          "-2, 10.0.0.2, [0], Network, IP, Packets = 8\n"
                          "7, , , Misc, Node, Hostname = seven\n"
                          "07, , , Misc, Node, Hostname = oh-seven\n"
                          "7, , , Misc, Node, Hostname = again\n"}
        << 0 << 0 << ip << QStringLiteral("-2[0:8] 07/oh-seven[0:1] +7[0:2] 7/seven[0:4] 300[0:16]")
        << QStringList{QStringLiteral("[0]")};
    QTest::newRow("address order is order of appearance")
        << QByteArrayList{shuffled} << 1 << 0 << ip
        << QStringLiteral("10.0.0.3[0:30] 10.0.0.1[0:10] 10.0.0.2[0:20]") << QStringList{QStringLiteral("[0]")};
    // Node 5 has 1 + 4 = 5 on "[0]" and 2 on "[1]", although that line has another address. Node 6
    // has no interface, so the legend gets "[-1]" while its segment has the id 0.
    QTest::newRow("one segment per interface, sums, no interface")
        << QByteArrayList{"5, 10.0.0.5, [0], Network, IP, Packets = 1\n"
                          "5, 10.0.0.6, [1], Network, IP, Packets = 2\n"
                          "5, 10.0.0.5, [0], Network, IP, Packets = 4\n"
                          "6, , , Network, IP, Packets = 8\n"}
        << 0 << 0 << ip << QStringLiteral("5[0:5 1:2] 6[0:8]")
        << QStringList{QStringLiteral("[0]"), QStringLiteral("[1]"), QStringLiteral("[-1]")};
    QTest::newRow("server clients named node (address)")
        << QByteArrayList{"1, 10.0.0.1, [0], Application, CBR Client, Bytes = 5\n"
                          "2, 10.0.0.2, [0], Application, CBR Server, Client Address = 10.0.0.1\n"
                          "2, 10.0.0.2, [0], Application, CBR Server, Bytes = 7.5\n"
                          "2, 10.0.0.2, [0], Application, CBR Server, Client Address = 10.0.0.9\n"
                          "2, 10.0.0.2, [0], Application, CBR Server, Bytes = 2.5\n"}
        << 0 << 0 << QStringList{QStringLiteral("Application"), QStringLiteral("CBR Server"), QStringLiteral("Bytes")}
        << QStringLiteral("2[0:10{1 (10.0.0.1)=7.5| (10.0.0.9)=2.5}]") << QStringList{QStringLiteral("[0]")};
    QTest::newRow("server series with one value is plain")
        << QByteArrayList{"2, 10.0.0.2, [0], Application, CBR Server, Bytes = 4\n"} << 0 << 0
        << QStringList{QStringLiteral("Application"), QStringLiteral("CBR Server"), QStringLiteral("Bytes")}
        << QStringLiteral("2[0:4]") << QStringList{QStringLiteral("[0]")};
    // A key is cut at its last blank: an interface text with a blank moves
    // its head into the label, which may be another owner's bar.
    const QByteArray ownerWithBlank = "1, 10.0.0.1 x, [0], Network, IP, Packets = 1\n";
    const QByteArray interfaceWithBlank = "2, 10.0.0.1, x [0], Network, IP, Packets = 2\n";
    const QByteArray plain = "3, 10.0.0.3, [1], Network, IP, Packets = 4\n";
    QTest::newRow("label from an interface text with a blank, owner first")
        << QByteArrayList{ownerWithBlank + interfaceWithBlank + plain} << 1 << 0 << ip
        << QStringLiteral("10.0.0.1 x[0:3] 10.0.0.3[1:4]")
        << QStringList{QStringLiteral("[0]"), QStringLiteral("[1]")};
    QTest::newRow("label from an interface text with a blank, owner last")
        << QByteArrayList{interfaceWithBlank + plain + ownerWithBlank} << 1 << 0 << ip
        << QStringLiteral("10.0.0.1 x[0:3] 10.0.0.3[1:4]")
        << QStringList{QStringLiteral("[0]"), QStringLiteral("[1]")};
    QTest::newRow("missing metric gives nothing") << QByteArrayList{shuffled} << 0 << 0
                                                  << QStringList{QStringLiteral("Network"), QStringLiteral("IP"),
                                                                 QStringLiteral("Nope")}
                                                  << QString() << QStringList();

    // The three nodes sum to 6 here and to 12 in the second run, so the averages are 2 and 4.
    // Average and sum differ in both files, which keeps the two modes apart.
    const QByteArray runA = "1, 10.0.0.1, [0], Network, IP, Packets = 1\n"
                            "2, 10.0.0.2, [0], Network, IP, Packets = 2\n"
                            "3, 10.0.0.3, [0], Network, IP, Packets = 3\n";
    const QByteArray runB = "1, 10.0.0.1, [0], Network, IP, Packets = 2\n"
                            "2, 10.0.0.2, [0], Network, IP, Packets = 4\n"
                            "3, 10.0.0.3, [0], Network, IP, Packets = 6\n";
    // Bars are named after the files, without their extension. The legend key for several files
    // starts with a blank, unlike that of a single file.
    QTest::newRow("experiments averaged") << QByteArrayList{runA, runB} << 0 << 0 << ip
                                          << QStringLiteral("file0[0:2] file1[0:4]") << QStringList{QStringLiteral(" [0]")};
    QTest::newRow("experiments summed") << QByteArrayList{runA, runB} << 0 << 1 << ip
                                        << QStringLiteral("file0[0:6] file1[0:12]") << QStringList{QStringLiteral(" [0]")};
    // The second file has the protocol but not the metric and gets a bar of zero; the third lacks
    // the protocol and gets none. The first still averages to 6 / 3 = 2, so the other files do not
    // enter its divisor.
    QTest::newRow("experiment without protocol has no bar; without metric zeros")
        << QByteArrayList{runA, "1, 10.0.0.1, [0], Network, IP, Other = 1\n", "1, 10.0.0.1, [0], MAC, X, Y = 1\n"}
        << 0 << 0 << ip << QStringLiteral("file0[0:2] file1[0:0]") << QStringList{QStringLiteral(" [0]")};
}

void TestGraphBuilder::bars()
{
    QFETCH(QByteArrayList, files);
    QFETCH(int, compareBy);
    QFETCH(int, combineMode);
    QFETCH(QStringList, key);
    QFETCH(QString, expectedBars);
    QFETCH(QStringList, expectedKeys);

    // Owns the records while entry only points at them, so it has to live until the build is done.
    std::vector<std::unique_ptr<SStatFileData>> owned;
    QList<SStatFileData *> entry;
    for (int i = 0; i < files.size(); ++i) {
        owned.push_back(parse(QStringLiteral("file%1.stat").arg(i), files[i]));
        // An unread file would give no bars, which is just what the row for a missing metric
        // expects; this keeps that row from passing for the wrong reason.
        QVERIFY(owned.back()->lineCount() > 0);
        entry << owned.back().get();
    }
    GraphDataVector bars;
    QStringList keys;
    SGraphBuilder::buildGraphData(entry, compareBy, combineMode, key[0], key[1], key[2], bars, keys);
    QCOMPARE(dumpBars(bars), expectedBars);
    QCOMPARE(keys, expectedKeys);

    // A build's bars see runs of one array, side by side: a bar given a copy
    // of its own (or of the whole array) would lie elsewhere.
    quintptr first = ~quintptr(0), last = 0;
    qsizetype segments = 0;
    for (const GraphData &bar : std::as_const(bars)) {
        // An empty list need not point into the shared array, so its address would spoil the span.
        if (bar.segments.isEmpty())
            continue;
        // The bar is const here, so begin and end give the addresses as they are. Access that
        // allows writing would let the list take a copy of its own first.
        first = std::min(first, quintptr(bar.segments.begin()));
        last = std::max(last, quintptr(bar.segments.end()));
        segments += bar.segments.size();
    }
    // The span from the lowest to the highest address, counted in segments, must equal the number
    // of segments. Bars with two and one segments need a span of exactly 3; a gap or an array
    // shared by two bars would give another number.
    if (segments > 0)
        QCOMPARE(qsizetype((last - first) / sizeof(PortConData)), segments);
}

void TestGraphBuilder::hostNamesFollowTheRecord()
{
    // Host names are looked up by owner through an index made when the file
    // is read; names added to the record later are found all the same, and
    // an address that reads like a node id takes that node's name.
    auto data = parse(QStringLiteral("hosts.stat"), "3, 10.0.0.3, [0], Network, IP, Packets = 30\n"
                                                    "1, 10.0.0.1, [0], Network, IP, Packets = 10\n"
                                                    "2, 3, [0], Network, IP, Packets = 20\n"
                                                    "1, , , Misc, Node, Hostname = one\n"
                                                    "3, , , Misc, Node, Hostname = three\n");
    const auto build = [&](int compareBy) {
        GraphDataVector bars;
        QStringList keys;
        SGraphBuilder::buildGraphData({data.get()}, compareBy, 0, QStringLiteral("Network"), QStringLiteral("IP"),
                                      QStringLiteral("Packets"), bars, keys);
        return dumpBars(bars);
    };
    QCOMPARE(build(0), QStringLiteral("1/one[0:10] 2[0:20] 3/three[0:30]"));
    // Node 2 has the address "3", which reads like a node id, so its bar is labelled "3" and takes
    // the name "three".
    QCOMPARE(build(1), QStringLiteral("10.0.0.3[0:30] 10.0.0.1[0:10] 3/three[0:20]"));
    // Node 2 had no name when the file was read and must get this one. The second name for node 1
    // must change nothing, since the earlier "one" comes first.
    data->hostNamesRef().append({QStringLiteral("2"), QStringLiteral("two")});
    data->hostNamesRef().append({QStringLiteral("1"), QStringLiteral("not-first")});
    QCOMPARE(build(0), QStringLiteral("1/one[0:10] 2/two[0:20] 3/three[0:30]"));
    // Node bars share texts the record keeps between graphs: a name changed
    // in place, the count of names unchanged, reaches the next graph too.
    data->hostNamesRef()[0].second = QStringLiteral("uno");
    QCOMPARE(build(0), QStringLiteral("1/uno[0:10] 2/two[0:20] 3/three[0:30]"));
}

void TestGraphBuilder::seriesOfKeysInRange()
{
    // Series count in order of their key's first entry; an entry whose key
    // the table lacks has none. The reused per-key array is left as it was
    // found, so a later call with other keys starts clean, and the plain
    // form counts on from the keys the caller listed already.
    StatMetric metric;
    for (const qint32 key : {2, 0, 2, 5, -1, 1, 0})
        metric.entries.append(1.0, 1, key);
    std::vector<qint32> ofEntry, seriesKeys, seriesOfKey;
    // With 3 keys, both 5 and -1 are out of range and the series run over keys 2, 0, 1. With 1000
    // keys, 5 counts too and becomes series 2, which moves key 1 from series 2 to 3. The same
    // three vectors serve both calls, so anything left behind by the first would show in the
    // second.
    for (const int keyCount : {3, 1000}) {
        metric.seriesOf(keyCount, ofEntry, seriesKeys, seriesOfKey);
        const int beyond = keyCount == 3 ? -1 : 2;
        QCOMPARE(ofEntry, (std::vector<qint32>{0, 1, 0, beyond, -1, keyCount == 3 ? 2 : 3, 1}));
        QCOMPARE(seriesKeys, keyCount == 3 ? (std::vector<qint32>{2, 0, 1}) : (std::vector<qint32>{2, 0, 5, 1}));
        QVERIFY(std::all_of(seriesOfKey.cbegin(), seriesOfKey.cend(), [](qint32 s) { return s == -1; }));
    }
    // The listed key 9 keeps index 0, so the new keys 2, 0 and 1 become series 1, 2 and 3.
    QVector<qint32> listed{9};
    QCOMPARE(metric.seriesOf(3, &listed), (QVector<qint32>{1, 2, 1, -1, -1, 3, 2}));
    QCOMPARE(listed, (QVector<qint32>{9, 2, 0, 1}));

    // Such entries are left out of every graph, and of the series texts.
    const QByteArray run = "1, 10.0.0.1, [0], Network, IP, Packets = 1\n"
                           "2, 10.0.0.2, [0], Network, IP, Packets = 3\n";
    std::vector<std::unique_ptr<SStatFileData>> files;
    for (int i = 0; i < 2; ++i) {
        files.push_back(parse(QStringLiteral("keyless%1.stat").arg(i), run));
        // Both tables are changed because the order picks the table. The two keys are the nearest
        // ones out of range, one past the last and one before the first, and the value 100 is
        // large enough to show in any bar it reached.
        for (StatTable *table : {&files.back()->byNodeTable, &files.back()->byAddressTable}) {
            StatMetric *packets = table->layers.find(QStringLiteral("Network"))->find(QStringLiteral("IP"))
                                      ->find(QStringLiteral("Packets"));
            packets->entries.append(100.0, 9, table->keys.size());
            packets->entries.append(100.0, 9, -1);
        }
    }
    QCOMPARE(files[0]->series(0, QStringLiteral("Network"), QStringLiteral("IP"), QStringLiteral("Packets")).size(),
             2);
    const auto build = [&](const QList<SStatFileData *> &entry, int compareBy) {
        GraphDataVector bars;
        QStringList keys;
        SGraphBuilder::buildGraphData(entry, compareBy, 0, QStringLiteral("Network"), QStringLiteral("IP"),
                                      QStringLiteral("Packets"), bars, keys);
        return dumpBars(bars);
    };
    QCOMPARE(build({files[0].get()}, 0), QStringLiteral("1[0:1] 2[0:3]"));
    QCOMPARE(build({files[0].get()}, 1), QStringLiteral("10.0.0.1[0:1] 10.0.0.2[0:3]"));
    // Each file averages (1 + 3) / 2 = 2, so the added entries count neither in the sum nor in the
    // divisor.
    QCOMPARE(build({files[0].get(), files[1].get()}, 0), QStringLiteral("keyless0[0:2] keyless1[0:2]"));
}

void TestGraphBuilder::builderNeedsEmptyOutputs()
{
    auto data = parse(QStringLiteral("x.stat"), "1, 10.0.0.1, [0], Network, IP, Packets = 1\n");
    // One default bar is enough to make the output not empty. The builder must then leave both
    // outputs as they are, although this file would give a bar and the legend key "[0]".
    GraphDataVector bars(1);
    QStringList keys;
    SGraphBuilder::buildGraphData({data.get()}, 0, 0, QStringLiteral("Network"), QStringLiteral("IP"),
                                  QStringLiteral("Packets"), bars, keys);
    QCOMPARE(bars.size(), 1);
    QVERIFY(keys.isEmpty());
}

void TestGraphBuilder::barsMatchTheSeriesReadAsText()
{
    // The builder works on the stored values and shares blocks between the
    // bars it makes; whatever it does, its bars must be those the series'
    // text form gives, bit for bit, in the same order.
    QRandomGenerator rng(2024);
    const QList<QStringList> keys = {{"Network", "IP", "Packets"},
                                     {"MAC", "802.11", "Frames"},
                                     {"Application", "CBR Server", "Bytes"}};
    // Builds fill the storage of earlier bars no caller holds any more:
    // some results, or a single bar of them, are held across later builds
    // (big and small ones in turn) and must stay as they were made.
    GraphDataVector held, heldExpected;
    GraphData heldBar, heldBarExpected;
    int build = 0;
    // The generator's seed is fixed, so a round's number, printed on a mismatch, is enough to find
    // its file again. Rounds 7, 13 and 19 of each 25 use big files, 18 of the 150 in all, so small
    // builds follow big ones and may fill storage that is larger than they need.
    for (int round = 0; round < 150; ++round) {
        // Big files with one value per series take the builder's plain way.
        const QByteArray content = round % 25 == 7    ? bigStatFile(rng, 1500)
                                   : round % 25 == 19 ? bigStatFile(rng, 1500, false)
                                   : round % 25 == 13 ? bigStatFile(rng, 1500, false, false)
                                                      : randomStatFile(rng);
        auto data = parse(QStringLiteral("random.stat"), content);
        QVERIFY(data);
        for (int compareBy = 0; compareBy < 2; ++compareBy) {
            for (const QStringList &key : keys) {
                QStringList expectedKeys;
                const GraphDataVector expected = referenceBars(*data, compareBy, key[0], key[1], key[2], expectedKeys);
                GraphDataVector bars;
                QStringList legendKeys;
                SGraphBuilder::buildGraphData({data.get()}, compareBy, 0, key[0], key[1], key[2], bars, legendKeys);
                // QVERIFY on the bars would report only that they differ, so their texts and the
                // place in the loops are printed first.
                if (bars != expected || legendKeys != expectedKeys) {
                    qWarning().noquote() << "round" << round << "compareBy" << compareBy << key.join(u'/') << '\n'
                                         << dumpBars(bars) << '\n'
                                         << dumpBars(expected);
                }
                QCOMPARE(legendKeys, expectedKeys);
                QVERIFY(bars == expected);
                // Results kept from earlier builds are checked after each new one and before they
                // are replaced below, so a build that wrote into storage still in use is caught at
                // once. They also outlive the record of the round they came from.
                QVERIFY(held == heldExpected);
                QVERIFY(heldBar == heldBarExpected);
                // Each round has six builds, so the whole results kept here are always those of
                // the IP metric and the single bars those of the MAC metric. Replacing held lets
                // go of its old bars, which gives later builds storage to fill.
                if (build % 3 == 0) {
                    held = bars;
                    heldExpected = expected;
                } else if (build % 3 == 1 && !bars.isEmpty()) {
                    // Big files have no MAC lines and give no bars for that metric, hence the
                    // check for empty before last(). The bar kept from an earlier round is then
                    // held on through the big builds.
                    heldBar = bars.last();
                    heldBarExpected = expected.last();
                }
                ++build;
            }
        }
    }
}

void TestGraphBuilder::segmentListsCopyOnWrite()
{
    // Lists seeing runs of one shared block, and client lists shared by
    // copies: a change through one list reaches no other.
    QSharedDataPointer<PortConList::Block> block(new PortConList::Block);
    // Ids 1 to 4 have the values 10 to 40, so a segment's id shows at once which place in the
    // block a list sees.
    block->segments = {{1, 10, 10, {}}, {2, 20, 20, {}}, {3, 30, 30, {}}, {4, 40, 40, {}}};
    // Reads through constData, because access through a pointer that allows writing would make
    // QSharedDataPointer copy the shared block, and the checks would look at the copy.
    const auto blockAt = [&](size_t i) { return block.constData()->segments[i]; };
    // The arguments are the block, the first index and the count: this list sees ids 2 and 3, the
    // next one only id 4.
    const PortConList middle(block, 1, 2);
    const PortConList last(block, 3, 1);
    QCOMPARE(middle.size(), 2);
    QCOMPARE(middle[0].portConId, 2);
    QCOMPARE(last[0].value, 40.0);

    // Index 1 of this list is index 2 of the block. The write must change neither the list it was
    // copied from nor the block.
    PortConList changed = middle;
    changed[1].value = 99;
    QCOMPARE(middle[1].value, 30.0);
    QCOMPARE(blockAt(2).value, 30.0);
    QCOMPARE(changed[1].value, 99.0);

    // Reading through as_const keeps the list from taking its own copy first, so the appended
    // element still lies in the shared block while append moves the list to new storage. The run
    // ends where the block ends, yet the block must not grow: it still has 4 segments below.
    PortConList grown = last;
    grown.append(std::as_const(grown)[0]); // an element of the shared block itself
    grown.append({5, 50, 50, {}});
    QCOMPARE(grown.size(), 3);
    QCOMPARE(grown[1].portConId, 4);
    QCOMPARE(grown[2].portConId, 5);
    QCOMPARE(block.constData()->segments.size(), size_t(4));
    QCOMPARE(last.size(), 1);

    // A list seeing a whole block still shares it with the others.
    PortConList whole(block, 0, 4);
    whole[0].value = 11;
    whole.append({6, 60, 60, {}});
    QCOMPARE(blockAt(0).value, 10.0);
    QCOMPARE(middle[0].value, 20.0);
    QCOMPARE(whole.size(), 5);
    QCOMPARE(whole[0].value, 11.0);
    QCOMPARE(whole[4].portConId, 6);

    // The last list seeing a block may still not change the others' parts.
    PortConList alone(QSharedDataPointer<PortConList::Block>(new PortConList::Block(*block.constData())), 1, 1);
    // The temporary pointer is gone, so this list is the only holder of the copied block, yet it
    // sees just one of its four segments. The loop must visit that one and no more.
    for (PortConData &segment : alone)
        segment.drawValue = -1;
    QCOMPARE(alone[0].drawValue, -1.0);
    // Equality goes by the segments seen, draw value included, and not by the block they lie in.
    QVERIFY(alone == PortConList({{2, 20, -1, {}}}));
    QVERIFY(middle == PortConList(QVector<PortConData>{{2, 20, 20, {}}, {3, 30, 30, {}}}));
    QVERIFY(!(middle == last));
    QVERIFY(PortConList() == PortConList(QVector<PortConData>()));
    QVERIFY(PortConList(block, 2, 0).isEmpty());
    // A run of no block is empty wherever it was said to start.
    PortConList none(QSharedDataPointer<PortConList::Block>(), 1, 3);
    // The count of 3 given without a block must not be believed, or reading would go through a
    // null pointer. An append then starts a list whose only element is at index 0.
    QVERIFY(none.isEmpty());
    none.append({8, 1, 1, {}});
    QCOMPARE(none.size(), 1);
    QCOMPARE(std::as_const(none)[0].portConId, 8);

    PortConData server{7, 3, 3, {}};
    server.clients.append({QStringLiteral("1 (10.0.0.1)"), 1});
    server.clients.append({QStringLiteral("2 (10.0.0.2)"), 2});
    PortConData scaled = server;
    // The copy shares its clients until this write. Halving gives 0.5 and 1, while the original
    // must keep 1 and 2.
    for (ClientValue &client : scaled.clients)
        client.value /= 2;
    // The argument is an element of the list that grows, so it has to survive the list moving its
    // storage.
    scaled.clients.append(scaled.clients[0]);
    QCOMPARE(server.clients.size(), 2);
    QCOMPARE(server.clients[1].value, 2.0);
    QCOMPARE(scaled.clients.size(), 3);
    QCOMPARE(scaled.clients[1].value, 1.0);
    QCOMPARE(scaled.clients[2].client, QStringLiteral("1 (10.0.0.1)"));
    QVERIFY(!(scaled == server));
    scaled.clients.clear();
    QVERIFY(scaled.clients.isEmpty());
    QVERIFY(scaled.clients == ClientValueList());
}

void TestGraphBuilder::barsOutliveTheirFile()
{
    // Bars share their texts and segments with blocks of their own and of
    // the file's host names: they stay whole when the file goes, and a
    // change to one bar reaches no other.
    auto data = parse(QStringLiteral("outlive.stat"), "2, 10.0.0.2, [0], Network, IP, Packets = 20\n"
                                                      "1, 10.0.0.1, [0], Network, IP, Packets = 10\n"
                                                      "1, 10.0.0.1, [1], Network, IP, Packets = 5\n"
                                                      "1, , , Misc, Node, Hostname = one\n"
                                                      "2, , , Misc, Node, Hostname = two\n");
    GraphDataVector bars;
    QStringList keys;
    SGraphBuilder::buildGraphData({data.get()}, 0, 0, QStringLiteral("Network"), QStringLiteral("IP"),
                                  QStringLiteral("Packets"), bars, keys);
    // The record and its host names are gone from here on, so the bars have to keep alive the
    // texts they share with it.
    data.reset();
    QCOMPARE(dumpBars(bars), QStringLiteral("1/one[0:10 1:5] 2/two[0:20]"));

    // The copy still shares everything with bars, so the four changes below must each split off
    // the part they write to.
    GraphDataVector copy = bars;
    // Only the value changes. The draw value stays 10, which is why the text below shows
    // "0:99(draw 10)".
    bars[0].segments[0].value = 99;
    bars[0].segments.append(PortConData{7, 1, 1, {}});
    bars[0].label.append(u'!');
    bars[1].nodeName[0] = u'T';
    QCOMPARE(dumpBars(copy), QStringLiteral("1/one[0:10 1:5] 2/two[0:20]"));
    QCOMPARE(dumpBars(bars), QStringLiteral("1!/one[0:99(draw 10) 1:5 7:1] 2/Two[0:20]"));
    // Texts read as zero-ended, as some callers hand them on.
    QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t *>(copy[1].label.utf16())), QStringLiteral("2"));
    // Without a length, fromUtf16 reads up to the first zero. A text that merely pointed into a
    // longer shared one, with no zero of its own, would come out with its neighbours attached.
    QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t *>(copy[0].nodeName.utf16())), QStringLiteral("one"));
    // Letting go of the other holder must not take shared texts or segments away from the changed
    // bars.
    copy.clear();
    QCOMPARE(dumpBars(bars), QStringLiteral("1!/one[0:99(draw 10) 1:5 7:1] 2/Two[0:20]"));
}

void TestGraphBuilder::histogram_data()
{
    QTest::addColumn<GraphDataVector>("bars");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("several");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("expectedKeys");
    QTest::addColumn<double>("expectedMax");

    // Makes a bar whose node name equals its label and whose draw values equal its values, so
    // dumpBars prints the short form.
    const auto bar = [](const QString &label, QList<QPair<int, double>> segs) {
        GraphData b;
        b.label = b.nodeName = label;
        for (const auto &[id, v] : segs)
            b.segments.append({id, v, v, {}});
        return b;
    };
    // With a bin width of 1, port 0 has 0.4 in bin 1, 1.2 in bin 2 and 0 in bin 0; port 1 has 1.0
    // in bin 1. Each value adds one to its port's segment in that bin, and the maximum is the
    // plain 1.2, not rounded up.
    QTest::newRow("one file: ceil of ceil, counts per port")
        << GraphDataVector{bar("1", {{0, 0.4}, {1, 1.0}}), bar("2", {{0, 1.2}, {0, 0}})} << QStringList{"[0]", "[1]"}
        << false << QStringLiteral("0[0:1] 1[0:1 1:1] 2[0:1]") << QStringList{"[0]", "[1]"} << 1.2;
    // Here each bar's total picks the bin: 1 + 2 = 3 for the first, 3.2 + 0 rounded up to 4 for
    // the second. The segment id is now the bar's position, so the legend keys become the bars'
    // labels.
    QTest::newRow("experiments: one unit per experiment in its bin")
        << GraphDataVector{bar("run1", {{0, 1}, {1, 2}}), bar("run2", {{0, 3.2}, {1, 0}})} << QStringList{" [0]", " [1]"}
        << true << QStringLiteral("3[0:1] 4[1:1]") << QStringList{"run1", "run2"} << 3.2;
}

void TestGraphBuilder::histogram()
{
    QFETCH(GraphDataVector, bars);
    QFETCH(QStringList, keys);
    QFETCH(bool, several);
    QFETCH(QString, expected);
    QFETCH(QStringList, expectedKeys);
    QFETCH(double, expectedMax);

    GraphDataVector bins;
    double max = 0;
    // The keys go in and come out through the same list: one file leaves them as they were,
    // several experiments replace them. The bin width passed in comes back as the result.
    QCOMPARE(SGraphBuilder::buildHistogramData(bars, keys, bins, max, several, 1.0), 1.0);
    QCOMPARE(dumpBars(bins), expected);
    QCOMPARE(keys, expectedKeys);
    QCOMPARE(max, expectedMax);
}

void TestGraphBuilder::legend()
{
    const QList<QColor> presets = SGraphBuilder::presetColors();
    QStringList keys;
    for (int i = 0; i < 8; ++i)
        keys << QStringLiteral("[%1]").arg(i);
    // The key without an interface gets the id 0, the same as "[0]", but a text of its own.
    keys[2] = QStringLiteral("[-1]");
    LegendDataVector legend;
    SGraphBuilder::buildLegend(keys, legend, {}, false, presets);
    QCOMPARE(legend.size(), 8);
    QCOMPARE(legend[0].text, QStringLiteral("[0]"));
    QCOMPARE(legend[2].text, QStringLiteral("No Interface"));
    QCOMPARE(legend[2].id, 0);
    QCOMPARE(legend[5].id, 5);
    // Colours go by position and not by id, so the entry without an interface has the third preset
    // although its id is 0. For the eighth entry only an opaque colour is asked for.
    for (int i = 0; i < 7; ++i)
        QCOMPARE(legend[i].color, presets[i]);
    QCOMPARE(legend[7].color.alpha(), 255);
    QCOMPARE(presets[2], QColor(0, 0, 127));

    LegendDataVector named;
    // With protocol names given, the text joins protocol and metric, blanks around the protocol
    // are dropped, and the id is the position in the list.
    SGraphBuilder::buildLegend({QStringLiteral("Bytes"), QStringLiteral("Packets")}, named,
                               {QStringLiteral(" CBR Server "), QStringLiteral("IP")}, true, presets);
    QCOMPARE(named[0].text, QStringLiteral("[CBR Server : Bytes]"));
    QCOMPARE(named[1].id, 1);
}

void TestGraphBuilder::countNodesUpTo()
{
    GraphDataVector bars(4);
    const char *labels[] = {"1", "2", "5", "3"};
    for (int i = 0; i < 4; ++i)
        bars[i].label = QLatin1String(labels[i]);
    QCOMPARE(SGraphBuilder::countNodesUpTo(bars, QStringLiteral("2")), 2);
    // Three of the labels 1, 2, 5, 3 are no larger than 4, but the answer is 2: the 3 stands
    // behind the larger 5 and is not counted. The result is a place to insert at, which takes the
    // bars to be in order already.
    QCOMPARE(SGraphBuilder::countNodesUpTo(bars, QStringLiteral("4")), 2);
    QCOMPARE(SGraphBuilder::countNodesUpTo(bars, QStringLiteral("9")), 4);
    QCOMPARE(SGraphBuilder::countNodesUpTo(bars, QStringLiteral("0")), 0);
}

void TestGraphBuilder::layerOrder_data()
{
    QTest::addColumn<QStringList>("layers");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("reversed") << QStringList{"Physical", "MAC", "Network", "Transport", "Application"}
                              << QStringList{"Application", "Transport", "Network", "MAC", "Physical"};
    QTest::newRow("swap rule") << QStringList{"Routing", "Queue", "Network"} << QStringList{"Network", "Queue", "Routing"};
    // "mac" takes its place before "Misc" as "MAC" would, and its text comes back unchanged.
    QTest::newRow("letter case kept") << QStringList{"Network", "Misc", "mac", "Application"}
                                      << QStringList{"Application", "Network", "mac", "Misc"};
}

void TestGraphBuilder::layerOrder()
{
    QFETCH(QStringList, layers);
    QFETCH(QStringList, expected);
    // The names are ordered in place, in the list fetched for this row.
    SMetricTree::orderLayerNames(layers);
    QCOMPARE(layers, expected);
}

void TestGraphBuilder::protocolOrder()
{
    StatProtocolMap protocols;
    for (const char *name : {"UDP", "CBR Server", "FTP Client", "CBR Client", "FTP Server", "VBR Client"})
        protocols.findOrInsert(QLatin1String(name));
    // A server is listed right after its client, so "FTP Server" moves ahead of "CBR Client". "VBR
    // Client" has no server and stands alone.
    QStringList order;
    for (const auto &pair : SMetricTree::orderProtocols(protocols))
        order << pair.first;
    // A server met before its client is listed again after the client; the
    // tree shows it once, at its first place.
    QCOMPARE(order, (QStringList{"UDP", "CBR Server", "FTP Client", "FTP Server", "CBR Client", "CBR Server",
                                 "VBR Client"}));
}

void TestGraphBuilder::metricTree()
{
    auto first = parse(QStringLiteral("t1.stat"), "1, 10.0.0.1, [0], Physical, Radio, Signals = 1\n"
                                                  "1, 10.0.0.1, [0], Application, CBR Server, Bytes = 1\n"
                                                  "1, 10.0.0.1, [0], Application, CBR Client, Bytes = 1\n"
                                                  "1, 10.0.0.1, [0], Routing, OSPF, Hellos = 1\n"
                                                  "1, , , , , Odd = 1\n");
    auto second = parse(QStringLiteral("t2.stat"), "1, 10.0.0.1, [0], Application, CBR Client, Bytes = 2\n"
                                                   "1, 10.0.0.1, [0], Application, CBR Client, Sessions = 2\n"
                                                   "1, 10.0.0.1, [0], Queue, FIFO, Drops = 2\n");
    // Counts calls of the callback, which must come once for each page's tree, 5 in all.
    int wired = 0;
    std::unique_ptr<QToolBox> box(SMetricTree::buildMetricToolBox({first.get(), second.get()}, 0,
                                                                  [&](QTreeWidget *) { ++wired; }));
    QStringList pages;
    for (int i = 0; i < box->count(); ++i)
        pages << box->itemText(i);
    // The first file's layers come first in their own order, and Queue, found only in the second
    // file, is added at the end. The line without layer and protocol gets the page
    // "Miscellaneous".
    QCOMPARE(pages, (QStringList{"Application", "Physical", "Routing", "Miscellaneous", "Queue"}));
    QCOMPARE(box->itemToolTip(3), QStringLiteral("Miscellaneous layer"));
    QCOMPARE(wired, 5);

    auto *app = qobject_cast<QTreeWidget *>(box->widget(0));
    QVERIFY(app);
    // The server stands before its client in the file and would be listed twice, so a count of 2
    // checks that the tree leaves out the repeat.
    QCOMPARE(app->topLevelItemCount(), 2);
    QCOMPARE(app->topLevelItem(0)->text(0), QStringLiteral("CBR Server"));
    QCOMPARE(app->topLevelItem(1)->text(0), QStringLiteral("CBR Client"));
    QTreeWidgetItem *client = app->topLevelItem(1);
    // "Bytes" is in both files but shows once; "Sessions" comes from the second file alone and is
    // added after it.
    QCOMPARE(client->childCount(), 2);
    QCOMPARE(client->child(1)->text(0), QStringLiteral("Sessions"));

    auto *misc = qobject_cast<QTreeWidget *>(box->widget(3));
    QTreeWidgetItem *general = misc->topLevelItem(0);
    QCOMPARE(general->text(0), QStringLiteral("General"));
    // The shown names "Miscellaneous" and "General" are for display only. The roles keep layer and
    // protocol as they stand in the file, so code that looks up a metric must read the roles and
    // not the texts.
    QCOMPARE(general->child(0)->data(0, SMetricTree::RawLayerRole).toString(), QString());
    QCOMPARE(general->child(0)->data(0, SMetricTree::RawProtocolRole).toString(), QString());

    // The same input gives the same tree every time.
    std::unique_ptr<QToolBox> again(SMetricTree::buildMetricToolBox({first.get(), second.get()}, 0, {}));
    // The second box was built with an empty callback, which the builder has to accept. Only the
    // page titles and their order are compared.
    for (int i = 0; i < box->count(); ++i)
        QCOMPARE(again->itemText(i), box->itemText(i));
}

// The widgets made in the tests need an application object, which this macro's main function
// creates. As the class is declared in a source file, its moc output has to be included after it.
QTEST_MAIN(TestGraphBuilder)
#include "tst_graphbuilder.moc"
