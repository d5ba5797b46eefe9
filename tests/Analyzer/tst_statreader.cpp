/*
 * Writes small and very large stat files into a temporary directory, has SStatFileParser read them
 * into an SStatFileData, and checks what comes out. Each test sets the file path on the record,
 * then parses, then compares either a text dump of the whole record or the single entries, keys
 * and clients of its tables. Table kind 0 keys its series by node id and interface, kind 1 by
 * address and interface, so most large checks run over both. The parse log, written below a
 * temporary home, is read back as well for failures and incomplete lines. Two tests leave the
 * parser out and exercise StatStringStore and StatEntries directly.
 */
#include "Analyzer/SStatFileData.h"
#include "Analyzer/SStatFileParser.h"
#include "support/Conditions.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <charconv>
#include <cstring>
#include <tuple>

namespace {

// A canonical text of everything the reader hands over, so one string per
// case pins the whole record.
QString dumpTable(const SStatFileData &data, int kind)
{
    // The expected texts depend on keys() giving layers, protocols and metrics in the order they
    // were first stored, so nothing is sorted here. A change of container that reorders keys would
    // break these rows even if every value were still right.
    QStringList out;
    const StatTable &table = data.table(kind);
    for (const QString &layer : table.layers.keys()) {
        const StatProtocolMap *protocols = table.protocols(layer);
        for (const QString &protocol : protocols->keys()) {
            for (const QString &metric : protocols->find(protocol)->keys()) {
                QStringList series;
                for (const StatSeries &s : data.series(kind, layer, protocol, metric))
                    series << s.join(QLatin1Char(','));
                out << layer + u'|' + protocol + u'|' + metric + QLatin1String(": ") + series.join(QLatin1String("; "));
            }
        }
    }
    return out.join(QLatin1Char('\n'));
}

// Puts every part under a fixed label, also when it is empty, so a part that vanishes or turns up
// in the wrong table shows as a difference. An empty table leaves a blank line after its label,
// which the expected texts have to contain.
QString dumpRecord(const SStatFileData &data)
{
    QStringList out;
    out << QStringLiteral("lines=%1 max=%2 ids=%3")
               .arg(data.lineCount())
               .arg(data.maxNodeId)
               .arg(data.sortedNodeIds().join(QLatin1Char(',')));
    out << QLatin1String("byNode:") << dumpTable(data, 0);
    out << QLatin1String("byAddress:") << dumpTable(data, 1);
    out << QLatin1String("layers=") + data.layersByNode.join(QLatin1Char(',')) + QLatin1String(" / ")
               + data.layersByAddress.join(QLatin1Char(','));
    // metricNames is dumped apart from the tables because it can differ from them: it keeps the
    // layer as it was spelled in the file, where the tables fold letter case.
    QStringList names;
    for (const QString &layer : data.metricNames.keys()) {
        const auto *protocols = data.metricNames.find(layer);
        for (const QString &protocol : protocols->keys())
            names << layer + u'|' + protocol + u'=' + protocols->find(protocol)->join(QLatin1Char(','));
    }
    out << QLatin1String("names=") + names.join(QLatin1String("; "));
    QStringList hosts;
    for (const auto &pair : data.hostNames())
        hosts << pair.first + u'=' + pair.second;
    // The bool is formatted as a number, so this reads "hosts(0)=" without host names and
    // "hosts(1)=" with them.
    out << QStringLiteral("hosts(%1)=").arg(data.hasHostNames) + hosts.join(QLatin1Char(','));
    QStringList map;
    // The keys are sorted here so that the text does not depend on the order in which the map
    // hands them out. The empty address sorts first and shows as "->0" with nothing before the
    // arrow.
    QStringList keys = data.addressNodeMap.keys();
    keys.sort();
    for (const QString &key : keys)
        map << key + QLatin1String("->") + data.addressNodeMap.value(key);
    out << QLatin1String("map=") + map.join(QLatin1Char(','));
    return out.join(QLatin1Char('\n'));
}

// A file that cannot be opened yields "<missing>" instead of an empty text, so a comparison that
// fails for lack of a log says so in its message.
QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

} // namespace

// Qt Test runs the private slots in the order they are declared, initTestCase() before the others,
// and calls a slot's _data() partner first to fill its rows. The slots share just the two
// temporary directories; each builds its own records and parsers, so none depends on what another
// has parsed.
class TestStatReader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void reader_data();
    void reader();
    void parseLogMatchesGolden_data();
    void parseLogMatchesGolden();
    void badFiles_data();
    void badFiles();
    void overLongLineIsIncomplete();
    void cancelledParseLeavesNoData();
    void bigFileKeepsEveryLine();
    void valuesReadBackExactly_data();
    void valuesReadBackExactly();
    void numbersAndNodeIdsAsText_data();
    void numbersAndNodeIdsAsText();
    void recurringAddressesKeepOneKey();
    void textStoreKeepsIdsThroughReserve_data();
    void textStoreKeepsIdsThroughReserve();
    void entriesKeepValuesThroughReserve();
    void fileReadWithTablesSizedAhead();
    void listOutgrowingItsRoomKeepsValues();
    void linesLikeTheLastReadAsAnyOther();
    void repeatedLinesReadTheirValuesExactly_data();
    void repeatedLinesReadTheirValuesExactly();

private:
    QString write(const QString &name, const QByteArray &content);

    // Root of the directory tree in which the parse logs are looked up, so the tests leave the
    // user's own home alone.
    KelioTest::TemporaryHome m_home;
    // Holds the stat files made by write(); the directory and its content go away with the test
    // object.
    QTemporaryDir m_dir;
};

// Creates the directory from which the golden test expects the logs, and stops the run early if
// there is no temporary directory to write stat files to.
void TestStatReader::initTestCase()
{
    QVERIFY(QDir().mkpath(m_home.path() + QLatin1String("/.kelioUserDir/kelio_5_1/Analyzer_data")));
    QVERIFY(m_dir.isValid());
}

// Returns the full path, or an empty string if the file cannot be opened for writing. Names are
// reused from row to row, so Truncate matters: a shorter case must not keep the tail of a longer
// one. The QFile closes as it leaves scope, which flushes the content before the caller parses it.
QString TestStatReader::write(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(content);
    return path;
}

// Each row gives the file's bytes, the outcome of the parse and the full dump of the record.
// Because the dump covers everything, a row also pins what must not be stored.
void TestStatReader::reader_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("expected");

    QTest::newRow("worked example")
        << QByteArray("1, 192.0.0.1, [0], Application, CBR Client, Server Address = 192.0.0.2\n"
                      "1, 192.0.0.1, [0], Application, CBR Client, Total Bytes Sent = 1024\n"
                      "2, 192.0.0.2, [0], Application, CBR Server, Client Address = 192.0.0.1\n"
                      "2, 192.0.0.2, [0], Application, CBR Server, Total Bytes Received = 1000\n"
                      "0, , , Miscellaneous, Simulation, Simulation End Time (seconds) = 100\n"
                      "abc\n")
        << int(SStatFileParser::Parsed)
        << QStringLiteral("lines=6 max=2 ids=0,1,2\n"
                          "byNode:\n"
                          "Application|CBR Client|Total Bytes Sent: 1 [0],1024_2\n"
                          "Application|CBR Server|Total Bytes Received: 2 [0],1000_4,192.0.0.1\n"
                          "Miscellaneous|Simulation|Simulation End Time (seconds): 0 [-1],100_5\n"
                          "byAddress:\n"
                          "Application|CBR Client|Total Bytes Sent: 192.0.0.1 [0],1024_2\n"
                          "Application|CBR Server|Total Bytes Received: 192.0.0.2 [0],1000_4,192.0.0.1\n"
                          "layers=Application,Miscellaneous / Application\n"
                          "names=Application|CBR Client=Total Bytes Sent; Application|CBR Server=Total Bytes Received; "
                          "Miscellaneous|Simulation=Simulation End Time (seconds)\n"
                          "hosts(0)=\n"
                          "map=->0,192.0.0.1->1,192.0.0.2->2");

    // The value starts after the last '=', so "a = b = 3" is metric "a = b" with value 3. The
    // final line must be read although no line feed ends it.
    QTest::newRow("empty address and interface; a = b = 3; last line without line feed")
        << QByteArray("1, , , Application, CBR Client, Data Sent = 5\n"
                      "3, 10.0.0.3, [1], Network, IP, a = b = 3")
        << int(SStatFileParser::Parsed)
        << QStringLiteral("lines=2 max=3 ids=1,3\n"
                          "byNode:\n"
                          "Application|CBR Client|Data Sent: 1 [-1],5_1\n"
                          "Network|IP|a = b: 3 [1],3_2\n"
                          "byAddress:\n"
                          "Network|IP|a = b: 10.0.0.3 [1],3_2\n"
                          "layers=Application,Network / Network\n"
                          "names=Application|CBR Client=Data Sent; Network|IP=a = b\n"
                          "hosts(0)=\n"
                          "map=->1,10.0.0.3->3");

    // The client address pairs every server-side value up to the next line of
    // a protocol without "Server", across server protocols.
    QTest::newRow("ignored lines still store numbers; bad client address still pairs")
        << QByteArray("1, 10.0.0.1, [0], Network, IP, Packets Dropped = -1\n"
                      "2, 10.0.0.2, [0], Application, CBR Server, Client Address = 300.1.1.1\n"
                      "2, 10.0.0.2, [0], Application, CBR Server, Bytes = 7\n"
                      "2, 10.0.0.2, [0], Application, CBR Server, Session Status = closed\n"
                      "4, 10.0.0.4, [0], Application, VBR Server, Bytes = 9\n")
        << int(SStatFileParser::Parsed)
        << QStringLiteral("lines=5 max=4 ids=1,2,4\n"
                          "byNode:\n"
                          "Network|IP|Packets Dropped: 1 [0],-1_1\n"
                          "Application|CBR Server|Bytes: 2 [0],7_3,300.1.1.1\n"
                          "Application|VBR Server|Bytes: 4 [0],9_5,300.1.1.1\n"
                          "byAddress:\n"
                          "Network|IP|Packets Dropped: 10.0.0.1 [0],-1_1\n"
                          "Application|CBR Server|Bytes: 10.0.0.2 [0],7_3,300.1.1.1\n"
                          "Application|VBR Server|Bytes: 10.0.0.4 [0],9_5,300.1.1.1\n"
                          "layers=Network,Application / Network,Application\n"
                          "names=Network|IP=Packets Dropped; Application|CBR Server=Bytes; Application|VBR Server=Bytes\n"
                          "hosts(0)=\n"
                          "map=10.0.0.1->1,10.0.0.2->2,10.0.0.4->4");

    QTest::newRow("layer letter case: first form wins; metric names keep both")
        << QByteArray("1, 10.0.0.1, [0], MAC, 802.3, Frames = 1\n"
                      "2, 10.0.0.2, [0], mac, 802.3, Frames = 2\n"
                      "2, 10.0.0.2, [0], mac, 802.3, Collisions = 0\n")
        << int(SStatFileParser::Parsed)
        << QStringLiteral("lines=3 max=2 ids=1,2\n"
                          "byNode:\n"
                          "MAC|802.3|Frames: 1 [0],1_1; 2 [0],2_2\n"
                          "MAC|802.3|Collisions: 2 [0],0_3\n"
                          "byAddress:\n"
                          "MAC|802.3|Frames: 10.0.0.1 [0],1_1; 10.0.0.2 [0],2_2\n"
                          "MAC|802.3|Collisions: 10.0.0.2 [0],0_3\n"
                          "layers=MAC / MAC\n"
                          "names=MAC|802.3=Frames; mac|802.3=Frames,Collisions\n"
                          "hosts(0)=\n"
                          "map=10.0.0.1->1,10.0.0.2->2");

    QTest::newRow("special lines: host names, node 0 and a word as node id")
        << QByteArray("1, , , Miscellaneous, Node, Hostname = alpha\n"
                      "x, , , Miscellaneous, Node, Hostname = nobody\n"
                      "0, , [2], Miscellaneous, Simulation, Max Configured Simulation Time (seconds) = 60\n"
                      "Node, , , Misc, Simulation, Simulation End Time (seconds) = 60\n"
                      "Node, , , Misc, Simulation, Other = 60\n"
                      "7, , , Miscellaneous, Node, Hostname = seven\n")
        << int(SStatFileParser::Parsed)
        << QStringLiteral("lines=6 max=7 ids=0,1,7\n"
                          "byNode:\n"
                          "Miscellaneous|Simulation|Max Configured Simulation Time (seconds): 0 [2],60_3\n"
                          "byAddress:\n"
                          "\n"
                          "layers=Miscellaneous / \n"
                          "names=Miscellaneous|Simulation=Max Configured Simulation Time (seconds)\n"
                          "hosts(1)=1=alpha,7=seven\n"
                          "map=->0");

    // A line that starts as the last stored one shares its keys; lines in
    // between that store nothing, or the same fields spaced otherwise, must
    // not confuse that.
    QTest::newRow("runs of one node, address and interface")
        << QByteArray("1, 10.0.0.1, [0], Network, IP, A = 1\n"
                      "2, 10.0.0.2, [0], Network, IP, A = x\n"
                      "1, 10.0.0.1, [0], Network, IP, B = 2\n"
                      "1, 10.0.0.1, [1], Network, IP, A = 3\n"
                      "1, 10.0.0.1, [0], Network, IP, A = 4\n"
                      "1,10.0.0.1,[0], Network, IP, A = 5\n"
                      "3, , , Network, IP, A = 6\n"
                      "3, , , Network, IP, B = 7\n"
                      "3, 10.0.0.3, , Network, IP, A = 8\n"
                      "3, 10.0.0.3, , Network, IP, B = 9\n")
        << int(SStatFileParser::Parsed)
        << QStringLiteral("lines=10 max=3 ids=1,2,3\n"
                          "byNode:\n"
                          "Network|IP|A: 1 [0],1_1,4_5,5_6; 1 [1],3_4; 3 [-1],6_7,8_9\n"
                          "Network|IP|B: 1 [0],2_3; 3 [-1],7_8,9_10\n"
                          "byAddress:\n"
                          "Network|IP|A: 10.0.0.1 [0],1_1,4_5,5_6; 10.0.0.1 [1],3_4; 10.0.0.3 [-1],8_9\n"
                          "Network|IP|B: 10.0.0.1 [0],2_3; 10.0.0.3 [-1],9_10\n"
                          "layers=Network / Network\n"
                          "names=Network|IP=A,B\n"
                          "hosts(0)=\n"
                          "map=->3,10.0.0.1->1,10.0.0.3->3");

    // Interface texts that read as one number are still different texts,
    // each its own series, however often the node switches between them.
    QTest::newRow("interfaces alike in number only")
        << QByteArray("1, 10.0.0.1, [7], Network, IP, A = 1\n"
                      "1, 10.0.0.1, [07], Network, IP, A = 2\n"
                      "1, 10.0.0.1, [ 7], Network, IP, A = 3\n"
                      "1, 10.0.0.1, [7], Network, IP, A = 4\n"
                      "1, 10.0.0.1, [1023], Network, IP, A = 5\n"
                      "1, 10.0.0.1, [1024], Network, IP, A = 6\n"
                      "1, 10.0.0.1, [+7], Network, IP, A = 7\n"
                      "1, 10.0.0.1, [07], Network, IP, A = 8\n")
        << int(SStatFileParser::Parsed)
        << QStringLiteral("lines=8 max=1 ids=1\n"
                          "byNode:\n"
                          "Network|IP|A: 1 [7],1_1,4_4; 1 [07],2_2,8_8; 1 [ 7],3_3; 1 [1023],5_5; 1 [1024],6_6; "
                          "1 [+7],7_7\n"
                          "byAddress:\n"
                          "Network|IP|A: 10.0.0.1 [7],1_1,4_4; 10.0.0.1 [07],2_2,8_8; 10.0.0.1 [ 7],3_3; "
                          "10.0.0.1 [1023],5_5; 10.0.0.1 [1024],6_6; 10.0.0.1 [+7],7_7\n"
                          "layers=Network / Network\n"
                          "names=Network|IP=A\n"
                          "hosts(0)=\n"
                          "map=10.0.0.1->1");

    // Both lines are read, yet the record comes back untouched: lines=0, not 2, and no node id,
    // although each line begins with a plausible one.
    QTest::newRow("no usable line: commas without '=' and too few commas")
        << QByteArray("1, 10.0.0.1, [0], Network, IP, Packets\n"
                      "1, 10.0.0.1, [0], Network = 3\n")
        << int(SStatFileParser::NoUsableLine)
        << QStringLiteral("lines=0 max=0 ids=\nbyNode:\n\nbyAddress:\n\nlayers= / \nnames=\nhosts(0)=\nmap=");

    // The byte 0xff can never occur in UTF-8. It must turn into the replacement character in the
    // layer name everywhere the name is kept, and the line must still be stored.
    QTest::newRow("bad bytes become U+FFFD")
        << QByteArray("1, 10.0.0.1, [0], Net\xff, IP, Packets = 4\n")
        << int(SStatFileParser::Parsed)
        << QStringLiteral("lines=1 max=1 ids=1\n"
                          "byNode:\n"
                          "Net\uFFFD|IP|Packets: 1 [0],4_1\n"
                          "byAddress:\n"
                          "Net\uFFFD|IP|Packets: 10.0.0.1 [0],4_1\n"
                          "layers=Net\uFFFD / Net\uFFFD\n"
                          "names=Net\uFFFD|IP=Packets\n"
                          "hosts(0)=\n"
                          "map=10.0.0.1->1");
}

void TestStatReader::reader()
{
    QFETCH(QByteArray, content);
    QFETCH(int, outcome);
    QFETCH(QString, expected);

    // The path has to be set before parse(), as the record is what tells the parser which file to
    // read.
    SStatFileData data;
    data.setFilePath(write(QStringLiteral("case.stat"), content));
    SStatFileParser parser;
    QCOMPARE(int(parser.parse(&data)), outcome);
    QCOMPARE(dumpRecord(data), expected);
}

void TestStatReader::parseLogMatchesGolden_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("worked example") << QStringLiteral("worked");
    QTest::newRow("incomplete and ignored lines") << QStringLiteral("mixed");
}

// Compares the whole log with a stored one, character for character, so any change to the log's
// wording or spacing needs new golden files.
void TestStatReader::parseLogMatchesGolden()
{
    QFETCH(QString, name);
    const QString source = QLatin1String(KELIO_TEST_DATA_DIR "/Analyzer/data/") + name;
    QFile in(source + QLatin1String(".stat"));
    QVERIFY(in.open(QIODevice::ReadOnly));
    // The input is copied into the temporary directory first, so the path written to the log is
    // one this test chose and can put into the golden text.
    const QString path = write(name + QLatin1String(".stat"), in.readAll());

    SStatFileData data;
    data.setFilePath(path);
    SStatFileParser parser;
    QCOMPARE(parser.parse(&data), SStatFileParser::Parsed);

    // The log takes the stat file's base name with the ending .pdata: worked.stat gives
    // worked.pdata.
    const QString logPath = m_home.path() + QLatin1String("/.kelioUserDir/kelio_5_1/Analyzer_data/") + name
                            + QLatin1String(".pdata");
    QCOMPARE(SStatFileParser::logPathFor(path), logPath);
    // The temporary path differs from run to run, so the golden file has @PATH@ in its place and
    // gets the real path just before the comparison.
    QString golden = readAll(source + QLatin1String(".pdata"));
    golden.replace(QLatin1String("@PATH@"), path);
    QCOMPARE(readAll(logPath), golden);
}

// Rows for files that give no record: the outcome, the text the log must end with and the message
// for the user. The message for a file that cannot be opened is empty, while its log still names
// the reason.
void TestStatReader::badFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("create");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("logEnd");
    QTest::addColumn<QString>("message");

    QTest::newRow("zero bytes") << QByteArray() << true << int(SStatFileParser::EmptyFile)
                                << QStringLiteral("Incomplete Lines:\n\nempty file!\n")
                                << QStringLiteral("Could not parse stat file as it is empty! Parsing cannot continue.");
    QTest::newRow("no usable line") << QByteArray("garbage\n") << true << int(SStatFileParser::NoUsableLine)
                                    << QStringLiteral("Number Of Incomplete Lines:1\n")
                                    << QStringLiteral("File is not a valid stat file.");
    QTest::newRow("cannot be opened") << QByteArray() << false << int(SStatFileParser::CannotOpen)
                                      << QStringLiteral("Incomplete Lines:\n\n\nFile could not be opened!")
                                      << QString();
}

void TestStatReader::badFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, create);
    QFETCH(int, outcome);
    QFETCH(QString, logEnd);
    QFETCH(QString, message);

    // With create false, the path names a file that no test writes, which is how the failure to
    // open is brought about.
    const QString path = create ? write(QStringLiteral("bad.stat"), content) : m_dir.filePath(QStringLiteral("gone.stat"));
    SStatFileData data;
    data.setFilePath(path);
    SStatFileParser parser;
    const auto result = parser.parse(&data);
    QCOMPARE(int(result), outcome);
    // Holds for every bad file, also for the one with a line in it: "garbage" is read and logged
    // as incomplete, but a failed parse reports no lines.
    QCOMPARE(data.lineCount(), 0);
    QVERIFY2(readAll(SStatFileParser::logPathFor(path)).endsWith(logEnd), qPrintable(readAll(SStatFileParser::logPathFor(path))));
    QCOMPARE(SStatFileParser::messageFor(result), message);
}

// Puts a line over MaxLineBytes between two good ones. It must be skipped as a whole and still
// take up a line number, so that the lines after it keep theirs.
void TestStatReader::overLongLineIsIncomplete()
{
    QByteArray content("1, 10.0.0.1, [0], Network, IP, Packets = 1\n");
    content += "9, 10.0.0.9, [0], Network, IP, Huge = " + QByteArray(SStatFileParser::MaxLineBytes + 10, 'x') + '\n';
    content += "2, 10.0.0.2, [0], Network, IP, Packets = 2\n";
    const QString path = write(QStringLiteral("long.stat"), content);
    SStatFileData data;
    data.setFilePath(path);
    SStatFileParser parser;
    QCOMPARE(parser.parse(&data), SStatFileParser::Parsed);
    // All three lines count, the overlong one included.
    QCOMPARE(data.lineCount(), 3);
    // One series each for nodes 1 and 2; node 9 appears on the overlong line alone and must leave
    // no id behind.
    QCOMPARE(data.series(0, QStringLiteral("Network"), QStringLiteral("IP"), QStringLiteral("Packets")).size(), 2);
    QVERIFY(!data.nodeIds.contains(QStringLiteral("9")));
    const QString log = readAll(SStatFileParser::logPathFor(path));
    // The log quotes the first 1024 bytes of the overlong line and then "...", so a huge line
    // cannot swell the log.
    const QString head = QString::fromLatin1(content.mid(content.indexOf("9, 10.0.0.9"), 1024));
    QVERIFY(log.contains(QLatin1String("Line Number(2)\t:") + head + QLatin1String("...\n")));
    QVERIFY(log.contains(QLatin1String("Number Of Incomplete Lines:1\n")));
}

// A cancelled parse must hand over an empty record, not the part read so far: whoever sees
// Cancelled may rely on there being no lines and no node ids.
void TestStatReader::cancelledParseLeavesNoData()
{
    QByteArray content;
    for (int i = 1; i <= 5000; ++i)
        content += QByteArray::number(i) + ", 10.0.0.1, [0], Network, IP, Packets = 1\n";
    const QString path = write(QStringLiteral("cancel.stat"), content);
    // Cancelled before the first line, and once a thousand lines are read
    // (the first progress report asks for it).
    for (const bool fromStart : {true, false}) {
        SStatFileData data;
        data.setFilePath(path);
        // The parser is given the address of this flag, so the flag is declared before the parser
        // and outlives it.
        std::atomic_bool cancel{fromStart};
        SStatFileParser parser;
        parser.setCancelFlag(&cancel);
        // In the second pass this is the only thing that sets the flag. The file has 5000 lines,
        // so the report after the first thousand comes well before the end and there is still
        // something to cancel.
        parser.setProgressCallback([&](qint64, qint64) { cancel = true; });
        QCOMPARE(parser.parse(&data), SStatFileParser::Cancelled);
        QCOMPARE(data.lineCount(), 0);
        QVERIFY(data.nodeIds.isEmpty());
    }
}

// Several megabytes, so lines straddle every read of the file: a node with
// more interfaces than a short search covers, its keys met again in reverse
// order, thousands of nodes of varied line lengths, and an over-long line
// longer than one read.
void TestStatReader::bigFileKeepsEveryLine()
{
    QByteArray content;
    int line = 0;
    const auto add = [&](const QByteArray &head, bool value = true) {
        ++line;
        content += head + (value ? " = " + QByteArray::number(3 * line) : QByteArray()) + '\n';
    };
    const int ports = 100;
    for (int p = 0; p < ports; ++p)
        add("1, 10.0.0.1, [" + QByteArray::number(p) + "], Network, IP, Packets");
    for (int p = ports - 1; p >= 0; --p)
        add("1, 10.0.0.1, [" + QByteArray::number(p) + "], Network, IP, Packets");
    int nodes = 0;
    for (int k = 2; content.size() < 3 * SStatFileParser::MaxLineBytes; ++k, ++nodes) {
        const QByteArray n = QByteArray::number(k);
        add(n + ", 10.1." + QByteArray::number(k / 250) + '.' + QByteArray::number(k % 250) + ", [0], MAC, 802.11, "
            + QByteArray(k % 37, 'F') + "rames");
    }
    // Noted before add() raises the counter, since the log is searched for this number further
    // down.
    const int longLine = line + 1;
    add("7, 10.0.0.7, [0], MAC, 802.11, Long = " + QByteArray(3 * SStatFileParser::MaxLineBytes, 'y'), false);
    add("1, 10.0.0.1, [5], Network, IP, Packets\r"); // a carriage return before the line feed is blank
    add("1, 10.0.0.1, [5], Network, IP, Packets"); // and the last line has no line feed
    // Takes off the final line feed, so the last entry depends on the reader handling an
    // unterminated line at the end of a large file.
    content.chop(1);

    SStatFileData data;
    data.setFilePath(write(QStringLiteral("big.stat"), content));
    SStatFileParser parser;
    QCOMPARE(parser.parse(&data), SStatFileParser::Parsed);
    // The overlong line is part of this count, just as in the small test.
    QCOMPARE(data.lineCount(), line);

    // Every stored value is 3 times its line; the values of a series come in
    // line order.
    const auto check = [&](int kind, const QString &layer, const QString &protocol, const QString &metric) {
        // Returns the keys in the order of the table with the number of values as the last item,
        // so a single list comparison covers both. A wrong value cuts this short with one "bad
        // value" item, which no expected list contains.
        QStringList keys;
        int values = 0;
        for (const StatSeries &series : data.series(kind, layer, protocol, metric)) {
            keys << series.first();
            int previous = 0;
            for (qsizetype i = 1; i < series.size(); ++i) {
                // "15_5" splits into 15 and 5. A missing line number reads as 0 and fails the test
                // against previous, which starts at 0 for each series because line numbers rise
                // within a series, not across them.
                const QStringList parts = series[i].split(QLatin1Char('_'));
                const int at = parts.value(1).toInt();
                if (parts.value(0).toInt() != 3 * at || at <= previous)
                    return QStringList{QStringLiteral("bad value ") + series[i]};
                previous = at;
                ++values;
            }
        }
        keys << QString::number(values);
        return keys;
    };
    QStringList expected;
    for (int p = 0; p < ports; ++p)
        expected << QStringLiteral("1 [%1]").arg(p);
    // Two lines for each of the 100 interfaces plus the two extra ones for [5] make 202 values.
    // The keys stand in the order first met, 0 to 99; the second, descending pass must not disturb
    // it.
    QCOMPARE(check(0, QStringLiteral("Network"), QStringLiteral("IP"), QStringLiteral("Packets")),
             expected + QStringList{QString::number(2 * ports + 2)});
    expected.replaceInStrings(QStringLiteral("1 ["), QStringLiteral("10.0.0.1 ["));
    QCOMPARE(check(1, QStringLiteral("Network"), QStringLiteral("IP"), QStringLiteral("Packets")),
             expected + QStringList{QString::number(2 * ports + 2)});
    const QStringList macMetrics = *data.metricNames.find(QStringLiteral("MAC"))->find(QStringLiteral("802.11"));
    // Exactly the 37 names made from k % 37; the metric "Long" of the overlong line would make it
    // 38.
    QCOMPARE(macMetrics.size(), 37);
    int frameValues = 0;
    for (const QString &metric : macMetrics) {
        const QStringList got = check(0, QStringLiteral("MAC"), QStringLiteral("802.11"), metric);
        QVERIFY2(!got.first().startsWith(QLatin1String("bad")), qPrintable(got.first()));
        // The last item is the count of values. Summed over the metrics it must equal the number
        // of nodes, as each node wrote one such line.
        frameValues += got.last().toInt();
    }
    QCOMPARE(frameValues, nodes);
    QCOMPARE(data.addressNodeMap.value(QStringLiteral("10.0.0.1")), QStringLiteral("1"));
    QCOMPARE(data.addressNodeMap.value(QStringLiteral("10.1.4.2")), QStringLiteral("1002"));
    QVERIFY(!data.addressNodeMap.contains(QStringLiteral("10.0.0.7")));
    // One address for each generated node and one for node 1; the address on the overlong line
    // must not be among them.
    QCOMPARE(data.addressNodeMap.size(), nodes + 1);
    const QString log = readAll(SStatFileParser::logPathFor(data.filePath));
    QVERIFY(log.contains(QStringLiteral("Line Number(%1)\t:7, 10.0.0.7").arg(longLine)));
    QVERIFY(log.contains(QLatin1String("Number Of Incomplete Lines:1\n")));
}

void TestStatReader::valuesReadBackExactly_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("commaLocale");
    // Whole numbers up to 2^31 - 1 are held in place, all else beside them:
    // both sides of that line, signs, fractions and huge values.
    for (const char *v : {"0", "7", "2147483647", "2147483648", "4294967296", "123456789012345678", "0.1", "1e300",
                          "2.5", "-0", "-1", "-2147483648", "+12", "00042", "3.0000000000000004"})
        QTest::newRow(v) << QByteArray(v) << false;
    // The file's decimal point whatever the user's locale says.
    QTest::newRow("2.5, comma locale") << QByteArray("2.5") << true;
    QTest::newRow("1.5e3, comma locale") << QByteArray("1.5e3") << true;
}

void TestStatReader::valuesReadBackExactly()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, commaLocale);
    // The same value on several lines and among other values, so in-place
    // and side-held entries mix within one metric.
    const QByteArray content = "1, 10.0.0.1, [0], Network, IP, Packets = 5\n"
                               "1, 10.0.0.1, [0], Network, IP, Packets = "
                               + value + "\n1, 10.0.0.1, [0], Network, IP, Packets = 0.75\n"
                                         "1, 10.0.0.1, [0], Network, IP, Packets = "
                               + value + '\n';
    SStatFileData data;
    data.setFilePath(write(QStringLiteral("values.stat"), content));
    {
        // The block bounds the scope of what the macro sets up to the parse, so the checks below
        // run outside it.
        KELIO_COMMA_LOCALE_IF(locale, commaLocale);
        QCOMPARE(SStatFileParser().parse(&data), SStatFileParser::Parsed);
    }
    double expected = 0;
    // std::from_chars takes no leading '+', so it is cut off before the expected value is worked
    // out. The function ignores the locale, which makes it a fit reference for the comma locale
    // rows.
    QByteArray digits = value.startsWith('+') ? value.mid(1) : value;
    QVERIFY(std::from_chars(digits.constData(), digits.constData() + digits.size(), expected).ec == std::errc());
    for (int kind : {0, 1}) {
        const StatMetric *metric = data.table(kind).metric(QStringLiteral("Network"), QStringLiteral("IP"),
                                                           QStringLiteral("Packets"));
        QVERIFY(metric);
        QCOMPARE(metric->entries.size(), 4);
        const double want[] = {5, expected, 0.75, expected};
        for (int i = 0; i < 4; ++i) {
            const StatEntry e = metric->entries[i];
            // Compared byte for byte because == would take -0 for 0 and QCOMPARE allows doubles a
            // small difference; either would hide a lost sign or last digit.
            QVERIFY2(std::memcmp(&e.value, &want[i], sizeof(double)) == 0, qPrintable(QString::number(e.value)));
            QCOMPARE(e.line, quint32(i + 1));
        }
        // The loop above reads by index, this one through the iterators, so both ways of reaching
        // a side-held value are covered. The order of adding differs from the expected sum, which
        // the tolerance of QCOMPARE for doubles absorbs.
        double sum = 0;
        for (const StatEntry &e : metric->entries)
            sum += e.value;
        QCOMPARE(sum, 5 + 0.75 + 2 * expected);
    }
}

void TestStatReader::numbersAndNodeIdsAsText_data()
{
    QTest::addColumn<QByteArray>("node");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("maxNodeId");
    // Short digit runs take a quick path, all else the full conversion;
    // both must agree on what is a number.
    QTest::newRow("plain") << QByteArray("7") << QByteArray("3") << true << 7;
    QTest::newRow("nine digit id") << QByteArray("123456789") << QByteArray("1") << true << 123456789;
    QTest::newRow("ten digit id") << QByteArray("2147483647") << QByteArray("1") << true << 2147483647;
    // One past the largest int. The line is refused as a whole: its value is not stored and
    // maxNodeId stays 0.
    QTest::newRow("id past int") << QByteArray("2147483648") << QByteArray("1") << false << 0;
    QTest::newRow("id with zeros and sign") << QByteArray("+007") << QByteArray("1") << true << 7;
    QTest::newRow("id with two signs") << QByteArray("+-7") << QByteArray("1") << false << 0;
    QTest::newRow("id not a number") << QByteArray("7a") << QByteArray("1") << false << 0;
    // A value that is no number does not spoil the node id: nothing is stored, yet maxNodeId is 7.
    // Rows with a bad id expect 0 instead.
    QTest::newRow("address value") << QByteArray("7") << QByteArray("10.0.0.1") << false << 7;
    QTest::newRow("two dots") << QByteArray("7") << QByteArray("1..5") << false << 7;
    QTest::newRow("dot and exponent") << QByteArray("7") << QByteArray("1.5e2") << true << 7;
    QTest::newRow("lone dot") << QByteArray("7") << QByteArray(".") << false << 7;
    QTest::newRow("not finite") << QByteArray("7") << QByteArray("inf") << false << 7;
    QTest::newRow("nan") << QByteArray("7") << QByteArray("nan") << false << 7;
    QTest::newRow("sixteen digits") << QByteArray("7") << QByteArray("1234567890123456") << true << 7;
}

void TestStatReader::numbersAndNodeIdsAsText()
{
    QFETCH(QByteArray, node);
    QFETCH(QByteArray, value);
    QFETCH(bool, stored);
    QFETCH(int, maxNodeId);
    SStatFileData data;
    // The second line belongs to node 0, so it cannot raise maxNodeId and the rows with a refused
    // id can expect 0.
    data.setFilePath(write(QStringLiteral("numbers.stat"),
                           node + ", 10.0.0.1, [0], Network, IP, Packets = " + value + '\n'
                               + "0, , , Misc, Sim, Simulation End Time (seconds) = 100\n"));
    SStatFileParser().parse(&data);
    const StatMetric *metric = data.byNodeTable.metric(QStringLiteral("Network"), QStringLiteral("IP"),
                                                       QStringLiteral("Packets"));
    // A value that is not stored may show as a missing metric or as one without entries; the test
    // accepts either.
    QCOMPARE(metric != nullptr && metric->entries.size() == 1, stored);
    if (stored) {
        double expected = 0;
        // None of the values stored in these rows starts with '+', so the text can go to
        // from_chars as it is.
        QVERIFY(std::from_chars(value.constData(), value.constData() + value.size(), expected).ec == std::errc());
        QCOMPARE(metric->entries[0].value, expected);
    }
    QCOMPARE(data.maxNodeId, maxNodeId);
}

void TestStatReader::recurringAddressesKeepOneKey()
{
    // Addresses and interfaces recur at random, in runs of one to three
    // lines, over several of the reader's blocks: every recurrence must land
    // on the series its first line made, in both tables.
    QRandomGenerator rng(11);
    QByteArray content;
    QStringList nodeKeys, addressKeys;
    QHash<QString, int> nodeCounts, addressCounts;
    QHash<QString, QString> nodeOfAddress;
    int line = 0;
    while (content.size() < 3 * SStatFileParser::MaxLineBytes) {
        const int node = int(rng.bounded(1, 400));
        // Node 100 gives 10.2.14.x, since 100 % 7 is 2 and 100 / 7 is 14. The two numbers together
        // give back the node, so an address never belongs to two nodes. A node has up to three
        // addresses, though, which share its node series for a port while each has its own address
        // series: the two tables group the same lines differently.
        const QString address = QStringLiteral("10.%1.%2.%3").arg(node % 7).arg(node / 7).arg(rng.bounded(3));
        const QString port = QStringLiteral("[%1]").arg(rng.bounded(4));
        // One to three lines in a row with the same node, address and port; the line number
        // doubles as the value.
        const int run = int(rng.bounded(1, 4));
        for (int r = 0; r < run; ++r) {
            ++line;
            content += QStringLiteral("%1, %2, %3, Network, IP, Packets = %4\n")
                           .arg(node)
                           .arg(address, port)
                           .arg(line)
                           .toLatin1();
            const QString nodeKey = QString::number(node) + u' ' + port;
            const QString addressKey = address + u' ' + port;
            // Works out by simple bookkeeping what the reader should arrive at: for each table the
            // keys in order of first appearance and how many lines each received.
            for (const auto &[keys, counts, key] : {std::tuple{&nodeKeys, &nodeCounts, &nodeKey},
                                                    std::tuple{&addressKeys, &addressCounts, &addressKey}}) {
                if (!counts->contains(*key))
                    keys->append(*key);
                ++(*counts)[*key];
            }
            if (!nodeOfAddress.contains(address))
                nodeOfAddress.insert(address, QString::number(node));
        }
    }
    SStatFileData data;
    data.setFilePath(write(QStringLiteral("recurring.stat"), content));
    QCOMPARE(SStatFileParser().parse(&data), SStatFileParser::Parsed);
    QCOMPARE(data.lineCount(), line);
    for (const auto &[kind, keys, counts] :
         {std::tuple{0, &nodeKeys, &nodeCounts}, std::tuple{1, &addressKeys, &addressCounts}}) {
        QStringList gotKeys;
        int previousLine = 0;
        for (const StatSeries &series :
             data.series(kind, QStringLiteral("Network"), QStringLiteral("IP"), QStringLiteral("Packets"))) {
            gotKeys << series.first();
            // The first item of a series is its key, so the values number one less than its size.
            QCOMPARE(series.size() - 1, counts->value(series.first()));
            previousLine = 0;
            for (qsizetype i = 1; i < series.size(); ++i) {
                const QStringList parts = series[i].split(u'_');
                QCOMPARE(parts.value(0), parts.value(1)); // each value is its own line number
                QVERIFY(parts.value(1).toInt() > previousLine);
                previousLine = parts.value(1).toInt();
            }
        }
        // The order counts as well as the set: the reader must list the keys as they first
        // appeared in the file, even across its blocks.
        QCOMPARE(gotKeys, *keys);
    }
    // Equal sizes together with a match for every expected address rule out both missing and extra
    // entries in the map.
    QCOMPARE(data.addressNodeMap.size(), nodeOfAddress.size());
    for (auto it = nodeOfAddress.cbegin(); it != nodeOfAddress.cend(); ++it)
        QCOMPARE(data.addressNodeMap.value(it.key()), it.value());
}

void TestStatReader::textStoreKeepsIdsThroughReserve_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("reserved") << QStringLiteral("reserve");
    // Reserved by a store that had dropped its own table.
    QTest::newRow("reserved after release") << QStringLiteral("released");
}

void TestStatReader::textStoreKeepsIdsThroughReserve()
{
    QFETCH(QString, way);
    StatStringStore store;
    // Scatters the texts so that neighbouring ids do not have neighbouring numbers: 13 gives
    // 102947 % 100003, so "addr-2944". As 100003 is prime and i stays below it, no two i give the
    // same text, and each new text must get the next id.
    const auto textOf = [](int i) -> QByteArray { return QByteArray("addr-") + QByteArray::number(i * 7919 % 100003); };
    // The view points into the byte array it is given. With a temporary that is fine just for the
    // call it is passed to, which is how it is used below.
    const auto view = [](const QByteArray &b) { return std::string_view(b.constData(), size_t(b.size())); };
    for (int i = 0; i < 1000; ++i)
        QCOMPARE(store.insert(view(textOf(i))), i);
    // Room for far more than is there, then more texts, some known already.
    if (way == QLatin1String("released"))
        store.releaseIndex();
    store.reserve(50000, 50000 * 12);
    for (int i = 0; i < 3000; ++i) {
        // The first 1000 texts are already in the store and must return their old ids after the
        // reserve; the rest must carry on from 1000 without a gap.
        const QByteArray text = textOf(i);
        // Starts out true so that insert() has to set it to false for a text it knows; leaving the
        // flag alone would fail the first 1000 rounds.
        bool inserted = true;
        QCOMPARE(store.insert(view(text), &inserted), i);
        QCOMPARE(inserted, i >= 1000);
    }
    QCOMPARE(store.size(), 3000);
    for (int i = 0; i < 3000; ++i) {
        QCOMPARE(store.find(view(textOf(i))), i);
        // Ids and lookups could be right while the bytes were damaged in a move to larger storage,
        // so the text behind each id is read back too.
        QCOMPARE(QByteArray(store.bytes(i).data(), qsizetype(store.bytes(i).size())), textOf(i));
    }
    QCOMPARE(store.find(view(QByteArray("addr-unknown"))), -1);
}

void TestStatReader::entriesKeepValuesThroughReserve()
{
    // Room made once: entries before and after read back as stored, in
    // place or beside.
    StatEntries entries;
    // Every fifth value is -0.5 times its index, such as -2.5 for 5, and is held beside the list;
    // the others are whole and stay in place. Values of both kinds thus lie on each side of the
    // reserve.
    const auto valueOf = [](int i) { return i % 5 == 0 ? -0.5 * i : double(i); };
    for (int i = 0; i < 1000; ++i)
        entries.append(valueOf(i), quint32(i), i % 7);
    entries.reserve(200000);
    for (int i = 1000; i < 200000; ++i)
        entries.append(valueOf(i), quint32(i), i % 7);
    QCOMPARE(entries.size(), 200000);
    for (int i = 0; i < 200000; ++i) {
        const StatEntry e = entries[i];
        // Tests value, line and key together and fails with all three, which tells more about a
        // misplaced entry than the first field that differs.
        if (e.value != valueOf(i) || e.line != quint32(i) || e.key != i % 7)
            QFAIL(qPrintable(QStringLiteral("entry %1 reads %2_%3 key %4").arg(i).arg(e.value).arg(e.line).arg(e.key)));
    }
}

void TestStatReader::fileReadWithTablesSizedAhead()
{
    // A file big enough that the reader sizes its tables from its first
    // part: every line still lands where a small file's would.
    // The nodes come out of order and the second half of the file names
    // addresses and interfaces of the first half again.
    const int nodes = 60000;
    QByteArray content;
    content.reserve(qsizetype(80) << 20);
    int line = 0;
    const auto addressOf = [](int node, int i) -> QByteArray {
        return "10." + QByteArray::number(i) + '.' + QByteArray::number(node / 250) + '.'
               + QByteArray::number(node % 250);
    };
    for (int round = 0; round < 2; ++round) {
        for (int k = 0; k < nodes; ++k) {
            // 7919 shares no factor with 60000, so each round visits every node from 1 to 60000
            // exactly once, out of order: 1, then 7920, then 15839.
            const int node = 1 + int((qint64(k) * 7919) % nodes);
            const QByteArray n = QByteArray::number(node);
            for (int i = 0; i < 3; ++i) {
                // Each interface has an address of its own, so both tables get one key per node
                // and interface, 180000 in all. The four lines written per interface make 12 per
                // node and 720000 per round.
                const QByteArray head = n + ", " + addressOf(node, i) + ", [" + QByteArray::number(i) + "], ";
                content += head + "Network, IP, Packets Received = " + QByteArray::number(3 * ++line) + '\n';
                content += head + "MAC, 802.11, Frames Sent = " + QByteArray::number(3 * ++line) + '\n';
                content += head + "Application, CBR Server, Client Address = 10.9.9." + QByteArray::number(i) + '\n';
                // The client line carries an address instead of a value, so the counter is raised
                // by hand. Without this, the values that follow would no longer be 3 times their
                // line.
                ++line;
                content += head + "Application, CBR Server, Bytes = " + QByteArray::number(3 * ++line) + '\n';
            }
        }
    }
    // Guards the test itself: should the generated lines ever get shorter, the file could drop to
    // a size at which the reader works differently, and the test would pass without covering what
    // it is for.
    QVERIFY(content.size() > (qsizetype(64) << 20));
    SStatFileData data;
    data.setFilePath(write(QStringLiteral("sized-ahead.stat"), content));
    // The file is on disk by now, so this memory is given back before the parser builds its own
    // large tables.
    content.clear();
    content.squeeze();
    SStatFileParser parser;
    QCOMPARE(parser.parse(&data), SStatFileParser::Parsed);
    QCOMPARE(data.lineCount(), line);
    QCOMPARE(data.maxNodeId, nodes);
    QCOMPARE(data.addressNodeMap.size(), 3 * nodes);
    QCOMPARE(data.addressNodeMap.value(QString::fromLatin1(addressOf(1234, 2))), QStringLiteral("1234"));
    for (int kind : {0, 1}) {
        const StatTable &table = data.table(kind);
        // The second round names the same nodes, addresses and interfaces again and must not add a
        // key.
        QCOMPARE(table.keys.size(), 3 * nodes);
        for (const char *m : {"Packets Received", "Frames Sent", "Bytes"}) {
            const StatMetric *metric = nullptr;
            // Each metric lives under just one of the three layer and protocol pairs; the loop
            // tries them until one has it.
            for (const char *where : {"Network|IP", "MAC|802.11", "Application|CBR Server"}) {
                const QStringList lp = QString::fromLatin1(where).split(QLatin1Char('|'));
                if (!metric)
                    metric = table.metric(lp[0], lp[1], QString::fromLatin1(m));
            }
            QVERIFY(metric);
            // Two rounds of three interfaces for each node: 360000 entries.
            QCOMPARE(metric->entries.size(), 2 * 3 * nodes);
            const bool server = QByteArray(m) == "Bytes";
            // Only server lines are paired with a client. There the clients list runs parallel to
            // the entries; for the other metrics it must stay empty.
            QCOMPARE(metric->clients.size(), server ? metric->entries.size() : 0);
            // Every value is 3 times its line; a key is met twice, once in
            // each half, on lines of the same node and interface.
            std::vector<quint32> firstLine(size_t(table.keys.size()), 0);
            quint32 previous = 0;
            for (qsizetype e = 0; e < metric->entries.size(); ++e) {
                const StatEntry entry = metric->entries[e];
                // The key is checked for its range here because it serves as an index right below.
                if (entry.value != 3.0 * entry.line || entry.line <= previous || entry.key < 0
                    || entry.key >= table.keys.size())
                    QFAIL(qPrintable(QStringLiteral("entry %1 of %2 is %3_%4").arg(e).arg(m).arg(entry.value).arg(entry.line)));
                previous = entry.line;
                quint32 &first = firstLine[size_t(entry.key)];
                if (first == 0)
                    first = entry.line;
                else if (entry.line - first != quint32(line / 2))
                    QFAIL(qPrintable(QStringLiteral("key %1 met on lines %2 and %3").arg(entry.key).arg(first).arg(entry.line)));
                // A server value pairs with the client of its interface:
                // "10.9.9.<i>" for "[<i>]".
                if (server) {
                    const std::string_view port = table.keys.ports.bytes(table.keys.port(entry.key));
                    const QString client = data.clientAddresses.value(metric->clientOf(e));
                    if (port.size() != 3 || client.size() != 8 || client.back() != QLatin1Char(port[1]))
                        QFAIL(qPrintable(QStringLiteral("entry %1 paired with %2").arg(e).arg(client)));
                }
            }
        }
    }
}

void TestStatReader::listOutgrowingItsRoomKeepsValues()
{
    // The reader sizes the lists from the file's start. Here metric B is
    // rare there and on every record later, so its list outgrows the room
    // it was given and moves while the file is read.
    const int records = 900000;
    QByteArray content;
    content.reserve(qsizetype(76) << 20);
    // Indexed by line number, with a filler at 0 because lines start at 1. One byte per line is
    // enough for nodes up to 50.
    std::vector<quint8> nodeOfLine(1, 0);
    int line = 0;
    qsizetype countB = 0;
    // The start of a line is the same for every line of a node, so the 50 variants are built once
    // and reused for well over a million lines.
    QByteArray heads[50];
    for (int node = 1; node <= 50; ++node)
        heads[node - 1] = QByteArray::number(node) + ", 10.0.0." + QByteArray::number(node) + ", [0], Network, IP, ";
    const auto add = [&](int node, const char *metric) {
        content += heads[node - 1];
        content += metric;
        content += QByteArray::number(3 * ++line);
        content += '\n';
        nodeOfLine.push_back(quint8(node));
    };
    for (int r = 0; r < records; ++r) {
        const int node = 1 + r % 50;
        add(node, "A = ");
        // B stands on every fourth of the first 112500 records and on each one after that, so it
        // has 28125 + 787500 = 815625 entries. Going by the start of the file, one would expect
        // about 225000.
        if (r >= records / 8 || r % 4 == 0) {
            add(node, "B = ");
            ++countB;
        }
    }
    QVERIFY(content.size() > (qsizetype(64) << 20));
    SStatFileData data;
    data.setFilePath(write(QStringLiteral("outgrown.stat"), content));
    content.clear();
    content.squeeze();
    SStatFileParser parser;
    QCOMPARE(parser.parse(&data), SStatFileParser::Parsed);
    QCOMPARE(data.lineCount(), line);
    for (int kind : {0, 1}) {
        const StatTable &table = data.table(kind);
        // Every node has one address and one interface, so both tables end up with the same 50
        // keys.
        QCOMPARE(table.keys.size(), 50);
        // The key texts are built once per table, as putting them together again for every entry
        // would slow down the loop below.
        QStringList keyTexts;
        for (qint32 key = 0; key < table.keys.size(); ++key)
            keyTexts += table.keys.text(key);
        QStringList expected;
        // Starts at node 0 so that a node number can index the list directly; entry 0 is never
        // looked up.
        for (int node = 0; node <= 50; ++node)
            expected += (kind == 0 ? QString::number(node) : QStringLiteral("10.0.0.%1").arg(node)) + QStringLiteral(" [0]");
        for (const auto &[name, count] : {std::pair{"A", qsizetype(records)}, std::pair{"B", countB}}) {
            const StatMetric *metric = table.metric(QStringLiteral("Network"), QStringLiteral("IP"), QString::fromLatin1(name));
            QVERIFY(metric);
            QCOMPARE(metric->entries.size(), count);
            quint32 previous = 0;
            for (qsizetype e = 0; e < count; ++e) {
                const StatEntry entry = metric->entries[e];
                // Line and key must be in range before they index nodeOfLine and keyTexts. The
                // test below relies on this by asking for !fits first.
                const bool fits = entry.line > previous && entry.line <= quint32(line) && entry.key >= 0
                                  && entry.key < table.keys.size();
                if (!fits || entry.value != 3.0 * entry.line
                    || keyTexts[entry.key] != expected[nodeOfLine[entry.line]])
                    QFAIL(qPrintable(QStringLiteral("%1 entry %2 is %3_%4 key %5").arg(name).arg(e).arg(entry.value).arg(entry.line).arg(entry.key)));
                previous = entry.line;
            }
        }
    }
}

void TestStatReader::linesLikeTheLastReadAsAnyOther()
{
    // A line that repeats the node, address and interface of the line
    // before, and a layer-protocol-metric part seen after the one before, is
    // read without being cut up. Spelled with other blanks, no line repeats
    // the bytes of another, so each is cut up: both readings must give the
    // same record, whatever the mix of values, clients, host names and bad
    // lines in the runs.
    QRandomGenerator rng(77);
    // Each part is layer, protocol and metric in one piece. One has an '=' inside the metric and
    // one an empty layer, so the splitting itself is under test as well.
    static const QByteArrayList parts = {
        "Physical, 802.11b, Signals", "MAC, 802.11, Frames", "Network, IP, Packets = Received",
        "Application, CBR Server, Client Address", "Application, CBR Server, Bytes", "Application, CBR Client, Bytes",
        "Transport, UDP, Session Status", "Application, CBR Client, Server Address", ", IP, Empty layer",
    };
    // Numbers held in place and beside, good and bad addresses, words and an empty value, to be
    // drawn for any part, fitting or not.
    static const QByteArrayList values = {"12", "0", "4294967296", "2147483648", "2.5", "1e3", "-4", "10.0.0.1",
                                          "10.0.0.300", "1.2.3", "Closed", "x", "", "007"};
    const auto pick = [&](const QByteArrayList &list) { return list[int(rng.bounded(list.size()))]; };
    const auto blanks = [&](int line, int field) {
        // Never the same run of blanks in the same place on two lines in a
        // row, so no line repeats the one before byte for byte.
        return QByteArray(1 + (line + field) % 2 + int(rng.bounded(2)) * 2, ' ');
    };
    for (int round = 0; round < 40; ++round) {
        QByteArray plain, spaced;
        int line = 0;
        // Writes the same fields to both files, so line numbers agree and the two records can be
        // compared as a whole. Blanks vary between the fields and around the last '=', but not
        // inside a part.
        const auto add = [&](const QByteArrayList &fields, const QByteArray &value) {
            ++line;
            plain += fields.join(", ") + " = " + value + '\n';
            QByteArray other;
            for (int f = 0; f < fields.size(); ++f)
                other += (f ? "," + blanks(line, f) : QByteArray()) + fields[f];
            spaced += other + blanks(line, 9) + '=' + blanks(line, 10) + value + '\n';
        };
        const int nodes = 2 + int(rng.bounded(6));
        for (int n = 0; n < nodes; ++n) {
            // Ids run from -1 to 3. With so few of them, ids recur within a round, and a negative
            // one comes up too.
            const QByteArray id = QByteArray::number(int(rng.bounded(5)) - 1);
            if (rng.bounded(3) == 0)
                add({id, "", "", "Miscellaneous, Node, Hostname"}, "host-" + id);
            const int interfaces = 1 + int(rng.bounded(3));
            for (int i = 0; i < interfaces; ++i) {
                // Address and interface are left out now and then, so runs also start with empty
                // fields and have to be told apart from those that have them.
                const QByteArray address = rng.bounded(4) == 0 ? QByteArray() : "10.0." + id + '.' + QByteArray::number(i);
                const QByteArray port = rng.bounded(5) == 0 ? QByteArray() : '[' + QByteArray::number(i) + ']';
                const int lines = 1 + int(rng.bounded(12));
                for (int l = 0; l < lines; ++l) {
                    // Mostly the parts in their order, with counts: the runs
                    // that are read without cutting.
                    const bool usual = rng.bounded(4) != 0;
                    // A server with two clients in a row among them.
                    static const int order[] = {0, 1, 2, 3, 4, 3, 4, 5};
                    // The usual parts repeat after eight lines, and a run has up to twelve, so a
                    // part may also be followed by one from the start of the order.
                    const QByteArray part = usual ? parts[order[l % 8]] : pick(parts);
                    QByteArray value = usual ? QByteArray::number(rng.bounded(1000)) : pick(values);
                    if (usual && part.endsWith("Client Address"))
                        value = "10.0.0." + QByteArray::number(rng.bounded(1, 5));
                    add({id, address, port, part}, value);
                }
            }
        }
        SStatFileData fast, cut;
        fast.setFilePath(write(QStringLiteral("plain.stat"), plain));
        cut.setFilePath(write(QStringLiteral("spaced.stat"), spaced));
        SStatFileParser parser;
        // The outcome itself is not fixed, since what a random round holds is left to chance; it
        // just has to be the same for both files. One parser reads both, so nothing it keeps from
        // the first may show up in the second.
        const auto fastOutcome = parser.parse(&fast);
        QCOMPARE(parser.parse(&cut), fastOutcome);
        // The dumps show that the records differ but not from which lines, so the input is printed
        // before the comparison fails.
        if (dumpRecord(fast) != dumpRecord(cut))
            qWarning().noquote() << "round" << round << '\n' << plain;
        QCOMPARE(dumpRecord(fast), dumpRecord(cut));
        // The dump shows a client only next to a value paired with it, so the list of clients is
        // compared separately.
        QCOMPARE(fast.clientAddresses, cut.clientAddresses);
    }
}

void TestStatReader::repeatedLinesReadTheirValuesExactly_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("stored");
    // A line repeating the keys of the one before is read a shorter way than
    // a line that must be cut up; both must give the same value: counts of
    // many lengths, leading zeros, texts that are nearly counts, and values
    // kept bit for bit (17 digits, exponents, negative zero, the least
    // denormal, the largest double).
    const std::pair<const char *, bool> rows[] = {
        {"0", true}, {"7", true}, {"42", true}, {"1234567", true}, {"12345678", true}, {"99999999", true},
        {"00000000", true}, {"00000001", true}, {"10000000", true}, {"123456789", true}, {"2147483647", true},
        {"2147483648", true}, {"999999999999999", true}, {"1234567890123456", true}, {"12345678901234567", true},
        {"0.30000000000000004", true}, {"1.7976931348623157e308", true}, {"4.9406564584124654e-324", true},
        {"2.2250738585072011e-308", true}, {"1e300", true}, {"1.5e2", true}, {"2.5", true}, {"-0", true},
        {"-1", true}, {"+12", true}, {"\t42", true}, {"12345678  ", true}, {"1234567a", false}, {"a1234567", false},
        {"1234 5678", false}, {"1,5", false}, {"1.2.3", false}, {"inf", false}, {"nan", false}, {"-inf", false},
        {"1e400", false}, {"", false},
    };
    // The value's own text names the row, which makes a failing value visible at once.
    for (const auto &[value, stored] : rows)
        QTest::newRow(value) << QByteArray(value) << stored;
}

void TestStatReader::repeatedLinesReadTheirValuesExactly()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, stored);
    // Lines 4 and 6 have the keys of the line before and the part that
    // followed that line's part last: they are read without being cut up.
    // In the second file the blanks after the address change from line to
    // line, so every line is cut up; both must give the same entries.
    const QByteArray values[] = {"5", "6", "7", value, "8", value};
    QByteArray quick, cut;
    for (int i = 0; i < 6; ++i) {
        const QByteArray part = i % 2 ? "Network, IP, Bytes" : "Network, IP, Packets";
        quick += "1, 10.0.0.1, [0], " + part + " = " + values[i] + '\n';
        // One blank on odd lines and two on even ones is enough to keep every line from starting
        // like the one before it.
        cut += "1, 10.0.0.1," + QByteArray(1 + i % 2, ' ') + "[0], " + part + " = " + values[i] + '\n';
    }
    SStatFileData read[2];
    read[0].setFilePath(write(QStringLiteral("quick.stat"), quick));
    read[1].setFilePath(write(QStringLiteral("cut.stat"), cut));
    for (SStatFileData &data : read)
        QCOMPARE(SStatFileParser().parse(&data), SStatFileParser::Parsed);
    QCOMPARE(dumpRecord(read[0]), dumpRecord(read[1]));

    double expected = 0;
    if (stored) {
        // Blanks around the value are not part of it for the reader, so "\t42" and "12345678  "
        // have to be trimmed before the reference conversion, which accepts no leading blanks.
        const QByteArray text = value.trimmed();
        const char *from = text.constData() + (text.startsWith('+') ? 1 : 0);
        const auto r = std::from_chars(from, text.constData() + text.size(), expected);
        // Checking the end pointer as well makes sure that the whole text was converted and not
        // just a number at its start.
        QVERIFY(r.ec == std::errc() && r.ptr == text.constData() + text.size());
    }
    for (int kind : {0, 1}) {
        const StatMetric *metrics[2];
        for (int f = 0; f < 2; ++f) {
            metrics[f] = read[f].table(kind).metric(QStringLiteral("Network"), QStringLiteral("IP"),
                                                    QStringLiteral("Bytes"));
            QVERIFY(metrics[f]);
        }
        QCOMPARE(metrics[0]->entries.size(), stored ? 3 : 1);
        QCOMPARE(metrics[1]->entries.size(), metrics[0]->entries.size());
        for (qsizetype i = 0; i < metrics[0]->entries.size(); ++i) {
            const StatEntry a = metrics[0]->entries[i];
            const StatEntry b = metrics[1]->entries[i];
            const double want = i == 0 ? 6.0 : expected;
            // Compares the bits so that -0 and the smallest denormal cannot pass for 0. The
            // message has 17 digits, enough to tell any two doubles apart.
            QVERIFY2(std::memcmp(&a.value, &want, sizeof(double)) == 0, qPrintable(QString::number(a.value, 'g', 17)));
            QVERIFY(std::memcmp(&a.value, &b.value, sizeof(double)) == 0);
            QCOMPARE(a.line, b.line);
            QCOMPARE(a.key, b.key);
        }
    }
}

// Supplies main() with a QCoreApplication, so the tests run without a display. The moc output is
// included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestStatReader)
#include "tst_statreader.moc"
