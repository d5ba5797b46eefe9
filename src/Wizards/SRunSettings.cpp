#include "Wizards/SRunSettings.h"

#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

SRunSettings::SRunSettings(QObject *parent)
    : QObject(parent)
{
    importTemplates();
}

SRunSettings::~SRunSettings() = default;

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

bool SRunSettings::importTemplates()
{
    QFile file(execXmlPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDomDocument doc;
    const bool parsed = bool(doc.setContent(&file));
    file.close();
    if (!parsed)
        return false;
    QSettings ini(execIniPath(), QSettings::IniFormat);
    const QDomNodeList commands = doc.elementsByTagName(QStringLiteral("command"));
    for (int i = 0; i < commands.size(); ++i) {
        const QDomElement e = commands.at(i).toElement();
        const QString type = e.attribute(QStringLiteral("type"), QStringLiteral("local"));
        const QString name = e.attribute(QStringLiteral("name"), QStringLiteral("Normal"));
        const QString prefix = type + QLatin1Char('/') + name + QLatin1Char('/');
        ini.setValue(prefix + QStringLiteral("format"), e.text().trimmed());
        ini.setValue(prefix + QStringLiteral("win_command"), e.attribute(QStringLiteral("win_command")));
        ini.setValue(prefix + QStringLiteral("unix_command"), e.attribute(QStringLiteral("unix_command")));
    }
    ini.sync();
    return true;
}

bool SRunSettings::isSocketPortsChecked() const
{
    QSettings ini(execIniPath(), QSettings::IniFormat);
    return ini.value(QStringLiteral("option/socket_ports_checked"), false).toBool();
}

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
        if (inQuotes) {
            if (c == QLatin1Char('"'))
                inQuotes = false;
            else
                token.append(c);
        } else if (inPlaceholder) {
            if (c == QLatin1Char('}')) {
                inPlaceholder = false;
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
    return true;
}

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
    if (ini.value(QStringLiteral("local/local_mode"), true).toBool()) {
        mode = ini.value(QStringLiteral("local/distributed_mode"), QStringLiteral("Normal")).toString();
        processors = ini.value(QStringLiteral("local/number_of_processors"), 1).toString();
        hostFile = ini.value(QStringLiteral("local/host_file")).toString();
        if (socketPorts)
            configFile.clear();
    } else {
        type = QStringLiteral("remote");
        mode = ini.value(QStringLiteral("remote/distributed_mode"), QStringLiteral("Normal")).toString();
        processors = ini.value(QStringLiteral("remote/number_of_processors"), 1).toString();
        hostFile = ini.value(QStringLiteral("remote/host_file")).toString();
        login = ini.value(QStringLiteral("remote/login_host")).toString();
        remoteHome = ini.value(QStringLiteral("remote/product_home")).toString();
        if (socketPorts)
            configFile = QStringLiteral("-");
    }
    if (hostFile.isEmpty())
        hostFile = QStringLiteral("hosts.txt");
    if (remoteHome.isEmpty())
        remoteHome = QStringLiteral("/borvale");
    if (login.isEmpty())
        login = sampleLogin();
    const QString prefix = type + QLatin1Char('/') + mode + QLatin1Char('/');
    const QString format = ini.value(prefix + QStringLiteral("format")).toString();
    const QString executable = ini.value(prefix + QStringLiteral("win_command")).toString();

    QString configDir = QFileInfo(configFileName).absolutePath();
    configDir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (configDir.size() > 1)
        configDir.remove(1, 1);
    configDir.prepend(QStringLiteral("/cygdrive/"));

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
    map.insert(QStringLiteral("$REMOTE_PRODUCT_HOME"), QString(remoteHome).replace(QStringLiteral("~"), QStringLiteral("\\~")));
    map.insert(QStringLiteral("$REMOTE_RUN_MODE"), mode);
    map.insert(QStringLiteral("$CONFIG_DIR"), configDir);

    QStringList command;
    int position = 0;
    for (;;) {
        QString token;
        QString last;
        if (!nextCommandToken(token, format, position, map, last))
            break;
        if (token.isEmpty())
            continue;
        command.append(token);
        if (last == QLatin1String("$INTERACTIVE_OPTIONS")) {
            command.append(host);
            command.append(port);
        }
    }
    if (socketPorts) {
        const bool on = ini.value(QStringLiteral("option/socket_ports_checked"), false).toBool();
        const QString ports = ini.value(QStringLiteral("option/socket_ports")).toString().trimmed();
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
    connect(port, &QPushButton::released, this, &SPortError::on_pushButton_port_released);
    connect(close, &QPushButton::released, this, &SPortError::on_pushButton_close_released);
}

QString SPortError::messageFor(int port)
{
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

void SPortError::setPort(int port)
{
    m_label->setText(messageFor(port));
    // Unattended runs (and tests) never block on the dialog.
    if (SMessageBox::hasResponder())
        return;
    exec();
}

void SPortError::showFor(int port)
{
    SPortError dialog;
    dialog.setPort(port);
}

void SPortError::on_pushButton_port_released()
{
    // The preferences dialog that picks another port comes with the
    // preferences work; until then this closes as the Close button does.
    accept();
}

void SPortError::on_pushButton_close_released()
{
    reject();
}
