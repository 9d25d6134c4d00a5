// Text instances: a piece of text shown in the world, the GUI or the HUD.
// Each owns a small graph (a root group with a transform and a copy of the
// font's shape whose geometry is a multi-page sprite set) and a string of
// glyph codes. Laying out writes one sprite per glyph, two in two-layer
// mode: sprites 0 to n-1 are then the back (shadow) layer and n to 2n-1 the
// front layer. Instances live in the text descriptors' pool.
#pragma once

#include <vector>

#include "xmath/XColor.h"
#include "xmath/XVector2.h"
#include "xrm/XGraphBasedInstance.h"

class XMultiPageSpriteSet;
class XPsMultiTexFont;
class XPsShape;
class XTextDescriptor;

// The alignment word: bits 0-1 vertical, bits 2-3 horizontal.
enum XTextAlignment : uint32_t
{
    kTextAlign_VCentre = 0,
    kTextAlign_Top = 1,
    kTextAlign_Bottom = 2,
    kTextAlign_HCentre = 0,
    kTextAlign_Left = 4,
    kTextAlign_Right = 8,
};

class XTextInstance : public XGraphBasedInstance
{
public:
    static constexpr uint32_t GetStaticResourceType() { return kRDT_Text; }

    ~XTextInstance() override;

    uint32_t GetResourceType() override { return kRDT_Text; }
    const char* GetTypeName() override { return "XTextInstance"; }
    HRESULT Initialise(IXBaseResourceDescriptor* pDescriptor, const char* pszLayers, bool bRealTime) override;
    HRESULT Update(float) override { return S_OK; }
    HRESULT OnFinalRelease() override;
    void AbandonInitialise() override;
    virtual int16_t GetPoolIndexAgain() { return GetPoolIndex(); }
    virtual uint32_t GetAlignment() { return m_uAlignment; }

    // Text in: UTF-8 (decoded into the buffer when given), 16-bit
    // characters, 8-bit characters through the font's byte map, or glyph
    // indices (values from 0xF000 dropped). Each then lays out.
    HRESULT SetText(const char* pszText, char16_t* pBuffer = nullptr);
    HRESULT SetWideText(const char16_t* pText);
    HRESULT SetByteText(const char* pText);
    HRESULT SetCharacterIndices(const char16_t* pIndices);
    HRESULT UpdateLayout();
    HRESULT Refresh() { return UpdateLayout(); }
    // Appends glyphs at a pen (left after the last glyph) without layout.
    HRESULT AppendGlyphs(const char* pText, const char* pEnd, float* pPen, const float* pScale, XColor4ub colour);

    HRESULT SetAlignment(uint32_t uAlignment);
    HRESULT SetBackLayerEnabled(bool bOn);
    bool IsBackLayerEnabled() const { return (m_uTextFlags & kTwoLayer) != 0; }
    HRESULT SetColour(XColor4ub colour);
    HRESULT SetBackLayerColour(XColor4ub colour);
    // Writable per-glyph colours of the front or the back layer.
    XColor4ub* GetColours(uint32_t* pnCount);
    XColor4ub* GetBackLayerColours(uint32_t* pnCount);
    HRESULT SetGradient(const XColor4ub* pTop, const XColor4ub* pBottom);

    uint32_t GetLength() const { return static_cast<uint32_t>(m_Text.size()); }
    uint16_t GetGlyphCode(uint32_t uCharacterIndex) const;
    uint8_t GetByteCharacter(uint32_t uCharacterIndex) const;
    uint16_t GetCharacterMapEntry(uint32_t uCharacterIndex) const;
    // Widths in font units, and scaled by the x scale.
    float GetTextWidth() const;
    float GetScaledTextWidth() const { return GetTextWidth() * m_Scale.x; }
    float GetRunWidth(uint32_t uFirst, uint32_t uCount) const;
    float GetTextHeight() const;
    uint32_t GetCharacterIndexAt(float fDistance) const;
    HRESULT GetGlyphBounds(uint32_t uIndex, XVector2f* pPosition, XVector2f* pSize) const;
    // Glyph i's position and size as laid out; E_FAIL outside the glyphs.
    HRESULT GetGlyphPlacement(uint32_t uIndex, float* pfX, float* pfY, float* pfWidth, float* pfHeight) const;
    // Moves text wider than the window through it; the next phase, or -1
    // when the text fits.
    float Scroll(float fPhase, float fWindowWidth);
    HRESULT UseOwnFontDepthTest(bool bOn);
    HRESULT UseOwnFontDepthWrite(bool bOn);
    HRESULT SetShapeFlagBits(uint32_t uValue);

    XMultiPageSpriteSet* GetSpriteSet() const { return m_pMultiPageSpriteSet; }
    XPsShape* GetShape() const { return m_pShape; }
    XPsMultiTexFont* GetFont() const { return m_pFont; }

    static uint32_t GetConstructedCount() { return GrmConstructedCount<XTextInstance>::Get(); }
    static uint32_t GetInitialisedCount() { return c_uInitialised; }

private:
    static constexpr uint8_t kOnUpdateList = 1;
    static constexpr uint8_t kTwoLayer = 2;

    XTextDescriptor* TextDescriptor() const;
    // Window left and right and base shift of the horizontal alignment.
    void ScrollWindow(float w, float* pfLeft, float* pfRight, float* pfShift) const;
    HRESULT UseOwnFontAttribute(class XAttribute* pAttribute);
    void ReleaseContent();

    XPsMultiTexFont* m_pFont = nullptr;
    XMultiPageSpriteSet* m_pMultiPageSpriteSet = nullptr;
    XPsShape* m_pShape = nullptr;
    std::vector<uint16_t> m_Text;
    uint32_t m_uAlignment = 0;
    uint8_t m_uTextFlags = 0;
    std::vector<XVector2f> m_GlyphPositions;
    std::vector<XVector2f> m_GlyphSizes;

    [[no_unique_address]] GrmConstructedCount<XTextInstance> m_Constructed;
    static uint32_t c_uInitialised;
};
