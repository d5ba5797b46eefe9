/*
 * Keeps the lines drawn between two elements, and groups of such lines of which one is shown at a
 * time. A line resolves its ends from its component and walks outward through the enclosing
 * hierarchies to find what stands for each end in a given view. Group and line point at each
 * other: adding sets the line's pointer, removal and the group's end clear it, and a dying line
 * takes itself out of its group. The group's menu has one action per list position, and that index
 * leads a click back to the line to show.
 */
#include "Visualizer/Scene/SLinkObject.h"

#include "Framework/BUFGUILayout.h"
#include "Framework/BUFMainWindow.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SAbstractLink.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QAction>
#include <QMenu>
#include <QSet>

// The ends are held by guarded pointers that turn null when an element is destroyed; the ids are
// copied here and stay, with 0 for an end that was not given.
SLinkObject::SLinkObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                         const QColor &color, bool visible, int kind, int resourceKind, int layer,
                         SAbstractPoint *first, SAbstractPoint *second, int lineWidth, int stippleFactor,
                         quint16 stipplePattern, uchar lineFlag, SComponentKind linkType)
    : S3DObject(position, orientation, scale, color, visible, kind, QString(), resourceKind),
      m_linkNumber(layer),
      m_first(first),
      m_second(second),
      m_firstId(first ? first->id() : 0),
      m_secondId(second ? second->id() : 0),
      m_lineWidth(unsigned(lineWidth)),
      m_stippleFactor(stippleFactor),
      m_linkType(linkType),
      m_stipplePattern(stipplePattern),
      m_lineFlag(lineFlag)
{
    markAsLinkObject();
    setLifetime(-1);
}

SAbstractPoint *SLinkObject::sourceNode() const
{
    return m_first.data();
}

SAbstractPoint *SLinkObject::destinationNode() const
{
    return m_second.data();
}

SLinkObject::~SLinkObject()
{
    // The guarded pointers in the group still name this object at this point, as QObject clears
    // them only in its own destructor, so the group can find the entry and show a neighbour.
    if (m_group)
        m_group->removeLinkObject(this);
    // What remains of the object is no line: cast must not hand the
    // destroyed part out to whatever the base destructors reach.
    unmarkLinkObject();
}

// Reads the first two words and ignores the rest: "Width 3" sets the width to 3. Numbers are
// decimal, and one too large for its field also reads as 0, as with "Pattern 65536".
bool SLinkObject::setAttribute(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() < 2)
        return false;
    const QString &word = parts.at(0);
    const QString &value = parts.at(1);
    // A value that is not a number reads as 0, as the senders expect.
    if (word == QLatin1String("Width"))
        m_lineWidth = value.toUInt();
    else if (word == QLatin1String("Factor"))
        m_stippleFactor = value.toInt();
    else if (word == QLatin1String("Pattern"))
        m_stipplePattern = value.toUShort();
    else
        return false;
    return true;
}

void SLinkObject::setGroup(SLinkObjectGroup *group)
{
    m_group = group;
}

// Follows hierarchy() outward until an element lies directly in the wanted hierarchy. For an end
// in C, with C in B and B in A, asking for A passes the end and C and returns B.
SAbstractPoint *SLinkObject::visibleIn(SAbstractPoint *end, SHierarchy *hierarchy)
{
    if (!end || !hierarchy)
        return nullptr;
    if (end->hierarchy() == hierarchy)
        return end;
    S3DVisualizerScenario *scenario = hierarchy->scenario();
    if (scenario && scenario->guiStates() && !scenario->guiStates()->showHierarchyDisplay())
        return end;
    // Outward through the enclosing hierarchies; the set stops a damaged
    // nesting that loops.
    QSet<SAbstractPoint *> seen;
    SAbstractPoint *element = end;
    while (element && !seen.contains(element)) {
        seen.insert(element);
        SHierarchy *own = element->hierarchy();
        if (own == hierarchy)
            return element;
        if (!own || !own->parentHierarchy())
            return nullptr;
        element = own;
    }
    return nullptr;
}

// The component decides: a point is both ends itself, a link gives the ends it has now, and
// without either the ends from construction serve. A link end that is no point comes back null.
void SLinkObject::startElements(SAbstractPoint *&source, SAbstractPoint *&destination) const
{
    SAbstractComponent *component = this->component();
    if (auto *point = qobject_cast<SAbstractPoint *>(component)) {
        source = destination = point;
    } else if (auto *link = qobject_cast<SAbstractLink *>(component)) {
        source = qobject_cast<SAbstractPoint *>(link->source());
        destination = qobject_cast<SAbstractPoint *>(link->destination());
    } else {
        source = sourceNode();
        destination = destinationNode();
    }
}

SAbstractPoint *SLinkObject::startElement(bool source) const
{
    SAbstractPoint *ends[2];
    startElements(ends[0], ends[1]);
    return source ? ends[0] : ends[1];
}

SAbstractPoint *SLinkObject::sourceVisibleIn(SHierarchy *hierarchy) const
{
    return visibleIn(startElement(true), hierarchy);
}

SAbstractPoint *SLinkObject::destinationVisibleIn(SHierarchy *hierarchy) const
{
    if (m_rubberBand)
        return nullptr;
    return visibleIn(startElement(false), hierarchy);
}

// Resolves the ends once; the two single calls would each look up both.
void SLinkObject::visibleEnds(SHierarchy *hierarchy, SAbstractPoint *&first, SAbstractPoint *&second) const
{
    SAbstractPoint *a = nullptr;
    SAbstractPoint *b = nullptr;
    startElements(a, b);
    first = visibleIn(a, hierarchy);
    second = m_rubberBand ? nullptr : visibleIn(b, hierarchy);
}

// ---- groups ----

SLinkObjectGroup::SLinkObjectGroup(S3DScene *scene, QObject *parent)
    : QObject(parent),
      m_scene(scene)
{
}

// A line may have been added to another group since, and then its pointer names that group and
// must stay.
SLinkObjectGroup::~SLinkObjectGroup()
{
    for (const QPointer<SLinkObject> &object : std::as_const(m_links))
        if (object && object->group() == this)
            object->setGroup(nullptr);
    // The actions live under the main window; they go with the group so that
    // a scene's rebuilds do not leave them behind.
    for (const QPointer<QAction> &action : std::as_const(m_actions))
        delete action.data();
}

// A destroyed line can leave a null here, so positions match m_links and callers must check each
// entry.
QList<SLinkObject *> SLinkObjectGroup::links() const
{
    QList<SLinkObject *> out;
    out.reserve(m_links.size());
    for (const QPointer<SLinkObject> &object : m_links)
        out.append(object.data());
    return out;
}

// An element without a scenario or display states counts as shown, a line without an element does
// not.
bool SLinkObjectGroup::isLinkTypeShown(const SLinkObject *object)
{
    if (!object)
        return false;
    SAbstractComponent *element = object->component();
    if (!element)
        return false;
    S3DVisualizerScenario *scenario = element->owningScenario();
    if (!scenario || !scenario->guiStates())
        return true;
    return scenario->guiStates()->showLinkType(element->type());
}

// The newest line of a shown kind takes over from the one shown before. A line of a hidden kind is
// only listed, and its visibility is left as it is.
void SLinkObjectGroup::addLinkObject(SLinkObject *object)
{
    if (!object)
        return;
    m_links.append(object);
    object->setGroup(this);
    if (!isLinkTypeShown(object))
        return;
    if (m_shown && m_shown.data() != object)
        m_shown->setVisible(false);
    m_shown = object;
}

void SLinkObjectGroup::removeLinkObject(SLinkObject *object)
{
    if (!object)
        return;
    if (object->group() == this)
        object->setGroup(nullptr);
    object->setVisible(false);
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_links.size(); ++i) {
        if (m_links.at(i).data() == object) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return;
    m_links.remove(at);
    if (m_shown.data() != object)
        return;
    // The line that moved into the freed place follows, else the one before it: from A, B, C
    // removing B shows C, and removing C shows B. An emptied list leaves none shown.
    SLinkObject *next = nullptr;
    if (at < m_links.size())
        next = m_links.at(at).data();
    else if (at > 0)
        next = m_links.at(at - 1).data();
    m_shown = next;
    if (next)
        next->setVisible(true);
}

void SLinkObjectGroup::setShownLink(SLinkObject *object)
{
    if (!object || m_shown.data() == object)
        return;
    // A line outside the list is refused, since removeLinkObject could not take it back out of
    // m_shown.
    bool listed = false;
    for (const QPointer<SLinkObject> &each : std::as_const(m_links))
        listed = listed || each.data() == object;
    if (!listed)
        return;
    bool selected = false;
    if (SLinkObject *old = m_shown.data()) {
        // The selection passes to the new line, so a selected link stays selected when another
        // takes its place.
        selected = old->isSelected();
        old->setVisible(false);
        old->setSelected(false);
    }
    m_shown = object;
    object->setVisible(true);
    object->setSelected(selected);
    repaintEnds(object);
}

// Scenes are gathered first and without duplicates, so two ends in one scene cause a single
// update. Ends whose hierarchy has no split view are passed over.
void SLinkObjectGroup::repaintEnds(SLinkObject *object)
{
    QList<S3DScene *> scenes;
    for (SAbstractPoint *end : {object->sourceNode(), object->destinationNode()}) {
        SHierarchy *hierarchy = end ? end->hierarchy() : nullptr;
        if (!hierarchy || !hierarchy->splitView())
            continue;
        S3DScene *scene = hierarchy->scene();
        if (scene && !scenes.contains(scene))
            scenes.append(scene);
    }
    for (S3DScene *scene : std::as_const(scenes))
        scene->updateViews();
}

void SLinkObjectGroup::ensureShownKind()
{
    if (m_shown && isLinkTypeShown(m_shown.data()))
        return;
    for (const QPointer<SLinkObject> &object : std::as_const(m_links)) {
        if (object && isLinkTypeShown(object.data())) {
            setShownLink(object.data());
            return;
        }
    }
}

// An application reads like "web { 3, 7 }": name, source id, destination id.
QString SLinkObjectGroup::entryText(const SLinkObject *object)
{
    SAbstractComponent *element = object ? object->component() : nullptr;
    if (!element)
        return QString();
    switch (element->type()) {
    case SComponentKind::Application: {
        auto *link = qobject_cast<SAbstractLink *>(element);
        const QString name = qobject_cast<SApplicationLink *>(element)
                                 ? static_cast<SApplicationLink *>(element)->applicationName()
                                 : element->name();
        return QStringLiteral("%1 { %2, %3 }")
            .arg(name)
            .arg(link ? link->sourceId() : 0)
            .arg(link ? link->destinationId() : 0);
    }
    case SComponentKind::BgpLink:
        return QStringLiteral("BGP link");
    case SComponentKind::Link:
        return QStringLiteral("Link: %1").arg(linkNetworkAddressText(qobject_cast<SLink3D *>(element)));
    default:
        return QStringLiteral("Link: %1").arg(QString());
    }
}

QMenu *SLinkObjectGroup::buildContextMenu()
{
    auto *menu = new QMenu(QStringLiteral("Links and Applications"));
    BUFMainWindow *window = BUFMainWindow::existingInstance();
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    BUFGUILayout *layout = app ? app->guiLayout() : nullptr;
    for (qsizetype i = 0; i < m_links.size(); ++i) {
        SLinkObject *object = m_links.at(i).data();
        // Skipped lines keep their position, so the index stored in each action stays that of
        // m_links.
        if (!object || !object->component())
            continue;
        const QString text = entryText(object);
        if (i >= m_actions.size())
            m_actions.resize(i + 1);
        QAction *action = m_actions.at(i).data();
        // Null for a new position, and also when the window that owned the action has been
        // destroyed.
        if (!action) {
            action = new QAction(window ? static_cast<QObject *>(window) : static_cast<QObject *>(this));
            action->setCheckable(true);
            action->setStatusTip(QStringLiteral("Applications and links"));
            action->setData(int(i));
            connect(action, &QAction::triggered, this, &SLinkObjectGroup::slotActivateLink);
            if (layout)
                layout->registerAction(action);
            m_actions[i] = action;
        }
        action->setObjectName(text);
        action->setText(text);
        action->setChecked(object == m_shown.data());
        action->setEnabled(isLinkTypeShown(object));
        // QMenu does not own an added action, so deleting the menu leaves it for the next one.
        menu->addAction(action);
    }
    return menu;
}

void SLinkObjectGroup::slotActivateLink()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    bool ok = false;
    // The list may have become shorter since the menu was built, hence the range check; a line
    // gone in between is null, which setShownLink ignores.
    const int i = action->data().toInt(&ok);
    if (!ok || i < 0 || i >= m_links.size())
        return;
    setShownLink(m_links.at(i).data());
}
