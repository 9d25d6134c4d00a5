// The multi-index-set action.
#include "xs/XS_MultiIndex.h"

#include <array>
#include <cstring>
#include <unordered_map>

#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xctr/XMFImpl.h"
#include "xs/XSUnit.h"
#include "xs/XS_Geometry.h"

// Splits the shared index list of a geometry set into one list per kind of vertex data. A walk
// that reaches such a set enters Convert, which opens a conversion with BeginGeoSet, applies the
// action again to each vertex set and closes with EndGeoSet. The nested applications arrive
// through the method table at CompactMethod, which finds its source indices and its destination
// through the action's two current pointers. The old index list must stay in the geometry set
// until EndGeoSet, because each vertex set reads it.
QOR_IMPLEMENT_ACTION(XMultiIndexSetAction, XAction, &CLSID_XMultiIndexSetAction, &g_XSUnit)

namespace
{
// One value as words, floats with -0 taken as +0 so that equal values have
// equal keys (a NaN equals only a NaN of the same bits).
using ValueKey = std::array<uint32_t, 4>;
// Folds all four words into the hash. A collision costs only time, since the map still compares
// whole keys.
struct ValueKeyHash
{
    size_t operator()(const ValueKey& key) const
    {
        uint64_t h = 0xCBF29CE484222325ull;
        for (uint32_t w : key)
            h = (h ^ w) * 0x100000001B3ull;
        // Mixes the upper half into the lower, so it still counts where size_t has 32 bits.
        return static_cast<size_t>(h ^ (h >> 32));
    }
};
} // namespace

// Works in three passes: group equal values, mark and number the groups in use, rewrite the
// indices. For values A, B, A, C and indices 2, 1, 0 the groups are 0, 1, 0, 2; C is unused, so
// pKept becomes 0, 1 and the indices 0, 1, 0.
void XsCompactIndexedValues(const uint32_t* pValues, uint32_t nValues, uint32_t nComponents, bool bFloats,
                            uint16_t* pIndices, uint32_t nIndices, std::vector<uint32_t>* pKept)
{
    pKept->clear();
    // The group of each position; groups are numbered by their lowest
    // position, the order in which a walk over the positions meets them.
    std::vector<uint32_t> group(nValues);
    std::vector<uint32_t> firstOf;
    std::unordered_map<ValueKey, uint32_t, ValueKeyHash> groups; // looked up only
    groups.reserve(nValues);
    for (uint32_t i = 0; i < nValues; ++i)
    {
        // Zeroed so that words beyond nComponents are equal in all keys. Only four words fit, a
        // limit CompactMethod asserts for its element types.
        ValueKey key = {};
        for (uint32_t c = 0; c < nComponents && c < key.size(); ++c)
        {
            // Widened to 64 bits because position times components can exceed 32.
            const uint32_t w = pValues[uint64_t{i} * nComponents + c];
            // The sign bit alone is the float -0. Only the key is changed; a kept value retains
            // its own bits.
            key[c] = bFloats && w == 0x80000000u ? 0 : w;
        }
        // emplace inserts only if the key is new, and numbers already given are below
        // firstOf.size(). Finding exactly that number therefore means this position opened a
        // group.
        auto it = groups.emplace(key, static_cast<uint32_t>(firstOf.size())).first;
        if (it->second == firstOf.size())
            firstOf.push_back(i);
        group[i] = it->second;
    }
    constexpr uint32_t kUnused = UINT32_MAX;
    // Serves first as a mark, where 0 means used, and then holds the final numbers.
    std::vector<uint32_t> newIndex(firstOf.size(), kUnused);
    bool bOutside = false;
    for (uint32_t k = 0; k < nIndices; ++k)
        if (pIndices[k] < nValues)
            newIndex[group[pIndices[k]]] = 0;
        else
            bOutside = true;
    QOR_CHECK(!bOutside, "every index lies inside its vertex data");
    for (uint32_t g = 0; g < firstOf.size(); ++g)
        if (newIndex[g] != kUnused)
        {
            // Numbers close the gaps left by unused groups: if only groups 0 and 2 are used, they
            // become 0 and 1.
            newIndex[g] = static_cast<uint32_t>(pKept->size());
            pKept->push_back(firstOf[g]);
        }
    // The narrowing loses nothing: a group's number is at most the position of any member, and its
    // new number is at most the old, so no index grows.
    for (uint32_t k = 0; k < nIndices; ++k)
        if (pIndices[k] < nValues)
            pIndices[k] = static_cast<uint16_t>(newIndex[group[pIndices[k]]]);
}

namespace
{
XMultiIndexSetAction* Self(XActionBase* pAction)
{
    return static_cast<XMultiIndexSetAction*>(pAction);
}

// Compacts the set's values into a list of the current multi-index set.
template <class Set, class Element, bool bFloats>
HRESULT CompactMethod(XActionBase* pAction, XContainer* pCtr, QorCtrMember XMultiIndexSet::*pList)
{
    static_assert(sizeof(Element) % 4 == 0 && sizeof(Element) <= 16, "values compact as whole words");
    constexpr uint32_t nComponents = sizeof(Element) / 4;
    XMultiIndexSet* pMulti = Self(pAction)->GetCurrentMultiIndexSet();
    XIndexedGeoSet* pGeo = Self(pAction)->GetCurrentGeoSet();
    XIndexSet* pSource = pGeo ? QorDynamicCast<XIndexSet>(pGeo->m_pIndexSet.Get()) : nullptr;
    // A vertex set reached outside a conversion, or without a 16-bit source list, stays as it is
    // and counts as success.
    if (!pMulti || !pSource)
        return S_OK;
    Set* pSet = static_cast<Set*>(pCtr);
    uint32_t nValues = 0, nIndices = 0;
    const Element* pValues = QorMFGetData<Element>(pSet, &Set::m_Elements, &nValues);
    const uint16_t* pSourceIndices = QorMFGetData<uint16_t>(pSource, &XIndexSet::m_Index, &nIndices);
    // Copied into words so that floats are not read through an integer pointer. An empty set skips
    // the copy, as its data pointer may be null.
    std::vector<uint32_t> words(size_t{nValues} * nComponents);
    if (nValues)
        std::memcpy(words.data(), pValues, words.size() * 4);
    // A private copy, since the source list is shared and the other vertex sets still need the old
    // indices.
    std::vector<uint16_t> indices(pSourceIndices, pSourceIndices + nIndices);
    std::vector<uint32_t> kept;
    XsCompactIndexedValues(words.data(), nValues, nComponents, bFloats, indices.data(), nIndices, &kept);

    // Collected before the set's own storage is requested for writing at the smaller count,
    // because pValues refers to that storage.
    std::vector<Element> compacted(kept.size());
    for (size_t j = 0; j < kept.size(); ++j)
        compacted[j] = pValues[kept[j]];
    Element* pOut = QorMFGetModifiedData<Element>(pSet, &Set::m_Elements, nullptr, static_cast<uint32_t>(kept.size()));
    if (pOut && !compacted.empty())
        std::memcpy(pOut, compacted.data(), compacted.size() * sizeof(Element));

    XContainer* pNewList = nullptr;
    // 255 kept values give new indices 0 to 254, so compaction never assigns 255 in a byte list.
    // 256 values already take the 16-bit form.
    if (kept.size() > 255)
    {
        XIndexSet* p16 = QorCreateInstance<XIndexSet>();
        if (p16 && nIndices)
            std::memcpy(QorMFGetWritableData<uint16_t>(p16, &XIndexSet::m_Index, nullptr, nIndices), indices.data(),
                        nIndices * sizeof(uint16_t));
        pNewList = p16;
    }
    else
    {
        XIndexSet8* p8 = QorCreateInstance<XIndexSet8>();
        // Stays null if creation failed or there are no indices; the loop then does nothing, and
        // an empty list is still handed over.
        uint8_t* pBytes = p8 && nIndices ? QorMFGetWritableData<uint8_t>(p8, &XIndexSet8::m_Index, nullptr, nIndices)
                                         : nullptr;
        for (uint32_t k = 0; pBytes && k < nIndices; ++k)
            pBytes[k] = static_cast<uint8_t>(indices[k]);
        pNewList = p8;
    }
    if (pNewList)
    {
        // Keeps the new list alive during the hand-over; after the release the member's reference
        // holds it.
        pNewList->AddRef();
        (pMulti->*pList).Set(pNewList);
        pNewList->Release();
    }
    return S_OK;
}

HRESULT CoordMethod(XActionBase* pAction, XContainer* pCtr)
{
    return CompactMethod<XCoord3fSet, XCoord3f, true>(pAction, pCtr, &XMultiIndexSet::m_pPositionIndices);
}

HRESULT NormalMethod(XActionBase* pAction, XContainer* pCtr)
{
    return CompactMethod<XNormal3fSet, XNormal3f, true>(pAction, pCtr, &XMultiIndexSet::m_pNormalIndices);
}

// Compared as raw bits: the word 0x80000000 is a colour of its own here, and treating it as -0
// would merge it with the all-zero colour.
HRESULT ColorMethod(XActionBase* pAction, XContainer* pCtr)
{
    return CompactMethod<XColor4ubSet, XColor4ub, false>(pAction, pCtr, &XMultiIndexSet::m_pColorIndices);
}

HRESULT TexCoordMethod(XActionBase* pAction, XContainer* pCtr)
{
    return CompactMethod<XTexCoord2fSet, XCoord2f, true>(pAction, pCtr, &XMultiIndexSet::m_pTexCoordIndices);
}

// Converts the set: the first negative result of the nested applications,
// else 0.
HRESULT Convert(XActionBase* pAction, XIndexedGeoSet* pGeo)
{
    // A set with weights is skipped because the multi-index set has no list for them.
    if (pGeo->m_pWeightSet.Get() || !QorIsKindOf<XIndexSet>(pGeo->m_pIndexSet.Get()))
        return S_OK;
    XMultiIndexSetAction* pSelf = Self(pAction);
    pSelf->BeginGeoSet(pGeo);
    HRESULT hr = S_OK;
    // A nested Apply starts its own depth count: the walk's is kept.
    const uint32_t nDepth = pSelf->m_nDepth;
    for (XContainer* pSet : {pGeo->m_pCoordSet.Get(), pGeo->m_pNormalSet.Get(), pGeo->m_pColorSet.Get(),
                             pGeo->m_pTexCoordSet.Get()})
        if (pSet)
        {
            const HRESULT hrSet = pSelf->Apply(pSet);
            pSelf->m_nDepth = nDepth;
            // The first failure is kept and the remaining sets are still processed, so the
            // conversion is always closed below.
            if (hrSet < 0 && hr >= 0)
                hr = hrSet;
        }
    pSelf->EndGeoSet();
    return hr < 0 ? hr : S_OK;
}

// Drops the result of Convert, so the walk sees success; the fan and strip method passes a failure
// on.
HRESULT GeoSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    Convert(pAction, static_cast<XIndexedGeoSet*>(pCtr));
    return S_OK;
}

HRESULT FanOrStripMethod(XActionBase* pAction, XContainer* pCtr)
{
    return Convert(pAction, static_cast<XIndexedGeoSet*>(pCtr));
}

// The geometry rows start conversions, the vertex rows serve the nested applications. The null row
// ends the table.
const XMethodBinding c_XMultiIndexSetActionMethods[] = {
    {&XIndexedGeoSet::c_clsid, &GeoSetMethod, 1, 0},
    {&XIndexedTriangleFanSet::c_clsid, &FanOrStripMethod, 1, 0},
    {&XIndexedTriangleStripSet::c_clsid, &FanOrStripMethod, 1, 0},
    {&XCoord3fSet::c_clsid, &CoordMethod, 1, 0},
    {&XNormal3fSet::c_clsid, &NormalMethod, 1, 0},
    {&XColor4ubSet::c_clsid, &ColorMethod, 1, 0},
    {&XTexCoord2fSet::c_clsid, &TexCoordMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XMultiIndexSetAction, &CLSID_XMultiIndexSetAction, c_XMultiIndexSetActionMethods)

XMultiIndexSetAction::~XMultiIndexSetAction()
{
    // Non-null only if a conversion was begun and not ended.
    if (m_pMultiIndexSet)
        m_pMultiIndexSet->Release();
}

HRESULT XMultiIndexSetAction::SetMultiIndexSetting(uint32_t uSetting)
{
    m_uSetting = uSetting;
    return S_OK;
}

HRESULT XMultiIndexSetAction::BeginGeoSet(XIndexedGeoSet* pGeoSet)
{
    XMultiIndexSet* pNew = QorCreateInstance<XMultiIndexSet>();
    // Tested before the old object is released, so a failure leaves the previous pair current.
    if (!pNew)
        return E_FAIL;
    pNew->AddRef();
    if (m_pMultiIndexSet)
        m_pMultiIndexSet->Release();
    m_pMultiIndexSet = pNew;
    // Borrowed, so the geometry set must live until EndGeoSet.
    m_pGeoSet = pGeoSet;
    return S_OK;
}

HRESULT XMultiIndexSetAction::EndGeoSet()
{
    // The set takes the object before the action gives up its own reference. With nothing current
    // the whole call changes nothing and still succeeds.
    if (m_pGeoSet && m_pMultiIndexSet)
        m_pGeoSet->m_pIndexSet.Set(m_pMultiIndexSet);
    if (m_pMultiIndexSet)
        m_pMultiIndexSet->Release();
    // Cleared so that neither the destructor nor the next BeginGeoSet releases the object again.
    m_pMultiIndexSet = nullptr;
    m_pGeoSet = nullptr;
    return S_OK;
}
