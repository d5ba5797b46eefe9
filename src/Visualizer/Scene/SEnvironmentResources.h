#pragma once

#include "Visualizer/Scene/S3DResource.h"
#include "Visualizer/Scene/STexture.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QVector>

// The ground image plane under a hierarchy (kind 4). Key text: half width,
// half height and the canvas image, separated by tabs.
class SGridResource : public S3DResource
{
    Q_OBJECT
public:
    SGridResource(int userScene, int userIndex, const QString &text);
    ~SGridResource() override;

    void draw(int mode, double value) override;
    void setAttribute(const QString &text) override;

    // watermark.bmp of the installation, else grid1.bmp.
    static QString defaultImagePath();

    double repeat() const { return m_repeat; }
    // The repeat the textured quads use: the default pictures tile.
    double textureRepeat() const { return m_defaultImage ? m_repeat : 1.0; }
    bool defaultImage() const { return m_defaultImage; }
    bool imageLoaded() const { return m_imageLoaded; }
    bool textureLoaded() const { return m_textureLoaded; }
    QString imagePath() const { return m_imagePath; }
    // left, top, width and a negative height.
    QRectF area() const { return m_area; }
    // Whether the perspective and front views draw the picture now.
    bool textureShown() const;

private:
    void drawTexturedQuad();
    void drawQuad(int mode, double r) const;

    double m_repeat = 14.0;
    bool m_defaultImage = false;
    bool m_imageLoaded = false;
    bool m_textureLoaded = false;
    QString m_imagePath;
    STexture m_texture;
    QRectF m_area;
};

// The earth globe (kind 0); the key text changes nothing.
class SEarthResource : public S3DResource
{
    Q_OBJECT
public:
    SEarthResource(int userScene, int userIndex, const QString &text);
    ~SEarthResource() override;
    void draw(int mode, double value) override;
    void setAttribute(const QString &text) override;

private:
    void compile();
    unsigned int m_displayList = 0;
    void *m_quadric = nullptr;
};

// The grid points and triangles of a sky dome.
struct SSkyDome
{
    struct Vertex
    {
        double x, y, z, s, t;
    };
    QVector<Vertex> vertices;
    QVector<int> indices;
};

// The sky dome (kind 1): "Day" gives the day sky, any other text the night.
class SSkyResource : public S3DResource
{
    Q_OBJECT
public:
    SSkyResource(int userScene, int userIndex, const QString &text);
    ~SSkyResource() override;
    void draw(int mode, double value) override;
    void setAttribute(const QString &text) override;

    // Divisions are clamped to 1..256.
    static SSkyDome buildDome(int divisions, double planetRadius, double atmosphereRadius, double hTile,
                              double vTile);

    const SSkyDome &dome() const { return m_dome; }
    double domeHeight() const { return m_domeHeight; }
    bool isDay() const { return m_day; }
    double angle() const { return m_angle; }

private:
    void compile();
    SSkyDome m_dome;
    double m_angle = 0.0;
    double m_domeHeight = 0.0;
    STexture m_dayTexture;
    STexture m_nightTexture;
    bool m_day = false;
    unsigned int m_displayList = 0;
};

// The drifting water surface (kind 3). Key text: two numbers separated by a
// blank, the half sizes; the key text changes nothing afterwards.
class SWaterResource : public S3DResource
{
    Q_OBJECT
public:
    SWaterResource(int userScene, int userIndex, const QString &text);
    void draw(int mode, double value) override;
    void setAttribute(const QString &text) override;

    double x() const { return m_x; }
    double y() const { return m_y; }
    double offsetS() const { return m_offsetS; }
    double offsetT() const { return m_offsetT; }

private:
    double m_x = 0.0;
    double m_y = 0.0;
    double m_offsetS = 0.0;
    double m_offsetT = 0.0;
    STexture m_texture;
};

// A device shown as a flat icon (kind 5). Key text: the image file, then
// anything after a tab.
class S2DObjectResource : public S3DResource
{
    Q_OBJECT
public:
    S2DObjectResource(int userScene, int userIndex, const QString &text);
    void draw(int mode, double value) override;
    void setAttribute(const QString &text) override;

    static bool isKnownFormat(const QString &path);

    QString imagePath() const { return m_imagePath; }
    bool knownFormat() const { return m_knownFormat; }
    const QImage &image() const { return m_image; }
    double halfWidth() const { return m_halfWidth; }
    double halfHeight() const { return m_halfHeight; }
    QRectF area() const { return m_area; }
    double drawValue() const { return m_drawValue; }

private:
    QString m_imagePath;
    bool m_knownFormat = false;
    STexture m_texture;
    QImage m_image;
    QRectF m_area;
    double m_halfWidth = 0.0;
    double m_halfHeight = 0.0;
    double m_drawValue = 0.0;
};

// Makes the cache build the earth, sky, water, ground, icon, both model
// kinds, the effects and the weather areas (0-13, 15-22).
void registerModelAndEnvironmentResources();
