/*
 * Sorts a mesh's triangles into a tree of octants and turns each leaf into an OpenGL display list.
 * build hands triangle numbers down through buildNode until a node is small or deep enough to be a
 * leaf, which keeps vertex indices but no vertices. compile therefore needs the same mesh data,
 * and a current context, to record the lists, and draw then replays them. The calls go in that
 * order, and texture names and angles must be set in the mesh before compile, because they are
 * recorded into the lists. One state object per build or compile is passed by reference through
 * the recursion.
 */
#include "Visualizer/Terrain/STerrainOctree.h"

#include "Visualizer/Terrain/STerrainFile.h"
#include "Visualizer/Terrain/STerrainMesh.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLVersionFunctionsFactory>

#include <algorithm>
#include <cmath>

// Numbering of leaves and the depth reached belong to one build, so two
// terrains (or two builds of one) never share a counter.
struct STerrainOctree::BuildState
{
    // Doubles as the number of the next leaf, so leaves are numbered from 0 without gaps in the
    // order they are reached.
    int leafCount = 0;
    // Level of the node being built, 0 at the root. buildNode raises it around each child and
    // lowers it again, so siblings see the same value.
    int depth = 0;
};

struct STerrainOctree::CompileState
{
    // Null when the context offers no 2.1 entry points; their calls are
    // then skipped.
    QOpenGLFunctions_2_1 *gl = nullptr;
    // True only when the extension is reported and the entry points were obtained, so code under
    // it may use gl without a null check.
    bool multitexture = false;
    // The missing-extension warning, still to be logged for this compile.
    bool warn = false;
};

namespace {

// Octant membership of one vertex as a bit per child. A vertex on a
// dividing plane belongs to both sides.
unsigned octreeVertexOctants(const SVector3 &p, const SVector3 &c)
{
    // Bit k stands for child k and must match row k of kSigns in childCentre. A vertex with x
    // equal to the centre's, north of it and above it, gets bits 0 and 3, so the mask is 9; one
    // exactly at the centre gets all eight, 255. A NaN coordinate fails both comparisons of its
    // axis and leaves the mask 0.
    unsigned mask = 0;
    const bool west = p.x <= c.x;
    const bool east = p.x >= c.x;
    const bool north = p.y >= c.y;
    const bool south = p.y <= c.y;
    const bool up = p.z >= c.z;
    const bool down = p.z <= c.z;
    if (west && north)
        mask |= (up ? 1u << 0 : 0u) | (down ? 1u << 1 : 0u);
    if (east && north)
        mask |= (down ? 1u << 2 : 0u) | (up ? 1u << 3 : 0u);
    if (west && south)
        mask |= (up ? 1u << 4 : 0u) | (down ? 1u << 5 : 0u);
    if (east && south)
        mask |= (down ? 1u << 6 : 0u) | (up ? 1u << 7 : 0u);
    return mask;
}

// The entries in use, never more than the list holds.
int octreeEntriesInUse(const STerrainMeshData &data)
{
    // A negative count gives 0, and a count of 3 over 2 stored entries gives 2.
    return std::clamp(data.count, 0, int(data.entries.size()));
}

// An index outside the vertex array yields the origin, the same fallback STerrainMesh::groundPoint
// uses. The origin is static because a reference to it is returned.
const SVector3 &octreeVertex(const STerrainMeshEntry &entry, int index)
{
    static const SVector3 origin;
    return index >= 0 && std::size_t(index) < entry.vertices.size() ? entry.vertices[std::size_t(index)] : origin;
}

} // namespace

STerrainOctree::STerrainOctree() = default;

STerrainOctree::~STerrainOctree()
{
    clear();
}

bool STerrainOctree::loadDetailTexture(const QString &fileName)
{
    // compileNode takes the detail texture from the node compile was called on, so only the root
    // needs it. Its name is recorded in the lists, so a texture loaded under another name shows
    // only after a new compile.
    return m_detailTexture.load(fileName);
}

// Sets the centre to the mean of all stored vertices, not the middle of their box, and the edge to
// twice the largest offset from it along any axis. Without vertices both become zero.
void STerrainOctree::computeBounds(const STerrainMeshData &data)
{
    const int used = octreeEntriesInUse(data);
    SVector3 sum;
    double count = 0.0;
    for (int e = 0; e < used; ++e) {
        for (const SVector3 &v : data.entries[std::size_t(e)].vertices) {
            sum = sum + v;
            count += 1.0;
        }
    }
    m_centre = count > 0.0 ? sum / count : SVector3();
    double widest = 0.0;
    for (int e = 0; e < used; ++e) {
        for (const SVector3 &v : data.entries[std::size_t(e)].vertices) {
            // Offsets are cut to whole units: a largest offset of 12.7 counts as 12 and gives an
            // edge of 24. A vertex just outside that cube is still sorted, since octants are told
            // apart by the centre alone.
            widest = std::max({widest, std::trunc(std::abs(v.x - m_centre.x)), std::trunc(std::abs(v.y - m_centre.y)),
                               std::trunc(std::abs(v.z - m_centre.z))});
        }
    }
    m_edge = 2.0 * widest;
}

// Adds up the counts the entries state, which for a built mesh include the spare zero records
// after the written triangles.
int STerrainOctree::triangleCount(const STerrainMeshData &data)
{
    int total = 0;
    for (int e = 0; e < octreeEntriesInUse(data); ++e)
        total += data.entries[std::size_t(e)].triangleCount;
    return total;
}

SVector3 STerrainOctree::childCentre(const SVector3 &centre, double edge, int k)
{
    // Signs of the x, y and z offsets of each octant.
    static constexpr int kSigns[8][3] = {{-1, 1, 1},  {-1, 1, -1},  {1, 1, -1},  {1, 1, 1},
                                         {-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}};
    // A child's centre lies a quarter edge from its parent's on each axis. With centre 0 and edge
    // 24, child 0 is centred at (-6, 6, 6) and, with its edge of 12, reaches from -12 to 0 in x.
    const double q = edge / 4.0;
    const int *sign = kSigns[k & 7];
    return {centre.x + sign[0] * q, centre.y + sign[1] * q, centre.z + sign[2] * q};
}

void STerrainOctree::build(const STerrainMeshData &data, int triangleCount, const SVector3 &centre, double edge)
{
    // Drops the previous tree but, unlike clear, keeps the detail texture. m_centre and m_edge
    // also survive, so bounds computed beforehand are not lost.
    clearNode();
    std::vector<std::vector<int>> all(std::size_t(octreeEntriesInUse(data)));
    for (int e = 0; e < int(all.size()); ++e) {
        // The stated count is capped by the records present, so no triangle number in the lists
        // can run past the array.
        const int count = std::min(data.entries[std::size_t(e)].triangleCount,
                                   int(data.entries[std::size_t(e)].triangles.size()));
        std::vector<int> &list = all[std::size_t(e)];
        list.resize(std::size_t(std::max(count, 0)));
        for (int t = 0; t < count; ++t)
            list[std::size_t(t)] = t;
    }
    BuildState state;
    buildNode(data, all, triangleCount, centre, edge, state);
    // Only the node build is called on learns the total; buildNode does not set it on the
    // children.
    m_leafCount = state.leafCount;
}

// The outer index of triangles is the entry number, the inner lists hold triangle numbers within
// that entry. count is the total over all entries and alone decides, with the depth, whether the
// node is split.
void STerrainOctree::buildNode(const STerrainMeshData &data, const std::vector<std::vector<int>> &triangles,
                               int count, const SVector3 &centre, double edge, BuildState &state)
{
    m_centre = centre;
    m_edge = edge;
    const std::size_t entries = triangles.size();

    // The depth limit guarantees an end: triangles that share a vertex all follow it into the same
    // child, so splitting may never separate them. A leaf at kMaxDepth can therefore hold more
    // than kMaxTriangles.
    if (count > kMaxTriangles && state.depth < kMaxDepth) {
        m_subdivided = true;
        // One pass sorts every triangle into each octant one of its
        // vertices touches; the mask keeps it once per child.
        std::array<std::vector<std::vector<int>>, 8> members;
        for (auto &child : members)
            child.resize(entries);
        std::array<int, 8> totals{};
        for (std::size_t e = 0; e < entries; ++e) {
            const STerrainMeshEntry &entry = data.entries[e];
            for (const int t : triangles[e]) {
                const STerrainTriangle &tri = entry.triangles[std::size_t(t)];
                // The masks of the three corners are combined, so a triangle with corners in
                // octants 0 and 3 gets 1 | 8 = 9 and is listed in both children. The children's
                // totals can thus add up to more than count.
                const unsigned mask = octreeVertexOctants(octreeVertex(entry, tri.v[0]), centre) |
                                      octreeVertexOctants(octreeVertex(entry, tri.v[1]), centre) |
                                      octreeVertexOctants(octreeVertex(entry, tri.v[2]), centre);
                for (int k = 0; k < 8; ++k) {
                    if (mask & (1u << k)) {
                        members[std::size_t(k)][e].push_back(t);
                        ++totals[std::size_t(k)];
                    }
                }
            }
        }
        for (int k = 0; k < 8; ++k) {
            // An empty octant gets no child, so its pointer stays null and every walk over
            // m_children has to test for that.
            if (totals[std::size_t(k)] == 0)
                continue;
            auto child = std::make_unique<STerrainOctree>();
            ++state.depth;
            child->buildNode(data, members[std::size_t(k)], totals[std::size_t(k)], childCentre(centre, edge, k),
                             edge / 2.0, state);
            --state.depth;
            m_children[std::size_t(k)] = std::move(child);
            // The child holds its own indices now.
            members[std::size_t(k)] = {};
        }
        return;
    }

    m_subdivided = false;
    m_isLeaf = true;
    // Sized for every entry, so the entry number indexes it directly; m_entries lists just the
    // entries that have triangles here.
    m_leafIndices.assign(entries, {});
    for (std::size_t e = 0; e < entries; ++e) {
        if (triangles[e].empty())
            continue;
        if (std::find(m_entries.begin(), m_entries.end(), int(e)) == m_entries.end())
            m_entries.push_back(int(e));
        const STerrainMeshEntry &entry = data.entries[e];
        std::vector<unsigned int> &indices = m_leafIndices[e];
        indices.reserve(3 * triangles[e].size());
        for (const int t : triangles[e]) {
            const STerrainTriangle &tri = entry.triangles[std::size_t(t)];
            indices.insert(indices.end(), {unsigned(tri.v[0]), unsigned(tri.v[1]), unsigned(tri.v[2])});
        }
    }
    // With base 100 and three leaves, the lists become 100, 101 and 102, so the caller's range
    // must cover one name per leaf from base on.
    m_leafNumber = state.leafCount;
    // Only a placeholder: compileNode puts the real list name here, and until then m_compiled
    // keeps it from being called or deleted.
    m_displayList = unsigned(m_leafNumber);
    ++state.leafCount;
}

void STerrainOctree::compile(const STerrainMeshData &data, unsigned int base)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context)
        return;
    // The extension check is separate from the work, so compileWith can be told either answer.
    compileWith(data, base, context->hasExtension(QByteArrayLiteral("GL_ARB_multitexture")));
}

void STerrainOctree::compileWith(const STerrainMeshData &data, unsigned int base, bool multitextureExtension)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context)
        return;
    QOpenGLFunctions_2_1 *gl = nullptr;
    // An OpenGL ES context has no 2.1 function set to ask for, so gl stays null there and the
    // lists are built with the plain calls alone.
    if (!context->isOpenGLES()) {
        gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(context);
        if (gl && !gl->initializeOpenGLFunctions())
            gl = nullptr;
    }
    CompileState state;
    state.gl = gl;
    // Units are switched through the entry points; without them a second
    // unit cannot be addressed at all.
    state.multitexture = multitextureExtension && gl;
    // Follows the extension only. Missing entry points also turn the detail texture off, but log
    // nothing.
    state.warn = !multitextureExtension;
    m_listBase = base;
    // The lists read the mesh from client memory. A buffer object the
    // context still has bound (the ground can be asked for, and so built,
    // outside a paint) would make the array pointers offsets into it.
    GLint arrayBuffer = 0, elementBuffer = 0;
    // The bindings are remembered here and put back after the walk, so the caller's buffer state
    // is unchanged.
    if (gl) {
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    // The root is passed along because m_detail and the detail texture are read from it, not from
    // the leaves.
    compileNode(data, base, state, *this);
    if (gl) {
        gl->glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(elementBuffer));
    }
}

void STerrainOctree::compileNode(const STerrainMeshData &data, unsigned int base, CompileState &state,
                                 const STerrainOctree &root)
{
    if (m_subdivided) {
        for (const auto &child : m_children)
            if (child)
                child->compileNode(data, base, state, root);
        return;
    }
    if (!m_isLeaf)
        return;

    QOpenGLFunctions_2_1 *gl = state.gl;
    const bool detail = state.multitexture && root.m_detail;
    // A new base gives the leaf another list name, so the list from the previous compile is
    // deleted under its old one.
    if (m_compiled)
        glDeleteLists(m_displayList, 1);
    const unsigned int list = base + unsigned(m_leafNumber);
    // GL_COMPILE records without drawing. Client array calls are not recorded but take effect at
    // once, which is why the pointers can be set between glNewList and glEndList.
    glNewList(list, GL_COMPILE);
    for (const int d : m_entries) {
        // Skips entries the mesh no longer has in use. The indices count within their own entry's
        // vertices, so data has to be the mesh the tree was built from.
        if (d >= octreeEntriesInUse(data) || std::size_t(d) >= m_leafIndices.size())
            continue;
        const STerrainMeshEntry &entry = data.entries[std::size_t(d)];
        const std::vector<unsigned int> &indices = m_leafIndices[std::size_t(d)];

        glEnable(GL_TEXTURE_2D);
        // White leaves the texture's own colours unchanged where the texture modulates the current
        // colour.
        glColor3ub(255, 255, 255);
        bool texCoordArrays = false;
        if (!entry.texCoords.empty()) {
            if (gl)
                gl->glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, entry.textureName);
            glEnable(GL_TEXTURE_2D);
            glMatrixMode(GL_TEXTURE);
            glLoadIdentity();
            glRotated(entry.textureAngle, 0.0, 0.0, 1.0);
            glMatrixMode(GL_MODELVIEW);
            if (detail) {
                gl->glActiveTexture(GL_TEXTURE1);
                glEnable(GL_TEXTURE_2D);
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
                // Doubling makes up for the darkening of a multiplied detail texture: under the
                // default modulate combine, a texel of 0.5 gives 0.5 x 2 = 1 and leaves the ground
                // colour as it was.
                glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 2);
                glBindTexture(GL_TEXTURE_2D, root.m_detailTexture.textureName());
                glMatrixMode(GL_TEXTURE);
                glLoadIdentity();
                glRotated(entry.textureAngle, 0.0, 0.0, 1.0);
                // The last matrix call acts on the coordinates first, so they are scaled and then
                // rotated: 0.25 becomes 2.0, and the detail runs through eight texture widths
                // where the ground texture runs through one.
                glScaled(8.0, 8.0, 1.0);
                glMatrixMode(GL_MODELVIEW);
            } else if (state.warn) {
                // The state is shared by all leaves, so clearing the flag limits the warning to
                // one per compile, however many leaves there are.
                state.warn = false;
                terrainLogWarning(QStringLiteral("Multitexturing is currently not supported by your OpenGL version. "
                                                 "Updating the drivers for your graphics card may fix this issue."));
            }
            if (gl)
                gl->glClientActiveTexture(GL_TEXTURE0);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_DOUBLE, 0, entry.texCoords.data());
            if (gl) {
                // Each unit has its own coordinate array. Unit 1 reads the same coordinates as
                // unit 0 when detail is on, and otherwise is switched off in case it was left
                // enabled, as the draw would read it too.
                gl->glClientActiveTexture(GL_TEXTURE1);
                if (detail) {
                    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                    glTexCoordPointer(2, GL_DOUBLE, 0, entry.texCoords.data());
                } else {
                    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
                }
                gl->glClientActiveTexture(GL_TEXTURE0);
            }
            texCoordArrays = true;
        }
        // Without the entry point the array would be read from wherever
        // its pointer last pointed, so it stays off.
        const bool fogArray = !entry.fogCoords.empty() && gl;
        if (fogArray) {
            glEnableClientState(GL_FOG_COORD_ARRAY);
            gl->glFogCoordPointer(GL_DOUBLE, 0, entry.fogCoords.data());
        } else {
            glDisableClientState(GL_FOG_COORD_ARRAY);
        }
        const bool vertexArray = !entry.vertices.empty();
        if (vertexArray) {
            glEnableClientState(GL_VERTEX_ARRAY);
            glVertexPointer(3, GL_DOUBLE, 0, entry.vertices.data());
        }
        // The vertices are read from the mesh and copied into the list during this call, so the
        // arrays must be alive now but are not needed by draw.
        if (vertexArray && !indices.empty())
            glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, indices.data());

        if (detail) {
            gl->glActiveTexture(GL_TEXTURE1);
            glDisable(GL_TEXTURE_2D);
        }
        if (gl) {
            // The matrix reset and the disable below act on the active unit, so unit 0 is selected
            // again first.
            gl->glActiveTexture(GL_TEXTURE0);
            gl->glClientActiveTexture(GL_TEXTURE0);
        }
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glDisable(GL_TEXTURE_2D);

        // Client arrays are not part of the list: left on, they would point
        // later draws of this context at the mesh's arrays, which the next
        // build frees.
        if (vertexArray)
            glDisableClientState(GL_VERTEX_ARRAY);
        if (fogArray)
            glDisableClientState(GL_FOG_COORD_ARRAY);
        if (texCoordArrays) {
            // Unit 1's array was enabled only with detail, so it is turned off under the same
            // condition before unit 0's.
            if (detail) {
                gl->glClientActiveTexture(GL_TEXTURE1);
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
                gl->glClientActiveTexture(GL_TEXTURE0);
            }
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    glEndList();
    // Stored for draw, for clearNode and for the delete at the start of the next compile.
    m_displayList = list;
    m_compiled = true;
}

// Walks the tree to its leaves and draws nothing for a leaf not yet compiled. There is no
// visibility test, and a triangle shared by several leaves is drawn once for each.
void STerrainOctree::draw() const
{
    if (m_subdivided) {
        for (const auto &child : m_children)
            if (child)
                child->draw();
        return;
    }
    if (m_compiled)
        glCallList(m_displayList);
}

void STerrainOctree::clear()
{
    // The destructor comes through here as well, so destroying a node also deletes its list and
    // releases its texture.
    clearNode();
    m_detailTexture.release();
}

void STerrainOctree::clearNode()
{
    // Deleting a list needs a current context, so the tree should be cleared or destroyed while
    // its own context is current.
    if (m_compiled && QOpenGLContext::currentContext())
        glDeleteLists(m_displayList, 1);
    m_compiled = false;
    for (auto &child : m_children)
        child.reset();
    m_leafIndices.clear();
    m_leafIndices.shrink_to_fit();
    m_entries.clear();
    m_subdivided = false;
    m_isLeaf = false;
    m_leafNumber = 0;
    m_displayList = 0;
    m_leafCount = 0;
    m_listBase = 0;
}
