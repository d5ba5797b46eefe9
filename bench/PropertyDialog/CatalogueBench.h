#pragma once

// What the property dialog benchmarks share: a catalogue of their own in a
// temporary home, loaded before the benchmarks run.

#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace KelioBench {

// Writes a file, making its folder first.
inline void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

// Runs the benchmarks offscreen, unattended, over the catalogue the writer
// puts into the home folder it is given.
template<typename CatalogueWriter>
int runWithCatalogue(int argc, char **argv, CatalogueWriter writeCatalogue)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("KELIO_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    SMessageBox::setUnattended(true);
    writeCatalogue(home.path());
    SDomDocumentHolder::instance()->loadAllXmlFiles();
    SDomDocumentHolder::instance()->slotLoadingFinished();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace KelioBench
