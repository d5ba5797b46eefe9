// The binary model reader on arbitrary bytes: never reads outside the
// buffer; a refused file leaves the model empty; a read one names only
// vertices, texture coordinates, material names and bones it holds.
#include "Visualizer/Scene/SMaoModel.h"

#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    SMaoModel model;
    if (SMaoReader::parse(bytes, model) != SMaoReader::Result::Ok) {
        if (!model.objects.isEmpty() || !model.materials.isEmpty())
            std::abort();
        return 0;
    }
    if (model.frameCount < 1)
        std::abort();
    for (const SMaoObject &object : model.objects) {
        const int texCount = int(object.texCoords.size() / 2);
        for (const SMaoFace &face : object.faces) {
            for (int c = 0; c < 3; ++c) {
                if (face.vertex[c] < 0 || face.vertex[c] >= object.vertexCount())
                    std::abort();
                if (texCount > 0 && (face.texCoord[c] < 0 || face.texCoord[c] >= texCount))
                    std::abort();
            }
            if (face.material < 0 || face.material >= model.faceMaterialNames.size())
                std::abort();
        }
        if (object.skinned && object.influences.size() != object.vertexCount())
            std::abort();
        for (const SMaoInfluence &influence : object.influences)
            if (influence.count < 0 || influence.count > 10)
                std::abort();
        for (double n : object.normals)
            if (!std::isfinite(n))
                std::abort();
    }
    // The skeleton is complete, so the animated path has a matrix for every
    // bone it can be asked for.
    for (const SMaoBone &bone : SMaoReader::buildBones(model))
        if (bone.matrices.isEmpty() || bone.matrices.size() != bone.normalMatrices.size())
            std::abort();
    return 0;
}
