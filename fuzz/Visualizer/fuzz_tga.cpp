// The TGA decoder on arbitrary bytes: never reads or writes outside its
// buffers, and a decoded picture has exactly width x height pixels.
#include "Visualizer/Scene/STexture.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    STgaImage image;
    if (STexture::decodeTga(bytes, image) == STexture::TgaResult::Ok) {
        if (image.pixels.size() != qsizetype(image.width) * image.height * image.components)
            std::abort();
    } else if (!image.pixels.isEmpty()) {
        std::abort();
    }
    return 0;
}
