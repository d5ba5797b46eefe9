#pragma once

#include <QStringList>
#include <QTextBrowser>
#include <QTextEdit>

class QMenu;

// The error log pane: read-only plain text with a "Clear Log" entry in its
// context menu.
class SCustomTextBrowser : public QTextEdit
{
    Q_OBJECT
public:
    explicit SCustomTextBrowser(QWidget *parent = nullptr);

    // Appends a message as a new paragraph, as QTextEdit::append would.
    // The document's cost per paragraph grows with its size, so messages
    // that arrive in one pass of the event loop go in together at its end,
    // and a hidden pane takes its messages only when shown or read.
    void appendMessage(const QString &message);
    // Puts the waiting messages into the document now: whoever reads the
    // pane's text calls this first.
    void flushMessages();
    qsizetype waitingMessageCount() const { return m_waiting.size(); }
    // Empties the pane, waiting messages included.
    void clearLog();

    // The context menu the pane shows; the caller owns it.
    QMenu *createLogMenu();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QStringList m_waiting;
    bool m_flushQueued = false;
};

// A scenario's run output, shown in the output window pane; keeps the last
// 2000 lines and follows the newest.
class SOutputText : public QTextBrowser
{
    Q_OBJECT
public:
    static constexpr int kMaximumLines = 2000;

    SOutputText();

    QMenu *createOutputMenu();

public slots:
    void slotTextChanged();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
};
