// Any text as a device model's name in the Device Model Editor, committed
// and applied into a temporary home: a refused name changes no file, an
// accepted one reads back from the written file unchanged.

#include "Manager/SMessageBox.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SDeviceModelWizardCls.h"
#include "Wizards/SRouterModelLibrary.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QByteArray kFuzzModelFile = "ROUTER-MODEL Alpha\n#%TYPE DEVICE\nHOSTNAME Alpha\nROUTING-PROTOCOL RIP\n\n"
                                  "ROUTER-MODEL Beta\n#%TYPE DEVICE\nHOSTNAME Beta\n\n";

QByteArray fuzzModelFileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QApplication *app = nullptr;
    static QTemporaryDir *home = nullptr;
    if (!app) {
        static int argc = 1;
        static char name[] = "fuzz_model_names";
        static char *argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        home = new QTemporaryDir;
        qputenv("HOME", QFile::encodeName(home->path()));
        app = new QApplication(argc, argv);
        SMessageBox::setResponder([](QMessageBox &) { return int(QMessageBox::Ok); });
    }
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    // A fresh scenario whose library is one file in the temporary home.
    const QString path = home->filePath(QStringLiteral("fuzz.device-models"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(kFuzzModelFile);
    }
    SVisualizerApp *visualizer = SVisualizerApp::instance();
    while (!visualizer->scenarios().isEmpty())
        visualizer->removeScenario(visualizer->scenarios().last());
    auto *scenario = new S3DVisualizerScenario;
    visualizer->addScenario(scenario);
    visualizer->setCurrentIndex(visualizer->indexOfScenario(scenario));
    SRouterModelLibrary *library = scenario->routerModelLibrary();
    qDeleteAll(library->models());
    library->models().clear();
    library->readModelFile(path);
    if (library->models().size() != 2)
        abort();

    bool accepted = false;
    bool applied = false;
    SDeviceModelWizardCls::setRunner([&](SDeviceModelWizardCls &editor) {
        if (editor.findModelIndex(QStringLiteral("Alpha")) < 0 || editor.existingModelTableWidget->rowCount() != 2)
            abort();
        // The row showing "ALPHA" is the one renamed.
        for (int r = 0; r < editor.existingModelTableWidget->rowCount(); ++r)
            if (editor.existingModelTableWidget->item(r, 0)->text() == QLatin1String("ALPHA"))
                editor.slotOnExistingModelSelected(r, 0);
        editor.modelNameEdit->setText(name);
        editor.slotModelNameModifiedInTextBox(name);
        accepted = editor.slotSetNewModelName();
        if (accepted)
            applied = editor.onApplyClicked();
    });
    { SDeviceModelWizardCls editor(nullptr); }
    SDeviceModelWizardCls::setRunner({});

    if (!accepted || name.compare(QLatin1String("Alpha"), Qt::CaseInsensitive) == 0) {
        // Refused, or no change: the file is as it was.
        if (fuzzModelFileText(path) != kFuzzModelFile)
            abort();
        return 0;
    }
    if (!applied)
        abort();
    // The written file gives back the name as typed, and the other model.
    // Model names are told apart without regard to case, and the name field
    // shows the committed name in capitals, so Apply may write it so.
    SRouterModelLibrary again;
    again.readModelFile(path);
    if (again.models().size() != 2 || !again.findModel(name)
        || again.findModel(name)->modelName().compare(name, Qt::CaseInsensitive) != 0 ||
        !again.findModel(QStringLiteral("Beta")))
        abort();
    // Nothing else of the models was lost on the way: each keeps its type.
    for (const SRouterModel *model : again.models()) {
        QString type;
        if (!model->getVariable(QStringLiteral("#%TYPE"), 0, type) || type != QLatin1String("DEVICE"))
            abort();
    }
    return 0;
}
