// Any bytes as the texts of the topology writer: a network address, a mask,
// a prefix length, node ids and node-table values. Tokens are either refused
// with a reason or one word per network; table lines are single lines.

#include "ScenarioIO/SFileOutputHandler.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    (void)app;

    const QStringList fields =
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).split(QLatin1Char('\x1f'));
    const QString address = fields.value(0);
    const QString mask = fields.value(1);
    const QString prefix = fields.value(2);

    QString token;
    QString error;
    const bool ok = SFileOutputHandler::networkToken(address, mask, prefix, token, error);
    if (ok != error.isEmpty())
        std::abort();
    if (ok) {
        const QStringList words = token.split(QLatin1Char(' '));
        if (words.isEmpty() || words.size() > 2)
            std::abort();
        for (const QString &word : words)
            if (!word.startsWith(QLatin1Char('N')) || word.contains(QLatin1Char('\n')) || word.contains(QLatin1Char('#')))
                std::abort();
    }

    QList<quint32> ids;
    for (const QString &part : fields.value(3).split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids.append(part.trimmed().toUInt());
    if (SFileOutputHandler::formatIdRanges(ids).contains(QLatin1Char('\n')))
        std::abort();

    // Table rows as the node section files them: values that would break
    // a line never reach the table.
    SFileOutputHandler writer(QStringLiteral("/nonexistent/fuzz.config"), QStringLiteral("/nonexistent/fuzz.config"),
                              nullptr);
    SFileOutputHandler::NodeTable table;
    const QStringList values = fields.mid(4);
    int filed = 0;
    for (qsizetype i = 0; i < values.size() && i < 64; ++i) {
        if (!writer.checkWritableValue(QStringLiteral("K"), values.at(i), nullptr))
            continue;
        table[QStringLiteral("K")].append({quint32(ids.value(i, quint32(i))), QStringLiteral("K"), values.at(i)});
        ++filed;
    }
    QString text;
    QTextStream out(&text);
    writer.writeNodeTable(out, table, true);
    out.flush();
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() > filed)
        std::abort();
    for (const QString &line : lines)
        if (!line.startsWith(QLatin1Char('[')) || line.contains(QLatin1Char('\r')))
            std::abort();
    return 0;
}
