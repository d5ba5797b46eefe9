#pragma once

#include "Visualizer/Scene/S3DResource.h"
#include "Visualizer/Scene/S3dsReader.h"
#include "Visualizer/Scene/SDecodedModelStore.h"
#include "Visualizer/Scene/STexture.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

// An element shown as a chunked model file in the perspective view, or as
// a picture: a billboard there and a flat quad in the orthographic views.
// The key text holds up to two tab-separated parts, typically a file name
// and "false" or "true". Stores kind 7 whatever kind it was asked under.
// The model itself, with its textures and compiled lists, is shared with
// every other resource showing the same file; the picture and the distance
// stay each resource's own.
class S3DSObjectResource : public S3DResource
{
    Q_OBJECT
public:
    S3DSObjectResource(int userScene, int userIndex, const QString &text);
    ~S3DSObjectResource() override;

    void draw(int mode, double value) override;
    void setAttribute(const QString &text) override;
    QString answerQuery(const QString &key) const override;

    // What a key text names, and the messages its reading writes.
    struct Key
    {
        QString modelFile;
        QString imageFile;
        bool isModel = false;
        QStringList messages;
    };
    static Key readKey(const QString &text);
    // Every how-many-th object is drawn at a viewer distance.
    static int levelOfDetailStep(int objectCount, double distance);
    // Size of the picture after the 42-pixel limit.
    static QSize scaledImageSize(const QSize &size);
    // The texture file of a material, looked up in the model's folder
    // without regard to letter case; names may carry "\" folders.
    static QString textureFilePath(const QString &modelFile, const QString &textureName);
    // Only a name ending exactly in "TGA" goes to the TGA reader.
    static bool readsAsTga(const QString &textureName);

    QString modelFile() const { return m_modelFile; }
    QString imageFile() const { return m_imageFile; }
    bool isModel() const { return m_isModel; }
    bool modelLoaded() const { return m_modelLoaded; }
    bool imageLoaded() const { return m_imageLoaded; }
    // Empty until the first perspective draw of a model.
    const S3dsModel &model() const;
    const QImage &image() const { return m_image; }
    const STexture &slotTexture(int slot) const;
    // The shared model this resource draws; null before it is loaded.
    std::shared_ptr<const S3dsDecodedModel> decodedModel() const { return m_decoded; }

    // The flat-view picture as one quad for a caller that draws many in one
    // primitive: the texture and the half extents at the given matrices (the
    // object's translation applied, no turn). False when there is nothing a
    // batch could draw; the caller then draws the usual way.
    bool pictureQuad(int mode, const double *modelView, const double *projection, const int *viewport,
                     unsigned int &texture, double &halfWidth, double &halfHeight);
    // Display lists compiled so far in the current context's share group.
    int compiledListCount() const;

private:
    void applyKey();
    void loadImage();
    void loadModel();
    void drawModel(double distance);
    void drawBillboard();
    void drawPicture(int mode);

    QString m_modelFile;
    QString m_imageFile;
    bool m_isModel = false;
    bool m_modelLoaded = false;
    bool m_imageLoaded = false;
    std::shared_ptr<S3dsDecodedModel> m_decoded;
    QImage m_image;
    STexture m_imageTexture;
    double m_halfWidth = 53.2;
    double m_halfHeight = 40.0;
    double m_distance = 0.0;
};

// A textured quad of half width w and half height h facing the flat view of
// the mode (0 front, 1 left, other top), in the caller's texture and blending.
// Half the world width that the picture's pixel size spans at the current
// matrices, along the screen axis of the mode; 0.5 when it spans nothing.
double facingPictureHalfWidth(const QSize &pixels, int mode);
double facingPictureHalfWidth(const QSize &pixels, int mode, const double *modelView, const double *projection,
                              const int *viewport);
void drawFacingPicture(int mode, double w, double h);
// The quad's corners in drawing order: texture s, t, then x, y, z.
void facingPictureCorners(int mode, double w, double h, double corners[4][5]);
