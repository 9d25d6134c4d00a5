// A scripted sequence of explosions, flame fans, wind and rising water over
// the ground, with the game options and the theme of the generated data
// root: the physics, the turn's water level, the explosion, flame and
// background records, the wind items and the land hashed after every
// logical step agree in two runs and in a second process.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "BackgroundTestSupport.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/World/BaseBackground.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/World/Flame.h"
#include "grubs/World/FlameMan.h"
#include "grubs/framework/GameOptions.h"
#include "physstep/PhysStepScene.h"
#include "support/AssertCatcher.h"
#include "xapp/TaskManager.h"

namespace
{
// Set in the environment of the second process, which then prints its hashes and does not start a
// process of its own.
constexpr const char* kChildVariable = "QOR_WORLD_DETERMINISM_CHILD";
// At 33 ms a step this is just under 12 seconds of game time: 30 explosions, 8 flame fans and 3
// rises of the water.
constexpr uint32_t kSteps = 360;

// Stories with a silent explosion sound.
class SilentStories : public PhysStepStories
{
public:
    // Reports success with an empty name, so an explosion finds a sound entry that names nothing.
    bool GetSoundName(char* pszOut, uint32_t uSize) override
    {
        pszOut[0] = '\0';
        return uSize > 0;
    }
};

class WorldDeterminismTest : public BackgroundFixture
{
protected:
    // Replaces what the explosions and flames ask of the round with fixed answers or with g_Stats,
    // so that nothing outside the script can influence a run. When the base fixture skips, nothing
    // is created, and TearDown checks the same flag.
    void SetUp() override
    {
        BackgroundFixture::SetUp();
        if (m_bSkip)
            return;
        GameOptions::Init();
        GameOptions::Load();
        ExplosionMan::ResetHooks();
        ExplosionManHooks& e = ExplosionMan::GetHooks();
        // Explosions and flames read the same level that the background raises, so rising water
        // reaches both.
        e.GetWaterLevel = [](float* p) {
            *p = g_Stats.Level;
            return true;
        };
        e.PlaySound = [](const char*, float, float, const char*, float) {};
        e.PlayDebrisSound = [](float, float, float) {};
        Flame::ResetHooks();
        FlameHooks& f = Flame::GetHooks();
        f.GetWaterLevel = [](float* p) {
            *p = g_Stats.Level;
            return true;
        };
        f.GetWind = [] { return g_Stats.Wind; };
        f.GetGravity = [] { return -300.0f; };
        m_pExplosions = static_cast<ExplosionMan*>(ExplosionMan::c_class.GetCreateFunction()());
        m_pExplosions->AddRef();
        m_pExplosions->Initialise();
        m_pFlames = static_cast<FlameMan*>(FlameMan::c_class.GetCreateFunction()());
        m_pFlames->AddRef();
        m_pFlames->Initialise();
    }
    void TearDown() override
    {
        if (!m_bSkip)
        {
            m_pFlames->Release();
            m_pExplosions->Release();
            ExplosionMan::ResetHooks();
            Flame::ResetHooks();
            GameOptions::Term();
        }
        BackgroundFixture::TearDown();
    }

    // Plays the scripted sequence and returns one hash per step, so the first differing index
    // names the step where two runs part. It needs a fresh SetUp and the same m_uNow each time,
    // because it does not reset the land or the clock itself.
    std::vector<uint64_t> Run()
    {
        // Seeded before anything is built, so that draws made while the manager is set up are
        // repeated as well.
        QorSeedLogicRand(77);
        MakeManager();
        g_Stats.Level = 40.0f;
        g_Stats.Target = 40.0f;
        SilentStories stories;
        PhysicsMan& physics = m_pGround->Physics();
        BaseLandscape& land = m_pGround->Land();
        std::vector<uint64_t> hashes;
        for (uint32_t n = 0; n < kSteps; ++n)
        {
            m_uNow += 33;
            SetTime(m_uNow);
            g_BackgroundLog.clear();
            InLogical([&] {
                // The wind changes in blocks of 90 steps: steps 0 to 89 cycle through -2 to 2,
                // steps 90 to 179 are calm, and then it repeats.
                g_Stats.Wind = (n / 90) % 2 ? 0.0f : static_cast<float>(n % 5) - 2.0f;
                if (n % 12 == 0)
                {
                    // Braces evaluate their items from left to right, so x always takes the first
                    // draw and y the second. Function arguments would not promise that order.
                    const float p[2] = {QorLogicRandFloat() * 700.0f + 30.0f, QorLogicRandFloat() * 40.0f + 70.0f};
                    const StoryId s = stories.Make({{"Exp-Range", 30.0f}, {"Exp-Timer", 200.0f},
                                                    {"Exp-Shake", 1.0f}, {"Exp-Event", 0.0f},
                                                    {"Exp-Style", 1.0f}, {"Push-Range-Max", 40.0f},
                                                    {"Land-Gouge-Radius", QorLogicRandFloat() * 25.0f}});
                    m_pExplosions->Explode(p, s, "", true);
                    // The story is needed until Explode has returned.
                    stories.Release(s);
                }
                if (n % 45 == 0)
                {
                    const float p[2] = {QorLogicRandFloat() * 600.0f + 80.0f, 120.0f}, v[2] = {0.0f, 0.0f};
                    m_pFlames->SpawnFlameFan(4, p, v, 3, 100.0f, -1, 0);
                }
                // True at steps 60, 180 and 300.
                if (n % 120 == 60)
                    m_pMan->RaiseWater(8.0f);
                // The updates are called by hand in a fixed order. Each may draw from the shared
                // logic stream or read what the one before it changed, so another order could give
                // other hashes.
                physics.LogicalUpdate(m_uNow);
                m_pExplosions->LogicalUpdate(m_uNow);
                for (uint32_t i = 0; i < FlameMan::kPoolSize; ++i)
                    m_pFlames->GetFlame(i)->LogicalUpdate(m_uNow);
                m_pFlames->LogicalUpdate(m_uNow);
                m_pMan->LogicalUpdate(m_uNow);
                m_pMan->GetBackground()->LogicalUpdate(m_uNow);
            });
            uint64_t h = physics.HashState();
            // An FNV-1a step for each byte: the hash depends on the order of the data as well as
            // its values.
            auto mix = [&h](const void* p, size_t n) {
                for (size_t k = 0; k < n; ++k)
                    h = (h ^ static_cast<const uint8_t*>(p)[k]) * 1099511628211ull;
            };
            mix(&g_Stats.Level, sizeof(float));
            mix(&m_pExplosions->GetData(), sizeof(ExplosionMan::Data));
            for (uint32_t i = 0; i < FlameMan::kPoolSize; ++i)
            {
                const Flame::Data& d = m_pFlames->GetFlame(i)->GetData();
                // Hashes each record from State onwards and leaves out the avatar handle in front
                // of it.
                mix(&d.State, sizeof(Flame::Data) - sizeof(AvatarHandle));
            }
            const BaseBackground& b = *m_pMan->GetBackground();
            mix(&b.GetData(), 32);
            mix(&m_pMan->GetData(), sizeof(BackgroundMan::Data));
            for (uint32_t k = 0; k < b.GetNumWindItems(); ++k)
                mix(b.GetWindItemPosition(k), 3 * sizeof(float));
            // Samples 512 columns by 110 rows of the collision map, 56320 points, so a crater that
            // differs in shape shows up even when the records agree.
            for (int32_t x = 0; x < 1536; x += 3)
                for (int32_t y = 480; y < 700; y += 2)
                {
                    const uint8_t solid = land.GetCollisionMap().IsSolidAt(uint32_t(x), uint32_t(y)) ? 1 : 0;
                    mix(&solid, 1);
                }
            hashes.push_back(h);
        }
        return hashes;
    }

    ExplosionMan* m_pExplosions = nullptr;
    FlameMan* m_pFlames = nullptr;
};

// Runs this same program again with only this suite selected and collects the hashes it prints. It
// returns an empty list if the process cannot be started, which then fails the comparison.
std::vector<uint64_t> RunChild()
{
    std::vector<uint64_t> hashes;
    char szSelf[4096];
    const ssize_t n = readlink("/proc/self/exe", szSelf, sizeof(szSelf) - 1);
    if (n <= 0)
        return hashes;
    // readlink does not terminate the text, which is why one byte of the buffer was held back.
    szSelf[n] = '\0';
    const std::string cmd = std::string(kChildVariable) + "=1 \"" + szSelf +
                            "\" --gtest_filter=WorldDeterminismTest.* 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return hashes;
    char line[256];
    while (std::fgets(line, sizeof(line), p))
    {
        uint64_t h = 0;
        // Other lines of the child's output, such as the test framework's own, do not match and
        // are passed over.
        if (std::sscanf(line, "hash %" SCNx64, &h) == 1)
            hashes.push_back(h);
    }
    // A child whose own checks failed exits with a non-zero code, so its failures count here too.
    EXPECT_EQ(0, pclose(p));
    return hashes;
}

TEST_F(WorldDeterminismTest, ExplosionsFlamesAndRisingWaterAgreeInTwoRunsAndTwoProcesses)
{
    AssertCatcher catcher;
    const std::vector<uint64_t> first = Run();
    if (std::getenv(kChildVariable))
    {
        for (uint64_t h : first)
            std::printf("hash %016" PRIx64 "\n", h);
        return;
    }
    // Rebuilds the whole fixture within the test, so the second run starts from untouched land.
    // The clock is set back as well, since update times are part of what is hashed.
    TearDown();
    SetUp();
    m_uNow = 1000;
    const std::vector<uint64_t> second = Run();
    ASSERT_EQ(first.size(), kSteps);
    EXPECT_EQ(first, second);
    // Guards against a hash that never changes, which would make every comparison pass.
    EXPECT_NE(first.front(), first.back());
    EXPECT_EQ(first, RunChild());
    for (const std::string& r : catcher.Reports())
        ADD_FAILURE() << r;
}
} // namespace
