// Text descriptors, their measuring, their shared render states and the
// text instance pool.
#include "xrm/XTextDescriptor.h"

#include <algorithm>
#include <cstring>

#include "xbase/IXObjectInputStream.h"
#include "xbase/IXObjectOutputStream.h"
#include "xbase/Logging.h"
#include "xbase/XLogStream.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XContainerDeclImpl.h"
#include "xctr/XMFImpl.h"
#include "xrm/XSharedRenderStates.h"
#include "xrm/XTextInstance.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Core.h"
#include "xs/XS_PsShaders.h"

// Holds a font with its Unicode map, saves and loads both, and measures text against the font.
// Every measuring method first turns its input into font codes, then adds up widths or finds how
// much fits. UTF-16 and UTF-8 text go through the Unicode map, which Read or BuildUnicodeMap must
// have filled; byte text uses the font's own byte map. The group, shape and font are counted
// references that LoadFrom or Read sets and ReleaseFragment drops together. One instance pool and
// one set of render states serve all text descriptors.
QOR_DEFINE_CONTAINER(XRM_XTEXTDESCRIPTOR, &g_XrmUnit)

namespace
{
XResourcePool<XTextInstance> c_Pool;

// The six render states all text descriptors share, made with the first
// live descriptor and released with the last.
XSharedRenderStates c_States;

void LogRefused(const char* pszWhat)
{
    if (XEventLogStream* pStream = QorGetUnitLogStream(&g_XrmUnit, XUnitContext::kError))
        pStream->Printf("Text descriptor refused: %s\n", pszWhat);
}

uint32_t WideLength(const char16_t* p)
{
    uint32_t n = 0;
    while (p[n] != 0)
        ++n;
    return n;
}
} // namespace

// Splits a code into a page, by PageOf, and a slot, its low byte: code 0x0141 uses slot 0x41, or
// 65. All three arrays must reach the slot, otherwise the result is false and pOut is left
// untouched. The size and bearing are pointers into the page's arrays, so they are good only while
// the font lives and those arrays are not resized.
bool GrmGetGlyphMetrics(const XPsMultiTexFont* pFont, uint16_t uCode, XGlyphMetrics* pOut)
{
    if (!pFont)
        return false;
    const XPsMultiTexFontPage* pPage = pFont->GetPage(XPsMultiTexFont::PageOf(uCode));
    const uint32_t uSlot = uCode & 0xFFu;
    if (!pPage || uSlot >= pPage->m_Advances.GetCount() || uSlot >= pPage->m_GlyphSizes.GetCount() ||
        uSlot >= pPage->m_Bearings.GetCount())
        return false;
    pOut->pSize = &pPage->m_GlyphSizes.Elements<XVector2f>()[uSlot];
    pOut->pBearing = &pPage->m_Bearings.Elements<XVector2f>()[uSlot];
    pOut->fAdvance = pPage->m_Advances.Elements<float>()[uSlot];
    return true;
}

XTextDescriptor::XTextDescriptor()
{
    c_States.Acquire();
}

XTextDescriptor::~XTextDescriptor()
{
    ReleaseFragment();
    c_States.Release();
}

XAttribute* XTextDescriptor::GetDepthTestAttribute(bool bOn)
{
    return c_States.DepthTest(bOn);
}

XAttribute* XTextDescriptor::GetDepthWriteAttribute(bool bOn)
{
    return c_States.DepthWrite(bOn);
}

void XTextDescriptor::ReleaseFragment()
{
    // Runs from Unload, ClearReferences and the destructor, so it can come more than once for one
    // object; after the first time the fields are null.
    GrmSetRef<XPsShape>(m_pShape, nullptr);
    GrmSetRef<XPsMultiTexFont>(m_pMultiTexFont, nullptr);
    GrmSetRef<XGroup>(m_pTextGroup, nullptr);
}

void XTextDescriptor::ClearReferences()
{
    XBaseResourceDescriptor::ClearReferences();
    ReleaseFragment();
}

void XTextDescriptor::VisitReferences(QorReferenceVisit pfnVisit, void* pContext)
{
    XBaseResourceDescriptor::VisitReferences(pfnVisit, pContext);
    // These are the same three references that ReleaseFragment drops. A further counted field has
    // to be added in both places.
    IXUnknown* const apHeld[] = {m_pTextGroup, m_pShape, m_pMultiTexFont};
    for (IXUnknown* p : apHeld)
        if (p)
            pfnVisit(p, false, pContext);
}

void XTextDescriptor::SetTextGroup(XGroup* pGroup)
{
    GrmSetRef(m_pTextGroup, pGroup);
}

HRESULT XTextDescriptor::Write(IXObjectOutputStream* pStream)
{
    if (!QOR_CHECK(pStream != nullptr, "pStream"))
        return E_POINTER;
    // Red goes into the top byte and alpha into the lowest: (0x11, 0x22, 0x33, 0x44) becomes
    // 0x11223344. The unpack step in Read is the exact reverse.
    auto pack = [](XColor4ub c) {
        return (static_cast<uint32_t>(c.r) << 24) | (static_cast<uint32_t>(c.g) << 16) |
               (static_cast<uint32_t>(c.b) << 8) | c.a;
    };
    HRESULT hr = XBaseResourceDescriptor::Write(pStream);
    // Each step runs only while hr is good, so the first failure stops the writing and its code is
    // what the caller gets. The order of the steps must match Read.
    if (XSUCCEEDED(hr))
        hr = pStream->SaveObject(m_pTextGroup, "TextGroup");
    if (XSUCCEEDED(hr))
        hr = pStream->SaveObject(m_pShape, "TextShape");
    if (XSUCCEEDED(hr))
        hr = pStream->SaveObject(m_pMultiTexFont, "TextFont");
    // The count goes ahead of the records, because Read needs it to check the remaining data and
    // size the map.
    if (XSUCCEEDED(hr))
        hr = pStream->WriteUint32(static_cast<uint32_t>(m_UnicodeMap.size()), "NumChars", false);
    if (XSUCCEEDED(hr))
        hr = pStream->WriteInt8(-1, "SceneIndex", false);
    if (XSUCCEEDED(hr))
        hr = pStream->WriteUint16(m_uFlags, "Flags", false);
    if (XSUCCEEDED(hr))
        hr = pStream->WriteFloat32(m_fShadowX, "ShadowX", false);
    if (XSUCCEEDED(hr))
        hr = pStream->WriteFloat32(m_fShadowY, "ShadowY", false);
    if (XSUCCEEDED(hr))
        hr = pStream->WriteUint32(pack(m_Foreground), "ForegroundColour", false);
    if (XSUCCEEDED(hr))
        hr = pStream->WriteUint32(pack(m_Background), "BackgroundColour", false);
    // Records go out in map order, so a sorted map comes back sorted.
    for (const XUnicodeMapRecord& r : m_UnicodeMap)
    {
        if (XSUCCEEDED(hr))
            hr = pStream->WriteUint16(r.uGlyphIndex, "Index", false);
        if (XSUCCEEDED(hr))
            hr = pStream->WriteUint16(r.uMappedValue, "MappedVal", false);
        if (XSUCCEEDED(hr))
            hr = pStream->WriteUint16(r.uUnicode, "Unicode", false);
    }
    return hr;
}

HRESULT XTextDescriptor::Read(IXObjectInputStream* pStream)
{
    HRESULT hr = XBaseResourceDescriptor::Read(pStream);
    if (XFAILED(hr))
        return hr;
    // Each reference is kept only when it is of the expected class.
    auto readRef = [&](auto*& rField, const char* pszName) {
        using T = std::remove_pointer_t<std::remove_reference_t<decltype(rField)>>;
        // Stays null when an earlier step has failed, in which case the field is cleared as well.
        IXSerializable* p = nullptr;
        if (XSUCCEEDED(hr))
            hr = pStream->ReadObject(&p, pszName);
        GrmSetRef<T>(rField, QorCast<T>(p));
        // The field has taken its own reference, so the one from ReadObject is given back, also
        // when the object was of the wrong class.
        if (p)
            p->Release();
    };
    readRef(m_pTextGroup, "TextGroup");
    readRef(m_pShape, "TextShape");
    readRef(m_pMultiTexFont, "TextFont");
    uint32_t uNumChars = 0;
    int8_t nSceneIndex = -1;
    uint32_t auColours[2] = {};
    if (XSUCCEEDED(hr))
        hr = pStream->ReadUint32(&uNumChars, "NumChars");
    // Read to step over it in the stream; the value is not used.
    if (XSUCCEEDED(hr))
        hr = pStream->ReadInt8(&nSceneIndex, "SceneIndex");
    if (XSUCCEEDED(hr))
        hr = pStream->ReadUint16(&m_uFlags, "Flags");
    if (XSUCCEEDED(hr))
        hr = pStream->ReadFloat32(&m_fShadowX, "ShadowX");
    if (XSUCCEEDED(hr))
        hr = pStream->ReadFloat32(&m_fShadowY, "ShadowY");
    if (XSUCCEEDED(hr))
        hr = pStream->ReadUint32(&auColours[0], "ForegroundColour");
    if (XSUCCEEDED(hr))
        hr = pStream->ReadUint32(&auColours[1], "BackgroundColour");
    if (XFAILED(hr))
        return hr;
    auto unpack = [](uint32_t u) {
        return XColor4ub{static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
                         static_cast<uint8_t>(u)};
    };
    m_Foreground = unpack(auColours[0]);
    m_Background = unpack(auColours[1]);
    // The count comes from the file: the records must be there before the
    // map is allocated (three 16-bit values each).
    m_UnicodeMap.clear();
    // A count of 1000 needs 6000 bytes. On refusal the map stays empty, since it was cleared just
    // before.
    if (!QorInputCanHold(pStream, uNumChars, 3 * sizeof(uint16_t)))
    {
        LogRefused("\"NumChars\" exceeds the data");
        return E_FAIL;
    }
    m_UnicodeMap.resize(uNumChars);
    // Records are taken in the order of the file. FindGlyphIndex needs them ascending by uUnicode,
    // the order BuildUnicodeMap makes.
    for (XUnicodeMapRecord& r : m_UnicodeMap)
    {
        if (XSUCCEEDED(hr))
            hr = pStream->ReadUint16(&r.uGlyphIndex, "Index");
        if (XSUCCEEDED(hr))
            hr = pStream->ReadUint16(&r.uMappedValue, "MappedVal");
        if (XSUCCEEDED(hr))
            hr = pStream->ReadUint16(&r.uUnicode, "Unicode");
    }
    // A map read in part is dropped whole, because the binary search needs every record to be in
    // order.
    if (XFAILED(hr))
        m_UnicodeMap.clear();
    return hr;
}

HRESULT XTextDescriptor::LoadFrom(IXBaseResourceDescriptor* pOriginal)
{
    if (!QOR_CHECK(pOriginal && GetStaticType() == pOriginal->GetType(),
                   "RequiredDescriptor::GetStaticType() == pOriginalDescriptor->GetType()"))
        return E_FAIL;
    SetLoaded(true);
    // Of the original only the flags carry over; shadow offsets, colours and the Unicode map stay
    // as this descriptor has them.
    m_uFlags = static_cast<XTextDescriptor*>(pOriginal)->m_uFlags;
    const uint32_t uNumChildren = m_pTextGroup ? m_pTextGroup->GetChildCount() : 0;
    QOR_CHECK(uNumChildren == 1, "uNumChildren == 1");
    // The check above only reports: with two children the first is used, with none the shape and
    // the font are both cleared.
    XPsShape* pShape = uNumChildren > 0 ? QorCast<XPsShape>(m_pTextGroup->GetChild(0)) : nullptr;
    GrmSetRef(m_pShape, pShape);
    GrmSetRef(m_pMultiTexFont, pShape ? QorCast<XPsMultiTexFont>(pShape->m_pShader.Get()) : nullptr);
    return S_OK;
}

HRESULT XTextDescriptor::Load()
{
    if (!QOR_CHECK(!IsLoaded(), "false"))
        return E_FAIL;
    SetLoaded(true);
    return S_OK;
}

HRESULT XTextDescriptor::PostLoad()
{
    return QOR_CHECK(IsLoaded(), "false") ? S_OK : E_FAIL;
}

HRESULT XTextDescriptor::Unload()
{
    // Reports an unload without a load but carries on, so the references are dropped in any case.
    QOR_CHECK(IsLoaded(), "m_bLoaded");
    SetLoaded(false);
    ReleaseFragment();
    return S_OK;
}

// ---------------------------------------------------------------------------
// Measuring

float XTextDescriptor::GetKerning(uint16_t uFirst, uint16_t uSecond) const
{
    if (!m_pMultiTexFont)
        return 0.0f;
    // The table is a flat run of triples: first code, second code, amount. The division leaves out
    // an incomplete triple at the end.
    const uint32_t n = m_pMultiTexFont->m_Kerning.GetCount() / 3;
    const uint16_t* p = m_pMultiTexFont->m_Kerning.Elements<uint16_t>();
    // The amount is a signed 16-bit number in 1/256 units: 0xFF80 is -128 and gives -0.5. The
    // first matching pair wins, and a pair that is not listed gives 0.
    for (uint32_t i = 0; i < n; ++i, p += 3)
        if (p[0] == uFirst && p[1] == uSecond)
            return static_cast<float>(static_cast<int16_t>(p[2])) * (1.0f / 256.0f);
    return 0.0f;
}

uint16_t XTextDescriptor::FindGlyphIndex(char16_t c) const
{
    auto find = [this](uint16_t uCode, uint16_t* pIndex) {
        // Needs the map ascending by uUnicode. Among records with the same character it finds the
        // first.
        auto it = std::lower_bound(m_UnicodeMap.begin(), m_UnicodeMap.end(), uCode,
                                   [](const XUnicodeMapRecord& r, uint16_t u) { return r.uUnicode < u; });
        if (it == m_UnicodeMap.end() || it->uUnicode != uCode)
            return false;
        *pIndex = it->uGlyphIndex;
        return true;
    };
    uint16_t uIndex = 0;
    // A character without a record is drawn as a space (32), and as glyph 0 when the space has no
    // record either.
    if (find(static_cast<uint16_t>(c), &uIndex) || find(32, &uIndex))
        return uIndex;
    return 0;
}

bool XTextDescriptor::GlyphCodeOf(uint32_t uGlyphIndex, uint16_t* pCode) const
{
    // With no font or an empty character map the result is false and *pCode is left as it was.
    const uint32_t n = m_pMultiTexFont ? m_pMultiTexFont->m_CharacterMap.GetCount() : 0;
    if (n == 0)
        return false;
    // A map record may name an index past a shorter font: draw glyph 0.
    *pCode = m_pMultiTexFont->m_CharacterMap.Elements<uint16_t>()[uGlyphIndex < n ? uGlyphIndex : 0];
    return true;
}

bool XTextDescriptor::WideCode(char16_t c, uint16_t* pCode) const
{
    // A character the map lacks still gets a code, through the space or glyph 0. False therefore
    // means that the font has no character map, not that the character is unknown.
    return GlyphCodeOf(FindGlyphIndex(c), pCode);
}

// Adds each glyph's advance and its kerning with the glyph before it, in the font's own units
// without scaling. Advances 10 and 12 with a kerning of -0.5 give 21.5. The first glyph is looked
// up as a pair with code 0.
float XTextDescriptor::GetGlyphCodesWidth(const uint16_t* pFirst, const uint16_t* pEnd) const
{
    float fWidth = 0.0f;
    uint16_t uPrevious = 0;
    for (const uint16_t* p = pFirst; p < pEnd; ++p)
    {
        XGlyphMetrics m;
        // A skipped code does not become uPrevious either, so the glyphs on both sides of it are
        // kerned as neighbours.
        if (!GrmGetGlyphMetrics(m_pMultiTexFont, *p, &m))
            continue; // a code outside the font adds nothing
        fWidth += GetKerning(uPrevious, *p) + m.fAdvance;
        uPrevious = *p;
    }
    return fWidth;
}

float XTextDescriptor::GetByteTextWidth(const char* pText, const char* pEnd)
{
    if (!pText || !m_pMultiTexFont)
        return 0.0f;
    // Bytes are read as unsigned: where char is signed, 0xE9 would otherwise be a negative index.
    // A null pEnd means that the text is zero-terminated.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(pText);
    const uint8_t* pStop = pEnd ? reinterpret_cast<const uint8_t*>(pEnd) : p + std::strlen(pText);
    const uint32_t nMap = m_pMultiTexFont->m_AsciiMap.GetCount();
    const uint16_t* pMap = m_pMultiTexFont->m_AsciiMap.Elements<uint16_t>();
    std::vector<uint16_t> codes;
    // Bytes beyond the end of the byte map are left out, and so add no width.
    for (; p < pStop; ++p)
        if (*p < nMap)
            codes.push_back(pMap[*p]);
    return GetGlyphCodesWidth(codes.data(), codes.data() + codes.size());
}

float XTextDescriptor::GetWideTextWidth(const char16_t* pText, const char16_t* pEnd) const
{
    if (!pText)
        return 0.0f;
    const char16_t* pStop = pEnd ? pEnd : pText + WideLength(pText);
    std::vector<uint16_t> codes;
    for (const char16_t* p = pText; p < pStop; ++p)
    {
        uint16_t uCode = 0;
        if (WideCode(*p, &uCode))
            codes.push_back(uCode);
    }
    return GetGlyphCodesWidth(codes.data(), codes.data() + codes.size());
}

float XTextDescriptor::GetUTF8TextWidth(const char* pText, const char* pEnd)
{
    if (!pText)
        return 0.0f;
    std::vector<uint16_t> codes;
    // Stops at pEnd or at a zero byte, whichever comes first. pEnd is compared before the byte is
    // read, so the byte at pEnd is not touched.
    for (const char* p = pText; (pEnd ? p < pEnd : true) && *p != 0;)
    {
        uint32_t nBytes = 0;
        const char16_t c = QorUTF8Decode(p, &nBytes);
        // A decoder result of 0 bytes still moves on by one, otherwise the loop would never end.
        p += nBytes ? nBytes : 1;
        uint16_t uCode = 0;
        if (WideCode(c, &uCode))
            codes.push_back(uCode);
    }
    return GetGlyphCodesWidth(codes.data(), codes.data() + codes.size());
}

// The height of slot 0 on page 0 stands for the whole font. It is 0 when there is no font, no page
// 0 or no glyph size, and FitRun depends on that.
float XTextDescriptor::GetReferenceHeight() const
{
    const XPsMultiTexFontPage* pPage = m_pMultiTexFont ? m_pMultiTexFont->GetPage(0) : nullptr;
    if (!pPage || pPage->m_GlyphSizes.GetCount() == 0)
        return 0.0f;
    return pPage->m_GlyphSizes.Elements<XVector2f>()[0].y;
}

// Fitting steps through a zero-terminated text one character a call:
// fnNext(position, code out, units used out) is false at the end and gives
// a code of -1 for a character that counts without width. Page glyph widths
// are scaled to the height through the reference height; a font without
// one (or a zero one) fits nothing rather than dividing by zero.
template <class F> uint32_t XTextDescriptor::FitRun(float fMaxWidth, float fHeight, F fnNext) const
{
    const float fReference = GetReferenceHeight();
    // A height other than 0 also proves that m_pMultiTexFont is set. The lines below and the
    // callback of FitByteText use the font without testing it again.
    if (fReference == 0.0f)
        return 0;
    // A height of 24 over a reference of 32 gives 0.75, so a glyph 20 wide adds 15.
    const float fScale = fHeight / fReference;
    const uint32_t uNumCharacterPages = m_pMultiTexFont->m_FontPages.GetCount();
    float fTotal = 0.0f;
    uint32_t uPosition = 0;
    int32_t nCode = -1;
    uint32_t nUsed = 0;
    while (fnNext(uPosition, &nCode, &nUsed))
    {
        // Codes of -1 and those from 0xF000 up add no width, but their units still count towards
        // the position.
        if (nCode >= 0 && nCode < 0xF000)
        {
            const uint16_t uCode = static_cast<uint16_t>(nCode);
            QOR_CHECK(XPsMultiTexFont::PageOf(uCode) < uNumCharacterPages, "uFontPage < uNumCharacterPages");
            XGlyphMetrics m;
            // Uses the glyph's width, not its advance, and no kerning, so the total can differ
            // from what GetGlyphCodesWidth gives for the same text.
            if (GrmGetGlyphMetrics(m_pMultiTexFont, uCode, &m))
                fTotal += m.pSize->x * fScale;
            // Leaves before the position moves, so the glyph that goes over the limit is not
            // counted. With glyphs 15 wide and a limit of 30 the result is 2: the second reaches
            // 30 exactly and fits, the third makes 45.
            if (fTotal > fMaxWidth)
                break;
        }
        uPosition += nUsed;
    }
    // Counted in the units of the callback: bytes for byte and UTF-8 text, 16-bit units for wide
    // text and glyph indices.
    return uPosition;
}

uint32_t XTextDescriptor::FitGlyphIndices(const char16_t* pIndices, float fMaxWidth, float fHeight) const
{
    if (!pIndices)
        return 0;
    // Index 0 ends the run. Values with the top four bits all set, such as 0xF003, are passed over
    // without width and are not looked up in the font.
    return FitRun(fMaxWidth, fHeight, [&](uint32_t i, int32_t* pnCode, uint32_t* pnUsed) {
        uint16_t uCode = 0;
        *pnUsed = 1;
        *pnCode = ((pIndices[i] & 0xF000) != 0xF000 && GlyphCodeOf(pIndices[i], &uCode)) ? uCode : -1;
        return pIndices[i] != 0;
    });
}

uint32_t XTextDescriptor::FitWideText(const char16_t* pText, float fMaxWidth, float fHeight) const
{
    if (!pText)
        return 0;
    return FitRun(fMaxWidth, fHeight, [&](uint32_t i, int32_t* pnCode, uint32_t* pnUsed) {
        uint16_t uCode = 0;
        *pnUsed = 1;
        *pnCode = WideCode(pText[i], &uCode) ? uCode : -1;
        // The terminator is looked up too, but returning false makes FitRun drop that code.
        return pText[i] != 0;
    });
}

uint32_t XTextDescriptor::FitByteText(const char* pText, float fMaxWidth, float fHeight)
{
    if (!pText)
        return 0;
    return FitRun(fMaxWidth, fHeight, [&](uint32_t i, int32_t* pnCode, uint32_t* pnUsed) {
        const uint8_t u = static_cast<uint8_t>(pText[i]);
        const uint32_t uNumChars = m_pMultiTexFont->m_AsciiMap.GetCount();
        *pnUsed = 1;
        *pnCode = -1;
        // A byte outside the map is reported and keeps the code -1, so it takes a position but no
        // width.
        if (u != 0 && QOR_CHECK(u < uNumChars, "pCurrentChar[0] < uNumChars"))
            *pnCode = m_pMultiTexFont->m_AsciiMap.Elements<uint16_t>()[u];
        return u != 0;
    });
}

uint32_t XTextDescriptor::FitUTF8Text(const char* pText, float fMaxWidth, float fHeight) const
{
    if (!pText)
        return 0;
    return FitRun(fMaxWidth, fHeight, [&](uint32_t i, int32_t* pnCode, uint32_t* pnUsed) {
        const char16_t c = QorUTF8Decode(pText + i, pnUsed);
        // FitRun moves by this number, so it must not be 0. Since it counts bytes, a text whose
        // one fitting character takes two bytes gives 2, not 1.
        if (*pnUsed == 0)
            *pnUsed = 1;
        uint16_t uCode = 0;
        *pnCode = WideCode(c, &uCode) ? uCode : -1;
        return pText[i] != 0;
    });
}

// ---------------------------------------------------------------------------
// Render states, the Unicode map and the broken-marked lookups

HRESULT XTextDescriptor::SetDepthWrite(bool bOn)
{
    QOR_CHECK(m_pShape != nullptr, "m_pShape != 0");
    // Without a font the flag is still recorded and S_OK returned; the shape check above only
    // reports.
    if (m_pMultiTexFont)
        QorSetFontPagesAttribute(m_pMultiTexFont, GetDepthWriteAttribute(bOn));
    m_uFlags = static_cast<uint16_t>(bOn ? (m_uFlags | kTextFlag_DepthWrite) : (m_uFlags & ~kTextFlag_DepthWrite));
    return S_OK;
}

HRESULT XTextDescriptor::SetDepthTest(bool bOn)
{
    QOR_CHECK(m_pShape != nullptr, "m_pShape != 0");
    if (m_pMultiTexFont)
        QorSetFontPagesAttribute(m_pMultiTexFont, GetDepthTestAttribute(bOn));
    m_uFlags = static_cast<uint16_t>(bOn ? (m_uFlags | kTextFlag_DepthTest) : (m_uFlags & ~kTextFlag_DepthTest));
    return S_OK;
}

HRESULT XTextDescriptor::SetAdditiveBlend(bool bOn)
{
    // Unlike the two depth setters, this leaves the flag unchanged when there is no font, though
    // it also returns S_OK.
    if (!QOR_CHECK(m_pMultiTexFont != nullptr, "m_pMultiTexFont != 0"))
        return S_OK;
    QorSetFontPagesAttribute(m_pMultiTexFont, c_States.Blend(bOn));
    m_uFlags =
        static_cast<uint16_t>(bOn ? (m_uFlags | kTextFlag_AdditiveBlend) : (m_uFlags & ~kTextFlag_AdditiveBlend));
    return S_OK;
}

HRESULT XTextDescriptor::SetPolygonOffset(float fOffset, float fSlopeScale)
{
    XPolygonOffset* pOffset = QorCreateHeld<XPolygonOffset>();
    if (!pOffset || !m_pMultiTexFont)
    {
        // QorCreateHeld gave a reference, so it has to be released on this path as well as on the
        // normal one.
        if (pOffset)
            pOffset->Release();
        return E_FAIL;
    }
    pOffset->m_fZOffset = fOffset;
    pOffset->m_fZSlopeScale = fSlopeScale;
    const bool bReplaced = QorSetFontPagesAttribute(m_pMultiTexFont, pOffset);
    pOffset->Release();
    // S_FALSE is a success code: a caller that tests only for failure will not notice that no
    // attribute was replaced.
    return bReplaced ? S_OK : S_FALSE;
}

HRESULT XTextDescriptor::BuildUnicodeMap()
{
    QOR_CHECK(IsLoaded(), "m_bLoaded");
    // Emptied before the font is tested, so a descriptor without a font ends with an empty map and
    // not an old one.
    m_UnicodeMap.clear();
    if (!QOR_CHECK(m_pMultiTexFont != nullptr, "m_pMultiTexFont"))
        return S_OK;
    // Glyph index 0 is the fallback glyph and gets no record; an empty
    // character map gives an empty map.
    const uint32_t n = m_pMultiTexFont->m_CharacterMap.GetCount();
    const uint16_t* pCodes = m_pMultiTexFont->m_CharacterMap.Elements<uint16_t>();
    const uint32_t uPageCount = m_pMultiTexFont->m_FontPages.GetCount();
    // Turns the font's table round: from glyph index to code, from code to page and slot, and from
    // there to the Unicode value in the page's own map. A code whose page or slot does not exist
    // is reported and skipped, and the rest still get records.
    for (uint32_t i = 1; i < n; ++i)
    {
        const uint16_t uCode = pCodes[i];
        const uint32_t uPage = XPsMultiTexFont::PageOf(uCode);
        const uint32_t uImage = uCode & 0xFFu;
        if (!QOR_CHECK(uPage < uPageCount, "uPage < uPageCount"))
            continue;
        const XPsMultiTexFontPage* pPage = m_pMultiTexFont->GetPage(uPage);
        const uint32_t uNumImages = pPage ? pPage->m_CharacterMap.GetCount() : 0;
        if (!QOR_CHECK(uImage < uNumImages, "uImage < uNumImages"))
            continue;
        // If entry 5 holds code 0x0141 and slot 65 of its page holds 0x0042, the record ties
        // character 0x0042 to code 0x0141 and glyph index 5.
        m_UnicodeMap.push_back({pPage->m_CharacterMap.Elements<uint16_t>()[uImage], uCode, static_cast<uint16_t>(i)});
    }
    // FindGlyphIndex searches by halves and needs this order. The sort is stable, so when two
    // glyphs share a character the one with the lower index stays first and is the one found.
    std::stable_sort(m_UnicodeMap.begin(), m_UnicodeMap.end(),
                     [](const XUnicodeMapRecord& a, const XUnicodeMapRecord& b) { return a.uUnicode < b.uUnicode; });
    return S_OK;
}

uint8_t XTextDescriptor::FindByteForGlyph(uint16_t uCode) const
{
    QOR_CHECK(!"BROKEN FUNCTION, DO NOT CALL", "!\"BROKEN FUNCTION, DO NOT CALL\"");
    if (!QOR_CHECK(m_pMultiTexFont != nullptr, "m_pMultiTexFont != 0"))
        return 0;
    // The result is one byte, so no more than 256 entries are searched. The lowest match wins, and
    // 0 can mean entry 0 as well as no match.
    const uint32_t n = std::min<uint32_t>(m_pMultiTexFont->m_AsciiMap.GetCount(), 256);
    const uint16_t* pMap = m_pMultiTexFont->m_AsciiMap.Elements<uint16_t>();
    for (uint32_t i = 0; i < n; ++i)
        if (pMap[i] == uCode)
            return static_cast<uint8_t>(i);
    return 0;
}

uint16_t XTextDescriptor::GetCharacterMapEntry(uint32_t uIndex) const
{
    QOR_CHECK(!"BROKEN FUNCTION, DO NOT CALL", "!\"BROKEN FUNCTION, DO NOT CALL\"");
    // A missing font counts as zero entries, so the range check below refuses every index and the
    // font is not touched.
    const uint32_t uNumChars = m_pMultiTexFont ? m_pMultiTexFont->m_CharacterMap.GetCount() : 0;
    if (!QOR_CHECK(uIndex < uNumChars, "uIndex < uNumChars"))
        return 0;
    return m_pMultiTexFont->m_CharacterMap.Elements<uint16_t>()[uIndex];
}

// ---------------------------------------------------------------------------
// The instance pool

HRESULT XTextDescriptor::CreateInstance(IXResourceInstance** ppInstance, const char* pszLayers, bool bRealTime)
{
    // All text descriptors draw from this one pool, so this is passed to say which of them the
    // instance is for.
    return GrmCreateFromPool(c_Pool, this, ppInstance, pszLayers, bRealTime);
}

HRESULT XTextDescriptor::ReleaseInstance(IXResourceInstance* pInstance)
{
    return GrmReleaseToPool(c_Pool, this, pInstance);
}

int32_t XTextDescriptor::FindFirstInstance()
{
    return c_Pool.FindUsed(0, this);
}

IXResourceInstance* XTextDescriptor::NextInstance(int32_t* pnPosition)
{
    return c_Pool.Next(pnPosition, this);
}

HRESULT XTextDescriptor::SetMaxInstances(uint32_t uCount)
{
    // The limit is for all text descriptors together, not for each font.
    return c_Pool.SetMaxInstances(uCount);
}

uint16_t XTextDescriptor::GetMaxInstances()
{
    return c_Pool.GetCapacity();
}

uint16_t XTextDescriptor::GetNumFreeInstances()
{
    return c_Pool.GetNumFree();
}

uint16_t XTextDescriptor::GetNumAllocatedInstances()
{
    return c_Pool.GetNumAllocated();
}

void XTextDescriptor::CountInstancesPerResource(IXBaseResourceDescriptor* const* pDescriptors, uint32_t* pCounters,
                                               uint32_t uCount)
{
    c_Pool.CountPerResource(pDescriptors, pCounters, uCount);
}
