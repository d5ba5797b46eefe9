#include "ScenarioIO/SFileIOHandler.h"

#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUIFramework.h"
#include "Visualizer/SVisualizerApp.h"

#include <QStatusBar>

namespace {

SFileIOHandler::StatusSink &statusSink()
{
    static SFileIOHandler::StatusSink s;
    return s;
}

} // namespace

SFileIOHandler *SFileIOHandler::instance()
{
    static SFileIOHandler *s_instance = new SFileIOHandler;
    return s_instance;
}

SFileIOHandler::SFileIOHandler() = default;

void SFileIOHandler::showStatusMessage(const QString &text)
{
    if (statusSink()) {
        statusSink()(text);
        return;
    }
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (!app || !app->gui() || !BUFUIFramework::exists())
        return;
    if (BUFMainWindow *window = BUFUIFramework::instance()->mainWindow())
        window->statusBar()->showMessage(text);
}

SFileIOHandler::StatusSink SFileIOHandler::setStatusSink(StatusSink sink)
{
    StatusSink old = std::move(statusSink());
    statusSink() = std::move(sink);
    return old;
}
