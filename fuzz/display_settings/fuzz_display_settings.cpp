// Any bytes as the scenario's own display settings file, loaded in batch mode;
// then the same bytes read straight into a fresh display record, where a
// switch whose key the bytes do not name keeps the value it had. The bytes'
// lines as remembered textures of the "Display Settings" dialog store
// nothing past its rows, and the bytes as a texture file give an empty
// preview unless they are an image, and change nothing else.

#include "../ScenarioIO/fuzz_canvas_load.h"
#include "../Visualizer/fuzz_display_dialog.h"

#include "Visualizer/App/SScenarioControlDialog.h"

#include "Visualizer/Scenario/SGuiStates.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>

#include <cstdlib>

namespace {

void readIntoRecord(const uint8_t *data, size_t size)
{
    const QTemporaryDir &dir = fuzzcanvas::folder();
    // A fresh name each time: the settings layer caches files by path.
    static unsigned serial = 0;
    const QString path = dir.filePath(QStringLiteral("ini-%1.display").arg(++serial));
    fuzzcanvas::writeFile(path, reinterpret_cast<const char *>(data), size);
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    SGuiStates reference;
    SGuiStates read;
    {
        QSettings settings(path, QSettings::IniFormat);
        read.loadSettings(settings);
    }
    QFile::remove(path);
    // Escapes in keys could spell any name; only plain bytes are judged.
    if (bytes.contains('%') || bytes.contains('\\'))
        return;
    for (const QString &key : SGuiStates::displayKeys()) {
        if (bytes.contains(key.toLatin1()))
            continue;
        if (read.displaySwitch(key) != reference.displaySwitch(key))
            std::abort();
    }
    if (read.displayValues() != reference.displayValues())
        std::abort();
}

void throughDialog(const uint8_t *data, size_t size)
{
    const QString texture = fuzzcanvas::folder().filePath(QStringLiteral("texture.img"));
    fuzzcanvas::writeFile(texture, reinterpret_cast<const char *>(data), size);
    fuzzdisplay::TerrainScenario terrain(QStringList{"a.grid"},
                                         QStringList{"0\t3\ta.grid\t20\told.bmp\tfalse\t80\tfalse\t120\ttrue\t0"});
    SScenarioControlDialog dialog;
    dialog.loadValues();

    dialog.setDisplayValues(fuzzdisplay::lines(data, size));
    if (dialog.texturePaths().size() != 1)
        std::abort();

    dialog.setDisplayValues(QStringList{texture});
    auto *apply = dialog.findChild<QPushButton *>(QStringLiteral("applyButton"));
    const bool applyWas = apply->isEnabled();
    dialog.findChild<QTableWidget *>(QStringLiteral("terrainListTW"))->setCurrentCell(0, 1);
    dialog.terrainItemSelected();
    const bool image = !QImage(texture).isNull();
    const QPixmap preview = dialog.findChild<QLabel *>(QStringLiteral("terrainImageLabel"))->pixmap();
    if (preview.isNull() == image || apply->isEnabled() != applyWas || dialog.texturePaths() != QStringList{texture})
        std::abort();
    QFile::remove(texture);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzcanvas::load("GUI-DISPLAY-SETTINGS-FILE", data, size);
    readIntoRecord(data, size);
    throughDialog(data, size);
    return 0;
}
