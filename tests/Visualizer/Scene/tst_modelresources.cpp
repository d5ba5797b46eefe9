// Model files, the scene's surroundings and the resources that draw them.

#include "support/TestSupport.h"

#include "Visualizer/SGLScope.h"
#include "Visualizer/SModelFileWriters.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scene/S3dsModelResource.h"
#include "Visualizer/Scene/S3dsReader.h"
#include "Visualizer/Scene/SDecodedModelStore.h"
#include "Visualizer/Scene/SEnvironmentResources.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/App/SResourceLocator.h"
#include "Visualizer/Scene/SMaoModel.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QTemporaryDir>
#include <QTest>

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

using namespace ModelFiles;

namespace {
// Messages the application's log has gained since it held `before` entries. A test takes logSize()
// first, acts, then compares this tail, so whatever earlier tests logged doesn't matter. With
// nothing added the list is empty.
QStringList logSince(qsizetype before)
{
    return SVisualizerApp::instance()->gui()->errorLogMessages().mid(before);
}
// Gives the mark to hand to logSince(). Take it right before the action under test, since anything
// logged in between would be counted too.
qsizetype logSize()
{
    return SVisualizerApp::instance()->gui()->errorLogMessages().size();
}

// Compares channel by channel and leaves alpha out, allowing for rounding on the way through GL.
// With the usual tolerance of 12, (10, 200, 10) matches (18, 195, 10) but not (200, 10, 10).
bool near(const QColor &a, const QColor &b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// A square of one colour filling the unit view when drawn turned a little.
QByteArray squareMesh(int r, int g, int b)
{
    // Two triangles sharing the diagonal 0-2 cover the square. Both faces are listed under
    // material C, because a face that names no material would get index -1 and not the colour
    // asked for.
    const QByteArray mesh = ModelFiles::vertexChunk({-2, -2, 0, 2, -2, 0, 2, 2, 0, -2, 2, 0}) +
                            ModelFiles::faceChunk({0, 1, 2, 0, 2, 3}, ModelFiles::faceMaterialChunk("C", {0, 1}));
    // The material chunk has to come before the object: the reader resolves a face's material name
    // only among the materials it has already read.
    return ModelFiles::meshFile(ModelFiles::materialChunk("C", r, g, b) + ModelFiles::objectChunk("Sq", mesh));
}

// Draws a cached resource in the perspective mode, turned.
void drawTurned(int id)
{
    const double s = 0.03;
    const double c30 = std::cos(M_PI / 6) * s;
    const double s30 = std::sin(M_PI / 6) * s;
    // Column by column, as OpenGL takes it: a turn of 30 degrees about z with every axis scaled by
    // 0.03. The first column is therefore (c30, s30, 0, 0).
    const std::array<double, 16> turned{c30, s30, 0, 0, -s30, c30, 0, 0, 0, 0, s, 0, 0, 0, 0, 1};
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Loading replaces the current matrix instead of multiplying into it, so repeated calls don't
    // add up their turns.
    glLoadMatrixd(turned.data());
    // Mode 3 is the perspective mode. Drawing goes through the manager by id, so the id must still
    // be held; a file that wasn't loaded yet is read during this call.
    S3DResourceManager::instance()->drawResource(id, 3, 0.0);
}

// Null when the id has been released or belongs to another type of resource. The tests dereference
// the result directly, so call it only with the id of a mesh resource that is still held.
S3DSObjectResource *meshResource(int id)
{
    return qobject_cast<S3DSObjectResource *>(S3DResourceManager::instance()->resource(id));
}

// Display lists alive in the current context among the first names.
int liveLists()
{
    // Needs a current context. Lists with names of 512 and above aren't seen, so use the figure as
    // a difference between two counts and not as a total.
    int count = 0;
    // Starts at 1 because 0 is never the name of a display list.
    for (GLuint name = 1; name < 512; ++name)
        count += glIsList(name) ? 1 : 0;
    return count;
}
} // namespace

// Qt Test runs the private slots in the order declared, between initTestCase() and
// cleanupTestCase(), and feeds each `_data` slot's rows to the test of the same name. The tests
// share one application object, one resource manager and one temporary folder. Each therefore
// gives back the resources it took, compares counters as differences, and uses its own file names.
// Reading and key rules are tested without OpenGL; tests that draw open a GLScope and are skipped
// when it can't start.
class TestModelResources : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void meshReaderReadsWriterFile();
    void meshReaderRefusals_data();
    void meshReaderRefusals();
    void meshReaderSkipsWhatNamesNothing();
    void meshReaderMessages();
    void meshDimensionAndNormals();
    void normalsMatchTheirDefinition();
    void meshKeyTexts();
    void meshDrawRules();
    void meshResourceThroughCache();
    void meshMaterialsPastTheTenth();
    void meshDrawColours();
    void meshSizedByItsDimension();
    void meshCompiledOnceAndRenewedOnReload();
    void meshFileSharedAmongResources();
    void meshSharedListsDeletedInTheirGroup();
    void meshFileChangedOnDiskReadAfresh();
    void meshFailedFileReportedPerResource();
    void installedDefaultDevice();

    void maoReaderReadsWriterFile();
    void maoReaderRefusals_data();
    void maoReaderRefusals();
    void maoVersionAndFrameCount();
    void maoMatrices();
    void maoAnimationCycle();
    void maoMessagesAfterThePaint();
    void maoThroughCache();
    void maoPictures();
    void maoDraws();

    void groundKeyTexts();
    void groundDefaultImage();
    void groundTextureGating();
    void groundDrawsByGating();
    void skyDome();
    void earthAndWaterIgnoreNewText();
    void iconKeyTexts();

private:
    // Filled by initTestCase() and not with the fixture itself, so the temporary home is in place
    // before the application object is asked for. It stays until the fixture is destroyed.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    // Holds the models and pictures the tests write, and is removed with the fixture. Files stay
    // from one test to the next, and texture names are looked up here without regard to case, so a
    // new file must not differ from an old one by case alone.
    QTemporaryDir m_dir;
};

void TestModelResources::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    // Set before the application instance is requested, so that whatever looks up the installation
    // from here on finds the stage folder. Ground and icon defaults are resolved through this
    // variable as well.
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    SVisualizerApp::instance();
    // Must come before the first getResource(): the cache tests ask for kinds 6, 7 and 18, which
    // have to be registered by then.
    registerModelAndEnvironmentResources();
    QVERIFY(m_dir.isValid());
}

void TestModelResources::cleanupTestCase()
{
    // The manager is a singleton and outlives this fixture, so kinds 0 to 23 are handed an empty
    // entry in place of what initTestCase() registered. The range covers the kinds requested here.
    for (int kind = 0; kind < 24; ++kind)
        S3DResourceManager::registerKind(kind, {});
}

// ---- chunked mesh files ---------------------------------------------------------

void TestModelResources::meshReaderReadsWriterFile()
{
    // Parses a file built in memory, so no path, log or GL context is involved and any difference
    // lies between the writer's layout and the reader.
    S3dsModel model;
    QString fault;
    QCOMPARE(S3dsReader::parse(sampleMesh(), model, &fault), S3dsReader::Result::Ok);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(model.objects.size(), 1);
    QCOMPARE(model.materials.size(), 2);
    QCOMPARE(model.frameCount, 20);
    const S3dsObject &box = model.objects[0];
    QCOMPARE(box.name, QStringLiteral("Box"));
    // An index into model.materials, not a name. It agrees with the material of the object's first
    // face, checked below.
    QCOMPARE(box.material, 1);
    QVERIFY(box.textured);
    QCOMPARE(box.faces[0].material, 1);
    // The texture name is kept in capitals just as the file gives it. Matching it to a file on
    // disk is left to textureFilePath().
    QCOMPARE(model.materials[1].textureFile, QStringLiteral("WOOD.TGA"));
    QCOMPARE(model.materials[0].color[0], uchar(200));
    // Moved by minus (pivot + first key): (1, 1, 0) + (0.5, 0.5, 0).
    QCOMPARE(box.vertices.mid(0, 6), (QVector<float>{-1.5f, -1.5f, 0, 0.5f, -1.5f, 0}));
    QCOMPARE(box.normals.mid(0, 3), (QVector<float>{0, 0, 1}));
    QCOMPARE(box.texCoordCount(), 4);
    // The two vertices checked above run from x = -1.5 to 0.5, a width of 2, and lie at z = 0,
    // which gives the third figure 0.
    QCOMPARE(model.dimension[0], 2.0);
    QCOMPARE(model.dimension[1], 2.0);
    QCOMPARE(model.dimension[2], 0.0);
}

void TestModelResources::meshReaderRefusals_data()
{
    QTest::addColumn<QByteArray>("data");
    const QByteArray good = sampleMesh();
    // A chunk starts with a 2-byte id and a 4-byte length that counts this 6-byte header. The
    // outermost header fills bytes 0 to 5 and the version chunk's id bytes 6 and 7, so byte 8 is
    // the low byte of the version chunk's length.
    QByteArray shortChunk = good;
    // The version chunk claims 4 bytes: less than its own header.
    shortChunk[8] = 4;
    QByteArray pastParent = good;
    pastParent[8] = char(0x7F);
    QTest::newRow("truncated") << good.left(good.size() - 7);
    QTest::newRow("chunk under six bytes") << shortChunk;
    QTest::newRow("chunk past its parent") << pastParent;
    // Three vertices have the indices 0 to 2, so 3 is the first one out of range and catches a
    // check that is off by one.
    QTest::newRow("vertex index past the count")
        << meshFile(objectChunk("A", vertexChunk({0, 0, 0, 1, 0, 0, 0, 1, 0}) + faceChunk({0, 1, 3})));
    // The object has one face, numbered 0, while its material list also names face 1.
    QTest::newRow("face index past the count")
        << meshFile(materialChunk("M", 1, 2, 3) +
                    objectChunk("A", vertexChunk({0, 0, 0, 1, 0, 0, 0, 1, 0}) +
                                         faceChunk({0, 1, 2}, faceMaterialChunk("M", {0, 1}))));
    // A count of 50 with no coordinates after it. Fifty vertices of three 4-byte floats would need
    // 600 bytes, which the chunk doesn't have.
    QByteArray counted;
    le16(counted, 50);
    QTest::newRow("vertex count past the chunk") << meshFile(objectChunk("A", chunk(0x4110, counted)));
    // The byte array passed on holds just the five letters without a closing zero, so a reader
    // looking for the end of the name would leave the chunk.
    QTest::newRow("name past its chunk") << meshFile(chunk(0x4000, QByteArray("NoEnd")));
    // Appending exactly 3 bytes leaves the closing zero out, which puts the unfinished name inside
    // a keyframer node this time.
    QByteArray node;
    node.append("Box", 3);
    QTest::newRow("node name past its chunk") << meshFile({}, keyframer(1, chunk(0xB002, chunk(0xB010, node))));
}

void TestModelResources::meshReaderRefusals()
{
    QFETCH(QByteArray, data);
    S3dsModel model;
    // Three objects are put in beforehand to show that a refusal empties the caller's model and
    // doesn't leave old contents beside the error.
    model.objects.resize(3);
    QString fault;
    QCOMPARE(S3dsReader::parse(data, model, &fault), S3dsReader::Result::Damaged);
    QVERIFY(!fault.isEmpty());
    QVERIFY(model.objects.isEmpty());
    QVERIFY(model.materials.isEmpty());
    // Each prefix is refused or read, never read past.
    for (qsizetype n = 0; n < data.size(); n += 5)
        S3dsReader::parse(data.left(n), model);
}

void TestModelResources::meshReaderSkipsWhatNamesNothing()
{
    // A node naming no object and a keyless track move nothing.
    const QByteArray mesh = vertexChunk({1, 2, 3}) + faceChunk({0, 0, 0});
    // The first node matches no object in the file. The second matches A but its position track
    // has no key, and without a first key there is nothing to move by.
    const QByteArray nodes =
        nodeChunk("Nobody", {5, 5, 5}, positionTrack({{{1, 1, 1}}})) + nodeChunk("A", {5, 5, 5}, positionTrack({}));
    S3dsModel model;
    QCOMPARE(S3dsReader::parse(meshFile(objectChunk("A", mesh), keyframer(3, nodes)), model),
             S3dsReader::Result::Ok);
    // A pivot of 5 alone doesn't move the vertices: (1, 2, 3) stays as written, although the pivot
    // is still stored with the object.
    QCOMPARE(model.objects[0].vertices, (QVector<float>{1, 2, 3}));
    QCOMPARE(model.objects[0].pivot[0], 5.0f);
    // A face material naming no material read before it gives -1.
    const QByteArray unnamed = vertexChunk({0, 0, 0, 1, 0, 0, 0, 1, 0}) +
                               faceChunk({0, 1, 2}, faceMaterialChunk("Later", {0}));
    // The same model is passed again and ends up holding B at index 0, so a parse replaces what
    // was there and doesn't append. The material stands after the object here, which is what makes
    // its name unknown when the face list is read.
    QCOMPARE(S3dsReader::parse(meshFile(objectChunk("B", unnamed) + materialChunk("Later", 1, 1, 1)), model),
             S3dsReader::Result::Ok);
    QCOMPARE(model.objects[0].material, -1);
    QCOMPARE(model.objects[0].faces[0].material, -1);
    // A later version is read all the same.
    bool over = false;
    // File version 4 is reported through the last argument while the result stays Ok. The fault
    // text may be left out by passing null.
    QCOMPARE(S3dsReader::parse(meshFile(objectChunk("C", unnamed), {}, 4), model, nullptr, &over),
             S3dsReader::Result::Ok);
    QVERIFY(over);
}

void TestModelResources::meshReaderMessages()
{
    const QString missing = m_dir.filePath("missing.3ds");
    const QString notMesh = m_dir.filePath("plain.3ds");
    const QString damaged = m_dir.filePath("damaged.3ds");
    QVERIFY(writeFile(notMesh, "hello world"));
    // The first 40 bytes keep the opening header, so the file passes as a mesh and fails later.
    // That takes it to the message for damage and not to the one for a missing primary chunk.
    QVERIFY(writeFile(damaged, sampleMesh().left(40)));
    const qsizetype before = logSize();
    S3dsModel model;
    QVERIFY(!S3dsReader::read(missing, model));
    QVERIFY(!S3dsReader::read(notMesh, model));
    QVERIFY(!S3dsReader::read(damaged, model));
    const QStringList log = logSince(before);
    // Each failed read logs exactly one message, and they stand in the order of the calls above.
    QCOMPARE(log.size(), 3);
    QCOMPARE(log[0], "Unable to find the file: " + missing + "!");
    QCOMPARE(log[1], "Unable to load PRIMARY chuck from file: " + notMesh + "!");
    // Just the prefix is fixed. The text behind it is the parser's own fault description and may
    // change with the spot where the file breaks off.
    QVERIFY2(log[2].startsWith("Damaged model file " + damaged + ": "), qPrintable(log[2]));
    QVERIFY(model.objects.isEmpty());
}

void TestModelResources::meshDimensionAndNormals()
{
    // Within 1.9 of the centre on x: truncated to 1, doubled to 2. A vertex
    // of no face and a NaN coordinate reach neither GL nor the dimension.
    const float nan = std::nanf("");
    // Four vertices, of which the face uses the first three. The fourth has NaN as its z
    // coordinate, which is the twelfth number, index 11.
    const QByteArray mesh = vertexChunk({-1.9f, 0, 0, 1.9f, 0, 0, 0, 5, 0, 0, 0, nan}) + faceChunk({0, 1, 2});
    S3dsModel model;
    QCOMPARE(S3dsReader::parse(meshFile(objectChunk("A", mesh)), model), S3dsReader::Result::Ok);
    QCOMPARE(model.dimension[0], 2.0);
    // The NaN is replaced by 0 in the stored vertices.
    QCOMPARE(model.objects[0].vertices[11], 0.0f);
    for (float n : model.objects[0].normals)
        QVERIFY(std::isfinite(n));
    // Numbers 9 to 11 belong to the fourth vertex. It is in no face, so its normal is exactly zero
    // and not the result of dividing zero by zero.
    QCOMPARE(model.objects[0].normals.mid(9, 3), (QVector<float>{0, 0, 0}));
    for (double d : model.dimension)
        QVERIFY(std::isfinite(d));
    // No vertices at all: 0 0 0.
    QCOMPARE(S3dsReader::parse(meshFile(objectChunk("Empty", {})), model), S3dsReader::Result::Ok);
    QCOMPARE(QVector<double>(model.dimension, model.dimension + 3), (QVector<double>{0, 0, 0}));
}

void TestModelResources::normalsMatchTheirDefinition()
{
    // Both readers normalise two vertices abreast. Every vertex, paired or
    // left over, used or not, of sound or degenerate faces, must come out
    // bit for bit as the plain definition gives it.
    std::mt19937 random(7);
    // Whole steps from -4 to 4 times 0.75 give coordinates from -3 to 3 that a float holds
    // exactly. Both files therefore carry the same positions, one as floats and the other as
    // doubles.
    std::uniform_int_distribution<int> step(-4, 4);
    // Compares bytes and not values: 0.0 and -0.0 count as different here, though == would call
    // them equal.
    const auto same = [](auto a, auto b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (int round = 0; round < 24; ++round) {
        // Runs from 1 to 24 vertices, so odd counts, which leave one vertex without a partner,
        // take turns with even ones.
        const int vertexCount = 1 + round;
        QVector<float> xyz;
        for (int i = 0; i < vertexCount * 3; ++i)
            xyz << float(step(random)) * 0.75f;
        // The last vertex stays unused; a coarse grid makes degenerate faces.
        std::uniform_int_distribution<int> corner(0, qMax(0, vertexCount - 2));
        // 6 * round indices make 2 * round triangles, none in round 0 and 46 in the last. Corners
        // stop at vertexCount - 2: round 5 has six vertices and never uses vertex 5. In round 1
        // every corner is vertex 0, so both faces have no area.
        QVector<int> abc;
        for (int i = 0; i < 6 * round; ++i)
            abc << corner(random);
        const auto at = [&](int vertex, int c) { return double(xyz[vertex * 3 + c]); };

        S3dsModel mesh;
        QCOMPARE(S3dsReader::parse(meshFile(objectChunk("A", vertexChunk(xyz) + faceChunk(abc))), mesh),
                 S3dsReader::Result::Ok);
        // The same geometry as an object of the binary format, so both readers are measured
        // against one set of faces.
        MaoObject object;
        for (float v : xyz)
            object.vertices << double(v);
        for (int i = 0; i < abc.size(); i += 3)
            object.faces.append({{abc[i], abc[i + 1], abc[i + 2]}, {0, 0, 0}, "M"});
        SMaoModel mao;
        QCOMPARE(SMaoReader::parse(maoFile({object}, {}), mao), SMaoReader::Result::Ok);

        // The two formats weigh faces differently. The mesh sum takes raw cross products, so large
        // faces count for more; the binary sum takes face normals already brought to length 1, so
        // each face counts the same.
        QVector<double> meshSum(vertexCount * 3, 0.0), maoSum(vertexCount * 3, 0.0);
        QVector<int> uses(vertexCount, 0);
        for (int i = 0; i < abc.size(); i += 3) {
            const int p0 = abc[i], p1 = abc[i + 1], p2 = abc[i + 2];
            double a[3], b[3], d[3], e[3];
            for (int c = 0; c < 3; ++c) {
                a[c] = at(p0, c) - at(p2, c);
                b[c] = at(p2, c) - at(p1, c);
                d[c] = at(p0, c) - at(p1, c);
                e[c] = at(p1, c) - at(p2, c);
            }
            // This product points against the face. For (0,0,0), (1,0,0), (0,1,0): a = (0,-1,0)
            // and b = (-1,1,0), which gives z = -1. Dividing by the negative use count further
            // down turns it round to +1.
            const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
            // Built from other edges, this one already points the right way. For the same triangle
            // d = (-1,0,0) and e = (1,-1,0) give z = +1, so the binary sum needs no change of
            // sign.
            double m[3] = {d[1] * e[2] - d[2] * e[1], d[2] * e[0] - d[0] * e[2], d[0] * e[1] - d[1] * e[0]};
            // A face without area has length 0 and adds a zero vector to the binary sum; dividing
            // by that length would spread NaN to all its corners.
            const double length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
            for (double &c : m)
                c = length > 0.0 && std::isfinite(length) ? c / length : 0.0;
            for (int p : {p0, p1, p2}) {
                // Counts corners, not faces: a degenerate face naming the same vertex twice adds
                // two uses.
                ++uses[p];
                for (int c = 0; c < 3; ++c) {
                    meshSum[p * 3 + c] += n[c];
                    maoSum[p * 3 + c] += m[c];
                }
            }
        }
        for (int v = 0; v < vertexCount; ++v) {
            double n[3] = {0.0, 0.0, 0.0};
            // Scaling by the count doesn't change the direction, yet it has to stay: it affects
            // the last bits, and a sum of 0.0 divided by a negative count becomes -0.0. Both show
            // up in a comparison of bytes.
            for (int c = 0; c < 3; ++c)
                n[c] = uses[v] > 0 ? meshSum[v * 3 + c] / -double(uses[v]) : 0.0;
            const double meshLength = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            const double *m = maoSum.constData() + v * 3;
            const double maoLength = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
            for (int c = 0; c < 3; ++c) {
                // The mesh normal is worked out in double and rounded to float once, at the end.
                // Rounding any earlier would give other bits. The binary format's normal stays
                // double.
                const float meshExpected = meshLength > 0.0 && std::isfinite(meshLength) ? float(n[c] / meshLength) : 0.0f;
                const double maoExpected = maoLength > 0.0 && std::isfinite(maoLength) ? m[c] / maoLength : 0.0;
                QVERIFY2(same(mesh.objects[0].normals[v * 3 + c], meshExpected),
                         qPrintable(QStringLiteral("mesh vertex %1 of %2").arg(v).arg(vertexCount)));
                QVERIFY2(same(mao.objects[0].normals[v * 3 + c], maoExpected),
                         qPrintable(QStringLiteral("binary vertex %1 of %2").arg(v).arg(vertexCount)));
            }
        }
    }
}

void TestModelResources::meshKeyTexts()
{
    const QString mesh = m_dir.filePath("key.3ds");
    const QString upper = m_dir.filePath("KEY2.3DS");
    const QString icon = m_dir.filePath("icon.png");
    QVERIFY(writeFile(mesh, sampleMesh()));
    QVERIFY(writeFile(upper, sampleMesh()));
    QImage(8, 8, QImage::Format_RGB32).save(icon);
    // The picture taken when the key names none that can be found. It lies in the folder named by
    // KELIO_HOME.
    const QString fallback = qEnvironmentVariable("KELIO_HOME") + "/gui/icons/default.png";
    struct Case
    {
        QString text, model, image;
        bool isModel;
        QStringList messages;
    };
    // What the first part is decides how the second is read. After a model file, "false" is taken
    // for a picture name, isn't found and is reported. After a picture, "false" or "true" is
    // passed over without a message, while the path of a model file there makes the resource a
    // model.
    const QList<Case> cases{
        {mesh + "\tfalse", mesh, fallback, true, {"Could not find image [false]"}},
        {upper + "\ttrue", upper, fallback, true, {"Could not find image [true]"}},
        {icon + "\tfalse", {}, icon, false, {}},
        {icon + "\t" + mesh, mesh, icon, true, {}},
        {"/nowhere/gone.png\tfalse", {}, fallback, false, {"Could not find image [/nowhere/gone.png]"}},
        // An empty model or icon part is not a missing file.
        {"\t" + icon, {}, icon, false, {}},
        {"\t", {}, fallback, false, {}},
        // Only the first two parts count.
        {icon + "\ttrue\t" + mesh, {}, icon, false, {}},
    };
    for (const Case &c : cases) {
        // Reading a key only returns its messages with the result, so they can be checked here
        // without looking at the log.
        const S3DSObjectResource::Key key = S3DSObjectResource::readKey(c.text);
        QCOMPARE(key.modelFile, c.model);
        QCOMPARE(key.imageFile, c.image);
        QCOMPARE(key.isModel, c.isModel);
        QCOMPARE(key.messages, c.messages);
    }
}

void TestModelResources::meshDrawRules()
{
    // One call of levelOfDetailStep() and the step expected from it.
    struct Lod
    {
        int objects;
        double distance;
        int step;
    };
    // Distance counts only from five objects on: at 5000 four objects still give step 1, five give
    // 6. With ten objects the step grows from 1 at 500 through 3 at 600, 4 at 900 and 5 at 1200 to
    // 6 at 1600.
    for (const Lod &c : {Lod{10, 600, 3}, Lod{10, 1200, 5}, Lod{10, 1600, 6}, Lod{10, 900, 4}, Lod{10, 500, 1},
                         Lod{4, 5000, 1}, Lod{5, 5000, 6}})
        QCOMPARE(S3DSObjectResource::levelOfDetailStep(c.objects, c.distance), c.step);

    // The longer side is brought to 42 and the other follows in proportion, cut to whole pixels:
    // 20 x 100 becomes 20 * 42 / 100 = 8.4, so 8 x 42.
    QCOMPARE(S3DSObjectResource::scaledImageSize({84, 42}), QSize(42, 21));
    QCOMPARE(S3DSObjectResource::scaledImageSize({42, 42}), QSize(42, 42));
    QCOMPARE(S3DSObjectResource::scaledImageSize({20, 100}), QSize(8, 42));

    // Decided by the ending in capitals alone. A small or mixed-case ending says no, even though
    // the lookup of the file itself ignores case.
    QVERIFY(S3DSObjectResource::readsAsTga("WOOD.TGA"));
    QVERIFY(S3DSObjectResource::readsAsTga("MAPS\\BARK.TGA"));
    QVERIFY(!S3DSObjectResource::readsAsTga("wood.tga"));
    QVERIFY(!S3DSObjectResource::readsAsTga("wood.Tga"));
    QVERIFY(!S3DSObjectResource::readsAsTga("WOOD.BMP"));

    // Names from other systems are matched without regard to letter case in
    // the model's folder.
    QVERIFY(writeFile(m_dir.filePath("wood.tga"), tga(2, 2, 1, 2, 3)));
    // This model is never written. The lookup needs just the folder part of its path.
    const QString model = m_dir.filePath("house.3ds");
    QCOMPARE(S3DSObjectResource::textureFilePath(model, "WOOD.TGA"), m_dir.filePath("wood.tga"));
    // The folder in front of the backslash is dropped, and what remains is looked for beside the
    // model.
    QCOMPARE(S3DSObjectResource::textureFilePath(model, "MAPS\\Wood.tga"), m_dir.filePath("wood.tga"));
    // With no match the name is still joined to the model's folder, so the caller gets a full
    // path, but one that needn't exist.
    QCOMPARE(S3DSObjectResource::textureFilePath(model, "none.tga"), m_dir.filePath("none.tga"));
}

void TestModelResources::meshResourceThroughCache()
{
    const QString mesh = m_dir.filePath("cache.3ds");
    QVERIFY(writeFile(mesh, sampleMesh()));
    S3DResourceManager *cache = S3DResourceManager::instance();
    const QString text = mesh + "\tfalse";
    // Takes the kind, the key text and two numbers that identify the holder. The same two numbers,
    // written as "1 1", give the resource back later.
    const int a = cache->getResource(7, text, 1, 1);
    const int b = cache->getResource(7, text, 1, 2);
    QCOMPARE(a, b);
    // Kind 18 makes a resource of its own for each request, even with a text already in the cache.
    // What it makes still reports kind 7.
    const int c = cache->getResource(18, text, 1, 3);
    const int d = cache->getResource(18, text, 1, 4);
    QVERIFY(c != d && c != a);
    QCOMPARE(cache->resource(c)->kind(), 7);
    QCOMPARE(cache->queryResources(7, "Dir_Vec\t" + text), QStringLiteral("0 1 0"));
    QCOMPARE(cache->queryResources(7, "Other\t" + text), QStringLiteral("0 0 0"));
    // A query for a text no cached resource has is answered with an empty string.
    QCOMPARE(cache->queryResources(7, "Model_Dimension\tno such"), QString());
    // Ids a and b are the same resource with two holders, so the first release must leave it in
    // place and the second removes it.
    cache->releaseResource(a, "1 1");
    QVERIFY(cache->resource(a));
    cache->releaseResource(b, "1 2");
    cache->releaseResource(c, "1 3");
    cache->releaseResource(d, "1 4");
    QVERIFY(!cache->resource(a) && !cache->resource(c) && !cache->resource(d));
}

void TestModelResources::meshMaterialsPastTheTenth()
{
    GLScope gl;
    if (!gl.start())
        KELIO_SKIP_WITHOUT_GL();
    QByteArray materials;
    // Twelve materials, each with its own texture, are two more than there are texture slots.
    for (int i = 0; i < 12; ++i)
        materials += materialChunk("M" + QByteArray::number(i), 10, 20, 30, "t" + QByteArray::number(i) + ".tga");
    for (int i = 0; i < 12; ++i)
        QVERIFY(writeFile(m_dir.filePath(QStringLiteral("t%1.tga").arg(i)), tga(2, 2, 9, 9, 9)));
    // The face uses the last material, so the draw has to deal with a textured material that has
    // no slot.
    const QByteArray mesh = vertexChunk({0, 0, 0, 1, 0, 0, 0, 1, 0}) + faceChunk({0, 1, 2}, faceMaterialChunk("M11", {0}));
    const QString file = m_dir.filePath("many.3ds");
    QVERIFY(writeFile(file, meshFile(materials + objectChunk("A", mesh))));
    // Declared after the GL scope and so destroyed before it, while the scope's context is still
    // there for the resource to give up its textures and lists.
    S3DSObjectResource resource(1, 1, file + "\tfalse");
    glPushMatrix();
    // The file is read on the first draw and not in the constructor; modelLoaded() can be relied
    // on only after this call.
    resource.draw(3, 0.0);
    glPopMatrix();
    QVERIFY(resource.modelLoaded());
    const QVector<S3dsMaterial> &loaded = resource.model().materials;
    QCOMPARE(loaded.size(), 12);
    // Slots go to the materials in order, 0 to 9. From the eleventh on the slot is -1, which must
    // not be used as an index.
    QCOMPARE(loaded[9].textureSlot, 9);
    QCOMPARE(loaded[10].textureSlot, -1);
    QCOMPARE(loaded[11].textureSlot, -1);
    QVERIFY(resource.slotTexture(9).hasTexture());
    QCOMPARE(glGetError(), GLenum(GL_NO_ERROR));
}

void TestModelResources::meshDrawColours()
{
    GLScope gl;
    if (!gl.start())
        KELIO_SKIP_WITHOUT_GL();
    // Two green squares around the origin, one across z and one across x,
    // seen three ways: turned, straight down the z axis and with x turned
    // into depth. Where the camera stands changes nothing of the colour.
    const QByteArray mesh =
        vertexChunk({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0, 0, -1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1}) +
        faceChunk({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}, faceMaterialChunk("Green", {0, 1, 2, 3}));
    const QString file = m_dir.filePath("green.3ds");
    QVERIFY(writeFile(file, meshFile(materialChunk("Green", 10, 200, 10) + objectChunk("Sq", mesh))));
    S3DSObjectResource resource(1, 1, file + "\tfalse");
    const double s = 0.03;
    const double c30 = std::cos(M_PI / 6) * s;
    const double s30 = std::sin(M_PI / 6) * s;
    struct Case
    {
        std::array<double, 16> view;
        QColor colour;
    };
    const QList<Case> cases{
        {{c30, s30, 0, 0, -s30, c30, 0, 0, 0, 0, s, 0, 0, 0, 0, 1}, QColor(10, 200, 10)},
        {{s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1}, QColor(10, 200, 10)},
        // x into depth, z across the screen.
        {{0, 0, s, 0, 0, s, 0, 0, -s, 0, 0, 0, 0, 0, 0, 1}, QColor(10, 200, 10)},
    };
    for (const Case &c : cases) {
        gl.clear();
        glLoadMatrixd(c.view.data());
        resource.draw(3, 0.0);
        QVERIFY2(near(gl.centre(), c.colour), qPrintable(gl.centre().name()));
    }
    // One square spans -1 to 1 in x and y, the other in y and z, so together they measure 2 along
    // each axis.
    QCOMPARE(resource.answerQuery("Model_Dimension"), QStringLiteral("2 2 2"));

    // A textured square: the capital TGA name finds the small-letter file
    // beside the model and goes through the TGA reader.
    QVERIFY(writeFile(m_dir.filePath("brick.tga"), tga(2, 2, 200, 100, 0)));
    // The material's own colour (1, 1, 1) is almost black and the picture is one even colour.
    // (200, 100, 0) at the centre can therefore come only from the texture, wherever on it the
    // coordinates fall.
    const QByteArray textured = vertexChunk({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}) +
                                faceChunk({0, 1, 2, 0, 2, 3}, faceMaterialChunk("Brick", {0, 1})) +
                                texCoordChunk({0, 0, 1, 0, 1, 1, 0, 1});
    const QString brickFile = m_dir.filePath("brick.3ds");
    QVERIFY(writeFile(brickFile,
                      meshFile(materialChunk("Brick", 1, 1, 1, "MAPS\\BRICK.TGA") + objectChunk("B", textured))));
    S3DSObjectResource brick(1, 1, brickFile + "\tfalse");
    gl.clear();
    glLoadMatrixd(cases[0].view.data());
    brick.draw(3, 0.0);
    QVERIFY2(near(gl.centre(), QColor(200, 100, 0)), qPrintable(gl.centre().name()));
}

void TestModelResources::meshSizedByItsDimension()
{
    GLScope gl;
    if (!gl.start(128))
        KELIO_SKIP_WITHOUT_GL();
    // One square made in tiny, in middling and in huge units, and one a
    // fifth as tall as wide: each is drawn the model span across, so that
    // under a view scale of 1.5 / span it fills three quarters of the
    // unit view's width.
    struct Case
    {
        float halfWidth;
        float halfHeight;
    };
    // The drawn width is kModelSpan, so scaled by k it is 1.5 of the view's 2 units and the edges
    // lie at x = -0.75 and 0.75.
    const double k = 1.5 / S3dsDecodedModel::kModelSpan;
    const std::array<double, 16> view{k, 0, 0, 0, 0, k, 0, 0, 0, 0, k, 0, 0, 0, 0, 1};
    int n = 0;
    for (const Case &c : {Case{0.01f, 0.01f}, Case{1, 1}, Case{500, 500}, Case{10, 2}}) {
        const QByteArray mesh =
            vertexChunk({-c.halfWidth, -c.halfHeight, 0, c.halfWidth, -c.halfHeight, 0, c.halfWidth, c.halfHeight, 0,
                         -c.halfWidth, c.halfHeight, 0}) +
            faceChunk({0, 1, 2, 0, 2, 3}, faceMaterialChunk("C", {0, 1}));
        // The counter gives each size a file name of its own, so no case can be answered with the
        // model of the one before.
        const QString file = m_dir.filePath(QStringLiteral("sized-%1.3ds").arg(n++));
        QVERIFY(writeFile(file, meshFile(materialChunk("C", 10, 200, 10) + objectChunk("Sq", mesh))));
        S3DSObjectResource resource(1, 1, file + "\tfalse");
        gl.clear();
        glLoadMatrixd(view.data());
        resource.draw(3, 0.0);
        const QString size = QString::number(c.halfWidth * 2);
        // Points on both sides of the expected edge at 0.75 pin the size down: 0.7 has to be
        // coloured, and 0.8 below has to be background.
        for (double x : {-0.7, 0.0, 0.7})
            QVERIFY2(near(gl.at(x, 0.0), QColor(10, 200, 10)),
                     qPrintable(size + QStringLiteral(" inside at %1").arg(x)));
        for (double x : {-0.8, 0.8})
            QVERIFY2(near(gl.at(x, 0.0), Qt::black), qPrintable(size + QStringLiteral(" outside at %1").arg(x)));
        // The height keeps its share of the width.
        const double top = 0.75 * c.halfHeight / c.halfWidth;
        // For the 10 by 2 case the upper edge is at 0.75 * 2 / 10 = 0.15, so the probes sit at
        // 0.135 and 0.195. The extra 0.03 keeps the outer one clear of the edge when the shape is
        // this flat; a tenth of 0.15 would be just 0.015.
        QVERIFY2(near(gl.at(0.0, top * 0.9), QColor(10, 200, 10)), qPrintable(size));
        QVERIFY2(near(gl.at(0.0, top * 1.1 + 0.03), Qt::black), qPrintable(size));
    }
}

// A model is compiled once and replayed from any camera; a new key drops
// what was compiled, and objects of mixed textures keep their own colours
// when they share one compiled primitive.
void TestModelResources::meshCompiledOnceAndRenewedOnReload()
{
    GLScope gl;
    if (!gl.start())
        KELIO_SKIP_WITHOUT_GL();
    // A square two units high from x0 to x1 in one material. Texture coordinates are included even
    // for plain materials, so textured and plain objects differ only in the material.
    const auto square = [](float x0, float x1, const QByteArray &material) -> QByteArray {
        return vertexChunk({x0, -1, 0, x1, -1, 0, x1, 1, 0, x0, 1, 0}) +
               faceChunk({0, 1, 2, 0, 2, 3}, faceMaterialChunk(material, {0, 1})) +
               texCoordChunk({0, 0, 1, 0, 1, 1, 0, 1});
    };
    const QString greenFile = m_dir.filePath("once-green.3ds");
    const QString redFile = m_dir.filePath("once-red.3ds");
    QVERIFY(writeFile(greenFile, meshFile(materialChunk("G", 10, 200, 10) + objectChunk("S", square(-1, 1, "G")))));
    QVERIFY(writeFile(redFile, meshFile(materialChunk("R", 200, 10, 10) + objectChunk("S", square(-1, 1, "R")))));
    const double s = 0.03;
    const double c30 = std::cos(M_PI / 6) * s;
    const double s30 = std::sin(M_PI / 6) * s;
    const std::array<double, 16> turned{c30, s30, 0, 0, -s30, c30, 0, 0, 0, 0, s, 0, 0, 0, 0, 1};
    const std::array<double, 16> straight{s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1};

    S3DSObjectResource resource(1, 1, greenFile + "\tfalse");
    for (int i = 0; i < 3; ++i) {
        gl.clear();
        glLoadMatrixd(turned.data());
        resource.draw(3, 0.0);
        QVERIFY2(near(gl.centre(), QColor(10, 200, 10)), qPrintable(gl.centre().name()));
    }
    // Three draws and still one list: the later two replayed what the first compiled.
    QCOMPARE(resource.compiledListCount(), 1);
    // Another view must not add a list, as the compiled list doesn't depend on the camera.
    glLoadMatrixd(straight.data());
    resource.draw(3, 0.0);
    QCOMPARE(resource.compiledListCount(), 1);

    // The new text names another file. The next draw has to show red, and the count stays at 1
    // because the green list goes before the red one is made.
    resource.setAttribute(redFile + "\tfalse");
    gl.clear();
    glLoadMatrixd(turned.data());
    resource.draw(3, 0.0);
    QVERIFY2(near(gl.centre(), QColor(200, 10, 10)), qPrintable(gl.centre().name()));
    QCOMPARE(resource.compiledListCount(), 1);

    // Textured, plain and textured again, side by side in one model.
    QVERIFY(writeFile(m_dir.filePath("stripe.tga"), tga(2, 2, 30, 60, 220)));
    const QString mixedFile = m_dir.filePath("once-mixed.3ds");
    // The plain object stands between two textured ones. A texture left on after A would tint B,
    // and one not switched on again would leave C in its nearly black material colour.
    QVERIFY(writeFile(mixedFile, meshFile(materialChunk("T", 1, 1, 1, "STRIPE.TGA") + materialChunk("P", 230, 200, 0) +
                                          objectChunk("A", square(-1.5, -0.5, "T")) +
                                          objectChunk("B", square(-0.5, 0.5, "P")) +
                                          objectChunk("C", square(0.5, 1.5, "T")))));
    S3DSObjectResource mixed(1, 1, mixedFile + "\tfalse");
    gl.clear();
    glLoadMatrixd(turned.data());
    mixed.draw(3, 0.0);
    // The object centres lie one model unit apart, a third of the model's
    // span.
    const double r = S3dsDecodedModel::kModelSpan / 3.0 * s;
    const double dx = std::cos(M_PI / 6) * r;
    const double dy = std::sin(M_PI / 6) * r;
    QVERIFY2(near(gl.at(-dx, -dy), QColor(30, 60, 220)), qPrintable(gl.at(-dx, -dy).name()));
    QVERIFY2(near(gl.centre(), QColor(230, 200, 0)), qPrintable(gl.centre().name()));
    QVERIFY2(near(gl.at(dx, dy), QColor(30, 60, 220)), qPrintable(gl.at(dx, dy).name()));
    QCOMPARE(mixed.compiledListCount(), 1);
}

// Requests that never find each other (kind 18) still read, upload and
// compile one model file once between them.
void TestModelResources::meshFileSharedAmongResources()
{
    GLScope gl;
    if (!gl.start())
        KELIO_SKIP_WITHOUT_GL();
    const QString file = m_dir.filePath("shared.3ds");
    QVERIFY(writeFile(file, squareMesh(10, 200, 10)));
    const QString text = file + "\tfalse";
    S3DResourceManager *cache = S3DResourceManager::instance();
    // Both counters belong to the whole process and already hold what earlier tests did, so only
    // the change from here is compared.
    const quint64 reads = SDecodedModelStore::readCount();
    const int live = SDecodedModelStore::liveCount();

    const int a = cache->getResource(18, text, 1, 1);
    const int b = cache->getResource(18, text, 1, 2);
    QVERIFY(a != 0 && b != 0 && a != b);
    // The first draw reads the file; requesting the resource didn't. The second resource's draw
    // then finds the decoded model and adds no read.
    drawTurned(a);
    QVERIFY2(near(gl.centre(), QColor(10, 200, 10)), qPrintable(gl.centre().name()));
    drawTurned(b);
    QVERIFY2(near(gl.centre(), QColor(10, 200, 10)), qPrintable(gl.centre().name()));
    QCOMPARE(SDecodedModelStore::readCount(), reads + 1);
    QCOMPARE(SDecodedModelStore::liveCount(), live + 1);
    // A weak pointer, so that the test can watch the model without being one of its owners. A
    // shared one would keep it alive and the check for its end below would fail.
    const std::weak_ptr<const S3dsDecodedModel> shared = meshResource(a)->decodedModel();
    QVERIFY(!shared.expired());
    // The same object in memory, not merely an equal one.
    QCOMPARE(meshResource(b)->decodedModel(), shared.lock());
    QCOMPARE(meshResource(a)->compiledListCount(), 1);
    QCOMPARE(meshResource(b)->compiledListCount(), 1);
    // Each keeps its own key and picture.
    QVERIFY(meshResource(a) != meshResource(b));
    QCOMPARE(meshResource(b)->text(), text);

    // The first to go leaves the other drawing.
    cache->releaseResource(a, "1 1");
    // Releasing the first resource removes it from the cache, while the model it shared lives on
    // through the second.
    QVERIFY(!cache->resource(a));
    drawTurned(b);
    QVERIFY2(near(gl.centre(), QColor(10, 200, 10)), qPrintable(gl.centre().name()));
    QVERIFY(!shared.expired());

    // The last takes the model with it: a new request reads the file again.
    cache->releaseResource(b, "1 2");
    QVERIFY(shared.expired());
    QCOMPARE(SDecodedModelStore::liveCount(), live);
    const int c = cache->getResource(18, text, 1, 3);
    drawTurned(c);
    QVERIFY2(near(gl.centre(), QColor(10, 200, 10)), qPrintable(gl.centre().name()));
    // One read for the first pair and one for this request. The store keeps no model that nobody
    // holds.
    QCOMPARE(SDecodedModelStore::readCount(), reads + 2);
    cache->releaseResource(c, "1 3");
    QCOMPARE(glGetError(), GLenum(GL_NO_ERROR));
}

// Lists of a model let go while no context is current stay until their
// group is current again, and are then deleted there.
void TestModelResources::meshSharedListsDeletedInTheirGroup()
{
    GLScope gl;
    if (!gl.start())
        KELIO_SKIP_WITHOUT_GL();
    const QString file = m_dir.filePath("deferred.3ds");
    QVERIFY(writeFile(file, squareMesh(200, 10, 10)));
    // A second file, so that the later draw can't reuse the first model and has to compile a list
    // of its own.
    const QString other = m_dir.filePath("deferred-other.3ds");
    QVERIFY(writeFile(other, squareMesh(10, 10, 200)));
    S3DResourceManager *cache = S3DResourceManager::instance();
    const int before = liveLists();
    const int a = cache->getResource(18, file + "\tfalse", 2, 1);
    drawTurned(a);
    QCOMPARE(liveLists(), before + 1);

    QOpenGLContext *context = QOpenGLContext::currentContext();
    // Fetched while the context is still current, because it no longer reports its surface after
    // doneCurrent() and the surface is needed to make it current again.
    QSurface *surface = context->surface();
    // With no context current the release below can't delete a display list, which is the
    // situation under test.
    context->doneCurrent();
    cache->releaseResource(a, "2 1");
    QVERIFY(context->makeCurrent(surface));
    // The resource is gone but its list is still counted: making the context current deletes
    // nothing by itself.
    QCOMPARE(liveLists(), before + 1);
    // Any model drawn in the group clears what the gone one left.
    const int b = cache->getResource(18, other + "\tfalse", 2, 2);
    drawTurned(b);
    QVERIFY2(near(gl.centre(), QColor(10, 10, 200)), qPrintable(gl.centre().name()));
    // The same number with different contents: the first model's list has been deleted and the
    // second model's list added.
    QCOMPARE(liveLists(), before + 1);
    cache->releaseResource(b, "2 2");
    // This release happens with the context current, so the list goes at once and doesn't wait for
    // another draw.
    QCOMPARE(liveLists(), before);
}

void TestModelResources::meshFileChangedOnDiskReadAfresh()
{
    GLScope gl;
    if (!gl.start())
        KELIO_SKIP_WITHOUT_GL();
    const QString file = m_dir.filePath("edited.3ds");
    QVERIFY(writeFile(file, squareMesh(10, 200, 10)));
    const QString text = file + "\tfalse";
    S3DResourceManager *cache = S3DResourceManager::instance();
    const int a = cache->getResource(18, text, 3, 1);
    drawTurned(a);
    QVERIFY2(near(gl.centre(), QColor(10, 200, 10)), qPrintable(gl.centre().name()));

    // Same size, another colour, a later time: read afresh for the next
    // resource, while the earlier one keeps what it read.
    QVERIFY(writeFile(file, squareMesh(200, 10, 10)));
    {
        // The two versions differ only in colour bytes, so the size is no help and the time has to
        // tell them apart. Setting it 5 seconds ahead avoids two quick writes ending up with the
        // same time stamp.
        QFile touched(file);
        QVERIFY(touched.open(QIODevice::ReadWrite));
        QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    }
    // Taken after the first resource was drawn, so the one read expected below is that of the
    // second resource.
    const quint64 reads = SDecodedModelStore::readCount();
    const int b = cache->getResource(18, text, 3, 2);
    drawTurned(b);
    QVERIFY2(near(gl.centre(), QColor(200, 10, 10)), qPrintable(gl.centre().name()));
    QCOMPARE(SDecodedModelStore::readCount(), reads + 1);
    // One path, two decoded models at the same time, each owned by the resource that asked for it.
    QVERIFY(meshResource(a)->decodedModel() != meshResource(b)->decodedModel());
    drawTurned(a);
    QVERIFY2(near(gl.centre(), QColor(10, 200, 10)), qPrintable(gl.centre().name()));
    cache->releaseResource(a, "3 1");
    cache->releaseResource(b, "3 2");
}

// A file that fails is read once, and every resource that takes it still
// tells the user why and draws nothing.
void TestModelResources::meshFailedFileReportedPerResource()
{
    GLScope gl;
    if (!gl.start())
        KELIO_SKIP_WITHOUT_GL();
    const QString damaged = m_dir.filePath("shared-damaged.3ds");
    const QString missing = m_dir.filePath("shared-missing.3ds");
    // 40 bytes are enough to be recognised as a mesh file, and too few to be read through.
    QVERIFY(writeFile(damaged, squareMesh(200, 200, 200).left(40)));
    QVERIFY(writeFile(missing, squareMesh(200, 200, 200)));
    struct Case
    {
        QString file;
        QString message;
        bool removeAfterKey;
    };
    const QList<Case> cases{
        {damaged, "Damaged model file " + damaged + ": ", false},
        // Gone between reading the key and the first draw.
        {missing, "Unable to find the file: " + missing + "!", true},
    };
    S3DResourceManager *cache = S3DResourceManager::instance();
    for (const Case &c : cases) {
        const QString text = c.file + "\tfalse";
        // Both keys are read while the file exists. A file missing at this point would be settled
        // as a matter of the key and never get as far as the failing draw.
        const int a = cache->getResource(18, text, 4, 1);
        const int b = cache->getResource(18, text, 4, 2);
        if (c.removeAfterKey)
            QVERIFY(QFile::remove(c.file));
        const quint64 reads = SDecodedModelStore::readCount();
        const qsizetype before = logSize();
        for (int id : {a, b}) {
            drawTurned(id);
            QVERIFY2(near(gl.centre(), Qt::black), qPrintable(gl.centre().name()));
            QVERIFY(meshResource(id)->model().objects.isEmpty());
        }
        // The failure is shared as well: the second resource takes the first one's result and
        // doesn't try the file again.
        QCOMPARE(SDecodedModelStore::readCount(), reads + 1);
        // Filtered by file name, so other messages logged during the draws don't upset the count
        // of two, one for each resource.
        const QStringList log = logSince(before).filter(c.file);
        QCOMPARE(log.size(), 2);
        for (const QString &line : log)
            QVERIFY2(line.startsWith(c.message), qPrintable(line));
        QCOMPARE(log[0], log[1]);
        cache->releaseResource(a, "4 1");
        cache->releaseResource(b, "4 2");
    }
}

// Every device without a model and picture of its own is drawn with these:
// they must be read by the program's own reader, colour every face, and
// look the same whether the picture comes from the installation or from
// the copy built into the program.
void TestModelResources::installedDefaultDevice()
{
    const QString home = qEnvironmentVariable("KELIO_HOME");
    const QString modelFile = home + "/gui/icons/3Dmodels/default.3ds";
    S3dsModel model;
    QVERIFY(S3dsReader::read(modelFile, model));
    int triangles = 0;
    bool light = false, dark = false;
    for (const S3dsObject &object : std::as_const(model.objects)) {
        QVERIFY2(!object.faces.isEmpty(), qPrintable(object.name));
        for (const S3dsFace &face : object.faces) {
            // An index of -1 would mean a face whose material name wasn't found, which would leave
            // it without a colour of its own.
            QVERIFY2(face.material >= 0 && face.material < model.materials.size(), qPrintable(object.name));
            const unsigned char *c = model.materials[face.material].color;
            // The channels are added up to a rough brightness: over 600 means more than 200 on
            // average, under 150 less than 50. A colour in between counts for neither.
            const int sum = c[0] + c[1] + c[2];
            light = light || sum > 600;
            dark = dark || sum < 150;
        }
        triangles += int(object.faces.size());
    }
    // The upper limit keeps the model cheap, since it stands for every device that has no model of
    // its own.
    QVERIFY(triangles > 0 && triangles < 500);
    // Whole even from afar, where a model of many objects loses some.
    QCOMPARE(S3DSObjectResource::levelOfDetailStep(int(model.objects.size()), 5000), 1);
    // A light case and a dark screen, as on the picture.
    QVERIFY(light && dark);
    // Half the extent is cut to a whole number and doubled, so this also asks for at least one
    // unit on either side along each axis. A flatter model would give 0.
    for (double d : model.dimension)
        QVERIFY(d > 0);

    const QImage installed(home + "/gui/icons/default.png");
    QCOMPARE(installed.size(), QSize(24, 24));
    QVERIFY(installed.hasAlphaChannel());
    const SResourceLocator locator; // makes the built-in pictures available
    const QImage builtIn(QString::fromLatin1(SResourceLocator::kDefaultIcon));
    // Images of different formats don't compare equal even when their pixels agree, so both are
    // brought to one format first.
    QCOMPARE(builtIn.convertToFormat(QImage::Format_ARGB32), installed.convertToFormat(QImage::Format_ARGB32));

    // Opened only now, so that the checks on the files above also run where there is no OpenGL.
    GLScope gl;
    if (!gl.start())
        KELIO_SKIP_WITHOUT_GL();
    S3DResourceManager *cache = S3DResourceManager::instance();
    const int id = cache->getResource(18, modelFile + "\t" + home + "/gui/icons/default.png", 5, 1);
    const qsizetype before = logSize();
    drawTurned(id);
    QVERIFY(meshResource(id)->modelLoaded());
    // Any colour will do, as long as the middle of the view isn't background; the test doesn't
    // depend on which face lies there.
    QVERIFY2(!near(gl.centre(), Qt::black), qPrintable(gl.centre().name()));
    QVERIFY2(logSince(before).isEmpty(), qPrintable(logSince(before).join(u'\n')));
    cache->releaseResource(id, "5 1");
}

// ---- binary model files ---------------------------------------------------------

void TestModelResources::maoReaderReadsWriterFile()
{
    SMaoModel model;
    QString fault;
    // Starts as true, so the check below proves that the reader clears the flag and doesn't leave
    // it untouched.
    bool wrongVersion = true;
    QCOMPARE(SMaoReader::parse(sampleMao(), model, &fault, &wrongVersion), SMaoReader::Result::Ok);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(!wrongVersion);
    QCOMPARE(model.frameCount, 30);
    QCOMPARE(model.objects.size(), 2);
    const SMaoObject &body = model.objects[0];
    QCOMPARE(body.vertexCount(), 5);
    // A face doesn't carry its material name directly; faceMaterial() looks it up in the model's
    // list of distinct names.
    QCOMPARE(model.faceMaterial(body.faces[2]), QStringLiteral("Glass"));
    QCOMPARE(model.faceMaterial(body.faces[0]), QStringLiteral("Paint"));
    // One name per distinct material, however many faces give it.
    QCOMPARE(model.faceMaterialNames, (QVector<QString>{"Paint", "Glass"}));
    QCOMPARE(body.keyframes.size(), 3);
    QCOMPARE(body.influences[4].count, 1);
    // The id of the bone and not its position in a list: buildBones() gives the only bone of this
    // sample the id 7 too.
    QCOMPARE(body.influences[4].bone[0], 7);
    QVERIFY(model.objects[1].bone);
    QCOMPARE(model.materials.size(), 2);
    QCOMPARE(model.materials[1].textureFile, QStringLiteral("glass.png"));
    QVERIFY(!model.materials[0].textured);
    // The apex's normal is the mean of four symmetric faces: straight up.
    QCOMPARE(body.normals.mid(12, 3), (QVector<double>{0, 0, 1}));
    // Normals must have length 1 at each vertex, the four base corners included, where faces of
    // different directions meet.
    for (int v = 0; v < 5; ++v) {
        const double *n = body.normals.constData() + v * 3;
        QVERIFY(qAbs(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) - 1.0) < 1e-9);
    }
}

void TestModelResources::maoReaderRefusals_data()
{
    QTest::addColumn<QByteArray>("data");
    // A sound single triangle. The rows below copy it and change one thing each, so a refusal can
    // be put down to that change.
    MaoObject tri;
    tri.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    tri.faces = {{{0, 1, 2}, {0, 0, 0}, "M"}};
    const QByteArray good = sampleMao();
    QTest::newRow("truncated") << good.left(good.size() - 100);
    // The object count stands at byte 72, so 60 bytes end before the reader gets to any object.
    QTest::newRow("header only") << good.left(60);
    MaoObject badVertex = tri;
    badVertex.faces[0].v[2] = 3;
    QTest::newRow("vertex index") << maoFile({badVertex}, {});
    MaoObject negative = tri;
    negative.faces[0].v[0] = -1;
    QTest::newRow("negative vertex index") << maoFile({negative}, {});
    // Two numbers make one texture coordinate, index 0. The face asks for index 1.
    MaoObject badTex = tri;
    badTex.texCoords = {0, 0};
    badTex.faces[0].t[1] = 1;
    QTest::newRow("texture coordinate index") << maoFile({badTex}, {});
    // Twenty letters take the whole field and leave no closing zero, so reading on to one would
    // run into the next field.
    MaoObject longName = tri;
    longName.faces[0].material = QByteArray(20, 'x');
    QTest::newRow("material name fills its field") << maoFile({longName}, {});
    // The object is marked as a bone with id 3, but no skin record comes with it.
    MaoObject boneless = tri;
    boneless.bone = true;
    boneless.id = 3;
    QTest::newRow("bone without skin record") << maoFile({boneless}, {});
    // Weight records for two vertices on an object that has three.
    MaoObject shortSkin = tri;
    shortSkin.skin = true;
    shortSkin.weights = {{}, {}};
    QTest::newRow("weights for fewer vertices") << maoFile({shortSkin}, {});
    QByteArray huge = maoFile({tri}, {});
    // The object count reads far past the file.
    huge[72] = char(0xFF);
    // Lowest byte first, FF FF FF 7F is 2147483647, the largest signed 32-bit number. It is
    // positive, so a check for negative counts alone would let it through.
    huge[73] = char(0xFF);
    huge[74] = char(0xFF);
    huge[75] = char(0x7F);
    QTest::newRow("object count") << huge;
    QByteArray manyInfluences = sampleMao();
    // Influence count of the first vertex weight record (before the bone
    // object with its two keyframes and the two materials): past ten.
    const qsizetype weights = manyInfluences.size() - 2 * 504 - 4 - (200 + 4 + 2 * 128) - 5 * 128;
    // Counted from the end: 2 * 504 for the materials, 4, then 460 for the bone object and 5 * 128
    // for the weights make 2112 bytes. A change in the sample's layout moves this place. Eleven is
    // the first count above the limit of ten.
    manyInfluences[weights] = 11;
    QTest::newRow("more than ten influences") << manyInfluences;
}

void TestModelResources::maoReaderRefusals()
{
    QFETCH(QByteArray, data);
    SMaoModel model;
    QString fault;
    QCOMPARE(SMaoReader::parse(data, model, &fault), SMaoReader::Result::Damaged);
    QVERIFY(!fault.isEmpty());
    QVERIFY(model.objects.isEmpty());
    QVERIFY(model.materials.isEmpty());
}

void TestModelResources::maoVersionAndFrameCount()
{
    SMaoModel model;
    bool wrongVersion = false;
    // The first eight bytes are zeroed to spoil the version mark. That sets the flag but doesn't
    // refuse the file, unlike damage further in.
    QCOMPARE(SMaoReader::parse(sampleMao(0, false).replace(0, 8, QByteArray(8, '\0')), model, nullptr, &wrongVersion),
             SMaoReader::Result::Ok);
    QVERIFY(wrongVersion);
    // A frame count below one counts as one.
    QCOMPARE(model.frameCount, 1);
    QCOMPARE(model.objects.size(), 1);
}

void TestModelResources::maoMatrices()
{
    SMaoModel model;
    QCOMPARE(SMaoReader::parse(sampleMao(), model), SMaoReader::Result::Ok);
    const QVector<SMaoBone> bones = SMaoReader::buildBones(model);
    QCOMPARE(bones.size(), 1);
    QCOMPARE(bones[0].id, 7);
    // One matrix for each of the bone object's two keyframes. They are stored column by column, so
    // the translation is found at indices 12 to 14.
    QCOMPARE(bones[0].matrices.size(), 2);
    // Bind on the left: T(1,0,0) x T(0,2,0).
    QCOMPARE(bones[0].matrices[1][12], 1.0);
    QCOMPARE(bones[0].matrices[1][13], 2.0);
    // Transpose of the inverse of a translation.
    QCOMPARE(bones[0].normalMatrices[1][3], -1.0);
    // The inverse moves by (-1, -2, 0). Transposing takes that from indices 12 to 14 to 3, 7 and
    // 11, which is why index 12 is 0 here.
    QCOMPARE(bones[0].normalMatrices[1][7], -2.0);
    QCOMPARE(bones[0].normalMatrices[1][12], 0.0);
    // A singular matrix gets the identity.
    SMaoMatrix flat = SMaoReader::identity();
    // Flattening z makes the determinant 0, so no inverse exists to build the normal matrix from.
    flat[10] = 0.0;
    QCOMPARE(SMaoReader::normalMatrix(flat), SMaoReader::identity());
}

void TestModelResources::maoAnimationCycle()
{
    const QString file = m_dir.filePath("cycle.mao");
    QVERIFY(writeFile(file, sampleMao(30, false)));
    S3DMaoObjectResource resource(1, 1, file + "\t0");
    // Loaded directly, so the cycle can be followed without a GL context or a draw.
    resource.loadModel();
    QCOMPARE(resource.model().frameCount, 30);
    // The base matrix at index 0, the keyframe otherwise.
    QCOMPARE(resource.staticMatrix(0)[14], 0.0);
    QList<int> seen;
    for (int draw = 0; draw < 102; ++draw) {
        // Advance first, then look: the first step lands on index 0, so the first picture shows
        // keyframe 0 and not 1.
        resource.advance();
        seen.append(resource.keyframeIndex());
    }
    QList<int> expected;
    // Three full rounds of 30 make 90 steps and 0 to 10 make 11 more. Step 102 is back at 0: the
    // cycle starts again after 101 steps, in the middle of the fourth round.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 30; ++i)
            expected.append(i);
    for (int i = 0; i <= 10; ++i)
        expected.append(i);
    expected.append(0);
    QCOMPARE(seen, expected);
    // Index 1 now: past keyframe 0 the keyframe matrix is used, and an
    // index past the object's keyframes stays on its last one.
    resource.advance();
    QCOMPARE(resource.keyframeIndex(), 1);
    QCOMPARE(resource.staticMatrix(0)[14], 1.0);
    for (int i = 0; i < 4; ++i)
        resource.advance();
    QCOMPARE(resource.keyframeIndex(), 5);
    // Index 5 is past the end of this object's keyframes, so the last one applies. Its z
    // translation is 2, as index 1 gave 1.
    QCOMPARE(resource.staticMatrix(0)[14], 2.0);
}

void TestModelResources::maoMessagesAfterThePaint()
{
    S3DGui *gui = SVisualizerApp::instance()->gui();
    // The GUI object is shared by all tests, so the mode is remembered here and put back at the
    // end.
    const bool batch = gui->isBatchMode();
    gui->setBatchMode(true);
    const QString missing = m_dir.filePath("absent.mao");
    const QString old = m_dir.filePath("old.mao");
    const QString broken = m_dir.filePath("broken.mao");
    QVERIFY(writeFile(old, sampleMao(30, false).replace(0, 8, QByteArray(8, '\0'))));
    QVERIFY(writeFile(broken, sampleMao().left(300)));
    const qsizetype before = logSize();
    {
        // Two resources for the same missing file, with different texts. The log gets one message
        // for both, so four loads lead to three messages.
        S3DMaoObjectResource a(1, 1, missing + "\t0");
        S3DMaoObjectResource b(1, 2, missing + "\t1");
        S3DMaoObjectResource c(1, 3, old + "\t0");
        S3DMaoObjectResource d(1, 4, broken + "\t0");
        for (S3DMaoObjectResource *r : {&a, &b, &c, &d})
            r->loadModel();
        // Nothing is shown from inside the load (which runs in a paint).
        QCOMPARE(logSince(before), QStringList());
        // The loads only queue their messages; running the event loop delivers them. It is done
        // inside the block, while the four resources still exist.
        QCoreApplication::processEvents();
        // The file with the wrong version is reported and still loaded, while the damaged one is
        // left without objects.
        QVERIFY(c.model().objects.size() == 1);
        QVERIFY(d.model().objects.isEmpty());
    }
    const QStringList log = logSince(before);
    QCOMPARE(log.size(), 3);
    QCOMPARE(log[0], "Could not open file " + missing + ".");
    QCOMPARE(log[1], QStringLiteral("Invalid File Version"));
    QVERIFY2(log[2].startsWith("Damaged model file " + broken + ": "), qPrintable(log[2]));
    gui->setBatchMode(batch);
}

void TestModelResources::maoThroughCache()
{
    const QString file = m_dir.filePath("shared.mao");
    QVERIFY(writeFile(file, sampleMao()));
    S3DResourceManager *cache = S3DResourceManager::instance();
    // The part after the tab switches the animation. It belongs to the text, so the same file with
    // "1" and with "0" gives two resources.
    const int animated = cache->getResource(6, file + "\t1", 2, 1);
    const int still = cache->getResource(6, file + "\t0", 2, 2);
    QVERIFY(animated != still);
    QCOMPARE(cache->resource(animated)->kind(), 6);
    auto *resource = qobject_cast<S3DMaoObjectResource *>(cache->resource(animated));
    QVERIFY(resource && resource->animated());
    QVERIFY(!qobject_cast<S3DMaoObjectResource *>(cache->resource(still))->animated());
    QCOMPARE(cache->queryResources(6, "Dir_Vec\t" + file + "\t1"), QStringLiteral("0 1 0"));
    // This kind answers for the direction but gives an empty string for the dimension, even though
    // the resource is in the cache.
    QCOMPARE(cache->queryResources(6, "Model_Dimension\t" + file + "\t1"), QString());
    // Bones are there only after loading, and getResource() alone hasn't loaded the file.
    resource->loadModel();
    QCOMPARE(resource->bones().size(), 1);
    cache->releaseResource(animated, "2 1");
    cache->releaseResource(still, "2 2");
}

void TestModelResources::maoPictures()
{
    // One picture for each of the modes 0 to 2, named after the model with a suffix in place of
    // its ending. Checked before GL is started, so it also runs without it.
    QCOMPARE(SMaoReader::pictureFile("/a/b/plane.mao", 0), QStringLiteral("/a/b/plane_Front.tga"));
    QCOMPARE(SMaoReader::pictureFile("/a/b/plane.mao", 1), QStringLiteral("/a/b/plane_Left.tga"));
    QCOMPARE(SMaoReader::pictureFile("/a/b/plane.mao", 2), QStringLiteral("/a/b/plane_Top.tga"));
    GLScope gl;
    if (!gl.start())
        KELIO_SKIP_WITHOUT_GL();
    const QString file = m_dir.filePath("plane.mao");
    QVERIFY(writeMaoWithPictures(file, sampleMao()));
    S3DMaoObjectResource resource(1, 1, file + "\t0");
    // In the order of the modes. Three different colours show at once if a view has picked another
    // view's picture.
    const QColor expected[3] = {Qt::red, Qt::green, Qt::blue};
    // Each view's picture seen face-on: the front one from above, the left
    // one along x, the top one along y.
    const double turns[3][4] = {{0, 0, 0, 1}, {90, 0, 1, 0}, {-90, 1, 0, 0}};
    for (int mode = 0; mode < 3; ++mode) {
        gl.clear();
        glLoadIdentity();
        glScaled(0.1, 0.1, 0.1);
        // Mode 0 needs no turn. The other two turn their picture to face the viewer; seen edge-on
        // it would leave the centre empty.
        if (mode > 0)
            glRotated(turns[mode][0], turns[mode][1], turns[mode][2], turns[mode][3]);
        glPushMatrix();
        resource.draw(mode, 0.0);
        glPopMatrix();
        QVERIFY2(near(gl.centre(), expected[mode]), qPrintable(gl.centre().name()));
    }
}

void TestModelResources::maoDraws()
{
    GLScope gl;
    if (!gl.start())
        KELIO_SKIP_WITHOUT_GL();
    // Full white ambient light on its own lights every face fully, so the expected colours don't
    // depend on how a face is turned.
    const GLfloat ambient[4] = {1, 1, 1, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glEnable(GL_COLOR_MATERIAL);
    // The texture is named in small letters, the file beside the model in capitals.
    QImage glass(2, 2, QImage::Format_RGB32);
    glass.fill(Qt::blue);
    QVERIFY(glass.save(m_dir.filePath("GLASS.PNG"), "PNG"));
    const QString file = m_dir.filePath("pyramid.mao");
    QVERIFY(writeFile(file, sampleMao()));
    // A point of the view and the colour expected there, for the still or the animated model.
    struct Probe
    {
        bool animated;
        double x, y;
        QColor colour;
    };
    // Seen from above at 0.3: the red faces on the -y and +x sides, the
    // textured blue ones on the +y and -x sides; the skinned copy follows
    // its bone one unit along x at keyframe 0 (the first draw).
    const QList<Probe> probes{
        {false, 0.0, -0.15, Qt::red},  {false, 0.0, 0.15, Qt::blue}, {false, -0.2, -0.1, Qt::blue},
        {true, -0.2, -0.1, Qt::black}, {true, 0.45, -0.1, Qt::red},  {true, 0.3, 0.15, Qt::blue},
    };
    for (const Probe &p : probes) {
        // A new resource for each probe, so that each sees a first draw and with it keyframe 0. A
        // shared one would move on with every probe.
        S3DMaoObjectResource resource(1, 1, file + (p.animated ? "\t1" : "\t0"));
        gl.clear();
        glLoadIdentity();
        glScaled(0.3, 0.3, 0.3);
        resource.draw(3, 0.0);
        // At scale 0.3 the bone's shift of one unit is 0.3 of the view: the blue at (0, 0.15)
        // turns up at (0.3, 0.15), and (-0.2, -0.1), blue in the still model, is left black.
        QVERIFY2(near(gl.at(p.x, p.y), p.colour, 30),
                 qPrintable(QStringLiteral("%1 %2: %3").arg(p.x).arg(p.y).arg(gl.at(p.x, p.y).name())));
    }
    QCOMPARE(glGetError(), GLenum(GL_NO_ERROR));
    // Switched off again, as it was turned on by this test and not by the resource.
    glDisable(GL_COLOR_MATERIAL);
}

// ---- surroundings ---------------------------------------------------------------

void TestModelResources::groundKeyTexts()
{
    const QString picture = m_dir.filePath("canvas.png");
    QImage(4, 4, QImage::Format_RGB32).save(picture);
    // A file that exists but can't be read as a picture, which is treated differently from a path
    // that leads nowhere.
    QVERIFY(writeFile(m_dir.filePath("broken.png"), "not a picture"));
    const QString fallback = SGridResource::defaultImagePath();
    QVERIFY(fallback.endsWith("watermark.bmp"));
    struct Case
    {
        QString text;
        QRectF area;
        QString path;
        bool defaultImage, loaded;
        double repeat;
        QStringList messages;
    };
    // The two numbers are half sizes: 500 and 300 give left -500, top 300, width 1000 and height
    // -600, as y grows upwards. Text that isn't a number counts as 0. A default picture repeats 14
    // times, a user's own once. A missing file falls back silently; an unreadable one is reported
    // and counts as not loaded.
    const QList<Case> cases{
        {"500\t300\t", QRectF(-500, 300, 1000, -600), fallback, true, true, 14.0, {}},
        {"500\t300", QRectF(-500, 300, 1000, -600), fallback, true, true, 14.0, {}},
        {"10\t20\t" + picture, QRectF(-10, 20, 20, -40), picture, false, true, 1.0, {}},
        {"10\t20\t/nowhere/none.png", QRectF(-10, 20, 20, -40), fallback, true, true, 14.0, {}},
        {"abc\t\t" + m_dir.filePath("broken.png"), QRectF(0, 0, 0, 0), fallback, true, false, 14.0,
         {"Could not load image [" + m_dir.filePath("broken.png") + "]"}},
    };
    for (const Case &c : cases) {
        const qsizetype before = logSize();
        SGridResource ground(1, 1, c.text);
        QCOMPARE(ground.kind(), 4);
        QCOMPARE(ground.text(), c.text);
        QCOMPARE(ground.area(), c.area);
        QCOMPARE(ground.imagePath(), c.path);
        QCOMPARE(ground.defaultImage(), c.defaultImage);
        QCOMPARE(ground.imageLoaded(), c.loaded);
        QCOMPARE(ground.textureRepeat(), c.repeat);
        // The constructor reads the picture but makes no texture, so these cases need no GL
        // context.
        QVERIFY(!ground.textureLoaded());
        QCOMPARE(logSince(before), c.messages);
    }
}

void TestModelResources::groundDefaultImage()
{
    // Without the watermark the plain grid tile is the default.
    const QByteArray home = qgetenv("KELIO_HOME");
    QTemporaryDir other;
    QVERIFY(QDir().mkpath(other.filePath("gui/icons/3Dvisualizer")));
    // Only the grid tile is copied, so the new home lacks the watermark that is otherwise
    // preferred.
    QVERIFY(QFile::copy(QString::fromLocal8Bit(home) + "/gui/icons/3Dvisualizer/grid1.bmp",
                        other.filePath("gui/icons/3Dvisualizer/grid1.bmp")));
    qputenv("KELIO_HOME", other.path().toLocal8Bit());
    SGridResource ground(1, 1, "5\t5\t");
    // Put back straight after the constructor and before any check: a failing check leaves the
    // method at once and would leave the wrong home to the tests that follow.
    qputenv("KELIO_HOME", home);
    QCOMPARE(ground.imagePath(), other.filePath("gui/icons/3Dvisualizer/grid1.bmp"));
    QVERIFY(ground.defaultImage());
    QVERIFY(ground.imageLoaded());
    const QImage tile(ground.imagePath());
    QCOMPARE(tile.size(), QSize(256, 256));
}

void TestModelResources::groundTextureGating()
{
    const QString picture = m_dir.filePath("gate.png");
    QImage(4, 4, QImage::Format_RGB32).save(picture);
    // One ground with the default picture and one with its own, as a different switch applies to
    // each.
    SGridResource grid(1, 1, "5\t5\t");
    SGridResource user(1, 1, "5\t5\t" + picture);
    // No current scenario: nothing is drawn textured.
    KelioTest::closeAll();
    QVERIFY(!grid.textureShown());
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    QVERIFY(scenario);
    SGuiStates *states = scenario->guiStates();
    struct Case
    {
        bool showGrid, showBgImages, grid, user;
    };
    // The grid switch governs just the default picture and the background switch just the user's.
    // The second and third cases turn on one each and would catch the two being swapped.
    for (const Case &c : {Case{true, true, true, true}, Case{false, true, false, true}, Case{true, false, true, false},
                          Case{false, false, false, false}}) {
        states->setShowGrid(c.showGrid);
        states->setShowBgImages(c.showBgImages);
        QCOMPARE(grid.textureShown(), c.grid);
        QCOMPARE(user.textureShown(), c.user);
    }
    KelioTest::closeAll();
}

void TestModelResources::groundDrawsByGating()
{
    GLScope gl;
    if (!gl.start())
        KELIO_SKIP_WITHOUT_GL();
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString picture = m_dir.filePath("red.png");
    QVERIFY(red.save(picture));
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    QVERIFY(scenario);
    SGuiStates *states = scenario->guiStates();
    // Half sizes of 1 make the ground fill the unit view, so the centre always falls on it.
    SGridResource user(1, 1, "1\t1\t" + picture);
    SGridResource grid(1, 1, "1\t1\t");
    struct Case
    {
        SGridResource *resource;
        int mode;
        bool showGrid, showBgImages;
        QColor colour;
    };
    // What the default picture looks like at the centre. It is only 17 away from white in red, so
    // whether the grid is seen depends on the tolerance used below.
    const QColor pale(238, 241, 245);
    // White means that the ground was drawn without its picture, since the background would be
    // black. Modes 0 and 3 obey the switch belonging to the picture.
    const QList<Case> cases{
        {&user, 3, true, true, Qt::red},   {&user, 3, true, false, Qt::white}, {&user, 0, false, true, Qt::red},
        {&grid, 3, true, true, pale},      {&grid, 3, false, true, Qt::white}, {&grid, 0, true, false, pale},
        // The side views show the picture whatever the switches say.
        {&user, 2, false, false, Qt::red},
    };
    for (const Case &c : cases) {
        states->setShowGrid(c.showGrid);
        states->setShowBgImages(c.showBgImages);
        gl.clear();
        glLoadIdentity();
        // The top view is seen along y, so the scene is tipped by 90 degrees to bring that picture
        // to face the viewer.
        if (c.mode == 2)
            glRotated(-90, 1, 0, 0);
        c.resource->draw(c.mode, 0.0);
        // With a tolerance of 20, green decides between pale (238, 241, 245) and white in no case;
        // all three channels are within 17, so this check tells ground from background and from
        // red.
        QVERIFY2(near(gl.centre(), c.colour, 20),
                 qPrintable(QStringLiteral("mode %1: %2").arg(c.mode).arg(gl.centre().name())));
    }
    KelioTest::closeAll();
}

void TestModelResources::skyDome()
{
    SSkyResource day(1, 1, "Day");
    QCOMPARE(day.kind(), 1);
    QVERIFY(day.isDay());
    QCOMPARE(day.domeHeight(), 10000.0);
    // A grid of 16 by 16 cells has 17 * 17 = 289 vertices, and two triangles per cell make 16 * 16
    // * 6 = 1536 indices.
    QCOMPARE(day.dome().vertices.size(), 289);
    QCOMPARE(day.dome().indices.size(), 1536);
    // Only the exact word "Day" gives the lower dome. Small letters, an empty text and any other
    // word used here all count as not day.
    for (const QString &text : {QStringLiteral("day"), QStringLiteral(""), QStringLiteral("Night")}) {
        SSkyResource night(1, 1, text);
        QVERIFY(!night.isDay());
        QCOMPARE(night.domeHeight(), 20000.0);
    }
    // A new text takes effect at once, and the height follows it.
    day.setAttribute("Dusk");
    QCOMPARE(day.domeHeight(), 20000.0);
    QCOMPARE(day.text(), QStringLiteral("Dusk"));

    // The builder alone: a pure function of its arguments.
    const SSkyDome dome = SSkyResource::buildDome(2, 3.0, 5.0, 2.0, 4.0);
    QCOMPARE(dome.vertices.size(), 9);
    // Two cells a side give rows of three vertices. The first cell has the corners 0, 1, 3 and 4,
    // split along the diagonal 1-3.
    QCOMPARE(dome.indices.mid(0, 6), (QVector<int>{3, 1, 0, 3, 4, 1}));
    // Six indices per cell put the fourth and last cell at 18, with the corners 4, 5, 7 and 8.
    QCOMPARE(dome.indices.mid(18, 6), (QVector<int>{7, 5, 4, 7, 8, 5}));
    // size = 2 sqrt(25 - 9) = 8: corners at -4, the centre at 0.
    QCOMPARE(dome.vertices[0].x, -4.0);
    // The drop is the squared distance from the axis over the outer radius: (16 + 16) / 5 = 6.4 at
    // a corner and 0 at the centre.
    QCOMPARE(dome.vertices[0].z, -32.0 / 5.0);
    QCOMPARE(dome.vertices[4].z, 0.0);
    // Texture coordinates run up to the given repeats: s grows to 2 along the rows while t falls
    // from 4 to 0, so the picture isn't upside down.
    QCOMPARE(dome.vertices[8].s, 2.0);
    QCOMPARE(dome.vertices[0].t, 4.0);
    QCOMPARE(dome.vertices[8].t, 0.0);
    // Zero divisions are raised to one, which still gives a single cell with four corners. Too
    // many are cut to 256, as the next check shows.
    QCOMPARE(SSkyResource::buildDome(0, 1, 2, 1, 1).vertices.size(), 4);
    QCOMPARE(SSkyResource::buildDome(1000, 1, 2, 1, 1).indices.size(), 6 * 256 * 256);
}

void TestModelResources::earthAndWaterIgnoreNewText()
{
    SEarthResource earth(1, 1, "earth");
    QCOMPARE(earth.kind(), 0);
    // Unlike the sky, the earth keeps the text it was made with.
    earth.setAttribute("other");
    QCOMPARE(earth.text(), QStringLiteral("earth"));

    struct Case
    {
        QString text;
        double x, y;
    };
    // Exactly two numbers are needed, and they are stored with their signs turned: "100 50" gives
    // (-100, -50). One part, three parts or words give (0, 0).
    for (const Case &c : {Case{"100 50", -100, -50}, Case{"100", 0, 0}, Case{"1 2 3", 0, 0}, Case{"a b", 0, 0}}) {
        SWaterResource water(1, 1, c.text);
        QCOMPARE(water.kind(), 3);
        QCOMPARE(water.x(), c.x);
        QCOMPARE(water.y(), c.y);
        water.setAttribute("7 8");
        QCOMPARE(water.x(), c.x);
        QCOMPARE(water.text(), c.text);
    }
}

void TestModelResources::iconKeyTexts()
{
    // An empty picture part leads to the default icon, while the text is kept as given.
    S2DObjectResource fallback(1, 1, "\tfalse");
    QCOMPARE(fallback.kind(), 5);
    QCOMPARE(fallback.text(), QStringLiteral("\tfalse"));
    QVERIFY(fallback.imagePath().endsWith("DEFAULT.GIF"));
    QVERIFY(QFile::exists(fallback.imagePath()));
    QCOMPARE(fallback.image().width(), 64);
    QVERIFY(fallback.knownFormat());

    // Judged by the ending alone, in any letter case. The files don't have to exist, and a name
    // without an ending is unknown.
    for (const auto &[path, known] : {std::pair{"a/b/icon.png", true}, std::pair{"X.Jpg", true},
                                      std::pair{"pic.bmp", true}, std::pair{"model.tga", false},
                                      std::pair{"noext", false}})
        QCOMPARE(S2DObjectResource::isKnownFormat(path), known);

    // Twice the icon width of 64 and four times as wide as high. Halving both sides to 64 x 16
    // shows that the proportions are kept.
    QImage wide(128, 32, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    const QString picture = m_dir.filePath("wide.png");
    QVERIFY(wide.save(picture));
    S2DObjectResource icon(1, 1, picture + "\ttrue");
    QCOMPARE(icon.imagePath(), picture);
    QCOMPARE(icon.image().size(), QSize(64, 16));
    // An icon does take a new text, and an empty one brings the default picture back.
    icon.setAttribute("");
    QVERIFY(icon.imagePath().endsWith("DEFAULT.GIF"));
}

// Supplies main(), which sets up the Qt application and runs the slots. The include after it is
// needed because a class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(TestModelResources)
#include "tst_modelresources.moc"
