/*
 * Draws a shared 3D model or picture with fixed-function OpenGL, as a resource of kind 7. The key
 * text is resolved to file paths at construction and on each re-key, but pictures and models are
 * read only by the first draw that needs them, after the check for a current GL context. Mode 3
 * shows the model, or a small billboard if the key names none; modes 0 to 2 draw the picture in
 * one of three axis planes. Billboards, and pictures outside batch drawing, pop the caller's
 * matrix, so the caller must have pushed one.
 */
#include "Visualizer/S3dsModelResource.h"

#include "Visualizer/S3DGui.h"
#include "Visualizer/S3DResourceManager.h"
#include "Visualizer/SVisualizerApp.h"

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

S3DSObjectResource::~S3DSObjectResource()
{
    // The textures free themselves when a context is current.
}

S3DSObjectResource::Key S3DSObjectResource::readKey(const QString &text)
{
    Key key;
    // Only the first two tab-separated fields count, in either order: a .3ds file that exists
    // becomes the model, another existing file the picture.
    const QStringList parts = text.split(u'\t').mid(0, 2);
    for (QString part : parts) {
        if (!QFile::exists(part))
            part = SVisualizerApp::locateResourceFile(part);
        const bool exists = !part.isEmpty() && QFile::exists(part);
        if (exists && part.contains(QLatin1String(".3ds"), Qt::CaseInsensitive)) {
            key.isModel = true;
            key.modelFile = part;
        } else if (exists && part != QLatin1String("false") && part != QLatin1String("true")) {
            key.imageFile = part;
        } else if (!exists && key.imageFile.isEmpty()) {
            // The default goes in only while no picture is set, so an image found in the first
            // field survives a missing second one.
            key.messages.append(QStringLiteral("Could not find image [%1]").arg(part));
            key.imageFile = qEnvironmentVariable("KELIO_HOME") + QLatin1String("/gui/icons/default.png");
        }
    }
    return key;
}

int S3DSObjectResource::levelOfDetailStep(int objectCount, double distance)
{
    // The result is the stride of drawModel's object loop. With 12 objects at distance 900 it is
    // 4, so objects 0, 4 and 8 are drawn; at exactly 500, or with four objects or fewer, nothing
    // is skipped.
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

QSize S3DSObjectResource::scaledImageSize(const QSize &size)
{
    const int w = size.width();
    const int h = size.height();
    if (w <= 0 || h <= 0 || (w <= 42 && h <= 42))
        return size;
    // The longer side becomes 42 and the other follows the ratio, cut to an integer: 100x50 gives
    // 42x21 and 100x30 gives 42x12. Pictures that already fit are not enlarged.
    if (w > h)
        return QSize(42, int(42.0 / (double(w) / h)));
    return QSize(int(42.0 / (double(h) / w)), 42);
}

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
    // Case matters: WOOD.TGA gives true and wood.tga false, which decides in loadModel between
    // loadTga and load.
    return QFileInfo(name).suffix() == QLatin1String("TGA");
}

void S3DSObjectResource::applyKey()
{
    const Key key = readKey(text());
    for (const QString &message : key.messages)
        s3dsResourceLog(message);
    // A flag is cleared only when its path changed, so a re-key that swaps just the picture keeps
    // the model already read.
    if (key.imageFile != m_imageFile)
        m_imageLoaded = false;
    if (key.modelFile != m_modelFile)
        m_modelLoaded = false;
    m_imageFile = key.imageFile;
    m_modelFile = key.modelFile;
    m_isModel = key.isModel;
}

void S3DSObjectResource::setAttribute(const QString &text)
{
    setText(text);
    m_isModel = false;
    applyKey();
}

QString S3DSObjectResource::answerQuery(const QString &key) const
{
    if (key == QLatin1String("Dir_Vec"))
        return QStringLiteral("0 1 0");
    // The size is that of the last model read, and only drawing reads one; nothing is loaded here.
    if (key == QLatin1String("Model_Dimension"))
        return QStringLiteral("%1 %2 %3")
            .arg(s3dsNumber(m_model.dimension[0]), s3dsNumber(m_model.dimension[1]), s3dsNumber(m_model.dimension[2]));
    return QStringLiteral("0 0 0");
}

void S3DSObjectResource::loadImage()
{
    if (m_imageLoaded)
        return;
    // Set before the work, so a file that fails to load is not tried again at each draw.
    m_imageLoaded = true;
    m_imageFile = SVisualizerApp::findIconFile(m_imageFile);
    QImage image(m_imageFile);
    if (image.isNull()) {
        s3dsResourceLog(QStringLiteral("Could not load image [%1]").arg(m_imageFile));
        m_imageFile = QStringLiteral(":/default.png");
        image = QImage(m_imageFile);
    }
    const QSize scaled = scaledImageSize(image.size());
    if (scaled != image.size())
        image = image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The drawing methods take only the null state and the proportions from m_image; the pixels
    // they show come from the texture, loaded from the same path.
    m_image = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGBA8888).mirrored();
    m_imageTexture.load(m_imageFile);
}

void S3DSObjectResource::loadModel()
{
    if (m_modelLoaded)
        return;
    m_modelLoaded = true;
    for (STexture &texture : m_textures)
        texture.release();
    S3dsReader::read(m_modelFile, m_model);
    for (int i = 0; i < m_model.materials.size(); ++i) {
        S3dsMaterial &material = m_model.materials[i];
        material.textureSlot = -1;
        // Only ten slots: the materials after the tenth draw untextured.
        if (material.textureFile.isEmpty() || i >= kTextureSlots)
            continue;
        const QString path = textureFilePath(m_modelFile, material.textureFile);
        if (readsAsTga(material.textureFile))
            m_textures[size_t(i)].loadTga(path);
        else
            m_textures[size_t(i)].load(path);
        // The slot equals the material's index, so material 3 uses slot 3 even if materials 0 to 2
        // have no texture.
        material.textureSlot = i;
    }
}

void S3DSObjectResource::draw(int mode, double value)
{
    m_distance = value;
    if (!QOpenGLContext::currentContext())
        return;
    if (mode == 3) {
        loadImage();
        if (!m_isModel) {
            drawBillboard();
            return;
        }
        drawModel(value);
    } else if (mode >= 0 && mode <= 2) {
        loadImage();
        drawPicture(mode);
    }
}

void S3DSObjectResource::drawModel(double distance)
{
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    // The first matrix column is the direction of the model's x axis in eye space. Untextured
    // faces turn red when it lies exactly along eye x and blue when exactly along eye z; otherwise
    // they take their material's colour.
    m_redOverride = m[0] != 0.0 && m[1] == 0.0 && m[2] == 0.0;
    m_blueOverride = m[0] == 0.0 && m[1] == 0.0 && m[2] != 0.0;
    loadModel();

    const int objects = int(m_model.objects.size());
    const int step = levelOfDetailStep(objects, distance);
    glPushMatrix();
    glScaled(20.0, 20.0, 20.0);
    for (int o = 0; o < objects; o += step) {
        const S3dsObject &object = m_model.objects[o];
        const int slot = object.material >= 0 && object.material < m_model.materials.size()
                             ? m_model.materials[object.material].textureSlot
                             : -1;
        glPushMatrix();
        if (object.textured && slot >= 0) {
            glEnable(GL_TEXTURE_2D);
            m_textures[size_t(slot)].bind();
        } else {
            glDisable(GL_TEXTURE_2D);
            glColor3ub(255, 255, 255);
        }
        // Texture binds are not allowed inside a primitive: the triangles
        // are cut where a face needs another slot.
        int boundSlot = object.textured && slot >= 0 ? slot : -1;
        glBegin(GL_TRIANGLES);
        for (const S3dsFace &face : object.faces) {
            const bool validMaterial = face.material >= 0 && face.material < m_model.materials.size();
            bool textured = false;
            if (object.textured) {
                const int faceSlot = validMaterial ? m_model.materials[face.material].textureSlot : -1;
                textured = faceSlot >= 0 && faceSlot < kTextureSlots;
                if (textured && faceSlot != boundSlot) {
                    glEnd();
                    glEnable(GL_TEXTURE_2D);
                    m_textures[size_t(faceSlot)].bind();
                    boundSlot = faceSlot;
                    glBegin(GL_TRIANGLES);
                } else if (!textured && boundSlot != -2) {
                    glEnd();
                    glDisable(GL_TEXTURE_2D);
                    // -2 records that texturing is already off, so further untextured faces do not
                    // cut again; the -1 set at the start only means that no slot was bound.
                    boundSlot = -2;
                    glBegin(GL_TRIANGLES);
                }
                // White keeps a colour left by an earlier untextured face from tinting the texture
                // under GL's default modulate mode.
                if (textured && !m_redOverride && !m_blueOverride)
                    glColor3ub(255, 255, 255);
            }
            for (int index : face.index) {
                glNormal3fv(object.normals.constData() + index * 3);
                if (textured) {
                    // Vertices beyond the stored texture coordinates share the corner (0, 0),
                    // which avoids reading past the array.
                    if (index < object.texCoordCount())
                        glTexCoord2fv(object.texCoords.constData() + index * 2);
                    else
                        glTexCoord2f(0.0f, 0.0f);
                } else if (m_redOverride) {
                    glColor3ub(255, 0, 0);
                } else if (m_blueOverride) {
                    glColor3ub(0, 0, 255);
                } else if (validMaterial) {
                    glColor3ubv(m_model.materials[face.material].color);
                } else {
                    glColor3ub(255, 255, 255);
                }
                glVertex3fv(object.vertices.constData() + index * 3);
            }
        }
        glEnd();
        glPopMatrix();
    }
    glPopMatrix();
    glDisable(GL_TEXTURE_2D);
}

void S3DSObjectResource::drawBillboard()
{
    if (m_image.isNull())
        return;
    // The billboard stands on the origin of the matrix below the caller's top one. The closing
    // push restores the stack depth with a copy of this lower matrix, so the caller's own top is
    // gone after the call.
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
    // In selection mode both sizes are multiplied by a fifth of the viewport: at 800 pixels wide,
    // the half width is 160 * 12 = 1920.
    if (renderMode == GL_SELECT) {
        halfWidth = (viewport[2] / 5.0) * 12.0;
        height = (viewport[3] / 5.0) * height;
    }
    GLdouble wx, wy, wz;
    // The anchor goes to window pixels, the corners are laid out there and brought back at the
    // same depth, so the picture keeps its size on screen at any distance. Its lower edge sits on
    // the anchor.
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

void S3DSObjectResource::drawPicture(int mode)
{
    if (m_image.isNull())
        return;
    const double aspect = double(m_image.height()) / double(m_image.width());
    // Batch drawing leaves the caller's matrix in place and reuses the half sizes from the last
    // draw outside it. Otherwise the size is measured, and the picture drawn, under the matrix
    // below the caller's.
    if (!S3DResourceManager::instance()->batchDraw()) {
        glPopMatrix();
        m_halfWidth = facingPictureHalfWidth(m_image.size(), mode);
        glPushMatrix();
        m_halfHeight = m_halfWidth * aspect;
    }
    const double w = m_halfWidth;
    const double h = m_halfHeight;
    glPushMatrix();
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
    GLdouble a[3];
    GLdouble b[3];
    // Two window points as far apart as the picture's pixels are taken back to object space on the
    // near plane. Half their distance along the picture's horizontal axis, y in mode 1 and x
    // otherwise, is the result: a span of 3 units gives 1.5.
    gluUnProject(0.0, 0.0, 0.0, model, projection, viewport, &a[0], &a[1], &a[2]);
    gluUnProject(pixels.width(), pixels.height(), 0.0, model, projection, viewport, &b[0], &b[1], &b[2]);
    const int axis = mode == 1 ? 1 : 0;
    const double w = std::fabs(b[axis] - a[axis]) / 2.0;
    // A view straight along that axis yields no span; 0.5 keeps the quad from collapsing.
    return w > 0.0 ? w : 0.5;
}

void drawFacingPicture(int mode, double w, double h)
{
    glBegin(GL_QUADS);
    // In each case w follows the texture's horizontal and h its vertical: mode 0 lies in the plane
    // z = 1, mode 1 in x = 0 and other modes in y = 0.
    if (mode == 0) {
        glTexCoord2d(0, 1); glVertex3d(-w, h, 1);
        glTexCoord2d(0, 0); glVertex3d(-w, -h, 1);
        glTexCoord2d(1, 0); glVertex3d(w, -h, 1);
        glTexCoord2d(1, 1); glVertex3d(w, h, 1);
    } else if (mode == 1) {
        glTexCoord2d(1, 0); glVertex3d(0, w, -h);
        glTexCoord2d(1, 1); glVertex3d(0, w, h);
        glTexCoord2d(0, 1); glVertex3d(0, -w, h);
        glTexCoord2d(0, 0); glVertex3d(0, -w, -h);
    } else {
        glTexCoord2d(0, 1); glVertex3d(-w, 0, h);
        glTexCoord2d(0, 0); glVertex3d(-w, 0, -h);
        glTexCoord2d(1, 0); glVertex3d(w, 0, -h);
        glTexCoord2d(1, 1); glVertex3d(w, 0, h);
    }
    glEnd();
}
