// The Multicast Group Editor as a user drives it: the error store and time
// cells it shares with other tables, its texts, groups and rows, the
// duplicate, overlap and whole-table checks, Apply, OK, Cancel, the refresh
// from the scenario and the import.

#include "support/TestSupport.h"

#include "Framework/BUFDialogSeam.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Wizards/AbstractErrorMarkingWizard.h"
#include "Wizards/SMulticast.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <QFrame>
#include <QSplitter>

namespace {

// The editor's form, found by its object names.
struct Form
{
    // Binds each member to the dialog's child widget of the same object name, so the tests can use
    // the pointers without null checks. A renamed or missing widget ends the whole run through
    // qFatal rather than failing one test.
    explicit Form(QWidget *dialog)
    {
        // The widget class is deduced from the member's own pointer type, so a child matches only
        // when both its name and its class fit. A QFrame changed into another kind of widget in
        // the form would count as missing too.
        auto find = [dialog](auto *&member, const char *name) {
            using T = std::remove_pointer_t<std::remove_reference_t<decltype(member)>>;
            member = dialog->findChild<T *>(QLatin1String(name));
            if (!member)
                qFatal("form widget %s missing", name);
        };
        find(ipVersionComboBox, "ipVersionComboBox");
        find(multicastAddressLineEdit, "multicastAddressLineEdit");
        find(addGroupButton, "addGroupButton");
        find(deleteGroupButton, "deleteGroupButton");
        find(groupListWidget, "groupListWidget");
        find(groupFrame, "groupFrame");
        find(openFileDialogButton, "openFileDialogButton");
        find(MulticastFile_lineEdit, "MulticastFile_lineEdit");
        find(configureFrame, "configureFrame");
        find(addRowButton, "addRowButton");
        find(deleteRowButton, "deleteRowButton");
        find(memberTableWidget, "memberTableWidget");
        find(clearAllButton, "clearAllButton");
        find(errorLabel, "errorLabel");
        find(applyButton, "applyButton");
        find(okButton, "okButton");
        find(cancelButton, "cancelButton");
    }
    // These pointers are borrowed: the dialog owns the widgets, and they dangle once it is
    // deleted.
    QComboBox *ipVersionComboBox = nullptr;
    QLineEdit *multicastAddressLineEdit = nullptr;
    QPushButton *addGroupButton = nullptr;
    QPushButton *deleteGroupButton = nullptr;
    QListWidget *groupListWidget = nullptr;
    QFrame *groupFrame = nullptr;
    QPushButton *openFileDialogButton = nullptr;
    QLineEdit *MulticastFile_lineEdit = nullptr;
    QFrame *configureFrame = nullptr;
    QPushButton *addRowButton = nullptr;
    QPushButton *deleteRowButton = nullptr;
    QTableWidget *memberTableWidget = nullptr;
    QPushButton *clearAllButton = nullptr;
    QLabel *errorLabel = nullptr;
    QPushButton *applyButton = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
};

// A store with nothing to say about validity of its own.
class ErrorStore : public AbstractErrorMarkingWizard
{
public:
    // Only set 0 is looked at, so an error stored under set 1 leaves the cell valid here. The
    // delegates under test ask this while they work on their one-cell tables.
    bool isCellValid(int row, int column) const override { return !hasError(0, row, column); }
};

// Nodes 1 - 2 - 3 on two IPv4 links, node 3 at IGMP version 3.
struct Scenario
{
    // The initialisers run in the order of declaration, and that order matters: the devices need
    // the scenario, and link() needs both the scenario and its end nodes. Moving a member up would
    // make it use a pointer that is not set yet.
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SNode3D *n1 = KelioTest::addDevice(scenario);
    SNode3D *n2 = KelioTest::addDevice(scenario);
    SNode3D *n3 = KelioTest::addDevice(scenario);
    // Node 2 is on both links and so has two interfaces, while nodes 1 and 3 have one each. The
    // pair checks rely on node 2's two addresses.
    SLink3D *l12 = link(n1, n2);
    SLink3D *l23 = link(n2, n3);
    SMulticast *editor = nullptr;
    std::unique_ptr<Form> form;

    Scenario()
    {
        // Only node 3 gets a version of its own. Nodes 1 and 2 are left without one, and the tests
        // see node 1 at version 2.
        scenario->configGlobal()->addVariable(QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("IP"), 0);
        n3->addVariable(QStringLiteral("IGMP-VERSION"), QStringLiteral("3"), 0);
        editor = new SMulticast;
        form = std::make_unique<Form>(editor);
        scenario->setMulticastEditor(editor);
    }
    ~Scenario()
    {
        // The fixture deletes the editor itself, before the scenario is closed. The form is freed
        // after this body, but it holds plain pointers only and does not touch the deleted
        // widgets.
        delete editor;
        KelioTest::closeAll();
    }
    // Builds a link, gives it its addresses and only then adds it to the scenario. The first node
    // becomes the source end, which is why l23->sourceInterface() in the whole-table check belongs
    // to node 2.
    SLink3D *link(SAbstractPoint *a, SAbstractPoint *b)
    {
        auto *l = new SLink3D(a, b, SComponentKind::Link);
        scenario->subnetAddressManager()->assignLinkAddress(l);
        scenario->addLink(l);
        return l;
    }
    QString id(SNode3D *n) const { return QString::number(n->id()); }
    Form *ui() const { return form.get(); }
    QTableWidget *table() const { return ui()->memberTableWidget; }
    // Variables that shape the defaults, such as SIMULATION-TIME, are set on the scenario before
    // this call in the tests that use them.
    void open()
    {
        editor->showEditor();
    }
    // Adds a group of the family and shows it.
    void addGroup(bool ipv6 = false)
    {
        // The slot takes the family from the combo box, so the index has to be set first: 0 gives
        // an IPv4 group, 1 an IPv6 group.
        ui()->ipVersionComboBox->setCurrentIndex(ipv6 ? 1 : 0);
        editor->slotOnGroupAdd();
    }
    // A new row, then its cells as a user would set them.
    int addRow(const QString &node, const QString &iface, const QString &version, const QString &join,
               const QString &leave, const QString &filter = QString(), const QString &sources = QString())
    {
        // The add must be accepted. When the editor refuses it, as it does while a cell is in
        // error, the row count stays the same and the index below would name the former last row,
        // whose cells would then be overwritten.
        editor->slotOnTableAdd();
        const int row = table()->rowCount() - 1;
        // The node goes in before the interface, because the address is looked up by its text in
        // this row's own box. A text the box does not list would give index -1 and leave nothing
        // chosen.
        table()->item(row, SMulticast::NodeColumn)->setText(node);
        if (!iface.isEmpty()) {
            QComboBox *box = editor->interfaceBox(row);
            box->setCurrentIndex(box->findText(iface));
        }
        // The version has to come before leave time, filter and sources, because a version switch
        // resets those three. Set afterwards, it would wipe what the caller asked for.
        table()->item(row, SMulticast::VersionColumn)->setText(version);
        // The join time may pass the default leave time for a moment. With a join of 41 seconds
        // against the default 30 the cell is in error until the next step sets a leave time of 45,
        // which clears it.
        table()->item(row, SMulticast::JoinColumn)->setText(join);
        // An empty argument keeps what the row already has: 0 seconds after a switch to version 3,
        // or the default leave time at version 2.
        if (!leave.isEmpty())
            table()->item(row, SMulticast::LeaveColumn)->setText(leave);
        if (!filter.isEmpty())
            table()->item(row, SMulticast::FilterColumn)->setText(filter);
        if (!sources.isEmpty())
            editor->sourceEditor(row)->lineEdit()->setText(sources);
        return row;
    }
    // Reads the table item's text. The chosen interface and the sources live in cell widgets and
    // are read through interfaceBox() and sourceEditor() instead.
    QString cell(int row, int column) const { return table()->item(row, column)->text(); }
};

// Keeps the order in which the boxes were shown. Comparing the whole list therefore also proves
// that no extra box came up, which checking a single text would miss.
QStringList boxTexts(const KelioTest::BoxRecorder &boxes)
{
    QStringList texts;
    for (const KelioTest::ShownBox &box : boxes.boxes())
        texts.append(box.text);
    return texts;
}

} // namespace

// Qt Test runs the private slots in the order of declaration, with initTestCase() first, and calls
// a test once for each row of its _data() function. Tests that need a scenario build their own
// Scenario on the stack, so no groups or errors pass from one test or data row to the next.
class TestMulticastEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void errorStore();
    void invalidCellPalette();
    void timeCells_data();
    void timeCells();
    void timeCellFollowsTyping();
    void comboDelegateExactMatch();
    void dialogTexts();
    void groups();
    void addressRefusals_data();
    void addressRefusals();
    void keypadEnterNeverAdds();
    void newRowDefaults_data();
    void newRowDefaults();
    void versionSwitchAndSources();
    void timeErrorsAndBlocking();
    void deleteRowsMovesErrors();
    void pairChecks_data();
    void pairChecks();
    void timesEqual_data();
    void timesEqual();
    void wholeTableCheck_data();
    void wholeTableCheck();
    void applyOkCancel();
    void refreshWarnsAndResets();
    void importMergesOrRefuses();
};

void TestMulticastEditor::initTestCase()
{
    // Set before the application singleton is first asked for, so that whatever reads the variable
    // at start-up already finds the stage directory.
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    SVisualizerApp::instance()->gui()->setBatchMode(false);
}

// An entry is keyed by set, row and column, in that order in the braces, followed by its message.
// The calls below walk through a repeated key, the sort order, the row shift and the clearing.
void TestMulticastEditor::errorStore()
{
    ErrorStore store;
    store.addError({0, 5, 3, QStringLiteral("first")});
    store.addError({0, 5, 3, QStringLiteral("second")});
    store.addError({1, 5, 4, QStringLiteral("other set")});
    store.addError({0, 2, 4, QStringLiteral("row two")});
    // The second add for the same key is dropped, not merged and not written over the first.
    QCOMPARE(store.findError(0, 5, 3)->message, QStringLiteral("first"));
    // The first entry is the lowest key, whatever the order of adding.
    QCOMPARE(store.errorEntries().first().row, 2);
    QVERIFY(!store.findError(0, 9, 9).has_value());
    // Removing row 2 of set 0 drops its entry and moves the later rows of that set up by one, so
    // (0, 5, 3) is found at (0, 4, 3). Set 1 is a separate table and keeps (1, 5, 4). Three
    // entries become two.
    store.removeRowErrors(0, 2);
    QCOMPARE(store.errorCount(), 2);
    QVERIFY(store.hasError(0, 4, 3));
    QVERIFY(store.hasError(1, 5, 4));
    store.clearError(0, 7, 7); // absent: nothing changes
    QCOMPARE(store.errorCount(), 2);
    store.clearErrors();
    QVERIFY(!store.hasErrors());
}

void TestMulticastEditor::invalidCellPalette()
{
    QStyleOptionViewItem option;
    // The base colour is given a known value so that the last check in the loop can tell that
    // marking a cell leaves its background alone.
    option.palette.setBrush(QPalette::All, QPalette::Base, Qt::white);
    const QStyleOptionViewItem marked = ErrorMarkingDelegate::invalidCellOption(option);
    // A palette holds its colours per group, so a marking set for the active group alone would
    // vanish when the window loses focus or the cell is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QCOMPARE(marked.palette.color(group, QPalette::Text), QColor(Qt::red));
        QCOMPARE(marked.palette.color(group, QPalette::HighlightedText), QColor(Qt::red));
        QCOMPARE(marked.palette.color(group, QPalette::Highlight), QColor(Qt::yellow));
        QCOMPARE(marked.palette.color(group, QPalette::Base), QColor(Qt::white));
    }
    // No set shown: every cell of the editor's table is invalid.
    Scenario s;
    QVERIFY(!s.editor->isCellValid(0, 0));
}

void TestMulticastEditor::timeCells_data()
{
    // The columns follow one cell through its editor: the text it holds, the number shown in the
    // field, the index in the unit selector (-1 for no match), the text written back, and the
    // value in seconds.
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("unitIndex");
    QTest::addColumn<QString>("committed");
    QTest::addColumn<double>("seconds");
    QTest::newRow("seconds") << "30 seconds" << "30" << 3 << "30 seconds" << 30.0;
    // The selector has no match for this unit, yet writing back must not lose it. The value is 5 *
    // 86400 = 432000 seconds.
    QTest::newRow("days keep their unit") << "5 days" << "5" << -1 << "5 days" << 432000.0;
    // Without a unit the number counts as seconds, and none is added on writing back, so opening
    // and closing the editor does not alter the cell.
    QTest::newRow("bare number is seconds") << "10" << "10" << -1 << "10" << 10.0;
    // Seven digits are one more than Qt's default number format keeps. With that format the cell
    // would come back as 1.23457e+06.
    QTest::newRow("large stays whole") << "1234567 seconds" << "1234567" << 3 << "1234567 seconds" << 1234567.0;
    QTest::newRow("fine stays whole") << "0.1234567891 seconds" << "0.1234567891" << 3 << "0.1234567891 seconds"
                                      << 0.1234567891;
    QTest::newRow("minutes") << "1.5 minutes" << "1.5" << 4 << "1.5 minutes" << 90.0;
    // Units are matched with their case, so this one selects nothing in the box. It is still kept
    // as written, and its number counts as seconds.
    QTest::newRow("unit case is exact") << "2 Seconds" << "2" << -1 << "2 Seconds" << 2.0;
    // Text that is not a number stays visible in the field but is written back as 0, the one row
    // here in which the cell changes.
    QTest::newRow("no number") << "x seconds" << "x" << 3 << "0 seconds" << 0.0;
}

void TestMulticastEditor::timeCells()
{
    QFETCH(QString, cell);
    QFETCH(QString, field);
    QFETCH(int, unitIndex);
    QFETCH(QString, committed);
    QFETCH(double, seconds);
    QCOMPARE(timeTextToSeconds(cell), seconds);
    ErrorStore store;
    QTableWidget table(1, 1);
    table.setItem(0, 0, new QTableWidgetItem(cell));
    // Declared after the table and the store, the delegate is destroyed before them, and the
    // editor created below goes before the delegate. Keep this order, since the delegate is handed
    // pointers to both.
    TimeWidgetDelegate delegate(&table, &store, &table, table.model());
    const QModelIndex index = table.model()->index(0, 0);
    // The delegate's steps are called by hand in the order a view would use them: create, load,
    // write back. That way the table needs no window.
    std::unique_ptr<QWidget> editor(delegate.createEditor(table.viewport(), QStyleOptionViewItem(), index));
    auto *time = qobject_cast<STimeWidgetWiz *>(editor.get());
    QVERIFY(time);
    delegate.setEditorData(time, index);
    QCOMPARE(time->numberField()->text(), field);
    QCOMPARE(time->unitSelector()->currentIndex(), unitIndex);
    delegate.setModelData(time, table.model(), index);
    // Nothing was typed in between, so this compares a pure load and write-back.
    QCOMPARE(table.item(0, 0)->text(), committed);
}

// Here the view opens the editor itself, and each key press has to reach the cell at once, without
// waiting for the editor to close.
void TestMulticastEditor::timeCellFollowsTyping()
{
    ErrorStore store;
    QTableWidget table(1, 1);
    table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("0 seconds")));
    auto *delegate = new TimeWidgetDelegate(&table, &store, &table, table.model());
    table.setItemDelegate(delegate);
    table.show();
    // Focus and key presses are only dependable once the window is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    table.edit(table.model()->index(0, 0));
    STimeWidgetWiz *editor = delegate->openEditor();
    QVERIFY(editor);
    // The field starts with the cell's 0, so it is emptied first. Otherwise the typed digits would
    // be added to that number.
    editor->numberField()->clear();
    editor->numberField()->setFocus();
    QTest::keyClick(editor->numberField(), Qt::Key_1);
    QCOMPARE(table.item(0, 0)->text(), QStringLiteral("1 seconds"));
    // The write to the cell must not disturb the cursor. If it jumped back to the start, the next
    // key would make 21 instead of 12.
    QCOMPARE(editor->numberField()->cursorPosition(), 1);
    QTest::keyClick(editor->numberField(), Qt::Key_2);
    QCOMPARE(table.item(0, 0)->text(), QStringLiteral("12 seconds"));
    QCOMPARE(editor->numberField()->cursorPosition(), 2);
    // A half-typed decimal stays as typed while the cell holds its value.
    QTest::keyClick(editor->numberField(), Qt::Key_Period);
    // Had the field been loaded again from the cell, which holds 12, the period would be gone and
    // no decimal could ever be typed.
    QCOMPARE(editor->numberField()->text(), QStringLiteral("12."));
    // Index 4 is minutes, as in the rows of timeCells(). Changing the unit relabels the number and
    // does not convert it: 12 seconds becomes 12 minutes, and the trailing period is dropped in
    // the cell.
    editor->unitSelector()->setCurrentIndex(4);
    QCOMPARE(table.item(0, 0)->text(), QStringLiteral("12 minutes"));
}

void TestMulticastEditor::comboDelegateExactMatch()
{
    ErrorStore store;
    QTableWidget table(1, 1);
    table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("include")));
    // The listed texts are upper case and the cell is lower case, so the cell matches neither of
    // them.
    ComboBoxDelegate delegate({QStringLiteral("INCLUDE"), QStringLiteral("EXCLUDE")}, &store);
    const QModelIndex index = table.model()->index(0, 0);
    std::unique_ptr<QWidget> editor(delegate.createEditor(table.viewport(), QStyleOptionViewItem(), index));
    auto *box = qobject_cast<QComboBox *>(editor.get());
    QVERIFY(box);
    QStringList relayed;
    // The delegate passes on the choices made in its box. Only the last relayed text is checked
    // below, so a signal sent while the data is being loaded does no harm.
    connect(&delegate, &ComboBoxDelegate::currentIndexChanged, this, [&](const QString &t) { relayed.append(t); });
    delegate.setEditorData(box, index);
    QCOMPARE(box->currentIndex(), -1);
    delegate.setModelData(box, table.model(), index);
    // By default a box with nothing chosen writes an empty text, so the unlisted entry is lost
    // when the editor closes.
    QCOMPARE(table.item(0, 0)->text(), QString());
    box->setCurrentIndex(1);
    QCOMPARE(relayed.constLast(), QStringLiteral("EXCLUDE"));
    // A delegate told to keep unlisted texts leaves such a cell alone while
    // nothing is chosen.
    table.item(0, 0)->setText(QStringLiteral("include"));
    // The box still stands at EXCLUDE from the step before, so the load that follows must also
    // move it back to no choice.
    delegate.setKeepsUnlistedText(true);
    delegate.setEditorData(box, index);
    QCOMPARE(box->currentIndex(), -1);
    delegate.setModelData(box, table.model(), index);
    QCOMPARE(table.item(0, 0)->text(), QStringLiteral("include"));
}

// Checks the dialog in two states: as built, up to the call of open(), and as shown, after it. The
// order matters because opening changes its size.
void TestMulticastEditor::dialogTexts()
{
    Scenario s;
    Form *ui = s.ui();
    QCOMPARE(s.editor->windowTitle(), QStringLiteral("Multicast Group Editor"));
    QVERIFY(!s.editor->windowIcon().isNull());
    // The texts are compared letter by letter, so a changed tooltip has to be changed here as
    // well.
    const QList<std::pair<QWidget *, const char *>> tips{
        {ui->ipVersionComboBox, "Select IP type to add new Group of that Type"},
        {ui->multicastAddressLineEdit, "Edit Mulicast Address"},
        {ui->addGroupButton, "Add a new multicast group"},
        {ui->deleteGroupButton, "Delete chosen multicast group"},
        {ui->groupListWidget, "List of multicast groups"},
        {ui->openFileDialogButton, "Click to import Multicast Group File"},
        {ui->MulticastFile_lineEdit, "Multicast Group filePath"},
        {ui->addRowButton, "Add new node to the chosen multicast group"},
        {ui->deleteRowButton, "Delete last node from the group"},
        {ui->memberTableWidget, "Change configurations of chosen multicast group"},
        {ui->clearAllButton, "Clear All the Groups"},
        {ui->applyButton, "Save settings without closing the editor"},
        {ui->okButton, "Seve multicast settings and close the editor"},
        {ui->cancelButton, "Close multicast editor"}};
    for (const auto &[widget, tip] : tips)
        QCOMPARE(widget->toolTip(), QString::fromLatin1(tip));
    QStringList headers;
    for (int c = 0; c < s.table()->columnCount(); ++c)
        headers.append(s.table()->horizontalHeaderItem(c)->text());
    QCOMPARE(headers, (QStringList{"Node ID", "Interface\nAddress", "IGMP\nVersion", "Join Time", "Leave Time",
                                   "Filter Mode", "Sources"}));
    // These four buttons carry an icon and no text, which leaves the tooltip as their only
    // wording.
    for (QPushButton *b : {ui->addGroupButton, ui->deleteGroupButton, ui->addRowButton, ui->deleteRowButton}) {
        QVERIFY(!b->icon().isNull());
        QVERIFY(b->text().isEmpty());
    }
    // Push buttons in a QDialog are autoDefault unless told otherwise, and Enter in a line edit
    // would then press one. With both flags off, Enter in the address field only ends the edit.
    for (QPushButton *b : s.editor->findChildren<QPushButton *>())
        QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));
    QCOMPARE(s.table()->columnWidth(0), 60);
    QCOMPARE(s.table()->columnWidth(2), 60);
    // QTableWidget reports the cell under the mouse only while mouse tracking is on, unless a
    // button is held. The error texts shown on hovering depend on it.
    QVERIFY(s.table()->hasMouseTracking());
    // This is the width as built. Opening the editor brings it to 940 by 405, which is checked
    // after open().
    QCOMPARE(s.editor->width(), 997);
    // Built: Apply, the address field, Clear All, the members frame, the
    // delete-group button and the file field start disabled.
    for (QWidget *w : {static_cast<QWidget *>(ui->applyButton), static_cast<QWidget *>(ui->multicastAddressLineEdit),
                       static_cast<QWidget *>(ui->clearAllButton), static_cast<QWidget *>(ui->configureFrame),
                       static_cast<QWidget *>(ui->deleteGroupButton),
                       static_cast<QWidget *>(ui->MulticastFile_lineEdit)})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    s.open();
    QCOMPARE(s.editor->size(), QSize(940, 405));
    QVERIFY(s.editor->isModal() || s.editor->windowModality() == Qt::ApplicationModal);
    s.editor->SetErrorMessage(QStringLiteral("x"));
    // The label's background follows its text: yellow while there is a message, none when the
    // message is empty, so an empty label leaves no coloured bar behind.
    QCOMPARE(ui->errorLabel->styleSheet(), QStringLiteral("QLabel\n{\ncolor: #f00;\nbackground-color:#ff0\n}"));
    s.editor->SetErrorMessage(QString());
    QCOMPARE(ui->errorLabel->styleSheet(), QStringLiteral("QLabel\n{\ncolor: #f00;\nbackground-color:none\n}"));
    s.editor->reject();
}

void TestMulticastEditor::groups()
{
    // The recorder is declared before the scenario and so outlives it, which keeps it in place
    // while the fixture is being torn down.
    KelioTest::BoxRecorder boxes;
    Scenario s;
    s.open();
    s.addGroup(false);
    QCOMPARE(s.ui()->groupListWidget->item(0)->text(), QStringLiteral("224.000.001.000"));
    QCOMPARE(s.table()->rowCount(), 0);
    QVERIFY(s.ui()->applyButton->isEnabled());
    QVERIFY(s.ui()->configureFrame->isEnabled());
    QVERIFY(s.ui()->clearAllButton->isEnabled());
    QCOMPARE(s.ui()->multicastAddressLineEdit->inputMask(), QStringLiteral("000.000.000.000"));
    s.addGroup(true);
    QCOMPARE(s.ui()->groupListWidget->item(1)->text(), QStringLiteral("ff12:0000:0000:0000:0000:0000:0000:0000"));
    // The field's mask follows the family of the shown group. The leading > turns typed letters
    // into upper case, while the default address is in lower case, so both cases occur among the
    // group addresses.
    QCOMPARE(s.ui()->multicastAddressLineEdit->inputMask(),
             QStringLiteral(">hhhh:hhhh:hhhh:hhhh:hhhh:hhhh:hhhh:hhhh"));
    // Adding a group also shows it, hence index 1 here. Tests that want the first group have to go
    // back to it.
    QCOMPARE(s.editor->shownGroup(), 1);
    // Deleting the second shows the first; deleting the last disables.
    s.editor->slotOnGroupDelete();
    QCOMPARE(s.editor->shownGroup(), 0);
    s.editor->slotOnGroupDelete();
    // With no group left there is nothing to delete, clear or rename, so these controls return to
    // the state they had when the dialog was built.
    QVERIFY(!s.ui()->deleteGroupButton->isEnabled());
    QVERIFY(!s.ui()->clearAllButton->isEnabled());
    QVERIFY(!s.ui()->multicastAddressLineEdit->isEnabled());
    s.addGroup(false);
    s.addGroup(false);
    s.editor->slotOnClearAll();
    QCOMPARE(s.ui()->groupListWidget->count(), 0);
    QVERIFY(s.editor->groups().isEmpty());
    QVERIFY(!s.ui()->configureFrame->isEnabled());
    // Neither deleting a group nor clearing them all asks for confirmation, and none of the adds
    // above raised a box.
    QCOMPARE(boxTexts(boxes), QStringList());
    s.editor->reject();
}

void TestMulticastEditor::addressRefusals_data()
{
    // The column "kept" is the address the first group ends up with: the typed one in its padded
    // form when it is accepted, or the former one when it is refused.
    QTest::addColumn<bool>("ipv6");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("kept");
    QTest::newRow("v4 accepted") << false << "225.1.2.3" << "" << "225.001.002.003";
    QTest::newRow("v4 out of range") << false << "240.0.0.1"
                                     << "Multicast IPv4 Address should be in the range of 224.0.0.0 - 239.255.255.255"
                                     << "224.000.001.000";
    // The second group's default address is 224.000.001.001. The typed form has no padding and is
    // still found to be a repeat, so the comparison works on the padded form.
    QTest::newRow("v4 repeated") << false << "224.0.1.1" << "Multicast Address should not be repeated"
                                 << "224.000.001.000";
    // The short form is written out to eight parts of four digits, and the typed upper case is
    // kept.
    QTest::newRow("v6 accepted") << true << "FF0E::1" << "" << "FF0E:0000:0000:0000:0000:0000:0000:0001";
    QTest::newRow("v6 reserved scope") << true << "ff03::1"
                                       << "Multicast IPv6 address should have the prefix FF and should not be a "
                                          "reserved address"
                                       << "ff12:0000:0000:0000:0000:0000:0000:0000";
}

void TestMulticastEditor::addressRefusals()
{
    QFETCH(bool, ipv6);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, kept);
    KelioTest::BoxRecorder boxes;
    Scenario s;
    s.open();
    // Two groups are needed: the first is edited, and the second holds the address that the repeat
    // row runs into.
    s.addGroup(ipv6);
    s.addGroup(ipv6);
    s.ui()->groupListWidget->setCurrentRow(0);
    s.editor->slotOnListItemSelected(s.ui()->groupListWidget->item(0));
    // The mask is taken off so that short forms such as FF0E::1 arrive as typed. Under the mask
    // the characters would be fitted into its fixed places.
    s.ui()->multicastAddressLineEdit->setInputMask(QString());
    s.ui()->multicastAddressLineEdit->setText(typed);
    s.editor->slotMultiCastAddLineEdit();
    QCOMPARE(boxTexts(boxes), message.isEmpty() ? QStringList() : QStringList{message});
    // List, working copy and field must agree after the edit. After a refusal the field has to
    // drop the typed text, or it would show an address the group does not have.
    QCOMPARE(s.ui()->groupListWidget->item(0)->text(), kept);
    QCOMPARE(s.editor->groups().at(0).address, kept);
    QCOMPARE(s.ui()->multicastAddressLineEdit->text(), kept);
    // The list's own check refuses with its own text (lower-case "address").
    boxes.clear();
    if (!ipv6) {
        // Setting the item's text stands for editing it in place in the list. This path has its
        // own check, and on refusal it puts back the address the item had before.
        s.ui()->groupListWidget->item(1)->setText(QStringLiteral("10.0.0.1"));
        QCOMPARE(boxTexts(boxes),
                 QStringList{"Multicast IPv4 address should be in the range of 224.0.0.0 - 239.255.255.255"});
        QCOMPARE(s.ui()->groupListWidget->item(1)->text(), QStringLiteral("224.000.001.001"));
    }
    s.editor->reject();
}

void TestMulticastEditor::keypadEnterNeverAdds()
{
    KelioTest::BoxRecorder boxes;
    Scenario s;
    s.open();
    QKeyEvent keypadEnter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
    // A true result means the filter has consumed the key, so it goes no further. The same key
    // also locks adding, so that even a direct call of the add slot does nothing.
    QVERIFY(s.editor->eventFilter(s.editor, &keypadEnter));
    QVERIFY(!s.editor->addAllowed());
    s.editor->slotOnGroupAdd();
    QCOMPARE(s.ui()->groupListWidget->count(), 0);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // Any other key, here A, passes through unconsumed and lifts the lock, after which adding
    // works again.
    QVERIFY(!s.editor->eventFilter(s.editor, &other));
    QVERIFY(s.editor->addAllowed());
    s.editor->slotOnGroupAdd();
    QCOMPARE(s.ui()->groupListWidget->count(), 1);
    s.editor->reject();
}

void TestMulticastEditor::newRowDefaults_data()
{
    // The simulation time becomes the new row's leave time, and the join time is 0 in the same
    // unit. So 15M gives a leave time of 15 minutes and a join time of 0 minutes.
    QTest::addColumn<QString>("simulationTime");
    QTest::addColumn<QString>("leave");
    QTest::addColumn<QString>("join");
    QTest::addColumn<bool>("warned");
    QTest::newRow("15M") << "15M" << "15 minutes" << "0 minutes" << false;
    QTest::newRow("unset") << "" << "30 seconds" << "0 seconds" << false;
    QTest::newRow("bare number") << "100" << "100 seconds" << "0 seconds" << false;
    // The unit code is matched with its case. A code that is refused falls back to the values of
    // an unset simulation time, with a warning.
    QTest::newRow("lower-case code refused") << "15m" << "30 seconds" << "0 seconds" << true;
}

void TestMulticastEditor::newRowDefaults()
{
    QFETCH(QString, simulationTime);
    QFETCH(QString, leave);
    QFETCH(QString, join);
    QFETCH(bool, warned);
    KelioTest::BoxRecorder boxes;
    Scenario s;
    // The variable goes in before the editor is opened. The unset case adds no variable at all,
    // which is not the same as one with an empty value.
    if (!simulationTime.isEmpty())
        s.scenario->configGlobal()->addVariable(QStringLiteral("SIMULATION-TIME"), simulationTime, 0);
    s.open();
    s.addGroup(false);
    s.editor->slotOnTableAdd();
    QCOMPARE(s.table()->rowCount(), 1);
    QCOMPARE(s.cell(0, SMulticast::NodeColumn), s.id(s.n1));
    QCOMPARE(s.editor->interfaceBox(0)->currentText(), QStringLiteral("All Interfaces"));
    QCOMPARE(s.cell(0, SMulticast::VersionColumn), QStringLiteral("2"));
    QCOMPARE(s.cell(0, SMulticast::JoinColumn), join);
    QCOMPARE(s.cell(0, SMulticast::LeaveColumn), leave);
    QCOMPARE(s.cell(0, SMulticast::FilterColumn), QStringLiteral("Select Filter Mode"));
    // A version 2 member has no filter and no sources, so those cells are locked. The version cell
    // is locked as well, because the user does not choose the version here.
    QVERIFY(!(s.table()->item(0, SMulticast::VersionColumn)->flags() & Qt::ItemIsEnabled));
    QVERIFY(!(s.table()->item(0, SMulticast::FilterColumn)->flags() & Qt::ItemIsEnabled));
    QVERIFY(!s.editor->sourceEditor(0)->isEnabled());
    QVERIFY(s.ui()->deleteRowButton->isEnabled());
    // Both time cells take their default from the simulation time, yet a refused value is reported
    // only once.
    QCOMPARE(boxes.boxes().size(), warned ? 1 : 0);
    if (warned) {
        QVERIFY(boxes.boxes().first().text.startsWith(QLatin1String("Warning: ")));
        QVERIFY(boxes.boxes().first().text.contains(simulationTime));
    }
    s.editor->reject();
}

void TestMulticastEditor::versionSwitchAndSources()
{
    KelioTest::BoxRecorder boxes;
    Scenario s;
    // Gives the leave time a default other than 30 seconds, so that the switch back to version 2
    // can be seen to restore this very value.
    s.scenario->configGlobal()->addVariable(QStringLiteral("SIMULATION-TIME"), QStringLiteral("15M"), 0);
    s.open();
    s.addGroup(false);
    s.editor->slotOnTableAdd();
    // The cell is locked for the user, but setText() ignores the item flags, so the test can
    // switch the version directly.
    s.table()->item(0, SMulticast::VersionColumn)->setText(QStringLiteral("3"));
    // At version 3 the leave time is not used: it is set to 0 and locked, while filter and sources
    // open up.
    QCOMPARE(s.cell(0, SMulticast::LeaveColumn), QStringLiteral("0 seconds"));
    QVERIFY(!(s.table()->item(0, SMulticast::LeaveColumn)->flags() & Qt::ItemIsEnabled));
    QVERIFY(s.table()->item(0, SMulticast::FilterColumn)->flags() & Qt::ItemIsEnabled);
    QVERIFY(s.editor->sourceEditor(0)->isEnabled());
    s.table()->item(0, SMulticast::FilterColumn)->setText(QStringLiteral("INCLUDE"));
    s.editor->sourceEditor(0)->lineEdit()->setText(QStringLiteral("1,2, 3"));
    // Each comma becomes one blank and existing blanks stay, so "1,2, 3" turns into "1 2  3" with
    // two blanks before the 3.
    QCOMPARE(s.editor->groups().at(0).memberships.at(0).sources, QStringLiteral("1 2  3"));
    QCOMPARE(s.editor->groups().at(0).memberships.at(0).filterMode, QStringLiteral("INCLUDE"));
    // Going back to version 2 has to clear the version 3 settings both in the cells and in the
    // working copy. Left in the copy alone, they would be saved without the user seeing them.
    s.table()->item(0, SMulticast::VersionColumn)->setText(QStringLiteral("2"));
    QCOMPARE(s.cell(0, SMulticast::LeaveColumn), QStringLiteral("15 minutes"));
    QCOMPARE(s.cell(0, SMulticast::FilterColumn), QStringLiteral("Select Filter Mode"));
    QCOMPARE(s.editor->sourceEditor(0)->lineEdit()->text(), QString());
    const SMulticastMembership m = s.editor->groups().at(0).memberships.at(0);
    // The number and the unit are stored apart and not converted: 15.0 with minutes, not 900
    // seconds.
    QCOMPARE(m.leaveTime, 15.0);
    QCOMPARE(m.leaveUnit, QStringLiteral("minutes"));
    QCOMPARE(m.sources, QString());
    QCOMPARE(m.filterMode, QStringLiteral("Select Filter Mode"));
    QVERIFY(!s.editor->sourceEditor(0)->isEnabled());
    s.editor->reject();
}

void TestMulticastEditor::timeErrorsAndBlocking()
{
    KelioTest::BoxRecorder boxes;
    Scenario s;
    s.open();
    s.addGroup(false);
    s.editor->slotOnTableAdd();
    // Setting an item's text runs the same change handling as an edit by the user, so the order of
    // the calls below is the order of the edits.
    auto set = [&](int column, const char *text) {
        s.table()->item(0, column)->setText(QString::fromLatin1(text));
    };
    set(SMulticast::LeaveColumn, "10 seconds");
    set(SMulticast::JoinColumn, "20 seconds");
    // The mark goes to the cell edited last. The leave time of 10 was fine when it was set, and
    // the join time of 20 is what broke the rule. The message counts members from 1, so row 0 is
    // member 1.
    QVERIFY(s.editor->hasError(0, 0, SMulticast::JoinColumn));
    QVERIFY(!s.editor->hasError(0, 0, SMulticast::LeaveColumn));
    QVERIFY(!s.editor->isCellValid(0, SMulticast::JoinColumn));
    QCOMPARE(s.ui()->errorLabel->text(),
             QStringLiteral("Multicast member 1 Join Time : Join Time Should be Less Than Leave Time"));
    // While an error stands, the user can neither save nor move to another group. That keeps the
    // error on the screen until it is corrected.
    for (QWidget *w : {static_cast<QWidget *>(s.ui()->applyButton), static_cast<QWidget *>(s.ui()->okButton),
                       static_cast<QWidget *>(s.ui()->groupFrame)})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    s.editor->slotOnTableAdd();
    QCOMPARE(boxTexts(boxes), QStringList{"Error: Please correct invalid cell entries."});
    QCOMPARE(s.table()->rowCount(), 1);
    set(SMulticast::LeaveColumn, "5 seconds");
    // A second wrong edit marks its own cell as well and leaves the first mark in place, so both
    // cells are now in error.
    QVERIFY(s.editor->hasError(0, 0, SMulticast::JoinColumn));
    QVERIFY(s.editor->hasError(0, 0, SMulticast::LeaveColumn));
    // Hovering the leave cell explains it; the label keeps it after that.
    s.editor->slotCellEntered(0, SMulticast::LeaveColumn);
    QCOMPARE(s.ui()->errorLabel->text(),
             QStringLiteral("Multicast member 1 Leave Time : Leave Time Should be Greater Than Join Time"));
    // The node cell has no error of its own, and entering it must not clear the label.
    s.editor->slotCellEntered(0, SMulticast::NodeColumn);
    QVERIFY(s.ui()->errorLabel->text().contains(QLatin1String("Leave Time Should")));
    set(SMulticast::LeaveColumn, "30 seconds");
    // One valid leave time, 30 against a join time of 20, clears the marks of both cells, although
    // only one of them was edited. The blocked controls come back with the last error.
    QVERIFY(!s.editor->hasErrors());
    QVERIFY(s.ui()->applyButton->isEnabled());
    QVERIFY(s.ui()->okButton->isEnabled());
    QVERIFY(s.ui()->groupFrame->isEnabled());
    QCOMPARE(s.ui()->errorLabel->text(), QString());
    // A leave time of 0 stands for none: no error.
    set(SMulticast::LeaveColumn, "0 seconds");
    QVERIFY(!s.editor->hasErrors());
    const SMulticastMembership m = s.editor->groups().at(0).memberships.at(0);
    QCOMPARE(m.joinTime, 20.0);
    QCOMPARE(m.joinUnit, QStringLiteral("seconds"));
    s.editor->reject();
}

void TestMulticastEditor::deleteRowsMovesErrors()
{
    KelioTest::BoxRecorder boxes;
    Scenario s;
    s.open();
    s.addGroup(false);
    // Five rows of five nodes' times, not overlapping.
    for (int i = 0; i < 5; ++i) {
        // The rows run 1-5, 11-15, 21-25, 31-35 and 41-45 seconds, so no two of them clash.
        s.addRow(s.id(s.n1), QString(), QStringLiteral("2"), QStringLiteral("%1 seconds").arg(i * 10 + 1),
                 QStringLiteral("%1 seconds").arg(i * 10 + 5));
    }
    QCOMPARE(s.table()->rowCount(), 5);
    // Rows 2 and 4 get a join error.
    s.table()->item(2, SMulticast::JoinColumn)->setText(QStringLiteral("29 seconds"));
    // A join time of 29 is past that row's leave time of 25, and 49 is past 45. Each edit marks
    // the join cell of its own row.
    s.table()->item(4, SMulticast::JoinColumn)->setText(QStringLiteral("49 seconds"));
    QVERIFY(s.editor->hasError(0, 2, SMulticast::JoinColumn));
    QVERIFY(s.editor->hasError(0, 4, SMulticast::JoinColumn));
    s.table()->clearSelection();
    // Two separate blocks are selected, each over all seven columns. Deleting row 1 first would
    // turn row 3 into row 2, so the editor has to allow for that shift.
    s.table()->setRangeSelected(QTableWidgetSelectionRange(1, 0, 1, 6), true);
    s.table()->setRangeSelected(QTableWidgetSelectionRange(3, 0, 3, 6), true);
    s.editor->slotOnTableDelete();
    QCOMPARE(s.table()->rowCount(), 3);
    QCOMPARE(s.editor->groups().at(0).memberships.size(), 3);
    // Rows 0, 2 and 4 remain and become 0, 1 and 2. The error of row 2 moves up by one and that of
    // row 4 by two, so each mark stays with its own member.
    QCOMPARE(s.cell(1, SMulticast::JoinColumn), QStringLiteral("29 seconds"));
    QCOMPARE(s.cell(2, SMulticast::JoinColumn), QStringLiteral("49 seconds"));
    QVERIFY(s.editor->hasError(0, 1, SMulticast::JoinColumn));
    QVERIFY(s.editor->hasError(0, 2, SMulticast::JoinColumn));
    QCOMPARE(s.editor->errorCount(), 2);
    for (int row = 0; row < 3; ++row) {
        // The widgets in the cells carry their row number in a property. It has to be renumbered
        // along with the rows, since an old number would point at another member or past the end.
        QCOMPARE(s.editor->interfaceBox(row)->property("Row").toInt(), row);
        QCOMPARE(s.editor->sourceEditor(row)->lineEdit()->property("Row").toInt(), row);
    }
    s.editor->reject();
}

void TestMulticastEditor::pairChecks_data()
{
    // Two rows: node (1 or 2), interface ("" all, "a"/"b" the node's
    // first/second address), version, join, leave, filter, sources.
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<QString>("message");
    const QString dup = QStringLiteral("Error: Duplicate Entry");
    const QString over = QStringLiteral("Error: Overlapping Entries");
    // "All Interfaces" includes the single interface, and 1 minute equals 60 seconds, so the rows
    // meet. The leave times of 100 and 200 seconds differ, which makes them overlapping rather
    // than duplicate.
    QTest::newRow("v2 all vs one, 1 min = 60 s, leaves differ")
        << QStringList{"2", "", "2", "1 minutes", "100 seconds"} << QStringList{"2", "a", "2", "60 seconds", "200 seconds"}
        << over;
    QTest::newRow("v2 same join and leave by time")
        << QStringList{"2", "a", "2", "1 minutes", "2 minutes"} << QStringList{"2", "a", "2", "60 seconds", "120 seconds"}
        << dup;
    QTest::newRow("v3 same sources and filter")
        << QStringList{"2", "a", "3", "10 seconds", "", "INCLUDE", "1"}
        << QStringList{"2", "a", "3", "10 seconds", "", "INCLUDE", "1"} << dup;
    // Node, interface and join time are equal, and only the source differs. That is enough to make
    // it an overlap instead of a duplicate.
    QTest::newRow("v3 other sources") << QStringList{"2", "a", "3", "10 seconds", "", "INCLUDE", "1"}
                                      << QStringList{"2", "a", "3", "10 seconds", "", "INCLUDE", "3"} << over;
    QTest::newRow("two interfaces never clash")
        << QStringList{"2", "a", "2", "10 seconds", "50 seconds"} << QStringList{"2", "b", "2", "10 seconds", "50 seconds"}
        << "";
    QTest::newRow("v2 10-50 and 20-60 overlap")
        << QStringList{"1", "", "2", "10 seconds", "50 seconds"} << QStringList{"1", "", "2", "20 seconds", "60 seconds"}
        << over;
    // A member that leaves at 20 and one that joins at 20 do not clash, so the end of a period
    // does not count as part of it.
    QTest::newRow("v2 10-20 and 20-30 touch")
        << QStringList{"1", "", "2", "10 seconds", "20 seconds"} << QStringList{"1", "", "2", "20 seconds", "30 seconds"}
        << "";
    // For version 3 rows of one interface the order in the table counts. A join at 20 above one at
    // 10 is refused, while 10 above 20 is accepted in the next row.
    QTest::newRow("v3 20 above 10") << QStringList{"2", "a", "3", "20 seconds", "", "INCLUDE", "1"}
                                    << QStringList{"2", "a", "3", "10 seconds", "", "EXCLUDE", "1"} << over;
    QTest::newRow("v3 10 above 20") << QStringList{"2", "a", "3", "10 seconds", "", "INCLUDE", "1"}
                                    << QStringList{"2", "a", "3", "20 seconds", "", "EXCLUDE", "1"} << "";
    // The version 3 join at 30 seconds falls inside the version 2 period from 10 to 50.
    QTest::newRow("v2 then v3 inside") << QStringList{"2", "a", "2", "10 seconds", "50 seconds"}
                                       << QStringList{"2", "a", "3", "30 seconds", "", "INCLUDE", "1"} << over;
    QTest::newRow("other nodes") << QStringList{"1", "", "2", "10 seconds", "50 seconds"}
                                 << QStringList{"2", "", "2", "10 seconds", "50 seconds"} << "";
}

void TestMulticastEditor::pairChecks()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(QString, message);
    KelioTest::BoxRecorder boxes;
    Scenario s;
    s.open();
    s.addGroup(false);
    s.addGroup(false);
    s.ui()->groupListWidget->setCurrentRow(0);
    s.editor->slotOnListItemSelected(nullptr);
    QStringList addresses;
    s.editor->nodeInterfaceAddresses(s.id(s.n2), QStringLiteral("."), addresses);
    // The returned list also holds the entry for all interfaces. It is taken out so that "a" and
    // "b" can index the two real addresses of node 2.
    addresses.removeAll(QStringLiteral("All Interfaces"));
    QCOMPARE(addresses.size(), 2);
    // A filler row first, so the pair is rows 1 and 2.
    s.addRow(s.id(s.n3), QString(), QStringLiteral("3"), QStringLiteral("500 seconds"), QString(),
             QStringLiteral("EXCLUDE"), QString());
    // The row lists may be short, so the last fields are read with value(), which gives an empty
    // text past the end where at() would not be allowed.
    for (const QStringList &row : {first, second}) {
        const QString node = row.at(0) == QLatin1String("1") ? s.id(s.n1) : s.id(s.n2);
        const QString iface = row.at(1).isEmpty() ? QString() : addresses.at(row.at(1) == QLatin1String("a") ? 0 : 1);
        QString sources = row.value(6);
        // The digits 1 and 3 in the test data name the fixture's nodes. They are replaced by the
        // ids those nodes have in this run.
        if (sources == QLatin1String("1") || sources == QLatin1String("3"))
            sources = sources == QLatin1String("1") ? s.id(s.n1) : s.id(s.n3);
        s.addRow(node, iface, row.at(2), row.at(3), row.at(4), row.value(5), sources);
    }
    // Entering the rows raises no box, even for a clashing pair. The comparison between rows waits
    // until the user leaves the group or applies.
    QCOMPARE(boxTexts(boxes), QStringList());
    const SMulticastGroupTable *before = s.scenario->multicastGroupTable();
    // The scenario may have no table yet, which counts as size 0 here and in the comparison at the
    // end.
    const qsizetype beforeSize = before ? before->size() : 0;
    // Clicking the other group runs the checks.
    s.table()->clearSelection();
    s.ui()->groupListWidget->setCurrentRow(1);
    s.editor->slotOnListItemSelected(s.ui()->groupListWidget->item(1));
    if (message.isEmpty()) {
        QCOMPARE(boxTexts(boxes), QStringList());
        QCOMPARE(s.editor->shownGroup(), 1);
        return;
    }
    QCOMPARE(boxTexts(boxes), QStringList{message});
    // The refused switch puts the list back on the first group and makes row 2, the second of the
    // clashing pair, the current one, so the user lands on the entry to correct.
    QCOMPARE(s.ui()->groupListWidget->currentRow(), 0);
    QCOMPARE(s.editor->shownGroup(), 0);
    QCOMPARE(s.table()->rowCount(), 3);
    QCOMPARE(s.table()->currentRow(), 2);
    // The address field shows the clicked group until the next switch.
    QCOMPARE(s.ui()->multicastAddressLineEdit->text(), QStringLiteral("224.000.001.001"));
    // Apply is refused the same way and changes nothing.
    boxes.clear();
    QVERIFY(!s.editor->slotOnApplyClicked());
    QCOMPARE(boxTexts(boxes), QStringList{message});
    QCOMPARE(s.scenario->multicastGroupTable() ? s.scenario->multicastGroupTable()->size() : 0, beforeSize);
    s.editor->reject();
}

void TestMulticastEditor::timesEqual_data()
{
    // Times are equal when they last equally long, whatever their units. Zero equals zero in any
    // unit, and a bare number counts as seconds.
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("minute") << "1 minutes" << "60 seconds" << true;
    QTest::newRow("zero") << "0 seconds" << "0 hours" << true;
    QTest::newRow("bare is seconds") << "10" << "10 seconds" << true;
    QTest::newRow("milli") << "1500 milli-seconds" << "1.5 seconds" << true;
    QTest::newRow("differ") << "1 hours" << "59 minutes" << false;
    QTest::newRow("days") << "1 days" << "24 hours" << true;
}

// Nanoseconds in a qint64 reach about 106,751 days (9.22e18 / 8.64e13), so a larger time needs a
// limit. The last check expects the highest value, where a plain conversion would be undefined.
void TestMulticastEditor::timesEqual()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, equal);
    QCOMPARE(SMulticast::timesEqual(a, b), equal);
    // Out of range saturates instead of overflowing.
    QCOMPARE(SMulticast::timeTextToNanoseconds(QStringLiteral("1e300 days")), std::numeric_limits<qint64>::max());
}

void TestMulticastEditor::wholeTableCheck_data()
{
    // node (1, 2 or 3), interface (""/a), version, filter, sources (ids by
    // name: n1 n2 n3, "a2" an address of node 2, "x" none), message, kept.
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("sources");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("kept");
    QTest::newRow("no filter") << "3" << "3" << "Select Filter Mode" << "" << "Error: Please select Filter Mode for Node %3"
                               << "";
    // Here the refusal leaves the source field as it was. In the next two rows the offending entry
    // is removed and the others stay.
    QTest::newRow("own node") << "3" << "3" << "INCLUDE" << "n3"
                              << "Error: Host Node/Interface cannot appear in the source list" << "n3";
    QTest::newRow("own address") << "3" << "3" << "INCLUDE" << "n1 a3"
                                 << "Error: Host Interface Address [a3] cannot appear in the source list." << "n1";
    // Only the whole field goes: an address holding "0" stays intact.
    QTest::newRow("unknown source keeps whole fields")
        << "3" << "3" << "INCLUDE" << "0 a2" << "Error: Node/Interface Address [ 0 ] does not exists in current scenario."
        << "a2";
    QTest::newRow("accepted") << "3" << "3" << "EXCLUDE" << "n1 a2" << "" << "n1 a2";
    // The missing filter is an error at version 3 only, as the first row shows.
    QTest::newRow("version 2 not checked") << "1" << "2" << "Select Filter Mode" << "" << "" << "";
    // Node 2's interfaces at versions 2 and 3: "All Interfaces" is refused.
    QTest::newRow("mixed versions") << "2" << "2" << "Select Filter Mode" << ""
                                    << "Error: All Interfaces cannot be selected for node id [%2]. IGMP Versions are "
                                       "different for all interfaces."
                                    << "";
}

void TestMulticastEditor::wholeTableCheck()
{
    QFETCH(QString, node);
    QFETCH(QString, version);
    QFETCH(QString, filter);
    QFETCH(QString, sources);
    QFETCH(QString, message);
    QFETCH(QString, kept);
    KelioTest::BoxRecorder boxes;
    Scenario s;
    s.open();
    s.addGroup(false);
    QVERIFY(s.editor->validateMemberships()); // empty table passes
    QStringList a2;
    QStringList a3;
    s.editor->nodeInterfaceAddresses(s.id(s.n2), QStringLiteral("."), a2);
    s.editor->nodeInterfaceAddresses(s.id(s.n3), QStringLiteral("."), a3);
    a3.removeAll(QStringLiteral("All Interfaces"));
    // Turns the short names in the data into the ids and addresses of this run. Input and expected
    // texts go through the same replacement, so they stay in step. It works on a copy, as its
    // argument is passed by value.
    auto expand = [&](QString text) {
        text.replace(QLatin1String("n1"), s.id(s.n1));
        text.replace(QLatin1String("n3"), s.id(s.n3));
        text.replace(QLatin1String("a2"), a2.first());
        text.replace(QLatin1String("a3"), a3.first());
        text.replace(QLatin1String("%3"), s.id(s.n3));
        text.replace(QLatin1String("%2"), s.id(s.n2));
        return text;
    };
    if (node == QLatin1String("2")) {
        // Only node 2's end of the second link is raised to version 3, so its two interfaces now
        // differ. The editor was opened earlier and has to load the nodes again to see the change.
        s.l23->sourceInterface()->addVariable(QStringLiteral("IGMP-VERSION"), QStringLiteral("3"), 0);
        s.editor->loadScenarioNodes();
    }
    const QString nodeId = node == QLatin1String("3") ? s.id(s.n3) : node == QLatin1String("2") ? s.id(s.n2) : s.id(s.n1);
    // The placeholder for no filter is passed as an empty text, which leaves the row's own default
    // in the cell. The leave time also stays at its default.
    s.addRow(nodeId, QString(), version, QStringLiteral("1 seconds"), QString(), filter == "Select Filter Mode" ? QString() : filter,
             expand(sources));
    const bool passed = s.editor->validateMemberships();
    QCOMPARE(passed, message.isEmpty());
    QCOMPARE(boxTexts(boxes), message.isEmpty() ? QStringList() : QStringList{expand(message)});
    QCOMPARE(s.editor->sourceEditor(0)->lineEdit()->text(), expand(kept));
    s.editor->reject();
}

void TestMulticastEditor::applyOkCancel()
{
    KelioTest::BoxRecorder boxes;
    Scenario s;
    s.open();
    s.addGroup(false);
    s.addRow(s.id(s.n1), QString(), QStringLiteral("2"), QStringLiteral("1 seconds"), QStringLiteral("9 seconds"));
    // A shown scenario takes the modified mark.
    QWidget view;
    // The scenario needs a view for this test, and the flag is cleared right after, so that the
    // mark seen below can only come from Apply.
    s.scenario->rootHierarchy()->setSplitView(&view);
    s.scenario->setModified(false);
    QVERIFY(s.editor->slotOnApplyClicked());
    QVERIFY(s.scenario->isModified());
    // Nothing changed since: a second Apply does not mark it again.
    s.scenario->setModified(false);
    QVERIFY(s.editor->slotOnApplyClicked());
    QVERIFY(!s.scenario->isModified());
    // A successful Apply turns its own button off. The last step of this test depends on that
    // state, since OK then finds nothing to save.
    QVERIFY(!s.ui()->applyButton->isEnabled());
    QCOMPARE(s.scenario->multicastGroupTable()->keys(), QStringList{"224.000.001.000"});
    QCOMPARE(s.editor->savedGroups().size(), 1);
    // Deep copies: a later edit of the working copy leaves the scenario.
    s.table()->item(0, SMulticast::JoinColumn)->setText(QStringLiteral("2 seconds"));
    QCOMPARE(s.scenario->multicastGroupTable()->value(QStringLiteral("224.000.001.000")).first().joinTime, 1.0);
    // A refused Apply (overlap) changes neither the table nor the snapshot.
    s.addRow(s.id(s.n1), QString(), QStringLiteral("2"), QStringLiteral("3 seconds"), QStringLiteral("20 seconds"));
    // The first row now runs from 2 to 9 seconds and the new one from 3 to 20. The scenario keeps
    // the single row saved earlier, and so does the snapshot that Cancel goes back to.
    QVERIFY(!s.editor->slotOnApplyClicked());
    QCOMPARE(s.scenario->multicastGroupTable()->value(QStringLiteral("224.000.001.000")).size(), 1);
    QCOMPARE(s.editor->savedGroups().first().memberships.size(), 1);
    // OK stays open while Apply is refused.
    s.editor->slotOnOkClicked();
    QVERIFY(s.editor->isVisible());
    // Cancel restores the table of the last Apply.
    s.addGroup(false);
    // The group asked for just before was refused as well, because the overlap still stands.
    // Cancel closes the editor without any check and drops both the edited join time and the added
    // row.
    s.editor->slotCancelButtonClicked();
    QVERIFY(!s.editor->isVisible());
    QCOMPARE(s.scenario->multicastGroupTable()->keys(), QStringList{"224.000.001.000"});
    QCOMPARE(s.scenario->multicastGroupTable()->value(QStringLiteral("224.000.001.000")).first().joinTime, 1.0);
    // Reopened: the groups of the last Apply; two groups of one address,
    // the later wins.
    s.open();
    QCOMPARE(s.editor->groups().size(), 1);
    s.addGroup(false);
    s.addRow(s.id(s.n2), QString(), QStringLiteral("2"), QStringLiteral("4 seconds"), QStringLiteral("8 seconds"));
    // Bypass the repeat check as a merged import could: same address twice.
    const_cast<QList<SMulticastGroup> &>(s.editor->groups())[1].address = QStringLiteral("224.000.001.000");
    // The scenario's table is keyed by address, so the two groups fall on one key. The second
    // one's member, node 2, replaces that of node 1.
    QVERIFY(s.editor->slotOnApplyClicked());
    QCOMPARE(s.scenario->multicastGroupTable()->keys(), QStringList{"224.000.001.000"});
    QCOMPARE(s.scenario->multicastGroupTable()->value(QStringLiteral("224.000.001.000")).first().nodeId, s.id(s.n2));
    // OK with Apply disabled closes.
    s.editor->slotOnOkClicked();
    QVERIFY(!s.editor->isVisible());
    // Apply, OK and Add group each refused the overlap.
    QCOMPARE(boxTexts(boxes), QStringList(3, QStringLiteral("Error: Overlapping Entries")));
}

void TestMulticastEditor::refreshWarnsAndResets()
{
    KelioTest::BoxRecorder boxes;
    Scenario s;
    // A member reset to version 2 takes its leave time from here, so 15 minutes in the result
    // shows that the default was applied.
    s.scenario->configGlobal()->addVariable(QStringLiteral("SIMULATION-TIME"), QStringLiteral("15M"), 0);
    SMulticastGroupTable table;
    // Node 3 recorded at version 2, though the scenario gives it 3; node 1
    // recorded at 3 with sources, though it is at 2.
    table.insert(QStringLiteral("225.000.000.001"),
                 {SMulticastMembership(1, 5, s.id(s.n3), "All Interfaces", "seconds", "seconds", "2",
                                       "Select Filter Mode", ""),
                  SMulticastMembership(2, 0, s.id(s.n1), "All Interfaces", "seconds", "seconds", "3", "INCLUDE",
                                       s.id(s.n2))});
    s.scenario->setMulticastGroupTable(table);
    // The editor is never opened in this test. The refresh reads the scenario's table, corrects it
    // and writes it back without any action by the user.
    s.editor->refreshAndApply();
    // One box is shown for each changed member, in the order of the rows.
    QCOMPARE(boxTexts(boxes),
             (QStringList{QStringLiteral("IGMP Version for node [%1] will be changed in the multicast Editor.").arg(s.id(s.n3)),
                          QStringLiteral("IGMP Version for node [%1] will be changed in the multicast Editor.").arg(s.id(s.n1))}));
    const QList<SMulticastMembership> list = s.scenario->multicastGroupTable()->value(QStringLiteral("225.000.000.001"));
    QCOMPARE(list.size(), 2);
    // The recorded members are brought in line with the scenario and their other settings follow
    // the new version. The one now at 3 loses its leave time, and the one now at 2 gets the
    // default leave time and loses its filter and sources.
    QCOMPARE(list.at(0).igmpVersion, QStringLiteral("3"));
    QCOMPARE(list.at(0).leaveTime, 0.0);
    QCOMPARE(list.at(1).igmpVersion, QStringLiteral("2"));
    QCOMPARE(list.at(1).leaveTime, 15.0);
    QCOMPARE(list.at(1).leaveUnit, QStringLiteral("minutes"));
    QCOMPARE(list.at(1).filterMode, QStringLiteral("Select Filter Mode"));
    QCOMPARE(list.at(1).sources, QString());
    // A second refresh finds nothing to change: no box.
    boxes.clear();
    s.editor->refreshAndApply();
    QCOMPARE(boxTexts(boxes), QStringList());
}

void TestMulticastEditor::importMergesOrRefuses()
{
    KelioTest::BoxRecorder boxes;
    Scenario s;
    QTemporaryDir dir;
    // Returns the full path of the written file. The file object is closed when the lambda ends,
    // so the text is on disk before the editor opens it.
    auto write = [&](const QString &name, const QString &text) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
        return file.fileName();
    };
    // arg() fills in every %1, so both lines get the id of node 1. The first address is the
    // default group's in unpadded form and must join that group. The second one is new.
    const QString good = write(QStringLiteral("good.member"),
                               QStringLiteral("# merged\n%1 224.0.1.0 10S 20S\n%1 225.1.2.3 1M 2M\n").arg(s.id(s.n1)));
    // X is not a unit code, and one such line makes the editor refuse the whole file.
    const QString bad = write(QStringLiteral("bad.member"), QStringLiteral("%1 225.9.9.9 10X 20S\n").arg(s.id(s.n1)));
    QString chosen;
    QStringList captions;
    // Stands in for the file dialog. The path is captured by reference, so setting "chosen" before
    // each import decides which file the user seems to pick.
    BUFDialogSeam::setAnswerer([&](const BUFDialogSeam::Request &request) {
        BUFDialogSeam::Answer answer;
        captions.append(request.caption + QLatin1Char('|') + request.filter);
        answer.accepted = true;
        answer.paths = QStringList{chosen};
        return answer;
    });
    s.open();
    s.addGroup(false);
    s.addRow(s.id(s.n2), QString(), QStringLiteral("2"), QStringLiteral("1 seconds"), QStringLiteral("5 seconds"));
    chosen = bad;
    s.editor->slotOpenFileDialogButton();
    QCOMPARE(boxTexts(boxes), QStringList{"Incorrect Time Unit in the the .member File"});
    // A refused file must leave no trace: the unsaved group and its row stay, the address from the
    // file is not added, and the scenario is not touched.
    QCOMPARE(s.editor->groups().size(), 1);
    QCOMPARE(s.table()->rowCount(), 1);
    QVERIFY(!s.scenario->multicastGroupTable() || s.scenario->multicastGroupTable()->isEmpty());
    boxes.clear();
    chosen = good;
    s.editor->slotOpenFileDialogButton();
    QCOMPARE(boxTexts(boxes), QStringList());
    QCOMPARE(s.ui()->MulticastFile_lineEdit->text(), good);
    // After an import there is something to save, so Apply is on.
    QVERIFY(s.ui()->applyButton->isEnabled());
    QCOMPARE(s.ui()->groupListWidget->count(), 2);
    QCOMPARE(s.ui()->groupListWidget->currentRow(), 0);
    // The file's line joined the unapplied group, which is shown first.
    QCOMPARE(s.editor->groups().at(0).memberships.size(), 2);
    QCOMPARE(s.table()->rowCount(), 2);
    QCOMPARE(s.editor->groups().at(1).address, QStringLiteral("225.001.002.003"));
    // The answerer holds references to variables of this function, so it is taken out before they
    // go out of scope.
    BUFDialogSeam::setAnswerer({});
    QCOMPARE(captions.constLast(), QStringLiteral("Open MultiCast File|(*.member)"));
    s.editor->reject();
}

// Provides main() with the application object the widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestMulticastEditor)
#include "tst_multicasteditor.moc"
