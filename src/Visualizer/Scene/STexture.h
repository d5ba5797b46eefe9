#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A decoded TGA picture: rows in file order, 3 or 4 bytes a pixel (red,
// green, blue and, with 4, alpha).
struct STgaImage
{
    int width = 0;
    int height = 0;
    int components = 0;
    QByteArray pixels;
};

// One OpenGL 2D texture made from an image file, kept by value inside its
// owner. Every operation but the pure decoding needs the owner's GL context
// current.
class STexture
{
public:
    STexture();
    ~STexture();
    STexture(const STexture &) = delete;
    STexture &operator=(const STexture &) = delete;

    // A new texture object with the fixed sampling settings and no image.
    bool create(const QString &name);
    // Strips one leading and one trailing double quote and loads the image;
    // false when no image was loaded.
    bool load(const QString &name);
    bool loadImage(const QString &name);
    // False (with "Unable to load file: %1") for a file that cannot be read
    // or decoded; the texture then stays empty.
    bool loadTga(const QString &name);
    // The same from a picture decoded before, for pictures shown often.
    bool loadTgaImage(const QString &name, const STgaImage &image);
    // The GL error of the bind; 0 and nothing bound without a texture.
    unsigned int bind();
    void release();
    // Lets go of the GL texture without deleting it, for an owner that
    // deletes it later in the share group that made it.
    void detach() { m_glName = 0; }
    bool isValid() const;
    unsigned int textureName() const { return m_glName == 0 ? 0 : m_glName - 1; }
    bool hasTexture() const { return m_glName != 0; }

    int width() const { return m_width; }
    int height() const { return m_height; }
    QString fileName() const { return m_fileName; }

    // The three places an image is looked for: the name itself, then its
    // file name under the installation's model folder, as given and in
    // lower case.
    static QStringList candidatePaths(const QString &name);
    // Reason for a refusal, empty for a plain unsupported depth.
    enum class TgaResult { Ok, Unsupported, Malformed };
    // Decodes a whole TGA file; never reads or writes outside the buffers.
    static TgaResult decodeTga(const QByteArray &data, STgaImage &out);

private:
    void upload(int components, int width, int height, const void *pixels);

    int m_width = 0;
    int m_height = 0;
    QString m_fileName;
    unsigned int m_glName = 0;
};
