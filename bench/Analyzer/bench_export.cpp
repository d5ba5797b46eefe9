// Exporting graph data as delimited text, both orientations: all open graphs
// (10 graphs of 1,000 and 10,000 nodes) and every metric of a protocol (200
// metrics of 1,000 and 10,000 nodes), against writing the same numbers with
// QTextStream from prepared vectors.

#include "Analyzer/SAnalyzerApp.h"
#include "Analyzer/SAnalyzerWidgets.h"
#include "Framework/BUFDialogSeam.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QToolBox>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <map>
#include <vector>

namespace {

// Generates metric files, loads them through the analyzer application and times its delimited
// export beside a hand-written text writer. A fixture writes and loads a file once per size, then
// makes it current and opens the wanted graphs before the timed loop starts. The numbers written
// to the file are also kept in memory, so the floor needs no parsing. Input, export and floor
// output share one temporary folder, and the benchmarks share one application instance, so each
// has to set up its graphs through the fixture first.
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Pads to three digits, so 7 gives "Metric 007". The file, the tree lookup and the floor all take
// names from here, and the lookup needs an exact match.
QString metricName(int k)
{
    return QStringLiteral("Metric %1").arg(k, 3, 10, QLatin1Char('0'));
}

// The numbers a file holds, per metric the node labels and values in node
// order, for the floor.
struct Prepared
{
    std::vector<QString> labels;
    std::vector<std::vector<double>> values;
};

// Writes one line per node and metric and records the same numbers in prepared, indexed by metric
// and then by node - 1. Labels are appended, so prepared must arrive empty. Returns an empty path
// if the file can't be opened; otherwise the file is closed, and so complete, by the time the
// caller has the path.
QString writeFile(int metrics, int nodes, Prepared *prepared)
{
    const QString path = folder().filePath(QStringLiteral("export-%1-%2.stat").arg(metrics).arg(nodes));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    prepared->values.assign(size_t(metrics), std::vector<double>(size_t(nodes)));
    QByteArray chunk;
    for (int n = 1; n <= nodes; ++n) {
        prepared->labels.push_back(QString::number(n));
        const QByteArray head = QByteArray::number(n) + ", 190.0." + QByteArray::number(n / 250) + '.'
                                + QByteArray::number(n % 250 + 1) + ", [0], Network, IP, ";
        for (int k = 0; k < metrics; ++k) {
            // Values run from 0.5 to 996.5, at most four significant digits, so the default
            // six-digit text loses nothing. Node 40 of metric 3 gives 1291 % 997 + 0.5 = 294.5.
            const double value = double((n * 31 + k * 17) % 997) + 0.5;
            prepared->values[size_t(k)][size_t(n - 1)] = value;
            chunk += head + metricName(k).toLatin1() + " = " + QByteArray::number(value) + '\n';
        }
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    return path;
}

// Searches the tool box pages, whose trees hold protocols at the top and metrics below, and
// selects the first metric with this text on its page. Returns null if there is no tool box or no
// match; pages that aren't trees are passed over.
QTreeWidgetItem *metricItem(SAnalyzerApp *app, const QString &metric)
{
    QToolBox *box = app->metricToolBox();
    for (int i = 0; box && i < box->count(); ++i) {
        auto *tree = qobject_cast<QTreeWidget *>(box->widget(i));
        for (int p = 0; tree && p < tree->topLevelItemCount(); ++p) {
            QTreeWidgetItem *protocol = tree->topLevelItem(p);
            for (int m = 0; m < protocol->childCount(); ++m) {
                if (protocol->child(m)->text(0) == metric) {
                    box->setCurrentIndex(i);
                    tree->setCurrentItem(protocol->child(m));
                    return protocol->child(m);
                }
            }
        }
    }
    return nullptr;
}

SAnalyzerApp *app()
{
    static SAnalyzerApp *instance = [] {
        static QWidget parent;
        SAnalyzerApp *a = SAnalyzerApp::instance();
        for (const char *name : {"Analyzer.WS.GraphTabWidget", "Analyzer.CB.ThumbnailLabel",
                                 "Analyzer.CB.StatFileLabel", "Analyzer.CB.ParseErrorLogLabel",
                                 "Analyzer.CR.GraphMetricToolBox", "Analyzer.CR.AnalyzedFileListWidget"})
            a->fetchWidget(QLatin1String(name), &parent);
        a->init();
        a->state().multipleGraphs = 1;
        // Answers dialog requests in code, since nobody is there to click. Repeated exports are
        // all given the same output path.
        BUFDialogSeam::setAnswerer([](const BUFDialogSeam::Request &) {
            BUFDialogSeam::Answer answer;
            answer.accepted = true;
            answer.paths = {folder().filePath(QStringLiteral("out.txt"))};
            return answer;
        });
        return a;
    }();
    return instance;
}

// Loads the file of the size once, makes it current and opens graphs of its
// first `open` metrics.
const Prepared &fixture(int metrics, int nodes, int open)
{
    // The library may call a benchmark function several times while it settles the iteration
    // count; the cache keeps those calls from loading the file again. Map nodes don't move, so the
    // returned reference stays valid when other sizes are added.
    static std::map<std::pair<int, int>, std::pair<int, Prepared>> loaded;
    SAnalyzerApp *a = app();
    auto it = loaded.find({metrics, nodes});
    if (it == loaded.end()) {
        Prepared prepared;
        const QString path = writeFile(metrics, nodes, &prepared);
        QEventLoop loop;
        // Connected before the load starts, so the signal can't be missed. If loading has already
        // ended, the loop must not be entered: a quit sent before exec has no effect, and it would
        // wait forever.
        QObject::connect(a, &SAnalyzerApp::loadFinished, &loop, &QEventLoop::quit);
        a->loadStatFiles({path});
        if (a->isLoading())
            loop.exec();
        it = loaded.emplace(std::make_pair(metrics, nodes), std::make_pair(a->currentEntry(), std::move(prepared)))
                 .first;
    }
    a->slotFileChanged(it->second.first);
    // Graphs left by an earlier benchmark are closed first, so the number open depends on this
    // call alone.
    a->slotCloseAll();
    for (int k = 0; k < open; ++k)
        a->slotCreateGraphForMetric(metricItem(a, metricName(k)));
    return it->second.second;
}

// Writes the first tables metrics, which must not exceed those in prepared. Orientation 0 puts
// labels in one row and values in the next; any other value writes one line per node.
void writeFloor(const Prepared &prepared, int tables, int orientation)
{
    QFile file(folder().filePath(QStringLiteral("floor.txt")));
    if (!file.open(QIODevice::WriteOnly))
        return;
    // Declared after the file, so it is destroyed first and flushes its buffer while the file is
    // still open.
    QTextStream out(&file);
    for (int k = 0; k < tables; ++k) {
        const std::vector<double> &values = prepared.values[size_t(k)];
        out << "IP\t" << metricName(k) << "\n\n\nValue\t";
        if (orientation == 0) {
            for (const QString &label : prepared.labels)
                out << label << '\t';
            out << "\n[0]\t";
            for (double v : values)
                out << QString::number(v, 'g', 6) << '\t';
            out << '\n';
        } else {
            out << "[0]\t\n";
            for (size_t i = 0; i < values.size(); ++i)
                out << prepared.labels[i] << '\t' << QString::number(values[i], 'g', 6) << "\t\n";
        }
        out << "\n\n";
    }
}

// range(0) nodes, range(1) orientation.
void BM_ExportOpenGraphs(benchmark::State &state)
{
    fixture(10, int(state.range(0)), 10);
    for (auto _ : state)
        benchmark::DoNotOptimize(app()->exportDelimited(int(state.range(1)), 1));
    state.SetComplexityN(state.range(0));
}

void BM_FloorOpenGraphs(benchmark::State &state)
{
    const Prepared &prepared = fixture(10, int(state.range(0)), 0);
    for (auto _ : state)
        writeFloor(prepared, 10, int(state.range(1)));
    state.SetComplexityN(state.range(0));
}

void BM_ExportProtocol(benchmark::State &state)
{
    // One graph is opened here, although the export covers 200 metrics: 2,000,000 values at 10,000
    // nodes.
    fixture(200, int(state.range(0)), 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(app()->exportDelimited(int(state.range(1)), 2));
    state.SetComplexityN(state.range(0));
}

void BM_FloorProtocol(benchmark::State &state)
{
    const Prepared &prepared = fixture(200, int(state.range(0)), 0);
    for (auto _ : state)
        writeFloor(prepared, 200, int(state.range(1)));
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_ExportOpenGraphs)->ArgsProduct({{1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorOpenGraphs)->ArgsProduct({{1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportProtocol)->ArgsProduct({{1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorProtocol)->ArgsProduct({{1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Declared before the application so that it is removed after it. HOME points here before any
    // analyzer code runs, which keeps the user's own home out of the run.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QDir().mkpath(home.path() + QLatin1String("/.kelioUserDir/kelio_5_1"));
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
