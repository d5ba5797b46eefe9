#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// One mesh of a chunked model file, as drawn: floats as stored, three per
// vertex or normal, two per texture coordinate.
struct S3dsFace
{
    int index[3] = {0, 0, 0};
    // Index into the model's materials; -1 when the face names none.
    int material = 0;
};

struct S3dsObject
{
    QString name;
    QVector<float> vertices;
    QVector<S3dsFace> faces;
    QVector<float> texCoords;
    int material = -1;
    bool textured = false;
    QVector<float> normals;
    float pivot[3] = {0.0f, 0.0f, 0.0f};

    int vertexCount() const { return int(vertices.size() / 3); }
    int texCoordCount() const { return int(texCoords.size() / 2); }
};

struct S3dsMaterial
{
    QString name;
    unsigned char color[3] = {255, 255, 255};
    QString textureFile;
    int textureSlot = -1;
};

struct S3dsModel
{
    QVector<S3dsObject> objects;
    QVector<S3dsMaterial> materials;
    int frameCount = 0;
    // Twice the vertices' furthest reach from their centre along each axis,
    // truncated to whole units: what the model tells of its size.
    double dimension[3] = {0.0, 0.0, 0.0};
    // The largest of those reaches doubled, not truncated: what a drawing
    // scales the model by, also when it is less than a unit across.
    double span = 0.0;
};

// Reads the chunked mesh files. Every chunk, count and index is checked
// against its parent and what was read before it: a damaged file is refused
// whole and leaves the model empty.
namespace S3dsReader {

enum class Result { Ok, NotPrimary, Damaged };

// Decodes a whole file held in memory. On refusal `fault` says what was
// wrong first; `overVersion3` tells whether the file declared a later
// version (reading goes on then).
Result parse(const QByteArray &data, S3dsModel &model, QString *fault = nullptr, bool *overVersion3 = nullptr);

// Reads the file and reports to the error log pane why it could not
// (missing file, not a model file, damage).
bool read(const QString &fileName, S3dsModel &model);

// The vertex normals and the dimension of what was read; parse runs both.
void computeNormals(S3dsObject &object);
void computeDimension(S3dsModel &model);

} // namespace S3dsReader
