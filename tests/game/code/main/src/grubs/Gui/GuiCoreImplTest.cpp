// The GUI core: start-up, the order of one update (pumps, the two kill
// passes, relayout), the queues, re-entry, and the game's step running the
// update.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/framework/TaskManHooks.h"
#include "support/AssertCatcher.h"

using namespace GuiTest;

namespace
{
using CoreTest = CoreFixture;

int g_nRelayouts = 0;
void CountRelayouts()
{
    ++g_nRelayouts;
}

ProbeItemImpl* Probe(const char* pszTag, Gui::ListItemImpl* pParent)
{
    auto* p = new ProbeItemImpl();
    p->m_strTag = pszTag;
    if (pParent)
        pParent->AddChild(p);
    return p;
}
} // namespace

TEST_F(CoreTest, StartUpMakesTheRootsAndRegistersTheKinds)
{
    Gui::GridItem root = Gui::GetRootItem();
    Gui::GridItem main = Gui::GetMainItem();
    Gui::TestItem test = Gui::GetTestItem();
    ASSERT_EQ(root->GetCount(), 2);
    EXPECT_EQ(root->GetChild(0), main.Get());
    EXPECT_EQ(root->GetChild(1), test.Get());
    EXPECT_EQ(root->GetName(), Gui::Hash("GuiRoot"));
    EXPECT_EQ(main->GetName(), Gui::Hash("GuiMain"));
    EXPECT_EQ(test->GetName(), Gui::Hash("GuiTest"));
    EXPECT_EQ(root->GetFlags(), 0xCBu);
    EXPECT_EQ(main->GetFlags(), 0xCBu);
    EXPECT_EQ(test->GetFlags(), 0x60Eu);
    EXPECT_EQ(main->GetStoredSize(), (Gui::Vector2{1024, 576}));
    // Core, parent and this handle.
    EXPECT_EQ(main->GetRefs(), 3);
    uint32_t uKinds = 0;
    for (const Gui::BuiltInKind* p = Gui::GetBuiltInKinds(&uKinds); uKinds--; ++p)
        EXPECT_EQ(Gui::TypeLibImplFind(Gui::Hash::Of(p->pszName)), p->pfnFactory) << p->pszName;
}

TEST_F(CoreTest, OneUpdateRunsPumpsKillsAndRelayoutInOrder)
{
    Gui::GridItem main = Gui::GetMainItem();
    ProbeItemImpl* pKept = Probe("kept", main.Get());
    ProbeItemImpl* pVetoing = Probe("vetoing", main.Get());
    ProbeItemImpl* pGone = Probe("gone", main.Get());
    Probe("after", main.Get());
    pVetoing->m_bVeto = true;
    Gui::CoreHooks hooks;
    hooks.pfnClearHits = &CountRelayouts;
    Gui::SetCoreHooks(hooks);
    Gui::Update();
    g_nRelayouts = 0;

    pKept->RequestPump();
    pGone->RequestPump();
    pGone->QueueKill();
    pVetoing->QueueKill();
    Log().clear();
    Gui::Update();
    EXPECT_EQ(Log(), (std::vector<std::string>{"kept event 0", "gone event 0", "gone event 1", "gone free", "vetoing event 1",
                                               "gone event 2", "gone deleted"}));
    EXPECT_EQ(g_nRelayouts, 1);
    // The parent freed the killed item's resources as it let it go; the
    // vetoed kill left the item where it was, ready to be killed again.
    ASSERT_EQ(main->GetCount(), 3);
    EXPECT_EQ(main->GetChild(1), pVetoing);
    EXPECT_FALSE(pVetoing->AreAnyFlags(Gui::kBaseFlag_KillPending));
    EXPECT_EQ(Gui::KillQueueCount(), 0u);
    // Empty queues and a valid layout: no relayout.
    Gui::Update();
    EXPECT_EQ(g_nRelayouts, 1);

    // Killed while it asks for more pumps: 0, 1, 2, and out of the pump queue.
    pKept->m_bPumpAgain = true;
    pKept->RequestPump();
    pKept->QueueKill();
    Log().clear();
    Gui::Update();
    EXPECT_EQ(Log(), (std::vector<std::string>{"kept event 0", "kept event 1", "kept free", "kept event 2", "kept deleted"}));
    EXPECT_EQ(Gui::PumpQueueCount(), 0u);

    // Without a parent: 1 and 2, then released.
    ProbeItemImpl* pLoose = Probe("loose", nullptr);
    Gui::BaseItem(pLoose)->QueueKill(); // the handle lets go, the queue keeps it
    Log().clear();
    Gui::Update();
    EXPECT_EQ(Log(), (std::vector<std::string>{"loose event 1", "loose event 2", "loose deleted"}));
    Gui::SetCoreHooks(Gui::CoreHooks());
}

TEST_F(CoreTest, ThePumpQueueGrowsAndAPumpAskedForInAPumpWaits)
{
    std::vector<Gui::BaseItem> items;
    std::vector<uint32_t> capacities = {Gui::PumpQueueCapacity()};
    for (int i = 0; i < 15; ++i)
    {
        items.emplace_back(new ProbeItemImpl());
        items.back()->RequestPump();
        if (Gui::PumpQueueCapacity() != capacities.back())
            capacities.push_back(Gui::PumpQueueCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{0, 2, 6, 14, 30}));
    Gui::Update();
    EXPECT_EQ(Gui::PumpQueueCount(), 0u);
    // One pump event per update for an item that asks again each time.
    auto* pAgain = static_cast<ProbeItemImpl*>(items[0].Get());
    pAgain->m_bPumpAgain = true;
    pAgain->RequestPump();
    Log().clear();
    Gui::Update();
    Gui::Update();
    EXPECT_EQ(Log(), (std::vector<std::string>{"probe event 0", "probe event 0"}));
    EXPECT_EQ(Gui::PumpQueueCount(), 1u);
}

TEST_F(CoreTest, AnUpdateInsideAnUpdateIsRefused)
{
    static int s_nInner = 0;
    Gui::CoreHooks hooks;
    hooks.pfnFocusPass = [](uint32_t uUser) {
        if (uUser == 0)
        {
            ++s_nInner;
            Gui::Update();
        }
    };
    Gui::SetCoreHooks(hooks);
    auto* pProbe = new ProbeItemImpl();
    Gui::BaseItem item(pProbe);
    AssertCatcher asserts;
    Log().clear();
    item->RequestPump();
    Gui::Update();
    EXPECT_EQ(s_nInner, 1);
    EXPECT_TRUE(asserts.Saw("!g_Pump && \"The gui is not re-entrant\""));
    EXPECT_EQ(Log(), (std::vector<std::string>{"probe event 0"}));
    Gui::SetCoreHooks(Gui::CoreHooks());
    // The game's step runs the update while the GUI is up.
    item->RequestPump();
    TaskManHooks hooksOfTheStep;
    hooksOfTheStep.GuiUpdate();
    EXPECT_EQ(Log().size(), 2u);
}

TEST_F(CoreTest, ShutDownLetsQueuedItemsGo)
{
    auto* pProbe = new ProbeItemImpl();
    Gui::BaseItem(pProbe)->RequestPump();
    auto* pKilled = new ProbeItemImpl();
    pKilled->m_strTag = "killed";
    Gui::BaseItem(pKilled)->QueueKill();
    Log().clear();
    Gui::Done();
    EXPECT_EQ(Log(), (std::vector<std::string>{"killed free", "killed deleted", "probe free", "probe deleted"}));
    // The step no longer reaches the GUI.
    TaskManHooks hooksOfTheStep;
    hooksOfTheStep.GuiUpdate();
    Gui::Init(Gui::Config());
}
