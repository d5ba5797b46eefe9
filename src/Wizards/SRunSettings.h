#pragma once

#include <QDialog>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class QDomDocument;
class QFile;
class QLabel;
class S3DVisualizerScenario;

namespace Ui {
class SRunSettings;
}

// The Run Settings dialog over the per-user "exec.ini", and the command line
// built from it: the command templates of "exec.xml" imported into
// "exec.ini", filled in for the chosen kind of run.
class SRunSettings : public QDialog
{
    Q_OBJECT
public:
    explicit SRunSettings(S3DVisualizerScenario *scenario = nullptr, QWidget *parent = nullptr);
    ~SRunSettings() override;

    Ui::SRunSettings *form() const { return m_ui; }

    // Copies the templates of exec.xml into exec.ini; false when exec.xml
    // cannot be read or is not well-formed (importError says why).
    bool importTemplates();
    QString importError() const { return m_importError; }
    // Whether the last import found the "ports_socket" option.
    bool hasPortsSocketOption() const { return m_portsSocketOption; }

    // Imports the templates, then loads exec.ini into the widgets.
    void readSettings();
    // Writes the eleven user keys of exec.ini from the widgets, as typed.
    bool saveSettings();
    // Refreshes from the files, sets the enable states and shows the dialog
    // modally.
    void updateWidgetStates();
    void updateHostFileWidgets();

    // The program first, then its arguments; empty when the chosen template
    // is empty.
    QStringList buildCommand(const QString &configFileName, const QString &host, const QString &port,
                             const QString &simulationMode) const;
    bool isSocketPortsChecked() const;

    // The template scanner: false at the end of the template, else true with
    // the next token (possibly empty) and the last placeholder it used.
    static bool nextCommandToken(QString &token, const QString &format, int &position,
                                 const QMap<QString, QString> &placeholders, QString &lastPlaceholder);

    static QString execXmlPath();
    static QString execIniPath();
    static const QString &sampleLogin();
    QFile *execXmlFile();

signals:
    void runSimulation();

private slots:
    void on_pushButton_browse_released();
    void on_pushButton_ok_released();
    void on_pushButton_cancel_released();
    void on_pushButton_rumSimulation_released();
    void on_pushButton_restoreDefaults_released();
    void on_radioButton_remote_toggled(bool checked);
    void on_checkBox_localRunMode_toggled(bool checked);
    void on_checkBox_remoteRunMode_toggled(bool checked);
    void slotNumofprocessorsChanged();

private:
    Ui::SRunSettings *m_ui;
    S3DVisualizerScenario *m_scenario;
    QFile *m_execXmlFile = nullptr;
    QDomDocument *m_execXml = nullptr;
    QString m_importError;
    bool m_portsSocketOption = false;
};

// Shown when the animation server cannot listen on its port.
class SPortError : public QDialog
{
    Q_OBJECT
public:
    SPortError();
    // Puts the message for the port into the dialog and shows it modally.
    void setPort(int port);
    static QString messageFor(int port);
    // Builds, shows and destroys the dialog for one failed attempt.
    static void showFor(int port);
    QString message() const;

private slots:
    void on_pushButton_port_released();
    void on_pushButton_close_released();

private:
    QLabel *m_label;
};
