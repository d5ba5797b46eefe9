// Catalogue start-up: load every catalogue file and build every element
// type's dialog, beside a plain DOM parse of the same files. Run for the
// shipped catalogue and for a generated one of 20,000 variables over 60
// types (and a tenth of it, to see how the cost grows).
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Catalogue/SVariable.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

QString s_generated[2];

// A catalogue of exactly `variables` parameters spread over 60 component
// types, each type referring to its own master category of subcategories:
// half of a type's parameters in the master category, half in its own
// description, so that the two sizes differ by exactly their ratio.
QString generate(QTemporaryDir &dir, int variables)
{
    const QString settings = dir.path() + QStringLiteral("/gui/settings");
    QDir().mkpath(settings + QStringLiteral("/protocol_models"));
    QDir().mkpath(settings + QStringLiteral("/components"));
    const int types = 60;
    QString master = QStringLiteral("<root>");
    for (int t = 0; t < types; ++t) {
        const int count = variables / types + (t < variables % types ? 1 : 0);
        const int inMaster = count / 2;
        master += QStringLiteral("<category name=\"Cat%1\">").arg(t);
        for (int s = 0; s < 10; ++s) {
            master += QStringLiteral("<subcategory name=\"Sub%1\">").arg(s);
            for (int v = s; v < inMaster; v += 10)
                master += QStringLiteral("<variable key=\"K%1-%2\" name=\"k\" type=\"Integer\" default=\"1\"/>").arg(t).arg(v);
            master += QStringLiteral("</subcategory>");
        }
        master += QStringLiteral("</category>");
        QString component = QStringLiteral("<root><category name=\"T%1\" propertytype=\"T%1\">").arg(t);
        for (int v = inMaster; v < count; ++v)
            component += QStringLiteral("<variable key=\"C%1\" name=\"c\" type=\"Selection\" default=\"a\"><option value=\"a\"/>"
                                        "<option value=\"b\"/></variable>")
                             .arg(v);
        component += QStringLiteral("<subcategory name=\"Tree\" refpath=\"Cat%1\"/></category></root>").arg(t);
        QFile file(settings + QStringLiteral("/components/t%1.cmp").arg(t));
        file.open(QIODevice::WriteOnly);
        file.write(component.toUtf8());
    }
    master += QStringLiteral("</root>");
    QFile file(settings + QStringLiteral("/master.xml"));
    file.open(QIODevice::WriteOnly);
    file.write(master.toUtf8());
    return dir.path();
}

// With withTables, every page's tables are made as well, which start-up
// leaves until a page is first shown or asked for.
void loadAndBuild(const QString &home, bool withTables = false)
{
    qputenv("KELIO_HOME", home.toUtf8());
    SDomDocumentHolder *holder = SDomDocumentHolder::instance();
    holder->loadAllXmlFiles();
    const QStringList keys = holder->componentKeys();
    for (const QString &key : keys) {
        auto dialog = std::make_unique<SSDPropertyDialog>(*holder->getComponentDocument(key), key);
        if (withTables)
            benchmark::DoNotOptimize(dialog->tableWidgetList().size());
        QList<SVariable *> made;
        for (const auto &list : dialog->variablesByKey())
            made.append(list);
        dialog.reset();
        qDeleteAll(made);
    }
}

void parseOnly(const QString &home)
{
    QDirIterator it(home + QStringLiteral("/gui/settings"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QDomDocument document;
        document.setContent(&file);
        benchmark::DoNotOptimize(document);
    }
}

QString homeFor(int which)
{
    return which == 0 ? QStringLiteral(KELIO_STAGE_DIR) : s_generated[which - 1];
}

} // namespace

static void BM_CatalogueLoadAndBuild(benchmark::State &state)
{
    const QString home = homeFor(int(state.range(0)));
    for (auto _ : state)
        loadAndBuild(home);
}
BENCHMARK(BM_CatalogueLoadAndBuild)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// What the deferred tables cost when every one of them is made.
static void BM_CatalogueLoadBuildAndTables(benchmark::State &state)
{
    const QString home = homeFor(int(state.range(0)));
    for (auto _ : state)
        loadAndBuild(home, true);
}
BENCHMARK(BM_CatalogueLoadBuildAndTables)->Arg(0)->Unit(benchmark::kMillisecond);

static void BM_CatalogueParseOnly(benchmark::State &state)
{
    const QString home = homeFor(int(state.range(0)));
    for (auto _ : state)
        parseOnly(home);
}
BENCHMARK(BM_CatalogueParseOnly)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir small;
    QTemporaryDir large;
    s_generated[0] = generate(small, 2000);
    s_generated[1] = generate(large, 20000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
