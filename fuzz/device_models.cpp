// The ".device-models" reader and writer: any text, including array indices
// beyond 16 bits, is read without crashing and keeps the models already
// read; once changed, the file is rewritten and reads back to the same
// models, with the blocks that were not loaded kept.
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Wizards/SRouterModelLibrary.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
QStringList describe(SRouterModelLibrary &library)
{
    QStringList out;
    for (const SRouterModel *model : library.models()) {
        QString text;
        for (const SModVariableEntry *e : model->variables())
            if (e->keyword != QLatin1String("isDeviceModelComponent"))
                text += e->keyword + QLatin1Char('[') + QString::number(e->index) + QLatin1String("]=") + e->value + QLatin1Char(';');
        out.append(text);
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 0;
    const QString path = dir.filePath(QStringLiteral("f.device-models"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QStringList written;
    {
        SRouterModelLibrary library;
        library.readModelFile(path);
        for (SRouterModel *model : library.models()) {
            SRouterModelLibrary::modelTypeOf(model);
            // A change, so the file is rewritten (an existing mark would
            // turn the new entry into a second line of one keyword).
            if (!model->hasVariable(QStringLiteral("FUZZ-MARK"), 0))
                model->addVariable(QStringLiteral("FUZZ-MARK"), QStringLiteral("1"), -1);
        }
        if (!library.writeModel(nullptr))
            abort();
        written = describe(library);
    }
    SRouterModelLibrary again;
    again.readModelFile(path);
    if (describe(again) != written)
        abort();
    return 0;
}
