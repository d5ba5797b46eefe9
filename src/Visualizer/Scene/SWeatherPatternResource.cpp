/*
 * Shows a weather area as an outlined, filled polygon with particles falling inside it. The key
 * text is parsed into corners, from which come the bounds that random points are drawn in and the
 * area they are tested against. Each draw of the resource then emits, steps and draws the
 * particles in that order. Particles live in a buffer of fixed size, where a life of 0 or less
 * marks a slot as free for the next one.
 */
#include "Visualizer/Scene/SWeatherPatternResource.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SSharedRandom.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Views/SBaseView.h"

#include <GL/gl.h>

#include <cmath>
#include <new>

namespace {
void weatherPatternLog(const QString &message)
{
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        app->gui()->writeToErrorLog(message, false);
}

// Text that is no finite number counts as 0, so a bad part spoils one coordinate without shifting
// the corners after it.
double weatherPatternNumber(const QString &part)
{
    bool ok = false;
    const double value = part.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}
} // namespace

// ---- particle system --------------------------------------------------------------

bool SParticleSystem::allocate(int n)
{
    // The old buffer is given back before the new one is asked for, so the two never take memory
    // together and a refusal leaves none.
    m_particles.clear();
    m_particles.shrink_to_fit();
    count = 0;
    bool ok = n >= 0 && n <= MaxCount;
    if (ok) {
        try {
            m_particles.assign(size_t(n), Particle());
            count = n;
        } catch (const std::bad_alloc &) {
            ok = false;
        }
    }
    if (!ok)
        weatherPatternLog(QStringLiteral("Could not allocate memory for the particle buffer"));
    return ok;
}

// A draw of 16383 between bounds 10 and 20 gives just under 15. Points outside the area are
// dropped without another try, so the attempts are an upper limit on the particles emitted.
void SParticleSystem::emitWithin(const SVector3 &boundsMin, const SVector3 &boundsMax, double speed, int attempts)
{
    // emitOne takes its place from emitPosition, which is borrowed for the loop and put back at
    // the end.
    const SVector3 saved = emitPosition;
    for (int i = 0; i < attempts; ++i) {
        // Height, then y, then x, each from its own draw.
        const double z = boundsMin.z + sharedRandom() * (boundsMax.z - boundsMin.z) / 32767;
        const double y = boundsMin.y + sharedRandom() * (boundsMax.y - boundsMin.y) / 32767;
        const double x = boundsMin.x + sharedRandom() * (boundsMax.x - boundsMin.x) / 32767;
        emitPosition = SVector3(x, y, z);
        if (pointInPolygon(emitPosition, area.constData(), int(area.size())))
            emitOne(SVector3(0, 0, -speed));
    }
    emitPosition = saved;
}

void SParticleSystem::emitOne(const SVector3 &velocity)
{
    for (Particle &p : m_particles) {
        if (p.life > 0.0)
            continue;
        // With a maxLife of 75, a draw of 16383 gives about 37.5 steps. A draw of 0 leaves the
        // slot dead and free for the next call.
        p.life = sharedRandom() / 32767.0 * maxLife;
        p.position = emitPosition;
        p.velocity = velocity;
        p.color = colorStart;
        // A particle born with no life never steps: no colour change to spread.
        p.colorStep = p.life > 0.0 ? (colorEnd - colorStart) / p.life : SVector3();
        return;
    }
}

// Life is counted down first, so a life of 2.5 moves the particle twice and the third step ends
// it. The position uses the velocity from before this step's acceleration.
void SParticleSystem::step()
{
    for (Particle &p : m_particles) {
        p.life -= 1.0;
        if (p.life > 0.0) {
            p.position = p.position + p.velocity;
            p.color = p.color + p.colorStep;
            p.velocity = p.velocity + acceleration;
        }
    }
}

// The alpha of 0.5 shows only with blending on, which SWeatherPatternResource::draw enables before
// calling.
void SParticleSystem::draw()
{
    glDisable(GL_DEPTH_TEST);
    drawnCount = 0;
    glBegin(GL_POINTS);
    for (const Particle &p : m_particles) {
        if (p.life <= 0.0)
            continue;
        glColor4d(p.color.x, p.color.y, p.color.z, 0.5);
        glVertex3d(p.position.x, p.position.y, p.position.z);
        ++drawnCount;
    }
    glEnd();
    glEnable(GL_DEPTH_TEST);
}

int SParticleSystem::liveCount() const
{
    int live = 0;
    for (const Particle &p : m_particles)
        live += p.life > 0.0 ? 1 : 0;
    return live;
}

// ---- weather pattern ----------------------------------------------------------------

SWeatherPatternResource::SWeatherPatternResource(int userScene, int userIndex, const QString &text)
    : S3DResource(userScene, userIndex, text)
{
    setKind(15);
    rebuild(text);
}

void SWeatherPatternResource::setAttribute(const QString &text)
{
    // The cache finds the resource under the polygon it now shows: kept
    // under the old text, a later request for that polygon would be handed
    // this one.
    setText(text);
    rebuild(text);
}

void SWeatherPatternResource::rebuild(const QString &text)
{
    m_polygon.clear();
    const QStringList parts = text.split(u' ');
    // An incomplete last triple is left out: seven parts give two corners. A doubled blank yields
    // an empty part, which reads as 0 and takes a place in its triple.
    for (qsizetype i = 0; i + 2 < parts.size(); i += 3)
        m_polygon.append(
            SVector3(weatherPatternNumber(parts.at(i)), weatherPatternNumber(parts.at(i + 1)), weatherPatternNumber(parts.at(i + 2))));

    m_precipitation.allocate(ParticleCount);
    m_precipitation.maxLife = 75;
    m_precipitation.colorStart = SVector3();
    m_precipitation.colorEnd = SVector3();
    m_precipitation.acceleration = SVector3(0, 0, 0.0001);

    // The x and y bounds start inverted so that the first corner replaces them. The lower height
    // stays 0, so particles start anywhere between 0 and the highest corner.
    m_boundsMin = SVector3(439403940343.0, 439403940343.0, 0);
    m_boundsMax = SVector3(-439403940343.0, -439403940343.0, -439403940343.0);
    for (const SVector3 &c : std::as_const(m_polygon)) {
        m_boundsMin.x = std::min(m_boundsMin.x, c.x);
        m_boundsMin.y = std::min(m_boundsMin.y, c.y);
        m_boundsMax.x = std::max(m_boundsMax.x, c.x);
        m_boundsMax.y = std::max(m_boundsMax.y, c.y);
        m_boundsMax.z = std::max(m_boundsMax.z, c.z);
    }
    m_precipitation.area = m_polygon;
}

void SWeatherPatternResource::draw(int, double)
{
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    // Read before the blue outline replaces it, since the fill is drawn in the colour the caller
    // has set.
    GLdouble colour[4] = {1, 1, 1, 1};
    glGetDoublev(GL_CURRENT_COLOR, colour);
    glColor3d(0, 0, 1);
    glBegin(GL_LINE_LOOP);
    for (const SVector3 &c : std::as_const(m_polygon))
        glVertex3d(c.x, c.y, c.z);
    glEnd();
    // With the depth test off the fill blends over what is already drawn, whatever its depth.
    glDisable(GL_DEPTH_TEST);
    glColor4dv(colour);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawTessellatedPolygon(m_polygon);
    glEnable(GL_DEPTH_TEST);

    // New particles are stepped once before they are first shown. Every draw advances the fall by
    // one step, so its pace follows the repaint rate.
    m_precipitation.emitWithin(m_boundsMin, m_boundsMax, 6, 150);
    m_precipitation.step();
    m_precipitation.draw();

    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
}
