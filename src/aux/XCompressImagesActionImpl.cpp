// The compress-images action over the nvtt texture compressor.
#include "aux/XCompressImagesAction.h"

#include <cstring>
#include <vector>

#include <nvtt/nvtt.h>

#include "aux/XAuxImages.h"
#include "aux/XSAuxUnit.h"
#include "xbase/QorClassManager.h"
#include "xbase/XDebug.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Image.h"
#include "xs/XS_Shaders.h"

// Compresses the images met on a graph walk to DXT blocks and puts the result back into the same
// image objects. The texture-map method sets the mip-map wish, walks on into its texture and then
// resets the wish, so the image method reads a value meant for that visit. Compress works on a
// separate copy: nvtt's output passes through the handler into a bounded buffer over the copy's
// data, and the image changes only after the compressor has succeeded without overflow.
QOR_IMPLEMENT_ACTION(XCompressImagesAction, XAction, &CLSID_XCompressImagesAction, &g_XSAuxUnit)

XCompressImagesAction::~XCompressImagesAction() = default;

XCompressOutputBuffer::XCompressOutputBuffer(uint8_t* pBuffer, uint32_t uCapacity)
    : m_pStart(pBuffer), m_pWrite(pBuffer), m_uCapacity(uCapacity)
{
    // Bytes the compressor leaves unwritten thus have a fixed content.
    if (m_pStart && m_uCapacity)
        std::memset(m_pStart, 0, m_uCapacity);
}

bool XCompressOutputBuffer::Write(const void* pData, int nSize)
{
    // Bytes that come before the first image are reported as accepted, so the compressor carries
    // on.
    if (!m_bWriting || nSize <= 0)
        return true;
    // The sum is taken in 64 bits so that it cannot wrap; a write ending exactly at the capacity
    // still fits.
    if (!QOR_CHECK(static_cast<uint64_t>(m_uWritten) + static_cast<uint32_t>(nSize) <= m_uCapacity,
                   "uWritten + uSize <= uCapacity"))
    {
        // Stays set, so Compress notices a refused write even if the compressor reports success.
        m_bOverflowed = true;
        return false;
    }
    std::memcpy(m_pWrite, pData, static_cast<size_t>(nSize));
    m_pWrite += nSize;
    m_uWritten += static_cast<uint32_t>(nSize);
    return true;
}

namespace
{
class OutputHandler : public nvtt::OutputHandler
{
public:
    explicit OutputHandler(XCompressOutputBuffer& buffer) : m_Buffer(buffer) {}
    void beginImage(int, int, int, int, int, int) override { m_Buffer.BeginImage(); }
    bool writeData(const void* pData, int nSize) override { return m_Buffer.Write(pData, nSize); }

private:
    XCompressOutputBuffer& m_Buffer;
};

nvtt::Quality QualityOf(uint32_t uQuality)
{
    switch (uQuality)
    {
    case 1:
        return nvtt::Quality_Normal;
    case 2:
        return nvtt::Quality_Production;
    case 3:
        return nvtt::Quality_Highest;
    default:
        return nvtt::Quality_Fastest;
    }
}

// Levels of the full chain: the binary digits of the larger side.
uint32_t ChainLevels(uint32_t uWidth, uint32_t uHeight)
{
    // Sides 256 and 64 give 9 levels: 256 is halved down to 1, and the next shift ends the loop.
    uint32_t uSide = uWidth > uHeight ? uWidth : uHeight, n = 0;
    for (; uSide; uSide >>= 1)
        ++n;
    return n;
}
} // namespace

HRESULT XCompressImagesAction::Compress(XImage* pImage)
{
    if (pImage->m_eCompression == kCompressionOpNone)
        return S_OK;
    const uint32_t uWidth = pImage->m_uWidth, uHeight = pImage->m_uHeight;
    if (uWidth < 4 || uHeight < 4)
        return S_FALSE;
    uint32_t uBytes = 0, eTarget = 0;
    nvtt::Format eFormat = nvtt::Format_DXT1;
    switch (pImage->m_eFormat)
    {
    case kImageFormat_R8G8B8:
        uBytes = 3, eTarget = kImageFormat_DXT1, eFormat = nvtt::Format_DXT1;
        break;
    case kImageFormat_A8R8G8B8:
    case kImageFormat_X8R8G8B8:
        uBytes = 4, eTarget = kImageFormat_DXT5, eFormat = nvtt::Format_DXT5;
        break;
    // Already in blocks, so for an image reached twice the first successful visit decides whether
    // it gets mip-maps.
    case kImageFormat_DXT1:
    case kImageFormat_DXT3:
    case kImageFormat_DXT5:
        return S_OK;
    default:
        return S_FALSE;
    }
    // Size of the four-byte compressor input, not of the source: a 24-bit 64x64 image holds 12288
    // bytes at level 0 but needs 16384 here.
    const uint64_t uSrcSize = static_cast<uint64_t>(uWidth) * uHeight * 4;
    uint32_t nData = 0;
    const uint8_t* pSource = QorMFGetData<uint8_t>(pImage, &XImage::m_Data, &nData);
    if (!QOR_CHECK(static_cast<uint64_t>(uWidth) * uHeight * uBytes <= nData, "the image holds its level 0"))
        return S_FALSE;

    nvtt::InputOptions input;
    input.setTextureLayout(nvtt::TextureType_2D, static_cast<int>(uWidth), static_cast<int>(uHeight));
    nvtt::CompressionOptions compression;
    compression.setFormat(eFormat);
    compression.setQuality(QualityOf(m_uQuality));
    const bool bMipMaps = m_bGenerateMipMaps && m_bTextureMipMaps;
    // The -1 sets no level limit, so nvtt goes down to 1x1, in step with ChainLevels.
    input.setMipmapGeneration(bMipMaps, -1);
    nvtt::OutputOptions output;
    output.setOutputHeader(false);
    nvtt::Compressor compressor;
    const int nExpected = compressor.estimateSize(input, compression);
    if (!QOR_CHECK(nExpected > 0, "the compressor expects output"))
        return S_FALSE;

    // Without generated levels the copy holds level 0 alone.
    QorPtr<XImage> pNew;
    // Attach takes over the reference the copy is returned with, so the early returns below
    // release it.
    pNew.Attach(QorAuxConvertedCopy(pImage, eTarget, bMipMaps ? ChainLevels(uWidth, uHeight) : 1));
    if (!pNew)
        return S_FALSE;
    uint8_t* pOut = QorMFGetModifiedData<uint8_t>(pNew.Get(), &XImage::m_Data, nullptr, static_cast<uint32_t>(nExpected));
    if (!pOut)
        return S_FALSE;
    XCompressOutputBuffer buffer(pOut, static_cast<uint32_t>(nExpected));
    OutputHandler handler(buffer);
    output.setOutputHandler(&handler);

    // The compressor reads (byte 2, byte 1, byte 0, alpha) per pixel.
    std::vector<uint8_t> bgra(static_cast<size_t>(uSrcSize));
    uint8_t* pDst = bgra.data();
    // A 24-bit pixel 10, 20, 30 becomes 30, 20, 10, 255; the fourth source byte is used for
    // A8R8G8B8 alone, so X8R8G8B8 pixels come out opaque.
    for (uint32_t i = 0, n = uWidth * uHeight; i < n; ++i, pSource += uBytes)
    {
        *pDst++ = pSource[2];
        *pDst++ = pSource[1];
        *pDst++ = pSource[0];
        *pDst++ = pImage->m_eFormat == kImageFormat_A8R8G8B8 ? pSource[3] : 255;
    }
    QOR_ASSERT(pDst == bgra.data() + uSrcSize);
    input.setMipmapData(bgra.data(), static_cast<int>(uWidth), static_cast<int>(uHeight), 1, 0, 0);
    if (!compressor.process(input, compression, output) || buffer.Overflowed())
    {
        QorTrace("XCompressImagesAction: the compressor failed on a %ux%u image; it stays uncompressed\n", uWidth,
                 uHeight);
        return S_FALSE;
    }
    QorAuxTakeOver(pImage, pNew.Get());
    // This reference keeps the copy alive for GetLastImage until the next successful compression
    // replaces it.
    m_pLastImage = pNew;
    return S_OK;
}

namespace
{
HRESULT CompressImage(XActionBase* pAction, XContainer* pCtr)
{
    return static_cast<XCompressImagesAction*>(pAction)->Compress(static_cast<XImage*>(pCtr));
}

HRESULT CompressTextureMap(XActionBase* pAction, XContainer* pCtr)
{
    XCompressImagesAction* pThis = static_cast<XCompressImagesAction*>(pAction);
    XOglTextureMap* pMap = static_cast<XOglTextureMap*>(pCtr);
    pThis->SetTextureMipMaps(pMap->m_eMipFilter != kFilterModeNever);
    if (XContainer* pTexture = pMap->m_pTexture.Get())
        QorApplyAction(pAction, pTexture);
    // Back to the default rather than the earlier value, so this map's filter does not govern
    // images reached later by another way.
    pThis->SetTextureMipMaps(1);
    return S_OK;
}

// Each method casts its container to the class it is bound to here, so the two must change
// together.
const XMethodBinding c_XCompressImagesActionMethods[] = {
    {&XImage::c_clsid, &CompressImage, 1, 0},
    {&XOglTextureMap::c_clsid, &CompressTextureMap, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XCompressImagesAction, &CLSID_XCompressImagesAction, c_XCompressImagesActionMethods)
