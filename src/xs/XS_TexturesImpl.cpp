// Texture preparation actions: mip chains and renderer customisation.
#include "xs/XS_Textures.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "xbase/XDebug.h"
#include "xctr/XMFImpl.h"
#include "xs/XSUnit.h"
#include "xs/XS_Actions.h"
#include "xs/XS_Core.h"

// Two graph actions do the work here: one fills mip chains, the other adapts texture stages and
// images to the limits of a renderer. The method tables bind container classes to small free
// functions, which cast their arguments and pass them on. For a texture map, the customising
// action first changes the filters, then visits the texture, and last hands the map to the mip-map
// action it holds. That action must exist by then, either set by the caller or made in Begin.
// Layout rewrites change pixel and palette bytes in place, so flag bits on the image guard them
// against a second pass.
QOR_IMPLEMENT_ACTION(XCalculateMipMapsAction, XAction, &CLSID_XCalculateMipMapsAction, &g_XSUnit)
QOR_IMPLEMENT_ACTION(XCustomizeTexturesAction, XAction, &CLSID_XCustomizeTexturesAction, &g_XSUnit)

namespace
{
bool IsBlockCompressed(uint32_t eFormat)
{
    return eFormat == kImageFormat_DXT1 || eFormat == kImageFormat_DXT3 || eFormat == kImageFormat_DXT5;
}

// The bytes of a data field, unshared and writable, at their count.
template <class C>
uint8_t* WritableBytes(C* pCtr, QorMFMember C::*pField, uint32_t* pnCount)
{
    return QorMFGetWritableData<uint8_t>(pCtr, pField, pnCount, 0, kResizeGrowOnly);
}

// The significant bits of x: floor(log2 x) + 1, 0 for 0.
uint32_t SignificantBits(uint32_t x)
{
    uint32_t n = 0;
    for (; x; x >>= 1)
        ++n;
    return n;
}
} // namespace

// ---------------------------------------------------------------------------
// Mip chains

uint32_t XsFullMipLevelCount(uint32_t uWidth, uint32_t uHeight)
{
    // The larger side decides, because the smaller one stays at 1 once it gets there: 256 by 64
    // gives 9 levels, with widths from 256 down to 1.
    return SignificantBits(std::max(uWidth, uHeight));
}

// Levels are made in ascending order, each from the one just before it, so the first level must
// hold its final pixels when this is called. Without bRebuild a matching level count is taken as a
// complete chain; the pixels are not looked at.
void XsBuildMipChain(XImage* pImage, bool bRebuild)
{
    if (IsBlockCompressed(pImage->m_eFormat) || pImage->m_uWidth == 0 || pImage->m_uHeight == 0)
        return;
    const uint32_t nLevels = XsFullMipLevelCount(pImage->m_uWidth, pImage->m_uHeight);
    if (!bRebuild && nLevels == pImage->m_uMipLevels)
        return;
    // AllocateMipLevels is given only the image, so the new count has to be stored before the
    // call, and the old one is put back if it fails. The cast loses nothing: a 16-bit side has at
    // most 16 levels.
    const uint16_t uOldLevels = pImage->m_uMipLevels;
    pImage->m_uMipLevels = static_cast<uint16_t>(nLevels);
    if (XFAILED(XImage::AllocateMipLevels(pImage)))
    {
        pImage->m_uMipLevels = uOldLevels;
        return;
    }
    const uint32_t uAlphaKind = XImage::ComputeAlphaClass(pImage);
    uint32_t nData = 0, nStrides = 0, nOffsets = 0;
    uint8_t* pData = WritableBytes(pImage, &XImage::m_Data, &nData);
    const uint32_t* pStrides = QorMFGetData<uint32_t>(pImage, &XImage::m_Strides, &nStrides);
    const uint32_t* pOffsets = QorMFGetData<uint32_t>(pImage, &XImage::m_Offsets, &nOffsets);
    // The loop reads a stride and an offset for each level up to nLevels - 1, so shorter arrays
    // must end the work here.
    if (!pData || nStrides < nLevels || nOffsets < nLevels)
        return;
    uint32_t w = pImage->m_uWidth, h = pImage->m_uHeight;
    for (uint32_t j = 1; j < nLevels; ++j)
    {
        // Halving rounds down and stops at 1, so a 5 by 3 image gets levels of 5 by 3, 2 by 1 and
        // 1 by 1.
        const uint32_t wj = std::max(w / 2, 1u), hj = std::max(h / 2, 1u);
        QorScaleImage(h, pImage->m_eFormat, hj, wj, pData + pOffsets[j - 1], pStrides[j - 1], w, pData + pOffsets[j],
                      pStrides[j], uAlphaKind);
        w = wj, h = hj;
    }
}

HRESULT XCalculateMipMapsAction::SetRebuildAlways(uint8_t bRebuild)
{
    m_bRebuildAlways = bRebuild;
    return S_OK;
}

namespace
{
HRESULT MipShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XContainer* pShader = static_cast<XShape*>(pCtr)->m_pShader.Get();
    // The geometry holds no images: only the shader is visited.
    if (!QOR_CHECK(pShader != nullptr, "a shape visited for mip-maps has a shader"))
        return S_OK;
    return QorApplyAction(pAction, pShader);
}

HRESULT MipImageMethod(XActionBase* pAction, XContainer* pCtr)
{
    XsBuildMipChain(static_cast<XImage*>(pCtr), static_cast<XCalculateMipMapsAction*>(pAction)->GetRebuildAlways());
    return S_OK;
}

// The row of nulls ends the table; new bindings go before it.
const XMethodBinding c_XCalculateMipMapsActionMethods[] = {
    {&XShape::c_clsid, &MipShapeMethod, 1, 0},
    {&XImage::c_clsid, &MipImageMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XCalculateMipMapsAction, &CLSID_XCalculateMipMapsAction, c_XCalculateMipMapsActionMethods)

// ---------------------------------------------------------------------------
// Customisation

uint32_t XsRoundTextureSide(uint32_t x, uint32_t eMode)
{
    // The largest power of two not above x, for example 64 for 100. Zero is kept apart because its
    // bit count of 0 would make the shift count wrap round.
    const uint32_t p = x ? 1u << (SignificantBits(x) - 1) : 0;
    switch (eMode)
    {
    // Neither 0 here nor UINT32_MAX below is meant as a final side: Resize clamps the result,
    // which turns them into the minimum and the maximum.
    case kTextureRoundToZero:
        return 0;
    case kTextureRoundDown:
        return p;
    case kTextureRoundNearest:
        // For 100, p is 64 and the excess 36 is above 32, so the result is 128. For 96 the excess
        // is exactly 32, and the tie gives 64.
        return x - p > p / 2 ? 2 * p : p;
    case kTextureRoundUp:
        // Taking the bits of x - 1 keeps exact powers as they are: 64 gives 64, while 65 gives
        // 128.
        return x <= 1 ? x : 1u << SignificantBits(x - 1);
    case kTextureRoundToLargest:
        return UINT32_MAX;
    default:
        return x;
    }
}

namespace
{
XCustomizeTexturesAction* Customise(XActionBase* pAction)
{
    return static_cast<XCustomizeTexturesAction*>(pAction);
}

HRESULT StageMethod(XActionBase* pAction, XContainer* pCtr)
{
    Customise(pAction)->CustomiseStage(static_cast<XTextureStage*>(pCtr));
    return S_OK;
}

// The order matters. The stage goes first, so BuildMipMaps tests the remapped mip filter, and the
// texture goes before the mip-maps, so that the chain is built for an image already resized and
// converted. A map without a texture skips the visit.
HRESULT TextureMapMethod(XActionBase* pAction, XContainer* pCtr)
{
    XTextureMap* pMap = static_cast<XTextureMap*>(pCtr);
    Customise(pAction)->CustomiseStage(pMap);
    if (XContainer* pTexture = pMap->m_pTexture.Get())
        QorApplyAction(pAction, pTexture);
    return Customise(pAction)->BuildMipMaps(pMap);
}

HRESULT ImageMethod(XActionBase* pAction, XContainer* pCtr)
{
    Customise(pAction)->CustomiseImage(static_cast<XImage*>(pCtr));
    return S_OK;
}

const XMethodBinding c_XCustomizeTexturesActionMethods[] = {
    {&XTextureStage::c_clsid, &StageMethod, 1, 0},
    {&XTextureMap::c_clsid, &TextureMapMethod, 1, 0},
    {&XImage::c_clsid, &ImageMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};

// The formats the supported-format list maps, each with its fallbacks in
// order of preference.
struct FormatFallback
{
    uint32_t eFormat;
    std::vector<uint32_t> candidates;
};
// The table is built on the first call and then shared. SetSupportedImageFormats takes the first
// listed candidate of a row, so reordering candidates changes which conversion is chosen. Each
// eFormat also serves as an index into m_aeImageFormat and must stay below kImageFormat_Count.
const std::vector<FormatFallback>& FormatFallbacks()
{
    static const std::vector<FormatFallback> c_Table = {
        {kImageFormat_R8G8B8,
         {kImageFormat_NgcRGBA8, kImageFormat_X8R8G8B8, kImageFormat_A8R8G8B8, kImageFormat_R5G6B5,
          kImageFormat_NgcR5G6B5, kImageFormat_A1R5G5B5, kImageFormat_NgcCI12A4, kImageFormat_NgcCI8,
          kImageFormat_NgcCI4, kImageFormat_P8, kImageFormat_P4}},
        {kImageFormat_A8R8G8B8,
         {kImageFormat_NgcRGBA8, kImageFormat_NgcRGB5A3, kImageFormat_A1R5G5B5, kImageFormat_NgcCI12A4,
          kImageFormat_NgcCI8, kImageFormat_NgcCI4, kImageFormat_P8, kImageFormat_P4}},
        {kImageFormat_X8R8G8B8,
         {kImageFormat_R8G8B8, kImageFormat_A8R8G8B8, kImageFormat_NgcRGBA8, kImageFormat_NgcR5G6B5,
          kImageFormat_R5G6B5, kImageFormat_NgcRGB5A3, kImageFormat_A1R5G5B5, kImageFormat_NgcCI12A4,
          kImageFormat_NgcCI8, kImageFormat_NgcCI4, kImageFormat_P8, kImageFormat_P4}},
        {kImageFormat_X1R5G5B5,
         {kImageFormat_NgcR5G6B5, kImageFormat_R5G6B5, kImageFormat_NgcRGB5A3, kImageFormat_A1R5G5B5,
          kImageFormat_NgcRGBA8, kImageFormat_X8R8G8B8, kImageFormat_NgcCI12A4, kImageFormat_NgcCI8,
          kImageFormat_NgcCI4, kImageFormat_P8, kImageFormat_P4}},
        {kImageFormat_A1R5G5B5,
         {kImageFormat_NgcRGB5A3, kImageFormat_NgcRGBA8, kImageFormat_A8R8G8B8, kImageFormat_NgcCI12A4,
          kImageFormat_NgcCI8, kImageFormat_NgcCI4, kImageFormat_P8, kImageFormat_P4}},
        {kImageFormat_R5G6B5,
         {kImageFormat_NgcR5G6B5, kImageFormat_NgcRGBA8, kImageFormat_NgcRGB5A3, kImageFormat_A1R5G5B5,
          kImageFormat_X8R8G8B8, kImageFormat_NgcCI12A4, kImageFormat_NgcCI8, kImageFormat_NgcCI4, kImageFormat_P8,
          kImageFormat_P4}},
        {kImageFormat_A8, {kImageFormat_P2P8}},
        {kImageFormat_P8,
         {kImageFormat_P2P8, kImageFormat_NgcIndirect, kImageFormat_NgcCI8, kImageFormat_NgcCI12A4,
          kImageFormat_NgcCI4, kImageFormat_P4, kImageFormat_NgcRGBA8, kImageFormat_A8R8G8B8,
          kImageFormat_NgcR5G6B5, kImageFormat_NgcRGB5A3, kImageFormat_A1R5G5B5}},
        {kImageFormat_P4,
         {kImageFormat_NgcCI8, kImageFormat_NgcCI12A4, kImageFormat_NgcCI4, kImageFormat_P8, kImageFormat_NgcRGBA8,
          kImageFormat_A8R8G8B8, kImageFormat_NgcR5G6B5, kImageFormat_NgcRGB5A3, kImageFormat_A1R5G5B5}},
        {kImageFormat_DXT1, {kImageFormat_NgcCMPR}},
        {kImageFormat_DXT3, {}},
        {kImageFormat_DXT5, {}},
    };
    return c_Table;
}

// Alpha scaled into 0..128, the range layout 3 expects.
uint8_t HalfAlpha(uint8_t a)
{
    // The product is computed as int, so it does not overflow the byte: 255 gives 128 and 128
    // gives 64.
    return static_cast<uint8_t>(a * 128 / 255);
}

// Index i with bits 3 and 4 exchanged.
uint32_t SwapBits3And4(uint32_t i)
{
    // Index 8 becomes 16 and 16 becomes 8, while 7 and 24 stay. Applying it twice gives the index
    // back, so it maps the 256 entries one to one.
    return (i & ~0x18u) | ((i & 0x08u) << 1) | ((i & 0x10u) >> 1);
}

// One bit for each rewrite, as layout 9 can do its palette and its tiles independently of each
// other.
constexpr uint16_t kImageFlagLayout3 = 0x08, kImageFlagTiled = 0x10, kImageFlagPaletteWords = 0x40;
// A tile is 16 bytes by 8 rows, 128 bytes in all.
constexpr uint32_t kTileRows = 8, kTileBytesPerRow = 16;
} // namespace

QOR_ACTION_METHODS(XCustomizeTexturesAction, &CLSID_XCustomizeTexturesAction, c_XCustomizeTexturesActionMethods)

XCustomizeTexturesAction::XCustomizeTexturesAction()
{
    // All the maps start as the identity, so switching on filter remapping without setting an
    // entry leaves the filters unchanged.
    for (uint32_t i = 0; i < kImageFormat_Count; ++i)
        m_aeImageFormat[i] = i;
    for (uint32_t i = 0; i < kPaletteFormat_Count; ++i)
        m_aePaletteFormat[i] = i;
    for (uint32_t i = 0; i < kFilterMode_Count; ++i)
        m_aeMinFilter[i] = m_aeMagFilter[i] = m_aeMipFilter[i] = i;
}

XCustomizeTexturesAction::~XCustomizeTexturesAction()
{
    // Gives back the reference held on the mip-map action, whether it came from Begin or from
    // SetMipMapAction.
    if (m_pMipMapAction)
        m_pMipMapAction->Release();
}

// An action that is already held is kept, so one set by the caller takes precedence and later
// calls reuse the first one made. The AddRef here pairs with the Release in the destructor.
HRESULT XCustomizeTexturesAction::Begin(XContainer*)
{
    if (!m_pMipMapAction && m_uMipMapSetting != 0)
    {
        m_pMipMapAction = QorCreateInstance<XCalculateMipMapsAction>();
        if (m_pMipMapAction)
            m_pMipMapAction->AddRef();
    }
    return S_OK;
}

HRESULT XCustomizeTexturesAction::SetEntry(uint32_t* pMap, uint32_t nCount, uint32_t nIndex, uint32_t eTo,
                                           const char* pszCheck)
{
    // QorCheck is called directly so that the report carries the caller's text, which names the
    // caller's own argument. Only the index is checked: eTo is stored as given, which lets
    // kImageFormat_Count stand for "no conversion" in the image map.
    if (!QorCheck(nIndex < nCount, __FILE__, __LINE__, pszCheck))
        return E_INVALIDARG;
    pMap[nIndex] = eTo;
    return S_OK;
}

uint32_t XCustomizeTexturesAction::GetEntry(const uint32_t* pMap, uint32_t nCount, uint32_t nIndex, uint32_t uOutside,
                                            const char* pszCheck)
{
    return QorCheck(nIndex < nCount, __FILE__, __LINE__, pszCheck) ? pMap[nIndex] : uOutside;
}

HRESULT XCustomizeTexturesAction::SetImageFormatMap(uint32_t eFrom, uint32_t eTo)
{
    return SetEntry(m_aeImageFormat, kImageFormat_Count, eFrom, eTo, "eFrom < kImageFormat_Count");
}

uint32_t XCustomizeTexturesAction::GetImageFormatMap(uint32_t eFrom)
{
    return GetEntry(m_aeImageFormat, kImageFormat_Count, eFrom, kImageFormat_Count, "eFrom < kImageFormat_Count");
}

// Only formats with a row in the table are set; the other map entries keep their values. If the
// list holds just R5G6B5 and A1R5G5B5, R8G8B8 maps to R5G6B5, its first listed fallback, and
// A8R8G8B8 maps to A1R5G5B5.
HRESULT XCustomizeTexturesAction::SetSupportedImageFormats(const uint32_t* pFormats, uint32_t nCount)
{
    // A null list counts as empty, so every row then maps to kImageFormat_Count and its format is
    // left unconverted.
    auto Listed = [&](uint32_t e) { return pFormats && std::find(pFormats, pFormats + nCount, e) != pFormats + nCount; };
    for (const FormatFallback& row : FormatFallbacks())
    {
        uint32_t eTo = kImageFormat_Count;
        if (Listed(row.eFormat))
            eTo = row.eFormat;
        else
            for (uint32_t eCandidate : row.candidates)
                if (Listed(eCandidate))
                {
                    eTo = eCandidate;
                    break;
                }
        m_aeImageFormat[row.eFormat] = eTo;
    }
    return S_OK;
}

HRESULT XCustomizeTexturesAction::SetPaletteFormatMap(uint32_t eFrom, uint32_t eTo)
{
    return SetEntry(m_aePaletteFormat, kPaletteFormat_Count, eFrom, eTo, "eFrom < kPaletteFormat_Count");
}

uint32_t XCustomizeTexturesAction::GetPaletteFormatMap(uint32_t eFrom)
{
    return GetEntry(m_aePaletteFormat, kPaletteFormat_Count, eFrom, kPaletteFormat_Count,
                    "eFrom < kPaletteFormat_Count");
}

HRESULT XCustomizeTexturesAction::SetMipMapAction(IXCalculateMipMapsAction* pAction)
{
    QorSetInterface(m_pMipMapAction, pAction);
    return S_OK;
}

HRESULT XCustomizeTexturesAction::SetMaxAnisotropy(float f)
{
    QOR_CHECK(f >= 1.0f, "fMaxAnisotropy >= 1.0f");
    m_fMaxAnisotropy = f;
    return S_OK;
}

// Serves plain stages and texture maps alike, the latter through TextureMapMethod. Both parts are
// off by default and work independently.
void XCustomizeTexturesAction::CustomiseStage(XTextureStage* pStage)
{
    if (m_bRemapFilters)
    {
        // Stage filters come from archives: a value past the maps stays.
        auto Remap = [](const uint32_t* pMap, uint32_t& rFilter) {
            if (rFilter < kFilterMode_Count)
                rFilter = pMap[rFilter];
        };
        Remap(m_aeMagFilter, pStage->m_eMagFilter);
        Remap(m_aeMinFilter, pStage->m_eMinFilter);
        Remap(m_aeMipFilter, pStage->m_eMipFilter);
    }
    if (m_bOverrideAnisotropy)
        pStage->m_fMaxAnisotropy = m_fMaxAnisotropy;
}

// The mip filter read here is the one CustomiseStage has already remapped, so a filter map that
// leads to kFilterModeNever also stops the chain from being built. With building switched on, a
// missing action is reported and the map is left as it is.
HRESULT XCustomizeTexturesAction::BuildMipMaps(XTextureMap* pMap)
{
    if (!m_bBuildMipMaps || pMap->m_eMipFilter == kFilterModeNever)
        return S_OK;
    if (!QOR_CHECK(m_pMipMapAction != nullptr, "building mip-maps needs a mip-map action"))
        return S_OK;
    return m_pMipMapAction->Apply(pMap);
}

// The steps build on one another. The colour key is applied before resizing and conversion alter
// the pixels, and the layout rewrites come last because they choose their work by the format the
// conversion leaves behind. Block-compressed images skip all of it.
void XCustomizeTexturesAction::CustomiseImage(XImage* pImage)
{
    if (IsBlockCompressed(pImage->m_eFormat))
        return;
    if (m_bColourKeyEnabled)
    {
        const float afKey[3] = {m_ColourKey.r, m_ColourKey.g, m_ColourKey.b};
        XImage::ApplyColourKey(pImage, afKey);
    }
    if (m_bResizeEnabled)
        Resize(pImage);
    // A target of kImageFormat_Count (or past it) means "no conversion".
    if (m_bConvertFormats && pImage->m_eFormat < kImageFormat_Count &&
        m_aeImageFormat[pImage->m_eFormat] < kImageFormat_Count)
        QorConvertImageFormat(pImage, m_aeImageFormat[pImage->m_eFormat]);
    // The layout 3 flag is tested here, while RewriteForLayout9 tests its two flags itself, since
    // one of its rewrites may be done and the other not.
    if (m_uOutputLayout == 3 && !(pImage->m_uFlags & kImageFlagLayout3))
        RewriteForLayout3(pImage);
    if (m_uOutputLayout == 9 && m_bTileLayout9)
        RewriteForLayout9(pImage);
}

void XCustomizeTexturesAction::Resize(XImage* pImage)
{
    uint32_t w = pImage->m_uWidth, h = pImage->m_uHeight;
    // Sides are rounded before they are made equal: 200 by 100 rounds to 256 by 128 in the nearest
    // mode, and squaring then gives 256 by 256.
    if (m_uResizeFlags & 2)
        w = XsRoundTextureSide(w, m_eRoundingMode), h = XsRoundTextureSide(h, m_eRoundingMode);
    if (m_uResizeFlags & 1)
        w = h = std::max(w, h);
    // Limits are applied last and per side, so they override both rounding and squareness: a
    // maximum width of 128 turns 256 by 256 into 128 by 256. Should a minimum exceed its maximum,
    // the minimum wins.
    w = std::max(std::min(w, m_uMaxWidth), m_uMinWidth);
    h = std::max(std::min(h, m_uMaxHeight), m_uMinHeight);
    if (w == pImage->m_uWidth && h == pImage->m_uHeight)
        return;
    // Image sides are 16-bit.
    if (!QOR_CHECK(w <= UINT16_MAX && h <= UINT16_MAX, "an image side fits 16 bits"))
        return;
    XImage::Resize(pImage, w, h);
}

// Halves alpha, and for palettes also swaps the first and third colour bytes and reorders the
// entries. The flag is set only for the formats handled; a second pass would otherwise take an
// alpha of 128 down to 64.
void XCustomizeTexturesAction::RewriteForLayout3(XImage* pImage)
{
    if (pImage->m_eFormat == kImageFormat_A8R8G8B8)
    {
        // Alpha is the fourth byte of each pixel, hence the start at 3. The loop runs over the
        // whole data field, not just the first level.
        uint32_t n = 0;
        uint8_t* p = WritableBytes(pImage, &XImage::m_Data, &n);
        for (uint32_t i = 3; p && i < n; i += 4)
            p[i] = HalfAlpha(p[i]);
        pImage->m_uFlags |= kImageFlagLayout3;
    }
    else if (pImage->m_eFormat == kImageFormat_P8 || pImage->m_eFormat == kImageFormat_P4)
    {
        XPalette* pPalette = pImage->GetPalette();
        if (!QOR_CHECK(pPalette != nullptr, "pPalette != 0"))
            return;
        uint32_t n = 0;
        uint8_t* p = WritableBytes(pPalette, &XPalette::m_Data, &n);
        const uint32_t nEntries = n / 4;
        // Reads come from a copy because the reordering crosses over: entry 8 is written to slot
        // 16 before entry 16 has been read.
        std::vector<uint8_t> entries(p, p + nEntries * 4);
        for (uint32_t i = 0; i < nEntries; ++i)
        {
            // Only a 256-entry palette is reordered: a 16-entry palette
            // has no room for indices with bit 4 set.
            const uint32_t j = nEntries == 256 ? SwapBits3And4(i) : i;
            const uint8_t* s = &entries[i * 4];
            p[j * 4 + 0] = s[2], p[j * 4 + 1] = s[1], p[j * 4 + 2] = s[0], p[j * 4 + 3] = HalfAlpha(s[3]);
        }
        pImage->m_uFlags |= kImageFlagLayout3;
    }
}

// Two separate rewrites: the palette of a P8 image is turned into packed words, then the first
// level of an image with one-byte texels is cut into tiles. Each tests and sets its own flag, so
// an early return from the tiling leaves the palette flag in place.
void XCustomizeTexturesAction::RewriteForLayout9(XImage* pImage)
{
    if (pImage->m_eFormat == kImageFormat_P8 && !(pImage->m_uFlags & kImageFlagPaletteWords))
    {
        XPalette* pPalette = pImage->GetPalette();
        if (pPalette && QOR_CHECK(pPalette->m_eFormat == kPaletteFormat_R8G8B8A8,
                                  "pPalette->GetFormat() == kPaletteFormat_R8G8B8A8"))
        {
            uint32_t n = 0;
            uint8_t* p = WritableBytes(pPalette, &XPalette::m_Data, &n);
            for (uint32_t i = 0; p && i + 4 <= n; i += 4)
            {
                // The four bytes go into one word with the fourth on top: 0x10, 0x20, 0x30, 0x40
                // become 0x40102030. The copy stores it in the byte order of the host, so a
                // little-endian machine holds 0x30, 0x20, 0x10, 0x40.
                const uint32_t uWord = (uint32_t{p[i + 3]} << 24) | (uint32_t{p[i]} << 16) |
                                       (uint32_t{p[i + 1]} << 8) | p[i + 2];
                std::memcpy(p + i, &uWord, 4);
            }
            pImage->m_uFlags |= kImageFlagPaletteWords;
        }
    }
    if (pImage->m_uFlags & kImageFlagTiled)
        return;
    // Tiles are of one-byte texels: other formats keep their layout.
    XImageLevelLayout level;
    const uint32_t w = pImage->m_uWidth, h = pImage->m_uHeight;
    if (!XsImageLevelLayout(pImage->m_eFormat, w, h, 0, &level) || level.uStride != w ||
        level.uSize != uint64_t{w} * h)
        return;
    uint32_t n = 0;
    uint8_t* p = WritableBytes(pImage, &XImage::m_Data, &n);
    // The data must hold the complete first level, since the loop below addresses it by width and
    // height alone.
    if (!p || n < level.uSize)
        return;
    // A width of 40 gives 2 full strips and groups of 320 bytes: two tiles of 128, then 8 rows of
    // the 8 bytes left over.
    const uint32_t nStrips = w / kTileBytesPerRow, uGroupBytes = kTileRows * w;
    std::vector<uint8_t> staging(uGroupBytes);
    // Works on 8 rows at a time; rows after the last full group stay where they are, and so does
    // an image narrower than 16. The group is copied out first because the tiles are written over
    // their own source.
    for (uint32_t y = 0; y + kTileRows <= h && nStrips; y += kTileRows)
    {
        uint8_t* pGroup = p + uint64_t{y} * w;
        std::memcpy(staging.data(), pGroup, uGroupBytes);
        uint8_t* pOut = pGroup;
        // Strips go left to right, each written as 8 consecutive pieces of 16 bytes. At width 40,
        // the texel at column 20 of row 3 moves from offset 140 to 128 + 3 * 16 + 4 = 180.
        for (uint32_t s = 0; s < nStrips; ++s)
            for (uint32_t r = 0; r < kTileRows; ++r, pOut += kTileBytesPerRow)
                std::memcpy(pOut, &staging[r * w + s * kTileBytesPerRow], kTileBytesPerRow);
        // What no full strip covers follows the tiles, row by row, so a
        // width that is not a multiple of 16 loses nothing.
        const uint32_t uRest = w - nStrips * kTileBytesPerRow;
        for (uint32_t r = 0; r < kTileRows && uRest; ++r, pOut += uRest)
            std::memcpy(pOut, &staging[r * w + nStrips * kTileBytesPerRow], uRest);
    }
    // Set even when no full tile fitted, so the image is not examined for tiling again.
    pImage->m_uFlags |= kImageFlagTiled;
}
