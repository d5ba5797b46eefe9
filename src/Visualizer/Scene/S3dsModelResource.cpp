/*
 * Draws a scene element as a 3DS model or as a small picture, chosen by a text of up to two
 * tab-separated file names. The names are resolved as soon as the text is set, but the image and
 * the model are read only when a draw needs them, with an OpenGL context current. Mode 3 shows the
 * model, or a billboard facing the screen if there is none; modes 0 to 2 lay the picture flat in
 * one of three planes. Decoded models come from a shared store, while the picture and its half
 * sizes belong to each resource. The free functions at the end hold the size and corner arithmetic
 * of the flat pictures.
 */
#include "Visualizer/Scene/S3dsModelResource.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOpenGLContext>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

namespace {
void s3dsResourceLog(const QString &message)
{
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        app->gui()->writeToErrorLog(message, false);
}

// Six significant digits: 12.3456789 becomes "12.3457", and large values switch to exponent form,
// 1234567 giving "1.23457e+06".
QString s3dsNumber(double value)
{
    return QString::number(value, 'g', 6);
}
} // namespace

S3DSObjectResource::S3DSObjectResource(int userScene, int userIndex, const QString &text)
    : S3DResource(userScene, userIndex, text)
{
    setKind(7);
    applyKey();
}

// The shared model goes with its last resource; its GL objects are deleted
// in their own share group, now or when that group is next current.
S3DSObjectResource::~S3DSObjectResource() = default;

// Resolves the text without touching the resource, so it can be called before anything is loaded.
// Messages are collected for the caller to log. For "a.3ds", a tab and "b.png", both existing, the
// key is a model with b.png as its picture for the flat views.
S3DSObjectResource::Key S3DSObjectResource::readKey(const QString &text)
{
    Key key;
    const QStringList parts = text.split(u'\t').mid(0, 2);
    for (QString part : parts) {
        // An element without a model (or without an icon) leaves its part
        // empty: nothing is missing then.
        if (part.isEmpty())
            continue;
        // A name that exists as written wins; the resource folders are searched only after that.
        if (!QFile::exists(part))
            part = SVisualizerApp::locateResourceFile(part);
        const bool exists = !part.isEmpty() && QFile::exists(part);
        // The extension may stand anywhere in the path and in either case, so a picture inside a
        // folder called "x.3ds" would be taken for a model.
        if (exists && part.contains(QLatin1String(".3ds"), Qt::CaseInsensitive)) {
            key.isModel = true;
            key.modelFile = part;
        } else if (exists && part != QLatin1String("false") && part != QLatin1String("true")) {
            // A later picture replaces an earlier one, including the default icon set below for a
            // missing first part.
            key.imageFile = part;
        } else if (!exists && key.imageFile.isEmpty()) {
            key.messages.append(QStringLiteral("Could not find image [%1]").arg(part));
            key.imageFile = qEnvironmentVariable("KELIO_HOME") + QLatin1String("/gui/icons/default.png");
        }
    }
    // A key that names neither a model nor a picture still gets an icon, so the element stays
    // visible.
    if (!key.isModel && key.imageFile.isEmpty())
        key.imageFile = qEnvironmentVariable("KELIO_HOME") + QLatin1String("/gui/icons/default.png");
    return key;
}

// Gives the step that drawModel passes on, larger for distant models. Up to 4 objects the distance
// is ignored: 3 objects at 2000 give 1, while 12 objects at 900 give 4. The limits themselves
// belong to the nearer range, so exactly 500 gives 1.
int S3DSObjectResource::levelOfDetailStep(int objectCount, double distance)
{
    if (objectCount <= 4)
        return 1;
    if (distance > 1500)
        return 6;
    if (distance > 1000)
        return 5;
    if (distance > 800)
        return 4;
    if (distance > 500)
        return 3;
    return 1;
}

// Limits the longer side to 42 pixels and keeps the proportions, cutting off fractions: 100 x 50
// has the ratio 2 and becomes 42 x 21. Smaller and empty sizes come back unchanged, so nothing is
// enlarged.
QSize S3DSObjectResource::scaledImageSize(const QSize &size)
{
    const int w = size.width();
    const int h = size.height();
    if (w <= 0 || h <= 0 || (w <= 42 && h <= 42))
        return size;
    if (w > h)
        return QSize(42, int(42.0 / (double(w) / h)));
    return QSize(int(42.0 / (double(h) / w)), 42);
}

// Tries the name relative to the model's folder first. Failing that, it drops any folder part and
// compares file names without regard to case, so "MAPS\WOOD.TGA" finds "wood.tga" beside the
// model. With no match the direct path is returned although no such file exists, so the caller
// must cope with a failed load.
QString S3DSObjectResource::textureFilePath(const QString &modelFile, const QString &textureName)
{
    const QString folder = QFileInfo(modelFile).absolutePath();
    QString name = textureName;
    name.replace(u'\\', u'/');
    const QString direct = folder + u'/' + name;
    if (QFile::exists(direct))
        return direct;
    // Names written on other systems come in capitals and 8.3 form.
    const QString bare = QFileInfo(name).fileName();
    const QStringList entries = QDir(folder).entryList(QDir::Files);
    for (const QString &entry : entries) {
        if (entry.compare(bare, Qt::CaseInsensitive) == 0)
            return folder + u'/' + entry;
    }
    return direct;
}

bool S3DSObjectResource::readsAsTga(const QString &textureName)
{
    QString name = textureName;
    name.replace(u'\\', u'/');
    // The comparison respects case: "WOOD.TGA" matches and "wood.tga" does not.
    return QFileInfo(name).suffix() == QLatin1String("TGA");
}

void S3DSObjectResource::applyKey()
{
    const Key key = readKey(text());
    for (const QString &message : key.messages)
        s3dsResourceLog(message);
    // The comparisons need the previous names, so they must come before the assignments below;
    // otherwise no change would be noticed and nothing read again.
    if (key.imageFile != m_imageFile)
        m_imageLoaded = false;
    // The old model stays until the next perspective draw reads the new
    // one, so its dimension still answers queries meanwhile.
    if (key.modelFile != m_modelFile)
        m_modelLoaded = false;
    m_imageFile = key.imageFile;
    m_modelFile = key.modelFile;
    m_isModel = key.isModel;
}

void S3DSObjectResource::setAttribute(const QString &text)
{
    // The text has to be stored first, because applyKey reads it back through text().
    setText(text);
    m_isModel = false;
    applyKey();
}

QString S3DSObjectResource::answerQuery(const QString &key) const
{
    if (key == QLatin1String("Dir_Vec"))
        return QStringLiteral("0 1 0");
    // Before the first model draw this answers with the dimension of an empty model, since asking
    // does not load the file.
    if (key == QLatin1String("Model_Dimension"))
        return QStringLiteral("%1 %2 %3")
            .arg(s3dsNumber(model().dimension[0]), s3dsNumber(model().dimension[1]), s3dsNumber(model().dimension[2]));
    return QStringLiteral("0 0 0");
}

void S3DSObjectResource::loadImage()
{
    if (m_imageLoaded)
        return;
    // Set before reading, so a file that fails is reported once and not tried again on each draw.
    m_imageLoaded = true;
    m_imageFile = SVisualizerApp::findIconFile(m_imageFile);
    QImage image(m_imageFile);
    // An unreadable picture is replaced by the built-in icon. If that fails too, m_image stays
    // null and the draw methods skip the picture.
    if (image.isNull()) {
        s3dsResourceLog(QStringLiteral("Could not load image [%1]").arg(m_imageFile));
        m_imageFile = QStringLiteral(":/default.png");
        image = QImage(m_imageFile);
    }
    const QSize scaled = scaledImageSize(image.size());
    if (scaled != image.size())
        image = image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    m_image = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGBA8888).mirrored();
    // The texture is loaded from the file name, not from the scaled copy; the drawing code here
    // takes only the size and proportions from m_image. Loading a texture needs a current context,
    // which the callers check first.
    m_imageTexture.load(m_imageFile);
}

// The reference belongs to the decoded model held now, so it should not be kept across loadModel,
// which may exchange that model.
const S3dsModel &S3DSObjectResource::model() const
{
    static const S3dsModel none;
    return m_decoded ? m_decoded->model() : none;
}

const STexture &S3DSObjectResource::slotTexture(int slot) const
{
    static const STexture none;
    return m_decoded ? m_decoded->texture(slot) : none;
}

void S3DSObjectResource::loadModel()
{
    if (m_modelLoaded)
        return;
    // Marked before the store is asked, so a broken file is not requested again on each draw;
    // applyKey clears the mark when the file name changes.
    m_modelLoaded = true;
    bool fresh = false;
    m_decoded = SDecodedModelStore::acquire(m_modelFile, &fresh);
    // The user sees why a model is missing or bare for each device showing
    // it, as when every device read the file itself.
    if (!fresh) {
        for (const QString &message : m_decoded->messages())
            s3dsResourceLog(message);
    }
}

void S3DSObjectResource::draw(int mode, double value)
{
    // The distance is remembered even when no context is current and nothing can be drawn.
    m_distance = value;
    if (!QOpenGLContext::currentContext())
        return;
    if (mode == 3) {
        // A model needs no picture here; a model-only key has none to find.
        if (!m_isModel) {
            loadImage();
            drawBillboard();
            return;
        }
        drawModel(value);
    } else if (mode >= 0 && mode <= 2) {
        // The flat views show a picture even for an element that has a model.
        loadImage();
        drawPicture(mode);
    }
}

void S3DSObjectResource::drawModel(double distance)
{
    // A model shows its materials' colours from wherever it is seen.
    loadModel();
    if (!m_decoded)
        return;
    const int step = levelOfDetailStep(int(m_decoded->model().objects.size()), distance);
    m_decoded->draw(step);
    glDisable(GL_TEXTURE_2D);
}

int S3DSObjectResource::compiledListCount() const
{
    return m_decoded ? m_decoded->compiledListCount() : 0;
}

// Builds an upright picture of fixed size on the screen, 24 pixels wide whatever the distance; a
// 42 x 21 image has the aspect 0.5 and becomes 12 pixels high.
void S3DSObjectResource::drawBillboard()
{
    if (m_image.isNull())
        return;
    // The caller must have pushed a matrix. This pop uncovers the one beneath, whose origin
    // becomes the middle of the picture's lower edge; the push at the end restores the stack depth
    // but not the popped values.
    glPopMatrix();
    GLint viewport[4];
    GLdouble model[16];
    GLdouble projection[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    GLint renderMode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &renderMode);
    const double aspect = double(m_image.height()) / double(m_image.width());
    double halfWidth = 12.0;
    double height = 24.0 * aspect;
    // Selection mode scales the rectangle with the viewport: at a width of 800, halfWidth becomes
    // 800 / 5 * 12 = 1920.
    if (renderMode == GL_SELECT) {
        halfWidth = (viewport[2] / 5.0) * 12.0;
        height = (viewport[3] / 5.0) * height;
    }
    GLdouble wx, wy, wz;
    // The corners are laid out in window coordinates around the projected origin and turned back
    // into scene coordinates at the same depth wz, so the quad faces the screen and nearer objects
    // can still hide it.
    gluProject(0.0, 0.0, 0.0, model, projection, viewport, &wx, &wy, &wz);
    const double corners[4][2] = {{wx - halfWidth, wy}, {wx + halfWidth, wy}, {wx + halfWidth, wy + height},
                                  {wx - halfWidth, wy + height}};
    const double tex[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    GLdouble points[4][3];
    for (int i = 0; i < 4; ++i)
        gluUnProject(corners[i][0], corners[i][1], wz, model, projection, viewport, &points[i][0], &points[i][1],
                     &points[i][2]);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    m_imageTexture.bind();
    glColor3ub(255, 255, 255);
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        glTexCoord2d(tex[i][0], tex[i][1]);
        glVertex3dv(points[i]);
    }
    glEnd();
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glPushMatrix();
}

// Supplies the texture and half sizes without drawing. The matrices come from the caller, so the
// GL matrix stack is not read here. On false the output arguments are left untouched and must not
// be used.
bool S3DSObjectResource::pictureQuad(int mode, const double *modelView, const double *projection,
                                     const int *viewport, unsigned int &texture, double &halfWidth,
                                     double &halfHeight)
{
    if (mode < 0 || mode > 2 || !QOpenGLContext::currentContext())
        return false;
    loadImage();
    if (m_image.isNull() || !m_imageTexture.hasTexture())
        return false;
    const double aspect = double(m_image.height()) / double(m_image.width());
    // During a batch the half sizes of the last measurement are reused, so one must have been made
    // before the batch starts. drawPicture keeps to the same rule and shares the stored values.
    if (!S3DResourceManager::instance()->batchDraw()) {
        m_halfWidth = facingPictureHalfWidth(m_image.size(), mode, modelView, projection, viewport);
        m_halfHeight = m_halfWidth * aspect;
    }
    texture = m_imageTexture.textureName();
    halfWidth = m_halfWidth;
    halfHeight = m_halfHeight;
    return true;
}

void S3DSObjectResource::drawPicture(int mode)
{
    if (m_image.isNull())
        return;
    const double aspect = double(m_image.height()) / double(m_image.width());
    if (!S3DResourceManager::instance()->batchDraw()) {
        // The size is measured with the matrix beneath the current one, so a pushed matrix is
        // required here too; the push after it balances the pop.
        glPopMatrix();
        m_halfWidth = facingPictureHalfWidth(m_image.size(), mode);
        glPushMatrix();
        m_halfHeight = m_halfWidth * aspect;
    }
    const double w = m_halfWidth;
    const double h = m_halfHeight;
    glPushMatrix();
    // Without the depth test the picture covers what was drawn before it, whatever its depth.
    // Lighting is off so that the white colour leaves the texture's colours unchanged. On return
    // lighting and depth test are on, whatever they were before.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    m_imageTexture.bind();
    glColor3ub(255, 255, 255);
    drawFacingPicture(mode, w, h);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glPopMatrix();
}

double facingPictureHalfWidth(const QSize &pixels, int mode)
{
    GLint viewport[4];
    GLdouble model[16];
    GLdouble projection[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    return facingPictureHalfWidth(pixels, mode, model, projection, viewport);
}

// Measures how far the image's pixel width reaches in the scene, so the picture keeps its pixel
// size when the view zooms. At 0.1 units per pixel, 42 pixels cover 4.2 units and the half width
// is 2.1.
double facingPictureHalfWidth(const QSize &pixels, int mode, const double *modelView, const double *projection,
                              const int *viewport)
{
    GLdouble a[3];
    GLdouble b[3];
    gluUnProject(0.0, 0.0, 0.0, modelView, projection, viewport, &a[0], &a[1], &a[2]);
    gluUnProject(pixels.width(), pixels.height(), 0.0, modelView, projection, viewport, &b[0], &b[1], &b[2]);
    // Mode 1 spreads the picture along y, the other modes along x, matching the corner tables
    // below.
    const int axis = mode == 1 ? 1 : 0;
    const double w = std::fabs(b[axis] - a[axis]) / 2.0;
    // A view that gives no extent along the axis falls back to 0.5, so the picture does not
    // collapse to nothing.
    return w > 0.0 ? w : 0.5;
}

// Each row holds the texture coordinates s and t, then x, y and z. Mode 0 lies in the plane z = 1,
// mode 1 in x = 0, and any other value in y = 0. In each table t = 1 goes with the +h edge, so the
// picture stands upright; the rows run around the rectangle, as GL_QUADS needs.
void facingPictureCorners(int mode, double w, double h, double corners[4][5])
{
    const double front[4][5] = {{0, 1, -w, h, 1}, {0, 0, -w, -h, 1}, {1, 0, w, -h, 1}, {1, 1, w, h, 1}};
    const double left[4][5] = {{1, 0, 0, w, -h}, {1, 1, 0, w, h}, {0, 1, 0, -w, h}, {0, 0, 0, -w, -h}};
    const double top[4][5] = {{0, 1, -w, 0, h}, {0, 0, -w, 0, -h}, {1, 0, w, 0, -h}, {1, 1, w, 0, h}};
    const double(*chosen)[5] = mode == 0 ? front : (mode == 1 ? left : top);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 5; ++k)
            corners[i][k] = chosen[i][k];
}

void drawFacingPicture(int mode, double w, double h)
{
    double corners[4][5];
    facingPictureCorners(mode, w, h, corners);
    glBegin(GL_QUADS);
    for (const auto &corner : corners) {
        glTexCoord2d(corner[0], corner[1]);
        glVertex3d(corner[2], corner[3], corner[4]);
    }
    glEnd();
}
