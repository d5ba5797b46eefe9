/*
 * Exercises the property dialog code from catalogue files on disk up to pages bound to network
 * elements. Tests that need files pass them to loadCatalogue(), which writes them below a
 * temporary home directory and has the singleton document holder read them; page and variable
 * tests also parse descriptions straight from XML text. init() replaces the home directory before
 * every test row and must run before a load. The document holder, dialog registry and application
 * object are process-wide singletons, so tests that expect a dialog not to exist yet use property
 * types of their own, and counts are compared with a baseline taken in the same test.
 */
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Editors/SSDCustomFixedMultiplierLineEdit.h"
#include "PropertyDialog/Pages/SSDCustomGroupBox.h"
#include "PropertyDialog/Pages/SSDCustomListWidget.h"
#include "PropertyDialog/Pages/SSDCustomTabWidget.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Pages/SSDCustomTreeWidgetPropEditor.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget_p.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/Scenario/SFaults.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>

namespace {

// A compact picture of a catalogue tree: c:/s: for categories and
// subcategories with their names, v: for variables with their keys, p for
// protocol-model blocks; children in brackets.
QString dump(const QDomNode &node)
{
    // Builds the text depth first. Callers pass the document itself, so the root element is an
    // ordinary child here and yields the outer r(...). A category Node holding only variable M0
    // comes out as c:Node(v:M0).
    QStringList parts;
    for (QDomNode n = node.firstChild(); !n.isNull(); n = n.nextSibling()) {
        // Leaves out comments, text and the XML declaration, which QDom keeps as a child node of
        // the document.
        if (!n.isElement())
            continue;
        const QDomElement e = n.toElement();
        // Only the tag is lowered, so ROOT and root give the same picture. Names and keys stay as
        // written, which lets a test see which spelling survived a merge.
        const QString tag = e.tagName().toLower();
        QString text;
        if (tag == QLatin1String("root"))
            text = QStringLiteral("r");
        else if (tag == QLatin1String("category"))
            text = QStringLiteral("c:") + e.attribute(QStringLiteral("name"));
        else if (tag == QLatin1String("subcategory"))
            text = QStringLiteral("s:") + e.attribute(QStringLiteral("name"));
        else if (tag == QLatin1String("variable"))
            text = QStringLiteral("v:") + e.attribute(QStringLiteral("key"));
        else
            text = tag;
        // An element without element children gives an empty string here, so it is printed without
        // brackets: s:Empty, not s:Empty().
        const QString inner = dump(n);
        parts.append(inner.isEmpty() ? text : text + QLatin1Char('(') + inner + QLatin1Char(')'));
    }
    return parts.join(QLatin1Char(' '));
}

// A failed QVERIFY returns from this helper only; the test is marked as failed, but its caller
// runs on.
void writeFile(const QString &path, const QByteArray &content)
{
    // Creates missing parent directories first, because QFile does not create them when it opens a
    // file for writing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file is closed, and its buffer flushed, when it goes out of scope on return, so the
    // content is complete before a load reads it.
    file.write(content);
}

// The master most tests start from; dump() shows it as r(c:Node(s:MAC(v:M0) s:Empty) c:Lone
// c:After(v:A0)). Expected strings and path results below depend on its order, above all on the
// childless Lone standing directly before After.
const char *kMaster = "<?xml version=\"1.0\"?><root>"
                      "<category name=\"Node\"><subcategory name=\"MAC\"><variable key=\"M0\"/></subcategory>"
                      "<subcategory name=\"Empty\"/></category>"
                      "<category name=\"Lone\"/><category name=\"After\"><variable key=\"A0\"/></category>"
                      "</root>";

// Callers must pass well-formed XML, since the result of setContent() is not looked at. Returning
// by value is cheap: QDomDocument is a handle, and copies share one tree.
QDomDocument parse(const QByteArray &xml)
{
    QDomDocument document;
    document.setContent(xml);
    return document;
}

// Lists direct children only, in display order; deeper items are not visited.
QStringList itemTexts(QTreeWidgetItem *parent)
{
    QStringList out;
    for (int i = 0; i < parent->childCount(); ++i)
        out.append(parent->child(i)->text(0));
    return out;
}

// Accepts a null tree and then gives an empty list, so a tab without a tree shows up as a failed
// comparison instead of a crash.
QStringList topTexts(QTreeWidget *tree)
{
    QStringList out;
    for (int i = 0; tree && i < tree->topLevelItemCount(); ++i)
        out.append(tree->topLevelItem(i)->text(0));
    return out;
}

// Lists tabs in display order. Whether a tab is enabled plays no part here; tests ask for that
// separately.
QStringList tabTexts(SSDCustomTabWidget *tabs)
{
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i)
        out.append(tabs->tabText(i));
    return out;
}

} // namespace

// Qt Test runs the private slots as test functions, in the order they are declared. A slot whose
// name ends in _data supplies the rows for the slot of the same name, and init() is run again
// before each of those rows.
class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void merge_data();
    void merge();
    void pathSearch_data();
    void pathSearch();
    void loadOrderAndMessages();
    void badFilesAreSkipped();
    void deeplyNestedFileIsSkipped();
    void startupBuildsEveryDialogInKeyOrder();
    void variableFlags_data();
    void variableFlags();
    void variableSerialsAndRegistry();
    void registry();
    void fixedMultiplier_data();
    void fixedMultiplier();
    void construction();
    void refpathCycleIsCut();
    void subComponentPages();
    void tablesAreMadeWhenFirstNeeded();
    void networkAddressRowsStayFlat_data();
    void networkAddressRowsStayFlat();
    void tablePath();

private:
    // A null master means that no master.xml is written. Each pair in files holds a path relative
    // to gui/settings/ and the content to store there.
    void loadCatalogue(const QByteArray &master, const QList<QPair<QString, QByteArray>> &files);
    // Home directory of the running test row. init() owns the replacement: deleting the old object
    // also removes its directory and files from disk.
    QTemporaryDir *m_dir = nullptr;
};

// Gives each row an empty home directory, so no file written for an earlier row can be picked up
// by a later load.
void TestCatalogue::init()
{
    delete m_dir;
    m_dir = new QTemporaryDir;
    // The holder finds its settings through this variable, so it has to be set before
    // loadAllXmlFiles() is called.
    qputenv("KELIO_HOME", m_dir->path().toUtf8());
}

// Puts all files in place first and loads last, since the holder sees only what is on disk at the
// time of the call. The load replaces what the singleton held from an earlier test.
void TestCatalogue::loadCatalogue(const QByteArray &master, const QList<QPair<QString, QByteArray>> &files)
{
    const QString settings = m_dir->path() + QStringLiteral("/gui/settings/");
    if (!master.isNull())
        writeFile(settings + QStringLiteral("master.xml"), master);
    // Both directories are made even when a test passes no files for them, so such a load meets
    // empty directories rather than absent ones.
    QDir().mkpath(settings + QStringLiteral("protocol_models"));
    QDir().mkpath(settings + QStringLiteral("components"));
    for (const auto &file : files)
        writeFile(settings + file.first, file.second);
    SDomDocumentHolder::instance()->loadAllXmlFiles();
}

// Each row is one model file, merged into kMaster, with the whole resulting tree in dump()
// notation. Elements the file does not mention therefore have to come through unchanged as well.
void TestCatalogue::merge_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<QString>("expected");

    // Each variable is put at the front: X1 gives X1 M0, then X2 gives X2 X1 M0. The file writes
    // node and mac in lower case, yet they match, and the master's spelling is kept.
    QTest::newRow("variables go first, in reverse file order")
        << QByteArray("<root><category name=\"node\"><subcategory name=\"mac\"><variable key=\"X1\"/><variable "
                      "key=\"X2\"/></subcategory></category></root>")
        << "r(c:Node(s:MAC(v:X2 v:X1 v:M0) s:Empty) c:Lone c:After(v:A0))";
    // Node and MAC exist and are only walked through; New does not, so it is added below MAC,
    // behind M0, together with its variable. The mixed-case tags make no difference.
    QTest::newRow("new subcategory under its deepest existing ancestor")
        << QByteArray("<ROOT><Category name=\"Node\"><SUBCATEGORY name=\"MAC\"><subcategory name=\"New\"><variable "
                      "key=\"N1\"/></subcategory></SUBCATEGORY></Category></ROOT>")
        << "r(c:Node(s:MAC(v:M0 s:New(v:N1)) s:Empty) c:Lone c:After(v:A0))";
    // In the file the promod block is a sibling of Empty, but it ends up inside Empty. The cursor
    // stays on the element matched last and does not step back to Node when the subcategory ends.
    QTest::newRow("promod appended to the cursor")
        << QByteArray("<root><category name=\"Node\"><subcategory name=\"Empty\"/><promod name=\"p\"/></category></root>")
        << "r(c:Node(s:MAC(v:M0) s:Empty(promod)) c:Lone c:After(v:A0))";
    // New categories go to the end, unlike variables, which go to the front: Extra follows After.
    QTest::newRow("unknown category becomes the root's last child")
        << QByteArray("<root><category name=\"Extra\"><variable key=\"E1\"/></category></root>")
        << "r(c:Node(s:MAC(v:M0) s:Empty) c:Lone c:After(v:A0) c:Extra(v:E1))";
    // The stray element leaves no trace and does not stop the merge: the category behind it is
    // still matched, and A1 is put before A0.
    QTest::newRow("comments and stray elements are skipped")
        << QByteArray("<root><!-- x --><other/><category name=\"After\"><!-- y --><variable key=\"A1\"/></category></root>")
        << "r(c:Node(s:MAC(v:M0) s:Empty) c:Lone c:After(v:A1 v:A0))";
}

void TestCatalogue::merge()
{
    QFETCH(QByteArray, model);
    QFETCH(QString, expected);
    loadCatalogue(kMaster, {{QStringLiteral("protocol_models/a.prt"), model}});
    // Compares the complete tree, so an element that was duplicated or moved by mistake fails the
    // row too.
    QCOMPARE(dump(*SDomDocumentHolder::instance()->masterDocument()), expected);
}

// The matched column is the number of path parts that were found before the search ended, which
// can be above zero even when the path as a whole is not found.
void TestCatalogue::pathSearch_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("matched");
    QTest::addColumn<QString>("name");

    QTest::newRow("category") << "node" << true << 1 << "Node";
    // Parts are separated by a plus sign and compared without regard to case; the element returned
    // carries the master's own spelling.
    QTest::newRow("subcategory any case") << "NODE+mac" << true << 2 << "MAC";
    // Node is matched, so the count is 1, but the search as a whole fails and hands out no
    // element.
    QTest::newRow("missing leaf") << "Node+Nothing" << false << 1 << "";
    // Lone has no children, so the search for the second part goes on among its siblings and finds
    // After there. Both parts count as matched although After is not below Lone.
    QTest::newRow("childless first part, sibling second") << "Lone+After" << true << 2 << "After";
    QTest::newRow("empty path") << "" << false << 0 << "";
}

void TestCatalogue::pathSearch()
{
    QFETCH(QString, path);
    QFETCH(bool, found);
    QFETCH(int, matched);
    QFETCH(QString, name);
    loadCatalogue(kMaster, {});
    QDomElement element;
    // Starts at a value that no row expects, so a search that leaves the count untouched fails,
    // even in the rows where nothing should match.
    int count = -1;
    QCOMPARE(SDomDocumentHolder::instance()->findPathElement(path, element, count), found);
    QCOMPARE(count, matched);
    // On a null element attribute() returns an empty string, which is why the rows that are not
    // found expect an empty name.
    QCOMPARE(element.attribute(QStringLiteral("name")), name);
    // The two lookups must agree: resolveRefPath() gives a null node exactly when
    // findPathElement() reports no match.
    QCOMPARE(SDomDocumentHolder::instance()->resolveRefPath(path).isNull(), !found);
}

// File order is visible in the result because each variable goes to the front. With b.PRT first,
// B1 goes before M0, then C1 and C2 go before that: C2 C1 B1 M0. A case-sensitive sort would take
// C.prt first and give B1 C2 C1 M0.
void TestCatalogue::loadOrderAndMessages()
{
    // b.PRT sorts before C.prt ignoring case; both add to one subcategory.
    loadCatalogue(kMaster,
                  {{QStringLiteral("protocol_models/C.prt"),
                    "<root><category name=\"Node\"><subcategory name=\"MAC\"><variable key=\"C1\"/><variable "
                    "key=\"C2\"/></subcategory></category></root>"},
                   {QStringLiteral("protocol_models/b.PRT"),
                    "<root><category name=\"Node\"><subcategory name=\"MAC\"><variable key=\"B1\"/></subcategory>"
                    "</category></root>"},
                   {QStringLiteral("protocol_models/ignored.txt"), "<root><category name=\"X\"/></root>"},
                   {QStringLiteral("components/one.cmp"), "<root><category name=\"One\" propertytype=\"Device\"/></root>"},
                   {QStringLiteral("components/two.CMP"), "<root><category name=\"Two\" propertytype=\"Device\"/></root>"},
                   {QStringLiteral("components/none.cmp"), "<root><category name=\"NoType\"/></root>"},
                   {QStringLiteral("components/empty.cmp"), "<root/>"}});
    SDomDocumentHolder *holder = SDomDocumentHolder::instance();
    QCOMPARE(dump(*holder->masterDocument()), QStringLiteral("r(c:Node(s:MAC(v:C2 v:C1 v:B1 v:M0) s:Empty) c:Lone c:After(v:A0))"));
    // Four component files leave two keys: one.cmp and two.CMP share Device, and the null string
    // is the key for a missing propertytype.
    QCOMPARE(holder->componentKeys(), QStringList({QString(), QStringLiteral("Device")}));
    // The later file by name wins the key.
    QCOMPARE(holder->getComponentDocument(QStringLiteral("Device"))->documentElement().firstChildElement().attribute(QStringLiteral("name")),
             QStringLiteral("Two"));
    // Component keys are matched with regard to case, unlike category names in a merge or a path
    // search.
    QVERIFY(!holder->getComponentDocument(QStringLiteral("device")));
    // Neither the .txt file, which is passed over, nor the component file with a bare root counts
    // as a problem worth a message.
    QVERIFY(holder->loadMessages().isEmpty());
}

// One broken file of each kind is set beside a good one, to show that a parse error costs only the
// file it occurs in.
void TestCatalogue::badFilesAreSkipped()
{
    loadCatalogue(kMaster, {{QStringLiteral("protocol_models/a.prt"), "<root><category name=\"Node\">"},
                            {QStringLiteral("protocol_models/b.prt"),
                             "<root><category name=\"After\"><variable key=\"A1\"/></category></root>"},
                            {QStringLiteral("components/bad.cmp"), "<root"},
                            {QStringLiteral("components/good.cmp"), "<root><category propertytype=\"Device\"/></root>"}});
    SDomDocumentHolder *holder = SDomDocumentHolder::instance();
    QVERIFY(holder->getComponentDocument(QStringLiteral("Device")));
    QVERIFY(dump(*holder->masterDocument()).contains(QStringLiteral("c:After(v:A1 v:A0)")));
    const auto &messages = holder->loadMessages();
    // One message for each broken file, with the model file's message ahead of the component
    // file's.
    QCOMPARE(messages.size(), 2);
    // The start of the path is left open because the temporary directory has a different name on
    // each run, and the parser's own wording is left open too. The bold markup, line and column
    // are fixed parts of the message.
    const QRegularExpression format(QStringLiteral("^Not able to parse file: .*/protocol_models/a\\.prt <b>\\[XML Parsing "
                                                   "Error: .+ at Line number: \\d+, Column: \\d+\\]</b>$"));
    QVERIFY2(format.match(messages.at(0).message).hasMatch(), qPrintable(messages.at(0).message));
    QVERIFY(messages.at(1).message.contains(QStringLiteral("bad.cmp")));

    // A master that cannot be read stops the load, and says so.
    QFile::remove(m_dir->path() + QStringLiteral("/gui/settings/master.xml"));
    // The failed load also drops what the previous one had read: the master and the Device
    // document, present a moment ago, are now null. Messages start afresh as well, so there is 1
    // and not 3.
    holder->loadAllXmlFiles();
    QVERIFY(!holder->masterDocument());
    QVERIFY(!holder->getComponentDocument(QStringLiteral("Device")));
    QCOMPARE(holder->loadMessages().size(), 1);
    QVERIFY(holder->loadMessages().first().message.startsWith(QStringLiteral("Not able to read file: ")));
}

// A file nested far deeper than any catalogue gets the parse message with
// its position and is skipped; the others load.
void TestCatalogue::deeplyNestedFileIsSkipped()
{
    const QByteArray deep = "<root>" + QByteArray("<a>").repeated(5000) + QByteArray("</a>").repeated(5000) + "</root>";
    loadCatalogue(kMaster, {{QStringLiteral("components/deep.cmp"), deep},
                            {QStringLiteral("components/good.cmp"), "<root><category propertytype=\"Device\"/></root>"}});
    SDomDocumentHolder *holder = SDomDocumentHolder::instance();
    // deep.cmp comes before good.cmp by name, so finding Device shows that the load went on after
    // the rejected file.
    QVERIFY(holder->getComponentDocument(QStringLiteral("Device")));
    const auto &messages = holder->loadMessages();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.at(0).message.contains(QStringLiteral("deep.cmp <b>[XML Parsing Error: elements nested too deeply at Line number: 1")),
             qPrintable(messages.at(0).message));
}

// Loading files and building dialogs are separate steps: loadCatalogue() does the first,
// slotLoadingFinished() the second, and only after that is the signal sent.
void TestCatalogue::startupBuildsEveryDialogInKeyOrder()
{
    loadCatalogue(kMaster, {{QStringLiteral("components/z.cmp"),
                             "<root><category name=\"Zed\" propertytype=\"StartZ\"><variable key=\"Z\"/></category></root>"},
                            {QStringLiteral("components/a.cmp"),
                             "<root><category name=\"Aye\" propertytype=\"StartA\"><variable key=\"A\" "
                             "requires=\"[B] == 1\"/><variable key=\"B\"/></category></root>"}});
    SPropertyDialogRegistry *registry = SPropertyDialogRegistry::instance();
    // No dialog is built by the load alone, and asking for variables does not build one. StartA
    // appears in no other test here, so no earlier test can have built it.
    QVERIFY(!registry->getVariables(QStringLiteral("StartA"), QStringLiteral("A")));
    SDomDocumentHolder *holder = SDomDocumentHolder::instance();
    QStringList builtWhenFinished;
    // Checks the registry at the moment the signal arrives. A key is recorded only if its dialog
    // exists by then, so a dialog built after the signal would be absent from the list.
    connect(holder, &SDomDocumentHolder::signalLoadingFinished, this, [&] {
        for (const QString &key : {QStringLiteral("StartA"), QStringLiteral("StartZ")})
            if (registry->hasPropertyDialog(key))
                builtWhenFinished.append(key);
    });
    QSignalSpy finished(holder, &SDomDocumentHolder::signalLoadingFinished);
    holder->slotLoadingFinished();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(builtWhenFinished, QStringList({QStringLiteral("StartA"), QStringLiteral("StartZ")}));
    const QList<SVariable *> *b = registry->getVariables(QStringLiteral("StartA"), QStringLiteral("B"));
    QVERIFY(b && b->size() == 1);
    // A names B in its requires expression and is therefore filed under B's dependents. A stands
    // before B in the file, so the link has to work for a variable that is declared later.
    QVERIFY(b->first()->dependents());
    QCOMPARE(b->first()->dependents()->first()->key(), QStringLiteral("A"));
    // The lambda refers to locals of this function while the holder lives on, so the connection
    // must be cut before returning; a later signal would otherwise use dead references.
    disconnect(holder, nullptr, this, nullptr);
}

// Each row binds one variable element and lists the flags it should give. Together the rows fix
// what an absent, an empty and a differently cased attribute mean.
void TestCatalogue::variableFlags_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<bool>("keyVisible");
    QTest::addColumn<bool>("hasDefault");
    QTest::addColumn<bool>("thisValue");
    QTest::addColumn<QString>("defaultText");

    QTest::newRow("plain") << QByteArray("<variable key=\"K\" default=\"7\"/>") << false << true << false << "7";
    // FALSE in capitals counts as false, and so does a missing attribute, as the row above shows.
    // The next row has a value other than false, and that makes the key visible.
    QTest::newRow("keyvisible FALSE") << QByteArray("<variable keyvisible=\"FALSE\"/>") << false << true << false << "";
    QTest::newRow("keyvisible yes") << QByteArray("<variable keyvisible=\"yes\"/>") << true << true << false << "";
    QTest::newRow("hasdefault TRUE") << QByteArray("<variable hasdefault=\"TRUE\"/>") << false << true << false << "";
    // An attribute that is present but empty switches the default off, whereas leaving the
    // attribute out, as in the first row, keeps it on.
    QTest::newRow("hasdefault empty") << QByteArray("<variable hasdefault=\"\"/>") << false << false << false << "";
    // Leading blanks and letter case are ignored when the start of the expression is tested for
    // this.value.
    QTest::newRow("requires with blanks") << QByteArray("<variable requires=\"  THIS.VALUE &gt; 1\"/>") << false << true
                                          << true << "";
    // The placeholder is replaced by the index, 3 in this test, only when it is the whole
    // attribute. In the next row it is part of a longer text and stays as written.
    QTest::newRow("array index") << QByteArray("<variable default=\"[array_index]\"/>") << false << true << false << "3";
    QTest::newRow("array index inside text") << QByteArray("<variable default=\"ch[array_index]\"/>") << false << true
                                             << false << "ch[array_index]";
}

void TestCatalogue::variableFlags()
{
    QFETCH(QByteArray, element);
    QFETCH(bool, keyVisible);
    QFETCH(bool, hasDefault);
    QFETCH(bool, thisValue);
    QFETCH(QString, defaultText);
    const QDomDocument document = parse(element);
    SVariable variable;
    variable.setDescription(document.documentElement());
    // Set after the description is bound, so the placeholder cannot have been filled in at binding
    // time with this index.
    variable.setArrayIndex(3);
    QCOMPARE(variable.isKeyVisible(), keyVisible);
    QCOMPARE(variable.hasDefault(), hasDefault);
    QCOMPARE(variable.requiresStartsWithThisValue(), thisValue);
    QCOMPARE(variable.attribute(QStringLiteral("default")), defaultText);
    // A second binding without the attributes keeps the flags.
    variable.setDescription(parse("<variable/>").documentElement());
    // For the row with an empty hasdefault the flag stays false, although a new variable bound to
    // a bare element would have it true. Binding again changes only what the new element states.
    QCOMPARE(variable.isKeyVisible(), keyVisible);
    QCOMPARE(variable.hasDefault(), hasDefault);
}

void TestCatalogue::variableSerialsAndRegistry()
{
    SPropertyDialogRegistry *registry = SPropertyDialogRegistry::instance();
    auto *a = new SVariable;
    auto *b = new SVariable;
    // Serials come from one counter shared by all variables. The exact step of 1 holds because
    // nothing creates a variable between these two lines.
    QCOMPARE(b->serial(), a->serial() + 1);
    QCOMPARE(registry->findVariableById(a->serial()), a);
    const int serial = a->serial();
    delete a;
    // Destruction takes the variable out of the registry, so an old serial finds nothing rather
    // than a dangling pointer.
    QVERIFY(!registry->findVariableById(serial));
    SVariable c;
    // The serial freed by a is not handed out again: c gets one above b's.
    QVERIFY(c.serial() > b->serial());

    // Parent chains: the variable itself does not count unless a loop
    // leads back to it; a loop does not hang the walk.
    QVERIFY(!b->hasAncestor(b));
    c.setArrayParent(b);
    QVERIFY(c.hasAncestor(b));
    b->setArrayParent(&c);
    // b now leads to c and c back to b, so b is its own ancestor through the loop.
    QVERIFY(b->hasAncestor(b));
    // In a closed loop the walk never meets a null parent that would end it, so this call has to
    // notice the repetition by itself.
    QVERIFY(!b->hasAncestor(nullptr));
    // Opens the loop again before b is deleted.
    b->setArrayParent(nullptr);
    delete b;
}

void TestCatalogue::registry()
{
    loadCatalogue(kMaster, {{QStringLiteral("components/sw.cmp"),
                             "<root><category name=\"Switch\" propertytype=\"RegSwitch\"><variable key=\"S\"/></category></root>"},
                            {QStringLiteral("components/dev.cmp"),
                             "<root><category name=\"Device\" propertytype=\"RegDevice\"><variable key=\"D\"/></category></root>"}});
    SPropertyDialogRegistry *registry = SPropertyDialogRegistry::instance();
    // RegSwitch has a component document but no dialog yet; the variables can be asked for only
    // once getPropertyDialog() has built one.
    QVERIFY(!registry->getVariables(QStringLiteral("RegSwitch"), QStringLiteral("S")));
    SSDPropertyDialog *dialog = registry->getPropertyDialog(QStringLiteral("RegSwitch"));
    QVERIFY(dialog);
    // The second request returns the same object: dialogs are built once for each property type
    // and then kept.
    QCOMPARE(registry->getPropertyDialog(QStringLiteral("RegSwitch")), dialog);
    QVERIFY(registry->getVariables(QStringLiteral("RegSwitch"), QStringLiteral("S")));
    QVERIFY(!registry->getVariables(QStringLiteral("RegSwitch"), QStringLiteral("nothing")));
    QVERIFY(!registry->getPropertyDialog(QStringLiteral("NoSuchType")));

    KelioTest::BoxRecorder boxes;
    SNode3D orphan;
    orphan.setPropertyType(QStringLiteral("NoSuchType"));
    QVERIFY(!registry->getPropertyDialogForComponent(&orphan));
    // Asked twice on purpose: the failure is reported on every request, not just the first, which
    // gives the two boxes counted below.
    QVERIFY(!registry->getPropertyDialogForComponent(&orphan));
    QCOMPARE(boxes.boxes().size(), 2);
    QCOMPARE(boxes.boxes().first().icon, QMessageBox::Critical);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("Kelio"));
    QCOMPARE(boxes.boxes().first().text,
             QStringLiteral("Incorrect/Corrupted settings file, please check error log for more information"));

    SNode3D aSwitch;
    aSwitch.setPropertyType(QStringLiteral("RegSwitch"));
    aSwitch.setType(SComponentKind::Switch);
    SNode3D device;
    device.setPropertyType(QStringLiteral("RegDevice"));
    // Components of different property types share one dialog when edited as a group. Here it is
    // the one for the switch, which is listed first, and its page is bound to the switch while
    // both components are on the group list.
    SSDPropertyDialog *group = registry->getPropertyDialogForComponents({&aSwitch, &device});
    QCOMPARE(group, dialog);
    QVERIFY(group->page()->groupEditor());
    QCOMPARE(group->page()->groupCompList()->size(), 2);
    QCOMPARE(group->page()->boundComponent(), &aSwitch);
    // An empty group gives null without a message box; the count at the end is still 2.
    QVERIFY(!registry->getPropertyDialogForComponents({}));
    // Only the dialog in use was needed, so none was built for the second component's type.
    QVERIFY(!registry->hasPropertyDialog(QStringLiteral("RegDevice")));
    QCOMPARE(boxes.boxes().size(), 2);
}

void TestCatalogue::fixedMultiplier_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<bool>("error");

    // The letter in front of the unit is the multiplier: K gives 2 * 1000 = 2000.
    QTest::newRow("kilo") << "2 Kbps" << "bps" << "2000" << false;
    // Prefix and unit are both read without regard to case, and fractions are allowed: 1.5 *
    // 1000000000 = 1500000000.
    QTest::newRow("giga lower case") << "1.5 ghz" << "Hz" << "1500000000" << false;
    QTest::newRow("no prefix") << "3 bps" << "bps" << "3" << false;
    // Without a blank between number and unit there is nothing to convert, so a value that is
    // already plain comes back as it is. Converting a default a second time therefore does no
    // harm.
    QTest::newRow("one part unchanged") << "2000" << "bps" << "2000" << false;
    // Surrounding and repeated blanks are ignored. With an empty unit the second part is the bare
    // prefix: 4 * 1000000.
    QTest::newRow("extra blanks") << "  4   M  " << "" << "4000000" << false;
    // A number that cannot be read gives 0 and raises the error flag, so the flag is needed to
    // tell it from a real zero.
    QTest::newRow("unreadable number") << "x K" << "" << "0" << true;
}

void TestCatalogue::fixedMultiplier()
{
    QFETCH(QString, value);
    QFETCH(QString, unit);
    QFETCH(QString, plain);
    QFETCH(bool, error);
    bool failed = false;
    QCOMPARE(SSDCustomFixedMultiplierLineEdit::toPlainValue(value, unit, &failed), plain);
    QCOMPARE(failed, error);
}

// Builds pages from one description that holds many special cases at once: plain tab, loose
// variables, options, an invisible tab, and references that do and do not resolve.
void TestCatalogue::construction()
{
    // The refpath values are looked up in the master, not in the description: Node exists in
    // kMaster, Nowhere does not.
    loadCatalogue(kMaster, {});
    const QDomDocument description = parse(
        "<root whatsThis=\"Device Help\"><category name=\"Node\" singlehost=\"FALSE\" displayname=\"Dev\">"
        "<subcategory name=\"First\"><variable key=\"F1\" name=\"f one\"/><!-- c --><other key=\"F2\"/></subcategory>"
        "<variable key=\"G1\" name=\"g\" type=\"Selection\" default=\"a\">"
        "  <option value=\"a\" name=\"A\"><variable key=\"D1\" type=\"SelectionDynamic\"/><variable key=\"D2\" dependson=\"d1\"/></option>"
        "  <option value=\"b\" name=\"B\"/><option value=\"c\" name=\"C\"/></variable>"
        "<subcategory name=\"Hidden\" invisible=\"Switch,ATMInterface\"><variable key=\"H\"/></subcategory>"
        "<subcategory name=\"Ref\" refpath=\"Node\"/>"
        "<subcategory name=\"Gone\" refpath=\"Nowhere\"/>"
        "<variable key=\"G1\" name=\"g again\"/>"
        "<variable key=\"FM\" type=\"Fixed multiplier\" unit=\"bps\" default=\"2 Kbps\"/>"
        "</category></root>");
    // The same document serves both passes, so changes the first page makes to it are still there
    // for the second.
    for (const QString &key : {QStringLiteral("Device"), QStringLiteral("ATM")}) {
        // Declared before the page so that it is destroyed after it. The page is a stack object
        // with this widget as parent; in the other order the parent would try to delete it.
        QWidget owner;
        SSDPropertyDialogWidget page(description, key, nullptr, &owner);
        QCOMPARE(page.parentWidget(), &owner);
        // The page sets the title of its parent, and takes it from the category's name, not from
        // displayname.
        QCOMPARE(owner.windowTitle(), QStringLiteral("Node"));
        QCOMPARE(page.helpTopic(), QStringLiteral("Device Help"));
        QCOMPARE(page.displayName(), QStringLiteral("Dev"));
        QVERIFY(page.isHostCategory());
        QVERIFY(!page.isSingleHost());
        // Loose variables of the category are gathered in one General tab, placed where the first
        // of them stands. Gone has a reference that leads nowhere and gets no tab. Hidden lists
        // ATMInterface as invisible, which also covers the key ATM, so only Device shows it.
        const QStringList expectedTabs = key == QLatin1String("Device")
                                             ? QStringList{"First", "General", "Hidden", "Ref"}
                                             : QStringList{"First", "General", "Ref"};
        QCOMPARE(tabTexts(page.tabWidget()), expectedTabs);
        // "Ref" names a master category holding subcategories: a tree tab.
        auto *refBox = qobject_cast<SSDCustomGroupBox *>(page.tabWidget()->widget(expectedTabs.indexOf("Ref")));
        QVERIFY(refBox->hasTreeWidget());
        QCOMPARE(topTexts(refBox->treeWidget()), QStringList({"MAC", "Empty"}));

        // Both G1 variables are rows of the general table, filed under one key.
        const QList<SVariable *> *g1 = page.variablesOfKey(QStringLiteral("G1"));
        QVERIFY(g1 && g1->size() == 2);
        // Index 1 is the General tab, since the tables follow the order of the tabs.
        SSDCustomTableWidgetPropEditor *general = page.tableWidgetList().at(1);
        QCOMPARE(general->title(), QStringLiteral("General Properties"));
        QStringList rows;
        for (SVariable *v : *general->variables())
            rows.append(v->key());
        // The second G1 and FM stand behind other subcategories in the file, yet they join the
        // same table, in file order.
        QCOMPARE(rows, QStringList({"G1", "G1", "FM"}));
        // Options in order; their variables are not rows; dependson links.
        SVariable *selection = g1->first();
        // The blanks between the options are text nodes and must not be counted as options.
        QCOMPARE(selection->options()->size(), 3);
        QCOMPARE(selection->options()->at(2)->value, QStringLiteral("c"));
        SVariable *d1 = selection->options()->first()->dependents->at(0);
        SVariable *d2 = selection->options()->first()->dependents->at(1);
        QCOMPARE(d1->arrayParent(), selection);
        // The attribute says d1 and the key is D1, so keys in dependson are matched without regard
        // to case.
        QVERIFY(d1->selectionDependents() && d1->selectionDependents()->first() == d2);
        // Host variables include table rows but not the variables nested in an option.
        QVERIFY(page.hostVariables().contains(selection));
        QVERIFY(!page.hostVariables().contains(d1));
        // A plain tab makes a variable of every element child; comments none.
        QCOMPARE(page.tableWidgetList().first()->variables()->size(), 2);
        // Fixed multiplier default converted once, in the catalogue itself.
        QCOMPARE(page.variablesOfKey(QStringLiteral("FM"))->first()->value(), QStringLiteral("2000"));
    }
    // The page works on the same shared tree as this handle, so the converted default is visible
    // here. The second pass found 2000 already in place and left it alone.
    QVERIFY(description.toString().contains(QStringLiteral("default=\"2000\"")));
}

// Tab refers to Loop, whose Inner holds Back, which refers to Loop again. Following references
// without a check would never end, so the first thing shown is that the constructor returns at
// all.
void TestCatalogue::refpathCycleIsCut()
{
    loadCatalogue("<root><category name=\"Loop\"><subcategory name=\"Inner\"><subcategory name=\"Back\" "
                  "refpath=\"Loop\"/></subcategory></category></root>",
                  {});
    const QDomDocument description =
        parse("<root><category name=\"C\"><subcategory name=\"Tab\" refpath=\"Loop\"/></category></root>");
    SSDPropertyDialogWidget page(description, QStringLiteral("Device"), nullptr, nullptr);
    // Only the repeated reference is cut; the tab that started the chain is still made.
    QCOMPARE(tabTexts(page.tabWidget()), QStringList({"Tab"}));
    const auto &messages = SDomDocumentHolder::instance()->loadMessages();
    // The notice is added while the page is built, but it goes to the same list as the messages of
    // the load.
    QVERIFY(!messages.isEmpty());
    QVERIFY(messages.last().message.contains(QStringLiteral("refers back to itself")));
}

// Names ending in 0, such as Interface 0 or Neighbour 0, act as templates: the page keeps the node
// and, on binding, makes one copy for each part the component really has.
void TestCatalogue::subComponentPages()
{
    loadCatalogue(kMaster, {});
    const QByteArray device =
        "<root><category name=\"Node\">"
        "<subcategory name=\"Interfaces\"><subcategory name=\"Interface 0\">"
        "  <subcategory name=\"Settings\"><variable key=\"IF-KEY\" default=\"d\"/></subcategory>"
        "  <subcategory name=\"Faults\"><subcategory name=\"Interface Fault 0\"><variable key=\"FAULT-KEY\" default=\"f\"/>"
        "  </subcategory></subcategory>"
        "</subcategory></subcategory>"
        "<subcategory name=\"ATM Interfaces\"><subcategory name=\"ATM Interface 0\"><variable key=\"AI\"/></subcategory></subcategory>"
        "<subcategory name=\"Ports\"><subcategory name=\"Port 0\"><variable key=\"P\"/></subcategory>"
        "  <subcategory name=\"Port 0\"><variable key=\"P2\"/></subcategory></subcategory>"
        "<subcategory name=\"BGP\"><subcategory name=\"Neighbours\"><subcategory name=\"Neighbour 0\"><variable key=\"NB\" default=\"n\"/>"
        "  </subcategory></subcategory>"
        "  <subcategory name=\"Networks Advertised\"><variable key=\"NET\" name=\"Network Address\"/></subcategory>"
        "  <subcategory name=\"Node Fault 0\"><variable key=\"NF\"/></subcategory>"
        "</subcategory></category></root>";
    const QDomDocument description = parse(device);

    SSDPropertyDialogWidget page(description, QStringLiteral("Device"), nullptr, nullptr);
    SSDPropertyDialogWidgetPrivate *d = page.privateData();
    QVERIFY(d->hasInterfaceTemplate && d->hasAtmInterfaceTemplate && d->hasPortTemplate && d->hasNeighbourTemplate);
    QVERIFY(d->hasNetworkAddressTemplate && d->hasFaultTemplate);
    QCOMPARE(d->interfaceTemplateLevel, 1);
    // The interface template lies directly under its tab, so there is no parent item to remember.
    // The neighbour template lies below the item Neighbours of the BGP tab, so that item is kept.
    QVERIFY(!d->interfaceItem);
    QCOMPARE(d->neighbourItem->text(0), QStringLiteral("Neighbours"));
    // The second "Port 0" is an ordinary item.
    QCOMPARE(topTexts(d->portBox->treeWidget()), QStringList({"Port 0"}));
    // The interface tab stays disabled until an element has interfaces.
    SNode3D lonely;
    lonely.setType(SComponentKind::Switch);
    lonely.setPropertyType(QStringLiteral("Device"));
    page.setComponent(&lonely);
    QVERIFY(!page.tabWidget()->isTabEnabledForPage(d->interfaceBox));

    SNode3D node;
    node.setPropertyType(QStringLiteral("Device"));
    SInterface *second = node.defaultInterface();
    // The template gives this key the default d; a value stored on the interface has to win over
    // it.
    second->addVariable(QStringLiteral("IF-KEY"), QStringLiteral("own"));
    auto *fault = new SFaults;
    fault->addVariable(QStringLiteral("FAULT-KEY"), QStringLiteral("stored"));
    second->faults().append(fault);
    // A second fault without values of its own, so that the list below has two entries to number.
    second->faults().append(new SFaults);
    page.setComponent(&node);
    QVERIFY(page.tabWidget()->isTabEnabledForPage(d->interfaceBox));
    SSDCustomTreeWidgetPropEditor *tree = d->interfaceBox->treeWidget();
    // The item is numbered with the interface's own index, not with the 0 from the template's
    // name.
    QCOMPARE(topTexts(tree), QStringList({QStringLiteral("Interface %1").arg(second->index())}));
    // The template's subcategories are copied below the item. The fault template itself does not
    // appear in the tree, because faults go to a list on the Faults page.
    QCOMPARE(itemTexts(tree->topLevelItem(0)), QStringList({"Settings", "Faults"}));
    QCOMPARE(page.subComponentVariables(second)->value(QStringLiteral("IF-KEY")).first()->value(), QStringLiteral("own"));
    // The interface's faults: "Fault 0" and "Fault 1" on its Faults page.
    QWidget *faultPage = tree->pageOf(tree->topLevelItem(0)->child(1));
    QVERIFY(faultPage);
    auto *list = faultPage->findChild<SSDCustomListWidget *>();
    QVERIFY(list);
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("Fault 0"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("Fault 1"));
    QVERIFY(list->item(0)->showTable());
    QCOMPARE(page.subComponentVariables(fault)->value(QStringLiteral("FAULT-KEY")).first()->value(),
             QStringLiteral("stored"));
    // After binding, the saved fault list equals the current one.
    QCOMPARE(second->savedFaults(), second->faults());

    // Rebinding rebuilds the tree and frees the first binding's variables.
    const int before = SPropertyDialogRegistry::instance()->variableCount();
    // QPointer becomes null when its object is deleted. No event loop runs before the check, so a
    // deletion postponed with deleteLater() would not pass.
    QPointer<SVariable> old = page.subComponentVariables(second)->value(QStringLiteral("IF-KEY")).first();
    page.setComponent(&node);
    QVERIFY(old.isNull());
    QCOMPARE(SPropertyDialogRegistry::instance()->variableCount(), before);
    // One item again, not two: the copies from the earlier binding are gone.
    QCOMPARE(topTexts(d->interfaceBox->treeWidget()).size(), 1);

    // A device-model device keeps its interface tab disabled.
    node.addVariable(QStringLiteral("isDeviceModelComponent"), QStringLiteral("true"));
    page.setComponent(&node);
    QVERIFY(!page.tabWidget()->isTabEnabledForPage(d->interfaceBox));
    node.removeVariable(QStringLiteral("isDeviceModelComponent"));

    // In the Interface dialog, "Interface 0" is an ordinary item and its
    // "Interface Fault 0" is the fault template.
    SSDPropertyDialogWidget interfacePage(description, QStringLiteral("Interface"), nullptr, nullptr);
    QVERIFY(!interfacePage.privateData()->hasInterfaceTemplate);
    QVERIFY(interfacePage.privateData()->hasFaultTemplate);
    QCOMPARE(interfacePage.privateData()->faultTemplate.toElement().attribute(QStringLiteral("name")),
             QStringLiteral("Interface Fault 0"));
    auto *interfacesBox = qobject_cast<SSDCustomGroupBox *>(interfacePage.tabWidget()->widget(0));
    QCOMPARE(topTexts(interfacesBox->treeWidget()), QStringList({"Interface 0"}));
}

void TestCatalogue::tablesAreMadeWhenFirstNeeded()
{
    loadCatalogue(kMaster, {});
    // Tabs: First, General, Second, Ref (a tree over the master's "Node":
    // MAC holds M0), Interfaces (its own General page, and the template).
    const QDomDocument description = parse(
        "<root><category name=\"Node\">"
        "<subcategory name=\"First\"><variable key=\"F1\" name=\"f one\"/></subcategory>"
        "<variable key=\"G1\" name=\"g\"/>"
        "<subcategory name=\"Second\"><variable key=\"S1\" name=\"s one\"/><variable key=\"S2\"/></subcategory>"
        "<subcategory name=\"Ref\" refpath=\"Node\"/>"
        "<subcategory name=\"Interfaces\"><variable key=\"IF-ALL\"/>"
        "  <subcategory name=\"Interface 0\"><subcategory name=\"Settings\"><variable key=\"IF-KEY\"/>"
        "  </subcategory></subcategory></subcategory>"
        "</category></root>");
    // Gives one entry for each table still alive, such as Second:S1,S2, in the order of the list.
    // A null pointer stands for a table that was deleted and is passed over.
    auto describe = [](const QList<QPointer<SSDCustomTableWidgetPropEditor>> &tables) {
        QStringList out;
        for (const auto &table : tables) {
            if (!table)
                continue;
            QStringList keys;
            for (SVariable *variable : *table->variables())
                keys.append(variable->key());
            out.append(table->title() + QLatin1Char(':') + keys.join(QLatin1Char(',')));
        }
        return out;
    };
    // Looks for tables among the child objects instead of asking the page, because
    // tableWidgetList() would itself make the ones that are still outstanding. Sorting makes the
    // result independent of the order of creation.
    auto madeTitles = [](QWidget *root) {
        QStringList out;
        for (auto *table : root->findChildren<SSDCustomTableWidgetPropEditor *>())
            out.append(table->title());
        out.sort();
        return out;
    };

    QWidget owner;
    owner.resize(600, 400);
    // Allocated on the heap because the parent deletes it.
    auto *page = new SSDPropertyDialogWidget(description, QStringLiteral("Device"), nullptr, &owner);
    QVERIFY(madeTitles(&owner).isEmpty());

    // Showing one tab makes that tab's table only.
    page->tabWidget()->setCurrentIndex(2);
    owner.show();
    page->show();
    // Waits for the window to be on screen, since the table is made when its tab is shown.
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QCOMPARE(madeTitles(&owner), QStringList({"Second"}));

    // Binding makes the interface's tables (its General page among them)
    // and shows the first tab; asking for the list makes the rest, all in
    // catalogue order ahead of the binding's. The Interfaces tab's own page,
    // never shown, went with the tree the binding cleared.
    SNode3D node;
    node.setPropertyType(QStringLiteral("Device"));
    node.defaultInterface();
    page->setComponent(&node);
    // The General Properties listed here belongs to the interface. The category's own table with
    // G1 and the MAC table of the Ref tab are made only when the list is asked for below.
    QCOMPARE(madeTitles(&owner), QStringList({"First", "General Properties", "Second", "Settings"}));
    const QStringList expected{"First:F1",        "General Properties:G1",     "Second:S1,S2",
                               "MAC:M0",          "General Properties:IF-ALL", "Settings:IF-KEY"};
    QCOMPARE(describe(page->tableWidgetList()), expected);
    QCOMPARE(page->tableWidgetList().first()->rowCount(), 1);

    // Rebinding replaces the binding's tables and keeps the others.
    const QList<QPointer<SSDCustomTableWidgetPropEditor>> before = page->tableWidgetList();
    page->setComponent(&node);
    QCOMPARE(describe(page->tableWidgetList()), expected);
    // The first four tables, from First to MAC, do not depend on the component and must be the
    // same objects. The last two belong to the binding and must be gone.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(page->tableWidgetList().at(i), before.at(i));
    QVERIFY(before.at(4).isNull() && before.at(5).isNull());
}

void TestCatalogue::networkAddressRowsStayFlat_data()
{
    // Subnets the device is linked to, and which of them it does not advertise.
    QTest::addColumn<int>("subnets");
    // Numbers are positions in the order the subnets are created. A left-out network still gets a
    // row; its text ends in False instead of True.
    QTest::addColumn<QList<int>>("excluded");
    QTest::addColumn<QStringList>("suffixes");
    QTest::newRow("no network") << 0 << QList<int>() << QStringList();
    QTest::newRow("one advertised") << 1 << QList<int>() << QStringList({" True"});
    QTest::newRow("second left out") << 2 << QList<int>({1}) << QStringList({" True", " False"});
    QTest::newRow("both left out") << 2 << QList<int>({0, 1}) << QStringList({" False", " False"});
}

void TestCatalogue::networkAddressRowsStayFlat()
{
    QFETCH(int, subnets);
    QFETCH(QList<int>, excluded);
    QFETCH(QStringList, suffixes);
    loadCatalogue(kMaster, {});
    const QDomDocument description = parse(
        "<root><category name=\"Node\"><subcategory name=\"BGP\"><subcategory name=\"Neighbours\">"
        "<subcategory name=\"Neighbour 0\"><variable key=\"NB\" default=\"n\"/></subcategory></subcategory>"
        "<subcategory name=\"Networks Advertised\"><variable key=\"NET\" name=\"Network Address\"/></subcategory>"
        "</subcategory></category></root>");
    SSDPropertyDialogWidget page(description, QStringLiteral("Device"), nullptr, nullptr);

    auto *scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(scenario);
    // The scenario is made the current one before the page is bound to its node.
    app->setCurrentIndex(app->indexOfScenario(scenario));
    // Runs on an early return from a failed check as well, so the application object does not
    // carry this scenario into the next row.
    auto closeScenario = qScopeGuard([app, scenario] { app->removeScenario(scenario); });
    auto *node = new SNode3D(0, scenario->rootHierarchy());
    scenario->addNode(node);
    node->setPropertyType(QStringLiteral("Device"));
    QStringList addresses;
    for (int i = 0; i < subnets; ++i) {
        auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, scenario->rootHierarchy());
        // The address is assigned before the subnet is added and linked; the lines below read it
        // and need it to exist.
        scenario->subnetAddressManager()->assignPointAddress(subnet);
        scenario->addSubnet(subnet);
        scenario->addLink(new SLink3D(node, subnet, SComponentKind::SubnetLink));
        QVERIFY(subnet->subnetAddress());
        addresses.append(subnet->subnetAddress()->addressText());
    }
    // Networks are excluded by address text, the same text that starts the value of their row.
    for (int i : excluded)
        node->excludeNetwork(addresses.at(i));

    page.setComponent(node);
    const QList<SVariable *> *rows = page.variablesOfKey(QStringLiteral("NET"));
    // With no network there are no rows, and the lookup may then give null, so both cases count as
    // 0.
    QCOMPARE(rows ? rows->size() : 0, suffixes.size());
    for (int i = 0; i < suffixes.size(); ++i) {
        // The array index is the position of the row, and the value is the address followed by the
        // suffix, with the rows in the order the subnets were linked.
        QCOMPARE(rows->at(i)->arrayIndex(), i);
        QCOMPARE(rows->at(i)->value(), addresses.at(i) + suffixes.at(i));
    }
    // The scenario's hidden point-to-point network is never offered.
    if (SSubnet3D *hidden = scenario->subnetAddressManager()->existingPointToPointSubnet();
        hidden && hidden->subnetAddress() && rows)
        for (const SVariable *row : *rows)
            QVERIFY(!row->value().startsWith(hidden->subnetAddress()->addressText() + QLatin1Char(' ')));

    // Rebinding replaces the rows: the key table and the registry stay flat.
    const int count = SPropertyDialogRegistry::instance()->variableCount();
    // Repeated three times so that even one row left behind by each binding would raise the count.
    for (int i = 0; i < 3; ++i)
        page.setComponent(node);
    // Fetched again because the list from the first binding need not survive a rebinding.
    rows = page.variablesOfKey(QStringLiteral("NET"));
    QCOMPARE(rows ? rows->size() : 0, suffixes.size());
    QCOMPARE(SPropertyDialogRegistry::instance()->variableCount(), count);
}

void TestCatalogue::tablePath()
{
    const QDomDocument document = parse("<root><category name=\"A\"><subcategory name=\"B\"/></category></root>");
    SSDCustomTableWidgetPropEditor table;
    table.setDomNode(document.documentElement().firstChild().firstChild());
    // The path runs from the node upwards, the reverse of search paths such as Node+MAC, with a
    // plus sign after each level. B and A give B+A+, and the last two signs fit the nameless root
    // element and the document above it.
    QCOMPARE(table.domPath(), QStringLiteral("B+A+++"));
}

// Supplies main() with the QApplication that the widgets need. The moc output is included below
// because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
