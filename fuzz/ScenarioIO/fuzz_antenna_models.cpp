// Any bytes as the "ANTENNA-MODEL-CONFIG-FILE" side file of a small scenario,
// loaded in batch mode; then the same bytes read into a handler whose
// models also name hostile "-FILE" values (/dev/zero, a pipe, a folder,
// ".."), written and read back to the same named models.

#include "fuzz_canvas_load.h"

#include "Visualizer/Elements/SModVariableEntry.h"
#include "Wizards/SAntennaModelHandler.h"

#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstdlib>

namespace {
QStringList names(const SAntennaModelHandler &handler)
{
    QStringList out;
    for (const SAntennaModel *m : handler.models())
        if (!m->modelName().isEmpty())
            out.append(m->modelName());
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzcanvas::load("ANTENNA-MODEL-CONFIG-FILE", data, size);

    QTemporaryDir dir;
    if (!dir.isValid())
        return 0;
    const QString path = dir.filePath(QStringLiteral("in.antenna-models"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0600);
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    SAntennaModelHandler handler(path);
    handler.readFile();
    static const char *const hostile[] = {"/dev/zero", "pipe", "folder", "..", "."};
    int i = 0;
    for (SAntennaModel *m : handler.models())
        m->addVariable(QStringLiteral("FUZZ-PATTERN-FILE"), QLatin1String(hostile[i++ % 5]), 0);
    QDir(dir.path()).mkdir(QStringLiteral("out"));
    const QString base = dir.filePath(QStringLiteral("out/s"));
    handler.writeFile(base);
    if (names(handler).isEmpty())
        return 0;
    SAntennaModelHandler back(base + QStringLiteral(".antenna-models"));
    back.readFile();
    // Values never hold blanks once read, so every named model comes back
    // (one whose line the reader refused is reported, not lost silently).
    if (!back.readDamaged() && names(back) != names(handler))
        abort();
    return 0;
}
