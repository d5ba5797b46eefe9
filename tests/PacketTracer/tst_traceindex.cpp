/*
 * Tests the trace indexing from the bottom up: the file-backed number array, the line index over a
 * file, and the snapshot reader that finds records, head texts and record layouts in one pass.
 * Fixtures are written to a temporary folder or taken from the test data folder, read through the
 * real classes, and compared with hand-counted offsets or with a second, simpler reading of the
 * same bytes. Read block size and tag runs are static settings shared by all readers, so each test
 * that changes one puts the default back straight after reading. The last part generates random
 * traces from a fixed seed and demands the same conclusions from different ways of reading them.
 */
#include "PacketTracer/Readers/SFileBasedArray.h"
#include "PacketTracer/Readers/SRandomAccessFile.h"
#include "PacketTracer/Readers/STraceFile.h"
#include "PacketTracer/Readers/STraceFileData.h"
#include "PacketTracer/Readers/STraceGlobals.h"
#include "PacketTracer/Readers/STraceScan.h"
#include "PacketTracer/Readers/STraceSnapshotReader.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cctype>
#include <vector>

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test of its
// own: it fills the table of rows for the slot of the same name, which then runs once for each row
// and gets its values through QFETCH.
class TestTraceIndex : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests of one run and deleted with its contents when the test object goes.
    QTemporaryDir m_dir;
    // Writes a fixture and returns its full path. An existing file of that name is replaced, so
    // row-driven tests can reuse one name. The local QFile closes when the function returns, so
    // the bytes are on file before a caller opens the path. If the file cannot be opened the whole
    // run ends, since later results would mean nothing.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write fixture");
        f.write(bytes);
        return path;
    }
    static QString dataFile(const char *name)
    {
        // The folder is a macro joined to the literal at compile time, so the build must define it
        // as a quoted string.
        return QStringLiteral(KELIO_TEST_DATA_DIR "/PacketTracer/data/") + QLatin1String(name);
    }
    // Reads back the whole line index. It holds the start of each line and then the end of the
    // file, so "ab\ncd" gives 0, 3, 5, and a file ending in a line feed repeats its size:
    // "ab\ncd\n" gives 0, 3, 6, 6, where the first 6 starts the empty last line.
    static QList<quint64> lineStarts(SRandomAccessFile &file)
    {
        QList<quint64> starts;
        for (quint64 i = 0; i < file.lineCount(); ++i)
            starts.append(file.lineOffset(i));
        return starts;
    }

private slots:
    void arrayEdges();
    void arrayPagesInAnyOrder();
    void arrayFill();
    void arrayCacheInUserFolder();
    void arrayCacheCannotBeCreated();
    void arraysNeverShareACache();
    void lineIndex_data();
    void lineIndex();
    void lineScanMatchesPlainReading();
    void crlfSplitAcrossBlocks();
    void longFirstCrlfLineIsIndexedAsLf();
    void textRanges();
    void snapshotOfSample();
    void snapshotCrlfAndMultiline();
    void snapshotInAnyBlockSplit_data();
    void snapshotInAnyBlockSplit();
    void snapshotEdges_data();
    void snapshotEdges();
    void snapshotProgressAndCancel();
    void snapshotFailureKeepsOtherEntries();
    void layoutJudgedInThePass_data();
    void layoutJudgedInThePass();
    void layoutLeftToTheOpenCheck();
    void tagRunsReadAsTagByTag();
};

// Reading beyond the end gives 0 and writing beyond it is ignored. Neither may grow the array, as
// size() must count appended entries alone.
void TestTraceIndex::arrayEdges()
{
    SFileBasedArray a;
    QCOMPARE(a.at(0), quint64(0));
    a.append(5);
    a.append(6);
    QCOMPARE(a.size(), quint64(2));
    QCOMPARE(a.at(2), quint64(0));
    a.set(2, 99); // the slot after the last entry is no entry
    QCOMPARE(a.size(), quint64(2));
    QCOMPARE(a.at(2), quint64(0));
    // The last valid index can still be overwritten, which sets the limit for set() exactly at
    // size() - 1.
    a.set(1, 66);
    a.set(7, 1); // above the size: ignored
    QCOMPARE(a.at(1), quint64(66));
    QCOMPARE(a.size(), quint64(2));
    // Values past 32 bits survive.
    a.append(quint64(5) << 40);
    QCOMPARE(a.at(2), quint64(5) << 40);
    a.clear();
    QCOMPARE(a.size(), quint64(0));
    QCOMPARE(a.at(0), quint64(0));
}

void TestTraceIndex::arrayPagesInAnyOrder()
{
    // Each slot holds a value derived from its index, i * 3 + 1, so slot 1500 must give 4501 and
    // slot 10 must give 31. A page loaded at the wrong place therefore shows as a wrong number and
    // not as a plausible one.
    SFileBasedArray a;
    for (quint64 i = 0; i < 2500; ++i)
        QVERIFY(a.append(i * 3 + 1));
    QCOMPARE(a.at(0), quint64(1));
    // Jumps forward and then back, so the array has to fetch entries again after moving elsewhere
    // in the file.
    QCOMPARE(a.at(1500), quint64(4501));
    QCOMPARE(a.at(10), quint64(31));
    std::vector<quint64> order(2500);
    for (quint64 i = 0; i < 2500; ++i)
        order[i] = i;
    // The order differs from run to run, because the global generator is not seeded here.
    std::shuffle(order.begin(), order.end(), *QRandomGenerator::global());
    for (quint64 i : order)
        QCOMPARE(a.at(i), i * 3 + 1);
    // Writes in scattered pages read back after further paging.
    a.set(2000, 7);
    a.set(3, 8);
    QCOMPARE(a.at(2000), quint64(7));
    QCOMPARE(a.at(3), quint64(8));
    QCOMPARE(a.at(2499), quint64(2499 * 3 + 1));
}

void TestTraceIndex::arrayFill()
{
    // fill() takes the value first and the count second, and its count is the new total, not an
    // addition.
    SFileBasedArray a;
    QVERIFY(a.fill(7, 0));
    QCOMPARE(a.size(), quint64(0));
    QVERIFY(a.fill(7, 1000));
    QCOMPARE(a.size(), quint64(1000));
    QCOMPARE(a.at(0), quint64(7));
    QCOMPARE(a.at(999), quint64(7));
    QCOMPARE(a.at(1000), quint64(0));
    // Filling again replaces the 1000 entries. The size becomes 5000 and not 6000, which the
    // append proves by landing at index 5000.
    QVERIFY(a.fill(9, 5000));
    QCOMPARE(a.at(4999), quint64(9));
    a.append(3);
    QCOMPARE(a.at(5000), quint64(3));
}

void TestTraceIndex::arrayCacheInUserFolder()
{
    // Without a usable temporary folder the cache goes to the per-user
    // folder, made on the way, and is unlinked there as well.
    QTemporaryDir home;
    const QByteArray oldTmp = qgetenv("TMPDIR");
    const QByteArray oldHome = qgetenv("HOME");
    // Nothing can be created under /proc, so this folder fails whatever rights the test runs with.
    qputenv("TMPDIR", "/proc/kelio-no-such-folder");
    qputenv("HOME", QFile::encodeName(home.path()));
    {
        // The inner block ends the array's life before the environment is put back, so whatever it
        // does with its cache happens under the changed folders.
        SFileBasedArray a;
        for (quint64 i = 0; i < 3000; ++i)
            QVERIFY(a.append(i * 5));
        QCOMPARE(a.at(2999), quint64(2999 * 5));
        QVERIFY2(a.isValid(), qPrintable(a.errorString()));
        // The folder must exist, which shows that the fallback was taken, and hold no files, which
        // shows that the cache has lost its name while the array is still in use.
        const QDir user(home.path() + QStringLiteral("/.kelioUserDir/kelio_5_1"));
        QVERIFY(user.exists());
        QVERIFY(user.entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
    }
    qputenv("TMPDIR", oldTmp);
    qputenv("HOME", oldHome);
}

void TestTraceIndex::arrayCacheCannotBeCreated()
{
    const QByteArray oldTmp = qgetenv("TMPDIR");
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("TMPDIR", "/proc/kelio-no-such-folder");
    // With the home folder unusable as well, the fallback fails too and no place for a cache is
    // left.
    qputenv("HOME", "/proc/kelio-no-such-home");
    {
        SFileBasedArray a;
        // The very first append reports the failure. The array then stays empty and invalid, and
        // its message names the temporary folder that was tried.
        QVERIFY(!a.append(1));
        QVERIFY(!a.isValid());
        QCOMPARE(a.size(), quint64(0));
        QVERIFY2(a.errorString().contains(QLatin1String("/proc/kelio-no-such-folder")), qPrintable(a.errorString()));

        // A load fails with that message, not as an invalid trace.
        STraceSnapshotReader reader(dataFile("sample.trace"));
        const STraceFileData data = reader.read();
        QVERIFY(data.path().isEmpty());
        QVERIFY2(data.errorString().contains(QLatin1String("index cache")), qPrintable(data.errorString()));
    }
    qputenv("TMPDIR", oldTmp);
    qputenv("HOME", oldHome);
}

void TestTraceIndex::arraysNeverShareACache()
{
    QTemporaryDir tmp;
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    {
        // Both arrays live at once and grow in turn. The second holds double the value of the
        // first, so reading from the other's cache would show at each index but 0.
        SFileBasedArray a, b;
        for (int i = 0; i < 3000; ++i) {
            a.append(quint64(i));
            b.append(quint64(i) * 2);
        }
        for (int i = 0; i < 3000; i += 7) {
            QCOMPARE(a.at(quint64(i)), quint64(i));
            QCOMPARE(b.at(quint64(i)), quint64(i) * 2);
        }
        // The caches are unlinked once open: nothing is left in the folder.
        QVERIFY(QDir(tmp.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
    }
    qputenv("TMPDIR", oldTmp);
}

void TestTraceIndex::lineIndex_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("terminator");
    QTest::addColumn<QList<quint64>>("starts");
    // An empty file still has one line, starting at 0, followed by the end of the file at 0.
    QTest::newRow("empty") << QByteArray() << int(SRandomAccessFile::LF) << QList<quint64>{0, 0};
    QTest::newRow("lf") << QByteArray("ab\ncd\n") << int(SRandomAccessFile::LF) << QList<quint64>{0, 3, 6, 6};
    QTest::newRow("lf no final") << QByteArray("ab\ncd") << int(SRandomAccessFile::LF) << QList<quint64>{0, 3, 5};
    QTest::newRow("crlf") << QByteArray("ab\r\ncd\r\n") << int(SRandomAccessFile::CRLF) << QList<quint64>{0, 4, 8, 8};
    // Once the file counts as CR LF, a lone line feed is part of its line. The second line runs
    // from 3 over "b\nc\r\n" to 8 and is not cut at 5.
    QTest::newRow("crlf lone lf") << QByteArray("a\r\nb\nc\r\n") << int(SRandomAccessFile::CRLF)
                                  << QList<quint64>{0, 3, 8, 8};
    QTest::newRow("leading lf") << QByteArray("\r\nx\r\n") << int(SRandomAccessFile::CRLF)
                                << QList<quint64>{0, 2, 5, 5};
    // The first line end decides for the whole file. Here it is a bare line feed, so the later CR
    // LF counts by its line feed and the CR stays in the line.
    QTest::newRow("starts with lf") << QByteArray("\na\r\n") << int(SRandomAccessFile::LF)
                                    << QList<quint64>{0, 1, 4, 4};
    // The length is given explicitly because the literal holds a NUL. The first line feed does
    // follow a CR, yet the NUL before it leaves the file counted as LF.
    QTest::newRow("nul stops detection") << QByteArray("a\0\r\n", 4) << int(SRandomAccessFile::LF)
                                         << QList<quint64>{0, 4, 4};
    // A CR with nothing after it ends no line, so the last line runs from 3 to the end at 5.
    QTest::newRow("trailing cr") << QByteArray("a\r\nb\r") << int(SRandomAccessFile::CRLF) << QList<quint64>{0, 3, 5};
    // Lines long enough for the scan's 64-byte looks, with line ends on
    // both sides of their borders, a CR LF across one and, in the CR LF
    // file, a lone line feed and a NUL inside a line.
    for (const bool crlf : {false, true}) {
        const QByteArray nl = crlf ? "\r\n" : "\n";
        QByteArray bytes;
        QList<quint64> starts{0};
        // With CR LF, the first line of 62 puts its CR at 62 and its line feed at 63, the last
        // byte of the first 64. The next line starts at 64 with 63 letters, so its CR is at 127
        // and its line feed at 128, split across the next border. Length 0 gives two line ends in
        // a row.
        for (const int length : {62, 63, 64, 65, 0, 1, 127, 126, 200}) {
            QByteArray line(length, 'x');
            if (crlf && length == 200)
                line[100] = '\n';
            if (length == 127)
                line[3] = '\0';
            bytes += line + nl;
            // The size so far is the start of the next line, so the expected index is counted
            // while the file is built and does not come from the code under test.
            starts << quint64(bytes.size());
        }
        // The text after the last line end has no terminator, so the file size is added once and
        // not twice.
        bytes += "tail";
        starts << quint64(bytes.size());
        QTest::newRow(crlf ? "long crlf lines" : "long lf lines")
            << bytes << int(crlf ? SRandomAccessFile::CRLF : SRandomAccessFile::LF) << starts;
    }
}

void TestTraceIndex::lineIndex()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, terminator);
    QFETCH(QList<quint64>, starts);
    // Whole, and in reads that split the looks.
    for (const qint64 block : {SRandomAccessFile::BlockSize, qint64(100)}) {
        SRandomAccessFile::setReadBlockSize(block);
        SRandomAccessFile file;
        file.setFileName(write(QStringLiteral("lines.txt"), bytes));
        const bool opened = file.open();
        // Put back before the first check, because a failing QVERIFY leaves the function at once
        // and the small block size would otherwise stay for the tests after it.
        SRandomAccessFile::setReadBlockSize(SRandomAccessFile::BlockSize);
        QVERIFY(opened);
        QCOMPARE(int(file.terminator()), terminator);
        QCOMPARE(lineStarts(file), starts);
    }
}

void TestTraceIndex::lineScanMatchesPlainReading()
{
    // The block scan against a byte-by-byte reading of the same bytes: line
    // ends, lone line feeds and NULs at every place in and across the
    // 64-byte looks, after either byte before the block, and a run of NULs
    // past the listing cap.
    struct Scan
    {
        std::vector<qint64> starts, odd;
        bool truncated = false;
    };
    // The reference reading. The byte before the first one comes from the caller, so a line feed
    // at index 0 counts as CR LF when the previous block ended in a CR. For offset 10 and "a\n"
    // read as LF, the start recorded is 10 + 1 + 1 = 12.
    auto plain = [](const QByteArray &b, qint64 offset, bool crlf, bool wantOdd, char previous) {
        Scan s;
        size_t nuls = 0;
        for (qint64 i = 0; i < b.size(); ++i) {
            const char before = i > 0 ? b[i - 1] : previous;
            if (b[i] == '\n' && (!crlf || before == '\r'))
                s.starts.push_back(offset + i + 1);
            else if (b[i] == '\n' && wantOdd)
                s.odd.push_back(offset + i);
            else if (b[i] == '\0' && wantOdd && nuls++ < STraceScan::OddNulCap)
                s.odd.push_back(offset + i);
            else if (b[i] == '\0' && wantOdd)
                s.truncated = true;
        }
        return s;
    };
    // A fixed seed makes a failing round come back on the next run.
    QRandomGenerator rng(20261216);
    static const char bytes[] = {'\n', '\r', '\0', 'x', 'x', 'x', 'x', 'x'};
    for (int round = 0; round < 400; ++round) {
        QByteArray b(int(rng.bounded(300)), 'x');
        // Sets how crowded the block is. With 1, each byte is drawn from the table; with 8, about
        // one byte in eight is and the rest are plain letters. That covers both dense line ends
        // and long quiet stretches.
        const int density = 1 + int(rng.bounded(8));
        for (char &c : b)
            c = rng.bounded(density) ? 'x' : bytes[rng.bounded(int(std::size(bytes)))];
        // In 8 of the 400 rounds a run of NULs 100 longer than the cap goes in at a random place,
        // including the very start and end. Without it the truncated flag would hardly be put to
        // the test.
        if (round % 50 == 0)
            b.insert(int(rng.bounded(b.size() + 1)), QByteArray(int(STraceScan::OddNulCap) + 100, '\0'));
        const qint64 offset = qint64(rng.bounded(1000));
        // One of the first three table entries: a line feed, a CR or a NUL. Only the CR may turn a
        // leading line feed into a CR LF end.
        const char previous = bytes[rng.bounded(3)];
        for (const bool crlf : {false, true}) {
            for (const bool wantOdd : {false, true}) {
                const Scan expected = plain(b, offset, crlf, wantOdd, previous);
                Scan got;
                got.truncated = STraceScan::lineEnds(b.constData(), b.size(), offset, crlf, wantOdd, previous, got.starts, got.odd);
                auto list = [](const std::vector<qint64> &v) { return QList<qint64>(v.begin(), v.end()); };
                QCOMPARE(list(got.starts), list(expected.starts));
                QCOMPARE(list(got.odd), list(expected.odd));
                QCOMPARE(got.truncated, expected.truncated);
            }
        }
    }
}

void TestTraceIndex::crlfSplitAcrossBlocks()
{
    // A CR as the last byte of one read block and its LF as the first byte of
    // the next give exactly one line start.
    QByteArray bytes = "x\r\n";
    // Fills up to BlockSize - 1 bytes, so the CR that follows is the last byte of the block and
    // the line feed is at offset BlockSize. The next line then starts at BlockSize + 1.
    bytes += QByteArray(int(SRandomAccessFile::BlockSize) - bytes.size() - 1, 'a');
    bytes += "\r\nlast\r\n";
    QCOMPARE(bytes.at(int(SRandomAccessFile::BlockSize) - 1), '\r');
    SRandomAccessFile file;
    file.setFileName(write(QStringLiteral("split.txt"), bytes));
    QVERIFY(file.open());
    QCOMPARE(file.terminator(), SRandomAccessFile::CRLF);
    const QList<quint64> expected{0, 3, quint64(SRandomAccessFile::BlockSize) + 1, quint64(bytes.size()),
                                  quint64(bytes.size())};
    QCOMPARE(lineStarts(file), expected);
    // Texts come back with plain line feeds, whatever the terminator in the file.
    QCOMPARE(file.text(2, 3), QStringLiteral("last\n"));
}

void TestTraceIndex::longFirstCrlfLineIsIndexedAsLf()
{
    // Detection gives up before reaching a line end 20000 bytes in, and the file counts as LF. The
    // offsets are right all the same: 20000 + 2 = 20002 and three bytes on 20005, because each
    // line feed here also ends a line in LF terms.
    QByteArray bytes(20000, 'a');
    bytes += "\r\nb\r\n";
    SRandomAccessFile file;
    file.setFileName(write(QStringLiteral("long.txt"), bytes));
    QVERIFY(file.open());
    QCOMPARE(file.terminator(), SRandomAccessFile::LF);
    const QList<quint64> expected{0, 20002, 20005, 20005};
    QCOMPARE(lineStarts(file), expected);
}

// text() takes a first line and an end line that is not included. An empty, reversed or too long
// range gives a null string, which callers can tell from a text that is merely empty.
void TestTraceIndex::textRanges()
{
    SRandomAccessFile file;
    file.setFileName(write(QStringLiteral("text.txt"), QByteArray("l0\r\nl1\r\nl2\r\nl3\r\nl4\r\n")));
    QVERIFY(file.open());
    QVERIFY(file.text(3, 3).isNull());
    QVERIFY(file.text(4, 3).isNull());
    QVERIFY(file.text(0, 99).isNull());
    QCOMPARE(file.text(1, 3), QStringLiteral("l1\nl2\n"));
    // UTF-8 and a NUL byte end.
    file.setFileName(write(QStringLiteral("utf.txt"), QByteArray("gr\xc3\xbc\xc3\x9f\n\0ab\n", 10)));
    QVERIFY(file.open());
    QCOMPARE(file.text(0, 1), QString::fromUtf8("gr\xc3\xbc\xc3\x9f\n"));
    QCOMPARE(file.text(1, 2), QString());
    // A null and an empty string compare as equal, so the check above cannot tell them apart and
    // this one is needed: the line exists, but its text ends at the NUL.
    QVERIFY(!file.text(1, 2).isNull());
    // A file that cannot be opened gives no index and null texts.
    file.setFileName(m_dir.filePath(QStringLiteral("missing.txt")));
    QVERIFY(!file.open());
    QCOMPARE(file.lineCount(), quint64(0));
    QVERIFY(file.text(0, 1).isNull());
}

void TestTraceIndex::snapshotOfSample()
{
    STraceSnapshotReader reader(dataFile("sample.trace"));
    const STraceFileData data = reader.read();
    QCOMPARE(data.path(), dataFile("sample.trace"));
    QCOMPARE(data.fileName(), QStringLiteral("sample.trace"));
    QCOMPARE(data.scenario(), QStringLiteral("tracer-sample"));
    QCOMPARE(data.version(), QStringLiteral("5.1"));
    QCOMPARE(data.comments(), QStringLiteral("Sample run: CBR over UDP with OSPFv2 and AODV"));
    QCOMPARE(data.recordCount(), quint64(40));
    // One entry more than there are records. The last one is the line where the last record's text
    // ends, so the text of record i is the lines from entry i up to entry i + 1.
    QCOMPARE(data.recordLines()->size(), quint64(41));
    QCOMPARE(data.protocolMap().size(), 7);
    QCOMPARE(data.protocolMap().at(2), qMakePair(17, QStringLiteral("udp")));
    QCOMPARE(data.fileSize(), QFileInfo(dataFile("sample.trace")).size());
    QVERIFY(!data.lastModified().isEmpty());
    QVERIFY(data.recordText(0).startsWith(QLatin1String("<rec><rechdr> 1 100 ")));
    QVERIFY(data.recordText(39).endsWith(QLatin1String("</rec>\n")));
    // Entry 40 exists in the line list but is the closing one, and must not be taken for a record.
    QVERIFY(data.recordText(40).isNull());
}

void TestTraceIndex::snapshotCrlfAndMultiline()
{
    STraceSnapshotReader lf(dataFile("sample.trace"));
    const STraceFileData a = lf.read();
    STraceSnapshotReader crlf(dataFile("sample_crlf.trace"));
    const STraceFileData b = crlf.read();
    QCOMPARE(b.recordCount(), a.recordCount());
    QCOMPARE(b.lines()->terminator(), SRandomAccessFile::CRLF);
    // Record texts must match character for character, since CR LF is turned into a line feed on
    // reading.
    for (quint64 i = 0; i < a.recordCount(); ++i)
        QCOMPARE(b.recordText(i), a.recordText(i));

    STraceSnapshotReader multi(dataFile("sample_multiline.trace"));
    const STraceFileData m = multi.read();
    QCOMPARE(m.recordCount(), quint64(12));
    // A record spread over several lines keeps its inner line ends, and the following record
    // starts again at its own tag.
    QVERIFY(m.recordText(0).contains(QLatin1String("</rechdr>\n<recbody>")));
    QVERIFY(m.recordText(0).endsWith(QLatin1String("</rec>\n")));
    QVERIFY(m.recordText(1).startsWith(QLatin1String("<rec>")));
}

void TestTraceIndex::snapshotInAnyBlockSplit_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("blockSize");
    for (const char *name : {"sample.trace", "sample_crlf.trace", "sample_multiline.trace"}) {
        // Twelve rows. Size 1 splits each tag and each CR LF pair, 3 and 7 cut them at changing
        // places, and 4093 is an odd size that lets the borders drift against the lines of the
        // file.
        for (int size : {1, 3, 7, 4093}) {
            QTest::addRow("%s/%d", name, size) << dataFile(name) << size;
        }
    }
}

void TestTraceIndex::snapshotInAnyBlockSplit()
{
    // Tags, CR LF pairs and head texts split anywhere between two reads give
    // the same index as one large read.
    QFETCH(QString, file);
    QFETCH(int, blockSize);
    STraceSnapshotReader whole(file);
    const STraceFileData expected = whole.read();
    // The expected data was read above with the default size, and this setting affects the second
    // reader. It is put back before the first comparison that could leave the function.
    SRandomAccessFile::setReadBlockSize(blockSize);
    STraceSnapshotReader split(file);
    const STraceFileData data = split.read();
    SRandomAccessFile::setReadBlockSize(SRandomAccessFile::BlockSize);
    QCOMPARE(data.recordCount(), expected.recordCount());
    QCOMPARE(data.lines()->lineCount(), expected.lines()->lineCount());
    QCOMPARE(data.comments(), expected.comments());
    QCOMPARE(data.protocolMap(), expected.protocolMap());
    for (quint64 i = 0; i < data.recordCount(); ++i)
        QCOMPARE(data.recordText(i), expected.recordText(i));
}

void TestTraceIndex::snapshotEdges_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<int>("records");
    QTest::addColumn<QList<quint64>>("recordLines");

    const QByteArray head = "<?xml version=\"1.0\"?>\n<trace_file>\n<head><scenario>s</scenario></head>\n<body>\n";
    QTest::newRow("empty body") << head + "</body>\n</trace_file>\n" << true << 0 << QList<quint64>{4};
    QTest::newRow("nested rec is one") << head + "<rec><a><rec>x</rec></a></rec>\n</body>\n</trace_file>\n"
                                       << true << 1 << QList<quint64>{4, 5};
    QTest::newRow("rec outside body") << QByteArray("<trace_file>\n<rec/>\n<body>\n<rec>a</rec>\n</body>\n</trace_file>\n")
                                      << true << 1 << QList<quint64>{3, 4};
    // Records are located by line, so two on a line share a start. The list 4, 4, 5 gives the
    // first an empty range and leaves the whole line to the second.
    QTest::newRow("two on a line") << head + "<rec>a</rec><rec>b</rec>\n</body>\n</trace_file>\n" << true << 2
                                   << QList<quint64>{4, 4, 5};
    // Markup inside comments, CDATA, processing instructions and quoted attribute values must not
    // open or close a record. A '>' between quotes does not end the tag either.
    QTest::newRow("comments cdata pi") << head + "<!-- <rec> --><rec><![CDATA[</rec><rec>]]><?p <rec>?></rec>\n"
                                                 "<rec a=\"</rec>\" b='>'/>\n</body>\n</trace_file>\n"
                                       << true << 2 << QList<quint64>{4, 5, 6};
    QTest::newRow("doctype") << QByteArray("<!DOCTYPE trace_file [<!ENTITY x \"y\">]>\n<trace_file><body>\n<rec/>\n</body></trace_file>")
                             << true << 1 << QList<quint64>{2, 3};
    QTest::newRow("no end of body") << head + "<rec>a</rec>\n" << false << 0 << QList<quint64>{};
    QTest::newRow("mismatched body") << head + "<rec>a</rec>\n</bdy>\n</trace_file>\n" << false << 0 << QList<quint64>{};
    // Inside a record the end tags are matched by depth and not by name, so </b> closes <a> and
    // the trace still loads. The two rows that follow show the limit: the tag that closes the
    // record itself must be named rec.
    QTest::newRow("rec closed by other") << head + "<rec><a>x</b></rec>\n</body>\n</trace_file>\n" << true << 1
                                         << QList<quint64>{4, 5};
    QTest::newRow("rec closed by a look-alike") << head + "<rec><a>x</a></lec>" + QByteArray(100, ' ') + "\n</body>\n</trace_file>\n"
                                                << false << 0 << QList<quint64>{};
    // By depth, </rec> closes <a> and </a> closes the record. As that last name is wrong, the load
    // fails.
    QTest::newRow("rec closes early") << head + "<rec><a></rec></a>\n</body>\n</trace_file>\n" << false << 0
                                      << QList<quint64>{};
    QTest::newRow("unclosed tag") << head + "<rec" << false << 0 << QList<quint64>{};
    QTest::newRow("two roots") << QByteArray("<trace_file/><trace_file/>") << false << 0 << QList<quint64>{};
    QTest::newRow("text outside") << QByteArray("junk<trace_file/>") << false << 0 << QList<quint64>{};
    QTest::newRow("empty file") << QByteArray() << false << 0 << QList<quint64>{};
    // Nesting has a limit below 300 levels, and going past it fails the load even though the tags
    // match.
    QTest::newRow("too deep") << head + "<rec>" + QByteArray("<a>").repeated(300) + QByteArray("</a>").repeated(300)
                                         + "</rec>\n</body>\n</trace_file>\n"
                              << false << 0 << QList<quint64>{};
}

void TestTraceIndex::snapshotEdges()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, loads);
    QFETCH(int, records);
    QFETCH(QList<quint64>, recordLines);
    const QString path = write(QStringLiteral("edge.trace"), text);
    STraceSnapshotReader reader(path);
    const STraceFileData data = reader.read();
    QCOMPARE(!data.path().isEmpty(), loads);
    QCOMPARE(data.recordCount(), quint64(records));
    // A failed load leaves an empty path, a message and no lines, so nothing of a half-read file
    // can be taken for a result.
    if (!loads) {
        QVERIFY(!data.errorString().isEmpty());
        QCOMPARE(data.lines()->lineCount(), quint64(0));
        return;
    }
    QList<quint64> lines;
    for (quint64 i = 0; i < data.recordLines()->size(); ++i)
        lines.append(data.recordLines()->line(i));
    QCOMPARE(lines, recordLines);
    if (QByteArray(QTest::currentDataTag()) == "two on a line")
        QVERIFY(data.recordText(0).isNull());
}

void TestTraceIndex::snapshotProgressAndCancel()
{
    // A file of several read blocks, so progress has steps to show.
    const QString path = m_dir.filePath(QStringLiteral("big.trace"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<trace_file><head><version>1</version></head><body>\n<protocol_map>7 two words</protocol_map>\n");
        // Each record line is 84 bytes, so 50000 of them make about 4.2 million bytes.
        const QByteArray rec = "<rec><rechdr> 1 2 0.5 1 1 2 <action> 0 1</action></rechdr><recbody></recbody></rec>\n";
        for (int i = 0; i < 50000; ++i)
            f.write(rec);
        f.write("</body></trace_file>\n");
    }
    STraceFile file;
    file.addFile();
    // The index comes from the count and is not assumed to be 0, and the entry is removed at the
    // end of the test.
    file.setCurrentIndex(file.fileCount() - 1);
    QSignalSpy spy(&file, &STraceFile::readProgress);
    QVERIFY(file.load(path));
    QCOMPARE(file.recordCount(), quint64(50000));
    // The first blank separates number and name. The rest of the text belongs to the name, blanks
    // included, and an unknown number gives a null name.
    QCOMPARE(file.protocolName(7), QStringLiteral("two words"));
    QVERIFY(file.protocolName(8).isNull());
    QVERIFY(spy.size() > 3);
    int last = -1;
    for (const QList<QVariant> &args : spy) {
        // Progress must rise strictly, so the same percentage is never reported twice, and it must
        // end at exactly 100.
        QVERIFY(args.at(0).toInt() > last);
        last = args.at(0).toInt();
    }
    QCOMPARE(last, 100);

    // A cancel while reading: cleared data, and the flag is down again.
    QObject guard;
    connect(&file, &STraceFile::readProgress, &guard, [&file](int p) {
        if (p > 30)
            file.slotAbortFileLoad();
    });
    // The same path loaded a moment ago, so the cancel has real data to clear: path and record
    // count must not keep the earlier values.
    QVERIFY(!file.load(path));
    QVERIFY(file.currentFileData().path().isEmpty());
    QCOMPARE(file.recordCount(), quint64(0));
    // The flag is static and would stop the next load of any trace if it stayed set.
    QVERIFY(!STraceLoad::isAborted());
    file.removeFile(file.currentIndex());
}

void TestTraceIndex::snapshotFailureKeepsOtherEntries()
{
    STraceFile file;
    file.addFile();
    const int first = file.fileCount() - 1;
    file.setCurrentIndex(first);
    QVERIFY(file.load(dataFile("sample.trace")));
    file.addFile();
    file.setCurrentIndex(first + 1);
    // The record is never closed, so this load must fail, and it must do so in its own entry
    // alone.
    QVERIFY(!file.load(write(QStringLiteral("bad.trace"), "<trace_file><body><rec>")));
    QVERIFY(!file.lastError().isEmpty());
    // The higher index goes first, so that the index of the sample stays valid for the checks
    // below.
    file.removeFile(first + 1);
    file.setCurrentIndex(first);
    QCOMPARE(file.recordCount(), quint64(40));
    QVERIFY(file.recordText(5).startsWith(QLatin1String("<rec>")));
    QCOMPARE(file.indexOfFile(dataFile("sample.trace")), first);
    file.removeFile(first);
}

void TestTraceIndex::layoutJudgedInThePass_data()
{
    // Record texts the pass judges from the tags it sees, and texts it must
    // read whole (comments, quotes, NULs, several lines, wide characters
    // where a part starts); each stands between two plain records.
    QTest::addColumn<QByteArray>("record");
    // Six header numbers and an action of two pieces. The rows below mostly change one thing in
    // this record, so a difference between the two judgements points to that change.
    const QByteArray plain = "<rec><rechdr> 1 2 0.5 1 1 2 <action> 0 1</action></rechdr></rec>";
    QTest::newRow("plain") << plain;
    QTest::newRow("header short") << QByteArray("<rec><rechdr> 1 2 0.5 1 1 <action> 0 1</action></rechdr></rec>");
    QTest::newRow("no blank after rechdr") << QByteArray("<rec><rechdr>1 2 0.5 1 1 2 <action> 0 1</action></rechdr></rec>");
    QTest::newRow("action of three") << QByteArray("<rec><rechdr> 1 2 0.5 1 1 2 <action> 0 1 2</action></rechdr></rec>");
    QTest::newRow("queue") << QByteArray("<rec><rechdr> 1 2 0.5 1 1 2 <action> 2 <queue> 3 4</queue></action></rechdr></rec>");
    QTest::newRow("queue short") << QByteArray("<rec><rechdr> 1 2 0.5 1 1 2 <action> 2 <queue> 3</queue></action></rechdr></rec>");
    QTest::newRow("queue end spelt apart") << QByteArray("<rec><rechdr> 1 2 0.5 1 1 2 <action> 2 <queue> 3 4</queue ></action></rechdr></rec>");
    QTest::newRow("no rechdr") << QByteArray("<rec><action> 0 1</action></rec>");
    QTest::newRow("empty rec") << QByteArray("<rec/>");
    QTest::newRow("tabs are no blanks") << QByteArray("<rec><rechdr> 1\t2 0.5 1 1 2 <action> 0 1</action></rechdr></rec>");
    QTest::newRow("longer name inside action") << QByteArray("<rec><rechdr> 1 2 0.5 1 1 2 <action> 0<actions></actions> 1</action></rechdr></rec>");
    QTest::newRow("longer name inside queue") << QByteArray("<rec><rechdr> 1 2 0.5 1 1 2 <action> 2 <queue> 3<queues></queues> 4</queue></action></rechdr></rec>");
    QTest::newRow("action end with blank") << QByteArray("<rec><rechdr> 1 2 0.5 1 1 2 <action> 0 1</action ></rechdr></rec>");
    QTest::newRow("rechdr with attribute") << QByteArray("<rec><rechdr a=\"<action>\"> 1 2 0.5 1 1 2 <action> 0 1</action></rechdr></rec>");
    QTest::newRow("marker in comment") << QByteArray("<rec><!-- <rechdr> --><rechdr> 1 2 0.5 1 1 2 <action> 0 1</action></rechdr></rec>");
    QTest::newRow("marker in cdata") << QByteArray("<rec><rechdr> 1 2 <![CDATA[<action>]]> 1 1 2 <action> 0 1</action></rechdr></rec>");
    QTest::newRow("marker inside an end tag") << QByteArray("<rec><rechdr> 1 2 0.5 1 1 2 <action> 0 <x>1</x<queue>"
                                                           "</action></rechdr></rec>");
    // The literal is split after the two-byte letter, because a hex escape takes in each hex digit
    // that follows and would swallow the 1.
    QTest::newRow("wide after rechdr") << QByteArray("<rec><rechdr>\xc3\xa9" "1 2 0.5 1 1 2 <action> 0 1</action></rechdr></rec>");
    QTest::newRow("wide at start") << QByteArray("<rec>\xc3\xa9<rechdr> 1 2 0.5 1 1 2 <action> 0 1</action></rechdr></rec>");
    QTest::newRow("wide without rechdr") << QByteArray("<rec>\xf0\x9f\x98\x80\xc3\xa9 1 2 3 <action> 0 1</action></rec>");
    QTest::newRow("bad utf8 in header") << QByteArray("<rec><rechdr> 1 \xff\xfe 0.5 1 1 2 <action> 0 1</action></rechdr></rec>");
    // The NUL is added as a single character, since a literal turned into a byte array would end
    // there.
    QTest::newRow("nul after header") << QByteArray("<rec><rechdr> 1 2 0.5 1 1 2 <action> 0 1</action></rechdr>") + '\0' + "</rec>";
    QTest::newRow("nul in header") << QByteArray("<rec><rechdr> 1 2 0.5 1") + '\0' + " 2 <action> 0 1</action></rechdr></rec>";
    QTest::newRow("nul early") << QByteArray("<rec>") + '\0' + "<rechdr> 1 2 0.5 1 1 2 <action> 0 1</action></rechdr></rec>";
    QTest::newRow("over two lines") << QByteArray("<rec><rechdr> 1 2\n0.5 1 1 2 <action> 0 1</action></rechdr></rec>");
    QTest::newRow("line end splits a piece") << QByteArray("<rec><rechdr> 1 2 0.\n5 1 1 2 <action> 0 1</action></rechdr></rec>");
    QTest::newRow("lone cr") << QByteArray("<rec><rechdr> 1 2 \r 1 1 2 <action> 0 1</action></rechdr></rec>");
    // The first of these two records has no text, as both start on the same line. The pass must
    // judge it as the open check judges an empty text.
    QTest::newRow("two on a line") << plain + plain;
    // Record texts are whole lines, so tags before or after a record on its line belong to the
    // text the open check reads. The pass must take them into account, although they are outside
    // the record.
    QTest::newRow("marker before rec") << "<action> 1</action>" + plain;
    QTest::newRow("header text after rec") << plain + "<rechdr/>";
}

void TestTraceIndex::layoutJudgedInThePass()
{
    // What the indexing pass concludes must be what a check reading every
    // record's text concludes, for any header count and any read size.
    QFETCH(QByteArray, record);
    const QByteArray plain = "<rec><rechdr> 1 2 0.5 1 1 2 <action> 0 1</action></rechdr></rec>";
    for (const char *nl : {"\n", "\r\n"}) {
        QByteArray body = record;
        // Line ends inside the record follow those of the file, so the rows with a split record
        // are tested with CR LF too.
        body.replace("\n", nl);
        // The record under test stands first, in the middle and last, so both its neighbours and
        // its position in the file change.
        for (int place = 0; place < 3; ++place) {
            QList<QByteArray> recs{plain, plain, plain};
            recs[place] = body;
            const QByteArray text = QByteArray("<trace_file>") + nl + "<body>" + nl + recs.join(nl) + nl + "</body></trace_file>" + nl;
            const QString path = write(QStringLiteral("layout.trace"), text);
            for (int block : {1, 5, 64, int(SRandomAccessFile::BlockSize)}) {
                SRandomAccessFile::setReadBlockSize(block);
                STraceSnapshotReader reader(path);
                const STraceFileData data = reader.read();
                SRandomAccessFile::setReadBlockSize(SRandomAccessFile::BlockSize);
                QVERIFY2(!data.path().isEmpty(), qPrintable(data.errorString()));
                QVERIFY(data.hasLayoutSummary());
                // The expected header count is not known during the pass, so the summary must
                // answer for any count. Counts from 0 to 8 reach below and above the six numbers
                // of a plain record. For a count that no record has, the answer is record 0.
                for (qsizetype expected = 0; expected < 9; ++expected) {
                    // The slow reference: take each record's text, judge it, and stop at the first
                    // that has another header count or a bad action. NoRecord stays if all of them
                    // fit.
                    quint64 first = STraceFileData::NoRecord;
                    for (quint64 i = 0; i < data.recordCount() && first == STraceFileData::NoRecord; ++i) {
                        QString t = data.recordText(i);
                        // Lines are joined without a blank, so "0." and "5" on two lines become
                        // the single piece "0.5". The pass has to count it as one piece as well.
                        t.remove(QLatin1Char('\n'));
                        const STraceRecordLayout layout = traceRecordLayout(t);
                        if (layout.headerPieces != expected || !layout.actionOk)
                            first = i;
                    }
                    QVERIFY2(data.firstBadLayout(expected) == first,
                             qPrintable(QStringLiteral("%1 %2 block %3 expected %4: %5 instead of %6")
                                            .arg(QString::fromLatin1(nl).toUtf8().toHex(), QString::number(place),
                                                 QString::number(block), QString::number(expected),
                                                 QString::number(qint64(data.firstBadLayout(expected))),
                                                 QString::number(qint64(first)))));
                }
            }
        }
    }
}

void TestTraceIndex::layoutLeftToTheOpenCheck()
{
    // Where the pass cannot judge the texts as the open check reads them,
    // it says so, and the check reads the records itself.
    const QByteArray rec = "<rec><rechdr> 1 2 0.5 1 1 2 <action> 0 1</action></rechdr></rec>\n";
    // Two cases: a declared encoding other than UTF-8, with a letter stored as one byte, and a
    // trace with two bodies. Both load, but neither may claim a layout summary.
    const QList<QByteArray> files{
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<trace_file><body>\n<rec>\xe9</rec>\n" + rec
            + "</body></trace_file>\n",
        "<trace_file><body>\n" + rec + "</body><body>\n" + rec + "</body></trace_file>\n"};
    for (const QByteArray &text : files) {
        // With one-byte reads the declaration never lies whole in a block, yet the letter must
        // still be decoded by the declared encoding.
        for (int block : {1, int(SRandomAccessFile::BlockSize)}) {
            SRandomAccessFile::setReadBlockSize(block);
            STraceSnapshotReader reader(write(QStringLiteral("unsure.trace"), text));
            const STraceFileData data = reader.read();
            SRandomAccessFile::setReadBlockSize(SRandomAccessFile::BlockSize);
            QVERIFY(!data.path().isEmpty());
            QVERIFY(!data.hasLayoutSummary());
            // The declaration is seen whatever the read size.
            if (text.contains("ISO-8859-1"))
                QCOMPARE(data.recordText(0), QStringLiteral("<rec>\u00e9</rec>\n"));
        }
    }
}

namespace {

// Random record contents for the comparison of the two readings of record
// tags: plain tags in runs, and among them everything that must leave a run
// to the tag-by-tag reading (names ending in "rec", the open check's tags,
// attributes, comments, CDATA, processing instructions, '>' in text, NUL
// bytes, line ends, odd name starts, a mismatch now and then).
QByteArray randomContent(QRandomGenerator &rng, int depth)
{
    static const char *const names[] = {"ipv4", "udp", "flags", "cbr", "c", "abc", "x:rec", "rec", "recx", "a_b", "_u",
                                        "q", "r", "action", "queue", "rechdr", "recbody", "Tcp", "ns:dot", "actions", "queues", "rechdrs"};
    static const char *const oddities[] = {"<!-- <rec> -->", "<![CDATA[</rec> <action>]]>", "<?pi x?>", " a > b ", "\n",
                                           " \t ", "<udp\t>1</udp>", "<udp>1</udp >", "<e a=\"x>y\">2</e>", "<e a='1'/>",
                                           "<1a>", "</zzz>", "<x/>", "<recx/>", "<rec/>"};
    QByteArray out;
    const int parts = int(rng.bounded(5));
    for (int k = 0; k < parts; ++k) {
        const quint32 pick = rng.bounded(100);
        if (pick < 8) {
            QByteArray odd = oddities[rng.bounded(int(std::size(oddities)))];
            // A mismatch or a stray tag fails the load; keep those rare.
            if ((odd == "</zzz>" || odd == "<1a>") && rng.bounded(40))
                odd = "<x/>";
            out += odd;
        } else if (pick < 10) {
            out += '\0';
        } else if (pick < 70 && depth < 6) {
            const QByteArray name = names[rng.bounded(int(std::size(names)))];
            out += "<" + name + ">" + randomContent(rng, depth + 1) + "</" + name + ">";
        } else {
            out += " " + QByteArray::number(rng.bounded(1000)) + " " + QByteArray::number(rng.bounded(10));
        }
    }
    return out;
}

// Builds one record near the usual shape. Each part is now and then left out, lengthened or mixed
// with random content, so that good and bad layouts both occur.
QByteArray randomRecord(QRandomGenerator &rng)
{
    QByteArray header = "<rechdr>";
    // Five to seven header numbers, so counts around the usual six all occur.
    for (int k = 5 + int(rng.bounded(3)); k > 0; --k)
        header += " " + QByteArray::number(rng.bounded(100));
    if (!rng.bounded(4))
        header += randomContent(rng, 3);
    // Three in four records get a plain action with one or two numbers and sometimes nested
    // content. The others get a queue that is complete half of the time.
    if (rng.bounded(4))
        header += " <action> " + QByteArray::number(rng.bounded(3)) + (rng.bounded(4) ? QByteArray() : randomContent(rng, 5))
                  + (rng.bounded(2) ? " 1" : "") + "</action>";
    else
        header += " <action> 2 <queue> 3" + QByteArray(rng.bounded(2) ? " 4" : "") + "</queue></action>";
    header += "</rechdr>";
    // Now and then an end tag that only looks like the record's.
    static const char *const ends[] = {"</lec>", "</x:rec>", "</rec >", "</recs>"};
    // One record in 60 gets an end from the list instead of its own.
    const QByteArray end = rng.bounded(60) ? QByteArray("</rec>") : QByteArray(ends[rng.bounded(int(std::size(ends)))]);
    return "<rec>" + (rng.bounded(10) ? header : QByteArray()) + "<recbody>" + randomContent(rng, 0) + "</recbody>" + end;
}

// Builds a whole trace of 10 to 39 records between a fixed head and the closing tags. Two in three
// line breaks are LF, the others CR LF.
QByteArray randomTrace(QRandomGenerator &rng)
{
    const QByteArray nl = rng.bounded(3) ? "\n" : "\r\n";
    QByteArray out = "<?xml version=\"1.0\"?>" + nl + "<trace_file>" + nl
                     + "<head><scenario>s</scenario><version>5.1</version></head>" + nl + "<body>" + nl
                     + "<protocol_map>1 cbr</protocol_map>" + nl;
    // Records of a trace mostly repeat a few tag sequences with other
    // values; now and then a repeat differs in one letter.
    QList<QByteArray> records;
    for (int r = 10 + int(rng.bounded(30)); r > 0; --r) {
        QByteArray record;
        if (!records.isEmpty() && rng.bounded(3)) {
            // Copies an earlier record and redraws its digits, so the tag sequence stays while the
            // values change. Digits within tag names change too, and separately in start and end
            // tag, so <ipv4> may end as </ipv7>.
            record = records[rng.bounded(int(records.size()))];
            for (char &c : record) {
                if (c >= '0' && c <= '9')
                    c = char('0' + rng.bounded(10));
            }
            // Puts one more number after each tag that is followed by a blank, which changes piece
            // counts without touching the tags.
            if (!rng.bounded(4))
                record.replace("> ", "> 12 ");
            if (!rng.bounded(8)) {
                // The place is random and the change is made only if a letter stands there. It may
                // fall in a tag name, giving a tag of the same length and nearly the same spelling
                // as before.
                const int at = int(rng.bounded(record.size()));
                if (std::isalpha(uchar(record[at])))
                    record[at] = record[at] == 'z' ? 'y' : 'z';
            }
        } else {
            record = randomRecord(rng);
        }
        // Altered copies join the pool, so later copies can build on earlier changes.
        records.append(record);
        // About one record in ten has no line break after it and shares its line with what
        // follows.
        out += record + (rng.bounded(10) ? nl : QByteArray());
    }
    out += "</body>" + nl + "</trace_file>" + nl;
    // One trace in ten is cut at a random place, at least one byte short, so endings in the middle
    // of tags or records are covered.
    if (!rng.bounded(10))
        out.truncate(int(rng.bounded(out.size())));
    return out;
}

// Everything a reading concludes, as one text to compare.
QString readingOf(const QString &path, qint64 blockSize, bool tagRuns, bool withError)
{
    // Both settings are static and go back to their defaults right after the read, ahead of either
    // return, so one reading cannot affect the next.
    SRandomAccessFile::setReadBlockSize(blockSize);
    STraceSnapshotReader::setTagRuns(tagRuns);
    STraceSnapshotReader reader(path);
    const STraceFileData data = reader.read();
    STraceSnapshotReader::setTagRuns(true);
    SRandomAccessFile::setReadBlockSize(SRandomAccessFile::BlockSize);
    // A failed reading is reduced to one word, with the message if wanted. It can then never equal
    // a successful one.
    if (data.path().isEmpty())
        return QStringLiteral("failed ") + (withError ? data.errorString() : QString());
    QStringList parts{data.scenario(), data.version(), QString::number(data.protocolMap().size()),
                      QString::number(data.recordCount())};
    for (quint64 i = 0; i < data.recordLines()->size(); ++i)
        parts << QString::number(data.recordLines()->line(i));
    parts << (data.hasLayoutSummary() ? QStringLiteral("summary") : QStringLiteral("no summary"));
    // Without a summary there is nothing to ask for, and the loop ends before its first step. The
    // text still records which of the two it was.
    for (qsizetype expected = 0; expected < 9 && data.hasLayoutSummary(); ++expected)
        parts << QString::number(qint64(data.firstBadLayout(expected)));
    return parts.join(QLatin1Char(' '));
}

} // namespace

void TestTraceIndex::tagRunsReadAsTagByTag()
{
    // Runs of tags read at once must conclude what reading each tag on its
    // own concludes, and what the byte-wise reading of one-byte blocks does,
    // for any split of the file into reads.
    QRandomGenerator rng(20261215);
    int loaded = 0;
    for (int round = 0; round < 300; ++round) {
        const QByteArray text = randomTrace(rng);
        const QString path = write(QStringLiteral("random.trace"), text);
        // Two in three rounds read with the default size, the others with blocks of 64 to 463
        // bytes, which cut runs of tags at changing places.
        const qint64 block = rng.bounded(3) ? SRandomAccessFile::BlockSize : 64 + rng.bounded(400);
        const QString runs = readingOf(path, block, true, true);
        // Same block size with runs off, so even the error message must be the same.
        QCOMPARE(runs, readingOf(path, block, false, true));
        // Against one-byte reads the fact of failing is compared, but not the wording of the
        // message.
        QCOMPARE(readingOf(path, block, true, false), readingOf(path, 1, false, false));
        loaded += runs.startsWith(QLatin1String("failed")) ? 0 : 1;
    }
    // Both outcomes are exercised.
    QVERIFY(loaded > 100 && loaded < 300);
}

// Provides main() with a core application and no GUI, so the tests run without a display. The
// class is declared in this source file, so its generated meta-object code has to be included
// below.
QTEST_GUILESS_MAIN(TestTraceIndex)
#include "tst_traceindex.moc"
