// Laying out a 64-glyph text every frame with a font of 1,000 kerning
// pairs, against the same pen walk with the pairs in a hash table: the
// font keeps its kerning as a flat list scanned per glyph, so the ratio
// shows what that list costs a frame.
#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include "XrmBenchSupport.h"
#include "xctr/XMFImpl.h"
#include "xrm/XTextDescriptor.h"
#include "xrm/XTextInstance.h"
#include "xs/XS_PsShaders.h"

namespace
{
constexpr uint32_t kGlyphs = 64;
constexpr uint32_t kPairs = 1000;

void StartManager()
{
    XrmBenchManager()->SetMaxInstances(kRDT_Text, 2);
}

// Pair i kerns slot (i % 64) after slot (i * 7 % 64), so the text's pairs
// lie spread through the list.
std::vector<uint16_t> KerningTriples()
{
    // Each entry is three values in a row: the current slot, the slot before it and the amount.
    std::vector<uint16_t> triples;
    for (uint32_t i = 0; i < kPairs; ++i)
    {
        triples.push_back(static_cast<uint16_t>(i % kGlyphs));
        // Slot i % 64 repeats every 64 pairs, and the i / kGlyphs term then moves the previous
        // slot on by one, which keeps all 1,000 pairs distinct: pair 0 is (0, 0) and pair 64 is
        // (0, 1).
        triples.push_back(static_cast<uint16_t>((i * 7 + i / kGlyphs) % kGlyphs));
        // Amounts run from -8 to 8 and are kept as the bits of a signed 16-bit number, so -8 is
        // stored as 65528 and must be cast back to int16_t before use.
        triples.push_back(static_cast<uint16_t>(static_cast<int16_t>(i % 17) - 8));
    }
    return triples;
}

// Builds a font of one page, sets it as the shader of a shape in a group and gives that group to a
// text descriptor. The caller takes over the reference added here and ends with Unload, then
// Release. The glyph metrics are repeated as plain numbers in BM_HashedKerningReference, so a
// change to them belongs in both places.
XTextDescriptor* NewText()
{
    XPsMultiTexFontPage* pPage = QorCreateInstance<XPsMultiTexFontPage>();
    std::vector<uint16_t> characters(kGlyphs);
    XVector2f* pSizes = QorMFGetWritableData<XVector2f>(pPage, &XPsMultiTexFontPage::m_GlyphSizes, nullptr, kGlyphs);
    XVector2f* pBearings = QorMFGetWritableData<XVector2f>(pPage, &XPsMultiTexFontPage::m_Bearings, nullptr, kGlyphs);
    float* pAdvances = QorMFGetWritableData<float>(pPage, &XPsMultiTexFontPage::m_Advances, nullptr, kGlyphs);
    uint16_t* pUnicode = QorMFGetWritableData<uint16_t>(pPage, &XPsMultiTexFontPage::m_CharacterMap, nullptr, kGlyphs);
    for (uint32_t i = 0; i < kGlyphs; ++i)
    {
        pSizes[i] = {0.2f + 0.001f * i, 0.5f};
        pBearings[i] = {0.2f, 0.0f};
        pAdvances[i] = 0.4f + 0.002f * i;
        // Slot i stands for character 0x40 + i, the range 0x40 to 0x7F that Text() draws from.
        pUnicode[i] = static_cast<uint16_t>(0x40 + i);
        characters[i] = static_cast<uint16_t>(i);
    }
    XPsMultiTexFont* pFont = QorCreateInstance<XPsMultiTexFont>();
    QorMFAppendRef(pFont, &XPsMultiTexFont::m_FontPages, pPage);
    const std::vector<uint16_t> kerning = KerningTriples();
    std::copy(kerning.begin(), kerning.end(),
              QorMFGetWritableData<uint16_t>(pFont, &XPsMultiTexFont::m_Kerning, nullptr, 3 * kPairs));
    std::copy(characters.begin(), characters.end(),
              QorMFGetWritableData<uint16_t>(pFont, &XPsMultiTexFont::m_CharacterMap, nullptr, kGlyphs));
    pFont->m_DesignScale = {1.0f, 1.0f};
    XGroup* pGroup = QorCreateInstance<XGroup>();
    XPsShape* pShape = QorCreateInstance<XPsShape>();
    pShape->m_pShader.Set(pFont);
    pGroup->AddChild(pShape);
    XTextDescriptor* pText = QorCreateInstance<XTextDescriptor>();
    pText->AddRef();
    pText->SetResourceId("Bench");
    pText->SetTextGroup(pGroup);
    // The descriptor is its own load source, its content having been set by hand above.
    pText->LoadFrom(pText);
    pText->BuildUnicodeMap();
    return pText;
}

std::vector<char16_t> Text()
{
    std::vector<char16_t> text;
    // Five shares no factor with 64, so the text uses each slot exactly once, in the order 0, 5,
    // 10 and so on.
    for (uint32_t i = 0; i < kGlyphs; ++i)
        text.push_back(static_cast<char16_t>(0x40 + (i * 5) % kGlyphs));
    text.push_back(0);
    return text;
}

void BM_TextLayout64Glyphs(benchmark::State& state)
{
    StartManager();
    XTextDescriptor* pText = NewText();
    IXResourceInstance* pInstance = nullptr;
    pText->CreateInstance(&pInstance, "P:A", false);
    XTextInstance* p = static_cast<XTextInstance*>(pInstance);
    // The text is set once, ahead of the timing, so the loop measures repeated layout of the same
    // string.
    p->SetWideText(Text().data());
    for (auto _ : state)
    {
        p->UpdateLayout();
        benchmark::DoNotOptimize(p->GetSpriteSet());
    }
    p->Release();
    pText->Unload();
    pText->Release();
}

// The same pen walk (kerning by current and previous slot, bearing,
// advance) with the pairs hashed, writing positions and sizes.
void BM_HashedKerningReference(benchmark::State& state)
{
    const std::vector<uint16_t> kerning = KerningTriples();
    std::unordered_map<uint32_t, float> pairs;
    // The key holds the current slot in its upper 16 bits and the previous one in the lower: slot
    // 5 after slot 3 is 0x00050003.
    for (uint32_t i = kPairs; i-- > 0;) // the first of equal pairs wins, as in the list
        pairs[(uint32_t(kerning[3 * i]) << 16) | kerning[3 * i + 1]] =
            static_cast<int16_t>(kerning[3 * i + 2]) / 256.0f;
    std::vector<float> advances(kGlyphs), halfWidths(kGlyphs);
    for (uint32_t i = 0; i < kGlyphs; ++i)
    {
        advances[i] = 0.4f + 0.002f * i;
        halfWidths[i] = 0.2f + 0.001f * i;
    }
    std::vector<uint16_t> codes;
    for (uint32_t i = 0; i < kGlyphs; ++i)
        codes.push_back(static_cast<uint16_t>((i * 5) % kGlyphs));
    std::vector<float> positions(3 * kGlyphs), sizes(2 * kGlyphs);
    for (auto _ : state)
    {
        float fPen = 0.0f;
        // The walk starts as if slot 0 came before, and the first glyph is slot 0 too, so pair 0
        // applies: the pen begins at -8 / 256 = -0.03125 and the first x is 0.16875 before
        // centring.
        uint16_t uPrevious = 0;
        for (uint32_t i = 0; i < kGlyphs; ++i)
        {
            const uint16_t uSlot = codes[i];
            auto it = pairs.find((uint32_t(uSlot) << 16) | uPrevious);
            fPen += it == pairs.end() ? 0.0f : it->second;
            uPrevious = uSlot;
            positions[3 * i] = fPen + 0.2f;
            positions[3 * i + 1] = 0.0f;
            positions[3 * i + 2] = 0.0f;
            sizes[2 * i] = halfWidths[uSlot];
            sizes[2 * i + 1] = 0.5f;
            fPen += advances[uSlot];
        }
        // Centring needs a second pass, because the full width is known only after the last
        // advance.
        for (uint32_t i = 0; i < kGlyphs; ++i)
            positions[3 * i] -= fPen / 2;
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(sizes.data());
    }
}
} // namespace

BENCHMARK(BM_TextLayout64Glyphs);
BENCHMARK(BM_HashedKerningReference);
