// The monitoring panels over a live run of the stand-in simulator (bin/kelio):
// what each panel shows comes from the records the run sends back for what
// the panel asked, so each check waits for the panel to show it.

#include "support/StandinRun.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizationDetailsDialog.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SMetricRecord.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Monitoring/S3DAlertCreationWidget.h"
#include "Visualizer/Monitoring/S3DSimulationAlertTable.h"
#include "Visualizer/Monitoring/S3DWatchVariableTable.h"
#include "Visualizer/Monitoring/SLeftScenarioPropertyWidget.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SDHierarchy.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SSimulationAlert.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/SHUDisplayDataComponent.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/SimLink/SAnimationTBEventHandler.h"
#include "Visualizer/SimLink/SEventProcessor.h"

#include "Framework/SCommonCustomTableWidget.h"

#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <memory>

// Drives the monitoring panels from one simulator run that all the tests share. The setup opens a
// scenario with three devices, starts the run and sets it playing; its records then pass through
// the scenario's event processor to the legend, devices, details dialog, watch table and alerts.
// Since they arrive in their own time, the tests poll a panel for up to 60 seconds instead of
// reading it once. The panels and the scene have to exist before the run starts, and the run has
// to be ended before the scenario is closed.
class TestLiveMonitoring : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void legendComesWithTheRun();
    void bothPacketCountsReachTheDevices();
    void detailsFollowTheDeviceWhileShown();
    void watchAddedFromTheDockFollowsTheValue();
    void alertsShowWhatTheSimulatorEvaluates_data();
    void alertsShowWhatTheSimulatorEvaluates();

private:
    // Gives empty text while the alert or its table cell does not exist, which lets a waiting test
    // go on polling without following a null pointer.
    QString valueOfAlert(const QString &name) const;

    // Declared first and therefore destroyed last, so the temporary home outlasts the dock and the
    // run.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<SLeftScenarioPropertyWidget> m_dock;
    std::unique_ptr<KelioTest::StandinRun> m_run;
    S3DVisualizerScenario *m_scenario = nullptr;
    // Device ids start at 1, so index 1 holds device 2. The test does not delete these devices or
    // the scenario.
    QList<SNode3D *> m_devices;
};

void TestLiveMonitoring::initTestCase()
{
    // The home and the environment are set before the application object is first asked for, so it
    // starts out with the test's folders.
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    QVERIFY2(QFile::exists(KelioTest::stageDir() + QStringLiteral("/bin/kelio")), "the stand-in is not staged");
    SVisualizerApp *app = SVisualizerApp::instance();
    QVERIFY(app->gui()->createWatchWindow(nullptr));
    QVERIFY(app->gui()->createAlertTable(nullptr));
    m_dock = std::make_unique<SLeftScenarioPropertyWidget>();
    m_dock->resize(300, 600);

    m_scenario = KelioTest::openScenario();
    // The fixture's three devices, ids 1 to 3, and a scene with its legend.
    for (int i = 0; i < 3; ++i)
        m_devices.append(KelioTest::addDevice(m_scenario));
    QCOMPARE(m_devices.last()->id(), 3u);
    m_scenario->rootHierarchy()->createScene();
    QVERIFY(m_scenario->rootHierarchy()->scene()->headsUpDisplay());

    m_run = std::make_unique<KelioTest::StandinRun>();
    QVERIFY(m_run->prepare());
    // Long enough to outlast the test: the panels are watched mid-run.
    {
        // Replaces the configuration that prepare() left. The inner block closes the file, so its
        // text is on disk before the simulator is started.
        QFile config(m_run->config());
        QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write("EXPERIMENT-NAME three\nSIMULATION-TIME 100000S\nNODE-POSITION-FILE three.nodes\n");
    }
    SEventProcessor *processor = m_scenario->eventProcessor();
    QVERIFY(m_run->start(processor, QStringLiteral("monitoring"), 300, 50));
    // Playing is switched on only after the processor reports this mode, which it does some time
    // after start() returns.
    QVERIFY(QTest::qWaitFor([processor] { return processor->runMode() == 3; }, 60000));
    SAnimationTBEventHandler::instance()->playNonStepModeOn(processor);
}

void TestLiveMonitoring::cleanupTestCase()
{
    // The run goes first, while the event processor it was started with still exists. The dock
    // goes last, because the scenario's object levels point to items in its tree.
    m_run.reset();
    KelioTest::closeAll();
    m_dock.reset();
}

QString TestLiveMonitoring::valueOfAlert(const QString &name) const
{
    SSimulationAlert *alert = m_scenario->findAlert(name);
    return alert && alert->valueCell ? alert->valueCell->text() : QString();
}

void TestLiveMonitoring::legendComesWithTheRun()
{
    SHUDisplayObject *legend = m_scenario->rootHierarchy()->scene()->headsUpDisplay();
    // The components come with the run's records, so their number is awaited before labels and
    // symbols are looked at.
    QVERIFY(QTest::qWaitFor([legend] { return legend->components().size() == 2; }, 60000));
    QStringList labels;
    for (SHUDisplayDataComponent *entry : legend->components()) {
        labels.append(entry->label());
        QVERIFY(entry->hasSymbol());
    }
    QCOMPARE(labels, (QStringList{"Unicast", "Dropped"}));
}

void TestLiveMonitoring::bothPacketCountsReachTheDevices()
{
    // Sent (1) and received (2) are defined per device and both reported.
    const auto both = [this] {
        bool sent = false;
        bool received = false;
        for (SNode3D *device : std::as_const(m_devices)) {
            sent = sent || device->metric(1).value > 0;
            received = received || device->metric(2).value > 0;
        }
        return sent && received;
    };
    QVERIFY(QTest::qWaitFor(both, 60000));
    QCOMPARE(m_devices.first()->metric(2).name.trimmed(), QStringLiteral("Packets Received"));
    // Two statistics for three devices: definitions are kept once per metric and not once per
    // device.
    QCOMPARE(m_scenario->dynamicStatistics().size(), 2);
}

void TestLiveMonitoring::detailsFollowTheDeviceWhileShown()
{
    SNode3D *device = m_devices.at(1);
    device->showDetailsDialog();
    SVisualizationDetailsDialog *dialog = device->detailsDialog();
    QVERIFY(dialog);
    auto *text = dialog->findChild<QTextEdit *>();
    // The dialog may open before the device has reported, so the text is split into lines only
    // after the sent count has appeared in it.
    QVERIFY(QTest::qWaitFor([text] { return text->toPlainText().contains(QLatin1String("Packets sent: ")); }, 60000));
    const QStringList lines = text->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), QStringLiteral("Interface 0:"));
    QVERIFY(lines.at(1).startsWith(QLatin1String("Position: (")));
    QVERIFY(lines.at(3).startsWith(QLatin1String("Packets received: ")));
    // Later intervals bring fresh counts while the dialog is shown.
    const QString first = text->toPlainText();
    QVERIFY(QTest::qWaitFor([text, first] { return text->toPlainText() != first; }, 60000));
    dialog->hide();
    // The line breaks around the text make it match a whole line of the log, so "21 2" is not
    // found inside "121 23". The 2 is the id of the device at index 1.
    QVERIFY(QTest::qWaitFor([this] { return m_run->logText().contains(QLatin1String("\n21 2\n")); }, 60000));
    QVERIFY(m_run->logText().contains(QLatin1String("\n20 2\n")));
}

void TestLiveMonitoring::watchAddedFromTheDockFollowsTheValue()
{
    SDHierarchy *objects = m_scenario->configGlobal()->dynamicHierarchy();
    QVERIFY(objects);
    SDLevel *level = objects->findLevel(QByteArrayLiteral("/node/1/packetsSent"), true);
    QVERIFY(level);
    QVERIFY2(level->treeItem(), "the object is not in the dock's tree");
    // The button acts on the current item, so the selection is made and its events are processed
    // before the click.
    m_dock->tree()->setCurrentItem(level->treeItem());
    QCoreApplication::processEvents();
    // value(0) gives a null pointer when there is no button, where at(0) would assert. The next
    // check then fails cleanly.
    auto *watchButton = m_dock->findChildren<QPushButton *>().value(0);
    QVERIFY(watchButton && watchButton->toolTip() == QLatin1String("Add to watch"));
    // The click goes where a user's would: to whatever the shown dock has
    // under the button's centre, not to the button itself.
    m_dock->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dock.get()));
    QVERIFY(watchButton->isVisible());
    QVERIFY(watchButton->width() >= 16 && watchButton->height() >= 16);
    const QPoint centre = watchButton->mapTo(m_dock.get(), watchButton->rect().center());
    QWidget *under = m_dock->childAt(centre);
    // Fails if another widget covers the centre of the button, a case that a click sent straight
    // to the button would not notice.
    QCOMPARE(under, watchButton);
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(m_dock.get(), centre));

    S3DWatchVariableTable *watch = SVisualizerApp::instance()->gui()->watchWindow();
    auto *table = watch->findChild<SCommonCustomTableWidget *>();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("/node/1/packetsSent"));
    // The count grows with the run, and the pane with it.
    bool ok = false;
    // An empty or non-numeric cell converts to 0, so the wait goes on until a real count is shown.
    QVERIFY(QTest::qWaitFor([&] { return table->item(0, 2)->text().toInt(&ok) > 0 && ok; }, 60000));
    const int seen = table->item(0, 2)->text().toInt();
    QVERIFY(QTest::qWaitFor([&] { return table->item(0, 2)->text().toInt() > seen; }, 60000));
    QVERIFY(m_run->logText().contains(QLatin1String("\n13 /node/1/packetsSent\n")));
}

void TestLiveMonitoring::alertsShowWhatTheSimulatorEvaluates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("value");
    // The rows leave their alerts in place, and each alert is looked up by name, so the names have
    // to differ.
    QTest::newRow("sum") << "two" << "1+1" << "2";
    QTest::newRow("buttons' blanks") << "five" << " ( 2 * 3 ) - 1 " << "5";
    // Subtracting an object from itself gives 0 whatever the count is at that moment, so the
    // expected text is fixed although the run goes on.
    QTest::newRow("object paths") << "none" << "/node/1/packetsSent - /node/1/packetsSent" << "0";
    // 3.5 rules out integer division, which would give 3.
    QTest::newRow("division") << "half" << "7 / 2" << "3.5";
    QTest::newRow("dangling operator") << "bad" << "1 +" << "invalid formula";
    QTest::newRow("unknown object") << "lost" << "/node/99/packetsSent" << "invalid formula";
    QTest::newRow("by zero") << "zero" << "1 / 0" << "invalid formula";
}

void TestLiveMonitoring::alertsShowWhatTheSimulatorEvaluates()
{
    QFETCH(QString, name);
    QFETCH(QString, formula);
    QFETCH(QString, value);
    S3DAlertCreationWidget *dialog = SVisualizerApp::instance()->gui()->alertCreationWidget();
    dialog->startAdd();
    const Ui::alertCreationWizard &form = dialog->form();
    form.alertNameLineEdit->setText(name);
    form.alertFormulaTextEdit->setPlainText(formula);
    form.lowValueLineEdit->setText(QStringLiteral("1"));
    form.mediumValueLineEdit->setText(QStringLiteral("3"));
    form.highValueLineEdit->setText(QStringLiteral("5"));
    QTest::mouseClick(form.okButton, Qt::LeftButton);
    // The dialog closes for the faulty formulas too: it does not judge them, and the verdict
    // arrives later as the text of the value cell.
    QVERIFY(!dialog->isVisible());
    QVERIFY(QTest::qWaitFor([&] { return valueOfAlert(name) == value; }, 60000));
}

QTEST_MAIN(TestLiveMonitoring)
#include "tst_livemonitoring.moc"
