/*
 * Shows folders of the disk as a tree that is filled step by step, and turns double-clicks, menu
 * entries and F2 into work on the files behind the items. An item below the top level holds only
 * its name; its path is joined from the texts up to the top-level item, whose text is a whole
 * path. A folder with contents holds one placeholder until it is opened. Refilling a folder
 * deletes the items below it, so open folders are remembered by path and opened again. Actions
 * such as open and edit go first to an installed router, then to the program's other windows.
 */
#include "Manager/SCustomDirectoryView.h"

#include "Analyzer/SAnalyzerApp.h"
#include "Framework/BUFDialogSeam.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFSaveFile.h"
#include "Framework/BUFUrlOpener.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"
#include "Manager/StartUp.h"
#include "PacketTracer/SPacketTracerApp.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"

#include <QAction>
#include <QKeyEvent>
#include <QCursor>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QUrl>

#include <algorithm>

namespace {

const QLatin1String kPlaceholderText("AAAA");
const QLatin1String kFavoritesFile("MountedDirectory.txt");
// Marks the placeholder child, so that a real entry named "AAAA" is never
// taken for one.
constexpr int kPlaceholderRole = Qt::UserRole + 1;

// The router is one for all views and is made at the first call, so it can be set before a view
// exists. It is returned by reference because setActionRouter assigns through it.
SCustomDirectoryView::ActionRouter &actionRouter()
{
    static SCustomDirectoryView::ActionRouter router;
    return router;
}

QString managerIcon(const QString &name)
{
    return kelioHome() + QLatin1String("/gui/icons/ManagerApplication/") + name;
}

// Calls fn with each line of data, without its line end (and a CR before
// it), and with the line as it stands before its "\n"; a last line without
// a line end counts as a line.
template<typename Fn>
void forEachLine(const QByteArray &data, Fn fn)
{
    // With "a\r\nb" the first round finds the line end at 2 and calls fn with "a" and "a\r"; the
    // second starts at 3, finds no line end and calls fn with "b" twice. The views point into
    // data, so fn must copy what it wants to keep. Empty data gives no call.
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        // Worked out before end is corrected: without a line end, next becomes the size of the
        // data, which ends the loop.
        const qsizetype next = end < 0 ? data.size() : end + 1;
        if (end < 0)
            end = data.size();
        const qsizetype raw = end - start;
        // The test on length keeps an empty line from looking at the byte before its own start,
        // which belongs to the line before or lies outside the data.
        qsizetype length = raw;
        if (length > 0 && data.at(end - 1) == '\r')
            --length;
        fn(QByteArrayView(data.constData() + start, length), QByteArrayView(data.constData() + start, raw));
        start = next;
    }
}

void warn(QWidget *parent, const QString &text)
{
    SMessageBox::warning(parent, QStringLiteral("Kelio"), text, QMessageBox::Ok);
}

bool containsIgnoringCase(const QString &name, QLatin1String part)
{
    return name.contains(part, Qt::CaseInsensitive);
}

} // namespace

// Compares without regard to case, in the column the tree sorts by, or in column 0 for an item
// that is in no tree.
bool SCustomTreeWidgetItem::operator<(const QTreeWidgetItem &other) const
{
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return text(column).toLower() < other.text(column).toLower();
}

// ---- favourites file --------------------------------------------------------

QStringList SFavoriteFolders::parse(const QByteArray &data)
{
    QStringList lines;
    // Empty lines stay in the list as empty strings, so a caller that wants folders has to skip
    // them, as loadRoots does.
    forEachLine(data, [&](QByteArrayView line, QByteArrayView) { lines.append(QString::fromUtf8(line)); });
    return lines;
}

QByteArray SFavoriteFolders::withoutFolder(const QByteArray &data, const QString &path)
{
    QByteArray out;
    out.reserve(data.size());
    // The other lines go back as they were, CR included, so that reading
    // the file again gives every one of them unchanged.
    forEachLine(data, [&](QByteArrayView line, QByteArrayView raw) {
        // Lines are compared without their CR, and each equal line goes, not just the first.
        // Taking "/a" out of "/a\r\n/b\n/a" leaves "/b\n".
        if (QString::fromUtf8(line) == path)
            return;
        out.append(raw);
        out.append('\n');
    });
    return out;
}

QByteArray SFavoriteFolders::withFolder(const QByteArray &data, const QString &path)
{
    // A last line without a line end is closed first, or the new path would be joined to it: "/a"
    // with "/b" added becomes "/a\n/b\n". Duplicates are not looked for here; slotMountDirectory
    // does that before it calls.
    QByteArray out = data;
    if (!out.isEmpty() && !out.endsWith('\n'))
        out.append('\n');
    out.append(path.toUtf8());
    out.append('\n');
    return out;
}

std::optional<QByteArray> SFavoriteFolders::read(const QString &file)
{
    // No file means an empty list, which is a good result; nullopt is kept for a file that exists
    // but cannot be opened. Callers must tell the two apart, since writing after a failed read
    // would replace the whole list.
    if (!QFileInfo::exists(file))
        return QByteArray();
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    return in.readAll();
}

bool SFavoriteFolders::write(const QString &file, const QByteArray &data)
{
    if (file.isEmpty())
        return false;
    BUFSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(data);
    return out.commit();
}

// ---- tree -------------------------------------------------------------------

SCustomDirectoryView::SCustomDirectoryView(QWidget *parent)
    : QTreeWidget(parent)
{
    // Items are inserted in order; the view never sorts (a sort would run
    // over the whole tree after every fill).
    resize(QSize(213, 480).expandedTo(minimumSizeHint()));
    closedFolderIcon = QPixmap(managerIcon(QStringLiteral("closefoldericon.png")));
    openFolderIcon = QPixmap(managerIcon(QStringLiteral("openfoldericon.png")));
    m_closedFolder = QIcon(closedFolderIcon);
    m_openFolder = QIcon(openFolderIcon);
    setHeaderLabel(QStringLiteral("Favorites"));
    skipNextExpansion = false;
    connect(this, &QTreeWidget::itemDoubleClicked, this, &SCustomDirectoryView::slotItemDoubleClicked);
    connect(this, &QTreeWidget::itemExpanded, this, &SCustomDirectoryView::slotExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &SCustomDirectoryView::slotCollapsed);
    connect(this, &QTreeWidget::itemPressed, this, &SCustomDirectoryView::slotItemPressed);
    addExtension(QStringLiteral("config"), QPixmap(managerIcon(QStringLiteral("fileconfigicon.png"))));
    addExtension(QStringLiteral("stat"), QPixmap(managerIcon(QStringLiteral("OPENED.png"))));
    const QPixmap recorded(managerIcon(QStringLiteral("filerecordedtrcicon.png")));
    addExtension(QStringLiteral("trc"), recorded);
    addExtension(QStringLiteral("ani"), recorded);
    addExtension(QStringLiteral("trace"), QPixmap(managerIcon(QStringLiteral("filetracericon.png"))));
    setRootIsDecorated(true);
    header()->setStretchLastSection(true);
    setColumnCount(1);
    resizeColumnToContents(0);
    rightButtonPressed = false;
    // Comes after the icons and the extensions are set, because filling the folders already gives
    // each item its icon.
    loadRoots();
    // Several items can be selected at once, which createContextMenu and the slots working on
    // selectedItems rely on.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void SCustomDirectoryView::keyPressEvent(QKeyEvent *event)
{
    // F2 renames on the disk; the items themselves are not edited in place.
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        // The key stops here and is not passed to QTreeWidget, so the base class does not act on
        // it as well.
        event->accept();
        slotRenameItem();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

SCustomDirectoryView::~SCustomDirectoryView() = default;

void SCustomDirectoryView::setActionRouter(ActionRouter router)
{
    // Replaces the router for every view. An empty one switches routing off, since route tests for
    // it before calling.
    actionRouter() = std::move(router);
}

bool SCustomDirectoryView::route(const QString &action, const QStringList &paths)
{
    // True means the router has done the work and the caller must stop; without a router, or when
    // it declines, the caller goes on itself.
    return actionRouter() && actionRouter()(action, paths);
}

QStringList SCustomDirectoryView::builtInFolders()
{
    // The order and the number of entries are relied on elsewhere: entry 0 is where the folder
    // dialog starts, entries 0 and 2 are refused as favourites, and isFavoriteRoot counts the
    // entries to tell where favourites begin.
    QString home = kelioHome();
    home.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The user's scenarios: the installation's folder where it exists and
    // takes files, else the user's own one (made on demand), never a
    // folder that is not there.
    const QString installed = home + QLatin1String("/scenarios/user");
    const QFileInfo user(installed);
    const QString scenarios =
        user.isDir() && user.isWritable() ? installed : BorvaleManagerApp::userScenarioFolder();
    return {home, home + QLatin1String("/scenarios"), scenarios};
}

// Goes by position, not by path, so it holds only while the built-in folders are added first and
// favourites are appended behind them. An item below the top level is never a favourite.
bool SCustomDirectoryView::isFavoriteRoot(const QTreeWidgetItem *item) const
{
    // The built-in folders are always the first three; a favourite of the
    // same path as one of them ("/scenarios") is still a favourite.
    return item && !item->parent() && indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item)) >= builtInFolders().size();
}

bool SCustomDirectoryView::isPlaceholder(const QTreeWidgetItem *item)
{
    return item && item->data(0, kPlaceholderRole).toBool();
}

QTreeWidgetItem *SCustomDirectoryView::addTopLevelFolder(const QString &path)
{
    // Giving the view as parent appends the item as the last top-level one, so the order of calls
    // decides the position isFavoriteRoot looks at. The text has to be the whole path, since
    // itemPath starts from it. The folder is filled at once, without waiting to be opened.
    auto *item = new SCustomTreeWidgetItem(this);
    item->setText(0, path);
    item->setToolTip(0, path);
    item->setIcon(0, m_closedFolder);
    populateFolder(path, item);
    return item;
}

void SCustomDirectoryView::loadRoots()
{
    // The built-in folders show even when missing; favourites only when they
    // exist, and a missing one stays in the file.
    for (const QString &folder : builtInFolders())
        addTopLevelFolder(folder);
    const std::optional<QByteArray> data =
        SFavoriteFolders::read(BorvaleManagerApp::userFilePath(kFavoritesFile));
    // A list that cannot be read leaves just the built-in folders in the tree, with no message.
    if (!data)
        return;
    for (const QString &line : SFavoriteFolders::parse(*data)) {
        if (!line.isEmpty() && QFileInfo(line).isDir())
            addTopLevelFolder(line);
    }
}

QString SCustomDirectoryView::itemPath(const QTreeWidgetItem *item) const
{
    // Walks up from the item and puts each name in front: "a.config" in "user" below the top-level
    // folder "/k/scenarios" gives "/k/scenarios/user/a.config". A null item gives an empty path.
    QStringList names;
    for (; item; item = item->parent())
        names.prepend(item->text(0));
    return names.join(QLatin1Char('/'));
}

QString SCustomDirectoryView::currentItemPath() const
{
    const QTreeWidgetItem *item = currentItem();
    return item ? itemPath(item) : QString();
}

bool SCustomDirectoryView::isFileItem(const QTreeWidgetItem *item) const
{
    // The disk is asked on every call, so an item whose file has gone since the folder was filled
    // is no longer a file item. A link to a file counts as a file.
    return item && QFileInfo(itemPath(item)).isFile();
}

void SCustomDirectoryView::removeChildItems(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // The children are taken out together and then deleted with everything below them, so no
    // pointer to an item under this one may be used afterwards.
    const QList<QTreeWidgetItem *> children = item->takeChildren();
    qDeleteAll(children);
}

// Looks in the icons already made, then in the registered pixmaps, then falls back to the icon for
// unknown files. Suffixes are compared exactly, so "CONFIG" does not find "config". The reference
// can point into the cache, so it should be used at once, as populateFolder does by handing it to
// setIcon.
const QIcon &SCustomDirectoryView::iconForSuffix(const QString &suffix)
{
    const auto cached = m_iconCache.constFind(suffix);
    if (cached != m_iconCache.constEnd())
        return *cached;
    const auto known = extensionIcons.constFind(suffix);
    if (known != extensionIcons.constEnd())
        return *m_iconCache.insert(suffix, QIcon(*known));
    // The fallback is loaded when first needed and shared by all unknown suffixes. It is not put
    // into the cache under the suffix, so the cache holds only icons of registered extensions.
    if (!m_unknownIconLoaded) {
        m_unknownIcon = QIcon(QPixmap(managerIcon(QStringLiteral("NEW.png"))));
        m_unknownIconLoaded = true;
    }
    return m_unknownIcon;
}

void SCustomDirectoryView::populateFolder(const QString &path, QTreeWidgetItem *item)
{
    if (!item)
        return;
    // The old items go before the disk is read, so a folder that has vanished ends up empty rather
    // than showing stale names.
    removeChildItems(item);
    // QDir's default listing: no hidden entries, names in order ignoring
    // case, which is the items' own order.
    const QFileInfoList entries = QDir(path).entryInfoList();
    // The new items are gathered outside the tree and added in one step at the end, so the view
    // handles one change instead of one for each file.
    QList<QTreeWidgetItem *> children;
    children.reserve(entries.size());
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        // The default listing contains both names; kept as items, they would let a folder be
        // opened inside itself without end.
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        auto *child = new SCustomTreeWidgetItem;
        child->setText(0, name);
        child->setToolTip(0, entry.absoluteFilePath());
        if (entry.isDir()) {
            child->setIcon(0, m_closedFolder);
            // Only a folder with a visible entry can be opened.
            QDirIterator contents(entry.absoluteFilePath(), QDir::AllEntries | QDir::NoDotAndDotDot);
            // Asking for the first entry is enough, so the cost does not grow with the size of the
            // folder. The filter leaves out hidden entries just as the listing above does; a
            // folder with nothing but hidden files gets no placeholder.
            if (contents.hasNext()) {
                // This child makes the view show the folder as one that can be opened.
                // slotExpanded and slotItemDoubleClicked recognise it and put the real contents in
                // its place.
                auto *placeholder = new SCustomTreeWidgetItem(child);
                placeholder->setText(0, kPlaceholderText);
                placeholder->setData(0, kPlaceholderRole, true);
            }
        } else {
            child->setIcon(0, iconForSuffix(entry.suffix()));
        }
        children.append(child);
    }
    item->addChildren(children);
}

void SCustomDirectoryView::slotExpanded(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // Set by a double-click, which has already filled the folder itself. The flag is good for one
    // expansion and is cleared here, so the next one is remembered as usual.
    if (skipNextExpansion) {
        skipNextExpansion = false;
        return;
    }
    if (item->childCount() == 0)
        return;
    // Every open folder is remembered once, however often it is reopened,
    // and also when it was filled before (opened, closed, opened again).
    // Top-level folders keep their own state across refreshes.
    const QString path = itemPath(item);
    if (item->parent() && !expandedPaths.contains(path))
        expandedPaths.append(path);
    // A real first child means the folder was filled earlier. Its items are kept as they are, and
    // changes on the disk show only after a refresh.
    if (!isPlaceholder(item->child(0)))
        return;
    populateFolder(path, item);
    item->setIcon(0, m_openFolder);
    // While restoreExpandedFolders opens many folders, the column is left alone and measured once
    // at its end.
    if (!m_restoring)
        resizeColumnToContents(0);
}

void SCustomDirectoryView::slotCollapsed(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // Only this folder's own path is forgotten; open folders inside it stay in the list. For a
    // top-level folder there is nothing to remove, as slotExpanded never adds one.
    expandedPaths.removeAll(itemPath(item));
    // A double-click that closes a folder leaves no expansion to skip.
    skipNextExpansion = false;
    resizeColumnToContents(0);
}

void SCustomDirectoryView::restoreExpandedFolders()
{
    // The path is walked name by name from the first top-level folder that
    // holds it, so each look-up costs the depth of the path rather than the
    // size of the tree.
    m_restoring = true;
    // The list is walked by index and each path is copied, because expandItem leads to
    // slotExpanded, which looks into the same list and can append to it.
    for (qsizetype i = 0; i < expandedPaths.size(); ++i) {
        const QString path = expandedPaths.at(i);
        QTreeWidgetItem *found = nullptr;
        for (int top = 0; top < topLevelItemCount() && !found; ++top) {
            QTreeWidgetItem *item = topLevelItem(top);
            const QString root = item->text(0);
            // The added slash keeps a folder with a longer name apart: "/k/user2" starts with
            // "/k/user" but does not lie in it.
            if (path != root && !path.startsWith(root + QLatin1Char('/')))
                continue;
            // The extra 1 skips the slash after the root. For the root "/k/scenarios", 12
            // characters long, the path "/k/scenarios/user/t1" is cut at 13 and gives the names
            // "user" and "t1".
            const QStringList names = path.mid(root.size() + 1).split(QLatin1Char('/'));
            if (path == root) {
                found = item;
                break;
            }
            for (const QString &name : names) {
                // Stays null when no child has the name. That happens when the folder is gone from
                // the disk, and also when a folder above it is still closed and holds only its
                // placeholder.
                QTreeWidgetItem *next = nullptr;
                for (int c = 0; c < item->childCount(); ++c) {
                    QTreeWidgetItem *child = item->child(c);
                    if (!isPlaceholder(child) && child->text(0) == name) {
                        next = child;
                        break;
                    }
                }
                item = next;
                if (!item)
                    break;
            }
            // Null after an incomplete walk, and then the next top-level folder is tried. This
            // matters because the folders overlap: a path under "/scenarios" also lies in the
            // installation folder, where it may not have been opened.
            found = item;
        }
        // Expanding emits itemExpanded, and slotExpanded then fills the folder, so that the
        // folders inside it can be found for later paths in the list.
        if (found && !found->isExpanded())
            expandItem(found);
    }
    m_restoring = false;
    resizeColumnToContents(0);
}

void SCustomDirectoryView::refreshTree()
{
    // The top-level items themselves stay and only their contents are replaced, so they keep their
    // place and stay open or closed. All items below them are new afterwards.
    for (int top = 0; top < topLevelItemCount(); ++top) {
        QTreeWidgetItem *item = topLevelItem(top);
        populateFolder(item->text(0), item);
    }
    restoreExpandedFolders();
}

void SCustomDirectoryView::slotRefreshDirectory()
{
    // Refills one folder where refreshTree does every top-level one. The folders to reopen are
    // still taken from the whole list; those already open are passed over.
    QTreeWidgetItem *item = currentItem();
    if (!item)
        return;
    populateFolder(itemPath(item), item);
    restoreExpandedFolders();
}

void SCustomDirectoryView::addExtension(QString suffix, QPixmap icon)
{
    extensionIcons.insert(suffix, icon);
    // Without this, an icon already made for the suffix would go on being used. Items in the tree
    // keep their old icon until their folder is filled again.
    m_iconCache.remove(suffix);
}

void SCustomDirectoryView::removeExtension(QString suffix)
{
    extensionIcons.remove(suffix);
    m_iconCache.remove(suffix);
}

void SCustomDirectoryView::mousePressEvent(QMouseEvent *event)
{
    // The button is noted before the base class runs, because that call emits itemPressed and
    // slotItemPressed reads the flag to decide on the menu.
    if (event->button() == Qt::RightButton)
        rightButtonPressed = true;
    else if (event->button() == Qt::LeftButton)
        rightButtonPressed = false;
    QTreeWidget::mousePressEvent(event);
}

void SCustomDirectoryView::mouseReleaseEvent(QMouseEvent *event)
{
    rightButtonPressed = false;
    QTreeWidget::mouseReleaseEvent(event);
}

// ---- favourites -------------------------------------------------------------

void SCustomDirectoryView::slotMountDirectory()
{
    const QStringList builtIns = builtInFolders();
    QString chosen =
        BUFDialogSeam::existingFolder(nullptr, QStringLiteral("Choose Favorite Directory"), builtIns.at(0));
    // Paths are compared as plain text here and joined with forward slashes elsewhere, so the
    // separators are made the same first.
    chosen.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString alreadyMounted = QStringLiteral("File directory already mounted");
    // Entry 1, the "/scenarios" folder, is left out of this test and can be chosen as a favourite.
    if (chosen == builtIns.at(0) || chosen == builtIns.at(2)) {
        warn(BUFMainWindow::existingInstance(), alreadyMounted);
        return;
    }
    if (chosen.isEmpty())
        return;
    const QString file = BorvaleManagerApp::userFilePath(kFavoritesFile);
    const std::optional<QByteArray> data = SFavoriteFolders::read(file);
    // Stops before anything is written, so a list that could not be read is not replaced by one
    // holding only the new folder.
    if (!data) {
        warn(BUFMainWindow::existingInstance(), QStringLiteral("The favorites list %1 could not be read.").arg(file));
        return;
    }
    if (SFavoriteFolders::parse(*data).contains(chosen)) {
        warn(BUFMainWindow::existingInstance(), alreadyMounted);
        return;
    }
    // The file comes before the tree: a folder that could not be saved is not shown as a favourite
    // either.
    if (!SFavoriteFolders::write(file, SFavoriteFolders::withFolder(*data, chosen))) {
        warn(BUFMainWindow::existingInstance(), QStringLiteral("The favorites list %1 could not be written.").arg(file));
        return;
    }
    addTopLevelFolder(chosen);
}

void SCustomDirectoryView::slotUnMountDirectory()
{
    QTreeWidgetItem *item = currentItem();
    if (!item)
        return;
    if (SMessageBox::question(this, QStringLiteral("Kelio"),
                              QStringLiteral("Are you sure you want to unmount this directory from your favorite list?"),
                              QMessageBox::Yes, QMessageBox::No) != QMessageBox::Yes)
        return;
    // For a top-level item this is its text, which is the very line of the favourites file, so
    // withoutFolder finds it by plain comparison.
    const QString path = itemPath(item);
    // Only a favourite folder leaves the list; the built-in folders and the
    // items below the top level are not in it.
    if (QFileInfo(path).isFile() || !isFavoriteRoot(item))
        return;
    // The list is rewritten first: when that fails, the favourite stays,
    // both in the file and in the tree.
    const QString file = BorvaleManagerApp::userFilePath(kFavoritesFile);
    const std::optional<QByteArray> data = SFavoriteFolders::read(file);
    if (!data) {
        warn(this, QStringLiteral("The favorites list %1 could not be read.").arg(file));
        return;
    }
    if (!SFavoriteFolders::write(file, SFavoriteFolders::withoutFolder(*data, path))) {
        warn(this, QStringLiteral("The favorites list %1 could not be written.").arg(file));
        return;
    }
    // The favourite is out of the file by now. Deleting the item also takes it out of the view;
    // the folder on the disk is not touched.
    removeChildItems(item);
    delete item;
}

// ---- menus and double-clicks ------------------------------------------------

QMenu *SCustomDirectoryView::createContextMenu(QTreeWidgetItem *pressed)
{
    // The menu belongs to the view, and slotItemPressed has it deleted once it closes. The pressed
    // item matters only when fewer than two items are selected; otherwise the selection alone
    // decides the entries.
    auto *menu = new QMenu(this);
    // An entry's work opens files, asks questions and switches modes, any of
    // which may run events; run inside the menu's own release handler, that
    // could delete the menu under it. The work starts once the menu is done.
    const auto add = [this, menu](const QString &text, void (SCustomDirectoryView::*slot)()) {
        QAction *action = menu->addAction(text);
        connect(action, &QAction::triggered, this, slot, Qt::QueuedConnection);
    };
    const QList<QTreeWidgetItem *> selected = selectedItems();
    if (selected.size() >= 2) {
        // One folder in the selection is enough to rule out the shared entries; the menu then
        // holds a line of text that is connected to nothing.
        const bool allFiles =
            std::all_of(selected.begin(), selected.end(), [this](QTreeWidgetItem *item) { return isFileItem(item); });
        if (!allFiles) {
            menu->addAction(QStringLiteral("No menu operation on current selection"));
            return menu;
        }
        const bool allStat = std::all_of(selected.begin(), selected.end(), [](QTreeWidgetItem *item) {
            // Uses the same test as slotAnalyzeStatFile, so when the entry is offered, every
            // selected item reaches the analyzer. A mixed selection gets only the text entry.
            return containsIgnoringCase(item->text(0), QLatin1String(".stat"));
        });
        if (allStat)
            add(QStringLiteral("Analyze"), &SCustomDirectoryView::slotAnalyzeStatFile);
        add(QStringLiteral("Edit as text"), &SCustomDirectoryView::slotMultipleEditAsText);
        return menu;
    }
    // A press on no item gives an empty menu.
    if (!pressed)
        return menu;
    if (!pressed->parent()) {
        add(QStringLiteral("Refresh"), &SCustomDirectoryView::slotRefreshDirectory);
    } else if (isFileItem(pressed)) {
        // The kind is found inside the name, so a backup copy of a scenario
        // gets the scenario's entries.
        const QString name = pressed->text(0);
        // The first match wins, so the order of the tests counts: "run.config.stat" is offered as
        // a scenario, not for analysis. Upper and lower case are the same here, unlike on a
        // double-click.
        if (containsIgnoringCase(name, QLatin1String(".config")))
            add(QStringLiteral("Open"), &SCustomDirectoryView::slotOpenScenario);
        else if (containsIgnoringCase(name, QLatin1String(".trace")))
            add(QStringLiteral("Open"), &SCustomDirectoryView::slotOpenTraceFile);
        else if (containsIgnoringCase(name, QLatin1String(".stat")))
            add(QStringLiteral("Analyze"), &SCustomDirectoryView::slotAnalyzeStatFile);
        else if (containsIgnoringCase(name, QLatin1String(".ani")))
            add(QStringLiteral("Run"), &SCustomDirectoryView::slotRunRecorded);
        add(QStringLiteral("Edit As Text"), &SCustomDirectoryView::slotEditAsText);
        menu->addSeparator();
        add(QStringLiteral("Rename"), &SCustomDirectoryView::slotRenameItem);
        add(QStringLiteral("Delete"), &SCustomDirectoryView::slotDeleteDirectory);
    } else {
        add(QStringLiteral("Rename"), &SCustomDirectoryView::slotRenameItem);
        add(QStringLiteral("Delete"), &SCustomDirectoryView::slotDeleteDirectory);
    }
    menu->addSeparator();
    add(QStringLiteral("Open Containing Folder"), &SCustomDirectoryView::slotRevealInFileSystem);
    return menu;
}

void SCustomDirectoryView::slotItemPressed(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column)
    if (!rightButtonPressed)
        return;
    // The menu is shown without waiting: popup returns at once, and the menu deletes itself on
    // closing. The chosen slot is queued to the view, not to the menu, and so still runs after
    // that.
    QMenu *menu = createContextMenu(item);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(QCursor::pos());
}

void SCustomDirectoryView::slotItemDoubleClicked(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column)
    if (!item)
        return;
    // No children means a file or a folder without visible entries, and for such a folder there is
    // nothing to do.
    if (item->childCount() == 0) {
        if (!isFileItem(item))
            return;
        // The exact suffix chooses, so "a.CONFIG" or "a.config.bak" open
        // as text.
        const QString suffix = QFileInfo(item->text(0)).suffix();
        // The slots take no item but work on the current one or on the selection, which the click
        // has already set to this item.
        if (suffix == QLatin1String("config"))
            slotOpenScenario();
        else if (suffix == QLatin1String("trace"))
            slotOpenTraceFile();
        else if (suffix == QLatin1String("ani"))
            slotRunScenario();
        else if (suffix == QLatin1String("stat"))
            slotAnalyzeStatFile();
        else
            slotEditAsText();
        return;
    }
    // The view expands the folder after this signal; that expansion is not
    // the user's opening, so the folder is not remembered.
    skipNextExpansion = true;
    // The folder has to be filled here, because slotExpanded returns early for the skipped
    // expansion and would leave the placeholder showing.
    if (isPlaceholder(item->child(0))) {
        populateFolder(itemPath(item), item);
        item->setIcon(0, m_openFolder);
    }
}

// ---- actions ----------------------------------------------------------------

void SCustomDirectoryView::openInVisualizer(const QString &path)
{
    BorvaleManagerApp *manager = BorvaleManagerApp::instance();
    if (!manager)
        return;
    // The mode is switched first and the visualizer is looked up afterwards; if there is none even
    // then, nothing is opened.
    manager->slotOpen3DVisualizer();
    if (SVisualizerApp *visualizer = SVisualizerApp::existingInstance())
        visualizer->openRecentScenario(path);
}

void SCustomDirectoryView::slotOpenScenario()
{
    const QString path = currentItemPath();
    // The empty path is tested first, so the router is never asked about an item that is not
    // there. The other slots for a single file follow the same pattern.
    if (path.isEmpty() || route(QStringLiteral("open"), {path}))
        return;
    openInVisualizer(path);
}

void SCustomDirectoryView::slotRunRecorded()
{
    slotOpenScenario();
}

void SCustomDirectoryView::slotRunScenario()
{
    const QString path = currentItemPath();
    // A router that takes "run" is responsible for both opening and starting; nothing below
    // happens then.
    if (path.isEmpty() || route(QStringLiteral("run"), {path}))
        return;
    openInVisualizer(path);
    SVisualizerApp *visualizer = SVisualizerApp::existingInstance();
    // A file that did not open leaves an untitled scenario current, which
    // is not to be run in its place.
    if (visualizer && visualizer->currentScenario() && visualizer->currentScenario()->isLoadedFromFile())
        visualizer->slotLiveTraceExecuted();
}

void SCustomDirectoryView::recordTrace(bool nonInteractive)
{
    const QString path = currentItemPath();
    if (path.isEmpty())
        return;
    // The name is asked for before anything is opened, so cancelling leaves the visualizer as it
    // was. The dialog starts in the folder of the chosen file.
    const QString recordName = BUFDialogSeam::saveFile(BUFMainWindow::existingInstance(), QStringLiteral("Save Animation file"),
                                                       QFileInfo(path).absolutePath(), QStringLiteral("File (*.ani)"));
    if (recordName.isEmpty())
        return;
    // A router that takes "open" replaces only the opening. The steps below still need a
    // visualizer that has the file as its current scenario.
    if (!route(QStringLiteral("open"), {path}))
        openInVisualizer(path);
    // Recording goes on only with the scenario of this file: a failed open
    // leaves another one (or none) current.
    SVisualizerApp *visualizer = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = visualizer ? visualizer->currentScenario() : nullptr;
    // Both names are made absolute before they are compared, so a relative spelling of the same
    // file still matches.
    if (!scenario || QFileInfo(scenario->fileName()).absoluteFilePath() != QFileInfo(path).absoluteFilePath())
        return;
    // The mode and the record file are set before the run is started, so that they already hold
    // when it begins.
    scenario->guiStates()->setInteractionMode(nonInteractive ? 1 : 0);
    scenario->openRecordFile(recordName);
    visualizer->slotLiveTraceExecuted();
    if (nonInteractive) {
        visualizer->slotPlayNonStepMode();
        scenario->guiStates()->setLiveTraceEnabled(false);
    }
    // The recording may have been saved in any folder the tree shows, so everything is refilled
    // rather than just the folder of the scenario.
    refreshTree();
}

void SCustomDirectoryView::slotRecordTraceNonInteractively()
{
    recordTrace(true);
}

void SCustomDirectoryView::slotRecordTraceInteractively()
{
    recordTrace(false);
}

void SCustomDirectoryView::slotRunBatchExperiment()
{
}

void SCustomDirectoryView::slotSaveAsTemplate()
{
}

void SCustomDirectoryView::slotEditAsText()
{
    const QString path = currentItemPath();
    if (path.isEmpty() || route(QStringLiteral("edit"), {path}))
        return;
    if (BorvaleManagerApp *manager = BorvaleManagerApp::instance())
        manager->openInTextEditor(path);
}

void SCustomDirectoryView::slotMultipleEditAsText()
{
    // The router gets all paths in one call and takes either all of them or none; without it, the
    // files are opened one after another.
    QStringList paths;
    for (const QTreeWidgetItem *item : selectedItems())
        paths.append(itemPath(item));
    if (route(QStringLiteral("edit"), paths))
        return;
    if (BorvaleManagerApp *manager = BorvaleManagerApp::instance()) {
        for (const QString &path : std::as_const(paths))
            manager->openInTextEditor(path);
    }
}

void SCustomDirectoryView::slotOpenTraceFile()
{
    const QString path = currentItemPath();
    if (path.isEmpty() || route(QStringLiteral("trace"), {path}))
        return;
    BorvaleManagerApp *manager = BorvaleManagerApp::instance();
    if (!manager)
        return;
    // As with the visualizer, the window is looked up only after its mode has been opened.
    manager->slotOpenPacketTracer();
    if (SPacketTracerApp *tracer = SPacketTracerApp::existingInstance())
        tracer->slotFileOpen(path);
}

void SCustomDirectoryView::slotAnalyzeStatFile()
{
    // Works on the selection rather than the current item, so one file and many take the same way
    // and reach the analyzer in a single call. Selected items without ".stat" in their name are
    // left out.
    QStringList paths;
    for (const QTreeWidgetItem *item : selectedItems()) {
        if (containsIgnoringCase(item->text(0), QLatin1String(".stat")))
            paths.append(itemPath(item));
    }
    if (route(QStringLiteral("analyze"), paths))
        return;
    BorvaleManagerApp *manager = BorvaleManagerApp::instance();
    if (!manager)
        return;
    manager->slotOpenAnalyzer();
    if (SAnalyzerApp *analyzer = SAnalyzerApp::existingInstance())
        analyzer->loadStatFiles(paths);
}

void SCustomDirectoryView::slotRevealInFileSystem()
{
    // The folder above the item is opened, also when the item is itself a folder:
    // "/k/scenarios/user" opens "/k/scenarios".
    const QTreeWidgetItem *item = currentItem();
    if (!item)
        return;
    // The folder that holds the item.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(itemPath(item)).absolutePath());
    if (!BUFUrlOpener::open(folder)) {
        warn(this, QStringLiteral("Cannot open %1.\n").arg(QDir::toNativeSeparators(folder.toLocalFile()))
                       + BUFUrlOpener::failureReason(folder));
    }
}

void SCustomDirectoryView::slotRemoveTemporaryFile()
{
    // The file is looked for in the program's working directory. The result is ignored, so a
    // missing file is no error.
    QFile::remove(QDir::current().filePath(QStringLiteral("tempapplescript.ps")));
}

// ---- deletion ---------------------------------------------------------------

bool SCustomDirectoryView::removeDirectoryRecursively(const QString &path)
{
    // For a link to a folder isDir is true as well, so the link test has to come first; otherwise
    // the contents of the folder behind the link would be deleted.
    const QFileInfo info(path);
    // A link goes, never what it points to.
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(path);
    bool removed = true;
    // QDir::System is needed to list links whose target no longer exists. Left out, they would
    // stay in the folder, and rmdir would fail on it.
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    // The recursive call stands before "&& removed" so that it runs even after a failure: the
    // remaining entries are still deleted, and one failure is enough to make the result false.
    for (const QFileInfo &entry : entries)
        removed = removeDirectoryRecursively(entry.absoluteFilePath()) && removed;
    // Hidden entries keep the folder, which then fails here.
    return QDir().rmdir(path) && removed;
}

void SCustomDirectoryView::refillParentOf(QTreeWidgetItem *item)
{
    // Read before the refill, which deletes all children of the parent, item among them. Callers
    // must not use item after this call. For a top-level item nothing happens.
    QTreeWidgetItem *parent = item->parent();
    if (!parent)
        return;
    populateFolder(itemPath(parent), parent);
    restoreExpandedFolders();
}

void SCustomDirectoryView::slotRenameItem()
{
    QTreeWidgetItem *item = currentItem();
    // The top-level folders are fixed places, not the browser's to rename.
    if (!item || !item->parent() || isPlaceholder(item))
        return;
    const QString path = itemPath(item);
    const QFileInfo info(path);
    // Serves both ways: the dialog starts with the present name and leaves the new one in the same
    // variable.
    QString name = info.fileName();
    if (!BUFDialogSeam::text(this, QStringLiteral("Rename"), QStringLiteral("New name:"), &name))
        return;
    name = name.trimmed();
    if (name.isEmpty() || name == info.fileName())
        return;
    // A slash would turn the renaming into a move to another folder, and the two dot names stand
    // for folders that already exist.
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QChar(u'\0'))) {
        warn(this, QStringLiteral("\"%1\" is not a valid name.").arg(name));
        return;
    }
    const QString target = info.absolutePath() + QLatin1Char('/') + name;
    // For a link whose target is gone, exists is false, so the link itself is asked for as well;
    // the name is taken in that case too.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        warn(this, QStringLiteral("%1 already exists.").arg(target));
        return;
    }
    if (!QDir().rename(path, target)) {
        warn(this, QStringLiteral("%1 could not be renamed.").arg(path));
        return;
    }
    // Open folders inside a renamed folder stay open under the new name.
    const QString below = path + QLatin1Char('/');
    // Done before the refill, which reopens folders from this list. When "/k/a" becomes "/k/b",
    // "/k/a/x" turns into "/k/b/x", while "/k/ab" stays, as it is neither the folder nor below it.
    for (QString &open : expandedPaths) {
        if (open == path || open.startsWith(below))
            open.replace(0, path.size(), target);
    }
    // Fetched now because item is deleted by the refill in the next line, while the parent lives
    // on.
    QTreeWidgetItem *parent = item->parent();
    refillParentOf(item);
    // The renamed entry has a new item, which can only be found by its name. If the listing leaves
    // it out, as it does a hidden name, no item is made current here.
    for (int i = 0; i < parent->childCount(); ++i) {
        if (parent->child(i)->text(0) == name) {
            setCurrentItem(parent->child(i));
            break;
        }
    }
}

void SCustomDirectoryView::slotDeleteDirectory()
{
    QTreeWidgetItem *item = currentItem();
    // The top-level folders are the installation's and the user's own
    // folders, which the browser never deletes.
    if (!item || !item->parent())
        return;
    const QString path = itemPath(item);
    const QFileInfo info(path);
    // Decided once, before the question, so that the question asked and the way of deleting belong
    // together. A link to a folder is not a file and gets the folder question, but only the link
    // is removed.
    const bool plainFile = info.isFile();
    QString question;
    if (plainFile) {
        // The stronger question comes up when the folder holds at least one "*.config" file,
        // whichever of its files is to be deleted.
        const bool scenarioFolder =
            !QDir(info.absolutePath()).entryList(QStringList{QStringLiteral("*.config")}, QDir::Files).isEmpty();
        question = scenarioFolder ? QStringLiteral("Are you sure you want to delete this file? \nDeleting this file "
                                                   "might disrupt the scenario.")
                                  : QStringLiteral("Are you sure you want to delete this file?");
    } else {
        question = QStringLiteral("Are you sure you want to delete this complete\n folder from hard drive?");
    }
    // Which one: the name alone can be in many folders.
    question += QStringLiteral("\n\n") + QDir::toNativeSeparators(path);
    if (SMessageBox::question(this, QStringLiteral("Kelio"), question, QMessageBox::Yes, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    const bool removed = plainFile ? QFile::remove(path) : removeDirectoryRecursively(path);
    if (!removed) {
        // What is left on the disk shows again.
        warn(this, QStringLiteral("%1 could not be deleted.").arg(path));
        // The item is deleted by this call, so the method has to return without touching it again.
        refillParentOf(item);
        return;
    }
    const QString below = path + QLatin1Char('/');
    // Forgotten only after the deletion has worked. Otherwise a later folder of the same name
    // would be opened by itself at the next refresh.
    expandedPaths.removeIf([&](const QString &open) { return open == path || open.startsWith(below); });
    // Only this item leaves the tree. Its neighbours need no refill and so keep their state.
    removeChildItems(item);
    delete item;
}
