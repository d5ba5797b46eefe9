// Property pages: the tab widget, group boxes with their category tree and
// splitter, pages of tables, the page search, and the page icons.

#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Pages/SSDCustomGroupBox.h"
#include "PropertyDialog/Pages/SSDCustomListWidget.h"
#include "PropertyDialog/Pages/SSDCustomScrollArea.h"
#include "PropertyDialog/Pages/SSDCustomTabWidget.h"
#include "PropertyDialog/Pages/SSDCustomTreeWidgetPropEditor.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "support/TestSupport.h"

#include <algorithm>

#include <QDomDocument>
#include <QFileInfo>
#include <QHeaderView>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTreeWidgetItem>

#include <memory>
#include <vector>

namespace {

// A selection editor as far as the search sees one: it can unfold.
class UnfoldingEditor : public SSDAbstractCustomWidgetPropEditor
{
    Q_OBJECT

public:
    // Does nothing: the search test only needs an editor attached to the parameter, and the values
    // that decide the choice are set on the SVariable itself.
    void setValue(const QString &) override {}
    void setEditorFocus() override {}
    // Counts the calls, so the test sees that a selection was unfolded, and just once per search.
    int unfolded = 0;

public slots:
    void slotExpandItem() { ++unfolded; }
};

// What a user's drag of the first handle does: the panes take the new
// sizes and the splitter says where the handle went.
void dragSplitter(QSplitter *splitter, int position)
{
    const QList<int> sizes = splitter->sizes();
    int total = 0;
    for (int size : sizes)
        total += size;
    // The first two panes share the whole width: with 800 in total, a drag to 260 gives 260 and
    // 540. A position beyond the total leaves the second pane 0 rather than a negative size.
    QList<int> moved{position, std::max(0, total - position)};
    while (moved.size() < sizes.size())
        moved.append(0);
    splitter->setSizes(moved);
    // setSizes() does not emit splitterMoved(), which a real drag does, so it is sent by hand. The
    // position is read back, as the splitter may have adjusted it to the panes' minimum sizes;
    // handle 1 is the one between the first two panes.
    emit splitter->splitterMoved(splitter->sizes().value(0), 1);
}

// Parameters built by hand, owned by the test.
class Parameters
{
public:
    // The returned pointer stays valid while the Parameters object lives: growth of the vector
    // moves the unique_ptrs, not the variables.
    SVariable *add(const QString &key, const QString &name, const QString &value)
    {
        QDomDocument document;
        // The texts go into the XML unescaped, so key and name must not contain quotes, ampersands
        // or angle brackets.
        document.setContent(QStringLiteral("<variable key=\"%1\" name=\"%2\" type=\"Text\"/>").arg(key, name));
        auto variable = std::make_unique<SVariable>();
        variable->setDescription(document.documentElement());
        variable->setName(name);
        variable->setValue(value);
        m_variables.push_back(std::move(variable));
        return m_variables.back().get();
    }
    // An option of a selection; its parameters follow with child().
    SVariableOption *option(SVariable *selection, const QString &value, const QString &name)
    {
        auto *option = new SVariableOption;
        option->value = value;
        option->name = name;
        option->owner = selection;
        selection->addOption(option);
        return option;
    }
    SVariable *child(SVariableOption *option, const QString &key, const QString &name, const QString &value)
    {
        // Owned by m_variables like a top-level parameter, but reached from a table only through
        // its option.
        SVariable *variable = add(key, name, value);
        option->addDependent(variable);
        return variable;
    }

private:
    std::vector<std::unique_ptr<SVariable>> m_variables;
};

QStringList hitNames(const QList<SSDSearchHit> &hits)
{
    QStringList out;
    // A hit without a variable is one on a tree item; the marker keeps it in the list, so an
    // unexpected one fails the comparison.
    for (const SSDSearchHit &hit : hits)
        out.append(hit.variable ? hit.variable->name() : QStringLiteral("<item>"));
    return out;
}

SSDCustomTableWidgetPropEditor *tableOf(const QString &title, const QList<SVariable *> &variables = {})
{
    auto *table = new SSDCustomTableWidgetPropEditor;
    table->setTitle(title);
    for (SVariable *variable : variables)
        table->addVariable(variable);
    return table;
}

// A box with a tree of two top-level categories, the first with two
// sub-categories; every item but "Empty" has a page of one table.
struct TreeBox
{
    // Plain pointers, since the box ends up either in a test's unique_ptr or in a tab widget; the
    // fixture itself frees nothing.
    SSDCustomGroupBox *box = new SSDCustomGroupBox;
    SSDCustomTreeWidgetPropEditor *tree = new SSDCustomTreeWidgetPropEditor;
    QTreeWidgetItem *general = nullptr;
    QTreeWidgetItem *routing = nullptr;
    QTreeWidgetItem *empty = nullptr;
    QTreeWidgetItem *mac = nullptr;
    SSDCustomScrollArea *generalPage = new SSDCustomScrollArea;
    SSDCustomScrollArea *routingPage = new SSDCustomScrollArea;
    SSDCustomScrollArea *macPage = new SSDCustomScrollArea;

    TreeBox()
    {
        box->addWidget(tree);
        // The tree shows its pages in this box, so it needs the link before an item becomes
        // current.
        tree->setGroupBox(box);
        general = new QTreeWidgetItem(tree, {QStringLiteral("General")});
        routing = new QTreeWidgetItem(general, {QStringLiteral("Routing")});
        empty = new QTreeWidgetItem(general, {QStringLiteral("Empty")});
        mac = new QTreeWidgetItem(tree, {QStringLiteral("MAC")});
        generalPage->addTable(tableOf(QStringLiteral("General Properties")));
        routingPage->addTable(tableOf(QStringLiteral("Routing")));
        macPage->addTable(tableOf(QStringLiteral("MAC")));
        tree->addPage(general, generalPage);
        tree->addPage(routing, routingPage);
        tree->addPage(mac, macPage);
    }
};

} // namespace

// There is no init() or cleanup(): each test builds its own widgets and has to see to their
// release, through a unique_ptr, a parent or an object on the stack.
class TestPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void treeDecoration();
    void treeShowsPageOrDefault();
    void expandingFoldsSiblings();
    void splitterWidthSurvivesPageChanges();
    void tabChangeShowsTreePage();
    void groupBoxAt();
    void headerOnlyOnFirstTable();
    void addToBatchWithoutSelection();

    void searchMatchRules_data();
    void searchMatchRules();
    void searchUnfoldsAndDescendsIntoChosenOption();

    void pageIconsFound();
};

void TestPages::initTestCase()
{
    qputenv("KELIO_HOME", KelioTest::stageDir().toUtf8());
}

void TestPages::treeDecoration()
{
    SSDCustomTreeWidgetPropEditor tree;
    auto *a = new QTreeWidgetItem(&tree, {QStringLiteral("A")});
    auto *b = new QTreeWidgetItem(&tree, {QStringLiteral("B")});
    // QPointers turn null when their page is deleted, so the check after clearPages() reads no
    // dangling pointer.
    QPointer<SSDCustomScrollArea> pageA = new SSDCustomScrollArea;
    QPointer<SSDCustomScrollArea> pageB = new SSDCustomScrollArea;
    QPointer<SSDCustomScrollArea> pageChild = new SSDCustomScrollArea;
    tree.addPage(a, pageA);
    QVERIFY(tree.rootIsDecorated()); // B has no page yet
    tree.addPage(b, pageB);
    QVERIFY(!tree.rootIsDecorated()); // every page hangs on a top-level item
    auto *child = new QTreeWidgetItem(a, {QStringLiteral("A1")});
    tree.addPage(child, pageChild);
    QVERIFY(tree.rootIsDecorated());
    QCOMPARE(tree.itemOfPage(pageB), b);
    QCOMPARE(tree.itemOfPage(nullptr), nullptr);

    tree.clearPages();
    QCOMPARE(tree.topLevelItemCount(), 0);
    // No event loop has run since clearPages(), so the pages must be deleted at once and not by
    // deleteLater().
    QVERIFY(!pageA && !pageB && !pageChild);
}

void TestPages::treeShowsPageOrDefault()
{
    TreeBox fixture;
    std::unique_ptr<SSDCustomGroupBox> owner(fixture.box);
    fixture.box->resize(800, 400);
    fixture.box->show();
    // isVisible() is true only when all ancestors are shown too, so the box has to be on screen
    // before the pages can be told apart.
    QVERIFY(QTest::qWaitForWindowExposed(fixture.box));

    fixture.tree->setCurrentItem(fixture.routing);
    QVERIFY(fixture.routingPage->isVisible());
    QVERIFY(!fixture.generalPage->isVisible());
    QCOMPARE(fixture.tree->currentPage(), fixture.routingPage);
    QCOMPARE(fixture.box->page(), fixture.routingPage);

    // An item without a page shows the one empty default page.
    fixture.tree->setCurrentItem(fixture.empty);
    QWidget *fallback = fixture.tree->defaultPage();
    QVERIFY(fallback);
    QVERIFY(fallback->isVisible());
    QVERIFY(!fixture.routingPage->isVisible());
    // The fallback belongs to no item, so currentPage() is null although a page is on screen.
    QCOMPARE(fixture.tree->currentPage(), nullptr);
    fixture.tree->setCurrentItem(fixture.mac);
    QVERIFY(!fallback->isVisible());
    fixture.tree->setCurrentItem(fixture.empty);
    // Leaving and coming back reuses the same widget instead of making another.
    QCOMPARE(fixture.tree->defaultPage(), fallback);
    QVERIFY(fallback->isVisible());
}

void TestPages::expandingFoldsSiblings()
{
    SSDCustomTreeWidgetPropEditor tree;
    auto *a = new QTreeWidgetItem(&tree, {QStringLiteral("A")});
    auto *a1 = new QTreeWidgetItem(a, {QStringLiteral("A1")});
    auto *a2 = new QTreeWidgetItem(a, {QStringLiteral("A2")});
    new QTreeWidgetItem(a1, {QStringLiteral("A1x")});
    new QTreeWidgetItem(a2, {QStringLiteral("A2x")});
    auto *b = new QTreeWidgetItem(&tree, {QStringLiteral("B")});
    new QTreeWidgetItem(b, {QStringLiteral("B1")});

    a->setExpanded(true);
    a1->setExpanded(true);
    a2->setExpanded(true);
    QVERIFY(!a1->isExpanded()); // sibling folded
    QVERIFY(a2->isExpanded());
    QVERIFY(a->isExpanded()); // the parent stays open
    // A folds with the state of its subtree kept: A2 is out of sight but still counts as expanded,
    // so it is open when A unfolds again.
    b->setExpanded(true);
    QVERIFY(!a->isExpanded());
    QVERIFY(a2->isExpanded()); // only the same level folds
}

void TestPages::splitterWidthSurvivesPageChanges()
{
    TreeBox fixture;
    std::unique_ptr<SSDCustomGroupBox> owner(fixture.box);
    fixture.box->resize(800, 400);
    fixture.box->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.box));
    QSplitter *splitter = fixture.box->splitter();

    // 200 is the width before an item is chosen or the handle moved; showing the first page must
    // not change it.
    QCOMPARE(fixture.box->splitterPosition(), 200);
    fixture.tree->setCurrentItem(fixture.general);
    QCOMPARE(splitter->sizes().first(), 200);

    dragSplitter(splitter, 260);
    // Later checks compare with the width actually reached, not with 260: the drag may land a
    // pixel or two off, but from then on nothing may shift.
    const int moved = fixture.box->splitterPosition();
    QVERIFY(qAbs(moved - 260) <= 2);
    // "Empty" is in the round, so that changing to the default page and back is covered as well as
    // the change between real pages.
    for (QTreeWidgetItem *item : {fixture.mac, fixture.empty, fixture.routing, fixture.general}) {
        fixture.tree->setCurrentItem(item);
        QCOMPARE(splitter->sizes().first(), moved);
        QCOMPARE(fixture.box->splitterPosition(), moved);
    }
    // The box grows: the page takes the width, the tree keeps its own.
    fixture.box->resize(1000, 400);
    QCoreApplication::processEvents();
    QCOMPARE(splitter->sizes().first(), moved);
}

void TestPages::tabChangeShowsTreePage()
{
    // On the stack, and owner of the boxes added to it, so the fixture's box needs no unique_ptr
    // here.
    SSDCustomTabWidget tabs;
    auto *plain = new SSDCustomGroupBox;
    auto *plainPage = new SSDCustomScrollArea;
    plainPage->addTable(tableOf(QStringLiteral("Plain")));
    plain->addWidget(plainPage);
    tabs.addTab(plain, QStringLiteral("Plain"));
    TreeBox fixture;
    tabs.addTab(fixture.box, QStringLiteral("Tree"));
    tabs.resize(800, 400);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));

    // Without a current item the first top-level item becomes current.
    QCOMPARE(fixture.tree->currentItem(), nullptr);
    tabs.setCurrentIndex(1);
    QCOMPARE(fixture.tree->currentItem(), fixture.general);
    QVERIFY(fixture.generalPage->isVisible());

    fixture.tree->setCurrentItem(fixture.mac);
    tabs.setCurrentIndex(0);
    QVERIFY(plainPage->isVisible());
    // Something hid the page meanwhile: coming back shows it again.
    fixture.macPage->hide();
    // Called directly while tab 0 is current: the slot itself has to bring tab 1 to the front, and
    // must keep MAC as the current item instead of falling back to the first one.
    tabs.slotCurrentTabChanged(1);
    QCOMPARE(tabs.currentIndex(), 1);
    QCOMPARE(fixture.tree->currentItem(), fixture.mac);
    QVERIFY(fixture.macPage->isVisible());
    QVERIFY(!fixture.generalPage->isVisible());

    // Out of range: nothing happens.
    tabs.slotCurrentTabChanged(5);
    tabs.slotCurrentTabChanged(-1);
    QCOMPARE(tabs.currentIndex(), 1);
}

void TestPages::groupBoxAt()
{
    SSDCustomTabWidget tabs;
    auto *box = new SSDCustomGroupBox;
    tabs.addTab(box, QStringLiteral("Box"));
    tabs.addTab(new QWidget, QStringLiteral("Other"));
    QCOMPARE(tabs.groupBoxAt(0), box);
    // Null for a tab holding another widget, for the index just past the two tabs and for -1, so
    // callers must test the result.
    QCOMPARE(tabs.groupBoxAt(1), nullptr);
    QCOMPARE(tabs.groupBoxAt(2), nullptr);
    QCOMPARE(tabs.groupBoxAt(-1), nullptr);
    // A tab without a group box is shown without complaint.
    tabs.slotCurrentTabChanged(1);
    QCOMPARE(tabs.currentIndex(), 1);
}

void TestPages::headerOnlyOnFirstTable()
{
    SSDCustomScrollArea page;
    SSDCustomTableWidgetPropEditor *first = tableOf(QStringLiteral("First"));
    SSDCustomTableWidgetPropEditor *second = tableOf(QStringLiteral("Second"));
    page.addTable(first);
    page.addTable(second);
    // isHidden() and not isVisible(): the page is never shown, so isVisible() would be false for
    // both headers.
    QVERIFY(!first->horizontalHeader()->isHidden());
    QCOMPARE(first->horizontalHeaderItem(0)->text(), QStringLiteral("Property"));
    QCOMPARE(first->horizontalHeaderItem(1)->text(), QStringLiteral("Value"));
    QVERIFY(second->horizontalHeader()->isHidden());
    QCOMPARE(page.firstTable(), first);

    // A table that comes first on an entry page after the previous one was
    // taken off shows the header again.
    SSDCustomScrollArea entryPage;
    entryPage.widget()->layout()->addWidget(new QWidget); // stands for the entry list
    SSDCustomTableWidgetPropEditor *shown = tableOf(QStringLiteral("Fault 0 Properties"));
    SSDCustomTableWidgetPropEditor *next = tableOf(QStringLiteral("Fault 1 Properties"));
    entryPage.addTable(shown);
    // Takes the table off the page without deleting it, which is why the test deletes it at the
    // end.
    entryPage.removeShownTable();
    // Puts the table in the state of one that had stood second, so addTable() has to turn the
    // header on and not merely leave it alone.
    next->horizontalHeader()->hide();
    entryPage.addTable(next);
    QVERIFY(!next->horizontalHeader()->isHidden());
    QCOMPARE(entryPage.firstTable(), next);
    delete shown;
}

void TestPages::addToBatchWithoutSelection()
{
    // Records the message in place of a real modal box, which would wait for a click that does not
    // come.
    KelioTest::BoxRecorder boxes;
    SSDCustomTabWidget tabs;
    auto *box = new SSDCustomGroupBox;
    auto *page = new SSDCustomScrollArea;
    page->addTable(tableOf(QStringLiteral("General Properties")));
    box->addWidget(page);
    tabs.addTab(box, QStringLiteral("General"));
    tabs.slotMovePropertyButtonClicked();
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().icon, QMessageBox::Information);
    QCOMPARE(boxes.boxes().first().text,
             QStringLiteral("No property has been selected. To configure properties for batch experiment, select "
                            "the properties in the Property column and then click the Add to Batch button."));

    // A tree whose current item has no page: the same message.
    boxes.clear();
    TreeBox fixture;
    tabs.addTab(fixture.box, QStringLiteral("Tree"));
    tabs.setCurrentIndex(1);
    // currentPage() is null here, so the slot has no table to ask for a selection and must treat
    // that like an empty one.
    fixture.tree->setCurrentItem(fixture.empty);
    tabs.slotMovePropertyButtonClicked();
    QCOMPARE(boxes.boxes().size(), 1);
}

void TestPages::searchMatchRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QStringList>("found");

    const int contains = Qt::MatchContains | Qt::MatchRecursive;
    // MatchFixedString compares whole strings and ignores case unless MatchCaseSensitive is added,
    // hence the separate flag.
    const int whole = Qt::MatchFixedString | Qt::MatchRecursive;
    const int caseSensitive = Qt::MatchCaseSensitive;
    // The name "Protocol" does not contain the text; its value "ripng" does. Hits come in table
    // order.
    QTest::newRow("contains, any case") << "ip" << contains << QStringList{"IP Address", "Protocol", "ip"};
    // "IP Address" drops out, as its key, name and value have no lower-case "ip"; "ripng" and "ip"
    // still match.
    QTest::newRow("contains, case") << "ip" << (contains | caseSensitive) << QStringList{"Protocol", "ip"};
    QTest::newRow("whole, any case") << "ip" << whole << QStringList{"ip"};
    QTest::newRow("whole, any case, upper") << "IP" << whole << QStringList{"ip"};
    QTest::newRow("whole, case") << "IP" << (whole | caseSensitive) << QStringList{};
    // The comparison is literal: no pattern characters.
    QTest::newRow("literal") << "r.p" << contains << QStringList{};
    // The text occurs only in the name of an option, and the hit is the selection that offers it.
    QTest::newRow("option name") << "open shortest" << contains << QStringList{"Routing"};
}

void TestPages::searchMatchRules()
{
    QFETCH(QString, text);
    QFETCH(int, flags);
    QFETCH(QStringList, found);

    // Declared before the page, so the variables outlive the table that points at them.
    Parameters parameters;
    SVariable *address = parameters.add(QStringLiteral("IP-ADDRESS"), QStringLiteral("IP Address"), QStringLiteral("10.0.0.1"));
    SVariable *protocol = parameters.add(QStringLiteral("PROTO"), QStringLiteral("Protocol"), QStringLiteral("ripng"));
    SVariable *exact = parameters.add(QStringLiteral("EXACT"), QStringLiteral("ip"), QStringLiteral("x"));
    SVariable *routing = parameters.add(QStringLiteral("ROUTING"), QStringLiteral("Routing"), QStringLiteral("ospf"));
    parameters.option(routing, QStringLiteral("OSPF"), QStringLiteral("Open Shortest Path First"));
    SSDCustomScrollArea page;
    page.addTable(tableOf(QStringLiteral("T"), {address, protocol, exact, routing}));

    QList<SSDSearchHit> hits;
    page.findParameters(text, flags, 3, nullptr, hits);
    QCOMPARE(hitNames(hits), found);
    for (const SSDSearchHit &hit : std::as_const(hits)) {
        QCOMPARE(hit.tabIndex, 3);
        QVERIFY(!hit.itemMatch);
        QCOMPARE(hit.treeItem, nullptr);
    }
}

void TestPages::searchUnfoldsAndDescendsIntoChosenOption()
{
    // Routing (chosen: OSPF) -> Area (chosen: BACKBONE) -> Area Id; the
    // options not chosen hide RIP Timer and Stub Flag.
    Parameters parameters;
    SVariable *routing = parameters.add(QStringLiteral("ROUTING"), QStringLiteral("Routing"), QStringLiteral("OSPF"));
    SVariableOption *ospf = parameters.option(routing, QStringLiteral("OSPF"), QStringLiteral("OSPF"));
    SVariableOption *rip = parameters.option(routing, QStringLiteral("RIP"), QStringLiteral("RIP"));
    // "backbone" selects the option "BACKBONE": the choice ignores case, or Area Id below would
    // not be found.
    SVariable *area = parameters.child(ospf, QStringLiteral("AREA"), QStringLiteral("Area"), QStringLiteral("backbone"));
    parameters.child(rip, QStringLiteral("RIP-TIMER"), QStringLiteral("RIP Timer"), QStringLiteral("30S"));
    SVariableOption *backbone = parameters.option(area, QStringLiteral("BACKBONE"), QStringLiteral("Backbone"));
    SVariableOption *stub = parameters.option(area, QStringLiteral("STUB"), QStringLiteral("Stub"));
    parameters.child(backbone, QStringLiteral("AREA-ID"), QStringLiteral("Area Id"), QStringLiteral("0"));
    parameters.child(stub, QStringLiteral("STUB-FLAG"), QStringLiteral("Stub Flag"), QStringLiteral("YES"));

    // Attached to the variables directly and not placed in a table here; being declared after the
    // parameters, they are destroyed before them.
    UnfoldingEditor routingEditor;
    UnfoldingEditor areaEditor;
    routing->setEditor(&routingEditor);
    area->setEditor(&areaEditor);

    SSDCustomScrollArea page;
    // Only Routing is in the table, so a hit on another parameter comes from descending through
    // the chosen options.
    page.addTable(tableOf(QStringLiteral("T"), {routing}));
    QTreeWidget tree;
    auto *item = new QTreeWidgetItem(&tree, {QStringLiteral("Routing")});

    const int flags = Qt::MatchContains | Qt::MatchRecursive;
    QList<SSDSearchHit> hits;
    // Neither the key, name nor value of Area contains "area id", so the parent stays out of the
    // result though the way leads through it.
    page.findParameters(QStringLiteral("area id"), flags, 1, item, hits);
    QCOMPARE(hitNames(hits), QStringList{"Area Id"});
    QCOMPARE(hits.first().treeItem, item);
    // Both selections on the way were unfolded before matching.
    QCOMPARE(routingEditor.unfolded, 1);
    QCOMPARE(areaEditor.unfolded, 1);

    hits.clear();
    page.findParameters(QStringLiteral("timer"), flags, 1, item, hits);
    QVERIFY(hits.isEmpty()); // under an option not chosen
    hits.clear();
    // Area has an option named Stub, yet is not found: the name of an option counts only while it
    // is the chosen one.
    page.findParameters(QStringLiteral("stub"), flags, 1, item, hits);
    QVERIFY(hits.isEmpty());

    // Choosing the other option changes what is found.
    area->setValue(QStringLiteral("STUB"));
    hits.clear();
    page.findParameters(QStringLiteral("stub"), flags, 1, item, hits);
    // Area now matches through its chosen option and comes before its child. The extra parentheses
    // keep the macro from splitting the braced list at its comma.
    QCOMPARE(hitNames(hits), (QStringList{"Area", "Stub Flag"}));
}

void TestPages::pageIconsFound()
{
    // Bare pictures of the page buttons, in the program's resources.
    for (const char *name : {":/addButton.png", ":/removeButton.png", ":/duplicate.png"})
        QVERIFY2(!QPixmap(QLatin1String(name)).isNull(), name);
    // The entry lists' pictures, through the installation's lookup.
    for (const char *name : {"addButton.png", "removeButton.png"}) {
        const QString path = SVisualizerApp::locateResourceFile(QLatin1String(name));
        // Existence is checked apart from loading, so a failure tells a missing file from an
        // unreadable picture.
        QVERIFY2(QFileInfo::exists(path), name);
        QVERIFY2(!QPixmap(path).isNull(), name);
    }
    SSDCustomListWidget list;
    list.setupUi(SSDCustomListWidget::Faults);
    QVERIFY(!list.addButton()->icon().isNull());
    QVERIFY(!list.removeButton()->icon().isNull());
}

// QPixmap and the widgets need the application this main creates. The .moc include covers
// UnfoldingEditor as well as the test class, both declared in this source file.
QTEST_MAIN(TestPages)
#include "tst_pages.moc"
