#pragma once

#include <QMainWindow>

class QStackedWidget;

// The one main window shared by every mode: the menu bar, the toolbars and
// the workspace stack in the middle.
class BUFMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit BUFMainWindow(QWidget *parent = nullptr);
    ~BUFMainWindow() override;

    void addWorkspace(QWidget *workspace);
    void raiseWorkspace(QWidget *workspace);
    QStackedWidget *workspaceStack() const { return m_workspaces; }

    // Collapsible pane regions (index as BUFRegion). A region exists only
    // once a page is put into it.
    int regionIndexOf(const QObject *region) const;
    bool isRegionCollapsed(int region) const;
    void setPagesShown(const QList<QWidget *> &pages, int region, bool shown, QWidget *recordedPage);
    void restoreRegion(int region, QWidget *page, bool collapsed);
    void raisePage(QWidget *page);
    void startBlinkingPage(QWidget *page, const QString &colorName);
    void updateLayout();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QStackedWidget *m_workspaces;
};
