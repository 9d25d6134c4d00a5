// The purchased grub pop-up: every user's focus on "ButtonA", the name
// and the grub in a good mood, other buttons passed on, "ButtonA" and the
// back request closing it, Close twice, Show twice leaving one dialog.
#include <gtest/gtest.h>

#include <algorithm>

#include "FeWidgetTestSupport.h"
#include "grubs/Gui/GrubPurchasedDialog.h"
#include "support/AssertCatcher.h"

namespace
{
// Handler for the dialog's parent. It logs and takes button activations and lets other events go
// on, so the number of its log lines tells how many presses the dialog passed on.
bool DialogParent(Gui::BaseItemImpl*, Gui::BaseEventImpl* pEvent)
{
    if (pEvent->GetType() != Gui::kGuiEvent_ButtonActivated)
        return false;
    FeTest::Log().push_back("parent activated");
    return true;
}

struct PurchasedTest : FeTest::Fixture
{
    void SetUp() override
    {
        Fixture::SetUp();
        // The item kinds have to be registered before Show runs, because items are made from the
        // layout by looking up their factory.
        FeRegisterButtonKinds();
        ASSERT_TRUE(FeGrubItemImpl::Register());
        Gui::LayoutItem screen = Gui::MakeLayoutItem("GridItemImpl", "ScreenPurchasedGrub", 0x3, {400.0f, 300.0f});
        // ButtonB goes in ahead of ButtonA, so a focus that merely fell on the first child would
        // not pass for focus on ButtonA.
        for (const char* pszButton : {"ButtonB", "ButtonA"})
        {
            Gui::LayoutItem button = FeTest::ButtonOf("FeButtonItemImpl", {FeTest::MeshChild("BoxButton", "FEButtonWhite")});
            button.record.uName = Gui::Hash::Of(pszButton);
            FeButtonItemRecord().Write(button.extra);
            screen.children.push_back(button);
        }
        screen.children.push_back(FeTest::TextChild("TextGrubName"));
        Gui::LayoutItem grub = Gui::MakeLayoutItem("FeGrubItemImpl", "GrubMesh", 0x1, {100.0f, 100.0f});
        GrubItemRecord().Write(grub.extra);
        screen.children.push_back(grub);
        // One position and one rotation per child, filled in after the last child is added so that
        // the lists match: four of each here.
        for (size_t i = 0; i < screen.children.size(); ++i)
        {
            screen.positions.push_back({0.0f, 0.0f});
            screen.rotations.push_back(0.0f);
        }
        ASSERT_TRUE(GuiTest::LoadLayout({{"ScreenPurchasedGrub", screen}}));
        m_pParent = new Gui::ListItemImpl();
        m_pParent->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active);
        m_pParent->SetHandler(&DialogParent);
        // The main item's reference keeps the parent alive; m_pParent is a plain pointer and holds
        // none.
        Gui::GetMainItem()->AddChild(m_pParent);
        m_Team.attachments[0] = "Hat";
        m_Team.victoryDance = "Polka";
        m_Grub.name = "Sergeant Pip";
        m_Grub.className = "Scout";
    }
    void TearDown() override
    {
        // Runs while the GUI is still up. A test may have closed the dialog already, so Close has
        // to accept an empty slot.
        GrubPurchasedDialog::Close(m_Slot);
        Fixture::TearDown();
    }
    FeButtonItemImpl* Button(const char* pszName)
    {
        // Call this only while m_Slot holds a dialog, as the slot is used without a check.
        return Gui::Cast<FeButtonItemImpl>(m_Slot->FindItem(pszName));
    }
    Gui::ListItemImpl* m_pParent = nullptr;
    Gui::GridItem m_Slot;
    FeTeamLook m_Team;
    FeGrubRecordView m_Grub;
};
} // namespace

TEST_F(PurchasedTest, ShowsTheGrubWithEveryUsersFocusOnButtonA)
{
    GrubPurchasedDialog::Show(m_Slot, m_pParent, 0x3, &m_Team, &m_Grub);
    ASSERT_NE(m_Slot.Get(), nullptr);
    const int32_t nButtonA = m_Slot->IndexOf(m_Slot->FindItem("ButtonA"));
    // The dialog was shown with mask 0x3, yet the focus is expected for every user index and not
    // just for users 0 and 1.
    for (uint32_t u = 0; u < Gui::kMaxUsers; ++u)
        EXPECT_EQ(m_Slot->GetSelectedIndex(u), nButtonA) << u;
    EXPECT_STREQ(Gui::Cast<Gui::TextItemImpl>(m_Slot->FindItem("TextGrubName"))->GetText().Get(), "Sergeant Pip");
    auto* pGrub = Gui::Cast<FeGrubItemImpl>(m_Slot->FindItem("GrubMesh"));
    ASSERT_NE(pGrub, nullptr);
    EXPECT_EQ(pGrub->GetMood(), FeGrubItemImpl::kMood_Content);
    EXPECT_FALSE(pGrub->GetPendingAnim().IsEmpty());
    EXPECT_EQ(m_Slot->GetUserMask(), 0x3);
    // Without a grub record the name is empty.
    AssertCatcher reports;
    // The first dialog is still in the slot, so this call reports as well; the catcher takes that
    // report.
    GrubPurchasedDialog::Show(m_Slot, m_pParent, 255, nullptr, nullptr);
    EXPECT_TRUE(Gui::Cast<Gui::TextItemImpl>(m_Slot->FindItem("TextGrubName"))->GetText().IsEmpty());
}

TEST_F(PurchasedTest, ButtonAClosesOtherButtonsGoOn)
{
    GrubPurchasedDialog::Show(m_Slot, m_pParent, 255, &m_Team, &m_Grub);
    Gui::Update();
    Button("ButtonB")->OnClick(0);
    // Exactly one line means that ButtonB's press got past the dialog to the parent's handler, and
    // only once.
    EXPECT_EQ(std::count(FeTest::Log().begin(), FeTest::Log().end(), "parent activated"), 1);
    ASSERT_NE(m_Slot.Get(), nullptr);
    Button("ButtonA")->OnClick(2);
    EXPECT_EQ(m_Slot.Get(), nullptr);
    // The slot is empty at once, but queued kills are carried out in an update, so the parent's
    // children are counted after one.
    Gui::Update();
    EXPECT_EQ(m_pParent->GetCount(), 0);
}

TEST_F(PurchasedTest, BackClosesAndShowTwiceLeavesOne)
{
    GrubPurchasedDialog::Show(m_Slot, m_pParent, 255, &m_Team, &m_Grub);
    {
        AssertCatcher reports;
        GrubPurchasedDialog::Show(m_Slot, m_pParent, 255, &m_Team, &m_Grub);
        EXPECT_TRUE(reports.Saw("called while previous dialog still valid"));
    }
    // After the update only the second dialog may remain under the parent.
    Gui::Update();
    EXPECT_EQ(m_pParent->GetCount(), 1);
    Gui::UserEventImpl back(kFeEvent_Back, m_Slot.Get(), 0);
    EXPECT_TRUE(m_Slot->HandleEvent(&back));
    EXPECT_EQ(m_Slot.Get(), nullptr);
    // The back request has emptied the slot already, so this second Close must do nothing.
    GrubPurchasedDialog::Close(m_Slot);
    Gui::Update();
    EXPECT_EQ(m_pParent->GetCount(), 0);
}
