// Any bytes as "npg.xml": reading stops at the first problem with the names
// before it, and the names written read back the same.
#include "Wizards/SNpgEditor.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    QMap<int, QString> names;
    SNpgEditor::parseNpgXml(&in, &names, nullptr);
    names.removeIf([](const auto &entry) { return entry.value().isEmpty(); });
    QByteArray written = SNpgEditor::npgXml(names);
    QBuffer back(&written);
    back.open(QIODevice::ReadOnly);
    QMap<int, QString> again;
    if (!SNpgEditor::parseNpgXml(&back, &again, nullptr) || again != names)
        std::abort();
    return 0;
}
