/*
 * Carries a fixed set of emulation keywords between configuration lines, the scenario's emulation
 * data, the dialog's widgets and a running simulation. readConfig fills the data and writeConfig
 * prints them, while loadDialog copies them into the widgets and applySettings copies the widgets
 * back. The packet sniffer node is the exception: the scenario holds it as a complete command
 * line, not as a variable. Live sniffer commands take their values from the check boxes, so those
 * boxes must show the right scenario before anything is sent. One dialog serves successive
 * scenarios, so each load has to overwrite what the previous one left.
 */
#include "Wizards/SKelioAdvancedEmulationWidget.h"

#include "ConfigFileParser/NodeInput.h"
#include "Framework/BUFDialogSeam.h"
#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SEmulationPanes.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventHandlers.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"
#include "Wizards/SKelioEmulationData.h"
#include "Wizards/SKelioVirtualNodeMappingWidget.h"
#include "ui_SKelioAdvancedEmulationWidget.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QTextStream>

namespace {

// A null pointer gives an empty string, so callers can pass table entries without checking them.
QString skelioAdvancedEmulationText(const char *text)
{
    // Any length: a folder or file name is never cut short.
    return QString::fromUtf8(text ? text : "");
}

// Drops the found flag of getVariable, so a caller cannot tell a missing key from an empty value.
// Code that treats the two differently, such as the debug level in loadDialog, calls getVariable
// itself.
QString skelioAdvancedEmulationValue(const SKelioAdvancedEmulationData *data, const QString &key)
{
    QString value;
    if (data)
        data->getVariable(key, 0, value);
    return value;
}

// A value the writer can put on one keyword line: a line break would start
// another line, NUL would end the text and "#" would start a comment.
bool skelioAdvancedEmulationWritable(const QString &value)
{
    return !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r'))
           && !value.contains(QChar(u'\0')) && !value.contains(QLatin1Char('#'));
}

} // namespace

SKelioAdvancedEmulationWidget::SKelioAdvancedEmulationWidget(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::AdvancedEmulation)
    , m_gatewayModel(new SKelioCustomNodeListModel(this))
{
    // Has to come first: the widget pointers used below are set by setupUi.
    m_ui->setupUi(this);
    m_gatewayModel->setHeaderRows(false);
    m_ui->internetGatewaySelectorCombo->setModel(m_gatewayModel);
    const QIcon open(SVisualizerApp::locateResourceFile(QStringLiteral("file_open_jd.png")));
    m_ui->clusterConfigFilePB->setIcon(open);
    m_ui->ipneConfigFileButton->setIcon(open);

    connect(m_ui->okButton, &QPushButton::clicked, this, &SKelioAdvancedEmulationWidget::slotOkClicked);
    connect(m_ui->applyButton, &QPushButton::clicked, this, &SKelioAdvancedEmulationWidget::slotApplyClicked);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &SKelioAdvancedEmulationWidget::slotCancelClicked);
    connect(m_ui->enableIPNECheckbox, &QCheckBox::stateChanged, this,
            &SKelioAdvancedEmulationWidget::slotIPNECheckBoxStateChanged);
    connect(m_ui->ipneConfigFileButton, &QAbstractButton::clicked, this,
            &SKelioAdvancedEmulationWidget::slotIPNEFileSelectionButtonClicked);
    connect(m_ui->clusterConfigFilePB, &QAbstractButton::clicked, this,
            &SKelioAdvancedEmulationWidget::slotClusterFileSelectionButtonClicked);
    // Uses clicked, which Qt emits for user actions but not for setChecked. Loading a scenario
    // with this box on therefore does not raise the warning.
    connect(m_ui->pasDOT11CheckBox, &QAbstractButton::clicked, this, &SKelioAdvancedEmulationWidget::slotPSIDOT11Clicked);

    connect(m_ui->helpTextEdit, &QTextEdit::textChanged, this, &SKelioAdvancedEmulationWidget::slotEnableApply);
    // stateChanged also fires when code changes a box, so loading a scenario can switch Apply on;
    // loadDialog switches it off again as its last step. enableIPNECheckbox is connected a second
    // time here, since its other slot only handles the file field and button.
    for (QCheckBox *box : {m_ui->enableIGCheckBox, m_ui->checkBox_2, m_ui->pasApplicationCheckBox, m_ui->pasUDPCheckBox,
                           m_ui->pasTCPCheckBox, m_ui->pasRoutingCheckBox, m_ui->pasMACCheckBox, m_ui->enableIPNECheckbox})
        connect(box, &QCheckBox::stateChanged, this, &SKelioAdvancedEmulationWidget::slotEnableApply);
    for (QComboBox *combo : {m_ui->internetGatewaySelectorCombo, m_ui->debugLevelComboBox})
        connect(combo, &QComboBox::currentIndexChanged, this, &SKelioAdvancedEmulationWidget::slotEnableApply);
    // textEdited reports the user's typing only, so the setText calls in loadDialog do not reach
    // this slot.
    for (QLineEdit *edit : {m_ui->ftpServerLineEdit, m_ui->httpServerLineEdit, m_ui->clusterConfigFileLE, m_ui->ipneFileLineEdit})
        connect(edit, &QLineEdit::textEdited, this, &SKelioAdvancedEmulationWidget::slotEnableApply);
}

SKelioAdvancedEmulationWidget::~SKelioAdvancedEmulationWidget()
{
    // The generated Ui class is not a QObject, so no parent deletes it; the widgets it points to
    // belong to the dialog.
    delete m_ui;
}

// Serves both directions: readConfig ignores names that are not in this list, and writeConfig
// prints in this order. A new keyword therefore has to be added here to be read or saved. The list
// is built once, on the first call, and shared by reference.
const QStringList &SKelioAdvancedEmulationWidget::keys()
{
    static const QStringList list{
        QStringLiteral("INTERNET-GATEWAY"),
        QStringLiteral("PACKET-SNIFFER-NODE"),
        QStringLiteral("PACKET-SNIFFER-DOT11"),
        QStringLiteral("PACKET-SNIFFER-ENABLE-APP"),
        QStringLiteral("PACKET-SNIFFER-ENABLE-UDP"),
        QStringLiteral("PACKET-SNIFFER-ENABLE-TCP"),
        QStringLiteral("PACKET-SNIFFER-ENABLE-ROUTING"),
        QStringLiteral("PACKET-SNIFFER-ENABLE-MAC"),
        QStringLiteral("FTP-ROOT-DIRECTORY"),
        QStringLiteral("HTTP-ROOT-DIRECTORY"),
        QStringLiteral("EXTERNAL-NODE-DEBUG-LEVEL"),
        QStringLiteral("CLUSTER-HOSTFILE"),
        QStringLiteral("IPNE"),
        QStringLiteral("IPNE-CONFIG-FILE"),
    };
    return list;
}

void SKelioAdvancedEmulationWidget::readConfig(S3DVisualizerScenario *scenario, const NodeInput *store,
                                               bool laterLinesFirst)
{
    if (!scenario || !store || !store->parameterNames)
        return;
    SKelioAdvancedEmulationData *data = scenario->advancedEmulationData();
    const QStringList &known = keys();
    for (int n = 0; n < store->lineCount; ++n) {
        // The flag reverses the order of the visit: with three lines the indexes run 2, 1, 0
        // instead of 0, 1, 2. A repeated keyword reaches the scenario in that order.
        const int i = laterLinesFirst ? store->lineCount - 1 - n : n;
        const QString name = skelioAdvancedEmulationText(store->parameterNames[i]);
        // The match is exact, including case; a line with another name is passed over silently.
        if (!known.contains(name))
            continue;
        // The value table may be missing altogether; the keyword is then stored with an empty
        // value.
        const QString value = skelioAdvancedEmulationText(store->valueTexts ? store->valueTexts[i] : nullptr);
        // Kept as keyword plus value, for example "PACKET-SNIFFER-NODE 5", because both
        // writeConfig and startEmulationRun use the complete line.
        if (name == QLatin1String("PACKET-SNIFFER-NODE"))
            scenario->setPacketSnifferCommand(QStringLiteral("PACKET-SNIFFER-NODE %1").arg(value));
        else
            data->addVariable(name, value, 0);
    }
    // Only the sniffer boxes follow the data at once; the other widgets wait for loadDialog.
    loadSnifferCheckBoxes(scenario);
}

// Creates the dialog on the first request and then reuses it, so widget contents outlive a closed
// dialog and a change of scenario. The main window becomes its parent.
SKelioAdvancedEmulationWidget *S3DGui::advancedEmulationWidget()
{
    if (!m_advancedEmulationWidget)
        m_advancedEmulationWidget = new SKelioAdvancedEmulationWidget(BUFMainWindow::existingInstance());
    return m_advancedEmulationWidget.data();
}

// ---- writing (scenario writer) ----

void SKelioAdvancedEmulationWidget::writeConfig(S3DVisualizerScenario *scenario, QTextStream &out)
{
    if (!scenario)
        return;
    out << "\n\n# ***** Advanced Emulation Data *****\n\n";
    SKelioAdvancedEmulationData *data = scenario->advancedEmulationData();
    // A key without a stored value produces no line, so a later read finds it absent and the
    // defaults of loadDialog apply.
    for (const QString &key : keys()) {
        // This key is read and kept in the scenario's data, but has no line in the written file.
        if (key == QLatin1String("PACKET-SNIFFER-DOT11"))
            continue;
        if (key == QLatin1String("PACKET-SNIFFER-NODE")) {
            const QString command = scenario->packetSnifferCommand();
            const QStringList parts = command.split(QLatin1Char(' '));
            // Exactly one space is accepted, and -1 stands for nothing to write.
            // "PACKET-SNIFFER-NODE 5" splits into two parts and is printed, "PACKET-SNIFFER-NODE
            // -1" is not, and a value containing a space makes three parts and is left out.
            if (!command.isEmpty() && parts.size() == 2 && parts.at(1).toInt() != -1
                && skelioAdvancedEmulationWritable(command))
                out << command << '\n';
            continue;
        }
        QString value;
        // An unwritable value loses its whole line rather than being escaped or shortened; the
        // scenario's data still hold it.
        if (data && data->getVariable(key, 0, value) && skelioAdvancedEmulationWritable(value))
            out << key << ' ' << value << '\n';
    }
}

// ---- the dialog ----

void SKelioAdvancedEmulationWidget::loadDialog(S3DVisualizerScenario *scenario)
{
    // Stored before the null check, so loading a null scenario also detaches the dialog from the
    // earlier one and a later applySettings stores nothing.
    m_scenario = scenario;
    if (!scenario)
        return;
    const int runMode = scenario->eventProcessor() ? scenario->eventProcessor()->runMode() : 0;
    QTabWidget *tabs = m_ui->tabWidget;
    // In run modes 3 and 5 only the PSITab page stays enabled. Without an event processor the mode
    // counts as 0, which leaves every page open.
    const bool live = runMode == 3 || runMode == 5;
    for (int i = 0; i < tabs->count(); ++i)
        tabs->setTabEnabled(i, !live || tabs->widget(i) == m_ui->PSITab);
    // Chosen after the enabling loop, because QTabWidget may move to another page by itself when
    // the current one is disabled.
    tabs->setCurrentWidget(live ? m_ui->PSITab : m_ui->InternetGatewayTab);

    // Must precede findRow, which looks up the gateway in the refreshed rows.
    m_gatewayModel->refresh();
    SKelioAdvancedEmulationData *data = scenario->advancedEmulationData();
    QString value;
    // toInt returns 0 for text that is not a number, so "0" and "abc" both count as no gateway,
    // just like a missing key.
    const bool hasGateway = data->getVariable(QStringLiteral("INTERNET-GATEWAY"), 0, value) && value.trimmed().toInt() != 0;
    m_ui->enableIGCheckBox->setChecked(hasGateway);
    m_ui->label->setEnabled(hasGateway);
    m_ui->internetGatewaySelectorCombo->setEnabled(hasGateway);
    if (hasGateway) {
        // The space and bracket close the number: for gateway 5 the text is "5 [", which is not
        // the beginning of "50 [". applySettings cuts the row text at the same bracket.
        const int row = m_gatewayModel->findRow(QStringLiteral("%1 [").arg(value.trimmed().toInt()));
        if (row >= 0)
            m_ui->internetGatewaySelectorCombo->setCurrentIndex(row);
    } else {
        m_ui->internetGatewaySelectorCombo->setCurrentIndex(0);
    }
    loadSnifferCheckBoxes(scenario);
    // Fields of absent keys are emptied, so a value of the scenario opened
    // before is never shown here, nor stored by the next Apply.
    m_ui->ftpServerLineEdit->setText(skelioAdvancedEmulationValue(data, QStringLiteral("FTP-ROOT-DIRECTORY")));
    m_ui->httpServerLineEdit->setText(skelioAdvancedEmulationValue(data, QStringLiteral("HTTP-ROOT-DIRECTORY")));
    if (data->getVariable(QStringLiteral("EXTERNAL-NODE-DEBUG-LEVEL"), 0, value)) {
        // A level outside the list leaves the combo without a current item;
        // Apply then keeps the stored value unless the user picks a level.
        m_ui->debugLevelComboBox->setCurrentIndex(value.trimmed().toInt());
    } else {
        m_ui->debugLevelComboBox->setCurrentIndex(0);
    }
    m_ui->clusterConfigFileLE->setText(skelioAdvancedEmulationValue(data, QStringLiteral("CLUSTER-HOSTFILE")));
    // Only YES, in any case, switches this on; a missing key means off.
    const bool ipne = skelioAdvancedEmulationValue(data, QStringLiteral("IPNE")).compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
    m_ui->enableIPNECheckbox->setChecked(ipne);
    // Set here as well as in slotIPNECheckBoxStateChanged, because stateChanged stays silent when
    // the box already has the wanted state.
    m_ui->ipneFileLineEdit->setEnabled(ipne);
    m_ui->ipneConfigFileButton->setEnabled(ipne);
    m_ui->ipneFileLineEdit->setText(skelioAdvancedEmulationValue(data, QStringLiteral("IPNE-CONFIG-FILE")));
    resize(350, 300);
    // Has to stay last: the setChecked and setCurrentIndex calls above can run slotEnableApply,
    // which would leave Apply on with nothing edited.
    m_ui->applyButton->setEnabled(false);
}

void SKelioAdvancedEmulationWidget::openDialog(S3DVisualizerScenario *scenario)
{
    // Runs even for a null scenario, so that the dialog lets go of the previous one.
    loadDialog(scenario);
    if (!scenario)
        return;
    exec();
}

void SKelioAdvancedEmulationWidget::loadSnifferCheckBoxes(S3DVisualizerScenario *scenario)
{
    if (!scenario)
        return;
    const SKelioAdvancedEmulationData *data = scenario->advancedEmulationData();
    const QList<QPair<const char *, QCheckBox *>> boxes{
        {"PACKET-SNIFFER-ENABLE-APP", m_ui->pasApplicationCheckBox},
        {"PACKET-SNIFFER-ENABLE-UDP", m_ui->pasUDPCheckBox},
        {"PACKET-SNIFFER-ENABLE-TCP", m_ui->pasTCPCheckBox},
        {"PACKET-SNIFFER-ENABLE-ROUTING", m_ui->pasRoutingCheckBox},
        {"PACKET-SNIFFER-ENABLE-MAC", m_ui->pasMACCheckBox},
    };
    for (const auto &box : boxes) {
        // The defaults differ. These five boxes are on unless the stored value is NO, so a missing
        // key shows as checked, whereas the DOT11 box below is off unless the value is YES.
        const QString value = skelioAdvancedEmulationValue(data, QString::fromLatin1(box.first));
        box.second->setChecked(value.compare(QLatin1String("NO"), Qt::CaseInsensitive) != 0);
    }
    m_ui->pasDOT11CheckBox->setChecked(
        skelioAdvancedEmulationValue(data, QStringLiteral("PACKET-SNIFFER-DOT11")).compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0);
}

// Answers from the check box, not from the stored data, so an edit that has not been applied
// already counts.
bool SKelioAdvancedEmulationWidget::isLegacyIpneEnabled() const
{
    return m_ui->enableIPNECheckbox->checkState() != Qt::Unchecked;
}

// Copies the widgets into the scenario's data and reports true in both cases, including when there
// is no scenario and nothing is stored.
bool SKelioAdvancedEmulationWidget::applySettings()
{
    S3DVisualizerScenario *scenario = m_scenario.data();
    if (!scenario)
        return true;
    SKelioAdvancedEmulationData *data = scenario->advancedEmulationData();
    const auto yesNo = [](const QCheckBox *box) { return box->isChecked() ? QStringLiteral("YES") : QStringLiteral("NO"); };
    // Must run before the values below are stored. The unforced sending compares each box with the
    // stored value, and after storing they would be equal, so a live run would never hear of the
    // change.
    sendPacketSnifferSettings(scenario, false);
    if (m_ui->enableIGCheckBox->isChecked()) {
        // Takes the part before the bracket: "7 [Host]" gives "7". If that leaves nothing, for
        // instance with no current row, the stored gateway stays as it was.
        const QString id = m_ui->internetGatewaySelectorCombo->currentText().section(QLatin1Char('['), 0, 0).trimmed();
        if (!id.isEmpty())
            data->addVariable(QStringLiteral("INTERNET-GATEWAY"), id, 0);
    } else {
        data->removeVariable(QStringLiteral("INTERNET-GATEWAY"), 0);
    }
    data->addVariable(QStringLiteral("PACKET-SNIFFER-ENABLE-APP"), yesNo(m_ui->pasApplicationCheckBox), 0);
    data->addVariable(QStringLiteral("PACKET-SNIFFER-ENABLE-UDP"), yesNo(m_ui->pasUDPCheckBox), 0);
    data->addVariable(QStringLiteral("PACKET-SNIFFER-ENABLE-TCP"), yesNo(m_ui->pasTCPCheckBox), 0);
    data->addVariable(QStringLiteral("PACKET-SNIFFER-ENABLE-ROUTING"), yesNo(m_ui->pasRoutingCheckBox), 0);
    data->addVariable(QStringLiteral("PACKET-SNIFFER-ENABLE-MAC"), yesNo(m_ui->pasMACCheckBox), 0);
    data->addVariable(QStringLiteral("PACKET-SNIFFER-DOT11"), yesNo(m_ui->pasDOT11CheckBox), 0);
    // An emptied field removes its key instead of storing an empty text, so writeConfig prints no
    // keyword without a value.
    const auto storeText = [data](const char *key, const QString &text) {
        if (text.isEmpty())
            data->removeVariable(QString::fromLatin1(key), 0);
        else
            data->addVariable(QString::fromLatin1(key), text, 0);
    };
    storeText("FTP-ROOT-DIRECTORY", m_ui->ftpServerLineEdit->text());
    storeText("HTTP-ROOT-DIRECTORY", m_ui->httpServerLineEdit->text());
    if (m_ui->debugLevelComboBox->currentIndex() >= 0)
        data->addVariable(QStringLiteral("EXTERNAL-NODE-DEBUG-LEVEL"), QString::number(m_ui->debugLevelComboBox->currentIndex()), 0);
    storeText("CLUSTER-HOSTFILE", m_ui->clusterConfigFileLE->text());
    data->addVariable(QStringLiteral("IPNE"), yesNo(m_ui->enableIPNECheckbox), 0);
    // Stored whether or not IPNE is on, so switching it off does not lose the path.
    storeText("IPNE-CONFIG-FILE", m_ui->ipneFileLineEdit->text());
    // Set on each apply, even if no value differs from before.
    scenario->setModified(true);
    return true;
}

void SKelioAdvancedEmulationWidget::slotOkClicked()
{
    applySettings();
    accept();
}

void SKelioAdvancedEmulationWidget::slotApplyClicked()
{
    applySettings();
    m_ui->applyButton->setEnabled(false);
}

void SKelioAdvancedEmulationWidget::slotCancelClicked()
{
    // The edits stay in the widgets but not in the scenario; the next loadDialog overwrites them.
    reject();
}

void SKelioAdvancedEmulationWidget::slotIPNECheckBoxStateChanged(int state)
{
    const bool on = state == Qt::Checked;
    m_ui->ipneFileLineEdit->setEnabled(on);
    m_ui->ipneConfigFileButton->setEnabled(on);
}

void SKelioAdvancedEmulationWidget::chooseFile(bool ipne)
{
    QString folder = qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/scenarios/user");
    if (S3DVisualizerScenario *scenario = m_scenario.data()) {
        const QFileInfo file(scenario->fileName());
        // A scenario without a file name, or with one beginning with "untitled" in any case, keeps
        // the default folder. Otherwise the dialog starts beside the scenario: "/work/net.config"
        // gives "/work".
        if (!scenario->fileName().isEmpty() && !file.fileName().startsWith(QLatin1String("untitled"), Qt::CaseInsensitive))
            folder = file.absolutePath();
    }
    const QString path = ipne ? BUFDialogSeam::openFile(nullptr, QStringLiteral("Select IPNE File"), folder,
                                                       QStringLiteral("IPNE File (*.ipne);;All Files (*.*)"))
                              : BUFDialogSeam::openFile(nullptr, QStringLiteral("Select Cluster Config File"), folder,
                                                       QStringLiteral("All Files (*.*)"));
    // An empty path means that no file was chosen; the field keeps its text.
    if (path.isEmpty())
        return;
    if (!QFileInfo::exists(path)) {
        SMessageBox::information(this, QStringLiteral("File Error"), QStringLiteral("File %1 does not exist").arg(path),
                                 QMessageBox::Ok);
        return;
    }
    (ipne ? m_ui->ipneFileLineEdit : m_ui->clusterConfigFileLE)->setText(path);
}

void SKelioAdvancedEmulationWidget::slotIPNEFileSelectionButtonClicked()
{
    chooseFile(true);
}

void SKelioAdvancedEmulationWidget::slotClusterFileSelectionButtonClicked()
{
    chooseFile(false);
}

void SKelioAdvancedEmulationWidget::slotPSIDOT11Clicked()
{
    SMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), QStringLiteral("This feature is not available on Linux"),
                    QMessageBox::Ok, this);
    box.setDefaultButton(QMessageBox::Ok);
    SMessageBox::run(box);
    // The click has already toggled the box, so it is reset once the message closes. setChecked
    // does not emit clicked, so this slot does not run again.
    m_ui->pasDOT11CheckBox->setChecked(false);
}

// Takes no arguments, which lets signals with different parameters share it; Qt drops the extra
// ones.
void SKelioAdvancedEmulationWidget::slotEnableApply()
{
    m_ui->applyButton->setEnabled(true);
}

// ---- live commands ----

void SKelioAdvancedEmulationWidget::sendPacketSnifferSettings(S3DVisualizerScenario *scenario, bool force)
{
    // Sends the box states to the simulator in run mode 3 only. Unforced sending also needs step
    // state 0 and is limited to switches that differ from the stored data; forced sending passes
    // on all five.
    SEventProcessor *processor = scenario ? scenario->eventProcessor() : nullptr;
    // A run that has just started stands reset (step state 2) until its
    // animation plays: the forced sending of its start goes through then.
    if (!processor || processor->runMode() != 3 || (processor->stepState() != 0 && !force))
        return;
    const SKelioAdvancedEmulationData *data = scenario->advancedEmulationData();
    const QList<QPair<const char *, QCheckBox *>> switches{
        {"APP", m_ui->pasApplicationCheckBox}, {"UDP", m_ui->pasUDPCheckBox}, {"TCP", m_ui->pasTCPCheckBox},
        {"MAC", m_ui->pasMACCheckBox},         {"ROUTING", m_ui->pasRoutingCheckBox},
    };
    for (const auto &entry : switches) {
        const QString key = QStringLiteral("PACKET-SNIFFER-ENABLE-%1").arg(QLatin1String(entry.first));
        const QString value = entry.second->isChecked() ? QStringLiteral("YES") : QStringLiteral("NO");
        // With YES stored and the TCP box cleared, "PACKET-SNIFFER-ENABLE-TCP NO" is sent. A key
        // that is not stored compares as empty, so it differs from both YES and NO and is sent
        // too.
        if (force || skelioAdvancedEmulationValue(data, key).compare(value, Qt::CaseInsensitive) != 0)
            processor->eventReceiver()->slotCommandForSimulator(SEventReceiver::FreeCommand, key + QLatin1Char(' ') + value);
    }
}

void SKelioAdvancedEmulationWidget::markInternetGateway(S3DVisualizerScenario *scenario)
{
    QString value;
    if (!scenario || !scenario->advancedEmulationData()->getVariable(QStringLiteral("INTERNET-GATEWAY"), 0, value))
        return;
    SEventProcessor *processor = scenario->eventProcessor();
    if (!processor || !processor->nodeEventHandler())
        return;
    bool ok = false;
    // Text that is not an unsigned number, "-1" included, fails the conversion and the event then
    // carries 0.
    const uint id = value.trimmed().toUInt(&ok);
    // The event is a local object, so the handler must have finished with it when
    // processExternalNode returns.
    SExternalNodeEvent event(ok ? id : 0, 2, processor, true);
    processor->nodeEventHandler()->processExternalNode(&event);
}

void SKelioAdvancedEmulationWidget::startEmulationRun(S3DVisualizerScenario *scenario)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DGui *gui = app ? app->gui() : nullptr;
    SEventProcessor *processor = scenario ? scenario->eventProcessor() : nullptr;
    if (!gui || !processor)
        return;
    gui->virtualNodeMappingWidget()->sendMappings(scenario, true);
    // Creates the dialog if needed without showing it; here it only supplies the check boxes that
    // the sending reads.
    SKelioAdvancedEmulationWidget *dialog = gui->advancedEmulationWidget();
    // The switches as this scenario stores them, whichever scenario the
    // dialog showed last.
    dialog->loadSnifferCheckBoxes(scenario);
    // Forcing matters for the comparison too: the boxes were just loaded from the data, so a
    // stored YES or NO would match its box and not be sent.
    dialog->sendPacketSnifferSettings(scenario, true);
    // The scenario's command already contains the keyword, so nothing is put in front of it.
    processor->eventReceiver()->slotCommandForSimulator(SEventReceiver::FreeCommand, scenario->packetSnifferCommand());
    dialog->markInternetGateway(scenario);
}
