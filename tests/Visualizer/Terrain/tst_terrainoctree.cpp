// The octree over the terrain mesh: when it splits, which triangles each
// cube holds, how leaves are numbered per build, the root cube, and the
// display lists drawn into an offscreen framebuffer.

#include "support/TestSupport.h"
#include "Visualizer/SGLScope.h"
#include "Visualizer/STerrainGridMaker.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Terrain/STerrainMesh.h"
#include "Visualizer/Terrain/STerrainOctree.h"

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLVersionFunctionsFactory>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <tuple>
#include <unordered_map>

using namespace TerrainGrids;

namespace {

// A copy of the messages logged so far; without a gui the list is empty, so callers can take its
// size or a tail of it unchecked.
QStringList errorLog()
{
    S3DGui *gui = SVisualizerApp::instance()->gui();
    return gui ? gui->errorLogMessages() : QStringList();
}

// Borrows the node from the tree it was collected from: use it only while that root is alive and
// has been neither rebuilt nor cleared.
struct Leaf
{
    const STerrainOctree *node;
    int depth;
};

// Every leaf below node; along the way each child must sit in its octant
// at half its parent's size.
bool collectLeaves(const STerrainOctree &node, int depth, std::vector<Leaf> &leaves)
{
    // A root that never split is its own leaf and is returned at the depth passed in.
    if (!node.isSubdivided()) {
        leaves.push_back({&node, depth});
        return true;
    }
    for (int k = 0; k < 8; ++k) {
        // An octant may have no child at all; that is skipped, not counted as a broken tree.
        const STerrainOctree *child = node.child(k);
        if (!child)
            continue;
        // Exact comparison is intended: halving a double loses nothing, and the centre is checked
        // against the tree's own childCentre(), which takes the parent's edge, not the child's. A
        // mismatch stops the walk and leaves the list short.
        if (child->edge() != node.edge() / 2 ||
            child->centre() != STerrainOctree::childCentre(node.centre(), node.edge(), k))
            return false;
        if (!collectLeaves(*child, depth + 1, leaves))
            return false;
    }
    return true;
}

// Sums over all index lists of the leaf, three indices to a triangle. A triangle that straddles a
// plane counts in each leaf holding it, so the total over a tree can exceed that of the mesh.
int leafTriangles(const STerrainOctree &leaf)
{
    int count = 0;
    for (const auto &indices : leaf.leafIndices())
        count += int(indices.size() / 3);
    return count;
}

// Builds the root as the terrain resource does.
void buildOver(STerrainOctree &root, const STerrainMeshData &data)
{
    // Bounds come first: build() is handed the centre and edge that this call has just set on the
    // root.
    root.computeBounds(data);
    root.build(data, STerrainOctree::triangleCount(data), root.centre(), root.edge());
}

// The leaf numbers of a build, sorted.
std::vector<unsigned> leafNumbers(const STerrainOctree &root)
{
    std::vector<Leaf> leaves;
    // The result is not checked here: a walk cut short yields too few numbers, and the comparison
    // with zeroTo(leafCount()) then fails. The numbers count from 0 only until compile(), after
    // which displayList() gives GL names.
    collectLeaves(root, 0, leaves);
    std::vector<unsigned> numbers;
    for (const Leaf &leaf : leaves)
        numbers.push_back(leaf.node->displayList());
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// The numbers 0 to count - 1, so zeroTo(3) is {0, 1, 2}. Equality with a sorted list of leaf
// numbers rules out both gaps and duplicates.
std::vector<unsigned> zeroTo(int count)
{
    std::vector<unsigned> v(static_cast<std::size_t>(count));
    std::iota(v.begin(), v.end(), 0u);
    return v;
}

// Compares channel by channel and ignores alpha; the small tolerance absorbs rounding in texturing
// and in the framebuffer.
bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QByteArray describe(const QColor &c)
{
    return QByteArray::number(c.red()) + ',' + QByteArray::number(c.green()) + ',' + QByteArray::number(c.blue());
}

// 101 x 101 samples at step 1 (20402 triangle records): enough to split.
// A Cartesian grid of gentle hills, centred on the origin.
void buildSplitMesh(STerrainMesh &mesh)
{
    // The conversion to int truncates towards zero, so heights stay within -10 to 10 and the
    // ground is shallow next to its width.
    STerrainGrid g = grid(101, 101, [](int i, int j) { return int(10 * std::sin(i * 0.2) * std::cos(j * 0.1)); });
    g.originX = -50.5;
    g.originY = -50.5;
    mesh.build(g, 1, false, 0, false, 0, true);
}

} // namespace

// Qt Test runs initTestCase() first and then each private slot. The tests build their own mesh and
// tree, so they can run singly; those that draw also start their own GL scope and are skipped
// where none can be had.
class TestTerrainOctree : public QObject
{
    Q_OBJECT

    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    // Holds the pictures of the texture test and is removed with the test object.
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // The variable and the temporary home are in place before the application object is asked
        // for, so whatever it looks up on starting finds them.
        qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
        m_home = std::make_unique<KelioTest::TemporaryHome>();
        SVisualizerApp::instance();
        QVERIFY(m_dir.isValid());
    }

    void smallMeshIsTheOnlyLeaf()
    {
        STerrainMesh mesh;
        QVERIFY(mesh.build(boxGrid(10, 10, 0.0, 0.0, 90.0, 90.0, [](int, int) { return 0; }), 3, false, 0, false, 0,
                           false));
        STerrainOctree root;
        buildOver(root, mesh.data());
        QVERIFY(!root.isSubdivided());
        QCOMPARE(root.leafCount(), 1);
        QCOMPARE(root.displayList(), 0u);
        QCOMPARE(root.entryList(), std::vector<int>{0});
        // All 18 records, the zero ones past the 8 written too.
        QCOMPARE(int(root.leafIndices().at(0).size()), 3 * 18);
        // Step 3 leaves three samples a side, so nine vertices numbered 0 to 8 and 2 x 2 cells, or
        // 8 written triangles. Triangle 7 is the last of them, and its third index, at position
        // 23, is the last vertex.
        QCOMPARE(root.leafIndices()[0][3 * 7 + 2], 8u);
    }

    void largeMeshSplitsAndKeepsEveryTriangle()
    {
        STerrainMesh mesh;
        QVERIFY(mesh.build(boxGrid(1201, 1201, -1800.0, -1800.0, 3600.0, 3600.0,
                                   [](int i, int j) { return hills(i, j, 1201); }),
                           3, false, 0, false, 0, false));
        const STerrainMeshData &data = mesh.data();
        // Records, not written triangles: 1201 samples at step 3 give 400 a side, and 2 * 400 *
        // 400 = 320000.
        QCOMPARE(STerrainOctree::triangleCount(data), 320000);
        STerrainOctree root;
        buildOver(root, data);
        QVERIFY(root.isSubdivided());

        std::vector<Leaf> leaves;
        QVERIFY(collectLeaves(root, 0, leaves));
        QCOMPARE(int(leaves.size()), root.leafCount());
        QVERIFY(root.leafCount() <= 32768);
        QCOMPARE(leafNumbers(root), zeroTo(root.leafCount()));

        // Each written triangle is known by its three indices.
        const STerrainMeshEntry &entry = data.entries.at(0);
        std::unordered_map<quint64, int> ids;
        // Packs three indices into 21 bits each, which holds for indices below 2097152; the 160000
        // vertices here fit. The order of the indices counts, so a leaf must keep the vertex order
        // of the mesh for its triangles to be found.
        const auto key = [](quint64 a, quint64 b, quint64 c) { return (a << 42) | (b << 21) | c; };
        for (int t = 0; t < mesh.writtenTriangleCount(); ++t) {
            const STerrainTriangle &tri = entry.triangles[std::size_t(t)];
            // emplace() keeps the first entry for a repeated key, so this relies on the mesh
            // writing no triangle twice: the second copy would never be marked as seen.
            ids.emplace(key(quint64(tri.v[0]), quint64(tri.v[1]), quint64(tri.v[2])), t);
        }
        std::vector<bool> seen(std::size_t(mesh.writtenTriangleCount()));
        for (const Leaf &leaf : leaves) {
            QVERIFY(leaf.depth <= STerrainOctree::kMaxDepth);
            // A leaf may exceed the triangle limit only at the greatest depth, where it can't
            // split further.
            QVERIFY(leafTriangles(*leaf.node) <= STerrainOctree::kMaxTriangles ||
                    leaf.depth == STerrainOctree::kMaxDepth);
            QCOMPARE(leaf.node->entryList(), std::vector<int>{0});
            const std::vector<unsigned> &indices = leaf.node->leafIndices().at(0);
            for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
                const auto it = ids.find(key(indices[i], indices[i + 1], indices[i + 2]));
                // Zero records past the written ones are held by leaves too, but are not in the
                // map; they are passed over here.
                if (it != ids.end())
                    seen[std::size_t(it->second)] = true;
            }
        }
        QVERIFY(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }));
    }

    void straddlingTrianglesLiveInEveryChildTheyTouch()
    {
        // Around the centre (0, 0, 0): 4999 copies of one triangle deep in
        // child 5, one across the x plane (children 0 and 3), one with a
        // vertex on the z plane (children 2 and 3), and one with a vertex at
        // the centre itself (all eight): 5002 triangles, one split.
        STerrainMeshData data;
        data.count = 1;
        data.entries.resize(1);
        STerrainMeshEntry &entry = data.entries[0];
        // The expected sets below fix the octants: child 3 is positive on all three axes, child 0
        // differs from it in x, child 2 in z, and child 5 is negative on all three.
        entry.vertices = {{-10, -10, -10}, {-11, -10, -10}, {-10, -11, -10}, {-5, 5, 5}, {5, 5, 5},
                          {5, 6, 5},       {20, 20, 0},     {21, 20, 1},     {20, 21, 1}, {0, 0, 0},
                          {-30, -30, -30}, {-31, -30, -30}};
        entry.vertexCount = int(entry.vertices.size());
        entry.triangles.assign(4999, STerrainTriangle{{0, 1, 2}});
        entry.triangles.push_back({{3, 4, 5}});
        entry.triangles.push_back({{6, 7, 8}});
        entry.triangles.push_back({{9, 10, 11}});
        entry.triangleCount = int(entry.triangles.size());

        STerrainOctree root;
        // Calls build() directly with a chosen cube, since computeBounds() would take the centre
        // from the vertices and move the planes off zero. The root splits at 5002 triangles while
        // child 5 stays a leaf at 5000, so the counts depend on kMaxTriangles.
        root.build(data, STerrainOctree::triangleCount(data), SVector3(0, 0, 0), 100.0);
        QVERIFY(root.isSubdivided());
        using Triple = std::tuple<unsigned, unsigned, unsigned>;
        const Triple acrossX{3, 4, 5};
        const Triple onZ{6, 7, 8};
        const Triple atCentre{9, 10, 11};
        const Triple filler{0, 1, 2};
        // Multisets, so that a triangle stored twice in one child would show. Child 5 has no entry
        // and must go through its own branch below, as at(5) would throw.
        const std::map<int, std::multiset<Triple>> expected = {
            {0, {acrossX, atCentre}}, {1, {atCentre}},          {2, {onZ, atCentre}}, {3, {acrossX, onZ, atCentre}},
            {4, {atCentre}},          {6, {atCentre}},          {7, {atCentre}}};
        for (int k = 0; k < 8; ++k) {
            const STerrainOctree *child = root.child(k);
            QVERIFY2(child, qPrintable(QString::number(k)));
            QVERIFY(!child->isSubdivided());
            const std::vector<unsigned> &indices = child->leafIndices().at(0);
            std::multiset<Triple> held;
            for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
                held.insert({indices[i], indices[i + 1], indices[i + 2]});
            if (k == 5) {
                QCOMPARE(held.count(filler), std::size_t(4999));
                QCOMPARE(held.count(atCentre), std::size_t(1));
                QCOMPARE(held.size(), std::size_t(5000));
            } else {
                QVERIFY2(held == expected.at(k), qPrintable(QString::number(k)));
            }
        }
        QCOMPARE(root.leafCount(), 8);
    }

    void buildsNumberTheirLeavesFromZero()
    {
        STerrainMesh mesh;
        buildSplitMesh(mesh);
        STerrainOctree root;
        buildOver(root, mesh.data());
        const int leaves = root.leafCount();
        QVERIFY(leaves > 1);
        QCOMPARE(leafNumbers(root), zeroTo(leaves));
        // Rebuilt without a clear() in between: the count must not add up over builds. The second
        // tree further down shows that numbering isn't shared between trees either.
        buildOver(root, mesh.data());
        QCOMPARE(root.leafCount(), leaves);
        QCOMPARE(leafNumbers(root), zeroTo(leaves));
        STerrainOctree other;
        buildOver(other, mesh.data());
        QCOMPARE(leafNumbers(other), zeroTo(leaves));
    }

    void rootCubeFromTheVertices()
    {
        // x and y reach 100.7 from the mean, z only 5: the truncated x
        // distance sets the edge.
        STerrainMeshData data;
        data.count = 1;
        data.entries.resize(1);
        data.entries[0].vertices = {{-100.7 + 3, -100.7 - 2, -5 + 1}, {100.7 + 3, 100.7 - 2, 5 + 1},
                                    {-100.7 + 3, 100.7 - 2, 0 + 1},   {100.7 + 3, -100.7 - 2, 0 + 1}};
        STerrainOctree root;
        root.computeBounds(data);
        // The x and y offsets cancel in pairs and the z offsets sum to zero, leaving the mean (3,
        // -2, 1), up to rounding.
        QVERIFY(std::abs(root.centre().x - 3) < 1e-9 && std::abs(root.centre().y + 2) < 1e-9 &&
                std::abs(root.centre().z - 1) < 1e-9);
        // 100.7 truncates to 100 and doubles to 200, not 201.4. Truncation also removes the
        // rounding error of the mean, so the edge can be compared exactly.
        QCOMPARE(root.edge(), 200.0);
    }

    // ---- GL ---------------------------------------------------------------------

    void drawsEveryLeafAndDeletesTheLists()
    {
        // Declared before the mesh and the tree, so it is destroyed after them.
        GLScope gl;
        if (!gl.start(64))
            KELIO_SKIP_WITHOUT_GL();
        STerrainMesh mesh;
        buildSplitMesh(mesh);
        STerrainOctree root;
        buildOver(root, mesh.data());
        QVERIFY(root.leafCount() > 1);
        // One unbroken run of names, one per leaf. It can only be reserved after the build, when
        // the leaf count is known.
        const GLuint base = glGenLists(root.leafCount());
        QVERIFY(base != 0);
        root.compile(mesh.data(), base);
        QCOMPARE(root.listBase(), base);
        std::vector<Leaf> leaves;
        collectLeaves(root, 0, leaves);
        for (const Leaf &leaf : leaves)
            QVERIFY(leaf.node->displayList() >= base && leaf.node->displayList() < base + GLuint(root.leafCount()));

        // Untextured, the mesh is white; every part of it must be there.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Brings 60 units to 1. The probes reach 0.8, which is 48 units and still on the mesh;
        // 0.95 is 57 units, beyond its edge, and must stay black.
        glScaled(1.0 / 60, 1.0 / 60, 1.0 / 60);
        gl.clear();
        root.draw();
        for (int a = -4; a <= 4; ++a)
            for (int b = -4; b <= 4; ++b)
                QVERIFY2(near(gl.at(a * 0.2, b * 0.2), Qt::white), describe(gl.at(a * 0.2, b * 0.2)).constData());
        QVERIFY(near(gl.at(0.95, 0.95), Qt::black));
        QCOMPARE(glGetError(), GLenum(GL_NO_ERROR));

        // Worked out before clear(), so the check doesn't rest on what leafCount() says of an
        // emptied tree.
        const GLuint last = base + GLuint(root.leafCount()) - 1;
        QVERIFY(glIsList(base) && glIsList(last));
        root.clear();
        QVERIFY(!glIsList(base));
        QVERIFY(!glIsList(last));
    }

    // The ground can be asked for, and the terrain built, while a buffer
    // object is bound: the lists must still read the mesh from memory, and
    // the caller keeps its bindings.
    void compilesFromMemoryWhateverBufferIsBound()
    {
        GLScope gl;
        if (!gl.start(64))
            KELIO_SKIP_WITHOUT_GL();
        QOpenGLFunctions *f = QOpenGLContext::currentContext()->functions();
        GLuint buffers[2] = {0, 0};
        f->glGenBuffers(2, buffers);
        // With a buffer bound, GL takes vertex and index pointers as offsets into it. These 16
        // bytes hold nothing of the mesh, so a compile that left them bound could not draw it.
        f->glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        f->glBufferData(GL_ARRAY_BUFFER, 16, nullptr, GL_STATIC_DRAW);
        f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        f->glBufferData(GL_ELEMENT_ARRAY_BUFFER, 16, nullptr, GL_STATIC_DRAW);
        STerrainMesh mesh;
        buildSplitMesh(mesh);
        STerrainOctree root;
        buildOver(root, mesh.data());
        root.compile(mesh.data(), glGenLists(root.leafCount()));
        GLint arrayBuffer = 0, elementBuffer = 0;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
        QCOMPARE(GLuint(arrayBuffer), buffers[0]);
        QCOMPARE(GLuint(elementBuffer), buffers[1]);
        // Unbound only after the bindings have been checked. Drawing needs no buffer, because a
        // display list takes in the vertex data when it is compiled.
        f->glBindBuffer(GL_ARRAY_BUFFER, 0);
        f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glScaled(1.0 / 60, 1.0 / 60, 1.0 / 60);
        gl.clear();
        root.draw();
        for (int a = -4; a <= 4; a += 2)
            for (int b = -4; b <= 4; b += 2)
                QVERIFY2(near(gl.at(a * 0.2, b * 0.2), Qt::white), describe(gl.at(a * 0.2, b * 0.2)).constData());
        root.clear();
        f->glDeleteBuffers(2, buffers);
    }

    void onlyLeafTakesTheFirstName()
    {
        GLScope gl;
        if (!gl.start(64))
            KELIO_SKIP_WITHOUT_GL();
        STerrainMesh mesh;
        QVERIFY(mesh.build(boxGrid(10, 10, -0.5, -0.5, 1.0, 1.0, [](int, int) { return 0; }), 3, false, 0, false, 0,
                           false));
        STerrainOctree root;
        buildOver(root, mesh.data());
        const GLuint base = glGenLists(1);
        root.compile(mesh.data(), base);
        // The only leaf has number 0, so its name is the base itself.
        QCOMPARE(root.displayList(), base);
        gl.clear();
        root.draw();
        QVERIFY(near(gl.centre(), Qt::white));
    }

    void detailTextureOnTheSecondUnit_data()
    {
        QTest::addColumn<bool>("detail");
        QTest::addColumn<bool>("extension");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("warnings");

        // The terrain picture is (200, 100, 50); the detail picture a
        // quarter grey, doubled by the combine scale: half the picture.
        QTest::newRow("flag off") << false << true << QColor(200, 100, 50) << 0;
        // 64 / 255 doubled is about 0.502, which turns (200, 100, 50) into roughly (100, 50, 25).
        QTest::newRow("flag on") << true << true << QColor(100, 50, 25) << 0;
        QTest::newRow("flag on, no multitexturing") << true << false << QColor(200, 100, 50) << 1;
        // The warning follows from the missing extension alone, so it is expected with the flag
        // off as well.
        QTest::newRow("flag off, no multitexturing") << false << false << QColor(200, 100, 50) << 1;
    }

    void detailTextureOnTheSecondUnit()
    {
        QFETCH(bool, detail);
        QFETCH(bool, extension);
        QFETCH(QColor, colour);
        QFETCH(int, warnings);
        GLScope gl;
        if (!gl.start(64))
            KELIO_SKIP_WITHOUT_GL();
        // The context must really have the extension; rows without it only pass false to
        // compileWith().
        QVERIFY(QOpenGLContext::currentContext()->hasExtension("GL_ARB_multitexture"));
        const QString picture = m_dir.filePath(QStringLiteral("picture.bmp"));
        const QString detailPicture = m_dir.filePath(QStringLiteral("detail.bmp"));
        // A single flat colour, so the rotated texture coordinates don't affect which colour is
        // read.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(qRgb(200, 100, 50));
        QVERIFY(image.save(picture));
        image.fill(qRgb(64, 64, 64));
        QVERIFY(image.save(detailPicture));

        STerrainMesh mesh;
        buildSplitMesh(mesh);
        mesh.setTextureAngle(30.0);
        mesh.setupTextures(picture);
        const STerrainMeshEntry &entry = mesh.data().entries.at(0);
        QVERIFY(entry.textured);
        QCOMPARE(entry.textureAngle, 30.0);
        QCOMPARE(entry.textureName, mesh.data().textures[0].textureName());
        STerrainOctree root;
        root.setDetailTexture(detail);
        // Loaded in every row, so the rows with the flag off show that a loaded detail picture
        // stays unused. Flag and picture are both set before the lists are compiled.
        QVERIFY(root.loadDetailTexture(detailPicture));
        buildOver(root, mesh.data());
        QVERIFY(root.leafCount() > 1);
        const GLuint base = glGenLists(root.leafCount());
        // The log carries over from earlier rows and tests; only messages past this mark belong to
        // the compile below.
        const qsizetype mark = errorLog().size();
        root.compileWith(mesh.data(), base, extension);
        const QStringList logged = errorLog().mid(mark);
        QCOMPARE(logged.size(), warnings);
        if (warnings)
            QCOMPARE(logged.front(), QStringLiteral("Multitexturing is currently not supported by your OpenGL "
                                                    "version. Updating the drivers for your graphics card may fix "
                                                    "this issue."));

        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glScaled(1.0 / 60, 1.0 / 60, 1.0 / 60);
        gl.clear();
        root.draw();
        QVERIFY2(near(gl.centre(), colour), describe(gl.centre()).constData());
        QVERIFY2(near(gl.at(0.5, -0.5), colour), describe(gl.at(0.5, -0.5)).constData());
        // Whatever the list did on the second unit, it leaves it off.
        QOpenGLFunctions_2_1 *f = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(
            QOpenGLContext::currentContext());
        // get() returns null if the context can't offer these functions, and they must be
        // initialised before the first call through f.
        QVERIFY(f && f->initializeOpenGLFunctions());
        // glIsEnabled() answers for the active unit, so the second is selected for the question
        // and the first restored afterwards.
        f->glActiveTexture(GL_TEXTURE1);
        QVERIFY(!glIsEnabled(GL_TEXTURE_2D));
        f->glActiveTexture(GL_TEXTURE0);
        QCOMPARE(glGetError(), GLenum(GL_NO_ERROR));
        root.clear();
    }
};

QTEST_MAIN(TestTerrainOctree)
#include "tst_terrainoctree.moc"
