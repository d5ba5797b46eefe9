// Any text as a toolset's and a toolbar's name in the Toolset Editor,
// applied in a temporary folder: nothing is written outside the user's
// toolset folder, a refused toolset name changes no file, and what Apply
// wrote reads back to the same records.

#include "Manager/SMessageBox.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SCustomizeToolsetWizard.h"
#include "Wizards/SListWidgetForCustomisedEvents.h"
#include "Wizards/SToolsetInfo.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QByteArray kFuzzNamesBase = "<root>\n <category name=\"Kit\">\n  <subcategory name=\"A\" icon=\"\" tooltip=\"\" type=\"\" "
                                  "propertytype=\"Device\" categorytype=\"Devices\"/>\n </category>\n</root>\n";

// Every file under the folder, with its content.
QMap<QString, QByteArray> fuzzNamesSnapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QApplication *app = nullptr;
    static QTemporaryDir *home = nullptr;
    if (!app) {
        static int argc = 1;
        static char name[] = "fuzz_toolset_names";
        static char *argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        home = new QTemporaryDir;
        qputenv("HOME", QFile::encodeName(home->path()));
        app = new QApplication(argc, argv);
        SMessageBox::setResponder([](QMessageBox &) { return int(QMessageBox::Ok); });
        auto *scenario = new S3DVisualizerScenario;
        SVisualizerApp::instance()->addScenario(scenario);
        SVisualizerApp::instance()->setCurrentIndex(SVisualizerApp::instance()->indexOfScenario(scenario));
    }
    // Two names: the toolset's, then after the first NUL byte the toolbar's.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = bytes.indexOf('\0');
    const QString toolsetName = QString::fromUtf8(split < 0 ? bytes : bytes.left(split));
    const QString toolbarName = split < 0 ? QString() : QString::fromUtf8(bytes.mid(split + 1));

    const QString folder = userToolsetFolder();
    QDir(home->path()).removeRecursively();
    QDir().mkpath(folder);
    {
        QFile base(folder + QStringLiteral("Base.xml"));
        if (!base.open(QIODevice::WriteOnly))
            abort();
        base.write(kFuzzNamesBase);
    }
    const QMap<QString, QByteArray> before = fuzzNamesSnapshot(home->path());

    SCustomizeToolsetWizard editor(nullptr, true);
    if (editor.toolsets().size() != 1)
        abort();
    editor.toolsetList()->item(0)->setText(toolsetName);
    const QString stands = editor.toolsetList()->item(0)->text();
    if (stands != editor.toolsets().at(0)->name())
        abort();
    if (stands == QLatin1String("Base")) {
        // Refused (or the same name): Apply rewrites the file as it was.
        editor.slotOnApplyClicked();
        if (fuzzNamesSnapshot(home->path()) != before)
            abort();
    }

    editor.slotOnAddToolbar();
    QListWidget *toolbars = editor.toolbarList();
    toolbars->setCurrentRow(toolbars->count() - 1);
    toolbars->item(toolbars->count() - 1)->setText(toolbarName);
    editor.slotOnApplyClicked();

    // Nothing outside the toolset folder changed.
    const QMap<QString, QByteArray> after = fuzzNamesSnapshot(home->path());
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!it.key().startsWith(folder) && before.value(it.key()) != it.value())
            abort();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!it.key().startsWith(folder) && !after.contains(it.key()))
            abort();
    // A successful Apply leaves exactly the editor's toolset, reading back
    // to the same records.
    if (!editor.applyButton->isEnabled()) {
        const SToolsetInfo *toolset = editor.toolsets().at(0);
        SToolsetInfo again(toolset->name(), folder + toolset->name() + QStringLiteral(".xml"));
        SToolsetModelFilter filter;
        filter.complete = false;
        if (!readToolsetFile(again, filter) || toolsetFileText(again) != toolsetFileText(*toolset))
            abort();
        if (QDir(folder).entryList(QDir::Files | QDir::Hidden).size() != 1)
            abort();
    }
    return 0;
}
