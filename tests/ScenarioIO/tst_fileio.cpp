/*
 * Exercises loading and saving of scenarios through the one shared SFileIOHandler, along with its
 * helpers for parameter indexes, variables, addresses and error reports. Tests install factories
 * that make the handler build a double instead of the real loader or writer. Since the handler
 * creates and deletes those objects itself, a double takes its orders from static members and
 * leaves its findings there. The handler and these statics outlive a single test, so cleanup()
 * removes the factories and each test sets the counters and results it depends on.
 */
#include "support/TestSupport.h"

#include "ConfigFileParser/AddressMap.h"
#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/LogCapture.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/StoreBuilder.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "ScenarioIO/SFileOutputHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The macro must be a string literal supplied by the build, because it is joined to the suffix at
// compile time.
QString dataDir()
{
    return QStringLiteral(KELIO_TEST_DATA_DIR "/ScenarioIO/data");
}

// Loader and writer doubles: they count themselves and do what a test asks.
int g_loadersAlive = 0;
// This counter only goes up between resets and shows whether a loader was built at all; the one
// above also drops in the destructor and so reveals a loader that was left behind.
int g_loadersMade = 0;

// The override does not call the base class, so names such as a.config need no file behind them.
class LoaderDouble : public SFileInputHandler
{
public:
    explicit LoaderDouble(const QString &path)
        : SFileInputHandler(path)
    {
        ++g_loadersAlive;
        ++g_loadersMade;
    }
    ~LoaderDouble() override { --g_loadersAlive; }
    bool loadConfigurationFiles(S3DVisualizerScenario *scenario) override
    {
        // Calling an empty std::function throws std::bad_function_call, so without an action the
        // double simply reports success.
        if (action)
            return action(scenario);
        return true;
    }
    // Static because the loader is created inside loadScenario(), where a test has no object to
    // configure beforehand.
    static std::function<bool(S3DVisualizerScenario *)> action;
};
std::function<bool(S3DVisualizerScenario *)> LoaderDouble::action;

// Keeps what the real loader built before it answers.
class InspectingLoader : public SFileInputHandler
{
public:
    using SFileInputHandler::SFileInputHandler;
    // Lets the real loader finish first, then copies its address map as text, because the loader
    // is gone by the time a successful loadScenario() returns. Addresses are appended, so a test
    // has to clear the list before it loads.
    bool loadConfigurationFiles(S3DVisualizerScenario *scenario) override
    {
        const bool result = SFileInputHandler::loadConfigurationFiles(scenario);
        for (const AddressMapEntry &e : addressMap().addresses) {
            char text[16];
            IO_ConvertIpv4AddressToString(MappedAddress_ipv4(e.address), text);
            addresses << QString::fromLatin1(text);
        }
        indexLeft = SFileIOHandler::instance()->parameterIndexCount();
        return result;
    }
    static QStringList addresses;
    static int indexLeft;
};
QStringList InspectingLoader::addresses;
// A value no count can have, so a loader that never ran cannot pass for an index that was emptied.
int InspectingLoader::indexLeft = -1;

int g_writersMade = 0;

class WriterDouble : public SFileOutputHandler
{
public:
    using SFileOutputHandler::SFileOutputHandler;
    // Records the portable flag and the cursor while the save is running. Both are back to normal
    // when saveScenario() returns, so a test could not observe them from outside.
    bool writeConfigurationFile() override
    {
        portableSeen = SFileIOHandler::instance()->isPortableSave();
        // overrideCursor() returns null when no override is set, hence the check before the shape
        // is read.
        cursorSeen = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::BusyCursor;
        return result;
    }
    static bool result;
    static bool portableSeen;
    static bool cursorSeen;
};
// cleanup() does not reset this, so a test that depends on the writer's answer sets it first.
bool WriterDouble::result = true;
bool WriterDouble::portableSeen = false;
bool WriterDouble::cursorSeen = false;

using KelioTest::openScenario;
using KelioTest::closeAll;
using KelioTest::addDevice;

// Gives the link its network address from the scenario's own manager and then adds it to the
// scenario. addressServices() relies on the addresses this leaves on the link and its interfaces.
SLink3D *linkDevices(S3DVisualizerScenario *scenario, SAbstractPoint *a, SAbstractPoint *b,
                     SComponentKind type = SComponentKind::Link)
{
    auto *link = new SLink3D(a, b, type);
    scenario->subnetAddressManager()->assignLinkAddress(link);
    scenario->addLink(link);
    return link;
}

} // namespace

// Qt Test runs initTestCase() once before the tests and cleanup() after each test function and
// each data row, also when that one failed. The other private slots run in the order they are
// declared, and those ending in _data supply rows.
class TestFileIO : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void loadWithoutScenario();
    void loaderLeftBehindIsDeleted();
    void noSecondLoadOrSaveInsideOne();
    void realLoaderBuildsTheMap();
    void grouping();
    void saveResult();
    void saveWithoutScenario();
    void movingSaveCopiesSideDocuments_data();
    void movingSaveCopiesSideDocuments();
    void progressStep();
    void variableLookups_data();
    void variableLookups();
    void formatIpv6_data();
    void formatIpv6();
    void freeNodeInput();
    void exceptionHandling_data();
    void exceptionHandling();
    void addressServices();

private:
    // As a plain member it exists from the construction of the test object, before initTestCase()
    // runs; the box recorder is made only there.
    KelioTest::TemporaryHome m_home;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
};

void TestFileIO::initTestCase()
{
    // Set before a test opens a scenario, so that code reading the variable from then on finds the
    // staged directory.
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    // The installed simulator stand-in would pre-parse the fixtures into
    // hidden files beside them, in the source tree.
    qputenv("KELIO_STANDIN_PREPARSE", "off");
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    // Status texts are dropped by default; a test that wants to read them installs its own sink.
    SFileIOHandler::setStatusSink([](const QString &) {});
}

// Empty factories bring back the real loader and writer for the next test. The action has to go
// too, because some lambdas capture locals of the test by reference, and those no longer exist
// here.
void TestFileIO::cleanup()
{
    SFileIOHandler::setLoaderFactory({});
    SFileIOHandler::setWriterFactory({});
    LoaderDouble::action = {};
    closeAll();
}

// A null scenario must be refused before the factory is asked, which the count of zero proves; the
// return value alone would not show it.
void TestFileIO::loadWithoutScenario()
{
    g_loadersMade = 0;
    SFileIOHandler::setLoaderFactory([](const QString &path) { return new LoaderDouble(path); });
    QVERIFY(!SFileIOHandler::instance()->loadScenario(QStringLiteral("x.config"), nullptr));
    QCOMPARE(g_loadersMade, 0);
}

void TestFileIO::loaderLeftBehindIsDeleted()
{
    S3DVisualizerScenario *scenario = openScenario();
    SFileIOHandler *io = SFileIOHandler::instance();
    SFileIOHandler::setLoaderFactory([](const QString &path) { return new LoaderDouble(path); });
    g_loadersAlive = 0;
    LoaderDouble::action = [](S3DVisualizerScenario *) -> bool {
        // The exception passes through loadScenario() to the caller instead of being turned into a
        // false result.
        throw SFileIOException(QStringLiteral("cancelled"), SFileIOException::CancelledByUser);
    };
    bool threw = false;
    try {
        io->loadScenario(QStringLiteral("a.config"), scenario);
    } catch (const SFileIOException &) {
        threw = true;
    }
    QVERIFY(threw);
    // After the throw the loader is still alive and still the current one, but the handler is no
    // longer busy. Were it to stay busy, the following load would be refused.
    QCOMPARE(g_loadersAlive, 1);
    QVERIFY(!io->currentInputHandler().isNull());
    QVERIFY(!io->isBusy());

    // The next load deletes the one left behind before it makes its own.
    int aliveDuringLoad = -1;
    // Read from inside the load, the count tells the order: the old loader deleted first and the
    // new one made gives 1, while an old one still present would give 2.
    LoaderDouble::action = [&aliveDuringLoad](S3DVisualizerScenario *) {
        aliveDuringLoad = g_loadersAlive;
        return true;
    };
    QVERIFY(io->loadScenario(QStringLiteral("b.config"), scenario));
    QCOMPARE(aliveDuringLoad, 1);
    QCOMPARE(g_loadersAlive, 0);
    QVERIFY(io->currentInputHandler().isNull());
}

void TestFileIO::noSecondLoadOrSaveInsideOne()
{
    S3DVisualizerScenario *scenario = openScenario();
    SFileIOHandler *io = SFileIOHandler::instance();
    QStringList status;
    SFileIOHandler::setStatusSink([&status](const QString &text) { status << text; });
    SFileIOHandler::setLoaderFactory([](const QString &path) { return new LoaderDouble(path); });
    SFileIOHandler::setWriterFactory([](const QString &n, const QString &o, S3DVisualizerScenario *s) {
        return new WriterDouble(n, o, s);
    });
    bool innerLoad = true, innerSave = true;
    QPointer<SFileInputHandler> running;
    // The action runs in the middle of the outer load and tries to start a load and a save from
    // there. Both must be turned away at once; an inner load that went ahead would run this same
    // action again without end.
    LoaderDouble::action = [&](S3DVisualizerScenario *s) {
        running = io->currentInputHandler();
        innerLoad = io->loadScenario(QStringLiteral("other.config"), s);
        innerSave = io->saveScenario(QStringLiteral("n.config"), QStringLiteral("n.config"), s, false);
        // The outer load returns this value, so the check on it below also proves that the running
        // loader was registered as the current one.
        return !running.isNull();
    };
    QVERIFY(io->loadScenario(QStringLiteral("a.config"), scenario));
    QVERIFY(!innerLoad);
    QVERIFY(!innerSave);
    // One text for the refused load and one for the refused save.
    QCOMPARE(status.size(), 2);
    QCOMPARE(status.first(), QStringLiteral("A scenario is being loaded or saved; please wait until it ends."));
    SFileIOHandler::setStatusSink([](const QString &) {});
}

void TestFileIO::realLoaderBuildsTheMap()
{
    S3DVisualizerScenario *scenario = openScenario();
    // Collects what the reader logs while the capture is alive.
    LogCapture log;
    SFileIOHandler::setLoaderFactory([](const QString &path) { return new InspectingLoader(path); });
    InspectingLoader::addresses.clear();
    QVERIFY(SFileIOHandler::instance()->loadScenario(dataDir() + QStringLiteral("/network.config"), scenario));
    QCOMPARE(InspectingLoader::addresses,
             (QStringList{QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2"), QStringLiteral("192.168.0.1"),
                          QStringLiteral("192.168.0.3"), QStringLiteral("192.168.0.20")}));
    // The shared parameter index is already empty when the real loader returns, so nothing of this
    // file can turn up in a later lookup.
    QCOMPARE(InspectingLoader::indexLeft, 0);

    // A side file that names a side file whose path is too long for its
    // buffer leaves the loader behind.
    QTemporaryDir dir;
    const QString sidePath = dir.filePath(QStringLiteral("side.app"));
    QFile side(sidePath);
    QVERIFY(side.open(QIODevice::WriteOnly));
    side.write("NODE-POSITION-FILE ");
    // With the suffix the name comes to 304 characters.
    side.write(QByteArray(300, 'a'));
    side.write(".pos\n");
    side.close();
    const QString path = dir.filePath(QStringLiteral("long.config"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("VERSION 5.1\nAPP-CONFIG-FILE ");
    file.write(QFile::encodeName(sidePath));
    file.write("\n");
    // Closing writes out the buffered text; the load below opens the file by its path and would
    // otherwise find it incomplete.
    file.close();
    // From here on the handler's own loader is used, not the inspecting one.
    SFileIOHandler::setLoaderFactory({});
    bool threw = false;
    try {
        SFileIOHandler::instance()->loadScenario(path, scenario);
    } catch (const SFileIOException &e) {
        // An exception with another code leaves this false, so the test fails on the wrong kind of
        // error as well.
        threw = e.code() == SFileIOException::CorruptFile;
    }
    QVERIFY(threw);
    QVERIFY(!SFileIOHandler::instance()->currentInputHandler().isNull());
    // The same handler must recover: with the failed loader still registered, a good file loads
    // and the pointer ends up null.
    QVERIFY(SFileIOHandler::instance()->loadScenario(dataDir() + QStringLiteral("/network.config"), scenario));
    QVERIFY(SFileIOHandler::instance()->currentInputHandler().isNull());
}

// Checks how lines are sorted into groups by name and which line number the index then holds for a
// name. The index belongs to the shared handler and not to the loader, so it is cleared before
// each fill and outlives the loader's block.
void TestFileIO::grouping()
{
    SFileIOHandler *io = SFileIOHandler::instance();
    {
        SFileInputHandler loader(QStringLiteral("x.config"));
        StoreBuilder::fill(loader.nodeInput(), {"B 1", "A 2", "B 3"});
        io->clearParameterIndex();
        QVERIFY(loader.groupLinesByName());
        QVERIFY(loader.buildParameterIndex());
        const NodeInput *s = loader.nodeInput();
        QCOMPARE(QByteArray(s->valueTexts[0]) + s->valueTexts[1] + s->valueTexts[2], QByteArray("231"));
        QCOMPARE(io->parameterIndexOf("A"), 0);
        QCOMPARE(io->parameterIndexOf("B"), 1);
    }
    {
        SFileInputHandler loader(QStringLiteral("x.config"));
        StoreBuilder::fill(loader.nodeInput(), {"SUBNET N8-1.0.0.0 { 1 }", "LINK N2-2.0.0.0 { 1, 2 }",
                                                "SUBNET N8-3.0.0.0 { 3 }", "IP-ADDRESS 1.0.0.9"});
        io->clearParameterIndex();
        loader.groupLinesByName();
        loader.buildParameterIndex();
        const NodeInput *s = loader.nodeInput();
        // IP-ADDRESS moves from last to first, while the SUBNET and LINK lines follow in file
        // order and are not gathered by name, so a LINK stays between its two SUBNET neighbours.
        QCOMPARE(QByteArray(s->parameterNames[0]), QByteArray("IP-ADDRESS"));
        QCOMPARE(QByteArray(s->valueTexts[1]), QByteArray("N8-1.0.0.0 { 1 }"));
        QCOMPARE(QByteArray(s->valueTexts[2]), QByteArray("N2-2.0.0.0 { 1, 2 }"));
        QCOMPARE(QByteArray(s->valueTexts[3]), QByteArray("N8-3.0.0.0 { 3 }"));
        QCOMPARE(io->parameterIndexOf("IP-ADDRESS"), 0);
        QCOMPARE(io->parameterIndexOf("LINK"), 2);
        QCOMPARE(io->parameterIndexOf("SUBNET"), 3);
    }
    io->clearParameterIndex();
    QCOMPARE(io->parameterIndexOf("SUBNET"), -1);
}

// Runs a failing save, a successful one and one with the real writer. The result must come from
// the writer, and the portable flag and busy cursor must last no longer than the save.
void TestFileIO::saveResult()
{
    S3DVisualizerScenario *scenario = openScenario();
    SFileIOHandler *io = SFileIOHandler::instance();
    SFileIOHandler::setWriterFactory([](const QString &n, const QString &o, S3DVisualizerScenario *s) {
        ++g_writersMade;
        return new WriterDouble(n, o, s);
    });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.config"));
    WriterDouble::result = false;
    QVERIFY(!io->saveScenario(path, path, scenario, true)); // a failed save is no save
    QVERIFY(WriterDouble::portableSeen);
    QVERIFY(WriterDouble::cursorSeen);
    // The cursor has to be restored after a failed save too, or the application would go on
    // looking busy.
    QVERIFY(!QGuiApplication::overrideCursor());
    WriterDouble::result = true;
    QVERIFY(io->saveScenario(path, path, scenario, false));
    QVERIFY(!WriterDouble::portableSeen);
    QVERIFY(!io->isPortableSave());
    QVERIFY(io->currentOutputHandler().isNull());

    // The real writer writes the file; its result says whether anything
    // was left out.
    SFileIOHandler::setWriterFactory({});
    LogCapture log;
    const bool saved = io->saveScenario(path, path, scenario, false);
    QVERIFY(QFile::exists(path));
    // The result is compared with the scenario's own flag, not with a fixed value, so the test
    // holds whether or not the writer left something out. The file must exist either way.
    QCOMPARE(saved, !scenario->isIncompleteSave());
}

void TestFileIO::saveWithoutScenario()
{
    g_writersMade = 0;
    SFileIOHandler::setWriterFactory([](const QString &n, const QString &o, S3DVisualizerScenario *s) {
        ++g_writersMade;
        return new WriterDouble(n, o, s);
    });
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("y.config"));
    // The old path is one whose side documents a moving save copies. The empty target folder
    // therefore shows that the refusal comes before the copying, not just before the writer.
    QVERIFY(!SFileIOHandler::instance()->saveScenario(target, dataDir() + QStringLiteral("/moving/x.config"), nullptr,
                                                     false));
    QCOMPARE(g_writersMade, 0);
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// old name, new name, README there before -> files in the new folder
void TestFileIO::movingSaveCopiesSideDocuments_data()
{
    QTest::addColumn<bool>("sameFolder");
    QTest::addColumn<QString>("oldPath");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("readmeThere");
    QTest::addColumn<QStringList>("files");

    const QString moving = dataDir() + QStringLiteral("/moving/x.config");
    // README keeps its name, while the statistics file takes the base name of the new scenario.
    // y.config is not expected, because the writer double creates no file.
    QTest::newRow("moves") << false << moving << "y.config" << false
                           << QStringList{"README", "y.expected.stat"};
    // The base name ends at the first dot: y.final.config gives y.expected.stat, not
    // y.final.expected.stat.
    QTest::newRow("several dots") << false << moving << "y.final.config" << false
                                  << QStringList{"README", "y.expected.stat"};
    QTest::newRow("no overwrite") << false << moving << "y.config" << true << QStringList{"README", "y.expected.stat"};
    // The old name is no path to a saved scenario, so there is nothing to copy and the save still
    // succeeds.
    QTest::newRow("never saved") << false << "untitled_3" << "y.config" << false << QStringList();
}

void TestFileIO::movingSaveCopiesSideDocuments()
{
    QFETCH(bool, sameFolder);
    QFETCH(QString, oldPath);
    QFETCH(QString, newName);
    QFETCH(bool, readmeThere);
    QFETCH(QStringList, files);
    Q_UNUSED(sameFolder);

    S3DVisualizerScenario *scenario = openScenario();
    SFileIOHandler::setWriterFactory([](const QString &n, const QString &o, S3DVisualizerScenario *s) {
        return new WriterDouble(n, o, s);
    });
    WriterDouble::result = true;
    QTemporaryDir dir;
    if (readmeThere) {
        QFile readme(dir.filePath(QStringLiteral("README")));
        QVERIFY(readme.open(QIODevice::WriteOnly));
        readme.write("mine\n");
    }
    QVERIFY(SFileIOHandler::instance()->saveScenario(dir.filePath(newName), oldPath, scenario, false));
    // The listing is sorted by name, so the expected lists have to be written in that order.
    QStringList present = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(present, files);
    if (readmeThere) {
        QFile readme(dir.filePath(QStringLiteral("README")));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        // The text written before the save must survive: a document already in the target folder
        // wins over the copy.
        QCOMPARE(readme.readAll(), QByteArray("mine\n"));
    }
    // Saving in place copies nothing.
    const QString inPlace = dataDir() + QStringLiteral("/moving/x.config");
    const QStringList before = QDir(dataDir() + QStringLiteral("/moving")).entryList(QDir::Files);
    // This save names the fixture in the source tree. The writer double leaves its content alone,
    // and the listing shows that no copies appeared beside it.
    QVERIFY(SFileIOHandler::instance()->saveScenario(inPlace, inPlace, scenario, false));
    QCOMPARE(QDir(dataDir() + QStringLiteral("/moving")).entryList(QDir::Files), before);
}

void TestFileIO::progressStep()
{
    SFileIOHandler *io = SFileIOHandler::instance();
    S3DVisualizerScenario *scenario = openScenario();
    // Both results fit 100 divided by one more than the number of items, so an empty scenario
    // gives 100 and no division by zero.
    io->computeProgressStep();
    QCOMPARE(io->progressStep(), 100.0f);
    for (int i = 0; i < 3; ++i)
        addDevice(scenario);
    // Three devices with one interface each, and the hidden point-to-point
    // subnet that adding the first device made.
    QCOMPARE(scenario->subnets().size(), 1);
    io->computeProgressStep();
    // Three devices, three interfaces and one subnet make 7 items, so the step is 100 / 8 = 12.5,
    // which a float holds exactly.
    QCOMPARE(io->progressStep(), float(100.0 / 8.0));
}

// entries (keyword=value@index), name, index -> found, value, entries left
void TestFileIO::variableLookups_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("left");

    QTest::newRow("trimmed both sides") << QStringList{" IP-ADDRESS =1.2.3.4@0"} << "IP-ADDRESS " << 0 << true
                                        << "1.2.3.4" << QStringList();
    QTest::newRow("case counts") << QStringList{"ip-address=1.2.3.4@0"} << "IP-ADDRESS" << 0 << false << ""
                                 << QStringList{"ip-address"};
    QTest::newRow("index counts") << QStringList{"IP-ADDRESS=1.2.3.4@1"} << "IP-ADDRESS" << 0 << false << ""
                                  << QStringList{"IP-ADDRESS"};
    // Only the first match is taken: the second X stays in the list, ahead of Y.
    QTest::newRow("first of two") << QStringList{"X=a@2", "X=b@2", "Y=c@2"} << "X" << 2 << true << "a"
                                  << QStringList{"X", "Y"};
}

void TestFileIO::variableLookups()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(bool, found);
    QFETCH(QString, value);
    QFETCH(QStringList, left);

    // The list merely borrows the pointers and this vector frees them, so taking an entry must
    // unlink it without deleting it.
    std::vector<std::unique_ptr<SModVariableEntry>> owned;
    QList<SModVariableEntry *> list;
    for (const QString &e : entries) {
        // The first equals sign and the last at sign are the separators, so a value may contain
        // either character. For X=a@2 they stand at 1 and 3, which gives keyword X, value a and
        // index 2.
        const int eq = e.indexOf(QLatin1Char('='));
        const int at = e.lastIndexOf(QLatin1Char('@'));
        owned.push_back(std::make_unique<SModVariableEntry>(e.left(eq), e.mid(eq + 1, at - eq - 1), e.mid(at + 1).toInt()));
        list << owned.back().get();
    }
    // The preset text shows that a failed lookup leaves the caller's string untouched.
    QString out = QStringLiteral("unchanged");
    QCOMPARE(SFileIOHandler::findVariableValue(list, name, qint16(index), out), found);
    QCOMPARE(out, found ? value : QStringLiteral("unchanged"));
    // Finding must not shorten the list; the take that follows is what removes the entry.
    QCOMPARE(list.size(), entries.size());
    out = QStringLiteral("unchanged");
    QCOMPARE(SFileIOHandler::takeVariableValue(list, name, qint16(index), out), found);
    QCOMPARE(out, found ? value : QStringLiteral("unchanged"));
    QStringList keywords;
    for (SModVariableEntry *e : list)
        keywords << e->keyword.trimmed();
    QCOMPARE(keywords, left);
}

void TestFileIO::formatIpv6_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("formatted");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("full form") << "2000:0:0:0:0:0:0:1" << "2000::1";
    QTest::newRow("already compressed") << "2000::1" << "2000::1";
    // Text that cannot be read as an IPv6 address comes back as it was given, not as an empty
    // string.
    QTest::newRow("refused whole stays") << "zz:qq" << "zz:qq";
    QTest::newRow("not IPv6") << "10.0.0.1" << "10.0.0.1";
}

void TestFileIO::formatIpv6()
{
    QFETCH(QString, text);
    QFETCH(QString, formatted);
    LogCapture log;
    QCOMPARE(SFileIOHandler::formatIpv6Address(text), formatted);
}

// Calls the release twice on one store: with true it empties just the side file stores, with false
// the store's own lines and side file names as well. The side store objects remain in place both
// times.
void TestFileIO::freeNodeInput()
{
    std::unique_ptr<NodeInput> store(IO_NewNodeInput(true));
    StoreBuilder::fill(store.get(), {"A 1", "B 2"});
    store->sideFileStores[0] = IO_NewNodeInput(false);
    StoreBuilder::fill(store->sideFileStores[0], {"C 3"});
    // Five characters and the terminator. It is allocated on the heap because the store takes it
    // over, and the second release sets the slot to null.
    store->sideFileNames[0] = new char[6];
    std::memcpy(store->sideFileNames[0], "c.app", 6);
    // The slots are filled by hand here, so the count has to be set by hand too.
    store->sideFileCount = 1;

    SFileIOHandler::freeNodeInput(store.get(), true);
    QCOMPARE(store->sideFileStores[0]->lineCount, 0);
    QVERIFY(!store->sideFileStores[0]->rawLines);
    QCOMPARE(store->lineCount, 2); // the store's own lines stay
    QVERIFY(store->sideFileNames[0]);

    SFileIOHandler::freeNodeInput(store.get(), false);
    QCOMPARE(store->lineCount, 0);
    QVERIFY(!store->parameterNames);
    QVERIFY(!store->sideFileNames[0]);
    QVERIFY(store->sideFileStores[0]); // released with the store
    QVERIFY(store->routerModelStore);
}

// code -> boxes, log line
void TestFileIO::exceptionHandling_data()
{
    // An icon of -1 stands for no message box, and an empty log text for no log line.
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("logged");
    QTest::newRow("corrupt") << 0 << int(QMessageBox::Critical) << "Bad or Corrupt File, Rolling Back Loading....";
    QTest::newRow("cancelled") << 1 << int(QMessageBox::Critical)
                               << "Progress is aborted by user, Rolling Back Loaded File....";
    QTest::newRow("silent") << 2 << -1 << "";
    // Here the exception's own message is logged and no box appears; corrupt and cancelled show it
    // in a box and log a fixed text instead.
    QTest::newRow("output window") << 3 << -1 << "the message";
    QTest::newRow("warn") << 4 << int(QMessageBox::Warning) << "";
    QTest::newRow("other") << 7 << -1 << "";
}

void TestFileIO::exceptionHandling()
{
    QFETCH(int, code);
    QFETCH(int, icon);
    QFETCH(QString, logged);
    // The lines go to the visualizer's error log.
    const S3DGui *gui = SVisualizerApp::instance()->gui();
    QVERIFY(gui);
    // The log keeps growing from row to row, so only lines after this position belong to the
    // current one.
    const qsizetype mark = gui->errorLogMessages().size();
    m_boxes->clear();
    // handle() is called on an exception that was never thrown, and it answers false for each code
    // in the table.
    QVERIFY(!SFileIOException(QStringLiteral("the message"), code).handle());
    QCOMPARE(m_boxes->boxes().size(), icon < 0 ? 0 : 1);
    if (icon >= 0) {
        QCOMPARE(int(m_boxes->boxes().first().icon), icon);
        QCOMPARE(m_boxes->boxes().first().title, QStringLiteral("Kelio"));
        QCOMPARE(m_boxes->boxes().first().text, QStringLiteral("the message"));
    }
    QCOMPARE(gui->errorLogMessages().mid(mark), logged.isEmpty() ? QStringList() : QStringList{logged});
}

// Builds a chain of three devices, a to b to c, and looks up interfaces and networks by their
// address text. The middle device has an interface on both links, so a lookup has to pick the
// right link as well as the right end.
void TestFileIO::addressServices()
{
    LogCapture log;
    S3DVisualizerScenario *scenario = openScenario();
    SNode3D *a = addDevice(scenario);
    SNode3D *b = addDevice(scenario);
    SNode3D *c = addDevice(scenario);
    SLink3D *ab = linkDevices(scenario, a, b);
    SLink3D *bc = linkDevices(scenario, b, c);
    QVERIFY(ab->sourceInterface() && ab->destinationInterface());
    SFileIOHandler *io = SFileIOHandler::instance();
    const QList<SLink3D *> links{ab, bc};

    // Source before destination, links in order.
    const QString bAddress = ab->destinationInterface()->ipv4Address();
    // An empty address would make the lookups below meaningless.
    QVERIFY(!bAddress.isEmpty());
    QCOMPARE(io->findComponentByAddress(links, bAddress).data(), ab->destinationInterface());
    // Surplus zeros read as the same address.
    QStringList parts = bAddress.split(QLatin1Char('.'));
    // A part such as 1 becomes 001. The text no longer equals the stored one, so the match has to
    // be made on the value of the address.
    for (QString &p : parts)
        p = QStringLiteral("00") + p;
    QCOMPARE(io->findComponentByAddress(links, parts.join(QLatin1Char('.'))).data(), ab->destinationInterface());
    // A text the reader refuses matches nothing.
    QVERIFY(io->findComponentByAddress(links, QStringLiteral("a.b.c.d")).isNull());
    QVERIFY(io->findComponentByAddress(links, QStringLiteral("1.2.3.4")).isNull());
    const QString v6 = bc->destinationInterface()->ipv6Address();
    // The IPv6 lookup is checked only if the interface has such an address.
    if (!v6.isEmpty())
        QCOMPARE(io->findComponentByAddress(links, v6).data(), bc->destinationInterface());

    // The LINK line's address part.
    const QString text = linkNetworkAddressText(ab);
    QVERIFY2(text.startsWith(QLatin1Char('N')), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral(" { %1, %2 }").arg(a->id()).arg(b->id())), qPrintable(text));

    // Networks found whatever the letter case.
    SSubnetAddress *network = ab->linkAddress();
    QVERIFY(network);
    // Pointers are compared, so the lookup must return the very object the link uses and not an
    // equal copy.
    QCOMPARE(io->getCorrectSubnetAddress(network->ipv4Address(), network->mask()), network);
    QCOMPARE(io->getCorrectSubnetAddress(network->ipv6Address().toUpper(), network->prefixLength()), network);
    QVERIFY(!io->getCorrectSubnetAddress(QStringLiteral("1.2.3.0"), QStringLiteral("255.255.255.0")));
}

// The cursor checks need a GUI application, so a main without one would not do here.
QTEST_MAIN(TestFileIO)
#include "tst_fileio.moc"
