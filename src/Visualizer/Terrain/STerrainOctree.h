#pragma once

#include "Visualizer/Elements/SVector3.h"
#include "Visualizer/Scene/STexture.h"

#include <array>
#include <memory>
#include <vector>

struct STerrainMeshData;

// Splits a terrain mesh into cubes of at most kMaxTriangles triangles (or
// kMaxDepth levels) and compiles one GL display list per leaf, so the 3D
// view replays lists instead of sending the mesh every repaint. A triangle
// that straddles a dividing plane lives in every child it touches. The root
// holds the detail texture and the block of list names of its build.
class STerrainOctree
{
public:
    static constexpr int kMaxTriangles = 5000;
    static constexpr int kMaxDepth = 5;

    STerrainOctree();
    ~STerrainOctree();
    STerrainOctree(const STerrainOctree &) = delete;
    STerrainOctree &operator=(const STerrainOctree &) = delete;

    void setDetailTexture(bool on) { m_detail = on; }
    bool detailTexture() const { return m_detail; }
    // Needs a GL context; false when the picture cannot be loaded.
    bool loadDetailTexture(const QString &fileName);

    // Centre: the mean vertex; edge: twice the largest distance of a vertex
    // from it along any axis (each distance truncated to whole units).
    void computeBounds(const STerrainMeshData &data);
    static int triangleCount(const STerrainMeshData &data);
    // Builds the tree over the data's entries in use. Leaves are numbered
    // from 0 in each build; leafCount() says how many names compile needs.
    void build(const STerrainMeshData &data, int triangleCount, const SVector3 &centre, double edge);
    // Compiles each leaf into list base + its number. Needs the GL context
    // that will draw; the multitexturing warning is logged once per call.
    void compile(const STerrainMeshData &data, unsigned int base);
    void draw() const;
    // Deletes the children, the leaves' data and display lists (a GL
    // context of the share group must be current for the lists).
    void clear();

    bool isSubdivided() const { return m_subdivided; }
    const STerrainOctree *child(int k) const { return m_children[std::size_t(k)].get(); }
    double edge() const { return m_edge; }
    SVector3 centre() const { return m_centre; }
    // Root: leaves made by the last build; the block base after compile.
    int leafCount() const { return m_leafCount; }
    unsigned int listBase() const { return m_listBase; }
    // Leaf: its number in the build, then its list name after compile.
    unsigned int displayList() const { return m_displayList; }
    // Leaf: per mesh entry, three vertex indices per triangle in this leaf.
    const std::vector<std::vector<unsigned int>> &leafIndices() const { return m_leafIndices; }
    // Leaf: the mesh entries with triangles here, each once.
    const std::vector<int> &entryList() const { return m_entries; }

    // The child centre of octant k (offsets of a quarter of the edge).
    static SVector3 childCentre(const SVector3 &centre, double edge, int k);

private:
    friend class TestTerrainOctree;
    struct BuildState;
    struct CompileState;
    void buildNode(const STerrainMeshData &data, const std::vector<std::vector<int>> &triangles, int count,
                   const SVector3 &centre, double edge, BuildState &state);
    // compile() with the extension test given, so a test can take it away.
    void compileWith(const STerrainMeshData &data, unsigned int base, bool multitextureExtension);
    void compileNode(const STerrainMeshData &data, unsigned int base, CompileState &state, const STerrainOctree &root);
    void clearNode();

    bool m_subdivided = false;
    double m_edge = 0.0;
    SVector3 m_centre;
    bool m_detail = false;
    STexture m_detailTexture;
    bool m_isLeaf = false;
    std::vector<std::vector<unsigned int>> m_leafIndices;
    std::vector<int> m_entries;
    int m_leafNumber = 0;
    unsigned int m_displayList = 0;
    bool m_compiled = false;
    int m_leafCount = 0;
    unsigned int m_listBase = 0;
    std::array<std::unique_ptr<STerrainOctree>, 8> m_children;
};
