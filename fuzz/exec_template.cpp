// Any template through the command scanner and through the command builder
// (the template read back from a temporary per-user "exec.ini").

#include "Wizards/SRunSettings.h"

#include <QCoreApplication>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir home;
    static const bool homeSet = [] {
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("KELIO_HOME", home.path().toLocal8Bit());
        return true;
    }();
    (void)homeSet;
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

    {
        QSettings ini(SRunSettings::execIniPath(), QSettings::IniFormat);
        ini.clear();
        ini.setValue(QStringLiteral("local/local_mode"), true);
        ini.setValue(QStringLiteral("local/distributed_mode"), QStringLiteral("Normal"));
        ini.setValue(QStringLiteral("local/Normal/format"), format);
        ini.setValue(QStringLiteral("local/Normal/win_command"), format.left(16));
        ini.setValue(QStringLiteral("option/socket_ports_checked"), size % 2 == 1);
        ini.setValue(QStringLiteral("option/socket_ports"), format.right(8));
        ini.sync();
    }
    // The constructor imports exec.xml, which the temporary home lacks: the
    // fuzzed ini stays as written.
    const SRunSettings settings;
    const QStringList command =
        settings.buildCommand(format.left(32), QStringLiteral("localhost"), QStringLiteral("4000"), QStringLiteral("-"));
    for (const QString &token : command) {
        if (token.isEmpty())
            __builtin_trap();
    }
    return 0;
}
