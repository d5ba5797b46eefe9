/*
 * Tests the start of the program: reading the switches, finding the installation folder, and
 * ending with the right exit code and message when something is missing. Switches and folder
 * search are called directly, with made-up argument vectors and small installations in temporary
 * folders. The failure cases run the real program as a child process, placed inside such an
 * installation, and read the boxes it would have shown from a log file. The switches and
 * KELIO_HOME are process-wide state, so each test sets what it relies on before it calls the code.
 */
#include "Manager/StartUp.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// An argument vector the switch reader may edit in place.
struct Argv
{
    // Pointers are taken in a second loop, after all strings are stored, because a growing vector
    // may move its strings and leave earlier pointers dangling. The closing null follows the argv
    // convention and is not counted: two arguments give three pointers and an argc of 2. A copy
    // would still point into the original's strings, so the object must stay where it was made.
    explicit Argv(const QStringList &args)
    {
        for (const QString &a : args)
            storage.push_back(a.toStdString());
        for (std::string &s : storage)
            pointers.push_back(s.data());
        pointers.push_back(nullptr);
        argc = int(storage.size());
    }
    // Reads through argc and the pointers, not the stored strings, so it shows what the switch
    // reader left in place.
    QStringList remaining() const
    {
        QStringList out;
        for (int i = 0; i < argc; ++i)
            out << QString::fromLocal8Bit(pointers[size_t(i)]);
        return out;
    }
    std::vector<std::string> storage;
    std::vector<char *> pointers;
    int argc = 0;
};

// Creates missing parent folders and replaces earlier content, which lets a test rewrite the same
// marker file several times.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A minimal installation: marker, icon folders, manager description and the
// bundled visualizer description (the visualizer refuses to start without
// the panes it names).
void makeInstallation(const QString &root, bool withModels = true, const QByteArray &managerXml = "<gui name=\"Manager\"/>")
{
    // The marker's first line is what makes a folder count as an installation.
    writeFile(root + QLatin1String("/kelio.installation"), "KELIO-INSTALLATION 5.1\n");
    // This folder must exist before the visualizer description is copied into it below, since
    // QFile::copy() creates no folders.
    QDir().mkpath(root + QLatin1String("/gui/icons/3Dvisualizer"));
    if (withModels)
        QDir().mkpath(root + QLatin1String("/gui/icons/3Dmodels"));
    // Null and empty differ here: a null array leaves the file out altogether, while an empty one
    // would write an empty file.
    if (!managerXml.isNull())
        writeFile(root + QLatin1String("/gui/icons/ManagerApplication/ManagerApp.xml"), managerXml);
    const QString visualizerXml = QLatin1String("/gui/icons/3Dvisualizer/Visualizer.xml");
    // QFile::copy() does not overwrite, so this function can be used only once for each root.
    QVERIFY(QFile::copy(KelioTest::stageDir() + visualizerXml, root + visualizerXml));
}

// The staged program placed inside a folder of the test's own: linked when
// the file system allows, copied otherwise (a symbolic link would resolve
// back to the staged folder).
QString placeProgram(const QString &binFolder)
{
    // The place matters because the program looks for its installation upwards from its own
    // folder.
    QDir().mkpath(binFolder);
    const QString target = binFolder + QLatin1String("/kelio-gui");
    const QByteArray from = QFile::encodeName(KelioTest::stagedProgram());
    if (::link(from.constData(), QFile::encodeName(target).constData()) != 0)
        QFile::copy(KelioTest::stagedProgram(), target);
    return target;
}

struct RunResult
{
    // Stays -1 when the program could not be started or ran out of time; -2 stands for a run that
    // crashed. Neither can be mistaken for the codes 1 and 2 that the tests expect.
    int exitCode = -1;
    QStringList boxes;
};

// Runs the program to its end in a controlled environment. The scratch folder serves as home,
// working directory and place of the box log, so the run stays away from the user's own home
// folder.
RunResult runProgram(const QString &program, const QStringList &args, const QString &kelioHome,
                     const QString &scratch, const QString &platform = QString())
{
    const QString log = scratch + QLatin1String("/boxes.log");
    // A log left by an earlier run would otherwise be counted as boxes of this one.
    QFile::remove(log);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELIO_MESSAGEBOX_LOG"), log);
    env.insert(QStringLiteral("HOME"), scratch);
    if (!platform.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // A null string removes KELIO_HOME, so a value inherited from the surrounding shell cannot
    // decide the outcome; any other string is set as given.
    if (kelioHome.isNull())
        env.remove(QStringLiteral("KELIO_HOME"));
    else
        env.insert(QStringLiteral("KELIO_HOME"), kelioHome);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(scratch);
    process.start(program, args);
    RunResult result;
    // Gives the program two minutes. After kill() the second wait lets the process really end
    // before the QProcess object is destroyed.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    QFile file(log);
    // A log that cannot be opened, as when no box was written, is no error: the list simply stays
    // empty.
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QString text = QString::fromUtf8(file.readAll());
        // One line is one box. Skipping empty parts drops the piece after the final line break.
        result.boxes = text.split(u'\n', Qt::SkipEmptyParts);
    }
    return result;
}

// Compared character by character with the box text, so the markup and the two spaces between the
// sentences count.
const char kNotLocated[] =
    "<html><body>The Kelio installation directory could not be located.  Please set the <tt>KELIO_HOME</tt> "
    "environment variable to the correct directory and try again.</body></html>";

} // namespace

class TestStartUp : public QObject
{
    Q_OBJECT

private slots:
    void switches_data();
    void switches();
    void installationMarker();
    void walkUpWinsOverInheritedHome();
    void inheritedHomeKeptOnlyWhenRecognised();
    void failureRows_data();
    void failureRows();
    void batchNeverShowsABox();
};

void TestStartUp::switches_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("trd");
    QTest::addColumn<bool>("demo");
    QTest::addColumn<bool>("batch");

    // The count is 2 although one argument goes: -batch is counted but left in place, while -demo
    // is counted and removed.
    QTest::newRow("demo removed, batch stops")
        << QStringList{"kelio-gui", "-demo", "-batch", "a.config"}
        << QStringList{"kelio-gui", "-batch", "a.config"} << 2 << false << true << true;
    // Reading stops at -batch, so the later -demo neither sets its flag nor adds to the count.
    // What follows belongs to the batch run.
    QTest::newRow("switches after batch untouched")
        << QStringList{"kelio-gui", "-batch", "-demo"} << QStringList{"kelio-gui", "-batch", "-demo"} << 1
        << false << false << true;
    // Both spellings are removed and counted, so a repeated switch adds 2 while the flag is simply
    // set.
    QTest::newRow("trd in any case")
        << QStringList{"kelio-gui", "-trd", "-TRD", "x.trace"} << QStringList{"kelio-gui", "x.trace"} << 2
        << true << false << false;
    QTest::newRow("mixed case demo") << QStringList{"kelio-gui", "-DeMo"} << QStringList{"kelio-gui"} << 1
                                     << false << true << false;
    // The program's own name can turn on trd, in any case and with an ending behind it. It is no
    // switch, so the count stays 0 and the name remains.
    QTest::newRow("program name trdgui") << QStringList{"TRDGUI.bin", "f.stat"} << QStringList{"TRDGUI.bin", "f.stat"}
                                         << 0 << true << false << false;
    QTest::newRow("program name trdgu is too short") << QStringList{"trdgu"} << QStringList{"trdgu"} << 0 << false
                                                     << false << false;
    // The name is compared from the first character of the argument, so a leading folder prevents
    // the match.
    QTest::newRow("full path does not pass") << QStringList{"/opt/kelio/bin/trdgui"}
                                             << QStringList{"/opt/kelio/bin/trdgui"} << 0 << false << false << false;
    // An unknown argument with a dash is kept and not counted, just like a file name.
    QTest::newRow("plain files stay") << QStringList{"kelio-gui", "a.config", "-x"}
                                      << QStringList{"kelio-gui", "a.config", "-x"} << 0 << false << false << false;
}

void TestStartUp::switches()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, remaining);
    QFETCH(int, count);
    QFETCH(bool, trd);
    QFETCH(bool, demo);
    QFETCH(bool, batch);

    // The switches outlive a row, so without this reset a flag set by one row would show up in the
    // next.
    kelioSwitches() = KelioSwitches{};
    Argv argv(args);
    QCOMPARE(parseCommandLineSwitches(&argv.argc, argv.pointers.data()), count);
    QCOMPARE(argv.remaining(), remaining);
    // The list must still end in a null pointer at its new length: in the first row argc falls
    // from 4 to 3, and entry 3 has to be null.
    QCOMPARE(argv.pointers[size_t(argv.argc)], nullptr);
    QCOMPARE(kelioSwitches().trd, trd);
    QCOMPARE(kelioSwitches().demo, demo);
    QCOMPARE(kelioSwitches().batch, batch);
}

void TestStartUp::installationMarker()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    QVERIFY(!isInstallationFolder(root));
    // A marker of another version, 5.0, is refused.
    writeFile(root + QLatin1String("/kelio.installation"), "KELIO-INSTALLATION 5.0\n");
    QVERIFY(!isInstallationFolder(root));
    // The right text on the second line is not enough; only the first line decides.
    writeFile(root + QLatin1String("/kelio.installation"), "something else\nKELIO-INSTALLATION 5.1\n");
    QVERIFY(!isInstallationFolder(root));
    // Text after the first line does no harm.
    writeFile(root + QLatin1String("/kelio.installation"), "KELIO-INSTALLATION 5.1\nmore text\n");
    QVERIFY(isInstallationFolder(root));
    QVERIFY(!isInstallationFolder(QString()));
    // The bundled installation is recognised.
    QVERIFY(isInstallationFolder(KelioTest::stageDir()));
}

void TestStartUp::walkUpWinsOverInheritedHome()
{
    QTemporaryDir a;
    QTemporaryDir b;
    makeInstallation(a.path());
    makeInstallation(b.path());
    // Three levels below the marked folder and without markers of their own, so the search has to
    // climb.
    const QString deep = a.path() + QLatin1String("/bin/x/y");
    QDir().mkpath(deep);
    // The inherited folder is a valid installation too, so the result shows which of the two takes
    // precedence and not merely which one is usable.
    qputenv("KELIO_HOME", QFile::encodeName(b.path()));
    QVERIFY(locateInstallation(deep));
    // Compared in canonical form, since the temporary folder may be reached through a symbolic
    // link.
    QCOMPARE(kelioHome(), QFileInfo(a.path()).canonicalFilePath());
    // Walking up from outside any installation ends at the root.
    QCOMPARE(findInstallationUpwards(QStringLiteral("/")), QString());
}

void TestStartUp::inheritedHomeKeptOnlyWhenRecognised()
{
    QTemporaryDir outside;
    QTemporaryDir install;
    makeInstallation(install.path());
    qputenv("KELIO_HOME", QFile::encodeName(install.path()));
    QVERIFY(locateInstallation(outside.path()));
    // The search from the outside folder finds nothing, so the inherited value is used, and it is
    // kept exactly as it was set.
    QCOMPARE(kelioHome(), install.path());

    // A KELIO_HOME that names a folder without the marker counts for nothing, the same as having
    // none.
    qputenv("KELIO_HOME", QFile::encodeName(outside.path()));
    QVERIFY(!locateInstallation(outside.path()));
    qunsetenv("KELIO_HOME");
    QVERIFY(!locateInstallation(outside.path()));
    // After a failed search with the variable unset, the home is null and not the folder found
    // earlier in this test.
    QVERIFY(kelioHome().isNull());
}

void TestStartUp::failureRows_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expectedBox");

    QTest::newRow("no installation, stray KELIO_HOME")
        << "outside" << 1 << (QStringLiteral("Error\t") + QLatin1String(kNotLocated));
    // The root is known only at run time, so the text holds %1 and the test fills in the folder.
    QTest::newRow("icon folder missing") << "no-models" << 1 << QStringLiteral("Kelio\t%1/gui/icons/3Dmodels/ does not exist");
    // An empty text means that no box at all may appear. This row and the next end with code 1 and
    // no message box.
    QTest::newRow("manager description missing") << "no-manager" << 1 << QString();
    QTest::newRow("manager description malformed") << "bad-manager" << 1 << QString();
    QTest::newRow("walk up wins over a broken KELIO_HOME, batch without a path ends with 2")
        << "batch" << 2 << QString();
}

void TestStartUp::failureRows()
{
    QFETCH(QString, layout);
    QFETCH(int, exitCode);
    QFETCH(QString, expectedBox);

    // Placed inside the build folder so the program can be hard-linked.
    QTemporaryDir scratch(QFileInfo(KelioTest::stageDir()).absolutePath() + QLatin1String("/startup-XXXXXX"));
    QVERIFY(scratch.isValid());
    // The canonical path is used because the expected message must match the folder as the program
    // itself reports it.
    const QString root = QFileInfo(scratch.path()).canonicalFilePath() + QLatin1String("/inst");
    QString home;
    QStringList args;
    if (layout == QLatin1String("outside")) {
        QDir().mkpath(root);
        // The scratch folder exists but has no marker, so neither the inherited value nor the
        // climb from the program's folder leads to an installation.
        home = scratch.path();
    } else if (layout == QLatin1String("no-models")) {
        makeInstallation(root, false);
    } else if (layout == QLatin1String("no-manager")) {
        // A null array, so the manager description is not written at all; the next layout writes
        // one whose element is never closed.
        makeInstallation(root, true, QByteArray());
    } else if (layout == QLatin1String("bad-manager")) {
        makeInstallation(root, true, "<gui name=\"Manager\">");
    } else {
        makeInstallation(root);
        QTemporaryDir broken;
        home = broken.path(); // no marker, no icon folders: using it would fail
        args << QStringLiteral("-batch");
    }
    // Placed one level below the root, so the upward search meets the installation made above.
    // Layouts that set no home run without KELIO_HOME.
    const QString program = placeProgram(root + QLatin1String("/bin"));
    const RunResult result = runProgram(program, args, home, scratch.path());
    QCOMPARE(result.exitCode, exitCode);
    if (expectedBox.isEmpty()) {
        QCOMPARE(result.boxes, QStringList());
    } else {
        // Checked first, because first() needs an element and a second box would be a fault of its
        // own.
        QCOMPARE(result.boxes.size(), 1);
        const QString expected = expectedBox.contains(QLatin1String("%1")) ? expectedBox.arg(root) : expectedBox;
        // Compares the first two tab-separated fields, title and text; whatever the log adds after
        // them is ignored.
        QCOMPARE(result.boxes.first().section(u'\t', 0, 1), expected);
    }
}

void TestStartUp::batchNeverShowsABox()
{
    // The offscreen screen is below 1024 x 768, so start-up warns; in batch
    // mode nobody could answer, so the warning must not block the run.
    QTemporaryDir scratch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), scratch.path());
    // Without the box log, batch mode alone has to keep the run from waiting for an answer.
    env.remove(QStringLiteral("KELIO_MESSAGEBOX_LOG"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(scratch.path());
    // The capital letters show that the program accepts the switch in any case, as the switch
    // table expects of the other two.
    process.start(KelioTest::stagedProgram(), {QStringLiteral("-BATCH")});
    // A box waiting for a click would hold the process until these two minutes are over, and the
    // check would fail.
    QVERIFY(process.waitForFinished(120000));
    // Nothing follows the switch: the run starts and reports the missing path.
    QCOMPARE(process.exitCode(), 2);
    // The warning is not lost: instead of a box it must appear on standard error.
    QVERIFY(QString::fromLocal8Bit(process.readAllStandardError())
                .contains(QLatin1String("designed to work best with a screen resolution")));
}

QTEST_MAIN(TestStartUp)
#include "tst_startup.moc"
