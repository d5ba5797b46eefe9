/*
 * Exercises the rule editor, the search and filter queue panes, the data type trees and the file
 * properties pane inside a started tracer application. initTestCase starts the framework once and
 * opens sample.trace, whose finder and filter hold the rules that the pane tests add. The panes
 * call a replaceable runner in place of showing the rule editor, so a test supplies a function
 * that fills the editor in and answers whether it was accepted. cleanup removes that runner and
 * empties both queues, so rules from one test don't reach the next.
 */
#include "Framework/BUFApplication.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFUIFramework.h"
#include "PacketTracer/Readers/SDataType.h"
#include "PacketTracer/Readers/SSearchSpec.h"
#include "PacketTracer/Readers/STraceDefinitions.h"
#include "PacketTracer/Readers/STraceFile.h"
#include "PacketTracer/Readers/STraceFileData.h"
#include "PacketTracer/Readers/STraceFileRecordFinder.h"
#include "PacketTracer/SDataTypeExplorer.h"
#include "PacketTracer/SFindRecordPane.h"
#include "PacketTracer/SPacketTracerApp.h"
#include "PacketTracer/SSearchSpecEditor.h"
#include "PacketTracer/SSearchValueEditor.h"
#include "PacketTracer/STabWidgetTracer.h"
#include "PacketTracer/STraceFilePropertiesWidget.h"
#include "support/MainModeStandIn.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

namespace {

QString dataFile(const char *name)
{
    return QFINDTESTDATA(QStringLiteral("data/") + QLatin1String(name));
}

// Callers keep this pointer after the temporary STraceDefinitions is gone, so the type has to
// belong to something that lives longer. They must not delete it.
SDataType *namedType(const char *name)
{
    return STraceDefinitions().dataTypes()->find(QLatin1String(name));
}

// An enumeration of twelve items, enough to show that choices sort as text.
std::unique_ptr<SEnumType> largeEnum(int items = 12)
{
    auto e = std::make_unique<SEnumType>();
    e->setName(QStringLiteral("fixture_enum"));
    e->setBitLength(16);
    // Each value equals its number and is named after it, so item 10 is v10. With items = 0 the
    // enumeration stays empty.
    for (int i = 0; i < items; ++i)
        e->addItem(i, QStringLiteral("v%1").arg(i), QString());
    return e;
}

// A null parent gives null, and the first child with the label wins.
QTreeWidgetItem *childLabelled(QTreeWidgetItem *parent, const QString &label)
{
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        if (parent->child(i)->text(0) == label)
            return parent->child(i);
    }
    return nullptr;
}

// The item at a path of labels from a top-level entry down.
QTreeWidgetItem *itemAt(QTreeWidget *tree, const QStringList &labels)
{
    QTreeWidgetItem *item = nullptr;
    // The loop runs on after a match, so of several top-level entries with the same label the last
    // one is taken. The path must hold at least one label.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(0) == labels.first())
            item = tree->topLevelItem(i);
    }
    for (qsizetype i = 1; item && i < labels.size(); ++i)
        item = childLabelled(item, labels.at(i));
    return item;
}

QStringList topLabels(QTreeWidget *tree)
{
    QStringList labels;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        labels << tree->topLevelItem(i)->text(0);
    return labels;
}

// A cell without an item yields an empty string, which keeps the position in the list equal to the
// row number.
QStringList column(QTableWidget *table, int col)
{
    QStringList texts;
    for (int r = 0; r < table->rowCount(); ++r)
        texts << (table->item(r, col) ? table->item(r, col)->text() : QString());
    return texts;
}

// Making the item current is what drives the editor: its condition and value editors are replaced
// as a result, so pointers to them must be fetched again after a pick. False means the path is not
// in the tree.
bool pick(SSearchSpecEditor &editor, const QStringList &labels)
{
    QTreeWidgetItem *item = itemAt(editor.keyGenerator(), labels);
    if (!item)
        return false;
    editor.keyGenerator()->setCurrentItem(item);
    return true;
}

// Calls the slot directly instead of operating the combo box. Nothing happens if the current field
// has no numerical condition editor.
void chooseOperator(SSearchSpecEditor &editor, int code)
{
    if (auto *numerical = qobject_cast<SNumericalSearchConditionEditor *>(editor.conditionEditor()))
        numerical->slotActivated(code);
}

// Does nothing unless a single-value editor is showing, so the operator has to be chosen before
// the value is typed.
void typeValue(SSearchSpecEditor &editor, const QString &text)
{
    if (auto *simple = qobject_cast<SSimpleSearchValueEditor *>(editor.valueEditor()))
        simple->lineEdit()->setText(text);
}

void typeRange(SSearchSpecEditor &editor, const QString &low, const QString &high)
{
    if (auto *range = qobject_cast<SRangeSearchValueEditor *>(editor.valueEditor())) {
        range->minimumEdit()->setText(low);
        range->maximumEdit()->setText(high);
    }
}

// A rule on a record header field with one value, as the user would make it.
SFindRecordPane::EditorRunner singleValueRule(const QString &label, const QString &value)
{
    // Captures by copy, because the runner is called long after this function has returned and its
    // arguments are gone.
    return [=](SSearchSpecEditor &editor) {
        // The operator is left at the field's default, so this only suits fields that start on a
        // single value. The comma turns the void call into true, while a path that is not found
        // gives false, which the pane takes as Cancel.
        return pick(editor, {QStringLiteral("Record Header"), label}) && (typeValue(editor, value), true);
    };
}

QString enabledMask(const QList<QToolButton *> &buttons)
{
    QString mask;
    for (QToolButton *b : buttons)
        mask += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return mask;
}

// This order gives the mask digits their meaning: move up, move down, add, edit, delete, remove
// all, run. The mask 0010011 therefore means that only add, remove all and run are enabled.
QList<QToolButton *> paneButtons(SFindRecordPane *pane)
{
    return {pane->moveUpButton(), pane->moveDownButton(), pane->addButton(), pane->editButton(),
            pane->deleteButton(), pane->removeAllButton(), pane->runButton()};
}

// Closes the next modal dialog once the event loop runs it, keeping what it showed.
struct ModalWatcher
{
    QString title;
    QStringList headers;
    QList<QStringList> rows;
    // Tells a dialog with an empty table apart from no dialog at all, as both leave rows empty.
    bool seen = false;

    // Call this before the action that opens the dialog, since that action doesn't return until
    // the dialog closes. The zero timer then fires inside the dialog's own event loop. The lambda
    // holds this, so the watcher must stay alive until the timer has fired.
    void arm()
    {
        QTimer::singleShot(0, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = true;
            title = dialog->windowTitle();
            if (auto *table = dialog->findChild<QTableWidget *>()) {
                for (int c = 0; c < table->columnCount(); ++c)
                    headers << table->horizontalHeaderItem(c)->text();
                for (int r = 0; r < table->rowCount(); ++r)
                    rows << QStringList{table->item(r, 0)->text(), table->item(r, 1)->text()};
            }
            // Closing the dialog ends its event loop and lets the blocked call return to the test.
            dialog->reject();
        });
    }
};

} // namespace

class TestRulePanes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void validator_data();
    void validator();
    void valueEditorFactory();
    void listEditor();
    void rangeEditor();
    void explorerOrderAndColumns();
    void explorerSameListKeepsTree();
    void explorerSelfContainingGroup();
    void enumerationDialog();
    void relevantProtocols();
    void ruleEditorFields();
    void ruleEditorOperators();
    void ruleEditorKeys();
    void paneWidgets();
    void addAndQueueRows();
    void rangeRefusal_data();
    void rangeRefusal();
    void moveEditDelete();
    void filterStrategyPress();
    void buttonEnabling_data();
    void buttonEnabling();
    void properties_data();
    void properties();
    void propertiesCancelKeepsHeadings();
    void propertiesLayout();

private:
    // Both accessors ask the current file anew at each call, so they are of use only once a file
    // is open.
    STraceFileRecordFinder *finder() const { return STraceFile().currentFinder(); }
    STraceFileRecordFilter *filter() const { return STraceFile().currentFilter(); }

    // A member and not a local of initTestCase, so that it exists before the framework starts and
    // lasts until the tests are over.
    KelioTest::TemporaryHome m_home;
    // The three pointers are borrowed from the running application; this class never deletes them.
    SPacketTracerApp *m_app = nullptr;
    SFindRecordPane *m_find = nullptr;
    SFilterRecordPane *m_filter = nullptr;
};

void TestRulePanes::initTestCase()
{
    // Set before the framework is first asked for, so that code reading the variable during
    // start-up sees it.
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    KelioTest::BoxRecorder boxes;
    BUFUIFramework *framework = BUFUIFramework::instance();
    framework->init();
    (new KelioTest::MainModeStandIn)->registerApp();
    m_app = SPacketTracerApp::instance();
    m_app->registerApp();
    framework->activateApp(m_app);
    m_find = m_app->findPane();
    m_filter = m_app->filterPane();
    // A failure in initTestCase makes Qt Test skip the test functions, so none of them has to
    // check these pointers again.
    QVERIFY(m_find && m_filter && m_app->protocolExplorer() && m_app->propertiesWidget());
    m_app->slotFileOpen(dataFile("sample.trace"));
    QCOMPARE(m_app->tabCount(), 1);
    QVERIFY(STraceFile().recordCount() > 0);
}

// Qt Test calls this after every test function and every data row, so each row of rangeRefusal or
// buttonEnabling begins with empty queues.
void TestRulePanes::cleanup()
{
    SFindRecordPane::setEditorRunner({});
    if (STraceFile().fileCount() > 0) {
        finder()->clear();
        filter()->clear();
    }
}

void TestRulePanes::validator_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    const int A = QValidator::Acceptable, I = QValidator::Intermediate, N = QValidator::Invalid;
    QTest::newRow("basic fits") << "u8" << "12" << A;
    // The validator lets empty text pass. It is the editor's OK button that stays off without a
    // value, as ruleEditorOperators checks.
    QTest::newRow("basic empty") << "u8" << "" << A;
    // Outside the field's width but still a number: it can be typed.
    QTest::newRow("basic too wide") << "u8" << "300" << I;
    QTest::newRow("basic letter") << "u8" << "a" << N;
    // This is 2^64 - 1, which no signed 64-bit integer holds, so the text has to be parsed as
    // unsigned.
    QTest::newRow("basic huge unsigned") << "u64" << "18446744073709551615" << A;
    QTest::newRow("signed negative") << "s32" << "-5" << A;
    QTest::newRow("float") << "simtime" << "2.5" << A;
    QTest::newRow("float letter") << "simtime" << "x" << N;
    QTest::newRow("enum item") << "boolean" << "1" << A;
    // 7 is no item of the enumeration but is still a number, so it counts as unfinished input and
    // not as wrong.
    QTest::newRow("enum unknown number") << "boolean" << "7" << I;
    QTest::newRow("enum letter") << "boolean" << "y" << N;
    QTest::newRow("address") << "ipv4addr" << "10.0.0.1" << A;
    // Text that more typing can turn into four groups is Intermediate; a letter or a fifth group
    // can't be mended that way and is Invalid.
    QTest::newRow("address growing") << "ipv4addr" << "10.0." << I;
    QTest::newRow("address letter") << "ipv4addr" << "a" << N;
    QTest::newRow("address five groups") << "ipv4addr" << "1.2.3.4.5" << N;
    // Strings other than addresses take any text.
    QTest::newRow("mac address") << "macaddr" << "00:1a:2b:3c:4d:5e" << A;
    QTest::newRow("free text") << "text" << "hello world" << A;
    // The type names in this row and the next are not looked up: validator() replaces "group" with
    // a local SGroupType and the empty name with a null type.
    QTest::newRow("group") << "group" << "1" << N;
    QTest::newRow("no type") << "" << "1" << N;
}

void TestRulePanes::validator()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(int, state);
    SGroupType group;
    const SDataType *t = type == QLatin1String("group") ? &group : namedType(type.toLatin1().constData());
    // Without this check, a name absent from the definitions would quietly test the null type
    // instead.
    QVERIFY(type.isEmpty() || t);
    SValidator validator(type.isEmpty() ? nullptr : t);
    int pos = 0;
    QCOMPARE(int(validator.validate(text, pos)), state);
}

void TestRulePanes::valueEditorFactory()
{
    SNumericalSearchCondition numerical;
    SStringSearchCondition string;
    const SDataType *u8 = namedType("u8");
    struct Case
    {
        // Points at one of the two conditions above, which the rows share; the loop writes the
        // row's code into it just before asking for an editor.
        SSearchCondition *condition;
        int code;
        const char *className; // of the editor, empty for none
    };
    // Codes 0 to 5 take a single value, 6 a range and 7 a list. Code 8 and a null condition yield
    // no editor.
    const Case cases[] = {{&numerical, 0, "SSimpleSearchValueEditor"},
                          {&numerical, 5, "SSimpleSearchValueEditor"},
                          {&numerical, 6, "SRangeSearchValueEditor"},
                          {&numerical, 7, "SListSearchValueEditor"},
                          {&numerical, 8, ""},
                          {&string, 3, "SSimpleSearchValueEditor"},
                          {nullptr, 0, ""}};
    for (const Case &c : cases) {
        if (c.condition)
            c.condition->operatorCode = c.code;
        std::unique_ptr<SSearchValueEditor> editor(createSearchValueEditor(c.condition, false, u8));
        // Comparing the class name demands the exact class, where a cast would also accept a
        // subclass.
        QCOMPARE(QByteArray(editor ? editor->metaObject()->className() : ""), QByteArray(c.className));
        if (editor)
            QVERIFY(editor->acceptsCondition());
    }
    // The single-value editor takes the field's validator.
    numerical.operatorCode = 0;
    std::unique_ptr<SSearchValueEditor> simple(createSearchValueEditor(&numerical, false, u8));
    QVERIFY(qobject_cast<const SValidator *>(static_cast<SSimpleSearchValueEditor *>(simple.get())->lineEdit()->validator()));
}

void TestRulePanes::listEditor()
{
    auto e = largeEnum();
    SNumericalSearchCondition list(SNumericalSearchCondition::SelectionList);
    std::unique_ptr<SSearchValueEditor> base(createSearchValueEditor(&list, false, e.get()));
    auto *editor = qobject_cast<SListSearchValueEditor *>(base.get());
    QVERIFY(editor);
    QTableWidget *all = editor->allChoices();
    QTableWidget *selected = editor->selectedChoices();
    QCOMPARE(all->horizontalHeaderItem(1)->text(), QStringLiteral("Enum"));
    QCOMPARE(all->rowCount(), 12);
    QCOMPARE(all->item(10, 1)->text(), QStringLiteral("v10"));
    // The items can't be selected, which is why the moves below go by the current cell and not by
    // a selection.
    QVERIFY(!(all->item(0, 0)->flags() & (Qt::ItemIsSelectable | Qt::ItemIsEditable)));
    QSignalSpy changed(editor, &SSearchValueEditor::changed);

    // Moving 10 and then 9 shows 10 above 9: the ids sort as text.
    all->setCurrentCell(10, 0);
    editor->add();
    all->setCurrentCell(9, 0);
    editor->add();
    QCOMPARE(column(selected, 0), QStringList({"10", "9"}));
    QCOMPARE(column(selected, 1), QStringList({"v10", "v9"}));
    QCOMPARE(editor->valueList(), QStringList({"10", "9"}));
    QCOMPARE(all->rowCount(), 10);
    // Back again: the all-choices table sorts as text too.
    selected->setCurrentCell(0, 0);
    editor->remove();
    // With only 9 still selected, the ids left are 0 to 8, 10 and 11. Sorted as text, 10 comes
    // right after 1 and before 2.
    QCOMPARE(column(all, 0).mid(0, 3), QStringList({"0", "1", "10"}));
    // One signal for each move so far: two adds and one remove.
    QCOMPARE(changed.count(), 3);

    // ">>" then "<<" returns every choice in the selected table's order, unsorted.
    editor->addAll();
    QCOMPARE(all->rowCount(), 0);
    // Taken before removeAll empties the table, since this order is what the other table must show
    // afterwards.
    const QStringList moved = column(selected, 0);
    editor->removeAll();
    QCOMPARE(column(all, 0), moved);
    QCOMPARE(selected->rowCount(), 0);

    // No current item: nothing moves.
    all->setCurrentItem(nullptr);
    editor->add();
    QCOMPARE(selected->rowCount(), 0);

    // A value list moves its entries in its own order; unknown entries are skipped.
    editor->setValueList({"11", "nope", "2"});
    QCOMPARE(editor->valueList(), QStringList({"11", "2"}));
    // Two of the twelve choices were moved; the unknown entry took nothing away.
    QCOMPARE(all->rowCount(), 10);
}

void TestRulePanes::rangeEditor()
{
    SNumericalSearchCondition range(SNumericalSearchCondition::Range);
    std::unique_ptr<SSearchValueEditor> base(createSearchValueEditor(&range, false, namedType("simtime")));
    auto *editor = qobject_cast<SRangeSearchValueEditor *>(base.get());
    // A range counts as a value list too: its two bounds travel as the first and second entry.
    QVERIFY(editor && editor->isValueList());
    QSignalSpy changed(editor, &SSearchValueEditor::changed);
    // Entries after the second are dropped. Setting the list from code emits no changed signal,
    // while an edit of a bound, as further down, does.
    editor->setValueList({"1.5", "2.5", "ignored"});
    QCOMPARE(editor->valueList(), QStringList({"1.5", "2.5"}));
    QCOMPARE(changed.count(), 0);
    // One entry is no range: both bounds empty.
    editor->setValueList({"7"});
    QCOMPARE(editor->valueList(), QStringList({"", ""}));
    editor->minimumEdit()->setText(QStringLiteral("3"));
    QCOMPARE(changed.count(), 1);
}

void TestRulePanes::explorerOrderAndColumns()
{
    // Nested and repeated groups under one header, authored here.
    SDataTypeRegistry types;
    // The types are created with plain new because the registry takes ownership when they are
    // added below.
    auto *leaf = new SBasicType;
    leaf->setName(QStringLiteral("fx_u8"));
    leaf->setBitLength(8);
    auto *inner = new SGroupType;
    inner->setName(QStringLiteral("fx_inner"));
    inner->addField(leaf, QStringLiteral("deep"), QStringLiteral("Deep"), QString(), QString());
    auto *plain = new SGroupType;
    plain->setName(QStringLiteral("fx_plain"));
    plain->addField(inner, QStringLiteral("inner"), QStringLiteral("Inner"), QString(), QString());
    auto *repeated = new SGroupType;
    repeated->setName(QStringLiteral("fx_repeat"));
    repeated->setRepeated(true);
    repeated->addField(leaf, QStringLiteral("item"), QStringLiteral("Item"), QString(), QString());
    auto *header = new SProtocolHeader;
    header->setName(QStringLiteral("fx_header"));
    header->setLabel(QStringLiteral("Fixture"));
    header->addField(leaf, QStringLiteral("leaf"), QStringLiteral("Leaf"), QString(), QString());
    header->addField(plain, QStringLiteral("plain"), QStringLiteral("Plain"), QString(), QString());
    header->addField(repeated, QStringLiteral("rep"), QStringLiteral("Repeat"), QString(), QString());
    auto *second = new SProtocolHeader;
    second->setName(QStringLiteral("fx_second"));
    second->setLabel(QStringLiteral("Second"));
    // The order of adding fixes the order shown: the tree lists these from last to first and
    // leaves out leaf. Headers appear under their label, groups under their name.
    for (SDataType *t : std::initializer_list<SDataType *>{leaf, inner, plain, repeated, header, second})
        types.add(t);

    // Declared after the registry, so the explorer is destroyed first and never outlasts the types
    // it shows.
    SDataTypeExplorer explorer;
    explorer.setDataTypes(&types);
    // Single values are left out; the rest show last first.
    QCOMPARE(topLabels(&explorer), QStringList({"Second", "Fixture", "fx_repeat", "fx_plain", "fx_inner"}));
    QTreeWidgetItem *fixture = explorer.topLevelItem(1);
    // The second column gives the kind of field: "Basic" for a single value, blank for an ordinary
    // group and "C. Repeat" for a repeated one.
    QCOMPARE(childLabelled(fixture, "Leaf")->text(1), QStringLiteral("Basic"));
    QCOMPARE(childLabelled(fixture, "Plain")->text(1), QString());
    QCOMPARE(childLabelled(fixture, "Repeat")->text(1), QStringLiteral("C. Repeat"));
    QTreeWidgetItem *deep = itemAt(&explorer, {"Fixture", "Plain", "Inner", "Deep"});
    QVERIFY(deep);
    QCOMPARE(explorer.elementOf(deep)->name(), QStringLiteral("deep"));
    QCOMPARE(explorer.elementOf(fixture)->type(), header);
    // With element info off, elementOf answers null even for an item that had an element a moment
    // ago.
    explorer.enableElementInfo(false);
    QVERIFY(!explorer.elementOf(fixture));

    // A protocol list [a, b, c] shows c, b, a; an unknown name leaves nothing.
    SProtocolExplorer protocols;
    QCOMPARE(protocols.headerItem()->text(0), QStringLiteral("Protocol"));
    // The lookup ignores case: "UDP" finds the definition, and the tree shows that definition's
    // own label, "udp".
    protocols.showProtocols({"UDP", "nosuch", "ipv4", "mac802_3"}, true);
    QCOMPARE(topLabels(&protocols), QStringList({"mac802_3", "ipv4", "udp"}));
    // With false as the second argument the tree ends up empty, although the name given is a known
    // one.
    protocols.showProtocols({"UDP"}, false);
    QCOMPARE(protocols.topLevelItemCount(), 0);
}

void TestRulePanes::explorerSameListKeepsTree()
{
    SDataTypeExplorer explorer;
    explorer.showAllProtocols();
    QCOMPARE(explorer.rebuildCount(), 1);
    QVERIFY(explorer.topLevelItemCount() > 0);
    // A rebuild would create new, collapsed items, so the expansion serves as a second sign that
    // the old ones were kept.
    explorer.topLevelItem(0)->setExpanded(true);
    explorer.setDataTypes(STraceDefinitions().protocolHeaders());
    QCOMPARE(explorer.rebuildCount(), 1);
    QVERIFY(explorer.topLevelItem(0)->isExpanded());
    // No registry empties it.
    explorer.setDataTypes(nullptr);
    QCOMPARE(explorer.topLevelItemCount(), 0);
}

void TestRulePanes::explorerSelfContainingGroup()
{
    // The group stays with the test and only the header goes to the registry. Both are declared
    // before the explorer, so they outlive it.
    auto group = std::make_unique<SGroupType>();
    group->setName(QStringLiteral("loop"));
    group->addField(group.get(), QStringLiteral("self"), QStringLiteral("Self"), QString(), QString());
    SDataTypeRegistry list; // owns the header
    auto *header = new SProtocolHeader;
    header->setLabel(QStringLiteral("Loop"));
    header->addField(group.get(), QStringLiteral("self"), QStringLiteral("Self"), QString(), QString());
    list.add(header);
    SDataTypeExplorer explorer;
    explorer.setDataTypes(&list);
    int depth = 0;
    // Following the first child down, this counts the items that have children. A group that
    // contains itself would go on for ever, so the explorer has to stop at MaxDepth, where the
    // item stays childless.
    for (QTreeWidgetItem *item = explorer.topLevelItem(0); item && item->childCount(); item = item->child(0))
        ++depth;
    QCOMPARE(depth, SDataTypeExplorer::MaxDepth);
}

void TestRulePanes::enumerationDialog()
{
    auto e = largeEnum();
    // An enumeration without items still opens the dialog, with no rows in it.
    auto empty = largeEnum(0);
    SDataTypeRegistry list; // owns the header
    auto *header = new SProtocolHeader;
    header->setName(QStringLiteral("enums"));
    header->setLabel(QStringLiteral("Enums"));
    header->addField(e.get(), QStringLiteral("big"), QStringLiteral("x"), QString(), QString());
    header->addField(empty.get(), QStringLiteral("none"), QStringLiteral("Empty"), QString(), QString());
    header->addField(namedType("u8"), QStringLiteral("plain"), QStringLiteral("Plain"), QString(), QString());
    list.add(header);
    SDataTypeExplorer explorer;
    explorer.setDataTypes(&list);

    ModalWatcher watcher;
    // Armed first, because the double click below returns only when the watcher has closed the
    // dialog.
    watcher.arm();
    explorer.itemDoubleClicked(itemAt(&explorer, {"Enums", "x"}));
    QVERIFY(watcher.seen);
    // The title names the field by its label, "x", and not by the enumeration's name,
    // "fixture_enum".
    QCOMPARE(watcher.title, QStringLiteral("Enumeration for \"x\""));
    QCOMPARE(watcher.headers, QStringList({"Name", "Value"}));
    QCOMPARE(watcher.rows.size(), 12);
    QVERIFY(watcher.rows.contains(QStringList({"v10", "10"})));

    ModalWatcher none;
    none.arm();
    explorer.itemDoubleClicked(itemAt(&explorer, {"Enums", "Empty"}));
    QVERIFY(none.seen);
    QVERIFY(none.rows.isEmpty());

    // Neither a plain field nor a header opens anything.
    for (const QStringList &path : {QStringList{"Enums", "Plain"}, QStringList{"Enums"}}) {
        ModalWatcher nothing;
        nothing.arm();
        explorer.itemDoubleClicked(itemAt(&explorer, path));
        // No dialog runs an event loop here, so the timer has to be let through by hand. It must
        // fire before the watcher goes out of scope, because its lambda still points there.
        QCoreApplication::processEvents();
        QVERIFY(!nothing.seen);
    }
}

void TestRulePanes::relevantProtocols()
{
    SProtocolExplorer *explorer = m_app->protocolExplorer();
    QAction *relevant = m_app->guiLayout()->action(QStringLiteral("Tracer.MT.SettingsShowRelaventProtocols"));
    const int all = STraceDefinitions().protocolHeaders()->types().size();
    relevant->setChecked(true);
    // setChecked emits toggled but not triggered, so the slot is also called directly, with the
    // same state the action now has.
    m_app->slotSettingsShowRelaventProtocols(true);
    // The sample names seven protocols; only those with definitions show, last first.
    QStringList expected;
    for (const QString &name : STraceFile().protocolNames()) {
        // prepend reverses the file's order to match the tree, which shows the last protocol
        // first. A name without a definition is skipped.
        if (STraceDefinitions().findProtocolHeader(name))
            expected.prepend(STraceDefinitions().findProtocolHeader(name)->label());
    }
    QVERIFY(!expected.isEmpty());
    QCOMPARE(topLabels(explorer), expected);
    // The explorer belongs to the application and is shared by the tests, so the full list is put
    // back.
    relevant->setChecked(false);
    m_app->slotSettingsShowRelaventProtocols(false);
    QCOMPARE(explorer->topLevelItemCount(), all);
}

void TestRulePanes::ruleEditorFields()
{
    SSearchSpecEditor editor;
    QCOMPARE(editor.windowTitle(), QStringLiteral("Rule Editor"));
    QVERIFY(!editor.okButton()->isEnabled());
    // The record header comes first, the file's protocols after it.
    QCOMPARE(editor.keyGenerator()->topLevelItem(0)->text(0), QStringLiteral("Record Header"));
    QVERIFY(editor.keyGenerator()->isColumnHidden(1));

    // The header entry itself is a valid pick and appears in the title, but it is no field and so
    // has no condition or value to edit.
    QVERIFY(pick(editor, {"Record Header"}));
    QCOMPARE(editor.windowTitle(), QStringLiteral("Rule Editor: {Header}"));
    QVERIFY(!editor.conditionEditor() && !editor.valueEditor() && !editor.condition());

    // A protocol field: condition fixed on List, choices from the protocol map.
    QVERIFY(pick(editor, {"Record Header", "Tracing Protocol"}));
    QVERIFY(!editor.conditionGroup()->isEnabled());
    QCOMPARE(editor.condition()->operatorCode, int(SNumericalSearchCondition::SelectionList));
    auto *list = qobject_cast<SListSearchValueEditor *>(editor.valueEditor());
    QVERIFY(list);
    QCOMPARE(list->allChoices()->horizontalHeaderItem(1)->text(), QStringLiteral("Protocol"));
    // The choices start in numeric order here, unlike the text order that listEditor sees after a
    // choice has been moved back.
    QCOMPARE(column(list->allChoices(), 0), QStringList({"1", "6", "17", "89", "100", "120", "200"}));
    QCOMPARE(list->allChoices()->item(0, 1)->text(), QStringLiteral("cbr"));
    QVERIFY(!editor.okButton()->isEnabled());
    // Row 2 holds protocol 17, so moving it gives the one-entry list that turns OK on.
    list->allChoices()->setCurrentCell(2, 0);
    list->add();
    QVERIFY(editor.okButton()->isEnabled());
    QCOMPARE(editor.valueList(), QStringList({"17"}));
    QVERIFY(editor.isValueList());

    // A node field offers List but starts on "Equal to"; List lists the nodes.
    QVERIFY(pick(editor, {"Record Header", "Tracing Node"}));
    // Picking another field drops the value chosen for the last one, so OK goes off again.
    QVERIFY(!editor.okButton()->isEnabled());
    QVERIFY(editor.conditionGroup()->isEnabled());
    QComboBox *box = editor.conditionEditor()->operatorBox();
    // Eight operators, one for each of the codes 0 to 7, List being the last.
    QCOMPARE(box->count(), 8);
    QCOMPARE(box->currentText(), QStringLiteral("Equal to"));
    QVERIFY(qobject_cast<SSimpleSearchValueEditor *>(editor.valueEditor()));
    chooseOperator(editor, 7);
    // Fetched again because the change to List replaced the value editor.
    list = qobject_cast<SListSearchValueEditor *>(editor.valueEditor());
    QVERIFY(list);
    QCOMPARE(list->allChoices()->horizontalHeaderItem(0)->text(), QStringLiteral("Node"));
    QStringList nodes;
    for (int id : STraceFile().nodeIds())
        nodes << QString::number(id);
    QCOMPARE(column(list->allChoices(), 0), nodes);

    // A plain integer: no List.
    QVERIFY(pick(editor, {"Record Header", "Message Sequence Number"}));
    box = editor.conditionEditor()->operatorBox();
    // One operator fewer than for the node field, the missing one being List.
    QCOMPARE(box->count(), 7);
    QCOMPARE(box->findText(QStringLiteral("List")), -1);

    // An enumeration starts on List with its items.
    QVERIFY(pick(editor, {"Record Header", "Action", "Action"}));
    QCOMPARE(editor.conditionEditor()->operatorBox()->currentText(), QStringLiteral("List"));
    list = qobject_cast<SListSearchValueEditor *>(editor.valueEditor());
    QVERIFY(list);
    QCOMPARE(list->allChoices()->rowCount(), 4);
}

void TestRulePanes::ruleEditorOperators()
{
    SSearchSpecEditor editor;
    QVERIFY(pick(editor, {"Record Header", "Message Sequence Number"}));
    // Kept to show by address that changing between two single-value operators reuses the same
    // editor.
    SSearchValueEditor *single = editor.valueEditor();
    typeValue(editor, QStringLiteral("42"));
    QVERIFY(editor.okButton()->isEnabled());
    QCOMPARE(editor.value(), QStringLiteral("42"));
    // Another operator keeps the single-value editor but empties it.
    chooseOperator(editor, 1);
    QCOMPARE(editor.valueEditor(), single);
    QCOMPARE(editor.value(), QString());
    QVERIFY(!editor.okButton()->isEnabled());
    QCOMPARE(editor.condition()->operatorCode, 1);
    // Range replaces it; OK needs both bounds.
    chooseOperator(editor, 6);
    QVERIFY(qobject_cast<SRangeSearchValueEditor *>(editor.valueEditor()));
    auto *range = static_cast<SRangeSearchValueEditor *>(editor.valueEditor());
    range->minimumEdit()->setText(QStringLiteral("1"));
    // One bound alone is no usable range, so OK waits for the second.
    QVERIFY(!editor.okButton()->isEnabled());
    range->maximumEdit()->setText(QStringLiteral("9"));
    QVERIFY(editor.okButton()->isEnabled());
    QCOMPARE(editor.valueList(), QStringList({"1", "9"}));

    // A string field: the string condition editor; its case box empties the value.
    QVERIFY(pick(editor, {"ipv4", "Source Address"}));
    QVERIFY(!editor.okButton()->isEnabled());
    auto *strings = qobject_cast<SStringSearchConditionEditor *>(editor.conditionEditor());
    QVERIFY(strings);
    typeValue(editor, QStringLiteral("10.0.0.1"));
    QVERIFY(editor.okButton()->isEnabled());
    // Ticking the box writes to the condition and throws away the value already typed, so OK goes
    // off until something is entered again.
    strings->caseBox()->setChecked(true);
    QVERIFY(editor.condition()->caseSensitive);
    QCOMPARE(editor.value(), QString());
    QVERIFY(!editor.okButton()->isEnabled());
    strings->slotActivated(2);
    QCOMPARE(editor.condition()->operatorCode, 2);

    // The editor of a character type is the string one, over a numerical condition.
    SCharType character;
    std::unique_ptr<SSearchConditionEditor> charEditor(createSearchConditionEditor(&character));
    QVERIFY(qobject_cast<SStringSearchConditionEditor *>(charEditor.get()));
    std::unique_ptr<SSearchCondition> condition(createDefaultCondition(&character));
    charEditor->setCondition(condition.get());
    // The editor writes straight into the condition it was handed, so the code shows up in the
    // test's own object without a separate save step.
    static_cast<SStringSearchConditionEditor *>(charEditor.get())->slotActivated(4);
    QCOMPARE(condition->operatorCode, 4);
    QVERIFY(charEditor->isModified());
    SGroupType group;
    // A group has no single value to compare, so the factory returns null.
    QVERIFY(!createSearchConditionEditor(&group));
}

void TestRulePanes::ruleEditorKeys()
{
    SSearchSpecEditor editor;
    struct Case
    {
        QStringList path;
        // Each label is put in braces. A record header field has {Header} in place of the "Record
        // Header" entry, while a protocol gets {Body} in front: ipv4, Flags, More Fragments
        // becomes {Body}{ipv4}{Flags}{More Fragments}.
        QString key;
    };
    const Case cases[] = {
        {{"Record Header", "Originating Node"}, "{Header}{Originating Node}"},
        {{"Record Header", "Action", "Action"}, "{Header}{Action}{Action}"},
        {{"ipv4"}, "{Body}{ipv4}"},
        {{"ipv4", "Flags", "More Fragments"}, "{Body}{ipv4}{Flags}{More Fragments}"},
    };
    for (const Case &c : cases) {
        QVERIFY(pick(editor, c.path));
        QCOMPARE(editor.keyGenerator()->searchKey(), c.key);
        QCOMPARE(editor.windowTitle(), QStringLiteral("Rule Editor: ") + c.key);
        // Keys picked in the tree always resolve.
        QStringList elementPath;
        bool group = false;
        QVERIFY(resolveSearchKey(c.key, elementPath, group));
    }
    // Setting a key selects its field without telling the dialog.
    QSignalSpy spy(editor.keyGenerator(), &SSearchKeyGenerator::newSearchKey);
    // setSearchKey emits newSearchKey itself, so the signal has to be blocked around it. The
    // unblocked call further down is the counterpart and must be counted exactly once.
    editor.keyGenerator()->blockSignals(true);
    editor.keyGenerator()->setSearchKey(QStringLiteral("{Body}{ipv4}{Time To Live}"));
    editor.keyGenerator()->blockSignals(false);
    QCOMPARE(editor.keyGenerator()->currentItem()->text(0), QStringLiteral("Time To Live"));
    QCOMPARE(spy.count(), 0);
    editor.keyGenerator()->setSearchKey(QStringLiteral("{Header}{Tracing Node}"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(editor.keyGenerator()->currentItem()->text(0), QStringLiteral("Tracing Node"));
    // An unknown key changes nothing.
    editor.keyGenerator()->setSearchKey(QStringLiteral("{Body}{nosuch}{X}"));
    QCOMPARE(editor.keyGenerator()->searchKey(), QStringLiteral("{Header}{Tracing Node}"));
}

void TestRulePanes::paneWidgets()
{
    QWidget parent;
    // These calls hand back the panes that already exist, so fetching a widget by name must not
    // create a second one.
    QCOMPARE(m_app->fetchWidget(QStringLiteral("Tracer.CL.FindRecordPane"), &parent), m_find);
    QCOMPARE(m_app->fetchWidget(QStringLiteral("Tracer.CL.FilterQueueEditor"), &parent), m_filter);
    QCOMPARE(m_app->fetchWidget(QStringLiteral("Tracer.CL.ProtocolExplorer"), &parent), m_app->protocolExplorer());
    QCOMPARE(m_app->fetchWidget(QStringLiteral("Tracer.CB.FileProperties"), &parent), m_app->propertiesWidget());
    QCOMPARE(m_find->title(), QStringLiteral("Search Queue Editor"));
    QCOMPARE(m_filter->title(), QStringLiteral("Filter Queue Editor"));
    QCOMPARE(m_find->runButton()->toolTip(), QStringLiteral("Find Next Record"));
    QCOMPARE(m_filter->runButton()->toolTip(), QStringLiteral("Filter Records Now"));
    QCOMPARE(m_filter->runButton()->statusTip(), QStringLiteral("Click to filter records in current tab."));
    QCOMPARE(m_find->sizeHint(), QSize(0, 210));
    for (QToolButton *b : paneButtons(m_find)) {
        // An icon never reports a size larger than its pixmaps offer, so asking for 64 reveals
        // that they are 22 pixels wide and high.
        QCOMPARE(b->icon().actualSize(QSize(64, 64)), QSize(22, 22));
        QCOMPARE(b->maximumSize(), QSize(30, 30));
    }
    // The properties pane shows the open file.
    QCOMPARE(m_app->propertiesWidget()->recordCountEdit->text(), QString::number(STraceFile().recordCount()));
    QCOMPARE(m_app->propertiesWidget()->scenarioEdit->text(), QStringLiteral("tracer-sample"));
}

void TestRulePanes::addAndQueueRows()
{
    // An empty queue: no rows, remove all and run off in both panes.
    m_app->enableToolButton();
    // Only the find pane is updated, yet the button states of both panes must follow.
    m_find->triggerUpdate();
    QCOMPARE(m_find->ruleList()->model()->rowCount(), 0);
    QCOMPARE(enabledMask(paneButtons(m_find)), QStringLiteral("1111100"));
    QCOMPARE(enabledMask(paneButtons(m_filter)), QStringLiteral("1111100"));

    SFindRecordPane::setEditorRunner(singleValueRule(QStringLiteral("Message Sequence Number"), QStringLiteral("3")));
    m_find->newSpec();
    QCOMPARE(finder()->ruleCount(), 1);
    QCOMPARE(m_find->ruleList()->model()->rowCount(), 1);
    // The delegate holds the finished text of each row, so the display can be compared without
    // painting it.
    QCOMPARE(m_find->delegate()->texts.value(0),
             QStringLiteral("Key: {Header}{Message Sequence Number}\nCondition: Equal to\nValue: 3"));
    // Adding leaves the selection-dependent buttons off until a row is pressed.
    QCOMPARE(enabledMask(paneButtons(m_find)), QStringLiteral("0010011"));
    QCOMPARE(enabledMask(paneButtons(m_filter)), QStringLiteral("0010011"));

    // Cancel adds nothing.
    SFindRecordPane::setEditorRunner([](SSearchSpecEditor &) { return false; });
    m_find->newSpec();
    QCOMPARE(finder()->ruleCount(), 1);
    // The filter pane keeps its own queue.
    QCOMPARE(filter()->ruleCount(), 0);
    m_find->clearSpecs();
    QCOMPARE(finder()->ruleCount(), 0);
    QCOMPARE(m_find->ruleList()->model()->rowCount(), 0);
}

void TestRulePanes::rangeRefusal_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::addColumn<bool>("added");
    QTest::newRow("equal bounds") << "Message Sequence Number" << "5" << "5" << false;
    QTest::newRow("inverted") << "Message Sequence Number" << "9" << "2" << false;
    QTest::newRow("in order") << "Message Sequence Number" << "2" << "9" << true;
    // Fractional bounds of a float field compare as such.
    QTest::newRow("float in order") << "Simulation Time" << "1.5" << "2.5" << true;
    QTest::newRow("float inverted") << "Simulation Time" << "2.5" << "1.5" << false;
    // Cut down to integers both bounds would be 1 and the range would be refused as equal, so this
    // row fails if the fraction is lost.
    QTest::newRow("float close") << "Simulation Time" << "1.25" << "1.5" << true;
}

void TestRulePanes::rangeRefusal()
{
    QFETCH(QString, field);
    QFETCH(QString, low);
    QFETCH(QString, high);
    QFETCH(bool, added);
    KelioTest::BoxRecorder boxes;
    int runs = 0;
    // The lambda refers to this function's locals, so it must not be called once the function has
    // returned; cleanup removes it right after.
    SFindRecordPane::setEditorRunner([&](SSearchSpecEditor &editor) {
        // A refused range opens the editor a second time. Without this exit the same bounds would
        // be offered and refused without end.
        if (++runs > 1)
            return false; // the reopened editor is cancelled
        pick(editor, {QStringLiteral("Record Header"), field});
        chooseOperator(editor, SNumericalSearchCondition::Range);
        typeRange(editor, low, high);
        // With both bounds typed OK is enabled whatever their order, so the refusal comes from the
        // pane after the editor has been accepted.
        return editor.okButton()->isEnabled();
    });
    // The cast gives both entries one type, as the braced list requires. The counters are reset
    // inside the loop so that each pane is judged alone.
    for (SFindRecordPane *pane : {m_find, static_cast<SFindRecordPane *>(m_filter)}) {
        runs = 0;
        boxes.clear();
        pane->newSpec();
        STraceFileRecordFinder *engine = pane == m_find ? finder() : filter();
        QCOMPARE(engine->ruleCount(), added ? 1 : 0);
        // One run when the rule is taken, two when it is refused and the editor is reopened.
        QCOMPARE(runs, added ? 1 : 2);
        QCOMPARE(boxes.boxes().size(), added ? 0 : 1);
        if (!added) {
            QCOMPARE(boxes.boxes().first().title, QStringLiteral("Kelio"));
            QCOMPARE(boxes.boxes().first().text, QStringLiteral("Minimum Value is greater than or Equal to Maximum Value"));
        } else {
            QCOMPARE(engine->ruleValueList(0), QStringList({low, high}));
        }
    }
}

void TestRulePanes::moveEditDelete()
{
    for (const char *value : {"1", "2", "3"}) {
        // Distinct keys: a key already queued would replace its rule.
        const QString field = QString::fromLatin1(value) == QLatin1String("1")   ? QStringLiteral("Tracing Node")
                              : QString::fromLatin1(value) == QLatin1String("2") ? QStringLiteral("Originating Node")
                                                                                  : QStringLiteral("Message Sequence Number");
        SFindRecordPane::setEditorRunner(singleValueRule(field, QString::fromLatin1(value)));
        m_find->newSpec();
    }
    // Reads the finder and not the list view, so what is compared is the order of the rules
    // themselves.
    auto values = [this] {
        QStringList v;
        for (int i = 0; i < finder()->ruleCount(); ++i)
            v << finder()->ruleValue(i);
        return v;
    };
    QListView *list = m_find->ruleList();
    QCOMPARE(values(), QStringList({"1", "2", "3"}));
    struct Step
    {
        int current;
        void (SFindRecordPane::*move)();
        const char *order;
        int after;
    };
    // Each step starts from the order the last one left. Moving row 0 down turns 1,2,3 into 2,1,3
    // and the current row follows to 1; moving row 2 up then gives 2,3,1. The first and third
    // steps are at an end of the queue and change nothing.
    const Step steps[] = {{0, &SFindRecordPane::moveUpSpec, "1,2,3", 0},
                          {0, &SFindRecordPane::moveDownSpec, "2,1,3", 1},
                          {2, &SFindRecordPane::moveDownSpec, "2,1,3", 2},
                          {2, &SFindRecordPane::moveUpSpec, "2,3,1", 1}};
    for (const Step &s : steps) {
        list->setCurrentIndex(list->model()->index(s.current, 0));
        (m_find->*s.move)();
        QCOMPARE(values().join(QLatin1Char(',')), QString::fromLatin1(s.order));
        QCOMPARE(list->currentIndex().row(), s.after);
    }

    // Edit replaces the rule in place and keeps the row current.
    list->setCurrentIndex(list->model()->index(1, 0));
    // Row 1 holds the rule for this same key, with value 3, so the edit changes only the value and
    // doesn't clash with another rule.
    SFindRecordPane::setEditorRunner(singleValueRule(QStringLiteral("Message Sequence Number"), QStringLiteral("8")));
    m_find->editSpec();
    QCOMPARE(values(), QStringList({"2", "8", "1"}));
    QCOMPARE(list->currentIndex().row(), 1);

    // Delete; without a current row nothing happens.
    m_find->removeSpec();
    QCOMPARE(values(), QStringList({"2", "1"}));
    list->setCurrentIndex(QModelIndex());
    m_find->removeSpec();
    m_find->moveUpSpec();
    m_find->editSpec();
    QCOMPARE(values(), QStringList({"2", "1"}));

    // Cancelling Edit with a single rule leaves that pane's moves off.
    finder()->removeRule(0);
    // The rule was taken out of the finder directly, which the pane can't be assumed to notice, so
    // it is refreshed before a row is chosen.
    m_find->triggerUpdate();
    list->setCurrentIndex(list->model()->index(0, 0));
    SFindRecordPane::setEditorRunner([](SSearchSpecEditor &) { return false; });
    m_find->editSpec();
    // Edit and delete are on since a row is current; only the two moves are off, as a single rule
    // has nowhere to go.
    QCOMPARE(enabledMask(paneButtons(m_find)), QStringLiteral("0011111"));
    QCOMPARE(enabledMask(paneButtons(m_filter)), QStringLiteral("1111111"));
    QCOMPARE(values(), QStringList({"1"}));
}

void TestRulePanes::filterStrategyPress()
{
    // The panes get a size and are shown so that their rows are laid out and the clicks below land
    // on real positions.
    m_filter->resize(300, 300);
    m_filter->show();
    m_find->resize(300, 300);
    m_find->show();
    for (SFindRecordPane *pane : {static_cast<SFindRecordPane *>(m_filter), m_find}) {
        SFindRecordPane::setEditorRunner(singleValueRule(QStringLiteral("Message Sequence Number"), QStringLiteral("4")));
        pane->newSpec();
    }
    QCOMPARE(m_filter->delegate()->filterFlag, 1);
    QCOMPARE(m_find->delegate()->filterFlag, 0);
    QListView *list = m_filter->ruleList();
    const QRect row = list->visualRect(list->model()->index(0, 0));
    QCOMPARE(row.height(), 50);
    // A new filter rule starts with its strategy true.
    QVERIFY(filter()->strategy(0));

    // Inside the 10 by 10 indicator: flips, and the row follows.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(8, row.top() + 41));
    QVERIFY(!filter()->strategy(0));
    QCOMPARE(m_filter->delegate()->strategies.value(0), false);
    QCOMPARE(list->currentIndex().row(), 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(8, row.top() + 41));
    QVERIFY(filter()->strategy(0));
    // Elsewhere on the row: only selects.
    list->setCurrentIndex(QModelIndex());
    // Right height, but 40 across is beyond the indicator. The click further down has the right
    // column, but at 46 it is below the box.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(40, row.top() + 41));
    QVERIFY(filter()->strategy(0));
    QCOMPARE(list->currentIndex().row(), 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(8, row.top() + 46));
    QVERIFY(filter()->strategy(0));
    // The find list has no strategy to flip.
    QListView *findList = m_find->ruleList();
    QTest::mouseClick(findList->viewport(), Qt::LeftButton, {}, QPoint(8, row.top() + 41));
    QCOMPARE(findList->currentIndex().row(), 0);
    // The default of true lets a missing entry pass, so this fails only if the press stored false
    // for the find row.
    QVERIFY(m_find->delegate()->strategies.value(0, true));

    // The rows paint without trouble both ways.
    filter()->setStrategy(0, false);
    m_filter->triggerUpdate();
    // grab renders the widget into a pixmap and so runs the delegate's painting, here for a rule
    // whose strategy is false.
    QVERIFY(!m_filter->grab().isNull());
    m_filter->hide();
    m_find->hide();
}

void TestRulePanes::buttonEnabling_data()
{
    QTest::addColumn<QString>("before"); // the fourteen buttons, find pane first
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("after");
    const QString on = QStringLiteral("11111111111111");
    const QString off = QStringLiteral("00000000000000");
    // Starting from all on shows what an event turns off, and starting from all off shows what it
    // turns on. Here each group of seven ends as 0010011, leaving add, remove all and run.
    QTest::newRow("disableToolButton") << on << "disableToolButton" << "00100110010011";
    QTest::newRow("enableToolButton") << off << "enableToolButton" << on;
    QTest::newRow("enableOrDisablemoveUpDown") << on << "enableOrDisablemoveUpDown" << "00111110011111";
    QTest::newRow("enableSearchButton") << off << "enableSearchButton" << "00000110000011";
    QTest::newRow("disableSearchButton") << on << "disableSearchButton" << "11111001111100";
    QTest::newRow("enableMenuItems") << off << "enableMenuItems" << "00100000010000";
    QTest::newRow("disableMenuItems") << on << "disableMenuItems" << off;
    QTest::newRow("press on one of two rows") << off << "pressRow" << on;
    // With a single rule the press enables everything except the two moves, in both panes.
    QTest::newRow("press on the only row") << off << "pressOnlyRow" << "00111110011111";
    QTest::newRow("press below the rows") << on << "pressEmpty" << "00100110010011";
}

void TestRulePanes::buttonEnabling()
{
    QFETCH(QString, before);
    QFETCH(QString, event);
    QFETCH(QString, after);
    // Two different keys, because a second rule with the same key would replace the first.
    const QString keys[] = {QStringLiteral("Tracing Node"), QStringLiteral("Originating Node")};
    const int rules = event == QLatin1String("pressOnlyRow") ? 1 : 2;
    for (int i = 0; i < rules; ++i) {
        SFindRecordPane::setEditorRunner(singleValueRule(keys[i], QStringLiteral("1")));
        m_find->newSpec();
    }
    m_find->resize(300, 300);
    m_find->show();
    const QList<QToolButton *> buttons = paneButtons(m_find) + paneButtons(m_filter);
    // Done after the rules are added, as adding changes the buttons itself and would spoil the
    // starting state.
    for (int i = 0; i < buttons.size(); ++i)
        buttons.at(i)->setEnabled(before.at(i) == QLatin1Char('1'));
    QListView *list = m_find->ruleList();
    if (event.startsWith(QLatin1String("press"))) {
        list->setCurrentIndex(list->model()->index(0, 0));
        // 20 pixels down is inside the first row, while 5 pixels above the bottom edge is below
        // both rows.
        const QPoint at = event == QLatin1String("pressEmpty") ? QPoint(40, list->viewport()->height() - 5) : QPoint(40, 20);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(list->selectionModel()->hasSelection(), event != QLatin1String("pressEmpty"));
    } else {
        // The event text is the slot's own name, looked up at run time; a misspelt one makes
        // invokeMethod return false and fails here.
        QVERIFY(QMetaObject::invokeMethod(m_app, event.toLatin1().constData()));
    }
    QCOMPARE(enabledMask(buttons), after);
    m_find->hide();
}

void TestRulePanes::properties_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<quint64>("records");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QString>("sizeText");
    QTest::addColumn<QString>("modifiedText");
    QTest::addColumn<QString>("countText");
    QTest::addColumn<QStringList>("rows");
    // Protocol ids sort as numbers.
    QTest::newRow("full") << qint64(2048) << quint64(12) << QList<int>{2, 100, 10, 17} << "2048 bytes" << "Fri 12:00"
                          << "12" << QStringList{"2", "10", "17", "100"};
    // A size of zero blanks the modified time as well as the size, while zero records blank only
    // the count, as the next row shows.
    QTest::newRow("empty file") << qint64(0) << quint64(0) << QList<int>{} << "" << "" << "" << QStringList{};
    QTest::newRow("no records") << qint64(90) << quint64(0) << QList<int>{1} << "90 bytes" << "Fri 12:00" << ""
                                << QStringList{"1"};
}

void TestRulePanes::properties()
{
    QFETCH(qint64, size);
    QFETCH(quint64, records);
    QFETCH(QList<int>, ids);
    QFETCH(QString, sizeText);
    QFETCH(QString, modifiedText);
    QFETCH(QString, countText);
    QFETCH(QStringList, rows);
    // Filled in by hand, so no file has to exist at the path.
    STraceFileData data;
    data.setFileName(QStringLiteral("a.trace"));
    data.setPath(QStringLiteral("/tmp/a.trace"));
    data.setFileSize(size);
    data.setRecordCount(records);
    data.setLastModified(QStringLiteral("Fri 12:00"));
    data.setComments(QStringLiteral("run notes"));
    for (int id : ids)
        data.addProtocol(id, QStringLiteral("p%1").arg(id));
    STraceFilePropertiesWidget pane(nullptr, "FileProperties");
    pane.setFileData(data);
    QCOMPARE(pane.fileNameEdit->text(), QStringLiteral("a.trace"));
    QCOMPARE(pane.fileSizeEdit->text(), sizeText);
    QCOMPARE(pane.lastModifiedEdit->text(), modifiedText);
    // The tool tip carries the time even for the empty file, whose text field is blank.
    QCOMPARE(pane.lastModifiedEdit->toolTip(), QStringLiteral("Fri 12:00"));
    QCOMPARE(pane.recordCountEdit->text(), countText);
    QCOMPARE(pane.commentsEdit->toolTip(), QStringLiteral("run notes"));
    QCOMPARE(column(pane.protocolTable, 0), rows);
    for (int r = 0; r < rows.size(); ++r)
        QCOMPARE(pane.protocolTable->item(r, 1)->text(), QStringLiteral("p") + rows.at(r));
    pane.clearFileData();
    QCOMPARE(pane.fileNameEdit->text(), QString());
    QCOMPARE(pane.protocolTable->rowCount(), 0);
    // Clearing empties the fields and the table but leaves this tool tip as it was.
    QCOMPARE(pane.lastModifiedEdit->toolTip(), QStringLiteral("Fri 12:00"));
}

void TestRulePanes::propertiesCancelKeepsHeadings()
{
    STraceFileData data;
    data.setFileSize(10);
    for (int id : {3, 4, 5})
        data.addProtocol(id, QStringLiteral("p"));
    STraceFilePropertiesWidget pane;
    // Without a name given to the constructor, the class name is used.
    QCOMPARE(pane.accessibleName(), QStringLiteral("STraceFilePropertiesWidget"));
    // The request is made before the load and uses itself up: the first setFileData fills no rows,
    // the second fills all three.
    pane.slotAbortFileLoad(true);
    pane.setFileData(data);
    QCOMPARE(pane.protocolTable->rowCount(), 0);
    QCOMPARE(pane.protocolTable->horizontalHeaderItem(0)->text(), QStringLiteral("ID"));
    QCOMPARE(pane.protocolTable->horizontalHeaderItem(1)->text(), QStringLiteral("Protocol Name"));
    // The next file shows every row again.
    pane.setFileData(data);
    QCOMPARE(column(pane.protocolTable, 0), QStringList({"3", "4", "5"}));
}

void TestRulePanes::propertiesLayout()
{
    QWidget holder;
    // The holder is the parent and deletes the pane, so the test doesn't.
    auto *pane = new STraceFilePropertiesWidget(&holder);
    holder.show();
    QVERIFY(pane->width() >= 769);
    QVERIFY(!pane->isStacked());
    auto sideBySide = [pane] {
        // Forces the layout to run now; otherwise the geometry could still be the one from before
        // the last resize.
        pane->mainLayout->activate();
        return pane->fileInformation->geometry().top() == pane->protocolMap->geometry().top()
               && pane->fileInformation->geometry().right() < pane->protocolMap->geometry().left();
    };
    QVERIFY(sideBySide());
    // At a width of 400 the three parts are expected one below the other; at 900, further down,
    // the pane must change back.
    pane->resize(400, 900);
    QVERIFY(pane->isStacked());
    pane->mainLayout->activate();
    QVERIFY(pane->fileInformation->geometry().bottom() < pane->metaData->geometry().top());
    QVERIFY(pane->metaData->geometry().bottom() < pane->protocolMap->geometry().top());
    // The table gets the room left over.
    QVERIFY(pane->protocolMap->height() > pane->fileInformation->height());
    pane->resize(900, 400);
    QVERIFY(!pane->isStacked());
    QVERIFY(sideBySide());
    // The holder keeps its size: the pane stays usable either way.
    QVERIFY(holder.maximumWidth() > 100);
}

// Widgets need a QApplication, which this macro creates; the GUI-less variant would not do here.
QTEST_MAIN(TestRulePanes)
#include "tst_rulepanes.moc"
