#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QSettings;

// A scenario's display switches and run-control state.
class SGuiStates : public QObject
{
    Q_OBJECT
public:
    SGuiStates();
    ~SGuiStates() override;

    // 1 in the design mode; other values while a run is animated.
    int guiMode() const { return m_guiMode; }
    void setGuiMode(int mode) { m_guiMode = mode; }
    int animationState() const { return m_animationState; }
    void setAnimationState(int state) { m_animationState = state; }
    int runState() const { return m_runState; }
    void setRunState(int state) { m_runState = state; }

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

private:
    int m_guiMode = 1;
    int m_runState = 1;
    int m_animationState = 2;
    bool m_showIpAddresses = false;
    bool m_showInterfaceNames = false;
    bool m_hasToolsetItemDetail = false;
    QString m_currentToolsetItem = QStringLiteral("Select");
    QString m_currentToolsetItemDetail;

    // Display switches and terrain settings read by the scenes (scene core).
public:
    int runMode() const { return m_guiMode; }
    bool showHierarchyDisplay() const { return m_showHierarchyDisplay; }
    void setShowHierarchyDisplay(bool on) { m_showHierarchyDisplay = on; }
    bool showWiredLinks() const { return m_showWiredLinks; }
    void setShowWiredLinks(bool on) { m_showWiredLinks = on; }
    bool showAppLinks() const { return m_showAppLinks; }
    void setShowAppLinks(bool on) { m_showAppLinks = on; }
    bool showWirelessSubnets() const { return m_showWirelessSubnets; }
    void setShowWirelessSubnets(bool on) { m_showWirelessSubnets = on; }
    // 19 follows the application links, 18 and 37 the wireless subnets,
    // every other type the wired links.
    bool showLinkType(int componentType) const
    {
        if (componentType == 19)
            return m_showAppLinks;
        if (componentType == 18 || componentType == 37)
            return m_showWirelessSubnets;
        return m_showWiredLinks;
    }
    bool isPlacingComponent() const { return m_placingComponent; }
    void setPlacingComponent(bool on) { m_placingComponent = on; }
    bool hasSelection() const { return m_hasSelection; }
    void setHasSelection(bool on) { m_hasSelection = on; }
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
    int m_terrainGranularity = 20;
    int m_snowGranularity = 120;
    int m_fogDepth = 80;
    bool m_showDetailedTexture = true;
    bool m_showSnow = false;
    bool m_showFog = false;

    // ---- run actions (simulator link): each state enables or disables its
    // visualizer action and is remembered; the visualizer follows the
    // signals ----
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
        RunActionCount
    };
    bool isRunActionEnabled(int action) const;
    void setRunActionEnabled(int action, bool on);
    // Play, step, stop, rewind and forward together.
    void setRunActionsEnabled(bool on);
    void setPlayEnabled(bool on) { setRunActionEnabled(PlayAction, on); }
    void setStepEnabled(bool on) { setRunActionEnabled(StepAction, on); }
    void setLiveTraceEnabled(bool on) { setRunActionEnabled(LiveTraceAction, on); }
    void setToggleTimerEnabled(bool on) { setRunActionEnabled(ToggleTimerAction, on); }
    void setAnalyzeStatFileEnabled(bool on) { setRunActionEnabled(AnalyzeStatFileAction, on); }
    void setSwitchToDesignerEnabled(bool on) { setRunActionEnabled(SwitchToDesignerAction, on); }
    // 3 the Pause look, 0 the Play look.
    int playButtonState() const { return m_playButtonState; }
    void setPlayButtonState(int state);
    bool isTimerToggled() const { return m_timerToggled; }
    void setTimerToggled(bool on);
    // Checked state of the toggle-timer action.
    bool isToggleTimerChecked() const { return m_toggleTimerChecked; }
    void setToggleTimerChecked(bool on);
    int speedSliderPosition() const { return m_speedSliderPosition; }
    void setSpeedSliderPosition(int v) { m_speedSliderPosition = v; }
    int progressPosition() const { return m_progressPosition; }
    void setProgressPosition(int v) { m_progressPosition = v; }
    qint64 finalRunTime() const { return m_finalRunTime; }
    void setFinalRunTime(qint64 ms) { m_finalRunTime = ms; }

Q_SIGNALS:
    void signalRunActionChanged(int action, bool enabled);
    void signalPlayButtonStateChanged(int state);
    void signalToggleTimerChanged(bool checked);

private:
    bool m_runActions[RunActionCount] = {true, true, true, true, true, true, true, true, true, true, true, true};
    int m_playButtonState = 0;
    bool m_timerToggled = false;
    bool m_toggleTimerChecked = false;
    int m_speedSliderPosition = 10;
    int m_progressPosition = 0;
    qint64 m_finalRunTime = 0;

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
    void setShowRuler(bool on) { m_showRuler = on; }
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
    // then each non-empty display value under its decimal position.
    void saveSettings(QSettings &settings) const;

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
