#pragma once

#include <QDialog>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class QLabel;

// The run settings: the command templates of "exec.xml" imported into the
// per-user "exec.ini", and the simulator command line built from them.
class SRunSettings : public QObject
{
    Q_OBJECT
public:
    explicit SRunSettings(QObject *parent = nullptr);
    ~SRunSettings() override;

    // Copies the templates of exec.xml into exec.ini; false when exec.xml
    // cannot be read or is not well-formed.
    bool importTemplates();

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
