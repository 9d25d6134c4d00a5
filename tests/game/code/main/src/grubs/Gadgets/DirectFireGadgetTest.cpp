// The direct-fire gadgets against the recording world: the shotgun's ray
// by hit fraction and water, its reload sound, the machine pistol's burst
// and its activity on every way out, the line-of-fire scan, the water
// pistol's emissions and its flow rate of 0, a simulated shot, and each
// gun's hit read through the generated story data.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ShotTestSupport.h"
#include "grubs/Director/StoryArchive.h"
#include "grubs/Director/StoryFunc.h"
#include "grubs/Director/StoryGrammar.h"
#include "grubs/Director/StoryHelper.h"
#include "grubs/Director/StoryLexicon.h"
#include "grubs/Gadgets/AutomaticFireGadget.h"
#include "grubs/Gadgets/ShotgunGadget.h"
#include "grubs/Gadgets/WaterPistolGadget.h"
#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/EquipEnum.h"
#include "support/AssertCatcher.h"
#include "support/TestPaths.h"
#include "xbase/StreamReader.h"
#include "xbase/XMemStorage.h"

namespace
{
using DirectFireGadgetTest = ShotFixture;

// Settings shared by all the guns here, each of which reads what concerns it. The delays are in
// seconds while the test clock moves 33 ms a step, so a wait ends on the first step at or past it:
// 0.1 s takes four steps (132 ms), since three give only 99.
const char kDirectItem[] = "        SetGrubTargetedFlags = false;\n"
                           "        DirectFireMaxRange = 100.0;\n"
                           "        BetweenShotDelay = 0.2;\n"
                           "        NumBulletsPerShot = 10;\n"
                           "        DelayBetweenBullets = 0.1;\n"
                           "        NozelSize = 3;\n"
                           "        FlowRate = 10.0;\n"
                           "        WaterSpread = 0.5;\n"
                           "        WaterPresure = 4.0;\n"
                           "        SquirtDuration = 0.5;\n";

// A test's own lines go in front of the shared ones, and the tests rely on the earlier of two
// entries with the same name winning: "FlowRate = 0.0" has to beat the 10.0 in kDirectItem.
std::string Item(const std::string& own = "") { return own + kDirectItem + kShotItem; }
} // namespace

// Each row sets what the world answers to the ray, fires one shot in a fresh use of the gun and
// compares the logged calls with the row's counts.
TEST_F(DirectFireGadgetTest, TheShotgunRayByHitFractionAndWater)
{
    SetItemGadget(kEquip_Shotgun, Item());
    Start();
    const struct
    {
        const char* pszName;
        // Below 0 the world reports no hit, which the rows pair with avatar 0xFFFF. The first row
        // has a valid avatar at fraction 0, so the avatar alone must not be enough for an
        // explosion.
        float fFraction;
        uint16_t Avatar;
        bool bWater;
        size_t Explosions, Impacts, Splashes;
    } aCases[] = {
        {"a hit at the muzzle (fraction 0) is no hit", 0.0f, 7, false, 0, 0, 0},
        {"a hit beyond the muzzle explodes", 0.5f, 7, false, 1, 1, 0},
        {"nothing hit above the water", -1.0f, 0xFFFF, false, 0, 0, 0},
        {"nothing hit, the ray ends below the water", -1.0f, 0xFFFF, true, 0, 0, 1},
    };
    // Turns the aim downwards so that the ray can reach the water: 100 along (0.6, -0.8) ends at y
    // = -80, below the level of -40.
    m_World.m_Direction[1] = -0.8f;
    m_World.m_WaterLevel = -40.0f;
    for (const auto& c : aCases)
    {
        // The counts below are exact, so nothing logged by the row before may remain.
        m_World.m_Log.clear();
        m_World.m_Explosions.clear();
        m_World.m_RayFraction = c.fFraction;
        m_World.m_RayAvatar = c.Avatar;
        // This point is not on the ray's line, so the explosion can only match it by using the
        // point the world reported, not one worked out from aim and fraction.
        m_World.m_RayPoint[0] = 11.0f;
        m_World.m_RayPoint[1] = 12.0f;
        m_World.m_bWater = c.bWater;
        Equip(kEquip_Shotgun);
        auto* p = Gadget<ShotgunGadget>(kGadget_Shotgun);
        Fire(p);
        Step();
        // The first step after the trigger only has to show the firing state; the shot's results
        // are read after the second.
        EXPECT_EQ(p->GetState(), AngledGadget::kFiring) << c.pszName;
        Step();
        EXPECT_EQ(p->GetDeploymentCount(), 1u) << c.pszName;
        EXPECT_EQ(m_World.Count("Explode(1)"), c.Explosions) << c.pszName;
        EXPECT_EQ(m_World.Count("Effect(DustyShotgunFX)"), c.Impacts) << c.pszName;
        EXPECT_EQ(m_World.Count("Splash(0)"), c.Splashes) << c.pszName;
        if (c.Explosions)
        {
            // Explosions are recorded as a flat list of numbers that starts with the x and y of
            // the first one.
            EXPECT_EQ(m_World.m_Explosions[0], 11.0f);
            EXPECT_EQ(m_World.m_Explosions[1], 12.0f);
        }
        // The ray runs 100 along (0.6, -0.8): it crosses -40 at x = 30.
        if (c.Splashes)
        {
            EXPECT_EQ(m_World.Count("SoundSplash(30,-40)"), 1u) << c.pszName;
        }
        // The shot is heard once in every row, whether or not it hit something.
        EXPECT_EQ(m_World.Count("Sound(Fendle/Weapons/ShotgunFire)"), 1u) << c.pszName;
        // Ends this use, so the next row's Equip starts over and its deployment count is 1 again.
        Equip(kEquip_Nothing);
    }
}

// Runs the same single shot with a limit of 1 and of 2. With 1 the shot was the last, so there is
// no reload sound and the gadget ends dead; with 2 there is one reload and it returns to ready.
TEST_F(DirectFireGadgetTest, TheShotgunReloadsOnlyWhenAnotherShotIsAllowed)
{
    for (uint32_t Limit : {1u, 2u})
    {
        SetItemGadget(kEquip_Shotgun, Item("        DeploymentLimit = " + std::to_string(Limit) + ";\n"));
        Start();
        Equip(kEquip_Shotgun);
        auto* p = Gadget<ShotgunGadget>(kGadget_Shotgun);
        Fire(p);
        Step();
        Step();
        // Limit - 1 is the number of reloads expected after one shot: 0 for a limit of 1, 1 for a
        // limit of 2.
        EXPECT_EQ(m_World.Count("Sound(Fendle/Weapons/ShotgunReload)"), Limit - 1) << Limit;
        // "BetweenShotDelay" then "WeaponResetDelay": back to ready or done.
        for (int i = 0; i < 30; ++i)
            Step();
        EXPECT_EQ(p->GetState(), Limit == 2 ? AngledGadget::kReady : AngledGadget::kDead) << Limit;
        // The manager is stopped so that the next round's Start takes up the item text with the
        // other limit.
        StopManager();
        m_World.m_Log.clear();
    }
}

// Follows one burst from trigger to end by noting the time of each step in which the count of
// logged rays rose.
TEST_F(DirectFireGadgetTest, ABurstOfTenFiresEveryFourStepsAndEndsWithTheStopSoundAndItsActivity)
{
    SetItemGadget(kEquip_MachinePistol, Item());
    Start();
    Equip(kEquip_MachinePistol);
    auto* p = Gadget<AutomaticFireGadget>(kGadget_AutomaticFire);
    Fire(p);
    Step();
    EXPECT_EQ(p->GetState(), AngledGadget::kFiring);
    EXPECT_EQ(m_World.m_LiveActivities, 1);
    EXPECT_EQ(m_World.Count("ActivityBegin(5)"), 1u);
    EXPECT_EQ(m_World.m_LiveEffects, 1);
    EXPECT_EQ(m_World.Count("EffectCreate(MachinePistolShellsFireFX)"), 1u);
    std::vector<uint32_t> RayTimes;
    // 60 steps are 1980 ms. Ten bullets span nine gaps of 132 ms, 1188 ms in all, which leaves
    // time for the burst to close and the gadget to die.
    for (int i = 0; i < 60; ++i)
    {
        const size_t Before = m_World.Count("Ray");
        const GadgetUpdate Update = Step();
        if (m_World.Count("Ray") > Before)
            RayTimes.push_back(Update.m_Time);
    }
    // The size is asserted first, because with no rays at all the loop over the gaps would check
    // nothing and pass.
    ASSERT_EQ(RayTimes.size(), 10u);
    for (size_t i = 1; i < RayTimes.size(); ++i)
        EXPECT_EQ(RayTimes[i] - RayTimes[i - 1], 132u) << i;
    EXPECT_EQ(m_World.Count("Sound(Fendle/Weapons/MachinePistolFireStop)"), 1u);
    EXPECT_EQ(m_World.m_LiveActivities, 0);
    EXPECT_EQ(m_World.m_LiveEffects, 0);
    EXPECT_EQ(p->GetState(), AngledGadget::kDead);
}

// Every way out of a burst ends its activity and frees its effect: a held
// activity keeps the world from settling and takes a slot of the table.
TEST_F(DirectFireGadgetTest, TheBurstsActivityAndEffectEndOnEveryWayOut)
{
    SetItemGadget(kEquip_MachinePistol, Item());
    Start();
    enum
    {
        kUnequip,
        kInterrupted,
        kTurnEnd
    };
    for (int Way : {kUnequip, kInterrupted, kTurnEnd})
    {
        // The previous way out left its signal or interruption set, which would disturb this burst
        // from its start.
        m_Hooks.m_Signal = kSignal_None;
        m_World.m_bInterrupted = false;
        Equip(kEquip_MachinePistol);
        auto* p = Gadget<AutomaticFireGadget>(kGadget_AutomaticFire);
        Fire(p);
        Step();
        Step();
        Step();
        // The burst must really be under way here; otherwise the zeros checked after the way out
        // would prove nothing.
        ASSERT_EQ(m_World.m_LiveActivities, 1) << Way;
        if (Way == kUnequip)
            Equip(kEquip_Nothing);
        else if (Way == kInterrupted)
            m_World.m_bInterrupted = true;
        else
            m_Hooks.m_Signal = kSignal_Done;
        // 80 steps are 2640 ms, more than twice the 1188 ms of a full burst, so a burst that was
        // not cut short would show all ten rays.
        for (int i = 0; i < 80; ++i)
            Step();
        EXPECT_EQ(m_World.m_LiveActivities, 0) << Way;
        EXPECT_EQ(m_World.m_LiveEffects, 0) << Way;
        // Unequipped or interrupted the burst is cut short; at the end of
        // the turn the shot under way runs to its end.
        if (Way == kTurnEnd)
        {
            EXPECT_EQ(m_World.Count("Ray"), 10u);
        }
        else
        {
            EXPECT_LT(m_World.Count("Ray"), 10u) << Way;
        }
        // Rays are counted per way out, so the log must be empty before the next burst.
        m_World.m_Log.clear();
        Equip(kEquip_Nothing);
    }
}

// Equipping reports every grub once, then the scan takes one grub at a time, every 7 * 33 = 231
// ms. The test times one full round, then checks walking and the end of the use.
TEST_F(DirectFireGadgetTest, TheLineOfFireScanExaminesOneGrubEverySevenSteps)
{
    SetItemGadget(kEquip_Shotgun, Item("        SetGrubTargetedFlags = true;\n"));
    Start();
    m_World.m_GrubCount = 8;
    // A ray finds grub 1's avatar.
    m_World.m_RayFraction = 0.5f;
    m_World.m_RayAvatar = 101;
    Equip(kEquip_Shotgun);
    // These eight come from Equip itself, before any step. They are cleared next so that only the
    // scan's own reports are timed. Count accepts the beginning of an entry, so "Targeted" covers
    // every grub and either flag.
    EXPECT_EQ(m_World.Count("Targeted"), 8u);
    m_World.m_Log.clear();
    std::vector<uint32_t> ScanTimes;
    // 56 steps are eight grubs times seven steps, exactly one round, which is why each grub below
    // is expected once and not twice.
    for (int i = 0; i < 56; ++i)
    {
        const size_t Before = m_World.Count("Targeted");
        const GadgetUpdate Update = Step();
        if (m_World.Count("Targeted") > Before)
            ScanTimes.push_back(Update.m_Time);
    }
    ASSERT_EQ(ScanTimes.size(), 8u);
    for (size_t i = 1; i < ScanTimes.size(); ++i)
        EXPECT_EQ(ScanTimes[i] - ScanTimes[i - 1], 231u);
    // Grub 1 is 20 away along the aim and the ray reaches it; grub 2 is in
    // the cone but the ray stops at grub 1; grub 5 is 100 away.
    EXPECT_EQ(m_World.Count("Targeted(1,1)"), 1u);
    EXPECT_EQ(m_World.Count("Targeted(2,0)"), 1u);
    EXPECT_EQ(m_World.Count("Targeted(5,0)"), 1u);
    EXPECT_EQ(m_World.Count("Targeted(0,0)"), 1u);
    // Walking: the scan still moves on but examines nobody.
    m_World.m_Log.clear();
    // 14 steps with this update cover two turns of the scan, so a scan that ignored walking would
    // have logged something.
    GadgetUpdate Walking;
    Walking.m_Contact = 1;
    Walking.m_Walking = 1;
    for (int i = 0; i < 14; ++i)
        StepWith(Walking);
    EXPECT_EQ(m_World.Count("Targeted"), 0u);
    // The end of the use tells every grub it is not targeted.
    Equip(kEquip_Nothing);
    // The count was 0 just before, so all eight reports come from the unequip.
    EXPECT_EQ(m_World.Count("Targeted"), 8u);
}

// Holds the trigger through one squirt and notes three things by step time: the emissions, the
// hiding of the HUD and the completion.
TEST_F(DirectFireGadgetTest, TheWaterPistolEmitsEveryHundredMillisecondsAndCompletesAPauseLater)
{
    SetItemGadget(kEquip_WaterPistol, Item());
    Start();
    Equip(kEquip_WaterPistol);
    auto* p = Gadget<WaterPistolGadget>(kGadget_WaterPistol);
    Hold(p);
    const uint32_t Pressed = Step().m_Time;
    EXPECT_EQ(p->GetState(), AngledGadget::kFiring);
    // SquirtDuration = 0.5 counts from the step that saw the press, hence 500 ms.
    EXPECT_EQ(p->GetSquirtEnd(), Pressed + 500);
    std::vector<uint32_t> Emissions;
    uint32_t HudHidden = 0, Completed = 0;
    for (int i = 0; i < 40; ++i)
    {
        const size_t Before = m_World.m_Water.size();
        const size_t Hidden = m_Hooks.Count("Hud(2,0)");
        // The state is taken before the step, so the checks below can tell a step that began in
        // kFinishing from the one that entered it.
        const uint32_t State = p->GetState();
        const GadgetUpdate Update = Step();
        if (m_World.m_Water.size() > Before)
            Emissions.push_back(Update.m_Time);
        if (!HudHidden && m_Hooks.Count("Hud(2,0)") > Hidden && State == AngledGadget::kFinishing)
            HudHidden = Update.m_Time;
        if (!Completed && State == AngledGadget::kFinishing && p->GetState() == AngledGadget::kDead)
            Completed = Update.m_Time;
    }
    // A FlowRate of 10 a second means 100 ms between emissions, which the 33 ms steps stretch to
    // 132. Four emissions span 396 ms; a fifth would come 528 ms after the first, past the 500 ms
    // squirt.
    ASSERT_EQ(Emissions.size(), 4u);
    for (size_t i = 1; i < Emissions.size(); ++i)
        EXPECT_EQ(Emissions[i] - Emissions[i - 1], 132u);
    // Three particles, spread twice, velocity the direction times 4.
    EXPECT_EQ(m_World.m_Water[2], 3.0f);
    EXPECT_EQ(m_World.m_Water[3], 0.5f);
    // The aim is (0.6, 0.8) here, so a WaterPresure of 4 gives a velocity of (2.4, 3.2).
    EXPECT_FLOAT_EQ(m_World.m_Water[5], 0.6f * 4.0f);
    EXPECT_FLOAT_EQ(m_World.m_Water[6], 0.8f * 4.0f);
    // 0 means the hiding was never seen. A completion never seen fails the next check too, as the
    // unsigned difference wraps to a huge number.
    ASSERT_NE(HudHidden, 0u);
    EXPECT_EQ(Completed - HudHidden, 132u);
    EXPECT_GT(m_World.Count("StateParameter(-1"), 0u);
}

// Without a usable flow rate the gadget must report it when equipped, emit nothing, and still run
// through to kDead instead of hanging in the squirt.
TEST_F(DirectFireGadgetTest, AWaterPistolWithAFlowRateOfZeroOrBelowEmitsNothingAndSaysSo)
{
    for (const char* pszRate : {"0.0", "-5.0"})
    {
        SetItemGadget(kEquip_WaterPistol, Item(std::string("        FlowRate = ") + pszRate + ";\n"));
        Start();
        // Must exist before Equip, since the report is raised while the gun is being equipped.
        AssertCatcher Catcher;
        Equip(kEquip_WaterPistol);
        auto* p = Gadget<WaterPistolGadget>(kGadget_WaterPistol);
        EXPECT_TRUE(Catcher.Saw("FlowRate > 0: the water pistol emits nothing")) << pszRate;
        EXPECT_FALSE(p->EmitsWater());
        Hold(p);
        for (int i = 0; i < 40; ++i)
            Step();
        EXPECT_TRUE(m_World.m_Water.empty()) << pszRate;
        EXPECT_EQ(p->GetState(), AngledGadget::kDead) << pszRate;
        StopManager();
    }
}

// Fires the same burst twice, simulated and then real, and compares the recorded explosions number
// by number. Random aim variation and the targeting scan are switched on because a simulation must
// neither change the outcome by the first nor show the second.
TEST_F(DirectFireGadgetTest, ASimulatedBurstShowsNothingAndExplodesAsTheRealOne)
{
    SetItemGadget(kEquip_MachinePistol, Item("        AimAngleRandomVariation = 10.0;\n        SetGrubTargetedFlags = true;\n"));
    Start();
    m_World.m_GrubCount = 4;
    m_World.m_RayFraction = 0.5f;
    m_World.m_RayAvatar = 7;
    auto Burst = [&](bool bSimulating) {
        // Set before Equip so that the whole use, from its start, belongs to the simulation. The
        // logs are cleared only after Equip, so the counts cover the burst alone.
        m_TaskHooks.m_bSimulating = bSimulating;
        m_TaskHooks.m_SimulationTime = Now();
        Equip(kEquip_MachinePistol);
        m_Hooks.m_Log.clear();
        m_World.m_Log.clear();
        m_World.m_Explosions.clear();
        auto* p = Gadget<AutomaticFireGadget>(kGadget_AutomaticFire);
        Fire(p);
        for (int i = 0; i < 60; ++i)
            Step();
        // Switched off before returning, so the unequip that follows the simulated burst runs
        // outside the simulation.
        m_TaskHooks.m_bSimulating = false;
        return m_World.m_Explosions;
    };
    const std::vector<float> Simulated = Burst(true);
    // Read before the second burst, which clears both logs.
    EXPECT_EQ(m_Hooks.PresentationCalls(), 0u);
    EXPECT_EQ(m_World.PresentationCalls(), 0u);
    // The simulated burst still has to explode ten times, logged with 0 where the real shotgun
    // shot above logs 1.
    EXPECT_EQ(m_World.Count("Explode(0)"), 10u);
    Equip(kEquip_Nothing);
    const std::vector<float> Real = Burst(false);
    EXPECT_EQ(Simulated, Real);
    // Shows that the real burst does make presentation calls, which gives the two zeros above
    // their meaning.
    EXPECT_GT(m_World.PresentationCalls(), 0u);
}

// A gun's hit on a grub, through the real gadget and the generated story
// data: the hit's story must explode (a range that reaches the grub at the
// hit point, read without an error report) and the words the physics adds
// for that grub must give it damage. A round the data leaves out hurts
// nobody and reports an error at every shot.
TEST_F(DirectFireGadgetTest, EachGunsHitDamagesTheGrubItHitsThroughTheGeneratedStories)
{
    const std::string Root = QOR_DATA_ROOT;
    if (Root.empty() || !std::filesystem::is_regular_file(Root + "/commondata/StoryGrammar.lef"))
        GTEST_SKIP() << "this build generates no data root";
    // Locals are destroyed in reverse order, so the helper goes first, then the grammar, the
    // archive and the lexicon they were given, and the pool under the lexicon last.
    StoryMemPool Pool;
    StoryLexicon Lexicon(Pool);
    StoryArchive Archive;
    StoryGrammar Grammar;
    Archive.SetLexicon(&Lexicon);
    Grammar.SetLexicon(&Lexicon);
    // Read from memory: the test bed's storage serves only its own folder.
    const auto Read = [](const std::string& Path, auto&& Load) {
        std::ifstream File(Path, std::ios::binary);
        const std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
        // A missing, unreadable or empty file leaves Bytes empty and ends in E_FAIL, which stops
        // the test at the asserts below.
        XMemoryStream* pStream =
            Bytes.empty() ? nullptr : XMemoryStream::CreateFromData(Bytes.data(), static_cast<uint32_t>(Bytes.size()));
        if (!pStream)
            return E_FAIL;
        // This reference keeps the stream alive while the reader is attached; it is given back
        // only after Close, which runs whether or not the load succeeded.
        pStream->AddRef();
        StreamReader Reader;
        HRESULT hr = Reader.Attach(pStream);
        if (XSUCCEEDED(hr))
            hr = Load(Reader);
        Reader.Close();
        pStream->Release();
        return hr;
    };
    // The lexicon is loaded before the grammar that was pointed at it, and the functions are
    // registered once the grammar is in place.
    ASSERT_EQ(Read(Root + "/commondata/StoryLexicon.lef", [&](StreamReader& r) { return Lexicon.Load(r); }), S_OK);
    ASSERT_EQ(Read(Root + "/commondata/StoryGrammar.lef", [&](StreamReader& r) { return Grammar.Load(r); }), S_OK);
    StoryFunc::Register(Grammar);
    auto pHelper = std::make_unique<StoryHelper>(Archive, Grammar);

    struct Hit
    {
        // The defaults make a number that was never found show up as false and 0, which the checks
        // at the end reject.
        bool bRange = false, bDamage = false;
        float fRange = 0.0f, fDamage = 0.0f;
    };
    std::vector<Hit> Hits;
    // Runs inside the gadget's explosion call with the gun's own story. It reads the range from
    // that story, builds a second story on top of it for the grub that was hit, and reads the
    // damage from the second.
    m_World.m_OnExplode = [&Hits](uint32_t Story) {
        StoryHooks& rStory = GetStoryHooks();
        StoryHelper* pStories = rStory.GetHelper();
        Hit h;
        // GetNumber answers for the current story, so the story is selected just for the reading
        // and deselected with ~0u afterwards.
        rStory.SetCurrent(Story);
        h.bRange = rStory.GetNumber("Exp-Range", h.fRange);
        rStory.SetCurrent(~0u);
        // What the physics adds for a grub at the hit point, pushed along
        // the shot, and what the grub adds as the target.
        rStory.Open(pStories, Story);
        rStory.AddValue(pStories, "Shock-Range", 0.0f);
        rStory.AddValue(pStories, "Push-Range", 0.0f);
        rStory.AddValue(pStories, "Push-Delta-x", 0.6f);
        rStory.AddValue(pStories, "Push-Delta-y", 0.8f);
        rStory.AddValue(pStories, "Torque", 0.0f);
        rStory.AppendWords(pStories, "Target Team 1 Grub 0 Soldier Active On-Ground Grub-Explosion-Push 2.000000");
        // Close yields a new story with its own id. It has to be released below, or the archive
        // would not be back at 0 used stories at the end.
        const StoryId Blast = rStory.Close(pStories);
        rStory.SetCurrent(Blast);
        h.bDamage = rStory.GetNumber("Shock-Damage", h.fDamage);
        rStory.SetCurrent(~0u);
        rStory.Release(Blast);
        Hits.push_back(h);
    };

    const struct
    {
        int32_t EquipID, Gadget;
    } aGuns[] = {{kEquip_Shotgun, kGadget_Shotgun}, {kEquip_MachinePistol, kGadget_AutomaticFire}};
    for (const auto& Gun : aGuns)
    {
        const char* pszName = EquipEnum::GetEquipName(Gun.EquipID);
        SetItemGadget(Gun.EquipID, Item());
        Start();
        m_World.m_RayFraction = 0.5f;
        m_World.m_RayAvatar = 101;
        // Fits the fraction: half of the range of 100 along (0.6, 0.8) is (30, 40).
        m_World.m_RayPoint[0] = 30.0f;
        m_World.m_RayPoint[1] = 40.0f;
        Hits.clear();
        {
            // The catcher covers equipping, firing and the story reading in the callback, so an
            // error report from any of them fails the gun.
            AssertCatcher Catcher;
            Equip(Gun.EquipID);
            Fire(Gadget<BaseGadget>(Gun.Gadget));
            // Stops at the first hit, so the machine pistol's burst is left unfinished and the
            // Equip(kEquip_Nothing) below has to end it.
            for (int i = 0; i < 8 && Hits.empty(); ++i)
                Step();
            EXPECT_EQ(Catcher.Count(), 0u) << pszName;
        }
        // Guards the Hits[0] reads below; a gun that never exploded would leave the list empty.
        ASSERT_FALSE(Hits.empty()) << pszName;
        EXPECT_TRUE(Hits[0].bRange) << pszName;
        EXPECT_GT(Hits[0].fRange, 0.0f) << pszName << ": the blast reaches nothing";
        EXPECT_TRUE(Hits[0].bDamage) << pszName;
        EXPECT_GT(Hits[0].fDamage, 0.0f) << pszName << ": the grub hit takes no damage";
        Equip(kEquip_Nothing);
        StopManager();
        m_World.m_Log.clear();
    }
    // The callback holds a reference to the local Hits, so it must be gone before this function
    // returns.
    m_World.m_OnExplode = nullptr;
    // Every story opened for the shots and in the callback must have been released by now.
    EXPECT_EQ(Archive.GetUsedCount(), 0u);
}
