/*
 * Runs the staged program with "-batch" as a child process and checks what it leaves behind: exit
 * status, standard error, the mirrored scenario and ErrorLog.txt. Two tests instead call static
 * functions of SVisualizerApp directly, for the mirror path and the profile table. The process
 * tests first copy scenarios into a fresh temporary root, because the program writes beside what
 * it reads. Most then go through runBatch; the start-up test sets up its own process, since it
 * needs another program path and environment.
 */
#include "support/Conditions.h"
#include "support/TestSupport.h"

#include "Visualizer/App/SFunctionProfile.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {
const QString kNotFound = QStringLiteral("Config file not found.");

QString batchFixtures()
{
    return QStringLiteral(KELIO_TEST_DATA_DIR "/Manager/data/batch");
}

// Copies the fixture tree (a "scenarios" folder with one scenario per
// subfolder) into root.
bool copyTree(const QString &from, const QString &root)
{
    // Only files are listed, so folders appear through mkpath below and an empty source folder is
    // not recreated. A source without files still counts as success.
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // With from "/f" and root "/t", the source "/f/scenarios/demo/demo.config" becomes
        // "/t/scenarios/demo/demo.config".
        const QString target = root + u'/' + QDir(from).relativeFilePath(source);
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy does not overwrite, so a target that already exists ends the copy with false
        // and leaves the earlier files in place.
        if (!QFile::copy(source, target))
            return false;
    }
    return true;
}

// A file that cannot be opened reads as empty, so a check that the text contains something also
// fails when the file is missing.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct BatchRun
{
    // The program's exit code, -2 after a crash, or -1 when it did not start or finish in time.
    // The negative values cannot be mistaken for the expected statuses 0 to 5.
    int status = -1;
    QString standardError;
};

// Runs the staged program as a script on a server would: no display, no
// chosen platform, a private HOME.
BatchRun runBatch(const QStringList &arguments, const QString &workingFolder, const QString &home,
                  bool withDisplay = false)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.remove(QStringLiteral("KELIO_MESSAGEBOX_LOG"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Removed even when a display is wanted, so that DISPLAY is the only difference between the
    // two kinds of run.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (!withDisplay)
        env.remove(QStringLiteral("DISPLAY"));
    QProcess process;
    process.setProcessEnvironment(env);
    // Relative scenario paths resolve against this folder.
    process.setWorkingDirectory(workingFolder);
    process.start(KelioTest::stagedProgram(), arguments);
    BatchRun run;
    // Three minutes, in milliseconds. On a timeout the child is killed and waited for, so it is
    // gone before the temporary folders are, and standardError stays empty.
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // exitCode means something only after a normal exit, so a crash gets its own value.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.standardError = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}
} // namespace

// The class holds no data: each process test makes its own root and home, so the tests do not
// depend on their order. A slot ending in _data supplies the rows for the slot of the same name.
class TestBatch : public QObject
{
    Q_OBJECT

private slots:
    void mirrorPath_data();
    void mirrorPath();
    void profileCsv_data();
    void profileCsv();
    void exitStatus_data();
    void exitStatus();
    void failedStartUp();
    void scenarioReadOnce();
    void failedLoadKeepsItsLog();
    void installedSampleSavesQuietly_data();
    void installedSampleSavesQuietly();
    void sameFilesUnderADisplay();
};

void TestBatch::mirrorPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("mirror");
    QTest::newRow("drive path") << "C:/K/scenarios/demo/demo.config"
                                << "C:/K/scenarios_After_Save/scenarios/demo/demo.config";
    // Only the first "scenarios" folder gets "scenarios_After_Save" put before it; a later one is
    // part of the scenario's own path and stays.
    QTest::newRow("first occurrence only") << "/a/scenarios/b/scenarios/c.config"
                                           << "/a/scenarios_After_Save/scenarios/b/scenarios/c.config";
    // A path without a match comes back unchanged, so it names no separate place to write. The
    // exit status rows expect 4 for such a scenario.
    QTest::newRow("letter case matters") << "/a/Scenarios/c.config" << "/a/Scenarios/c.config";
    QTest::newRow("no scenarios folder") << "/a/b/c.config" << "/a/b/c.config";
}

void TestBatch::mirrorPath()
{
    QFETCH(QString, path);
    QFETCH(QString, mirror);
    QCOMPARE(SVisualizerApp::batchMirrorPath(path), mirror);
}

void TestBatch::profileCsv_data()
{
    QTest::addColumn<int>("calls");
    QTest::addColumn<int>("milliseconds");
    QTest::addColumn<QString>("expected");
    const QString header = QStringLiteral("Function,Times called,Average duration(ms),Total duration(ms)\n");
    // The -1 is a marker for profileCsv to leave the map empty; 0 would still make a row, as
    // "never called" shows.
    QTest::newRow("no entries: header alone") << -1 << 0 << header;
    // The average is total over calls, 10 / 4 = 2.5, so integer division would fail here.
    QTest::newRow("fractional average") << 4 << 10 << header + QStringLiteral("A::b,4,2.5,10\n");
    QTest::newRow("whole average") << 3 << 21 << header + QStringLiteral("A::b,3,7,21\n");
    // Zero calls must give an average of 0, not the result of dividing by zero.
    QTest::newRow("never called") << 0 << 0 << header + QStringLiteral("A::b,0,0,0\n");
    // Numbers carry six significant digits, so 123456789 is written as 1.23457e+08, in the total
    // as well as in the average.
    QTest::newRow("large total") << 1 << 123456789 << header + QStringLiteral("A::b,1,1.23457e+08,1.23457e+08\n");
}

void TestBatch::profileCsv()
{
    QFETCH(int, calls);
    QFETCH(int, milliseconds);
    QFETCH(QString, expected);
    QMap<QString, SFunctionProfile> profiles;
    if (calls >= 0)
        profiles.insert(QStringLiteral("A::b"), SFunctionProfile(QStringLiteral("A::b"), calls, milliseconds));
    QCOMPARE(SVisualizerApp::functionProfileCsv(profiles), expected);

    // Entries come in key order, whatever the insertion order.
    profiles.insert(QStringLiteral("Z::z"), SFunctionProfile(QStringLiteral("Z::z"), 1, 1));
    // Inserted after "Z::z" but sorted before it, so the last line tells key order from insertion
    // order.
    profiles.insert(QStringLiteral("B::a"), SFunctionProfile(QStringLiteral("B::a"), 1, 1));
    // The text ends in a newline; without SkipEmptyParts the last element would be an empty
    // string.
    const QStringList lines = SVisualizerApp::functionProfileCsv(profiles).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.constLast().section(u',', 0, 0), QStringLiteral("Z::z"));
}

// The layout names a change made to the copied tree before the run. An empty mirror means no
// written copy is expected, and an empty message means the output is not checked. Status 1 has its
// own test, failedStartUp.
void TestBatch::exitStatus_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("mirror");
    QTest::addColumn<QString>("message");

    // Paths are relative to the temporary root; "%r" stands for it.
    const QString demo = QStringLiteral("%r/scenarios/demo/demo.config");
    const QString demoMirror = QStringLiteral("scenarios_After_Save/scenarios/demo/demo.config");
    QTest::newRow("0: read and written") << "" << QStringList{"-batch", demo} << 0 << demoMirror << "";
    // Each doubled backslash is a single one in the argument. Such a character is an ordinary part
    // of a file name on Unix, so the program has to convert it to find the file.
    QTest::newRow("0: relative, with backslashes")
        << "" << QStringList{"-batch", "scenarios\\demo\\demo.config"} << 0 << demoMirror << "";
    QTest::newRow("0: switch in other letter case") << "" << QStringList{"-BATCH", demo} << 0 << demoMirror << "";
    QTest::newRow("2: nothing after the switch") << "" << QStringList{"-batch"} << 2 << "" << "";
    QTest::newRow("2: file missing")
        << "" << QStringList{"-batch", "%r/scenarios/demo/none.config"} << 2 << "" << kNotFound;
    QTest::newRow("3: corrupt file") << "" << QStringList{"-batch", "%r/scenarios/broken/broken.config"} << 3
                                     << "" << "Bad or Corrupt File, Rolling Back Loading....";
    QTest::newRow("4: no scenarios folder") << "outside" << QStringList{"-batch", "%r/elsewhere/demo.config"} << 4
                                            << "" << "";
    QTest::newRow("4: mirror folder blocked by a file")
        << "blocked" << QStringList{"-batch", demo} << 4 << "" << "Unable to create the new directory.";
    QTest::newRow("5: mirror file cannot be written") << "unwritable" << QStringList{"-batch", demo} << 5 << "" << "";
}

void TestBatch::exitStatus()
{
    QFETCH(QString, layout);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, mirror);
    QFETCH(QString, message);

    QTemporaryDir root;
    QTemporaryDir home;
    QVERIFY(copyTree(batchFixtures(), root.path()));
    const QString base = root.path();
    if (layout == QLatin1String("outside")) {
        QDir().mkpath(base + QLatin1String("/elsewhere"));
        // The same sound scenario, moved to where its path has no "scenarios" folder below the
        // root, so that only its place can cause the status.
        QVERIFY(QFile::copy(base + QLatin1String("/scenarios/demo/demo.config"),
                            base + QLatin1String("/elsewhere/demo.config")));
    } else if (layout == QLatin1String("blocked")) {
        // A plain file holding the folder's name keeps the folder from being created. Opening it
        // for writing is enough to make it.
        QFile blocker(base + QLatin1String("/scenarios_After_Save"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else if (layout == QLatin1String("unwritable")) {
        // A folder where the copy's file should go: nothing can write it.
        QVERIFY(QDir().mkpath(base + QLatin1String("/scenarios_After_Save/scenarios/demo/demo.config")));
    }
    // Empty in the other layouts; it is compared only for "outside", to show that the source was
    // not overwritten.
    const QByteArray outsideBefore = readAll(base + QLatin1String("/elsewhere/demo.config"));

    QStringList args;
    // QString::replace changes the string in place, so it works on a copy of the constant
    // argument.
    for (const QString &a : std::as_const(arguments))
        args << QString(a).replace(QLatin1String("%r"), base);
    const BatchRun run = runBatch(args, base, home.path());
    QCOMPARE(run.status, status);

    const QString mirrorRoot = base + QLatin1String("/scenarios_After_Save");
    if (!mirror.isEmpty()) {
        const QString written = base + u'/' + mirror;
        QVERIFY(QFileInfo(written).isFile());
        QVERIFY(readAll(written).contains("EXPERIMENT-NAME demo"));
        // The folder named after the copy's base name is made beside it.
        QVERIFY(QFileInfo(QFileInfo(written).absolutePath() + QLatin1String("/demo")).isDir());
    } else if (layout != QLatin1String("blocked") && layout != QLatin1String("unwritable")) {
        // The two layouts left out create this path themselves, so its existence would prove
        // nothing there.
        QVERIFY2(!QFileInfo::exists(mirrorRoot), "nothing is written");
    }
    if (layout == QLatin1String("outside"))
        QCOMPARE(readAll(base + QLatin1String("/elsewhere/demo.config")), outsideBefore);
    if (!message.isEmpty()) {
        QVERIFY2(run.standardError.contains(message), qPrintable(run.standardError));
        // The log sits beside the scenario once it was found, else in the
        // start folder.
        const QString log = status == 2 ? base + QLatin1String("/ErrorLog.txt")
                                        : QFileInfo(args.last()).absolutePath() + QLatin1String("/ErrorLog.txt");
        QVERIFY2(readAll(log).contains(message.toUtf8()), qPrintable(log));
    }
}

void TestBatch::failedStartUp()
{
    // An installation without its device model icons: the program, linked
    // into it, finds it by walking up and refuses to start.
    QTemporaryDir scratch(QFileInfo(KelioTest::stageDir()).absolutePath() + QLatin1String("/batch-XXXXXX"));
    QTemporaryDir home;
    const QString root = scratch.path() + QLatin1String("/inst");
    QVERIFY(QDir().mkpath(root + QLatin1String("/bin")));
    QVERIFY(QDir().mkpath(root + QLatin1String("/gui/icons/3Dvisualizer")));
    {
        // The inner block closes the file, so its text is on disk before the program starts.
        QFile marker(root + QLatin1String("/kelio.installation"));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.write("KELIO-INSTALLATION 5.1\n");
    }
    const QString program = root + QLatin1String("/bin/kelio-gui");
    // A hard link has a path of its own inside this installation, while a symbolic link could be
    // resolved back to the stage. It needs both names on one file system, hence the scratch folder
    // beside the stage; otherwise the program is copied.
    if (::link(QFile::encodeName(KelioTest::stagedProgram()).constData(), QFile::encodeName(program).constData()) != 0)
        QVERIFY(QFile::copy(KelioTest::stagedProgram(), program));
    QVERIFY(copyTree(batchFixtures(), scratch.path()));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    // This platform needs no display, so a missing one cannot be the reason for the failed start.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // With this set, the program could be pointed at another installation than the one built here.
    env.remove(QStringLiteral("KELIO_HOME"));
    env.remove(QStringLiteral("KELIO_MESSAGEBOX_LOG"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(scratch.path());
    process.start(program, {QStringLiteral("-batch"), QStringLiteral("scenarios/demo/demo.config")});
    QVERIFY(process.waitForFinished(180000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(!QFileInfo::exists(scratch.path() + QLatin1String("/scenarios_After_Save")));
}

void TestBatch::scenarioReadOnce()
{
    QTemporaryDir root;
    QTemporaryDir home;
    QVERIFY(copyTree(batchFixtures(), root.path()));
    const QString path = root.path() + QLatin1String("/scenarios/noted/noted.config");
    const BatchRun run = runBatch({QStringLiteral("-batch"), path}, root.path(), home.path());
    // The missing annotation file is reported but does not make the load fail.
    QCOMPARE(run.status, 0);
    // Each read of the scenario reports its missing annotation file once.
    QCOMPARE(run.standardError.count(QLatin1String("Error opening annotation file")), 1);
}

void TestBatch::failedLoadKeepsItsLog()
{
    // The roll-back makes a new scenario in the same folder; that must not
    // empty the log again and lose why the load failed. A log left by an
    // earlier run is emptied, though.
    QTemporaryDir root;
    QTemporaryDir home;
    QVERIFY(copyTree(batchFixtures(), root.path()));
    const QString folder = root.path() + QLatin1String("/scenarios/broken");
    {
        QFile stale(folder + QLatin1String("/ErrorLog.txt"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("left by an earlier run\n");
    }
    const BatchRun run = runBatch({QStringLiteral("-batch"), folder + QLatin1String("/broken.config")}, root.path(),
                                  home.path());
    QCOMPARE(run.status, 3);
    const QByteArray log = readAll(folder + QLatin1String("/ErrorLog.txt"));
    // This would also pass with no log at all; the next check rules that out.
    QVERIFY(!log.contains("left by an earlier run"));
    QVERIFY2(log.contains("Bad or Corrupt File"), log.constData());
}

// The folder is a single scenario's folder, not a tree of them, and kept is a piece of its text
// that must still be in the saved copy.
void TestBatch::installedSampleSavesQuietly_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("kept");
    QTest::newRow("installed sample") << KelioTest::stageDir() + QLatin1String("/scenarios/batch-demo")
                                      << "batch-demo" << QByteArray("LINK N2-190.0.1.0 { 1, 5 }");
    QTest::newRow("ATM link") << batchFixtures() + QLatin1String("/scenarios/atm") << "atm"
                              << QByteArray("ATM-LINK ICD-1.AID-2.PTP-3 { 1, 2 }");
}

void TestBatch::installedSampleSavesQuietly()
{
    // A sound scenario makes the round trip without a single message: no
    // error log is left anywhere.
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QByteArray, kept);
    QTemporaryDir root;
    QTemporaryDir home;
    // The sample goes below a "scenarios" folder because the mirror path is derived from that
    // name.
    const QString sample = root.path() + QLatin1String("/scenarios/") + name;
    QVERIFY(copyTree(folder, sample));
    const BatchRun run = runBatch({QStringLiteral("-batch"), sample + u'/' + name + QLatin1String(".config")},
                                  root.path(), home.path());
    QCOMPARE(run.status, 0);
    const QString mirror = root.path() + QLatin1String("/scenarios_After_Save/scenarios/") + name;
    QVERIFY(readAll(mirror + u'/' + name + QLatin1String(".config")).contains(kept));
    // Searches the whole root, which covers the start folder, the scenario's folder and the
    // mirror.
    QDirIterator logs(root.path(), {QStringLiteral("ErrorLog.txt")}, QDir::Files, QDirIterator::Subdirectories);
    QVERIFY2(!logs.hasNext(), qPrintable(run.standardError));
}

void TestBatch::sameFilesUnderADisplay()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        KELIO_SKIP_UNLESS_PROMISED("No display to compare with");
    QTemporaryDir home;
    QTemporaryDir root;
    QVERIFY(copyTree(batchFixtures(), root.path()));
    const QString mirrorRoot = root.path() + QLatin1String("/scenarios_After_Save");
    QByteArray outputs[2];
    for (int i = 0; i < 2; ++i) {
        // Clears the first run's copy, so the second output cannot be a leftover. On the first
        // pass there is no folder yet and the result is ignored.
        QDir(mirrorRoot).removeRecursively();
        // The first run goes without a display, the second with it. Both use the same root, so
        // differing paths cannot cause a difference in the files.
        const BatchRun run = runBatch({QStringLiteral("-batch"), QStringLiteral("scenarios/demo/demo.config")},
                                      root.path(), home.path(), i == 1);
        QCOMPARE(run.status, 0);
        outputs[i] = readAll(mirrorRoot + QLatin1String("/scenarios/demo/demo.config"));
    }
    // Two unreadable files would compare equal, so the first must have content.
    QVERIFY(!outputs[0].isEmpty());
    QCOMPARE(outputs[0], outputs[1]);
}

// The test process itself needs no GUI application, so it runs without a display too; only its
// child processes may use one.
QTEST_GUILESS_MAIN(TestBatch)
#include "tst_batch.moc"
