/*
 * Draws three axis-aligned views through one shared paint routine; a subclass adds only its
 * picture name, the buffers to clear, the picture's corners and, where needed, a look-at. The GL
 * set-up loads the picture, and each paint then applies projection, pan and camera in that order
 * before the scene is drawn. Selection passes run through the same routine but skip clearing,
 * projection set-up, overlays and labels.
 */
#include "Visualizer/Views/SFlatViews.h"

#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scene/STexture.h"
#include "Visualizer/Views/SViewGeometry.h"
#include "Visualizer/Views/SViewRulers.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <GL/gl.h>
#include <GL/glu.h>

SFlatView::SFlatView(QWidget *parent, QWidget *shareWidget, int viewType, const QString &axisPictureName,
                     unsigned int clearBits)
    : SBaseView(parent, shareWidget), m_axisTexture(std::make_unique<STexture>()),
      m_axisPictureName(axisPictureName), m_clearBits(clearBits)
{
    setViewType(viewType);
    m_viewFrame = new SViewFrame(this);
}

SFlatView::~SFlatView()
{
    // The texture's GL name belongs to this view's context.
    if (context()) {
        makeCurrent();
        m_axisTexture->release();
        doneCurrent();
    }
}

void SFlatView::initializeGL()
{
    SBaseView::initializeGL();
    // Without a working driver the picture is never loaded, and paintGL leaves on the same test.
    if (driverFailed())
        return;
    m_axisTexture->loadTga(SVisualizerApp::locateResourceFile(m_axisPictureName));
}

void SFlatView::paintGL()
{
    if (driverFailed())
        return;
    const bool picking = isPicking();
    beginPass();
    // A selection pass runs inside the caller's pick projection and must
    // leave the shown frame alone.
    if (!picking) {
        setupProjection();
        glClearColor(GLfloat(m_backgroundColor.redF()), GLfloat(m_backgroundColor.greenF()),
                     GLfloat(m_backgroundColor.blueF()), GLfloat(m_backgroundColor.alphaF()));
        glClear(m_clearBits);
    }
    glInitNames();
    // Loading a name onto an empty stack is a GL error, so one entry is pushed for the elements to
    // replace. Outside selection mode GL ignores the name calls.
    glPushName(0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPushMatrix();
    // The rulers read the same pan (SBaseView::visibleAxisRange).
    double panH = 0.0;
    double panV = 0.0;
    SViewGeometry::viewPlane(viewType(), m_panOffset, panH, panV);
    // Issued before the camera, so the shift acts along the screen's axes whichever way the view
    // looks.
    glTranslated(panH, panV, 0.0);
    applyCamera();
    storeModelView();
    frustum().update();
    drawScene(true, viewType());
    if (!picking) {
        updateAreaBox();
        drawLassoPolygon();
    }
    glPopMatrix();
    glPopName();
    if (!picking) {
        updateFrameRate();
        paintLabelQueue();
    }
}

void SFlatView::drawAxes()
{
    double modelView[16];
    double projection[16];
    int viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    SVector3 origin;
    // Window point (55, 55) is turned back into scene coordinates for every draw, which cancels
    // pan and zoom and holds the picture at that spot in the corner.
    gluUnProject(55, 55, 0.3, modelView, projection, viewport, &origin.x, &origin.y, &origin.z);
    // A tenth of the box's width, so the picture keeps its size on screen.
    const SProjectionState box = projectionState();
    // These are half sizes: a box 200 units wide gives a = 10 and b = 7.5, a picture of 20 by 15
    // units.
    const double a = (box.right - box.left) / 20.0;
    const double b = 0.75 * a;

    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    m_axisTexture->bind();
    glPushMatrix();
    glTranslated(origin.x, origin.y, origin.z);
    glBegin(GL_QUADS);
    drawAxisQuad(a, b);
    glEnd();
    glPopMatrix();
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    // The qualified call is needed: this class overrides drawAxisLabels with an empty body.
    SBaseView::drawAxisLabels();
}

// ---- the three views ----

SFrontView::SFrontView(QWidget *parent, QWidget *shareWidget)
    : SFlatView(parent, shareWidget, 0, QStringLiteral("axisFront.tga"), GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)
{
}

void SFrontView::drawAxisQuad(double a, double b)
{
    // Only 0.8 by 0.86 of the texture is mapped. The corners run counterclockwise as the viewer
    // sees them, so the front face shows.
    glTexCoord2d(0, 0.86);
    glVertex3d(-a, b, 1);
    glTexCoord2d(0, 0);
    glVertex3d(-a, -b, 1);
    glTexCoord2d(0.8, 0);
    glVertex3d(a, -b, 1);
    glTexCoord2d(0.8, 0.86);
    glVertex3d(a, b, 1);
}

SLeftView::SLeftView(QWidget *parent, QWidget *shareWidget)
    : SFlatView(parent, shareWidget, 1, QStringLiteral("axisLeft.tga"),
                GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)
{
}

void SLeftView::applyCamera()
{
    // Looking from +x towards the origin with z up puts +y on the right.
    gluLookAt(1, 0, 0, 0, 0, 0, 0, 0, 1);
}

void SLeftView::drawAxisQuad(double a, double b)
{
    glTexCoord2d(0.8, 0);
    glVertex3d(1, a, -b);
    glTexCoord2d(0.8, 0.86);
    glVertex3d(1, a, b);
    glTexCoord2d(0, 0.86);
    glVertex3d(1, -a, b);
    glTexCoord2d(0, 0);
    glVertex3d(1, -a, -b);
}

STopView::STopView(QWidget *parent, QWidget *shareWidget)
    : SFlatView(parent, shareWidget, 2, QStringLiteral("axisTop.tga"), GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)
{
}

void STopView::applyCamera()
{
    // The eye is on the negative y axis looking along +y, so x runs to the right and z up.
    gluLookAt(0, -1, 0, 0, 0, 0, 0, 0, 1);
}

void STopView::drawAxisQuad(double a, double b)
{
    glTexCoord2d(0, 0.86);
    glVertex3d(-a, 1, b);
    glTexCoord2d(0, 0);
    glVertex3d(-a, 1, -b);
    glTexCoord2d(0.8, 0);
    glVertex3d(a, 1, -b);
    glTexCoord2d(0.8, 0.86);
    glVertex3d(a, 1, b);
}
