/*
 * Runs an external HLA synchronizer tool from two dialogs, one creating a scenario and one merging
 * into an existing file. Both check their fields through the SSynchronizerFields functions, turn
 * them into an argument list and start a QProcess. Tool output goes to the current scenario's
 * event processor, and a normal exit with code 0 queues the .config file for loading.
 * SRPRSynchProcess drives the create run: first the wizard, then itself as the waiting dialog. The
 * merge wizard runs from its own constructor, hides while the tool works and deletes itself at the
 * end.
 */
#include "Wizards/SSynchronizer.h"

#include "ui_SSynchronizerMerge.h"
#include "ui_SSynchronizerNewScenWizard.h"

#include "Framework/BUFDialogSeam.h"
#include "Framework/BUFMainWindow.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SFileMenuEventHandler.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/Views/SCentralTabWidget.h"
#include "Wizards/SModalRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kSynchTitle = QStringLiteral("Kelio");
// A box shows at most this much of the tool's error text, its end.
constexpr qsizetype kSynchBoxTextLimit = 16384;

void synchWarning(QWidget *parent, const QString &text)
{
    // Tool text is shown as it is, never read as markup.
    SMessageBox box(QMessageBox::Warning, kSynchTitle, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    SMessageBox::run(box);
}

// Reads what the tool has written to standard error and keeps the end, where the final message
// stands. With the limit of 16384, a text of 20000 characters loses its first 3616.
QString synchToolError(QProcess *process)
{
    // Reading empties the process's buffer, so a second call for the same run would return only
    // newer text. The process must not be null.
    QString text = QString::fromLocal8Bit(process->readAllStandardError());
    if (text.size() > kSynchBoxTextLimit)
        text = text.right(kSynchBoxTextLimit);
    return text;
}

// Sends one chunk of tool output to the current scenario as a paragraph of its own. Without an
// application, a scenario or an event processor the chunk is dropped; the caller has already taken
// it out of the process.
void synchAppendOutput(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    if (!scenario || !scenario->eventProcessor())
        return;
    scenario->eventProcessor()->appendOutput(SSynchronizerFields::toolTextAsHtml(QString::fromLocal8Bit(bytes)));
}

QString synchPrefixed(const QString &variable, const QString &rest)
{
    // An unset or empty variable gives an empty result. Joining anyway would turn a missing home
    // into a path at the file system root, such as /bin/rprsynch.
    const QString home = qEnvironmentVariable(variable.toLatin1().constData());
    return home.isEmpty() ? QString() : home + rest;
}

// The FED file a wizard starts with: "VR-Link.fed" in the current folder,
// else the one under the given installation's gui folder, else none.
QString synchResolveFedFile(const QString &home)
{
    const QString name = QStringLiteral("VR-Link.fed");
    if (QFileInfo::exists(name))
        return name;
    if (home.isEmpty())
        return {};
    // The existence test comes first because canonicalFilePath() returns an empty string for a
    // missing file. For an existing one it resolves links, so the field shows the real location.
    const QFileInfo installed(home + QLatin1String("/gui/") + name);
    return installed.exists() ? installed.canonicalFilePath() : QString();
}

// Parses decimal text into value and returns whether it worked. On failure, including a number too
// large for an int, value becomes 0, so callers must look at the result before the number.
bool synchToInt(const QString &text, int *value)
{
    bool ok = false;
    *value = text.toInt(&ok, 10);
    return ok;
}
} // namespace

// ---- shared checks -----------------------------------------------------------

namespace SSynchronizerFields {
// All the checks here share one convention: an empty message means the text is accepted, otherwise
// resetText is what the field should go back to. The create wizard asks for a reset to "hla"; the
// merge wizard passes false, because no default can stand in for an existing file.
Check scenarioName(const QString &text, bool withReset)
{
    if (!text.isEmpty())
        return {};
    return {QStringLiteral("HLA Synchronizer Error! You must enter a Scenario Name"),
            withReset ? QStringLiteral("hla") : QString()};
}

Check fedFileName(const QString &text)
{
    if (!text.isEmpty())
        return {};
    return {QStringLiteral("HLA Synchronizer Error! You must enter a FED file"), QStringLiteral("VR-Link.fed")};
}

Check federationName(const QString &text)
{
    if (!text.isEmpty())
        return {};
    return {QStringLiteral("HLA Synchronizer Error! You must enter a Federation Name"), QStringLiteral("VR-Link")};
}

Check initialNodeId(const QString &text)
{
    int value = 0;
    // "0" parses but fails the lower bound, while "abc" already fails the parse; both get the same
    // message and the reset to 1.
    if (synchToInt(text, &value) && value >= 1)
        return {};
    return {QStringLiteral("HLA Synchronizer Error! Invalid Initial Node Id\nThe Initial Node Id must be a number "
                           "greater then 1 and less then 4294967296"),
            QStringLiteral("1")};
}

Check classANetwork(const QString &text)
{
    int value = 0;
    // The parse result must be tested first: a failed parse leaves 0, which lies inside the range
    // and would pass. Both ends count, so 0 and 255 are accepted and 256 is refused.
    if (synchToInt(text, &value) && value >= 0 && value <= 255)
        return {};
    return {QStringLiteral("HLA Synchronizer Error! Invalid Class A Network\nThe Class A Network must be a number "
                           "greater then or equal to 0 and less then 256"),
            QStringLiteral("60")};
}

Check timeout(const QString &text)
{
    int value = 0;
    // Both ends are accepted, 1 as well as 65535; 0 and 65536 are refused and the field goes back
    // to 5.
    if (synchToInt(text, &value) && value >= 1 && value <= 65535)
        return {};
    return {QStringLiteral("HLA Synchronizer Error! Invalid Timeout\nThe Timeout must be a number between 0 and 65536"),
            QStringLiteral("5")};
}

// Empty when the home variable is not set. The start then fails, and slotProcessError() names the
// missing variable in its message.
QString createProgram()
{
    return synchPrefixed(QStringLiteral("KELIO_HOME"), QStringLiteral("/bin/rprsynch"));
}

// The first variable wins when it is set and not empty; the other is the fallback. Program path,
// FED file and start folders of the merge all come from this one choice, so they stay within the
// same installation.
QString mergeHome()
{
    const QString borvale = qEnvironmentVariable("BORVALE_HOME");
    return borvale.isEmpty() ? qEnvironmentVariable("KELIO_HOME") : borvale;
}

QString mergeProgram()
{
    const QString home = mergeHome();
    return home.isEmpty() ? QString() : home + QLatin1String("/bin/rprsynch");
}

QString defaultFolder()
{
    // The installation's user folder is taken only when it exists as a folder and can be written
    // to, since the tool is run inside the folder chosen here. Otherwise the folder under the
    // user's own file path is used.
    const QString installed = synchPrefixed(QStringLiteral("KELIO_HOME"), QStringLiteral("/scenarios/user"));
    if (!installed.isEmpty() && QFileInfo(installed).isDir() && QFileInfo(installed).isWritable())
        return installed;
    // No separator is added in the join, so userFilePath() has to return its folder with a
    // trailing slash; cleanPath() removes doubled slashes but cannot supply a missing one.
    return QDir::cleanPath(BorvaleManagerApp::userFilePath(QString()) + QLatin1String("scenarios/user"));
}

// Turns raw tool text into one HTML paragraph. Two lines that end in a newline give a single
// paragraph with one break between the lines and none after the second.
QString toolTextAsHtml(const QString &text)
{
    QString plain = text;
    // A null character is swapped for the Unicode replacement character, so it stays visible as a
    // mark in the text.
    plain.replace(QChar(0), QChar(0xFFFD));
    // Trailing line ends are cut in any mix, otherwise each chunk would close with a blank line.
    while (plain.endsWith(QLatin1Char('\n')) || plain.endsWith(QLatin1Char('\r')))
        plain.chop(1);
    // Escaping must come before the breaks are inserted; the other way round, the break tags would
    // be escaped too and show up as text.
    QString html = plain.toHtmlEscaped();
    // The two-character line end is replaced first so that it gives one break. Replacing the
    // single newline first would leave stray carriage returns behind.
    html.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return QLatin1String("<p>") + html + QLatin1String("</p>");
}
} // namespace SSynchronizerFields

// ---- new-scenario wizard -------------------------------------------------------

SSynchronizerNewScenWizard::SSynchronizerNewScenWizard(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::synchronizerNewScenario>())
{
    // Creates the widgets, so it has to run before anything reaches through m_ui.
    m_ui->setupUi(this);
    SModalRunner::setLogoIcon(this);
    m_ui->folderName->setText(SSynchronizerFields::defaultFolder());
    m_ui->scenarioName->setText(QStringLiteral("hla"));
    m_ui->fedFileName->setText(synchResolveFedFile(qEnvironmentVariable("KELIO_HOME")));
    m_ui->federationName->setText(QStringLiteral("VR-Link"));
    m_ui->initialNodeId->setText(QStringLiteral("1"));
    m_ui->classANetwork->setText(QStringLiteral("60"));
    m_ui->timeout->setText(QStringLiteral("5"));

    // editingFinished comes when Return is pressed or the field loses focus, not from setText(),
    // so neither the defaults above nor a chosen file sets off a check.
    connect(m_ui->folderName, &QLineEdit::editingFinished, this, &SSynchronizerNewScenWizard::validateFolderName);
    connect(m_ui->scenarioName, &QLineEdit::editingFinished, this, &SSynchronizerNewScenWizard::validateScenarioName);
    connect(m_ui->fedFileName, &QLineEdit::editingFinished, this, &SSynchronizerNewScenWizard::validateFedFileName);
    connect(m_ui->federationName, &QLineEdit::editingFinished, this,
            &SSynchronizerNewScenWizard::validateFederationName);
    connect(m_ui->initialNodeId, &QLineEdit::editingFinished, this, &SSynchronizerNewScenWizard::validateInitialNodeId);
    connect(m_ui->classANetwork, &QLineEdit::editingFinished, this, &SSynchronizerNewScenWizard::validateClassANetwork);
    connect(m_ui->timeout, &QLineEdit::editingFinished, this, &SSynchronizerNewScenWizard::validateTimeout);
    connect(m_ui->getFolder, &QPushButton::clicked, this, &SSynchronizerNewScenWizard::slotGetFolder);
    connect(m_ui->getFedFile, &QPushButton::clicked, this, &SSynchronizerNewScenWizard::slotGetFedFile);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->goButton, &QPushButton::clicked, this, &SSynchronizerNewScenWizard::setDataForNewSynchronizerScenario);
}

// Defined here and not in the header because unique_ptr needs the complete Ui class to delete it,
// and that class is included in this file.
SSynchronizerNewScenWizard::~SSynchronizerNewScenWizard() = default;

QString SSynchronizerNewScenWizard::folderText() const { return m_ui->folderName->text(); }
QString SSynchronizerNewScenWizard::scenarioNameText() const { return m_ui->scenarioName->text(); }

void SSynchronizerNewScenWizard::refuse(QLineEdit *field, const SSynchronizerFields::Check &check)
{
    if (check.message.isEmpty())
        return;
    // The box takes the focus: the field's own editingFinished must not
    // ask again while it is open.
    const QSignalBlocker blocker(field);
    synchWarning(this, check.message);
    // The reset happens while the blocker still holds, so listeners of the field's textChanged are
    // not told of it either.
    field->setText(check.resetText);
}

void SSynchronizerNewScenWizard::slotGetFolder()
{
    const QString folder = BUFDialogSeam::existingFolder(
        this, QStringLiteral("Open Directory"), synchPrefixed(QStringLiteral("KELIO_HOME"), QStringLiteral("/scenarios/user/")));
    // An empty result, as from a cancelled dialog, leaves the field as it was.
    if (!folder.isEmpty())
        m_ui->folderName->setText(folder);
}

void SSynchronizerNewScenWizard::slotGetFedFile()
{
    const QString file = BUFDialogSeam::openFile(this, QStringLiteral("Open FED file"),
                                                 synchPrefixed(QStringLiteral("KELIO_HOME"), QStringLiteral("/scenarios/user")),
                                                 QStringLiteral("FED Files (*.fed)"));
    if (!file.isEmpty())
        m_ui->fedFileName->setText(file);
}

// Nothing is refused here: an empty folder is replaced by the default when Go is pressed.
void SSynchronizerNewScenWizard::validateFolderName() {}

void SSynchronizerNewScenWizard::validateScenarioName()
{
    refuse(m_ui->scenarioName, SSynchronizerFields::scenarioName(m_ui->scenarioName->text(), true));
}

void SSynchronizerNewScenWizard::validateFedFileName()
{
    refuse(m_ui->fedFileName, SSynchronizerFields::fedFileName(m_ui->fedFileName->text()));
}

void SSynchronizerNewScenWizard::validateFederationName()
{
    refuse(m_ui->federationName, SSynchronizerFields::federationName(m_ui->federationName->text()));
}

void SSynchronizerNewScenWizard::validateInitialNodeId()
{
    const SSynchronizerFields::Check check = SSynchronizerFields::initialNodeId(m_ui->initialNodeId->text());
    // The flag is shared by the three number fields, so it holds the outcome of whichever was
    // checked last. It is set before refuse(), which may open a box and run events.
    m_converted = check.message.isEmpty();
    refuse(m_ui->initialNodeId, check);
}

void SSynchronizerNewScenWizard::validateClassANetwork()
{
    const SSynchronizerFields::Check check = SSynchronizerFields::classANetwork(m_ui->classANetwork->text());
    m_converted = check.message.isEmpty();
    refuse(m_ui->classANetwork, check);
}

void SSynchronizerNewScenWizard::validateTimeout()
{
    const SSynchronizerFields::Check check = SSynchronizerFields::timeout(m_ui->timeout->text());
    m_converted = check.message.isEmpty();
    refuse(m_ui->timeout, check);
}

// Last step of the wizard: collects the fields into the argument list and accepts, which lets
// SRPRSynchProcess::run() go on to start the tool.
void SSynchronizerNewScenWizard::setDataForNewSynchronizerScenario()
{
    if (m_ui->folderName->text().isEmpty())
        m_ui->folderName->setText(SSynchronizerFields::defaultFolder());
    // The list is a member, so it is emptied first; otherwise a second pass would append to the
    // arguments of the first.
    m_arguments.clear();
    // The list goes to QProcess as separate items, so a path with spaces needs no quotes. With the
    // default values it reads -f VR-Link -F VR-Link.fed -N 1 -s 60 -t 5 hla, with -r before -s
    // when the box is checked. The scenario name is the one item without an option and comes last.
    m_arguments << QStringLiteral("-f") << m_ui->federationName->text() << QStringLiteral("-F")
                << m_ui->fedFileName->text() << QStringLiteral("-N") << m_ui->initialNodeId->text();
    if (m_ui->useRPRversion05->isChecked())
        m_arguments << QStringLiteral("-r");
    m_arguments << QStringLiteral("-s") << m_ui->classANetwork->text() << QStringLiteral("-t") << m_ui->timeout->text()
                << m_ui->scenarioName->text();
    accept();
}

// ---- create run -----------------------------------------------------------------

SRPRSynchProcess::SRPRSynchProcess(QWidget *parent)
    : QDialog(parent)
    , m_bar(new QProgressBar(this))
    , m_waitLabel(new QLabel(QStringLiteral("Please wait while the scenario is being created."), this))
    , m_cancelButton(new QPushButton(QStringLiteral("Cancel"), this))
    , m_elapsedLabel(new QLabel(QStringLiteral("Elapsed Time : "), this))
    , m_layout(new QVBoxLayout(this))
    , m_wizard(parent)
{
    setWindowTitle(kSynchTitle);
    // A range from 0 to 0 makes the bar a busy indicator, which fits because nothing here knows
    // how far the tool has got.
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(false);
    m_cancelButton->setFixedSize(75, 23);
    m_layout->addWidget(m_waitLabel, 0, Qt::AlignHCenter);
    m_layout->addWidget(m_bar);
    m_layout->addWidget(m_elapsedLabel, 0, Qt::AlignHCenter);
    m_layout->addWidget(m_cancelButton, 0, Qt::AlignHCenter);
    connect(m_cancelButton, &QPushButton::clicked, this, &SRPRSynchProcess::slotKillRPRSynchProcess);
}

SRPRSynchProcess::~SRPRSynchProcess()
{
    if (m_process) {
        // Disconnected first: the kill below ends in finished(), which would otherwise call
        // slotOpenScenario() on a dialog that is being destroyed.
        m_process->disconnect(this);
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_killed = true;
            // Reaped here: no child is left behind when the run goes.
            m_process->waitForFinished(-1);
        }
        // The process was created without a parent, so nothing else frees it.
        delete m_process;
    }
}

QString SRPRSynchProcess::elapsedText(qint64 milliseconds)
{
    // Clamped before the cast, because an int holds about 24.8 days of milliseconds and a longer
    // run would overflow it.
    QString text = SVisualizerApp::formatDuration(int(qMin<qint64>(milliseconds, std::numeric_limits<int>::max())));
    // Drops a leading zero field and its separator, so a text like 00:01:05 becomes 01:05.
    if (text.startsWith(QLatin1String("00")))
        text.remove(0, 3);
    return QStringLiteral("Elapsed Time : ") + text;
}

// Shows the wizard, starts the tool and then waits in this dialog until one of the slots calls
// done(). A cancelled wizard returns before any process exists.
void SRPRSynchProcess::run()
{
    if (SModalRunner::exec(&m_wizard) != QDialog::Accepted)
        return;
    m_process = new QProcess;
    m_process->setWorkingDirectory(m_wizard.folderText());
    // All connections are made before start(), which can already emit errorOccurred.
    connect(m_process, &QProcess::finished, this, &SRPRSynchProcess::slotOpenScenario);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &SRPRSynchProcess::slotTick);
    connect(m_process, &QProcess::errorOccurred, this, &SRPRSynchProcess::slotProcessError);
    connect(&m_timer, &QTimer::timeout, this, &SRPRSynchProcess::slotUpdateTimerDisplay);
    // Must be cleared before start(): if the tool cannot be started, slotProcessError() may run
    // inside that call and set the flag. Clearing it afterwards would lose this.
    m_ended = false;
    m_process->start(m_wizard.program(), m_wizard.arguments(), QIODevice::ReadWrite);
    m_killed = false;
    m_clock.start();
    m_timer.start(1000);
    // When the start has already failed there is nothing to wait for, and a dialog opened now
    // would get no signal to close it.
    if (!m_ended)
        SModalRunner::exec(this);
    m_timer.stop();
}

void SRPRSynchProcess::slotKillRPRSynchProcess()
{
    if (m_process)
        m_process->kill();
    // Tells slotOpenScenario() that the end was wanted. kill() only asks for the end and
    // finished() follows through the event loop, so setting the flag after the call is early
    // enough.
    m_killed = true;
    m_ended = true;
    done(QDialog::Rejected);
}

void SRPRSynchProcess::slotTick()
{
    // Serves readyReadStandardOutput during the run and is called once more at the end to fetch
    // what is left.
    if (m_process)
        synchAppendOutput(m_process->readAllStandardOutput());
}

void SRPRSynchProcess::slotUpdateTimerDisplay()
{
    m_elapsedLabel->setText(elapsedText(m_clock.elapsed()));
}

void SRPRSynchProcess::slotProcessError(QProcess::ProcessError error)
{
    // A tool that never started sends no finished(): the run ends here.
    if (error != QProcess::FailedToStart || m_ended)
        return;
    m_ended = true;
    m_timer.stop();
    hide();
    const QString program = m_wizard.program();
    // Both values go into one arg() call, which fills the places in a single pass, so a percent
    // sign followed by a digit in the path is not taken for a place.
    synchWarning(this, QStringLiteral("HLA Synchronizer Error! The synchronizer %1 could not be started: %2")
                           .arg(program.isEmpty() ? QStringLiteral("(KELIO_HOME is not set)") : program,
                                m_process->errorString()));
    done(QDialog::Rejected);
}

void SRPRSynchProcess::slotOpenScenario(int exitCode, QProcess::ExitStatus exitStatus)
{
    m_ended = true;
    m_timer.stop();
    hide();
    // Fetches the remaining output before the result is judged, so the event view has it before
    // any error box opens.
    slotTick();
    // Both tests are needed, because the exit code means nothing after a crash.
    if (exitCode == 0 && exitStatus == QProcess::NormalExit) {
        const QString name = m_wizard.scenarioNameText();
        // Opened once this dialog is done: the load runs pending events.
        SFileMenuEventHandler::instance()->queueLoadScenarioFile(m_wizard.folderText() + QLatin1Char('/') + name
                                                                 + QLatin1Char('/') + name + QLatin1String(".config"));
    } else if (!m_killed) {
        QString text = synchToolError(m_process);
        if (text.isEmpty())
            text = QStringLiteral("The synchronizer process has failed due to an unknown error.");
        synchWarning(this, QStringLiteral("HLA Synchronizer Error! ") + text);
    }
    // Accepted here means that the tool has ended, not that it succeeded; run() does not look at
    // the result.
    done(QDialog::Accepted);
}

// ---- merge progress -------------------------------------------------------------

SSynchronizerMergeProgress::SSynchronizerMergeProgress(QProcess *process, SSynchronizerWizard *owner)
    : QProgressDialog(nullptr)
    , m_process(process)
    , m_owner(owner)
    , m_timer(new QTimer(this))
{
    setWindowTitle(kSynchTitle);
    // Cancelling runs both slots in the order they were connected: the tool is killed first, then
    // the owner is told.
    connect(this, &QProgressDialog::canceled, this, &SSynchronizerMergeProgress::cancel);
    connect(this, &QProgressDialog::canceled, owner, &SSynchronizerWizard::rprsynchKilled);
}

SSynchronizerMergeProgress::~SSynchronizerMergeProgress() = default;

void SSynchronizerMergeProgress::start(int timeoutSeconds)
{
    setMinimum(0);
    // One step is a tenth of a second, with five steps to spare: a timeout of 5 seconds gives a
    // maximum of 55, or about 5.5 seconds.
    setMaximum(10 * timeoutSeconds + 5);
    setLabelText(QString());
    m_count = 0;
    // A unique connection keeps a second start() from making each timeout count twice.
    connect(m_timer, &QTimer::timeout, this, &SSynchronizerMergeProgress::tick, Qt::UniqueConnection);
    m_timer->start(100);
    show();
}

// Called by the timer and also when the tool writes output, so output both moves the count on and
// extends the range.
void SSynchronizerMergeProgress::tick()
{
    if (m_process) {
        const QByteArray bytes = m_process->readAllStandardOutput();
        if (!bytes.isEmpty()) {
            synchAppendOutput(bytes);
            // The tool is still discovering: it gets as long again.
            setMaximum(maximum() + m_count);
        }
    }
    ++m_count;
    setValue(m_count);
    // Running past the maximum only puts the dialog away; the tool is not killed, and its
    // finished() still ends the merge.
    if (m_count > maximum()) {
        m_timer->stop();
        hide();
    }
}

void SSynchronizerMergeProgress::cancel()
{
    // The timer is stopped first so that no further timeout moves the bar. The kill leads to
    // finished(), where the owner deletes this dialog.
    m_timer->stop();
    if (m_process)
        m_process->kill();
}

// ---- merge wizard ---------------------------------------------------------------

SSynchronizerMerge::SSynchronizerMerge(QWidget *parent)
    : SSynchronizerWizard(parent)
    , m_ui(std::make_unique<Ui::SynchronizerMerge>())
{
    m_ui->setupUi(this);
    SModalRunner::setLogoIcon(this);
    // Starts empty, since the merge needs an existing file that the user must pick.
    m_ui->scenarioName->clear();
    m_ui->fedFileName->setText(synchResolveFedFile(SSynchronizerFields::mergeHome()));
    m_ui->federationName->setText(QStringLiteral("VR-Link"));
    m_ui->initialNodeId->setText(QStringLiteral("1"));
    m_ui->classANetwork->setText(QStringLiteral("60"));
    m_ui->timeout->setText(QStringLiteral("5"));

    // Connections have to be in place before the dialog runs at the end of this constructor.
    connect(m_ui->scenarioName, &QLineEdit::editingFinished, this, &SSynchronizerMerge::validateScenarioName);
    connect(m_ui->fedFileName, &QLineEdit::editingFinished, this, &SSynchronizerMerge::validateFedFileName);
    connect(m_ui->federationName, &QLineEdit::editingFinished, this, &SSynchronizerMerge::validateFederationName);
    connect(m_ui->initialNodeId, &QLineEdit::editingFinished, this, &SSynchronizerMerge::validateInitialNodeId);
    connect(m_ui->classANetwork, &QLineEdit::editingFinished, this, &SSynchronizerMerge::validateClassANetwork);
    connect(m_ui->timeout, &QLineEdit::editingFinished, this, &SSynchronizerMerge::validateTimeout);
    connect(m_ui->getScenario, &QPushButton::clicked, this, &SSynchronizerMerge::slotGetScenario);
    connect(m_ui->getFedFile, &QPushButton::clicked, this, &SSynchronizerMerge::slotGetFedFile);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->goButton, &QPushButton::clicked, this, &SSynchronizerMerge::setDataForMergeSynchronizerScenario);
    // A tool still running when the program ends goes with it.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &SSynchronizerMerge::killTool);
    m_ui->getScenario->setFocus();

    // The dialog runs inside the constructor, so whoever creates it gets control back only after
    // it has closed or been hidden. Since the object deletes itself with deleteLater(), it must be
    // created with new.
    SModalRunner::exec(this);
    // Nothing started: nothing keeps the wizard.
    if (!m_process)
        deleteLater();
}

SSynchronizerMerge::~SSynchronizerMerge()
{
    // The tool goes first, while the objects it reports to still exist. The progress dialog has no
    // parent and is deleted by hand; the process is a child of this wizard and goes with it.
    killTool();
    delete m_progress;
}

void SSynchronizerMerge::killTool()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // Without this, the kill would bring finished() to openScenario() while the program or the
        // wizard is closing. The wait has no time limit, so the tool is gone when this returns.
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(-1);
    }
}

QStringList SSynchronizerMerge::arguments() const
{
    QStringList list{QStringLiteral("-m"),
                     QStringLiteral("-f"), m_ui->federationName->text(),
                     QStringLiteral("-F"), m_ui->fedFileName->text(),
                     QStringLiteral("-N"), m_ui->initialNodeId->text()};
    if (m_ui->useRPRversion05->isChecked())
        list << QStringLiteral("-r");
    list << QStringLiteral("-s") << m_ui->classANetwork->text() << QStringLiteral("-t") << m_ui->timeout->text()
         << m_ui->scenarioName->text();
    return list;
}

void SSynchronizerMerge::refuse(QLineEdit *field, const SSynchronizerFields::Check &check)
{
    if (check.message.isEmpty())
        return;
    const QSignalBlocker blocker(field);
    synchWarning(this, check.message);
    // The scenario field is left alone when the check brings no reset text; any other field is set
    // to its default.
    if (!check.resetText.isEmpty() || field != m_ui->scenarioName)
        field->setText(check.resetText);
}

void SSynchronizerMerge::slotGetScenario()
{
    const QString file = BUFDialogSeam::openFile(this, QStringLiteral("Open Scenario"),
                                                 SSynchronizerFields::mergeHome() + QLatin1String("/scenarios/user"),
                                                 QStringLiteral("config Files (*.config)"));
    // An empty result, as from a cancelled dialog, keeps the path already entered.
    if (!file.isEmpty())
        m_ui->scenarioName->setText(file);
}

void SSynchronizerMerge::slotGetFedFile()
{
    const QString file = BUFDialogSeam::openFile(this, QStringLiteral("Open FED file"),
                                                 SSynchronizerFields::mergeHome() + QLatin1String("/scenarios/user"),
                                                 QStringLiteral("FED Files (*.fed)"));
    if (!file.isEmpty())
        m_ui->fedFileName->setText(file);
}

// Nothing to check: the merge takes its folder from the scenario file's path.
void SSynchronizerMerge::validateFolderName() {}

void SSynchronizerMerge::validateScenarioName()
{
    refuse(m_ui->scenarioName, SSynchronizerFields::scenarioName(m_ui->scenarioName->text(), false));
}

void SSynchronizerMerge::validateFedFileName()
{
    refuse(m_ui->fedFileName, SSynchronizerFields::fedFileName(m_ui->fedFileName->text()));
}

void SSynchronizerMerge::validateFederationName()
{
    refuse(m_ui->federationName, SSynchronizerFields::federationName(m_ui->federationName->text()));
}

void SSynchronizerMerge::validateInitialNodeId()
{
    const SSynchronizerFields::Check check = SSynchronizerFields::initialNodeId(m_ui->initialNodeId->text());
    m_converted = check.message.isEmpty();
    refuse(m_ui->initialNodeId, check);
}

void SSynchronizerMerge::validateClassANetwork()
{
    const SSynchronizerFields::Check check = SSynchronizerFields::classANetwork(m_ui->classANetwork->text());
    m_converted = check.message.isEmpty();
    refuse(m_ui->classANetwork, check);
}

void SSynchronizerMerge::validateTimeout()
{
    const SSynchronizerFields::Check check = SSynchronizerFields::timeout(m_ui->timeout->text());
    m_converted = check.message.isEmpty();
    refuse(m_ui->timeout, check);
}

namespace {
// The open tab of a scenario file, if any.
S3DVisualizerScenario *synchOpenScenario(const QString &path)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (!app || path.isEmpty())
        return nullptr;
    const QString wanted = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (S3DVisualizerScenario *scenario : app->scenarios())
        if (scenario && QDir::cleanPath(QFileInfo(scenario->fileName()).absoluteFilePath()) == wanted)
            return scenario;
    return nullptr;
}
} // namespace

// Checks the path, settles unsaved edits, then hides the wizard and starts the tool. Each return
// before hide() leaves the dialog open for another try.
void SSynchronizerMerge::setDataForMergeSynchronizerScenario()
{
    const QString path = m_ui->scenarioName->text();
    if (path.isEmpty()) {
        synchWarning(this, QStringLiteral("HLA Synchronizer Error! You must enter a Scenario Name"));
        return;
    }
    // Edits in an open tab would overwrite the merged file on their next
    // save: they are saved first, or nothing starts.
    if (S3DVisualizerScenario *open = synchOpenScenario(path); open && open->isModified()) {
        SVisualizerApp *app = SVisualizerApp::existingInstance();
        const QMessageBox::StandardButton answer = SMessageBox::warning(
            this, kSynchTitle,
            QStringLiteral("File [%1] is not saved.\nIt must be saved before the merge.").arg(open->fileName()),
            QMessageBox::Save | QMessageBox::Cancel);
        if (answer != QMessageBox::Save)
            return;
        // The save slot takes no argument, so the tab to be saved is made the current one first.
        app->setCurrentIndex(app->indexOfScenario(open));
        // Both are tested, so the merge goes on only when the save reports success and the tab has
        // no edits left.
        if (!app->slotSaveScenarioFile() || open->isModified())
            return;
    }
    const QStringList list = arguments();
    hide();
    m_process = new QProcess(this);
    m_progress = new SSynchronizerMergeProgress(m_process, this);
    const QFileInfo file(path);
    // The tool runs in the scenario file's real folder, with links resolved. For a missing file
    // the empty string leaves it in the program's own current folder.
    m_process->setWorkingDirectory(file.exists() ? file.canonicalPath() : QString());
    connect(m_process, &QProcess::readyReadStandardOutput, m_progress, &SSynchronizerMergeProgress::tick);
    connect(m_process, &QProcess::finished, this, &SSynchronizerMerge::openScenario);
    connect(m_process, &QProcess::errorOccurred, this, &SSynchronizerMerge::onProcessError);
    // Must come before the process starts: a failed start can call onProcessError() at once, which
    // deletes the progress dialog and clears the pointer.
    m_progress->start(m_ui->timeout->text().toInt());
    m_killed = false;
    // Kept as the last step, because after a failed start m_process may already be null here.
    m_process->start(SSynchronizerFields::mergeProgram(), list, QIODevice::ReadWrite);
}

void SSynchronizerMerge::rprsynchKilled()
{
    SSynchronizerWizard::rprsynchKilled();
}

void SSynchronizerMerge::onProcessError(QProcess::ProcessError error)
{
    // Other errors wait for finished(). The null test covers a run that has already been cleaned
    // up.
    if (error != QProcess::FailedToStart || !m_process)
        return;
    const QString program = SSynchronizerFields::mergeProgram();
    const QString reason = m_process->errorString();
    // Removed before the box opens, so that no progress bar keeps counting behind the message.
    delete m_progress;
    m_progress = nullptr;
    synchWarning(this, QStringLiteral("HLA Synchronizer Error! The synchronizer %1 could not be started: %2")
                           .arg(program.isEmpty() ? QStringLiteral("(BORVALE_HOME and KELIO_HOME are not set)") : program,
                                reason));
    // This slot runs inside a signal of the process, so a direct delete would destroy the sender
    // in the middle of its call. Clearing the pointer lets killTool() pass over it.
    m_process->deleteLater();
    m_process = nullptr;
    deleteLater();
}

void SSynchronizerMerge::openScenario(int exitCode, QProcess::ExitStatus exitStatus)
{
    // The bar goes first on every outcome, so neither the loading nor an error box has it running
    // beside them.
    delete m_progress;
    m_progress = nullptr;
    if (!m_process)
        return;
    const QString path = m_ui->scenarioName->text();
    if (exitCode == 0 && exitStatus == QProcess::NormalExit) {
        // A tab showing the file shows what the tool made of it.
        if (S3DVisualizerScenario *open = synchOpenScenario(path)) {
            SVisualizerApp *app = SVisualizerApp::existingInstance();
            // removeCurrentView() acts on the current view, so the tab of the merged file is made
            // current before it is closed. The file is then loaded afresh below.
            app->setCurrentIndex(app->indexOfScenario(open));
            if (SCentralTabWidget *tabs = app->gui() ? app->gui()->centralTabWidget() : nullptr)
                tabs->removeCurrentView();
        }
        SFileMenuEventHandler::instance()->queueLoadScenarioFile(path);
    } else if (!m_killed) {
        QString text = synchToolError(m_process);
        if (text.isEmpty())
            text = QStringLiteral("The synchronizer process has failed.\nDue to an unknown error.");
        synchWarning(this, QStringLiteral("HLA Synchronizer Error") + text);
    }
    m_process->deleteLater();
    m_process = nullptr;
    // The wizard has been hidden since the start and its work is done. Deletion is deferred
    // because this slot is still running on the object.
    deleteLater();
}
