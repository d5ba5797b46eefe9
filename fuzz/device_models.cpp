// The ".device-models" reader: any text, including array indices beyond 16
// bits, is read without crashing and keeps the models already read.
#include "Wizards/SRouterModelLibrary.h"

#include <QFile>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTemporaryFile file;
    if (!file.open())
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    SRouterModelLibrary library;
    library.readModelFile(file.fileName());
    for (SRouterModel *model : library.models())
        SRouterModelLibrary::modelTypeOf(model);
    return 0;
}
