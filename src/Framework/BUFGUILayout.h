#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

class BUFApplication;
class BUFGUILayout;
class BUFMainWindow;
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

// The attributes of one "item" of a GUI description.
struct BUFActionAttributes
{
    QString name;
    QString group;
    QString actSlot;
    QString toggleSlot;
    QString icon;
    QString menuText;
    // Absent and present-but-empty mean different things.
    std::optional<QString> toolTip;
    QString statusTip;
    QString whatsThis;
    QString accel;
    bool isToggle = false;
    bool toggleStatus = false;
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

    // Exact, case-sensitive look-ups; a hit moves the object to the front of
    // its list.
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
    // Regions in the order lleft, left, right, top, bottom.
    QList<QWidget *> allCollapsiblePages() const;
    QWidget *workspace() const { return m_workspace; }
    BUFCollapsibleState *collapsibleState() const { return m_state.get(); }
    QString resourcePath(const QString &fileName) const;
    QString menuTitle(QMenu *menu) const;

    // Build operations of the GUI description loader.
    void beginBuild();
    bool isBuilding() const { return m_building; }
    bool addAction(const BUFActionAttributes &item);
    bool addActionGroup(const QString &name, bool exclusive, const QString &selectionSlot,
                        const QString &parentGroup);
    bool addMenu(const QString &name, const QString &title, bool dynamic, bool clearBeforeRefresh);
    bool addToolBar(const QString &name, const QString &title, const QString &buttonStyle, bool rowBreak);
    void addActionToMenu(const QString &actionName, const QString &menuName);
    void addGroupToMenu(const QString &groupName, const QString &menuName);
    bool addSubMenu(const QString &subMenuName, const QString &parentMenuName);
    void addMenuSeparator(const QString &menuName);
    void addActionToToolBar(const QString &actionName, const QString &toolBarName);
    void addGroupToToolBar(const QString &groupName, const QString &toolBarName);
    void addToolBarSeparator(const QString &toolBarName);
    // kind 0 to 4: a page of that region; 5: the workspace.
    bool addPage(int kind, const QString &name, const QString &label, const QString &icon);
    bool pushVBox(bool useSplitter);
    bool pushHBox(bool useSplitter);
    void popContainer();
    QWidget *currentContainer() const;
    bool addWidget(const QString &name);
    // Ends the build: top-level menus go into the menu bar and every
    // placeholder made during the build is deleted.
    void insertMenusIntoMenuBar();

    // Registration of objects made elsewhere.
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

    // The tool tip the description gave an action: absent (nullopt) or a
    // text, possibly empty.
    static std::optional<QString> descriptionToolTip(const QAction *action);

    // Connects a signal of the sender to the mode's slot named by its
    // signature text; false (and a debug line) when there is no such slot.
    bool connectToModeSlot(QObject *sender, const char *signal, const QString &slotSignature);

    // Keeps tool tips the description asked to be empty off toolbar buttons.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // One kind of registered object: the objects in registration order, an
    // index by name, and a recency stamp per object that gives the
    // move-to-front order without moving anything.
    struct Entry
    {
        QPointer<QObject> object;
        quint64 stamp = 0;
    };
    struct Registry
    {
        QList<Entry> entries;
        QHash<QString, QList<int>> byName;
        bool indexDirty = false;
    };

    void add(Registry &registry, QObject *object);
    QObject *find(Registry &registry, const QString &name);
    void reindex(Registry &registry);
    template<typename T>
    QList<T *> ordered(const Registry &registry) const;
    template<typename T>
    T *placeholder(const QString &name);
    BUFMainWindow *window() const;
    void guardToolTip(QToolBar *toolBar, QAction *action);
    bool createsCycle(QMenu *subMenu, QMenu *parentMenu) const;

    BUFApplication *m_app;
    Registry m_actions;
    Registry m_groups;
    Registry m_menus;
    Registry m_toolBars;
    Registry m_widgets;
    quint64 m_clock = 0;
    QList<QPointer<QAction>> m_menuBarEntries;
    std::array<QList<QPointer<QWidget>>, BUFRegion::Count> m_pages;
    QPointer<QWidget> m_workspace;
    std::unique_ptr<BUFCollapsibleState> m_state;
    QList<QPointer<QMenu>> m_topMenus;
    QStringList m_topTitles;
    QList<QPointer<QWidget>> m_containers;
    bool m_building = false;
    // Placeholders of the build, deleted at its end.
    QList<QPointer<QObject>> m_buildPlaceholders;
    // After the build: one reused placeholder per kind and name.
    QHash<QString, QPointer<QObject>> m_placeholders;
    QSet<QString> m_reportedMisses;
};
