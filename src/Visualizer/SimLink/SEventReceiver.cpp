/*
 * Relays commands outward: its slots re-emit what the event handlers and the queue send, on one
 * signal for the simulator and another for the tracer. It also builds one command itself, from the
 * link state's animation speed ratio.
 */
#include "Visualizer/SimLink/SEventReceiver.h"

#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"

SEventReceiver::SEventReceiver(S3DVisualizerScenario *scenario, QObject *parent)
    : QObject(parent)
    , m_scenario(scenario)
{
}

SEventReceiver::~SEventReceiver() = default;

QString SEventReceiver::animationFilterFrequencyText(double ratio)
{
    // %g keeps six significant digits and drops trailing zeros, so 2.0 becomes "2".
    return QString::asprintf("%g", ratio);
}

void SEventReceiver::slotCommandForSimulator(SEventReceiver::SCommandType type, const QString &text)
{
    emit signalCommandToSimulator(type, text);
}

void SEventReceiver::slotCommandForTracer(SEventReceiver::SCommandType type, const QString &text)
{
    emit signalCommandToTracer(type, text);
}

void SEventReceiver::slotSendAnimationFilterFrequencyCommand()
{
    auto *processor = qobject_cast<SEventProcessor *>(parent());
    // Without a scenario or an SEventProcessor as parent, nothing is sent.
    if (!m_scenario || !processor)
        return;
    slotCommandForSimulator(AnimationFilterFrequency,
                            animationFilterFrequencyText(processor->linkState()->animationSpeedRatio()));
}

void SEventReceiver::slotTimerCommands(const QString &)
{
}
