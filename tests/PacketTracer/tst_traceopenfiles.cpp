/*
 * Checks the list of open trace files and the work done on one of them: hiding and marking
 * records, the decoded window, finding, filtering and row order; one more test runs the trace
 * generator as a program. The trace tests write a file into a temporary folder, load it through a
 * helper and then use an STraceFile of their own. That works because STraceFile objects share one
 * list of open files and one current entry, so a load made in a helper is seen by the test. The
 * same sharing is why the list is emptied before each test.
 */
#include "PacketTracer/Readers/SFileBasedArray.h"
#include "PacketTracer/Readers/SRandomAccessFile.h"
#include "PacketTracer/Readers/SSearchSpec.h"
#include "PacketTracer/Readers/STraceDefinitions.h"
#include "PacketTracer/Readers/STraceFile.h"
#include "PacketTracer/Readers/STraceFileRecordFinder.h"
#include "TraceWriter.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <functional>

namespace {

// Records of a generated file: originating node 1 + i % 5, message number i.
bool origIsOne(quint64 i) { return i % 5 == 0; }
// Rule b of the filter tests. The message number equals the record number, so records 0 to 9 match
// and 10 is the first that does not.
bool msgBelowTen(quint64 i) { return i < 10; }

// Records 0, 2 and 4 agree in the fourth and fifth header numbers, 2 and 7. Record 1 has 2 and 8,
// record 3 has 3 and 7, so agreeing in just one of the two must not count as related. The first
// number differs among the related records (4, 6, 2) and must not matter.
const char *const kRelatedTrace =
    "<?xml version=\"1.0\"?>\n<trace_file>\n<head><scenario>s</scenario></head>\n<body>\n"
    "<protocol_map>1 cbr</protocol_map>\n"
    "<rec><rechdr> 4 1 0.1 2 7 1 <action> 0 1</action></rechdr><recbody></recbody></rec>\n"
    "<rec><rechdr> 5 1 0.2 2 8 1 <action> 1 1</action></rechdr><recbody></recbody></rec>\n"
    "<rec><rechdr> 6 1 0.3 2 7 1 <action> 1 1</action></rechdr><recbody></recbody></rec>\n"
    "<rec><rechdr> 6 1 0.4 3 7 1 <action> 1 1</action></rechdr><recbody></recbody></rec>\n"
    "<rec><rechdr> 2 1 0.5 2 7 1 <action> 0 1</action></rechdr><recbody></recbody></rec>\n"
    "</body>\n</trace_file>\n";

} // namespace

// Qt Test finds the private slots by name. A slot ending in _data feeds the test of the same name,
// so both have to be renamed together.
class TestTraceOpenFiles : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so files written by one test are still on disk in the
    // next. Only the list of open files is reset between tests.
    QTemporaryDir m_dir;
    // Returns the path whether or not the file could be written. A failure prints a warning here
    // and shows up later, when the load or a record check does not give what the test expects.
    QString write(const QString &name, TraceGenOptions options)
    {
        const QString path = m_dir.filePath(name);
        QString error;
        if (!TraceWriter::write(path, options, &error))
            qWarning() << error;
        return path;
    }
    // For tests that depend on exact header numbers, which they spell out themselves.
    QString writeText(const QString &name, const QByteArray &text)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
        return path;
    }
    // Appends an entry, makes it current and reads the file into it.
    bool open(const QString &path)
    {
        // The order matters: load reads into the current entry, so the new one has to exist and be
        // selected first. Skipping the selection would load over the file that was current before.
        STraceFile file;
        file.addFile();
        file.setCurrentIndex(file.fileCount() - 1);
        return file.load(path);
    }
    // The name is made from the record count, so two calls with the same count would share one
    // path. Tests that need several files open use different counts, such as 3 and 4. The result
    // of the load is not passed on; a test notices a failed load through its record checks.
    QString openGenerated(quint64 count)
    {
        TraceGenOptions o;
        o.count = count;
        const QString path = write(QStringLiteral("gen%1.trace").arg(count), o);
        open(path);
        return path;
    }

private slots:
    void initTestCase();
    void init();
    void registry();
    void showingAndHiding();
    void cacheWindow();
    void recordReads();
    void findProgress_data();
    void findProgress();
    void findOverHiddenRows();
    void findFirstAndFrom();
    void filterStrategies_data();
    void filterStrategies();
    void filterEdges();
    void andSearchOnEveryFile();
    void relatedMarking();
    void nodeIds();
    void rowOrder();
    void tracegenCommandLine_data();
    void tracegenCommandLine();
    void fileOverFourGiB();
};

// Runs once, before the first test. Records carry their values by position and not by name, so the
// definitions have to be loaded before a test can ask for orig_node or {Header}{Originating Node}.
void TestTraceOpenFiles::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    setTraceDefinitionFolder(KelioTest::stageDir() + QStringLiteral("/gui/settings/"));
    loadTraceDefinitions(true);
}

// Runs before each test function and again before each data row. The entries move down when the
// first is removed, so taking index 0 until the count is zero empties the list.
void TestTraceOpenFiles::init()
{
    STraceFile file;
    while (file.fileCount() > 0)
        file.removeFile(0);
    file.setCurrentIndex(0);
}

void TestTraceOpenFiles::registry()
{
    STraceFile file;
    const QString a = openGenerated(3);
    const QString b = openGenerated(4);
    QCOMPARE(file.fileCount(), 2);
    QCOMPARE(file.indexOfFile(a), 0);
    // An unknown path does not give -1. The answer is 1, the index of b, which was opened last and
    // is current, so the index alone does not tell whether a file is open.
    QCOMPARE(file.indexOfFile(QStringLiteral("/nowhere")), 1);
    file.setCurrentIndex(0);
    QCOMPARE(file.recordCount(), quint64(3));
    QCOMPARE(file.protocolName(17), QStringLiteral("udp"));
    QVERIFY(file.protocolName(4242).isNull());
    QCOMPARE(file.protocolNames().first(), QStringLiteral("cbr"));
    const quint64 id = file.currentEntryId();
    // Indexes outside the list, below or above, are ignored and both entries stay.
    file.removeFile(-1);
    file.removeFile(7);
    QCOMPARE(file.fileCount(), 2);
    file.clearCurrentFile();
    QVERIFY(!file.hasRecords());
    QCOMPARE(file.currentEntryId(), id); // cleared, not removed
    // The removed entry was the current one. Afterwards b has moved down to index 0 and is
    // current, without a call to setCurrentIndex.
    file.removeFile(0);
    QCOMPARE(file.currentFilePath(), b);
}

void TestTraceOpenFiles::showingAndHiding()
{
    openGenerated(10);
    STraceFile file;
    QCOMPARE(file.visibleRecordCount(), quint64(10));
    file.showRecord(3); // nothing hidden yet: the set stays empty
    QCOMPARE(file.visibleRecordCount(), quint64(10));
    // Rows count visible records only. With record 5 hidden, nine are left, row 5 holds record 6,
    // and stepping forward from 4 or back from 6 jumps over the gap.
    file.hideRecord(5);
    QCOMPARE(file.visibleRecordCount(), quint64(9));
    QCOMPARE(file.recordForRow(5), quint64(6));
    QCOMPARE(file.rowForRecord(6), quint64(5));
    QCOMPARE(file.nextVisibleRecord(4), quint64(6));
    QCOMPARE(file.previousVisibleRecord(6), quint64(4));
    // A start past the end gives the last visible record, 9, and not a failure.
    QCOMPARE(file.nextVisibleRecord(10), quint64(9));
    QVERIFY(!file.isRecordVisible(5));
    file.showAllRecords();
    QCOMPARE(file.visibleRecordCount(), quint64(10));
    QCOMPARE(file.hiddenRecords(), QList<quint64>{5}); // still listed
    file.markRecord(2);
    QVERIFY(file.isRecordMarked(2));
    // Showing the marked records also hides all others, so only record 2 is left, in row 0. The
    // opposite call below brings back the other nine rather than leaving an empty view.
    file.showMarkedRecords();
    QCOMPARE(file.visibleRecordCount(), quint64(1));
    QCOMPARE(file.recordForRow(0), quint64(2));
    file.hideMarkedRecords();
    QCOMPARE(file.visibleRecordCount(), quint64(9));
    file.unmarkAllRecords();
    QVERIFY(!file.isRecordMarked(2));
    file.hideAllRecords();
    QCOMPARE(file.visibleRecordCount(), quint64(0));
}

void TestTraceOpenFiles::cacheWindow()
{
    openGenerated(200);
    STraceFile file;
    QCOMPARE(file.cacheFirst(), quint64(0));
    // Both ends belong to the window, so 0 to 50 covers 51 records.
    QCOMPARE(file.cacheLast(), quint64(50));
    // Record 51 is one past the window, and the new window starts there. Going back to 50 gives 0
    // to 50, with the requested record at the end, so it is the direction of the move that decides
    // where the request lies.
    QVERIFY(file.setCurrentRecord(51, false));
    QCOMPARE(file.cacheFirst(), quint64(51));
    QCOMPARE(file.cacheLast(), quint64(101));
    QCOMPARE(file.currentRecord(), quint64(51));
    QVERIFY(file.setCurrentRecord(50, false));
    QCOMPARE(file.cacheFirst(), quint64(0));
    QCOMPARE(file.cacheLast(), quint64(50));
    QVERIFY(file.setCurrentRecord(20, false)); // inside: nothing decoded
    QCOMPARE(file.cacheFirst(), quint64(0));
    // The call reports success although neither the current record nor the window moves to 150.
    QVERIFY(file.setCurrentRecord(150, true)); // a reload changes nothing
    QCOMPARE(file.currentRecord(), quint64(20));
    QCOMPARE(file.cacheLast(), quint64(50));
    QVERIFY(!file.setCurrentRecord(200, false));
    file.setCacheSize(20);
    // 190 plus 20 would be 210, but the 200 records end at 199, so the window is cut short there.
    QVERIFY(file.setCurrentRecord(190, false));
    QCOMPARE(file.cacheLast(), quint64(199)); // lowered to the last record
}

void TestTraceOpenFiles::recordReads()
{
    openGenerated(43);
    STraceFile file;
    QVERIFY(file.setCurrentRecord(0, false));
    QVERIFY(file.currentRecordIsFragment()); // every 41st record from 0
    QCOMPARE(file.currentRecordIsControl(), 0);
    // Record 0 comes from node 1 + 0 % 5 = 1. Values are compared as text, also where they are
    // numbers.
    QCOMPARE(file.currentRecordData().lookup(QStringLiteral("orig_node")).value(), QStringLiteral("1"));
    QCOMPARE(file.currentRecordHeaders().size(), 1); // the action group
    QCOMPARE(file.currentProtocolHeaders().size(), 3);
    QVERIFY(file.setCurrentRecord(5, false)); // an OSPF hello
    QCOMPARE(file.currentRecordIsControl(), 1);
    QVERIFY(!file.currentRecordIsFragment());
}

void TestTraceOpenFiles::findProgress_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("percents");
    QList<int> all;
    for (int i = 1; i <= 100; ++i)
        all << i;
    // With 201 rows a step is 100 / 200 = 0.5 percent, so the search passes through every whole
    // percentage. Repeats and the leading 0 are not reported. A single row leaves no step to
    // report.
    QTest::newRow("201 rows") << 201 << all;
    QTest::newRow("one row") << 1 << QList<int>();
    QTest::newRow("98 rows ends at 98") << 98 << [] {
        QList<int> l;
        // Here a step is 100 / 97, a little more than one percent, so some values are left out: r
        // = 32 gives 32.99, cut to 32, and r = 33 gives 34.02, cut to 34, so 33 is missing. The
        // list is therefore computed and not written as 1 to 100.
        for (int r = 1; r < 98; ++r) {
            const int p = int(r * (100.0 / 97));
            if (l.isEmpty() || l.last() != p)
                l << p;
        }
        return l;
    }();
}

void TestTraceOpenFiles::findProgress()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, percents);
    openGenerated(quint64(rows));
    STraceFile file;
    // Generated records come from nodes 1 to 5, so node 99 never matches. The search has to go
    // through all rows, which yields the full series of progress values and a result of -1.
    file.currentFinder()->addRule(QStringLiteral("{Header}{Originating Node}"), new SNumericalSearchCondition(0),
                                  QStringLiteral("99"));
    QList<int> seen;
    connect(&file, &STraceFile::findProgress, this, [&seen](int p) { seen << p; });
    QCOMPARE(file.findFrom(0), qint64(-1));
    QCOMPARE(seen, percents);
}

void TestTraceOpenFiles::findOverHiddenRows()
{
    openGenerated(20);
    STraceFile file;
    STraceFileRecordFinder *finder = file.currentFinder();
    finder->addRule(QStringLiteral("{Header}{Message Sequence Number}"), new SNumericalSearchCondition(0),
                    QStringLiteral("12"));
    // Both hidden records lie before the match, so record 12 moves up to row 12 - 2 = 10. The
    // finder takes and returns rows, not record numbers.
    file.hideRecord(3);
    file.hideRecord(7);
    bool found = false;
    QCOMPARE(finder->find(0, found, true), quint64(10)); // record 12 is row 10
    QVERIFY(found);
    QCOMPARE(finder->find(10, found, true), quint64(10)); // the start row is tested
    // No match also gives 0, which is a valid row, so only found tells the two cases apart.
    QCOMPARE(finder->find(11, found, true), quint64(0));
    QVERIFY(!found);
    // Twenty records less two hidden ones leave rows 0 to 17, so 18 is the first start outside.
    QCOMPARE(finder->find(18, found, true), quint64(0)); // past the last row
    // With false the search runs towards row 0. From row 10 it finds the start row itself; from
    // row 0 it never gets to row 10.
    QCOMPARE(finder->find(10, found, false), quint64(10));
    QCOMPARE(finder->find(0, found, false), quint64(0));
    QVERIFY(!found);
}

void TestTraceOpenFiles::findFirstAndFrom()
{
    openGenerated(20);
    STraceFile file;
    QCOMPARE(file.findFirst(), quint64(0)); // empty queue
    // Set to true beforehand, so the check shows that the finder itself clears it when the queue
    // is empty.
    bool found = true;
    QCOMPARE(file.currentFinder()->find(0, found, true), quint64(0));
    QVERIFY(!found);
    file.currentFinder()->addRule(QStringLiteral("{Header}{Message Sequence Number}"),
                                  new SNumericalSearchCondition(0), QStringLiteral("0"));
    // findFirst returns 0 both for a match in row 0 and for no match at all. findFrom keeps them
    // apart by returning -1.
    QCOMPARE(file.findFirst(), quint64(0)); // a match in row 0
    QCOMPARE(file.findFrom(1), qint64(-1));
    // Changes the value of the rule already queued for this header, so the queue still holds one
    // rule and the old value 0 no longer matches.
    file.currentFinder()->setValue(QStringLiteral("{Header}{Message Sequence Number}"), QStringLiteral("19"));
    QCOMPARE(file.findFrom(18), qint64(19)); // the last row from the one before
    file.currentFinder()->setValue(QStringLiteral("{Header}{Message Sequence Number}"), QStringLiteral("77"));
    QCOMPARE(file.findFirst(), quint64(0));
}

// The rules are joined by AND whatever their strategy: SHOW asks for a match, HIDE for none. With
// SHOW a and HIDE b, record 5 matches both and is hidden, while record 10 matches only a and is
// shown.
void TestTraceOpenFiles::filterStrategies_data()
{
    QTest::addColumn<QList<bool>>("strategies"); // true SHOW, false HIDE; rule a then rule b
    QTest::addColumn<QString>("visible");        // name of the expected visibility
    QTest::newRow("SHOW a") << QList<bool>{true} << "a";
    QTest::newRow("HIDE a") << QList<bool>{false} << "!a";
    QTest::newRow("SHOW a, SHOW b") << QList<bool>{true, true} << "a&b";
    QTest::newRow("HIDE a, HIDE b") << QList<bool>{false, false} << "!a&!b";
    QTest::newRow("SHOW a, HIDE b") << QList<bool>{true, false} << "a&!b";
    QTest::newRow("HIDE a, SHOW b") << QList<bool>{false, true} << "!a&b";
}

void TestTraceOpenFiles::filterStrategies()
{
    QFETCH(QList<bool>, strategies);
    QFETCH(QString, visible);
    openGenerated(30);
    STraceFile file;
    STraceFileRecordFilter *filter = file.currentFilter();
    filter->addRule(QStringLiteral("{Header}{Originating Node}"), new SNumericalSearchCondition(0), QStringLiteral("1"));
    // The second rule has to match exactly what msgBelowTen accepts. Rows with one strategy leave
    // it out.
    if (strategies.size() > 1)
        filter->addRule(QStringLiteral("{Header}{Message Sequence Number}"), new SNumericalSearchCondition(2),
                        QStringLiteral("10"));
    QVERIFY(filter->strategy(0)); // SHOW until set
    for (int i = 0; i < strategies.size(); ++i)
        filter->setStrategy(i, strategies.at(i));
    QVERIFY(filter->ruleUserData(0));
    QCOMPARE(filter->strategy(0), strategies.at(0));
    file.hideRecord(0); // hidden by hand: the run decides again
    // The filter sets visibility both ways. In the row SHOW a, record 0 matches and has to
    // reappear although it was hidden just before.
    file.applyFilter();
    QList<quint64> expectedHidden;
    for (quint64 i = 0; i < 30; ++i) {
        // The expected result comes from the record number alone, independent of decoding and
        // filtering. The last branch stands for !a&b, so a data row with a new expression needs a
        // branch of its own.
        const bool a = origIsOne(i), b = msgBelowTen(i);
        bool shown = false;
        if (visible == QLatin1String("a"))
            shown = a;
        else if (visible == QLatin1String("!a"))
            shown = !a;
        else if (visible == QLatin1String("a&b"))
            shown = a && b;
        else if (visible == QLatin1String("!a&!b"))
            shown = !a && !b;
        else if (visible == QLatin1String("a&!b"))
            shown = a && !b;
        else
            shown = !a && b;
        QCOMPARE(file.isRecordVisible(i), shown);
        if (!shown)
            expectedHidden << i;
    }
    QCOMPARE(file.hiddenRecords(), expectedHidden); // ascending, each once
}

void TestTraceOpenFiles::filterEdges()
{
    openGenerated(14);
    STraceFile file;
    STraceFileRecordFilter *filter = file.currentFilter();
    file.hideRecord(2);
    file.applyFilter(); // empty queue: nothing made visible
    QVERIFY(!file.isRecordVisible(2));
    // A filter cannot be switched to matching any rule: the call has no effect and its rules stay
    // joined by AND.
    filter->setMatchAny(true);
    QVERIFY(!filter->matchAny());
    // With an empty queue the filter does not touch found, whereas the finder sets it to false.
    bool found = true;
    QCOMPARE(filter->find(0, found, true), quint64(0));
    QVERIFY(found); // left as it was
    // Records lacking a SHOW rule's header are hidden: control records have no cbr.
    filter->addRule(QStringLiteral("{Body}{cbr}{Sequence Number}"), new SNumericalSearchCondition(5), QStringLiteral("99999"));
    QList<int> progress;
    connect(&file, &STraceFile::filterProgress, this, [&progress](int p) { progress << p; });
    file.applyFilter();
    // The control records among the 14 are those where i % 7 is 5 or 6, which gives 5, 6, 12 and
    // 13. The others have the header and pass the rule.
    QCOMPARE(file.hiddenRecords(), (QList<quint64>{5, 6, 12, 13}));
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last(), 100);
    QVERIFY(!filter->wasCancelled());

    // A run cancelled at its first progress step changes nothing shown.
    filter->addRule(QStringLiteral("{Header}{Originating Node}"), new SNumericalSearchCondition(0), QStringLiteral("1"));
    // The signal calls cancel while applyFilter is still running. The connection has to go
    // afterwards, or the next run would be cancelled as well.
    const QMetaObject::Connection stop =
        connect(&file, &STraceFile::filterProgress, filter, &STraceFileRecordFilter::cancel);
    file.applyFilter();
    disconnect(stop);
    QVERIFY(filter->wasCancelled());
    QCOMPARE(file.hiddenRecords(), (QList<quint64>{5, 6, 12, 13}));
    // Record 1 comes from node 2. Had the cancelled run applied the new rule, it would be hidden
    // now.
    QVERIFY(file.isRecordVisible(1) && !file.isRecordVisible(5));
    file.applyFilter();
    QVERIFY(!filter->wasCancelled());
    // Only records 0 and 10 come from node 1 and also have the cbr header, so 12 of the 14 are
    // hidden. The new run has also cleared the cancelled state.
    QVERIFY(file.hiddenRecords().size() > 4);

    filter->addRule(QStringLiteral("{Body}{cbr}{Sequence Number}"), new SNumericalSearchCondition(0), QStringLiteral("0"));
    QVERIFY(filter->strategy(0)); // replaced: SHOW again
}

void TestTraceOpenFiles::andSearchOnEveryFile()
{
    openGenerated(3);
    openGenerated(4);
    STraceFile file;
    // Reaches the finder of each file open at this moment, not just that of the current one.
    file.setAndSearch(true);
    for (int i = 0; i < 2; ++i) {
        file.setCurrentIndex(i);
        QVERIFY(!file.currentFinder()->matchAny());
    }
    openGenerated(5); // a file opened afterwards starts matching any rule
    QVERIFY(file.currentFinder()->matchAny());
    file.setAndSearch(false);
    file.setCurrentIndex(0);
    QVERIFY(file.currentFinder()->matchAny());
}

void TestTraceOpenFiles::relatedMarking()
{
    QVERIFY(open(writeText(QStringLiteral("related.trace"), kRelatedTrace)));
    STraceFile file;
    file.markRelatedRecords(0, true);
    QVERIFY(!file.isRecordMarked(0)); // related records are kept apart from marks
    for (quint64 r = 0; r < 5; ++r)
        QCOMPARE(file.isRecordRelated(r), r == 0 || r == 2 || r == 4);
    // Any member of the group will do: unmarking through record 2 also clears record 0, from which
    // the group was marked.
    file.unmarkRelatedRecords(2);
    for (quint64 r = 0; r < 5; ++r)
        QVERIFY(!file.isRecordRelated(r));
    file.markRelatedRecords(1, true); // unique: only itself
    for (quint64 r = 0; r < 5; ++r)
        QCOMPARE(file.isRecordRelated(r), r == 1);
    file.markRelatedRecords(9, true); // past the end: nothing
    // Nodes are listed in the order they first appear, the fourth header number of a record before
    // its first. Record 0 adds 2 and 4, record 1 adds 5, record 2 adds 6, record 3 adds 3, and
    // record 4 brings nothing new.
    QCOMPARE(file.nodeIds(), (QList<int>{2, 4, 5, 6, 3}));
    // The test never chose a record, yet the last one is current by now. A caller that needs its
    // position has to remember it.
    QCOMPARE(file.currentRecord(), quint64(4));
}

void TestTraceOpenFiles::nodeIds()
{
    // The first and fourth header numbers are both 4, so the node must be listed once and not
    // twice.
    const QByteArray one = "<trace_file><body>\n<rec><rechdr> 4 1 0.1 4 7 1 <action> 0 1</action></rechdr></rec>\n"
                           "</body></trace_file>\n";
    QVERIFY(open(writeText(QStringLiteral("one.trace"), one)));
    QCOMPARE(STraceFile().nodeIds(), QList<int>{4});
}

void TestTraceOpenFiles::rowOrder()
{
    openGenerated(6);
    STraceFile file;
    // The second number of each pair is the record and the place in the list is its row. The list
    // is taken as it stands: row 1 holds record 3, and record 4 is in row 5.
    std::vector<std::pair<quint64, quint64>> rows{{0, 5}, {0, 3}, {0, 1}, {0, 0}, {0, 2}, {0, 4}};
    file.setRowOrder(std::move(rows));
    QVERIFY(file.hasRowOrder());
    QCOMPARE(file.orderedRecordForRow(1), quint64(3));
    QCOMPARE(file.orderedRowForRecord(4), quint64(5));
    QCOMPARE(file.recordForRow(1), quint64(1)); // the file's rows stay in file order
    file.hideRecord(0); // a change of the shown records drops the order
    QVERIFY(!file.hasRowOrder());
}

void TestTraceOpenFiles::fileOverFourGiB()
{
    // Indexing reads all 4 GiB: a long test, registered on its own as
    // "TraceOverFourGiB" (label "large", which sets the variable below).
    if (!qEnvironmentVariableIsSet("KELIO_LARGE_TESTS"))
        QSKIP("a large test: run the tests labelled large");
    // A hole of just over 4 GiB between the head and the body: no disk room
    // is taken where the file system keeps holes, and every record lies past
    // the 32-bit offsets. Without holes the file takes its full size; with
    // too little room it cannot be written and the test is skipped.
    TraceGenOptions o;
    o.count = 20;
    o.gapBytes = (quint64(1) << 32) + 4096;
    // Asks for 64 MiB only, as the hole is not expected to take disk room. Where it does, the
    // write below fails and leads to the other skip.
    if (QStorageInfo(m_dir.path()).bytesAvailable() < qint64(64) << 20)
        QSKIP("no disk room for the file");
    const QString path = m_dir.filePath(QStringLiteral("huge.trace"));
    QString error;
    if (!TraceWriter::write(path, o, &error)) {
        QFile::remove(path);
        QSKIP(qPrintable(QStringLiteral("no disk room for the file: ") + error));
    }
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QVERIFY(quint64(st.st_size) > (quint64(1) << 32));
    QVERIFY(open(path));
    STraceFile file;
    QCOMPARE(file.recordCount(), quint64(20));
    // Goes from record to line number and from line number to byte offset. An offset held in 32
    // bits would have wrapped round to a small number and failed here.
    QVERIFY(file.currentFileData().lines()->lineOffset(file.currentFileData().recordLines()->line(19))
            > (quint64(1) << 32));
    // Time and state are handed on from record to record, so the text of record 19 is only reached
    // by making all twenty calls, from the same start values the writer uses. recordText includes
    // the line end, hence the newline added in the comparison.
    double t = 0;
    quint64 state = 0x9E3779B97F4A7C15ull ^ o.seed;
    QByteArray last;
    for (quint64 i = 0; i < 20; ++i)
        last = TraceWriter::record(i, o, t, state);
    QCOMPARE(file.recordText(19), QString::fromUtf8(last + '\n'));
    QVERIFY(file.setCurrentRecord(19, false));
    QCOMPARE(file.currentRecordData().lookup(QStringLiteral("msg_no")).value(), QStringLiteral("19"));
    // Closes the file before it is deleted, so no open entry refers to a missing file.
    init();
    QFile::remove(path);
}

void TestTraceOpenFiles::tracegenCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("usageOn"); // "out", "err" or "" (no usage)
    QTest::addColumn<QStringList>("written");
    QTest::newRow("help") << QStringList{"--help"} << 0 << "out" << QStringList();
    QTest::newRow("short help") << QStringList{"-h"} << 0 << "out" << QStringList();
    // Help wins over a file name given before it: the status is 0 and no trace is written.
    QTest::newRow("help after the file") << QStringList{"t.trace", "--help"} << 0 << "out" << QStringList();
    QTest::newRow("unknown switch") << QStringList{"--count=3"} << 2 << "err" << QStringList();
    // One bad argument refuses the whole call, so the file named before it must not appear either.
    QTest::newRow("unknown switch after the file") << QStringList{"t.trace", "-v"} << 2 << "err" << QStringList();
    QTest::newRow("unknown option") << QStringList{"t.trace", "colour=red"} << 2 << "err" << QStringList();
    QTest::newRow("no arguments") << QStringList() << 2 << "err" << QStringList();
    QTest::newRow("a trace") << QStringList{"t.trace", "count=3"} << 0 << "" << QStringList{"t.trace"};
}

void TestTraceOpenFiles::tracegenCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, usageOn);
    QFETCH(QStringList, written);
    // A new folder for each row, used as working directory, so the listing at the end holds
    // nothing but what the program wrote there. Hidden files are listed too and would make the
    // comparison fail.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcess tracegen;
    tracegen.setWorkingDirectory(folder.path());
    tracegen.start(QStringLiteral(KELIO_TRACEGEN), arguments);
    QVERIFY(tracegen.waitForFinished(30000));
    QCOMPARE(tracegen.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tracegen.exitCode(), status);
    const QByteArray out = tracegen.readAllStandardOutput();
    const QByteArray err = tracegen.readAllStandardError();
    // Help has to open the standard output, while on the error stream a message may come before
    // the usage text. Each line also checks that the usage is absent when it belongs elsewhere.
    QCOMPARE(out.startsWith("usage: tracegen"), usageOn == QLatin1String("out"));
    QCOMPARE(err.contains("usage: tracegen"), usageOn == QLatin1String("err"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), written);
}

// The class with Q_OBJECT is defined in a source file, so the generated moc code has to be
// included below it.
QTEST_MAIN(TestTraceOpenFiles)
#include "tst_traceopenfiles.moc"
