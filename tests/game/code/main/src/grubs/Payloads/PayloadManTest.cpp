// The payload manager's pools, handles and drops, the payload script
// functions and the manager's links into the other subsystems.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PayloadTestSupport.h"
#include "game/code/shared/script/ScriptModuleSupport.h"
#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/EquipChecks.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetMan.h"
#include "grubs/Match/MatchFlowHooks.h"
#include "grubs/Match/RoundLogicHooks.h"
#include "grubs/Payloads/PayloadAiHooks.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Payloads/PayloadLinks.h"
#include "grubs/World/InteractionBots.h"
#include "grubs/World/RandomLandObjectMan.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/PayloadData.h"
#include "grubs/framework/TaskMan.h"
#include "script/ScriptNatives.h"
#include "script/ScriptReport.h"
#include "script/ScriptStack.h"
#include "script/ScriptToken.h"
#include "support/AssertCatcher.h"
#include "xapp/TaskManager.h"
#include "xbase/QorClass.h"

namespace
{

uint32_t CountPayloadChildren(TaskObject* pMan, uint32_t* pSuspended)
{
    uint32_t n = 0;
    *pSuspended = 0;
    for (TaskObject* p = pMan->GetFirstChild(); p; p = p->GetNextSibling())
    {
        ++n;
        *pSuspended += p->IsSuspended() ? 1 : 0;
    }
    return n;
}

// Calls a native row with named arguments, the way a script machine does:
// the arguments in the row's order, the results read back by name.
class NativeCall
{
public:
    explicit NativeCall(const std::vector<std::pair<std::string, Script::Value>>& args) : m_Names()
    {
        for (const auto& a : args)
        {
            m_Stack.Push(a.second);
            m_Names.push_back(a.first);
        }
    }
    Script::Value Get(const char* pszName)
    {
        for (size_t i = 0; i < m_Names.size(); ++i)
            if (m_Names[i] == pszName)
                return *m_Stack.GetSlot(static_cast<uint32_t>(i));
        return Script::Value();
    }
    HRESULT Run(HRESULT (*pfnHook)(Script::Stack&))
    {
        std::vector<uint32_t> keys;
        for (const std::string& n : m_Names)
            keys.push_back(Script::Token::CalcHash(n.c_str()));
        m_Stack.SetNames(keys.data(), static_cast<uint32_t>(keys.size()));
        const HRESULT hr = pfnHook(m_Stack);
        m_Stack.SetNames(nullptr, 0);
        return hr;
    }

private:
    Script::Stack m_Stack;
    std::vector<std::string> m_Names;
};

Script::Value Text(const char* psz)
{
    Script::Value v;
    v.SetText(psz);
    return v;
}
Script::Value Uint(uint32_t u)
{
    Script::Value v;
    v.SetUint(u);
    return v;
}
Script::Value Float(float f)
{
    Script::Value v;
    v.SetFloat(f);
    return v;
}
Script::Value Bool(bool b)
{
    Script::Value v;
    v.SetBool(b);
    return v;
}

// A "SpawnPayload" call's arguments for a payload at (100, 200): its kind,
// owner team, facing, health and fuse; the contents and the blast are the
// bazooka's, nothing else is set.
std::vector<std::pair<std::string, Script::Value>> SpawnArgs(const char* pszPayload, uint32_t uTeam,
                                                             const char* pszFacing, uint32_t uHealth, float fFuse)
{
    return {{"handle", Uint(0)},
            {"payload", Text(pszPayload)},
            {"owner_team", Uint(uTeam)},
            {"facing", Text(pszFacing)},
            {"x", Float(100.0f)},
            {"y", Float(200.0f)},
            {"health", Uint(uHealth)},
            {"fuse_delay", Float(fFuse)},
            {"dud", Bool(false)},
            {"attract", Bool(true)},
            {"contents", Text("Bazooka")},
            {"quantity", Uint(1)},
            {"isBoobyTrapped", Bool(false)},
            {"isInvincible", Bool(false)},
            {"isTeamSpecific", Bool(false)},
            {"explosion_type", Text("Bazooka")}};
}
} // namespace

class PayloadManTest : public PayloadFixture
{
};

// 267 payloads, every one suspended and stamped with its place; every kind
// the table gives a pool is served by its own class, the kinds without one
// answer "no pool"; handles move on by generation.
TEST_F(PayloadManTest, ThePoolsTakeTheirFullShapeAndHandlesMoveOnByGeneration)
{
    PAYLOAD_NEEDS_DATA();
    // The bomber bird's item names the grenade it drops, which no pool
    // serves.
    const std::string bird = ReadEquipFile("BomberBird.txt");
    const size_t at = bird.find("StoryName");
    ASSERT_NE(at, std::string::npos);
    WriteEquipFile("BomberBird.txt", bird.substr(0, at) + "PayloadID = \"kPayload_BomberBirdGrenade\"; " + bird.substr(at));
    Start();
    uint32_t uSuspended = 0;
    EXPECT_EQ(CountPayloadChildren(m_pMan, &uSuspended), 267u);
    EXPECT_EQ(uSuspended, 267u);
    EXPECT_EQ(m_pMan->GetPoolPayload(kPayload_Explosion, 0)->GetPayloadHandle(), 1406u);
    EXPECT_EQ(m_pMan->GetPoolPayload(kPayload_Mine, 31)->GetPayloadHandle(), 753u);
    EXPECT_EQ(m_pMan->GetPoolPayload(kPayload_PlugHole, 19)->GetPayloadHandle(), 1387u);
    EXPECT_EQ(m_pMan->GetPayloadFromHandle(0x4026), nullptr);
    EXPECT_TRUE(m_pMan->HasPool(kPayload_Bazooka));
    EXPECT_TRUE(m_pMan->HasPool(kPayload_Explosion));
    EXPECT_TRUE(m_pMan->HasPool(kPayload_Mine));
    for (int32_t Kind = 0; Kind < kPayload_Max; ++Kind)
    {
        const uint32_t uSize = PayloadMan::GetKindPoolSize(Kind);
        EXPECT_EQ(m_pMan->HasPool(Kind), uSize != 0) << Kind;
        EXPECT_EQ(m_pMan->GetPoolSize(Kind), uSize) << Kind;
        for (uint32_t i = 0; i < uSize; ++i)
            EXPECT_TRUE(*m_pMan->GetPoolPayload(Kind, i)->GetClass()->GetClassGuid() == GetPayloadClassId(Kind)) << Kind;
    }
    EXPECT_FALSE(m_pMan->HasPool(kPayload_BomberBirdGrenade));

    BasePayload* pShell = m_pMan->GetPoolPayload(kPayload_Bazooka, 0);
    EXPECT_EQ(pShell->GetPayloadHandle(), 38u);
    EXPECT_EQ(pShell->GetName(), "");
    const PayloadDrop drop = ItemDrop(kEquip_Bazooka, 100.0f, 300.0f);
    ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(drop)));
    EXPECT_EQ(pShell->GetPayloadHandle(), 65574u);
    EXPECT_EQ(m_pMan->GetPayloadFromHandle(65574u), pShell);
    EXPECT_EQ(m_pMan->GetFocusedPayload(), 65574u);
    EXPECT_EQ(pShell->GetName(), "kPayload_Bazooka");
    pShell->RemoveFromPlay();
    EXPECT_EQ(pShell->GetPayloadHandle(), 131110u);
    ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(drop)));
    EXPECT_EQ(pShell->GetPayloadHandle(), 196646u);
    EXPECT_EQ(m_pMan->GetPayloadFromHandle(65574u), nullptr);

    // A kind no pool serves is refused by the drop.
    EXPECT_TRUE(XFAILED(m_pMan->Drop(ItemDrop(kEquip_BomberBird, 10.0f, 10.0f))));
}

// A second shell recycles the first: its watcher hears the removal; a 33rd
// mine fails with all 32 in play; equal drop times recycle the first.
TEST_F(PayloadManTest, RecyclingTakesTheOldestAndAFullPoolWithoutItRefuses)
{
    PAYLOAD_NEEDS_DATA();
    PayloadMan::ServeKindWith(kPayload_Mine, &CLSID_TestPayload);
    PayloadMan::ServeKindWith(kPayload_Electromagnet, &CLSID_TestPayload);
    WriteEquipFile("Mine.txt", "Mine = { Payload = { PayloadID = \"kPayload_Mine\"; StoryName = \"Mine\"; } }\n");
    WriteEquipFile(
        "Electromagnet.txt",
        "Electromagnet = { Payload = { PayloadID = \"kPayload_Electromagnet\"; StoryName = \"Magnet\"; } }\n");
    Start();
    for (int i = 0; i < 32; ++i)
    {
        PayloadDrop mine = ItemDrop(kEquip_Mine, 10.0f + i, 10.0f);
        ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(mine))) << i;
    }
    EXPECT_FALSE(m_pMan->HasFreePayload(kPayload_Mine));
    PayloadDrop extra = ItemDrop(kEquip_Mine, 400.0f, 10.0f);
    BasePayload* pTaken = nullptr;
    EXPECT_TRUE(XFAILED(m_pMan->TakePayload(kPayload_Mine, &pTaken)));
    EXPECT_TRUE(XFAILED(m_pMan->Drop(extra)));
    for (uint32_t i = 0; i < 32; ++i)
        EXPECT_TRUE(m_pMan->GetPoolPayload(kPayload_Mine, i)->IsInPlay());

    // Eight magnets dropped at one time: the ninth reuses the first.
    for (int i = 0; i < 8; ++i)
    {
        PayloadDrop magnet = ItemDrop(kEquip_Electromagnet, 20.0f * i, 50.0f);
        ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(magnet)));
    }
    const uint32_t uFirst = m_pMan->GetPoolPayload(kPayload_Electromagnet, 0)->GetPayloadHandle();
    PayloadDrop magnet = ItemDrop(kEquip_Electromagnet, 300.0f, 50.0f);
    ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(magnet)));
    EXPECT_EQ(m_pMan->GetPoolPayload(kPayload_Electromagnet, 0)->GetPayloadHandle(), uFirst + 2 * 0x10000u);
    EXPECT_EQ(m_pMan->GetPoolPayload(kPayload_Electromagnet, 1)->GetPayloadHandle() & 0xFFFF0000u, 0x10000u);
}

// The watcher of a firing hears of the activation and, when the shell is
// recycled by the next firing, of its removal; a drop without a gadget has
// no watcher and tells nobody.
TEST_F(PayloadManTest, TheWatcherHearsTheActivationAndTheRecyclingRemoval)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    QorPtr<BaseGadget> pFirst(QorNewTask<BaseGadget>());
    QorPtr<BaseGadget> pSecond(QorNewTask<BaseGadget>());
    PayloadDrop drop = ItemDrop(kEquip_Bazooka, 100.0f, 300.0f);
    drop.m_pWatcher = pFirst.Get();
    ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(drop)));
    BasePayload* pShell = m_pMan->GetPoolPayload(kPayload_Bazooka, 0);
    EXPECT_EQ(pShell->GetWatcher(), &pFirst->GetWatcher());
    EXPECT_EQ(pShell->GetWatcherHandle(), pFirst->GetWatcher().GetId());
    EXPECT_EQ(pFirst->GetDeployedPayloadCount(), 1u);
    EXPECT_EQ(pFirst->GetPayloadHandle(0), static_cast<int32_t>(pShell->GetPayloadHandle()));
    drop.m_pWatcher = pSecond.Get();
    ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(drop)));
    EXPECT_EQ(pFirst->GetFinishedPayloadCount(), 1u);
    EXPECT_EQ(pSecond->GetDeployedPayloadCount(), 1u);
    EXPECT_EQ(pSecond->GetFinishedPayloadCount(), 0u);
    drop.m_pWatcher = nullptr;
    ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(drop)));
    EXPECT_EQ(pSecond->GetFinishedPayloadCount(), 1u);
    EXPECT_EQ(pShell->GetWatcher(), nullptr);
    EXPECT_EQ(pShell->GetWatcherHandle(), 0u);
}

// The landscape's random drops keep no owner grub, refuse placeholder kinds
// and the random crates draw the kind once a point was found.
TEST_F(PayloadManTest, RandomDropsDrawOncePerPointAndKeepNoOwner)
{
    PAYLOAD_NEEDS_DATA();
    PayloadMan::ServeKindWith(kPayload_HealthCrate, &CLSID_TestPayload);
    Start();
    static int s_nCall = 0;
    s_nCall = 0;
    PayloadMan::DropPointFinder pOld = PayloadMan::SetDropPointFinder([](AvatarHandle*, float af[3]) {
        const bool bFound = s_nCall++ != 1;
        af[0] = bFound ? 200.0f + 10.0f * static_cast<float>(s_nCall) : -1.0f;
        af[1] = af[2] = 100.0f;
        return bFound;
    });
    QorSeedLogicRand(7);
    const int32_t kHealth = kSP_HealthCrate;
    uint32_t auAfter[5], auTwo[5];
    {
        // Drawn outside a logical update here: the draws are reported.
        AssertCatcher asserts;
        m_pMan->SpawnRandomPayloads(&kHealth, 1, 3);
        QorGetLogicRandState(auAfter);
        QorSeedLogicRand(7);
        QorLogicRand();
        QorLogicRand();
        QorGetLogicRandState(auTwo);
    }
    EXPECT_EQ(std::memcmp(auAfter, auTwo, sizeof(auTwo)), 0) << "two draws for two points";
    PayloadMan::SetDropPointFinder(pOld);
    uint32_t nInPlay = 0;
    for (uint32_t i = 0; i < m_pMan->GetPoolSize(kPayload_HealthCrate); ++i)
    {
        BasePayload* p = m_pMan->GetPoolPayload(kPayload_HealthCrate, i);
        if (!p->IsInPlay())
            continue;
        ++nInPlay;
        EXPECT_EQ(p->GetOwnerGrub(), -1);
    }
    EXPECT_EQ(nInPlay, 2u);

    // The barrel's drop: one in play, owned by no grub, 5 above the point.
    const float afXY[2] = {300.0f, 100.0f};
    m_pMan->DropBarrel(afXY);
    BasePayload* pBarrel = m_pMan->GetPoolPayload(kPayload_Barrel, 0);
    ASSERT_TRUE(pBarrel->IsInPlay());
    EXPECT_EQ(pBarrel->GetOwnerGrub(), -1);
    EXPECT_EQ(pBarrel->GetAvatarPosition().y, 105.0f);
    EXPECT_FALSE(m_pMan->GetPoolPayload(kPayload_Barrel, 1)->IsInPlay());
}

// The script functions: a spawn writes the handle; a stale handle aborts;
// the rectangle's edge is outside; "None" fails with its message; a delay
// below 0 means the kind's own fuse.
TEST_F(PayloadManTest, TheScriptFunctions)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    NativeCall spawn(SpawnArgs("Bazooka", 1, "Right", 30, -2.0f));
    ASSERT_EQ(spawn.Run(&PayloadMan::ScriptDropHook), S_OK);
    uint32_t uHandle = 0;
    ASSERT_TRUE(XSUCCEEDED(spawn.Get("handle").GetUint(&uHandle)));
    BasePayload* pShell = m_pMan->GetPayloadFromHandle(uHandle);
    ASSERT_NE(pShell, nullptr);
    EXPECT_EQ(pShell->GetOwnerTeam(), 1);
    EXPECT_EQ(pShell->GetOwnerGrub(), -1);
    EXPECT_EQ(pShell->GetFacing(), 1);
    EXPECT_EQ(pShell->GetHealth(), 30);
    // The item's gadget names its story after the item ("NullGadget" stands
    // in only for a gadget without a story name).
    EXPECT_EQ(Words(pShell->GetStoryID()), "Source Script Gadget Bazooka");

    NativeCall health({{"health", Uint(0)}, {"handle", Uint(uHandle)}});
    EXPECT_EQ(health.Run(&PayloadMan::ScriptGetPayloadHealthHook), S_OK);
    uint32_t uHealth = 0;
    health.Get("health").GetUint(&uHealth);
    EXPECT_EQ(uHealth, 30u);

    const auto inRect = [&](float x0, float y0, float x1, float y1, uint32_t h, HRESULT* pResult) {
        NativeCall c({{"result", Bool(false)},
                      {"top_left_x", Float(x0)},
                      {"top_left_y", Float(y0)},
                      {"bottom_right_x", Float(x1)},
                      {"bottom_right_y", Float(y1)},
                      {"handle", Uint(h)}});
        *pResult = c.Run(&PayloadMan::ScriptIsPayloadInRectHook);
        bool b = false;
        c.Get("result").GetBool(&b);
        return b;
    };
    HRESULT hr = S_OK;
    EXPECT_TRUE(inRect(50.0f, 250.0f, 150.0f, 150.0f, uHandle, &hr));
    EXPECT_FALSE(inRect(100.0f, 250.0f, 150.0f, 150.0f, uHandle, &hr)) << "the left edge is outside";
    pShell->RemoveFromPlay();
    inRect(50.0f, 250.0f, 150.0f, 150.0f, uHandle, &hr);
    EXPECT_EQ(static_cast<uint32_t>(hr), 0x80004004u) << "a stale handle aborts";

    NativeCall type({{"result", Bool(true)},
                     {"top_left_x", Float(0.0f)},
                     {"top_left_y", Float(1000.0f)},
                     {"bottom_right_x", Float(1000.0f)},
                     {"bottom_right_y", Float(0.0f)},
                     {"payload_type", Text("None")}});
    const uint32_t uReports = Script::GetReportCount();
    EXPECT_TRUE(XFAILED(type.Run(&PayloadMan::ScriptIsPayloadTypeInRectHook)));
    ASSERT_EQ(Script::GetReportCount(), uReports + 1);
    EXPECT_NE(std::string(Script::GetReportLine(uReports)).find("invalid payload type: None"), std::string::npos);
    bool bResult = true;
    type.Get("result").GetBool(&bResult);
    EXPECT_FALSE(bResult);
}

// A script's fuse delay is in seconds; one below 0 would wrap the fuse's
// timer, so it means the kind's own fuse.
TEST_F(PayloadManTest, AScriptFuseBelowZeroMeansTheKindsOwn)
{
    PAYLOAD_NEEDS_DATA();
    PayloadMan::ServeKindWith(kPayload_Mine, &CLSID_TestPayload);
    Start();
    const struct
    {
        float fDelay;
        int32_t nFuseTime;
    } kCases[] = {{-2.0f, -1}, {-0.001f, -1}, {0.0f, 0}, {1.5f, 1500}};
    for (const auto& c : kCases)
    {
        NativeCall spawn(SpawnArgs("Mine", 0, "Left", 0, c.fDelay));
        ASSERT_EQ(spawn.Run(&PayloadMan::ScriptDropHook), S_OK) << c.fDelay;
        uint32_t uHandle = 0;
        ASSERT_TRUE(XSUCCEEDED(spawn.Get("handle").GetUint(&uHandle)));
        const TestPayload* pMine = static_cast<const TestPayload*>(m_pMan->GetPayloadFromHandle(uHandle));
        ASSERT_NE(pMine, nullptr);
        EXPECT_EQ(pMine->m_nFuseTime, c.nFuseTime) << c.fDelay;
    }
}

// The explosion tool with "Bazooka" explodes with the bazooka's story name
// and frees its one slot within the call.
TEST_F(PayloadManTest, TheExplosionToolExplodesAndFreesItsSlotWithinTheCall)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    NativeCall spawn(SpawnArgs("ExplosionTool", 0, "None", 0, 0.0f));
    ASSERT_EQ(spawn.Run(&PayloadMan::ScriptDropHook), S_OK);
    BasePayload* pTool = m_pMan->GetPoolPayload(kPayload_Explosion, 0);
    EXPECT_FALSE(pTool->IsInPlay());
    EXPECT_TRUE(m_pMan->HasFreePayload(kPayload_Explosion));
    ASSERT_EQ(s_Effects.size(), 1u);
    EXPECT_EQ(s_Effects[0], "BazookaExplosionFX@100,200");
    // An explosion type outside the items makes no blast.
    s_Effects.clear();
    Script::Datum* pTool2 = PayloadData::GetDatum(kSP_ExplosionTool);
    PayloadDrop drop;
    drop.m_StoryID = m_pStories->Make({});
    drop.m_Array = pTool2;
    drop.m_ExplosionItem = 61;
    {
        AssertCatcher asserts;
        EXPECT_TRUE(XSUCCEEDED(m_pMan->Drop(drop)));
        EXPECT_TRUE(asserts.Saw("(0 <= EquipID) && (EquipID < kEquip_Max)"));
    }
    EXPECT_TRUE(s_Effects.empty());
    EXPECT_FALSE(pTool->IsInPlay());
    pTool2->Release();
}

// The links: the pool questions, the match flow's exhausted pool, the
// gadgets' drop seam and the bots' payload operations reach the manager.
TEST_F(PayloadManTest, TheLinksAnswerFromTheManager)
{
    PAYLOAD_NEEDS_DATA();
    PayloadLinks::Install(true);
    EquipPoolHooks* pPools = EquipEnum::GetPoolHooks();
    EXPECT_FALSE(pPools->HasPayloadMan());
    Start();
    EXPECT_TRUE(pPools->HasPayloadMan());
    EXPECT_TRUE(pPools->HasPool(kPayload_Bazooka));
    EXPECT_TRUE(pPools->HasPool(kPayload_PetrolBomb));
    EXPECT_FALSE(pPools->HasPool(kPayload_BomberBirdGrenade));
    EXPECT_TRUE(pPools->IsPoolEndless(kPayload_Bazooka));
    EXPECT_EQ(pPools->GetPoolSize(kPayload_Mine), 32u);
    EXPECT_FALSE(GetMatchFlowHooks().IsPayloadPoolExhausted(kEquip_Bazooka));
    EXPECT_FALSE(GetMatchFlowHooks().IsPayloadPoolExhausted(kEquip_PetrolBomb));
    EXPECT_TRUE(GetGadgetHooks().HasPayloadPool(kPayload_Bazooka));

    PayloadDrop drop = ItemDrop(kEquip_Bazooka, 100.0f, 300.0f);
    EXPECT_TRUE(PayloadSeam::GetHooks().GetPayloadCollision(kEquip_Bazooka, drop, 100.0f, 300.0f));
    EXPECT_TRUE(PayloadSeam::Drop(drop));
    BasePayload* pShell = m_pMan->GetPoolPayload(kPayload_Bazooka, 0);
    EXPECT_TRUE(InteractionBots_GetHooks().IsPayload(pShell));
    bool abFlags[4] = {true, true, true, true};
    EXPECT_TRUE(GetGadgetHooks().FilterByPayload(0, abFlags));
    InteractionBots_GetHooks().RemoveFromPlay(pShell);
    EXPECT_FALSE(pShell->IsInPlay());
    EXPECT_FALSE(GetGadgetHooks().FilterByPayload(0, abFlags));
    EXPECT_EQ(m_pMan->GetFocusedPayload(), 0u) << "a payload out of play is focused no more";
    StopManager();
    PayloadLinks::Install(false);
    EXPECT_FALSE(EquipEnum::GetPoolHooks()->HasPayloadMan());
}

// The round's readiness and, a step later, its introduction reach every
// pooled payload, in play or not, once the round has its gadget manager;
// before it, none.
TEST_F(PayloadManTest, TheRoundsReadinessAndIntroductionReachEveryPooledPayload)
{
    PAYLOAD_NEEDS_DATA();
    PayloadMan::ServeKindWith(kPayload_Mine, &CLSID_TestPayload);
    PayloadLinks::Install(true);
    Start();
    TestPayload* pFirst = static_cast<TestPayload*>(m_pMan->GetPoolPayload(kPayload_Mine, 0));
    TestPayload* pLast = static_cast<TestPayload*>(m_pMan->GetPoolPayload(kPayload_Mine, 31));
    GetRoundLogicHooks().NotifyRoundReady();
    EXPECT_EQ(pFirst->m_nReady, 0) << "no gadget manager yet";
    {
        QorPtr<GadgetMan> pGadgets(QorNewTask<GadgetMan>());
        GetRoundLogicHooks().NotifyRoundReady();
        EXPECT_EQ(pFirst->m_nReady, 1);
        EXPECT_EQ(pLast->m_nReady, 1);
        EXPECT_EQ(pLast->m_nIntro, 0);
        GetRoundLogicHooks().NotifyRoundIntro();
        EXPECT_EQ(pFirst->m_nIntro, 1);
        EXPECT_EQ(pLast->m_nIntro, 1);
        EXPECT_EQ(pLast->m_nReady, 1);
    }
    StopManager();
    PayloadLinks::Install(false);
}

// The landscape's objects drop through the installed hooks: a sentry gun of
// alliance 255 belongs to no team, one of a playing alliance to that team;
// neither to a grub.
TEST_F(PayloadManTest, TheLandscapesSentryGunsBelongToTheirAllianceOrToNone)
{
    PAYLOAD_NEEDS_DATA();
    PayloadMan::ServeKindWith(kPayload_SentryGun, &CLSID_TestPayload);
    WriteEquipFile("SentryGun.txt",
                   "SentryGun = { Payload = { PayloadID = \"kPayload_SentryGun\"; StoryName = \"Sentry\"; } }\n");
    PayloadLinks::Install(true);
    Start();
    const float afAt[2] = {200.0f, 300.0f};
    RandomLandObjectMan::GetHooks().DropEquipmentPayload(kEquip_SentryGun, kPayload_SentryGun, afAt, 255);
    RandomLandObjectMan::GetHooks().DropEquipmentPayload(kEquip_SentryGun, kPayload_SentryGun, afAt, 1);
    const BasePayload* pNone = m_pMan->GetPoolPayload(kPayload_SentryGun, 0);
    const BasePayload* pTeam = m_pMan->GetPoolPayload(kPayload_SentryGun, 1);
    ASSERT_TRUE(pNone->IsInPlay());
    ASSERT_TRUE(pTeam->IsInPlay());
    EXPECT_EQ(pNone->GetOwnerTeam(), -1);
    EXPECT_EQ(pTeam->GetOwnerTeam(), 1);
    EXPECT_EQ(pNone->GetOwnerGrub(), -1);
    EXPECT_EQ(pTeam->GetOwnerGrub(), -1);
    StopManager();
    PayloadLinks::Install(false);
}

// While a shot is simulated, drops and chained drops go to the computer
// player's hooks (refused by default) and never into the round's pools;
// the magnets in play join its snapshot list.
TEST_F(PayloadManTest, WhileAShotIsSimulatedDropsGoToTheComputerPlayersHooks)
{
    PAYLOAD_NEEDS_DATA();
    PayloadMan::ServeKindWith(kPayload_Electromagnet, &CLSID_TestPayload);
    WriteEquipFile(
        "Electromagnet.txt",
        "Electromagnet = { Payload = { PayloadID = \"kPayload_Electromagnet\"; StoryName = \"Magnet\"; } }\n");
    WriteEquipFile("Bazooka.txt",
                   "Bazooka =\n{\n    Payload = { PayloadID = \"kPayload_Bazooka\"; StoryName = \"Bazooka\"; "
                   "ExplosionEffect = \"BazookaExplosionFX\"; ChainedPayloads = 2; }\n"
                   "    Payload = { PayloadID = \"kPayload_Explosion\"; StoryName = \"Bit\"; }\n}\n");
    Start();
    for (int i = 0; i < 2; ++i)
    {
        PayloadDrop magnet = ItemDrop(kEquip_Electromagnet, 100.0f + 50.0f * static_cast<float>(i), 300.0f);
        ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(magnet)));
    }
    PayloadDrop shell = ItemDrop(kEquip_Bazooka, 300.0f, 300.0f);
    ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(shell)));
    BasePayload* pShell = m_pMan->GetPoolPayload(kPayload_Bazooka, 0);
    const uint32_t uShellHandle = pShell->GetPayloadHandle();

    struct RecordingAiHooks : PayloadAiHooks
    {
        HRESULT Drop(const PayloadDrop& rDrop) override
        {
            m_Indices.push_back(rDrop.m_PayloadIndex);
            return S_OK;
        }
        void AddEntity(TaskObject* pEntity) override { m_Entities.push_back(pEntity); }
        std::vector<uint32_t> m_Indices;
        std::vector<TaskObject*> m_Entities;
    } ai;
    m_TaskHooks.m_bSimulating = true;
    EXPECT_TRUE(XFAILED(m_pMan->Drop(shell))) << "refused without the computer player";
    PayloadAiHooks* pOld = SetPayloadAiHooks(&ai);
    EXPECT_TRUE(XSUCCEEDED(m_pMan->Drop(shell)));
    pShell->DropChainedPayloads();
    EXPECT_EQ(ai.m_Indices, (std::vector<uint32_t>{0u, 1u, 1u}));
    EXPECT_EQ(pShell->GetPayloadHandle(), uShellHandle) << "the round's shell was not recycled";
    EXPECT_FALSE(m_pMan->GetPoolPayload(kPayload_Explosion, 0)->IsInPlay());
    m_pMan->SnapshotElectromagnets();
    EXPECT_EQ(ai.m_Entities, (std::vector<TaskObject*>{m_pMan->GetPoolPayload(kPayload_Electromagnet, 0),
                                                       m_pMan->GetPoolPayload(kPayload_Electromagnet, 1)}));
    SetPayloadAiHooks(pOld);
    m_TaskHooks.m_bSimulating = false;
}

// With the payload functions installed but no manager, each function a
// script calls fails and tells its author which entry needs the manager.
class PayloadNativesWithoutAManager : public ScriptTest::HostFixture
{
};

TEST_F(PayloadNativesWithoutAManager, EachReportsItsName)
{
    ASSERT_EQ(PayloadMan::GetInstance(), nullptr);
    PayloadMan::InstallNatives(true);
    const struct
    {
        const char* pszNative;
        const char* pszEntry;
    } kCases[] = {{"SpawnPayload", "ScriptSpawnPayloadHookThunk"},
                  {"SpawnRandomPayloads", "SpawnRandomPayloadsHookThunk"},
                  {"GetPayloadHealth", "ScriptGetPayloadHealthHookThunk"},
                  {"SetPayloadHealth", "ScriptSetPayloadHealthHookThunk"},
                  {"IsPayloadInRect", "ScriptIsPayloadInRectHookThunk"},
                  {"IsPayloadTypeInRect", "ScriptIsPayloadTypeInRectHookThunk"}};
    for (const auto& c : kCases)
    {
        Restart();
        ASSERT_EQ(ScriptTest::LoadSource("n", std::string(".import ") + c.pszNative + "\nCallNative " + c.pszNative +
                                                  "\nHalt\n"),
                  S_OK);
        ASSERT_EQ(Script::Exec("n", nullptr), S_OK);
        Script::Pump();
        EXPECT_EQ(Script::GetMachineCount(), 0u) << c.pszNative;
        EXPECT_NE(ScriptTest::AllReports().find(std::string(c.pszEntry) +
                                                " : *** FAILURE ***\n...there is no PayloadMan instance\n"),
                  std::string::npos)
            << c.pszNative << "\n"
            << ScriptTest::AllReports();
    }
    PayloadMan::InstallNatives(false);
}
