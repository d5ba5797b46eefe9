// The Groups tab: its forms and texts, adding, modifying and deleting node
// groups, what the member devices are told when groups come, go or are
// renumbered, the question box, the context menu and its shortcut, and the
// tab without a current scenario.

#include "support/TestSupport.h"

#include "Manager/SMessageBox.h"
#include "Visualizer/App/SDesignerPanes.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Designer/SNodeGroupDialog.h"
#include "Visualizer/Designer/SNodeGroupTableModel.h"
#include "Visualizer/Designer/SNodeGroupTableView.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SNodeGroup.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"

#include <QAbstractItemModelTester>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using KelioTest::BoxRecorder;
using KelioTest::closeAll;
using KelioTest::openScenario;

namespace {

// Returns the value by copy from a string that starts out empty. The tests read an empty result as
// "the device was never told", as with MOBILITY-GROUP of a device outside any group.
QString variable(SAbstractComponent *device, const char *keyword)
{
    QString value;
    device->getVariable(QString::fromLatin1(keyword), 0, value);
    return value;
}

// A set compares without regard to order, so a test may name the devices in any sequence when it
// checks a group's members.
QSet<int> idsOf(const QList<SNode3D *> &devices)
{
    QSet<int> ids;
    for (SNode3D *device : devices)
        ids.insert(device->id());
    return ids;
}

// Keeps the order of the scenario's list, so comparing the result checks both which groups are
// left and where they stand.
QStringList groupNames(const SNodeGroupList &groups)
{
    QStringList names;
    for (const SNodeGroup *group : groups)
        names.append(group->name());
    return names;
}

// Taken apart from the names because a group's id need not equal its position: after a removal
// through the dialog's OK the ids can be 0 and 2 at positions 0 and 1.
QList<int> groupIds(const SNodeGroupList &groups)
{
    QList<int> ids;
    for (const SNodeGroup *group : groups)
        ids.append(group->id());
    return ids;
}

// Replaces the table's selection with the given whole rows. The list must not be empty, since its
// first entry also becomes the current row; {2, 0} selects both rows and leaves row 2 current.
void selectRows(SNodeGroupTableView &view, const QList<int> &rows)
{
    QItemSelectionModel *selection = view.nodeGroupTableView->selectionModel();
    selection->clearSelection();
    // Select without a clearing flag lets the rows add up in the order given, and Rows widens the
    // index in column 0 to the full row.
    for (int row : rows)
        selection->select(view.model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current index without touching the selection just built. A plain change
    // of the current index could replace it with one row.
    selection->setCurrentIndex(view.model()->index(rows.first(), 0), QItemSelectionModel::NoUpdate);
}

// Counts the key presses of one key that reach a widget.
class KeyWatch : public QObject
{
public:
    explicit KeyWatch(int key)
        : m_key(key)
    {
    }
    int seen = 0;

protected:
    // Only counts. The base class returns false, so the event still goes on to the watched widget
    // and the test does not change what it observes.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The type is tested first because the cast to QKeyEvent is valid for key events alone.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == m_key)
            ++seen;
        return QObject::eventFilter(watched, event);
    }

private:
    int m_key;
};

} // namespace

// Each test opens what it needs and leaves the clearing away to cleanup(). Most build on
// scenarioWithDevices(), which fills m_window, m_view and m_devices; forms(),
// groupsTabOfTheTableView(), selectAllShortcut() and noCurrentScenario() use views of their own.
class TestNodeGroupTable : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void forms();
    void modelTexts();
    void groupsTabOfTheTableView();
    void addGroupTakesSelectedDevices();
    void cancelKeepsTheAddedGroup();
    void okRenamesAndPlacesMembers();
    void okRemovesMemberlessGroupsWithoutRenumbering();
    void okRefusesMembersNoNodeHas_data();
    void okRefusesMembersNoNodeHas();
    void deleteRenumbersAndMembersFollow();
    void deleteSelectedRows_data();
    void deleteSelectedRows();
    void deleteAskedInBatchChangesNothing();
    void selectAllShortcut_data();
    void selectAllShortcut();
    void contextMenu();
    void noCurrentScenario();

private:
    // A scenario with this many devices and a table bound to it. The
    // scenario is shown, so that it can be marked modified, and its devices
    // are drawn, so that they can be selected.
    S3DVisualizerScenario *scenarioWithDevices(int count);
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    // Handed to the root hierarchy as its split view, so it has to stay alive until the scenario
    // is closed.
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<SNodeGroupTableView> m_view;
    // In the order of creation, so that m_devices[i] is the device added i-th. The list does not
    // own them: it is emptied without deleting anything.
    QList<SNode3D *> m_devices;
};

// Runs once before the first test. The temporary home and KELIO_HOME are set up before the
// application instance is first asked for, so that it finds them in place.
void TestNodeGroupTable::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    // The environment takes bytes, hence the conversion of the path to the file system's encoding.
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    SVisualizerApp::instance();
}

// Qt Test calls this after each test and each data row, failed ones included. The order matters:
// the view goes before the scenario whose groups it shows, the device pointers are dropped before
// their scenario closes, and the window given to the root hierarchy goes last.
void TestNodeGroupTable::cleanup()
{
    m_view.reset();
    m_devices.clear();
    closeAll();
    m_window.reset();
    // Reset here and not at the end of the batch test, because a failing QCOMPARE returns from the
    // test at once and would leave the later tests unattended.
    SMessageBox::setUnattended(false);
    // The sink set by the batch test holds a reference to one of that test's local variables, so
    // it must not outlive the test.
    SMessageBox::setUnattendedSink({});
}

S3DVisualizerScenario *TestNodeGroupTable::scenarioWithDevices(int count)
{
    S3DVisualizerScenario *scenario = openScenario();
    m_window = std::make_unique<QWidget>();
    SHierarchy *root = scenario->rootHierarchy();
    // The hierarchy gets its window before the scene is created. The loop below then relies on
    // root->scene() being there.
    root->setSplitView(m_window.get());
    root->createScene();
    for (int i = 0; i < count; ++i) {
        SNode3D *device = KelioTest::addDevice(scenario);
        m_devices.append(device);
        // Adding a device may already have drawn it. The search goes by component pointer, so that
        // a device does not end up with two objects on the scene.
        bool drawn = false;
        for (S3DObject *object : root->scene()->objects())
            drawn = drawn || object->component() == device;
        if (!drawn) {
            // The constructor gets only the device's id. The link that the search above looks for
            // comes from setComponent(), once the object is on the scene.
            auto *object = new S3DModelObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 8, 7,
                                              device->id(), QStringLiteral("default.3ds\tdefault.png\tfalse"));
            root->scene()->appendObject(object);
            object->setComponent(device);
        }
    }
    // Made after the scenario has been opened, so that the refresh binds the table to it.
    m_view = std::make_unique<SNodeGroupTableView>();
    m_view->refresh();
    // Checks on every change that what the model announced matches what it
    // then answers.
    new QAbstractItemModelTester(m_view->model(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                 m_view.get());
    return scenario;
}

// Looks at a view with no groups in it: first the table form, then its context menu, then the
// dialog. The sizes are those right after construction, before any layout on screen.
void TestNodeGroupTable::forms()
{
    SNodeGroupTableView view;
    QCOMPARE(view.objectName(), QStringLiteral("SNodeGroupTableView"));
    QCOMPARE(view.size(), QSize(700, 300));
    QCOMPARE(view.font().family(), QStringLiteral("Arial"));
    QCOMPARE(view.font().pointSize(), 8);
    QCOMPARE(view.windowTitle(), QStringLiteral("Form"));
    QCOMPARE(view.vboxLayout->contentsMargins(), QMargins(2, 6, 2, 2));
    QCOMPARE(view.addGroupButton->text(), QStringLiteral("Add Group..."));
    QCOMPARE(view.modifyGroupButton->text(), QStringLiteral("Modify Group..."));
    QCOMPARE(view.deleteGroupButton->text(), QStringLiteral("Delete Group"));
    // Adding needs no selection, while modifying and deleting do, so a fresh view offers Add
    // alone.
    QVERIFY(view.addGroupButton->isEnabled());
    QVERIFY(!view.modifyGroupButton->isEnabled());
    QVERIFY(!view.deleteGroupButton->isEnabled());
    // The spacer comes first and pushes the buttons to the right.
    QVERIFY(view.hboxLayout->itemAt(0)->spacerItem());
    QCOMPARE(view.hboxLayout->itemAt(0)->sizeHint(), QSize(40, 20));
    QCOMPARE(view.hboxLayout->itemAt(0)->spacerItem()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);

    QTableView *table = view.nodeGroupTableView;
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(table->contextMenuPolicy(), Qt::CustomContextMenu);
    // The cast gives both sides of QCOMPARE the same pointer type, which its template asks for.
    QCOMPARE(table->model(), static_cast<QAbstractItemModel *>(view.model()));
    QCOMPARE(table->columnWidth(0), 227);
    QCOMPARE(table->columnWidth(1), 461);
    // Refreshed, the second column is 4 narrower than two thirds with rows,
    // the full two thirds without.
    view.refresh();
    QCOMPARE(table->columnWidth(0), 227);
    // Two thirds of the view's 700 are 466 in whole numbers, the width without rows. With one row,
    // modelTexts() sees 466 - 4 = 462.
    QCOMPARE(table->columnWidth(1), 466);

    QStringList entries;
    // A separator has no text of its own, so it is written as "-" to check its place among the
    // entries too.
    for (QAction *action : view.contextMenu()->actions())
        entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(entries, QStringList({"Properties...", "Modify...", "-", "Delete", "-", "Select All"}));
    QCOMPARE(view.contextMenu()->actions().last()->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));

    SNodeGroupDialog *dialog = view.dialog();
    QCOMPARE(dialog->parentWidget(), &view);
    // Since the dialog is not modal, the slots that open it return at once. The tests below depend
    // on that: they fill in the fields after the call.
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->objectName(), QStringLiteral("SNodeGroupDialog"));
    QCOMPARE(dialog->size(), QSize(320, 300));
    QCOMPARE(dialog->font().family(), QStringLiteral("Arial"));
    QCOMPARE(dialog->font().pointSize(), 8);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Node Group"));
    // Checked apart from the window icon, so that a file missing from the stage directory is
    // reported as just that.
    QVERIFY(QFileInfo::exists(KelioTest::stageDir() + QLatin1String("/gui/icons/3DGUI/logo.png")));
    QVERIFY(!dialog->windowIcon().isNull());
    QCOMPARE(dialog->label->text(), QStringLiteral("Group Name"));
    QCOMPARE(dialog->groupNameField->font().family(), QStringLiteral("Arial"));
    QCOMPARE(dialog->groupNameField->font().pointSize(), 10);
    QCOMPARE(dialog->label_2->text(),
             QStringLiteral("List IDs of nodes in this group.<br/> For example to select nodes 1, 2, and 5 "
                            "through 10:<br/>1, 2, 5 thru 10"));
    QCOMPARE(dialog->label_2->textFormat(), Qt::RichText);
    QVERIFY(dialog->label_2->wordWrap());
    QCOMPARE(dialog->label_2->minimumSize(), QSize(62, 0));
    QCOMPARE(dialog->label_2->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(dialog->label_2->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(dialog->nodeMembersField->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(dialog->nodeMembersField->font().pointSize(), 10);
    QCOMPARE(dialog->nodeGroupButtons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QVERIFY(dialog->nodeGroupButtons->centerButtons());
    for (QSpacerItem *spacer : {dialog->spacerItem, dialog->spacerItem1}) {
        QCOMPARE(spacer->sizeHint(), QSize(100, 16));
        QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    }
}

// Covers what the model answers for one group: the trimmed name, the shortened member list, and an
// invalid value for roles, rows, columns and header directions it does not serve.
void TestNodeGroupTable::modelTexts()
{
    scenarioWithDevices(3);
    // The blanks around the name are there to be lost: the cell further down reads "Red".
    m_view->createGroup(QStringLiteral("  Red  "), {m_devices[0]->id(), m_devices[1]->id(), m_devices[2]->id()});
    m_view->refresh();
    QCOMPARE(m_view->nodeGroupTableView->columnWidth(1), 462);

    SNodeGroupTableModel *model = m_view->model();
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->columnCount(), 2);
    QCOMPARE(model->data(model->index(0, 0)).toString(), QStringLiteral("Red"));
    // Three ids in a row are shown as a range, so ids 1, 2 and 3 would read "1 thru 3". This
    // counts on the devices having been given consecutive ids.
    QCOMPARE(model->data(model->index(0, 1)).toString(),
             QStringLiteral("%1 thru %2").arg(m_devices[0]->id()).arg(m_devices[2]->id()));
    QVERIFY(!model->data(model->index(0, 0), Qt::EditRole).isValid());
    // Row 1 is one past the only row.
    QVERIFY(!model->data(model->index(1, 0)).isValid());
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Group Name"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Member Nodes"));
    QVERIFY(!model->headerData(2, Qt::Horizontal).isValid());
    QVERIFY(!model->headerData(0, Qt::Vertical).isValid());
    QVERIFY(!model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
}

// The tabs are built before a scenario is open, which lets the test tell apart the moment the
// scenario opens and the moment the table starts to follow it.
void TestNodeGroupTable::groupsTabOfTheTableView()
{
    SSDCustomTabWidgetTableView tabs;
    const int tab = tabs.indexOf(tabs.groupTableView());
    QVERIFY(tab >= 0);
    QCOMPARE(tabs.tabText(tab), QStringLiteral("Groups"));

    // Rebuilding the tabs makes the table follow the scenario now current.
    S3DVisualizerScenario *scenario = openScenario();
    // Opening a scenario does not by itself rebind the table; the model still has none until the
    // signal below.
    QVERIFY(!tabs.groupTableView()->model()->scenario());
    emit tabs.signalRefreshDue();
    QCOMPARE(tabs.groupTableView()->model()->scenario(), scenario);
}

// Add takes the devices selected on the canvas as members, tells each of them its group, and opens
// the dialog on the new group.
void TestNodeGroupTable::addGroupTakesSelectedDevices()
{
    S3DVisualizerScenario *scenario = scenarioWithDevices(4);
    // This empty group takes id 0, so the one added by the button has to become number 1 and be
    // named after it.
    m_view->createGroup(QString(), {});
    QCOMPARE(scenario->nodeGroups().size(), 1);
    QCOMPARE(scenario->nodeGroups().first()->id(), 0);
    // Creating the first group may have marked the scenario already. Cleared, the flag can later
    // be traced to the button alone.
    scenario->setModified(false);

    // The fourth device is selected before the second one, yet the dialog lists the ids in
    // ascending order.
    scenario->selectComponents({m_devices[3], m_devices[1]});
    // Attached after the first group, so it counts the button's row and no other.
    QSignalSpy inserted(m_view->model(), &QAbstractItemModel::rowsInserted);
    m_view->on_addGroupButton_clicked();

    QCOMPARE(m_view->model()->rowCount(), 2);
    QCOMPARE(inserted.size(), 1);
    // The arguments of rowsInserted are parent, first row and last row, so index 1 is the first
    // row inserted.
    QCOMPARE(inserted.first().at(1).toInt(), 1);
    SNodeGroup *group = scenario->nodeGroups().last();
    QCOMPARE(group->id(), 1);
    QCOMPARE(group->name(), QStringLiteral("Group1"));
    QCOMPARE(group->members(), idsOf({m_devices[1], m_devices[3]}));
    // A member learns of its group through two variables: the group's id and the placement GROUP.
    // The device that was not selected gets neither.
    QCOMPARE(variable(m_devices[3], "MOBILITY-GROUP"), QStringLiteral("1"));
    QCOMPARE(variable(m_devices[3], "NODE-PLACEMENT"), QStringLiteral("GROUP"));
    QVERIFY(variable(m_devices[0], "MOBILITY-GROUP").isEmpty());
    QVERIFY(scenario->isModified());

    SNodeGroupDialog *dialog = m_view->dialog();
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->group(), group);
    QCOMPARE(dialog->groupNameField->text(), QStringLiteral("Group1"));
    // The ids of the second and fourth device leave a gap, so they are listed singly and not as a
    // range.
    QCOMPARE(dialog->nodeMembersField->toPlainText(),
             QStringLiteral("%1, %2").arg(m_devices[1]->id()).arg(m_devices[3]->id()));
    dialog->hide();
}

// The group is created when Add is clicked and not when the dialog is accepted. Cancel therefore
// drops the typed name and members but leaves the group, still empty and under its default name.
void TestNodeGroupTable::cancelKeepsTheAddedGroup()
{
    S3DVisualizerScenario *scenario = scenarioWithDevices(1);
    m_view->on_addGroupButton_clicked();
    SNodeGroupDialog *dialog = m_view->dialog();
    dialog->groupNameField->setText(QStringLiteral("Changed"));
    dialog->nodeMembersField->setPlainText(QString::number(m_devices[0]->id()));
    dialog->nodeGroupButtons->button(QDialogButtonBox::Cancel)->click();

    QVERIFY(!dialog->isVisible());
    QCOMPARE(groupNames(scenario->nodeGroups()), QStringList{QStringLiteral("Group0")});
    QVERIFY(scenario->nodeGroups().first()->members().isEmpty());
    QVERIFY(variable(m_devices[0], "MOBILITY-GROUP").isEmpty());
}

// Takes one group through the dialog: members {0, 1} become {0, 2}, so device 0 stays, device 1
// leaves and device 2 joins. Then the name alone is changed, and last Modify is called with
// nothing selected.
void TestNodeGroupTable::okRenamesAndPlacesMembers()
{
    S3DVisualizerScenario *scenario = scenarioWithDevices(3);
    SNodeGroup *group = m_view->createGroup(QString(), idsOf({m_devices[0], m_devices[1]}));
    // Gives the leaving device a group mobility, so that its return to NONE can be seen after OK.
    m_devices[1]->setVariable(new SModVariableEntry(QStringLiteral("MOBILITY"), QStringLiteral("GROUP-MOBILITY"), 0));
    scenario->setModified(false);

    m_view->refresh();
    selectRows(*m_view, {0});
    m_view->on_modifyGroupButton_clicked();
    SNodeGroupDialog *dialog = m_view->dialog();
    // Compares pointers: the dialog works on the scenario's own group object, not on a copy of it.
    QCOMPARE(dialog->group(), group);
    QVERIFY(dialog->isVisible());
    dialog->groupNameField->setText(QStringLiteral("Convoy"));
    dialog->nodeMembersField->setPlainText(QStringLiteral("%1, %2").arg(m_devices[0]->id()).arg(m_devices[2]->id()));
    dialog->nodeGroupButtons->button(QDialogButtonBox::Ok)->click();

    QVERIFY(!dialog->isVisible());
    QCOMPARE(group->name(), QStringLiteral("Convoy"));
    QCOMPARE(group->members(), idsOf({m_devices[0], m_devices[2]}));
    // No refresh is called in between; the model answers with the new name right after OK.
    QCOMPARE(m_view->model()->data(m_view->model()->index(0, 0)).toString(), QStringLiteral("Convoy"));
    // The device that left goes back to placement from file.
    QCOMPARE(variable(m_devices[1], "NODE-PLACEMENT"), QStringLiteral("FILE"));
    QCOMPARE(variable(m_devices[1], "MOBILITY"), QStringLiteral("NONE"));
    // The joining device gets the group's id, which is 0 for the first group.
    QCOMPARE(variable(m_devices[2], "MOBILITY-GROUP"), QStringLiteral("0"));
    QVERIFY(scenario->isModified());
    // OK leaves no row selected, which is why the next part has to select the row again before it
    // can modify it.
    QVERIFY(!m_view->modifyGroupButton->isEnabled());

    // A new name alone is a change to save as well.
    scenario->setModified(false);
    selectRows(*m_view, {0});
    m_view->on_modifyGroupButton_clicked();
    dialog->groupNameField->setText(QStringLiteral("Platoon"));
    dialog->nodeGroupButtons->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(group->name(), QStringLiteral("Platoon"));
    QVERIFY(scenario->isModified());

    // Without a selection, Modify only clears the dialog.
    m_view->nodeGroupTableView->clearSelection();
    // The slot is called directly, as the button is disabled without a selection and could not be
    // clicked.
    m_view->on_modifyGroupButton_clicked();
    QVERIFY(!dialog->group());
    QVERIFY(dialog->groupNameField->text().isEmpty());
    QVERIFY(!dialog->isVisible());
}

// Accepting the dialog drops groups without members but leaves the other ids alone, unlike
// deleteRenumbersAndMembersFollow(), where the groups behind the deleted one move up. Here ids 0,
// 1, 2, 3 become 0 and 2.
void TestNodeGroupTable::okRemovesMemberlessGroupsWithoutRenumbering()
{
    S3DVisualizerScenario *scenario = scenarioWithDevices(3);
    m_view->createGroup(QStringLiteral("A"), idsOf({m_devices[0]}));
    m_view->createGroup(QStringLiteral("Empty"), {});
    m_view->createGroup(QStringLiteral("C"), idsOf({m_devices[1]}));
    m_view->createGroup(QStringLiteral("D"), idsOf({m_devices[2]}));
    m_view->refresh();

    // Row 3 is "D". Once its member list is empty it goes, and "Empty", which had no members from
    // the start, goes along with it.
    selectRows(*m_view, {3});
    m_view->on_modifyGroupButton_clicked();
    m_view->dialog()->nodeMembersField->setPlainText(QString());
    m_view->dialog()->nodeGroupButtons->button(QDialogButtonBox::Ok)->click();

    QCOMPARE(groupNames(scenario->nodeGroups()), QStringList({"A", "C"}));
    QCOMPARE(groupIds(scenario->nodeGroups()), QList<int>({0, 2}));
    QCOMPARE(m_view->model()->rowCount(), 2);
    // The dialog was showing "D" and must let go of it, or it would keep a pointer to a removed
    // group.
    QVERIFY(!m_view->dialog()->group());
    // The members of the groups that stay still name them.
    QCOMPARE(variable(m_devices[1], "MOBILITY-GROUP"), QStringLiteral("2"));
    QCOMPARE(variable(m_devices[2], "NODE-PLACEMENT"), QStringLiteral("FILE"));

    // The next group fills the gap.
    SNodeGroup *added = m_view->createGroup(QString(), idsOf({m_devices[2]}));
    // With 0 and 2 in use, 1 is the lowest free id, and the default name is formed from it.
    QCOMPARE(added->id(), 1);
    QCOMPARE(added->name(), QStringLiteral("Group1"));
    QCOMPARE(variable(m_devices[2], "MOBILITY-GROUP"), QStringLiteral("1"));
}

void TestNodeGroupTable::okRefusesMembersNoNodeHas_data()
{
    // %1 and %3 stand for the first and the third device's ids.
    QTest::addColumn<QString>("members");
    QTest::addColumn<QString>("problem"); // empty: accepted
    // Both entries are wrong here; the message names the word and not the number.
    QTest::newRow("a word and a missing id") << "99 abc" << "abc is no node id";
    // The missing ids are reported in ascending order whatever order they were typed in, and the
    // valid id is left out.
    QTest::newRow("missing ids") << "%1, 99, 98" << "no node has the id 98, 99";
    // The reported ids run from the one after the third device up, so the row gives just the start
    // of the message.
    QTest::newRow("range past the last device") << "%3 thru 99" << "no node has the id";
    QTest::newRow("range of devices") << "%1 thru %3" << "";
    // The word is taken in either case, and commas around it do not break up the range.
    QTest::newRow("THRU in capitals, commas") << "%1, THRU, %3" << "";
}

// A member list that names anything but existing nodes would be saved as
// ids no device has, or lose words silently: OK refuses it, names the
// field, keeps the dialog open and the group as it was.
void TestNodeGroupTable::okRefusesMembersNoNodeHas()
{
    QFETCH(QString, members);
    QFETCH(QString, problem);
    scenarioWithDevices(3);
    // The group starts with the second device alone. An accepted row ends with all three and a
    // refused one still has this single member, so the two outcomes cannot be mixed up.
    SNodeGroup *group = m_view->createGroup(QStringLiteral("Pair"), idsOf({m_devices[1]}));
    m_view->refresh();
    selectRows(*m_view, {0});
    m_view->on_modifyGroupButton_clicked();
    SNodeGroupDialog *dialog = m_view->dialog();
    // QString::arg() would not do: it fills the lowest marker present, so in "%3 thru 99" the
    // first device's id would land in %3.
    members.replace(QLatin1String("%1"), QString::number(m_devices[0]->id()))
        .replace(QLatin1String("%3"), QString::number(m_devices[2]->id()));
    dialog->nodeMembersField->setPlainText(members);
    BoxRecorder boxes(QMessageBox::Ok);
    dialog->nodeGroupButtons->button(QDialogButtonBox::Ok)->click();
    if (problem.isEmpty()) {
        QVERIFY(boxes.boxes().isEmpty());
        QVERIFY(!dialog->isVisible());
        // The range covers the second device although no marker names it: with ids 1, 2 and 3, "1
        // thru 3" yields all of them.
        QCOMPARE(group->members(), idsOf(m_devices));
        return;
    }
    QCOMPARE(boxes.boxes().size(), 1);
    // Compares the beginning only, since the rows do not all spell out the full list of ids.
    QVERIFY2(boxes.boxes().first().text.startsWith(QLatin1String("Invalid value for Member Nodes field: ") + problem),
             qPrintable(boxes.boxes().first().text));
    QVERIFY(dialog->isVisible());
    // The typed text stays as it was, so it can be corrected in place.
    QCOMPARE(dialog->nodeMembersField->toPlainText(), members);
    QCOMPARE(group->members(), idsOf({m_devices[1]}));
}

// Deletes the middle one of three groups, first answering Cancel and then OK. The group behind it
// moves from id 1 + 1 = 2 down to 1, and its member's variable must move with it.
void TestNodeGroupTable::deleteRenumbersAndMembersFollow()
{
    S3DVisualizerScenario *scenario = scenarioWithDevices(3);
    // std::as_const keeps the range-for from detaching the shared Qt list.
    for (SNode3D *device : std::as_const(m_devices))
        m_view->createGroup(QString(), {device->id()});
    m_view->refresh();
    scenario->setModified(false);

    // Cancel is the recorder's standing answer; the OK for the second attempt is queued further
    // down.
    BoxRecorder boxes(QMessageBox::Cancel);
    selectRows(*m_view, {1});
    m_view->on_deleteGroupButton_clicked();
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(scenario->nodeGroups().size(), 3);
    QVERIFY(!scenario->isModified());

    boxes.queueAnswer(QMessageBox::Ok);
    QSignalSpy removed(m_view->model(), &QAbstractItemModel::rowsRemoved);
    // The row is not selected again: Cancel has left the selection as it was.
    m_view->on_deleteGroupButton_clicked();
    QCOMPARE(boxes.boxes().size(), 2);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.first().at(1).toInt(), 1);
    const KelioTest::ShownBox &box = boxes.boxes().last();
    QCOMPARE(box.icon, QMessageBox::Question);
    QCOMPARE(box.title, QStringLiteral("Kelio"));
    QCOMPARE(box.text, QStringLiteral("Are you sure you want to delete the selected group?"));
    QCOMPARE(box.buttons, QList<QMessageBox::StandardButton>({QMessageBox::Ok, QMessageBox::Cancel}));
    // NoButton means that the box was given no explicit default.
    QCOMPARE(box.defaultButton, QMessageBox::NoButton);

    // A default name is not renewed when the id changes: "Group2" keeps its name though its id is
    // now 1.
    QCOMPARE(groupNames(scenario->nodeGroups()), QStringList({"Group0", "Group2"}));
    QCOMPARE(groupIds(scenario->nodeGroups()), QList<int>({0, 1}));
    QVERIFY(scenario->isModified());
    // The renumbered group's member names the new number; the deleted
    // group's member is placed from file again.
    QCOMPARE(variable(m_devices[2], "MOBILITY-GROUP"), QStringLiteral("1"));
    QCOMPARE(variable(m_devices[1], "NODE-PLACEMENT"), QStringLiteral("FILE"));
    QCOMPARE(variable(m_devices[0], "MOBILITY-GROUP"), QStringLiteral("0"));
    QCOMPARE(m_view->model()->data(m_view->model()->index(1, 1)).toString(), QString::number(m_devices[2]->id()));
    // The selection must be gone, because row 1 now holds another group, which a second Delete
    // would otherwise hit.
    QVERIFY(!m_view->nodeGroupTableView->selectionModel()->hasSelection());
    QVERIFY(!m_view->deleteGroupButton->isEnabled());

    // Nothing selected: no question.
    m_view->on_deleteGroupButton_clicked();
    QCOMPARE(boxes.boxes().size(), 2);
}

void TestNodeGroupTable::deleteSelectedRows_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("left");

    QTest::newRow("the last") << QList<int>{3} << "Are you sure you want to delete the selected group?"
                              << QStringList{"A", "B", "C"};
    // Removing row 0 first would shift the others, so that row 2 meant "D" and no longer "C".
    // Whatever the order of selection, "B" and "D" have to remain.
    QTest::newRow("rows 2 and 0, in that order")
        << QList<int>{2, 0} << "Are you sure you want to delete the selected groups?" << QStringList{"B", "D"};
    // Nothing is left here, so the closing loop of the test runs zero times and the row count
    // carries the check.
    QTest::newRow("all") << QList<int>{0, 1, 2, 3} << "Are you sure you want to delete the selected groups?"
                         << QStringList{};
}

void TestNodeGroupTable::deleteSelectedRows()
{
    QFETCH(QList<int>, rows);
    QFETCH(QString, question);
    QFETCH(QStringList, left);

    S3DVisualizerScenario *scenario = scenarioWithDevices(4);
    const QStringList names{"A", "B", "C", "D"};
    // One device for each group, so that after deletion each remaining group has a member to ask
    // for its number.
    for (int i = 0; i < names.size(); ++i)
        m_view->createGroup(names[i], {m_devices[i]->id()});
    m_view->refresh();

    BoxRecorder boxes(QMessageBox::Ok);
    selectRows(*m_view, rows);
    m_view->on_deleteGroupButton_clicked();
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().text, question);
    QCOMPARE(groupNames(scenario->nodeGroups()), left);
    QCOMPARE(m_view->model()->rowCount(), int(left.size()));
    // After deletion id and position agree again. With rows 2 and 0 gone, "B" goes from 1 to 0 and
    // "D" from 3 to 1, and their devices must name the new numbers.
    for (int i = 0; i < scenario->nodeGroups().size(); ++i) {
        SNodeGroup *group = scenario->nodeGroups().at(i);
        QCOMPARE(group->id(), i);
        for (int member : group->members())
            QCOMPARE(variable(scenario->getNodeById(member), "MOBILITY-GROUP"), QString::number(i));
    }
}

void TestNodeGroupTable::deleteAskedInBatchChangesNothing()
{
    S3DVisualizerScenario *scenario = scenarioWithDevices(1);
    m_view->createGroup(QString(), {m_devices[0]->id()});
    m_view->refresh();
    QStringList reported;
    // Unattended, the question goes to the sink as title and text and no box is shown. cleanup()
    // switches this off again.
    SMessageBox::setUnattended(true);
    SMessageBox::setUnattendedSink([&reported](const QString &title, const QString &text) {
        reported.append(title + QLatin1String(": ") + text);
    });
    selectRows(*m_view, {0});
    m_view->on_deleteGroupButton_clicked();
    // No box: the question is reported and answered the way that changes
    // nothing.
    QCOMPARE(reported, QStringList{"Kelio: Are you sure you want to delete the selected group?"});
    QCOMPARE(scenario->nodeGroups().size(), 1);
}

// The modifiers have to match exactly: an additional Shift or Alt makes it another key.
void TestNodeGroupTable::selectAllShortcut_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("selectsAll");

    QTest::newRow("Ctrl+L") << int(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+Shift+L") << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
    QTest::newRow("Ctrl+Alt+L") << int(Qt::ControlModifier | Qt::AltModifier) << false;
    QTest::newRow("L") << int(Qt::NoModifier) << false;
}

void TestNodeGroupTable::selectAllShortcut()
{
    QFETCH(int, modifiers);
    QFETCH(bool, selectsAll);

    openScenario();
    // The view needs a parent here so that a key passed on has somewhere to arrive. The host on
    // the stack deletes the view as its child.
    QWidget host;
    auto *view = new SNodeGroupTableView(&host);
    view->refresh();
    for (int i = 0; i < 3; ++i)
        view->createGroup(QString(), {});
    KeyWatch watch(Qt::Key_L);
    host.installEventFilter(&watch);

    // Sent straight to the table without showing the window, so the test does not depend on focus.
    QTest::keyClick(view->nodeGroupTableView, Qt::Key_L, Qt::KeyboardModifiers(modifiers));
    const int selected = int(view->nodeGroupTableView->selectionModel()->selectedRows().size());
    QCOMPARE(selected, selectsAll ? 3 : 0);
    // The shortcut is not swallowed: the parent sees the key as well.
    if (selectsAll)
        QCOMPARE(watch.seen, 1);
}

// Runs through the menu on two groups, one with two members and one with none, and through the
// entries by their texts.
void TestNodeGroupTable::contextMenu()
{
    S3DVisualizerScenario *scenario = scenarioWithDevices(3);
    m_view->createGroup(QStringLiteral("Pair"), idsOf({m_devices[2], m_devices[0]}));
    m_view->createGroup(QStringLiteral("Empty"), {});
    m_view->refresh();
    m_view->show();
    // The view has to be on screen first, because the positions used below come from the laid-out
    // rows.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QTableView *table = m_view->nodeGroupTableView;
    QMenu *menu = m_view->contextMenu();

    // Outside the rows: no menu.
    m_view->showContextualMenu(QPoint(table->viewport()->width() - 2, table->viewport()->height() - 2));
    QVERIFY(!menu->isVisible());

    // Over a row: it is selected, its members too, and the menu opens.
    const QPoint overFirst = table->visualRect(m_view->model()->index(0, 1)).center();
    // visualRect() gives viewport coordinates, which the slot takes as they are. The call returns
    // with the menu still open, so the test can look at it and hide it.
    m_view->showContextualMenu(overFirst);
    QVERIFY(menu->isVisible());
    menu->hide();
    QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(table->selectionModel()->selectedRows().first().row(), 0);
    QVERIFY(m_view->modifyGroupButton->isEnabled());
    QVERIFY(m_view->deleteGroupButton->isEnabled());
    QList<SAbstractComponent *> selected;
    scenario->selectedComponents(selected);
    // Compared as sets, since the order of the canvas selection is of no concern here. The next
    // check does look at order: the members come back as first and third device though the group
    // was created the other way round.
    QCOMPARE(QSet<SAbstractComponent *>(selected.cbegin(), selected.cend()),
             QSet<SAbstractComponent *>({m_devices[0], m_devices[2]}));
    QCOMPARE(m_view->selectGroupMembers(m_view->model()->index(0, 0)),
             QList<SAbstractComponent *>({m_devices[0], m_devices[2]}));

    auto entry = [menu](const QString &text) -> QAction * {
        for (QAction *action : menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    };
    // Emits the menu's own signal instead of triggering the action, which exercises the handler
    // that picks the command from the action it is passed.
    emit menu->triggered(entry(QStringLiteral("Modify...")));
    QCOMPARE(m_view->dialog()->group(), scenario->nodeGroups().first());
    QVERIFY(m_view->dialog()->isVisible());
    m_view->dialog()->hide();

    emit menu->triggered(entry(QStringLiteral("Select All")));
    QCOMPARE(table->selectionModel()->selectedRows().size(), 2);

    // A group without member devices opens no property dialog and no box.
    BoxRecorder boxes(QMessageBox::Cancel);
    // Moves the current index to the empty group while both rows stay selected. Delete at the end
    // still needs the two rows, as its question is in the plural.
    table->selectionModel()->setCurrentIndex(m_view->model()->index(1, 0), QItemSelectionModel::NoUpdate);
    emit menu->triggered(entry(QStringLiteral("Properties...")));
    m_view->on_nodeGroupTableView_doubleClicked(m_view->model()->index(1, 0));
    QVERIFY(boxes.boxes().isEmpty());

    emit menu->triggered(entry(QStringLiteral("Delete")));
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().text, QStringLiteral("Are you sure you want to delete the selected groups?"));
    // The recorder answers Cancel, so both groups survive.
    QCOMPARE(scenario->nodeGroups().size(), 2);
}

// Without a scenario the group list lives on in the model alone. Adding, editing and deleting have
// to work there and must not reach for a scenario or its devices.
void TestNodeGroupTable::noCurrentScenario()
{
    closeAll();
    QVERIFY(!SVisualizerApp::instance()->currentScenario());
    // A view of its own, since scenarioWithDevices() would open a scenario.
    SNodeGroupTableView view;
    view.refresh();
    view.on_addGroupButton_clicked();
    QVERIFY(!view.model()->scenario());
    QCOMPARE(view.model()->rowCount(), 1);
    SNodeGroup *group = view.model()->groups().first();
    QCOMPARE(group->id(), 0);
    QCOMPARE(group->name(), QStringLiteral("Group0"));
    QVERIFY(group->members().isEmpty());
    QCOMPARE(view.dialog()->groupNameField->text(), QStringLiteral("Group0"));
    QVERIFY(view.dialog()->nodeMembersField->toPlainText().isEmpty());

    // OK with a member list keeps the ids as given: there is nothing to place.
    view.dialog()->nodeMembersField->setPlainText(QStringLiteral("4, 2"));
    view.dialog()->nodeGroupButtons->button(QDialogButtonBox::Ok)->click();
    // Neither 2 nor 4 belongs to a node, yet OK takes them. The refusal seen in
    // okRefusesMembersNoNodeHas() applies when there is a scenario to check against.
    QCOMPARE(group->members(), QSet<int>({2, 4}));
    QCOMPARE(view.model()->data(view.model()->index(0, 1)).toString(), QStringLiteral("2, 4"));

    // Deleting needs no scenario either.
    BoxRecorder boxes(QMessageBox::Ok);
    selectRows(view, {0});
    view.on_deleteGroupButton_clicked();
    QCOMPARE(view.model()->rowCount(), 0);
}

// Supplies main() with the application object the widgets need. The moc file is included below
// because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestNodeGroupTable)
#include "tst_nodegrouptable.moc"
