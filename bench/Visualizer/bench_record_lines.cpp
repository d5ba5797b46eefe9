// Recording a run: a million live lines through the scenario's record
// writer, which drops each line's leading number, against a plain text
// stream writing the same lines unchanged. The writer should cost at most
// twice the plain write.
#include "Visualizer/Scenario/S3DVisualizerScenario.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

namespace {
// Two benchmarks write the same million strings, one through a QTextStream and one through the
// scenario's record calls, so their items per second can be compared directly. The list is built
// on first use, ahead of either timed loop, and kept until the program ends. Each pass opens its
// target afresh and finishes with a flush or a close, which are therefore timed too.
const QStringList &liveLines()
{
    static const QStringList lines = [] {
        QStringList made;
        made.reserve(1000000);
        // For i = 41 the line is "1 41 41000123 125.5 300.25 0.0 UP". The product is taken as
        // qint64 because it reaches about 10^12, past the range of a 32-bit int.
        for (int i = 0; i < 1000000; ++i)
            made.append(QStringLiteral("%1 %2 %3 125.5 300.25 0.0 %4")
                            .arg(i % 40)
                            .arg(i % 977)
                            .arg(qint64(i) * 1000003)
                            .arg(i % 3 ? QStringLiteral("UP") : QStringLiteral("DOWN")));
        return made;
    }();
    return lines;
}
} // namespace

static void BM_RecordLinesPlainStream(benchmark::State &state)
{
    const QStringList &lines = liveLines();
    QTemporaryDir work;
    for (auto _ : state) {
        QFile file(work.filePath(QStringLiteral("plain.ani")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            state.SkipWithError("cannot write");
        // Declared after the file, so the stream is destroyed first and never outlives its device.
        QTextStream out(&file);
        for (const QString &line : lines)
            out << line << '\n';
        out.flush();
    }
    state.SetItemsProcessed(state.iterations() * lines.size());
}
BENCHMARK(BM_RecordLinesPlainStream)->Unit(benchmark::kMillisecond);

static void BM_RecordLinesScenario(benchmark::State &state)
{
    const QStringList &lines = liveLines();
    QTemporaryDir work;
    // Built outside the loop: one scenario serves every pass, and its construction is not timed.
    S3DVisualizerScenario scenario;
    for (auto _ : state) {
        scenario.openRecordFile(work.filePath(QStringLiteral("record.ani")));
        for (const QString &line : lines)
            scenario.writeRecordLine(line);
        scenario.closeRecordFile();
    }
    state.SetItemsProcessed(state.iterations() * lines.size());
}
BENCHMARK(BM_RecordLinesScenario)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
