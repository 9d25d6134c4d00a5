// The compress-images action: compresses the uncompressed 24- and 32-bit
// images of a graph in place to DXT1 (24-bit) or DXT5 (32-bit) blocks,
// with the full mip-map chain unless the image's texture map draws without
// mip-maps or generation is switched off. The texture compressor runs in
// this process; only its fastest quality (the default) gives the same bytes
// on every run.
#pragma once

#include <cstdint>

#include "aux/XAuxFilterAction.h"

class XImage;

inline constexpr GUID CLSID_XCompressImagesAction = {
    0x0B4C4855, 0xECAB, 0x4BAE, {0xA0, 0xBE, 0x5E, 0x6C, 0xE0, 0xC2, 0x65, 0x39}};
inline constexpr GUID IID_IXCompressImagesAction = {
    0xFBD730AD, 0x112A, 0x44E2, {0x9A, 0xC4, 0xC9, 0x9E, 0xB1, 0xF0, 0x12, 0x1C}};

class IXCompressImagesAction : public IXGraphFilterAction
{
public:
    // 1, 2 and 3 select the compressor's normal, production and highest
    // qualities; every other value its fastest.
    virtual HRESULT SetQuality(uint32_t uQuality) = 0;
    // The compressed copy made by the last compression (no reference added).
    virtual XImage* GetLastImage() = 0;
    virtual HRESULT SetGenerateMipMaps(uint8_t bGenerate) = 0;
    // Kept for callers; the compression does not read it.
    virtual HRESULT SetOptionWord(uint32_t uWord) = 0;
    // Whether the texture map being visited wants mip-maps.
    virtual HRESULT SetTextureMipMaps(uint8_t bWanted) = 0;
};
QOR_DECLARE_IID(IXCompressImagesAction, IID_IXCompressImagesAction);

class XCompressImagesAction : public XAuxFilterActionImpl<IXCompressImagesAction>
{
    QOR_DECLARE_CLASS_KIND(XCompressImagesAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XCompressImagesAction)
        QOR_INTERFACE_ENTRY(IXCompressImagesAction)
        QOR_INTERFACE_ENTRY(IXGraphFilterAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    ~XCompressImagesAction() override;

    HRESULT SetQuality(uint32_t uQuality) override
    {
        m_uQuality = uQuality;
        return S_OK;
    }
    XImage* GetLastImage() override { return m_pLastImage.Get(); }
    HRESULT SetGenerateMipMaps(uint8_t bGenerate) override
    {
        m_bGenerateMipMaps = bGenerate;
        return S_OK;
    }
    HRESULT SetOptionWord(uint32_t uWord) override
    {
        m_uOptionWord = uWord;
        return S_OK;
    }
    HRESULT SetTextureMipMaps(uint8_t bWanted) override
    {
        m_bTextureMipMaps = bWanted;
        return S_OK;
    }
    uint8_t GetTextureMipMaps() const { return m_bTextureMipMaps; }

    // Compresses one image as the action's XImage method does: 0 when it
    // was compressed, already compressed or marked not to be; 1 when it was
    // skipped (too small, a format that does not compress, or the
    // compressor failed).
    HRESULT Compress(XImage* pImage);

private:
    uint32_t m_uQuality = 0;
    uint8_t m_bGenerateMipMaps = 1;
    uint8_t m_bTextureMipMaps = 1;
    uint32_t m_uOptionWord = 0;
    QorPtr<XImage> m_pLastImage;
};

// The compressed output of one image goes into a buffer of fixed capacity:
// bytes before the first image (a file header) are dropped, and data that
// would pass the capacity is refused, which fails the compression.
class XCompressOutputBuffer
{
public:
    XCompressOutputBuffer(uint8_t* pBuffer, uint32_t uCapacity);
    void BeginImage() { m_bWriting = true; }
    // False, writing nothing, when the bytes do not fit.
    bool Write(const void* pData, int nSize);
    uint32_t GetWritten() const { return m_uWritten; }
    bool Overflowed() const { return m_bOverflowed; }

private:
    uint8_t* m_pStart;
    uint8_t* m_pWrite;
    uint32_t m_uCapacity;
    uint32_t m_uWritten = 0;
    bool m_bWriting = false;
    bool m_bOverflowed = false;
};
