/*
 * Follows a warning about one bad scenario line from the loader to the places where a user can
 * read it: the error pane of the running application, or the log file and standard error of a
 * batch run. Most tests work inside this process: they note the length of the pane's log, cause a
 * message and look at what was added. The last one starts the staged program as a process of its
 * own and reads its output. The application and its log are shared by the tests, so positions and
 * flags are taken afresh each time.
 */
#include "support/TestSupport.h"

#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/LogCapture.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// A scenario whose fourth line the keyword reader drops; the rest loads.
const QByteArray kBadLineScenario = "# One line with an open qualifier.\n"
                                    "EXPERIMENT-NAME badline\n"
                                    "SUBNET N8-192.168.0.0 { 1 thru 2 }\n"
                                    "[1 MAC-PROTOCOL MACDOT11\n"
                                    "COORDINATE-SYSTEM CARTESIAN\n"
                                    "TERRAIN-DIMENSIONS (1000, 1000)\n"
                                    "NODE-PLACEMENT UNIFORM\n";

// Returns an empty path if the file cannot be opened or is written short, which callers check
// before they go on. The file is closed when the function returns, so a reader then finds the
// whole text.
QString writeScenario(const QString &root)
{
    const QString folder = root + QStringLiteral("/scenarios/badline");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/badline.config");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(kBadLineScenario) != kBadLineScenario.size())
        return QString();
    return path;
}

// Comment lines count, so the bad line is number 4. A line added above it in the scenario text
// changes the number expected here.
QString badLineMessage(const QString &path)
{
    return QStringLiteral("Warning: Unterminated qualifier in file %1, line 4: [1 MAC-PROTOCOL MACDOT11").arg(path);
}

S3DGui *gui()
{
    return SVisualizerApp::instance()->gui();
}

// With a mark equal to the current length the result is empty, so what it returns was logged after
// the mark was taken.
QStringList paneSince(qsizetype mark)
{
    return gui()->errorLogMessages().mid(mark);
}

} // namespace

class TestLoaderMessages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void keywordLineReachesThePane();
    void flagIsKept_data();
    void flagIsKept();
    void callerSinkTakesPrecedence();
    void workerThreadMessageIsQueued();
    void batchRunWritesErrorLog();

private:
    // Held by pointer so that initTestCase() decides when the home and the recorder come into
    // being.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    QTemporaryDir m_work;
};

void TestLoaderMessages::initTestCase()
{
    // The temporary home has to stand before the application object is first asked for, so that
    // nothing done from then on uses the real one.
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    SVisualizerApp::instance();
    KelioTest::loadCatalogueWithoutSimulator();
    QVERIFY(m_work.isValid());
}

void TestLoaderMessages::cleanup()
{
    KelioTest::closeAll();
}

void TestLoaderMessages::keywordLineReachesThePane()
{
    const QString path = writeScenario(m_work.path());
    QVERIFY(!path.isEmpty());
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    // The flag is separate from the list of messages and may still be set from earlier, so it is
    // cleared to make the check below speak for this load alone.
    gui()->clearErrorLogged();
    const qsizetype mark = gui()->errorLogMessages().size();
    // The load succeeds although one line is dropped.
    QVERIFY(SFileIOHandler::instance()->loadScenario(path, scenario));
    const QStringList logged = paneSince(mark);
    // Once, naming the file and the line, and as a warning.
    QCOMPARE(logged.count(badLineMessage(path)), 1);
    QVERIFY2(!gui()->isErrorLogged(), qPrintable(logged.join(u'\n')));
    // value(0) yields a default entry for an empty list, so building the failure text cannot read
    // out of range.
    QVERIFY2(m_boxes->boxes().isEmpty(), qPrintable(m_boxes->boxes().value(0).text));
}

void TestLoaderMessages::flagIsKept_data()
{
    QTest::addColumn<bool>("isError");
    QTest::newRow("warning") << false;
    QTest::newRow("error") << true;
}

void TestLoaderMessages::flagIsKept()
{
    QFETCH(bool, isError);
    gui()->clearErrorLogged();
    const qsizetype mark = gui()->errorLogMessages().size();
    // The text starts with ERROR in both rows, so the flag has to come from the argument and not
    // from the wording.
    ConfigLog::write(QStringLiteral("ERROR: Bad subnet string N8-1"), isError);
    QCOMPARE(paneSince(mark), QStringList{QStringLiteral("ERROR: Bad subnet string N8-1")});
    QCOMPARE(gui()->isErrorLogged(), isError);
    gui()->clearErrorLogged();
}

void TestLoaderMessages::callerSinkTakesPrecedence()
{
    // A caller that collects the messages for itself gets them alone, and
    // the pane has them again once it is done.
    const qsizetype mark = gui()->errorLogMessages().size();
    {
        // The capture ends with this block, and from then on messages go to the pane again.
        LogCapture capture;
        ConfigLog::warning(QStringLiteral("collected"));
        QCOMPARE(capture.texts(), QStringList{QStringLiteral("collected")});
    }
    ConfigLog::warning(QStringLiteral("shown"));
    // One comparison covers both halves: the later message arrived, and the collected one did not
    // slip through.
    QCOMPARE(paneSince(mark), QStringList{QStringLiteral("shown")});
}

void TestLoaderMessages::workerThreadMessageIsQueued()
{
    const qsizetype mark = gui()->errorLogMessages().size();
    std::unique_ptr<QThread> worker(QThread::create([] { ConfigLog::warning(QStringLiteral("from a worker")); }));
    worker->start();
    // Waiting blocks this thread without running its event loop, so the message is still queued
    // when the worker has ended.
    QVERIFY(worker->wait(10000));
    // QTRY_COMPARE processes events while it retries, which is what delivers the queued message; a
    // plain comparison would come too early.
    QTRY_COMPARE(paneSince(mark), QStringList{QStringLiteral("from a worker")});
}

void TestLoaderMessages::batchRunWritesErrorLog()
{
    QTemporaryDir root;
    QTemporaryDir home;
    const QString path = writeScenario(root.path());
    QVERIFY(!path.isEmpty());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.remove(QStringLiteral("KELIO_MESSAGEBOX_LOG"));
    // Without display variables or a platform setting passed on from the test, the batch run has
    // to manage with no screen.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("KELIO_STANDIN_PREPARSE"), QStringLiteral("off"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(root.path());
    process.start(KelioTest::stagedProgram(), {QStringLiteral("-batch"), path});
    // Up to three minutes, since the child starts the whole program, loads the scenario and saves
    // it.
    QVERIFY(process.waitForFinished(180000));
    const QString standardError = QString::fromLocal8Bit(process.readAllStandardError());
    // The bad line is a warning, so the run still ends with code 0.
    QCOMPARE(process.exitCode(), 0);

    // The save carries the run's log into the copy's folder.
    QFile log(root.path() + QStringLiteral("/scenarios_After_Save/scenarios/badline/ErrorLog.txt"));
    // If the log is missing, the child's standard error is printed to show how far it got.
    QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(standardError));
    const QString logged = QString::fromLocal8Bit(log.readAll());
    // The run reads the scenario once, so the line is there once.
    QCOMPARE(logged.count(badLineMessage(path)), 1);
    QCOMPARE(standardError.count(badLineMessage(path)), 1);
}

// The class with Q_OBJECT is declared in this source file, so its generated moc code has to be
// included after it.
QTEST_MAIN(TestLoaderMessages)
#include "tst_loadermessages.moc"
