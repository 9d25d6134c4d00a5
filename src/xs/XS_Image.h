// Images and palettes: the pixels of one texture with their mip levels, and
// the colour table of the indexed formats. The layout of "Strides",
// "Offsets" and "Data" is part of the archive format; AllocateMipLevels
// computes it and ComputeAlphaClass classifies an image's alpha, the one
// implementation every converter and loader calls. The operations on whole
// images (colour keying, resizing, format conversion) live here too.
#pragma once

#include "xs/XS_Core.h"

enum ImageFormat : uint32_t
{
    kImageFormat_R8G8B8,
    kImageFormat_A8R8G8B8,
    kImageFormat_X8R8G8B8,
    kImageFormat_X1R5G5B5,
    kImageFormat_A1R5G5B5,
    kImageFormat_R5G6B5,
    kImageFormat_A8,
    kImageFormat_P8,
    kImageFormat_P4,
    kImageFormat_DXT1,
    kImageFormat_DXT3,
    kImageFormat_DXT5,
    kImageFormat_NgcRGBA8,
    kImageFormat_NgcRGB5A3,
    kImageFormat_NgcR5G6B5,
    kImageFormat_NgcIA8,
    kImageFormat_NgcIA4,
    kImageFormat_NgcI8,
    kImageFormat_NgcI4,
    kImageFormat_NgcCI12A4,
    kImageFormat_NgcCI8,
    kImageFormat_NgcCI4,
    kImageFormat_NgcCMPR,
    kImageFormat_NgcIndirect,
    kImageFormat_P2P8,
    kImageFormat_P2P4,
    kImageFormat_Linear,
    kImageFormat_F16RGB,
    kImageFormat_F16RGBA,
    kImageFormat_F32RGB,
    kImageFormat_F32RGBA,
    kImageFormat_F16RG,
    kImageFormat_D16,
    kImageFormat_D24,
    kImageFormat_D32,
    kImageFormat_FD32,
    kImageFormat_D24S8,
    kImageFormat_A8R8G8B8_SCE,
    kImageFormat_X8R8G8B8_LE,
    kImageFormat_Count,
};
inline constexpr const char* c_apszImageFormat[] = {
    "kImageFormat_R8G8B8",       "kImageFormat_A8R8G8B8",    "kImageFormat_X8R8G8B8",   "kImageFormat_X1R5G5B5",
    "kImageFormat_A1R5G5B5",     "kImageFormat_R5G6B5",      "kImageFormat_A8",         "kImageFormat_P8",
    "kImageFormat_P4",           "kImageFormat_DXT1",        "kImageFormat_DXT3",       "kImageFormat_DXT5",
    "kImageFormat_NgcRGBA8",     "kImageFormat_NgcRGB5A3",   "kImageFormat_NgcR5G6B5",  "kImageFormat_NgcIA8",
    "kImageFormat_NgcIA4",       "kImageFormat_NgcI8",       "kImageFormat_NgcI4",      "kImageFormat_NgcCI12A4",
    "kImageFormat_NgcCI8",       "kImageFormat_NgcCI4",      "kImageFormat_NgcCMPR",    "kImageFormat_NgcIndirect",
    "kImageFormat_P2P8",         "kImageFormat_P2P4",        "kImageFormat_Linear",     "kImageFormat_F16RGB",
    "kImageFormat_F16RGBA",      "kImageFormat_F32RGB",      "kImageFormat_F32RGBA",    "kImageFormat_F16RG",
    "kImageFormat_D16",          "kImageFormat_D24",         "kImageFormat_D32",        "kImageFormat_FD32",
    "kImageFormat_D24S8",        "kImageFormat_A8R8G8B8_SCE", "kImageFormat_X8R8G8B8_LE", "kImageFormat_Count",
    nullptr};

enum CompressionOp : uint32_t
{
    kCompressionOpNone,
    kCompressionOpUseBest,
    kCompressionOpForceDXT1,
    kCompressionOpForceDXT3,
    kCompressionOpForceDXT5,
};
inline constexpr const char* c_apszCompressionOp[] = {"kCompressionOpNone", "kCompressionOpUseBest",
                                                      "kCompressionOpForceDXT1", "kCompressionOpForceDXT3",
                                                      "kCompressionOpForceDXT5", nullptr};

enum PaletteFormat : uint32_t
{
    kPaletteFormat_R8G8B8X8,
    kPaletteFormat_R8G8B8A8,
    kPaletteFormat_R5G5B5,
    kPaletteFormat_R5G6B5,
    kPaletteFormat_NgcRGB5A3,
    kPaletteFormat_Count,
};
inline constexpr const char* c_apszPaletteFormat[] = {"kPaletteFormat_R8G8B8X8", "kPaletteFormat_R8G8B8A8",
                                                      "kPaletteFormat_R5G5B5",   "kPaletteFormat_R5G6B5",
                                                      "kPaletteFormat_NgcRGB5A3", "kPaletteFormat_Count", nullptr};

// The alpha kind in bits 1 and 2 of the image "Flags".
enum ImageAlphaKind : uint32_t
{
    kImageAlphaOpaque = 0,
    kImageAlphaBlended = 1,
    kImageAlphaTested = 2,
};
constexpr uint16_t kImageFlagAlphaMask = 0x6;

// The colours of an indexed image: 2^IndexSize entries in index order.
#define XS_XPALETTE(CLASS, FIELD)                                                                           \
    CLASS(XPalette, XContainer, "{EBFCFD09-03F8-4C35-BB90-C3F84946A947}", 0)                                \
    FIELD(Uint32, m_uApiHandle, "ApiHandle", Single, 0, .Transient())                                       \
    FIELD(Uint8, m_uIndexSize, "IndexSize", Single, 0)                                                      \
    FIELD(Uint8, m_uFlags, "Flags", Single, 0)                                                              \
    FIELD(Enum, m_eFormat, "Format", Single, kPaletteFormat_R8G8B8A8,                                       \
          .Enum("PaletteFormat", c_apszPaletteFormat))                                                      \
    FIELD(Uint8, m_Data, "Data", Multi, {})

XS_PLAIN_CLASS(XPalette, XContainer, XS_XPALETTE)

#define XS_XIMAGE(CLASS, FIELD)                                                                             \
    CLASS(XImage, XContainer, "{963FBF22-3230-4C89-A440-9566FEC7DAA4}", 6)                                  \
    FIELD(String, m_strName, "Name", Single, "")                                                            \
    FIELD(Uint16, m_uWidth, "Width", Single, 0)                                                             \
    FIELD(Uint16, m_uHeight, "Height", Single, 0)                                                           \
    FIELD(Uint16, m_uMipLevels, "MipLevels", Single, 1)                                                     \
    FIELD(Uint16, m_uFlags, "Flags", Single, 0)                                                             \
    FIELD(Uint32, m_Strides, "Strides", Multi, {})                                                          \
    FIELD(Uint32, m_Offsets, "Offsets", Multi, {})                                                          \
    FIELD(Enum, m_eFormat, "Format", Single, kImageFormat_R8G8B8, .Enum("ImageFormat", c_apszImageFormat))  \
    FIELD(Enum, m_eCompression, "Compression", Single, kCompressionOpUseBest,                               \
          .Enum("CompressionOp", c_apszCompressionOp).Schema(5))                                            \
    FIELD(Bool, m_bModifiable, "Modifiable", Single, false, .Schema(6))                                     \
    FIELD(Uint8, m_Data, "Data", Multi, {})                                                                 \
    FIELD(Ctr, m_pPalette, "Palette", Single, nullptr, .Element("XPalette"))

class XImage : public XContainer
{
    QOR_CONTAINER(XS_XIMAGE)
public:
    XPalette* GetPalette() const { return QorCast<XPalette>(m_pPalette.Get()); }
    uint32_t GetAlphaKind() const { return (m_uFlags & kImageFlagAlphaMask) >> 1; }

    // Sizes "Strides" and "Offsets" to "MipLevels" entries and "Data" to the
    // sum of the level sizes (keeping the bytes that were there), from
    // "Format", "Width" and "Height". A format without a layout rule, or a
    // total beyond 32-bit offsets, is reported and changes nothing: E_FAIL.
    static HRESULT AllocateMipLevels(XImage* pImage);
    // Stores the alpha kind in bits 1 and 2 of "Flags" (see ImageAlphaKind),
    // by format, or by scanning the texels of level 0 (A8R8G8B8, and the
    // alpha bit of A1R5G5B5) or the palette alpha of their indices (P8, P4,
    // P2P8, P2P4; the 4-bit formats hold two indices per byte, the first in
    // the high nibble). Returns the kind.
    static uint32_t ComputeAlphaClass(XImage* pImage);
    // Makes the pixels of a single-level R8G8B8 image that equal the key
    // (components 0 or 1, each taken as the byte -trunc(c) mod 256)
    // transparent: the image becomes A8R8G8B8, key pixels (0, 0, 0, 0) and
    // the others opaque, alpha kind "tested". S_OK when keyed, S_FALSE when
    // nothing matched or the format has no alpha to key (A8R8G8B8, A8,
    // indexed, 1555, or more than one level); E_NOTIMPL, reported, for the
    // 16-bit opaque formats, a matching X8R8G8B8 image and the compressed
    // and console formats.
    static HRESULT ApplyColourKey(XImage* pImage, const float afKey[3]);
    // Rescales level 0 to the new size as a single-level image (see
    // QorScaleImage), after classifying the alpha. A size the format cannot
    // be scaled to is refused with E_NOTIMPL and the image stays as it was.
    static HRESULT Resize(XImage* pImage, uint32_t uNewWidth, uint32_t uNewHeight);

    // A process-wide serial number (the first image has 1; wraps at 16
    // bits), and a word for the renderer; neither is archived.
    uint16_t m_uSerial = NextSerial();
    uint32_t m_uRendererWord = 0;

private:
    static uint16_t NextSerial();
};

// The byte layout of one image level: row pitch and size; false for a
// format without a layout rule. Levels halve from (uWidth, uHeight), never
// below 1.
struct XImageLevelLayout
{
    uint32_t uWidth = 0, uHeight = 0;
    uint64_t uStride = 0, uSize = 0;
};
bool XsImageLevelLayout(uint32_t eFormat, uint32_t uWidth, uint32_t uHeight, uint32_t nLevel,
                        XImageLevelLayout* pOut);

// True for the formats whose texels index a palette.
inline bool XsIsIndexedFormat(uint32_t eFormat)
{
    return eFormat == kImageFormat_P8 || eFormat == kImageFormat_P4 || eFormat == kImageFormat_P2P8 ||
           eFormat == kImageFormat_P2P4;
}

// One channel of an image for the filtered rescale: uWidth x uHeight
// samples of one byte, uPixelStep bytes apart within a row, rows uRowBytes
// apart from pData on.
struct XImageChannel
{
    uint32_t uWidth = 0, uHeight = 0, uRowBytes = 0, uPixelStep = 1;
    uint8_t* pData = nullptr;
};
// A reconstruction filter: its weight at a distance of x source samples.
typedef double (*XImageFilter)(double x);
// sinc(x) sinc(x / 3) inside |x| < 3.
double QorLanczos3Filter(double x);
// The cubic (2|x| - 3) x^2 + 1 inside |x| < 1.
double QorHermiteFilter(double x);
// General filtered rescaling of one channel, separably: rows first, then
// columns. Each destination sample centred at (i + 0.5) / scale in the
// source sums the source samples within the filter's support (widened by
// the reduction factor when shrinking), with weights normalised to 1;
// results are rounded and clamped to bytes.
void QorScaleImageChannel(const XImageChannel& dst, const XImageChannel& src, XImageFilter pfnFilter, double fSupport);

// Rescales the pixels of one level into another of the given size, by
// format: 24- and 32-bit colour with Lanczos3 per channel (with alpha kind
// "tested" every alpha then becomes 0 or 255 at 128); 1555, X555 and 565
// only by exact halving (the mean of each 2x2 block; the alpha bit when at
// least three of the four are set); A8 by exact halving (mean, or 0/255 at
// a block sum of 512 for alpha kind "tested") and otherwise with the Hermite
// filter; P8 only by exact halving, taking each block's top-left index.
// Other formats and sizes are refused with E_NOTIMPL (a P8 size with the
// report "QorScaleImageP8 not implemented for this size texture and this
// size target") and the destination is not written.
HRESULT QorScaleImage(uint32_t uOldHeight, uint32_t eFormat, uint32_t uNewHeight, uint32_t uNewWidth,
                      const uint8_t* pSource, uint32_t uSourceRowBytes, uint32_t uOldWidth, uint8_t* pDest,
                      uint32_t uDestRowBytes, uint32_t uAlphaClass);

// Converts every level of the image to another format in place (the image
// keeps its identity): S_OK, or the same format at once. E_NOTIMPL, with
// the image unchanged, for a pair of formats no converter handles, a target
// without a layout, and the console conversions whose layouts are not
// defined here; E_FAIL when the image's levels do not lie inside its data.
// Converters: A8R8G8B8, R8G8B8 and A1R5G5B5 among each other; R8G8B8 and
// A8R8G8B8 to NgcRGBA8; A8R8G8B8 and A1R5G5B5 to NgcRGB5A3; R5G6B5,
// A8R8G8B8 and R8G8B8 to NgcR5G6B5; P8 to NgcCI8 and to NgcIndirect.
HRESULT QorConvertImageFormat(XImage* pImage, uint32_t eFormat);
