// World text items over recording text and sprite views: capacity, slot
// moves on removal, text set only when it changes, handles never reused,
// showing and hiding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grubs/World/HudWorldTextItems.h"
#include "support/AssertCatcher.h"

namespace
{
// The view makers are plain functions and cannot reach the fixture, so they and the views share
// this global log. uMade counts texts ever made and uLive those not yet destroyed.
struct WorldTextLog
{
    uint32_t uMade = 0, uLive = 0;
    bool bFailSprites = false;
};
WorldTextLog g_TextLog;

class RecordingText final : public HudTextView
{
public:
    RecordingText() { ++g_TextLog.uLive; }
    ~RecordingText() override { --g_TextLog.uLive; }
    // Asking for a layout each time lets the test count how often the items run one; a single Add
    // is expected to give one.
    bool NeedsLayout() override { return true; }
    void UpdateLayout() override { ++uLayouts; }
    void SetScale(const XVector3f& v) override { vScale = v; }
    void SetPosition(const XVector3f& v) override { vPos = v; }
    void SetText(const char* psz) override
    {
        text = psz;
        ++uTexts;
    }
    void SetColour(uint32_t u) override { uColour = u; }
    void SetVisible(bool b) override { bVisible = b; }
    // One font unit per character, times the x scale.
    float GetScaledWidth() override { return float(text.size()) * vScale.x; }

    std::string text;
    uint32_t uTexts = 0, uLayouts = 0, uColour = 0;
    bool bVisible = false;
    // The place starts at -1 so that a later 0 can only come from a SetPosition call.
    XVector3f vScale = {1.0f, 1.0f, 1.0f}, vPos = {-1.0f, -1.0f, -1.0f};
};

class RecordingSprites final : public HudSpriteView
{
public:
    void SetSpriteCount(uint32_t u) override { sprites.resize(u); }
    void SetVisible(bool b) override { bVisible = b; }
    // The at() calls throw on an index beyond the count given to SetSpriteCount, so a wrong slot
    // fails the test instead of writing past the vector.
    void SetColour(uint32_t i, uint32_t u) override { sprites.at(i).uColour = u; }
    void SetFrame(uint32_t i, uint8_t u) override { sprites.at(i).uFrame = u; }
    void SetEnabled(uint32_t i, bool b) override { sprites.at(i).bEnabled = b; }
    void SetPosition(uint32_t i, const XVector3f& v) override { sprites.at(i).vPos = v; }
    void SetSize(uint32_t i, const XVector2f& v) override { sprites.at(i).vSize = v; }
    struct Sprite
    {
        uint32_t uColour = 0;
        // Frame 9 and enabled are the opposite of what Load must leave behind, so a sprite that
        // Load skips is noticed. The same holds for bVisible below.
        uint8_t uFrame = 9;
        bool bEnabled = true;
        XVector3f vPos = {0.0f, 0.0f, 0.0f};
        XVector2f vSize = {0.0f, 0.0f};
    };
    std::vector<Sprite> sprites;
    bool bVisible = true;
};

// The font and layer are checked here, and so for every text that a test causes to be made.
std::unique_ptr<HudTextView> MakeText(const char* pszFont, const char* pszLayer)
{
    EXPECT_STREQ(pszFont, "Font");
    EXPECT_STREQ(pszLayer, "PostProcess:Hud");
    ++g_TextLog.uMade;
    return std::make_unique<RecordingText>();
}

std::unique_ptr<HudSpriteView> MakeSprites(const char* pszName, const char* pszLayer)
{
    EXPECT_STREQ(pszName, "HudNameBox");
    EXPECT_STREQ(pszLayer, "PostProcess:Hud");
    if (g_TextLog.bFailSprites)
        return nullptr;
    return std::make_unique<RecordingSprites>();
}

class HudWorldTextItemsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The log is cleared before Load because Load already calls MakeSprites, which reads
        // bFailSprites.
        g_TextLog = {};
        // Set hands back the makers that were in place, and TearDown restores them.
        m_Old = HudViews::Set({&MakeText, &MakeSprites});
        m_pItems = std::make_unique<HudWorldTextItems>();
        m_pItems->Load();
    }
    void TearDown() override
    {
        // The items go first, since they own the texts: only then can the live count reach 0.
        m_pItems.reset();
        EXPECT_EQ(g_TextLog.uLive, 0u);
        HudViews::Set(m_Old);
    }
    // The cast holds because MakeText makes nothing but RecordingText. The slot must have been
    // used at least once, as a text is made on the first add into it.
    RecordingText& Text(uint32_t i) { return *static_cast<RecordingText*>(m_pItems->GetItem(i).pText.get()); }
    RecordingSprites& Boxes() { return *static_cast<RecordingSprites*>(m_pItems->GetNameBoxes()); }

    HudViewMakers m_Old;
    std::unique_ptr<HudWorldTextItems> m_pItems;
};
} // namespace

TEST_F(HudWorldTextItemsTest, LoadPreparesTwentyDisabledBoxesAndAddSizesThem)
{
    ASSERT_NE(m_pItems->GetNameBoxes(), nullptr);
    ASSERT_EQ(Boxes().sprites.size(), 20u);
    EXPECT_FALSE(Boxes().bVisible);
    for (const RecordingSprites::Sprite& s : Boxes().sprites)
    {
        EXPECT_EQ(s.uColour, HudDefs::kBoxColour);
        EXPECT_EQ(s.uFrame, 0);
        EXPECT_FALSE(s.bEnabled);
    }
    // The first add goes into slot 0 and makes its text there, so the checks below read item 0,
    // text 0 and box 0.
    const uint32_t h = m_pItems->Add({10.0f, 20.0f}, "12", 0xFFFF0000u);
    EXPECT_NE(h, HudWorldTextItems::kFreeHandle);
    EXPECT_EQ(m_pItems->GetCount(), 1u);
    RecordingText& t = Text(0);
    EXPECT_EQ(t.uLayouts, 1u);
    EXPECT_FLOAT_EQ(t.vScale.x, 10.0f);
    EXPECT_EQ(t.text, "12");
    EXPECT_EQ(t.uColour, 0xFFFF0000u);
    EXPECT_TRUE(t.bVisible);
    EXPECT_FLOAT_EQ(m_pItems->GetItem(0).Position.z, 0.0f);
    EXPECT_TRUE(Boxes().sprites[0].bEnabled);
    // Width 2 × scale 10 × 0.5 + 3, height 7.
    EXPECT_FLOAT_EQ(Boxes().sprites[0].vSize.x, 13.0f);
    EXPECT_FLOAT_EQ(Boxes().sprites[0].vSize.y, 7.0f);

    // Show makes the used texts and the boxes visible; hide hides all.
    m_pItems->Show(true);
    EXPECT_TRUE(m_pItems->IsShown());
    EXPECT_TRUE(Boxes().bVisible);
    m_pItems->Hide(true);
    EXPECT_FALSE(t.bVisible);
    EXPECT_FALSE(Boxes().bVisible);
    m_pItems->Show(true);
    EXPECT_TRUE(t.bVisible);
    // Without a camera the per-frame update leaves the screen places alone.
    m_pItems->Update(0.033f);
    EXPECT_FLOAT_EQ(t.vPos.x, 0.0f);
}

TEST_F(HudWorldTextItemsTest, TheTwentyFirstAddAnswersMinusOneAndChangesNothing)
{
    // Each text is its own index, so slot 19 must still read "19" after the refused add.
    for (uint32_t i = 0; i < 20; ++i)
        EXPECT_NE(m_pItems->Add({float(i), 0.0f}, std::to_string(i).c_str(), i), HudWorldTextItems::kFreeHandle);
    AssertCatcher asserts;
    EXPECT_EQ(m_pItems->Add({1.0f, 1.0f}, "full", 7), HudWorldTextItems::kFreeHandle);
    EXPECT_TRUE(asserts.Saw("m_uNumTextItems < kMaxTextItems"));
    EXPECT_EQ(m_pItems->GetCount(), 20u);
    // No text was made for the refused item: the capacity check comes before the maker is called.
    EXPECT_EQ(g_TextLog.uMade, 20u);
    EXPECT_EQ(Text(19).text, "19");
    // Removing -1 finds nothing.
    m_pItems->Remove(HudWorldTextItems::kFreeHandle);
    EXPECT_EQ(m_pItems->GetCount(), 20u);
}

TEST_F(HudWorldTextItemsTest, RemovingTheFirstOfThreeMovesTheThirdIntoItsSlot)
{
    const uint32_t a = m_pItems->Add({1.0f, 2.0f}, "a", 0xFF000001u);
    const uint32_t b = m_pItems->Add({3.0f, 4.0f}, "bb", 0xFF000002u);
    const uint32_t c = m_pItems->Add({5.0f, 6.0f}, "cccc", 0xFF000003u);
    // The last item fills the gap and the others stay where they are: slots a, b, c become c, b.
    // Slot numbers are therefore not stable, and callers must hold on to handles.
    m_pItems->Remove(a);
    EXPECT_EQ(m_pItems->GetCount(), 2u);
    EXPECT_EQ(m_pItems->GetItem(0).Handle, c);
    EXPECT_EQ(m_pItems->GetItem(1).Handle, b);
    EXPECT_EQ(std::string(m_pItems->GetItem(0).Text), "cccc");
    EXPECT_EQ(Text(0).text, "cccc");
    EXPECT_EQ(Text(0).uColour, 0xFF000003u);
    EXPECT_FLOAT_EQ(m_pItems->GetItem(0).Position.x, 5.0f);
    EXPECT_FLOAT_EQ(m_pItems->GetItem(0).Position.y, 6.0f);
    // The box is sized again for the text that moved in: four characters give 4 × 10 × 0.5 + 3 =
    // 23, where "a" had 8.
    EXPECT_FLOAT_EQ(Boxes().sprites[0].vSize.x, 4.0f * 10.0f * 0.5f + 3.0f);
    EXPECT_EQ(Text(1).text, "bb");
    // The third slot is freed: hidden, its box disabled; its text instance
    // is kept for the next add.
    EXPECT_EQ(m_pItems->GetItem(2).Handle, HudWorldTextItems::kFreeHandle);
    EXPECT_FALSE(Text(2).bVisible);
    EXPECT_FALSE(Boxes().sprites[2].bEnabled);
    EXPECT_TRUE(Boxes().sprites[0].bEnabled);
    // The add reuses slot 2 and the text kept there, so the number of texts made stays at 3.
    const uint32_t d = m_pItems->Add({7.0f, 8.0f}, "d", 0);
    EXPECT_EQ(g_TextLog.uMade, 3u);
    // Handles keep increasing: never reused after removals.
    EXPECT_GT(d, c);
    m_pItems->Remove(d);
    // Removing the newest item and adding the same text again is the case where a handle taken
    // from the count or the slot would repeat.
    const uint32_t e = m_pItems->Add({7.0f, 8.0f}, "d", 0);
    EXPECT_NE(e, d);
    EXPECT_GT(e, d);
}

TEST_F(HudWorldTextItemsTest, SetTextWithTheSameTextOnlyMovesAndUnknownHandlesAreReported)
{
    const uint32_t h = m_pItems->Add({1.0f, 2.0f}, "17", 0xFF00FF00u);
    RecordingText& t = Text(0);
    // The count is taken after Add, which has already set the text, so only calls made by SetText
    // show up below.
    const uint32_t uTexts = t.uTexts;
    m_pItems->SetText("17", {30.0f, 40.0f}, h);
    EXPECT_EQ(t.uTexts, uTexts);
    EXPECT_FLOAT_EQ(m_pItems->GetItem(0).Position.x, 30.0f);
    EXPECT_FLOAT_EQ(m_pItems->GetItem(0).Position.y, 40.0f);
    m_pItems->SetText("170", {31.0f, 41.0f}, h);
    EXPECT_EQ(t.uTexts, uTexts + 1);
    EXPECT_EQ(t.text, "170");
    EXPECT_EQ(t.uColour, 0xFF00FF00u);
    // The box follows the longer text: 3 × 10 × 0.5 + 3 = 18. The colour given to Add is kept.
    EXPECT_FLOAT_EQ(Boxes().sprites[0].vSize.x, 18.0f);
    m_pItems->SetPosition(h, {50.0f, 60.0f});
    EXPECT_FLOAT_EQ(m_pItems->GetItem(0).Position.x, 50.0f);

    AssertCatcher asserts;
    // Handles only grow and h is the latest, so h + 1 belongs to no item. Each of the two calls
    // reports once and leaves the existing item as it was.
    m_pItems->SetText("x", {0.0f, 0.0f}, h + 1);
    m_pItems->SetPosition(h + 1, {0.0f, 0.0f});
    EXPECT_EQ(asserts.Count(), 2u);
    EXPECT_TRUE(asserts.Saw("pTextItem != NULL"));
    EXPECT_EQ(t.text, "170");
    EXPECT_FLOAT_EQ(m_pItems->GetItem(0).Position.x, 50.0f);
}

TEST_F(HudWorldTextItemsTest, WithoutNameBoxesTheItemsStillWork)
{
    g_TextLog.bFailSprites = true;
    // SetUp has already loaded once with working sprites. This second Load must drop those boxes
    // when the maker answers null, and not keep the old ones.
    m_pItems->Load();
    EXPECT_EQ(m_pItems->GetNameBoxes(), nullptr);
    const uint32_t h = m_pItems->Add({1.0f, 2.0f}, "x", 0);
    m_pItems->Show(true);
    m_pItems->Update(0.033f);
    m_pItems->Remove(h);
    EXPECT_EQ(m_pItems->GetCount(), 0u);
}

// Through the engine's resource manager, absent here: each missing
// instance is reported and the element keeps its items without them.
TEST(HudWorldTextItemsEngine, MissingResourcesAreReportedAndTheItemsKept)
{
    // This test does not use the fixture, so the recording makers are not installed and the
    // default ones run.
    HudWorldTextItems items;
    AssertCatcher asserts;
    items.Load();
    EXPECT_TRUE(asserts.Saw("XSUCCEEDED(hRes)"));
    const uint32_t h = items.Add({1.0f, 2.0f}, "x", 0);
    EXPECT_NE(h, HudWorldTextItems::kFreeHandle);
    // The item takes its slot and handle even though it has no view, so code that walks the items
    // must allow for a null pText.
    EXPECT_EQ(items.GetItem(0).pText, nullptr);
    // The string is stored in the item itself, so it changes without a text view to show it.
    items.SetText("y", {3.0f, 4.0f}, h);
    EXPECT_EQ(std::string(items.GetItem(0).Text), "y");
    items.Remove(h);
    EXPECT_EQ(items.GetCount(), 0u);
}
