// Toolset files: reading 200 and 2,000 tools whose user models are checked
// against 2,000 device models, beside a plain reader pass over the same
// text; and saving 100 and 1,000 platforms, each file written once.

#include "BenchApplication.h"

#include "Wizards/SPlatformLibrary.h"
#include "Wizards/SToolsetInfo.h"

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

namespace {

// Measures reading one toolset file, with a bare XML pass over the same text beside it, and saving
// a list of platforms. Files, filter and platforms are prepared before the loops, so their cost
// stays out of the times. The read starts each iteration from a new toolset object, while the save
// passes the same platform objects every time and gives them up for deletion after the last one.
QByteArray toolsetText(int tools)
{
    QByteArray text = "<root>\n";
    for (int t = 0; t < tools; ++t) {
        if (t % 20 == 0)
            text += (t ? " </category>\n" : "") + QByteArray(" <category name=\"Bar") + QByteArray::number(t / 20) + "\">\n";
        // Since 7 and 2,000 share no factor, 2,000 tools name 2,000 different models; tool 300
        // names MODEL-100.
        text += "  <subcategory name=\"tool-" + QByteArray::number(t) +
                "\" icon=\"device.png\" tooltip=\"a tool\" type=\"DEVICE\" propertytype=\"Device\" "
                "categorytype=\"Devices\" usermodel=\"MODEL-" +
                QByteArray::number((t * 7) % 2000) + "\"/>\n";
    }
    text += " </category>\n</root>\n";
    return text;
}

// Builds the lookup data for the read. The names here are in lower case while the file has
// "MODEL-" in capitals, so a tool finds its model only if case is ignored. The platform callback
// answers no to every name.
SToolsetModelFilter modelFilter()
{
    SToolsetModelFilter filter;
    for (int m = 0; m < 2000; ++m)
        filter.deviceModels.append(QStringLiteral("model-%1").arg(m));
    filter.hasPlatform = [](const QString &) { return false; };
    return filter;
}

void BM_ToolsetRead(benchmark::State &state)
{
    benchLibraryApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.xml"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(toolsetText(int(state.range(0))));
    // Closing writes out what is still buffered; the loop opens the file again by its path while
    // this object is alive.
    file.close();
    const SToolsetModelFilter filter = modelFilter();
    for (auto _ : state) {
        SToolsetInfo toolset(QStringLiteral("bench"), path);
        readToolsetFile(toolset, filter);
        benchmark::DoNotOptimize(toolset.toolbars().size());
    }
    // Counting tools as items gives a rate per tool, which can be compared between sizes and with
    // the plain pass.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ToolsetPlainPass(benchmark::State &state)
{
    benchLibraryApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.xml"));
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(toolsetText(int(state.range(0))));
    out.close();
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // The reader pulls its data from the open file, so disk reads and parsing are timed
        // together.
        QXmlStreamReader xml(&file);
        qsizetype attributes = 0;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement)
                attributes += xml.attributes().size();
        benchmark::DoNotOptimize(attributes);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlatformSave(benchmark::State &state)
{
    benchLibraryApplication();
    QTemporaryDir dir;
    QList<SPlatform *> source;
    for (int p = 0; p < state.range(0); ++p) {
        auto *platform = new SPlatform;
        platform->name = QStringLiteral("platform-%1").arg(p);
        // The platforms share ten files at either size: 100 platforms put 10 in each file and
        // 1,000 put 100, so the growth is in content and not in the number of files.
        platform->sourceFile = dir.filePath(QStringLiteral("file-%1.platforms").arg(p % 10));
        for (int u = 0; u < 5; ++u)
            platform->units.append(new SPlatformUnit{QStringLiteral("Default-Host"), QString::number(u), QStringLiteral("GRID")});
        source.append(platform);
    }
    SPlatformLibrary library;
    for (auto _ : state)
        benchmark::DoNotOptimize(library.savePlatforms(library.platformList(), source));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // The source list holds bare pointers that each save uses again, so they can be deleted only
    // after the loop.
    SPlatformLibrary::deletePlatforms(source);
}

} // namespace

BENCHMARK(BM_ToolsetRead)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolsetPlainPass)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlatformSave)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
