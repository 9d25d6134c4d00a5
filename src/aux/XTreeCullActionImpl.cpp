// The tree-cull action: gathering triangles from the vertex stream, the
// loose kd-tree build, the per-node shape rebuild and the stored tree.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "aux/XExtractGeometryAction.h"
#include "aux/XPruneAction.h"
#include "aux/XSAuxUnit.h"
#include "aux/XTreeCullAction.h"
#include "xbase/Logging.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xbase/XLogStream.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Actions.h"
#include "xs/XS_Core.h"
#include "xs/XS_Exported.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Main.h"

// Gathers the triangles of a scene graph in world space, sorts them into a loose kd-tree and
// rebuilds them as shapes under a new group. During the walk the group, matrix and shape methods
// keep the current transform, while the extraction action streams each shape's vertices back
// through SetAttribute and EmitVertex. BuildTree then runs over what was gathered: BuildNodes
// splits, RebuildShapes makes the shapes of each node, and StoreTree writes the node arrays.
// Triangles, sort keys and shape records refer to one another by index, so the gathered arrays
// must not be reordered between these steps. BuildTree has to come after the walk, since it reads
// only the gathered data.
QOR_IMPLEMENT_ACTION(XTreeCullAction, XAction, &CLSID_XTreeCullAction, &g_XSAuxUnit)

namespace
{
// Starting value for the minimum and maximum searches. A box still at +kBig and -kBig is inverted,
// which marks it as empty.
constexpr float kBig = 1e30f;
// Triangles within this distance of a split plane count as crossing it.
constexpr float kPlaneSlack = 0.001f;
// A cost split needs at least this many triangles wholly on each side.
constexpr uint32_t kMinSideTriangles = 1;
constexpr uint32_t kKindPosition = 0, kKindNormal = 3;
constexpr uint8_t kInternalFlagKeep = 0x08;

const float c_aIdentity12[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

XTreeCullAction* TreeCull(XActionBase* pAction)
{
    return static_cast<XTreeCullAction*>(pAction);
}

// A group with a core hands the walk to that core and does not visit the children itself. For a
// matrix core the children are reached from VisitMatrix, so dispatching them here as well would
// gather them twice.
HRESULT GroupMethod(XActionBase* pAction, XContainer* pCtr)
{
    XGroup* pGroup = static_cast<XGroup*>(pCtr);
    XContainer* pCore = pGroup->m_pCore.Get();
    if (pCore)
    {
        // When the source is to be replaced, a group whose core carries this flag is skipped with
        // its whole subtree: its shapes are neither gathered nor emptied.
        if (TreeCull(pAction)->ReplacesSource() && (pCore->GetInternalFlags() & kInternalFlagKeep))
            return S_OK;
        // A converted subtree is walked through its children, so its
        // rebuilt shapes are gathered again.
        if (!QorDynamicCast<XTreeCullNode>(pCore))
        {
            // VisitMatrix receives only the matrix and asks for the current group to find the
            // children, so the group is announced before the core is visited.
            pAction->SetParentContainer(pGroup);
            return QorApplyAction(pAction, pCore);
        }
    }
    return QorDispatchChildren(pGroup, pAction);
}

HRESULT MatrixMethod(XActionBase* pAction, XContainer* pCtr)
{
    const XMatrix43f& m = static_cast<XMatrix*>(pCtr)->m_Matrix;
    // The twelve floats are read in a row from m11: three axis rows, then the translation.
    return TreeCull(pAction)->VisitMatrix(&m.m11);
}

HRESULT ShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    return TreeCull(pAction)->VisitShape(static_cast<XShape*>(pCtr));
}

const XMethodBinding c_XTreeCullActionMethods[] = {
    {&XGroup::c_clsid, &GroupMethod, 1, 0},
    {&XMatrix::c_clsid, &MatrixMethod, 1, 0},
    {&XShape::c_clsid, &ShapeMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};

// out = a x b for 4x3 row-vector transforms (a applies first).
void Multiply12(const float* a, const float* b, float* pOut)
{
    // The product is built in a local array, so pOut may be the same memory as a or b.
    float r[12];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
        {
            float v = a[i * 3 + 0] * b[0 * 3 + j] + a[i * 3 + 1] * b[1 * 3 + j] + a[i * 3 + 2] * b[2 * 3 + j];
            // Only the fourth row is a point and picks up the translation of b; the axis rows are
            // directions. If a moves by 1 on x and b scales by 2 and moves by 5, the combined x
            // translation is 1 * 2 + 5 = 7.
            if (i == 3)
                v += b[9 + j];
            r[i * 3 + j] = v;
        }
    std::memcpy(pOut, r, sizeof(r));
}

// The inverse transpose of the axis rows: their cofactors over the
// determinant (the cofactors alone when the axes are singular).
void NormalMatrix(const float* m, float* pOut)
{
    float c[9];
    c[0] = m[4] * m[8] - m[5] * m[7];
    c[1] = m[5] * m[6] - m[3] * m[8];
    c[2] = m[3] * m[7] - m[4] * m[6];
    c[3] = m[2] * m[7] - m[1] * m[8];
    c[4] = m[0] * m[8] - m[2] * m[6];
    c[5] = m[1] * m[6] - m[0] * m[7];
    c[6] = m[1] * m[5] - m[2] * m[4];
    c[7] = m[2] * m[3] - m[0] * m[5];
    c[8] = m[0] * m[4] - m[1] * m[3];
    const float det = m[0] * c[0] + m[1] * c[1] + m[2] * c[2];
    const float s = det != 0.0f ? 1.0f / det : 1.0f;
    for (int i = 0; i < 9; ++i)
        pOut[i] = c[i] * s;
}
} // namespace

QOR_ACTION_METHODS(XTreeCullAction, &CLSID_XTreeCullAction, c_XTreeCullActionMethods)

XTreeCullAction::XTreeCullAction()
{
    std::memcpy(m_aTransform, c_aIdentity12, sizeof(m_aTransform));
    NormalMatrix(m_aTransform, m_aNormal);
    for (int a = 0; a < 3; ++a)
    {
        m_SceneMin[a] = kBig;
        m_SceneMax[a] = -kBig;
    }
}

// Gives back the references this object took: the tree and group, the rebuilt shapes, the shaders
// in the records, the source shapes still listed and the root.
XTreeCullAction::~XTreeCullAction()
{
    ReleaseResults();
    ReleaseNodes();
    for (ShapeRecord& r : m_ShapeRecords)
        if (r.pShader)
            r.pShader->Release();
    for (XShape* p : m_SourceShapes)
        p->Release();
    if (m_pSourceRoot)
        m_pSourceRoot->Release();
}

XTreeCullAction* XTreeCullAction::Create()
{
    return QorCreateHeld<XTreeCullAction>();
}

// Resets the transform and takes the new root. Triangles, attributes and shape records gathered
// earlier are not cleared here.
HRESULT XTreeCullAction::Begin(XContainer* pRoot)
{
    std::memcpy(m_aTransform, c_aIdentity12, sizeof(m_aTransform));
    NormalMatrix(m_aTransform, m_aNormal);
    // The new root gains its reference before the old one loses its own, so passing the same root
    // again cannot destroy it in between.
    if (pRoot)
        pRoot->AddRef();
    if (m_pSourceRoot)
        m_pSourceRoot->Release();
    m_pSourceRoot = pRoot;
    return S_OK;
}

HRESULT XTreeCullAction::SetMaxLeafTriangles(uint32_t nCount)
{
    m_nMaxLeafTriangles = nCount;
    return S_OK;
}

HRESULT XTreeCullAction::SetStraddleGrowth(float fGrowth)
{
    m_fStraddleGrowth = fGrowth;
    return S_OK;
}

HRESULT XTreeCullAction::SetAxisCostWeights(float x, float y, float z)
{
    m_afAxisWeights[0] = x;
    m_afAxisWeights[1] = y;
    m_afAxisWeights[2] = z;
    return S_OK;
}

HRESULT XTreeCullAction::SetElongationRatios(float x, float y, float z)
{
    m_afElongation[0] = x;
    m_afElongation[1] = y;
    m_afElongation[2] = z;
    return S_OK;
}

HRESULT XTreeCullAction::SetEmptySpaceRatio(float fRatio)
{
    m_fEmptySpaceRatio = fRatio;
    return S_OK;
}

HRESULT XTreeCullAction::SetReplaceSource(uint32_t bReplace)
{
    m_bReplaceSource = bReplace;
    return S_OK;
}

// --- Gathering ---------------------------------------------------------------

HRESULT XTreeCullAction::VisitMatrix(const float* pMatrix12)
{
    float saved[12], savedNormal[9];
    std::memcpy(saved, m_aTransform, sizeof(saved));
    std::memcpy(savedNormal, m_aNormal, sizeof(savedNormal));
    // The inner matrix is the first operand because it applies first to a row vector, followed by
    // the transform of the groups above.
    Multiply12(pMatrix12, saved, m_aTransform);
    NormalMatrix(m_aTransform, m_aNormal);
    XInteriorNode* pGroup = QorDynamicCast<XInteriorNode>(QorCurrentGroup(this));
    const HRESULT hr = pGroup ? QorDispatchChildren(pGroup, this) : S_OK;
    std::memcpy(m_aTransform, saved, sizeof(saved));
    std::memcpy(m_aNormal, savedNormal, sizeof(savedNormal));
    return hr;
}

// Opens a record for the shape, then runs an extraction action on it with this object as the
// output stream, so the vertex callbacks arrive during the Apply call below.
HRESULT XTreeCullAction::VisitShape(XShape* pShape)
{
    ShapeRecord record;
    record.pShape = pShape;
    record.pShader = pShape->m_pShader.Get();
    // The record holds its own reference to the shader, because BuildTree may clear the shader of
    // the source shape while the records live on.
    if (record.pShader)
        record.pShader->AddRef();
    // Keeps bits 1 and 2 of the shape's flags as a value from 0 to 3. Flags of 5 give 2, which
    // RebuildShapes shifts back to 4.
    record.uFlags = (pShape->m_uFlags >> 1) & 3u;
    // The record must be in place before extraction starts, as SetAttribute and EmitVertex credit
    // their data to the last record.
    m_ShapeRecords.push_back(std::move(record));
    // A triangle left open by the previous shape is not completed by this
    // one's vertices.
    m_nCorner = 0;

    IXExtractGeometryAction* pExtract = nullptr;
    if (XSUCCEEDED(QorGetRezur()->CreateInstance(CLSID_XExtractGeometryAction, IID_IXExtractGeometryAction,
                                                 reinterpret_cast<void**>(&pExtract))))
    {
        pExtract->SetOutputStream(this);
        pExtract->Apply(pShape);
        pExtract->Release();
    }
    // The reference keeps the shape alive until BuildTree empties it or this action is destroyed.
    // A shape reached twice is listed twice, with one reference for each entry.
    pShape->AddRef();
    m_SourceShapes.push_back(pShape);
    m_nCorner = 0;
    return S_OK;
}

// The first declaration of a kind and format fixes its size; later ones for the same key change
// nothing. A new attribute is padded so that vertex v always starts at v * nSize: declared with
// size 2 after 30 vertices, it begins with 60 zeros.
HRESULT XTreeCullAction::DeclareAttribute(uint32_t uKind, uint32_t uFormat, uint32_t uCount)
{
    const Key key(uKind, uFormat);
    if (m_Attributes.find(key) == m_Attributes.end())
    {
        Attribute& attribute = m_Attributes[key];
        attribute.nSize = uCount;
        // Earlier vertices had none of it.
        attribute.Data.assign(static_cast<size_t>(m_nVertices) * uCount, 0.0f);
    }
    return S_OK;
}

HRESULT XTreeCullAction::BeginPrimitives(uint32_t)
{
    m_nCorner = 0;
    return S_OK;
}

// Appends one value for the vertex that the next EmitVertex will close. Positions and normals are
// turned to world space here, so the build can compare triangles from all shapes directly; other
// kinds are stored as given.
HRESULT XTreeCullAction::SetAttribute(uint32_t uKind, uint32_t uFormat, const float* pValues)
{
    const auto ii = m_Attributes.find(Key(uKind, uFormat));
    if (!QOR_CHECK(ii != m_Attributes.end(), "ii != m_Attributes.end()") || !pValues)
        return S_OK;
    Attribute& attribute = ii->second;
    // A second value for the same vertex would shift every later vertex of
    // the attribute: it is reported and left out.
    if (!QOR_CHECK(attribute.Data.size() == static_cast<size_t>(m_nVertices) * attribute.nSize,
                   "ii->second.m_Data.size() == m_VertexCount * ii->second.m_Size"))
        return S_OK;
    if ((uKind == kKindPosition || uKind == kKindNormal) &&
        !QOR_CHECK(attribute.nSize == 3, "ii->second.m_Size == 3"))
        return S_OK;
    if (uKind == kKindPosition)
    {
        const float* m = m_aTransform;
        const float x = pValues[0], y = pValues[1], z = pValues[2];
        // Row vector times matrix: the point is multiplied by the axis rows and then moved by the
        // translation.
        attribute.Data.push_back(x * m[0] + y * m[3] + z * m[6] + m[9]);
        attribute.Data.push_back(x * m[1] + y * m[4] + z * m[7] + m[10]);
        attribute.Data.push_back(x * m[2] + y * m[5] + z * m[8] + m[11]);
    }
    else if (uKind == kKindNormal)
    {
        const float* n = m_aNormal;
        const float x = pValues[0], y = pValues[1], z = pValues[2];
        // Normals take the inverse transpose and no translation, since they are directions.
        attribute.Data.push_back(x * n[0] + y * n[3] + z * n[6]);
        attribute.Data.push_back(x * n[1] + y * n[4] + z * n[7]);
        attribute.Data.push_back(x * n[2] + y * n[5] + z * n[8]);
    }
    else
        attribute.Data.insert(attribute.Data.end(), pValues, pValues + attribute.nSize);
    // Remembers that this shape really supplied the attribute, which the padding zeros in the
    // shared array can no longer show.
    if (!m_ShapeRecords.empty())
        m_ShapeRecords.back().Supplied.insert(ii->first);
    return S_OK;
}

// Closes the current vertex and, on each third one, forms a triangle. Vertices are numbered across
// all shapes in arrival order and are not shared, so the first two triangles use 0 1 2 and 3 4 5.
HRESULT XTreeCullAction::EmitVertex()
{
    // An attribute that got no value for this vertex is filled with zeros, so that all arrays stay
    // in step with m_nVertices.
    for (auto& entry : m_Attributes)
    {
        Attribute& attribute = entry.second;
        const size_t nWant = static_cast<size_t>(m_nVertices + 1) * attribute.nSize;
        if (attribute.Data.size() < nWant)
            attribute.Data.resize(nWant, 0.0f);
    }
    if (m_ShapeRecords.empty())
        m_ShapeRecords.emplace_back(); // vertices streamed in without a shape
    m_aPending[m_nCorner++] = m_nVertices++;
    if (m_nCorner < 3)
        return S_OK;
    m_nCorner = 0;
    const auto ii = m_Attributes.find(Key(kKindPosition, 0));
    // Without a three-float position attribute the vertices are still counted, but no triangle is
    // recorded. A recorded triangle therefore guarantees that the position array exists.
    if (!QOR_CHECK(ii != m_Attributes.end(), "ii != m_Attributes.end()") ||
        !QOR_CHECK(ii->second.nSize == 3, "ii->second.m_Size == 3"))
        return S_OK;
    Triangle t;
    const float* p[3];
    for (int c = 0; c < 3; ++c)
    {
        t.aVertex[c] = m_aPending[c];
        p[c] = &ii->second.Data[static_cast<size_t>(m_aPending[c]) * 3];
    }
    for (int a = 0; a < 3; ++a)
    {
        t.Min[a] = std::min({p[0][a], p[1][a], p[2][a]});
        t.Max[a] = std::max({p[0][a], p[1][a], p[2][a]});
    }
    const float e[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    const float f[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const float n[3] = {e[1] * f[2] - e[2] * f[1], e[2] * f[0] - e[0] * f[2], e[0] * f[1] - e[1] * f[0]};
    // Half the length of the cross product of two edges. Corners (0,0,0), (3,0,0) and (0,4,0) give
    // a product of length 12 and an area of 6; the winding does not matter.
    t.fArea = 0.5f * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    t.nShape = static_cast<uint32_t>(m_ShapeRecords.size() - 1);
    m_Triangles.push_back(t);
    return S_OK;
}

// Valid only while BuildTree has m_pPositions set, which spans the split and the rebuild.
float XTreeCullAction::Corner(const Triangle& t, uint32_t c, uint32_t a) const
{
    return m_pPositions[static_cast<size_t>(t.aVertex[c]) * 3 + a];
}

// --- The tree ----------------------------------------------------------------

namespace
{
// A new T with one reference, or null.
template <class T>
T* NewContainer()
{
    T* p = QorCreateInstance<T>();
    if (p)
        p->AddRef();
    return p;
}

} // namespace


// The cost of a plane at s: (area of the triangles not yet passed plus
// those crossing) x (their count) + (area of those passed plus those
// crossing) x (their count). A triangle is reached once its minimum lies
// within the slack of s and passed once its maximum lies below s by more
// than the slack; the candidates are the triangles' minima in order.
double XTreeCullAction::SweepAxis(const Node& node, const SortedLists& sorted, uint32_t a, float* pfSplit)
{
    const size_t n = node.Triangles.size();
    const std::vector<SortKey>& byMin = sorted[2 * a];
    const std::vector<SortKey>& byMax = sorted[2 * a + 1];
    double fAreaR = 0.0;
    // All the area starts on the far side and moves to the crossing and then the passed sum as the
    // plane advances. The sums are doubles because they are updated by many additions and
    // subtractions.
    for (uint32_t i : node.Triangles)
        fAreaR += m_Triangles[i].fArea;
    auto area = [](const SortKey& k) { return static_cast<double>(k.fArea); };

    double fAreaS = 0.0, fAreaL = 0.0;
    size_t nR = n, nS = 0, nL = 0;
    size_t iReach = 0, iPass = 0;
    double fBest = 1e30;
    for (size_t c = 0; c < n; ++c)
    {
        const float s = byMin[c].fKey;
        while (iReach < n && byMin[iReach].fKey <= s + kPlaneSlack)
        {
            const double f = area(byMin[iReach++]);
            fAreaR -= f;
            fAreaS += f;
            --nR;
            ++nS;
        }
        // Only reached triangles can lie below s (their minimum does).
        while (iPass < n && byMax[iPass].fKey < s - kPlaneSlack)
        {
            const double f = area(byMax[iPass++]);
            fAreaS -= f;
            fAreaL += f;
            --nS;
            ++nL;
        }
        // A plane with nothing wholly on one side would not separate the node. In the
        // three-triangle example this rules out the planes at 0 and 4.
        if (nL < kMinSideTriangles || nR < kMinSideTriangles)
            continue;
        const double fCost = (fAreaR + fAreaS) * static_cast<double>(nR + nS) +
                             (fAreaS + fAreaL) * static_cast<double>(nS + nL);
        if (fCost < fBest)
        {
            fBest = fCost;
            *pfSplit = s;
        }
    }
    // Still 1e30, with pfSplit untouched, when no candidate separates the triangles.
    return fBest;
}

// Picks the axis and plane for a node, or returns false when no plane is worth using. Elongation
// is tested first and bypasses the cost, so such a split may leave one child without triangles.
bool XTreeCullAction::ChooseSplit(const Node& node, const SortedLists& sorted, uint32_t* puAxis, float* pfSplit)
{
    float ext[3];
    for (int a = 0; a < 3; ++a)
        ext[a] = node.Max[a] - node.Min[a];
    // A long node is halved on its longest axis first.
    float fBestRatio = 0.0f;
    int nElongated = -1;
    for (int a = 0; a < 3; ++a)
    {
        // Twice the extent over the sum of the other two, which is the extent over their mean. A
        // node of 10 by 2 by 2 gives 20 / 4 = 5 on x and is halved at the default ratio of 4. A
        // cube gives 1.
        const float fRatio = 2.0f * ext[a] / (ext[0] + ext[1] + ext[2] - ext[a]);
        if (fRatio > m_afElongation[a] && (nElongated < 0 || fRatio > fBestRatio))
        {
            fBestRatio = fRatio;
            nElongated = a;
        }
    }
    if (nElongated >= 0)
    {
        *puAxis = static_cast<uint32_t>(nElongated);
        *pfSplit = (node.Min[nElongated] + node.Max[nElongated]) * 0.5f;
        return true;
    }
    // Below the 1e30 that SweepAxis returns for no candidate, so at the default weights such an
    // axis is never chosen.
    double fBest = 1e20;
    bool bFound = false;
    for (uint32_t a = 0; a < 3; ++a)
    {
        float s = 0.0f;
        // A smaller weight makes the axis look cheaper and so more likely to be split.
        const double fCost = SweepAxis(node, sorted, a, &s) * m_afAxisWeights[a];
        if (fCost < fBest)
        {
            fBest = fCost;
            *puAxis = a;
            *pfSplit = s;
            bFound = true;
        }
    }
    return bFound;
}

// Splits one node or marks it as a leaf, and returns whether it made children. Each triangle goes
// to the lower child, goes to the upper child or stays in this node, so none is duplicated. The
// node keeps its own box.
bool XTreeCullAction::SplitNode(uint32_t nNode)
{
    const size_t T = m_Nodes[nNode].Triangles.size();
    uint32_t a = 0;
    float s = 0.0f;
    // Small nodes are leaves; so is a node no split separates, and every
    // node once the tree could not hold two more.
    std::unique_ptr<SortedLists> sorted = std::move(m_Sorted[nNode]);
    // The cheap size test comes first, so ChooseSplit runs only on large nodes. Starting from one
    // node and adding two at a time, the tree can reach exactly 65535 nodes.
    if (T <= m_nMaxLeafTriangles || !sorted || !ChooseSplit(m_Nodes[nNode], *sorted, &a, &s) ||
        m_Nodes.size() + 2 > kMaxNodes)
    {
        m_Nodes[nNode].uKind = kLeaf;
        return false;
    }
    // The children differ from the parent only on the split axis; their extents on the other two
    // axes are inherited and not tightened around the triangles.
    Node lower, upper;
    std::copy_n(m_Nodes[nNode].Min, 3, lower.Min);
    std::copy_n(m_Nodes[nNode].Max, 3, lower.Max);
    std::copy_n(m_Nodes[nNode].Min, 3, upper.Min);
    std::copy_n(m_Nodes[nNode].Max, 3, upper.Max);
    lower.Max[a] = s;
    upper.Min[a] = s;
    std::vector<uint32_t> kept;
    for (uint32_t i : m_Nodes[nNode].Triangles)
    {
        const Triangle& t = m_Triangles[i];
        if (t.Max[a] < s - kPlaneSlack)
        {
            lower.Triangles.push_back(i);
            m_Side[i] = 0;
            continue;
        }
        if (t.Min[a] > s + kPlaneSlack)
        {
            upper.Triangles.push_back(i);
            m_Side[i] = 1;
            continue;
        }
        // Crossing: the side of its centroid may take it if its box grows
        // little enough.
        const float c = (Corner(t, 0, a) + Corner(t, 1, a) + Corner(t, 2, a)) / 3.0f;
        if (c < s)
        {
            // Growth is measured from the plane and not from the box as already grown, so several
            // crossing triangles cannot add up to more than the limit.
            const float fGrowth = (t.Max[a] - lower.Min[a]) / (s - lower.Min[a]) - 1.0f;
            if (fGrowth < m_fStraddleGrowth)
            {
                lower.Triangles.push_back(i);
                // The box is widened at once, so that it still encloses each triangle in the
                // child's list, which RebuildShapes checks.
                lower.Max[a] = std::max(lower.Max[a], t.Max[a]);
                m_Side[i] = 0;
                continue;
            }
        }
        else
        {
            const float fGrowth = (upper.Max[a] - t.Min[a]) / (upper.Max[a] - s) - 1.0f;
            if (fGrowth < m_fStraddleGrowth)
            {
                upper.Triangles.push_back(i);
                upper.Min[a] = std::min(upper.Min[a], t.Min[a]);
                m_Side[i] = 1;
                continue;
            }
        }
        kept.push_back(i);
        // The value 2 matches neither child, so a kept triangle drops out of both filtered lists
        // and takes no part in later sweeps.
        m_Side[i] = 2;
    }
    // The children's sorted lists are the node's, filtered: only a child
    // that may be split again needs them.
    std::unique_ptr<SortedLists> children[2];
    // The counts are taken now because the child nodes are moved into m_Nodes further down.
    const size_t aCounts[2] = {lower.Triangles.size(), upper.Triangles.size()};
    for (int c = 0; c < 2; ++c)
        if (aCounts[c] > m_nMaxLeafTriangles)
        {
            children[c] = std::make_unique<SortedLists>();
            for (int k = 0; k < 6; ++k)
            {
                (*children[c])[k].reserve(aCounts[c]);
                // Filtering keeps the sorted order, so only the root pays for a sort. m_Side was
                // written above for every triangle in these lists, so values left by other nodes
                // are not read.
                for (const SortKey& key : (*sorted)[k])
                    if (m_Side[key.nTriangle] == c)
                        (*children[c])[k].push_back(key);
            }
        }
    sorted.reset();
    const int32_t nLower = static_cast<int32_t>(m_Nodes.size());
    m_Nodes.push_back(std::move(lower));
    m_Nodes.push_back(std::move(upper));
    // Pushed in the same order as the nodes, with null for a child too small to split, so that
    // m_Sorted and m_Nodes share one index.
    m_Sorted.push_back(std::move(children[0]));
    m_Sorted.push_back(std::move(children[1]));
    // The reference is taken only after both pushes, since growing m_Nodes may move its elements.
    Node& node = m_Nodes[nNode];
    node.Triangles.swap(kept);
    node.uKind = a;
    node.fSplit = s;
    node.nFirstChild = nLower;
    node.nSecondChild = nLower + 1;
    return true;
}

// Puts all triangles into a root node, computes the scene box and its sorted lists, then splits
// until no node is pending. With no triangles the root becomes a leaf whose box stays inverted.
void XTreeCullAction::BuildNodes()
{
    m_Nodes.clear();
    for (int a = 0; a < 3; ++a)
    {
        m_SceneMin[a] = kBig;
        m_SceneMax[a] = -kBig;
    }
    Node root;
    root.Triangles.resize(m_Triangles.size());
    for (uint32_t i = 0; i < m_Triangles.size(); ++i)
    {
        root.Triangles[i] = i;
        for (int a = 0; a < 3; ++a)
        {
            m_SceneMin[a] = std::min(m_SceneMin[a], m_Triangles[i].Min[a]);
            m_SceneMax[a] = std::max(m_SceneMax[a], m_Triangles[i].Max[a]);
        }
    }
    std::copy_n(m_SceneMin, 3, root.Min);
    std::copy_n(m_SceneMax, 3, root.Max);
    m_Sorted.clear();
    auto sorted = std::make_unique<SortedLists>();
    for (uint32_t a = 0; a < 3; ++a)
    {
        std::vector<SortKey>& byMin = (*sorted)[2 * a];
        std::vector<SortKey>& byMax = (*sorted)[2 * a + 1];
        byMin.resize(m_Triangles.size());
        byMax.resize(m_Triangles.size());
        for (uint32_t i = 0; i < m_Triangles.size(); ++i)
        {
            byMin[i] = {m_Triangles[i].Min[a], m_Triangles[i].fArea, i};
            byMax[i] = {m_Triangles[i].Max[a], m_Triangles[i].fArea, i};
        }
        std::sort(byMin.begin(), byMin.end());
        std::sort(byMax.begin(), byMax.end());
    }
    m_Sorted.push_back(std::move(sorted));
    m_Side.assign(m_Triangles.size(), 0);
    m_Nodes.push_back(std::move(root));
    // Depth first, the min side's subtree before the max side's: the order
    // in which nodes are made is the order of a recursive build.
    std::vector<uint32_t> pending = {0};
    while (!pending.empty())
    {
        const uint32_t n = pending.back();
        pending.pop_back();
        if (!SplitNode(n))
            continue;
        // The second child is pushed first so that the first is popped next. If the root makes
        // nodes 1 and 2 and node 1 also splits, its children become 3 and 4 before node 2 is
        // looked at.
        pending.push_back(static_cast<uint32_t>(m_Nodes[n].nSecondChild));
        pending.push_back(static_cast<uint32_t>(m_Nodes[n].nFirstChild));
    }
    m_Sorted.clear();
    std::vector<uint8_t>().swap(m_Side);
}

// Turns the triangles kept in one node into shapes: they are grouped by shader, streamed through
// the mesh builder, and each geometry set it returns becomes a shape. A null builder or an empty
// node leaves the node without shapes.
void XTreeCullAction::RebuildShapes(Node& node, IXMeshBuilder* pBuilder)
{
    for (uint32_t i : node.Triangles)
    {
        const Triangle& t = m_Triangles[i];
        QOR_CHECK(t.Min[0] >= node.Min[0], "t.m_Min[0] >= c.m_Min[0]");
        QOR_CHECK(t.Min[1] >= node.Min[1], "t.m_Min[1] >= c.m_Min[1]");
        QOR_CHECK(t.Min[2] >= node.Min[2], "t.m_Min[2] >= c.m_Min[2]");
        QOR_CHECK(t.Max[0] <= node.Max[0], "t.m_Max[0] <= c.m_Max[0]");
        QOR_CHECK(t.Max[1] <= node.Max[1], "t.m_Max[1] <= c.m_Max[1]");
        QOR_CHECK(t.Max[2] <= node.Max[2], "t.m_Max[2] <= c.m_Max[2]");
    }
    if (node.Triangles.empty() || !pBuilder)
        return;
    IXGeometryInputStream* pStream = nullptr;
    if (XFAILED(pBuilder->QueryInterface(IID_IXGeometryInputStream, reinterpret_cast<void**>(&pStream))))
        return;
    // Groups of one shader, in the order each shader first appears.
    std::vector<XContainer*> shaders;
    std::vector<std::vector<uint32_t>> groups;
    // Keyed by the shader pointer, so triangles without a shader form a group of their own. The
    // map only finds the group; the order comes from the vectors.
    std::map<XContainer*, size_t> groupOf;
    for (uint32_t i : node.Triangles)
    {
        XContainer* pShader = m_ShapeRecords[m_Triangles[i].nShape].pShader;
        const auto it = groupOf.emplace(pShader, groups.size());
        if (it.second)
        {
            shaders.push_back(pShader);
            groups.emplace_back();
        }
        groups[it.first->second].push_back(i);
    }
    bool bWarned = false;
    for (size_t g = 0; g < groups.size(); ++g)
    {
        // The builder is shared by all groups and nodes, so it is reset and set up again for each
        // group.
        pBuilder->Reset();
        pBuilder->SetBuildMode(1);
        pBuilder->SetPositionTolerance(0.01f);
        pBuilder->SetTexCoordTolerance(0.01f);
        pBuilder->SetNormalTolerance(0.01f);
        pBuilder->EnableOutput(IXMeshBuilder::kOutputTexUnit0);
        pBuilder->EnableOutput(IXMeshBuilder::kOutputColors);
        pBuilder->EnableOutput(0);
        pBuilder->EnableOutput(IXMeshBuilder::kOutputNormals);
        pBuilder->SetWeightCount(0);
        pStream->BeginStream(0);
        pStream->BeginPrimitives(0);
        for (const auto& entry : m_Attributes)
            pStream->DeclareAttribute(entry.first.first, entry.first.second, entry.second.nSize);
        for (uint32_t i : groups[g])
        {
            const Triangle& t = m_Triangles[i];
            const ShapeRecord& record = m_ShapeRecords[t.nShape];
            for (uint32_t v : t.aVertex)
            {
                // Only attributes that the source shape supplied are sent. The arrays hold padding
                // zeros for the others, which would reach the builder as real values.
                for (const Key& key : record.Supplied)
                {
                    const auto ii = m_Attributes.find(key);
                    if (ii != m_Attributes.end())
                        pStream->SetAttribute(key.first, key.second,
                                              &ii->second.Data[static_cast<size_t>(v) * ii->second.nSize]);
                }
                pStream->EmitVertex();
            }
        }
        pStream->EndPrimitives();
        const uint32_t nSets = pBuilder->Build();
        // The flags of the whole group come from the shape of its first triangle.
        const uint32_t uFlags = m_ShapeRecords[m_Triangles[groups[g][0]].nShape].uFlags;
        for (uint32_t k = 0; k < nSets; ++k)
        {
            // The stored count is 16 bits wide. The break leaves only this group's loop; later
            // groups meet the same limit, and bWarned keeps the message to one per node.
            if (node.Shapes.size() >= kMaxNodeShapes)
            {
                if (!bWarned)
                    XSAux::QorGetWarningStream()->Printf(
                        "Tree-cull: a node makes more than %u shapes; the rest of its geometry is left out\n",
                        kMaxNodeShapes);
                bWarned = true;
                break;
            }
            XShape* pShape = NewContainer<XShape>();
            if (!pShape)
                break;
            pShape->m_pGeometry.Set(pBuilder->GetGeoSet(k, nullptr));
            pShape->m_pShader.Set(shaders[g]);
            // Writes bits 1 and 2 and keeps the other flags of the new shape.
            pShape->m_uFlags = (pShape->m_uFlags & ~6u) | (uFlags << 1);
            node.Shapes.push_back(pShape);
        }
    }
    pBuilder->Clear();
    pStream->Release();
}

// Renumbers the nodes and writes one entry per node into each array of pTree. Creation order
// places siblings next to each other, while the stored order is pre-order: for creation numbers 0
// to 4, where 0 splits into 1 and 2 and 1 into 3 and 4, the order is 0 1 3 4 2.
void XTreeCullAction::StoreTree(XTreeCullNode* pTree)
{
    const uint32_t N = static_cast<uint32_t>(m_Nodes.size());
    // Depth-first pre-order: a node, its min side's subtree, its max side's.
    std::vector<uint32_t> order;
    order.reserve(N);
    std::vector<uint32_t> pending = {0};
    while (!pending.empty())
    {
        const uint32_t n = pending.back();
        pending.pop_back();
        m_Nodes[n].nOutput = static_cast<uint32_t>(order.size());
        order.push_back(n);
        if (m_Nodes[n].uKind < 3)
        {
            pending.push_back(static_cast<uint32_t>(m_Nodes[n].nSecondChild));
            pending.push_back(static_cast<uint32_t>(m_Nodes[n].nFirstChild));
        }
    }
    XCoord3f* pMin = QorMFGetWritableData<XCoord3f>(pTree, &XTreeCullNode::m_Min, nullptr, N);
    XCoord3f* pMax = QorMFGetWritableData<XCoord3f>(pTree, &XTreeCullNode::m_Max, nullptr, N);
    uint32_t* pShapeIndex = QorMFGetWritableData<uint32_t>(pTree, &XTreeCullNode::m_ShapeIndex, nullptr, N);
    uint16_t* pShapeCount = QorMFGetWritableData<uint16_t>(pTree, &XTreeCullNode::m_ShapeCount, nullptr, N);
    uint16_t* pNextOutside = QorMFGetWritableData<uint16_t>(pTree, &XTreeCullNode::m_NextOutside, nullptr, N);
    float* pSplits = QorMFGetWritableData<float>(pTree, &XTreeCullNode::m_Splits, nullptr, N);
    uint16_t* pAxes = QorMFGetWritableData<uint16_t>(pTree, &XTreeCullNode::m_Axes, nullptr, N);
    for (const Node& node : m_Nodes)
    {
        const uint32_t k = node.nOutput;
        pMin[k] = {node.Min[0], node.Min[1], node.Min[2]};
        pMax[k] = {node.Max[0], node.Max[1], node.Max[2]};
        // This indexes the children of the group, which were added in creation order. The ranges
        // are therefore right for each node but do not rise steadily through the stored order.
        pShapeIndex[k] = node.nFirstShape;
        pShapeCount[k] = static_cast<uint16_t>(node.Shapes.size());
        pSplits[k] = node.fSplit;
        pAxes[k] = static_cast<uint16_t>(node.uKind);
    }
    // The entry after a subtree tells where to go on when that subtree is skipped; N means the
    // end. It fits 16 bits because of the node limit.
    pNextOutside[0] = static_cast<uint16_t>(N);
    for (uint32_t n : order)
    {
        const Node& node = m_Nodes[n];
        if (node.uKind >= 3)
            continue;
        const Node& first = m_Nodes[static_cast<uint32_t>(node.nFirstChild)];
        const Node& second = m_Nodes[static_cast<uint32_t>(node.nSecondChild)];
        // A first child continues at its sibling and a second child where its parent would. In the
        // five-node example, stored entries 0 to 4 receive 5, 4, 3, 4 and 5.
        pNextOutside[first.nOutput] = static_cast<uint16_t>(second.nOutput);
        // Reads the parent's entry, which is already final because order lists each parent before
        // its children.
        pNextOutside[second.nOutput] = pNextOutside[node.nOutput];
    }
    const size_t nPvs = static_cast<size_t>(N) * XTreeCullNode::PvsRowBytes(N);
    uint8_t* pPvs = QorMFGetWritableData<uint8_t>(pTree, &XTreeCullNode::m_PVS, nullptr, static_cast<uint32_t>(nPvs));
    // All bits are set for every row; nothing is computed per pair of nodes.
    std::fill(pPvs, pPvs + nPvs, uint8_t{0xFF});
}

// Drops only the nodes' references; shapes that were added to a group stay as long as the group
// holds them.
void XTreeCullAction::ReleaseNodes()
{
    for (Node& node : m_Nodes)
        for (XShape* p : node.Shapes)
            p->Release();
    m_Nodes.clear();
}

void XTreeCullAction::ReleaseResults()
{
    if (m_pTree)
        m_pTree->Release();
    if (m_pGroup)
        m_pGroup->Release();
    m_pTree = nullptr;
    m_pGroup = nullptr;
}

// Builds everything anew from the gathered data. The results of an earlier call are released
// first, so a caller that wants to keep a returned group longer must hold its own reference.
XContainer* XTreeCullAction::BuildTree()
{
    ReleaseResults();
    ReleaseNodes();
    m_pTree = NewContainer<XTreeCullNode>();
    m_pGroup = NewContainer<XGroup>();
    if (!m_pTree || !m_pGroup)
    {
        ReleaseResults();
        return nullptr;
    }
    XString name("KD_Root_");
    if (m_pSourceRoot)
        name += m_pSourceRoot->GetName();
    m_pGroup->m_strName = name;

    const auto ii = m_Attributes.find(Key(kKindPosition, 0));
    // Points into the gathered array, which nothing in the build resizes, and is cleared again
    // once the tree is stored. It is null only when no triangle was recorded.
    m_pPositions = ii != m_Attributes.end() ? ii->second.Data.data() : nullptr;
    BuildNodes();

    IXMeshBuilder* pBuilder = nullptr;
    QorGetRezur()->CreateInstance(CLSID_XMeshBuilder, IID_IXMeshBuilder, reinterpret_cast<void**>(&pBuilder));
    uint32_t nTotal = 0;
    for (Node& node : m_Nodes)
    {
        RebuildShapes(node, pBuilder);
        // Set before the shapes are added to the group, so the number equals the child index of
        // this node's first shape. If two nodes make 3 and 2 shapes, they start at 0 and 3.
        node.nFirstShape = nTotal;
        nTotal += static_cast<uint32_t>(node.Shapes.size());
        for (XShape* pShape : node.Shapes)
            m_pGroup->AddChild(pShape);
    }
    if (pBuilder)
        pBuilder->Release();
    StoreTree(m_pTree);
    m_pPositions = nullptr;

    XBoundSphere bounds;
    bounds.x = (m_SceneMin[0] + m_SceneMax[0]) * 0.5f;
    bounds.y = (m_SceneMin[1] + m_SceneMax[1]) * 0.5f;
    bounds.z = (m_SceneMin[2] + m_SceneMax[2]) * 0.5f;
    const float d[3] = {m_SceneMax[0] - m_SceneMin[0], m_SceneMax[1] - m_SceneMin[1], m_SceneMax[2] - m_SceneMin[2]};
    // Half the diagonal of the scene box: extents of 2, 3 and 6 give a diagonal of 7 and a radius
    // of 3.5. A scene without triangles is recognised by its inverted box and gets a radius of -1.
    bounds.Radius = m_SceneMax[0] < m_SceneMin[0] ? -1.0f : 0.5f * std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    m_pGroup->m_Bounds = bounds;
    m_pGroup->SetCore(m_pTree);

    if (!m_bReplaceSource)
        return m_pGroup;
    for (XShape* pShape : m_SourceShapes)
    {
        // The rebuilt shapes have their own geometry, and the records still hold the shaders, so
        // clearing the source shape does not take these from the new tree.
        pShape->m_pGeometry.Set(nullptr);
        pShape->m_pShader.Set(nullptr);
        pShape->Release();
    }
    // The references were given back in the loop; an entry left here would be released again by
    // the destructor.
    m_SourceShapes.clear();
    // The records no longer have a reference behind these pointers, so they are cleared.
    for (ShapeRecord& record : m_ShapeRecords)
        record.pShape = nullptr;
    if (m_pSourceRoot)
    {
        // The prune action removes the emptied shapes and what they leave
        // without children.
        if (XPruneAction* pPrune = XPruneAction::Create())
        {
            // Pruning comes before the new group is attached, so it works on the source graph
            // alone.
            pPrune->Apply(m_pSourceRoot);
            pPrune->Release();
        }
        // A root that cannot have children does not receive the group, yet the root is still what
        // is returned.
        if (XInteriorNode* pRoot = QorDynamicCast<XInteriorNode>(m_pSourceRoot))
            pRoot->AddChild(m_pGroup);
    }
    return m_pSourceRoot;
}
