// Binding the shipped Device dialog to one device after another, and to
// groups of devices. The last 100 of 1,000 bindings should take at most
// 1.1 times the first 100 with the memory flat; a group of 10 times the
// devices should take at most 12 times as long.

#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "Visualizer/Elements/SNode3D.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>

#include <unistd.h>

#include <chrono>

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
            device->defaultInterface();
            devices.push_back(std::move(device));
        }
    return devices;
}
} // namespace

long benchResidentKilobytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// 1,000 bindings in a row, each to another device with its own interface:
// the first and the last 100 are timed within the same run, and the
// parameter registry and the resident memory are compared across the run.
static void BM_BindThousandDevices(benchmark::State &state)
{
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("Device"));
    auto &devices = benchDevices();
    using Clock = std::chrono::steady_clock;
    double first = 0;
    double last = 0;
    long memoryAfterFirst = 0;
    long memoryAtEnd = 0;
    int variablesAfterFirst = 0;
    int variablesAtEnd = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        for (int i = 0; i < 1000; ++i) {
            if (i == 900)
                start = Clock::now();
            dialog->setComponent(devices[size_t(i)].get());
            if (i == 99) {
                first = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                QCoreApplication::sendPostedEvents();
                variablesAfterFirst = SPropertyDialogRegistry::instance()->variableCount();
                memoryAfterFirst = benchResidentKilobytes();
            }
            if (i % 100 == 99 && i != 99 && i != 999)
                QCoreApplication::sendPostedEvents();
        }
        last = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        QCoreApplication::sendPostedEvents();
        variablesAtEnd = SPropertyDialogRegistry::instance()->variableCount();
        memoryAtEnd = benchResidentKilobytes();
    }
    state.counters["first100_ms"] = first;
    state.counters["last100_ms"] = last;
    state.counters["last_over_first"] = first > 0 ? last / first : 0;
    state.counters["variables_growth"] = double(variablesAtEnd - variablesAfterFirst);
    state.counters["rss_growth_kB"] = double(memoryAtEnd - memoryAfterFirst);
}
BENCHMARK(BM_BindThousandDevices)->Iterations(1)->Unit(benchmark::kMillisecond);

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
