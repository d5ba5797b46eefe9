#include "Framework/BUFMainWindow.h"

#include "Framework/BUFUIFramework.h"
#include "Manager/SMessageBox.h"

#include <QCloseEvent>
#include <QStackedWidget>

BUFMainWindow::BUFMainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_workspaces(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("MainWindow"));
    m_workspaces->setObjectName(QStringLiteral("WorkspaceStack"));
    setCentralWidget(m_workspaces);
}

BUFMainWindow::~BUFMainWindow() = default;

void BUFMainWindow::addWorkspace(QWidget *workspace)
{
    if (workspace && m_workspaces->indexOf(workspace) < 0)
        m_workspaces->addWidget(workspace);
}

void BUFMainWindow::raiseWorkspace(QWidget *workspace)
{
    addWorkspace(workspace);
    if (workspace)
        m_workspaces->setCurrentWidget(workspace);
}

void BUFMainWindow::closeEvent(QCloseEvent *event)
{
    const auto answer = SMessageBox::question(this, QStringLiteral("Kelio"),
                                              tr("Are you sure you want to exit?"),
                                              QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    BUFUIFramework *framework = BUFUIFramework::instance();
    framework->cleanup();
    if (framework->allAppsClosed())
        event->accept();
    else
        event->ignore();
}

int BUFMainWindow::regionIndexOf(const QObject *region) const
{
    Q_UNUSED(region)
    return -1;
}

bool BUFMainWindow::isRegionCollapsed(int region) const
{
    Q_UNUSED(region)
    return true;
}

void BUFMainWindow::setPagesShown(const QList<QWidget *> &pages, int region, bool shown, QWidget *recordedPage)
{
    Q_UNUSED(region)
    for (QWidget *page : pages)
        page->setVisible(shown && page == recordedPage);
}

void BUFMainWindow::restoreRegion(int region, QWidget *page, bool collapsed)
{
    Q_UNUSED(region)
    Q_UNUSED(page)
    Q_UNUSED(collapsed)
}

void BUFMainWindow::raisePage(QWidget *page)
{
    if (page)
        page->show();
}

void BUFMainWindow::startBlinkingPage(QWidget *page, const QString &colorName)
{
    Q_UNUSED(page)
    Q_UNUSED(colorName)
}

void BUFMainWindow::updateLayout()
{
    if (QLayout *l = layout())
        l->activate();
}
