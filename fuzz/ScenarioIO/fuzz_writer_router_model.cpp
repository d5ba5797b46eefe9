// Any bytes as the router-model file the writer reads for model keys.
#include "ConfigFileParser/ConfigLog.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "ScenarioIO/SFileOutputHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    // This initializer runs before the scenario's below, which needs the application to exist.
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        ConfigLog::setSink([](const QString &, bool) {});
        return new QApplication(argc, argv);
    }();
    (void)app;
    static QTemporaryDir dir;
    // One scenario serves all inputs. Its variable keeps the same relative name, models.rm, and
    // only the content of that file changes between runs.
    static S3DVisualizerScenario *scenario = [] {
        auto *s = new S3DVisualizerScenario;
        s->configGlobal()->setVariable(
            new SModVariableEntry(QStringLiteral("ROUTER-MODEL-CONFIG-FILE"), QStringLiteral("models.rm"), 0));
        return s;
    }();
    QFile file(dir.path() + QStringLiteral("/models.rm"));
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    // Closing flushes the bytes before the reader opens the file by name.
    file.close();
    // The configuration path lies in the same folder as models.rm, so the relative name can be
    // found beside it.
    SFileOutputHandler writer(dir.path() + QStringLiteral("/demo.config"), dir.path() + QStringLiteral("/demo.config"),
                              scenario);
    QStringList keys;
    writer.readRouterModelKeys(QStringLiteral("model"), keys);
    // The second read starts with the list the first one left, so repeated keys are covered too.
    writer.readRouterModelKeys(QStringLiteral("model"), keys);
    return 0;
}
