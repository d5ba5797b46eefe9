/*
 * Shows the property dialogs' messages as boxes, or writes them to the error log when nobody is
 * there to answer. Plain messages try the log first and open a box only if the log did not take
 * the text. Questions test for a batch run before building a box and then give the refusing answer
 * themselves, so a batch run does not wait for a click.
 */
#include "PropertyDialog/Dialog/SSDPropertyMessage.h"

#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QPushButton>

namespace {
// In a batch run the text goes to the error log; answers whether it did.
bool SSDPropertyMessageLogInBatch(const QString &text, bool error)
{
    // False tells the caller to show its box, so outside a batch run nothing is logged here.
    if (!SSDPropertyMessage::isBatch())
        return false;
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (!app || !app->gui())
        return false; // the unattended box path reports it
    app->gui()->writeToErrorLog(text, error);
    return true;
}
} // namespace

bool SSDPropertyMessage::isBatch()
{
    // Asked first because it needs no application object; the gui's own batch mode can be read
    // only once the gui exists.
    if (SMessageBox::isUnattended())
        return true;
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app && app->gui() && app->gui()->isBatchMode();
}

QWidget *SSDPropertyMessage::mainWindow()
{
    return BUFMainWindow::existingInstance();
}

void SSDPropertyMessage::warning(QWidget *parent, const QString &title, const QString &text)
{
    if (!SSDPropertyMessageLogInBatch(text, false))
        SMessageBox::warning(parent, title, text, QMessageBox::Ok);
}

void SSDPropertyMessage::critical(QWidget *parent, const QString &title, const QString &text)
{
    if (!SSDPropertyMessageLogInBatch(text, true))
        SMessageBox::critical(parent, title, text, QMessageBox::Ok);
}

void SSDPropertyMessage::information(QWidget *parent, const QString &title, const QString &text)
{
    if (!SSDPropertyMessageLogInBatch(text, false))
        SMessageBox::information(parent, title, text, QMessageBox::Ok);
}

bool SSDPropertyMessage::question(QWidget *parent, const QString &title, const QString &text)
{
    if (isBatch()) {
        // The result is ignored: even if no gui took the text, the answer stays No.
        SSDPropertyMessageLogInBatch(text, false);
        return false;
    }
    // Built here: SMessageBox::question leaves the default button unset.
    SMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    // Only Yes counts as consent.
    return SMessageBox::run(box) == QMessageBox::Yes;
}

void SSDPropertyMessage::criticalWithOkButton(QWidget *parent, const QString &text)
{
    if (SSDPropertyMessageLogInBatch(text, true))
        return;
    SMessageBox box(QMessageBox::Critical, QStringLiteral("Kelio"), text, QMessageBox::NoButton, parent);
    // The box starts with NoButton, so this is its only button.
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    SMessageBox::run(box);
}

bool SSDPropertyMessage::confirmWarning(QWidget *parent, const QString &title, const QString &text)
{
    if (isBatch()) {
        SSDPropertyMessageLogInBatch(text, false);
        return false;
    }
    SMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    // Here anything but Cancel counts as consent, the reverse of the test in question.
    return SMessageBox::run(box) != QMessageBox::Cancel;
}
