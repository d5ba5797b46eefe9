#pragma once

#include <array>

class S3DGui;
class S3DVisualizerScenario;

// The rules that bring the visualizer's run controls, menus and panes into
// line with one scenario's run state, as data: a column chosen from the run
// state and playback mode, and per window element one cell that may depend
// on the interaction mode and the step state. The driver applies a decision
// to the window only for the current scenario; for any other scenario it
// updates that scenario's own remembered state alone.
namespace SActionStates {

enum Element {
    Play,
    Step,
    Rewind,
    Forward,
    RewindToStart,
    ForwardToEnd,
    Stop,
    LiveTrace,
    RecordTrace,
    ToggleTimer,
    SwitchToDesigner,
    SpeedSlider,
    SendCommand,
    CommunicationInterval,
    ScenarioControls,
    RunSettingsButton,
    RunSettingsMenu,
    AnimationMenus,
    LayerMenus,
    AnimationFilterPane,
    RunTimeFrame,
    CoordinateBoxes,
    DesignPanes,
    InspectPanes,
    EmulationCombo,
    ElementCount
};

enum class State : char { Untouched, Enabled, Disabled };
enum class Icon : char { Unchanged, Play, Pause };
enum class Page : char { None, AnimationFilter, ToolSet };
// How a slot of the mode is called: not at all, with false, with true, or
// (selection) with whether the scene holds a selection.
enum class Call : char { None, False, True, FromSelection };

// Run state 0, 6, 1 or 5 with a recorded file, 1 live, 5 live, 2, 3; None
// for 4 and unknown values, which change no run control.
enum class Column : char { None, Opened, Ended, Recorded, Designing, LiveEnded, Playing, Live };

struct Inputs
{
    int runState = 1;
    int playbackMode = 2;
    int interactionMode = 2;
    int stepState = 2;
    // The current scenario's interaction mode is not 1.
    bool currentInteractive = true;
    // Its file name begins with "untitled_" and it is not modified.
    bool untitledAndClean = false;
};

struct Decision
{
    Column column = Column::None;
    std::array<State, ElementCount> elements{};
    Icon icon = Icon::Unchanged;
    Page page = Page::None;
    Call selection = Call::None;
    Call someActions = Call::None;
    bool updatePaste = false;
};

Column columnFor(int runState, int playbackMode);
Decision decide(const Inputs &inputs);
const char *elementName(int element);

// Layout codes 0 to 2: one orthographic view, 3: the 3D view, 4: all four.
struct ViewDecision
{
    bool lasso = false;
    bool areaZoom = false;
    bool rotate = false;
    bool magnify = false;
    bool freeCamera = false;
    bool cameraControls = false;
    bool viewButtons = false; // "Saved Views" and "Overview"
    bool keepPlanarView = false;
    bool resetCamera = false;
    bool markThreeDimensionalUsed = false;
};
ViewDecision decideView(int layoutCode);

// The full refresh for one scenario (S3DGui::updateGuiForScenario).
void apply(S3DGui *gui, S3DVisualizerScenario *scenario);
// The view tools for the current scenario's layout.
void applyView(S3DGui *gui, int layoutCode);

} // namespace SActionStates
