// The synchronizer front end: when the menu is offered, the wizards' checks
// and argument lists, and create and merge runs of the stand-in tool.

#include "support/TestSupport.h"

#include "Visualizer/App/SFileMenuEventHandler.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SModalRunner.h"
#include "Wizards/SSynchronizer.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {
// An installation of links into the staged one, with the stand-in tool as
// bin/rprsynch and our FED file under gui/.
struct SynchTestInstallation
{
    // The directory goes away with this struct, so an installation must outlive the runs that use
    // it. Removal takes the links themselves and leaves the staged files they point to.
    QTemporaryDir dir;
    // Returns false when a top-level link or the copy of the tool fails. With withTool false the
    // tree is the same but bin/rprsynch is absent, which the tests of a missing tool rely on.
    bool make(bool withTool = true)
    {
        const QDir stage(KelioTest::stageDir());
        for (const QFileInfo &entry : stage.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            // These three become real directories below. If they were links, the tool, the FED
            // file and any new scenario would be written into the stage shared with other tests.
            if (entry.fileName() == QLatin1String("bin") || entry.fileName() == QLatin1String("gui")
                || entry.fileName() == QLatin1String("scenarios"))
                continue;
            if (!QFile::link(entry.absoluteFilePath(), dir.filePath(entry.fileName())))
                return false;
        }
        QDir(dir.path()).mkpath(QStringLiteral("bin"));
        QDir(dir.path()).mkpath(QStringLiteral("gui"));
        QDir(dir.path()).mkpath(QStringLiteral("scenarios/user"));
        // The contents of gui are linked one by one so that VR-Link.fed can lie beside them in a
        // directory of our own.
        for (const QFileInfo &entry : QDir(stage.filePath(QStringLiteral("gui"))).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            QFile::link(entry.absoluteFilePath(), dir.filePath(QStringLiteral("gui/") + entry.fileName()));
        QFile::link(stage.filePath(QStringLiteral("bin/kelio")), dir.filePath(QStringLiteral("bin/kelio")));
        QFile::copy(QStringLiteral(KELIO_TEST_DATA_DIR "/Wizards/data/synchronizer/VR-Link.fed"),
                    dir.filePath(QStringLiteral("gui/VR-Link.fed")));
        // Copied rather than linked; QFile::copy carries the permissions over, so the copy can be
        // executed like its source.
        if (withTool && !QFile::copy(QStringLiteral(KELIO_RPRSYNCH_STANDIN), tool()))
            return false;
        return true;
    }
    QString path() const { return dir.path(); }
    QString tool() const { return dir.filePath(QStringLiteral("bin/rprsynch")); }
    QString userFolder() const { return dir.filePath(QStringLiteral("scenarios/user")); }
};

QStringList synchLogArgs(const QString &log, QString *cwd = nullptr)
{
    QFile file(log);
    QStringList args;
    if (!file.open(QIODevice::ReadOnly))
        return args;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("arg "))
            args << QString::fromLocal8Bit(line.mid(4));
        else if (line.startsWith("cwd ") && cwd)
            *cwd = QString::fromLocal8Bit(line.mid(4));
    }
    return args;
}

// Sets env for the duration of one test and takes it back.
struct SynchEnv
{
    // Holds copies of the names, since callers pass pointers into temporaries that are gone before
    // the destructor runs.
    QList<QByteArray> names;
    // Changes the environment of the test process itself, which a tool started afterwards
    // inherits. Call it before the run it is meant for.
    void set(const char *name, const QByteArray &value)
    {
        names << name;
        qputenv(name, value);
    }
    // Being a destructor, this also runs when a failed QVERIFY or QCOMPARE returns early. The
    // variables are removed, not put back to an earlier value, so this suits names that are
    // otherwise unset.
    ~SynchEnv()
    {
        for (const QByteArray &n : std::as_const(names))
            qunsetenv(n.constData());
    }
};

// Looks the field up by object name, so renaming a widget in a wizard breaks the tests here. The
// result is null when no child has that name and type.
QLineEdit *synchEdit(QObject *dialog, const char *name)
{
    return dialog->findChild<QLineEdit *>(QLatin1String(name));
}
QPushButton *synchButton(QObject *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QLatin1String(name));
}
QCheckBox *synchCheck(QObject *dialog, const char *name)
{
    return dialog->findChild<QCheckBox *>(QLatin1String(name));
}
} // namespace

class TestSynchronizer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void menuNeedsTheTool();
    void newScenarioChecks_data();
    void newScenarioChecks();
    void argumentLists();
    void elapsedTime_data();
    void elapsedTime();
    void createRun_data();
    void createRun();
    void mergeProgressMaximum();
    void mergeRun_data();
    void mergeRun();
    void mergeIntoOpenTab();

private:
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    // The installation KELIO_HOME names by default. It has both the tool and a FED file.
    SynchTestInstallation m_inst;
    // Encoded path of the bare stage. It serves as an installation without the tool in
    // menuNeedsTheTool() and as one without a FED file in argumentLists().
    QByteArray m_stage;
};

void TestSynchronizer::initTestCase()
{
    // The order matters: the temporary home and the environment have to be in place before
    // startVisualizer() brings up the application.
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    QVERIFY(m_inst.make());
    m_stage = QFile::encodeName(KelioTest::stageDir());
    qputenv("KELIO_HOME", QFile::encodeName(m_inst.path()));
    qunsetenv("BORVALE_HOME");
    // Opened scenarios go into the window's tabs.
    QVERIFY(KelioTest::startVisualizer());
}

// Qt Test calls this after each test function and each data row, failed ones included.
void TestSynchronizer::cleanup()
{
    // The installed functions capture locals of the test by reference, so they must not stay
    // behind once that test has returned.
    SModalRunner::set({});
    qputenv("KELIO_HOME", QFile::encodeName(m_inst.path()));
    qunsetenv("BORVALE_HOME");
}

void TestSynchronizer::menuNeedsTheTool()
{
    QVERIFY(SVisualizerApp::rprsynchAvailable());
    qputenv("KELIO_HOME", m_stage);
    QVERIFY(!SVisualizerApp::rprsynchAvailable());
    // With neither home variable set there is nowhere to look, and both program paths come back
    // empty rather than relative.
    qunsetenv("KELIO_HOME");
    QVERIFY(!SVisualizerApp::rprsynchAvailable());
    QCOMPARE(SSynchronizerFields::createProgram(), QString());
    QCOMPARE(SSynchronizerFields::mergeProgram(), QString());
    // A tool that cannot be run does not count.
    SynchTestInstallation plain;
    QVERIFY(plain.make(false));
    QFile tool(plain.tool());
    // Opening for writing is enough to create the file; it stays empty and, after setPermissions,
    // has no execute permission.
    QVERIFY(tool.open(QIODevice::WriteOnly));
    tool.close();
    tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    qputenv("KELIO_HOME", QFile::encodeName(plain.path()));
    QVERIFY(!SVisualizerApp::rprsynchAvailable());
    // Merging looks under BORVALE_HOME first.
    qputenv("BORVALE_HOME", "/elsewhere");
    // Nothing needs to exist at /elsewhere: the path is composed from the variable without a
    // check, and it wins although KELIO_HOME is set too.
    QCOMPARE(SSynchronizerFields::mergeProgram(), QStringLiteral("/elsewhere/bin/rprsynch"));
}

void TestSynchronizer::newScenarioChecks_data()
{
    // Columns: object name of the edit, text entered, expected box text (empty when the entry is
    // accepted), and what the field holds afterwards. A refused entry is replaced by the field's
    // default.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("after");
    const QString node = QStringLiteral("HLA Synchronizer Error! Invalid Initial Node Id\nThe Initial Node Id must be a "
                                        "number greater then 1 and less then 4294967296");
    const QString net = QStringLiteral("HLA Synchronizer Error! Invalid Class A Network\nThe Class A Network must be "
                                       "a number greater then or equal to 0 and less then 256");
    const QString time = QStringLiteral("HLA Synchronizer Error! Invalid Timeout\nThe Timeout must be a number between 0 and 65536");
    // The default FED entry is the bare file name, unlike the full path the field shows when the
    // wizard opens with a FED file installed.
    QTest::newRow("empty name") << "scenarioName" << "" << "HLA Synchronizer Error! You must enter a Scenario Name" << "hla";
    QTest::newRow("empty FED file") << "fedFileName" << "" << "HLA Synchronizer Error! You must enter a FED file" << "VR-Link.fed";
    QTest::newRow("empty federation") << "federationName" << "" << "HLA Synchronizer Error! You must enter a Federation Name" << "VR-Link";
    // The accepted ends are 1 and 2147483647. The rows with 0 and 2147483648 lie one step outside
    // and fall back to 1.
    QTest::newRow("node 1") << "initialNodeId" << "1" << "" << "1";
    QTest::newRow("node 2147483647") << "initialNodeId" << "2147483647" << "" << "2147483647";
    QTest::newRow("node 0") << "initialNodeId" << "0" << node << "1";
    QTest::newRow("node -5") << "initialNodeId" << "-5" << node << "1";
    QTest::newRow("node 2147483648") << "initialNodeId" << "2147483648" << node << "1";
    QTest::newRow("node 4294967295") << "initialNodeId" << "4294967295" << node << "1";
    QTest::newRow("node letters") << "initialNodeId" << "1a" << node << "1";
    // Both ends, 0 and 255, are accepted; one step outside, -1 and 256 fall back to 60.
    QTest::newRow("network 0") << "classANetwork" << "0" << "" << "0";
    QTest::newRow("network 255") << "classANetwork" << "255" << "" << "255";
    QTest::newRow("network 256") << "classANetwork" << "256" << net << "60";
    QTest::newRow("network -1") << "classANetwork" << "-1" << net << "60";
    // Here 0 and 65536 are themselves refused, so the range is 1 to 65535. A fraction inside the
    // range, 1.5, is refused as well and gives 5.
    QTest::newRow("timeout 1") << "timeout" << "1" << "" << "1";
    QTest::newRow("timeout 65535") << "timeout" << "65535" << "" << "65535";
    QTest::newRow("timeout 0") << "timeout" << "0" << time << "5";
    QTest::newRow("timeout 65536") << "timeout" << "65536" << time << "5";
    QTest::newRow("timeout fraction") << "timeout" << "1.5" << time << "5";
}

void TestSynchronizer::newScenarioChecks()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QString, after);
    KelioTest::BoxRecorder boxes;
    SSynchronizerNewScenWizard wizard;
    auto *edit = wizard.findChild<QLineEdit *>(field);
    QVERIFY(edit);
    // setText() does not emit editingFinished, so the signal that triggers the check is sent by
    // hand.
    edit->setText(text);
    emit edit->editingFinished();
    QCOMPARE(boxes.boxes().size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(boxes.boxes().first().text, message);
        QCOMPARE(boxes.boxes().first().title, QStringLiteral("Kelio"));
    }
    QCOMPARE(edit->text(), after);

    // The merge wizard refuses alike, but an empty scenario stays empty.
    KelioTest::BoxRecorder mergeBoxes;
    // Has to be installed before the wizard is created: the constructor of SSynchronizerMerge
    // already runs the dialog, which is why the boxes can be counted straight after it.
    SModalRunner::set([&](QDialog *d) {
        auto *merge = static_cast<SSynchronizerMerge *>(d);
        auto *mergeEdit = merge->findChild<QLineEdit *>(field);
        mergeEdit->setText(text);
        emit mergeEdit->editingFinished();
        // QCOMPARE returns without a value on failure, which does not fit a function returning
        // int. The inner lambda takes that return, and the runner still hands back a result.
        [&] { QCOMPARE(mergeEdit->text(), field == QLatin1String("scenarioName") ? QString() : after); }();
        return int(QDialog::Rejected);
    });
    // The wizard deletes itself. The QPointer turns null when that happens, and QTRY_VERIFY keeps
    // the event loop going until it does.
    QPointer<SSynchronizerMerge> merge = new SSynchronizerMerge;
    QCOMPARE(mergeBoxes.boxes().size(), message.isEmpty() ? 0 : 1);
    QTRY_VERIFY(!merge);
}

void TestSynchronizer::argumentLists()
{
    {
        SSynchronizerNewScenWizard wizard;
        QCOMPARE(wizard.windowTitle(), QStringLiteral("Synchronizer"));
        QCOMPARE(synchEdit(&wizard, "folderName")->text(), m_inst.userFolder());
        // Compared in canonical form because the temporary directory may itself be reached through
        // a link.
        QCOMPARE(synchEdit(&wizard, "fedFileName")->text(), QFileInfo(m_inst.path() + QStringLiteral("/gui/VR-Link.fed")).canonicalFilePath());
        // An empty folder is not refused on Go; the wizard puts the user scenario folder back.
        synchEdit(&wizard, "folderName")->clear();
        synchButton(&wizard, "goButton")->click();
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        QCOMPARE(wizard.folderText(), m_inst.userFolder());
        // These are the untouched defaults: node 1, network 60, timeout 5, and the scenario name
        // last, without a flag.
        QCOMPARE(wizard.arguments(),
                 QStringList({"-f", "VR-Link", "-F", synchEdit(&wizard, "fedFileName")->text(), "-N", "1", "-s", "60", "-t",
                              "5", "hla"}));
        synchCheck(&wizard, "useRPRversion05")->setChecked(true);
        synchEdit(&wizard, "scenarioName")->setText(QStringLiteral(" spaced "));
        synchButton(&wizard, "goButton")->click();
        // The first six entries are -f, -F and -N with their values, so mid(6) begins where -r is
        // inserted. The blanks around the name must survive.
        QCOMPARE(wizard.arguments().mid(6), QStringList({"-r", "-s", "60", "-t", "5", " spaced "}));
    }
    // Without a FED file anywhere the field starts empty.
    qputenv("KELIO_HOME", m_stage);
    {
        SSynchronizerNewScenWizard wizard;
        QCOMPARE(synchEdit(&wizard, "fedFileName")->text(), QString());
    }
    // Back to the installation with a FED file before the merge wizard is built.
    qputenv("KELIO_HOME", QFile::encodeName(m_inst.path()));
    SModalRunner::set([](QDialog *d) {
        auto *merge = static_cast<SSynchronizerMerge *>(d);
        synchCheck(merge, "useRPRversion05")->setChecked(true);
        // The name goes to the tool exactly as typed; neither the folder nor the file has to exist
        // for the argument list.
        synchEdit(merge, "scenarioName")->setText(QStringLiteral("typed/by hand.config"));
        [&] {
            QCOMPARE(merge->windowTitle(), QStringLiteral("Synchronizer: Merge with Existing Scenario"));
            QCOMPARE(merge->arguments(),
                     QStringList({"-m", "-f", "VR-Link", "-F", synchEdit(merge, "fedFileName")->text(), "-N", "1", "-r", "-s",
                                  "60", "-t", "5", "typed/by hand.config"}));
        }();
        return int(QDialog::Rejected);
    });
    QPointer<SSynchronizerMerge> merge = new SSynchronizerMerge;
    QTRY_VERIFY(!merge);
}

void TestSynchronizer::elapsedTime_data()
{
    // Hours appear from 3600 s on: 3599 s is 59:59, one second more is 01:00:00. For 3723 s the
    // parts are 1 x 3600 + 2 x 60 + 3, giving 01:02:03. Hours do not roll over into days, so
    // 360000000 ms reads 100:00:00.
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << qint64(0) << "Elapsed Time : 00:00";
    QTest::newRow("75 s") << qint64(75000) << "Elapsed Time : 01:15";
    QTest::newRow("3599 s") << qint64(3599000) << "Elapsed Time : 59:59";
    QTest::newRow("3600 s") << qint64(3600000) << "Elapsed Time : 01:00:00";
    QTest::newRow("3723 s") << qint64(3723000) << "Elapsed Time : 01:02:03";
    QTest::newRow("100 h") << qint64(360000000) << "Elapsed Time : 100:00:00";
}

void TestSynchronizer::elapsedTime()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(SRPRSynchProcess::elapsedText(ms), text);
}

// Each row: environment switches of the stand-in, whether the progress is
// cancelled, whether the tool is there; then the box text (empty: none)
// and whether the scenario opened.
void TestSynchronizer::createRun_data()
{
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("toolThere");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("opened");
    QTest::newRow("success opens the scenario") << QStringList{} << false << true << "" << true;
    // The markup in the error text has to arrive in the box's text as it was written, neither
    // stripped nor escaped.
    QTest::newRow("exit code with error text")
        << QStringList{"RPRSYNCH_STANDIN_EXIT=4", "RPRSYNCH_STANDIN_STDERR=<b>no federation</b>"} << false << true
        << "HLA Synchronizer Error! <b>no federation</b>" << false;
    QTest::newRow("exit code without error text")
        << QStringList{"RPRSYNCH_STANDIN_EXIT=1"} << false << true
        << "HLA Synchronizer Error! The synchronizer process has failed due to an unknown error." << false;
    QTest::newRow("a crash fails")
        << QStringList{"RPRSYNCH_STANDIN_CRASH=1"} << false << true
        << "HLA Synchronizer Error! The synchronizer process has failed due to an unknown error." << false;
    QTest::newRow("cancel shows nothing") << QStringList{"RPRSYNCH_STANDIN_HANG=1"} << true << true << "" << false;
    QTest::newRow("a tool that cannot start says so") << QStringList{} << false << false << "could not be started" << false;
    QTest::newRow("a flood of any bytes") << QStringList{"RPRSYNCH_STANDIN_FLOOD=1048576"} << false << true << "" << true;
}

void TestSynchronizer::createRun()
{
    QFETCH(QStringList, env);
    QFETCH(bool, cancel);
    QFETCH(bool, toolThere);
    QFETCH(QString, box);
    QFETCH(bool, opened);
    SynchEnv vars;
    vars.set("RPRSYNCH_STANDIN_SCALE", "0");
    QTemporaryDir log;
    vars.set("RPRSYNCH_STANDIN_LOG", QFile::encodeName(log.filePath(QStringLiteral("log"))));
    // Split at the first equals sign; section(..., 1) keeps the remainder whole, so A=b=c would
    // set A to b=c.
    for (const QString &pair : std::as_const(env))
        vars.set(pair.section(QLatin1Char('='), 0, 0).toLatin1().constData(), pair.section(QLatin1Char('='), 1).toLocal8Bit());
    // Declared outside the if so that the directory still exists while the run looks for the tool.
    SynchTestInstallation other;
    if (!toolThere) {
        QVERIFY(other.make(false));
        qputenv("KELIO_HOME", QFile::encodeName(other.path()));
    }
    QTemporaryDir folder;
    KelioTest::BoxRecorder boxes;
    // Called once for the wizard and then, if that was accepted, for the progress dialog; the cast
    // tells them apart. The wizard is merely filled in and clicked, while the progress dialog is
    // really executed because the process needs an event loop to report back.
    SModalRunner::set([&](QDialog *d) {
        if (auto *wizard = qobject_cast<SSynchronizerNewScenWizard *>(d)) {
            synchEdit(wizard, "folderName")->setText(folder.path());
            synchEdit(wizard, "scenarioName")->setText(QStringLiteral("made"));
            synchButton(wizard, "goButton")->click();
            return wizard->result();
        }
        auto *progress = qobject_cast<SRPRSynchProcess *>(d);
        // A zero timer fires once exec() is processing events, so the click reaches a dialog that
        // is already running. Passing progress as context drops the timer if the dialog is gone
        // first.
        if (cancel)
            QTimer::singleShot(0, progress, [progress] { progress->cancelButton()->click(); });
        return progress->exec();
    });
    {
        SRPRSynchProcess run;
        run.run();
    }
    if (box.isEmpty()) {
        QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.boxes().isEmpty() ? QString() : boxes.boxes().first().text));
    } else {
        QCOMPARE(boxes.boxes().size(), 1);
        QVERIFY2(boxes.boxes().first().text.contains(box), qPrintable(boxes.boxes().first().text));
    }
    // The tool makes a folder named after the scenario: "made" becomes made/made.config below the
    // chosen folder.
    const QString expected = folder.filePath(QStringLiteral("made/made.config"));
    // The scenario opens from the event loop once the dialog is done.
    S3DVisualizerScenario *current = opened ? KelioTest::openedScenario(expected)
                                            : SVisualizerApp::instance()->currentScenario();
    // The folder is new for each row, so a scenario left open by an earlier row cannot match by
    // accident.
    QCOMPARE(current && current->fileName() == expected, opened);
    // Without a tool there is no log, and a cancelled run may be killed before it has written one.
    if (toolThere && !cancel) {
        QString cwd;
        QCOMPARE(synchLogArgs(log.filePath(QStringLiteral("log")), &cwd).last(), QStringLiteral("made"));
        QCOMPARE(QFileInfo(cwd).canonicalFilePath(), QFileInfo(folder.path()).canonicalFilePath());
    }
}

void TestSynchronizer::mergeProgressMaximum()
{
    SSynchronizerWizard owner;
    QProcess process;
    SSynchronizerMergeProgress progress(&process, &owner);
    // Both values fit ten steps per second of timeout plus five: 5 gives 10 x 5 + 5 = 55, and 0
    // leaves 5.
    progress.start(5);
    QCOMPARE(progress.maximum(), 55);
    progress.start(0);
    QCOMPARE(progress.maximum(), 5);
    // Starting again resets the count. The process is not running yet, so these 19 ticks merely
    // count up.
    progress.start(5);
    for (int i = 0; i < 19; ++i)
        progress.tick();
    QCOMPARE(progress.count(), 19);
    process.start(QStringLiteral(KELIO_RPRSYNCH_STANDIN), {"-f", "F", "-F", "x.fed", "-N", "1", "-s", "60", "-t", "0", "x"});
    qputenv("RPRSYNCH_STANDIN_SCALE", "0");
    // The next tick must find output waiting, so the test blocks here until the tool has written
    // some.
    QVERIFY(process.waitForReadyRead(-1));
    progress.tick();
    // The first tick that sees output extends the maximum by the 19 ticks already spent waiting,
    // 55 + 19 = 74, and then counts itself as the 20th.
    QCOMPARE(progress.maximum(), 74);
    QCOMPARE(progress.count(), 20);
    process.kill();
    process.waitForFinished(-1);
    // Cancel kills the tool and tells the owner.
    QVERIFY(!owner.isKilled());
    emit progress.canceled();
    QVERIFY(owner.isKilled());
    QVERIFY(!progress.isTicking());
    qunsetenv("RPRSYNCH_STANDIN_SCALE");
}

void TestSynchronizer::mergeRun_data()
{
    // The box column is the last box expected after the refusal of the empty scenario name, which
    // mergeRun() provokes in each row. Unlike in createRun(), it is compared in full.
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("merged");
    QTest::newRow("success reopens the file") << QStringList{} << false << "" << true;
    QTest::newRow("failure with text") << QStringList{"RPRSYNCH_STANDIN_EXIT=4", "RPRSYNCH_STANDIN_STDERR=lost"} << false
                                       << "HLA Synchronizer Errorlost" << false;
    QTest::newRow("failure without text") << QStringList{"RPRSYNCH_STANDIN_EXIT=4"} << false
                                          << "HLA Synchronizer ErrorThe synchronizer process has failed.\nDue to an unknown error."
                                          << false;
    QTest::newRow("cancel shows nothing") << QStringList{"RPRSYNCH_STANDIN_HANG=1"} << true << "" << false;
}

void TestSynchronizer::mergeRun()
{
    QFETCH(QStringList, env);
    QFETCH(bool, cancel);
    QFETCH(QString, box);
    QFETCH(bool, merged);
    SynchEnv vars;
    vars.set("RPRSYNCH_STANDIN_SCALE", "0");
    QTemporaryDir log;
    vars.set("RPRSYNCH_STANDIN_LOG", QFile::encodeName(log.filePath(QStringLiteral("log"))));
    for (const QString &pair : std::as_const(env))
        vars.set(pair.section(QLatin1Char('='), 0, 0).toLatin1().constData(), pair.section(QLatin1Char('='), 1).toLocal8Bit());
    QTemporaryDir work;
    const QString scenario = work.filePath(QStringLiteral("base.config"));
    QVERIFY(QFile::copy(QStringLiteral(KELIO_TEST_DATA_DIR "/Manager/data/batch/scenarios/demo/demo.config"), scenario));
    // The copy takes over the permissions of the test data, which may be read-only, while the
    // merge has to write to this file.
    QFile::setPermissions(scenario, QFile::ReadOwner | QFile::WriteOwner);

    KelioTest::BoxRecorder boxes;
    SModalRunner::set([&](QDialog *d) {
        auto *merge = static_cast<SSynchronizerMerge *>(d);
        // Merge with an empty scenario is refused and keeps the wizard.
        synchButton(merge, "goButton")->click();
        // The first click left the wizard open, so the same dialog can be completed and sent
        // again.
        synchEdit(merge, "scenarioName")->setText(scenario);
        synchButton(merge, "goButton")->click();
        return merge->result();
    });
    QPointer<SSynchronizerMerge> merge = new SSynchronizerMerge;
    QVERIFY(merge);
    // The constructor has returned, but the merge goes on in the background: the wizard stays
    // alive and owns a process that is driven by the event loop.
    QVERIFY(merge->process());
    if (cancel) {
        // Cancelling makes sense once the tool is running and the progress exists; both come about
        // while QTRY_VERIFY processes events.
        QTRY_VERIFY(merge->progress() && merge->process()->state() == QProcess::Running);
        emit merge->progress()->canceled();
    }
    // The wizard's deletion marks the end of the whole merge, so the boxes and the file are
    // examined after it.
    QTRY_VERIFY_WITH_TIMEOUT(!merge, 120000);
    QVERIFY(boxes.boxes().size() >= 1);
    QCOMPARE(boxes.boxes().first().text, QStringLiteral("HLA Synchronizer Error! You must enter a Scenario Name"));
    if (box.isEmpty())
        QCOMPARE(boxes.boxes().size(), 1);
    else
        QCOMPARE(boxes.boxes().last().text, box);
    QFile file(scenario);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The line reflects the default arguments: network 60 and initial node 1, with three nodes
    // numbered 1 to 3. A failed or cancelled merge must leave the file without it.
    QCOMPARE(file.readAll().contains("SUBNET N8-60.0.0.0 { 1 thru 3 }"), merged);
    S3DVisualizerScenario *current = merged ? KelioTest::openedScenario(scenario)
                                            : SVisualizerApp::instance()->currentScenario();
    QCOMPARE(current && current->fileName() == scenario, merged);
    if (!cancel) {
        QString cwd;
        QCOMPARE(synchLogArgs(log.filePath(QStringLiteral("log")), &cwd).first(), QStringLiteral("-m"));
        // A merge runs in the folder of the scenario file, whereas a create run uses the folder
        // chosen in the wizard.
        QCOMPARE(QFileInfo(cwd).canonicalFilePath(), QFileInfo(work.path()).canonicalFilePath());
    }
}

// A scenario open in a tab: its edits are saved first (Cancel starts
// nothing), and the tab shows the merged file afterwards.
void TestSynchronizer::mergeIntoOpenTab()
{
    SynchEnv vars;
    vars.set("RPRSYNCH_STANDIN_SCALE", "0");
    QTemporaryDir work;
    const QString scenario = work.filePath(QStringLiteral("open.config"));
    QVERIFY(QFile::copy(QStringLiteral(KELIO_TEST_DATA_DIR "/Manager/data/batch/scenarios/demo/demo.config"), scenario));
    QFile::setPermissions(scenario, QFile::ReadOwner | QFile::WriteOwner);
    SVisualizerApp *app = SVisualizerApp::instance();
    SFileMenuEventHandler::instance()->loadScenarioFile(scenario);
    S3DVisualizerScenario *open = app->currentScenario();
    QVERIFY(open && open->fileName() == scenario);
    // The starting point for the count at the end: three nodes before the merge.
    QCOMPARE(open->nodes().size(), 3);

    QString asked;
    // Runs one complete merge into the open scenario, answering its message boxes with the given
    // button, and leaves the text of the first box in asked, or an empty string if there was none.
    auto runMerge = [&](int answer) {
        asked.clear();
        // Without unsaved edits there would be no question to answer. The open pointer is still
        // good in the second pass because the cancelled first one reloads nothing.
        open->setModified(true);
        KelioTest::BoxRecorder boxes(answer);
        SModalRunner::set([&](QDialog *d) {
            synchEdit(d, "scenarioName")->setText(scenario);
            synchEdit(d, "initialNodeId")->setText(QStringLiteral("10"));
            synchButton(d, "goButton")->click();
            // The Save pass merges although Rejected is returned, so the run is started by the
            // click on Go and not by this result.
            return int(QDialog::Rejected);
        });
        QPointer<SSynchronizerMerge> merge = new SSynchronizerMerge;
        QTRY_VERIFY_WITH_TIMEOUT(!merge, 120000);
        asked = boxes.boxes().value(0).text;
    };
    // Cancel goes first, while the file is still unmerged, so that the missing subnet line proves
    // nothing was started.
    runMerge(QMessageBox::Cancel);
    QVERIFY(asked.startsWith(QLatin1String("File [")));
    QFile unchanged(scenario);
    QVERIFY(unchanged.open(QIODevice::ReadOnly));
    QVERIFY(!unchanged.readAll().contains("60.0.0.0"));
    unchanged.close();

    runMerge(QMessageBox::Save);
    QVERIFY(asked.startsWith(QLatin1String("File [")));
    QFile merged(scenario);
    QVERIFY(merged.open(QIODevice::ReadOnly));
    // Initial node 10 and three nodes give 10 thru 12, clear of the nodes the scenario already
    // has.
    QVERIFY(merged.readAll().contains("SUBNET N8-60.0.0.0 { 10 thru 12 }"));
    // Fetched anew instead of using open, since the reload may have replaced the scenario object.
    S3DVisualizerScenario *reloaded = KelioTest::openedScenario(scenario);
    QVERIFY(reloaded && reloaded->fileName() == scenario);
    // Three original nodes plus the three merged ones. The tab must show the file as it is on
    // disk, hence not modified.
    QCOMPARE(reloaded->nodes().size(), 6);
    QVERIFY(!reloaded->isModified());
}

// The test class with its Q_OBJECT lives in this source file, so the moc output has to be included
// at the end, after the class is complete.
QTEST_MAIN(TestSynchronizer)
#include "tst_synchronizer.moc"
