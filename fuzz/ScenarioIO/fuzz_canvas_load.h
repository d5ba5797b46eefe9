#pragma once

// Loads a small fixed scenario in batch mode whose side file (or extra
// configuration lines) are the fuzzed bytes: no box, no crash, no hang.

#include "ConfigFileParser/ConfigLog.h"
#include "Manager/SMessageBox.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace fuzzcanvas {

inline const QTemporaryDir &folder()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QTemporaryDir dir;
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qunsetenv("KELIO_HOME");
        ConfigLog::setSink([](const QString &, bool) {});
        auto *made = new QApplication(argc, argv);
        SMessageBox::setUnattended(true);
        if (S3DGui *gui = SVisualizerApp::instance()->gui())
            gui->setBatchMode(true);
        QDir::setCurrent(dir.path());
        return made;
    }();
    Q_UNUSED(app)
    return dir;
}

inline void writeFile(const QString &path, const char *data, size_t size)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(data, qint64(size));
}

// sideKey names the side file "side.txt" holding the bytes; without a key
// the bytes are appended to the configuration itself.
inline int load(const char *sideKey, const uint8_t *data, size_t size)
{
    const QTemporaryDir &dir = folder();
    QByteArray config("EXPERIMENT-NAME f\nSIMULATION-TIME 100S\nSEED 7\nCOORDINATE-SYSTEM CARTESIAN\n"
                      "TERRAIN-DIMENSIONS (1000, 1000)\nSUBNET N8-192.168.0.0 { 1 thru 4 }\n"
                      "[1] NODE-PLACEMENT FILE\n[2] MOBILITY RANDOM-WAYPOINT\n");
    if (sideKey) {
        writeFile(dir.filePath(QStringLiteral("side.txt")), reinterpret_cast<const char *>(data), size);
        config += QByteArray(sideKey) + " side.txt\n";
    } else {
        config += QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    }
    const QString path = dir.filePath(QStringLiteral("f.config"));
    writeFile(path, config.constData(), size_t(config.size()));
    S3DVisualizerScenario scenario;
    try {
        SFileIOHandler::instance()->loadScenario(path, &scenario);
    } catch (const SFileIOException &e) {
        e.handle();
    }
    return 0;
}

} // namespace fuzzcanvas
