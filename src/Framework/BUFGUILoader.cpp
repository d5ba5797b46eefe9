/*
 * Walks a GUI description's DOM tree once and turns the elements it recognises into build calls on
 * the layout. The walk runs between beginBuild and insertMenusIntoMenuBar, with progress signals
 * sent through the application if there is one. Names of groups, menus and toolbars are remembered
 * as they are declared, and later elements are told apart by whether their tag matches one of
 * them, so declarations must come before use. Boxes work as a stack: the reader of a box also
 * closes it.
 */
#include "Framework/BUFGUILoader.h"

#include "Framework/BUFApplication.h"
#include "Framework/BUFGUILayout.h"

#include <QtXml/QDomElement>

namespace {
// Menu content, item groups and boxes nest; deeper nesting than any real
// description is skipped so hostile input cannot exhaust the stack.
constexpr int kMaxDepth = 32;

// An absent attribute reads as an empty string and so counts as off, as do 0 and false in any
// letter case. Other text counts as on, even "no" or "off".
bool isFlag(const QString &text)
{
    return !(text.isEmpty() || text == QLatin1String("0") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

// The numbers are those of BUFRegion::Index. A missing or unknown alignment, or one in another
// letter case such as "Left", falls to 0, the lleft region.
int regionOf(const QString &alignment)
{
    if (alignment == QLatin1String("left"))
        return 1;
    if (alignment == QLatin1String("top"))
        return 2;
    if (alignment == QLatin1String("right"))
        return 3;
    if (alignment == QLatin1String("bottom"))
        return 4;
    return 0;
}

class Loader
{
public:
    explicit Loader(BUFGUILayout *layout)
        : m_layout(layout)
        , m_app(layout->application())
    {
    }

    void run(const QDomDocument &document);

private:
    void message(const QString &text)
    {
        if (m_app)
            emit m_app->loadProgressMessage(text);
    }
    void progress(int value)
    {
        if (m_app)
            emit m_app->loadProgressPercentage(value);
    }
    void clearNames()
    {
        m_groups.clear();
        m_menus.clear();
        m_toolBars.clear();
    }

    void readActions(const QDomElement &actions);
    void readItemGroup(const QDomElement &group, int depth);
    void readItem(const QDomElement &item, const QString &group);
    void readMenuContent(const QDomElement &menu, const QString &menuName, int depth);
    void readToolBarContent(const QDomElement &toolBar);
    void readWorkspace(const QDomElement &workspace);
    void readCollapsible(const QDomElement &collapsible, int region);
    void readPageContent(const QDomElement &page);
    void readBox(const QDomElement &box, int depth);
    bool pushBox(const QDomElement &box);

    BUFGUILayout *m_layout;
    BUFApplication *m_app;
    // Tags are looked up in these lists and not in the layout, whose look-ups answer an unknown
    // name with a placeholder instead of a miss.
    QStringList m_groups;
    QStringList m_menus;
    QStringList m_toolBars;
};

void Loader::run(const QDomDocument &document)
{
    clearNames();
    m_layout->beginBuild();
    int counter = 0;
    const QDomElement root = document.documentElement();
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.isElement()) {
            const QDomElement e = node.toElement();
            const QString tag = e.tagName();
            if (tag == QLatin1String("actions")) {
                message(QStringLiteral("Loading actions"));
                readActions(e);
            } else if (tag == QLatin1String("workspace")) {
                message(QStringLiteral("Loading workspace"));
                readWorkspace(e);
            } else if (tag == QLatin1String("collapsible")) {
                const QString alignment = e.attribute(QStringLiteral("alignment"));
                message(QLatin1String("Loading ") + alignment + QLatin1String(" collapsible pane"));
                readCollapsible(e, regionOf(alignment));
            }
        }
        progress(counter);
        counter += 17;
    }
    clearNames();
    // Has to follow the whole walk: it ends the build and deletes the placeholders that stood in
    // for names met during it.
    m_layout->insertMenusIntoMenuBar();
    progress(100);
}

// Handles declarations and content in one pass. After a menu element named "file", a later element
// whose tag is "file" fills that menu; if it came first it would match no list and be skipped. The
// fixed tags are tested first, so a menu called "item" could not be filled this way.
void Loader::readActions(const QDomElement &actions)
{
    const QString parentGroup = actions.attribute(QStringLiteral("name"));
    for (QDomElement e = actions.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("itemGroup")) {
            const QString name = e.attribute(QStringLiteral("name"));
            m_groups.append(name);
            // A top-level group takes its selection slot from menuText with underscores turned
            // into spaces, so "open_file" becomes "open file"; a nested group passes its own name
            // instead.
            QString slot = e.attribute(QStringLiteral("menuText"));
            slot.replace(u'_', u' ');
            m_layout->addActionGroup(name, isFlag(e.attribute(QStringLiteral("isExclusive"))), slot, parentGroup);
            readItemGroup(e, 1);
        } else if (tag == QLatin1String("item")) {
            readItem(e, parentGroup);
        } else if (tag == QLatin1String("menu")) {
            const QString name = e.attribute(QStringLiteral("name"));
            m_menus.append(name);
            // Clearing is on unless the attribute is there and reads as off. Present but empty
            // therefore means off, unlike absent.
            const bool clear = !e.hasAttribute(QStringLiteral("clearDynamicMenu"))
                               || isFlag(e.attribute(QStringLiteral("clearDynamicMenu")));
            m_layout->addMenu(name, e.attribute(QStringLiteral("label")),
                              isFlag(e.attribute(QStringLiteral("isDynamic"))), clear);
        } else if (tag == QLatin1String("toolbar")) {
            const QString name = e.attribute(QStringLiteral("name"));
            m_toolBars.append(name);
            m_layout->addToolBar(name, e.attribute(QStringLiteral("title")),
                                 e.attribute(QStringLiteral("toolButtonStyle")),
                                 isFlag(e.attribute(QStringLiteral("isExclusiveToolBar"))));
        } else if (m_menus.contains(tag)) {
            readMenuContent(e, tag, 1);
        } else if (m_toolBars.contains(tag)) {
            readToolBarContent(e);
        }
    }
}

void Loader::readItemGroup(const QDomElement &group, int depth)
{
    // The caller registered the group itself before this check, so past the limit the group exists
    // but its content is not read.
    if (depth > kMaxDepth)
        return;
    const QString groupName = group.attribute(QStringLiteral("name"));
    for (QDomElement e = group.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("itemGroup")) {
            const QString name = e.attribute(QStringLiteral("name"));
            m_groups.append(name);
            m_layout->addActionGroup(name, isFlag(e.attribute(QStringLiteral("isExclusive"))), name, groupName);
            readItemGroup(e, depth + 1);
        } else if (e.tagName() == QLatin1String("item")) {
            readItem(e, groupName);
        }
    }
}

void Loader::readItem(const QDomElement &e, const QString &group)
{
    BUFActionAttributes item;
    item.name = e.attribute(QStringLiteral("name"));
    item.group = group;
    item.actSlot = e.attribute(QStringLiteral("actSlot"));
    item.toggleSlot = e.attribute(QStringLiteral("toggleSlot"));
    item.icon = e.attribute(QStringLiteral("icon"));
    item.menuText = e.attribute(QStringLiteral("menuText"));
    // Left unset when the attribute is missing, because an empty tool tip is a request of its own.
    if (e.hasAttribute(QStringLiteral("toolTip")))
        item.toolTip = e.attribute(QStringLiteral("toolTip"));
    item.statusTip = e.attribute(QStringLiteral("statusTip"));
    item.whatsThis = e.attribute(QStringLiteral("whatsThis"));
    item.accel = e.attribute(QStringLiteral("accel"));
    item.isToggle = isFlag(e.attribute(QStringLiteral("isToggle")));
    item.toggleStatus = isFlag(e.attribute(QStringLiteral("toggleStatus")));
    m_layout->addAction(item);
}

// Fills one menu, calling itself for submenus. The order of the tests settles clashes: an element
// with children is taken as a submenu even if its tag names a group, then groups win over menus,
// and a tag that matches nothing is passed on as an action name.
void Loader::readMenuContent(const QDomElement &menu, const QString &menuName, int depth)
{
    if (depth > kMaxDepth)
        return;
    for (QDomElement e = menu.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (e.hasChildNodes()) {
            if (m_layout->addSubMenu(tag, menuName))
                readMenuContent(e, tag, depth + 1);
        } else if (m_groups.contains(tag)) {
            m_layout->addGroupToMenu(tag, menuName);
        } else if (m_menus.contains(tag)) {
            m_layout->addSubMenu(tag, menuName);
        } else if (tag == QLatin1String("separator")) {
            m_layout->addMenuSeparator(menuName);
        } else {
            m_layout->addActionToMenu(tag, menuName);
        }
    }
}

// Toolbars are flat: children of an entry are ignored, and a menu's name is passed on like an
// action name.
void Loader::readToolBarContent(const QDomElement &toolBar)
{
    const QString toolBarName = toolBar.tagName();
    for (QDomElement e = toolBar.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (m_groups.contains(tag))
            m_layout->addGroupToToolBar(tag, toolBarName);
        else if (tag == QLatin1String("separator"))
            m_layout->addToolBarSeparator(toolBarName);
        else
            m_layout->addActionToToolBar(tag, toolBarName);
    }
}

// True tells the caller to run readBox, whose last step closes the container opened here. Other
// tags open nothing and must not be followed by a pop.
bool Loader::pushBox(const QDomElement &box)
{
    const bool splitter = isFlag(box.attribute(QStringLiteral("useSplitter")));
    if (box.tagName() == QLatin1String("vbox"))
        return m_layout->pushVBox(splitter);
    if (box.tagName() == QLatin1String("hbox"))
        return m_layout->pushHBox(splitter);
    return false;
}

void Loader::readWorkspace(const QDomElement &workspace)
{
    // A second workspace has no effect: nothing inside it is read.
    if (!m_layout->addPage(5, QString(), QString(), QString())) {
        m_layout->popContainer();
        return;
    }
    for (QDomElement e = workspace.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // A widget element placed directly in the workspace is passed over; widgets are read
        // inside a box.
        if (pushBox(e))
            readBox(e, 1);
    }
    m_layout->popContainer();
}

// Each child element becomes a page request for the region, whatever its tag is.
void Loader::readCollapsible(const QDomElement &collapsible, int region)
{
    for (QDomElement e = collapsible.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        m_layout->addPage(region, e.attribute(QStringLiteral("name")), e.attribute(QStringLiteral("label")),
                          e.attribute(QStringLiteral("icon")));
        readPageContent(e);
    }
    m_layout->popContainer();
}

void Loader::readPageContent(const QDomElement &page)
{
    for (QDomElement e = page.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (pushBox(e))
            readBox(e, 1);
    }
    m_layout->popContainer();
}

void Loader::readBox(const QDomElement &box, int depth)
{
    if (depth <= kMaxDepth) {
        for (QDomElement e = box.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            // The child test comes first, so a box with no children opens no container, and a
            // widget element that has children is not added.
            if (e.hasChildNodes()) {
                if (pushBox(e))
                    readBox(e, depth + 1);
            } else if (e.tagName() == QLatin1String("widget")) {
                m_layout->addWidget(e.attribute(QStringLiteral("name")));
            }
        }
    }
    // Runs even past the depth limit, since the caller has already pushed this box. Leaving it
    // open would put later siblings inside it.
    m_layout->popContainer();
}
} // namespace

void buildGuiFromDescription(BUFGUILayout *layout, const QDomDocument &document)
{
    if (!layout)
        return;
    Loader(layout).run(document);
}

void buildGuiFromDescription(BUFApplication *app, const QDomDocument &document)
{
    // A null result of guiLayout is caught by the other overload.
    if (app)
        buildGuiFromDescription(app->guiLayout(), document);
}
