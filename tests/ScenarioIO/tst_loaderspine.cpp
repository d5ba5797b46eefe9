/*
 * Drives the scenario loader both as a whole and stage by stage, and compares what reaches the
 * scenario, the error log, the message boxes and the status line. Whole loads go through
 * SFileIOHandler::loadScenario(), while stage tests get a prepared loader from spineLoader() or
 * fill a line store themselves and call one loader method. The parameter index, the application
 * object, the simulator answer and the environment variables are shared by the whole process, so
 * init() and cleanup() reset them around each test function and data row. Log checks take the size
 * of the error log as a mark before the action and look only at lines added after it.
 */
#include "support/TestSupport.h"
#include "support/Conditions.h"

#include "ConfigFileParser/AddressMap.h"
#include "ConfigFileParser/LogCapture.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/StoreBuilder.h"
#include "Manager/SMessageBox.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Terrain/SDemReader.h"
#include "Visualizer/Terrain/SDtedTerrain.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/SNodeGroup.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Wizards/SKelioAdvancedEmulationWidget.h"
#include "Wizards/SKelioEmulationData.h"
#include "Wizards/SKelioVirtualNodeMappingWidget.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <unistd.h>

namespace {

// The macro has to expand to a string literal, because it is joined to the rest of the path at
// compile time.
QString spineDataDir()
{
    return QStringLiteral(KELIO_TEST_DATA_DIR "/ScenarioIO/data/spine");
}

// Replaces any earlier content and returns the path whether or not the file could be opened, so a
// call can stand where a path is wanted. The file closes when the function returns, which puts the
// bytes on disk before a loader reads them.
QString spineWrite(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
    return path;
}

QStringList spineErrorLog()
{
    // Without a GUI object the log reads as empty, so a mark taken then is 0 instead of a null
    // access.
    S3DGui *gui = SVisualizerApp::instance()->gui();
    return gui ? gui->errorLogMessages() : QStringList();
}

// The error-log lines written since a mark.
QStringList spineLogSince(qsizetype mark)
{
    // A mark equal to the current size gives an empty list, which is how a test sees that nothing
    // new was logged.
    return spineErrorLog().mid(mark);
}

// A loader bound to a scenario whose store, index and address map hold
// lines, as the load sequence leaves them after its address step.
std::unique_ptr<SFileInputHandler> spineLoader(S3DVisualizerScenario *scenario, const QStringList &lines,
                                               const QString &path = QStringLiteral("lines.config"))
{
    auto loader = std::make_unique<SFileInputHandler>(path);
    loader->attachScenario(scenario);
    // The order matters: grouping rearranges the stored lines, and the index records their
    // positions, so it can only be built afterwards.
    StoreBuilder::fill(loader->nodeInput(), lines);
    loader->groupLinesByName();
    // The index sits in the SFileIOHandler singleton, not in the loader, so entries of an earlier
    // loader have to go before this one adds its own.
    SFileIOHandler::instance()->clearParameterIndex();
    loader->buildParameterIndex();
    AddressMapNodeList ids;
    // The loader hands out its address map as const, hence the cast to fill it in place. The id
    // list is needed for the call only and is dropped on return.
    AddressMap_Build(loader->nodeInput(), &ids, const_cast<AddressMap *>(&loader->addressMap()));
    return loader;
}

// Records the load steps while it lives.
class SpineStepRecorder
{
public:
    SpineStepRecorder()
    {
        // Installing a recorder returns the one it replaces, which is kept for the destructor. The
        // lambda holds this object's address, so the recorder must stay in place while it is
        // installed.
        m_previous = SFileInputHandler::setStepRecorder([this](int step) { steps.append(step); });
    }
    // Putting the former recorder back keeps later loads from calling into an object that no
    // longer exists.
    ~SpineStepRecorder() { SFileInputHandler::setStepRecorder(m_previous); }
    QList<int> steps;

private:
    SFileInputHandler::StepRecorder m_previous;
};

} // namespace

class TestLoaderSpine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadSequence();
    void missingFile();
    void scenarioLevelStopsTheLoad_data();
    void scenarioLevelStopsTheLoad();
    void cancellationRollsBack();
    void corruptAddressRollsBack();
    void handleByCode_data();
    void handleByCode();

    void preParse_data();
    void preParse();
    void preParseAskedOncePerRun();
    void capabilityInAnyCase();

    void groupingAndInstances();
    void groupingOfALargeStore();

    void componentStatements();
    void quotedTokens_data();
    void quotedTokens();
    void routerHierarchiesAndLinks();

    void scenarioLevel_data();
    void scenarioLevel();
    void terrainFiles();
    void coordinates();
    void terrainInitialize_data();
    void terrainInitialize();
    void terrainReaders();

    void emulationSettings();

private:
    // Held by pointer so that both are made in initTestCase(), ahead of the first use of the
    // application object there, and not together with the test object.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    // Directory the run started in; cleanup() returns to it after tests that move elsewhere.
    QString m_savedCurrent;
    // Status texts in the order they were shown, appended by the sink that initTestCase() installs
    // and emptied by init() before each test.
    QStringList m_status;
};

void TestLoaderSpine::initTestCase()
{
    // The temporary home and the box recorder are in place before SVisualizerApp::instance() is
    // first called here, so whatever that call reads or shows already meets them.
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    SVisualizerApp::instance();
    // One sink serves the whole run, so the texts of different tests are kept apart only by the
    // clear() in init().
    SFileIOHandler::setStatusSink([this](const QString &text) { m_status.append(text); });
    m_savedCurrent = QDir::currentPath();
}

// Qt Test calls this before each test function, and before each row of a data-driven one, so no
// row sees the boxes, status texts or simulator answer of the row before.
void TestLoaderSpine::init()
{
    // No simulator unless a test installs one.
    qputenv("KELIO_HOME", QByteArray("/nonexistent-kelio-home"));
    // The answer to the simulator query is remembered for the process. Without the reset, a test
    // that points KELIO_HOME at its own simulator could be given the answer found for another.
    SFileInputHandler::resetMiniParserAnswer();
    // Undoes the value of 300 that the slow row of preParse() sets.
    SFileInputHandler::setPreParseTimeout(30000);
    m_boxes->clear();
    m_status.clear();
}

// Runs after a failed test too, so a check that returns early cannot leave a scenario open, a
// changed directory or batch mode behind for the next one.
void TestLoaderSpine::cleanup()
{
    KelioTest::closeAll();
    SFileIOHandler::instance()->clearParameterIndex();
    QDir::setCurrent(m_savedCurrent);
    // The simulator's pre-parse writes beside the scenario: only the tests
    // that load from a temporary folder let it run.
    qputenv("KELIO_STANDIN_PREPARSE", "off");
    qunsetenv("KELIO_STANDIN_LOG");
    // handleByCode() switches batch mode on in some rows; left on, it would keep later tests from
    // seeing their message boxes.
    if (S3DGui *gui = SVisualizerApp::instance()->gui())
        gui->setBatchMode(false);
}

void TestLoaderSpine::loadSequence()
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    // Created after the scenario is opened, so the list holds the steps of the load alone.
    SpineStepRecorder recorder;
    QVERIFY(SFileIOHandler::instance()->loadScenario(spineDataDir() + QStringLiteral("/sequence.config"), scenario));
    QList<int> all;
    for (int step = 1; step <= 26; ++step)
        all.append(step);
    // Comparing the full lists proves the order as well as the number: a step skipped, repeated or
    // run out of turn among the 26 makes them differ.
    QCOMPARE(recorder.steps, all);
    QVERIFY(scenario->isLoadedFromFile());
    // The index only serves a running load; a finished one leaves it empty.
    QCOMPARE(SFileIOHandler::instance()->parameterIndexCount(), 0);
    QVERIFY(!m_status.isEmpty());
    // The last text sent is empty, which means the load wipes its progress message when it is
    // done.
    QCOMPARE(m_status.last(), QString());
    QVERIFY(m_status.contains(QStringLiteral("Loading: \t Mapping network addressing information.")));
    QVERIFY(m_status.contains(QStringLiteral("Loading: \t Generating hierarchy and components relation.")));
    QCOMPARE(scenario->configGlobal()->seed(), 7);
    // Once loadScenario() has returned, no loader may remain registered as the current one.
    QVERIFY(SFileIOHandler::instance()->currentInputHandler().isNull());
}

void TestLoaderSpine::missingFile()
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    // Set beforehand so that the check further down proves the failed load clears the flag; a
    // scenario whose flag was already false would pass without that.
    scenario->setLoadedFromFile(true);
    SpineStepRecorder recorder;
    const qsizetype mark = spineErrorLog().size();
    const QString path = spineDataDir() + QStringLiteral("/no-such.config");
    QVERIFY(!SFileIOHandler::instance()->loadScenario(path, scenario));
    // Step 5 is the last one announced, so none of the remaining 21 steps runs for a file that
    // cannot be opened.
    QCOMPARE(recorder.steps, (QList<int>{1, 2, 3, 4, 5}));
    // The keyword reader names the file it cannot open, then the loader
    // reports the failed load.
    QCOMPARE(spineLogSince(mark), (QStringList{QStringLiteral("ERROR: Can't open input file: %1").arg(path),
                                               QStringLiteral("Can't open input file '%1'").arg(path)}));
    QVERIFY(!scenario->isLoadedFromFile());
    QCOMPARE(SFileIOHandler::instance()->parameterIndexCount(), 0);
}

void TestLoaderSpine::scenarioLevelStopsTheLoad_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("message");
    // The lower-case word is the fault here. scenarioLevel_data() shows GRID accepted in capitals,
    // and uniform accepted in lower case, so case tolerance differs from word to word.
    QTest::newRow("placement") << QByteArray("NODE-PLACEMENT grid") << "ERROR: Invalid NODE-PLACEMENT information.";
    // Only the exact capitals count for this key; scenarioLevel_data() has the accepted YES.
    QTest::newRow("ground mobility") << QByteArray("MOBILITY-GROUND-NODE yes")
                                     << "ERROR: Invalid MOBILITY-GROUND-NODE. Should be YES | NO.";
}

void TestLoaderSpine::scenarioLevelStopsTheLoad()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // The bad line comes before a COMPONENT statement that would add a hierarchy, which lets the
    // test see whether the load went on past the error.
    const QString path = spineWrite(dir.filePath(QStringLiteral("stop.config")),
                                    "VERSION 5.1\n" + line + "\nCOMPONENT 4 {1} 0 0 0 0 0 0 0\n");
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    // Counted after opening, because the scenario already has its root hierarchy; the load must
    // leave this number as it is.
    const qsizetype hierarchies = scenario->hierarchies().size();
    SpineStepRecorder recorder;
    const qsizetype mark = spineErrorLog().size();
    QVERIFY(!SFileIOHandler::instance()->loadScenario(path, scenario));
    // The scenario-level parameters are judged in step 10, and a refusal there ends the load, so
    // nothing later may be recorded.
    QCOMPARE(recorder.steps.last(), 10);
    QVERIFY(spineLogSince(mark).contains(message));
    QCOMPARE(scenario->hierarchies().size(), hierarchies);
    QCOMPARE(SFileIOHandler::instance()->parameterIndexCount(), 0);
}

void TestLoaderSpine::cancellationRollsBack()
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SNode3D *device = KelioTest::addDevice(scenario);
    // These values exist before the load. The checks below expect them gone, so the rollback
    // empties the device and the scenario-level element entirely and does not just take back what
    // the load added.
    device->addVariable(QStringLiteral("HOSTNAME"), QStringLiteral("kept?"));
    scenario->configGlobal()->addVariable(QStringLiteral("EXPERIMENT-NAME"), QStringLiteral("before"));
    SHierarchy *root = scenario->rootHierarchy();
    // Remembered because the root hierarchy is the exception: its parameters have to survive the
    // rollback.
    const qsizetype rootParameters = root->variables().size();
    // Both checks guard the test itself, since without parameters at the start the later
    // comparisons would hold for a rollback that did nothing.
    QVERIFY(rootParameters > 0);
    QVERIFY(!device->variables().isEmpty());

    // Raising the flag before the load makes the cancellation repeatable, with no timing or second
    // thread involved.
    scenario->setLoadAborted(true);
    const QString path = spineDataDir() + QStringLiteral("/sequence.config");
    const qsizetype mark = spineErrorLog().size();
    // Stays -1 if nothing is thrown, and the comparison with CancelledByUser then fails, so a load
    // that returns normally cannot pass.
    int code = -1;
    QString message;
    // A cancelled load leaves loadScenario() by an exception, unlike a corrupt file, for which it
    // returns false. The caller is the one who calls handle() on it.
    try {
        SFileIOHandler::instance()->loadScenario(path, scenario);
    } catch (const SFileIOException &e) {
        code = e.code();
        message = e.message();
        // handle() does the reporting and returns false. It is called inside the catch block, so
        // the box and the log line tested below exist by then.
        QVERIFY(!e.handle());
    }
    QCOMPARE(code, int(SFileIOException::CancelledByUser));
    QCOMPARE(message, QStringLiteral("File loading aborted. Rolling Back File: %1").arg(path));
    // Exactly one box: a second one would mean that the cancellation is reported twice on its way
    // out.
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().first().text, message);
    QCOMPARE(m_boxes->boxes().first().icon, QMessageBox::Critical);
    QVERIFY(spineLogSince(mark).contains(QStringLiteral("Progress is aborted by user, Rolling Back Loaded File....")));
    QVERIFY(device->variables().isEmpty());
    QVERIFY(scenario->configGlobal()->variables().isEmpty());
    QList<SInterface *> interfaces;
    // Appends the device's interfaces to the list, because their parameters have to be emptied
    // along with those of the device.
    device->collectInterfaces(interfaces);
    for (SInterface *interface : std::as_const(interfaces))
        QVERIFY(interface->variables().isEmpty());
    QCOMPARE(root->variables().size(), rootParameters);
    // The exception must not leave the abandoned loader registered, or the next load would find
    // it.
    QVERIFY(SFileIOHandler::instance()->currentInputHandler().isNull());

    // The next load deletes nothing twice and runs.
    scenario->setLoadAborted(false);
    QVERIFY(SFileIOHandler::instance()->loadScenario(path, scenario));
}

void TestLoaderSpine::corruptAddressRollsBack()
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    const qsizetype mark = spineErrorLog().size();
    // The same rollback ends in a return value here: the load handles its own exception, shows the
    // one box checked below and gives false.
    QVERIFY(!SFileIOHandler::instance()->loadScenario(spineDataDir() + QStringLiteral("/corrupt.config"), scenario));
    QVERIFY(spineLogSince(mark).contains(QStringLiteral("Bad or Corrupt File, Rolling Back Loading....")));
    QCOMPARE(m_boxes->boxes().size(), 1);
    QVERIFY(SFileIOHandler::instance()->currentInputHandler().isNull());
    QCOMPARE(SFileIOHandler::instance()->parameterIndexCount(), 0);
    // The loader was left once; another load works.
    QVERIFY(SFileIOHandler::instance()->loadScenario(spineDataDir() + QStringLiteral("/sequence.config"), scenario));
}

// The rows pin down the numeric codes: 0 corrupt, 1 cancelled, 2 silent, 3 log only, 4 warning
// box. Outside batch mode 0 and 4 show a box; in batch mode the box is replaced by its text in the
// log.
void TestLoaderSpine::handleByCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<QStringList>("logged");
    const QString text = QStringLiteral("the message");
    // A number outside the known range is swallowed without a box or a log line.
    QTest::newRow("unknown code") << 7 << false << 0 << QStringList();
    QTest::newRow("silent") << 2 << false << 0 << QStringList();
    QTest::newRow("report") << 3 << false << 0 << QStringList{text};
    QTest::newRow("warning box") << 4 << false << 1 << QStringList();
    QTest::newRow("corrupt") << 0 << false << 1 << QStringList{"Bad or Corrupt File, Rolling Back Loading...."};
    // In batch mode the message itself is logged first and the rollback notice second; outside it
    // the box carries the message and only the notice is logged.
    QTest::newRow("corrupt in batch") << 0 << true << 0
                                      << QStringList{text, "Bad or Corrupt File, Rolling Back Loading...."};
    QTest::newRow("cancelled in batch") << 1 << true << 0
                                        << QStringList{text, "Progress is aborted by user, Rolling Back Loaded File...."};
    QTest::newRow("warning in batch") << 4 << true << 0 << QStringList{text};
}

void TestLoaderSpine::handleByCode()
{
    QFETCH(int, code);
    QFETCH(bool, batch);
    QFETCH(int, boxes);
    QFETCH(QStringList, logged);
    // Has to be set before handle() runs, as that is where the choice between box and log is made;
    // cleanup() turns it off again.
    SVisualizerApp::instance()->gui()->setBatchMode(batch);
    const qsizetype mark = spineErrorLog().size();
    // The result is false for each code in the table, so callers can return it directly as the
    // outcome of a failed load.
    QVERIFY(!SFileIOException(QStringLiteral("the message"), code).handle());
    QCOMPARE(m_boxes->boxes().size(), boxes);
    QCOMPARE(spineLogSince(mark), logged);
}

void TestLoaderSpine::preParse_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("futureScenario");
    QTest::addColumn<bool>("preParsed");
    QTest::newRow("output read") << QByteArray() << "scenario.config" << false << true;
    QTest::newRow("failing simulator") << QByteArray("fail") << "scenario.config" << false << false;
    QTest::newRow("no output written") << QByteArray("silent") << "scenario.config" << false << false;
    QTest::newRow("too slow") << QByteArray("slow") << "scenario.config" << false << false;
    // The scenario is given a modification time one hour ahead, so even a freshly written output
    // looks out of date and is refused.
    QTest::newRow("output older than the scenario") << QByteArray() << "scenario.config" << true << false;
    // A name that already begins with a dot keeps the loader on the scenario file, although the
    // simulator works normally in this row.
    QTest::newRow("dot-named scenario") << QByteArray() << ".hidden.config" << false << false;
}

void TestLoaderSpine::preParse()
{
    QFETCH(QByteArray, mode);
    QFETCH(QString, name);
    QFETCH(bool, futureScenario);
    QFETCH(bool, preParsed);
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    // cleanup() leaves this variable at "off", so it has to be removed for the simulator to
    // answer; a mode of the row is set only after the capability check.
    qunsetenv("KELIO_STANDIN_PREPARSE");
    QString executable;
    // The executable found is returned through the argument and doubles as the failure text.
    QVERIFY2(SFileInputHandler::miniParserExists(executable), qPrintable(executable));
    if (!mode.isEmpty())
        qputenv("KELIO_STANDIN_PREPARSE", mode);
    QTemporaryDir dir;
    // One # starts a comment and the other stands inside quotes; the expected output further down
    // drops the first with the blank before it and keeps the second.
    const QString path = spineWrite(dir.filePath(name), "VERSION 5.1 # comment\nEXPERIMENT-NAME \"a#b\"\nSEED 3\n");
    // An output left from an earlier run must not pass for this one's.
    spineWrite(dir.filePath(QLatin1Char('.') + name), "STALE 1\n");
    if (futureScenario) {
        QFile file(path);
        // The file is opened for writing because setFileTime() works only on an open file.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
    }
    const QString log = dir.filePath(QStringLiteral("standin.log"));
    qputenv("KELIO_STANDIN_LOG", QFile::encodeName(log));
    // The slow row gets a short limit so that the simulator runs out of it; the others keep the
    // normal one.
    SFileInputHandler::setPreParseTimeout(mode == "slow" ? 300 : 30000);

    const qsizetype mark = spineErrorLog().size();
    // Kept on the heap so the loader can be destroyed in the middle of the test. The constructor
    // alone runs the pre-parse, as its result is tested straight afterwards.
    auto owned = std::make_unique<SFileInputHandler>(path);
    SFileInputHandler &loader = *owned;
    QCOMPARE(loader.usesPreParsedFile(), preParsed);
    // On success the loader reads the output, named after the scenario with a dot in front:
    // scenario.config becomes .scenario.config in the same folder. Otherwise the path stays as it
    // was given.
    QCOMPARE(loader.configFilePath(), preParsed ? dir.filePath(QLatin1Char('.') + name) : path);
    // A stand-in killed for being slow may not have reached its log yet on a busy machine.
    if (mode != "slow") {
        QFile logFile(log);
        QVERIFY(logFile.open(QIODevice::ReadOnly));
        QVERIFY(logFile.readAll().contains("-onlymini"));
    }
    if (preParsed) {
        QFile output(loader.configFilePath());
        QVERIFY(output.open(QIODevice::ReadOnly));
        // Comparing the content also rules out the stale file written earlier, which had the same
        // name.
        QCOMPARE(output.readAll(), QByteArray("VERSION 5.1\nEXPERIMENT-NAME \"a#b\"\nSEED 3\n"));
    } else if (!name.startsWith(QLatin1Char('.'))) {
        // A refused pre-parse is explained in one log line that names the scenario. The dot-named
        // row is left out of this check.
        QCOMPARE(spineLogSince(mark).size(), 1);
        QVERIFY(spineLogSince(mark).first().startsWith(QStringLiteral("Pre-parse of %1 not used: ").arg(path)));
    }
    // The pre-parse output serves this load only: none is left beside the
    // scenario once the loader is gone.
    owned.reset();
    // Dot files are listed only with the Hidden flag. The check covers the refused rows too, so
    // the stale output has to disappear even when the simulator wrote nothing new.
    QStringList left = QDir(dir.path()).entryList({QStringLiteral(".*.config")}, QDir::Files | QDir::Hidden);
    // The dot-named scenario matches the filter itself and is meant to stay, so it is taken out
    // before the list must be empty.
    left.removeAll(name);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
}

void TestLoaderSpine::preParseAskedOncePerRun()
{
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    qunsetenv("KELIO_STANDIN_PREPARSE");
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("standin.log"));
    qputenv("KELIO_STANDIN_LOG", QFile::encodeName(log));
    const QString path = spineWrite(dir.filePath(QStringLiteral("twice.config")), "VERSION 5.1\n");
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    // Two loads of one file: the question whether the simulator can pre-parse is put once and its
    // answer kept, while the pre-parse itself runs for each load. init() has cleared the kept
    // answer, so the count starts afresh.
    QVERIFY(SFileIOHandler::instance()->loadScenario(path, scenario));
    QVERIFY(SFileIOHandler::instance()->loadScenario(path, scenario));
    QFile logFile(log);
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    const QByteArray text = logFile.readAll();
    QCOMPARE(text.count("-checkmini"), 1);
    QCOMPARE(text.count("-onlymini"), 2);
}

void TestLoaderSpine::capabilityInAnyCase()
{
    // A simulator of this installation that answers in lower case.
    QTemporaryDir home;
    // The script has to be bin/kelio below KELIO_HOME, since that is where the capability check
    // finds the executable.
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("bin")));
    // Asked with -checkmini, the script answers in lower case. Otherwise it takes its first
    // argument as the scenario name and writes a file of that name with a dot in front into its
    // working directory.
    const QString script = spineWrite(home.filePath(QStringLiteral("bin/kelio")),
                                      "#!/bin/sh\nif [ \"$1\" = -checkmini ]; then echo 'config parse enabled'; "
                                      "else printf 'VERSION 5.1\\n' > \".$1\"; fi\n");
    // A newly written file has no execute permission, and without it the script could not be
    // started.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("KELIO_HOME", QFile::encodeName(home.path()));
    QString executable;
    QVERIFY(SFileInputHandler::miniParserExists(executable));
    QCOMPARE(executable, QFileInfo(script).absoluteFilePath());
    // A disk that takes no more bytes, whatever the user's rights: the
    // simulator cannot write its output, the scenario is read.
    QTemporaryDir dir;
    const QString path = spineWrite(dir.filePath(QStringLiteral("ro.config")), "VERSION 5.1\n");
    // An optional lets the loader be built inside the block below and still be there after it,
    // when the disk accepts bytes again and the checks run.
    std::optional<SFileInputHandler> loader;
    {
        KelioTest::FullDisk full;
        // The pre-parse happens in this constructor call, so only this call needs the full disk.
        loader.emplace(path);
    }
    QVERIFY(!loader->usesPreParsedFile());
    QCOMPARE(loader->configFilePath(), path);
}

void TestLoaderSpine::groupingAndInstances()
{
    SFileIOHandler *io = SFileIOHandler::instance();
    SFileInputHandler loader(QStringLiteral("x.config"));
    // Traced through: the names sort to A, B, subnet, subnet. The [2] is no part of the name B,
    // and of the two subnet lines the later one, with value 4, comes first at position 2.
    StoreBuilder::fill(loader.nodeInput(), {"subnet 1", "B[2] 2", "A 3", "subnet 4"});
    io->clearParameterIndex();
    loader.groupLinesByName();
    loader.buildParameterIndex();
    const NodeInput *s = loader.nodeInput();
    // Lower-case "subnet" is an ordinary name: sorted, later line first.
    QCOMPARE(QByteArray(s->parameterNames[0]) + s->parameterNames[1] + s->parameterNames[2] + s->parameterNames[3],
             QByteArray("ABsubnetsubnet"));
    QCOMPARE(QByteArray(s->valueTexts[2]), QByteArray("4"));
    // The index gives the first position of a run of equal names, here the line that came last in
    // the file.
    QCOMPARE(io->parameterIndexOf("subnet"), 2);
    QCOMPARE(s->instanceIndexes[0], -1);
    // With true the instances stay unset at -1; only the call with false fills them in. A carries
    // no index and gets 0, while B[2] gets 2.
    loader.intializeNodeInputInstances(true);
    QCOMPARE(s->instanceIndexes[0], -1);
    loader.intializeNodeInputInstances(false);
    QCOMPARE(s->instanceIndexes[0], 0);
    QCOMPARE(s->instanceIndexes[1], 2);
}

void TestLoaderSpine::groupingOfALargeStore()
{
    // Names that are prefixes of others, differ in case or use a byte past
    // 127, in a shuffled order: the grouped store must equal a plain sort by
    // byte order with the later line first, the declaration lines then
    // filling their places in file order.
    const QStringList names = {QStringLiteral("A"),        QStringLiteral("AB"),    QStringLiteral("B"),
                               QStringLiteral("a"),        QStringLiteral("\u00e9X"), QStringLiteral("KEY-1"),
                               QStringLiteral("KEY-10"),   QStringLiteral("KEY-2"), QStringLiteral("SUBNET"),
                               QStringLiteral("LINK"),     QStringLiteral("ATM-LINK")};
    QStringList lines;
    // A fixed start value gives the same sequence on each run, so a failure can be repeated.
    quint32 seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        // Unsigned arithmetic wraps around by definition, so the overflow is intended. The upper
        // half of the number picks one of the eleven names, and the running value i makes each
        // line recognisable after sorting.
        seed = seed * 1103515245u + 12345u;
        lines.append(names.at(int((seed >> 16) % quint32(names.size()))) + QLatin1Char(' ') + QString::number(i));
    }
    SFileIOHandler *io = SFileIOHandler::instance();
    SFileInputHandler loader(QStringLiteral("x.config"));
    StoreBuilder::fill(loader.nodeInput(), lines);
    const NodeInput *s = loader.nodeInput();
    // Guards the loops below, which would compare little or nothing if the store had taken in only
    // a few lines.
    QVERIFY(s->lineCount > 2900);

    struct Line
    {
        QByteArray name;
        QByteArray value;
    };
    // Names and values are copied out here because the grouping rearranges the store's own arrays.
    QList<Line> before;
    for (int i = 0; i < s->lineCount; ++i)
        before.append({QByteArray(s->parameterNames[i]), QByteArray(s->valueTexts[i])});
    // These three names are placed by a rule of their own, so the expected order treats them apart
    // from the rest.
    auto isDeclaration = [](const QByteArray &name) {
        return name == "SUBNET" || name == "LINK" || name == "ATM-LINK";
    };
    QList<int> order(before.size());
    std::iota(order.begin(), order.end(), 0);
    // strcmp() compares bytes as unsigned values, which puts KEY-1 before KEY-10 before KEY-2,
    // capitals before small letters and the accented name last. For equal names the larger index
    // goes first, so the later line leads.
    std::stable_sort(order.begin(), order.end(), [&before](int a, int b) {
        const int c = std::strcmp(before.at(a).name.constData(), before.at(b).name.constData());
        return c != 0 ? c < 0 : a > b;
    });
    QList<Line> expected;
    qsizetype nextDeclaration = 0;
    QList<Line> declarations;
    for (const Line &line : std::as_const(before))
        if (isDeclaration(line.name))
            declarations.append(line);
    // Sorting decides which places belong to declaration lines, but they are handed out in file
    // order. If the first declaration in the file is a SUBNET, it lands in the first such place,
    // even though ATM-LINK sorts earlier.
    for (int i : std::as_const(order))
        expected.append(isDeclaration(before.at(i).name) ? declarations.at(nextDeclaration++) : before.at(i));

    io->clearParameterIndex();
    loader.groupLinesByName();
    loader.buildParameterIndex();
    for (int i = 0; i < s->lineCount; ++i) {
        QCOMPARE(QByteArray(s->parameterNames[i]), expected.at(i).name);
        QCOMPARE(QByteArray(s->valueTexts[i]), expected.at(i).value);
        // Declaration lines share their places, so only the other names'
        // runs are whole.
        if (!isDeclaration(expected.at(i).name) && (i == 0 || expected.at(i - 1).name != expected.at(i).name))
            QCOMPARE(io->parameterIndexOf(s->parameterNames[i]), i);
    }
}

void TestLoaderSpine::componentStatements()
{
    QDir::setCurrent(spineDataDir());
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    const QString path = spineDataDir() + QStringLiteral("/component.config");
    auto loader = std::make_unique<SFileInputHandler>(path);
    loader->attachScenario(scenario);
    // The file is read straight into the store, without an address map, because only the component
    // statements are under test.
    QVERIFY(IO_CacheConfigurationFile(loader->nodeInput(), QFile::encodeName(path).constData()));
    loader->groupLinesByName();
    SFileIOHandler::instance()->clearParameterIndex();
    loader->buildParameterIndex();
    loader->parseComponentStatement();

    // The list holds guarded pointers that turn null when a hierarchy is deleted, so each one is
    // tested before its id is read. An unknown id gives null.
    auto byId = [scenario](int id) -> SHierarchy * {
        for (const QPointer<SHierarchy> &h : scenario->hierarchies()) {
            if (h && h->id() == id)
                return h;
        }
        return nullptr;
    };
    SHierarchy *root = scenario->rootHierarchy();
    SHierarchy *ten = byId(10);
    SHierarchy *two = byId(2);
    SHierarchy *three = byId(3);
    SHierarchy *twelve = byId(12);
    // The pointers are used without further tests from here on, so a hierarchy that was not
    // created has to stop the test at this point.
    QVERIFY(ten && two && three && twelve);
    QVERIFY(!byId(20));
    QCOMPARE(loader->asNumberLines().size(), 2);

    // Children adopted whichever statement comes first in text order.
    QCOMPARE(two->parentHierarchy(), ten);
    QCOMPARE(twelve->parentHierarchy(), three);
    QCOMPARE(ten->parentHierarchy(), root);

    // The look-up takes a node id, a network address or an ATM-style name as text. It gives the
    // hierarchy that directly lists the component: 4 belongs to 2, although 2 itself lies in 10.
    // Anything unlisted falls back to the root.
    QCOMPARE(loader->findParentHierarchy(QStringLiteral("5")), ten);
    QCOMPARE(loader->findParentHierarchy(QStringLiteral("192.168.1.0")), ten);
    QCOMPARE(loader->findParentHierarchy(QStringLiteral("ICD-1.AID-2.PTP-3")), three);
    QCOMPARE(loader->findParentHierarchy(QStringLiteral("4")), two);
    QCOMPARE(loader->findParentHierarchy(QStringLiteral("99")), root);
    // A device that no statement mentions shows the same fallback for the overload that takes a
    // component; the cast selects that overload.
    SNode3D stray(99);
    QCOMPARE(loader->findParentHierarchy(static_cast<const SAbstractComponent *>(&stray)), root);

    auto value = [](SHierarchy *h, const char *key) {
        QString v;
        h->getVariable(QLatin1String(key), 0, v);
        return v;
    };
    QCOMPARE(value(ten, "CONSTRAINED"), QStringLiteral("true"));
    QCOMPARE(value(ten, "HIERARCHY-BACKGROUND-IMAGE"), QStringLiteral("my image.png"));
    QCOMPARE(value(ten, "AS-SYSTEM"), QStringLiteral("YES"));
    QCOMPARE(value(ten, "AS"), QStringLiteral("65"));
    QCOMPARE(value(ten, "GUI-NODE-2D-ICON"), QStringLiteral("a.png"));
    QCOMPARE(value(ten, "GUI-NODE-3D-ICON"), QStringLiteral("b.3ds"));
    QCOMPARE(value(ten, "LABEL"), QStringLiteral("x"));
    QCOMPARE(value(root, "ROOTKEY"), QStringLiteral("r"));
    // The rectangle runs from 80 to 120 across and from 290 to 310 down, which puts its centre at
    // (100, 300).
    QCOMPARE(ten->bounds(), QRectF(80, 290, 40, 20));
}

void TestLoaderSpine::quotedTokens_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("tokens");
    QTest::newRow("equals alone and glued") << "A=1 B = 2" << QStringList{"A", "=", "1", "B", "=", "2"};
    QTest::newRow("quoted blanks") << "BG=\"my file.png\"" << QStringList{"BG", "=", "my file.png"};
    // Quotes in the middle of a word do not end it: the blank between them is kept and the marks
    // are dropped, so a single token results.
    QTest::newRow("quote inside a word") << "ab\"c d\"e" << QStringList{"abc de"};
    // Blanks at the end yield one more token, which is empty, so callers have to expect an empty
    // last token.
    QTest::newRow("trailing blanks") << "X   " << QStringList{"X", ""};
}

void TestLoaderSpine::quotedTokens()
{
    QFETCH(QString, text);
    QFETCH(QStringList, tokens);
    QStringList got;
    int position = 0;
    // The position is advanced by the call and carries the progress from token to token, and a
    // false result ends the loop. The token is emptied before each further call so that no text of
    // the last one remains in it.
    for (QString token; SFileInputHandler::nextQuotedToken(token, text, position); token.clear())
        got.append(token);
    QCOMPARE(got, tokens);
}

void TestLoaderSpine::routerHierarchiesAndLinks()
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    // No lines are needed, since the loader is used here only for its methods that build and link
    // hierarchies.
    auto loader = spineLoader(scenario, {});
    SNode3D *first = KelioTest::addDevice(scenario);
    SNode3D *second = KelioTest::addDevice(scenario);
    // Has to be set before the hierarchy is made, because a new hierarchy takes over the position
    // of the router that caused it; x is checked as 40 below.
    first->setDisplayPosition(40, 50, 0);
    SHierarchy *as7 = loader->createHierarchyForRouter(static_cast<SAbstractPoint *>(first), 7);
    QVERIFY(as7);
    QCOMPARE(first->hierarchy(), as7);
    QCOMPARE(as7->asNumber(), 7);
    QCOMPARE(as7->parentHierarchy(), scenario->rootHierarchy());
    QCOMPARE(as7->storedDisplayPosition().x, 40.0);
    // The number 7 is known by now, so the second router joins the existing hierarchy and no new
    // one is made.
    QCOMPARE(loader->createHierarchyForRouter(static_cast<SAbstractPoint *>(second), 7), as7);
    QCOMPARE(second->hierarchy(), as7);

    // A link between two members of one hierarchy moves into it.
    auto *link = new SLink3D(first, second, SComponentKind::Link, true);
    scenario->addLink(link);
    // Placed in the root on purpose, so that the move into the shared hierarchy can be seen.
    link->setHierarchy(scenario->rootHierarchy());
    loader->addLinksToRespectiveHierarchies();
    QCOMPARE(link->hierarchy(), as7);
}

// Each row gives configuration lines, a selector that tells scenarioLevel() what to read back, and
// the expected text. Selectors such as var:, ale: and group0: carry the name to look up after the
// colon.
void TestLoaderSpine::scenarioLevel_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("expected");

    QTest::newRow("uniform in any case") << QStringList{"NODE-PLACEMENT uniform"} << "placement" << "0";
    QTest::newRow("exact placement word") << QStringList{"NODE-PLACEMENT PEDESTRIAN"} << "placement" << "5";
    // The line is qualified for a single node, so it must not count. GRID would give 1, as the
    // next row shows; the 4 is what remains when the placement is not touched.
    QTest::newRow("qualified placement is not scenario level")
        << QStringList{"[1] NODE-PLACEMENT GRID"} << "placement" << "4";
    QTest::newRow("indexed placement is") << QStringList{"NODE-PLACEMENT[0] GRID"} << "placement" << "1";
    QTest::newRow("later seed wins") << QStringList{"SEED 4", "SEED 9"} << "seed" << "9";
    QTest::newRow("seed not a number") << QStringList{"SEED x1"} << "seed" << "0";
    QTest::newRow("group name by index") << QStringList{"GUI-GROUP-NAME[3] team"} << "group3" << "team";
    QTest::newRow("group name without index") << QStringList{"GUI-GROUP-NAME alpha"} << "group0" << "alpha";
    // Group 0 has to exist first. The key in small letters does not rename the group but is stored
    // as a setting under its own spelling.
    QTest::newRow("group key in another case") << QStringList{"GUI-GROUP-NAME[0] g", "gui-group-name beta"}
                                                << "group0:gui-group-name"
                                                << "beta";
    QTest::newRow("group members") << QStringList{"MOBILITY-GROUP[1] 1 thru 3, 7"} << "members1" << "1 thru 3, 7";
    // One line with two pairs is split into an origin and a dimension; the test joins them with a
    // bar.
    QTest::newRow("group area") << QStringList{"GUI-GROUP-NAME[0] g", "GROUP-AREA (1, 2) (3, 4)"} << "group0:GROUP-AREA-ORIGIN+DIMENSION"
                                << "(1, 2)|(3, 4)";
    // With the second pair missing neither part is stored, so only the bar between two empty texts
    // remains.
    QTest::newRow("group area with one pair") << QStringList{"GUI-GROUP-NAME[0] g", "GROUP-AREA (1, 2)"}
                                              << "group0:GROUP-AREA-ORIGIN+DIMENSION" << "|";
    // The count is the highest index plus one, so index 2 gives 3.
    QTest::newRow("channel count rises") << QStringList{"PROPAGATION-CHANNEL-FREQUENCY[2] 2.4e9"}
                                         << "var:NUM-PROPAGATION-CHANNEL-FREQUENCY" << "3";
    // Without an index this count is not written at all, whereas the meta data count in the next
    // row goes to 1.
    QTest::newRow("unindexed channel keeps default")
        << QStringList{"PROPAGATION-CHANNEL-FREQUENCY 2.4e9"} << "var:NUM-PROPAGATION-CHANNEL-FREQUENCY" << "";
    QTest::newRow("meta data count from zero") << QStringList{"NODE-META-DATA x"} << "var:NUM-NODE-META-DATA" << "1";
    // Index 4 raises the count to 5; index 1 would need only 2 and leaves it alone.
    QTest::newRow("counts never fall") << QStringList{"NODE-META-DATA[4] x", "NODE-META-DATA[1] y"}
                                       << "var:NUM-NODE-META-DATA" << "5";
    // Members are split at the commas alone, so the blank before b stays part of its name.
    QTest::newRow("ALE network") << QStringList{"ALENET net1 {a, b,c}"} << "ale:net1" << "a| b|c";
    QTest::newRow("ALE network without braces") << QStringList{"ALENET lonely"} << "ale:lonely" << "";
    // The shape file is added once for each TERRAIN-FEATURES-SOURCE line, so two such lines list
    // the same file twice.
    QTest::newRow("feature files per source line")
        << QStringList{"TERRAIN-FEATURES-SOURCE A", "TERRAIN-FEATURES-SOURCE B", "[2] SHAPEFILE-PATH f.shp"}
        << "features" << "f.shp|f.shp";
    // Without it a scenario whose features come from a list draws none.
    QTest::newRow("feature file list") << QStringList{"TERRAIN-FEATURES-SOURCE FILE",
                                                      "TERRAIN-FEATURES-FILELIST town-list.txt"}
                                       << "features" << "town-list.txt";
    QTest::newRow("lock") << QStringList{"GUI-CONFIG-LOCKED YES"} << "locked" << "1";
    QTest::newRow("lock ignores other values") << QStringList{"GUI-CONFIG-LOCKED yes"} << "locked" << "0";
    // Times are held in nanoseconds: 2 minutes are 120 seconds, times 1000000000.
    QTest::newRow("simulation time") << QStringList{"SIMULATION-TIME 2M"} << "time" << "120000000000";
    QTest::newRow("experiment name") << QStringList{"EXPERIMENT-NAME first", "EXPERIMENT-NAME second"} << "experiment"
                                     << "second";
    QTest::newRow("grid unit") << QStringList{"GRID-UNIT 12.5"} << "grid" << "12.5";
    QTest::newRow("grid unit not a number") << QStringList{"GRID-UNIT wide"} << "grid" << "0";
    QTest::newRow("node position file") << QStringList{"NODE-POSITION-FILE x.nodes"} << "positions" << "x.nodes";
    QTest::newRow("ground mobility") << QStringList{"MOBILITY-GROUND-NODE YES"} << "ground" << "1";
    QTest::newRow("boundary check") << QStringList{"TERRAIN-DATA-BOUNDARY-CHECK YES"} << "boundary" << "1";
    QTest::newRow("boundary check ignores others") << QStringList{"TERRAIN-DATA-BOUNDARY-CHECK MAYBE"} << "boundary"
                                                   << "0";
    // The expected text joins the flag that an image is set, 1, with the file name.
    QTest::newRow("background image") << QStringList{"GUI-BACKGROUND-IMAGE-FILENAME bg.png"} << "background"
                                      << "1 bg.png";
}

// Runs the scenario-level stage on the lines of the row, then turns the one value named by the
// selector into text, so that numbers, flags and names can share a single comparison.
void TestLoaderSpine::scenarioLevel()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    auto loader = spineLoader(scenario, lines);
    // A row whose lines are refused fails here; the refusals themselves are covered by
    // scenarioLevelStopsTheLoad().
    QVERIFY(loader->processConfigGlobalInfo());
    SConfigGlobal *global = scenario->configGlobal();
    QString got;
    auto group = [scenario](int id) -> SNodeGroup * {
        for (SNodeGroup *g : scenario->nodeGroups()) {
            if (g->id() == id)
                return g;
        }
        return nullptr;
    };
    if (check == QLatin1String("placement")) {
        got = QString::number(global->settings()->nodePlacement);
    } else if (check == QLatin1String("seed")) {
        got = QString::number(global->seed());
    } else if (check.startsWith(QLatin1String("group")) && !check.contains(QLatin1Char(':'))) {
        // The digits after the word group are the id, so group3 looks for group 3. Selectors with
        // a colon are kept out by the condition and handled in the next branch.
        SNodeGroup *g = group(check.mid(5).toInt());
        QVERIFY(g);
        got = g->name();
    } else if (check.startsWith(QLatin1String("group0:"))) {
        SNodeGroup *g = group(0);
        QVERIFY(g);
        const QString key = check.mid(7);
        if (key == QLatin1String("GROUP-AREA-ORIGIN+DIMENSION"))
            got = g->setting(QStringLiteral("GROUP-AREA-ORIGIN")) + QLatin1Char('|')
                  + g->setting(QStringLiteral("GROUP-AREA-DIMENSION"));
        else
            got = g->setting(key);
    } else if (check == QLatin1String("members1")) {
        SNodeGroup *g = group(1);
        QVERIFY(g);
        got = g->memberListText();
    } else if (check.startsWith(QLatin1String("var:"))) {
        // The result of the look-up is ignored on purpose, because some rows expect the variable
        // to be absent and the text to stay empty.
        global->getVariable(check.mid(4), 0, got);
    } else if (check.startsWith(QLatin1String("ale:"))) {
        const QHash<QString, QStringList> networks = scenario->aleNetworks();
        // An absent network would also join to an empty text, so without this check the row for a
        // network without braces could pass when nothing was read.
        QVERIFY(networks.contains(check.mid(4)));
        got = networks.value(check.mid(4)).join(QLatin1Char('|'));
    } else if (check == QLatin1String("features")) {
        got = global->terrainFeatureFiles().join(QLatin1Char('|'));
    } else if (check == QLatin1String("locked")) {
        got = QString::number(int(global->isReadOnly()));
    } else if (check == QLatin1String("time")) {
        got = QString::number(global->simulationTime());
    } else if (check == QLatin1String("experiment")) {
        got = global->settings()->experimentNameText;
    } else if (check == QLatin1String("grid")) {
        got = QString::number(global->settings()->gridUnit);
    } else if (check == QLatin1String("positions")) {
        got = *global->nodePositionFile();
    } else if (check == QLatin1String("ground")) {
        got = QString::number(int(global->settings()->mobilityGroundNode));
    } else if (check == QLatin1String("boundary")) {
        got = QString::number(int(global->settings()->terrainBoundaryCheck));
    } else if (check == QLatin1String("background")) {
        got = QString::number(int(global->settings()->hasBackgroundImage)) + QLatin1Char(' ') + *global->backgroundImage();
    }
    QCOMPARE(got, expected);
}

void TestLoaderSpine::terrainFiles()
{
    QTemporaryDir dir;
    // The configuration lines give bare file names, which are looked up in the current directory.
    QDir::setCurrent(dir.path());
    spineWrite(dir.filePath(QStringLiteral("a.dem")), "a");
    spineWrite(dir.filePath(QStringLiteral("b.dem")), "b");
    spineWrite(dir.filePath(QStringLiteral("d.dem")), "d");
    struct Row
    {
        QStringList lines;
        QStringList files;
        QString demCount;
    };
    // c.dem is never written. In the first row the list ends at that gap, so d.dem is left out
    // although it exists, and the count is 2. In the second row the gap comes first and nothing is
    // taken. The third row has no DEM files, so no count is stored.
    const QList<Row> rows{
        {{"TERRAIN-DATA-TYPE DEM", "DEM-FILENAME a.dem", "DEM-FILENAME[1] b.dem", "DEM-FILENAME[2] c.dem",
          "DEM-FILENAME[3] d.dem"},
         {"a.dem", "b.dem"},
         "2"},
        {{"TERRAIN-DATA-TYPE DEM", "DEM-FILENAME[0] c.dem", "DEM-FILENAME[1] b.dem"}, {}, "0"},
        {{"TERRAIN-DATA-TYPE CARTESIAN", "CARTESIAN-FILENAME a.dem"}, {"a.dem"}, ""},
    };
    for (const Row &row : rows) {
        S3DVisualizerScenario *scenario = KelioTest::openScenario();
        auto loader = spineLoader(scenario, row.lines);
        QVERIFY(loader->processConfigGlobalInfo());
        QCOMPARE(scenario->configGlobal()->terrainFiles(), row.files);
        QString count;
        scenario->configGlobal()->getVariable(QStringLiteral("NUM-DEM-FILES"), 0, count);
        QCOMPARE(count, row.demCount);
        // cleanup() runs only after the whole function, so each row closes its own scenario before
        // the next is opened.
        KelioTest::closeAll();
    }
}

void TestLoaderSpine::coordinates()
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SScenarioSettings *settings = scenario->configGlobal()->settings();
    // Starting from 1, the code for LATLONALT, makes a switch to CARTESIAN, code 0, visible.
    settings->coordinateSystem = 1;
    {
        // Read as a load reads it: outside one, the scenario-level element
        // itself would take the new system from the parameter.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("coordinates.config"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
        file.write("COORDINATE-SYSTEM CARTESIAN\n");
        // Closed by hand because the load reads the file while this object is still alive, and the
        // bytes must be on disk by then.
        file.close();
        QVERIFY(SFileIOHandler::instance()->loadScenario(path, scenario));
        QCOMPARE(settings->coordinateSystem, 1); // no dimensions: code kept
        QString value;
        // The parameter keeps the text of the file even though the numeric code did not follow it,
        // so the two can differ.
        QVERIFY(scenario->configGlobal()->getVariable(QStringLiteral("COORDINATE-SYSTEM"), 0, value));
        QCOMPARE(value, QStringLiteral("CARTESIAN"));
    }
    {
        // With the dimensions present the switch is carried out: the code becomes 0 and the
        // terrain rectangle takes its width from the first value.
        auto loader = spineLoader(scenario, {"COORDINATE-SYSTEM CARTESIAN", "TERRAIN-DIMENSIONS (800, 600)"});
        QVERIFY(loader->processConfigGlobalInfo());
        QCOMPARE(settings->coordinateSystem, 0);
        QCOMPARE(settings->terrainDimensions[0], 800.0);
        QCOMPARE(settings->terrainDimensions[1], 600.0);
        QCOMPARE(scenario->configGlobal()->terrainRect()->width(), 800.0);
    }
    {
        // Copied before the load, since settings points to live data. Only the south-west corner
        // is given, and the other one has to keep these numbers.
        const double northEast[3] = {settings->northEastCorner[0], settings->northEastCorner[1], 0};
        auto loader = spineLoader(scenario, {"COORDINATE-SYSTEM LATLONALT", "TERRAIN-SOUTH-WEST-CORNER (10, 20)"});
        QVERIFY(loader->processConfigGlobalInfo());
        QCOMPARE(settings->coordinateSystem, 1);
        QCOMPARE(settings->southWestCorner[0], 10.0);
        QCOMPARE(settings->southWestCorner[1], 20.0);
        QCOMPARE(settings->northEastCorner[0], northEast[0]);
        QCOMPARE(settings->northEastCorner[1], northEast[1]);
    }
}

// The record lists coordinate system, terrain type, the two origin values, the two dimensions and
// the boundary check. The messages are the exact log lines, in order.
void TestLoaderSpine::terrainInitialize_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("cartesian dimensions") << QStringList{"TERRAIN-DIMENSIONS (100, 200, 5)"} << "0 0 0 0 100 200 1"
                                          << QStringList();
    QTest::newRow("boundary check off") << QStringList{"TERRAIN-DATA-BOUNDARY-CHECK NO"} << "0 0 0 0 0 0 0"
                                        << QStringList();
    // A value other than YES or NO leaves the check on here, while the scenario-level setting
    // tested in scenarioLevel_data() stays 0 for the same line.
    QTest::newRow("boundary check kept") << QStringList{"TERRAIN-DATA-BOUNDARY-CHECK MAYBE"} << "0 0 0 0 0 0 1"
                                         << QStringList();
    // From 170 east to 170 west the plain difference is -340; adding 360 gives the width of 20
    // degrees. The height is 12 - 10 = 2.
    QTest::newRow("dateline span") << QStringList{"COORDINATE-SYSTEM LATLONALT", "TERRAIN-SOUTH-WEST-CORNER (10, 170)",
                                                  "TERRAIN-NORTH-EAST-CORNER (12, -170)"}
                                   << "1 0 10 170 2 20 1" << QStringList();
    // The order of the corners is reported but the numbers are still recorded: 9.5 - 10 gives a
    // height of -0.5.
    QTest::newRow("north-east south of south-west")
        << QStringList{"COORDINATE-SYSTEM LATLONALT", "TERRAIN-SOUTH-WEST-CORNER (10, 1)",
                       "TERRAIN-NORTH-EAST-CORNER (9.5, 2)"}
        << "1 0 10 1 -0.5 1 1"
        << QStringList{"TERRAIN-NORTH-EAST-CORNER (9.500000, 2.000000) is located south of\n"
                       "TERRAIN-SOUTH-WEST-CORNER (10.000000, 1.000000).\nSo 9.500000 should have been greater than "
                       "10.000000"};
    QTest::newRow("corners missing") << QStringList{"COORDINATE-SYSTEM LATLONALT"} << "1 0 0 0 0 0 1"
                                     << QStringList{"\"TERRAIN-SOUTH-WEST-CORNER\" needs to be specified in the "
                                                    "configuration file\nwith a value in (lat, lon) or (lat, lon, "
                                                    "alt) format.",
                                                    "\"TERRAIN-NORTH-EAST-CORNER\" needs to be specified in the "
                                                    "configuration file\nwith a value in (lat, lon) or (lat, lon, "
                                                    "alt) format."};
    // The unsupported type is logged and recorded as 0, and the dimensions are still read.
    QTest::newRow("unsupported terrain") << QStringList{"TERRAIN-DATA-TYPE SRTM", "TERRAIN-DIMENSIONS (1, 1)"}
                                         << "0 0 0 0 1 1 1" << QStringList{"SRTM terrain is not supported in the GUI\n"};
    QTest::newRow("bad coordinate system")
        << QStringList{"COORDINATE-SYSTEM POLAR"} << "0 0 0 0 0 0 1"
        << QStringList{"\"COORDINATE-SYSTEM POLAR\" in the configuration file is invalid.\nCOORDINATE-SYSTEM should "
                       "be either \"CARTESIAN\" or \"LATLONALT\""};
    // The terrain type overrides the configured system: the record shows 1, LATLONALT, despite
    // CARTESIAN. Origin and size stay 0, and no message about missing corners follows.
    QTest::newRow("DTED needs LATLONALT")
        << QStringList{"TERRAIN-DATA-TYPE DTED", "COORDINATE-SYSTEM CARTESIAN"} << "1 2 0 0 0 0 1"
        << QStringList{"COORDINATE-SYSTEM must be LATLONALT for the specified TERRAIN-DATA-TYPE\n"};
}

void TestLoaderSpine::terrainInitialize()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, record);
    QFETCH(QStringList, messages);
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    auto loader = spineLoader(scenario, lines);
    // A fresh record for each row, so values of an earlier one cannot pass for results.
    TerrainRecord terrain;
    const qsizetype mark = spineErrorLog().size();
    loader->terrainInitialize(terrain, loader->nodeInput());
    const QString got = QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                            .arg(terrain.terrain.coordinateSystem)
                            .arg(terrain.terrain.terrainDataType)
                            .arg(terrain.terrain.origin.common.c1)
                            .arg(terrain.terrain.origin.common.c2)
                            .arg(terrain.terrain.dimensions.common.c1)
                            .arg(terrain.terrain.dimensions.common.c2)
                            .arg(int(terrain.boundaryCheck));
    QCOMPARE(got, record);
    QCOMPARE(spineLogSince(mark), messages);
}

void TestLoaderSpine::terrainReaders()
{
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    spineWrite(dir.filePath(QStringLiteral("a.dem")), "a");
    // Turns the outcome of a reader call into text: the message if it throws with the OutputWindow
    // code, a fixed text for another code, and an empty string if it does not throw.
    auto codeOf = [](auto &&call) {
        try {
            call();
        } catch (const SFileIOException &e) {
            return e.code() == SFileIOException::OutputWindow ? e.message() : QStringLiteral("wrong code");
        }
        return QString();
    };
    auto store = StoreBuilder::make({"DEM-FILENAME a.dem", "DEM-FILENAME[1] missing.dem"});
    TerrainData dem;
    // The reader tests the record's terrain type before it looks at the files, so a DTED record is
    // refused even with DEM lines in the store.
    dem.terrainDataType = ELEVATION_DTED;
    QCOMPARE(codeOf([&] { DEM_Initialize(&dem, store.get()); }),
             QStringLiteral("Unknown file type found, DEM file type expected."));
    dem.terrainDataType = ELEVATION_DEM;
    // a.dem is no valid DEM file either, yet the missing one is reported, so the files are tested
    // for presence before their content is read.
    QCOMPARE(codeOf([&] { DEM_Initialize(&dem, store.get()); }), QStringLiteral("Cannot open DEM-FILENAME: missing.dem"));
    // A file that is no DEM is refused and answers no look-up.
    auto one = StoreBuilder::make({"DEM-FILENAME a.dem"});
    QCOMPARE(codeOf([&] { DEM_Initialize(&dem, one.get()); }),
             QStringLiteral("Incorrect DEM file: Quadrangle file name not found. Please provide correct file."));
    // A refused file still leaves a table behind, with a count of 0, so the data has to be
    // released after a failure too. The release also resets the pointer to null.
    QVERIFY(dem.elevationData);
    QCOMPARE(static_cast<const DemFileTable *>(dem.elevationData)->count, 0);
    TERRAIN_ReleaseElevationData(&dem);
    QVERIFY(!dem.elevationData);

    QStringList many;
    // The limit is inclusive, so this makes 101 lines, one more than the 100 that the second
    // attempt uses.
    for (int i = 0; i <= 100; ++i)
        many << QStringLiteral("DTED-FILENAME[%1] a.dem").arg(i);
    auto tooMany = StoreBuilder::make(many);
    TerrainData dted;
    dted.terrainDataType = ELEVATION_DTED;
    QCOMPARE(codeOf([&] { SDtedTerrain::instance()->initialize(&dted, tooMany.get()); }),
             QStringLiteral("Number of DTED Files should be less than 100"));
    // Too many names are refused before a file is taken in, so the table is there but empty.
    QCOMPARE(static_cast<const DtedFileTable *>(dted.elevationData)->count, 0);
    TERRAIN_ReleaseElevationData(&dted);
    many.removeLast();
    auto hundred = StoreBuilder::make(many);
    // With 100 names the count is accepted and the reader goes on to the first file, whose content
    // is then the reason for the refusal.
    QCOMPARE(codeOf([&] { SDtedTerrain::instance()->initialize(&dted, hundred.get()); }),
             QStringLiteral("File 'a.dem' has invalid DTED file format."));
    TERRAIN_ReleaseElevationData(&dted);
    QCOMPARE(SDtedTerrain::instance(), SDtedTerrain::instance());

    // Through the terrain set-up a reader's refusal is one error-log line.
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    // Only one corner is given, yet the reader's refusal is the single line expected, with nothing
    // about the missing north-east corner.
    auto loader = spineLoader(scenario, {"TERRAIN-DATA-TYPE DEM", "DEM-FILENAME gone.dem",
                                         "TERRAIN-SOUTH-WEST-CORNER (1, 2)"});
    TerrainRecord record;
    const qsizetype mark = spineErrorLog().size();
    loader->terrainInitialize(record, loader->nodeInput());
    QCOMPARE(spineLogSince(mark), QStringList{QStringLiteral("Cannot open DEM-FILENAME: gone.dem")});
    // The terrain type remains DEM after the refusal; only the elevation data is lacking.
    QCOMPARE(record.terrain.terrainDataType, int(ELEVATION_DEM));
}

void TestLoaderSpine::emulationSettings()
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    // This store is neither grouped nor indexed, so the two readers have to find their parameters
    // by going through the lines themselves.
    auto store = StoreBuilder::make({"FTP-ROOT-DIRECTORY /a", "FTP-ROOT-DIRECTORY /b", "[3] IPNE YES", "ipne NO",
                                     "PACKET-SNIFFER-NODE 0", "INTERNET-GATEWAY", "[192.168.0.1] KELIO-EXTERNAL-NODE 10.0.0.9",
                                     "[192.168.0.2] KELIO-EXTERNAL-NODE 2001:db8::1",
                                     // The devices' own choice, not mappings: no message, no entry.
                                     "[1] KELIO-EXTERNAL-NODE YES", "[2 thru 3] KELIO-EXTERNAL-NODE NO",
                                     "KELIO-EXTERNAL-NODE NO"});
    S3DGui *gui = SVisualizerApp::instance()->gui();
    QVERIFY(gui);
    // Asking twice must give the same widget, because settings read into one would be lost if the
    // next call made another.
    QCOMPARE(gui->advancedEmulationWidget(), gui->advancedEmulationWidget());
    const qsizetype mark = spineErrorLog().size();
    gui->advancedEmulationWidget()->readConfig(scenario, store.get());
    gui->virtualNodeMappingWidget()->readConfig(scenario, store.get());
    SKelioAdvancedEmulationData *data = scenario->advancedEmulationData();
    QString value;
    QVERIFY(data->getVariable(QStringLiteral("FTP-ROOT-DIRECTORY"), 0, value));
    // Of two lines with the same name the later one wins.
    QCOMPARE(value, QStringLiteral("/b"));
    QVERIFY(data->getVariable(QStringLiteral("IPNE"), 0, value));
    QCOMPARE(value, QStringLiteral("YES"));
    // A keyword without a value is not stored.
    QVERIFY(!data->getVariable(QStringLiteral("INTERNET-GATEWAY"), 0, value));
    // The line in small letters must not override the YES of the line in capitals; whether a
    // look-up by that spelling finds anything is left open.
    QVERIFY(!data->getVariable(QStringLiteral("ipne"), 0, value) || value == QStringLiteral("YES"));
    QCOMPARE(scenario->packetSnifferCommand(), QStringLiteral("PACKET-SNIFFER-NODE 0"));
    // Of the two address mappings only the one with an IPv4 host is accepted. The IPv6 host is
    // refused and accounts for the single message checked at the end.
    QCOMPARE(scenario->virtualNodeData()->count(), 1);
    QCOMPARE(scenario->virtualNodeData()->emulatedAddressAt(0), QStringLiteral("192.168.0.1"));
    // The mapping is read from the committed data as well, so it takes effect without a further
    // confirming step.
    QCOMPARE(scenario->committedVirtualNodeData()->hostAddressAt(0), QStringLiteral("10.0.0.9"));
    QCOMPARE(spineLogSince(mark), QStringList{QStringLiteral("Incorrect value for parameter KELIO-EXTERNAL-NODE")});
}

QTEST_MAIN(TestLoaderSpine)
#include "tst_loaderspine.moc"
