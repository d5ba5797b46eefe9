/*
 * Offers a choice between an interactive and a self-playing recording and starts the live run on
 * OK. The OK handler needs a current scenario, a passed save check and a chosen file name, in that
 * order. If one of them is missing it returns before it touches the interaction mode or opens a
 * record file.
 */
#include "Wizards/SSDRecordAnimationTraceDialog.h"

#include "ui_SSDRecordAnimationTraceDialog.h"

#include "Framework/BUFDialogSeam.h"
#include "Framework/BUFMainWindow.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/SimLink/SAnimationTBEventHandler.h"
#include "Wizards/SModalRunner.h"

SSDRecordAnimationTraceDialog::SSDRecordAnimationTraceDialog(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::RecordAnimationTrace>())
{
    m_ui->setupUi(this);
    // The form closes the dialog first; the work runs after, unseen.
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &SSDRecordAnimationTraceDialog::slotOkClicked);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &SSDRecordAnimationTraceDialog::slotCancelClicked);
    SModalRunner::setLogoIcon(this);
}

SSDRecordAnimationTraceDialog::~SSDRecordAnimationTraceDialog() = default;

QRadioButton *SSDRecordAnimationTraceDialog::interactiveRadioButton() const { return m_ui->interactiveRadioButton; }
QRadioButton *SSDRecordAnimationTraceDialog::nonInteractiveRadioButton() const
{
    return m_ui->nonInteractiveRadioButton;
}

QString SSDRecordAnimationTraceDialog::suggestedFile(const QString &scenarioPath)
{
    QString path = scenarioPath;
    // "/runs/demo.config" gives "/runs/demo.ani"; a path without ".config" comes back unchanged.
    return path.replace(QLatin1String(".config"), QLatin1String(".ani"));
}

void SSDRecordAnimationTraceDialog::slotOkClicked()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    // Tested before the file chooser opens, so no name is asked for when the run cannot start.
    if (!scenario || !SAnimationTBEventHandler::instance()->checkScenarioSavedBeforeRun(scenario, true, QString(), false))
        return;
    const QString file = BUFDialogSeam::saveFile(BUFMainWindow::existingInstance(), QStringLiteral("Save Animation file"),
                                                 suggestedFile(scenario->fileName()), QStringLiteral("File (*.ani)"));
    // An empty name means the chooser was cancelled.
    if (file.isEmpty())
        return;
    SGuiStates *states = scenario->guiStates();
    const bool interactive = m_ui->interactiveRadioButton->isChecked();
    // Mode 0 is interactive, 1 is not. The mode and the record file are both set before the live
    // trace starts.
    states->setInteractionMode(interactive ? 0 : 1);
    scenario->openRecordFile(file);
    app->slotLiveTraceExecuted();
    // Without interaction nobody steps the run, so playback is started here as well, after the
    // live trace has been launched.
    if (!interactive) {
        app->slotPlayNonStepMode();
        states->setLiveTraceEnabled(false);
        app->raiseOutputWindow();
    }
    done(QDialog::Accepted);
}

void SSDRecordAnimationTraceDialog::slotCancelClicked()
{
    done(QDialog::Rejected);
}
