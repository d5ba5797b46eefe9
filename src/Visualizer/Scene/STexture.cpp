/*
 * Turns picture files into mipmapped OpenGL 2D textures and binds them for drawing. Quoted names
 * and ordinary image formats go through QImage, while TGA bytes are decoded here without GL, so a
 * picture can be decoded once and uploaded again later. Both routes first make a fresh texture
 * object and then send tightly packed RGB or RGBA rows to one shared upload step. The stored name
 * ties the steps together: it holds the GL name plus one, so zero means no texture, and code
 * handing it to GL subtracts one.
 */
#include "Visualizer/Scene/STexture.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QOpenGLContext>

#include <GL/glu.h>

#include <cstdio>

namespace {
void sTextureLog(const QString &message)
{
    SVisualizerApp::instance()->gui()->writeToErrorLog(message, false);
}

// Low byte first: bytes 0x00 0x01 give 256. The caller must have checked that at + 1 lies inside
// the data; the uchar casts keep bytes above 127 from turning negative.
quint16 sTextureLe16(const QByteArray &data, int at)
{
    return quint16(uchar(data.at(at)) | (uchar(data.at(at + 1)) << 8));
}

// One stored pixel (blue, green, red, then any alpha) into red, green, blue
// and alpha order.
void sTextureTgaCopyPixel(char *target, const char *source, int bytes)
{
    // Source and target must be different buffers, since target[0] is written before source[0] is
    // read.
    target[0] = source[2];
    target[1] = source[1];
    target[2] = source[0];
    if (bytes == 4)
        target[3] = source[3];
}
} // namespace

STexture::STexture() = default;

STexture::~STexture()
{
    // Deleting the GL texture needs a current context; after release() or detach() the name is
    // zero and nothing is left to do here.
    if (m_glName != 0 && QOpenGLContext::currentContext())
        release();
}

bool STexture::create(const QString &name)
{
    if (!QOpenGLContext::currentContext())
        return false;
    // Drops the texture of an earlier load, so an object can be loaded repeatedly without piling
    // up GL names.
    release();
    m_fileName = name;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    m_glName = texture + 1;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // This filter samples mipmaps, so the texture is incomplete until upload() has built its
    // levels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    QOpenGLContext *context = QOpenGLContext::currentContext();
    // A missing extension is only reported; creation still succeeds, because the uploads here are
    // uncompressed.
    if (!context->getProcAddress("glGetCompressedTexImageARB")
        || !context->getProcAddress("glCompressedTexImage2DARB"))
        std::fputs("Compressed Textures Not Supported\n", stdout);
    return true;
}

bool STexture::load(const QString &name)
{
    QString bare = name;
    const bool leading = name.startsWith(QLatin1Char('"'));
    // The size test keeps a name that is a single quote from being stripped twice: it counts as
    // leading only and leaves an empty name.
    const bool trailing = name.size() > 1 && name.endsWith(QLatin1Char('"'));
    if (trailing)
        bare.chop(1);
    if (leading)
        bare.remove(0, 1);
    if (!create(bare))
        return false;
    return loadImage(bare);
}

QStringList STexture::candidatePaths(const QString &name)
{
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString file = QFileInfo(path).fileName();
    const QString folder = qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/") + QStringLiteral("icons/3Dmodels/");
    return {name, folder + file, folder + file.toLower()};
}

// Expects create() to have run, because upload() does nothing without a texture name. The first
// candidate that decodes wins.
bool STexture::loadImage(const QString &name)
{
    const QStringList candidates = candidatePaths(name);
    QImage image;
    for (const QString &candidate : candidates)
        if (image.load(candidate))
            break;
    if (image.isNull()) {
        // Only absent candidates are logged; a file that exists but cannot be decoded leaves no
        // message.
        for (const QString &candidate : candidates)
            if (!QFileInfo::exists(candidate))
                sTextureLog(QStringLiteral("File Does not exist %1").arg(candidate));
        return false;
    }
    // QImage keeps the top row first while GL takes the first row as the bottom one, hence the
    // flip. Four bytes a pixel also leave no padding between rows.
    const QImage gl = image.convertToFormat(QImage::Format_RGBA8888).mirrored();
    m_width = gl.width();
    m_height = gl.height();
    upload(4, m_width, m_height, gl.constBits());
    return true;
}

STexture::TgaResult STexture::decodeTga(const QByteArray &data, STgaImage &out)
{
    // Cleared first and filled only on success, so a refused file leaves an empty picture.
    out = STgaImage();
    if (data.size() < 18)
        return TgaResult::Malformed;
    const int idLength = uchar(data.at(0));
    const int type = uchar(data.at(2));
    const int width = sTextureLe16(data, 12);
    const int height = sTextureLe16(data, 14);
    const int bits = uchar(data.at(16));
    // Pixel data starts after the 18-byte header and the optional id field, whose length is the
    // first byte.
    qsizetype at = 18 + idLength;
    if (width <= 0 || height <= 0 || at > data.size())
        return TgaResult::Malformed;
    const qsizetype pixels = qsizetype(width) * height;

    if (type == 10) {
        if (bits != 24 && bits != 32)
            return TgaResult::Malformed;
        const int bytes = bits / 8;
        // A packet (one header and at least one pixel) yields at most 128
        // pixels: a header claiming more than the data can hold is refused
        // before its picture is allocated.
        if (pixels > ((data.size() - at) / (1 + bytes) + 1) * 128)
            return TgaResult::Malformed;
        QByteArray result(pixels * bytes, Qt::Uninitialized);
        char *target = result.data();
        qsizetype written = 0;
        while (written < pixels) {
            if (at >= data.size())
                return TgaResult::Malformed;
            const int header = uchar(data.at(at++));
            const bool run = header & 0x80;
            // Header 0x82 (130) repeats the one following pixel 3 times; header 0x02 is followed
            // by 3 separate pixels.
            const qsizetype count = run ? header - 127 : header + 1;
            // Checked before any copying, so a packet running past the last pixel cannot write
            // beyond the result.
            if (written + count > pixels)
                return TgaResult::Malformed;
            if (run) {
                if (at + bytes > data.size())
                    return TgaResult::Malformed;
                const char *p = data.constData() + at;
                at += bytes;
                for (qsizetype i = 0; i < count; ++i)
                    sTextureTgaCopyPixel(target + (written + i) * bytes, p, bytes);
            } else {
                if (at + count * bytes > data.size())
                    return TgaResult::Malformed;
                for (qsizetype i = 0; i < count; ++i)
                    sTextureTgaCopyPixel(target + (written + i) * bytes, data.constData() + at + i * bytes,
                                         bytes);
                at += count * bytes;
            }
            written += count;
        }
        out.width = width;
        out.height = height;
        out.components = bytes;
        out.pixels = result;
        return TgaResult::Ok;
    }

    if (bits == 16) {
        if (at + pixels * 2 > data.size())
            return TgaResult::Malformed;
        QByteArray result(pixels * 3, Qt::Uninitialized);
        for (qsizetype i = 0; i < pixels; ++i) {
            const quint16 v = sTextureLe16(data, int(at + i * 2));
            // Five bits a channel move to the top of each byte: 0x7C00 gives red 248, green 0,
            // blue 0. Full intensity is therefore 248, and the highest bit is dropped.
            result[i * 3] = char((v >> 7) & 0xF8);
            result[i * 3 + 1] = char((v >> 2) & 0xF8);
            result[i * 3 + 2] = char((v << 3) & 0xF8);
        }
        out.width = width;
        out.height = height;
        out.components = 3;
        out.pixels = result;
        return TgaResult::Ok;
    }
    if (bits == 24 || bits == 32) {
        const int bytes = bits / 8;
        if (at + pixels * bytes > data.size())
            return TgaResult::Malformed;
        // A copy, so swapping blue and red leaves the caller's data untouched.
        QByteArray result = data.mid(at, pixels * bytes);
        char *p = result.data();
        for (qsizetype i = 0; i < pixels; ++i)
            std::swap(p[i * bytes], p[i * bytes + 2]);
        out.width = width;
        out.height = height;
        out.components = bytes;
        out.pixels = result;
        return TgaResult::Ok;
    }
    return TgaResult::Unsupported;
}

bool STexture::loadTga(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        release();
        sTextureLog(QStringLiteral("Unable to load file: %1").arg(name));
        return false;
    }
    const QByteArray data = file.readAll();
    file.close();
    STgaImage image;
    const TgaResult result = decodeTga(data, image);
    // A failed decode also gives up the texture held before, so the old picture is not shown under
    // the new name.
    if (result != TgaResult::Ok)
        release();
    // Unlike a malformed file, an unsupported depth fails without a log entry.
    if (result == TgaResult::Unsupported)
        return false;
    if (result == TgaResult::Malformed) {
        sTextureLog(QStringLiteral("Unable to load file: %1").arg(name));
        return false;
    }
    if (!create(name))
        return false;
    m_width = image.width;
    m_height = image.height;
    upload(image.components, image.width, image.height, image.pixels.constData());
    return true;
}

bool STexture::loadTgaImage(const QString &name, const STgaImage &image)
{
    if (!create(name))
        return false;
    m_width = image.width;
    m_height = image.height;
    upload(image.components, image.width, image.height, image.pixels.constData());
    return true;
}

void STexture::upload(int components, int width, int height, const void *pixels)
{
    if (!QOpenGLContext::currentContext() || m_glName == 0)
        return;
    glBindTexture(GL_TEXTURE_2D, m_glName - 1);
    // Rows of 3-byte pixels need not end on a multiple of 4: at width 5 a row has 15 bytes, and
    // GL's default alignment would read 16 and skew the picture. The default is restored
    // afterwards.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, components, width, height, components == 4 ? GL_RGBA : GL_RGB,
                      GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

unsigned int STexture::bind()
{
    if (m_glName == 0 || !QOpenGLContext::currentContext())
        return 0;
    // Clears errors left by earlier GL calls so that the result belongs to this bind; the limit of
    // 64 prevents an endless loop if GL keeps reporting errors.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glBindTexture(GL_TEXTURE_2D, m_glName - 1);
    return glGetError();
}

void STexture::release()
{
    if (m_glName == 0)
        return;
    if (QOpenGLContext::currentContext()) {
        const GLuint texture = m_glName - 1;
        glDeleteTextures(1, &texture);
    }
    m_glName = 0;
}

bool STexture::isValid() const
{
    // glIsTexture() accepts a generated name only once it has been bound, which create() does.
    return m_glName != 0 && QOpenGLContext::currentContext() && glIsTexture(m_glName - 1);
}
