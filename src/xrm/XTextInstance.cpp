// Text instances: setting text, layout, colours, measuring and scrolling.
#include "xrm/XTextInstance.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xrm/XTextDescriptor.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Sprites.h"

// Turns strings into runs of glyph codes and lays these out as sprites in a multi-page sprite set
// that each text instance owns. The text setters fill m_Text and call UpdateLayout, which rewrites
// the sprite arrays and keeps unscrolled glyph positions and half extents for the bounds queries
// and for Scroll. With the back layer on, the arrays hold 2n entries: the shadow copies first,
// then the n front glyphs. Initialise must succeed before text can be set, because it makes the
// sprite set, the shape copy and the link to the font. The shape is a private copy, while its font
// stays shared with the descriptor until one of the UseOwnFont methods replaces it.
uint32_t XTextInstance::c_uInitialised = 0;

namespace
{
// A new object of the source's own class with all fields copied; one
// reference for the caller, null when it cannot be made.
template <class T> T* NewFieldCopy(T* pSource)
{
    // The class GUID comes from the source object, not from T, so a source of a derived class
    // yields a copy of that same derived class.
    const GUID* pGuid = pSource ? pSource->GetClass()->GetClassGuid() : nullptr;
    T* pCopy = pGuid ? QorDetail::FromPrimary<T>(QorGetRezur()->CreateInstance(*pGuid)) : nullptr;
    if (!pCopy)
        return nullptr;
    pCopy->AddRef();
    pCopy->CopyFrom(pSource);
    return pCopy;
}

template <class T, class M> T* Writable(XMultiPageSpriteSet* pSet, M XMultiPageSpriteSet::*pField, uint32_t n)
{
    return QorMFGetWritableData<T>(pSet, pField, nullptr, n);
}

// The arrays are written through raw pointers, which the set cannot notice by itself, so code that
// has written them calls this when done.
void MarkChanged(XMultiPageSpriteSet* pSet)
{
    pSet->m_uArraysModified = 1;
    pSet->SetChanged();
}

constexpr float kTwoPi = 6.2831855f;
} // namespace

XTextInstance::~XTextInstance()
{
    // The check only reports; the content is released whether or not it holds.
    QOR_CHECK(!IsUsed(), "m_uRefs == 0");
    ReleaseContent();
}

XTextDescriptor* XTextInstance::TextDescriptor() const
{
    // The unchecked cast relies on Initialise having accepted only descriptors of kind kRDT_Text.
    // The result is null while no descriptor is set.
    return static_cast<XTextDescriptor*>(m_pDescriptor);
}

void XTextInstance::ReleaseContent()
{
    GrmSetRef<XPsShape>(m_pShape, nullptr);
    GrmSetRef<XPsMultiTexFont>(m_pFont, nullptr);
    GrmSetRef<XMultiPageSpriteSet>(m_pMultiPageSpriteSet, nullptr);
    // clear() would keep the capacity. Swapping with an empty vector gives the memory back, which
    // matters because instances come from a fixed pool and outlive the text they held.
    std::vector<uint16_t>().swap(m_Text);
    std::vector<XVector2f>().swap(m_GlyphPositions);
    std::vector<XVector2f>().swap(m_GlyphSizes);
}

HRESULT XTextInstance::Initialise(IXBaseResourceDescriptor* pDescriptor, const char* pszLayers, bool bRealTime)
{
    // Never fails: a layer name the script does not know is skipped.
    XGraphBasedInstance::Initialise(pDescriptor, pszLayers, bRealTime);
    if (!CheckDescriptorKind(pDescriptor, kRDT_Text, "pDescriptor->GetType() == kRDT_Text"))
        return E_FAIL;
    SetDescriptorRef(pDescriptor);
    XTextDescriptor* pText = TextDescriptor();
    m_Text.clear();
    // A descriptor without a shape has nothing to copy, so this fails before a root or a sprite
    // set is made.
    if (!pText->GetShape() || !CreateRoot(GrmInstanceName(pDescriptor)))
        return E_FAIL;
    XMultiPageSpriteSet* pSet = QorCreateInstance<XMultiPageSpriteSet>();
    XPsShape* pShape = NewFieldCopy(pText->GetShape());
    if (!pSet || !pShape)
    {
        if (pSet)
        {
            // The new set carries no reference yet, so a matched AddRef and Release is what
            // destroys it. The shape needs only Release, because NewFieldCopy already counted one
            // reference for the caller.
            pSet->AddRef();
            pSet->Release();
        }
        if (pShape)
            pShape->Release();
        return E_FAIL;
    }
    GrmSetRef(m_pMultiPageSpriteSet, pSet);
    if (pText->GetFlags() & kTextFlag_RenderHints)
        pSet->m_uRenderHints = 1;
    // Plain assignment hands over the reference NewFieldCopy returned; GrmSetRef here would count
    // it a second time.
    m_pShape = pShape;
    // The font is whatever the copied shape uses as its shader. m_pFont stays null if that is no
    // multi-page font, and later methods test for this.
    GrmSetRef(m_pFont, QorDynamicCast<XPsMultiTexFont>(pShape->m_pShader.Get()));
    // Only the copied shape gets this sprite set as its geometry, so the descriptor's own shape
    // and the other instances keep theirs.
    pShape->m_pGeometry.Set(pSet);
    m_pRoot->AddChild(pShape);
    // The layer list ends at the first -1 or when all kMaxInstanceLayers entries are in use.
    for (uint32_t i = 0; i < kMaxInstanceLayers && m_aLayers[i] != -1; ++i)
        AddToLayer(m_aLayers[i]);
    m_uFlags |= kFlagVisible;
    m_pParent = nullptr;
    m_uAlignment = 0;
    m_uTextFlags = (pText->GetFlags() & kTextFlag_TwoLayer) ? kTwoLayer : 0;
    ResetPlacement();
    // Counted only once everything has succeeded, which is why AbandonInitialise does not count
    // down and OnFinalRelease does.
    ++c_uInitialised;
    return S_OK;
}

void XTextInstance::AbandonInitialise()
{
    ReleaseContent();
    XGraphBasedInstance::AbandonInitialise();
}

HRESULT XTextInstance::OnFinalRelease()
{
    const HRESULT hr = XGraphBasedInstance::OnFinalRelease();
    // The descriptor is told while m_pDescriptor is still set; ClearDescriptor drops it only after
    // the content is gone.
    if (m_pDescriptor)
        m_pDescriptor->ReleaseInstance(this);
    if (m_uTextFlags & kOnUpdateList)
    {
        if (IXGraphicalResourceManager* pManager = GrmGetManager())
            pManager->RemoveFromUpdateList(this);
        m_uTextFlags &= ~kOnUpdateList;
    }
    ReleaseContent();
    ClearDescriptor();
    --c_uInitialised;
    return hr;
}

// ---------------------------------------------------------------------------
// Setting text

HRESULT XTextInstance::SetText(const char* pszText, char16_t* pBuffer)
{
    // The converter may use the caller's buffer or return memory of its own. Comparing the
    // pointers afterwards tells which, and only the converter's memory is freed.
    char16_t* pWide = pszText ? QorUTF8ToWide(pszText, pBuffer) : nullptr;
    if (!QOR_CHECK(pWide != nullptr, "false"))
        return E_FAIL;
    const HRESULT hr = SetWideText(pWide);
    if (pWide != pBuffer)
        std::free(pWide);
    return hr;
}

HRESULT XTextInstance::SetWideText(const char16_t* pText)
{
    if (!QOR_CHECK(pText != nullptr, "pText != 0") || !m_pDescriptor)
        return E_FAIL;
    m_Text.clear();
    for (; *pText != 0; ++pText)
    {
        uint16_t uCode = 0;
        // A character the font lacks still adds a code, that of glyph index 0. A character is
        // dropped only when the font has no character map. Lookup is per 16-bit unit, so a
        // surrogate pair counts as two characters.
        if (TextDescriptor()->GlyphCodeOf(TextDescriptor()->FindGlyphIndex(*pText), &uCode))
            m_Text.push_back(uCode);
    }
    return UpdateLayout();
}

HRESULT XTextInstance::SetByteText(const char* pText)
{
    if (!QOR_CHECK(pText != nullptr, "pText != 0") || !m_pFont)
        return E_FAIL;
    const uint32_t uNumChars = m_pFont->m_AsciiMap.GetCount();
    QOR_CHECK(uNumChars == 256, "uNumChars == 256");
    // Bytes map straight to glyph codes here, without the Unicode map or a glyph index.
    const uint16_t* pMap = m_pFont->m_AsciiMap.Elements<uint16_t>();
    m_Text.clear();
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(pText); *p != 0; ++p)
        if (*p < uNumChars) // a short byte map skips the bytes it lacks
            m_Text.push_back(pMap[*p]);
    return UpdateLayout();
}

HRESULT XTextInstance::SetCharacterIndices(const char16_t* pIndices)
{
    if (!QOR_CHECK(pIndices != nullptr, "pText != 0") || !m_pFont)
        return E_FAIL;
    const uint32_t uNumChars = m_pFont->m_CharacterMap.GetCount();
    m_Text.clear();
    // Zero ends the list, so glyph index 0 cannot be asked for directly; it appears only in place
    // of an index past the map.
    for (uint32_t uCharReadIndex = 0; pIndices[uCharReadIndex] != 0; ++uCharReadIndex)
    {
        const char16_t c = pIndices[uCharReadIndex];
        if (c >= 0xF000)
            continue;
        // An index past the map is reported and drawn as glyph 0.
        QOR_CHECK(c < uNumChars, "pText[uCharReadIndex] < uNumChars");
        uint16_t uCode = 0;
        if (TextDescriptor()->GlyphCodeOf(c, &uCode))
            m_Text.push_back(uCode);
    }
    return UpdateLayout();
}

// ---------------------------------------------------------------------------
// Layout

HRESULT XTextInstance::UpdateLayout()
{
    XMultiPageSpriteSet* pSet = m_pMultiPageSpriteSet;
    if (!pSet || !m_pFont)
        return S_OK;
    const XTextDescriptor* pText = TextDescriptor();
    const uint32_t n = static_cast<uint32_t>(m_Text.size());
    const bool bTwoLayer = IsBackLayerEnabled();
    const uint32_t s = bTwoLayer ? 2 * n : n;
    // Empties the per-sprite switches, so glyphs hidden by an earlier Scroll do not stay hidden in
    // the new layout.
    Writable<uint8_t>(pSet, &XMultiPageSpriteSet::m_Enable, 0);
    uint16_t* pFrames = Writable<uint16_t>(pSet, &XMultiPageSpriteSet::m_FrameNumber, s);
    XCoord3f* pPositions = Writable<XCoord3f>(pSet, &XMultiPageSpriteSet::m_Position, s);
    XVector2f* pSizes = Writable<XVector2f>(pSet, &XMultiPageSpriteSet::m_Size, s);
    m_GlyphPositions.resize(n);
    m_GlyphSizes.resize(n);
    if (s == 0 || !pFrames || !pPositions || !pSizes)
        return S_OK;

    if (bTwoLayer)
    {
        // Both halves are refilled from the descriptor on each layout, so colours set on a
        // two-layer text have to be set again after its text or alignment changes.
        XColor4ub* pColours = Writable<XColor4ub>(pSet, &XMultiPageSpriteSet::m_Color, 2 * n);
        for (uint32_t i = 0; pColours && i < n; ++i)
        {
            pColours[i] = pText->GetBackgroundColour();
            pColours[n + i] = pText->GetForegroundColour();
        }
    }
    else
    {
        const uint32_t nColours = pSet->m_Color.GetCount();
        // One colour serves all glyphs and n colours serve one each; both are kept. Any other
        // count is left from an earlier text or from two layers: going from 5 coloured glyphs to 7
        // finds 5 entries and falls back to a single foreground colour.
        if (nColours != 0 && nColours != 1 && nColours != n)
            if (XColor4ub* pColour = Writable<XColor4ub>(pSet, &XMultiPageSpriteSet::m_Color, 1))
                *pColour = pText->GetForegroundColour();
    }

    const float fAscent = m_pFont->m_fAscent;
    const float fDescent = m_pFont->m_fDescent;
    const XVector2f design = m_pFont->m_DesignScale;
    // The line box is one unit high around y = 0, and the descent is signed. With ascent 0.7 and
    // descent -0.2 the centred baseline is -0.25, so the line spans -0.45 to 0.45. Top alignment
    // gives -0.2, putting the ascent at 0.5; bottom gives -0.3, putting the descent at -0.5.
    float y0 = -(fAscent + fDescent) * 0.5f;
    if ((m_uAlignment & 3) == kTextAlign_Top)
        y0 = 0.5f - fAscent;
    else if ((m_uAlignment & 3) == kTextAlign_Bottom)
        y0 = -0.5f - fDescent;

    float fPen = 0.0f;
    uint16_t uPrevious = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint16_t uCode = m_Text[i];
        const uint16_t uSlot = uCode & 0xFF;
        // A code outside the font's pages or slots lays out as an empty
        // glyph at the pen: it keeps its sprite but shows and advances
        // nothing.
        XGlyphMetrics m;
        const XVector2f zero = {0.0f, 0.0f};
        float fAdvance = 0.0f;
        XVector2f size = zero;
        XVector2f bearing = zero;
        if (GrmGetGlyphMetrics(m_pFont, uCode, &m))
        {
            // The design scale turns half extents in page units into font units, the unit bearings
            // and advances already use.
            size = {m.pSize->x * design.x, m.pSize->y * design.y};
            bearing = *m.pBearing;
            fAdvance = m.fAdvance;
        }
        // The layout kerns by page-local slots, current first.
        fPen += pText->GetKerning(uSlot, uPrevious);
        uPrevious = uSlot;
        const XVector2f at = {fPen + bearing.x, y0 + bearing.y};
        const uint32_t uFront = bTwoLayer ? n + i : i;
        if (bTwoLayer)
        {
            pFrames[i] = uCode;
            pPositions[i] = {at.x + pText->GetShadowX(), pText->GetShadowY() + at.y, 0.0f};
            pSizes[i] = size;
        }
        pFrames[uFront] = uCode;
        pPositions[uFront] = {at.x, at.y, 0.0f};
        pSizes[uFront] = size;
        m_GlyphPositions[i] = at;
        m_GlyphSizes[i] = size;
        fPen += fAdvance;
    }

    // The pen ends at the width of the line, which was laid out from x = 0. A width of 6 moves a
    // centred text by -3 and a right-aligned one by -6.
    float fShift = 0.0f;
    if ((m_uAlignment & 0xC) == 0)
        fShift = -fPen / 2;
    else if ((m_uAlignment & 0xC) == kTextAlign_Right)
        fShift = -fPen;
    if (fShift != 0.0f)
    {
        for (uint32_t i = 0; i < s; ++i)
            pPositions[i].x += fShift;
        // The stored positions must move with the sprites, or GetGlyphBounds and Scroll would work
        // from the unaligned line.
        for (XVector2f& v : m_GlyphPositions)
            v.x += fShift;
    }
    // Gradient counting starts at the first front glyph, so it has to follow each change of
    // length.
    pSet->m_uFirstGradientCharacter = bTwoLayer ? n : 0;
    MarkChanged(pSet);
    return S_OK;
}

// Adds a run behind the glyphs already present, with the scale worked into the sprites and the pen
// left where the next run can continue. These glyphs get no entry in m_GlyphPositions, so
// GetGlyphBounds refuses them and Scroll returns -1. A later UpdateLayout would lay all of m_Text
// out again as one unscaled line.
HRESULT XTextInstance::AppendGlyphs(const char* pText, const char* pEnd, float* pPen, const float* pScale,
                                    XColor4ub colour)
{
    XMultiPageSpriteSet* pSet = m_pMultiPageSpriteSet;
    if (!pText || !pPen || !pScale || !pSet || !m_pFont)
        return E_FAIL;
    const XTextDescriptor* pDescriptor = TextDescriptor();
    const uint32_t uFirst = static_cast<uint32_t>(m_Text.size());
    for (const char* p = pText; (pEnd ? p < pEnd : true) && *p != 0;)
    {
        uint32_t nBytes = 0;
        const char16_t c = QorUTF8Decode(p, &nBytes);
        // Stepping at least one byte keeps the loop moving when the decoder reports no length.
        p += nBytes ? nBytes : 1;
        uint16_t uCode = 0;
        if (pDescriptor->GlyphCodeOf(pDescriptor->FindGlyphIndex(c), &uCode))
            m_Text.push_back(uCode);
    }
    const uint32_t n = static_cast<uint32_t>(m_Text.size());
    uint16_t* pFrames = Writable<uint16_t>(pSet, &XMultiPageSpriteSet::m_FrameNumber, n);
    XCoord3f* pPositions = Writable<XCoord3f>(pSet, &XMultiPageSpriteSet::m_Position, n);
    XVector2f* pSizes = Writable<XVector2f>(pSet, &XMultiPageSpriteSet::m_Size, n);
    XColor4ub* pColours = Writable<XColor4ub>(pSet, &XMultiPageSpriteSet::m_Color, n);
    if (!pFrames || !pPositions || !pSizes || !pColours)
        return E_FAIL;
    const XVector2f design = m_pFont->m_DesignScale;
    // Kerning starts afresh with each run; the last glyph of the previous run is not consulted.
    uint16_t uPrevious = 0;
    for (uint32_t i = uFirst; i < n; ++i)
    {
        const uint16_t uCode = m_Text[i];
        XGlyphMetrics m;
        const bool bKnown = GrmGetGlyphMetrics(m_pFont, uCode, &m);
        pPen[0] += pDescriptor->GetKerning(uPrevious, uCode) * pScale[0];
        pFrames[i] = uCode;
        pColours[i] = colour;
        if (!bKnown)
        {
            // An unknown code keeps an empty sprite, so sprite indices stay equal to indices into
            // m_Text. The pen does not advance, and the glyph before it stays the kerning partner.
            pPositions[i] = {pPen[0], pPen[1], pPen[2]};
            pSizes[i] = {0.0f, 0.0f};
            continue;
        }
        // With pen x at 10, x scale 2, bearing 0.25 and advance 0.5, the sprite is centred at 10.5
        // and the pen moves on to 11.
        pPositions[i] = {pScale[0] * m.pBearing->x + pPen[0], m.pBearing->y * pScale[1] + pPen[1], pPen[2]};
        pSizes[i] = {m.pSize->x * design.x * pScale[0], m.pSize->y * design.y * pScale[1]};
        pPen[0] += m.fAdvance * pScale[0];
        uPrevious = uCode;
    }
    MarkChanged(pSet);
    return S_OK;
}

HRESULT XTextInstance::SetAlignment(uint32_t uAlignment)
{
    // Bits 0 and 1 hold the vertical alignment and bits 2 and 3 the horizontal one; zero means
    // centred in both.
    if (uAlignment == m_uAlignment)
        return S_OK;
    m_uAlignment = uAlignment;
    return UpdateLayout();
}

HRESULT XTextInstance::SetBackLayerEnabled(bool bOn)
{
    if (bOn == IsBackLayerEnabled())
        return S_OK;
    m_uTextFlags = static_cast<uint8_t>(bOn ? (m_uTextFlags | kTwoLayer) : (m_uTextFlags & ~kTwoLayer));
    return UpdateLayout();
}

// ---------------------------------------------------------------------------
// Colours

XColor4ub* XTextInstance::GetColours(uint32_t* pnCount)
{
    if (!QOR_CHECK(m_pMultiPageSpriteSet != nullptr, "m_pMultiPageSpriteSet != 0"))
        return nullptr;
    const uint32_t n = static_cast<uint32_t>(m_Text.size());
    if (pnCount)
        *pnCount = n;
    const bool bTwoLayer = IsBackLayerEnabled();
    uint32_t nOld = 0;
    const uint32_t nNew = bTwoLayer ? 2 * n : n;
    XColor4ub* pColours = QorMFGetWritableData<XColor4ub>(m_pMultiPageSpriteSet, &XMultiPageSpriteSet::m_Color,
                                                          &nOld, nNew);
    if (!pColours)
        return nullptr;
    // Entries the array gains take the colour it held for every glyph (or
    // the foreground colour) rather than whatever the memory held.
    const XColor4ub fill = nOld > 0 ? pColours[0] : TextDescriptor()->GetForegroundColour();
    for (uint32_t i = nOld; i < nNew; ++i)
        pColours[i] = fill;
    MarkChanged(m_pMultiPageSpriteSet);
    return bTwoLayer ? pColours + n : pColours;
}

XColor4ub* XTextInstance::GetBackLayerColours(uint32_t* pnCount)
{
    if (!QOR_CHECK(m_pMultiPageSpriteSet != nullptr, "m_pMultiPageSpriteSet != 0"))
        return nullptr;
    if (pnCount)
        *pnCount = static_cast<uint32_t>(m_Text.size());
    if (!IsBackLayerEnabled())
        return nullptr;
    XColor4ub* pFront = GetColours(nullptr);
    // The back layer lies directly before the front one, so stepping back by the glyph count
    // reaches entry 0.
    return pFront ? pFront - m_Text.size() : nullptr;
}

HRESULT XTextInstance::SetColour(XColor4ub colour)
{
    if (!QOR_CHECK(m_pMultiPageSpriteSet != nullptr, "m_pMultiPageSpriteSet != 0"))
        return E_FAIL;
    // With two layers, a single shared colour would reach the shadow too, so only the front half
    // is written, glyph by glyph.
    if (IsBackLayerEnabled())
    {
        uint32_t n = 0;
        XColor4ub* p = GetColours(&n);
        for (uint32_t i = 0; p && i < n; ++i)
            p[i] = colour;
        return S_OK;
    }
    // Shrinking the array to one entry makes that colour count for all glyphs and discards earlier
    // per-glyph colours.
    if (XColor4ub* p = Writable<XColor4ub>(m_pMultiPageSpriteSet, &XMultiPageSpriteSet::m_Color, 1))
        *p = colour;
    MarkChanged(m_pMultiPageSpriteSet);
    return S_OK;
}

HRESULT XTextInstance::SetBackLayerColour(XColor4ub colour)
{
    if (!QOR_CHECK(m_pMultiPageSpriteSet != nullptr, "m_pMultiPageSpriteSet != 0") || !IsBackLayerEnabled())
        return E_FAIL;
    uint32_t n = 0;
    XColor4ub* p = GetBackLayerColours(&n);
    for (uint32_t i = 0; p && i < n; ++i)
        p[i] = colour;
    return S_OK;
}

HRESULT XTextInstance::SetGradient(const XColor4ub* pTop, const XColor4ub* pBottom)
{
    XMultiPageSpriteSet* pSet = m_pMultiPageSpriteSet;
    if (!pSet)
        return E_FAIL;
    // A null pointer switches off that end of the gradient but leaves its stored colour untouched.
    pSet->m_eGradientSettings = pTop ? (pBottom ? kGradientBoth : kGradientTop) : (pBottom ? kGradientBottom : kGradientNone);
    if (pTop)
        pSet->m_TopColor = *pTop;
    if (pBottom)
        pSet->m_BottomColor = *pBottom;
    // The gradient spares the back layer.
    pSet->m_uFirstGradientCharacter = IsBackLayerEnabled() ? static_cast<uint32_t>(m_Text.size()) : 0;
    MarkChanged(pSet);
    return S_OK;
}

// ---------------------------------------------------------------------------
// Measuring

uint16_t XTextInstance::GetGlyphCode(uint32_t uCharacterIndex) const
{
    if (!QOR_CHECK(uCharacterIndex < m_Text.size(), "uCharacterIndex < m_Text.size()"))
        return 0;
    return m_Text[uCharacterIndex];
}

uint8_t XTextInstance::GetByteCharacter(uint32_t uCharacterIndex) const
{
    if (!QOR_CHECK(uCharacterIndex < m_Text.size(), "uCharacterIndex < m_Text.size()") || !m_pFont)
        return 0;
    const uint32_t uNumChars = m_pFont->m_AsciiMap.GetCount();
    QOR_CHECK(uNumChars == 256, "uNumChars == 256");
    const uint16_t* pMap = m_pFont->m_AsciiMap.Elements<uint16_t>();
    // Searches the byte map backwards, from code to byte. When several bytes share a code the
    // lowest wins, and 0 is also the answer when none matches.
    for (uint32_t i = 0; i < uNumChars && i < 256; ++i)
        if (pMap[i] == m_Text[uCharacterIndex])
            return static_cast<uint8_t>(i);
    return 0;
}

uint16_t XTextInstance::GetCharacterMapEntry(uint32_t uCharacterIndex) const
{
    if (!QOR_CHECK(uCharacterIndex < m_Text.size(), "uCharacterIndex < m_Text.size()") || !m_pDescriptor)
        return 0;
    return TextDescriptor()->GetCharacterMapEntry(m_Text[uCharacterIndex]);
}

float XTextInstance::GetTextWidth() const
{
    if (m_Text.empty() || !m_pDescriptor)
        return 0.0f;
    // The result is in font units and leaves out m_Scale, unlike that of GetRunWidth.
    return TextDescriptor()->GetGlyphCodesWidth(m_Text.data(), m_Text.data() + m_Text.size());
}

float XTextInstance::GetRunWidth(uint32_t uFirst, uint32_t uCount) const
{
    const float fReference = m_pDescriptor ? TextDescriptor()->GetReferenceHeight() : 0.0f;
    // Without a reference height there is no width to scale to.
    if (uFirst >= m_Text.size() || fReference == 0.0f)
        return 0.0f;
    const uint32_t uNumCharacterPages = m_pFont ? m_pFont->m_FontPages.GetCount() : 0;
    float fSum = 0.0f;
    // Testing i - uFirst rather than uFirst + uCount cannot overflow, so a huge count simply means
    // up to the end of the text.
    for (uint32_t i = uFirst; i < m_Text.size() && i - uFirst < uCount; ++i)
    {
        const uint16_t uCode = m_Text[i];
        QOR_CHECK((uCode & 0xf000) == 0, "(*it & 0xf000) == 0");
        QOR_CHECK(XPsMultiTexFont::PageOf(uCode) < uNumCharacterPages, "uFontPage < uNumCharacterPages");
        XGlyphMetrics m;
        if (GrmGetGlyphMetrics(m_pFont, uCode, &m))
            fSum += m.pSize->x;
    }
    // Half widths over a half height give the same ratio as full ones. Two glyphs of half width
    // 0.25, a reference of 0.5 and an x scale of 2 give 2.
    return m_Scale.x * fSum / fReference;
}

float XTextInstance::GetTextHeight() const
{
    const XPsMultiTexFontPage* pPage = m_pFont ? m_pFont->GetPage(0) : nullptr;
    QOR_CHECK(m_pFont && m_pFont->m_FontPages.GetCount() > 0, "uNumPages > 0");
    QOR_CHECK(pPage && pPage->m_GlyphSizes.GetCount() > 0, "uCharCount > 0");
    // The layout's line box is one unit high, so the y scale is itself the height. The font checks
    // above only report.
    return m_Scale.y;
}

uint32_t XTextInstance::GetCharacterIndexAt(float fDistance) const
{
    const XMultiPageSpriteSet* pSet = m_pMultiPageSpriteSet;
    if (!pSet)
        return 0;
    const uint32_t n = pSet->m_Position.GetCount();
    // No sprites, or no x scale to measure the distance by.
    if (n == 0 || m_Scale.x == 0.0f)
        return 0;
    const XCoord3f* pPositions = pSet->m_Position.Elements<XCoord3f>();
    const float fHalf = pSet->m_Size.GetCount() > 0 ? pSet->m_Size.Elements<XVector2f>()[0].x : 0.0f;
    const float d = fDistance / m_Scale.x;
    const float fLeft = pPositions[0].x - fHalf;
    // The first sprite's width stands for every sprite.
    for (uint32_t i = 0; i < n; ++i)
        if (pPositions[i].x + fHalf - fLeft > d)
            return i;
    return n;
}

// Answers from the stored layout, after alignment but before m_Scale, and is not affected by
// Scroll. The size is a pair of half extents and the position is the sprite's centre. Either
// pointer may be null.
HRESULT XTextInstance::GetGlyphBounds(uint32_t uIndex, XVector2f* pPosition, XVector2f* pSize) const
{
    if (uIndex >= m_GlyphPositions.size() || uIndex >= m_GlyphSizes.size())
        return E_FAIL;
    if (pPosition)
        *pPosition = m_GlyphPositions[uIndex];
    if (pSize)
        *pSize = m_GlyphSizes[uIndex];
    return S_OK;
}

HRESULT XTextInstance::GetGlyphPlacement(uint32_t uIndex, float* pfX, float* pfY, float* pfWidth,
                                         float* pfHeight) const
{
    XVector2f position, size;
    const HRESULT hr = GetGlyphBounds(uIndex, &position, &size);
    // On a bad index none of the four outputs is written.
    if (XFAILED(hr))
        return hr;
    if (pfX)
        *pfX = position.x;
    if (pfY)
        *pfY = position.y;
    if (pfWidth)
        *pfWidth = size.x;
    if (pfHeight)
        *pfHeight = size.y;
    return S_OK;
}

// ---------------------------------------------------------------------------
// Scrolling

void XTextInstance::ScrollWindow(float w, float* pfLeft, float* pfRight, float* pfShift) const
{
    switch (m_uAlignment & 0xC)
    {
    case 0:
        *pfLeft = -w / 2;
        *pfRight = w / 2;
        *pfShift = 0.0f;
        break;
    case kTextAlign_Left:
        *pfLeft = 0.0f;
        *pfRight = w;
        *pfShift = -w / 4;
        break;
    default: // right, and 12 which lays out as left but scrolls as right
        *pfLeft = -w;
        *pfRight = 0.0f;
        *pfShift = w / 4;
        break;
    }
}

// Draws the text as seen through a window at the given phase and returns the phase for the next
// call, or -1 when there is nothing to scroll. Each call starts from the stored layout, so
// clipping and movement never build up in the sprites.
float XTextInstance::Scroll(float fPhase, float fWindowWidth)
{
    QOR_CHECK(fPhase >= 0.0f, "fOffset >= 0.0f");
    XMultiPageSpriteSet* pSet = m_pMultiPageSpriteSet;
    const uint32_t n = static_cast<uint32_t>(m_Text.size());
    // Without an x scale the window has no width in font units: treated
    // as a text that fits.
    if (n == 0 || !pSet || m_Scale.x == 0.0f || m_GlyphPositions.size() != n || m_GlyphSizes.size() != n)
        return -1.0f;
    const float xs = m_Scale.x;
    const float w = fWindowWidth / xs;
    // Positions are centres and sizes are half extents, so this runs from the first glyph's left
    // edge to the last one's right edge. Centres 1 and 5 with half widths 1 and 0.5 give 5.5.
    const float T = m_GlyphPositions[n - 1].x - m_GlyphPositions[0].x + m_GlyphSizes[0].x + m_GlyphSizes[n - 1].x;
    if (!(w < T))
        return -1.0f;

    const bool bTwoLayer = IsBackLayerEnabled();
    const uint32_t s = bTwoLayer ? 2 * n : n;
    uint8_t* pEnable = Writable<uint8_t>(pSet, &XMultiPageSpriteSet::m_Enable, s);
    XCoord3f* pPositions = Writable<XCoord3f>(pSet, &XMultiPageSpriteSet::m_Position, s);
    XVector2f* pSizes = Writable<XVector2f>(pSet, &XMultiPageSpriteSet::m_Size, s);
    if (!pEnable || !pPositions || !pSizes)
        return -1.0f;
    float L = 0.0f, R = 0.0f, fShift = 0.0f;
    ScrollWindow(w, &L, &R, &fShift);
    // P is the distance after which the text repeats, and glyphs leaving one side are moved by it
    // to the other.
    const float P = T + 2 * xs;

    float fOffset = 0.0f;
    float fNext = 0.0f;
    if (T >= w + 4 * xs)
    {
        // Marquee: stands still while the phase runs to 5, then runs
        // through the window and wraps round.
        fOffset = fShift + (P - w) / 2;
        if (fPhase > 5.0f)
            fOffset -= fPhase - 5.0f;
        fNext = fPhase + 0.05f;
        // Going back by P rather than to 0 skips the pause on later rounds. With P = 20, phase 25
        // becomes 5, where the offset differs by exactly one period, so the wrapped picture runs
        // on without a jump.
        if (fNext >= P + 5.0f)
            fNext -= P;
    }
    else
    {
        // Swing: one full swing back and forth per 2 pi of phase.
        fOffset = fShift + ((P - w) - (1.0f - std::cos(fPhase)) * (P - w)) / 2;
        fNext = fPhase + 0.02f;
        if (fNext >= kTwoPi)
            fNext -= kTwoPi;
    }

    for (uint32_t i = 0; i < n; ++i)
    {
        float x = m_GlyphPositions[i].x + fOffset;
        const float h = m_GlyphSizes[i].x;
        float l = x - h;
        float r = x + h;
        // Only a glyph wholly outside the window is moved, and by one period at most. It may still
        // be outside afterwards, so visibility is decided on the moved edges below.
        if (r < L)
        {
            x += P;
            l += P;
            r += P;
        }
        else if (l > R)
        {
            x -= P;
            l -= P;
            r -= P;
        }
        XVector2f size = m_GlyphSizes[i];
        if (r <= L || l > R)
            pEnable[i] = 0;
        else
        {
            pEnable[i] = 1;
            if (l < L)
            {
                // Cuts the sprite at the window edge by narrowing and recentring it. With L = 0, l
                // = -1 and r = 3, the half width becomes 1.5 and the centre 1.5, covering 0 to 3.
                size.x = (r - L) / 2;
                x = L + size.x;
            }
            else if (r > R)
            {
                size.x = (R - l) / 2;
                x = R - size.x;
            }
        }
        pPositions[i] = {x, m_GlyphPositions[i].y, 0.0f};
        pSizes[i] = size;
    }
    if (bTwoLayer)
    {
        const XTextDescriptor* pText = TextDescriptor();
        for (uint32_t i = 0; i < n; ++i)
        {
            // The front copy has to be taken before the shadow offset is added to entry i, or both
            // layers would be shifted.
            pSizes[n + i] = pSizes[i];
            pPositions[n + i] = pPositions[i];
            pEnable[n + i] = pEnable[i];
            pPositions[i] = {pPositions[i].x + pText->GetShadowX(), pPositions[i].y + pText->GetShadowY(), 0.0f};
        }
    }
    MarkChanged(pSet);
    return fNext;
}

// ---------------------------------------------------------------------------
// Own render states and shape flags

HRESULT XTextInstance::UseOwnFontAttribute(XAttribute* pAttribute)
{
    if (!m_pFont || !m_pShape || !pAttribute)
        return E_FAIL;
    // The copy starts from the instance's current font, so a second call keeps the attribute set
    // by the first: depth test and depth write can be changed one after the other.
    XPsMultiTexFont* pCopy = NewFieldCopy(m_pFont);
    if (!pCopy)
        return E_FAIL;
    // A field copy shares its pages with the original, and the attribute
    // goes into the pages: copy them too, or every instance of the font
    // would change.
    const uint32_t nPages = pCopy->m_FontPages.GetCount();
    for (uint32_t i = 0; i < nPages; ++i)
    {
        XPsMultiTexFontPage* pPage = NewFieldCopy(pCopy->GetPage(i));
        if (!pPage)
            continue;
        QorMFSetRef(pCopy, &XPsMultiTexFont::m_FontPages, pPage, i);
        pPage->Release();
    }
    QorSetFontPagesAttribute(pCopy, pAttribute);
    m_pShape->m_pShader.Set(pCopy);
    m_pShape->SetChanged();
    GrmSetRef(m_pFont, pCopy);
    // The shader slot and m_pFont now hold the copy, so the reference from NewFieldCopy is given
    // up.
    pCopy->Release();
    return S_OK;
}

HRESULT XTextInstance::UseOwnFontDepthTest(bool bOn)
{
    return UseOwnFontAttribute(XTextDescriptor::GetDepthTestAttribute(bOn));
}

HRESULT XTextInstance::UseOwnFontDepthWrite(bool bOn)
{
    return UseOwnFontAttribute(XTextDescriptor::GetDepthWriteAttribute(bOn));
}

HRESULT XTextInstance::SetShapeFlagBits(uint32_t uValue)
{
    if (!m_pShape)
        return E_FAIL;
    // Replaces bits 1 and 2 with the low two bits of the value and keeps the rest: flags 0x9 with
    // value 2 become 0xD.
    m_pShape->m_uFlags = (m_pShape->m_uFlags & ~6u) | ((uValue & 3u) << 1);
    m_pShape->SetChanged();
    return S_OK;
}
