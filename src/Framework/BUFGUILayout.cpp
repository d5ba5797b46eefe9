/*
 * Builds the actions, menus, toolbars and pages of one BUFApplication and afterwards finds them by
 * name. A build runs from beginBuild() through the add and push calls to insertMenusIntoMenuBar(),
 * which fills the menu bar and ends it. Each kind of object has its own registry, and look-ups
 * that fail yield a placeholder instead of null, so the build steps can chain calls without
 * checks. Pages and boxes form a stack whose front is the parent of whatever is added next. Slots
 * are matched by signature text against the application's meta-object.
 */
#include "Framework/BUFGUILayout.h"

#include "Framework/BUFApplication.h"
#include "Framework/BUFCollapsiblePane.h"
#include "Framework/BUFDynamicPopupMenu.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFSimpleBox.h"
#include "Framework/BUFUIFramework.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QSplitter>
#include <QToolBar>
#include <QWidget>

#include <algorithm>

namespace {
// Keeps the tip given in the description apart from QAction::toolTip(), which falls back to the
// action's text when empty and so cannot show that an empty tip was asked for.
const char kToolTipProperty[] = "bufDescriptionToolTip";
}

BUFCollapsibleState::BUFCollapsibleState(BUFGUILayout *layout)
    : m_layout(layout)
{
}

QWidget *BUFCollapsibleState::currentPage(int region) const
{
    return valid(region) ? m_pages[region].data() : nullptr;
}

// An invalid region is ignored here and in setCollapsed(), while the getters answer null or false
// for it.
void BUFCollapsibleState::setCurrentPage(int region, QWidget *page)
{
    if (valid(region) && m_pages[region] != page)
        m_pages[region] = page;
}

bool BUFCollapsibleState::isCollapsed(int region) const
{
    return valid(region) && m_collapsed[region];
}

void BUFCollapsibleState::setCollapsed(int region, bool collapsed)
{
    if (valid(region))
        m_collapsed[region] = collapsed;
}

// ---------------------------------------------------------------------------

BUFGUILayout::BUFGUILayout(BUFApplication *app)
    : m_app(app)
    , m_state(std::make_unique<BUFCollapsibleState>(this))
{
}

// Build placeholders remain here only if a build was begun and not finished. Both lists hold
// guarded pointers, because the main window is the parent of the placeholders and may have deleted
// them already; deleting null is harmless.
BUFGUILayout::~BUFGUILayout()
{
    for (const QPointer<QObject> &p : std::as_const(m_buildPlaceholders))
        delete p.data();
    for (const QPointer<QObject> &p : std::as_const(m_placeholders))
        delete p.data();
}

BUFMainWindow *BUFGUILayout::window() const
{
    return BUFMainWindow::instance();
}

// Appends the object and indexes it under its present name, so callers set objectName first.
// Entries are not removed when an object dies: its pointer turns null and look-ups skip it, which
// keeps the positions stored in byName valid.
void BUFGUILayout::add(Registry &registry, QObject *object)
{
    if (!object)
        return;
    const int index = int(registry.entries.size());
    registry.entries.append({object, 0});
    registry.byName[object->objectName()].append(index);
    // A rename only marks the index stale, and the next find() rebuilds it, so several renames
    // cost one rebuild. The lambda keeps a reference to the registry, which must therefore live as
    // long as this layout.
    connect(object, &QObject::objectNameChanged, this, [&registry] { registry.indexDirty = true; });
}

// Walks the entries in registration order, so positions under one name stay ascending; find()
// relies on that to prefer the first registered on equal stamps.
void BUFGUILayout::reindex(Registry &registry)
{
    registry.byName.clear();
    for (int i = 0; i < registry.entries.size(); ++i) {
        if (QObject *o = registry.entries.at(i).object)
            registry.byName[o->objectName()].append(i);
    }
    registry.indexDirty = false;
}

QObject *BUFGUILayout::find(Registry &registry, const QString &name)
{
    if (registry.indexDirty)
        reindex(registry);
    const auto it = registry.byName.constFind(name);
    if (it == registry.byName.cend())
        return nullptr;
    // Among objects of one name the one met first in list order wins; that
    // is the most recently found one, else the first registered.
    int best = -1;
    for (int index : it.value()) {
        const Entry &e = registry.entries.at(index);
        if (!e.object)
            continue;
        // The strict comparison keeps the earlier entry on a tie. With two objects named alike and
        // both at stamp 0, the first registered wins; if a renamed object with stamp 5 joins one
        // with stamp 3, the renamed one wins.
        if (best < 0 || e.stamp > registry.entries.at(best).stamp)
            best = index;
    }
    if (best < 0)
        return nullptr;
    Entry &hit = registry.entries[best];
    // Each hit takes a new, higher stamp, so a look-up also changes the order that ordered()
    // returns. The clock is shared by the registries and starts counting hits above the 0 given at
    // registration.
    hit.stamp = ++m_clock;
    return hit.object.data();
}

template<typename T>
QList<T *> BUFGUILayout::ordered(const Registry &registry) const
{
    QList<const Entry *> live;
    live.reserve(registry.entries.size());
    for (const Entry &e : registry.entries) {
        if (e.object)
            live.append(&e);
    }
    // Most recently found first; never-found ones keep registration order.
    std::stable_sort(live.begin(), live.end(), [](const Entry *a, const Entry *b) { return a->stamp > b->stamp; });
    QList<T *> out;
    out.reserve(live.size());
    for (const Entry *e : live)
        out.append(static_cast<T *>(e->object.data()));
    return out;
}

template<typename T>
T *BUFGUILayout::placeholder(const QString &name)
{
    const QString key = QLatin1String(T::staticMetaObject.className()) + u'/' + name;
    if (!m_reportedMisses.contains(key)) {
        m_reportedMisses.insert(key);
        qDebug("BUFGUILayout: no %s named \"%s\"", T::staticMetaObject.className(), qPrintable(name));
    }
    if (!m_building) {
        // After the build one placeholder per kind and name is reused, so
        // repeated failed look-ups do not grow memory.
        if (QObject *existing = m_placeholders.value(key))
            return static_cast<T *>(existing);
    }
    QWidget *parent = window();
    T *object = nullptr;
    if constexpr (std::is_same_v<T, QAction> || std::is_same_v<T, QActionGroup>) {
        object = new T(parent);
    } else {
        object = new T(parent);
        object->hide();
    }
    // Placeholders made during a build are kept apart because insertMenusIntoMenuBar() deletes
    // them; later ones live until the layout goes, since callers may hold the pointers.
    if (m_building)
        m_buildPlaceholders.append(object);
    else
        m_placeholders.insert(key, object);
    return object;
}

QAction *BUFGUILayout::action(const QString &name)
{
    if (QObject *o = find(m_actions, name))
        return static_cast<QAction *>(o);
    return placeholder<QAction>(name);
}

QActionGroup *BUFGUILayout::actionGroup(const QString &name)
{
    if (QObject *o = find(m_groups, name))
        return static_cast<QActionGroup *>(o);
    return placeholder<QActionGroup>(name);
}

QMenu *BUFGUILayout::menu(const QString &name)
{
    if (QObject *o = find(m_menus, name))
        return static_cast<QMenu *>(o);
    return placeholder<QMenu>(name);
}

QToolBar *BUFGUILayout::toolBar(const QString &name)
{
    if (QObject *o = find(m_toolBars, name))
        return static_cast<QToolBar *>(o);
    return placeholder<QToolBar>(name);
}

QWidget *BUFGUILayout::widget(const QString &name)
{
    if (QObject *o = find(m_widgets, name))
        return static_cast<QWidget *>(o);
    return placeholder<QWidget>(name);
}

QList<QAction *> BUFGUILayout::actions() const { return ordered<QAction>(m_actions); }
QList<QActionGroup *> BUFGUILayout::actionGroups() const { return ordered<QActionGroup>(m_groups); }
QList<QMenu *> BUFGUILayout::menus() const { return ordered<QMenu>(m_menus); }
QList<QToolBar *> BUFGUILayout::toolBars() const { return ordered<QToolBar>(m_toolBars); }
QList<QWidget *> BUFGUILayout::widgets() const { return ordered<QWidget>(m_widgets); }

QList<QAction *> BUFGUILayout::menuBarEntries() const
{
    QList<QAction *> out;
    for (const QPointer<QAction> &p : m_menuBarEntries) {
        if (p)
            out.append(p.data());
    }
    return out;
}

QList<QWidget *> BUFGUILayout::collapsiblePages(int region) const
{
    if (region < 0 || region >= BUFRegion::Count)
        return {};
    QList<QWidget *> out;
    for (const QPointer<QWidget> &p : m_pages[region]) {
        if (p)
            out.append(p.data());
    }
    return out;
}

QList<QWidget *> BUFGUILayout::allCollapsiblePages() const
{
    QList<QWidget *> all;
    for (int region : {BUFRegion::LLeft, BUFRegion::Left, BUFRegion::Right, BUFRegion::Top, BUFRegion::Bottom})
        all += collapsiblePages(region);
    return all;
}

QString BUFGUILayout::resourcePath(const QString &fileName) const
{
    return BUFUIFramework::instance()->appResourcePath(m_app, fileName);
}

// Has an answer only while the menu waits for the menu bar: addSubMenu() drops a nested menu from
// the list, and insertMenusIntoMenuBar() empties it.
QString BUFGUILayout::menuTitle(QMenu *menu) const
{
    const qsizetype i = m_topMenus.indexOf(menu);
    return i >= 0 ? m_topTitles.at(i) : QString();
}

void BUFGUILayout::registerAction(QAction *action) { add(m_actions, action); }
void BUFGUILayout::registerActionGroup(QActionGroup *group) { add(m_groups, group); }
void BUFGUILayout::registerMenu(QMenu *menu) { add(m_menus, menu); }
void BUFGUILayout::registerToolBar(QToolBar *toolBar) { add(m_toolBars, toolBar); }
void BUFGUILayout::registerWidget(QWidget *widget) { add(m_widgets, widget); }
void BUFGUILayout::registerMenuBarEntry(QAction *entry) { m_menuBarEntries.append(entry); }

// Records the page for collapsiblePages() only; unlike addPage(), it does not put the page into a
// region of the main window.
void BUFGUILayout::registerPage(int region, QWidget *page)
{
    if (region >= 0 && region < BUFRegion::Count)
        m_pages[region].append(page);
}

void BUFGUILayout::setWorkspace(QWidget *workspace)
{
    m_workspace = workspace;
    if (BUFMainWindow *w = window())
        w->addWorkspace(workspace);
}

QWidget *BUFGUILayout::createDefaultWorkspace()
{
    if (m_workspace)
        return m_workspace;
    // The box is created without a parent and handed to the main window by setWorkspace().
    auto *box = new BUFSimpleBox1(nullptr, QStringLiteral("DefaultWorkspace"));
    setWorkspace(box);
    return box;
}

// --- build operations --------------------------------------------------------

void BUFGUILayout::beginBuild()
{
    // While this is set, failed look-ups make throwaway placeholders.
    m_building = true;
    m_containers.clear();
}

// Connects by signature text given without the SIGNAL or SLOT macros. Both signatures are
// normalised first, so spacing does not matter, but the parameter types must match a method the
// mode declares to the meta-object system. A name that does not resolve is logged and answered
// with false, and the build goes on.
bool BUFGUILayout::connectToModeSlot(QObject *sender, const char *signal, const QString &slotSignature)
{
    if (!sender || !m_app || slotSignature.isEmpty())
        return false;
    const QMetaObject *senderMeta = sender->metaObject();
    const int signalIndex = senderMeta->indexOfSignal(QMetaObject::normalizedSignature(signal).constData());
    const QByteArray slot = QMetaObject::normalizedSignature(slotSignature.toLatin1().constData());
    const QMetaObject *modeMeta = m_app->metaObject();
    const int slotIndex = modeMeta->indexOfMethod(slot.constData());
    if (signalIndex < 0 || slotIndex < 0) {
        qDebug("BUFGUILayout: %s has no slot \"%s\"", modeMeta->className(), slot.constData());
        return false;
    }
    const QMetaMethod signalMethod = senderMeta->method(signalIndex);
    const QMetaMethod slotMethod = modeMeta->method(slotIndex);
    // indexOfMethod() also finds signals, which are refused here. A slot may take fewer arguments
    // than the signal: a slot without parameters fits triggered(bool), one taking a QString does
    // not.
    if (slotMethod.methodType() == QMetaMethod::Signal
        || !QMetaObject::checkConnectArgs(signalMethod, slotMethod)) {
        qDebug("BUFGUILayout: \"%s\" does not fit \"%s\"", slot.constData(), signalMethod.methodSignature().constData());
        return false;
    }
    return bool(QObject::connect(sender, signalMethod, m_app, slotMethod));
}

// Tells three cases apart: no value when the description gave no tip, an empty string when it
// asked for none, and otherwise the tip itself.
std::optional<QString> BUFGUILayout::descriptionToolTip(const QAction *action)
{
    const QVariant v = action ? action->property(kToolTipProperty) : QVariant();
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

bool BUFGUILayout::addAction(const BUFActionAttributes &item)
{
    QActionGroup *group = nullptr;
    // The group is sought with find() rather than actionGroup(), which would return a placeholder
    // for a missing name.
    if (!item.group.isEmpty())
        group = static_cast<QActionGroup *>(find(m_groups, item.group));
    // An item whose group is missing belongs to the main window, so it never
    // hangs on an object deleted at the end of the build.
    auto *action = group ? new QAction(group) : new QAction(window());
    if (group)
        group->addAction(action);
    action->setObjectName(item.name);

    const QPixmap icon(resourcePath(item.icon));
    action->setIcon(icon.isNull() ? QIcon() : QIcon(icon));
    QString text = item.menuText;
    // Underscores stand for spaces. Without a tip of its own, the action also loses its mnemonic
    // marker and uses the plain text as tip: "Zoom_&In" becomes "Zoom In" in both places, but
    // stays "Zoom &In" in the menu when a tip is given.
    text.replace(u'_', u' ');
    action->setText(text);
    if (!item.toolTip) {
        text.remove(u'&');
        action->setText(text);
        action->setToolTip(text);
    } else {
        action->setToolTip(*item.toolTip);
        action->setProperty(kToolTipProperty, *item.toolTip);
    }
    action->setStatusTip(item.statusTip);
    action->setWhatsThis(item.whatsThis);
    // These two names take the platform's standard zoom keys and ignore the accelerator in the
    // description.
    if (item.name == QLatin1String("V3D.MN.zoomInToolBarItem"))
        action->setShortcut(QKeySequence::ZoomIn);
    else if (item.name == QLatin1String("V3D.MN.zoomOutToolBarItem"))
        action->setShortcut(QKeySequence::ZoomOut);
    else if (!item.accel.isEmpty())
        action->setShortcut(QKeySequence(item.accel, QKeySequence::PortableText));
    action->setShortcutContext(Qt::ApplicationShortcut);
    // Checkable comes before checked so that the starting state applies to a toggle. Both precede
    // the connections below, so setting this action's starting state does not call its own toggle
    // slot.
    action->setCheckable(item.isToggle);
    action->setChecked(item.toggleStatus);

    if (!item.actSlot.isEmpty())
        connectToModeSlot(action, "triggered(bool)", item.actSlot);
    if (!item.toggleSlot.isEmpty())
        connectToModeSlot(action, "toggled(bool)", item.toggleSlot);
    add(m_actions, action);
    return true;
}

// The parent group only decides ownership: the new group is deleted with it, and its actions do
// not join the parent's. A missing parent leaves the main window as owner.
bool BUFGUILayout::addActionGroup(const QString &name, bool exclusive, const QString &selectionSlot,
                                  const QString &parentGroup)
{
    QActionGroup *parent = nullptr;
    if (!parentGroup.isEmpty())
        parent = static_cast<QActionGroup *>(find(m_groups, parentGroup));
    auto *group = parent ? new QActionGroup(parent) : new QActionGroup(window());
    group->setObjectName(name);
    group->setExclusive(exclusive);
    if (!selectionSlot.isEmpty())
        connectToModeSlot(group, "triggered(QAction*)", selectionSlot);
    add(m_groups, group);
    return true;
}

bool BUFGUILayout::addMenu(const QString &name, const QString &title, bool dynamic, bool clearBeforeRefresh)
{
    QMenu *menu = nullptr;
    if (dynamic) {
        auto *popup = new BUFDynamicPopupMenu(window(), clearBeforeRefresh);
        popup->setApplication(m_app);
        menu = popup;
    } else {
        menu = new QMenu(window());
    }
    menu->setObjectName(name);
    menu->setTitle(title);
    // Each new menu counts as top level until addSubMenu() nests it. The titles list runs parallel
    // to this one, so the two must be changed together.
    m_topMenus.append(menu);
    m_topTitles.append(title);
    add(m_menus, menu);
    return true;
}

bool BUFGUILayout::addToolBar(const QString &name, const QString &title, const QString &buttonStyle, bool rowBreak)
{
    auto *toolBar = new QToolBar;
    toolBar->setObjectName(name);
    toolBar->setWindowTitle(title);
    // The style name is compared without regard to case, and an unknown or empty one falls back to
    // icons only.
    if (buttonStyle.compare(QLatin1String("ToolButtonTextOnly"), Qt::CaseInsensitive) == 0)
        toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    else if (buttonStyle.compare(QLatin1String("ToolButtonTextBesideIcon"), Qt::CaseInsensitive) == 0)
        toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    else if (buttonStyle.compare(QLatin1String("ToolButtonTextUnderIcon"), Qt::CaseInsensitive) == 0)
        toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    else
        toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    BUFMainWindow *w = window();
    w->addToolBar(Qt::TopToolBarArea, toolBar);
    // The break comes after the bar just added, so it is the next toolbar that starts a new row.
    if (rowBreak)
        w->addToolBarBreak(Qt::TopToolBarArea);
    add(m_toolBars, toolBar);
    return true;
}

// Neither look-up returns null. If one of the names is missing, the entry is made with a
// placeholder and disappears when the build ends.
void BUFGUILayout::addActionToMenu(const QString &actionName, const QString &menuName)
{
    QMenu *m = menu(menuName);
    m->addAction(action(actionName));
}

void BUFGUILayout::addGroupToMenu(const QString &groupName, const QString &menuName)
{
    QMenu *m = menu(menuName);
    // Copies the group's present members, so actions that join the group later do not appear in
    // the menu.
    m->addActions(actionGroup(groupName)->actions());
}

// Walks the submenu's tree with an explicit stack. If A already holds B, adding A to B starts at
// A, reaches B and is refused; adding a menu to itself is refused at the first step. The seen set
// keeps a menu reachable by several paths from being walked again.
bool BUFGUILayout::createsCycle(QMenu *subMenu, QMenu *parentMenu) const
{
    // Refused when the parent already lies inside the submenu's tree.
    QList<QMenu *> pending{subMenu};
    QSet<QMenu *> seen;
    while (!pending.isEmpty()) {
        QMenu *m = pending.takeLast();
        if (m == parentMenu)
            return true;
        if (seen.contains(m))
            continue;
        seen.insert(m);
        for (QAction *a : m->actions()) {
            if (QMenu *child = a->menu<QMenu *>())
                pending.append(child);
        }
    }
    return false;
}

bool BUFGUILayout::addSubMenu(const QString &subMenuName, const QString &parentMenuName)
{
    QMenu *child = menu(subMenuName);
    QMenu *parent = menu(parentMenuName);
    if (createsCycle(child, parent)) {
        qDebug("BUFGUILayout: menu \"%s\" cannot hold itself", qPrintable(subMenuName));
        return false;
    }
    const qsizetype top = m_topMenus.indexOf(child);
    if (top >= 0) {
        // A menu shares one entry wherever it appears, so the title only
        // changes while it is still a top-level menu.
        child->setTitle(m_topTitles.at(top));
        m_topMenus.removeAt(top);
        m_topTitles.removeAt(top);
    }
    parent->addMenu(child);
    return true;
}

void BUFGUILayout::addMenuSeparator(const QString &menuName)
{
    menu(menuName)->addSeparator();
}

// Call this after the action is on the toolbar, because widgetForAction() has no button to return
// before that.
void BUFGUILayout::guardToolTip(QToolBar *toolBar, QAction *action)
{
    const std::optional<QString> tip = descriptionToolTip(action);
    if (!tip || !tip->isEmpty())
        return;
    // Qt derives a tip from the text when the tip is empty; the description
    // asked for none, so the button shows none.
    if (QWidget *button = toolBar->widgetForAction(action))
        button->installEventFilter(this);
}

bool BUFGUILayout::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // A tool button lists its default action among its actions, which is how the filter gets
        // from the button back to the description's tip. Returning true swallows the event, so no
        // tip appears.
        const QList<QAction *> acts = widget ? widget->actions() : QList<QAction *>();
        for (QAction *a : acts) {
            const std::optional<QString> tip = descriptionToolTip(a);
            if (tip && tip->isEmpty())
                return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void BUFGUILayout::addActionToToolBar(const QString &actionName, const QString &toolBarName)
{
    QToolBar *t = toolBar(toolBarName);
    QAction *a = action(actionName);
    t->addAction(a);
    guardToolTip(t, a);
}

void BUFGUILayout::addGroupToToolBar(const QString &groupName, const QString &toolBarName)
{
    QToolBar *t = toolBar(toolBarName);
    for (QAction *a : actionGroup(groupName)->actions()) {
        t->addAction(a);
        guardToolTip(t, a);
    }
}

void BUFGUILayout::addToolBarSeparator(const QString &toolBarName)
{
    toolBar(toolBarName)->addSeparator();
}

bool BUFGUILayout::addPage(int kind, const QString &name, const QString &label, const QString &icon)
{
    // Clearing first ends the previous page, so after a refused page the box and widget calls that
    // follow fail instead of landing in the page before it.
    m_containers.clear();
    if (kind < 0 || kind > 5)
        return false;
    // Kind 5 is the workspace, of which there is only one; kinds 0 to 4 select a collapsible
    // region.
    if (kind == 5 && m_workspace)
        return false;
    auto *box = new BUFSimpleBox1(nullptr, name);
    if (kind == 5) {
        setWorkspace(box);
    } else {
        BUFCollapsibleRegion *region = window()->collapsibleRegion(kind);
        region->addPage(box, label, QPixmap(resourcePath(icon)));
        m_pages[kind].append(box);
    }
    m_containers.prepend(box);
    return true;
}

QWidget *BUFGUILayout::currentContainer() const
{
    return m_containers.isEmpty() ? nullptr : m_containers.first().data();
}

// Nests a new box in the current container and makes it current until popContainer(). It returns
// false and pushes nothing when no page is open, so a caller should pop only after a successful
// push.
bool BUFGUILayout::pushVBox(bool useSplitter)
{
    QWidget *current = currentContainer();
    if (!current)
        return false;
    QWidget *box = useSplitter ? static_cast<QWidget *>(new QSplitter(Qt::Vertical, current))
                               : new BUFAutoBox(Qt::Vertical, current);
    m_containers.prepend(box);
    return true;
}

bool BUFGUILayout::pushHBox(bool useSplitter)
{
    QWidget *current = currentContainer();
    if (!current)
        return false;
    QWidget *box = useSplitter ? static_cast<QWidget *>(new QSplitter(Qt::Horizontal, current))
                               : new BUFAutoBox(Qt::Horizontal, current);
    m_containers.prepend(box);
    return true;
}

void BUFGUILayout::popContainer()
{
    if (!m_containers.isEmpty())
        m_containers.removeFirst();
}

bool BUFGUILayout::addWidget(const QString &name)
{
    QWidget *container = currentContainer();
    if (!container || !m_app)
        return false;
    // The mode supplies the widget and receives the container to build it in; null means it has
    // none of that name, and nothing is registered.
    QWidget *w = m_app->fetchWidget(name, container);
    if (!w)
        return false;
    w->setObjectName(name);
    add(m_widgets, w);
    return true;
}

void BUFGUILayout::insertMenusIntoMenuBar()
{
    m_containers.clear();
    QMenuBar *bar = window()->mainMenuBar();
    for (qsizetype i = 0; i < m_topMenus.size(); ++i) {
        QMenu *m = m_topMenus.at(i);
        if (!m)
            continue;
        m->setTitle(m_topTitles.at(i));
        const QList<QAction *> present = bar->actions();
        // The bar's entries are read again on each pass because every insertion shifts them. With
        // File and Help present and new menus A and B, A goes before File, then B at position 1
        // also goes before File, giving A, B, File, Help. Past the end, a null position appends.
        QAction *before = i < present.size() ? present.at(i) : nullptr;
        m_menuBarEntries.append(bar->insertMenu(before, m));
    }
    m_topMenus.clear();
    m_topTitles.clear();
    // Deleting a placeholder also removes the menu and toolbar entries that
    // were made for it.
    const QList<QPointer<QObject>> made = std::exchange(m_buildPlaceholders, {});
    for (const QPointer<QObject> &p : made)
        delete p.data();
    // From here on a failed look-up gives a lasting placeholder that is reused for the same kind
    // and name.
    m_building = false;
}
