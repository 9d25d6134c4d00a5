// Text descriptors: the loaded, shared half of a text resource, a bitmap
// font kept as a small scene-graph fragment (a group holding one shape whose
// shader is a multi-page font). The descriptor measures text in font units,
// maps Unicode code points to glyphs, switches the font's render states for
// all its instances at once, and all text descriptors together own the
// fixed pool of text instances.
//
// Glyph codes are 16 bits: the high byte a page of the font, the low byte a
// slot on that page. A glyph index is a position in the font's
// "CharacterMap"; index 0 is drawn for characters the font lacks. Codes
// from 0xF000 up are control values some operations skip.
#pragma once

#include <vector>

#include "xmath/XColor.h"
#include "xrm/XBaseResourceDescriptor.h"

class XAttribute;
class XGroup;
class XPsMultiTexFont;
class XPsShape;
class XTextInstance;
struct XVector2f;

// One entry of the Unicode map, sorted by code point.
struct XUnicodeMapRecord
{
    uint16_t uUnicode;
    uint16_t uMappedValue; // the glyph code
    uint16_t uGlyphIndex;
};

// Bits of a text descriptor's "Flags"; the others are kept as read.
enum XTextFlags : uint16_t
{
    kTextFlag_DepthWrite = 0x0001,
    kTextFlag_DepthTest = 0x0002,
    kTextFlag_AdditiveBlend = 0x0010,
    kTextFlag_TwoLayer = 0x0200,
    kTextFlag_RenderHints = 0x0400,
};

// Where a glyph code's metrics live in its font; false (nothing written)
// when the page or slot lies outside the page's arrays, so callers skip it.
struct XGlyphMetrics
{
    const XVector2f* pSize;    // half extents in page units
    const XVector2f* pBearing; // sprite centre from the pen, font units
    float fAdvance;
};
bool GrmGetGlyphMetrics(const XPsMultiTexFont* pFont, uint16_t uCode, XGlyphMetrics* pOut);

#define XRM_XTEXTDESCRIPTOR(CLASS, FIELD) \
    CLASS(XTextDescriptor, XBaseResourceDescriptor, "{8E2F4A61-3B7C-4D95-A0E8-6C1D2F3B4A57}", 0)

class XTextDescriptor : public XBaseResourceDescriptor
{
    QOR_CONTAINER(XRM_XTEXTDESCRIPTOR)
public:
    static constexpr uint32_t GetStaticType() { return kRDT_Text; }

    XTextDescriptor();
    ~XTextDescriptor() override;

    // The base fields, "TextGroup", "TextShape", "TextFont", "NumChars",
    // "SceneIndex" (always -1), "Flags", "ShadowX", "ShadowY",
    // "ForegroundColour", "BackgroundColour" (packed RGBA, red highest), then
    // one ("Index", "MappedVal", "Unicode") record per map entry.
    HRESULT Write(IXObjectOutputStream* pStream) override;
    HRESULT Read(IXObjectInputStream* pStream) override;
    HRESULT LoadFrom(IXBaseResourceDescriptor* pOriginal) override;
    uint32_t GetType() override { return kRDT_Text; }
    const char* GetTypeName() override { return "Text"; }
    HRESULT Load() override;
    HRESULT PostLoad() override;
    HRESULT Unload() override;
    HRESULT CreateInstance(IXResourceInstance** ppInstance, const char* pszLayers, bool bRealTime) override;
    HRESULT ReleaseInstance(IXResourceInstance* pInstance) override;
    int32_t FindFirstInstance() override;
    IXResourceInstance* NextInstance(int32_t* pnPosition) override;
    void ClearReferences() override;
    void VisitReferences(QorReferenceVisit pfnVisit, void* pContext) override;

    // Widths in font units (end null: up to the terminating zero).
    virtual float GetByteTextWidth(const char* pText, const char* pEnd);
    virtual float GetUTF8TextWidth(const char* pText, const char* pEnd);
    // How many 8-bit characters fit in the width at the height.
    virtual uint32_t FitByteText(const char* pText, float fMaxWidth, float fHeight);
    virtual HRESULT SetDepthWrite(bool bOn);
    virtual HRESULT SetDepthTest(bool bOn);
    virtual HRESULT SetAdditiveBlend(bool bOn);
    virtual HRESULT BuildUnicodeMap();

    float GetKerning(uint16_t uFirst, uint16_t uSecond) const;
    uint16_t FindGlyphIndex(char16_t c) const;
    // The glyph code of a glyph index; index 0's code for one past the
    // map, and false when the font has no character map at all.
    bool GlyphCodeOf(uint32_t uGlyphIndex, uint16_t* pCode) const;
    float GetGlyphCodesWidth(const uint16_t* pFirst, const uint16_t* pEnd) const;
    float GetWideTextWidth(const char16_t* pText, const char16_t* pEnd) const;
    uint32_t FitGlyphIndices(const char16_t* pIndices, float fMaxWidth, float fHeight) const;
    uint32_t FitWideText(const char16_t* pText, float fMaxWidth, float fHeight) const;
    // Bytes of UTF-8 text taken by the characters that fit.
    uint32_t FitUTF8Text(const char* pText, float fMaxWidth, float fHeight) const;
    HRESULT SetPolygonOffset(float fOffset, float fSlopeScale);
    uint8_t FindByteForGlyph(uint16_t uCode) const;
    uint16_t GetCharacterMapEntry(uint32_t uIndex) const;
    // Half height of glyph 0 of page 0 (0 when the font has none).
    float GetReferenceHeight() const;

    XGroup* GetTextGroup() const { return m_pTextGroup; }
    XPsShape* GetShape() const { return m_pShape; }
    XPsMultiTexFont* GetFont() const { return m_pMultiTexFont; }
    // Takes a reference; the shape and font are found by LoadFrom.
    void SetTextGroup(XGroup* pGroup);
    uint16_t GetFlags() const { return m_uFlags; }
    void SetFlags(uint16_t uFlags) { m_uFlags = uFlags; }
    float GetShadowX() const { return m_fShadowX; }
    float GetShadowY() const { return m_fShadowY; }
    void SetShadow(float x, float y) { m_fShadowX = x; m_fShadowY = y; }
    XColor4ub GetForegroundColour() const { return m_Foreground; }
    XColor4ub GetBackgroundColour() const { return m_Background; }
    void SetColours(XColor4ub foreground, XColor4ub background) { m_Foreground = foreground; m_Background = background; }
    const std::vector<XUnicodeMapRecord>& GetUnicodeMap() const { return m_UnicodeMap; }
    // The shared depth-test or depth-write attribute for on or off.
    static XAttribute* GetDepthTestAttribute(bool bOn);
    static XAttribute* GetDepthWriteAttribute(bool bOn);

    static HRESULT SetMaxInstances(uint32_t uCount);
    static uint16_t GetMaxInstances();
    static uint16_t GetNumFreeInstances();
    static uint16_t GetNumAllocatedInstances();
    static void CountInstancesPerResource(IXBaseResourceDescriptor* const* pDescriptors, uint32_t* pCounters,
                                          uint32_t uCount);

private:
    // Glyph code of a 16-bit character through the Unicode map.
    bool WideCode(char16_t c, uint16_t* pCode) const;
    template <class F> uint32_t FitRun(float fMaxWidth, float fHeight, F fnNext) const;
    void ReleaseFragment();

    XGroup* m_pTextGroup = nullptr;
    XPsMultiTexFont* m_pMultiTexFont = nullptr;
    XPsShape* m_pShape = nullptr;
    float m_fShadowX = 0.1f;
    float m_fShadowY = -0.1f;
    XColor4ub m_Foreground = {255, 255, 255, 255};
    XColor4ub m_Background = {0, 0, 0, 255};
    uint16_t m_uFlags = 0;
    std::vector<XUnicodeMapRecord> m_UnicodeMap;
};
