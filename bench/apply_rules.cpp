// Apply of a property page over many elements: a ten-key edit of a group of
// devices, and a server list naming every device, each setting up its HTTP
// server. Ten times the elements should take at most fifteen times as long.

#include "PropertyDialog/CatalogueBench.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

namespace {

// Times Apply on a property dialog in two cases: one edit spread over a group of devices, and one
// value that names every device. The catalogue with the three property types is written by a
// function that main passes to the shared runner. A benchmark builds a scenario, gives the dialog
// its component or components, enters the edits and then times validateForApply, with the
// preparation of each round kept off the clock. The dialogs come from a registry and outlive a
// scenario, so they must let go of its components before it is removed.
constexpr int kBenchKeys = 10;

// A device type of ten plain keys, an application with a server list and
// the HTTP server it sets up.
void benchWriteCatalogue(const QString &home)
{
    const QString settings = home + QStringLiteral("/gui/settings/");
    KelioBench::writeFile(settings + QStringLiteral("master.xml"),
               "<?xml version=\"1.0\"?><root><category name=\"Node\"/></root>");
    QDir().mkpath(settings + QStringLiteral("protocol_models"));
    QByteArray device = "<root><category name=\"Bench Device\" propertytype=\"BenchDevice\">";
    // arg replaces both occurrences of %1, so i = 3 gives the key BENCH-KEY-3 and the name "Bench
    // Key 3".
    for (int i = 0; i < kBenchKeys; ++i)
        device += QStringLiteral("<variable key=\"BENCH-KEY-%1\" name=\"Bench Key %1\" type=\"Text\" default=\"d\"/>")
                      .arg(i)
                      .toLatin1();
    device += "</category></root>";
    KelioBench::writeFile(settings + QStringLiteral("components/bench_device.cmp"), device);
    KelioBench::writeFile(settings + QStringLiteral("components/bench_app.cmp"),
               "<root><category name=\"Bench Application\" propertytype=\"BenchApp\">"
               "<variable key=\"LIST-OF-SERVERS\" name=\"Servers\" type=\"Text\" default=\"[Required]\"/>"
               "</category></root>");
    KelioBench::writeFile(settings + QStringLiteral("components/bench_httpd.cmp"),
               "<root><category name=\"HTTP Server\" propertytype=\"HTTPD-SINGLEHOST\">"
               "<variable key=\"SOURCE\" name=\"Source\" type=\"Text\" default=\"\"/></category></root>");
}

// A current scenario of devices 1..count, shown in a headless view so that
// its scene takes the servers.
S3DVisualizerScenario *benchScenario(int count, QWidget *view, QList<SAbstractComponent *> &devices)
{
    auto *scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(scenario);
    app->setCurrentIndex(app->indexOfScenario(scenario));
    // The view and scene are in place before the first device is added. The view belongs to the
    // caller, who closes the scenario before the view goes out of scope.
    scenario->rootHierarchy()->setSplitView(view);
    scenario->rootHierarchy()->createScene();
    for (int id = 1; id <= count; ++id) {
        auto *device = new SNode3D(id, scenario->rootHierarchy());
        device->setPropertyType(QStringLiteral("BenchDevice"));
        // Lays the devices out in rows of 1,000, so no two share a position: id 2500 lands at
        // (500, 2).
        device->setPosition(id % 1000, id / 1000, 0);
        scenario->addNode(device);
        devices.append(device);
    }
    return scenario;
}

// Enters a value by handing the first variable of the key to valueChanged with a new entry. A key
// the page does not have is passed over without an error, so a misspelt key would leave nothing to
// apply.
void benchEdit(SSDPropertyDialog *dialog, const QString &key, const QString &value)
{
    const QList<SVariable *> *variables = dialog->page()->variablesOfKey(key);
    if (variables && !variables->isEmpty())
        dialog->valueChanged(variables->first(), new SModVariableEntry(key, value, 0));
}

// Takes the component away from every registered dialog first and removes the scenario second. In
// the other order a dialog could still refer to an element of a scenario that is gone. The list
// can hold null entries, hence the test.
void benchClose(S3DVisualizerScenario *scenario)
{
    for (SSDPropertyDialog *dialog : SPropertyDialogRegistry::instance()->dialogs())
        if (dialog)
            dialog->setComponent(nullptr);
    SVisualizerApp::instance()->removeScenario(scenario);
}

} // namespace

static void BM_GroupEditApply(benchmark::State &state)
{
    const int count = int(state.range(0));
    QWidget view;
    QList<SAbstractComponent *> devices;
    S3DVisualizerScenario *scenario = benchScenario(count, &view, devices);
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("BenchDevice"));
    // Gives every round a new text, v1, then v2. The devices are kept between rounds, so a
    // repeated value would already be stored and Apply would have no change to make.
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The whole group is set again each round, before the edits, so that they apply to all the
        // devices.
        dialog->setComponents(devices);
        ++round;
        for (int i = 0; i < kBenchKeys; ++i)
            benchEdit(dialog, QStringLiteral("BENCH-KEY-%1").arg(i), QStringLiteral("v%1").arg(round));
        state.ResumeTiming();
        if (!dialog->page()->validateForApply())
            state.SkipWithError("Apply refused");
    }
    state.SetComplexityN(count);
    benchClose(scenario);
}
BENCHMARK(BM_GroupEditApply)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

static void BM_ServerListApply(benchmark::State &state)
{
    const int count = int(state.range(0));
    // Names the devices by id with a blank after each, as in "1 2 3 ", matching the ids 1 to count
    // that benchScenario hands out.
    QString list;
    for (int id = 1; id <= count; ++id)
        list += QString::number(id) + QLatin1Char(' ');
    // One dialog serves all rounds; benchClose detaches it from the old application before the
    // next round sets a new one.
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("BenchApp"));
    for (auto _ : state) {
        // Every round starts from devices without servers.
        state.PauseTiming();
        // Declared inside the loop and ahead of the scenario, so each round has its own view,
        // which lasts until benchClose has run.
        QWidget view;
        QList<SAbstractComponent *> devices;
        S3DVisualizerScenario *scenario = benchScenario(count, &view, devices);
        auto *application = new SApplicationLink(qobject_cast<SAbstractPoint *>(devices.first()),
                                                 qobject_cast<SAbstractPoint *>(devices.last()), QString());
        application->setPropertyType(QStringLiteral("BenchApp"));
        // The devices use ids 1 to count, so this is the first free one.
        application->setId(count + 1);
        scenario->addApplicationLink(application);
        dialog->setComponent(application);
        benchEdit(dialog, QStringLiteral("LIST-OF-SERVERS"), list);
        state.ResumeTiming();
        if (!dialog->page()->validateForApply())
            state.SkipWithError("Apply refused");
        state.PauseTiming();
        // The application added above is itself in this list and is taken off: 1,000 devices
        // should leave 1,001 links. The check also catches an edit that never reached the page.
        const qsizetype servers = scenario->applicationLinks().size() - 1;
        if (servers != count)
            state.SkipWithError("not every device got a server");
        benchClose(scenario);
        state.ResumeTiming();
    }
    state.SetComplexityN(count);
}
// The iteration count is fixed at two. Left to itself the library would choose it from the timed
// part alone, and each extra round also rebuilds up to 10,000 devices off the clock.
BENCHMARK(BM_ServerListApply)->Arg(1000)->Arg(10000)->Iterations(2)->Unit(benchmark::kMillisecond)->Complexity();

int main(int argc, char **argv)
{
    // The writer is passed as a callback, so the runner decides the home folder it fills.
    return KelioBench::runWithCatalogue(argc, argv, benchWriteCatalogue);
}
