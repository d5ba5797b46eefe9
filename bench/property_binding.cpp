// Binding the shipped Device dialog to one device after another, and to
// groups of devices; compare the first and last slices of a long run and
// the group sizes to see that binding neither slows down nor grows.

#include "PropertyDialog/SDomDocumentHolder.h"
#include "PropertyDialog/SPropertyDialogRegistry.h"
#include "PropertyDialog/SSDPropertyDialog.h"
#include "Visualizer/SNode3D.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <vector>

namespace {
std::vector<std::unique_ptr<SNode3D>> &benchDevices()
{
    static std::vector<std::unique_ptr<SNode3D>> devices;
    if (devices.empty())
        for (int id = 1; id <= 10000; ++id) {
            auto device = std::make_unique<SNode3D>(id);
            device->setPropertyType(QStringLiteral("Device"));
            devices.push_back(std::move(device));
        }
    return devices;
}
} // namespace

// range(0): which slice of 100 bindings out of 1,000 in a row (0 first, 9 last).
static void BM_BindDeviceSlice(benchmark::State &state)
{
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("Device"));
    auto &devices = benchDevices();
    const int slice = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < slice * 100; ++i)
            dialog->setComponent(devices[size_t(i)].get());
        state.ResumeTiming();
        for (int i = slice * 100; i < slice * 100 + 100; ++i)
            dialog->setComponent(devices[size_t(i)].get());
    }
}
BENCHMARK(BM_BindDeviceSlice)->Arg(0)->Arg(9)->Unit(benchmark::kMillisecond);

static void BM_BindGroup(benchmark::State &state)
{
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("Device"));
    auto &devices = benchDevices();
    QList<SAbstractComponent *> group;
    for (int i = 0; i < state.range(0); ++i)
        group.append(devices[size_t(i)].get());
    for (auto _ : state)
        dialog->setComponents(group);
}
BENCHMARK(BM_BindGroup)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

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
