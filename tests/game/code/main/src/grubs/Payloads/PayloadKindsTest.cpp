// The payload kinds' names, the drop record's defaults, and the tweak data
// of the standalone payloads with the tweak and watcher caches.
#include <gtest/gtest.h>

#include "PayloadTestSupport.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/PayloadData.h"
#include "grubs/framework/PayloadWatcher.h"
#include "grubs/framework/TweakCache.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "support/AssertCatcher.h"

TEST(PayloadKinds, NamesAnswerInAnyCaseAndTheUnknownOnes)
{
    const struct
    {
        const char* pszName;
        int32_t Kind;
    } kCases[] = {{"KPAYLOAD_MINE", 19},
                  {"kPayload_Mine", 19},
                  {"kpayload_bazooka", 1},
                  {"kPayload_Max", 38},
                  {"", 38},
                  {"[unknown payload]", 11},
                  {"kPayload_Explosion", 37},
                  {nullptr, 38}};
    for (const auto& c : kCases)
        EXPECT_EQ(PayloadMan::GetPayloadTypeFromName(c.pszName), c.Kind) << (c.pszName ? c.pszName : "null");
    EXPECT_STREQ(PayloadMan::GetPayloadTypeName(12), "[unknown payload]");
    EXPECT_STREQ(PayloadMan::GetPayloadTypeName(39), "[unknown payload]");
    EXPECT_STREQ(PayloadMan::GetPayloadTypeName(38), "kPayload_Max");
    EXPECT_STREQ(PayloadMan::GetPayloadTypeName(28), "kPayload_BomberBirdGrenade");

    EXPECT_EQ(PayloadData::GetIdFromName("explosiontool"), kSP_ExplosionTool);
    EXPECT_EQ(PayloadData::GetIdFromName("Max"), kSP_Max);
    EXPECT_EQ(PayloadData::GetIdFromName("[unknown standalone payload]"), kSP_Max);
    EXPECT_STREQ(PayloadData::GetName(kSP_Max), "Max");
    EXPECT_STREQ(PayloadData::GetName(7), "[unknown standalone payload]");
}

TEST(PayloadKinds, ANewDropRecordHasTheTableDefaults)
{
    const PayloadDrop d;
    EXPECT_EQ(d.m_StoryID, ~0u);
    EXPECT_EQ(d.m_GrubId, -1);
    EXPECT_EQ(d.m_Team, -1);
    EXPECT_EQ(d.m_Array, nullptr);
    EXPECT_EQ(d.m_PayloadIndex, 0u);
    EXPECT_EQ(d.m_Facing, 2);
    EXPECT_EQ(d.m_FuseTime, -1);
    EXPECT_EQ(d.m_Health, 0);
    for (uint8_t u : d.m_Enable)
        EXPECT_EQ(u, 1);
    // The mole's leap stays off, the magnet attracts.
    EXPECT_EQ(d.m_Mode[0], 0);
    EXPECT_EQ(d.m_Mode[1], 1);
    EXPECT_EQ(d.m_Dud, 0);
    EXPECT_EQ(d.m_BoobyTrapped + d.m_Invincible + d.m_TeamSpecific + d.m_DroppedByPlane + d.m_CountBounces, 0);
    EXPECT_EQ(d.m_Contents, 0);
    EXPECT_EQ(d.m_Quantity, 0u);
    EXPECT_EQ(d.m_ExplosionItem, 0);
    EXPECT_EQ(d.m_pWatcher, nullptr);
}

class PayloadDataTest : public PayloadFixture
{
};

// The caches after a reset hold only the pair 0 and null; the first
// registration is 1; a second load gives out no handle; the last release
// frees the datums; after the round's end every lookup reports.
TEST_F(PayloadDataTest, LoadsAreCountedAndTheCachesResetAndDrop)
{
    PAYLOAD_NEEDS_DATA();
    TweakCache::Reset();
    PayloadWatcherCache::Reset();
    {
        AssertCatcher asserts;
        EXPECT_EQ(TweakCache::GetDatum(0), nullptr);
        EXPECT_EQ(TweakCache::GetHandle(nullptr), 0u);
        EXPECT_EQ(PayloadWatcherCache::GetWatcher(0), nullptr);
        EXPECT_EQ(asserts.Count(), 0u);
    }
    PayloadData::Load();
    Script::Datum* pTool = PayloadData::GetDatum(kSP_ExplosionTool);
    ASSERT_NE(pTool, nullptr);
    EXPECT_STREQ(pTool->GetName().GetText(), "ExplosionTool");
    Script::Datum* pHealth = PayloadData::GetDatum(kSP_HealthCrate);
    EXPECT_EQ(TweakCache::GetHandle(pHealth), 1u);
    pHealth->Release();
    const uint32_t uNext = TweakCache::Register(pTool);
    EXPECT_EQ(uNext, 7u);
    TweakCache::Unregister(pTool);
    PayloadData::Load();
    EXPECT_EQ(TweakCache::Register(pTool), 8u) << "a second load registers nothing";
    TweakCache::Unregister(pTool);
    PayloadData::Release();
    EXPECT_TRUE(PayloadData::IsLoaded());
    PayloadData::Release();
    EXPECT_FALSE(PayloadData::IsLoaded());
    {
        AssertCatcher asserts;
        EXPECT_EQ(PayloadData::GetDatum(kSP_Barrel), nullptr);
        EXPECT_EQ(asserts.Count(), 0u);
    }
    pTool->Release();

    RecordingWatcher watcher;
    EXPECT_EQ(PayloadWatcherCache::Register(&watcher), 1u);
    TweakCache::Release();
    PayloadWatcherCache::Release();
    AssertCatcher asserts;
    EXPECT_EQ(TweakCache::GetDatum(1), nullptr);
    EXPECT_EQ(PayloadWatcherCache::GetWatcher(1), nullptr);
    EXPECT_EQ(PayloadWatcherCache::GetHandle(&watcher), 0u);
    EXPECT_EQ(asserts.Count(), 3u);
    EXPECT_TRUE(asserts.Saw("Result == H2dMap::kResult_Success"));
}

// A datum that sets "Mass" but lacks "Restitution" keeps its own and gains
// the defaults' (the very node, after its own children); two "Payload"
// entries both gain the defaults, and entry index 1 reads the second.
TEST_F(PayloadDataTest, TheDefaultsMergeIntoEveryEntryWithoutOverwriting)
{
    PAYLOAD_NEEDS_DATA();
    WriteEquipFile("Barrel.txt", "Barrel =\n{\n    Payload = { PayloadID = \"kPayload_Barrel\"; Mass = 7.5; }\n"
                                 "    Payload = { PayloadID = \"kPayload_Barrel\"; StoryName = \"Second\"; }\n}\n");
    TweakCache::Reset();
    PayloadData::Load();
    Script::Datum* pBarrel = PayloadData::GetDatum(kSP_Barrel);
    ASSERT_NE(pBarrel, nullptr);
    const Script::Datum* pFirst = pBarrel->FindNext("Payload", nullptr);
    float fMass = 0.0f, fRestitution = -1.0f;
    EXPECT_TRUE(XSUCCEEDED(Script::ToNumber(pFirst, "Mass", &fMass)));
    EXPECT_FLOAT_EQ(fMass, 7.5f);
    EXPECT_TRUE(XSUCCEEDED(Script::ToNumber(pFirst, "Restitution", &fRestitution)));
    EXPECT_GT(pFirst->IndexOf("Restitution"), pFirst->IndexOf("Mass"));
    Script::Datum* pList = PayloadData::CollectPayloads(kSP_Barrel);
    ASSERT_NE(pList, nullptr);
    ASSERT_EQ(pList->GetCount(), 2);
    const Script::Datum* pSecond = pList->GetChild(1);
    EXPECT_EQ(pSecond->Find("Restitution"), pFirst->Find("Restitution")) << "the defaults' node is shared";
    const char* pszStory = nullptr;
    EXPECT_TRUE(XSUCCEEDED(Script::AsText(pSecond, "StoryName", &pszStory)));
    EXPECT_STREQ(pszStory, "Second");
    pList->Release();
    pBarrel->Release();
    PayloadData::Release();
}

// Equipment loaded before a round's reset is registered again by it, so a
// second round still finds every item's datum and poser.
TEST_F(PayloadDataTest, ResetRegistersWhatIsStillLoaded)
{
    PAYLOAD_NEEDS_DATA();
    TweakCache::Reset();
    EquipData::Load();
    TweakCache::Release(); // the first round's end
    TweakCache::Reset();   // the second round's set-up
    AssertCatcher asserts;
    uint32_t uPrevious = 0;
    for (int32_t i = 0; i < kEquip_Max; ++i)
    {
        const uint32_t uHandle = TweakCache::GetHandle(EquipData::GetDatum(i));
        EXPECT_GT(uHandle, uPrevious) << EquipEnum::GetEquipName(i);
        uPrevious = uHandle;
    }
    EXPECT_EQ(TweakCache::GetHandle(EquipData::GetDatum(kEquip_Bazooka)), 3u) << "items and posers in item order";
    EXPECT_EQ(asserts.Count(), 0u);
    EquipData::Release();
}
