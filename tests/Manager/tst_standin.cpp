// The staged simulator stand-in as a program: its usage text, and the nodes
// it takes from a scenario's node position file.

#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

// Both tests run the program as a child process and judge it from outside, by exit status,
// standard output and the log file it writes.
class TestStandIn : public QObject
{
    Q_OBJECT
private slots:
    void usage_data();
    void usage();
    void nodesFromThePositionFile_data();
    void nodesFromThePositionFile();

private:
    // The path is not checked here; if the program cannot be started, waitForFinished() returns
    // false and the test fails there.
    static QString program() { return KelioTest::stageDir() + QStringLiteral("/bin/kelio"); }
};

void TestStandIn::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--help") << QStringList{"--help"};
    // Help must win wherever it stands, even after an argument that names a scenario.
    QTest::newRow("-h after a scenario") << QStringList{"a.config", "-h"};
}

void TestStandIn::usage()
{
    QFETCH(QStringList, arguments);
    QProcess process;
    process.start(program(), arguments);
    QVERIFY(process.waitForFinished(60000));
    // Checked before the exit code, which means something only when the process ended normally.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY2(out.startsWith(QStringLiteral("Usage: kelio ")), qPrintable(out));
    QVERIFY(out.contains(QStringLiteral("-interactive HOST PORT")));
    // Bad arguments still say so by the status alone.
    process.start(program(), {QStringLiteral("a.config")});
    // The same QProcess can be started again because its first run has finished.
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 2);
}

void TestStandIn::nodesFromThePositionFile_data()
{
    QTest::addColumn<QByteArray>("positions");
    QTest::addColumn<QString>("nodes"); // as the stand-in logs them
    QTest::newRow("one line a node") << QByteArray("1 0 (100, 250, 0)\n2 0 (5, 6, 7)\n")
                                     << "nodes: 1 (100, 250, 0) 2 (5, 6, 7)";
    // Node 1 keeps its time 0 position and its lines for 10S and 20S add no nodes. Node 2 gives
    // only two coordinates, so its third is logged as 0.
    QTest::newRow("waypoints are not nodes")
        << QByteArray("1 0 (100, 250, 0)\n1 10S (150.5, 250, 0) 90 0\n2 0S (5, 6)\n1 20S (1, 1, 1)\n")
        << "nodes: 1 (100, 250, 0) 2 (5, 6, 0)";
    // The 5S line comes first in the file, yet node 3 must appear at (1, 2, 3): time decides, not
    // line order.
    QTest::newRow("the time-0 line places the node")
        << QByteArray("# comment\n3 5S (9, 9, 9)\n3 0.0 (1, 2, 3)\n") << "nodes: 3 (1, 2, 3)";
}

void TestStandIn::nodesFromThePositionFile()
{
    QFETCH(QByteArray, positions);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    // The file is closed when the lambda returns, so the bytes are on disk before the program
    // starts.
    const auto write = [&work](const QString &name, const QByteArray &bytes) {
        QFile file(work.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // The position file is named without a folder and no working directory is set for the process,
    // so it has to be found beside the scenario.
    write(QStringLiteral("s.config"), "SIMULATION-TIME 1S\nNODE-POSITION-FILE s.nodes\n");
    write(QStringLiteral("s.nodes"), positions);
    // A port nobody listens on: the run ends at the link, after the nodes
    // were read and logged.
    quint16 port = 0;
    {
        // Port 0 lets the system choose a free port. The inner block matters: the probe closes at
        // its end, whereas a probe still listening would let the connection through.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KELIO_STANDIN_LOG"), work.filePath(QStringLiteral("log.txt")));
    process.setProcessEnvironment(environment);
    process.start(program(), {work.filePath(QStringLiteral("s.config")), QStringLiteral("-simulation"),
                              QStringLiteral("-interactive"), QStringLiteral("127.0.0.1"), QString::number(port),
                              QStringLiteral("run")});
    QVERIFY(process.waitForFinished(60000));
    QFile log(work.filePath(QStringLiteral("log.txt")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QStringList nodeLines;
    for (const QByteArray &line : log.readAll().split('\n')) {
        if (line.startsWith("nodes: "))
            nodeLines << QString::fromUtf8(line);
    }
    // value(0) yields an empty string when no such line was logged, so that case fails as a
    // comparison and not by an index out of range.
    QTEST(nodeLines.value(0), "nodes");
    // The nodes must be logged once, on a single line.
    QCOMPARE(nodeLines.size(), 1);
}

QTEST_MAIN(TestStandIn)
#include "tst_standin.moc"
