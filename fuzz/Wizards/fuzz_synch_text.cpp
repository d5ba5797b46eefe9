// Any bytes as the synchronizer tool's output or error text, and any field
// texts: the output becomes escaped text with no markup of the tool's own,
// and every field check answers with its message and reset text or none.

#include "Wizards/SSynchronizer.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromLocal8Bit(bytes);
    const QString html = SSynchronizerFields::toolTextAsHtml(text);
    if (!html.startsWith(QLatin1String("<p>")) || !html.endsWith(QLatin1String("</p>")))
        std::abort();
    // Between the paragraph's own tags only line breaks are markup.
    QString inner = html.mid(3, html.size() - 7);
    inner.remove(QLatin1String("<br>"));
    if (inner.contains(QLatin1Char('<')) || inner.contains(QLatin1Char('>')) || inner.contains(QChar(0)))
        std::abort();
    using Check = SSynchronizerFields::Check;
    const Check checks[] = {SSynchronizerFields::scenarioName(text, true), SSynchronizerFields::fedFileName(text),
                            SSynchronizerFields::federationName(text), SSynchronizerFields::initialNodeId(text),
                            SSynchronizerFields::classANetwork(text), SSynchronizerFields::timeout(text)};
    for (const Check &check : checks)
        if (check.message.isEmpty() != check.resetText.isEmpty())
            std::abort();
    bool ok = false;
    const int timeout = text.toInt(&ok, 10);
    if (SSynchronizerFields::timeout(text).message.isEmpty() != (ok && timeout >= 1 && timeout <= 65535))
        std::abort();
    return 0;
}
