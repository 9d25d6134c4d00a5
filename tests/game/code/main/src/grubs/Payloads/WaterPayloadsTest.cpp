// The water bomb, the water strike and the napalm strike's bombs: which
// contacts start a release, how the water is poured (in chunks, all of it in
// one update when the water takes it, the rest in later updates when it is
// full), when each leaves play, the computer player's trials, and the three
// kinds' snapshots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PayloadTestSupport.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/StrikePayloads.h"
#include "grubs/Payloads/WaterPayloads.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/DynamicWaterMan.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/TaskMan.h"

using namespace PayloadCommon;

namespace
{
// The text with the value of "key = ...;" replaced.
std::string SetKey(std::string text, const std::string& key, const std::string& value)
{
    const size_t at = text.find(key + " = ");
    EXPECT_NE(at, std::string::npos) << key;
    if (at == std::string::npos)
        return text;
    const size_t from = at + key.size() + 3;
    text.replace(from, text.find(';', from) - from, value);
    return text;
}
} // namespace

class WaterPayloadTest : public PayloadFixture
{
protected:
    void TearDown() override
    {
        StopWater();
        PayloadFixture::TearDown();
    }
    void StartWater()
    {
        StopWater();
        m_pWater = QorNewTask<DynamicWaterMan>();
        m_pWater->AddRef();
    }
    void StopWater()
    {
        if (m_pWater)
            m_pWater->Release();
        m_pWater = nullptr;
    }
    // The amounts of the add-water requests queued since the last call; the
    // table is emptied as the water's step would.
    std::vector<int32_t> TakeRequests()
    {
        DynamicWaterMan::World& w = m_pWater->GetWorldForTest();
        std::vector<int32_t> amounts;
        for (uint32_t i = 0; i < w.m_nNumAddWaterRequests; ++i)
            amounts.push_back(w.aAdd[i].nAmount);
        w.m_nNumAddWaterRequests = 0;
        return amounts;
    }
    // Fills the water's request table but for uFree slots.
    void FillRequests(uint32_t uFree)
    {
        m_pWater->GetWorldForTest().m_nNumAddWaterRequests = DynamicWaterMan::kMaxAddWater - uFree;
    }
    void WriteWaterKeys(const char* pszFile, uint32_t uToAdd, uint32_t uRate)
    {
        std::string text = ReadEquipFile(pszFile);
        text = SetKey(text, "WaterToAdd", std::to_string(uToAdd));
        text = SetKey(text, "WaterSpawnRate", std::to_string(uRate));
        WriteEquipFile(pszFile, text);
    }
    // A water payload in play, high up and still.
    BasePayload* DropWater(int32_t EquipID)
    {
        BasePayload* p = DropAndFind(ItemDrop(EquipID, 300.0f, 700.0f));
        EXPECT_NE(p, nullptr);
        return p;
    }
    // One update of the payload alone, then the clock moves on.
    void Update(BasePayload* p)
    {
        p->LogicalUpdate(Now());
        m_pTaskMan->SetGameClock(Now() + 33);
    }
    static std::vector<int32_t> Ones(size_t n) { return std::vector<int32_t>(n, 1); }

    DynamicWaterMan* m_pWater = nullptr;
};

// The release: every chunk of "WaterSpawnRate" particles is requested in the
// update after the contact (the last keeping the chunk size); 0 to add
// requests nothing; a rate of 0 pours one particle a request instead of
// never ending; and when the water's table of 100 requests a frame fills,
// the rest waits for the next update instead of being lost. The strike
// leaves once all is requested, the bomb 2000 ms later, hidden and still.
TEST_F(WaterPayloadTest, AReleasePoursAllItsWaterInChunksOverAsManyUpdatesAsTheWaterNeeds)
{
    PAYLOAD_NEEDS_DATA();
    const std::string bombFile = ReadEquipFile("WaterBomb.txt"), strikeFile = ReadEquipFile("WaterStrike.txt");
    const struct
    {
        uint32_t uToAdd, uRate;
        std::vector<std::vector<int32_t>> updates;
    } kCases[] = {
        {250, 100, {{100, 100, 100}}},
        {0, 100, {{}}},
        {250, 0, {Ones(100), Ones(100), Ones(50)}},
        {30, 10, {{10, 10, 10}}},
    };
    for (const int32_t EquipID : {kEquip_WaterStrike, kEquip_WaterBomb})
        for (const auto& c : kCases)
        {
            const bool bBomb = EquipID == kEquip_WaterBomb;
            const std::string label = std::string(bBomb ? "bomb " : "strike ") + std::to_string(c.uToAdd) + " at " +
                                      std::to_string(c.uRate);
            WriteEquipFile("WaterBomb.txt", bombFile);
            WriteEquipFile("WaterStrike.txt", strikeFile);
            WriteWaterKeys(bBomb ? "WaterBomb.txt" : "WaterStrike.txt", c.uToAdd, c.uRate);
            Restart();
            StartWater();
            BasePayload* p = DropWater(EquipID);
            ASSERT_NE(p, nullptr) << label;
            ASSERT_NE(p->GetMesh(), nullptr);
            EXPECT_TRUE((p->GetMesh()->GetData().m_Visible != 0));
            p->OnContact(ContactAs(p, kCat_Landscape, 300.0f, 690.0f));
            EXPECT_FALSE((p->GetMesh()->GetData().m_Visible != 0)) << label;
            EXPECT_TRUE(TakeRequests().empty()) << "nothing is poured in the contact itself";
            for (size_t u = 0; u < c.updates.size(); ++u)
            {
                ASSERT_TRUE(p->IsInPlay()) << label << " update " << u;
                Update(p);
                EXPECT_EQ(TakeRequests(), c.updates[u]) << label << " update " << u;
            }
            if (!bBomb)
            {
                EXPECT_FALSE(p->IsInPlay()) << label;
                continue;
            }
            auto* pBomb = static_cast<WaterBombPayload*>(p);
            const uint32_t uEmptied = Now() - 33;
            EXPECT_FALSE(pBomb->IsReleasing()) << label;
            EXPECT_EQ(pBomb->GetRemovalTime(), uEmptied + 2000) << label;
            EXPECT_FALSE(pBomb->GetAvatar().IsEnabled()) << label;
            m_pTaskMan->SetGameClock(uEmptied + 2000);
            Update(p);
            EXPECT_TRUE(p->IsInPlay()) << label << ": not before the time is passed";
            Update(p);
            EXPECT_FALSE(p->IsInPlay()) << label;
            EXPECT_TRUE(TakeRequests().empty()) << label;
        }
}

// A release that meets a water table with room for a few requests asks for
// those and keeps the rest for the next update.
TEST_F(WaterPayloadTest, AFullWaterTableKeepsTheRestForTheNextUpdate)
{
    PAYLOAD_NEEDS_DATA();
    WriteWaterKeys("WaterStrike.txt", 250, 100);
    Restart();
    StartWater();
    auto* p = static_cast<WaterStrikePayload*>(DropWater(kEquip_WaterStrike));
    p->OnContact(ContactAs(p, kCat_Landscape, 300.0f, 690.0f));
    FillRequests(1);
    Update(p);
    EXPECT_EQ(TakeRequests().size(), 100u - 1u + 1u) << "the 99 already there and one more";
    EXPECT_TRUE(p->IsInPlay());
    EXPECT_EQ(p->GetWaterLeft(), 150u);
    // A second contact while it releases starts nothing anew.
    p->OnContact(ContactAs(p, kCat_Grub, 300.0f, 690.0f));
    EXPECT_EQ(p->GetWaterLeft(), 150u);
    Update(p);
    EXPECT_EQ(TakeRequests(), (std::vector<int32_t>{100, 100}));
    EXPECT_FALSE(p->IsInPlay());
}

// Which contacts start the release: the strike's bomb passes the grub whose
// turn it is always, the thrown bomb only while its launch grace lasts;
// land, other grubs and objects count for both.
TEST_F(WaterPayloadTest, TheActiveGrubStopsTheStrikeNeverAndTheBombOnlyAfterItsGrace)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    const struct
    {
        int32_t EquipID;
        uint32_t uCategory;
        bool bGrace;
        bool bReleases;
    } kCases[] = {
        {kEquip_WaterStrike, kCat_ActiveGrub, true, false}, {kEquip_WaterStrike, kCat_ActiveGrub, false, false},
        {kEquip_WaterStrike, kCat_Landscape, true, true},   {kEquip_WaterStrike, kCat_Grub, false, true},
        {kEquip_WaterStrike, kCat_Obstacle, false, true},   {kEquip_WaterBomb, kCat_ActiveGrub, true, false},
        {kEquip_WaterBomb, kCat_ActiveGrub, false, true},   {kEquip_WaterBomb, kCat_Landscape, true, true},
        {kEquip_WaterBomb, kCat_Grub, true, true},
    };
    for (const auto& c : kCases)
    {
        BasePayload* p = DropWater(c.EquipID);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->IsLaunchGrace());
        if (!c.bGrace)
            p->EndLaunchGrace();
        p->OnContact(ContactAs(p, c.uCategory, 300.0f, 690.0f));
        const bool bReleasing = c.EquipID == kEquip_WaterBomb ? static_cast<WaterBombPayload*>(p)->IsReleasing()
                                                               : static_cast<WaterStrikePayload*>(p)->IsReleasing();
        EXPECT_EQ(bReleasing, c.bReleases) << c.EquipID << " category " << c.uCategory << " grace " << c.bGrace;
        EXPECT_EQ((p->GetMesh()->GetData().m_Visible != 0), !c.bReleases);
        p->RemoveFromPlay();
    }
}

// While the computer player tries a shot, a water payload adds no water and
// changes nothing shown: the strike's bomb and the bomb both leave in the
// update after their contact.
TEST_F(WaterPayloadTest, InATrialNoWaterIsAddedAndBothLeaveAtOnce)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    StartWater();
    for (const int32_t EquipID : {kEquip_WaterStrike, kEquip_WaterBomb})
    {
        BasePayload* p = DropWater(EquipID);
        ASSERT_NE(p, nullptr);
        m_TaskHooks.m_bSimulating = true;
        p->OnContact(ContactAs(p, kCat_Landscape, 300.0f, 690.0f));
        EXPECT_TRUE((p->GetMesh()->GetData().m_Visible != 0)) << EquipID;
        Update(p);
        m_TaskHooks.m_bSimulating = false;
        EXPECT_TRUE(TakeRequests().empty()) << EquipID;
        EXPECT_FALSE(p->IsInPlay()) << EquipID;
        if (p->GetAvatar().IsValid())
            p->GetAvatar().Destroy();
    }
}

// A bomb taken out of play in the middle of its release comes back from its
// pool still, not pouring.
TEST_F(WaterPayloadTest, ABombTakenOutMidReleaseComesBackStill)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    StartWater();
    auto* p = static_cast<WaterBombPayload*>(DropWater(kEquip_WaterBomb));
    p->OnContact(ContactAs(p, kCat_Landscape, 300.0f, 690.0f));
    FillRequests(0);
    Update(p);
    ASSERT_TRUE(p->IsReleasing());
    p->RemoveFromPlay();
    TakeRequests();
    auto* pAgain = static_cast<WaterBombPayload*>(DropWater(kEquip_WaterBomb));
    ASSERT_EQ(pAgain, p);
    EXPECT_FALSE(p->IsReleasing());
    EXPECT_EQ(p->GetWaterLeft(), 0u);
    EXPECT_EQ(p->GetRemovalTime(), WaterBombPayload::kNone);
    Update(p);
    EXPECT_TRUE(TakeRequests().empty());
}

// The strikes whose bombs announce the strike: the last of a watched strike
// only, as the air strike's.
TEST_F(WaterPayloadTest, TheLastBombOfANapalmOrWaterStrikeIsTheOneThatAnnounces)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    for (const auto& kind : {std::pair{kEquip_NapalmStrike, kPayload_NapalmStrike},
                             std::pair{kEquip_WaterStrike, kPayload_WaterStrike}})
    {
        QorPtr<BaseGadget> pGadget(QorNewTask<BaseGadget>());
        pGadget->SetExpectedPayloadCount(5);
        std::vector<bool> last;
        for (uint32_t i = 0; i < 5; ++i)
        {
            PayloadDrop drop = ItemDrop(kind.first, 100.0f + 20.0f * float(i), 600.0f);
            drop.m_pWatcher = pGadget.Get();
            ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(drop))) << kind.first;
            last.push_back(StrikeAnnouncement::IsLastOfStrike(*m_pMan->GetPoolPayload(kind.second, i)));
        }
        EXPECT_EQ(last, (std::vector<bool>{false, false, false, false, true})) << kind.first;
        for (uint32_t i = 0; i < 5; ++i)
            m_pMan->GetPoolPayload(kind.second, i)->RemoveFromPlay();
    }
}

// The napalm bomb is a time bomb: its fuse from the drop, and a burst on
// whatever it touches.
TEST_F(WaterPayloadTest, ANapalmBombBurstsOnImpactOrAtItsFuse)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    m_pTaskMan->SetGameClock(10000);
    PayloadDrop drop = ItemDrop(kEquip_NapalmStrike, 300.0f, 700.0f);
    drop.m_FuseTime = 3000;
    auto* pBomb = static_cast<NapalmStrikePayload*>(DropAndFind(drop));
    ASSERT_NE(pBomb, nullptr);
    EXPECT_EQ(pBomb->GetTimer(), 13000u);
    s_Effects.clear();
    pBomb->OnContact(ContactAs(pBomb, kCat_Landscape, 301.0f, 690.0f));
    EXPECT_FALSE(pBomb->IsInPlay());
    EXPECT_EQ(s_Effects, std::vector<std::string>{"GrenadeExplosionFX@301,690"});
}

// Each kind's snapshot: its own words first and its size; one saved in
// flight and loaded repeats its next 100 steps byte for byte (landing,
// pouring and, for the bomb, its wait included).
TEST_F(WaterPayloadTest, SnapshotsHoldTheKindsWordsFirstAndRepeatAfterALoad)
{
    PAYLOAD_NEEDS_DATA();
    Start(true);
    StartWater();
    // No wind floor: the flights stay over the cave.
    MatchSpec::ClearMatchFlag(2);
    MatchSpec::SetRoundGravityFactor(0, -300.0f);
    MatchSpec::LockMatch();
    MatchSpec::OpenRound();
    const struct
    {
        int32_t EquipID;
        uint32_t uSize;
        std::vector<uint32_t> first; // the kind's words at the drop
    } kCases[] = {{kEquip_WaterBomb, 161, {0, 0, WaterBombPayload::kNone}},
                  {kEquip_WaterStrike, 157, {0, 0}},
                  {kEquip_NapalmStrike, 153, {14000}}};
    // A step that also lets the water take its requests.
    auto StepAndPour = [&] {
        Step();
        TakeRequests();
    };
    for (const auto& c : kCases)
    {
        m_pTaskMan->SetGameClock(10000);
        PayloadDrop drop = ItemDrop(c.EquipID, 300.0f, 300.0f, 150.0f, 200.0f);
        drop.m_FuseTime = 4000;
        BasePayload* p = DropAndFind(drop);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->GetDataSize(), c.uSize);
        std::vector<uint8_t> image(c.uSize, 0xAB);
        ASSERT_EQ(p->SaveData(image.data()), c.uSize);
        std::vector<uint32_t> words(c.first.size());
        std::memcpy(words.data(), image.data(), 4 * words.size());
        EXPECT_EQ(words, c.first) << c.EquipID;
        for (int i = 0; i < 3; ++i)
            StepAndPour();
        ExpectTheSameStepsAfterALoad(p, std::to_string(c.EquipID), true, StepAndPour);
        // The water payloads land and pour within the steps: the strike's
        // bomb leaves, the bomb waits out its delay and leaves too.
        if (c.EquipID != kEquip_NapalmStrike)
        {
            EXPECT_FALSE(p->IsInPlay()) << c.EquipID;
        }
        if (p->IsInPlay())
            p->RemoveFromPlay();
    }
}
