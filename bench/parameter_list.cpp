// Setting and reading back k distinct parameters of one element: look-ups
// and in-place replacement must not scan the list.

#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SModVariables.h"

#include <QStringList>

#include <benchmark/benchmark.h>

static void BM_SetAndRead(benchmark::State &state)
{
    const int k = int(state.range(0));
    QStringList keywords;
    for (int i = 0; i < k; ++i)
        keywords.append(QStringLiteral("PARAMETER-%1").arg(i));
    for (auto _ : state) {
        // A fresh list in each iteration makes the first pass insert every keyword and the second
        // replace the value of every one.
        SModVariables list;
        for (const QString &keyword : std::as_const(keywords))
            list.addVariable(keyword, QStringLiteral("v"));
        for (const QString &keyword : std::as_const(keywords))
            list.addVariable(keyword, QStringLiteral("w"));
        QString value;
        for (const QString &keyword : std::as_const(keywords))
            benchmark::DoNotOptimize(list.getVariable(keyword, 0, value));
        // The first entry must still be PARAMETER-0 after both passes. Calling first() needs k to
        // be at least 1.
        if (list.variables().first()->keyword != keywords.first())
            state.SkipWithError("first-set order lost");
    }
    // Each pass makes k calls, so calls of constant cost show up as linear growth.
    state.SetComplexityN(k);
}
BENCHMARK(BM_SetAndRead)->Arg(100)->Arg(1000)->Complexity();

BENCHMARK_MAIN();
