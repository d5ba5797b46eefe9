/*
 * Implements two read-only text panes, one for errors and one for run output, each extending the
 * standard context menu with an entry that clears it. The menu builders hand the menu to their
 * caller, and the context menu handlers delete it after use.
 */
#include "Visualizer/SLogPanes.h"

#include "Visualizer/S3DGui.h"
#include "Visualizer/SVisualizerApp.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>

SCustomTextBrowser::SCustomTextBrowser(QWidget *parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setReadOnly(true);
    // Nobody can edit the log, yet each append would still be recorded for
    // undo: a long run's messages grew that history without end.
    document()->setUndoRedoEnabled(false);
}

QMenu *SCustomTextBrowser::createLogMenu()
{
    QMenu *menu = createStandardContextMenu();
    QAction *clear = menu->addAction(QStringLiteral("Clear Log"));
    // With a running application the GUI slot does the clearing; otherwise the pane clears only
    // itself.
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        connect(clear, &QAction::triggered, app->gui(), &S3DGui::slotClearErrorLog);
    else
        connect(clear, &QAction::triggered, this, &QTextEdit::clear);
    // Evaluated once, when the menu is built.
    clear->setEnabled(!toPlainText().isEmpty());
    return menu;
}

void SCustomTextBrowser::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createLogMenu();
    // Blocks until the menu closes, so it can be deleted right after.
    menu->exec(event->globalPos());
    delete menu;
}

SOutputText::SOutputText()
    : QTextBrowser(nullptr)
{
    // Qt drops the oldest blocks beyond this limit and also turns off undo history.
    document()->setMaximumBlockCount(kMaximumLines);
    connect(this, &QTextEdit::textChanged, this, &SOutputText::slotTextChanged);
}

void SOutputText::slotTextChanged()
{
    // Scrolls to the text cursor, wherever that is.
    ensureCursorVisible();
}

QMenu *SOutputText::createOutputMenu()
{
    QMenu *menu = createStandardContextMenu();
    QAction *clear = menu->addAction(QStringLiteral("Clear"));
    connect(clear, &QAction::triggered, this, &QTextEdit::clear);
    return menu;
}

void SOutputText::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createOutputMenu();
    menu->exec(event->globalPos());
    delete menu;
}
