/*
 * Provides two read-only text panes whose context menus can empty them. The log pane collects
 * messages in a list and moves them into its document in batches, triggered by a queued call, by
 * being shown or by its menu being opened. The output pane has no such list: it caps its document
 * and scrolls whenever the text changes.
 */
#include "Visualizer/App/SLogPanes.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <utility>

SCustomTextBrowser::SCustomTextBrowser(QWidget *parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setReadOnly(true);
    // Nobody can edit the log, yet each append would still be recorded for
    // undo: a long run's messages grew that history without end.
    document()->setUndoRedoEnabled(false);
}

// The flag lets a burst of messages queue a single flush. A hidden pane queues none, because
// showEvent() will flush.
void SCustomTextBrowser::appendMessage(const QString &message)
{
    m_waiting.append(message);
    if (m_flushQueued || !isVisible())
        return;
    m_flushQueued = true;
    QMetaObject::invokeMethod(this, &SCustomTextBrowser::flushMessages, Qt::QueuedConnection);
}

void SCustomTextBrowser::flushMessages()
{
    // Reset first, so the next message can queue a flush again. If a direct flush emptied the list
    // earlier, the queued call still arrives and stops at the next test.
    m_flushQueued = false;
    if (m_waiting.isEmpty())
        return;
    // Takes the list away before inserting, so a message appended during the inserts waits for the
    // next flush and does not alter the list being walked.
    const QStringList messages = std::exchange(m_waiting, {});
    // What QTextEdit::append does for each message, in one edit: the new
    // paragraph takes the formats of the pane's own cursor, text that
    // looks like markup goes in as markup, and a pane scrolled to its end
    // stays there.
    QScrollBar *bar = verticalScrollBar();
    // Must be read before the inserts, which raise the maximum.
    const bool atBottom = bar->value() >= bar->maximum();
    const QTextCursor own = textCursor();
    const QTextBlockFormat blockFormat = own.blockFormat();
    const QTextCharFormat charFormat = own.charFormat();
    QTextDocument *doc = document();
    QTextCursor end(doc);
    end.movePosition(QTextCursor::End);
    end.beginEditBlock();
    for (const QString &message : messages) {
        // An empty document already has one block; the first message uses it, or the log would
        // start with a blank line.
        if (!doc->isEmpty())
            end.insertBlock(blockFormat, charFormat);
        else
            end.setCharFormat(charFormat);
        if (Qt::mightBeRichText(message))
            end.insertHtml(message);
        else
            end.insertText(message);
    }
    // With a selection this call would reformat the selected text, so it is skipped then.
    if (!own.hasSelection())
        setCurrentCharFormat(charFormat);
    end.endEditBlock();
    if (atBottom)
        bar->setValue(bar->maximum());
}

void SCustomTextBrowser::clearLog()
{
    m_waiting.clear();
    clear();
}

void SCustomTextBrowser::showEvent(QShowEvent *event)
{
    flushMessages();
    QTextEdit::showEvent(event);
}

QMenu *SCustomTextBrowser::createLogMenu()
{
    // Waiting messages must be in the document before the menu entries are enabled or disabled by
    // its content.
    flushMessages();
    QMenu *menu = createStandardContextMenu();
    QAction *clear = menu->addAction(QStringLiteral("Clear Log"));
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        connect(clear, &QAction::triggered, app->gui(), &S3DGui::slotClearErrorLog);
    else
        connect(clear, &QAction::triggered, this, &SCustomTextBrowser::clearLog);
    clear->setEnabled(!toPlainText().isEmpty());
    return menu;
}

void SCustomTextBrowser::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createLogMenu();
    menu->exec(event->globalPos());
    delete menu;
}

SOutputText::SOutputText()
    : QTextBrowser(nullptr)
{
    // Beyond the limit the document drops blocks from its start; setting a limit also turns off
    // its undo history.
    document()->setMaximumBlockCount(kMaximumLines);
    connect(this, &QTextEdit::textChanged, this, &SOutputText::slotTextChanged);
}

void SOutputText::slotTextChanged()
{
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
    // exec() returns only once the menu has closed, so it can be deleted right after.
    menu->exec(event->globalPos());
    delete menu;
}
