// The modified-parameters overview: the defaults it reads, the rows it
// lists and skips, its sorting, and the double-click into a dialog, over a
// small catalogue written by the test.

#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Dialog/SScenarioOverview.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// Parent folders are created first, because QFile does not create them. QVERIFY returns from this
// helper alone: a failed open marks the running test as failed, but the caller carries on. The
// file is closed when it leaves scope, so its content can be read as soon as the call returns.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// master.xml defines the shared parameters; the device file redefines one
// of them, which must win.
const char *kMaster = "<?xml version=\"1.0\"?><root><category name=\"Node\">"
                      "<variable key=\"SHARED-TIMER\" name=\"Shared Timer\" type=\"Text\" default=\"1S\"/>"
                      "<variable key=\"OVERRIDDEN\" name=\"From Master\" type=\"Text\" default=\"master\"/>"
                      "</category></root>";

// Each variable serves a case below. SEED-FILE defaults to "[Required]" and INTERFACE-NAME to
// nothing, DATA-RATE and SPEED carry a unit for the comparison in one unit, and OVERRIDDEN repeats
// a key of kMaster. The propertytype must match the one set in device(), and changing a default
// here changes which rows the tests expect.
const char *kDevice =
    "<root><category name=\"Overview Device\" propertytype=\"OvDevice\">"
    "<variable key=\"HOSTNAME\" name=\"Hostname\" type=\"Text\" default=\"host\"/>"
    "<variable key=\"QUEUE-SIZE\" name=\"Queue Size\" type=\"Text\" default=\"100\"/>"
    "<variable key=\"ROUTING-PROTOCOL\" name=\"Routing Protocol\" type=\"Text\" default=\"BELLMANFORD\"/>"
    "<variable key=\"SEED-FILE\" name=\"Seed File\" type=\"Text\" default=\"[Required]\"/>"
    "<variable key=\"INTERFACE-NAME\" name=\"Interface Name\" type=\"Text\" default=\"\"/>"
    "<variable key=\"LINK-MAC-PROTOCOL\" name=\"Link MAC\" type=\"Text\" default=\"ABSTRACT\"/>"
    "<variable key=\"CHANNEL\" name=\"Channel\" type=\"Text\" default=\"0\"/>"
    "<variable key=\"TTL\" name=\"Time To Live\" type=\"Text\" default=\"64\"/>"
    "<variable key=\"OVERRIDDEN\" name=\"From Device\" type=\"Text\" default=\"device\"/>"
    "<variable key=\"DATA-RATE\" name=\"Data Rate\" type=\"Fixed multiplier\" default=\"2 Mbps\" unit=\"bps\"/>"
    "<variable key=\"SPEED\" name=\"Speed\" type=\"Fixed multiplier\" default=\"300 Mmps\" unit=\"mps\"/>"
    "</category></root>";

// The dialog opened from a scenario row is expected to report this propertytype as its component
// key.
const char *kScenarioLevel = "<root><category name=\"Scenario Properties\" propertytype=\"ScenarioLevel\">"
                             "<variable key=\"SIMULATION-TIME\" name=\"Simulation Time\" type=\"Text\" "
                             "default=\"15M\"/>"
                             "</category></root>";

// Parses text from memory. The map is returned even when the parse fails, so a caller can check
// that a broken text left nothing in it; the success flag goes out through clean when one is
// given.
SScenarioOverview::Defaults defaultsOf(const QByteArray &text, bool *clean = nullptr)
{
    SScenarioOverview::Defaults out;
    QXmlStreamReader reader(text);
    const bool ok = SScenarioOverview::readDefaults(reader, out);
    if (clean)
        *clean = ok;
    return out;
}

// Values come in the current row order, so the result also shows the effect of a sort.
QStringList column(const SScenarioOverview &overview, int col)
{
    QStringList out;
    for (const SScenarioOverviewRow &row : overview.rows())
        out.append(row.text(col));
    return out;
}

// "component|parameter|current|default" of every row, in row order.
QStringList rowTexts(const SScenarioOverview &overview)
{
    QStringList out;
    for (const SScenarioOverviewRow &row : overview.rows())
        out.append(QStringList{row.componentText, row.commandLineParameter, row.currentValue, row.defaultValue}.join(
            QLatin1Char('|')));
    return out;
}

} // namespace

// Qt Test runs initTestCase() once, then init() and cleanup() around each test function and around
// each row of a _data table. The catalogue is therefore shared by all tests, while the scenario,
// the runner and the recorded dialogs start anew each time.
class TestScenarioOverview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formTextsAndSizes();
    void defaultsReadOrder();
    void defaultsParseRules_data();
    void defaultsParseRules();
    void rowsInBuildOrderWithSkips();
    void valuesCompareInOneUnit_data();
    void valuesCompareInOneUnit();
    void firstColumnWidthFollowsRowCount_data();
    void firstColumnWidthFollowsRowCount();
    void sortKeysCombine();
    void doubleClickOpensSearchedDialogAndReselects();
    void doubleClickScenarioRowAndValueSetBack();
    void rowOfRemovedElementOpensNothing();
    void menuSlotRunsOverview();

private:
    SNode3D *device(int id);

    // Holds the catalogue files for the whole run; the folder is deleted together with the test
    // object.
    QTemporaryDir m_home;
    QWidget m_view;
    // Replaced by init() before each test, so an element pointer taken from it must not be kept
    // from one test to the next.
    S3DVisualizerScenario *m_scenario = nullptr;
    // Dialogs handed to the runner, in call order and not owned. One of them can be an overview on
    // a test's stack, so the list is only good within that test, and init() empties it.
    QList<QDialog *> m_ran;
};

// KELIO_HOME and the files have to be in place before the catalogue is loaded. defaultsReadOrder()
// later reads the same variable to find the same files.
void TestScenarioOverview::initTestCase()
{
    qputenv("KELIO_HOME", m_home.path().toUtf8());
    const QString settings = m_home.path() + QStringLiteral("/gui/settings/");
    writeFile(settings + QStringLiteral("master.xml"), kMaster);
    QDir().mkpath(settings + QStringLiteral("protocol_models"));
    writeFile(settings + QStringLiteral("components/ovdevice.cmp"), kDevice);
    writeFile(settings + QStringLiteral("components/ovscenario.cmp"), kScenarioLevel);
    SDomDocumentHolder::instance()->loadAllXmlFiles();
    SDomDocumentHolder::instance()->slotLoadingFinished();
}

// A new scenario for each test lets all of them use device ids 1 and 2 again without meeting
// earlier elements.
void TestScenarioOverview::init()
{
    m_scenario = KelioTest::openScenario();
    m_scenario->rootHierarchy()->setSplitView(&m_view);
    m_ran.clear();
    // No modal loop in a test: a run only records the dialog.
    SScenarioOverview::setRunner([this](QDialog *dialog) {
        m_ran.append(dialog);
        // run() passes this value on to its caller, which doubleClickScenarioRowAndValueSetBack()
        // checks.
        return int(QDialog::Accepted);
    });
}

// The runner is static and may hold a lambda that captured a finished test's locals by reference,
// so it is cleared before anything else here can call it.
void TestScenarioOverview::cleanup()
{
    SScenarioOverview::setRunner({});
    // The registry's dialogs can outlast a test. They let go of their component before the
    // scenario is closed, so none is left pointing at an element that goes away with it. Entries
    // can be null, hence the check.
    for (SSDPropertyDialog *dialog : SPropertyDialogRegistry::instance()->dialogs())
        if (dialog)
            dialog->setComponent(nullptr);
    KelioTest::closeAll();
}

// The id shows up in the overview as "Node 1" for id 1. The property type ties the node to
// kDevice, and addNode() puts it where buildRows() finds it. Callers do not delete the node.
SNode3D *TestScenarioOverview::device(int id)
{
    auto *node = new SNode3D(id, m_scenario->rootHierarchy());
    node->setPropertyType(QStringLiteral("OvDevice"));
    m_scenario->addNode(node);
    return node;
}

// Checks the form as constructed, before buildRows() has run. That matters for the first column,
// whose width is set again from the number of rows once they are built.
void TestScenarioOverview::formTextsAndSizes()
{
    SScenarioOverview overview;
    QCOMPARE(overview.windowTitle(), QStringLiteral("Modified Parameters"));
    QCOMPARE(overview.size(), QSize(700, 400));
    QTableView *table = overview.tableView();
    QCOMPARE(table->objectName(), QStringLiteral("tableView_overview"));
    QCOMPARE(table->toolTip(), QStringLiteral("Double click a row to modify its value."));
    QCOMPARE(table->whatsThis(), QStringLiteral("Double click a row to modify its value."));
    QCOMPARE(table->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QVERIFY(table->isSortingEnabled());
    QCOMPARE(overview.closeButton()->text(), QStringLiteral("Close"));
    QCOMPARE(overview.closeButton()->toolTip(), QStringLiteral("Closes the window"));
    QCOMPARE(overview.closeButton()->whatsThis(), QStringLiteral("Closes the window"));
    // The widths add up to 630 in a form 700 wide. The horizontal scroll bar is off, so a column
    // pushed past the edge could not be scrolled into view.
    const QList<int> widths{110, 120, 180, 110, 110};
    for (int c = 0; c < 5; ++c)
        QCOMPARE(table->columnWidth(c), widths.at(c));
    SScenarioOverviewModel *model = overview.model();
    QCOMPARE(model->columnCount(), 5);
    const QStringList headers{QStringLiteral("Component"), QStringLiteral("Property"),
                              QStringLiteral("Command Line Parameter"), QStringLiteral("Current Value"),
                              QStringLiteral("Default Value")};
    for (int c = 0; c < 5; ++c)
        QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), headers.at(c));
    // Vertical headers count from 1, so section 0 reads "1". Headers answer the display role, and
    // a tooltip request gets an invalid value.
    QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
    QVERIFY(!model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

    // The close button accepts, by its object name's slot.
    overview.show();
    QTest::mouseClick(overview.closeButton(), Qt::LeftButton);
    // accept() both stores the result and hides the dialog, so the two are checked together.
    QCOMPARE(overview.result(), int(QDialog::Accepted));
    QVERIFY(!overview.isVisible());
}

// The first half reads the shared catalogue. The second builds a home of its own, without a
// master.xml, where the name stored for a key tells which file was read last: a later definition
// replaces an earlier one.
void TestScenarioOverview::defaultsReadOrder()
{
    const SScenarioOverview::Defaults defaults =
        SScenarioOverview::readCatalogueDefaults(qEnvironmentVariable("KELIO_HOME"));
    // Defined only in master.xml: read all the same.
    QCOMPARE(defaults.value(QStringLiteral("SHARED-TIMER")).name, QStringLiteral("Shared Timer"));
    // A component file's own definition beats master.xml's.
    QCOMPARE(defaults.value(QStringLiteral("OVERRIDDEN")).name, QStringLiteral("From Device"));
    QCOMPARE(defaults.value(QStringLiteral("OVERRIDDEN")).defaultValue, QStringLiteral("device"));

    // Within a folder, files go by name whatever the letter case; a broken
    // file adds nothing, and the files after it still count.
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/gui/settings/components/");
    // a.cmp and B.cmp settle the letter case question. Ignoring case, B.cmp comes after a.cmp and
    // its K wins; in plain code order "B" would come before "a" and "from a" would remain.
    writeFile(folder + QStringLiteral("a.cmp"), "<r><variable key=\"K\" name=\"from a\" default=\"1\"/></r>");
    writeFile(folder + QStringLiteral("B.cmp"), "<r><variable key=\"K\" name=\"from B\" default=\"2\"/></r>");
    // The last tag opens a second r instead of closing the first, so the text is not well formed.
    // K was already read by then, yet it must not replace the value from B.cmp.
    writeFile(folder + QStringLiteral("c.cmp"), "<r><variable key=\"K\" name=\"from c\" default=\"3\"/><r>");
    writeFile(folder + QStringLiteral("d.cmp"), "<r><variable key=\"L\" name=\"from d\"/></r>");
    // L is also defined in d.cmp, so finding "from z" shows that protocol_models is read after
    // components.
    writeFile(home.path() + QStringLiteral("/gui/settings/protocol_models/z.prt"),
              "<r><variable key=\"L\" name=\"from z\" default=\"9\"/></r>");
    // A folder whose name looks like a component file must not be read as one.
    QDir().mkpath(folder + QStringLiteral("sub.cmp"));
    const SScenarioOverview::Defaults read = SScenarioOverview::readCatalogueDefaults(home.path());
    QCOMPARE(read.value(QStringLiteral("K")).name, QStringLiteral("from B"));
    QCOMPARE(read.value(QStringLiteral("L")).name, QStringLiteral("from z"));
    // Exactly K and L: neither the broken file nor the folder left an entry.
    QCOMPARE(read.size(), 2);
}

void TestScenarioOverview::defaultsParseRules_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("clean");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("plain") << QByteArray("<r><variable key=\"A\" name=\"a\"/></r>") << true << QStringList{"A"};
    // Element names are compared with their letter case and prefix. "Variable" differs in case,
    // and "x:variable" differs by its prefix although its local name is "variable". The text
    // itself is well formed, so the parse still succeeds.
    QTest::newRow("name compared exactly")
        << QByteArray("<r><Variable key=\"A\" name=\"a\"/><x:variable xmlns:x=\"u\" key=\"B\" name=\"b\"/></r>")
        << true << QStringList{};
    // Variables are found at any depth, even inside one another. One without a key is stored under
    // the empty key, which sorts before "A".
    QTest::newRow("nested and attributes missing")
        << QByteArray("<r><g><variable key=\"A\"><variable name=\"n\"/></variable></g></r>") << true
        << QStringList{"", "A"};
    // A is complete before the error in B's tag, but a failed parse drops what it had already
    // gathered.
    QTest::newRow("broken half way adds nothing")
        << QByteArray("<r><variable key=\"A\" name=\"a\"/><variable key=\"B\"</r>") << false << QStringList{};
    QTest::newRow("unclosed adds nothing") << QByteArray("<r><variable key=\"A\" name=\"a\"/>") << false
                                           << QStringList{};
    // An empty text has no root element, which the XML reader reports as an error rather than as
    // an empty catalogue.
    QTest::newRow("empty") << QByteArray() << false << QStringList{};
}

void TestScenarioOverview::defaultsParseRules()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, clean);
    QFETCH(QStringList, keys);
    // Starts as the opposite of the expected value, so the test fails if the parse result never
    // reaches it.
    bool ok = !clean;
    QStringList got = defaultsOf(text, &ok).keys();
    // Sorted so that the comparison does not depend on the order in which the map returns its
    // keys.
    got.sort();
    QCOMPARE(ok, clean);
    QCOMPARE(got, keys);
}

// Pairs of values on two nodes show where skipping ends. On Node 1 "host1", "Interface1" and
// "None" give no row, while on Node 2 "gateway", "eth0" and "MAC802.3" do. Rows come as scenario,
// nodes, then switches, and within an element in the order its variables were added.
void TestScenarioOverview::rowsInBuildOrderWithSkips()
{
    SNode3D *first = device(1);
    first->addVariable(QStringLiteral("HOSTNAME"), QStringLiteral("host1"));    // automatic: skipped
    first->addVariable(QStringLiteral("QUEUE-SIZE"), QStringLiteral("100"));    // the default: skipped
    first->addVariable(QStringLiteral("ROUTING-PROTOCOL"), QStringLiteral("OSPFv2"));
    first->addVariable(QStringLiteral("NOT-IN-CATALOGUE"), QStringLiteral("x")); // unknown: skipped
    first->addVariable(QStringLiteral("INTERFACE-NAME"), QStringLiteral("Interface1"));
    first->addVariable(QStringLiteral("LINK-MAC-PROTOCOL"), QStringLiteral("None"));
    first->addVariable(QStringLiteral("SEED-FILE"), QStringLiteral("seeds.txt"));
    first->addVariable(QStringLiteral("CHANNEL"), QStringLiteral("1"));
    // The index 2 becomes part of the parameter text, "CHANNEL[2]", while the default 0 is still
    // looked up under the plain keyword.
    first->addVariable(QStringLiteral("CHANNEL"), QStringLiteral("2"), 2);
    // Defined only in master.xml, so this row appears only if the shared parameters are among the
    // defaults.
    first->addVariable(QStringLiteral("SHARED-TIMER"), QStringLiteral("2S"));
    SNode3D *second = device(2);
    second->addVariable(QStringLiteral("HOSTNAME"), QStringLiteral("gateway"));
    second->addVariable(QStringLiteral("INTERFACE-NAME"), QStringLiteral("eth0"));
    second->addVariable(QStringLiteral("LINK-MAC-PROTOCOL"), QStringLiteral("MAC802.3"));
    auto *sw = new SSwitch3D(5, m_scenario->rootHierarchy());
    sw->setPropertyType(QStringLiteral("OvDevice"));
    m_scenario->addSwitch(sw);
    sw->addVariable(QStringLiteral("QUEUE-SIZE"), QStringLiteral("50"));
    // Added after all the elements, yet expected first, because the scenario's own parameters lead
    // the list.
    m_scenario->configGlobal()->addVariable(QStringLiteral("SIMULATION-TIME"), QStringLiteral("30M"));

    SScenarioOverview overview;
    overview.buildRows();
    // The default column is empty for SEED-FILE, whose catalogue default is "[Required]", and for
    // HOSTNAME, although the catalogue says "host".
    const QStringList expected{
        "Scenario|SIMULATION-TIME|30M|15M",
        "Node 1|ROUTING-PROTOCOL|OSPFv2|BELLMANFORD",
        "Node 1|SEED-FILE|seeds.txt|",
        "Node 1|CHANNEL|1|0",
        "Node 1|CHANNEL[2]|2|0",
        "Node 1|SHARED-TIMER|2S|1S",
        "Node 2|HOSTNAME|gateway|",
        "Node 2|INTERFACE-NAME|eth0|",
        "Node 2|LINK-MAC-PROTOCOL|MAC802.3|ABSTRACT",
        "Switch 5|QUEUE-SIZE|50|100",
    };
    QCOMPARE(rowTexts(overview), expected);
    QCOMPARE(overview.rows().front().property, QStringLiteral("Simulation Time"));
    // A scenario row has no element by nature. The flag sets it apart from a row whose element has
    // since been deleted: the first opens the scenario dialog, the second opens nothing.
    QVERIFY(!overview.rows().front().hasElement);
    QCOMPARE(overview.rows()[1].element.data(), static_cast<SAbstractComponent *>(first));
    // The model shows the same, display role only.
    SScenarioOverviewModel *model = overview.model();
    QCOMPARE(model->rowCount(), int(expected.size()));
    QCOMPARE(model->data(model->index(1, 1)).toString(), QStringLiteral("Routing Protocol"));
    QVERIFY(!model->data(model->index(1, 1), Qt::EditRole).isValid());
    // There are ten rows, so row 10 is one past the end and must give an invalid value.
    QVERIFY(!model->data(model->index(int(expected.size()), 0)).isValid());

    // The same keyword and index twice on one element gives one row.
    SScenarioOverview again;
    QList<SModVariableEntry *> twice{new SModVariableEntry(QStringLiteral("CHANNEL"), QStringLiteral("3")),
                                     new SModVariableEntry(QStringLiteral("CHANNEL"), QStringLiteral("4"))};
    again.buildRows();
    // Node 1 already has a CHANNEL row, and the "Node 9" one is still added: the check for
    // duplicates does not reach across components. Of the two entries given, the first wins, so
    // the value is "3" and not "4".
    const size_t before = again.rows().size();
    again.addRows(twice, QStringLiteral("Node 9"), nullptr);
    QCOMPARE(again.rows().size(), before + 1);
    QCOMPARE(again.rows().back().currentValue, QStringLiteral("3"));
    // addRows() leaves the entries with the caller, which deletes them here.
    qDeleteAll(twice);
}

// A value is listed when it differs from the default after both are brought to the base unit. The
// default "2 Mbps" is 2000000, and so is "2000 Kbps", 2000 times 1000. "300 Mmps" is 300000000,
// while "200 Mmps" is 200000000 and is listed. A word has no number to compare, so it counts as
// modified.
void TestScenarioOverview::valuesCompareInOneUnit_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("listed");
    QTest::newRow("plain number equal to the default") << "DATA-RATE" << "2000000" << false;
    QTest::newRow("the default as written") << "DATA-RATE" << "2 Mbps" << false;
    QTest::newRow("another prefix, same value") << "DATA-RATE" << "2000 Kbps" << false;
    QTest::newRow("a fractional plain number") << "DATA-RATE" << "2000000.0" << false;
    QTest::newRow("another rate") << "DATA-RATE" << "3000000" << true;
    QTest::newRow("a word") << "DATA-RATE" << "fast" << true;
    QTest::newRow("speed of light in metres") << "SPEED" << "300000000" << false;
    QTest::newRow("slower") << "SPEED" << "200 Mmps" << true;
}

void TestScenarioOverview::valuesCompareInOneUnit()
{
    QFETCH(QString, keyword);
    QFETCH(QString, value);
    QFETCH(bool, listed);
    device(1)->addVariable(keyword, value);
    SScenarioOverview overview;
    overview.buildRows();
    QCOMPARE(column(overview, 2).contains(keyword), listed);
}

// The width changes where the row count gains a digit: 141 up to 9 rows, 117 from 10 to 99, and
// 110 from 100 on.
void TestScenarioOverview::firstColumnWidthFollowsRowCount_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("width");
    QTest::newRow("none") << 0 << 141;
    QTest::newRow("9") << 9 << 141;
    QTest::newRow("10") << 10 << 117;
    QTest::newRow("99") << 99 << 117;
    QTest::newRow("100") << 100 << 110;
}

void TestScenarioOverview::firstColumnWidthFollowsRowCount()
{
    QFETCH(int, rows);
    QFETCH(int, width);
    SNode3D *node = device(1);
    // Counting from 1 keeps each value different from the default 0, and each index is new, so no
    // row is skipped and the row count equals the number of variables.
    for (int i = 1; i <= rows; ++i)
        node->addVariable(QStringLiteral("CHANNEL"), QString::number(i), i);
    SScenarioOverview overview;
    overview.buildRows();
    QCOMPARE(int(overview.rows().size()), rows);
    QCOMPARE(overview.tableView()->columnWidth(0), width);
}

void TestScenarioOverview::sortKeysCombine()
{
    SNode3D *a = device(1);
    SNode3D *b = device(2);
    a->addVariable(QStringLiteral("ROUTING-PROTOCOL"), QStringLiteral("b"));
    a->addVariable(QStringLiteral("QUEUE-SIZE"), QStringLiteral("a"));
    b->addVariable(QStringLiteral("ROUTING-PROTOCOL"), QStringLiteral("C"));
    b->addVariable(QStringLiteral("QUEUE-SIZE"), QStringLiteral("c"));
    SScenarioOverview overview;
    // The keys come from a static function and do not belong to one overview. No test declared
    // before this one sorts, so column 0 still leads here; a test that sorts earlier could change
    // that.
    QCOMPARE(overview.sortKeys().first(), 0);
    overview.buildRows();
    overview.sortRows(3, Qt::AscendingOrder);
    // Code-unit order: capitals first.
    QCOMPARE(column(overview, 3), (QStringList{"C", "a", "b", "c"}));
    // The earlier sort by value stays as the second key: within Node 1 "a" precedes "b", and
    // within Node 2 "C" precedes "c".
    overview.sortRows(0, Qt::AscendingOrder);
    QCOMPARE(column(overview, 0), (QStringList{"Node 1", "Node 1", "Node 2", "Node 2"}));
    QCOMPARE(column(overview, 3), (QStringList{"a", "b", "C", "c"}));
    // The direction applies to all keys, not just the newest, so the whole list turns round: Node
    // 2 leads, and its "c" now precedes "C".
    overview.sortRows(0, Qt::DescendingOrder);
    QCOMPARE(column(overview, 3), (QStringList{"c", "C", "b", "a"}));
    QCOMPARE(overview.sortOrder(), Qt::DescendingOrder);

    // At most five keys, newest first.
    for (int c : {1, 2, 4, 3, 2, 1})
        overview.sortRows(c, Qt::AscendingOrder);
    // Six sorts, newest first, give 1, 2, 3, 4, 2, 1, and cutting at five drops the last 1. Column
    // 2 stays in twice: a repeated column is not merged with its older entry.
    QCOMPARE(SScenarioOverview::sortKeys(), (QList<int>{1, 2, 3, 4, 2}));
    // The header click reaches the same sort.
    overview.tableView()->sortByColumn(4, Qt::AscendingOrder);
    QCOMPARE(SScenarioOverview::sortKeys().first(), 4);
    QCOMPARE(SScenarioOverview::sortKeys().size(), 5);
}

// Follows one row through the whole round trip: the double-click opens the device's dialog with
// the property searched, the runner applies a new value, and the overview rebuilds, sorts and
// selects again when the runner returns.
void TestScenarioOverview::doubleClickOpensSearchedDialogAndReselects()
{
    // Apply's checks answer any box they raise.
    KelioTest::BoxRecorder boxes;
    SNode3D *node = device(1);
    node->addVariable(QStringLiteral("TTL"), QStringLiteral("32"));
    node->addVariable(QStringLiteral("QUEUE-SIZE"), QStringLiteral("10"));
    // Apply requires it.
    node->addVariable(QStringLiteral("SEED-FILE"), QStringLiteral("seeds.txt"));
    device(2)->addVariable(QStringLiteral("QUEUE-SIZE"), QStringLiteral("20"));
    SScenarioOverview overview;
    overview.buildRows();
    overview.sortRows(3, Qt::AscendingOrder);
    // By current value: 10, 20, 32, seeds.txt.
    QCOMPARE(column(overview, 2).at(2), QStringLiteral("TTL"));

    QString searched;
    SScenarioOverview::setRunner([&](QDialog *dialog) {
        m_ran.append(dialog);
        auto *property = qobject_cast<SSDPropertyDialog *>(dialog);
        if (property) {
            // Read while the dialog is being run, which is when the user would see the search
            // text.
            searched = property->page()->searchLineEdit()->text();
            // Another value, which sorts the row up one place.
            const QList<SVariable *> *list = property->page()->variablesOfKey(QStringLiteral("TTL"));
            property->valueChanged(list->first(),
                                   new SModVariableEntry(QStringLiteral("TTL"), QStringLiteral("16")));
            // The new value has to pass this step as well: valueChanged() alone is not what the
            // test relies on to bring it into the rebuilt rows.
            property->page()->validateForApply();
        }
        return int(QDialog::Accepted);
    });
    // Row 2 is the TTL row after the sort. Column 0 is used on purpose, since the click counts for
    // the whole row and not just for the value cell.
    overview.on_tableView_overview_doubleClicked(overview.model()->index(2, 0));
    QCOMPARE(m_ran.size(), 1);
    auto *dialog = qobject_cast<SSDPropertyDialog *>(m_ran.first());
    QVERIFY(dialog);
    QCOMPARE(dialog->componentKey(), QStringLiteral("OvDevice"));
    // The search uses the property's display name, not its keyword TTL.
    QCOMPARE(searched, QStringLiteral("Time To Live"));
    QVERIFY(boxes.boxes().isEmpty());
    // Rebuilt with the new value, sorted again by the same keys, and the
    // same row selected again.
    QCOMPARE(column(overview, 3), (QStringList{"10", "16", "20", "seeds.txt"}));
    QCOMPARE(overview.rows()[1].commandLineParameter, QStringLiteral("TTL"));
    const QModelIndexList selected = overview.tableView()->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    // The selection follows the parameter, not the row number. With 16 in place of 32, TTL moves
    // from row 2 to row 1, and row 2 now holds the other node's QUEUE-SIZE of 20.
    QCOMPARE(selected.first().row(), 1);
}

void TestScenarioOverview::doubleClickScenarioRowAndValueSetBack()
{
    // Apply's checks answer any box they raise.
    KelioTest::BoxRecorder boxes;
    m_scenario->configGlobal()->addVariable(QStringLiteral("SIMULATION-TIME"), QStringLiteral("30M"));
    device(1)->addVariable(QStringLiteral("QUEUE-SIZE"), QStringLiteral("10"));
    SScenarioOverview overview;
    // No buildRows() call comes before this, so run() has to build the rows itself. It then hands
    // the overview to the same runner that receives the property dialogs.
    QCOMPARE(overview.run(), int(QDialog::Accepted));
    QCOMPARE(m_ran, QList<QDialog *>{&overview});
    QCOMPARE(overview.rows().size(), size_t(2));
    QCOMPARE(overview.rows().front().componentText, QStringLiteral("Scenario"));

    SScenarioOverview::setRunner([&](QDialog *dialog) {
        m_ran.append(dialog);
        auto *property = qobject_cast<SSDPropertyDialog *>(dialog);
        const QList<SVariable *> *list =
            property ? property->page()->variablesOfKey(QStringLiteral("SIMULATION-TIME")) : nullptr;
        // Without the parameter's page entry nothing is changed, and the row check after the
        // double-click then fails.
        if (!list)
            return int(QDialog::Rejected);
        // "15M" is the catalogue default, so the rebuilt overview must no longer list the
        // parameter.
        property->valueChanged(list->first(),
                               new SModVariableEntry(QStringLiteral("SIMULATION-TIME"), QStringLiteral("15M")));
        property->page()->validateForApply();
        return int(QDialog::Accepted);
    });
    overview.on_tableView_overview_doubleClicked(overview.model()->index(0, 0));
    QCOMPARE(m_ran.size(), 2);
    // The cast is unchecked, but the size check before it shows that a second dialog was run after
    // the overview.
    QCOMPARE(static_cast<SSDPropertyDialog *>(m_ran.last())->componentKey(), QStringLiteral("ScenarioLevel"));
    // Set back to its default: the row is gone, nothing is selected.
    QCOMPARE(rowTexts(overview), QStringList{"Node 1|QUEUE-SIZE|10|100"});
    QVERIFY(overview.tableView()->selectionModel()->selectedRows().isEmpty());
}

// The rows are not rebuilt when an element goes, so a row can outlive its element. Its guarded
// pointer turns null, and the double-click must notice that.
void TestScenarioOverview::rowOfRemovedElementOpensNothing()
{
    SNode3D *node = device(1);
    node->addVariable(QStringLiteral("QUEUE-SIZE"), QStringLiteral("10"));
    SScenarioOverview overview;
    overview.buildRows();
    QCOMPARE(overview.rows().size(), size_t(1));
    // Removing a device deletes it.
    m_scenario->removeNode(node);
    // A test function runs outside an event loop, so a deletion put off with deleteLater() has to
    // be delivered by hand before the pointer can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!overview.rows().front().element);
    overview.on_tableView_overview_doubleClicked(overview.model()->index(0, 0));
    QVERIFY(m_ran.isEmpty());
    // Out of range opens nothing either.
    overview.on_tableView_overview_doubleClicked(overview.model()->index(5, 0));
    QVERIFY(m_ran.isEmpty());
}

void TestScenarioOverview::menuSlotRunsOverview()
{
    // The menu entry names its slot by signature.
    QVERIFY(SVisualizerApp::staticMetaObject.indexOfSlot("slotScenarioOverview()") >= 0);
    device(1)->addVariable(QStringLiteral("QUEUE-SIZE"), QStringLiteral("10"));
    QStringList seen;
    // The texts are copied out while the dialog is being run, so the check afterwards does not
    // need the overview to exist still. The row count of 1 shows that the rows were built before
    // the runner was called.
    SScenarioOverview::setRunner([&](QDialog *dialog) {
        if (auto *overview = qobject_cast<SScenarioOverview *>(dialog))
            seen << overview->windowTitle() << QString::number(overview->rows().size());
        return int(QDialog::Accepted);
    });
    SVisualizerApp::instance()->slotScenarioOverview();
    QCOMPARE(seen, (QStringList{"Modified Parameters", "1"}));
}

// The macro creates the application object before the test object, which m_view needs, as a widget
// cannot be constructed without one.
QTEST_MAIN(TestScenarioOverview)
#include "tst_scenariooverview.moc"
