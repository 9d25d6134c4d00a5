// The visibility set generator: the shuffled congruential generator, the
// walk over the culling tree and the sampling of a leaf cell.
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "aux/XPVSGenerator.h"
#include "aux/XRayTraceAction.h"
#include "aux/XSAuxUnit.h"
#include "xbase/Logging.h"
#include "xbase/QorObject.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Core.h"
#include "xs/XS_Exported.h"
#include "xs/XS_Validate.h"

namespace
{
constexpr int32_t kMultiplier = 16807;
constexpr int32_t kModulus = 2147483647; // 2^31 - 1
// Schrage's factorisation of the modulus: kModulus = kMultiplier * kQuotient + kRemainder.
constexpr int32_t kQuotient = 127773;
constexpr int32_t kRemainder = 2836;
constexpr int32_t kTableSize = 32;
// Outputs in 1 .. 2^31 - 2 divided by this pick a table entry.
constexpr int32_t kTableDivisor = 1 + (kModulus - 1) / kTableSize;
constexpr float kLargestOutput = 0.99999988f;
} // namespace

XPVSRandom::XPVSRandom(int32_t nSeed)
{
    // A zero state would stay zero.
    m_nState = nSeed < 1 ? 1 : nSeed;
    // Eight steps to leave the seed behind, then 32 to fill the table.
    for (int32_t j = kTableSize + 7; j >= 0; --j)
    {
        Step();
        if (j < kTableSize)
            m_aTable[j] = m_nState;
    }
    m_nOutput = m_aTable[0];
}

int32_t XPVSRandom::Step()
{
    const int32_t k = m_nState / kQuotient;
    m_nState = kMultiplier * (m_nState - k * kQuotient) - kRemainder * k;
    if (m_nState < 0)
        m_nState += kModulus;
    return m_nState;
}

int32_t XPVSRandom::NextInteger()
{
    Step();
    const int32_t j = m_nOutput / kTableDivisor;
    m_nOutput = m_aTable[j];
    m_aTable[j] = m_nState;
    return m_nOutput;
}

float XPVSRandom::Next()
{
    const float f = static_cast<float>(NextInteger()) * (1.0f / 2147483648.0f);
    return f > kLargestOutput ? kLargestOutput : f;
}

namespace
{
class XPVSGenerator : public QorObject<IXPVSGenerator, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XPVSGenerator)
    QOR_BEGIN_INTERFACE_MAP(XPVSGenerator)
        QOR_INTERFACE_ENTRY(IXPVSGenerator)
    QOR_END_INTERFACE_MAP()

public:
    ~XPVSGenerator() override
    {
        if (m_pTracer)
            m_pTracer->Release();
    }

    int32_t Generate(XGroup* pGroup) override;
    HRESULT SetSampleCounts(uint32_t nFirstSamples, uint32_t nRaysPerCell) override
    {
        m_nFirstSamples = nFirstSamples;
        m_nRaysPerCell = nRaysPerCell;
        return S_OK;
    }
    HRESULT SetGridSpacing(float fSpacing) override
    {
        m_fGridSpacing = fSpacing;
        return S_OK;
    }
    HRESULT SetDirectionCount(uint32_t nCount) override
    {
        m_nDirections = nCount;
        return S_OK;
    }
    HRESULT SetDirectionJitter(float fJitter) override
    {
        m_fJitter = fJitter;
        return S_OK;
    }
    HRESULT SetClearRows(uint32_t bClear) override
    {
        m_bClearRows = bClear;
        return S_OK;
    }
    HRESULT SetProgressCallback(IXPVSProgress* pCallback) override
    {
        m_pProgress = pCallback;
        return S_OK;
    }

private:
    // The arrays of the tree being filled.
    struct Tree
    {
        uint32_t nNodes = 0;
        uint32_t nRowBytes = 0;
        const uint16_t* pNextOutside = nullptr;
        const uint16_t* pAxes = nullptr;
        const float* pSplits = nullptr;
        uint8_t* pPVS = nullptr;
    };

    void Walk(const Tree& tree, const float* pLo, const float* pHi);
    void SampleCell(const float* pLo, const float* pHi);
    void MarkAncestors(const Tree& tree, uint8_t* pRow);

    XPVSRandom m_Random{1};
    XRayTraceAction* m_pTracer = nullptr;
    std::map<XShape*, uint32_t> m_ShapeMap;
    std::set<uint32_t> m_Visible;

    uint32_t m_nFirstSamples = 10000;
    uint32_t m_nRaysPerCell = 25000;
    float m_fGridSpacing = 100.0f;
    uint32_t m_nDirections = 100;
    float m_fJitter = 0.0f;
    uint32_t m_bClearRows = 1;
    IXPVSProgress* m_pProgress = nullptr;
};

bool TestBit(const uint8_t* pRow, uint32_t k)
{
    return (pRow[k / 8] >> (k % 8)) & 1u;
}

void SetBit(uint8_t* pRow, uint32_t k)
{
    pRow[k / 8] = static_cast<uint8_t>(pRow[k / 8] | (1u << (k % 8)));
}

int32_t XPVSGenerator::Generate(XGroup* pGroup)
{
    XTreeCullNode* pTree = pGroup ? QorDynamicCast<XTreeCullNode>(pGroup->m_pCore.Get()) : nullptr;
    if (!pTree)
        return 1;
    // The tree may come from an archive: its indices are walked below, so
    // a tree whose arrays disagree is refused (the check logs why).
    if (!XsCheckTreeCull(pTree, pGroup->GetChildCount()))
        return 1;

    if (m_pTracer)
        m_pTracer->Release();
    m_pTracer = XRayTraceAction::Create();
    if (!m_pTracer)
        return 1;
    m_pTracer->SetSideMode(XRayTraceAction::kFrontOfNearest);
    m_pTracer->Apply(pGroup);

    Tree tree;
    uint32_t nCount = 0;
    const XCoord3f* pMin = QorMFGetData<XCoord3f>(pTree, &XTreeCullNode::m_Min, &nCount);
    const XCoord3f* pMax = QorMFGetData<XCoord3f>(pTree, &XTreeCullNode::m_Max, &nCount);
    const uint32_t* pShapeIndex = QorMFGetData<uint32_t>(pTree, &XTreeCullNode::m_ShapeIndex, &nCount);
    const uint16_t* pShapeCount = QorMFGetData<uint16_t>(pTree, &XTreeCullNode::m_ShapeCount, &nCount);
    tree.pNextOutside = QorMFGetData<uint16_t>(pTree, &XTreeCullNode::m_NextOutside, &nCount);
    tree.pAxes = QorMFGetData<uint16_t>(pTree, &XTreeCullNode::m_Axes, &nCount);
    tree.pSplits = QorMFGetData<float>(pTree, &XTreeCullNode::m_Splits, &nCount);
    tree.nNodes = pTree->GetNodeCount();
    tree.nRowBytes = static_cast<uint32_t>(XTreeCullNode::PvsRowBytes(tree.nNodes));

    for (uint32_t n = 0; n < tree.nNodes; ++n)
        for (uint32_t j = 0; j < pShapeCount[n]; ++j)
            if (XShape* pShape = QorDynamicCast<XShape>(pGroup->GetChild(pShapeIndex[n] + j)))
                m_ShapeMap[pShape] = n;

    uint32_t nPvsBytes = 0;
    QorMFGetData<uint8_t>(pTree, &XTreeCullNode::m_PVS, &nPvsBytes);
    tree.pPVS = QorMFGetWritableData<uint8_t>(pTree, &XTreeCullNode::m_PVS, nullptr, nPvsBytes);

    const float lo[3] = {pMin[0].x, pMin[0].y, pMin[0].z};
    const float hi[3] = {pMax[0].x, pMax[0].y, pMax[0].z};
    Walk(tree, lo, hi);
    return 0;
}

// Depth first from the root, the min side before the max side, so that the
// leaves take their random numbers in the same order on every run. The
// walk keeps its own stack: an archived tree may be deep.
void XPVSGenerator::Walk(const Tree& tree, const float* pLo, const float* pHi)
{
    struct Frame
    {
        uint32_t n;
        float Lo[3], Hi[3];
        bool bChildrenDone;
    };
    const uint32_t R = tree.nRowBytes;
    std::vector<Frame> stack;
    stack.push_back({0, {pLo[0], pLo[1], pLo[2]}, {pHi[0], pHi[1], pHi[2]}, false});
    while (!stack.empty())
    {
        const Frame f = stack.back();
        const uint32_t n = f.n;
        uint8_t* pRow = tree.pPVS + static_cast<size_t>(n) * R;
        if (tree.pNextOutside[n] == n + 1)
        {
            stack.pop_back();
            if (m_pProgress)
                m_pProgress->Progress(100.0f * static_cast<float>(n) / static_cast<float>(tree.nNodes));
            m_Visible.clear();
            SampleCell(f.Lo, f.Hi);
            if (m_bClearRows)
                std::fill(pRow, pRow + R, uint8_t{0});
            for (uint32_t k : m_Visible)
                SetBit(pRow, k);
            MarkAncestors(tree, pRow);
            continue;
        }
        const uint32_t a = tree.pAxes[n];
        if (!QOR_CHECK(a <= 2, "axis>=0 && axis<=2"))
        {
            stack.pop_back();
            continue;
        }
        const uint32_t m = n + 1, c = tree.pNextOutside[n + 1];
        if (!f.bChildrenDone)
        {
            // The cells are the split boxes, not the loose node boxes.
            stack.back().bChildrenDone = true;
            Frame upper = {c, {f.Lo[0], f.Lo[1], f.Lo[2]}, {f.Hi[0], f.Hi[1], f.Hi[2]}, false};
            upper.Lo[a] = tree.pSplits[n];
            Frame lower = {m, {f.Lo[0], f.Lo[1], f.Lo[2]}, {f.Hi[0], f.Hi[1], f.Hi[2]}, false};
            lower.Hi[a] = tree.pSplits[n];
            stack.push_back(upper);
            stack.push_back(lower);
            continue;
        }
        stack.pop_back();
        const uint8_t* pRowM = tree.pPVS + static_cast<size_t>(m) * R;
        const uint8_t* pRowC = tree.pPVS + static_cast<size_t>(c) * R;
        for (uint32_t i = 0; i < tree.nNodes; ++i)
        {
            const uint8_t uMask = static_cast<uint8_t>(1u << (i % 8));
            pRow[i / 8] = static_cast<uint8_t>((pRow[i / 8] & ~uMask) |
                                               ((TestBit(pRowM, i) || TestBit(pRowC, i)) ? uMask : 0));
        }
    }
}

// Sets the bit of every interior node one of whose children's bits is set,
// children first: in pre-order a node's children follow it, so a walk
// from the last node back to the first meets them before it.
void XPVSGenerator::MarkAncestors(const Tree& tree, uint8_t* pRow)
{
    for (uint32_t m = tree.nNodes; m-- > 0;)
    {
        if (tree.pNextOutside[m] == m + 1)
            continue;
        if (TestBit(pRow, m + 1) || TestBit(pRow, tree.pNextOutside[m + 1]))
            SetBit(pRow, m);
    }
}

void XPVSGenerator::SampleCell(const float* pLo, const float* pHi)
{
    for (uint32_t i = 0; i < m_nRaysPerCell; ++i)
    {
        XVector3f origin;
        origin.x = pLo[0] + m_Random.Next() * (pHi[0] - pLo[0]);
        origin.y = pLo[1] + m_Random.Next() * (pHi[1] - pLo[1]);
        origin.z = pLo[2] + m_Random.Next() * (pHi[2] - pLo[2]);
        XVector3f d;
        float fLengthSq;
        do
        {
            d.x = 2.0f * m_Random.Next() - 1.0f;
            d.y = 2.0f * m_Random.Next() - 1.0f;
            d.z = 2.0f * m_Random.Next() - 1.0f;
            fLengthSq = d.x * d.x + d.y * d.y + d.z * d.z;
        } while (fLengthSq > 1.0f);
        const float fLength = std::sqrt(fLengthSq);
        if (fLength > 0.0f)
        {
            d.x /= fLength;
            d.y /= fLength;
            d.z /= fLength;
        }
        XShape* pShape = nullptr;
        if (!m_pTracer->RayTrace(origin, d, 0.001f, 1e20f, &pShape, nullptr))
            continue;
        const auto it = m_ShapeMap.find(pShape);
        // A shape outside the tree adds nothing to the set.
        if (QOR_CHECK(it != m_ShapeMap.end(), "ii!=mShapeMap.end()"))
            m_Visible.insert(it->second);
    }
}
} // namespace

QOR_IMPLEMENT_CLASS(XPVSGenerator, XPVSGenerator, &CLSID_XPVSGenerator, &g_XSAuxUnit)
