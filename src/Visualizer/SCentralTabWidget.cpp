/*
 * Runs the tabs that show open scenarios and closes a scenario with its tab. A tab change makes
 * its scenario the application's current one and refreshes the GUI. A close goes through
 * removeCurrentView, which can refuse, asks about unsaved changes, drops the simulator connection
 * and only then removes the tab, scenario and page. m_removing mutes the change signal during the
 * removal.
 */
#include "Visualizer/SCentralTabWidget.h"

#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUIFramework.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/S3DGui.h"
#include "Visualizer/S3DVisualizerScenario.h"
#include "Visualizer/SAnimationTBEventHandler.h"
#include "Visualizer/SHierarchy.h"
#include "Visualizer/SSocketHandler.h"
#include "Visualizer/SSubnetAddressManager.h"
#include "Visualizer/SVisualizerApp.h"

#include <QPointer>

SCentralTabWidget::SCentralTabWidget(QWidget *parent)
    : QTabWidget(parent)
{
    setObjectName(QStringLiteral("SCentralTabWidget"));
    setTabsClosable(true);
    connect(this, &QTabWidget::currentChanged, this, &SCentralTabWidget::currentViewChanged);
    connect(this, &QTabWidget::tabCloseRequested, this, [this](int index) {
        // removeCurrentView works on the current tab, so the requested one is made current first.
        if (index != currentIndex())
            setCurrentIndex(index);
        removeCurrentView(false);
    });
}

SCentralTabWidget::~SCentralTabWidget() = default;

void SCentralTabWidget::currentViewChanged(int index)
{
    // removeTab emits currentChanged while the scenario list still holds the closing entry, so the
    // indexes don't match yet. removeCurrentView calls this method itself once tabs and list
    // agree.
    if (m_removing)
        return;
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (!app)
        return;
    if (index >= 0)
        app->setCurrentIndex(index);
    app->setPreviousScenario(app->currentScenario());
    if (S3DGui *gui = app->gui()) {
        gui->repeatViewCommand();
        // The panes and actions follow the scenario now shown.
        if (S3DVisualizerScenario *scenario = app->currentScenario())
            gui->updateGuiForScenario(scenario);
    }
}

bool SCentralTabWidget::askToSaveBeforeClosing(S3DVisualizerScenario *scenario)
{
    // A save asked for from here knows the view is going: a read-only
    // scenario's Cancel then means "close without a copy".
    SSubnetAddressManager *addresses = scenario->subnetAddressManager();
    // The earlier value is put back afterwards, so a caller that had already set the flag keeps
    // it.
    const bool wasClosing = addresses && addresses->isViewClosing();
    if (addresses)
        addresses->setViewClosing(true);
    // The dialog runs its own event loop, in which the scenario may be destroyed; that counts as a
    // refusal.
    QPointer<S3DVisualizerScenario> guard(scenario);
    const bool answered =
        SAnimationTBEventHandler::instance()->checkScenarioSavedBeforeRun(scenario, false, QString(), false);
    if (guard && guard->subnetAddressManager())
        guard->subnetAddressManager()->setViewClosing(wasClosing);
    return answered && guard;
}

bool SCentralTabWidget::removeCurrentView(bool terminating)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    const int index = currentIndex();
    if (!app || index < 0)
        return false;
    if (app->isBatchExperimentRunning()) {
        QWidget *parent = BUFUIFramework::exists() ? BUFUIFramework::instance()->mainWindow() : nullptr;
        SMessageBox::critical(parent, QStringLiteral("Kelio"),
                              QStringLiteral("Scenario can't be closed as Batch Experiment is in progress."),
                              QMessageBox::Ok);
        return false;
    }
    QPointer<S3DVisualizerScenario> scenario =
        index < app->scenarios().size() ? app->scenarios().at(index) : nullptr;
    // A running simulation blocks the close unless the program is ending.
    if (scenario && scenario->isSimulatorRunning() && !terminating && !app->isClosed())
        return false;
    // A batch run has nobody to ask; its exit status tells what was saved.
    const bool batch = app->gui() && app->gui()->isBatchMode();
    if (scenario && !batch && !askToSaveBeforeClosing(scenario))
        return false;
    if (scenario) {
        // Cut while the scenario still exists, since its event processor is needed for the call.
        if (SSocketHandler *handler = SSocketHandler::existingInstance())
            handler->deleteConnection(scenario->eventProcessor(), false);
    }
    app->markCurrentScenarioClosing();
    // removeTab leaves the page widget undeleted, so it is deleted here at the end. The guarded
    // pointer covers the page having gone with the root hierarchy, as deleting null does nothing.
    QPointer<QWidget> page = widget(index);
    m_removing = true;
    removeTab(index);
    m_removing = false;
    if (scenario) {
        // The root hierarchy's destruction takes the scenario out of the
        // visualizer's list; a scenario without one is removed directly.
        if (SHierarchy *root = scenario->rootHierarchy())
            delete root;
        if (app->indexOfScenario(scenario) >= 0)
            app->removeScenario(scenario);
    }
    delete page.data();
    // Catches up on the change that m_removing held back.
    if (count() > 0)
        currentViewChanged(currentIndex());
    updateCloseButton();
    return true;
}

void SCentralTabWidget::updateCloseButton()
{
    bool enabled = count() > 0;
    if (count() == 1) {
        SVisualizerApp *app = SVisualizerApp::existingInstance();
        S3DVisualizerScenario *only = app && !app->scenarios().isEmpty() ? app->scenarios().constFirst() : nullptr;
        if (only && only->isUntitledAndClean())
            enabled = false;
    }
    setTabsClosable(enabled);
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        app->setCloseActionsEnabled(enabled);
}
