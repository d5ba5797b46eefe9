// Fuzzed parameter lines appended to a small fixed scenario and loaded in
// batch mode: every qualifier form, huge indexes, long masks, DUMMY- and
// array keys. The load must not crash, hang or overrun; a refused file is
// an answer, not a fault.

#include "ConfigFileParser/ConfigLog.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

// A valid head for the input to follow: nodes 1 to 3 share a subnet and node 3 also links to node
// 4, so qualifiers in the fuzzed lines have real networks to match. It ends in a line break, so
// the first fuzzed byte opens a new line.
const char fuzzParameterLinesBase[] = "VERSION 5.1\n"
                                      "SUBNET N8-190.0.1.0 { 1 thru 3 }\n"
                                      "LINK N2-190.0.2.0 { 3, 4 }\n"
                                      "[N8-190.0.1.0] MAC-PROTOCOL MAC802.3\n"
                                      "PROPAGATION-CHANNEL-FREQUENCY[0] 2400000000\n";

// Sets the process up on the first call and returns the same folder on each later one. The pointer
// is never deleted, so the folder stays valid until the process ends.
QTemporaryDir *fuzzParameterLinesDir()
{
    static QTemporaryDir *dir = [] {
        // Qt picks its platform while the application object is constructed, so this has to come
        // first.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv, so they must live as long as it does.
        static int argc = 1;
        static char name[] = "fuzz_parameter_lines";
        static char *argv[] = {name, nullptr};
        new QApplication(argc, argv);
        auto *home = new QTemporaryDir;
        qputenv("HOME", home->path().toLocal8Bit());
        ConfigLog::setSink([](const QString &, bool) {});
        SDomDocumentHolder::instance()->loadAllXmlFiles();
        // A modal box would wait forever with nobody to press a button.
        SMessageBox::setResponder([](QMessageBox &) { return int(QMessageBox::Ok); });
        if (S3DGui *gui = SVisualizerApp::instance()->gui())
            gui->setBatchMode(true);
        return new QTemporaryDir;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    QTemporaryDir *dir = fuzzParameterLinesDir();
    QByteArray text(fuzzParameterLinesBase);
    QByteArray lines(reinterpret_cast<const char *>(data), qsizetype(size));
    // Each NUL becomes one blank, so no code that takes the text as a C string stops early.
    lines.replace('\0', ' ');
    text += lines;
    const QString path = dir->filePath(QStringLiteral("fuzz.config"));
    QFile file(path);
    // WriteOnly alone truncates, so nothing of a longer earlier input remains.
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    file.write(text);
    file.close();

    SVisualizerApp *app = SVisualizerApp::instance();
    auto *scenario = new S3DVisualizerScenario;
    app->addScenario(scenario);
    app->setCurrentIndex(app->indexOfScenario(scenario));
    scenario->setInteractive(false);
    try {
        SFileIOHandler::instance()->loadScenario(path, scenario);
    } catch (const SFileIOException &e) {
        // A refusal still falls through to the cleanup below.
        e.handle();
    }
    // The handler is one shared instance, so its index would otherwise carry over into the next
    // input.
    SFileIOHandler::instance()->clearParameterIndex();
    app->removeScenario(scenario);
    return 0;
}
