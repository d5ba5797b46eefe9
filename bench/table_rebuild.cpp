// Rebuilding a property table of 300 and of 3,000 rows.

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
    for (auto _ : state)
        table.rebuild();
}
BENCHMARK(BM_TableRebuild)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
