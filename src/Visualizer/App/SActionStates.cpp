/*
 * Works out which run controls, menus, panes and view tools are usable in a scenario's run state,
 * and applies the result. Pure functions turn a plain set of inputs into a decision by way of a
 * rule table. The driver gathers those inputs, writes the decision into the scenario's own record,
 * and touches the window's other elements only when that scenario is the current one. Some of the
 * GUI object's entry points run the driver and then lay their own changes on top, so a later pass
 * can overwrite them. View tools that depend on the layout code take a separate, smaller path.
 */
#include "Visualizer/App/SActionStates.h"

#include "Framework/BUFGUILayout.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SConfigureMenuEventHandler.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Views/SCentralTabWidget.h"
#include "Visualizer/App/SDesignerPanes.h"
#include "Visualizer/App/SEmulationPanes.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/App/SMonitoringPanes.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <utility>

namespace SActionStates {

namespace {

// Cell codes of the rule table:
//   E enabled, D disabled, - untouched,
//   c enabled when the current scenario is interactive,
//   n enabled unless this scenario runs non-interactively,
//   s enabled when interactive and not playing continuously (step state 0),
//   w enabled when stopped (step state 2),
//   t enabled in run state 1, untouched in 5.
struct Row
{
    // The eight characters are seven codes plus the terminating null. A longer string does not
    // compile, while a shorter one is padded with nulls, which cellState reads as untouched.
    Element element;
    // Columns Opened, Ended, Recorded, Designing, LiveEnded, Playing, Live.
    const char cells[8];
};

// Read a row across by column: Step is "EDEDDss", so it is enabled in Opened and Recorded,
// disabled in Ended, Designing and LiveEnded, and depends on the step state in Playing and Live.
// RunSettingsMenu has no rule here at all; within decide only the end of an interactive run
// changes it.
constexpr Row kRows[] = {
    {Play, "EDEDDEn"},
    {Step, "EDEDDss"},
    {Rewind, "DDDDDDD"},
    {Forward, "DDDDDDD"},
    {RewindToStart, "DEDDDED"},
    {ForwardToEnd, "DDDDDED"},
    {Stop, "DDDDDEE"},
    {LiveTrace, "DDDEDDD"},
    {RecordTrace, "DDDcDDD"},
    {ToggleTimer, "DDtE-DD"},
    {SwitchToDesigner, "DDDDDDw"},
    {SpeedSlider, "EEEDDEE"},
    {SendCommand, "DDDDDDE"},
    {CommunicationInterval, "DDDDDDE"},
    {ScenarioControls, "EEEEEEE"},
    {RunSettingsButton, "DD-ccDD"},
    {RunSettingsMenu, "-------"},
    {AnimationMenus, "EDDDD-E"},
    {LayerMenus, "DDDDDDE"},
    {AnimationFilterPane, "EDEDDEn"},
    {RunTimeFrame, "DDDDDDE"},
    {CoordinateBoxes, "DD-EDDD"},
    {DesignPanes, "DD-EDDD"},
    {InspectPanes, "EE-D-EE"},
    {EmulationCombo, "DDEEEDD"},
};
// This checks the number of rows, not their content. Rows may stand in any order because each
// names its element, but every element needs exactly one row.
static_assert(sizeof(kRows) / sizeof(Row) == ElementCount);

// Per column: play icon, page raised, selection call, some-actions call.
struct ColumnRule
{
    // Unchanged in the two running columns, because there decide picks the icon from the step
    // state.
    Icon icon;
    Page page;
    // FromSelection defers the answer to apply, which asks the scene whether anything is selected;
    // the rule table itself never looks at a scene.
    Call selection;
    Call someActions;
};

// The order must match both the Column values and the characters in Row::cells, since decide uses
// one index for both tables.
constexpr ColumnRule kColumns[] = {
    /* Opened    */ {Icon::Play, Page::AnimationFilter, Call::False, Call::False},
    /* Ended     */ {Icon::Play, Page::AnimationFilter, Call::False, Call::False},
    /* Recorded  */ {Icon::Play, Page::None, Call::FromSelection, Call::None},
    /* Designing */ {Icon::Play, Page::ToolSet, Call::FromSelection, Call::True},
    /* LiveEnded */ {Icon::Play, Page::AnimationFilter, Call::False, Call::False},
    /* Playing   */ {Icon::Unchanged, Page::AnimationFilter, Call::False, Call::False},
    /* Live      */ {Icon::Unchanged, Page::AnimationFilter, Call::False, Call::False},
};

State fromBool(bool on)
{
    return on ? State::Enabled : State::Disabled;
}

// Turns one table code into a state. An unknown code falls through to untouched, so a mistyped
// letter leaves the element as it was rather than disabling it.
State cellState(char code, const Inputs &in)
{
    // This is the mode of the scenario being updated. Code 'c' uses currentInteractive instead,
    // which describes the current scenario, and the two can differ when a background scenario is
    // updated.
    const bool interactive = in.interactionMode != 1;
    switch (code) {
    case 'E': return State::Enabled;
    case 'D': return State::Disabled;
    case 'c': return fromBool(in.currentInteractive);
    case 'n': return fromBool(interactive);
    // In a live interactive run, step state 0 gives disabled and step state 2 gives enabled, so
    // stepping opens up only once continuous play has ceased.
    case 's': return fromBool(interactive && in.stepState != 0);
    case 'w': return fromBool(in.stepState == 2);
    // ToggleTimer uses this in the Recorded column, which serves run states 1 and 5. In state 5
    // the element keeps whatever state it had.
    case 't': return in.runState == 1 ? State::Enabled : State::Untouched;
    default: return State::Untouched;
    }
}

} // namespace

// Playback mode matters only in run states 1 and 5, where mode 1 selects Recorded for both;
// otherwise state 1 gives Designing and state 5 gives LiveEnded. Any run state not listed gives
// None, which makes decide stop early and apply skip the whole rule step.
Column columnFor(int runState, int playbackMode)
{
    switch (runState) {
    case 0: return Column::Opened;
    case 6: return Column::Ended;
    case 1: return playbackMode == 1 ? Column::Recorded : Column::Designing;
    case 5: return playbackMode == 1 ? Column::Recorded : Column::LiveEnded;
    case 2: return Column::Playing;
    case 3: return Column::Live;
    default: return Column::None;
    }
}

// Reads the column's cells first and then lets a few conditions override them, so the order of the
// steps matters. For example, run state 3 in an interactive scenario with step state 0 gives Live:
// Play enabled with the pause icon, Step and SwitchToDesigner disabled. With step state 2 the icon
// turns to play and both of those become enabled.
Decision decide(const Inputs &in)
{
    Decision d;
    d.column = columnFor(in.runState, in.playbackMode);
    if (d.column == Column::None)
        return d;
    // None has no table column, so the real columns must be numbered from 1 in table order; Opened
    // becomes index 0 and Live index 6.
    const int column = int(d.column) - 1;
    for (const Row &row : kRows)
        d.elements[row.element] = cellState(row.cells[column], in);
    const ColumnRule &rule = kColumns[column];
    d.icon = rule.icon;
    // Step states other than 0, 2 and 3 keep Icon::Unchanged from the rule, and the button is then
    // left as it is.
    if (d.column == Column::Playing || d.column == Column::Live) {
        if (in.stepState == 0)
            d.icon = Icon::Pause;
        else if (in.stepState == 2 || in.stepState == 3)
            d.icon = Icon::Play;
    }
    d.page = rule.page;
    d.selection = rule.selection;
    // Only the Recorded column can meet this condition, because run state 5 never maps to
    // Designing. A recorded scenario at the end of its run therefore reports no selection,
    // whatever the scene holds.
    if (d.selection == Call::FromSelection && in.runState == 5)
        d.selection = Call::False;
    d.someActions = rule.someActions;
    // Only Designing asks for True, and it gets it only while the current scenario is interactive.
    if (d.someActions == Call::True && !in.currentInteractive)
        d.someActions = Call::False;
    d.updatePaste = true;

    const bool interactive = in.interactionMode != 1;
    const bool afterRun = d.column == Column::Recorded || d.column == Column::Designing
                          || d.column == Column::LiveEnded;
    // The end of an interactive run opens the way to the next one.
    if (afterRun && in.runState == 5 && interactive) {
        // Overrides the table for run state 5. In LiveEnded, for instance, LiveTrace has the code
        // 'D' and still comes out enabled here when the scenario is interactive.
        for (Element e : {SwitchToDesigner, LiveTrace, RecordTrace, RunSettingsMenu, RunSettingsButton})
            d.elements[e] = State::Enabled;
    }
    // Nothing to trace in a scenario nobody has touched yet.
    if (afterRun && in.untitledAndClean) {
        // This has to come after the block above, which may just have enabled both trace actions;
        // with the order reversed, an untouched scenario would offer them after a run.
        d.elements[LiveTrace] = State::Disabled;
        d.elements[RecordTrace] = State::Disabled;
    }
    return d;
}

// The names are indexed by the numeric value of Element, so they must follow the enum's order; the
// assertion checks only their number. An index out of range gives an empty string, not null.
const char *elementName(int element)
{
    static const char *const names[] = {
        "play",          "step",           "rewind",         "forward",
        "rewindToStart", "forwardToEnd",   "stop",           "liveTrace",
        "recordTrace",   "toggleTimer",    "switchToDesigner", "speedSlider",
        "sendCommand",   "communicationInterval", "scenarioControls", "runSettingsButton",
        "runSettingsMenu", "animationMenus", "layerMenus",   "animationFilterPane",
        "runTimeFrame",  "coordinateBoxes", "designPanes",   "inspectPanes",
        "emulationCombo",
    };
    static_assert(sizeof(names) / sizeof(names[0]) == ElementCount);
    return element >= 0 && element < ElementCount ? names[element] : "";
}

// Code 3 alone counts as three-dimensional: it turns on rotation, magnifier, free camera and the
// view buttons, and turns off lasso and area zoom. Every other code does the reverse, including
// negative ones.
ViewDecision decideView(int layoutCode)
{
    ViewDecision v;
    const bool threeD = layoutCode == 3;
    v.lasso = v.areaZoom = !threeD;
    v.rotate = v.magnify = v.freeCamera = v.cameraControls = v.viewButtons = threeD;
    v.keepPlanarView = threeD;
    v.resetCamera = layoutCode >= 0 && layoutCode <= 2;
    // Wider than the test above: code 4 sets this mark too, although it gets the planar tools.
    v.markThreeDimensionalUsed = layoutCode == 3 || layoutCode == 4;
    return v;
}

// ---- the driver --------------------------------------------------------------------------

namespace {

// Only what the mode's description made counts; the layout answers unknown
// names with invisible placeholders.
QAction *describedAction(BUFGUILayout *layout, const char *name)
{
    if (!layout)
        return nullptr;
    QAction *action = layout->action(QLatin1String(name));
    return action && layout->actions().contains(action) ? action : nullptr;
}

QMenu *describedMenu(BUFGUILayout *layout, const char *name)
{
    if (!layout)
        return nullptr;
    QMenu *menu = layout->menu(QLatin1String(name));
    return menu && layout->menus().contains(menu) ? menu : nullptr;
}

// Does nothing for an untouched state or a name the mode did not describe, so callers can pass any
// name without checking. For an unavailable action only the enabling is refused; a request to
// disable it still goes through.
void setActionState(BUFGUILayout *layout, const char *name, State state)
{
    if (state == State::Untouched)
        return;
    // The actions whose work comes later stay disabled in every run state.
    if (state == State::Enabled && SVisualizerApp::isUnavailableAction(QLatin1String(name)))
        return;
    if (QAction *action = describedAction(layout, name))
        action->setEnabled(state == State::Enabled);
}

void setMenuState(BUFGUILayout *layout, const char *name, State state)
{
    if (state == State::Untouched)
        return;
    if (QMenu *menu = describedMenu(layout, name))
        menu->setEnabled(state == State::Enabled);
}

// Accepts null, so callers can pass the result of a pane getter directly.
void setWidgetState(QWidget *widget, State state)
{
    if (widget && state != State::Untouched)
        widget->setEnabled(state == State::Enabled);
}

// A scenario without a hierarchy or scene counts as having nothing selected.
bool sceneHasSelection(S3DVisualizerScenario *scenario)
{
    SHierarchy *hierarchy = scenario->currentHierarchy();
    S3DScene *scene = hierarchy ? hierarchy->scene() : nullptr;
    if (!scene)
        return false;
    QList<SAbstractComponent *> selected;
    scene->selectedComponents(selected);
    return !selected.isEmpty();
}

// The run controls kept through the scenario's record: it remembers them and
// sets the window only while the scenario is current.
void applyRunControls(SGuiStates *states, const Decision &d)
{
    // Pairs each table element with its slot in the scenario's record. An element missing here,
    // such as ScenarioControls, is not remembered per scenario and is set by applyWindowElements
    // instead.
    static constexpr std::pair<Element, int> kept[] = {
        {Play, SGuiStates::PlayAction},
        {Step, SGuiStates::StepAction},
        {Rewind, SGuiStates::RewindAction},
        {Forward, SGuiStates::ForwardAction},
        {RewindToStart, SGuiStates::RewindToStartAction},
        {ForwardToEnd, SGuiStates::ForwardToEndAction},
        {Stop, SGuiStates::StopAction},
        {LiveTrace, SGuiStates::LiveTraceAction},
        {RecordTrace, SGuiStates::RecordTraceAction},
        {ToggleTimer, SGuiStates::ToggleTimerAction},
        {SwitchToDesigner, SGuiStates::SwitchToDesignerAction},
        {SpeedSlider, SGuiStates::SpeedSliderAction},
        {SendCommand, SGuiStates::SendCommandAction},
    };
    for (const auto &[element, action] : kept) {
        const State state = d.elements[element];
        if (state != State::Untouched)
            states->setRunActionEnabled(action, state == State::Enabled);
    }
    // The record takes 3 for the pause icon and 0 for the play icon.
    if (d.icon != Icon::Unchanged)
        states->setPlayButtonState(d.icon == Icon::Pause ? 3 : 0);
}

void applyWindowElements(S3DGui *gui, BUFGUILayout *layout, const Decision &d)
{
    const auto &e = d.elements;
    // The record trace action is reached by name when the mode did not bind it.
    if (!gui->recordTraceAction())
        setActionState(layout, "V3D.MN.Tools.RecordTrace", e[RecordTrace]);
    // From here on nothing is stored in the scenario's record; these elements belong to the
    // window, so this function may run only for the current scenario.
    setActionState(layout, "V3D.MN.communicationInterval", e[CommunicationInterval]);
    setActionState(layout, "V3D.MN.scenarioControls", e[ScenarioControls]);
    setActionState(layout, "V3D.TB.runSettings", e[RunSettingsButton]);
    setActionState(layout, "V3D.MN.Tools.RunSettings", e[RunSettingsMenu]);
    for (const char *menu : {"V3D.MN.colorMenu", "V3D.MN.stepMenu", "V3D.MN.animationMenu"})
        setMenuState(layout, menu, e[AnimationMenus]);
    setMenuState(layout, "V3D.MN.layerMenu", e[LayerMenus]);
    // An entry, not a menu: it also needs one selected device.
    if (e[LayerMenus] != State::Untouched)
        SConfigureMenuEventHandler::instance()->updateDynamicStatisticsAction();
    setWidgetState(gui->animationFilterWidget(), e[AnimationFilterPane]);
    // The test for untouched is needed because the setter takes a plain bool and could not express
    // "leave as is".
    if (e[RunTimeFrame] != State::Untouched) {
        if (SRightAnimationFilterWidget *filter = gui->animationFilterWidget())
            filter->setHumanInLoopEnabled(e[RunTimeFrame] == State::Enabled);
    }
    for (QWidget *box : {static_cast<QWidget *>(gui->xSpinBox()), static_cast<QWidget *>(gui->ySpinBox()),
                         static_cast<QWidget *>(gui->zSpinBox())})
        setWidgetState(box, e[CoordinateBoxes]);
    setWidgetState(gui->toolSetWidget(), e[DesignPanes]);
    setWidgetState(gui->tableView(), e[DesignPanes]);
    setWidgetState(gui->batchExperimentWidget(), e[DesignPanes]);
    setWidgetState(gui->propertyListView(), e[InspectPanes]);
    setWidgetState(gui->watchWindow(), e[InspectPanes]);
    setWidgetState(gui->emulationStateCombo(), e[EmulationCombo]);
}

// Does nothing without a current left page. The animation filter comes forward whether the region
// is collapsed or not, while the tool set has to meet further conditions.
void raisePage(SVisualizerApp *app, S3DGui *gui, Page page, bool leftExpanded, QWidget *leftPage)
{
    if (page == Page::None || !leftPage)
        return;
    if (page == Page::AnimationFilter) {
        app->raisePage(gui->animationFilterWidget());
        return;
    }
    // The tool set comes forward only into a collapsed region and never over
    // the manager's list.
    if (leftExpanded || leftPage->objectName().compare(QLatin1String("MAN.CL.ListView"), Qt::CaseInsensitive) == 0)
        return;
    app->raisePage(gui->toolSetWidget());
}

// The scenario's own state that follows its run state, current or not.
void applyScenarioState(S3DVisualizerScenario *scenario, const Decision &d)
{
    // Runs for background scenarios as well, so it may change only what belongs to the scenario
    // and must not touch the window.
    SGuiStates *states = scenario->guiStates();
    switch (d.column) {
    case Column::Opened:
    case Column::Ended:
        states->setAnimationState(2);
        // In playback mode 1 the frozen run time is left as it stands.
        if (states->playbackMode() != 1)
            states->setRunTimeFrozen(false);
        break;
    case Column::Recorded:
    case Column::Designing:
    case Column::LiveEnded:
        // Animation state 3 survives the end of a run or a return to designing; any other value
        // becomes 2.
        if (states->animationState() != 3)
            states->setAnimationState(2);
        break;
    case Column::Playing:
        states->setTimerToggled(false);
        break;
    case Column::Live:
        states->setTimerToggled(false);
        if (SEventProcessor *processor = scenario->eventProcessor()) {
            if (SEventReceiver *receiver = processor->eventReceiver()) {
                QPointer<SEventReceiver> guard(receiver);
                // The command goes out five seconds after this pass. The receiver is also the
                // timer's context object, so destroying it in the meantime cancels the call, and
                // the guarded pointer checks the same again inside the lambda.
                QTimer::singleShot(5000, receiver, [guard] {
                    if (guard)
                        guard->slotSendAnimationFilterFrequencyCommand();
                });
            }
        }
        break;
    case Column::None: break;
    }
}

} // namespace

// Works in three steps: show the scenario's stored values, apply the run state's rules, then
// refresh coordinates and tools. The first and third are for the current scenario only. The second
// always updates the scenario's record, so a background scenario already has the right states when
// it becomes current.
void apply(S3DGui *gui, S3DVisualizerScenario *scenario)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (!gui || !scenario || !app)
        return;
    SGuiStates *states = scenario->guiStates();
    if (!states)
        return;
    S3DVisualizerScenario *current = app->currentScenario();
    const bool isCurrent = current == scenario;
    BUFGUILayout *layout = app->guiLayout();

    // Step 1: what every scenario shows of itself.
    bool leftExpanded = false;
    QWidget *leftPage = nullptr;
    if (isCurrent) {
        if (QSlider *slider = gui->speedSlider())
            slider->setValue(states->speedSliderValue());
        if (BUFCollapsibleState *regions = layout ? layout->collapsibleState() : nullptr) {
            // Read before any rule is applied, so that raisePage judges the left region as it
            // stood on entry. Without a layout, leftPage stays null and no page is raised.
            leftExpanded = !regions->isCollapsed(BUFRegion::Left);
            leftPage = regions->currentPage(BUFRegion::Left);
        }
        if (QComboBox *emulation = gui->emulationStateCombo())
            emulation->setCurrentIndex(states->emulationState());
        if (SKelioPASWidget *sniffer = gui->packetSnifferWidget()) {
            sniffer->slotRefreshPASNodeList();
            sniffer->updateNodeList(scenario->packetSnifferCommand(), scenario);
        }
        if (SRightAnimationFilterWidget *filter = gui->animationFilterWidget())
            filter->slotSetRunTimeIndicatorEnabled(states->isRunTimeIndicatorEnabled());
    }

    // Step 2: the rules of the run state.
    Inputs in;
    in.runState = states->runState();
    in.playbackMode = states->playbackMode();
    in.interactionMode = states->interactionMode();
    in.stepState = states->stepState();
    // Taken from the current scenario, not from the one being updated, and false when there is
    // none.
    in.currentInteractive = current && current->guiStates() && current->guiStates()->interactionMode() != 1;
    in.untitledAndClean = scenario->isUntitledAndClean();
    const Decision d = decide(in);
    if (d.column != Column::None) {
        // The record comes first and does not depend on isCurrent; the window elements below do.
        applyRunControls(states, d);
        applyScenarioState(scenario, d);
        if (isCurrent) {
            applyWindowElements(gui, layout, d);
            if (d.selection != Call::None)
                app->slotUpdateForSelection(d.selection == Call::FromSelection ? sceneHasSelection(scenario)
                                                                                : d.selection == Call::True);
            if (d.someActions != Call::None)
                app->slotSetStateForSomeActions(d.someActions == Call::True);
            if (d.updatePaste)
                app->slotUpdateStateForPasteButton();
            raisePage(app, gui, d.page, leftExpanded, leftPage);
            // A run shows itself only while its views refresh; outside a
            // run they refresh on the user's toggle (or showing all four).
            if (d.column == Column::Playing || d.column == Column::Live) {
                // Opened and Ended match neither branch, so views keep their refresh setting
                // there.
                scenario->setAutoRefreshAll(true);
            } else if (d.column == Column::Designing || d.column == Column::LiveEnded
                       || d.column == Column::Recorded) {
                for (SSplitViewWidget *split : SSplitViewWidget::ofScenario(scenario))
                    split->setAutoRefresh(states->isTimerToggled() || split->layoutCode() == SSplitViewWidget::All);
            }
            if (d.column != Column::Playing && d.column != Column::Live) {
                if (SCentralTabWidget *tabs = gui->centralTabWidget())
                    tabs->updateCloseButton();
            }
        }
    }

    if (!isCurrent)
        return;
    // Step 3: the coordinate boxes, the remaining actions and the view tools.
    const std::pair<QDoubleSpinBox *, void (S3DGui::*)()> boxes[] = {
        {gui->xSpinBox(), &S3DGui::slotXSpinBoxEditingFinish},
        {gui->ySpinBox(), &S3DGui::slotYSpinBoxEditingFinish},
        {gui->zSpinBox(), &S3DGui::slotZSpinBoxEditingFinish},
    };
    // The slots stay detached while the fields are filled, so an editing-finished signal in that
    // time is not taken for user input. Disconnecting first also keeps repeated passes from piling
    // up connections, since the loop at the end connects again each time.
    for (const auto &[box, slot] : boxes)
        if (box)
            QObject::disconnect(box, &QDoubleSpinBox::editingFinished, gui, slot);
    gui->updateCoordinateFields(scenario);
    if (QAction *analyze = gui->analyzeStatFileAction())
        analyze->setEnabled(states->isAnalyzeStatEnabled());
    gui->updateOpenInTextEditorAction(scenario);
    static const std::pair<const char *, const char *> tools[] = {
        {"V3D.TB.pan", "slotPan"},
        {"V3D.TB.rotate", "slotRotate"},
        {"V3D.TB.zoom", "slotZoom"},
        {"V3D.TB.selection", "slotSelection"},
        {"V3D.TB.areaZoom", "slotAreaSelectionZoom"},
        {"V3D.TB.freeCamera", "slotFreeCamera"},
        {"V3D.TB.magnify", "slotLensView"},
    };
    for (const auto &[name, slot] : tools) {
        QAction *action = describedAction(layout, name);
        if (!action || !action->isChecked())
            continue;
        // The tool slots come with the menu and toolbar handlers; one not yet
        // there is skipped rather than warned about on every refresh.
        const QByteArray signature = QByteArray(slot) + "()";
        // The lookup needs the full signature, "slotPan()" for example, while invokeMethod takes
        // the bare name. The queued call runs only when control is back in the event loop, after
        // this pass has finished and the boxes are connected again.
        if (app->metaObject()->indexOfMethod(signature.constData()) >= 0)
            QMetaObject::invokeMethod(app, slot, Qt::QueuedConnection);
    }
    for (const auto &[box, slot] : boxes)
        if (box)
            QObject::connect(box, &QDoubleSpinBox::editingFinished, gui, slot);
}

// Applies the view decision to the current scenario's window and does nothing without one. It is
// independent of the run state, and of these names the rule table covers none.
void applyView(S3DGui *gui, int layoutCode)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    if (!gui || !scenario)
        return;
    BUFGUILayout *layout = app->guiLayout();
    const ViewDecision v = decideView(layoutCode);
    const auto set = [layout](const char *name, bool on) {
        if (QAction *action = describedAction(layout, name))
            action->setEnabled(on);
    };
    set("V3D.TB.lassoSelection", v.lasso);
    set("V3D.TB.areaZoom", v.areaZoom);
    set("V3D.TB.rotate", v.rotate);
    set("V3D.TB.magnify", v.magnify);
    set("V3D.TB.freeCamera", v.freeCamera);
    set("V3D.MN.cameraControls", v.cameraControls);
    if (QPushButton *saved = gui->savedViewsButton())
        saved->setEnabled(v.viewButtons);
    if (QPushButton *overview = gui->overviewButton())
        overview->setEnabled(v.viewButtons);
    // The planar overview belongs to the 3D view only.
    SGuiStates *states = scenario->guiStates();
    // Only hides a planar view that is showing; switching back to code 3 does not bring it back.
    if (states && states->isPlanarViewShown() && !v.keepPlanarView)
        states->setPlanarViewShown(false);
}

} // namespace SActionStates

// ---- the GUI object's entry points ---------------------------------------------------------

void S3DGui::updateGuiForScenario(S3DVisualizerScenario *scenario)
{
    // Runs first so that the panels and filter buttons below are refreshed after the run state's
    // rules have taken effect.
    SActionStates::apply(this, scenario);
    // The left dock shows the scenario the actions now follow, as it stands.
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (scenario && app && app->currentScenario() == scenario) {
        scenario->resetPropertyPanel();
        scenario->buildPropertyTree();
    }
    // The filter buttons show the current scenario's switches, and every
    // scenario's record decoder tests flow lines as the pane does.
    if (SRightAnimationFilterWidget *filter = animationFilterWidget()) {
        filter->syncLinkState(scenario);
        if (app && app->currentScenario()) {
            filter->refreshEventButtons();
            filter->refreshLayerButtons();
            filter->refreshCoverageButtons();
        }
    }
}

void S3DGui::syncRunActions(S3DVisualizerScenario *scenario)
{
    // Copies the remembered enable flags from the record to the actions without deciding anything
    // anew. With no scenario or no record, every bound action is disabled.
    const SGuiStates *states = scenario ? scenario->guiStates() : nullptr;
    const std::pair<QAction *, int> actions[] = {
        {playAction(), SGuiStates::PlayAction},
        {stepAction(), SGuiStates::StepAction},
        {stopAction(), SGuiStates::StopAction},
        {rewindToStartAction(), SGuiStates::RewindToStartAction},
        {forwardToEndAction(), SGuiStates::ForwardToEndAction},
        {rewindAction(), SGuiStates::RewindAction},
        {forwardAction(), SGuiStates::ForwardAction},
        {liveTraceAction(), SGuiStates::LiveTraceAction},
        {recordTraceAction(), SGuiStates::RecordTraceAction},
        {toggleTimerAction(), SGuiStates::ToggleTimerAction},
        {switchToDesignerAction(), SGuiStates::SwitchToDesignerAction},
        {analyzeStatFileAction(), SGuiStates::AnalyzeStatFileAction},
    };
    for (const auto &[action, which] : actions)
        if (action)
            action->setEnabled(states && states->isRunActionEnabled(which));
}

void S3DGui::updateRunActions(S3DVisualizerScenario *scenario)
{
    if (!scenario)
        return;
    // The full update must come before the changes below. It would otherwise enable again what
    // they switch off; the table enables ScenarioControls in every column, for example.
    updateGuiForScenario(scenario);
    SGuiStates *states = scenario->guiStates();
    states->setLiveTraceEnabled(false);
    states->setRecordTraceEnabled(false);
    states->setSwitchToDesignerEnabled(false);
    states->setToggleTimerEnabled(false);
    states->setPlayEnabled(false);
    states->setStepEnabled(false);
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (!app || app->currentScenario() != scenario)
        return;
    // From here the window itself is changed, so a background scenario has left above with only
    // its record altered.
    app->slotSetStateForSomeActions(false);
    BUFGUILayout *layout = app->guiLayout();
    for (const char *name : {"V3D.MN.scenarioControls", "V3D.MN.Tools.RunSettings", "V3D.TB.runSettings"})
        SActionStates::setActionState(layout, name, SActionStates::State::Disabled);
}

void S3DGui::setAnimationMenusEnabled(bool on)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    BUFGUILayout *layout = app ? app->guiLayout() : nullptr;
    const SActionStates::State state = on ? SActionStates::State::Enabled : SActionStates::State::Disabled;
    // Sets the menus directly, past the rule table. The next pass of apply overwrites this where
    // its column has a rule; in Playing the first three menus are untouched and keep the state
    // given here, while the layer menu is disabled.
    for (const char *menu : {"V3D.MN.colorMenu", "V3D.MN.stepMenu", "V3D.MN.animationMenu", "V3D.MN.layerMenu"})
        SActionStates::setMenuState(layout, menu, state);
    SConfigureMenuEventHandler::instance()->updateDynamicStatisticsAction();
    SActionStates::setActionState(layout, "V3D.MN.communicationInterval", state);
}

void S3DGui::updateOpenInTextEditorAction(S3DVisualizerScenario *scenario)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (!scenario || !app || app->currentScenario() != scenario)
        return;
    SGuiStates *states = scenario->guiStates();
    // Needs run state 1 and an interactive scenario. The action has no row in the rule table,
    // which is why apply calls this method separately on each pass for the current scenario.
    const bool on = states->runState() == 1 && states->interactionMode() != 1;
    SActionStates::setActionState(app->guiLayout(), "V3D.TB.openInTextEditor", SActionStates::fromBool(on));
}

