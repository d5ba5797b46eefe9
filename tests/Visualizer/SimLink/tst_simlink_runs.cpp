// The life of runs: replays driven through the run actions in any order,
// live runs one after another through the visualizer with the stand-in,
// and two runs against a minimal simulator this program plays itself (it
// is started as the simulator when its arguments say so). After a run
// nothing keeps ticking: the process is idle.

#include "support/StandinRun.h"
#include "support/TestSupport.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SFileMenuEventHandler.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/SimLink/SAnimationTBEventHandler.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventQueueHandler.h"
#include "Visualizer/SimLink/SGuiControls.h"
#include "Visualizer/SimLink/SRecordedFileReader.h"
#include "Visualizer/SimLink/SSocketHandler.h"
#include "Visualizer/SimLink/SSocketThread.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/Views/SCentralTabWidget.h"
#include "Manager/BorvaleManagerApp.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QOpenGLWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <memory>

namespace {

// ---- the minimal simulator ------------------------------------------------------------------

// Started by the link with "<scenario> -simulation|-emulation -interactive
// HOST PORT <run name>". Written from the record grammar and the command
// table alone: it answers the first line with one time record, and a stop
// with the end record; with KELIO_MINISIM_END=self it ends by itself at the
// first proceed command instead. Every line it hears goes to
// KELIO_MINISIM_LOG.
int miniSimulator(const QStringList &args)
{
    const qsizetype at = args.indexOf(QStringLiteral("-interactive"));
    if (at < 0 || at + 2 >= args.size())
        return 2;
    QFile log(qEnvironmentVariable("KELIO_MINISIM_LOG"));
    if (!log.open(QIODevice::Append))
        return 3;
    const bool endsItself = qEnvironmentVariable("KELIO_MINISIM_END") == QLatin1String("self");
    QTcpSocket link;
    link.connectToHost(args.at(at + 1), quint16(args.at(at + 2).toUInt()));
    if (!link.waitForConnected(30000))
        return 4;
    const auto send = [&link](const QByteArray &record) {
        link.write(record + '\n');
        link.waitForBytesWritten(30000);
    };
    QElapsedTimer alive;
    alive.start();
    bool greeted = false;
    while (alive.elapsed() < 120000) {
        if (!link.canReadLine() && !link.waitForReadyRead(1000)) {
            if (link.state() != QAbstractSocket::ConnectedState)
                return 0;
            continue;
        }
        while (link.canReadLine()) {
            const QByteArray line = link.readLine().chopped(1);
            log.write(line + '\n');
            log.flush();
            if (!greeted && line == "1 1S") {
                greeted = true;
                send("0 1000000000");
            } else if (line == "0 0" && endsItself) {
                send("1000");
            } else if (line.startsWith("1000 ")) {
                if (line == "1000 sendFinalizationCommand")
                    send("1000");
                link.disconnectFromHost();
                if (link.state() != QAbstractSocket::UnconnectedState)
                    link.waitForDisconnected(5000);
                return 0;
            }
        }
    }
    return 5;
}

// ---- helpers ----------------------------------------------------------------------------------

// CPU time this process has used, user and system, in milliseconds.
qint64 cpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// Counts the paints of the GL views while it exists.
class PaintCounter : public QObject
{
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<QOpenGLWidget *>(watched))
            ++paints;
        return false;
    }
};

// A node's last move among the first n lines of a recorded file.
struct Move
{
    double x = 0;
    double y = 0;
};

QMap<quint32, Move> movesWithin(const QStringList &lines, int n, int skipFrom, int skipTo)
{
    QMap<quint32, Move> moves;
    for (int i = 0; i < n && i < lines.size(); ++i) {
        if (i >= skipFrom && i < skipTo)
            continue;
        const QStringList f = lines.at(i).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Recorded move: subtype 2, node, x, y, z, time.
        if (f.size() == 6 && f.at(0) == QLatin1String("2"))
            moves.insert(f.at(1).toUInt(), {f.at(2).toDouble(), f.at(3).toDouble()});
    }
    return moves;
}

} // namespace

class TestSimlinkRuns : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    QTemporaryDir m_work;
    SVisualizerApp *m_app = nullptr;
    QString m_log;

    S3DGui *gui() const { return m_app->gui(); }

    void press(QAction *action, const char *name)
    {
        QVERIFY2(action && action->isEnabled(), name);
        action->trigger();
    }

    // Nothing the run started is left running: the drain, the watchdog, the
    // views' periodic repaint; the clocks stand still and the process uses
    // (almost) no processor time. The paint count and the timers decide;
    // the processor time only guards against a loop they would not see.
    void verifyIdle(S3DVisualizerScenario *scenario)
    {
        SEventProcessor *p = scenario->eventProcessor();
        QVERIFY(!p->eventQueueHandler()->isTimerActive());
        QVERIFY(!scenario->guiControls()->isAbortTimerActive());
        for (SSplitViewWidget *split : SSplitViewWidget::ofScenario(scenario))
            QVERIFY(!split->isAutoRefresh());
        const qint64 runTime = scenario->elapsedRunTime();
        const QString clock = gui()->realTimeLabel()->text();
        // Queued work of the run's end goes first.
        QTest::qWait(200);
        PaintCounter counter;
        QElapsedTimer wall;
        wall.start();
        const qint64 cpuBefore = cpuMilliseconds();
        QTest::qWait(3000);
        const qint64 cpu = cpuMilliseconds() - cpuBefore;
        QCOMPARE(counter.paints, 0);
        QCOMPARE(scenario->elapsedRunTime(), runTime);
        QCOMPARE(gui()->realTimeLabel()->text(), clock);
        QVERIFY2(cpu * 5 < wall.elapsed(), qPrintable(QStringLiteral("%1 ms of CPU in %2 ms").arg(cpu).arg(wall.elapsed())));
    }

    // Waits until the step under way has been played out (or the file
    // ended), and checks the time it reached (a negative time: any).
    void waitForStep(SEventProcessor *p, qint64 seconds)
    {
        QVERIFY(QTest::qWaitFor(
            [&] {
                return p->runMode() == 6
                       || ((seconds < 0 || qint64(p->currentSimulationTime()) == seconds * 1000000000)
                           && p->eventQueueHandler()->isStepHeld());
            },
            120000));
    }

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void replaySequences_data();
    void replaySequences();
    void liveRunsOneAfterAnother();
    void twoRunsAgainstAMinimalSimulator_data();
    void twoRunsAgainstAMinimalSimulator();
    void abortEndsTheWatchWithNothingToKill();
    void runActionsNeedAScenario();
};

void TestSimlinkRuns::initTestCase()
{
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    QVERIFY2(QFile::exists(KelioTest::stageDir() + QStringLiteral("/bin/kelio")), "the stand-in is not staged");
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    KelioTest::startVisualizer();
    m_app = SVisualizerApp::existingInstance();
    QVERIFY(m_app);
    QVERIFY(m_work.isValid());
    connect(SSocketHandler::instance(), &SSocketHandler::signalErrorLog, this,
            [](const QString &text) { qInfo("%s", qPrintable(text)); });
}

void TestSimlinkRuns::init()
{
    // Tabs and scenarios both go, as the user closes them.
    for (S3DVisualizerScenario *scenario : m_app->scenarios())
        scenario->setModified(false);
    gui()->centralTabWidget()->closeAllTabs();
    KelioTest::closeAll();
    m_boxes->clear();
}

void TestSimlinkRuns::cleanupTestCase()
{
    KelioTest::closeAll();
    delete SSocketHandler::existingInstance();
}

// Sequences of the run actions over the shipped recording, pressed as the
// user presses them (an action that is greyed fails the row). A step plays
// one second; "end" waits for the end of the file. After every step the
// time is the seconds stepped since the start, and every device the reader
// has moved so far is drawn where the reader's last move put it.
void TestSimlinkRuns::replaySequences_data()
{
    QTest::addColumn<QString>("actions");
    QTest::addColumn<int>("seconds");
    QTest::newRow("play to the end") << "play end" << 30;
    QTest::newRow("step twice") << "step step" << 2;
    QTest::newRow("step, rewind, step") << "step step step rewind step step" << 2;
    QTest::newRow("pause and resume") << "step play pause play end" << 30;
    QTest::newRow("pause, then step") << "play pause step step play end" << 30;
    QTest::newRow("play again after the end") << "play end rewind play end" << 30;
    QTest::newRow("step after the end") << "play end rewind step step step" << 3;
    QTest::newRow("forward to the end") << "step forward play end" << 30;
    QTest::newRow("forward while stepping") << "step forward step step end" << 30;
}

void TestSimlinkRuns::replaySequences()
{
    QFETCH(QString, actions);
    QFETCH(int, seconds);
    const QString sample = QDir(KelioTest::stageDir()).filePath(QStringLiteral("scenarios/playback/sample.ani"));
    // A file of its own per row: an open file is not opened again.
    static int row = 0;
    const QString path = m_work.filePath(QStringLiteral("sample%1.ani").arg(++row));
    QFile::remove(path);
    QVERIFY(QFile::copy(sample, path));
    QStringList lines = KelioTest::readText(path).split(QLatin1Char('\n'));

    SFileMenuEventHandler::instance()->loadAnimationFile(path);
    S3DVisualizerScenario *scenario = m_app->currentScenario();
    QVERIFY(scenario);
    SRecordedFileReader *reader = scenario->recordedFileReader();
    QVERIFY(reader && reader->isReady());
    SEventProcessor *p = scenario->eventProcessor();
    SEventQueueHandler *queue = p->eventQueueHandler();
    scenario->guiStates()->setStepTimeUnit(QStringLiteral("Seconds"));
    scenario->guiStates()->setStepTime(1000000000);

    // Lines passed over by a forward are never decoded.
    int skipFrom = 0;
    int skipTo = 0;
    const auto verifyDrawn = [&] {
        for (auto [id, move] : movesWithin(lines, reader->linesRead(), skipFrom, skipTo).asKeyValueRange()) {
            auto *node = qobject_cast<SAbstractPoint *>(scenario->getNodeById(id));
            QVERIFY(node);
            const SVector3 at = scenario->rootHierarchy()->toLocalCoordinates(move.x, move.y, 0);
            QCOMPARE(node->displayPosition().x, at.x);
            QCOMPARE(node->displayPosition().y, at.y);
        }
    };

    int stepped = 0;
    for (const QString &action : actions.split(QLatin1Char(' '))) {
        if (action == QLatin1String("play")) {
            press(gui()->playAction(), "play");
            QVERIFY(p->animationState() == 0 || p->runMode() == 6);
            QCOMPARE(scenario->guiStates()->playButtonState(), 3);
            QVERIFY(queue->isTimerActive());
        } else if (action == QLatin1String("pause")) {
            press(gui()->playAction(), "pause");
            QCOMPARE(p->animationState(), 1);
            QCOMPARE(scenario->guiStates()->playButtonState(), 0);
            QVERIFY(!queue->isTimerActive());
            QVERIFY(gui()->stepAction()->isEnabled());
            stepped = int(p->currentSimulationTime() / 1000000000);
        } else if (action == QLatin1String("step")) {
            press(gui()->stepAction(), "step");
            // Past a forward the time shows only what the file's end says.
            stepped = stepped < 0 ? stepped : stepped + 1;
            waitForStep(p, stepped);
            if (p->runMode() != 6) {
                verifyDrawn();
                QVERIFY(gui()->stepAction()->isEnabled());
            }
        } else if (action == QLatin1String("rewind")) {
            press(gui()->rewindToStartAction(), "rewind");
            stepped = 0;
            skipFrom = skipTo = 0;
            QCOMPARE(p->currentSimulationTime(), quint64(0));
            QCOMPARE(scenario->elapsedRunTime(), 0);
            QVERIFY(!scenario->guiStates()->isRunTimeFrozen());
            // Back after the initialization part; after the end of the
            // file the reader may already have read the first batch again.
            QVERIFY(reader->linesRead() >= reader->initializationLinesConsumed());
            QVERIFY(reader->linesRead() <= reader->initializationLinesConsumed() + reader->batchSize());
        } else if (action == QLatin1String("forward")) {
            skipFrom = reader->linesRead();
            press(gui()->forwardToEndAction(), "forward");
            skipTo = reader->linesRead();
            QCOMPARE(reader->linesRead(), reader->totalLines() - 4);
            stepped = -1;
        } else if (action == QLatin1String("end")) {
            QVERIFY(QTest::qWaitFor([&] { return p->runMode() == 6; }, 120000));
            stepped = 30;
        }
        if (QTest::currentTestFailed())
            qInfo("failed at \"%s\" of \"%s\"", qPrintable(action), qPrintable(actions));
        QVERIFY(!QTest::currentTestFailed());
    }
    QCOMPARE(p->currentSimulationTime(), quint64(seconds) * 1000000000);
    if (p->runMode() == 6) {
        QCOMPARE(reader->linesRead(), reader->totalLines());
        QCOMPARE(gui()->progressBar()->value(), 30);
        QVERIFY(scenario->guiStates()->isRunTimeFrozen());
        verifyDrawn();
        // Nothing keeps the ended replay busy.
        verifyIdle(scenario);
    }
    QCOMPARE(m_boxes->boxes().size(), 0);
}

// Two live runs of the stand-in through the visualizer's actions, each
// paused, stepped and resumed: the first stopped, the second left to end by
// itself. Each starts as the first did, steps by the step interval, keeps
// one legend of its own and leaves the process idle.
void TestSimlinkRuns::liveRunsOneAfterAnother()
{
    const int port = KelioTest::freePort();
    {
        QSettings prefs(QDir::home().filePath(QStringLiteral(".kelioUserDir/kelio_5_1/preferences.ini")),
                        QSettings::IniFormat);
        prefs.setValue(QStringLiteral("play_mode/port"), port);
    }
    QTemporaryDir work;
    const QString data = QStringLiteral(KELIO_TEST_DATA_DIR "/Visualizer/data/simlink/");
    const QString config = work.filePath(QStringLiteral("live.config"));
    QVERIFY(QFile::copy(data + QStringLiteral("three.config"), config));
    QVERIFY(QFile::copy(data + QStringLiteral("three.nodes"), work.filePath(QStringLiteral("three.nodes"))));
    // The stand-in reads the length of its run from the file: the first
    // run is long enough to be stopped before its end, the second ends by
    // itself soon after it was stepped.
    const auto setLength = [&config](const QByteArray &length) {
        QFile f(config);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        QByteArray text = f.readAll();
        f.close();
        const qsizetype at = text.indexOf("SIMULATION-TIME ");
        const qsizetype end = text.indexOf('\n', at);
        const QByteArray line = QByteArray("SIMULATION-TIME ").append(length);
        text.replace(at, end - at, line);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
    };
    m_log = work.filePath(QStringLiteral("standin.log"));
    qputenv("KELIO_STANDIN_LOG", QFile::encodeName(m_log));
    qunsetenv("KELIO_STANDIN_MODE");

    SFileMenuEventHandler::instance()->loadScenarioFile(config);
    S3DVisualizerScenario *scenario = m_app->currentScenario();
    QVERIFY(scenario);
    SEventProcessor *p = scenario->eventProcessor();
    scenario->guiControls()->setDelays(60000, 1000);
    // The emulation box chooses what the simulator is started as.
    gui()->emulationStateCombo()->setCurrentIndex(1);
    // The clock pane shows its whole title.
    QLabel *title = nullptr;
    for (QLabel *label : gui()->simulationTimeLabel()->parentWidget()->findChildren<QLabel *>())
        if (label->text() == QLatin1String("Simulation/Emulation Time"))
            title = label;
    QVERIFY(title);
    QVERIFY(title->wordWrap() || title->width() >= title->fontMetrics().horizontalAdvance(title->text()));
    const qint64 step = 2000000000; // what a new step time dialog holds

    for (int run = 1; run <= 2; ++run) {
        QVERIFY(setLength(run == 1 ? "3600S" : "12S"));
        QFile::remove(m_log);
        m_boxes->clear();
        press(gui()->liveTraceAction(), "run");
        // Every run starts from the same state.
        QCOMPARE(p->stepState(), 2);
        QCOMPARE(p->animationState(), 2);
        QCOMPARE(p->currentSimulationTime(), quint64(0));
        QCOMPARE(scenario->elapsedRunTime(), 0);
        QCOMPARE(p->eventQueueHandler()->queuedCount(), 0);
        QVERIFY(p->eventQueueHandler()->isTimerActive());
        QVERIFY(SSocketHandler::instance()->isListening());
        QVERIFY(QTest::qWaitFor([&] { return p->runMode() == 3; }, 60000));
        QVERIFY(QTest::qWaitFor([&] { return KelioTest::readText(m_log).contains(QStringLiteral("-simulation")); }, 10000));
        QCOMPARE(SSocketHandler::instance()->threadsOf(p).size(), 1);
        // The legend is this run's alone.
        SHUDisplayObject *legend = scenario->rootHierarchy()->scene()->headsUpDisplay();
        QVERIFY(legend);
        QCOMPARE(legend->components().size(), 0);
        scenario->injectTestRecord(QStringLiteral("2 46 7 0 1 #ff0000 Flows"));

        press(gui()->playAction(), "play");
        QVERIFY(QTest::qWaitFor([&] { return p->currentSimulationTime() >= 2000000000; }, 60000));
        // The stand-in's own two entries and the one injected, once a run.
        QCOMPARE(legend->components().size(), 3);
        press(gui()->playAction(), "pause");
        QVERIFY(QTest::qWaitFor([&] { return !p->eventQueueHandler()->isTimerActive(); }, 1000));
        const qint64 paused = qint64(p->currentSimulationTime());
        for (int k = 1; k <= 2; ++k) {
            press(gui()->stepAction(), "step");
            QVERIFY2(QTest::qWaitFor([&] { return qint64(p->currentSimulationTime()) == paused + k * step; }, 60000),
                     qPrintable(QString::number(p->currentSimulationTime())));
            QVERIFY(QTest::qWaitFor([&] { return p->eventQueueHandler()->isStepHeld(); }, 60000));
        }
        QVERIFY(gui()->realTimeLabel()->text() != QString());
        press(gui()->playAction(), "resume");
        QCOMPARE(p->animationState(), 0);
        if (run == 1) {
            QVERIFY(QTest::qWaitFor([&] { return p->currentSimulationTime() > quint64(paused + 2 * step); }, 60000));
            press(gui()->stopAction(), "stop");
            QVERIFY2(QTest::qWaitFor([&] { return KelioTest::readText(m_log).contains(QStringLiteral("1000 sendFinalizationCommand")); },
                                     60000),
                     qPrintable(KelioTest::readText(m_log).right(300)));
        }
        QVERIFY(QTest::qWaitFor([&] { return p->isRunFinished(); }, 60000));
        for (SSimulatorProcess *child : SSocketHandler::instance()->processesOf(p))
            QVERIFY(child->state() == QProcess::NotRunning || child->waitForFinished(60000));
        QVERIFY(QTest::qWaitFor([&] { return SSocketHandler::instance()->threadsOf(p).isEmpty(); }, 10000));
        QCOMPARE(p->runMode(), 5);
        QCOMPARE(p->animationState(), 2);
        if (run == 2)
            QCOMPARE(gui()->progressBar()->value(), 30);
        QVERIFY(gui()->liveTraceAction()->isEnabled());
        QCOMPARE(m_boxes->boxes().size(), 0);
        verifyIdle(scenario);
        // A closing tab finds nothing to wait for: no hang box afterwards.
        scenario->guiControls()->startAbortTimer(scenario);
        QVERIFY(!scenario->guiControls()->isAbortTimerActive());
    }
    qunsetenv("KELIO_STANDIN_LOG");
    scenario->setModified(false);
}

void TestSimlinkRuns::twoRunsAgainstAMinimalSimulator_data()
{
    QTest::addColumn<bool>("endsItself");
    QTest::newRow("stopped") << false;
    QTest::newRow("ended by the simulator") << true;
}

// Two runs in a row against the minimal simulator: each hears "1 1S", is
// prepared by the time record, proceeds on play, and ends by the stop's
// "1000 sendFinalizationCommand" or by the simulator's end record.
void TestSimlinkRuns::twoRunsAgainstAMinimalSimulator()
{
    QFETCH(bool, endsItself);
    const int port = KelioTest::freePort();
    {
        QSettings prefs(QDir::home().filePath(QStringLiteral(".kelioUserDir/kelio_5_1/preferences.ini")),
                        QSettings::IniFormat);
        prefs.setValue(QStringLiteral("play_mode/port"), port);
    }
    // An installation whose simulator is this program.
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("gui/settings")));
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("bin")));
    QVERIFY(QFile::copy(KelioTest::stageDir() + QStringLiteral("/gui/settings/exec.xml"),
                        home.filePath(QStringLiteral("gui/settings/exec.xml"))));
    QVERIFY(QFile::link(QCoreApplication::applicationFilePath(), home.filePath(QStringLiteral("bin/kelio"))));
    const QString log = home.filePath(QStringLiteral("minisim.log"));
    qputenv("KELIO_MINISIM_LOG", QFile::encodeName(log));
    qputenv("KELIO_MINISIM_END", endsItself ? "self" : "stop");
    const QByteArray stage = qgetenv("KELIO_HOME");
    qputenv("KELIO_HOME", QFile::encodeName(home.path()));

    S3DVisualizerScenario scenario;
    SEventProcessor *p = scenario.eventProcessor();
    SGuiControls *controls = scenario.guiControls();
    p->setGuiControls(controls);
    controls->setProcessor(p);
    controls->setDelays(60000, 1000);
    SLaunchRequest request;
    request.processor = p;
    request.scenarioFile = home.filePath(QStringLiteral("mini.config"));
    request.experimentName = QStringLiteral("mini");

    QList<SSocketThread *> readers;
    for (int run = 1; run <= 2; ++run) {
        QFile::remove(log);
        QVERIFY(SAnimationTBEventHandler::instance()->startLiveRunOn(request));
        QCOMPARE(p->stepState(), 2);
        QCOMPARE(p->animationState(), 2);
        QCOMPARE(p->currentSimulationTime(), quint64(0));
        QVERIFY(!p->isRunFinished());
        QVERIFY(QTest::qWaitFor([&] { return p->runMode() == 3; }, 60000));
        QCOMPARE(p->currentSimulationTime(), quint64(1000000000));
        const QList<SSocketThread *> threads = SSocketHandler::instance()->threadsOf(p);
        QCOMPARE(threads.size(), 1);
        QVERIFY(!readers.contains(threads.first()));
        readers = threads;
        SAnimationTBEventHandler::instance()->playNonStepModeOn(p);
        QVERIFY(QTest::qWaitFor([&] { return KelioTest::readText(log).contains(QStringLiteral("\n0 0\n")); }, 60000));
        if (!endsItself)
            SAnimationTBEventHandler::instance()->stopOn(p);
        QVERIFY(QTest::qWaitFor([&] { return p->isRunFinished(); }, 60000));
        for (SSimulatorProcess *child : SSocketHandler::instance()->processesOf(p))
            QVERIFY(child->state() == QProcess::NotRunning || child->waitForFinished(60000));
        QVERIFY(QTest::qWaitFor([&] { return !p->hasSimulatorRunning(); }, 60000));
        const QStringList heard = KelioTest::readText(log).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(heard.size() >= 3, qPrintable(heard.join(QLatin1Char('|'))));
        QCOMPARE(heard.first(), QStringLiteral("1 1S"));
        QCOMPARE(heard.count(QStringLiteral("0 0")), 1);
        QCOMPARE(heard.last(), endsItself ? QStringLiteral("1000 donotSendFinalizationCommand")
                                          : QStringLiteral("1000 sendFinalizationCommand"));
        QCOMPARE(p->runMode(), 5);
        QCOMPARE(p->animationState(), 2);
        QVERIFY(!p->eventQueueHandler()->isTimerActive());
        QVERIFY(!controls->isAbortTimerActive());
        QVERIFY(SSocketHandler::instance()->threadsOf(p).isEmpty());
        // With its simulator gone, nothing can hang: the watchdog stays
        // disarmed and an armed one goes without a box.
        controls->startAbortTimer(&scenario);
        QVERIFY(!controls->isAbortTimerActive());
    }
    qputenv("KELIO_HOME", stage);
    qunsetenv("KELIO_MINISIM_LOG");
    qunsetenv("KELIO_MINISIM_END");
}

void TestSimlinkRuns::abortEndsTheWatchWithNothingToKill()
{
    S3DVisualizerScenario scenario;
    SEventProcessor *p = scenario.eventProcessor();
    SGuiControls *controls = scenario.guiControls();
    controls->setProcessor(p);
    p->setRunMode(5);
    p->setAnimationState(3);
    controls->startAbortTimer(&scenario);
    QVERIFY(controls->isAbortTimerActive());
    controls->slotAbortTimerExpires();
    QVERIFY(controls->dialog());
    controls->dialog()->abortButton()->click();
    QVERIFY(!controls->isAbortTimerActive());
    QVERIFY(!controls->dialog());
    QCOMPARE(p->runMode(), 5);
    QCOMPARE(p->animationState(), 2);
}

// With no scenario open the run actions are greyed, also after the mode
// was switched out and in again; an opened scenario brings its own.
void TestSimlinkRuns::runActionsNeedAScenario()
{
    const QList<QAction *> actions{gui()->playAction(), gui()->stepAction(), gui()->stopAction(),
                                   gui()->rewindToStartAction(), gui()->forwardToEndAction(),
                                   gui()->liveTraceAction(), gui()->switchToDesignerAction()};
    SFileMenuEventHandler::instance()->loadScenarioFile(QStringLiteral(KELIO_TEST_DATA_DIR
                                                                       "/Visualizer/data/filemenu/valid.config"));
    S3DVisualizerScenario *scenario = m_app->currentScenario();
    QVERIFY(scenario);
    QVERIFY(gui()->liveTraceAction()->isEnabled());
    scenario->setModified(false);
    gui()->centralTabWidget()->closeAllTabs();
    QVERIFY(!m_app->currentScenario());
    QCOMPARE(gui()->centralTabWidget()->count(), 0);
    for (QAction *action : actions)
        QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
    BorvaleManagerApp::instance()->slotOpenCodeView();
    BorvaleManagerApp::instance()->slotOpen3DVisualizer();
    for (QAction *action : actions)
        QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
}

int main(int argc, char *argv[])
{
    // Started by the link as its simulator.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.contains(QStringLiteral("-interactive")))
        return miniSimulator(args);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestSimlinkRuns test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_simlink_runs.moc"
