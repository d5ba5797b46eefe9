// The code viewer as a user meets it: opening, editing, saving and closing
// files in tabs, the recent list, files changed by other programs and the
// find bar.

#include "CodeView/SCVFileListView.h"
#include "CodeView/SCVSmartDB.h"
#include "CodeView/SCVTreeModelCompleter.h"
#include "CodeView/SCVTextFile.h"
#include "CodeView/SCodeViewApp.h"
#include "CodeView/SCustomTextEdit.h"
#include "CodeView/SCustomizedTextEditorWithFind.h"
#include "Framework/BUFApplication.h"
#include "Framework/BUFDialogSeam.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFUIFramework.h"
#include "Manager/BorvaleManagerApp.h"
#include "support/MainModeStandIn.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include <cstdio>

namespace {

using MainMode = KelioTest::MainModeStandIn;

// An unopenable file and an empty one both come back as an empty array, so a comparison against
// non-empty bytes also fails when the file is missing.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the file or cuts an existing one to nothing first. The bytes are on the disk when the
// call returns, because f closes as it leaves scope. A failing QVERIFY returns from this helper
// only: the test is marked failed, but its caller runs on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Another program at work on a watched file.
namespace Elsewhere {
// Writes in place: the path keeps leading to the same file on the disk, whereas replace below puts
// a different file under the path. A watcher can see the two quite differently, so externalRewrite
// tries both.
void rewrite(const QString &path, const QByteArray &bytes)
{
    writeBytes(path, bytes);
}
void remove(const QString &path)
{
    QVERIFY(QFile::remove(path));
}
// Writes a new file beside it and renames it over the old one, as many
// editors save.
void replace(const QString &path, const QByteArray &bytes)
{
    // The new file lies in the same folder, hence on the same file system, which a plain rename
    // needs.
    const QString fresh = path + QStringLiteral(".new");
    writeBytes(fresh, bytes);
    // The C function rather than QFile::rename, because the latter refuses to overwrite an
    // existing target.
    QVERIFY(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0);
}
} // namespace Elsewhere

} // namespace

// Drives one SCodeViewApp, registered once in initTestCase and shared by every test. What a test
// leaves behind in it would reach the next one, so init gives a new folder, empty queues and no
// recent list, and cleanup closes the files and brings the app back to the front. Message boxes
// end up in m_boxes and file or print dialogs in m_requests, so a test queues its answers first,
// calls a slot, then compares tabs, list, boxes and bytes on the disk.
class TestCodeView : public QObject
{
    Q_OBJECT

private:
    KelioTest::TemporaryHome m_home;
    // Holds the message boxes shown, with text and buttons, and answers them from a queue that
    // tests fill with queueAnswer before the action that raises the box.
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    // The folder of the running test. Assigning a new one in init deletes the previous folder with
    // its files, by which time cleanup has closed them.
    std::unique_ptr<QTemporaryDir> m_dir;
    // A second application to activate, so that the code viewer can be sent to the background, as
    // changesWaitForTheMode does.
    MainMode *m_main = nullptr;
    SCodeViewApp *m_app = nullptr;
    // The dialogs the code asked for, in order of asking, kept whether they were accepted or
    // cancelled.
    QList<BUFDialogSeam::Request> m_requests;
    // One entry per coming dialog, taken from the front. An empty queue and an empty entry both
    // leave the dialog unaccepted, so a test that queues nothing sees its dialogs cancelled.
    QList<QStringList> m_answers;

    SCustomizedTextEditorWithFind *editor() const { return m_app->editor(); }
    SCVFileListView *list() const { return m_app->fileList(); }
    // Looked up afresh on each call, so after a tab switch the same expression means another
    // editor.
    SCustomTextEdit *current() const { return editor()->currentTextEdit(); }
    // Writes the file into the test's folder and returns its path, without opening it in the
    // viewer. The default two lines are what many expected values below are built on, such as
    // "line one\nline two\n+" after an edit.
    QString file(const QString &name, const QByteArray &bytes = "line one\nline two\n")
    {
        const QString path = m_dir->path() + QLatin1Char('/') + name;
        writeBytes(path, bytes);
        return path;
    }
    // With no tab open the index is -1, for which QTabWidget returns an empty text.
    QString tabText() const { return editor()->tabWidget()->tabText(editor()->tabWidget()->currentIndex()); }
    QString entryText() const { return list()->currentItem() ? list()->currentItem()->text() : QString(); }
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const KelioTest::ShownBox &b : m_boxes->boxes())
            texts << b.text;
        return texts;
    }
    // Gives one digit per action in the order of fileActionNames, 1 for enabled. "11011" means
    // Close, CloseAll, SaveAs and Print are on while Save is off.
    QString enabledFileActions() const
    {
        QString s;
        for (const QString &name : SCodeViewApp::fileActionNames())
            s += m_app->guiLayout()->action(name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
    // A file in a folder of its own, which takeAway removes with the file:
    // writing there fails even for a user whom permissions do not stop.
    QString fileInOwnFolder(const QString &name)
    {
        // The result is ignored on purpose of reuse: mkdir returns false if the folder already
        // exists, and the file can be written there all the same.
        QDir(m_dir->path()).mkdir(QStringLiteral("own"));
        return file(QStringLiteral("own/") + name);
    }
    static void takeAway(const QString &path)
    {
        QVERIFY(QFile::remove(path));
        // rmdir removes empty folders only, so this fails if a test put a second file beside the
        // first.
        QVERIFY(QDir().rmdir(QFileInfo(path).absolutePath()));
    }
    // Appends at the end of the current tab's text. textCursor() hands out a copy, so the
    // insertion goes through the document and its undo stack without the editor's own cursor being
    // set. One undo() takes the inserted text back, which modifiedMarkerFollowsTheSavedText relies
    // on.
    void edit(const QString &text)
    {
        QTextCursor c = current()->textCursor();
        c.movePosition(QTextCursor::End);
        c.insertText(text);
    }

private slots:
    // Qt Test runs these slots in the order of declaration, with init and cleanup around each test
    // and, where a _data slot supplies rows, around each row. Every row therefore starts with its
    // own folder and no open files.
    void initTestCase();
    void init();
    void cleanup();
    void fileActionsAndEditMenu_data();
    void fileActionsAndEditMenu();
    void choosersStartInTheUsersFolders();
    void openingSeveralFiles();
    void openFileAlreadyOpen();
    void openedTextIsDrawn();
    void recentListKeepsFive();
    void recentListEntries_data();
    void recentListEntries();
    void recentEntryWhoseFileIsGone();
    void bytesSurviveSave_data();
    void bytesSurviveSave();
    void largeConfigOpensWhole();
    void modifiedMarkerFollowsTheSavedText();
    void unwritableFileStaysModified();
    void saveAsMovesEverything();
    void saveAsOntoOpenFiles();
    void closingModifiedTab_data();
    void closingModifiedTab();
    void closeAllStopsAtCancel();
    void exitCancelledKeepsRunning();
    void externalRewrite_data();
    void externalRewrite();
    void externalDeletion();
    void changesWaitForTheMode();
    void ownSaveRaisesNoQuestion();
    void findBar_data();
    void findBar();
    void cursorPositionLabel();
    void printingSharesPageSetup();
    void highlightSwitchFollowsTabs();
};

void TestCodeView::initTestCase()
{
    // Set before the framework starts, so that whatever reads the variable from then on finds the
    // staged installation.
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    // The recorder exists before any application code runs, so a box raised during start-up is met
    // by it as well.
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    BUFUIFramework *framework = BUFUIFramework::instance();
    framework->init();
    m_main = new MainMode;
    m_main->registerApp();
    m_app = SCodeViewApp::instance();
    m_app->registerApp();
    framework->activateApp(m_app);
    QVERIFY(m_app->name().contains(QLatin1String("File Editor")));
    QVERIFY(list());
    QVERIFY(editor());
    // Stands in for the user at every file, page setup and print dialog. It notes the request
    // first, then answers from m_answers, so a test can inspect a dialog even when it was
    // cancelled.
    BUFDialogSeam::setAnswerer([this](const BUFDialogSeam::Request &request) {
        m_requests << request;
        BUFDialogSeam::Answer answer;
        if (!m_answers.isEmpty()) {
            answer.paths = m_answers.takeFirst();
            // An empty list of paths is a cancel, never an accepted dialog without a file.
            answer.accepted = !answer.paths.isEmpty();
        }
        return answer;
    });
}

void TestCodeView::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_boxes->clear();
    m_requests.clear();
    m_answers.clear();
    // The recent list is stored outside m_dir, so a new folder does not reset it. Left in place,
    // it would carry the last test's paths into this one.
    QFile::remove(BorvaleManagerApp::userFilePath(QStringLiteral("CVRecentFiles.txt")));
}

void TestCodeView::cleanup()
{
    // Whatever a test left open goes without questions.
    for (SCustomTextEdit *e : editor()->textEdits())
        e->setModifiedState(false);
    // Has to follow the loop above: a tab still marked modified would raise the save question, and
    // a Cancel there makes closing stop half way.
    QVERIFY(list()->closeAllFiles());
    // A test may end with the other application in front or with this one closed, as
    // exitCancelledKeepsRunning does. The next test expects the code viewer active.
    BUFUIFramework::instance()->activateApp(m_app);
}

void TestCodeView::fileActionsAndEditMenu_data()
{
    // 0 opens nothing, 1 opens a file, 2 opens it and changes it. Save is the one action that
    // tells 1 from 2.
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("actions"); // Close, CloseAll, Save, SaveAs, Print
    QTest::addColumn<bool>("editEnabled");
    QTest::newRow("nothing open") << 0 << "00000" << false;
    QTest::newRow("open") << 1 << "11011" << true;
    QTest::newRow("modified") << 2 << "11111" << true;
}

void TestCodeView::fileActionsAndEditMenu()
{
    QFETCH(int, state);
    if (state >= 1)
        m_app->openFile(file(QStringLiteral("a.txt")));
    if (state == 2)
        edit(QStringLiteral("more"));
    m_app->activate();
    QTEST(enabledFileActions(), "actions");
    QMenu menu;
    // The menu starts empty and the application fills it on request, so its entries show the state
    // at this moment.
    m_app->updateDynamicMenu(QStringLiteral("CodeView.MN.EditMenu"), &menu);
    QStringList texts;
    bool anyEnabled = false;
    for (QAction *a : menu.actions()) {
        if (!a->isSeparator()) {
            texts << a->text();
            anyEnabled = anyEnabled || a->isEnabled();
        }
    }
    QVERIFY(texts.join(QLatin1Char('|')).contains(QLatin1String("Select All")));
    QVERIFY(texts.join(QLatin1Char('|')).contains(QLatin1String("Paste")));
    QFETCH(bool, editEnabled);
    // One enabled entry is enough for true, while false demands that every entry other than a
    // separator is disabled.
    QCOMPARE(anyEnabled, editEnabled);
}

void TestCodeView::choosersStartInTheUsersFolders()
{
    // Before any folder was chosen: the user's own scenario folder, made
    // for the purpose; then the open file's folder. A folder, never a name.
    const QString own = QDir::homePath() + QStringLiteral("/.kelioUserDir/kelio_5_1/scenarios/user");
    // Removed beforehand so that the isDir check further down can succeed only if asking for the
    // chooser made the folder again.
    QDir(own).removeRecursively();
    // No answers are queued in this test, so all three dialogs are cancelled. Nothing is opened or
    // written by them, and the folder each one proposes is what counts.
    m_app->slotOpenTextFile();
    const QString path = fileInOwnFolder(QStringLiteral("a.txt"));
    m_app->openFile(path);
    m_app->slotSaveFileAs();
    // A file of the installation: its copy goes to the user's folder.
    m_app->openFile(KelioTest::stageDir() + QStringLiteral("/scenarios/batch-demo/batch-demo.config"));
    m_app->slotSaveFileAs();
    QCOMPARE(m_requests.size(), 3);
    QCOMPARE(m_requests.at(0).folder, own);
    QVERIFY(QFileInfo(own).isDir());
    // The open file lies in "own" below the test folder, so the proposal must follow the file and
    // not the folder used before.
    QCOMPARE(m_requests.at(1).folder, QFileInfo(path).absolutePath());
    QCOMPARE(m_requests.at(2).folder, own);
    for (const BUFDialogSeam::Request &request : std::as_const(m_requests))
        QVERIFY2(!request.folder.startsWith(KelioTest::stageDir()), qPrintable(request.folder));
}

void TestCodeView::openingSeveralFiles()
{
    const QString a = file(QStringLiteral("a.txt"));
    const QString b = file(QStringLiteral("b.txt"));
    const QString gone1 = m_dir->path() + QStringLiteral("/gone1.txt");
    const QString gone2 = m_dir->path() + QStringLiteral("/gone2.txt");
    // A single accepted dialog with four paths, the missing ones mixed in between the good ones,
    // so a failure must not stop the files after it from opening.
    m_answers << QStringList{a, gone1, b, gone2};
    m_app->slotOpenTextFile();
    QCOMPARE(m_requests.size(), 1);
    QCOMPARE(m_requests.first().caption, QStringLiteral("Open Text Files"));
    QCOMPARE(m_requests.first().kind, BUFDialogSeam::Kind::OpenFiles);
    QCOMPARE(list()->openFilePaths(), (QStringList{a, b}));
    QCOMPARE(editor()->tabWidget()->count(), 2);
    QCOMPARE(current()->filePath(), b);
    // The missing files are gathered into one box, joined by a comma, instead of one box each.
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("Error opening File(s) %1,%2!").arg(gone1, gone2)});
    // Newest first: b was opened after a. The two missing files do not enter the list.
    QCOMPARE(SCodeViewApp::recentFiles(), (QStringList{b, a}));
    QCOMPARE(m_app->defaultFolder(), m_dir->path());
    QCOMPARE(list()->watchedFiles().size(), 2);
}

// What the user sees: the opened text drawn in the tab, not only held in
// its document.
void TestCodeView::openedTextIsDrawn()
{
    m_app->openFile(file(QStringLiteral("drawn.txt"), "MMMMMMMMMMMMMMMMMMMM\nMMMMMMMMMMMMMMMMMMMM\n"));
    // A fixed size makes the viewport large enough for the area of 200 by 40 pixels that is
    // counted below.
    current()->resize(400, 300);
    const QImage image = current()->viewport()->grab().toImage();
    // Two short lines of text do not reach the bottom right corner, so that pixel gives the
    // background colour whatever the palette.
    const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
    int inked = 0;
    for (int y = 0; y < 40 && y < image.height(); ++y)
        for (int x = 0; x < 200 && x < image.width(); ++x)
            inked += image.pixel(x, y) != background;
    // A text cursor one pixel wide would colour at most 40 pixels in the 40 rows counted, so more
    // than 50 means that letters were painted.
    QVERIFY2(inked > 50, "the text is not drawn");
}

void TestCodeView::openFileAlreadyOpen()
{
    const QString a = file(QStringLiteral("a.txt"));
    const QString b = file(QStringLiteral("b.txt"));
    m_app->openFile(a);
    m_app->openFile(b);
    // The second opening of a brings its tab to the front and adds none, hence two tabs and row 0.
    m_app->openFile(a);
    QCOMPARE(editor()->tabWidget()->count(), 2);
    QCOMPARE(current()->filePath(), a);
    QCOMPARE(list()->currentRow(), 0);
    // Selecting an open file does not move it in the recent list.
    QCOMPARE(SCodeViewApp::recentFiles(), (QStringList{b, a}));
    // Letter case counts: another text of the path is another file.
    const QString upper = m_dir->path() + QStringLiteral("/A.txt");
    // On a file system that ignores letter case A.txt already exists and the link cannot be made,
    // so the check is skipped there.
    if (QFile::link(a, upper)) {
        m_app->openFile(upper);
        // The link leads to the same file as a.txt, yet gets a tab of its own: paths are compared
        // as text, not by where they lead.
        QCOMPARE(editor()->tabWidget()->count(), 3);
    }
}

void TestCodeView::recentListKeepsFive()
{
    QStringList opened;
    for (int i = 1; i <= 6; ++i) {
        // Prepending keeps opened in the order of the recent list, newest first: f6, f5, f4, f3,
        // f2, f1.
        opened.prepend(file(QStringLiteral("f%1.txt").arg(i)));
        m_app->openFile(opened.first());
    }
    // Five of the six remain, f6 to f2; f1, the oldest, has dropped out.
    QCOMPARE(SCodeViewApp::recentFiles(), opened.mid(0, 5));
    // A file named in the list but not open moves to the top, once.
    m_app->slotCloseAllFiles();
    // Index 3 is f3. The tabs were closed first because selecting a file that is still open leaves
    // the list alone. The list turns from f6 f5 f4 f3 f2 into f3 f6 f5 f4 f2.
    m_app->openFile(opened.at(3));
    QCOMPARE(SCodeViewApp::recentFiles(),
             (QStringList{opened.at(3), opened.at(0), opened.at(1), opened.at(2), opened.at(4)}));
    QMenu menu;
    m_app->updateDynamicMenu(QStringLiteral("CodeView.MN.File.OpenRecentMenu"), &menu);
    QCOMPARE(menu.actions().size(), 5);
    QCOMPARE(menu.actions().first()->text(), opened.at(3));
}

void TestCodeView::recentListEntries_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QStringList>("after");
    const QString cwd = QDir::currentPath();
    // Entries match as whole lines with letter case. Adding "/a/b.txt" takes out just its own old
    // line and puts it on top; the longer "/a/b.txt.bak" and the "/a/B.txt" keep their order.
    QTest::newRow("add keeps unrelated longer and other-case entries")
        << QStringList{"/a/B.txt", "/a/b.txt.bak", "/a/b.txt"} << "/a/b.txt" << QString()
        << QStringList{"/a/b.txt", "/a/B.txt", "/a/b.txt.bak"};
    QTest::newRow("remove whole lines only")
        << QStringList{"/a/b.txt", "/a/b.txt.bak", "/A/b.txt"} << QString() << "/a/b.txt"
        << QStringList{"/a/b.txt.bak", "/A/b.txt"};
    QTest::newRow("backslashes stored as slashes") << QStringList{} << "/a\\b\\c.txt" << QString()
                                                  << QStringList{"/a/b/c.txt"};
    QTest::newRow("relative path under the working folder")
        << QStringList{} << "sub/x.txt" << QString() << QStringList{cwd + "/x.txt"};
    // The new entry goes on top and the last one, "/5", falls off.
    QTest::newRow("six become five") << QStringList{"/1", "/2", "/3", "/4", "/5"} << "/6" << QString()
                                     << QStringList{"/6", "/1", "/2", "/3", "/4"};
}

void TestCodeView::recentListEntries()
{
    QFETCH(QStringList, before);
    QFETCH(QString, added);
    QFETCH(QString, removed);
    // The list is put straight into the file on the disk, without telling the application, so the
    // calls below must read it from there to arrive at the expected entries.
    writeBytes(BorvaleManagerApp::userFilePath(QStringLiteral("CVRecentFiles.txt")),
               SCVRecentFiles::serialise(before));
    // An empty string in a row means that this step is left out.
    if (!added.isEmpty())
        m_app->addRecentFile(added);
    if (!removed.isEmpty())
        m_app->removeRecentFile(removed);
    QTEST(SCodeViewApp::recentFiles(), "after");
    // Every row, whether it adds or removes, must leave a file whose last line is ended.
    QVERIFY(readBytes(BorvaleManagerApp::userFilePath(QStringLiteral("CVRecentFiles.txt"))).endsWith('\n'));
}

void TestCodeView::recentEntryWhoseFileIsGone()
{
    const QString gone = m_dir->path() + QStringLiteral("/gone.txt");
    const QString kept = file(QStringLiteral("kept.txt"));
    m_app->addRecentFile(kept);
    // Added after kept, so the missing file is the first menu entry, which is the index 0 passed
    // below.
    m_app->addRecentFile(gone);
    m_app->processDynamicMenuChoice(QStringLiteral("CodeView.MN.File.OpenRecentMenu"), 0, gone);
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("File %1 does not exist").arg(gone)});
    // Choosing the entry reports the missing file and also drops it from the list, while its
    // neighbour stays.
    QCOMPARE(SCodeViewApp::recentFiles(), QStringList{kept});
    QCOMPARE(editor()->tabWidget()->count(), 0);
}

void TestCodeView::bytesSurviveSave_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("afterEdit");
    // The literal is split before "e" because a hex escape takes in every hex digit that follows:
    // \x9fe would be read as one number.
    QTest::newRow("UTF-8") << QByteArray("Gr\xc3\xbc\xc3\x9f" "e\nzwei\n") << QStringLiteral("Grüße\nzwei\n")
                           << QByteArray("Gr\xc3\xbc\xc3\x9f" "e\nzwei\n\xc3\xa9");
    // 0xE9 would start a UTF-8 sequence of three bytes, but "x" follows after 0xA0, so the bytes
    // are not UTF-8 and are read as Latin-1. The file keeps that encoding: the é typed later is
    // saved as the one byte 0xE9, not as C3 A9.
    QTest::newRow("Latin-1") << QByteArray("caf\xe9\xa0x\n") << QStringLiteral("café\u00a0x\n")
                             << QByteArray("caf\xe9\xa0x\n\xe9");
    // 0xC3 announces a second byte that never comes. The whole file is then read as Latin-1, where
    // it shows as Ã, and no byte is lost on saving.
    QTest::newRow("UTF-8 cut off at the end") << QByteArray("ab\xc3") << QStringLiteral("ab\u00c3")
                                              << QByteArray("ab\xc3\xe9");
    // The editor holds plain line feeds and the save puts the carriage returns back. Pure ASCII
    // text counts as UTF-8, so the added é takes two bytes.
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringLiteral("a\nb\n")
                           << QByteArray("a\r\nb\r\n\xc3\xa9");
    // The mark stays in the text as the character U+FEFF, which is how it finds its way back to
    // the start of the file.
    QTest::newRow("byte-order mark kept") << QByteArray("\xef\xbb\xbfk v\n") << QStringLiteral("\ufeffk v\n")
                                          << QByteArray("\xef\xbb\xbfk v\n\xc3\xa9");
    QTest::newRow("no final line feed") << QByteArray("a\nb") << QStringLiteral("a\nb")
                                        << QByteArray("a\nb\xc3\xa9");
}

void TestCodeView::bytesSurviveSave()
{
    QFETCH(QByteArray, bytes);
    const QString path = file(QStringLiteral("t.txt"), bytes);
    m_app->openFile(path);
    // fileText() and not toPlainText(), since Qt's plain text turns the no-break space of the
    // Latin-1 row into an ordinary space.
    QTEST(current()->fileText(), "shown");
    // Marks an untouched text as modified so that there is something to save. The bytes must then
    // come back exactly as they were read.
    current()->setModifiedState(true);
    m_app->slotSaveFile();
    QCOMPARE(readBytes(path), bytes);
    edit(QStringLiteral("é"));
    m_app->slotSaveFile();
    QTEST(readBytes(path), "afterEdit");
    QVERIFY(!current()->isModified());
}

void TestCodeView::largeConfigOpensWhole()
{
    QByteArray bytes;
    for (int i = 0; i < 100000; ++i)
        bytes += "[" + QByteArray::number(i) + "] MAC-PROTOCOL CSMA # line " + QByteArray::number(i) + "\n";
    const QString path = file(QStringLiteral("big.config"), bytes);
    m_app->openFile(path);
    // 100000 lines make 100001 blocks, because the text after the last line feed is an empty block
    // of its own.
    QCOMPARE(current()->document()->blockCount(), 100001);
    // Blocks count from 0, so number 99999 is the last line with text. Each line carries its
    // number, so a lost or shifted line shows here.
    QCOMPARE(current()->document()->findBlockByNumber(99999).text(),
             QStringLiteral("[99999] MAC-PROTOCOL CSMA # line 99999"));
    QVERIFY(!current()->isModified());
    current()->setModifiedState(true);
    m_app->slotSaveFile();
    QCOMPARE(readBytes(path), bytes);
}

void TestCodeView::modifiedMarkerFollowsTheSavedText()
{
    const QString path = file(QStringLiteral("name.txt"));
    m_app->openFile(path);
    QCOMPARE(tabText(), QStringLiteral("name.txt"));
    edit(QStringLiteral("x"));
    QCOMPARE(tabText(), QStringLiteral("name.txt*"));
    QCOMPARE(entryText(), QStringLiteral("name.txt*"));
    // Undo back to the text on the disk: nothing left to save.
    current()->undo();
    QCOMPARE(current()->toPlainText(), QStringLiteral("line one\nline two\n"));
    QCOMPARE(tabText(), QStringLiteral("name.txt"));
    QCOMPARE(entryText(), QStringLiteral("name.txt"));
    edit(QStringLiteral("y"));
    QVERIFY(m_app->guiLayout()->action(QStringLiteral("CodeView.MN.File.Save"))->isEnabled());
    m_app->slotSaveFile();
    // The x was undone before y was typed, so only y reaches the disk.
    QCOMPARE(readBytes(path), QByteArray("line one\nline two\ny"));
    QCOMPARE(tabText(), QStringLiteral("name.txt"));
    QCOMPARE(entryText(), QStringLiteral("name.txt"));
    // Save is off again once the text equals what is on the disk.
    QCOMPARE(enabledFileActions(), QStringLiteral("11011"));
    // After the save, undo leaves the saved text and redo comes back to it.
    current()->undo();
    // The marker depends on the distance from the saved state, not on whether undo is possible:
    // one step back from the save is a change, and redo returns to the saved text.
    QCOMPARE(tabText(), QStringLiteral("name.txt*"));
    QVERIFY(current()->isModified());
    current()->redo();
    QCOMPARE(tabText(), QStringLiteral("name.txt"));
    QVERIFY(!current()->isModified());
    // A change kept from elsewhere stays marked through undo and redo.
    current()->setModifiedState(true);
    edit(QStringLiteral("z"));
    current()->undo();
    // The text is again the one last saved, but the state set by hand outranks that comparison.
    // Without this rule an undo could hide that the disk holds something else.
    QCOMPARE(tabText(), QStringLiteral("name.txt*"));
}

void TestCodeView::unwritableFileStaysModified()
{
    const QString path = fileInOwnFolder(QStringLiteral("ro.txt"));
    m_app->openFile(path);
    edit(QStringLiteral("lost?"));
    // With its folder gone the file cannot be created again, so the coming save fails.
    takeAway(path);
    m_app->slotSaveFile(); // the Save As dialog is cancelled
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("Cannot create/modify [%1]:Access is denied\nMake sure the disk "
                                                    "is not full or write-protected.")
                                         .arg(path)});
    QCOMPARE(m_requests.size(), 1);
    QCOMPARE(m_requests.first().caption, QStringLiteral("Save File As"));
    // After a failed save and a cancelled Save As nothing may look saved: flag, path, tab and list
    // entry all stay as before.
    QVERIFY(current()->isModified());
    QCOMPARE(current()->filePath(), path);
    QCOMPARE(tabText(), QStringLiteral("ro.txt*"));
    QCOMPARE(entryText(), QStringLiteral("ro.txt*"));
    // Save As offered after the failure moves the text to a writable file.
    const QString rescue = m_dir->path() + QStringLiteral("/rescue.txt");
    m_answers << QStringList{rescue};
    // Fails on the old path once more, but now an answer is queued, so the text moves on to
    // rescue.txt.
    m_app->slotSaveFile();
    QCOMPARE(current()->filePath(), rescue);
    QCOMPARE(list()->openFilePaths(), QStringList{rescue});
    QCOMPARE(readBytes(rescue), QByteArray("line one\nline two\nlost?"));
    QVERIFY(!current()->isModified());
}

void TestCodeView::saveAsMovesEverything()
{
    const QString old = file(QStringLiteral("old.txt"));
    m_app->openFile(old);
    edit(QStringLiteral("z"));
    const QString target = m_dir->path() + QStringLiteral("/new.txt");
    m_answers << QStringList{target};
    m_app->slotSaveFileAs();
    QCOMPARE(readBytes(target), QByteArray("line one\nline two\nz"));
    // The edit goes to the new file only; the old one keeps its bytes.
    QCOMPARE(readBytes(old), QByteArray("line one\nline two\n"));
    QCOMPARE(current()->filePath(), target);
    QCOMPARE(tabText(), QStringLiteral("new.txt"));
    QCOMPARE(entryText(), QStringLiteral("new.txt"));
    QCOMPARE(list()->currentItem()->toolTip(), target);
    // The old path is no longer watched, so later changes to it raise no question about this tab.
    QCOMPARE(list()->watchedFiles(), QStringList{target});
    QCOMPARE(SCodeViewApp::recentFiles(), (QStringList{target, old}));
}

void TestCodeView::saveAsOntoOpenFiles()
{
    const QString a = file(QStringLiteral("a.txt"));
    const QString b = file(QStringLiteral("b.txt"), "bee\n");
    m_app->openFile(a);
    m_app->openFile(b);
    // Changes b, the file opened last and therefore the current tab.
    edit(QStringLiteral("!"));
    m_answers << QStringList{a};
    m_app->slotSaveFileAs();
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("File '%1' is already open for editing. Please close this file "
                                                    "before trying to overwrite it.")
                                         .arg(a)});
    QCOMPARE(readBytes(a), QByteArray("line one\nline two\n"));
    // The refused Save As leaves b unsaved and a untouched on the disk.
    QVERIFY(current()->isModified());
    m_boxes->clear();
    // Its own path is no conflict, although it too is open: the save goes through without a box
    // and adds no second entry to the list.
    m_answers << QStringList{b};
    m_app->slotSaveFileAs();
    QVERIFY(m_boxes->boxes().isEmpty());
    QCOMPARE(readBytes(b), QByteArray("bee\n!"));
    QCOMPARE(list()->openFilePaths(), (QStringList{a, b}));
}

void TestCodeView::closingModifiedTab_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QByteArray>("onDisk");
    // Only Save changes the disk. Discard and Cancel leave the same bytes there and differ in
    // whether the tab goes.
    QTest::newRow("Save") << int(QMessageBox::Save) << true << QByteArray("line one\nline two\n+");
    QTest::newRow("Discard") << int(QMessageBox::Discard) << true << QByteArray("line one\nline two\n");
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << false << QByteArray("line one\nline two\n");
}

void TestCodeView::closingModifiedTab()
{
    QFETCH(int, answer);
    const QString path = file(QStringLiteral("c.txt"));
    m_app->openFile(path);
    edit(QStringLiteral("+"));
    // Queued before the call, because the question is put and answered inside slotCloseFile.
    m_boxes->queueAnswer(answer);
    m_app->slotCloseFile();
    QCOMPARE(boxTexts(), QStringList{m_app->name()
                                     + QStringLiteral(": File [%1] is not saved.\nSaving is recommended before you "
                                                      "continue.")
                                           .arg(path)});
    QCOMPARE(m_boxes->boxes().first().buttons.size(), 3);
    QFETCH(bool, closed);
    QCOMPARE(editor()->tabWidget()->count(), closed ? 0 : 1);
    QCOMPARE(list()->count(), closed ? 0 : 1);
    QTEST(readBytes(path), "onDisk");
    if (closed)
        QCOMPARE(enabledFileActions(), QStringLiteral("00000"));
    else
        QCOMPARE(current()->toPlainText(), QStringLiteral("line one\nline two\n+"));
}

void TestCodeView::closeAllStopsAtCancel()
{
    const QString a = file(QStringLiteral("a.txt"));
    const QString b = file(QStringLiteral("b.txt"));
    const QString c = file(QStringLiteral("c.txt"));
    m_app->openFile(a);
    m_app->openFile(b);
    edit(QStringLiteral("unsaved"));
    m_app->openFile(c);
    m_boxes->queueAnswer(QMessageBox::Cancel);
    m_app->slotCloseAllFiles();
    // Files close in the order of the list: a goes, the Cancel for b ends the run, and c is never
    // reached.
    QCOMPARE(list()->openFilePaths(), (QStringList{b, c}));
    QCOMPARE(editor()->tabWidget()->count(), 2);
    // The file in question is brought to the front, though c was opened last.
    QCOMPARE(current()->filePath(), b);
}

void TestCodeView::exitCancelledKeepsRunning()
{
    const QString a = fileInOwnFolder(QStringLiteral("a.txt"));
    m_app->openFile(a);
    edit(QStringLiteral("unsaved"));
    m_boxes->queueAnswer(QMessageBox::Cancel);
    // close() returns true even though the user cancelled, so isClosed() is what tells whether the
    // application really closed.
    QVERIFY(m_app->close());
    QVERIFY(!m_app->isClosed());
    QCOMPARE(editor()->tabWidget()->count(), 1);
    // A Save that fails and whose Save As is cancelled keeps the tab too.
    takeAway(a);
    // Save fails because the folder is gone, and the Save As that follows finds no queued answer
    // and is cancelled. Closing now would lose the text.
    m_boxes->queueAnswer(QMessageBox::Save);
    m_app->close();
    QVERIFY(!m_app->isClosed());
    QCOMPARE(editor()->tabWidget()->count(), 1);
    QVERIFY(current()->isModified());
    m_boxes->queueAnswer(QMessageBox::Discard);
    m_app->close();
    QVERIFY(m_app->isClosed());
    QCOMPARE(editor()->tabWidget()->count(), 0);
}

void TestCodeView::externalRewrite_data()
{
    QTest::addColumn<bool>("replace");
    QTest::addColumn<bool>("modifiedBefore");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tab");
    QTest::newRow("rewritten, Yes") << false << false << int(QMessageBox::Yes) << "new\n" << "w.txt";
    // After No the editor keeps its old text and shows no star, although the disk now holds
    // something else.
    QTest::newRow("rewritten, No") << false << false << int(QMessageBox::No) << "line one\nline two\n" << "w.txt";
    QTest::newRow("rewritten, No, was modified") << false << true << int(QMessageBox::No)
                                                 << "line one\nline two\n!" << "w.txt*";
    QTest::newRow("replaced by rename, Yes") << true << false << int(QMessageBox::Yes) << "new\n" << "w.txt";
}

void TestCodeView::externalRewrite()
{
    QFETCH(bool, replace);
    QFETCH(bool, modifiedBefore);
    QFETCH(int, answer);
    const QString path = file(QStringLiteral("w.txt"));
    m_app->openFile(path);
    if (modifiedBefore)
        edit(QStringLiteral("!"));
    // Queued before the file is touched, because the box appears as soon as the event loop
    // delivers the change.
    m_boxes->queueAnswer(answer);
    if (replace)
        Elsewhere::replace(path, "new\n");
    else
        Elsewhere::rewrite(path, "new\n");
    // Keeps the event loop running until the notice arrives, or fails after a time limit. A plain
    // comparison would look too early.
    QTRY_COMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(boxTexts().first(), QStringLiteral("Another application has updated file '%1'.\n Reload it?").arg(path));
    QTEST(current()->toPlainText(), "text");
    QTEST(tabText(), "tab");
    QTEST(entryText(), "tab");
    // The path stays watched, also after a rename replaced the file.
    QCOMPARE(list()->watchedFiles(), QStringList{path});
    m_boxes->clear();
    m_boxes->queueAnswer(QMessageBox::No);
    // A second change must raise a second question. After the rename the path leads to a different
    // file than the one first opened, so the watch has to have been renewed.
    Elsewhere::rewrite(path, "again\n");
    QTRY_COMPARE(m_boxes->boxes().size(), 1);
}

void TestCodeView::externalDeletion()
{
    const QString path = file(QStringLiteral("d.txt"));
    m_app->openFile(path);
    // Two questions follow a deletion. Here the first is answered Yes and the second, which says
    // that the file is deleted, No, and that keeps the tab.
    m_boxes->queueAnswer(QMessageBox::Yes);
    m_boxes->queueAnswer(QMessageBox::No);
    Elsewhere::remove(path);
    QTRY_COMPARE(m_boxes->boxes().size(), 2);
    QVERIFY(boxTexts().at(1).startsWith(QStringLiteral("File [%1] is deleted from the disk!!").arg(path)));
    // Starred although nobody typed: the editor now holds the only copy of the text.
    QCOMPARE(tabText(), QStringLiteral("d.txt*"));
    m_app->slotSaveFile();
    // Saving creates the file anew with the text kept in the tab.
    QCOMPARE(readBytes(path), QByteArray("line one\nline two\n"));
    QCOMPARE(tabText(), QStringLiteral("d.txt"));

    // Yes twice closes the tab.
    m_boxes->clear();
    m_boxes->queueAnswer(QMessageBox::Yes);
    m_boxes->queueAnswer(QMessageBox::Yes);
    // That this second deletion is noticed shows that the recreated file is watched again.
    Elsewhere::remove(path);
    QTRY_COMPARE(editor()->tabWidget()->count(), 0);
    QCOMPARE(list()->count(), 0);
}

void TestCodeView::changesWaitForTheMode()
{
    const QString path = file(QStringLiteral("p.txt"));
    m_app->openFile(path);
    BUFUIFramework::instance()->activateApp(m_main);
    Elsewhere::rewrite(path, "one\n");
    // With another application in front the change is noted in the list and no box is shown.
    QTRY_COMPARE(list()->pendingChanges(), QStringList{path});
    Elsewhere::rewrite(path, "two\n");
    // Gives the second notice time to arrive; a check straight away would pass even if a box were
    // about to appear.
    QTest::qWait(50);
    QVERIFY(m_boxes->boxes().isEmpty());
    m_boxes->queueAnswer(QMessageBox::Yes);
    BUFUIFramework::instance()->activateApp(m_app);
    // Asked during the activation itself, so no waiting is needed. Two changes to one file make
    // one question.
    QCOMPARE(m_boxes->boxes().size(), 1);
    // The reload reads the file as it is when the question is answered, so "one" is never seen.
    QCOMPARE(current()->toPlainText(), QStringLiteral("two\n"));
    QVERIFY(list()->pendingChanges().isEmpty());
}

void TestCodeView::ownSaveRaisesNoQuestion()
{
    const QString path = file(QStringLiteral("own.txt"));
    m_app->openFile(path);
    edit(QStringLiteral("mine"));
    m_app->slotSaveFile();
    // A notice about the application's own write would come through the event loop, so the test
    // has to let it run before it can say that none led to a question.
    QTest::qWait(100);
    QVERIFY(m_boxes->boxes().isEmpty());
    QVERIFY(list()->pendingChanges().isEmpty());
    QCOMPARE(list()->watchedFiles(), QStringList{path});
}

void TestCodeView::findBar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("wholeWords");
    // The cursor column takes effect only in rows with a "c" step; in the others its value is not
    // used.
    QTest::addColumn<QString>("steps"); // t = typed, c = cursor placed, n = Next, p = Previous
    // -1 means that no match is expected, and the selection is then not looked at.
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<bool>("red");
    // Document: "abc ABC xabc\nabc\n": abc at 0, ABC at 4, xabc at 8, abc at 13
    QTest::newRow("typed from top") << "abc" << 14 << false << false << "t" << 0 << false;
    QTest::newRow("not found") << "zzz" << 0 << false << false << "t" << -1 << true;
    QTest::newRow("case sensitive skips ABC") << "ABC" << 0 << true << false << "t" << 4 << false;
    QTest::newRow("case sensitive misses") << "Abc" << 0 << true << false << "t" << -1 << true;
    // Typing selects 0, the first Next goes to ABC at 4, since case is ignored, and the second
    // passes over xabc to 13.
    QTest::newRow("whole words skip xabc") << "abc" << 5 << false << true << "tnn" << 13 << false;
    QTest::newRow("whole word ab finds nothing") << "ab" << 0 << false << true << "t" << -1 << true;
    // Typing selects 0, then the cursor is put at 5, inside ABC. The next match from there is the
    // abc within xabc, at 9.
    QTest::newRow("next from cursor") << "abc" << 5 << false << false << "tcn" << 9 << false;
    // The matches run 0, 4, 9, 13, and the fourth Next comes round to 0.
    QTest::newRow("next wraps to first") << "abc" << 0 << false << false << "tnnnn" << 0 << false;
    QTest::newRow("previous wraps to last") << "abc" << 0 << false << false << "tp" << 13 << false;
    // With one match, wrapping in either direction lands on it again.
    QTest::newRow("single match both ways") << "xabc" << 0 << false << false << "tnpn" << 8 << false;
    // Searching for nothing counts as a miss and turns the field red.
    QTest::newRow("next with empty field") << "" << 0 << false << false << "n" << -1 << true;
}

void TestCodeView::findBar()
{
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(QString, steps);
    m_app->openFile(file(QStringLiteral("f.txt"), "abc ABC xabc\nabc\n"));
    QFETCH(bool, caseSensitive);
    QFETCH(bool, wholeWords);
    // Set before the steps, because typing searches at once with the options as they stand.
    editor()->checkCase->setChecked(caseSensitive);
    editor()->checkWholeWords->setChecked(wholeWords);
    QVERIFY(editor()->findWidgetFrame->isEnabled());
    for (QChar step : steps) {
        // QLineEdit reports a change only if the text differs from the old one. The field is
        // cleared at the end of a row, so the next row's text counts as typed even when it is the
        // same word.
        if (step == QLatin1Char('t'))
            editor()->editFind->setText(text);
        else if (step == QLatin1Char('n'))
            editor()->slotFindNext();
        else if (step == QLatin1Char('c')) {
            QTextCursor c = current()->textCursor();
            c.setPosition(cursor);
            current()->setTextCursor(c);
        }
        else
            editor()->slotFindPrevious();
    }
    QFETCH(int, selectionStart);
    const QTextCursor result = current()->textCursor();
    if (selectionStart >= 0) {
        QVERIFY(result.hasSelection());
        QCOMPARE(result.selectionStart(), selectionStart);
        QCOMPARE(result.selectedText().size(), text.size());
    }
    QFETCH(bool, red);
    const QColor base = editor()->editFind->palette().color(QPalette::Base);
    // Red after a miss and white after a match, judged by the last search of the row.
    QCOMPARE(base, red ? QColor(200, 10, 10) : QColor(255, 255, 255));
    // Erasing the text keeps the colour until the next search.
    editor()->editFind->clear();
    QCOMPARE(editor()->editFind->palette().color(QPalette::Base), base);
    // The find bar belongs to the shared editor, so options left on would alter later searches.
    editor()->checkCase->setChecked(false);
    editor()->checkWholeWords->setChecked(false);
}

void TestCodeView::cursorPositionLabel()
{
    m_app->openFile(file(QStringLiteral("pos.txt"), "ab\ncdef\n"));
    QTextCursor c = current()->textCursor();
    // Moves away from 0 first, so that going back to 0 is a real move and the label is set by it.
    c.setPosition(1);
    current()->setTextCursor(c);
    c.setPosition(0);
    current()->setTextCursor(c);
    QCOMPARE(editor()->label_2->text(), QStringLiteral("1:1"));
    // The second line starts at position 3, after "ab" and its line feed, so 6 is its fourth
    // character. Lines and columns count from 1.
    c.setPosition(6);
    current()->setTextCursor(c);
    QCOMPARE(editor()->label_2->text(), QStringLiteral("2:4"));
    // Back on a tab with a selected word, that word's first occurrence is
    // selected.
    c.setPosition(3);
    // KeepAnchor leaves the start at 3 and moves the other end to 5, which selects "cd".
    c.setPosition(5, QTextCursor::KeepAnchor);
    current()->setTextCursor(c);
    m_app->openFile(file(QStringLiteral("other.txt"), "cd cd\n"));
    editor()->tabWidget()->setCurrentIndex(0);
    QCOMPARE(current()->textCursor().selectedText(), QStringLiteral("cd"));
    // The other tab also contains "cd", at 0, so 3 shows that the search ran in the tab that came
    // back.
    QCOMPARE(current()->textCursor().selectionStart(), 3);
    QCOMPARE(list()->currentRow(), 0);
}

void TestCodeView::printingSharesPageSetup()
{
    m_app->slotPrint(); // nothing open: no dialog
    QVERIFY(m_requests.isEmpty());
    m_app->openFile(file(QStringLiteral("print.txt")));
    m_app->slotPageSetup();
    m_app->slotPrint();
    m_app->slotPrint();
    // One page setup and two prints; the call with nothing open added none.
    QCOMPARE(m_requests.size(), 3);
    QCOMPARE(m_requests.at(0).kind, BUFDialogSeam::Kind::PageSetup);
    QCOMPARE(m_requests.at(1).kind, BUFDialogSeam::Kind::Print);
    QVERIFY(m_requests.at(0).printer);
    // The very same printer object goes to each dialog, which is how settings made in the page
    // setup reach the print dialog.
    QCOMPARE(m_requests.at(1).printer, m_requests.at(0).printer);
    QCOMPARE(m_requests.at(2).printer, m_requests.at(0).printer);
}

// Runs last: the editor keeps the model it is given.
void TestCodeView::highlightSwitchFollowsTabs()
{
    // Lives on the stack of this test while the editor holds on to its address, so nothing may use
    // the model after the test returns.
    SCVSmartDB model(QList<SVariable *>{});
    editor()->setKeywordModel(&model);
    m_app->openFile(file(QStringLiteral("one.config"), "# one\n"));
    m_app->openFile(file(QStringLiteral("two.config"), "# two\n"));
    // A highlighter stores its colours as extra formats in the layout of each block, so formats on
    // the first line mean that the tab was highlighted.
    auto coloured = [](SCustomTextEdit *e) { return !e->document()->firstBlock().layout()->formats().isEmpty(); };
    const QList<SCustomTextEdit *> edits = editor()->textEdits();
    QVERIFY(!coloured(edits.at(0)) && !coloured(edits.at(1)));
    m_app->slotSyntaxHighlight();
    QVERIFY(SCodeViewApp::isSyntaxHighlightOn());
    QVERIFY(coloured(edits.at(1)));
    // Switching on colours the visible tab at once. The hidden one is merely marked and does its
    // work when it comes to the front, which spares large files that nobody is looking at.
    QVERIFY(!coloured(edits.at(0)));
    QVERIFY(edits.at(0)->needsRehighlight());
    editor()->tabWidget()->setCurrentIndex(0);
    QVERIFY(coloured(edits.at(0)));
    m_app->slotSyntaxHighlight();
    QVERIFY(!coloured(edits.at(0)));
    QCOMPARE(current()->completer(), editor()->completer());
    // Closes the files while the model still exists; cleanup runs only after it is destroyed.
    QVERIFY(list()->closeAllFiles());
}

QTEST_MAIN(TestCodeView)
#include "tst_codeview.moc"
