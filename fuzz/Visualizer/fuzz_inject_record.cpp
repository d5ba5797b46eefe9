// Text typed in the command bar as a record: with or without the "test"
// word, any record type, fields and blanks. Nothing may crash or hang, and
// a typed line queues at most one event.
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventQueueHandler.h"

#include <QApplication>
#include <QByteArray>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_inject_record";
    static char *argv[] = {name, nullptr};
    static QTemporaryDir *home = [] {
        auto *dir = new QTemporaryDir;
        qputenv("HOME", dir->path().toUtf8());
        qputenv("KELIO_HOME", QByteArray(KELIO_SOURCE_DATA));
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return dir;
    }();
    static QApplication *app = new QApplication(argc, argv);
    Q_UNUSED(home)
    Q_UNUSED(app)
    // One scenario for every input, as one command bar serves one run; two
    // devices so that node records can find theirs.
    static S3DVisualizerScenario *scenario = [] {
        SVisualizerApp *visualizer = SVisualizerApp::instance();
        auto *made = new S3DVisualizerScenario;
        visualizer->addScenario(made);
        visualizer->setCurrentIndex(visualizer->indexOfScenario(made));
        QList<quint32> ids;
        for (int i = 0; i < 2; ++i) {
            auto *device = new SNode3D(0, made->rootHierarchy());
            made->addNode(device);
            ids.append(quint32(device->id()));
        }
        made->eventProcessor()->linkState()->syncNodes(ids);
        return made;
    }();

    const QString typed = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    SEventQueueHandler *queue = scenario->eventProcessor()->eventQueueHandler();
    const int before = queue->queuedCount();
    scenario->injectTestRecord(typed);
    if (queue->queuedCount() - before > 1)
        std::abort();
    queue->flushEventQueue();
    return 0;
}
