/*
 * Sends the line edit's text, preceded by the target level's path, to the simulator when the
 * button is clicked. setTarget supplies the level and the kind, slotSendNewValue turns the kind
 * into a command type, and sendCommand passes the result on to the current scenario's event
 * receiver.
 */
#include "Visualizer/Monitoring/SDynamicAPIValueEditor.h"

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SDHierarchy.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>

SDynamicAPIValueEditor::SDynamicAPIValueEditor(QWidget *parent)
    : QWidget(parent)
    , m_lineEdit(new QLineEdit(this))
    , m_sendButton(new QPushButton(this))
{
    m_sendButton->setToolTip(tr("Send to simulator"));
    m_sendButton->setIcon(QIcon(SVisualizerApp::locateResourceFile(QStringLiteral("transfer.png"))));
    m_sendButton->setMaximumSize(24, 24);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_lineEdit);
    layout->addWidget(m_sendButton);
    connect(m_sendButton, &QPushButton::clicked, this, &SDynamicAPIValueEditor::slotSendNewValue);
}

SDynamicAPIValueEditor::~SDynamicAPIValueEditor() = default;

SDLevel *SDynamicAPIValueEditor::level() const
{
    return m_level.data();
}

void SDynamicAPIValueEditor::setTarget(SDLevel *level, const QString &kind)
{
    m_level = level;
    m_kind = kind;
}

void SDynamicAPIValueEditor::sendCommand(S3DVisualizerScenario *scenario, int type, const QString &text)
{
    // Scenario, processor and receiver may each be null; the command is then dropped without a
    // report.
    SEventProcessor *processor = scenario ? scenario->eventProcessor() : nullptr;
    if (SEventReceiver *receiver = processor ? processor->eventReceiver() : nullptr)
        receiver->slotCommandForSimulator(SEventReceiver::SCommandType(type), text);
}

void SDynamicAPIValueEditor::slotSendNewValue()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    // The guarded pointer is null before setTarget and after the level's destruction, so a click
    // then sends nothing.
    if (!scenario || !m_level)
        return;
    // One space separates path and value: path P with text 5 gives "P 5".
    const QString text = m_level->path() + u' ' + m_lineEdit->text();
    // Case is ignored, and any kind other than Execute is sent as a write.
    const bool execute = m_kind.compare(QLatin1String("Execute"), Qt::CaseInsensitive) == 0;
    sendCommand(scenario, execute ? SEventReceiver::DynamicExecute : SEventReceiver::DynamicWrite, text);
}
