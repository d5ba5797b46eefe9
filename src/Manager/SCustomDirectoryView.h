#pragma once

#include <QHash>
#include <QIcon>
#include <QMap>
#include <QPixmap>
#include <QStringList>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <functional>
#include <optional>

class QMenu;
class QKeyEvent;
class QMouseEvent;

// Every item of the file browser; items sort by name ignoring case, files
// and folders mixed.
class SCustomTreeWidgetItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override;
};

// The favourite folders file: one folder per line, UTF-8, "\n" written and
// "\r\n" read. Lines are kept whole, whatever their length or bytes.
namespace SFavoriteFolders {
// The lines of the file's contents, line ends removed.
QStringList parse(const QByteArray &data);
// The contents without the lines that are exactly path; every other line is
// kept byte for byte, each ended by "\n" (a last line without one gets it).
QByteArray withoutFolder(const QByteArray &data, const QString &path);
// The contents with path added as a last line.
QByteArray withFolder(const QByteArray &data, const QString &path);
// Reads the file; nothing when it exists but cannot be read.
std::optional<QByteArray> read(const QString &file);
// Replaces the file's contents in one step; false when it could not.
bool write(const QString &file, const QByteArray &data);
} // namespace SFavoriteFolders

// The scenario file browser's tree: the installation's scenario folders and
// the user's favourite folders, each filled lazily as it is opened, with the
// file actions of its context menu and double-click.
class SCustomDirectoryView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit SCustomDirectoryView(QWidget *parent = nullptr);
    ~SCustomDirectoryView() override;

    // The items' full path: the names from the top-level item down, joined
    // by "/".
    QString itemPath(const QTreeWidgetItem *item) const;
    QString currentItemPath() const;
    // Whether the item's path is an existing plain file.
    bool isFileItem(const QTreeWidgetItem *item) const;
    void removeChildItems(QTreeWidgetItem *item);
    // Fills the item with the folder's visible entries; subfolders that hold
    // anything get a placeholder child so that they can be opened.
    void populateFolder(const QString &path, QTreeWidgetItem *item);
    // Re-reads every top-level folder and reopens the folders left open.
    void refreshTree();
    void restoreExpandedFolders();
    // Removes a folder with its visible contents; links are removed, never
    // followed. False when anything (hidden entries, say) stayed behind.
    static bool removeDirectoryRecursively(const QString &path);

    // The three built-in top-level folders: the installation, its
    // "/scenarios" and "/scenarios/user" folders.
    static QStringList builtInFolders();
    // Whether the item is a favourite folder at the top level.
    bool isFavoriteRoot(const QTreeWidgetItem *item) const;
    // Whether the item is the placeholder of a folder not read yet.
    static bool isPlaceholder(const QTreeWidgetItem *item);
    // The folders the user opened, each once.
    QStringList expandedFolders() const { return expandedPaths; }

    // The context menu for a press on the item, given the current selection;
    // the caller owns it.
    QMenu *createContextMenu(QTreeWidgetItem *pressed);

    // Test seam: sees every hand-over to another mode or to the text editor
    // ("open", "run", "trace", "analyze", "edit") with its paths; true means
    // it was handled and the mode is not reached.
    using ActionRouter = std::function<bool(const QString &action, const QStringList &paths)>;
    static void setActionRouter(ActionRouter router);

public slots:
    virtual void slotItemDoubleClicked(QTreeWidgetItem *item, int column);
    virtual void slotExpanded(QTreeWidgetItem *item);
    virtual void slotCollapsed(QTreeWidgetItem *item);
    virtual void slotItemPressed(QTreeWidgetItem *item, int column);
    void slotMountDirectory();
    void slotUnMountDirectory();
    void slotRefreshDirectory();
    void slotDeleteDirectory();
    void slotOpenScenario();
    void slotRunScenario();
    void slotRecordTraceNonInteractively();
    void slotRecordTraceInteractively();
    void slotRunBatchExperiment();
    void slotSaveAsTemplate();
    void slotEditAsText();
    void slotMultipleEditAsText();
    void slotOpenTraceFile();
    void slotAnalyzeStatFile();
    void slotRunRecorded();
    void slotRevealInFileSystem();
    void slotRemoveTemporaryFile();
    // Asks for a new name of the current file or folder (F2 or the menu)
    // and renames it on the disk.
    void slotRenameItem();
    virtual void addExtension(QString suffix, QPixmap icon);
    virtual void removeExtension(QString suffix);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QTreeWidgetItem *addTopLevelFolder(const QString &path);
    void loadRoots();
    const QIcon &iconForSuffix(const QString &suffix);
    void openInVisualizer(const QString &path);
    void recordTrace(bool nonInteractive);
    // Refills the folder that holds the item (its top-level folder for a
    // top-level item's child), or the whole tree at the top.
    void refillParentOf(QTreeWidgetItem *item);
    bool route(const QString &action, const QStringList &paths);

    QPixmap closedFolderIcon;
    QPixmap openFolderIcon;
    QMap<QString, QPixmap> extensionIcons;
    QStringList expandedPaths;
    bool skipNextExpansion = false;
    bool rightButtonPressed = false;
    // The icons handed to items, made once per suffix; "NEW.png" once for
    // every suffix without an icon of its own.
    QIcon m_closedFolder;
    QIcon m_openFolder;
    QHash<QString, QIcon> m_iconCache;
    QIcon m_unknownIcon;
    bool m_unknownIconLoaded = false;
    // Reopening the remembered folders sizes the column once at the end,
    // not once per folder (each sizing lays out the whole tree).
    bool m_restoring = false;
};
