#pragma once

#include "Visualizer/Elements/SComponentKind.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

class QSettings;
class SVisualizerHost;

// The six colours of one protocol layer's animated events.
struct SEventColorSet
{
    enum Kind { AddLink = 0, Unicast, Receive, Drop, Collision, Highlight, Count };
    std::array<QColor, Count> colors{QColor(255, 0, 0, 255), QColor(0, 255, 0, 255), QColor(0, 255, 0, 255),
                                     QColor(255, 255, 0, 255), QColor(255, 0, 0, 255), QColor(255, 0, 0, 50)};
    bool operator==(const SEventColorSet &other) const { return colors == other.colors; }
};

// A scenario's display switches and run-control state. The record keeps and
// announces the state; while its scenario is the current one it also asks
// the window, through the mode's host, to show what changed.
class SGuiStates : public QObject
{
    Q_OBJECT
public:
    SGuiStates();
    ~SGuiStates() override;

    // ---- run-control states ----
    // The run state: 0 recorded animation open, 1 designing, 2 recorded
    // animation playing, 3 live run, 4 never set, 5 live run ended or
    // ending, 6 recorded animation ended. guiMode and runMode are the
    // simulator link's names for the same value.
    int runState() const { return m_runState; }
    void setRunState(int state) { m_runState = state; }
    int guiMode() const { return m_runState; }
    void setGuiMode(int mode) { m_runState = mode; }
    int runMode() const { return m_runState; }
    // 0 playing, 1 paused, 2 idle, 3 a stop was requested.
    int animationState() const { return m_animationState; }
    void setAnimationState(int state) { m_animationState = state; }
    // 0 live simulator, 1 recorded animation file, 2 neither.
    int playbackMode() const { return m_playbackMode; }
    void setPlaybackMode(int mode) { m_playbackMode = mode; }
    // 0 playing continuously, 1 step by step, 2 stopped, 3 paused.
    int stepState() const { return m_stepState; }
    void setStepState(int state) { m_stepState = state; }
    // 0 interactive trace recording, 1 non-interactive, 2 no recording.
    int interactionMode() const { return m_interactionMode; }
    void setInteractionMode(int mode) { m_interactionMode = mode; }
    // 0 emulation, 1 simulation.
    int emulationState() const { return m_emulationState; }
    void setEmulationState(int state) { m_emulationState = state; }
    int stepMode() const { return m_stepMode; }
    void setStepMode(int mode) { m_stepMode = mode; }

    bool showIpAddresses() const { return m_showIpAddresses; }
    void setShowIpAddresses(bool on) { m_showIpAddresses = on; }
    bool showInterfaceNames() const { return m_showInterfaceNames; }
    void setShowInterfaceNames(bool on) { m_showInterfaceNames = on; }

    QString currentToolsetItem() const { return m_currentToolsetItem; }
    void setCurrentToolsetItem(const QString &item) { m_currentToolsetItem = item; }
    QString currentToolsetItemDetail() const { return m_currentToolsetItemDetail; }
    // An empty text clears the detail flag but keeps the previous text.
    void setCurrentToolsetItemDetail(const QString &detail);
    bool hasToolsetItemDetail() const { return m_hasToolsetItemDetail; }
    QString currentTool() const { return m_currentTool; }
    void setCurrentTool(const QString &tool) { m_currentTool = tool; }
    QString currentToolsetIcon() const { return m_currentToolsetIcon; }
    void setCurrentToolsetIcon(const QString &icon) { m_currentToolsetIcon = icon; }

private:
    int m_runState = 1;
    int m_animationState = 2;
    int m_playbackMode = 2;
    int m_stepState = 2;
    int m_interactionMode = 2;
    int m_emulationState = 0;
    int m_stepMode = 0;
    bool m_showIpAddresses = false;
    bool m_showInterfaceNames = false;
    bool m_hasToolsetItemDetail = false;
    QString m_currentToolsetItem = QStringLiteral("Select");
    QString m_currentToolsetItemDetail;
    QString m_currentTool = QStringLiteral("Select");
    QString m_currentToolsetIcon;

    // Display switches and terrain settings read by the scenes (scene core).
public:
    bool showHierarchyDisplay() const { return m_showHierarchyDisplay; }
    void setShowHierarchyDisplay(bool on) { m_showHierarchyDisplay = on; }
    bool showWiredLinks() const { return m_showWiredLinks; }
    void setShowWiredLinks(bool on) { m_showWiredLinks = on; }
    bool showAppLinks() const { return m_showAppLinks; }
    void setShowAppLinks(bool on) { m_showAppLinks = on; }
    bool showWirelessSubnets() const { return m_showWirelessSubnets; }
    void setShowWirelessSubnets(bool on) { m_showWirelessSubnets = on; }
    // Applications follow the application links, wireless subnet links and
    // wireless run-time links the wireless subnets, every other type the
    // wired links.
    bool showLinkType(SComponentKind componentType) const
    {
        if (componentType == SComponentKind::Application)
            return m_showAppLinks;
        if (componentType == SComponentKind::WirelessSubnetLink || componentType == SComponentKind::WirelessLink)
            return m_showWirelessSubnets;
        return m_showWiredLinks;
    }
    bool isPlacingComponent() const { return m_placingComponent; }
    void setPlacingComponent(bool on) { m_placingComponent = on; }
    bool hasSelection() const { return m_hasSelection; }
    void setHasSelection(bool on) { m_hasSelection = on; }
    bool isDragging() const { return m_dragging; }
    void setDragging(bool on) { m_dragging = on; }
    int terrainGranularity() const { return m_terrainGranularity; }
    void setTerrainGranularity(int v) { m_terrainGranularity = v; }
    int snowGranularity() const { return m_snowGranularity; }
    void setSnowGranularity(int v) { m_snowGranularity = v; }
    int fogDepth() const { return m_fogDepth; }
    void setFogDepth(int v) { m_fogDepth = v; }
    bool showDetailedTexture() const { return m_showDetailedTexture; }
    void setShowDetailedTexture(bool on) { m_showDetailedTexture = on; }
    bool showSnow() const { return m_showSnow; }
    void setShowSnow(bool on) { m_showSnow = on; }
    bool showFog() const { return m_showFog; }
    void setShowFog(bool on) { m_showFog = on; }

private:
    bool m_showHierarchyDisplay = true;
    bool m_showWiredLinks = true;
    bool m_showAppLinks = true;
    bool m_showWirelessSubnets = true;
    bool m_placingComponent = false;
    bool m_hasSelection = false;
    bool m_dragging = false;
    int m_terrainGranularity = 20;
    int m_snowGranularity = 120;
    int m_fogDepth = 80;
    bool m_showDetailedTexture = true;
    bool m_showSnow = false;
    bool m_showFog = false;

    // ---- run actions: each setter remembers the state, emits it, and has
    // the window element set only while its scenario is the current one
    // (another scenario's run must not reach the buttons the user sees) ----
public:
    enum RunAction {
        PlayAction = 0,
        StepAction,
        StopAction,
        RewindToStartAction,
        ForwardToEndAction,
        RewindAction,
        ForwardAction,
        LiveTraceAction,
        RecordTraceAction,
        ToggleTimerAction,
        SwitchToDesignerAction,
        AnalyzeStatFileAction,
        SendCommandAction,
        SpeedSliderAction,
        RunActionCount
    };
    bool isRunActionEnabled(int action) const;
    void setRunActionEnabled(int action, bool on);
    // Play, step, rewind, rewind to start, stop, forward, forward to end, the
    // speed slider and switch to designer together.
    void setRunActionsEnabled(bool on);
    void setPlayEnabled(bool on) { setRunActionEnabled(PlayAction, on); }
    void setStepEnabled(bool on) { setRunActionEnabled(StepAction, on); }
    void setStopEnabled(bool on) { setRunActionEnabled(StopAction, on); }
    void setLiveTraceEnabled(bool on) { setRunActionEnabled(LiveTraceAction, on); }
    void setRecordTraceEnabled(bool on) { setRunActionEnabled(RecordTraceAction, on); }
    void setToggleTimerEnabled(bool on) { setRunActionEnabled(ToggleTimerAction, on); }
    void setSwitchToDesignerEnabled(bool on) { setRunActionEnabled(SwitchToDesignerAction, on); }
    void setSendCommandEnabled(bool on) { setRunActionEnabled(SendCommandAction, on); }
    void setSpeedSliderEnabled(bool on) { setRunActionEnabled(SpeedSliderAction, on); }
    // Stored only: the action itself follows the run state rules.
    void setAnalyzeStatFileEnabled(bool on);
    bool isAnalyzeStatEnabled() const { return m_runActions[AnalyzeStatFileAction]; }
    // 3 the Pause look, 0 the Play look; any other state keeps the look.
    int playButtonState() const { return m_playButtonState; }
    void setPlayButtonState(int state);
    // The picture of the look: a file name, which the mode's resources find.
    QString playIconName() const { return m_playIconName; }
    QString playToolTip() const { return m_playToolTip; }
    bool isTimerToggled() const { return m_timerToggled; }
    void setTimerToggled(bool on);
    // Checked state of the toggle-timer action.
    bool isToggleTimerChecked() const { return m_toggleTimerChecked; }
    void setToggleTimerChecked(bool on);
    int speedSliderPosition() const { return m_speedSliderPosition; }
    void setSpeedSliderPosition(int v) { m_speedSliderPosition = v; }
    int speedSliderValue() const { return m_speedSliderPosition; }
    void setSpeedSliderValue(int v) { m_speedSliderPosition = v; }
    int progressPosition() const { return m_progressPosition; }
    void setProgressPosition(int v) { m_progressPosition = v; }
    int progressSliderValue() const { return m_progressPosition; }
    void setProgressSliderValue(int v) { m_progressPosition = v; }
    qint64 finalRunTime() const { return m_finalRunTime; }
    void setFinalRunTime(qint64 ms) { m_finalRunTime = ms; }
    qint64 frozenRunTime() const { return m_finalRunTime; }
    void setFrozenRunTime(qint64 ms) { m_finalRunTime = ms; }
    bool isRunTimeFrozen() const { return m_runTimeFrozen; }
    void setRunTimeFrozen(bool on) { m_runTimeFrozen = on; }
    bool isBatchRunning() const { return m_batchRunning; }
    void setBatchRunning(bool on) { m_batchRunning = on; }
    bool isPlanarViewShown() const { return m_planarViewShown; }
    void setPlanarViewShown(bool on) { m_planarViewShown = on; }

Q_SIGNALS:
    void signalRunActionChanged(int action, bool enabled);
    void signalPlayButtonStateChanged(int state);
    void signalToggleTimerChanged(bool checked);

private:
    // The mode's host when this record belongs to the current scenario.
    SVisualizerHost *currentHost() const;

    bool m_runActions[RunActionCount] = {};
    int m_playButtonState = 0;
    QString m_playIconName = QStringLiteral("play.png");
    QString m_playToolTip;
    bool m_timerToggled = false;
    bool m_toggleTimerChecked = false;
    int m_speedSliderPosition = 10;
    int m_progressPosition = 0;
    qint64 m_finalRunTime = 0;
    bool m_runTimeFrozen = false;
    bool m_batchRunning = false;
    bool m_planarViewShown = false;

    // ---- step, interval, camera and speed values ----
public:
    QString stepTimeUnit() const { return m_stepTimeUnit; }
    void setStepTimeUnit(const QString &unit) { m_stepTimeUnit = unit; }
    QString communicationIntervalUnit() const { return m_communicationIntervalUnit; }
    void setCommunicationIntervalUnit(const QString &unit) { m_communicationIntervalUnit = unit; }
    int stepCommandInterval() const { return m_stepCommandInterval; }
    void setStepCommandInterval(int v) { m_stepCommandInterval = v; }
    int communicationInterval() const { return m_communicationInterval; }
    void setCommunicationInterval(int v) { m_communicationInterval = v; }
    qint64 stepTime() const { return m_stepTime; }
    void setStepTime(qint64 ns)
    {
        m_stepTime = ns;
        m_stepTimeSet = true;
    }
    // Whether a step time was ever given (the default is not a choice).
    bool isStepTimeSet() const { return m_stepTimeSet; }
    int cameraSpeed() const { return m_cameraSpeed; }
    void setCameraSpeed(int v) { m_cameraSpeed = v; }
    int trackedNode() const { return m_trackedNode; }
    void setTrackedNode(int id) { m_trackedNode = id; }
    int animationSpeed() const { return m_animationSpeed; }
    void setAnimationSpeed(int v) { m_animationSpeed = v; }
    // The animation speed per frame of a view drawing that many frames a
    // second. A view that has not yet counted a frame (0 fps, the default)
    // counts as one frame a second, so the ratio stays finite.
    double animationSpeedRatio(double framesPerSecond = 0) const;
    // N: only every N-th filtered event of a node is drawn; only in the
    // emulation state 0, else 0 (every event).
    int animationFilterFrequency() const { return m_emulationState == 0 ? m_animationFilterFrequency : 0; }
    void setAnimationFilterFrequency(int n) { m_animationFilterFrequency = n; }
    // One node's counter test: true when the event is to be drawn.
    static bool passesFilter(unsigned &counter, int frequency);

private:
    QString m_stepTimeUnit;
    QString m_communicationIntervalUnit = QStringLiteral("Seconds");
    int m_stepCommandInterval = 1;
    int m_communicationInterval = 1;
    qint64 m_stepTime = 10000000;
    bool m_stepTimeSet = false;
    int m_cameraSpeed = 50;
    int m_trackedNode = -1;
    int m_animationSpeed = 10;
    int m_animationFilterFrequency = 0;

    // ---- view tools ----
public:
    bool isRotateMode() const { return m_rotateMode; }
    void setRotateMode(bool on) { m_rotateMode = on; }
    bool isPanMode() const { return m_panMode; }
    void setPanMode(bool on) { m_panMode = on; }
    bool isZoomMode() const { return m_zoomMode; }
    void setZoomMode(bool on) { m_zoomMode = on; }
    bool isSelectionMode() const { return m_selectionMode; }
    void setSelectionMode(bool on) { m_selectionMode = on; }
    bool isFirstPersonMode() const { return m_firstPersonMode; }
    void setFirstPersonMode(bool on) { m_firstPersonMode = on; }
    bool isLensView() const { return m_lensView; }
    void setLensView(bool on);
    bool isAreaZoomMode() const { return m_areaZoomMode; }
    void setAreaZoomMode(bool on) { m_areaZoomMode = on; }
    bool isLassoMode() const { return m_lassoMode; }
    void setLassoMode(bool on) { m_lassoMode = on; }
    void clearToolModes();
    void clearViewToolModes() { clearToolModes(); }

private:
    bool m_rotateMode = false;
    bool m_panMode = false;
    bool m_zoomMode = false;
    bool m_selectionMode = false;
    bool m_firstPersonMode = false;
    bool m_lensView = false;
    bool m_areaZoomMode = false;
    bool m_lassoMode = false;

    // ---- animation filters and colours ----
public:
    // All, Node Mobility, Node Link, Broadcast Packet, Multicast Packet,
    // Unicast Packet, Packet Received, Packet Dropped, Packet Collision,
    // Packet Queuing, Node Orientation, Node Radio Range.
    using EventAnimationFlags = std::array<bool, 12>;
    // All, layer 0, Application, Network, Transport, Routing, Radio,
    // Channel, MAC.
    using LayerAnimationSwitches = std::array<bool, 9>;
    // Network, Radio.
    using CoverageSwitches = std::array<bool, 2>;
    static const QStringList &eventAnimationNames();
    EventAnimationFlags eventAnimationFlags() const { return m_eventFlags; }
    LayerAnimationSwitches layerAnimationSwitches() const { return m_layerSwitches; }
    CoverageSwitches coverageSwitches() const { return m_coverage; }
    void setCoverageSwitches(const CoverageSwitches &on) { m_coverage = on; }
    void enableCoverageSwitches() { m_coverage = {true, true}; }
    // Inverts one switch by its name; "All" gives every switch its new value.
    // An unknown name changes nothing.
    void toggleEventAnimation(const QString &name);
    void toggleLayerAnimation(const QString &name);
    // By the layer number animation records carry; 8 is All, unknown false.
    bool isLayerAnimationEnabled(int layer) const;
    // Layers 1 to 7 have their own set; any other number means layer 1.
    SEventColorSet layerEventColors(int layer) const;
    void setLayerEventColors(int layer, const SEventColorSet &set);

private:
    EventAnimationFlags m_eventFlags;
    LayerAnimationSwitches m_layerSwitches;
    CoverageSwitches m_coverage{true, true};
    std::array<SEventColorSet, 7> m_colorSets;

    // ---- display settings keys (the ".display" file and the user's
    // defaults share them) ----
public:
    bool showLegend() const { return m_showLegend; }
    void setShowLegend(bool on) { m_showLegend = on; }
    bool showNodeIds() const { return m_showNodeIds; }
    void setShowNodeIds(bool on) { m_showNodeIds = on; }
    bool showGrid() const { return m_showGrid; }
    void setShowGrid(bool on) { m_showGrid = on; }
    bool showBgImages() const { return m_showBgImages; }
    void setShowBgImages(bool on) { m_showBgImages = on; }
    bool showWeather() const { return m_showWeather; }
    void setShowWeather(bool on) { m_showWeather = on; }
    bool showHierarchyNames() const { return m_showHierarchyNames; }
    void setShowHierarchyNames(bool on) { m_showHierarchyNames = on; }
    bool showPatterns() const { return m_showPatterns; }
    void setShowPatterns(bool on) { m_showPatterns = on; }
    bool showNightView() const { return m_showNightView; }
    void setShowNightView(bool on) { m_showNightView = on; }
    bool showHostNames() const { return m_showHostNames; }
    void setShowHostNames(bool on) { m_showHostNames = on; }
    bool showSatelliteLinks() const { return m_showSatelliteLinks; }
    void setShowSatelliteLinks(bool on) { m_showSatelliteLinks = on; }
    bool showRuler() const { return m_showRuler; }
    // Emits signalRulerStatusChange only when the value changes.
    void setShowRuler(bool on);
    bool showWaypoint() const { return m_showWaypoint; }
    void setShowWaypoint(bool on) { m_showWaypoint = on; }
    bool showAnnotations() const { return m_showAnnotations; }
    void setShowAnnotations(bool on) { m_showAnnotations = on; }
    bool showAsIds() const { return m_showAsIds; }
    void setShowAsIds(bool on) { m_showAsIds = on; }
    bool showQueues() const { return m_showQueues; }
    void setShowQueues(bool on) { m_showQueues = on; }
    bool showAxes() const { return m_showAxes; }
    void setShowAxes(bool on) { m_showAxes = on; }
    bool nodeOrientationIcon() const { return m_nodeOrientationIcon; }
    void setNodeOrientationIcon(bool on) { m_nodeOrientationIcon = on; }
    bool nodeOrientationArrow() const { return m_nodeOrientationArrow; }
    void setNodeOrientationArrow(bool on) { m_nodeOrientationArrow = on; }
    bool isRunTimeIndicatorEnabled() const { return m_runTimeIndicator; }
    void setRunTimeIndicatorEnabled(bool on) { m_runTimeIndicator = on; }
    // One texture image path per terrain data file (empty: none).
    const QStringList &displayValues() const { return m_displayValues; }
    void setDisplayValues(const QStringList &values) { m_displayValues = values; }
    // The display keys in their fixed order, for readers and writers alike.
    static QStringList displayKeys();
    // The switch of a display key; false for an unknown key.
    bool displaySwitch(const QString &key) const;
    void setDisplaySwitch(const QString &key, bool on);
    // Writes every display key as a boolean, in the order of displayKeys(),
    // then each non-empty display value under its decimal position. While a
    // portable save is being written, texture images are copied beside the
    // new configuration file and named by their bare file name.
    void saveSettings(QSettings &settings) const;
    // The same with the copy folder given: empty copies nothing.
    void saveSettings(QSettings &settings, const QString &copyFolder) const;
    // Writes the display settings as the only content of the INI file at
    // path; false when the settings library could not store them.
    bool writeSettingsFile(const QString &path) const;
    // "Save as Defaults": the user's "DisplaySettings.txt"; never copies.
    bool saveAsDefaults() const;
    // The entry a display value gets in a portable file: the bare name when
    // the image now lies in folder (copied here, or an identical copy was
    // there already); otherwise the path unchanged, with a warning in
    // *warning. Only regular files that load as images are copied.
    static QString portableDisplayValue(const QString &path, const QString &folder, QString *warning);

Q_SIGNALS:
    void signalRulerStatusChange(bool on);

private:
    bool m_showLegend = true;
    bool m_showNodeIds = true;
    bool m_showGrid = true;
    bool m_showBgImages = true;
    bool m_showWeather = true;
    bool m_showHierarchyNames = false;
    bool m_showPatterns = false;
    bool m_showNightView = false;
    bool m_showHostNames = false;
    bool m_showSatelliteLinks = true;
    bool m_showRuler = true;
    bool m_showWaypoint = true;
    bool m_showAnnotations = true;
    bool m_showAsIds = false;
    bool m_showQueues = false;
    bool m_showAxes = false;
    bool m_nodeOrientationIcon = true;
    bool m_nodeOrientationArrow = false;
    bool m_runTimeIndicator = false;
    QStringList m_displayValues;
    // The field of the display key at that position of displayKeys().
    bool *displaySwitchField(int position);

    // ---- reading display settings (the scenario loader and the defaults) ----
public:
    // Reads every display key present (a missing key keeps its value) and,
    // for each terrain file of the current scenario, its display value.
    void loadSettings(QSettings &settings);
};
