// Option buttons: stepping through a value map and wrapping, the value
// flashing, entries out of range, a translated format filled safely, the
// text winning over the colour box, and the colour reaching its shader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FeWidgetTestSupport.h"
#include "grubs/Gui/FeMultiStateButton.h"
#include "support/AssertCatcher.h"

namespace
{
// Steps option buttons through a map of four values and checks what their text, fade and colour
// box show; a separate test covers the formatter that fills one string. MultiStateTest builds a
// button with a text, a colour box or both and gives it a handler, while the shared FeTest log
// takes activations and shader values in the order they happen. A button needs a map from
// SetValueMap before a click or SetEntry has any effect.
struct FourMap : FeValueMapView
{
    uint32_t GetNumEntries() const override { return 4; }
    const char* GetGuiText(uint32_t uEntry) const override
    {
        static const char* const c_apsz[] = {"Gui.Common.None", "Gui.Common.Few", "Gui.Common.Some", "Gui.Common.Lots"};
        // Indexes without a check, so the caller has to keep uEntry below 4.
        return c_apsz[uEntry];
    }
};

bool OptionScreen(Gui::BaseItemImpl*, Gui::BaseEventImpl* pEvent)
{
    if (pEvent->GetType() == Gui::kGuiEvent_ButtonActivated)
        FeTest::Log().push_back("activated");
    return false;
}

struct MultiStateTest : FeTest::Fixture
{
    void SetUp() override
    {
        Fixture::SetUp();
        ASSERT_TRUE(FeMultiStateButton::Register());
        // Green carries the alliance number: entry 2 gives 2 * 51 = 102, and 102 / 255 is the 0.4
        // the colour test expects.
        FeSetAllianceColourSource([](uint32_t uAlliance) { return Gui::Colour{255, 0, uint8_t(uAlliance * 51), 255}; });
    }
    void TearDown() override
    {
        FeSetAllianceColourSource(nullptr);
        Fixture::TearDown();
    }
    FeMultiStateButton* MakeOption(bool bText, bool bBox)
    {
        std::vector<Gui::LayoutItem> children = {FeTest::MeshChild("BoxButton", "FEButtonWhite")};
        if (bText)
            children.push_back(FeTest::TextChild("TextValue"));
        if (bBox)
            children.push_back(FeTest::MeshChild("BoxValue", "FEColourBox"));
        Gui::LayoutItem button = FeTest::ButtonOf("FeMultiStateButton", children);
        FeButtonItemRecord().Write(button.extra);
        FeMultiStateButton* p = Make<FeMultiStateButton>(button);
        // A button that could not be made is returned as null, for the ASSERT_NE in each test to
        // stop on.
        if (p)
            p->SetHandler(&OptionScreen);
        return p;
    }
    static std::string Value(FeMultiStateButton* p)
    {
        return Child<Gui::TextItemImpl>(p, "TextValue")->GetText().Get();
    }
    FourMap m_Map;
};
} // namespace

TEST_F(MultiStateTest, AClickStepsAndWrapsAndFlashes)
{
    FeMultiStateButton* p = MakeOption(true, false);
    ASSERT_NE(p, nullptr);
    // Starts on the last entry, so the first click has to wrap from 3 to 0.
    p->SetValueMap(&m_Map, 3);
    EXPECT_EQ(Value(p), "Gui.Common.Lots");
    Gui::Update();
    p->OnClick(0);
    EXPECT_EQ(p->GetEntry(), 0u);
    EXPECT_EQ(Value(p), "Gui.Common.None");
    EXPECT_TRUE(Child<Gui::TextItemImpl>(p, "TextValue")->IsFading());
    EXPECT_EQ(FeTest::Log().front(), "activated");
    p->OnClick(0);
    EXPECT_EQ(Value(p), "Gui.Common.Few");
    // Out of range: reported, the first entry.
    AssertCatcher reports;
    // The map's entries are 0 to 3, so 4 is the first index out of range.
    p->SetEntry(4);
    EXPECT_TRUE(reports.Saw("uEntry < m_pMap->GetNumEntries()"));
    EXPECT_EQ(p->GetEntry(), 0u);
    p->SetValueMap(nullptr, 1);
    EXPECT_TRUE(reports.Saw("pMap"));
    EXPECT_EQ(p->GetEntry(), 0u);
}

TEST_F(MultiStateTest, WithoutAMapClicksAreIgnored)
{
    FeMultiStateButton* p = MakeOption(true, false);
    ASSERT_NE(p, nullptr);
    AssertCatcher reports;
    p->OnClick(0);
    p->SetEntry(1);
    // One report for each of the two calls; the empty log below shows that the click did not reach
    // the handler either.
    EXPECT_EQ(reports.Count(), 2u);
    EXPECT_TRUE(reports.Saw("m_pMap"));
    EXPECT_TRUE(FeTest::Log().empty());
}

TEST_F(MultiStateTest, TextWinsOverTheColourBoxWhichGetsTheAllianceColour)
{
    FeMultiStateButton* pBoth = MakeOption(true, true);
    ASSERT_NE(pBoth, nullptr);
    pBoth->SetValueMap(&m_Map, 2);
    EXPECT_FALSE(pBoth->AreAnyFlags(kButtonFlag_RecolourPending));
    // Taken out of the main item so that later updates no longer reach this button.
    Gui::GetMainItem()->RemoveAt(Gui::GetMainItem()->IndexOf(pBoth));

    FeMultiStateButton* p = MakeOption(false, true);
    ASSERT_NE(p, nullptr);
    p->SetValueMap(&m_Map, 5 - 3);
    EXPECT_TRUE(p->AreAnyFlags(kButtonFlag_RecolourPending));
    EXPECT_FLOAT_EQ(p->GetColour()[1], 0.4f);
    FeTest::Log().clear();
    // The box has no instance before its first layout: the colour waits.
    Gui::Update();
    // The first update gives the box its instance; the layout is invalidated so that the second
    // one lays it out again and the waiting colour can be sent.
    Gui::InvalidateLayout();
    Gui::Update();
    // The four numbers are red, green, blue and alpha, while Gui::Colour lists alpha first.
    EXPECT_EQ(FeTest::Log(), std::vector<std::string>{"FEColourBox FE_Recolour ButtoncolourColor 0.00 0.40 1.00 1.00"});
    EXPECT_FALSE(p->AreAnyFlags(kButtonFlag_RecolourPending));
}

TEST(FeFormatOneString, FillsOnlyTheFirstStringConversion)
{
    struct Row
    {
        const char* pszFormat;
        const char* pszArgument;
        std::string out;
    };
    // Only the first %s takes the argument. Later conversions are copied as they stand, "%%"
    // becomes one percent sign, a lone one at the end stays, and a null format or argument counts
    // as empty text.
    for (const Row& row : {Row{"%s seconds", "30", "30 seconds"}, Row{"%s%%", "5", "5%"},
                           Row{"%s %s %d %n", "a", "a %s %d %n"}, Row{nullptr, "a", ""}, Row{"none", "a", "none"},
                           Row{"%s", nullptr, ""}, Row{"50%", "a", "50%"}})
        EXPECT_EQ(FeFormatOneString(row.pszFormat, row.pszArgument), row.out) << (row.pszFormat ? row.pszFormat : "null");
}
