#include "support/TestSupport.h"

#include "CodeView/SCVFileListView.h"
#include "CodeView/SCodeViewApp.h"
#include "CodeView/SCustomTextEdit.h"
#include "CodeView/SCustomizedTextEditorWithFind.h"
#include "Framework/BUFUIFramework.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

namespace {
// An argument vector as the process receives it; the program name first.
struct Argv
{
    // Fills storage completely before taking any pointer: a growing vector moves its strings, and
    // a short string keeps its characters inside the object, so earlier pointers would dangle. For
    // the same reason storage must not change afterwards.
    explicit Argv(const QStringList &args)
    {
        storage.push_back("kelio-gui");
        for (const QString &a : args)
            storage.push_back(a.toStdString());
        for (std::string &s : storage)
            pointers.push_back(s.data());
        // The terminating null that a C argument vector ends with. argc() counts storage, so it
        // leaves this entry out: one argument gives argc 2 and three pointers.
        pointers.push_back(nullptr);
    }
    int argc() const { return int(storage.size()); }
    char **argv() { return pointers.data(); }

    std::vector<std::string> storage;
    std::vector<char *> pointers;
};

// Creates missing parent folders and truncates a file that already exists. A failed check marks
// the test as failed but returns only from this helper, so the caller runs on.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write("text\n");
}

// The stand-in's record: "cwd <folder>" then one "arg <text>" per argument.
QStringList waitForRecord(const QString &path)
{
    // Waits with the event loop running, for at most ten seconds. A timeout or an unreadable file
    // gives an empty list, which the caller's comparison then reports.
    if (!QTest::qWaitFor([&] { return QFile::exists(path); }, 10000))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Skipping empty parts drops the piece after the final newline: "cwd /x\narg a\n" gives two
    // entries, not three.
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}
} // namespace

// Qt Test runs init() and cleanup() around each data row, while the manager and the router live
// from initTestCase() to the end. Whatever a row changes in them is still there for the next one.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void dispatch_data();
    void dispatch();
    void demoSwitch();
    void tooFewArguments();

    void externalEditorGetsBareName();
    void editorFallsBackToCodeViewer_data();
    void editorFallsBackToCodeViewer();

    void vekGetsNewestDatabase();
    void vekWithoutScenario();
    void vekOnTheStagedInstallation();
    void toolErrors_data();
    void toolErrors();

private:
    void writePreferences(bool useExternal, const QString &editor);
    QString makeInstallation();

    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    // The folder F of the current row. init() replaces it, which deletes the previous one, so the
    // old folder outlives its own cleanup().
    std::unique_ptr<QTemporaryDir> m_folder;
    BorvaleManagerApp *m_manager = nullptr;
    // What the router accepted, in call order, as "mode:path".
    QStringList m_routed;
    // When false, the router declines text files and the manager has to show them itself.
    bool m_routeText = true;
    QString m_startFolder;
    // The staged installation in the file system's encoding, kept so that cleanup() can undo what
    // makeInstallation() sets.
    QByteArray m_kelioHome;
};

// The home folder, KELIO_HOME and the box recorder are in place before the program starts, so they
// already apply during startup.
void TestCommandLine::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    m_kelioHome = QFile::encodeName(KelioTest::stageDir());
    qputenv("KELIO_HOME", m_kelioHome);
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    m_manager = KelioTest::startVisualizer(true);
    QVERIFY(SVisualizerApp::existingInstance());
    m_startFolder = QDir::currentPath();
    // Returning true marks the file as handled; returning false hands it back to the manager. The
    // callback captures this, so it must be removed before the test object goes away.
    BorvaleManagerApp::setFileRouter([this](const QString &mode, const QString &path) {
        if (mode == QLatin1String("text") && !m_routeText)
            return false;
        m_routed << mode + u':' + path;
        return true;
    });
}

void TestCommandLine::cleanupTestCase()
{
    // An empty function takes out the callback that points to this object.
    BorvaleManagerApp::setFileRouter({});
    QDir::setCurrent(m_startFolder);
    m_boxes.reset();
}

void TestCommandLine::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // Makes F the start folder, so that relative arguments such as "a/one.config" name the files
    // made there.
    QDir::setCurrent(m_folder->path());
    m_routed.clear();
    m_routeText = true;
    m_boxes->clear();
    qunsetenv("KELIO_TOOL_RECORD");
}

// Leaves F before the next init() deletes it, and puts back the staged installation in case the
// row used its own.
void TestCommandLine::cleanup()
{
    QDir::setCurrent(m_startFolder);
    qputenv("KELIO_HOME", m_kelioHome);
    KelioTest::closeAll();
}

// Both keys are written each time because the file outlives the test and nothing resets it. The
// sync puts the values on disk before the manager is asked to open anything.
void TestCommandLine::writePreferences(bool useExternal, const QString &editor)
{
    QSettings settings(BorvaleManagerApp::userFilePath(QStringLiteral("preferences.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("file_editor/use_external"), useExternal);
    settings.setValue(QStringLiteral("file_editor/external_editor"), editor);
    settings.sync();
}

// ---- dispatch -------------------------------------------------------------------

void TestCommandLine::dispatch_data()
{
    // Files are made under the test folder F; "%F" in the expectations
    // stands for it.
    QTest::addColumn<QStringList>("files");
    // The data function runs before init() makes the row's folder, so the rows can't contain the
    // real path.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("routed");
    QTest::addColumn<QString>("currentFolder");

    // Only one scenario can be opened, so one.config is dropped in favour of two.ani.
    QTest::newRow("the last scenario wins")
        << QStringList{"a/one.config", "b/two.ani"} << QStringList{"a/one.config", "b/two.ani"}
        << QStringList{"visualizer:%F/b/two.ani"} << "%F/b";
    // The scenario comes last in the expected list although other files may follow it on the
    // command line; here c.CoNfIg replaces x.AnI.
    QTest::newRow("suffixes in any case")
        << QStringList{"t.TRACE", "s.Stat", "x.AnI", "c.CoNfIg"} << QStringList{"t.TRACE", "s.Stat", "x.AnI", "c.CoNfIg"}
        << QStringList{"tracer:%F/t.TRACE", "analyzer:%F/s.Stat", "visualizer:%F/c.CoNfIg"} << "%F";
    // Creating "dir.config/keep" makes dir.config a folder. Its suffix must not turn it into a
    // scenario, and the current folder becomes its parent, not the folder itself.
    QTest::newRow("other files and folders go to the text editor")
        << QStringList{"notes.txt", "README", "dir.config/keep"} << QStringList{"notes.txt", "README", "dir.config"}
        << QStringList{"text:%F/notes.txt", "text:%F/README", "text:%F/dir.config"} << "%F";
    QTest::newRow("missing names are passed over; folder of the last existing one")
        << QStringList{"one/a.stat", "two/b.txt"} << QStringList{"one/a.stat", "two/b.txt", "three/missing.config"}
        << QStringList{"analyzer:%F/one/a.stat", "text:%F/two/b.txt"} << "%F/two";
    // If names were resolved after moving to sub1, the second would be looked for as
    // F/sub1/sub2/b.trace and passed over.
    QTest::newRow("relative names keep meaning the start folder")
        << QStringList{"sub1/a.trace", "sub2/b.trace"} << QStringList{"sub1/a.trace", "sub2/b.trace"}
        << QStringList{"tracer:%F/sub1/a.trace", "tracer:%F/sub2/b.trace"} << "%F/sub2";
    // The current folder stays F too, not F/scenarios.
    QTest::newRow("the batch scenario is not opened again")
        << QStringList{"scenarios/p.config"} << QStringList{"-batch", "scenarios/p.config"} << QStringList() << "%F";
    QTest::newRow("absolute and UTF-8 names") << QStringList{QString::fromUtf8("é/ü.stat")}
                                              << QStringList{QString::fromUtf8("%F/é/ü.stat")}
                                              << QStringList{QString::fromUtf8("analyzer:%F/é/ü.stat")}
                                              << QString::fromUtf8("%F/é");
}

void TestCommandLine::dispatch()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, routed);
    QFETCH(QString, currentFolder);
    const QString folder = m_folder->path();
    for (const QString &file : files)
        touch(folder + u'/' + file);
    for (QString &argument : arguments)
        argument.replace(QLatin1String("%F"), folder);
    for (QString &entry : routed)
        entry.replace(QLatin1String("%F"), folder);
    currentFolder.replace(QLatin1String("%F"), folder);

    Argv argv(arguments);
    m_manager->slotProcessCommandLineArguments(argv.argc(), argv.argv());
    QCOMPARE(m_routed, routed);
    QCOMPARE(QDir::currentPath(), currentFolder);
    // The scenario was handed on once; a later catalogue signal opens nothing.
    QVERIFY(!m_manager->hasPendingScenario());
    // Emptied so that the next check sees only what the repeated call routes.
    m_routed.clear();
    m_manager->slotCheckForAnyConfigFile();
    QVERIFY(m_routed.isEmpty());
    QVERIFY(m_boxes->boxes().isEmpty());
}

void TestCommandLine::demoSwitch()
{
    S3DGui *gui = SVisualizerApp::existingInstance()->gui();
    // Switched off first, so that the check below can pass only through the argument.
    gui->setDemoMode(false);
    Argv argv({QStringLiteral("-DEMO")});
    m_manager->slotProcessCommandLineArguments(argv.argc(), argv.argv());
    QVERIFY(gui->isDemoMode());
    gui->setDemoMode(false);
    // A file that happens to be called "-demo" is a file.
    touch(m_folder->path() + QStringLiteral("/-DEMO"));
    m_manager->slotProcessCommandLineArguments(argv.argc(), argv.argv());
    QVERIFY(!gui->isDemoMode());
    QCOMPARE(m_routed, QStringList{QStringLiteral("text:") + m_folder->path() + QStringLiteral("/-DEMO")});
}

void TestCommandLine::tooFewArguments()
{
    // With fewer than two arguments nothing happens at all.
    Argv none({});
    // The program name alone gives argc 1.
    m_manager->slotProcessCommandLineArguments(none.argc(), none.argv());
    QVERIFY(m_routed.isEmpty());
    QCOMPARE(QDir::currentPath(), m_folder->path());
}

// ---- text editor -------------------------------------------------------------------

void TestCommandLine::externalEditorGetsBareName()
{
    const QString record = m_folder->path() + QStringLiteral("/editor.record");
    qputenv("KELIO_TOOL_RECORD", QFile::encodeName(record));
    writePreferences(true, QStringLiteral(KELIO_TOOL_STANDIN));
    // The space in the name shows that it arrives as one argument and isn't split in two.
    const QString file = m_folder->path() + QStringLiteral("/docs/my notes.txt");
    touch(file);
    // Moves away from F, so that the "docs" folder in the record can only come from the launch
    // itself.
    QDir::setCurrent(m_startFolder);
    m_manager->openInTextEditor(file);
    const QStringList lines = waitForRecord(record);
    QCOMPARE(lines, (QStringList{QStringLiteral("cwd ") + m_folder->path() + QStringLiteral("/docs"),
                                 QStringLiteral("arg my notes.txt")}));
    QVERIFY(m_boxes->boxes().isEmpty());
}

void TestCommandLine::editorFallsBackToCodeViewer_data()
{
    QTest::addColumn<bool>("useExternal");
    QTest::addColumn<QString>("editor");
    // The program given here would start, so a missing record shows that the switch alone holds it
    // back.
    QTest::newRow("not enabled") << false << QStringLiteral(KELIO_TOOL_STANDIN);
    QTest::newRow("enabled without a program") << true << QString();
    QTest::newRow("program that cannot start") << true << QStringLiteral("/nonexistent/editor");
}

void TestCommandLine::editorFallsBackToCodeViewer()
{
    QFETCH(bool, useExternal);
    QFETCH(QString, editor);
    const QString record = m_folder->path() + QStringLiteral("/editor.record");
    qputenv("KELIO_TOOL_RECORD", QFile::encodeName(record));
    writePreferences(useExternal, editor);
    // A file of its own per row: the code viewer watches what it shows and
    // would rightly ask about a file rewritten under it.
    static int row = 0;
    // The static counter carries on across rows, giving shown-1.txt, shown-2.txt and shown-3.txt.
    const QString file = m_folder->path() + QStringLiteral("/shown-%1.txt").arg(++row);
    touch(file);
    m_routeText = false;
    Argv argv({file});
    m_manager->slotProcessCommandLineArguments(argv.argc(), argv.argv());
    SCodeViewApp *codeView = SCodeViewApp::existingInstance();
    QVERIFY(codeView && codeView->editor());
    QCOMPARE(SCodeViewApp::recentFiles().value(0), file);
    SCustomTextEdit *page = codeView->editor()->currentTextEdit();
    QVERIFY(page);
    QCOMPARE(page->filePath(), file);
    QCOMPARE(page->toPlainText(), QStringLiteral("text\n"));
    // A missing record can't be waited for, so this gives a wrongly started editor time to write
    // one before the check.
    QTest::qWait(200);
    QVERIFY(!QFile::exists(record));
    QVERIFY(m_boxes->boxes().isEmpty());
    // The row's folder goes with the row: the file must not stay open and
    // watched, or its removal is rightly reported as a change.
    QVERIFY(codeView->fileList()->closeAllFiles());
    m_manager->slotOpen3DVisualizer();
}

// ---- installed tools -----------------------------------------------------------------

QString TestCommandLine::makeInstallation()
{
    const QString home = m_folder->path() + QStringLiteral("/install");
    const QString vek = home + QStringLiteral("/libraries/vop/vek/bin/vek");
    QDir().mkpath(QFileInfo(vek).absolutePath());
    QFile::copy(QStringLiteral(KELIO_TOOL_STANDIN), vek);
    QFile::setPermissions(vek, QFile::permissions(vek) | QFileDevice::ExeOwner);
    qputenv("KELIO_HOME", QFile::encodeName(home));
    return home;
}

void TestCommandLine::vekGetsNewestDatabase()
{
    const QString home = makeInstallation();
    const QString record = m_folder->path() + QStringLiteral("/vek.record");
    qputenv("KELIO_TOOL_RECORD", QFile::encodeName(record));
    const QString scenarioFolder = m_folder->path() + QStringLiteral("/scen");
    const QString config = scenarioFolder + QStringLiteral("/s.config");
    touch(config);
    // Taken once, so that the ages below count from the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const struct
    {
        const char *name;
        // Of the .sqlite files, 10 seconds is the smallest age, so new.sqlite must win. other.db
        // is newer still at 0 but has the wrong suffix.
        int ageSeconds;
    } databases[] = {{"old.sqlite", 300}, {"new.sqlite", 10}, {"older.sqlite", 900}, {"other.db", 0}};
    for (const auto &db : databases) {
        const QString path = scenarioFolder + u'/' + QLatin1String(db.name);
        touch(path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Set after touch() has written and closed the file, since a later write would replace the
        // time. Qt needs the file open for this call.
        QVERIFY(file.setFileTime(now.addSecs(-db.ageSeconds), QFileDevice::FileModificationTime));
    }
    // A folder is not a database, however new.
    QVERIFY(QDir().mkpath(scenarioFolder + QStringLiteral("/dir.sqlite")));

    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    scenario->setFileName(config);
    m_manager->slotLaunchVek();
    const QStringList lines = waitForRecord(record);
    QCOMPARE(lines, (QStringList{QStringLiteral("cwd ") + home + QStringLiteral("/libraries/vop/vek/bin"),
                                 QStringLiteral("arg -sqlite"),
                                 QStringLiteral("arg ") + scenarioFolder + QStringLiteral("/new.sqlite")}));
    QVERIFY(m_boxes->boxes().isEmpty());
}

void TestCommandLine::vekWithoutScenario()
{
    makeInstallation();
    const QString record = m_folder->path() + QStringLiteral("/vek.record");
    qputenv("KELIO_TOOL_RECORD", QFile::encodeName(record));
    // An untitled scenario has no file, so no folder to look in.
    KelioTest::openScenario()->setFileName(QStringLiteral("untitled_1"));
    m_manager->slotLaunchVek();
    const QStringList lines = waitForRecord(record);
    // Just the "cwd" line, so no argument was passed. A timeout gives 0 lines and stops here,
    // before constFirst() would read an empty list.
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.constFirst().startsWith(QLatin1String("cwd ")));
}

void TestCommandLine::vekOnTheStagedInstallation()
{
    // The installation the build stages, as the program finds it.
    const QString home = QFile::decodeName(m_kelioHome);
    const QString record = m_folder->path() + QStringLiteral("/vek.record");
    qputenv("KELIO_TOOL_RECORD", QFile::encodeName(record));
    m_manager->slotLaunchVek();
    // Checked before the wait, so that a launch error shows up at once and not after the
    // ten-second timeout.
    QVERIFY(m_boxes->boxes().isEmpty());
    const QStringList lines = waitForRecord(record);
    // value(0) gives an empty string for an empty list, so a missing record fails the comparison
    // without an invalid access.
    QCOMPARE(lines.value(0), QStringLiteral("cwd ") + home + QStringLiteral("/libraries/vop/vek/bin"));
}

void TestCommandLine::toolErrors_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<QString>("text");
    // "%1" is filled with the tool's full path in the test. The executable column isn't looked at
    // when the file is missing.
    QTest::newRow("missing") << false << false << "%1 does not exist";
    QTest::newRow("not executable") << true << false << "Can't start %1";
}

void TestCommandLine::toolErrors()
{
    QFETCH(bool, present);
    QFETCH(bool, executable);
    QFETCH(QString, text);
    const QString home = makeInstallation();
    const QString tool = home + QStringLiteral("/libraries/vop/vek/bin/vek");
    if (!present)
        QVERIFY(QFile::remove(tool));
    else if (!executable)
        QVERIFY(QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // The path starts with a slash because it is appended to the installation folder, giving the
    // same path as tool.
    m_manager->launchInstalledTool(QStringLiteral("/libraries/vop/vek/bin/vek"), {});
    QCOMPARE(m_boxes->boxes().size(), 1);
    const KelioTest::ShownBox &box = m_boxes->boxes().constFirst();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, QStringLiteral("Kelio"));
    QCOMPARE(box.text, text.arg(tool));
    QCOMPARE(box.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
}

// Supplies main() with a QApplication. The moc output is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
