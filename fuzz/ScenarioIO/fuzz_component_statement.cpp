// Any bytes as a scenario file of COMPONENT statements, read into
// hierarchies of a fresh scenario.

#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

// Writes the input behind a fixed keyword, then takes the loader through caching the file,
// grouping its lines, indexing parameters and parsing the statements, in that order. A
// SFileIOException is an accepted outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qunsetenv("KELIO_HOME");
        ConfigLog::setSink([](const QString &, bool) {});
        return new QApplication(argc, argv);
    }();
    Q_UNUSED(app)
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.config"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        // The prefix puts the first input line straight into a statement; later lines must bring
        // their own keyword.
        file.write("COMPONENT ");
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    S3DVisualizerScenario scenario;
    SFileInputHandler loader(path);
    loader.attachScenario(&scenario);
    try {
        IO_CacheConfigurationFile(loader.nodeInput(), QFile::encodeName(path).constData());
        loader.groupLinesByName();
        loader.buildParameterIndex();
        loader.parseComponentStatement();
    } catch (const SFileIOException &) {
    }
    // The handler is a singleton that outlives the run. Clearing after the catch covers the
    // throwing path too, so no index is carried into the next input.
    SFileIOHandler::instance()->clearParameterIndex();
    return 0;
}
