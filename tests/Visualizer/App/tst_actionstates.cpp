// The visualizer's run controls, menus and panes following a scenario's run
// state; the view tools following the split view's layout; the edit actions
// following the selection, the clipboard and the run state.

#include "support/TestSupport.h"

#include "Framework/BUFGUILayout.h"
#include "Framework/BUFUIFramework.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/App/SActionStates.h"
#include "Visualizer/App/SDesignerPanes.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/App/SMonitoringPanes.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Graphs/SPerNodeStatisticsDialog.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QTest>
#include <QTimer>

using namespace SActionStates;

namespace {

// Scans the element table for an exact name match. An unknown name gives -1, which rules() must
// reject before using the result as an index into the decision.
int elementByName(const QString &name)
{
    for (int e = 0; e < ElementCount; ++e)
        if (name == QLatin1String(elementName(e)))
            return e;
    return -1;
}

// Any state that is neither Enabled nor Disabled reads as '-', the mark the rule table uses for an
// element the decision leaves untouched.
char stateCode(State s)
{
    return s == State::Enabled ? 'E' : s == State::Disabled ? 'D' : '-';
}

// Every described action and menu of the mode with its enabled state, for
// "nothing on screen changed".
QList<std::pair<QObject *, bool>> windowSnapshot(SVisualizerApp *app)
{
    // Each entry pairs an object's address with its enabled flag, so two snapshots are equal only
    // if the same objects come back in the same order with the same flags. Tooltips, icons and
    // slider values are not recorded; tests that care about them compare them separately.
    QList<std::pair<QObject *, bool>> out;
    for (QAction *a : app->guiLayout()->actions())
        out.append({a, a->isEnabled()});
    for (QMenu *m : app->guiLayout()->menus())
        out.append({m, m->isEnabled()});
    S3DGui *gui = app->gui();
    // The casts give the braced list one element type, which the range-for needs to deduce it. A
    // widget the window does not have is null and is skipped.
    for (QWidget *w : {static_cast<QWidget *>(gui->xSpinBox()), static_cast<QWidget *>(gui->speedSlider()),
                       static_cast<QWidget *>(gui->animationFilterWidget()),
                       static_cast<QWidget *>(gui->toolSetWidget())})
        if (w)
            out.append({w, w->isEnabled()});
    return out;
}

} // namespace

// Tests the run-state rules on two levels. The data-driven slots call decide() and decideView()
// with plain values and need no scenario, while the later slots open scenarios and check the
// enabled states, tooltips and remembered state that result in the real window. One application
// instance serves all slots, so what a slot leaves in the window is still there when the next one
// starts.
class TestActionStates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void rules_data();
    void rules();
    void pageAndIcon_data();
    void pageAndIcon();
    void viewLayouts_data();
    void viewLayouts();

    void appliedToCurrentScenario();
    void otherScenarioLeavesWindowAlone();
    void coordinateBoxesConnectedOnce();
    void untouchedUntitledThenModified();
    void updateRunActionsLocksRun();
    void viewToolsFollowLayout();

    void editActionsFollowSelectionAndClipboard();
    void someActionsKeepSave();
    void unavailableListNamesRealActions();
    void dynamicStatisticsEntry_data();
    void dynamicStatisticsEntry();

private:
    // The defaults of 2 for the last three arguments match the inputs of the table's live design
    // row, so scenarioIn(1) gives a scenario in design mode.
    S3DVisualizerScenario *scenarioIn(int runState, int playback = 2, int interaction = 2, int step = 2);
    // Callers use the result without a null check, so the name has to be one the layout knows.
    QAction *action(const char *name) { return m_app->guiLayout()->action(QLatin1String(name)); }

    // Declared before the other members, so it is constructed first and destroyed after them.
    KelioTest::TemporaryHome m_home;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    SVisualizerApp *m_app = nullptr;
    S3DGui *m_gui = nullptr;
    // A bare widget that scenarioIn() hands to the root hierarchy as its split view. It belongs to
    // the test object and so outlives every scenario a test slot opens.
    QWidget m_viewStandIn;
};

// The order matters: the environment variable and the box recorder are in place before the
// visualizer starts, and only then does existingInstance() have an application to return. The
// QVERIFY on m_app stops the setup before a null pointer is used.
void TestActionStates::initTestCase()
{
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    KelioTest::startVisualizer();
    m_app = SVisualizerApp::existingInstance();
    QVERIFY(m_app);
    m_gui = m_app->gui();
    QVERIFY(m_gui->playAction());
}

// The responder is cleared before the recorder is destroyed, so no message box can call into a
// recorder that has gone.
void TestActionStates::cleanupTestCase()
{
    SMessageBox::setResponder({});
    m_boxes.reset();
}

// Runs after every test function and every data row. The clipboard belongs to the application and
// not to a scenario, so it is emptied here as well as closing what the test opened.
void TestActionStates::cleanup()
{
    m_app->clipboardHierarchies().clear();
    KelioTest::closeAll();
}

// Opens a scenario and puts its remembered state into the requested combination. It does not
// refresh the window; each test makes the update call it wants to examine.
S3DVisualizerScenario *TestActionStates::scenarioIn(int runState, int playback, int interaction, int step)
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    // A name that is not an untitled one keeps the untouched-untitled rule out of play.
    // untouchedUntitledThenModified() replaces it to bring that rule in.
    scenario->setFileName(QStringLiteral("/tmp/a.config"));
    // The modified flag is kept only for a scenario that has its views.
    scenario->rootHierarchy()->setSplitView(&m_viewStandIn);
    SGuiStates *states = scenario->guiStates();
    states->setRunState(runState);
    states->setPlaybackMode(playback);
    states->setInteractionMode(interaction);
    states->setStepState(step);
    return scenario;
}

// ---- the rule table -----------------------------------------------------------------------

void TestActionStates::rules_data()
{
    // Inputs, then the expected state of the named elements (E, D, or -
    // for untouched).
    QTest::addColumn<int>("runState");
    // The row names below show how the codes are used. For step, 0 goes with playing, 1 with
    // stepping, 2 with stopped and 3 with paused.
    QTest::addColumn<int>("playback");
    QTest::addColumn<int>("interaction");
    QTest::addColumn<int>("step");
    // Separate from the interaction column: a row can have interaction 2 and still set this to
    // false, as the non-interactive live design row does.
    QTest::addColumn<bool>("currentInteractive");
    QTest::addColumn<bool>("untitledClean");
    QTest::addColumn<QString>("expected");

    // Run states 4 and 9 check that a state without a rule leaves the elements untouched instead
    // of disabling them.
    QTest::newRow("4: no rule") << 4 << 2 << 2 << 2 << true << false
                                << "play:- step:- stop:- liveTrace:- speedSlider:- inspectPanes:-";
    QTest::newRow("9: no rule") << 9 << 2 << 2 << 2 << true << false << "play:- rewindToStart:-";
    QTest::newRow("0 recorded, not started")
        << 0 << 1 << 2 << 2 << true << false
        << "play:E step:E stop:D rewindToStart:D forwardToEnd:D animationMenus:E layerMenus:D "
           "communicationInterval:D emulationCombo:D inspectPanes:E coordinateBoxes:D";
    QTest::newRow("6 recorded, ended")
        << 6 << 1 << 2 << 2 << true << false
        << "play:D step:D rewindToStart:E stop:D animationMenus:D animationFilterPane:D speedSlider:E";
    // Differs from the next row only in the interaction mode. With 1 play and step are disabled,
    // with 2 both are enabled, although the step state is 2 in both rows.
    QTest::newRow("3 live, non-interactive")
        << 3 << 0 << 1 << 2 << true << false
        << "play:D step:D animationFilterPane:D stop:E sendCommand:E runTimeFrame:E layerMenus:E";
    QTest::newRow("3 live, stopped") << 3 << 0 << 2 << 2 << true << false << "switchToDesigner:E step:E play:E";
    // Only the step state differs from the row above: going from 2 to 0 turns both
    // switchToDesigner and step from E to D.
    QTest::newRow("3 live, playing") << 3 << 0 << 2 << 0 << true << false << "switchToDesigner:D step:D";
    // This row and the two after it vary only the step state of a file being played. Step is
    // enabled for 1 and 3 and disabled for 0, while play stays enabled in all three.
    QTest::newRow("2 stepping through a file")
        << 2 << 1 << 2 << 1 << true << false
        << "play:E step:E stop:E rewindToStart:E forwardToEnd:E animationMenus:- toggleTimer:D";
    QTest::newRow("2 playing a file") << 2 << 1 << 2 << 0 << true << false << "play:E step:D";
    QTest::newRow("2 file paused") << 2 << 1 << 2 << 3 << true << false << "play:E step:E";
    QTest::newRow("1 live design, current interactive")
        << 1 << 2 << 2 << 2 << true << false
        << "play:D liveTrace:E recordTrace:E toggleTimer:E coordinateBoxes:E designPanes:E inspectPanes:D "
           "runSettingsButton:E runSettingsMenu:- emulationCombo:E speedSlider:D";
    // Same inputs as the row above except currentInteractive. Recording a trace and the run
    // settings button go from E to D, but liveTrace stays E.
    QTest::newRow("1 live design, current non-interactive")
        << 1 << 2 << 2 << 2 << false << false << "liveTrace:E recordTrace:D runSettingsButton:D";
    // Being untitled and clean disables both trace actions, even though the current scenario is
    // interactive.
    QTest::newRow("1 live design, untouched untitled")
        << 1 << 2 << 2 << 2 << true << true << "liveTrace:D recordTrace:D";
    QTest::newRow("5 live ended, interactive")
        << 5 << 2 << 2 << 2 << true << false
        << "switchToDesigner:E liveTrace:E recordTrace:E runSettingsMenu:E runSettingsButton:E toggleTimer:- "
           "inspectPanes:- coordinateBoxes:D";
    // Against the row above, interaction 1 instead of 2 disables switchToDesigner and both trace
    // actions, but leaves the run settings menu untouched instead of disabling it.
    QTest::newRow("5 live ended, non-interactive")
        << 5 << 2 << 1 << 2 << true << false
        << "switchToDesigner:D liveTrace:D recordTrace:D runSettingsMenu:-";
    QTest::newRow("5 live ended, untouched untitled")
        << 5 << 2 << 2 << 2 << true << true << "switchToDesigner:E liveTrace:D recordTrace:D";
    // Playback 1 instead of 2 in run state 1 swaps the roles: play goes from D to E and liveTrace
    // from E to D, and the coordinate boxes are no longer touched.
    QTest::newRow("1 with a recorded file")
        << 1 << 1 << 2 << 2 << true << false
        << "play:E step:E toggleTimer:E liveTrace:D coordinateBoxes:- inspectPanes:- runSettingsButton:-";
    QTest::newRow("5 with a recorded file, interactive")
        << 5 << 1 << 2 << 2 << true << false << "toggleTimer:- switchToDesigner:E liveTrace:E runSettingsMenu:E";
}

void TestActionStates::rules()
{
    QFETCH(int, runState);
    QFETCH(int, playback);
    QFETCH(int, interaction);
    QFETCH(int, step);
    QFETCH(bool, currentInteractive);
    QFETCH(bool, untitledClean);
    QFETCH(QString, expected);
    Inputs in;
    in.runState = runState;
    in.playbackMode = playback;
    in.interactionMode = interaction;
    in.stepState = step;
    in.currentInteractive = currentInteractive;
    in.untitledAndClean = untitledClean;
    const Decision d = decide(in);
    // For "play:E step:D" the split gives "play:E" and "step:D"; section 0 of the first is the
    // element name and the first character of section 1 is the expected code. Each pair therefore
    // needs a colon and a letter, and a literal continued on the next line must end in a space or
    // two pairs run together.
    for (const QString &pair : expected.split(u' ', Qt::SkipEmptyParts)) {
        const QString name = pair.section(u':', 0, 0);
        const int e = elementByName(name);
        // Has to come before the lookup below, because an unknown name would index the elements
        // with -1.
        QVERIFY2(e >= 0, qPrintable(name));
        QVERIFY2(stateCode(d.elements[e]) == pair.section(u':', 1).at(0).toLatin1(), qPrintable(pair));
    }
    // The scenario controls are always reachable when a rule applies.
    QCOMPARE(d.elements[ScenarioControls], d.column == Column::None ? State::Untouched : State::Enabled);
    // The paste action is refreshed exactly when some rule applies, so run state 4 or 9 must not
    // ask for it.
    QCOMPARE(d.updatePaste, d.column != Column::None);
}

// The enum values are stored as int, so the columns need no metatype registration for Icon, Page
// or Call.
void TestActionStates::pageAndIcon_data()
{
    QTest::addColumn<int>("runState");
    QTest::addColumn<int>("playback");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("selection");
    QTest::newRow("0") << 0 << 1 << 2 << int(Icon::Play) << int(Page::AnimationFilter) << int(Call::False);
    QTest::newRow("1 live") << 1 << 2 << 2 << int(Icon::Play) << int(Page::ToolSet) << int(Call::FromSelection);
    // Playback 1 instead of 2 changes the page from ToolSet to None, while the selection call
    // stays FromSelection. In run state 5 the same playback gives Call::False.
    QTest::newRow("1 rec") << 1 << 1 << 2 << int(Icon::Play) << int(Page::None) << int(Call::FromSelection);
    QTest::newRow("5 rec") << 5 << 1 << 2 << int(Icon::Play) << int(Page::None) << int(Call::False);
    QTest::newRow("5 live") << 5 << 0 << 2 << int(Icon::Play) << int(Page::AnimationFilter) << int(Call::False);
    // The step state picks the icon during a run: 0 shows Pause and 3 shows Play. Stepping, with
    // 1, leaves whatever icon was there.
    QTest::newRow("3 continuous") << 3 << 0 << 0 << int(Icon::Pause) << int(Page::AnimationFilter)
                                  << int(Call::False);
    QTest::newRow("3 paused") << 3 << 0 << 3 << int(Icon::Play) << int(Page::AnimationFilter) << int(Call::False);
    QTest::newRow("2 step by step") << 2 << 1 << 1 << int(Icon::Unchanged) << int(Page::AnimationFilter)
                                    << int(Call::False);
    // Call::None differs from the Call::False of the rows above: with no rule there is no
    // selection update at all, not an update that reports an empty selection.
    QTest::newRow("4") << 4 << 2 << 2 << int(Icon::Unchanged) << int(Page::None) << int(Call::None);
}

void TestActionStates::pageAndIcon()
{
    QFETCH(int, runState);
    QFETCH(int, playback);
    QFETCH(int, step);
    QFETCH(int, icon);
    QFETCH(int, page);
    QFETCH(int, selection);
    // Interaction mode, currentInteractive and untitledAndClean are not set here, so every row
    // runs with the defaults of Inputs for them.
    Inputs in;
    in.runState = runState;
    in.playbackMode = playback;
    in.stepState = step;
    const Decision d = decide(in);
    QCOMPARE(int(d.icon), icon);
    QCOMPARE(int(d.page), page);
    QCOMPARE(int(d.selection), selection);
}

void TestActionStates::viewLayouts_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<bool>("threeD");
    QTest::addColumn<bool>("resetCamera");
    QTest::addColumn<bool>("markUsed");
    // Shows that markUsed does not simply follow threeD: the four-view layout counts as using the
    // 3D view, yet it gets the planar tools. Only the two planar layouts reset the camera.
    QTest::newRow("four views") << 4 << false << false << true;
    QTest::newRow("3D") << 3 << true << false << true;
    QTest::newRow("X-Y") << 0 << false << true << false;
    QTest::newRow("X-Z") << 2 << false << true << false;
}

void TestActionStates::viewLayouts()
{
    QFETCH(int, layout);
    QFETCH(bool, threeD);
    QFETCH(bool, resetCamera);
    QFETCH(bool, markUsed);
    const ViewDecision v = decideView(layout);
    // One flag drives eight expectations: lasso and area zoom are available exactly when the 3D
    // tools are not, so no layout offers both sets.
    QCOMPARE(v.lasso, !threeD);
    QCOMPARE(v.areaZoom, !threeD);
    QCOMPARE(v.rotate, threeD);
    QCOMPARE(v.magnify, threeD);
    QCOMPARE(v.freeCamera, threeD);
    QCOMPARE(v.cameraControls, threeD);
    QCOMPARE(v.viewButtons, threeD);
    QCOMPARE(v.keepPlanarView, threeD);
    QCOMPARE(v.resetCamera, resetCamera);
    QCOMPARE(v.markThreeDimensionalUsed, markUsed);
}

// ---- the driver on the real window -----------------------------------------------------------

void TestActionStates::appliedToCurrentScenario()
{
    // Same run and playback state as the table's "0 recorded, not started" row, so the checks
    // below show that decision arriving at the real actions, menus and spin box.
    S3DVisualizerScenario *scenario = scenarioIn(0, 1);
    m_gui->updateGuiForScenario(scenario);
    QVERIFY(m_gui->playAction()->isEnabled());
    QVERIFY(m_gui->stepAction()->isEnabled());
    QVERIFY(!m_gui->stopAction()->isEnabled());
    QVERIFY(!m_gui->rewindToStartAction()->isEnabled());
    QCOMPARE(m_gui->playAction()->toolTip(), QStringLiteral("Play"));
    QVERIFY(m_app->guiLayout()->menu(QStringLiteral("V3D.MN.animationMenu"))->isEnabled());
    QVERIFY(!m_app->guiLayout()->menu(QStringLiteral("V3D.MN.layerMenu"))->isEnabled());
    QVERIFY(!m_gui->xSpinBox()->isEnabled());
    QCOMPARE(scenario->guiStates()->animationState(), 2);

    // The recorded file ends.
    scenario->guiStates()->setRunState(6);
    m_gui->updateGuiForScenario(scenario);
    QVERIFY(!m_gui->playAction()->isEnabled());
    QVERIFY(!m_gui->stepAction()->isEnabled());
    QVERIFY(m_gui->rewindToStartAction()->isEnabled());

    // A live run with the play button showing pause.
    scenario->guiStates()->setRunState(3);
    scenario->guiStates()->setPlaybackMode(0);
    scenario->guiStates()->setStepState(0);
    // Switched on first so that the update has something to clear; the last check of this block
    // expects it to be off again.
    scenario->guiStates()->setTimerToggled(true);
    m_gui->updateGuiForScenario(scenario);
    // The tooltip is what shows here that the play button has changed over, since step state 0 in
    // a live run selects the Pause icon.
    QCOMPARE(m_gui->playAction()->toolTip(), QStringLiteral("Pause"));
    QVERIFY(m_gui->stopAction()->isEnabled());
    QVERIFY(!m_gui->switchToDesignerAction()->isEnabled());
    QVERIFY(!scenario->guiStates()->isTimerToggled());

    // Run state 4 keeps every run control as it was.
    const auto before = windowSnapshot(m_app);
    scenario->guiStates()->setRunState(4);
    m_gui->updateGuiForScenario(scenario);
    QCOMPARE(m_gui->playAction()->toolTip(), QStringLiteral("Pause"));
    // Only actions are compared; the menus and widgets in the snapshot fail the cast and are
    // passed over. The text editor action is left out, so its state is free to change here.
    for (const auto &[object, enabled] : before)
        if (auto *a = qobject_cast<QAction *>(object); a && a != action("V3D.TB.openInTextEditor"))
            QVERIFY2(a->isEnabled() == enabled, qPrintable(a->objectName()));
}

void TestActionStates::otherScenarioLeavesWindowAlone()
{
    // The order of opening decides the roles: the scenario opened last becomes the current one,
    // which the QCOMPARE below confirms before anything relies on it.
    S3DVisualizerScenario *background = scenarioIn(3, 0, 2, 2);
    S3DVisualizerScenario *current = scenarioIn(1);
    QCOMPARE(m_app->currentScenario(), current);
    m_gui->updateGuiForScenario(current);
    const QString tip = m_gui->playAction()->toolTip();
    const auto before = windowSnapshot(m_app);
    const int speed = m_gui->speedSlider() ? m_gui->speedSlider()->value() : 0;

    // Two values that would be visible if the background update leaked: the slider would move to
    // 17, and the timer flag must be cleared in the scenario's own state.
    background->guiStates()->setSpeedSliderValue(17);
    background->guiStates()->setTimerToggled(true);
    m_gui->updateGuiForScenario(background);
    // The snapshot holds only enabled flags, so the tooltip and the slider value are checked on
    // their own afterwards.
    QCOMPARE(windowSnapshot(m_app), before);
    QCOMPARE(m_gui->playAction()->toolTip(), tip);
    if (m_gui->speedSlider())
        QCOMPARE(m_gui->speedSlider()->value(), speed);
    // The scenario's own remembered state follows its run all the same.
    SGuiStates *states = background->guiStates();
    QVERIFY(states->isRunActionEnabled(SGuiStates::StopAction));
    QVERIFY(states->isRunActionEnabled(SGuiStates::SendCommandAction));
    QVERIFY(!states->isRunActionEnabled(SGuiStates::RewindAction));
    QVERIFY(!states->isTimerToggled());
}

void TestActionStates::coordinateBoxesConnectedOnce()
{
    S3DVisualizerScenario *scenario = scenarioIn(1);
    m_gui->updateGuiForScenario(scenario);
    // The repeated update is deliberate: refreshing the same scenario again is the case in which
    // connections could pile up.
    m_gui->updateGuiForScenario(scenario);
    const std::pair<QDoubleSpinBox *, void (S3DGui::*)()> boxes[] = {
        {m_gui->xSpinBox(), &S3DGui::slotXSpinBoxEditingFinish},
        {m_gui->ySpinBox(), &S3DGui::slotYSpinBoxEditingFinish},
        {m_gui->zSpinBox(), &S3DGui::slotZSpinBoxEditingFinish},
    };
    for (const auto &[box, slot] : boxes) {
        // disconnect() returns true only if it removed something, so this proves the update had
        // connected the box to its slot.
        QVERIFY(QObject::disconnect(box, &QDoubleSpinBox::editingFinished, m_gui, slot));
        QVERIFY2(!QObject::disconnect(box, &QDoubleSpinBox::editingFinished, m_gui, slot), "connected twice");
        // The window is shared with the tests that follow, so the connection removed above is put
        // back.
        QObject::connect(box, &QDoubleSpinBox::editingFinished, m_gui, slot);
    }
}

void TestActionStates::untouchedUntitledThenModified()
{
    S3DVisualizerScenario *scenario = scenarioIn(1);
    scenario->setFileName(QStringLiteral("untitled_1.config"));
    // The rule needs both an untitled name and a cleared modified flag, so both are set before the
    // update.
    scenario->setModified(false);
    m_gui->updateGuiForScenario(scenario);
    QVERIFY(!m_gui->liveTraceAction()->isEnabled());
    QVERIFY(!action("V3D.MN.Tools.RecordTrace")->isEnabled());
    // Only the flag changes and the name stays untitled, so the trace actions coming back must be
    // due to the modification.
    scenario->setModified(true);
    m_gui->updateGuiForScenario(scenario);
    QVERIFY(m_gui->liveTraceAction()->isEnabled());
    QVERIFY(action("V3D.MN.Tools.RecordTrace")->isEnabled());
    QVERIFY(action("V3D.TB.openInTextEditor")->isEnabled());
    // Run state 1 and the modified flag stay as they were; interaction mode 1 alone is enough to
    // disable the text editor action.
    scenario->guiStates()->setInteractionMode(1);
    m_gui->updateGuiForScenario(scenario);
    QVERIFY(!action("V3D.TB.openInTextEditor")->isEnabled());
}

// Unlike updateGuiForScenario(), this call is expected to lock the controls. The rule table
// enables liveTrace and switchToDesigner in its interactive, modified rows for run state 5, yet
// both must be disabled after it.
void TestActionStates::updateRunActionsLocksRun()
{
    // A null scenario changes nothing.
    const auto before = windowSnapshot(m_app);
    m_gui->updateRunActions(nullptr);
    QCOMPARE(windowSnapshot(m_app), before);

    S3DVisualizerScenario *scenario = scenarioIn(5, 0, 2, 2);
    m_gui->updateRunActions(scenario);
    for (QAction *a : {m_gui->liveTraceAction(), m_gui->switchToDesignerAction(), m_gui->toggleTimerAction(),
                       m_gui->playAction(), m_gui->stepAction(), action("V3D.MN.scenarioControls"),
                       action("V3D.TB.runSettings"), action("V3D.MN.Tools.RunSettings"),
                       action("V3D.MN.File.SaveAs")})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
}

void TestActionStates::viewToolsFollowLayout()
{
    // The returned pointer is not needed here; the call makes sure there is a current scenario,
    // which is fetched from the application further down.
    scenarioIn(1);
    // The numbers are the layouts of the viewLayouts() table: 3 is the 3D view and 2 the planar
    // X-Z view.
    m_gui->changeButtonStateAccordingToView(3);
    QVERIFY(action("V3D.TB.rotate")->isEnabled());
    QVERIFY(!action("V3D.TB.lassoSelection")->isEnabled());
    QVERIFY(m_gui->savedViewsButton()->isEnabled());
    m_gui->changeButtonStateAccordingToView(2);
    QVERIFY(!action("V3D.TB.rotate")->isEnabled());
    QVERIFY(!action("V3D.TB.magnify")->isEnabled());
    QVERIFY(action("V3D.TB.areaZoom")->isEnabled());
    QVERIFY(!m_gui->overviewButton()->isEnabled());

    // The planar overview stays with the 3D view only.
    S3DVisualizerScenario *scenario = m_app->currentScenario();
    scenario->guiStates()->setPlanarViewShown(true);
    // The 3D layout comes first and must leave the flag alone; the planar layout that follows must
    // clear it. The other way round, the flag would already be gone.
    m_gui->changeButtonStateAccordingToView(3);
    QVERIFY(scenario->guiStates()->isPlanarViewShown());
    m_gui->changeButtonStateAccordingToView(2);
    QVERIFY(!scenario->guiStates()->isPlanarViewShown());
}

// A misspelt or repeated name in the list of actions whose work comes later
// would leave a dead entry enabled; each names one described action, which
// a described refresh in any run state leaves disabled.
void TestActionStates::unavailableListNamesRealActions()
{
    const QStringList &names = SVisualizerApp::unavailableActions();
    // A set drops repeats, so the sizes differ as soon as one name occurs twice: three entries
    // with two alike give a set of two.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    for (const QString &name : names) {
        QAction *a = m_app->guiLayout()->action(name);
        // Finding an action by name is not enough; it must also be among the layout's described
        // actions.
        QVERIFY2(a && m_app->guiLayout()->actions().contains(a), qPrintable(name));
    }
    S3DVisualizerScenario *scenario = scenarioIn(1);
    // Run state 4 is left out because no rule applies to it, so a refresh there would leave the
    // actions as the previous state had them.
    for (int runState : {0, 1, 2, 3, 5, 6}) {
        scenario->guiStates()->setRunState(runState);
        SActionStates::apply(m_gui, scenario);
        for (const QString &name : names)
            QVERIFY2(!m_app->guiLayout()->action(name)->isEnabled(), qPrintable(name));
    }
}

// ---- edit action states -------------------------------------------------------------------

// Copy and cut follow a selection of points, paste a filled clipboard in
// design mode, delete the selection; none says it is unavailable.
void TestActionStates::editActionsFollowSelectionAndClipboard()
{
    S3DVisualizerScenario *scenario = scenarioIn(1);
    SHierarchy *root = scenario->rootHierarchy();
    scenario->setCurrentHierarchy(root);
    auto *a = new SNode3D(5, root);
    scenario->addNode(a);
    // The scene has to exist before the node can be added to it and selected, so this comes ahead
    // of scene() and addDeviceObject().
    root->createScene();
    S3DScene *scene = root->scene();
    QVERIFY(scene);
    scene->addDeviceObject(a);
    QAction *cut = action("V3D.MN.Edit.Cut");
    QAction *copy = action("V3D.MN.Edit.Copy");
    QAction *paste = action("V3D.MN.Edit.Paste");
    QAction *remove = action("V3D.MN.Edit.Delete");
    for (QAction *any : {cut, copy, paste, remove})
        QVERIFY2(any->toolTip() != QLatin1String("Not available yet"), qPrintable(any->objectName()));

    // Sets a known baseline: empty clipboard, nothing selected, and both slots called by hand so
    // the actions reflect it.
    m_app->clearClipboard();
    m_app->slotUpdateForSelection(false);
    m_app->slotUpdateStateForPasteButton();
    QVERIFY(!cut->isEnabled() && !copy->isEnabled() && !paste->isEnabled() && !remove->isEnabled());

    scene->selectComponent(a);
    m_app->slotUpdateForSelection(true);
    QVERIFY(cut->isEnabled() && copy->isEnabled() && remove->isEnabled());
    // A selection alone must not enable paste while the clipboard is still empty.
    QVERIFY(!paste->isEnabled());

    // The Edit menu's copy reaches the canvas of the current hierarchy.
    copy->trigger();
    QCOMPARE(m_app->clipboardNodesById().size(), 1);
    // No update slot is called between the copy and this check, so copying itself has to refresh
    // the paste action.
    QVERIFY(paste->isEnabled());
    paste->trigger();
    // The one node added above plus its pasted copy makes two.
    QCOMPARE(scenario->nodes().size(), 2);

    // The clipboard still holds the copied node, so paste going off can only come from the run
    // state.
    scenario->guiStates()->setRunState(3);
    m_app->slotUpdateStateForPasteButton();
    QVERIFY(!paste->isEnabled());
    scenario->guiStates()->setRunState(1);
    m_app->clearClipboard();
}

void TestActionStates::someActionsKeepSave()
{
    S3DVisualizerScenario *scenario = scenarioIn(1);
    // Save depends on the modified flag, so the scenario needs a change to save before the checks
    // below mean anything.
    scenario->setModified(true);
    scenario->guiStates()->setRunState(3);
    m_app->slotSetStateForSomeActions(false);
    QVERIFY(action("V3D.MN.File.Save")->isEnabled());
    QVERIFY(action("V3D.MN.File.SaveAll")->isEnabled());
    QVERIFY(!action("V3D.MN.File.SaveAs")->isEnabled());
    QVERIFY(!action("V3D.MN.Tools.WeatherEditor")->isEnabled());
    QVERIFY(!action("V3D.MN.Edit.SelectAll")->isEnabled());
    QVERIFY(!action("V3D.MN.JoinFederationMenu")->isEnabled());
    m_app->slotSetStateForSomeActions(true);
    QVERIFY(action("V3D.MN.File.SaveAs")->isEnabled());
    QVERIFY(action("V3D.MN.Tools.ScenarioOverview")->isEnabled());
    QVERIFY(action("V3D.MN.Edit.SelectAll")->isEnabled());
    QVERIFY(!action("V3D.MN.LeaveFederationMenu")->isEnabled());
    scenario->guiStates()->setRunState(1);
    scenario->setModified(false);
    // The same argument as the previous call, but with nothing modified: passing true does not
    // enable Save by itself.
    m_app->slotSetStateForSomeActions(true);
    QVERIFY(!action("V3D.MN.File.Save")->isEnabled());
}

// Configure > Dynamic Statistics opens the per-node statistics of the one
// device selected during a live run; otherwise it is disabled and says why.
void TestActionStates::dynamicStatisticsEntry_data()
{
    QTest::addColumn<int>("runState");
    QTest::addColumn<int>("devices");
    QTest::addColumn<QString>("tip");
    const QString live = QStringLiteral("Dynamic statistics are available during a live run");
    const QString one = QStringLiteral("Select one device to see its dynamic statistics");
    // The run state takes precedence over the selection. With one device selected in run state 1
    // or 2 the tip still speaks of the live run; only in run state 3 does the number of devices
    // decide.
    QTest::newRow("design, one device") << 1 << 1 << live;
    QTest::newRow("playing a file, one device") << 2 << 1 << live;
    QTest::newRow("live, nothing selected") << 3 << 0 << one;
    QTest::newRow("live, two devices") << 3 << 2 << one;
    QTest::newRow("live, one device") << 3 << 1 << QStringLiteral("Dynamic Statistics");
}

void TestActionStates::dynamicStatisticsEntry()
{
    QFETCH(int, runState);
    QFETCH(int, devices);
    QFETCH(QString, tip);
    S3DVisualizerScenario *scenario = scenarioIn(1);
    SHierarchy *root = scenario->rootHierarchy();
    scenario->setCurrentHierarchy(root);
    QList<SNode3D *> nodes;
    for (int id : {4, 9}) {
        nodes.append(new SNode3D(quint32(id), root));
        scenario->addNode(nodes.last());
    }
    root->createScene();
    S3DScene *scene = root->scene();
    for (SNode3D *node : std::as_const(nodes))
        scene->addDeviceObject(node);
    // Selects the first nodes of the list: none for 0, the one with id 4 for 1, and both for 2.
    for (int i = 0; i < devices; ++i)
        scene->selectComponent(nodes.at(i));
    scenario->guiStates()->setRunState(runState);
    SActionStates::apply(m_gui, scenario);
    m_app->slotUpdateForSelection(devices > 0);

    QAction *entry = action("V3D.MN.dynamicStatistics");
    QVERIFY(m_app->guiLayout()->actions().contains(entry));
    QCOMPARE(entry->toolTip(), tip);
    // The plain entry name appears only in the row where the entry may open, so the expected tip
    // also supplies the expected enabled state.
    const bool open = tip == QLatin1String("Dynamic Statistics");
    QCOMPARE(entry->isEnabled(), open);
    // Switching the mode in enables every one of its actions; the entry
    // comes back as the run and the selection have it.
    BUFUIFramework *framework = BUFUIFramework::instance();
    // Switching to the main application disables the entry in every row, so its state after the
    // return must have been worked out afresh.
    framework->activateApp(framework->mainApp());
    QVERIFY(!entry->isEnabled());
    framework->activateApp(m_app);
    QCOMPARE(framework->activeApp(), m_app);
    QCOMPARE(entry->isEnabled(), open);
    QCOMPARE(entry->toolTip(), tip);
    if (!open)
        return;

    // The dialog runs once the menu's slot has returned.
    QString title;
    // Declared after the title it writes to, so it is destroyed first and its lambda cannot fire
    // on a string that has gone.
    QTimer closer;
    // Polls every 10 ms for a modal dialog, which keeps events running while it is open. The title
    // is read before the dialog closes, and the timer stops after the first one found.
    connect(&closer, &QTimer::timeout, this, [&title, &closer] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            title = dialog->windowTitle();
            dialog->close();
            closer.stop();
        }
    });
    closer.start(10);
    entry->trigger();
    // Had the dialog run inside trigger(), the timer would have filled the title before the call
    // returned. An empty title shows that opening was deferred.
    QVERIFY(title.isEmpty());
    // Runs the event loop so the deferred dialog can open and the timer can close it, and gives up
    // after ten seconds.
    QVERIFY(QTest::qWaitFor([&title] { return !title.isEmpty(); }, 10000));
    QCOMPARE(title, QStringLiteral("Node (4) : Dynamic Statistics"));
}

// Creates the QApplication before the test object, which the QWidget member of the class depends
// on.
QTEST_MAIN(TestActionStates)
#include "tst_actionstates.moc"
