// Writing and reading "npg.xml" with 512 and 5,120 names.

#include "Wizards/SNpgEditor.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

namespace {

// Times turning a map of numbered names into XML and parsing such bytes back, with the input built
// before the timed loop.
QMap<int, QString> benchNpgNames(int count)
{
    QMap<int, QString> names;
    // Every name holds "&", "<" and ">", as in "NPG 1 & <0>" for key 0, so escaping is part of the
    // work.
    for (int i = 0; i < count; ++i)
        names.insert(i, QStringLiteral("NPG %1 & <%2>").arg(i + 1).arg(i % 7));
    return names;
}

void BM_NpgWrite(benchmark::State &state)
{
    const QMap<int, QString> names = benchNpgNames(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(SNpgEditor::npgXml(names));
}

void BM_NpgRead(benchmark::State &state)
{
    QByteArray bytes = SNpgEditor::npgXml(benchNpgNames(int(state.range(0))));
    for (auto _ : state) {
        // A new buffer starts at position 0, so each iteration parses the whole document.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QMap<int, QString> names;
        SNpgEditor::parseNpgXml(&buffer, &names, nullptr);
        benchmark::DoNotOptimize(names.size());
    }
}

} // namespace

BENCHMARK(BM_NpgWrite)->Arg(512)->Arg(5120)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NpgRead)->Arg(512)->Arg(5120)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
