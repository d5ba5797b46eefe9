// Showing a group of 100 and 1,000 rows in the multicast editor, cell
// widgets and the checks that guard the switch included.

#include "MulticastBenchScenario.h"

#include <QListWidget>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

MulticastBenchScenario &multicastShowScenario(int rows)
{
    static std::map<int, std::unique_ptr<MulticastBenchScenario>> built;
    std::unique_ptr<MulticastBenchScenario> &s = built[rows];
    if (!s) {
        s = std::make_unique<MulticastBenchScenario>(100);
        SMulticastGroupTable table;
        table.insert(QStringLiteral("225.000.000.001"), s->rows(rows));
        table.insert(QStringLiteral("225.000.000.002"), {});
        s->scenario->setMulticastGroupTable(table);
        s->editor->showEditor();
    }
    return *s;
}

void BM_MulticastShowGroup(benchmark::State &state)
{
    benchLibraryApplication();
    MulticastBenchScenario &s = multicastShowScenario(int(state.range(0)));
    auto *list = s.editor->findChild<QListWidget *>(QStringLiteral("groupListWidget"));
    for (auto _ : state) {
        // Away to the empty group, then the full one is shown again.
        list->setCurrentRow(1);
        s.editor->slotOnListItemSelected(list->item(1));
        list->setCurrentRow(0);
        s.editor->slotOnListItemSelected(list->item(0));
    }
}
BENCHMARK(BM_MulticastShowGroup)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
