/*
 * Builds model files in memory as byte arrays, so tests need no stored samples. For the mesh
 * format, small functions each return a finished chunk, and callers nest them by concatenating
 * chunks into a parent's body; sizes therefore come out right from the inside outwards. For the
 * binary format, callers fill plain structs and one function writes them in order as fixed-width
 * records. Both share the little-endian helpers at the top, and the sample functions at the end
 * show a complete file of each kind.
 */
#pragma once

// Writers of the two model file formats for tests and fuzz seeds: the
// chunked mesh format (with keyframer chunks and textured materials) and
// the binary model format with its three pictures.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QVector>

#include <array>
#include <cstring>

namespace ModelFiles {

// Keeps only the low 16 bits, low byte first: 0x4110 is written as 10 41. Counts and indices above
// 65535 wrap.
inline void le16(QByteArray &out, int v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}
// The wide parameter lets f32 pass an unsigned 32-bit pattern without it turning negative on the
// way.
inline void le32(QByteArray &out, qint64 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}
inline void f32(QByteArray &out, float v)
{
    // Copies the bit pattern through memcpy, as a value conversion would write 1.0 as the integer
    // 1.
    quint32 bits;
    std::memcpy(&bits, &v, 4);
    le32(out, bits);
}
inline void f64(QByteArray &out, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
        out.append(char((bits >> (8 * i)) & 0xFF));
}
inline QByteArray cstr(const QByteArray &s)
{
    // QByteArray's size leaves out its terminator, so the zero byte has to be appended as data.
    return s + QByteArray(1, '\0');
}

// ---- chunked mesh files ---------------------------------------------------------

inline QByteArray chunk(int id, const QByteArray &body)
{
    QByteArray out;
    le16(out, id);
    // The length includes the 6 header bytes (2 for the id, 4 for the length), so an empty chunk
    // has length 6.
    le32(out, 6 + body.size());
    return out + body;
}

// Expects three floats per vertex. The count is the size divided by 3, so leftover floats would be
// written but not counted.
inline QByteArray vertexChunk(const QVector<float> &xyz)
{
    QByteArray body;
    le16(body, int(xyz.size() / 3));
    for (float v : xyz)
        f32(body, v);
    return chunk(0x4110, body);
}

// The list size must be a multiple of three, as the loop reads three indices at a time. Chunks
// passed as inner follow the faces within this chunk, so its length covers them too.
inline QByteArray faceChunk(const QVector<int> &abc, const QByteArray &inner = {})
{
    QByteArray body;
    le16(body, int(abc.size() / 3));
    for (int i = 0; i < abc.size(); i += 3) {
        le16(body, abc[i]);
        le16(body, abc[i + 1]);
        le16(body, abc[i + 2]);
        le16(body, 7);
    }
    return chunk(0x4120, body + inner);
}

// The numbers are positions in the enclosing face chunk's list, and the material is referred to by
// name, so it has to match a materialChunk name exactly.
inline QByteArray faceMaterialChunk(const QByteArray &material, const QVector<int> &faces)
{
    QByteArray body = cstr(material);
    le16(body, int(faces.size()));
    for (int f : faces)
        le16(body, f);
    return chunk(0x4130, body);
}

inline QByteArray texCoordChunk(const QVector<float> &uv)
{
    QByteArray body;
    le16(body, int(uv.size() / 2));
    for (float v : uv)
        f32(body, v);
    return chunk(0x4140, body);
}

inline QByteArray objectChunk(const QByteArray &name, const QByteArray &meshContents)
{
    return chunk(0x4000, cstr(name) + chunk(0x4100, meshContents));
}

inline QByteArray materialChunk(const QByteArray &name, int r, int g, int b, const QByteArray &texture = {})
{
    QByteArray colour;
    colour.append(char(r));
    colour.append(char(g));
    colour.append(char(b));
    QByteArray body = chunk(0xA000, cstr(name)) + chunk(0xA020, chunk(0x0011, colour));
    // An untextured material gets no texture chunk at all, rather than one with an empty name.
    if (!texture.isEmpty())
        body += chunk(0xA200, chunk(0xA300, cstr(texture)));
    return chunk(0xAFFF, body);
}

// The body starts with 14 bytes: 10 zeros, the key count and 2 zeros. Each key adds 18: its frame
// number, 4 zero bytes and three floats. Frames are numbered 0, 1, 2 in list order, so keys cannot
// be spaced apart.
inline QByteArray positionTrack(const QList<std::array<float, 3>> &keys)
{
    QByteArray body(10, '\0');
    le16(body, int(keys.size()));
    body.append(2, '\0');
    int frame = 0;
    for (const auto &key : keys) {
        le16(body, frame++);
        le32(body, 0);
        for (float v : key)
            f32(body, v);
    }
    return chunk(0xB020, body);
}

// The object name ties the node to the objectChunk of the same name; tracks are ready-made chunks
// placed after the pivot.
inline QByteArray nodeChunk(const QByteArray &object, std::array<float, 3> pivot, const QByteArray &tracks)
{
    QByteArray header = cstr(object);
    header.append(6, '\0');
    QByteArray pivotBody;
    for (float v : pivot)
        f32(pivotBody, v);
    return chunk(0xB002, chunk(0xB010, header) + chunk(0xB013, pivotBody) + tracks);
}

inline QByteArray keyframer(int frames, const QByteArray &nodes)
{
    QByteArray range;
    le32(range, 0);
    le32(range, frames);
    return chunk(0xB000, chunk(0xB008, range) + nodes);
}

// A whole file: version, editor section (mesh version first), keyframer.
inline QByteArray meshFile(const QByteArray &editorContents, const QByteArray &keyframes = {}, int version = 3)
{
    // Only the file version follows the parameter; the mesh version stays 3.
    QByteArray v;
    le32(v, version);
    QByteArray meshVersion;
    le32(meshVersion, 3);
    return chunk(0x4D4D, chunk(0x0002, v) + chunk(0x3D3D, chunk(0x3D3E, meshVersion) + editorContents) + keyframes);
}

// ---- binary model files ---------------------------------------------------------

using Matrix = std::array<double, 16>;

inline Matrix identity()
{
    Matrix m{};
    m[0] = m[5] = m[10] = m[15] = 1.0;
    return m;
}
// The offsets go to elements 12 to 14, the last column when the 16 values are read column by
// column, as OpenGL does.
inline Matrix translation(double x, double y, double z)
{
    Matrix m = identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// Corners index the object's vertices and texCoords separately. On disk a face takes 44 bytes: six
// 32-bit indices and a 20-byte material name.
struct MaoFace
{
    int v[3];
    int t[3];
    QByteArray material;
};

// Counts are derived from the lists when writing, so vertices need three values per point and
// texCoords two. The skin records and weights are written only when skin is set, and skinRecords
// name bones by the id of another object.
struct MaoObject
{
    int id = 0;
    bool bone = false;
    Matrix base = identity();
    QVector<double> vertices;
    QVector<double> texCoords;
    QList<MaoFace> faces;
    QList<Matrix> keyframes; // N + 1 matrices when present
    bool skin = false;
    QList<QPair<int, Matrix>> skinRecords;
    // Per vertex: (bone id, weight) pairs.
    QList<QList<QPair<int, double>>> weights;
};

struct MaoMaterial
{
    QByteArray name;
    double r = 1, g = 1, b = 1;
    QByteArray texture; // empty: untextured
};

inline void matrix(QByteArray &out, const Matrix &m)
{
    for (double v : m)
        f64(out, v);
}

inline void field(QByteArray &out, const QByteArray &text, int width)
{
    // Longer text is cut to the width and then has no terminating zero; shorter text is
    // zero-filled, so "Paint" in 20 bytes gets 15 zeros.
    QByteArray f = text.left(width);
    f.append(width - f.size(), '\0');
    out += f;
}

inline QByteArray maoFile(const QList<MaoObject> &objects, const QList<MaoMaterial> &materials, int frames = 1,
                          double version = 5.1)
{
    QByteArray out;
    f64(out, version);
    out.append(56, '\0');
    le32(out, frames);
    le32(out, 0);
    le32(out, int(objects.size()));
    le32(out, 0);
    for (const MaoObject &o : objects) {
        // The object header is always 200 bytes: 40 zeros, six 32-bit values, two flag bytes, 6
        // bytes of padding and the 128-byte base matrix.
        QByteArray header(40, '\0');
        le32(header, o.id);
        le32(header, 0);
        le32(header, int(o.vertices.size() / 3));
        le32(header, int(o.texCoords.size() / 2));
        le32(header, int(o.faces.size()));
        le32(header, o.keyframes.isEmpty() ? 0 : 1);
        header.append(char(o.skin ? 1 : 0));
        header.append(char(o.bone ? 1 : 0));
        header.append(6, '\0');
        matrix(header, o.base);
        out += header;
        for (double v : o.vertices)
            f64(out, v);
        for (double v : o.texCoords)
            f64(out, v);
        for (const MaoFace &f : o.faces) {
            for (int v : f.v)
                le32(out, v);
            for (int t : f.t)
                le32(out, t);
            field(out, f.material, 20);
        }
        if (!o.keyframes.isEmpty()) {
            // The stored number is one less than the matrices that follow: three keyframes are
            // written as 2.
            le32(out, int(o.keyframes.size()) - 1);
            for (const Matrix &k : o.keyframes)
                matrix(out, k);
        }
        if (o.skin) {
            le32(out, int(o.weights.size()));
            le32(out, int(o.skinRecords.size()));
            for (const auto &record : o.skinRecords) {
                le32(out, record.first);
                le32(out, 0);
                matrix(out, record.second);
                out.append(128, '\0');
            }
            for (const auto &influences : o.weights) {
                // Each vertex has a 128-byte record: the count and bone ids padded to 48 bytes,
                // then the weights as doubles. That leaves room for ten influences, since 48 + 10
                // * 8 = 128.
                QByteArray w;
                le32(w, int(influences.size()));
                for (const auto &i : influences)
                    le32(w, i.first);
                w.append(48 - w.size(), '\0');
                for (const auto &i : influences)
                    f64(w, i.second);
                w.append(128 - w.size(), '\0');
                out += w;
            }
        }
    }
    le32(out, int(materials.size()));
    for (const MaoMaterial &m : materials) {
        // Material records are 504 bytes. The padding puts the texture flag at offset 144 and the
        // texture name at 245, whatever the name lengths.
        QByteArray record;
        field(record, m.name, 80);
        f64(record, m.r);
        f64(record, m.g);
        f64(record, m.b);
        record.append(144 - record.size(), '\0');
        record.append(char(m.texture.isEmpty() ? 0 : 1));
        record.append(245 - record.size(), '\0');
        field(record, m.texture, 504 - 245);
        out += record;
    }
    return out;
}

// An uncompressed 24-bit TGA of one colour.
inline QByteArray tga(int width, int height, int r, int g, int b)
{
    QByteArray out(12, '\0');
    out[2] = 2;
    le16(out, width);
    le16(out, height);
    out.append(char(24));
    out.append(char(0));
    for (int i = 0; i < width * height; ++i) {
        // TGA stores pixels as blue, green, red. With the 18-byte header, a 4 x 4 picture takes 66
        // bytes.
        out.append(char(b));
        out.append(char(g));
        out.append(char(r));
    }
    return out;
}

inline bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// The model and its _Front, _Left and _Top pictures beside it.
inline bool writeMaoWithPictures(const QString &path, const QByteArray &model)
{
    // Cuts at the last dot, so "a.mao" gets "a_Front.tga" beside it.
    const QString base = path.left(path.lastIndexOf(u'.'));
    return writeFile(path, model) && writeFile(base + "_Front.tga", tga(4, 4, 255, 0, 0)) &&
           writeFile(base + "_Left.tga", tga(4, 4, 0, 255, 0)) && writeFile(base + "_Top.tga", tga(4, 4, 0, 0, 255));
}

// A small textured pyramid with one bone that sways over its keyframes.
inline QByteArray sampleMao(int frames = 30, bool withBone = true)
{
    MaoObject body;
    body.id = 1;
    // Points 0 to 3 are the base corners and point 4 is the apex at height 2; the four faces below
    // are the sides.
    body.vertices = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0, 0, 0, 2};
    body.texCoords = {0, 0, 1, 0, 1, 1, 0, 1, 0.5, 0.5};
    body.faces = {{{0, 1, 4}, {0, 1, 4}, "Paint"}, {{1, 2, 4}, {1, 2, 4}, "Paint"},
                  {{2, 3, 4}, {2, 3, 4}, "Glass"}, {{3, 0, 4}, {3, 0, 4}, "Glass"}};
    body.keyframes = {identity(), translation(0, 0, 1), translation(0, 0, 2)};
    QList<MaoObject> objects{body};
    if (withBone) {
        // The list holds a copy of body, so the skin data must be set on objects[0]. Id 7 has to
        // agree in the skin record, the weights and the bone object, and there is one weight entry
        // for each of the five vertices.
        objects[0].skin = true;
        objects[0].skinRecords = {{7, translation(1, 0, 0)}};
        for (int i = 0; i < 5; ++i)
            objects[0].weights.append({{7, 1.0}});
        MaoObject bone;
        bone.id = 7;
        bone.bone = true;
        bone.keyframes = {identity(), translation(0, 2, 0)};
        objects.append(bone);
    }
    return maoFile(objects, {{"Paint", 1, 0, 0, {}}, {"Glass", 0, 0, 1, "glass.png"}}, frames);
}

// A cube-ish mesh with one coloured and one textured material and a pivot.
inline QByteArray sampleMesh()
{
    const QByteArray materials = materialChunk("Red", 200, 10, 10) + materialChunk("Wood", 255, 255, 255, "WOOD.TGA");
    // Four corners and two triangles form a square. The material assignment is nested in the face
    // chunk, while the texture coordinates follow as its sibling.
    const QByteArray mesh = vertexChunk({0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0}) +
                            faceChunk({0, 1, 2, 0, 2, 3}, faceMaterialChunk("Wood", {0, 1})) +
                            texCoordChunk({0, 0, 1, 0, 1, 1, 0, 1});
    return meshFile(materials + objectChunk("Box", mesh),
                    keyframer(20, nodeChunk("Box", {1, 1, 0}, positionTrack({{{0.5f, 0.5f, 0}}}))));
}

} // namespace ModelFiles
