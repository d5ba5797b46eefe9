/*
 * Draws the scene's animated effects: a burst of spheres spreading from a point, a sphere that
 * flies to a target and bursts there, and a rocket that flies to a target and gives way to a
 * textured explosion. Each resource parses its key text once, when it is made, and then moves its
 * own state on by a fixed amount per draw, so the pace follows the number of draws and not a
 * clock. The sphere mesh and the decoded explosion pictures are shared across the process, while
 * flight times and particles belong to the single resource.
 */
#include "Visualizer/Scene/SEffectResources.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SSharedRandom.h"
#include "Visualizer/Scene/S3DResourceManager.h"

#include <QFile>
#include <QHash>
#include <QOpenGLContext>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// Without a running application the message is dropped.
void effectResourceLog(const QString &message)
{
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        app->gui()->writeToErrorLog(message, false);
}

// The sphere's corners (normal and place, interleaved for GL_N3F_V3F) and
// its triangles as indexes: each corner is shaded once, not once for every
// triangle it belongs to.
struct EffectSphereMesh
{
    std::vector<float> corners;
    std::vector<GLushort> triangles;
};

const EffectSphereMesh &effectSphereMesh()
{
    // Built on the first call and kept: 11 rows of 11 corners, and 100 cells of two triangles
    // each, which makes 600 indexes.
    static const EffectSphereMesh mesh = [] {
        constexpr int slices = 10;
        constexpr int stacks = 10;
        const double pi = std::acos(-1.0);
        EffectSphereMesh out;
        for (int stack = 0; stack <= stacks; ++stack) {
            const double phi = -pi / 2 + pi * stack / stacks;
            // The last slice repeats the place of the first, so the cells at the seam need no
            // wrap-around index.
            for (int slice = 0; slice <= slices; ++slice) {
                const double theta = 2 * pi * slice / slices;
                const float x = float(std::cos(phi) * std::cos(theta));
                const float y = float(std::cos(phi) * std::sin(theta));
                const float z = float(std::sin(phi));
                // On a sphere of radius 1 about the origin the normal equals the place, so the
                // same three numbers go in twice.
                out.corners.insert(out.corners.end(), {x, y, z, x, y, z});
            }
        }
        // A row holds slices + 1 corners: slice 3 of stack 2 is 2 * 11 + 3 = 25. The largest index
        // is 120, well within GLushort.
        const auto at = [](int slice, int stack) { return GLushort(stack * (slices + 1) + slice); };
        for (int stack = 0; stack < stacks; ++stack) {
            for (int slice = 0; slice < slices; ++slice) {
                // Both triangles run counterclockwise seen from outside, which is what back-face
                // culling with GL's default front face needs. In the rows at the poles one of the
                // two collapses to no area.
                out.triangles.insert(out.triangles.end(), {at(slice, stack), at(slice + 1, stack),
                                                           at(slice + 1, stack + 1), at(slice, stack),
                                                           at(slice + 1, stack + 1), at(slice, stack + 1)});
            }
        }
        return out;
    }();
    return mesh;
}

SVector3 effectKeyPoint(const QVector<double> &numbers, int first)
{
    // value() gives 0 past the end, so a short list yields a point with zeros and no failed
    // access.
    return SVector3(numbers.value(first), numbers.value(first + 1), numbers.value(first + 2));
}

// The decoded explosion pictures by path; an empty entry is a file that
// could not be read.
struct EffectPictureCache
{
    QHash<QString, std::optional<STgaImage>> pictures;
    int reads = 0;
};

EffectPictureCache &effectPictureCache()
{
    static EffectPictureCache cache;
    return cache;
}

} // namespace

// The result is always count numbers long, so callers may index it freely. A missing, unreadable
// or infinite part becomes 0 in its own place. Empty parts are kept: "1  2" with two spaces reads
// as 1, 0, 2.
QVector<double> effectKeyNumbers(const QString &text, int count)
{
    QVector<double> numbers(qMax(count, 0), 0.0);
    const QStringList parts = text.split(u' ');
    for (int i = 0; i < numbers.size() && i < parts.size(); ++i) {
        bool ok = false;
        const double value = parts.at(i).toDouble(&ok);
        numbers[i] = ok && std::isfinite(value) ? value : 0.0;
    }
    return numbers;
}

// Changes the client's vertex array state and leaves it changed, so callers wrap it in
// glPushClientAttrib and glPopClientAttrib.
void drawEffectSphere()
{
    const EffectSphereMesh &mesh = effectSphereMesh();
    glInterleavedArrays(GL_N3F_V3F, 0, mesh.corners.data());
    glDrawElements(GL_TRIANGLES, GLsizei(mesh.triangles.size()), GL_UNSIGNED_SHORT, mesh.triangles.data());
}

// ---- bursts -------------------------------------------------------------------

void SParticleBurst::start(const SVector3 &centre)
{
    flags = FastFlag;
    position = centre;
    spin = sharedRandom() % 70 - 35;
    for (Particle &p : particles) {
        p.angle = sharedRandom() % 360;
        // The flag set above selects the first form: a remainder of 250 gives 2.5 units per draw.
        p.speed = (flags & FastFlag) ? (sharedRandom() % 1000) / 100.0 : (sharedRandom() % 1000) / 1000000.0 + 1.005;
        p.distance = 0.0;
    }
}

namespace {

// The pixels one scene unit spans at a point, under the current matrices
// and viewport: the widest of the three axes; 0 when it cannot be told.
double pixelsPerUnitAt(const SVector3 &at)
{
    GLdouble model[16];
    GLdouble projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble x0 = 0, y0 = 0, z0 = 0;
    if (!gluProject(at.x, at.y, at.z, model, projection, viewport, &x0, &y0, &z0))
        return 0.0;
    double widest = 0.0;
    // All three axes are tried because one that points at the viewer projects to almost no length.
    for (const SVector3 &step : {SVector3(1, 0, 0), SVector3(0, 1, 0), SVector3(0, 0, 1)}) {
        GLdouble x = 0, y = 0, z = 0;
        if (!gluProject(at.x + step.x, at.y + step.y, at.z + step.z, model, projection, viewport, &x, &y, &z))
            return 0.0;
        widest = std::max(widest, std::hypot(x - x0, y - y0));
    }
    // An infinite width counts as unknown, and 0 sends the burst down the sphere path.
    return std::isfinite(widest) ? widest : 0.0;
}

} // namespace

void SParticleBurst::draw()
{
    // Spheres less than two pixels across cannot be told from points, and
    // a burst is hundreds of them a frame: a run with many drops on a wide
    // canvas spent most of each frame on them. Such a burst draws one
    // point per particle, where each sphere's centre would be.
    const double across = 2.0 * pixelsPerUnitAt(position);
    // The sphere has radius 1 and so spans two units: at 0.4 pixels per unit it is 0.8 pixels
    // across and points are drawn. The size is taken once, at the burst's centre, for all its
    // particles.
    if (across > 0.0 && across < 2.0) {
        glPushMatrix();
        glTranslated(position.x, position.y, position.z);
        glRotated(spin, 0, 1, 0);
        const double degree = std::acos(-1.0) / 180.0;
        glBegin(GL_POINTS);
        for (Particle &p : particles) {
            // As the sphere path's glRotated(angle, 0, 1, 0) places (d, 0, d).
            const double c = std::cos(p.angle * degree);
            const double s = std::sin(p.angle * degree);
            glNormal3d(0, 1, 0);
            // At 90 degrees and distance 2 this gives (2, 0, -2).
            glVertex3d(c * p.distance + s * p.distance, 0, -s * p.distance + c * p.distance);
            // Both paths advance the distance alike, so a burst that changes path while the view
            // zooms carries on without a jump.
            p.distance += p.speed;
        }
        glEnd();
        glPopMatrix();
        return;
    }
    // drawEffectSphere sets vertex array pointers; saving them once around the loop is enough for
    // all particles.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glPushMatrix();
    glTranslated(position.x, position.y, position.z);
    glRotated(spin, 0, 1, 0);
    for (Particle &p : particles) {
        glPushMatrix();
        glRotated(p.angle, 0, 1, 0);
        glTranslated(p.distance, 0, p.distance);
        drawEffectSphere();
        glPopMatrix();
        p.distance += p.speed;
    }
    glPopMatrix();
    glPopClientAttrib();
}

// ---- collision ------------------------------------------------------------------

SPacketCollisionResource::SPacketCollisionResource(int userScene, int userIndex, const QString &text)
    : S3DResource(userScene, userIndex, text)
{
    setKind(12);
    m_burst.start(effectKeyPoint(effectKeyNumbers(text, 3), 0));
}

void SPacketCollisionResource::draw(int, double)
{
    m_burst.draw();
}

void SPacketCollisionResource::setAttribute(const QString &)
{
    // A re-keying keeps the burst where it is, spreading.
}

// ---- drop -----------------------------------------------------------------------

SPacketDropResource::SPacketDropResource(int userScene, int userIndex, const QString &text)
    : S3DResource(userScene, userIndex, text)
{
    setKind(13);
    const QVector<double> numbers = effectKeyNumbers(text, 6);
    m_from = effectKeyPoint(numbers, 0);
    m_to = effectKeyPoint(numbers, 3);
    // The burst is set up now but stays at distance 0 until the flight ends, since only its own
    // draw spreads it.
    m_burst.start(m_to);
}

SVector3 SPacketDropResource::flightPoint(double t) const
{
    // Level at the start's height for two thirds, then down to the target.
    const SVector3 c1(2.0 / 3 * m_from.x + 1.0 / 3 * m_to.x, m_from.y, 2.0 / 3 * m_from.z + 1.0 / 3 * m_to.z);
    // The control points lie at one and two thirds of the way in x and z, which makes ground
    // progress even in t. From (0, 10, 0) to (9, 0, 0) they are (3, 10, 0) and (6, 10, 0).
    const SVector3 c2(1.0 / 3 * m_from.x + 2.0 / 3 * m_to.x, m_from.y, 1.0 / 3 * m_from.z + 2.0 / 3 * m_to.z);
    return cubicBezierPoint(m_from, c1, c2, m_to, t);
}

void SPacketDropResource::draw(int, double)
{
    if (m_t < 1.0) {
        const SVector3 p = flightPoint(m_t);
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glPushMatrix();
        glTranslated(p.x, p.y, p.z);
        drawEffectSphere();
        glPopMatrix();
        glPopClientAttrib();
        // Counted from 0, the sphere is drawn at 0, 0.2, 0.4, 0.6 and 0.8, and the sixth draw is
        // the first of the burst.
        m_t += 0.2;
        return;
    }
    m_burst.draw();
}

void SPacketDropResource::setAttribute(const QString &)
{
    // A re-keying keeps the flight and the burst.
}

// ---- bomb blast -----------------------------------------------------------------

SBombBlastResource::SBombBlastResource(int userScene, int userIndex, const QString &text)
    : S3DResource(userScene, userIndex, text),
      m_userScene(userScene),
      m_userIndex(userIndex)
{
    setKind(11);
    const QVector<double> n = effectKeyNumbers(text, 10);
    m_from = effectKeyPoint(n, 0);
    m_to = effectKeyPoint(n, 3);
    // at() is within range here because effectKeyNumbers returns ten numbers even for a shorter
    // text.
    m_fromPitch = n.at(6);
    m_toPitch = n.at(7);
    m_rise1 = n.at(8);
    m_rise2 = n.at(9);
    // The model is taken under this resource's own scene and index, and the destructor must
    // release it with the same pair.
    m_modelId = S3DResourceManager::instance()->getResource(
        7, SVisualizerApp::locateResourceFile(QStringLiteral("rocket.3ds")), userScene, userIndex);
}

SBombBlastResource::~SBombBlastResource()
{
    if (m_modelId != 0)
        S3DResourceManager::instance()->releaseResource(m_modelId, m_userScene, m_userIndex);
}

void SBombBlastResource::setAttribute(const QString &)
{
    // A re-keying keeps the flight and the explosion.
}

void SBombBlastResource::draw(int mode, double)
{
    // Other modes neither draw nor advance, so further passes over the scene do not speed up the
    // flight.
    if (mode != 3)
        return;
    if (m_t < 1.0) {
        drawRocket();
        m_t += 0.1;
        return;
    }
    drawExplosion();
    // Wraps to 1 and not 0, as the pictures are numbered from 1; the explosion repeats for as long
    // as it is drawn.
    m_frame = m_frame >= FrameCount ? 1 : m_frame + 1;
}

SVector3 SBombBlastResource::rocketPoint(double t) const
{
    // Unlike the drop's path, each control point has its own rise, the first above the start and
    // the second above the target: heights 0 and 4 with rises 10 and 6 put both at 10.
    const SVector3 c1(2.0 / 3 * m_from.x + 1.0 / 3 * m_to.x, m_from.y + m_rise1, 2.0 / 3 * m_from.z + 1.0 / 3 * m_to.z);
    const SVector3 c2(1.0 / 3 * m_from.x + 2.0 / 3 * m_to.x, m_to.y + m_rise2, 1.0 / 3 * m_from.z + 2.0 / 3 * m_to.z);
    return cubicBezierPoint(m_from, c1, c2, m_to, t);
}

void SBombBlastResource::rocketMatrix(double t, double *matrix) const
{
    const SQuaternion start = SQuaternion::fromAxisAngle(1, 0, 0, m_fromPitch);
    SQuaternion end = SQuaternion::fromAxisAngle(1, 0, 0, m_toPitch);
    SQuaternion::slerp(start, end, t).toMatrix(matrix);
    const SVector3 p = rocketPoint(t);
    // Elements 12 to 14 are the translation in GL's column order; they are written after toMatrix
    // so that it cannot overwrite them.
    matrix[12] = p.x;
    matrix[13] = p.y;
    matrix[14] = p.z;
}

void SBombBlastResource::drawRocket()
{
    double matrix[16] = {};
    rocketMatrix(m_t, matrix);
    glDisable(GL_BLEND);
    glPushMatrix();
    glMultMatrixd(matrix);
    // Scaling comes after the flight matrix, so it enlarges the model about its own origin and
    // leaves the flight path alone.
    glScaled(3, 3, 3);
    S3DResourceManager::instance()->drawResource(m_modelId, 3, 0);
    glPopMatrix();
}

QString SBombBlastResource::explosionPicturePath(int frame)
{
    const QString first = SVisualizerApp::locateResourceFile(QStringLiteral("explo/exp1.tga"));
    // Only the first picture is located, and the others are expected beside it. Cutting at the
    // last 1 spares digits in the directory names: for frame 7, "explo/exp1.tga" becomes
    // "explo/exp7.tga".
    const qsizetype cut = first.lastIndexOf(u'1');
    return first.left(cut < 0 ? first.size() : cut) + QString::number(frame) + QLatin1String(".tga");
}

const STgaImage *SBombBlastResource::explosionPicture(const QString &path)
{
    EffectPictureCache &cache = effectPictureCache();
    auto it = cache.pictures.find(path);
    if (it == cache.pictures.end()) {
        // Counts attempts, failed ones included. A failure is cached as an empty entry, so a
        // missing file is tried and logged once, not at each draw.
        ++cache.reads;
        std::optional<STgaImage> picture;
        QFile file(path);
        STgaImage image;
        if (file.open(QIODevice::ReadOnly) && STexture::decodeTga(file.readAll(), image) == STexture::TgaResult::Ok)
            picture = std::move(image);
        else
            effectResourceLog(QStringLiteral("Unable to load file: %1").arg(path));
        it = cache.pictures.insert(path, std::move(picture));
    }
    // Points into the cache, where a later insert may move the entries: use it before asking for
    // another picture.
    return it->has_value() ? &**it : nullptr;
}

int SBombBlastResource::explosionPictureReads()
{
    return effectPictureCache().reads;
}

void SBombBlastResource::drawExplosion()
{
    const QString path = explosionPicturePath(m_frame);
    if (const STgaImage *picture = explosionPicture(path))
        m_explosionTexture.loadTgaImage(path, *picture);
    else
        m_explosionTexture.release();
    // Runs before the two angles are read and before this method changes the matrix.
    m_facing.faceViewer();

    glPushMatrix();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glTranslated(m_to.x, m_to.y, m_to.z);
    glRotated(m_facing.tiltAngle(), 1, 0, 0);
    glRotated(m_facing.turnAngle(), 0, 0, -1);
    // The octagon is 15 units across, so it grows from 3.75 at frame 1 to 15 at frame 4 and on
    // from there.
    const double scale = m_frame * 0.25;
    glScaled(scale, scale, scale);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_STENCIL_TEST);
    // Without a picture nothing else's texture may show on the octagon.
    if (m_explosionTexture.hasTexture())
        m_explosionTexture.bind();
    else
        glBindTexture(GL_TEXTURE_2D, 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The octagon is flat, in the plane y = 0, and with culling on it would vanish when seen from
    // its back.
    glDisable(GL_CULL_FACE);
    glBegin(GL_POLYGON);
    // Texture coordinates follow the corners as (x + 7.5) / 15, and likewise for z: -2.5 gives
    // 0.33 and 2.5 gives 0.67.
    glTexCoord2d(0.33, 0); glVertex3d(-2.5, 0, -7.5);
    glTexCoord2d(0, 0.33); glVertex3d(-7.5, 0, -2.5);
    glTexCoord2d(0, 0.67); glVertex3d(-7.5, 0, 2.5);
    glTexCoord2d(0.33, 1); glVertex3d(-2.5, 0, 7.5);
    glTexCoord2d(0.67, 1); glVertex3d(2.5, 0, 7.5);
    glTexCoord2d(1, 0.67); glVertex3d(7.5, 0, 2.5);
    glTexCoord2d(1, 0.33); glVertex3d(7.5, 0, -2.5);
    glTexCoord2d(0.67, 0); glVertex3d(2.5, 0, -7.5);
    glEnd();
    // These are fixed values, not the state found on entry: what is drawn next starts with
    // blending and texturing off, and with culling, lighting and depth testing on.
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glPopMatrix();
    glColor3d(1, 1, 1);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
}
