/*
 * Watches a simulator that is slow to end and lets the user abort it. Arming starts one repeating
 * timer: its first timeout builds the dialog and switches to a shorter tick, and later timeouts
 * raise the seconds shown. Disarming discards the dialog and resets the count, and an abort does
 * this first, before it kills the simulation and puts the processor in its ended state. The dialog
 * refers back to its controls through a guarded pointer, while the controls delete the dialog.
 */
#include "Visualizer/SimLink/SGuiControls.h"
#include "Visualizer/Scenario/SGuiStates.h"

#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUIFramework.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SSocketHandler.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QString guiControlsProductTitle()
{
    return QStringLiteral("Kelio");
}
} // namespace

QString SAbortDialog::hangMessage(double seconds)
{
    // %g drops trailing zeros, so 15.0 reads "15" while 0.5 stays "0.5".
    return QStringLiteral("The simulator has hung for %1 seconds. Do you wish to abort the simulation?")
        .arg(QString::asprintf("%g", seconds));
}

SAbortDialog::SAbortDialog(SGuiControls *controls, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
    , m_controls(controls)
{
    setWindowTitle(guiControlsProductTitle().replace(QLatin1Char('_'), QLatin1Char(' ')));
    setFixedSize(400, 100);
    auto *layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignLeft);
    m_message = new QLabel(hangMessage(15), this);
    m_detail = new QLabel(this);
    for (QLabel *label : {m_message, m_detail}) {
        label->setWordWrap(true);
        label->setFixedWidth(390);
        layout->addWidget(label);
    }
    m_button = new QPushButton(tr("Abort"), this);
    m_button->setDefault(true);
    m_button->setMaximumSize(80, 25);
    m_button->setToolTip(QStringLiteral("Click to abort simulator"));
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    connect(m_button, &QPushButton::clicked, this, &SAbortDialog::slotAbortButtonClicked);
}

void SAbortDialog::setHungSeconds(double seconds)
{
    m_message->setText(hangMessage(seconds));
}

void SAbortDialog::setDetailText(const QString &text)
{
    m_detail->setText(text);
}

QString SAbortDialog::messageText() const
{
    return m_message->text();
}

QString SAbortDialog::detailText() const
{
    return m_detail->text();
}

void SAbortDialog::slotAbortButtonClicked()
{
    if (m_controls)
        m_controls->abortSimulation();
}

SGuiControls::SGuiControls() = default;

SGuiControls::~SGuiControls()
{
    // The guarded pointer is already null if the parent window deleted the dialog first, so
    // nothing is deleted twice.
    delete m_dialog;
}

void SGuiControls::setProcessor(SEventProcessor *processor)
{
    m_processor = processor;
}

void SGuiControls::setDelays(int firstMs, int tickMs)
{
    m_firstDelayMs = firstMs;
    m_tickMs = tickMs;
}

void SGuiControls::setCurrentCheck(std::function<bool(S3DVisualizerScenario *)> check)
{
    m_isCurrent = std::move(check);
}

SEventProcessor *SGuiControls::watchedProcessor() const
{
    // A processor set explicitly wins; once it is destroyed the guarded pointer is null and the
    // scenario's own is used.
    if (m_processor)
        return m_processor;
    return m_scenario ? m_scenario->eventProcessor() : nullptr;
}

bool SGuiControls::simulatorGone() const
{
    const SEventProcessor *p = watchedProcessor();
    // Without a processor the answer is false, so the watchdog still runs.
    return p && p->simulatorsAllExited();
}

void SGuiControls::startAbortTimer(S3DVisualizerScenario *scenario)
{
    // Armed for a scenario, or for the pipeline it was given.
    if (!scenario && !m_processor)
        return;
    // Stored before the exit check, which may find the processor only through it.
    m_scenario = scenario;
    // A simulator that has exited cannot hang.
    if (simulatorGone())
        return;
    // Arming an armed watchdog keeps its timer and the seconds counted.
    if (m_armed)
        return;
    // Created once and reused, so the timeout stays connected a single time.
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(false);
        connect(m_timer, &QTimer::timeout, this, &SGuiControls::onTimeout);
    }
    m_counting = false;
    m_hungSeconds = 0;
    m_timer->start(m_firstDelayMs);
    m_armed = true;
}

void SGuiControls::onTimeout()
{
    if (m_counting)
        slotUpdateAbortDialog();
    else
        slotAbortTimerExpires();
}

void SGuiControls::slotAbortTimerExpires()
{
    if (!m_armed)
        return;
    // The simulator may have exited during the first delay; then no dialog appears.
    if (simulatorGone()) {
        stopAbortTimer();
        return;
    }
    m_hungSeconds = m_firstDelayMs / 1000.0;
    if (!m_dialog) {
        QWidget *parent = BUFUIFramework::exists() ? BUFUIFramework::instance()->mainWindow() : nullptr;
        m_dialog = new SAbortDialog(this, parent);
        // Detail text that came before the dialog existed is shown now.
        m_dialog->setDetailText(m_detail);
    }
    m_dialog->setHungSeconds(m_hungSeconds);
    m_counting = true;
    // Changing the interval of a running timer restarts it, so by default the first timeout comes
    // after 15 s and the next 1 s later.
    m_timer->setInterval(m_tickMs);
    // For a scenario that is not current the dialog stays hidden but keeps counting, ready for
    // showAbortDialog.
    const bool current = m_isCurrent ? m_isCurrent(m_scenario) : true;
    if (current)
        m_dialog->show();
}

void SGuiControls::slotUpdateAbortDialog()
{
    // Adds one per tick whatever the tick length: 15, 16, 17.
    m_hungSeconds += 1;
    if (m_dialog)
        m_dialog->setHungSeconds(m_hungSeconds);
}

void SGuiControls::stopAbortTimer()
{
    if (m_timer)
        m_timer->stop();
    if (m_dialog) {
        m_dialog->hide();
        // Deletion is deferred because the call may come from the dialog's own button, whose click
        // is still being handled.
        m_dialog->deleteLater();
        m_dialog = nullptr;
    }
    m_armed = false;
    m_counting = false;
    m_hungSeconds = 0;
    m_detail.clear();
}

void SGuiControls::showAbortDialog(bool show)
{
    if (!m_dialog)
        return;
    if (show)
        m_dialog->show();
    else
        m_dialog->hide();
}

void SGuiControls::setAbortDetail(const QString &text)
{
    m_detail = text;
    if (m_dialog)
        m_dialog->setDetailText(text);
}

void SGuiControls::abortSimulation()
{
    // The watch ends with the answer, whether or not there was anything to
    // kill (a remote simulator is only explained, a vanished one needs
    // nothing): the run counts as ended either way.
    S3DVisualizerScenario *scenario = m_scenario;
    stopAbortTimer();
    SEventProcessor *p = watchedProcessor();
    SSocketHandler::instance()->killSimulation(p);
    if (p) {
        p->settleAfterRun();
        // Run mode 5 and animation state 2 are also what processGuiFinishedEvent sets when a live
        // run ends.
        p->setRunMode(5);
        p->setAnimationState(2);
        p->setRecordingMode(2);
        p->updateGui();
        p->guiStates()->setAnalyzeStatFileEnabled(true);
    }
    emit signalAborted(scenario);
}
