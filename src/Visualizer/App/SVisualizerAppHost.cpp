// The mode's side of its host: what the scenarios, their elements and the
// loader ask of the window reaches it here. Every connection is direct, so a
// request is served before its caller goes on, from whichever thread asks.

#include "Visualizer/App/SVisualizerApp.h"

#include "Framework/BUFGUILayout.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Visualizer/Views/SSplitViewWidget.h"

#include <QAction>

void SVisualizerApp::connectHost()
{
    SVisualizerHost *host = m_host;
    // The GUI object is made after the host and deleted before it; a request
    // met meanwhile finds no window to show it.
    connect(
        host, &SVisualizerHost::messageLogged, this,
        [this](const QString &message, bool isError) {
            if (m_gui)
                m_gui->writeToErrorLog(message, isError);
        },
        Qt::DirectConnection);
    connect(
        host, &SVisualizerHost::viewsUpdateRequested, this,
        [](SHierarchy *hierarchy) {
            if (auto *split = qobject_cast<SSplitViewWidget *>(hierarchy ? hierarchy->splitView() : nullptr))
                split->updateViews();
        },
        Qt::DirectConnection);
    connect(host, &SVisualizerHost::scenarioRemovalRequested, this, &SVisualizerApp::removeScenario,
            Qt::DirectConnection);
    connect(host, &SVisualizerHost::scenarioModifiedChanged, this, &SVisualizerApp::applyModified,
            Qt::DirectConnection);
}

void SVisualizerApp::applyModified(S3DVisualizerScenario *scenario, bool modified)
{
    BUFGUILayout *layout = guiLayout();
    if (!layout)
        return;
    const auto setEnabled = [layout](const char *name, bool on) {
        if (QAction *action = layout->action(QLatin1String(name)))
            action->setEnabled(on);
    };
    // An untitled scenario nobody has touched has nothing to trace yet.
    const bool untitled = scenario->fileName().startsWith(QLatin1String("untitled_"));
    const bool traceOn = !untitled || modified;
    setEnabled("V3D.TB.liveTrace", traceOn);
    setEnabled("V3D.MN.Tools.RecordTrace", traceOn);
    setEnabled("V3D.MN.File.Save", modified);
    setEnabled("V3D.MN.File.SaveAll", anyScenarioModified());
}
