// The visibility set generator: its random generator against the published
// minimal-standard sequence, and the matrices it writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "AuxSceneBuilder.h"
#include "aux/XPVSGenerator.h"
#include "aux/XTreeCullAction.h"
#include "xs/XS_Exported.h"
#include "xs/XS_Main.h"

namespace pvs_test
{
// The minimal-standard sequence from seed 1 computed in 64 bits (no
// Schrage factorisation), checked against its published values.
std::vector<int64_t> MinimalStandard(size_t n)
{
    std::vector<int64_t> x(n + 1);
    x[0] = 1;
    for (size_t i = 1; i <= n; ++i)
        x[i] = x[i - 1] * 16807 % 2147483647;
    return x;
}

TEST(AuxPVSRandom, FollowsThePublishedSequenceThroughTheShuffle)
{
    const std::vector<int64_t> x = MinimalStandard(12000);
    const int64_t aPublished[] = {16807,     282475249, 1622650073, 984943658,  1144108930,
                                  470211272, 101027544, 1457850878, 1458777923, 2007237709};
    for (size_t i = 0; i < 10; ++i)
        ASSERT_EQ(x[i + 1], aPublished[i]) << i;
    ASSERT_EQ(x[10000], 1043618065);

    // Forty steps from the seed; the last 32 fill the table, entry 0 being
    // the 40th; each draw then takes one more step.
    XPVSRandom random(1);
    EXPECT_EQ(random.GetState(), x[40]);
    int64_t table[32];
    for (int j = 0; j < 32; ++j)
        table[j] = x[40 - j];
    int64_t out = table[0];
    for (size_t s = 41; s <= 10000; ++s)
    {
        const int64_t j = out / (int64_t{1} << 26);
        out = table[j];
        table[j] = x[s];
        ASSERT_EQ(random.NextInteger(), out) << "draw " << s - 40;
    }
    EXPECT_EQ(random.GetState(), 1043618065);
}

TEST(AuxPVSRandom, FloatsAreTheIntegersScaledAndClamped)
{
    XPVSRandom a(1), b(1);
    for (int i = 0; i < 1000; ++i)
    {
        const float f = a.Next();
        const float want = static_cast<float>(b.NextInteger()) / 2147483648.0f;
        EXPECT_EQ(f, want > 0.99999988f ? 0.99999988f : want);
        EXPECT_GE(f, 0.0f);
        EXPECT_LT(f, 1.0f);
    }
}
} // namespace pvs_test

namespace pvs_test
{
struct ProgressLog : IXPVSProgress
{
    void Progress(float f) override { Calls.push_back(f); }
    std::vector<float> Calls;
};

// Eight closed boxes in a row, two shapes of four: a tree of several
// leaves whose cells see some boxes and not others.
class AuxPVS : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pRoot = AuxNew<XGroup>();
        m_pShader = AuxNew<XSimpleShader>();
        for (int s = 0; s < 2; ++s)
        {
            AuxTriangles tris;
            for (int b = 0; b < 4; ++b)
            {
                const float x = static_cast<float>(s * 4 + b) * 10.0f;
                const float lo[3] = {x, 0, 0}, hi[3] = {x + 2, 2 + b * 0.5f, 2};
                AuxAddBox(tris, lo, hi);
            }
            XShape* pShape = AuxMeshShape(tris, m_pShader);
            m_pRoot->AddChild(pShape);
            pShape->Release();
        }
    }
    void TearDown() override
    {
        m_pShader->Release();
        m_pRoot->Release();
    }
    // A fresh culling tree of the scene (one reference).
    XGroup* Tree(uint32_t nLeafTriangles)
    {
        XTreeCullAction* p = XTreeCullAction::Create();
        p->SetReplaceSource(0);
        p->SetMaxLeafTriangles(nLeafTriangles);
        p->Apply(m_pRoot);
        XGroup* pGroup = QorDynamicCast<XGroup>(p->BuildTree());
        pGroup->AddRef();
        p->Release();
        return pGroup;
    }
    static IXPVSGenerator* Generator()
    {
        IXPVSGenerator* p = nullptr;
        QorGetRezur()->CreateInstance(CLSID_XPVSGenerator, IID_IXPVSGenerator, reinterpret_cast<void**>(&p));
        return p;
    }
    static std::vector<uint8_t> Pvs(XGroup* pGroup)
    {
        uint32_t n = 0;
        const uint8_t* p = QorMFGetData<uint8_t>(static_cast<XTreeCullNode*>(pGroup->m_pCore.Get()),
                                                 &XTreeCullNode::m_PVS, &n);
        return std::vector<uint8_t>(p, p + n);
    }
    XGroup* m_pRoot = nullptr;
    XSimpleShader* m_pShader = nullptr;
};

bool Bit(const std::vector<uint8_t>& pvs, uint32_t nRowBytes, uint32_t row, uint32_t k)
{
    return (pvs[row * nRowBytes + k / 8] >> (k % 8)) & 1;
}

TEST_F(AuxPVS, SameMatrixOnEveryRunAndRowsFollowTheTree)
{
    std::vector<uint8_t> first;
    for (int run = 0; run < 2; ++run)
    {
        XGroup* pGroup = Tree(6);
        IXPVSGenerator* p = Generator();
        ASSERT_NE(p, nullptr);
        p->SetSampleCounts(0, 400);
        EXPECT_EQ(p->Generate(pGroup), 0);
        const std::vector<uint8_t> pvs = Pvs(pGroup);
        if (run == 0)
            first = pvs;
        else
            EXPECT_EQ(pvs, first);

        XTreeCullNode* pTree = static_cast<XTreeCullNode*>(pGroup->m_pCore.Get());
        uint32_t N = 0;
        const uint16_t* pNext = QorMFGetData<uint16_t>(pTree, &XTreeCullNode::m_NextOutside, &N);
        const uint32_t R = (N + 7) / 8;
        ASSERT_GT(N, 4u);
        size_t nSet = 0;
        for (uint32_t n = 0; n < N; ++n)
            for (uint32_t k = 0; k < N; ++k)
            {
                nSet += Bit(pvs, R, n, k);
                if (pNext[k] == k + 1)
                    continue;
                // An interior node is marked wherever a child is.
                const uint32_t lower = k + 1, upper = pNext[k + 1];
                if (Bit(pvs, R, n, lower) || Bit(pvs, R, n, upper))
                {
                    EXPECT_TRUE(Bit(pvs, R, n, k)) << "row " << n << " node " << k;
                }
            }
        // An interior row is the union of its children's rows.
        for (uint32_t n = 0; n < N; ++n)
        {
            if (pNext[n] == n + 1)
                continue;
            for (uint32_t k = 0; k < N; ++k)
                EXPECT_EQ(Bit(pvs, R, n, k), Bit(pvs, R, n + 1, k) || Bit(pvs, R, pNext[n + 1], k));
        }
        // Some nodes are hidden from some cells, and every row sees something.
        EXPECT_GT(nSet, 0u);
        EXPECT_LT(nSet, size_t{N} * N);
        p->Release();
        pGroup->Release();
    }
}

TEST_F(AuxPVS, RefusalsAndSingleLeafTrees)
{
    IXPVSGenerator* p = Generator();
    // A group without a tree, or with a broken one, is refused untouched.
    XGroup* pPlain = AuxNew<XGroup>();
    EXPECT_EQ(p->Generate(pPlain), 1);
    EXPECT_EQ(p->Generate(nullptr), 1);
    XMatrix* pMatrix = AuxNew<XMatrix>();
    pPlain->SetCore(pMatrix);
    pMatrix->Release();
    EXPECT_EQ(p->Generate(pPlain), 1);
    pPlain->Release();

    XGroup* pBroken = Tree(6);
    XTreeCullNode* pTree = static_cast<XTreeCullNode*>(pBroken->m_pCore.Get());
    uint32_t N = 0;
    QorMFGetData<uint16_t>(pTree, &XTreeCullNode::m_NextOutside, &N);
    QorMFGetWritableData<uint16_t>(pTree, &XTreeCullNode::m_NextOutside, nullptr, N)[1] = 0xFFFF;
    const std::vector<uint8_t> before = Pvs(pBroken);
    EXPECT_EQ(p->Generate(pBroken), 1);
    EXPECT_EQ(Pvs(pBroken), before);
    pBroken->Release();

    // One leaf: one progress call at 0; without clearing, the row keeps
    // its ones; with clearing, only bit 0 can be set.
    ProgressLog progress;
    p->SetProgressCallback(&progress);
    p->SetSampleCounts(0, 100);
    XGroup* pLeaf = Tree(1000);
    p->SetClearRows(0);
    EXPECT_EQ(p->Generate(pLeaf), 0);
    EXPECT_EQ(progress.Calls, std::vector<float>{0.0f});
    EXPECT_EQ(Pvs(pLeaf), std::vector<uint8_t>{0xFF});
    p->SetClearRows(1);
    EXPECT_EQ(p->Generate(pLeaf), 0);
    EXPECT_EQ(Pvs(pLeaf), std::vector<uint8_t>{0x01});
    pLeaf->Release();
    p->Release();
}
} // namespace pvs_test
