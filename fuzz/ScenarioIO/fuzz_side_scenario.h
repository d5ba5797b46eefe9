/*
 * Builds a small scenario in memory, writes the input bytes to a file beside its configuration
 * file, and has a loader read that file under a given key. The application object is made once per
 * process, while the scenario, its folder and its loader are made anew for each input and taken
 * down afterwards. The application must exist before the scenario, and the scenario must be
 * registered and current before nodes are added. A refusal by exception counts as a normal result.
 */
#pragma once

// A fixed small scenario for the side-file fuzz targets: three devices in a
// row on two point-to-point links, a loader bound to it.

#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace fuzzside {

// The static locals give one application per process, whose argc and argv outlive it as Qt
// requires.
inline QApplication *application()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        ConfigLog::setSink([](const QString &, bool) {});
        return new QApplication(argc, argv);
    }();
    return app;
}

struct Scenario
{
    // Declared first and so destroyed last, after the loader whose path lies in it.
    QTemporaryDir dir;
    S3DVisualizerScenario *scenario = nullptr;
    std::unique_ptr<SFileInputHandler> loader;

    Scenario()
    {
        application();
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        SNode3D *previous = nullptr;
        // The first pass has no previous node, so three nodes give two links: first to second and
        // second to third.
        for (int i = 0; i < 3; ++i) {
            auto *node = new SNode3D(0, scenario->rootHierarchy());
            scenario->addNode(node);
            if (previous) {
                auto *link = new SLink3D(previous, node, SComponentKind::Link);
                // The address is assigned before the scenario receives the link.
                scenario->subnetAddressManager()->assignLinkAddress(link);
                scenario->addLink(link);
            }
            previous = node;
        }
        const QString path = dir.filePath(QStringLiteral("s.config"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("EXPERIMENT-NAME s\n");
        file.close();
        loader = std::make_unique<SFileInputHandler>(path);
        loader->prepareParameterStore(scenario);
    }
    ~Scenario()
    {
        // The loader was prepared with this scenario, so it goes first, then the shared index,
        // then the scenario itself.
        loader.reset();
        SFileIOHandler::instance()->clearParameterIndex();
        SVisualizerApp::instance()->removeScenario(scenario);
    }
    // Returns the path even when the file could not be opened, so the caller goes on to parse in
    // either case.
    QString write(const char *name, const uint8_t *data, size_t size)
    {
        const QString path = dir.filePath(QLatin1String(name));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(reinterpret_cast<const char *>(data), qint64(size));
        return path;
    }
};

// Any bytes as a side file of key, read into a fresh fixed scenario.
inline int readSideFile(const char *key, const uint8_t *data, size_t size)
{
    Scenario s;
    const QString path = s.write("side.txt", data, size);
    try {
        s.loader->parseFile(path, QLatin1String(key));
    } catch (const SFileIOException &) {
    }
    return 0;
}

} // namespace fuzzside
