#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTextEdit;

// The "Keyboard Shortcuts" dialog: a fixed text listing the keys of every
// mode. The visualizer keeps one for its whole life; the manager makes one
// on demand.
class SKeyHelpDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SKeyHelpDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // The text the dialog shows, line by line as the modes' users know it.
    static QString shortcutText();

    QTextEdit *textView() const { return m_text; }

public slots:
    void languageChange();

private:
    QTextEdit *m_text;
    QPushButton *m_ok;
    QLabel *m_heading;
};
