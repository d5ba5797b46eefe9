// The Edit menu of the visualizer and the slots that keep the edit, file and
// tools actions in line with the selection, the clipboard and the run state.

#include "Framework/BUFGUILayout.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SConfigureMenuEventHandler.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/App/SDesignerPanes.h"
#include "Visualizer/Designer/SSDCustomTableWidgetTableView.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QAction>
#include <QApplication>
#include <QWidget>

namespace {

// Only the actions the description made count: the layout answers unknown
// names with placeholders, which must not pass for real actions.
QAction *editAction(BUFGUILayout *layout, const char *name)
{
    QAction *action = layout ? layout->action(QLatin1String(name)) : nullptr;
    return action && layout->actions().contains(action) ? action : nullptr;
}

void setEditActionEnabled(BUFGUILayout *layout, const char *name, bool on)
{
    // The actions whose work comes later are never enabled from here.
    if (on && SVisualizerApp::isUnavailableAction(QLatin1String(name)))
        return;
    if (QAction *action = editAction(layout, name))
        action->setEnabled(on);
}

S3DScene *currentScene(S3DVisualizerScenario *scenario)
{
    SHierarchy *hierarchy = scenario ? scenario->currentHierarchy().data() : nullptr;
    return hierarchy ? hierarchy->scene() : nullptr;
}

bool inDesignMode(const S3DVisualizerScenario *scenario)
{
    return scenario && scenario->guiStates() && scenario->guiStates()->runState() == 1;
}

// The keyboard focus lies in the designer's table view.
bool focusInTableView(S3DGui *gui)
{
    QWidget *table = gui->tableView();
    for (QWidget *w = QApplication::focusWidget(); w && table; w = w->parentWidget())
        if (w == table)
            return true;
    return false;
}

} // namespace

// ---- actions never available ----------------------------------------------------------------

// Their entries stay in the menus, but disabled and saying so, as a user
// clicking one would otherwise see nothing happen.
void SVisualizerApp::disableUnavailableActions()
{
    BUFGUILayout *layout = guiLayout();
    for (const QString &name : unavailableActions()) {
        QAction *action = editAction(layout, name.toLatin1().constData());
        if (!action)
            continue;
        action->setEnabled(false);
        action->setToolTip(QStringLiteral("Federation is not available in this edition"));
        // Every refresh of the action states, and the framework enabling the
        // mode's actions when the mode becomes active, would enable it again.
        connect(action, &QAction::enabledChanged, action, [action](bool enabled) {
            if (enabled)
                action->setEnabled(false);
        });
    }
    // Without the tool in the installation the synchronizer entries are off
    // from the start; later state refreshes keep them so.
    setEditActionEnabled(layout, "V3D.MN.SynchronizerMenu", rprsynchAvailable());
    setEditActionEnabled(layout, "V3D.MN.SynchronizerExisting", rprsynchAvailable());
}

// ---- edit slots ---------------------------------------------------------------------------

// Cut, copy and paste act on the canvas of the current hierarchy.
void SVisualizerApp::slotCut()
{
    if (S3DScene *scene = currentScene(currentScenario()))
        scene->slotCut();
}

void SVisualizerApp::slotCopy()
{
    if (S3DScene *scene = currentScene(currentScenario()))
        scene->slotCopy();
}

void SVisualizerApp::slotPaste()
{
    if (S3DScene *scene = currentScene(currentScenario()))
        scene->slotPaste();
}

void SVisualizerApp::slotDelete()
{
    S3DVisualizerScenario *scenario = currentScenario();
    // A press or drag on the canvas is still going on.
    if (!scenario || scenario->guiStates()->hasSelection())
        return;
    // With the focus in the table view the table's rows are meant, never the
    // canvas selection (the Groups tab deletes through its own buttons).
    if (focusInTableView(m_gui)) {
        for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (auto *table = qobject_cast<SSDCustomTableWidgetTableView *>(w)) {
                table->slotDeleteSelectedItems();
                break;
            }
        return;
    }
    scenario->deleteSelection();
}

void SVisualizerApp::slotSelectAll()
{
    S3DVisualizerScenario *scenario = currentScenario();
    if (!scenario || scenario->guiStates()->hasSelection())
        return;
    if (S3DScene *scene = currentScene(scenario))
        scene->slotSelectAll();
}

// ---- action states ------------------------------------------------------------------------

void SVisualizerApp::slotUpdateForSelection(bool nonEmpty)
{
    S3DVisualizerScenario *scenario = currentScenario();
    if (!scenario)
        return;
    SConfigureMenuEventHandler::instance()->updateDynamicStatisticsAction();
    BUFGUILayout *layout = guiLayout();
    if (inDesignMode(scenario)) {
        if (nonEmpty) {
            QList<SAbstractComponent *> selected;
            if (S3DScene *scene = currentScene(scenario))
                scene->selectedComponents(selected);
            bool anyPoint = false;
            for (SAbstractComponent *component : std::as_const(selected))
                anyPoint = anyPoint || qobject_cast<SAbstractPoint *>(component);
            // Links alone cannot be copied; copy and cut keep their state.
            if (anyPoint) {
                setEditActionEnabled(layout, "V3D.MN.Edit.Copy", true);
                setEditActionEnabled(layout, "V3D.MN.Edit.Cut", true);
            }
        } else {
            setEditActionEnabled(layout, "V3D.MN.Edit.Copy", false);
            setEditActionEnabled(layout, "V3D.MN.Edit.Cut", false);
        }
        setEditActionEnabled(layout, "V3D.MN.Edit.Delete", nonEmpty);
        return;
    }
    if (!nonEmpty) {
        for (const char *name : {"V3D.MN.Edit.Cut", "V3D.MN.Edit.Copy", "V3D.MN.Edit.Delete"})
            setEditActionEnabled(layout, name, false);
    }
}

void SVisualizerApp::slotUpdateStateForPasteButton()
{
    S3DVisualizerScenario *scenario = currentScenario();
    if (!scenario)
        return;
    setEditActionEnabled(guiLayout(), "V3D.MN.Edit.Paste",
                         inDesignMode(scenario) && !m_clipboard.hierarchies.isEmpty());
}

void SVisualizerApp::slotSetStateForSomeActions(bool enable)
{
    S3DVisualizerScenario *scenario = currentScenario();
    if (!scenario)
        return;
    BUFGUILayout *layout = guiLayout();
    // Saving follows the modified flag whatever the run state says.
    setEditActionEnabled(layout, "V3D.MN.File.Save", scenario->isModified());
    setEditActionEnabled(layout, "V3D.MN.File.SaveAll", anyScenarioModified());
    for (const char *name :
         {"V3D.MN.File.SaveAs", "V3D.MN.File.SaveAsPortable", "V3D.MN.Tools.NodePlacement",
          "V3D.MN.Tools.NodePlacementManager", "V3D.MN.Tools.NetworkObject", "V3D.MN.Tools.HierarchyModel",
          "V3D.MN.Tools.CustomizeToolset", "V3D.MN.Tools.CreateGroupMulticast", "V3D.MN.Tools.Settings",
          "V3D.MN.Tools.RunSettings", "V3D.MN.Tools.liveTrace", "V3D.MN.Tools.AntennaModelEditor",
          "V3D.MN.Tools.WeatherEditor"})
        setEditActionEnabled(layout, name, enable);
    // The synchronizer entries need the tool in the installation.
    setEditActionEnabled(layout, "V3D.MN.SynchronizerMenu", enable && rprsynchAvailable());
    setEditActionEnabled(layout, "V3D.MN.SynchronizerExisting", rprsynchAvailable());
    setEditActionEnabled(layout, "V3D.MN.Tools.ScenarioOverview", enable);
    // Federation is never available.
    setEditActionEnabled(layout, "V3D.MN.JoinFederationMenu", false);
    setEditActionEnabled(layout, "V3D.MN.LeaveFederationMenu", false);
    if (inDesignMode(scenario)) {
        S3DScene *scene = currentScene(scenario);
        if (scene)
            scene->updateSelectAllAction();
        // Delete follows the selection, which a new or reopened tab has none of.
        setEditActionEnabled(layout, "V3D.MN.Edit.Delete", scene && !scene->selectedComponentList().isEmpty());
    } else {
        setEditActionEnabled(layout, "V3D.MN.Edit.SelectAll", enable);
    }
}
