// The explosion manager: the order of an explosion's effects through
// recording hooks and a story double, the pending records and their
// activities, the shakes, the trackable position, the snapshot, and two
// runs of a scripted sequence ending in equal state.
#include "grubs/World/ExplosionMan.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "WorldTestSupport.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/framework/GameOptions.h"
#include "landscape/BaseLandscape.h"
#include "support/AssertCatcher.h"
#include "xapp/TaskManager.h"

namespace
{
// The story double and the recording hooks both write here, so one comparison checks the order of
// calls across the two. SetUp clears it, and a test that wants a later stretch alone clears it
// again.
std::vector<std::string> g_Log;

// %g drops trailing zeros, so 83.0f is logged as "83", and the expected strings are written that
// way.
std::string Num(float f)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%g", static_cast<double>(f));
    return sz;
}

// Stories as name/value tables with words. A story holding the word
// "Exp-InWater" reads its "InWater." values in place of the plain ones, as
// the grammar's under-water rules do.
class TestStories : public StoryHooks
{
public:
    // The constructor keeps the hooks it replaces and the destructor puts them back, so doubles
    // may nest if they end in reverse order. RunScript relies on this: its own double stands over
    // the fixture's until it returns.
    TestStories() { m_pPrevious = SetStoryHooks(this); }
    ~TestStories() override { SetStoryHooks(m_pPrevious); }

    // Make and Close draw from one counter and an id is not used twice, so a story the manager
    // makes straight after Make returned s gets s + 1. Make itself logs nothing.
    StoryId Make(std::map<std::string, float> values, std::string sound)
    {
        const StoryId id = m_Next++;
        m_Stories[id] = {std::move(values), std::move(sound), {}};
        return id;
    }
    // Edits go to a copy, so words added for one explosion never reach the caller's story. An
    // unknown base starts an empty story.
    void Open(StoryHelper*, StoryId Base) override
    {
        m_Editing = m_Stories.count(Base) ? m_Stories[Base] : Story{};
    }
    void AppendWords(StoryHelper*, const char* pszWords) override { m_Editing.words.push_back(pszWords); }
    StoryId Close(StoryHelper*) override
    {
        const StoryId id = m_Next++;
        m_Stories[id] = m_Editing;
        g_Log.push_back("made " + std::to_string(id));
        return id;
    }
    void Release(StoryId Story) override
    {
        m_Stories.erase(Story);
        g_Log.push_back("release " + std::to_string(Story));
    }
    // ~0u stands for no story. It is never a key in the table, so reads after a deselect fail.
    void SetCurrent(StoryId Story) override
    {
        m_Current = Story;
        g_Log.push_back(Story == ~0u ? "deselect" : "select " + std::to_string(Story));
    }
    // With the word set, the prefixed name is tried first and the plain one is the fallback. For
    // the fixture's story Exp-Range then reads 20 instead of 40, while Push-Range-Max has no
    // under-water value and stays 60. On failure rValue is left untouched.
    bool GetNumber(const char* pszName, float& rValue) override
    {
        auto it = m_Stories.find(m_Current);
        if (it == m_Stories.end())
            return false;
        const Story& s = it->second;
        bool bInWater = false;
        for (const std::string& w : s.words)
            bInWater = bInWater || w == "Exp-InWater";
        auto v = s.values.find(bInWater ? std::string("InWater.") + pszName : std::string(pszName));
        if (v == s.values.end())
            v = s.values.find(pszName);
        if (v == s.values.end())
            return false;
        rValue = v->second;
        return true;
    }
    // The size test leaves room for the terminator: the 24 characters of
    // "Fendle/Weapons/Explosion" need a buffer of at least 25. A name that does not fit is
    // refused, not cut short.
    bool GetSoundName(char* pszOut, uint32_t uSize) override
    {
        auto it = m_Stories.find(m_Current);
        if (it == m_Stories.end() || it->second.sound.empty() || it->second.sound.size() >= uSize)
            return false;
        std::memcpy(pszOut, it->second.sound.c_str(), it->second.sound.size() + 1);
        return true;
    }
    // Lets a test check that a story made during an explosion was released again.
    size_t Live() const { return m_Stories.size(); }

private:
    struct Story
    {
        std::map<std::string, float> values;
        std::string sound;
        std::vector<std::string> words;
    };
    std::map<StoryId, Story> m_Stories;
    // There is one edit buffer, so a second Open before Close would discard the first edit.
    Story m_Editing;
    StoryId m_Next = 1;
    StoryId m_Current = ~0u;
    StoryHooks* m_pPrevious = nullptr;
};

// Hooks that write what they are asked into the log.
struct RecordingHooks
{
    // The hooks are lambdas without captures, so what they answer with has to be static. These
    // values outlive a test, which is why SetUp puts them back.
    static inline uint32_t s_uDrops = 0;
    // SetUp does not restore this level, so a test that sets s_bWater must set the level too.
    static inline float s_fWater = -1000.0f;
    static inline bool s_bWater = false;
    static inline uint32_t s_uNextShake = 100;
    static void Install()
    {
        ExplosionManHooks& h = ExplosionMan::GetHooks();
        h.GetWaterDropCount = [](float x0, float y0, float x1, float y1) {
            g_Log.push_back("water? " + Num(x0) + " " + Num(y0) + " " + Num(x1) + " " + Num(y1));
            return s_uDrops;
        };
        h.RequestWaterPush = [](float x, float y, float f) {
            g_Log.push_back("push " + Num(x) + " " + Num(y) + " " + Num(f));
        };
        // Returns a fresh number per request, starting at 100 after SetUp, so that a later
        // "withdraw" line can be matched to its shake.
        h.RequestShake = [](float f) {
            g_Log.push_back("shake " + Num(f));
            return s_uNextShake++;
        };
        h.WithdrawShake = [](uint32_t u) { g_Log.push_back("withdraw " + std::to_string(u)); };
        h.RefreshToys = [](const char* psz) { g_Log.push_back(std::string("toys ") + psz); };
        h.PlayEffect = [](const char* psz, float x, float y, float z) {
            g_Log.push_back(std::string("effect ") + psz + " " + Num(x) + " " + Num(y) + " " + Num(z));
        };
        h.PlaySplash = [](uint32_t k, float x, float y, float z) {
            g_Log.push_back("splash " + std::to_string(k) + " " + Num(x) + " " + Num(y) + " " + Num(z));
        };
        // Logs nothing, so asking for the water level never shows in an expected list; its effect
        // is seen through the splash.
        h.GetWaterLevel = [](float* pf) {
            *pf = s_fWater;
            return s_bWater;
        };
        h.PlaySound = [](const char* psz, float x, float y, const char* pszParam, float f) {
            g_Log.push_back(std::string("sound ") + psz + " " + Num(x) + " " + Num(y) + " " + pszParam + " " +
                            Num(f));
        };
        h.PlayDebrisSound = [](float x, float y, float f) {
            g_Log.push_back("debris " + Num(x) + " " + Num(y) + " " + Num(f));
        };
    }
};

// A flat ground from row 600 (its top at world y 83.5), a physics world
// with no avatars, an activity manager and the explosion manager.
class ExplosionManTest : public WorldFixture
{
protected:
    // Also called by hand in the middle of the two-run test, so it must build a whole world again
    // from whatever TearDown leaves.
    void SetUp() override
    {
        WorldFixture::SetUp();
        g_Log.clear();
        RecordingHooks::s_uDrops = 0;
        RecordingHooks::s_bWater = false;
        RecordingHooks::s_uNextShake = 100;
        m_pGround = std::make_unique<PhysicsGround>();
        m_pLand = &m_pGround->Land();
        m_pPhysics = &m_pGround->Physics();
        m_pActivities = &m_pGround->Activities();
        // The class's own create function is used, and the reference added below is the one
        // TearDown gives back.
        m_pMan = static_cast<ExplosionMan*>(ExplosionMan::c_class.GetCreateFunction()());
        ASSERT_NE(m_pMan, nullptr);
        m_pMan->AddRef();
        m_pMan->Initialise();
        RecordingHooks::Install();
    }
    void TearDown() override
    {
        ExplosionMan::ResetHooks();
        // The manager goes before the ground, whose activity manager holds activities owned by it.
        m_pMan->Release();
        m_pGround.reset();
        // A null instance shows that the fixture held the last reference and that the next SetUp
        // starts without a leftover manager.
        EXPECT_EQ(ExplosionMan::GetInstance(), nullptr);
        WorldFixture::TearDown();
    }

    // A story with the five required numbers, a range, push range, gouge
    // radius (negative: none) and a sound.
    StoryId Story(float fGouge, float fTimer = 500.0f, float fShake = 1.0f, float fEvent = 1.0f,
                  float fStyle = 0.0f, const char* pszSound = "Fendle/Weapons/Explosion")
    {
        // The "InWater." range makes the under-water path visible: the debris sound is then logged
        // with 20 in place of 40.
        std::map<std::string, float> v = {{"Exp-Range", 40.0f}, {"Exp-Timer", fTimer},      {"Exp-Shake", fShake},
                                          {"Exp-Event", fEvent}, {"Exp-Style", fStyle},    {"Push-Range-Max", 60.0f},
                                          {"InWater.Exp-Range", 20.0f}};
        // Zero still counts as a radius and is stored; a negative value leaves the name out, so
        // the read fails.
        if (fGouge >= 0.0f)
            v["Land-Gouge-Radius"] = fGouge;
        return m_Stories.Make(v, pszSound);
    }
    void Explode(float x, float y, StoryId s, const char* pszEffect = "BlastFX", bool bDebris = true)
    {
        const float p[2] = {x, y};
        m_pMan->Explode(p, s, pszEffect, bDebris);
    }
    // The parentheses of this call shield the commas of a braced list, which the EXPECT_EQ macro
    // would otherwise take for separate arguments.
    std::vector<std::string> Log(std::initializer_list<std::string> l) { return l; }

    std::unique_ptr<PhysicsGround> m_pGround;
    // This and the next two pointers borrow from m_pGround and dangle once it is reset, until
    // SetUp assigns them again.
    BaseLandscape* m_pLand = nullptr;
    PhysicsMan* m_pPhysics = nullptr;
    ActivityMan* m_pActivities = nullptr;
    ExplosionMan* m_pMan = nullptr;
    // As a member it is built before SetUp and destroyed after TearDown, so the story hooks are in
    // place for the manager's whole life. Its ids also run on across a repeated SetUp.
    TestStories m_Stories;
};

TEST_F(ExplosionManTest, AFullExplosionOverLandInItsOrder)
{
    SetTime(1000);
    RecordingHooks::s_bWater = true;
    RecordingHooks::s_fWater = 60.0f; // above y - gouge (83 - 30)
    const StoryId s = Story(30.0f);
    // These two checks give the later crater check its meaning: the spot at y 80 is solid before
    // the blast and open after it.
    ASSERT_FALSE(m_pLand->IsPointSolid(300.0f, 100.0f));
    ASSERT_TRUE(m_pLand->IsPointSolid(300.0f, 80.0f));
    Explode(300.0f, 83.0f, s);
    const std::string S = std::to_string(s);
    // The numbers trace back to the story: push 60 is Push-Range-Max and debris 40 is Exp-Range.
    // The water question covers a box of 2 units around the point, 298 to 302 by 81 to 85. The
    // splash lands at the water level, 60, not at the blast.
    EXPECT_EQ(g_Log, Log({"water? 298 81 302 85", "select " + S, "push 300 83 60", "deselect", "shake 1",
                          "toys Explosion", "toys Explosion", "sound Fendle/Weapons/Explosion 300 83 Size 1",
                          "debris 300 83 40", "effect LandDebrisFX 300 83 0", "splash 2 300 60 0",
                          "effect BlastFX 300 83 0", "select " + S, "deselect"}));
    // The crater is cut; the record and its busy activity.
    EXPECT_FALSE(m_pLand->IsPointSolid(300.0f, 80.0f));
    const ExplosionMan::Data& d = m_pMan->GetData();
    ASSERT_EQ(d.NumExplosions, 1u);
    // The clock at 1000 plus Exp-Timer 500.
    EXPECT_EQ(d.Explosions[0].EndTime, 1500u);
    EXPECT_EQ(d.Explosions[0].StoryId, s);
    EXPECT_EQ(d.NumShakes, 1u);
    // A shake lasts 100 ms from the clock, 1000 to 1100, whatever the story's timer says.
    EXPECT_EQ(d.ShakeEndTimes[0], 1100u);
    EXPECT_EQ(d.ShakeRequests[0], 100u);
    EXPECT_TRUE(m_pActivities->IsAnyBusy());
    const ActivityMan::Activity& a = m_pActivities->GetData().Activities[0];
    EXPECT_EQ(a.Key, d.Explosions[0].ActivityKey);
    // The activity is owned by the manager's handle, with the record's index as the part. Both
    // must be kept in step when records move.
    EXPECT_EQ(a.Owner.GetHandle(), m_pMan->GetHandle().GetHandle());
    EXPECT_EQ(a.Owner.GetPart(), 0);
    EXPECT_EQ(a.Value, static_cast<int32_t>(GameOptions::GetInterest("Explosion")));
}

// The cases share one land and one manager, so order matters: those that must leave the ground
// whole come before the under-water one, which digs. Counts are therefore compared with values
// taken at the start of each case.
TEST_F(ExplosionManTest, VariantsLeaveOutWhatTheyShould)
{
    struct Case
    {
        const char* name;
        float x, y, fGouge;
        bool bIndestructible, bSimulating, bUnderWater;
        float fWater; // -1000: no turn statistics
        std::vector<std::string> expected; // S: the story, M: the one made
    };
    // In the expected lines "S" and "M" are placeholders, since story ids are known only once the
    // case runs.
    const Case cases[] = {
        {"no gouge radius: no crater, debris or LandDebrisFX; the splash by the point itself",
         300.0f, 83.0f, -1.0f, false, false, false, 90.0f,
         {"water? 298 81 302 85", "select S", "push 300 83 60", "deselect", "shake 1", "toys Explosion",
          "sound Fendle/Weapons/Explosion 300 83 Size 1", "splash 2 300 90 0", "effect BlastFX 300 83 0", "select S",
          "deselect"}},
        {"open air over land: the sound, no debris", 300.0f, 200.0f, 20.0f, false, false, false, -1000.0f,
         {"water? 298 198 302 202", "select S", "push 300 200 60", "deselect", "shake 1", "toys Explosion",
          "sound Fendle/Weapons/Explosion 300 200 Size 1", "effect BlastFX 300 200 0", "select S", "deselect"}},
        {"indestructible: the debris sound, no LandDebrisFX", 300.0f, 83.0f, 10.0f, true, false, false, -1000.0f,
         {"water? 298 81 302 85", "select S", "push 300 83 60", "deselect", "shake 1", "toys Explosion",
          "sound Fendle/Weapons/Explosion 300 83 Size 1", "debris 300 83 40", "effect BlastFX 300 83 0", "select S",
          "deselect"}},
        {"simulating: the story reads and the blast only", 300.0f, 83.0f, 10.0f, false, true, false, 90.0f,
         {"water? 298 81 302 85", "select S", "deselect", "select S", "deselect"}},
        {"under water: the story with Exp-InWater, released after", 300.0f, 83.0f, 10.0f, false, false, true,
         -1000.0f,
         {"water? 298 81 302 85", "made M", "select M", "push 300 83 60", "deselect", "shake 1", "toys Explosion",
          "sound Fendle/Weapons/Explosion 300 83 Size 1", "debris 300 83 20", "effect LandDebrisFX 300 83 0",
          "effect BlastFX 300 83 0", "select M", "deselect", "release M"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_Log.clear();
        m_pLand->SetIndestructible(c.bIndestructible);
        m_Hooks.m_bSimulating = c.bSimulating;
        // Drops in the box are what select the under-water path; 3 here and 1 in the next test
        // both lead to a made story.
        RecordingHooks::s_uDrops = c.bUnderWater ? 3 : 0;
        RecordingHooks::s_bWater = c.fWater > -1000.0f;
        RecordingHooks::s_fWater = c.fWater;
        // Taken before the caller's story is made, so a final count one higher proves that the
        // made story is gone.
        const size_t nLive = m_Stories.Live();
        const StoryId s = Story(c.fGouge);
        const uint32_t uBefore = m_pMan->GetData().NumExplosions;
        const bool bSolidBefore = m_pLand->IsPointSolid(c.x, c.y - 3.0f);
        Explode(c.x, c.y, s);
        std::vector<std::string> expected;
        // The last word of a line is swapped when it is a placeholder: with s = 5, "select S"
        // becomes "select 5" and "release M" becomes "release 6". For a line without a space, such
        // as "deselect", find_last_of gives npos, n + 1 wraps to 0 and the whole line is compared,
        // so it stays as it is.
        for (std::string e : c.expected)
        {
            const size_t n = e.find_last_of(' ');
            const std::string last = e.substr(n + 1);
            if (last == "S")
                e = e.substr(0, n + 1) + std::to_string(s);
            else if (last == "M")
                e = e.substr(0, n + 1) + std::to_string(s + 1);
            expected.push_back(e);
        }
        EXPECT_EQ(g_Log, expected);
        // Only the caller's story is left; a record unless simulating.
        EXPECT_EQ(m_Stories.Live(), nLive + 1);
        EXPECT_EQ(m_pMan->GetData().NumExplosions, uBefore + (c.bSimulating ? 0u : 1u));
        if (c.bIndestructible || c.bSimulating || c.fGouge < 0.0f)
        {
            // The probe lies 3 units below the blast, well inside the radius of 10 that the
            // indestructible and simulating cases ask for.
            EXPECT_EQ(m_pLand->IsPointSolid(c.x, c.y - 3.0f), bSolidBefore);
        }
        m_Hooks.m_bSimulating = false;
        m_pLand->SetIndestructible(false);
    }
}

// The limit is 39 records at once. No update runs here, so none of them ends while the table
// fills.
TEST_F(ExplosionManTest, TheFortiethExplosionHasNoEffectAtAll)
{
    for (int32_t i = 0; i < 39; ++i)
        Explode(100.0f + float(i), 200.0f, Story(-1.0f));
    ASSERT_EQ(m_pMan->GetData().NumExplosions, 39u);
    EXPECT_EQ(m_pMan->GetData().NumShakes, 20u);
    g_Log.clear();
    // One drop sends the refused explosion down the under-water path, so the test also shows that
    // its made story is released and not leaked.
    RecordingHooks::s_uDrops = 1;
    Explode(300.0f, 83.0f, Story(30.0f));
    // The reads and the water push, then nothing: no crater, no blast.
    ASSERT_FALSE(g_Log.empty());
    // rfind with position 0 can match only at the start, so a result of 0 means the line begins
    // with "release ".
    EXPECT_EQ(g_Log.back().rfind("release ", 0), 0u);
    for (const std::string& e : g_Log)
    {
        EXPECT_EQ(e.find("sound"), std::string::npos);
        EXPECT_EQ(e.find("effect"), std::string::npos);
    }
    EXPECT_TRUE(m_pLand->IsPointSolid(300.0f, 80.0f));
    EXPECT_EQ(m_pMan->GetData().NumExplosions, 39u);
    // Looks past the count on purpose: the slot must still be empty, not half written by the
    // refused explosion.
    EXPECT_EQ(m_pMan->GetData().Explosions[39].StoryId, ~0u);
}

TEST_F(ExplosionManTest, RecordsEndAndShakesAreWithdrawnOnTime)
{
    SetTime(1000);
    // A timer of 0 gives an end time of 1000, the current clock, and an update at that same time
    // already ends the record. The other story ends at 1200.
    const StoryId s = Story(-1.0f, 0.0f); // Exp-Timer 0
    const StoryId t = Story(-1.0f, 200.0f);
    Explode(100.0f, 200.0f, t);
    Explode(200.0f, 200.0f, s);
    ASSERT_EQ(m_pMan->GetData().NumExplosions, 2u);
    const uint32_t uSecondKey = m_pMan->GetData().Explosions[1].ActivityKey;
    // The next update ends the timer-0 record only (slot 1).
    m_pMan->LogicalUpdate(1000);
    ASSERT_EQ(m_pMan->GetData().NumExplosions, 1u);
    EXPECT_EQ(m_pMan->GetData().Explosions[0].StoryId, t);

    // Two at once; removing the first re-owns the second at part 0.
    Explode(300.0f, 200.0f, s);
    // The new record takes slot 1 again, but its activity must carry a new key, or a holder of the
    // old key could end the wrong activity.
    const uint32_t uMovedKey = m_pMan->GetData().Explosions[1].ActivityKey;
    EXPECT_NE(uMovedKey, uSecondKey);
    // Both records are now due, one at 1200 and one since 1000, yet a single pass removes one: the
    // last record fills the freed slot 0 after that slot was visited.
    SetTime(1200);
    g_Log.clear();
    m_pMan->LogicalUpdate(1200);
    // The record moved into slot 0 waits for the next update.
    ASSERT_EQ(m_pMan->GetData().NumExplosions, 1u);
    m_pMan->LogicalUpdate(1200);
    ASSERT_EQ(m_pMan->GetData().NumExplosions, 0u);
    // Back at 1000 the two new records end at 1200 and 1900, so the update at 1200 ends slot 0
    // alone and the survivor moves down from slot 1.
    SetTime(1000);
    Explode(100.0f, 200.0f, t);
    Explode(200.0f, 200.0f, Story(-1.0f, 900.0f));
    SetTime(1200);
    m_pMan->LogicalUpdate(1200);
    ASSERT_EQ(m_pMan->GetData().NumExplosions, 1u);
    EXPECT_EQ(m_pMan->GetData().Explosions[0].Position[0], 200.0f);
    const uint32_t uKey = m_pMan->GetData().Explosions[0].ActivityKey;
    bool bFound = false;
    for (uint32_t i = 0; i < m_pActivities->GetData().NumActivities; ++i)
    {
        // The activity is looked up by key, as its place in the table is not assumed. Its part
        // must have changed from 1 to 0 along with the record.
        const ActivityMan::Activity& a = m_pActivities->GetData().Activities[i];
        if (a.Key != uKey)
            continue;
        bFound = true;
        EXPECT_EQ(a.Owner.GetPart(), 0);
    }
    // Without this the loop would pass even if the moved record's activity had been ended by
    // mistake.
    EXPECT_TRUE(bFound);

    // Shakes: withdrawn by the first update more than 100 ms later.
    m_pMan->LogicalUpdate(5000);
    ASSERT_EQ(m_pMan->GetData().NumShakes, 0u);
    SetTime(2000);
    // The 5000 ms timers keep both records alive through the updates below, so just the shakes are
    // due.
    Explode(100.0f, 200.0f, Story(-1.0f, 5000.0f));
    Explode(100.0f, 200.0f, Story(-1.0f, 5000.0f));
    ASSERT_EQ(m_pMan->GetData().NumShakes, 2u);
    g_Log.clear();
    m_pMan->LogicalUpdate(2100);
    // Shakes end strictly after their time: 2100 still holds them and 2101 lets them go. Records
    // differ, ending as soon as the time is reached.
    EXPECT_EQ(m_pMan->GetData().NumShakes, 2u);
    m_pMan->LogicalUpdate(2101);
    EXPECT_EQ(m_pMan->GetData().NumShakes, 0u);
    // The newest request is withdrawn first.
    EXPECT_EQ(g_Log, Log({"withdraw " + std::to_string(RecordingHooks::s_uNextShake - 1),
                          "withdraw " + std::to_string(RecordingHooks::s_uNextShake - 2)}));
    m_pMan->ClearExplosions();

    // ClearExplosions ends every activity; the shakes stay.
    Explode(100.0f, 200.0f, t);
    m_pMan->ClearExplosions();
    EXPECT_EQ(m_pMan->GetData().NumExplosions, 0u);
    EXPECT_FALSE(m_pActivities->IsAnyBusy());
    // The one left belongs to the explosion just above; the earlier two were withdrawn at 2101.
    EXPECT_EQ(m_pMan->GetData().NumShakes, 1u);
}

TEST_F(ExplosionManTest, TwentyShakesAreHeldAndTheTwentyFirstSkipped)
{
    for (int32_t i = 0; i < 21; ++i)
        Explode(100.0f, 200.0f, Story(-1.0f));
    EXPECT_EQ(m_pMan->GetData().NumShakes, 20u);
    size_t nShakes = 0;
    for (const std::string& e : g_Log)
        nShakes += e.rfind("shake", 0) == 0 ? 1 : 0;
    // The extra shake is never requested, so no request is left without a slot to remember its
    // withdrawal.
    EXPECT_EQ(nShakes, 20u);
}

TEST_F(ExplosionManTest, PositionsByPartAndTheSnapshot)
{
    Explode(100.0f, 200.0f, Story(-1.0f));
    Explode(300.0f, 250.0f, Story(-1.0f));
    TrackableHandle h = m_pMan->GetHandle();
    // The part picks the record: part 1 reads and writes the second explosion.
    h.SetPart(1);
    TrackableValue v;
    ASSERT_TRUE(v.Peek(h, PropertyCode::Pos2));
    float x = 0.0f, y = 0.0f;
    v.GetVector2(x, y);
    EXPECT_EQ(x, 300.0f);
    EXPECT_EQ(y, 250.0f);
    TrackableValue p;
    p.SetVector2(5.0f, 6.0f);
    ASSERT_TRUE(p.Poke(h, PropertyCode::Pos2));
    EXPECT_EQ(m_pMan->GetData().Explosions[1].Position[0], 5.0f);
    EXPECT_EQ(m_pMan->GetData().Explosions[1].Position[1], 6.0f);

    // A fixed size guards the saved layout: adding or resizing a field of the data changes it and
    // fails here.
    ASSERT_EQ(m_pMan->GetDataSize(), 973u);
    // The filler is not zero, so bytes that SaveData failed to write would come back wrong in the
    // comparison below.
    std::vector<uint8_t> image(973, 0xAB);
    EXPECT_EQ(m_pMan->SaveData(image.data()), 973u);
    // A copy, since GetData returns the live record that ClearExplosions is about to change.
    const ExplosionMan::Data before = m_pMan->GetData();
    m_pMan->ClearExplosions();
    EXPECT_EQ(m_pMan->LoadData(image.data()), 973u);
    EXPECT_EQ(std::memcmp(&before, &m_pMan->GetData(), sizeof(before)), 0);
    // Counts past their tables are refused.
    AssertCatcher catcher;
    std::vector<uint8_t> bad = image;
    // 40 is the smallest refused count, matching the limit of 39 records.
    const uint32_t u = 40;
    // The image has the same layout as Data, so a member's offset finds it in the saved bytes.
    std::memcpy(bad.data() + offsetof(ExplosionMan::Data, NumExplosions), &u, 4);
    m_pMan->LoadData(bad.data());
    EXPECT_TRUE(catcher.Saw("NumExplosions < 40"));
    // A refused count becomes 0; the two records held before the load do not survive it.
    EXPECT_EQ(m_pMan->GetData().NumExplosions, 0u);
}

// A scripted sequence of explosions over the ground with physics circles:
// the hash of the explosion record, the physics and the land after every
// step.
std::vector<uint64_t> RunScript(ExplosionMan& man, PhysicsMan& physics, BaseLandscape& land, TaskMan& taskMan)
{
    // A double of its own makes story ids start at 1 in both runs. The ids are part of the hashed
    // records, so the fixture's running counter would make the runs differ.
    TestStories stories;
    std::vector<AvatarHandle> bodies(12);
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        bodies[i].Create(kAS_Circle, -1);
        bodies[i].Enable();
        bodies[i].SetRadius(4.0f);
        bodies[i].SetMass(1.0f);
        bodies[i].SetCategoryBitsA(0xFFFFFFFFu);
        // Twelve circles from x 60 to 610, their lowest points at y 91, start just above the
        // ground at 83.5.
        bodies[i].SetPosition({60.0f + 50.0f * float(i), 95.0f});
    }
    // Positions and gouge radii are drawn from this generator, so both runs need the same seed and
    // the same number of draws in the same order.
    QorSeedLogicRand(99);
    std::vector<uint64_t> hashes;
    for (uint32_t step = 0; step < 300; ++step)
    {
        taskMan.SetGameClock(step * 33);
        WorldBeginLogical();
        if (step % 7 == 0)
        {
            // A braced list is evaluated left to right, so x is always drawn before y; as function
            // arguments the order would be open.
            const float p[2] = {QorLogicRandFloat() * 700.0f + 30.0f, QorLogicRandFloat() * 60.0f + 60.0f};
            const StoryId s = stories.Make({{"Exp-Range", 30.0f}, {"Exp-Timer", 300.0f}, {"Exp-Shake", 1.0f},
                                            {"Exp-Event", 1.0f}, {"Exp-Style", 0.0f}, {"Push-Range-Max", 40.0f},
                                            {"Land-Gouge-Radius", QorLogicRandFloat() * 30.0f}},
                                           "Fendle/Weapons/Explosion");
            man.Explode(p, s, "BlastFX", true);
        }
        // A small downward push on each step stands in for gravity and brings the circles to the
        // ground.
        for (AvatarHandle& b : bodies)
            b.GetAvatar().AddImpulse({0.0f, -0.2f});
        physics.LogicalUpdate(step * 33);
        man.LogicalUpdate(step * 33);
        WorldEndLogical();
        uint64_t h = physics.HashState();
        // Hashes the raw bytes, unused slots included, so a stale or uninitialised byte would also
        // tell the runs apart.
        const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(&man.GetData());
        for (size_t i = 0; i < sizeof(ExplosionMan::Data); ++i)
            h = (h ^ pBytes[i]) * 1099511628211ull;
        // Samples every third cell of rows 400 to 767, which takes in the ground from row 600 and
        // the air above it.
        for (int32_t x = 0; x < 1536; x += 3)
            for (int32_t y = 400; y < 768; y += 3)
                h = (h ^ (land.GetCollisionMap().IsSolidAt(uint32_t(x), uint32_t(y)) ? 1u : 0u)) * 1099511628211ull;
        // One hash per step, so a mismatch points to the first step where the runs part.
        hashes.push_back(h);
    }
    for (AvatarHandle& b : bodies)
        b.Destroy();
    return hashes;
}

TEST_F(ExplosionManTest, TwoRunsOfAScriptedSequenceEndInEqualState)
{
    AssertCatcher catcher;
    // Removes the recording hooks, then silences the two sound hooks. SetUp installs the recording
    // ones again, so the same steps are repeated before the second run.
    ExplosionMan::ResetHooks();
    ExplosionMan::GetHooks().PlaySound = [](const char*, float, float, const char*, float) {};
    ExplosionMan::GetHooks().PlayDebrisSound = [](float, float, float) {};
    const std::vector<uint64_t> first = RunScript(*m_pMan, *m_pPhysics, *m_pLand, *m_pTaskMan);
    // A fresh world for the second run.
    TearDown();
    // The framework's own TearDown after the test then takes down this second world.
    SetUp();
    ExplosionMan::ResetHooks();
    ExplosionMan::GetHooks().PlaySound = [](const char*, float, float, const char*, float) {};
    ExplosionMan::GetHooks().PlayDebrisSound = [](float, float, float) {};
    const std::vector<uint64_t> second = RunScript(*m_pMan, *m_pPhysics, *m_pLand, *m_pTaskMan);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(first, second);
    // The sequence did change the state as it went.
    EXPECT_NE(first.front(), first.back());
    // Nothing reported but the missing theme of the second set-up.
    for (const std::string& r : catcher.Reports())
        if (r.find("ThemeMan.cpp") == std::string::npos)
            ADD_FAILURE() << r;
}
} // namespace
