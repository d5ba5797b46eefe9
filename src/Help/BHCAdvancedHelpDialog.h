#pragma once

#include <QWidget>

class QTextBrowser;

// The help viewer: a non-modal window kept above the main window.
class BHCAdvancedHelpDialog : public QWidget
{
    Q_OBJECT
public:
    // The viewer, created hidden on first use. Every call stacks the main
    // window under it and raises it, so it stays above the main window.
    static BHCAdvancedHelpDialog *instance();
    // The viewer if it exists, without creating it.
    static BHCAdvancedHelpDialog *existingInstance();
    ~BHCAdvancedHelpDialog() override;

    QTextBrowser *browser() const { return m_browser; }

private:
    BHCAdvancedHelpDialog();

    QTextBrowser *m_browser;
};
