#pragma once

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

    // The context menu the pane shows; the caller owns it.
    QMenu *createLogMenu();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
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
