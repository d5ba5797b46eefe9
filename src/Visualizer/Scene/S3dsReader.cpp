/*
 * Decodes a chunked mesh file from memory into an S3dsModel. parse() checks the leading id and
 * lets S3dsWalker descend the nested chunks, filling objects, materials and node shifts in file
 * order; it then checks the face corners and derives normals and size. The walker remembers the
 * current object and node between chunks, so a chunk acts on what was read before it. Damage found
 * on the way is thrown as S3dsDamage and caught in parse(), which empties the model; read() adds
 * file access and turns the result into log messages.
 */
#include "Visualizer/Scene/S3dsReader.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QFile>
#include <QtEndian>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Deeper nesting than any writer produces; a file that goes further is a
// crafted one and would otherwise walk the stack away.
constexpr int kMaxDepth = 32;

// Thrown from any depth of the walk and caught in parse(), so the recursive methods need no error
// returns. The text becomes parse()'s fault message.
struct S3dsDamage
{
    QString what;
};

// Holds references to the data and the model, so both must outlive it. The model may be half
// filled when a walk throws; clearing it is left to parse().
class S3dsWalker
{
public:
    S3dsWalker(const QByteArray &data, S3dsModel &model)
        : m_data(data), m_bytes(reinterpret_cast<const uchar *>(data.constData())), m_model(model)
    {
    }

    // Set at most once per walk. parse() copies it out after success and after damage alike.
    bool overVersion3 = false;
    // Per object, the highest vertex index its faces name, so that the
    // faces are checked against the vertex count without another pass.
    QVector<int> highestCorner;

    // These three read without a bounds test: call need() for the same range first. Offsets count
    // from the start of the whole data, not of the chunk.
    quint16 u16(qsizetype at) const { return le16(m_bytes + at); }
    quint32 u32(qsizetype at) const { return qFromLittleEndian<quint32>(m_bytes + at); }
    float f32(qsizetype at) const { return leFloat(m_bytes + at); }

    static quint16 le16(const uchar *p) { return qFromLittleEndian<quint16>(p); }
    // The bytes are assembled as a little-endian integer first, so neither the host's byte order
    // nor the alignment of p matters.
    static float leFloat(const uchar *p)
    {
        const float value = std::bit_cast<float>(qFromLittleEndian<quint32>(p));
        // Nothing that is not a number may reach GL or the dimension.
        return std::isfinite(value) ? value : 0.0f;
    }
    static void floats(const uchar *from, qsizetype count, float *out)
    {
        for (qsizetype i = 0; i < count; ++i)
            out[i] = leFloat(from + i * 4);
    }

    // Tests that `bytes` bytes from `at` fit before `end`. Comparing end - at, after at > end is
    // ruled out, avoids a sum that could overflow.
    static void need(qsizetype at, qsizetype bytes, qsizetype end, const char *what)
    {
        if (bytes < 0 || at > end || end - at < bytes)
            throw S3dsDamage{QString::fromLatin1(what)};
    }

    // A zero-terminated name that must end inside its chunk; returns the
    // offset after the terminator.
    qsizetype name(qsizetype at, qsizetype end, QString &out) const
    {
        // The search stays inside the chunk: a name without its terminator
        // must not send every name of a crafted file to the end of the data.
        const void *stop = end - at > 0 ? std::memchr(m_bytes + at, 0, size_t(end - at)) : nullptr;
        // An empty range has no terminator either and is refused the same way.
        if (!stop)
            throw S3dsDamage{QStringLiteral("name runs past its chunk")};
        const qsizetype length = static_cast<const uchar *>(stop) - (m_bytes + at);
        out = QString::fromLatin1(m_data.constData() + at, length);
        return at + length + 1;
    }

    // The rest of a chunk as text, up to any terminator.
    QString restText(qsizetype at, qsizetype end) const
    {
        // Unlike name(), this accepts text without a terminator and then takes everything up to
        // the chunk's end.
        qsizetype stop = at;
        while (stop < end && m_data[stop] != '\0')
            ++stop;
        return QString::fromLatin1(m_data.constData() + at, stop - at);
    }

    // Walks the chunks between begin and end.
    void walk(qsizetype begin, qsizetype end, int depth)
    {
        // parse() starts at depth 0, so depth 32 is still walked and depth 33 is refused.
        if (depth > kMaxDepth)
            throw S3dsDamage{QStringLiteral("chunks nested too deep")};
        qsizetype at = begin;
        while (at < end) {
            need(at, 6, end, "chunk header past its parent");
            const quint16 id = u16(at);
            // The length includes the 6 header bytes. A chunk at 100 with length 20 has its body
            // from 106 to 120, and its next sibling starts at 120.
            const quint32 length = u32(at + 2);
            // This also keeps the loop moving: a length of 0 would leave `at` where it is for
            // good.
            if (length < 6)
                throw S3dsDamage{QStringLiteral("chunk 0x%1 shorter than its header").arg(id, 4, 16, QChar(u'0'))};
            if (qint64(length) > end - at)
                throw S3dsDamage{QStringLiteral("chunk 0x%1 runs past its parent").arg(id, 4, 16, QChar(u'0'))};
            // The body ends at this chunk's own end, so nothing inside can read into a sibling.
            // How much chunk() consumed does not matter, because the step below goes by the length
            // alone.
            chunk(id, at + 6, at + qsizetype(length), depth);
            at += qsizetype(length);
        }
    }

private:
    // The pointer goes into a vector that grows with each new object, so fetch it again after any
    // walk() instead of keeping it.
    S3dsObject *currentObject() { return m_object < 0 ? nullptr : &m_model.objects[m_object]; }

    void chunk(quint16 id, qsizetype at, qsizetype end, int depth)
    {
        switch (id) {
        // A later version is noted once and reading goes on; only a chunk too short for the number
        // counts as damage.
        case 0x0002:
            need(at, 4, end, "version past its chunk");
            if (u32(at) > 3 && !overVersion3) {
                overVersion3 = true;
                std::fputs("This 3DS file is over version 3 so it may load incorrectly\n", stdout);
            }
            break;
        case 0x3D3D: {
            // The mesh version comes first and says nothing we draw by.
            need(at, 6, end, "chunk header past its parent");
            // `at` stands on the header of the first child, whose length is tested here by hand
            // because that child is stepped over rather than walked.
            const quint32 length = u32(at + 2);
            if (length < 6 || qint64(length) > end - at)
                throw S3dsDamage{QStringLiteral("mesh version chunk past its parent")};
            walk(at + qsizetype(length), end, depth + 1);
            break;
        }
        // A name followed by child chunks. The object is appended before its children are walked,
        // since they find it through m_object.
        case 0x4000: {
            S3dsObject object;
            const qsizetype next = name(at, end, object.name);
            m_model.objects.append(std::move(object));
            // Grows in step with the objects so that both share one index; -1 means no face has
            // named a corner.
            highestCorner.append(-1);
            m_object = int(m_model.objects.size()) - 1;
            walk(next, end, depth + 1);
            break;
        }
        // Pure containers: the body holds child chunks from its first byte.
        case 0x4100:
        case 0xA200:
        case 0xB000:
            walk(at, end, depth + 1);
            break;
        // A 16-bit count, then three floats per vertex. Four vertices need 2 + 4 * 12 = 50 bytes
        // of body. Outside an object the chunk is ignored.
        case 0x4110:
            if (S3dsObject *object = currentObject()) {
                need(at, 2, end, "vertex count past its chunk");
                const int count = u16(at);
                need(at + 2, qsizetype(count) * 12, end, "vertices past their chunk");
                object->vertices.resize(qsizetype(count) * 3);
                floats(m_bytes + at + 2, object->vertices.size(), object->vertices.data());
            }
            break;
        // Each 8-byte record holds three 16-bit corners and one more word that is stepped over.
        // The corners cannot be checked yet, as the vertices may follow later; parse() does it
        // after the walk.
        case 0x4120:
            if (S3dsObject *object = currentObject()) {
                need(at, 2, end, "face count past its chunk");
                const int count = u16(at);
                need(at + 2, qsizetype(count) * 8, end, "faces past their chunk");
                // A fresh vector, so a second face chunk in the same object replaces the first and
                // resets the face materials.
                object->faces = QVector<S3dsFace>(count);
                S3dsFace *faces = object->faces.data();
                const uchar *record = m_bytes + at + 2;
                int highest = -1;
                for (int i = 0; i < count; ++i, record += 8) {
                    for (int c = 0; c < 3; ++c) {
                        const int corner = le16(record + c * 2);
                        faces[i].index[c] = corner;
                        highest = qMax(highest, corner);
                    }
                }
                // Stored before the nested walk, which may change m_object. For the same reason
                // `object` and `faces` are not used after it.
                highestCorner[m_object] = highest;
                // Face materials and the mesh's flag words follow inside.
                walk(at + 2 + qsizetype(count) * 8, end, depth + 1);
            }
            break;
        // Assigns one material to the listed faces. The name is looked up among the materials read
        // so far, the first match winning; an unknown name gives -1. With several such lists the
        // object itself keeps the material of the last one.
        case 0x4130:
            if (S3dsObject *object = currentObject()) {
                QString material;
                const qsizetype next = name(at, end, material);
                int found = -1;
                for (int m = 0; m < m_model.materials.size(); ++m) {
                    if (m_model.materials[m].name == material) {
                        found = m;
                        break;
                    }
                }
                object->material = found;
                // Depends on the texture name being known already, so the material's chunks have
                // to come before the object's.
                object->textured = found >= 0 && !m_model.materials[found].textureFile.isEmpty();
                need(next, 2, end, "face material count past its chunk");
                const int count = u16(next);
                need(next + 2, qsizetype(count) * 2, end, "face material list past its chunk");
                S3dsFace *faces = object->faces.data();
                const qsizetype faceCount = object->faces.size();
                for (int i = 0; i < count; ++i) {
                    // Tested before the write. A list that comes before the faces sees a face
                    // count of 0, so its first entry is refused.
                    const int face = u16(next + 2 + qsizetype(i) * 2);
                    if (face >= faceCount)
                        throw S3dsDamage{QStringLiteral("face %1 of material %2 past the face count").arg(face).arg(material)};
                    faces[face].material = found;
                }
            }
            break;
        // Two floats per entry under a count of their own, which may differ from the vertex count.
        case 0x4140:
            if (S3dsObject *object = currentObject()) {
                need(at, 2, end, "texture coordinate count past its chunk");
                const int count = u16(at);
                need(at + 2, qsizetype(count) * 8, end, "texture coordinates past their chunk");
                object->texCoords.resize(qsizetype(count) * 2);
                floats(m_bytes + at + 2, object->texCoords.size(), object->texCoords.data());
            }
            break;
        // Appended first, because the child chunks write to the last material in the list.
        case 0xAFFF:
            m_model.materials.append(S3dsMaterial());
            walk(at, end, depth + 1);
            break;
        case 0xA000:
            if (!m_model.materials.isEmpty())
                m_model.materials.last().name = restText(at, end);
            break;
        // The colour sits in a child chunk: its 6 header bytes are skipped and the three bytes
        // after them are taken. Hence the minimum of 9.
        case 0xA020:
            if (!m_model.materials.isEmpty()) {
                need(at, 9, end, "diffuse colour past its chunk");
                for (int c = 0; c < 3; ++c)
                    m_model.materials.last().color[c] = uchar(m_data[at + 6 + c]);
            }
            break;
        case 0xA300:
            if (!m_model.materials.isEmpty())
                m_model.materials.last().textureFile = restText(at, end);
            break;
        // Clearing the node before and after the walk keeps a pivot or track from reaching the
        // object of the previous node.
        case 0xB002:
            // A node that names no object moves nothing.
            m_node = -1;
            walk(at, end, depth + 1);
            m_node = -1;
            break;
        // The second of two 32-bit numbers is kept, capped so that the conversion to int cannot
        // turn negative.
        case 0xB008:
            need(at, 8, end, "frame range past its chunk");
            m_model.frameCount = int(qMin<quint32>(u32(at + 4), quint32(INT_MAX)));
            break;
        // Links the node to the first object of that name. Objects have to be read before their
        // nodes; an unmatched name leaves -1, and the node's pivot and shift are then ignored.
        case 0xB010: {
            QString node;
            name(at, end, node);
            m_node = -1;
            for (int o = 0; o < m_model.objects.size(); ++o) {
                if (m_model.objects[o].name == node) {
                    m_node = o;
                    break;
                }
            }
            break;
        }
        case 0xB013:
            need(at, 12, end, "pivot past its chunk");
            if (m_node >= 0) {
                for (int c = 0; c < 3; ++c)
                    m_model.objects[m_node].pivot[c] = f32(at + c * 4);
            }
            break;
        // A 14-byte header with the key count at offset 10, then keys of 18 bytes, or 22 for
        // 0xB021. Sizes are checked for all three kinds, but only the first key of 0xB020 has an
        // effect.
        case 0xB020:
        case 0xB021:
        case 0xB022: {
            need(at, 14, end, "track header past its chunk");
            const int keys = u16(at + 10);
            const qsizetype keySize = id == 0xB021 ? 22 : 18;
            need(at + 14, qsizetype(keys) * keySize, end, "track keys past their chunk");
            if (id == 0xB020 && keys > 0 && m_node >= 0) {
                S3dsObject &object = m_model.objects[m_node];
                float shift[3];
                // The shift is the pivot plus the key's position, 6 bytes into the key. With pivot
                // 1 and position 4, a vertex at 10 moves to 5. The pivot must have been read by
                // now, otherwise it counts as 0.
                for (int c = 0; c < 3; ++c)
                    shift[c] = object.pivot[c] + f32(at + 14 + 6 + c * 4);
                float *v = object.vertices.data();
                for (qsizetype i = 0, n = object.vertexCount(); i < n; ++i, v += 3)
                    for (int c = 0; c < 3; ++c)
                        v[c] -= shift[c];
            }
            break;
        }
        // Unknown chunks are no damage: walk() steps over them by their length.
        default:
            break;
        }
    }

    const QByteArray &m_data;
    const uchar *m_bytes;
    S3dsModel &m_model;
    int m_object = -1;
    int m_node = -1;
};

void s3dsLog(const QString &message)
{
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        app->gui()->writeToErrorLog(message, false);
}

} // namespace

namespace S3dsReader {

// Every corner must be below the vertex count, because nothing is tested here; parse() makes sure
// of it first. Cross products are summed at full length, so larger faces weigh more in a shared
// vertex's normal.
void computeNormals(S3dsObject &object)
{
    const int vertexCount = object.vertexCount();
    // Per vertex the summed face normals and, fourth, how many faces use it:
    // one face touches one small block per corner.
    std::vector<double> sums(size_t(vertexCount) * 4, 0.0);
    double *sum = sums.data();
    const float *v = object.vertices.constData();
    for (const S3dsFace &face : std::as_const(object.faces)) {
        const float *p0 = v + face.index[0] * 3;
        const float *p1 = v + face.index[1] * 3;
        const float *p2 = v + face.index[2] * 3;
        const double a[3] = {double(p0[0]) - p2[0], double(p0[1]) - p2[1], double(p0[2]) - p2[2]};
        const double b[3] = {double(p2[0]) - p1[0], double(p2[1]) - p1[1], double(p2[2]) - p1[2]};
        // For corners (0,0,0), (1,0,0), (0,1,0) this gives (0,0,-1). The division by a negative
        // count below turns it to (0,0,1), towards the side from which the corners run
        // counter-clockwise.
        const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        for (int corner : face.index) {
            double *s = sum + qsizetype(corner) * 4;
            s[0] += n[0];
            s[1] += n[1];
            s[2] += n[2];
            s[3] += 1.0;
        }
    }
    object.normals.resize(qsizetype(vertexCount) * 3);
    float *out = object.normals.data();
    for (int i = 0; i < vertexCount; ++i, out += 3) {
        const double *s = sum + qsizetype(i) * 4;
        double n[3] = {0.0, 0.0, 0.0};
        if (s[3] > 0.0) {
            for (int c = 0; c < 3; ++c)
                n[c] = s[c] / -s[3];
        }
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A vertex of no face, or of degenerate faces only, keeps a zero
        // normal rather than a division by zero.
        const bool usable = length > 0.0 && std::isfinite(length);
        for (int c = 0; c < 3; ++c)
            out[c] = usable ? float(n[c] / length) : 0.0f;
    }
}

// The centre is the mean of all vertices, not the middle of their box. For x values 0, 0 and 3 it
// is 1, the reach is 2 and the dimension is 4.
void computeDimension(S3dsModel &model)
{
    double centre[3] = {0.0, 0.0, 0.0};
    qint64 count = 0;
    for (const S3dsObject &object : std::as_const(model.objects)) {
        const float *v = object.vertices.constData();
        const qsizetype n = object.vertexCount();
        for (qsizetype i = 0; i < n; ++i, v += 3) {
            centre[0] += v[0];
            centre[1] += v[1];
            centre[2] += v[2];
        }
        count += n;
    }
    for (double &d : model.dimension)
        d = 0.0;
    model.span = 0.0;
    // The results are already zeroed, so a model without vertices ends with size 0 and no division
    // by zero.
    if (count == 0)
        return;
    for (double &c : centre)
        c /= double(count);
    double reach[3] = {0.0, 0.0, 0.0};
    for (const S3dsObject &object : std::as_const(model.objects)) {
        const float *v = object.vertices.constData();
        const qsizetype n = object.vertexCount();
        for (qsizetype i = 0; i < n; ++i, v += 3)
            for (int c = 0; c < 3; ++c)
                reach[c] = qMax(reach[c], std::fabs(v[c] - centre[c]));
    }
    for (int c = 0; c < 3; ++c) {
        // Truncation comes before doubling: a reach of 2.7 gives a dimension of 4 and a span of
        // 5.4, and a reach of 0.4 gives 0 and 0.8.
        model.dimension[c] = std::trunc(reach[c]) * 2.0;
        model.span = qMax(model.span, reach[c] * 2.0);
    }
}

// Works in stages: leading id, walk, corner check, then normals and dimension. Any refusal leaves
// the model empty.
Result parse(const QByteArray &data, S3dsModel &model, QString *fault, bool *overVersion3)
{
    model = S3dsModel();
    if (overVersion3)
        *overVersion3 = false;
    // The size test comes first: it covers the id read here and the length read below, neither of
    // which is checked again.
    if (data.size() < 6 || quint16(uchar(data[0]) | (uchar(data[1]) << 8)) != 0x4D4D)
        return Result::NotPrimary;
    S3dsWalker walker(data, model);
    try {
        // Only the declared length is walked; bytes after the main chunk are ignored.
        const quint32 length = walker.u32(2);
        if (length < 6 || qint64(length) > data.size())
            throw S3dsDamage{QStringLiteral("main chunk runs past the file")};
        walker.walk(6, qsizetype(length), 0);
        for (qsizetype o = 0; o < model.objects.size(); ++o) {
            const S3dsObject &object = std::as_const(model.objects)[o];
            // The recorded maximum settles a sound object without visiting its faces. The loops
            // below run only to find the offending corner for the message.
            if (walker.highestCorner[o] < object.vertexCount())
                continue;
            for (const S3dsFace &face : object.faces) {
                for (int corner : face.index) {
                    if (corner >= object.vertexCount())
                        throw S3dsDamage{QStringLiteral("vertex %1 of object %2 past the vertex count")
                                             .arg(corner)
                                             .arg(object.name)};
                }
            }
        }
    } catch (const S3dsDamage &damage) {
        if (overVersion3)
            *overVersion3 = walker.overVersion3;
        // Objects read before the damage are dropped too, so a caller never sees part of a model.
        model = S3dsModel();
        if (fault)
            *fault = damage.what;
        return Result::Damaged;
    }
    if (overVersion3)
        *overVersion3 = walker.overVersion3;
    // Must follow the corner check, since computeNormals() indexes by corner directly.
    for (S3dsObject &object : model.objects)
        computeNormals(object);
    computeDimension(model);
    return Result::Ok;
}

// Returns true only for a fully decoded model; otherwise the model is empty and the reason has
// gone to the log. A later file version is not reported through the log here.
bool read(const QString &fileName, S3dsModel &model)
{
    model = S3dsModel();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        s3dsLog(QStringLiteral("Unable to find the file: %1!").arg(fileName));
        return false;
    }
    const QByteArray data = file.readAll();
    QString fault;
    switch (parse(data, model, &fault)) {
    case Result::Ok:
        return true;
    case Result::NotPrimary:
        s3dsLog(QStringLiteral("Unable to load PRIMARY chuck from file: %1!").arg(fileName));
        return false;
    case Result::Damaged:
        s3dsLog(QStringLiteral("Damaged model file %1: %2").arg(fileName, fault));
        return false;
    }
    return false;
}

} // namespace S3dsReader
