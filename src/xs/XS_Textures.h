// Texture preparation actions.
//
// XCalculateMipMapsAction gives every uncompressed image it reaches a full
// mip chain, each level halved from the one above.
//
// XCustomizeTexturesAction prepares the textures of a graph for one
// renderer: it resizes images to allowed (by default power-of-two) sizes,
// converts them to supported formats, applies a colour key, rewrites the
// filters and anisotropy of texture stages, optionally builds mip-maps with
// a mip-map action, and for output layouts 3 and 9 rewrites pixel and
// palette data. Image flag bits 0x08, 0x10 and 0x40 record the layout
// rewrites done, so applying the action again never repeats them.
#pragma once

#include <cstdint>

#include "xmath/XColor.h"
#include "xs/XS_GraphFilter.h"
#include "xs/XS_Image.h"
#include "xs/XS_Shaders.h"

inline constexpr GUID CLSID_XCalculateMipMapsAction = {
    0x449A72EA, 0x7187, 0x4993, {0xB9, 0xBD, 0xB7, 0x60, 0x7D, 0x13, 0x50, 0xED}};
inline constexpr GUID IID_IXCalculateMipMapsAction = {
    0xA35117EC, 0xF55A, 0x4F8C, {0xB9, 0xF6, 0x30, 0x1D, 0x69, 0x9D, 0x1B, 0xF7}};
inline constexpr GUID CLSID_XCustomizeTexturesAction = {
    0xED8B9801, 0xA4CE, 0x4C0B, {0x8E, 0x6C, 0xD4, 0x56, 0x11, 0x1B, 0xFB, 0xD6}};
inline constexpr GUID IID_IXCustomizeTexturesAction = {
    0x5CBB60BA, 0x3CE4, 0x4164, {0x82, 0x6D, 0x66, 0xB3, 0x00, 0x7F, 0xED, 0x70}};

class IXCalculateMipMapsAction : public IXGraphFilterAction
{
public:
    // When false, an image that already has its full chain is left alone.
    virtual HRESULT SetRebuildAlways(uint8_t bRebuild) = 0;
    virtual uint8_t GetRebuildAlways() = 0;
};
QOR_DECLARE_IID(IXCalculateMipMapsAction, IID_IXCalculateMipMapsAction);

// The number of levels of a full chain: the significant bits of the larger
// side (0 for an empty image).
uint32_t XsFullMipLevelCount(uint32_t uWidth, uint32_t uHeight);
// Gives the image its full mip chain (see XCalculateMipMapsAction); with
// bRebuild false an image that has it already is left alone. Compressed
// and empty images are never touched.
void XsBuildMipChain(XImage* pImage, bool bRebuild);

class XCalculateMipMapsAction : public QorGraphFilterActionImpl<IXCalculateMipMapsAction>
{
    QOR_DECLARE_CLASS_KIND(XCalculateMipMapsAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XCalculateMipMapsAction)
        QOR_INTERFACE_ENTRY(IXCalculateMipMapsAction)
        QOR_INTERFACE_ENTRY(IXGraphFilterAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    HRESULT SetRebuildAlways(uint8_t bRebuild) override;
    uint8_t GetRebuildAlways() override { return m_bRebuildAlways; }

private:
    uint8_t m_bRebuildAlways = 0;
};

// The rounding of image sides to powers of two.
enum XTextureRounding : uint32_t
{
    kTextureRoundToZero = 0,    // the minimum applies
    kTextureRoundDown = 1,
    kTextureRoundNearest = 2,   // a tie rounds down
    kTextureRoundUp = 3,
    kTextureRoundToLargest = 4, // the maximum applies
};
// A side rounded by the mode (any other mode keeps it).
uint32_t XsRoundTextureSide(uint32_t x, uint32_t eMode);

class IXCustomizeTexturesAction : public IXGraphFilterAction
{
public:
    virtual HRESULT SetOutputLayout(uint32_t uLayout) = 0;
    virtual uint32_t GetOutputLayout() = 0;
    virtual HRESULT SetConvertFormats(uint8_t bConvert) = 0;
    virtual uint8_t GetConvertFormats() = 0;
    // kImageFormat_Count as the target leaves the images of that format
    // as they are. A source past the last format is refused (reported).
    virtual HRESULT SetImageFormatMap(uint32_t eFrom, uint32_t eTo) = 0;
    virtual uint32_t GetImageFormatMap(uint32_t eFrom) = 0;
    // Fills the map of the twelve common formats from the list: each keeps
    // itself when listed, else takes its first listed fallback, else
    // kImageFormat_Count.
    virtual HRESULT SetSupportedImageFormats(const uint32_t* pFormats, uint32_t nCount) = 0;
    virtual HRESULT SetSupportedPaletteFormats(const uint32_t* pFormats, uint32_t nCount) = 0; // E_NOTIMPL
    virtual HRESULT SetPaletteFormatMap(uint32_t eFrom, uint32_t eTo) = 0;
    virtual uint32_t GetPaletteFormatMap(uint32_t eFrom) = 0;
    virtual HRESULT SetPaletteFormatOption(uint32_t uValue) = 0; // E_NOTIMPL
    virtual HRESULT GetPaletteFormatOption(uint32_t* puValue) = 0; // E_NOTIMPL
    virtual HRESULT SetMinWidth(uint32_t u) = 0;
    virtual uint32_t GetMinWidth() = 0;
    virtual HRESULT SetMaxWidth(uint32_t u) = 0;
    virtual uint32_t GetMaxWidth() = 0;
    virtual HRESULT SetMinHeight(uint32_t u) = 0;
    virtual uint32_t GetMinHeight() = 0;
    virtual HRESULT SetMaxHeight(uint32_t u) = 0;
    virtual uint32_t GetMaxHeight() = 0;
    // Bit 0: make square; bit 1: round to a power of two.
    virtual HRESULT SetResizeFlags(uint32_t u) = 0;
    virtual uint32_t GetResizeFlags() = 0;
    virtual HRESULT SetResizeEnabled(uint8_t b) = 0;
    virtual uint8_t GetResizeEnabled() = 0;
    virtual HRESULT SetRoundingMode(uint32_t e) = 0;
    virtual uint32_t GetRoundingMode() = 0;
    virtual HRESULT SetBuildMipMaps(uint8_t b) = 0;
    virtual uint8_t GetBuildMipMaps() = 0;
    // Non-zero: Begin makes a mip-map action when none is held.
    virtual HRESULT SetMipMapSetting(uint32_t u) = 0;
    virtual uint32_t GetMipMapSetting() = 0;
    virtual HRESULT SetMipMapAction(IXCalculateMipMapsAction* pAction) = 0;
    virtual IXCalculateMipMapsAction* GetMipMapAction() = 0;
    virtual HRESULT SetColourKeyEnabled(uint8_t b) = 0;
    virtual uint8_t GetColourKeyEnabled() = 0;
    virtual HRESULT SetColourKey(const XColor4f& key) = 0;
    virtual const XColor4f* GetColourKey() = 0;
    virtual HRESULT SetRemapFilters(uint8_t b) = 0;
    virtual uint8_t GetRemapFilters() = 0;
    // Filter maps by FilterMode; an index past the last mode is refused
    // (reported) and reads as kFilterModeNone.
    virtual HRESULT SetMinFilterMap(uint32_t nIndex, uint32_t eTo) = 0;
    virtual uint32_t GetMinFilterMap(uint32_t nIndex) = 0;
    virtual HRESULT SetMagFilterMap(uint32_t nIndex, uint32_t eTo) = 0;
    virtual uint32_t GetMagFilterMap(uint32_t nIndex) = 0;
    virtual HRESULT SetMipFilterMap(uint32_t nIndex, uint32_t eTo) = 0;
    virtual uint32_t GetMipFilterMap(uint32_t nIndex) = 0;
    virtual HRESULT SetOverrideAnisotropy(uint8_t b) = 0;
    virtual uint8_t GetOverrideAnisotropy() = 0;
    virtual HRESULT SetMaxAnisotropy(float f) = 0;
    virtual HRESULT SetTileLayout9(uint8_t b) = 0;
    virtual uint8_t GetTileLayout9() = 0;
};
QOR_DECLARE_IID(IXCustomizeTexturesAction, IID_IXCustomizeTexturesAction);

class XCustomizeTexturesAction : public QorGraphFilterActionImpl<IXCustomizeTexturesAction>
{
    QOR_DECLARE_CLASS_KIND(XCustomizeTexturesAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XCustomizeTexturesAction)
        QOR_INTERFACE_ENTRY(IXCustomizeTexturesAction)
        QOR_INTERFACE_ENTRY(IXGraphFilterAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    XCustomizeTexturesAction();
    ~XCustomizeTexturesAction() override;

    HRESULT Begin(XContainer* pRoot) override;

    HRESULT SetOutputLayout(uint32_t uLayout) override { return Store(m_uOutputLayout, uLayout); }
    uint32_t GetOutputLayout() override { return m_uOutputLayout; }
    HRESULT SetConvertFormats(uint8_t b) override { return Store(m_bConvertFormats, b); }
    uint8_t GetConvertFormats() override { return m_bConvertFormats; }
    HRESULT SetImageFormatMap(uint32_t eFrom, uint32_t eTo) override;
    uint32_t GetImageFormatMap(uint32_t eFrom) override;
    HRESULT SetSupportedImageFormats(const uint32_t* pFormats, uint32_t nCount) override;
    HRESULT SetSupportedPaletteFormats(const uint32_t*, uint32_t) override { return E_NOTIMPL; }
    HRESULT SetPaletteFormatMap(uint32_t eFrom, uint32_t eTo) override;
    uint32_t GetPaletteFormatMap(uint32_t eFrom) override;
    HRESULT SetPaletteFormatOption(uint32_t) override { return E_NOTIMPL; }
    HRESULT GetPaletteFormatOption(uint32_t*) override { return E_NOTIMPL; }
    HRESULT SetMinWidth(uint32_t u) override { return Store(m_uMinWidth, u); }
    uint32_t GetMinWidth() override { return m_uMinWidth; }
    HRESULT SetMaxWidth(uint32_t u) override { return Store(m_uMaxWidth, u); }
    uint32_t GetMaxWidth() override { return m_uMaxWidth; }
    HRESULT SetMinHeight(uint32_t u) override { return Store(m_uMinHeight, u); }
    uint32_t GetMinHeight() override { return m_uMinHeight; }
    HRESULT SetMaxHeight(uint32_t u) override { return Store(m_uMaxHeight, u); }
    uint32_t GetMaxHeight() override { return m_uMaxHeight; }
    HRESULT SetResizeFlags(uint32_t u) override { return Store(m_uResizeFlags, u); }
    uint32_t GetResizeFlags() override { return m_uResizeFlags; }
    HRESULT SetResizeEnabled(uint8_t b) override { return Store(m_bResizeEnabled, b); }
    uint8_t GetResizeEnabled() override { return m_bResizeEnabled; }
    HRESULT SetRoundingMode(uint32_t e) override { return Store(m_eRoundingMode, e); }
    uint32_t GetRoundingMode() override { return m_eRoundingMode; }
    HRESULT SetBuildMipMaps(uint8_t b) override { return Store(m_bBuildMipMaps, b); }
    uint8_t GetBuildMipMaps() override { return m_bBuildMipMaps; }
    HRESULT SetMipMapSetting(uint32_t u) override { return Store(m_uMipMapSetting, u); }
    uint32_t GetMipMapSetting() override { return m_uMipMapSetting; }
    HRESULT SetMipMapAction(IXCalculateMipMapsAction* pAction) override;
    IXCalculateMipMapsAction* GetMipMapAction() override { return m_pMipMapAction; }
    HRESULT SetColourKeyEnabled(uint8_t b) override { return Store(m_bColourKeyEnabled, b); }
    uint8_t GetColourKeyEnabled() override { return m_bColourKeyEnabled; }
    HRESULT SetColourKey(const XColor4f& key) override { return Store(m_ColourKey, key); }
    const XColor4f* GetColourKey() override { return &m_ColourKey; }
    HRESULT SetRemapFilters(uint8_t b) override { return Store(m_bRemapFilters, b); }
    uint8_t GetRemapFilters() override { return m_bRemapFilters; }
    HRESULT SetMinFilterMap(uint32_t nIndex, uint32_t eTo) override { return SetFilter(m_aeMinFilter, nIndex, eTo); }
    uint32_t GetMinFilterMap(uint32_t nIndex) override { return GetFilter(m_aeMinFilter, nIndex); }
    HRESULT SetMagFilterMap(uint32_t nIndex, uint32_t eTo) override { return SetFilter(m_aeMagFilter, nIndex, eTo); }
    uint32_t GetMagFilterMap(uint32_t nIndex) override { return GetFilter(m_aeMagFilter, nIndex); }
    HRESULT SetMipFilterMap(uint32_t nIndex, uint32_t eTo) override { return SetFilter(m_aeMipFilter, nIndex, eTo); }
    uint32_t GetMipFilterMap(uint32_t nIndex) override { return GetFilter(m_aeMipFilter, nIndex); }
    HRESULT SetOverrideAnisotropy(uint8_t b) override { return Store(m_bOverrideAnisotropy, b); }
    uint8_t GetOverrideAnisotropy() override { return m_bOverrideAnisotropy; }
    HRESULT SetMaxAnisotropy(float f) override;
    float GetMaxAnisotropy() const { return m_fMaxAnisotropy; }
    HRESULT SetTileLayout9(uint8_t b) override { return Store(m_bTileLayout9, b); }
    uint8_t GetTileLayout9() override { return m_bTileLayout9; }

    // The methods' work.
    void CustomiseStage(XTextureStage* pStage);
    void CustomiseImage(XImage* pImage);
    HRESULT BuildMipMaps(XTextureMap* pMap);

private:
    template <class T>
    static HRESULT Store(T& rField, const T& value)
    {
        rField = value;
        return S_OK;
    }
    // A map entry, the index checked (reported with the text).
    static HRESULT SetEntry(uint32_t* pMap, uint32_t nCount, uint32_t nIndex, uint32_t eTo, const char* pszCheck);
    static uint32_t GetEntry(const uint32_t* pMap, uint32_t nCount, uint32_t nIndex, uint32_t uOutside,
                             const char* pszCheck);
    static HRESULT SetFilter(uint32_t* pMap, uint32_t nIndex, uint32_t eTo)
    {
        return SetEntry(pMap, kFilterMode_Count, nIndex, eTo, "nIndex < kFilterMode_Count");
    }
    static uint32_t GetFilter(const uint32_t* pMap, uint32_t nIndex)
    {
        return GetEntry(pMap, kFilterMode_Count, nIndex, kFilterModeNone, "nIndex < kFilterMode_Count");
    }
    void Resize(XImage* pImage);
    void RewriteForLayout3(XImage* pImage);
    void RewriteForLayout9(XImage* pImage);

    IXCalculateMipMapsAction* m_pMipMapAction = nullptr;
    uint32_t m_uOutputLayout = 2;
    uint32_t m_uMinWidth = 1, m_uMaxWidth = 4096;
    uint32_t m_uMinHeight = 1, m_uMaxHeight = 4096;
    uint32_t m_uResizeFlags = 2;
    uint8_t m_bResizeEnabled = 1;
    uint32_t m_eRoundingMode = kTextureRoundNearest;
    uint8_t m_bBuildMipMaps = 0;
    uint32_t m_uMipMapSetting = 2;
    uint8_t m_bRemapFilters = 0;
    uint8_t m_bTileLayout9 = 0;
    uint8_t m_bColourKeyEnabled = 0;
    XColor4f m_ColourKey = {0, 0, 0, 0};
    uint8_t m_bOverrideAnisotropy = 0;
    float m_fMaxAnisotropy = 1.0f;
    uint8_t m_bConvertFormats = 0;
    uint32_t m_aeImageFormat[kImageFormat_Count];
    uint32_t m_aePaletteFormat[kPaletteFormat_Count];
    uint32_t m_aeMinFilter[kFilterMode_Count];
    uint32_t m_aeMagFilter[kFilterMode_Count];
    uint32_t m_aeMipFilter[kFilterMode_Count];
};
