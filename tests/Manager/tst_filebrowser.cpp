/*
 * Drives the manager's file browser, SCustomDirectoryView and the SFileSystemWidget around it,
 * against a small installation that init() builds on disk for each run of a test. Most tests
 * create a view of their own after KELIO_HOME points at that installation, reach an item with
 * open(), call a slot and compare the tree, the disk and the recorded message boxes. Three
 * process-wide hooks stand between the view and the outside: the action router, the dialog
 * answerer and the URL opener. They are set before the slot that needs them and cleared in
 * cleanup(), since their lambdas refer to the fixture or to a test's locals. The last two tests
 * clear the router and work on the running manager's own view instead, with real mouse events.
 */
#include "support/TestSupport.h"

#include "Framework/BUFDialogSeam.h"
#include "Framework/BUFUIFramework.h"
#include "Framework/BUFUrlOpener.h"
#include "CodeView/SCVFileListView.h"
#include "CodeView/SCodeViewApp.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SCustomDirectoryView.h"
#include "Manager/SFileSystemWidget.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include <unistd.h>

namespace {

// Creates the missing parent folders first, because QFile::open() does not. The default content
// makes a file that is not empty. QVERIFY2 returns from this helper only, so after a failed open
// the calling test is marked failed but runs on.
void writeFile(const QString &path, const QByteArray &data = "x\n")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(data);
}

// A one-colour picture, so that a test can tell which icon an item got.
QPixmap swatch(QColor colour)
{
    QPixmap pixmap(8, 8);
    pixmap.fill(colour);
    return pixmap;
}

// One pixel is enough because the test icons are filled with a single colour. Point (2, 2) lies
// inside the 8 by 8 picture and away from its edge.
QRgb iconColour(const QTreeWidgetItem *item)
{
    return item->icon(0).pixmap(8, 8).toImage().pixel(2, 2);
}

// Compares the whole text, letter case included, and returns the first match or null. It looks
// only at items that exist already: a folder not yet read has its placeholder at most. The item
// itself must not be null.
QTreeWidgetItem *childNamed(QTreeWidgetItem *item, const QString &name)
{
    for (int i = 0; i < item->childCount(); ++i) {
        if (item->child(i)->text(0) == name)
            return item->child(i);
    }
    return nullptr;
}

// Keeps the order shown in the tree, so a comparison with a list checks the sorting as well as the
// names.
QStringList childNames(const QTreeWidgetItem *item)
{
    QStringList names;
    for (int i = 0; i < item->childCount(); ++i)
        names << item->child(i)->text(0);
    return names;
}

// The menu's entries, a separator as "-".
QStringList entries(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

// QtTest calls initTestCase() once, then init(), the test and cleanup() for every data row. A
// "_data" slot runs before the init() of its rows, so m_inst and m_outside do not hold that run's
// paths there; rows write %I, %O and %U instead and the test puts the paths in.
class TestFileBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void rootsAndFavouritesFile();
    void fillingAndIcons();
    void placeholders();
    void openFoldersReopenOnRefresh();
    void doubleClickedFolderIsNotRemembered();
    void addFavourite_data();
    void addFavourite();
    void removeFavourite();
    void favouritesFileThatCannotBeRewritten();
    void removeButtonOnFavouritesOnly();
    void favouriteLines_data();
    void favouriteLines();
    void menus_data();
    void menus();
    void doubleClicks_data();
    void doubleClicks();
    void menuEntriesReachTheirActions();
    void deletionQuestions_data();
    void deletionQuestions();
    void failedDeletionIsReportedAndRefilled();
    void linksAreRemovedNotFollowed();
    void renaming_data();
    void renaming();
    void renameByKey();
    void usersScenarioFolder_data();
    void usersScenarioFolder();
    void revealOpensTheFolder();
    void recordingNeedsTheOpenedScenario();
    void addFavouriteAndOpenScenarioByDoubleClick();
    void editAsTextFromTheMenuWhileAFileIsOpen();

private:
    QString inst(const QString &relative = QString()) const
    {
        return relative.isEmpty() ? m_inst : m_inst + u'/' + relative;
    }
    QString userScenarios() const
    {
        // Lies in the temporary home, which lasts for all the tests. What one test leaves here is
        // seen by the next unless that test removes it.
        return m_home->path() + QStringLiteral("/.kelioUserDir/kelio_5_1/scenarios/user");
    }
    QString favouritesFile() const
    {
        // Asked from the manager at each call, so the tests write and read the very file the view
        // uses.
        return BorvaleManagerApp::userFilePath(QStringLiteral("MountedDirectory.txt"));
    }
    // The item at the path, reached name by name from the top-level folder
    // whose text is root, opening the folders on the way.
    QTreeWidgetItem *open(SCustomDirectoryView &view, const QString &root, const QString &relative);
    void answerFolder(const QString &folder);

    // Made once for the whole run, unlike m_tree, which init() replaces for each test.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    // Answers Yes to a box unless a test has queued another answer, and keeps what was shown.
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    std::unique_ptr<QTemporaryDir> m_tree;
    // The running manager, used by the two end-to-end tests; not deleted here.
    BorvaleManagerApp *m_manager = nullptr;
    QString m_inst;
    QString m_outside;
    // KELIO_HOME as the manager was started with; cleanup() puts it back. Kept as bytes because
    // qputenv() takes bytes.
    QByteArray m_stageHome;
    // What the router was handed, one string for a request: the action, a colon and the paths
    // joined by commas, such as "edit:/x/a,/x/b".
    QStringList m_routed;
};

void TestFileBrowser::initTestCase()
{
    // The home, KELIO_HOME and the box recorder are in place before the application starts, so
    // that its start already runs with them.
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    m_stageHome = QFile::encodeName(KelioTest::stageDir());
    qputenv("KELIO_HOME", m_stageHome);
    m_boxes = std::make_unique<KelioTest::BoxRecorder>(QMessageBox::Yes);
    m_manager = KelioTest::startVisualizer();
    QVERIFY(SVisualizerApp::existingInstance());
}

void TestFileBrowser::cleanupTestCase()
{
    // The hooks are static and would outlive this object, whose members the router's lambda uses.
    SCustomDirectoryView::setActionRouter({});
    BUFDialogSeam::setAnswerer({});
    BUFUrlOpener::setOpener({});
    m_boxes.reset();
}

void TestFileBrowser::init()
{
    // A small installation of its own: its "/scenarios/user" is missing.
    m_tree = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tree->isValid());
    m_inst = m_tree->filePath(QStringLiteral("inst"));
    m_outside = m_tree->filePath(QStringLiteral("outside"));
    // Ends in a slash, so that the file names can be appended as they are.
    const QString demo = inst(QStringLiteral("scenarios/demo/"));
    // The names cover exact suffixes, the same suffixes in other letter case, a suffix in the
    // middle of a name, no suffix at all, and a capital first letter for the sorting.
    for (const char *name : {"a.config", "b.CONFIG", "c.config.bak", "notes.txt", "r.stat", "s.Stat", "t.trace",
                             "x.ani", "y.trc", "noext", "Zeta.txt", "alpha.txt"})
        writeFile(demo + QLatin1String(name));
    writeFile(inst(QStringLiteral("scenarios/plain/readme.txt")));
    // Holds a hidden file and nothing else, so it is not empty on the disk but has nothing to
    // show.
    writeFile(inst(QStringLiteral("scenarios/onlyhidden/.hidden")));
    QDir().mkpath(inst(QStringLiteral("scenarios/empty")));
    writeFile(inst(QStringLiteral("scenarios/hasAAAA/AAAA/inner.txt")));
    // A space and non-ASCII letters in both the folder and the file name, for the URL made in
    // revealOpensTheFolder().
    writeFile(inst(QString::fromUtf8("scenarios/blank é/ü file.config")));
    writeFile(m_outside + QLatin1String("/kept.txt"));
    // One link leads to a folder inside the installation, the other outside it. Deleting either
    // must leave the target's files alone.
    QVERIFY(QFile::link(demo, inst(QStringLiteral("scenarios/linkin"))));
    QVERIFY(QFile::link(m_outside, inst(QStringLiteral("scenarios/linkout"))));
    // Set before a test constructs its view, which takes its built-in folders from here.
    qputenv("KELIO_HOME", QFile::encodeName(m_inst));
    // The list lies outside m_tree and would otherwise carry one test's favourites into the next.
    QFile::remove(favouritesFile());
    m_boxes->clear();
    m_routed.clear();
    // Records the request and returns true, which tells the view that the action was taken, so no
    // application opens the file. Tests that want the real applications clear the router first.
    SCustomDirectoryView::setActionRouter([this](const QString &action, const QStringList &paths) {
        m_routed << action + u':' + paths.join(u',');
        return true;
    });
}

void TestFileBrowser::cleanup()
{
    SCustomDirectoryView::setActionRouter({});
    BUFDialogSeam::setAnswerer({});
    BUFUrlOpener::setOpener({});
    // Put back before the folder is deleted, so that the variable does not name a folder that is
    // gone.
    qputenv("KELIO_HOME", m_stageHome);
    m_tree.reset();
}

// For "demo/a.config" it expands the top-level folder, finds "demo", expands that and finds
// "a.config". A missing name on the way gives null, which some tests use to show that an item is
// gone. Folders passed through stay expanded, so a call also changes which folders count as open.
QTreeWidgetItem *TestFileBrowser::open(SCustomDirectoryView &view, const QString &root, const QString &relative)
{
    QTreeWidgetItem *item = nullptr;
    // Stops at the first match. When a favourite has the same path as a built-in folder, the
    // built-in one is returned, because it stands earlier.
    for (int i = 0; i < view.topLevelItemCount() && !item; ++i) {
        if (view.topLevelItem(i)->text(0) == root)
            item = view.topLevelItem(i);
    }
    // A top-level folder is returned without being expanded. Its children can be used at once all
    // the same: the view reads the top-level folders without waiting for an expansion.
    if (relative.isEmpty())
        return item;
    for (const QString &name : relative.split(u'/')) {
        if (!item)
            return nullptr;
        // Must come before the search. A folder below the top holds a placeholder until it is
        // expanded, so its real children could not be found by name.
        view.expandItem(item);
        item = childNamed(item, name);
    }
    // The last item is expanded too, so a folder comes back with its children read. For a file
    // this changes nothing.
    if (item)
        view.expandItem(item);
    return item;
}

// Accepts the folder question with this caption and leaves other requests with the default answer,
// which counts as cancelled. An empty folder therefore stands for a user who cancels. The folder
// is captured by value because the answerer is called after this function has returned.
void TestFileBrowser::answerFolder(const QString &folder)
{
    BUFDialogSeam::setAnswerer([folder](const BUFDialogSeam::Request &request) {
        BUFDialogSeam::Answer answer;
        if (request.kind == BUFDialogSeam::Kind::Folder && request.caption == QLatin1String("Choose Favorite Directory")
            && !folder.isEmpty()) {
            answer.accepted = true;
            answer.paths << folder;
        }
        return answer;
    });
}

// ---- tree -------------------------------------------------------------------

void TestFileBrowser::rootsAndFavouritesFile()
{
    const QString nonAscii = m_tree->filePath(QString::fromUtf8("fav ü"));
    QDir().mkpath(nonAscii);
    // Mixes both kinds of line end, a folder that does not exist and a UTF-8 name in one list.
    const QByteArray list = m_outside.toUtf8() + "\r\n" + m_tree->filePath("gone").toUtf8() + "\n"
                            + nonAscii.toUtf8() + "\n";
    writeFile(favouritesFile(), list);
    SCustomDirectoryView view;
    QStringList roots;
    for (int i = 0; i < view.topLevelItemCount(); ++i) {
        roots << view.topLevelItem(i)->text(0);
        QCOMPARE(view.topLevelItem(i)->toolTip(0), roots.last());
    }
    // The built-in folders first, the user's own scenarios in place of the
    // installation's missing one; favourites in file order, the missing one
    // left out.
    QCOMPARE(roots, (QStringList{m_inst, inst("scenarios"), userScenarios(), m_outside, nonAscii}));
    // The user's scenarios folder is listed although it has no entries to show.
    QCOMPARE(view.topLevelItem(2)->childCount(), 0);
    QFile file(favouritesFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Byte for byte the same: building the tree does not tidy the list. The CR LF and the line of
    // the missing folder stay in the file.
    QCOMPARE(file.readAll(), list);
}

void TestFileBrowser::fillingAndIcons()
{
    // Only here to create the icon's folders, since QPixmap::save() does not. The next line
    // replaces the content with a real picture.
    writeFile(inst("gui/icons/ManagerApplication/NEW.png"));
    QVERIFY(swatch(Qt::yellow).save(inst("gui/icons/ManagerApplication/NEW.png"), "PNG"));
    SCustomDirectoryView view;
    view.addExtension(QStringLiteral("config"), swatch(Qt::red));
    view.addExtension(QStringLiteral("stat"), swatch(Qt::green));
    view.addExtension(QStringLiteral("ani"), swatch(Qt::blue));
    view.addExtension(QStringLiteral("trace"), swatch(Qt::cyan));
    // Leaves "trc" without an icon of its own, so y.trc has to fall back to "NEW.png".
    view.removeExtension(QStringLiteral("trc"));
    QTreeWidgetItem *demo = open(view, inst("scenarios"), QStringLiteral("demo"));
    QVERIFY(demo);
    // The icons already given stay until the folder is read again.
    view.refreshTree();
    // Looked up again, because a refresh reads the folders afresh and the old pointer must not be
    // relied on.
    demo = open(view, inst("scenarios"), QStringLiteral("demo"));
    // Sorted without regard to letter case: "Zeta.txt" comes last, whereas plain byte order would
    // put it first. The expected colours below follow this same order.
    QCOMPARE(childNames(demo), (QStringList{"a.config", "alpha.txt", "b.CONFIG", "c.config.bak", "noext", "notes.txt",
                                            "r.stat", "s.Stat", "t.trace", "x.ani", "y.trc", "Zeta.txt"}));
    const QRgb red = QColor(Qt::red).rgb(), green = QColor(Qt::green).rgb(), blue = QColor(Qt::blue).rgb(),
               unknown = QColor(Qt::yellow).rgb();
    // Exact suffixes only; everything else shows "NEW.png".
    const QRgb cyan = QColor(Qt::cyan).rgb();
    // Read against the names above: a.config is red, r.stat green, t.trace cyan and x.ani blue.
    // b.CONFIG, s.Stat and c.config.bak get the fallback, as do the names with other suffixes or
    // none.
    const QList<QRgb> expected{red, unknown, unknown, unknown, unknown, unknown, green, unknown, cyan, blue, unknown,
                               unknown};
    // The comparison of names above has already fixed the count at twelve, so the index stays
    // inside the expected list.
    for (int i = 0; i < demo->childCount(); ++i)
        QVERIFY2(iconColour(demo->child(i)) == expected.at(i), qPrintable(demo->child(i)->text(0)));
    QCOMPARE(demo->child(0)->toolTip(0), inst("scenarios/demo/a.config"));
    QCOMPARE(view.itemPath(demo->child(0)), inst("scenarios/demo/a.config"));
    QVERIFY(view.isFileItem(demo->child(0)));
    QVERIFY(!view.isFileItem(demo));
}

// A folder with something to show gets one placeholder child until it is opened, so that it can be
// expanded at all. The placeholder's text is "AAAA", which a real folder may be called too, so
// text alone cannot tell them apart.
void TestFileBrowser::placeholders()
{
    SCustomDirectoryView view;
    QTreeWidgetItem *scenarios = open(view, inst("scenarios"), QString());
    QVERIFY(scenarios);
    auto child = [&](const QString &name) { return childNamed(scenarios, name); };
    // Hidden entries alone give nothing to open.
    QCOMPARE(child("onlyhidden")->childCount(), 0);
    // A childless item means that there is nothing to open; double-clicking such a folder does
    // nothing either.
    QCOMPARE(child("empty")->childCount(), 0);
    QCOMPARE(child("plain")->childCount(), 1);
    QVERIFY(SCustomDirectoryView::isPlaceholder(child("plain")->child(0)));
    QCOMPARE(child("plain")->child(0)->text(0), QStringLiteral("AAAA"));
    // A link to a folder is treated as a folder and gets its placeholder.
    QCOMPARE(child("linkout")->childCount(), 1);

    // A real folder named "AAAA" is an entry, not a folder still to read:
    // opening its parent again keeps what was read.
    QTreeWidgetItem *real = open(view, inst("scenarios"), QStringLiteral("hasAAAA/AAAA"));
    QVERIFY(real);
    QVERIFY(!SCustomDirectoryView::isPlaceholder(real));
    view.expandItem(real);
    QCOMPARE(childNames(real), QStringList{"inner.txt"});
    QTreeWidgetItem *holder = real->parent();
    view.collapseItem(holder);
    view.expandItem(holder);
    // The same pointer proves that the folder was not read again. Had the real "AAAA" been taken
    // for a placeholder, the second expansion would have replaced it and lost its children.
    QCOMPARE(holder->child(0), real);
    QCOMPARE(childNames(real), QStringList{"inner.txt"});
}

void TestFileBrowser::openFoldersReopenOnRefresh()
{
    SCustomDirectoryView view;
    // Opened here and closed again below, to show that closing a folder takes it off the
    // remembered list.
    QTreeWidgetItem *closed = open(view, inst("scenarios"), QStringLiteral("plain"));
    QVERIFY(closed && closed->isExpanded());
    QVERIFY(open(view, inst("scenarios"), QStringLiteral("hasAAAA/AAAA")));
    view.collapseItem(closed);
    // Both files are written after the folders were read, so they can show up only through a new
    // reading.
    writeFile(inst("scenarios/plain/new.txt"));
    writeFile(inst("scenarios/hasAAAA/AAAA/new.txt"));
    // Reopening a folder during a refresh is itself an expansion. Several rounds would show it if
    // each one added the folder to the list again. The list leaves out "scenarios", which open()
    // expanded as well: top-level folders are not remembered.
    for (int round = 0; round < 3; ++round)
        view.refreshTree();
    // Each open folder is remembered once, however often it is reopened.
    QCOMPARE(view.expandedFolders(), (QStringList{inst("scenarios/hasAAAA"), inst("scenarios/hasAAAA/AAAA")}));
    // Stops at the top level on purpose. Going on to "plain" through open() would expand it and
    // spoil the check that it stayed closed.
    QTreeWidgetItem *scenarios = open(view, inst("scenarios"), QString());
    QTreeWidgetItem *plain = childNamed(scenarios, QStringLiteral("plain"));
    QTreeWidgetItem *holder = childNamed(scenarios, QStringLiteral("hasAAAA"));
    // The closed folder stays closed and unread; the open ones are read
    // fresh.
    QVERIFY(!plain->isExpanded());
    QVERIFY(SCustomDirectoryView::isPlaceholder(plain->child(0)));
    QVERIFY(holder->isExpanded());
    QVERIFY(holder->child(0)->isExpanded());
    QCOMPARE(childNames(holder->child(0)), (QStringList{"inner.txt", "new.txt"}));
}

// The slot fills the folder and notes that the next expansion is the view's own. That note has to
// be used up by one expansion; if it stayed, a later opening by the user would be lost on refresh.
void TestFileBrowser::doubleClickedFolderIsNotRemembered()
{
    SCustomDirectoryView view;
    // Found with childNamed() because open() would expand the folder and so make it a remembered
    // one before the test begins.
    QTreeWidgetItem *plain = childNamed(open(view, inst("scenarios"), QString()), QStringLiteral("plain"));
    QVERIFY(plain);
    QVERIFY(view.expandedFolders().isEmpty());
    // The double-click fills the folder; the expansion the view then makes
    // is not the user's opening.
    view.slotItemDoubleClicked(plain, 0);
    QCOMPARE(childNames(plain), QStringList{"readme.txt"});
    // The slot is called directly, without a mouse event, so the expansion that follows a
    // double-click in the view has to be made by hand.
    view.expandItem(plain);
    QVERIFY(view.expandedFolders().isEmpty());
    // Only that one expansion is skipped.
    view.collapseItem(plain);
    view.expandItem(plain);
    QCOMPARE(view.expandedFolders(), QStringList{inst("scenarios/plain")});
}

// ---- favourites -------------------------------------------------------------

void TestFileBrowser::addFavourite_data()
{
    // Three outcomes are told apart: refused with a warning, added, or neither of the two when the
    // question is cancelled.
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("added");
    QTest::newRow("installation folder") << "%I" << true << false;
    QTest::newRow("the user's scenarios folder") << "%U" << true << false;
    QTest::newRow("a listed favourite") << "%O" << true << false;
    // The installation folder is refused, but its "scenarios" folder may be added although it is a
    // built-in entry as well. removeButtonOnFavouritesOnly() relies on such a pair.
    QTest::newRow("scenarios folder may be added") << "%I/scenarios" << false << true;
    // Only the separators change. The ".." stays, so the entry reads like
    // "/t/outside/../inst/scenarios/demo" and is not matched with a shorter spelling of the same
    // folder.
    QTest::newRow("backslashes become slashes") << "%O\\..\\inst\\scenarios\\demo" << false << true;
    // init() makes no folder of this spelling, yet the entry is added.
    QTest::newRow("other letter case is another folder") << "%I/SCENARIOS" << false << true;
    QTest::newRow("cancelled") << "" << false << false;
}

void TestFileBrowser::addFavourite()
{
    QFETCH(QString, chosen);
    QFETCH(bool, refused);
    QFETCH(bool, added);
    chosen.replace(QLatin1String("%I"), m_inst).replace(QLatin1String("%O"), m_outside);
    chosen.replace(QLatin1String("%U"), userScenarios());
    // Starts with one favourite, so that the duplicate row has something to collide with.
    writeFile(favouritesFile(), m_outside.toUtf8() + "\n");
    SCustomDirectoryView view;
    const int roots = view.topLevelItemCount();
    // Set before the slot is called, because the slot asks for the folder while it runs.
    answerFolder(chosen);
    view.slotMountDirectory();
    if (refused) {
        QCOMPARE(m_boxes->boxes().size(), 1);
        QCOMPARE(m_boxes->boxes().first().icon, QMessageBox::Warning);
        QCOMPARE(m_boxes->boxes().first().title, QStringLiteral("Kelio"));
        QCOMPARE(m_boxes->boxes().first().text, QStringLiteral("File directory already mounted"));
    } else {
        QVERIFY(m_boxes->boxes().isEmpty());
    }
    // Works on a copy, since QString::replace() changes the string it is called on.
    const QString normalised = QString(chosen).replace(u'\\', u'/');
    QCOMPARE(view.topLevelItemCount(), roots + (added ? 1 : 0));
    QFile file(favouritesFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The new path is appended as a line of its own. After a refusal or a cancelled question the
    // file is unchanged.
    QCOMPARE(file.readAll(), m_outside.toUtf8() + "\n" + (added ? normalised.toUtf8() + "\n" : QByteArray()));
    // A new favourite goes to the end, so its index is the former count.
    if (added)
        QCOMPARE(view.topLevelItem(roots)->text(0), normalised);
}

void TestFileBrowser::removeFavourite()
{
    const QString other = m_tree->filePath("other");
    QDir().mkpath(other);
    // A line of 2000 bytes has to come back whole, neither cut nor split.
    const QByteArray longLine(2000, 'l');
    // Lines of other letter case, lines naming nothing and long lines stay.
    const QByteArray list = "/nowhere\r\n" + m_outside.toUtf8() + "\n" + longLine + "\n" + m_outside.toUpper().toUtf8()
                            + "\n" + other.toUtf8() + "\n" + m_outside.toUtf8();
    writeFile(favouritesFile(), list);
    SCustomDirectoryView view;
    // Three built-in folders, then m_outside, the other folder and m_outside again. The lines that
    // name no existing folder give no item.
    QCOMPARE(view.topLevelItemCount(), 6);
    QCOMPARE(view.topLevelItem(3)->text(0), m_outside);

    // No: nothing changes.
    m_boxes->queueAnswer(QMessageBox::No);
    view.setCurrentItem(view.topLevelItem(3));
    view.slotUnMountDirectory();
    QCOMPARE(m_boxes->boxes().size(), 1);
    const KelioTest::ShownBox box = m_boxes->boxes().first();
    QCOMPARE(box.text, QStringLiteral("Are you sure you want to unmount this directory from your favorite list?"));
    QCOMPARE(box.buttons, (QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::No}));
    QCOMPARE(view.topLevelItemCount(), 6);

    // Made current again, because the slot works on the current item.
    view.setCurrentItem(view.topLevelItem(3));
    view.slotUnMountDirectory();
    QStringList roots;
    for (int i = 0; i < view.topLevelItemCount(); ++i)
        roots << view.topLevelItem(i)->text(0);
    // The tree loses just the item that was current. The second copy of m_outside is still shown,
    // although its line has gone from the file, as checked below.
    QCOMPARE(roots, (QStringList{m_inst, inst("scenarios"), userScenarios(), other, m_outside}));
    QFile file(favouritesFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Both exact copies are gone, the last one without a line end included. The upper-case line,
    // the unknown folder with its CR LF and the long line are as they were.
    QCOMPARE(file.readAll(), "/nowhere\r\n" + longLine + "\n" + m_outside.toUpper().toUtf8() + "\n" + other.toUtf8() + "\n");
    // Rewriting the list must not leave a working file of this name behind.
    QVERIFY(!QFile::exists(BorvaleManagerApp::userFilePath(QString()) + QLatin1String("removeMountedDirectory.txt")));
}

void TestFileBrowser::favouritesFileThatCannotBeRewritten()
{
    writeFile(favouritesFile(), m_outside.toUtf8() + "\n");
    SCustomDirectoryView view;
    // Three built-in folders and one favourite, which therefore has index 3 below.
    QCOMPARE(view.topLevelItemCount(), 4);
    // A folder where the list should be: it can be neither read nor
    // replaced, whoever runs the test.
    const QString list = favouritesFile();
    QVERIFY(QFile::remove(list));
    QVERIFY(QDir().mkdir(list));
    view.setCurrentItem(view.topLevelItem(3));
    view.slotUnMountDirectory();
    // The first box is the question, answered with Yes; the second reports the failure.
    QCOMPARE(m_boxes->boxes().size(), 2);
    QCOMPARE(m_boxes->boxes().at(1).text, QStringLiteral("The favorites list %1 could not be read.").arg(list));
    // The item stays when its line could not be taken out of the list, so that the tree and the
    // list still agree.
    QCOMPARE(view.topLevelItemCount(), 4);
    // Adding fails in the same way: one more box and no new item.
    answerFolder(m_tree->filePath("inst/scenarios/demo"));
    view.slotMountDirectory();
    QCOMPARE(m_boxes->boxes().size(), 3);
    QCOMPARE(view.topLevelItemCount(), 4);
    // init() uses QFile::remove(), which does not delete a folder, so a folder left here would
    // break the tests that follow.
    QVERIFY(QDir().rmdir(list));
}

// The button follows the current item. It is enabled for a favourite's top-level item alone, not
// for a built-in folder and not for an entry inside a favourite.
void TestFileBrowser::removeButtonOnFavouritesOnly()
{
    writeFile(favouritesFile(), m_outside.toUtf8() + "\n" + inst("scenarios").toUtf8() + "\n");
    SFileSystemWidget browser;
    SCustomDirectoryView *view = browser.view();
    QPushButton *remove = browser.removeFavoriteButton();
    // Nothing is current yet, so there is nothing to remove.
    QVERIFY(!remove->isEnabled());
    // In the order of the tree: three built-in folders, then the two favourites. The second and
    // the last have the same path and differ only in where they come from, so the button cannot go
    // by the path.
    const QList<bool> enabled{false, false, false, true, true};
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        view->setCurrentItem(view->topLevelItem(i));
        QCOMPARE(remove->isEnabled(), enabled.at(i));
    }
    view->setCurrentItem(view->topLevelItem(3)->child(0));
    QVERIFY(!remove->isEnabled());
    // The "/scenarios" favourite goes; the built-in one of the same path
    // stays.
    view->setCurrentItem(view->topLevelItem(4));
    // The question this click raises is answered with Yes by the recorder.
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(view->topLevelItemCount(), 4);
    QCOMPARE(view->topLevelItem(1)->text(0), inst("scenarios"));
}

// "lines" is what parsing the data gives, "rest" the bytes left once the folder in "removed" is
// taken out. Lines that stay must keep their bytes, line ends included.
void TestFileBrowser::favouriteLines_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("rest");
    QTest::newRow("CR LF read, other lines kept") << QByteArray("/a\r\n/b\r\n") << "/a" << QStringList{"/a", "/b"}
                                                  << QByteArray("/b\r\n");
    // The lengths are given because a literal would otherwise end at the NUL. Only one CR belongs
    // to the line end, so "/a\r\r\n" is read as "/a" with a CR, does not equal "/a" and stays. The
    // last "/a" goes, which leaves 10 of the 12 bytes.
    QTest::newRow("NUL and a lone CR are bytes of the line")
        << QByteArray("/a\0b\n/a\r\r\n/a", 12) << "/a" << QStringList{QString::fromUtf8("/a\0b", 4), "/a\r", "/a"}
        << QByteArray("/a\0b\n/a\r\r\n", 10);
    QTest::newRow("last line without end") << QByteArray("/a\n/b") << "/b" << QStringList{"/a", "/b"}
                                           << QByteArray("/a\n");
    QTest::newRow("every copy, exact case") << QByteArray("/a\n/A\n/a\n") << "/a" << QStringList{"/a", "/A", "/a"}
                                            << QByteArray("/A\n");
    // A blank line in front counts as an empty entry, but the final line end does not start
    // another one.
    QTest::newRow("blank lines and UTF-8 kept") << QByteArray("\n/ü x\n/a\n") << "/a" << QStringList{"", "/ü x", "/a"}
                                                << QByteArray("\n/ü x\n");
}

void TestFileBrowser::favouriteLines()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, removed);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, rest);
    QCOMPARE(SFavoriteFolders::parse(data), lines);
    QCOMPARE(SFavoriteFolders::withoutFolder(data, removed), rest);
    // Must also hold when the data does not end with a line end: "/a\n/b" with "/new" added has to
    // give three entries, not "/b/new" as the second.
    QCOMPARE(SFavoriteFolders::parse(SFavoriteFolders::withFolder(data, QStringLiteral("/new"))),
             lines + QStringList{"/new"});
}

// ---- menus and double-clicks ------------------------------------------------

void TestFileBrowser::menus_data()
{
    // Items under "scenarios/demo" unless they start with "/"; the first is
    // the pressed one.
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<QStringList>("menu");
    // What a single file's menu ends with, beginning with the separator after its own actions.
    const QStringList fileTail{"-", "Rename", "Delete", "-", "Open Containing Folder"};
    QTest::newRow("scenario") << QStringList{"a.config"} << QStringList{"Open", "Edit As Text"} + fileTail;
    QTest::newRow("capital suffix by containment") << QStringList{"b.CONFIG"} << QStringList{"Open", "Edit As Text"} + fileTail;
    // The suffix may stand anywhere in the name and in any letter case for the menu. A
    // double-click is stricter and opens this file as text, see doubleClicks_data().
    QTest::newRow("backup of a scenario") << QStringList{"c.config.bak"} << QStringList{"Open", "Edit As Text"} + fileTail;
    QTest::newRow("trace") << QStringList{"t.trace"} << QStringList{"Open", "Edit As Text"} + fileTail;
    QTest::newRow("statistics") << QStringList{"s.Stat"} << QStringList{"Analyze", "Edit As Text"} + fileTail;
    QTest::newRow("animation") << QStringList{"x.ani"} << QStringList{"Run", "Edit As Text"} + fileTail;
    QTest::newRow("other") << QStringList{"y.trc"} << QStringList{"Edit As Text"} + fileTail;
    QTest::newRow("folder below the top") << QStringList{"/plain"}
                                          << QStringList{"Rename", "Delete", "-", "Open Containing Folder"};
    QTest::newRow("top-level folder") << QStringList{"/"} << QStringList{"Refresh", "-", "Open Containing Folder"};
    // With several files selected the entry is spelled "Edit as text", not "Edit As Text", and
    // there is no Rename or Delete. The comparison is exact.
    QTest::newRow("two statistics files") << QStringList{"r.stat", "s.Stat"} << QStringList{"Analyze", "Edit as text"};
    // Analyze is offered only if it suits the whole selection, so one scenario among the files
    // removes it.
    QTest::newRow("statistics and scenario") << QStringList{"r.stat", "a.config"} << QStringList{"Edit as text"};
    QTest::newRow("a folder in the selection")
        << QStringList{"r.stat", "/plain"} << QStringList{"No menu operation on current selection"};
}

void TestFileBrowser::menus()
{
    QFETCH(QStringList, selection);
    QFETCH(QStringList, menu);
    SCustomDirectoryView view;
    QList<QTreeWidgetItem *> items;
    for (const QString &name : selection) {
        // "/" stands for the "scenarios" folder itself, "/plain" for a folder in it and a bare
        // name for a file in "demo". Items found earlier stay valid, because opening an open
        // folder does not read it again.
        QTreeWidgetItem *item = name == QLatin1String("/")
                                    ? open(view, inst("scenarios"), QString())
                                    : name.startsWith(u'/') ? open(view, inst("scenarios"), name.mid(1))
                                                            : open(view, inst("scenarios"), "demo/" + name);
        QVERIFY2(item, qPrintable(name));
        items << item;
    }
    // Comes before the selecting, since making an item current can replace the selection.
    view.setCurrentItem(items.first());
    for (QTreeWidgetItem *item : items)
        item->setSelected(true);
    // The menu is built but not shown, and belongs to the caller.
    std::unique_ptr<QMenu> built(view.createContextMenu(items.first()));
    QCOMPARE(entries(built.get()), menu);
}

// Suffixes count exactly here, unlike in the menu: b.CONFIG and s.Stat have Open and Analyze there
// but are edited as text on a double-click.
void TestFileBrowser::doubleClicks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("action");
    QTest::newRow("scenario opens") << "a.config" << "open";
    QTest::newRow("capital suffix as text") << "b.CONFIG" << "edit";
    QTest::newRow("backup as text") << "c.config.bak" << "edit";
    QTest::newRow("trace") << "t.trace" << "trace";
    QTest::newRow("animation opens and runs") << "x.ani" << "run";
    QTest::newRow("statistics, exact suffix") << "r.stat" << "analyze";
    QTest::newRow("statistics in capitals as text") << "s.Stat" << "edit";
    QTest::newRow("no suffix") << "noext" << "edit";
}

void TestFileBrowser::doubleClicks()
{
    QFETCH(QString, name);
    QFETCH(QString, action);
    SCustomDirectoryView view;
    QTreeWidgetItem *item = open(view, inst("scenarios"), "demo/" + name);
    view.setCurrentItem(item);
    view.slotItemDoubleClicked(item, 0);
    // The action is handed over before the slot returns, so no waiting is needed, unlike for menu
    // entries.
    QCOMPARE(m_routed, QStringList{action + u':' + inst("scenarios/demo/") + name});
    // A childless folder does nothing.
    m_routed.clear();
    view.slotItemDoubleClicked(open(view, inst("scenarios"), QStringLiteral("empty")), 0);
    // No item at all is accepted and ignored.
    view.slotItemDoubleClicked(nullptr, 0);
    QVERIFY(m_routed.isEmpty());
}

void TestFileBrowser::menuEntriesReachTheirActions()
{
    SCustomDirectoryView view;
    const QString demo = inst("scenarios/demo/");
    // Files in "demo" with the pressed one first, the entry to choose and the one request that
    // must reach the router.
    struct Case
    {
        QStringList selection;
        QString entry;
        QString routed;
    };
    // Run in the menu sends "open" for x.ani, while a double-click on it sends "run". In the last
    // case the paths come in the order of selecting: notes.txt first, although a.config stands
    // above it in the tree.
    const QList<Case> cases{
        {{"x.ani"}, "Run", "open:" + demo + "x.ani"},
        {{"a.config"}, "Open", "open:" + demo + "a.config"},
        {{"t.trace"}, "Open", "trace:" + demo + "t.trace"},
        {{"a.config"}, "Edit As Text", "edit:" + demo + "a.config"},
        {{"r.stat", "s.Stat"}, "Analyze", "analyze:" + demo + "r.stat," + demo + "s.Stat"},
        {{"notes.txt", "a.config"}, "Edit as text", "edit:" + demo + "notes.txt," + demo + "a.config"},
    };
    for (const Case &c : cases) {
        // One view serves all the cases, so the former selection has to go first.
        view.clearSelection();
        QList<QTreeWidgetItem *> items;
        for (const QString &name : c.selection)
            items << open(view, inst("scenarios"), "demo/" + name);
        view.setCurrentItem(items.first());
        for (QTreeWidgetItem *item : items)
            item->setSelected(true);
        std::unique_ptr<QMenu> menu(view.createContextMenu(items.first()));
        // Cleared just before the entry is triggered, so that the check below can show that
        // nothing ran at once.
        m_routed.clear();
        for (QAction *action : menu->actions()) {
            if (action->text() == c.entry)
                action->trigger();
        }
        // Nothing runs inside the menu's own handler.
        QVERIFY(m_routed.isEmpty());
        // The action runs from the event loop, which this check lets run until the request
        // arrives. The menu is still alive here, as it belongs to the loop's body.
        QTRY_COMPARE(m_routed, QStringList{c.routed});
    }
}

// ---- deletion ---------------------------------------------------------------

void TestFileBrowser::deletionQuestions_data()
{
    // The warning about the scenario depends on the folder, not on the file: notes.txt gets it
    // because a.config lies beside it, readme.txt in "plain" does not. The texts are compared
    // exactly, with their spaces and line breaks.
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("question");
    QTest::newRow("file beside a scenario")
        << "demo/notes.txt" << "Are you sure you want to delete this file? \nDeleting this file might disrupt the scenario.";
    QTest::newRow("the scenario itself")
        << "demo/a.config" << "Are you sure you want to delete this file? \nDeleting this file might disrupt the scenario.";
    QTest::newRow("file elsewhere") << "plain/readme.txt" << "Are you sure you want to delete this file?";
    QTest::newRow("folder") << "plain" << "Are you sure you want to delete this complete\n folder from hard drive?";
}

void TestFileBrowser::deletionQuestions()
{
    QFETCH(QString, relative);
    QFETCH(QString, question);
    SCustomDirectoryView view;
    QTreeWidgetItem *item = open(view, inst("scenarios"), relative);
    QTreeWidgetItem *parent = item->parent();
    // Counted before anything is asked, for comparison after the No and after the Yes.
    const int children = parent->childCount();
    const QString path = inst("scenarios/") + relative;

    // The first attempt is declined and must change nothing; the second gets the usual Yes.
    m_boxes->queueAnswer(QMessageBox::No);
    view.setCurrentItem(item);
    view.slotDeleteDirectory();
    QCOMPARE(m_boxes->boxes().size(), 1);
    const KelioTest::ShownBox box = m_boxes->boxes().first();
    QCOMPARE(box.icon, QMessageBox::Question);
    QCOMPARE(box.title, QStringLiteral("Kelio"));
    // The path follows the question after a blank line, so the user sees what would be deleted.
    QCOMPARE(box.text, question + QStringLiteral("\n\n") + path);
    QCOMPARE(box.buttons, (QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::No}));
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(parent->childCount(), children);

    view.setCurrentItem(item);
    view.slotDeleteDirectory();
    QCOMPARE(m_boxes->boxes().size(), 2);
    QVERIFY(!QFileInfo::exists(path));
    // Uses the old parent pointer, so a deletion must take out just the one item and not rebuild
    // the parent.
    QCOMPARE(parent->childCount(), children - 1);
}

void TestFileBrowser::failedDeletionIsReportedAndRefilled()
{
    // Hidden files are not shown and not deleted with the folder, so this one stops the folder
    // from being removed.
    writeFile(inst("scenarios/plain/.keep"));
    SCustomDirectoryView view;
    QTreeWidgetItem *plain = open(view, inst("scenarios"), QStringLiteral("plain"));
    view.expandItem(plain);
    view.setCurrentItem(plain);
    view.slotDeleteDirectory();
    // The hidden file keeps the folder: its visible entries are gone, the
    // folder is reported and still listed.
    QCOMPARE(m_boxes->boxes().size(), 2);
    QCOMPARE(m_boxes->boxes().at(1).icon, QMessageBox::Warning);
    QCOMPARE(m_boxes->boxes().at(1).text, QStringLiteral("%1 could not be deleted.").arg(inst("scenarios/plain")));
    QVERIFY(QFileInfo::exists(inst("scenarios/plain/.keep")));
    QVERIFY(!QFileInfo::exists(inst("scenarios/plain/readme.txt")));
    // Looked up again, since the folder is filled anew after the failure. It has no children now
    // because the hidden file is not shown.
    plain = open(view, inst("scenarios"), QStringLiteral("plain"));
    QVERIFY(plain);
    QCOMPARE(plain->childCount(), 0);

    // A file that another program replaces with a folder while the question
    // is open: its removal fails for any user, the superuser too.
    const QString noext = inst("scenarios/demo/noext");
    QTreeWidgetItem *file = open(view, inst("scenarios"), QStringLiteral("demo/noext"));
    view.setCurrentItem(file);
    // The recorder gives way to a responder that can act on the disk while the question is open.
    m_boxes.reset();
    QStringList texts;
    SMessageBox::setResponder([&](QMessageBox &box) {
        texts << box.text();
        // Acts on the first box alone: by the time of the second, the path is a folder. "inside"
        // keeps that folder from being empty.
        if (QFileInfo(noext).isFile() && QFile::remove(noext))
            QDir().mkpath(noext + QLatin1String("/inside"));
        return int(QMessageBox::Yes);
    });
    view.slotDeleteDirectory();
    // A new recorder has to take over before the test returns, because the responder above refers
    // to its local variables.
    m_boxes = std::make_unique<KelioTest::BoxRecorder>(QMessageBox::Yes);
    QVERIFY(QFileInfo(noext + QLatin1String("/inside")).isDir());
    QCOMPARE(texts, (QStringList{QStringLiteral("Are you sure you want to delete this file? \nDeleting this file "
                                                "might disrupt the scenario.\n\n")
                                     + noext,
                                 QStringLiteral("%1 could not be deleted.").arg(noext)}));
    // An entry that could not be deleted is still in the tree.
    QVERIFY(open(view, inst("scenarios"), QStringLiteral("demo/noext")));
}

void TestFileBrowser::linksAreRemovedNotFollowed()
{
    SCustomDirectoryView view;
    // "linkin" comes last, so the last box checked below is the one about it.
    for (const QString &link : {QStringLiteral("linkout"), QStringLiteral("linkin")}) {
        QTreeWidgetItem *item = open(view, inst("scenarios"), link);
        QVERIFY(item);
        view.setCurrentItem(item);
        view.slotDeleteDirectory();
        // Asks about the link itself. An existence check would follow the link and answer for its
        // target.
        QVERIFY(!QFileInfo(inst("scenarios/") + link).isSymLink());
    }
    QCOMPARE(m_boxes->boxes().last().text,
             QStringLiteral("Are you sure you want to delete this complete\n folder from hard drive?\n\n")
                 + inst("scenarios/linkin"));
    QVERIFY(QFileInfo::exists(m_outside + QLatin1String("/kept.txt")));
    QVERIFY(QFileInfo::exists(inst("scenarios/demo/a.config")));
}

// Where "renamed" is empty, the old path must still exist afterwards. "warning" may be empty too,
// for the cases that end without a box.
void TestFileBrowser::renaming_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("typed"); // empty: the question is cancelled
    QTest::addColumn<QString>("renamed"); // empty: nothing changes on the disk
    QTest::addColumn<QString>("warning");
    QTest::newRow("file") << "demo/notes.txt" << "renamed.txt" << "demo/renamed.txt" << "";
    // Spaces around the typed name are dropped; those inside it stay.
    QTest::newRow("folder") << "plain" << " kept plain " << "kept plain" << "";
    QTest::newRow("name taken") << "demo/a.config" << "b.CONFIG" << ""
                                << "%I/scenarios/demo/b.CONFIG already exists.";
    // A name with a separator would move the file to another folder, so it is refused before the
    // disk is touched.
    QTest::newRow("a path is not a name") << "demo/a.config" << "../a.config" << ""
                                          << "\"../a.config\" is not a valid name.";
    // Typing the old name is no error: it ends quietly and does not count as "already exists".
    QTest::newRow("same name") << "demo/a.config" << "a.config" << "" << "";
    QTest::newRow("cancelled") << "demo/a.config" << "" << "" << "";
}

void TestFileBrowser::renaming()
{
    QFETCH(QString, relative);
    QFETCH(QString, typed);
    QFETCH(QString, renamed);
    QFETCH(QString, warning);
    warning.replace(QLatin1String("%I"), m_inst);
    QList<BUFDialogSeam::Request> asked;
    // Keeps each request and accepts it unless nothing is to be typed, which stands for a
    // cancelled question.
    BUFDialogSeam::setAnswerer([&](const BUFDialogSeam::Request &request) {
        asked << request;
        BUFDialogSeam::Answer answer;
        answer.accepted = !typed.isEmpty();
        answer.text = typed;
        return answer;
    });
    SCustomDirectoryView view;
    QTreeWidgetItem *item = open(view, inst("scenarios"), relative);
    QVERIFY(item);
    view.setCurrentItem(item);
    view.slotRenameItem();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().kind, BUFDialogSeam::Kind::Text);
    QCOMPARE(asked.first().caption, QStringLiteral("Rename"));
    // The question offers the present name for editing.
    QCOMPARE(asked.first().text, QFileInfo(relative).fileName());
    // A box appears exactly in the cases that expect a warning.
    QCOMPARE(m_boxes->boxes().isEmpty(), warning.isEmpty());
    if (!warning.isEmpty())
        QCOMPARE(m_boxes->boxes().first().text, warning);
    QCOMPARE(QFileInfo::exists(inst("scenarios/") + relative), renamed.isEmpty());
    if (!renamed.isEmpty()) {
        QVERIFY(QFileInfo::exists(inst("scenarios/") + renamed));
        // The tree shows the new name, current, and no longer the old one.
        QCOMPARE(view.currentItemPath(), inst("scenarios/") + renamed);
        QVERIFY(!open(view, inst("scenarios"), relative));
    }
    // The top-level folders are not renamed: nothing is asked.
    view.setCurrentItem(view.topLevelItem(1));
    view.slotRenameItem();
    QCOMPARE(asked.size(), 1);
}

// F2 has to reach the same question as the menu's Rename. The default answer cancels it, so
// nothing is renamed.
void TestFileBrowser::renameByKey()
{
    bool asked = false;
    BUFDialogSeam::setAnswerer([&](const BUFDialogSeam::Request &request) {
        asked = request.caption == QLatin1String("Rename");
        return BUFDialogSeam::Answer{};
    });
    SCustomDirectoryView view;
    view.setCurrentItem(open(view, inst("scenarios"), QStringLiteral("demo/a.config")));
    QTest::keyClick(&view, Qt::Key_F2);
    QVERIFY(asked);
}

void TestFileBrowser::usersScenarioFolder_data()
{
    QTest::addColumn<bool>("installed");
    QTest::newRow("the installation has none") << false;
    QTest::newRow("the installation's own") << true;
}

void TestFileBrowser::usersScenarioFolder()
{
    QFETCH(bool, installed);
    // Earlier views have made this folder in the home that all the tests share, so it must go
    // before its making can be tested.
    QDir(userScenarios()).removeRecursively();
    if (installed)
        QVERIFY(QDir().mkpath(inst("scenarios/user")));
    SCustomDirectoryView view;
    const QString shown = installed ? inst("scenarios/user") : userScenarios();
    QCOMPARE(view.topLevelItem(2)->text(0), shown);
    // Offered only where it is: made when it was missing.
    QVERIFY(QFileInfo(shown).isDir());
    // Just one of the two folders is used, and the other must not be made on the side.
    QVERIFY(!QFileInfo::exists(installed ? userScenarios() : inst("scenarios/user")));
}

void TestFileBrowser::revealOpensTheFolder()
{
    QList<QUrl> opened;
    // Returning false reports that nothing could open the URL, so each call with an item leads to
    // a warning.
    BUFUrlOpener::setOpener([&](const QUrl &url) {
        opened << url;
        return false;
    });
    SCustomDirectoryView view;
    // Nothing is current yet, so neither a URL nor a box may come of it.
    view.slotRevealInFileSystem();
    QVERIFY(opened.isEmpty());
    view.setCurrentItem(open(view, inst("scenarios"), QString::fromUtf8("blank é/ü file.config")));
    view.slotRevealInFileSystem();
    view.setCurrentItem(open(view, inst("scenarios"), QStringLiteral("plain")));
    view.slotRevealInFileSystem();
    // The folder that contains the item is opened, also when the item is itself a folder: "plain"
    // gives "scenarios". Its own content is not what is shown.
    QCOMPARE(opened, (QList<QUrl>{QUrl::fromLocalFile(inst(QString::fromUtf8("scenarios/blank é"))),
                                  QUrl::fromLocalFile(inst("scenarios"))}));
    // Each failure says what failed.
    QCOMPARE(m_boxes->boxes().size(), 2);
    QCOMPARE(m_boxes->boxes().last().text,
             QStringLiteral("Cannot open %1.\nNo program to open folders is installed.").arg(inst("scenarios")));
    // Emptied so that the last check of this test covers only the part that follows.
    m_boxes->clear();

    // Through the desktop: the stand-in opener first on PATH gets the
    // folder's URL, and its failure is not reported.
    BUFUrlOpener::setOpener({});
    const QString log = m_tree->filePath("opened.txt");
    // Saved because the change applies to the whole process; it is put back as soon as the slot
    // has returned.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(QDir::cleanPath(QStringLiteral(KELIO_TEST_DATA_DIR "/../tools"))) + ':' + path);
    qputenv("KELIO_XDG_OPEN_LOG", QFile::encodeName(log));
    qputenv("KELIO_XDG_OPEN_STATUS", "3");
    view.slotRevealInFileSystem();
    qputenv("PATH", path);
    // Gives an empty URL until the log can be read, so the retrying check below simply goes on
    // waiting.
    const auto recorded = [&] {
        QFile record(log);
        return record.open(QIODevice::ReadOnly) ? QUrl::fromEncoded(record.readAll().trimmed()) : QUrl();
    };
    QTRY_COMPARE(recorded(), QUrl::fromLocalFile(inst("scenarios")));
    QVERIFY(m_boxes->boxes().isEmpty());
}

void TestFileBrowser::recordingNeedsTheOpenedScenario()
{
    const QString record = m_tree->filePath("out.ani");
    QList<BUFDialogSeam::Request> asked;
    // Read by the answerer at each question, so changing it later switches from cancelling to
    // accepting.
    bool answer = false;
    BUFDialogSeam::setAnswerer([&](const BUFDialogSeam::Request &request) {
        asked << request;
        BUFDialogSeam::Answer reply;
        reply.accepted = answer;
        if (answer)
            reply.paths << record;
        return reply;
    });
    SCustomDirectoryView view;
    view.setCurrentItem(open(view, inst("scenarios"), QStringLiteral("demo/a.config")));
    view.slotRecordTraceInteractively();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().kind, BUFDialogSeam::Kind::SaveFile);
    QCOMPARE(asked.first().caption, QStringLiteral("Save Animation file"));
    // The save dialog starts in the scenario's own folder.
    QCOMPARE(asked.first().folder, inst("scenarios/demo"));
    QCOMPARE(asked.first().filter, QStringLiteral("File (*.ani)"));
    // The file is asked for before the scenario is opened, so cancelling leaves everything as it
    // was.
    QVERIFY(m_routed.isEmpty());
    // Nothing opened (the router took the request): nothing is recorded.
    answer = true;
    view.slotRecordTraceNonInteractively();
    QCOMPARE(m_routed, QStringList{"open:" + inst("scenarios/demo/a.config")});
    QVERIFY(!QFileInfo::exists(record));
}

// ---- end to end -------------------------------------------------------------

void TestFileBrowser::addFavouriteAndOpenScenarioByDoubleClick()
{
    // Without a router the double-click goes to the real applications.
    SCustomDirectoryView::setActionRouter({});
    // The manager was started with this installation, while init() has just pointed the variable
    // at the small one.
    qputenv("KELIO_HOME", m_stageHome);
    SCustomDirectoryView *view = m_manager->directoryView();
    QVERIFY(view);
    QCOMPARE(m_manager->fetchWidget(QStringLiteral("MAN.CL.FileSytemView"), nullptr)->findChild<SCustomDirectoryView *>(),
             view);
    auto *browser = qobject_cast<SFileSystemWidget *>(view->parentWidget());
    QVERIFY(browser);
    // The browser is the manager's page: on screen while the manager is.
    BUFUIFramework::instance()->activateApp(m_manager);
    QVERIFY(m_manager->raisePage(browser));
    QTRY_VERIFY(view->isVisible());

    const QString favourite = m_tree->filePath(QString::fromUtf8("my favourites ü"));
    const QString scenario = favourite + QLatin1String("/valid.config");
    QDir().mkpath(favourite);
    // A copy of a scenario that can be loaded; the files init() writes hold just a dummy line.
    QVERIFY(QFile::copy(QStringLiteral(KELIO_TEST_DATA_DIR "/Visualizer/data/filemenu/valid.config"), scenario));
    answerFolder(favourite);
    // Counted and not assumed, because the manager's view lives on between the tests and may still
    // show an earlier favourite.
    const int roots = view->topLevelItemCount();
    QTest::mouseClick(browser->addFavoriteButton(), Qt::LeftButton);
    QCOMPARE(view->topLevelItemCount(), roots + 1);
    QTreeWidgetItem *root = view->topLevelItem(roots);
    QCOMPARE(root->text(0), favourite);
    // A new favourite is read at once. The child is used across the expansion below, which must
    // not replace it.
    QCOMPARE(root->childCount(), 1);

    QTreeWidgetItem *item = root->child(0);
    // The mouse events below go to positions on the screen, so the window must be shown and laid
    // out first.
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    view->expandItem(root);
    // Scrolled before the position is taken, since scrolling moves the item's rectangle. The check
    // that follows makes sure the click cannot land outside the visible part.
    view->scrollToItem(item);
    const QPoint centre = view->visualItemRect(item).center();
    QVERIFY(view->viewport()->rect().contains(centre));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);

    SVisualizerApp *visualizer = SVisualizerApp::existingInstance();
    // Loading goes on through the event loop, so the scenario is waited for.
    QTRY_VERIFY(visualizer->currentScenario());
    QCOMPARE(visualizer->currentScenario()->fileName(), scenario);
    // Closes the scenario before cleanup() deletes the folder it was loaded from.
    KelioTest::closeAll();
}

void TestFileBrowser::editAsTextFromTheMenuWhileAFileIsOpen()
{
    // The opening used to run events inside the menu's release handler,
    // which deleted the menu under it (seen under the address sanitizer).
    SCustomDirectoryView::setActionRouter({});
    SCustomDirectoryView *view = m_manager->directoryView();
    auto *browser = qobject_cast<SFileSystemWidget *>(view->parentWidget());
    QVERIFY(browser);
    const QString folder = m_tree->filePath(QStringLiteral("texts"));
    writeFile(folder + QLatin1String("/first.txt"), "first\n");
    writeFile(folder + QLatin1String("/second.txt"), "second\n");
    answerFolder(folder);
    const int roots = view->topLevelItemCount();
    QTest::mouseClick(browser->addFavoriteButton(), Qt::LeftButton);
    QCOMPARE(view->topLevelItemCount(), roots + 1);
    QTreeWidgetItem *root = view->topLevelItem(roots);

    SCodeViewApp *viewer = SCodeViewApp::instance();
    // Opened directly, so that one file is already open when the menu opens the second.
    m_manager->openInTextEditor(folder + QLatin1String("/first.txt"));
    QCOMPARE(viewer->fileList()->openFilePaths().size(), 1);

    BUFUIFramework::instance()->activateApp(m_manager);
    QVERIFY(m_manager->raisePage(browser));
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    view->expandItem(root);
    QTreeWidgetItem *item = childNamed(root, QStringLiteral("second.txt"));
    QVERIFY(item);
    view->scrollToItem(item);
    const QPoint centre = view->visualItemRect(item).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    // Pressed and released as two events, as a real right click is, to bring up the menu through
    // the view's own handling.
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, centre);
    QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, centre);
    QMenu *menu = nullptr;
    // The menu shows itself from the event loop, so it is looked for until a popup is active. The
    // inner parentheses make the assignment serve as the condition.
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QAction *edit = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == QLatin1String("Edit As Text"))
            edit = action;
    }
    QVERIFY(edit);
    // Turns null when the menu is deleted, which makes the deletion visible without touching the
    // menu.
    const QPointer<QMenu> guard(menu);
    // The click is taken inside the running event loop, as the user's is:
    // there a nested event pass deleted the menu under its own handler.
    const QStringList both{folder + QLatin1String("/first.txt"), folder + QLatin1String("/second.txt")};
    QEventLoop loop;
    // Runs once the loop below has started. With the menu as context the click is dropped if the
    // menu is already gone.
    QTimer::singleShot(0, menu, [menu, edit] {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(edit).center());
    });
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        // Both are needed to finish: the menu deleted and the second file open after the first.
        // Checking just one could stop the loop before the other has happened.
        if (!guard && viewer->fileList()->openFilePaths() == both)
            loop.quit();
    });
    poll.start(10);
    // Only a bound for a failing run; the verdict is the state below.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    QCOMPARE(viewer->fileList()->openFilePaths(), both);
    QVERIFY(!guard);
    // The viewer outlives this test, and its files lie in the folder that cleanup() deletes.
    viewer->fileList()->closeAllFiles();
}

// The moc output is included after it because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_MAIN(TestFileBrowser)
#include "tst_filebrowser.moc"
