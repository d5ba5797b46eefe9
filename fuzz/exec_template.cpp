// Any template through the command scanner.

#include "Wizards/SRunSettings.h"

#include <QMap>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString format = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QMap<QString, QString> map{{QStringLiteral("$SIM_EXEC"), QStringLiteral("kelio")},
                                     {QStringLiteral("$INTERACTIVE_OPTIONS"), QStringLiteral("-interactive")},
                                     {QStringLiteral("$CONFIG_FILE"), QString()}};
    int position = 0;
    int guard = 0;
    for (;;) {
        QString token;
        QString last;
        const int before = position;
        if (!SRunSettings::nextCommandToken(token, format, position, map, last))
            break;
        if (position <= before || ++guard > format.size() + 1)
            __builtin_trap();
    }
    return 0;
}
