/*
 * Carries a file error's text and code, and reports it as the code asks when a catcher calls
 * handle(). Reports go to a message box or the error log, and in batch mode to the log alone. For
 * the two codes that end a load, handle() also rolls back the current loader, after the message
 * has been shown or logged.
 */
#include "ConfigFileParser/SFileIOException.h"

#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QPointer>

namespace {

bool fileIOExceptionBatchMode()
{
    const SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app && app->gui() && app->gui()->isBatchMode();
}

// In batch mode a box would stop the run: its text goes to the error log,
// once, instead.
void fileIOExceptionLogInsteadOfBox(const QString &text)
{
    // Call this only after fileIOExceptionBatchMode() has returned true, since that is what
    // establishes that the application and its gui exist.
    const SVisualizerApp *app = SVisualizerApp::existingInstance();
    const QStringList &logged = app->gui()->errorLogMessages();
    // Only the newest log entry is compared, so the same text is written again once another entry
    // has followed it.
    if (logged.isEmpty() || logged.constLast() != text)
        SFileInputHandler::writeToErrorLog(text);
}

} // namespace

// what() hands out a pointer into m_what, so the converted text has to live as long as the
// exception.
SFileIOException::SFileIOException(const QString &message, int code)
    : m_message(message)
    , m_code(code)
    , m_what(message.toStdString())
{
}

bool SFileIOException::handle() const
{
    const QString title = QStringLiteral("Kelio");
    const bool batch = fileIOExceptionBatchMode();
    switch (m_code) {
    case CorruptFile:
    case CancelledByUser: {
        if (batch)
            fileIOExceptionLogInsteadOfBox(m_message);
        else
            SMessageBox::critical(BUFMainWindow::existingInstance(), title, m_message, SMessageBox::Ok);
        SFileInputHandler::writeToErrorLog(m_code == CorruptFile
                                               ? QStringLiteral("Bad or Corrupt File, Rolling Back Loading....")
                                               : QStringLiteral("Progress is aborted by user, Rolling Back Loaded File...."));
        // QPointer turns null if the rollback deletes the loader, which is why it is tested again
        // before the delete.
        const QPointer<SFileInputHandler> loader = SFileIOHandler::instance()->currentInputHandler();
        if (loader) {
            loader->processRollBackLoadingForCrash();
            // A loader whose load has already been left is ended here; one
            // still inside its load is deleted by the file layer afterwards.
            if (loader && !loader->isLoading())
                delete loader.data();
        }
        break;
    }
    case OutputWindow:
        SFileInputHandler::writeToErrorLog(m_message);
        break;
    case MessageBox:
        if (batch)
            fileIOExceptionLogInsteadOfBox(m_message);
        else
            SMessageBox::warning(BUFMainWindow::existingInstance(), title, m_message,
                                 SMessageBox::Ok | SMessageBox::Cancel);
        break;
    default:
        break;
    }
    return false;
}
