// The simulator command line: template import from exec.xml, the template
// scanner and the command built for each kind of run.

#include "support/TestSupport.h"

#include "Visualizer/SimLink/SSocketHandler.h"
#include "Wizards/SRunSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <memory>

// Checks how SRunSettings turns a stored template into the argument list that starts the
// simulator, and how SSocketHandler names a run. Before each test init() creates a fresh home and
// an empty installation folder and points KELIO_HOME at it; a test then writes exec.xml or the
// ini, or switches to the staged installation. SRunSettings is constructed only after that setup,
// and buildCommand() fills in the template for the chosen mode. The expected lists name each
// argument separately, so they also fix where the scanner splits. One test goes further and starts
// the built command under mpirun with a local server as its peer.
class TestSimlinkRunSettings : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<QTemporaryDir> m_install;

    // The path lies inside the temporary home, so it is valid only between init() and cleanup().
    // Tests use it both to plant settings before SRunSettings exists and to read what the import
    // stored.
    QString iniPath() const
    {
        return QDir(m_home->path()).filePath(QStringLiteral(".kelioUserDir/kelio_5_1/exec.ini"));
    }

    // The file object closes when the helper returns, which flushes the XML to disk before the
    // caller constructs SRunSettings.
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
        // The blank in the folder name is deliberate test data: an expanded {$PRODUCT_HOME} then
        // contains a blank, and the command rows can show that it still ends up in a single
        // argument.
        m_install = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kelio home XXXXXX"));
        // The variable outlives the test that sets it, so every init() has to set it again; tests
        // that use the staged installation overwrite it afterwards.
        qputenv("KELIO_HOME", QFile::encodeName(m_install->path()));
    }

    void cleanup()
    {
        m_home.reset();
        m_install.reset();
    }

    void shippedTemplateGivesTheLocalCommand()
    {
        // This replaces the empty folder from init() with the staged installation, whose own
        // exec.xml supplies the template. The temporary home holds no ini yet, so no stored
        // setting can change the outcome.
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
        // Quotes group characters without ending the argument: pre, the quoted part with its
        // blank, and post join into prefix qpost, and the quote characters themselves are dropped.
        QTest::newRow("quoted part glued") << "run pre\"fix q\"post" << QStringList{"run", "prefix qpost"};
        QTest::newRow("value with blanks stays one argument") << "{$PRODUCT_HOME}/bin/x" << QStringList{"HOME/bin/x"};
        // One placeholder may yield several arguments: {$INTERACTIVE_OPTIONS} gives the option,
        // the host and the port as three. {$INTERACTIVE_PORT} then adds the port once more, which
        // is why 4100 is expected twice.
        QTest::newRow("interactive options") << "p {$INTERACTIVE_OPTIONS} {$INTERACTIVE_PORT}"
                                             << QStringList{"p", "-interactive", "127.0.0.1", "4100", "4100"};
        // Without the dollar sign the braces name no placeholder. The text stays in the argument,
        // but the closing brace is consumed, so {FOO} comes out as {FOO without its end.
        QTest::newRow("unknown placeholder") << "p {FOO} q" << QStringList{"p", "{FOO", "q"};
        // A quote inside an unfinished placeholder turns what was collected so far back into plain
        // text, and the x after it joins the same argument.
        QTest::newRow("quote abandons a placeholder") << "p {$SIM\"x" << QStringList{"p", "{$SIMx"};
        // The tag of this row is also a switch: commands() compares it to turn the socket ports
        // on, which leaves {$CONFIG_FILE} empty for a local run. An empty value on its own must
        // not leave an empty argument between p and q. Renaming the row means changing that
        // comparison too.
        QTest::newRow("empty value alone gives nothing") << "p {$CONFIG_FILE} q" << QStringList{"p", "q"};
        QTest::newRow("mode and file") << "{$SIM_EXEC} {$CONFIG_FILE} {$SIMULATION_MODE}"
                                       << QStringList{"kelio", "net.config", "-emulation"};
        QTest::newRow("empty template") << "" << QStringList{};
    }

    void commands()
    {
        QFETCH(QString, format);
        QFETCH(QStringList, expected);
        // An exec.xml without any command element gives the import nothing to store, so the
        // template written to the ini below is the one that gets used.
        writeExecXml("<x/>");
        QSettings ini(iniPath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("local/Normal/format"), format);
        // The {$SIM_EXEC} placeholder takes its value from this key, as the row that expects kelio
        // as first argument shows.
        ini.setValue(QStringLiteral("local/Normal/win_command"), QStringLiteral("kelio"));
        // Pending values are written to the file here, and again after the option below, so that
        // they are on disk before SRunSettings is constructed.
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
        // Constructing the object is enough to run the import; no command is built here. The ini
        // is opened afterwards to see what was stored.
        SRunSettings settings;
        QSettings ini(iniPath(), QSettings::IniFormat);
        // A command element without type and name is filed under local/Normal. The second element
        // shows that both attributes choose the group, and that its text " t " is stored without
        // the surrounding blanks.
        QCOMPARE(ini.value(QStringLiteral("local/Normal/format")).toString(), QStringLiteral("{$SIM_EXEC} a"));
        QCOMPARE(ini.value(QStringLiteral("remote/Distributed/format")).toString(), QStringLiteral("t"));
        QCOMPARE(ini.value(QStringLiteral("remote/Distributed/win_command")).toString(), QStringLiteral("r"));
    }

    void socketPortsAndRemoteFolder()
    {
        writeExecXml("<x/>");
        QSettings ini(iniPath(), QSettings::IniFormat);
        // With the local mode off, the templates and the product folder are taken from the remote
        // group.
        ini.setValue(QStringLiteral("local/local_mode"), false);
        ini.setValue(QStringLiteral("remote/Normal/format"), QStringLiteral("{$REMOTE_PRODUCT_HOME} {$CONFIG_FILE}"));
        ini.setValue(QStringLiteral("remote/product_home"), QStringLiteral("~/sim"));
        ini.setValue(QStringLiteral("option/socket_ports_checked"), true);
        ini.setValue(QStringLiteral("option/socket_ports"), QStringLiteral("  5000 5001 5002 "));
        ini.sync();
        SRunSettings settings;
        // With the socket ports on, a remote run gets a dash in place of n.config, and the option
        // is appended although the template does not mention it. The port list loses its outer
        // blanks but stays one argument, and the tilde is passed on unexpanded.
        QCOMPARE(settings.buildCommand(QStringLiteral("n.config"), QStringLiteral("h"), QStringLiteral("1"),
                                       QStringLiteral("-simulation")),
                 (QStringList{"~/sim", "-", "-socketports", "5000 5001 5002"}));
    }

    // The shipped templates for every kind of run: local and remote,
    // normal and distributed, with the bootstrap socket ports off and on.
    void shippedCommands_data()
    {
        QTest::addColumn<bool>("local");
        QTest::addColumn<bool>("distributed");
        QTest::addColumn<bool>("socketPorts");
        QTest::addColumn<QStringList>("expected");
        // The pieces below are joined in the order the command needs them: ssh with the change of
        // folder, then mpirun, then the simulator with its own options. With the ports on,
        // net.config disappears from a local command and becomes a dash in a remote one.
        const QStringList interactive{"-emulation", "-interactive", "127.0.0.1", "4100"};
        const QStringList ports{"-socketports", "5000 5001"};
        const QStringList ssh{"ssh", "-o", "ExitOnForwardFailure=yes", "-R", "4100:127.0.0.1:4100", "--",
                              "me@sim.example.net", "cd", "DIR", "&&"};
        const QStringList mpiLocal{"mpirun", "-np", "2", "--hostfile", "my hosts"};
        // The test stores a processor count for the remote group but no host file, so hosts.txt
        // does not come from its ini values, unlike "my hosts" in the local group.
        const QStringList mpiRemote{"mpirun", "-np", "4", "--hostfile", "hosts.txt"};
        QTest::newRow("local normal") << true << false << false << QStringList{"HOME/bin/kelio", "net.config"} + interactive;
        QTest::newRow("local normal, ports") << true << false << true << QStringList{"HOME/bin/kelio"} + interactive + ports;
        QTest::newRow("local distributed")
            << true << true << false << mpiLocal + QStringList{"HOME/bin/kelio", "net.config"} + interactive;
        QTest::newRow("local distributed, ports")
            << true << true << true << mpiLocal + QStringList{"HOME/bin/kelio"} + interactive + ports;
        QTest::newRow("remote normal") << false << false << false << ssh + QStringList{"~/sim/bin/kelio", "net.config"} + interactive;
        QTest::newRow("remote normal, ports")
            << false << false << true << ssh + QStringList{"~/sim/bin/kelio", "-"} + interactive + ports;
        QTest::newRow("remote distributed")
            << false << true << false << ssh + mpiRemote + QStringList{"~/sim/bin/kelio", "net.config"} + interactive;
        QTest::newRow("remote distributed, ports")
            << false << true << true << ssh + mpiRemote + QStringList{"~/sim/bin/kelio", "-"} + interactive + ports;
    }

    void shippedCommands()
    {
        QFETCH(bool, local);
        QFETCH(bool, distributed);
        QFETCH(bool, socketPorts);
        QFETCH(QStringList, expected);
        qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
        const QString saved = QDir::currentPath();
        QTemporaryDir runs(QDir::tempPath() + QStringLiteral("/run folder XXXXXX"));
        // A remote command contains the current folder as the argument after cd, so the test moves
        // to a folder of its own, again with a blank in its name.
        QDir::setCurrent(runs.path());
        {
            // The inner block ends the life of this QSettings object, and its destructor writes
            // the values out before SRunSettings is constructed.
            QSettings ini(iniPath(), QSettings::IniFormat);
            ini.setValue(QStringLiteral("local/local_mode"), local);
            const QString mode = distributed ? QStringLiteral("Distributed") : QStringLiteral("Normal");
            ini.setValue(QStringLiteral("local/distributed_mode"), mode);
            ini.setValue(QStringLiteral("local/number_of_processors"), 2);
            ini.setValue(QStringLiteral("local/host_file"), QStringLiteral("my hosts"));
            ini.setValue(QStringLiteral("remote/distributed_mode"), mode);
            ini.setValue(QStringLiteral("remote/number_of_processors"), 4);
            ini.setValue(QStringLiteral("remote/login_host"), QStringLiteral("me@sim.example.net"));
            ini.setValue(QStringLiteral("remote/product_home"), QStringLiteral("~/sim"));
            ini.setValue(QStringLiteral("option/socket_ports_checked"), socketPorts);
            ini.setValue(QStringLiteral("option/socket_ports"), QStringLiteral(" 5000 5001 "));
        }
        SRunSettings settings;
        QStringList command = settings.buildCommand(QStringLiteral("net.config"), QStringLiteral("127.0.0.1"),
                                                    QStringLiteral("4100"), QStringLiteral("-emulation"));
        // The folder is read back from the system instead of taken from runs.path(), because the
        // two can differ when the temporary path goes through a symbolic link.
        const QString folder = QDir::currentPath();
        // Restored before the comparison, since a failing QCOMPARE returns at once and would leave
        // the process in a folder that is about to be deleted.
        QDir::setCurrent(saved);
        for (QString &arg : command) {
            arg.replace(KelioTest::stageDir(), QStringLiteral("HOME"));
            // The scenario's folder as it is, no drive-letter form.
            if (arg == folder)
                arg = QStringLiteral("DIR");
        }
        QCOMPARE(command, expected);
    }

    // A distributed run through the real mpirun: two local ranks of the
    // stand-in, rank 0 on the animation link, rank 1 logging what it got.
    void distributedRunUnderMpirun()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("mpirun")).isEmpty())
            QSKIP("mpirun is not installed (scripts/deps.sh installs openmpi-bin)");
        qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
        QTemporaryDir runs;
        const QString hosts = runs.filePath(QStringLiteral("hosts.txt"));
        {
            QFile file(hosts);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Two slots on this machine match the two processors stored below, so mpirun can place
            // both ranks locally.
            file.write("localhost slots=2\n");
        }
        {
            QSettings ini(iniPath(), QSettings::IniFormat);
            ini.setValue(QStringLiteral("local/distributed_mode"), QStringLiteral("Distributed"));
            ini.setValue(QStringLiteral("local/number_of_processors"), 2);
            ini.setValue(QStringLiteral("local/host_file"), hosts);
        }
        QTcpServer server;
        // No port is given, so the system picks a free one; it is read back with serverPort() when
        // the command is built.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        SRunSettings settings;
        QStringList command = settings.buildCommand(QStringLiteral("-"), QStringLiteral("127.0.0.1"),
                                                    QString::number(server.serverPort()), QStringLiteral("-emulation"));
        QCOMPARE(command.value(0), QStringLiteral("mpirun"));
        const QString log = runs.filePath(QStringLiteral("standin.log"));
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KELIO_STANDIN_LOG"), log);
        // Open MPI refuses to start as root unless both variables are set, which matters in
        // containers where tests run as root.
        if (::geteuid() == 0) {
            env.insert(QStringLiteral("OMPI_ALLOW_RUN_AS_ROOT"), QStringLiteral("1"));
            env.insert(QStringLiteral("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM"), QStringLiteral("1"));
        }
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(runs.path());
        const QString program = command.takeFirst();
        process.start(program, command + QStringList{QStringLiteral("mpi_run")});
        QVERIFY(process.waitForStarted(60000));
        // A failed check returns from the middle of the test, and this guard then stops mpirun. It
        // is declared after the process and the folder, so it runs before either is destroyed.
        const auto stop = qScopeGuard([&] {
            if (process.state() != QProcess::NotRunning) {
                process.kill();
                process.waitForFinished(60000);
            }
        });
        QVERIFY2(server.waitForNewConnection(120000), qPrintable(QString::fromLocal8Bit(process.readAllStandardError())));
        QTcpSocket *link = server.nextPendingConnection();
        QVERIFY(link);
        // While the log does not exist yet this returns an empty text, so the polling below simply
        // tries again.
        const auto logText = [&] {
            QFile file(log);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        // The log is read anew on each attempt, because the ranks write it at their own pace. The
        // checks after this one do not wait.
        QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QStringLiteral("rank 1 hostfile: ") + hosts), 60000);
        QVERIFY(logText().contains(QStringLiteral("rank 1 of 2 argv: - -emulation -interactive 127.0.0.1")));
        QVERIFY(logText().contains(QStringLiteral("rank 0 of 2 hostfile: ") + hosts));
        // Closing the link is the signal for the run to end; the wait that follows fails the test
        // if mpirun is still there after two minutes.
        link->close();
        QVERIFY(process.waitForFinished(120000));
    }

    void missingExecXmlGivesNoCommand()
    {
        // The installation folder from init() is still empty and so is the home, so there is
        // neither an exec.xml to import nor a stored template.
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
        // Each character is replaced on its own and runs are not merged: the blank gives one
        // underscore, and the slash, two dots and slash give four.
        QTest::newRow("blanks and slashes") << "x y/../z" << "x_y____z_Dec_12_26_17_05_09";
        QTest::newRow("dash kept") << "run-1" << "run-1_Dec_12_26_17_05_09";
    }

    void runName()
    {
        QFETCH(QString, experiment);
        QFETCH(QString, expected);
        // The fixed time shows the layout of the suffix: month name, day, two-digit year, then
        // hour, minute and second, with 5 and 9 padded to 05 and 09.
        const QDateTime when(QDate(2026, 12, 12), QTime(17, 5, 9));
        QCOMPARE(SSocketHandler::runName(experiment, when), expected);
    }
};

// The moc output has to be included below because the class with Q_OBJECT is declared in this
// source file and not in a header.
QTEST_MAIN(TestSimlinkRunSettings)
#include "tst_simlink_runsettings.moc"
