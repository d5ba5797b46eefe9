// Any bytes as the catalogue's "mobility.prt": the node group manager still
// gets a placement model list (maybe empty), and a file that does not read
// as XML gives an empty list and is named in a log line (the parsing core's
// log, the visualizer's error log or a Qt warning) rather than passed over
// in silence.

#include "ConfigFileParser/ConfigLog.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SNodePlacementManagerWizard.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QStringList &loggedLines()
{
    static QStringList lines;
    return lines;
}

void keepWarning(QtMsgType, const QMessageLogContext &, const QString &text)
{
    loggedLines().append(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_mobility_models";
    static char *argv[] = {name, nullptr};
    static QTemporaryDir *home = [] {
        auto *dir = new QTemporaryDir;
        qputenv("HOME", dir->path().toUtf8());
        qputenv("KELIO_HOME", dir->path().toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QDir(dir->path()).mkpath(QStringLiteral("gui/settings/protocol_models"));
        return dir;
    }();
    static QApplication *app = [] {
        auto *a = new QApplication(argc, argv);
        SMessageBox::setUnattended(true);
        ConfigLog::setSink([](const QString &text, bool) { loggedLines().append(text); });
        qInstallMessageHandler(keepWarning);
        return a;
    }();
    Q_UNUSED(app)

    const QString path = home->path() + QStringLiteral("/gui/settings/protocol_models/mobility.prt");
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }

    loggedLines().clear();
    SVisualizerApp *visualizer = SVisualizerApp::instance();
    S3DGui *gui = visualizer->gui();
    const qsizetype errorLogBefore = gui ? gui->errorLogMessages().size() : 0;
    auto *scenario = new S3DVisualizerScenario;
    visualizer->addScenario(scenario);
    QStringList models;
    {
        SNodePlacementManagerWizard manager(nullptr, scenario);
        // The strategies the manager offers, as its chooser lists them.
        if (const auto *chooser = manager.findChild<QComboBox *>(QStringLiteral("placementType")))
            for (int i = 0; i < chooser->count(); ++i)
                models << chooser->itemText(i);
    }
    visualizer->removeScenario(scenario);

    QDomDocument document;
    if (!document.setContent(bytes)) {
        QStringList lines = loggedLines();
        if (gui)
            lines += gui->errorLogMessages().mid(errorLogBefore);
        bool named = false;
        for (const QString &line : lines)
            named = named || line.contains(QLatin1String("mobility.prt"));
        if (!named || !models.isEmpty())
            abort();
    }
    return 0;
}
