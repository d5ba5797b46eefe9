// The simulator command line: template import from exec.xml, the template
// scanner and the command built for each kind of run.

#include "support/TestSupport.h"

#include "Visualizer/SimLink/SSocketHandler.h"
#include "Wizards/SRunSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestSimlinkRunSettings : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<QTemporaryDir> m_install;

    QString iniPath() const
    {
        return QDir(m_home->path()).filePath(QStringLiteral(".kelioUserDir/kelio_5_1/exec.ini"));
    }

    void writeExecXml(const QByteArray &xml)
    {
        QDir(m_install->path()).mkpath(QStringLiteral("gui/settings"));
        QFile f(m_install->filePath(QStringLiteral("gui/settings/exec.xml")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(xml);
    }

private slots:
    void init()
    {
        m_home = std::make_unique<KelioTest::TemporaryHome>();
        m_install = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kelio home XXXXXX"));
        qputenv("KELIO_HOME", QFile::encodeName(m_install->path()));
    }

    void cleanup()
    {
        m_home.reset();
        m_install.reset();
    }

    void shippedTemplateGivesTheLocalCommand()
    {
        qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
        SRunSettings settings;
        const QStringList command = settings.buildCommand(QStringLiteral("net.config"), QStringLiteral("127.0.0.1"),
                                                          QStringLiteral("4000"), QStringLiteral("-simulation"));
        QCOMPARE(command, (QStringList{KelioTest::stageDir() + QStringLiteral("/bin/kelio"), "net.config", "-simulation",
                                       "-interactive", "127.0.0.1", "4000"}));
    }

    void commands_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("quoted piece with blanks") << "run \"a b  c\" x" << QStringList{"run", "a b  c", "x"};
        QTest::newRow("quoted part glued") << "run pre\"fix q\"post" << QStringList{"run", "prefix qpost"};
        QTest::newRow("value with blanks stays one argument") << "{$PRODUCT_HOME}/bin/x" << QStringList{"HOME/bin/x"};
        QTest::newRow("interactive options") << "p {$INTERACTIVE_OPTIONS} {$INTERACTIVE_PORT}"
                                             << QStringList{"p", "-interactive", "127.0.0.1", "4100", "4100"};
        QTest::newRow("unknown placeholder") << "p {FOO} q" << QStringList{"p", "{FOO", "q"};
        QTest::newRow("quote abandons a placeholder") << "p {$SIM\"x" << QStringList{"p", "{$SIMx"};
        QTest::newRow("empty value alone gives nothing") << "p {$CONFIG_FILE} q" << QStringList{"p", "q"};
        QTest::newRow("mode and file") << "{$SIM_EXEC} {$CONFIG_FILE} {$SIMULATION_MODE}"
                                       << QStringList{"kelio", "net.config", "-emulation"};
        QTest::newRow("empty template") << "" << QStringList{};
    }

    void commands()
    {
        QFETCH(QString, format);
        QFETCH(QStringList, expected);
        writeExecXml("<x/>");
        QSettings ini(iniPath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("local/Normal/format"), format);
        ini.setValue(QStringLiteral("local/Normal/win_command"), QStringLiteral("kelio"));
        ini.sync();
        const bool socketPorts = QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("empty value alone gives nothing");
        ini.setValue(QStringLiteral("option/socket_ports_checked"), socketPorts);
        ini.sync();
        SRunSettings settings;
        QStringList command = settings.buildCommand(QStringLiteral("net.config"), QStringLiteral("127.0.0.1"),
                                                    QStringLiteral("4100"), QStringLiteral("-emulation"));
        for (QString &arg : command)
            arg.replace(m_install->path(), QStringLiteral("HOME"));
        QCOMPARE(command, expected);
    }

    void importTakesEveryCommandElement()
    {
        writeExecXml("<root><command>{$SIM_EXEC} a</command>"
                     "<command type=\"remote\" name=\"Distributed\" win_command=\"r\" unix_command=\"u\"> t </command>"
                     "<option id=\"ports_socket\"/></root>");
        SRunSettings settings;
        QSettings ini(iniPath(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("local/Normal/format")).toString(), QStringLiteral("{$SIM_EXEC} a"));
        QCOMPARE(ini.value(QStringLiteral("remote/Distributed/format")).toString(), QStringLiteral("t"));
        QCOMPARE(ini.value(QStringLiteral("remote/Distributed/win_command")).toString(), QStringLiteral("r"));
    }

    void socketPortsAndRemoteFolder()
    {
        writeExecXml("<x/>");
        QSettings ini(iniPath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("local/local_mode"), false);
        ini.setValue(QStringLiteral("remote/Normal/format"), QStringLiteral("{$REMOTE_PRODUCT_HOME} {$CONFIG_FILE}"));
        ini.setValue(QStringLiteral("remote/product_home"), QStringLiteral("~/sim"));
        ini.setValue(QStringLiteral("option/socket_ports_checked"), true);
        ini.setValue(QStringLiteral("option/socket_ports"), QStringLiteral("  5000 5001 5002 "));
        ini.sync();
        SRunSettings settings;
        QCOMPARE(settings.buildCommand(QStringLiteral("n.config"), QStringLiteral("h"), QStringLiteral("1"),
                                       QStringLiteral("-simulation")),
                 (QStringList{"\\~/sim", "-", "-socketports", "5000 5001 5002"}));
    }

    void missingExecXmlGivesNoCommand()
    {
        SRunSettings settings;
        QVERIFY(settings.buildCommand(QStringLiteral("n.config"), QStringLiteral("h"), QStringLiteral("1"),
                                      QStringLiteral("-simulation"))
                    .isEmpty());
    }

    void runName_data()
    {
        QTest::addColumn<QString>("experiment");
        QTest::addColumn<QString>("expected");
        QTest::newRow("dots") << "a.b" << "a_b_Dec_12_26_17_05_09";
        QTest::newRow("blanks and slashes") << "x y/../z" << "x_y____z_Dec_12_26_17_05_09";
        QTest::newRow("dash kept") << "run-1" << "run-1_Dec_12_26_17_05_09";
    }

    void runName()
    {
        QFETCH(QString, experiment);
        QFETCH(QString, expected);
        const QDateTime when(QDate(2026, 12, 12), QTime(17, 5, 9));
        QCOMPARE(SSocketHandler::runName(experiment, when), expected);
    }
};

QTEST_MAIN(TestSimlinkRunSettings)
#include "tst_simlink_runsettings.moc"
