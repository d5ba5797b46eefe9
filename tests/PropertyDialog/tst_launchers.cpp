// The dialog launcher editors and the neighbouring base station editor: what
// each passes to its dialog, what it takes back and what it reports.

#include "EditorTestSupport.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Editors/SSDAbstractPropEditorWidgetContainer.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Editors/SSDDialogLauncherPropEditors.h"
#include "PropertyDialog/Editors/SSDGsmBsInfoPropEditor.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SBSDialogWizard.h"
#include "Wizards/SGSMChannelRangeWizard.h"
#include "Wizards/SDialogRunSeam.h"
#include "Wizards/SLink16GatewayDialog.h"
#include "Wizards/SLink16SlotDialog.h"
#include "Wizards/SNodeSelectionWizard.h"
#include "Wizards/SNpgEditor.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

using KelioTest::RecordingContainer;

// Runs the action on the next modal dialog once it shows; the editors make
// their dialogs per click and run them modally.
void onModal(std::function<void(QDialog *)> action)
{
    // No parent owns the timer; it deletes itself once it has found its dialog.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the action runs, so that the action is carried out once even if it lets
        // further events be handled. deleteLater is needed because this code is running inside the
        // timer's own signal.
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start();
}

// Puts the value on the element directly, without an editor, so nothing reaches m_container.
void setParameter(SAbstractComponent *element, const QString &key, const QString &value)
{
    element->setVariable(new SModVariableEntry(key, value, 0));
}

} // namespace

// A test gets a variable from variableOf, an editor from bound, then works the editor's button or
// slots and compares m_container with what should have been reported. init and cleanup renew the
// scenario and the lists around each data row, so rows do not depend on one another.
class TestLaunchers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nodeList_data();
    void nodeList();
    void maskReportsNamesOrMinusOne();
    void slotFilePassesNoPlaceholder_data();
    void slotFilePassesNoPlaceholder();
    void channelRangeAlwaysReports();
    void displayOnlyButtonsChangeNothing();
    void npgEditorReadsMaximum();
    void gatewayFile_data();
    void gatewayFile();
    void factoryRows_data();
    void factoryRows();

    void bsInfoCandidates();
    void bsInfoValue_data();
    void bsInfoValue();

private:
    // A variable of the type, its element kept in m_document.
    SVariable *variableOf(const QString &type, const QString &attributes = QString());
    template<typename Editor>
    std::unique_ptr<Editor> bound(SVariable *variable, const QString &value);

    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    // Opened anew by init and closed by cleanup, so the pointer holds only for the length of one
    // test.
    S3DVisualizerScenario *m_scenario = nullptr;
    // Collects the reports of the editors made by bound. It is shared, so a test that wants only
    // later reports clears the values first.
    RecordingContainer m_container;
    // Copies of a QDomDocument share one tree. Keeping one here lets a variable's element still
    // reach its group after variableOf has returned.
    QList<QDomDocument> m_documents;
    QList<SVariable *> m_variables;
};

void TestLaunchers::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    // Loaded once for the whole run; the scenario is what changes from test to test.
    KelioTest::loadCatalogueWithoutSimulator();
}

void TestLaunchers::init()
{
    // A fresh scenario makes the device numbers start over, which nodeList needs: its rows name
    // the ids 1 to 3.
    m_scenario = KelioTest::openScenario();
    m_container.values.clear();
}

void TestLaunchers::cleanup()
{
    // The editors are locals of the tests and are gone by now, so the variables they point to can
    // be deleted. The documents follow, and the scenario is closed last.
    qDeleteAll(m_variables);
    m_variables.clear();
    m_documents.clear();
    KelioTest::closeAll();
}

SVariable *TestLaunchers::variableOf(const QString &type, const QString &attributes)
{
    QDomDocument document;
    // The group around the variable gives it a parent, so that other catalogue entries can be
    // placed beside it, as bsInfoCandidates does. Passing both texts in one arg call keeps a
    // percent sign in the attributes from being taken for a place marker.
    document.setContent(
        QStringLiteral("<group><variable key=\"K\" name=\"Kind\" type=\"%1\" %2/></group>").arg(type, attributes));
    m_documents.append(document);
    auto *variable = new SVariable;
    variable->setDescription(document.documentElement().firstChildElement());
    variable->setName(QStringLiteral("Kind"));
    m_variables.append(variable);
    return variable;
}

// Makes an editor bound to the variable and showing the value. The caller owns the editor; the
// variable stays with m_variables.
template<typename Editor>
std::unique_ptr<Editor> TestLaunchers::bound(SVariable *variable, const QString &value)
{
    auto editor = std::make_unique<Editor>();
    // The container comes first so that a report made by the steps below would be caught. Several
    // tests check right after this call that there was none.
    editor->setContainer(&m_container);
    editor->setVariable(variable);
    variable->setEditor(editor.get());
    editor->setValue(value);
    return editor;
}

void TestLaunchers::nodeList_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QList<int>>("toggled"); // rows whose box the user clicks
    QTest::addColumn<QString>("shown");

    QTest::newRow("accepted unchanged") << "2 3" << QList<int>{} << "2 3";
    // Rows count from 0, so row 1 is node 2. Clicking it unticks the only chosen node, and the
    // variable's default "1" is taken.
    QTest::newRow("accepted with nothing ticked: the default") << "2" << QList<int>{1} << "1";
    // 3 and 1 are ticked from the value and the click adds 2; the result follows the table and not
    // the order in which the value named them.
    QTest::newRow("table order, whatever the value's") << "3 1" << QList<int>{1} << "1 2 3";
    // Commas are accepted on the way in, but the result is written with blanks.
    QTest::newRow("commas tick too") << "1,3" << QList<int>{1} << "1 2 3";
    QTest::newRow("a host name stays after the ids") << "host.lan 2" << QList<int>{0} << "1 2 host.lan";
}

void TestLaunchers::nodeList()
{
    QFETCH(QString, value);
    QFETCH(QList<int>, toggled);
    QFETCH(QString, shown);
    // These become nodes 1, 2 and 3, in table rows 0, 1 and 2.
    for (int i = 0; i < 3; ++i)
        KelioTest::addDevice(m_scenario);
    auto editor = bound<SSDNodeListWidgetPropEditor>(variableOf(QStringLiteral("NodeList"), "default=\"1\""), value);
    QVERIFY(m_container.values.isEmpty());
    bool applyWasOff = false;
    // Capturing locals by reference works because the click below returns only after the dialog
    // has closed.
    onModal([&](QDialog *dialog) {
        auto *wizard = qobject_cast<SNodeSelectionWizard *>(dialog);
        QVERIFY(wizard);
        // Read before a box is touched: Apply must be off while nothing has changed. It is checked
        // after the click, since a failed check in here would leave only this function and not the
        // test.
        applyWasOff = !wizard->applyButton()->isEnabled();
        for (int row : toggled) {
            QTableWidgetItem *box = wizard->table()->item(row, 1);
            box->setCheckState(box->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        }
        wizard->okButton()->click();
    });
    editor->button()->click();
    QVERIFY(applyWasOff);
    QCOMPARE(editor->lineEdit()->text(), shown);
    // Accepting reports only a text that differs from the old one, so "2 3" accepted unchanged
    // gives an empty list.
    QCOMPARE(m_container.values, value == shown ? QStringList{} : QStringList{shown});
}

void TestLaunchers::maskReportsNamesOrMinusOne()
{
    auto editor = bound<SSDMaskPropEditor>(variableOf(QStringLiteral("Mask")), QString());
    QVERIFY(!editor->lineEdit()->isEnabled());
    // Showing a value reports nothing.
    QVERIFY(m_container.values.isEmpty());
    // The slot is called directly, as the dialog would on a new mask, so no dialog is needed. An
    // empty mask below is reported as "-1" and not as an empty text.
    editor->slotMaskTextChanged(QStringLiteral("channel0,channel2"));
    editor->slotMaskTextChanged(QString());
    QCOMPARE(m_container.values, (QStringList{"channel0,channel2", "-1"}));
}

void TestLaunchers::slotFilePassesNoPlaceholder_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("passed");
    // The placeholder is not a file name, so the dialog must start with an empty one.
    QTest::newRow("required") << "[Required]" << "";
    QTest::newRow("optional") << "[Optional]" << "";
    QTest::newRow("a file") << "slots.txt" << "slots.txt";
}

void TestLaunchers::slotFilePassesNoPlaceholder()
{
    QFETCH(QString, value);
    QFETCH(QString, passed);
    auto editor = bound<SSDSlotFilePropEditor>(variableOf(QStringLiteral("SlotFile")), value);
    QString given;
    onModal([&](QDialog *dialog) {
        auto *slotDialog = qobject_cast<SLink16SlotDialog *>(dialog);
        QVERIFY(slotDialog);
        // Taken before the field is overwritten, so it is the name the editor handed over.
        given = slotDialog->fileName();
        slotDialog->lineEdit_filename->setText(QStringLiteral("new.slots"));
        slotDialog->accept();
    });
    editor->button()->click();
    QCOMPARE(given, passed);
    QCOMPARE(m_container.values, QStringList{"new.slots"});

    // Cancelling leaves the value.
    onModal([](QDialog *dialog) { dialog->reject(); });
    editor->button()->click();
    QCOMPARE(editor->currentValue(), QStringLiteral("new.slots"));
    QCOMPARE(m_container.values.size(), 1);
}

void TestLaunchers::channelRangeAlwaysReports()
{
    QWidget cell; // outlives the editor, which leaves it when deleted
    auto editor = bound<SSDGsmChannelRangePropEditor>(variableOf(QStringLiteral("ChannelRange")), "0-1");
    // The value filled in while the editor is made, before it has its cell,
    // is no edit.
    QVERIFY(m_container.values.isEmpty());
    // Having a parent is what makes the editor count as in place; from here on its values are
    // reported.
    editor->setParent(&cell);
    // Once in place even the program's value is reported, quietly set or not.
    editor->setValue(QStringLiteral("0-1"));
    editor->setValueSilently(QStringLiteral("2-5"));
    QCOMPARE(m_container.values, (QStringList{"0-1", "2-5"}));
    m_container.values.clear();
    // OK with the range untouched still reports "2-5" and marks the editor modified, unlike the
    // node list, which stays silent when nothing changed.
    onModal([](QDialog *dialog) { qobject_cast<SGSMChannelRangeWizard *>(dialog)->okButton()->click(); });
    editor->button()->click();
    QCOMPARE(m_container.values, QStringList{"2-5"});
    QVERIFY(editor->modified());
}

void TestLaunchers::displayOnlyButtonsChangeNothing()
{
    auto antenna = bound<SSDAntennaModelPropEditor>(variableOf(QStringLiteral("AntennaModelTable")), "a.antenna-models");
    auto gateway = bound<SSDCustomLink16IPGatewayPropEditor>(variableOf(QStringLiteral("Link16IPGateway")), "gw");
    // No dialog opens: a click returns at once and nothing changes.
    antenna->button()->click();
    gateway->button()->click();
    QCOMPARE(antenna->lineEdit()->text(), QStringLiteral("a.antenna-models"));
    QCOMPARE(gateway->currentValue(), QStringLiteral("gw"));
    QVERIFY(m_container.values.isEmpty());
    QVERIFY(!antenna->lineEdit()->isEnabled() && !gateway->lineEdit()->isEnabled());
}

void TestLaunchers::npgEditorReadsMaximum()
{
    SNode3D *device = KelioTest::addDevice(m_scenario);
    SNpgEditor absent;
    // Armed before setOwner so that a modal box raised inside that call is dismissed and the call
    // can return.
    onModal([](QDialog *dialog) { dialog->reject(); });
    absent.setOwner(device);
    // The device has no MAX-NPG-INDEX yet, so the dialog falls back to 512.
    QCOMPARE(absent.maxNpgIndex(), 512);

    // Set before the click, because the dialog made by the click reads the maximum from the device
    // named by setComponent.
    setParameter(device, QStringLiteral("MAX-NPG-INDEX"), QStringLiteral("64"));
    SVariable *variable = variableOf(QStringLiteral("NPGEditor"));
    variable->setComponent(device);
    auto editor = bound<SSDCustomNPGPropEditor>(variable, QStringLiteral("ignored"));
    int read = 0;
    onModal([&](QDialog *dialog) {
        read = qobject_cast<SNpgEditor *>(dialog)->maxNpgIndex();
        dialog->accept();
    });
    editor->button()->click();
    QCOMPARE(read, 64);
    // The dialog was accepted, yet nothing is reported to the container.
    QVERIFY(m_container.values.isEmpty());
}

void TestLaunchers::gatewayFile_data()
{
    QTest::addColumn<QString>("value");
    // The box's text when the dialog opens: the value, or the default name
    // under the scenarios folder.
    QTest::addColumn<QString>("opened");
    // The file OK writes, under the scenarios folder.
    QTest::addColumn<QString>("written");
    QTest::newRow("optional") << "[Optional]" << "/demo.link16-gateway" << "/demo.link16-gateway";
    QTest::newRow("required") << "[Required]" << "/demo.link16-gateway" << "/demo.link16-gateway";
    // Relative to the scenario's folder, not the process's.
    QTest::newRow("relative value") << "gw.link16-gateway" << "" << "/demo/gw.link16-gateway";
}

void TestLaunchers::gatewayFile()
{
    QFETCH(QString, value);
    QFETCH(QString, opened);
    QFETCH(QString, written);
    // A saved scenario "demo" in its own folder: the default file lies
    // beside that folder.
    const QString scenarios = m_home->path() + QStringLiteral("/scenarios");
    QVERIFY(QDir().mkpath(scenarios + QStringLiteral("/demo")));
    // Taken after mkpath, since canonicalPath is empty for a folder that does not exist. It
    // resolves symbolic links, which a temporary folder may lie behind, so that the full names
    // below compare equal.
    const QString canonical = QDir(scenarios).canonicalPath();
    QFile config(scenarios + QStringLiteral("/demo/demo.config"));
    // An empty file is enough: it only gives the scenario a name and a folder.
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.close();
    m_scenario->setFileName(config.fileName());

    auto editor = bound<SSDLink16GatewayPropEditor>(variableOf(QStringLiteral("Link16GatewayFile")), value);
    QVERIFY(m_container.values.isEmpty());
    QString given;
    // The runner takes the place of the modal run: it gets the dialog, works it and returns its
    // result code, so no timer is needed here.
    SDialogRunSeam::setRunner([&](QDialog *dialog) {
        auto *gateway = qobject_cast<SLink16GatewayDialog *>(dialog);
        given = gateway->fileName();
        gateway->model()->setRowFromLine(0, QStringLiteral("12 3 TOS2 40 TRAFFIC-GEN"));
        gateway->buttonBox->button(QDialogButtonBox::Ok)->click();
        return gateway->result();
    });
    editor->button()->click();
    // Reset before the checks. A failed check leaves the test at once, and a runner left behind
    // would still refer to this test's locals.
    SDialogRunSeam::setRunner({});
    QCOMPARE(given, opened.isEmpty() ? value : canonical + opened);
    // The row holds only the part below the scenarios folder. For the relative value the full name
    // ends in /scenarios/demo/gw.link16-gateway.
    written.prepend(canonical);
    QCOMPARE(editor->currentValue(), written);
    QCOMPARE(m_container.values, QStringList{written});
    QFile file(written);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The one row entered comes out as one line closed by a line feed.
    QCOMPARE(file.readAll(), QByteArray("12 3 TOS2 40 TRAFFIC-GEN\n"));

    // Cancel leaves the value.
    SDialogRunSeam::setRunner([](QDialog *dialog) {
        dialog->reject();
        return int(QDialog::Rejected);
    });
    editor->button()->click();
    SDialogRunSeam::setRunner({});
    QCOMPARE(editor->currentValue(), written);
    QCOMPARE(m_container.values.size(), 1);
}

void TestLaunchers::factoryRows_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("NodeList") << "NodeList" << "SSDNodeListWidgetPropEditor" << "Select server nodes";
    QTest::newRow("Mask") << "Mask" << "SSDMaskPropEditor" << "Open mask editor";
    // This row has the same tool tip as the Mask row, so it is the class name that tells the two
    // apart.
    QTest::newRow("SlotFile") << "SlotFile" << "SSDSlotFilePropEditor" << "Open mask editor";
    QTest::newRow("AntennaModelTable") << "AntennaModelTable" << "SSDAntennaModelPropEditor"
                                       << "Open antenna model editor";
    QTest::newRow("Link16IPGateway") << "Link16IPGateway" << "SSDCustomLink16IPGatewayPropEditor"
                                     << "Open Link16 IP Gateway editor";
    QTest::newRow("ChannelRange") << "ChannelRange" << "SSDGsmChannelRangePropEditor" << "Open Channel Range Editor";
    QTest::newRow("NPGEditor") << "NPGEditor" << "SSDCustomNPGPropEditor" << "Open NPG Editor";
    QTest::newRow("Link16GatewayFile") << "Link16GatewayFile" << "SSDLink16GatewayPropEditor" << "Open editor";
    QTest::newRow("BsInfo") << "BsInfo" << "SSDGsmBsInfoPropEditor" << "Open Neighbouring BSinfo Editor";
}

void TestLaunchers::factoryRows()
{
    QFETCH(QString, type);
    QFETCH(QString, editor);
    QFETCH(QString, toolTip);
    SSDCustomTableWidgetPropEditor table;
    table.setRowCount(1);
    table.createEditor(variableOf(type), 0);
    QWidget *made = table.cellWidget(0, 1);
    QVERIFY(made);
    // The class name is that of the object actually made. A cast would also accept a class derived
    // from the expected one.
    QCOMPARE(QString::fromLatin1(made->metaObject()->className()), editor);
    QStringList tips;
    // An editor may hold more than one button, so it is enough that one of them carries the tip;
    // on failure the message lists the tips found.
    for (auto *button : made->findChildren<QPushButton *>())
        tips.append(button->toolTip());
    QVERIFY2(tips.contains(toolTip), qPrintable(tips.join(QLatin1Char('|'))));
}

void TestLaunchers::bsInfoCandidates()
{
    SVariable *variable = variableOf(QStringLiteral("BsInfo"));
    // The catalogue defaults of the entry's parts sit beside the parameter.
    QDomDocument &document = m_documents.last();
    const struct
    {
        const char *key;
        const char *fallback;
    } parts[] = {{"DUMMY-GSM-CHANNEL-RANGE", "0-1"}, {"DUMMY-GSM-LAC", "7"}, {"DUMMY-GSM-CELL-ID", "0"}};
    for (const auto &part : parts) {
        QDomElement element = document.createElement(QStringLiteral("variable"));
        element.setAttribute(QStringLiteral("key"), QLatin1String(part.key));
        element.setAttribute(QStringLiteral("default"), QLatin1String(part.fallback));
        document.documentElement().appendChild(element);
    }

    // A device's interfaces are those of its links, or its default one.
    auto interfacesOf = [](SNode3D *node) {
        QList<SInterface *> interfaces;
        node->collectInterfaces(interfaces);
        return interfaces;
    };
    SNode3D *self = KelioTest::addDevice(m_scenario);
    setParameter(self, QStringLiteral("GSM-NODE-TYPE"), QStringLiteral("GSM-BS"));
    // value(0) gives null for an empty list, which the check below catches; indexing would not be
    // allowed there.
    SInterface *selfInterface = interfacesOf(self).value(0);
    QVERIFY(selfInterface);
    SNode3D *second = KelioTest::addDevice(m_scenario);
    setParameter(second, QStringLiteral("GSM-NODE-TYPE"), QStringLiteral("GSM-BS"));
    // Two links give the station two interfaces, so that the one with GSM values can be the
    // second.
    QVERIFY(KelioTest::joinWithLink(m_scenario, second, KelioTest::addDevice(m_scenario)));
    QVERIFY(KelioTest::joinWithLink(m_scenario, second, KelioTest::addDevice(m_scenario)));
    // The first interface has no GSM values: the next one is the GSM one.
    SInterface *gsm = interfacesOf(second).value(1);
    QVERIFY(gsm);
    // These three values make the candidate "10-3-5".
    setParameter(gsm, QStringLiteral("DUMMY-GSM-CHANNEL-RANGE"), QStringLiteral("10-11"));
    setParameter(gsm, QStringLiteral("DUMMY-GSM-LAC"), QStringLiteral("3"));
    setParameter(gsm, QStringLiteral("DUMMY-GSM-CELL-ID"), QStringLiteral("5"));
    SNode3D *third = KelioTest::addDevice(m_scenario);
    // The node type counts in lower case too. This station has no values of its own and yields
    // "0-7-0".
    setParameter(third, QStringLiteral("GSM-NODE-TYPE"), QStringLiteral("gsm-bs"));
    SNode3D *mobile = KelioTest::addDevice(m_scenario);
    // A mobile station is no candidate; only the GSM-BS type counts.
    setParameter(mobile, QStringLiteral("GSM-NODE-TYPE"), QStringLiteral("GSM-MS"));
    SNode3D *plain = KelioTest::addDevice(m_scenario);
    // A GSM value on an interface is not enough: without the node type on the device it is left
    // out.
    setParameter(interfacesOf(plain).value(0), QStringLiteral("DUMMY-GSM-LAC"), QStringLiteral("9"));
    SNode3D *single = KelioTest::addDevice(m_scenario);
    setParameter(single, QStringLiteral("GSM-NODE-TYPE"), QStringLiteral("GSM-BS"));
    // Only the channel is set, so the other two parts come from the defaults: "42-7-0".
    setParameter(interfacesOf(single).value(0), QStringLiteral("DUMMY-GSM-CHANNEL-RANGE"), QStringLiteral("42"));

    // The component is an interface and not the device, and the station it belongs to must still
    // be recognised as the own one.
    variable->setComponent(selfInterface);
    auto editor = bound<SSDGsmBsInfoPropEditor>(variable, QString());
    // The own station is left out; a range gives its first number, a single
    // channel stands as it is, a station without values takes the defaults.
    QCOMPARE(editor->candidates().join(QLatin1Char('|')), QStringLiteral("10-3-5|0-7-0|42-7-0"));

    // Without the catalogue group every part is empty.
    SVariable bare;
    bare.setComponent(selfInterface);
    SSDGsmBsInfoPropEditor unbound;
    unbound.setVariable(&bare);
    // The same three stations are listed, but this editor uses no values from them either: with
    // all three parts empty only the two hyphens between them remain.
    QCOMPARE(unbound.candidates(), (QStringList{"--", "--", "--"}));
}

void TestLaunchers::bsInfoValue_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("value");
    // Each entry is followed by a blank, the last one included, so the value ends in one.
    QTest::newRow("two ticked") << QStringList{"a", "c"} << "a c ";
    QTest::newRow("none ticked") << QStringList{} << "";
}

void TestLaunchers::bsInfoValue()
{
    QFETCH(QStringList, ticked);
    QFETCH(QString, value);
    QCOMPARE(SSDGsmBsInfoPropEditor::valueOf(ticked), value);

    // Through the dialog: its ticked rows in row order become the value,
    // reported even when nothing is ticked.
    SNode3D *a = KelioTest::addDevice(m_scenario);
    SNode3D *b = KelioTest::addDevice(m_scenario);
    for (SNode3D *station : {a, b})
        setParameter(station, QStringLiteral("GSM-NODE-TYPE"), QStringLiteral("GSM-BS"));
    auto editor = bound<SSDGsmBsInfoPropEditor>(variableOf(QStringLiteral("BsInfo")), QStringLiteral("old "));
    m_container.values.clear();
    const int rows = int(ticked.size());
    onModal([rows](QDialog *dialog) {
        auto *wizard = qobject_cast<SBSDialogWizard *>(dialog);
        QVERIFY(wizard);
        // Ticks the first rows and unticks the rest, so what the dialog had ticked at the start
        // does not matter.
        for (int row = 0; row < wizard->rows().size(); ++row)
            wizard->rows().at(row)->checkBox()->setChecked(row < rows);
        wizard->okButton()->click();
    });
    editor->button()->click();
    // With two ticked the value is "-- -- "; with none the list holds one empty text, which is a
    // report, and not an empty list, which would mean silence.
    QCOMPARE(m_container.values, QStringList{rows ? QStringLiteral("-- -- ") : QString()});
    QCOMPARE(editor->lineEdit()->text(), m_container.values.first());
}

QTEST_MAIN(TestLaunchers)
#include "tst_launchers.moc"
