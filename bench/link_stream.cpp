// The live link under load: the stand-in floods 100,000 broadcast records a
// second for 30 s into a scenario of 1,000 nodes whose four views are open
// and refreshing. Reports the share of the records sent that were processed
// (targets: at least 0.99), the resident memory at 10 s and 30 s (growth
// within 5 %), the longest drain tick, and the processor share of the idle
// link afterwards, playing and paused (under 1 % of a core). Run under Xvfb;
// one iteration.
//
// "Sent" is the stand-in's own count, which it logs with the monotonic
// clock's time: a stand-in slowed by back-pressure sends less than its rate,
// and what it did not send is no loss of the link's.

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/SimLink/SAnimationTBEventHandler.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventQueueHandler.h"
#include "Visualizer/SimLink/SEventReceiver.h"
#include "Visualizer/SimLink/SGuiControls.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/SimLink/SSocketHandler.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

namespace {

constexpr int kLinkStreamNodes = 1000;
constexpr int kLinkStreamRate = 100000;

qint64 linkStreamResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

double linkStreamCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The share of one core the process used over the next milliseconds.
double linkStreamIdleShare(int milliseconds)
{
    const double cpu0 = linkStreamCpuSeconds();
    QElapsedTimer idle;
    idle.start();
    QTest::qWait(milliseconds);
    return (linkStreamCpuSeconds() - cpu0) / (double(idle.elapsed()) / 1000.0);
}

qint64 linkStreamMonotonicMs()
{
    QElapsedTimer now;
    now.start();
    return now.msecsSinceReference();
}

// The stand-in's count of records sent by the monotonic time atMs,
// interpolated between its two log entries around it; -1 without entries.
double linkStreamSentBy(const QString &log, qint64 atMs)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    qint64 beforeSent = -1, beforeAt = 0;
    qint64 afterSent = -1, afterAt = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() != 5 || words.at(0) != "flood" || words.at(1) != "sent")
            continue;
        const qint64 sent = words.at(2).toLongLong();
        const qint64 at = words.at(4).toLongLong();
        if (at <= atMs) {
            beforeSent = sent;
            beforeAt = at;
        } else if (afterSent < 0) {
            afterSent = sent;
            afterAt = at;
        }
    }
    if (beforeSent < 0)
        return afterSent;
    if (afterSent < 0 || afterAt == beforeAt)
        return double(beforeSent);
    return double(beforeSent) + double(afterSent - beforeSent) * double(atMs - beforeAt) / double(afterAt - beforeAt);
}

// Writes the scenario and its node positions; returns the scenario path.
QString linkStreamScenario(const QString &folder)
{
    QFile nodes(QDir(folder).filePath(QStringLiteral("flood.nodes")));
    if (nodes.open(QIODevice::WriteOnly)) {
        for (int i = 1; i <= kLinkStreamNodes; ++i)
            nodes.write(QStringLiteral("%1 0 (%2, %3, 0)\n").arg(i).arg(10 * (i % 40)).arg(10 * (i / 40)).toUtf8());
    }
    const QString path = QDir(folder).filePath(QStringLiteral("flood.config"));
    QFile config(path);
    if (config.open(QIODevice::WriteOnly))
        config.write("EXPERIMENT-NAME flood\nSIMULATION-TIME 3600S\nNODE-POSITION-FILE flood.nodes\n");
    return path;
}

// The scenario of the run with its nodes, its four views shown and
// refreshing as during a live run.
struct LinkStreamFixture
{
    S3DVisualizerScenario *scenario = nullptr;
    std::unique_ptr<SSplitViewWidget> split;

    explicit LinkStreamFixture(const QString &file)
    {
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        scenario->setFileName(file);
        auto *settings = new SConfigGlobal(QStringLiteral("0 0 0 0 0 1500 1500 0 3600 flood "));
        SHierarchy *root = scenario->rootHierarchy();
        settings->setHierarchy(root);
        scenario->setConfigGlobal(settings);
        QList<quint32> ids;
        for (int i = 1; i <= kLinkStreamNodes; ++i) {
            auto *device = new SNode3D(i, root);
            scenario->addNode(device);
            device->setDisplayPosition(10 * (i % 40), 10 * (i / 40), 0);
            ids.append(quint32(i));
        }
        SEventProcessor *p = scenario->eventProcessor();
        p->linkState()->syncNodes(ids);
        scenario->guiControls()->setProcessor(p);
        split = std::make_unique<SSplitViewWidget>();
        split->resize(1280, 800);
        root->setSplitView(split.get());
        root->createScene();
        split->show();
        split->changeView(4);
        split->setAutoRefresh(true);
        QApplication::processEvents();
    }

    ~LinkStreamFixture()
    {
        split->setAutoRefresh(false);
        if (scenario && scenario->rootHierarchy())
            scenario->rootHierarchy()->setSplitView(nullptr);
        split.reset();
        SVisualizerApp *app = SVisualizerApp::instance();
        while (!app->scenarios().isEmpty())
            app->removeScenario(app->scenarios().last());
    }
};

void BM_LinkStream(benchmark::State &state)
{
    QTemporaryDir home;
    QTemporaryDir work;
    const QString log = QDir(work.path()).filePath(QStringLiteral("standin.log"));
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("KELIO_STANDIN_MODE", "flood:" + QByteArray::number(kLinkStreamRate));
    qputenv("KELIO_STANDIN_LOG", QFile::encodeName(log));
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    {
        QSettings prefs(QDir(home.path()).filePath(QStringLiteral(".kelioUserDir/kelio_5_1/preferences.ini")),
                        QSettings::IniFormat);
        prefs.setValue(QStringLiteral("play_mode/port"), port);
    }
    for (auto _ : state) {
        LinkStreamFixture made(linkStreamScenario(work.path()));
        SEventProcessor *processor = made.scenario->eventProcessor();
        SLaunchRequest request;
        request.processor = processor;
        request.scenarioFile = made.scenario->fileName();
        request.experimentName = QStringLiteral("flood");
        if (!SAnimationTBEventHandler::instance()->startLiveRunOn(request)) {
            state.SkipWithError("the run did not start");
            return;
        }
        SAnimationTBEventHandler::instance()->playNonStepModeOn(processor);
        QElapsedTimer clock;
        clock.start();
        qint64 rss10 = 0;
        while (clock.elapsed() < 30000) {
            QTest::qWait(50);
            if (!rss10 && clock.elapsed() >= 10000)
                rss10 = linkStreamResidentKiB();
        }
        const double processed = double(processor->eventQueueHandler()->processedTotal());
        const qint64 at30 = linkStreamMonotonicMs();
        const qint64 rss30 = linkStreamResidentKiB();
        const double seconds = double(clock.elapsed()) / 1000.0;
        // Idle, first while the run plays on and the simulator has nothing
        // to send (it is held behind the run's back), then with the run
        // paused; the link open, the views shown but no longer refreshing
        // (their repaints are no cost of the link's).
        processor->eventReceiver()->slotCommandForSimulator(SEventReceiver::Pause, QString());
        made.split->setAutoRefresh(false);
        QTest::qWait(500);
        const double sent = linkStreamSentBy(log, at30);
        if (sent <= 0) {
            state.SkipWithError("the stand-in logged no count");
            return;
        }
        state.counters["sent_per_s"] = sent / seconds;
        state.counters["processed_share"] = processed / sent;
        state.counters["records_per_s"] = processed / seconds;
        state.counters["rss_10s_KiB"] = double(rss10);
        state.counters["rss_30s_KiB"] = double(rss30);
        state.counters["rss_growth"] = rss10 > 0 ? double(rss30 - rss10) / double(rss10) : 0.0;
        state.counters["longest_tick_ms"] = double(processor->eventQueueHandler()->longestTickNs()) / 1e6;
        state.counters["idle_core_share"] = linkStreamIdleShare(5000);
        SAnimationTBEventHandler::instance()->playNonStepModeOn(processor);
        QTest::qWait(500);
        state.counters["idle_paused_core_share"] = linkStreamIdleShare(5000);
        SSocketHandler::instance()->deleteAllProcess();
        SSocketHandler::instance()->deleteConnection(processor, false);
        made.scenario->guiControls()->stopAbortTimer();
    }
}

} // namespace

BENCHMARK(BM_LinkStream)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    S3DGui::prepareSharedOpenGL();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete SSocketHandler::existingInstance();
    return 0;
}
