#pragma once

// The program the load and save benchmarks run in: offscreen, in batch
// mode with boxes answered Ok, under a private HOME, with the catalogue read.

#include "ConfigFileParser/ConfigLog.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

// Runs the benchmarks given on the command line. Without a simulator
// pre-parse when asked; a last argument "-v" prints what the parsing core
// logs, which is otherwise dropped.
inline int runBatchBenchmarks(int argc, char **argv, bool withoutPreParse)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    if (withoutPreParse)
        qputenv("KELIO_STANDIN_PREPARSE", "off");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QApplication application(argc, argv);
    const bool verbose = argc > 1 && qstrcmp(argv[argc - 1], "-v") == 0;
    if (verbose)
        --argc;
    ConfigLog::setSink([verbose](const QString &text, bool) {
        if (verbose)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    SMessageBox::setResponder([](QMessageBox &) { return int(QMessageBox::Ok); });
    if (S3DGui *gui = SVisualizerApp::instance()->gui())
        gui->setBatchMode(true);
    SDomDocumentHolder::instance()->loadAllXmlFiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
