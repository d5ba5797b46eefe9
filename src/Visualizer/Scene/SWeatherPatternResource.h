#pragma once

#include "Visualizer/Elements/SVector3.h"
#include "Visualizer/Scene/S3DResource.h"

#include <QString>
#include <QVector>

#include <vector>

// A fixed buffer of particles emitted at points of an area and moved one
// step per draw. The buffer never grows: a full buffer emits nothing until
// a particle dies.
class SParticleSystem
{
public:
    struct Particle
    {
        double life = 0.0; // remaining steps; alive while above 0
        SVector3 position;
        SVector3 velocity;
        SVector3 color;
        SVector3 colorStep;
    };

    // The most particles one buffer may hold; more are refused.
    static constexpr int MaxCount = 1 << 20;

    // A new buffer of dead particles; false (reported) when it cannot be
    // had, and the system then has none.
    bool allocate(int count);
    // For each attempt a random point of the bounds; those inside the area
    // emit a particle falling at the speed. The emit position stays.
    void emitWithin(const SVector3 &boundsMin, const SVector3 &boundsMax, double speed, int attempts);
    // Brings the first dead particle to life at the emit position.
    // (Not "emit": Qt reserves that word.)
    void emitOne(const SVector3 &velocity);
    void step();
    void draw();

    int liveCount() const;
    const std::vector<Particle> &particles() const { return m_particles; }

    int count = 0;
    int drawnCount = 0;
    SVector3 acceleration;
    double maxLife = 0.0;
    SVector3 emitPosition;
    SVector3 colorStart;
    SVector3 colorEnd;
    QVector<SVector3> area;

private:
    std::vector<Particle> m_particles;
};

// A weather pattern's area (kind 15): blue outline, translucent fill in the
// object's colour and falling precipitation. Key text: the corners as x y z
// triples separated by single blanks.
class SWeatherPatternResource : public S3DResource
{
    Q_OBJECT
public:
    static constexpr int ParticleCount = 200;

    SWeatherPatternResource(int userScene, int userIndex, const QString &text);
    // Draws in every mode; emits, steps and draws the precipitation once.
    void draw(int mode, double value) override;
    // New corners, bounds and an empty particle buffer.
    void setAttribute(const QString &text) override;

    const QVector<SVector3> &polygon() const { return m_polygon; }
    const SParticleSystem &precipitation() const { return m_precipitation; }
    SParticleSystem &precipitation() { return m_precipitation; }
    SVector3 boundsMin() const { return m_boundsMin; }
    SVector3 boundsMax() const { return m_boundsMax; }

private:
    void rebuild(const QString &text);

    QVector<SVector3> m_polygon;
    SParticleSystem m_precipitation;
    SVector3 m_boundsMin;
    SVector3 m_boundsMax;
};
