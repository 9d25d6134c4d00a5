// The multi-index-set action, checked against an independent
// de-duplication of the same geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "XsTestSupport.h"
#include "support/AssertCatcher.h"
#include "xbase/QorObjectHelpers.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_MultiIndex.h"
#include "xs/XS_Skinning.h"

namespace
{
// Runs the multi-index action on a small triangle set and reads the result back. SetUp creates one
// action and one empty geometry per test, Give and GiveIndices fill the geometry's slots, and
// Apply converts it in place: the plain index set gives way to a multi-index set and the vertex
// sets shrink to distinct values. Multi and Indices then expose the new index lists for
// comparison. The fixture owns one reference to the action and one to the geometry; vertex and
// index sets belong to the geometry's slots alone.
class XsMultiIndex : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XActionClass::InitialiseActionSystem();
        m_pAction = QorCreateInstance<XMultiIndexSetAction>();
        // The created action gets an explicit reference here, while the geometry from XsNew
        // already carries one, so TearDown can release both in the same way.
        m_pAction->AddRef();
        m_pGeo = XsNew<XIndexedTriangleSet>();
    }
    void TearDown() override
    {
        m_pGeo->Release();
        m_pAction->Release();
    }

    // Builds a vertex set and puts it into one slot. The creating reference is dropped once the
    // slot has its own, so the returned pointer is borrowed and holds good only while the slot
    // keeps that set.
    template <class Set, class Element>
    Set* Give(QorCtrMember XGeoSet::*pSlot, const std::vector<Element>& values)
    {
        Set* pSet = XsNew<Set>();
        SetArray(pSet, &Set::m_Elements, values);
        (m_pGeo->*pSlot).Set(pSet);
        pSet->Release();
        return pSet;
    }
    void GiveIndices(const std::vector<uint16_t>& indices)
    {
        XIndexSet* pIndices = XsNew<XIndexSet>();
        SetArray(pIndices, &XIndexSet::m_Index, indices);
        m_pGeo->m_pIndexSet.Set(pIndices);
        pIndices->Release();
    }
    XMultiIndexSet* Multi() { return QorDynamicCast<XMultiIndexSet>(m_pGeo->m_pIndexSet.Get()); }
    // Widens a list to 32 bits, so 8-bit and 16-bit index lists can be compared with the same
    // expected vectors.
    static std::vector<uint32_t> Indices(XContainer* pList)
    {
        std::vector<uint32_t> out;
        EXPECT_TRUE(XsGetIndices(static_cast<XIndexArray*>(pList), &out));
        return out;
    }

    XMultiIndexSetAction* m_pAction = nullptr;
    XIndexedTriangleSet* m_pGeo = nullptr;
};

TEST_F(XsMultiIndex, QuadSharesItsCorners)
{
    Give<XCoord3fSet>(&XGeoSet::m_pCoordSet, std::vector<XCoord3f>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    // Two colours, one unused.
    Give<XColor4ubSet>(&XGeoSet::m_pColorSet,
                       std::vector<XColor4ub>{{1, 2, 3, 4}, {1, 2, 3, 4}, {9, 9, 9, 9}, {1, 2, 3, 4}});
    GiveIndices({0, 1, 2, 0, 2, 3});
    ASSERT_EQ(m_pAction->Apply(m_pGeo), S_OK);
    XMultiIndexSet* pMulti = Multi();
    ASSERT_NE(pMulti, nullptr);
    ASSERT_TRUE(QorIsKindOf<XIndexSet8>(pMulti->m_pPositionIndices.Get()));
    EXPECT_EQ(Indices(pMulti->m_pPositionIndices), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(GetArray<XCoord3f>(static_cast<XCoord3fSet*>(m_pGeo->m_pCoordSet.Get()), &XCoord3fSet::m_Elements).size(),
              4u);
    // The colour list always has an entry per index, over fewer values.
    EXPECT_EQ(Indices(pMulti->m_pColorIndices), (std::vector<uint32_t>{0, 0, 1, 0, 1, 0}));
    const auto colours = GetArray<XColor4ub>(static_cast<XColor4ubSet*>(m_pGeo->m_pColorSet.Get()),
                                             &XColor4ubSet::m_Elements);
    // Positions 0, 1 and 3 hold the same colour and merge into value 0, while position 2 becomes
    // value 1. The indices 0, 1, 2, 0, 2, 3 therefore turn into 0, 0, 1, 0, 1, 0 over two colours.
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[1].r, 9);
    EXPECT_EQ(pMulti->m_pNormalIndices.Get(), nullptr);

    // An already converted set is left alone.
    ASSERT_EQ(m_pAction->Apply(m_pGeo), S_OK);
    EXPECT_EQ(Multi(), pMulti);
}

// Random geometry with many duplicates (and -0 beside +0) against an
// independent de-duplication: every index still reaches an equal value,
// the values are distinct and all used, numbered in order of their first
// appearance among the original positions.
TEST_F(XsMultiIndex, MatchesIndependentDeduplication)
{
    // With 40 values the result must fit 8-bit indices; 600 leaves room for more than 255 distinct
    // values.
    for (uint32_t nValues : {40u, 600u})
    {
        SCOPED_TRACE(nValues);
        std::mt19937 rng(nValues);
        std::vector<XCoord3f> coords(nValues);
        for (XCoord3f& c : coords)
        {
            const float x = static_cast<float>(rng() % (nValues / 2)) - 3.0f;
            // Roughly half of the zeros become negative. A braced list is evaluated left to right,
            // so the order of the rng() calls is fixed and a seed gives the same data on each run.
            c = {x == 0 && (rng() & 1) ? -0.0f : x, 1.5f, static_cast<float>(rng() % 2)};
        }
        std::vector<uint16_t> indices(nValues * 2);
        for (uint16_t& i : indices)
            i = static_cast<uint16_t>(rng() % (nValues - 3)); // the last values go unused
        Give<XCoord3fSet>(&XGeoSet::m_pCoordSet, coords);
        GiveIndices(indices);
        ASSERT_EQ(m_pAction->Apply(m_pGeo), S_OK);

        // Independently: first position of each value (by value), among
        // the values some index uses.
        using Key = std::tuple<float, float, float>;
        std::map<Key, uint32_t> first;
        for (uint32_t i = 0; i < nValues; ++i)
            first.emplace(Key{coords[i].x, coords[i].y, coords[i].z}, i); // -0 == +0 as map keys
        std::map<uint32_t, Key> used; // by first position
        for (uint16_t i : indices)
        {
            const Key key{coords[i].x, coords[i].y, coords[i].z};
            // The value is filed under its first position even when only a later duplicate is
            // indexed: if positions 2 and 9 are equal and just 9 is used, the entry is 2. Map
            // order then gives the expected output order.
            used.emplace(first[key], key);
        }
        const auto out = GetArray<XCoord3f>(static_cast<XCoord3fSet*>(m_pGeo->m_pCoordSet.Get()),
                                            &XCoord3fSet::m_Elements);
        ASSERT_EQ(out.size(), used.size());
        uint32_t j = 0;
        for (const auto& [uFirst, key] : used)
        {
            EXPECT_EQ(Key(out[j].x, out[j].y, out[j].z), key) << "value " << j;
            // The key comparison treats -0 and +0 as equal, so only the sign bit can tell which of
            // the two copies was kept.
            EXPECT_EQ(std::signbit(out[j].x), std::signbit(coords[uFirst].x)) << "kept from its first position";
            ++j;
        }
        const std::vector<uint32_t> newIndices = Indices(Multi()->m_pPositionIndices);
        ASSERT_EQ(newIndices.size(), indices.size());
        for (size_t k = 0; k < indices.size(); ++k)
        {
            // Must stop the test on failure, because the next line uses this index to read the
            // output array.
            ASSERT_LT(newIndices[k], out.size());
            EXPECT_EQ(out[newIndices[k]].x, coords[indices[k]].x);
        }
        EXPECT_EQ(QorIsKindOf<XIndexSet8>(Multi()->m_pPositionIndices.Get()), used.size() <= 255);
        m_pGeo->m_pIndexSet.Set(nullptr);
    }
}

// Both positions are equal, so a conversion would merge them; a count still at 2 shows that none
// took place.
TEST_F(XsMultiIndex, SetsLeftAlone)
{
    Give<XCoord3fSet>(&XGeoSet::m_pCoordSet, std::vector<XCoord3f>{{0, 0, 0}, {0, 0, 0}});
    // No index set.
    ASSERT_EQ(m_pAction->Apply(m_pGeo), S_OK);
    EXPECT_EQ(m_pGeo->m_pIndexSet.Get(), nullptr);
    // With weights.
    GiveIndices({0, 1});
    XWeightSet* pWeights = XsNew<XWeightSet>();
    m_pGeo->m_pWeightSet.Set(pWeights);
    pWeights->Release();
    ASSERT_EQ(m_pAction->Apply(m_pGeo), S_OK);
    EXPECT_TRUE(QorIsKindOf<XIndexSet>(m_pGeo->m_pIndexSet.Get()));
    EXPECT_EQ(m_pGeo->m_pCoordSet.Get() ? static_cast<XCoord3fSet*>(m_pGeo->m_pCoordSet.Get())->m_Elements.GetCount()
                                        : 0,
              2u);

    // A vertex set applied on its own (no conversion under way) is kept.
    XCoord3fSet* pLoose = XsNew<XCoord3fSet>();
    SetArray(pLoose, &XCoord3fSet::m_Elements, std::vector<XCoord3f>{{0, 0, 0}, {0, 0, 0}});
    ASSERT_EQ(m_pAction->Apply(pLoose), S_OK);
    EXPECT_EQ(pLoose->m_Elements.GetCount(), 2u);
    pLoose->Release();

    // Indices past the values are reported and kept.
    m_pGeo->m_pWeightSet.Set(nullptr);
    GiveIndices({0, 1, 7});
    AssertCatcher catcher;
    ASSERT_EQ(m_pAction->Apply(m_pGeo), S_OK);
    EXPECT_TRUE(catcher.Saw("every index lies inside its vertex data"));
    // Positions 0 and 1 merge into value 0. Index 7 has no value among the two coordinates and
    // passes through unchanged, while the rest of the set is still converted.
    EXPECT_EQ(Indices(Multi()->m_pPositionIndices), (std::vector<uint32_t>{0, 0, 7}));
}
} // namespace
