/*
 * Checks how an XML description turns into actions, menus, toolbars, workspace boxes and
 * collapsible pages. A typical test passes a fragment to build(), which wraps it in a gui root,
 * loads it into the layout of a fresh LoaderMode and returns that mode. The test then asks the
 * layout for objects by name, and reads from the mode which slots ran and which widgets were
 * requested. The main window is one shared instance, so bars and menus are checked against a
 * window other modes may also use. Tests that must act before or during loading drive the layout
 * themselves.
 */
#include "Framework/BUFApplication.h"
#include "Framework/BUFCollapsiblePane.h"
#include "Framework/BUFDynamicPopupMenu.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFGUILoader.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFSimpleBox.h"
#include "Framework/BUFUIFramework.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QActionGroup>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QToolBar>
#include <QtTest>

namespace {

// A mode that records the slots the description connects and the widgets it
// is asked for.
class LoaderMode : public BUFApplication
{
    Q_OBJECT
public:
    LoaderMode()
        : BUFApplication(false)
    {
    }

    QString appResourceDirectory() const override { return QStringLiteral("/gui/icons/Test"); }
    bool init() override { return true; }
    bool close() override { return true; }
    bool activate() override { return true; }
    bool deactivate() override { return true; }
    // Hands out a label only for names starting with "W."; null for other names plays the part of
    // a widget the mode does not know.
    QWidget *fetchWidget(const QString &name, QWidget *parent) override
    {
        // Recorded before the prefix test, so a refused name such as "Unknown" still appears in
        // the list.
        fetched << name;
        if (!name.startsWith(QLatin1String("W.")))
            return nullptr;
        return new QLabel(name, parent);
    }
    // Adds two entries on each call and never clears, so the menu's entry count tells whether the
    // menu emptied itself beforehand.
    void updateDynamicMenu(const QString &menuName, QMenu *menu) override
    {
        calls << QStringLiteral("update:") + menuName;
        menu->addAction(QStringLiteral("first"));
        menu->addAction(QStringLiteral("second"));
    }
    void processDynamicMenuChoice(const QString &menuName, int id, const QString &text) override
    {
        // Choosing the second entry of the menu "Clear" gives "choice:Clear:1:second".
        calls << QStringLiteral("choice:%1:%2:%3").arg(menuName).arg(id).arg(text);
    }
    QString errMsg() const override { return {}; }

    // One ordered log for slots and dynamic menus alike, so a test can compare both what ran and
    // in which order.
    QStringList calls;
    QStringList fetched;

public slots:
    // Descriptions refer to these by signature text, such as "slotToggle(bool)", so a changed name
    // or parameter list must be changed in the XML too.
    void slotAct() { calls << QStringLiteral("act"); }
    void slotToggle(bool on) { calls << QStringLiteral("toggle:%1").arg(on); }
    void slotGroup(QAction *a) { calls << QStringLiteral("group:") + a->objectName(); }
    void slotInner(QAction *a) { calls << QStringLiteral("inner:") + a->objectName(); }
};

// The gui root lets a body hold several sibling elements, since an XML document may have only one
// root. A malformed body trips the assertion in debug builds.
QDomDocument document(const QString &body)
{
    QDomDocument doc;
    // The explicit conversion works whether setContent returns a plain bool or a result object
    // that converts to one.
    const bool ok = bool(doc.setContent(QStringLiteral("<gui name=\"T\" version=\"1\">%1</gui>").arg(body)));
    Q_ASSERT(ok);
    return doc;
}

// The caller owns the mode and reaches the layout through it, so tests keep the returned pointer
// in a local for as long as they use the layout.
std::unique_ptr<LoaderMode> build(const QString &body)
{
    auto mode = std::make_unique<LoaderMode>();
    buildGuiFromDescription(mode->guiLayout(), document(body));
    return mode;
}

// Flattens entries to comparable text: an action A, a separator and a submenu Leaf become "A",
// "|", "M:Leaf". Separators are tested first. An action without an object name, as a placeholder
// has, would show up as an empty string.
QStringList names(const QList<QAction *> &actions)
{
    QStringList out;
    for (QAction *a : actions)
        out << (a->isSeparator() ? QStringLiteral("|") : a->menu() ? QStringLiteral("M:") + a->menu()->objectName()
                                                                   : a->objectName());
    return out;
}

} // namespace

// QtTest runs the private slots in declaration order after initTestCase(); a slot ending in _data
// is not a test itself but supplies the rows for the test of the same name.
class TestGuiLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void itemTexts_data();
    void itemTexts();
    void shortcuts_data();
    void shortcuts();
    void flags_data();
    void flags();
    void slotsRunAndUnknownSlotsAreSkipped();
    void nestedItemGroups();
    void menuBarOrderAcrossModes();
    void menuContent();
    void menusNeverHoldThemselves();
    void toolBars();
    void boxesAndWidgets();
    void alignmentAndProgress();
    void lookUps();
    void buildPlaceholdersAreDeleted();
    void itemsOfMissingGroupStayListed();
    void dynamicMenu();
    void simpleBoxStacksChildren();
    void deepNestingIsSkipped();

private:
    // A member, so it exists before initTestCase() runs and lasts until the final test has ended.
    KelioTest::TemporaryHome m_home;
};

void TestGuiLoader::initTestCase()
{
    // Set ahead of the instance() calls below, so whatever they read from the environment already
    // sees it. qputenv takes bytes, hence the encoding of the path.
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    QVERIFY(BUFUIFramework::instance());
    QVERIFY(BUFMainWindow::instance());
}

// The tip attribute also decides the text: without one the mnemonic ampersand is removed, with
// one, even an empty one, it stays. An underscore stands for a blank, so "&Save_As" without a tip
// reads "Save As" in both text and tip.
void TestGuiLoader::itemTexts_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<bool>("tipSuppressed");

    QTest::newRow("underscore to blank") << "menuText=\"Open_File\"" << "Open File" << "Open File" << false;
    QTest::newRow("no tip: ampersand dropped") << "menuText=\"&amp;Save_As\"" << "Save As" << "Save As" << false;
    // Empty is not the same as absent here: this is the one row where the tooltip event has to be
    // swallowed.
    QTest::newRow("empty tip keeps mnemonic") << "menuText=\"&amp;Save\" toolTip=\"\"" << "&Save" << "" << true;
    QTest::newRow("explicit tip") << "menuText=\"&amp;Run\" toolTip=\"Start it\"" << "&Run" << "Start it" << false;
}

void TestGuiLoader::itemTexts()
{
    QFETCH(QString, attributes);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    QFETCH(bool, tipSuppressed);

    // Order matters in the description: the item and the toolbar are declared first, then the TB
    // element fills the bar, which gives the action a button to test.
    auto mode = build(QStringLiteral("<actions><item name=\"A\" %1/><toolbar name=\"TB\"/><TB><A/></TB></actions>")
                          .arg(attributes));
    QAction *a = mode->guiLayout()->action(QStringLiteral("A"));
    QCOMPARE(a->text(), text);
    // QAction::toolTip() falls back to the action's text when its tip is empty, so it cannot
    // express "deliberately no tip". The value kept from the description is therefore asked first,
    // and Qt's own only if there is none.
    QCOMPARE(BUFGUILayout::descriptionToolTip(a).value_or(a->toolTip()), toolTip);

    // A tip asked to be empty never shows on the toolbar button.
    QWidget *button = mode->guiLayout()->toolBar(QStringLiteral("TB"))->widgetForAction(a);
    QVERIFY(button);
    // The event goes straight to the filter, so no mouse or visible window is needed. A return of
    // true means the event stops there and no tip appears.
    QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
    QCOMPARE(mode->guiLayout()->eventFilter(button, &help), tipSuppressed);
}

void TestGuiLoader::shortcuts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("accel");
    QTest::addColumn<QKeySequence>("expected");

    QTest::newRow("portable text") << "A" << "Ctrl+S" << QKeySequence(Qt::CTRL | Qt::Key_S);
    QTest::newRow("none") << "A" << "" << QKeySequence();
    // For the two zoom items the name outranks the accel attribute: the platform's zoom key is
    // expected although "Ctrl+Q" is given here, and also where the accel is empty.
    QTest::newRow("zoom in") << "V3D.MN.zoomInToolBarItem" << "Ctrl+Q" << QKeySequence(QKeySequence::ZoomIn);
    QTest::newRow("zoom out") << "V3D.MN.zoomOutToolBarItem" << "" << QKeySequence(QKeySequence::ZoomOut);
}

void TestGuiLoader::shortcuts()
{
    QFETCH(QString, name);
    QFETCH(QString, accel);
    QFETCH(QKeySequence, expected);

    auto mode = build(QStringLiteral("<actions><item name=\"%1\" accel=\"%2\"/></actions>").arg(name, accel));
    QAction *a = mode->guiLayout()->action(name);
    QCOMPARE(a->shortcut(), expected);
    // Holds for rows without a key as well: the context is application-wide whatever the accel
    // says.
    QCOMPARE(a->shortcutContext(), Qt::ApplicationShortcut);
}

void TestGuiLoader::flags_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("expected");

    QTest::newRow("absent") << QString() << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("false any case") << "FaLsE" << false;
    QTest::newRow("one") << "1" << true;
    QTest::newRow("true") << "true" << true;
    // Just an absent or empty value, "0" and "false" in any case count as off, so even "no"
    // switches a flag on.
    QTest::newRow("any other text") << "no" << true;
}

// Puts the same value into five flag attributes of one description, so item, group and menu are
// shown to read flags by one rule.
void TestGuiLoader::flags()
{
    QFETCH(QString, value);
    QFETCH(bool, expected);

    // A null value leaves the attribute out, whereas an empty one writes it with nothing between
    // the quotes. For "0", with("isToggle") yields isToggle="0".
    const QString attr = value.isNull() ? QString() : QStringLiteral("=\"%1\"").arg(value);
    const auto with = [&](const char *name) { return value.isNull() ? QString() : QLatin1String(name) + attr; };
    auto mode = build(QStringLiteral("<actions>"
                                     "<item name=\"A\" %1 %2/>"
                                     "<itemGroup name=\"G\" %3/>"
                                     "<menu name=\"M\" %4 %5/>"
                                     "</actions>")
                          .arg(with("isToggle"), with("toggleStatus"), with("isExclusive"), with("isDynamic"),
                               with("clearDynamicMenu")));
    BUFGUILayout *layout = mode->guiLayout();
    QAction *a = layout->action(QStringLiteral("A"));
    QCOMPARE(a->isCheckable(), expected);
    // Qt lets only a checkable action be checked; that works here because isToggle and
    // toggleStatus carry the same value.
    QCOMPARE(a->isChecked(), expected);
    QCOMPARE(layout->actionGroup(QStringLiteral("G"))->isExclusive(), expected);
    auto *dynamic = qobject_cast<BUFDynamicPopupMenu *>(layout->menu(QStringLiteral("M")));
    // The cast gives null for an ordinary menu, so this shows that the flag decides which menu
    // class is created.
    QCOMPARE(dynamic != nullptr, expected);
    if (dynamic) // "clearDynamicMenu" alone defaults to true when absent.
        QCOMPARE(dynamic->clearsBeforeUpdate(), expected || value.isNull());
}

// A group names its slot in menuText, where the underscore again becomes a blank, giving
// "slotGroup(QAction *)". Item U names two slots the mode lacks; "After" proves that loading
// carries on behind it.
void TestGuiLoader::slotsRunAndUnknownSlotsAreSkipped()
{
    auto mode = build(QStringLiteral(
        "<actions>"
        "<itemGroup name=\"G\" isExclusive=\"true\" menuText=\"slotGroup(QAction_*)\">"
        "  <item name=\"G1\" isToggle=\"1\"/><item name=\"G2\" isToggle=\"1\"/>"
        "</itemGroup>"
        "<item name=\"A\" actSlot=\"slotAct()\"/>"
        "<item name=\"T\" isToggle=\"1\" toggleSlot=\"slotToggle(bool)\"/>"
        "<item name=\"U\" actSlot=\"slotMissing()\" toggleSlot=\"slotAlsoMissing(bool)\"/>"
        "<item name=\"After\" actSlot=\"slotAct()\"/>"
        "</actions>"));
    BUFGUILayout *layout = mode->guiLayout();
    layout->action(QStringLiteral("A"))->trigger();
    // The item starts unchecked, so one toggle() passes true and logs "toggle:1".
    layout->action(QStringLiteral("T"))->toggle();
    layout->action(QStringLiteral("G2"))->trigger();
    // Must add nothing to the log, which is why the expected list goes from the group entry
    // straight to the second "act".
    layout->action(QStringLiteral("U"))->trigger();
    layout->action(QStringLiteral("After"))->trigger();
    QCOMPARE(mode->calls, QStringList({QStringLiteral("act"), QStringLiteral("toggle:1"),
                                       QStringLiteral("group:G2"), QStringLiteral("act")}));
}

// A group's name can itself be a slot signature, and the group is then connected to that slot.
// Items join the innermost group around them.
void TestGuiLoader::nestedItemGroups()
{
    auto mode = build(QStringLiteral("<actions>"
                                     "<itemGroup name=\"Outer\">"
                                     "  <item name=\"O1\"/>"
                                     "  <itemGroup name=\"slotInner(QAction*)\" isExclusive=\"1\">"
                                     "    <item name=\"I1\" isToggle=\"1\"/>"
                                     "  </itemGroup>"
                                     "</itemGroup>"
                                     "</actions>"));
    BUFGUILayout *layout = mode->guiLayout();
    QActionGroup *outer = layout->actionGroup(QStringLiteral("Outer"));
    QActionGroup *inner = layout->actionGroup(QStringLiteral("slotInner(QAction*)"));
    // The Qt parent chain is also the ownership chain: the main window owns the outer group, and
    // the outer group owns the inner one.
    QCOMPARE(inner->parent(), outer);
    QCOMPARE(layout->action(QStringLiteral("I1"))->actionGroup(), inner);
    QCOMPARE(layout->action(QStringLiteral("O1"))->actionGroup(), outer);
    QCOMPARE(outer->parent(), BUFMainWindow::instance());
    layout->action(QStringLiteral("I1"))->trigger();
    // Exactly one entry: the outer group names no slot, so a trigger inside the inner group is
    // reported once.
    QCOMPARE(mode->calls, QStringList{QStringLiteral("inner:I1")});
}

// Both modes stay alive until the end, since the bar is compared with the menus of the two
// together. In each, the third menu is placed inside the first and so leaves the bar, which makes
// two bar entries per mode.
void TestGuiLoader::menuBarOrderAcrossModes()
{
    const QString body = QStringLiteral("<actions><menu name=\"%1\" label=\"%1\"/><menu name=\"%2\" label=\"%2\"/>"
                                        "<menu name=\"%3\" label=\"%3\"/><%1><%3/></%1></actions>");
    auto first = build(body.arg(QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3")));
    auto second = build(body.arg(QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("B3")));
    QStringList titles;
    for (QAction *entry : BUFMainWindow::instance()->mainMenuBar()->actions())
        titles << entry->text();
    // A menu made a submenu is not in the bar; the later mode's menus come first.
    const QStringList ours = {QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("A1"), QStringLiteral("A2")};
    // Only the leading four titles are compared, because the shared bar may hold further entries
    // behind them.
    QCOMPARE(titles.mid(0, 4), ours);
    QCOMPARE(second->guiLayout()->menuBarEntries().size(), 2);
    QCOMPARE(second->guiLayout()->menuBarEntries().first()->menu(), second->guiLayout()->menu(QStringLiteral("B1")));
}

// Covers what a name inside a menu element can resolve to: an action adds itself, a group adds its
// members one by one, and a declared menu becomes a submenu.
void TestGuiLoader::menuContent()
{
    auto mode = build(QStringLiteral(
        "<actions>"
        "<Main><A/></Main>"                                   // before its declaration: ignored
        "<item name=\"A\"/><item name=\"B\"/>"
        "<itemGroup name=\"G\"><item name=\"G1\"/><item name=\"G2\"/></itemGroup>"
        "<menu name=\"Main\" label=\"Main\"/><menu name=\"Leaf\" label=\"Leaf menu\"/>"
        "<Leaf><B/></Leaf>"
        "<Main><A/><separator/><G/><Leaf/><Inline><A/><B/></Inline></Main>"
        "<Main><B/></Main>"                                   // repeated: appended
        "</actions>"));
    BUFGUILayout *layout = mode->guiLayout();
    QMenu *main = layout->menu(QStringLiteral("Main"));
    const QStringList entries = names(main->actions());
    // Traced through the description: A, the separator, G1 and G2 from the group, the submenu
    // Leaf, then B from the repeated Main element.
    QCOMPARE(entries.mid(0, 6), QStringList({QStringLiteral("A"), QStringLiteral("|"), QStringLiteral("G1"),
                                             QStringLiteral("G2"), QStringLiteral("M:Leaf"), QStringLiteral("B")}));
    // "Inline" named no declared menu: its placeholder and its entry are gone.
    QCOMPARE(entries.size(), 6);
    QMenu *leaf = layout->menu(QStringLiteral("Leaf"));
    QCOMPARE(leaf->title(), QStringLiteral("Leaf menu"));
    QCOMPARE(names(leaf->actions()), QStringList{QStringLiteral("B")});
}

// M inside M is refused together with its child A. N then goes into M, after which N may not take
// M, because that would close the loop M, N, M. The link made first wins.
void TestGuiLoader::menusNeverHoldThemselves()
{
    auto mode = build(QStringLiteral("<actions>"
                                     "<item name=\"A\"/>"
                                     "<menu name=\"M\"/><menu name=\"N\"/>"
                                     "<M><M><A/></M><N/></M>"
                                     "<N><M/></N>"
                                     "</actions>"));
    BUFGUILayout *layout = mode->guiLayout();
    QCOMPARE(names(layout->menu(QStringLiteral("M"))->actions()), QStringList{QStringLiteral("M:N")});
    QVERIFY(layout->menu(QStringLiteral("N"))->actions().isEmpty());
}

// Style names match regardless of case, and an unknown one falls back to icons only. As in menus,
// a group is expanded into its actions, and the unresolved name "Nothing" leaves no entry behind.
void TestGuiLoader::toolBars()
{
    auto mode = build(QStringLiteral(
        "<actions>"
        "<item name=\"A\"/><itemGroup name=\"G\"><item name=\"G1\"/></itemGroup>"
        "<toolbar name=\"T1\" title=\"One\" toolButtonStyle=\"toolbuttontextonly\" isExclusiveToolBar=\"1\"/>"
        "<toolbar name=\"T2\" title=\"Two\" toolButtonStyle=\"ToolButtonTextUnderIcon\"/>"
        "<toolbar name=\"T3\" toolButtonStyle=\"Unknown\"/>"
        "<T1><A/><separator/><G/><Nothing/></T1>"
        "</actions>"));
    BUFGUILayout *layout = mode->guiLayout();
    QToolBar *t1 = layout->toolBar(QStringLiteral("T1"));
    QToolBar *t2 = layout->toolBar(QStringLiteral("T2"));
    QCOMPARE(t1->windowTitle(), QStringLiteral("One"));
    QCOMPARE(t1->toolButtonStyle(), Qt::ToolButtonTextOnly);
    QCOMPARE(t2->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QCOMPARE(layout->toolBar(QStringLiteral("T3"))->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QCOMPARE(names(t1->actions()), QStringList({QStringLiteral("A"), QStringLiteral("|"), QStringLiteral("G1")}));
    BUFMainWindow *window = BUFMainWindow::instance();
    QCOMPARE(window->toolBarArea(t1), Qt::TopToolBarArea);
    // toolBarBreak() tells whether a break comes before the given bar. T1 is exclusive, so the
    // break sits before T2, the next bar, while T3 stays on the same line as T2.
    QVERIFY(window->toolBarBreak(t2));
    QVERIFY(!window->toolBarBreak(layout->toolBar(QStringLiteral("T3"))));
}

// Widgets count only inside a box: W.Ignored, directly in the workspace, and W.Direct, directly in
// the page, are not even requested. The second workspace element is ignored as a whole.
void TestGuiLoader::boxesAndWidgets()
{
    auto mode = build(QStringLiteral(
        "<workspace>"
        "  <widget name=\"W.Ignored\"/>"
        "  <vbox useSplitter=\"true\"><widget name=\"W.One\"/><hbox><widget name=\"W.Two\"/>"
        "    <widget name=\"W.Three\"/></hbox><widget name=\"Unknown\"/></vbox>"
        "</workspace>"
        "<workspace><vbox><widget name=\"W.Second\"/></vbox></workspace>"
        "<collapsible alignment=\"right\">"
        "  <page name=\"P\" label=\"Page\"><widget name=\"W.Direct\"/><hbox><widget name=\"W.Four\"/></hbox></page>"
        "</collapsible>"));
    BUFGUILayout *layout = mode->guiLayout();
    // Requests come in document order, going down into a nested box before moving on to its next
    // sibling.
    QCOMPARE(mode->fetched, QStringList({QStringLiteral("W.One"), QStringLiteral("W.Two"), QStringLiteral("W.Three"),
                                         QStringLiteral("Unknown"), QStringLiteral("W.Four")}));
    QWidget *one = layout->widget(QStringLiteral("W.One"));
    auto *splitter = qobject_cast<QSplitter *>(one->parentWidget());
    QVERIFY(splitter);
    QCOMPARE(splitter->orientation(), Qt::Vertical);
    // W.One and the hbox; the refused "Unknown" takes no place in the splitter.
    QCOMPARE(splitter->count(), 2);
    QCOMPARE(splitter->parentWidget(), layout->workspace());
    QWidget *box = layout->widget(QStringLiteral("W.Two"))->parentWidget();
    // Without useSplitter a box element becomes a BUFAutoBox instead of a QSplitter.
    QVERIFY(qobject_cast<BUFAutoBox *>(box));
    QCOMPARE(box->layout()->count(), 2);
    QCOMPARE(box->layout()->itemAt(1)->widget(), layout->widget(QStringLiteral("W.Three")));
    // value(0) yields null for an empty list where at(0) would assert, so a missing page fails
    // cleanly at the next check.
    QWidget *page = layout->collapsiblePages(BUFRegion::Right).value(0);
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("P"));
    QVERIFY(page->isAncestorOf(layout->widget(QStringLiteral("W.Four"))));
    // One, Two, Three and Four; the refused name is not registered.
    QCOMPARE(layout->widgets().size(), 4);
    QCOMPARE(BUFMainWindow::instance()->workspaceRegion()->indexOf(layout->workspace()) >= 0, true);
}

// Does without build(), as the spies have to be attached before loading starts or the signals
// would be missed.
void TestGuiLoader::alignmentAndProgress()
{
    auto mode = std::make_unique<LoaderMode>();
    QSignalSpy messages(mode.get(), &BUFApplication::loadProgressMessage);
    QSignalSpy progress(mode.get(), &BUFApplication::loadProgressPercentage);
    buildGuiFromDescription(mode->guiLayout(),
                            document(QStringLiteral("<actions/><!-- note --><workspace/>"
                                                    "<collapsible alignment=\"Left\"><p name=\"L\"/></collapsible>"
                                                    "<collapsible><p name=\"N\"/></collapsible>"
                                                    "<other/>")));
    QStringList texts;
    for (const QList<QVariant> &m : messages)
        texts << m.at(0).toString();
    // The alignment is quoted as written, so leaving it out leaves two blanks in the last message.
    // Neither the comment nor the "other" element produces a message.
    QCOMPARE(texts, QStringList({QStringLiteral("Loading actions"), QStringLiteral("Loading workspace"),
                                 QStringLiteral("Loading Left collapsible pane"),
                                 QStringLiteral("Loading  collapsible pane")}));
    QList<int> values;
    for (const QList<QVariant> &p : progress)
        values << p.at(0).toInt();
    // The comment node counts too: six children make steps of 17, a sixth of 100 as a whole
    // number. The sixth step would reach 102, so the last value is 100 instead.
    QCOMPARE(values, QList<int>({0, 17, 34, 51, 68, 85, 100}));
    // "Left" with a capital lands in the same region as a missing alignment.
    const QList<QWidget *> lleft = mode->guiLayout()->collapsiblePages(BUFRegion::LLeft);
    QCOMPARE(lleft.size(), 2);
    QCOMPARE(lleft.at(0)->objectName(), QStringLiteral("L"));
}

// A failed look-up returns a placeholder instead of null, so callers need no null check but cannot
// use null to detect a miss. A successful one moves the object to the front of its list.
void TestGuiLoader::lookUps()
{
    auto mode = build(QStringLiteral(
        "<actions><item name=\"Open\"/><item name=\"Close\"/>"
        "<toolbar name=\"T1\"/><toolbar name=\"T2\"/></actions>"
        "<collapsible alignment=\"bottom\"><p name=\"B\"/></collapsible>"
        "<collapsible alignment=\"top\"><p name=\"T\"/></collapsible>"
        "<collapsible alignment=\"right\"><p name=\"R\"/></collapsible>"
        "<collapsible alignment=\"left\"><p name=\"L\"/></collapsible>"
        "<collapsible alignment=\"lleft\"><p name=\"LL\"/></collapsible>"));
    BUFGUILayout *layout = mode->guiLayout();

    QCOMPARE(layout->action(QStringLiteral("Open"))->objectName(), QStringLiteral("Open"));
    // Names are case-sensitive, so "open" does not find "Open".
    QAction *miss = layout->action(QStringLiteral("open"));
    QVERIFY(miss);
    QVERIFY(miss->objectName().isEmpty());
    QVERIFY(!layout->actions().contains(miss));
    // After the build, repeated misses share one placeholder of each kind.
    QCOMPARE(layout->action(QStringLiteral("open")), miss);
    QVERIFY(layout->menu(QStringLiteral("none")));
    QCOMPARE(layout->menu(QStringLiteral("none")), layout->menu(QStringLiteral("none")));
    QVERIFY(layout->widget(QStringLiteral("none"))->isHidden());

    QCOMPARE(layout->toolBars().first()->objectName(), QStringLiteral("T1"));
    // Called only for its side effect on the list order, checked on the next line.
    layout->toolBar(QStringLiteral("T2"));
    QCOMPARE(layout->toolBars().first()->objectName(), QStringLiteral("T2"));
    layout->action(QStringLiteral("Close"));
    QCOMPARE(layout->actions().first()->objectName(), QStringLiteral("Close"));

    // Region numbers outside the valid range, on either side, give an empty list.
    QVERIFY(layout->collapsiblePages(5).isEmpty());
    QVERIFY(layout->collapsiblePages(-1).isEmpty());
    QStringList order;
    for (QWidget *page : layout->allCollapsiblePages())
        order << page->objectName();
    // Pages come out by region, not in the order declared: the description lists them as B, T, R,
    // L, LL.
    QCOMPARE(order, QStringList({QStringLiteral("LL"), QStringLiteral("L"), QStringLiteral("R"), QStringLiteral("T"),
                                 QStringLiteral("B")}));
}

// Works the layout by hand to look at it between beginBuild() and insertMenusIntoMenuBar(). In
// that span each miss creates its own placeholder, and the closing call deletes them.
void TestGuiLoader::buildPlaceholdersAreDeleted()
{
    auto mode = std::make_unique<LoaderMode>();
    BUFGUILayout *layout = mode->guiLayout();
    // A QPointer turns null when its object is destroyed, which makes the deletion observable
    // without touching a dangling pointer.
    QPointer<QAction> during;
    layout->beginBuild();
    layout->addMenu(QStringLiteral("M"), QStringLiteral("M"), false, true);
    layout->addToolBar(QStringLiteral("T"), QString(), QString(), false);
    layout->addActionToMenu(QStringLiteral("Missing"), QStringLiteral("M"));
    layout->addActionToToolBar(QStringLiteral("Missing"), QStringLiteral("T"));
    layout->addSubMenu(QStringLiteral("NoMenu"), QStringLiteral("M"));
    during = layout->action(QStringLiteral("Missing"));
    QVERIFY(during);
    QVERIFY(layout->action(QStringLiteral("Missing")) != during.data());
    // One entry for the missing action and one for the missing submenu.
    QCOMPARE(layout->menu(QStringLiteral("M"))->actions().size(), 2);
    // Destroying a QAction also removes it from the menus and toolbars showing it, so both end up
    // empty without further cleanup.
    layout->insertMenusIntoMenuBar();
    QVERIFY(!during);
    QVERIFY(layout->menu(QStringLiteral("M"))->actions().isEmpty());
    QVERIFY(layout->toolBar(QStringLiteral("T"))->actions().isEmpty());
}

// Destroying a Qt parent destroys its children. Items parented to a group that does not last would
// leave dangling pointers in the layout's lists, so they have to belong to the main window.
void TestGuiLoader::itemsOfMissingGroupStayListed()
{
    auto mode = build(QStringLiteral("<actions name=\"NoSuchGroup\">"
                                     "<item name=\"A\"/><itemGroup name=\"G\"><item name=\"G1\"/></itemGroup>"
                                     "</actions>"));
    BUFGUILayout *layout = mode->guiLayout();
    // A and G1 are listed as actions and G as the only group; the unknown name adds no group.
    QCOMPARE(layout->actions().size(), 2);
    QCOMPARE(layout->actionGroups().size(), 1);
    QAction *a = layout->action(QStringLiteral("A"));
    QCOMPARE(a->parent(), BUFMainWindow::instance());
    QCOMPARE(a->actionGroup(), nullptr);
    QCOMPARE(layout->actionGroup(QStringLiteral("G"))->parent(), BUFMainWindow::instance());
    // What a mode switch does with them: every listed object is alive.
    for (QAction *action : layout->actions())
        action->setEnabled(true);
    for (QActionGroup *group : layout->actionGroups())
        group->setEnabled(true);
    QVERIFY(layout->action(QStringLiteral("A"))->isEnabled());
    QVERIFY(layout->action(QStringLiteral("G1"))->isEnabled());
}

void TestGuiLoader::dynamicMenu()
{
    auto mode = build(QStringLiteral("<actions>"
                                     "<menu name=\"Clear\" isDynamic=\"1\"/>"
                                     "<menu name=\"Keep\" isDynamic=\"1\" clearDynamicMenu=\"0\"/>"
                                     "</actions>"));
    auto *clear = qobject_cast<BUFDynamicPopupMenu *>(mode->guiLayout()->menu(QStringLiteral("Clear")));
    auto *keep = qobject_cast<BUFDynamicPopupMenu *>(mode->guiLayout()->menu(QStringLiteral("Keep")));
    QVERIFY(clear && keep);
    QCOMPARE(clear->application(), mode.get());
    // Emitting aboutToShow stands in for opening the menu. Every opening adds two entries, so
    // after two rounds the clearing menu holds 2 and the keeping one 4.
    for (int i = 0; i < 2; ++i) {
        emit clear->aboutToShow();
        emit keep->aboutToShow();
    }
    QCOMPARE(clear->actions().size(), 2);
    QCOMPARE(keep->actions().size(), 4);
    // The reported id is the entry's position counted from zero, so "second" arrives with id 1.
    clear->actions().at(1)->trigger();
    QCOMPARE(mode->calls.last(), QStringLiteral("choice:Clear:1:second"));
    QCOMPARE(mode->calls.count(QStringLiteral("update:Keep")), 2);

    // Without an owner it reports nothing and keeps what it has.
    BUFDynamicPopupMenu orphan(nullptr, true);
    orphan.addAction(QStringLiteral("x"));
    emit orphan.aboutToShow();
    orphan.actions().first()->trigger();
    QCOMPARE(orphan.actions().size(), 1);
}

// No child is added to the layout explicitly: being constructed with the box as parent is enough,
// and that also makes the box their owner.
void TestGuiLoader::simpleBoxStacksChildren()
{
    BUFSimpleBox box(nullptr, QStringLiteral("box"));
    auto *first = new QLabel(QStringLiteral("first"), &box);
    auto *second = new QLabel(QStringLiteral("second"), &box);
    box.resize(200, 200);
    box.show();
    // Computes the geometry at once; otherwise the positions below could still be unset, as no
    // event loop runs here.
    box.layout()->activate();
    QCOMPARE(box.layout()->count(), 2);
    QCOMPARE(box.layout()->contentsMargins(), QMargins(2, 2, 2, 2));
    // contentsRect() leaves out any frame, so the offset is purely the margin of 2.
    QCOMPARE(first->x(), box.contentsRect().x() + 2);
    QCOMPARE(first->y(), box.contentsRect().y() + 2);
    // The second label starts at or below the first one's lower edge: with the first at y 2 and 16
    // high, y must be at least 18.
    QVERIFY(second->y() > first->y() + first->height() - 1);

    BUFSimpleBox1 page(nullptr, QStringLiteral("page"));
    QCOMPARE(page.objectName(), QStringLiteral("page"));
    new QLabel(&page);
    QCOMPARE(page.layout()->count(), 1);
    QCOMPARE(page.layout()->contentsMargins(), QMargins(2, 2, 2, 2));
}

// Nests boxes and submenus 500 levels deep to show that the loader stops descending at some depth
// instead of recursing to the end.
void TestGuiLoader::deepNestingIsSkipped()
{
    QString boxes;
    QString menus;
    for (int i = 0; i < 500; ++i) {
        boxes += QStringLiteral("<vbox>");
        menus += QStringLiteral("<sub%1>").arg(i);
    }
    boxes += QStringLiteral("<widget name=\"W.Deep\"/>");
    menus += QStringLiteral("<leaf/>");
    // Closing tags run from 499 down to 0, because each sub element has its own name and XML
    // demands that the innermost closes first.
    for (int i = 499; i >= 0; --i) {
        boxes += QStringLiteral("</vbox>");
        menus += QStringLiteral("</sub%1>").arg(i);
    }
    // The two-argument arg() fills both places in one pass, so a percent sign in the menu text
    // could not be taken for a place marker.
    auto mode = build(QStringLiteral("<actions><menu name=\"M\"/><M>%1</M></actions><workspace>%2</workspace>")
                          .arg(menus, boxes));
    QVERIFY(!mode->fetched.contains(QStringLiteral("W.Deep")));
    // Nothing of the skipped chain may remain, not even an entry for its outermost level.
    QVERIFY(mode->guiLayout()->menu(QStringLiteral("M"))->actions().isEmpty());
}

// Supplies main() with a QApplication, which must exist before any widget. The moc include follows
// because the Q_OBJECT classes are declared in a source file, not a header.
QTEST_MAIN(TestGuiLoader)
#include "tst_guiloader.moc"
