/*
 * Carries out the help actions, which share no state beyond the one handler object. Key help
 * reuses a dialog the GUI owns, while each about call creates a splash that frees itself.
 */
#include "Visualizer/App/SHelpMenuEventHandler.h"

#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUrlOpener.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SKeyHelpDialog.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QSplashScreen>

namespace {

// Nothing keeps a pointer to an about splash, so it goes once it hides.
class SAboutSplash : public QSplashScreen
{
public:
    explicit SAboutSplash(const QPixmap &picture)
        : QSplashScreen(picture, Qt::WindowStaysOnTopHint)
    {
    }

protected:
    void hideEvent(QHideEvent *event) override
    {
        QSplashScreen::hideEvent(event);
        // Deferred to the event loop, because the hide that led here is still running on this
        // object.
        deleteLater();
    }
};

} // namespace

SHelpMenuEventHandler *SHelpMenuEventHandler::instance()
{
    static SHelpMenuEventHandler *handler = new SHelpMenuEventHandler;
    return handler;
}

QUrl SHelpMenuEventHandler::downloadPage()
{
    return QUrl(QStringLiteral(KELIO_PRODUCT_PAGE_URL));
}

void SHelpMenuEventHandler::userManual()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool opened = BUFUrlOpener::open(downloadPage());
    // Restored before the warning box, which would otherwise show the wait cursor until dismissed.
    QApplication::restoreOverrideCursor();
    if (!opened)
        SMessageBox::warning(BUFMainWindow::existingInstance(), QStringLiteral("Kelio"),
                             tr("Cannot open online documentation website."), QMessageBox::Ok);
}

void SHelpMenuEventHandler::keyHelp()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DGui *gui = app ? app->gui() : nullptr;
    if (!gui)
        return;
    SKeyHelpDialog *dialog = gui->keyHelpDialog();
    dialog->show();
    // For a dialog already visible, show() changes nothing, so these two calls bring it forward.
    dialog->raise();
    dialog->activateWindow();
}

void SHelpMenuEventHandler::about()
{
    // With KELIO_HOME unset the path begins at "/gui"; an unreadable file gives a null pixmap.
    const QPixmap picture(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3DGUI/startupscreen.png"));
    auto *splash = new SAboutSplash(picture);
    splash->show();
    splash->raise();
}
