// Replay slots: empty then filled again returning to the normal look with
// the placeholder picture, and the big and normal description text.
#include <gtest/gtest.h>

#include "FeWidgetTestSupport.h"
#include "grubs/Gui/FeReplayButton.h"
#include "grubs/Gui/GuiIconItemImpl.h"

namespace
{
// Builds a replay slot from a small layout made in code. The type must be registered first, since
// MakeSlot names it as "FeReplayButton" in that layout.
struct ReplayTest : FeTest::Fixture
{
    void SetUp() override
    {
        Fixture::SetUp();
        ASSERT_TRUE(FeReplayButton::Register());
    }
    FeReplayButton* MakeSlot()
    {
        Gui::LayoutItem image = Gui::MakeLayoutItem("IconItemImpl", "Image", 0x1, {30.0f, 20.0f});
        // The icon's record is written before the image is copied into the button's child list;
        // writing it later would leave the copy without it.
        Gui::IconItemRecord().Write(image.extra);
        Gui::LayoutItem button = FeTest::ButtonOf(
            "FeReplayButton", {FeTest::MeshChild("BoxButton", "FEReplayBox"),
                               FeTest::TextChild("TextDescriptive", 12, Gui::Colour{255, 9, 8, 7}), image});
        FeButtonItemRecord().Write(button.extra);
        return Make<FeReplayButton>(button);
    }
    static std::string Picture(FeReplayButton* p)
    {
        const Gui::Text& name = Child<Gui::IconItemImpl>(p, "Image")->GetImageName();
        return name.IsEmpty() ? "" : name.Get();
    }
};
} // namespace

// Takes one slot through empty, filled, thumbnail and back to the placeholder. The visual state is
// read after an update each time.
TEST_F(ReplayTest, AnEmptySlotFilledAgainLooksNormalWithThePlaceholder)
{
    FeReplayButton* p = MakeSlot();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetReplayIndex(), -1);
    p->SetEmpty();
    Gui::Update();
    EXPECT_EQ(p->GetVisualState(), FeButtonItemImpl::kLook_Disabled);
    EXPECT_FALSE(Child<Gui::TextItemImpl>(p, "TextDescriptive")->AreAnyFlags(Gui::kBaseFlag_Visible));
    EXPECT_EQ(Picture(p), "ReplayEmpty");
    p->SetFilled();
    Gui::Update();
    EXPECT_EQ(p->GetVisualState(), FeButtonItemImpl::kLook_Normal);
    EXPECT_TRUE(Child<Gui::TextItemImpl>(p, "TextDescriptive")->AreAnyFlags(Gui::kBaseFlag_Visible));
    EXPECT_EQ(Picture(p), "ReplayPlaceholder1");
    p->SetImage("Thumb07", 3);
    EXPECT_EQ(Picture(p), "Thumb07");
    EXPECT_EQ(Child<Gui::IconItemImpl>(p, "Image")->GetFrame(), 3u);
    // An empty name is not shown as such: it brings the placeholder back.
    p->SetImage("", 0);
    EXPECT_EQ(Picture(p), "ReplayPlaceholder1");
    p->SetDescription("Round 2");
    EXPECT_STREQ(Child<Gui::TextItemImpl>(p, "TextDescriptive")->GetText().Get(), "Round 2");
}

TEST_F(ReplayTest, BigTextIsLargerAndWhiteUntilNormalAgain)
{
    FeReplayButton* p = MakeSlot();
    ASSERT_NE(p, nullptr);
    auto* pText = Child<Gui::TextItemImpl>(p, "TextDescriptive");
    p->ShowBigText();
    EXPECT_FLOAT_EQ(pText->GetFontSize(), 20.0f);
    EXPECT_TRUE(pText->GetColour() == (Gui::Colour{255, 255, 255, 255}));
    // Size 12 and colour {255, 9, 8, 7} are what MakeSlot gave the text, so this checks that the
    // layout's values return, not some fixed default.
    p->ShowNormalText();
    EXPECT_FLOAT_EQ(pText->GetFontSize(), 12.0f);
    EXPECT_TRUE(pText->GetColour() == (Gui::Colour{255, 9, 8, 7}));
}
