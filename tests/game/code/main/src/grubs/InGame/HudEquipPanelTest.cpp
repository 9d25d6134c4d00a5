// The weapon panel's rules without its screen: the row keys' grid, the
// view modes under filter stacks, the row key's pick, where a pick goes,
// the shop's prices and checks, closing, the filter stack's bound and the
// picks and purchases that come back from the network seam.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HudTestSupport.h"
#include "grubs/Hud/EquipPanelNet.h"
#include "grubs/Hud/HudDefs.h"
#include "grubs/InGame/EquipPanelState.h"
#include "grubs/InGame/HudEquipPanel.h"
#include "grubs/framework/EquipFilter.h"
#include "grubs/framework/ReplayMan.h"
#include "support/AssertCatcher.h"
#include "xapp/BaseTask.h"
#include "xbase/QorPtr.h"

namespace
{
class FakePanelState : public EquipPanelState
{
public:
    int32_t GetCoins() override { return m_nCoins; }
    void SetCoins(int32_t n) override { m_nCoins = n; }
    void AddAmmo(int32_t e) override { m_Added.push_back(e); }
    bool IsEquipEnabled(int32_t) override { return true; }
    bool IsCurrentPlayerRemote() override { return false; }
    int32_t GetCurrentGuiUser() override { return 0; }
    bool HasCurrentGamer() override { return true; }
    bool IsReplayPlayingBack() override { return false; }
    bool IsSessionBusy() override { return false; }
    void NoteWeaponPicked() override { ++m_nPicks; }
    void PlaySound(const char* psz) override { m_Sounds.push_back(psz); }
    void ReportShop(const char* psz) override { m_Reports.push_back(psz); }
    XString Translate(const char* psz) override { return XString(psz); }

    int32_t m_nCoins = 0;
    int m_nPicks = 0;
    std::vector<int32_t> m_Added;
    std::vector<std::string> m_Sounds, m_Reports;
};

class RecordingNet : public EquipPanelNet
{
public:
    void SendSelect(int32_t e) override { m_Sent.push_back(e); }
    bool ReceiveSelect(int32_t* p) override
    {
        if (m_Incoming.empty())
            return false;
        *p = m_Incoming.front();
        m_Incoming.erase(m_Incoming.begin());
        return true;
    }
    void SendPurchase(int32_t e) override { m_Bought.push_back(e); }
    bool ReceivePurchase(int32_t* p) override
    {
        if (m_IncomingBought.empty())
            return false;
        *p = m_IncomingBought.front();
        m_IncomingBought.erase(m_IncomingBought.begin());
        return true;
    }
    std::vector<int32_t> m_Sent, m_Incoming, m_Bought, m_IncomingBought;
};

class HudEquipPanelTest : public HudFixture
{
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        m_pOldState = EquipPanelState::Set(&m_Panel);
        m_pOldNet = EquipPanelNet::Set(&m_Net);
        HudDefs::ResetEquipCosts();
        m_Equip.Load();
        // Everything allowed, one of each, no delay.
        Stock(kEquip_Max, 1, 0);
        m_Equip.SetFilter(&m_Grub);
    }
    void TearDown() override
    {
        m_Equip.Unload();
        EquipPanelNet::Set(m_pOldNet);
        EquipPanelState::Set(m_pOldState);
        HudFixture::TearDown();
    }
    // Sets one item's stock (kEquip_Max: every item).
    void Stock(int32_t e, uint32_t uAmmo, uint32_t uDelay, bool bAllowed = true)
    {
        EquipPanelList* p = m_Equip.GetStock();
        for (int32_t i = 0; i < kEquip_Max; ++i)
            if (e == kEquip_Max || i == e)
                p->m_Entries[i] = {uint8_t(bAllowed ? 1 : 0), 1, uAmmo, uDelay, 0};
        ++p->m_ChangeCounter;
    }

    FakePanelState m_Panel;
    EquipPanelState* m_pOldState = nullptr;
    RecordingNet m_Net;
    EquipPanelNet* m_pOldNet = nullptr;
    HudEquipPanel m_Equip;
    EquipFilter m_Grub;
};
} // namespace

TEST_F(HudEquipPanelTest, TheRowKeysGridPutsUtilitiesInRowsFiveToNine)
{
    const struct
    {
        int32_t e, nRow, nPosition;
    } c_aCases[] = {{kEquip_Teleport, 5, 3}, {kEquip_StickUp, 8, 3},  {kEquip_Monolith, 4, 6}, {kEquip_Bazooka, 0, 0},
                    {kEquip_Shotgun, 2, 0},  {kEquip_Surrender, 9, 3}, {kEquip_JetPack, 5, 0}};
    for (const auto& c : c_aCases)
        EXPECT_EQ(m_Equip.GetToggle(c.nRow, c.nPosition), c.e) << c.e;
    for (int32_t r = 5; r < 10; ++r)
        for (int32_t p = 4; p < 7; ++p)
            EXPECT_EQ(m_Equip.GetToggle(r, p), 0);
}

TEST_F(HudEquipPanelTest, ViewModesFollowTheStockAndTheFilterStack)
{
    EquipFilter a, b;
    const int32_t e = kEquip_Grenade;
    // No opinion anywhere: the stock decides.
    m_Equip.SetFilter(&a);
    m_Equip.PushFilter(&b);
    EXPECT_EQ(m_Equip.GetButtonState(e), HudEquipPanel::kView_Selectable);
    Stock(e, 1, 2);
    EXPECT_EQ(m_Equip.GetButtonState(e), HudEquipPanel::kView_Delayed);
    Stock(e, 1, 0);
    // Excluded on top: blocked.
    b.SetState(e, EquipFilter::kState_NotAllowed);
    EXPECT_EQ(m_Equip.GetButtonState(e), HudEquipPanel::kView_Blocked);
    // Allowed on top ends the walk before the exclusion below.
    a.SetState(e, EquipFilter::kState_NotAllowed);
    b.SetState(e, EquipFilter::kState_Allowed);
    EXPECT_EQ(m_Equip.GetButtonState(e), HudEquipPanel::kView_Selectable);
    Stock(e, 0, 0);
    EXPECT_EQ(m_Equip.GetButtonState(e), HudEquipPanel::kView_NotAvailable);
    Stock(e, 3, 0, false);
    EXPECT_EQ(m_Equip.GetButtonState(e), HudEquipPanel::kView_NotAllowed);
}

TEST_F(HudEquipPanelTest, TheRowKeyStepsThroughItsRowAndWraps)
{
    XString text;
    // From outside the row: its first selectable item.
    m_Equip.SetCurrentEquip(kEquip_Shotgun);
    Stock(kEquip_Bazooka, 0, 0);
    ASSERT_TRUE(m_Equip.GetSelectPrompt(0, &text));
    EXPECT_EQ(m_Equip.GetPendingPick(), kEquip_Grenade);
    EXPECT_STREQ(text, "Gui.WeaponPanel.Grenade.Prompt");
    EXPECT_EQ(m_Net.m_Sent, std::vector<int32_t>{kEquip_Grenade});
    // While a pick is pending nothing new is picked, and it answers true.
    EXPECT_TRUE(m_Equip.GetSelectPrompt(0, &text));
    EXPECT_EQ(m_Equip.GetPendingPick(), kEquip_Grenade);
    EXPECT_EQ(m_Net.m_Sent.size(), 1u);
    m_Equip.LogicalUpdate(0);
    EXPECT_EQ(m_Equip.GetPendingPick(), HudEquipPanel::kNoPick);
    int32_t nTaken = 0;
    EXPECT_TRUE(m_Grub.TakeSelection(&nTaken));
    EXPECT_EQ(nTaken, kEquip_Grenade);
    EXPECT_EQ(m_Panel.m_nPicks, 1);

    // From the last selectable item of the row back to its first.
    Stock(kEquip_Bazooka, 1, 0);
    m_Equip.SetCurrentEquip(kEquip_ScatterBomb);
    ASSERT_TRUE(m_Equip.GetSelectPrompt(0, nullptr));
    EXPECT_EQ(m_Equip.GetPendingPick(), kEquip_Bazooka);
    m_Equip.LogicalUpdate(0);

    // A row with nothing to pick.
    for (int32_t p = 0; p < 4; ++p)
        Stock(m_Equip.GetToggle(9, p), 0, 0);
    EXPECT_FALSE(m_Equip.GetSelectPrompt(9, &text));
}

TEST_F(HudEquipPanelTest, APickGoesToTheLowestFilterThatTakesItElseTheTop)
{
    EquipFilter low, high, top;
    m_Equip.SetFilter(&low);
    m_Equip.PushFilter(&high);
    m_Equip.PushFilter(&top);
    low.SetState(kEquip_Mine, EquipFilter::kState_Routed);
    high.SetState(kEquip_Mine, EquipFilter::kState_Routed);
    int32_t n = 0;
    m_Equip.ApplySelection(kEquip_Mine);
    EXPECT_TRUE(low.TakeSelection(&n));
    EXPECT_FALSE(high.TakeSelection(&n));
    m_Equip.ApplySelection(kEquip_Yak);
    EXPECT_TRUE(top.TakeSelection(&n));
    EXPECT_EQ(n, kEquip_Yak);

    // The stack takes four filters; a fifth is refused.
    EquipFilter fourth, fifth;
    m_Equip.PushFilter(&fourth);
    AssertCatcher catcher;
    m_Equip.PushFilter(&fifth);
    EXPECT_TRUE(catcher.Saw("m_Stack + 1 != kFilter_Max"));
    EXPECT_EQ(m_Equip.GetFilterCount(), 4);
    EXPECT_EQ(m_Equip.GetFilter(3), &fourth);
    // Pushing one already there moves it to the top.
    m_Equip.PushFilter(&low);
    EXPECT_EQ(m_Equip.GetFilter(3), &low);
    EXPECT_EQ(m_Equip.GetFilter(0), &high);
    m_Equip.RemoveFromList(&high);
    EXPECT_EQ(m_Equip.GetFilterCount(), 3);
    EXPECT_EQ(m_Equip.GetFilter(0), &top);
}

TEST_F(HudEquipPanelTest, TheShopSellsWhatTheCoinsCoverAndChecksAgainWhenItApplies)
{
    m_Panel.m_nCoins = 100;
    const HudEquipPanel::ShopLook scatter = m_Equip.GetShopLook(kEquip_ScatterBomb);
    EXPECT_EQ(scatter.nMode, HudEquipPanel::kView_Selectable);
    EXPECT_EQ(scatter.uNumber, 80u);
    m_Equip.Purchase(kEquip_ScatterBomb);
    EXPECT_EQ(m_Panel.m_nCoins, 20);
    EXPECT_EQ(m_Panel.m_Added, std::vector<int32_t>{kEquip_ScatterBomb});
    EXPECT_EQ(m_Panel.m_Reports, std::vector<std::string>{"ScatterBomb"});
    EXPECT_EQ(m_Panel.m_Sounds.back(), "Fendle/Frontend/FE_Purchase");

    // Too dear: greyed with its cost; and a purchase page asking for it
    // changes nothing.
    m_Panel.m_nCoins = 50;
    const HudEquipPanel::ShopLook rocket = m_Equip.GetShopLook(kEquip_RocketYak);
    EXPECT_EQ(rocket.nMode, HudEquipPanel::kView_Blocked);
    EXPECT_EQ(rocket.uNumber, 60u);
    m_Net.m_IncomingBought = {kEquip_RocketYak};
    m_Equip.LogicalUpdate(0);
    EXPECT_EQ(m_Panel.m_nCoins, 50);
    EXPECT_EQ(m_Panel.m_Added.size(), 1u);

    // Nothing for an item at nine, unlimited, or one that costs nothing.
    m_Panel.m_nCoins = 1000;
    Stock(kEquip_Grenade, 9, 0);
    Stock(kEquip_Bazooka, 255, 0);
    for (int32_t e : {int32_t(kEquip_Grenade), int32_t(kEquip_Bazooka), int32_t(kEquip_PassTurn)})
    {
        const HudEquipPanel::ShopLook look = m_Equip.GetShopLook(e);
        EXPECT_EQ(look.nMode, HudEquipPanel::kView_NotAvailable) << e;
        EXPECT_EQ(look.uNumber, 0u);
        m_Equip.Purchase(e);
    }
    EXPECT_EQ(m_Panel.m_nCoins, 1000);
    EXPECT_EQ(m_Panel.m_Added.size(), 1u);
}

TEST_F(HudEquipPanelTest, ACloseIsSentOnceAndAFilterMayForbidIt)
{
    m_Grub.SetClosable(false);
    m_Equip.RequestClose();
    EXPECT_FALSE(m_Equip.IsCloseRequested());
    EXPECT_TRUE(m_Net.m_Sent.empty());
    m_Grub.SetClosable(true);
    m_Equip.RequestClose();
    m_Equip.RequestClose();
    EXPECT_TRUE(m_Equip.IsCloseRequested());
    EXPECT_EQ(m_Net.m_Sent, std::vector<int32_t>{HudEquipPanel::kNoPick});
    EXPECT_EQ(m_Panel.m_Sounds.back(), "Fendle/HUD/WP_Close");
    m_Equip.LogicalUpdate(0);
    EXPECT_FALSE(m_Equip.IsCloseRequested());

    // A "Select" of 61 from a peer closes; any other id is a pick.
    m_Net.m_Incoming = {kEquip_Dynamite, HudEquipPanel::kNoPick};
    m_Equip.LogicalUpdate(0);
    int32_t n = 0;
    EXPECT_TRUE(m_Grub.TakeSelection(&n));
    EXPECT_EQ(n, kEquip_Dynamite);
    EXPECT_FALSE(m_Equip.IsCloseRequested());
}

// In a logged match the panel's pick, purchase and close go into the log in
// the step the panel applies them; a view of that match applies them from
// the log in the same steps, and the panel's own presses in the view
// (which its fed channels may not repeat: the pointer's cells need their
// frames) change nothing.
TEST_F(HudEquipPanelTest, ALoggedMatchsPanelChoicesComeBackInAViewFromTheLogAlone)
{
    QorPtr<ReplayMan> pReplay(QorNewTask<ReplayMan>());
    pReplay->BeginMatchLog({0xFF, 0x00, 1});
    m_Panel.m_nCoins = 100;
    m_Equip.SetCurrentEquip(kEquip_Shotgun);
    // Step 0: the row key's pick, applied in the panel's update.
    ASSERT_TRUE(m_Equip.GetSelectPrompt(0, nullptr));
    const int32_t nPicked = m_Equip.GetPendingPick();
    m_Equip.LogicalUpdate(0);
    int32_t nTaken = 0;
    ASSERT_TRUE(m_Grub.TakeSelection(&nTaken));
    EXPECT_EQ(nTaken, nPicked);
    pReplay->EndMatchStep();
    // Step 1: a purchase, and the close the panel carries out.
    m_Equip.Purchase(kEquip_ScatterBomb);
    m_Equip.Show(false);
    m_Equip.RequestClose();
    m_Equip.LogicalUpdate(0);
    EXPECT_FALSE(m_Equip.IsShown());
    pReplay->EndMatchStep();
    const std::string log = pReplay->GetMatchLog();
    EXPECT_EQ(log, "0 = 1 " + std::to_string(nPicked) + "\n1 = 2 " + std::to_string(int32_t(kEquip_ScatterBomb)) +
                       "\n1 = 3 0\n");
    pReplay->EndMatchLog();

    pReplay->SetViewing(true);
    EXPECT_EQ(pReplay->TakeLoggedValues(log), "");
    pReplay->BeginView();
    m_Panel.m_nCoins = 100;
    m_Panel.m_Added.clear();
    // Step 0: the panel's own pick and close are dropped; the log's pick
    // is applied.
    m_Equip.Show(false);
    ASSERT_TRUE(m_Equip.GetSelectPrompt(2, nullptr));
    ASSERT_NE(m_Equip.GetPendingPick(), nPicked);
    m_Equip.RequestClose();
    m_Equip.LogicalUpdate(0);
    ASSERT_TRUE(m_Grub.TakeSelection(&nTaken));
    EXPECT_EQ(nTaken, nPicked);
    EXPECT_FALSE(m_Grub.TakeSelection(&nTaken)) << "the panel's own pick went nowhere";
    EXPECT_TRUE(m_Equip.IsShown()) << "the panel's own close waits for the log's";
    EXPECT_EQ(m_Panel.m_nCoins, 100);
    pReplay->EndMatchStep();
    // Step 1: the log's purchase and close.
    m_Equip.LogicalUpdate(0);
    EXPECT_EQ(m_Panel.m_nCoins, 20);
    EXPECT_EQ(m_Panel.m_Added, std::vector<int32_t>{kEquip_ScatterBomb});
    EXPECT_FALSE(m_Equip.IsShown());
    EXPECT_EQ(pReplay->GetMatchLog(), "") << "a view logs nothing";
    pReplay->SetViewing(false);
}
