/*
 * Drives the configuration reader from single parameter lines up to whole files with INCLUDEs,
 * side files and version migration, and compares the filled NodeInput with expected text. A file
 * test typically enters its folder through Place, starts a LogCapture, takes an empty store from
 * newStore, loads it with IO_CacheConfigurationFile and then compares dump or rawLines. The
 * current folder, KELIO_HOME and the status sink belong to the whole process, so the tests that
 * change them put them back. The order of expected lines matters, because side-file lines are
 * stored in a first pass and the other lines in a second.
 */
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/ParameterLookup.h"
#include "ConfigFileParser/ParameterMigration.h"
#include "ScenarioIO/SFileIOHandler.h"

#include "LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QString dataDir()
{
    // KELIO_TEST_DATA_DIR has to be a string literal supplied by the build, as it is joined to the
    // rest at compile time. It should be an absolute path: the result also goes into KELIO_HOME,
    // which is used after the current folder has changed.
    return QStringLiteral(KELIO_TEST_DATA_DIR "/ConfigFileParser/data");
}

QString field(const char *text)
{
    // A null pointer becomes "-" while an empty string stays empty, so the two can be told apart.
    // "[5][] X v" gives "5||X|-1|v", an empty qualifier, but "X[3] v" would begin with "-|-|".
    return text ? QString::fromLatin1(text) : QStringLiteral("-");
}

// One line per stored slot: prefix|qualifier|name|index|value.
QStringList dump(const NodeInput *store)
{
    QStringList out;
    // Only slots below lineCount count as content. A line that was parsed without lineCount being
    // raised does not show here.
    for (int i = 0; i < store->lineCount; ++i) {
        // The five texts go into one arg() call, which fills all places in a single pass. Chained
        // calls would replace a "%2" that came in with a stored value.
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(field(store->prefixGroups[i]), field(store->qualifierTexts[i]),
                        field(store->parameterNames[i]), QString::number(store->instanceIndexes[i]),
                        field(store->valueTexts[i]));
    }
    return out;
}

// Side files hold free text such as "1 0 (100, 200, 0)", which has no parameter name to split off,
// so those stores are compared by their unparsed lines.
QStringList rawLines(const NodeInput *store)
{
    QStringList out;
    for (int i = 0; i < store->lineCount; ++i)
        out << QString::fromLatin1(store->rawLines[i]);
    return out;
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // QVERIFY returns from this helper only. A failed open marks the test as failed, but the
    // calling test runs on without the file.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The QFile destructor flushes and closes the file on return, so the content is on disk before
    // the reader opens it.
    file.write(content);
}

// Runs a test in a folder with KELIO_HOME set, restoring both afterwards.
class Place
{
public:
    // Both old values are taken in the initialiser list, before the body changes anything. The
    // home path is set after the folder change, so a relative one would be looked up from the new
    // folder.
    Place(const QString &folder, const QString &home)
        : m_oldDir(QDir::currentPath())
        , m_oldHome(qgetenv("KELIO_HOME"))
    {
        QDir::setCurrent(folder);
        qputenv("KELIO_HOME", QFile::encodeName(home));
    }
    // Tests declare the Place after their QTemporaryDir, so this runs first and the process has
    // left the folder before it is deleted. Some platforms refuse to remove the current folder of
    // a process.
    ~Place()
    {
        QDir::setCurrent(m_oldDir);
        qputenv("KELIO_HOME", m_oldHome);
    }

private:
    QString m_oldDir;
    QByteArray m_oldHome;
};

std::unique_ptr<NodeInput> newStore()
{
    // The caller owns the store, and the unique_ptr deletes it at the end of the test. Pointers
    // taken from it, such as sideFileStores entries, must not be used after that.
    return std::unique_ptr<NodeInput>(IO_NewNodeInput(true));
}

} // namespace

class TestKeywordReader : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot once before the others. A slot ending in _data fills the table for
    // the slot of the same name, which then runs once per row.
    void initTestCase();
    void grammar_data();
    void grammar();
    void scenarioWithIncludeAndSideFiles();
    void includeCycleIsSkipped();
    void sideFilesNamedTwiceOrSelf();
    void missingFiles();
    void sideFileLimit_data();
    void sideFileLimit();
    void badLinesAreSkippedAndReported();
    void migration();
    void migrationWithoutVersionLine();
    void migrationOfNewerFiles();
    void missingMigrationFileWarnings_data();
    void missingMigrationFileWarnings();
    void secondFillIsRefused();
    void lineLengths();

private:
    // Stands in as KELIO_HOME where nothing may be found through it: no fallback file and no
    // migration file. It lives as long as the test object and is removed with it.
    QTemporaryDir m_emptyHome;
};

void TestKeywordReader::initTestCase()
{
    QVERIFY(m_emptyHome.isValid());
    // Silences the status texts for the whole run. Tests that need them put in their own sink and
    // later hand back the one returned to them, which is this one.
    SFileIOHandler::setStatusSink([](const QString &) {});
}

void TestKeywordReader::grammar_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("slot");    // prefix|qualifier|name|index|value, empty when refused
    QTest::addColumn<QString>("message"); // what the reader logs

    QTest::newRow("name value") << "MAC-PROTOCOL MACDOT11" << "-|-|MAC-PROTOCOL|-1|MACDOT11" << QString();
    QTest::newRow("index") << "PHY-MODEL[2] PHY802.11b" << "-|-|PHY-MODEL|2|PHY802.11b" << QString();
    // An index has to touch the name. After a blank the bracket is ordinary value text, so the
    // index stays -1, the mark for no index, and the value is "[2] X".
    QTest::newRow("index after blank") << "PHY-MODEL [2] X" << "-|-|PHY-MODEL|-1|[2] X" << QString();
    // Empty brackets count as index 0, not as a missing index.
    QTest::newRow("empty index") << "X[] 1" << "-|-|X|0|1" << QString();
    QTest::newRow("qualifier with blanks") << "[1 thru 3] MAC-PROTOCOL MACDOT11" << "-|1 thru 3|MAC-PROTOCOL|-1|MACDOT11"
                                           << QString();
    // With two touching groups the first goes to the prefix and the second to the qualifier. A
    // single group, as in the row above, is the qualifier and leaves the prefix null.
    QTest::newRow("two groups") << "[5][N8-192.0.0.0] IP-ADDRESS 192.0.0.1" << "5|N8-192.0.0.0|IP-ADDRESS|-1|192.0.0.1"
                                << QString();
    QTest::newRow("two groups with index") << "[5][6] X[3] v" << "5|6|X|3|v" << QString();
    QTest::newRow("empty second group") << "[5][] X v" << "5||X|-1|v" << QString();
    // A blank between the groups changes the result: 5 becomes the qualifier, the name is empty,
    // the second group ends up in the index field, and the value is everything after it, "X 1".
    QTest::newRow("groups apart") << "[5] [N8-192.0.0.0] X 1" << "-|5||1995214044|X 1" << QString();
    // Only the blank after the name separates. Blanks and tabs inside the value are kept as
    // written.
    QTest::newRow("value with blanks") << "X a  b\tc" << "-|-|X|-1|a  b\tc" << QString();
    QTest::newRow("name alone") << "MAC-PROTOCOL" << QString() << "Parameter has no value";
    QTest::newRow("no blank after qualifier") << "[3]MAC-PROTOCOL X" << QString() << "White space required after qualifier";
    QTest::newRow("unterminated") << "[3 MAC-PROTOCOL X" << QString() << "Unterminated qualifier";
    QTest::newRow("unterminated second") << "[3][4 X 1" << QString() << "Unterminated qualifier";
    QTest::newRow("qualifier alone") << "[3] " << QString() << "Parameter name does not follow node qualifier";
    QTest::newRow("bad index") << "X[2 1" << QString() << "Invalid variable index syntax";
    QTest::newRow("no blank after index") << "X[2]1" << QString() << "White space must follow parameter name";
    QTest::newRow("index without value") << "X[2]" << QString() << "Parameter has no value";
    QTest::newRow("empty qualifier") << "[] X 1" << QString() << "Qualifiers are empty: [] X 1\n";
}

void TestKeywordReader::grammar()
{
    QFETCH(QString, line);
    QFETCH(QString, slot);
    QFETCH(QString, message);

    LogCapture log;
    auto store = newStore();
    const QByteArray latin = line.toLatin1();
    // The parser writes to the slot at lineCount, here 0, and leaves raising the count to its
    // caller. The QByteArray is a named variable so that the pointer stays valid during the call.
    const bool parsed = IO_ParseParameterLine(latin.constData(), store.get());
    QCOMPARE(parsed, !slot.isEmpty());
    if (parsed) {
        // Raised by hand, as a caller would do after a successful parse; otherwise dump would
        // return an empty list and first() would have nothing to return.
        store->lineCount = 1;
        QCOMPARE(dump(store.get()).first(), slot);
        QVERIFY(log.entries().isEmpty());
    } else {
        QCOMPARE(log.warnings().size(), 1);
        QVERIFY2(log.warnings().first().contains(message), qPrintable(log.warnings().first()));
        // A refused line must leave its slot untouched, because the next accepted line will use
        // the same one.
        QCOMPARE(store->rawLines[0], nullptr);
    }
}

void TestKeywordReader::scenarioWithIncludeAndSideFiles()
{
    Place place(dataDir() + QStringLiteral("/reader"), m_emptyHome.path());
    LogCapture log;
    QStringList status;
    // The lambda holds a reference to the local list, so the earlier sink has to be back in place
    // before the list goes out of scope.
    const auto previous = SFileIOHandler::setStatusSink([&status](const QString &text) { status << text; });
    auto store = newStore();
    QVERIFY(IO_CacheConfigurationFile(store.get(), "main.config"));
    SFileIOHandler::setStatusSink(previous);

    QCOMPARE(status.first(), QStringLiteral("Loading: \t Caching configuration file(*.config) information."));
    QCOMPARE(dump(store.get()),
             (QStringList{"-|-|VERSION|-1|12.10",
                          // first pass: the side-file lines
                          "-|-|NODE-POSITION-FILE|-1|nodes/main.nodes",
                          "-|-|ROUTER-MODEL-CONFIG-FILE|-1|models.device-models",
                          "-|-|TERRAIN-DATA-FILE|-1|terrain.bin",
                          // second pass, the INCLUDEd file at its place
                          "-|-|EXPERIMENT-NAME|-1|main",
                          "-|-|APP-CONFIG-FILE|-1|apps\\scenario.app",
                          "-|-|SIMULATION-TIME|-1|10S",
                          "-|1|PROPAGATION-CHANNEL-FREQUENCY|-1|2.4e9",
                          "-|1 thru 3|MAC-PROTOCOL|-1|MACDOT11",
                          "-|2|ROUTER-MODEL|-1|ALPHA",
                          "-|3|ROUTER-MODEL|-1|BETA",
                          "-|-|PHY-MODEL|2|PHY802.11b"}));
    // Slot 8 is the "1 thru 3" line in the list above. Its raw text still has the brackets that
    // the parsed fields drop.
    QCOMPARE(QByteArray(store->rawLines[8]), QByteArray("[1 thru 3] MAC-PROTOCOL MACDOT11"));

    // Side files are numbered in the order they are met: three from the first pass, then the one
    // named by APP-CONFIG-FILE in the second. The names keep the spelling of the configuration,
    // backslash included.
    QCOMPARE(store->sideFileCount, 4);
    QCOMPARE(QByteArray(store->sideFileNames[0]), QByteArray("nodes/main.nodes"));
    QCOMPARE(QByteArray(store->sideFileNames[1]), QByteArray("models.device-models"));
    QCOMPARE(QByteArray(store->sideFileNames[2]), QByteArray("terrain.bin"));
    QCOMPARE(QByteArray(store->sideFileNames[3]), QByteArray("apps\\scenario.app"));

    const NodeInput *nodes = store->sideFileStores[0];
    QCOMPARE(rawLines(nodes), (QStringList{"1 0 (100, 200, 0)", "2 0 (150, 250, 0)", "[2] TRAJECTORY-FILE nodes/inner.traj"}));
    // A file named inside a side file hangs on that side file's own store. The count at the top
    // therefore stays 4 although five files are held.
    QCOMPARE(nodes->sideFileCount, 1);
    QCOMPARE(rawLines(nodes->sideFileStores[0]), QStringList{"2 1S (160, 260, 0)"});
    // The binary terrain file still takes a store and an index, but none of its content is kept as
    // lines.
    QCOMPARE(store->sideFileStores[2]->lineCount, 0);
    QCOMPARE(rawLines(store->sideFileStores[3]), QStringList{"CBR 1 2 100 512 1S 0S 0S"});

    // Each ROUTER-MODEL line appends its model's block with its qualifier.
    QCOMPARE(dump(store->routerModelStore),
             (QStringList{"-|2|MAC-PROTOCOL|0|MACDOT11", "-|2|PHY-MODEL|0|PHY802.11a", "-|3|MAC-PROTOCOL|0|MAC802.3"}));

    // The look-ups read side files through the names as written.
    bool found = false;
    const NodeInput *apps = nullptr;
    // The look-up must hand out the store already held, not a copy, hence the pointer comparison
    // below.
    IO_ReadCachedFile(IO_AnyNode, IO_AnyAddress, store.get(), "APP-CONFIG-FILE", &found, &apps);
    QVERIFY(found);
    QCOMPARE(apps, store->sideFileStores[3]);
    QVERIFY2(log.entries().isEmpty(), qPrintable(log.texts().join(QLatin1Char('\n'))));
}

void TestKeywordReader::includeCycleIsSkipped()
{
    Place place(dataDir() + QStringLiteral("/reader"), m_emptyHome.path());
    LogCapture log;
    auto store = newStore();
    // Loading still succeeds: only the INCLUDE that closes the circle is dropped. A-AFTER shows
    // that reading goes on in the first file once the second is done.
    QVERIFY(IO_CacheConfigurationFile(store.get(), "cycle-a.config"));
    QCOMPARE(dump(store.get()), (QStringList{"-|-|VERSION|-1|12.10", "-|-|A-PARAMETER|-1|1", "-|-|B-PARAMETER|-1|1",
                                             "-|-|A-AFTER|-1|2"}));
    // The whole error list is compared, so the cycle may be reported just once even though the
    // files are read in two passes.
    QCOMPARE(log.errors(), QStringList{QStringLiteral("ERROR: INCLUDE of cycle-a.config at line 2 of cycle-b.config "
                                                      "leads back to a file being read; it is skipped.")});
}

void TestKeywordReader::sideFilesNamedTwiceOrSelf()
{
    Place place(dataDir() + QStringLiteral("/reader"), m_emptyHome.path());
    LogCapture log;
    auto store = newStore();
    QVERIFY(IO_CacheConfigurationFile(store.get(), "self.config"));
    QCOMPARE(dump(store.get()),
             (QStringList{"-|-|VERSION|-1|12.10", "-|-|SELF-FILE|-1|self.config", "-|-|SELF-FILE|-1|self.config",
                          "-|-|NODE-POSITION-FILE|-1|nodes/main.nodes", "-|-|OTHER-FILE|-1|nodes/main.nodes"}));
    // Four lines name a file, yet one store results. A file naming itself is not cached as a side
    // file, and the two lines naming nodes/main.nodes share one store. The lines themselves all
    // stay as parameters.
    QCOMPARE(store->sideFileCount, 1);
    QCOMPARE(QByteArray(store->sideFileNames[0]), QByteArray("nodes/main.nodes"));
    QVERIFY(log.entries().isEmpty());
}

void TestKeywordReader::missingFiles()
{
    QTemporaryDir folder;
    writeFile(folder.filePath(QStringLiteral("s.config")),
              "VERSION 12.10\nMISSING-FILE missing.txt\nFALLBACK-FILE fallback.txt\nX 1\n");
    // This home has a copy of fallback.txt in its bin folder. The file is absent from the current
    // folder, so finding it proves the second search place.
    Place place(folder.path(), dataDir() + QStringLiteral("/home"));
    LogCapture log;
    auto store = newStore();
    QVERIFY(IO_CacheConfigurationFile(store.get(), "s.config"));
    QCOMPARE(store->lineCount, 4);
    QCOMPARE(store->sideFileCount, 2);
    // A side file that cannot be found still takes an index with an empty store, so the next one
    // is number 1.
    QCOMPARE(store->sideFileStores[0]->lineCount, 0);
    QCOMPARE(rawLines(store->sideFileStores[1]), QStringList{"found through the installation's bin folder"});
    QCOMPARE(log.warnings(), QStringList{"Can't open input file missing.txt"});
    QCOMPARE(log.errors(), QStringList{"ERROR: missing.txt file not found."});

    log.clear();
    auto empty = newStore();
    // A missing main file is a failure, unlike a missing side file, and leaves the store empty.
    QVERIFY(!IO_CacheConfigurationFile(empty.get(), "absent.config"));
    QCOMPARE(empty->lineCount, 0);
    QCOMPARE(log.errors(), QStringList{"ERROR: Can't open input file: absent.config"});
}

void TestKeywordReader::sideFileLimit_data()
{
    QTest::addColumn<int>("files");
    // 128 is the largest number of side files that fits, and 129 is the first that does not.
    QTest::newRow("128") << 128;
    QTest::newRow("129") << 129;
}

void TestKeywordReader::sideFileLimit()
{
    QFETCH(int, files);
    QTemporaryDir folder;
    QByteArray config = "VERSION 12.10\n";
    for (int i = 0; i < files; ++i) {
        const QByteArray name = "side" + QByteArray::number(i) + ".txt";
        writeFile(folder.filePath(QString::fromLatin1(name)), "LINE " + QByteArray::number(i) + "\n");
        config += "S" + QByteArray::number(i) + "-FILE " + name + "\n";
    }
    config += "AFTER 1\n";
    writeFile(folder.filePath(QStringLiteral("many.config")), config);
    Place place(folder.path(), m_emptyHome.path());
    LogCapture log;
    auto store = newStore();
    QVERIFY(IO_CacheConfigurationFile(store.get(), "many.config"));
    QCOMPARE(store->sideFileCount, 128);
    // Numbering starts at 0, so the last store that fits is 127 and holds the text of side127.txt.
    QCOMPARE(rawLines(store->sideFileStores[127]), QStringList{"LINE 127"});
    // The VERSION line, the 128 cached side-file lines, then the second pass.
    QCOMPARE(store->lineCount, 1 + 128 + 1);
    QCOMPARE(QByteArray(store->parameterNames[store->lineCount - 1]), QByteArray("AFTER"));
    if (files == 128)
        QVERIFY(log.entries().isEmpty());
    else
        QCOMPARE(log.errors(), QStringList{"ERROR: Too many input files"});
}

void TestKeywordReader::badLinesAreSkippedAndReported()
{
    QTemporaryDir folder;
    // Comment lines count towards the numbers in the messages, so adding or removing a line here
    // shifts the numbers expected below. In the escapes, a hex digit right after \xe9 or \xa0
    // would be taken as part of the escape.
    writeFile(folder.filePath(QStringLiteral("bad.config")),
              "VERSION 12.10\r\n"
              "MAC-PROTOCOL\r\n"
              "[3]MAC-PROTOCOL X\n"
              "  # a comment line\n"
              "[] X 1\n"
              "NBSP\xc2\xa0value\n"
              "LATIN caf\xe9\n"
              "SUBNET N16-190.0.0.0 1, 2 }\n"
              "MAC-PROTOCOL\n"
              "GOOD value # trailing comment\n"
              "ODD-FILE caf\xe9.txt\n");
    Place place(folder.path(), m_emptyHome.path());
    LogCapture log;
    auto store = newStore();
    QVERIFY(IO_CacheConfigurationFile(store.get(), "bad.config"));
    // Three of the eleven lines survive. The UTF-8 no-break space acts as a separating blank,
    // whereas a lone \xe9 byte makes its line unusable. The carriage return and the trailing
    // comment are gone from the values.
    QCOMPARE(dump(store.get()), (QStringList{"-|-|VERSION|-1|12.10", "-|-|NBSP|-1|value", "-|-|GOOD|-1|value"}));

    const QStringList warnings = log.warnings();
    // Each distinct syntax message once per file read, naming file and line.
    // A name without value is stopped by the line gate before the grammar.
    QVERIFY(warnings.contains(QStringLiteral("Warning: Unexpected string format, Line 2: MAC-PROTOCOL\n")));
    // The gate's text includes the line number, so the same bad line at 2 and at 9 gives two
    // different messages, and both are logged.
    QVERIFY(warnings.contains(QStringLiteral("Warning: Unexpected string format, Line 9: MAC-PROTOCOL\n")));
    QVERIFY(warnings.contains(QStringLiteral(
        "Warning: White space required after qualifier in file bad.config, line 3: [3]MAC-PROTOCOL X")));
    // The file is read in two passes, but this message may appear only once.
    QCOMPARE(warnings.filter(QStringLiteral("Qualifiers are empty: [] X 1\n")).size(), 1);
    QVERIFY(warnings.contains(QStringLiteral("Warning: Line 7 of bad.config holds characters outside 7-bit ASCII and is skipped.")));
    // The side-file pass jumps from one "-FILE" line to the next: it still
    // names the right line.
    QCOMPARE(warnings.filter(QStringLiteral("outside 7-bit ASCII")),
             (QStringList{"Warning: Line 7 of bad.config holds characters outside 7-bit ASCII and is skipped.",
                          "Warning: Line 11 of bad.config holds characters outside 7-bit ASCII and is skipped."}));
    // The text starts with "Error:" but is logged as a warning, which is why the error list stays
    // empty.
    QVERIFY(warnings.filter(QStringLiteral("Error: Expected '{' brace in SUBNET string, Line 8:")).size() == 1);
    QVERIFY(log.errors().isEmpty());
}

void TestKeywordReader::migration()
{
    Place place(dataDir() + QStringLiteral("/reader"), dataDir() + QStringLiteral("/home"));
    LogCapture log;
    auto store = newStore();
    QVERIFY(IO_CacheConfigurationFile(store.get(), "version40.config"));
    QCOMPARE(dump(store.get()),
             (QStringList{"-|-|VERSION|-1|4.0",
                          "-|-|ROUTER-MODEL-CONFIG-FILE|-1|old.device-models",
                          "-|-|EXPERIMENT-NAME|-1|old",
                          "-|-|SIMULATION-TIME|-1|5S",
                          "-|-|MAC-PROTOCOL|-1|MACDOT11",
                          "-|1|MAC-DOT11-AP|-1|YES",
                          "-|2|MAC-DOT11-AP|-1|YES",
                          "-|3|MAC-DOT11-AP|-1|YES",
                          "-|-|MAC-DOT11-PC-CF-REPETITION-INTERVAL|-1|1",
                          "-|-|MAC-DOT11-ASSOCIATION|-1|DYNAMIC",
                          "-|-|MAC-DOT11-SCAN-TYPE|-1|PASSIVE",
                          "-|-|MAC-DOT11-DTIM-PERIOD|-1|3",
                          "-|-|MAC-DOT11-RTS-THRESHOLD|-1|0",
                          "-|4|NEW-FLAG|-1|YES",
                          "-|7|NEW-FLAG|-1|YES",
                          "-|4|OLD-LIST|-1|4",
                          // a command whose text merely contains the name no longer decides
                          "-|-|MAC-Y|-1|X",
                          "-|-|SHORT-NAME|-1|2",
                          "-|-|A|-1|3"}));
    // A REPLACE command with too many arguments costs one warning and does not fail the load.
    QCOMPARE(log.warnings(), QStringList{"More than two arguments are not allowed in REPLACE command."});
    // The device-model file of a file older than 5 is migrated too.
    QCOMPARE(rawLines(store->sideFileStores[0]), (QStringList{"ROUTER-MODEL OLD", "MAC-Y X", "MAC-PROTOCOL MACDOT11"}));

    // A present line keeps a default from being added twice.
    QVERIFY(IO_FindExactLine(nullptr, "MAC-DOT11-DTIM-PERIOD", "3", store.get(), nullptr));
    QVERIFY(!IO_FindExactLine("4", "OLD-LIST", "5", store.get(), nullptr));
}

void TestKeywordReader::migrationWithoutVersionLine()
{
    Place place(dataDir() + QStringLiteral("/reader"), dataDir() + QStringLiteral("/home"));
    LogCapture log;
    auto store = newStore();
    QVERIFY(IO_CacheConfigurationFile(store.get(), "noversion.config"));
    // A file without a VERSION line gets one reading 12.10 in front and counts as current. Its
    // MAC802.11 value stays, although this home does have a migration file.
    QCOMPARE(dump(store.get()), (QStringList{"-|-|VERSION|-1|12.10", "-|-|EXPERIMENT-NAME|-1|none",
                                             "-|-|MAC-PROTOCOL|-1|MAC802.11", "-|-|MAC-802.11-RTS-THRESHOLD|-1|0"}));
    QVERIFY(log.entries().isEmpty());
}

void TestKeywordReader::migrationOfNewerFiles()
{
    Place place(dataDir() + QStringLiteral("/reader"), dataDir() + QStringLiteral("/home"));
    auto store = newStore();
    QVERIFY(IO_CacheConfigurationFile(store.get(), "version51.config"));
    QCOMPARE(dump(store.get()), (QStringList{"-|-|VERSION|-1|5.1", "-|-|ROUTER-MODEL-CONFIG-FILE|-1|old.device-models",
                                             "-|-|MAC-Y|-1|X"}));
    // From version 5 on, the side file is left as it is on disk. Compare the list in migration(),
    // where the same file was changed.
    QCOMPARE(rawLines(store->sideFileStores[0]), (QStringList{"ROUTER-MODEL OLD", "MAC X", "LONG 5", "MAC-PROTOCOL MACDOT11"}));
}

void TestKeywordReader::missingMigrationFileWarnings_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("warning");

    // Whether VERSION is the first line decides between two texts that differ in their blanks.
    // Both are compared character for character, and %1 is filled with the home folder in the
    // test.
    QTest::newRow("VERSION first") << QByteArray("VERSION 4.0\nX 1\n")
                                   << "File %1/documentation/parameter-changes.txt is missing. The scenario may not run "
                                      "properly if it uses some obsolete parameters ";
    QTest::newRow("VERSION later") << QByteArray("X 1\nVERSION 4.0\n")
                                   << "File %1/documentation/parameter-changes.txt is missing. The scenariomay not run "
                                      "properly if it uses some obsoleteparameters ";
    // No migration file is looked for at version 5 or without a VERSION line, so its absence is
    // not reported.
    QTest::newRow("version 5") << QByteArray("VERSION 5.0\nX 1\n") << QString();
    QTest::newRow("no VERSION") << QByteArray("X 1\n") << QString();
}

void TestKeywordReader::missingMigrationFileWarnings()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, warning);
    QTemporaryDir folder;
    writeFile(folder.filePath(QStringLiteral("v.config")), content + "MAC-PROTOCOL MAC802.11\n");
    Place place(folder.path(), m_emptyHome.path());
    LogCapture log;
    auto store = newStore();
    QVERIFY(IO_CacheConfigurationFile(store.get(), "v.config"));
    QCOMPARE(log.warnings(), warning.isEmpty() ? QStringList() : QStringList{warning.arg(m_emptyHome.path())});
    // Without the migration file nothing is migrated.
    QCOMPARE(QByteArray(store->valueTexts[store->lineCount - 1]), QByteArray("MAC802.11"));
}

void TestKeywordReader::secondFillIsRefused()
{
    QTemporaryDir folder;
    writeFile(folder.filePath(QStringLiteral("a.config")), "VERSION 12.10\nX 1\n");
    Place place(folder.path(), m_emptyHome.path());
    LogCapture log;
    auto store = newStore();
    // Starts as true so that the check for false further down also proves that the sink was
    // called.
    bool inner = true;
    const auto previous = SFileIOHandler::setStatusSink(
        [&](const QString &) { inner = IO_CacheConfigurationFile(store.get(), "a.config"); });
    QVERIFY(IO_CacheConfigurationFile(store.get(), "a.config"));
    SFileIOHandler::setStatusSink(previous);
    QVERIFY(!inner);
    // Two lines, from the outer load alone: the refused call neither added to the store nor
    // cleared it.
    QCOMPARE(store->lineCount, 2);
    QCOMPARE(log.errors(), QStringList{"ERROR: A configuration file is being read already; a.config is not read."});
}

void TestKeywordReader::lineLengths()
{
    QTemporaryDir folder;
    const QByteArray longValue(50000, 'v');
    writeFile(folder.filePath(QStringLiteral("long.config")), "VERSION 12.10\nLONG " + longValue + "\n");
    Place place(folder.path(), m_emptyHome.path());
    auto store = newStore();
    // With a null or still empty store the look-up falls back to 30002.
    QCOMPARE(IO_GetMaxLineLength(nullptr), 30002);
    QCOMPARE(IO_GetMaxLineLength(store.get()), 30002);
    QVERIFY(IO_CacheConfigurationFile(store.get(), "long.config"));
    QCOMPARE(QByteArray(store->valueTexts[1]), longValue);
    // The line is "LONG " plus 50000 letters, 50005 characters. The file measure adds 2, giving
    // 50007, and the store adds 2 more, giving 50009.
    QCOMPARE(IO_GetMaxLineLength(store.get()), 50005 + 2 + 2);

    QFile file(folder.filePath(QStringLiteral("long.config")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Starting away from the beginning shows two things: the measure covers the whole file, and it
    // returns to the old position instead of to 0.
    file.seek(3);
    QCOMPARE(IO_GetFileMaxLineLength(&file), 50005 + 2);
    QCOMPARE(file.pos(), qint64(3));
    LogCapture log;
    QCOMPARE(IO_GetFileMaxLineLength(nullptr), 0);
    QCOMPARE(log.warnings(), QStringList{"Invalid FILE handler passed"});
}

// The tests need an event-loop application object but no display. The moc output is included
// afterwards because the Q_OBJECT class is defined in this source file and has to be known to it.
QTEST_GUILESS_MAIN(TestKeywordReader)
#include "tst_keywordreader.moc"
