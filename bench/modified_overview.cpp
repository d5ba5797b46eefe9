// The modified-parameters overview over large scenarios: building and
// sorting the rows of 20,000 and 200,000 modified entries (ten times the
// entries should take at most fifteen times as long), and reading the
// catalogue defaults against a bare XML pass over the same files (within
// three times).

#include "Manager/SMessageBox.h"
#include "PropertyDialog/Dialog/SScenarioOverview.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

// Times the overview's two costly steps on generated data. One benchmark fills a scenario with
// devices whose values all differ from the catalogue, then builds and sorts the rows; the other
// two read the same catalogue folder, once through readCatalogueDefaults() and once with a bare
// XML reader. main() writes the catalogue into a temporary folder and points KELIO_HOME at it
// before any benchmark runs, since the readers find the folder through that variable.
constexpr int kKeysPerDevice = 100;
constexpr int kCatalogueFiles = 40;
constexpr int kVariablesPerFile = 250;

// Creates the parent folders first, because QFile does not make them. A file that cannot be opened
// is passed over without a message.
void benchWrite(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

// Each arg() call fills every occurrence of the lowest marker left, so the number lands in key,
// name and default alike: prefix KEY with i = 3 gives key KEY-3, name "KEY 3" and default d3.
QByteArray variables(const QString &prefix, int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += QStringLiteral("<variable key=\"%1-%2\" name=\"%1 %2\" type=\"Text\" default=\"d%2\" "
                              "help=\"A parameter of the bench catalogue.\"/>")
                   .arg(prefix)
                   .arg(i)
                   .toLatin1();
    return out;
}

// master.xml, a device type of kKeysPerDevice keys and enough component
// and protocol files to make the defaults read a real one.
void benchWriteCatalogue(const QString &home)
{
    const QString settings = home + QStringLiteral("/gui/settings/");
    benchWrite(settings + QStringLiteral("master.xml"), "<?xml version=\"1.0\"?><root><category name=\"Node\">"
                                                            + variables(QStringLiteral("MASTER"), kVariablesPerFile)
                                                            + "</category></root>");
    benchWrite(settings + QStringLiteral("components/bench_device.cmp"),
               "<root><category name=\"Bench Device\" propertytype=\"BenchDevice\">"
                   + variables(QStringLiteral("KEY"), kKeysPerDevice) + "</category></root>");
    // Odd numbers become components, even ones protocol models, 20 files each. With master.xml and
    // the device file that makes 42 files and 250 + 100 + 40 * 250 = 10,350 variables.
    for (int f = 0; f < kCatalogueFiles; ++f) {
        const QString folder = f % 2 ? QStringLiteral("components/") : QStringLiteral("protocol_models/");
        const QString suffix = f % 2 ? QStringLiteral(".cmp") : QStringLiteral(".prt");
        benchWrite(settings + folder + QStringLiteral("file%1").arg(f) + suffix,
                   "<root><category name=\"File\">" + variables(QStringLiteral("F%1").arg(f), kVariablesPerFile)
                       + "</category></root>");
    }
}

// A current scenario whose devices hold `entries` modified values in all.
S3DVisualizerScenario *benchScenario(int entries)
{
    auto *scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(scenario);
    app->setCurrentIndex(app->indexOfScenario(scenario));
    // Whole devices only: 20,000 entries give 200 devices. A count that is no multiple of 100
    // would be rounded down and fail the row check in BM_BuildAndSortRows.
    const int devices = entries / kKeysPerDevice;
    for (int id = 1; id <= devices; ++id) {
        auto *device = new SNode3D(id, scenario->rootHierarchy());
        device->setPropertyType(QStringLiteral("BenchDevice"));
        scenario->addNode(device);
        // Values start with v and the catalogue defaults with d, so no value can equal its
        // default: KEY-0 of device 1 holds v7 against d0. The remainder by 97 makes values repeat
        // across devices, so the data contains many equal values.
        for (int k = 0; k < kKeysPerDevice; ++k)
            device->addVariable(QStringLiteral("KEY-%1").arg(k), QStringLiteral("v%1").arg((id * 7 + k) % 97));
    }
    return scenario;
}

} // namespace

static void BM_BuildAndSortRows(benchmark::State &state)
{
    const int entries = int(state.range(0));
    S3DVisualizerScenario *scenario = benchScenario(entries);
    SScenarioOverview overview;
    for (auto _ : state) {
        overview.buildRows();
        overview.sortRows(3, Qt::AscendingOrder);
        // Exactly one row per modified value is expected in every pass, so buildRows() has to
        // replace the rows of the pass before, not add to them.
        if (overview.rows().size() != size_t(entries))
            state.SkipWithError("not every modified entry listed");
    }
    state.SetComplexityN(entries);
    // Keeps the smaller scenario from staying open while the larger one is measured.
    SVisualizerApp::instance()->removeScenario(scenario);
}
BENCHMARK(BM_BuildAndSortRows)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Complexity();

static void BM_ReadCatalogueDefaults(benchmark::State &state)
{
    const QString home = qEnvironmentVariable("KELIO_HOME");
    for (auto _ : state) {
        const SScenarioOverview::Defaults defaults = SScenarioOverview::readCatalogueDefaults(home);
        benchmark::DoNotOptimize(defaults.size());
    }
}
BENCHMARK(BM_ReadCatalogueDefaults)->Unit(benchmark::kMillisecond);

// The floor the defaults read is measured against: every file read once
// and tokenized, nothing kept.
static void BM_BareReaderPass(benchmark::State &state)
{
    const QString settings = qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/settings/");
    // The list is gathered before the timed loop, so listing the folders is not part of the floor;
    // opening and reading the files is.
    QStringList files{settings + QStringLiteral("master.xml")};
    for (const char *folder : {"components", "protocol_models"})
        for (const QFileInfo &info : QDir(settings + QLatin1String(folder)).entryInfoList(QDir::Files))
            files.append(info.absoluteFilePath());
    for (auto _ : state) {
        qint64 tokens = 0;
        for (const QString &path : files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QXmlStreamReader reader(&file);
            // atEnd() also becomes true after a parse error, so a malformed file ends the loop
            // instead of hanging it.
            while (!reader.atEnd()) {
                reader.readNext();
                ++tokens;
            }
        }
        benchmark::DoNotOptimize(tokens);
    }
}
BENCHMARK(BM_BareReaderPass)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application, so it is destroyed after it; the folder and the catalogue
    // in it last until everything that reads them has finished.
    QTemporaryDir home;
    qputenv("KELIO_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    SMessageBox::setUnattended(true);
    // Must come before the benchmarks run: they only read the catalogue.
    benchWriteCatalogue(home.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
