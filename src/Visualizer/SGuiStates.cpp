#include "Visualizer/SGuiStates.h"

SGuiStates::SGuiStates() = default;

SGuiStates::~SGuiStates() = default;

void SGuiStates::setCurrentToolsetItemDetail(const QString &detail)
{
    m_hasToolsetItemDetail = !detail.isEmpty();
    if (!detail.isEmpty())
        m_currentToolsetItemDetail = detail;
}

// ---- run actions ---------------------------------------------------------------

bool SGuiStates::isRunActionEnabled(int action) const
{
    return action >= 0 && action < RunActionCount && m_runActions[action];
}

void SGuiStates::setRunActionEnabled(int action, bool on)
{
    if (action < 0 || action >= RunActionCount)
        return;
    m_runActions[action] = on;
    emit signalRunActionChanged(action, on);
}

void SGuiStates::setRunActionsEnabled(bool on)
{
    for (int action : {PlayAction, StepAction, StopAction, RewindToStartAction, ForwardToEndAction, RewindAction,
                       ForwardAction})
        setRunActionEnabled(action, on);
}

void SGuiStates::setPlayButtonState(int state)
{
    m_playButtonState = state;
    emit signalPlayButtonStateChanged(state);
}

void SGuiStates::setTimerToggled(bool on)
{
    m_timerToggled = on;
}

void SGuiStates::setToggleTimerChecked(bool on)
{
    m_toggleTimerChecked = on;
    emit signalToggleTimerChanged(on);
}
