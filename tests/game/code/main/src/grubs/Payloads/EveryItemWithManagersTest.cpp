// Every row of the equipment table against the round's own managers: the
// payload manager with its pools and the girder manager with its sixteen
// girders, reached through the installed links as a match reaches them. No
// item whose gadget puts a payload into play, nor the girder, is refused:
// its pool is not exhausted, its drop fits in the open and the drop puts
// its payload into play, without a refusal's report. (Without the managers the same
// items are refused, each with its report: the gadgets' own every-item
// test.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PayloadTestSupport.h"
#include "grubs/Gadgets/EquipChecks.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Payloads/Girder.h"
#include "grubs/Payloads/PayloadLinks.h"
#include "grubs/Payloads/PayloadMan.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/TaskMan.h"
#include "support/AssertCatcher.h"
#include "xapp/TaskManager.h"

namespace
{
std::string Reports(const AssertCatcher& Catcher)
{
    std::string text;
    for (const std::string& s : Catcher.Reports())
        text += s + "\n";
    return text;
}

// The reports a refusal makes: the drop check without a pool, the drop the
// payload manager turns down, and the girder gadget finding none free. (The
// test bed draws nothing and its stories answer few numbers, so a payload
// coming into play may report a mesh or a number it lacks; those are no
// refusal.)
bool SawARefusal(const AssertCatcher& Catcher)
{
    return Catcher.Saw("no payload pool") || Catcher.Saw("refused the drop") || Catcher.Saw("No free girders");
}

class EveryItemWithManagers : public PayloadFixture
{
protected:
    void TearDown() override
    {
        PayloadLinks::Install(false);
        if (m_pGirders)
        {
            m_pTaskMan->RemoveChildren(m_pGirders);
            m_pGirders->Shutdown();
            m_pGirders->Release();
            m_pGirders = nullptr;
        }
        PayloadFixture::TearDown();
    }

    GirderMan* m_pGirders = nullptr;
};
} // namespace

TEST_F(EveryItemWithManagers, NoItemWithAPayloadOrTheGirderIsRefused)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    m_pGirders = QorNewTask<GirderMan>();
    m_pGirders->AddRef();
    m_pGirders->Initialise();
    PayloadLinks::Install(true);
    uint32_t uChecked = 0;
    for (int32_t EquipID = 0; EquipID < kEquip_Max; ++EquipID)
    {
        const std::string Name = EquipEnum::GetEquipName(EquipID);
        const int32_t Kind = EquipEnum::GetPayload(EquipID);
        if (Kind == kPayload_None && EquipID != kEquip_Girder)
            continue;
        ++uChecked;
        AssertCatcher Catcher;
        EXPECT_FALSE(EquipEnum::IsPayloadPoolExhausted(EquipID)) << Name;
        if (Kind == kPayload_None)
        {
            // The gadget's placement takes the free girder and holds its
            // ghost; cancelled, it is free again.
            EquipPoolHooks& rGirders = *EquipEnum::GetPoolHooks();
            const int32_t Index = rGirders.FindFreeGirder();
            ASSERT_GE(Index, 0) << Name;
            rGirders.BeginGirderPlacement(Index, 300.0f, 700.0f, 300.0f, 690.0f, 120.0f);
            EXPECT_TRUE(rGirders.HasGirder(Index)) << Name;
            rGirders.CancelGirderPlacement(Index);
            EXPECT_EQ(rGirders.FindFreeGirder(), Index) << Name;
            EXPECT_FALSE(SawARefusal(Catcher)) << Name << ": " << Reports(Catcher);
            continue;
        }
        // Each item high in the open air, clear of the others' payloads.
        const float x = 60.0f + 20.0f * static_cast<float>(uChecked % 32);
        PayloadDrop Drop = ItemDrop(EquipID, x, 700.0f);
        ASSERT_NE(Drop.m_Array, nullptr) << Name;
        const int32_t DropKind = PayloadMan::GetDropKind(Drop.m_Array, Drop.m_PayloadIndex);
        EXPECT_TRUE(m_pMan->HasPool(DropKind)) << Name;
        EXPECT_TRUE(PayloadSeam::GetHooks().GetPayloadCollision(EquipID, Drop, x, 680.0f)) << Name;
        EXPECT_TRUE(PayloadSeam::Drop(Drop)) << Name;
        bool bInPlay = false;
        for (uint32_t i = 0; i < m_pMan->GetPoolSize(DropKind); ++i)
            bInPlay = bInPlay || m_pMan->GetPoolPayload(DropKind, i)->IsInPlay();
        EXPECT_TRUE(bInPlay) << Name;
        EXPECT_FALSE(SawARefusal(Catcher)) << Name << ": " << Reports(Catcher);
    }
    // Every payload item of the table and the girder were asked for.
    EXPECT_GE(uChecked, 30u);
}
