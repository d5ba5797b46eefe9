// Any bytes as a whole scenario file, loaded in batch mode: no box, no
// crash, no hang; a corrupt file rolls back.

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

// Saves the input as a configuration file and loads it into a fresh scenario through the shared
// file handler. A SFileIOException is handled as an ordinary result, so only a crash, a hang or
// another exception counts as a failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QTemporaryDir dir;
    static QApplication *app = [] {
        qunsetenv("KELIO_HOME");
        ConfigLog::setSink([](const QString &, bool) {});
        auto *made = new QApplication(argc, argv);
        SMessageBox::setUnattended(true);
        if (S3DGui *gui = SVisualizerApp::instance()->gui())
            gui->setBatchMode(true);
        // Relative file names in the input now resolve inside the temporary folder instead of
        // wherever the process was started.
        QDir::setCurrent(dir.path());
        return made;
    }();
    Q_UNUSED(app)
    const QString path = dir.filePath(QStringLiteral("f.config"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    // Declared outside the try block, so the scenario still exists while handle() deals with the
    // error.
    S3DVisualizerScenario scenario;
    try {
        SFileIOHandler::instance()->loadScenario(path, &scenario);
    } catch (const SFileIOException &e) {
        e.handle();
    }
    return 0;
}
