// The chunked mesh reader on arbitrary bytes: never reads outside the
// buffer; a refused file leaves the model empty; a read one has every face
// inside its vertices and no NaN in normals or dimension.
#include "Visualizer/Scene/S3dsReader.h"

#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    S3dsModel model;
    const S3dsReader::Result result = S3dsReader::parse(bytes, model);
    if (result != S3dsReader::Result::Ok) {
        if (!model.objects.isEmpty() || !model.materials.isEmpty())
            std::abort();
        return 0;
    }
    for (const S3dsObject &object : model.objects) {
        if (object.normals.size() != object.vertices.size())
            std::abort();
        for (const S3dsFace &face : object.faces) {
            for (int corner : face.index)
                if (corner < 0 || corner >= object.vertexCount())
                    std::abort();
            // Faces start on material 0 even in a file without materials;
            // the draw checks the index against the list.
            if (face.material < -1 || (face.material > 0 && face.material >= model.materials.size()))
                std::abort();
        }
        for (float n : object.normals)
            if (!std::isfinite(n))
                std::abort();
    }
    for (double d : model.dimension)
        if (!std::isfinite(d))
            std::abort();
    return 0;
}
