#include "Framework/BUFGUILayout.h"

#include "Framework/BUFApplication.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUIFramework.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

BUFCollapsibleState::BUFCollapsibleState(BUFGUILayout *layout)
    : m_layout(layout)
{
}

QWidget *BUFCollapsibleState::currentPage(int region) const
{
    return valid(region) ? m_pages[region].data() : nullptr;
}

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

BUFGUILayout::BUFGUILayout(BUFApplication *app)
    : m_app(app)
    , m_state(std::make_unique<BUFCollapsibleState>(this))
{
}

BUFGUILayout::~BUFGUILayout()
{
    qDeleteAll(m_placeholders);
}

template<typename T>
T *BUFGUILayout::find(QList<QPointer<T>> &list, const QString &name)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        T *object = list.at(i);
        if (object && object->objectName() == name) {
            list.move(i, 0);
            return object;
        }
    }
    return nullptr;
}

template<typename T>
T *BUFGUILayout::placeholder(const QString &name)
{
    // One invisible placeholder per kind and name: repeated misses must not
    // grow memory. The objects carry no object name so later look-ups of
    // the real lists never confuse them with built objects.
    const QString key = QLatin1String(T::staticMetaObject.className()) + u'/' + name;
    for (const QPointer<QObject> &p : std::as_const(m_placeholders)) {
        if (p && p->property("bufPlaceholderKey").toString() == key)
            return static_cast<T *>(p.data());
    }
    qDebug("BUFGUILayout: no %s named \"%s\"", T::staticMetaObject.className(), qPrintable(name));
    T *object = nullptr;
    if constexpr (std::is_same_v<T, QAction> || std::is_same_v<T, QActionGroup>) {
        object = new T(nullptr);
    } else {
        object = new T();
        object->hide();
    }
    object->setProperty("bufPlaceholderKey", key);
    m_placeholders.append(object);
    return object;
}

QAction *BUFGUILayout::action(const QString &name)
{
    if (QAction *a = find(m_actions, name))
        return a;
    return placeholder<QAction>(name);
}

QActionGroup *BUFGUILayout::actionGroup(const QString &name)
{
    if (QActionGroup *g = find(m_groups, name))
        return g;
    return placeholder<QActionGroup>(name);
}

QMenu *BUFGUILayout::menu(const QString &name)
{
    if (QMenu *m = find(m_menus, name))
        return m;
    return placeholder<QMenu>(name);
}

QToolBar *BUFGUILayout::toolBar(const QString &name)
{
    if (QToolBar *t = find(m_toolBars, name))
        return t;
    return placeholder<QToolBar>(name);
}

QWidget *BUFGUILayout::widget(const QString &name)
{
    if (QWidget *w = find(m_widgets, name))
        return w;
    return placeholder<QWidget>(name);
}

template<typename T>
static QList<T *> alive(const QList<QPointer<T>> &list)
{
    QList<T *> out;
    out.reserve(list.size());
    for (const QPointer<T> &p : list) {
        if (p)
            out.append(p.data());
    }
    return out;
}

QList<QAction *> BUFGUILayout::actions() const { return alive(m_actions); }
QList<QActionGroup *> BUFGUILayout::actionGroups() const { return alive(m_groups); }
QList<QMenu *> BUFGUILayout::menus() const { return alive(m_menus); }
QList<QToolBar *> BUFGUILayout::toolBars() const { return alive(m_toolBars); }
QList<QWidget *> BUFGUILayout::widgets() const { return alive(m_widgets); }
QList<QAction *> BUFGUILayout::menuBarEntries() const { return alive(m_menuBarEntries); }

QList<QWidget *> BUFGUILayout::collapsiblePages(int region) const
{
    if (region < 0 || region >= BUFRegion::Count)
        return {};
    return alive(m_pages[region]);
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

void BUFGUILayout::registerAction(QAction *action) { m_actions.append(action); }
void BUFGUILayout::registerActionGroup(QActionGroup *group) { m_groups.append(group); }
void BUFGUILayout::registerMenu(QMenu *menu) { m_menus.append(menu); }
void BUFGUILayout::registerToolBar(QToolBar *toolBar) { m_toolBars.append(toolBar); }
void BUFGUILayout::registerWidget(QWidget *widget) { m_widgets.append(widget); }
void BUFGUILayout::registerMenuBarEntry(QAction *entry) { m_menuBarEntries.append(entry); }

void BUFGUILayout::registerPage(int region, QWidget *page)
{
    if (region >= 0 && region < BUFRegion::Count)
        m_pages[region].append(page);
}

void BUFGUILayout::setWorkspace(QWidget *workspace)
{
    m_workspace = workspace;
    if (BUFMainWindow *window = BUFUIFramework::instance()->mainWindow())
        window->addWorkspace(workspace);
}

QWidget *BUFGUILayout::createDefaultWorkspace()
{
    if (m_workspace)
        return m_workspace;
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("DefaultWorkspace"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(2, 2, 2, 2);
    setWorkspace(box);
    return box;
}
