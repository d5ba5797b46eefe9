// The Rule Editor's choice lists, the type explorer and the file properties
// pane at two sizes each: ten times the input should cost at most fifteen
// times the time.
#include "PacketTracer/Readers/SDataType.h"
#include "PacketTracer/Readers/SSearchSpec.h"
#include "PacketTracer/Readers/STraceDefinitions.h"
#include "PacketTracer/Readers/STraceFileData.h"
#include "PacketTracer/SDataTypeExplorer.h"
#include "PacketTracer/SSearchValueEditor.h"
#include "PacketTracer/STraceFilePropertiesWidget.h"

#include <QApplication>
#include <QTableWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A choice list of n ids: the list editor fills from an enumeration as it
// does from the file's node ids, one row per id.
std::unique_ptr<SEnumType> idList(int n)
{
    auto e = std::make_unique<SEnumType>();
    e->setName(QStringLiteral("bench_ids"));
    e->setBitLength(32);
    for (int i = 0; i < n; ++i)
        e->addItem(i, QString(), QString());
    return e;
}

void BM_ListEditorFill(benchmark::State &state)
{
    const auto ids = idList(int(state.range(0)));
    SNumericalSearchCondition list(SNumericalSearchCondition::SelectionList);
    for (auto _ : state) {
        std::unique_ptr<SSearchValueEditor> editor(createSearchValueEditor(&list, false, ids.get()));
        benchmark::DoNotOptimize(editor.get());
    }
    state.SetComplexityN(state.range(0));
}

// A hundred single moves from the middle, then every row across and back.
void BM_ListEditorMoves(benchmark::State &state)
{
    const auto ids = idList(int(state.range(0)));
    SNumericalSearchCondition list(SNumericalSearchCondition::SelectionList);
    std::unique_ptr<SSearchValueEditor> base(createSearchValueEditor(&list, false, ids.get()));
    auto *editor = static_cast<SListSearchValueEditor *>(base.get());
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            editor->allChoices()->setCurrentCell(editor->allChoices()->rowCount() / 2, 0);
            editor->add();
        }
        editor->addAll();
        editor->removeAll();
    }
    state.SetComplexityN(state.range(0));
}

// n protocol headers of 50 fields each, one in ten a group of five.
struct HeaderSet
{
    SDataTypeRegistry registry;
    explicit HeaderSet(int n)
    {
        auto *leaf = new SBasicType;
        leaf->setName(QStringLiteral("bench_u8"));
        leaf->setBitLength(8);
        registry.add(leaf);
        auto *group = new SGroupType;
        group->setName(QStringLiteral("bench_group"));
        for (int f = 0; f < 5; ++f)
            group->addField(leaf, QStringLiteral("g%1").arg(f), QStringLiteral("G%1").arg(f), QString(), QString());
        registry.add(group);
        for (int h = 0; h < n; ++h) {
            auto *header = new SProtocolHeader;
            header->setName(QStringLiteral("bench_h%1").arg(h));
            header->setLabel(header->name());
            for (int f = 0; f < 50; ++f)
                header->addField(f % 10 == 0 ? static_cast<SDataType *>(group) : leaf, QStringLiteral("f%1").arg(f),
                                 QStringLiteral("F%1").arg(f), QString(), QString());
            registry.add(header);
        }
    }
};

void BM_ExplorerBuild(benchmark::State &state)
{
    HeaderSet headers(int(state.range(0)));
    SDataTypeExplorer explorer;
    for (auto _ : state) {
        explorer.setDataTypes(&headers.registry);
        explorer.setDataTypes(nullptr);
    }
    state.SetComplexityN(state.range(0));
}

void BM_PropertiesMap(benchmark::State &state)
{
    STraceFileData data;
    data.setFileSize(1000);
    for (int i = 0; i < state.range(0); ++i)
        data.addProtocol(i, QStringLiteral("proto%1").arg(i));
    STraceFilePropertiesWidget pane;
    for (auto _ : state)
        pane.setFileData(data);
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_ListEditorFill)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListEditorMoves)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExplorerBuild)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropertiesMap)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
