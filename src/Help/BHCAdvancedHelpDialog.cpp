#include "Help/BHCAdvancedHelpDialog.h"

#include "Framework/BUFMainWindow.h"

#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {
QPointer<BHCAdvancedHelpDialog> s_dialog;
}

BHCAdvancedHelpDialog *BHCAdvancedHelpDialog::instance()
{
    if (!s_dialog)
        s_dialog = new BHCAdvancedHelpDialog;
    if (BUFMainWindow *window = BUFMainWindow::existingInstance())
        window->stackUnder(s_dialog);
    // Raising a window that is not shown would do nothing but cost a call
    // into the window system.
    if (s_dialog->isVisible())
        s_dialog->raise();
    return s_dialog;
}

BHCAdvancedHelpDialog *BHCAdvancedHelpDialog::existingInstance()
{
    return s_dialog;
}

BHCAdvancedHelpDialog::BHCAdvancedHelpDialog()
    : QWidget(nullptr, Qt::Window)
    , m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("BHCAdvancedHelpDialog"));
    setWindowTitle(QStringLiteral("Kelio Help"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_browser);
    resize(800, 600);
}

BHCAdvancedHelpDialog::~BHCAdvancedHelpDialog() = default;
