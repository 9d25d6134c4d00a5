// The TGA decoder and the loader that fills images from it.
#include "xrm/XTgaLoader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "xbase/QorObjectHelpers.h"
#include "xbase/XBoundedReader.h"
#include "xctr/XMFImpl.h"
#include "xs/XSUnit.h"
#include "xs/XS_Image.h"

// Decodes an uncompressed or run-length TGA stream into a plain pixel buffer and copies that into
// an engine image, with a palette when the pixels are indices. Data passes through two stages:
// tga_read checks the header, reads the colour map and then the rows, and returns a TgaImage that
// its caller owns; ConvertToImage takes that over, fills the image and frees it. Colour pixels
// stay blue first until the second stage, while map entries are already turned to red first in the
// first one. Decoder failures return null and leave their text in one shared buffer, which
// tga_last_error exposes.
QOR_IMPLEMENT_CLASS(XTgaLoader, XTgaLoader, &CLSID_XTgaLoader, &g_XSUnit)

namespace
{
// Shared by all decodes: a later failure overwrites the text, and a successful read does not clear
// it.
char g_szLastError[512];

// Stores the message and gives the null a failed read returns.
[[gnu::format(printf, 1, 2)]] TgaImage* Fail(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(g_szLastError, sizeof(g_szLastError), pszFormat, args);
    va_end(args);
    return nullptr;
}

constexpr uint32_t kHeaderBytes = 18;
constexpr uint32_t kFooterBytes = 26;
// A packet's count byte keeps the length less one in 7 bits, so 128 is the longest. The carry
// buffer's size and the pixel limit in tga_read both rest on this.
constexpr uint32_t kMaxPacket = 128;

// Run-length packets may cross row ends: a packet longer than what the row
// still needs is decoded into the carry buffer, and its rest starts the
// next row.
class RleReader
{
public:
    RleReader(XBoundedStreamReader& in, uint32_t uComponents) : m_In(in), m_uComponents(uComponents) {}

    // Pixels delivered, fewer than asked when the stream ends or fails.
    uint32_t Read(uint8_t* pDest, uint32_t nPixels)
    {
        // What an earlier packet left over comes first. If the loop is entered at all, the carry
        // has been used up, so it may be overwritten.
        uint32_t nGot = TakeCarry(pDest, nPixels);
        while (nGot < nPixels)
        {
            uint8_t uCount = 0;
            if (XFAILED(m_In.ReadByte(&uCount)))
                break;
            // The low 7 bits hold the length less one and the top bit marks a run: 0x84 is a run
            // of 5 pixels, 0x04 is 5 literal pixels.
            const uint32_t n = (uCount & 0x7F) + 1;
            const bool bFits = n <= nPixels - nGot;
            uint8_t* pOut = bFits ? pDest + static_cast<size_t>(nGot) * m_uComponents : m_aCarry;
            if (uCount & 0x80)
            {
                if (XFAILED(m_In.Read(pOut, m_uComponents)))
                    break;
                // The run doubles itself: log2(n) copies instead of n.
                const size_t uBytes = static_cast<size_t>(n) * m_uComponents;
                // Each pass copies from the start no more than is already filled, so source and
                // target never overlap. For 5 pixels of 3 bytes, the 3 bytes read are followed by
                // copies of 3, 6 and finally 3 bytes, 15 in all.
                for (size_t uDone = m_uComponents; uDone < uBytes; uDone *= 2)
                    std::memcpy(pOut + uDone, pOut, std::min(uDone, uBytes - uDone));
            }
            else if (XFAILED(m_In.Read(pOut, static_cast<uint64_t>(n) * m_uComponents)))
                break;
            if (bFits)
                nGot += n;
            else
            {
                // The whole packet now sits in the carry, and since it is longer than the gap,
                // this take fills the row and ends the loop. With 10 pixels still needed and a
                // packet of 25, 10 go out and 15 wait for the next call.
                m_nCarry = n;
                m_nCarryAt = 0;
                nGot += TakeCarry(pDest + static_cast<size_t>(nGot) * m_uComponents, nPixels - nGot);
            }
        }
        return nGot;
    }

private:
    uint32_t TakeCarry(uint8_t* pDest, uint32_t nPixels)
    {
        const uint32_t n = std::min(nPixels, m_nCarry - m_nCarryAt);
        std::memcpy(pDest, m_aCarry + m_nCarryAt * m_uComponents, static_cast<size_t>(n) * m_uComponents);
        m_nCarryAt += n;
        return n;
    }

    XBoundedStreamReader& m_In;
    uint32_t m_uComponents;
    // Room for the longest packet at 4 bytes a pixel, the largest size tga_read lets through.
    uint8_t m_aCarry[kMaxPacket * 4] = {};
    uint32_t m_nCarry = 0, m_nCarryAt = 0;
};

// Frees a decoded image on every path out of the read.
struct TgaHolder
{
    TgaImage* p = new TgaImage;
    ~TgaHolder() { tga_free(p); }
    TgaImage* Release() { return std::exchange(p, nullptr); }
};
} // namespace

const char* tga_last_error()
{
    return g_szLastError;
}

void tga_free(TgaImage* pImage)
{
    if (!pImage)
        return;
    // The two buffers come from calloc and malloc and the structure from new, so each needs its
    // matching release.
    std::free(pImage->cmap);
    std::free(pImage->pixels);
    delete pImage;
}

TgaImage* tga_read(IXStream* pStream, const char* pszName, bool bFlip)
{
    if (!pszName)
        pszName = "";
    if (!pStream)
        return Fail("TGA: Cannot read footer from \"%s\"", pszName);

    // A version 2 file ends with a footer; nothing depends on it, but a
    // stream too short to hold one is no image.
    XStreamStats stats = {};
    uint8_t aFooter[kFooterBytes];
    uint32_t nRead = 0;
    // The size test has to come first: it keeps the subtraction in the seek from wrapping below
    // zero.
    if (XFAILED(pStream->Stat(&stats)) || stats.nSize < kFooterBytes ||
        XFAILED(pStream->Seek(stats.nSize - kFooterBytes, kSeekSet, nullptr)) ||
        XFAILED(pStream->Read(aFooter, kFooterBytes, &nRead)) || nRead != kFooterBytes)
        return Fail("TGA: Cannot read footer from \"%s\"", pszName);

    XBoundedStreamReader in;
    uint8_t h[kHeaderBytes];
    if (XFAILED(pStream->Seek(0, kSeekSet, nullptr)) || XFAILED(in.Begin(pStream)) ||
        XFAILED(in.Read(h, kHeaderBytes)))
        return Fail("TGA: Cannot read header from \"%s\"", pszName);
    // Ends the bounded read on each return from here on, failed or not.
    struct Ender
    {
        XBoundedStreamReader& r;
        ~Ender() { r.End(); }
    } ender{in};
    const uint32_t uIdLength = h[0], uMapType = h[1], uType = h[2];
    // Two-byte fields are low byte first: 0x80 then 0x02 gives 0x0280, or 640.
    const uint32_t uMapFirst = h[3] | (h[4] << 8), uMapLength = h[5] | (h[6] << 8), uMapBits = h[7];
    const uint32_t uWidth = h[12] | (h[13] << 8), uHeight = h[14] | (h[15] << 8), uDepth = h[16];
    const uint32_t uDescriptor = h[17];
    // The ID field lies between the header and the colour map, and the reads below take bytes in
    // sequence, so it has to be passed even though its content is not used.
    if (XFAILED(in.Skip(uIdLength)))
        return Fail("TGA: Cannot skip ID field in \"%s\"", pszName);
    if (uWidth == 0 || uHeight == 0 || uDepth == 0)
        return Fail("TGA: width, height, or bpp is zero in \"%s\"", pszName);

    // Rows are wanted bottom first (top first when flipped); the file has
    // them bottom first unless descriptor bit 5 says otherwise.
    const bool bFileBottomFirst = (uDescriptor & 0x20) == 0;
    // With bFlip false, a file stored top first is out of order: at height 4 its first row is
    // written to row 3 and its last to row 0.
    const bool bInOrder = bFileBottomFirst != bFlip;
    const bool bMirror = (uDescriptor & 0x10) != 0;

    bool bRle = false;
    uint32_t uFormat = 0;
    // The run-length types are the plain ones plus 8; they set the flag and fall through to share
    // the format.
    switch (uType)
    {
    case 9:
        bRle = true;
        [[fallthrough]];
    case 1:
        uFormat = kTgaColorIndex;
        break;
    case 10:
        bRle = true;
        [[fallthrough]];
    case 2:
        uFormat = uDepth == 32 ? kTgaBGRA : kTgaBGR;
        break;
    case 11:
        bRle = true;
        [[fallthrough]];
    case 3:
        uFormat = kTgaLuminance;
        break;
    default:
        return Fail("TGA: unrecognized image type %u\n", uType);
    }
    // A colour depth other than 32 was taken as BGR above, so 16 bits asks for 24 here and is
    // refused. Past this test a pixel is 1, 3 or 4 bytes.
    const uint32_t uNeeded = uFormat == kTgaBGRA ? 32 : uFormat == kTgaBGR ? 24 : 8;
    if (uDepth != uNeeded)
        return Fail("TGA: channel sizes other than 8 bits are unimplemented");
    const bool bIndexed = uFormat == kTgaColorIndex;
    if (bIndexed && uMapType != 1)
        return Fail("TGA: indexed image has invalid color map type %u\n", uMapType);
    if (!bIndexed && uMapType != 0)
        return Fail("TGA: non-indexed image has invalid color map type %u\n", uMapType);

    TgaHolder out;
    TgaImage* pOut = out.p;
    pOut->width = static_cast<int32_t>(uWidth);
    pOut->height = static_cast<int32_t>(uHeight);
    pOut->components = static_cast<int32_t>(uDepth / 8);
    pOut->format = uFormat;
    if (uMapType == 1)
    {
        if (uMapLength == 0)
            return Fail("TGA: invalid color map length %u", uMapLength);
        if (uMapBits != 24 && uMapBits != 32)
            return Fail("TGA: channel sizes other than 8 bits are unimplemented");
        // Entries land at their own indices: the map holds first + length
        // entries, the first ones cleared.
        const uint32_t uEntryBytes = uMapBits / 8, nEntries = uMapFirst + uMapLength;
        pOut->cmap = static_cast<uint8_t*>(std::calloc(nEntries, uEntryBytes));
        if (!pOut->cmap)
            return Fail("TGA: out of memory for the colormap of \"%s\"", pszName);
        uint8_t* pEntries = pOut->cmap + static_cast<size_t>(uMapFirst) * uEntryBytes;
        if (XFAILED(in.Read(pEntries, static_cast<uint64_t>(uMapLength) * uEntryBytes)))
            return Fail("TGA: error reading colormap (ftell == %ld)\n", static_cast<long>(stats.nSize - in.Remaining()));
        // Entries are stored blue first; exchanging bytes 0 and 2 gives the red-first order
        // recorded in cmapFormat. A fourth byte stays where it is.
        for (uint32_t i = 0; i < uMapLength; ++i)
            std::swap(pEntries[i * uEntryBytes], pEntries[i * uEntryBytes + 2]);
        pOut->cmapEntries = static_cast<int32_t>(nEntries);
        pOut->cmapFormat = kTgaRGB;
        pOut->cmapBits = static_cast<int32_t>(uMapBits);
    }

    // The pixel count is computed in 64 bits and checked against what the
    // stream can hold before anything is allocated: plain pixels one for
    // one, run-length packets at most 128 pixels per byte.
    const uint64_t uComponents = uDepth / 8;
    const uint64_t nPixels = uint64_t{uWidth} * uHeight;
    // A 640 by 480 image has 307200 pixels: at 24 bits it needs 921600 bytes left in the stream,
    // run-length coded at least 2400.
    const uint64_t nMaxPixels = bRle ? in.Remaining() * kMaxPacket : in.Remaining() / uComponents;
    if (nPixels > nMaxPixels)
        return Fail("TGA: image data larger than the stream in \"%s\"", pszName);
    const size_t uRowBytes = static_cast<size_t>(uWidth * uComponents);
    pOut->pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(nPixels * uComponents)));
    if (!pOut->pixels)
        return Fail("TGA: out of memory for the pixels of \"%s\"", pszName);

    // One reader serves all rows, because its carry must survive from one row to the next.
    RleReader rle(in, static_cast<uint32_t>(uComponents));
    for (uint32_t r = 0; r < uHeight; ++r)
    {
        const uint32_t uRow = bInOrder ? r : uHeight - 1 - r;
        uint8_t* pRow = pOut->pixels + uRow * uRowBytes;
        // A plain row counts as complete or as nothing, while the run-length reader can stop part
        // way; both end in the same test.
        const uint32_t nGot = bRle ? rle.Read(pRow, uWidth) : (XSUCCEEDED(in.Read(pRow, uRowBytes)) ? uWidth : 0);
        if (nGot < uWidth)
            return Fail("TGA: error reading image data of \"%s\" (row %u)", pszName, r);
        // Mirroring works on the finished row, so the carry stays in file order. At width 5,
        // pixels 0 and 4 and then 1 and 3 change places, and pixel 2 stays.
        if (bMirror)
            for (uint32_t a = 0, b = uWidth - 1; a < b; ++a, --b)
                std::swap_ranges(pRow + a * uComponents, pRow + (a + 1) * uComponents, pRow + b * uComponents);
    }
    // Ownership passes to the caller; the holder is left with null, which tga_free ignores.
    return out.Release();
}

HRESULT XTgaLoader::ReadImage(IXStream* pStream, XImage* pImage)
{
    if (!QOR_CHECK(pImage != nullptr, "pImage != 0"))
        return E_INVALIDARG;
    TgaImage* pImg = tga_read(pStream, "TGA image", false);
    if (!QOR_CHECK(pImg != nullptr, "pImg != 0"))
        return E_FAIL;
    // The decoded image is given away here, so it must not be freed or used afterwards.
    return ConvertToImage(pImg, pImage);
}

HRESULT XTgaLoader::ReadImageAndRelease(IXStream** ppStream, XImage* pImage)
{
    if (!QOR_CHECK(ppStream != nullptr, "ppStream != 0"))
        return E_INVALIDARG;
    // The stream is released and the caller's pointer cleared whatever the result, even when
    // pImage is null. A null stream gives E_FAIL from the decoder.
    const HRESULT hr = ReadImage(*ppStream, pImage);
    if (*ppStream)
        (*ppStream)->Release();
    *ppStream = nullptr;
    return hr;
}

HRESULT XTgaLoader::ConvertToImage(TgaImage* pImg, XImage* pImage)
{
    // Declared ahead of the checks so that the decoded image is freed on refusals too.
    struct Freer
    {
        TgaImage* p;
        ~Freer() { tga_free(p); }
    } freer{pImg};
    if (!QOR_CHECK(pImg != nullptr && pImage != nullptr, "pImg != 0"))
        return E_INVALIDARG;
    // Luminance keeps these defaults: its single byte per pixel is stored as A8.
    uint32_t eFormat = kImageFormat_A8;
    uint32_t uSourceBytes = 1;
    switch (pImg->format)
    {
    case kTgaBGRA:
        eFormat = kImageFormat_A8R8G8B8, uSourceBytes = 4;
        break;
    case kTgaBGR:
        eFormat = kImageFormat_R8G8B8, uSourceBytes = 3;
        break;
    case kTgaLuminance:
        break;
    case kTgaColorIndex:
        QOR_CHECK(pImg->cmapFormat == kTgaRGB, "pImg->cmapFormat == 0x1907");
        eFormat = kImageFormat_P8;
        break;
    default:
        return E_INVALIDARG;
    }
    // The image holds its sizes in 16 bits, hence the upper limit. The component test makes sure
    // the row step used below matches the decoded buffer.
    if (!QOR_CHECK(pImg->width > 0 && pImg->width <= 0xFFFF && pImg->height > 0 && pImg->height <= 0xFFFF &&
                       static_cast<uint32_t>(pImg->components) == uSourceBytes && pImg->pixels,
                   "the decoded image is whole"))
        return E_INVALIDARG;
    // Checked before the image is touched, so a refusal leaves it as it was.
    const uint32_t uWidth = static_cast<uint32_t>(pImg->width), uHeight = static_cast<uint32_t>(pImg->height);
    XImageLevelLayout layout;
    if (!XsImageLevelLayout(eFormat, uWidth, uHeight, 0, &layout) || layout.uSize > 0xFFFFFFFFu)
        return E_INVALIDARG;
    XPalette* pPalette = nullptr;
    if (eFormat == kImageFormat_P8)
    {
        // Created before the image changes, so running out of memory here also leaves it as it
        // was.
        pPalette = QorCreateInstance<XPalette>();
        if (!pPalette)
            return E_OUTOFMEMORY;
    }
    pImage->m_pPalette.Set(pPalette); // releases a palette it had; none for direct colour
    pImage->m_eFormat = eFormat;
    pImage->m_uWidth = static_cast<uint16_t>(uWidth);
    pImage->m_uHeight = static_cast<uint16_t>(uHeight);
    pImage->m_uMipLevels = 1;
    pImage->m_uFlags = kImageAlphaBlended << 1;
    pImage->SetChanged();
    // Only the image is passed, so format, size and level count must be set by now. A failure here
    // leaves those new values in place.
    HRESULT hr = XImage::AllocateMipLevels(pImage);
    if (XFAILED(hr))
        return hr;
    // Source rows are packed, but the image has its own stride, so copying goes row by row. Row
    // order is kept, which leaves the bottom row first.
    const uint32_t uStride = pImage->m_Strides.Elements<uint32_t>()[0];
    uint8_t* pData = QorMFGetWritableData<uint8_t>(pImage, &XImage::m_Data, nullptr, pImage->m_Data.GetCount());
    const size_t uSourceRow = static_cast<size_t>(uWidth) * uSourceBytes;
    for (uint32_t y = 0; y < uHeight; ++y)
    {
        const uint8_t* pSrc = pImg->pixels + y * uSourceRow;
        uint8_t* pDst = pData + static_cast<size_t>(y) * uStride;
        if (uSourceBytes == 1)
            std::memcpy(pDst, pSrc, uSourceRow);
        else
            for (uint32_t x = 0; x < uWidth; ++x, pSrc += uSourceBytes, pDst += uSourceBytes)
            {
                // Blue and red change places: bytes 10, 20, 30 become 30, 20, 10.
                pDst[0] = pSrc[2], pDst[1] = pSrc[1], pDst[2] = pSrc[0];
                if (uSourceBytes == 4)
                    pDst[3] = pSrc[3];
            }
    }
    if (pPalette)
    {
        constexpr uint32_t uColorCount = 256;
        pPalette->m_eFormat = kPaletteFormat_R8G8B8A8;
        pPalette->m_uIndexSize = 8;
        uint8_t* pColors = QorMFGetWritableData<uint8_t>(pPalette, &XPalette::m_Data, nullptr, uColorCount * 4);
        // Clears entries the map does not reach, so they are zero in all four bytes.
        std::memset(pColors, 0, uColorCount * 4);
        // The count includes the cleared entries before the map's first index: first 200 and
        // length 100 give 300, of which the last 44 are dropped. An 8-bit pixel could not select
        // those.
        uint32_t nEntries = static_cast<uint32_t>(std::max(pImg->cmapEntries, 0));
        if (!QOR_CHECK(uColorCount >= nEntries, "uColorCount >= (uint)pImg->cmapEntries"))
            nEntries = uColorCount; // the palette keeps the first 256 entries
        // Entries of 32 bits already have the palette's byte order, so they are copied whole with
        // their alpha.
        if (pImg->cmapBits == 32 && pImg->cmap)
            std::memcpy(pColors, pImg->cmap, nEntries * 4);
        else if (pImg->cmapBits == 24 && pImg->cmap)
            for (uint32_t i = 0; i < nEntries; ++i)
            {
                std::memcpy(pColors + i * 4, pImg->cmap + i * 3, 3);
                // A 24-bit map has no alpha, so its entries become opaque, including the cleared
                // ones before its first index.
                pColors[i * 4 + 3] = 255;
            }
        else
            QOR_CHECK(false, "false");
    }
    return S_OK;
}
