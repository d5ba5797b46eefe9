/*
 * Reads a binary model file into objects, materials and bones and draws it with fixed-function
 * OpenGL. The parser checks sizes before it reads and turns the first fault into an empty model
 * and a message. Loading happens on the first model draw: it parses the file, loads textures,
 * matches face names to materials and textures, builds bones for an animated model and compiles
 * display lists last. Modes 0 to 2 draw a flat picture, mode 3 the model: a static one through its
 * lists, an animated one vertex by vertex. After a model draw the keyframe is advanced for the
 * next one.
 */
#include "Visualizer/Scene/SMaoModel.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3dsModelResource.h"
#include "Visualizer/Elements/SVector3.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QFile>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QtEndian>

#include <GL/gl.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace {

struct SMaoDamage
{
    QString what;
};

// Little-endian numbers straight from the loaded bytes; a value that is
// not a number never reaches GL.
inline qint32 maoInt32(const uchar *p)
{
    return qFromLittleEndian<qint32>(p);
}

// The bytes are read as an integer first, so that their order is corrected before they are taken
// as a double; p needs no alignment. Infinity and NaN become 0.
inline double maoDouble(const uchar *p)
{
    const double value = std::bit_cast<double>(qFromLittleEndian<quint64>(p));
    return std::isfinite(value) ? value : 0.0;
}

void maoDoubles(const uchar *from, qsizetype count, double *out)
{
    for (qsizetype i = 0; i < count; ++i)
        out[i] = maoDouble(from + i * 8);
}

// Normalises count vectors of three doubles in place; one without a usable
// length becomes zero.
void maoNormalise(double *n, qint32 count)
{
    for (qint32 i = 0; i < count; ++i, n += 3) {
        // (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). Components so large that their squares
        // overflow give an infinite length and count as unusable.
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const bool usable = length > 0.0 && std::isfinite(length);
        for (int c = 0; c < 3; ++c)
            n[c] = usable ? n[c] / length : 0.0;
    }
}

// A cursor over bytes it does not own, so the data must outlive it. The methods that take an
// offset count from the start of the file and do not test it against the file's size: callers
// first ask need or needRecords, read, and then skip past what was read.
class SMaoBytes
{
public:
    explicit SMaoBytes(const QByteArray &data)
        : m_bytes(reinterpret_cast<const uchar *>(data.constData())), m_size(data.size())
    {
    }

    void need(qint64 bytes, const char *what) const
    {
        // Compares with what is left instead of adding to m_at, so a huge request cannot overflow.
        if (bytes < 0 || bytes > m_size - m_at)
            throw SMaoDamage{QString::fromLatin1(what)};
    }
    const uchar *bytesAt(qint64 at) const { return m_bytes + at; }
    qint32 int32At(qint64 at) const { return maoInt32(m_bytes + at); }
    double doubleAt(qint64 at) const { return maoDouble(m_bytes + at); }
    uchar byteAt(qint64 at) const { return m_bytes[at]; }
    SMaoMatrix matrixAt(qint64 at) const
    {
        SMaoMatrix m;
        maoDoubles(m_bytes + at, 16, m.data());
        return m;
    }
    // A name that must end inside its field.
    QString nameAt(qint64 at, int field, const char *what) const
    {
        // The search stops at the field's end, so a name without its zero is refused and never
        // runs on into the next bytes.
        const char *p = reinterpret_cast<const char *>(m_bytes + at);
        const void *stop = std::memchr(p, 0, size_t(field));
        if (!stop)
            throw SMaoDamage{QString::fromLatin1(what)};
        return QString::fromLatin1(p, static_cast<const char *>(stop) - p);
    }
    qint64 at() const { return m_at; }
    void skip(qint64 bytes) { m_at += bytes; }
    // Whether count records of the size still fit.
    void needRecords(qint64 count, qint64 size, const char *what) const
    {
        // Divides where a product could overflow: with 250 bytes left and records of 24, 250 / 24
        // = 10 fit and 11 are refused. A count of 0 passes.
        if (count < 0 || (count > 0 && size > 0 && count > (m_size - m_at) / size))
            throw SMaoDamage{QString::fromLatin1(what)};
    }

private:
    const uchar *m_bytes;
    qint64 m_size;
    qint64 m_at = 0;
};

// Faces name their material over and over: each distinct name is kept
// once and the faces hold its index.
class SMaoFaceNames
{
public:
    static constexpr int kField = 20;

    explicit SMaoFaceNames(QVector<QString> &names) : m_names(names) {}

    int resolve(const uchar *field)
    {
        const char *p = reinterpret_cast<const char *>(field);
        const void *stop = std::memchr(p, 0, kField);
        if (!stop)
            throw SMaoDamage{QStringLiteral("material name longer than its field")};
        // The views point into the file's bytes, which outlive the reading.
        const std::string_view bytes(p, size_t(static_cast<const char *>(stop) - p));
        // A new name gets the list's present size as its index and is appended right after, so
        // index and position agree.
        const auto [it, added] = m_indices.try_emplace(bytes, int(m_names.size()));
        if (added)
            m_names.append(QString::fromLatin1(bytes.data(), qsizetype(bytes.size())));
        return it->second;
    }

private:
    QVector<QString> &m_names;
    std::unordered_map<std::string_view, int> m_indices;
};

QString maoNumber(double value)
{
    return QString::number(value, 'g', 6);
}

// Divides the adjugate by the determinant. When the determinant is 0 or not finite, ok is false
// and the identity comes back in place of a division by it.
SMaoMatrix maoInverse(const SMaoMatrix &m, bool &ok)
{
    const double det = determinant4(m.data());
    ok = det != 0.0 && std::isfinite(det);
    if (!ok)
        return SMaoReader::identity();
    SMaoMatrix inv;
    adjugateMatrix4(m.data(), inv.data());
    for (double &v : inv)
        v /= det;
    return inv;
}

// w is 1 for points, which adds the translation in elements 12 to 14, and 0 for normals, which
// leaves it out. The fourth row is not computed. out must not be v, which is read again for each
// row.
void maoTransform(const SMaoMatrix &m, const double *v, double w, double *out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[size_t(r)] * v[0] + m[size_t(4 + r)] * v[1] + m[size_t(8 + r)] * v[2] + m[size_t(12 + r)] * w;
}

} // namespace

namespace SMaoReader {

SMaoMatrix identity()
{
    SMaoMatrix m{};
    m[0] = m[5] = m[10] = m[15] = 1.0;
    return m;
}

// Gives a times b for column vectors, so b acts on a vector first and a second; swapping the
// arguments changes the result.
SMaoMatrix multiply(const SMaoMatrix &a, const SMaoMatrix &b)
{
    SMaoMatrix r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a[size_t(k * 4 + row)] * b[size_t(c * 4 + k)];
            r[size_t(c * 4 + row)] = sum;
        }
    return r;
}

// The transposed inverse keeps normals at right angles to a surface that is scaled unevenly: a
// scale of 2 in x becomes 0.5. The translation ends up in elements 3, 7 and 11, which maoTransform
// does not read. A matrix without an inverse leaves normals as they are.
SMaoMatrix normalMatrix(const SMaoMatrix &m)
{
    bool ok = false;
    const SMaoMatrix inv = maoInverse(m, ok);
    if (!ok)
        return identity();
    SMaoMatrix t;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            t[size_t(c * 4 + r)] = inv[size_t(r * 4 + c)];
    return t;
}

QString pictureFile(const QString &modelFile, int mode)
{
    static const char *const suffixes[] = {"_Front.tga", "_Left.tga", "_Top.tga"};
    QString base = modelFile;
    // Cuts the dot and the three characters after it: "ship.mao" in mode 1 gives "ship_Left.tga".
    // A name without a dot only gains the suffix, and the mode is bounded to 0 to 2.
    const int dot = int(base.lastIndexOf(u'.'));
    if (dot >= 0)
        base = base.left(dot) + base.mid(dot + 4);
    return base + QLatin1String(suffixes[qBound(0, mode, 2)]);
}

// The file is a header of 80 bytes, the objects with their variable parts, then the materials.
// Each count is checked against the bytes left before memory is sized by it. On Damaged the model
// is empty, while wrongVersion keeps what the header said.
Result parse(const QByteArray &data, SMaoModel &model, QString *fault, bool *wrongVersion)
{
    model = SMaoModel();
    if (wrongVersion)
        *wrongVersion = false;
    SMaoBytes in(data);
    try {
        in.need(80, "header past the end of the file");
        model.version = in.doubleAt(0);
        // Another version is only reported through the flag; reading goes on, and the result may
        // still be Ok.
        if (wrongVersion)
            *wrongVersion = model.version != 5.1;
        // Fewer than one frame would leave nothing to count the animation by.
        model.frameCount = qMax(1, in.int32At(64));
        const qint32 objectCount = in.int32At(72);
        in.skip(80);
        in.needRecords(objectCount, 200, "object count past the end of the file");
        model.objects.reserve(objectCount);
        SMaoFaceNames faceNames(model.faceMaterialNames);
        for (qint32 o = 0; o < objectCount; ++o) {
            // The count check above assumed bare headers; the vertices and faces of earlier
            // objects may have used up the bytes since.
            in.need(200, "object header past the end of the file");
            const qint64 h = in.at();
            SMaoObject object;
            object.id = in.int32At(h + 40);
            const qint32 vertexCount = in.int32At(h + 48);
            const qint32 texCount = in.int32At(h + 52);
            const qint32 faceCount = in.int32At(h + 56);
            const bool keyframes = in.int32At(h + 60) != 0;
            object.skinned = in.byteAt(h + 64) != 0;
            object.bone = in.byteAt(h + 65) != 0;
            object.base = in.matrixAt(h + 72);
            in.skip(200);

            in.needRecords(vertexCount, 24, "vertex count past the end of the file");
            object.vertices.resize(qsizetype(vertexCount) * 3);
            maoDoubles(in.bytesAt(in.at()), object.vertices.size(), object.vertices.data());
            in.skip(qint64(vertexCount) * 24);

            in.needRecords(texCount, 16, "texture coordinate count past the end of the file");
            object.texCoords.resize(qsizetype(texCount) * 2);
            maoDoubles(in.bytesAt(in.at()), object.texCoords.size(), object.texCoords.data());
            in.skip(qint64(texCount) * 16);

            // Each face's normal, (p0 - p1) x (p1 - p2) normalised, is summed
            // into its corners as the faces are read, a block at a time so
            // the normalising runs two faces abreast; the sums are normalised
            // into the vertex normals once all faces are in.
            in.needRecords(faceCount, 44, "face count past the end of the file");
            object.faces.resize(faceCount);
            // resize fills with zeros, the start value for the sums. Vertex and normal share one
            // index.
            object.normals.resize(object.vertices.size());
            SMaoFace *faces = object.faces.data();
            double *sum = object.normals.data();
            const double *v = object.vertices.constData();
            const uchar *record = in.bytesAt(in.at());
            const uchar *previousName = nullptr;
            int previousMaterial = 0;
            constexpr int kBlock = 64;
            double cross[kBlock * 3];
            int inBlock = 0;
            // end is the index after the block's last face: with 70 faces the first call has end
            // 64 and starts at face 0, the last has end 70 with 6 in the block and starts at face
            // 64.
            const auto addBlock = [&](qint32 end) {
                maoNormalise(cross, inBlock);
                const SMaoFace *face = faces + (end - inBlock);
                for (int k = 0; k < inBlock; ++k, ++face) {
                    const double *n = cross + k * 3;
                    for (int corner : face->vertex)
                        for (int c = 0; c < 3; ++c)
                            sum[corner * 3 + c] += n[c];
                }
                inBlock = 0;
            };
            for (qint32 f = 0; f < faceCount; ++f, record += 44) {
                SMaoFace &face = faces[f];
                for (int c = 0; c < 3; ++c) {
                    face.vertex[c] = maoInt32(record + c * 4);
                    face.texCoord[c] = maoInt32(record + 12 + c * 4);
                    // Seen as unsigned, a negative index is larger than any valid count (-1
                    // becomes 4294967295), so one comparison covers both ends. It must come before
                    // the corner is used to reach into the vertices.
                    if (quint32(face.vertex[c]) >= quint32(vertexCount))
                        throw SMaoDamage{QStringLiteral("face %1 of object %2 names vertex %3 of %4")
                                             .arg(f).arg(o).arg(face.vertex[c]).arg(vertexCount)};
                    // Without texture coordinates the indices go unchecked; the drawing code
                    // therefore tests texCoords for emptiness before it uses them.
                    if (texCount > 0 && quint32(face.texCoord[c]) >= quint32(texCount))
                        throw SMaoDamage{QStringLiteral("face %1 of object %2 names texture coordinate %3 of %4")
                                             .arg(f).arg(o).arg(face.texCoord[c]).arg(texCount)};
                }
                const uchar *name = record + 24;
                // Runs of faces with the same material skip the map lookup. All 20 bytes are
                // compared, so differing bytes after the zero cost a lookup and nothing else.
                if (previousName && std::memcmp(name, previousName, SMaoFaceNames::kField) == 0) {
                    face.material = previousMaterial;
                } else {
                    face.material = faceNames.resolve(name);
                    previousName = name;
                    previousMaterial = face.material;
                }

                const double *p0 = v + face.vertex[0] * 3;
                const double *p1 = v + face.vertex[1] * 3;
                const double *p2 = v + face.vertex[2] * 3;
                const double a[3] = {p0[0] - p1[0], p0[1] - p1[1], p0[2] - p1[2]};
                const double b[3] = {p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]};
                double *n = cross + inBlock * 3;
                // For p0 (0,0,0), p1 (1,0,0) and p2 (0,1,0), a is (-1,0,0), b is (1,-1,0) and n is
                // (0,0,1): the normal points to the side from which the corners run
                // counter-clockwise.
                n[0] = a[1] * b[2] - a[2] * b[1];
                n[1] = a[2] * b[0] - a[0] * b[2];
                n[2] = a[0] * b[1] - a[1] * b[0];
                if (++inBlock == kBlock)
                    addBlock(f + 1);
            }
            // Adds the faces left over from the last full block; with none left inBlock is 0 and
            // this does nothing.
            addBlock(faceCount);
            in.skip(qint64(faceCount) * 44);
            maoNormalise(sum, vertexCount);

            if (keyframes) {
                in.need(4, "keyframe count past the end of the file");
                const qint32 n = in.int32At(in.at());
                in.skip(4);
                // The file gives the index of the last keyframe, so n + 1 matrices follow: n = 2
                // means 3 * 128 = 384 bytes. INT_MAX is refused because the loop below runs while
                // k <= n and could not end.
                if (n < 0 || n == INT_MAX)
                    throw SMaoDamage{QStringLiteral("keyframe count %1 of object %2").arg(n).arg(o)};
                in.needRecords(qint64(n) + 1, 128, "keyframes past the end of the file");
                object.keyframes.resize(qsizetype(n) + 1);
                for (qint32 k = 0; k <= n; ++k)
                    maoDoubles(in.bytesAt(in.at() + qint64(k) * 128), 16, object.keyframes[k].data());
                in.skip((qint64(n) + 1) * 128);
            }
            if (object.skinned) {
                in.need(8, "skin counts past the end of the file");
                const qint32 weights = in.int32At(in.at());
                const qint32 records = in.int32At(in.at() + 4);
                in.skip(8);
                in.needRecords(records, 264, "skin records past the end of the file");
                object.skinRecords.reserve(records);
                for (qint32 r = 0; r < records; ++r) {
                    const qint64 at = in.at() + qint64(r) * 264;
                    object.skinRecords.append({in.int32At(at), in.matrixAt(at + 8)});
                }
                in.skip(qint64(records) * 264);
                // Drawing looks up influences by vertex index, so there must be exactly one entry
                // for each vertex.
                if (weights != vertexCount)
                    throw SMaoDamage{QStringLiteral("%1 vertex weights for %2 vertices of object %3")
                                         .arg(weights).arg(vertexCount).arg(o)};
                in.needRecords(weights, 128, "vertex weights past the end of the file");
                object.influences.resize(weights);
                SMaoInfluence *influences = object.influences.data();
                for (qint32 w = 0; w < weights; ++w) {
                    const uchar *weight = in.bytesAt(in.at() + qint64(w) * 128);
                    SMaoInfluence &influence = influences[w];
                    influence.count = maoInt32(weight);
                    // Ten is what a record holds: ids fill bytes 4 to 43, weights bytes 48 to 127.
                    if (influence.count < 0 || influence.count > 10)
                        throw SMaoDamage{QStringLiteral("%1 influences on vertex %2 of object %3")
                                             .arg(influence.count).arg(w).arg(o)};
                    for (int i = 0; i < influence.count; ++i) {
                        influence.bone[i] = maoInt32(weight + 4 + i * 4);
                        influence.weight[i] = maoDouble(weight + 48 + i * 8);
                    }
                }
                in.skip(qint64(weights) * 128);
            }
            model.objects.append(std::move(object));
        }

        in.need(4, "material count past the end of the file");
        const qint32 materialCount = in.int32At(in.at());
        in.skip(4);
        in.needRecords(materialCount, 504, "materials past the end of the file");
        for (qint32 m = 0; m < materialCount; ++m) {
            const qint64 at = in.at() + qint64(m) * 504;
            SMaoMaterial material;
            material.name = in.nameAt(at, 80, "material name longer than its field");
            for (int c = 0; c < 3; ++c)
                material.color[c] = in.doubleAt(at + 80 + c * 8);
            material.textured = in.byteAt(at + 144) != 0;
            if (material.textured)
                material.textureFile = in.nameAt(at + 245, 504 - 245, "texture name longer than its field");
            model.materials.append(material);
        }
        in.skip(qint64(materialCount) * 504);

        // The skeleton must be complete: every bone needs its skin record,
        // and skinned vertices need some bone to follow.
        bool anyBone = false;
        for (const SMaoObject &object : std::as_const(model.objects)) {
            if (!object.bone)
                continue;
            anyBone = true;
            bool found = false;
            for (const SMaoObject &other : std::as_const(model.objects))
                for (const auto &record : other.skinRecords)
                    found = found || record.first == object.id;
            if (!found)
                throw SMaoDamage{QStringLiteral("bone %1 has no skin record").arg(object.id)};
        }
        for (const SMaoObject &object : std::as_const(model.objects)) {
            if (!object.skinned || anyBone)
                continue;
            for (const SMaoInfluence &influence : object.influences)
                if (influence.count > 0)
                    throw SMaoDamage{QStringLiteral("skinned object %1 without bones").arg(object.id)};
        }
    } catch (const SMaoDamage &damage) {
        // Drops the objects read so far, so that a caller never gets half a model.
        model = SMaoModel();
        if (fault)
            *fault = damage.what;
        return Result::Damaged;
    }
    return Result::Ok;
}

} // namespace SMaoReader

// Entry i belongs to face name i, the number a face holds as its material. The first material of
// that name wins, and -1 means that none has it.
QVector<int> SMaoModel::materialsOfFaceNames() const
{
    QVector<int> found(faceMaterialNames.size(), -1);
    for (qsizetype n = 0; n < faceMaterialNames.size(); ++n) {
        for (qsizetype m = 0; m < materials.size(); ++m) {
            if (materials[m].name == faceMaterialNames[n]) {
                found[n] = int(m);
                break;
            }
        }
    }
    return found;
}

namespace SMaoReader {

// Gives one bone for each bone object, with a matrix for each keyframe, or a single one from the
// base when it has none, so matrices is not empty and drawAnimated can clamp to its last index.
// Normal matrices are worked out here once instead of for each vertex.
QVector<SMaoBone> buildBones(const SMaoModel &model)
{
    QVector<SMaoBone> bones;
    for (const SMaoObject &object : model.objects) {
        if (!object.bone)
            continue;
        SMaoBone bone;
        bone.id = object.id;
        SMaoMatrix bind = identity();
        bool found = false;
        // The first skin record with the bone's id counts, whichever object holds it; parse has
        // made sure that there is one.
        for (const SMaoObject &other : model.objects) {
            for (const auto &record : other.skinRecords) {
                if (record.first == object.id) {
                    bind = record.second;
                    found = true;
                    break;
                }
            }
            if (found)
                break;
        }
        if (!object.keyframes.isEmpty()) {
            for (const SMaoMatrix &k : object.keyframes)
                bone.matrices.append(multiply(bind, k));
        } else {
            bone.matrices.append(multiply(bind, object.base));
        }
        for (const SMaoMatrix &m : std::as_const(bone.matrices))
            bone.normalMatrices.append(normalMatrix(m));
        bones.append(bone);
    }
    return bones;
}

} // namespace SMaoReader

S3DMaoObjectResource::S3DMaoObjectResource(int userScene, int userIndex, const QString &text)
    : S3DResource(userScene, userIndex, text)
{
    setKind(6);
    readKey(text);
}

S3DMaoObjectResource::~S3DMaoObjectResource()
{
    freeLists();
}

// A tab parts the file name from the animation flag. A missing flag, or one that is no number,
// reads as 0 and means a static model.
void S3DMaoObjectResource::readKey(const QString &text)
{
    const QStringList parts = text.split(u'\t');
    m_modelFile = parts.value(0);
    m_animated = parts.value(1).trimmed().toInt() != 0;
}

void S3DMaoObjectResource::setAttribute(const QString &text)
{
    setText(text);
    readKey(text);
    // Only what has been loaded is loaded again; the rest waits for its first draw and then uses
    // the new name. The flag must be cleared first, as loadModel returns at once while it is set.
    if (m_modelLoaded) {
        m_modelLoaded = false;
        loadModel();
    }
    for (int i = 0; i < 3; ++i) {
        if (m_pictureLoaded[i])
            m_pictures[i].loadTga(SMaoReader::pictureFile(m_modelFile, i));
    }
}

QString S3DMaoObjectResource::answerQuery(const QString &key) const
{
    if (key == QLatin1String("Dir_Vec"))
        return QStringLiteral("%1 %2 %3").arg(maoNumber(0), maoNumber(1), maoNumber(0));
    return QString();
}

void S3DMaoObjectResource::reportOnce(const QString &message)
{
    // Once per file and message for the whole run, and never from inside a
    // paint: a modal box there would re-enter the paint.
    static QSet<QString> reported;
    const QString key = m_modelFile + u'\n' + message;
    if (reported.contains(key))
        return;
    reported.insert(key);
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (!app)
        return;
    QPointer<S3DGui> gui = app->gui();
    QTimer::singleShot(0, gui, [gui, message] {
        if (gui)
            gui->showWarning(message);
    });
}

// The number of lists is taken from m_model, so this must run before the model is replaced, and it
// needs a current context to delete anything.
void S3DMaoObjectResource::freeLists()
{
    if (m_firstList != 0 && QOpenGLContext::currentContext())
        glDeleteLists(m_firstList, GLsizei(m_model.objects.size()));
    m_firstList = 0;
}

void S3DMaoObjectResource::loadModel()
{
    if (m_modelLoaded)
        return;
    // Set before the file is opened, so that a missing or damaged file is not tried again on each
    // draw; setAttribute clears it.
    m_modelLoaded = true;
    freeLists();
    m_model = SMaoModel();
    m_bones.clear();
    m_textureTable.clear();
    m_materialOfName.clear();
    m_textureOfMaterial.clear();
    QFile file(m_modelFile);
    if (!file.open(QIODevice::ReadOnly)) {
        reportOnce(QStringLiteral("Could not open file %1.").arg(m_modelFile));
        return;
    }
    const QByteArray data = file.readAll();
    QString fault;
    bool wrongVersion = false;
    const SMaoReader::Result result = SMaoReader::parse(data, m_model, &fault, &wrongVersion);
    if (wrongVersion)
        reportOnce(QStringLiteral("Invalid File Version"));
    if (result != SMaoReader::Result::Ok) {
        reportOnce(QStringLiteral("Damaged model file %1: %2").arg(m_modelFile, fault));
        return;
    }
    for (const SMaoMaterial &material : std::as_const(m_model.materials)) {
        // Ten textures at most; later textured materials draw without one.
        if (!material.textured || m_textureTable.size() >= 10)
            continue;
        auto entry = std::make_shared<TextureEntry>();
        entry->name = material.name.left(51);
        entry->texture = std::make_unique<STexture>();
        // Names written elsewhere may differ in letter case from the file
        // beside the model.
        entry->texture->load(S3DSObjectResource::textureFilePath(m_modelFile, material.textureFile));
        m_textureTable.append(entry);
    }
    // Faces and materials meet by name; the names are matched once here
    // rather than for every face drawn.
    m_materialOfName = m_model.materialsOfFaceNames();
    m_textureOfMaterial.fill(-1, m_model.materials.size());
    for (qsizetype m = 0; m < m_model.materials.size(); ++m) {
        for (qsizetype t = 0; t < m_textureTable.size(); ++t) {
            if (m_textureTable[t]->name == m_model.materials[m].name) {
                m_textureOfMaterial[m] = int(t);
                break;
            }
        }
    }
    if (m_animated)
        m_bones = SMaoReader::buildBones(m_model);
    // Comes last, because the lists record the texture bindings and colours that the tables above
    // decide.
    compileLists();
}

// The lists are numbered in object order, so object o is m_firstList + o. A bone object keeps its
// number but gets no list, and draw passes it over. When glGenLists gives 0, draw finds
// m_firstList at 0 and calls nothing.
void S3DMaoObjectResource::compileLists()
{
    if (!QOpenGLContext::currentContext() || m_model.objects.isEmpty())
        return;
    m_firstList = glGenLists(GLsizei(m_model.objects.size()));
    if (m_firstList == 0)
        return;
    for (int o = 0; o < m_model.objects.size(); ++o) {
        const SMaoObject &object = m_model.objects[o];
        if (object.bone)
            continue;
        glNewList(m_firstList + GLuint(o), GL_COMPILE);
        bool textured = false;
        for (const SMaoFace &face : object.faces) {
            // A face whose name matches no material, marked -1, sets neither colour nor texture
            // and takes what the face before it left.
            if (const int m = m_materialOfName[face.material]; m >= 0) {
                const SMaoMaterial &material = m_model.materials.at(m);
                glColor3dv(material.color);
                if (material.textured) {
                    textured = false;
                    if (const int t = m_textureOfMaterial[m]; t >= 0) {
                        glEnable(GL_TEXTURE_2D);
                        glColor3d(1.0, 1.0, 1.0);
                        m_textureTable[t]->texture->bind();
                        textured = true;
                    }
                    if (!textured)
                        glDisable(GL_TEXTURE_2D);
                } else {
                    // A texture left bound by an earlier face would tint
                    // a plain material.
                    textured = false;
                    glDisable(GL_TEXTURE_2D);
                }
            }
            // One triangle per glBegin, as a texture cannot be bound or switched between glBegin
            // and glEnd.
            glBegin(GL_TRIANGLES);
            for (int c = 0; c < 3; ++c) {
                if (textured && !object.texCoords.isEmpty())
                    glTexCoord2dv(object.texCoords.constData() + face.texCoord[c] * 2);
                glNormal3dv(object.normals.constData() + face.vertex[c] * 3);
                glVertex3dv(object.vertices.constData() + face.vertex[c] * 3);
            }
            glEnd();
        }
        glEndList();
    }
}

// Keyframe 0 gives the base matrix. An object with fewer keyframes than the model stays on its
// last: with 5 of them, keyframe 9 takes index 4.
SMaoMatrix S3DMaoObjectResource::staticMatrix(int index) const
{
    const SMaoObject &object = m_model.objects[index];
    if (m_keyframe != 0 && !object.keyframes.isEmpty())
        return object.keyframes[qMin(m_keyframe, int(object.keyframes.size()) - 1)];
    return object.base;
}

// One step for each draw of the model, so the pace follows the drawing and not the clock. With 30
// frames, counter 31 gives keyframe 1. The remainder keeps m_keyframe below the frame count, which
// parse holds at 1 or more.
void S3DMaoObjectResource::advance()
{
    m_keyframe = m_counter % qMax(1, m_model.frameCount);
    ++m_counter;
    if (m_counter > 100)
        m_counter = 0;
}

// Modes 0 to 2 need no model, and so do not load it. Modes outside 0 to 3 draw nothing.
void S3DMaoObjectResource::draw(int mode, double value)
{
    Q_UNUSED(value)
    if (!QOpenGLContext::currentContext())
        return;
    if (mode >= 0 && mode <= 2) {
        drawPicture(mode);
        return;
    }
    if (mode != 3)
        return;
    loadModel();
    if (!m_animated) {
        glEnable(GL_LIGHTING);
        for (int o = 0; o < m_model.objects.size(); ++o) {
            if (m_model.objects[o].bone || m_firstList == 0)
                continue;
            glPushMatrix();
            // The lists hold untransformed vertices, so the keyframe can change without compiling
            // them again.
            glMultMatrixd(staticMatrix(o).data());
            glCallList(m_firstList + GLuint(o));
            glPopMatrix();
        }
        glDisable(GL_TEXTURE_2D);
    } else {
        drawAnimated();
        glDisable(GL_TEXTURE_2D);
    }
    advance();
}

void S3DMaoObjectResource::drawAnimated()
{
    for (const SMaoObject &object : std::as_const(m_model.objects)) {
        if (object.bone)
            continue;
        for (const SMaoFace &face : object.faces) {
            bool textured = false;
            if (const int m = m_materialOfName[face.material]; m >= 0) {
                const SMaoMaterial &material = m_model.materials.at(m);
                glColor3dv(material.color);
                if (material.textured) {
                    if (const int t = m_textureOfMaterial[m]; t >= 0) {
                        glEnable(GL_TEXTURE_2D);
                        m_textureTable[t]->texture->bind();
                        textured = true;
                    }
                    if (!textured)
                        glDisable(GL_TEXTURE_2D);
                } else {
                    // A texture left bound by an earlier face would tint
                    // a plain material.
                    textured = false;
                    glDisable(GL_TEXTURE_2D);
                }
            }
            glBegin(GL_TRIANGLES);
            for (int c = 0; c < 3; ++c) {
                const int vi = face.vertex[c];
                const double *v = object.vertices.constData() + vi * 3;
                const double *n = object.normals.constData() + vi * 3;
                double position[3] = {0, 0, 0};
                double normal[3] = {0, 0, 0};
                if (object.skinned && !m_bones.isEmpty()) {
                    const SMaoInfluence &influence = object.influences[vi];
                    // Sums the bones' results by weight: x values 4 and 8 with weights 0.75 and
                    // 0.25 give 3 + 2 = 5. The weights are used as the file gives them, without
                    // scaling them to a sum of 1.
                    for (int i = 0; i < influence.count; ++i) {
                        // An id that no bone has falls back to the first bone, so the pointer is
                        // never null.
                        const SMaoBone *bone = &m_bones.first();
                        for (const SMaoBone &candidate : std::as_const(m_bones))
                            if (candidate.id == influence.bone[i]) {
                                bone = &candidate;
                                break;
                            }
                        const int k = qMin(m_keyframe, int(bone->matrices.size()) - 1);
                        double p[3];
                        double q[3];
                        maoTransform(bone->matrices[k], v, 1.0, p);
                        maoTransform(bone->normalMatrices[k], n, 0.0, q);
                        for (int a = 0; a < 3; ++a) {
                            position[a] += influence.weight[i] * p[a];
                            normal[a] += influence.weight[i] * q[a];
                        }
                    }
                } else {
                    const SMaoMatrix m = object.keyframes.isEmpty()
                                             ? object.base
                                             : object.keyframes[qMin(m_keyframe, int(object.keyframes.size()) - 1)];
                    maoTransform(m, v, 1.0, position);
                    maoTransform(SMaoReader::normalMatrix(m), n, 0.0, normal);
                }
                if (textured && !object.texCoords.isEmpty())
                    glTexCoord2dv(object.texCoords.constData() + face.texCoord[c] * 2);
                glNormal3dv(normal);
                glVertex3dv(position);
            }
            glEnd();
        }
    }
}

void S3DMaoObjectResource::drawPicture(int mode)
{
    if (!m_pictureLoaded[mode]) {
        // Set before loading, so a picture that fails is not read again each time.
        m_pictureLoaded[mode] = true;
        m_pictures[mode].loadTga(SMaoReader::pictureFile(m_modelFile, mode));
    }
    // Needs one matrix pushed by the caller: it is taken off here, so the picture is drawn under
    // the one below, and the push at the end gives the caller's own pop something to take.
    glPopMatrix();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    m_pictures[mode].bind();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor3d(1.0, 1.0, 1.0);
    const double w = 6.65;
    const double h = 5.0;
    drawFacingPicture(mode, w, h);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glPushMatrix();
}
