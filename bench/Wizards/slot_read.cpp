// Reading ".slot" files of 10,000 and 100,000 lines into the table, beside a
// plain read-and-split of the same file in the same run.

#include "Wizards/SLink16SlotDialog.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>

namespace {

// Times loading a table model from a text file and sets a bare read and split beside it. Both
// benchmarks take their path from one helper, which writes a file once per line count into a
// static temporary folder, so both read the same bytes. Every iteration opens the file again and
// starts from a new model or a zero counter.
QString benchSlotFile(int lines)
{
    static QTemporaryDir dir;
    static std::map<int, QString> made;
    // operator[] adds an empty path for a new line count, which is what the isEmpty test looks
    // for. The reference lets the assignment below fill the map entry itself.
    QString &path = made[lines];
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("s%1.slot").arg(lines));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        for (int i = 0; i < lines; ++i)
            file.write(QStringLiteral("%1 %2 %3 A-%4-%5 0 %6 STD-DP D\n")
                           .arg(i % 1000 + 1).arg(i % 20 + 1).arg(i % 3 ? "T" : "R").arg(i % 512).arg(i % 16).arg(i % 128)
                           .toUtf8());
    }
    return path;
}

void BM_SlotRead(benchmark::State &state)
{
    const QString path = benchSlotFile(int(state.range(0)));
    for (auto _ : state) {
        SLink16SlotModel model;
        QStringList lines;
        QString problem;
        SLink16TableFile::readUsedLines(path, &lines, &problem);
        model.loadLines(lines);
        benchmark::DoNotOptimize(model.rowCount());
    }
}

// The floor: read the file and split every line, nothing more.
void BM_PlainReadSplit(benchmark::State &state)
{
    const QString path = benchSlotFile(int(state.range(0)));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        qsizetype parts = 0;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n'))
            parts += line.split(blanks).size();
        benchmark::DoNotOptimize(parts);
    }
}

} // namespace

BENCHMARK(BM_SlotRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadSplit)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
