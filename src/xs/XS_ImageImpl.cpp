// Images and palettes (see XS_Image.h).
#include <atomic>
#include <cstring>

#include "xbase/XDebug.h"
#include "xctr/XContainerDeclImpl.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Image.h"

QOR_DEFINE_CONTAINER(XS_XPALETTE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XIMAGE, &g_XSUnit)

uint16_t XImage::NextSerial()
{
    static std::atomic<uint16_t> s_uLast{0};
    return static_cast<uint16_t>(s_uLast.fetch_add(1, std::memory_order_relaxed) + 1);
}

namespace
{
enum class Rule
{
    None,
    Plain,    // rows of w * bits / 8 bytes
    Block8,   // 4x4 blocks of 8 bytes
    Block16,  // 4x4 blocks of 16 bytes
    Tiled4,   // rows of w rounded up to 4 texels, height up to 4
    Tiled8,   // rows of w rounded up to 8 texels, height up to 4
};

struct FormatRule
{
    Rule eRule;
    uint32_t uBits;
};

FormatRule RuleOf(uint32_t eFormat)
{
    switch (eFormat)
    {
    case kImageFormat_A8R8G8B8:
    case kImageFormat_X8R8G8B8:
    case kImageFormat_D24S8:
        return {Rule::Plain, 32};
    case kImageFormat_R8G8B8:
    case kImageFormat_D24:
        return {Rule::Plain, 24};
    case kImageFormat_X1R5G5B5:
    case kImageFormat_A1R5G5B5:
    case kImageFormat_R5G6B5:
        return {Rule::Plain, 16};
    case kImageFormat_A8:
    case kImageFormat_P8:
    case kImageFormat_P2P8:
        return {Rule::Plain, 8};
    case kImageFormat_P4:
    case kImageFormat_P2P4:
        return {Rule::Plain, 4};
    case kImageFormat_DXT1:
        return {Rule::Block8, 4};
    case kImageFormat_DXT3:
    case kImageFormat_DXT5:
        return {Rule::Block16, 8};
    case kImageFormat_NgcRGBA8:
        return {Rule::Tiled4, 32};
    case kImageFormat_NgcRGB5A3:
    case kImageFormat_NgcR5G6B5:
    case kImageFormat_NgcIA8:
    case kImageFormat_NgcCI12A4:
    case kImageFormat_NgcIndirect:
        return {Rule::Tiled4, 16};
    case kImageFormat_NgcIA4:
    case kImageFormat_NgcI8:
    case kImageFormat_NgcCI8:
        return {Rule::Tiled8, 8};
    default:
        return {Rule::None, 0};
    }
}

uint64_t RoundUp(uint64_t u, uint64_t uTo)
{
    return (u + uTo - 1) / uTo * uTo;
}
} // namespace

bool XsImageLevelLayout(uint32_t eFormat, uint32_t uWidth, uint32_t uHeight, uint32_t nLevel, XImageLevelLayout* pOut)
{
    FormatRule rule = RuleOf(eFormat);
    if (rule.eRule == Rule::None)
        return false;
    uint64_t w = uWidth, h = uHeight;
    for (uint32_t i = 0; i < nLevel && (w > 1 || h > 1); ++i)
    {
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    // Levels past the 1x1 one stay 1x1 (a level never shrinks below 1).
    if (nLevel > 0)
    {
        w = w ? w : 1;
        h = h ? h : 1;
    }
    pOut->uWidth = static_cast<uint32_t>(w);
    pOut->uHeight = static_cast<uint32_t>(h);
    switch (rule.eRule)
    {
    case Rule::Plain:
        pOut->uStride = w * rule.uBits / 8;
        pOut->uSize = pOut->uStride * h;
        break;
    case Rule::Block8:
    case Rule::Block16:
        // The stride holds the whole level: one run of blocks.
        pOut->uStride = (rule.eRule == Rule::Block8 ? 8u : 16u) * ((w + 3) / 4) * ((h + 3) / 4);
        pOut->uSize = pOut->uStride;
        break;
    case Rule::Tiled4:
    case Rule::Tiled8:
        pOut->uStride = RoundUp(w, rule.eRule == Rule::Tiled4 ? 4 : 8) * rule.uBits / 8;
        pOut->uSize = pOut->uStride * RoundUp(h, 4);
        break;
    default:
        return false;
    }
    return true;
}

HRESULT XImage::AllocateMipLevels(XImage* pImage)
{
    if (!QOR_CHECK(pImage != nullptr, "pImage != 0"))
        return E_POINTER;
    const uint32_t nLevels = pImage->m_uMipLevels;
    std::vector<uint32_t> strides(nLevels), offsets(nLevels);
    uint64_t uTotal = 0;
    for (uint32_t i = 0; i < nLevels; ++i)
    {
        XImageLevelLayout level;
        if (!XsImageLevelLayout(pImage->m_eFormat, pImage->m_uWidth, pImage->m_uHeight, i, &level))
        {
            QorAssertFailed(__FILE__, __LINE__, "the image format has a layout rule");
            return E_FAIL;
        }
        // Offsets and strides are 32-bit: a larger image cannot be laid out.
        if (!QOR_CHECK(uTotal + level.uSize <= 0xFFFFFFFFu && level.uStride <= 0xFFFFFFFFu,
                       "the image's levels fit 32-bit offsets"))
            return E_FAIL;
        strides[i] = static_cast<uint32_t>(level.uStride);
        offsets[i] = static_cast<uint32_t>(uTotal);
        uTotal += level.uSize;
    }
    uint32_t* pStrides = QorMFGetWritableData<uint32_t>(pImage, &XImage::m_Strides, nullptr, nLevels);
    uint32_t* pOffsets = QorMFGetWritableData<uint32_t>(pImage, &XImage::m_Offsets, nullptr, nLevels);
    uint8_t* pData = QorMFGetWritableData<uint8_t>(pImage, &XImage::m_Data, nullptr, static_cast<uint32_t>(uTotal));
    if ((nLevels && (!pStrides || !pOffsets)) || (uTotal && !pData))
        return E_OUTOFMEMORY;
    if (nLevels)
    {
        std::memcpy(pStrides, strides.data(), nLevels * sizeof(uint32_t));
        std::memcpy(pOffsets, offsets.data(), nLevels * sizeof(uint32_t));
    }
    return S_OK;
}

namespace
{
// Folds one alpha into the running kind: any partial alpha makes the image
// blended at once; a zero makes it alpha-tested unless it is blended.
struct AlphaScan
{
    bool bPartial = false, bZero = false;
    void Add(uint8_t a)
    {
        if (a != 0 && a != 255)
            bPartial = true;
        else if (a == 0)
            bZero = true;
    }
    uint32_t Kind() const { return bPartial ? kImageAlphaBlended : (bZero ? kImageAlphaTested : kImageAlphaOpaque); }
};

// Calls f(texel bytes, nibble) for every texel of level 0 (texels of
// bits / 8 bytes, or nibbles for 4 bits, the first texel of a byte in its
// high nibble). A level 0 that does not lie inside "Data" with rows of at
// least its texels is reported and nothing is scanned. Stops early when f
// returns false.
template <class F>
void ForEachTexel(XImage* pImage, uint32_t uBits, F f)
{
    uint32_t nData = 0, nStrides = 0, nOffsets = 0;
    const uint8_t* pData = QorMFGetData<uint8_t>(pImage, &XImage::m_Data, &nData);
    const uint32_t* pStrides = QorMFGetData<uint32_t>(pImage, &XImage::m_Strides, &nStrides);
    const uint32_t* pOffsets = QorMFGetData<uint32_t>(pImage, &XImage::m_Offsets, &nOffsets);
    const uint64_t w = pImage->m_uWidth, h = pImage->m_uHeight;
    if (w == 0 || h == 0)
        return;
    const uint64_t uRowBytes = (w * uBits + 7) / 8;
    const uint64_t uOffset = nOffsets ? pOffsets[0] : 0;
    const uint64_t uStride = nStrides ? pStrides[0] : w * uBits / 8;
    if (!QOR_CHECK(uStride >= uRowBytes && uOffset + uStride * (h - 1) + uRowBytes <= nData,
                   "the image's first level lies inside its data"))
        return;
    for (uint64_t y = 0; y < h; ++y)
    {
        const uint8_t* pRow = pData + uOffset + y * uStride;
        for (uint64_t x = 0; x < w; ++x)
        {
            const uint32_t uNibble = uBits == 4 ? static_cast<uint32_t>(1 - (x & 1)) : 0;
            if (!f(pRow + x * uBits / 8, uNibble))
                return;
        }
    }
}
} // namespace

uint32_t XImage::UpdateAlphaKind(XImage* pImage)
{
    if (!QOR_CHECK(pImage != nullptr, "pImage != 0"))
        return kImageAlphaOpaque;
    uint32_t uKind = kImageAlphaOpaque;
    switch (pImage->m_eFormat)
    {
    case kImageFormat_A8:
    case kImageFormat_DXT3:
    case kImageFormat_DXT5:
        uKind = kImageAlphaBlended;
        break;
    case kImageFormat_A8R8G8B8:
    {
        // Stored as one little-endian 32-bit word: alpha is the fourth byte.
        AlphaScan scan;
        ForEachTexel(pImage, 32, [&](const uint8_t* p, uint32_t) {
            scan.Add(p[3]);
            return !scan.bPartial;
        });
        uKind = scan.Kind();
        break;
    }
    case kImageFormat_P8:
    case kImageFormat_P2P8:
    case kImageFormat_P4:
    case kImageFormat_P2P4:
    {
        XPalette* pPalette = pImage->GetPalette();
        if (!QOR_CHECK(pPalette != nullptr, "pPalette != 0"))
            break;
        if (pPalette->m_eFormat != kPaletteFormat_R8G8B8A8)
            break;
        uint32_t uCount = 0;
        const uint8_t* pEntries = QorMFGetData<uint8_t>(pPalette, &XPalette::m_Data, &uCount);
        const uint64_t uPaletteEntryCount = pPalette->m_uIndexSize < 32 ? (uint64_t{1} << pPalette->m_uIndexSize) : 0;
        // A palette of another size cannot be read by index safely.
        if (!QOR_CHECK(uCount == uPaletteEntryCount * 4, "uCount == uPaletteEntryCount * 4"))
            break;
        const bool b4 = pImage->m_eFormat == kImageFormat_P4 || pImage->m_eFormat == kImageFormat_P2P4;
        AlphaScan scan;
        ForEachTexel(pImage, b4 ? 4 : 8, [&](const uint8_t* p, uint32_t uNibble) {
            uint32_t uIndex = b4 ? (*p >> (4 * uNibble)) & 0xF : *p;
            if (uIndex < uPaletteEntryCount)
                scan.Add(pEntries[uIndex * 4 + 3]);
            return !scan.bPartial;
        });
        uKind = scan.Kind();
        break;
    }
    default:
        break;
    }
    pImage->m_uFlags = static_cast<uint16_t>((pImage->m_uFlags & ~kImageFlagAlphaMask) | (uKind << 1));
    return uKind;
}
