#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <array>
#include <memory>

class BUFApplication;
class BUFGUILayout;
class QAction;
class QActionGroup;
class QMenu;
class QToolBar;
class QWidget;

// Region indexes of the collapsible panes, as the main window numbers them.
namespace BUFRegion {
enum Index { LLeft = 0, Left = 1, Top = 2, Right = 3, Bottom = 4, Count = 5 };
}

// Per mode: which page each pane region showed last and whether it was
// collapsed, so switching back restores what the user left.
class BUFCollapsibleState
{
public:
    explicit BUFCollapsibleState(BUFGUILayout *layout);

    QWidget *currentPage(int region) const;
    void setCurrentPage(int region, QWidget *page);
    bool isCollapsed(int region) const;
    void setCollapsed(int region, bool collapsed);
    BUFGUILayout *layout() const { return m_layout; }

private:
    static bool valid(int region) { return region >= 0 && region < BUFRegion::Count; }

    std::array<QPointer<QWidget>, BUFRegion::Count> m_pages;
    std::array<bool, BUFRegion::Count> m_collapsed{true, true, true, true, true};
    BUFGUILayout *m_layout;
};

// Registry of the Qt objects built from one mode's GUI description. Look-ups
// never return null: an unknown name yields an invisible placeholder.
class BUFGUILayout : public QObject
{
    Q_OBJECT
public:
    explicit BUFGUILayout(BUFApplication *app);
    ~BUFGUILayout() override;

    BUFApplication *application() const { return m_app; }

    QAction *action(const QString &name);
    QActionGroup *actionGroup(const QString &name);
    QMenu *menu(const QString &name);
    QToolBar *toolBar(const QString &name);
    QWidget *widget(const QString &name);

    QList<QAction *> actions() const;
    QList<QActionGroup *> actionGroups() const;
    QList<QMenu *> menus() const;
    QList<QToolBar *> toolBars() const;
    QList<QWidget *> widgets() const;
    // The menu-bar entries of the mode's top-level menus.
    QList<QAction *> menuBarEntries() const;

    QList<QWidget *> collapsiblePages(int region) const;
    QList<QWidget *> allCollapsiblePages() const;
    QWidget *workspace() const { return m_workspace; }
    BUFCollapsibleState *collapsibleState() const { return m_state.get(); }
    QString resourcePath(const QString &fileName) const;

    // Registration of objects made by the GUI description loader.
    void registerAction(QAction *action);
    void registerActionGroup(QActionGroup *group);
    void registerMenu(QMenu *menu);
    void registerToolBar(QToolBar *toolBar);
    void registerWidget(QWidget *widget);
    void registerMenuBarEntry(QAction *entry);
    void registerPage(int region, QWidget *page);
    void setWorkspace(QWidget *workspace);

    // Made when a mode without a "workspace" element is first switched in.
    QWidget *createDefaultWorkspace();

private:
    template<typename T>
    T *find(QList<QPointer<T>> &list, const QString &name);
    template<typename T>
    T *placeholder(const QString &name);

    BUFApplication *m_app;
    QList<QPointer<QAction>> m_actions;
    QList<QPointer<QActionGroup>> m_groups;
    QList<QPointer<QMenu>> m_menus;
    QList<QPointer<QToolBar>> m_toolBars;
    QList<QPointer<QWidget>> m_widgets;
    QList<QPointer<QAction>> m_menuBarEntries;
    std::array<QList<QPointer<QWidget>>, BUFRegion::Count> m_pages;
    QPointer<QWidget> m_workspace;
    std::unique_ptr<BUFCollapsibleState> m_state;
    QList<QPointer<QObject>> m_placeholders;
};
