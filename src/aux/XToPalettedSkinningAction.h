// The to-paletted-skinning action: an offline conversion of skinned
// geometry. Normally it replaces every per-bone weight set by a palette
// weight set that keeps the largest few weights of each vertex, scaled to
// sum to 1, with the bone of each as a byte. In pack mode it rebuilds the
// geometry of each skinned shape as a console skinned triangle or strip
// set: positions with two bone-palette slots folded into the fourth float,
// 4.12 fixed-point texture coordinates and weights, and the bones the
// palette holds.
//
// Weight sets of more than 256 bones (their numbers do not fit a byte),
// and sets whose weight count is not a whole number of vertices, are
// refused with a report and left as they were; so are pack-mode sets whose
// vertex counts differ from the geometry's. A vertex whose kept weights sum
// to zero keeps them as they are rather than dividing by zero.
#pragma once

#include <array>
#include <cstdint>

#include "aux/XAuxFilterAction.h"

class XContainer;
class XWeightSet;
class XPaletteWeightSet;
class XGeoSet;
struct XCoord4f;
struct XCoord4s;

inline constexpr GUID CLSID_XToPalettedSkinningAction = {
    0x17758558, 0x97DB, 0x4860, {0xB6, 0x21, 0x5A, 0x99, 0xEA, 0x5D, 0x5D, 0xFD}};
inline constexpr GUID IID_IXToPalettedSkinningAction = {
    0xF45F65C4, 0x2F8C, 0x47F7, {0x84, 0xC9, 0xC8, 0x87, 0x9D, 0xA0, 0x38, 0xF3}};

class IXToPalettedSkinningAction : public IXGraphFilterAction
{
public:
    virtual HRESULT SetMaxWeights(uint32_t nMax) = 0;
    virtual uint32_t GetMaxWeights() = 0;
    // Keep exactly the maximum number of weights, adding zero weights of
    // bone 0 where the source has fewer.
    virtual HRESULT SetPadWeights(uint8_t bPad) = 0;
    virtual HRESULT SetPack(uint8_t bPack) = 0;
};
QOR_DECLARE_IID(IXToPalettedSkinningAction, IID_IXToPalettedSkinningAction);

class XToPalettedSkinningAction : public XAuxFilterActionImpl<IXToPalettedSkinningAction>
{
    QOR_DECLARE_CLASS_KIND(XToPalettedSkinningAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XToPalettedSkinningAction)
        QOR_INTERFACE_ENTRY(IXToPalettedSkinningAction)
        QOR_INTERFACE_ENTRY(IXGraphFilterAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    static constexpr uint32_t kMaxBones = 256;
    static constexpr uint16_t kNoSlot = 0xFFFF;
    // Fixed point of packed texture coordinates and weights.
    static constexpr float kFixedOne = 4096.0f;

    ~XToPalettedSkinningAction() override;

    HRESULT SetMaxWeights(uint32_t nMax) override
    {
        m_nMaxWeights = nMax;
        return S_OK;
    }
    uint32_t GetMaxWeights() override { return m_nMaxWeights; }
    HRESULT SetPadWeights(uint8_t bPad) override
    {
        m_bPadWeights = bPad;
        return S_OK;
    }
    HRESULT SetPack(uint8_t bPack) override
    {
        m_bPack = bPack;
        return S_OK;
    }
    bool IsPacking() const { return m_bPack != 0; }

    // The methods' work (see the action's method list).
    void ConvertWeightSet(XWeightSet* pSet);
    void BuildSkinnedSet(XGeoSet* pGeo);
    // Pack mode: positions (x, y, z of 3 or 4 floats) and texture
    // coordinates (as they are, or times 4096) into the set being built.
    void PackPositions(const float* pSource, uint32_t nCount, uint32_t nFloats);
    void PackTexCoords(const int16_t* pShorts, const float* pFloats, uint32_t nCount);

    QorPtr<XPaletteWeightSet> m_pNewWeightSet;
    QorPtr<XGeoSet> m_pNewGeometry;
    uint32_t m_nPaletteSize = 0;
    std::array<uint16_t, kMaxBones> m_BoneTable{};

private:
    uint32_t m_nMaxWeights = 4;
    uint8_t m_bPadWeights = 0;
    uint8_t m_bPack = 0;
    // The arrays of the skinned set being built in pack mode, m_nPacked
    // vertices each.
    XCoord4f* m_pPackedPositions = nullptr;
    XCoord4s* m_pPackedTexCoords = nullptr;
    uint32_t m_nPacked = 0;
};
