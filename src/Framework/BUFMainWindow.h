#pragma once

#include <QMainWindow>
#include <QMap>
#include <QStackedWidget>

#include <array>

class BUFCollapsibleRegion;
class BUFCustomSplitter;
class QMenuBar;

// The stack of the modes' workspace boxes in the middle of the main window.
class BUFWorkspaceRegion : public QStackedWidget
{
    Q_OBJECT
public:
    explicit BUFWorkspaceRegion(QWidget *parent = nullptr);
    ~BUFWorkspaceRegion() override;

    // Adds the box under a fresh id; a box already held keeps its id.
    int addBox(QWidget *box);
    int boxId(QWidget *box) const;
    QWidget *box(int id) const;

private:
    QMap<int, QWidget *> m_boxes;
    int m_nextId = 0;
};

// The one main window shared by every mode: menu bar, toolbars, and the
// workspace splitter with the workspace stack and the five pane regions.
class BUFMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit BUFMainWindow(QWidget *parent = nullptr);
    ~BUFMainWindow() override;

    // The main window, created on first use.
    static BUFMainWindow *instance();
    static BUFMainWindow *existingInstance();

    QMenuBar *mainMenuBar();
    // The pane region of an index (BUFRegion), created on first demand; null
    // for an index outside 0 to 4.
    BUFCollapsibleRegion *collapsibleRegion(int index);
    // 0 to 4: whether that region exists; 5: the workspace region.
    bool hasRegion(int index) const;
    BUFWorkspaceRegion *workspaceRegion() const { return m_workspaces; }
    BUFCustomSplitter *centralSplitter() const { return m_splitter; }

    void addWorkspace(QWidget *workspace);
    void raiseWorkspace(QWidget *workspace);
    QStackedWidget *workspaceStack() const { return m_workspaces; }

    // Region services of the framework (index as BUFRegion).
    int regionIndexOf(const QObject *region) const;
    bool isRegionCollapsed(int region) const;
    void setPagesShown(const QList<QWidget *> &pages, int region, bool shown, QWidget *recordedPage);
    void restoreRegion(int region, QWidget *page, bool collapsed);
    // The region that holds the page, or null.
    BUFCollapsibleRegion *regionHolding(QWidget *page) const;
    void raisePage(QWidget *page);
    void startBlinkingPage(QWidget *page, const QString &colorName);

signals:
    // A tab of any region stopped blinking (or was asked to).
    void tabBlinkingStopped();

public slots:
    void updateLayout();
    void enterEvent(QEnterEvent *event) override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    static void keepHelpAbove();

    QMenuBar *m_menuBar = nullptr;
    // Indexed as BUFRegion: lleft, left, top, right, bottom.
    std::array<BUFCollapsibleRegion *, 5> m_regions{};
    BUFCustomSplitter *m_splitter;
    BUFWorkspaceRegion *m_workspaces;
};
