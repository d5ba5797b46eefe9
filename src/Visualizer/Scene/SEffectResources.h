#pragma once

#include "Visualizer/Elements/SVector3.h"
#include "Visualizer/Scene/S3DResource.h"
#include "Visualizer/Scene/SBillboardOrientation.h"
#include "Visualizer/Scene/STexture.h"

#include <QString>
#include <QVector>

#include <array>

// The numbers of an effect's key text, split at every blank; a part that
// is missing or no finite number reads 0, so a short text never reads past
// its end.
QVector<double> effectKeyNumbers(const QString &text, int count);

// One burst of small spheres flying apart from a point. Each draw moves
// every particle outward by its own speed, so a burst keeps spreading for
// as long as its resource is drawn.
struct SParticleBurst
{
    static constexpr int ParticleCount = 400;
    // With this flag the particles get the fast speeds (0 to 9.99 a draw).
    static constexpr int FastFlag = 4;

    struct Particle
    {
        double angle = 0.0; // degrees about the y axis, 0..359
        double speed = 0.0; // distance gained per draw
        double distance = 0.0;
    };

    int flags = FastFlag;
    SVector3 position;
    // Turn of the whole burst about the y axis, -35..34 degrees.
    double spin = 0.0;
    std::array<Particle, ParticleCount> particles{};

    // A new spread around the point, from the shared generator.
    void start(const SVector3 &centre);
    // Draws the spheres in the current colour, then moves them; where a
    // sphere would be under two pixels across, a point stands for it.
    void draw();
};

// Where packets collided: a burst at the three numbers of the key text
// (kind 12). Draws in every view; a new text changes nothing.
class SPacketCollisionResource : public S3DResource
{
    Q_OBJECT
public:
    SPacketCollisionResource(int userScene, int userIndex, const QString &text);
    void draw(int mode, double value) override;
    void setAttribute(const QString &text) override;

    const SParticleBurst &burst() const { return m_burst; }

private:
    SParticleBurst m_burst;
};

// A dropped packet: it flies from the first three numbers of the key text
// to the next three in five draws, then bursts there (kind 13).
class SPacketDropResource : public S3DResource
{
    Q_OBJECT
public:
    SPacketDropResource(int userScene, int userIndex, const QString &text);
    void draw(int mode, double value) override;
    void setAttribute(const QString &text) override;

    const SParticleBurst &burst() const { return m_burst; }
    SVector3 from() const { return m_from; }
    SVector3 to() const { return m_to; }
    double t() const { return m_t; }
    bool isFlying() const { return m_t < 1.0; }
    // Where the packet is drawn at the flight parameter.
    SVector3 flightPoint(double t) const;

private:
    SParticleBurst m_burst;
    SVector3 m_from;
    SVector3 m_to;
    double m_t = 0.0;
};

// A rocket flying an arc to its target, then a looping explosion that
// faces the root scene's camera; perspective view only (kind 11). Key
// text: from x y z, to x y z, fromPitch, toPitch, rise1, rise2.
class SBombBlastResource : public S3DResource
{
    Q_OBJECT
public:
    static constexpr int FrameCount = 45;

    SBombBlastResource(int userScene, int userIndex, const QString &text);
    ~SBombBlastResource() override;
    void draw(int mode, double value) override;
    void setAttribute(const QString &text) override;

    SVector3 from() const { return m_from; }
    SVector3 to() const { return m_to; }
    double t() const { return m_t; }
    double fromPitch() const { return m_fromPitch; }
    double toPitch() const { return m_toPitch; }
    double rise1() const { return m_rise1; }
    double rise2() const { return m_rise2; }
    int modelId() const { return m_modelId; }
    int frame() const { return m_frame; }
    const SBillboardOrientation &facing() const { return m_facing; }
    // The picture file the explosion shows now.
    QString framePicturePath() const { return explosionPicturePath(m_frame); }
    // The rocket's place and turn at the flight parameter: a column-major
    // matrix with the translation set.
    SVector3 rocketPoint(double t) const;
    void rocketMatrix(double t, double *matrix) const;

    // The located "explo/exp1.tga" cut before its last "1", then the frame
    // number and ".tga".
    static QString explosionPicturePath(int frame);
    // The decoded picture of a file, read once for the process; null for
    // a file that cannot be read or decoded (reported once).
    static const STgaImage *explosionPicture(const QString &path);
    // How many picture files were read so far.
    static int explosionPictureReads();

private:
    void drawRocket();
    void drawExplosion();

    SVector3 m_from;
    SVector3 m_to;
    double m_t = 0.0;
    double m_fromPitch = 0.0;
    double m_toPitch = 0.0;
    double m_rise1 = 0.0;
    double m_rise2 = 0.0;
    int m_modelId = 0;
    int m_frame = 1;
    int m_userScene = 0;
    int m_userIndex = 0;
    SBillboardOrientation m_facing;
    STexture m_explosionTexture;
};

// A unit sphere of 10 slices and 10 stacks, drawn from client arrays: no
// GL object to make per context, and no windowing-toolkit sphere that
// needs its library started.
void drawEffectSphere();
