// Text resources: a two-page font built in code, written into a bundle and
// loaded by the manager; measuring, fitting, the Unicode map, layout,
// colours, scrolling and the instance pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "XrmTestSupport.h"
#include "support/AssertCatcher.h"
#include "xctr/XMFImpl.h"
#include "xrm/XTextDescriptor.h"
#include "xrm/XTextInstance.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Sprites.h"

namespace
{
template <class T, class C, class M> void SetArray(C* pCtr, M C::*pField, const std::vector<T>& values)
{
    T* p = QorMFGetWritableData<T>(pCtr, pField, nullptr, static_cast<uint32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        p[i] = values[i];
}

struct Glyph
{
    char16_t cUnicode;
    float fHalfWidth, fBearingX, fBearingY, fAdvance;
};

// Page 0: '?' (the fallback), 'A', 'B', ' '; page 1: U+00E9 and U+20AC.
// Every glyph is 0.5 high in page units (the reference height). Kerning:
// (A, B) -0.25 and (slot 2, slot 1) +0.125, so A B kerns in the width
// operations and B after A in the layout, which kerns by (current slot,
// previous slot).
XPsMultiTexFontPage* NewPage(const std::vector<Glyph>& glyphs)
{
    XPsMultiTexFontPage* pPage = QorCreateInstance<XPsMultiTexFontPage>();
    std::vector<uint16_t> map;
    std::vector<XVector2f> sizes, bearings;
    std::vector<float> advances;
    for (const Glyph& g : glyphs)
    {
        map.push_back(g.cUnicode);
        sizes.push_back({g.fHalfWidth, 0.5f});
        bearings.push_back({g.fBearingX, g.fBearingY});
        advances.push_back(g.fAdvance);
    }
    SetArray(pPage, &XPsMultiTexFontPage::m_CharacterMap, map);
    SetArray(pPage, &XPsMultiTexFontPage::m_GlyphSizes, sizes);
    SetArray(pPage, &XPsMultiTexFontPage::m_Bearings, bearings);
    SetArray(pPage, &XPsMultiTexFontPage::m_Advances, advances);
    return pPage;
}

XPsMultiTexFont* NewFont(bool bWithSpace)
{
    XPsMultiTexFont* pFont = QorCreateInstance<XPsMultiTexFont>();
    QorMFAppendRef(pFont, &XPsMultiTexFont::m_FontPages,
                   NewPage({{u'?', 0.2f, 0.2f, 0.0f, 0.5f},
                            {u'A', 0.25f, 0.25f, 0.1f, 0.5f},
                            {u'B', 0.3f, 0.3f, 0.0f, 0.6f},
                            {u' ', 0.1f, 0.15f, 0.0f, 0.3f}}));
    QorMFAppendRef(pFont, &XPsMultiTexFont::m_FontPages,
                   NewPage({{u'\u00E9', 0.25f, 0.25f, 0.0f, 0.5f}, {u'\u20AC', 0.35f, 0.35f, 0.0f, 0.7f}}));
    std::vector<uint16_t> characters = {0x0000, 0x0001, 0x0002, 0x0003, 0x0100, 0x0101};
    if (!bWithSpace)
        characters.erase(characters.begin() + 3);
    SetArray<uint16_t>(pFont, &XPsMultiTexFont::m_CharacterMap, characters);
    std::vector<uint16_t> ascii(256, 0);
    ascii['A'] = 1;
    ascii['B'] = 2;
    ascii[' '] = 3;
    ascii[0xE9] = 0x100;
    SetArray(pFont, &XPsMultiTexFont::m_AsciiMap, ascii);
    SetArray<uint16_t>(pFont, &XPsMultiTexFont::m_Kerning, {1, 2, static_cast<uint16_t>(-64), 2, 1, 32});
    pFont->m_DesignScale = {2.0f, 0.5f};
    pFont->m_fAscent = 0.9f;
    pFont->m_fDescent = -0.3f;
    return pFont;
}

// A loaded descriptor with its Unicode map built (as the font tools do
// before writing).
XTextDescriptor* NewText(const char* pszName, uint16_t uFlags, bool bWithSpace = true)
{
    XGroup* pGroup = QorCreateInstance<XGroup>();
    XPsShape* pShape = QorCreateInstance<XPsShape>();
    pShape->m_pShader.Set(NewFont(bWithSpace));
    pGroup->AddChild(pShape);
    XTextDescriptor* pText = QorCreateInstance<XTextDescriptor>();
    pText->SetResourceId(pszName);
    pText->SetTextGroup(pGroup);
    pText->SetFlags(uFlags);
    pText->SetShadow(0.1f, -0.1f);
    pText->SetColours({10, 20, 30, 40}, {50, 60, 70, 80});
    pText->LoadFrom(pText);
    pText->BuildUnicodeMap();
    return pText;
}

// A descriptor outside any bundle, held for one test.
struct LooseText
{
    explicit LooseText(bool bWithSpace = true) : p(NewText("Loose", 0, bWithSpace)) { p->AddRef(); }
    ~LooseText() { p->Release(); }
    XTextDescriptor* p;
};

bool SameColour(XColor4ub a, XColor4ub b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

class TextTest : public GrmFixture
{
protected:
    std::vector<std::pair<uint32_t, uint32_t>> Pools() override { return {{kRDT_Text, 6}, {kRDT_Null, 2}}; }
    void SetUp() override
    {
        GrmFixture::SetUp();
        const std::vector<uint8_t> bundle = MakeArchive({{GUID_GraphicalResource, NewText("Plain", 0)},
                                                         {GUID_GraphicalResource, NewText("Shadowed", 0x0600)}});
        ASSERT_EQ(m_pManager->LoadBundleFrom("Texts", bundle.data(), static_cast<uint32_t>(bundle.size())), S_OK);
    }
    void TearDown() override
    {
        m_pManager->UnloadBundle("Texts");
        GrmFixture::TearDown();
        EXPECT_EQ(XTextInstance::GetInitialisedCount(), 0u);
    }
    XTextDescriptor* Descriptor(const char* pszName = "Plain")
    {
        return static_cast<XTextDescriptor*>(m_pManager->FindDescriptor(pszName));
    }
    XTextInstance* NewInstance(const char* pszName = "Plain")
    {
        IXResourceInstance* p = nullptr;
        if (XFAILED(m_pManager->CreateInstance(pszName, &p, "P:A", false)))
            return nullptr;
        return GrmInstanceCast<XTextInstance>(p);
    }
};

TEST_F(TextTest, TheDescriptorReadsBackWithItsMapColoursAndFont)
{
    XTextDescriptor* p = Descriptor("Shadowed");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetType(), static_cast<uint32_t>(kRDT_Text));
    EXPECT_STREQ(p->GetTypeName(), "Text");
    EXPECT_TRUE(p->IsLoaded());
    EXPECT_EQ(p->GetFlags(), 0x0600);
    EXPECT_FLOAT_EQ(p->GetShadowX(), 0.1f);
    EXPECT_FLOAT_EQ(p->GetShadowY(), -0.1f);
    EXPECT_TRUE(SameColour(p->GetForegroundColour(), {10, 20, 30, 40}));
    EXPECT_TRUE(SameColour(p->GetBackgroundColour(), {50, 60, 70, 80}));
    ASSERT_NE(p->GetFont(), nullptr);
    ASSERT_NE(p->GetShape(), nullptr);
    EXPECT_EQ(p->GetShape()->m_pShader.Get(), p->GetFont());
    // One record per glyph index but the fallback, sorted by code point.
    const std::vector<XUnicodeMapRecord>& map = p->GetUnicodeMap();
    ASSERT_EQ(map.size(), p->GetFont()->m_CharacterMap.GetCount() - 1);
    for (size_t i = 1; i < map.size(); ++i)
        EXPECT_LT(map[i - 1].uUnicode, map[i].uUnicode);
    EXPECT_EQ(map.back().uUnicode, 0x20AC);
    EXPECT_EQ(map.back().uMappedValue, 0x0101);
    EXPECT_EQ(map.back().uGlyphIndex, 5);
}

TEST_F(TextTest, UnicodeLookupFallsBackToTheSpaceThenToGlyphZero)
{
    LooseText noSpace(false);
    struct Case
    {
        char16_t c;
        uint16_t uWith, uWithout;
    } const cases[] = {{u'A', 1, 1}, {u'\u20AC', 5, 4}, {u'Z', 3, 0}, {u' ', 3, 0}, {u'?', 3, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(Descriptor()->FindGlyphIndex(c.c), c.uWith) << int(c.c);
        EXPECT_EQ(noSpace.p->FindGlyphIndex(c.c), c.uWithout) << int(c.c);
    }
}

TEST_F(TextTest, AnEmptyCharacterMapGivesAnEmptyUnicodeMap)
{
    LooseText text;
    QorMFGetWritableData<uint16_t>(text.p->GetFont(), &XPsMultiTexFont::m_CharacterMap, nullptr, 0);
    EXPECT_EQ(text.p->BuildUnicodeMap(), S_OK);
    EXPECT_TRUE(text.p->GetUnicodeMap().empty());
    // Nothing to map to: text measures and fits as empty.
    EXPECT_EQ(text.p->GetWideTextWidth(u"AB", nullptr), 0.0f);
    EXPECT_EQ(text.p->FitWideText(u"AB", 10.0f, 0.5f), 2u);
}

// Widths in font units: advances plus kerning by (previous, current) code.
TEST_F(TextTest, WidthsOfByteUtf8AndWideTextKernByPreviousAndCurrentCode)
{
    XTextDescriptor* p = Descriptor();
    EXPECT_FLOAT_EQ(p->GetByteTextWidth("AB", nullptr), 0.5f - 0.25f + 0.6f);
    EXPECT_FLOAT_EQ(p->GetByteTextWidth("BA", nullptr), 0.6f + 0.125f + 0.5f);
    EXPECT_FLOAT_EQ(p->GetByteTextWidth("ABBA", nullptr), 0.85f + 0.6f + 0.125f + 0.5f);
    const char* pszABB = "ABB";
    EXPECT_FLOAT_EQ(p->GetByteTextWidth(pszABB, pszABB + 1), 0.5f);
    EXPECT_FLOAT_EQ(p->GetByteTextWidth("\xE9", nullptr), 0.5f); // a high byte through its byte-map entry
    EXPECT_EQ(p->GetByteTextWidth("", nullptr), 0.0f);
    EXPECT_FLOAT_EQ(p->GetWideTextWidth(u"A\u20ACZ", nullptr), 0.5f + 0.7f + 0.3f);

    // UTF-8 built with Python's encoder: 'é'.encode() == b'\xc3\xa9',
    // '€'.encode() == b'\xe2\x82\xac', '😀'.encode() == b'\xf0\x9f\x98\x80'.
    struct Case
    {
        const char* pszText;
        float fWidth;
    } const cases[] = {
        {"\xC3\xA9\xE2\x82\xAC", 0.5f + 0.7f},      // 2- and 3-byte sequences
        {"A\xE2\x82", 0.5f + 0.3f},                  // a cut-short lead becomes a space
        {"\xF0\x9F\x98\x80" "A", 0.3f + 0.5f},       // a 4-byte lead becomes one space
        {"AB", 0.85f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(p->GetUTF8TextWidth(c.pszText, nullptr), c.fWidth) << c.pszText;
}

// Fitting adds page glyph widths scaled by height / reference height (0.5)
// and stops before the glyph that overflows.
TEST_F(TextTest, FitOperationsCountWhatFitsAndGuardAZeroReferenceHeight)
{
    XTextDescriptor* p = Descriptor();
    struct Case
    {
        const char* pszBytes;
        float fMax, fHeight;
        uint32_t uFits;
    } const cases[] = {{"ABAB", 0.6f, 0.5f, 2}, {"ABAB", 0.2f, 0.5f, 0}, {"ABAB", 10.0f, 0.5f, 4},
                       {"ABAB", 0.6f, 1.0f, 1}, {"", 1.0f, 0.5f, 0},     {"AB", 0.55f, 0.5f, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(p->FitByteText(c.pszBytes, c.fMax, c.fHeight), c.uFits) << c.pszBytes << " " << c.fMax;
    // é (0.25) and € (0.35) fit in 0.6; the A after them does not: 5 bytes.
    EXPECT_EQ(p->FitUTF8Text("\xC3\xA9\xE2\x82\xAC" "A", 0.6f, 0.5f), 5u);
    EXPECT_EQ(p->FitWideText(u"A\u20AC", 0.5f, 0.5f), 1u);
    // A control value counts without width.
    const char16_t indices[] = {1, 0xF000, 2, 0};
    EXPECT_EQ(p->FitGlyphIndices(indices, 0.55f, 0.5f), 3u);

    LooseText flat;
    XVector2f* pSizes = QorMFGetWritableData<XVector2f>(flat.p->GetFont()->GetPage(0),
                                                        &XPsMultiTexFontPage::m_GlyphSizes, nullptr, 4);
    pSizes[0].y = 0.0f;
    EXPECT_EQ(flat.p->FitByteText("AB", 10.0f, 0.5f), 0u);
    EXPECT_EQ(flat.p->FitUTF8Text("AB", 10.0f, 0.5f), 0u);
    EXPECT_EQ(flat.p->FitWideText(u"AB", 10.0f, 0.5f), 0u);
}

TEST_F(TextTest, GlyphCodesOutsideTheFontAreSkipped)
{
    XTextDescriptor* p = Descriptor();
    const uint16_t codes[] = {0x0001, 0x0705, 0x0009, 0x0002};
    // The bad page and the bad slot add nothing and do not break the kerning.
    EXPECT_FLOAT_EQ(p->GetGlyphCodesWidth(codes, codes + 4), 0.85f);
    XTextInstance* pInstance = NewInstance();
    ASSERT_NE(pInstance, nullptr);
    {
        AssertCatcher catcher;
        const char16_t indices[] = {1, 0xF001, 9, 0};
        EXPECT_EQ(pInstance->SetCharacterIndices(indices), S_OK);
        EXPECT_TRUE(catcher.Saw("pText[uCharReadIndex] < uNumChars"));
    }
    ASSERT_EQ(pInstance->GetLength(), 2u);
    EXPECT_EQ(pInstance->GetGlyphCode(1), 0x0000); // the index past the map draws glyph 0
    pInstance->Release();
}

// Layout of "AB": A at pen 0 (bearing 0.25, 0.1), B at 0.5 + 0.125 (the
// layout's kerning) + bearing 0.3; total advance 1.225. Sizes are page
// sizes times the design scale (2, 0.5).
TEST_F(TextTest, LayoutPlacesGlyphsForEveryAlignment)
{
    XTextInstance* p = NewInstance();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->SetText("AB"), S_OK);
    const float W = 1.225f;
    struct Case
    {
        uint32_t uAlignment;
        float fShift, fY0;
    } const cases[] = {
        {0, -W / 2, -0.3f}, {1, -W / 2, -0.4f}, {2, -W / 2, -0.2f}, {3, -W / 2, -0.3f},
        {4, 0.0f, -0.3f},   {8, -W, -0.3f},     {12, 0.0f, -0.3f},  {4 | 1, 0.0f, -0.4f},
    };
    for (const Case& c : cases)
    {
        p->SetAlignment(c.uAlignment);
        XMultiPageSpriteSet* pSet = p->GetSpriteSet();
        ASSERT_EQ(pSet->m_Position.GetCount(), 2u);
        const XCoord3f* pPos = pSet->m_Position.Elements<XCoord3f>();
        EXPECT_NEAR(pPos[0].x, c.fShift + 0.25f, 1e-5f) << c.uAlignment;
        EXPECT_NEAR(pPos[0].y, c.fY0 + 0.1f, 1e-5f) << c.uAlignment;
        EXPECT_NEAR(pPos[1].x, c.fShift + 0.625f + 0.3f, 1e-5f) << c.uAlignment;
        EXPECT_NEAR(pPos[1].y, c.fY0, 1e-5f) << c.uAlignment;
        XVector2f at, size;
        ASSERT_EQ(p->GetGlyphBounds(1, &at, &size), S_OK);
        EXPECT_FLOAT_EQ(at.x, pPos[1].x);
        EXPECT_FLOAT_EQ(size.x, 0.6f);
        EXPECT_FLOAT_EQ(size.y, 0.25f);
    }
    EXPECT_EQ(p->GetGlyphBounds(2, nullptr, nullptr), E_FAIL);
    // The placement a text field's caret reads: the same numbers.
    float fX = 0.0f, fY = 0.0f, fW = 0.0f, fH = 0.0f;
    ASSERT_EQ(p->GetGlyphPlacement(1, &fX, &fY, &fW, &fH), S_OK);
    EXPECT_FLOAT_EQ(fW, 0.6f);
    EXPECT_FLOAT_EQ(fH, 0.25f);
    EXPECT_EQ(p->GetGlyphPlacement(2, &fX, &fY, &fW, &fH), E_FAIL);
    EXPECT_EQ(p->GetSpriteSet()->m_FrameNumber.Elements<uint16_t>()[1], 0x0002);
    EXPECT_FLOAT_EQ(p->GetTextWidth(), 0.85f); // measuring kerns as the width operations do
    p->SetScale({2.0f, 3.0f, 1.0f}, false);
    EXPECT_FLOAT_EQ(p->GetScaledTextWidth(), 1.7f);
    EXPECT_FLOAT_EQ(p->GetTextHeight(), 3.0f);
    p->Release();
}

TEST_F(TextTest, TwoLayerLayoutPutsTheShadowFirstAndResetsItsColours)
{
    XTextInstance* p = NewInstance("Shadowed"); // flag 0x0200: starts in two layers
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsBackLayerEnabled());
    ASSERT_EQ(p->SetText("AB"), S_OK);
    XMultiPageSpriteSet* pSet = p->GetSpriteSet();
    EXPECT_EQ(pSet->m_uRenderHints, 1); // flag 0x0400
    ASSERT_EQ(pSet->m_Position.GetCount(), 4u);
    const XCoord3f* pPos = pSet->m_Position.Elements<XCoord3f>();
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_NEAR(pPos[i].x, pPos[2 + i].x + 0.1f, 1e-5f);
        EXPECT_NEAR(pPos[i].y, pPos[2 + i].y - 0.1f, 1e-5f);
    }
    EXPECT_EQ(pSet->m_uFirstGradientCharacter, 2u);
    EXPECT_EQ(p->SetBackLayerColour({1, 2, 3, 4}), S_OK);
    EXPECT_EQ(p->SetColour({5, 6, 7, 8}), S_OK);
    ASSERT_EQ(pSet->m_Color.GetCount(), 4u);
    EXPECT_TRUE(SameColour(pSet->m_Color.Elements<XColor4ub>()[1], {1, 2, 3, 4}));
    EXPECT_TRUE(SameColour(pSet->m_Color.Elements<XColor4ub>()[2], {5, 6, 7, 8}));
    p->UpdateLayout();
    EXPECT_TRUE(SameColour(pSet->m_Color.Elements<XColor4ub>()[0], {50, 60, 70, 80}));
    EXPECT_TRUE(SameColour(pSet->m_Color.Elements<XColor4ub>()[3], {10, 20, 30, 40}));
    const XColor4ub top = {9, 9, 9, 9};
    p->SetGradient(&top, nullptr);
    EXPECT_EQ(pSet->m_eGradientSettings, kGradientTop);
    EXPECT_EQ(pSet->m_uFirstGradientCharacter, 2u); // the gradient spares the back layer
    EXPECT_EQ(p->SetBackLayerEnabled(false), S_OK);
    EXPECT_EQ(pSet->m_Position.GetCount(), 2u);
    EXPECT_EQ(p->SetBackLayerColour({1, 2, 3, 4}), E_FAIL);
    EXPECT_EQ(p->GetBackLayerColours(nullptr), nullptr);
    p->Release();
}

TEST_F(TextTest, ColoursStaySharedUntilAskedPerGlyphAndEmptyTextKeepsTheGradientStart)
{
    XTextInstance* p = NewInstance();
    ASSERT_NE(p, nullptr);
    XMultiPageSpriteSet* pSet = p->GetSpriteSet();
    p->SetText("AB");
    p->SetColour({200, 0, 0, 255});
    p->SetText("ABA");
    ASSERT_EQ(pSet->m_Color.GetCount(), 1u);
    EXPECT_TRUE(SameColour(pSet->m_Color.Elements<XColor4ub>()[0], {200, 0, 0, 255}));
    uint32_t n = 0;
    XColor4ub* pColours = p->GetColours(&n);
    ASSERT_EQ(n, 3u);
    EXPECT_TRUE(SameColour(pColours[2], {200, 0, 0, 255})); // grown entries keep the shared colour
    pColours[1] = {0, 0, 200, 255};
    p->SetText("ABAB"); // per-glyph colours of another length give way to the foreground colour
    ASSERT_EQ(pSet->m_Color.GetCount(), 1u);
    EXPECT_TRUE(SameColour(pSet->m_Color.Elements<XColor4ub>()[0], {10, 20, 30, 40}));

    const XColor4ub top = {1, 1, 1, 1}, bottom = {2, 2, 2, 2};
    p->SetGradient(&top, &bottom);
    EXPECT_EQ(pSet->m_eGradientSettings, kGradientBoth);
    EXPECT_TRUE(SameColour(pSet->m_BottomColor, bottom));
    EXPECT_EQ(pSet->m_uFirstGradientCharacter, 0u);
    pSet->m_uFirstGradientCharacter = 7;
    p->SetText("");
    EXPECT_EQ(pSet->m_FrameNumber.GetCount(), 0u);
    EXPECT_EQ(pSet->m_Position.GetCount(), 0u);
    EXPECT_EQ(pSet->m_Size.GetCount(), 0u);
    EXPECT_EQ(pSet->m_Enable.GetCount(), 0u);
    EXPECT_EQ(pSet->m_uFirstGradientCharacter, 7u);
    p->SetGradient(nullptr, nullptr);
    EXPECT_EQ(pSet->m_eGradientSettings, kGradientNone);
    p->Release();
}

TEST_F(TextTest, ByteTextUsesTheByteMapAndAppendingAdvancesThePen)
{
    XTextInstance* p = NewInstance();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->SetByteText("A\xE9"), S_OK);
    ASSERT_EQ(p->GetLength(), 2u);
    EXPECT_EQ(p->GetGlyphCode(1), 0x0100);
    EXPECT_EQ(p->GetByteCharacter(1), 0xE9);
    float pen[3] = {1.0f, 2.0f, 3.0f};
    const float scale[2] = {2.0f, 1.0f};
    ASSERT_EQ(p->AppendGlyphs("AB", nullptr, pen, scale, {7, 7, 7, 7}), S_OK);
    XMultiPageSpriteSet* pSet = p->GetSpriteSet();
    ASSERT_EQ(pSet->m_Position.GetCount(), 4u);
    const XCoord3f* pPos = pSet->m_Position.Elements<XCoord3f>();
    EXPECT_FLOAT_EQ(pPos[2].x, 1.0f + 2 * 0.25f);
    EXPECT_FLOAT_EQ(pPos[2].y, 2.0f + 0.1f);
    EXPECT_FLOAT_EQ(pPos[2].z, 3.0f);
    // Appending kerns by (previous code, current code): A B is -0.25.
    EXPECT_FLOAT_EQ(pPos[3].x, 1.0f + 2 * (0.5f - 0.25f) + 2 * 0.3f);
    EXPECT_FLOAT_EQ(pen[0], 1.0f + 2 * (0.5f - 0.25f + 0.6f));
    EXPECT_FLOAT_EQ(pSet->m_Size.Elements<XVector2f>()[3].x, 0.3f * 2 * 2);
    EXPECT_TRUE(SameColour(pSet->m_Color.Elements<XColor4ub>()[3], {7, 7, 7, 7}));
    p->Release();
}

TEST_F(TextTest, RunWidthAndCharacterIndexGuardAZeroScale)
{
    XTextInstance* p = NewInstance();
    ASSERT_NE(p, nullptr);
    p->SetAlignment(4);
    p->SetText("AB");
    // Page widths over the reference height 0.5, times the x scale.
    EXPECT_FLOAT_EQ(p->GetRunWidth(0, 2), (0.25f + 0.3f) / 0.5f);
    EXPECT_FLOAT_EQ(p->GetRunWidth(1, 10), 0.3f / 0.5f);
    EXPECT_EQ(p->GetRunWidth(2, 1), 0.0f);
    // Sprite 0 spans -0.25 .. 0.75; sprite i ends at its x + 0.5.
    struct Case
    {
        float fDistance;
        uint32_t uIndex;
    } const cases[] = {{0.5f, 0}, {1.0f, 1}, {1.6f, 1}, {2.0f, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(p->GetCharacterIndexAt(c.fDistance), c.uIndex) << c.fDistance;
    p->SetScale({0.0f, 1.0f, 1.0f}, false);
    EXPECT_EQ(p->GetCharacterIndexAt(1.0f), 0u);
    EXPECT_EQ(p->GetRunWidth(0, 2), 0.0f);
    EXPECT_EQ(p->Scroll(0.0f, 0.1f), -1.0f);
    p->Release();
}

// Checks every shown sprite lies inside the window and hidden ones outside.
void ExpectInsideWindow(XTextInstance* p, float L, float R)
{
    XMultiPageSpriteSet* pSet = p->GetSpriteSet();
    const uint32_t n = p->GetLength();
    ASSERT_EQ(pSet->m_Enable.GetCount(), n);
    for (uint32_t i = 0; i < n; ++i)
    {
        if (!pSet->m_Enable.Elements<uint8_t>()[i])
            continue;
        const float x = pSet->m_Position.Elements<XCoord3f>()[i].x;
        const float h = pSet->m_Size.Elements<XVector2f>()[i].x;
        EXPECT_GE(x - h, L - 1e-4f) << i;
        EXPECT_LE(x + h, R + 1e-4f) << i;
    }
}

TEST_F(TextTest, ScrollSwingsAShortOverflowAndRunsALongOneAsAMarquee)
{
    XTextInstance* p = NewInstance();
    ASSERT_NE(p, nullptr);
    p->SetText("ABABAB");
    XVector2f first, last, size0, sizeN;
    p->GetGlyphBounds(0, &first, &size0);
    p->GetGlyphBounds(5, &last, &sizeN);
    const float T = last.x - first.x + size0.x + sizeN.x;

    EXPECT_EQ(p->Scroll(0.0f, T), -1.0f); // fits: nothing changes
    EXPECT_EQ(p->GetSpriteSet()->m_Enable.GetCount(), 0u);

    // Swing: the window is 1 narrower than the text (less than 4 x scale).
    const float w = T - 1.0f;
    uint32_t nCalls = 0;
    float fPhase = 0.0f;
    for (;;)
    {
        const float fNext = p->Scroll(fPhase, w);
        ++nCalls;
        ExpectInsideWindow(p, -w / 2, w / 2);
        if (fNext < fPhase)
            break;
        fPhase = fNext;
        ASSERT_LT(nCalls, 400u);
    }
    EXPECT_EQ(nCalls, 315u); // 314 calls cover a swing; the next wraps the phase
    // The text sits shifted by offset(p) = ((P - w) - (1 - cos p) (P - w)) / 2
    // (modulo the period P): every whole glyph shown is where the layout put
    // it plus that offset.
    const float P = T + 2.0f;
    for (float fAt : {0.0f, 1.5707964f, 3.1415927f})
    {
        p->Scroll(fAt, w);
        const float fOffset = ((P - w) - (1.0f - std::cos(fAt)) * (P - w)) / 2;
        uint32_t nWhole = 0;
        for (uint32_t i = 0; i < 6; ++i)
        {
            XVector2f at, size;
            p->GetGlyphBounds(i, &at, &size);
            XMultiPageSpriteSet* pSet = p->GetSpriteSet();
            if (!pSet->m_Enable.Elements<uint8_t>()[i] || pSet->m_Size.Elements<XVector2f>()[i].x != size.x)
                continue;
            ++nWhole;
            EXPECT_NEAR(std::remainder(pSet->m_Position.Elements<XCoord3f>()[i].x - at.x - fOffset, P), 0.0f, 1e-4f);
        }
        EXPECT_GT(nWhole, 0u) << fAt;
    }

    // Marquee: a window 5 narrower holds still while the phase runs to 5.
    const float wm = T - 5.0f;
    fPhase = 0.0f;
    nCalls = 0;
    while (fPhase <= 5.0f)
    {
        fPhase = p->Scroll(fPhase, wm);
        ++nCalls;
    }
    EXPECT_EQ(nCalls, 100u);
    p->Scroll(0.0f, wm);
    const float xHeld = p->GetSpriteSet()->m_Position.Elements<XCoord3f>()[2].x;
    p->Scroll(5.0f, wm);
    EXPECT_FLOAT_EQ(p->GetSpriteSet()->m_Position.Elements<XCoord3f>()[2].x, xHeld);
    p->Scroll(5.5f, wm);
    EXPECT_NEAR(p->GetSpriteSet()->m_Position.Elements<XCoord3f>()[2].x, xHeld - 0.5f, 1e-4f);
    ExpectInsideWindow(p, -wm / 2, wm / 2);
    // The phase wraps by the period after running P + 5.
    EXPECT_NEAR(p->Scroll(P + 4.98f, wm), 5.03f, 1e-3f);
    p->Release();
}

TEST_F(TextTest, ScrollWindowsFollowTheHorizontalAlignment)
{
    XTextInstance* p = NewInstance("Shadowed");
    ASSERT_NE(p, nullptr);
    p->SetBackLayerEnabled(false);
    p->SetText("ABABAB");
    const float w = 1.5f;
    struct Case
    {
        uint32_t uAlignment;
        float L, R;
    } const cases[] = {{0, -w / 2, w / 2}, {4, 0, w}, {8, -w, 0}, {12, -w, 0}};
    for (const Case& c : cases)
    {
        p->SetAlignment(c.uAlignment);
        for (float fPhase : {0.0f, 5.7f, 9.3f})
        {
            p->Scroll(fPhase, w);
            ExpectInsideWindow(p, c.L, c.R);
        }
    }
    // Two layers: the back layer follows the front by the shadow offset.
    p->SetBackLayerEnabled(true);
    p->Scroll(6.0f, w);
    XMultiPageSpriteSet* pSet = p->GetSpriteSet();
    ASSERT_EQ(pSet->m_Enable.GetCount(), 12u);
    for (uint32_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(pSet->m_Enable.Elements<uint8_t>()[i], pSet->m_Enable.Elements<uint8_t>()[6 + i]);
        EXPECT_NEAR(pSet->m_Position.Elements<XCoord3f>()[i].x, pSet->m_Position.Elements<XCoord3f>()[6 + i].x + 0.1f,
                    1e-5f);
    }
    p->Release();
}

TEST_F(TextTest, OwnFontStatesLeaveTheSharedFontAlone)
{
    XTextDescriptor* pText = Descriptor();
    XTextInstance* p = NewInstance();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetFont(), pText->GetFont());
    ASSERT_EQ(p->UseOwnFontDepthTest(false), S_OK);
    EXPECT_NE(p->GetFont(), pText->GetFont());
    EXPECT_EQ(p->GetShape()->m_pShader.Get(), p->GetFont());
    XPsMultiTexFontPage* pOwnPage = p->GetFont()->GetPage(0);
    EXPECT_NE(pOwnPage, pText->GetFont()->GetPage(0));
    EXPECT_NE(QorMFFindByClass(pOwnPage, &XPsShaderInstance::m_ShaderAttributes, &XDepthTest::c_class), kQorMFNotFound);
    EXPECT_EQ(QorMFFindByClass(pText->GetFont()->GetPage(0), &XPsShaderInstance::m_ShaderAttributes, &XDepthTest::c_class),
              kQorMFNotFound);
    // The descriptor's switches act on the shared font.
    EXPECT_EQ(pText->SetAdditiveBlend(true), S_OK);
    EXPECT_EQ(pText->GetFlags() & kTextFlag_AdditiveBlend, kTextFlag_AdditiveBlend);
    EXPECT_NE(QorMFFindByClass(pText->GetFont()->GetPage(1), &XPsShaderInstance::m_ShaderAttributes,
                               &XBlendModeGL::c_class),
              kQorMFNotFound);
    pText->SetAdditiveBlend(false);
    p->SetShapeFlagBits(2);
    EXPECT_EQ(p->GetShape()->GetTransparencyMode(), 2u);
    p->Release();
}

TEST_F(TextTest, PoolIteratesInstancesOfOneDescriptorAndRefusesResizingWhileUsed)
{
    XTextDescriptor* pText = Descriptor();
    XTextInstance* a = NewInstance();
    XTextInstance* b = NewInstance("Shadowed");
    XTextInstance* c = NewInstance();
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(XTextDescriptor::GetNumAllocatedInstances(), 3u);
    EXPECT_EQ(pText->GetNumInstances(), 2u);
    int32_t nPos = pText->FindFirstInstance();
    std::vector<IXResourceInstance*> seen;
    while (nPos >= 0)
        seen.push_back(pText->NextInstance(&nPos));
    EXPECT_EQ(nPos, -1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_LT(static_cast<XTextInstance*>(seen[0])->GetPoolIndex(), static_cast<XTextInstance*>(seen[1])->GetPoolIndex());
    {
        AssertCatcher catcher;
        EXPECT_EQ(XTextDescriptor::SetMaxInstances(3), E_FAIL);
    }
    EXPECT_EQ(XTextDescriptor::GetMaxInstances(), 6u);
    a->Release();
    b->Release();
    c->Release();
    EXPECT_EQ(XTextDescriptor::GetNumAllocatedInstances(), 0u);
    EXPECT_EQ(pText->GetNumInstances(), 0u);
}

// "NumChars" comes from the file: a count the remaining bytes cannot hold
// is refused before the map is allocated.
TEST_F(TextTest, AMapCountBeyondTheDataIsRefused)
{
    std::vector<uint8_t> bytes = MakeArchive({{GUID_GraphicalResource, NewText("Huge", 0)}});
    // The count (5 records) is followed by the scene index, -1.
    const uint8_t pattern[] = {5, 0, 0, 0, 0xFF};
    auto it = std::search(bytes.begin(), bytes.end(), std::begin(pattern), std::end(pattern));
    ASSERT_NE(it, bytes.end());
    it[0] = 0xFF;
    it[1] = 0xFF;
    it[2] = 0xFF;
    it[3] = 0x7F;
    AssertCatcher catcher;
    m_pManager->LoadBundleFrom("Huge", bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(m_pManager->FindDescriptor("Huge"), nullptr);
    m_pManager->UnloadBundle("Huge");
}

TEST_F(TextTest, ANewInstanceStartsAtTheOrigin)
{
    ExpectANewInstanceStartsAtTheOrigin(m_pManager, "Plain");
}

// The bundle fuzz target also starts from a text bundle of these tests; the
// committed seed must still load (QOR_WRITE_SEEDS=1 writes it afresh).
TEST_F(TextTest, TheFuzzSeedBundleLoads)
{
    const std::vector<uint8_t> bytes = FuzzSeedBundle("texts.bin", [&] {
        return MakeArchive({{GUID_GraphicalResource, NewText("SeedText", 0x0200)}});
    });
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(m_pManager->LoadBundleFrom("Seed", bytes.data(), static_cast<uint32_t>(bytes.size())), S_OK);
    XTextInstance* p = NewInstance("SeedText");
    ASSERT_NE(p, nullptr);
    p->SetText("AB");
    EXPECT_EQ(p->GetSpriteSet()->m_Position.GetCount(), 4u);
    p->Release();
    m_pManager->UnloadBundle("Seed");
}
} // namespace
