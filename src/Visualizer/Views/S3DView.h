#pragma once

#include "Visualizer/Views/SBaseView.h"
#include "Visualizer/Elements/SVector3.h"

#include <QPoint>
#include <QPointer>

#include <memory>

class QAction;
class QFrame;
class QKeyEvent;
class QMouseEvent;
class QOpenGLFramebufferObject;
class QWheelEvent;
class S3DViewFrame;
struct GLUquadric;
class STexture;

// The perspective member of a hierarchy's split view: draws the scene
// through the scene's camera with a 60 degree perspective and one light,
// and turns mouse, wheel and keys into camera moves (rotate, pan, zoom,
// free camera with mouse look, the lens), picking, the fly-to and the saved
// camera view shortcuts. What all views share lives in the base.
class S3DView : public SBaseView
{
    Q_OBJECT
public:
    S3DView(QWidget *parent, QWidget *shareWidget);
    ~S3DView() override;

    // Picking: the index of the object under the window point (-1 for none
    // and without a scene), and a click's selection with whether anything
    // was hit.
    int pickObject(int x, int y) override;
    bool selectAt(int x, int y) override;
    void setupProjection() override;
    void applyProjection() override;

    QAction *saveViewAction() const { return m_saveViewAction; }
    QAction *deleteAllViewsAction() const { return m_deleteAllViewsAction; }
    QAction *reloadAllViewsAction() const { return m_reloadAllViewsAction; }
    // The widget centre on the screen.
    int globalCenterX() const;
    int globalCenterY() const;
    // The wrapper the split view lays out in place of the bare view.
    QFrame *frameWidget() const { return m_frame; }

    // ---- camera operations used by the split view and the toolbars ----
    // The scene point under the view centre, (0, 0, 0) over empty sky.
    SVector3 pointAtViewCentre();
    void lookAtViewCentre();
    void updatePanScale();
    void setLensCapture(bool capture);
    void alignFirstPersonCamera();
    // A mouse-like motion turned into zoom, rotation or pan; referenceType
    // is QEvent::KeyPress for motions measured from the widget centre.
    void dragCamera(QMouseEvent *event, int referenceType, bool zoom);
    void rotateCamera(int dx, int dy);
    void captureLens();
    // The last lens picture (256 by 256), null before the first capture.
    QImage lensImage();
    // The scene's light and background, passed in by the split view.
    void setLightPosition(const SVector3 &position, bool positional);
    void setLightColour(const QColor &colour);
    void setBackgroundColor(const QColor &colour);
    // Clears the flight as well as the base's glide.
    bool resetMoveAnimation() override;

    // ---- state the split view, the toolbars and tests read ----
    double aspect() const { return m_aspect; }
    double fieldOfView() const { return m_fieldOfView; }
    double panScaleX() const { return m_panScaleX; }
    double panScaleY() const { return m_panScaleY; }
    bool isDollyZoom() const { return m_dollyZoom; }
    bool isKeyHeld() const { return m_keyHeld; }
    QPointF lensCentre() const { return m_lensCentre; }
    bool hasLensImage() const { return m_lensCaptured; }
    bool isFlying() const { return m_flying; }
    double flightParameter() const { return m_flightT; }
    bool isPressed() const { return m_pressed; }

    // The selection buffer's starting size in words; a crowded point grows
    // it. Tests shrink it to see the growth.
    static void setInitialSelectBufferSize(int words);
    // Whether picks leave out the device models that cannot be under the
    // pick rectangle (on by default); tests compare against the plain pass.
    static void setPickPreCull(bool on);
    // The hit records of the selection pass at a window point, in buffer
    // order: the object index and the record's minimum depth.
    QList<QPair<int, quint32>> selectionRecords(int x, int y);

public slots:
    void moveViewToPosition(const SVector3 &position) override;
    void slotContextMenuRequested(QPoint position);
    void slotRecordNewCameraPosition();
    void slotRemoveAllCameraPosition();
    void slotReloadAllCameraPosition();
    void slotZoomIn() override;
    void slotZoomOut() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

private:
    friend class S3DViewFrame;
    struct Hit
    {
        int index = -1;
        quint32 minDepth = 0;
    };
    // The 5 by 5 pixel selection pass at the window point; the records in
    // buffer order, each with its one name.
    QList<Hit> selectionHits(int x, int y);
    // Marks, in the base's pick mask, the device models whose whole drawing
    // lies outside the 5 by 5 pixel pick rectangle at (x, y) in viewport
    // pixels, y upwards. Anything it cannot bound stays in the pass.
    void cullForPick(double x, double y, const int viewport[4]);
    void applyCamera();
    void drawLens();
    void zoomStep(bool in);
    // Repaints unless the split view's timer does it or a key is held.
    void repaintUnlessDriven(bool honourKeyHeld);
    bool refreshTimerRuns() const;
    void syncTableSelection();
    void invokeViewTool(const char *slot);

    double m_aspect = 0.0;
    double m_fieldOfView = 60.0;
    float m_lightPosition[4] = {1000.0f, 1000.0f, 1000.0f, 0.0f};
    float m_lightColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    QPointF m_lensCentre;
    double m_panScaleX = 0.0;
    double m_panScaleY = 0.0;
    float m_centreDepth = 0.0f;
    int m_lastY = 0;
    bool m_keyHeld = false;
    bool m_dollyZoom = false;
    bool m_depthReadPending = false;
    std::unique_ptr<STexture> m_crossHairTexture;
    GLUquadric *m_lensQuadric = nullptr;
    std::unique_ptr<QOpenGLFramebufferObject> m_lensBuffer;
    bool m_lensCaptured = false;
    QPoint m_depthReadPixel;
    SVector3 m_flightStart;
    SVector3 m_flightControl1;
    SVector3 m_flightControl2;
    bool m_flying = false;
    int m_flightStep = 0;
    double m_flightT = 0.0;
    // Bumped by every reset, so steps queued by an abandoned flight drop out.
    quint64 m_flightGeneration = 0;
    QPointer<QAction> m_saveViewAction;
    QPointer<QAction> m_deleteAllViewsAction;
    QPointer<QAction> m_reloadAllViewsAction;
    QFrame *m_frame = nullptr;

    // Pointer state of this view.
    bool m_pressed = false;
    bool m_normalPass = true;
    QPoint m_pressPosition;
    QPoint m_lastMousePosition;
};
