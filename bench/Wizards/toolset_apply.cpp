// The Toolset Editor's unseen Apply (as the model editors run it) over 20
// and 200 user toolsets of 100 tools each, with 2,000 device models in the
// scenario's library; beside it a plain QXmlStreamReader pass plus a
// QSaveFile write of the same files. Ten times the toolsets should take at
// most fifteen times as long, and Apply at most three times the plain pass.

#include "Manager/SMessageBox.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SCustomizeToolsetWizard.h"
#include "Wizards/SRouterModelLibrary.h"
#include "Wizards/SToolsetInfo.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

// Compares the Toolset Editor's Apply with a bare parse and rewrite of the same XML files. Each
// benchmark rebuilds the user toolset folder before its loop, so every size starts from its own
// set of files. The scenario with the device models is built on first use and then shared by later
// runs. main sets the environment before the application object exists and makes message boxes
// unattended before the benchmarks start.
constexpr int kApplyBenchModels = 2000;

QByteArray applyBenchToolset(int seed)
{
    QByteArray text = "<root>\n";
    for (int t = 0; t < 100; ++t) {
        // Every 20th tool closes the open category and starts the next, so 100 tools fill Bar0 to
        // Bar4. At t = 0 nothing is open yet and the closing tag is left out; the last category is
        // closed after the loop.
        if (t % 20 == 0)
            text += (t ? " </category>\n" : "") + QByteArray(" <category name=\"Bar") + QByteArray::number(t / 20) + "\">\n";
        // The remainder keeps the model number within the library: seed 199 and tool 99 give
        // (26069 + 693) % 2000 = 762.
        text += "  <subcategory name=\"tool-" + QByteArray::number(t) +
                "\" icon=\"device.png\" tooltip=\"a tool\" type=\"DEVICE\" propertytype=\"Device\" "
                "categorytype=\"Devices\" usermodel=\"Bench-Model-" +
                QByteArray::number((seed * 131 + t * 7) % kApplyBenchModels) + "\"/>\n";
    }
    text += " </category>\n</root>\n";
    return text;
}

S3DVisualizerScenario *applyBenchScenario()
{
    // The lambda runs on the first call only, so the models are read once and ahead of the timed
    // loop.
    static S3DVisualizerScenario *scenario = [] {
        auto *s = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(s);
        app->setCurrentIndex(app->indexOfScenario(s));
        SRouterModelLibrary *library = s->routerModelLibrary();
        for (int m = 0; m < kApplyBenchModels; ++m)
            library->readModelBlock({QStringLiteral("ROUTER-MODEL[0] Bench-Model-%1").arg(m), QStringLiteral("#%TYPE[0] DEVICE"),
                                     QStringLiteral("GUI-NODE-2D-ICON[0] router.png")},
                                    QStringLiteral("bench.device-models"));
        return s;
    }();
    return scenario;
}

// The user's toolset folder holding exactly that many toolsets.
void applyBenchFolder(int toolsets)
{
    const QString folder = userToolsetFolder();
    // The plain pass over 20 files runs after Apply over 200; without this removal Set20.xml to
    // Set199.xml would still be there and be counted in.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (int i = 0; i < toolsets; ++i) {
        QFile file(folder + QStringLiteral("Set%1.xml").arg(i));
        file.open(QIODevice::WriteOnly);
        file.write(applyBenchToolset(i));
    }
}

void BM_ToolsetUnseenApply(benchmark::State &state)
{
    applyBenchScenario();
    applyBenchFolder(int(state.range(0)));
    for (auto _ : state) {
        // Building and destroying the editor is part of the measured time, along with the Apply.
        SCustomizeToolsetWizard editor(nullptr, true);
        editor.slotOnApplyClicked();
        benchmark::DoNotOptimize(editor.toolsets().size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ToolsetUnseenApply)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ToolsetPlainReadWrite(benchmark::State &state)
{
    applyBenchFolder(int(state.range(0)));
    const QString folder = userToolsetFolder();
    // One listing serves all iterations, because the loop writes each file back under its own
    // name.
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (auto _ : state) {
        for (const QString &name : files) {
            QFile in(folder + name);
            in.open(QIODevice::ReadOnly);
            const QByteArray bytes = in.readAll();
            in.close();
            QXmlStreamReader xml(bytes);
            qsizetype attributes = 0;
            // A toolset file adds 705 to the sum: one attribute for each of 5 categories and seven
            // for each of 100 tools.
            while (!xml.atEnd())
                if (xml.readNext() == QXmlStreamReader::StartElement)
                    attributes += xml.attributes().size();
            benchmark::DoNotOptimize(attributes);
            // QSaveFile writes to a temporary file and replaces the target in commit; without that
            // call the old file would stay.
            QSaveFile out(folder + name);
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
            out.commit();
        }
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ToolsetPlainReadWrite)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KELIO_HOME", QByteArray(KELIO_STAGE_DIR));
    // Declared before the application, so the folder is removed only after the application has
    // been destroyed.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    SMessageBox::setUnattended(true);
    SMessageBox::setUnattendedSink([](const QString &, const QString &) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
