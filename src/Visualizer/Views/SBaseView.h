#pragma once

#include "Visualizer/Elements/SVector3.h"
#include "Visualizer/Views/SViewGeometry.h"

#include <QColor>
#include <QHash>
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QOpenGLWidget>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct GLUquadric;
class QEvent;
class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class SViewFrame;
class S3DObject;
class S3DScene;
class SAbstractComponent;
class SAbstractPoint;
class SAntenna;
class SGuiStates;
class SHierarchy;
class SLinkObject;
class SNode3D;
class STexture;
class SViewPickSquare;

// One selection hit: the depth range (as GL stores it) and the names.
struct SHitRecord
{
    quint32 minDepth = 0;
    quint32 maxDepth = 0;
    QList<int> names;
};

// A label the GL pass placed; painted over the frame once the pass is done.
// Positions are widget pixels, y from the top, at the text's baseline.
struct SQueuedLabel
{
    QString text;
    double x = 0.0;
    double y = 0.0;
    QColor color;
    // Set for a text in a font of its own (the measuring box's); such a
    // label is painted by the painter, never from the shared atlas.
    std::optional<QFont> font;
};

// The OpenGL widget every scenario view derives from: box and projection,
// the attached scene and its resources, the element draw pass with its
// labels, the drawing primitives the passes share, and the tool cursor.
// The hierarchy owns the scene; a view only watches it.
class SBaseView : public QOpenGLWidget
{
    Q_OBJECT
public:
    SBaseView(QWidget *parent, QWidget *shareWidget);
    ~SBaseView() override;

    // ---- projection and coordinates ----
    void setViewType(int code) { m_viewType = code; }
    int viewType() const { return m_viewType; }
    SProjectionState projectionState() const { return m_projection; }
    void setProjectionState(const SProjectionState &box) { m_projection = box; }
    bool isBoxExplicit() const { return m_boxExplicit; }
    void setBoxExplicit(bool on) { m_boxExplicit = on; }
    const SBoxFitState &fitState() const { return m_fit; }
    void fitBoxToWidget();
    const double *modelView() const { return m_modelView; }
    // Keeps the current GL model-view as the matrix the projections use.
    void storeModelView();
    SViewFrustum &frustum() { return m_frustum; }

    virtual SVector3 worldPointAt(int x, int y);
    virtual SVector3 worldToScreen(double x, double y, double z);
    virtual SVector3 screenToWorld(double x, double y, double depth);
    virtual void setupProjection();
    virtual void applyProjection();
    virtual void drawAxes();
    virtual void drawAxisLabels();
    double worldPerPixels(double pixels);
    void objectScale3D(double &x, double &y, double &z);
    void visibleAxisRange(int axis, double &from, double &to);
    void sceneAxisRange(int axis, double &from, double &to);
    void hierarchyAxisRange(int axis, double &from, double &to, SHierarchy *hierarchy);

    // ---- scene, resources and lifetimes ----
    void setScene(S3DScene *scene);
    S3DScene *scene() const { return m_scene.data(); }
    SGuiStates *guiStates() const;
    void acquireObjectResource(int index);
    void updateObjectResource(int index);
    bool ageObject(int index, int &count);
    void removeTransientObjects();

    // ---- the element draw pass ----
    void drawScene(bool normalPaint, int viewType);
    void drawObject(S3DObject *object, int viewType, bool normalPaint);
    void drawNodeLabels(S3DObject *object);
    virtual void hitRecordsAt(QList<SHitRecord> &records, int x, int y);
    bool isPicking() const { return m_picking; }
    QString hoverKey() const { return m_hoverKey; }
    void setHoverKey(const QString &key) { m_hoverKey = key; }
    QColor markColor() const { return m_markColor; }

    // The object routines and overlays of the pass. Draws an object of
    // kinds 0 to 7 by its kind; the flag goes to the link drawing only.
    void drawAnimationObject(S3DObject *object, bool normalPaint);
    // A nested hierarchy as a translucent box with its icon.
    void drawHierarchyObject(S3DObject *object);
    void drawHierarchyCanvas(S3DObject *object);
    void drawNodeAntennaPatterns(int nodeId);
    // Without own heights every point of the path lies at z = 5.
    void drawMobilityPath(SAbstractComponent *component, bool useOwnHeight);
    void drawWatermark(int viewType);
    void drawHudObjects();
    void drawWeatherPolygon();
    virtual void captureHierarchyThumbnails();
    // The packet and queue routines the dispatch chooses by kind; their
    // drawing lands with the animation objects' data.
    virtual void drawBroadcastObject(S3DObject *object);
    virtual void drawBroadcastCurves(S3DObject *object);
    // With explicit set, from and to replace the packet's ends.
    virtual void drawBroadcastArrow(S3DObject *object, bool explicitEnds, const SVector3 &from, const SVector3 &to);
    virtual void drawUnicastObject(S3DObject *object, bool viaSubnet);
    virtual void drawReceiveObject(S3DObject *object, bool viaSubnet);
    virtual void drawQueueObject(S3DObject *object);
    virtual void drawQueueValueBar(S3DObject *object);
    virtual void updateAreaBox();
    virtual void drawLassoPolygon();
    // The dragged box between two corners in display coordinates, already
    // shifted toward the viewer; sidePlane is set for the left view only.
    // Flat views also write the corners and sizes in the upper left.
    void drawMeasureBox(double x1, double y1, double z1, double x2, double y2, double z2, bool sidePlane);
    // The three text lines for scenario corners start and end (empty for
    // the perspective view, type 3).
    static QStringList measureBoxText(int viewType, bool latLon, const SVector3 &start, const SVector3 &end);

    // ---- primitives and frame timing ----
    void drawCircle(double radius, int segments, unsigned int mode, double widthFactor);
    void drawBar(double width, double height, double depth, bool bottom);
    // The gain row of the antenna's current pattern (360 values).
    void drawAntennaPattern(const QVector<double> &gainRow, double azimuth);
    void drawAxisArrows();
    void thirdPoints(const SVector3 &a, const SVector3 &b, SVector3 &p1, SVector3 &p2);
    void drawArrowHead(const SVector3 &from, const SVector3 &to);
    void drawPacketArrow(const SVector3 &start, const SVector3 &c1, const SVector3 &c2, const SVector3 &end,
                         S3DObject *object);
    void drawTriangleMarker(double size);
    virtual void drawHierarchyBox(SHierarchy *hierarchy);
    virtual void drawScreenText(int x, int y, const QString &text);
    virtual QImage grabImage();
    void updateFrameRate();
    int frameRate() const { return m_framesPerSecond; }
    double frameSeconds() const { return m_frameSeconds; }
    bool drawsOverlays() const { return m_drawOverlays; }

    // ---- labels and hover keys ----
    virtual QString componentKey(SAbstractComponent *element);
    virtual QString linkKey(SLinkObject *object);
    void drawAnnotationLabel(S3DObject *object);
    void drawHierarchyLabel(S3DObject *object);
    void drawSubnetLabel(S3DObject *object);
    void drawLinkAddressLabels(S3DObject *object, bool full);
    // A link object's line with its marks; full is false when the pass runs
    // for the navigation map (both ends then lie at z = 5).
    void drawLinkObject(S3DObject *object, bool full);
    // Renders text at a point of the current model-view coordinates.
    void renderLabel(const SVector3 &point, const QString &text);
    // The same in a colour of the caller's, for objects drawn outside the
    // view's own colour state.
    void renderLabel(const SVector3 &point, const QString &text, const QColor &colour);
    const QVector<SQueuedLabel> &queuedLabels() const { return m_labels; }
    // The labels the last finished frame painted.
    const QVector<SQueuedLabel> &paintedLabels() const { return m_paintedLabels; }
    QFont labelFont() const { return m_labelFont; }

    // ---- picking ----
    // Index of the scene object under a window point (y from the top), or -1.
    virtual int pickObject(int x, int y);
    // Selects what lies under the point; whether anything was hit.
    virtual bool selectAt(int x, int y);
    virtual void selectPickedObject(int index, int x, int y);
    // Heads-up display objects hit at the point; the nearest one's index
    // goes to index, -1 when none is near enough to be chosen.
    virtual int hitHudAt(int x, int y, int &index);
    int pickedIndex() const { return m_pickedIndex; }
    void setPickedIndex(int index) { m_pickedIndex = index; }
    int pressedSelectedIndex() const { return m_pressedSelectedIndex; }
    void setPressedSelectedIndex(int index) { m_pressedSelectedIndex = index; }
    S3DObject *pressedObject() const;
    void setPressedObject(S3DObject *object);
    // Shift alone or Ctrl alone at the press: picks toggle instead of replace.
    bool isModifierPressed() const { return m_modifierPressed; }
    void setModifierPressed(bool on) { m_modifierPressed = on; }
    // Element icons (nodes, subnets, weather, hierarchies, applications,
    // annotations): they win over links in a pick at any distance.
    virtual bool isModelObject(S3DObject *object) const;

    // ---- navigation ----
    void zoomBy(int percent);
    // The view-plane ranges as a square box; false when a range is unusable.
    bool setBoxFromRanges(double hFrom, double hTo, double vFrom, double vTo);
    void fitToBox(const SVector3 &a, const SVector3 &b);
    void fitToSceneBounds(const SVector3 &minimum, const SVector3 &maximum);
    virtual bool resetMoveAnimation();
    SVector3 panOffset() const { return m_panOffset; }
    // Announces a change with signalViewChanged, as every box change does.
    void setPanOffset(const SVector3 &offset);
    bool isMoveAnimating() const { return m_moveAnimating; }
    bool isMoveTargetSet() const { return m_moveTargetSet; }
    bool isMoveAnimationReset() const { return m_moveAnimationReset; }
    double moveStep() const { return m_moveStep; }
    // The wheel's zoom: touchpad deltas below ten accumulate until they do.
    void wheelZoom(int delta);

    // ---- mouse, keyboard and drag ----
    // Screen position of the last press, move, double click or release in
    // any view: the keys act on the view under it.
    static QPoint lastGlobalMousePos();
    static void setLastGlobalMousePos(const QPoint &position);
    virtual void sceneMouseMove(QMouseEvent *event);
    virtual void sceneMouseEvent(QMouseEvent *event);
    SBaseView *viewUnder(QMouseEvent *event);
    virtual void dragToOtherView(QMouseEvent *event);
    virtual void dropOnOtherView(QMouseEvent *event);
    virtual bool endsPlacementMode(QMouseEvent *event);
    virtual void designMousePress(QMouseEvent *event);
    virtual void runMousePress(QMouseEvent *event);
    virtual void connectToolPress(QMouseEvent *event);
    virtual void showCursorCoordinates(QMouseEvent *event);
    virtual void dragHud(int x, int y);
    // One drag step of the selection to the widget pixel (y from the top).
    virtual void dragSelection(int x, int y);
    // Picks the object under the event for the hover key. Moves pick at most
    // once per pass of the event loop; a later move in the same pass is
    // picked once in the next pass, at its own position.
    virtual void updateHoverKey(QMouseEvent *event);
    void refreshHover();
    void removeVisualizationObjects();
    QPointer<S3DScene> scenePointer() const { return m_scene; }
    SViewFrame *viewFrame() const;
    // Selects the element objects whose window positions lie inside the
    // window polygon; the others keep their state.
    void selectInsidePolygon(const QVector<SVector3> &polygon, int count);
    bool isMousePressed() const { return m_mousePressed; }
    bool isAreaSelectPending() const { return m_areaSelectPending; }
    bool isAreaBoxValid() const { return m_areaBoxValid; }
    bool isLassoActive() const { return m_lassoActive; }
    SVector3 areaStart() const { return m_areaStart; }
    SVector3 areaEnd() const { return m_areaEnd; }
    const QVector<SVector3> &selectionPolygon() const { return m_selectionPolygon; }
    QPoint dragAnchor() const { return m_dragAnchor; }
    QPoint lastMousePos() const { return m_lastMousePos; }
    // Position in the current scenario's group list of the group whose area
    // the drag shows; 0 for none.
    int trackedGroupIndex() const { return m_trackedGroupIndex; }
    // Picks the hover key has made since the view was built.
    int hoverPickCount() const { return m_hoverPicks; }

    // Test seams of the driver check: the version probe, the exit and
    // whether a box may be shown. Empty functions restore the defaults.
    static void setGlVersionProbe(std::function<const char *()> probe);
    static void setExitHandler(std::function<void(int)> handler);
    // Test seam: whether flat-view selection passes leave out the objects
    // that cannot reach the pick square (on by default).
    static void setSelectionCull(bool on);
    // Test seam: whether labels are drawn from the shared label textures
    // (on by default) or by a painter over the frame.
    static void setLabelAtlas(bool on);
    // Objects the last flat-view selection pass left out that way.
    int selectionLeftOut() const { return m_selectionLeftOut; }
    // The driver message with the given knowledge-base address.
    static QString driverMessage();
    static const char *knowledgeBaseAddress();
    // Blocks of the tessellator's combine callback still held.
    static int pendingCombineBlocks();

signals:
    void signalViewChanged();
    void signalSelectionChanged(bool changed);

public slots:
    void slotCheckForCursor();
    virtual void moveViewToPosition(const SVector3 &position);
    virtual void slotZoomIn();
    virtual void slotZoomOut();
    void slotResetView();

protected:
    // The pointer state a subclass with its own mouse handling keeps in line.
    void setMousePressed(bool on) { m_mousePressed = on; }
    void setLastMousePos(const QPoint &position) { m_lastMousePos = position; }
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Paints the queued labels over the finished GL frame and empties the
    // queue; the subclasses' paint ends with it.
    void paintLabelQueue();
    void paintLabelsFromAtlas();
    void beginPass() { m_labels.clear(); }
    // The draw pass in selection mode around a window point, into buffer;
    // answers GL's hit count (negative when even the largest buffer
    // overflowed).
    GLint runSelectionPass(int x, int y, double pickSide, int firstBufferWords, std::vector<GLuint> &buffer,
                           const std::function<void()> &projection,
                           const std::function<void(double, double, const int *)> &beforeDraw = {});
    void setPicking(bool on) { m_picking = on; }
    bool driverFailed() const { return m_driverFailed; }
    // Queues the next glide step of moveViewToPosition; a step queued
    // before the last resetMoveAnimation is dropped.
    void queueMoveStep(const SVector3 &position);

    // Fields the subclasses' paints read.
    SVector3 m_panOffset;
    // Objects, by scene index, that a selection pass leaves out because all
    // they draw lies outside the pick rectangle; empty leaves out nothing.
    QVector<bool> m_pickCulled;
    QColor m_backgroundColor{192, 192, 192, 255};

private:
    // Whether the scene's scenario places elements by latitude and longitude.
    bool sceneIsLatLon() const;
    // Current matrices and viewport of the context.
    void readMatrices(double *modelView, double *projection, int *viewport) const;
    // Whether the point lies behind the eye (or in its plane) under these
    // matrices, where a projected label would land mirrored.
    static bool behindEye(const double *modelView, const double *projection, const SVector3 &p);
    void reportDriverFailure();
    void drawApplicationObject(S3DObject *object, int viewType, SVector3 &p, bool &stop);
    void drawResourceOf(S3DObject *object, int viewType, bool normalPaint, double distance);
    void applyColour(const QColor &colour);
    // Where a link object's line runs in this scene; true for a free end.
    bool linkLineEnds(SLinkObject *link, bool full, SVector3 &a, SVector3 &b) const;
    // The device a node model object draws and where it stands: the
    // object's own element when it still has the object's id, else the
    // scenario's device of that id (null when none has it).
    SNode3D *modelObjectNode(S3DObject *object, SAbstractComponent *component, int &nodeId, SVector3 &p) const;
    bool missesPickSquare(S3DObject *object, SViewPickSquare &square);
    void endLineDrawing();
    // Draws what the batches below hold; every draw that is not batched
    // flushes first, so the frame keeps the order of the object list.
    void flushDrawBatches();
    void flushLineBatch();
    // Packet arrows join the pass's batch while it batches; false when the
    // arrow must be drawn at once.
    bool batchPacketArrow(const SVector3 &start, const SVector3 &at, bool withLine);
    void flushPacketBatch();
    void flushPictureBatch();
    void appendLine(const QColor &colour, float width, int factor, quint16 pattern, const SVector3 &a,
                    const SVector3 &b);
    // The flat-view picture of a plain node object into the batch; false
    // when the object must be drawn the usual way.
    bool batchNodePicture(S3DObject *object, int viewType, const SVector3 &p, const SVector3 &turn,
                          const SVector3 &scale, bool turnIcon);
    QColor labelColourOf(const S3DObject *object) const;
    // Where a packet's end is drawn; far off the canvas without the node.
    SVector3 packetEndPosition(SAbstractPoint *point) const;
    // A unit sphere compiled once per view, drawn at the radius.
    void drawPacketSphere(double radius, const QColor &fill, const QColor &outline);
    void drawTravellingPacket(S3DObject *object, bool viaSubnet);
    // Pushes the transform of a queue's bar beside its node; k is the
    // bar's unit (2 pixels in the flat views). False (nothing pushed) when
    // the view's scale cannot be measured.
    bool beginQueueBar(S3DObject *object, double &k);

    SProjectionState m_projection;
    SViewFrustum m_frustum;
    SBoxFitState m_fit;
    bool m_boxExplicit = false;
    bool m_drawOverlays = true;
    bool m_picking = false;
    bool m_driverFailed = false;
    QFont m_labelFont;
    QFont m_measureFont;
    int m_viewWidth = 0;
    int m_viewHeight = 0;
    QPointer<S3DScene> m_scene;
    double m_modelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GLUquadric *m_quadric = nullptr;
    unsigned int m_packetSphereList = 0;
    QString m_hoverKey;
    int m_viewType = 0;
    int m_framesPerSecond = 0;
    double m_frameSeconds = 0.0;
    QColor m_labelColor{0, 0, 0, 255};
    QColor m_selectedLabelColor{255, 0, 0, 255};
    QColor m_markColor{255, 0, 0, 255};
    QColor m_currentColour{255, 255, 255, 255};
    std::unique_ptr<STexture> m_hitlOrangeTexture;
    std::unique_ptr<STexture> m_hitlRedTexture;
    unsigned int m_watermarkTexture = 0;
    bool m_watermarkLoaded = false;
    QPixmap m_watermarkImage;
    QVector<SQueuedLabel> m_labels;
    QVector<SQueuedLabel> m_paintedLabels;
    // Shaped glyphs of label texts, kept across frames: the labels of a
    // large scene stay the same from frame to frame, and shaping each one
    // again, then drawing it on its own, costs more than the GL pass.
    QHash<QString, QList<QGlyphRun>> m_labelGlyphs;
    const QList<QGlyphRun> *labelGlyphs(const QString &text);
    // Measures of the label font, taken once: every node label needs them.
    int m_blankPairWidth = 0;
    int m_labelLineHeight = 0;
    int m_labelAscent = 0;
    // Per pass: the matrices the labels project with (the pass level, where
    // each object's matrices have been popped again) and the model answers.
    bool m_inPass = false;
    double m_passModelView[16] = {};
    double m_passProjection[16] = {};
    int m_passViewport[4] = {};
    QHash<QString, double> m_passLabelOffsets;
    QMetaObject::Connection m_sceneSelectionConnection;
    // Normal passes draw consecutive lines of equal colour, width and
    // stipple as one primitive, and consecutive flat-view pictures of one
    // texture as another: a primitive per object costs far more than the
    // object on a software renderer. Selection passes never batch, so each
    // object keeps its own name.
    bool m_batching = false;
    // Selection buffer words the last hit list needed: a crowded point asked
    // again starts there instead of overflowing its way up once more.
    int m_hitBufferWords = 1024;
    // Side in pixels of the pick square of the selection pass running.
    double m_selectionSide = 0.0;
    int m_selectionLeftOut = 0;
    // One per line style met since the last flush, in order of first use:
    // the links of a run are drawn style by style.
    struct LineBatch
    {
        QColor colour;
        float width = 1.0f;
        int factor = 1;
        quint16 pattern = 0xFFFF;
        // As GL keeps vertices: the conversion is the one glVertex3d makes.
        std::vector<float> points;
    };
    std::vector<LineBatch> m_lineBatches;
    // Indexes into m_lineBatches of the styles met since the last flush.
    std::vector<size_t> m_lineOrder;
    struct PictureBatch
    {
        unsigned int texture = 0;
        // s, t, x, y, z per corner.
        std::vector<double> corners;
    } m_pictureBatch;
    // The packet arrows of a normal pass: their lines in scene units and
    // their heads already in pixels, each vertex with its colour, drawn
    // with one change of state and of projection for all of them.
    struct PacketBatch
    {
        std::vector<double> lines;
        std::vector<unsigned char> lineColours;
        std::vector<double> heads;
        std::vector<unsigned char> headColours;
    } m_packetBatch;

    // Picking state.
    // One selection pass: fills the hit names (the fourth word of each
    // record) and returns the hit count; -1 without a scene.
    int selectionPass(int x, int y, QVector<int> &names);
    void showSceneCoordinates(const SVector3 &scenePoint);
    int m_pickedIndex = -1;
    int m_pressedSelectedIndex = -1;
    QPointer<S3DObject> m_pressedObject;
    bool m_modifierPressed = false;

    // Navigation state.
    bool m_moveTargetSet = false;
    bool m_moveAnimationReset = false;
    bool m_moveAnimating = false;
    double m_moveStep = 0.0;
    double m_moveTarget[4] = {0, 0, 0, 0};
    double m_moveDelta[4] = {0, 0, 0, 0};
    // Bumped by every reset, so steps queued by an abandoned glide drop out.
    quint64 m_moveGeneration = 0;
    int m_wheelRemainder = 0;

    // Mouse, keyboard and drag state.
    void pickHoverKey(const QPoint &position);
    void flushHoverPick();
    void showScenarioPoint(const SVector3 &scenarioPoint);
    // Checks the view tools off and invokes the visualizer's tool slot.
    void invokeToolSlot(const char *slot);
    // The hierarchy window under the cursor: closed (C) or its nested
    // hierarchies opened (O); then the view there takes the keyboard.
    void closeHierarchyUnderCursor();
    void openHierarchiesUnderCursor();
    void focusViewUnderCursor();
    void trackGroupArea(int x, int y, bool &locked);
    void moveSingleElement(int x, int y);
    void moveSeveralElements(int x, int y, const QList<SAbstractComponent *> &selected);
    void commitGroupArea(int x, int y);
    bool m_mousePressed = false;
    bool m_areaSelectPending = false;
    bool m_areaBoxValid = false;
    bool m_lassoActive = false;
    SVector3 m_areaStart;
    SVector3 m_areaEnd;
    QPoint m_dragAnchor;
    QPoint m_lastMousePos;
    QVector<SVector3> m_selectionPolygon;
    int m_trackedGroupIndex = 0;
    int m_hoverPicks = 0;
    bool m_hoverPickedThisPass = false;
    bool m_hoverPickPending = false;
    QPoint m_pendingHoverPosition;
    QPoint m_lastHoverPickPosition{-1, -1};
};

// A filled polygon of the corners in the current colour, through the one
// tessellator of all views.
void drawTessellatedPolygon(const QVector<SVector3> &corners);
// The tessellator's combine callback: a new vertex kept until the polygon
// is finished.
void tessCombineCallback(double coords[3], void *vertexData[4], float weights[4], void **out);
