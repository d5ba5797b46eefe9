/*
 * Reacts to tab changes and carries out closes that may have to wait for a simulator. A tab change
 * closes the nested windows of the scenario left and points the GUI at the one entered. A close
 * asks about saving, then either deletes the page at once or sends a finalization command and lets
 * signals and a slow timer retry it through closePendingScenario. The tab-change connection is cut
 * while a page is deleted, and currentViewChanged is then called directly for the tab that takes
 * over. Closes act on the visualizer's current scenario, so its tab must be current first.
 */
#include "Visualizer/Views/SCentralTabWidget.h"

#include "Visualizer/App/SSDBatchExperimentPropertyTableContainer.h"

#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/App/SDesignerPanes.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventQueueHandler.h"
#include "Visualizer/SimLink/SEventReceiver.h"
#include "Visualizer/SimLink/SGuiControls.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/SimLink/SSocketHandler.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Monitoring/S3DWatchVariableTable.h"
#include "Visualizer/Monitoring/S3DSimulationAlertTable.h"

#include <QFileInfo>
#include <QIcon>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>

namespace {

bool isClosePending(const S3DVisualizerScenario *scenario)
{
    const SSubnetAddressManager *addresses = scenario ? scenario->subnetAddressManager() : nullptr;
    return addresses && addresses->isViewClosing();
}

void setClosePending(S3DVisualizerScenario *scenario, bool on)
{
    if (SSubnetAddressManager *addresses = scenario ? scenario->subnetAddressManager() : nullptr)
        addresses->setViewClosing(on);
}

// Nested hierarchies only: the root's view is the tab page itself.
QList<SHierarchy *> windowedHierarchies(S3DVisualizerScenario *scenario)
{
    // The pointers go into a separate list, so callers that close or show views do not walk the
    // scenario's own list meanwhile.
    QList<SHierarchy *> out;
    if (!scenario)
        return out;
    for (const QPointer<SHierarchy> &hierarchy : scenario->hierarchies()) {
        if (hierarchy && hierarchy != scenario->rootHierarchy())
            out.append(hierarchy.data());
    }
    return out;
}

void closeHierarchyWindows(S3DVisualizerScenario *scenario)
{
    for (SHierarchy *hierarchy : windowedHierarchies(scenario)) {
        if (hierarchy->isViewVisible())
            hierarchy->closeView(true);
    }
}

QWidget *mainWindowOrNull()
{
    return BUFMainWindow::existingInstance();
}

bool isBatchMode(SVisualizerApp *app)
{
    return app && app->gui() && app->gui()->isBatchMode();
}

} // namespace

SCentralTabWidget::SCentralTabWidget(QWidget *parent)
    : QTabWidget(parent)
{
    setObjectName(QStringLiteral("SCentralTabWidget"));
    setFocusPolicy(Qt::ClickFocus);
    setTabsClosable(true);

    m_closeButton = new QPushButton(this);
    m_closeButton->setFlat(true);
    m_closeButton->setIcon(QIcon(SVisualizerApp::locateResourceFile(QStringLiteral("closetab_1.png"))));
    m_closeButton->setText(QString());
    m_closeButton->setToolTip(QStringLiteral("Close Tab"));
    setCornerWidget(m_closeButton, Qt::TopRightCorner);

    // The poll stays stopped until watchForRunEnd has something to wait for; then it looks four
    // times a second.
    m_waitPoll.setInterval(250);
    connect(&m_waitPoll, &QTimer::timeout, this, &SCentralTabWidget::checkWaitingScenarios);

    connectTabChanges();
    connect(m_closeButton, &QPushButton::clicked, this, [this]() { removeCurrentView(false); });
    connect(this, &QTabWidget::tabCloseRequested, this, [this](int index) {
        // removeCurrentView knows only the current tab, so the tab clicked is made current first;
        // the change signal runs currentViewChanged before the close begins.
        if (index != currentIndex())
            setCurrentIndex(index);
        removeCurrentView(false);
    });
}

SCentralTabWidget::~SCentralTabWidget()
{
    // Runs here, while the close button and the members that a close uses still exist.
    closeAllTabs();
}

void SCentralTabWidget::connectTabChanges()
{
    // The handle doubles as the connected flag, so a second call adds no second connection.
    if (!m_tabChange)
        m_tabChange = connect(this, &QTabWidget::currentChanged, this, &SCentralTabWidget::currentViewChanged);
}

void SCentralTabWidget::disconnectTabChanges()
{
    disconnect(m_tabChange);
    m_tabChange = {};
}

QString SCentralTabWidget::modifiedPromptText(const QString &path)
{
    // Only the file name is shown: /nets/a/town.scn gives [town.scn].
    return QStringLiteral("Scenario [%1] has been modified. Do you want to save the changes?")
        .arg(QFileInfo(path).fileName());
}

// Must be asked before the tab is removed. With three tabs, closing index 1 gives 1, where the tab
// from index 2 moves to; closing index 2 gives 1; closing the only tab gives -1.
int SCentralTabWidget::indexAfterClose() const
{
    const int index = currentIndex();
    return index == count() - 1 ? index - 1 : index;
}

void SCentralTabWidget::showTabQuietly(int index)
{
    // The tab bar picks a neighbour of its own when a tab goes; the one shown
    // is the one the close chose.
    if (index >= 0 && index < count() && currentIndex() != index)
        setCurrentIndex(index);
}

void SCentralTabWidget::enterEvent(QEnterEvent *)
{
}

// ---- tab change ---------------------------------------------------------------------------

void SCentralTabWidget::currentViewChanged(int index)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (!app)
        return;
    if (index < 0) {
        // The last tab went.
        if (!app->currentScenario())
            app->gui()->syncRunActions(nullptr);
        return;
    }

    for (int i = 0; i < count(); ++i) {
        if (auto *split = qobject_cast<SSplitViewWidget *>(widget(i)))
            split->setAutoRefresh(false);
    }

    // The windows of the scenario left are closed and come back when its tab
    // is current again.
    S3DVisualizerScenario *entered = index < app->scenarios().size() ? app->scenarios().at(index) : nullptr;
    // Both are read before setCurrentIndex below, which moves the visualizer on to the entered
    // scenario.
    S3DVisualizerScenario *left = app->currentScenario();
    S3DVisualizerScenario *earlier = app->previousScenario();
    if (left && left != entered)
        closeHierarchyWindows(left);
    // The earlier scenario may be gone since it was noted, so the list is asked before its pointer
    // is used.
    if (earlier && earlier != entered && earlier != left && app->indexOfScenario(earlier) >= 0)
        closeHierarchyWindows(earlier);

    QWidget *page = widget(index);
    if (!page)
        return;
    app->setCurrentIndex(index);
    S3DVisualizerScenario *scenario = app->currentScenario();
    app->setPreviousScenario(scenario);
    S3DGui *gui = app->gui();
    if (S3DWatchVariableTable *watch = gui->watchWindow())
        watch->slotReCreateTable();
    auto *split = qobject_cast<SSplitViewWidget *>(page);
    gui->setCurrentSplitView(split);

    if (scenario) {
        gui->updateGuiForScenario(scenario);
        if (SEventProcessor *processor = scenario->eventProcessor()) {
            // The output widget is handed over as a property of the processor. If it is not set or
            // is no widget, the cast gives null and the output shown stays as it is.
            if (auto *output = qobject_cast<QWidget *>(processor->property("kelioOutputText").value<QObject *>()))
                gui->showOutputText(output);
        }
        for (SHierarchy *hierarchy : windowedHierarchies(scenario)) {
            if (hierarchy->reopensView())
                hierarchy->showView();
        }
        SGuiControls *controls = scenario->guiControls();
        // An abort timer still running for this scenario brings up its dialog when the tab is
        // entered.
        if (controls && controls->isAbortTimerActive()) {
            gui->updateRunActions(scenario);
            controls->showAbortDialog(true);
        }
    }

    if (split)
        gui->changeButtonStateAccordingToView(split->layoutCode());
    // Provisional: updateCloseButton at the end settles both the button and the close actions.
    m_closeButton->setEnabled(true);
    app->setCloseActionsEnabled(false);
    S3DGui::refreshTimeDisplay(scenario);
    if (SSDCustomTabWidgetTableView *table = gui->tableView())
        table->scheduleRefresh();
    if (S3DSimulationAlertTable *alerts = gui->alertTable())
        alerts->slotReCreateTable();
    // The batch rows are the current scenario's own.
    if (SSDBatchExperimentPropertyTableContainer *batch = gui->batchExperimentWidget())
        batch->slotReCreateTable();
    SHierarchy *root = scenario ? scenario->rootHierarchy() : nullptr;
    if (root && root->scene())
        gui->repeatViewCommand();
    updateCloseButton();
}

// ---- closing ------------------------------------------------------------------------------

bool SCentralTabWidget::askToSave(S3DVisualizerScenario *scenario, bool withCancel)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    // Nobody answers in a batch run; its exit status tells what was saved.
    if (!scenario || !scenario->isModified() || isBatchMode(app))
        return true;
    QMessageBox::StandardButtons buttons = QMessageBox::Save | QMessageBox::Discard;
    if (withCancel)
        buttons |= QMessageBox::Cancel;
    // The message box runs an event loop, in which the scenario can be deleted; the guard is null
    // then, and false stops the close.
    QPointer<S3DVisualizerScenario> guard(scenario);
    const QMessageBox::StandardButton answer = SMessageBox::warning(
        mainWindowOrNull(), QStringLiteral("Kelio"), modifiedPromptText(scenario->fileName()), buttons);
    if (!guard)
        return false;
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer != QMessageBox::Save)
        return true;
    // The save slot takes no scenario, so askToSave must be called for the visualizer's current
    // one, as its callers here do.
    if (app)
        app->slotSaveScenarioFile();
    // A save that did not happen keeps the tab: its changes would be lost.
    return guard && !guard->isModified();
}

bool SCentralTabWidget::mustFinishRunFirst(S3DVisualizerScenario *scenario, bool honourCloseFlag)
{
    // No processor, or a playback mode other than 0, means there is no live run to wait for.
    SEventProcessor *processor = scenario ? scenario->eventProcessor() : nullptr;
    if (!processor || processor->playbackMode() != 0)
        return false;
    if (honourCloseFlag) {
        // The application is closing: nothing waits for the simulator.
        SVisualizerApp *app = SVisualizerApp::existingInstance();
        if (app && app->isClosed())
            return false;
    }
    const SEventLinkState *link = processor->linkState();
    // The tab may go only at animation state 2, with no batch on the link and a run mode other
    // than 3. The state 3 set by requestFinalization therefore keeps the tab until something moves
    // it to 2.
    return processor->animationState() != 2 || (link && link->isBatchRunning()) || processor->runMode() == 3;
}

// Starts the wait for the run's end; the tab itself is closed later through closePendingScenario.
// The states are written first, then the run actions are updated, the watchdog is armed and the
// command is sent, so the wait is already covered when the command goes out.
void SCentralTabWidget::requestFinalization(S3DVisualizerScenario *scenario)
{
    SEventProcessor *processor = scenario->eventProcessor();
    SGuiStates *states = scenario->guiStates();
    SGuiControls *controls = scenario->guiControls();
    if (controls && controls->isAbortTimerActive()) {
        // Asked already: the watchdog waits for the same answer.
        if (processor->animationState() == 3)
            scenario->setDeleteWhenRunEnds(true);
        return;
    }
    // A paused run must drain again to reach its end.
    if (processor->animationState() == 1)
        if (SEventQueueHandler *queue = processor->eventQueueHandler())
            queue->startTimerEvent();
    scenario->setDeleteWhenRunEnds(true);
    processor->setAnimationState(3);
    processor->setRunMode(5);
    if (states) {
        states->setAnimationState(3);
        states->setRunState(5);
    }
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        app->gui()->updateRunActions(scenario);
    if (controls)
        controls->startAbortTimer(scenario);
    if (SEventReceiver *receiver = processor->eventReceiver())
        receiver->slotCommandForSimulator(SEventReceiver::EndOfRun, QStringLiteral("sendFinalizationCommand"));
    watchForRunEnd(scenario);
}

void SCentralTabWidget::watchForRunEnd(S3DVisualizerScenario *scenario)
{
    QPointer<S3DVisualizerScenario> guard(scenario);
    // A scenario already listed has its connections; adding them again would run the check once
    // more per signal.
    if (m_waiting.contains(guard))
        return;
    // Queued: the run's end is reported from inside the link's own handlers,
    // which go on using the scenario after they have told the GUI.
    auto check = [this, guard]() {
        if (guard)
            closePendingScenario(guard.data());
    };
    if (SEventProcessor *processor = scenario->eventProcessor())
        connect(processor, &SEventProcessor::signalRunStateChanged, this, check, Qt::QueuedConnection);
    if (SGuiControls *controls = scenario->guiControls())
        connect(controls, &SGuiControls::signalAborted, this, check, Qt::QueuedConnection);
    // The end of a run of a tab that is not current tells no one: a slow
    // look at the waiting scenarios catches it.
    m_waiting.append(guard);
    if (!m_waitPoll.isActive())
        m_waitPoll.start();
}

// Drops scenarios that were deleted or whose pending flag was cleared, and tries to close the
// rest. The poll stops when none are left, and watchForRunEnd starts it again.
void SCentralTabWidget::checkWaitingScenarios()
{
    m_waiting.removeAll(nullptr);
    // A copy is walked because the loop, and a close it starts, can change m_waiting.
    const QList<QPointer<S3DVisualizerScenario>> waiting = m_waiting;
    for (const QPointer<S3DVisualizerScenario> &scenario : waiting) {
        if (!scenario || !isClosePending(scenario)) {
            m_waiting.removeAll(scenario);
            continue;
        }
        closePendingScenario(scenario);
    }
    m_waiting.removeAll(nullptr);
    if (m_waiting.isEmpty())
        m_waitPoll.stop();
}

// Signals and the poll call this without knowing whether the run is over, so everything is checked
// again; a call that comes too early, or after the tab has gone, does nothing.
void SCentralTabWidget::closePendingScenario(S3DVisualizerScenario *scenario)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (!app || !scenario || !isClosePending(scenario) || mustFinishRunFirst(scenario, true))
        return;
    const int index = app->indexOfScenario(scenario);
    if (index < 0 || index >= count())
        return;
    // The tab that waited is closed, not whichever tab the user is on.
    if (currentIndex() != index)
        setCurrentIndex(index);
    // With the tab already current no change signal comes, so the visualizer is brought in line by
    // hand; removeCurrentView closes whatever scenario is current there.
    if (app->currentScenario() != scenario)
        currentViewChanged(index);
    removeCurrentView(false);
}

// The order matters: the tab is removed first, which leaves the page widget alive, then the root
// hierarchy and the scenario's list entry go, and last the page.
void SCentralTabWidget::deleteScenarioPage(S3DVisualizerScenario *scenario, int index, bool stopRepaints)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    // Guarded because deleting the hierarchy may take the page along; deleting the null pointer
    // left then does nothing.
    QPointer<QWidget> page = widget(index);
    if (scenario && stopRepaints) {
        for (const QPointer<SHierarchy> &hierarchy : scenario->hierarchies()) {
            if (hierarchy && hierarchy->splitView())
                hierarchy->splitView()->setUpdatesEnabled(false);
        }
    }
    removeTab(index);
    if (scenario) {
        // Deleting the root may delete the scenario too, so it is used afterwards only through the
        // guard.
        QPointer<S3DVisualizerScenario> guard(scenario);
        // The root hierarchy's destruction takes the scenario out of the
        // visualizer's list; a scenario without one is removed directly.
        if (SHierarchy *root = scenario->rootHierarchy())
            delete root;
        if (guard && app && app->indexOfScenario(guard) >= 0)
            app->removeScenario(guard);
    }
    delete page.data();
}

// A close goes in stages: a batch refuses it, the save prompt can stop it, a live run postpones
// it, and otherwise closeScenarioTab finishes it. A postponed close also returns false but keeps
// the pending flag, which closePendingScenario looks for before it calls here again.
bool SCentralTabWidget::removeCurrentView(bool closingAll)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (!app || currentIndex() < 0)
        return false;
    QPointer<S3DVisualizerScenario> scenario = app->currentScenario();
    // Nothing to close without a current scenario (it is already going).
    if (!scenario)
        return false;
    if (app->isBatchExperimentRunning() || (scenario->guiStates() && scenario->guiStates()->isBatchRunning())) {
        SMessageBox::critical(mainWindowOrNull(), QStringLiteral("Kelio"),
                              QStringLiteral("Scenario can't be closed as Batch Experiment is in progress."),
                              QMessageBox::Ok);
        return false;
    }
    const int next = indexAfterClose();
    const int index = currentIndex();
    // Kept so that a cancelled prompt puts the flag back as it was, also for a close already
    // waiting.
    const bool wasPending = isClosePending(scenario);
    setClosePending(scenario, true);
    if (!askToSave(scenario, !closingAll)) {
        if (scenario)
            setClosePending(scenario, wasPending);
        return false;
    }
    if (!scenario)
        return false;

    // Cut before the page is deleted; the scope guard restores the connection if the run must
    // finish first.
    disconnectTabChanges();
    auto reconnect = qScopeGuard([this]() { connectTabChanges(); });

    if (mustFinishRunFirst(scenario, true)) {
        requestFinalization(scenario);
        return false;
    }

    reconnect.dismiss();
    closeScenarioTab(scenario, index, next, closingAll, true);
    return true;
}

// The end of every close that goes ahead: the run link and the page go, the
// neighbour tab is shown, and with no tab left a new untitled scenario takes
// the place unless everything is being closed.
void SCentralTabWidget::closeScenarioTab(S3DVisualizerScenario *scenario, int index, int next, bool closingAll,
                                         bool stopRepaints)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    // Needs the scenario's processor, so it comes before the scenario is deleted.
    if (SSocketHandler *handler = SSocketHandler::existingInstance())
        handler->deleteConnection(scenario->eventProcessor(), false);
    app->markCurrentScenarioClosing();
    deleteScenarioPage(scenario, index, stopRepaints);
    // The neighbour is shown before the signal is back, so currentViewChanged runs for it only by
    // the direct call below. Closing index 2 of three tabs gives next 1 with two tabs left, and
    // the call gets 1.
    showTabQuietly(next);
    connectTabChanges();
    if (count() == 0) {
        if (!closingAll)
            app->slotNewScenarioFile();
        else
            app->gui()->syncRunActions(nullptr);
    } else if (next >= 0) {
        currentViewChanged(qMin(next, count() - 1));
    }
    // Also covers the paths with no tab left or a new scenario, where currentViewChanged is not
    // called directly.
    updateCloseButton();
}

// Unlike removeCurrentView, this sets the pending flag only after the prompt, so a refusal has
// nothing to undo, and passes false to mustFinishRunFirst, so a closing application still waits
// for a live run.
void SCentralTabWidget::removeSingleView(bool closingAll)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (!app || currentIndex() < 0)
        return;
    const int next = indexAfterClose();
    const int index = currentIndex();
    QPointer<S3DVisualizerScenario> scenario = app->currentScenario();
    if (!scenario)
        return;
    // The reduced close never keeps the tab for a cancel: only Save and
    // Discard are offered. A save that failed keeps it all the same.
    if (!askToSave(scenario, false) || !scenario)
        return;

    disconnectTabChanges();
    // Every way out restores the tab-change connection.
    auto reconnect = qScopeGuard([this]() { connectTabChanges(); });
    setClosePending(scenario, true);
    if (mustFinishRunFirst(scenario, false)) {
        SGuiControls *controls = scenario->guiControls();
        // With the abort timer running the end was already asked for, so the command is not sent
        // again.
        if (!controls || !controls->isAbortTimerActive())
            requestFinalization(scenario);
        return;
    }
    reconnect.dismiss();
    closeScenarioTab(scenario, index, next, closingAll, false);
}

// Closes the current tab repeatedly until none is left or one will not go. No run is waited for:
// the link is deleted and the event queue stopped and flushed before the scenario is deleted.
void SCentralTabWidget::closeAllTabs()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    while (count() > 0) {
        const int countBefore = count();
        const int next = indexAfterClose();
        const int index = currentIndex();
        QPointer<S3DVisualizerScenario> scenario = app ? app->currentScenario() : nullptr;
        // Everything goes: the answer decides only whether to save first.
        if (scenario)
            askToSave(scenario, false);
        disconnectTabChanges();
        if (scenario) {
            if (SSocketHandler *handler = SSocketHandler::existingInstance())
                handler->deleteConnection(scenario->eventProcessor(), false);
            if (SEventProcessor *processor = scenario->eventProcessor()) {
                if (SEventQueueHandler *queue = processor->eventQueueHandler()) {
                    queue->stopTimerEvent();
                    queue->flushEventQueue();
                }
            }
        }
        if (app)
            app->markCurrentScenarioClosing();
        deleteScenarioPage(scenario, index, false);
        showTabQuietly(next);
        connectTabChanges();
        // A tab that did not go would make this loop endless.
        if (count() >= countBefore)
            break;
        // The change signal was cut, so the next scenario is made current by hand for the next
        // round.
        if (next >= 0 && count() > 0)
            currentViewChanged(qMin(next, count() - 1));
    }
    if (count() == 0 && app)
        app->gui()->syncRunActions(nullptr);
}

// Two or more tabs can be closed at will. A lone untitled, unmodified scenario cannot, since
// closing it would only bring up another new one.
void SCentralTabWidget::updateCloseButton()
{
    bool enabled = count() > 0;
    if (count() == 1) {
        SVisualizerApp *app = SVisualizerApp::existingInstance();
        S3DVisualizerScenario *only = app ? app->currentScenario() : nullptr;
        if (!only || (only->isUntitled() && !only->isModified()))
            enabled = false;
    }
    m_closeButton->setEnabled(enabled);
    setTabsClosable(enabled);
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        app->setCloseActionsEnabled(enabled);
}
