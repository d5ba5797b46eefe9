/*
 * Keeps one scenario's display switches and run-control state and carries changes to the window
 * and to settings files. The run-action, play-button and lens setters store first and then ask
 * currentHost(), which yields a host only while this record belongs to the current scenario, so
 * another scenario's run changes its own record alone. Display switches are addressed by position
 * through a key table and a parallel field table, which loading, saving and lookup by key share.
 * Saving can also copy texture images beside a portable configuration and write their bare names.
 */
#include "Visualizer/Scenario/SGuiStates.h"

#include "Manager/BorvaleManagerApp.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileOutputHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SVisualizerHost.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSettings>

SGuiStates::SGuiStates()
{
    // Neither array has an initialiser in the class, so without these fills their flags would hold
    // indeterminate values.
    m_eventFlags.fill(true);
    m_layerSwitches.fill(true);
    // The user's saved defaults; the per-user folder service makes an empty
    // file when there is none, which keeps every default.
    const QString path = BorvaleManagerApp::userFilePath(QStringLiteral("DisplaySettings.txt"));
    if (QFileInfo(path).isFile()) {
        QSettings settings(path, QSettings::IniFormat);
        // Each switch falls back on the value it already has, so a partial file overrides only the
        // keys it contains. Nothing can be connected to this object yet, so the ruler signal sent
        // on the way reaches no slot.
        loadSettings(settings);
    }
    clearToolModes();
    // Stored only: the scenario is not current yet, and the window follows
    // it when it becomes current.
    for (bool &flag : m_runActions)
        flag = false;
    m_emulationState = 0;
}

SGuiStates::~SGuiStates() = default;

void SGuiStates::setCurrentToolsetItemDetail(const QString &detail)
{
    // After an empty detail the old text can still be read, so hasToolsetItemDetail() tells
    // whether it applies.
    m_hasToolsetItemDetail = !detail.isEmpty();
    if (!detail.isEmpty())
        m_currentToolsetItemDetail = detail;
}

// ---- run actions ---------------------------------------------------------------

SVisualizerHost *SGuiStates::currentHost() const
{
    SVisualizerHost *host = SVisualizerHost::instance();
    if (!host)
        return nullptr;
    S3DVisualizerScenario *current = host->currentScenario();
    // Compares addresses: the current scenario must hand out this very record. With no current
    // scenario, or with another one's record, callers get null and skip the window.
    return current && current->guiStates() == this ? host : nullptr;
}

bool SGuiStates::isRunActionEnabled(int action) const
{
    // The range test comes before the array access, so an unknown action reads as disabled.
    return action >= 0 && action < RunActionCount && m_runActions[action];
}

void SGuiStates::setRunActionEnabled(int action, bool on)
{
    // This action is stored and signalled but not sent to the host, so it branches off before the
    // general path.
    if (action == AnalyzeStatFileAction) {
        setAnalyzeStatFileEnabled(on);
        return;
    }
    if (action < 0 || action >= RunActionCount)
        return;
    // Stored before the signals go out, so a slot that calls isRunActionEnabled() already sees the
    // new value. There is no test for a change; setting the same value signals again.
    m_runActions[action] = on;
    if (SVisualizerHost *host = currentHost())
        emit host->runActionShown(action, on);
    emit signalRunActionChanged(action, on);
}

void SGuiStates::setAnalyzeStatFileEnabled(bool on)
{
    m_runActions[AnalyzeStatFileAction] = on;
    emit signalRunActionChanged(AnalyzeStatFileAction, on);
}

void SGuiStates::setRunActionsEnabled(bool on)
{
    // Nine actions, each with its own signal. Live trace, record trace, toggle timer, statistics
    // file and send command keep their state.
    for (int action : {PlayAction, StepAction, RewindAction, RewindToStartAction, StopAction, ForwardAction,
                       ForwardToEndAction, SpeedSliderAction, SwitchToDesignerAction})
        setRunActionEnabled(action, on);
}

void SGuiStates::setPlayButtonState(int state)
{
    // Any other state leaves the look alone, but the stored look is still announced below: state 1
    // after state 3 shows Pause again, and the signal carries 3.
    if (state == 0 || state == 3) {
        const bool pause = state == 3;
        m_playIconName = pause ? QStringLiteral("pause.png") : QStringLiteral("play.png");
        m_playToolTip = pause ? QStringLiteral("Pause") : QStringLiteral("Play");
        m_playButtonState = state;
    }
    if (SVisualizerHost *host = currentHost())
        emit host->playButtonShown(m_playIconName, m_playToolTip);
    emit signalPlayButtonStateChanged(m_playButtonState);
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

// ---- speed and filter ------------------------------------------------------------

double SGuiStates::animationSpeedRatio(double framesPerSecond) const
{
    // With the default speed of 10, a view at 20 frames per second gets 0.5 per frame. A rate of
    // zero or less divides by 1 and gives 10.
    return double(m_animationSpeed) / (framesPerSecond > 0 ? framesPerSecond : 1.0);
}

bool SGuiStates::passesFilter(unsigned &counter, int frequency)
{
    // The counter belongs to the caller and must survive between calls. With frequency 3, two
    // events are rejected, the third passes and resets the counter to 0; frequencies 0 and 1 pass
    // every event. The frequency must not be negative, as the cast would turn it into a huge
    // threshold.
    ++counter;
    if (counter >= unsigned(frequency)) {
        counter = 0;
        return true;
    }
    return false;
}

// ---- view tools -------------------------------------------------------------------

void SGuiStates::clearToolModes()
{
    // The mode setters do not switch each other off, so several modes can be on together until
    // this clears all eight.
    m_rotateMode = m_panMode = m_zoomMode = m_selectionMode = false;
    m_firstPersonMode = m_lensView = m_areaZoomMode = m_lassoMode = false;
}

void SGuiStates::setLensView(bool on)
{
    // Switching on again while already on requests a fresh capture, as there is no test for a
    // change.
    m_lensView = on;
    if (!on)
        return;
    // The 3D view captures the magnified picture now; it draws it from this
    // flag on its next paint.
    if (SVisualizerHost *host = currentHost())
        emit host->lensViewCaptureRequested();
}

// ---- animation filters and colours -------------------------------------------------

const QStringList &SGuiStates::eventAnimationNames()
{
    // A name's position here is its index in m_eventFlags, so order and length must match that
    // array.
    static const QStringList names{
        QStringLiteral("All"),              QStringLiteral("Node Mobility"),    QStringLiteral("Node Link"),
        QStringLiteral("Broadcast Packet"), QStringLiteral("Multicast Packet"), QStringLiteral("Unicast Packet"),
        QStringLiteral("Packet Received"),  QStringLiteral("Packet Dropped"),   QStringLiteral("Packet Collision"),
        QStringLiteral("Packet Queuing"),   QStringLiteral("Node Orientation"), QStringLiteral("Node Radio Range"),
    };
    return names;
}

void SGuiStates::toggleEventAnimation(const QString &name)
{
    const qsizetype position = eventAnimationNames().indexOf(name);
    if (position < 0)
        return;
    if (position == 0) {
        // The new value comes from the flag of All alone: if All is on and one event is off, this
        // turns everything off.
        const bool on = !m_eventFlags[0];
        m_eventFlags.fill(on);
        return;
    }
    // The flag of All is not adjusted, so it can stay on while single events are off.
    m_eventFlags[size_t(position)] = !m_eventFlags[size_t(position)];
}

void SGuiStates::toggleLayerAnimation(const QString &name)
{
    // Positions in the switch record; layer 0 (position 1) has no name.
    static const std::pair<const char *, int> named[] = {
        {"All", 0},     {"Application", 2}, {"Network", 3}, {"Transport", 4},
        {"Routing", 5}, {"Radio", 6},       {"Channel", 7}, {"MAC", 8},
    };
    // Position 1 is missing from the table, so that switch changes only together with All.
    for (const auto &[text, position] : named) {
        if (name != QLatin1String(text))
            continue;
        if (position == 0)
            m_layerSwitches.fill(!m_layerSwitches[0]);
        else
            m_layerSwitches[size_t(position)] = !m_layerSwitches[size_t(position)];
        return;
    }
}

bool SGuiStates::isLayerAnimationEnabled(int layer) const
{
    // Record layer number -> position in the switch record.
    static constexpr int positions[] = {1, 7, 6, 8, 3, 4, 2, 5, 0};
    if (layer < 0 || layer > 8)
        return false;
    // Layer 3, for example, reads position 8, the MAC switch, and layer 8 reads position 0, All.
    // The flag of All is not combined with the others: a layer whose own switch is on counts as
    // enabled even when All is off.
    return m_layerSwitches[size_t(positions[layer])];
}

SEventColorSet SGuiStates::layerEventColors(int layer) const
{
    // Layers count from 1 and the array from 0, so layer 7 uses entry 6.
    return m_colorSets[size_t(layer >= 1 && layer <= 7 ? layer - 1 : 0)];
}

void SGuiStates::setLayerEventColors(int layer, const SEventColorSet &set)
{
    // The same mapping as for reading, so storing under an out-of-range number such as 0 or 8
    // replaces the set of layer 1.
    m_colorSets[size_t(layer >= 1 && layer <= 7 ? layer - 1 : 0)] = set;
}

void SGuiStates::setShowRuler(bool on)
{
    // Without this return a slot that writes the value back would trigger the signal again.
    if (m_showRuler == on)
        return;
    m_showRuler = on;
    emit signalRulerStatusChange(on);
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
// The position of "showRuler" in the table above, counted from 0. It must move along with that
// key, since setDisplaySwitch() and loadSettings() use it to decide when to signal.
static constexpr int sGuiStatesRulerKey = 16;

bool *SGuiStates::displaySwitchField(int position)
{
    // Built on each call because the addresses belong to this object. The order must mirror the
    // key table: position 6 is "showGrid" there and m_showGrid here.
    bool *fields[] = {
        &m_showLegend,         &m_showNodeIds,   &m_showHierarchyDisplay, &m_showIpAddresses,    &m_showWiredLinks,
        &m_showAppLinks,       &m_showGrid,      &m_showBgImages,         &m_showWeather,        &m_showHierarchyNames,
        &m_showPatterns,       &m_showNightView, &m_showHostNames,        &m_showInterfaceNames, &m_showWirelessSubnets,
        &m_showSatelliteLinks, &m_showRuler,     &m_showWaypoint,         &m_showAnnotations,    &m_showAsIds,
        &m_showQueues,         &m_showAxes,      &m_nodeOrientationIcon,  &m_nodeOrientationArrow, &m_runTimeIndicator,
    };
    // This checks the count only. Two swapped entries would still compile and store one switch
    // under the other's key.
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
    // The cast is needed because displaySwitchField() is not const; the field is only read. Keys
    // match exactly, including case.
    for (int i = 0; i < sGuiStatesDisplayKeyCount; ++i)
        if (key == QLatin1String(sGuiStatesDisplayKeyNames[i]))
            return *const_cast<SGuiStates *>(this)->displaySwitchField(i);
    return false;
}

void SGuiStates::setDisplaySwitch(const QString &key, bool on)
{
    for (int i = 0; i < sGuiStatesDisplayKeyCount; ++i)
        if (key == QLatin1String(sGuiStatesDisplayKeyNames[i])) {
            // The ruler goes through its setter so that a change is signalled; the other switches
            // are written directly and announce nothing.
            if (i == sGuiStatesRulerKey)
                setShowRuler(on);
            else
                *displaySwitchField(i) = on;
            return;
        }
}

bool SGuiStates::writeSettingsFile(const QString &path) const
{
    QSettings settings(path, QSettings::IniFormat);
    // QSettings starts from what the file already holds, so without this, entries that are no
    // longer written would survive.
    settings.clear();
    saveSettings(settings);
    // Forces the write now, so that status() covers it; otherwise the write could happen after the
    // result was returned.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

void SGuiStates::saveSettings(QSettings &settings) const
{
    // The portable flag of the file layer counts only for the save being
    // written now: a later save, or "Save as Defaults", copies nothing.
    QString folder;
    SFileIOHandler *io = SFileIOHandler::instance();
    // The copy folder is the one that holds the configuration file being written. Without a
    // current writer it stays empty and image paths are stored unchanged.
    if (io->isPortableSave()) {
        if (SFileOutputHandler *writer = io->currentOutputHandler())
            folder = QFileInfo(writer->newPath()).absolutePath();
    }
    saveSettings(settings, folder);
}

void SGuiStates::saveSettings(QSettings &settings, const QString &copyFolder) const
{
    for (int i = 0; i < sGuiStatesDisplayKeyCount; ++i)
        settings.setValue(QLatin1String(sGuiStatesDisplayKeyNames[i]),
                          *const_cast<SGuiStates *>(this)->displaySwitchField(i));
    for (int i = 0; i < m_displayValues.size(); ++i) {
        const QString &value = m_displayValues.at(i);
        // Skipped values leave a gap in the numbering: with the second of three empty, the entries
        // are 0 and 2, and loadSettings() reads 1 back as empty.
        if (value.isEmpty())
            continue;
        QString entry = value;
        if (!copyFolder.isEmpty()) {
            QString warning;
            // A refused copy does not fail the save: the original path is stored and the reason is
            // logged.
            entry = portableDisplayValue(value, copyFolder, &warning);
            if (!warning.isEmpty())
                SVisualizerHost::log(warning);
        }
        settings.setValue(QString::number(i), entry);
    }
}

bool SGuiStates::saveAsDefaults() const
{
    const QString path = BorvaleManagerApp::userFilePath(QStringLiteral("DisplaySettings.txt"));
    QSettings settings(path, QSettings::IniFormat);
    settings.clear();
    // The explicit empty folder bypasses the overload that looks at the portable flag.
    saveSettings(settings, QString());
    settings.sync();
    return settings.status() == QSettings::NoError;
}

namespace {
QByteArray sGuiStatesFileDigest(const QString &path)
{
    QFile file(path);
    // An empty digest stands for a file that could not be opened or read. Callers must test for
    // it, because two failures would compare equal.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return hash.result();
}
} // namespace

QString SGuiStates::portableDisplayValue(const QString &path, const QString &folder, QString *warning)
{
    const QFileInfo source(path);
    const QString name = source.fileName();
    const QString target = QDir(folder).filePath(name);
    // Each refusal returns the original path, so the entry still names the source image. The
    // warning pointer may be null.
    const auto refuse = [&](const QString &why) {
        if (warning)
            *warning = QStringLiteral("The texture image %1 was not copied for the portable save: %2").arg(path, why);
        return path;
    };
    // Names come from a scenario file: only a regular file that reads as an
    // image is taken along, never a folder, a device or another kind of data.
    if (name.isEmpty() || !source.exists())
        return refuse(QStringLiteral("the file does not exist."));
    if (!source.isFile())
        return refuse(QStringLiteral("it is not a regular file."));
    QImageReader reader(source.absoluteFilePath());
    // Judges by the content whether a supported image format is present, without decoding the
    // whole picture.
    if (!reader.canRead())
        return refuse(QStringLiteral("it is not an image."));
    const QFileInfo existing(target);
    if (existing.exists()) {
        // Canonical paths resolve links and relative parts, so an image that already lies in the
        // folder is recognised under another spelling.
        if (existing.canonicalFilePath() == source.canonicalFilePath())
            return name;
        // An identical file, perhaps from an earlier save, is reused. If the target cannot be read
        // its digest is empty, and it is treated as different.
        const QByteArray have = sGuiStatesFileDigest(target);
        if (!have.isEmpty() && have == sGuiStatesFileDigest(source.absoluteFilePath()))
            return name;
        return refuse(QStringLiteral("a different file named %1 is already there.").arg(name));
    }
    // QFile::copy() does not overwrite, so a target that appeared since the check above leads to a
    // refusal.
    if (!QFile::copy(source.absoluteFilePath(), target))
        return refuse(QStringLiteral("it could not be copied to %1.").arg(QDir::toNativeSeparators(folder)));
    return name;
}

// ---- reading display settings ------------------------------------------------

void SGuiStates::loadSettings(QSettings &settings)
{
    for (int i = 0; i < sGuiStatesDisplayKeyCount; ++i) {
        bool *field = displaySwitchField(i);
        *field = settings.value(QLatin1String(sGuiStatesDisplayKeyNames[i]), *field).toBool();
        // Sent even when the value did not change, unlike in setShowRuler(), so listeners are
        // brought in line after each load.
        if (i == sGuiStatesRulerKey)
            emit signalRulerStatusChange(*field);
    }
    // Only the current scenario's record speaks for the panel.
    if (SVisualizerHost *host = currentHost())
        emit host->runTimeIndicatorShown(m_runTimeIndicator);
    SVisualizerHost *host = SVisualizerHost::instance();
    // Cleared before the checks below, so without a host, scenario or global configuration the
    // list ends up empty.
    m_displayValues.clear();
    S3DVisualizerScenario *scenario = host ? host->currentScenario() : nullptr;
    SConfigGlobal *global = scenario ? scenario->configGlobal() : nullptr;
    if (!global)
        return;
    // The terrain file list sets how many entries are read, so it must be filled before this runs.
    // A missing number is appended as an empty text, which keeps each value at the index of its
    // terrain file.
    const qsizetype count = global->terrainFiles().size();
    for (qsizetype i = 0; i < count; ++i)
        m_displayValues.append(settings.value(QString::number(i)).toString());
}
