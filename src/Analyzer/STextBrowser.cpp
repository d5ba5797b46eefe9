/*
 * Adds focus cues, shortcuts and a restricted context menu to a text pane. The frame shows which
 * pane holds the keyboard focus, Ctrl+F opens a find dialog, and Ctrl+Tab goes to the parent
 * widget.
 */
#include "Analyzer/STextBrowser.h"

#include "Analyzer/FindDialog.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

STextBrowser::STextBrowser(QWidget *parent, const QString &name)
    : QTextBrowser(parent)
    , m_name(name)
{
    setLineWrapMode(QTextEdit::NoWrap);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

void STextBrowser::focusInEvent(QFocusEvent *event)
{
    QTextBrowser::focusInEvent(event);
    setLineWidth(2);
    setFrameStyle(QFrame::Box | QFrame::Raised);
}

void STextBrowser::focusOutEvent(QFocusEvent *event)
{
    QTextBrowser::focusOutEvent(event);
    setLineWidth(1);
    setFrameStyle(QFrame::Box | QFrame::Plain);
}

void STextBrowser::keyPressEvent(QKeyEvent *event)
{
    // The pane consumes exactly Ctrl+Tab even without a parent. The parent gets a copy, so the
    // original event's accepted state stays untouched.
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::ControlModifier) {
        if (QWidget *parent = parentWidget()) {
            QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
            QApplication::sendEvent(parent, &copy);
        }
        return;
    }
    if (event->key() == Qt::Key_F && (event->modifiers() & Qt::ControlModifier)) {
        showFindDialog();
        return;
    }
    QTextBrowser::keyPressEvent(event);
}

void STextBrowser::contextMenuEvent(QContextMenuEvent *event)
{
    // Panes with another name show no menu at all.
    if (m_name != QLatin1String("LOGGER"))
        return;
    // The caller owns this menu; exec() blocks until it closes, so deleting it afterwards is fine.
    QMenu *menu = createStandardContextMenu();
    QAction *clear = menu->addAction(tr("Clear"));
    connect(clear, &QAction::triggered, this, &QTextBrowser::clear);
    menu->exec(event->globalPos());
    delete menu;
}

void STextBrowser::showFindDialog()
{
    // The QPointer turns null if the dialog is destroyed, and the next call then makes a new one.
    if (!m_findDialog)
        m_findDialog = new FindDialog(this);
    m_findDialog->reset();
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
}

FindDialog *STextBrowser::findDialog() const
{
    return m_findDialog;
}
