// The live link end to end on 127.0.0.1: the stand-in simulator (bin/kelio)
// is launched through the run settings, connects, plays its records and
// answers the commands. Bounded in count and time.

#include "support/StandinRun.h"
#include "support/TestSupport.h"

#include "Analyzer/SAnalyzerApp.h"
#include "Analyzer/SStatFileData.h"
#include "Analyzer/SStatFileParser.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SFileMenuEventHandler.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/SimLink/SAnimationTBEventHandler.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventQueueHandler.h"
#include "Visualizer/SimLink/SEventReceiver.h"
#include "Visualizer/SimLink/SGuiControls.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SDHierarchy.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SSimulationAlert.h"
#include "Visualizer/SimLink/SSocketHandler.h"
#include "Visualizer/SimLink/SSocketThread.h"
#include "Wizards/SRunSettings.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestSimlinkLink : public QObject
{
    Q_OBJECT

private:
    // Holds the preferences file that init() writes, so it has to outlive the server and the
    // processor; cleanup() resets it near the end for that reason.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<QTemporaryDir> m_work;
    // The socket handler looks up threads and processes by this pointer. They have to be gone
    // before the processor is released, which is the order cleanup() follows.
    std::unique_ptr<SEventProcessor> m_processor;
    // Processor and controls are given pointers to each other in init(). cleanup() releases the
    // controls first.
    std::unique_ptr<SGuiControls> m_controls;
    // Output texts in the order they were emitted. wholeRunToItsEndRecord() relies on the
    // positions: entry 0 is the separator and entry 1 the launch line.
    QStringList m_output;
    QString m_scenario;
    QString m_log;
    int m_port = 0;

    SLaunchRequest request() const
    {
        // The experiment name carries a dot and a space on purpose: the launch line must show both
        // as underscores, "a.b c" becoming "a_b_c_" with a suffix behind it.
        SLaunchRequest r;
        r.processor = m_processor.get();
        r.scenarioFile = m_scenario;
        r.experimentName = QStringLiteral("a.b c");
        return r;
    }

    // Starts a run and waits until the stand-in's initialization arrived.
    // The waits end as soon as their condition holds; the long limits are
    // for machines busy with other work.
    bool startRun()
    {
        if (!SAnimationTBEventHandler::instance()->startLiveRunOn(request()))
            return false;
        // A thread registered for the processor is the sign that the child has connected. qWaitFor
        // runs the event loop while it polls, so the server in this process can accept the
        // connection meanwhile.
        return QTest::qWaitFor([this] { return !SSocketHandler::instance()->threadsOf(m_processor.get()).isEmpty(); },
                               60000);
    }

    // The first time record of the run prepares it (run mode 3).
    bool waitForRunMode3()
    {
        return QTest::qWaitFor([this] { return m_processor->runMode() == 3; }, 60000);
    }

    // Gives null when no process is registered for the processor. Tests that wait for the end
    // therefore accept null as "already gone" before they touch the pointer.
    SSimulatorProcess *process() const
    {
        const auto list = SSocketHandler::instance()->processesOf(m_processor.get());
        return list.isEmpty() ? nullptr : list.first();
    }

    // Rereads the whole log at each poll and looks for a plain substring, so "14 /node" would also
    // match inside "114 /node". Where a whole line matters, the tests put line breaks around the
    // text.
    bool waitForLog(const QString &text, int ms = 60000)
    {
        return QTest::qWaitFor([&] { return KelioTest::readText(m_log).contains(text); }, ms);
    }

private slots:
    void initTestCase()
    {
        // The variable belongs to the whole test process and init() does not set it again, so a
        // test that points it elsewhere has to put it back itself.
        qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
        // A failure here makes Qt Test skip the test functions, which saves sitting through the
        // long waits of runs that could not start.
        QVERIFY2(QFile::exists(KelioTest::stageDir() + QStringLiteral("/bin/kelio")), "the stand-in is not staged");
        // A refused connection is the usual cause of a run that never starts.
        connect(SSocketHandler::instance(), &SSocketHandler::signalErrorLog, this,
                [](const QString &text) { qInfo("%s", qPrintable(text)); });
    }

    void init()
    {
        m_home = std::make_unique<KelioTest::TemporaryHome>();
        m_work = std::make_unique<QTemporaryDir>();
        // The port goes into the preferences and is compared later with the launch line, the
        // refused connection and the reported port error, so one value has to serve them all.
        m_port = KelioTest::freePort();
        QSettings prefs(QDir(m_home->path()).filePath(QStringLiteral(".kelioUserDir/kelio_5_1/preferences.ini")),
                        QSettings::IniFormat);
        prefs.setValue(QStringLiteral("play_mode/port"), m_port);
        // Writes the file now. The settings object is still alive when the server starts below, so
        // waiting for its destructor would be too late.
        prefs.sync();
        // The three-node fixture, copied where the run writes its files.
        const QString data = QStringLiteral(KELIO_TEST_DATA_DIR "/Visualizer/data/simlink/");
        m_scenario = m_work->filePath(QStringLiteral("net.config"));
        QVERIFY(QFile::copy(data + QStringLiteral("three.config"), m_scenario));
        QVERIFY(QFile::copy(data + QStringLiteral("three.nodes"), m_work->filePath(QStringLiteral("three.nodes"))));
        m_log = m_work->filePath(QStringLiteral("standin.log"));
        // Has to be set before a launch, since a child process gets its environment when it
        // starts.
        qputenv("KELIO_STANDIN_LOG", QFile::encodeName(m_log));
        // Environment variables outlast a test function. Without this, a mode such as "crash" set
        // by one test would still apply to the next.
        qunsetenv("KELIO_STANDIN_MODE");
        m_processor = std::make_unique<SEventProcessor>(nullptr, nullptr);
        m_processor->linkState()->syncNodes({1, 2, 3});
        m_controls = std::make_unique<SGuiControls>();
        m_controls->setProcessor(m_processor.get());
        // stopThenHangThenAbort() allows five seconds for the dialog and five more for a count of
        // 2, so larger delays here can make it time out.
        m_controls->setDelays(300, 50);
        m_processor->setGuiControls(m_controls.get());
        // The same test object serves all the test functions, so texts of the previous run would
        // otherwise shift the positions that the launch checks use.
        m_output.clear();
        // The connection ends with the processor, which cleanup() destroys, so repeated calls of
        // init() do not make a text arrive twice.
        connect(m_processor.get(), &SEventProcessor::signalOutputText, this, [this](const QString &t) { m_output << t; });
        // Also replaces the handler set by portInUse(), which refers to a local variable of that
        // function and must not be called once it has returned.
        SSocketHandler::instance()->setPortErrorHandler([](int) {});
        QVERIFY(SSocketHandler::instance()->startServer(true));
    }

    void cleanup()
    {
        if (m_processor) {
            // Processes go first, then the connection, then the objects they report to. Releasing
            // the processor earlier would leave the handler with entries for a dead pointer.
            SSocketHandler::instance()->deleteAllProcess();
            for (SSimulatorProcess *p : SSocketHandler::instance()->processesOf(m_processor.get()))
                p->waitForFinished(5000);
            SSocketHandler::instance()->deleteConnection(m_processor.get(), false);
        }
        m_controls.reset();
        m_processor.reset();
        SSocketHandler::instance()->close();
        // Runs the event loop briefly so that events queued by the teardown are delivered while
        // the home and the work folder still exist.
        QTest::qWait(20);
        m_home.reset();
        m_work.reset();
    }

    // Deleting a null pointer does nothing, so this also holds if there is no handler left to
    // delete.
    void cleanupTestCase() { delete SSocketHandler::existingInstance(); }

    void wholeRunToItsEndRecord()
    {
        QVERIFY(startRun());
        // Guards the two positional reads below; at() on a missing entry would abort the whole
        // test program.
        QVERIFY(m_output.size() >= 2);
        QVERIFY(m_output.at(0).startsWith(QStringLiteral("<br>---------------------------- ")));
        const QString launch = m_output.at(1);
        // Checks the beginning alone, because the run name goes on after "a_b_c_" with a part that
        // is not fixed. The full name is read back from this line further down.
        QVERIFY2(launch.startsWith(QStringLiteral("Launching simulator/emulator: %1/bin/kelio with args: net.config "
                                                  "-simulation -interactive 127.0.0.1 %2 a_b_c_")
                                       .arg(KelioTest::stageDir())
                                       .arg(m_port)),
                 qPrintable(launch));
        QVERIFY(waitForLog(QStringLiteral("1 1S")));
        QVERIFY(waitForRunMode3());
        // Play: the time records are answered while playing, up to the end.
        SAnimationTBEventHandler::instance()->playNonStepModeOn(m_processor.get());
        QCOMPARE(m_processor->animationState(), 0);
        QCOMPARE(m_processor->stepState(), 0);
        // Both conditions are awaited together, so the test does not go on in a moment when the
        // run mode has changed but the run does not yet count as finished.
        QVERIFY(QTest::qWaitFor([this] { return m_processor->runMode() == 5 && m_processor->isRunFinished(); }, 20000));
        SSimulatorProcess *child = process();
        // The state is checked before waiting because waitForFinished() returns false for a
        // process that has already ended, which would look like a failure.
        QVERIFY(!child || child->state() == QProcess::NotRunning || child->waitForFinished(60000));
        const QString log = KelioTest::readText(m_log);
        // Two spellings are accepted because the temporary folder may be reached through a
        // symbolic link, and the child may then report the resolved path.
        QVERIFY(log.contains(QStringLiteral("cwd: ") + QDir(m_work->path()).canonicalPath())
                || log.contains(QStringLiteral("cwd: ") + m_work->path()));
        // The opening line has to come before the play command "0 0". Its presence is already
        // certain from the wait above, so the first position is a real one.
        QVERIFY(log.indexOf(QStringLiteral("\n1 1S\n")) < log.indexOf(QStringLiteral("\n0 0\n")));
        // 3000000000 is beyond the largest signed 32-bit value, 2147483647, so this also shows
        // that the total is not squeezed through an int.
        QCOMPARE(m_processor->linkState()->totalSimulationTime(), quint64(3000000000));
        // The run's statistics lie beside the scenario under the run name
        // and read cleanly: only the host name lines are set aside.
        const QString runName = launch.split(QLatin1Char(' '), Qt::SkipEmptyParts).last();
        const QString statPath = m_work->filePath(runName + QStringLiteral(".stat"));
        QVERIFY2(QFile::exists(statPath), qPrintable(statPath));
        SStatFileData data;
        data.setFilePath(statPath);
        // The parse log goes to the folder the analyzer mode makes; no mode runs here.
        QVERIFY(QDir().mkpath(SStatFileParser::logFolder()));
        SStatFileParser parser;
        QCOMPARE(parser.parse(&data), SStatFileParser::Parsed);
        // A set, so the order of appearance does not matter. It holds "0" in addition to the three
        // nodes of the fixture.
        QCOMPARE(data.nodeIds, (QSet<QString>{"0", "1", "2", "3"}));
        QStringList pages = data.layersByNode;
        SAnalyzerApp::orderLayerNames(pages);
        // Compares the first five names and leaves room for further layers behind them.
        QCOMPARE(pages.mid(0, 5), (QStringList{"Application", "Transport", "Network", "MAC", "Physical"}));
        const QString parseLog = KelioTest::readText(SStatFileParser::logPathFor(statPath));
        QVERIFY2(parseLog.contains(QStringLiteral("Number Of Incomplete Lines:0")), qPrintable(parseLog));
        const QStringList logLines = parseLog.split(QLatin1Char('\n'));
        // Lines that begin with "Line Number(" report something the parser set aside. The loop
        // accepts them for the host name alone and counts them, so neither an unexpected kind nor
        // a missing one goes unnoticed.
        int ignored = 0;
        for (const QString &line : logLines) {
            if (!line.startsWith(QStringLiteral("Line Number(")))
                continue;
            ++ignored;
            QVERIFY2(line.contains(QStringLiteral("Hostname = host")), qPrintable(line));
        }
        QCOMPARE(ignored, 3);
        // The values match what was streamed: each node sent one broadcast
        // and one unicast per interval, so its signals equal twice its
        // datagrams.
        const auto signalsSent = data.series(0, QStringLiteral("Physical"), QStringLiteral("Radio"),
                                             QStringLiteral("Signals transmitted"));
        const auto datagrams = data.series(0, QStringLiteral("Transport"), QStringLiteral("UDP"),
                                           QStringLiteral("Datagrams Sent"));
        // The sizes are settled first, since the loop below indexes both lists up to 2.
        QCOMPARE(signalsSent.size(), 3);
        QCOMPARE(datagrams.size(), 3);
        // A series reads {key, "<value>_<line>"}.
        const auto value = [](const QStringList &series) { return series.value(1).section(QLatin1Char('_'), 0, 0).toDouble(); };
        // The helper above takes what stands before the underscore: "12_345" gives 12. A series
        // without a second entry gives 0, which the check for a positive datagram count turns into
        // a failure.
        for (int i = 0; i < 3; ++i) {
            // Equal keys show that the two entries belong together; without that the ratio below
            // would compare unrelated figures.
            QCOMPARE(signalsSent.at(i).first(), datagrams.at(i).first());
            // Rules out the empty case, as 0 would satisfy the doubling check too. With 5
            // datagrams, 10 signals are expected.
            QVERIFY(value(datagrams.at(i)) > 0);
            QCOMPARE(value(signalsSent.at(i)), 2 * value(datagrams.at(i)));
        }
    }

    void statisticsOnlyAtANormalEnd()
    {
        // A stop asks for the final statistics; switching to the designer
        // does not, and neither does a failing run.
        QVERIFY(startRun());
        QVERIFY(waitForRunMode3());
        // Ends the run by way of the designer instead of stopOn(), which in the other tests sends
        // "1000 sendFinalizationCommand".
        SAnimationTBEventHandler::instance()->switchToDesignerOn(m_processor.get());
        SSimulatorProcess *child = process();
        QVERIFY(!child || child->state() == QProcess::NotRunning || child->waitForFinished(60000));
        QVERIFY(waitForLog(QStringLiteral("1000 donotSendFinalizationCommand")));
        // Looked at after the child has ended, because a file written on its way out could
        // otherwise appear after the check.
        QVERIFY(QDir(m_work->path()).entryList({QStringLiteral("*.stat")}).isEmpty());
    }

    void commandsOnTheWire()
    {
        QVERIFY(startRun());
        QVERIFY(waitForLog(QStringLiteral("1 1S")));
        SEventReceiver *out = m_processor->eventReceiver();
        out->slotCommandForSimulator(SEventReceiver::Pause, QString());
        out->slotCommandForSimulator(SEventReceiver::Resume, QString());
        // A text outside ASCII has to come out of the log unchanged, so both ends must agree on
        // the encoding.
        out->slotCommandForSimulator(SEventReceiver::FreeCommand, QStringLiteral("été"));
        // A text with a line break never reaches the wire.
        out->slotCommandForSimulator(SEventReceiver::FreeCommand, QStringLiteral("a\nb"));
        // Serves as a marker. TCP keeps the order, so once "100 last" is logged, whatever was sent
        // before it has arrived and the check for an absent command means something.
        out->slotCommandForSimulator(SEventReceiver::FreeCommand, QStringLiteral("last"));
        QVERIFY(waitForLog(QStringLiteral("100 last")));
        const QString log = KelioTest::readText(m_log);
        // One contiguous block proves the order and that nothing slipped in between. Pause and
        // Resume have an empty argument, which leaves a space after the number: "1001 " and "1002
        // ".
        QVERIFY(log.contains(QStringLiteral("\n1001 \n1002 \n100 été\n100 last\n")));
        QVERIFY(!log.contains(QStringLiteral("100 a")));
    }

    // A scenario's alert and watch entry reach the simulator: the alert as
    // command 15, the watched variable's path as 13 and, once no longer
    // watched, as 14; an alert whose field would split the command sends
    // nothing.
    void alertAndWatchCommands()
    {
        // This test uses the scenario's own processor instead of m_processor, so it has to set up
        // nodes and controls itself and also end the run itself.
        S3DVisualizerScenario scenario;
        SEventProcessor *p = scenario.eventProcessor();
        p->linkState()->syncNodes({1, 2, 3});
        SGuiControls controls;
        controls.setProcessor(p);
        controls.setDelays(300, 50);
        p->setGuiControls(&controls);
        SLaunchRequest r = request();
        // request() fills in m_processor; without this line the run would be registered under the
        // wrong processor and the waits on p would time out.
        r.processor = p;
        QVERIFY(SAnimationTBEventHandler::instance()->startLiveRunOn(r));
        QVERIFY(QTest::qWaitFor([p] { return p->runMode() == 3; }, 60000));

        auto *alert = new SSimulationAlert;
        alert->name = QStringLiteral("busy");
        alert->formula = QStringLiteral("a+b");
        alert->low = QStringLiteral("1");
        alert->medium = QStringLiteral("2");
        alert->high = QStringLiteral("3");
        scenario.addAlert(alert);
        scenario.sendAlert(alert);
        auto *split = new SSimulationAlert;
        // The comma separates the fields of command 15. The good alert yields seven of them,
        // "0,0,busy,a+b,1,2,3"; a name with a comma would make it eight and shift the rest.
        split->name = QStringLiteral("a,b");
        scenario.addAlert(split);
        scenario.sendAlert(split);

        SDHierarchy tree;
        SDLevel *level = tree.ensurePath("/node/2/rate", false);
        QVERIFY(level);
        QVERIFY(scenario.addWatchEntry(level));
        // Removing the entry sends the last command of this test, so waiting for "14" below also
        // covers the alerts and the "13" sent earlier.
        scenario.removeWatchEntry(level);
        QVERIFY(waitForLog(QStringLiteral("14 /node/2/rate")));
        const QString log = KelioTest::readText(m_log);
        QVERIFY(log.contains(QStringLiteral("\n15 0,0,busy,a+b,1,2,3\n")));
        QVERIFY(log.contains(QStringLiteral("\n13 /node/2/rate\n")));
        QVERIFY(!log.contains(QStringLiteral("a,b")));

        // cleanup() looks after m_processor's processes and connection, not this one's. The link
        // has to end here, before the scenario leaves its scope.
        SSocketHandler::instance()->deleteAllProcess();
        for (SSimulatorProcess *process : SSocketHandler::instance()->processesOf(p))
            process->waitForFinished(5000);
        SSocketHandler::instance()->deleteConnection(p, false);
    }

    void dropCommandEndsTheLink()
    {
        QVERIFY(startRun());
        // Dropped once the opening is through: a drop while the stand-in
        // still writes it can reset the link before the last line arrives.
        QVERIFY(waitForRunMode3());
        m_processor->eventReceiver()->slotCommandForSimulator(SEventReceiver::DropConnection, QString());
        // Checked without running the event loop in between: the thread has to be off the list by
        // the time the drop command returns.
        QVERIFY(SSocketHandler::instance()->threadsOf(m_processor.get()).isEmpty());
        QVERIFY(waitForLog(QStringLiteral("1000 donotSendFinalizationCommand")));
        QVERIFY(!KelioTest::readText(m_log).contains(QStringLiteral("\n31")));
        QVERIFY(process() == nullptr || process()->waitForFinished(5000));
    }

    void secondConnectionGetsEveryCommand()
    {
        qputenv("KELIO_STANDIN_MODE", "second");
        // startRun() is not used because it returns at the first connection, while this test has
        // to wait for two.
        QVERIFY(SAnimationTBEventHandler::instance()->startLiveRunOn(request()));
        QVERIFY(QTest::qWaitFor([this] { return SSocketHandler::instance()->threadsOf(m_processor.get()).size() == 2; },
                                60000));
        m_processor->eventReceiver()->slotCommandForSimulator(SEventReceiver::FreeCommand, QStringLiteral("both"));
        // One command is emitted and has to be logged exactly twice, once per connection.
        QVERIFY(QTest::qWaitFor([this] { return KelioTest::readText(m_log).count(QStringLiteral("100 both")) == 2; }, 60000));
        // Each connection opened with its own first line.
        QVERIFY(KelioTest::readText(m_log).count(QStringLiteral("1 1S")) >= 2);
    }

    void foreignConnectionIsRefused()
    {
        // No run is launched in this test, so a connection that arrives has no simulator behind
        // it. The spy is in place before the socket connects, so the refusal cannot be missed.
        QSignalSpy refused(SSocketHandler::instance(), &SSocketHandler::signalErrorLog);
        QTcpSocket intruder;
        intruder.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        QVERIFY(intruder.waitForConnected(5000));
        // waitForConnected() can succeed on the system's accept queue alone. The server lives in
        // this same thread and gets to handle the connection once this wait runs the event loop.
        QVERIFY(QTest::qWaitFor([&] { return refused.size() > 0; }, 5000));
        QVERIFY(refused.first().first().toString().startsWith(QStringLiteral("Refused a connection")));
        QVERIFY(intruder.state() == QAbstractSocket::UnconnectedState || intruder.waitForDisconnected(5000));
        // Nothing may have been written to the refused peer, not even a greeting.
        QCOMPARE(intruder.bytesAvailable(), 0);
    }

    // Feeds 600 records in one go and checks how the receiving thread cuts them up: a full batch
    // of 501 and the remaining 600 - 501 = 99.
    void batchesOf501()
    {
        QString records;
        // The doubled backslash puts a backslash and an "n" into the script rather than a line
        // break, so all 600 records stay within a single "sendraw" line.
        for (int i = 0; i < 600; ++i)
            records += QStringLiteral("2 6 3 1 0 0 %1\\n").arg(i + 1);
        const QString script = m_work->filePath(QStringLiteral("script.txt"));
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("sendraw %1\nwait 3000\n").arg(records).toUtf8());
        // Closing flushes the script to disk before the child is started and reads it.
        f.close();
        qputenv("KELIO_STANDIN_MODE", QFile::encodeName(QStringLiteral("script:") + script));
        QVERIFY(startRun());
        SSocketThread *thread = SSocketHandler::instance()->threadsOf(m_processor.get()).first();
        // Waits for the sum of the batches instead of their number, so a wrong split such as 600
        // single records ends the wait as well and is then reported by the comparison below.
        QVERIFY(QTest::qWaitFor([&] {
            int total = 0;
            for (int n : thread->batchSizes())
                total += n;
            return total == 600;
        }, 60000));
        QCOMPARE(thread->batchSizes(), (QList<int>{501, 99}));
    }

    // An assertion record has to end the run like a switch to the designer: run mode 1, and the
    // "1000" command that asks for no final statistics.
    void assertionRecordReturnsToDesign()
    {
        qputenv("KELIO_STANDIN_MODE", "assert");
        QSignalSpy errors(m_processor.get(), &SEventProcessor::signalErrorLog);
        QVERIFY(startRun());
        SAnimationTBEventHandler::instance()->playNonStepModeOn(m_processor.get());
        QVERIFY(QTest::qWaitFor([&] { return errors.size() > 0; }, 60000));
        QCOMPARE(errors.first().first().toString(), QStringLiteral("Assertion: stand-in assertion failed"));
        QCOMPARE(m_processor->runMode(), 1);
        QVERIFY(waitForLog(QStringLiteral("1000 donotSendFinalizationCommand")));
    }

    void exitWithAnErrorStatus()
    {
        // Created before the launch so that the message box raised at the child's exit is
        // recorded.
        KelioTest::BoxRecorder boxes;
        qputenv("KELIO_STANDIN_MODE", "exit:3");
        QVERIFY(startRun());
        QVERIFY(process()->waitForFinished(60000));
        // The process may be finished before its exit has been handled here, so the box gets a
        // wait of its own.
        QVERIFY(QTest::qWaitFor([&] { return !boxes.boxes().isEmpty(); }, 5000));
        QCOMPARE(boxes.boxes().first().text, QStringLiteral("The simulator exited with an error status.  Check the "
                                                            "output window for the exact error messages."));
        // A failing exit leads back to run mode 1 and animation state 2, the state from which play
        // can start again. The crash test below ends in run mode 5 instead.
        QCOMPARE(m_processor->runMode(), 1);
        QCOMPARE(m_processor->playbackMode(), 2);
        QCOMPARE(m_processor->animationState(), 2);
    }

    void crashEndsTheRun()
    {
        qputenv("KELIO_STANDIN_MODE", "crash");
        QVERIFY(startRun());
        m_processor->setRunMode(3);
        QVERIFY(process()->waitForFinished(60000));
        QVERIFY(QTest::qWaitFor([&] { return m_processor->runMode() == 5; }, 5000));
        QVERIFY(SSocketHandler::instance()->threadsOf(m_processor.get()).isEmpty());
    }

    void cleanExitWithoutEndRecordEndsTheRun()
    {
        qputenv("KELIO_STANDIN_MODE", "noend");
        QVERIFY(startRun());
        QVERIFY(waitForRunMode3());
        SAnimationTBEventHandler::instance()->playNonStepModeOn(m_processor.get());
        QVERIFY(QTest::qWaitFor([&] { return m_processor->isRunFinished(); }, 20000));
        QCOMPARE(m_processor->runMode(), 5);
        QVERIFY(m_output.last().startsWith(QStringLiteral("Warning: ")));
    }

    void stopThenHangThenAbort()
    {
        qputenv("KELIO_STANDIN_MODE", "hang");
        QVERIFY(startRun());
        QVERIFY(waitForLog(QStringLiteral("1 1S")));
        SAnimationTBEventHandler::instance()->stopOn(m_processor.get());
        // These three checks run directly after the stop, so the state has to change at once and
        // not when the simulator answers.
        QCOMPARE(m_processor->runMode(), 5);
        QCOMPARE(m_processor->animationState(), 3);
        QVERIFY(m_controls->isAbortTimerActive());
        QVERIFY(waitForLog(QStringLiteral("1000 sendFinalizationCommand")));
        QVERIFY(QTest::qWaitFor([&] { return m_controls->dialog() != nullptr; }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return m_controls->hungSeconds() >= 2; }, 5000));
        QVERIFY(m_controls->dialog()->messageText().startsWith(QStringLiteral("The simulator has hung for ")));
        // Fetched before the abort, since the process may be off the handler's list afterwards.
        SSimulatorProcess *child = process();
        QVERIFY(child);
        m_controls->abortSimulation();
        QVERIFY(!m_controls->isAbortTimerActive());
        QVERIFY(child->state() == QProcess::NotRunning || child->waitForFinished(5000));
    }

    void portInUse()
    {
        // The server opened by init() has to give up the port first, or the second listener could
        // not take it.
        SSocketHandler::instance()->close();
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress::LocalHost, quint16(m_port)));
        // Starts at 0, a value that m_port does not have, so the comparison below fails if the
        // handler is not called.
        int reported = 0;
        SSocketHandler::instance()->setPortErrorHandler([&](int port) { reported = port; });
        QVERIFY(!SSocketHandler::instance()->startServer(false));
        QCOMPARE(reported, m_port);
        // With the port still taken, starting a run has to be refused as well, not just starting
        // the server.
        QVERIFY(!SAnimationTBEventHandler::instance()->startLiveRunOn(request()));
        QVERIFY(SPortError::messageFor(4000).startsWith(QStringLiteral("Unable to open port 4000.  It may be in use by "
                                                                       "another instance of Kelio")));
    }

    void missingProgramAndEmptyCommand()
    {
        QSettings exec(QDir(m_home->path()).filePath(QStringLiteral(".kelioUserDir/kelio_5_1/exec.ini")),
                       QSettings::IniFormat);
        // A template naming no existing program.
        const QByteArray home = qgetenv("KELIO_HOME");
        // A home with nothing but the settings folder. The template written below resolves to a
        // program under its "bin", which does not exist there.
        QTemporaryDir fakeHome;
        QDir(fakeHome.path()).mkpath(QStringLiteral("gui/settings"));
        QFile xml(fakeHome.filePath(QStringLiteral("gui/settings/exec.xml")));
        QVERIFY(xml.open(QIODevice::WriteOnly));
        xml.write("<e><command win_command=\"nothing-here\">{$PRODUCT_HOME}/bin/{$SIM_EXEC} x</command></e>");
        xml.close();
        qputenv("KELIO_HOME", QFile::encodeName(fakeHome.path()));
        // The launch itself reports success although the program is missing. The failure comes in
        // later through the event loop, which is why the message is awaited and not read at once.
        QVERIFY(SSocketHandler::instance()->launchSimulation(request()));
        QVERIFY(QTest::qWaitFor([&] { return m_output.contains(QStringLiteral("Cannot start Kelio process")); }, 5000));
        // No template at all: nothing starts, and the output says so.
        QVERIFY(xml.remove());
        // With the template file removed, the stored format is emptied too, so no command is left
        // from either source. This time the launch returns false and the message is there
        // immediately.
        exec.setValue(QStringLiteral("local/Normal/format"), QString());
        exec.sync();
        m_output.clear();
        QVERIFY(!SSocketHandler::instance()->launchSimulation(request()));
        QVERIFY(m_output.last().startsWith(QStringLiteral("Cannot start Kelio process")));
        qputenv("KELIO_HOME", home);
    }

    // The rows fit 40 - 2 * position with a lower bound of 2: position 10 gives 20 and 19 gives 2,
    // while 20 would give 0 and is held at 2.
    void speedSlider_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("speed");
        QTest::newRow("20") << 20 << 2;
        QTest::newRow("19") << 19 << 2;
        QTest::newRow("1") << 1 << 38;
        QTest::newRow("10") << 10 << 20;
    }

    void speedSlider()
    {
        QFETCH(int, position);
        QFETCH(int, speed);
        QSignalSpy sent(m_processor->eventReceiver(), &SEventReceiver::signalCommandToSimulator);
        // The command carries the speed divided by this rate. With 8 the quotients are exact: 2
        // gives "0.25", 20 gives "2.5" and 38 gives "4.75".
        m_processor->linkState()->setMeasuredFrameRate(8);
        m_processor->setPlaybackMode(0);
        // In state 1, paused, moving the slider stores the speed but sends nothing. In state 0,
        // playing, the same move also emits command 1003.
        m_processor->setAnimationState(1);
        SAnimationTBEventHandler::instance()->speedSliderMovedOn(m_processor.get(), position);
        QCOMPARE(m_processor->linkState()->animationSpeed(), speed);
        QCOMPARE(sent.size(), 0);
        m_processor->setAnimationState(0);
        SAnimationTBEventHandler::instance()->speedSliderMovedOn(m_processor.get(), position);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().at(0).toInt(), 1003);
        QCOMPARE(sent.first().at(1).toString(), QString::asprintf("%g", speed / 8.0));
    }

    // Walks the toolbar through play, pause, resume, step and stop without a simulator, and
    // collects the emitted commands to compare them as one list at the end.
    void runStateTable()
    {
        SAnimationTBEventHandler *h = SAnimationTBEventHandler::instance();
        SEventProcessor *p = m_processor.get();
        QSignalSpy sent(p->eventReceiver(), &SEventReceiver::signalCommandToSimulator);
        // The starting point is live playback with nothing running: step state 2 and animation
        // state 2, which is what "ready" means in the steps below.
        p->setPlaybackMode(0);
        p->setStepState(2);
        p->setAnimationState(2);
        h->playNonStepModeOn(p); // play while ready
        QCOMPARE(p->animationState(), 0);
        QCOMPARE(p->stepState(), 0);
        h->playNonStepModeOn(p); // pause
        QCOMPARE(p->animationState(), 1);
        QCOMPARE(p->stepState(), 3);
        h->playNonStepModeOn(p); // resume
        QCOMPARE(p->animationState(), 0);
        QCOMPARE(p->stepState(), 0);
        h->playStepModeOn(p, 1000000000); // step from running
        QCOMPARE(p->stepState(), 1);
        h->playStepModeOn(p, 1000000000);
        // Steps add up: two of 1000000000 move the end time to 2000000000, so the second one
        // extends the first instead of replacing it.
        QCOMPARE(p->eventQueueHandler()->drainState().stepEndTime, qint64(2000000000));
        h->stopOn(p);
        QCOMPARE(p->animationState(), 3);
        QCOMPARE(p->stepState(), 2);
        QCOMPARE(p->runMode(), 5);
        QStringList wire;
        for (const auto &args : sent)
            wire << QStringLiteral("%1 %2").arg(args.at(0).toInt()).arg(args.at(1).toString());
        // Six calls yield five commands. Play, pause, resume and stop send one each, and the two
        // steps together add a single "0 0".
        QCOMPARE(wire, (QStringList{"0 0", "1001 ", "1002 ", "0 0", "1000 sendFinalizationCommand"}));
        // stopOn() starts the abort timer, and with no simulator to finish, it would go on to
        // report a hang.
        m_controls->stopAbortTimer();
    }

    void runActionStates()
    {
        // The actions each run operation enables and disables, and the look
        // of the play button.
        SAnimationTBEventHandler *h = SAnimationTBEventHandler::instance();
        SEventProcessor *p = m_processor.get();
        SGuiStates *states = p->guiStates();
        QVERIFY(states);
        QSignalSpy changes(states, &SGuiStates::signalRunActionChanged);
        p->setPlaybackMode(0);
        p->setStepState(2);
        p->setAnimationState(2);
        h->playNonStepModeOn(p);
        // The play button has state 3 while the run plays and 0 while it is paused or stepping.
        QCOMPARE(states->playButtonState(), 3);
        QVERIFY(!states->isRunActionEnabled(SGuiStates::StepAction));
        QVERIFY(!states->isRunActionEnabled(SGuiStates::ToggleTimerAction));
        h->playNonStepModeOn(p); // pause
        QCOMPARE(states->playButtonState(), 0);
        QVERIFY(states->isRunActionEnabled(SGuiStates::StepAction));
        h->playStepModeOn(p, 500);
        QCOMPARE(states->playButtonState(), 0);
        QCOMPARE(p->animationState(), 0); // a step from pause resumes first
        h->stopOn(p);
        // After a stop none of the six run actions may remain available, since the run is ending
        // and cannot be resumed.
        for (int a : {SGuiStates::PlayAction, SGuiStates::StepAction, SGuiStates::StopAction,
                      SGuiStates::RewindToStartAction, SGuiStates::ForwardToEndAction, SGuiStates::ToggleTimerAction})
            QVERIFY2(!states->isRunActionEnabled(a), qPrintable(QString::number(a)));
        QVERIFY(!states->isToggleTimerChecked());
        m_controls->stopAbortTimer();
        // The end record makes the run's statistics available.
        SGlobalEvent end(p, SGlobalEvent::GuiFinished);
        // Processed directly instead of through the queue, so its effects can be checked on the
        // next lines without waiting.
        end.process();
        QVERIFY(states->isRunActionEnabled(SGuiStates::AnalyzeStatFileAction));
        QCOMPARE(p->animationState(), 2);
        // Back in the designer a new run can be started, so play and live trace come back, while
        // the analyze action of the finished run goes away.
        h->switchToDesignerOn(p);
        QCOMPARE(p->runMode(), 1);
        QVERIFY(states->isRunActionEnabled(SGuiStates::LiveTraceAction));
        QVERIFY(states->isRunActionEnabled(SGuiStates::PlayAction));
        QVERIFY(!states->isRunActionEnabled(SGuiStates::AnalyzeStatFileAction));
        QVERIFY(!changes.isEmpty());
    }

    void rewindAndForward()
    {
        SAnimationTBEventHandler *h = SAnimationTBEventHandler::instance();
        SEventProcessor *p = m_processor.get();
        // A reference, so the reads below see the values as the toolbar calls leave them.
        SDrainState &d = p->eventQueueHandler()->drainState();
        QSignalSpy tracer(p->eventReceiver(), &SEventReceiver::signalCommandToTracer);
        // Recorded: the progress slider reaches the tracer outlet only, and
        // forward-to-end steps to one step before the total time.
        p->setPlaybackMode(1);
        p->setRunMode(2);
        p->linkState()->setTotalSimulationTime(10000000000ull);
        // The expected end time follows from these figures: 10000000000 - 2000000000 = 8000000000.
        d.stepTime = 2000000000;
        // The tick count and the queued event are planted so that their clearing shows; with both
        // at zero from the start, the checks after forward-to-end would prove nothing.
        d.stepTickCount = 4;
        p->eventQueueHandler()->slotAddToEventQueue(new SGlobalEvent(p, SGlobalEvent::ViewRefresh));
        h->forwardEndOn(p);
        QCOMPARE(d.stepEndTime, qint64(8000000000));
        QCOMPARE(d.stepTickCount, 0);
        QCOMPARE(p->eventQueueHandler()->queuedCount(), 0);
        h->simulationProgressSliderMovedOn(p, 7);
        QCOMPARE(p->guiStates()->progressPosition(), 7);
        QCOMPARE(tracer.size(), 1);
        QCOMPARE(tracer.first().at(0).toInt(), 29);
        QCOMPARE(tracer.first().at(1).toString(), QStringLiteral("7"));
        h->rewindStartOn(p);
        QCOMPARE(d.stepEndTime, qint64(0));
        QCOMPARE(p->currentSimulationTimeString(), QStringLiteral("0"));
        QCOMPARE(p->runMode(), 2); // the recorded file stays loaded
        // Live: rewind-to-start returns to the designer.
        p->setPlaybackMode(0);
        // Playback mode decides what rewinding means. The recorded case above keeps its run mode
        // 2, while the live run in mode 5 goes back to 1.
        p->setRunMode(5);
        h->rewindStartOn(p);
        QCOMPARE(p->runMode(), 1);
        // The toggle-timer flips the periodic refresh flag.
        const bool before = p->guiStates()->isTimerToggled();
        h->toggleTimerOn(p);
        QCOMPARE(p->guiStates()->isTimerToggled(), !before);
    }

    // The whole program as a user drives it: the scenario opened from the
    // file menu, Run from the visualizer, commands typed in the filter
    // pane's box and sent with its button. Only a command that passes the
    // checks reaches the stand-in, and it arrives once. Last, because it
    // starts the modes, which then stay for the process.
    void typedCommandsThroughTheActions()
    {
        // Kept to the end of the process: with its last scenario gone, the
        // visualizer still answers queued view-tool calls with boxes.
        static KelioTest::BoxRecorder boxes;
        KelioTest::startVisualizer();
        SVisualizerApp *app = SVisualizerApp::existingInstance();
        QVERIFY(app);
        // Three devices on one subnet, which the designer reads as nodes 1 to 3.
        const QString path = m_work->filePath(QStringLiteral("typed.config"));
        QVERIFY(QFile::copy(QStringLiteral(KELIO_TEST_DATA_DIR "/Visualizer/data/filemenu/valid.config"), path));
        SFileMenuEventHandler::instance()->loadScenarioFile(path);
        S3DVisualizerScenario *scenario = app->currentScenario();
        QVERIFY(scenario);
        QCOMPARE(scenario->fileName(), path);
        // The typed commands build on these two facts: "d 2" names a node that exists and has to
        // be sent, "d 7" names one that does not and has to be refused.
        QVERIFY(scenario->getNodeById(2));
        QVERIFY(!scenario->getNodeById(7));
        SEventProcessor *p = scenario->eventProcessor();

        app->slotLiveTraceExecuted();
        QVERIFY(waitForLog(QStringLiteral("1 1S")));
        QVERIFY(QTest::qWaitFor([p] { return p->runMode() == 3; }, 60000));
        QCOMPARE(scenario->guiStates()->playbackMode(), 0);
        QAbstractButton *send = app->gui()->sendCommandButton();
        QVERIFY(send);
        QVERIFY(send->isEnabled());
        // Goes through the text box and the button as a user would, so the checks made before
        // sending are part of the test.
        const auto type = [&](const QString &text) {
            app->gui()->setCommandText(text);
            send->click();
        };
        type(QStringLiteral("d 2"));
        // An accepted command empties the box.
        QCOMPARE(app->gui()->commandText(), QString());
        type(QStringLiteral("p 9"));     // refused priority
        type(QStringLiteral("speed 3")); // a local setting
        type(QStringLiteral("d 7"));     // no such node
        QCOMPARE(scenario->guiStates()->animationFilterFrequency(), 3);
        // One box each for "p 9" and "d 7". The "speed 3" command raises none: it changes the
        // filter frequency on this side and is not sent.
        QCOMPARE(boxes.boxes().size(), 2);
        // Sent last, so that once it arrived everything before it has too.
        type(QStringLiteral("marker"));
        QVERIFY(waitForLog(QStringLiteral("\n100 marker\n")));
        const QString log = KelioTest::readText(m_log);
        // The line breaks make this a whole-line match, so a longer command that starts the same
        // way is not counted.
        QCOMPARE(log.count(QStringLiteral("\n100 d 2\n")), 1);
        QCOMPARE(log.count(QStringLiteral("node 2 off")), 1);
        QVERIFY2(!log.contains(QStringLiteral("100 p")), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("speed")), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("100 d 7")), qPrintable(log));
        // Besides what an emulation run gets at its start (its packet
        // sniffer switches and node), only the two typed commands.
        QCOMPARE(log.count(QStringLiteral("\n100 ")) - log.count(QStringLiteral("\n100 PACKET-SNIFFER-"))
                     - log.count(QStringLiteral("\n100 \n")),
                 2);

        // Ends the run and waits for its processes while the scenario, and with it the processor
        // p, still exists. cleanup() does not cover this processor.
        SAnimationTBEventHandler::instance()->switchToDesigner();
        for (SSimulatorProcess *child : SSocketHandler::instance()->processesOf(p))
            QVERIFY(child->state() == QProcess::NotRunning || child->waitForFinished(60000));
        SSocketHandler::instance()->deleteConnection(p, false);
        scenario->setModified(false);
        KelioTest::closeAll();
    }
};

// Supplies main() with an application object, which the widgets used here need. The moc output is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestSimlinkLink)
#include "tst_simlink_link.moc"
