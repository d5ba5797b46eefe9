// Fault and background-traffic entry lists: Add and Delete change the
// element at once, Apply, OK and Cancel commit, drop or roll back those
// changes against the baseline taken at binding.

#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Pages/SSDCustomListWidget.h"
#include "PropertyDialog/Pages/SSDCustomScrollArea.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget_p.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SFaults.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// Drives the property dialogs for a device and a point-to-point link through their real slots and
// checks both the entry lists on the pages and the lists held by the elements. A small catalogue
// is written to a temporary home and loaded once; after that the dialogs come from the shared
// registry, while each test gets a new scenario. A typical test fills an element, binds it with
// setComponent, edits through the list's Add and Delete slots and then ends with Apply, OK or
// Cancel. Entries must be in place before binding, because that is when the baseline is taken.
// QPointer shows whether an entry was destroyed or merely detached.
void writeFile(const QString &path, const QByteArray &content)
{
    // QFile creates the file but not its folders, so the missing parents, such as components, are
    // made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

const char *kMaster = "<?xml version=\"1.0\"?><root><category name=\"Node\"/></root>";

// "Node Fault 0" is the pattern for a fault's table. It has two variables at its top level,
// FAULT-TYPE and FAULT-KIND; START-TIME and MTBF sit inside options of FAULT-KIND.
// templateListsHoldLastTable depends on exactly this nesting, and the propertytype is the key
// under which dialogOf finds the dialog.
const char *kDevice =
    "<root><category name=\"Entry Device\" propertytype=\"Device\">"
    "<variable key=\"DEV-KEY\" default=\"d\"/>"
    "<subcategory name=\"Interfaces\"><subcategory name=\"Interface 0\">"
    "  <subcategory name=\"Settings\"><variable key=\"IF-KEY\" default=\"i\"/></subcategory>"
    "  <subcategory name=\"Faults\"><subcategory name=\"Interface Fault 0\">"
    "    <variable key=\"IF-FAULT\" default=\"f\"/></subcategory></subcategory>"
    "</subcategory></subcategory>"
    "<subcategory name=\"Faults\"><subcategory name=\"Node Faults\"><subcategory name=\"Node Fault 0\">"
    "  <variable key=\"FAULT-TYPE\" default=\"NODE-FAULT\"/>"
    "  <variable key=\"FAULT-KIND\" type=\"Selection\" default=\"STATIC\">"
    "    <option value=\"STATIC\" name=\"Static\"><variable key=\"START-TIME\" default=\"10S\"/></option>"
    "    <option value=\"RANDOM\" name=\"Random\"><variable key=\"MTBF\" default=\"100S\"/></option>"
    "  </variable>"
    "</subcategory></subcategory></subcategory>"
    "</category></root>";

// INTERFACE-ADDRESS has an empty default on purpose: linkFaultsAndTrafficRollBack expects an added
// entry to carry the source interface's address instead. The two variables of "Background Traffic
// 0" are also the two counted in templateListsHoldLastTable.
const char *kLink =
    "<root><category name=\"Entry Link\" propertytype=\"PtPLink\">"
    "<variable key=\"LINK-KEY\" default=\"l\"/>"
    "<subcategory name=\"Traffic\"><subcategory name=\"Background Traffic List\">"
    "  <subcategory name=\"Background Traffic 0\">"
    "    <variable key=\"INTERFACE-ADDRESS\" default=\"\"/><variable key=\"LINK-BACKGROUND-TRAFFIC\" default=\"0.5\"/>"
    "</subcategory></subcategory></subcategory>"
    "<subcategory name=\"Link Faults\"><subcategory name=\"Fault List\"><subcategory name=\"Node Fault 0\">"
    "  <variable key=\"FAULT-TYPE\" default=\"INTERFACE-FAULT\"/>"
    "</subcategory></subcategory></subcategory>"
    "</category></root>";

SSDPropertyDialog *dialogOf(const char *key)
{
    return SPropertyDialogRegistry::instance()->getPropertyDialog(QLatin1String(key));
}

// Serves links as well as devices, since a link's own faults are reached through the same
// faultPage. Null means that the dialog has no such page at present.
SSDCustomListWidget *nodeFaultList(SSDPropertyDialog *dialog)
{
    SSDCustomScrollArea *page = dialog->page()->privateData()->faultPage.data();
    return page ? page->listWidget() : nullptr;
}

// Null is an expected answer here: a device dialog has no traffic page, and
// trafficSlotsIdleForOtherElements checks just that.
SSDCustomListWidget *trafficList(SSDPropertyDialog *dialog)
{
    SSDCustomScrollArea *page = dialog->page()->privateData()->bgTrafficPage.data();
    return page ? page->listWidget() : nullptr;
}

// The entry list on the dialog that lists owner's entries.
SSDCustomListWidget *listOf(SSDPropertyDialog *dialog, SAbstractComponent *owner)
{
    // The search goes through all descendants and takes the first match by owner. It reaches the
    // lists of interfaces, for which there is no helper that goes through a page pointer.
    for (SSDCustomListWidget *list : dialog->findChildren<SSDCustomListWidget *>())
        if (list->component() == owner)
            return list;
    return nullptr;
}

QStringList itemTexts(const SSDCustomListWidget *list)
{
    QStringList out;
    for (int row = 0; row < list->count(); ++row)
        out.append(list->item(row)->text());
    return out;
}

// The slot works on the current row, so the row is selected first, as a user would do before
// pressing the button.
void deleteRow(SSDCustomListWidget *list, int row)
{
    list->listWidget()->setCurrentRow(row);
    list->slotDeleteButtonClicked();
}

// The list must have at least one row, as an empty one would be asked for row -1. Right after an
// Add the last row is the new entry; callers keep the result in a QPointer because a later step
// may destroy it.
SAbstractComponent *lastEntry(const SSDCustomListWidget *list)
{
    return list->item(list->count() - 1)->entry();
}

} // namespace

// Qt Test runs initTestCase once, and init and cleanup around each test function and each data
// row, so no row sees the elements of another.
class TestEntryLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void deviceEditEnds_data();
    void deviceEditEnds();
    void interfaceFaultsRollBackWithDevice();
    void linkFaultsAndTrafficRollBack();
    void trafficSlotsIdleForOtherElements();
    void addNumbersAboveLastItem();
    void showingSelectsFirstEntry();
    void templateListsHoldLastTable();
    void titleRow_data();
    void titleRow();
    void ownerSideRemovalDetachesOrDestroys();
    void otherOwnerGetsEntryOnly();

private:
    SNode3D *device(int faults);
    SLink3D *link();

    // Holds the catalogue files that KELIO_HOME points to and deletes them with the test object.
    QTemporaryDir m_home;
    // Set anew by init and closed by cleanup; device and link may be called only between the two.
    S3DVisualizerScenario *m_scenario = nullptr;
};

void TestEntryLists::initTestCase()
{
    // Must come before the catalogue is loaded, so that the settings are found under the temporary
    // home rather than in a real installation.
    qputenv("KELIO_HOME", m_home.path().toUtf8());
    const QString settings = m_home.path() + QStringLiteral("/gui/settings/");
    writeFile(settings + QStringLiteral("master.xml"), kMaster);
    QDir().mkpath(settings + QStringLiteral("protocol_models"));
    writeFile(settings + QStringLiteral("components/edevice.cmp"), kDevice);
    writeFile(settings + QStringLiteral("components/elink.cmp"), kLink);
    SDomDocumentHolder::instance()->loadAllXmlFiles();
    // Called directly after the load, so the dialogs are ready for the first test without waiting
    // for an event loop.
    SDomDocumentHolder::instance()->slotLoadingFinished();
}

void TestEntryLists::init()
{
    m_scenario = KelioTest::openScenario();
}

void TestEntryLists::cleanup()
{
    // The dialogs outlive a test, the elements do not. Each dialog is therefore unbound before
    // closeAll, or it would still refer to an element of the closed scenario. This also covers a
    // test that stopped at a failed check before its own Cancel.
    for (SSDPropertyDialog *dialog : SPropertyDialogRegistry::instance()->dialogs())
        if (dialog)
            dialog->setComponent(nullptr);
    KelioTest::closeAll();
}

// The property type is set by hand so that the element matches the "Device" dialog. Faults are
// marked F0, F1 and so on in the order of the list; with 0 the node has none.
SNode3D *TestEntryLists::device(int faults)
{
    SNode3D *node = KelioTest::addDevice(m_scenario);
    node->setPropertyType(QStringLiteral("Device"));
    for (int i = 0; i < faults; ++i) {
        auto *fault = new SFaults;
        fault->addVariable(QStringLiteral("FAULT-TYPE"), QStringLiteral("F%1").arg(i));
        node->addFault(fault);
    }
    return node;
}

// Joins two new devices. The link is read back from the first one's list, and the result is null
// if joining failed, no link is there or it is not an SLink3D, so callers check it before use.
SLink3D *TestEntryLists::link()
{
    SNode3D *a = device(0);
    SNode3D *b = device(0);
    if (!KelioTest::joinWithLink(m_scenario, a, b))
        return nullptr;
    return a->links().isEmpty() ? nullptr : qobject_cast<SLink3D *>(a->links().first());
}

// Two faults; the first removed and one added; then the way out.
void TestEntryLists::deviceEditEnds_data()
{
    // Comma-separated steps, run from left to right.
    QTest::addColumn<QString>("ending");
    // Whether the fault deleted in the dialog still exists as an object at the end; addedAlive
    // says the same of the one added.
    QTest::addColumn<bool>("firstAlive");
    QTest::addColumn<bool>("addedAlive");
    // The count is 2 in every row, but for different reasons: after a rollback it is the first and
    // second fault, after a commit the second and the added one. The alive columns tell the two
    // apart.
    QTest::addColumn<int>("faultCount");

    QTest::newRow("Cancel restores the two") << QStringLiteral("cancel") << true << false << 2;
    // Apply makes the edit the new state to return to, so the Cancel that follows has nothing to
    // undo: the first fault stays gone and the added one stays.
    QTest::newRow("Apply then Cancel keeps the Apply") << QStringLiteral("apply,cancel") << false << true << 2;
    QTest::newRow("OK keeps the edit") << QStringLiteral("ok") << false << true << 2;
    QTest::newRow("Apply, then OK") << QStringLiteral("apply,ok") << false << true << 2;
}

void TestEntryLists::deviceEditEnds()
{
    QFETCH(QString, ending);
    QFETCH(bool, firstAlive);
    QFETCH(bool, addedAlive);
    QFETCH(int, faultCount);

    SNode3D *node = device(2);
    // These pointers turn null when the fault is destroyed, so they can be tested safely after the
    // dialog has ended the edit.
    QPointer<SFaults> first = node->faults().at(0);
    QPointer<SFaults> second = node->faults().at(1);
    SSDPropertyDialog *dialog = dialogOf("Device");
    QVERIFY(dialog);
    dialog->setComponent(node);
    SSDCustomListWidget *list = nodeFaultList(dialog);
    QVERIFY(list);
    QCOMPARE(itemTexts(list), QStringList({"Fault 0", "Fault 1"}));
    // Binding copies the live list into the baseline, so the two are equal until the first edit.
    QCOMPARE(node->tempFaults(), node->faults());

    deleteRow(list, 0);
    // The element's own list is already shorter here, before any Apply.
    QCOMPARE(node->faults(), QList<SFaults *>({second.data()}));
    QVERIFY(first); // still in the baseline
    list->slotAddButtonClicked();
    QPointer<SAbstractComponent> added = lastEntry(list);
    QVERIFY(added);
    QCOMPARE(node->faults().size(), 2);
    QVERIFY(dialog->applyButton()->isEnabled());

    // "apply,cancel" runs the two slots one after the other. The test handles no events in
    // between, so entries that are dropped must be gone when the slots return, not at some later
    // deletion.
    for (const QString &step : ending.split(QLatin1Char(','))) {
        if (step == QLatin1String("apply"))
            dialog->slotApplyButtonClicked();
        else if (step == QLatin1String("ok"))
            dialog->slotOkButtonClicked();
        else
            dialog->slotCancelButtonClicked();
    }

    QCOMPARE(bool(first), firstAlive);
    QCOMPARE(bool(added), addedAlive);
    QVERIFY(second);
    QCOMPARE(node->faults().size(), faultCount);
    // If the added fault was destroyed, data() is null and the list must not contain null, so the
    // comparison with false still holds.
    QCOMPARE(node->faults().contains(static_cast<SFaults *>(added.data())), addedAlive);
    // Compares order as well as content: the restored fault must be back in front of the second
    // one, not appended behind it.
    if (firstAlive)
        QCOMPARE(node->faults(), QList<SFaults *>({first.data(), second.data()}));
    // Every way out leaves no baseline behind.
    QVERIFY(node->tempFaults().isEmpty());
    // Once the added entry is destroyed, no row may be left that refers to an entry which no
    // longer exists.
    if (!addedAlive)
        for (int row = 0; row < list->count(); ++row)
            QVERIFY(list->item(row)->entry() != nullptr);

    // A second Cancel, as closing the hidden window does, changes nothing.
    const QList<SFaults *> kept = node->faults();
    // The baseline is empty by now. Cancel must take that as nothing to restore; copying the empty
    // list back would wipe the faults that were kept.
    dialog->slotCancelButtonClicked();
    QCOMPARE(node->faults(), kept);
}

void TestEntryLists::interfaceFaultsRollBackWithDevice()
{
    SNode3D *node = device(0);
    SInterface *interface = node->defaultInterface();
    QVERIFY(interface);
    auto *own = new SFaults;
    // Appended through the reference that faults() returns, and before binding, so that this fault
    // belongs to the baseline.
    interface->faults().append(own);
    QPointer<SFaults> kept = own;

    SSDPropertyDialog *dialog = dialogOf("Device");
    dialog->setComponent(node);
    SSDCustomListWidget *list = listOf(dialog, interface);
    QVERIFY(list);
    QCOMPARE(itemTexts(list), QStringList({"Fault 0"}));
    list->slotAddButtonClicked();
    QPointer<SAbstractComponent> added = lastEntry(list);
    QCOMPARE(itemTexts(list), QStringList({"Fault 0", "Fault 1"}));
    deleteRow(list, 0);
    // The deleted fault has left the live list although the baseline still holds it; only the
    // added one remains.
    QCOMPARE(interface->faults(), QList<SFaults *>({static_cast<SFaults *>(added.data())}));

    dialog->slotCancelButtonClicked();
    QVERIFY(kept);
    QVERIFY(!added);
    QCOMPARE(interface->faults(), QList<SFaults *>({own}));
    QVERIFY(interface->savedFaults().isEmpty());
    QCOMPARE(itemTexts(list), QStringList()); // the added item went, the deleted one is not back
}

void TestEntryLists::linkFaultsAndTrafficRollBack()
{
    SLink3D *ptp = link();
    QVERIFY(ptp);
    QCOMPARE(ptp->propertyType(), QStringLiteral("PtPLink"));
    auto *traffic = new SBackgroundTraffic;
    // Added before the dialog is bound, so Delete may only detach it and Cancel can bring it back.
    ptp->backgroundTraffic().append(traffic);
    QPointer<SBackgroundTraffic> keptTraffic = traffic;

    SSDPropertyDialog *dialog = dialogOf("PtPLink");
    QVERIFY(dialog);
    dialog->setComponent(ptp);
    SSDCustomListWidget *traffics = trafficList(dialog);
    QVERIFY(traffics);
    QCOMPARE(itemTexts(traffics), QStringList({"Background Traffic 0"}));
    traffics->slotAddButtonClicked();
    QCOMPARE(itemTexts(traffics), QStringList({"Background Traffic 0", "Background Traffic 1"}));
    QPointer<SAbstractComponent> addedTraffic = lastEntry(traffics);
    QString address;
    QVERIFY(addedTraffic->getVariable(QStringLiteral("INTERFACE-ADDRESS"), 0, address));
    // The pattern's default is empty, so a match shows that Add filled in the address from the
    // link.
    QCOMPARE(address, ptp->sourceInterface()->addressText());
    // Row 0 is the entry from before binding; the added one moves up and is still there for Cancel
    // to destroy.
    deleteRow(traffics, 0);
    QVERIFY(keptTraffic);

    SSDCustomListWidget *faults = nodeFaultList(dialog);
    QVERIFY(faults);
    faults->slotAddButtonClicked();
    QPointer<SAbstractComponent> addedFault = lastEntry(faults);
    // The link had no faults at binding, so the added one is alone and Cancel must bring the list
    // back to empty.
    QCOMPARE(ptp->faults().size(), 1);

    // One Cancel has to roll back both lists, traffic and faults, and drop both baselines.
    dialog->slotCancelButtonClicked();
    QVERIFY(!addedTraffic);
    QVERIFY(!addedFault);
    QCOMPARE(ptp->backgroundTraffic(), QList<SBackgroundTraffic *>({traffic}));
    QVERIFY(ptp->faults().isEmpty());
    QVERIFY(ptp->savedBackgroundTraffic().isEmpty());
    QVERIFY(ptp->savedFaults().isEmpty());

    // Deleted after Apply, then OK: the entry is freed.
    dialog->setComponent(ptp);
    // The list is looked up again instead of using traffics, so the step does not depend on the
    // page having survived the second binding.
    deleteRow(trafficList(dialog), 0);
    dialog->slotApplyButtonClicked();
    // Apply itself destroys the detached entry, as the baseline that kept it is given up there.
    // The OK below only has to leave the list empty.
    QVERIFY(!keptTraffic);
    dialog->slotOkButtonClicked();
    QVERIFY(ptp->backgroundTraffic().isEmpty());
}

void TestEntryLists::trafficSlotsIdleForOtherElements()
{
    SLink3D *ptp = link();
    QVERIFY(ptp);
    auto *traffic = new SBackgroundTraffic;
    ptp->backgroundTraffic().append(traffic);
    // The baseline is taken by hand, without a dialog, so that both the live and the saved list
    // hold something that a misdirected call would visibly change.
    ptp->backupBackgroundTraffic();

    SNode3D *node = device(1);
    SSDPropertyDialog *dialog = dialogOf("Device");
    dialog->setComponent(node);
    QVERIFY(!trafficList(dialog));
    SSDPropertyDialogWidget *page = dialog->page();
    // The page is bound to a device, so these three calls must find no traffic to work on. They
    // must neither reach the link nor touch the device's faults.
    page->updateTempBackgroundTrafficList();
    page->clearTempBackgroundTrafficList();
    page->clearBackgroundTrafficList();
    QCOMPARE(ptp->backgroundTraffic(), QList<SBackgroundTraffic *>({traffic}));
    QCOMPARE(ptp->savedBackgroundTraffic(), QList<SBackgroundTraffic *>({traffic}));
    QCOMPARE(node->faults().size(), 1);
    // No dialog is bound to this link that would end the edit, so the test drops the baseline
    // itself.
    ptp->discardBackgroundTrafficBackup();
}

void TestEntryLists::addNumbersAboveLastItem()
{
    SNode3D *node = device(0);
    SSDPropertyDialog *dialog = dialogOf("Device");
    dialog->setComponent(node);
    SSDCustomListWidget *list = nodeFaultList(dialog);
    QVERIFY(list);
    QVERIFY(!list->removeButton()->isEnabled());
    for (int i = 0; i < 3; ++i)
        list->slotAddButtonClicked();
    QCOMPARE(itemTexts(list), QStringList({"Fault 0", "Fault 1", "Fault 2"}));
    QVERIFY(list->removeButton()->isEnabled());
    // The shown table is the selected entry's.
    SSDCustomScrollArea *page = dialog->page()->privateData()->faultPage.data();
    // Three entries were added in a row, so this also shows that Add selects the new entry each
    // time.
    QCOMPARE(page->shownTable()->title(), QStringLiteral("Fault 2 Properties"));

    // Leaves Fault 0 and Fault 2. The next number follows the last item, 2 + 1 = 3; numbering by
    // the row count would give a second Fault 2.
    deleteRow(list, 1);
    list->slotAddButtonClicked();
    QCOMPARE(itemTexts(list), QStringList({"Fault 0", "Fault 2", "Fault 3"}));
    QCOMPARE(node->faults().size(), 3);

    while (list->count() > 0)
        deleteRow(list, 0);
    QVERIFY(!list->removeButton()->isEnabled());
    QVERIFY(node->faults().isEmpty());
    // Without a selected entry no table may stay on the page.
    QVERIFY(!page->shownTable());
    // Deleting with nothing selected does nothing.
    list->slotDeleteButtonClicked();
    dialog->slotCancelButtonClicked();
}

void TestEntryLists::showingSelectsFirstEntry()
{
    SNode3D *node = device(2);
    SSDPropertyDialog *dialog = dialogOf("Device");
    dialog->setComponent(node);
    SSDCustomListWidget *list = nodeFaultList(dialog);
    QVERIFY(list);
    SSDCustomScrollArea *page = dialog->page()->privateData()->faultPage.data();
    // Binding fills the list but selects nothing; the selection comes with the first showing.
    QVERIFY(!page->shownTable());
    QShowEvent show;
    // Delivered straight to the list, so no window has to appear. The event may live on the stack
    // because sendEvent does not take ownership of it.
    QCoreApplication::sendEvent(list, &show);
    // The click is deferred to the event loop.
    QVERIFY(!page->shownTable());
    // Queued calls travel as MetaCall events. Only those waiting for this list are delivered,
    // which runs the deferred click without letting other events in.
    QCoreApplication::sendPostedEvents(list, QEvent::MetaCall);
    QVERIFY(page->shownTable());
    QCOMPARE(page->shownTable()->title(), QStringLiteral("Fault 0 Properties"));
    QCOMPARE(list->listWidget()->currentRow(), 0);
    QVERIFY(list->removeButton()->isEnabled());

    // Shown again with the second entry current: the queued click carries
    // that entry, not the first.
    list->listWidget()->setCurrentRow(1);
    QCoreApplication::sendEvent(list, &show);
    QCoreApplication::sendPostedEvents(list, QEvent::MetaCall);
    QCOMPARE(page->shownTable()->title(), QStringLiteral("Fault 1 Properties"));
    // Only the selected entry's table stands on the page.
    QCOMPARE(page->tables().size(), 1);
    dialog->slotCancelButtonClicked();
}

void TestEntryLists::templateListsHoldLastTable()
{
    SNode3D *node = device(2);
    SSDPropertyDialog *dialog = dialogOf("Device");
    dialog->setComponent(node);
    QList<SVariable *> faultVariables;
    dialog->faultVariables(faultVariables);
    QStringList keys;
    for (SVariable *variable : std::as_const(faultVariables)) {
        keys.append(variable->key());
        // With two faults bound, a table was built for each in turn. The variables must belong to
        // the second fault, the last one built, not to the first.
        QCOMPARE(variable->component(), static_cast<SAbstractComponent *>(node->faults().at(1)));
    }
    // Only the variables at the top of the pattern are listed; START-TIME and MTBF from the
    // options of FAULT-KIND are not.
    QCOMPARE(keys, QStringList({"FAULT-TYPE", "FAULT-KIND"}));
    // An added entry's table is the last one built.
    nodeFaultList(dialog)->slotAddButtonClicked();
    // Emptied first, so that the size of 2 below counts what this call delivers and nothing left
    // from the one before.
    faultVariables.clear();
    dialog->faultVariables(faultVariables);
    QCOMPARE(faultVariables.size(), 2);
    QCOMPARE(faultVariables.first()->component(), static_cast<SAbstractComponent *>(node->faults().last()));
    dialog->slotCancelButtonClicked();

    SLink3D *ptp = link();
    QVERIFY(ptp);
    ptp->backgroundTraffic().append(new SBackgroundTraffic);
    ptp->backgroundTraffic().append(new SBackgroundTraffic);
    SSDPropertyDialog *linkDialog = dialogOf("PtPLink");
    linkDialog->setComponent(ptp);
    QList<SVariable *> trafficVariables;
    linkDialog->backgroundTrafficVariables(trafficVariables);
    QCOMPARE(trafficVariables.size(), 2);
    for (SVariable *variable : std::as_const(trafficVariables))
        QCOMPARE(variable->component(), static_cast<SAbstractComponent *>(ptp->backgroundTraffic().at(1)));
    linkDialog->slotCancelButtonClicked();
}

void TestEntryLists::titleRow_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::newRow("faults") << int(SSDCustomListWidget::Faults) << QStringLiteral("<b>Faults</b>");
    QTest::newRow("traffic") << int(SSDCustomListWidget::BackgroundTraffic)
                             << QStringLiteral("<b>Background Traffic</b>");
}

// The list is used without an owner or a page, so set-up and Delete have to cope with neither
// being set.
void TestEntryLists::titleRow()
{
    QFETCH(int, kind);
    QFETCH(QString, title);
    SSDCustomListWidget list;
    list.setupUi(kind);
    list.setupUi(kind); // a second set-up builds nothing twice
    const QList<QLabel *> labels = list.findChildren<QLabel *>();
    // One label and two buttons after two set-ups: a repeated build would show up as twice as
    // many.
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first()->text(), title);
    QCOMPARE(list.findChildren<QPushButton *>().size(), 2);
    for (QPushButton *button : {list.addButton(), list.removeButton()}) {
        QCOMPARE(button->size(), QSize(24, 24));
        QCOMPARE(button->minimumSize(), QSize(24, 24));
        QCOMPARE(button->maximumSize(), QSize(24, 24));
    }
    QVERIFY(list.addButton()->isEnabled());
    QVERIFY(!list.removeButton()->isEnabled());
    // Deleting without an entry does nothing.
    list.slotDeleteButtonClicked();
    QVERIFY(!list.removeButton()->isEnabled());
}

// The owner keeps the faults the dialog found at binding in a second list:
// deleting one of those only detaches it (Cancel may bring it back); a
// fault added since is destroyed.
void TestEntryLists::ownerSideRemovalDetachesOrDestroys()
{
    // One row per kind of fault owner. name labels failures and chooses the dialog, list finds the
    // entry list once the dialog is bound, and live reads the owner's current faults anew at each
    // call.
    struct Owner
    {
        const char *name;
        std::function<SSDCustomListWidget *(SSDPropertyDialog *)> list;
        std::function<QList<SFaults *>()> live;
    };
    SNode3D *node = device(1);
    SInterface *interface = node->defaultInterface();
    // The device and its interface are the owners of the first two rows and share one element, so
    // both must have their fault before the loop starts.
    interface->faults().append(new SFaults);
    SLink3D *ptp = link();
    QVERIFY(ptp);
    ptp->faults().append(new SFaults);
    const QList<Owner> owners{
        {"Device", [](SSDPropertyDialog *dialog) { return nodeFaultList(dialog); },
         [node]() { return node->faults(); }},
        {"Interface", [interface](SSDPropertyDialog *dialog) { return listOf(dialog, interface); },
         [interface]() { return interface->faults(); }},
        {"PtPLink", [](SSDPropertyDialog *dialog) { return nodeFaultList(dialog); },
         [ptp]() { return ptp->faults(); }},
    };
    for (const Owner &owner : owners) {
        // "Interface" is not a dialog of its own: its faults are edited in the dialog of the
        // device, so only the link needs another one.
        const bool isLink = QLatin1String(owner.name) == QLatin1String("PtPLink");
        SSDPropertyDialog *dialog = dialogOf(isLink ? "PtPLink" : "Device");
        dialog->setComponent(isLink ? static_cast<SAbstractComponent *>(ptp) : node);
        SSDCustomListWidget *list = owner.list(dialog);
        QVERIFY2(list, owner.name);
        QCOMPARE(list->count(), 1);
        QPointer<SAbstractComponent> bound = list->item(0)->entry();
        list->slotAddButtonClicked();
        QPointer<SAbstractComponent> added = lastEntry(list);
        QCOMPARE(owner.live().size(), 2);

        // The added entry is deleted first, while it is row 1; the entry from binding then stays
        // at row 0 for the next step.
        deleteRow(list, 1);
        QVERIFY2(!added, owner.name); // not in the second list: destroyed
        deleteRow(list, 0);
        QVERIFY2(bound, owner.name); // in the second list: only detached
        QVERIFY(owner.live().isEmpty());
        QVERIFY(!list->removeButton()->isEnabled());

        // Cancel puts the detached fault back.
        dialog->slotCancelButtonClicked();
        // Looks at the object as well as the count: the very fault that was detached must be back,
        // not a copy.
        QCOMPARE(owner.live(), QList<SFaults *>({static_cast<SFaults *>(bound.data())}));
    }
}

// An owner of a type without faults: the entry and its table are made, but
// no fault is attached and no parameters are built.
void TestEntryLists::otherOwnerGetsEntryOnly()
{
    SNode3D *node = device(0);
    node->setPropertyType(QStringLiteral("Satellite"));
    SSDCustomScrollArea page;
    auto *list = new SSDCustomListWidget;
    // The layout gives the list to the page's widget as its parent, so the test does not delete
    // it.
    page.widget()->layout()->addWidget(list);
    // Owner and page are set by hand here, since no dialog does it, and before any entry is added.
    list->setComponent(node);
    list->setPageArea(&page);
    list->setupUi(SSDCustomListWidget::Faults);

    list->slotAddButtonClicked();
    list->slotAddButtonClicked();
    QCOMPARE(itemTexts(list), QStringList({"Fault 0", "Fault 1"}));
    QVERIFY(node->faults().isEmpty());
    QPointer<SAbstractComponent> entry = lastEntry(list);
    QVERIFY(entry);
    // Held in a QPointer so that the deletion of the table along with its item can be seen below.
    QPointer<SSDCustomTableWidgetPropEditor> table = page.shownTable();
    QVERIFY(table);
    QCOMPARE(table->title(), QStringLiteral("Fault 1 Properties"));
    QVERIFY(!table->variables() || table->variables()->isEmpty());

    // The entry takes its shown table off the page and deletes it.
    delete list->item(1);
    QVERIFY(!table);
    QVERIFY(!page.shownTable());
    deleteRow(list, 0);
    QCOMPARE(list->count(), 0);
    QVERIFY(!list->removeButton()->isEnabled());
    // Takes the list itself away too, so list must not be used after this line.
    page.clearListPage();
    QVERIFY(!entry); // freed with the list that held it
}

// Supplies the main function with the QApplication that widgets need. The moc output is included
// below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestEntryLists)
#include "tst_entrylists.moc"
