#pragma once

#include "Visualizer/Elements/SVector3.h"
#include "Visualizer/Views/SBaseView.h"

#include <QOpenGLWidget>
#include <QRectF>
#include <QVector>

#include <memory>

struct GLUquadric;
class QEvent;
class QMouseEvent;
class S3DScene;
class SCamera;
class STexture;

// The navigation map: the current scenario's terrain seen from straight
// above with the scene drawn flat, node ids and subnet addresses written on
// it, and a marker where the 3D camera stands. Dragging the marker pans the
// 3D camera. Lives in the views' share group, so the scene's lists and
// textures draw in it.
class SPlanarView : public QOpenGLWidget
{
    Q_OBJECT
public:
    SPlanarView(QWidget *parent, QWidget *shareWidget, Qt::WindowFlags flags = {});
    ~SPlanarView() override;

    // Height of the map's camera over a terrain rectangle: the whole
    // rectangle fits the 60-degree field of view.
    static double viewDistanceFor(const QRectF &terrain);
    // Marker units per scene unit at that height.
    static double markerScaleFor(double viewDistance) { return viewDistance / 1299.038; }
    // Where the marker stands and where the 3D camera looks, tracked node or
    // not (trackedPosition is null when no tracked node exists).
    static void markerAndLook(const SVector3 &eye, const SVector3 &lookAt, bool tracking,
                              const SVector3 *trackedPosition, SVector3 &marker, SVector3 &look);

    bool isDragging() const { return m_dragging; }
    double viewDistance() const { return m_viewDistance; }
    double pixelScaleX() const { return m_pixelScaleX; }
    double pixelScaleY() const { return m_pixelScaleY; }
    SVector3 target() const { return SVector3(m_targetX, m_targetY, 0.0); }
    bool isRepaintTimerActive() const { return m_timerId != 0; }
    bool hasMarkerTexture() const;
    // Whether the map's own selection pass at a widget pixel (y from the
    // top) hits the marker.
    bool markerHitAt(int x, int y);
    // The labels the last finished paint wrote.
    const QVector<SQueuedLabel> &paintedLabels() const { return m_paintedLabels; }
    static QFont labelFont();

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void drawMap();
    void drawLabels(S3DScene *scene);
    void queueLabel(const SVector3 &point, const QString &text);
    void paintLabels();
    SCamera *camera() const;

    bool m_dragging = false;
    bool m_picking = false;
    double m_viewDistance = 0.0;
    double m_markerHalfWidth = 100.5;
    double m_markerHalfHeight = 70.0;
    double m_pixelScaleX = 0.0;
    double m_pixelScaleY = 0.0;
    double m_targetX = 0.0;
    double m_targetY = 0.0;
    std::unique_ptr<STexture> m_markerTexture;
    int m_lastMouseX = 0;
    int m_lastMouseY = 0;
    int m_timerId = 0;
    GLUquadric *m_quadric = nullptr;
    QVector<SQueuedLabel> m_labels;
    QVector<SQueuedLabel> m_paintedLabels;
};
