// Add-link records as a run sends them: any end ids, link type, address
// and prefix texts. A record naming no node is dropped; one that names two
// devices makes a link; nothing may crash or grow across records.
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_add_link_record";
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

    // Header: type (1 byte), end selectors (2 bytes), key (4 bytes); then
    // the address and prefix texts separated by a NUL.
    if (size < 7)
        return 0;
    SVisualizerApp *visualizer = SVisualizerApp::instance();
    auto *scenario = new S3DVisualizerScenario;
    visualizer->addScenario(scenario);
    visualizer->setCurrentIndex(visualizer->indexOfScenario(scenario));
    auto *a = new SNode3D(0, scenario->rootHierarchy());
    scenario->addNode(a);
    auto *b = new SNode3D(0, scenario->rootHierarchy());
    scenario->addNode(b);
    auto *sw = new SSwitch3D(0, scenario->rootHierarchy());
    scenario->addSwitch(sw);
    const QList<quint32> ids{quint32(a->id()), quint32(b->id()), quint32(sw->id()), 4242u, 0xFFFFFFFFu};

    SAddLinkRecord record;
    record.type = SComponentKind(int(int8_t(data[0])) & 0x3F);
    record.sourceId = ids.value(data[1] % ids.size());
    record.destinationId = ids.value(data[2] % ids.size());
    std::memcpy(&record.key, data + 3, sizeof record.key);
    const QByteArray rest(reinterpret_cast<const char *>(data + 7), qsizetype(size - 7));
    const QList<QByteArray> texts = rest.split('\0');
    record.hasAddress = texts.size() > 1;
    record.addressText = QString::fromLatin1(texts.value(0));
    record.prefixText = QString::fromLatin1(texts.value(1));

    if (SLink3D *link = SLink3D::fromAddLinkRecord(record, scenario)) {
        scenario->addLink(link);
        link->linkAddressText();
        scenario->removeLink(link);
    }
    visualizer->removeScenario(scenario);
    return 0;
}
