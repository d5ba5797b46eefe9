// Key texts of the collision, drop, bomb blast and weather resources: each
// reads only the parts it has and stores finite numbers; a weather text
// makes one corner per whole triple, and its precipitation stays inside
// the buffer and starts only inside the area, through a new text as well.
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SSharedRandom.h"
#include "Visualizer/Scene/SEffectResources.h"
#include "Visualizer/Scene/SWeatherPatternResource.h"

#include <QApplication>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {
// Sets up Qt and the application object once per process; later inputs reuse them.
void effectKeysStart()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    static int argc = 1;
    static char name[] = "fuzz_effect_keys";
    static char *argv[] = {name, nullptr};
    // The platform is chosen while QApplication is constructed, so the variable has to be set
    // before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    SVisualizerApp::instance();
}

bool effectKeysFinite(const SVector3 &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Keys the resource with the first text again before the second, so corners that were appended
// instead of replaced would show up as a wrong count.
void effectKeysWeather(const QString &first, const QString &second)
{
    SWeatherPatternResource weather(1, 1, first);
    for (const QString &text : {first, second}) {
        weather.setAttribute(text);
        // The split keeps empty pieces and the division drops the remainder: "1 2 3 4" has four
        // pieces and must give one corner, an empty text has one piece and must give none.
        if (weather.polygon().size() != text.split(QLatin1Char(' ')).size() / 3)
            std::abort();
        for (const SVector3 &c : weather.polygon())
            if (!effectKeysFinite(c))
                std::abort();
        SParticleSystem &rain = weather.precipitation();
        // Holds after each re-keying, so particles left alive by the previous text's rounds must
        // be gone by the second pass.
        if (rain.count != 200 || rain.liveCount() != 0)
            std::abort();
        for (int round = 0; round < 4; ++round) {
            rain.emitWithin(weather.boundsMin(), weather.boundsMax(), 6, 150);
            // Only live particles whose vertical velocity is exactly -6 are tested against the
            // polygon; dead slots may hold any position.
            for (const SParticleSystem::Particle &p : rain.particles())
                if (p.life > 0 && p.velocity.z == -6
                    && !pointInPolygon(p.position, weather.polygon().constData(), int(weather.polygon().size())))
                    std::abort();
            rain.step();
            if (rain.particles().size() != 200 || rain.liveCount() > 200)
                std::abort();
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    effectKeysStart();
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // A newline parts the key text from the text of a later re-keying.
    const qsizetype cut = input.indexOf(QLatin1Char('\n'));
    const QString key = cut < 0 ? input : input.left(cut);
    // Without a newline the re-keying uses an empty text.
    const QString next = cut < 0 ? QString() : input.mid(cut + 1);
    // Seeding from the input's size makes the same input draw the same random numbers each time,
    // so a failure can be repeated.
    seedSharedRandom(unsigned(size));

    SPacketCollisionResource collision(1, 1, key);
    collision.setAttribute(next);
    const SParticleBurst &burst = collision.burst();
    // Re-keying must leave text() at the constructor's key, even though the burst is checked after
    // the new text.
    if (!effectKeysFinite(burst.position) || burst.spin < -35 || burst.spin > 34 || collision.text() != key)
        std::abort();
    // No step has run yet, so every particle must still be at distance 0.
    for (const SParticleBurst::Particle &p : burst.particles)
        if (p.angle < 0 || p.angle > 359 || p.speed < 0 || p.speed > 9.99 || p.distance != 0)
            std::abort();

    SPacketDropResource drop(1, 1, key);
    drop.setAttribute(next);
    // Re-keying must leave the drop at its start, with the burst placed at the end point.
    if (!effectKeysFinite(drop.from()) || !effectKeysFinite(drop.to()) || drop.t() != 0
        || drop.burst().position != drop.to())
        std::abort();

    SBombBlastResource bomb(1, 1, key);
    bomb.setAttribute(next);
    const double numbers[] = {bomb.fromPitch(), bomb.toPitch(), bomb.rise1(), bomb.rise2()};
    for (double n : numbers)
        if (!std::isfinite(n))
            std::abort();
    if (!effectKeysFinite(bomb.from()) || !effectKeysFinite(bomb.to()) || bomb.frame() != 1 || bomb.t() != 0)
        std::abort();
    double matrix[16];
    // The matrix itself is not checked; the call only has to get through with whatever numbers the
    // texts gave.
    bomb.rocketMatrix(0.5, matrix);

    effectKeysWeather(key, next);
    return 0;
}
