// Any bytes as a ".slot" file: reading never fails, and what the table then
// writes reads back to the same text (after the one normalisation a Relay
// row's empty delay gets when it is read again).
#include "Wizards/SLink16SlotDialog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QByteArray fuzzSlotRoundOnce(const QString &text)
{
    SLink16SlotModel model;
    model.setNpgData({{0, QStringLiteral("One")}, {2, QStringLiteral("Three")}}, {{0, {1, 2}}, {2, {2, 3}}});
    const QStringList lines = SLink16TableFile::usedLines(text);
    for (int i = 0; i < lines.size() && i < 2000; ++i)
        model.setRowFromLine(i, lines.at(i));
    model.insertReceiveForEveryTransmit();
    model.deleteDuplicates();
    return model.fileText();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray first = fuzzSlotRoundOnce(text);
    const QByteArray second = fuzzSlotRoundOnce(QString::fromUtf8(first));
    const QByteArray third = fuzzSlotRoundOnce(QString::fromUtf8(second));
    if (second != third)
        std::abort();
    return 0;
}
