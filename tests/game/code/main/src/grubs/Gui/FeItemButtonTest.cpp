// Item buttons: the wobble while highlighted (one sine period every 66
// pumps between -30 and +30 degrees), the tints, the item fitted to the
// button by its bounding sphere; text buttons keeping their title's look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "FeWidgetTestSupport.h"
#include "grubs/Gui/FeItemButton.h"
#include "grubs/Gui/GuiIconItemImpl.h"

namespace
{
// Every item's sphere: centre (1, 2, 3), radius 5.
bool ItemSphere(const char*, float afSphere[4])
{
    afSphere[0] = 1.0f, afSphere[1] = 2.0f, afSphere[2] = 3.0f, afSphere[3] = 5.0f;
    return true;
}

struct ItemButtonTest : FeTest::Fixture
{
    void SetUp() override
    {
        Fixture::SetUp();
        FeSetMeshSphereSource(&ItemSphere);
        ASSERT_TRUE(FeItemButton::Register());
        ASSERT_TRUE(FeTextButton::Register());
    }
    void TearDown() override
    {
        FeSetMeshSphereSource(nullptr);
        Fixture::TearDown();
    }
};
} // namespace

TEST_F(ItemButtonTest, TheItemWobblesWhileHighlighted)
{
    Gui::LayoutItem button = FeTest::ButtonOf("FeItemButton", {FeTest::MeshChild("Box", "FEItemBox"),
                                                               FeTest::MeshChild("Item", "FEGrenade")});
    button.extra.U32(7);
    Gui::WriteRecordString(button.extra, "Grenade");
    FeItemButton* p = Make<FeItemButton>(button);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetItemValue(), 7u);
    EXPECT_STREQ(p->GetItemName().Get(), "Grenade");
    Gui::Update();
    auto* pItem = static_cast<FeTest::LoggingMesh*>(Child<Gui::MeshItemImpl>(p, "Item")->GetGraphics());
    ASSERT_NE(pItem, nullptr);
    // Turned a quarter about y: the scale (20 / 5) lands on the x-z term,
    // then the mode's depth scale.
    EXPECT_NEAR(std::fabs(pItem->m_Matrix.m13), 4.0f * std::fabs(Gui::GetScreenMode().m[2][2]), 1e-4f);
    EXPECT_NEAR(pItem->m_Matrix.m11, 0.0f, 1e-4f);

    FeTest::Log().clear();
    p->OnFocusEnter(0);
    EXPECT_EQ(FeTest::Log(), std::vector<std::string>{"FEItemBox tint 1101"});
    std::vector<float> angles;
    for (int i = 0; i < 2 * FeItemButton::kWobblePumps; ++i)
    {
        p->OnPump();
        angles.push_back(p->GetSpinAngle());
    }
    EXPECT_NEAR(*std::max_element(angles.begin(), angles.end()), 30.0f, 0.1f);
    EXPECT_NEAR(*std::min_element(angles.begin(), angles.end()), -30.0f, 0.1f);
    for (int i = 0; i < FeItemButton::kWobblePumps; ++i)
        EXPECT_FLOAT_EQ(angles[size_t(i)], angles[size_t(i + FeItemButton::kWobblePumps)]) << i;
    EXPECT_NE(angles[0], angles[FeItemButton::kWobblePumps / 4]);
    p->OnFocusLeave(0);
    EXPECT_EQ(p->GetSpinAngle(), 0.0f);
    p->OnPump();
    EXPECT_EQ(p->GetSpinAngle(), 0.0f);
}

TEST_F(ItemButtonTest, ATextButtonKeepsItsTitlesLook)
{
    Gui::LayoutItem button = FeTest::ButtonOf("FeTextButton", {FeTest::TextChild("Title", 18, {255, 4, 5, 6})});
    button.extra.U32(0);
    FeTextButton* p = Make<FeTextButton>(button);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetTitleSize(), 18);
    EXPECT_TRUE(p->GetTitleColour() == (Gui::Colour{255, 4, 5, 6}));
}
