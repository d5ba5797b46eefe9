// Every condition of the shipped catalogue evaluated through the parameter
// machinery, against the same scripts run through a bare engine. The bare
// engine is given the referenced parameters' values as globals once, so it
// runs the very expressions the machinery runs (not scripts that stop at
// their first unknown name).

#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/Elements/SNode3D.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJSEngine>
#include <QRegularExpression>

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
            for (SVariable *variable : it.value()) {
                if (variable->hasRequires())
                    conditions.append({variable, variable->requiresText()});
                if (variable->hasDisable())
                    conditions.append({variable, variable->disableText()});
                if (!variable->visibilityRequiresText().isEmpty())
                    conditions.append({variable, variable->visibilityRequiresText()});
            }
    }
    return conditions;
}

// The script the machinery runs for a condition: references become names
// ("-" to "_"), "(n)" and "respective" go, hyphens in quoted texts become
// "_"; each referenced name is published with the value the page shows.
QString bareScript(const BenchCondition &c, QJSEngine &engine)
{
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("Device"));
    QString text = c.condition;
    text.replace(QLatin1String("this.value"), QLatin1Char('[') + c.variable->key() + QLatin1Char(']'));
    text.replace(QLatin1String("this.index"), QString::number(c.variable->arrayIndex()));
    static const QRegularExpression reference(QStringLiteral("\\[([^\\[\\]()]+)(\\([^)]*\\))?\\]"));
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\"|'[^']*'"));
    QString script;
    qsizetype last = 0;
    for (auto match = reference.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        const QString key = m.captured(1);
        const QString name = QString(key).replace(QLatin1Char('-'), QLatin1Char('_'));
        script += text.mid(last, m.capturedStart() - last) + name;
        last = m.capturedEnd();
        const auto list = dialog->variablesByKey().value(key);
        const QString value = list.isEmpty() ? QString() : list.first()->value();
        bool numeric = false;
        const double number = value.trimmed().toDouble(&numeric);
        engine.globalObject().setProperty(name, numeric ? QJSValue(number)
                                                        : QJSValue(QString(value).replace(QLatin1Char('-'), QLatin1Char('_'))));
    }
    script += text.mid(last);
    QString out;
    last = 0;
    for (auto match = quoted.globalMatch(script); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        out += script.mid(last, m.capturedStart() - last) + m.captured().replace(QLatin1Char('-'), QLatin1Char('_'));
        last = m.capturedEnd();
    }
    return out + script.mid(last);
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
    state.counters["conditions"] = double(conditions.size());
}
BENCHMARK(BM_CatalogueConditions)->Unit(benchmark::kMillisecond);

static void BM_BareEngine(benchmark::State &state)
{
    const QList<BenchCondition> &conditions = benchConditions();
    if (conditions.isEmpty()) {
        state.SkipWithError("no conditions");
        return;
    }
    QJSEngine engine;
    QStringList scripts;
    for (const BenchCondition &c : conditions)
        scripts.append(bareScript(c, engine));
    int errors = 0;
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i) {
            const QJSValue result = engine.evaluate(scripts.at(i % scripts.size()));
            errors += result.isError() ? 1 : 0;
            benchmark::DoNotOptimize(result.toBool());
        }
    // Scripts that throw would make the baseline cheaper or dearer than the
    // real thing; there should be none.
    state.counters["errors"] = double(errors);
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
