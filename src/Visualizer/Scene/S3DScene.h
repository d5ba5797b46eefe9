#pragma once

#include "Visualizer/Elements/SComponentKind.h"
#include "Visualizer/Scene/S3DSceneObjectList.h"
#include "Visualizer/Views/SCamera.h"
#include "Visualizer/Elements/SVector3.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class QAction;
struct NodePlacementRecord;
class QMenu;
class QPoint;
class QMouseEvent;
class S3DModelObject;
class S3DObject;
class S3DVisualizerScenario;
class SAbstractComponent;
class SBroadcastEvent;
class SCollisionEvent;
class SDropEvent;
class SReceiveEvent;
class SUnicastEvent;
class SAbstractLink;
class SAbstractPoint;
class SAnnotation;
class SApplicationLink;
class SAntenna;
class SGuiStates;
class SHierarchy;
class SHUDisplayObject;
class SLink3D;
class SLinkObject;
class SLinkObjectGroup;
class SNode3D;
class SQueue;
class SSplitViewWidget;
class SVisualizationObject;
class SWeather3D;
class SSubnet3D;

// The drawable content of one hierarchy, shared by the hierarchy's views:
// the drawing objects in drawing order (an object's index is its name in GL
// picking), the camera and light of the perspective view, the box of the
// orthographic views, the link-object groups and the canvas editing state.
// The hierarchy owns the scene; selection is a flag in each object.
class S3DScene : public QObject
{
    Q_OBJECT
public:
    explicit S3DScene(SHierarchy *hierarchy);
    ~S3DScene() override;

    int id() const { return m_id; }
    // The live scene with that id, or null.
    static S3DScene *sceneById(int id);
    // Whether the scene with that id draws a hierarchy of the visualizer's
    // current scenario.
    static bool isSceneOfCurrentScenario(int id);

    QPointer<SHierarchy> hierarchy() const { return m_hierarchy; }
    S3DVisualizerScenario *scenario() const;
    // Null without a live hierarchy.
    SGuiStates *guiStates() const;
    SCamera &camera() { return m_camera; }
    void resetCamera() { m_camera.restoreInitial(); }
    bool isVisible() const;
    SSplitViewWidget *splitView() const;

    // A copy in drawing order.
    QList<S3DObject *> objects() const { return m_objects.toList(); }
    int objectCount() const { return int(m_objects.size()); }
    S3DObject *objectAt(int index) const;
    int indexOfObject(const S3DObject *object) const;
    S3DObject *findObjectForComponent(SAbstractComponent *component, int &index) const;
    // The scene's heads-up display (the legend box); null once removed.
    SHUDisplayObject *headsUpDisplay() const;
    SHUDisplayObject *legendObject() const { return headsUpDisplay(); }
    // Appends an object the simulator asked to draw, and nothing more: no
    // element to note, no resource to acquire, no select-all update. The
    // caller records the object with the scenario.
    void addVisualizationObject(SVisualizationObject *object);
    // Appends an object the scene now owns and updates the select-all entry.
    void appendObject(S3DObject *object);
    // The 3D model objects (resource kind 6 or 7) whose element id is the
    // id, in the order they joined the scene. Ground alignment turns them on
    // every move of an element, so they are kept by id rather than found by
    // a walk of every object.
    QList<S3DModelObject *> modelObjectsOf(int elementId) const { return m_modelObjects.value(elementId); }
    // Changes the text of the object that draws the element, reloads its
    // resource in the views and repaints them; false when no object here
    // draws the element.
    bool setComponentObjectText(SAbstractComponent *component, const QString &text);

    // View box, light and background (shared with the views).
    SVector3 sceneBox(int corner) const { return corner == 0 ? m_viewBox[0] : m_viewBox[1]; }
    const SVector3 *bounds() const { return m_viewBox; }
    SVector3 lightPosition() const { return m_lightPosition; }
    QColor lightColour() const { return m_lightColour; }
    bool lightIsPositional() const { return m_positionalLight; }
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &colour);
    void setLightColour(const QColor &colour);
    void setLight(const SVector3 &position, bool positional);
    void setLightPosition(const SVector3 &position) { setLight(position, m_positionalLight); }
    bool resourcesAcquired() const { return m_resourcesAcquired; }
    void setResourcesAcquired(bool on) { m_resourcesAcquired = on; }
    // A view asked for an object's resource before it had a GL context:
    // made then, the resource would miss its GL objects for good. The
    // object is kept until a view of the shared context can make it.
    void keepPendingResource(S3DObject *object);
    bool hasPendingResources() const { return !m_pendingResources.isEmpty(); }
    // Makes the kept objects' resources; a context of the views' share
    // group must be current. Objects gone since, or served meanwhile, are
    // skipped.
    void acquirePendingResources();
    int builtObjectCount() const { return m_builtObjectCount; }
    void resetViewBounds();

    // Look-ups for the views' drawing and cursor code.
    SVector3 nodePosition(int nodeId) const;
    SVector3 subnetPosition(int index) const;
    int subnetMemberCount(int index) const;
    SVector3 subnetMemberPosition(int index, int member) const;
    SQueue *nodeQueue(int nodeId, int interfaceIndex, int queueIndex) const;
    // 0 when the node or the queue is missing.
    double nodeQueueLevel(int nodeId, int interfaceIndex, int queueIndex) const;
    double nodeAzimuth(int nodeId) const;
    SAntenna *findNodeAntenna(int nodeId, int index) const;
    // The element's position in this scene's display coordinates. With the
    // hierarchy display off, the top-level scene shows nested elements at
    // their scenario positions converted into its own coordinates.
    SVector3 elementPosition(SAbstractPoint *element) const;
    // Whether the element is drawn in this scene.
    bool isShownInScene(const SAbstractComponent *element) const;

    // Canvas editing state.
    bool isDrawingPolygon() const { return m_drawingPolygon; }
    void setDrawingPolygon(bool on) { m_drawingPolygon = on; }
    void finishPolygon();
    bool isMovingPoint() const { return m_movingPoint; }
    bool isMovingWeatherPattern() const;
    void startMove(SAbstractPoint *point);
    void cancelMove();
    QVector<SVector3> &polygonVertices() { return m_polygonVertices; }
    bool isPasteAtPosition() const { return m_pasteAtPosition; }
    void setPasteAtPosition(bool on, const SVector3 &position = SVector3());
    SVector3 pastePosition() const { return m_pastePosition; }
    void canvasMouseMoved(const SVector3 &position, QMouseEvent *event);
    void canvasClicked(const SVector3 &position, QMouseEvent *event, SAbstractPoint *selectedPoint);

    // Removal.
    void removeObjectAt(int index);
    void removeObject(S3DObject *object);
    void removeObjectForComponent(SAbstractComponent *component);
    void removeObjectsByTag(int tag);
    void removeEnvironmentObjects(int kind, int key);
    void removeEventObjects(int kind, const QString &text);
    // Run events shown as short-lived objects. Each enters a scene only
    // while that scene's views refresh periodically.
    void showCollision(SCollisionEvent *event);
    void showDrop(SDropEvent *event);
    void showReceive(SReceiveEvent *event);
    void showUnicast(SUnicastEvent *event);
    void showBroadcast(SBroadcastEvent *event);
    // Lifts two elements of different hierarchies, a step per pass each,
    // until one pass leaves them in the same hierarchy.
    static void commonLevelEnds(SAbstractComponent *a, SAbstractComponent *b, QPointer<SAbstractComponent> &liftedA,
                                QPointer<SAbstractComponent> &liftedB);
    // Whether the periodic refresh of the views of this scene runs.
    bool isRefreshRunning() const;
    // The node's broadcast object while it is in the scene, else null.
    S3DObject *broadcastObject(int nodeId) const;
    // A coverage command "layer kind source destination time": mode 0
    // deletes the first drawn link that matches; other modes change nothing.
    void applyCoverageCommand(int mode, const QString &text);
    // The same for many commands in one pass over the objects.
    void applyCoverageCommands(int mode, const QStringList &texts);

    // Updates pushed by elements and dialogs.
    void updateComponentObject(int kind, const QString &text, SAbstractComponent *component);
    void updateTerrainObjects(int kind, const QString &text, const QString &attribute);
    void updateEnvironment(int kind, const QString &text, bool flag);
    void refreshLinkGroups();
    // Repaints the hierarchy's views.
    void updateViews();
    // Display settings: for kind 2 the terrain object whose text is oldText
    // takes newText, and its terrain resource with it; the views repaint.
    void applyDisplayChange(int kind, const QString &newText, const QString &oldText);

    // Link-object groups between two shown ends (tried in both orders).
    SLinkObjectGroup *linkGroup(SAbstractPoint *a, SAbstractPoint *b) const;
    int linkGroupCount() const { return int(m_linkGroups.size()); }

    // Selection. Appends the elements of the selected objects in drawing
    // order, each once, skipping those the list holds already. The bare
    // pointers are all alive when the call returns; a caller that may
    // destroy elements while it works through them takes guarded ones.
    void selectedComponents(QList<SAbstractComponent *> &list) const;
    void selectedComponents(QList<QPointer<SAbstractComponent>> &list) const;
    QList<SAbstractComponent *> selectedComponentList() const;
    SAbstractPoint *singleSelectedPoint() const;
    SHierarchy *singleSelectedHierarchy() const;
    bool isSingleNodeSelected() const;
    bool isSelectionOfOneEditableType() const;
    void selectComponent(SAbstractComponent *element);
    void deselectComponent(SAbstractComponent *element);
    void setObjectSelected(S3DObject *object, bool selected);
    void clearAllSelections();
    void updateSelectAllAction();

    // Legend, grid, terrain and urban terrain.
    void createLegend();
    void createGridObject();
    void createTerrainObject(const QString &fileName, int terrainIndex, bool deferred);
    void createEnvironmentObject(const QString &fileName, int key, bool deferred);
    QString gridText() const;
    QString terrainText(const QString &fileName, int terrainIndex) const;

    // Element objects.
    void addDeviceObject(SAbstractPoint *element);
    void addSubnetObject(SSubnet3D *subnet, int number);
    void addHierarchyObject(SHierarchy *hierarchy);
    void addAnnotationObject(SAnnotation *annotation);
    void addComponentObject(SAbstractPoint *element, bool selected);
    void addApplicationObject(SAbstractLink *application);
    // A pattern's figure, anchored at its first corner; false when the
    // pattern is not drawn here or has no corners.
    bool addWeatherObject(SWeather3D *pattern);
    void addWeatherObjectWithResource(SWeather3D *pattern);
    void addLinkObject(SAbstractLink *link, bool repaint);
    // The line of a link a run added: coloured by its layer's add-link
    // colour, solid for wired and ATM codes and dotted otherwise, shown as
    // asked. It stays until removed by its text or with the scene.
    void addLinkEventObject(SLink3D *link, bool shown);
    // The same in the caller's colour, dotted when dotted is 1, shown.
    void addColouredLinkEventObject(SLink3D *link, int dotted, const QColor &colour);
    void addToLinkGroup(SLinkObject *object);
    // The model text of an element: model, tab, icon, tab, "false".
    static QString modelText(const SAbstractPoint *element);

    // Scene building.
    void buildScene();
    void createEnvironmentObjects();
    void rebuildWeatherObjects();
    void createTerrainFeatureObjects();
    void createNodeObjects();
    void createSwitchObjects();
    void createHierarchyObjects();
    void createSubnetObjects();
    void createLinkObjects();
    void createApplicationObjects();
    void createAntennaObjects();
    void createAnnotationObjects();
    void createQueueObjects();

    // ---- what the views hand to the scene: presses, drops, connect steps
    // and the editors of the selection. The latest calls are recorded in
    // order, so the path an input took can be followed; the scene's editing
    // commands build on these entry points. ----
    struct SViewEntryCall
    {
        QString name;
        SVector3 point;
        SVector3 secondPoint;
        Qt::MouseButton button = Qt::NoButton;
        QPointer<SAbstractComponent> element;
        QPointer<S3DScene> otherScene;
    };
    const QList<SViewEntryCall> &viewEntryCalls() const { return m_viewEntryCalls; }
    void clearViewEntryCalls() { m_viewEntryCalls.clear(); }
    // A design-mode press (a right press opens the context menu).
    void buildContextMenu(const SVector3 &point, QMouseEvent *event, SAbstractComponent *element);
    void handlePointEvent(const SVector3 &point, QMouseEvent *event, SAbstractPoint *element);
    void handleMouseMove(const SVector3 &point, QMouseEvent *event);
    // The weather polygon being collected and the weather pattern being edited.
    bool isDrawingWeatherPolygon() const { return m_drawingPolygon; }
    bool isWeatherEditFlag() const { return m_movingPoint; }
    bool isEditingWeather() const { return isMovingWeatherPattern(); }
    void finishWeatherPolygon() { finishPolygon(); }
    void clearWeatherEdit() { cancelMove(); }

    // ---- placing elements, drawing links and creating links,
    // applications, weather patterns and waypoints (S3DScenePlacement.cpp) ----
    // The rubber-band line while a link is drawn: the element it starts at
    // and one line object in each scene that shows part of it. The objects
    // live in those scenes' object lists; the record only points at them.
    struct PendingLinkPiece
    {
        QPointer<S3DScene> scene;
        QPointer<SLinkObject> object;
    };
    struct PendingLink
    {
        QPointer<SAbstractPoint> owner;
        int number = 0;
        QList<PendingLinkPiece> pieces;
        int indexOfScene(const S3DScene *scene) const;
        // Takes every line object out of its scene and repaints that scene.
        void removeAll();
    };
    PendingLink &pendingLink() { return m_pendingLink; }

    // Placement at a display position of the scene's hierarchy. None of
    // them repaints or marks the scenario modified: their callers do.
    SNode3D *placeNode(double x, double y, double z, bool joinsDefaultGroup, int id);
    SNode3D *placeSwitch(double x, double y, double z, bool joinsDefaultGroup, int id);
    SNode3D *placeAtmDevice(double x, double y, double z, bool joinsDefaultGroup, int id);
    // Creates one device per placement entry, at the entry's scenario
    // position, and returns the new devices' ids in entry order.
    QList<int> applyNodePlacement(const NodePlacementRecord *entries, int count, const QString &deviceType,
                                  bool createGroup, bool groundNodes, bool groupMobility);
    SNode3D *placeSatellite(double x, double y, double z, bool joinsDefaultGroup);
    SHierarchy *placeHierarchy(double x, double y, double z);
    SAnnotation *placeAnnotation(double x, double y, double z);
    // The rectangle dragged with the hierarchy tool, display coordinates.
    void placeConstrainedHierarchy(const SVector3 &start, const SVector3 &end);
    bool canLinkNodesToSubnets() const;

    // The rubber-band line, driven by the views' press, move and release
    // while the "Links" or "Applications" tool is active.
    void startLinkDrag(const SVector3 &point, SAbstractComponent *element);
    void dragLinkTo(const SVector3 &point, S3DScene *origin);
    void finishLinkDrag(SAbstractComponent *target, S3DScene *origin);
    void spreadPendingLink();

    void createLink(SAbstractPoint *first, SAbstractPoint *second, bool interactive);
    // Null when refused.
    SApplicationLink *createApplication(SAbstractPoint *source, SAbstractPoint *destination,
                                        const QString &groupText);
    void createLoopbackApplication(SAbstractPoint *element);
    bool addHttpServerApplication(SAbstractPoint *node);
    void createWeatherFromPolygon();
    void addWaypointAt(double x, double y, double z);

private:
    SLinkObject *appendRubberBand(SAbstractPoint *owner);
    // Takes this scene's rubber-band line objects out (never an element's
    // own drawing).
    void removeRubberBands();
    SNode3D *placeDevice(SNode3D *device, double x, double y, double z, bool joinsDefaultGroup, int id);

    PendingLink m_pendingLink;

public:
    // ---- end of placing and creating ----

    // ---- canvas presses, context menus and joining nodes to subnets
    // (S3DSceneMenus.cpp) ----
    // The run-time press: a right press opens the menu of node activation.
    void buildRunContextMenu(const SVector3 &point, QMouseEvent *event, SAbstractComponent *element);
    // The menus as the presses build them, not yet run; the caller owns them.
    // onEmptyCanvas: the press found no element under the cursor.
    QMenu *createEditingMenu(const SVector3 &position, SAbstractComponent *underCursor, bool onEmptyCanvas);
    QMenu *createRunMenu();
    void placeWiredSubnet(const SVector3 &position);
    void placeWirelessSubnet(const SVector3 &position);
    // A named action of the visualizer's layout made by the scene; one per
    // name, reused by every later menu.
    static void registerNamedAction(QAction *&action, const QString &name);
    // Runs a built menu at a global position; tests replace the modal run.
    using MenuRunner = std::function<void(QMenu *menu, const QPoint &globalPosition)>;
    static void setMenuRunner(MenuRunner runner);

    // ---- scene slots (S3DSceneSlots.cpp) ----
    // Whether a simulator is connected to the runs of the scenario: node
    // activation sends and marks nothing without one. Tests replace it.
    using LiveLinkCheck = std::function<bool(const S3DVisualizerScenario *scenario)>;
    static void setLiveLinkCheck(LiveLinkCheck check);
    static bool hasLiveSimulatorLink(const S3DVisualizerScenario *scenario);

public slots:
    void slotDeactivateNodes();
    void slotActivateNodes();
    void slotVisDetails();
    void slotOpenPropertyEditorDialog();
    void slotOpenAnnotationEditor();
    void slotMakeVirtualNode();
    void slotLinkNodesToSubnets(SSubnet3D *subnet);
    void slotLinkNodesToSubnets();
    void slotOpenHierarchy();
    void slotCloseHierarchy();

private:
    void placeSubnet(SComponentKind kind, SVector3 position);
    // The command to the simulator and the marks of each selected device.
    void setSelectedNodesActive(bool active);
    // False when the press fell outside the hierarchy: nothing more runs.
    bool placeArmedElement(SVector3 position, SAbstractComponent *underCursor);
    void finishCanvasPress();
    // ---- end of canvas presses and menus ----

    // ---- copy, cut and paste through the visualizer's clipboard
    // (S3DSceneClipboard.cpp) ----
public:
    // Fills the clipboard with detached copies of the selection, the links
    // and applications between them and the scenario level; the caller
    // raises the copy flag around it.
    void copySelectionToClipboard();

public slots:
    void slotCopy();
    void slotCut();
    void slotPaste();
    // ---- end of copy, cut and paste ----

signals:
    void signalSelectionChanged(bool changed);

public slots:
    void slotSelectAll();
    void slotOpenPropertyDialogForSelectedComponents();
    void slotOpenWaypointEditor();
    void slotOpenWeatherEditor();
    // Deletes the selected elements from the scenario while designing.
    void slotDelete();

private:
    // ---- delete path ----
    // How many objects were given each element, so that asking for the
    // object of an element drawn nowhere (the common case once a deletion
    // took the objects out together) needs no walk. Entries may outlive
    // their objects; a stale one costs a walk, never a miss.
    QHash<const SAbstractComponent *, int> m_drawnElements;
    void noteDrawnElement(const SAbstractComponent *element, int change);
    // Takes out, in one pass, the objects of these elements and of the links
    // that go with them.
    void dropObjectsOf(const QList<QPointer<SAbstractComponent>> &elements);
    using EndPair = QPair<SAbstractPoint *, SAbstractPoint *>;
    // A group is filed under its two ends in a fixed order, so that either
    // order finds it with one look-up.
    static EndPair groupKey(SAbstractPoint *a, SAbstractPoint *b)
    {
        return std::less<SAbstractPoint *>()(b, a) ? EndPair(b, a) : EndPair(a, b);
    }

    // Places an object in the drawing order.
    void insertObject(qsizetype index, S3DObject *object);
    void releaseObjectResource(S3DObject *object);
    // Deletes objects already taken off the object list, with what the
    // scene keeps about each.
    void discardObjects(const QList<S3DObject *> &doomed);
    void acquireObjectResource(int index);
    void refreshObjectResource(int index);
    QList<SHierarchy *> hierarchiesBetween(SAbstractComponent *a, SAbstractComponent *b) const;
    // Whether this scene's hierarchy is among hierarchiesBetween (a, b).
    bool drawsPathBetween(SAbstractComponent *a, SAbstractComponent *b) const;
    bool showsHierarchyDisplay() const;
    // Files the object under its two visible ends, known to the caller.
    void addToLinkGroup(SLinkObject *object, SAbstractPoint *first, SAbstractPoint *second);
    // Once the group is empty: removes its entry, when the entry under its
    // key is still this group, and deletes it.
    void dropEmptyGroup(SLinkObjectGroup *group);
    // A line leaving the scene: out of its group, which goes once empty.
    void leaveLinkGroup(SLinkObject *line);
    void scheduleTableRefresh();

    int m_id;
    SCamera m_camera;
    SVector3 m_lightPosition{1000, 10000, 1000};
    QColor m_lightColour{181, 181, 181, 255};
    bool m_positionalLight = false;
    QColor m_backgroundColor{Qt::black};
    S3DSceneObjectList m_objects;
    // Objects listed per tag (an object's tag never changes), so that a
    // removal by tag that finds nothing need not walk the list. Tags outside
    // the table always walk.
    static constexpr int kCountedTags = 16;
    qsizetype m_tagCounts[kCountedTags] = {};
    void countTag(const S3DObject *object, int change);
    // Kept in step with the list by every insert and removal (and by a
    // model object whose resource kind changes).
    QHash<int, QList<S3DModelObject *>> m_modelObjects;
    void indexModelObject(S3DObject *object, int resourceKind, bool listed);
    // The elements drawn by more than one object, which alone need the
    // selection query's duplicate test. Found again on the first query after
    // an object joins the scene or one of its objects is given another
    // element; an object leaving, or an element destroyed, can only leave an
    // element listed that no longer needs to be, which costs a test but never
    // a duplicate.
    mutable QSet<SAbstractComponent *> m_drawnTwice;
    mutable bool m_drawnTwiceKnown = false;
    const QSet<SAbstractComponent *> &elementsDrawnTwice() const;
    friend class S3DObject;
    void forgetElementsDrawnTwice() { m_drawnTwiceKnown = false; }
    // While a scene builds: the devices whose antennas and queues the later
    // steps draw, noted by the device walk while each device is at hand.
    struct BuildNotes
    {
        bool active = false;
        QList<SNode3D *> antennaDevices;
        QList<SNode3D *> queueDevices;
        // The model texts made so far, by model and icon: most elements
        // share one of a few, and their objects then share its string
        // rather than each making (and later freeing) its own.
        struct ModelText
        {
            QString model;
            QString icon;
            QString text;
        };
        static constexpr qsizetype kModelTexts = 4;
        ModelText modelTexts[kModelTexts];
        qsizetype modelTextCount = 0;
        qsizetype nextModelText = 0;
    };
    BuildNotes m_buildNotes;
    // modelText, shared with earlier objects of the build when it can be.
    QString elementModelText(const SAbstractPoint *element);
    QPointer<SHierarchy> m_hierarchy;
    SVector3 m_viewBox[2] = {SVector3(-800, -800, -800), SVector3(800, 800, 800)};
    bool m_drawingPolygon = false;
    bool m_movingPoint = false;
    bool m_pasteAtPosition = false;
    SVector3 m_pastePosition;
    QVector<SVector3> m_polygonVertices;
    QPointer<SAbstractPoint> m_movedPoint;
    // The groups the scene owns, by their two ends in groupKey order.
    QHash<EndPair, SLinkObjectGroup *> m_linkGroups;
    QPointer<SHUDisplayObject> m_legend;
    // One broadcast object per node; an entry lapses as its object goes,
    // whichever removal took it.
    QHash<int, QPointer<S3DObject>> m_broadcastObjects;
    // Appends a run event's object, leaving the select-all entry alone.
    void appendEventObject(S3DObject *object);
    // Receptions and unicasts: the main object and the halves inside the
    // hierarchies its ends were lifted out of.
    void showTravellingPacket(SReceiveEvent *event, const QColor &colour, int tag, bool unicast);
    bool m_resourcesAcquired = false;
    QList<QPointer<S3DObject>> m_pendingResources;
    // Terrain objects (resource kind 2) as they joined, so that a display
    // change finds its terrain without a walk of every object; entries gone
    // from the scene are skipped and dropped when met.
    QList<QPointer<S3DObject>> m_terrainObjects;
    int m_builtObjectCount = 0;
    QPointer<QAction> m_selectAllAction;
    bool m_selectAllLookedUp = false;
    void recordViewEntry(const QString &name, const SVector3 &point, QMouseEvent *event,
                         SAbstractComponent *element, S3DScene *other = nullptr);
    QList<SViewEntryCall> m_viewEntryCalls;
};
