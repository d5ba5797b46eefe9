// Any annotation text gives one ".ann" text field that the reader's line
// expression accepts and that decodes, in one pass, to the same text (a
// carriage return, alone or before a line feed, reads as a line break).

#include "ScenarioIO/SFileOutputHandler.h"

#include <QRegularExpression>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QString fuzzAnnotationDecode(const QString &field)
{
    QString text;
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        if (c == QLatin1Char('\\') && i + 1 < field.size()) {
            const QChar next = field.at(++i);
            text += next == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : next;
        } else {
            text += c;
        }
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString field = SFileOutputHandler::escapeAnnotationText(text);
    const QString line = QStringLiteral("0 1.00000000000000 2.00000000000000 3.00000000000000 ") + field;
    static const QRegularExpression expression(
        QStringLiteral("^ *([-+0-9e.]*) *([-+0-9e.]*) *([-+0-9e.]*) *([-+0-9e.]*) *\"(.*)\"$"));
    if (line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')) || !expression.match(line).hasMatch())
        std::abort();
    QString expected = text;
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    expected.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (fuzzAnnotationDecode(field.mid(1, field.size() - 2)) != expected)
        std::abort();
    return 0;
}
