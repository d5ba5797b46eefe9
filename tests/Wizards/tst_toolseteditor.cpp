// The Toolset Editor: its rename-in-place lists, loading and the reference
// toolset, toolset and toolbar names, copying and removing tools, the
// enabling of its controls, and Apply (shown and unseen) with its failures.

#include "Framework/BUFGUILayout.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SCustomizeToolsetWizard.h"
#include "Wizards/SListWidgetForCustomisedEvents.h"
#include "Wizards/SPlatformLibrary.h"
#include "Wizards/SRouterModelLibrary.h"
#include "Wizards/SSDToolSetWidget.h"
#include "Wizards/SToolsetInfo.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Plain values copied out of a message box, so a test can compare icon, text and button order
// after the box itself is gone.
struct Box
{
    QMessageBox::Icon icon;
    QString text;
    QStringList buttons;
};

// Records every box; answers a box by clicking the button of the queued
// text ("" closes it without a button), else with OK.
class ToolsetEditorBoxes
{
public:
    // The responder captures this object's address, so the object must stay in place for as long
    // as the responder is installed. The destructor puts an empty responder back, which ends the
    // recording.
    ToolsetEditorBoxes()
    {
        SMessageBox::setResponder([this](QMessageBox &box) {
            Box shown{box.icon(), box.text(), {}};
            for (QAbstractButton *b : box.buttons())
                shown.buttons.append(b->text());
            boxes.append(shown);
            // One answer is used up per box, in the order the boxes appear. An exhausted queue and
            // a queued "" both give an empty answer and are treated alike from here on.
            const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
            for (QAbstractButton *b : box.buttons()) {
                if (!answer.isEmpty() && b->text() == answer) {
                    // The button is really clicked, so the box's own handling of that button runs.
                    // NoButton is returned because the click, not the code, carries the choice.
                    b->click();
                    return int(QMessageBox::NoButton);
                }
            }
            // An Overwrite/Cancel box met with an empty answer has no OK button and gives -1, as
            // if it had been closed. An error box with an OK button gives Ok. A queued text that
            // matches no button also ends in Ok, so a misspelt answer shows up only in what the
            // test checks afterwards.
            return answer.isEmpty() && !box.button(QMessageBox::Ok) ? -1 : int(QMessageBox::Ok);
        });
    }
    ~ToolsetEditorBoxes() { SMessageBox::setResponder({}); }
    QStringList texts() const
    {
        QStringList t;
        for (const Box &b : boxes)
            t.append(b.text);
        return t;
    }
    QList<Box> boxes;
    QStringList answers;
};

// Writes bytes exactly as given and replaces a file already there. A failed QVERIFY returns from
// this helper only: the test is marked as failed, but its caller goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // Opening a file for writing does not create its folders, so they are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file that cannot be opened reads as empty. Comparing with non-empty content therefore also
// catches a missing file.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives the rows from top to bottom, so comparing the result checks the order as well as the
// texts.
QStringList texts(const QListWidget *list)
{
    QStringList t;
    for (int row = 0; row < list->count(); ++row)
        t.append(list->item(row)->text());
    return t;
}

QStringList texts(const QComboBox *combo)
{
    QStringList t;
    for (int i = 0; i < combo->count(); ++i)
        t.append(combo->itemText(i));
    return t;
}

// A null toolbar gives an empty list, the same result as a toolbar without tools.
QStringList toolNames(const SToolbarInfo *toolbar)
{
    QStringList t;
    if (toolbar)
        for (const SToolInfo *tool : toolbar->tools())
            t.append(tool->name);
    return t;
}

QStringList toolbarNames(const SToolsetInfo *toolset)
{
    QStringList t;
    for (const SToolbarInfo *toolbar : toolset->toolbars())
        t.append(toolbar->name());
    return t;
}

// Hidden files are asked for so that names such as ".hidden.xml" are found, and the suffix is
// matched in any letter case so that "Loud.XML" counts too. QDir::Files leaves out directories,
// which matters where a test puts a directory named "Toolset0.xml" in this folder.
QStringList userXmlFiles()
{
    QStringList files = QDir(userToolsetFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    files.removeIf([](const QString &f) { return !f.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive); });
    return files;
}

// Goes through the running application without a null check, so it may be called only after
// startVisualizer() has succeeded in initTestCase().
SSDToolSetWidget *palette()
{
    return SVisualizerApp::existingInstance()->gui()->toolSetWidget();
}

// A small toolset: toolbar "Kit" with tools A and B.
const QByteArray kKit = "<root>\n <category name=\"Kit\">\n  <subcategory name=\"A\" icon=\"\" tooltip=\"\" type=\"\" "
                        "propertytype=\"Device\" categorytype=\"Devices\"/>\n  <subcategory name=\"B\" icon=\"\" tooltip=\"\" "
                        "type=\"\" propertytype=\"Device\" categorytype=\"Devices\"/>\n </category>\n</root>\n";

// An editor made without showing it, so a test can drive it.
std::unique_ptr<SCustomizeToolsetWizard> makeEditor()
{
    // The true argument makes the editor an unseen one. It then stays silent about unreadable
    // files while loading and names them together in one box at Apply, where a shown editor names
    // each of them while loading.
    return std::make_unique<SCustomizeToolsetWizard>(nullptr, true);
}

// Setting the item's text makes the list emit itemChanged, as the end of an in-place edit does, so
// the editor's checks run without any typing. The tests read the outcome straight after this call.
// The row must exist, since item() gives null for any other.
void renameItem(QListWidget *list, int row, const QString &text)
{
    list->item(row)->setText(text);
}

} // namespace

// QtTest calls initTestCase() once, then runs each test between init() and cleanup(), and repeats
// a test for each row of its _data slot. The application, its palette and the user's toolset
// folder are shared by the whole run. Every test except renameInPlaceList() therefore calls
// resetToolsets() to get a known start.
class TestToolsetEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void renameInPlaceList();
    void loadingAndReference();
    void unreadableFilesAreNamedOnceAndKept();
    void addingToolsets();
    void toolsetNames_data();
    void toolsetNames();
    void toolbarNamesAndCounter();
    void removingToolsetsAndToolbars();
    void copyingTools_data();
    void copyingTools();
    void removingTools();
    void enabling();
    void applyWritesRegistersAndRemoves();
    void renameAndCancelChangesNothing();
    void applyFailureKeepsEverything_data();
    void applyFailureKeepsEverything();
    void unseenApply();
    void menuOpensTheEditor();
    void paletteListsEveryToolsetFile();

private:
    // Makes the user's folder hold exactly these files and the palette
    // list exactly them.
    void resetToolsets(const QMap<QString, QByteArray> &files);

    // Kept as a member so that the temporary home lasts for the whole run and not for one test
    // only.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    // Held through a pointer because the object must be created in initTestCase() and keep one
    // address while its responder is installed.
    std::unique_ptr<ToolsetEditorBoxes> m_boxes;
};

void TestToolsetEditor::initTestCase()
{
    // The home and KELIO_HOME are set before startVisualizer(), so whatever the application looks
    // up while starting already finds the test's folders.
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    // Installed before the start as well, so that a message box raised during it would be recorded
    // and answered and would not wait for a user.
    m_boxes = std::make_unique<ToolsetEditorBoxes>();
    KelioTest::startVisualizer();
    // palette() depends on this instance. A failure inside initTestCase() makes QtTest skip the
    // tests, so none of them runs into a null application.
    QVERIFY(SVisualizerApp::existingInstance());
    QVERIFY(palette());
}

void TestToolsetEditor::init()
{
    KelioTest::openScenario();
    // Cleared after the scenario has opened, so a box raised by the opening is not counted as the
    // test's own. Unused answers must go too, or they would reach the next test's first box.
    m_boxes->boxes.clear();
    m_boxes->answers.clear();
}

// QtTest runs this even when a test returned early from a failed check. The runners have to be
// removed here because they capture the test's local variables by reference and would otherwise
// outlive them.
void TestToolsetEditor::cleanup()
{
    SCustomizeToolsetWizard::setRunner({});
    SListWidgetForCustomisedEvents::setMenuRunner({});
    KelioTest::closeAll();
    // Only the files are removed. The palette still lists them until the next resetToolsets()
    // clears its table.
    QDir(userToolsetFolder()).removeRecursively();
}

void TestToolsetEditor::resetToolsets(const QMap<QString, QByteArray> &files)
{
    // userToolsetFolder() ends with a separator, as the code relies on by appending file names
    // directly to it.
    const QString folder = userToolsetFolder();
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        writeFile(folder + it.key(), it.value());
    // keys() returns a list of its own, so removing entries while walking through it does not
    // disturb the loop.
    for (const QString &name : palette()->toolsetTable().keys())
        palette()->removeToolset(name);
    // The last four characters are cut whatever they are: "Loud.XML" becomes "Loud", but
    // "notes.txt" becomes "notes" and "user.platforms" becomes "user.platf". A test that passes
    // files other than toolsets gets such entries in the palette as well.
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        palette()->addToolset(it.key().chopped(4), folder + it.key());
    // The palette may still be showing a toolset that has just been taken away, so it is reloaded
    // once its table is complete. Any box raised by that is then forgotten.
    palette()->reloadCurrentToolset();
    m_boxes->boxes.clear();
}

void TestToolsetEditor::renameInPlaceList()
{
    SListWidgetForCustomisedEvents list;
    list.resize(200, 200);
    auto *item = new QListWidgetItem(QStringLiteral("one"));
    // Without ItemIsEditable the view would refuse to open an editor, and the "Rename" step below
    // would find no line edit.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    list.addItem(item);
    list.show();
    QApplication::setActiveWindow(&list);
    // The list has to be on screen and laid out before visualItemRect() gives the row's real place
    // and an editor can be opened in it.
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    QStringList menus;
    // Takes the place of running the menu, which would wait for a user. It notes the text of each
    // action offered and then triggers the first one.
    SListWidgetForCustomisedEvents::setMenuRunner([&](QMenu &menu, const QPoint &) {
        for (QAction *action : menu.actions())
            menus.append(action->text());
        if (!menu.actions().isEmpty())
            menu.actions().first()->trigger();
    });
    // Below the only item: no menu.
    QContextMenuEvent empty(QContextMenuEvent::Mouse, QPoint(10, 150), list.viewport()->mapToGlobal(QPoint(10, 150)));
    // With no current item beforehand, the check that there is still none shows that a click on
    // empty space selects nothing.
    list.setCurrentItem(nullptr);
    // An item view receives its context menu events through the viewport, and the position is in
    // viewport coordinates, the same ones visualItemRect() uses.
    QApplication::sendEvent(list.viewport(), &empty);
    QVERIFY(menus.isEmpty());
    QVERIFY(!list.currentItem());

    // Over the item: it becomes current, and "Rename" opens its editor.
    const QPoint at = list.visualItemRect(item).center();
    QContextMenuEvent over(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &over);
    QCOMPARE(menus, QStringList{QStringLiteral("Rename")});
    QCOMPARE(list.currentItem(), item);
    QVERIFY(item->isSelected());
    // The view creates its in-place editor as a child of the viewport and does not hand it out, so
    // it is looked up by type.
    auto *editor = list.viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);

    // Each key sends its own text, never the editor's content; Escape
    // too, and it still cancels the edit.
    QSignalSpy spy(&list, &SListWidgetForCustomisedEvents::sigItemTextModified);
    // The three keys have to come in this order. Escape is last because it closes the editor,
    // after which the pointer must not be used again.
    QTest::keyClick(editor, Qt::Key_X);
    QTest::keyClick(editor, Qt::Key_Left);
    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("x"));
    // The Left key has no text, so the signal carries an empty string although the editor itself
    // is not empty. This is the case that tells the key's text from the editor's content.
    QCOMPARE(spy.at(1).at(0).toString(), QString());
    QCOMPARE(spy.at(2).at(0).toString(), QStringLiteral("\x1b"));
    QCOMPARE(item->text(), QStringLiteral("one"));
}

void TestToolsetEditor::loadingAndReference()
{
    // "Alpha.xml" and "alpha.xml" must be two files, so this test needs a file system that tells
    // letter case apart. One has no toolbar and the other has "Kit", so the checks below can tell
    // which record belongs to which name.
    resetToolsets({{QStringLiteral("beta.xml"), kKit}, {QStringLiteral("Alpha.xml"), "<root/>\n"},
                   {QStringLiteral("alpha.xml"), kKit}, {QStringLiteral("R\u00e9seau.xml"), kKit}});
    S3DVisualizerScenario *scenario = SVisualizerApp::existingInstance()->currentScenario();
    SRouterModelLibrary *models = scenario->routerModelLibrary();
    // The scenario's library may already hold models, so the check compares the growth and not an
    // absolute number.
    const int before = int(models->models().size());
    const QString source = m_home->path() + QStringLiteral("/extra.device-models");
    // The four blocks cover a type that maps to "Devices" (SWITCH), one that maps to "Network
    // Components" (SATELLITE), and two that end up in an unknown category (TOASTER and ROUTER).
    // They are handed over line by line; nothing is written at the source path. They must be in
    // the library before the editor is made, so that its reference toolset takes them in.
    for (const QStringList &block : {QStringList{QStringLiteral("ROUTER-MODEL[0] Quad-Switch"), QStringLiteral("#%TYPE[0] SWITCH"),
                                                 QStringLiteral("NODE-ICON[0] a.png"), QStringLiteral("GUI-NODE-2D-ICON[0] b.png")},
                                     QStringList{QStringLiteral("ROUTER-MODEL[0] Odd-One"), QStringLiteral("#%TYPE[0] TOASTER")},
                                     QStringList{QStringLiteral("ROUTER-MODEL[0] Odd-Two"), QStringLiteral("#%TYPE[0] ROUTER")},
                                     QStringList{QStringLiteral("ROUTER-MODEL[0] Sky-Eye"), QStringLiteral("#%TYPE[0] SATELLITE")}})
        QVERIFY(models->readModelBlock(block, source));
    QCOMPARE(int(models->models().size()), before + 4);

    auto editor = makeEditor();
    // Palette order: by name, case-sensitive.
    const QStringList order{QStringLiteral("Alpha"), QStringLiteral("R\u00e9seau"), QStringLiteral("alpha"), QStringLiteral("beta")};
    // Upper-case letters sort before lower-case ones, which puts "Réseau" between "Alpha" and
    // "alpha". The list, the combo box and toolsets() share this order, so a row number can be
    // used as an index into toolsets().
    QCOMPARE(texts(editor->toolsetList()), order);
    QCOMPARE(texts(editor->toolsetNameCombo), order);
    QCOMPARE(editor->toolsets().size(), 4);
    QCOMPARE(toolbarNames(editor->toolsets().at(0)), QStringList());
    QCOMPARE(toolbarNames(editor->toolsets().at(2)), QStringList{QStringLiteral("Kit")});
    QVERIFY(m_boxes->boxes.isEmpty());
    // The first toolset is shown.
    QCOMPARE(editor->toolsetList()->currentRow(), 0);
    // Loading alone is no change, so there is nothing to apply yet.
    QVERIFY(!editor->applyButton->isEnabled());

    // Reference: Standard.xml, then the models by type and the platforms.
    SToolsetInfo standard(QStringLiteral("Standard"), KelioTest::stageDir() + QStringLiteral("/gui/settings/Toolsets/Standard.xml"));
    // Accepts any platform name and does not claim a complete model library, so tools are not
    // dropped for an unknown model or platform while the file is read. The toolbar names can then
    // be compared with those of the reference.
    SToolsetModelFilter all;
    all.hasPlatform = [](const QString &) { return true; };
    all.complete = false;
    QVERIFY(readToolsetFile(standard, all));
    const SToolsetInfo &reference = editor->referenceToolset();
    // Each model of an unknown type gets a toolbar of its own, with the same name each time. Two
    // such models, Odd-One and Odd-Two, therefore give two entries and not one shared toolbar.
    const QStringList unknown(2, QStringLiteral("Unknown Device Category"));
    QCOMPARE(toolbarNames(&reference), toolbarNames(&standard) + unknown);
    QCOMPARE(texts(editor->availableComboBox), toolbarNames(&reference));
    const QString home = KelioTest::stageDir();
    // Toolbar names can repeat in the reference, so the search does not stop at the first toolbar
    // of the given name but goes on until the tool is found or the toolbars run out.
    auto findTool = [&](const QString &toolbar, const QString &name) -> const SToolInfo * {
        for (const SToolbarInfo *t : reference.toolbars())
            if (t->name() == toolbar)
                for (const SToolInfo *tool : t->tools())
                    if (tool->name == name)
                        return tool;
        return nullptr;
    };
    const SToolInfo *quad = findTool(QStringLiteral("Devices"), QStringLiteral("Quad-Switch"));
    QVERIFY(quad);
    QCOMPARE(quad->propertyType, QStringLiteral("Switch"));
    QCOMPARE(quad->categoryType, QStringLiteral("Devices"));
    // The block names two icons. The one from GUI-NODE-2D-ICON, "b.png", is used and not "a.png"
    // from NODE-ICON, and the stage folder is put in front of it.
    QCOMPARE(quad->icon, home + QStringLiteral("/b.png"));
    QCOMPARE(quad->userModel, QStringLiteral("Quad-Switch"));
    const SToolInfo *sky = findTool(QStringLiteral("Network Components"), QStringLiteral("Sky-Eye"));
    QVERIFY(sky);
    QCOMPARE(sky->propertyType, QStringLiteral("Satellite"));
    const SToolInfo *odd = findTool(QStringLiteral("Unknown Device Category"), QStringLiteral("Odd-One"));
    QVERIFY(odd);
    // A type that is not recognised falls back to the property type "Device", while the raw word
    // from the model, "TOASTER", is kept as the tool's type.
    QCOMPARE(odd->propertyType, QStringLiteral("Device"));
    QCOMPARE(odd->userModel, QStringLiteral("Odd-One"));
    QCOMPARE(odd->type, QStringLiteral("TOASTER"));
    // The last toolbar is the second unknown one. It holds Odd-Two alone, which confirms that the
    // two models were not gathered in one toolbar.
    QCOMPARE(toolNames(reference.toolbars().constLast()), QStringList{QStringLiteral("Odd-Two")});
    // Platforms go to the first "Network Components" toolbar only.
    const QList<SPlatform *> platforms = SPlatformLibrary::instance()->platforms();
    // first() must not be called on an empty list, so this check has to stand before the lines
    // that use it.
    QVERIFY(!platforms.isEmpty());
    const SToolInfo *platform = findTool(QStringLiteral("Network Components"), platforms.first()->name);
    QVERIFY(platform);
    // A platform without an icon file gets "hierarchy.png". Which of the two cases is tested
    // depends on the first platform in the library.
    QCOMPARE(platform->icon, platforms.first()->iconfile.isEmpty() ? QStringLiteral("hierarchy.png") : platforms.first()->iconfile);
    QCOMPARE(platform->propertyType, platforms.first()->propertytype);
    QCOMPARE(platform->categoryType, QStringLiteral("Network Components"));
    // A model or platform the standard toolset already offers is listed once.
    for (const SToolbarInfo *toolbar : reference.toolbars()) {
        // A set drops duplicates, so it has as many entries as the list only if each name occurs
        // once in that toolbar. The two unknown toolbars may share a name because tools are
        // compared within one toolbar at a time.
        const QStringList names = toolNames(toolbar);
        QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), names.size());
    }
    QVERIFY(findTool(QStringLiteral("Devices"), QStringLiteral("Edge-Router")));
}

void TestToolsetEditor::unreadableFilesAreNamedOnceAndKept()
{
    // The category and the root are never closed, so parsing fails although the file can be
    // opened.
    const QByteArray broken = "<root><category name=\"K\">";
    resetToolsets({{QStringLiteral("Broken.xml"), broken}, {QStringLiteral("Good.xml"), kKit}});
    const QString folder = userToolsetFolder();
    // A palette entry whose file has gone stands for a file that cannot
    // be opened.
    palette()->addToolset(QStringLiteral("Gone"), folder + QStringLiteral("Gone.xml"));
    palette()->setToolsetTitle(QStringLiteral("Good"));
    // Cleared again because registering "Gone" and changing the palette's title come after the
    // reset and could raise boxes of their own.
    m_boxes->boxes.clear();

    // Shown: named while loading, not again at Apply.
    SCustomizeToolsetWizard::setRunner([&](SCustomizeToolsetWizard &dialog) {
        // The messages follow the toolset order, Broken before Gone. Only the one about the file
        // that cannot be opened gives a path.
        QCOMPARE(m_boxes->texts(), (QStringList{QStringLiteral("Cannot Parse XML DOM Tree"),
                                                QStringLiteral("Cannot open file: ") + folder + QStringLiteral("Gone.xml")}));
        QVERIFY(dialog.toolsets().at(0)->readFailed());
        // The toolbar goes to the current toolset, which is Broken at row 0. Apply then has a
        // changed but unreadable toolset before it and must still leave that file's bytes as they
        // were.
        dialog.slotOnAddToolbar();
        dialog.slotOnApplyClicked();
    });
    { SCustomizeToolsetWizard shown(nullptr); }
    // Still the two boxes from loading, so Apply added none.
    QCOMPARE(m_boxes->boxes.size(), 2);
    QCOMPARE(contentOf(folder + QStringLiteral("Broken.xml")), broken);
    // Gone.xml must not appear here: Apply may not create a file for a toolset it could not read.
    // The palette keeps both entries all the same.
    QCOMPARE(userXmlFiles(), (QStringList{QStringLiteral("Broken.xml"), QStringLiteral("Good.xml")}));
    QVERIFY(palette()->toolsetTable().contains(QStringLiteral("Broken")));
    QVERIFY(palette()->toolsetTable().contains(QStringLiteral("Gone")));

    // Unseen: nothing while loading, one box at Apply naming both.
    m_boxes->boxes.clear();
    auto unseen = makeEditor();
    QVERIFY(m_boxes->boxes.isEmpty());
    unseen->slotOnApplyClicked();
    QCOMPARE(m_boxes->boxes.size(), 1);
    QVERIFY(m_boxes->boxes.at(0).text.contains(folder + QStringLiteral("Broken.xml")));
    QVERIFY(m_boxes->boxes.at(0).text.contains(folder + QStringLiteral("Gone.xml")));
    QCOMPARE(contentOf(folder + QStringLiteral("Broken.xml")), broken);
    // A readable toolset is written back unchanged. This also shows that the toolbar added in the
    // shown dialog did not end up in Good.
    QCOMPARE(contentOf(folder + QStringLiteral("Good.xml")), kKit);
}

void TestToolsetEditor::addingToolsets()
{
    // The taken names differ in letter case on purpose. "Toolset0" and "toolset1" both count as
    // used when the new name is looked for, so the first free one is "Toolset2".
    resetToolsets({{QStringLiteral("Toolset0.xml"), kKit}, {QStringLiteral("toolset1.xml"), kKit}});
    auto editor = makeEditor();
    editor->slotOnAddToolset();
    QCOMPARE(texts(editor->toolsetList()).constLast(), QStringLiteral("Toolset2"));
    // The two existing toolsets take rows 0 and 1. The new one is appended at row 2 and becomes
    // the current one at once.
    QCOMPARE(editor->toolsetList()->currentRow(), 2);
    QCOMPARE(editor->addedToolsetNames(), QStringList{QStringLiteral("Toolset2")});
    const SToolsetInfo *added = editor->toolsets().constLast();
    QCOMPARE(editor->currentToolset(), added);
    QCOMPARE(added->filePath(), userToolsetFolder() + QStringLiteral("Toolset2.xml"));

    // Standard.xml's toolbars and tools, without user models, and none of
    // the model or platform tools of the reference.
    SToolsetInfo standard(QStringLiteral("Standard"), KelioTest::stageDir() + QStringLiteral("/gui/settings/Toolsets/Standard.xml"));
    // Uses the scenario's own filter and not one that accepts everything, so tools are left out
    // here on the same terms as in the toolset the editor has just made.
    QVERIFY(readToolsetFile(standard, toolsetModelFilterOfCurrentScenario()));
    QCOMPARE(toolbarNames(added), toolbarNames(&standard));
    for (qsizetype i = 0; i < standard.toolbars().size(); ++i) {
        QCOMPARE(toolNames(added->toolbars().at(i)), toolNames(standard.toolbars().at(i)));
        for (const SToolInfo *tool : added->toolbars().at(i)->tools())
            QVERIFY(tool->userModel.isEmpty());
    }
    // Each toolbar shown once.
    QCOMPARE(texts(editor->toolbarList()), toolbarNames(added));
    QCOMPARE(texts(editor->selectedComboBox), toolbarNames(added));
    QVERIFY(editor->applyButton->isEnabled());
    // Nothing reaches the palette or the folder before Apply.
    QVERIFY(!palette()->toolsetTable().contains(QStringLiteral("Toolset2")));
    // The file path is already decided when the toolset is added, but the file comes into being
    // only at Apply.
    QVERIFY(!QFile::exists(added->filePath()));
}

void TestToolsetEditor::toolsetNames_data()
{
    QTest::addColumn<QString>("typed");
    // The name that must be in force after the rename: the cleaned-up input when it is accepted,
    // or the old name "Kit" when it is refused. An empty message means that no box may appear.
    QTest::addColumn<QString>("stands");
    QTest::addColumn<QString>("message");
    const QString forbidden = QStringLiteral("Toolset name cannot contain following characters:\n *,\\,<,>,?,|,:,&,\",/");
    QTest::newRow("trimmed") << QStringLiteral("  Roomy ") << QStringLiteral("Roomy") << QString();
    QTest::newRow("non-ASCII") << QStringLiteral("R\u00e9seau \u00fc") << QStringLiteral("R\u00e9seau \u00fc") << QString();
    QTest::newRow("empty") << QStringLiteral("   ") << QStringLiteral("Kit") << QStringLiteral("Toolset name can not be empty.");
    // One row for each of the ten characters listed in the message, placed at the start, in the
    // middle or at the end of the name.
    for (const char *bad : {"a/b", "a&b", "a?", "a\\b", "*", "<a", "a>", "a|b", "a\"b", "C:"})
        QTest::newRow(bad) << QString::fromLatin1(bad) << QStringLiteral("Kit") << forbidden;
    QTest::newRow("other's name in other case") << QStringLiteral("OTHER") << QStringLiteral("Kit")
                                                 << QStringLiteral("A toolset with this name already exists.\nPlease use a different name.");
    // The letter-case comparison must leave out the toolset being renamed, or changing "Kit" to
    // "KIT" would be refused as a clash with itself.
    QTest::newRow("own name in other case") << QStringLiteral("KIT") << QStringLiteral("KIT") << QString();
}

void TestToolsetEditor::toolsetNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, stands);
    QFETCH(QString, message);
    // "Kit" sorts before "other", so row 0 is the toolset that gets renamed.
    resetToolsets({{QStringLiteral("Kit.xml"), kKit}, {QStringLiteral("other.xml"), kKit}});
    const QMap<QString, QString> table = palette()->toolsetTable();
    auto editor = makeEditor();
    QCOMPARE(editor->toolsetList()->currentRow(), 0);
    renameItem(editor->toolsetList(), 0, typed);
    QCOMPARE(m_boxes->texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty())
        QCOMPARE(m_boxes->boxes.at(0).icon, QMessageBox::Critical);
    // After a refusal the old name has to be back in all three places: the list, the combo box and
    // the record. A difference between them would make later steps work with different names for
    // one toolset.
    QCOMPARE(editor->toolsetList()->item(0)->text(), stands);
    QCOMPARE(editor->toolsetNameCombo->itemText(0), stands);
    QCOMPARE(editor->toolsets().at(0)->name(), stands);
    // Apply follows the name that stands, not the attempt. "KIT" enables it because the letter
    // case has changed, while a refused name leaves it disabled.
    QCOMPARE(editor->applyButton->isEnabled(), stands != QLatin1String("Kit"));
    // The target file follows the name, so "  Roomy " gives "Roomy.xml" in the user's folder.
    if (stands != QLatin1String("Kit"))
        QCOMPARE(editor->toolsets().at(0)->filePath(), userToolsetFolder() + stands + QStringLiteral(".xml"));
    // Renames reach the palette at Apply only.
    QCOMPARE(palette()->toolsetTable(), table);
}

void TestToolsetEditor::toolbarNamesAndCounter()
{
    resetToolsets({{QStringLiteral("Kit.xml"), kKit}, {QStringLiteral("Plain.xml"), "<root/>\n"}});
    auto editor = makeEditor();
    QListWidget *toolbars = editor->toolbarList();
    // Kit is the current toolset, so both new toolbars are added behind its own one.
    editor->slotOnAddToolbar();
    editor->slotOnAddToolbar();
    QCOMPARE(texts(toolbars), (QStringList{QStringLiteral("Kit"), QStringLiteral("Toolbar0"), QStringLiteral("Toolbar1")}));
    QCOMPARE(toolbarNames(editor->toolsets().at(0)), texts(toolbars));
    QCOMPARE(editor->currentToolbar()->name(), QStringLiteral("Toolbar1"));

    // Toolbar names: trimmed, slash and ampersand allowed, empty and
    // repeated (in any case) refused with the name remembered at selection.
    struct Case
    {
        QString typed;
        QString stands;
        QString message;
    };
    // The cases build on each other. The first one succeeds and changes "Toolbar1" to "a/b & c",
    // which is then the name that the two refused ones must return to.
    const QList<Case> cases{
        {QStringLiteral(" a/b & c "), QStringLiteral("a/b & c"), QString()},
        {QString(), QStringLiteral("a/b & c"), QStringLiteral("Invalid toolbar name! Toolbar name can not be empty")},
        {QStringLiteral("KIT"), QStringLiteral("a/b & c"), QStringLiteral("Toolbar should not be repeated")},
    };
    toolbars->setCurrentRow(2);
    for (const Case &c : cases) {
        m_boxes->boxes.clear();
        renameItem(toolbars, 2, c.typed);
        QCOMPARE(m_boxes->texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        QCOMPARE(toolbars->item(2)->text(), c.stands);
        QCOMPARE(editor->toolsets().at(0)->toolbars().at(2)->name(), c.stands);
        QCOMPARE(editor->selectedComboBox->itemText(2), c.stands);
    }

    // The counter lives as long as the dialog.
    editor->toolsetList()->setCurrentRow(1);
    QCOMPARE(texts(toolbars), QStringList());
    // The counter stays at 1 after the two toolbars added to Kit. Plain has no "Toolbar1", so that
    // name is used here; it neither starts again at 0 nor moves on to 2.
    editor->slotOnAddToolbar();
    QCOMPARE(texts(toolbars), QStringList{QStringLiteral("Toolbar1")});
    QCOMPARE(toolbarNames(editor->toolsets().at(1)), QStringList{QStringLiteral("Toolbar1")});
}

void TestToolsetEditor::removingToolsetsAndToolbars()
{
    resetToolsets({{QStringLiteral("A.xml"), kKit}, {QStringLiteral("B.xml"), kKit}, {QStringLiteral("C.xml"), kKit}});
    auto editor = makeEditor();
    // Removes B from the middle of A, B and C. C moves up into row 1 and becomes the current
    // toolset, which the checks below rely on.
    editor->toolsetList()->setCurrentRow(1);
    editor->slotOnRemoveToolset();
    QVERIFY(m_boxes->boxes.isEmpty());
    QCOMPARE(texts(editor->toolsetList()), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    QCOMPARE(texts(editor->toolsetNameCombo), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    QCOMPARE(editor->currentToolset()->name(), QStringLiteral("C"));
    QVERIFY(editor->applyButton->isEnabled());

    editor->toolbarList()->setCurrentRow(0);
    QVERIFY(editor->removeToolbarButton->isEnabled());
    // Takes away C's only toolbar. With no toolbar left there is nothing to copy into or remove
    // from, so both frames are disabled.
    editor->slotOnRemoveToolbar();
    QCOMPARE(toolbarNames(editor->currentToolset()), QStringList());
    QCOMPARE(editor->selectedComboBox->count(), 0);
    QVERIFY(!editor->removeToolbarButton->isEnabled());
    QVERIFY(!editor->availableFrame->isEnabled());
    QVERIFY(!editor->selectedFrame->isEnabled());

    // The two calls remove C and then A. The second relies on the first having made the remaining
    // toolset current.
    editor->slotOnRemoveToolset();
    editor->slotOnRemoveToolset();
    QCOMPARE(editor->toolsets().size(), 0);
    QVERIFY(!editor->removeToolsetButton->isEnabled());
    QVERIFY(!editor->addToolbarButton->isEnabled());
    QCOMPARE(editor->toolsetNameCombo->count(), 0);
    QCOMPARE(editor->availableComboBox->count(), 0);
    // Nothing on disk or in the palette yet.
    QCOMPARE(userXmlFiles().size(), 3);
    QCOMPARE(palette()->toolsetTable().size(), 3);
}

void TestToolsetEditor::copyingTools_data()
{
    // The target toolbar "Kit" holds A and B; the source category offers
    // its tools (sorted) A, C and D.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QStringList>("tools");
    QTest::addColumn<QStringList>("listed");
    // The icon expected on tool A afterwards. The test marks the target's tools "old" and the
    // offered ones "new", so this tells whether A was replaced or kept, which the names alone
    // cannot show.
    QTest::addColumn<QString>("icons");
    QTest::addColumn<bool>("apply");

    // These are the exact texts of the two questions, compared character by character, including
    // the space before the question mark.
    const QString one = QStringLiteral("Do you want to Overwrite the existing duplicate Name tool in the toolbar ?");
    const QString all = QStringLiteral("Do you want to Overwrite All the existing duplicate Name tools in the toolbar ?");
    const QStringList ab{QStringLiteral("A"), QStringLiteral("B")};
    const QStringList abcd{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
    // C is not in the target yet, so it is appended after A and B without a question.
    QTest::newRow("one, new") << " > " << "C" << QStringList() << QStringList() << (ab + QStringList{QStringLiteral("C")})
                              << (ab + QStringList{QStringLiteral("C")}) << "old" << true;
    QTest::newRow("one, Overwrite") << " > " << "A" << QStringList{QStringLiteral("Overwrite")} << QStringList{one} << ab << ab
                                    << "new" << true;
    // The only tool to copy is refused, so nothing has changed and Apply stays disabled.
    QTest::newRow("one, Cancel") << " > " << "A" << QStringList{QStringLiteral("Cancel")} << QStringList{one} << ab << ab << "old"
                                 << false;
    // The queued empty text closes the question without a button. It has to count as Cancel and
    // not as consent.
    QTest::newRow("one, closed") << " > " << "A" << QStringList{QString()} << QStringList{one} << ab << ab << "old" << false;
    QTest::newRow("all, Overwrite All") << ">>" << "A" << QStringList{QStringLiteral("Overwrite All")} << QStringList{all} << abcd
                                        << abcd << "new" << true;
    // Cancel refuses only the overwriting. A keeps its old icon while C and D are still appended,
    // so the toolbar has changed and Apply is enabled.
    QTest::newRow("all, Cancel appends the others") << ">>" << "A" << QStringList{QStringLiteral("Cancel")} << QStringList{all}
                                                    << abcd << abcd << "old" << true;
}

void TestToolsetEditor::copyingTools()
{
    QFETCH(QString, button);
    QFETCH(QString, selected);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, asked);
    QFETCH(QStringList, tools);
    QFETCH(QStringList, listed);
    QFETCH(QString, icons);
    QFETCH(bool, apply);

    resetToolsets({{QStringLiteral("Kit.xml"), kKit}});
    auto editor = makeEditor();
    // A reference category of its own, so the case does not depend on the
    // shipped toolset.
    auto *category = new SToolbarInfo(QStringLiteral("Mine"));
    // Added out of order, so that A, C, D in the list shows that the editor sorts the names
    // itself.
    for (const char *name : {"D", "A", "C"})
        category->addTool(new SToolInfo{QString::fromLatin1(name), QStringLiteral("new"), {}, {}, QStringLiteral("Device"),
                                        QStringLiteral("Devices"), {}});
    const_cast<SToolsetInfo &>(editor->referenceToolset()).addToolbar(category);
    // The combo box was filled when the editor was made and does not know the new category, so its
    // entry is added by hand. Selecting that entry then fills the list of available tools.
    editor->availableComboBox->addItem(QStringLiteral("Mine"));
    editor->availableComboBox->setCurrentIndex(editor->availableComboBox->count() - 1);
    QCOMPARE(texts(editor->availableListWidget), (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("D")}));
    QCOMPARE(editor->selectedComboBox->currentText(), QStringLiteral("Kit"));
    // Points at the editor's own record and not at a copy, so the tools read from it after the
    // click are the ones Apply would write.
    SToolbarInfo *kit = editor->toolsets().at(0)->toolbars().at(0);
    for (const SToolInfo *tool : kit->tools())
        const_cast<SToolInfo *>(tool)->icon = QStringLiteral("old");

    editor->availableListWidget->setCurrentItem(editor->availableListWidget->findItems(selected, Qt::MatchExactly).value(0));
    // The answers must be queued before the click, because the question is raised and answered
    // while the click is being handled.
    m_boxes->answers = answers;
    (button == QLatin1String(">>") ? editor->moveAllRightButton : editor->moveOneRightButton)->click();
    QCOMPARE(m_boxes->texts(), asked);
    // When no question was expected the list is empty and the loop checks nothing; the comparison
    // above has already covered that case.
    for (const Box &box : std::as_const(m_boxes->boxes)) {
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.buttons.size(), 2);
    }
    QCOMPARE(toolNames(kit), tools);
    QCOMPARE(texts(editor->selectedListWidget), listed);
    // A is the first tool of Kit in every row of the data, because overwriting keeps a tool's
    // place.
    QCOMPARE(kit->tools().at(0)->icon, icons);
    QCOMPARE(editor->applyButton->isEnabled(), apply);
    QVERIFY(editor->moveOneLeftButton->isEnabled());
    QVERIFY(editor->moveAllLeftButton->isEnabled());
}

void TestToolsetEditor::removingTools()
{
    resetToolsets({{QStringLiteral("Kit.xml"),
                    "<root><category name=\"Kit\"><subcategory name=\"A\"/><subcategory name=\"B\"/><subcategory name=\"A\"/>"
                    "</category></root>"}});
    auto editor = makeEditor();
    SToolbarInfo *kit = editor->toolsets().at(0)->toolbars().at(0);
    // Two tools of the same name in one file are both loaded and both listed; the rule against
    // duplicates applies only to copying.
    QCOMPARE(texts(editor->selectedListWidget), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")}));
    // Picks the second A on purpose. Removal goes by name, so the record loses the first A, and
    // the list must still end up in the same order as the record.
    editor->selectedListWidget->setCurrentRow(2);
    editor->moveOneLeftButton->click();
    // The first tool of that name goes, and the row at its place.
    QCOMPARE(toolNames(kit), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    QCOMPARE(texts(editor->selectedListWidget), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    QVERIFY(editor->applyButton->isEnabled());
    editor->moveAllLeftButton->click();
    QCOMPARE(toolNames(kit), QStringList());
    QCOMPARE(editor->selectedListWidget->count(), 0);
    QVERIFY(!editor->moveOneLeftButton->isEnabled());
    QVERIFY(!editor->moveAllLeftButton->isEnabled());
}

void TestToolsetEditor::enabling()
{
    resetToolsets({{QStringLiteral("Kit.xml"), kKit}, {QStringLiteral("Plain.xml"), "<root/>\n"}});
    auto editor = makeEditor();
    // Control states, in this order: remove-toolset, toolbar pane,
    // add-toolbar, remove-toolbar, the two frames, copy, remove tools, Apply.
    auto state = [&] {
        QString s;
        // The casts give all elements of the braced list the same pointer type, which the range
        // loop needs.
        for (const QWidget *w : {static_cast<QWidget *>(editor->removeToolsetButton), static_cast<QWidget *>(editor->toolsetDataFrame),
                                 static_cast<QWidget *>(editor->addToolbarButton), static_cast<QWidget *>(editor->removeToolbarButton),
                                 static_cast<QWidget *>(editor->availableFrame), static_cast<QWidget *>(editor->selectedFrame),
                                 static_cast<QWidget *>(editor->moveOneRightButton), static_cast<QWidget *>(editor->moveOneLeftButton),
                                 static_cast<QWidget *>(editor->applyButton)})
            s += w->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        // The paired buttons always go together.
        if (editor->moveAllRightButton->isEnabled() != editor->moveOneRightButton->isEnabled()
            || editor->moveAllLeftButton->isEnabled() != editor->moveOneLeftButton->isEnabled())
            s += QStringLiteral(" unpaired");
        return s;
    };
    // Each step goes on from the state the one before it left. In the first, "111011110", the
    // fourth digit is 0 because no toolbar row is selected yet, and the last because nothing has
    // changed. Selecting a row turns only the fourth digit on. The empty toolbar added in the
    // fourth step allows copying but has no tools to remove, hence "111111101". With both toolsets
    // gone only the toolbar pane and Apply remain enabled.
    const QList<std::pair<std::function<void()>, QString>> steps{
        {[] {}, QStringLiteral("111011110")},
        {[&] { editor->toolbarList()->setCurrentRow(0); }, QStringLiteral("111111110")},
        {[&] { editor->toolsetList()->setCurrentRow(1); }, QStringLiteral("111000000")},
        {[&] { editor->slotOnAddToolbar(); }, QStringLiteral("111111101")},
        {[&] { editor->slotOnRemoveToolbar(); }, QStringLiteral("111000001")},
        {[&] { editor->slotOnRemoveToolset(); editor->slotOnRemoveToolset(); }, QStringLiteral("010000001")},
    };
    for (qsizetype i = 0; i < steps.size(); ++i) {
        steps.at(i).first();
        // The message gives the step, counted from 0, together with the state found, because a
        // bare comparison in a loop would not tell which step went wrong.
        QVERIFY2(state() == steps.at(i).second, qPrintable(QStringLiteral("step %1: %2").arg(i).arg(state())));
    }
}

void TestToolsetEditor::applyWritesRegistersAndRemoves()
{
    resetToolsets({{QStringLiteral("Keep.xml"), kKit}, {QStringLiteral("Drop.xml"), kKit}, {QStringLiteral("Loud.XML"), kKit},
                   {QStringLiteral(".hidden.xml"), kKit}});
    // Shares the folder with the toolsets but is none itself. It is there to show that Apply
    // removes only unwanted toolset files.
    writeFile(userToolsetFolder() + QStringLiteral("user.platforms"), "<platforms/>\n");
    palette()->setToolsetTitle(QStringLiteral("Keep"));
    auto editor = makeEditor();
    QCOMPARE(texts(editor->toolsetList()),
             (QStringList{QStringLiteral(".hidden"), QStringLiteral("Drop"), QStringLiteral("Keep"), QStringLiteral("Loud")}));
    // Row 1 is Drop. Once it is removed Keep moves into row 1, which is why the same number is
    // used again for the rename.
    editor->toolsetList()->setCurrentRow(1);
    editor->slotOnRemoveToolset();
    // The new Toolset0 becomes current, so the toolbar added next belongs to it and not to one of
    // the loaded toolsets.
    editor->slotOnAddToolset();
    editor->slotOnAddToolbar();
    editor->toolsetList()->setCurrentRow(1);
    renameItem(editor->toolsetList(), 1, QStringLiteral("Kept"));
    QVERIFY(editor->applyButton->isEnabled());
    editor->slotOnApplyClicked();

    QVERIFY(m_boxes->boxes.isEmpty());
    QVERIFY(!editor->applyButton->isEnabled());
    // After a successful Apply the toolset is no longer new, so the list of added names is
    // emptied.
    QVERIFY(editor->addedToolsetNames().isEmpty());
    const QStringList names{QStringLiteral(".hidden"), QStringLiteral("Kept"), QStringLiteral("Loud"), QStringLiteral("Toolset0")};
    QCOMPARE(palette()->toolsetTable().keys(), names);
    QStringList menu;
    for (const QAction *action : palette()->toolsetMenu()->actions())
        menu.append(action->text());
    // The menu must follow the table: same names, same order, and no entry left over for Drop or
    // Keep.
    QCOMPARE(menu, names);
    // The upper-case extension became the written lower-case file.
    QCOMPARE(userXmlFiles(), (QStringList{QStringLiteral(".hidden.xml"), QStringLiteral("Kept.xml"), QStringLiteral("Loud.xml"),
                                          QStringLiteral("Toolset0.xml")}));
    QVERIFY(QFile::exists(userToolsetFolder() + QStringLiteral("user.platforms")));
    // Compared byte for byte, so the writer has to produce exactly the layout and attribute order
    // of kKit. A change to the output format will fail here.
    QCOMPARE(contentOf(userToolsetFolder() + QStringLiteral("Kept.xml")), kKit);
    // The palette's current toolset was renamed: it falls back and shows.
    QVERIFY(!palette()->toolsetTitle().isEmpty());

    // What was written reads back to the same records.
    SToolsetInfo added(QStringLiteral("Toolset0"), userToolsetFolder() + QStringLiteral("Toolset0.xml"));
    QVERIFY(readToolsetFile(added, toolsetModelFilterOfCurrentScenario()));
    QCOMPARE(toolsetFileText(added), toolsetFileText(*editor->toolsets().constLast()));

    // OK applies only while Apply is enabled.
    const QByteArray before = contentOf(userToolsetFolder() + QStringLiteral("Kept.xml"));
    // Deleting the file makes a second write visible. If OK applied again with Apply disabled,
    // Kept.xml would come back.
    QFile::remove(userToolsetFolder() + QStringLiteral("Kept.xml"));
    editor->okButton->click();
    QVERIFY(!QFile::exists(userToolsetFolder() + QStringLiteral("Kept.xml")));
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    Q_UNUSED(before);
}

void TestToolsetEditor::renameAndCancelChangesNothing()
{
    resetToolsets({{QStringLiteral("Kit.xml"), kKit}});
    const QMap<QString, QString> table = palette()->toolsetTable();
    // The runner acts while the application's own slot has the dialog open. It makes two changes,
    // a rename and a new toolset, before it cancels.
    SCustomizeToolsetWizard::setRunner([](SCustomizeToolsetWizard &dialog) {
        dialog.toolsetList()->item(0)->setText(QStringLiteral("Renamed"));
        dialog.slotOnAddToolset();
        dialog.cancelButton->click();
    });
    SVisualizerApp::existingInstance()->slotCustomizeToolsetEditor();
    QCOMPARE(palette()->toolsetTable(), table);
    QCOMPARE(userXmlFiles(), QStringList{QStringLiteral("Kit.xml")});
    // A later editor still reads the toolset with its toolbars.
    auto editor = makeEditor();
    QCOMPARE(toolbarNames(editor->toolsets().at(0)), QStringList{QStringLiteral("Kit")});
}

void TestToolsetEditor::applyFailureKeepsEverything_data()
{
    QTest::addColumn<bool>("scenarioOpen");
    // Stored as an int so that the column needs no metatype for the icon enum.
    QTest::addColumn<int>("icon");
    QTest::newRow("a file that cannot be written") << true << int(QMessageBox::Critical);
    QTest::newRow("no scenario open") << false << int(QMessageBox::Information);
}

void TestToolsetEditor::applyFailureKeepsEverything()
{
    QFETCH(bool, scenarioOpen);
    QFETCH(int, icon);
    resetToolsets({{QStringLiteral("A.xml"), kKit}, {QStringLiteral("Old.xml"), kKit}});
    const QString folder = userToolsetFolder();
    // A folder where a toolset file must go: that file cannot be written.
    if (scenarioOpen)
        QVERIFY(QDir().mkpath(folder + QStringLiteral("Toolset0.xml")));
    else
        KelioTest::closeAll();
    const QMap<QString, QString> table = palette()->toolsetTable();
    std::unique_ptr<SCustomizeToolsetWizard> editor;
    if (scenarioOpen)
        editor = makeEditor();
    else {
        // Shown, so that a refused Apply says why; driven from here.
        SCustomizeToolsetWizard::setRunner([](SCustomizeToolsetWizard &) {});
        editor = std::make_unique<SCustomizeToolsetWizard>(nullptr, false);
    }
    // Row 1 is Old. Removing it gives Apply a file to delete as well as one to write, so a failure
    // could do damage if the two came in the wrong order.
    editor->toolsetList()->setCurrentRow(1);
    editor->slotOnRemoveToolset();
    editor->slotOnAddToolset();
    QVERIFY(editor->applyButton->isEnabled());
    // OK is used rather than Apply to check also that a failed Apply keeps the dialog from being
    // accepted.
    editor->okButton->click();

    QCOMPARE(m_boxes->boxes.size(), 1);
    QCOMPARE(int(m_boxes->boxes.at(0).icon), icon);
    if (scenarioOpen)
        QVERIFY(m_boxes->boxes.at(0).text.contains(folder + QStringLiteral("Toolset0.xml")));
    // Nothing deleted, the palette as it was, Apply still to do, and the
    // dialog still open with the changes.
    QVERIFY(QFile::exists(folder + QStringLiteral("Old.xml")));
    QCOMPARE(palette()->toolsetTable(), table);
    QVERIFY(editor->applyButton->isEnabled());
    // An accepted dialog would report 1, so 0 shows that OK did not go through.
    QCOMPARE(editor->result(), 0);
    QCOMPARE(editor->addedToolsetNames(), QStringList{QStringLiteral("Toolset0")});

    // Once the way is clear the same Apply succeeds.
    if (scenarioOpen)
        QVERIFY(QDir(folder + QStringLiteral("Toolset0.xml")).removeRecursively());
    else
        KelioTest::openScenario();
    // The same editor is used again, with no change repeated. It must have kept the pending
    // removal and the pending new toolset through the failure.
    editor->slotOnApplyClicked();
    QVERIFY(!editor->applyButton->isEnabled());
    QCOMPARE(userXmlFiles(), (QStringList{QStringLiteral("A.xml"), QStringLiteral("Toolset0.xml")}));
}

void TestToolsetEditor::unseenApply()
{
    // Tool x refers to a model that is in no library, while y refers to Edge-Router. Only x is a
    // candidate for dropping.
    const QByteArray gone = "<root>\n <category name=\"K\">\n  <subcategory name=\"x\" icon=\"\" tooltip=\"\" type=\"\" propertytype=\"Device\" "
                            "categorytype=\"Devices\" usermodel=\"No-Such-Model\"/>\n  <subcategory name=\"y\" icon=\"\" tooltip=\"\" "
                            "type=\"\" propertytype=\"Device\" categorytype=\"Devices\" usermodel=\"Edge-Router\"/>\n </category>\n</root>\n";
    const QString folder = userToolsetFolder();
    struct Case
    {
        const char *name;
        bool scenario;
        bool libraryComplete;
        QByteArray expected;
    };
    // The same toolset without x, in the layout the writer produces.
    const QByteArray kept = "<root>\n <category name=\"K\">\n  <subcategory name=\"y\" icon=\"\" tooltip=\"\" type=\"\" propertytype=\"Device\" "
                            "categorytype=\"Devices\" usermodel=\"Edge-Router\"/>\n </category>\n</root>\n";
    // An incomplete library cannot prove that a model is gone, so the second case keeps x. In the
    // third case there is no scenario and hence no library to read, so its libraryComplete value
    // has no effect.
    const QList<Case> cases{
        {"drops tools of gone models", true, true, kept},
        {"keeps them when a library was not read whole", true, false, gone},
        {"changes nothing without a scenario", false, true, gone},
    };
    for (const Case &c : cases) {
        // init() has opened a scenario and each pass may open another, so every case starts with
        // none open.
        KelioTest::closeAll();
        resetToolsets({{QStringLiteral("Mine.xml"), gone}});
        // After these lines Stale is a palette entry without a file, and Extra below is a file
        // without a palette entry. Apply has to deal with both kinds of mismatch.
        palette()->addToolset(QStringLiteral("Stale"), folder + QStringLiteral("Stale.xml"));
        writeFile(folder + QStringLiteral("Stale.xml"), kKit);
        QFile::remove(folder + QStringLiteral("Stale.xml"));
        writeFile(folder + QStringLiteral("Extra.xml"), kKit);
        if (c.scenario) {
            S3DVisualizerScenario *scenario = KelioTest::openScenario();
            // Passes a directory where a model file is expected. The reading fails, and the
            // library then counts as not completely read.
            if (!c.libraryComplete)
                scenario->routerModelLibrary()->readModelFile(m_home->path());
        }
        // Clears boxes raised by the failed reading above, so that the single box counted later is
        // the one from Apply.
        m_boxes->boxes.clear();
        const QMap<QString, QString> table = palette()->toolsetTable();
        SCustomizeToolsetWizard editor(nullptr, true);
        editor.slotOnApplyClicked();
        QVERIFY2(contentOf(folder + QStringLiteral("Mine.xml")) == c.expected, c.name);
        if (c.scenario) {
            // Every user toolset rewritten, stray files gone, the palette
            // told; the missing one named once.
            QVERIFY2(!QFile::exists(folder + QStringLiteral("Extra.xml")), c.name);
            QCOMPARE(m_boxes->boxes.size(), 1);
        } else {
            // Without a scenario an unseen Apply gives up silently: the stray file and the stale
            // entry both stay, and no box appears.
            QVERIFY2(QFile::exists(folder + QStringLiteral("Extra.xml")), c.name);
            QCOMPARE(palette()->toolsetTable(), table);
            QVERIFY(m_boxes->boxes.isEmpty());
        }
    }
}

void TestToolsetEditor::menuOpensTheEditor()
{
    resetToolsets({{QStringLiteral("Kit.xml"), kKit}});
    QAction *action = SVisualizerApp::instance()->guiLayout()->action(QStringLiteral("V3D.MN.Tools.CustomizeToolset"));
    QVERIFY(action);
    // Counts the calls, because the checks inside the runner would go unnoticed if the action
    // never opened the editor.
    int runs = 0;
    // A failed QCOMPARE in here leaves only the runner, but it still marks the test as failed.
    SCustomizeToolsetWizard::setRunner([&](SCustomizeToolsetWizard &dialog) {
        ++runs;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Toolset Editor"));
        QCOMPARE(dialog.size(), QSize(672, 416));
        QCOMPARE(dialog.tabWidget->currentIndex(), 0);
        QCOMPARE(texts(dialog.toolsetList()), QStringList{QStringLiteral("Kit")});
    });
    action->trigger();
    QCOMPARE(runs, 1);
}

void TestToolsetEditor::paletteListsEveryToolsetFile()
{
    // Hidden files and any letter case of the extension are toolsets; the
    // name is the file name less its last four characters.
    resetToolsets({{QStringLiteral(".quiet.xml"), kKit}, {QStringLiteral("Loud.XML"), kKit}, {QStringLiteral("twice.xml.xml"), kKit},
                   {QStringLiteral("notes.txt"), "x"}, {QStringLiteral("user.platforms"), "<platforms/>\n"}});
    // Empties the palette again, because resetToolsets() has registered each file, "notes.txt" and
    // "user.platforms" included. What is listed afterwards comes from buildToolsetList() alone.
    for (const QString &name : palette()->toolsetTable().keys())
        palette()->removeToolset(name);
    palette()->buildToolsetList();
    // "twice.xml.xml" loses only its last extension and is listed as "twice.xml". "Standard"
    // appears although the user's folder has no such file, and the two files that are not toolsets
    // are left out.
    QCOMPARE(palette()->toolsetTable().keys(), (QStringList{QStringLiteral(".quiet"), QStringLiteral("Loud"), QStringLiteral("Standard"),
                                                           QStringLiteral("twice.xml")}));
    // The name drops the extension, but the stored path keeps it as it is on disk, in upper case,
    // so the file can still be found.
    QCOMPARE(palette()->toolsetTable().value(QStringLiteral("Loud")), userToolsetFolder() + QStringLiteral("Loud.XML"));
}

// Supplies main() with an application object and runs the slots of the class. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestToolsetEditor)
#include "tst_toolseteditor.moc"
