// Flames and the flame manager over a flat ground with the physics running:
// fans, the pool's recycling, landing, burning, going out, knocking loose,
// fire groups and their sounds, the snapshot, and two runs of scripted fans
// ending in equal state.
#include "grubs/World/FlameMan.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "WorldTestSupport.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/World/Flame.h"
#include "grubs/framework/GameOptions.h"
#include "landscape/BaseLandscape.h"
#include "support/AssertCatcher.h"
#include "support/TestPaths.h"
#include "xapp/TaskManager.h"
#include "xbase/XMultiStorage.h"

namespace
{
std::vector<std::string> g_Events;
uint32_t g_uTurn = 0;
uint32_t g_uDrops = 0;
uint32_t g_uViews = 0;

// The flames' burn and trail effects, logging what is done to them in the
// same event list as the one-shot effects ("burn clear 1", "trail kill").
class FlameEffectView final : public ParticleView
{
public:
    explicit FlameEffectView(const char* pszName)
        : m_Name(std::strcmp(pszName, "FireParticleFX1") == 0 ? "burn"
                 : std::strcmp(pszName, "FireTrailFX") == 0   ? "trail"
                                                              : pszName)
    {
        ++g_uViews;
    }
    ~FlameEffectView() override { --g_uViews; }
    static std::unique_ptr<ParticleView> Factory(const char* pszName, bool)
    {
        return std::make_unique<FlameEffectView>(pszName);
    }

    bool IsOlderForm() const override { return false; }
    const char* GetSceneName() const override { return ""; }
    void SetVisible(bool b) override { m_bVisible = b; }
    void SetPosition(const XVector3f& v) override { m_Position = v; }
    void SetRotation(const XVector3f&) override {}
    void SetWind(const XVector3f& v) override { m_Wind = v; }
    void Restart() override {}
    float GetDuration() override { return 1.0f; }
    bool EmitsForever() override { return false; }
    void StopEmitting() override {}
    // Only a kill resets the emitters.
    void ResetEmitters() override { g_Events.push_back(m_Name + " kill"); }
    void Clear(bool bReset) override { g_Events.push_back(m_Name + " clear " + (bReset ? "1" : "0")); }
    bool IsAlive() override { return true; }
    void Rebind() override {}
    bool AttachTo(MeshView*, const char*) override { return false; }
    void Detach() override {}
    bool GetBoundPosition(XVector3f*) override { return false; }
    void SetInstanceRotation(const XVector3f&) override {}
    bool AttachToNode(LocatorNode*) override { return false; }
    void SetTransform(const XMatrix43f&) override {}

    std::string m_Name;
    bool m_bVisible = true;
    XVector3f m_Position = {0.0f, 0.0f, 0.0f};
    XVector3f m_Wind = {0.0f, 0.0f, 0.0f};
};

class FlameManTest : public AudioWorldFixture
{
protected:
    void SetUp() override
    {
        AudioWorldFixture::SetUp();
        // The fans draw their spread from the logic stream: start each test
        // from the stream's first state whatever ran before it.
        QorSeedLogicRand(0);
        g_Events.clear();
        g_uTurn = 0;
        g_uDrops = 0;
        m_Dir.Write("scripts/Scripts/GameOptions.txt",
                    "GameOptions =\n{\n    FlameInitialSpeed = 4.0;\n    FlameObjectDamage = 2;\n"
                    "    FlameObjectPush = 0.5;\n    FlameLandBurnTime = 600;\n    FlameLandBurnSpeed = 1.0;\n"
                    "    FlameMass = 0.1;\n    FlameAirResistance = 0.02;\n    FlameCollisionRadius = 2.0;\n"
                    "    FlameDamageRadius = 6.0;\n    FlameEmberGravityFactor = 1.0;\n"
                    "    FlameEmberWindFactor = 0.5;\n    FlameInitialEnergy = 100;\n    FlameFriction = 0.9;\n}\n");
        m_pMulti->AddRoot("scripts", "./scripts", nullptr);
        GameOptions::Init();
        GameOptions::Load();
        m_pGround = std::make_unique<PhysicsGround>();
        m_pLand = &m_pGround->Land();
        m_pPhysics = &m_pGround->Physics();
        m_pActivities = &m_pGround->Activities();
        g_uViews = 0;
        m_pOldViews = BaseParticleEffect::SetViewFactory(&FlameEffectView::Factory);
        m_pMan = static_cast<FlameMan*>(FlameMan::c_class.GetCreateFunction()());
        ASSERT_NE(m_pMan, nullptr);
        m_pMan->AddRef();
        m_pMan->Initialise();
        FlameHooks& h = Flame::GetHooks();
        h.GetTurnNumber = [] { return g_uTurn; };
        h.GetGravity = [] { return -300.0f; };
        h.GetWaterDropCount = [](float, float, float, float) { return g_uDrops; };
        h.PlayEffect = [](const char* psz, float x, float y, float) {
            g_Events.push_back(std::string(psz) + " " + std::to_string(int(std::lround(x))) + " " +
                               std::to_string(int(std::lround(y))));
        };
    }
    void TearDown() override
    {
        m_pMan->Release();
        m_pGround.reset();
        Flame::ResetHooks();
        BaseParticleEffect::SetViewFactory(m_pOldViews);
        // Every flame released its burn and trail effects.
        EXPECT_EQ(g_uViews, 0u);
        GameOptions::Term();
        EXPECT_EQ(FlameMan::GetInstance(), nullptr);
        AudioWorldFixture::TearDown();
    }

    // One logical step: the physics, every flame, the manager.
    void Step(uint32_t uNow)
    {
        SetTime(uNow);
        InLogical([&] {
            m_pPhysics->LogicalUpdate(uNow);
            for (uint32_t i = 0; i < FlameMan::kPoolSize; ++i)
                m_pMan->GetFlame(i)->LogicalUpdate(uNow);
            m_pMan->LogicalUpdate(uNow);
        });
    }
    void Fan(uint32_t uCount, float x, float y, float fSpread, int32_t nEnergy = -1, uint32_t uTurns = 3,
             float vx = 0.0f, float vy = 0.0f)
    {
        const float p[2] = {x, y}, v[2] = {vx, vy};
        InLogical([&] { m_pMan->SpawnFlameFan(uCount, p, v, uTurns, fSpread, nEnergy, 0); });
    }
    Flame& F(uint32_t i) { return *m_pMan->GetFlame(i); }
    PhysicsAvatar& Body(uint32_t i) { return F(i).GetAvatar().GetAvatar(); }
    // Lands the flame at x on the ground (its top at y 83.5).
    void Land(uint32_t uIndexExpected, float x, uint32_t& rNow)
    {
        Fan(1, x, 86.0f, 0.0f, -1, 3, 0.0f, -1.0f);
        for (int32_t n = 0; n < 5 && F(uIndexExpected).GetData().State != Flame::kState_Burning; ++n)
            Step(rNow += 33);
        ASSERT_EQ(F(uIndexExpected).GetData().State, Flame::kState_Burning);
    }

    std::unique_ptr<PhysicsGround> m_pGround;
    BaseLandscape* m_pLand = nullptr;
    PhysicsMan* m_pPhysics = nullptr;
    ActivityMan* m_pActivities = nullptr;
    FlameMan* m_pMan = nullptr;
    ParticleViewFactory m_pOldViews = nullptr;
};

TEST_F(FlameManTest, FansSpreadEvenlyWithinTheirSpeeds)
{
    const float s = 4.0f * 0.033f;
    Fan(1, 300.0f, 200.0f, 120.0f);
    ASSERT_TRUE(F(0).IsActive());
    EXPECT_EQ(F(0).GetData().State, Flame::kState_Ember);
    EXPECT_EQ(F(0).GetData().Energy, 100);
    EXPECT_NEAR(Body(0).m_vVel.x, 0.0f, 1e-6f);
    EXPECT_GE(Body(0).m_vVel.y, 0.9f * s - 1e-6f);
    EXPECT_LE(Body(0).m_vVel.y, 1.1f * s + 1e-6f);
    EXPECT_TRUE(m_pActivities->IsAnyBusy());

    // Three over 90 degrees: -22.5, 0 and 22.5 (positive angles to the left).
    Fan(3, 300.0f, 200.0f, 90.0f, 7);
    const float afDeg[3] = {-22.5f, 0.0f, 22.5f};
    for (uint32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const XVector2f v = Body(i + 1).m_vVel;
        const float fSpeed = std::sqrt(v.x * v.x + v.y * v.y);
        EXPECT_GE(fSpeed, 0.9f * s - 1e-5f);
        EXPECT_LE(fSpeed, 1.1f * s + 1e-5f);
        EXPECT_NEAR(std::atan2(-v.x, v.y) * 180.0f / 3.1415927f, afDeg[i], 0.1f);
        EXPECT_EQ(F(i + 1).GetData().Energy, 7);
    }
}

TEST_F(FlameManTest, TheSixtyFifthFlameRecyclesTheEarliestLaunched)
{
    for (uint32_t i = 0; i < 64; ++i)
    {
        SetTime(1000 + (i == 5 ? 0 : 10 + i));
        Fan(1, 100.0f + float(i) * 5.0f, 300.0f, 0.0f);
    }
    for (uint32_t i = 0; i < 64; ++i)
        ASSERT_TRUE(F(i).IsActive());
    SetTime(5000);
    g_Events.clear();
    Fan(1, 700.0f, 300.0f, 0.0f);
    // Flame 5 went out at once and flies again from the new point.
    EXPECT_EQ(F(5).GetData().LaunchTime, 5000u);
    EXPECT_NEAR(Body(5).m_vPos.x, 700.0f, 1e-4f);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"burn clear 1", "trail clear 1"}));
}

TEST_F(FlameManTest, AnEmberLandsBurnsIntoTheGroundAndStopsBurning)
{
    uint32_t uNow = 1000;
    Land(0, 300.0f, uNow);
    // Landing: the damage circle on, "FireBlastFX" below the centre, the
    // trail killed, a burn with its activity.
    EXPECT_TRUE(F(0).GetDamageCircle().IsEnabled());
    ASSERT_GE(g_Events.size(), 2u);
    EXPECT_EQ(g_Events[0], "trail kill");
    EXPECT_EQ(g_Events[1].rfind("FireBlastFX 300 ", 0), 0u);
    EXPECT_NE(F(0).GetData().BurnEndTime, 0u);
    EXPECT_TRUE(F(0).GetData().Flags & Flame::kFlag_BurnOutMark);
    EXPECT_TRUE(m_pActivities->IsAnyBusy());
    // It burns craters for 600 ms, one per 200 ms, sinking into them.
    const float fStartY = Body(0).m_vPos.y;
    for (int32_t n = 0; n < 25; ++n)
        Step(uNow += 33);
    EXPECT_LT(Body(0).m_vPos.y, fStartY - 0.5f);
    EXPECT_EQ(F(0).GetData().BurnEndTime, 0u);
    EXPECT_FALSE(m_pActivities->IsAnyBusy());
    EXPECT_TRUE(F(0).IsFlaming());
    // Burning out once per turn: the mark holds it back until cleared.
    m_pMan->BurnOutAll();
    EXPECT_EQ(F(0).GetData().BurnStartTime, 0u);
    m_pMan->ClearBurnOutMarks();
    SetTime(uNow);
    m_pMan->BurnOutAll();
    EXPECT_EQ(F(0).GetData().BurnStartTime, uNow);
}

TEST_F(FlameManTest, EachFlameDrivesItsOwnBurnAndTrailEffects)
{
    Flame::GetHooks().GetWind = [] { return 8.0f; };
    // Two effects per pooled flame, loaded by name, kept after they finish.
    EXPECT_EQ(g_uViews, 2u * FlameMan::kPoolSize);
    BaseParticleEffect* pBurn = F(0).GetBurnEffect();
    BaseParticleEffect* pTrail = F(0).GetTrailEffect();
    ASSERT_NE(pBurn, nullptr);
    ASSERT_NE(pTrail, nullptr);
    auto view = [](BaseParticleEffect* p) { return static_cast<FlameEffectView*>(p->GetView()); };
    ASSERT_NE(view(pBurn), nullptr);
    ASSERT_NE(view(pTrail), nullptr);
    EXPECT_EQ(view(pBurn)->m_Name, "burn");
    EXPECT_EQ(view(pTrail)->m_Name, "trail");
    for (BaseParticleEffect* p : {pBurn, pTrail})
        EXPECT_FALSE(p->HasFlag(BaseParticleEffect::kFlag_ClearWhenFinished));
    EXPECT_NE(view(pBurn), view(F(1).GetBurnEffect()));

    // In flight: the trail runs with the ember, the burn waits.
    uint32_t uNow = 1000;
    Fan(1, 300.0f, 86.0f, 0.0f, -1, 3, 0.0f, -1.0f);
    EXPECT_TRUE(pTrail->IsEffectActive());
    EXPECT_FALSE(pBurn->IsEffectActive());
    EXPECT_FALSE(pBurn->IsFree());
    EXPECT_NEAR(view(pTrail)->m_Position.x, 300.0f, 1e-4f);
    EXPECT_NEAR(view(pTrail)->m_Position.y, 86.0f, 1e-4f);

    // Landed: the burn sits below the flame's centre, blown by an eighth of
    // the wind; the trail is gone.
    for (int32_t n = 0; n < 5 && F(0).GetData().State != Flame::kState_Burning; ++n)
        Step(uNow += 33);
    ASSERT_EQ(F(0).GetData().State, Flame::kState_Burning);
    EXPECT_TRUE(pBurn->IsEffectActive());
    EXPECT_FALSE(pTrail->IsEffectActive());
    EXPECT_FALSE(view(pTrail)->m_bVisible);
    EXPECT_NEAR(view(pBurn)->m_Wind.x, 1.0f, 1e-6f);
    Step(uNow += 33);
    EXPECT_NEAR(view(pBurn)->m_Position.x, Body(0).m_vPos.x, 1e-4f);
    EXPECT_NEAR(view(pBurn)->m_Position.y, Body(0).m_vPos.y - 2.0f, 1e-4f);

    // Knocked loose: the burn is killed and the trail runs again.
    g_Events.clear();
    F(0).ApplyImpulse({0.0f, -1.0f}, 0.0f);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"burn kill"}));
    EXPECT_FALSE(pBurn->IsEffectActive());
    EXPECT_TRUE(pTrail->IsEffectActive());
}

TEST_F(FlameManTest, FlamesGoOut)
{
    struct Case
    {
        const char* name;
        int32_t nEnergy;
        uint32_t uTurns;
        uint32_t uDrops;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"energy 0: steam, gone at once", 0, 3, 0, {"SteamFX 300 300", "burn clear 1", "trail clear 1"}},
        {"turns 0: fading", 5, 0, 0, {"burn clear 0", "trail clear 0"}},
        {"water drops in its box", 5, 3, 2, {"SteamFX 300 300", "burn clear 1", "trail clear 1"}},
    };
    uint32_t uNow = 1000;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_uDrops = c.uDrops;
        Fan(1, 300.0f, 300.0f, 0.0f, c.nEnergy, c.uTurns);
        g_Events.clear();
        Step(uNow += 33);
        EXPECT_FALSE(F(0).IsActive());
        EXPECT_EQ(F(0).GetData().State, Flame::kState_Out);
        EXPECT_EQ(g_Events, c.events);
        EXPECT_FALSE(F(0).GetAvatar().IsValid());
        EXPECT_FALSE(m_pActivities->IsAnyBusy());
        // Suspended by its next update.
        Step(uNow += 33);
        EXPECT_TRUE(F(0).IsSuspended());
    }
}

TEST_F(FlameManTest, ABurningFlameKnockedLooseFliesAgain)
{
    uint32_t uNow = 1000;
    Land(0, 300.0f, uNow);
    const XVector2f before = Body(0).m_vVel;
    F(0).ApplyImpulse({0.0f, -1.0f}, 0.0f);
    EXPECT_EQ(F(0).GetData().State, Flame::kState_Ember);
    EXPECT_EQ(F(0).GetData().LandingDelay, 2);
    EXPECT_FALSE(F(0).GetDamageCircle().IsEnabled());
    // The downward push lifts it.
    EXPECT_GT(Body(0).GetImpulse().y, 0.0f);
    (void)before;
    // For two updates it cannot land even while touching the land.
    Step(uNow += 33);
    EXPECT_EQ(F(0).GetData().State, Flame::kState_Ember);
}

TEST_F(FlameManTest, FireGroupsByDistanceAndTheirSounds)
{
    uint32_t uNow = 1000;
    Land(0, 300.0f, uNow);
    Land(1, 400.0f, uNow);
    auto place = [&](uint32_t i, float x, float y) { F(i).GetAvatar().SetPosition({x, y}); };
    struct Case
    {
        float fApart;
        uint32_t uGroups;
        uint32_t uFirstCount;
    };
    for (const Case& c : {Case{20.0f, 1, 2}, Case{20.01f, 2, 1}})
    {
        SCOPED_TRACE(c.fApart);
        place(0, 300.0f, 80.0f);
        place(1, 300.0f + c.fApart, 80.0f);
        InLogical([&] { m_pMan->LogicalUpdate(uNow); });
        EXPECT_EQ(m_pMan->GetNumFireGroups(), c.uGroups);
        EXPECT_EQ(m_pMan->GetFireGroup(0).Count, c.uFirstCount);
        EXPECT_TRUE(m_pMan->GetFireGroup(0).SoundOn);
        EXPECT_EQ(m_pMan->GetFireGroup(1).SoundOn, c.uGroups == 2);
    }
    // A group that vanishes stops its sound in the same step.
    F(1).Extinguish(true);
    InLogical([&] { m_pMan->LogicalUpdate(uNow); });
    EXPECT_EQ(m_pMan->GetNumFireGroups(), 1u);
    EXPECT_FALSE(m_pMan->GetFireGroup(1).SoundOn);
}

TEST_F(FlameManTest, NineFiresPutTheNinthIntoGroupSeven)
{
    uint32_t uNow = 1000;
    for (uint32_t i = 0; i < 10; ++i)
        Land(i, 50.0f + 70.0f * float(i), uNow);
    // Flames 8 and 9 make the ninth fire, 10 apart.
    F(9).GetAvatar().SetPosition({F(8).GetFlamePosition().x + 10.0f, F(8).GetFlamePosition().y});
    InLogical([&] { m_pMan->LogicalUpdate(uNow); });
    EXPECT_EQ(m_pMan->GetNumFireGroups(), 8u);
    EXPECT_EQ(F(8).GetData().GroupIndex, 7);
    EXPECT_EQ(F(9).GetData().GroupIndex, 7);
    // Flame 7's group counted 1; flame 8 joined uncounted, flame 9 counted.
    EXPECT_EQ(m_pMan->GetFireGroup(7).Count, 2u);
}

TEST_F(FlameManTest, TheSnapshotHolds117Bytes)
{
    uint32_t uNow = 1000;
    Land(0, 300.0f, uNow);
    ASSERT_EQ(F(0).GetDataSize(), 117u);
    std::vector<uint8_t> image(117, 0xCD);
    EXPECT_EQ(F(0).SaveData(image.data()), 117u);
    const Flame::Data before = F(0).GetData();
    std::vector<uint8_t> again(117, 0x11);
    EXPECT_EQ(F(0).LoadData(image.data()), 117u);
    EXPECT_EQ(F(0).SaveData(again.data()), 117u);
    EXPECT_EQ(image, again);
    EXPECT_EQ(std::memcmp(&before.State, &F(0).GetData().State, sizeof(Flame::Data) - sizeof(AvatarHandle)), 0);
}

// Stories of the damage circle's touches: their fire damage and push.
class TouchStories : public StoryHooks
{
public:
    TouchStories() { m_pPrevious = SetStoryHooks(this); }
    ~TouchStories() override { SetStoryHooks(m_pPrevious); }
    void AddValue(StoryHelper*, const char* pszName, float fValue) override
    {
        const std::string name = pszName;
        if (name == "Damage-Fire")
            m_afDamage.push_back(fValue);
        else if (name == "Push-Force")
            m_afPush.push_back(fValue);
        else if (name == "Push-Delta-x")
            m_afDx.push_back(fValue);
    }
    std::vector<float> m_afDamage, m_afPush, m_afDx;

private:
    StoryHooks* m_pPrevious = nullptr;
};

TEST_F(FlameManTest, TheDamageCircleTouchesWithinItsCooldowns)
{
    struct Case
    {
        const char* name;
        uint32_t uCategory; // 1 pushable, 2 unpushable
        int32_t nHealth;
        int32_t nFacing;
        size_t nDamages, nPushes;
        float fDx;
    };
    const Case cases[] = {
        {"pushable: damage every 31 steps, a push every 7", 1, 100, 2, 2, 9, 0.34f},
        {"unpushable: no pushes, no push cooldown", 2, 100, 2, 2, 0, 0.34f},
        {"dead: nothing and no energy spent", 1, 0, 2, 0, 0, 0.0f},
        {"at rest facing 1: pushed to negative x", 1, 100, 1, 2, 9, -0.34f},
    };
    const uint32_t uSensor = Postmaster_GetSensorId("FlameSensor");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        uint32_t uNow = 1000;
        Land(0, 300.0f, uNow);
        PhysicalEntity* pTarget = new PhysicalEntity();
        pTarget->AddRef();
        pTarget->CreateAvatar(kAS_Circle);
        AvatarHandle& t = pTarget->GetAvatar();
        t.Enable();
        t.SetRadius(1.0f);
        t.SetMass(-1.0f);
        t.SetCategoryBitsA(0xFFFFFFF8u);
        t.GetWork().m_auCategories[uSensor] = c.uCategory;
        pTarget->SetHealth(c.nHealth);
        pTarget->SetFacing(c.nFacing);
        t.SetPosition({Body(0).m_vPos.x + 4.5f, Body(0).m_vPos.y});
        const int32_t nEnergy = F(0).GetData().Energy;
        TouchStories stories;
        for (int32_t n = 0; n < 62; ++n)
        {
            Step(uNow += 33);
            t.SetPosition({Body(0).m_vPos.x + 4.5f, Body(0).m_vPos.y});
        }
        size_t nDamages = 0, nPushes = 0;
        for (float f : stories.m_afDamage)
            nDamages += f > 0.0f ? 1 : 0;
        for (float f : stories.m_afPush)
            nPushes += f > 0.0f ? 1 : 0;
        EXPECT_EQ(nDamages, c.nDamages);
        EXPECT_EQ(nPushes, c.nPushes);
        EXPECT_EQ(F(0).GetData().Energy, nEnergy - static_cast<int32_t>(c.nDamages));
        if (c.fDx != 0.0f)
        {
            ASSERT_FALSE(stories.m_afDx.empty());
            // The last touch comes after the burn, with the flame at rest.
            EXPECT_EQ(stories.m_afDx.back(), c.fDx);
        }
        t.Destroy();
        pTarget->Release();
        F(0).Extinguish(true);
    }
}

// The fire the game generates lets go of a grub it cannot push clear: with
// the generated game options, a flame landed by a pushable target that
// stays in its damage circle (as a grub at the foot of a cavern's walls
// does, hopped and falling back) burns it once a second until its energy
// is spent and then goes out, within 15 s of game time: half a turn, and
// far inside the longest the end of a turn waits for a moving body.
TEST_F(FlameManTest, TheGeneratedFlamesLetGoOfAGrubTheyCannotPushClearWithinFifteenSeconds)
{
    const std::string root = QOR_DATA_ROOT;
    std::ifstream in(root + "/commondata/Scripts/GameOptions.txt", std::ios::binary);
    if (root.empty() || !in)
        GTEST_SKIP() << "this build generates no data root";
    std::stringstream text;
    text << in.rdbuf();
    GameOptions::Term();
    m_Dir.Write("scripts/Scripts/GameOptions.txt", text.str());
    GameOptions::Init();
    GameOptions::Load();
    const int32_t nEnergy = GameOptions::GetFlameInitialEnergy();
    ASSERT_GT(nEnergy, 0);

    uint32_t uNow = 1000;
    Land(0, 300.0f, uNow);
    PhysicalEntity* pTarget = new PhysicalEntity();
    pTarget->AddRef();
    pTarget->CreateAvatar(kAS_Circle);
    AvatarHandle& t = pTarget->GetAvatar();
    t.Enable();
    t.SetRadius(1.0f);
    t.SetMass(-1.0f);
    t.SetCategoryBitsA(0xFFFFFFF8u);
    t.GetWork().m_auCategories[Postmaster_GetSensorId("FlameSensor")] = 1;
    pTarget->SetHealth(100);
    t.SetPosition({Body(0).m_vPos.x + 4.5f, Body(0).m_vPos.y});
    TouchStories stories;
    const uint32_t uStart = uNow;
    constexpr uint32_t kLetGoMs = 15000;
    // Twice the turn end's longest wait: a flame that never lets go fails
    // here rather than holding the test.
    while (F(0).IsActive() && uNow - uStart < 240000u)
    {
        Step(uNow += 33);
        if (F(0).IsActive())
            t.SetPosition({Body(0).m_vPos.x + 4.5f, Body(0).m_vPos.y});
    }
    EXPECT_FALSE(F(0).IsActive()) << "the flame still burns after " << (uNow - uStart) << " ms";
    EXPECT_LE(uNow - uStart, kLetGoMs);
    size_t nBurns = 0;
    for (float f : stories.m_afDamage)
        nBurns += f > 0.0f ? 1 : 0;
    EXPECT_EQ(nBurns, static_cast<size_t>(nEnergy));
    t.Destroy();
    pTarget->Release();
}

// Scripted fans over the ground: the physics, every flame's record and the
// land hashed after every step.
std::vector<uint64_t> RunFans(FlameManTest& t, PhysicsMan& physics, FlameMan& man, BaseLandscape& land,
                              const std::function<void(uint32_t)>& step,
                              const std::function<void(uint32_t, float, float)>& fan)
{
    QorSeedLogicRand(5);
    std::vector<uint64_t> hashes;
    uint32_t uNow = 1000;
    for (uint32_t n = 0; n < 240; ++n)
    {
        if (n % 20 == 0)
        {
            WorldBeginLogical();
            const float x = QorLogicRandFloat() * 600.0f + 80.0f;
            WorldEndLogical();
            fan(5 + n % 3, x, 120.0f);
        }
        step(uNow += 33);
        uint64_t h = physics.HashState();
        for (uint32_t i = 0; i < FlameMan::kPoolSize; ++i)
        {
            const Flame::Data& d = man.GetFlame(i)->GetData();
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&d.State);
            for (size_t k = 0; k < sizeof(Flame::Data) - sizeof(AvatarHandle); ++k)
                h = (h ^ p[k]) * 1099511628211ull;
        }
        for (int32_t x = 0; x < 1536; x += 2)
            for (int32_t y = 560; y < 640; ++y)
                h = (h ^ (land.GetCollisionMap().IsSolidAt(uint32_t(x), uint32_t(y)) ? 1u : 0u)) * 1099511628211ull;
        hashes.push_back(h);
    }
    (void)t;
    return hashes;
}

TEST_F(FlameManTest, TwoRunsOfScriptedFansEndInEqualState)
{
    AssertCatcher catcher;
    auto step = [this](uint32_t uNow) { Step(uNow); };
    auto fan = [this](uint32_t uCount, float x, float y) { Fan(uCount, x, y, 100.0f); };
    const std::vector<uint64_t> first = RunFans(*this, *m_pPhysics, *m_pMan, *m_pLand, step, fan);
    TearDown();
    SetUp();
    const std::vector<uint64_t> second = RunFans(*this, *m_pPhysics, *m_pMan, *m_pLand, step, fan);
    EXPECT_EQ(first, second);
    EXPECT_NE(first.front(), first.back());
    EXPECT_EQ(catcher.Count(), 0u);
}
} // namespace
