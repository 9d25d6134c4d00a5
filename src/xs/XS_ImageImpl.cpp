// Images and palettes (see XS_Image.h).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "xbase/Rezur.h"
#include "xbase/XDebug.h"
#include "xctr/XContainerDeclImpl.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Image.h"
#include "xs/XS_Validate.h"

// Computes where the mip levels of a texture lie, classifies its alpha, and rewrites whole images
// by colour keying, resizing or format conversion. RuleOf and XsImageLevelLayout supply the level
// sizes, and AllocateMipLevels turns them into strides, offsets and data. The rewriting operations
// share one path: check the image with XsCheckImage, build a second image with NewImageLaidOut,
// fill it through Level views, then hand its fields back with TakeOver. Since the texels are
// written to the second image, a failure on the way releases that one and leaves the caller's
// pixels alone.
QOR_DEFINE_CONTAINER(XS_XPALETTE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XIMAGE, &g_XSUnit)

uint16_t XImage::NextSerial()
{
    // One counter serves all images of the process. Relaxed order is enough because a caller needs
    // a number of its own, not any ordering with other memory.
    static std::atomic<uint16_t> s_uLast{0};
    // fetch_add returns the value before the addition, so the + 1 makes the first serial 1. After
    // 65535 the counter wraps and the next image gets 0, so a serial is not unique for ever.
    return static_cast<uint16_t>(s_uLast.fetch_add(1, std::memory_order_relaxed) + 1);
}

namespace
{
// Selects the formula XsImageLevelLayout applies for pitch and size. None marks a format whose
// size cannot be computed, which AllocateMipLevels turns into E_FAIL and QorConvertImageFormat
// into E_NOTIMPL.
enum class Rule
{
    None,
    Plain,    // rows of w * bits / 8 bytes
    Block8,   // 4x4 blocks of 8 bytes
    Block16,  // 4x4 blocks of 16 bytes
    Tiled4,   // rows of w rounded up to 4 texels, height up to 4
    Tiled8,   // rows of w rounded up to 8 texels, height up to 4
};

// The bit count enters the pitch of the Plain and Tiled rules; the two block rules take their size
// from the bytes per 4x4 block instead.
struct FormatRule
{
    Rule eRule;
    uint32_t uBits;
};

// A format added to the enum has no layout until it is listed here, and then every operation that
// allocates levels refuses it. A new row must also agree with the texel sizes in BytesPerPixel and
// the tile sizes in ConvertLevel where those handle the format.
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
    // A 4x4 tile at 32 bits takes 4 * 4 * 4 = 64 bytes, and at 16 bits, as in the next group, 32
    // bytes. ConvertLevel passes the same tile sizes to ForEachTile, so the two places must change
    // together.
    case kImageFormat_NgcRGBA8:
        return {Rule::Tiled4, 32};
    case kImageFormat_NgcRGB5A3:
    case kImageFormat_NgcR5G6B5:
    case kImageFormat_NgcIA8:
    case kImageFormat_NgcCI12A4:
    case kImageFormat_NgcIndirect:
        return {Rule::Tiled4, 16};
    // An 8x4 tile at 8 bits takes 32 bytes, the size ConvertLevel uses for NgcCI8.
    case kImageFormat_NgcIA4:
    case kImageFormat_NgcI8:
    case kImageFormat_NgcCI8:
        return {Rule::Tiled8, 8};
    // Formats not listed, NgcCMPR, NgcCI4 and D32 among them, end here and have no size.
    default:
        return {Rule::None, 0};
    }
}

// Rounds up to a multiple of uTo, which must not be 0: RoundUp(5, 4) is (5 + 3) / 4 * 4 = 8, while
// 8 and 0 stay as they are.
uint64_t RoundUp(uint64_t u, uint64_t uTo)
{
    return (u + uTo - 1) / uTo * uTo;
}
} // namespace

// Works in 64 bits throughout, so that the caller can compare the results with the 32-bit limits
// of the archive before narrowing them. When it returns false for a format without a rule, *pOut
// has not been written.
bool XsImageLevelLayout(uint32_t eFormat, uint32_t uWidth, uint32_t uHeight, uint32_t nLevel, XImageLevelLayout* pOut)
{
    FormatRule rule = RuleOf(eFormat);
    if (rule.eRule == Rule::None)
        return false;
    uint64_t w = uWidth, h = uHeight;
    // Both sides halve together and stop at 1 separately: 8x2 becomes 4x1, then 2x1, then 1x1. The
    // loop ends at 1x1, so a huge level number costs no more than a few dozen steps.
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
        // Multiplying before dividing keeps formats of less than a byte per texel right: 6 texels
        // of 4 bits give 6 * 4 / 8 = 3 bytes, where 4 / 8 first would give 0. Rows are packed
        // without padding, so 3 texels of 24 bits take 9 bytes.
        pOut->uStride = w * rule.uBits / 8;
        pOut->uSize = pOut->uStride * h;
        break;
    case Rule::Block8:
    // Sides round up to whole blocks: an 8x8 DXT1 level has 2 * 2 blocks of 8 bytes, 32 in all,
    // and a 1x1 level still takes one full block. Code that steps by rows must not use this stride
    // as the pitch of one row.
    case Rule::Block16:
        // The stride holds the whole level: one run of blocks.
        pOut->uStride = (rule.eRule == Rule::Block8 ? 8u : 16u) * ((w + 3) / 4) * ((h + 3) / 4);
        pOut->uSize = pOut->uStride;
        break;
    case Rule::Tiled4:
    case Rule::Tiled8:
        // The stride is the bytes of one texel row of the padded width, although the tiles are not
        // stored row by row. A 5x5 NgcR5G6B5 level has stride 8 * 2 = 16 and size 16 * 8 = 128,
        // which is 2x2 tiles of 32 bytes.
        pOut->uStride = RoundUp(w, rule.eRule == Rule::Tiled4 ? 4 : 8) * rule.uBits / 8;
        pOut->uSize = pOut->uStride * RoundUp(h, 4);
        break;
    default:
        return false;
    }
    return true;
}

// Levels lie one after another without gaps, level 0 first. For 256x256 A8R8G8B8 with 3 levels the
// strides are 1024, 512 and 256, the offsets 0, 262144 and 327680, and the data is 344064 bytes
// long.
HRESULT XImage::AllocateMipLevels(XImage* pImage)
{
    if (!QOR_CHECK(pImage != nullptr, "pImage != 0"))
        return E_POINTER;
    const uint32_t nLevels = pImage->m_uMipLevels;
    // The whole layout is collected in local arrays first, so that a failure in any level returns
    // before a field of the image has been touched.
    std::vector<uint32_t> strides(nLevels), offsets(nLevels);
    uint64_t uTotal = 0;
    for (uint32_t i = 0; i < nLevels; ++i)
    {
        XImageLevelLayout level;
        if (!XsImageLevelLayout(pImage->m_eFormat, pImage->m_uWidth, pImage->m_uHeight, i, &level))
        {
            QOR_CHECK(false, "the image format has a layout rule");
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
    // From here on the image changes. With 0 levels all three arrays are asked for with a count of
    // 0 and the result is S_OK.
    uint32_t* pStrides = QorMFGetWritableData<uint32_t>(pImage, &XImage::m_Strides, nullptr, nLevels);
    uint32_t* pOffsets = QorMFGetWritableData<uint32_t>(pImage, &XImage::m_Offsets, nullptr, nLevels);
    uint8_t* pData = QorMFGetWritableData<uint8_t>(pImage, &XImage::m_Data, nullptr, static_cast<uint32_t>(uTotal));
    // A null pointer counts as a failure only where elements were asked for, since an empty array
    // may have no storage.
    if ((nLevels && (!pStrides || !pOffsets)) || (uTotal && !pData))
        return E_OUTOFMEMORY;
    // The guard keeps memcpy away from null pointers, which it does not permit even for a length
    // of 0.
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
    // The order in which alphas arrive does not matter: both facts are kept, and Kind lets a
    // partial alpha win over a zero. The alphas 255, 0, 255 give "tested", and one 128 among them
    // gives "blended".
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
    // The arrays come straight from the image, which need not have passed XsCheckImage, so the
    // counts fetched here carry the bounds check below.
    uint32_t nData = 0, nStrides = 0, nOffsets = 0;
    const uint8_t* pData = QorMFGetData<uint8_t>(pImage, &XImage::m_Data, &nData);
    const uint32_t* pStrides = QorMFGetData<uint32_t>(pImage, &XImage::m_Strides, &nStrides);
    const uint32_t* pOffsets = QorMFGetData<uint32_t>(pImage, &XImage::m_Offsets, &nOffsets);
    const uint64_t w = pImage->m_uWidth, h = pImage->m_uHeight;
    if (w == 0 || h == 0)
        return;
    // Bytes the texels of one row really touch, rounded up: 5 texels of 4 bits need 3 bytes.
    const uint64_t uRowBytes = (w * uBits + 7) / 8;
    // An image without offsets or strides is read as packed rows from the start of its data.
    const uint64_t uOffset = nOffsets ? pOffsets[0] : 0;
    const uint64_t uStride = nStrides ? pStrides[0] : w * uBits / 8;
    // The last row needs its texels but not the padding up to the stride, hence h - 1 full strides
    // plus one row. The sum is formed in 64 bits, so it cannot wrap and pass by accident.
    if (!QOR_CHECK(uStride >= uRowBytes && uOffset + uStride * (h - 1) + uRowBytes <= nData,
                   "the image's first level lies inside its data"))
        return;
    for (uint64_t y = 0; y < h; ++y)
    {
        const uint8_t* pRow = pData + uOffset + y * uStride;
        for (uint64_t x = 0; x < w; ++x)
        {
            // An even x takes nibble 1, the high one, and an odd x nibble 0. The address x * 4 / 8
            // advances every second texel, so a byte 0xA3 yields 10 and then 3.
            const uint32_t uNibble = uBits == 4 ? static_cast<uint32_t>(1 - (x & 1)) : 0;
            if (!f(pRow + x * uBits / 8, uNibble))
                return;
        }
    }
}
} // namespace

// Resize relies on this to pass the kind to QorScaleImage. When the texels cannot be scanned or
// the palette is missing or malformed, the kind falls back to opaque and is still stored in the
// flags; a null image returns opaque with nothing stored.
uint32_t XImage::ComputeAlphaClass(XImage* pImage)
{
    if (!QOR_CHECK(pImage != nullptr, "pImage != 0"))
        return kImageAlphaOpaque;
    uint32_t uKind = kImageAlphaOpaque;
    switch (pImage->m_eFormat)
    {
    // These formats are classified by name alone, without reading a texel, so a fully opaque DXT5
    // image counts as blended too.
    case kImageFormat_A8:
    case kImageFormat_DXT3:
    case kImageFormat_DXT5:
        uKind = kImageAlphaBlended;
        break;
    case kImageFormat_A8R8G8B8:
    {
        // Stored as one little-endian 32-bit word: alpha is the fourth byte.
        AlphaScan scan;
        // One partial alpha settles the kind, so the scan ends there. An image of zeros and 255s
        // has to be read to its last texel.
        ForEachTexel(pImage, 32, [&](const uint8_t* p, uint32_t) {
            scan.Add(p[3]);
            return !scan.bPartial;
        });
        uKind = scan.Kind();
        break;
    }
    case kImageFormat_A1R5G5B5:
    {
        // One alpha bit: a clear bit is a cut-out, never a blend.
        AlphaScan scan;
        ForEachTexel(pImage, 16, [&](const uint8_t* p, uint32_t) {
            scan.Add((p[1] & 0x80) ? 255 : 0);
            return true;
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
        // Alpha is taken from R8G8B8A8 palettes alone; with another palette format the image
        // counts as opaque.
        if (pPalette->m_eFormat != kPaletteFormat_R8G8B8A8)
            break;
        uint32_t uCount = 0;
        const uint8_t* pEntries = QorMFGetData<uint8_t>(pPalette, &XPalette::m_Data, &uCount);
        // The limit of 32 bounds the shift, as a shift by 64 or more would be undefined. An index
        // size of 8 gives 256 entries and so requires 1024 palette bytes; a size of 32 or more
        // gives 0 entries.
        const uint64_t uPaletteEntryCount = pPalette->m_uIndexSize < 32 ? (uint64_t{1} << pPalette->m_uIndexSize) : 0;
        // A palette of another size cannot be read by index safely.
        if (!QOR_CHECK(uCount == uPaletteEntryCount * 4, "uCount == uPaletteEntryCount * 4"))
            break;
        const bool b4 = pImage->m_eFormat == kImageFormat_P4 || pImage->m_eFormat == kImageFormat_P2P4;
        AlphaScan scan;
        ForEachTexel(pImage, b4 ? 4 : 8, [&](const uint8_t* p, uint32_t uNibble) {
            // A P8 texel can hold an index past a small palette: with an index size of 4, index 20
            // is beyond the 16 entries. Such a texel is left out of the scan, which also keeps the
            // read inside the palette.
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
    // The other flag bits are kept. Blended is stored as 1 << 1 = 2 and tested as 2 << 1 = 4.
    pImage->m_uFlags = static_cast<uint16_t>((pImage->m_uFlags & ~kImageFlagAlphaMask) | (uKind << 1));
    return uKind;
}

// ---------------------------------------------------------------------------
// Operations on whole images

namespace
{
// A new image of the same class as pImage, holding one reference; null when
// the class cannot be created.
XImage* NewImageLike(XImage* pImage)
{
    // Creating by the object's own class GUID gives a derived image class an instance of that same
    // class, which the plain static_casts at the end depend on.
    const GUID* pGuid = pImage->GetClass()->GetClassGuid();
    IXSerializable* p = nullptr;
    if (!pGuid || XFAILED(QorGetRezur()->CreateInstance(*pGuid, IID_IXSerializable, reinterpret_cast<void**>(&p))) ||
        !p)
        return nullptr;
    return static_cast<XImage*>(static_cast<XContainer*>(p));
}

// A copy of pImage in another format or size, its levels laid out afresh
// and cleared (so texels a converter leaves alone are 0, not old bytes).
// Null, with the failure in *phr, when it cannot be made.
XImage* NewImageLaidOut(XImage* pImage, uint32_t eFormat, uint32_t uWidth, uint32_t uHeight, uint32_t uLevels,
                        HRESULT* phr)
{
    // The caller owns the result and must either pass it to TakeOver or release it. The width,
    // height and level count are cut to 16 bits below, so callers have to check larger values
    // beforehand, as Resize does.
    XImage* pNew = NewImageLike(pImage);
    if (!pNew)
    {
        *phr = E_OUTOFMEMORY;
        return nullptr;
    }
    // Fields not overwritten below, such as the name, flags and palette, come from the source
    // through this copy. It has to precede the assignments, which it would otherwise undo.
    pNew->CopyFrom(pImage);
    pNew->m_eFormat = eFormat;
    pNew->m_uWidth = static_cast<uint16_t>(uWidth);
    pNew->m_uHeight = static_cast<uint16_t>(uHeight);
    pNew->m_uMipLevels = static_cast<uint16_t>(uLevels);
    // AllocateMipLevels keeps the bytes already present, so the copied pixels are dropped first;
    // they belong to the old layout and have no meaning in the new one.
    QorMFGetWritableData<uint8_t>(pNew, &XImage::m_Data, nullptr, 0);
    *phr = XImage::AllocateMipLevels(pNew);
    if (XFAILED(*phr))
    {
        pNew->Release();
        return nullptr;
    }
    // Clearing also fixes the padding of tiled levels, because ForEachTile writes no texels
    // outside the image and those bytes stay 0.
    if (uint32_t n = pNew->m_Data.GetCount())
        std::memset(QorMFGetWritableData<uint8_t>(pNew, &XImage::m_Data, nullptr, n), 0, n);
    return pNew;
}

// Puts the made image's fields into the image, which keeps its identity,
// and lets the made one go.
void TakeOver(XImage* pImage, XImage* pNew)
{
    // Level views of either image taken earlier must not be used after this point: the data of
    // pImage is replaced and the reference to pNew is given up.
    pImage->CopyFrom(pNew);
    pImage->SetChanged();
    pNew->Release();
}

// A view into an image's data that owns nothing. It holds until that data is resized, replaced or
// released.
struct Level
{
    uint32_t uWidth, uHeight, uStride;
    uint8_t* pData;
    uint64_t uBytes; // from pData to the end of the image's data
};

// Level i of an image that passed XsCheckImage. A level only read leaves a
// shared data array shared; one to be written is the image's own.
Level LevelOf(XImage* pImage, uint32_t i, bool bWritable)
{
    // The size is recomputed from format and level number, while stride and offset come from the
    // stored arrays. The result of the call is not tested, so the image must have a format with a
    // layout rule and i must be below its level count.
    XImageLevelLayout layout;
    XsImageLevelLayout(pImage->m_eFormat, pImage->m_uWidth, pImage->m_uHeight, i, &layout);
    const uint32_t uOffset = pImage->m_Offsets.Elements<uint32_t>()[i];
    uint32_t nData = pImage->m_Data.GetCount();
    // Asking for the current count keeps size and contents. The const_cast serves the read path,
    // and a view made with bWritable false must not be written through.
    uint8_t* pData = bWritable ? QorMFGetWritableData<uint8_t>(pImage, &XImage::m_Data, nullptr, nData)
                               : const_cast<uint8_t*>(pImage->m_Data.Elements<uint8_t>());
    return {layout.uWidth, layout.uHeight, pImage->m_Strides.Elements<uint32_t>()[i], pData + uOffset,
            static_cast<uint64_t>(nData) - uOffset};
}

// The members follow storage position, not the format's name: r is the first byte, or the lowest
// field of a 16-bit texel. Unpack and Pack use the same order, so a conversion between byte and
// 16-bit formats keeps the channels in place.
struct Rgba
{
    uint8_t r, g, b, a;
};

// The default of 1 is what the P8 sources in ConvertLevel get. Formats of less than a byte or in
// blocks have no meaningful answer here.
uint32_t BytesPerPixel(uint32_t eFormat)
{
    switch (eFormat)
    {
    case kImageFormat_R8G8B8:
        return 3;
    case kImageFormat_A8R8G8B8:
    case kImageFormat_X8R8G8B8:
        return 4;
    case kImageFormat_X1R5G5B5:
    case kImageFormat_A1R5G5B5:
    case kImageFormat_R5G6B5:
        return 2;
    default:
        return 1;
    }
}

// 5- and 6-bit fields widen by a shift alone (no bit replication).
Rgba Unpack(uint32_t eFormat, const uint8_t* p)
{
    switch (eFormat)
    {
    case kImageFormat_R8G8B8:
        return {p[0], p[1], p[2], 255};
    case kImageFormat_A1R5G5B5:
    {
        const uint32_t w = p[0] | (p[1] << 8);
        return {static_cast<uint8_t>((w & 31) << 3), static_cast<uint8_t>(((w >> 5) & 31) << 3),
                static_cast<uint8_t>(((w >> 10) & 31) << 3), static_cast<uint8_t>((w & 0x8000) ? 255 : 0)};
    }
    case kImageFormat_R5G6B5:
    {
        const uint32_t w = p[0] | (p[1] << 8);
        return {static_cast<uint8_t>((w & 31) << 3), static_cast<uint8_t>(((w >> 5) & 63) << 2),
                static_cast<uint8_t>((w >> 11) << 3), 255};
    }
    // Reads four bytes, so the default fits 32-bit formats; an 8-bit or other 16-bit format passed
    // here would read past its texel.
    default:
        return {p[0], p[1], p[2], p[3]};
    }
}

// Narrowing drops the low bits, and the alpha bit is set from 128 upwards because a >> 7 is 1
// there. R8G8B8 discards the alpha. The default writes four bytes.
void Pack(uint32_t eFormat, Rgba c, uint8_t* p)
{
    switch (eFormat)
    {
    case kImageFormat_R8G8B8:
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
        break;
    case kImageFormat_A1R5G5B5:
    {
        const uint32_t w = (c.r >> 3) | ((c.g >> 3) << 5) | ((c.b >> 3) << 10) | ((c.a >> 7) << 15);
        p[0] = static_cast<uint8_t>(w), p[1] = static_cast<uint8_t>(w >> 8);
        break;
    }
    default:
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        break;
    }
}

// The console texels have their high byte first, whereas Unpack and Pack treat 16-bit texels as
// low byte first.
void PutBigEndian(uint8_t* p, uint32_t w)
{
    p[0] = static_cast<uint8_t>(w >> 8);
    p[1] = static_cast<uint8_t>(w);
}

// The console texel of 16 bits with a 3-bit alpha when not opaque.
uint32_t ToRgb5A3(Rgba c)
{
    // From 224 up the 3-bit alpha would be 7, so those texels take the form with the top bit set
    // and 5 bits per colour. Below that a >> 5 is at most 6 and the top bit stays clear. Red 255
    // alone gives 0xFC00 with alpha 255 and 0x4F00 with alpha 128.
    if (c.a >= 224)
        return 0x8000u | ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3);
    return ((c.a >> 5) << 12) | ((c.r >> 4) << 8) | ((c.g >> 4) << 4) | (c.b >> 4);
}

// Walks the tiles of a w x h level row by row, left to right, each written
// whole after the one before; fTexel(tile, texel index in the tile, x, y) is
// called for the texels that exist. A layout too small for the tiles is
// refused before anything is written.
template <class F>
HRESULT ForEachTile(uint32_t w, uint32_t h, uint32_t uTileW, uint32_t uTileH, uint32_t uTileBytes, uint8_t* pDest,
                    uint64_t uDestBytes, uint32_t* pnWritten, F fTexel)
{
    // Partial tiles count as whole ones: a 5x5 level with 4x4 tiles needs 2x2 of them, 128 bytes
    // at 32 bytes each. The callers pass the bytes left to the end of the image's data as
    // uDestBytes.
    const uint64_t uTilesX = (uint64_t{w} + uTileW - 1) / uTileW, uTilesY = (uint64_t{h} + uTileH - 1) / uTileH;
    if (uTilesX * uTilesY * uTileBytes > uDestBytes)
        return E_NOTIMPL;
    uint8_t* pTile = pDest;
    for (uint64_t ty = 0; ty < uTilesY; ++ty)
        for (uint64_t tx = 0; tx < uTilesX; ++tx, pTile += uTileBytes)
        {
            for (uint32_t y = 0; y < uTileH; ++y)
                for (uint32_t x = 0; x < uTileW; ++x)
                {
                    // Texels beyond the right or lower edge are skipped, but the tile keeps its
                    // full size and the next one starts after it.
                    const uint64_t px = tx * uTileW + x, py = ty * uTileH + y;
                    if (px < w && py < h)
                        fTexel(pTile, y * uTileW + x, static_cast<uint32_t>(px), static_cast<uint32_t>(py));
                }
            *pnWritten += uTileBytes;
        }
    return S_OK;
}

// Decides the branch of ConvertLevel. The tile shapes named here have to match the Tiled4 or
// Tiled8 rule RuleOf gives the target format.
enum class Conversion
{
    Pixels,      // texel by texel through red, green, blue, alpha
    NgcRGBA8,    // 4x4 tiles: 16 (alpha, red) pairs, then 16 (green, blue)
    NgcRGB5A3,   // 4x4 tiles of big-endian 16-bit texels
    NgcR5G6B5,   // 4x4 tiles of big-endian 565 texels
    NgcCI8,      // 8x4 tiles of indices
    NgcIndirect, // height differences, in 4x4 tiles of 16-bit texels
    Refused,     // a pair known to the table whose target has no defined layout here
};

// One permitted direction: the reverse conversion needs a row of its own, and a pair without a row
// is refused. The kind must suit both formats, since ConvertLevel does not check them again.
struct Converter
{
    uint32_t eFrom, eTo;
    Conversion eKind;
};

// The console targets' compressed and 4-bit indexed layouts, the indexed
// formats that would need a palette of another size, and the second
// console's swizzled layout are not defined here, so those rows are refused
// rather than producing an image of zeros reported as converted.
constexpr Converter c_aConverters[] = {
    {kImageFormat_A8R8G8B8, kImageFormat_R8G8B8, Conversion::Pixels},
    {kImageFormat_R8G8B8, kImageFormat_A8R8G8B8, Conversion::Pixels},
    {kImageFormat_A8R8G8B8, kImageFormat_A1R5G5B5, Conversion::Pixels},
    {kImageFormat_A1R5G5B5, kImageFormat_A8R8G8B8, Conversion::Pixels},
    {kImageFormat_R8G8B8, kImageFormat_A1R5G5B5, Conversion::Pixels},
    {kImageFormat_A1R5G5B5, kImageFormat_R8G8B8, Conversion::Pixels},
    {kImageFormat_R8G8B8, kImageFormat_NgcRGBA8, Conversion::NgcRGBA8},
    {kImageFormat_A8R8G8B8, kImageFormat_NgcRGBA8, Conversion::NgcRGBA8},
    {kImageFormat_A8R8G8B8, kImageFormat_NgcRGB5A3, Conversion::NgcRGB5A3},
    {kImageFormat_A1R5G5B5, kImageFormat_NgcRGB5A3, Conversion::NgcRGB5A3},
    {kImageFormat_R5G6B5, kImageFormat_NgcR5G6B5, Conversion::NgcR5G6B5},
    {kImageFormat_A8R8G8B8, kImageFormat_NgcR5G6B5, Conversion::NgcR5G6B5},
    {kImageFormat_R8G8B8, kImageFormat_NgcR5G6B5, Conversion::NgcR5G6B5},
    {kImageFormat_DXT1, kImageFormat_NgcCMPR, Conversion::Refused},
    {kImageFormat_P8, kImageFormat_NgcCI12A4, Conversion::Refused},
    {kImageFormat_P8, kImageFormat_NgcCI8, Conversion::NgcCI8},
    {kImageFormat_P8, kImageFormat_NgcIndirect, Conversion::NgcIndirect},
    {kImageFormat_P4, kImageFormat_NgcCI12A4, Conversion::Refused},
    {kImageFormat_P4, kImageFormat_NgcCI8, Conversion::Refused},
    {kImageFormat_P4, kImageFormat_NgcCI4, Conversion::Refused},
    {kImageFormat_P8, kImageFormat_P2P8, Conversion::Refused},
};

// Both levels must have the same size in texels, as the loops run over the source's size alone.
// QorConvertImageFormat ensures this by laying out the new image with the old width and height.
HRESULT ConvertLevel(const Converter& conv, const Level& src, const Level& dst, uint32_t* pnWritten)
{
    const uint32_t w = src.uWidth, h = src.uHeight;
    const uint32_t uSrcBpp = BytesPerPixel(conv.eFrom);
    // Decodes a source texel into four bytes. The index formats do not go through it; their
    // branches read the source byte directly.
    auto Texel = [&](uint32_t x, uint32_t y) { return Unpack(conv.eFrom, src.pData + uint64_t{y} * src.uStride + x * uSrcBpp); };
    switch (conv.eKind)
    {
    case Conversion::Pixels:
    {
        const uint32_t uDstBpp = BytesPerPixel(conv.eTo);
        for (uint32_t y = 0; y < h; ++y)
        {
            uint8_t* pRow = dst.pData + uint64_t{y} * dst.uStride;
            for (uint32_t x = 0; x < w; ++x)
                Pack(conv.eTo, Texel(x, y), pRow + x * uDstBpp);
            *pnWritten += w * uDstBpp;
        }
        return S_OK;
    }
    // Each texel is split over the two halves of the 64-byte tile: texel 5 puts alpha and red at
    // bytes 10 and 11, and green and blue at 42 and 43.
    case Conversion::NgcRGBA8:
        return ForEachTile(w, h, 4, 4, 64, dst.pData, dst.uBytes, pnWritten,
                           [&](uint8_t* pTile, uint32_t i, uint32_t x, uint32_t y) {
                               const Rgba c = Texel(x, y);
                               pTile[2 * i] = c.a, pTile[2 * i + 1] = c.r;
                               pTile[32 + 2 * i] = c.g, pTile[33 + 2 * i] = c.b;
                           });
    case Conversion::NgcRGB5A3:
        return ForEachTile(w, h, 4, 4, 32, dst.pData, dst.uBytes, pnWritten,
                           [&](uint8_t* pTile, uint32_t i, uint32_t x, uint32_t y) {
                               PutBigEndian(pTile + 2 * i, ToRgb5A3(Texel(x, y)));
                           });
    case Conversion::NgcR5G6B5:
        return ForEachTile(w, h, 4, 4, 32, dst.pData, dst.uBytes, pnWritten,
                           [&](uint8_t* pTile, uint32_t i, uint32_t x, uint32_t y) {
                               const uint8_t* p = src.pData + uint64_t{y} * src.uStride + x * uSrcBpp;
                               uint32_t r, g, b;
                               // A 565 source is taken apart directly because its fields already
                               // have the target's widths. The r field, lowest in the source word,
                               // ends up in the top five bits of the target and b in the lowest
                               // five.
                               if (conv.eFrom == kImageFormat_R5G6B5)
                               {
                                   // The fields move unchanged.
                                   const uint32_t word = p[0] | (p[1] << 8);
                                   r = word & 31, g = (word >> 5) & 63, b = word >> 11;
                               }
                               else
                               {
                                   const Rgba c = Texel(x, y);
                                   r = c.r >> 3, g = c.g >> 2, b = c.b >> 3;
                               }
                               PutBigEndian(pTile + 2 * i, (r << 11) | (g << 5) | b);
                           });
    case Conversion::NgcCI8:
        return ForEachTile(w, h, 8, 4, 32, dst.pData, dst.uBytes, pnWritten,
                           [&](uint8_t* pTile, uint32_t i, uint32_t x, uint32_t y) {
                               pTile[i] = src.pData[uint64_t{y} * src.uStride + x];
                           });
    case Conversion::NgcIndirect:
    {
        // Per texel, the differences to the right and lower neighbours; the
        // last column and the last row wrap to the first.
        std::vector<uint8_t> texels(uint64_t{w} * h * 2);
        auto At = [&](uint32_t x, uint32_t y) { return static_cast<int32_t>(src.pData[uint64_t{y} * src.uStride + x]); };
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
            {
                // The remainders make the wrap: with w = 4 the right neighbour of column 3 is
                // column 0. A level one texel wide compares each texel with itself, giving a
                // difference of 0.
                const int32_t t = At(x, y), right = At((x + 1) % w, y), below = At(x, (y + 1) % h);
                uint8_t* p = &texels[(uint64_t{y} * w + x) * 2];
                // A difference lies in -255..255, so after the shift it is in -64..63 and fits the
                // byte around a bias of 128. Subtracting and adding 128 give the same byte modulo
                // 256: a texel 10 with neighbour 4 gives 6 >> 2 = 1 and is stored as 129 either
                // way.
                p[0] = static_cast<uint8_t>(((t - right) >> 2) - 128);
                p[1] = static_cast<uint8_t>(((t - below) >> 2) + 128);
            }
        return ForEachTile(w, h, 4, 4, 32, dst.pData, dst.uBytes, pnWritten,
                           [&](uint8_t* pTile, uint32_t i, uint32_t x, uint32_t y) {
                               std::memcpy(pTile + 2 * i, &texels[(uint64_t{y} * w + x) * 2], 2);
                           });
    }
    default:
        return E_NOTIMPL;
    }
}
} // namespace

HRESULT QorConvertImageFormat(XImage* pImage, uint32_t eFormat)
{
    if (!QOR_CHECK(pImage != nullptr, "pImage != 0"))
        return E_INVALIDARG;
    // Equal formats return before any check, so S_OK here does not say that the image's levels are
    // valid.
    if (pImage->m_eFormat == eFormat)
        return S_OK;
    const Converter* pConv = nullptr;
    // The search runs to the end, so a later row would win over an earlier one; the pairs in the
    // table are distinct, so at most one matches.
    for (const Converter& conv : c_aConverters)
        if (conv.eFrom == pImage->m_eFormat && conv.eTo == eFormat)
            pConv = &conv;
    XImageLevelLayout probe;
    // The kind is tested as well as the layout, because NgcCI12A4 has a layout rule while its rows
    // are marked Refused.
    if (!pConv || pConv->eKind == Conversion::Refused ||
        !XsImageLevelLayout(eFormat, pImage->m_uWidth, pImage->m_uHeight, 0, &probe))
        return E_NOTIMPL;
    // LevelOf reads the offset and stride arrays without bounds checks, so this check must come
    // before the loop.
    if (!XsCheckImage(pImage))
        return E_FAIL;
    HRESULT hr = S_OK;
    XImage* pNew = NewImageLaidOut(pImage, eFormat, pImage->m_uWidth, pImage->m_uHeight, pImage->m_uMipLevels, &hr);
    if (!pNew)
        return hr;
    // Stops at the first level that fails. The views are taken anew for each level, from the old
    // image for reading and from the new one for writing.
    for (uint32_t i = 0; i < pImage->m_uMipLevels && XSUCCEEDED(hr); ++i)
    {
        uint32_t nWritten = 0;
        hr = ConvertLevel(*pConv, LevelOf(pImage, i, false), LevelOf(pNew, i, true), &nWritten);
    }
    if (XFAILED(hr))
    {
        pNew->Release();
        return hr;
    }
    TakeOver(pImage, pNew);
    return hr;
}

namespace
{
uint8_t KeyByte(float f)
{
    // -trunc(c) mod 256: 0 gives 0 and 1 gives 255.
    if (!std::isfinite(f))
        return 0;
    const double t = std::trunc(std::clamp(static_cast<double>(f), -1e9, 1e9));
    // Negation happens in 64-bit integers and the cast keeps the low byte: 1 becomes -1 and so
    // 255, 2 becomes 254, and 0.5 truncates to 0.
    return static_cast<uint8_t>(static_cast<uint64_t>(-static_cast<int64_t>(t)));
}
} // namespace

HRESULT XImage::ApplyColourKey(XImage* pImage, const float afKey[3])
{
    if (!QOR_CHECK(pImage != nullptr && afKey != nullptr, "pImage != 0"))
        return E_INVALIDARG;
    // Tested before the format, so an image with several levels gives S_FALSE even in a format
    // that would otherwise be reported.
    if (pImage->m_uMipLevels != 1)
        return S_FALSE;
    const uint32_t eFormat = pImage->m_eFormat;
    if (eFormat == kImageFormat_X1R5G5B5 || eFormat == kImageFormat_R5G6B5)
    {
        QOR_CHECK(false, "Not currently supported");
        return E_NOTIMPL;
    }
    // Relies on the enum order: the formats below DXT1 are the plain and indexed ones, and
    // everything from DXT1 on is refused here. Inserting a format before DXT1 changes what this
    // test catches.
    if (eFormat >= kImageFormat_DXT1)
    {
        QOR_CHECK(false, "Unknown image format");
        return E_NOTIMPL;
    }
    if (eFormat != kImageFormat_R8G8B8 && eFormat != kImageFormat_X8R8G8B8)
        return S_FALSE;
    if (!XsCheckImage(pImage))
        return E_FAIL;
    const uint8_t aKey[3] = {KeyByte(afKey[0]), KeyByte(afKey[1]), KeyByte(afKey[2])};
    const uint32_t uBpp = BytesPerPixel(eFormat);
    const Level src = LevelOf(pImage, 0, false);
    // Compares the first three stored bytes with the key components in the order given, so
    // afKey[0] belongs to the byte at the lowest address.
    auto IsKey = [&](uint32_t x, uint32_t y) {
        return std::memcmp(src.pData + uint64_t{y} * src.uStride + x * uBpp, aKey, 3) == 0;
    };
    // A separate search pass lets an image without key pixels return before anything is allocated.
    bool bFound = false;
    for (uint32_t y = 0; y < src.uHeight && !bFound; ++y)
        for (uint32_t x = 0; x < src.uWidth && !bFound; ++x)
            bFound = IsKey(x, y);
    if (!bFound)
        return S_FALSE;
    // Placed after the search, so an X8R8G8B8 image without a match returns S_FALSE and only a
    // matching one is reported.
    if (eFormat == kImageFormat_X8R8G8B8)
    {
        QOR_CHECK(false, "Not currently supported");
        return E_NOTIMPL;
    }
    HRESULT hr = S_OK;
    XImage* pNew = NewImageLaidOut(pImage, kImageFormat_A8R8G8B8, pImage->m_uWidth, pImage->m_uHeight, 1, &hr);
    if (!pNew)
        return hr;
    const Level dst = LevelOf(pNew, 0, true);
    for (uint32_t y = 0; y < src.uHeight; ++y)
        for (uint32_t x = 0; x < src.uWidth; ++x)
        {
            // The key test still reads the old image, which stays intact until TakeOver. Texels
            // that do not match get alpha 255 from Unpack, as the source format has none.
            const Rgba c = IsKey(x, y) ? Rgba{0, 0, 0, 0} : Unpack(eFormat, src.pData + uint64_t{y} * src.uStride + x * uBpp);
            Pack(kImageFormat_A8R8G8B8, c, dst.pData + uint64_t{y} * dst.uStride + x * 4);
        }
    // The kind is known without a scan: at least one texel has alpha 0 and the others have 255. It
    // is set on the new image so that TakeOver carries it across.
    pNew->m_uFlags = static_cast<uint16_t>((pNew->m_uFlags & ~kImageFlagAlphaMask) | (kImageAlphaTested << 1));
    TakeOver(pImage, pNew);
    return S_OK;
}

// ---------------------------------------------------------------------------
// Rescaling

double QorLanczos3Filter(double x)
{
    x = std::fabs(x);
    // At 0 the formula would divide 0 by 0; its limit there is 1.
    if (x < 1e-9)
        return 1.0;
    if (x >= 3.0)
        return 0.0;
    const double a = M_PI * x, b = a / 3.0;
    return (std::sin(a) / a) * (std::sin(b) / b);
}

// Falls smoothly from 1 at the centre through 0.5 at half a sample to 0 at 1. It has no negative
// part, so it cannot overshoot the source values.
double QorHermiteFilter(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? (2.0 * x - 3.0) * x * x + 1.0 : 0.0;
}

namespace
{
// The source samples and normalised weights of each destination sample
// along one axis.
struct Contributions
{
    // Destination sample i sums count[i] source samples starting at first[i], and its weights lie
    // together in the shared array from offset[i] on.
    std::vector<uint32_t> first, count;
    std::vector<float> weights; // count[i] entries from offset[i]
    std::vector<uint32_t> offset;
};

// Reducing 4 samples to 2 with the Hermite filter gives a scale of 0.5, a blur of 2 and a reach of
// 2. Sample 0 is centred at 1.0 and takes source samples 0 to 2 at distances 0.25, 0.25 and 0.75.
// Their weights 0.844, 0.844 and 0.156 sum to 1.844 and become 0.458, 0.458 and 0.085.
Contributions Weigh(uint32_t nSource, uint32_t nDest, XImageFilter pfnFilter, double fSupport)
{
    Contributions c;
    c.first.resize(nDest), c.count.resize(nDest), c.offset.resize(nDest);
    const double fScale = static_cast<double>(nDest) / nSource;
    // Shrinking widens the filter by the reduction, so every source sample
    // counts; enlarging keeps it as it is.
    double fBlur = std::max(1.0 / fScale, 1.0);
    double fReach = fSupport * fBlur;
    // A reach of at least half a sample makes sure that each destination sample finds a source
    // sample, even with a very narrow filter.
    if (fReach < 0.5)
        fReach = 0.5, fBlur = 1.0;
    for (uint32_t i = 0; i < nDest; ++i)
    {
        const double fCentre = (i + 0.5) / fScale;
        // The range is cut at both ends of the source, so near an edge fewer samples take part;
        // the normalising below makes up for the lost weight.
        const int64_t nStart = std::max<int64_t>(static_cast<int64_t>(fCentre - fReach + 0.5), 0);
        const int64_t nStop = std::min<int64_t>(static_cast<int64_t>(fCentre + fReach + 0.5), nSource);
        c.first[i] = static_cast<uint32_t>(nStart);
        c.offset[i] = static_cast<uint32_t>(c.weights.size());
        double fDensity = 0.0;
        for (int64_t j = nStart; j < nStop; ++j)
        {
            const double w = pfnFilter((static_cast<double>(j) - fCentre + 0.5) / fBlur);
            c.weights.push_back(static_cast<float>(w));
            fDensity += w;
        }
        c.count[i] = static_cast<uint32_t>(std::max<int64_t>(nStop - nStart, 0));
        // Without this the brightness would vary with the number of samples that happened to fall
        // inside the filter. A sum of 0 is left alone, as it cannot be divided by.
        if (fDensity != 0.0 && fDensity != 1.0)
            for (uint32_t k = 0; k < c.count[i]; ++k)
                c.weights[c.offset[i] + k] = static_cast<float>(c.weights[c.offset[i] + k] / fDensity);
    }
    return c;
}

uint8_t ToByte(float f)
{
    // Rounds to nearest before clamping, so 127.5 gives 128, and anything outside 0..255 ends at
    // the nearer limit.
    return static_cast<uint8_t>(std::clamp(std::lround(f), 0L, 255L));
}
} // namespace

void QorScaleImageChannel(const XImageChannel& dst, const XImageChannel& src, XImageFilter pfnFilter, double fSupport)
{
    if (!QOR_CHECK(dst.pData && src.pData && pfnFilter && src.uWidth && src.uHeight, "pSrc != 0 && pDst != 0"))
        return;
    if (!dst.uWidth || !dst.uHeight)
        return;
    // The weights depend on the position along one axis alone, so one table serves all rows and
    // another all columns.
    const Contributions across = Weigh(src.uWidth, dst.uWidth, pfnFilter, fSupport);
    const Contributions down = Weigh(src.uHeight, dst.uHeight, pfnFilter, fSupport);
    // Rows first into a table of dst.uWidth x src.uHeight, kept in the byte
    // range as a stored image would be.
    std::vector<float> rows(static_cast<size_t>(dst.uWidth) * src.uHeight);
    for (uint32_t y = 0; y < src.uHeight; ++y)
    {
        const uint8_t* pRow = src.pData + static_cast<size_t>(y) * src.uRowBytes;
        for (uint32_t x = 0; x < dst.uWidth; ++x)
        {
            float f = 0.0f;
            const float* pw = &across.weights[across.offset[x]];
            for (uint32_t k = 0; k < across.count[x]; ++k)
                f += pw[k] * pRow[static_cast<size_t>(across.first[x] + k) * src.uPixelStep];
            rows[static_cast<size_t>(y) * dst.uWidth + x] = std::clamp(f, 0.0f, 255.0f);
        }
    }
    for (uint32_t y = 0; y < dst.uHeight; ++y)
    {
        uint8_t* pRow = dst.pData + static_cast<size_t>(y) * dst.uRowBytes;
        const float* pw = &down.weights[down.offset[y]];
        for (uint32_t x = 0; x < dst.uWidth; ++x)
        {
            float f = 0.0f;
            for (uint32_t k = 0; k < down.count[y]; ++k)
                f += pw[k] * rows[static_cast<size_t>(down.first[y] + k) * dst.uWidth + x];
            // Writes one byte per pixel step and leaves the bytes between alone, which lets
            // ScaleChannels fill interleaved pixels one channel at a time.
            pRow[static_cast<size_t>(x) * dst.uPixelStep] = ToByte(f);
        }
    }
}

namespace
{
// Every channel of interleaved pixels through the filter.
void ScaleChannels(uint32_t nChannels, const uint8_t* pSource, uint32_t uSourceRowBytes, uint32_t uOldWidth,
                   uint32_t uOldHeight, uint8_t* pDest, uint32_t uDestRowBytes, uint32_t uNewWidth,
                   uint32_t uNewHeight, XImageFilter pfnFilter, double fSupport)
{
    // Each channel starts one byte further on and steps by the channel count, so the pixels must
    // be exactly nChannels bytes wide. The const_cast is there because one channel type serves
    // both sides; the source is only read.
    for (uint32_t c = 0; c < nChannels; ++c)
    {
        XImageChannel src{uOldWidth, uOldHeight, uSourceRowBytes, nChannels, const_cast<uint8_t*>(pSource) + c};
        XImageChannel dst{uNewWidth, uNewHeight, uDestRowBytes, nChannels, pDest + c};
        QorScaleImageChannel(dst, src, pfnFilter, fSupport);
    }
}

// With alpha kind "tested" a filtered alpha is cut back to 0 or 255.
void ThresholdAlpha(uint8_t* pDest, uint32_t uDestRowBytes, uint32_t w, uint32_t h, uint32_t uStep, uint32_t uAt)
{
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            // uStep is the pixel size and uAt the place of the alpha in it: 4 and 3 for 32-bit
            // colour, 1 and 0 for A8.
            uint8_t& a = pDest[static_cast<size_t>(y) * uDestRowBytes + static_cast<size_t>(x) * uStep + uAt];
            a = a >= 128 ? 255 : 0;
        }
}

// Each destination texel from its 2x2 source block: fBlock(four source
// texel addresses, destination address).
template <class F>
void Halve(const uint8_t* pSource, uint32_t uSourceRowBytes, uint8_t* pDest, uint32_t uDestRowBytes, uint32_t w,
           uint32_t h, uint32_t uBpp, F fBlock)
{
    // w and h are the destination's size. The furthest column read is 2 * w - 1, which lies inside
    // the source when w is half its width rounded down; the same holds for the rows.
    for (uint32_t y = 0; y < h; ++y)
    {
        const uint8_t* pTop = pSource + static_cast<size_t>(2 * y) * uSourceRowBytes;
        const uint8_t* pBottom = pTop + uSourceRowBytes;
        uint8_t* pOut = pDest + static_cast<size_t>(y) * uDestRowBytes;
        for (uint32_t x = 0; x < w; ++x)
        {
            const uint8_t* apBlock[4] = {pTop + 2 * x * uBpp, pTop + (2 * x + 1) * uBpp, pBottom + 2 * x * uBpp,
                                         pBottom + (2 * x + 1) * uBpp};
            fBlock(apBlock, pOut + x * uBpp);
        }
    }
}

uint32_t Word(const uint8_t* p)
{
    return p[0] | (p[1] << 8);
}

// The 2x2 mean of each field of 16-bit texels, fields given as (shift, bits).
void HalveWords(const uint8_t* const* apBlock, uint8_t* pOut, std::initializer_list<std::pair<uint32_t, uint32_t>> fields,
                bool bAlphaBit)
{
    uint32_t out = 0;
    for (auto [uShift, uBits] : fields)
    {
        // Fields are summed apart from each other so that no carry runs into a neighbour. The mean
        // is cut down, and as it cannot exceed the largest input it fits the field again: 31, 31,
        // 0 and 0 give 62 / 4 = 15.
        const uint32_t uMask = (1u << uBits) - 1;
        uint32_t uSum = 0;
        for (int i = 0; i < 4; ++i)
            uSum += (Word(apBlock[i]) >> uShift) & uMask;
        out |= (uSum / 4) << uShift;
    }
    if (bAlphaBit)
    {
        uint32_t nSet = 0;
        for (int i = 0; i < 4; ++i)
            nSet += (Word(apBlock[i]) >> 15) & 1;
        out |= (nSet >= 3 ? 1u : 0u) << 15;
    }
    pOut[0] = static_cast<uint8_t>(out), pOut[1] = static_cast<uint8_t>(out >> 8);
}
} // namespace

// The old height comes first, the new height precedes the new width, and the old width follows the
// source pitch. All are uint32_t, so the compiler will not notice two swapped arguments.
HRESULT QorScaleImage(uint32_t uOldHeight, uint32_t eFormat, uint32_t uNewHeight, uint32_t uNewWidth,
                      const uint8_t* pSource, uint32_t uSourceRowBytes, uint32_t uOldWidth, uint8_t* pDest,
                      uint32_t uDestRowBytes, uint32_t uAlphaClass)
{
    if (!QOR_CHECK(pSource && pDest && uOldWidth && uOldHeight && uNewWidth && uNewHeight, "pSrc != 0 && pDst != 0"))
        return E_INVALIDARG;
    // The halves are rounded down, so 5x5 to 2x2 counts as halving and the last row and column are
    // ignored. A side of 1 cannot be halved, since a new size of 0 has been refused above: 1x4 to
    // 1x2 is not a halving.
    const bool bHalving = uNewWidth == uOldWidth / 2 && uNewHeight == uOldHeight / 2;
    const bool bTested = uAlphaClass == kImageAlphaTested;
    switch (eFormat)
    {
    case kImageFormat_R8G8B8:
        ScaleChannels(3, pSource, uSourceRowBytes, uOldWidth, uOldHeight, pDest, uDestRowBytes, uNewWidth, uNewHeight,
                      &QorLanczos3Filter, 3.0);
        return S_OK;
    case kImageFormat_A8R8G8B8:
    case kImageFormat_X8R8G8B8:
        ScaleChannels(4, pSource, uSourceRowBytes, uOldWidth, uOldHeight, pDest, uDestRowBytes, uNewWidth, uNewHeight,
                      &QorLanczos3Filter, 3.0);
        // The filter turns a hard edge between 0 and 255 into partial alphas, which would no
        // longer fit the kind "tested".
        if (bTested)
            ThresholdAlpha(pDest, uDestRowBytes, uNewWidth, uNewHeight, 4, 3);
        return S_OK;
    case kImageFormat_X1R5G5B5:
    case kImageFormat_A1R5G5B5:
        if (!bHalving)
            return E_NOTIMPL;
        // X1R5G5B5 shares this path, so its top bit gets the same three-of-four vote as the alpha
        // bit of A1R5G5B5.
        Halve(pSource, uSourceRowBytes, pDest, uDestRowBytes, uNewWidth, uNewHeight, 2,
              [](const uint8_t* const* apBlock, uint8_t* pOut) {
                  HalveWords(apBlock, pOut, {{0, 5}, {5, 5}, {10, 5}}, true);
              });
        return S_OK;
    case kImageFormat_R5G6B5:
        if (!bHalving)
            return E_NOTIMPL;
        Halve(pSource, uSourceRowBytes, pDest, uDestRowBytes, uNewWidth, uNewHeight, 2,
              [](const uint8_t* const* apBlock, uint8_t* pOut) {
                  HalveWords(apBlock, pOut, {{0, 5}, {5, 6}, {11, 5}}, false);
              });
        return S_OK;
    case kImageFormat_A8:
        if (bHalving)
        {
            Halve(pSource, uSourceRowBytes, pDest, uDestRowBytes, uNewWidth, uNewHeight, 1,
                  [bTested](const uint8_t* const* apBlock, uint8_t* pOut) {
                      // A sum of 512 is a mean of 128, the same cut ThresholdAlpha makes. The
                      // block 255, 255, 0, 0 sums to 510 and so gives 0 when tested and 127
                      // otherwise.
                      const uint32_t uSum = *apBlock[0] + *apBlock[1] + *apBlock[2] + *apBlock[3];
                      *pOut = bTested ? (uSum >= 512 ? 255 : 0) : static_cast<uint8_t>(uSum / 4);
                  });
            return S_OK;
        }
        ScaleChannels(1, pSource, uSourceRowBytes, uOldWidth, uOldHeight, pDest, uDestRowBytes, uNewWidth, uNewHeight,
                      &QorHermiteFilter, 1.0);
        if (bTested)
            ThresholdAlpha(pDest, uDestRowBytes, uNewWidth, uNewHeight, 1, 0);
        return S_OK;
    case kImageFormat_P8:
        if (!bHalving)
        {
            QOR_CHECK(false, "QorScaleImageP8 not implemented for this size texture and this size target");
            return E_NOTIMPL;
        }
        // One index is taken whole because indices are names of colours: the mean of 2 and 10
        // would be entry 6, which may be an unrelated colour.
        Halve(pSource, uSourceRowBytes, pDest, uDestRowBytes, uNewWidth, uNewHeight, 1,
              [](const uint8_t* const* apBlock, uint8_t* pOut) { *pOut = *apBlock[0]; });
        return S_OK;
    default:
        return E_NOTIMPL;
    }
}

HRESULT XImage::Resize(XImage* pImage, uint32_t uNewWidth, uint32_t uNewHeight)
{
    if (!QOR_CHECK(pImage != nullptr, "pImage != 0"))
        return E_INVALIDARG;
    // Sizes are stored in 16 bits, so larger ones are refused here before NewImageLaidOut would
    // cut them.
    if (uNewWidth == 0 || uNewHeight == 0 || uNewWidth > 0xFFFF || uNewHeight > 0xFFFF || pImage->m_uMipLevels == 0)
        return E_INVALIDARG;
    // Runs before the new image is made, so that the copied flags already carry the fresh kind. It
    // may come before XsCheckImage because the scan does its own bounds check.
    const uint32_t uAlphaClass = ComputeAlphaClass(pImage);
    if (!XsCheckImage(pImage))
        return E_FAIL;
    HRESULT hr = S_OK;
    XImage* pNew = NewImageLaidOut(pImage, pImage->m_eFormat, uNewWidth, uNewHeight, 1, &hr);
    if (!pNew)
        return hr;
    const Level src = LevelOf(pImage, 0, false), dst = LevelOf(pNew, 0, true);
    // Decides whether the format can be scaled to this size. By then the new image exists, so a
    // refusal has to release it below.
    hr = QorScaleImage(src.uHeight, pImage->m_eFormat, uNewHeight, uNewWidth, src.pData, src.uStride, src.uWidth,
                       dst.pData, dst.uStride, uAlphaClass);
    if (XFAILED(hr))
    {
        pNew->Release();
        return hr;
    }
    TakeOver(pImage, pNew);
    return S_OK;
}
