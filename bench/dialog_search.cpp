// The page search over generated dialogs of 300 and of 3,000 rows, spread
// over tabs with category trees and tabs with a single page: the larger
// should take at most 15 times as long.

#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "Visualizer/Elements/SNode3D.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDomDocument>

#include <map>
#include <memory>

namespace {

// Ten tabs; the even ones hold a tree of five categories, the odd ones one
// page. Every tenth row is a selection whose chosen option holds a row of
// its own; the text searched for is found in a fixed share of the rows.
QByteArray searchCatalogue(int rows, const QString &type)
{
    QByteArray xml = "<root><category name=\"Bench\" propertytype=\"" + type.toUtf8() + "\">";
    const int tabs = 10;
    const int perTab = rows / tabs;
    int made = 0;
    auto row = [&](QByteArray &out) {
        const QByteArray n = QByteArray::number(made++);
        if (made % 10 == 0) {
            out += "<variable key=\"S" + n + "\" name=\"Choice " + n + "\" type=\"Selection\" default=\"x\">"
                   "<option name=\"Option X\" value=\"x\"><variable key=\"U" + n + "\" name=\"Under " + n
                   + "\" type=\"Text\" default=\"u\"/></option><option name=\"Option Y\" value=\"y\"/></variable>";
            return;
        }
        out += "<variable key=\"K" + n + "\" name=\"Parameter " + n + "\" type=\"Text\" default=\"value "
               + (made % 7 == 0 ? QByteArray("target") : n) + "\"/>";
    };
    for (int tab = 0; tab < tabs; ++tab) {
        const QByteArray t = QByteArray::number(tab);
        xml += "<subcategory name=\"Tab " + t + "\">";
        if (tab % 2 == 0) {
            for (int c = 0; c < 5; ++c) {
                xml += "<subcategory name=\"Category " + t + "." + QByteArray::number(c) + "\">";
                for (int i = 0; i < perTab / 5; ++i)
                    row(xml);
                xml += "</subcategory>";
            }
        } else {
            for (int i = 0; i < perTab; ++i)
                row(xml);
        }
        xml += "</subcategory>";
    }
    xml += "</category></root>";
    return xml;
}

SSDPropertyDialog *searchDialog(int rows)
{
    static std::map<int, std::unique_ptr<SNode3D>> nodes;
    const QString type = QStringLiteral("BenchSearch%1").arg(rows);
    auto &node = nodes[rows];
    if (!node) {
        QDomDocument description;
        description.setContent(searchCatalogue(rows, type));
        SPropertyDialogRegistry::instance()->createPropertyDialog(type, new QDomDocument(description));
        node = std::make_unique<SNode3D>(rows);
        node->setPropertyType(type);
    }
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(type);
    dialog->setComponent(node.get());
    // The first search makes the tables the catalogue deferred; the timed
    // ones search what a user who has searched before finds.
    dialog->page()->findParameterName(QStringLiteral("target"));
    return dialog;
}

} // namespace

static void BM_DialogSearch(benchmark::State &state)
{
    SSDPropertyDialog *dialog = searchDialog(int(state.range(0)));
    qsizetype hits = 0;
    for (auto _ : state) {
        dialog->page()->findParameterName(QStringLiteral("target"));
        hits = dialog->page()->searchHits().size();
    }
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_DialogSearch)->Arg(300)->Arg(3000)->MinWarmUpTime(0.2)->Unit(benchmark::kMillisecond);

// A search that finds nothing: every label and value is compared.
static void BM_DialogSearchNoHit(benchmark::State &state)
{
    SSDPropertyDialog *dialog = searchDialog(int(state.range(0)));
    for (auto _ : state)
        dialog->page()->findParameterName(QStringLiteral("nowhere to be found"));
}
BENCHMARK(BM_DialogSearchNoHit)->Arg(300)->Arg(3000)->MinWarmUpTime(0.2)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
