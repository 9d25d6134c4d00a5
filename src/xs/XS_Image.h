// Images and palettes: the pixels of one texture with their mip levels, and
// the colour table of the indexed formats. The layout of "Strides",
// "Offsets" and "Data" is part of the archive format; AllocateMipLevels
// computes it and UpdateAlphaKind classifies an image's alpha, the one
// implementation every converter and loader calls.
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

class XPalette : public XContainer
{
    QOR_CONTAINER(XS_XPALETTE)
};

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
    // by format, or by scanning the texels of level 0 (A8R8G8B8) or the
    // palette alpha of their indices (P8, P4, P2P8, P2P4). Returns the kind.
    static uint32_t UpdateAlphaKind(XImage* pImage);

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
