// The crates: teleporting in, the drag after it, water and damage, the lit
// fuse, the weighted item tables, the kinds' random drops, collection
// through the crate bots' questions, and the 197-byte snapshot.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PayloadTestSupport.h"
#include "grubs/Landscape3D/RandomLandscape.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Payloads/CratePayload.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/World/InteractionBots.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/PayloadData.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/Payloads/PayloadLinks.h"

class CratePayloadTest : public PayloadFixture
{
protected:
    void SetUp() override
    {
        PayloadFixture::SetUp();
        if (m_bHaveData)
            PayloadData::Load();
    }
    CratePayload* Crate(int32_t Kind, uint32_t i = 0)
    {
        return static_cast<CratePayload*>(m_pMan->GetPoolPayload(Kind, i));
    }
    PayloadDrop CrateDrop(int32_t nStandalone, float x, float y)
    {
        PayloadDrop drop;
        drop.m_StoryID = m_pStories->Make({});
        Script::Datum* pDatum = PayloadData::GetDatum(nStandalone);
        drop.m_Array = pDatum;
        drop.m_Time = Now();
        drop.m_Position[0] = x;
        drop.m_Position[1] = y;
        if (pDatum)
            pDatum->Release(); // the loaded data keeps it
        return drop;
    }
};

// A crate teleports in: unseen and weightless until "PreTeleportDelay"
// (1.5 s) after its drop, then falls; its activity ends at
// "PostTeleportDelay"; the next update sets its drag to 0.99. Placed
// directly, it is idle at once.
TEST_F(CratePayloadTest, ATeleportingCrateAppearsFallsAndSettlesItsDrag)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    const uint32_t uDrop = Now();
    ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(CrateDrop(kSP_HealthCrate, 300.0f, 600.0f))));
    CratePayload* pCrate = Crate(kPayload_HealthCrate);
    EXPECT_EQ(pCrate->GetState(), CratePayload::kState_TeleportWait);
    EXPECT_EQ(pCrate->GetGravityFactor(), 0.0f);
    EXPECT_EQ(pCrate->GetHealth(), 1);
    EXPECT_EQ(pCrate->GetHardTimeOut(), ~0u);
    uint32_t uAppeared = 0, uIdle = 0;
    for (int i = 0; i < 200 && !uIdle; ++i)
    {
        const uint32_t uNow = Now();
        Step();
        if (!uAppeared && pCrate->GetState() == CratePayload::kState_TeleportAppear)
            uAppeared = uNow;
        if (!uIdle && pCrate->GetState() == CratePayload::kState_Idle)
            uIdle = uNow;
    }
    EXPECT_GT(uAppeared, uDrop + 1500u);
    EXPECT_LE(uAppeared, uDrop + 1500u + 33u);
    EXPECT_EQ(pCrate->GetGravityFactor(), 1.0f);
    EXPECT_GT(uIdle, uDrop + 2500u);
    EXPECT_LE(uIdle, uDrop + 2500u + 33u);
    EXPECT_EQ(pCrate->GetCrateData().m_DragTimer, uIdle + 4000u);
    Step();
    EXPECT_EQ(pCrate->GetCrateData().m_DragTimer, 0u);
    EXPECT_FLOAT_EQ(pCrate->GetAvatar().GetWork().m_fDrag, 0.99f);
    pCrate->RemoveFromPlay();

    PayloadDrop placed = CrateDrop(kSP_WeaponCrate, 300.0f, 600.0f);
    placed.m_DroppedByPlane = 1;
    ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(placed)));
    EXPECT_EQ(Crate(kPayload_WeaponCrate)->GetState(), CratePayload::kState_Idle);
    EXPECT_FLOAT_EQ(Crate(kPayload_WeaponCrate)->GetAvatar().GetWork().m_fDrag, 0.99f);
}

// What ends a crate, as a table: water bursts even an invincible one; any
// damage bursts a vulnerable one on the next update; a lit fuse bursts it
// 2500 ms later, a second hit not restarting it.
TEST_F(CratePayloadTest, WaterDamageAndTheFuse)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    const struct
    {
        const char* pszCase;
        bool bInvincible;
        int nDamage;
        bool bWater;
        bool bFuse;
        bool bBursts;
    } kCases[] = {
        {"water", false, 0, true, false, true},
        {"water, invincible", true, 0, true, false, true},
        {"damage", false, 1, false, false, true},
        {"damage, invincible", true, 5, false, false, false},
        {"nothing", false, 0, false, false, false},
    };
    for (const auto& c : kCases)
    {
        s_Effects.clear();
        SetWaterLevel(-1000.0f);
        PayloadDrop drop = CrateDrop(kSP_CoinCrate, 300.0f, 600.0f);
        drop.m_DroppedByPlane = 1;
        drop.m_Invincible = c.bInvincible ? 1 : 0;
        ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(drop)));
        CratePayload* pCrate = Crate(kPayload_CoinCrate);
        if (c.nDamage)
            pCrate->AddPendingDamage(c.nDamage, false);
        if (c.bWater)
            SetWaterLevel(700.0f);
        Step();
        EXPECT_EQ(!pCrate->IsInPlay(), c.bBursts) << c.pszCase;
        EXPECT_EQ(s_Effects.size(), c.bBursts ? 1u : 0u) << c.pszCase;
        if (pCrate->IsInPlay())
            pCrate->RemoveFromPlay();
    }

    SetWaterLevel(-1000.0f);
    PayloadDrop drop = CrateDrop(kSP_CoinCrate, 300.0f, 600.0f);
    drop.m_DroppedByPlane = 1;
    ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(drop)));
    CratePayload* pCrate = Crate(kPayload_CoinCrate);
    const uint32_t uLit = Now();
    pCrate->LightFuse();
    EXPECT_EQ(pCrate->GetExplodeTime(), uLit + 2500u);
    Step(30);
    pCrate->LightFuse();
    EXPECT_EQ(pCrate->GetExplodeTime(), uLit + 2500u) << "a second hit does not restart it";
    uint32_t uLast = 0;
    while (pCrate->IsInPlay() && Now() < uLit + 4000u)
    {
        uLast = Now();
        Step();
    }
    EXPECT_FALSE(pCrate->IsInPlay());
    EXPECT_GE(uLast, uLit + 2500u);
    EXPECT_LT(uLast, uLit + 2500u + 33u);
}

// The weighted pick with every weapon enabled: draw 0 gives the first item
// of the table, 0.5 the middle one, the largest draw the last.
TEST_F(CratePayloadTest, TheWeightedTablesPickInEquipmentOrder)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    CrateItemTable& rWeapons = CrateWeapon::GetTable();
    rWeapons.Build();
    ASSERT_FLOAT_EQ(rWeapons.m_fTotal, 34.0f);
    EXPECT_TRUE(CrateWeapon::HasAnyItem());
    const struct
    {
        float fDraw;
        const char* pszItem;
    } kCases[] = {{0.0f, "Bazooka"}, {0.5f, "RagingBison"}, {0.9999999f, "CrateStrike"}, {1.0f, "CrateStrike"}};
    for (const auto& c : kCases)
        EXPECT_STREQ(EquipEnum::GetEquipName(rWeapons.Pick(c.fDraw)), c.pszItem) << c.fDraw;

    // Unlimited bazookas for the round's first team, and a disallowed mine,
    // are never drawn.
    for (int32_t e = 0; e < kEquip_Max; ++e)
        MatchSpec::SetRoundTeamEquip(0, 0, e, 1, 0, true);
    MatchSpec::SetRoundTeamEquip(0, 0, kEquip_Bazooka, 255, 0, true);
    MatchSpec::SetRoundTeamEquip(0, 0, kEquip_Mine, 1, 0, false);
    MatchSpec::LockMatch();
    MatchSpec::OpenRound();
    rWeapons.Build();
    EXPECT_FLOAT_EQ(rWeapons.m_fTotal, 32.0f);
    EXPECT_FALSE(rWeapons.m_abEnabled[kEquip_Bazooka]);
    EXPECT_FALSE(rWeapons.m_abEnabled[kEquip_Mine]);
    EXPECT_STREQ(EquipEnum::GetEquipName(rWeapons.Pick(0.0f)), "HomingMissile");

    CrateItemTable empty = rWeapons;
    for (bool& b : empty.m_abEnabled)
        b = false;
    empty.m_fTotal = 0.0f;
    EXPECT_EQ(empty.Pick(0.3f), 0) << "nothing enabled: Nothing";
    EXPECT_FALSE(empty.HasAnyItem());
}

// In a cavern an item that cannot be held in a cave is never drawn; the
// same item is drawn on open land.
TEST_F(CratePayloadTest, AnItemThatCannotBeHeldInACaveIsLeftOutOfCavernCrates)
{
    PAYLOAD_NEEDS_DATA();
    std::string item = ReadEquipFile("RagingBison.txt");
    const std::string head = "RagingBison =\r\n{\r\n";
    ASSERT_EQ(item.rfind(head, 0), 0u);
    item.insert(head.size(), "    CanHoldInCave = false;\r\n");
    WriteEquipFile("RagingBison.txt", item);
    Start();
    RandomLandscape* pLand = QorNewTask<RandomLandscape>();
    pLand->AddRef();
    CrateItemTable& rWeapons = CrateWeapon::GetTable();
    for (const bool bCavern : {false, true})
    {
        pLand->GetMask().m_bCavern = bCavern ? 1 : 0;
        rWeapons.Build();
        EXPECT_EQ(rWeapons.m_abEnabled[kEquip_RagingBison], !bCavern) << bCavern;
        EXPECT_FLOAT_EQ(rWeapons.m_fTotal, bCavern ? 33.0f : 34.0f) << bCavern;
        EXPECT_TRUE(rWeapons.m_abEnabled[kEquip_Bazooka]) << "the others hold in caves by default";
        uint32_t uBisons = 0;
        for (int i = 0; i <= 100; ++i)
            uBisons += rWeapons.Pick(float(i) / 100.0f) == kEquip_RagingBison ? 1 : 0;
        EXPECT_EQ(uBisons > 0, !bCavern) << bCavern;
    }
    pLand->Release();
    rWeapons.Build();
}

// The turn asks whether a kind has anything to give before it drops a crate
// of it. The table used to be built only by a crate of the kind being
// initialised (and cleared by one shut down), so with the table unbuilt the
// answer was "nothing" and no weapon or utility crate ever dropped: the
// question and the drop build it for the round themselves.
TEST_F(CratePayloadTest, TheKindsAnswerAndPickWithoutACrateHavingBuiltTheirTable)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    MatchSpec::LockMatch();
    MatchSpec::OpenRound();
    for (CrateItemTable* pTable : {&CrateWeapon::GetTable(), &CrateUtility::GetTable()})
        pTable->m_bBuilt = false;
    EXPECT_TRUE(CrateWeapon::HasAnyItem());
    EXPECT_TRUE(CrateUtility::HasAnyItem());
    EXPECT_TRUE(CrateWeapon::GetTable().m_bBuilt);

    CrateWeapon::GetTable().m_bBuilt = false;
    PayloadDrop weapon = CrateDrop(kSP_WeaponCrate, 10.0f, 20.0f);
    ASSERT_TRUE(XSUCCEEDED(Crate(kPayload_WeaponCrate)->CompleteRandomDrop(weapon)));
    EXPECT_GT(weapon.m_Contents, 0) << "an item, not nothing";
    CrateUtility::GetTable().m_bBuilt = false;
    PayloadDrop utility = CrateDrop(kSP_UtilityCrate, 10.0f, 20.0f);
    ASSERT_TRUE(XSUCCEEDED(Crate(kPayload_UtilityCrate)->CompleteRandomDrop(utility)));
    EXPECT_GT(utility.m_Contents, 0) << "an item, not nothing";
}

// The kinds' random drops: 3 units higher; health from the round's
// "HealthInCrate", coins always 10.
TEST_F(CratePayloadTest, RandomDropsCompleteTheirRecords)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    MatchSpec::SetRoundHealthInCrate(0, 255);
    MatchSpec::LockMatch();
    MatchSpec::OpenRound();
    PayloadDrop health = CrateDrop(kSP_HealthCrate, 10.0f, 20.0f);
    ASSERT_TRUE(XSUCCEEDED(Crate(kPayload_HealthCrate)->CompleteRandomDrop(health)));
    EXPECT_EQ(health.m_Quantity, 255u);
    EXPECT_FLOAT_EQ(health.m_Position[1], 23.0f);
    PayloadDrop coin = CrateDrop(kSP_CoinCrate, 10.0f, 20.0f);
    ASSERT_TRUE(XSUCCEEDED(Crate(kPayload_CoinCrate)->CompleteRandomDrop(coin)));
    EXPECT_EQ(coin.m_Quantity, 10u);
    EXPECT_EQ(coin.m_Contents, 0);
    PayloadDrop weapon = CrateDrop(kSP_WeaponCrate, 10.0f, 20.0f);
    ASSERT_TRUE(XSUCCEEDED(Crate(kPayload_WeaponCrate)->CompleteRandomDrop(weapon)));
    EXPECT_EQ(weapon.m_Quantity, 1u);
    EXPECT_GT(weapon.m_Contents, 0);
    EXPECT_FLOAT_EQ(weapon.m_Position[1], 23.0f);
}

// Collection through the bots' questions: the crate answers its contents
// and flags, is collected once, and leaves play when its clip is over; a
// team-specific crate names its team to the physics handlers.
TEST_F(CratePayloadTest, CollectionThroughTheBotsQuestions)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    PayloadLinks::Install(true);
    PayloadDrop drop = CrateDrop(kSP_WeaponCrate, 300.0f, 600.0f);
    drop.m_DroppedByPlane = 1;
    drop.m_Contents = kEquip_Grenade;
    drop.m_Quantity = 3;
    drop.m_TeamSpecific = 1;
    drop.m_Team = 1;
    ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(drop)));
    CratePayload* pCrate = Crate(kPayload_WeaponCrate);
    InteractionBotHooks& bots = InteractionBots_GetHooks();
    PhysicsGameHooks& game = PhysicsHandlers_GetGameHooks();
    EXPECT_TRUE(bots.IsCrate(pCrate));
    EXPECT_TRUE(game.IsCrate(pCrate));
    EXPECT_FALSE(game.IsGrub(pCrate));
    int32_t nTeam = -1;
    EXPECT_TRUE(game.GetCrateTeam(pCrate, &nTeam));
    EXPECT_EQ(nTeam, 1);
    const CrateContents contents = bots.GetContents(pCrate);
    EXPECT_EQ(contents.nEquipment, kEquip_Grenade);
    EXPECT_EQ(contents.nQuantity, 3);
    EXPECT_EQ(contents.nContents, static_cast<int32_t>(pCrate->GetPayloadHandle()));
    EXPECT_FALSE(bots.IsCollected(pCrate));
    bots.Collect(pCrate);
    EXPECT_TRUE(bots.IsCollected(pCrate));
    EXPECT_EQ(pCrate->GetState(), CratePayload::kState_Collected);
    EXPECT_FALSE(pCrate->GetAvatar().IsEnabled());
    Step();
    EXPECT_FALSE(pCrate->IsInPlay()) << "no clip to wait for here";
    bots.DelayedDestruction(pCrate);
    PayloadLinks::Install(false);
}

// 197 bytes: the base's 149, then the crate's 48; a crate saved while it
// falls and loaded repeats its next 100 steps.
TEST_F(CratePayloadTest, SnapshotRepeatsAfterALoad)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    PayloadDrop drop = CrateDrop(kSP_UtilityCrate, 300.0f, 3000.0f);
    drop.m_Contents = kEquip_JetPack;
    drop.m_Quantity = 2;
    drop.m_BoobyTrapped = 1;
    ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(drop)));
    CratePayload* pCrate = Crate(kPayload_UtilityCrate);
    EXPECT_EQ(pCrate->GetDataSize(), 197u);
    std::vector<uint8_t> image(197, 0xAB);
    EXPECT_EQ(pCrate->SaveData(image.data()), 197u);
    uint32_t u = 0;
    std::memcpy(&u, &image[149], 4);
    EXPECT_EQ(u, CratePayload::kState_TeleportWait);
    std::memcpy(&u, &image[149 + 28], 4);
    EXPECT_EQ(u, static_cast<uint32_t>(kEquip_JetPack));
    EXPECT_EQ(image[149 + 36], 1) << "booby-trapped";
    Step(60);
    ExpectTheSameStepsAfterALoad(pCrate, "crate", false);
}
