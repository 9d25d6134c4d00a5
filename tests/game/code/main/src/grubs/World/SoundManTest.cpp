// The round's sound manager: event limits, speech queue and pacing (with the
// same logic draws with and without sound), splashes, narration, the
// simulation flag and the snapshot block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "WorldTestSupport.h"
#include "game/code/shared/script/ScriptModuleSupport.h"
#include "grubs/World/BaseSound.h"
#include "grubs/World/SoundMan.h"
#include "grubs/World/SoundResourceMan.h"
#include "sound/IXAudioManager.h"
#include "support/AssertCatcher.h"
#include "xapp/TaskManager.h"

namespace
{
// Gives SoundMan round data that is easy to recognise in a result: each position differs from the
// origin, so a sound played at the wrong place shows up in the checks.
class TrackerHooks : public SoundManHooks
{
public:
    bool HasGrubTracker() override { return m_bTracker; }
    // The x coordinate carries the grub index, so a played position tells who spoke: grub 3 must
    // be heard at (30, 5).
    void GetGrubPosition(uint32_t uGrub, float& x, float& y) override
    {
        x = float(uGrub) * 10.0f;
        y = 5.0f;
    }
    // SoundMan::PlaySound takes no position, so the explosion in the splash test must come out at
    // (3, 4, 0).
    bool GetReferencePoint(float& x, float& y) override
    {
        x = 3.0f;
        y = 4.0f;
        return true;
    }
    const char* GetCurrentRoundNarrationBank() override { return "Fendle/Narrator/Round1"; }
    // Cleared by the test that takes the tracker away after lines have already been queued.
    bool m_bTracker = true;
};

class SoundManTest : public AudioWorldFixture
{
protected:
    void SetUp() override
    {
        AudioWorldFixture::SetUp();
        SoundMan::SetHooks(&m_Tracker);
    }
    // The manager goes before the hooks are cleared, because the hooks are a member of this
    // fixture and must outlive whoever calls them. The null check covers a test that ends before
    // StartAll has run.
    void TearDown() override
    {
        if (m_pMan)
        {
            m_pTaskMan->RemoveChildren(m_pMan);
            m_pMan->Release();
        }
        SoundMan::SetHooks(nullptr);
        AudioWorldFixture::TearDown();
    }
    // With bSound false the sound resource manager is not started, but the speech groups and the
    // SoundMan are set up just the same. That lets a test run the queue logic silently and call
    // StartSound itself later.
    void StartAll(bool bSound = true)
    {
        if (bSound)
        {
            StartSound();
            m_pRes->LoadGameGroups();
            m_pRes->LoadGroup("Fendle/Speech/Classic", SoundResourceMan::kMode_Speech);
        }
        LoadSpeechGroups();
        m_pMan = QorNewTask<SoundMan>();
        // This reference belongs to the fixture and is given back in TearDown.
        m_pMan->AddRef();
        m_pMan->Initialise();
    }
    // One logical update of the manager at the time.
    void Update(uint32_t uTime)
    {
        SetTime(uTime);
        InLogical([&] { m_pMan->LogicalUpdate(uTime); });
    }
    // Copies the whole state block, so that comparing two copies shows whether a call changed a
    // limit time, a pause or the queue.
    std::vector<uint8_t> Save()
    {
        std::vector<uint8_t> bytes(m_pMan->GetDataSize());
        m_pMan->SaveData(bytes.data());
        return bytes;
    }

    TrackerHooks m_Tracker;
    SoundMan* m_pMan = nullptr;
};
} // namespace

// Each limited event keeps its own clock. The explosion of 1000 blocks the one at 1199 (199 ms
// later) but not the one at 1200, and NapalmImpact still plays at 1199 because only its own last
// start counts.
TEST_F(SoundManTest, LimitedEventsPlayAtMostOncePer200Ms)
{
    StartAll();
    struct Row
    {
        uint32_t uTime;
        const char* pszPath;
        // The counts are running totals of instances still playing after the row, so a refused row
        // repeats the numbers of the row before it.
        uint32_t uExplosions, uNapalm;
    } rows[] = {
        {1000, "Fendle/Weapons/Explosion", 1, 0},   {1199, "Fendle/Weapons/Explosion", 1, 0},
        {1199, "Fendle/Weapons/NapalmImpact", 1, 1}, {1200, "Fendle/Weapons/Explosion", 2, 1},
        {1250, "Fendle/Weapons/NapalmImpact", 2, 1}, {1399, "Fendle/Weapons/NapalmImpact", 2, 2},
    };
    for (const Row& r : rows)
    {
        SetTime(r.uTime);
        m_pMan->PlaySoundWithParams(r.pszPath, XVector3f{0, 0, 0}, 0, nullptr, nullptr);
        EXPECT_EQ(Playing("Fendle/Weapons/Explosion"), r.uExplosions) << r.uTime << " " << r.pszPath;
        EXPECT_EQ(Playing("Fendle/Weapons/NapalmImpact"), r.uNapalm) << r.uTime << " " << r.pszPath;
    }
    // Other events are never limited.
    for (int i = 0; i < 3; ++i)
        SoundMan::PlaySound("Fendle/HUD/Tick");
    EXPECT_EQ(Playing("Fendle/HUD/Tick"), 3u);
}

// The counts show that nothing was heard. The block comparison shows that the calls also left no
// trace, which matters because a changed limit or queue entry would carry over into the real
// round.
TEST_F(SoundManTest, NothingPlaysAndNoLimitMovesWhileSimulating)
{
    StartAll();
    const std::vector<uint8_t> before = Save();
    m_Hooks.m_bSimulating = true;
    m_Hooks.m_uSimTime = 5000;
    SoundMan::PlaySound("Fendle/Weapons/Explosion");
    SoundMan::PlayWaterSplash(XVector3f{0, 0, 0}, 5.0f);
    m_pMan->QueueSpeech(0, "Classic", "Hello");
    SoundMan::PlayClassicSpeechLine("Hello", 0, 0);
    EXPECT_EQ(Playing("Fendle/Weapons/Explosion"), 0u);
    EXPECT_EQ(Playing("Fendle/Water/Splash"), 0u);
    EXPECT_EQ(Playing("Fendle/Speech/Classic/Hello"), 0u);
    EXPECT_EQ(Save(), before);
}

TEST_F(SoundManTest, WaterSplashVelocityFromSpeed)
{
    StartAll();
    struct Row
    {
        float fSpeed, fVelocity;
    } rows[] = {{25.0f, 1.0f}, {4.0f, 0.4f}, {10.0f, 1.0f}, {0.0f, 0.0f}};
    for (const Row& r : rows)
    {
        SoundMan::PlayWaterSplash(XVector3f{1, 2, 3}, r.fSpeed);
        EXPECT_FLOAT_EQ(PlayingParameter("Fendle/Water/Splash", "Velocity"), r.fVelocity) << r.fSpeed;
        EXPECT_FLOAT_EQ(PlayingParameter("Fendle/Water/Splash", "Size"), 0.99f);
    }
    // PlaySound plays at the turn statistics' reference point.
    SetTime(1000);
    SoundMan::PlaySound("Fendle/Weapons/Explosion");
    float af[3] = {};
    ASSERT_TRUE(PlayingPosition("Fendle/Weapons/Explosion", af));
    EXPECT_EQ(af[0], 3.0f);
    EXPECT_EQ(af[1], 4.0f);
    EXPECT_EQ(af[2], 0.0f);
}

// Follows two lines through the queue. QueueSpeech only stores a line at the tail; the logical
// update starts the one at the head once the pause is over and then moves the head on.
TEST_F(SoundManTest, SpeechQueueOneLinePerGrubAndPacedByLogicDraws)
{
    StartAll();
    Update(1000); // empty queue: nothing drawn, nothing current
    m_pMan->QueueSpeech(3, "Classic", "Hello");
    m_pMan->QueueSpeech(3, "Pirate", "Hello"); // same grub waiting: refused
    m_pMan->QueueSpeech(4, "Classic", "Hello");
    // Three calls but two entries: the refused line takes no slot.
    EXPECT_EQ(m_pMan->GetData().m_uTail, 2u);
    // The stored path is built from the bank and the line name when the line is queued.
    EXPECT_STREQ(m_pMan->GetData().m_aQueue[0].m_szPath, "Fendle/Speech/Classic/Hello");
    Update(1033);
    EXPECT_EQ(Playing("Fendle/Speech/Classic/Hello"), 1u);
    float af[3] = {};
    ASSERT_TRUE(PlayingPosition("Fendle/Speech/Classic/Hello", af));
    EXPECT_EQ(af[0], 30.0f);
    EXPECT_EQ(af[1], 5.0f);
    // This is the queue slot of the line being spoken, not the grub index, which would be 3.
    EXPECT_EQ(m_pMan->GetData().m_nCurrent, 0);
    // Grub 3's line is current: another line of grub 3 is refused.
    m_pMan->QueueSpeech(3, "Classic", "Hello");
    EXPECT_EQ(m_pMan->GetData().m_uTail, 2u);
    // Starting a line draws random pauses from the logic stream, one for the queue and one for the
    // grub. Both lie from 1500 up to but not including 4000 ms after the start at 1033, so from
    // 2533 to 5032.
    const uint32_t uNextQueue = m_pMan->GetData().m_uNextQueueTime;
    const uint32_t uNextGrub = m_pMan->GetData().m_auNextSpeechTime[3];
    EXPECT_GE(uNextQueue, 1033u + 1500u);
    EXPECT_LT(uNextQueue, 1033u + 4000u);
    EXPECT_GE(uNextGrub, 1033u + 1500u);
    EXPECT_LT(uNextGrub, 1033u + 4000u);
    // Nothing starts before the queue time.
    Update(uNextQueue - 1);
    EXPECT_EQ(m_pMan->GetData().m_uHead, 1u);
    // The pause ends exactly at the stored time, so slot 1 starts in this update.
    Update(uNextQueue);
    EXPECT_EQ(m_pMan->GetData().m_uHead, 2u);
    EXPECT_EQ(m_pMan->GetData().m_nCurrent, 1);
}

// Each call uses a grub that is not held up by its own pause, except where a second suffix is
// tried, so only the shared suffix limit can refuse a line.
TEST_F(SoundManTest, LimitedSuffixesOncePer5SecondsAcrossGrubs)
{
    StartAll();
    uint32_t uDelay = 0;
    SetTime(10000);
    InLogical([&] { m_pMan->PlayGrubSpeech(1, "Fendle/Speech/Classic/ShallowDrown", uDelay); });
    EXPECT_EQ(Playing("Fendle/Speech/Classic/ShallowDrown"), 1u);
    // Lets the first line run out, so the count of 1 at the end belongs to the line started at
    // 15000.
    Mix(500);
    // One millisecond short of 10000 + 5000, and in another bank: the limit goes by the end of the
    // path, whatever bank it names.
    SetTime(14999);
    uDelay = 0;
    InLogical([&] { m_pMan->PlayGrubSpeech(2, "Fendle/Speech/Pirate/ShallowDrown", uDelay); });
    EXPECT_EQ(uDelay, 0u);
    // A refused line must not start a pause for the grub, or grub 2 could not speak the next line
    // at once.
    EXPECT_EQ(m_pMan->GetData().m_auNextSpeechTime[2], 0u);
    // The other suffix is limited on its own.
    InLogical([&] { m_pMan->PlayGrubSpeech(2, "Fendle/Speech/Classic/TouchDWater", uDelay); });
    EXPECT_EQ(Playing("Fendle/Speech/Classic/TouchDWater"), 1u);
    SetTime(15000);
    InLogical([&] { m_pMan->PlayGrubSpeech(3, "Fendle/Speech/Classic/ShallowDrown", uDelay); });
    EXPECT_EQ(Playing("Fendle/Speech/Classic/ShallowDrown"), 1u);
    // Slot 1 holds the ShallowDrown time and moves only when such a line is let through.
    EXPECT_EQ(m_pMan->GetData().m_auLastSuffixTime[1], 15000u);
}

// Different grubs are used so that the full queue is the reason for the refusal, not the rule of
// one line per grub. Equal head and tail mean an empty queue, so a tail that wrapped round onto
// the head would drop the waiting lines.
TEST_F(SoundManTest, QueueRefusesAFifthWaitingLineAndOverlongPaths)
{
    StartAll();
    for (uint32_t g = 0; g < 4; ++g)
        m_pMan->QueueSpeech(g, "Classic", "Hello");
    EXPECT_EQ(m_pMan->GetData().m_uTail, 4u);
    m_pMan->QueueSpeech(4, "Classic", "Hello"); // would lose all five
    EXPECT_EQ(m_pMan->GetData().m_uTail, 4u);
    EXPECT_EQ(m_pMan->GetData().m_uHead, 0u);
    // The four waiting lines still play, one per pause.
    Update(100);
    EXPECT_EQ(m_pMan->GetData().m_uHead, 1u);

    AssertCatcher catcher;
    // The prefix "Fendle/Speech/Classic/" has 22 characters, so the path would need 82 plus the
    // terminator. Grub 9 has nothing waiting and a slot is free again, which leaves the length as
    // the only reason to refuse.
    m_pMan->QueueSpeech(9, "Classic", std::string(60, 'x').c_str());
    EXPECT_EQ(catcher.Count(), 1u);
    EXPECT_EQ(m_pMan->GetData().m_uTail, 4u);
    // A grub index past the table is reported and changes nothing.
    catcher.Clear();
    uint32_t uDelay = 0;
    const std::vector<uint8_t> before = Save();
    // Valid grub indices run from 0 to 15, so 16 is the first one outside.
    InLogical([&] { m_pMan->PlayGrubSpeech(16, "Fendle/Speech/Classic/Hello", uDelay); });
    EXPECT_EQ(catcher.Count(), 1u);
    EXPECT_EQ(Save(), before);
    // An empty bank is reported and queues nothing.
    catcher.Clear();
    m_pMan->QueueSpeech(7, "", "Hello");
    EXPECT_EQ(catcher.Count(), 1u);
    EXPECT_EQ(Save(), before);
}

// The lines are queued while there is a tracker and dropped when it is gone. One update throws
// away both, without a pause between them and without leaving a current line.
TEST_F(SoundManTest, WithoutAGrubTrackerTheQueueEmptiesItself)
{
    StartAll();
    m_pMan->QueueSpeech(1, "Classic", "Hello");
    m_pMan->QueueSpeech(2, "Classic", "Hello");
    m_Tracker.m_bTracker = false;
    Update(500);
    EXPECT_EQ(m_pMan->GetData().m_uHead, m_pMan->GetData().m_uTail);
    EXPECT_EQ(m_pMan->GetData().m_nCurrent, -1);
    EXPECT_EQ(Playing("Fendle/Speech/Classic/Hello"), 0u);
}

TEST_F(SoundManTest, SnapshotBlockRoundTrips)
{
    StartAll();
    // The size is part of the snapshot layout, so a field added to the block or taken from it has
    // to be reflected here.
    EXPECT_EQ(m_pMan->GetDataSize(), 437u);
    m_pMan->QueueSpeech(1, "Classic", "Hello");
    m_pMan->QueueSpeech(2, "Pirate", "TouchDWater");
    Update(700);
    SetTime(900);
    m_pMan->PlaySoundWithParams("Fendle/Weapons/Explosion", XVector3f{0, 0, 0}, 0, nullptr, nullptr);
    const std::vector<uint8_t> saved = Save();
    // Far enough on that the second line must start: the pause begun at 700 ends before 4700 at
    // the latest. The state therefore really differs before it is loaded back.
    Update(5000);
    m_pMan->QueueSpeech(5, "Classic", "Hello");
    EXPECT_NE(Save(), saved);
    m_pMan->LoadData(saved.data());
    EXPECT_EQ(Save(), saved);
    // A block whose ring indices are out of range empties the queue.
    std::vector<uint8_t> bad = saved;
    const uint32_t uBad = 9;
    // Copied by byte offset, since the saved block has the layout of SoundMan::Data.
    std::memcpy(bad.data() + offsetof(SoundMan::Data, m_uHead), &uBad, 4);
    AssertCatcher catcher;
    m_pMan->LoadData(bad.data());
    EXPECT_EQ(catcher.Count(), 1u);
    EXPECT_EQ(m_pMan->GetData().m_uHead, 0u);
    EXPECT_EQ(m_pMan->GetData().m_uTail, 0u);
}

// A line whose name begins with "Contingency", in any case, is looked up in the shared contingency
// group, and other lines in the folder passed in. The name keeps its spelling in the resulting id.
TEST_F(SoundManTest, NarrationFromTheFolderOrTheContingencyGroup)
{
    StartAll();
    m_pRes->LoadRoundNarration("Fendle/Narrator/Round1", true);
    struct Row
    {
        const char* pszLine;
        const char* pszExpected;
    } rows[] = {
        {"Intro", "Fendle/Narrator/Round1/Intro"},
        {"ContingencyTimeOut", "Fendle/Narrator/Contingency/ContingencyTimeOut"},
        {"CONTINGENCYTimeOut", "Fendle/Narrator/Contingency/CONTINGENCYTimeOut"},
    };
    for (const Row& r : rows)
    {
        SoundMan::PlayNarration(r.pszLine, "Fendle/Narrator/Round1");
        EXPECT_STREQ(m_pMan->GetNarrationSound()->GetSoundId(), r.pszExpected);
    }
    SoundMan::PlayNarration("ContingencyTimeOut", "Fendle/Narrator/Round1");
    EXPECT_TRUE(m_pMan->GetNarrationSound()->IsPlaying());
    EXPECT_EQ(Playing("Fendle/Narrator/Contingency/ContingencyTimeOut"), 1u);
    SoundMan::StopNarration();
    EXPECT_FALSE(m_pMan->GetNarrationSound()->IsPlaying());
}

TEST_F(SoundManTest, TheSameLogicDrawsWithAndWithoutSound)
{
    // One script of queued lines, once without a sound resource manager and
    // once with one: the logic stream and the block end up the same.
    auto run = [this]() {
        // Both runs need the same seed and a freshly initialised manager. The clock also goes back
        // to 1000 for the second run, so times left over from the first would hold its lines back.
        QorSeedLogicRand(42);
        m_pMan->Initialise();
        for (uint32_t step = 0; step < 600; ++step)
        {
            // A line is offered every seventh step. Since 7 and 5 share no factor, all five grubs
            // get a turn, and ShallowDrown brings the suffix limit into play as well.
            if (step % 7 == 0)
                m_pMan->QueueSpeech(step % 5, "Classic", step % 2 ? "Hello" : "ShallowDrown");
            Update(1000 + step * 33);
        }
        // The state of the random stream is appended to the block, so one extra or missing draw
        // makes the runs differ even if the queue ends up the same.
        uint32_t au[5];
        QorGetLogicRandState(au);
        std::vector<uint8_t> state = Save();
        state.insert(state.end(), reinterpret_cast<uint8_t*>(au), reinterpret_cast<uint8_t*>(au) + sizeof(au));
        return state;
    };
    StartAll(false);
    const std::vector<uint8_t> silent = run();
    StartSound();
    m_pRes->LoadGroup("Fendle/Speech/Classic", SoundResourceMan::kMode_Speech);
    const std::vector<uint8_t> heard = run();
    EXPECT_EQ(silent, heard);
    // Shows that the second run was really audible; two silent runs would compare equal too.
    EXPECT_EQ(Playing("Fendle/Speech/Classic/Hello") + Playing("Fendle/Speech/Classic/ShallowDrown"), 1u);
}

// Runs the same script twice, first with no SoundMan, where the native reports the failure and the
// script system carries on, then with one.
TEST_F(SoundManTest, NarrationNativeFromAnAssembledScript)
{
    ASSERT_EQ(Script::Init(), S_OK);
    const std::string source = ".import PlayNarration\nPushT \"Intro\"\nCallNative PlayNarration\nSubSp 1\nHalt\n";
    ASSERT_EQ(ScriptTest::LoadSource("before", source), S_OK);
    ASSERT_EQ(Script::Exec("before", nullptr), S_OK);
    Script::Pump();
    EXPECT_NE(ScriptTest::AllReports().find("ScriptPlayNarrationHookThunk : *** FAILURE ***\n...there is no SoundMan "
                                            "instance\n"),
              std::string::npos);
    StartAll();
    m_pRes->LoadRoundNarration("Fendle/Narrator/Round1", false);
    ASSERT_EQ(ScriptTest::LoadSource("after", source), S_OK);
    ASSERT_EQ(Script::Exec("after", nullptr), S_OK);
    Script::Pump();
    // The script passes only the line name; the folder comes from the hooks'
    // GetCurrentRoundNarrationBank.
    EXPECT_STREQ(m_pMan->GetNarrationSound()->GetSoundId(), "Fendle/Narrator/Round1/Intro");
    EXPECT_EQ(Playing("Fendle/Narrator/Round1/Intro"), 1u);
    Script::Term();
}
