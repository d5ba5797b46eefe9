/*
 * Keeps the run settings in the per-user exec.ini and turns them into the argument list that
 * starts a simulation. Opening or refreshing the dialog first copies the command templates of
 * exec.xml into exec.ini, then loads the user's keys from that file into the widgets; saving
 * writes the widgets back. buildCommand works from exec.ini alone, so edits in the dialog count
 * only once saveSettings has run. It picks the template for the saved kind of run, cuts it into
 * tokens with nextCommandToken and fills in the placeholders. The second dialog, SPortError,
 * stands apart and reports a port that could not be opened.
 */
#include "Wizards/SRunSettings.h"

#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"
#include "Framework/BUFDialogSeam.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Framework/BUFMainWindow.h"
#include "Visualizer/SimLink/SAnimationTBEventHandler.h"
#include "Wizards/SPreferencesDialog.h"
#include "ui_SRunSettings.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QSignalBlocker>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

// setupUi connects the on_<widget>_<signal> slots by name, so those already run while readSettings
// fills the widgets. The processor count slot does not follow that naming and is connected by
// hand, after the first load, so that load does not trigger it.
SRunSettings::SRunSettings(S3DVisualizerScenario *scenario, QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::SRunSettings)
    , m_scenario(scenario)
{
    m_ui->setupUi(this);
    readSettings();
    setWindowIcon(QIcon(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png")));
    resize(100, 100);
    connect(m_ui->spinBox_localNumProcessors, &QSpinBox::valueChanged, this, &SRunSettings::slotNumofprocessorsChanged);
}

SRunSettings::~SRunSettings()
{
    // Nothing connected to this dialog hears from it while it is torn down.
    blockSignals(true);
    // The XML document and its file have no Qt parent, so they are deleted here; both may still be
    // null, which delete accepts. Deleting m_ui frees only the struct of pointers, as the widgets
    // are children of the dialog.
    delete m_execXml;
    delete m_execXmlFile;
    delete m_ui;
}

QFile *SRunSettings::execXmlFile()
{
    // The file object is made on first use and then kept for the dialog's lifetime; the dialog
    // owns it, so callers must not delete it.
    if (!m_execXmlFile)
        m_execXmlFile = new QFile(execXmlPath());
    return m_execXmlFile;
}

const QString &SRunSettings::sampleLogin()
{
    static const QString login = QStringLiteral("user@server");
    return login;
}

QString SRunSettings::execXmlPath()
{
    return qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/settings/exec.xml");
}

QString SRunSettings::execIniPath()
{
    return BorvaleManagerApp::userFilePath(QStringLiteral("exec.ini"));
}

// Each command element becomes three keys under "type/name/" in exec.ini. Values from an earlier
// import are overwritten, while the user's own keys, such as local/host_file, have other names and
// stay. A file that cannot be opened or parsed makes it return before exec.ini is touched.
bool SRunSettings::importTemplates()
{
    m_importError.clear();
    // Reset before anything can fail, so after a failed import the option counts as absent rather
    // than keeping its earlier state.
    m_portsSocketOption = false;
    QFile *file = execXmlFile();
    // The path is set again on each import, so a KELIO_HOME changed since the last one takes
    // effect. QFile must not be renamed while open, which holds here because the file is closed
    // after every parse.
    file->setFileName(execXmlPath());
    if (!file->open(QIODevice::ReadOnly)) {
        m_importError = QStringLiteral("Cannot read the command templates %1: %2").arg(file->fileName(), file->errorString());
        return false;
    }
    if (!m_execXml)
        m_execXml = new QDomDocument;
    QString message;
    int line = 0;
    int column = 0;
    const bool parsed = m_execXml->setContent(file, &message, &line, &column);
    file->close();
    if (!parsed) {
        m_importError = QStringLiteral("The command templates %1 are not well-formed XML (line %2, column %3): %4")
                            .arg(file->fileName(), QString::number(line), QString::number(column), message);
        return false;
    }
    QSettings ini(execIniPath(), QSettings::IniFormat);
    const QDomNodeList commands = m_execXml->elementsByTagName(QStringLiteral("command"));
    for (int i = 0; i < commands.size(); ++i) {
        const QDomElement e = commands.at(i).toElement();
        // Missing attributes take defaults: a command with neither type nor name is stored under
        // "local/Normal/", the template buildCommand looks up for a plain local run.
        const QString type = e.attribute(QStringLiteral("type"), QStringLiteral("local"));
        const QString name = e.attribute(QStringLiteral("name"), QStringLiteral("Normal"));
        const QString prefix = type + QLatin1Char('/') + name + QLatin1Char('/');
        ini.setValue(prefix + QStringLiteral("format"), e.text().trimmed());
        ini.setValue(prefix + QStringLiteral("win_command"), e.attribute(QStringLiteral("win_command")));
        ini.setValue(prefix + QStringLiteral("unix_command"), e.attribute(QStringLiteral("unix_command")));
    }
    // Writes the templates to disk now rather than when the QSettings object is destroyed.
    ini.sync();
    const QDomNodeList options = m_execXml->elementsByTagName(QStringLiteral("option"));
    for (int i = 0; i < options.size(); ++i) {
        if (options.at(i).toElement().attribute(QStringLiteral("id")) == QLatin1String("ports_socket"))
            m_portsSocketOption = true;
    }
    return true;
}

namespace {

// An INI value that is not of its type takes its default.
int runSettingsInt(const QSettings &ini, const QString &key, int fallback)
{
    // toInt reports through ok whether the text was a number: "4" gives 4, while "four" gives the
    // fallback instead of the 0 that toInt returns. The range is not checked here.
    bool ok = false;
    const int value = ini.value(key, fallback).toInt(&ok);
    return ok ? value : fallback;
}

// Case and surrounding blanks do not matter: " TRUE " and "1" are true, "False" and "0" are false.
// A missing key or any other word, such as "yes", gives the fallback.
bool runSettingsBool(const QSettings &ini, const QString &key, bool fallback)
{
    const QVariant value = ini.value(key);
    if (!value.isValid())
        return fallback;
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return fallback;
}

} // namespace

// Setting the widgets fires their toggled and changed slots, which enable the restore button. A
// caller that wants that button disabled has to do so after this call.
void SRunSettings::readSettings()
{
    m_ui->label_remoteBorvaleHome->setText(QStringLiteral("Remote KELIO_HOME "));
    if (importTemplates()) {
        // Hidden first and shown again only when the templates carry the ports_socket option; the
        // bootstrap group follows the same condition. After a failed import both keep the
        // visibility they had.
        m_ui->pushButton_rumSimulation->hide();
        if (m_portsSocketOption) {
            m_ui->pushButton_rumSimulation->show();
            m_ui->groupBox_bootstrap->show();
        } else {
            m_ui->groupBox_bootstrap->hide();
        }
    } else {
        // The saved settings are still the user's: they are loaded, and the
        // template problem is reported instead of silently dropping them.
        SFileInputHandler::writeToErrorLog(m_importError, true);
    }
    // Opened only after the import, whose own settings object has been synced and closed by then.
    QSettings ini(execIniPath(), QSettings::IniFormat);
    const bool local = runSettingsBool(ini, QStringLiteral("local/local_mode"), true);
    m_ui->radioButton_local->setChecked(local);
    m_ui->radioButton_remote->setChecked(!local);
    m_ui->spinBox_localNumProcessors->setValue(runSettingsInt(ini, QStringLiteral("local/number_of_processors"), 1));
    // Every mode other than "Normal" shows as a ticked box, and a later save writes it back as
    // "Distributed".
    m_ui->checkBox_localRunMode->setChecked(
        ini.value(QStringLiteral("local/distributed_mode"), QStringLiteral("Normal")).toString() != QLatin1String("Normal"));
    m_ui->lineEdit_localHostFile->setText(ini.value(QStringLiteral("local/host_file")).toString());
    // The sample login appears only when the key is missing; a login saved as empty text is shown
    // empty.
    m_ui->lineEdit_remoteLoginHost->setText(ini.value(QStringLiteral("remote/login_host"), sampleLogin()).toString());
    m_ui->spinBox_remoteNumProcessors->setValue(runSettingsInt(ini, QStringLiteral("remote/number_of_processors"), 1));
    m_ui->lineEdit_remoteBorvaleHome->setText(ini.value(QStringLiteral("remote/product_home")).toString());
    m_ui->checkBox_remoteRunMode->setChecked(
        ini.value(QStringLiteral("remote/distributed_mode"), QStringLiteral("Normal")).toString() != QLatin1String("Normal"));
    m_ui->lineEdit_remoteHostFile->setText(ini.value(QStringLiteral("remote/host_file")).toString());
    m_ui->checkBox_socketPorts->setChecked(runSettingsBool(ini, QStringLiteral("option/socket_ports_checked"), false));
    m_ui->lineEdit_socketPorts->setText(ini.value(QStringLiteral("option/socket_ports")).toString());
    // Called explicitly because a checkbox emits toggled only when its state changes: loading a
    // value it already has would leave the host file widgets as they were.
    updateHostFileWidgets();
}

// The keys match those that readSettings and buildCommand read, so a key renamed here must be
// renamed there too. Text goes in untrimmed, and the processor counts come from spin boxes, so
// they are whole numbers.
bool SRunSettings::saveSettings()
{
    QSettings ini(execIniPath(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("local/local_mode"), m_ui->radioButton_local->isChecked());
    ini.setValue(QStringLiteral("local/number_of_processors"), m_ui->spinBox_localNumProcessors->value());
    // These two words are also the template names buildCommand puts into its lookup key, so they
    // must match the name attributes in exec.xml.
    ini.setValue(QStringLiteral("local/distributed_mode"),
                 m_ui->checkBox_localRunMode->isChecked() ? QStringLiteral("Distributed") : QStringLiteral("Normal"));
    ini.setValue(QStringLiteral("local/host_file"), m_ui->lineEdit_localHostFile->text());
    ini.setValue(QStringLiteral("remote/login_host"), m_ui->lineEdit_remoteLoginHost->text());
    ini.setValue(QStringLiteral("remote/number_of_processors"), m_ui->spinBox_remoteNumProcessors->value());
    ini.setValue(QStringLiteral("remote/product_home"), m_ui->lineEdit_remoteBorvaleHome->text());
    ini.setValue(QStringLiteral("remote/distributed_mode"),
                 m_ui->checkBox_remoteRunMode->isChecked() ? QStringLiteral("Distributed") : QStringLiteral("Normal"));
    ini.setValue(QStringLiteral("remote/host_file"), m_ui->lineEdit_remoteHostFile->text());
    ini.setValue(QStringLiteral("option/socket_ports_checked"), m_ui->checkBox_socketPorts->isChecked());
    ini.setValue(QStringLiteral("option/socket_ports"), m_ui->lineEdit_socketPorts->text());
    ini.sync();
    return true;
}

// A host file matters only for a distributed run, so each side's host widgets follow that side's
// run mode box. Whether the side as a whole is usable is decided by the enable state of its frame.
void SRunSettings::updateHostFileWidgets()
{
    const bool local = m_ui->checkBox_localRunMode->isChecked();
    m_ui->label_localHostFile->setEnabled(local);
    m_ui->lineEdit_localHostFile->setEnabled(local);
    m_ui->pushButton_browse->setEnabled(local);
    const bool remote = m_ui->checkBox_remoteRunMode->isChecked();
    m_ui->label_remoteHostFile->setEnabled(remote);
    m_ui->lineEdit_remoteHostFile->setEnabled(remote);
}

// Returns only when the user has closed the dialog, because the modal loop runs inside it. Edits
// not saved before the call are lost, since the widgets are reloaded from exec.ini first.
void SRunSettings::updateWidgetStates()
{
    readSettings();
    const bool remote = m_ui->radioButton_remote->isChecked();
    // Set directly, because the remote button's toggled slot does not run when the loaded choice
    // equals the current one.
    m_ui->frame_local->setEnabled(!remote);
    m_ui->frame_remote->setEnabled(remote);
    // Loading may just have enabled the restore button through the change slots, so it is disabled
    // here, last. The test covers the local fields only: local run, one processor, normal mode and
    // no host file.
    if (m_ui->radioButton_local->isChecked() && m_ui->spinBox_localNumProcessors->value() == 1
        && !m_ui->checkBox_localRunMode->isChecked() && m_ui->lineEdit_localHostFile->text().isEmpty())
        m_ui->pushButton_restoreDefaults->setEnabled(false);
    exec();
}

void SRunSettings::on_pushButton_browse_released()
{
    const QString path = BUFDialogSeam::openFile(this, QStringLiteral("Select a host file"), QDir::homePath(), QString());
    // An empty path means nothing was chosen, and the host file already entered is kept.
    if (!path.isEmpty())
        m_ui->lineEdit_localHostFile->setText(path);
}

void SRunSettings::on_pushButton_ok_released()
{
    saveSettings();
    accept();
}

void SRunSettings::on_pushButton_cancel_released()
{
    // The widget edits are dropped without reaching exec.ini; the next refresh loads the saved
    // values again.
    reject();
}

void SRunSettings::on_pushButton_rumSimulation_released()
{
    // Saved before the run is requested, because the command is built from exec.ini and would
    // otherwise use the previous settings.
    saveSettings();
    accept();
    emit runSimulation();
    // The run starts once this dialog's modal loop has returned: the start
    // may ask to save the scenario, and the launch builds its own settings.
    QMetaObject::invokeMethod(SAnimationTBEventHandler::instance(), [] {
        SAnimationTBEventHandler::instance()->startLiveRun();
    }, Qt::QueuedConnection);
}

// Changes the widgets only: exec.ini keeps the old values until the user confirms with OK or
// starts a run, and Cancel still undoes the reset.
void SRunSettings::on_pushButton_restoreDefaults_released()
{
    m_ui->radioButton_local->setChecked(true);
    m_ui->spinBox_localNumProcessors->setValue(1);
    m_ui->checkBox_localRunMode->setChecked(false);
    m_ui->lineEdit_localHostFile->clear();
    m_ui->lineEdit_remoteLoginHost->setText(sampleLogin());
    m_ui->spinBox_remoteNumProcessors->setValue(1);
    m_ui->lineEdit_remoteBorvaleHome->clear();
    m_ui->checkBox_remoteRunMode->setChecked(false);
    m_ui->lineEdit_remoteHostFile->clear();
    m_ui->checkBox_socketPorts->setChecked(false);
    m_ui->lineEdit_socketPorts->clear();
    updateHostFileWidgets();
    // Must stay last. The setters above fire slots that enable this button, for example when the
    // processor count goes from 4 to 1.
    m_ui->pushButton_restoreDefaults->setEnabled(false);
}

// Listening to the remote button alone is enough, since toggled reports both switching on and
// switching off.
void SRunSettings::on_radioButton_remote_toggled(bool checked)
{
    m_ui->frame_local->setEnabled(!checked);
    m_ui->frame_remote->setEnabled(checked);
    m_ui->pushButton_restoreDefaults->setEnabled(true);
}

void SRunSettings::on_checkBox_localRunMode_toggled(bool)
{
    updateHostFileWidgets();
    m_ui->pushButton_restoreDefaults->setEnabled(true);
}

void SRunSettings::on_checkBox_remoteRunMode_toggled(bool checked)
{
    // One handler serves both boxes: updateHostFileWidgets reads both of them itself, so the
    // argument passed on is not used.
    on_checkBox_localRunMode_toggled(checked);
}

void SRunSettings::slotNumofprocessorsChanged()
{
    m_ui->pushButton_restoreDefaults->setEnabled(true);
}

// Replaces the dialog held by S3DGui with a new one that loads its settings afresh. Pointers to
// the earlier dialog must not be kept, as it goes away once control is back in the event loop.
SRunSettings *S3DGui::recreateRunSettings()
{
    // deleteLater rather than delete, so that a dialog with one of its own functions still running
    // is not destroyed underneath it.
    if (m_runSettings)
        m_runSettings->deleteLater();
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    m_runSettings = new SRunSettings(app ? app->currentScenario() : nullptr, BUFMainWindow::existingInstance());
    return m_runSettings.data();
}

// Answers from the saved file, not from the checkbox: a tick the user has not saved yet does not
// count.
bool SRunSettings::isSocketPortsChecked() const
{
    QSettings ini(execIniPath(), QSettings::IniFormat);
    return runSettingsBool(ini, QStringLiteral("option/socket_ports_checked"), false);
}

// Reads one token from position onwards and leaves position behind it, so repeated calls walk the
// template. Token is appended to, never cleared, so the caller must pass it in empty. With 4 as
// the processor count, "-n {$NUM_PROCESSORS}" gives "-n" on the first call, "4" on the second, and
// false on the third.
bool SRunSettings::nextCommandToken(QString &token, const QString &format, int &position,
                                    const QMap<QString, QString> &placeholders, QString &lastPlaceholder)
{
    lastPlaceholder.clear();
    if (position >= format.size())
        return false;
    bool inQuotes = false;
    bool inPlaceholder = false;
    QString name;
    while (position < format.size()) {
        const QChar c = format.at(position++);
        // Quote marks are dropped and what stands between them is taken literally, blanks and
        // braces included, so "a b" in quotes becomes one token and no placeholder is filled in
        // there.
        if (inQuotes) {
            if (c == QLatin1Char('"'))
                inQuotes = false;
            else
                token.append(c);
        } else if (inPlaceholder) {
            if (c == QLatin1Char('}')) {
                inPlaceholder = false;
                // The value goes in whole and is not scanned again, so a path with blanks stays
                // inside one token and needs no quotes in the template.
                if (placeholders.contains(name)) {
                    token.append(placeholders.value(name));
                    lastPlaceholder = name;
                } else if (!name.isEmpty()) {
                    token.append(QLatin1Char('{') + name);
                }
                name.clear();
            } else if (c == QLatin1Char('"')) {
                token.append(QLatin1Char('{') + name);
                name.clear();
                inPlaceholder = false;
                inQuotes = false;
            } else {
                name.append(c);
            }
        } else if (c.isSpace()) {
            // A blank ends a token only once it has some text. Leading blanks are skipped this
            // way, and a placeholder with an empty value vanishes: its blank is passed over and
            // the next word is read into the same token.
            if (!token.isEmpty())
                return true;
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
        } else if (c == QLatin1Char('{')) {
            inPlaceholder = true;
        } else {
            token.append(c);
        }
    }
    // The end of the template ends the token too. Only here can the token be empty, for example
    // after trailing blanks; the next call then returns false.
    return true;
}

// Reads the saved choice of local or remote run, collects the values for the placeholders, and
// expands the matching template. The result is a list of separate arguments, so values with blanks
// need no quoting.
QStringList SRunSettings::buildCommand(const QString &configFileName, const QString &host, const QString &port,
                                       const QString &simulationMode) const
{
    const bool socketPorts = isSocketPortsChecked();
    QSettings ini(execIniPath(), QSettings::IniFormat);
    QString type = QStringLiteral("local");
    QString mode;
    QString processors;
    QString hostFile;
    QString login;
    QString remoteHome;
    QString configFile = configFileName;
    if (runSettingsBool(ini, QStringLiteral("local/local_mode"), true)) {
        mode = ini.value(QStringLiteral("local/distributed_mode"), QStringLiteral("Normal")).toString();
        processors = QString::number(runSettingsInt(ini, QStringLiteral("local/number_of_processors"), 1));
        hostFile = ini.value(QStringLiteral("local/host_file")).toString();
        // With socket ports on, a local command gets no configuration file: the empty value makes
        // its placeholder vanish. A remote command gets "-" in that place instead, so the argument
        // is still there.
        if (socketPorts)
            configFile.clear();
    } else {
        type = QStringLiteral("remote");
        mode = ini.value(QStringLiteral("remote/distributed_mode"), QStringLiteral("Normal")).toString();
        processors = QString::number(runSettingsInt(ini, QStringLiteral("remote/number_of_processors"), 1));
        hostFile = ini.value(QStringLiteral("remote/host_file")).toString();
        login = ini.value(QStringLiteral("remote/login_host")).toString();
        remoteHome = ini.value(QStringLiteral("remote/product_home")).toString();
        if (socketPorts)
            configFile = QStringLiteral("-");
    }
    // These fallbacks apply to local runs as well, where login and remote home are never read.
    // Their placeholders therefore always have a value, for example "user@server" for the login.
    if (hostFile.isEmpty())
        hostFile = QStringLiteral("hosts.txt");
    if (remoteHome.isEmpty())
        remoteHome = QStringLiteral("/borvale");
    if (login.isEmpty())
        login = sampleLogin();
    // For a local distributed run the prefix is "local/Distributed/". A mode without an imported
    // template finds no format, and the loop below then adds no tokens.
    const QString prefix = type + QLatin1Char('/') + mode + QLatin1Char('/');
    const QString format = ini.value(prefix + QStringLiteral("format")).toString();
    const QString executable = ini.value(prefix + QStringLiteral("win_command")).toString();

    // The folder as this system names it: there is no drive letter to turn
    // into another form.
    const QString configDir = QFileInfo(configFileName).absolutePath();

    // The "$" is part of each key, so a template writes {$CONFIG_FILE}, with the sign inside the
    // braces.
    QMap<QString, QString> map;
    map.insert(QStringLiteral("$SIMULATION_MODE"), simulationMode);
    map.insert(QStringLiteral("$PRODUCT_HOME"), qEnvironmentVariable("KELIO_HOME"));
    map.insert(QStringLiteral("$SIM_EXEC"), executable);
    map.insert(QStringLiteral("$CONFIG_FILE"), configFile);
    map.insert(QStringLiteral("$NUM_PROCESSORS"), processors);
    map.insert(QStringLiteral("$INTERACTIVE_OPTIONS"), QStringLiteral("-interactive"));
    map.insert(QStringLiteral("$INTERACTIVE_PORT"), port);
    map.insert(QStringLiteral("$HOST_FILE"), hostFile);
    map.insert(QStringLiteral("$LOGIN_AT_HOST"), login);
    // No local shell reads the command, and ssh hands the remote shell the
    // text as it is: "~" stays a plain "~" for that shell to expand.
    map.insert(QStringLiteral("$REMOTE_PRODUCT_HOME"), remoteHome);
    map.insert(QStringLiteral("$REMOTE_RUN_MODE"), mode);
    map.insert(QStringLiteral("$CONFIG_DIR"), configDir);

    QStringList command;
    int position = 0;
    for (;;) {
        QString token;
        QString last;
        if (!nextCommandToken(token, format, position, map, last))
            break;
        // An empty token must not become an argument of its own, as the program would receive it
        // as an empty string.
        if (token.isEmpty())
            continue;
        command.append(token);
        // The host and port follow the interactive option as arguments of their own, giving
        // "-interactive", host, port. The test looks at the last placeholder in the token, so the
        // option should end its token in the template.
        if (last == QLatin1String("$INTERACTIVE_OPTIONS")) {
            command.append(host);
            command.append(port);
        }
    }
    if (socketPorts) {
        const bool on = runSettingsBool(ini, QStringLiteral("option/socket_ports_checked"), false);
        const QString ports = ini.value(QStringLiteral("option/socket_ports")).toString().trimmed();
        // The option is added only together with a value: ports saved as " 4000 " give
        // "-socketports" and "4000", while blank text adds neither.
        if (on && !ports.isEmpty()) {
            command.append(QStringLiteral("-socketports"));
            command.append(ports);
        }
    }
    return command;
}

// ---- port error dialog -------------------------------------------------------

SPortError::SPortError()
{
    setObjectName(QStringLiteral("SPortError"));
    setWindowTitle(tr("Unable to Open Port"));
    resize(400, 134);
    auto *layout = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label_message"));
    m_label->setWordWrap(true);
    // The stretch of 1 gives the message any spare height, keeping the button row at the bottom.
    layout->addWidget(m_label, 1);
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *port = new QPushButton(tr("Select Another Port..."), this);
    port->setObjectName(QStringLiteral("pushButton_port"));
    port->setDefault(true);
    auto *close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("pushButton_close"));
    row->addWidget(port);
    row->addWidget(close);
    layout->addLayout(row);
    // The buttons are created in code without setupUi, so nothing connects these slots by name.
    connect(port, &QPushButton::released, this, &SPortError::on_pushButton_port_released);
    connect(close, &QPushButton::released, this, &SPortError::on_pushButton_close_released);
}

QString SPortError::messageFor(int port)
{
    // Each arg call replaces every occurrence of the lowest numbered marker left: the port fills
    // both %1 places first, then the product name fills both %2 places.
    return tr("Unable to open port %1.  It may be in use by another instance of %2 or another application, or it "
              "may be blocked by firewall / security settings.\n\nCheck if another instance of %2 is running, and "
              "if so, kill that process.  If that does not work, check your firewall/security settings and allow "
              "access to port %1.")
        .arg(port)
        .arg(QStringLiteral("Kelio"));
}

QString SPortError::message() const
{
    return m_label->text();
}

// Blocks until the dialog is closed, except when a message box responder is installed; then the
// text is set and the call returns at once.
void SPortError::setPort(int port)
{
    m_label->setText(messageFor(port));
    // A wrapped label does not ask its dialog for the height its lines
    // need: without this the message's first and last lines were cut off.
    const QMargins margins = layout()->contentsMargins();
    // Has to follow setText, since the height depends on the text. The width is what the margins
    // leave: at 400 wide with margins of 9 on each side, the label is measured at 382.
    m_label->setMinimumHeight(m_label->heightForWidth(width() - margins.left() - margins.right()));
    // Unattended runs (and tests) never block on the dialog.
    if (SMessageBox::hasResponder())
        return;
    exec();
}

void SPortError::showFor(int port)
{
    // A local object is enough, because setPort returns only after the modal loop has ended.
    SPortError dialog;
    dialog.setPort(port);
}

void SPortError::on_pushButton_port_released()
{
    // The preferences dialog lives only for this call, and this dialog closes after showPage has
    // returned.
    SPreferencesDialog preferences;
    preferences.showPage(QStringLiteral("Port"));
    accept();
}

void SPortError::on_pushButton_close_released()
{
    // Whether the server listens is asked of the server itself: closing
    // this dialog changes nothing there.
    reject();
}
