// The ray trace action: triangle collection, the lazily split kd-tree and
// the ray query.
#include <algorithm>
#include <cmath>

#include "aux/XExtractGeometryAction.h"
#include "aux/XRayTraceAction.h"
#include "aux/XSAuxUnit.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"

QOR_IMPLEMENT_ACTION(XRayTraceAction, XAction, &CLSID_XRayTraceAction, &g_XSAuxUnit)

namespace
{
constexpr float kBigDistance = 1e30f;
// Ray direction components smaller than this are treated as parallel to
// the slab.
constexpr float kParallelComponent = 1e-6f;
// A triangle is edge-on to a ray when |det| is below this fraction of
// |direction| x |E x F|, i.e. when the sine of the angle between the ray and
// the triangle's plane is that small. The bound scales with the triangle,
// so small triangles are hit like large ones.
constexpr float kEdgeOnSine = 1e-6f;
// How far outside its edges (as a fraction of the barycentric range) a
// triangle is still hit, so that a ray through a shared edge cannot slip
// between two neighbours.
constexpr float kEdgeSlack = 1e-5f;

inline void Sub(float* pOut, const float* a, const float* b)
{
    pOut[0] = a[0] - b[0];
    pOut[1] = a[1] - b[1];
    pOut[2] = a[2] - b[2];
}
inline void Cross(float* pOut, const float* a, const float* b)
{
    pOut[0] = a[1] * b[2] - a[2] * b[1];
    pOut[1] = a[2] * b[0] - a[0] * b[2];
    pOut[2] = a[0] * b[1] - a[1] * b[0];
}
inline float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

struct Ray
{
    float Origin[3];
    float Direction[3];
    float fDirectionLength;
    float fNear, fFar;
    int32_t nSideMode;
};

// The ray's distance interval through the box's slab on one axis; empty
// (enter above exit) when the ray runs parallel to the slab outside it, all
// distances when it runs parallel inside it.
inline void Slab(const Ray& ray, int a, float fMin, float fMax, float* pfEnter, float* pfExit)
{
    const float d = ray.Direction[a], o = ray.Origin[a];
    if (std::fabs(d) < kParallelComponent)
    {
        const bool bInside = !(o < fMin || o > fMax);
        *pfEnter = bInside ? -HUGE_VALF : HUGE_VALF;
        *pfExit = bInside ? HUGE_VALF : -HUGE_VALF;
        return;
    }
    float t0 = (fMin - o) / d, t1 = (fMax - o) / d;
    if (t0 > t1)
        std::swap(t0, t1);
    *pfEnter = t0;
    *pfExit = t1;
}

// The slab method: the box is missed when the latest entry into a slab,
// starting from near, comes after the earliest exit, starting from far.
inline bool SlabsMeet(const Ray& ray, const float* pEnter, const float* pExit)
{
    const float fEnter = std::max({ray.fNear, pEnter[0], pEnter[1], pEnter[2]});
    const float fExit = std::min({ray.fFar, pExit[0], pExit[1], pExit[2]});
    return !(fEnter > fExit);
}

// Distance along the ray to the triangle (Moller-Trumbore), or a negative
// value for no hit; *pbBack tells a back face.
template <class T>
float HitTriangle(const Ray& ray, const T& t, bool* pbBack)
{
    const float* E = t.E;
    const float* F = t.F;
    float p[3];
    Cross(p, ray.Direction, F);
    const float det = Dot(p, E);
    // |E x F| is twice the stored area.
    const float fEdgeOn = kEdgeOnSine * ray.fDirectionLength * 2.0f * t.fArea;
    float s = 1.0f;
    if (det <= fEdgeOn)
    {
        if (ray.nSideMode == XRayTraceAction::kFrontOnly || det >= -fEdgeOn)
            return -1.0f;
        s = -1.0f;
    }
    const float fScale = s * det; // |det|
    const float fSlack = kEdgeSlack * fScale;
    float AO[3], q[3];
    Sub(AO, ray.Origin, t.A);
    const float g = s * Dot(p, AO);
    if (g < -fSlack || g > fScale + fSlack)
        return -1.0f;
    Cross(q, AO, E);
    const float h = s * Dot(ray.Direction, q);
    if (h < -fSlack || g + h > fScale + fSlack)
        return -1.0f;
    const float fDistance = Dot(F, q) / det;
    if (!(fDistance >= ray.fNear && fDistance <= ray.fFar))
        return -1.0f;
    *pbBack = s < 0.0f;
    return fDistance;
}
} // namespace

XRayTraceAction* XRayTraceAction::Create()
{
    return QorCreateHeld<XRayTraceAction>();
}

HRESULT XRayTraceAction::Apply(XContainer* pRoot)
{
    ClearTriangles();
    IXExtractGeometryAction* pExtract = nullptr;
    HRESULT hr = QorGetRezur()->CreateInstance(CLSID_XExtractGeometryAction, IID_IXExtractGeometryAction,
                                               reinterpret_cast<void**>(&pExtract));
    if (XFAILED(hr))
        return hr;
    pExtract->SetGeometryCallback(this);
    m_pShape = nullptr;
    hr = pExtract->Apply(pRoot);
    pExtract->Release();
    if (hr != S_OK)
        return hr;
    StartTree();
    return S_OK;
}

HRESULT XRayTraceAction::SetSideMode(int32_t nMode)
{
    m_nSideMode = nMode;
    return S_OK;
}

HRESULT XRayTraceAction::AddTriangle(const float* pA, const float* pB, const float* pC)
{
    Triangle t;
    for (int a = 0; a < 3; ++a)
    {
        t.A[a] = pA[a];
        t.E[a] = pB[a] - pA[a];
        t.F[a] = pC[a] - pA[a];
        t.Min[a] = std::min({pA[a], pB[a], pC[a]});
        t.Max[a] = std::max({pA[a], pB[a], pC[a]});
    }
    float N[3];
    Cross(N, t.F, t.E);
    t.fArea = 0.5f * std::sqrt(Dot(N, N));
    t.pShape = m_pShape;
    m_Triangles.push_back(t);
    m_RayStamps.push_back(0);
    return S_OK;
}

void XRayTraceAction::ClearTriangles()
{
    m_Triangles.clear();
    m_RayStamps.clear();
    m_Nodes.clear();
    m_Unexamined.clear();
    m_LeafTriangles.clear();
}

void XRayTraceAction::StartTree()
{
    m_Nodes.clear();
    m_Unexamined.clear();
    m_LeafTriangles.clear();
    std::fill(m_RayStamps.begin(), m_RayStamps.end(), 0u);
    Node root;
    std::vector<uint32_t> all(m_Triangles.size());
    for (int a = 0; a < 3; ++a)
    {
        root.Min[a] = kBigDistance;
        root.Max[a] = -kBigDistance;
    }
    for (uint32_t i = 0; i < m_Triangles.size(); ++i)
    {
        all[i] = i;
        for (int a = 0; a < 3; ++a)
        {
            root.Min[a] = std::min(root.Min[a], m_Triangles[i].Min[a]);
            root.Max[a] = std::max(root.Max[a], m_Triangles[i].Max[a]);
        }
    }
    m_Nodes.push_back(root);
    m_Unexamined.push_back(std::move(all));
}

// The cost of a plane at s is (area of the triangles reaching above it) x
// (their count) + (area of those reaching below it) x (their count). With
// the triangles sorted by their minimum and by their maximum, the lower
// group at s is every triangle whose maximum lies below s, the upper group
// every triangle whose minimum is s or more, and the rest cross.
double XRayTraceAction::SweepAxis(const std::vector<uint32_t>& triangles, uint32_t uAxis, float* pfSplit)
{
    const uint32_t n = static_cast<uint32_t>(triangles.size());
    std::vector<uint32_t>& byMin = m_SortScratch;
    byMin = triangles;
    std::vector<uint32_t> byMax = triangles;
    std::stable_sort(byMin.begin(), byMin.end(),
                     [&](uint32_t a, uint32_t b) { return m_Triangles[a].Min[uAxis] < m_Triangles[b].Min[uAxis]; });
    std::stable_sort(byMax.begin(), byMax.end(),
                     [&](uint32_t a, uint32_t b) { return m_Triangles[a].Max[uAxis] < m_Triangles[b].Max[uAxis]; });
    double fTotalArea = 0.0;
    for (uint32_t i : byMin)
        fTotalArea += m_Triangles[i].fArea;

    double fBest = 1e30;
    // The triangles that left the upper group (every one whose minimum is
    // a candidate already scored) and their area; the lower group, taken
    // in increasing maximum, and its area.
    uint32_t nMoved = 0, nLower = 0;
    double fMovedArea = 0.0, fLowerArea = 0.0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const float s = m_Triangles[byMin[i]].Min[uAxis];
        while (nLower < n && m_Triangles[byMax[nLower]].Max[uAxis] < s)
            fLowerArea += m_Triangles[byMax[nLower++]].fArea;
        const uint32_t nUpper = n - nMoved;
        const uint32_t nCross = nMoved - nLower;
        if (nLower > kMinSideTriangles && nUpper > kMinSideTriangles)
        {
            const double fUpperArea = fTotalArea - fMovedArea;
            const double fCrossArea = fMovedArea - fLowerArea;
            const double fCost =
                (fUpperArea + fCrossArea) * (nUpper + nCross) + (fLowerArea + fCrossArea) * (nLower + nCross);
            if (fCost < fBest)
            {
                fBest = fCost;
                *pfSplit = s;
            }
        }
        // Every triangle starting at this candidate now crosses it.
        while (nMoved < n && m_Triangles[byMin[nMoved]].Min[uAxis] == s)
            fMovedArea += m_Triangles[byMin[nMoved++]].fArea;
    }
    return fBest;
}

void XRayTraceAction::Examine(uint32_t nNode)
{
    if (m_Unexamined[nNode].size() <= kLeafTriangles)
    {
        MakeLeaf(nNode);
        return;
    }
    double fBest = 1e20;
    uint32_t uAxis = kLeaf;
    float fSplit = 0.0f;
    for (uint32_t a = 0; a < 3; ++a)
    {
        float s = 0.0f;
        const double fCost = SweepAxis(m_Unexamined[nNode], a, &s);
        if (fCost < fBest)
        {
            fBest = fCost;
            uAxis = a;
            fSplit = s;
        }
    }
    if (uAxis == kLeaf)
    {
        MakeLeaf(nNode);
        return;
    }
    Node lower, upper;
    std::copy_n(m_Nodes[nNode].Min, 3, lower.Min);
    std::copy_n(m_Nodes[nNode].Max, 3, lower.Max);
    std::copy_n(m_Nodes[nNode].Min, 3, upper.Min);
    std::copy_n(m_Nodes[nNode].Max, 3, upper.Max);
    lower.Max[uAxis] = fSplit;
    upper.Min[uAxis] = fSplit;
    std::vector<uint32_t> lowerTriangles, upperTriangles;
    for (uint32_t i : m_Unexamined[nNode])
    {
        if (m_Triangles[i].Min[uAxis] < fSplit)
            lowerTriangles.push_back(i);
        if (!(m_Triangles[i].Max[uAxis] < fSplit))
            upperTriangles.push_back(i);
    }
    const uint32_t nLower = static_cast<uint32_t>(m_Nodes.size());
    m_Nodes.push_back(lower);
    m_Nodes.push_back(upper);
    m_Unexamined.push_back(std::move(lowerTriangles));
    m_Unexamined.push_back(std::move(upperTriangles));
    Node& node = m_Nodes[nNode];
    node.uKind = uAxis;
    node.fSplit = fSplit;
    node.nLower = nLower;
    node.nUpper = nLower + 1;
    // A split node's own list is never read again.
    std::vector<uint32_t>().swap(m_Unexamined[nNode]);
}

void XRayTraceAction::MakeLeaf(uint32_t nNode)
{
    Node& node = m_Nodes[nNode];
    node.uKind = kLeaf;
    node.nFirst = static_cast<uint32_t>(m_LeafTriangles.size());
    node.nCount = static_cast<uint32_t>(m_Unexamined[nNode].size());
    for (uint32_t i : m_Unexamined[nNode])
    {
        const Triangle& t = m_Triangles[i];
        LeafTriangle& l = m_LeafTriangles.emplace_back();
        std::copy_n(t.A, 3, l.A);
        std::copy_n(t.E, 3, l.E);
        std::copy_n(t.F, 3, l.F);
        l.fArea = t.fArea;
        l.nIndex = i;
    }
    std::vector<uint32_t>().swap(m_Unexamined[nNode]);
}

bool XRayTraceAction::RayTrace(const XVector3f& origin, const XVector3f& direction, float fNear, float fFar,
                               XShape** ppShape, XVector3f* pHitPoint)
{
    if (m_Nodes.empty())
        return false;
    Ray ray;
    ray.Origin[0] = origin.x;
    ray.Origin[1] = origin.y;
    ray.Origin[2] = origin.z;
    ray.Direction[0] = direction.x;
    ray.Direction[1] = direction.y;
    ray.Direction[2] = direction.z;
    ray.fDirectionLength = std::sqrt(Dot(ray.Direction, ray.Direction));
    ray.fNear = fNear;
    ray.fFar = fFar;
    ray.nSideMode = m_nSideMode;
    if (++m_uRayNumber == 0)
    {
        // The stamps wrapped: forget every earlier ray.
        std::fill(m_RayStamps.begin(), m_RayStamps.end(), 0u);
        m_uRayNumber = 1;
    }

    // Depth first, the near child first; the first leaf with a hit ends the
    // query. A child's box differs from its parent's on the split axis
    // only, so its other slab intervals are the parent's.
    m_Stack.clear();
    Visit root;
    root.nNode = 0;
    for (int a = 0; a < 3; ++a)
        Slab(ray, a, m_Nodes[0].Min[a], m_Nodes[0].Max[a], &root.Enter[a], &root.Exit[a]);
    m_Stack.push_back(root);
    while (!m_Stack.empty())
    {
        const Visit visit = m_Stack.back();
        m_Stack.pop_back();
        if (!SlabsMeet(ray, visit.Enter, visit.Exit))
            continue;
        const uint32_t nNode = visit.nNode;
        if (m_Nodes[nNode].uKind == kUnexamined)
            Examine(nNode);
        const Node& node = m_Nodes[nNode];
        if (node.uKind < 3)
        {
            const uint32_t a = node.uKind;
            const bool bUpperFirst = ray.Direction[a] < 0.0f;
            Visit lower = visit, upper = visit;
            lower.nNode = node.nLower;
            upper.nNode = node.nUpper;
            // The children's boxes meet at the split: no need to read them.
            Slab(ray, a, node.Min[a], node.fSplit, &lower.Enter[a], &lower.Exit[a]);
            Slab(ray, a, node.fSplit, node.Max[a], &upper.Enter[a], &upper.Exit[a]);
            m_Stack.push_back(bUpperFirst ? lower : upper);
            m_Stack.push_back(bUpperFirst ? upper : lower);
            continue;
        }
        float fBest = kBigDistance;
        const LeafTriangle* pBest = nullptr;
        bool bBestBack = false;
        const LeafTriangle* pEnd = m_LeafTriangles.data() + node.nFirst + node.nCount;
        for (const LeafTriangle* pt = m_LeafTriangles.data() + node.nFirst; pt != pEnd; ++pt)
        {
            const LeafTriangle& t = *pt;
            if (m_RayStamps[t.nIndex] == m_uRayNumber)
                continue;
            m_RayStamps[t.nIndex] = m_uRayNumber;
            bool bBack = false;
            const float fDistance = HitTriangle(ray, t, &bBack);
            if (fDistance > 0.0f && fDistance < fBest)
            {
                fBest = fDistance;
                pBest = &t;
                bBestBack = bBack;
            }
        }
        if (!pBest)
            continue;
        if (ppShape)
            *ppShape = m_Triangles[pBest->nIndex].pShape;
        if (pHitPoint)
        {
            pHitPoint->x = origin.x + direction.x * fBest;
            pHitPoint->y = origin.y + direction.y * fBest;
            pHitPoint->z = origin.z + direction.z * fBest;
        }
        return !(m_nSideMode == kFrontOfNearest && bBestBack);
    }
    return false;
}
