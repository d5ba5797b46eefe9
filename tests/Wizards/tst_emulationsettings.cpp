// The emulation settings of a scenario: the configuration sections, the
// packet sniffer widget, the Advanced Emulation dialog, the virtual node
// mappings and what a live emulation run gets at its start.

#include "support/TestSupport.h"

#include "ConfigFileParser/StoreBuilder.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SEmulationPanes.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"
#include "Visualizer/SimLink/SGlobalEventHandler.h"
#include "Wizards/SKelioAdvancedEmulationWidget.h"
#include "Wizards/SKelioEmulationData.h"
#include "Wizards/SKelioVirtualNodeMappingWidget.h"
#include "ui_SKelioAdvancedEmulationWidget.h"
#include "ui_SKelioVirtualNodeMappingWidget.h"

#include <QComboBox>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QTest>
#include <QTextStream>
#include <QToolButton>

#include <memory>

// Takes emulation settings from configuration lines through the dialogs to the scenario's data,
// the written file and the commands of a live run. A typical test builds a store from lines, calls
// readConfig, opens the dialog with loadDialog, edits fields and applies. It then checks the
// stored data, the commands in m_sent and the message boxes in m_boxes. init gives each test a
// fresh scenario of three linked devices, and cleanup closes it. The dialogs are reached through
// the application's gui object, so the order matters: configuration and run state are set before
// loadDialog, which fills the fields from them.
class TestEmulationSettings : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    // Set by init and null again after cleanup. It is a plain pointer, and KelioTest::closeAll
    // does the closing.
    S3DVisualizerScenario *m_scenario = nullptr;
    // Free commands sent by m_scenario's receiver, in the order sent. Tests compare the whole list
    // and clear it themselves between steps.
    QStringList m_sent;
    // Kept so that cleanup can cut the connection before the scenarios are closed.
    QMetaObject::Connection m_tap;
    // Scenarios mark themselves modified only while shown in a view.
    QWidget m_view;

    S3DGui *gui() const { return SVisualizerApp::instance()->gui(); }
    // Tests set a field through one call and read it through the next, so within a test each call
    // has to give the same widget.
    SKelioAdvancedEmulationWidget *advanced() const { return gui()->advancedEmulationWidget(); }
    SKelioVirtualNodeMappingWidget *mappings() const { return gui()->virtualNodeMappingWidget(); }

    // A scenario with devices 11 and 1 (in that order) and 2, each pair
    // joined by a link: every device gets an IPv4 interface.
    S3DVisualizerScenario *makeScenario()
    {
        S3DVisualizerScenario *scenario = KelioTest::openScenario();
        scenario->rootHierarchy()->setSplitView(&m_view);
        scenario->guiStates()->setGuiMode(1);
        const auto device = [scenario](int id) {
            auto *node = new SNode3D(id, scenario->rootHierarchy());
            scenario->addNode(node);
            return node;
        };
        SNode3D *a = device(11);
        SNode3D *b = device(1);
        SNode3D *c = device(2);
        a->setName(QStringLiteral("eleven"));
        b->setName(QStringLiteral("one"));
        c->setName(QStringLiteral("two"));
        // The chain 11 - 1 - 2 has two links and so four link ends. The mapping tests rely on
        // this: they index interface addresses up to 2 and use the last one as well.
        KelioTest::joinWithLink(scenario, a, b);
        KelioTest::joinWithLink(scenario, b, c);
        m_sent.clear();
        // Connected after the devices and links are in place, so commands sent while building them
        // are not recorded. The type filter keeps other kinds of command out of the list.
        m_tap = connect(scenario->eventProcessor()->eventReceiver(), &SEventReceiver::signalCommandToSimulator, this,
                        [this](SEventReceiver::SCommandType type, const QString &text) {
                            if (type == SEventReceiver::FreeCommand)
                                m_sent.append(text);
                        });
        return scenario;
    }

    // Puts the event processor in a run state without a simulator. In these tests run mode 3 with
    // step state 0 is the state in which edits are sent; with step state 1 they are stored but not
    // sent.
    void setLive(S3DVisualizerScenario *scenario, int runMode, int stepState = 0)
    {
        scenario->eventProcessor()->setRunMode(runMode);
        scenario->eventProcessor()->setStepState(stepState);
    }

    // The addresses come in the order of componentsOfType. Tests use that: the last address
    // belongs to the last interface of the same list, and positions 0 to 2 name the interfaces in
    // the mapping tests.
    QStringList interfaceAddresses(S3DVisualizerScenario *scenario) const
    {
        QStringList out;
        for (SAbstractComponent *c : scenario->componentsOfType(SComponentKind::Interface))
            out.append(static_cast<SInterface *>(c)->addressText());
        return out;
    }

    // Writes the emulation section first and, if asked, the mappings after it into the same
    // string. Callers cut at a heading to get the part they check.
    QString written(S3DVisualizerScenario *scenario, bool mappingsToo = false)
    {
        QString text;
        QTextStream out(&text);
        advanced()->writeConfig(scenario, out);
        if (mappingsToo)
            mappings()->writeConfig(scenario, out);
        out.flush();
        return text;
    }

private slots:
    void initTestCase()
    {
        // The temporary home and the box recorder are made before the first use of the application
        // object, so nothing it does at its start comes before them.
        m_home = std::make_unique<KelioTest::TemporaryHome>();
        m_boxes = std::make_unique<KelioTest::BoxRecorder>();
        SVisualizerApp::instance();
    }

    void init()
    {
        // Tests look at the first box or at the number of boxes, so those of the previous test
        // must be gone.
        m_boxes->clear();
        m_scenario = makeScenario();
    }

    void cleanup()
    {
        // Comes before closeAll, so commands sent while scenarios close do not reach m_sent.
        disconnect(m_tap);
        KelioTest::closeAll();
        m_scenario = nullptr;
    }

    // ---- the configuration section ----

    void section_data()
    {
        // Each row gives the lines read, the sniffer command the scenario then holds and the lines
        // written back. The last two can differ, as in the row with -1.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("sniffer");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no keys") << QStringList{"EXPERIMENT-NAME x"} << QString() << QStringList{};
        QTest::newRow("all nodes sniffed") << QStringList{"PACKET-SNIFFER-NODE 0"} << "PACKET-SNIFFER-NODE 0"
                                           << QStringList{"PACKET-SNIFFER-NODE 0"};
        // The scenario keeps the command with -1, but the writer leaves it out, so the file has no
        // sniffer line.
        QTest::newRow("sniffing off is not written") << QStringList{"PACKET-SNIFFER-NODE -1"} << "PACKET-SNIFFER-NODE -1"
                                                     << QStringList{};
        QTest::newRow("802.11 read, never written") << QStringList{"PACKET-SNIFFER-DOT11 YES"} << QString() << QStringList{};
        QTest::newRow("lower-case key is no key") << QStringList{"ipne YES"} << QString() << QStringList{};
        // Both lines end under one key, so /b replaces /a and the written line has no [3] in
        // front.
        QTest::newRow("qualifier ignored, later line wins")
            << QStringList{"FTP-ROOT-DIRECTORY /a", "[3] FTP-ROOT-DIRECTORY /b"} << QString()
            << QStringList{"FTP-ROOT-DIRECTORY /b"};
        // The four lines go in as IPNE, MAC, gateway, node and come out as gateway, node, MAC,
        // IPNE: the writer follows its own key order.
        QTest::newRow("key order, not file order")
            << QStringList{"IPNE NO", "PACKET-SNIFFER-ENABLE-MAC NO", "INTERNET-GATEWAY 2", "PACKET-SNIFFER-NODE 2"}
            << "PACKET-SNIFFER-NODE 2"
            << QStringList{"INTERNET-GATEWAY 2", "PACKET-SNIFFER-NODE 2", "PACKET-SNIFFER-ENABLE-MAC NO", "IPNE NO"};
        // The folder is 5 + 4000 = 4005 characters long, so a reader or writer with a limit below
        // that would cut it.
        const QString longFolder = QStringLiteral("/srv/") + QString(4000, QLatin1Char('d'));
        QTest::newRow("any length") << QStringList{"HTTP-ROOT-DIRECTORY " + longFolder} << QString()
                                    << QStringList{"HTTP-ROOT-DIRECTORY " + longFolder};
        // The store holds the file's bytes: UTF-8.
        QTest::newRow("UTF-8 value") << QStringList{QString::fromLatin1(QStringLiteral("FTP-ROOT-DIRECTORY /srv/f\u00fcr").toUtf8())} << QString()
                                     << QStringList{QStringLiteral("FTP-ROOT-DIRECTORY /srv/f\u00fcr")};
    }

    void section()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, sniffer);
        QFETCH(QStringList, expected);
        auto store = StoreBuilder::make(lines);
        advanced()->readConfig(m_scenario, store.get());
        QCOMPARE(m_scenario->packetSnifferCommand(), sniffer);
        const QString text = written(m_scenario);
        QVERIFY(text.startsWith(QStringLiteral("\n\n# ***** Advanced Emulation Data *****\n\n")));
        // 41 is the length of the heading checked above: two line breaks, 37 characters and two
        // more line breaks. It has to change with the heading, here and in
        // writerLeavesOutValuesThatBreakTheirLine. Skipping empty parts drops the piece after the
        // last line break, so a section without keys gives an empty list.
        QStringList got = text.mid(41).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(got, expected);
    }

    void sectionLoadsTheFilterBoxes()
    {
        Ui::AdvancedEmulation *ui = advanced()->form();
        // TCP has no line in the store and starts unchecked here, so its final check mark can come
        // only from readConfig. UDP starts checked and has a line without a value, which must not
        // clear it.
        ui->pasUDPCheckBox->setChecked(true);
        ui->pasTCPCheckBox->setChecked(false);
        // A lower-case "no" switches APP off. "maybe" is not a no, so ROUTING counts as on.
        auto store = StoreBuilder::make({"PACKET-SNIFFER-ENABLE-APP no", "PACKET-SNIFFER-ENABLE-ROUTING maybe",
                                         "PACKET-SNIFFER-DOT11 yes", "PACKET-SNIFFER-ENABLE-UDP"});
        advanced()->readConfig(m_scenario, store.get());
        // Absent (or valueless) switches count as on.
        QVERIFY(!ui->pasApplicationCheckBox->isChecked());
        QVERIFY(ui->pasUDPCheckBox->isChecked());
        QVERIFY(ui->pasTCPCheckBox->isChecked());
        QVERIFY(ui->pasRoutingCheckBox->isChecked());
        QVERIFY(ui->pasMACCheckBox->isChecked());
        QVERIFY(ui->pasDOT11CheckBox->isChecked());
    }

    void writerLeavesOutValuesThatBreakTheirLine()
    {
        // The values go straight into the data because a configuration line could not carry the
        // first one: its line break would end the line. Written out, it would add a second line
        // that sets INTERNET-GATEWAY to 9.
        SKelioAdvancedEmulationData *data = m_scenario->advancedEmulationData();
        data->addVariable(QStringLiteral("FTP-ROOT-DIRECTORY"), QStringLiteral("/a\nINTERNET-GATEWAY 9"), 0);
        data->addVariable(QStringLiteral("HTTP-ROOT-DIRECTORY"), QStringLiteral("/www#1"), 0);
        // The good value shows that the writer skips single keys and does not drop the whole
        // section.
        data->addVariable(QStringLiteral("CLUSTER-HOSTFILE"), QStringLiteral("/hosts"), 0);
        QCOMPARE(written(m_scenario).mid(41), QStringLiteral("CLUSTER-HOSTFILE /hosts\n"));
    }

    // ---- the packet sniffer widget ----

    void snifferShowsTheStoredChoice_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("shown");
        // "11 [eleven]" stands before "1 [one]" in the list and contains the text "1 [", so a
        // search for text anywhere in a row would pick the wrong device.
        QTest::newRow("node 1, not 11") << "PACKET-SNIFFER-NODE 1" << true << "1 [one]";
        QTest::newRow("node 11") << "PACKET-SNIFFER-NODE 11" << true << "11 [eleven]";
        QTest::newRow("all nodes") << "PACKET-SNIFFER-NODE 0" << true << "All Nodes";
        // From here on the sniffer ends switched off and the shown text is not compared.
        QTest::newRow("off") << "PACKET-SNIFFER-NODE -1" << false << "";
        QTest::newRow("three parts") << "PACKET-SNIFFER-NODE 1 2" << false << "";
        // Split at each blank, this text has three parts too, the middle one empty.
        QTest::newRow("two blanks") << "PACKET-SNIFFER-NODE  1" << false << "";
        QTest::newRow("gone node") << "PACKET-SNIFFER-NODE 7" << false << "";
        QTest::newRow("empty") << "" << false << "";
    }

    void snifferShowsTheStoredChoice()
    {
        QFETCH(QString, command);
        QFETCH(bool, on);
        QFETCH(QString, shown);
        SKelioPASWidget widget(nullptr);
        widget.slotRefreshPASNodeList();
        // Five rows are two leading rows and the three devices. In the order of creation device 11
        // is at row 2, device 1 at row 3 and device 2 at row 4, so the search below must give 3.
        QCOMPARE(widget.model()->rowCount(), 5);
        QCOMPARE(widget.model()->findRow(QStringLiteral("1 [")), 3);
        // Building the scenario may have marked it modified; cleared here so that the check at the
        // end speaks for updateNodeList alone.
        m_scenario->setModified(false);
        widget.updateNodeList(command, m_scenario);
        QCOMPARE(widget.isSnifferOn(), on);
        // The widget is never shown, so isVisible would be false in both cases. isVisibleTo asks
        // whether the combo box would appear along with its parent.
        QCOMPARE(widget.nodeCombo()->isVisibleTo(&widget), on);
        if (on)
            QCOMPARE(widget.nodeCombo()->currentText(), shown);
        // Showing a choice stores and sends nothing.
        QVERIFY(!m_scenario->isModified());
        QVERIFY(m_sent.isEmpty());
    }

    void snifferChoiceStoresAndSendsLive_data()
    {
        QTest::addColumn<int>("runMode");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("designing") << 0 << QStringList{};
        // Three commands for four actions: switching on, choosing device 2 and switching off each
        // send one, while the move to row 1 sends none.
        QTest::newRow("live run") << 3 << QStringList{"PACKET-SNIFFER-NODE 0", "PACKET-SNIFFER-NODE 2", "PACKET-SNIFFER-NODE -1"};
    }

    void snifferChoiceStoresAndSendsLive()
    {
        QFETCH(int, runMode);
        QFETCH(QStringList, sent);
        SKelioPASWidget widget(nullptr);
        widget.slotRefreshPASNodeList();
        // An empty command leaves the sniffer off, so the first click below switches it on.
        widget.updateNodeList(QString(), m_scenario);
        setLive(m_scenario, runMode);
        widget.button()->click(); // on: the combo stands on row 0 already
        QVERIFY(widget.isSnifferOn());
        // Closes the list in case the click opened it, so the following index changes act on a
        // closed combo box.
        widget.nodeCombo()->hidePopup();
        // Row 1 is the second leading row and names no node, so the stored command stays at node
        // 0.
        widget.nodeCombo()->setCurrentIndex(1);
        QCOMPARE(m_scenario->packetSnifferCommand(), QStringLiteral("PACKET-SNIFFER-NODE 0"));
        widget.nodeCombo()->setCurrentIndex(widget.model()->findRow(QStringLiteral("2 [")));
        QCOMPARE(m_scenario->packetSnifferCommand(), QStringLiteral("PACKET-SNIFFER-NODE 2"));
        // Cleared so that the check after the next click shows that switching off marks the
        // scenario by itself.
        m_scenario->setModified(false);
        widget.button()->click(); // off
        QVERIFY(!widget.isSnifferOn());
        QVERIFY(m_scenario->isModified());
        QCOMPARE(m_scenario->packetSnifferCommand(), QStringLiteral("PACKET-SNIFFER-NODE -1"));
        QCOMPARE(m_sent, sent);

        // A row past the real nodes (rows not refreshed since the current
        // scenario changed) names no node: nothing is stored or sent.
        widget.updateNodeList(QStringLiteral("PACKET-SNIFFER-NODE 2"), m_scenario);
        // The widget keeps its five rows while the current scenario becomes one to which this test
        // has added no devices. The last row, index 4, therefore has no device and an empty text.
        S3DVisualizerScenario *other = KelioTest::openScenario();
        m_sent.clear();
        widget.nodeCombo()->setCurrentIndex(widget.model()->rowCount() - 1);
        QCOMPARE(widget.nodeCombo()->currentText(), QString());
        QCOMPARE(other->packetSnifferCommand(), QString());
        // Still -1 from the earlier click: the updateNodeList call with node 2 changed what is
        // shown, not what is stored.
        QCOMPARE(m_scenario->packetSnifferCommand(), QStringLiteral("PACKET-SNIFFER-NODE -1"));
        QVERIFY(m_sent.isEmpty());
    }

    void gatewayModelHasNoLeadingRows()
    {
        advanced()->loadDialog(m_scenario);
        QComboBox *combo = advanced()->form()->internetGatewaySelectorCombo;
        // Three rows for three devices, where the sniffer's list has five. Row 0 is the device
        // created first, 11.
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(0), QStringLiteral("11 [eleven]"));
    }

    // ---- the Advanced Emulation dialog ----

    void dialogOpening_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("gateway");
        QTest::addColumn<QString>("gatewayText");
        QTest::addColumn<int>("debugLevel");
        QTest::addColumn<bool>("ipne");
        QTest::newRow("gateway 1, not 11") << QStringList{"INTERNET-GATEWAY 1"} << true << "1 [one]" << 0 << false;
        // 0 means all nodes to the sniffer but no gateway here. The box is unchecked and the
        // disabled combo box rests on its first row.
        QTest::newRow("gateway 0 is none") << QStringList{"INTERNET-GATEWAY 0"} << false << "11 [eleven]" << 0 << false;
        QTest::newRow("levels and IPNE") << QStringList{"EXTERNAL-NODE-DEBUG-LEVEL 2", "IPNE yes"} << false << "11 [eleven]" << 2 << true;
        // A level without an entry in the combo box leaves it unselected, index -1, instead of
        // falling back to level 0.
        QTest::newRow("level out of range") << QStringList{"EXTERNAL-NODE-DEBUG-LEVEL 7"} << false << "11 [eleven]" << -1 << false;
    }

    void dialogOpening()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, gateway);
        QFETCH(QString, gatewayText);
        QFETCH(int, debugLevel);
        QFETCH(bool, ipne);
        Ui::AdvancedEmulation *ui = advanced()->form();
        // What another scenario left in the fields never shows here.
        ui->ftpServerLineEdit->setText(QStringLiteral("/other"));
        ui->clusterConfigFileLE->setText(QStringLiteral("/other-hosts"));
        // Rows without a level line expect index 0, so loadDialog has to reset this 3 even when
        // the key is absent.
        ui->debugLevelComboBox->setCurrentIndex(3);
        auto store = StoreBuilder::make(lines);
        advanced()->readConfig(m_scenario, store.get());
        advanced()->loadDialog(m_scenario);
        QCOMPARE(ui->enableIGCheckBox->isChecked(), gateway);
        QCOMPARE(ui->internetGatewaySelectorCombo->isEnabled(), gateway);
        QCOMPARE(ui->internetGatewaySelectorCombo->currentText(), gatewayText);
        QCOMPARE(ui->debugLevelComboBox->currentIndex(), debugLevel);
        QCOMPARE(ui->enableIPNECheckbox->isChecked(), ipne);
        QCOMPARE(ui->ipneFileLineEdit->isEnabled(), ipne);
        QCOMPARE(ui->ftpServerLineEdit->text(), QString());
        QCOMPARE(ui->clusterConfigFileLE->text(), QString());
        // Filling the fields from the data must not count as an edit, or the dialog would open
        // with Apply enabled.
        QVERIFY(!ui->applyButton->isEnabled());
        // No run state was set in this test, so the scenario is not live and the dialog offers
        // each tab.
        for (int i = 0; i < ui->tabWidget->count(); ++i)
            QVERIFY(ui->tabWidget->isTabEnabled(i));
        QCOMPARE(ui->tabWidget->currentWidget(), ui->InternetGatewayTab);

        // Apply: the gateway 0 key goes; the level and IPNE are always
        // stored; an out-of-range level stays as it was.
        m_scenario->setModified(false);
        QVERIFY(advanced()->applySettings());
        QVERIFY(m_scenario->isModified());
        SKelioAdvancedEmulationData *data = m_scenario->advancedEmulationData();
        QString value;
        // getVariable returns whether the key is stored. With gateway 0 the key was there before
        // applying and must be gone now.
        QCOMPARE(data->getVariable(QStringLiteral("INTERNET-GATEWAY"), 0, value), gateway);
        QVERIFY(data->getVariable(QStringLiteral("EXTERNAL-NODE-DEBUG-LEVEL"), 0, value));
        // Index -1 has no level to store, so the 7 from the file survives. Other rows store the
        // index as text, for example "2".
        QCOMPARE(value, debugLevel < 0 ? QStringLiteral("7") : QString::number(debugLevel));
        QVERIFY(data->getVariable(QStringLiteral("IPNE"), 0, value));
        QCOMPARE(value, ipne ? QStringLiteral("YES") : QStringLiteral("NO"));
        // The empty field was applied as well, and it stores no key rather than an empty value.
        QVERIFY(!data->getVariable(QStringLiteral("FTP-ROOT-DIRECTORY"), 0, value));
    }

    void liveApplySendsOnlyChangedSwitches()
    {
        auto store = StoreBuilder::make({"PACKET-SNIFFER-ENABLE-TCP NO"});
        advanced()->readConfig(m_scenario, store.get());
        // Must come before loadDialog, which chooses the enabled tabs and the opening tab by the
        // run state.
        setLive(m_scenario, 3);
        advanced()->loadDialog(m_scenario);
        Ui::AdvancedEmulation *ui = advanced()->form();
        for (int i = 0; i < ui->tabWidget->count(); ++i)
            QCOMPARE(ui->tabWidget->isTabEnabled(i), ui->tabWidget->widget(i) == ui->PSITab);
        QCOMPARE(ui->tabWidget->currentWidget(), ui->PSITab);
        // click acts as a user would and so enables Apply, which loading the dialog left disabled.
        ui->pasUDPCheckBox->click();
        QVERIFY(ui->applyButton->isEnabled());
        // Applying compares each box with the stored text, not with its meaning. APP, MAC and
        // ROUTING had no text, so their YES is new and is sent. UDP goes to NO by the click. TCP
        // was stored as NO and its box is unchecked, so it is left out.
        ui->applyButton->click();
        // APP, TCP, MAC and ROUTING were stored as absent (on) or NO.
        QCOMPARE(m_sent, (QStringList{"PACKET-SNIFFER-ENABLE-APP YES", "PACKET-SNIFFER-ENABLE-UDP NO",
                                      "PACKET-SNIFFER-ENABLE-MAC YES", "PACKET-SNIFFER-ENABLE-ROUTING YES"}));
        QVERIFY(!ui->applyButton->isEnabled());
        m_sent.clear();
        m_scenario->setModified(false);
        // The first apply stored all five switches, so nothing differs now and nothing is sent.
        // The scenario is marked modified all the same.
        QVERIFY(advanced()->applySettings());
        QVERIFY(m_sent.isEmpty());
        QVERIFY(m_scenario->isModified());
        // Stepping: stored, not sent.
        setLive(m_scenario, 3, 1);
        // This is a real change, so the empty list below is due to the step state and not to an
        // unchanged switch.
        ui->pasMACCheckBox->click();
        advanced()->applySettings();
        QVERIFY(m_sent.isEmpty());
    }

    void dot11EndsUncheckedWithTheWarning()
    {
        Ui::AdvancedEmulation *ui = advanced()->form();
        ui->pasDOT11CheckBox->click();
        QVERIFY(!ui->pasDOT11CheckBox->isChecked());
        // Exactly one box: the handler clears the check mark again, and that second change must
        // not bring up another warning.
        QCOMPARE(m_boxes->boxes().size(), 1);
        QCOMPARE(m_boxes->boxes().first().title, QStringLiteral("Warning"));
        QCOMPARE(m_boxes->boxes().first().text, QStringLiteral("This feature is not available on Linux"));
    }

    // ---- start of a live run ----

    void startOfAnEmulationRun_data()
    {
        QTest::addColumn<int>("runKind");
        QTest::addColumn<QStringList>("sent");
        // The order is part of the check: mappings first, then the five switches, then the sniffer
        // node. Switches without a line are sent as YES, and the stored "no" for MAC goes out as
        // NO. The gateway in the store causes no command.
        QTest::newRow("emulation") << 0
                                   << QStringList{"KELIO-EXTERNAL-NODE 1 192.0.2.1 198.51.100.7",
                                                  "PACKET-SNIFFER-ENABLE-APP YES",
                                                  "PACKET-SNIFFER-ENABLE-UDP NO",
                                                  "PACKET-SNIFFER-ENABLE-TCP YES",
                                                  "PACKET-SNIFFER-ENABLE-MAC NO",
                                                  "PACKET-SNIFFER-ENABLE-ROUTING YES",
                                                  "PACKET-SNIFFER-NODE 1"};
        QTest::newRow("simulation") << 1 << QStringList{};
    }

    void startOfAnEmulationRun()
    {
        QFETCH(int, runKind);
        QFETCH(QStringList, sent);
        auto store = StoreBuilder::make({"PACKET-SNIFFER-ENABLE-UDP NO", "PACKET-SNIFFER-ENABLE-MAC no",
                                         "PACKET-SNIFFER-NODE 1", "INTERNET-GATEWAY 2",
                                         "[192.0.2.1] KELIO-EXTERNAL-NODE 198.51.100.7"});
        // Both widgets read the same store, and each takes its own keys from it.
        advanced()->readConfig(m_scenario, store.get());
        mappings()->readConfig(m_scenario, store.get());
        // The dialog last showed other switches: the run gets the stored ones.
        advanced()->form()->pasUDPCheckBox->setChecked(true);
        m_scenario->guiStates()->setEmulationState(runKind);
        SEventProcessor *p = m_scenario->eventProcessor();
        // The run starts from mode 1, so the mode 3 checked below must come from handling the
        // event.
        p->setRunMode(1);
        // A launched run stands reset until its animation plays.
        p->setStepState(2);
        SGlobalEvent started(p, SGlobalEvent::InitializationCompleted);
        // The handler is called directly and finishes before it returns, so the event can live on
        // the stack and the commands can be checked at once. They are sent although the step state
        // is 2: the start of a run does not follow the rule for later edits while stepping.
        p->globalEventHandler()->processGlobalEvent(&started);
        QCOMPARE(p->runMode(), 3);
        QCOMPARE(m_sent, sent);
    }

    // ---- virtual node mappings ----

    void mappingsReadAndWritten()
    {
        // Five lines leave three mappings. The third pairs an IPv4 address with an IPv6 host and
        // is dropped, and the fifth repeats the address of the first.
        auto store = StoreBuilder::make({"[192.0.2.1] KELIO-EXTERNAL-NODE 198.51.100.7",
                                         "[2001:db8::1] KELIO-EXTERNAL-NODE 2001:db8:1::9",
                                         "[192.0.2.2] KELIO-EXTERNAL-NODE 2001:db8:1::9",
                                         "[gw.example] KELIO-EXTERNAL-NODE host.example",
                                         "[192.0.2.1] KELIO-EXTERNAL-NODE 198.51.100.8"});
        mappings()->readConfig(m_scenario, store.get());
        const SKelioVirtualNodeData *working = m_scenario->virtualNodeData();
        QCOMPARE(working->count(), 3);
        // A repeated emulated address replaces the earlier host.
        QCOMPARE(working->hostAddressAt(0), QStringLiteral("198.51.100.8"));
        // Names are accepted when both sides are names. The entry sits at index 2 because the
        // mixed pair before it took no place.
        QCOMPARE(working->emulatedAddressAt(2), QStringLiteral("gw.example"));
        QCOMPARE(written(m_scenario, true).section(QStringLiteral("# ***** Virtual Node Data *****\n\n"), 1),
                 QStringLiteral("[192.0.2.1] KELIO-EXTERNAL-NODE 198.51.100.8\n"
                                "[2001:db8::1] KELIO-EXTERNAL-NODE 2001:db8:1::9\n"
                                "[gw.example] KELIO-EXTERNAL-NODE host.example\n"));
    }

    void mappingDialogOpening()
    {
        const QStringList addresses = interfaceAddresses(m_scenario);
        QVERIFY(addresses.size() >= 4);
        // The last interface goes DUAL-IP: two entries of one node.
        auto *dual = static_cast<SInterface *>(m_scenario->componentsOfType(SComponentKind::Interface).last());
        // The interface keeps its IPv4 address and gains an IPv6 one, so it should appear twice in
        // the list under the same node id.
        dual->addVariable(QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("DUAL-IP"), 0);
        dual->setIpv6Address(QStringLiteral("2001:db8::5"));
        const QString dualV4 = addresses.last();
        // The three lines name an interface's IPv4 address, an address no interface is given here
        // and the new IPv6 address. The middle one has to disappear on opening.
        auto store = StoreBuilder::make({QStringLiteral("[%1] KELIO-EXTERNAL-NODE 198.51.100.1").arg(addresses.first()),
                                         "[203.0.113.99] KELIO-EXTERNAL-NODE 198.51.100.2",
                                         "[2001:db8::5] KELIO-EXTERNAL-NODE 2001:db8:1::5"});
        mappings()->readConfig(m_scenario, store.get());
        QVERIFY(mappings()->loadDialog(m_scenario));
        const QStringList entries = mappings()->interfaceEntries();
        // The first entry is a prompt, not an interface. New rows start with it, and applying
        // refuses a row that still has it.
        QCOMPARE(entries.first(), QStringLiteral("Select Interface"));
        const int dualNode = dual->node()->id();
        QVERIFY(entries.contains(QStringLiteral("%1 --> %2").arg(dualNode).arg(dualV4)));
        QVERIFY(entries.contains(QStringLiteral("%1 --> 2001:db8::5").arg(dualNode)));
        // The mapping of a gone address is dropped; each row has both cells.
        QTableWidget *table = mappings()->mappingTable();
        QCOMPARE(table->rowCount(), 2);
        // Cell texts have the form "id --> address"; interfaceAddressOf gives back the address
        // part for comparison.
        QCOMPARE(SKelioVirtualNodeMappingWidget::interfaceAddressOf(table->item(0, 0)->text()), addresses.first());
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("%1 --> 2001:db8::5").arg(dualNode));
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("2001:db8:1::5"));
        QVERIFY(!mappings()->form()->applyButton->isEnabled());
        // Opening the dialog also removes the unmatched mapping from the scenario's own data:
        // three were read and two are left.
        QCOMPARE(m_scenario->virtualNodeData()->count(), 2);
    }

    void mappingCellChecks_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("cellAfter");
        // FIRST is replaced in the test by the text of row 0, since the addresses are not known
        // when the data is built. The refused cell goes back to the prompt instead of its former
        // interface.
        QTest::newRow("same interface again") << 0 << "FIRST" << "You cannot specify same interface again" << "Select Interface";
        // Messages count rows from 1, so table row 1 is called row 2.
        QTest::newRow("IPv6 host for IPv4") << 1 << "2001:db8::9" << "Please specify valid IPv4 physical address for row 2" << "";
        QTest::newRow("same host again") << 1 << "198.51.100.1" << "You cannot specify same physical address again." << "";
        QTest::newRow("good host") << 1 << "198.51.100.3" << "" << "198.51.100.3";
    }

    void mappingCellChecks()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QString, cellAfter);
        const QStringList addresses = interfaceAddresses(m_scenario);
        auto store = StoreBuilder::make({QStringLiteral("[%1] KELIO-EXTERNAL-NODE 198.51.100.1").arg(addresses.at(0)),
                                         QStringLiteral("[%1] KELIO-EXTERNAL-NODE 198.51.100.2").arg(addresses.at(1))});
        mappings()->readConfig(m_scenario, store.get());
        QVERIFY(mappings()->loadDialog(m_scenario));
        QTableWidget *table = mappings()->mappingTable();
        if (text == QLatin1String("FIRST"))
            text = table->item(0, 0)->text();
        // The check runs during setText, in answer to the table's change signal. The message box
        // and the corrected cell can therefore be read right after it.
        table->item(1, column)->setText(text);
        QCOMPARE(m_boxes->boxes().isEmpty(), message.isEmpty());
        if (!message.isEmpty())
            QCOMPARE(m_boxes->boxes().first().text, message);
        QCOMPARE(table->item(1, column)->text(), cellAfter);
        // Apply is enabled after a refused edit too, because the cell was cleared or reset and so
        // differs from the stored mapping.
        QVERIFY(mappings()->form()->applyButton->isEnabled());
    }

    // The interface cell's editor as a user meets it: it opens on the cell
    // becoming current, selects only an entry equal to the cell's text,
    // reports each choice and leaves a stored address no entry offers alone
    // unless something is chosen.
    void mappingInterfaceEditor_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("choose");
        QTest::addColumn<bool>("selected");
        QTest::newRow("listed, left") << 0 << false << true;
        QTest::newRow("listed, another chosen") << 0 << true << true;
        QTest::newRow("unlisted case, left") << 1 << false << false;
        QTest::newRow("unlisted case, chosen") << 1 << true << false;
    }

    void mappingInterfaceEditor()
    {
        QFETCH(int, row);
        QFETCH(bool, choose);
        QFETCH(bool, selected);
        const QStringList addresses = interfaceAddresses(m_scenario);
        auto *dual = static_cast<SInterface *>(m_scenario->componentsOfType(SComponentKind::Interface).last());
        dual->addVariable(QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("DUAL-IP"), 0);
        dual->setIpv6Address(QStringLiteral("2001:db8::5"));
        // The second mapping names the IPv6 address in other letters: the
        // scenario has it, but no entry is that text.
        auto store = StoreBuilder::make({QStringLiteral("[%1] KELIO-EXTERNAL-NODE 198.51.100.1").arg(addresses.at(0)),
                                         "[2001:DB8::5] KELIO-EXTERNAL-NODE 2001:db8:1::5"});
        mappings()->readConfig(m_scenario, store.get());
        QVERIFY(mappings()->loadDialog(m_scenario));
        QTableWidget *table = mappings()->mappingTable();
        QCOMPARE(table->rowCount(), 2);
        const QString before = table->item(row, 0)->text();
        // Row 1 shows the stored address as it was written, without "id -->", because no entry
        // matches its upper-case letters. Row 0 shows a normal entry.
        QCOMPARE(before == QLatin1String("2001:DB8::5"), row == 1);
        mappings()->show();
        QVERIFY(QTest::qWaitForWindowExposed(mappings()));
        table->setCurrentCell(row, 0);
        // The editor is reached through the cell's index; a null result would mean that none
        // opened on the cell becoming current.
        auto *box = qobject_cast<QComboBox *>(table->indexWidget(table->model()->index(row, 0)));
        QVERIFY(box);
        QCOMPARE(box->count(), mappings()->interfaceEntries().size());
        // An unmatched text must leave the combo box at -1. Falling back to the first entry would
        // replace the stored address without a choice by the user.
        QCOMPARE(box->currentIndex() >= 0, selected);
        if (selected)
            QCOMPARE(box->currentText(), before);
        // The spy is attached after the editor has opened, so its initial selection is not counted
        // and one choice gives exactly one report.
        QSignalSpy relayed(mappings()->interfaceDelegate(), &ComboBoxDelegate::currentIndexChanged);
        // An IPv6 entry, so that either row's host stays of its family.
        const QString chosen = mappings()->interfaceEntries().filter(QStringLiteral("2001:db8::5")).value(0);
        // Row 0 has an IPv4 host, so it gets an IPv4 interface, and one that neither row uses yet;
        // otherwise the check for repeated interfaces would refuse it.
        const QString chosenFirst = mappings()->interfaceEntries().filter(addresses.at(2)).value(0);
        const QString pick = row == 0 ? chosenFirst : chosen;
        if (choose) {
            box->setCurrentIndex(box->findText(pick));
            QCOMPARE(relayed.count(), 1);
            QCOMPARE(relayed.first().first().toString(), pick);
        }
        // Applied while the editor may still be open, so a choice has to be in the cell already
        // and an untouched editor must not have changed it.
        const bool ok = mappings()->applyMappings();
        mappings()->hide();
        QVERIFY(m_boxes->boxes().isEmpty());
        QVERIFY(ok);
        const QString after = choose ? pick : before;
        QCOMPARE(table->item(row, 0)->text(), after);
        QCOMPARE(m_scenario->virtualNodeData()->emulatedAddressAt(row),
                 SKelioVirtualNodeMappingWidget::interfaceAddressOf(after));
    }

    void mappingApply_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("nothing changed") << "" << "" << QStringList{};
        // A changed host is sent as two commands: 0 with the old pair takes the mapping away, then
        // 1 with the new pair adds it. A0 stands for the address of the first interface and is
        // filled in at the end of the test.
        QTest::newRow("host changed") << "host" << ""
                                      << QStringList{"KELIO-EXTERNAL-NODE 0 A0 198.51.100.1",
                                                     "KELIO-EXTERNAL-NODE 1 A0 198.51.100.9"};
        // Removing a row sends the 0 command alone, and adding one, in the next case, the 1
        // command alone.
        QTest::newRow("row removed") << "remove" << "" << QStringList{"KELIO-EXTERNAL-NODE 0 A1 198.51.100.2"};
        QTest::newRow("row added") << "add" << "" << QStringList{"KELIO-EXTERNAL-NODE 1 A2 198.51.100.4"};
        QTest::newRow("new row left unselected") << "unselected" << "Please select virtual interface for row 3"
                                                 << QStringList{};
        QTest::newRow("empty host") << "emptyhost" << "Please specify valid physical address for row 3" << QStringList{};
        QTest::newRow("mixed families") << "mixed" << "Format of Virtual address and Physical address are different for row 3"
                                        << QStringList{};
        // The parts of a command are separated by blanks, so a host with blanks in it would be
        // read as several parts.
        QTest::newRow("blank inside a host") << "blank" << "Please specify valid physical address for row 3"
                                             << QStringList{};
    }

    void mappingApply()
    {
        QFETCH(QString, edit);
        QFETCH(QString, message);
        QFETCH(QStringList, sent);
        const QStringList addresses = interfaceAddresses(m_scenario);
        auto store = StoreBuilder::make({QStringLiteral("[%1] KELIO-EXTERNAL-NODE 198.51.100.1").arg(addresses.at(0)),
                                         QStringLiteral("[%1] KELIO-EXTERNAL-NODE 198.51.100.2").arg(addresses.at(1))});
        mappings()->readConfig(m_scenario, store.get());
        setLive(m_scenario, 3);
        QVERIFY(mappings()->loadDialog(m_scenario));
        QTableWidget *table = mappings()->mappingTable();
        const QString entry2 = mappings()->interfaceEntries().filter(addresses.at(2)).value(0);
        // Cell texts are put in place without the editing checks.
        const auto put = [table](int row, int column, const QString &text) {
            // Blocking the model's signals keeps the table from reporting the change. Bad texts
            // thus reach applyMappings, whose own checks are the subject of this test.
            const QSignalBlocker blocker(table->model());
            table->setItem(row, column, new QTableWidgetItem(text));
        };
        if (edit == QLatin1String("host")) {
            put(0, 1, QStringLiteral("198.51.100.9"));
        } else if (edit == QLatin1String("remove")) {
            // The remove button works on the selected rows, so the row is selected first.
            table->selectRow(1);
            mappings()->slotRemoveButtonClicked();
        } else if (!edit.isEmpty()) {
            // The new row has index 2 and holds the prompt and an empty host. The "unselected"
            // case fills in nothing more and tests the row just as it was added.
            mappings()->slotAddButtonClicked();
            if (edit == QLatin1String("add"))
                put(2, 0, entry2), put(2, 1, QStringLiteral("198.51.100.4"));
            else if (edit == QLatin1String("emptyhost"))
                put(2, 0, entry2);
            else if (edit == QLatin1String("mixed"))
                put(2, 0, entry2), put(2, 1, QStringLiteral("2001:db8::4"));
            else if (edit == QLatin1String("blank"))
                put(2, 0, entry2), put(2, 1, QStringLiteral("198.51.100.4 1 x y"));
        }
        m_scenario->setModified(false);
        const bool ok = mappings()->applyMappings();
        // An expected message and a refusal go together: applyMappings returns false exactly in
        // the cases that name one.
        QCOMPARE(ok, message.isEmpty());
        if (!ok) {
            QCOMPARE(m_boxes->boxes().last().text, message);
            // The faulty row is selected for the user: index 2, called row 3 in the message.
            QCOMPARE(table->selectionModel()->selectedRows().value(0).row(), 2);
            QVERIFY(!m_scenario->isModified());
            // A refusal changes nothing at all. The two valid mappings stay as they were, and the
            // third is not taken over in part.
            QCOMPARE(m_scenario->virtualNodeData()->count(), 2);
        } else {
            // Holds for the case without an edit as well: a successful apply marks the scenario
            // even when it sends nothing.
            QVERIFY(m_scenario->isModified());
        }
        // The data function runs before the scenario exists, so its lines use A0 to A2, replaced
        // here by the real addresses.
        for (QString &line : sent) {
            for (int i = 0; i < 3; ++i)
                line.replace(QStringLiteral("A%1").arg(i), addresses.at(i));
        }
        // Checked after refusals too, where the expected list is empty: no command may go out
        // before all rows have passed.
        QCOMPARE(m_sent, sent);
        // During the run the committed set keeps the design-time mappings.
        QCOMPARE(m_scenario->committedVirtualNodeData()->count(), 2);
    }

    // A loaded file: the scenario-level lines the writer puts first repeat
    // some keys; the section's later lines are the ones that count.
    void loadedFileKeepsTheLaterLines()
    {
        // Has to come before loadScenario, which reads a whole scenario file and not just the
        // lines of a small store.
        KelioTest::loadCatalogueWithoutSimulator();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("both-sections.config"));
        // The test works on a copy in a temporary folder, so anything written next to the scenario
        // stays out of the test data.
        QVERIFY(QFile::copy(QStringLiteral(KELIO_TEST_DATA_DIR "/Wizards/data/emulation/both-sections.config"), path));
        // A scenario of its own, because the one from init already has devices and links.
        auto *scenario = KelioTest::openScenario();
        QVERIFY(SFileIOHandler::instance()->loadScenario(path, scenario));
        QString value;
        SKelioAdvancedEmulationData *data = scenario->advancedEmulationData();
        QVERIFY(data->getVariable(QStringLiteral("INTERNET-GATEWAY"), 0, value));
        QCOMPARE(value, QStringLiteral("1"));
        QVERIFY(data->getVariable(QStringLiteral("PACKET-SNIFFER-ENABLE-APP"), 0, value));
        QCOMPARE(value, QStringLiteral("YES"));
        QVERIFY(data->getVariable(QStringLiteral("FTP-ROOT-DIRECTORY"), 0, value));
        QCOMPARE(value, QStringLiteral("/srv/ftp"));
        // Loading a file also updates the dialog's filter boxes, and they follow the same later
        // line as the stored value.
        QVERIFY(advanced()->form()->pasApplicationCheckBox->isChecked());
        const SKelioVirtualNodeData *working = scenario->virtualNodeData();
        QCOMPARE(working->count(), 2);
        QCOMPARE(working->emulatedAddressAt(0), QStringLiteral("192.0.2.1"));
        QCOMPARE(working->hostAddressAt(0), QStringLiteral("198.51.100.2"));
        QCOMPARE(working->emulatedAddressAt(1), QStringLiteral("2001:db8::1"));
    }

    void mappingsRefusedWhileLegacyIpneIsOn()
    {
        // The box is checked without applying, so loadDialog must look at the box itself and not
        // at the stored IPNE value.
        advanced()->form()->enableIPNECheckbox->setChecked(true);
        QVERIFY(!mappings()->loadDialog(m_scenario));
        // The form is not rebuilt by this test, and a box left checked would make later mapping
        // dialogs refuse to open.
        advanced()->form()->enableIPNECheckbox->setChecked(false);
    }
};

QTEST_MAIN(TestEmulationSettings)
#include "tst_emulationsettings.moc"
