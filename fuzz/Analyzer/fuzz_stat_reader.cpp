// Random bytes as a ".stat" file, and split into two files as experiments,
// through the reader, the metric trees and every metric's bars, bins, legend
// and Y ticks.

#include "Analyzer/SGraphBuilder.h"
#include "Analyzer/SGraphView.h"
#include "Analyzer/SMetricTree.h"
#include "Analyzer/SStatFileData.h"
#include "Analyzer/SStatFileParser.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolBox>

#include <cstdint>
#include <memory>

namespace {

// Made on the first call and kept until the process exits. It holds the ".stat" files and also
// serves as HOME for the application.
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// The parser works from a path, so the bytes go through a real file. Each name is reused from one
// input to the next, and the caller owns the returned data.
std::unique_ptr<SStatFileData> parseBytes(const QString &name, const QByteArray &bytes)
{
    const QString path = folder().filePath(name);
    QFile file(path);
    // Truncate matters because the name is reused: without it, a short input could keep the tail
    // of a longer earlier one.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
        // Closing flushes QFile's buffer, so the whole input is on disk before parse() runs.
        file.close();
    }
    auto data = std::make_unique<SStatFileData>();
    data->setFilePath(path);
    SStatFileParser().parse(data.get());
    return data;
}

// The list must not be empty, since first() is read without a check. Layers, protocols and metrics
// are walked from the first experiment alone, so with two experiments the second may lack a name
// that is asked for, and the builders have to cope with that.
void exercise(const QList<SStatFileData *> &entry)
{
    for (int mode = 0; mode < 2; ++mode) {
        // The box has no parent widget, so the unique_ptr frees it at the end of each mode.
        std::unique_ptr<QToolBox> box(SMetricTree::buildMetricToolBox(entry, mode, {}));
        const SStatFileData *first = entry.first();
        for (const QString &layer : first->table(mode).layers.keys()) {
            const StatProtocolMap *protocols = first->table(mode).protocols(layer);
            for (const QString &protocol : protocols->keys()) {
                for (const QString &metric : protocols->find(protocol)->keys()) {
                    for (int combine = 0; combine < 2; ++combine) {
                        GraphDataVector bars;
                        QStringList keys;
                        SGraphBuilder::buildGraphData(entry, mode, combine, layer, protocol, metric, bars, keys);
                        LegendDataVector legend;
                        SGraphBuilder::buildLegend(keys, legend, {}, false, SGraphBuilder::presetColors());
                        GraphDataVector bins;
                        double max = 0;
                        SGraphBuilder::buildHistogramData(bars, keys, bins, max, entry.size() > 1, 0.5);
                        double maxSum = 0;
                        // Finds the tallest stack: bars with segments {2, 3} and {4} give 5.
                        // Starting from 0 means that no bars, or only negative sums, give 0.
                        for (const GraphData &bar : bars) {
                            double sum = 0;
                            for (const PortConData &seg : bar.segments)
                                sum += seg.value;
                            maxSum = std::max(maxSum, sum);
                        }
                        // The same maximum is used twice, first with ordinary arguments, then with
                        // a tiny, a negative and a huge one, to push the tick arithmetic to its
                        // extremes.
                        SGraphView::labelledTicks(SGraphView::yTicks(maxSum, 1.0, 0.0, 1.0, 500), 500);
                        SGraphView::labelledTicks(SGraphView::yTicks(maxSum, 1e-9, -3.0, 1e9, 500), 500);
                    }
                }
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must
    // be static rather than locals of one run.
    static int argc = 1;
    static char name[] = "fuzz_stat_reader";
    static char *argv[] = {name, nullptr};
    // Runs once per process, as only one QApplication may exist. The environment is set before the
    // constructor, because Qt picks its platform plugin there.
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("HOME", folder().path().toUtf8());
        QDir().mkpath(folder().path() + QLatin1String("/.kelioUserDir/kelio_5_1/Analyzer_data"));
        return new QApplication(argc, argv);
    }();
    Q_UNUSED(app)

    const QByteArray input(reinterpret_cast<const char *>(bytes), qsizetype(size));
    auto single = parseBytes(QStringLiteral("one.stat"), input);
    if (single->lineCount() > 0)
        exercise({single.get()});

    // The cut ignores line ends, so a line may be torn between the files: 7 bytes split into 3 and
    // 4. A single byte leaves the first file empty.
    const qsizetype half = input.size() / 2;
    auto a = parseBytes(QStringLiteral("a.stat"), input.left(half));
    auto b = parseBytes(QStringLiteral("b.stat"), input.mid(half));
    // Both halves need at least one line; otherwise the pair is skipped.
    if (a->lineCount() > 0 && b->lineCount() > 0)
        exercise({a.get(), b.get()});
    return 0;
}
