// A batch series run against the simulator stand-in in the visualizer as
// the program shows it: copies, folders, order and the template afterwards.

#include "support/TestSupport.h"

#include "Framework/BUFMainWindow.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SFileMenuEventHandler.h"
#include "Visualizer/App/SSDBatchExperimentPropertyTableContainer.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Wizards/SBatchRunModeSelectorDialog.h"
#include "Wizards/SModalRunner.h"
#include "Wizards/SSDRecordAnimationTraceDialog.h"
#include "Framework/BUFDialogSeam.h"
#include "Visualizer/SimLink/SAnimationTBEventHandler.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SSocketHandler.h"
#include <QRadioButton>

#include <QDialogButtonBox>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// The visualizer is started once and shared by all tests here. There is no cleanup() between them,
// so each test loads its own scenario and removes the hooks it has set.
class TestBatchRunner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void nonInteractiveSeries();
    void saveQuestionAndReusedFolders();
    void seriesEndsOnFailure_data();
    void seriesEndsOnFailure();
    void recordDialog_data();
    void recordDialog();

private:
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    // Lives as long as the test object. A test that counts boxes clears it first, so that earlier
    // ones do not count.
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
};

void TestBatchRunner::initTestCase()
{
    // Must come before the preferences are written, because QDir::home() below has to point into
    // the temporary home.
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    m_boxes = std::make_unique<KelioTest::BoxRecorder>(QMessageBox::Ok);
    // Listening on port 0 lets the system pick a free one. The probe closes at the end of its
    // block, so that the visualizer can take that port.
    int port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    QDir().mkpath(QDir::home().filePath(QStringLiteral(".kelioUserDir/kelio_5_1")));
    QSettings prefs(QDir::home().filePath(QStringLiteral(".kelioUserDir/kelio_5_1/preferences.ini")),
                    QSettings::IniFormat);
    prefs.setValue(QStringLiteral("play_mode/port"), port);
    // Writes the port to disk now, because the visualizer started on the next line has to find it
    // there.
    prefs.sync();
    QVERIFY(KelioTest::startVisualizer());
}

// Runs a whole series of 2 x 3 experiments and then looks at three things: the copies on disk, the
// order in the simulator's log and the scenario it all started from.
void TestBatchRunner::nonInteractiveSeries()
{
    QTemporaryDir work;
    const QString templatePath = work.filePath(QStringLiteral("net.config"));
    {
        QFile file(templatePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Node 1 starts with 3 priorities, a value that is not in the series, so a batch value
        // left behind would be noticed. The fragment size is missing from the file on purpose of
        // the later check.
        file.write("VERSION 5.1\nEXPERIMENT-NAME net\nSIMULATION-TIME 2S\nSEED 1\nCOORDINATE-SYSTEM CARTESIAN\n"
                   "TERRAIN-DIMENSIONS (1500, 1500)\nNODE-PLACEMENT UNIFORM\nSUBNET N8-192.168.0.0 { 1 thru 2 }\n"
                   "[1] IP-QUEUE-NUM-PRIORITIES 3\n");
    }
    QFile original(templatePath);
    QVERIFY(original.open(QIODevice::ReadOnly));
    // Read before the scenario is loaded, for the byte by byte comparison at the end.
    const QByteArray originalBytes = original.readAll();
    const QString log = work.filePath(QStringLiteral("standin.log"));
    // Set before the series starts, so that the processes it launches inherit it.
    qputenv("KELIO_STANDIN_LOG", QFile::encodeName(log));

    SVisualizerApp *app = SVisualizerApp::instance();
    SFileMenuEventHandler::instance()->loadScenarioFile(templatePath);
    S3DVisualizerScenario *templ = app->currentScenario();
    QVERIFY(templ);
    QCOMPARE(QFileInfo(templ->fileName()).fileName(), QStringLiteral("net.config"));
    SNode3D *device = nullptr;
    // The device is looked up by its id, because the place in the list need not match it.
    for (SNode3D *node : templ->nodes())
        if (node->id() == 1)
            device = node;
    QVERIFY(device);
    QString before;
    // The value before the run is kept, to be compared with the one the device has when the series
    // is over.
    QVERIFY(device->getVariable(QStringLiteral("IP-QUEUE-NUM-PRIORITIES"), 0, before));

    QDomDocument doc;
    // Makes a parameter that already belongs to the device, so addProperty() needs no list of
    // components. The caller must keep the returned pointer for as long as the pane uses the
    // parameter.
    auto parameter = [&doc, device](const char *key, const char *name, const char *value) {
        QDomElement e = doc.createElement(QStringLiteral("variable"));
        e.setAttribute(QStringLiteral("key"), QLatin1String(key));
        e.setAttribute(QStringLiteral("type"), QStringLiteral("Integer"));
        doc.appendChild(e);
        auto v = std::make_shared<SVariable>();
        v->setDescription(e);
        v->setName(QLatin1String(name));
        v->setValue(QLatin1String(value));
        v->setComponent(device);
        return v;
    };
    auto queues = parameter("IP-QUEUE-NUM-PRIORITIES", "Queues", "3");
    auto unit = parameter("FRAGMENT-SIZE", "Fragment Size", "2048");
    SSDBatchExperimentPropertyTableContainer *batch = app->gui()->batchExperimentWidget();
    QVERIFY(batch);
    batch->addProperty({queues.get(), unit.get()});
    QCOMPARE(templ->batchExperiments().size(), 2);
    auto cell = [batch](int row) {
        return qobject_cast<SSDCustomTableCellWidget *>(batch->table()->cellWidget(row, 2));
    };
    // Two values here and three in the next row, with uneven blanks, should give six experiments.
    cell(0)->lineEdit()->setText(QStringLiteral("2, 4"));
    cell(1)->lineEdit()->setText(QStringLiteral("1000,1500 ,2000"));

    // Presses OK without changing the mode, which leaves the dialog at non-interactive. Any other
    // dialog is returned with the result it already has.
    SModalRunner::set([](QDialog *d) {
        if (auto *mode = qobject_cast<SBatchRunModeSelectorDialog *>(d))
            mode->okButton()->click();
        return d->result();
    });
    // The click only starts the series. The rest happens through events, which the wait below
    // keeps processing for up to 300000 ms, or five minutes.
    batch->runButton()->click();
    // Either the series is still going and the pane is locked, or it has already finished.
    QVERIFY(!batch->table()->isEnabled() || !app->isBatchExperimentRunning());
    // Each copy's run ends by itself; the series waits for each end.
    QTRY_VERIFY_WITH_TIMEOUT(!app->isBatchExperimentRunning(), 300000);
    SModalRunner::set({});
    // The texts are printed first, since the check that follows would only say that the list is
    // not empty.
    for (const KelioTest::ShownBox &box : m_boxes->boxes())
        qWarning("box: %s", qPrintable(box.text));
    QVERIFY(m_boxes->boxes().isEmpty());
    // The pane's own state: the window may hold the pane off while the last
    // copy is shown in its run.
    QVERIFY(batch->table()->isEnabledTo(batch));

    // Six copies, in order, each named and holding its own values.
    const QStringList expected{"2 1000", "2 1500", "2 2000", "4 1000", "4 1500", "4 2000"};
    // Copies are numbered from 1 and the expected values from 0: Experiment-4 has to hold the
    // entry at index 3, "4 1000".
    for (int n = 1; n <= 6; ++n) {
        const QString copy = work.filePath(QStringLiteral("BatchRun/Experiment-%1/Experiment-%1.config").arg(n));
        QFile file(copy);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(copy));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.contains(QStringLiteral("EXPERIMENT-NAME Experiment-%1\n").arg(n)), qPrintable(text));
        const QStringList values = expected.at(n - 1).split(QLatin1Char(' '));
        // Any amount of blank space may stand between key and value. The line end after it keeps a
        // 2 from matching a longer number such as 20.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("IP-QUEUE-NUM-PRIORITIES\\s+%1\\n").arg(values.at(0)))),
                 qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("FRAGMENT-SIZE\\s+%1\\n").arg(values.at(1)))),
                 qPrintable(text));
    }
    // Six combinations must leave six folders, with none for a seventh.
    QVERIFY(!QFileInfo::exists(work.filePath(QStringLiteral("BatchRun/Experiment-7"))));
    // The simulator ran them one after another, in that order.
    QFile standin(log);
    QVERIFY(standin.open(QIODevice::ReadOnly));
    const QString logText = QString::fromUtf8(standin.readAll());
    qsizetype at = 0;
    // Each search begins where the previous name was found, so a copy that ran too early is not
    // found and the check fails.
    for (int n = 1; n <= 6; ++n) {
        const qsizetype found = logText.indexOf(QStringLiteral("argv: Experiment-%1.config").arg(n), at);
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("Experiment-%1 did not run after the one before").arg(n)));
        at = found;
    }

    // The user's scenario: its file untouched, its values its own.
    QFile after(templatePath);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), originalBytes);
    QString now;
    QVERIFY(device->getVariable(QStringLiteral("IP-QUEUE-NUM-PRIORITIES"), 0, now));
    QCOMPARE(now, before);
    // This parameter existed on the device only through the batch row, so it must not be there at
    // all afterwards, not even with its old value.
    QVERIFY(!device->hasVariable(QStringLiteral("FRAGMENT-SIZE"), 0));
    QString name;
    // The copies carry names of their own, so the template's name is checked to still be the one
    // from its file.
    templ->configGlobal()->getVariable(QStringLiteral("EXPERIMENT-NAME"), 0, name);
    QCOMPARE(name, QStringLiteral("net"));
    QVERIFY(!templ->isModified());
    QVERIFY(!templ->guiStates()->isBatchRunning());

    // Takes a picture when there is a main window and the folder can be written to. It is no
    // check, and without the folder it is simply skipped.
    if (QWidget *window = BUFMainWindow::existingInstance()) {
        QDir().mkpath(QStringLiteral("/work/shots/h96"));
        if (QFileInfo(QStringLiteral("/work/shots/h96")).isWritable())
            window->grab().save(QStringLiteral("/work/shots/h96/batch-series-done.png"));
    }
    // The log lies in this test's temporary folder, which is removed on return, so later runs must
    // not be pointed at it.
    qunsetenv("KELIO_STANDIN_LOG");
}

// A modified template asks first (Cancel: nothing written, the pane stays
// usable); a later series empties the plain files of the folders it
// reuses and leaves other folders alone.
void TestBatchRunner::saveQuestionAndReusedFolders()
{
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("net.config"));
    QVERIFY(QFile::copy(QStringLiteral(KELIO_TEST_DATA_DIR "/Manager/data/batch/scenarios/demo/demo.config"), path));
    // QFile::copy() takes over the permissions of the source. Test data may be read-only, and the
    // copy has to be writable.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    SVisualizerApp *app = SVisualizerApp::instance();
    SFileMenuEventHandler::instance()->loadScenarioFile(path);
    S3DVisualizerScenario *templ = app->currentScenario();
    // Scenarios of earlier tests may still be open, so the path confirms that the current one is
    // the file just loaded.
    QVERIFY(templ && templ->fileName() == path);
    SNode3D *device = templ->nodes().value(0);
    QVERIFY(device);
    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("variable"));
    e.setAttribute(QStringLiteral("key"), QStringLiteral("IP-QUEUE-NUM-PRIORITIES"));
    e.setAttribute(QStringLiteral("type"), QStringLiteral("Integer"));
    doc.appendChild(e);
    // The pane gets a pointer to this local variable, so the series has to be over before the
    // function returns.
    SVariable queues;
    queues.setDescription(e);
    queues.setName(QStringLiteral("Queues"));
    queues.setValue(QStringLiteral("2"));
    queues.setComponent(device);
    SSDBatchExperimentPropertyTableContainer *batch = app->gui()->batchExperimentWidget();
    batch->addProperty({&queues});
    SModalRunner::set([](QDialog *d) {
        if (auto *mode = qobject_cast<SBatchRunModeSelectorDialog *>(d))
            mode->okButton()->click();
        return d->result();
    });

    // Marks the scenario as modified without changing it, which is enough to bring up the question
    // about saving.
    templ->setModified(true);
    QVERIFY(templ->isModified());
    m_boxes->clear();
    // Answers the next box with Cancel. Later boxes get the recorder's usual answer again.
    m_boxes->queueAnswer(QMessageBox::Cancel);
    batch->runButton()->click();
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().first().text,
             QStringLiteral("File [%1] is not saved.\nSaving is recommended before you continue.").arg(path));
    // The question comes before anything is created, so Cancel leaves no folder behind.
    QVERIFY(!QFileInfo::exists(work.filePath(QStringLiteral("BatchRun"))));
    QVERIFY(batch->table()->isEnabledTo(batch));
    // Without this the second start would ask again and the check for no boxes would fail.
    templ->setModified(false);

    // The row has the single value 2, so the series uses Experiment-1 and nothing else.
    // Experiment-9 stands for a folder left over from a longer series.
    QDir().mkpath(work.filePath(QStringLiteral("BatchRun/Experiment-1")));
    QDir().mkpath(work.filePath(QStringLiteral("BatchRun/Experiment-9")));
    for (const char *stray : {"BatchRun/stray.txt", "BatchRun/Experiment-1/stray.txt", "BatchRun/Experiment-9/kept.txt"}) {
        // Opening for writing is enough to create an empty file, which is closed at the end of
        // each round.
        QFile f(work.filePath(QLatin1String(stray)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    m_boxes->clear();
    batch->runButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!app->isBatchExperimentRunning(), 300000);
    SModalRunner::set({});
    QVERIFY(m_boxes->boxes().isEmpty());
    // Plain files directly in BatchRun and in the reused folder are gone, and the new copy takes
    // their place. The file in Experiment-9 must survive.
    QVERIFY(!QFileInfo::exists(work.filePath(QStringLiteral("BatchRun/stray.txt"))));
    QVERIFY(!QFileInfo::exists(work.filePath(QStringLiteral("BatchRun/Experiment-1/stray.txt"))));
    QVERIFY(QFileInfo::exists(work.filePath(QStringLiteral("BatchRun/Experiment-1/Experiment-1.config"))));
    QVERIFY(QFileInfo::exists(work.filePath(QStringLiteral("BatchRun/Experiment-9/kept.txt"))));
}

// Rows: how the first experiment's run fails; the warning that ends the
// series. Each ends after the first copy, with the pane usable again.
void TestBatchRunner::seriesEndsOnFailure_data()
{
    // failure selects how the start is made to fail. warning is compared with the beginning of the
    // box's text only, so the row ending in "(" leaves the reason open.
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("warning");
    QTest::newRow("port in use") << "port"
                                 << "Batch experiment mode is terminated because user did not select another port to "
                                    "run simulator";
    QTest::newRow("program missing") << "program"
                                     << "Batch experiment mode is terminated: Experiment-1 could not be started (";
    QTest::newRow("empty command") << "command"
                                   << "Batch experiment mode is terminated: Experiment-1 could not be started (no "
                                      "simulator command is configured).";
}

void TestBatchRunner::seriesEndsOnFailure()
{
    QFETCH(QString, failure);
    QFETCH(QString, warning);
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("net.config"));
    QVERIFY(QFile::copy(QStringLiteral(KELIO_TEST_DATA_DIR "/Manager/data/batch/scenarios/demo/demo.config"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    SVisualizerApp *app = SVisualizerApp::instance();
    SFileMenuEventHandler::instance()->loadScenarioFile(path);
    S3DVisualizerScenario *templ = app->currentScenario();
    QVERIFY(templ && templ->fileName() == path);
    SNode3D *device = templ->nodes().value(0);
    QVERIFY(device);
    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("variable"));
    e.setAttribute(QStringLiteral("key"), QStringLiteral("IP-QUEUE-NUM-PRIORITIES"));
    e.setAttribute(QStringLiteral("type"), QStringLiteral("Integer"));
    doc.appendChild(e);
    SVariable queues;
    queues.setDescription(e);
    queues.setName(QStringLiteral("Queues"));
    queues.setValue(QStringLiteral("2"));
    queues.setComponent(device);
    SSDBatchExperimentPropertyTableContainer *batch = app->gui()->batchExperimentWidget();
    batch->addProperty({&queues});
    // Two values make two experiments. This gives the check for a missing Experiment-2 its
    // meaning: the series could have gone on, but must not.
    qobject_cast<SSDCustomTableCellWidget *>(batch->table()->cellWidget(0, 2))->lineEdit()->setText(
        QStringLiteral("2, 4"));

    // The failure, put back whatever the verdict.
    SSocketHandler *server = SSocketHandler::instance();
    // Declared before the guard below and therefore destroyed after it, so the guard can still
    // close it.
    QTcpServer squatter;
    // The command templates are read from the installation at each launch:
    // a failing one goes into an installation that is the staged one but
    // for its templates.
    const QByteArray stage = qgetenv("KELIO_HOME");
    QTemporaryDir install;
    // Links everything in one folder into another, except the entry named by keep, which the
    // caller provides itself as a real folder or file.
    auto mirror = [](const QString &from, const QString &to, const QString &keep) {
        for (const QFileInfo &entry : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
            if (entry.fileName() != keep)
                QFile::link(entry.absoluteFilePath(), QDir(to).filePath(entry.fileName()));
    };
    // A failing QVERIFY returns from the function at once, so the undoing sits in a destructor,
    // where it runs on that path as well.
    struct Restore
    {
        std::function<void()> undo;
        ~Restore() { undo(); }
    } restore{[&] {
        squatter.close();
        server->setPortErrorHandler({});
        qputenv("KELIO_HOME", stage);
        SModalRunner::set({});
    }};
    if (failure == QLatin1String("port")) {
        // Another program holds the port, and the port dialog is closed
        // without another one.
        const QSettings prefs(QDir::home().filePath(QStringLiteral(".kelioUserDir/kelio_5_1/preferences.ini")),
                              QSettings::IniFormat);
        // The visualizer's own server has to let go of the port first, or the squatter could not
        // listen on it.
        server->close();
        QVERIFY(squatter.listen(QHostAddress::LocalHost, quint16(prefs.value(QStringLiteral("play_mode/port")).toInt())));
        // A handler that does nothing acts like a user who closes the port dialog without choosing
        // another port.
        server->setPortErrorHandler([](int) {});
    } else {
        const QString home = QFile::decodeName(stage);
        // These two folders are real ones, not links, so that exec.xml can be written here without
        // touching the staged installation.
        QVERIFY(QDir(install.path()).mkpath(QStringLiteral("gui/settings")));
        // Three levels are linked, each without the one entry that leads on to exec.xml: first
        // gui, then settings, then the file itself.
        mirror(home, install.path(), QStringLiteral("gui"));
        mirror(home + QStringLiteral("/gui"), install.filePath(QStringLiteral("gui")), QStringLiteral("settings"));
        mirror(home + QStringLiteral("/gui/settings"), install.filePath(QStringLiteral("gui/settings")),
               QStringLiteral("exec.xml"));
        QFile xml(install.filePath(QStringLiteral("gui/settings/exec.xml")));
        QVERIFY(xml.open(QIODevice::WriteOnly));
        // The first variant has a command line whose program cannot be started, the second an
        // element without any command text. The two end in different warnings.
        if (failure == QLatin1String("program"))
            xml.write("<execution><command type=\"local\" name=\"Normal\" win_command=\"no-such-simulator\">"
                      "{$PRODUCT_HOME}/bin/{$SIM_EXEC} {$CONFIG_FILE} {$SIMULATION_MODE} {$INTERACTIVE_OPTIONS}"
                      "</command></execution>");
        else
            xml.write("<execution><command type=\"local\" name=\"Normal\" win_command=\"kelio\"/></execution>");
        // Closed before the series starts, so that the launch reads the complete file.
        xml.close();
        qputenv("KELIO_HOME", QFile::encodeName(install.path()));
    }

    SModalRunner::set([](QDialog *d) {
        if (auto *mode = qobject_cast<SBatchRunModeSelectorDialog *>(d))
            mode->okButton()->click();
        return d->result();
    });
    m_boxes->clear();
    batch->runButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!app->isBatchExperimentRunning(), 300000);
    // Exactly one box: the warning that ends the series must not be joined by a second message
    // about the same failure.
    QCOMPARE(m_boxes->boxes().size(), 1);
    QVERIFY2(m_boxes->boxes().first().text.startsWith(warning), qPrintable(m_boxes->boxes().first().text));
    QVERIFY(batch->table()->isEnabledTo(batch));
    QVERIFY(!templ->guiStates()->isBatchRunning());
    // The first copy is written before its launch fails, so it stays on disk, while no folder is
    // made for the second.
    QVERIFY(QFileInfo::exists(work.filePath(QStringLiteral("BatchRun/Experiment-1/Experiment-1.config"))));
    QVERIFY(!QFileInfo::exists(work.filePath(QStringLiteral("BatchRun/Experiment-2"))));
}

// Rows: interactive or not, whether the chooser is cancelled; then whether
// a run started and records reached the file.
void TestBatchRunner::recordDialog_data()
{
    // The third row leaves the mode at non-interactive, since the run must not start there
    // whatever the mode.
    QTest::addColumn<bool>("interactive");
    QTest::addColumn<bool>("chooserCancelled");
    QTest::newRow("non-interactive") << false << false;
    QTest::newRow("interactive") << true << false;
    QTest::newRow("chooser cancelled") << false << true;
}

void TestBatchRunner::recordDialog()
{
    QFETCH(bool, interactive);
    QFETCH(bool, chooserCancelled);
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("net.config"));
    QVERIFY(QFile::copy(QStringLiteral(KELIO_TEST_DATA_DIR "/Manager/data/batch/scenarios/demo/demo.config"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    SVisualizerApp *app = SVisualizerApp::instance();
    SFileMenuEventHandler::instance()->loadScenarioFile(path);
    S3DVisualizerScenario *scenario = app->currentScenario();
    QVERIFY(scenario && scenario->fileName() == path);

    QString suggested;
    const QString record = work.filePath(QStringLiteral("chosen.ani"));
    // Answers the file chooser without showing it and keeps the path it was offered. A cancelled
    // chooser gets no paths.
    BUFDialogSeam::setAnswerer([&](const BUFDialogSeam::Request &request) {
        suggested = request.folder;
        BUFDialogSeam::Answer answer;
        answer.accepted = !chooserCancelled;
        if (!chooserCancelled)
            answer.paths = {record};
        return answer;
    });
    // Picks the mode and presses OK in the record dialog. Another kind of dialog is rejected, so
    // no run would start and the later checks would fail.
    SModalRunner::set([&](QDialog *d) {
        auto *dialog = qobject_cast<SSDRecordAnimationTraceDialog *>(d);
        if (!dialog)
            return int(QDialog::Rejected);
        (interactive ? dialog->interactiveRadioButton() : dialog->nonInteractiveRadioButton())->setChecked(true);
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        return dialog->result();
    });
    // Both hooks must be in place before this call and are removed right after it, because they
    // refer to local variables of this test.
    SAnimationTBEventHandler::instance()->recordTraceFile();
    SModalRunner::set({});
    BUFDialogSeam::setAnswerer({});
    // The suggestion is the scenario's own path with .ani in place of .config.
    QCOMPARE(suggested, work.filePath(QStringLiteral("net.ani")));
    SEventProcessor *p = scenario->eventProcessor();
    if (chooserCancelled) {
        // Both conditions are needed: nothing is running now, and nothing has run and ended in the
        // meantime either.
        QVERIFY(!p->hasSimulatorRunning() && !p->simulatorsAllExited());
        QVERIFY(!QFileInfo::exists(record));
        return;
    }
    // An interactive run waits for the user, so without this call it would not end and the wait
    // below would run out.
    if (interactive) {
        // The user plays it through.
        app->slotPlayNonStepMode();
    }
    QTRY_VERIFY_WITH_TIMEOUT(p->simulatorsAllExited(), 300000);
    // The file may be filled a little after the simulator has exited, so it gets a wait of its
    // own. A new QFileInfo is made on each try, because an existing one may keep an old size.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(record).size() > 0, 60000);
    // The mode stays with the scenario after the run: 0 for interactive, 1 for non-interactive.
    QCOMPARE(scenario->guiStates()->interactionMode(), interactive ? 0 : 1);
}

QTEST_MAIN(TestBatchRunner)
#include "tst_batchrunner.moc"
