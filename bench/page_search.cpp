// The page search over 300 and 3,000 parameters that sit under folded
// selections: every top-level row is a selection whose chosen option holds
// a nested selection, whose chosen option holds the plain parameters; the
// options not chosen hold as many parameters again, which the search must
// pass over. Ten times the parameters should take at most fifteen times as
// long.

#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Pages/SSDCustomScrollArea.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDomDocument>

#include <memory>
#include <vector>

namespace {

// A folded selection as the search sees it: it unfolds when asked.
class FoldedSelection : public SSDAbstractCustomWidgetPropEditor
{
    Q_OBJECT

public:
    void setValue(const QString &) override {}
    void setEditorFocus() override {}
    int unfolded = 0;

public slots:
    void slotExpandItem() { ++unfolded; }
};

struct SearchPage
{
    std::vector<std::unique_ptr<SVariable>> variables;
    std::vector<std::unique_ptr<FoldedSelection>> editors;
    std::unique_ptr<SSDCustomScrollArea> page = std::make_unique<SSDCustomScrollArea>();
    int parameters = 0;

    SVariable *make(const QString &key, const QString &name, const QString &value)
    {
        QDomDocument document;
        document.setContent(QStringLiteral("<variable key=\"%1\" name=\"%2\" type=\"Text\"/>").arg(key, name));
        auto variable = std::make_unique<SVariable>();
        variable->setDescription(document.documentElement());
        variable->setName(name);
        variable->setValue(value);
        variables.push_back(std::move(variable));
        ++parameters;
        return variables.back().get();
    }

    SVariable *selection(const QString &key, SVariableOption *&chosen, SVariableOption *&other)
    {
        SVariable *variable = make(key, QStringLiteral("Choice ") + key, QStringLiteral("A"));
        chosen = new SVariableOption;
        chosen->value = QStringLiteral("A");
        chosen->name = QStringLiteral("Option A");
        other = new SVariableOption;
        other->value = QStringLiteral("B");
        other->name = QStringLiteral("Option B");
        variable->addOption(chosen);
        variable->addOption(other);
        editors.push_back(std::make_unique<FoldedSelection>());
        variable->setEditor(editors.back().get());
        return variable;
    }

    // Groups of 10 parameters: 2 selections, 4 parameters under the chosen
    // inner option and 4 under options not chosen.
    explicit SearchPage(int count)
    {
        auto *table = new SSDCustomTableWidgetPropEditor;
        table->setTitle(QStringLiteral("Search"));
        for (int group = 0; parameters < count; ++group) {
            const QString n = QString::number(group);
            SVariableOption *chosen = nullptr;
            SVariableOption *other = nullptr;
            SVariable *outer = selection(QStringLiteral("OUTER-") + n, chosen, other);
            SVariableOption *innerChosen = nullptr;
            SVariableOption *innerOther = nullptr;
            SVariable *inner = selection(QStringLiteral("INNER-") + n, innerChosen, innerOther);
            chosen->addDependent(inner);
            for (int i = 0; i < 4; ++i) {
                const QString key = n + QLatin1Char('-') + QString::number(i);
                innerChosen->addDependent(make(QStringLiteral("SHOWN-") + key, QStringLiteral("Shown ") + key,
                                               i == 0 ? QStringLiteral("target") : key));
                (i % 2 ? other : innerOther)
                    ->addDependent(make(QStringLiteral("HIDDEN-") + key, QStringLiteral("Hidden ") + key,
                                        QStringLiteral("target")));
            }
            table->addVariable(outer);
        }
        page->addTable(table);
    }
};

void BM_PageSearch(benchmark::State &state)
{
    SearchPage fixture(int(state.range(0)));
    const int flags = Qt::MatchContains | Qt::MatchRecursive;
    qsizetype found = 0;
    for (auto _ : state) {
        QList<SSDSearchHit> hits;
        fixture.page->findParameters(QStringLiteral("TARGET"), flags, 0, nullptr, hits);
        found = hits.size();
        benchmark::DoNotOptimize(hits.data());
    }
    // One in ten parameters is a shown match.
    if (found != fixture.parameters / 10)
        state.SkipWithError("the search missed parameters");
    state.SetComplexityN(fixture.parameters);
    state.counters["hits"] = double(found);
}
BENCHMARK(BM_PageSearch)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "page_search.moc"
