/*
 * Each row builds a throwaway installation, starts the program on it and checks how it gives up.
 * The links made by mirror stand in for the shipped files, so only the description differs from
 * the staged tree. The child process gets its installation, home and message box log through
 * environment variables, and the test judges it afterwards by exit code, standard error and log
 * files. The installation has to be complete before the process starts, and the logs are read only
 * after it has ended.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// The visualizer's start-up against installations whose description lacks
// what the mode needs; the staged program runs in a process of its own.
class TestVisualizerStart : public QObject
{
    Q_OBJECT

private slots:
    void missingResources_data();
    void missingResources();

private:
    static void mirror(const QString &from, const QString &to, const QString &replacedPath);
};

// Links every entry of the staged installation into a folder of the test's
// own, except the entries on the way to the one file the test replaces.
void TestVisualizerStart::mirror(const QString &from, const QString &to, const QString &replacedPath)
{
    QDir().mkpath(to);
    // For gui/icons/3Dvisualizer/Visualizer.xml the head is "gui" and the rest
    // "icons/3Dvisualizer/Visualizer.xml". Three levels down the head is the file name and the
    // rest is empty.
    const QString head = replacedPath.section(u'/', 0, 0);
    const QString rest = replacedPath.section(u'/', 1);
    const QFileInfoList entries = QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName() == head) {
            // Folders on the way are created as real ones; were one a link, writing the new
            // description would overwrite the staged file. With no rest left, the entry is the
            // replaced file itself and is left out.
            if (!rest.isEmpty())
                mirror(entry.absoluteFilePath(), to + u'/' + head, rest);
            continue;
        }
        QFile::link(entry.absoluteFilePath(), to + u'/' + entry.fileName());
    }
}

void TestVisualizerStart::missingResources_data()
{
    QTest::addColumn<QString>("removed");  // a widget line taken out of the shipped description
    QTest::addColumn<QString>("fixture");  // or a whole description file ("-" for none at all)
    QTest::addColumn<bool>("batch");
    QTest::newRow("no tool set") << "V3D.CL.ToolSet" << QString() << true;
    QTest::newRow("no table view") << "V3D.CB.TableView" << QString() << true;
    QTest::newRow("no animation filters") << "V3D.CL.AnimationFilterView" << QString() << true;
    QTest::newRow("no canvas") << "V3D.WS.OpenGLCanvas" << QString() << true;
    QTest::newRow("malformed description") << QString() << "malformed.xml" << true;
    QTest::newRow("no description") << QString() << "-" << true;
    QTest::newRow("no tool set, interactive") << "V3D.CL.ToolSet" << QString() << false;
}

void TestVisualizerStart::missingResources()
{
    QFETCH(QString, removed);
    QFETCH(QString, fixture);
    QFETCH(bool, batch);
    const QString stage = QDir(KelioTest::stageDir()).absolutePath();
    // Created beside the stage, normally on the same file system, because a hard link cannot cross
    // to another.
    QTemporaryDir scratch(QFileInfo(stage).absolutePath() + QLatin1String("/vismode-XXXXXX"));
    QVERIFY(scratch.isValid());
    const QString install = scratch.path() + QLatin1String("/install");
    const QString descriptionPath = QStringLiteral("gui/icons/3Dvisualizer/Visualizer.xml");
    mirror(stage, install, descriptionPath);
    // A neighbour of the replaced file shows that the mirroring got down to the deepest folder and
    // that its links resolve.
    QVERIFY(QFileInfo::exists(install + QLatin1String("/gui/icons/3Dvisualizer/play.png")));

    QByteArray description;
    if (!removed.isEmpty()) {
        QFile shipped(stage + u'/' + descriptionPath);
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        description = shipped.readAll();
        const QByteArray line = "<widget name=\"" + removed.toLatin1() + "\"/>";
        // The match is byte for byte, so a reworded widget line fails here instead of letting the
        // row run on an unchanged description.
        QVERIFY(description.contains(line));
        description.replace(line, QByteArray());
    } else if (fixture != QLatin1String("-")) {
        QFile file(QStringLiteral(KELIO_TEST_DATA_DIR "/Visualizer/data/descriptions/") + fixture);
        QVERIFY(file.open(QIODevice::ReadOnly));
        description = file.readAll();
    }
    // A row with a removed widget has a null fixture and is written too; "-" leaves the folder
    // without a description.
    if (fixture != QLatin1String("-")) {
        QFile out(install + u'/' + descriptionPath);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(description);
    }

    const QString bin = scratch.path() + QLatin1String("/bin");
    QDir().mkpath(bin);
    const QString program = bin + QLatin1String("/kelio-gui");
    if (::link(QFile::encodeName(KelioTest::stagedProgram()).constData(), QFile::encodeName(program).constData()) != 0)
        QVERIFY(QFile::copy(KelioTest::stagedProgram(), program));

    const QString boxes = scratch.path() + QLatin1String("/boxes.log");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELIO_HOME"), install);
    env.insert(QStringLiteral("HOME"), scratch.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KELIO_MESSAGEBOX_LOG"), boxes);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(scratch.path());
    process.start(program, batch ? QStringList{QStringLiteral("-batch")} : QStringList{});
    QVERIFY(process.waitForFinished(120000));
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);

    const QString text = QStringLiteral("Current KELIO_HOME [%1] does not contain all the resources required to run "
                                        "the application, Application will quit now.")
                             .arg(install);
    QFile boxLog(boxes);
    // A log that was never created counts as no boxes: right for batch, a failure for the
    // interactive row.
    const QString shown = boxLog.open(QIODevice::ReadOnly) ? QString::fromUtf8(boxLog.readAll()) : QString();
    if (batch) {
        QVERIFY2(QString::fromLocal8Bit(process.readAllStandardError()).contains(text), qPrintable(text));
        QFile errorLog(scratch.path() + QLatin1String("/ErrorLog.txt"));
        QVERIFY(errorLog.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(errorLog.readAll()).contains(text));
        QVERIFY(!shown.contains(text));
    } else {
        QVERIFY2(shown.contains(QLatin1String("Kelio\t") + text), qPrintable(shown));
    }
}

QTEST_GUILESS_MAIN(TestVisualizerStart)
#include "tst_visualizerstart.moc"
