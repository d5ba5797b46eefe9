#include "Visualizer/Graphs/CGraphSettings.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Views/SSplitViewWidget.h"

#include <QMetaObject>
#include <QPointer>

void applyGraphSettings(const CGraphSettings *s)
{
    if (!s)
        return;
    SSplitViewWidget *view = SVisualizerApp::activeSplitView();
    if (!view)
        return;
    // A copy: a graph that closes while it repaints leaves the list.
    const QList<QPointer<QWidget>> graphs = view->graphWidgetList();
    auto *settings = const_cast<CGraphSettings *>(s);
    for (const QPointer<QWidget> &graph : graphs) {
        // By name, as the metric values reach them: the graph widgets are
        // known here only as widgets.
        if (graph)
            QMetaObject::invokeMethod(graph.data(), "ApplySettings", Qt::DirectConnection,
                                      Q_ARG(CGraphSettings *, settings));
    }
}
