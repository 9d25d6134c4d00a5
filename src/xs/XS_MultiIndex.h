// The multi-index-set action: compacts indexed geometry sets whose vertex
// data sets share one index list. For each such set it removes duplicate
// values from the coordinate, normal, colour and texture-coordinate sets
// separately, gives each its own index list, and replaces the set's
// "IndexSet" by an XMultiIndexSet holding the four lists. A list has 8-bit
// indices (XIndexSet8) when its set keeps at most 255 values, else 16-bit
// ones (XIndexSet).
//
// Compaction groups equal values (floats by value, so -0 equals +0;
// colours byte by byte) and numbers the groups by their lowest position;
// a group no index refers to is dropped. It runs in time linear in the
// number of values and indices.
#pragma once

#include <cstdint>
#include <vector>

#include "xs/XS_GraphFilter.h"

class XIndexedGeoSet;
class XMultiIndexSet;

inline constexpr GUID CLSID_XMultiIndexSetAction = {
    0xA74E9807, 0x6DD0, 0x4B62, {0x9F, 0xDD, 0xED, 0xEC, 0xBA, 0xE9, 0x95, 0xE2}};
inline constexpr GUID IID_IXMultiIndexSetAction = {
    0xA4A0BFE7, 0x02D8, 0x4D98, {0xA9, 0x05, 0xF3, 0x2B, 0x76, 0x50, 0x92, 0x5B}};

class IXMultiIndexSetAction : public IXGraphFilterAction
{
public:
    // A stored setting (2 in a new action); nothing reads it.
    virtual HRESULT SetMultiIndexSetting(uint32_t uSetting) = 0;
    virtual uint32_t GetMultiIndexSetting() = 0;
    // Starts converting the set: a new multi-index set becomes current (one
    // still current from an unfinished conversion is dropped).
    virtual HRESULT BeginGeoSet(XIndexedGeoSet* pGeoSet) = 0;
    // The current set takes the current multi-index set as its "IndexSet";
    // both are no longer current.
    virtual HRESULT EndGeoSet() = 0;
    virtual XIndexedGeoSet* GetCurrentGeoSet() = 0;
    virtual XMultiIndexSet* GetCurrentMultiIndexSet() = 0;
};
QOR_DECLARE_IID(IXMultiIndexSetAction, IID_IXMultiIndexSetAction);

// The compaction of one vertex data set: values are nComponents words
// each (float bits, or one word of four colour bytes) from pValues;
// pIndices index them. On return pIndices holds the new indices and
// *pKept the positions of the values kept, in their new order. Indices
// past the values are reported and left as they are.
void XsCompactIndexedValues(const uint32_t* pValues, uint32_t nValues, uint32_t nComponents, bool bFloats,
                            uint16_t* pIndices, uint32_t nIndices, std::vector<uint32_t>* pKept);

class XMultiIndexSetAction : public QorGraphFilterActionImpl<IXMultiIndexSetAction>
{
    QOR_DECLARE_CLASS_KIND(XMultiIndexSetAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XMultiIndexSetAction)
        QOR_INTERFACE_ENTRY(IXMultiIndexSetAction)
        QOR_INTERFACE_ENTRY(IXGraphFilterAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    ~XMultiIndexSetAction() override;

    HRESULT SetMultiIndexSetting(uint32_t uSetting) override;
    uint32_t GetMultiIndexSetting() override { return m_uSetting; }
    HRESULT BeginGeoSet(XIndexedGeoSet* pGeoSet) override;
    HRESULT EndGeoSet() override;
    XIndexedGeoSet* GetCurrentGeoSet() override { return m_pGeoSet; }
    XMultiIndexSet* GetCurrentMultiIndexSet() override { return m_pMultiIndexSet; }

private:
    uint32_t m_uSetting = 2;
    XIndexedGeoSet* m_pGeoSet = nullptr;         // not held
    XMultiIndexSet* m_pMultiIndexSet = nullptr; // one reference
};
