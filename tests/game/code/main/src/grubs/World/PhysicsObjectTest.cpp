// Physics objects and the scenery manager's pool over flat ground: pinning,
// poison, sinking, the contents on destruction, settling, the shock total,
// landing effects, snapshots, and the manager's handles and script natives.
// Payloads, stories and the tally are recording fakes behind the hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RecordingMeshView.h"
#include "RecordingParticleView.h"
#include "WorldTestSupport.h"
#include "game/code/shared/script/ScriptModuleSupport.h"
#include "grubs/Physics/AvatarDescriptor.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/PhysicsObject.h"
#include "grubs/World/SceneryMan.h"
#include "script/Script.h"
#include "support/AssertCatcher.h"
#include "xapp/TaskManager.h"

namespace
{
// What the fake hooks saw, plus two inputs for them. nTurn is the turn counter the objects read,
// and uNow is the time stamped on a poison drop, because the hook is not passed one. Tests assign
// a fresh ObjectLog to start a new count.
struct ObjectLog
{
    std::vector<uint32_t> tallies;
    std::vector<std::string> stories;
    std::vector<uint32_t> poisonTimes;
    int32_t nExplosions = 0;
    int32_t nTurn = 0;
    uint32_t uNow = 0;
};
// Global because the hooks are lambdas without captures and have no other way to reach the test's
// state.
ObjectLog g_Objects;

// A disc 24 samples across, radius 8, as a descriptor with its constants.
void MakeDescriptor(AvatarDescriptor& d, const char* pszName, const char* pszContents, int32_t nMaxHealth)
{
    // The centre is sample 12 and the test below is 64 = 8 * 8, so samples 4 to 20 are filled on
    // the middle row and column, and an empty margin stays on all sides.
    const int32_t n = 24;
    std::vector<uint32_t> px(size_t(n) * size_t(n), 0);
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
            if ((x - 12) * (x - 12) + (y - 12) * (y - 12) <= 64)
                px[size_t(y) * size_t(n) + size_t(x)] = 0xFF808080u;
    // ASSERT_TRUE leaves only this helper. When Compile fails the fields below stay unset, and the
    // caller carries on with the failure recorded.
    ASSERT_TRUE(d.Compile(px.data(), n, n, 1));
    d.m_Name = pszName;
    d.m_MeshName = "ObjectMesh";
    d.m_Material = "Wood";
    // The fixture passes these names in mixed case ("Explosive", "water", "POISON") and still
    // expects the matching kinds, so the lookup must go on ignoring case.
    d.m_ContentsType = pszContents;
    d.m_nMaxHealth = nMaxHealth;
    d.m_fFriction = 0.5f;
    d.m_fElasticity = 0.2f;
}

// Builds a small world of ground, effects and scenery around five descriptors. Objects are spawned
// by descriptor name and stepped one at a time through Update, which does not run the physics
// step; velocities and contacts therefore stay as a test sets them.
class PhysicsObjectTest : public WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // Kept apart from SetUp so that a test can throw the world away and make an equal one
        // halfway through.
        Build();
    }
    void TearDown() override
    {
        Unbuild();
        WorldFixture::TearDown();
    }
    void Build()
    {
        g_Objects = ObjectLog();
        RecordingMeshes::Get().Clear();
        RecordingMeshes::Get().Add("ObjectMesh", RecordingMeshResource{});
        // The former factory is kept and put back by Unbuild, since it is shared by the whole
        // process.
        m_pOldMeshes = BaseMesh::SetViewFactory(&RecordingMeshView::Factory);
        RecordingParticles::Get().Clear();
        // Each object's own effect is found as its descriptor's name plus "_Particle". The last
        // two are the dust of a destroyed plain object and the effect of a hard landing.
        for (const char* psz : {"Plain_Particle", "Fiery_Particle", "Watery_Particle", "Toxic_Particle", "Weak_Particle",
                                "DustyLargeFX", "GrubLandsFX"})
            RecordingParticles::Get().m_Resources[psz] = RecordingParticleResource{};
        m_pOldEffects = BaseParticleEffect::SetViewFactory(&RecordingParticleView::Factory);
        m_pGround = std::make_unique<PhysicsGround>();
        PhysicsMan& man = m_pGround->Physics();
        MakeDescriptor(m_aDescriptors[0], "Plain", "", 100);
        MakeDescriptor(m_aDescriptors[1], "Fiery", "Explosive", 50);
        MakeDescriptor(m_aDescriptors[2], "Watery", "water", 50);
        MakeDescriptor(m_aDescriptors[3], "Toxic", "POISON", 100);
        MakeDescriptor(m_aDescriptors[4], "Weak", "", 0);
        m_aDescriptors[1].m_uFireAmount = 5;
        m_aDescriptors[2].m_uWaterAmount = 30;
        // Four emissions over a maximum health of 100 give one cloud for each 25 points, and three
        // more are due on death.
        m_aDescriptors[3].m_uPoisonEmissions = 4;
        m_aDescriptors[3].m_uPoisonPerEmission = 1;
        m_aDescriptors[3].m_uPoisonOnDeath = 3;
        // The slots point at the fixture's own descriptors, so a test may still change one before
        // it spawns from it, and the ground must be gone before the descriptors are.
        for (uint32_t i = 0; i < 5; ++i)
            man.SetDescriptorSlot(i, &m_aDescriptors[i]);
        PhysicsObjectHooks& h = PhysicsObject::GetHooks();
        h.GetTurnCounter = [] { return g_Objects.nTurn; };
        h.RecordPhysicsContents = [](uint32_t u) { g_Objects.tallies.push_back(u); };
        // The story is only noted by the descriptor's name; the fixed id serves as the answer.
        h.MakeExplosionStory = [](PhysicalEntity*, const char* psz) {
            g_Objects.stories.push_back(std::string("Payload ") + psz);
            return StoryId(7);
        };
        // Adds signed amounts, so a rise and an equal fall cancel out to 0.
        h.AddExplosionCount = [](int32_t n) { g_Objects.nExplosions += n; };
        // Checks the sideways direction of each cloud and notes when it was dropped, which the
        // spacing test reads back.
        h.DropPoison = [](const float*, const float* pDir) {
            EXPECT_GE(pDir[0], -1.0f);
            EXPECT_LE(pDir[0], 1.0f);
            g_Objects.poisonTimes.push_back(g_Objects.uNow);
            return true;
        };
        m_pEffects = QorNewTask<EffectsMan>();
        m_pEffects->AddRef();
        m_pEffects->Initialise();
        m_pScenery = QorNewTask<SceneryMan>();
        m_pScenery->AddRef();
        // Under the task root the manager is held by the tree as well as by the fixture.
        m_pTaskMan->AddChild(m_pTaskMan->GetRoot(), m_pScenery);
        m_pScenery->Initialise();
    }
    void Unbuild()
    {
        // Drops the tree's reference first, so the Release below is the last one and the instance
        // pointer becomes null. The scenery goes before the effects and the ground because its
        // objects use both.
        m_pTaskMan->Reset();
        m_pScenery->Release();
        EXPECT_EQ(SceneryMan::GetInstance(), nullptr);
        m_pEffects->Shutdown();
        m_pEffects->Release();
        m_pGround.reset();
        // Put back only when no object is left that could call a hook.
        PhysicsObject::ResetHooks();
        BaseParticleEffect::SetViewFactory(m_pOldEffects);
        BaseMesh::SetViewFactory(m_pOldMeshes);
        // With all the owners gone, a view still alive here is a leak.
        EXPECT_EQ(RecordingMeshes::Get().m_uLive, 0u);
        EXPECT_EQ(RecordingParticles::Get().m_uLive, 0u);
    }
    // Spawns through the manager and turns the handle into an object, or null when the spawn
    // failed. The handle is written to puHandle in both cases and is 0 unless the manager set it.
    // A negative fPushFree makes an object that is never pinned.
    PhysicsObject* Spawn(const char* pszName, float x, float y, float fPushFree = 5.0f, uint32_t* puHandle = nullptr)
    {
        uint32_t uHandle = 0;
        // Starts as a failure, so success has to come from the manager.
        HRESULT hr = E_FAIL;
        InLogical([&] { hr = m_pScenery->SpawnObject(pszName, x, y, 0.0f, fPushFree, &uHandle); });
        if (puHandle)
            *puHandle = uHandle;
        return XSUCCEEDED(hr) ? m_pScenery->GetObject(uHandle) : nullptr;
    }
    void Update(PhysicsObject* p)
    {
        // Time moves before the object runs, and uNow with it, so a cloud dropped in this step
        // carries this step's time.
        SetTime(m_uNow += 33);
        g_Objects.uNow = m_uNow;
        InLogical([&] { p->LogicalUpdate(m_uNow); });
    }
    // Counts since the last Clear, which happens in Build. Tests with several spawns must compare
    // differences.
    uint32_t Logged(const std::string& s) const { return uint32_t(RecordingParticles::Get().Count(s)); }

    std::unique_ptr<PhysicsGround> m_pGround;
    AvatarDescriptor m_aDescriptors[5];
    EffectsMan* m_pEffects = nullptr;
    SceneryMan* m_pScenery = nullptr;
    MeshViewFactory m_pOldMeshes = nullptr;
    ParticleViewFactory m_pOldEffects = nullptr;
    uint32_t m_uNow = 1000;
};
} // namespace

TEST_F(PhysicsObjectTest, PinnedOnTheGroundUntilAPushAboveTheThreshold)
{
    // The ground's top is at y 83.5: an object at 86 rests in it.
    PhysicsObject* pAir = Spawn("Plain", 100.0f, 300.0f);
    PhysicsObject* pNever = Spawn("Plain", 200.0f, 86.0f, -1.0f);
    // The disc's radius of 8 puts its lowest point at 86 - 8 = 78, below the ground's top, and the
    // threshold is not negative, so this one is pinned.
    PhysicsObject* pPinned = Spawn("Plain", 300.0f, 86.0f, 5.0f);
    ASSERT_TRUE(pAir && pNever && pPinned);
    EXPECT_EQ(pAir->GetData().Pinned, 0);
    EXPECT_EQ(pNever->GetData().Pinned, 0);
    ASSERT_EQ(pPinned->GetData().Pinned, 1);
    // A reference to the live record, so the checks after the pushes see the changed values.
    const PhysicsAvatar& a = pPinned->GetAvatar().GetAvatar();
    EXPECT_EQ(a.m_fMass, -1.0f);
    EXPECT_EQ(a.m_fMomentOfInertia, -1.0f);
    // While pinned, mass and moment read -1 and the real values wait in PinnedMass and
    // PinnedMoment, from which the unpinning restores them.
    EXPECT_GT(pPinned->GetData().PinnedMass, 0.0f);
    // A push equal to the threshold is ignored; a larger one unpins.
    pPinned->ApplyImpulse({3.0f, 4.0f}, 0.0f);
    EXPECT_EQ(pPinned->GetData().Pinned, 1);
    // The length of (3, 4) is exactly 5, the threshold; that of (3, 4.01) is about 5.008.
    pPinned->ApplyImpulse({3.0f, 4.01f}, 0.0f);
    EXPECT_EQ(pPinned->GetData().Pinned, 0);
    EXPECT_EQ(a.m_fMass, pPinned->GetData().PinnedMass);
    EXPECT_EQ(a.m_fMomentOfInertia, pPinned->GetData().PinnedMoment);
    // Spawned as the descriptor says: health, tags, material for the sounds.
    EXPECT_EQ(pAir->GetHealth(), 100);
    EXPECT_EQ(pAir->GetMaxHealth(), 100);
    EXPECT_EQ(pAir->GetData().Activity, -1);
    // The avatar's ident is the index into the table of sound names, so the entry must follow the
    // avatar and not the object.
    EXPECT_STREQ(g_apAvatarSoundNames[pAir->GetAvatar().GetIdent()], "Wood");
    EXPECT_EQ(pAir->GetMesh()->GetView() != nullptr, true);
}

TEST_F(PhysicsObjectTest, PoisonFromLostHealthEmitsOneCloudPerStepCrossed)
{
    PhysicsObject* p = Spawn("Toxic", 100.0f, 300.0f);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetData().eContents, uint32_t(PhysicsObject::kContents_Poison));
    // Damage is only stored here and taken off in the next update. In whole steps of 25, health
    // falls from 100 / 25 = 4 to 60 / 25 = 2, so two clouds are due, one in this update and one
    // waiting.
    p->SetPendingDamage(40, true);
    Update(p);
    EXPECT_EQ(p->GetHealth(), 60);
    ASSERT_EQ(g_Objects.poisonTimes.size(), 1u);
    // Six updates are 198 ms, enough for the second cloud and for a wrong third one to show.
    for (int i = 0; i < 6; ++i)
        Update(p);
    ASSERT_EQ(g_Objects.poisonTimes.size(), 2u);
    // Clouds keep at least 66 ms apart, two updates of 33 ms, so that a big hit does not release
    // them together.
    EXPECT_GE(g_Objects.poisonTimes[1] - g_Objects.poisonTimes[0], 66u);
    EXPECT_EQ(p->GetData().PoisonSpawnsRemaining, 0u);
    // The damage display follows: 1 - 60 / 100.
    EXPECT_FLOAT_EQ(p->GetDamageDisplay(), 0.4f);
}

TEST_F(PhysicsObjectTest, FewerHealthPointsThanEmissionsStillCountWholeSteps)
{
    // Changed before the spawn, which reads it through the slot's pointer. 3 / 4 is 0 in whole
    // numbers, so the step has to be held at one point or more to avoid a division by zero.
    m_aDescriptors[3].m_nMaxHealth = 3;
    PhysicsObject* p = Spawn("Toxic", 100.0f, 300.0f);
    ASSERT_NE(p, nullptr);
    p->SetPendingDamage(2, true);
    Update(p);
    EXPECT_EQ(p->GetHealth(), 1);
    // One point per step: 3 - 1 = 2 clouds due, the first at once.
    EXPECT_EQ(g_Objects.poisonTimes.size(), 1u);
    EXPECT_EQ(p->GetData().PoisonSpawnsRemaining, 1u);
}

TEST_F(PhysicsObjectTest, ContentsOnDestruction)
{
    struct Case
    {
        const char* pszName;
        // The kind of contents as it is reported: 0 none, 1 explosive, 2 water, 3 poison. An empty
        // object is reported too.
        uint32_t uTally;
        uint32_t uDust;
        uint32_t uStories;
        uint32_t uClouds;
    } cases[] = {
        {"Plain", 0, 1, 0, 0},
        {"Fiery", 1, 0, 1, 0},
        {"Watery", 2, 0, 0, 0},
        // One cloud for the health lost, then the three of its death.
        {"Toxic", 3, 0, 0, 1 + 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // The recorded calls start again for each row, but the particle log does not, which is why
        // the dust is taken as a difference.
        g_Objects = ObjectLog();
        const uint32_t uDust = Logged("load DustyLargeFX");
        uint32_t uHandle = 0;
        PhysicsObject* p = Spawn(c.pszName, 100.0f, 300.0f, 5.0f, &uHandle);
        ASSERT_NE(p, nullptr);
        // More than any of the rows' health; the result must stop at 0 and not go negative.
        p->SetPendingDamage(1000, false);
        Update(p);
        // The pointer stays good after the destruction because the object goes back to the pool
        // and is not deleted.
        EXPECT_EQ(p->GetHealth(), 0);
        EXPECT_EQ(g_Objects.tallies, std::vector<uint32_t>{c.uTally});
        EXPECT_EQ(Logged("load DustyLargeFX") - uDust, c.uDust);
        EXPECT_EQ(g_Objects.stories.size(), c.uStories);
        if (c.uStories)
        {
            EXPECT_EQ(g_Objects.stories[0], std::string("Payload ") + c.pszName);
        }
        EXPECT_EQ(g_Objects.nExplosions, 0);
        EXPECT_EQ(g_Objects.poisonTimes.size(), c.uClouds);
        // An absolute count works here because each name occurs in one row.
        EXPECT_EQ(Logged(std::string(c.pszName) + "_Particle: restart"), 1u);
        // Back in the pool: the handle is stale, the object suspended and
        // without its avatar.
        EXPECT_FALSE(m_pScenery->IsValidHandle(uHandle));
        EXPECT_TRUE(p->IsSuspended());
        EXPECT_FALSE(p->GetAvatar().IsValid());
        EXPECT_FALSE(p->IsEnabled());
    }
}

TEST_F(PhysicsObjectTest, SinkingBelowMinusOneHundredDestroysWithoutSpilling)
{
    uint32_t uHandle = 0;
    // At y -150 the object is already under the limit of -100, so the first update removes it.
    PhysicsObject* p = Spawn("Watery", 100.0f, -150.0f, -1.0f, &uHandle);
    ASSERT_NE(p, nullptr);
    Update(p);
    EXPECT_TRUE(g_Objects.tallies.empty());
    EXPECT_EQ(Logged("Watery_Particle: restart"), 0u);
    EXPECT_FALSE(m_pScenery->IsValidHandle(uHandle));
    // Removal by depth does not pass through damage: health stays at its full 50, and there is no
    // report and no particle effect.
    EXPECT_EQ(p->GetHealth(), 50);
}

// SettleTimer holds 0 when idle, 1 while the body moves, and the end time once it has come to
// rest. The activity opens with the movement and closes after the end time has passed, so the
// world counts as busy throughout.
TEST_F(PhysicsObjectTest, SettlingHoldsAnActivityUntilTwoSecondsAtRest)
{
    PhysicsObject* p = Spawn("Plain", 100.0f, 300.0f, -1.0f);
    ASSERT_NE(p, nullptr);
    PhysicsAvatar& a = p->GetAvatar().GetAvatar();
    a.m_vVel = {1.0f, 0.0f};
    Update(p);
    ASSERT_NE(p->GetData().Activity, -1);
    EXPECT_TRUE(m_pGround->Activities().IsAnyBusy());
    EXPECT_EQ(p->GetData().SettleTimer, 1u);
    a.m_vVel = {0.0f, 0.0f};
    // Speed is 0 here, so spin alone must keep the timer at 1; a test on the signed value would
    // miss it.
    a.m_fSpin = -0.5f; // turning the other way counts as moving too
    Update(p);
    EXPECT_EQ(p->GetData().SettleTimer, 1u);
    a.m_fSpin = 0.0f;
    Update(p);
    const uint32_t uEnd = p->GetData().SettleTimer;
    EXPECT_EQ(uEnd, m_uNow + 2000);
    // Each turn checks the activity before it steps. From the first still update, 60 more reach
    // 1980 ms and the activity is held; the 61st is at 2013 ms, past the end, and closes it.
    while (m_uNow <= uEnd)
    {
        EXPECT_NE(p->GetData().Activity, -1);
        Update(p);
    }
    EXPECT_EQ(p->GetData().Activity, -1);
    EXPECT_EQ(p->GetData().SettleTimer, 0u);
    EXPECT_FALSE(m_pGround->Activities().IsAnyBusy());
}

// The activity manager takes the physics' level every step: the largest
// squared speed of the enabled bodies that can move, which the turn logic
// holds its end on while it is above "PhysicsThreshold". A computer
// player's trial leaves the level as it was.
TEST_F(PhysicsObjectTest, TheActivityManagerTakesTheLargestSquaredSpeedOfTheMovingBodies)
{
    PhysicsObject* pFast = Spawn("Plain", 100.0f, 300.0f, -1.0f);
    PhysicsObject* pSlow = Spawn("Plain", 200.0f, 300.0f, -1.0f);
    PhysicsObject* pPinned = Spawn("Plain", 300.0f, 86.0f, 5.0f);
    ASSERT_TRUE(pFast && pSlow && pPinned);
    ActivityMan& rActivities = m_pGround->Activities();
    // Runs the activity manager without moving the clock or the bodies, so the level depends only
    // on the velocities set here.
    const auto update = [&] { InLogical([&] { rActivities.LogicalUpdate(m_uNow); }); };
    update();
    EXPECT_EQ(rActivities.GetPhysicsActivity(), 0.0f);
    PhysicsAvatar& fast = pFast->GetAvatar().GetAvatar();
    fast.m_vVel = {1.0f, -0.5f};
    pSlow->GetAvatar().GetAvatar().m_vVel = {0.2f, 0.0f};
    // A pinned body cannot move, whatever its record holds.
    pPinned->GetAvatar().GetAvatar().m_vVel = {5.0f, 0.0f};
    update();
    // 1 * 1 + 0.5 * 0.5 = 1.25 for the fast body against 0.2 * 0.2 = 0.04 for the slow one. The
    // pinned body would give 25 if it counted.
    EXPECT_FLOAT_EQ(rActivities.GetPhysicsActivity(), 1.25f);
    EXPECT_FLOAT_EQ(m_pGround->Physics().GetActivityLevel(), 1.25f);
    // The trial's bodies are not the world's.
    m_Hooks.m_bSimulating = true;
    fast.m_vVel = {0.0f, 0.0f};
    update();
    // The fast body is still by now, so a fresh reading would be 0.04; the old level shows that
    // none was taken.
    EXPECT_FLOAT_EQ(rActivities.GetPhysicsActivity(), 1.25f);
    m_Hooks.m_bSimulating = false;
    update();
    EXPECT_FLOAT_EQ(rActivities.GetPhysicsActivity(), 0.04f);
    // A disabled body is out of the step.
    fast.m_vVel = {3.0f, 0.0f};
    pFast->GetAvatar().Disable();
    update();
    // The disabled body would give 3 * 3 = 9, so the slow one's 0.04 is the largest left.
    EXPECT_FLOAT_EQ(rActivities.GetPhysicsActivity(), 0.04f);
    // Enabled again (which stills it) and moving, it counts again.
    pFast->GetAvatar().Enable();
    // Set after Enable, since a velocity given before it would be lost.
    fast.m_vVel = {3.0f, 0.0f};
    pSlow->GetAvatar().GetAvatar().m_vVel = {0.0f, 0.0f};
    update();
    EXPECT_FLOAT_EQ(rActivities.GetPhysicsActivity(), 9.0f);
}

// ShockTotal gathers the damage of one turn over several updates. It is compared with the turn
// counter and not with time, so an update without damage leaves it as it is.
TEST_F(PhysicsObjectTest, TheShockTotalResetsOnlyWhenTheTurnCounterChanges)
{
    PhysicsObject* p = Spawn("Plain", 100.0f, 300.0f, -1.0f);
    ASSERT_NE(p, nullptr);
    p->SetPendingDamage(10, true);
    Update(p);
    EXPECT_EQ(p->GetData().ShockTotal, 10);
    p->SetPendingDamage(5, true);
    Update(p);
    EXPECT_EQ(p->GetData().ShockTotal, 15);
    // Nothing is waiting any more, yet with true the answer is 15: it includes the shock total.
    EXPECT_EQ(p->GetPendingDamage(true), 15);
    Update(p);
    EXPECT_EQ(p->GetData().ShockTotal, 15);
    g_Objects.nTurn = 1;
    Update(p);
    EXPECT_EQ(p->GetData().ShockTotal, 0);
    // 100 - 10 - 5; the new turn clears the total but gives no health back.
    EXPECT_EQ(p->GetHealth(), 85);
}

TEST_F(PhysicsObjectTest, HardLandingsShowTheLandingEffect)
{
    PhysicsObject* p = Spawn("Plain", 100.0f, 300.0f, -1.0f);
    ASSERT_NE(p, nullptr);
    AvatarHandle land;
    land.Create(kAS_Circle, -1);
    land.SetRadius(1.0f);
    land.SetPosition({100.0f, 280.0f});
    // The contact's other body must be classed as landscape, as the ground is, for the object to
    // treat the hit as a landing.
    Postmaster::ClassifyAvatar("<Landscape>", land);
    PhysicsMan& man = m_pGround->Physics();
    // Contacts can be added by hand only while this is on; it is switched off again so that later
    // code finds the usual state.
    man.SetCanAppendInteractions(true);
    for (float fSpeed : {0.2f, 0.3f})
    {
        PhysicsContact c{};
        // A contact names its bodies by handle, so ident and current key are put together; a wrong
        // key would make the handle stale.
        c.m_A = AvatarHandle(p->GetAvatar().GetIdent(), man.GetKey(p->GetAvatar().GetIdent()));
        c.m_B = AvatarHandle(land.GetIdent(), man.GetKey(land.GetIdent()));
        c.m_vPoint = {100.0f, 290.0f};
        c.m_fApproachSpeed = fSpeed;
        // Filed under the object's ident, where its update looks for contacts. MergeReplace lets
        // the second speed take the place of the first.
        man.AppendInteraction(c.m_A.GetIdent(), c, &PhysicsMan::MergeReplace, 0);
        Update(p);
        // The count runs on over both turns: none after 0.2, one after 0.3. The limit thus lies
        // above 0.2 and includes 0.3.
        EXPECT_EQ(Logged("load GrubLandsFX"), fSpeed >= 0.3f ? 1u : 0u) << fSpeed;
    }
    man.SetCanAppendInteractions(false);
    land.Destroy();
}

TEST_F(PhysicsObjectTest, DamageDisplayAndHealthAboveTheMaximum)
{
    PhysicsObject* pWeak = Spawn("Weak", 100.0f, 300.0f, -1.0f);
    ASSERT_NE(pWeak, nullptr);
    // A maximum of 0 shows no damage instead of dividing by it.
    EXPECT_EQ(pWeak->GetDamageDisplay(), 0.0f);
    PhysicsObject* p = Spawn("Plain", 200.0f, 300.0f, -1.0f);
    p->SetHealth(25);
    // 1 - 25 / 100 = 0.75.
    EXPECT_FLOAT_EQ(p->GetDamageDisplay(), 0.75f);
    // Raises the maximum along with the health, so the display reads 1 - 150 / 150 = 0 and not a
    // negative value.
    p->SetHealthAndMax(150);
    EXPECT_EQ(p->GetMaxHealth(), 150);
    EXPECT_EQ(p->GetHealth(), 150);
    EXPECT_EQ(p->GetDamageDisplay(), 0.0f);
    p->SetDamageDisplay(2.0f);
    // Set directly, the display is held to a top of 1.
    EXPECT_EQ(p->GetDamageDisplay(), 1.0f);
}

TEST_F(PhysicsObjectTest, TheSnapshotHoldsTheRecordThenThePhysicalBlock)
{
    PhysicsObject* p = Spawn("Toxic", 100.0f, 300.0f, 7.5f);
    ASSERT_NE(p, nullptr);
    p->SetPendingDamage(30, true);
    Update(p);
    // The size is fixed by the format: 48 bytes of record and 41 of physical state. A new field in
    // either changes it.
    EXPECT_EQ(p->GetDataSize(), 89u);
    // The filler is not zero, so a byte that SaveData skips stays visible, here and in the
    // comparison at the end.
    std::vector<uint8_t> image(89, 0xCD);
    EXPECT_EQ(p->SaveData(image.data()), 89u);
    PhysicsObject::Data d;
    std::memcpy(&d, image.data(), sizeof(d));
    EXPECT_EQ(d.PushFreeThreshold, 7.5f);
    EXPECT_EQ(d.eContents, 3u);
    EXPECT_EQ(d.ShockTotal, 30);
    // Padding is written as 0, or equal objects could give different images and break the
    // comparison of states.
    EXPECT_EQ(d.Pad0[0], 0);
    int32_t nHealth = 0;
    std::memcpy(&nHealth, image.data() + 48 + offsetof(PhysicalEntity::State, m_nHealth), 4);
    EXPECT_EQ(nHealth, 70);
    // Moves health and shock total away from the saved values, so LoadData has something to undo.
    p->SetPendingDamage(5, true);
    Update(p);
    EXPECT_EQ(p->LoadData(image.data()), 89u);
    // Filled with 0 this time and not 0xCD: the images can be equal only if all 89 bytes are
    // written.
    std::vector<uint8_t> again(89, 0);
    p->SaveData(again.data());
    EXPECT_EQ(again, image);
}

TEST_F(PhysicsObjectTest, TheEleventhSpawnFailsAndStaleHandlesAreInvalid)
{
    std::vector<uint32_t> handles;
    for (uint32_t i = 0; i < 10; ++i)
    {
        uint32_t u = 0;
        ASSERT_NE(Spawn("Plain", float(i) * 30.0f, 300.0f, -1.0f, &u), nullptr);
        handles.push_back(u);
    }
    // One bit for each slot in use, ten in all.
    EXPECT_EQ(m_pScenery->GetInUse(), 0x3FF);
    // The script system is started here because the failed spawn reports through it, and stopped
    // once the text has been read.
    ASSERT_EQ(Script::Init(), S_OK);
    EXPECT_EQ(Spawn("Plain", 0.0f, 300.0f), nullptr);
    EXPECT_NE(ScriptTest::AllReports().find("SceneryMan::Spawn : *** FAILURE ***\n\t...too many physics objects in use"),
              std::string::npos);
    Script::Term();
    // Slot 3's object destroyed and the slot handed out again: the old
    // handle names a generation that has moved on.
    PhysicsObject* p3 = m_pScenery->GetObject(handles[3]);
    InLogical([&] { p3->Destroy(); });
    EXPECT_FALSE(m_pScenery->IsValidHandle(handles[3]));
    uint32_t uNew = 0;
    ASSERT_NE(Spawn("Plain", 0.0f, 300.0f, -1.0f, &uNew), nullptr);
    // The low 16 bits of a handle are the slot and the high 16 its generation. Slot 3 is the one
    // free slot, and its second use gives 0x20003 while the old handle keeps generation 1.
    EXPECT_EQ(uNew & 0xFFFFu, 3u);
    EXPECT_EQ(uNew >> 16, 2u);
    EXPECT_FALSE(m_pScenery->IsValidHandle(handles[3]));
    EXPECT_EQ(m_pScenery->GetObject(handles[3]), nullptr);
    AssertCatcher asserts;
    // Slot 10 is one past the last, so this is a bad index and not a stale handle: it asserts as
    // well as answering false.
    EXPECT_FALSE(m_pScenery->IsValidHandle(10));
    EXPECT_TRUE(asserts.Saw("uIndex < size"));
    EXPECT_EQ(m_pScenery->FreeObject(nullptr), E_FAIL);

    // The snapshot: flags, ten generations, the suspended byte.
    std::vector<uint8_t> image(23, 0xCD);
    // 2 bytes of flags, 10 generations of 2 bytes and 1 suspended byte make 23.
    EXPECT_EQ(m_pScenery->SaveData(image.data()), 23u);
    EXPECT_EQ(image[0], 0xFF);
    EXPECT_EQ(image[1], 0x03);
    // Slot 3's generation starts at byte 2 + 3 * 2 = 8, low byte first.
    EXPECT_EQ(image[2 + 3 * 2], 2);
    EXPECT_EQ(image[22], 0);
}

// The five natives from an assembled script: spawn, check, get and set
// health, the rectangle (its border outside); a stale handle throws.
TEST_F(PhysicsObjectTest, ScriptNativesAddressObjectsByHandle)
{
    ASSERT_EQ(Script::Init(), S_OK);
    // A native with a result needs a slot pushed for it before the arguments; SubSp then drops the
    // arguments, and PopG stores what is left. The setter has no result, so its SubSp 2 clears
    // everything. Slots and globals start with the opposite of the expected answer where it is a
    // truth value, so a call that does nothing fails the test. For Border, the left edge of 100
    // equals the object's x.
    const std::string source =
        ".import SpawnPhysicsObject\n.import CheckPhysicsObject\n.import GetPhysicsObjectHealth\n"
        ".import SetPhysicsObjectHealth\n.import IsPhysicsObjectInRect\n"
        ".export H u:0\n.export Valid b:0\n.export Health u:0\n.export Raised u:0\n.export Inside b:0\n"
        ".export Border b:1\n"
        "PushU 0\nPushT \"Plain\"\nPushF 100.0\nPushF 300.0\nPushF 0.0\nPushF -1.0\n"
        "CallNative SpawnPhysicsObject\nSubSp 5\nPopG H\n"
        "PushFalse\nPushG H\nCallNative CheckPhysicsObject\nSubSp 1\nPopG Valid\n"
        "PushU 0\nPushG H\nCallNative GetPhysicsObjectHealth\nSubSp 1\nPopG Health\n"
        "PushG H\nPushU 250\nCallNative SetPhysicsObjectHealth\nSubSp 2\n"
        "PushU 0\nPushG H\nCallNative GetPhysicsObjectHealth\nSubSp 1\nPopG Raised\n"
        "PushFalse\nPushF 99.0\nPushF 301.0\nPushF 101.0\nPushF 299.0\nPushG H\n"
        "CallNative IsPhysicsObjectInRect\nSubSp 5\nPopG Inside\n"
        "PushTrue\nPushF 100.0\nPushF 301.0\nPushF 101.0\nPushF 299.0\nPushG H\n"
        "CallNative IsPhysicsObjectInRect\nSubSp 5\nPopG Border\nHalt\n";
    ASSERT_EQ(ScriptTest::LoadSource("a", source), S_OK) << ScriptTest::AllReports();
    InLogical([&] {
        ASSERT_EQ(Script::Exec("a", nullptr), S_OK);
        Script::Pump();
    });
    const uint32_t uHandle = ScriptTest::GetU("H");
    EXPECT_TRUE(m_pScenery->IsValidHandle(uHandle)) << ScriptTest::AllReports();
    // Preset to the wrong answers, in case a global is not found.
    bool bValid = false, bInside = false, bBorder = true;
    Script::FindGlobal(Script::Token::CalcHash("Valid")).GetBool(&bValid);
    Script::FindGlobal(Script::Token::CalcHash("Inside")).GetBool(&bInside);
    Script::FindGlobal(Script::Token::CalcHash("Border")).GetBool(&bBorder);
    EXPECT_TRUE(bValid);
    EXPECT_EQ(ScriptTest::GetU("Health"), 100u);
    EXPECT_EQ(ScriptTest::GetU("Raised"), 250u);
    // 250 is above the descriptor's 100, so the setter must have raised the maximum too.
    EXPECT_EQ(m_pScenery->GetObject(uHandle)->GetMaxHealth(), 250);
    EXPECT_TRUE(bInside);
    EXPECT_FALSE(bBorder);

    // A stale handle: check answers false, get health throws.
    InLogical([&] { m_pScenery->GetObject(uHandle)->Destroy(); });
    // H is imported from the first script, which still holds the handle after the object is
    // destroyed. Caught becomes 2 only in the handler: without a throw the normal path stores the
    // call's result and halts before it.
    const std::string stale = ".import CheckPhysicsObject\n.import GetPhysicsObjectHealth\n.import H\n"
                              ".export Stale b:1\n.export Caught u:0\n"
                              "EnterEp handler\n"
                              "PushTrue\nPushG H\nCallNative CheckPhysicsObject\nSubSp 1\nPopG Stale\n"
                              "PushU 0\nPushG H\nCallNative GetPhysicsObjectHealth\nSubSp 1\nPopG Caught\nHalt\n"
                              "handler:\nPushU 2\nPopG Caught\nHalt\n";
    ASSERT_EQ(ScriptTest::LoadSource("b", stale), S_OK) << ScriptTest::AllReports();
    InLogical([&] {
        ASSERT_EQ(Script::Exec("b", nullptr), S_OK);
        Script::Pump();
    });
    bool bStale = true;
    Script::FindGlobal(Script::Token::CalcHash("Stale")).GetBool(&bStale);
    EXPECT_FALSE(bStale);
    EXPECT_EQ(ScriptTest::GetU("Caught"), 2u) << ScriptTest::AllReports();
    Script::Term();
}

// Ten objects fall, tumble, settle, take damage and leak poison under the
// real physics step: two runs give equal physics hashes and equal object
// records after every step.
TEST_F(PhysicsObjectTest, TwoRunsGiveEqualStatesAfterEveryStep)
{
    // A failed ASSERT inside leaves only this lambda, with fewer hashes stored, which the
    // comparison of sizes then catches.
    auto run = [&](std::vector<uint64_t>* pHashes) {
        // Seed and clock must be equal at the start of both runs; Build resets neither.
        QorSeedLogicRand(31);
        m_uNow = 1000;
        // Set in each run, because Unbuild puts the hooks back to their defaults.
        PhysicsObject::GetHooks().GetGravity = [] { return -300.0f; };
        const char* kNames[] = {"Plain", "Toxic", "Plain", "Weak", "Toxic"};
        for (uint32_t i = 0; i < 10; ++i)
            ASSERT_NE(Spawn(kNames[i % 5], 40.0f + float(i) * 45.0f, 110.0f + float(i % 3) * 20.0f, i % 2 ? 3.0f : -1.0f),
                      nullptr);
        for (uint32_t n = 0; n < 400; ++n)
        {
            SetTime(m_uNow += 33);
            g_Objects.uNow = m_uNow;
            InLogical([&] {
                // Falls on steps 10, 60 and so on up to 360, eight times in a run.
                if (n % 50 == 10)
                {
                    PhysicsObject* p = m_pScenery->GetSlot(QorLogicRand() % 10);
                    if (p && p->IsEnabled())
                    {
                        // Drawn only for an enabled object, so a difference in state between the
                        // runs also shifts all later random numbers and shows up quickly.
                        p->SetPendingDamage(int32_t(QorLogicRand() % 40), true);
                        p->ApplyImpulse({QorLogicRandFloat() * 8.0f - 4.0f, 6.0f}, 0.01f);
                    }
                }
                if (n % 100 == 99)
                    g_Objects.nTurn++;
                // The physics goes first, so the objects react to this step's movement and
                // contacts. They follow in slot order, which must stay fixed because they may draw
                // from the same random stream.
                m_pGround->Physics().LogicalUpdate(m_uNow);
                for (uint32_t i = 0; i < SceneryMan::kPhysicsObjects_Max; ++i)
                    if (PhysicsObject* p = m_pScenery->GetSlot(i); p && !p->IsSuspended())
                        p->LogicalUpdate(m_uNow);
            });
            // The physics hash is the starting value, and each byte of the ten records is mixed in
            // by xor and multiply, so both its value and its place count. Suspended slots are
            // included, so what a destroyed object leaves behind has to be equal too.
            uint64_t h = m_pGround->Physics().HashState();
            for (uint32_t i = 0; i < SceneryMan::kPhysicsObjects_Max; ++i)
            {
                uint8_t image[PhysicsObject::kSnapshotSize];
                m_pScenery->GetSlot(i)->SaveData(image);
                for (uint8_t b : image)
                    h = (h ^ b) * 1099511628211ull;
            }
            pHashes->push_back(h);
        }
    };
    std::vector<uint64_t> first, second;
    run(&first);
    // The second run needs new managers and pools; handles, generations and avatar idents left
    // over from the first would make its states differ.
    Unbuild();
    Build();
    run(&second);
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(first[i], second[i]) << "step " << i;
    // Guards against a hash that never changes, with which the comparison above would prove
    // nothing.
    EXPECT_NE(first.front(), first.back());
    // Build cleared the log, so these drops are the second run's; they show that poison really
    // took part.
    EXPECT_FALSE(g_Objects.poisonTimes.empty());
}
