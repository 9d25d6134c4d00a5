// The tree-cull action: converts a static scene graph into a culling tree.
//
// Apply walks the graph and gathers every triangle of every shape in world
// space (the geometry extraction streams each shape's vertices into this
// action). BuildTree then makes a loose kd-tree over the triangles (a child
// box may grow to take a triangle crossing the split plane; what neither
// child can take stays with the node), rebuilds the triangles of each node
// as welded shapes, one group per shader, and stores the tree as the
// XTreeCullNode "Core" of a new XGroup named "KD_Root_" + the source root's
// name whose children are those shapes, node after node. With replace
// source set, the source shapes are emptied and pruned and the new group is
// hung under the source root.
//
//     XTreeCullAction* p = XTreeCullAction::Create();
//     p->SetMaxLeafTriangles(128);
//     p->Apply(pLevelRoot);
//     XContainer* pResult = p->BuildTree(); // held by the action
//
// Node indices and per-node shape counts are stored in 16 bits: a tree
// stops splitting (its nodes stay leaves) once another split would pass
// 65535 nodes, and a node keeps at most 65535 shapes.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "aux/XMeshBuilder.h"
#include "xctr/XAction.h"

class XGroup;
class XShape;
class XTreeCullNode;

inline constexpr GUID CLSID_XTreeCullAction = {0x7A3D91C4, 0x5E28, 0x4B17, {0x9F, 0x60, 0xC2, 0x18, 0xA7, 0x4E, 0x0B, 0x93}};
inline constexpr GUID IID_IXTreeCullAction = {0x1D84E6B2, 0xA047, 0x4C3F, {0xB5, 0x9A, 0x26, 0xF1, 0x7C, 0x83, 0xD0, 0x5E}};

class IXTreeCullAction : public IXAction
{
public:
    // A node of more triangles than this must be split.
    virtual HRESULT SetMaxLeafTriangles(uint32_t nCount) = 0;
    // The largest relative growth of a child box taking a crossing triangle.
    virtual HRESULT SetStraddleGrowth(float fGrowth) = 0;
    // Factors of the split cost found on x, y and z.
    virtual HRESULT SetAxisCostWeights(float x, float y, float z) = 0;
    // A node longer on an axis than this multiple of the mean of its other
    // two extents is halved on that axis.
    virtual HRESULT SetElongationRatios(float x, float y, float z) = 0;
    // Kept for empty-space cuts, which the build never commits.
    virtual HRESULT SetEmptySpaceRatio(float fRatio) = 0;
    // Non-zero: convert the source graph in place.
    virtual HRESULT SetReplaceSource(uint32_t bReplace) = 0;
    // Builds the tree from what Apply gathered: the new group, or with
    // replace source the source root. No reference added.
    virtual XContainer* BuildTree() = 0;
};
QOR_DECLARE_IID(IXTreeCullAction, IID_IXTreeCullAction);

class XTreeCullAction : public QorActionImpl<IXTreeCullAction>, public IXGeometryInputStream
{
    QOR_DECLARE_CLASS_KIND(XTreeCullAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XTreeCullAction)
        QOR_INTERFACE_ENTRY(IXTreeCullAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
        QOR_INTERFACE_ENTRY(IXGeometryInputStream)
    QOR_END_INTERFACE_MAP()

public:
    // The most nodes a tree and shapes a node can have (16-bit fields).
    static constexpr uint32_t kMaxNodes = 65535;
    static constexpr uint32_t kMaxNodeShapes = 65535;
    // Node kinds: split on x, y, z; not split yet; leaf.
    static constexpr uint32_t kUnsplit = 3, kLeaf = 4;

    XTreeCullAction();
    ~XTreeCullAction() override;

    // A new action made through the central registry (one reference), or
    // null.
    static XTreeCullAction* Create();

    HRESULT Begin(XContainer* pRoot) override;
    HRESULT SetMaxLeafTriangles(uint32_t nCount) override;
    HRESULT SetStraddleGrowth(float fGrowth) override;
    HRESULT SetAxisCostWeights(float x, float y, float z) override;
    HRESULT SetElongationRatios(float x, float y, float z) override;
    HRESULT SetEmptySpaceRatio(float fRatio) override;
    HRESULT SetReplaceSource(uint32_t bReplace) override;
    XContainer* BuildTree() override;

    // IXGeometryInputStream: the triangles of the shape being visited.
    HRESULT BeginStream(uint32_t) override { return S_OK; }
    HRESULT DeclareAttribute(uint32_t uKind, uint32_t uFormat, uint32_t uCount) override;
    HRESULT BeginPrimitives(uint32_t) override;
    HRESULT EndPrimitives() override { return S_OK; }
    HRESULT SetAttribute(uint32_t uKind, uint32_t uFormat, const float* pValues) override;
    HRESULT EmitVertex() override;

    // For the methods: the visit of a shape and of a matrix core.
    HRESULT VisitShape(XShape* pShape);
    HRESULT VisitMatrix(const float* pMatrix12);
    bool ReplacesSource() const { return m_bReplaceSource != 0; }

    uint32_t GetTriangleCount() const { return static_cast<uint32_t>(m_Triangles.size()); }

private:
    using Key = std::pair<uint32_t, uint32_t>; // kind, format
    struct Attribute
    {
        uint32_t nSize = 0;
        std::vector<float> Data;
    };
    struct ShapeRecord
    {
        XShape* pShape = nullptr;     // held in m_SourceShapes
        XContainer* pShader = nullptr; // one reference held
        uint32_t uFlags = 0;
        std::set<Key> Supplied;
    };
    struct Triangle
    {
        uint32_t aVertex[3];
        float Min[3], Max[3];
        float fArea;
        uint32_t nShape;
    };
    struct Node
    {
        float Min[3], Max[3];
        uint32_t uKind = kUnsplit;
        float fSplit = 0.0f;
        int32_t nFirstChild = -1, nSecondChild = -1;
        std::vector<uint32_t> Triangles;
        uint32_t nOutput = 0;
        uint32_t nFirstShape = 0;
        std::vector<XShape*> Shapes; // one reference each
    };

    // A triangle's key on one axis with its area and number; equal keys
    // sort by number, which is also their order in every node's list.
    struct SortKey
    {
        float fKey;
        float fArea;
        uint32_t nTriangle;
        bool operator<(const SortKey& o) const { return fKey < o.fKey || (fKey == o.fKey && nTriangle < o.nTriangle); }
    };
    // A node's triangles sorted by minimum and by maximum on x, y and z
    // (list 2a by minimum, 2a + 1 by maximum), sorted once at the root and
    // filtered down to the children, while the node waits to be split.
    using SortedLists = std::array<std::vector<SortKey>, 6>;

    void BuildNodes();
    bool ChooseSplit(const Node& node, const SortedLists& sorted, uint32_t* puAxis, float* pfSplit);
    double SweepAxis(const Node& node, const SortedLists& sorted, uint32_t uAxis, float* pfSplit);
    bool SplitNode(uint32_t nNode);
    void RebuildShapes(Node& node, IXMeshBuilder* pBuilder);
    void StoreTree(XTreeCullNode* pTree);
    void ReleaseNodes();
    void ReleaseResults();
    float Corner(const Triangle& t, uint32_t c, uint32_t a) const;

    // Settings.
    uint32_t m_nMaxLeafTriangles = 256;
    float m_fStraddleGrowth = 0.2f;
    float m_afAxisWeights[3] = {1.0f, 1.0f, 1.0f};
    float m_afElongation[3] = {4.0f, 4.0f, 4.0f};
    float m_fEmptySpaceRatio = 0.5f;
    uint32_t m_bReplaceSource = 1;

    // Traversal state: the current transform (three axis rows and the
    // translation, row vectors) and the inverse transpose of its axes.
    float m_aTransform[12];
    float m_aNormal[9];
    XContainer* m_pSourceRoot = nullptr;
    std::vector<XShape*> m_SourceShapes;

    // Gathered geometry.
    std::map<Key, Attribute> m_Attributes;
    uint32_t m_nVertices = 0;
    uint32_t m_nCorner = 0;
    uint32_t m_aPending[3] = {0, 0, 0};
    std::vector<ShapeRecord> m_ShapeRecords;
    std::vector<Triangle> m_Triangles;
    float m_SceneMin[3], m_SceneMax[3];

    std::vector<Node> m_Nodes;
    std::vector<std::unique_ptr<SortedLists>> m_Sorted;
    // Where the split of a node sends each triangle (scratch).
    std::vector<uint8_t> m_Side;
    // The world positions while the tree is built (three floats a vertex).
    const float* m_pPositions = nullptr;
    XTreeCullNode* m_pTree = nullptr;
    XGroup* m_pGroup = nullptr;

};
