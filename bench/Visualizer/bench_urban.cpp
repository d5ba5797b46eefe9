// The terrain feature reader over 5,000 and 50,000 buildings of five faces
// each, with a street network (one street per ten buildings, each split
// once at an intersection), in two files: both passes, the network repair
// and the derived geometry. The baseline passes the same files twice
// through expat with empty handlers, as the reader's two passes do. The
// read is linear in the features, so ten times the input should take at
// most fifteen times as long, and at most three times the baseline.

#include "ConfigFileParser/PlacementRecords.h"
#include "Visualizer/Terrain/TerrainFeatureReader.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <expat.h>

#include <cstdio>
#include <iostream>
#include <map>

namespace {

void benchUrbanWrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QByteArray benchUrbanPoint(double x, double y, double z)
{
    return QByteArray::number(x, 'f', 2) + ' ' + QByteArray::number(y, 'f', 2) + ' ' + QByteArray::number(z, 'f', 2);
}

// Buildings in the first file, the street network in the second.
QStringList benchUrbanMake(const QString &dir, int buildings)
{
    const QByteArray head = "<?xml version=\"1.0\"?>\n<Site id=\"Bench\" ReferencePoint=\"8.5 47.25 0\" "
                            "CoordinateType=\"cartesian\">\n";
    QByteArray first = head + "<Region><position>0 0 0</position><position>100000 100000 0</position></Region>\n";
    const int side = 250;
    for (int i = 0; i < buildings; ++i) {
        const double x = 20.0 * (i % side), y = 20.0 * (i / side), h = 10.0 + i % 30;
        const double cx[4] = {x, x + 10, x + 10, x}, cy[4] = {y, y, y + 10, y + 10};
        first += "<Building id=\"B" + QByteArray::number(i) + "\" Name=\"House\">\n";
        for (int w = 0; w < 4; ++w) {
            const int n = (w + 1) % 4;
            first += "<face id=\"F" + QByteArray::number(w) + "\"><position>" + benchUrbanPoint(cx[w], cy[w], 0)
                     + "</position><position>" + benchUrbanPoint(cx[n], cy[n], 0) + "</position><position>"
                     + benchUrbanPoint(cx[n], cy[n], h) + "</position><position>"
                     + benchUrbanPoint(cx[w], cy[w], h) + "</position></face>\n";
        }
        first += "<face id=\"F4\">";
        for (int w = 0; w < 4; ++w)
            first += "<position>" + benchUrbanPoint(cx[w], cy[w], h) + "</position>";
        first += "</face>\n</Building>\n";
    }
    first += "</Site>\n";

    // Street s runs from X(2s) through X(2s+1), where it is split, to
    // X(2s+2).
    QByteArray second = head;
    const int streets = buildings / 10;
    std::map<int, QByteArray> refs;
    for (int s = 0; s < streets; ++s) {
        const QByteArray id = "S" + QByteArray::number(s);
        for (int k = 0; k < 3; ++k)
            refs[2 * s + k] += "<reference>" + id + "</reference>";
        const double y = 30.0 * s;
        second += "<Street_Segment id=\"" + id + "\" Name=\"Road\"><firstNode objectRef=\"X" + QByteArray::number(2 * s)
                  + "\">" + benchUrbanPoint(0, y, 0) + "</firstNode><node objectRef=\"X" + QByteArray::number(2 * s + 1)
                  + "\">" + benchUrbanPoint(50, y, 0) + "</node><node>" + benchUrbanPoint(75, y, 0)
                  + "</node><lastNode objectRef=\"X" + QByteArray::number(2 * s + 2) + "\">"
                  + benchUrbanPoint(100, y, 0) + "</lastNode><width>7</width></Street_Segment>\n";
    }
    for (const auto &[index, references] : refs) {
        second += "<Intersection id=\"X" + QByteArray::number(index) + "\"><location>"
                  + benchUrbanPoint(50.0 * (index % 3), 30.0 * (index / 2), 0) + "</location><objects>" + references
                  + "</objects></Intersection>\n";
    }
    second += "</Site>\n";

    const QStringList files{dir + QStringLiteral("/buildings.xml"), dir + QStringLiteral("/streets.xml")};
    benchUrbanWrite(files[0], first);
    benchUrbanWrite(files[1], second);
    return files;
}

void XMLCALL benchUrbanStart(void *, const XML_Char *, const XML_Char **) {}
void XMLCALL benchUrbanEnd(void *, const XML_Char *) {}
void XMLCALL benchUrbanText(void *, const XML_Char *, int) {}

void BM_UrbanRead(benchmark::State &state)
{
    QTemporaryDir dir;
    const QStringList files = benchUrbanMake(dir.path(), int(state.range(0)));
    for (auto _ : state) {
        TerrainData terrain;
        if (!TerrainFeatureReader::instance().readFiles(terrain, files, {}))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(terrain.featureSet);
        TERRAIN_FreeFeatures(terrain);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UrbanRead)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

// Both passes' worth of parsing and nothing else.
void BM_UrbanExpatBaseline(benchmark::State &state)
{
    QTemporaryDir dir;
    const QStringList files = benchUrbanMake(dir.path(), int(state.range(0)));
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreate(nullptr);
        for (int pass = 0; pass < 2; ++pass) {
            for (const QString &path : files) {
                XML_SetElementHandler(parser, benchUrbanStart, benchUrbanEnd);
                XML_SetCharacterDataHandler(parser, benchUrbanText);
                std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "r");
                char buffer[8192];
                for (;;) {
                    const size_t read = std::fread(buffer, 1, sizeof(buffer), file);
                    const bool last = std::feof(file) || std::ferror(file);
                    XML_Parse(parser, buffer, int(read), last);
                    if (last)
                        break;
                }
                std::fclose(file);
                XML_ParserReset(parser, nullptr);
            }
        }
        XML_ParserFree(parser);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UrbanExpatBaseline)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The reader's lines on standard output are not what is measured; the
    // figures go to standard error.
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    if (!std::freopen("/dev/null", "w", stdout))
        return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
