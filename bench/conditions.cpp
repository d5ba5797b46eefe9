// Every condition of the shipped catalogue evaluated through the parameter
// machinery, against the same kind of script run through a bare engine.

#include "PropertyDialog/SDomDocumentHolder.h"
#include "PropertyDialog/SPropertyDialogRegistry.h"
#include "PropertyDialog/SSDPropertyDialog.h"
#include "PropertyDialog/SVariable.h"
#include "Visualizer/SNode3D.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJSEngine>

namespace {
struct BenchCondition
{
    SVariable *variable;
    QString condition;
};

QList<BenchCondition> &benchConditions()
{
    static QList<BenchCondition> conditions;
    static SNode3D device(1);
    if (conditions.isEmpty()) {
        device.setPropertyType(QStringLiteral("Device"));
        SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("Device"));
        dialog->setComponent(&device);
        const auto &table = dialog->variablesByKey();
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            for (SVariable *variable : it.value())
                if (variable->hasRequires())
                    conditions.append({variable, variable->requiresText()});
    }
    return conditions;
}
} // namespace

static void BM_CatalogueConditions(benchmark::State &state)
{
    const QList<BenchCondition> &conditions = benchConditions();
    if (conditions.isEmpty()) {
        state.SkipWithError("no conditions");
        return;
    }
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i) {
            const BenchCondition &c = conditions.at(i % conditions.size());
            benchmark::DoNotOptimize(c.variable->evaluateCondition(c.condition));
        }
}
BENCHMARK(BM_CatalogueConditions)->Unit(benchmark::kMillisecond);

static void BM_BareEngine(benchmark::State &state)
{
    const QList<BenchCondition> &conditions = benchConditions();
    QJSEngine engine;
    QStringList scripts;
    for (const BenchCondition &c : conditions)
        scripts.append(QString(c.condition).remove(QLatin1Char('[')).remove(QLatin1Char(']')).replace(QLatin1Char('-'), QLatin1Char('_')));
    if (scripts.isEmpty())
        scripts.append(QStringLiteral("1 == 1"));
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i)
            benchmark::DoNotOptimize(engine.evaluate(scripts.at(i % scripts.size())).toBool());
}
BENCHMARK(BM_BareEngine)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    QApplication app(argc, argv);
    SDomDocumentHolder::instance()->slotLoadAllXmlFiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
