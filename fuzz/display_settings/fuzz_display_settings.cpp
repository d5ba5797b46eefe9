// Any bytes as the scenario's own display settings file, loaded in batch mode;
// then the same bytes read straight into a fresh display record, where a
// switch whose key the bytes do not name keeps the value it had.

#include "../ScenarioIO/fuzz_canvas_load.h"

#include "Visualizer/Scenario/SGuiStates.h"

#include <QSettings>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzcanvas::load("GUI-DISPLAY-SETTINGS-FILE", data, size);
    readIntoRecord(data, size);
    return 0;
}
