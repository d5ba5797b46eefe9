// Canvas presses and the canvas context menus: the press while designing
// places the armed palette item or opens the editing menu, the press during
// a run opens the node activation menu. Joining selected devices to subnets
// and placing new subnets live here too, since the menu and the subnet tools
// share them.

#include "Visualizer/Scene/S3DScene.h"

#include "Framework/BUFGUILayout.h"
#include "Framework/BUFMainWindow.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Views/S3DView.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SATM.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/App/SDesignerPanes.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Scene/SLinkObject.h"
#include "Visualizer/Elements/SModVariables.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QAction>
#include <QIcon>
#include <QMap>
#include <QMenu>
#include <QMouseEvent>
#include <QSet>

namespace {

// A function-local static is built on first use and handed out by reference, so setMenuRunner can
// replace the same runner that runMenu reads.
S3DScene::MenuRunner &menuRunner()
{
    static S3DScene::MenuRunner runner;
    return runner;
}

// Shows a menu through the installed runner, or through QMenu's own blocking exec when the runner
// is empty. Callers delete the menu as soon as this returns, so a runner must be finished with the
// menu by then.
void runMenu(QMenu *menu, const QPoint &globalPosition)
{
    if (menuRunner())
        menuRunner()(menu, globalPosition);
    else
        menu->exec(globalPosition);
}

// Null while no visualizer exists; namedAction and registerNamedAction both test for that.
BUFGUILayout *visualizerLayout()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->guiLayout() : nullptr;
}

// The visualizer's action of that name; without a visualizer one action per
// name made here, so that a menu never lacks an entry.
QAction *namedAction(const QString &name)
{
    if (BUFGUILayout *layout = visualizerLayout())
        return layout->action(name);
    // The map holds guarded pointers: if an action is destroyed together with its parent window,
    // its entry turns null and the next request makes a new action instead of returning a dangling
    // one.
    static QMap<QString, QPointer<QAction>> spare;
    QPointer<QAction> &action = spare[name];
    if (!action) {
        action = new QAction(BUFMainWindow::instance());
        action->setObjectName(name);
    }
    return action;
}

// A shared action must trigger only the slot of the menu that used it last.
template<typename Slot>
void connectOnly(QAction *action, S3DScene *scene, Slot slot)
{
    // The null receiver is a wildcard that cuts every connection of this signal, including those
    // made by other scenes' menus. Without it one click would run the slot once for each menu that
    // had offered the action before.
    QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
    QObject::connect(action, &QAction::triggered, scene, slot);
}

void setEntryTexts(QAction *action, const QString &text, const QString &tip)
{
    action->setText(text);
    action->setStatusTip(tip);
}

// The selection of every hierarchy of the scenario, each element once.
QList<SAbstractComponent *> scenarioSelection(S3DVisualizerScenario *scenario)
{
    // The same list goes into every scene's query, because its contents are what keeps an element
    // from being added twice. Hierarchies that are gone or have no scene are passed over.
    QList<SAbstractComponent *> out;
    if (!scenario)
        return out;
    // Each query skips the elements the list holds already.
    for (const QPointer<SHierarchy> &hierarchy : scenario->hierarchies())
        if (S3DScene *scene = hierarchy ? hierarchy->scene() : nullptr)
            scene->selectedComponents(out);
    return out;
}

SSplitViewWidget *splitViewOf(SHierarchy *hierarchy)
{
    return hierarchy ? qobject_cast<SSplitViewWidget *>(hierarchy->splitView()) : nullptr;
}

// Looks at the top-level window that contains the view, not at the view widget itself. A hierarchy
// without a view counts as not minimized.
bool isViewMinimized(SHierarchy *hierarchy)
{
    QWidget *view = hierarchy ? hierarchy->splitView() : nullptr;
    return view && view->window() && view->window()->isMinimized();
}

// Each link from application to window to table may be absent; the request is then dropped without
// effect.
void scheduleTableViewRefresh()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (S3DGui *gui = app ? app->gui() : nullptr)
        if (SSDCustomTabWidgetTableView *table = gui->tableView())
            table->scheduleRefresh();
}

// The height of the geostationary orbit above the equator in metres, 35786 km; placeSubnet
// converts it to local coordinates before use.
constexpr double kGeostationaryAltitude = 35786000.0;

} // namespace

// Applies to every scene, since the runner is shared by the whole program. Passing an empty runner
// brings back the normal exec.
void S3DScene::setMenuRunner(MenuRunner runner)
{
    menuRunner() = std::move(runner);
}

// Hands the action back through the reference parameter. Only the object name is set here; text,
// status tip and slot are left to the caller, which must set them each time because another menu
// may have changed them since.
void S3DScene::registerNamedAction(QAction *&action, const QString &name)
{
    // One action per name for the whole program: every menu built later
    // takes the same one instead of growing the layout's list.
    static QMap<QString, QPointer<QAction>> made;
    QPointer<QAction> &kept = made[name];
    // True on the first request for a name and again after the kept action was destroyed.
    // Registration with the layout happens only here, so repeated menus do not register the same
    // action twice.
    if (!kept) {
        kept = new QAction(BUFMainWindow::instance());
        kept->setObjectName(name);
        if (BUFGUILayout *layout = visualizerLayout())
            layout->registerAction(kept);
    }
    action = kept.data();
}

// ---- the press while designing ----

void S3DScene::buildContextMenu(const SVector3 &point, QMouseEvent *event, SAbstractComponent *element)
{
    // Entry point for a press while designing. A left press places the armed item; any other
    // button, or no event at all, ends a polygon or a move in progress or else opens the editing
    // menu.
    recordViewEntry(QStringLiteral("buildContextMenu"), point, event, element);
    SGuiStates *states = guiStates();
    SHierarchy *hierarchy = m_hierarchy.data();
    if (!states || !hierarchy)
        return;
    // Stored before the menu is built, because the Paste entry runs later and has no position of
    // its own. createEditingMenu sets m_pasteAtPosition when this point may be used.
    m_pastePosition = point;
    const bool left = event && event->button() == Qt::LeftButton;
    if (left) {
        if (states->runMode() != 1 || !states->isPlacingComponent())
            return;
        // A false result means that the press fell outside the hierarchy or that something needed
        // was absent, so the table and the status message are left as they were.
        if (!placeArmedElement(point, element))
            return;
        finishCanvasPress();
        return;
    }

    // With nothing under the cursor the first selected element stands in, so a press on empty
    // canvas still offers the entries for the selection. The separate flag remembers that the
    // canvas was empty, which is what allows Paste.
    SAbstractComponent *chosen = element;
    bool onEmptyCanvas = false;
    if (!chosen) {
        const QList<SAbstractComponent *> selected = selectedComponentList();
        chosen = selected.isEmpty() ? nullptr : selected.first();
        onEmptyCanvas = true;
    }
    // While a weather polygon or a waypoint track is being drawn, this press closes the polygon or
    // cancels the move, and no menu appears.
    if (m_drawingPolygon) {
        finishPolygon();
    } else if (m_movingPoint) {
        cancelMove();
    } else {
        // An entry's slot may do a lot while the menu is open. The guarded pointer turns null if
        // the menu is destroyed meanwhile, and deleting null does nothing.
        QPointer<QMenu> menu = createEditingMenu(point, chosen, onEmptyCanvas);
        const QPoint at = event ? event->globalPosition().toPoint() : QPoint();
        runMenu(menu, at);
        // Cleared once the menu has closed, so that a later paste started elsewhere does not land
        // at this old position.
        m_pasteAtPosition = false;
        delete menu.data();
    }
    finishCanvasPress();
}

// Common end of a handled press: brings the table's selection in line with the scene and empties
// the status line. Does nothing without a visualizer window.
void S3DScene::finishCanvasPress()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (S3DGui *gui = app ? app->gui() : nullptr) {
        // The press may have changed the selection (a menu entry, a placement).
        if (SSDCustomTabWidgetTableView *table = gui->tableView())
            table->syncSelectionFromScene();
        gui->showStatusMessage(QString());
    }
}

// Returns true when the press was handled, even if nothing was placed, and false when scenario,
// states or hierarchy is absent or the point lies outside the hierarchy. The position is taken by
// value because a side view may replace one of its coordinates below.
bool S3DScene::placeArmedElement(SVector3 position, SAbstractComponent *underCursor)
{
    S3DVisualizerScenario *scenario = this->scenario();
    SGuiStates *states = guiStates();
    SHierarchy *hierarchy = m_hierarchy.data();
    if (!scenario || !states || !hierarchy)
        return false;
    const QString tool = states->currentTool();
    const QString item = states->currentToolsetItem();
    // Two coordinate systems are in play: p, in scenario coordinates, serves only the bounds test,
    // while the placing calls take the local position.
    const SVector3 p = hierarchy->toScenarioCoordinates(position.x, position.y, position.z);

    // These tools place nothing on a press, but returning true lets the caller still finish it and
    // bring the table up to date.
    if (tool == QLatin1String("Links") || tool == QLatin1String("Applications") || tool == QLatin1String("Select"))
        return true;
    // An application belongs to the device under the cursor, so the bounds test further down is
    // not needed. A press on anything but a device is taken without effect.
    if (tool == QLatin1String("Single Host Applications") || tool == QLatin1String("Dynamic Address Applications")) {
        if (underCursor && underCursor->type() == SComponentKind::Device) {
            createApplication(qobject_cast<SAbstractPoint *>(underCursor), nullptr, tool);
            updateViews();
            scenario->setModified(true);
        }
        return true;
    }
    // From here on the position itself matters, so a point outside the hierarchy ends the press
    // before anything is created.
    if (!hierarchy->containsPoint(p.x, p.y, p.z))
        return false;

    if (tool == QLatin1String("Other Components")) {
        if (item == QLatin1String("Weather")) {
            if (underCursor)
                return true;
            // The first press starts the polygon and drops vertices left from an earlier one; each
            // later press on empty canvas adds one vertex. Three left presses give three vertices,
            // and the next press with another button reaches finishPolygon through
            // buildContextMenu.
            if (!m_drawingPolygon) {
                m_drawingPolygon = true;
                m_polygonVertices.clear();
            }
            m_polygonVertices.append(position);
            updateViews();
            scenario->setModified(true);
        } else if (item == QLatin1String("Mobility")) {
            // The moved point is picked only when no move is under way. Later presses add
            // waypoints for that same point, whatever happens to lie under the cursor then.
            if (!m_movingPoint)
                m_movedPoint = qobject_cast<SAbstractPoint *>(underCursor);
            addWaypointAt(position.x, position.y, position.z);
            scenario->setModified(true);
        } else if (item == QLatin1String("Annotation")) {
            placeAnnotation(position.x, position.y, position.z);
            updateViews();
            scenario->setModified(true);
        }
        return true;
    }

    // A lone side view cannot show one coordinate: it takes the scenario
    // origin's instead of whatever the unprojection left there.
    SSplitViewWidget *split = splitView();
    if (scenario->configGlobal()->settings()->coordinateSystem == 0 && split) {
        const SVector3 origin = hierarchy->toLocalCoordinates(0, 0, 0);
        if (split->layoutCode() == SSplitViewWidget::Left)
            position.x = origin.x;
        else if (split->layoutCode() == SSplitViewWidget::Top)
            position.y = origin.y;
    }
    // Marks where the new objects begin. With 5 objects before and 7 after the placement, the loop
    // below acquires resources for indexes 5 and 6.
    const int before = objectCount();
    bool made = true;
    // Set only by the items that yield a node. It stays null for subnets and hierarchies, which
    // therefore skip the default node placement.
    SNode3D *dropped = nullptr;
    if (item == QLatin1String("Device"))
        dropped = placeNode(position.x, position.y, position.z, true, -1);
    else if (item == QLatin1String("Switch"))
        dropped = placeSwitch(position.x, position.y, position.z, true, -1);
    else if (item == QLatin1String("ATM"))
        dropped = placeAtmDevice(position.x, position.y, position.z, true, -1);
    else if (item == QLatin1String("WiredSubnet"))
        placeWiredSubnet(position);
    else if (item == QLatin1String("WirelessSubnet"))
        placeWirelessSubnet(position);
    else if (item == QLatin1String("Satellite"))
        dropped = placeSatellite(position.x, position.y, position.z, true);
    else if (item == QLatin1String("Hierarchy"))
        placeHierarchy(position.x, position.y, position.z);
    else
        made = false;
    // Joining the default group gave it "FILE" already; a device without a
    // placement of its own takes the scenario's.
    if (dropped)
        scenario->applyDefaultNodePlacement(dropped);
    // A first device also brings the hidden point-to-point subnet's object
    // along: every new object needs its resource, not only the first.
    if (split)
        for (int index = before; index < objectCount(); ++index)
            split->acquireObjectResource(index);
    // Every item above adds an element, drawn or not (a hierarchy with the
    // hierarchy display off draws nothing): the scenario has changed.
    if (made) {
        scheduleTableViewRefresh();
        updateViews();
        scenario->setModified(true);
    }
    return true;
}

// ---- the editing menu ----

QMenu *S3DScene::createEditingMenu(const SVector3 &position, SAbstractComponent *underCursor, bool onEmptyCanvas)
{
    // The menu has no parent, so the caller owns it and must delete it. Shared actions added to it
    // survive that deletion, as QMenu does not take ownership of actions passed to addAction;
    // entries and submenus created with the menu as parent go with it.
    auto *menu = new QMenu;
    S3DVisualizerScenario *scenario = this->scenario();
    SHierarchy *hierarchy = m_hierarchy.data();
    SGuiStates *states = guiStates();
    const QList<SAbstractComponent *> selected = selectedComponentList();

    menu->addAction(namedAction(QStringLiteral("V3D.MN.Edit.Cut")));
    menu->addAction(namedAction(QStringLiteral("V3D.MN.Edit.Copy")));
    menu->addAction(namedAction(QStringLiteral("V3D.MN.Edit.Delete")));

    // A visible hierarchy can be closed, a hidden one opened. Both slots act on the selection and
    // not on the element passed here.
    if (auto *shown = qobject_cast<SHierarchy *>(underCursor)) {
        if (shown->isViewVisible()) {
            QAction *close = namedAction(QStringLiteral("Close Hierarchy"));
            setEntryTexts(close, QStringLiteral("Close Hierarchy"), QStringLiteral("Close Hierarchy"));
            connectOnly(close, this, &S3DScene::slotCloseHierarchy);
            menu->addAction(close);
            // A view can count as visible while its window is minimized, and then Display is
            // offered beside Close. This action is new for each menu, so a plain connect is enough
            // and no older slot has to be cut.
            if (isViewMinimized(shown)) {
                auto *display = new QAction(menu);
                setEntryTexts(display, QStringLiteral("Display Hierarchy"), QStringLiteral("Display Hierarchy"));
                display->setEnabled(!selected.isEmpty());
                connect(display, &QAction::triggered, this, &S3DScene::slotOpenHierarchy);
                menu->addAction(display);
            }
        } else {
            QAction *open = namedAction(QStringLiteral("Open hierarchy"));
            setEntryTexts(open, QStringLiteral("Open Hierarchy"), QStringLiteral("Open Hierarchy"));
            connectOnly(open, this, &S3DScene::slotOpenHierarchy);
            menu->addAction(open);
        }
    }

    // Paste is offered only for a press on empty canvas inside the hierarchy's bounds, and the
    // flag is raised together with it so that the stored press position is used.
    if (onEmptyCanvas && hierarchy) {
        const SVector3 p = hierarchy->toScenarioCoordinates(position.x, position.y, position.z);
        if (hierarchy->containsPoint(p.x, p.y, p.z)) {
            menu->addAction(namedAction(QStringLiteral("V3D.MN.Edit.Paste")));
            m_pasteAtPosition = true;
        }
    }

    auto *device = qobject_cast<SNode3D *>(underCursor);
    // Needs exactly one selected node and a scenario with an ipneConfiguration. Each interface of
    // the node gets a checkable entry that shows whether it is a virtual node at present.
    if (isSingleNodeSelected() && device && scenario && scenario->ipneConfiguration()) {
        auto *virtualMenu = new QMenu(QStringLiteral("Make Virtual Nodes"), menu);
        QList<SInterface *> interfaces;
        device->collectInterfaces(interfaces);
        for (SInterface *interface : std::as_const(interfaces)) {
            auto *entry = new QAction(interface->addressText(), virtualMenu);
            entry->setCheckable(true);
            entry->setChecked(interface->isVirtualNode());
            connect(entry, &QAction::triggered, this, &S3DScene::slotMakeVirtualNode);
            virtualMenu->addAction(entry);
        }
        menu->addMenu(virtualMenu);
    }

    if (scenario && canLinkNodesToSubnets() && states && states->currentToolsetItem() != QLatin1String("BGPLink")) {
        auto *subnetMenu = new QMenu(QStringLiteral("Link Selected Nodes To"), menu);
        // When the selection consists of switches only, wireless subnets are left out below. With
        // one wired and one wireless subnet, selected switches see one entry and selected devices
        // see both.
        const bool wiredOnly = !selected.isEmpty() && selected.first()->type() == SComponentKind::Switch
                               && isSelectionOfOneEditableType();
        // This subnet is kept out of the list, so the user cannot join devices to it by hand.
        SSubnet3D *hidden = scenario->subnetAddressManager()->existingPointToPointSubnet();
        for (SSubnet3D *subnet : scenario->subnets()) {
            if (!subnet || subnet == hidden)
                continue;
            if (subnet->type() != SComponentKind::WiredSubnet
                && (subnet->type() != SComponentKind::WirelessSubnet || wiredOnly))
                continue;
            // The entry carries its subnet: subnets without an address all
            // show the same text, so the text cannot tell them apart.
            auto *entry = new QAction(subnet->subnetAddressText(), subnetMenu);
            entry->setStatusTip(QStringLiteral("Add to subnet"));
            entry->setIcon(QIcon(SVisualizerApp::locateResourceFile(subnet->iconPath())));
            // Stored as a plain QObject pointer, the type that slotLinkNodesToSubnets reads back;
            // another type in the variant could come back as null there.
            entry->setData(QVariant::fromValue(static_cast<QObject *>(subnet)));
            connect(entry, &QAction::triggered, this, qOverload<>(&S3DScene::slotLinkNodesToSubnets));
            subnetMenu->addAction(entry);
        }
        // The submenu is attached only once it is known to hold an entry, so an empty one never
        // shows.
        if (subnetMenu->actions().isEmpty())
            delete subnetMenu;
        else
            menu->addMenu(subnetMenu);
    }

    menu->addSeparator();

    const QString propertiesText = QStringLiteral("Properties");
    const QString propertiesTip = QStringLiteral("Sets the property of the object");
    const bool oneType = isSelectionOfOneEditableType();
    const SComponentKind type = underCursor ? underCursor->type() : SComponentKind::Unset;
    QAction *properties = nullptr;
    // The three link kinds named here go to the next branch, as does a selection with no element
    // given; that branch offers the general property dialog. A mixed or non-editable selection
    // reaches the last branch, where the entry is shown disabled.
    if (oneType && underCursor && type != SComponentKind::SatelliteLink && type != SComponentKind::SubnetLink
        && type != SComponentKind::WirelessSubnetLink) {
        switch (type) {
        case SComponentKind::WeatherPattern:
            // The key is case-sensitive, so this action is separate from the one that waypoints
            // and annotations share under the capitalised name.
            registerNamedAction(properties, QStringLiteral("properties"));
            connectOnly(properties, this, &S3DScene::slotOpenWeatherEditor);
            properties->setEnabled(true);
            break;
        case SComponentKind::Waypoint:
            registerNamedAction(properties, QStringLiteral("Properties"));
            connectOnly(properties, this, &S3DScene::slotOpenWaypointEditor);
            properties->setEnabled(true);
            break;
        case SComponentKind::Annotation:
            registerNamedAction(properties, QStringLiteral("Properties"));
            connectOnly(properties, this, &S3DScene::slotOpenAnnotationEditor);
            // Unlike the entries for weather and waypoints, this one is disabled as soon as two
            // annotations are selected.
            properties->setEnabled(selected.size() == 1);
            break;
        case SComponentKind::Link:
        case SComponentKind::BgpLink:
        case SComponentKind::Application: {
            int index = -1;
            // Links drawn together share a group. Only a group of two or more adds its own submenu
            // above Properties; a lone link goes straight to the property dialog.
            auto *linkObject = SLinkObject::cast(findObjectForComponent(underCursor, index));
            SLinkObjectGroup *group = linkObject ? linkObject->group() : nullptr;
            if (group && group->links().size() > 1) {
                if (QMenu *groupMenu = group->buildContextMenu()) {
                    // Passing the window flags along keeps the submenu a popup, since setParent
                    // without them would reset the flags. The new parent also makes the submenu go
                    // when this menu is deleted.
                    groupMenu->setParent(menu, groupMenu->windowFlags());
                    menu->addMenu(groupMenu);
                }
                menu->addSeparator();
            }
            properties = namedAction(propertiesText);
            connectOnly(properties, this, &S3DScene::slotOpenPropertyEditorDialog);
            properties->setEnabled(true);
            break;
        }
        default:
            properties = namedAction(propertiesText);
            connectOnly(properties, this, &S3DScene::slotOpenPropertyEditorDialog);
            properties->setEnabled(true);
            break;
        }
    } else if (oneType) {
        properties = namedAction(propertiesText);
        connectOnly(properties, this, &S3DScene::slotOpenPropertyEditorDialog);
        properties->setEnabled(true);
    } else {
        properties = namedAction(propertiesText);
        properties->setEnabled(false);
    }
    // Needed on every path: an action fresh from registerNamedAction has no text and would appear
    // blank.
    setEntryTexts(properties, propertiesText, propertiesTip);
    menu->addAction(properties);

    SSplitViewWidget *split = splitView();
    // The saved-view entries belong to the perspective view, so they appear only while that layout
    // is the one shown.
    if (split && split->layoutCode() == SSplitViewWidget::Perspective) {
        if (S3DView *view = split->perspectiveView()) {
            menu->addSeparator();
            for (QAction *saved : {view->saveViewAction(), view->deleteAllViewsAction(), view->reloadAllViewsAction()})
                if (saved)
                    menu->addAction(saved);
        }
    }
    return menu;
}

// ---- the run-time menu ----

void S3DScene::buildRunContextMenu(const SVector3 &point, QMouseEvent *event, SAbstractComponent *element)
{
    recordViewEntry(QStringLiteral("buildRunContextMenu"), point, event, element);
    // Only a right press opens the menu during a run. Without an event nothing opens, whereas the
    // design-time menu would still open at the origin.
    if (!event || event->button() != Qt::RightButton)
        return;
    QPointer<QMenu> menu = createRunMenu();
    runMenu(menu, event->globalPosition().toPoint());
    delete menu.data();
}

// Builds a menu that the caller owns. Without a device in the selection it holds at most the
// saved-view entries.
QMenu *S3DScene::createRunMenu()
{
    auto *menu = new QMenu;
    const QList<SAbstractComponent *> selected = selectedComponentList();
    bool anyDevice = false;
    bool anyActive = false;
    bool anyDeactivated = false;
    for (SAbstractComponent *element : selected) {
        anyDevice = anyDevice || element->type() == SComponentKind::Device;
        // The flags say whether each state occurs at least once. With one active and one
        // deactivated device selected, both Deactivate and Activate are enabled; with two active
        // ones, only Deactivate is.
        if (element->isDeactivated())
            anyDeactivated = true;
        else
            anyActive = true;
    }
    if (anyDevice) {
        QAction *deactivate = menu->addAction(QStringLiteral("Deactivate Node(s)"));
        deactivate->setEnabled(anyActive);
        connect(deactivate, &QAction::triggered, this, &S3DScene::slotDeactivateNodes);
        QAction *activate = menu->addAction(QStringLiteral("Activate Node(s)"));
        activate->setEnabled(anyDeactivated);
        connect(activate, &QAction::triggered, this, &S3DScene::slotActivateNodes);
        QAction *details = menu->addAction(QStringLiteral("Details..."));
        connect(details, &QAction::triggered, this, &S3DScene::slotVisDetails);
    }
    SSplitViewWidget *split = splitView();
    if (split && split->layoutCode() == SSplitViewWidget::Perspective) {
        if (S3DView *view = split->perspectiveView()) {
            menu->addSeparator();
            for (QAction *saved : {view->saveViewAction(), view->deleteAllViewsAction(), view->reloadAllViewsAction()})
                if (saved)
                    menu->addAction(saved);
        }
    }
    return menu;
}

// ---- joining selected devices to subnets ----

void S3DScene::slotLinkNodesToSubnets()
{
    // A direct call, so sender() in the other overload still names the menu entry that was
    // triggered.
    slotLinkNodesToSubnets(nullptr);
}

// Joins the selection of all hierarchies to one subnet. A menu entry passes null and the subnet is
// found from the sender; placeSubnet passes the subnet it has just made.
void S3DScene::slotLinkNodesToSubnets(SSubnet3D *subnet)
{
    S3DVisualizerScenario *scenario = this->scenario();
    const QList<SAbstractComponent *> selection = scenarioSelection(scenario);
    if (selection.isEmpty())
        return;
    if (!subnet) {
        auto *entry = qobject_cast<QAction *>(sender());
        if (!entry)
            return;
        // The subnet the entry was made for, while it is still one of the
        // scenario's (the pointer is compared, never followed before that).
        QObject *carried = entry->data().value<QObject *>();
        for (SSubnet3D *candidate : scenario->subnets()) {
            // The text is compared only when the entry carries no subnet, and the first match is
            // then taken.
            if (carried ? static_cast<QObject *>(candidate) == carried
                        : candidate->subnetAddressText() == entry->text()) {
                subnet = candidate;
                break;
            }
        }
        if (!subnet)
            return;
    }

    // One snapshot is enough, because scenarioSelection lists an element only once and so no
    // element can be joined twice in this loop.
    const QSet<int> members = subnet->memberIds();
    QList<SHierarchy *> noted;
    QSet<SHierarchy *> notedSet;
    bool linked = false;
    for (SAbstractComponent *element : selection) {
        if (members.contains(element->id()))
            continue;
        const SComponentKind type = element->type();
        // Of the ATM devices only end systems can join. Whatever passes the type tests must still
        // be allowed by the scenario for this subnet.
        if (type == SComponentKind::AtmDevice && !S3DVisualizerScenario::isAtmEndSystem(element))
            continue;
        if (type != SComponentKind::Device && type != SComponentKind::Switch && type != SComponentKind::AtmDevice)
            continue;
        if (scenario->isLinkAllowed(subnet, element) == SComponentKind::NoLink)
            continue;
        createLink(subnet, qobject_cast<SAbstractPoint *>(element), false);
        linked = true;
        // A link may cross several hierarchies, and each of them needs a redraw. The set filters
        // repeats and the list keeps the order, so three devices from the same child hierarchy
        // cause one update of its view, after the loop.
        for (SHierarchy *between : SHierarchy::pathBetween(subnet->hierarchy(), element->hierarchy())) {
            if (between && !notedSet.contains(between)) {
                notedSet.insert(between);
                noted.append(between);
            }
        }
    }
    scheduleTableViewRefresh();
    for (SHierarchy *hierarchy : std::as_const(noted))
        if (SSplitViewWidget *split = splitViewOf(hierarchy))
            split->updateViews();
    // An attempt in which every element was skipped leaves the scenario unmodified.
    if (linked)
        scenario->setModified(true);
}

void S3DScene::placeWiredSubnet(const SVector3 &position)
{
    placeSubnet(SComponentKind::WiredSubnet, position);
}

void S3DScene::placeWirelessSubnet(const SVector3 &position)
{
    placeSubnet(SComponentKind::WirelessSubnet, position);
}

// Shared by both subnet kinds. The subnet is added to the scenario and drawn before the current
// selection is joined to it, so placing a subnet with devices selected links them at once.
void S3DScene::placeSubnet(SComponentKind kind, SVector3 position)
{
    S3DVisualizerScenario *scenario = this->scenario();
    SHierarchy *hierarchy = m_hierarchy.data();
    if (!scenario || !hierarchy)
        return;
    auto *subnet = new SSubnet3D(kind, 0, hierarchy);
    scenario->subnetAddressManager()->assignPointAddress(subnet);
    // Only a height of exactly zero is replaced, and only for the two satellite interface types; a
    // height already given is kept.
    if (kind == SComponentKind::WirelessSubnet && position.z == 0.0) {
        const QString interfaceType = subnet->effectiveVariable(QStringLiteral("DUMMY-INTERFACE-TYPE"));
        if (interfaceType.compare(QLatin1String("SUBNET-ADVANCE-SATELLITE"), Qt::CaseInsensitive) == 0
            || interfaceType.compare(QLatin1String("ANE-SATELLITE"), Qt::CaseInsensitive) == 0)
            position.z = hierarchy->toLocalCoordinates(0, 0, kGeostationaryAltitude).z;
    }
    subnet->setDisplayPosition(position.x, position.y, position.z);
    scenario->addSubnet(subnet);
    // The new subnet takes the last index in the scenario's list: with two subnets present before,
    // its object gets index 2.
    addSubnetObject(subnet, int(scenario->subnets().size()) - 1);
    slotLinkNodesToSubnets(subnet);
    QString mac;
    // A default protocol is written only when the subnet has none of its own, so a value set
    // earlier is not overwritten.
    if (!subnet->getVariable(QStringLiteral("MAC-PROTOCOL"), 0, mac))
        subnet->setVariable(new SModVariableEntry(QStringLiteral("MAC-PROTOCOL"),
                                                  kind == SComponentKind::WiredSubnet ? QStringLiteral("MAC802.3")
                                                                                      : QStringLiteral("MACDOT11"),
                                                  0));
}

// ---- scene slots reached from the menus ----

void S3DScene::slotOpenPropertyEditorDialog()
{
    recordViewEntry(QStringLiteral("slotOpenPropertyEditorDialog"), SVector3(), nullptr, nullptr);
    // An element drawn by several selected objects counts once per object.
    QList<SAbstractComponent *> elements;
    for (S3DObject *object : objects())
        if (object && object->isSelected() && object->component())
            elements.append(object->component());
    SPropertyDialogRegistry *registry = SPropertyDialogRegistry::instance();
    SSDPropertyDialog *dialog = nullptr;
    // One element gets the dialog for its kind, several get a common one. With nothing selected,
    // or no dialog to be had from the registry, nothing opens.
    if (elements.size() == 1)
        dialog = registry->getPropertyDialogForComponent(elements.first());
    else if (elements.size() > 1)
        dialog = registry->getPropertyDialogForComponents(elements);
    if (dialog)
        dialog->exec();
}

void S3DScene::slotOpenHierarchy()
{
    recordViewEntry(QStringLiteral("slotOpenHierarchy"), SVector3(), nullptr, nullptr);
    // Opening a view may change the scene while the loop runs. Guarded pointers turn null for
    // destroyed elements, and the cast then skips them.
    QList<QPointer<SAbstractComponent>> selected;
    selectedComponents(selected);
    for (const QPointer<SAbstractComponent> &element : std::as_const(selected))
        if (auto *hierarchy = qobject_cast<SHierarchy *>(element.data()))
            hierarchy->openView(true);
}

void S3DScene::slotCloseHierarchy()
{
    recordViewEntry(QStringLiteral("slotCloseHierarchy"), SVector3(), nullptr, nullptr);
    // Guarded for the same reason as in slotOpenHierarchy; selected elements that are not
    // hierarchies are ignored.
    QList<QPointer<SAbstractComponent>> selected;
    selectedComponents(selected);
    for (const QPointer<SAbstractComponent> &element : std::as_const(selected))
        if (auto *hierarchy = qobject_cast<SHierarchy *>(element.data()))
            hierarchy->closeView(false);
}
