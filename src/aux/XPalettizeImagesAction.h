// The palettise-images action: converts the 24- and 32-bit images of a
// graph in place to 8-bit indices into a palette of up to 256 four-byte
// colours (alpha included), built by median cut. Colour counts above 256
// are taken as 256, the most the palette holds.
#pragma once

#include <cstdint>
#include <vector>

#include "aux/XAuxFilterAction.h"

class XImage;

inline constexpr GUID CLSID_XPalettizeImagesAction = {
    0xEE272BE9, 0x5276, 0x410C, {0x89, 0x72, 0x9D, 0xCF, 0x43, 0x81, 0x89, 0xD8}};
inline constexpr GUID IID_IXPalettizeImagesAction = {
    0x1A59A482, 0xC40F, 0x4090, {0x99, 0x99, 0x28, 0x20, 0xB0, 0x1D, 0x7C, 0xCA}};

class IXPalettizeImagesAction : public IXGraphFilterAction
{
public:
    // The paletted copy made by the last conversion (no reference added).
    virtual XImage* GetLastImage() = 0;
    // 5 leaves the second layer of multi-texture shaders alone.
    virtual HRESULT SetShaderMode(uint32_t uMode) = 0;
    virtual uint32_t GetShaderMode() = 0;
    virtual HRESULT SetColourCount(uint32_t nCount) = 0;
    // Skip 32-bit images with blended alpha whose sides are both at most 255.
    virtual HRESULT SetKeepSmallAlphaImages(uint8_t bKeep) = 0;
    virtual uint8_t GetKeepSmallAlphaImages() = 0;
    virtual uint32_t GetColourCount() = 0;
};
QOR_DECLARE_IID(IXPalettizeImagesAction, IID_IXPalettizeImagesAction);

class XPalettizeImagesAction : public XAuxFilterActionImpl<IXPalettizeImagesAction>
{
    QOR_DECLARE_CLASS_KIND(XPalettizeImagesAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XPalettizeImagesAction)
        QOR_INTERFACE_ENTRY(IXPalettizeImagesAction)
        QOR_INTERFACE_ENTRY(IXGraphFilterAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    static constexpr uint32_t kMaxColours = 256;

    ~XPalettizeImagesAction() override;
    XImage* GetLastImage() override { return m_pLastImage.Get(); }
    HRESULT SetShaderMode(uint32_t uMode) override
    {
        m_uShaderMode = uMode;
        return S_OK;
    }
    uint32_t GetShaderMode() override { return m_uShaderMode; }
    HRESULT SetColourCount(uint32_t nCount) override;
    HRESULT SetKeepSmallAlphaImages(uint8_t bKeep) override
    {
        m_bKeepSmallAlpha = bKeep;
        return S_OK;
    }
    uint8_t GetKeepSmallAlphaImages() override { return m_bKeepSmallAlpha; }
    uint32_t GetColourCount() override { return m_nColours; }

    // Converts one image as the action's XImage method does.
    void Palettize(XImage* pImage);

private:
    uint32_t m_nColours = kMaxColours;
    uint32_t m_uShaderMode = 2;
    uint8_t m_bKeepSmallAlpha = 0;
    QorPtr<XImage> m_pLastImage;
};

// Median-cut quantisation of four-channel colours (c0, c1, c2, c3 = alpha):
// builds up to nColours entries (4 bytes each, the same channel order) from
// the pixels; entries beyond the boxes found are (0, 0, 0, 0).
std::vector<uint8_t> QorMedianCutPalette(const uint8_t* pPixels, size_t nPixels, uint32_t nColours);
// The palette entry nearest to the colour (smallest sum of squared channel
// differences, the lowest position on a tie); 255 for an empty palette.
uint8_t QorNearestPaletteEntry(const uint8_t* pPalette, uint32_t nEntries, const uint8_t* pColour);

// The same answer for many colours against one palette: the entries are
// ordered by their first channel and searched outwards from the colour's,
// stopping where that channel alone is further than the best found.
class XNearestPaletteSearch
{
public:
    XNearestPaletteSearch(const uint8_t* pPalette, uint32_t nEntries);
    uint8_t Find(const uint8_t* pColour) const;

private:
    const uint8_t* m_pPalette;
    std::vector<uint8_t> m_Order; // entry positions by first channel, then position
};
