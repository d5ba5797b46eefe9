// The ALE Group Editor: what it proposes, moves, deletes and hands back.

#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Wizards/SAleWizard.h"
#include "Wizards/SDialogRunSeam.h"
#include "support/TestSupport.h"

#include <QTest>

#include <functional>
#include <memory>

namespace {

using AleNetworks = QHash<QString, QStringList>;

// Opens the editor on the current scenario; the action works it.
void runAleWizard(const std::function<void(SAleWizard *)> &action)
{
    // The runner must be in place before the wizard is made, because the constructor already runs
    // the dialog. The action is held by reference, which is enough as the runner is taken out
    // again before this function returns.
    SDialogRunSeam::setRunner([&action](QDialog *dialog) {
        action(qobject_cast<SAleWizard *>(dialog));
        // Stands in for the return value of the dialog's own loop, so the wizard sees whether the
        // action accepted or rejected it.
        return dialog->result();
    });
    SAleWizard wizard;
    SDialogRunSeam::setRunner({});
}

// Gives each network as "name=stations", in table order. Both columns must have an item in each
// row.
QStringList aleTableRows(SAleWizard *wizard)
{
    QStringList rows;
    for (int row = 0; row < wizard->tableWidget->rowCount(); ++row)
        rows.append(wizard->tableWidget->item(row, 0)->text() + QLatin1Char('=')
                    + wizard->tableWidget->item(row, 1)->text());
    return rows;
}

} // namespace

// Each test opens a scenario with ten devices, sets its ALE networks, works the wizard through
// runAleWizard() and then compares what the scenario holds.
class TestAleEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void proposal_data();
    void proposal();
    void moves();
    void renameStoresUnderNewName();
    void deleteAndCancel();
    void applyMarksModified_data();
    void applyMarksModified();
    void namesThatCannotReadBack_data();
    void namesThatCannotReadBack();

private:
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    S3DVisualizerScenario *m_scenario = nullptr;
    // The device ids as text, in the order the devices were added, which need not be their order
    // as text.
    QStringList m_ids;
};

void TestAleEditor::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    KelioTest::loadCatalogueWithoutSimulator();
}

void TestAleEditor::init()
{
    m_scenario = KelioTest::openScenario();
    m_ids.clear();
    // Enough devices that one id has two digits.
    for (int i = 0; i < 10; ++i)
        m_ids.append(QString::number(KelioTest::addDevice(m_scenario)->id()));
    // Clears the mark after the devices are added, so the setup does not count as a change.
    m_scenario->setModified(false);
}

void TestAleEditor::cleanup()
{
    KelioTest::closeAll();
}

void TestAleEditor::proposal_data()
{
    QTest::addColumn<QStringList>("taken");
    // The proposal is "ANET" with the lowest number from 1 up whose name is not taken.
    QTest::addColumn<QString>("proposed");
    QTest::newRow("none") << QStringList() << "ANET1";
    QTest::newRow("in order") << QStringList{"ANET1", "ANET2"} << "ANET3";
    // ANET2 sorts after ANET10: compared once from the top, ANET2 would be
    // proposed although taken.
    QTest::newRow("taken below") << QStringList{"ANET10", "ANET2", "ANET1"} << "ANET3";
    // A free number below a taken one is used, so the proposal is not simply one more than the
    // highest.
    QTest::newRow("gap") << QStringList{"ANET2"} << "ANET1";
    // Names are compared with regard to case, so "anet1" does not block "ANET1".
    QTest::newRow("other case") << QStringList{"anet1"} << "ANET1";
}

void TestAleEditor::proposal()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, proposed);
    AleNetworks networks;
    // The taken networks all hold the first device, so a replaced one would be noticed by its
    // stations.
    for (const QString &name : taken)
        networks.insert(name, QStringList{m_ids.first()});
    m_scenario->setAleNetworks(networks);
    QString shown;
    runAleWizard([&](SAleWizard *wizard) {
        wizard->addButton->click();
        shown = wizard->networkNameLineEdit->text();
        // The first move stores it, and nothing taken is replaced.
        wizard->moveOneToRight->click();
        wizard->okButton->click();
    });
    QCOMPARE(shown, proposed);
    const AleNetworks after = m_scenario->aleNetworks();
    // One more than before: the new network was stored beside the others and under none of their
    // names.
    QCOMPARE(after.size(), taken.size() + 1);
    for (const QString &name : taken)
        QCOMPARE(after.value(name), QStringList{m_ids.first()});
}

void TestAleEditor::moves()
{
    QStringList sorted = m_ids;
    std::sort(sorted.begin(), sorted.end());
    // A station that no longer exists is dropped on opening.
    m_scenario->setAleNetworks({{QStringLiteral("OLD"), {QStringLiteral("999"), m_ids.at(1)}}});
    QStringList rows;
    // Noted inside the action and checked outside it, since a failing QVERIFY in the lambda
    // returns from the lambda only.
    bool allMovesOffAtStart = false;
    runAleWizard([&](SAleWizard *wizard) {
        allMovesOffAtStart = !wizard->moveAllToRight->isEnabled() && !wizard->moveOneToLeft->isEnabled();
        QVERIFY(!wizard->applyButton->isEnabled());
        wizard->addButton->click();
        // All ten devices go into the new network, including the one that is already in OLD: a
        // station may belong to several networks.
        wizard->moveAllToRight->click();
        QCOMPARE(wizard->availableStationList->count(), 0);
        QVERIFY(!wizard->moveAllToRight->isEnabled());
        rows = aleTableRows(wizard);
        // "<" takes the selected (first) station back.
        wizard->moveOneToLeft->click();
        QCOMPARE(wizard->availableStationList->count(), 1);
        // Puts the station back, so that OK stores the complete set again.
        wizard->moveOneToRight->click();
        wizard->okButton->click();
    });
    QVERIFY(allMovesOffAtStart);
    // Sorted as text: "10" before "2".
    QCOMPARE(rows, (QStringList{"ANET1=" + sorted.join(u','), "OLD=" + m_ids.at(1)}));
    QCOMPARE(m_scenario->aleNetworks(),
             (AleNetworks{{QStringLiteral("ANET1"), sorted}, {QStringLiteral("OLD"), {m_ids.at(1)}}}));

    // "<<" leaves the network, empty.
    runAleWizard([&](SAleWizard *wizard) {
        // Setting the current cell does not count as a click, so the slot that loads the row's
        // network is called as well.
        wizard->tableWidget->setCurrentCell(0, 0);
        wizard->slotOnTableItemClicked(0, 0);
        QCOMPARE(wizard->assignedStationList->count(), m_ids.size());
        wizard->moveAllToLeft->click();
        wizard->okButton->click();
    });
    QCOMPARE(m_scenario->aleNetworks().value(QStringLiteral("ANET1")), QStringList());
    // value() gives an empty list for a missing name too, so only contains() shows that the
    // emptied network is still there.
    QVERIFY(m_scenario->aleNetworks().contains(QStringLiteral("ANET1")));
}

void TestAleEditor::renameStoresUnderNewName()
{
    m_scenario->setAleNetworks({{QStringLiteral("NET"), {m_ids.at(0)}}});
    runAleWizard([&](SAleWizard *wizard) {
        // A click in the station column loads the network just as one on its name does.
        wizard->slotOnTableItemClicked(0, 1);
        wizard->networkNameLineEdit->setText(QStringLiteral("  RENAMED "));
        // The move stores the stations under the name now in the field, with the blanks around it
        // cut off. RENAMED gets the station of NET plus the one moved, and NET itself stays as it
        // was.
        wizard->moveOneToRight->click();
        wizard->okButton->click();
    });
    const AleNetworks after = m_scenario->aleNetworks();
    QCOMPARE(after.value(QStringLiteral("NET")), QStringList{m_ids.at(0)});
    QCOMPARE(after.value(QStringLiteral("RENAMED")).size(), 2);
}

void TestAleEditor::applyMarksModified_data()
{
    QTest::addColumn<bool>("change");
    QTest::newRow("network added") << true;
    QTest::newRow("nothing changed") << false;
}

void TestAleEditor::applyMarksModified()
{
    QFETCH(bool, change);
    m_scenario->setAleNetworks({{QStringLiteral("NET"), {m_ids.at(0)}}});
    // Only a shown scenario keeps the modified mark.
    QWidget view;
    m_scenario->rootHierarchy()->setSplitView(&view);
    // Cleared after the networks and the view are set, so only the wizard can set the mark again.
    m_scenario->setModified(false);
    runAleWizard([&](SAleWizard *wizard) {
        if (change) {
            wizard->addButton->click();
            wizard->moveOneToRight->click();
        }
        // Enabled by hand, because click() does nothing on a disabled button and the case without
        // a change has to reach the apply code too.
        wizard->applyButton->setEnabled(true);
        wizard->applyButton->click();
        // Leaves without OK, so what the scenario holds afterwards comes from Apply alone.
        wizard->reject();
    });
    // Read while the view is still attached. The view is a local object and is detached before the
    // comparisons, since a failing one would return early and leave a dangling pointer behind.
    const bool modified = m_scenario->isModified();
    m_scenario->rootHierarchy()->setSplitView(nullptr);
    QCOMPARE(modified, change);
    QCOMPARE(m_scenario->aleNetworks().size(), change ? 2 : 1);
}

void TestAleEditor::deleteAndCancel()
{
    const AleNetworks start{{QStringLiteral("A"), {m_ids.at(0)}}, {QStringLiteral("B"), {m_ids.at(1)}}};
    m_scenario->setAleNetworks(start);
    runAleWizard([&](SAleWizard *wizard) {
        // Several rows, none current: nothing happens.
        wizard->tableWidget->setCurrentCell(-1, -1);
        // Enabled by hand, so that the click reaches the delete code although no row is current.
        wizard->deleteButton->setEnabled(true);
        wizard->deleteButton->click();
        QCOMPARE(wizard->tableWidget->rowCount(), 2);
        wizard->tableWidget->setCurrentCell(1, 0);
        wizard->deleteButton->click();
        QCOMPARE(aleTableRows(wizard), QStringList{"A=" + m_ids.at(0)});
        // Stores the table as it is now, with A alone. B is gone from the scenario from here on.
        wizard->applyButton->click();
        // Dropped again after Apply; Cancel keeps what was applied.
        wizard->tableWidget->setCurrentCell(0, 0);
        wizard->deleteButton->click();
        // With the last network deleted there is none to assign stations to.
        QVERIFY(!wizard->stationFrame->isEnabled());
        wizard->cancelButton->click();
    });
    // A was deleted after Apply, and Cancel dropped that deletion. B had been deleted before it
    // and stays away.
    QCOMPARE(m_scenario->aleNetworks(), (AleNetworks{{QStringLiteral("A"), {m_ids.at(0)}}}));
}

void TestAleEditor::namesThatCannotReadBack_data()
{
    QTest::addColumn<QString>("name");
    // Blanks around a name are cut off, so a name of blanks alone counts as empty.
    QTest::newRow("empty") << "   ";
    QTest::newRow("brace") << "A{B";
    QTest::newRow("closing brace") << "A}";
    QTest::newRow("hash") << "A#1";
    QTest::newRow("line break") << "A\nB";
}

void TestAleEditor::namesThatCannotReadBack()
{
    QFETCH(QString, name);
    QVERIFY(!SAleWizard::nameProblem(name).isEmpty());
    // Made before the wizard, so that the message box is recorded.
    KelioTest::BoxRecorder boxes;
    runAleWizard([&](SAleWizard *wizard) {
        wizard->addButton->click();
        wizard->networkNameLineEdit->setText(name);
        wizard->moveAllToRight->click();
        // Refused: nothing moved.
        QCOMPARE(wizard->assignedStationList->count(), 0);
        wizard->okButton->click();
    });
    // One box, from the refused move. OK brings up no second one, as there is no network to store.
    QCOMPARE(boxes.boxes().size(), 1);
    QVERIFY(m_scenario->aleNetworks().isEmpty());
}

QTEST_MAIN(TestAleEditor)
#include "tst_aleeditor.moc"
