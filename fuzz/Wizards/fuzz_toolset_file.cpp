// Toolset files through both readers: the record reader (whose output must
// write and read back to the same text) and the palette's loader. A file
// that fails leaves the record and the palette as they were. Then the same
// file in the user's folder through the Toolset Editor: load, Apply, load
// again gives the same records, and a file it cannot read stays as it was.

#include "Manager/SMessageBox.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SCustomizeToolsetWizard.h"
#include "Wizards/SSDToolSetWidget.h"
#include "Wizards/SToolsetInfo.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QApplication *app = nullptr;
    static QTemporaryDir *dir = nullptr;
    static SSDToolSetWidget *palette = nullptr;
    if (!app) {
        static int argc = 1;
        static char name[] = "fuzz_toolset_file";
        static char *argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QApplication(argc, argv);
        dir = new QTemporaryDir;
        qputenv("HOME", QFile::encodeName(dir->path()));
        SMessageBox::setResponder([](QMessageBox &) { return int(QMessageBox::Ok); });
        palette = new SSDToolSetWidget(nullptr, 0);
        auto *scenario = new S3DVisualizerScenario;
        SVisualizerApp::instance()->addScenario(scenario);
        SVisualizerApp::instance()->setCurrentIndex(SVisualizerApp::instance()->indexOfScenario(scenario));
    }
    const QString path = dir->path() + QStringLiteral("/fuzz.xml");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }

    SToolsetModelFilter filter;
    filter.deviceModels = QStringList{QStringLiteral("Model")};
    filter.hasPlatform = [](const QString &name) { return name == QLatin1String("Platform"); };
    SToolsetInfo toolset(QStringLiteral("fuzz"), path);
    toolset.addToolbar(new SToolbarInfo(QStringLiteral("held")));
    if (readToolsetFile(toolset, filter)) {
        const QByteArray written = toolsetFileText(toolset);
        SToolsetInfo again(QStringLiteral("fuzz"), QString());
        if (!readToolsetText(again, QString::fromUtf8(written), filter) || toolsetFileText(again) != written)
            abort();
    } else if (toolset.toolbars().size() != 1 || !toolset.readFailed()) {
        abort();
    }

    const bool loaded = palette->loadToolset(path);
    if (!loaded && !palette->categories().isEmpty())
        abort();

    const QString folder = userToolsetFolder();
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString userPath = folder + QStringLiteral("fuzz.xml");
    {
        QFile file(userPath);
        if (!file.open(QIODevice::WriteOnly))
            abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QByteArray first;
    bool firstRead = false;
    {
        SCustomizeToolsetWizard editor(nullptr, true);
        if (editor.toolsets().size() != 1)
            abort();
        firstRead = !editor.toolsets().at(0)->readFailed();
        first = toolsetFileText(*editor.toolsets().at(0));
        editor.slotOnApplyClicked();
    }
    QFile written(userPath);
    if (!written.open(QIODevice::ReadOnly))
        abort();
    const QByteArray bytes = written.readAll();
    if (!firstRead) {
        // Not read, so not rewritten.
        if (bytes != QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)))
            abort();
        return 0;
    }
    SCustomizeToolsetWizard again(nullptr, true);
    if (again.toolsets().size() != 1 || again.toolsets().at(0)->readFailed() || toolsetFileText(*again.toolsets().at(0)) != first
        || bytes != first)
        abort();
    return 0;
}
