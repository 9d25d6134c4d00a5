// The ray trace action: ray queries against the triangles of a scene graph.
//
// Apply collects every triangle of the graph, in the root's space, through
// the geometry extraction (this action is its triangle callback); queries
// then walk a kd-tree over those triangles that is split lazily, node by
// node, as rays reach it.
//
//     XRayTraceAction* pTrace = XRayTraceAction::Create();
//     pTrace->Apply(pRoot);
//     XShape* pShape = nullptr;
//     if (pTrace->RayTrace(origin, direction, 0.001f, 1e20f, &pShape, nullptr))
//         Use(pShape);
//     pTrace->Release();
//
// A query reports the first hit of its traversal, not necessarily the
// nearest along the ray: at a split the child on the ray's near side is
// searched first, and a hit there ends the query even when a triangle the
// other child also holds would be nearer. The visibility generator's
// results depend on this order, so it is kept.
#pragma once

#include <cstdint>
#include <vector>

#include "aux/IXGeometryCallback.h"
#include "xctr/XAction.h"
#include "xmath/XVector3.h"

inline constexpr GUID CLSID_XRayTraceAction = {0x3F1731C0, 0xDCC7, 0x4166, {0xA4, 0x14, 0x44, 0x75, 0xBC, 0xBB, 0xA5, 0xDC}};
inline constexpr GUID IID_IXRayTraceAction = {0x6B0D2F47, 0x1C8E, 0x4A39, {0x9E, 0x52, 0x7F, 0x31, 0xA4, 0x0C, 0xD8, 0x26}};

class IXRayTraceAction : public IXAction
{
public:
    // Which faces a ray can hit (the k* constants of XRayTraceAction).
    virtual HRESULT SetSideMode(int32_t nMode) = 0;
    // True on a hit between near and far. The shape and the hit point
    // (origin + direction x distance) go where their places are given.
    virtual bool RayTrace(const XVector3f& origin, const XVector3f& direction, float fNear, float fFar,
                          XShape** ppShape, XVector3f* pHitPoint) = 0;
};
QOR_DECLARE_IID(IXRayTraceAction, IID_IXRayTraceAction);

class XRayTraceAction : public QorActionImpl<IXRayTraceAction>, public IXGeometryCallback
{
    QOR_DECLARE_CLASS_KIND(XRayTraceAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XRayTraceAction)
        QOR_INTERFACE_ENTRY(IXRayTraceAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    // Side modes: front faces only; both sides; both sides, the query
    // succeeding only when the face it reports is a front face.
    static constexpr int32_t kFrontOnly = 0, kBothSides = 1, kFrontOfNearest = 2;
    // A node of at most this many triangles is never split.
    static constexpr uint32_t kLeafTriangles = 10;
    // A split must leave more than this many triangles on each side.
    static constexpr uint32_t kMinSideTriangles = 4;

    // A new action made through the central registry (one reference), or
    // null.
    static XRayTraceAction* Create();

    // Collects the graph's triangles and starts a new tree over them; the
    // extraction's failure is returned unchanged. Does not dispatch.
    HRESULT Apply(XContainer* pRoot) override;
    HRESULT SetSideMode(int32_t nMode) override;
    bool RayTrace(const XVector3f& origin, const XVector3f& direction, float fNear, float fFar, XShape** ppShape,
                  XVector3f* pHitPoint) override;

    // IXGeometryCallback: the extraction reports the shape, then its
    // triangles. AddTriangle may also be called directly, followed by
    // StartTree, to trace triangles that no scene holds.
    HRESULT SetShape(XShape* pShape) override
    {
        m_pShape = pShape;
        return S_OK;
    }
    HRESULT SetShader(XContainer*) override { return S_OK; }
    HRESULT AddTriangle(const float* pA, const float* pB, const float* pC) override;

    // Drops the tree and makes a root node, not yet examined, over every
    // triangle collected so far.
    void StartTree();
    void ClearTriangles();
    uint32_t GetTriangleCount() const { return static_cast<uint32_t>(m_Triangles.size()); }
    uint32_t GetNodeCount() const { return static_cast<uint32_t>(m_Nodes.size()); }

    // Node kinds: split along x, y, z; not yet examined; leaf.
    static constexpr uint32_t kUnexamined = 3, kLeaf = 4;

    struct Triangle
    {
        float A[3];
        float E[3], F[3];     // B - A and C - A
        float Min[3], Max[3];
        float fArea;          // half the length of (C - A) x (B - A)
        XShape* pShape;       // not counted: the graph outlives the queries
    };
    struct Node
    {
        float Min[3], Max[3];
        uint32_t uKind = kUnexamined;
        float fSplit = 0.0f;
        uint32_t nLower = 0, nUpper = 0;
        // A leaf's triangles: nCount leaf triangles from nFirst.
        uint32_t nFirst = 0, nCount = 0;
    };
    const Node& GetNode(uint32_t n) const { return m_Nodes[n]; }

private:
    void Examine(uint32_t nNode);
    void MakeLeaf(uint32_t nNode);
    // The best split of the node's triangles along one axis: its cost
    // (1e30 when none qualifies) and position.
    double SweepAxis(const std::vector<uint32_t>& triangles, uint32_t uAxis, float* pfSplit);

    std::vector<Triangle> m_Triangles;
    // Per triangle, the number of the last ray tested against it.
    std::vector<uint32_t> m_RayStamps;
    // What a leaf tests of each of its triangles, stored together so that
    // a query reads one leaf from one place.
    struct LeafTriangle
    {
        float A[3], E[3], F[3];
        float fArea;
        uint32_t nIndex;
    };
    std::vector<LeafTriangle> m_LeafTriangles;
    std::vector<Node> m_Nodes;
    // Per node, until it is examined, the triangles it holds (kept apart
    // from the nodes, which queries read, so that those stay small).
    std::vector<std::vector<uint32_t>> m_Unexamined;
    // A node to visit and the ray's distance interval through each of its
    // box's slabs.
    struct Visit
    {
        uint32_t nNode;
        float Enter[3], Exit[3];
    };
    std::vector<Visit> m_Stack;
    std::vector<uint32_t> m_SortScratch;
    XShape* m_pShape = nullptr;
    int32_t m_nSideMode = kBothSides;
    uint32_t m_uRayNumber = 0;
};
