// The VLAN Editor of a switch and the button that opens it: what the dialog
// shows for the switch's VLANs, how ticks, adds, removes and renumbering
// change its working copies, and what Apply, OK and Cancel leave on the
// switch.

#include "EditorTestSupport.h"
#include "PropertyDialog/Editors/SSDVlanConfigPropEditor.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Elements/SSwitchPort.h"
#include "Visualizer/Elements/SVLanInfo.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Wizards/SVLanWizard.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

using Sets = QMap<int, QPair<QString, QString>>; // id -> member, untagged

// Runs the action on the next modal dialog once it shows.
void onModal(std::function<void(QDialog *)> action)
{
    // A modal dialog blocks its caller in an event loop of its own, so the action has to come from
    // a timer already running when the dialog opens. Call this before the click that opens it, and
    // keep alive whatever the action captures by reference.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // Ticks that come before the dialog, or while a modal widget that is no QDialog is active,
        // do nothing and leave the timer running for the next try.
        if (!dialog || !dialog->isVisible())
            return;
        // The timer stops before the action runs: an action that enters another event loop would
        // otherwise be started a second time. Deletion is deferred because this code runs inside
        // the timer's own signal.
        timer->stop();
        timer->deleteLater();
        action(dialog);
        // A failed check inside the action must not leave the test waiting.
        if (dialog->isVisible())
            dialog->reject();
    });
    timer->start();
}

// Turns the shared records into plain strings, so that one QCOMPARE checks a whole table by
// content. Comparing the tables directly would compare pointers.
Sets setsOf(const SSwitch3D::VlanTable &table)
{
    Sets sets;
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        sets.insert(it.key(), {it.value()->memberSet(), it.value()->untaggedMemberSet()});
    return sets;
}

Sets setsOf(const QMap<int, SVLanInfo> &working)
{
    Sets sets;
    for (auto it = working.cbegin(); it != working.cend(); ++it) {
        // The map is const here, so the sets are read from a local, non-const copy.
        SVLanInfo copy = it.value();
        sets.insert(it.key(), {copy.memberSet(), copy.untaggedMemberSet()});
    }
    return sets;
}

// Gives the ids in row order, not sorted, which lets a test see that a renumbered item stays in
// its row.
QStringList listed(const SVLanWizard &wizard)
{
    QStringList ids;
    for (int row = 0; row < wizard.listWidget->count(); ++row)
        ids.append(wizard.listWidget->item(row)->text());
    return ids;
}

// Column 1 holds the member box and column 2 the untagged box. The row is the port's identifier
// less one. A cell without a check box gives null, so callers pass only rows and columns that have
// one.
QCheckBox *box(const SVLanWizard &wizard, int row, int column)
{
    return qobject_cast<QCheckBox *>(wizard.tableWidget->cellWidget(row, column));
}

// The ticks of the port table, row by row: "-" none, "m" member,
// "u" member and untagged; a capital letter for a disabled untagged box.
QString ticks(const SVLanWizard &wizard)
{
    QString text;
    for (int row = 0; row < wizard.tableWidget->rowCount(); ++row) {
        const bool member = box(wizard, row, 1)->isChecked();
        const bool untagged = box(wizard, row, 2)->isChecked();
        const QChar c = untagged ? QLatin1Char('u') : member ? QLatin1Char('m') : QLatin1Char('-');
        // Only letters have a capital form: "-" looks the same whether its untagged box is enabled
        // or not. A test that cares about that state on a row without ticks has to ask the box
        // itself.
        text += box(wizard, row, 2)->isEnabled() ? c : c.toUpper();
    }
    return text;
}

// Looks an item up by the number it shows now, so after a renumbering it is found under the new id
// only. An id that is not listed gives null.
QListWidgetItem *itemOf(const SVLanWizard &wizard, int id)
{
    const QList<QListWidgetItem *> found = wizard.listWidget->findItems(QString::number(id), Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

// The home and the catalogue are set up once for the run, while the scenario is opened and closed
// around every test function and every data row. The switches a test makes therefore never reach
// the next one.
class TestVlanEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buttonOpensOnlyForSwitches_data();
    void buttonOpensOnlyForSwitches();
    void loadListsAscendingAndShowingKeepsApply();
    void memberAndUntaggedRules();
    void addGivesSmallestFreeId_data();
    void addGivesSmallestFreeId();
    void renumbering_data();
    void renumbering();
    void renumberingFollowsTheEditedItem();
    void removingTheLastShowsNone();
    void coverageCheck_data();
    void coverageCheck();
    void applyOkAndCancel();

private:
    // A switch of the given number of ports (identifiers 1 to n) with the VLANs.
    SSwitch3D *newSwitch(int ports, const Sets &vlans = {});
    // Binds the wizard to the switch and fills it, without opening the dialog. Most tests then
    // work on the wizard's widgets and slots directly.
    void load(SVLanWizard &wizard, SSwitch3D *sw);

    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    S3DVisualizerScenario *m_scenario = nullptr;
    // Switches made by newSwitch() in the current test, kept so that cleanup() can take their
    // ports off.
    QList<SSwitch3D *> m_switches;
    QWidget m_view;
};

void TestVlanEditor::initTestCase()
{
    // Held in a member so that it lasts for the whole run and not just for this function.
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    KelioTest::loadCatalogueWithoutSimulator();
}

void TestVlanEditor::init()
{
    m_scenario = KelioTest::openScenario();
    // A scenario is marked modified only once it is shown.
    m_scenario->rootHierarchy()->setSplitView(&m_view);
}

void TestVlanEditor::cleanup()
{
    // The ports come off while the switches still exist, and the list is emptied before
    // closeAll(), so the next cleanup() sees only the switches of its own test.
    for (SSwitch3D *sw : std::as_const(m_switches))
        for (SSwitchPort *port : sw->ports())
            sw->removePort(port);
    m_switches.clear();
    KelioTest::closeAll();
}

// Needs the scenario opened by init(). The set texts are handed to the records as written, so a
// test can pass forms such as "{1 2}" or "{1, 2}" to see how they are read.
SSwitch3D *TestVlanEditor::newSwitch(int ports, const Sets &vlans)
{
    auto *sw = new SSwitch3D(0, m_scenario->rootHierarchy());
    m_scenario->addSwitch(sw);
    m_switches.append(sw);
    for (int i = 0; i < ports; ++i)
        sw->addPort(new SSwitchPort);
    SSwitch3D::VlanTable table;
    for (auto it = vlans.cbegin(); it != vlans.cend(); ++it) {
        // Each VLAN gets a record of its own; the table shares ownership of it.
        auto record = std::make_shared<SVLanInfo>();
        record->setMemberSet(it.value().first);
        record->setUntaggedMemberSet(it.value().second);
        table.insert(it.key(), record);
    }
    sw->setVlanInfo(table);
    // Clears whatever mark the set-up left, so that a later isModified() tells of the wizard's
    // Apply alone.
    m_scenario->setModified(false);
    return sw;
}

void TestVlanEditor::load(SVLanWizard &wizard, SSwitch3D *sw)
{
    // loadSwitch() takes no argument and works on the bound switch, so the binding comes first.
    wizard.bindSwitch(sw);
    wizard.loadSwitch();
}

void TestVlanEditor::buttonOpensOnlyForSwitches_data()
{
    QTest::addColumn<QString>("component"); // switch, port, model, device, none
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QStringList>("boxes");
    const QString notApplicable = QStringLiteral("VLAN Editor is not applicable in Device Model Editor.");
    QTest::newRow("switch") << "switch" << true << QStringList{};
    QTest::newRow("a port of the switch") << "port" << true << QStringList{};
    // Switches marked as device model components are answered with a message box instead of the
    // dialog. The two rows below without a switch get neither.
    QTest::newRow("device model switch") << "model" << false << QStringList{notApplicable};
    QTest::newRow("device model marker in capitals") << "MODEL" << false << QStringList{notApplicable};
    QTest::newRow("not a switch") << "device" << false << QStringList{};
    QTest::newRow("no component") << "none" << false << QStringList{};
}

// Clicks the editor's button once per row and checks which of three answers comes: the dialog, a
// message box, or nothing at all.
void TestVlanEditor::buttonOpensOnlyForSwitches()
{
    QFETCH(QString, component);
    QFETCH(bool, opens);
    QFETCH(QStringList, boxes);
    auto variable = KelioTest::catalogueVariable(
        QStringLiteral("<variable key=\"SWITCH-VLAN-MEMBER-SET\" type=\"VLANMemberSet\" name=\"Vlans\"/>"),
        QStringLiteral("Vlans"));
    // The single VLAN 5 serves as a mark: a list of just "5" shows that the dialog loaded this
    // switch, also when the variable's component is one of its ports.
    SSwitch3D *sw = newSwitch(2, {{5, {"{1,2}", "{}"}}});
    // Both spellings pass this test, but "model" stores "true" and "MODEL" stores "TRUE", so the
    // pair of rows covers the letter case of the marker's value.
    if (component.compare(QLatin1String("model"), Qt::CaseInsensitive) == 0)
        sw->setVariable(new SModVariableEntry(QStringLiteral("isDeviceModelComponent"),
                                              component == QLatin1String("MODEL") ? "TRUE" : "true", 0));
    // The two model rows fall through to the last branch and bind the switch itself. "none"
    // matches no branch and leaves the variable without a component.
    if (component == QLatin1String("device"))
        variable->setComponent(KelioTest::addDevice(m_scenario));
    else if (component == QLatin1String("port"))
        variable->setComponent(sw->ports().at(1));
    else if (component != QLatin1String("none"))
        variable->setComponent(sw);
    // Declared before the editor, so it is destroyed after it and the editor's pointer stays
    // valid. Being set before setValue(), it would also record a value reported while showing.
    KelioTest::RecordingContainer container;
    SSDVlanConfigPropEditor editor;
    editor.setContainer(&container);
    editor.setVariable(variable.get());
    editor.setValue(QStringLiteral("{1}"));
    QCOMPARE(editor.button()->text(), QStringLiteral("Open VLAN Editor"));
    QCOMPARE(editor.button()->toolTip(), QStringLiteral("Open VLAN member set configuration editor"));
    QVERIFY(!editor.defaultButtonShown());

    KelioTest::BoxRecorder recorder;
    bool opened = false;
    QStringList shownIds;
    // Armed only where a dialog is expected. With nothing to act on, the timer would keep running
    // and could seize the dialog of a later row.
    if (opens)
        onModal([&](QDialog *dialog) {
            auto *wizard = qobject_cast<SVLanWizard *>(dialog);
            opened = wizard != nullptr;
            if (!wizard)
                return;
            QCOMPARE(wizard->windowTitle(), QStringLiteral("VLAN Editor"));
            shownIds = listed(*wizard);
            // Closing the dialog is what lets the button's click() below return.
            wizard->cancelButton->click();
        });
    // Where a dialog opens, this returns only after it has closed, so the values filled in by the
    // action can be checked straight away.
    editor.button()->click();
    QCOMPARE(opened, opens);
    QCOMPARE(shownIds, opens ? QStringList{"5"} : QStringList{});
    QStringList texts;
    for (const KelioTest::ShownBox &shown : recorder.boxes()) {
        texts.append(shown.text);
        QCOMPARE(shown.title, QStringLiteral("Kelio"));
    }
    QCOMPARE(texts, boxes);
    // The parameter's own value is never touched.
    QVERIFY(container.values.isEmpty());
}

void TestVlanEditor::loadListsAscendingAndShowingKeepsApply()
{
    SSwitch3D *sw = newSwitch(4, {{10, {"{1 2}", "{2}"}}, {3, {"{3,4}", "{4}"}}});
    SVLanWizard wizard;
    load(wizard, sw);
    // The order is that of numbers: as text, "10" would come before "3".
    QCOMPARE(listed(wizard), (QStringList{"3", "10"}));
    QCOMPARE(wizard.shownId(), 3);
    QCOMPARE(wizard.listWidget->currentRow(), 0);
    // Loading selects and shows the first VLAN, and that alone must not count as a change.
    QVERIFY(!wizard.applyButton->isEnabled());
    QVERIFY(wizard.removeVLanButton->isEnabled());
    QCOMPARE(wizard.idLabel->text(), QStringLiteral("<b>3</b>"));
    QCOMPARE(wizard.memberSetLabel->text(), QStringLiteral("<b>{3,4}</b>"));
    QCOMPARE(wizard.untaggedLabel->text(), QStringLiteral("<b>{4}</b>"));
    // VLAN 3 has members {3,4} and untagged {4}: rows 0 and 1 stay empty, row 2 is a member, and
    // row 3 is both.
    QCOMPARE(ticks(wizard), QStringLiteral("--mu"));
    auto *port = qobject_cast<QLabel *>(wizard.tableWidget->cellWidget(3, 0));
    QVERIFY(port);
    QCOMPARE(port->text(), QStringLiteral("<b> 4</b>"));

    // A set written with blanks ticks its ports; showing leaves Apply off,
    // and after a change, on.
    wizard.slotOnListItemSelected(itemOf(wizard, 10));
    QCOMPARE(ticks(wizard), QStringLiteral("mu--"));
    // The set was given as "{1 2}" and is shown with a comma. This change of form is no edit
    // either, as the next check shows.
    QCOMPARE(wizard.memberSetLabel->text(), QStringLiteral("<b>{1,2}</b>"));
    QVERIFY(!wizard.applyButton->isEnabled());
    box(wizard, 2, 1)->setChecked(true);
    QVERIFY(wizard.applyButton->isEnabled());
    wizard.slotOnListItemSelected(itemOf(wizard, 3));
    QVERIFY(wizard.applyButton->isEnabled());
    // Port 3, ticked while VLAN 10 was shown, is still in that VLAN's working copy after the
    // selection has moved back to VLAN 3.
    QCOMPARE(setsOf(wizard.workingVlans()),
             (Sets{{3, {"{3,4}", "{4}"}}, {10, {"{1,2,3}", "{2}"}}}));
    // Nothing reaches the switch before Apply.
    QCOMPARE(setsOf(sw->vlanInfo()).value(10).first, QStringLiteral("{1,2}"));
}

void TestVlanEditor::memberAndUntaggedRules()
{
    SSwitch3D *sw = newSwitch(3, {{1, {"{1,2,3}", "{1,3}"}}});
    SVLanWizard wizard;
    load(wizard, sw);
    QCOMPARE(ticks(wizard), QStringLiteral("umu"));

    // Unticking a member unticks and disables its untagged box.
    box(wizard, 0, 1)->setChecked(false);
    QCOMPARE(ticks(wizard), QStringLiteral("-mu"));
    // The "-" in the text above reads the same for an enabled box, so the disabled state is
    // checked here on its own.
    QVERIFY(!box(wizard, 0, 2)->isEnabled());
    QVERIFY(!box(wizard, 0, 2)->isChecked());
    // Port 1 leaves both sets at once: {1,2,3} and {1,3} become {2,3} and {3}.
    QCOMPARE(setsOf(wizard.workingVlans()).value(1), (QPair<QString, QString>{"{2,3}", "{3}"}));
    QCOMPARE(wizard.untaggedLabel->text(), QStringLiteral("<b>{3}</b>"));

    // An untagged tick counts only on a member row.
    box(wizard, 1, 2)->setChecked(true);
    QCOMPARE(setsOf(wizard.workingVlans()).value(1), (QPair<QString, QString>{"{2,3}", "{2,3}"}));
    box(wizard, 0, 1)->setChecked(true);
    // Port 1 comes back as a plain member: its earlier untagged tick is not restored. The small
    // "m" shows that its untagged box is enabled again.
    QCOMPARE(ticks(wizard), QStringLiteral("muu"));
    QCOMPARE(wizard.memberSetLabel->text(), QStringLiteral("<b>{1,2,3}</b>"));
}

void TestVlanEditor::addGivesSmallestFreeId_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<int>("added");
    QTest::newRow("empty") << QList<int>{} << 1;
    QTest::newRow("a gap") << QList<int>{1, 2, 4} << 3;
    QTest::newRow("after a run") << QList<int>{1, 2, 3} << 4;
    // The search starts at 1 and not at the lowest id in use, so {2, 4094} gives 1. It does not
    // continue from the highest id either.
    QTest::newRow("one missing") << QList<int>{2, 4094} << 1;
}

void TestVlanEditor::addGivesSmallestFreeId()
{
    QFETCH(QList<int>, ids);
    QFETCH(int, added);
    Sets vlans;
    for (int id : ids)
        vlans.insert(id, {"{1}", "{}"});
    SVLanWizard wizard;
    load(wizard, newSwitch(2, vlans));
    wizard.addVLanButton->click();
    QCOMPARE(wizard.shownId(), added);
    QCOMPARE(wizard.listWidget->currentItem()->text(), QString::number(added));
    QVERIFY(wizard.listWidget->currentItem()->isSelected());
    QCOMPARE(wizard.idLabel->text(), QStringLiteral("<b>%1</b>").arg(added));
    QCOMPARE(wizard.memberSetLabel->text(), QStringLiteral("<b>{}</b>"));
    QCOMPARE(ticks(wizard), QStringLiteral("--"));
    QVERIFY(wizard.removeVLanButton->isEnabled());
    QVERIFY(wizard.applyButton->isEnabled());
    // A missing key would give a pair of empty strings, not "{}", so this also proves that the
    // added VLAN has a record.
    QCOMPARE(setsOf(wizard.workingVlans()).value(added), (QPair<QString, QString>{"{}", "{}"}));
    QCOMPARE(wizard.workingVlans().size(), ids.size() + 1);
}

void TestVlanEditor::renumbering_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("ids"); // the list afterwards
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("applyOn");
    const QString range = QStringLiteral("Incorrect VLan ID! VLAN Id should be in the range of 1 - 4094");
    const QString repeated = QStringLiteral("VLAN Id should not be repeated");
    // Numbers outside 1 to 4094 and texts that are no number share one message, put the old id
    // back and leave Apply off.
    QTest::newRow("zero") << "0" << QStringList{"2", "5"} << range << false;
    QTest::newRow("above the range") << "4095" << QStringList{"2", "5"} << range << false;
    QTest::newRow("letters") << "abc" << QStringList{"2", "5"} << range << false;
    QTest::newRow("negative") << "-4" << QStringList{"2", "5"} << range << false;
    // A repeated id is also put back, but these rows expect Apply to be on afterwards.
    QTest::newRow("repeated") << "5" << QStringList{"2", "5"} << repeated << true;
    QTest::newRow("repeated with blanks") << " 5 " << QStringList{"2", "5"} << repeated << true;
    // The accepted id is written back as a plain number: "  7 " and "007" both end as "7". The
    // item keeps its row, so the list reads 7, 5 and is not sorted again.
    QTest::newRow("blanks trimmed") << "  7 " << QStringList{"7", "5"} << QString() << true;
    QTest::newRow("highest") << "4094" << QStringList{"4094", "5"} << QString() << true;
    QTest::newRow("leading zeros") << "007" << QStringList{"7", "5"} << QString() << true;
    QTest::newRow("unchanged") << "2" << QStringList{"2", "5"} << QString() << false;
}

void TestVlanEditor::renumbering()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, ids);
    // Inside this function the name hides the helper box(), so the helper cannot be called here.
    QFETCH(QString, box);
    QFETCH(bool, applyOn);
    SVLanWizard wizard;
    load(wizard, newSwitch(3, {{2, {"{1,2}", "{2}"}}, {5, {"{3}", "{}"}}}));
    KelioTest::BoxRecorder recorder;
    // Setting the text from code makes the list report a changed item, as a finished edit in place
    // does. The recorder must exist by now, since a refusal shows its box during this call.
    itemOf(wizard, 2)->setText(typed);
    QCOMPARE(listed(wizard), ids);
    QStringList texts;
    for (const KelioTest::ShownBox &shown : recorder.boxes())
        texts.append(shown.text);
    QCOMPARE(texts, box.isEmpty() ? QStringList{} : QStringList{box});
    // Every listed id keeps its record; the moved VLAN keeps its sets.
    const int id = ids.first().toInt();
    // The first listed id is 2 after a refusal and the new number after a success. Either way the
    // VLAN keeps {1,2} and {2}, and VLAN 5 is untouched.
    QCOMPARE(setsOf(wizard.workingVlans()),
             (Sets{{id, {"{1,2}", "{2}"}}, {5, {"{3}", "{}"}}}));
    QCOMPARE(wizard.shownId(), id);
    QCOMPARE(wizard.idLabel->text(), QStringLiteral("<b>%1</b>").arg(id));
    QCOMPARE(wizard.applyButton->isEnabled(), applyOn);
}

void TestVlanEditor::renumberingFollowsTheEditedItem()
{
    SVLanWizard wizard;
    load(wizard, newSwitch(3, {{1, {"{1}", "{}"}}, {2, {"{2}", "{2}"}}, {3, {"{3}", "{}"}}}));
    // The key press below has to move the current item the way a user would, so the window is
    // shown and the list given the focus first.
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    wizard.listWidget->setFocus();
    QTest::keyClick(wizard.listWidget, Qt::Key_Down);
    QCOMPARE(wizard.listWidget->currentRow(), 1);
    QCOMPARE(wizard.shownId(), 2);
    QCOMPARE(ticks(wizard), QStringLiteral("-u-"));

    // The current item's edit renumbers its own VLAN.
    itemOf(wizard, 2)->setText(QStringLiteral("20"));
    QCOMPARE(wizard.shownId(), 20);
    // An edit of another item renumbers that one and leaves the shown alone.
    itemOf(wizard, 3)->setText(QStringLiteral("30"));
    // VLAN 3 became 30 although VLAN 20 is shown: the edited item decides what is renumbered, not
    // the current one.
    QCOMPARE(wizard.shownId(), 20);
    QCOMPARE(listed(wizard), (QStringList{"1", "20", "30"}));
    QCOMPARE(setsOf(wizard.workingVlans()),
             (Sets{{1, {"{1}", "{}"}}, {20, {"{2}", "{2}"}}, {30, {"{3}", "{}"}}}));
    // Ticks edit the renumbered VLAN.
    box(wizard, 0, 1)->setChecked(true);
    // Port 1 joins the shown VLAN 20, turning {2} into {1,2}. VLAN 1, the first in the list, must
    // not receive the tick.
    QCOMPARE(setsOf(wizard.workingVlans()).value(20).first, QStringLiteral("{1,2}"));
    QCOMPARE(setsOf(wizard.workingVlans()).value(1).first, QStringLiteral("{1}"));
}

void TestVlanEditor::removingTheLastShowsNone()
{
    SVLanWizard wizard;
    load(wizard, newSwitch(2, {{4, {"{1,2}", "{}"}}, {6, {"{2}", "{}"}}}));
    wizard.listWidget->setCurrentRow(1);
    QCOMPARE(wizard.shownId(), 6);
    // Removes the shown VLAN 6. The remaining VLAN 4 is then shown, with its own ticks, without a
    // further selection.
    wizard.removeVLanButton->click();
    QCOMPARE(listed(wizard), QStringList{"4"});
    QCOMPARE(wizard.shownId(), 4);
    QCOMPARE(ticks(wizard), QStringLiteral("mm"));
    QVERIFY(wizard.applyButton->isEnabled());
    wizard.removeVLanButton->click();
    QVERIFY(listed(wizard).isEmpty());
    QVERIFY(wizard.workingVlans().isEmpty());
    QCOMPARE(wizard.tableWidget->rowCount(), 0);
    for (QLabel *label : {wizard.idLabel, wizard.memberSetLabel, wizard.untaggedLabel})
        QCOMPARE(label->text(), QStringLiteral("<b>None</b>"));
    // A disabled button ignores click(), which is why the slot is called directly below.
    QVERIFY(!wizard.removeVLanButton->isEnabled());
    // A click with nothing to remove changes nothing.
    wizard.slotOnRemoveVLan();
    QVERIFY(!wizard.removeVLanButton->isEnabled());
}

void TestVlanEditor::coverageCheck_data()
{
    QTest::addColumn<int>("ports");
    QTest::addColumn<Sets>("vlans");
    QTest::addColumn<bool>("passes");
    // With no VLANs the check passes even though four ports belong to none. A switch without ports
    // passes as well, having nothing to cover.
    QTest::newRow("no VLANs") << 4 << Sets{} << true;
    QTest::newRow("no ports") << 0 << Sets{{1, {"{}", "{}"}}} << true;
    QTest::newRow("every port") << 4 << Sets{{1, {"{1,2}", "{}"}}, {2, {"{3,4}", "{4}"}}} << true;
    // The two sets give ports 1, 2 and 4, so port 3 is in no VLAN.
    QTest::newRow("one left out") << 4 << Sets{{1, {"{1,2}", "{}"}}, {2, {"{4}", "{}"}}} << false;
    // Port 2 stands only in the untagged set, and only member sets count.
    QTest::newRow("untagged does not cover") << 2 << Sets{{1, {"{1}", "{2}"}}} << false;
    // The set with the blank belongs to the second VLAN on purpose: it is read from its loaded
    // text, not from ticked boxes.
    QTest::newRow("blank after a comma") << 4 << Sets{{1, {"{3,4}", "{}"}}, {2, {"{1, 2}", "{}"}}} << true;
    QTest::newRow("blank-separated set") << 3 << Sets{{1, {"{1 2 3}", "{}"}}} << true;
}

void TestVlanEditor::coverageCheck()
{
    QFETCH(int, ports);
    QFETCH(Sets, vlans);
    QFETCH(bool, passes);
    SSwitch3D *sw = newSwitch(ports, vlans);
    // Only the first VLAN is shown (and rebuilt from its boxes); the others
    // are checked as loaded.
    SVLanWizard wizard;
    load(wizard, sw);
    QCOMPARE(wizard.checkPortCoverage(), passes);
}

void TestVlanEditor::applyOkAndCancel()
{
    SSwitch3D *sw = newSwitch(4);
    const QString refused = QStringLiteral("All the Ports must be a member of at least one VLAN");
    // Lives through both wizards below, so the count of two at the end also proves that neither a
    // good Apply nor the last OK showed a box.
    KelioTest::BoxRecorder recorder;
    {
        SVLanWizard wizard;
        load(wizard, sw);
        QVERIFY(listed(wizard).isEmpty());
        QCOMPARE(wizard.idLabel->text(), QStringLiteral("<b>None</b>"));
        QVERIFY(!wizard.removeVLanButton->isEnabled());
        wizard.addVLanButton->click();
        // VLAN 1 takes ports 1 to 3. VLAN 2, added next, takes port 1 as well: a port may be in
        // several VLANs.
        for (int row = 0; row < 3; ++row)
            box(wizard, row, 1)->setChecked(true);
        wizard.addVLanButton->click();
        box(wizard, 0, 1)->setChecked(true);

        // Port 4 is in no VLAN: nothing reaches the switch, OK stays open.
        wizard.applyButton->click();
        QVERIFY(!wizard.applyPassed());
        wizard.okButton->click();
        // Rejected is also the result of a dialog that was never closed, so this shows just that
        // OK did not accept. The second box comes from this click.
        QCOMPARE(wizard.result(), int(QDialog::Rejected));
        QCOMPARE(recorder.boxes().size(), 2);
        QCOMPARE(recorder.boxes().at(0).text, refused);
        QCOMPARE(recorder.boxes().at(0).icon, QMessageBox::Critical);
        QVERIFY(sw->vlanInfo().isEmpty());
        QVERIFY(!m_scenario->isModified());

        // The tick goes to VLAN 2, the one still shown. The member box comes first, because an
        // untagged tick counts only on a member row.
        box(wizard, 3, 1)->setChecked(true);
        box(wizard, 3, 2)->setChecked(true);
        wizard.applyButton->click();
        QVERIFY(wizard.applyPassed());
        QVERIFY(!wizard.applyButton->isEnabled());
        QCOMPARE(setsOf(sw->vlanInfo()), (Sets{{1, {"{1,2,3}", "{}"}}, {2, {"{1,4}", "{4}"}}}));
        // The stored record must name the switch as its owner; the wizard's VLANs were created
        // without one being set here.
        QCOMPARE(sw->vlanInfo().value(1)->owner(), sw);
        QVERIFY(m_scenario->isModified());

        // Cancel keeps what Apply stored.
        wizard.removeVLanButton->click();
        wizard.cancelButton->click();
        QCOMPARE(wizard.result(), int(QDialog::Rejected));
        // Only VLAN 2 was removed by the button, so the empty map shows that Cancel drops the
        // remaining working copy too. The switch still has both VLANs.
        QVERIFY(wizard.workingVlans().isEmpty());
        QCOMPARE(sw->vlanInfo().keys(), (QList<int>{1, 2}));
    }
    // An Apply that changes nothing leaves the scenario unmodified; OK
    // closes accepted.
    m_scenario->setModified(false);
    // A new wizard on the same switch. Showing VLAN 2 passes its stored sets through the boxes,
    // and they must come out equal for OK to leave the scenario unmodified.
    SVLanWizard wizard;
    load(wizard, sw);
    wizard.slotOnListItemSelected(itemOf(wizard, 2));
    wizard.okButton->click();
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
    QVERIFY(!m_scenario->isModified());
    QCOMPARE(recorder.boxes().size(), 2);
}

// Supplies main() with a QApplication, which the widgets need. The class is declared in a .cpp, so
// its moc output is included right after.
QTEST_MAIN(TestVlanEditor)
#include "tst_vlaneditor.moc"
