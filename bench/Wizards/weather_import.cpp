// The weather editor's import of a ".weather" file of 20 and 200 patterns,
// each of 1,000 points and 100 waypoints, into a Cartesian scenario, against
// a plain read of the same file that only splits each line at its blanks.
// Ten times the patterns should take at most fifteen times as long, and the
// larger import at most three times the plain read.

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SWeather3D.h"
#include "Wizards/SWeatherWizard.h"

#include "BenchApplication.h"

#include <benchmark/benchmark.h>

#include <QFile>

namespace {

struct BenchWeatherFile
{
    QByteArray bytes;
    S3DVisualizerScenario *scenario = nullptr;

    explicit BenchWeatherFile(int patterns)
    {
        for (int p = 0; p < patterns; ++p) {
            bytes += "WEATHER-PATTERN[" + QByteArray::number(p) + "] (";
            for (int point = 0; point < 1000; ++point) {
                if (point)
                    bytes += ';';
                bytes += QByteArray::number(100 + (point * 7) % 1700) + ".5000000," +
                    QByteArray::number(100 + (point * 13 + p) % 1700) + ".2500000";
            }
            bytes += ") 1500.0000000 0.5000000 HORIZONTAL 0\n";
            for (int w = 0; w < 100; ++w)
                bytes += QByteArray::number(p) + ' ' + QByteArray::number(w + 1) + "S (" +
                    QByteArray::number(200 + w * 10) + ".0000000," + QByteArray::number(300 + p % 1000) +
                    ".0000000)\n";
            bytes += '\n';
        }
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        SScenarioSettings *settings = scenario->configGlobal()->settings();
        settings->coordinateSystem = 0;
        settings->terrainDimensions[0] = 2000;
        settings->terrainDimensions[1] = 2000;
    }
    ~BenchWeatherFile() { SVisualizerApp::instance()->removeScenario(scenario); }

    void clear()
    {
        const QList<QPointer<SWeather3D>> patterns = scenario->weatherPatterns();
        for (const QPointer<SWeather3D> &pattern : patterns)
            scenario->removeWeather(pattern.data());
    }
};

void BM_WeatherImport(benchmark::State &state)
{
    benchLoaderApplication();
    BenchWeatherFile f(int(state.range(0)));
    for (auto _ : state) {
        const SWeatherWizard::ImportResult result =
            SWeatherWizard::importWeatherBytes(f.scenario, f.bytes, QStringLiteral("bench.weather"));
        if (result.created != state.range(0) || !result.log.isEmpty())
            state.SkipWithError("the import skipped patterns");
        state.PauseTiming();
        f.clear();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WeatherImport)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->Complexity();

// What the import cannot do without: the text decoded, each line cut at its
// blanks.
void BM_WeatherReadAndSplit(benchmark::State &state)
{
    benchLoaderApplication();
    BenchWeatherFile f(int(state.range(0)));
    for (auto _ : state) {
        const QString text = QString::fromUtf8(f.bytes);
        qsizetype fields = 0;
        for (QStringView line : QStringView(text).split(QLatin1Char('\n')))
            fields += line.split(QLatin1Char(' ')).size();
        benchmark::DoNotOptimize(fields);
    }
}
BENCHMARK(BM_WeatherReadAndSplit)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
