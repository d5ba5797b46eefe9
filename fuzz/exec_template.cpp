// Any template through the command scanner and through the command builder
// (the template read back from a temporary per-user "exec.ini"); then the
// same bytes as "exec.xml" and as the values of "exec.ini" through the Run
// Settings dialog's import, loading and saving.

#include "Manager/SMessageBox.h"
#include "Wizards/SRunSettings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir home;
    static int argc = 1;
    static char name[] = "fuzz_exec_template";
    static char *argv[] = {name, nullptr};
    static const bool homeSet = [] {
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("KELIO_HOME", home.path().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
        SMessageBox::setUnattended(true);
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
    const QString xmlPath = SRunSettings::execXmlPath();
    QFile::remove(xmlPath);
    {
        // The constructor imports exec.xml, which is absent here: the fuzzed
        // ini stays as written.
        const SRunSettings settings;
        const QStringList command = settings.buildCommand(format.left(32), QStringLiteral("localhost"),
                                                          QStringLiteral("4000"), QStringLiteral("-"));
        for (const QString &token : command) {
            if (token.isEmpty())
                __builtin_trap();
        }
    }

    // The bytes as exec.xml, and as every user value of exec.ini: import and
    // loading never fail loudly, and what OK saves reads back the same.
    QDir().mkpath(QFileInfo(xmlPath).absolutePath());
    {
        QFile xml(xmlPath);
        if (xml.open(QIODevice::WriteOnly))
            xml.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    {
        QSettings ini(SRunSettings::execIniPath(), QSettings::IniFormat);
        ini.clear();
        for (const char *key : {"local/local_mode", "local/number_of_processors", "local/distributed_mode",
                                "local/host_file", "remote/login_host", "remote/number_of_processors",
                                "remote/product_home", "remote/distributed_mode", "remote/host_file",
                                "option/socket_ports_checked", "option/socket_ports"})
            ini.setValue(QLatin1String(key), format);
        ini.sync();
    }
    SRunSettings dialog;
    dialog.saveSettings();
    SRunSettings again;
    {
        QSettings first(SRunSettings::execIniPath(), QSettings::IniFormat);
        const QStringList saved = first.allKeys();
        dialog.saveSettings();
        QSettings second(SRunSettings::execIniPath(), QSettings::IniFormat);
        for (const QString &key : saved) {
            if (first.value(key) != second.value(key))
                __builtin_trap();
        }
    }
    return 0;
}
