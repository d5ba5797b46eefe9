// The Run Settings dialog over exec.ini, the Preferences dialog over
// preferences.ini, and the port error dialog that leads to it.

#include "support/TestSupport.h"

#include "Framework/BUFDialogSeam.h"
#include "Visualizer/SimLink/SAnimationTBEventHandler.h"
#include "Visualizer/SimLink/SSocketHandler.h"
#include "Wizards/SPreferencesDialog.h"
#include "Wizards/SRunSettings.h"
#include "ui_SPreferencesDialog.h"
#include "ui_SRunSettings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// Each test writes the ini files and exec.xml it needs into fresh temporary folders, opens a
// dialog modally, works on it from a queued lambda and then reads the ini file back. Server,
// recorder and handlers outlive a single test, so cleanup has to reset them.
class TestRunSettingsDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    // Stands in for the installation folder. It starts empty, so a test that needs exec.xml writes
    // it first.
    std::unique_ptr<QTemporaryDir> m_install;

    // Returns a path in the per-user folder of the temporary home; the file need not exist.
    QString userFile(const char *name) const
    {
        return QDir(m_home->path()).filePath(QStringLiteral(".kelioUserDir/kelio_5_1/") + QLatin1String(name));
    }

    // Call it before making the dialog, so that the file is there whenever the dialog reads it.
    void writeExecXml(const QByteArray &xml)
    {
        QDir(m_install->path()).mkpath(QStringLiteral("gui/settings"));
        QFile f(m_install->filePath(QStringLiteral("gui/settings/exec.xml")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(xml);
    }

    // Runs a modal call, doing the given work on the dialog once its loop
    // runs; the work must close the dialog.
    static void whileModal(const std::function<void()> &work, const std::function<void()> &modalCall)
    {
        // A zero timer fires only when an event loop runs, which here is the one that the modal
        // call starts. The work may capture the caller's locals by reference, because the modal
        // call returns before they go out of scope.
        QTimer::singleShot(0, qApp, work);
        modalCall();
    }

private slots:
    void init()
    {
        m_home = std::make_unique<KelioTest::TemporaryHome>();
        m_install = std::make_unique<QTemporaryDir>();
        qputenv("KELIO_HOME", QFile::encodeName(m_install->path()));
    }

    void cleanup()
    {
        // The recorder and the port handler are lambdas that hold references to a finished test's
        // locals, so they are taken out before anything can call them again.
        SAnimationTBEventHandler::setRecorder({});
        // Asks for an existing server only, so that tests which never used one do not create it
        // here. Closing it frees the port for the next test.
        if (SSocketHandler *server = SSocketHandler::existingInstance()) {
            server->setPortErrorHandler({});
            server->close();
        }
        m_home.reset();
        m_install.reset();
    }

    // ---- Run Settings ----

    void shownStates_data()
    {
        QTest::addColumn<QByteArray>("execXml");
        QTest::addColumn<QVariantMap>("ini");
        QTest::addColumn<QString>("action");
        // bootstrap+run visible, local frame, remote frame, local host file, restore defaults
        QTest::addColumn<QList<bool>>("expected");
        const QByteArray option = "<x><command>a</command><option id=\"ports_socket\"/></x>";
        const QByteArray none = "<x><command>a</command></x>";
        const QByteArray otherOption = "<x><option id=\"other\"/></x>";
        // Bootstrap box and run button depend on the option with the id ports_socket alone; a
        // different option id counts as none.
        QTest::newRow("option shows both") << option << QVariantMap{} << "" << QList<bool>{true, true, false, false, false};
        QTest::newRow("no option hides both") << none << QVariantMap{} << "" << QList<bool>{false, true, false, false, false};
        QTest::newRow("another option hides both") << otherOption << QVariantMap{} << "" << QList<bool>{false, true, false, false, false};
        // Remote values saved while local mode is in force leave Restore Defaults disabled; the
        // rows after it show local values enabling it.
        QTest::newRow("remote settings alone keep defaults")
            << none << QVariantMap{{"remote/number_of_processors", 7}, {"remote/login_host", "a@b"}} << ""
            << QList<bool>{false, true, false, false, false};
        QTest::newRow("saved distributed")
            << none << QVariantMap{{"local/distributed_mode", "Distributed"}} << ""
            << QList<bool>{false, true, false, true, true};
        QTest::newRow("saved remote") << none << QVariantMap{{"local/local_mode", false}} << ""
                                      << QList<bool>{false, false, true, false, true};
        QTest::newRow("choose remote") << none << QVariantMap{} << "remote" << QList<bool>{false, false, true, false, true};
        // Restore Defaults stays enabled although the choice is back at local, so it follows the
        // clicks and not a comparison with the defaults.
        QTest::newRow("remote, then local again") << none << QVariantMap{} << "remote,local"
                                                  << QList<bool>{false, true, false, false, true};
        QTest::newRow("tick distributed") << none << QVariantMap{} << "distributed" << QList<bool>{false, true, false, true, true};
        // Mirrors the saved case above: changing the remote count leaves Restore Defaults
        // disabled, while the local count in the next row enables it.
        QTest::newRow("remote count alone") << none << QVariantMap{} << "remoteCount" << QList<bool>{false, true, false, false, false};
        QTest::newRow("local count") << none << QVariantMap{} << "localCount" << QList<bool>{false, true, false, false, true};
        QTest::newRow("restore defaults") << none << QVariantMap{{"local/local_mode", false}, {"local/distributed_mode", "Distributed"}}
                                          << "restore" << QList<bool>{false, true, false, false, false};
        // A broken exec.xml still loads the saved settings (and says why
        // in the error log).
        QTest::newRow("malformed exec.xml loads exec.ini")
            << QByteArray("<x><command>") << QVariantMap{{"local/local_mode", false}} << ""
            << QList<bool>{true, false, true, false, true};
        // "maybe" is no truth value and "many" no number, so both fall back to the defaults, and
        // the state equals that of an empty exec.ini.
        QTest::newRow("wrong type takes the default")
            << none << QVariantMap{{"local/local_mode", "maybe"}, {"local/number_of_processors", "many"}} << ""
            << QList<bool>{false, true, false, false, false};
    }

    void shownStates()
    {
        QFETCH(QByteArray, execXml);
        QFETCH(QVariantMap, ini);
        QFETCH(QString, action);
        QFETCH(QList<bool>, expected);
        writeExecXml(execXml);
        {
            // The inner block matters: QSettings writes to disk at the latest when it is
            // destroyed, and that must happen before the dialog reads the file.
            QSettings settings(userFile("exec.ini"), QSettings::IniFormat);
            for (auto it = ini.cbegin(); it != ini.cend(); ++it)
                settings.setValue(it.key(), it.value());
        }
        SRunSettings dialog;
        Ui::SRunSettings *ui = dialog.form();
        QList<bool> seen;
        whileModal(
            [&] {
                // Steps run from left to right, so "remote,local" clicks remote and then local. An
                // empty action is split into no steps at all.
                for (const QString &step : action.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                    if (step == QLatin1String("remote"))
                        ui->radioButton_remote->click();
                    else if (step == QLatin1String("local"))
                        ui->radioButton_local->click();
                    else if (step == QLatin1String("distributed"))
                        ui->checkBox_localRunMode->click();
                    else if (step == QLatin1String("remoteCount"))
                        ui->spinBox_remoteNumProcessors->setValue(5);
                    else if (step == QLatin1String("localCount"))
                        ui->spinBox_localNumProcessors->setValue(5);
                    else if (step == QLatin1String("restore"))
                        QMetaObject::invokeMethod(&dialog, "on_pushButton_restoreDefaults_released");
                }
                // isVisibleTo tells whether the box would show if the dialog did, so the answer
                // does not depend on the window being on screen. isEnabled also takes the parents
                // into account: a field in a disabled frame counts as disabled.
                seen = {ui->groupBox_bootstrap->isVisibleTo(&dialog), ui->frame_local->isEnabled(),
                        ui->frame_remote->isEnabled(), ui->lineEdit_localHostFile->isEnabled(),
                        ui->pushButton_restoreDefaults->isEnabled()};
                // The run button must follow the bootstrap box, and the browse button the host
                // file field, in every row.
                QCOMPARE(ui->pushButton_rumSimulation->isVisibleTo(&dialog), seen.at(0));
                QCOMPARE(ui->pushButton_browse->isEnabled(), seen.at(3));
                // Ends the modal loop. Slots are invoked by name through the meta-object, so the
                // string has to match the slot exactly; a wrong name is found only at run time.
                QMetaObject::invokeMethod(&dialog, "on_pushButton_cancel_released");
            },
            [&] { dialog.updateWidgetStates(); });
        // Compared after the dialog has closed, so that a mismatch ends the test function and not
        // just the lambda.
        QCOMPARE(seen, expected);
    }

    void okWritesElevenKeysAsTyped()
    {
        writeExecXml("<x/>");
        SRunSettings dialog;
        Ui::SRunSettings *ui = dialog.form();
        whileModal(
            [&] {
                ui->spinBox_localNumProcessors->setValue(3);
                // click() does nothing on a disabled widget, so this comes before the switch to
                // remote, which disables the local frame.
                ui->checkBox_localRunMode->click();
                ui->radioButton_remote->click();
                // The blanks at either end are there on purpose: the text must be saved untrimmed.
                ui->lineEdit_localHostFile->setText(QStringLiteral(" my hosts "));
                ui->lineEdit_remoteLoginHost->setText(QStringLiteral(" me@sim.example.net"));
                ui->spinBox_remoteNumProcessors->setValue(8);
                ui->lineEdit_remoteBorvaleHome->setText(QStringLiteral("~/sim "));
                ui->lineEdit_remoteHostFile->setText(QStringLiteral("r.txt"));
                ui->checkBox_socketPorts->click();
                ui->lineEdit_socketPorts->setText(QStringLiteral(" 5000 5001 "));
                QMetaObject::invokeMethod(&dialog, "on_pushButton_ok_released");
            },
            [&] { dialog.updateWidgetStates(); });
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QSettings ini(userFile("exec.ini"), QSettings::IniFormat);
        // Both sides are saved whichever mode is chosen: local_mode is false, yet the local count
        // 3 and host file are kept. Values are compared as text, so a flag reads "true" or
        // "false". The two distributed_mode keys are independent, here Distributed and Normal.
        const QMap<QString, QString> expected{
            {"local/local_mode", "false"},          {"local/number_of_processors", "3"},
            {"local/distributed_mode", "Distributed"}, {"local/host_file", " my hosts "},
            {"remote/login_host", " me@sim.example.net"}, {"remote/number_of_processors", "8"},
            {"remote/product_home", "~/sim "},      {"remote/distributed_mode", "Normal"},
            {"remote/host_file", "r.txt"},          {"option/socket_ports_checked", "true"},
            {"option/socket_ports", " 5000 5001 "},
        };
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(ini.value(it.key()).toString(), it.value());
        // The next opening shows what was saved.
        SRunSettings again;
        QCOMPARE(again.form()->lineEdit_localHostFile->text(), QStringLiteral(" my hosts "));
        QVERIFY(again.form()->radioButton_remote->isChecked());
    }

    void cancelAfterRestoreWritesNothing()
    {
        writeExecXml("<x/>");
        {
            // One key only, and not at its default of 1, so that both a changed value and an added
            // key would show up at the end.
            QSettings ini(userFile("exec.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("local/number_of_processors"), 6);
        }
        SRunSettings dialog;
        whileModal(
            [&] {
                QMetaObject::invokeMethod(&dialog, "on_pushButton_restoreDefaults_released");
                // Restoring changes the form at once, but the file is not touched until the dialog
                // is accepted.
                QCOMPARE(dialog.form()->spinBox_localNumProcessors->value(), 1);
                QMetaObject::invokeMethod(&dialog, "on_pushButton_cancel_released");
            },
            [&] { dialog.updateWidgetStates(); });
        QSettings ini(userFile("exec.ini"), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("local/number_of_processors")).toInt(), 6);
        // OK writes all eleven keys, so the absence of this one shows that Cancel saved nothing.
        QVERIFY(!ini.contains(QStringLiteral("local/local_mode")));
    }

    void runSimulationSavesClosesAndStartsARun()
    {
        // The option is needed for the run button to be visible, because the test presses it with
        // the mouse.
        writeExecXml("<x><option id=\"ports_socket\"/></x>");
        QStringList operations;
        // Notes the name of each reported operation. The list is captured by reference, which is
        // why cleanup removes the recorder.
        SAnimationTBEventHandler::setRecorder([&](const QString &operation, int) { operations.append(operation); });
        SRunSettings dialog;
        whileModal(
            [&] {
                dialog.form()->lineEdit_socketPorts->setText(QStringLiteral("7000"));
                QTest::mouseClick(dialog.form()->pushButton_rumSimulation, Qt::LeftButton);
            },
            [&] { dialog.updateWidgetStates(); });
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QSettings ini(userFile("exec.ini"), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("option/socket_ports")).toString(), QStringLiteral("7000"));
        // The run starts once the dialog's loop has returned.
        QTRY_COMPARE(operations, QStringList{QStringLiteral("startLiveRun")});
    }

    void browsePutsTheChosenHostFile()
    {
        writeExecXml("<x/>");
        QString folder;
        // Answers the file request in place of a user and keeps the folder that the dialog asked
        // to start in.
        BUFDialogSeam::setAnswerer([&](const BUFDialogSeam::Request &request) {
            folder = request.folder;
            BUFDialogSeam::Answer answer;
            answer.accepted = true;
            answer.paths = {QStringLiteral("/data/hosts.txt")};
            return answer;
        });
        SRunSettings dialog;
        // Dialog and test share a thread, so the slot is called directly and has finished when
        // this returns.
        QMetaObject::invokeMethod(&dialog, "on_pushButton_browse_released");
        // Removed at once, since the lambda refers to this test's locals.
        BUFDialogSeam::setAnswerer({});
        // With an empty host file field, browsing starts in the home folder.
        QCOMPARE(folder, QDir::homePath());
        QCOMPARE(dialog.form()->lineEdit_localHostFile->text(), QStringLiteral("/data/hosts.txt"));
    }

    // ---- Preferences ----

    void preferencesDefaultsAndOk()
    {
        {
            QSettings ini(userFile("preferences.ini"), QSettings::IniFormat);
            // Not a number, so the dialog must show the default 1.0 below instead of 0.
            ini.setValue(QStringLiteral("terrain/standard_deviation_multiplier"), QStringLiteral("lots"));
        }
        SPreferencesDialog dialog;
        Ui::SPreferencesDialog *ui = dialog.form();
        QTcpServer probe;
        // Without a port given, listen() takes a free one. The probe is closed again so that the
        // server can bind that port when OK is clicked.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const int freePort = probe.serverPort();
        probe.close();
        whileModal(
            [&] {
                // These checks run before the form is changed, so they see the defaults used when
                // a key is missing or unreadable.
                QVERIFY(ui->radioButton_defaultEditor->isChecked());
                QCOMPARE(ui->radioButton_defaultEditor->text(), QStringLiteral("Kelio File Editor"));
                QCOMPARE(ui->lineEdit_externalEditor->text(), QString());
                QCOMPARE(ui->spinBox_tcpPort->value(), 4000);
                QVERIFY(ui->checkBox_enableTerrainCorrection->isChecked());
                QCOMPARE(ui->doubleSpinBox_stdDeviationMultiplier->value(), 1.0);
                QVERIFY(!ui->checkBox_enableHoverWhenAnimating->isChecked());
                ui->spinBox_tcpPort->setValue(freePort);
                ui->radioButton_externalEditor->click();
                ui->lineEdit_externalEditor->setText(QStringLiteral("/usr/bin/my editor"));
                ui->doubleSpinBox_stdDeviationMultiplier->setValue(2.5);
                QMetaObject::invokeMethod(&dialog, "on_pushButton_ok_released");
            },
            [&] { dialog.readPreferences(); });
        QSettings ini(userFile("preferences.ini"), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("file_editor/use_external")).toString(), QStringLiteral("true"));
        QCOMPARE(ini.value(QStringLiteral("file_editor/external_editor")).toString(), QStringLiteral("/usr/bin/my editor"));
        QCOMPARE(ini.value(QStringLiteral("play_mode/port")).toInt(), freePort);
        QCOMPARE(ini.value(QStringLiteral("terrain/enable_terrain_correction")).toString(), QStringLiteral("true"));
        QCOMPARE(ini.value(QStringLiteral("terrain/standard_deviation_multiplier")).toDouble(), 2.5);
        QCOMPARE(ini.value(QStringLiteral("view/enable_hover_when_ani")).toString(), QStringLiteral("false"));
        // OK restarted the server on the saved port.
        QVERIFY(SSocketHandler::existingInstance());
        QVERIFY(SSocketHandler::existingInstance()->isListening());
        // serverPort() gives a quint16, and QCOMPARE wants both sides of one type, hence the cast.
        QCOMPARE(int(SSocketHandler::existingInstance()->serverPort()), freePort);
    }

    void preferencesCancelAfterRestoreWritesNothing()
    {
        {
            QSettings ini(userFile("preferences.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("play_mode/port"), 4321);
        }
        SPreferencesDialog dialog;
        whileModal(
            [&] {
                QCOMPARE(dialog.form()->spinBox_tcpPort->value(), 4321);
                QMetaObject::invokeMethod(&dialog, "on_pushButton_setToDefaults_released");
                QCOMPARE(dialog.form()->spinBox_tcpPort->value(), 4000);
                QMetaObject::invokeMethod(&dialog, "on_pushButton_cancel_released");
            },
            [&] { dialog.showPage(QStringLiteral("Port")); });
        // showPage picks the tab before its loop starts, and the choice still holds after Cancel.
        QCOMPARE(dialog.form()->tabWidget->currentWidget(), dialog.form()->tab_2);
        QSettings ini(userFile("preferences.ini"), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("play_mode/port")).toInt(), 4321);
        // Only the key written above is left, so Cancel added none of the defaults it had shown.
        QCOMPARE(ini.allKeys().size(), 1);
    }

    // ---- Port error ----

    void heldPortLeadsToPreferencesAndAnotherPort()
    {
        // Keeps listening until the test ends, so that the server cannot get this port at any
        // time.
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost));
        QTcpServer probe;
        // Taken while the holder is listening, so the two port numbers are sure to differ.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const int freePort = probe.serverPort();
        probe.close();
        {
            QSettings ini(userFile("preferences.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("play_mode/port"), holder.serverPort());
        }
        SSocketHandler *server = SSocketHandler::instance();
        // The server may still be listening from elsewhere; closing it makes startServer try the
        // saved port anew.
        server->close();
        QString message;
        QString tab;
        // Runs inside startServer once the port is refused. Two modal loops nest from here:
        // setPort runs the error dialog, and its port button opens Preferences within that.
        server->setPortErrorHandler([&](int port) {
            SPortError error;
            QTimer::singleShot(0, qApp, [&] {
                message = error.message();
                // Has to be queued before the port button's slot is invoked, because that call
                // returns only after Preferences has closed. The timer then fires in the
                // Preferences loop.
                QTimer::singleShot(0, qApp, [&] {
                    // Preferences is created inside the error dialog's slot, so the test has no
                    // pointer to it and finds it as the topmost modal window.
                    auto *preferences = qobject_cast<SPreferencesDialog *>(QApplication::activeModalWidget());
                    QVERIFY(preferences);
                    tab = preferences->form()->tabWidget->tabText(preferences->form()->tabWidget->currentIndex());
                    preferences->form()->spinBox_tcpPort->setValue(freePort);
                    QMetaObject::invokeMethod(preferences, "on_pushButton_ok_released");
                });
                QMetaObject::invokeMethod(&error, "on_pushButton_port_released");
            });
            // Comes last, as it blocks until the error dialog closes; the timer above is already
            // waiting for its loop.
            error.setPort(port);
        });
        // False reports the failed attempt on the held port, even though by then OK in Preferences
        // has started the server on the free one, as the last checks show.
        QVERIFY(!server->startServer(false));
        QCOMPARE(message, SPortError::messageFor(holder.serverPort()));
        QVERIFY(message.startsWith(QStringLiteral("Unable to open port %1.").arg(holder.serverPort())));
        QCOMPARE(message.count(QStringLiteral("Kelio")), 2);
        QCOMPARE(tab, QStringLiteral("Port"));
        QVERIFY(server->isListening());
        QCOMPARE(int(server->serverPort()), freePort);
    }
};

QTEST_MAIN(TestRunSettingsDialog)
#include "tst_runsettingsdialog.moc"
