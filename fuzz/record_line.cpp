// Any text as a live or a recorded animation record, the tokenizer and the
// effect reader: no crash, hang or overrun. The drawing, delete,
// init-wireless and antenna pattern records are also applied to a small
// scenario of three devices with a scene.
//
// Then the input as lines of every record family (nodes, links, packets,
// queues, subnets, hierarchies, weather, metrics, drawn objects, alerts and
// the rest) applied in one run mode to a fresh small scenario: wild ids,
// indexes, kinds and numbers change nothing they should not, no position or
// bound becomes NaN or infinite, and each device id stays one device, a
// repeated init-node record in run mode 0 included.

#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SWeather3D.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scene/SVisualizationObjects.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventGenerator.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"

#include "Manager/SMessageBox.h"

#include <QApplication>
#include <QSet>
#include <QDir>
#include <QTemporaryDir>

#include <cmath>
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

// Record prefixes of every family: recorded lines (the subtype first) and
// the live-only ones (category first), chosen per line by its first byte.
struct FamilyPrefix
{
    const char *text;
    bool live;
};
const FamilyPrefix familyPrefixes[] = {
    // nodes and interfaces
    {"1 ", false}, {"2 ", false}, {"3 ", false}, {"16 ", false}, {"17 ", false}, {"18 ", false}, {"19 ", false},
    {"27 ", false}, {"29 ", false}, {"47 ", false}, {"48 ", false}, {"50 ", false}, {"51 ", false}, {"53 ", false},
    // links and applications
    {"4 ", false}, {"5 ", false}, {"13 ", false}, {"14 ", false},
    // packets
    {"6 ", false}, {"7 ", false}, {"8 ", false}, {"9 ", false}, {"10 ", false}, {"11 ", false},
    // queues
    {"20 ", false}, {"21 ", false}, {"22 ", false}, {"23 ", false},
    // subnets, hierarchies, weather
    {"12 ", false}, {"28 ", false}, {"15 ", false}, {"38 ", false}, {"36 ", false}, {"37 ", false},
    // drawn objects, legends and details
    {"46 0 ", false}, {"46 1 ", false}, {"46 2 ", false}, {"46 3 ", false}, {"46 4 ", false}, {"46 5 ", false},
    {"46 6 ", false}, {"46 7 ", false}, {"46 8 ", false},
    // alerts, dynamic objects, antennas
    {"45 ", false}, {"39 ", false}, {"40 ", false}, {"41 ", false}, {"42 ", false}, {"43 ", false}, {"44 ", false},
    {"24 ", false}, {"26 ", false},
    // metrics and effects come only live
    {"7 0 ", true}, {"7 1 ", true}, {"7 2 ", true}, {"7 3 ", true}, {"6 ", true},
    // whole lines as they come
    {"", false}, {"", true},
};

struct FamilyScenario
{
    std::unique_ptr<S3DVisualizerScenario> scenario;
    S3DScene *scene = nullptr;
};

FamilyScenario familyScenario(int runMode)
{
    FamilyScenario made;
    made.scenario = std::make_unique<S3DVisualizerScenario>();
    SHierarchy *root = made.scenario->rootHierarchy();
    root->setBounds(0, 0, 1000, 1000);
    for (int id = 1; id <= 3; ++id) {
        auto *device = new SNode3D(id, root);
        made.scenario->addNode(device);
        device->setPosition(100.0 * id, 100.0, 0);
    }
    root->createScene();
    made.scene = root->scene();
    SEventProcessor *p = made.scenario->eventProcessor();
    p->linkState()->syncNodes({1, 2, 3});
    p->setRunMode(runMode);
    return made;
}

bool finitePoint(const SVector3 &p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool finiteRect(const QRectF &r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

void applyFamilies(const uint8_t *data, size_t size)
{
    if (size < 2)
        return;
    const int runMode = data[0] % 7;
    FamilyScenario s = familyScenario(runMode);
    SEventGenerator *generator = s.scenario->eventProcessor()->eventGenerator();
    // Paths are left out: files a record names (icons, patterns) are the
    // readers' own fuzz targets, and a device file could never end.
    QString body = QString::fromLatin1(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    body.replace(u'/', u'_').replace(u'\\', u'_');
    const QStringList lines = body.split(u'\n');
    int applied = 0;
    for (const QString &line : lines) {
        if (line.isEmpty() || ++applied > 24)
            continue;
        const FamilyPrefix &prefix =
            familyPrefixes[line.at(0).unicode() % (sizeof familyPrefixes / sizeof familyPrefixes[0])];
        const QString record = QLatin1String(prefix.text) + line.mid(1);
        std::unique_ptr<SEvent> event(generator->createEvent(record, prefix.live));
        if (event && event->isValid())
            event->process();
        // A device made by an init-node record is made once: the same
        // record again refreshes it.
        if (record.startsWith(QLatin1String("1 ")) && !prefix.live && runMode == 0) {
            const qsizetype before = s.scenario->nodes().size();
            std::unique_ptr<SEvent> again(generator->createEvent(record, false));
            if (again && again->isValid())
                again->process();
            if (s.scenario->nodes().size() != before)
                std::abort();
        }
    }

    QSet<int> ids;
    for (SNode3D *node : s.scenario->nodes()) {
        if (!node)
            continue;
        if (ids.contains(node->id()))
            std::abort();
        ids.insert(node->id());
        if (!finitePoint(node->absolutePosition()) || !finitePoint(node->displayPosition()))
            std::abort();
    }
    for (SSubnet3D *subnet : s.scenario->subnets())
        if (subnet && (!finitePoint(subnet->absolutePosition()) || !finitePoint(subnet->displayPosition())))
            std::abort();
    for (const QPointer<SHierarchy> &hierarchy : s.scenario->hierarchies())
        if (hierarchy && (!finiteRect(hierarchy->bounds()) || !finitePoint(hierarchy->displayPosition())))
            std::abort();
    for (const QPointer<SWeather3D> &pattern : s.scenario->weatherPatterns())
        if (pattern && !finitePoint(pattern->displayPosition()))
            std::abort();
    // What the views would read of the objects made.
    for (S3DObject *object : s.scene->objects())
        if (!object)
            std::abort();
}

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
    static const bool unattended = [] {
        // A record that would ask the user (an improper subnet kind) writes
        // its text away instead.
        SMessageBox::setUnattended(true);
        SMessageBox::setUnattendedSink([](const QString &, const QString &) {});
        return true;
    }();
    Q_UNUSED(unattended)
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

    applyFamilies(data, size);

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
