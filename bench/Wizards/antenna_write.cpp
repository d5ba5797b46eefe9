// Antenna model file text of 50 and 500 models, catalogue defaults filled.

#include "BenchApplication.h"

#include "Wizards/SAntennaModelHandler.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_AntennaWrite(benchmark::State &state)
{
    // Comes first because it loads the catalogue files that the defaults below are drawn from. Its
    // work sits in a static, so the run for 500 models does not repeat it.
    benchLibraryApplication();
    SAntennaModelHandler handler{QString()};
    for (int i = 0; i < state.range(0); ++i) {
        auto *model = new SAntennaModel;
        model->addVariable(QStringLiteral("ANTENNA-MODEL-NAME"), QStringLiteral("model%1").arg(i), 0);
        model->addVariable(QStringLiteral("ANTENNA-MODEL"), QStringLiteral("PATTERNED"), 0);
        // The eight gains share one key and differ in the last argument, 0 to 7.
        for (int k = 0; k < 8; ++k)
            model->addVariable(QStringLiteral("ANTENNA-GAIN"), QString::number(k), k);
        handler.addModel(model);
    }
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("s"));
    for (auto _ : state) {
        // The defaults are fetched in every pass and count towards the time; building the models
        // does not.
        const SAntennaModelHandler::Prepared prepared =
            handler.prepareFile(base, dir.path(), SAntennaModelHandler::catalogueDefaults());
        benchmark::DoNotOptimize(prepared.text.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AntennaWrite)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
