// Rebuilding a property table of 300 and of 3,000 rows: the larger should
// take at most 12 times as long.

#include "PropertyDialog/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/SVariable.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDomDocument>

#include <memory>
#include <vector>

static void BM_TableRebuild(benchmark::State &state)
{
    QDomDocument document;
    document.setContent(QByteArray("<variable key=\"K\" name=\"Row\" type=\"Text\" default=\"v\"/>"));
    std::vector<std::unique_ptr<SVariable>> variables;
    SSDCustomTableWidgetPropEditor table;
    for (int i = 0; i < state.range(0); ++i) {
        auto variable = std::make_unique<SVariable>();
        variable->setDescription(document.documentElement());
        variable->setName(QStringLiteral("Row %1").arg(i));
        variable->setValue(QStringLiteral("v%1").arg(i));
        table.addVariable(variable.get());
        variables.push_back(std::move(variable));
    }
    // Each timed rebuild replaces a full table, as a rebinding does.
    table.rebuild();
    QCoreApplication::sendPostedEvents();
    for (auto _ : state) {
        table.rebuild();
        // In the program the event loop runs between two rebuilds and
        // delivers what making the editors posted; without it the queue
        // would grow run after run and every deleted editor would search it.
        state.PauseTiming();
        QCoreApplication::sendPostedEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TableRebuild)->Arg(300)->Arg(3000)->MinTime(2.0)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
