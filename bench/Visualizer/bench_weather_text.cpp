// A weather pattern built from its text form, and its point text written
// back, for 1,000 and 10,000 points: the work follows the points.

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SWeather3D.h"

#include <QApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

// Times one round trip per iteration: a pattern is constructed from a prepared line, its point
// text is produced, and the pattern is destroyed again, all inside the measurement. The line is
// assembled once beforehand, and the scenario it belongs to stays registered until the loop is
// over.
static void BM_WeatherText(benchmark::State &state)
{
    const int points = int(state.range(0));
    auto *scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(scenario);
    app->setCurrentIndex(app->indexOfScenario(scenario));
    QStringList pieces;
    pieces.reserve(points);
    // For i = 300 the piece is "300.25, 600.5", as 2100 % 1500 is 600. Coordinates repeat after
    // 1,500 points, so the larger run contains duplicates.
    for (int i = 0; i < points; ++i)
        pieces.append(QStringLiteral("%1.25, %2.5").arg(i % 1500).arg((i * 7) % 1500));
    const QString line = QStringLiteral("7 pattern ( ") + pieces.join(QStringLiteral("; "))
        + QStringLiteral(" ) 750.5 2 VERTICAL 0");
    for (auto _ : state) {
        SWeather3D pattern(line, scenario);
        benchmark::DoNotOptimize(pattern.pointsText().size());
    }
    app->removeScenario(scenario);
    state.SetItemsProcessed(state.iterations() * points);
}
BENCHMARK(BM_WeatherText)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
