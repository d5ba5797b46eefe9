/*
 * Keeps a scenario's run-control state and display switches, and moves the switches to and from
 * QSettings. Setters that announce a change store the value first and then emit, so a connected
 * slot that reads the state back sees the new value. The switches are reached by key through two
 * parallel tables, one of names and one of field addresses; lookup, saving and loading share the
 * same positions. Changing a switch emits nothing.
 */
#include "Visualizer/SGuiStates.h"

#include "Visualizer/S3DVisualizerScenario.h"
#include "Visualizer/SConfigGlobal.h"
#include "Visualizer/SVisualizerApp.h"

#include <QSettings>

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
    // The signal goes out even when the state is unchanged, so listeners must accept repeats.
    m_runActions[action] = on;
    emit signalRunActionChanged(action, on);
}

void SGuiStates::setRunActionsEnabled(bool on)
{
    // Emits one signal per listed action, so a slot can run while later actions still hold their
    // old state. The actions not listed, such as live trace and the timer toggle, keep theirs.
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
    // Unlike the checked state below, this flag changes without a signal.
    m_timerToggled = on;
}

void SGuiStates::setToggleTimerChecked(bool on)
{
    m_toggleTimerChecked = on;
    emit signalToggleTimerChanged(on);
}

// ---- display settings keys -----------------------------------------------------

// The order is the file's order: the left column of the key table, then the
// right one.
static const char *const sGuiStatesDisplayKeyNames[] = {
    "showLegend",         "showNodeIds",         "showHierarchyDisplay", "showIpAddresses",   "showWiredLinks",
    "showAppLinks",       "showGrid",            "showBgImages",         "showWeather",       "showHierarchyNames",
    "showPatterns",       "showNightView",       "showHostNames",        "showInterfaceNames", "showWirelessSubnets",
    "showSatelliteLinks", "showRuler",           "showWaypoint",         "showAnnotations",   "showAsIds",
    "showQueues",         "showAxes",            "nodeOrientationIcon",  "nodeOrientationArrow", "runTimeIndicator",
};
static constexpr int sGuiStatesDisplayKeyCount = int(sizeof(sGuiStatesDisplayKeyNames) / sizeof(const char *));

bool *SGuiStates::displaySwitchField(int position)
{
    // Each entry must stand at the same position as its key in sGuiStatesDisplayKeyNames: position
    // 5 is showAppLinks there and m_showAppLinks here. The assertion below catches a missing entry
    // but not two swapped ones, which would tie each switch to the other's key.
    bool *fields[] = {
        &m_showLegend,         &m_showNodeIds,   &m_showHierarchyDisplay, &m_showIpAddresses,    &m_showWiredLinks,
        &m_showAppLinks,       &m_showGrid,      &m_showBgImages,         &m_showWeather,        &m_showHierarchyNames,
        &m_showPatterns,       &m_showNightView, &m_showHostNames,        &m_showInterfaceNames, &m_showWirelessSubnets,
        &m_showSatelliteLinks, &m_showRuler,     &m_showWaypoint,         &m_showAnnotations,    &m_showAsIds,
        &m_showQueues,         &m_showAxes,      &m_nodeOrientationIcon,  &m_nodeOrientationArrow, &m_runTimeIndicator,
    };
    static_assert(sizeof(fields) / sizeof(bool *) == sGuiStatesDisplayKeyCount);
    return position >= 0 && position < sGuiStatesDisplayKeyCount ? fields[position] : nullptr;
}

QStringList SGuiStates::displayKeys()
{
    QStringList keys;
    keys.reserve(sGuiStatesDisplayKeyCount);
    for (const char *name : sGuiStatesDisplayKeyNames)
        keys.append(QLatin1String(name));
    return keys;
}

bool SGuiStates::displaySwitch(const QString &key) const
{
    for (int i = 0; i < sGuiStatesDisplayKeyCount; ++i)
        if (key == QLatin1String(sGuiStatesDisplayKeyNames[i]))
            return *const_cast<SGuiStates *>(this)->displaySwitchField(i);
    return false;
}

void SGuiStates::setDisplaySwitch(const QString &key, bool on)
{
    // Keys match exactly, including case; an unknown key changes nothing.
    for (int i = 0; i < sGuiStatesDisplayKeyCount; ++i)
        if (key == QLatin1String(sGuiStatesDisplayKeyNames[i])) {
            *displaySwitchField(i) = on;
            return;
        }
}

void SGuiStates::saveSettings(QSettings &settings) const
{
    for (int i = 0; i < sGuiStatesDisplayKeyCount; ++i)
        settings.setValue(QLatin1String(sGuiStatesDisplayKeyNames[i]),
                          *const_cast<SGuiStates *>(this)->displaySwitchField(i));
    // The number written is the index in the list, not a running count: an empty first value
    // followed by a path stores one entry, under 1.
    for (int i = 0; i < m_displayValues.size(); ++i)
        if (!m_displayValues.at(i).isEmpty())
            settings.setValue(QString::number(i), m_displayValues.at(i));
}

// ---- reading display settings ------------------------------------------------

void SGuiStates::loadSettings(QSettings &settings)
{
    for (int i = 0; i < sGuiStatesDisplayKeyCount; ++i) {
        bool *field = displaySwitchField(i);
        *field = settings.value(QLatin1String(sGuiStatesDisplayKeyNames[i]), *field).toBool();
    }
    // Cleared before the scenario is looked up, so without a current scenario the list ends empty
    // instead of keeping old paths.
    m_displayValues.clear();
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    SConfigGlobal *global = scenario ? scenario->configGlobal() : nullptr;
    if (!global)
        return;
    // A number missing from the settings gives an empty string, which is still appended so that
    // index i keeps belonging to terrain file i.
    const qsizetype count = global->terrainFiles().size();
    for (qsizetype i = 0; i < count; ++i)
        m_displayValues.append(settings.value(QString::number(i)).toString());
}
