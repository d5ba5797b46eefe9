/*
 * Runs the code viewer mode: it hands the framework its two widgets, fills the Edit and
 * recent-files menus and carries out the File actions on the current text edit. Opening goes
 * through the file list view, then into the recent list kept in a file of the user's, and ends in
 * activate(), which sets the File actions. The keyword model may be built before or after the
 * editor, so both fetchWidget and slotCreateSmartDB deal with its ownership. Closing is asked
 * about first in confirmClose, then either done in close or dropped in closeCancelled.
 */
#include "CodeView/SCodeViewApp.h"

#include "CodeView/SCVFileListView.h"
#include "CodeView/SCVSmartDB.h"
#include "CodeView/SCVTextFile.h"
#include "CodeView/SCustomTextEdit.h"
#include "CodeView/SCustomizedTextEditorWithFind.h"
#include "Framework/BUFDialogSeam.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFSaveFile.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"
#include "Manager/StartUp.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPrinter>
#include <QSaveFile>
#include <QTabWidget>

namespace {
// Set by instance() and cleared by the destructor, so a later instance() call makes a new object
// instead of returning a dead one.
SCodeViewApp *s_instance = nullptr;
bool s_syntaxHighlightOn = false;

const QString kTitle = QStringLiteral("Kelio");

// A missing file is an empty list and counts as success. Only a file that exists but cannot be
// opened sets ok to false, which tells the callers not to write a list built from nothing over the
// entries still in it.
QStringList readRecentList(bool *ok)
{
    const QString path = BorvaleManagerApp::userFilePath(QStringLiteral("CVRecentFiles.txt"));
    QFile file(path);
    *ok = true;
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        *ok = false;
        return {};
    }
    return SCVRecentFiles::parse(file.readAll());
}

void writeRecentList(const QStringList &paths)
{
    BUFSaveFile file(BorvaleManagerApp::userFilePath(QStringLiteral("CVRecentFiles.txt")));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(SCVRecentFiles::serialise(paths));
    file.commit();
}

} // namespace

SCodeViewApp *SCodeViewApp::instance()
{
    if (!s_instance)
        s_instance = new SCodeViewApp;
    return s_instance;
}

SCodeViewApp *SCodeViewApp::existingInstance()
{
    return s_instance;
}

SCodeViewApp::SCodeViewApp()
    : BUFApplication(false)
{
}

SCodeViewApp::~SCodeViewApp()
{
    // The list view and the menu are held by QPointer, so when a parent has already destroyed them
    // these deletes act on null. The spare edit has no parent and is owned here.
    delete m_fileList;
    delete m_editMenuSource;
    delete m_spareTextEdit;
    if (s_instance == this)
        s_instance = nullptr;
}

QString SCodeViewApp::appResourceDirectory() const
{
    return QStringLiteral("/gui/icons/CodeView/");
}

QString SCodeViewApp::fetchXMLFile() const
{
    return QStringLiteral("CodeView.xml");
}

bool SCodeViewApp::init()
{
    return true;
}

bool SCodeViewApp::deactivate()
{
    return true;
}

// A refusal is reported through m_closeAccepted, not through the return value, which is true
// either way. The flag is set afresh on each call, so a refused close does not stick. The discard
// answers are dropped after closeAllFiles, so they cannot carry over to a later close.
bool SCodeViewApp::close()
{
    m_closeAccepted = true;
    if (m_fileList && !m_fileList->closeAllFiles())
        m_closeAccepted = false;
    if (editor())
        editor()->forgetDiscardAnswers();
    return true;
}

bool SCodeViewApp::confirmClose()
{
    return !editor() || editor()->askAboutUnsavedFiles();
}

void SCodeViewApp::closeCancelled()
{
    if (editor())
        editor()->forgetDiscardAnswers();
}

// Also called after each successful open, not only when the mode is entered. The pending changes
// are processed before the actions are updated, so that the Save state is read from the documents
// as they then stand.
bool SCodeViewApp::activate()
{
    if (m_fileList && m_fileList->count() > 0) {
        m_fileList->processPendingChanges();
        updateFileActions();
    } else {
        setFileActionsEnabled(false);
    }
    return true;
}

// Each widget is made on the first request and returned again afterwards, whatever parent is
// passed. The editor's constructor receives the file list as it is at that moment, so the list
// view has to be fetched first; in the other order the editor gets null.
QWidget *SCodeViewApp::fetchWidget(const QString &name, QWidget *parent)
{
    if (name == QLatin1String("CodeView.CB.ListView")) {
        if (!m_fileList)
            m_fileList = new SCVFileListView(parent);
        return m_fileList;
    }
    if (name == QLatin1String("CodeView.WS.TextEditor")) {
        if (!editor()) {
            m_editor = new SCustomizedTextEditorWithFind(parent, m_fileList);
            // The QPointer notices when a parent deletes the editor, while the raw pointer keeps
            // its full type. editor() tests the first and returns the second, so both must be set
            // together.
            m_editorWidget = m_editor;
            // A model built before the editor existed is handed over here.
            if (m_smartDB)
                editor()->setKeywordModel(m_smartDB.get());
        }
        return editor();
    }
    return nullptr;
}

QString SCodeViewApp::errMsg() const
{
    return {};
}

// Each name must exist in the GUI layout, because the action found for it is used at once without
// a null test.
QStringList SCodeViewApp::fileActionNames()
{
    return {QStringLiteral("CodeView.MN.File.Close"), QStringLiteral("CodeView.MN.File.CloseAll"),
            QStringLiteral("CodeView.MN.File.Save"), QStringLiteral("CodeView.MN.File.SaveAs"),
            QStringLiteral("CodeView.MN.File.Print")};
}

void SCodeViewApp::updateFileActions()
{
    BUFGUILayout *layout = guiLayout();
    if (!layout)
        return;
    SCustomTextEdit *edit = editor() ? editor()->currentTextEdit() : nullptr;
    const bool open = edit && edit->document();
    // Save needs an open document with changes; the other actions need just an open document. The
    // test of open comes first, so isModified() is not reached with a null edit.
    for (const QString &name : fileActionNames()) {
        const bool save = name == QLatin1String("CodeView.MN.File.Save");
        layout->action(name)->setEnabled(save ? open && edit->isModified() : open);
    }
}

void SCodeViewApp::setFileActionsEnabled(bool on)
{
    BUFGUILayout *layout = guiLayout();
    if (!layout)
        return;
    for (const QString &name : fileActionNames())
        layout->action(name)->setEnabled(on);
}

// ---- dynamic menus -----------------------------------------------------------------

void SCodeViewApp::updateDynamicMenu(const QString &menuName, QMenu *menu)
{
    if (menuName == QLatin1String("CodeView.MN.EditMenu"))
        fillEditMenu(menu);
    else if (menuName == QLatin1String("CodeView.MN.File.OpenRecentMenu"))
        fillRecentFilesMenu(menu);
}

void SCodeViewApp::fillEditMenu(QMenu *menu)
{
    if (!menu)
        return;
    // The previous fill's actions belong to the menu made for it; the
    // framework has cleared them from the Edit menu by now.
    delete m_editMenuSource;
    SCustomTextEdit *edit = editor() ? editor()->currentTextEdit() : nullptr;
    const bool none = !edit;
    // Without an open file the menu still shows the standard entries, taken from an edit that is
    // never displayed, and all of them are disabled.
    if (none) {
        if (!m_spareTextEdit)
            m_spareTextEdit = new SCustomTextEdit(nullptr, nullptr);
        edit = m_spareTextEdit;
    }
    m_editMenuSource = edit->createStandardContextMenu();
    for (QAction *action : m_editMenuSource->actions()) {
        if (none)
            action->setEnabled(false);
        // The action is shared, not copied, and still belongs to the source menu. That menu
        // therefore has to live until the next fill; deleting it here would empty the Edit menu
        // again.
        menu->addAction(action);
    }
}

// The recent-files entries carry the path as their text, so the text alone says which file to
// open.
void SCodeViewApp::processDynamicMenuChoice(const QString &menuName, int id, const QString &text)
{
    Q_UNUSED(id)
    if (menuName == QLatin1String("CodeView.MN.File.OpenRecentMenu"))
        openRecentFile(text);
}

// ---- recent files --------------------------------------------------------------------

QStringList SCodeViewApp::recentFiles()
{
    bool ok = true;
    return readRecentList(&ok);
}

void SCodeViewApp::fillRecentFilesMenu(QMenu *menu)
{
    if (!menu)
        return;
    menu->clear();
    for (const QString &path : recentFiles())
        menu->addAction(path);
}

// The list is read from the file again before each change. When it cannot be read nothing is
// written, since otherwise the stored entries would be replaced by this one path.
void SCodeViewApp::addRecentFile(const QString &path)
{
    bool ok = true;
    const QStringList paths = readRecentList(&ok);
    if (ok)
        writeRecentList(SCVRecentFiles::added(paths, SCVRecentFiles::normalise(path)));
}

void SCodeViewApp::removeRecentFile(const QString &path)
{
    bool ok = true;
    const QStringList paths = readRecentList(&ok);
    if (ok)
        writeRecentList(SCVRecentFiles::removed(paths, SCVRecentFiles::normalise(path)));
}

void SCodeViewApp::openFile(const QString &path)
{
    if (m_fileList && m_fileList->openFile(path)) {
        addRecentFile(path);
        activate();
    }
}

// A path that no longer exists is reported and then taken off the list. One that exists goes
// through openFile, which also puts it through added() again.
void SCodeViewApp::openRecentFile(const QString &path)
{
    if (QFileInfo::exists(path)) {
        openFile(path);
        return;
    }
    SMessageBox::information(BUFMainWindow::instance(), kTitle, QStringLiteral("File %1 does not exist").arg(path),
                             QMessageBox::Ok);
    removeRecentFile(path);
}

// ---- File actions ----------------------------------------------------------------------

void SCodeViewApp::slotOpenTextFile()
{
    if (m_defaultFolder.isEmpty())
        m_defaultFolder = BorvaleManagerApp::userScenarioFolder();
    const QStringList chosen = BUFDialogSeam::openFiles(BUFMainWindow::instance(), QStringLiteral("Open Text Files"),
                                                        m_defaultFolder, QStringLiteral("File (*.*)"));
    // Missing files do not stop the loop: the others are opened, and the missing ones are named
    // together in one message at the end.
    QStringList missing;
    for (const QString &path : chosen) {
        if (!QFileInfo::exists(path)) {
            missing << path;
            continue;
        }
        if (m_fileList && m_fileList->openFile(path)) {
            addRecentFile(path);
            activate();
        }
        // The next dialog starts in the folder of the last chosen file that exists, even if
        // opening that file failed.
        m_defaultFolder = QFileInfo(path).absolutePath();
    }
    if (!missing.isEmpty())
        SMessageBox::information(BUFMainWindow::instance(), kTitle,
                                 QStringLiteral("Error opening File(s) %1!").arg(missing.join(QLatin1Char(','))),
                                 QMessageBox::Ok);
}

void SCodeViewApp::slotCloseFile()
{
    if (m_fileList)
        m_fileList->closeCurrentFile();
}

void SCodeViewApp::slotCloseAllFiles()
{
    if (m_fileList)
        m_fileList->closeAllFiles();
}

void SCodeViewApp::slotSaveFile()
{
    if (m_fileList)
        m_fileList->saveCurrentFile();
}

void SCodeViewApp::slotSaveFileAs()
{
    if (!editor() || !m_fileList || !editor()->currentTextEdit())
        return;
    // The file's own folder, unless that is in the installation, which is
    // not the place for the user's copies; and no name the user did not type.
    const QFileInfo current(editor()->currentTextEdit()->filePath());
    const QString home = kelioHome();
    // The "/" at the end of both paths makes this a test of whole folder names. With the
    // installation in /opt/kelio, a file in /opt/kelio/data gives "/opt/kelio/data/" and counts as
    // installed, while "/opt/kelio2/" does not. An empty home never counts, as it would otherwise
    // match from the root.
    const QString here = current.absolutePath() + QLatin1Char('/');
    const bool installed = !home.isEmpty() && here.startsWith(QDir::cleanPath(home) + QLatin1Char('/'));
    const bool usable = !current.filePath().isEmpty() && current.absoluteDir().exists() && !installed;
    const QString folder = usable ? current.absolutePath() : BorvaleManagerApp::userScenarioFolder();
    QString target = BUFDialogSeam::saveFile(BUFMainWindow::instance(), QStringLiteral("Save File As"), folder,
                                             QStringLiteral("File (*.*)"));
    if (target.isEmpty())
        return;
    const QString own = editor()->currentTextEdit()->filePath();
    // A path open in another tab is refused, so that two edits do not stand for one file. The
    // current file's own path is no conflict: the target is emptied and the write test below is
    // skipped.
    if (m_fileList->openFilePaths().contains(target)) {
        if (target != own) {
            SMessageBox::warning(BUFMainWindow::instance(), kTitle,
                                 QStringLiteral("File '%1' is already open for editing. Please close this file before "
                                                "trying to overwrite it.")
                                     .arg(target),
                                 QMessageBox::Ok);
            return;
        }
        target.clear();
    } else {
        // Whether the target can be written, without emptying a file that
        // exists: the save replaces it only by a complete write.
        bool writable = false;
        if (QFileInfo::exists(target)) {
            // ReadWrite leaves the contents alone, where WriteOnly would truncate the file. It
            // would also create a missing file, hence the separate branch for a new target.
            QFile probe(target);
            writable = probe.open(QIODevice::ReadWrite);
        } else {
            // QSaveFile works on a temporary file in the target's folder, so a successful open
            // shows that a file can be created there. Cancelling makes sure the test leaves
            // nothing behind.
            QSaveFile probe(target);
            writable = probe.open(QIODevice::WriteOnly);
            probe.cancelWriting();
        }
        if (!writable) {
            SMessageBox::warning(BUFMainWindow::instance(), kTitle, SCustomTextEdit::cannotWriteMessage(target),
                                 QMessageBox::Ok);
            return;
        }
    }
    m_fileList->saveCurrentFile(target);
    // Made after the save, so the wait cursor covers the refresh up to the end of the function and
    // not the message boxes a failed save puts up.
    SCVWaitCursor wait;
    if (BorvaleManagerApp *manager = BorvaleManagerApp::instance())
        manager->refreshFileBrowser();
}

QPrinter *SCodeViewApp::printer()
{
    // Made on first use, so a run that does not print creates no printer.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    return m_printer.get();
}

void SCodeViewApp::slotPrint()
{
    SCustomTextEdit *edit = editor() ? editor()->currentTextEdit() : nullptr;
    if (!edit || !edit->document())
        return;
    if (BUFDialogSeam::print(printer(), BUFMainWindow::instance()))
        edit->document()->print(printer());
}

void SCodeViewApp::slotPageSetup()
{
    BUFDialogSeam::pageSetup(printer(), BUFMainWindow::instance());
}

void SCodeViewApp::slotExit()
{
    // Closing the window, rather than quitting the application, lets the window's close event run
    // and possibly refuse.
    BUFMainWindow::instance()->close();
}

// ---- keyword model and highlighting -----------------------------------------------------

void SCodeViewApp::slotCreateSmartDB()
{
    // The editor keeps the model it was given; a newer one waits here for
    // an editor made later.
    std::unique_ptr<SCVSmartDB> previous = std::move(m_smartDB);
    m_smartDB = std::make_unique<SCVSmartDB>();
    // A model the editor still uses is released from the unique_ptr and made the editor's child,
    // so it lives as long as the editor. A model not in use is deleted when previous goes out of
    // scope.
    if (previous && editor() && editor()->keywordModel() == previous.get())
        previous.release()->setParent(editor());
    // The call is queued, so the slot runs from the event loop after this function has returned
    // and the new model is in place.
    if (BorvaleManagerApp *manager = BorvaleManagerApp::instance())
        QMetaObject::invokeMethod(manager, "slotSetSearchCompleter", Qt::QueuedConnection);
}

void SCodeViewApp::slotSyntaxHighlight()
{
    if (!editor())
        return;
    setSyntaxHighlightOn(!s_syntaxHighlightOn);
    // Every edit is marked, but only the current one is recoloured now. The others keep their mark
    // until rehighlightIfNeeded is called on them, which spreads the cost over many open files.
    for (SCustomTextEdit *edit : editor()->textEdits())
        edit->setNeedsRehighlight(true);
    if (SCustomTextEdit *edit = editor()->currentTextEdit())
        edit->rehighlightIfNeeded();
}

bool SCodeViewApp::isSyntaxHighlightOn()
{
    return s_syntaxHighlightOn;
}

// Changes the flag alone; marking and recolouring the edits is left to the caller, as
// slotSyntaxHighlight does.
void SCodeViewApp::setSyntaxHighlightOn(bool on)
{
    s_syntaxHighlightOn = on;
}
