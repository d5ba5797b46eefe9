// Any bytes as a ".link16-gateway" file: what the table writes reads back to
// the same text.
#include "Wizards/SLink16GatewayDialog.h"
#include "Wizards/SLink16SlotDialog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QByteArray fuzzGatewayRound(const QString &text)
{
    SLink16GatewayModel model;
    const QStringList lines = SLink16TableFile::usedLines(text);
    for (int i = 0; i < lines.size() && i < 2000; ++i)
        model.setRowFromLine(i, lines.at(i));
    return model.fileText();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray first = fuzzGatewayRound(text);
    if (fuzzGatewayRound(QString::fromUtf8(first)) != first)
        std::abort();
    return 0;
}
