// Binding, pending edits, conditions, Apply/OK/Cancel, the editor factory
// and the text editor, over a small catalogue written by the test.

#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "PropertyDialog/Editors/SSDArrayTagPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomComboBoxPropEditor.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Pages/SSDCustomGroupBox.h"
#include "PropertyDialog/Pages/SSDCustomScrollArea.h"
#include "PropertyDialog/Pages/SSDCustomTabWidget.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomCoordinatesPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomLineEditPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomTextPropEditor.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Elements/SSwitchPort.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Wizards/SMulticast.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QValidator>

#include <algorithm>
#include <memory>

namespace {

// Makes the missing directories on the way, so a caller can name a file in a folder that does not
// exist yet, such as components/device.cmp. A file that cannot be opened fails the test, but
// control returns to the caller.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

const char *kBindMaster = "<?xml version=\"1.0\"?><root><category name=\"Node\"/></root>";

// The device type: plain values, a Time, an array keyword built by the
// test, conditions of every form, a required text and a unique value.
const char *kBindDevice =
    "<root><category name=\"Default Device\" propertytype=\"BDevice\">"
    // A free-text number: these rows exercise the text editor.
    "<variable key=\"NUM\" name=\"Number\" type=\"Text\" default=\"5\"/>"
    "<variable key=\"MAC-PROTOCOL\" name=\"MAC Protocol\" type=\"Text\" default=\"MAC-802.11\"/>"
    "<variable key=\"TIMER\" name=\"Timer\" type=\"Time\" default=\"1S\"/>"
    "<variable key=\"NEG\" name=\"Negative\" type=\"Text\" default=\"-1\"/>"
    "<variable key=\"LIMITED\" name=\"Limited\" type=\"Text\" default=\"3\" requires=\"this.value &lt; [NUM]\"/>"
    "<variable key=\"HOST\" name=\"Host Name\" type=\"Text\" default=\"[Required]\"/>"
    "<variable key=\"NOSPACE\" name=\"No Space\" type=\"Text\" spacesAllowed=\"false\" default=\"a\"/>"
    "<variable key=\"SOLO\" name=\"Solo\" type=\"Text\" unique=\"true\" default=\"s\"/>"
    "<variable key=\"FROZEN\" name=\"Frozen\" type=\"Text\" default=\"f\" disable=\"[NUM] == 5\"/>"
    "<variable key=\"COORDINATE-SYSTEM\" name=\"Coordinate System\" type=\"Text\" default=\"CARTESIAN\"/>"
    "<variable key=\"AS\" name=\"AS Number\" type=\"Text\" default=\"0\"/>"
    "<variable key=\"HOSTNAME\" name=\"Hostname\" type=\"Text\" default=\"node\"/>"
    "<variable key=\"SW\" name=\"South West\" type=\"Coordinates\" default=\"$TERRAIN-SOUTH-WEST-CORNER\"/>"
    "<variable key=\"DIMS\" name=\"Dimensions\" type=\"Coordinates\" default=\"$terrain-dimensions\"/>"
    "<variable key=\"PICK\" name=\"Pick\" type=\"Selection\" default=\"A\">"
    "<option name=\"A\" value=\"A\"><variable key=\"UNDER-A\" name=\"Under A\" type=\"Text\" default=\"ua\"/></option>"
    "<option name=\"B\" value=\"B\"><variable key=\"UNDER-B\" name=\"Under B\" type=\"Text\" default=\"ub\"/></option>"
    "</variable>"
    "</category></root>";

// IFKEY's condition names NODEKEY, which this type does not have, so the lookup has to go on to
// the node that owns the interface. UNNUMBERED is the parameter whose row is hidden on a node's
// first interface.
const char *kBindInterface =
    "<root><category name=\"Interface\" propertytype=\"BInterface\">"
    "<variable key=\"IFKEY\" name=\"If Key\" type=\"Text\" default=\"i\" requires=\"[NODEKEY] == 9\"/>"
    "<variable key=\"UNNUMBERED\" name=\"Unnumbered\" type=\"Text\" interfaceindex=\"true\" default=\"NO\"/>"
    "</category></root>";

// The default 1 makes IFKEY's condition "[NODEKEY] == 9" fail until a test stores 9 on the node.
const char *kBindNodeKeys =
    "<root><category name=\"Node Keys\" propertytype=\"BNode\">"
    "<variable key=\"NODEKEY\" name=\"Node Key\" default=\"1\"/></category></root>";

const char *kBindApplication =
    "<root><category name=\"Super Application\" propertytype=\"BApp\">"
    "<variable key=\"CONDITIONS\" name=\"Conditions\" type=\"Text\" default=\"[Optional]\"/></category></root>";

// A switch whose ports get pages of their own.
const char *kBindSwitch =
    "<root><category name=\"Switch\" propertytype=\"Switch\">"
    "<subcategory name=\"Ports\"><subcategory name=\"Port 0\">"
    "<variable key=\"SWITCH-PORT-IDENTIFIER\" name=\"Port Identifier\" type=\"Integer\" default=\"1\"/>"
    "</subcategory></subcategory></category></root>";

// A single parameter, stored by the test at the group's own index to show which index a group
// level reads.
const char *kBindGroupLevel =
    "<root><category name=\"Group Level\" propertytype=\"BGroup\">"
    "<variable key=\"GVAL\" name=\"Group Value\" default=\"g\"/></category></root>";

// A device for the page search: a selection whose option names differ from
// their values, a parameter under each option, a parameter whose "requires"
// fails with the defaults, and a category tree on a second tab.
const char *kSearchDevice =
    "<root><category name=\"Search Device\" propertytype=\"BSearch\">"
    "<variable key=\"ROUTING\" name=\"Routing Protocol\" type=\"Selection\" default=\"BELLMANFORD\">"
    "<option name=\"Distance Vector\" value=\"BELLMANFORD\">"
    "<variable key=\"RIP-TIMER\" name=\"Update Interval\" type=\"Text\" default=\"30S\"/></option>"
    "<option name=\"Link State\" value=\"OSPFv2\">"
    "<variable key=\"OSPF-AREA\" name=\"Area Id\" type=\"Text\" default=\"0\"/></option>"
    "</variable>"
    "<variable key=\"IP-ADDRESS\" name=\"IP-ADDRESS\" type=\"Text\" default=\"0.0.0.0\"/>"
    "<variable key=\"IP\" name=\"IP\" type=\"Text\" default=\"yes\"/>"
    "<variable key=\"MODE\" name=\"Mode\" type=\"Text\" default=\"0\"/>"
    "<variable key=\"GATED\" name=\"Gated Rate\" type=\"Text\" default=\"ip-gate\" requires=\"[MODE] == 1\"/>"
    "<variable key=\"SHIP\" name=\"Ship Name\" type=\"Text\" default=\"Vessel (a*b)\"/>"
    "<variable key=\"CHANNELS\" name=\"Channels\" type=\"Text\" default=\"2\"/>"
    "<subcategory name=\"Routing\"><subcategory name=\"Ip Tables\">"
    "<variable key=\"TBL\" name=\"Table Size\" type=\"Text\" default=\"ip\"/>"
    "</subcategory><subcategory name=\"Timers\">"
    "<variable key=\"HELLO\" name=\"Hello Interval\" type=\"Text\" default=\"10S\"/>"
    "</subcategory></subcategory>"
    "</category></root>";

// The hits as "[item text]" for a category and the key for a parameter.
QStringList hitNames(const QList<SSDSearchHit> &hits)
{
    // A category hit is named by its tree item, in brackets to keep it apart from keys; a
    // parameter hit is named by its variable. The order is that of the search, so a comparison
    // also checks the order.
    QStringList out;
    for (const SSDSearchHit &hit : hits)
        out.append(hit.itemMatch ? QStringLiteral("[%1]").arg(hit.treeItem->text(0)) : hit.variable->key());
    return out;
}

using KelioTest::openScenario;
using KelioTest::closeAll;

// Without an index the first variable of the key is returned; with one, the variable holding that
// array index. Null means the page has no such key or index. The result belongs to the page and
// stays with the cached dialog over rebinding.
SVariable *variableOf(SSDPropertyDialog *dialog, const char *key, int index = -1)
{
    const QList<SVariable *> *list = dialog->page()->variablesOfKey(QLatin1String(key));
    if (!list)
        return nullptr;
    for (SVariable *variable : *list)
        if (index < 0 || variable->arrayIndex() == index)
            return variable;
    return nullptr;
}

// The list holds guarded pointers whose table may be gone, so empty ones are skipped. Null when no
// table is left.
SSDCustomTableWidgetPropEditor *firstTable(SSDPropertyDialog *dialog)
{
    for (const auto &table : dialog->tableWidgetList())
        if (table)
            return table.data();
    return nullptr;
}

// The box texts in the order shown. Comparing this with a list checks the number of boxes as well
// as their wording.
QStringList boxTexts(const KelioTest::BoxRecorder &boxes)
{
    QStringList out;
    for (const auto &box : boxes.boxes())
        out.append(box.text);
    return out;
}

} // namespace

// The catalogue is loaded once, while each test gets a scenario of its own. The dialogs are cached
// by property type, so variables, added array elements and search options last from one test to
// the next unless a test or a rebinding resets them. A test therefore binds its element first and
// puts back what it changed on a shared variable.
class TestBinding : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void entryIndexRange();
    void conditions_data();
    void conditions();
    void conditionOwnerAndVisibility();
    void invalidExpressionInBatchGoesToLog();
    void endlessConditionIsInterrupted();
    void bindingTitles();
    void groupBindingValues();
    void pendingEdits();
    void keywordRules();
    void duplicatePortIdentifier_data();
    void duplicatePortIdentifier();
    void validateValueTakesBack();
    void applyOkCancel();
    void applyRefreshesMulticast();
    void applyRefusals();
    void applicationConditions_data();
    void applicationConditions();
    void findToggleAndHighlight();
    void searchMatching_data();
    void searchMatching();
    void searchStepsAndColours();
    void searchFollowsConditionsAndArrays();
    void searchHitsGoWithBinding();
    void searchHighlightScrollsIntoView();
    void factoryTypes_data();
    void factoryTypes();
    void tableRows();
    void textEditor();
    void defaultReset();
    void keyboardStepping();

private:
    // Returns the same cached dialog on each call, so two calls in one test see the same variables
    // and pending edits.
    SSDPropertyDialog *device() { return SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("BDevice")); }
    SSDPropertyDialog *searchDevice()
    {
        return SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("BSearch"));
    }
    // A search device bound to a new node, the search run with the options.
    SSDPropertyDialogWidget *searched(const QString &text, bool caseSensitive, bool wholeWords);
    SNode3D *newDevice(int id);
    SNode3D *newSearchDevice(int id)
    {
        // Made as a plain device first, so it is registered for deletion in one place, then given
        // the type of the search catalogue.
        SNode3D *node = newDevice(id);
        node->setPropertyType(QStringLiteral("BSearch"));
        return node;
    }

    QTemporaryDir m_home;
    // A headless view: only a shown scenario takes the modified mark.
    QWidget m_view;
    // Opened anew in init and gone after closeAll in cleanup.
    S3DVisualizerScenario *m_scenario = nullptr;
    // Elements the tests create outside the scenario. They are deleted in cleanup, after the
    // dialogs have let go of them; an element on the stack must not be added.
    QList<QObject *> m_owned;
};

// The order matters: the environment variable, then the files, then the load, which reads what is
// on disk at that moment. The dialogs are looked up only after slotLoadingFinished.
void TestBinding::initTestCase()
{
    qputenv("KELIO_HOME", m_home.path().toUtf8());
    const QString settings = m_home.path() + QStringLiteral("/gui/settings/");
    writeFile(settings + QStringLiteral("master.xml"), kBindMaster);
    QDir().mkpath(settings + QStringLiteral("protocol_models"));
    writeFile(settings + QStringLiteral("components/device.cmp"), kBindDevice);
    writeFile(settings + QStringLiteral("components/interface.cmp"), kBindInterface);
    writeFile(settings + QStringLiteral("components/node.cmp"), kBindNodeKeys);
    writeFile(settings + QStringLiteral("components/app.cmp"), kBindApplication);
    writeFile(settings + QStringLiteral("components/group.cmp"), kBindGroupLevel);
    writeFile(settings + QStringLiteral("components/switch.cmp"), kBindSwitch);
    writeFile(settings + QStringLiteral("components/search.cmp"), kSearchDevice);
    SDomDocumentHolder::instance()->loadAllXmlFiles();
    SDomDocumentHolder::instance()->slotLoadingFinished();
    // A failure in initTestCase skips all the tests, so a broken catalogue shows up once here and
    // not as a null dialog in each of them.
    QVERIFY(device());
}

void TestBinding::init()
{
    m_scenario = openScenario();
    m_scenario->rootHierarchy()->setSplitView(&m_view);
}

void TestBinding::cleanup()
{
    // The cached dialogs forget the elements before these go.
    for (const QString &key : {QStringLiteral("BDevice"), QStringLiteral("BInterface"), QStringLiteral("BApp"),
                               QStringLiteral("BGroup"), QStringLiteral("Switch"), QStringLiteral("BSearch")})
        if (SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(key))
            dialog->setComponent(nullptr);
    // Runs after the unbinding above, because a dialog still bound would keep pointers to deleted
    // elements.
    qDeleteAll(m_owned);
    m_owned.clear();
    closeAll();
    // The batch test leaves unattended mode on. Left that way, later tests would get log lines
    // where they expect boxes.
    SMessageBox::setUnattended(false);
}

// The id is what the dialog title shows after the type name. The node belongs to m_owned, so tests
// must not delete it.
SNode3D *TestBinding::newDevice(int id)
{
    auto *node = new SNode3D(id);
    node->setPropertyType(QStringLiteral("BDevice"));
    m_owned.append(node);
    return node;
}

void TestBinding::entryIndexRange()
{
    // The largest 16-bit index, 65535, is still accepted. One more, or a negative index, gives
    // null, which the next two lines check.
    std::unique_ptr<SModVariableEntry> top(SModVariableEntry::create(QStringLiteral("K"), QStringLiteral("v"), 65535));
    QVERIFY(top);
    QVERIFY(!SModVariableEntry::create(QStringLiteral("K"), QStringLiteral("v"), 65536));
    QVERIFY(!SModVariableEntry::create(QStringLiteral("K"), QStringLiteral("v"), -1));

    // An index past the range is refused, never folded onto index 0.
    SSDPropertyDialog *dialog = device();
    SNode3D *node = newDevice(1);
    dialog->setComponent(node);
    // Built with the constructor, which does not refuse the index as create does, so the dialog
    // has to refuse it. Cut to 16 bits, 65536 would become 0, which is why index 0 is checked as
    // well.
    dialog->valueChanged(variableOf(dialog, "NUM"), new SModVariableEntry(QStringLiteral("NUM"), QStringLiteral("8"), 65536));
    // No pending value reads as a null string, which compares equal to QString().
    QCOMPARE(dialog->page()->pendingValue(node, QStringLiteral("NUM"), 0), QString());
    QCOMPARE(dialog->page()->pendingValue(node, QStringLiteral("NUM"), 65536), QString());
}

// Each row gives a condition, the result expected and the text shown to the user, where a resolved
// reference is replaced by its value inside the brackets. CH has three elements, c0, c1 and c2,
// made by the test function.
void TestBinding::conditions_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("stored"); // KEY=value pairs the device stores, ";" apart
    QTest::addColumn<int>("index");      // array index of the evaluated parameter
    QTest::addColumn<bool>("holds");
    QTest::addColumn<QString>("shown");

    // Nothing is stored, so [NUM] takes the catalogue default 5: the text becomes "[5] == 5" and
    // holds.
    QTest::newRow("default through the effective value") << "[NUM] == 5" << "" << 0 << true << "[5] == 5";
    QTest::newRow("default fails") << "[NUM] == 6" << "" << 0 << false << "[5] == 6";
    // The stored 7 wins over the default 5; with the default, 5 > 6 would fail.
    QTest::newRow("stored value") << "[NUM] > 6" << "NUM=7" << 0 << true << "[7] > 6";
    QTest::newRow("hyphen in text and quotes") << "[MAC-PROTOCOL] == 'MAC-802.11'" << "" << 0 << true
                                               << "[MAC-802.11] == 'MAC-802.11'";
    // The default "1S" is compared as a number of nanoseconds, 1 second being 1000000000, and the
    // shown text has the converted number too.
    QTest::newRow("time in nanoseconds") << "[TIMER] == 1000000000" << "" << 0 << true << "[1000000000] == 1000000000";
    QTest::newRow("negative number stays a number") << "[NEG] == -1" << "" << 0 << true << "[-1] == -1";
    // The minus of the literal must survive next to the operator: 5 - 6 is -1, so the condition
    // holds.
    QTest::newRow("negative literal in arithmetic") << "[NUM] - 6 == -1" << "" << 0 << true << "[5] - 6 == -1";
    // The reference becomes the value of element 2, while its index stays in the shown text:
    // [CH(2)] turns into [c2(2)].
    QTest::newRow("indexed reference") << "[CH(2)] == 'c2'" << "" << 0 << true << "[c2(2)] == 'c2'";
    // CH has indices 0 to 2. Index 7 is a known name without a value, so the condition fails and
    // the reference stays as written.
    QTest::newRow("missing index fails") << "[CH(7)] == 'c2'" << "" << 0 << false << "[CH(7)] == 'c2'";
    // "respective" stands for the index of the evaluated parameter, here 1, so the value read is
    // c1.
    QTest::newRow("respective") << "[CH(respective)] == 'c1'" << "" << 1 << true << "[c1(respective)] == 'c1'";
    QTest::newRow("this.value") << "this.value == 5" << "" << 0 << true << "[5] == 5";
    // The index is put in as a bare number without brackets, unlike a value.
    QTest::newRow("this.index") << "this.index == 1" << "" << 1 << true << "1 == 1";
    // The opposite of a missing index: a name no dialog knows cannot be judged, so the condition
    // counts as holding.
    QTest::newRow("unresolved name holds") << "[NOT-IN-CATALOGUE] == 3" << "" << 0 << true << "[NOT-IN-CATALOGUE] == 3";
    // Of c0, c1 and c2 one equals c2, so "any" holds here and "all" fails in the next row.
    QTest::newRow("anyEqualsTo") << "scriptInterface.anyEqualsTo('CH', 'c2')" << "" << 0 << true
                                 << "scriptInterface.anyEqualsTo('CH', 'c2')";
    QTest::newRow("allEqualsTo") << "scriptInterface.allEqualsTo('CH', 'c2')" << "" << 0 << false
                                 << "scriptInterface.allEqualsTo('CH', 'c2')";
    // ZZ is not in the catalogue, so no variable has it; the answer comes from the value stored on
    // the element.
    QTest::newRow("allEqualsTo asks the element without parameters")
        << "scriptInterface.allEqualsTo('ZZ', 'yes')" << "ZZ=yes" << 0 << true
        << "scriptInterface.allEqualsTo('ZZ', 'yes')";
    // The value of the assignment is 1, which counts as true. The row after this one depends on it
    // having run first: it looks for the name left behind.
    QTest::newRow("a script that assigns leaves nothing behind") << "leaked = 1" << "" << 0 << true << "leaked = 1";
    QTest::newRow("and the next one does not see it") << "typeof leaked == 'undefined'" << "" << 0 << true
                                                        << "typeof leaked == 'undefined'";
}

// Binds a device with the row's stored values, gives it the CH array, and evaluates the condition
// as parameter NUM at the row's index.
void TestBinding::conditions()
{
    QFETCH(QString, condition);
    QFETCH(QString, stored);
    QFETCH(int, index);
    QFETCH(bool, holds);
    QFETCH(QString, shown);

    SSDPropertyDialog *dialog = device();
    SNode3D *node = newDevice(3);
    // Stored before the binding below, so that the dialog takes these values and not the defaults.
    // Everything after the first "=" is the value, so "NUM=7" stores 7 under NUM.
    for (const QString &pair : stored.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        node->addVariable(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    dialog->setComponent(node);
    // Three elements of an array keyword, as the array editor makes them.
    QDomDocument document;
    document.setContent(QByteArray("<variable key=\"CH\" name=\"Channel\" default=\"c[array_index]\"/>"));
    QList<SVariable *> made;
    // The CH variables stay on the cached page after the first row, so they are made once; later
    // rows only attach them to the new node in the loop below.
    if (!variableOf(dialog, "CH"))
        for (int i = 0; i < 3; ++i)
            dialog->page()->createVariable(document.documentElement(), nullptr, &made, node, i, false);
    // The element stores them as well: a reference to a keyword the element
    // does not store reads the effective value instead, here the default
    // "c[array_index]", which is not resolved inside a longer text.
    for (SVariable *channel : *dialog->page()->variablesOfKey(QStringLiteral("CH"))) {
        channel->setComponent(node);
        channel->setValue(QStringLiteral("c%1").arg(channel->arrayIndex()));
        node->addVariable(QStringLiteral("CH"), channel->value(), channel->arrayIndex());
    }

    SVariable *evaluated = variableOf(dialog, "NUM");
    // NUM plays the part of an array element: this.index and "respective" read the index set here.
    // It is put back to 0 at the end, because later tests use the same variable.
    evaluated->setArrayIndex(index);
    KelioTest::BoxRecorder boxes;
    QString text;
    QCOMPARE(evaluated->evaluateCondition(condition, &text), holds);
    QCOMPARE(text, shown);
    // A valid condition shows no box, whether it holds or fails.
    QVERIFY(boxes.boxes().isEmpty());
    evaluated->setArrayIndex(0);
}

void TestBinding::conditionOwnerAndVisibility()
{
    SPropertyDialogRegistry *registry = SPropertyDialogRegistry::instance();
    // Getting the dialog here makes sure that the owner of NODEKEY exists before an interface
    // condition asks for it.
    QVERIFY(registry->getPropertyDialog(QStringLiteral("BNode")));
    SSDPropertyDialog *interfaces = registry->getPropertyDialog(QStringLiteral("BInterface"));
    auto *node = new SNode3D(4);
    node->setPropertyType(QStringLiteral("BNode"));
    m_owned.append(node);
    auto *interface = new SInterface(node, 0);
    interface->setPropertyType(QStringLiteral("BInterface"));
    interfaces->setComponent(interface);
    SVariable *ifKey = variableOf(interfaces, "IFKEY");

    // NODEKEY is not an interface key: the node's dialog owns it, and the
    // interface reads the node's value.
    QVERIFY(!ifKey->checkRequires());
    // Stored on the node while the interface stays bound: the next check reads the node's current
    // value, so 9 == 9 holds without rebinding.
    node->addVariable(QStringLiteral("NODEKEY"), QStringLiteral("9"));
    QVERIFY(ifKey->checkRequires());

    // "this.index ==" decides visibility without a script.
    QDomDocument document;
    document.setContent(QByteArray("<variable key=\"V\" visibilityrequires=\"this.index == 0\" invisible=\"Other, BInterface\"/>"));
    // A variable outside any page, described and attached by hand. Its "invisible" list names the
    // interface's own type, so being visible at index 0 shows that the index condition is asked
    // before the list.
    SVariable shortcut;
    shortcut.setDescription(document.documentElement());
    shortcut.setComponent(interface);
    QVERIFY(shortcut.isVisible());
    shortcut.setArrayIndex(1);
    QVERIFY(!shortcut.isVisible());
    // Without the shortcut the invisible list decides.
    document.setContent(QByteArray("<variable key=\"V\" invisible=\"Other , binterface\"/>"));
    // The list entry " binterface" matches the type BInterface: blanks around the commas and
    // letter case do not count.
    SVariable listed;
    listed.setDescription(document.documentElement());
    QVERIFY(listed.isVisible()); // no element: visible
    listed.setComponent(interface);
    QVERIFY(!listed.isVisible());
    interfaces->setComponent(nullptr);
}

// A condition that cannot be parsed counts as holding, so a faulty catalogue entry does not lock a
// parameter. The message goes to a warning box, or to the error log when the program runs
// unattended.
void TestBinding::invalidExpressionInBatchGoesToLog()
{
    SSDPropertyDialog *dialog = device();
    SNode3D *node = newDevice(5);
    dialog->setComponent(node);
    SVariable *number = variableOf(dialog, "NUM");
    {
        // This recorder lives in a block of its own, so it is gone before the second one starts
        // for the unattended part.
        KelioTest::BoxRecorder boxes;
        QVERIFY(number->evaluateCondition(QStringLiteral("([NUM] == 5")));
        // The message shows the condition with the names but without their brackets: "([NUM] == 5"
        // becomes "(NUM == 5", not the value 5.
        QCOMPARE(boxTexts(boxes), QStringList{QStringLiteral("Invalid expression: (NUM == 5")});
        QCOMPARE(boxes.boxes().first().icon, QMessageBox::Warning);
    }
    SMessageBox::setUnattended(true);
    S3DGui *gui = SVisualizerApp::instance()->gui();
    QVERIFY(gui);
    KelioTest::BoxRecorder boxes;
    // The quote is never closed, so this is invalid as well and again counts as holding, this time
    // with no box.
    QVERIFY(number->evaluateCondition(QStringLiteral("'open == 1")));
    QVERIFY(boxes.boxes().isEmpty());
    QVERIFY(gui->errorLogMessages().contains(QStringLiteral("Invalid expression: 'open == 1")));
}

// A condition script that does not end is stopped, counts as holding and leaves a line in the
// error log.
void TestBinding::endlessConditionIsInterrupted()
{
    SSDPropertyDialog *dialog = device();
    SNode3D *node = newDevice(6);
    dialog->setComponent(node);
    SVariable *number = variableOf(dialog, "NUM");
    S3DGui *gui = SVisualizerApp::instance()->gui();
    QVERIFY(gui);
    // A quick evaluation first leaves the watchdog waiting for its deadline:
    // the endless one that follows must still be stopped at its own.
    QVERIFY(number->evaluateCondition(QStringLiteral("[NUM] == [NUM]")));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(number->evaluateCondition(QStringLiteral("(function () { for (;;) {} })()")));
    // A generous bound for slow machines: it tells a stopped script from an endless one and does
    // not measure the deadline itself.
    QVERIFY(timer.elapsed() < 30000);
    bool logged = false;
    for (const QString &message : gui->errorLogMessages())
        logged = logged || message.contains(QStringLiteral("it ran too long"));
    QVERIFY(logged);
    // The engine is usable again afterwards.
    QVERIFY(!number->evaluateCondition(QStringLiteral("1 == 2")));
}

// The title depends on the kind of element bound: type name and id for a device, nothing added for
// an application, the group's name for a group level, and all members for a group of devices.
void TestBinding::bindingTitles()
{
    SSDPropertyDialog *dialog = device();
    SNode3D *node = newDevice(12);
    dialog->setComponent(node);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Default Device (%1 12)").arg(node->typeName()));
    QVERIFY(!dialog->applyButton()->isEnabled());
    QCOMPARE(dialog->page()->tabWidget()->currentIndex(), 0);
    QCOMPARE(variableOf(dialog, "NUM")->value(), QStringLiteral("5"));
    QCOMPARE(variableOf(dialog, "NUM")->colour(), QColor(0, 0, 0));

    SPropertyDialogRegistry *registry = SPropertyDialogRegistry::instance();
    SSDPropertyDialog *application = registry->getPropertyDialog(QStringLiteral("BApp"));
    // On the stack, so the dialog must be unbound before this function ends; the same goes for the
    // group data and the second device below.
    SNode3D app;
    app.setType(SComponentKind::Application);
    app.setPropertyType(QStringLiteral("BApp"));
    application->setComponent(&app);
    QCOMPARE(application->windowTitle(), QStringLiteral("Super Application"));
    application->setComponent(nullptr);

    SSDPropertyDialog *group = registry->getPropertyDialog(QStringLiteral("BGroup"));
    SGroupData data;
    data.setPropertyType(QStringLiteral("BGroup"));
    data.setName(QStringLiteral("Team"));
    data.setGroupIndex(2);
    // Stored at index 2, the same as the group index. Reading at index 0 would show the default
    // "g" instead.
    data.addVariable(QStringLiteral("GVAL"), QStringLiteral("at two"), 2);
    group->setComponent(&data);
    QCOMPARE(group->windowTitle(), QStringLiteral("Group Level(Team)"));
    // A group level reads its parameters at its group's index.
    QCOMPARE(variableOf(group, "GVAL")->value(), QStringLiteral("at two"));
    group->setComponent(nullptr);

    SNode3D other(13);
    other.setPropertyType(QStringLiteral("BDevice"));
    // Two elements make a group binding: the title starts with "Group" and lists the members in
    // the order given.
    dialog->setComponents({node, &other});
    QCOMPARE(dialog->windowTitle(),
             QStringLiteral("Group Default Device (%1 12, %1 13)").arg(node->typeName()));
    dialog->setComponent(nullptr);
}

// Members whose values agree show that value in black; members that differ show an empty value in
// red until a common value is written.
void TestBinding::groupBindingValues()
{
    SSDPropertyDialog *dialog = device();
    SNode3D *a = newDevice(21);
    SNode3D *b = newDevice(22);
    a->addVariable(QStringLiteral("MAC-PROTOCOL"), QStringLiteral("mac-x"));
    b->addVariable(QStringLiteral("MAC-PROTOCOL"), QStringLiteral("MAC-X"));
    a->addVariable(QStringLiteral("NUM"), QStringLiteral("1"));
    b->addVariable(QStringLiteral("NUM"), QStringLiteral("2"));
    a->addVariable(QStringLiteral("HOST"), QStringLiteral("h"));
    b->addVariable(QStringLiteral("HOST"), QStringLiteral("h"));
    dialog->setComponents({a, b});
    QVERIFY(dialog->page()->groupEditor());
    // Letter case is ignored; the first element's text is shown.
    QCOMPARE(variableOf(dialog, "MAC-PROTOCOL")->value(), QStringLiteral("mac-x"));
    QCOMPARE(variableOf(dialog, "MAC-PROTOCOL")->colour(), QColor(0, 0, 0));
    // The two devices store 1 and 2, so there is no common value to show.
    QCOMPARE(variableOf(dialog, "NUM")->value(), QString());
    QCOMPARE(variableOf(dialog, "NUM")->colour(), QColor(255, 0, 0));
    // Their labels show the same colours, rows apart, on the label background.
    for (const char *key : {"MAC-PROTOCOL", "NUM", "HOST"}) {
        QTableWidgetItem *label = variableOf(dialog, key)->labelItem();
        QVERIFY2(label, key);
        QCOMPARE(label->foreground().color(), variableOf(dialog, key)->colour());
        QCOMPARE(label->background().color(), QColor(236, 233, 216));
    }

    // Group writing: every member is asked and gets its own copy.
    dialog->valueChanged(variableOf(dialog, "NUM"), new SModVariableEntry(QStringLiteral("NUM"), QStringLiteral("9"), 0));
    // validateForApply writes the pending edits when all checks pass. Both members store a HOST,
    // so the required row does not stop it.
    QVERIFY(dialog->page()->validateForApply());
    QString value;
    QVERIFY(a->getVariable(QStringLiteral("NUM"), 0, value) && value == QLatin1String("9"));
    QVERIFY(b->getVariable(QStringLiteral("NUM"), 0, value) && value == QLatin1String("9"));
    // Both members now hold 9, so the red that marked the difference is gone.
    QCOMPARE(variableOf(dialog, "NUM")->colour(), QColor(0, 0, 0));

    // A single binding afterwards is a plain page again.
    dialog->setComponent(a);
    QVERIFY(!dialog->page()->groupEditor());
    QVERIFY(!dialog->page()->groupCompList());
}

// Edits are held per element, key and index until Apply. A later edit of the same key and index
// replaces the earlier one, and rebinding drops them.
void TestBinding::pendingEdits()
{
    SSDPropertyDialog *dialog = device();
    SNode3D *node = newDevice(31);
    dialog->setComponent(node);
    SSDPropertyDialogWidget *page = dialog->page();
    SVariable *number = variableOf(dialog, "NUM");
    QSignalSpy modified(page, &SSDPropertyDialogWidget::valueModified);

    dialog->valueChanged(number, new SModVariableEntry(QStringLiteral("NUM"), QStringLiteral("6"), 0));
    dialog->valueChanged(number, new SModVariableEntry(QStringLiteral("NUM"), QStringLiteral("7"), 0));
    dialog->valueChanged(number, new SModVariableEntry(QStringLiteral("NUM"), QStringLiteral("8"), 1));
    const QList<SModVariableEntry *> *entries = page->pendingEntries(node);
    QVERIFY(entries);
    // Three edits leave two entries: index 0 went from 6 to 7 in one entry, and index 1 has its
    // own with 8. Only NUM is counted, because the required placeholder of HOST is in the list
    // too.
    QCOMPARE(std::count_if(entries->begin(), entries->end(),
                           [](const SModVariableEntry *e) { return e->keyword == QLatin1String("NUM"); }),
             2);
    QCOMPARE(page->pendingValue(node, QStringLiteral("NUM"), 0), QStringLiteral("7"));
    QCOMPARE(page->pendingValue(node, QStringLiteral("NUM"), 1), QStringLiteral("8"));
    QCOMPARE(page->pendingValue(node, QStringLiteral("NUM"), 2), QString());
    QVERIFY(dialog->applyButton()->isEnabled());
    // The signal comes once per edit, also for the one that replaced an earlier value.
    QCOMPARE(modified.count(), 3);
    // Nothing reaches the element before Apply.
    QVERIFY(!node->hasVariable(QStringLiteral("NUM")));
    // A parameter with only a pending value is not "set" for a device.
    QVERIFY(!page->isParameterSet(number, node));

    // Edits after a take-back land on the entries still pending, and a
    // taken key gets a new entry of its own.
    SModVariableEntry *first = *std::find_if(entries->begin(), entries->end(), [](const SModVariableEntry *e) {
        return e->keyword == QLatin1String("NUM") && e->index == 0;
    });
    // The list behind "entries" is the page's own and not a copy, so the count below sees this
    // removal. The entry must not be used after it is taken back.
    page->revertChange(first);
    dialog->valueChanged(number, new SModVariableEntry(QStringLiteral("NUM"), QStringLiteral("9"), 1));
    // The edit of index 1 just before must change the entry of index 1 and not bring index 0 back.
    QCOMPARE(page->pendingValue(node, QStringLiteral("NUM"), 0), QString());
    dialog->valueChanged(number, new SModVariableEntry(QStringLiteral("NUM"), QStringLiteral("5"), 0));
    QCOMPARE(std::count_if(entries->begin(), entries->end(),
                           [](const SModVariableEntry *e) { return e->keyword == QLatin1String("NUM"); }),
             2);
    QCOMPARE(page->pendingValue(node, QStringLiteral("NUM"), 0), QStringLiteral("5"));
    QCOMPARE(page->pendingValue(node, QStringLiteral("NUM"), 1), QStringLiteral("9"));

    // Return in the search field searches and goes no further: passed on,
    // the dialog would take it for its default button, Apply.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(page->searchLineEdit(), &enter);
    // An accepted key event is not passed on to the parent widgets, so the dialog does not see
    // Return. Apply still being enabled confirms that nothing was applied.
    QVERIFY(enter.isAccepted());
    QVERIFY(dialog->applyButton()->isEnabled());

    // Rebinding starts a clean table (the required placeholder of HOST is
    // reported again by its editor).
    dialog->setComponent(node);
    QCOMPARE(page->pendingValue(node, QStringLiteral("NUM"), 0), QString());
    QVERIFY(!dialog->applyButton()->isEnabled());
}

// The coordinate system may change as long as the scenario is empty. With an element placed, the
// edit is refused with a box, leaves no pending entry and the editor goes back to the stored
// value.
void TestBinding::keywordRules()
{
    SSDPropertyDialog *dialog = device();
    SNode3D *node = newDevice(41);
    dialog->setComponent(node);
    SSDPropertyDialogWidget *page = dialog->page();
    SVariable *system = variableOf(dialog, "COORDINATE-SYSTEM");
    KelioTest::BoxRecorder boxes;

    // An empty scenario takes a new coordinate system.
    dialog->valueChanged(system, new SModVariableEntry(QStringLiteral("COORDINATE-SYSTEM"), QStringLiteral("LATLONALT"), 0));
    QCOMPARE(page->pendingValue(node, QStringLiteral("COORDINATE-SYSTEM"), 0), QStringLiteral("LATLONALT"));
    QVERIFY(boxes.boxes().isEmpty());

    // Once an element is placed the change is refused and never pending.
    dialog->setComponent(node);
    // This node goes into the scenario itself and not into m_owned: what counts for the rule is an
    // element on the canvas.
    auto *placed = new SNode3D(0, m_scenario->rootHierarchy());
    m_scenario->addNode(placed);
    dialog->valueChanged(system, new SModVariableEntry(QStringLiteral("COORDINATE-SYSTEM"), QStringLiteral("LATLONALT"), 0));
    QCOMPARE(boxTexts(boxes), QStringList{QStringLiteral("Cannot change coordinate system after objects have been "
                                                         "placed on the canvas.")});
    QCOMPARE(boxes.boxes().first().icon, QMessageBox::Critical);
    QCOMPARE(page->pendingValue(node, QStringLiteral("COORDINATE-SYSTEM"), 0), QString());
    // The refused edit was the only one since the rebinding, so Apply must stay off.
    QVERIFY(!dialog->applyButton()->isEnabled());
    // The editor shows the stored value again (none stored: empty).
    auto *editor = qobject_cast<SSDCustomTextPropEditor *>(system->editor());
    QVERIFY(editor);
    QCOMPARE(editor->lineEdit()->text(), QString());
}

void TestBinding::duplicatePortIdentifier_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    QTest::newRow("same number as another port") << QStringLiteral("1") << true;
    QTest::newRow("leading zero names the same port") << QStringLiteral("01") << true;
    QTest::newRow("free number") << QStringLiteral("3") << false;
}

// Types an identifier for the second of two ports. The ports are numbered in the order they are
// added, so the first has 1 and the second 2, and "1" or "01" collides while "3" is free.
void TestBinding::duplicatePortIdentifier()
{
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("Switch"));
    QVERIFY(dialog);
    auto *aSwitch = new SSwitch3D(51);
    aSwitch->setPropertyType(QStringLiteral("Switch"));
    m_owned.append(aSwitch);
    auto *first = new SSwitchPort;
    auto *second = new SSwitchPort;
    aSwitch->addPort(first);
    aSwitch->addPort(second);
    dialog->setComponent(aSwitch);
    // Each port has its own set of variables, looked up by the port. The plain key lookup of the
    // page does not say which port a variable belongs to.
    const auto *keys = dialog->page()->subComponentVariables(second);
    QVERIFY(keys && !keys->value(QStringLiteral("SWITCH-PORT-IDENTIFIER")).isEmpty());
    SVariable *identifier = keys->value(QStringLiteral("SWITCH-PORT-IDENTIFIER")).first();
    QString own;
    second->getVariable(QStringLiteral("SWITCH-PORT-IDENTIFIER"), 0, own);
    // Confirms the numbering the data rows rely on.
    QCOMPARE(own, QStringLiteral("2"));

    KelioTest::BoxRecorder boxes;
    dialog->valueChanged(identifier, new SModVariableEntry(QStringLiteral("SWITCH-PORT-IDENTIFIER"), typed, 0));
    // Asked for the port, not the switch: an edit on a port's page is pending for the port itself.
    const QString pending = dialog->page()->pendingValue(second, QStringLiteral("SWITCH-PORT-IDENTIFIER"), 0);
    if (refused) {
        QCOMPARE(boxTexts(boxes), QStringList{QStringLiteral("Duplicate port identifier")});
        QCOMPARE(pending, QString());
    } else {
        QVERIFY(boxes.boxes().isEmpty());
        // The accepted value stays pending as typed.
        QCOMPARE(pending, typed);
    }
    dialog->setComponent(nullptr);
}

// LIMITED requires "this.value < [NUM]". The steps change the variables directly and call
// validateValue by hand, so each check sees just the values set here.
void TestBinding::validateValueTakesBack()
{
    SSDPropertyDialog *dialog = device();
    SNode3D *node = newDevice(51);
    // Conditions read the dialog's values of the keywords the element
    // stores, and the effective value of the others.
    node->addVariable(QStringLiteral("NUM"), QStringLiteral("5"));
    node->addVariable(QStringLiteral("LIMITED"), QStringLiteral("3"));
    dialog->setComponent(node);
    SVariable *limited = variableOf(dialog, "LIMITED");
    KelioTest::BoxRecorder boxes;

    // A value condition ("this.value ...") passes here; Apply checks it.
    limited->setValue(QStringLiteral("9"));
    // 9 < 5 is false, yet the value stays, because a condition on the value itself is left for
    // Apply to judge.
    limited->validateValue();
    QCOMPARE(limited->value(), QStringLiteral("9"));

    // NUM has LIMITED as dependent; LIMITED's failing condition is a value
    // condition, so NUM's change is taken back only because NUM has no
    // condition of its own: first to the default, later to the last value
    // that passed.
    SVariable *number = variableOf(dialog, "NUM");
    QVERIFY(number->dependents() && number->dependents()->contains(limited));
    limited->setValue(QStringLiteral("1"));
    number->setValue(QStringLiteral("0"));
    // LIMITED is 1, so a NUM of 0 would need 1 < 0. No NUM has passed a check yet, so the value
    // falls back to the default 5.
    number->validateValue();
    QCOMPARE(number->value(), QStringLiteral("5"));
    QVERIFY(boxes.boxes().isEmpty()); // the dependent's value condition shows no box here
    number->setValue(QStringLiteral("4"));
    // 1 < 4 holds, so 4 is kept and remembered as the last valid value.
    number->validateValue();
    QCOMPARE(number->value(), QStringLiteral("4"));
    QCOMPARE(number->lastValidValue(), QStringLiteral("4"));
    number->setValue(QStringLiteral("1"));
    // 1 < 1 fails. This time there is a remembered value, so NUM returns to 4 and not to the
    // default.
    number->validateValue();
    QCOMPARE(number->value(), QStringLiteral("4"));
}

// Runs the three ways out of the dialog on one node: Apply writes and keeps it open, OK writes and
// closes, Cancel drops the edits. The scenario's modified mark is cleared before each check that
// depends on it.
void TestBinding::applyOkCancel()
{
    SSDPropertyDialog *dialog = device();
    SNode3D *node = newDevice(61);
    // HOST is required and has no usable default; without a stored value Apply would stop at it.
    node->addVariable(QStringLiteral("HOST"), QStringLiteral("h"));
    dialog->setComponent(node);
    KelioTest::BoxRecorder boxes;

    dialog->valueChanged(variableOf(dialog, "NUM"), new SModVariableEntry(QStringLiteral("NUM"), QStringLiteral("6"), 0));
    m_scenario->setModified(false);
    dialog->slotApplyButtonClicked();
    QVERIFY(boxes.boxes().isEmpty());
    QString value;
    QVERIFY(node->getVariable(QStringLiteral("NUM"), 0, value) && value == QLatin1String("6"));
    QVERIFY(!dialog->applyButton()->isEnabled());
    QVERIFY(m_scenario->isModified());
    // Apply removes the element's whole pending list, so null is returned and not an empty list.
    QVERIFY(!dialog->page()->pendingEntries(node));

    // OK straight after Apply does not mark the scenario again.
    m_scenario->setModified(false);
    QSignalSpy accepted(dialog, &QDialog::accepted);
    dialog->slotOkButtonClicked();
    QCOMPARE(accepted.count(), 1);
    // With nothing pending, OK only closes the dialog, so the mark cleared above stays off.
    QVERIFY(!m_scenario->isModified());
    // The cached dialog starts clean for the next element.
    QCOMPARE(variableOf(dialog, "NUM")->value(), QStringLiteral("5"));

    // OK after an edit does.
    dialog->setComponent(node);
    dialog->valueChanged(variableOf(dialog, "NUM"), new SModVariableEntry(QStringLiteral("NUM"), QStringLiteral("4"), 0));
    dialog->slotOkButtonClicked();
    QVERIFY(m_scenario->isModified());

    // Cancel: defaults and black again, pending AS numbers given back; the
    // element keeps what it had.
    dialog->setComponent(node);
    SVariable *as = variableOf(dialog, "AS");
    dialog->valueChanged(as, new SModVariableEntry(QStringLiteral("AS"), QStringLiteral("7"), 0));
    // Set by hand so that the return to black after Cancel can be seen.
    variableOf(dialog, "NUM")->setColour(Qt::red);
    QSignalSpy rejected(dialog, &QDialog::rejected);
    dialog->close(); // the title-bar close is Cancel
    QCOMPARE(rejected.count(), 1);
    QCOMPARE(as->value(), QStringLiteral("0"));
    QCOMPARE(variableOf(dialog, "NUM")->colour(), QColor(0, 0, 0));
    // The pending 7 was never stored, so Cancel gives the number back to the scenario, which hands
    // it out next.
    QCOMPARE(m_scenario->nextFreeAsId(), 7);
    QVERIFY(!node->hasVariable(QStringLiteral("AS")));

    // A pending AS of 0 releases nothing.
    dialog->setComponent(node);
    dialog->valueChanged(as, new SModVariableEntry(QStringLiteral("AS"), QStringLiteral("0"), 0));
    dialog->slotCancelButtonClicked();
    // The call above took 7, so getting it again here would mean that cancelling a pending 0 had
    // released a number.
    QVERIFY(m_scenario->nextFreeAsId() != 7);
}

// Apply and OK bring the multicast memberships of the element's scenario in
// line with the node parameters just changed, with the editor closed.
void TestBinding::applyRefreshesMulticast()
{
    // These two nodes belong to the scenario and are taken out again at the end; they are not in
    // m_owned.
    SNode3D *a = KelioTest::addDevice(m_scenario);
    SNode3D *b = KelioTest::addDevice(m_scenario);
    m_scenario->configGlobal()->addVariable(QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("IP"), 0);
    QVERIFY(KelioTest::joinWithLink(m_scenario, a, b));
    auto *editor = new SMulticast;
    m_scenario->setMulticastEditor(editor);
    const QString id = QString::number(a->id());
    SMulticastGroupTable table;
    // The membership starts with IGMP version 2, a join time of 1 and a leave time of 5.
    table.insert(QStringLiteral("225.000.000.001"),
                 {SMulticastMembership(1, 5, id, QStringLiteral("All Interfaces"), QStringLiteral("seconds"),
                                       QStringLiteral("seconds"), QStringLiteral("2"),
                                       QStringLiteral("Select Filter Mode"), QString())});
    m_scenario->setMulticastGroupTable(table);
    KelioTest::BoxRecorder boxes;
    const QString warning = QStringLiteral("IGMP Version for node [%1] will be changed in the multicast Editor.").arg(id);
    // Apply first, then OK. The node's version goes from 2 to 3 in the first round and back to 2
    // in the second, so each round finds a difference from the table and warns once.
    for (const bool ok : {false, true}) {
        // The version is stored on the node directly. The edit made in the dialog is to HOST, with
        // a new text each round, so that Apply and OK have something to write.
        a->addVariable(QStringLiteral("IGMP-VERSION"), ok ? QStringLiteral("2") : QStringLiteral("3"), 0);
        a->addVariable(QStringLiteral("HOST"), QStringLiteral("h"));
        SSDPropertyDialog *dialog = device();
        dialog->setComponent(a);
        dialog->valueChanged(variableOf(dialog, "HOST"),
                             new SModVariableEntry(QStringLiteral("HOST"), ok ? QStringLiteral("h2") : QStringLiteral("h1"), 0));
        if (ok)
            dialog->slotOkButtonClicked();
        else
            dialog->slotApplyButtonClicked();
        QCOMPARE(boxTexts(boxes), QStringList{warning});
        const SMulticastMembership m = m_scenario->multicastGroupTable()->value(QStringLiteral("225.000.000.001")).first();
        QCOMPARE(m.igmpVersion, ok ? QStringLiteral("2") : QStringLiteral("3"));
        // The leave time follows the version: 0 when it becomes 3, 30 when it returns to 2. The 5
        // given at the start does not survive either change.
        QCOMPARE(m.leaveTime, ok ? 30.0 : 0.0);
        QVERIFY(!editor->isVisible());
        boxes.clear();
        // OK has already closed the dialog; after Apply it is still bound and has to be left by
        // Cancel.
        if (!ok)
            dialog->slotCancelButtonClicked();
    }
    m_scenario->setMulticastEditor(nullptr);
    m_scenario->removeNode(a);
    m_scenario->removeNode(b);
}

// Apply writes all of an element's edits or none of them. Three refusals are taken in turn: a
// missing required value, a value that breaks its own condition, and a value that breaks a
// dependent's condition.
void TestBinding::applyRefusals()
{
    SSDPropertyDialog *dialog = device();
    SNode3D *node = newDevice(71);
    // Conditions read the dialog's values of the keywords the element
    // stores, and the effective value of the others.
    node->addVariable(QStringLiteral("NUM"), QStringLiteral("5"));
    node->addVariable(QStringLiteral("LIMITED"), QStringLiteral("3"));
    dialog->setComponent(node);
    KelioTest::BoxRecorder boxes;

    // The required row: nothing pending for it, Apply stops.
    dialog->valueChanged(variableOf(dialog, "MAC-PROTOCOL"),
                         new SModVariableEntry(QStringLiteral("MAC-PROTOCOL"), QStringLiteral("MAC-X"), 0));
    QVERIFY(!dialog->page()->validateForApply());
    QCOMPARE(boxTexts(boxes), QStringList{QStringLiteral("Input value required for Host Name field.")});
    QCOMPARE(boxes.boxes().first().icon, QMessageBox::Critical);
    // The edit of MAC-PROTOCOL was valid by itself, yet it is not written because HOST stopped the
    // whole element. Apply stays enabled so that the user can correct the value and try again.
    QVERIFY(!node->hasVariable(QStringLiteral("MAC-PROTOCOL")));
    QVERIFY(dialog->applyButton()->isEnabled());

    // With the required value pending, the value condition of LIMITED
    // ("this.value < [NUM]") fails: nothing of this element is written.
    boxes.clear();
    SVariable *limited = variableOf(dialog, "LIMITED");
    dialog->valueChanged(variableOf(dialog, "HOST"), new SModVariableEntry(QStringLiteral("HOST"), QStringLiteral("h"), 0));
    dialog->valueChanged(limited, new SModVariableEntry(QStringLiteral("LIMITED"), QStringLiteral("20"), 0));
    dialog->slotApplyButtonClicked();
    // The message shows the values in place of the names: this.value is the pending 20 and [NUM]
    // the stored 5.
    QCOMPARE(boxTexts(boxes), QStringList{QStringLiteral("New value should satisfy condition: [20] < [5]")});
    // HOST's edit was valid but was held back together with LIMITED.
    QVERIFY(!node->hasVariable(QStringLiteral("HOST")));
    QVERIFY(dialog->applyButton()->isEnabled());

    // The dependent's form: NUM's change, checked before LIMITED's, breaks
    // LIMITED's value condition. A fresh binding puts NUM first.
    dialog->setComponent(node);
    boxes.clear();
    dialog->valueChanged(variableOf(dialog, "HOST"), new SModVariableEntry(QStringLiteral("HOST"), QStringLiteral("h"), 0));
    // Entered before LIMITED because the pending edits are checked in the order they were made.
    // The check of NUM sees both new values, and 2 < 1 fails.
    dialog->valueChanged(variableOf(dialog, "NUM"), new SModVariableEntry(QStringLiteral("NUM"), QStringLiteral("1"), 0));
    dialog->valueChanged(limited, new SModVariableEntry(QStringLiteral("LIMITED"), QStringLiteral("2"), 0));
    QVERIFY(!dialog->page()->validateForApply());
    // The message names the dependent parameter by its label, since the value just checked is
    // NUM's and not the one whose condition broke.
    QCOMPARE(boxTexts(boxes), QStringList{QStringLiteral("New value for Limited should satisfy condition: [2] < [1]")});
    boxes.clear();
    // Replaces the pending 1 with 9. Now 2 < 9 holds, so all three edits are written.
    dialog->valueChanged(variableOf(dialog, "NUM"), new SModVariableEntry(QStringLiteral("NUM"), QStringLiteral("9"), 0));
    QVERIFY(dialog->page()->validateForApply());
    QVERIFY(boxes.boxes().isEmpty());
    QString value;
    QVERIFY(node->getVariable(QStringLiteral("LIMITED"), 0, value) && value == QLatin1String("2"));
}

// "[optional]" stands for no condition at all, in any letter case and with blanks around it. An
// empty text is not the same and is refused.
void TestBinding::applicationConditions_data()
{
    QTest::addColumn<QString>("conditions");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("optional with blanks") << "  [optional] " << true;
    QTest::newRow("empty expression") << "" << false;
}

void TestBinding::applicationConditions()
{
    QFETCH(QString, conditions);
    QFETCH(bool, accepted);
    SSDPropertyDialogWidget *page = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("BApp"))->page();
    SNode3D app;
    app.setType(SComponentKind::Application);
    app.setPropertyType(QStringLiteral("BApp"));
    KelioTest::BoxRecorder boxes;
    // The keyword is in small letters while the catalogue has it in capitals, so the lookup must
    // not depend on letter case. The page is not bound here: the element and its entries are
    // passed in directly.
    QList<SModVariableEntry *> entries{new SModVariableEntry(QStringLiteral("conditions"), conditions, 0)};
    QCOMPARE(page->checkApplicationConditions(&app, entries), accepted);
    // The check trims the entry itself, so the text that goes on to be stored has no blanks around
    // it; this also happens when the text is refused.
    QCOMPARE(entries.first()->value, conditions.trimmed());
    if (!accepted)
        QCOMPARE(boxTexts(boxes), QStringList{QStringLiteral("Incorrect Conditions: %1").arg(conditions.trimmed())});
    // The entries were not handed to a dialog, so the test still owns them.
    qDeleteAll(entries);
}

void TestBinding::findToggleAndHighlight()
{
    SSDPropertyDialog *dialog = device();
    SNode3D *node = newDevice(81);
    dialog->setComponent(node);
    SSDPropertyDialogWidget *page = dialog->page();
    // isHidden is asked because the dialog is never shown here: isVisible would be false for the
    // bar in both states.
    QVERIFY(page->searchWidget()->isHidden());
    dialog->findAction()->trigger();
    QVERIFY(!page->searchWidget()->isHidden());
    QCOMPARE(dialog->findButton()->text(), QStringLiteral("Close Find"));
    QCOMPARE(dialog->findAction()->shortcut(), QKeySequence(QKeySequence::Find));
    dialog->findButton()->click();
    QVERIFY(page->searchWidget()->isHidden());
    QCOMPARE(dialog->findButton()->text(), QStringLiteral("Find"));

    // The named row is selected; the bar's visibility does not change.
    page->slotHighLightParameter(QStringLiteral("Timer"));
    // The highlight looks for the label as a whole, so "Timer" finds just the parameter of that
    // name.
    QCOMPARE(page->searchHits().size(), 1);
    SSDCustomTableWidgetPropEditor *table = firstTable(dialog);
    const int row = table->rowOf(variableOf(dialog, "TIMER"));
    QVERIFY(row >= 0);
    QVERIFY(table->item(row, 0)->isSelected());
    QVERIFY(page->searchWidget()->isHidden());
    page->slotHighLightParameter(QStringLiteral("Time")); // whole words: no hit
    QVERIFY(page->searchHits().isEmpty());
    QCOMPARE(page->searchLineEdit()->palette().color(QPalette::Base), QColor(200, 10, 10));

    // Binding resets the bar's text and buttons.
    page->searchLineEdit()->setText(QStringLiteral("n"));
    dialog->setComponent(node);
    QVERIFY(page->searchLineEdit()->text().isEmpty());

    // "Add To Batch" with nothing selected says so.
    KelioTest::BoxRecorder boxes;
    // The highlight above left the Timer row selected; without clearing it the button would have a
    // property to add.
    table->clearSelection();
    dialog->addToBatchButton()->click();
    QCOMPARE(boxTexts(boxes), QStringList{QStringLiteral("No property has been selected. To configure properties for "
                                                         "batch experiment, select the properties in the Property "
                                                         "column and then click the Add to Batch button.")});
}

// Opens the bar, sets both options and types last, so the hits come from one search with the final
// options. A box not labelled "Case Sensitive" takes the whole-words value.
SSDPropertyDialogWidget *TestBinding::searched(const QString &text, bool caseSensitive, bool wholeWords)
{
    SSDPropertyDialog *dialog = searchDevice();
    dialog->setComponent(newSearchDevice(90));
    SSDPropertyDialogWidget *page = dialog->page();
    page->slotOpenSearchWidget();
    // The boxes' clicks search again: set them, then type.
    for (QCheckBox *box : page->searchWidget()->findChildren<QCheckBox *>())
        box->setChecked(box->text() == QLatin1String("Case Sensitive") ? caseSensitive : wholeWords);
    page->searchLineEdit()->setText(text);
    return page;
}

// Labels and shown values are both searched, keys are not: RIP-TIMER has "IP" in its key but is no
// hit for "ip". GATED's default "ip-gate" is missing from the first row too, because its condition
// fails with the defaults.
void TestBinding::searchMatching_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("wholeWords");
    QTest::addColumn<QStringList>("hits");

    // Labels, in tab and row order; a category before its own parameters.
    QTest::newRow("label contains, any case") << "ip" << false << false
                                              << QStringList{"IP-ADDRESS", "IP", "SHIP", "[Ip Tables]", "TBL"};
    // With case kept, "ip" is found inside the label "Ship Name" and as the value of "Table Size";
    // the labels in capitals and the title "Ip Tables" drop out.
    QTest::newRow("label contains, case kept") << "ip" << true << false << QStringList{"SHIP", "TBL"};
    // Whole words means that the entire label or value must equal the text: the label "IP" and the
    // value "ip" match, "IP-ADDRESS" does not.
    QTest::newRow("label equals, any case") << "ip" << false << true << QStringList{"IP", "TBL"};
    QTest::newRow("label equals exactly") << "ip" << true << true << QStringList{"TBL"};
    // A category title can be a hit by itself; the parameter below it is listed only if its own
    // label or value matches.
    QTest::newRow("category title") << "timers" << false << true << QStringList{"[Timers]"};
    // Values, the chosen option's parameters among them.
    QTest::newRow("value contains, any case") << "30s" << false << false << QStringList{"RIP-TIMER"};
    // The stored default is "30S", so the small "s" finds nothing once case counts.
    QTest::newRow("value contains, case kept") << "30s" << true << false << QStringList{};
    QTest::newRow("value equals, any case") << "vessel (A*B)" << false << true << QStringList{"SHIP"};
    QTest::newRow("value equals exactly") << "Vessel (a*b)" << true << true << QStringList{"SHIP"};
    // A selection shows, and is found by, its chosen option's name.
    QTest::newRow("option name contains") << "vector" << false << false << QStringList{"ROUTING"};
    QTest::newRow("option name, case kept") << "vector" << true << false << QStringList{};
    QTest::newRow("option name equals") << "distance VECTOR" << false << true << QStringList{"ROUTING"};
    QTest::newRow("option name exactly") << "Distance Vector" << true << true << QStringList{"ROUTING"};
    // The selection stores BELLMANFORD but shows "Distance Vector", and the search goes by what
    // the user sees.
    QTest::newRow("option value is not shown") << "bellman" << false << false << QStringList{};
    QTest::newRow("option not chosen") << "link state" << false << false << QStringList{};
    // "Area Id" sits under the option Link State, which is not chosen, so it has no row to be
    // found in.
    QTest::newRow("under an option not chosen") << "area" << false << false << QStringList{};
    // The text is plain: no pattern, no wildcard.
    QTest::newRow("star is a star") << "a*b" << false << false << QStringList{"SHIP"};
    // Read as a wildcard, this would match "Vessel (a*b)"; as plain text it occurs nowhere.
    QTest::newRow("no wildcard") << "v*l" << false << false << QStringList{};
    QTest::newRow("no pattern") << "Vessel.*" << false << false << QStringList{};
    // An opening bracket alone would be an invalid pattern; as plain text it is found in "Vessel
    // (a*b)".
    QTest::newRow("bracket") << "(a" << false << false << QStringList{"SHIP"};
}

void TestBinding::searchMatching()
{
    QFETCH(QString, text);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, wholeWords);
    QFETCH(QStringList, hits);
    SSDPropertyDialogWidget *page = searched(text, caseSensitive, wholeWords);
    QCOMPARE(hitNames(page->searchHits()), hits);
}

// Walks the five hits for "ip" and checks the buttons, the field's colour and the current tab
// along the way.
void TestBinding::searchStepsAndColours()
{
    SSDPropertyDialogWidget *page = searched(QStringLiteral("ip"), false, false);
    // The buttons are found by the order they were made in, Previous before Next; the text check
    // below guards that order.
    auto *previous = page->searchWidget()->findChildren<QToolButton *>().at(0);
    auto *next = page->searchWidget()->findChildren<QToolButton *>().at(1);
    QCOMPARE(previous->text(), QStringLiteral("Previous"));
    QCOMPARE(page->searchHits().size(), 5);
    QVERIFY(next->isEnabled());
    // The first hit is current right after the search, so there is nothing before it.
    QVERIFY(!previous->isEnabled());
    // No wrap-around: Next stops at the last hit.
    for (int i = 0; i < 4; ++i)
        page->slotFindNext();
    QVERIFY(!next->isEnabled());
    QVERIFY(previous->isEnabled());
    // The last hit is a parameter on the tree tab: its category is current
    // and its row selected.
    QCOMPARE(page->tabWidget()->currentIndex(), 1);
    // A parameter hit in a category tree carries the tree item of its category, which is how a
    // step can make that category current.
    const SSDSearchHit last = page->searchHits().last();
    QCOMPARE(last.treeItem->treeWidget()->currentItem(), last.treeItem);

    // Nothing found: red, both steps off; found again: white.
    page->searchLineEdit()->setText(QStringLiteral("nothing like it"));
    QCOMPARE(page->searchLineEdit()->palette().color(QPalette::Base), QColor(200, 10, 10));
    QVERIFY(!next->isEnabled());
    QVERIFY(!previous->isEnabled());
    page->searchLineEdit()->setText(QStringLiteral("Mode"));
    QCOMPARE(page->searchLineEdit()->palette().color(QPalette::Base), QColor(255, 255, 255));
    QCOMPARE(hitNames(page->searchHits()), QStringList{"MODE"});
    // One hit is first and last at once, so there is no step to take.
    QVERIFY(!next->isEnabled());

    // Clearing the text keeps the hits; a step then turns everything off.
    auto boxes = page->searchWidget()->findChildren<QCheckBox *>();
    // Either option leaves "Mode" with its single hit, so it does not matter which of the two
    // boxes comes first.
    boxes.at(0)->setChecked(true);
    page->searchLineEdit()->clear();
    QCOMPARE(page->searchHits().size(), 1);
    // Stepping with an empty field does not move to the kept hit: it resets the bar, which unticks
    // the option box and turns both buttons off.
    page->slotFindNext();
    QVERIFY(!next->isEnabled());
    QVERIFY(!previous->isEnabled());
    QVERIFY(!boxes.at(0)->isChecked());

    // A disabled tab is not searched.
    page->tabWidget()->setTabEnabled(1, false);
    page->searchLineEdit()->setText(QStringLiteral("ip"));
    // The two hits on the tree tab, "[Ip Tables]" and TBL, are gone while that tab is disabled.
    QCOMPARE(hitNames(page->searchHits()), (QStringList{"IP-ADDRESS", "IP", "SHIP"}));
    // The page is cached and other tests search this tab, so it is enabled again.
    page->tabWidget()->setTabEnabled(1, true);

    // A search the overview starts opens the bar but leaves the dialog's
    // button as it was.
    SSDPropertyDialog *dialog = searchDevice();
    // Hidden directly and not through the dialog, so the Find button keeps its text and the check
    // below can tell whether the search changed it.
    page->searchWidget()->hide();
    page->searchParameter(QStringLiteral("Table Size"));
    QVERIFY(!page->searchWidget()->isHidden());
    QCOMPARE(dialog->findButton()->text(), QStringLiteral("Find"));
    QCOMPARE(hitNames(page->searchHits()), QStringList{"TBL"});
}

void TestBinding::searchFollowsConditionsAndArrays()
{
    SSDPropertyDialog *dialog = searchDevice();
    SNode3D *node = newSearchDevice(91);
    dialog->setComponent(node);
    SSDPropertyDialogWidget *page = dialog->page();
    // "requires" fails with the defaults: neither label nor value is found.
    page->slotHighLightParameter(QStringLiteral("Gated Rate"));
    QVERIFY(page->searchHits().isEmpty());
    page->searchLineEdit()->setText(QStringLiteral("ip-gate"));
    QVERIFY(page->searchHits().isEmpty());
    // It holds once the element says so.
    node->addVariable(QStringLiteral("MODE"), QStringLiteral("1"));
    // Bound again so that the page takes the new MODE: "[MODE] == 1" now reads 1 == 1 and GATED
    // becomes searchable.
    dialog->setComponent(node);
    page->slotHighLightParameter(QStringLiteral("Gated Rate"));
    QCOMPARE(hitNames(page->searchHits()), QStringList{"GATED"});

    // Array elements are searched after their array, each once.
    SVariable *channels = variableOf(dialog, "CHANNELS");
    QVERIFY(channels);
    // The elements stay with the cached variable, so they are added only when it has none; a
    // second set would double the hits.
    if (!channels->arrayElements()) {
        for (int i = 0; i < 2; ++i) {
            auto *element = new SVariable;
            element->setName(QStringLiteral("Channel Frequency [%1]").arg(i));
            element->setValue(QStringLiteral("2.4e9"));
            element->setArrayIndex(i);
            element->setArrayParent(channels);
            channels->addChild(element);
        }
    }
    page->searchLineEdit()->setText(QStringLiteral("chan"));
    // The array itself by its label "Channels", then "Channel Frequency [0]" and "Channel
    // Frequency [1]".
    QCOMPARE(page->searchHits().size(), 3);
    QCOMPARE(page->searchHits().at(0).variable, channels);
    QCOMPARE(page->searchHits().at(2).variable, channels->arrayElements()->at(1));
}

// Hits point to variables and tree items as they stood for one binding, so each way of binding
// must drop them: one element or a group through the dialog, and one element set on the page
// directly.
void TestBinding::searchHitsGoWithBinding()
{
    SSDPropertyDialog *dialog = searchDevice();
    SSDPropertyDialogWidget *page = searched(QStringLiteral("ip"), false, false);
    QVERIFY(!page->searchHits().isEmpty());
    dialog->setComponent(newSearchDevice(92));
    // The hits go at once, without waiting for a new search.
    QVERIFY(page->searchHits().isEmpty());
    // Stepping afterwards shows nothing and does not fail.
    page->slotFindNext();

    page->searchLineEdit()->setText(QStringLiteral("ip"));
    QVERIFY(!page->searchHits().isEmpty());
    dialog->setComponents(QList<SAbstractComponent *>{newSearchDevice(93), newSearchDevice(94)});
    QVERIFY(page->searchHits().isEmpty());
    page->searchLineEdit()->setText(QStringLiteral("ip"));
    QVERIFY(!page->searchHits().isEmpty());
    page->setComponent(newSearchDevice(95));
    QVERIFY(page->searchHits().isEmpty());
}

void TestBinding::searchHighlightScrollsIntoView()
{
    SSDPropertyDialog *dialog = searchDevice();
    dialog->setComponent(newSearchDevice(96));
    // Low enough that the page cannot show all its rows, so the row looked for starts out of
    // sight.
    dialog->resize(500, 160);
    dialog->show();
    // Row positions and the scroll range are settled only once the window is really shown.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto *box = qobject_cast<SSDCustomGroupBox *>(dialog->page()->tabWidget()->widget(0));
    QVERIFY(box && box->page());
    SSDCustomScrollArea *area = box->page();
    // Starts at the top, so a position above 0 afterwards comes from the highlight.
    area->verticalScrollBar()->setValue(0);
    dialog->page()->slotHighLightParameter(QStringLiteral("Channels"));
    SSDCustomTableWidgetPropEditor *table = area->tables().first();
    const int row = table->rowOf(variableOf(dialog, "CHANNELS"));
    QVERIFY(table->item(row, 0)->isSelected());
    // The page is far taller than the dialog leaves it.
    QVERIFY(area->verticalScrollBar()->maximum() > 0);
    QVERIFY(area->verticalScrollBar()->value() > 0);
    // The row stands clear of the bottom edge.
    const QRect cell = table->visualRect(table->model()->index(row, 0));
    // The cell's place is known in the table's viewport. mapTo needs an ancestor of that widget,
    // which the scroll area's viewport is, and gives the place the user sees.
    const QPoint bottom = table->viewport()->mapTo(area->viewport(), cell.bottomLeft());
    QVERIFY(bottom.y() <= area->viewport()->height());
    // The dialog is cached, so it is hidden and not left open for the tests after this one.
    dialog->hide();
}

// Type names are matched whole and without regard to letter case; a name not in the list ends up
// with the text editor. The flag matters for arrays, where it chooses between the editor in the
// page and the one launched by a button.
void TestBinding::factoryTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("embedded");
    QTest::addColumn<QString>("editor");
    const struct
    {
        const char *type;
        const char *editor;
    } rows[] = {{"Selection", "SSDCustomComboBoxPropEditor"},
                {"File", "SSDCustomFileSelectionPropEditor"},
                {"Icon", "SSDCustomIconSelectionPropEditor"},
                {"Time", "SSDCustomTimeEditPropEditor"},
                {"CheckBox", "SSDCustomCheckBoxPropEditor"},
                {"TickBox", "SSDCustomTickBoxPropEditor"},
                {"NetworkCheckBox", "SSDNetworkCheckBoxPropEditor"},
                {"Coordinates", "SSDCustomCoordinatesPropEditor"},
                {"Dotted decimal", "SSDCustomDottedDecimalPropEditor"},
                {"Fixed Multiplier", "SSDCustomFixedMultiplierPropEditor"},
                {"Integer", "SSDCustomIntegerPropEditor"},
                {"SelectionDynamic", "SSDCustomComboDynamicPropEditor"},
                {"Text", "SSDCustomTextPropEditor"},
                {"NodeList", "SSDNodeListWidgetPropEditor"},
                {"Mask", "SSDMaskPropEditor"},
                {"Fixed", "SSDCustomDoublePropEditor"},
                {"NodeRange", "SSDIntegerRangeEditor"},
                {"SlotFile", "SSDSlotFilePropEditor"},
                {"Link16GatewayFile", "SSDLink16GatewayPropEditor"},
                {"AntennaModelTable", "SSDAntennaModelPropEditor"},
                {"BsInfo", "SSDGsmBsInfoPropEditor"},
                {"ChannelRange", "SSDGsmChannelRangePropEditor"},
                {"VLANMemberSet", "SSDVlanConfigPropEditor"},
                {"NPGEditor", "SSDCustomNPGPropEditor"},
                {"Link16IPGateway", "SSDCustomLink16IPGatewayPropEditor"}};
    // Each type makes two rows, as written and in small letters, both expecting the same class.
    for (const auto &row : rows) {
        QTest::newRow(row.type) << QString::fromLatin1(row.type) << false << QString::fromLatin1(row.editor);
        QTest::newRow(qPrintable(QStringLiteral("%1 in small letters").arg(QLatin1String(row.type))))
            << QString::fromLatin1(row.type).toLower() << false << QString::fromLatin1(row.editor);
    }
    QTest::newRow("embedded array") << "Array" << true << "SSDArrayTagPropEditor";
    QTest::newRow("launched array") << "array" << false << "SSDArrayTagLaunchPropEditor";
    // The whole name decides: a match by its beginning would give the editor of "Fixed".
    QTest::newRow("Fixed is not Fixed Multiplier") << "Fixed multiplier" << false << "SSDCustomFixedMultiplierPropEditor";
    // The name is not trimmed, so a trailing blank makes it unknown.
    QTest::newRow("trailing blank") << "Integer " << false << "SSDCustomTextPropEditor";
    QTest::newRow("unknown") << "Colour" << false << "SSDCustomTextPropEditor";
    QTest::newRow("no type") << "" << false << "SSDCustomTextPropEditor";
}

// Checks the name of the class first, then a row really built from a description with that type.
// When the class is built the cell holds it; otherwise a text editor stands in and names it.
void TestBinding::factoryTypes()
{
    QFETCH(QString, type);
    QFETCH(bool, embedded);
    QFETCH(QString, editor);
    QCOMPARE(SSDCustomTableWidgetPropEditor::editorClassFor(type, embedded), editor);

    // The row gets the text editor, which names the class it stands in for.
    QDomDocument document;
    // "TRUE" in capitals must switch embedding on, while "no" leaves it off.
    document.setContent(QStringLiteral("<variable key=\"K\" name=\"Kind\" type=\"%1\" embeddedarray=\"%2\"/>")
                            .arg(type, embedded ? QStringLiteral("TRUE") : QStringLiteral("no")));
    SVariable variable;
    variable.setDescription(document.documentElement());
    variable.setName(QStringLiteral("Kind"));
    SSDCustomTableWidgetPropEditor table;
    // createEditor fills an existing row, so the row has to be there first.
    table.setRowCount(1);
    table.createEditor(&variable, 0);
    // A row whose editor is built gets that editor itself.
    if (SSDCustomTableWidgetPropEditor::isEditorClassBuilt(editor)) {
        QVERIFY(table.cellWidget(0, 1));
        // The exact class name is compared, which a cast would not do: a cast also accepts a
        // derived class.
        QCOMPARE(QString::fromLatin1(table.cellWidget(0, 1)->metaObject()->className()), editor);
        // A selection knows its table and its label as first made.
        if (auto *selection = qobject_cast<SSDCustomComboBoxPropEditor *>(table.cellWidget(0, 1))) {
            QCOMPARE(selection->table(), &table);
            QCOMPARE(selection->actualText(), QStringLiteral("Kind"));
        }
        if (auto *array = qobject_cast<SSDArrayTagPropEditor *>(table.cellWidget(0, 1))) {
            QCOMPARE(array->table(), &table);
            QCOMPARE(array->rowName(), QStringLiteral("Kind"));
            QCOMPARE(array->descriptionNode(), QDomNode(variable.element()));
        }
        return;
    }
    auto *shown = qobject_cast<SSDCustomTextPropEditor *>(table.cellWidget(0, 1));
    QVERIFY(shown);
    // A text editor that is there in its own right stands in for nothing and returns an empty
    // name.
    QCOMPARE(shown->standsInFor(), editor == QLatin1String("SSDCustomTextPropEditor") ? QString() : editor);
}

// Goes through what the table does with a row: indenting, options, required values, validators,
// disabled cells, selection order and hidden rows. The table is rebuilt after each change made
// directly on a variable, because that change alone does not alter the rows.
void TestBinding::tableRows()
{
    SSDPropertyDialog *dialog = device();
    SNode3D *node = newSearchDevice(91);
    dialog->setComponent(node);
    SSDCustomTableWidgetPropEditor *table = firstTable(dialog);
    QVERIFY(table);

    // Labels: five blanks per level, five more without a marker.
    SVariable *number = variableOf(dialog, "NUM");
    // Level 0 adds nothing and the missing marker adds five blanks. "Under A" below is one level
    // deeper, so it has ten.
    QCOMPARE(number->labelItem()->text(), QStringLiteral("     Number"));
    // The selection editor puts the chosen option's parameters in the
    // table, right below its own row, and only those.
    SVariable *underA = variableOf(dialog, "UNDER-A");
    SVariable *underB = variableOf(dialog, "UNDER-B");
    table->rebuild();
    QCOMPARE(underA->labelItem()->text(), QStringLiteral("          Under A"));
    QCOMPARE(table->rowOf(underA), table->rowOf(variableOf(dialog, "PICK")) + 1);
    // A parameter of an option not chosen has no row at all, which rowOf reports as -1.
    QCOMPARE(table->rowOf(underB), -1);
    // The option's value is "B"; the small letter still chooses it.
    variableOf(dialog, "PICK")->setValue(QStringLiteral("b"));
    table->rebuild();
    QCOMPARE(table->rowOf(underA), -1);
    QVERIFY(table->rowOf(underB) >= 0);
    // The label goes with the row, so the variable must not keep a pointer to it.
    QVERIFY(!underA->labelItem());
    variableOf(dialog, "PICK")->setValue(QStringLiteral("A"));
    table->rebuild();

    // Required rows are listed under their trimmed label.
    QVERIFY(table->requiredValues().contains(QStringLiteral("Host Name")));
    // Blanks are refused where "spacesAllowed" is "false".
    auto *noSpace = qobject_cast<SSDCustomTextPropEditor *>(variableOf(dialog, "NOSPACE")->editor());
    QVERIFY(noSpace && noSpace->lineEdit()->validator());
    QString text = QStringLiteral("a b");
    int position = 0;
    // Invalid, and not Intermediate, is what makes the field refuse the blank while it is being
    // typed.
    QCOMPARE(noSpace->lineEdit()->validator()->validate(text, position), QValidator::Invalid);
    QVERIFY(!qobject_cast<SSDCustomTextPropEditor *>(number->editor())->lineEdit()->validator());
    // A holding "disable" condition disables the cell.
    QVERIFY(!variableOf(dialog, "FROZEN")->editor()->isEnabled());
    // The counterpart to FROZEN, whose condition "[NUM] == 5" holds with the default: SOLO has no
    // such condition and can be edited as long as one element is bound.
    QVERIFY(variableOf(dialog, "SOLO")->editor()->isEnabled());

    // A unique parameter cannot be edited for a group.
    SNode3D other(92);
    // The second member is on the stack, so the dialog is unbound below before the rest of the
    // test goes on.
    other.setPropertyType(QStringLiteral("BDevice"));
    dialog->setComponents({node, &other});
    table->rebuild();
    QVERIFY(!variableOf(dialog, "SOLO")->editor()->isEnabled());
    dialog->setComponent(nullptr);

    // Selected variables come in row order.
    dialog->setComponent(node);
    table->rebuild();
    table->setRangeSelected(QTableWidgetSelectionRange(5, 0, 5, 0), true);
    // Row 2 is selected after row 5, so a list in the order of selection would come out the other
    // way round.
    table->setRangeSelected(QTableWidgetSelectionRange(2, 0, 2, 0), true);
    QList<SVariable *> selected;
    table->selectedVariables(selected);
    QCOMPARE(selected.size(), 2);
    QCOMPARE(table->rowOf(selected.at(0)), 2);
    QCOMPARE(table->rowOf(selected.at(1)), 5);

    // UNNUMBERED is hidden on a node's first interface.
    SSDPropertyDialog *interfaces = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("BInterface"));
    auto *owner = new SNode3D(93);
    m_owned.append(owner);
    auto *first = new SInterface(owner, 0);
    first->setPropertyType(QStringLiteral("BInterface"));
    // Makes this the node's first interface, the case in which UNNUMBERED is hidden.
    owner->setDefaultInterface(first);
    interfaces->setComponent(first);
    SSDCustomTableWidgetPropEditor *interfaceTable = firstTable(interfaces);
    interfaceTable->rebuild();
    SVariable *unnumbered = variableOf(interfaces, "UNNUMBERED");
    QVERIFY(first->isFirstInterface());
    QVERIFY(interfaceTable->rowOf(unnumbered) >= 0);
    // The row exists but is hidden, unlike the parameter of an option not chosen, which has none.
    QVERIFY(interfaceTable->isRowHidden(interfaceTable->rowOf(unnumbered)));
    interfaces->setComponent(nullptr);
}

void TestBinding::textEditor()
{
    SSDPropertyDialog *dialog = device();
    SNode3D *node = newDevice(101);
    // The committed value 50 differs from the default 5, so the checks can tell which of the two
    // an emptied field goes back to.
    node->addVariable(QStringLiteral("NUM"), QStringLiteral("50"));
    dialog->setComponent(node);
    SSDPropertyDialogWidget *page = dialog->page();
    SVariable *number = variableOf(dialog, "NUM");
    auto *editor = qobject_cast<SSDCustomTextPropEditor *>(number->editor());
    QVERIFY(editor);
    KelioTest::BoxRecorder boxes;

    // setValue alone reports nothing; typing does.
    editor->setValue(QStringLiteral("51"));
    QCOMPARE(page->pendingValue(node, QStringLiteral("NUM"), 0), QString());
    editor->lineEdit()->setText(QStringLiteral("52"));
    // A change of the field's text is reported at once, without waiting for the end of the edit.
    QCOMPARE(page->pendingValue(node, QStringLiteral("NUM"), 0), QStringLiteral("52"));
    QVERIFY(editor->modified());
    // Called directly in place of Return or of leaving the field; it ends the edit and clears the
    // modified mark.
    editor->slotEditingFinished();
    QVERIFY(!editor->modified());

    // Default button: shown away from the default, hidden on it (any case).
    QVERIFY(!editor->defaultButton()->isHidden());
    editor->lineEdit()->setText(QStringLiteral("5"));
    QVERIFY(editor->defaultButton()->isHidden());

    // An emptied field reports and restores the committed value, with no
    // validation message.
    editor->lineEdit()->setText(QString());
    // While the field is still empty the committed 50 is already what gets reported; the text
    // itself comes back only when the edit ends.
    QCOMPARE(page->pendingValue(node, QStringLiteral("NUM"), 0), QStringLiteral("50"));
    editor->slotEditingFinished();
    QCOMPARE(editor->lineEdit()->text(), QStringLiteral("50"));
    QVERIFY(boxes.boxes().isEmpty());

    // Without a committed value the default comes back through the reset.
    SVariable *mac = variableOf(dialog, "MAC-PROTOCOL");
    // Nothing is stored for MAC-PROTOCOL, so there is no committed value to fall back on and its
    // default is used.
    auto *macEditor = qobject_cast<SSDCustomTextPropEditor *>(mac->editor());
    macEditor->lineEdit()->setText(QString());
    macEditor->slotEditingFinished();
    QCOMPARE(macEditor->lineEdit()->text(), QStringLiteral("MAC-802.11"));
    QCOMPARE(page->pendingValue(node, QStringLiteral("MAC-PROTOCOL"), 0), QStringLiteral("MAC-802.11"));

    // "[Required]": reported at once by setValue, listed again when cleared.
    SVariable *host = variableOf(dialog, "HOST");
    auto *hostEditor = qobject_cast<SSDCustomTextPropEditor *>(host->editor());
    SSDCustomTableWidgetPropEditor *table = firstTable(dialog);
    // Emptied so that the entry found at the end can only come from clearing the field in this
    // test.
    table->requiredValues().clear();
    hostEditor->setValue(QStringLiteral("[required]"));
    // Unlike "51" above, the placeholder is reported by setValue itself, in small letters too, so
    // that Apply knows the value is still missing.
    QCOMPARE(page->pendingValue(node, QStringLiteral("HOST"), 0), QStringLiteral("[required]"));
    hostEditor->lineEdit()->setText(QStringLiteral("x"));
    hostEditor->lineEdit()->setText(QString());
    QCOMPARE(table->requiredValues().value(QStringLiteral("Host Name")), host);
}

// The reset puts the catalogue default back into the editor. A default that names a scenario
// setting is replaced by that setting first.
void TestBinding::defaultReset()
{
    SSDPropertyDialog *dialog = device();
    SNode3D *node = newDevice(111);
    m_scenario->configGlobal()->settings()->southWestCorner[0] = 12.5;
    m_scenario->configGlobal()->settings()->southWestCorner[1] = 3;
    m_scenario->configGlobal()->settings()->southWestCorner[2] = 0;
    // Stored values that differ from the defaults, so that a reset has something to change.
    node->addVariable(QStringLiteral("SW"), QStringLiteral("(1,1)"));
    node->addVariable(QStringLiteral("DIMS"), QStringLiteral("(1,1)"));
    node->addVariable(QStringLiteral("HOSTNAME"), QStringLiteral("mine"));
    dialog->setComponent(node);
    SSDPropertyDialogWidget *page = dialog->page();

    // The corner placeholder becomes the scenario's corner. The reset is
    // reported although setValue turns reporting off.
    auto *corner = qobject_cast<SSDCustomCoordinatesPropEditor *>(variableOf(dialog, "SW")->editor());
    QVERIFY(corner);
    corner->slotSwitchToDefaultValue();
    QCOMPARE(corner->firstField()->text(), QStringLiteral("12.5"));
    QCOMPARE(corner->secondField()->text(), QStringLiteral("3"));
    // The corner is 12.5, 3 and 0; the reported text has the first two, the same as the two fields
    // checked above.
    QCOMPARE(page->pendingValue(node, QStringLiteral("SW"), 0), QStringLiteral("(12.5, 3)"));
    // Placeholders are matched in capitals only.
    auto *dimensions = qobject_cast<SSDCustomCoordinatesPropEditor *>(variableOf(dialog, "DIMS")->editor());
    QVERIFY(dimensions);
    dimensions->slotSwitchToDefaultValue();
    // In small letters the name is not taken for a placeholder, so the text of the catalogue is
    // shown as it stands.
    QCOMPARE(dimensions->currentValue(), QStringLiteral("$terrain-dimensions"));
    // An emptied text field reports the committed value instead.
    auto *host = qobject_cast<SSDCustomTextPropEditor *>(variableOf(dialog, "HOSTNAME")->editor());
    QVERIFY(host);
    host->slotSwitchToDefaultValue();
    QCOMPARE(host->lineEdit()->text(), QString());
    // The reset leaves this field empty, and an empty field reports what the element has stored,
    // "mine", so the name is not lost.
    QCOMPARE(page->pendingValue(node, QStringLiteral("HOSTNAME"), 0), QStringLiteral("mine"));
}

// Needs a shown and active window, since focus does not move otherwise. Keys are sent to the table
// itself, which moves the focus between the editors of its rows.
void TestBinding::keyboardStepping()
{
    SSDPropertyDialog *dialog = device();
    SNode3D *node = newDevice(121);
    dialog->setComponent(node);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Focus moves only inside the active window (a real display has others).
    dialog->activateWindow();
    // Without a window manager the first request can race the mapping of
    // the window on a busy display; ask once more before giving up.
    if (!QTest::qWaitForWindowActive(dialog, 1000)) {
        dialog->raise();
        dialog->activateWindow();
    }
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    SSDCustomTableWidgetPropEditor *table = firstTable(dialog);
    table->rebuild();
    const int last = table->rowCount() - 1;
    // Valid for rows with a text editor; in this test it is used on rows 0 and 1 and the last one.
    auto lineOf = [&](int row) { return qobject_cast<SSDCustomTextPropEditor *>(table->cellWidget(row, 1))->lineEdit(); };
    // The focus is on the line edit inside the cell's editor, so the row is found by asking which
    // cell contains it. -1 means that no editor of the table has it.
    auto focusedRow = [&] {
        for (int row = 0; row <= last; ++row)
            if (QWidget *cell = table->cellWidget(row, 1))
                if (cell->isAncestorOf(QApplication::focusWidget()))
                    return row;
        return -1;
    };
    // Editors are laid out once shown: a field beside a hidden default
    // button fills its cell.
    QTRY_COMPARE(lineOf(last)->width(), table->cellWidget(last, 1)->width());
    // Guards against both widths being equal because nothing has been laid out yet.
    QVERIFY(lineOf(last)->width() > 150);
    lineOf(0)->setFocus();
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(table, &up);
    // Up on the first row stays there; it does not wrap to the last.
    QCOMPARE(focusedRow(), 0);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(table, &down);
    QCOMPARE(focusedRow(), 1);
    lineOf(last)->setFocus();
    QApplication::sendEvent(table, &down);
    // Down on the last row stays there too. Only Tab, checked next, goes round to the start.
    QCOMPARE(focusedRow(), last);
    // Tab on a row whose default button is hidden wraps to row 0.
    QVERIFY(qobject_cast<SSDCustomTextPropEditor *>(table->cellWidget(last, 1))->defaultButton()->isHidden());
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(table, &tab);
    QCOMPARE(focusedRow(), 0);

    // A value away from the default brings the button in at the right of the
    // field, which gives way to it; leaving the field ends the edit.
    KelioTest::BoxRecorder boxes;
    auto *first = qobject_cast<SSDCustomTextPropEditor *>(table->cellWidget(0, 1));
    // Any text other than the default 5 will do; it marks the editor as modified and brings the
    // button in.
    lineOf(0)->setText(QStringLiteral("zz"));
    QVERIFY(first->modified());
    QVERIFY(!first->defaultButton()->isHidden());
    // The button takes 15 pixels from the field, so field and button together still fill the cell.
    QCOMPARE(lineOf(0)->width() + 15, first->width());
    // The button starts where the field ends and is 15 pixels high, or as high as the editor when
    // that is lower.
    QCOMPARE(first->defaultButton()->geometry(), QRect(lineOf(0)->width(), 0, 15, qMin(first->height(), 15)));
    lineOf(1)->setFocus();
    // The focus change may take a turn of the event loop, so the check is repeated until it holds
    // or times out.
    QTRY_COMPARE(focusedRow(), 1);
    QVERIFY(!first->modified());
    dialog->hide();
}

QTEST_MAIN(TestBinding)
#include "tst_binding.moc"
