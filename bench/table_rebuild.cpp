// Rebuilding a property table of 300 and of 3,000 rows: the larger should
// take at most 12 times as long.
//
// Two cases: a rebinding, where the rows stay those of the same parameters
// and show new values; and a change of choice, where a selection's other
// option puts a new set of parameters in every row but the selection's own.

#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Catalogue/SVariable.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDomDocument>

#include <memory>
#include <vector>

namespace {

// In the program the event loop runs between two rebuilds and delivers what
// making and refreshing the editors posted. Delivering some of it posts
// more (a polished button asks its editor for a layout pass), which the
// loop delivers on its next passes; left in the queue, it would make every
// editor deleted later search it.
void runEventLoopPasses()
{
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::sendPostedEvents();
}

} // namespace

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
    table.rebuild();
    runEventLoopPasses();
    int binding = 0;
    for (auto _ : state) {
        // Each timed rebuild shows another element's values, as a rebinding
        // does.
        state.PauseTiming();
        ++binding;
        for (std::size_t i = 0; i < variables.size(); ++i)
            variables[i]->setValue(QStringLiteral("v%1-%2").arg(i).arg(binding % 2));
        state.ResumeTiming();
        table.rebuild();
        state.PauseTiming();
        runEventLoopPasses();
        state.ResumeTiming();
    }
}
// The warm-up runs rebuilds untimed at both sizes alike: otherwise the first
// timed rebuilds, which settle the allocator and caches, weigh on the 15 or
// so timed runs of the larger table far more than on the 200 of the smaller.
BENCHMARK(BM_TableRebuild)->Arg(300)->Arg(3000)->MinWarmUpTime(0.5)->MinTime(2.0)->Unit(benchmark::kMillisecond);

static void BM_TableRebuildNewRows(benchmark::State &state)
{
    // A selection whose two options hold the rows in turn.
    const int rows = int(state.range(0));
    QByteArray xml = "<variable key=\"CHOICE\" name=\"Choice\" type=\"Selection\" default=\"a\">";
    for (const char *option : {"a", "b"}) {
        xml += "<option value=\"";
        xml += option;
        xml += "\">";
        for (int i = 0; i < rows; ++i)
            xml += "<variable key=\"K\" name=\"Row\" type=\"Text\" default=\"v\"/>";
        xml += "</option>";
    }
    xml += "</variable>";
    QDomDocument document;
    document.setContent(xml);
    const QDomElement choiceElement = document.documentElement();

    std::vector<std::unique_ptr<SVariable>> variables;
    auto choice = std::make_unique<SVariable>();
    choice->setDescription(choiceElement);
    choice->setName(QStringLiteral("Choice"));
    choice->setValue(QStringLiteral("a"));
    SSDCustomTableWidgetPropEditor table;
    table.addVariable(choice.get());
    for (QDomElement option = choiceElement.firstChildElement(); !option.isNull();
         option = option.nextSiblingElement()) {
        int i = 0;
        for (QDomElement element = option.firstChildElement(); !element.isNull();
             element = element.nextSiblingElement(), ++i) {
            auto variable = std::make_unique<SVariable>();
            variable->setDescription(element);
            variable->setArrayParent(choice.get());
            variable->setName(QStringLiteral("Row %1").arg(i));
            variable->setValue(QStringLiteral("%1%2").arg(option.attribute(QStringLiteral("value"))).arg(i));
            table.addVariable(variable.get());
            variables.push_back(std::move(variable));
        }
    }
    table.rebuild();
    runEventLoopPasses();
    bool first = true;
    for (auto _ : state) {
        state.PauseTiming();
        first = !first;
        choice->setValue(first ? QStringLiteral("a") : QStringLiteral("b"));
        state.ResumeTiming();
        table.rebuild();
        state.PauseTiming();
        runEventLoopPasses();
        state.ResumeTiming();
    }
    if (table.rowCount() != rows + 1)
        state.SkipWithError("the rows were not replaced");
}
BENCHMARK(BM_TableRebuildNewRows)->Arg(300)->Arg(3000)->MinWarmUpTime(0.5)->MinTime(2.0)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
