// Icon items: the "white" stand-in for an empty name, the sprite's frame
// and colour, rebuilding after a change, the drawn size, a missing image,
// and the record with a name longer than the record.
#include <gtest/gtest.h>

#include "GuiRenderSupport.h"
#include "GuiTestSupport.h"
#include "grubs/Gui/GuiIconItemImpl.h"
#include "support/AssertCatcher.h"

using Gui::IconItemImpl;

namespace
{
struct IconTest : GuiTest::RenderFixture
{
    IconItemImpl* Add(float w, float h)
    {
        auto* p = new IconItemImpl();
        p->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active);
        p->SetSize({w, h});
        Gui::GetMainItem()->AddChild(p);
        return p;
    }
};
} // namespace

TEST_F(IconTest, AnEmptyNameDrawsWhiteAndChangesRebuild)
{
    IconItemImpl* p = Add(40, 20);
    p->SetFrame(0x102);
    p->SetColour({200, 10, 20, 30});
    Gui::Update();
    EXPECT_STREQ(p->GetImageName().Get(), "white");
    XSpriteSetInstance* pInstance = p->GetInstance();
    ASSERT_NE(pInstance, nullptr);
    EXPECT_EQ(pInstance->GetSpriteCount(), 1u);
    uint32_t n = 0;
    EXPECT_EQ(pInstance->GetFrameNumbers(&n)[0], 2u); // the frame's low byte
    const XColor4ub c = pInstance->ReadColours(&n)[0];
    EXPECT_EQ((std::vector<int>{c.r, c.g, c.b, c.a}), (std::vector<int>{10, 20, 30, 200}));
    // Stretched over the item through the mode's scale of 0.5: the quad
    // spans -1 to 1, so half the item's size each way.
    XMatrix43f m;
    ASSERT_EQ(pInstance->GetRootMatrix(&m), S_OK);
    EXPECT_FLOAT_EQ(m.m11, 0.5f * 40.0f / 2.0f);
    EXPECT_FLOAT_EQ(m.m22, 0.5f * 20.0f / 2.0f);
    // A new colour rebuilds the instance at the next layout.
    p->SetColour({255, 1, 2, 3});
    Gui::Update();
    ASSERT_NE(p->GetInstance(), nullptr);
    EXPECT_EQ(p->GetInstance()->ReadColours(&n)[0].r, 1u);
    EXPECT_EQ(XSpriteSetInstance::GetInitialisedCount(), 1u);
    // Hidden, the instance goes.
    p->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    Gui::Update();
    EXPECT_EQ(p->GetInstance(), nullptr);
    EXPECT_EQ(XSpriteSetInstance::GetInitialisedCount(), 0u);
}

TEST_F(IconTest, AMissingImageIsReportedAndDrawsNothing)
{
    IconItemImpl* p = Add(40, 20);
    p->SetImageName("NoSuchAtlas");
    AssertCatcher asserts;
    Gui::Update();
    EXPECT_TRUE(asserts.Saw("XSUCCEEDED(Result)"));
    EXPECT_EQ(p->GetInstance(), nullptr);
}

TEST_F(IconTest, TheRecordAndANameLongerThanItsRecord)
{
    Gui::LayoutItem item = Gui::MakeLayoutItem("IconItemImpl", "Pic", 0x3, {64.0f, 32.0f});
    Gui::IconItemRecord record;
    record.imageName = "white";
    record.fScaleX = 0.5f;
    record.uFrame = 3;
    record.aColour[1] = 7;
    record.Write(item.extra);
    Gui::LayoutItem bad = Gui::MakeLayoutItem("IconItemImpl", "Bad", 0x3, {64.0f, 32.0f});
    bad.extra.U32(1000);
    bad.extra.Raw("white", 5);
    const std::vector<uint8_t> bytes = Gui::WriteLayoutItems({{"Pic", item}, {"Bad", bad}}, true);
    ASSERT_TRUE(Gui::DataLibImplLoadFrom(bytes.data(), uint32_t(bytes.size()), "FrontEnd.gui"));
    Gui::BaseItem made;
    Gui::BaseItem::Create(made, Gui::Hash::Of("Pic"));
    Gui::IconItem icon(made);
    ASSERT_TRUE(icon.Get());
    EXPECT_STREQ(icon.GetImageName().Get(), "white");
    EXPECT_EQ(icon.GetFrame(), 3u);
    EXPECT_EQ(icon.GetColour().r, 7u);
    // The image name is the item's text, shown as help only when the
    // record's own text was.
    EXPECT_STREQ(icon->GetText().Get(), "white");
    EXPECT_FALSE(icon->AreAnyFlags(Gui::kBaseFlag_HelpText));
    AssertCatcher asserts;
    Gui::BaseItem::Create(made, Gui::Hash::Of("Bad"));
    EXPECT_TRUE(asserts.Saw("Length <= Data.GetSize()"));
    Gui::IconItem badIcon(made);
    ASSERT_TRUE(badIcon.Get());
    EXPECT_TRUE(badIcon.GetImageName().IsEmpty());
    EXPECT_EQ(badIcon.GetFrame(), 0u);
}
