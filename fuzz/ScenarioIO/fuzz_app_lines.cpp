// Any bytes as the lines of an application file, each handed to the
// application reader over a fixed small scenario.

#include "fuzz_side_scenario.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzside::Scenario s;
    const QStringList lines =
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).split(QLatin1Char('\n'));
    int number = 0;
    for (const QString &line : lines) {
        ++number;
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        try {
            SFileInputHandler::parseAppString(trimmed, s.scenario, QStringLiteral("f.app"), number);
        } catch (const SFileIOException &) {
        }
    }
    return 0;
}
