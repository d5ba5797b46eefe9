#pragma once

#include <QPointer>
#include <QTextBrowser>

class FindDialog;

// A read-only text pane of the analyzer: the ".stat" text, the parse log
// (named "LOGGER", with a "Clear" entry in its menu) and the user manual.
class STextBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    explicit STextBrowser(QWidget *parent = nullptr, const QString &name = QString());

    QString name() const { return m_name; }
    // Opens the pane's find dialog, made on first use.
    void showFindDialog();
    FindDialog *findDialog() const;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QString m_name;
    QPointer<FindDialog> m_findDialog;
};
