// Lines built from the keywords of the device, subnet, link, ATM, satellite
// and switch readers, with fuzzed qualifiers and values, loaded in batch
// mode: no box, no crash, no hang, no read past a value; a code-0 failure
// rolls back and node-list ranges stay within the qualifier limit.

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

namespace {

const char *const kFuzzTopologyKeys[] = {
    "SUBNET", "DUMMY-SUBNET", "LINK", "ATM-LINK", "ATM-LOGICAL-SUBNET", "ATM-NODE", "SWITCH", "ATM-END-SYSTEM",
    "MAC-PROTOCOL", "SATCOM-SATELLITE-NODE", "SWITCH-PORT-MAP", "SWITCH-PORT-MAPPING-TYPE",
    "SWITCH-VLAN-MEMBER-SET", "SWITCH-VLAN-UNTAGGED-MEMBER-SET", "NODE-PLACEMENT", "NETWORK-PROTOCOL", "DUAL-IP"};

// Each input line: a key byte, then the qualifier and value texts separated
// by a '|' byte; an empty qualifier makes an unqualified line.
QByteArray fuzzTopologyText(const uint8_t *data, size_t size)
{
    QByteArray out("VERSION 5.1\n");
    const QList<QByteArray> lines = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\n');
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        const int key = static_cast<unsigned char>(line.at(0)) % int(sizeof(kFuzzTopologyKeys) / sizeof(kFuzzTopologyKeys[0]));
        const QByteArray rest = line.mid(1);
        const qsizetype bar = rest.indexOf('|');
        const QByteArray qualifier = bar < 0 ? QByteArray() : rest.left(bar);
        const QByteArray value = bar < 0 ? rest : rest.mid(bar + 1);
        if (!qualifier.isEmpty())
            out += '[' + qualifier + "] ";
        out += kFuzzTopologyKeys[key];
        out += ' ' + value + '\n';
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QTemporaryDir dir;
    static QApplication *app = [] {
        ConfigLog::setSink([](const QString &, bool) {});
        auto *made = new QApplication(argc, argv);
        SMessageBox::setUnattended(true);
        if (S3DGui *gui = SVisualizerApp::instance()->gui())
            gui->setBatchMode(true);
        QDir::setCurrent(dir.path());
        return made;
    }();
    Q_UNUSED(app)
    const QString path = dir.filePath(QStringLiteral("t.config"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(fuzzTopologyText(data, size));
    }
    auto *scenario = new S3DVisualizerScenario;
    SVisualizerApp::instance()->addScenario(scenario);
    SVisualizerApp::instance()->setCurrentIndex(SVisualizerApp::instance()->indexOfScenario(scenario));
    try {
        SFileIOHandler::instance()->loadScenario(path, scenario);
    } catch (const SFileIOException &e) {
        e.handle();
    }
    SVisualizerApp::instance()->removeScenario(scenario);
    return 0;
}
