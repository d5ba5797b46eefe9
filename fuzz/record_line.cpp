// Any text as a live or a recorded animation record, the tokenizer and the
// effect reader: no crash, hang or overrun. The drawing, delete,
// init-wireless and antenna pattern records are also applied to a small
// scenario of three devices with a scene.

#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scene/SVisualizationObjects.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventGenerator.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

struct RecordLineScenario
{
    S3DVisualizerScenario *scenario = nullptr;
    S3DScene *scene = nullptr;
    QList<SNode3D *> devices;
};

RecordLineScenario &recordLineScenario()
{
    static RecordLineScenario s = [] {
        RecordLineScenario made;
        made.scenario = new S3DVisualizerScenario;
        SHierarchy *root = made.scenario->rootHierarchy();
        root->setBounds(0, 0, 1000, 1000);
        for (int id = 1; id <= 3; ++id) {
            auto *device = new SNode3D(id, root);
            made.scenario->addNode(device);
            device->setPosition(100.0 * id, 100.0, 0);
            made.devices.append(device);
        }
        root->createScene();
        made.scene = root->scene();
        return made;
    }();
    return s;
}

// The records this scenario takes, chosen by the input's first byte.
const char *const recordLinePrefixes[] = {"46 1 ", "46 2 ", "46 3 ", "46 4 ", "46 5 ", "35 ", "24 ", "26 "};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QTemporaryDir *work = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto *dir = new QTemporaryDir;
        qputenv("HOME", dir->path().toUtf8());
        // Pattern files a record names are looked for here, not anywhere
        // on the machine.
        QDir::setCurrent(dir->path());
        return dir;
    }();
    Q_UNUSED(work)
    static QApplication app(argc, argv);
    static auto processor = [] {
        auto p = std::make_unique<SEventProcessor>(nullptr, nullptr);
        p->linkState()->syncNodes({1, 2, 3});
        p->linkState()->setAnimationSpeedRatio(0.5);
        return p;
    }();
    const QString line = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    delete processor->eventGenerator()->createEvent(line, true);
    delete processor->eventGenerator()->createEvent(line, false);
    splitQuotedTokens(line);
    const SAnimationEvent e(line, 0);
    e.field(-3);
    e.longField(7);
    processor->linkState()->takePendingMoves();

    if (size < 1)
        return 0;
    RecordLineScenario &s = recordLineScenario();
    if (!s.scene)
        std::abort();
    const int choice = int(data[0] % (sizeof recordLinePrefixes / sizeof recordLinePrefixes[0]));
    const QString fields = QString::fromLatin1(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    // A path in an init-wireless record could name a device file that never
    // ends; pattern files are the readers' own fuzz target.
    if (choice == 5 && (fields.contains(u'/') || fields.contains(u'\\')))
        return 0;
    const QString record = QLatin1String(recordLinePrefixes[choice]) + fields;
    std::unique_ptr<SEvent> event(s.scenario->eventProcessor()->eventGenerator()->createEvent(record, false));
    if (event && event->isValid())
        event->process();

    // What the views would read of the objects made.
    for (S3DObject *object : s.scene->objects()) {
        SVector3 a;
        SVector3 b;
        if (auto *flow = qobject_cast<SFlowLineObject *>(object)) {
            flow->growth(false, a, b);
            flow->setLifetime(flow->lifetime() > 0 ? flow->lifetime() - 1 : flow->lifetime());
        } else if (auto *drawn = qobject_cast<SLineObject *>(object)) {
            drawn->ends(false, a, b);
        }
    }
    for (SNode3D *device : std::as_const(s.devices)) {
        device->visualizationShapes();
        device->detailsText();
        for (SAntenna *antenna : device->antennas())
            if (!antenna)
                std::abort();
    }
    // Each input starts from the same scenario.
    s.scenario->resetVisualization();
    if (s.scenario->visualizationObjectCount() != 0)
        std::abort();
    s.scene->removeObjectsByTag(7);
    for (SNode3D *device : std::as_const(s.devices)) {
        device->deleteAntennas();
        if (!device->visualizationShapes().isEmpty() || !device->detailsText().isEmpty())
            std::abort();
    }
    return 0;
}
