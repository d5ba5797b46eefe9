// The live link under load: the stand-in floods 100,000 broadcast records a
// second for 30 s into a scenario of 1,000 nodes. Reports the share of the
// records sent that were processed, the resident memory at 10 s and 30 s,
// the longest drain tick, and the processor time of the idle link
// afterwards. Run under Xvfb; one iteration.

#include "Visualizer/SAnimationTBEventHandler.h"
#include "Visualizer/SEventLinkState.h"
#include "Visualizer/SEventProcessor.h"
#include "Visualizer/SEventQueueHandler.h"
#include "Visualizer/SGuiControls.h"
#include "Visualizer/SSocketHandler.h"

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

void BM_LinkStream(benchmark::State &state)
{
    QTemporaryDir home;
    QTemporaryDir work;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    qputenv("KELIO_STANDIN_MODE", "flood:" + QByteArray::number(kLinkStreamRate));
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
        auto processor = std::make_unique<SEventProcessor>(nullptr, nullptr);
        QList<quint32> ids;
        for (quint32 i = 1; i <= kLinkStreamNodes; ++i)
            ids.append(i);
        processor->linkState()->syncNodes(ids);
        SGuiControls controls;
        controls.setProcessor(processor.get());
        processor->setGuiControls(&controls);
        SLaunchRequest request;
        request.processor = processor.get();
        request.scenarioFile = linkStreamScenario(work.path());
        request.experimentName = QStringLiteral("flood");
        if (!SAnimationTBEventHandler::instance()->startLiveRunOn(request)) {
            state.SkipWithError("the run did not start");
            return;
        }
        SAnimationTBEventHandler::instance()->playNonStepModeOn(processor.get());
        QElapsedTimer clock;
        clock.start();
        qint64 rss10 = 0;
        while (clock.elapsed() < 30000) {
            QTest::qWait(50);
            if (!rss10 && clock.elapsed() >= 10000)
                rss10 = linkStreamResidentKiB();
        }
        const qint64 rss30 = linkStreamResidentKiB();
        const double seconds = double(clock.elapsed()) / 1000.0;
        const double processed = double(processor->eventQueueHandler()->processedTotal());
        // The stand-in sends at its rate; what it could not send waited in
        // the socket (back-pressure), which the processed share includes.
        const double sent = kLinkStreamRate * seconds;
        state.counters["processed_share"] = processed / sent;
        state.counters["records_per_s"] = processed / seconds;
        state.counters["rss_10s_KiB"] = double(rss10);
        state.counters["rss_30s_KiB"] = double(rss30);
        state.counters["rss_growth"] = rss10 > 0 ? double(rss30 - rss10) / double(rss10) : 0.0;
        state.counters["longest_tick_ms"] = double(processor->eventQueueHandler()->longestTickNs()) / 1e6;
        // Idle: the simulator paused, the link open.
        SAnimationTBEventHandler::instance()->playNonStepModeOn(processor.get());
        QTest::qWait(500);
        const double cpu0 = linkStreamCpuSeconds();
        QElapsedTimer idle;
        idle.start();
        QTest::qWait(5000);
        state.counters["idle_core_share"] = (linkStreamCpuSeconds() - cpu0) / (double(idle.elapsed()) / 1000.0);
        SSocketHandler::instance()->deleteAllProcess();
        SSocketHandler::instance()->deleteConnection(processor.get(), false);
        controls.stopAbortTimer();
    }
}

} // namespace

BENCHMARK(BM_LinkStream)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete SSocketHandler::existingInstance();
    return 0;
}
