// The TGA image reader: a decoder of Truevision TGA files (colour-mapped,
// true-colour and grey images, plain or run-length encoded, in either row
// order) into a plain decoded record, and the loader that turns the record
// into an XImage (R8G8B8, A8R8G8B8, A8 or P8 with its palette).
//
// The decoder trusts nothing in the file: the pixel count is checked
// against the bytes the stream holds before anything is allocated, a short
// stream fails the read, and every failure leaves its message in the
// decoder's last-error text.
#pragma once

#include <cstdint>

#include "xbase/IXStream.h"
#include "xbase/QorObject.h"

class XImage;

// The pixel formats of a decoded image, by their graphics-library numbers.
constexpr uint32_t kTgaColorIndex = 0x1900; // one palette index per pixel
constexpr uint32_t kTgaLuminance = 0x1909;  // one grey byte per pixel
constexpr uint32_t kTgaRGB = 0x1907;        // the colour map's entries after decoding
constexpr uint32_t kTgaBGR = 0x80E0;        // blue, green, red
constexpr uint32_t kTgaBGRA = 0x80E1;       // blue, green, red, alpha

// A decoded image; rows run from the bottom of the picture up unless the
// read asked for the other order.
struct TgaImage
{
    int32_t width = 0, height = 0;
    int32_t components = 0; // bytes per pixel: 1, 3 or 4
    uint32_t format = 0;
    int32_t cmapEntries = 0; // first colour-map entry + entries in the file; 0 without a map
    uint32_t cmapFormat = 0; // kTgaRGB with a colour map
    uint8_t* cmap = nullptr; // cmapEntries entries of cmapBits / 8 bytes: red, green, blue(, alpha)
    uint8_t* pixels = nullptr; // width x height x components bytes
    int32_t cmapBits = 0;      // 24 or 32
};

// Decodes the TGA image the stream holds from its start; pszName names it
// in messages. bFlip asks for the rows top first. Null on failure, with the
// message in tga_last_error().
TgaImage* tga_read(IXStream* pStream, const char* pszName, bool bFlip);
void tga_free(TgaImage* pImage);
// The message of the last failed read (process-wide; empty before any).
const char* tga_last_error();

inline constexpr GUID IID_IXImageReader = {0xFE75A296, 0x9F9C, 0x4A30, {0xAA, 0x70, 0x84, 0x3A, 0x28, 0x33, 0x92, 0xAF}};
inline constexpr GUID CLSID_XTgaLoader = {0x1E0582C0, 0x0E91, 0x48B5, {0xBA, 0xB3, 0xBD, 0x04, 0x7A, 0x93, 0x10, 0xFC}};

class IXImageReader : public IXTypedObject
{
public:
    // Decodes the stream into the image: S_OK, or a failure with the image
    // as it was.
    virtual HRESULT ReadImage(IXStream* pStream, XImage* pImage) = 0;
    // The same, then releases the caller's stream reference and nulls it.
    virtual HRESULT ReadImageAndRelease(IXStream** ppStream, XImage* pImage) = 0;
};
QOR_DECLARE_IID(IXImageReader, IID_IXImageReader);

class XTgaLoader : public QorObject<IXImageReader, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XTgaLoader)
    QOR_BEGIN_INTERFACE_MAP(XTgaLoader)
        QOR_INTERFACE_ENTRY(IXImageReader)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    // A failed decode is reported ("pImg != 0") and returns E_FAIL.
    HRESULT ReadImage(IXStream* pStream, XImage* pImage) override;
    HRESULT ReadImageAndRelease(IXStream** ppStream, XImage* pImage) override;
    // Lays the image out as one level of the decoded size and format, with
    // the rows in decoded order and colours as red, green, blue(, alpha);
    // an indexed image gets a palette of 256 entries (a longer colour map
    // is reported and cut). Alpha kind "blended". Frees the decoded image.
    virtual HRESULT ConvertToImage(TgaImage* pDecoded, XImage* pImage);
};
