// Binding the shipped Device dialog to a device with 100 and with 1,000
// faults, then cancelling: each fault gets its list entry and table, and
// Cancel rolls the list back against the baseline. Ten times the faults
// should take at most 15 times as long (see ratio_to_100 of the 1,000 run).

#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/SFaults.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <map>
#include <memory>

namespace {

std::unique_ptr<SNode3D> faultyDevice(int faults)
{
    auto device = std::make_unique<SNode3D>(1);
    device->setPropertyType(QStringLiteral("Device"));
    device->defaultInterface();
    for (int i = 0; i < faults; ++i) {
        auto *fault = new SFaults;
        fault->addVariable(QStringLiteral("FAULT-TYPE"), QStringLiteral("NODE-FAULT"));
        fault->addVariable(QStringLiteral("START-TIME"), QStringLiteral("%1S").arg(10 + i));
        device->addFault(fault);
    }
    return device;
}

std::map<long, double> &perRun()
{
    static std::map<long, double> times;
    return times;
}

} // namespace

static void BM_BindFaultsThenCancel(benchmark::State &state)
{
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("Device"));
    if (!dialog) {
        state.SkipWithError("no Device dialog in the staged catalogue");
        return;
    }
    const int faults = int(state.range(0));
    std::unique_ptr<SNode3D> device = faultyDevice(faults);
    using Clock = std::chrono::steady_clock;
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        dialog->setComponent(device.get());
        // The event loop runs between binding and the user's Cancel; events
        // left queued would make every later widget deletion scan them.
        QCoreApplication::sendPostedEvents();
        dialog->slotCancelButtonClicked();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        total += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        ++runs;
    }
    dialog->setComponent(nullptr);
    const double mean = runs > 0 ? total / runs : 0;
    perRun()[state.range(0)] = mean;
    state.counters["faults_kept"] = double(device->faults().size());
    if (state.range(0) != 100 && perRun().count(100) && perRun()[100] > 0)
        state.counters["ratio_to_100"] = mean / perRun()[100];
}
BENCHMARK(BM_BindFaultsThenCancel)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    QApplication app(argc, argv);
    SDomDocumentHolder::instance()->loadAllXmlFiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
