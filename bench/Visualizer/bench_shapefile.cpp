// The shapefile converter over 5,000 and 50,000 closed squares with a
// height column: the whole list driver (checks, both passes, the atomic
// write). The conversion is linear in the polygons, so ten times the input
// should take at most fifteen times as long.

#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/PlacementRecords.h"
#include "EsriShape/src/esri_shp_main.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include <shapefil.h>

namespace {

// Squares on a grid inside (40, -75) .. (41, -74), heights 10 to 109 feet.
QString benchShapefileMake(const QString &base, int polygons)
{
    const QByteArray name = QFile::encodeName(base);
    SHPHandle shp = SHPCreate(name.constData(), SHPT_POLYGON);
    DBFHandle dbf = DBFCreate(name.constData());
    const int field = DBFAddField(dbf, "LV", FTInteger, 10, 0);
    const int side = 250;
    for (int i = 0; i < polygons; ++i) {
        const double lon = -75.0 + 0.9 * (i % side) / side;
        const double lat = 40.0 + 0.9 * ((i / side) % side) / side;
        const double d = 0.0005;
        double x[5] = {lon, lon + d, lon + d, lon, lon};
        double y[5] = {lat, lat, lat + d, lat + d, lat};
        SHPObject *object = SHPCreateSimpleObject(SHPT_POLYGON, 5, x, y, nullptr);
        SHPWriteObject(shp, -1, object);
        SHPDestroyObject(object);
        DBFWriteIntegerAttribute(dbf, i, field, 10 + i % 100);
    }
    SHPClose(shp);
    DBFClose(dbf);
    return base + QStringLiteral(".shp");
}

void BM_ShapefileConvert(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString shp = benchShapefileMake(dir.filePath(QStringLiteral("town")), int(state.range(0)));
    std::unique_ptr<NodeInput> store(IO_NewNodeInput(false));
    const QByteArray line = "SHAPEFILE-PATH[0] " + QFile::encodeName(shp);
    if (IO_ParseParameterLine(line.constData(), store.get()))
        ++store->lineCount;
    TerrainData terrain;
    terrain.origin.common.c1 = 40.0;
    terrain.origin.common.c2 = -75.0;
    terrain.dimensions.common.c1 = 1.0;
    terrain.dimensions.common.c2 = 1.0;
    for (auto _ : state) {
        int count = 0;
        char **names = nullptr;
        EsriShpInitBody(&terrain, store.get(), &count, &names);
        for (int i = 0; i < count; ++i)
            std::free(names[i]);
        std::free(names);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ShapefileConvert)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The converter's summaries on standard output are not what is
    // measured; the figures go to standard error.
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    if (!std::freopen("/dev/null", "w", stdout))
        return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
