#pragma once

#include <QHash>
#include <QListWidget>
#include <QPointer>
#include <QStringList>

class QFileSystemWatcher;
class SCustomizedTextEditorWithFind;

// One entry of the open-file list.
class SCVCustomListWidgetItem : public QListWidgetItem
{
public:
    using QListWidgetItem::QListWidgetItem;
    bool flag = false;
};

// The code viewer's list of open files, in the order of the editor's tabs.
// It opens, saves and closes at the level of the list, watches every open
// file and hands changes made by other programs to the editor while the code
// viewer is the active mode.
class SCVFileListView : public QListWidget
{
    Q_OBJECT
public:
    explicit SCVFileListView(QWidget *parent = nullptr);
    ~SCVFileListView() override;

    bool openFile(const QString &path);
    bool closeCurrentFile();
    bool closeAllFiles();
    void closeFile(const QString &path);
    void saveCurrentFile(const QString &path = QString());
    QStringList openFilePaths() const;
    void processPendingChanges();
    void setEditor(SCustomizedTextEditorWithFind *editor);
    SCustomizedTextEditorWithFind *editor() const;

    QStringList watchedFiles() const;
    const QStringList &pendingChanges() const { return m_pendingChanges; }
    QString pathOf(QListWidgetItem *item) const { return m_itemPaths.value(item); }

public slots:
    void slotItemSelectionChanged();
    void slotTextEditContentsChanged(bool modified);
    void slotFileChanged(const QString &path);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QListWidgetItem *itemOf(const QString &path) const;
    void appendEntry(const QString &path);
    void moveEntry(const QString &oldPath, const QString &newPath);
    void unwatch(const QString &path);
    void watch(const QString &path);
    static void activateMode();

    QHash<QListWidgetItem *, QString> m_itemPaths;
    // The editor's widget side: the list is made before the editor and
    // must not outlive a deleted one.
    QPointer<QWidget> m_editorWidget;
    SCustomizedTextEditorWithFind *m_editor = nullptr;
    QFileSystemWatcher *m_watcher;
    QStringList m_pendingChanges;
    bool m_busy = false;
};
