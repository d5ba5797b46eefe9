/*
 * Keeps the list of open files in step with the editor's tabs, a file watcher and a queue of paths
 * changed on disk. An entry shows only a file name, so m_itemPaths holds the full path behind it,
 * and an entry's row doubles as the index of its tab. Opening makes the tab before the entry and
 * closing shuts the tab before dropping the entry, so a refusal by the editor leaves the list as
 * it was. Watcher signals collect in m_pendingChanges until processPendingChanges hands them to
 * the editor.
 */
#include "CodeView/SCVFileListView.h"

#include "CodeView/SCodeViewApp.h"
#include "CodeView/SCustomTextEdit.h"
#include "CodeView/SCustomizedTextEditorWithFind.h"
#include "Framework/BUFApplication.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUIFramework.h"
#include "Manager/SMessageBox.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMenu>

SCVFileListView::SCVFileListView(QWidget *parent)
    : QListWidget(parent)
    , m_watcher(new QFileSystemWatcher(parent ? static_cast<QObject *>(parent) : this))
{
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &SCVFileListView::slotFileChanged);
    connect(this, &QListWidget::itemSelectionChanged, this, &SCVFileListView::slotItemSelectionChanged);
}

SCVFileListView::~SCVFileListView()
{
    disconnect(m_watcher, nullptr, this, nullptr);
    // The base class destructors run after this class's members are gone, so no selection signal
    // may reach the slot from here on.
    disconnect(this, &QListWidget::itemSelectionChanged, this, &SCVFileListView::slotItemSelectionChanged);
    // A watcher that is a child of the list is freed along with it; one that belongs to the list's
    // parent is deleted here, or it would live on until the parent goes.
    if (m_watcher->parent() != this)
        delete m_watcher;
}

void SCVFileListView::setEditor(SCustomizedTextEditorWithFind *editor)
{
    m_editorWidget = editor;
    m_editor = editor;
}

// Null once the editor widget is destroyed: the guarded pointer clears itself then, while m_editor
// would still hold the old address.
SCustomizedTextEditorWithFind *SCVFileListView::editor() const
{
    return m_editorWidget ? m_editor : nullptr;
}

void SCVFileListView::activateMode()
{
    if (SCodeViewApp *mode = SCodeViewApp::existingInstance())
        mode->activate();
}

// Compares paths exactly, letter case included, so two spellings of one file count as two files.
QListWidgetItem *SCVFileListView::itemOf(const QString &path) const
{
    for (int row = 0; row < count(); ++row) {
        if (m_itemPaths.value(item(row)) == path)
            return item(row);
    }
    return nullptr;
}

QStringList SCVFileListView::openFilePaths() const
{
    QStringList paths;
    for (int row = 0; row < count(); ++row)
        paths << m_itemPaths.value(item(row));
    return paths;
}

QStringList SCVFileListView::watchedFiles() const
{
    return m_watcher->files();
}

// Safe to repeat for the same path: one already watched, empty or not on disk is left alone.
void SCVFileListView::watch(const QString &path)
{
    if (!path.isEmpty() && QFileInfo::exists(path) && !m_watcher->files().contains(path))
        m_watcher->addPath(path);
}

void SCVFileListView::unwatch(const QString &path)
{
    if (!path.isEmpty() && m_watcher->files().contains(path))
        m_watcher->removePath(path);
}

void SCVFileListView::appendEntry(const QString &path)
{
    auto *entry = new SCVCustomListWidgetItem(QFileInfo(path).fileName());
    entry->setToolTip(path);
    m_itemPaths.insert(entry, path);
    // Signals stay blocked while the entry becomes current, or slotItemSelectionChanged would
    // switch tabs and activate the mode halfway through.
    blockSignals(true);
    addItem(entry);
    setCurrentItem(entry);
    entry->setSelected(true);
    blockSignals(false);
    watch(path);
}

// Returns true only when a new tab and entry were made. A file that is already open is brought to
// the front, yet the result is false.
bool SCVFileListView::openFile(const QString &path)
{
    if (QListWidgetItem *existing = itemOf(path)) {
        setCurrentItem(existing);
        activateMode();
        return false;
    }
    if (!QFileInfo::exists(path)) {
        SMessageBox::warning(BUFMainWindow::instance(), QStringLiteral("Kelio"), QStringLiteral("File does not exist."),
                             QMessageBox::Ok);
        if (SCodeViewApp *mode = SCodeViewApp::existingInstance())
            mode->removeRecentFile(path);
        return false;
    }
    if (!editor())
        return false;
    if (!editor()->openFileInTab(path)) {
        SMessageBox::warning(BUFMainWindow::instance(), QStringLiteral("Kelio"), QStringLiteral("Error adding new tab."),
                             QMessageBox::Ok);
        return false;
    }
    appendEntry(path);
    activateMode();
    return true;
}

bool SCVFileListView::closeCurrentFile()
{
    QListWidgetItem *entry = currentItem();
    if (!entry)
        return false;
    const QString path = m_itemPaths.value(entry);
    // Without an editor there is no tab to ask, and the entry is still removed.
    if (editor() && !editor()->closeTab(path))
        return false;
    unwatch(path);
    // The map is keyed by the item's address, so the key goes before the item is deleted; a later
    // item could be given the same address.
    m_itemPaths.remove(entry);
    m_pendingChanges.removeAll(path);
    // Deleting the current item moves the selection. With signals blocked the slot does not run,
    // so the tab for the new current row is chosen by hand below.
    blockSignals(true);
    delete entry;
    blockSignals(false);
    if (currentRow() >= 0 && editor())
        editor()->slotTabWidgetCurrentChanged(currentRow());
    activateMode();
    return true;
}

// Stops at the first file that does not close: those before it stay closed, the rest stay open.
bool SCVFileListView::closeAllFiles()
{
    while (count() > 0) {
        setCurrentRow(0);
        if (!closeCurrentFile())
            return false;
    }
    return true;
}

void SCVFileListView::closeFile(const QString &path)
{
    QListWidgetItem *entry = itemOf(path);
    if (!entry)
        return;
    setCurrentItem(entry);
    // An entry that was already selected gives no selection signal, so the tab is switched
    // directly before closing.
    if (editor())
        editor()->slotTabWidgetCurrentChanged(row(entry));
    closeCurrentFile();
}

// An empty path saves under the edit's own name, any other path saves under that new name.
void SCVFileListView::saveCurrentFile(const QString &path)
{
    if (!editor())
        return;
    SCustomTextEdit *edit = editor()->currentTextEdit();
    if (!edit)
        return;
    const QString oldPath = edit->filePath();
    const QString target = path.isEmpty() ? oldPath : path;
    edit->setFilePath(target);
    // Our own write must not come back as a change made elsewhere.
    unwatch(oldPath);
    // A failed write puts the old path back before Save As is offered, so
    // the edit and its entry keep naming the same file.
    if (!edit->save(oldPath)) {
        if (edit->filePath() == oldPath)
            watch(oldPath);
        return;
    }
    if (SCodeViewApp *mode = SCodeViewApp::existingInstance())
        mode->addRecentFile(target);
    // Also needed when the name is unchanged: it resets the entry's text, which drops the "*", and
    // forgets a pending change of the file.
    moveEntry(oldPath, target);
    // Covers the case where moveEntry found no entry and returned without watching.
    watch(target);
    activateMode();
}

void SCVFileListView::moveEntry(const QString &oldPath, const QString &newPath)
{
    // A document without a path had no entry so far; its first save adds one.
    if (oldPath.isEmpty()) {
        appendEntry(newPath);
        return;
    }
    QListWidgetItem *entry = itemOf(oldPath);
    if (!entry)
        return;
    unwatch(oldPath);
    m_pendingChanges.removeAll(oldPath);
    entry->setText(QFileInfo(newPath).fileName());
    entry->setToolTip(newPath);
    m_itemPaths.insert(entry, newPath);
    watch(newPath);
}

void SCVFileListView::slotTextEditContentsChanged(bool modified)
{
    // The edit is known only as the signal's sender, so a direct call of this slot does nothing.
    auto *edit = qobject_cast<SCustomTextEdit *>(sender());
    if (!edit)
        return;
    QListWidgetItem *entry = itemOf(edit->filePath());
    if (!entry)
        return;
    // Built afresh from the path each time, so repeated signals give "a.txt*" and not "a.txt**".
    entry->setText(QFileInfo(edit->filePath()).fileName() + (modified ? QStringLiteral("*") : QString()));
    if (SCodeViewApp *mode = SCodeViewApp::existingInstance())
        mode->updateFileActions();
}

void SCVFileListView::slotItemSelectionChanged()
{
    const QList<QListWidgetItem *> selected = selectedItems();
    if (selected.isEmpty())
        return;
    setCurrentItem(selected.first());
    if (editor())
        editor()->slotTabWidgetCurrentChanged(row(selected.first()));
    activateMode();
}

void SCVFileListView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *closeSelected = menu.addAction(QStringLiteral("Close Selected"));
    closeSelected->setEnabled(!selectedItems().isEmpty());
    QAction *closeAll = menu.addAction(QStringLiteral("Close All"));
    closeAll->setEnabled(count() > 0);
    QAction *chosen = menu.exec(event->globalPos());
    SCodeViewApp *mode = SCodeViewApp::existingInstance();
    if (!mode || !chosen)
        return;
    if (chosen == closeSelected)
        mode->slotCloseFile();
    else if (chosen == closeAll)
        mode->slotCloseAllFiles();
}

void SCVFileListView::slotFileChanged(const QString &path)
{
    // An editor that replaces a file by renaming a new one over it ends the
    // watch on the old one: watch the path again while it exists.
    if (itemOf(path))
        watch(path);
    // Several signals for one file leave a single pending entry. While another mode is active the
    // path just waits in the list.
    if (m_pendingChanges.contains(path))
        return;
    m_pendingChanges << path;
    BUFApplication *active = BUFUIFramework::instance()->activeApp();
    if (active && active->name().contains(QLatin1String("File Editor"))) {
        processPendingChanges();
        activateMode();
    }
}

void SCVFileListView::processPendingChanges()
{
    // m_busy turns away a nested call, such as one from a file signal that arrives while the
    // editor is still reloading.
    if (!editor() || m_pendingChanges.isEmpty() || m_busy)
        return;
    m_busy = true;
    editor()->reloadChangedFiles(m_pendingChanges);
    m_busy = false;
}
