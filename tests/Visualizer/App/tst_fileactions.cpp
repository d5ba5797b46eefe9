/*
 * Runs the visualizer's file actions (naming, saving, closing, printing, opening) in a started
 * application whose outside partners are replaced. A fake writer takes the place of the scenario
 * writer, a runner answers file dialogs from a list, and a recorder answers and logs message
 * boxes. These are installed once and share state with the test object: a test sets the writer's
 * outcome, queues its answers, triggers the action, then compares the recorded writes, captions
 * and boxes with the scenario. Answers must be queued before the action that uses them. Between
 * tests the scenarios are closed, the tabs removed, the recordings cleared and a fresh folder
 * made.
 */
#include "support/TestSupport.h"

#include "CodeView/SCVFileListView.h"
#include "CodeView/SCodeViewApp.h"
#include "CodeView/SCustomTextEdit.h"
#include "CodeView/SCustomizedTextEditorWithFind.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFUIFramework.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileOutputHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Views/SCentralTabWidget.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/App/SFileMenuEventHandler.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// What the fake writer saw of one save.
struct WriteCall
{
    QString newPath;
    // The scenario's name before the save. It need not be a path: a scenario that was never saved
    // gives its bare title, such as untitled_4.
    QString oldPath;
    // Read while the writer runs, because the flag is expected to be off again once the save is
    // over.
    bool portable = false;
};

// A writer that writes a marker file and answers as the test says: whether
// the save is complete, and whether a required value was left unspecified.
class FakeWriter : public SFileOutputHandler
{
public:
    // The outcome is copied in here, so a test has to set it before it triggers the save. The call
    // list is not owned and must outlive the writer.
    FakeWriter(const QString &newPath, const QString &oldPath, S3DVisualizerScenario *scenario, bool result,
               bool required, QList<WriteCall> *calls)
        : SFileOutputHandler(newPath, oldPath, scenario)
        , m_scenario(scenario)
        , m_result(result)
        , m_required(required)
        , m_calls(calls)
    {
    }

    bool writeConfigurationFile() override
    {
        // Logged before the outcome is decided, so a refused save counts as a call too.
        // saveAsFailureKeepsScenario finds two calls after two refusals.
        m_calls->append({newPath(), oldPath(), SFileIOHandler::instance()->isPortableSave()});
        if (m_result) {
            // The file is really created because save() looks for it on disk. QFile makes no
            // folders, so the target folder must already exist, which chooseSaveFileName sees to.
            QFile file(newPath());
            if (file.open(QIODevice::WriteOnly))
                file.write("# written\n");
        } else {
            // Names the file without its folder; refusedSaveSaysWhy looks for this exact sentence
            // at the end of the warning box.
            reportError(QStringLiteral("%1 was refused by the test writer.").arg(QFileInfo(newPath()).fileName()));
        }
        // Independent of the result: a save can be complete and still leave the scenario modified,
        // which is the case of the row "required value keeps it modified".
        if (m_required)
            m_scenario->setHasUnspecifiedRequiredValues(true);
        return m_result;
    }

private:
    S3DVisualizerScenario *m_scenario;
    bool m_result;
    bool m_required;
    QList<WriteCall> *m_calls;
};

} // namespace

// Qt Test runs the private slots in the order declared here, with init and cleanup around each
// test and around each row of a data-driven one. A slot ending in _data fills the table for the
// slot of the same name.
class TestFileActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void fileKinds_data();
    void fileKinds();
    void nameCleaning_data();
    void nameCleaning();
    void chooseSaveFileName_data();
    void chooseSaveFileName();
    void dialogStartAndSuggestion_data();
    void dialogStartAndSuggestion();

    void save_data();
    void save();
    void saveAsFailureKeepsScenario();
    void saveAsSuccess();
    void portableFlagLivesForOneSave();
    void saveAllRestoresTab();
    void readOnlyDuringClose();

    void closeAsksAboutUnsavedChanges();
    void closeRefusedDuringBatchExperiment();
    void refusedSaveSaysWhy();
    void closeAllSkipsRefusedViews();
    void closeButtonState();
    void closeControlsFollowEveryFileAction();
    void defaultSceneIsNotClosed();

    void printNullImagePrintsNothing();
    void printDrawsCurrentView();

    void openMissingFile();
    void openTextFileInCodeViewer();
    void untitledTextEditorAsksToSave();

private:
    S3DVisualizerScenario *addScenario(const QString &path, bool modified);
    // Goes through m_app, so it can't be used before initTestCase has found the application.
    SCentralTabWidget *tabs() const { return m_app->gui()->centralTabWidget(); }
    void answerDialog(const QString &answer)
    {
        // Answers are used up in the order queued, one per dialog. With none left the dialog
        // returns an empty string, which tests use as a cancelled dialog.
        m_dialogAnswers << answer;
    }

    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    // Replaced by init, which also removes the previous folder with its files, so paths from one
    // test or row mean nothing in the next.
    std::unique_ptr<QTemporaryDir> m_folder;
    BorvaleManagerApp *m_manager = nullptr;
    SVisualizerApp *m_app = nullptr;
    // Writers hold the address of this list, so it is cleared in place between tests.
    QList<WriteCall> m_writes;
    // Looked up each time a writer is made, so changing it in the middle of a test affects the
    // saves that follow.
    bool m_writeResult = true;
    bool m_writeRequired = false;
    QStringList m_dialogAnswers;
    QStringList m_dialogCaptions;
    // The path each dialog was told to start from, in step with m_dialogCaptions: entry n of both
    // belongs to the same dialog.
    QStringList m_dialogStarts;
};

void TestFileActions::initTestCase()
{
    // The temporary home, the environment variable and the box recorder are in place before the
    // application starts, so that start-up already runs with them.
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    m_manager = KelioTest::startVisualizer(true);
    m_app = SVisualizerApp::existingInstance();
    // Checked before tabs() is called, which would dereference a null pointer. A failure here
    // makes Qt Test skip the tests.
    QVERIFY(m_app);
    QVERIFY(tabs());

    // The lambda captures the test object rather than the present values, so each new writer gets
    // the outcome set at that moment.
    SFileIOHandler::setWriterFactory([this](const QString &newPath, const QString &oldPath,
                                            S3DVisualizerScenario *scenario) -> SFileOutputHandler * {
        return new FakeWriter(newPath, oldPath, scenario, m_writeResult, m_writeRequired, &m_writes);
    });
    // Takes the place of the real dialog, which would wait for a user. The two unnamed arguments
    // are ignored; caption and start path are kept for the checks.
    SVisualizerApp::setFileDialogRunner(
        [this](bool, const QString &caption, const QString &start, const QString &) {
            m_dialogCaptions << caption;
            m_dialogStarts << start;
            return m_dialogAnswers.isEmpty() ? QString() : m_dialogAnswers.takeFirst();
        });
    // Every test starts from an empty tab widget, whatever start-up opened.
    cleanup();
}

void TestFileActions::cleanupTestCase()
{
    // The factory and the dialog runner both hold a pointer to this object, so they are replaced
    // by empty functions before it goes away.
    SFileIOHandler::setWriterFactory({});
    SVisualizerApp::setFileDialogRunner({});
    // Cleared before the recorder is destroyed, so that no later box is answered through it.
    SMessageBox::setResponder({});
    m_boxes.reset();
}

void TestFileActions::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // Dialogs start from the remembered path. Without this line a test would begin in the folder
    // of the one before, which has just been deleted.
    m_app->setLastScenarioPath(m_folder->path());
    m_writes.clear();
    m_writeResult = true;
    m_writeRequired = false;
    m_dialogAnswers.clear();
    m_dialogCaptions.clear();
    m_dialogStarts.clear();
    m_boxes->clear();
}

// Also runs after a failed check, which leaves a test at once, so it can't rely on the test having
// restored anything.
void TestFileActions::cleanup()
{
    // Nothing is modified any more, so closing asks nothing.
    for (S3DVisualizerScenario *scenario : m_app->scenarios())
        scenario->setModified(false);
    // Must come before the close: a running batch experiment refuses to let scenarios go.
    m_app->setBatchExperimentRunning(false);
    m_app->slotCloseAllFiles(true);
    KelioTest::closeAll();
    // Closing the last tab puts a fresh untitled one in its place, so the rest is deleted
    // directly. Deleting a page takes it out of the tab widget and moves the others down, so index
    // 0 is the next one until none is left.
    while (tabs()->count() > 0)
        delete tabs()->widget(0);
}

// Sets up an open scenario by hand: registers it, gives its root hierarchy a split view, adds the
// tab and makes it current. Nothing is written to disk, so the path may name a file that doesn't
// exist, or be a bare title such as untitled_1.
S3DVisualizerScenario *TestFileActions::addScenario(const QString &path, bool modified)
{
    auto *scenario = new S3DVisualizerScenario;
    m_app->addScenario(scenario);
    auto *split = new SSplitViewWidget;
    scenario->rootHierarchy()->setSplitView(split);
    // Set before the tab is added, as the tab's title is asked for there.
    scenario->setFileName(path);
    tabs()->addTab(split, scenario->tabTitle());
    // One index serves both the tab widget and the application, so tabs and scenarios must stay in
    // the same order. Starting from no tabs, three calls give 0, 1 and 2.
    const int index = m_app->indexOfScenario(scenario);
    tabs()->setCurrentIndex(index);
    m_app->setCurrentIndex(index);
    // Comes last, so the flag is what the test asked for, whatever the steps above did to it.
    scenario->setModified(modified);
    return scenario;
}

// ---- names ---------------------------------------------------------------------

void TestFileActions::fileKinds_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("kind");
    using K = SVisualizerApp::FileKind;
    // The kind follows from the text after the last dot of the file name, in any case: x.y.Trace
    // is a trace, while b.config.bak is plain text.
    QTest::newRow("config") << "/a/b.config" << int(K::Scenario);
    QTest::newRow("CONFIG") << "/a/b.CONFIG" << int(K::Scenario);
    QTest::newRow("ani mixed") << "b.AnI" << int(K::Animation);
    QTest::newRow("STAT") << "run.STAT" << int(K::Statistics);
    QTest::newRow("trace") << "x.y.Trace" << int(K::Trace);
    QTest::newRow("txt") << "notes.txt" << int(K::Text);
    QTest::newRow("no suffix") << "/a/README" << int(K::Text);
    // The dot belongs to the folder here, so the file itself has no suffix and falls back to text.
    QTest::newRow("suffix only in folder") << "/a.config/readme" << int(K::Text);
    QTest::newRow("config inside name") << "b.config.bak" << int(K::Text);
}

void TestFileActions::fileKinds()
{
    QFETCH(QString, path);
    QFETCH(int, kind);
    QCOMPARE(int(SVisualizerApp::fileKindOf(path)), kind);
}

void TestFileActions::nameCleaning_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cleaned");
    // Space, hyphen, underscore, dot, letters and digits stay as they are.
    QTest::newRow("kept") << "My scen-1_a.b" << "My scen-1_a.b";
    QTest::newRow("hash") << "my scen#1" << "my scen_1";
    // Each of the nine signs becomes one underscore, so the name keeps its length and neighbouring
    // parts don't run together.
    QTest::newRow("punctuation") << "a/b\\c:d*e?f\"g<h>i|j" << "a_b_c_d_e_f_g_h_i_j";
    QTest::newRow("letters of other scripts") << QString::fromUtf8("été") << QString::fromUtf8("été");
    QTest::newRow("tab and newline") << "a\tb\nc" << "a_b_c";
    // A dot inside a name is kept, but a name made of dots alone would mean the folder itself or
    // its parent, so here each dot becomes an underscore.
    QTest::newRow("dots alone") << ".." << "__";
    QTest::newRow("single dot") << "." << "_";
    // No replacement name is made up for an empty one.
    QTest::newRow("empty") << "" << "";
}

void TestFileActions::nameCleaning()
{
    QFETCH(QString, name);
    QFETCH(QString, cleaned);
    QCOMPARE(SVisualizerApp::cleanScenarioFileName(name), cleaned);
}

void TestFileActions::chooseSaveFileName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("existingFiles");
    QTest::addColumn<QStringList>("existingFolders");
    // NoButton means that the row expects no question, and no answer is queued for it.
    QTest::addColumn<int>("answer");
    // Relative to the test's folder. Empty means that the choice was refused or cancelled.
    QTest::addColumn<QString>("expected");
    // %F stands for the test's folder, whose path differs from run to run. Empty means that no box
    // may appear.
    QTest::addColumn<QString>("boxText");

    const int none = QMessageBox::NoButton;
    QTest::newRow("folder per scenario, hash cleaned")
        << "my scen#1" << QStringList() << QStringList() << none << "my scen_1/my scen_1.config" << "";
    // Typing the exact name of an existing file neither makes a folder nor asks about replacing
    // it.
    QTest::newRow("existing file is written in place")
        << "x.config" << QStringList{"x.config"} << QStringList() << none << "x.config" << "";
    // The typed name has no .config to drop, so its dot survives in both folder and file. Cutting
    // at the first dot would give a/a.config.
    QTest::newRow("base name drops the last suffix only")
        << "a.b" << QStringList() << QStringList() << none << "a.b/a.b.config" << "";
    // Unlike fileKindOf, this step doesn't take .CONFIG for the suffix, so .config is added after
    // it.
    QTest::newRow("suffix compared case-sensitively")
        << "n.CONFIG" << QStringList() << QStringList() << none << "n.CONFIG/n.CONFIG.config" << "";
    // An existing folder is used without a question; it is the file inside that triggers one.
    QTest::newRow("existing folder without the file")
        << "kept" << QStringList() << QStringList{"kept"} << none << "kept/kept.config" << "";
    QTest::newRow("replace answered Yes")
        << "rep" << QStringList{"rep/rep.config"} << QStringList{"rep"} << int(QMessageBox::Yes)
        << "rep/rep.config" << "%F/rep/rep.config already exists.\nDo you want to replace it ?";
    QTest::newRow("replace answered No")
        << "rep" << QStringList{"rep/rep.config"} << QStringList{"rep"} << int(QMessageBox::No) << ""
        << "%F/rep/rep.config already exists.\nDo you want to replace it ?";
    // The folder blk can't be made because a file has that name, so the choice ends with an error
    // box and an empty result.
    QTest::newRow("a file where the folder goes")
        << "blk" << QStringList{"blk"} << QStringList() << none << ""
        << "Unable to create the new directory.\nDirectory/File with same name already exists or there are not "
           "enough permissions.";
    QTest::newRow("dots cannot climb out") << ".." << QStringList() << QStringList() << none << "__/__.config"
                                           << "";
    // The folder part is resolved, so sub/.. cancels out, and the cleaning applies to the last
    // name alone. In the row above the last name is itself the two dots, which is why it turns
    // into underscores.
    QTest::newRow("typed folder part is kept") << "sub/../deep" << QStringList() << QStringList{"sub"} << none
                                               << "deep/deep.config" << "";
}

void TestFileActions::chooseSaveFileName()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, existingFiles);
    QFETCH(QStringList, existingFolders);
    QFETCH(int, answer);
    QFETCH(QString, expected);
    QFETCH(QString, boxText);

    const QString folder = m_folder->path();
    // Folders come before files, since rep/rep.config can't be created until rep exists.
    for (const QString &name : existingFolders)
        QVERIFY(QDir(folder).mkpath(name));
    for (const QString &name : existingFiles) {
        QFile file(folder + u'/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The choice is made for the current scenario, so one has to be open.
    addScenario(QStringLiteral("untitled_1"), true);
    answerDialog(folder + u'/' + typed);
    if (answer != QMessageBox::NoButton)
        m_boxes->queueAnswer(answer);

    const QString result = m_app->chooseSaveFileName(QStringLiteral("Save Scenario"));
    QCOMPARE(result, expected.isEmpty() ? QString() : folder + u'/' + expected);
    if (boxText.isEmpty()) {
        QVERIFY(m_boxes->boxes().isEmpty());
    } else {
        QCOMPARE(m_boxes->boxes().size(), 1);
        QCOMPARE(m_boxes->boxes().constFirst().text, QString(boxText).replace(QLatin1String("%F"), folder));
    }
    // The folder has to exist as soon as a name is returned, because the writer opens its file
    // there directly.
    if (!expected.isEmpty())
        QVERIFY(QFileInfo(QFileInfo(result).absolutePath()).isDir());
    // The next dialog starts beside the file just picked.
    QVERIFY(m_app->lastScenarioPath().startsWith(folder + u'/'));
    // Checked for refused choices as well: the picked path is remembered even when the result is
    // empty, and with .config added to a name typed without it.
    QVERIFY(m_app->lastScenarioPath().endsWith(QLatin1String(".config")));
}

void TestFileActions::dialogStartAndSuggestion_data()
{
    // Appended to the test's folder, so an empty value means the folder itself.
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("scenarioPath");
    QTest::addColumn<QString>("start");
    QTest::newRow("folder and untitled") << "" << "untitled_3" << "/untitled_3.config";
    QTest::newRow("remembered file stands for its folder") << "/s.config" << "untitled_3" << "/untitled_3.config";
    // The suggestion joins the remembered folder with the scenario's file name; the scenario's own
    // folder /x plays no part. The dot in dotted.folder must not make it pass for a file.
    QTest::newRow("folder with a dot stays") << "/dotted.folder" << "/x/named.config"
                                             << "/dotted.folder/named.config";
}

void TestFileActions::dialogStartAndSuggestion()
{
    QFETCH(QString, last);
    QFETCH(QString, scenarioPath);
    QFETCH(QString, start);
    const QString folder = m_folder->path();
    QVERIFY(QDir(folder).mkpath(QStringLiteral("dotted.folder")));
    m_app->setLastScenarioPath(folder + last);
    addScenario(scenarioPath, true);
    // No answer is queued, so the dialog counts as cancelled and nothing is chosen. What matters
    // is the start path it was given.
    QVERIFY(m_app->chooseSaveFileName(QStringLiteral("Caption")).isEmpty());
    QCOMPARE(m_dialogCaptions, QStringList{QStringLiteral("Caption")});
    QCOMPARE(m_dialogStarts, QStringList{folder + start});
}

// ---- saving ------------------------------------------------------------------------

void TestFileActions::save_data()
{
    QTest::addColumn<bool>("untitled");
    QTest::addColumn<bool>("readOnly");
    // In these rows a save goes ahead in state 1 and is refused in state 3.
    QTest::addColumn<int>("runState");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("writeResult");
    QTest::addColumn<bool>("required");
    QTest::addColumn<bool>("result");
    // Whether the file is on disk afterwards, which differs from whether the writer was called: a
    // refused write is a call without a file.
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("modifiedAfter");
    QTest::addColumn<bool>("movedToCopy");

    const int none = QMessageBox::NoButton;
    // untitled readOnly runState answer write required | result written modified moved
    QTest::newRow("saved in place") << false << false << 1 << none << true << false << true << true << false << false;
    // Refused before the writer is reached: no call, no file, and the changes stay pending.
    QTest::newRow("not designing") << false << false << 3 << none << true << false << false << false << true << false;
    QTest::newRow("write failed") << false << false << 1 << none << false << false << false << false << true << false;
    QTest::newRow("required value keeps it modified")
        << false << false << 1 << none << true << true << true << true << true << false;
    QTest::newRow("untitled goes to save as") << true << false << 1 << none << true << false << true << true
                                              << false << true;
    QTest::newRow("read-only, Cancel") << false << true << 1 << int(QMessageBox::Cancel) << true << false << false
                                       << false << true << false;
    // -1 is no button at all. It differs from NoButton, so it is still queued, and it must have
    // the same effect as Cancel.
    QTest::newRow("read-only, box closed") << false << true << 1 << -1 << true << false << false << false << true
                                           << false;
    QTest::newRow("read-only, Save makes a copy")
        << false << true << 1 << int(QMessageBox::Save) << true << false << true << true << false << true;
}

void TestFileActions::save()
{
    QFETCH(bool, untitled);
    QFETCH(bool, readOnly);
    QFETCH(int, runState);
    QFETCH(int, answer);
    QFETCH(bool, writeResult);
    QFETCH(bool, required);
    QFETCH(bool, result);
    QFETCH(bool, written);
    QFETCH(bool, modifiedAfter);
    QFETCH(bool, movedToCopy);

    const QString folder = m_folder->path();
    const QString original = untitled ? QStringLiteral("untitled_1") : folder + QStringLiteral("/orig.config");
    S3DVisualizerScenario *scenario = addScenario(original, true);
    scenario->configGlobal()->setReadOnly(readOnly);
    m_writeResult = writeResult;
    m_writeRequired = required;
    if (answer != QMessageBox::NoButton)
        m_boxes->queueAnswer(answer);
    // Queued for every row, though only those that lead to a save under a new name open a dialog.
    // init drops an unused answer.
    answerDialog(folder + QStringLiteral("/copy"));
    scenario->guiStates()->setRunState(runState);

    QCOMPARE(m_app->slotSaveScenarioFile(), result);
    // Set back before the checks: a failed one returns at once, and the scenario would reach
    // cleanup still in state 3.
    scenario->guiStates()->setRunState(1);

    // A write is expected when the file should exist or when the writer was told to refuse. For
    // "write failed", written is false and writeResult is false, so the right side is true and one
    // call must be on record.
    QCOMPARE(!m_writes.isEmpty(), written || !writeResult);
    const QString copy = folder + QStringLiteral("/copy/copy.config");
    QCOMPARE(scenario->fileName(), movedToCopy ? copy : original);
    // addScenario creates no file, so finding one shows that the writer ran for that path.
    QCOMPARE(QFileInfo::exists(movedToCopy ? copy : original), written);
    QCOMPARE(scenario->isModified(), modifiedAfter);
    // The copy can be edited; a scenario that was not moved to a copy stays read-only.
    if (readOnly)
        QCOMPARE(scenario->configGlobal()->isReadOnly(), !movedToCopy);
    for (const WriteCall &call : std::as_const(m_writes))
        QVERIFY(!call.portable);
}

void TestFileActions::saveAsFailureKeepsScenario()
{
    const QString folder = m_folder->path();
    const QString original = folder + QStringLiteral("/orig.config");
    S3DVisualizerScenario *scenario = addScenario(original, true);
    scenario->configGlobal()->setReadOnly(true);
    m_writeResult = false;
    // Taken now because earlier tests may have added entries, so the list is compared with itself
    // rather than with an empty one.
    const QStringList recentBefore = SFileMenuEventHandler::readRecentFiles();

    // Both rounds use the same scenario and the same name. The refused first save leaves no file
    // behind, so the second meets no question about replacing one.
    for (bool portable : {false, true}) {
        answerDialog(folder + QStringLiteral("/failed"));
        QVERIFY(!(portable ? m_app->slotSaveFileAsPortable() : m_app->slotSaveFileAs()));
        QCOMPARE(scenario->fileName(), original);
        QVERIFY(scenario->isModified());
        // The read-only mark may go only once the copy is complete; dropping it earlier would
        // unlock the original.
        QVERIFY(scenario->configGlobal()->isReadOnly());
        QCOMPARE(SFileMenuEventHandler::readRecentFiles(), recentBefore);
    }
    QCOMPARE(m_writes.size(), 2);
    QVERIFY(!m_writes.at(0).portable);
    QVERIFY(m_writes.at(1).portable);
}

void TestFileActions::saveAsSuccess()
{
    const QString folder = m_folder->path();
    S3DVisualizerScenario *scenario = addScenario(QStringLiteral("untitled_4"), true);
    answerDialog(folder + QStringLiteral("/done"));
    QVERIFY(m_app->slotSaveFileAs());
    const QString saved = folder + QStringLiteral("/done/done.config");
    QCOMPARE(m_writes.size(), 1);
    QCOMPARE(m_writes.constFirst().newPath, saved);
    QCOMPARE(m_writes.constFirst().oldPath, QStringLiteral("untitled_4"));
    QCOMPARE(scenario->fileName(), saved);
    QVERIFY(!scenario->isModified());
    QCOMPARE(tabs()->tabToolTip(m_app->indexOfScenario(scenario)), saved);
    // The newest entry comes first. value(0) gives an empty string for an empty list, so the check
    // fails cleanly instead of reading past the end.
    QCOMPARE(SFileMenuEventHandler::readRecentFiles().value(0), saved);
}

void TestFileActions::portableFlagLivesForOneSave()
{
    const QString folder = m_folder->path();
    S3DVisualizerScenario *scenario = addScenario(folder + QStringLiteral("/p.config"), true);
    scenario->configGlobal()->setReadOnly(false);
    answerDialog(folder + QStringLiteral("/port"));
    QVERIFY(m_app->slotSaveFileAsPortable());
    QCOMPARE(scenario->fileName(), folder + QStringLiteral("/port/port.config"));
    QVERIFY(!scenario->isModified());

    scenario->setModified(true);
    // The plain save right after the portable one shows that the flag was not left on; the two
    // recorded calls must differ in it.
    QVERIFY(m_app->slotSaveScenarioFile());
    QCOMPARE(m_writes.size(), 2);
    QVERIFY(m_writes.at(0).portable);
    QVERIFY(!m_writes.at(1).portable);
}

void TestFileActions::saveAllRestoresTab()
{
    const QString folder = m_folder->path();
    S3DVisualizerScenario *untitled = addScenario(QStringLiteral("untitled_1"), true);
    S3DVisualizerScenario *named = addScenario(folder + QStringLiteral("/named.config"), true);
    S3DVisualizerScenario *clean = addScenario(folder + QStringLiteral("/clean.config"), false);
    S3DVisualizerScenario *running = addScenario(folder + QStringLiteral("/running.config"), true);
    // Modified but in state 3, so Save All has to pass over it and leave its changes pending.
    running->guiStates()->setRunState(3);
    // addScenario left tab 3 current. Tab 2 holds the clean scenario, which needs no save, so
    // ending there again shows that the user's selection survives.
    tabs()->setCurrentIndex(2);
    m_app->setCurrentIndex(2);
    answerDialog(folder + QStringLiteral("/first"));

    m_app->slotSaveAllFiles();
    running->guiStates()->setRunState(1);

    QCOMPARE(tabs()->currentIndex(), 2);
    QCOMPARE(m_app->currentScenario(), clean);
    QCOMPARE(m_dialogCaptions, QStringList{QStringLiteral("Save untitled_1 As:")});
    // Two writes for four scenarios: the clean one has nothing to save and the running one is
    // refused.
    QCOMPARE(m_writes.size(), 2);
    QCOMPARE(m_writes.at(0).newPath, folder + QStringLiteral("/first/first.config"));
    QCOMPARE(m_writes.at(1).newPath, folder + QStringLiteral("/named.config"));
    QCOMPARE(untitled->fileName(), folder + QStringLiteral("/first/first.config"));
    QVERIFY(!untitled->isModified());
    QVERIFY(!named->isModified());
    QVERIFY(running->isModified());

    // A failed write leaves that scenario modified; the others are saved.
    untitled->setModified(true);
    named->setModified(true);
    m_writes.clear();
    m_writeResult = false;
    m_app->slotSaveAllFiles();
    // Three this time: the running scenario is back in state 1 and still modified, so it is tried
    // as well. One refused write doesn't stop the rest.
    QCOMPARE(m_writes.size(), 3);
    QVERIFY(untitled->isModified());
    QVERIFY(named->isModified());
    QCOMPARE(untitled->fileName(), folder + QStringLiteral("/first/first.config"));
}

void TestFileActions::readOnlyDuringClose()
{
    // The copy question answered with Cancel while the view closes lets the
    // view go without a save.
    S3DVisualizerScenario *scenario = addScenario(m_folder->path() + QStringLiteral("/ro.config"), true);
    scenario->configGlobal()->setReadOnly(true);
    // Set by hand to put the save in the situation of a closing view, without closing one.
    scenario->subnetAddressManager()->setViewClosing(true);
    m_boxes->queueAnswer(QMessageBox::Cancel);
    // True here means that the close may go on, not that a file was written. Outside a close the
    // same answer returns false and keeps the changes, as the "read-only, Cancel" row of save_data
    // shows.
    QVERIFY(m_app->slotSaveScenarioFile());
    QVERIFY(!scenario->isModified());
    QVERIFY(m_writes.isEmpty());
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().constFirst().text,
             QStringLiteral("Scenario [ro.config] can not be modified. You can create a copy of the scenario and "
                            "modify it. Please click Save if you want to create a copy of the scenario under a "
                            "different name and load it."));
    QCOMPARE(m_boxes->boxes().constFirst().buttons,
             (QList<QMessageBox::StandardButton>{QMessageBox::Save, QMessageBox::Cancel}));

    // Save whose copy is cancelled keeps the changes.
    scenario->setModified(true);
    // No dialog answer is queued, so the save under a new name that follows is cancelled.
    m_boxes->queueAnswer(QMessageBox::Save);
    QVERIFY(!m_app->slotSaveScenarioFile());
    QVERIFY(scenario->isModified());
    QVERIFY(m_writes.isEmpty());
    scenario->subnetAddressManager()->setViewClosing(false);
}

// ---- closing ---------------------------------------------------------------------------

void TestFileActions::closeAsksAboutUnsavedChanges()
{
    S3DVisualizerScenario *scenario = addScenario(m_folder->path() + QStringLiteral("/c.config"), true);
    // Turns null when the scenario is deleted, which a plain pointer could not show.
    QPointer<S3DVisualizerScenario> guard(scenario);
    const int before = tabs()->count();

    m_boxes->queueAnswer(QMessageBox::Cancel);
    QVERIFY(!tabs()->removeCurrentView(false));
    QVERIFY(guard);
    QCOMPARE(tabs()->count(), before);
    QCOMPARE(m_boxes->boxes().size(), 1);
    QVERIFY(m_boxes->boxes().constFirst().text.contains(QLatin1String("c.config")));
    // A cancelled close has to take the mark back. Left on, a later Cancel at the read-only
    // question would drop the changes, as in readOnlyDuringClose.
    QVERIFY(!scenario->subnetAddressManager()->isViewClosing());

    m_boxes->queueAnswer(QMessageBox::Discard);
    QVERIFY(tabs()->removeCurrentView(false));
    QVERIFY(!guard);
    // Closing the last tab leaves an untitled one in its place.
    QCOMPARE(tabs()->count(), std::max(before - 1, 1));

    // A batch run has nobody to ask.
    m_boxes->clear();
    guard = addScenario(m_folder->path() + QStringLiteral("/batch.config"), true);
    m_app->gui()->setBatchMode(true);
    // Kept in a variable so that batch mode is off again before a failed check can leave the test.
    const bool closed = tabs()->removeCurrentView(false);
    m_app->gui()->setBatchMode(false);
    QVERIFY(closed);
    QVERIFY(!guard);
    QVERIFY(m_boxes->boxes().isEmpty());
}

void TestFileActions::refusedSaveSaysWhy()
{
    // A save the writer refused says why where Save was pressed: from the
    // menu, and from the close question, whose tab then stays. A batch run
    // shows no box.
    S3DVisualizerScenario *scenario = addScenario(m_folder->path() + QStringLiteral("/r.config"), true);
    QPointer<S3DVisualizerScenario> guard(scenario);
    m_writeResult = false;
    const QString reason = QStringLiteral("r.config was refused by the test writer.");

    QVERIFY(!m_app->slotSaveScenarioFile());
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().constFirst().icon, QMessageBox::Warning);
    QCOMPARE(m_boxes->boxes().constFirst().text,
             QStringLiteral("Scenario [r.config] was not saved completely.\n\n") + reason);

    m_boxes->clear();
    m_boxes->queueAnswer(QMessageBox::Save);
    QVERIFY(!tabs()->removeCurrentView(false));
    QVERIFY(guard);
    QVERIFY(scenario->isModified());
    // The first box is the close question, the second the warning with the writer's reason.
    QCOMPARE(m_boxes->boxes().size(), 2);
    QVERIFY(m_boxes->boxes().at(1).text.endsWith(reason));

    m_boxes->clear();
    m_app->gui()->setBatchMode(true);
    const bool saved = m_app->slotSaveScenarioFile();
    m_app->gui()->setBatchMode(false);
    QVERIFY(!saved);
    QVERIFY(m_boxes->boxes().isEmpty());
}

void TestFileActions::closeRefusedDuringBatchExperiment()
{
    S3DVisualizerScenario *scenario = addScenario(m_folder->path() + QStringLiteral("/b.config"), false);
    m_app->setBatchExperimentRunning(true);
    // The scenario has no changes, so the running experiment alone is what refuses the close.
    QVERIFY(!tabs()->removeCurrentView(true));
    QCOMPARE(m_app->indexOfScenario(scenario), 0);
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().constFirst().text,
             QStringLiteral("Scenario can't be closed as Batch Experiment is in progress."));
    QCOMPARE(m_boxes->boxes().constFirst().icon, QMessageBox::Critical);
    m_app->setBatchExperimentRunning(false);
}

void TestFileActions::closeAllSkipsRefusedViews()
{
    S3DVisualizerScenario *kept = addScenario(m_folder->path() + QStringLiteral("/kept.config"), true);
    addScenario(m_folder->path() + QStringLiteral("/gone.config"), false);
    addScenario(QStringLiteral("untitled_2"), false);
    // One answer is enough, since only the first scenario has changes to ask about.
    m_boxes->queueAnswer(QMessageBox::Cancel);
    m_app->slotCloseAllFiles();
    QCOMPARE(m_app->scenarios().size(), 1);
    QCOMPARE(m_app->scenarios().constFirst(), kept);
    // Just the kept tab: as one remains, no fresh untitled one is added.
    QCOMPARE(tabs()->count(), 1);
}

void TestFileActions::closeButtonState()
{
    QAction *close = m_app->guiLayout()->action(QStringLiteral("V3D.MN.close"));
    S3DVisualizerScenario *scenario = addScenario(QStringLiteral("untitled_1"), false);
    // Called by hand after each change, so this test covers the rule itself;
    // closeControlsFollowEveryFileAction covers the automatic updates.
    tabs()->updateCloseButton();
    QVERIFY(!close->isEnabled());
    QVERIFY(!tabs()->tabsClosable());
    scenario->setModified(true);
    tabs()->updateCloseButton();
    QVERIFY(close->isEnabled());
    scenario->setModified(false);
    // With two tabs the close is offered even though both scenarios are untitled and untouched.
    addScenario(QStringLiteral("untitled_2"), false);
    tabs()->updateCloseButton();
    QVERIFY(close->isEnabled());
    QVERIFY(tabs()->tabsClosable());
}

// The close controls as the user meets them, never brought up to date by
// hand: a lone tab can be closed unless it holds an untitled scenario
// nobody has touched.
void TestFileActions::closeControlsFollowEveryFileAction()
{
    QPushButton *button = tabs()->closeButton();
    QAction *close = m_app->guiLayout()->action(QStringLiteral("V3D.MN.close"));
    QAction *closeAll = m_app->guiLayout()->action(QStringLiteral("V3D.MN.File.CloseAll"));
    // "1111" when the button, the tabs' crosses, Close and Close All all
    // offer the close; "0000" when none does.
    const auto controls = [&]() {
        QString out;
        for (bool on : {button->isEnabled(), tabs()->tabsClosable(), close->isEnabled(), closeAll->isEnabled()})
            out += on ? u'1' : u'0';
        return out;
    };
    const QString on = QStringLiteral("1111");
    const QString off = QStringLiteral("0000");
    const QString folder = m_folder->path();

    m_app->slotNewScenarioFile();
    QCOMPARE(tabs()->count(), 1);
    QCOMPARE(controls(), off);
    // Switching the mode in enables every one of its actions first.
    m_manager->slotOpenCodeView();
    m_manager->slotOpen3DVisualizer();
    QCOMPARE(controls(), off);

    S3DVisualizerScenario *first = m_app->currentScenario();
    KelioTest::addDevice(first);
    QVERIFY(first->isModified());
    QCOMPARE(controls(), on);
    answerDialog(folder + QStringLiteral("/first"));
    QVERIFY(m_app->slotSaveFileAs());
    // From here on it is the name, not pending changes, that keeps the controls on.
    QVERIFY(!first->isUntitled() && !first->isModified());
    QCOMPARE(controls(), on);
    first->setModified(true);
    QVERIFY(m_app->slotSaveScenarioFile());
    QCOMPARE(controls(), on);

    // Closing the lone named scenario leaves a fresh untitled one.
    m_app->slotCloseCurrentFile();
    QCOMPARE(tabs()->count(), 1);
    QVERIFY(m_app->currentScenario()->isUntitledAndClean());
    QCOMPARE(controls(), off);
    // Saved under a name untouched, it is named all the same.
    answerDialog(folder + QStringLiteral("/second"));
    // The scenario has no changes, yet saving it under a name must still go through.
    QVERIFY(m_app->slotSaveFileAs());
    QCOMPARE(controls(), on);
}

void TestFileActions::defaultSceneIsNotClosed()
{
    S3DVisualizerScenario *scenario = addScenario(QStringLiteral("untitled_1"), false);
    tabs()->setTabText(0, QStringLiteral("Default Scene"));
    m_app->slotCloseCurrentFile();
    // Asks for this very scenario rather than the number of tabs, because a closed last tab is
    // replaced by a new one and the count would still be 1.
    QCOMPARE(m_app->indexOfScenario(scenario), 0);
    QVERIFY(!m_app->guiLayout()->action(QStringLiteral("V3D.MN.close"))->isEnabled());
    QVERIFY(!m_app->guiLayout()->action(QStringLiteral("V3D.MN.File.CloseAll"))->isEnabled());
}

// ---- printing ----------------------------------------------------------------------------

void TestFileActions::printNullImagePrintsNothing()
{
    addScenario(QStringLiteral("untitled_1"), false);
    QImage page(64, 64, QImage::Format_RGB32);
    page.fill(Qt::white);
    // QImage shares its data until one side is changed, so painting on the page leaves this copy
    // as it was.
    const QImage before = page;
    SVisualizerApp::setPrintTarget(&page);
    const bool printed = m_app->printCurrentView();
    // The target points at a local image, so it is cleared before the checks; a failed one would
    // return and leave the pointer dangling.
    SVisualizerApp::setPrintTarget(nullptr);
    QVERIFY(!printed);
    QCOMPARE(page, before);
}

void TestFileActions::printDrawsCurrentView()
{
    S3DVisualizerScenario *scenario = addScenario(QStringLiteral("untitled_1"), false);
    auto *split = qobject_cast<SSplitViewWidget *>(scenario->rootHierarchy()->splitView());
    auto *view = new QLabel;
    // Makes the label paint its palette's window colour, which gives the print a known solid red.
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, Qt::red);
    view->setPalette(palette);
    view->resize(20, 10);
    split->setView(SSplitViewWidget::Perspective, view);
    split->changeView(SSplitViewWidget::Perspective);
    // Sized again because being placed in the split view may have changed it, and the pixel checks
    // rely on 20 by 10.
    view->resize(20, 10);

    QImage page(64, 64, QImage::Format_RGB32);
    page.fill(Qt::white);
    SVisualizerApp::setPrintTarget(&page);
    const bool printed = m_app->printCurrentView();
    SVisualizerApp::setPrintTarget(nullptr);
    QVERIFY(printed);
    // Unscaled, at the page's origin.
    QCOMPARE(page.pixelColor(1, 1), QColor(Qt::red));
    QCOMPARE(page.pixelColor(40, 40), QColor(Qt::white));
}

// ---- opening --------------------------------------------------------------------------------

void TestFileActions::openMissingFile()
{
    const QString missing = m_folder->path() + QStringLiteral("/missing.config");
    answerDialog(missing);
    const QString lastBefore = m_app->lastScenarioPath();
    m_app->slotOpenScenarioFile();
    QCOMPARE(m_dialogCaptions, QStringList{QStringLiteral("Open File")});
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().constFirst().text, QStringLiteral("File %1 does not exist").arg(missing));
    // A file that isn't there must not change where the next dialog starts.
    QCOMPARE(m_app->lastScenarioPath(), lastBefore);
}

void TestFileActions::openTextFileInCodeViewer()
{
    const QString path = m_folder->path() + QStringLiteral("/notes.txt");
    {
        // The inner block closes the file at its end, so the text is on disk before the viewer
        // reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("some notes\n");
    }
    answerDialog(path);
    m_app->slotOpenScenarioFile();
    // The folder is remembered here, not the path of the text file.
    QCOMPARE(m_app->lastScenarioPath(), m_folder->path());
    SCodeViewApp *codeView = SCodeViewApp::existingInstance();
    QVERIFY(codeView && codeView->editor());
    SCustomTextEdit *page = codeView->editor()->currentTextEdit();
    QVERIFY(page);
    QCOMPARE(page->toPlainText(), QStringLiteral("some notes\n"));
    QCOMPARE(SCodeViewApp::recentFiles().value(0), path);
    QTabWidget *tabs = codeView->editor()->tabWidget();
    QCOMPARE(tabs->tabToolTip(tabs->currentIndex()), path);
    // The viewer outlives this test, so its page is closed and the visualizer mode brought back
    // for the tests that follow.
    QVERIFY(codeView->fileList()->closeAllFiles());
    m_manager->slotOpen3DVisualizer();
}

void TestFileActions::untitledTextEditorAsksToSave()
{
    S3DVisualizerScenario *scenario = addScenario(QStringLiteral("untitled_7"), true);
    m_boxes->queueAnswer(QMessageBox::Cancel);
    m_app->slotOpenScenarioInTextEditor();
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().constFirst().text,
             QStringLiteral("File [untitled_7] is not saved.\nSaving is required before you continue."));
    // Cancel stops before any save, so the scenario also keeps its untitled name.
    QVERIFY(m_writes.isEmpty());
    QCOMPARE(scenario->fileName(), QStringLiteral("untitled_7"));
}

// Supplies main, which creates the application object and runs the slots. The moc file is included
// below it because the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_MAIN(TestFileActions)
#include "tst_fileactions.moc"
